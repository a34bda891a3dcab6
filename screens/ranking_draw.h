// The ranking table and the result panel, drawn with font 1 and the system
// texts: one table of places under its title, the hint to switch kinds and
// a marked row; the panel of a run's results in the kinds that count for it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "data/ranking.h"
#include "gfx/surface.h"

class cSaveData;
class cStage;
class cSystemData;

// System.ini's English, set by the shell at start. Only the table's title
// follows it: the kind labels are the project's own texts.
extern int g_bRankingEnglish;

// Table `kind` of data, drawn by DrawRanking.
int DrawRankingTable(cRankingData& data, DDSURFACEDATA& surface, int x, int y, int kind, int highlight);
// The window, the title with the kind's label and the taken places at
// (x, y), a row of 16 dots each; the hint when the current play mode has
// more than one kind; the marker on place `highlight`. -1 when highlight is
// -1 (nothing marked), else 0.
int DrawRanking(const cRankTable& table, DDSURFACEDATA& surface, int x, int y, int kind, int highlight);

// What the result panel shows: the kinds and the run's value of each.
struct cResultPanel {
  std::array<bool, kRankingKindCount> bShown{};
  std::array<std::int32_t, kRankingKindCount> nValue{};
};
// The run's result of each ranking kind: the total score, time left, clear
// time, HP and SP totals of the progress record.
std::array<std::int32_t, kRankingKindCount> RunResultValues(const cSaveData& save);
// A kind shows when the stage enters it and, outside a test play, the play
// mode keeps it too.
cResultPanel MakeResultPanel(const cStage& stage, const cSystemData& system, int playMode, int testPlay,
                             const cSaveData& save);
// The panel at (x, y): label and value per shown kind; positions holds per
// kind the place the run entered or -1, and each entered kind's row is marked.
void DrawResultPanel(DDSURFACEDATA& surface, int x, int y, const cResultPanel& panel,
                     const std::vector<int>& positions);
// The panel of the stage in play: g_Stage, g_SystemData, the scene
// manager's play mode, the test-play flag and g_SaveData.
void DrawResultTotals(DDSURFACEDATA& surface, int x, int y, const std::vector<int>& positions);
