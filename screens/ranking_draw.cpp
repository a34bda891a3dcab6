/*
 * Draws the ranking table of one kind and the panel of a run's own results, both as text in 16-dot
 * cells. DrawRanking puts up the window first, then title, places, hint and marker over it. The
 * panel path gathers values and shown kinds into a cResultPanel, then measures and draws that.
 * Both paths share g_Font[1], whose picture flag is switched off for a moment around some texts.
 */
#include "screens/ranking_draw.h"

#include <algorithm>
#include <string>

#include "core/checked_access.h"
#include "core/process.h"
#include "core/text_util.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "data/system_data.h"
#include "gfx/blit.h"
#include "gfx/blit_flags.h"
#include "gfx/font.h"
#include "gfx/surface_numbers.h"
#include "screens/scene_manager.h"

int g_bRankingEnglish = 0;

namespace {

constexpr int kCharSize = 16;      // dots per character and per row of font 1
constexpr int kLabelTextBase = 5;  // the label of kind k is system text k + 5
constexpr int kSwitchHintText = 25;
constexpr int kMarkerX = 16, kMarkerY = 48;
constexpr int kWindowWidth = 270, kWindowHeight = 350;
constexpr int kNameX = 64, kTimeX = 144;
constexpr int kValueEndCell = 9;  // integer values end before cell 9 + width
constexpr int kHintCentreX = 136;
constexpr int kTimeDigits = 8;  // "mm:ss.hh"

const std::string& KindLabel(int kind) { return CheckedAt(g_SystemData.SystemTexts(), kind + kLabelTextBase); }

// The kinds written as plain numbers. The clear time goes through DrawTime instead, and a kind
// that is neither gets no value in its row.
bool IsIntegerKind(int kind) {
  return kind == RK_SCORE || kind == RK_TIME_LEFT || kind == RK_HP_LEFT || kind == RK_SP_LEFT;
}

// With the project's picture letters on, a..z would turn into pictures:
// names and the English title are switched to plain letters while drawn.
class PlainLetters {
 public:
  // m_bOn keeps the choice for the destructor, which restores a fixed 1 rather than the earlier
  // value, so two of these must not be nested.
  PlainLetters() : m_bOn(g_SystemData.bFont2Fast != 0) {
    if (m_bOn) g_Font[1].bPictureFont = 0;
  }
  ~PlainLetters() {
    if (m_bOn) g_Font[1].bPictureFont = 1;
  }
  PlainLetters(const PlainLetters&) = delete;
  PlainLetters& operator=(const PlainLetters&) = delete;

 private:
  bool m_bOn;
};

void DrawMarker(DDSURFACEDATA& surface, int x, int y) {
  DDBlt(surface, x, y, kCharSize, kCharSize, g_SD[kSurfAccessory], kMarkerX, kMarkerY, kKeyed);
}

void DrawTime(DDSURFACEDATA& surface, int x, int y, std::int32_t t) {
  std::string text;
  FormatTime(text, t);
  g_Font[1].DrawText(surface, x, y, text);
}

void DrawTitle(DDSURFACEDATA& surface, int x, int y, int kind) {
  const char* label = KindLabel(kind).c_str();
  if (g_bRankingEnglish) {
    PlainLetters plain;
    cFont::DrawTextF(g_Font[1], surface, x, y, "Ranking     %s", label);
  } else {
    cFont::DrawTextF(g_Font[1], surface, x, y, "ランキング    %s", label);
  }
}

// One taken place; width is the digit count the value column is aligned to.
void DrawPlace(DDSURFACEDATA& surface, int x, int y, int place, const cRankEntry& entry, int kind, int width) {
  cFont& font = g_Font[1];
  cFont::DrawTextF(font, surface, x + kCharSize, y, "%d", place + 1);
  {
    // The block ends the switch before the value below is drawn.
    PlainLetters plain;
    cFont::DrawTextF(font, surface, x + kNameX, y, "%s", entry.strPlayerName.c_str());
  }
  if (kind == RK_CLEAR_TIME) {
    DrawTime(surface, x + kTimeX, y, entry.nScore);
  } else if (IsIntegerKind(kind)) {
    // Right-aligns the number. With a width of 5, the value 300 starts at cell 5 - 3 + 9 = 11 and
    // fills cells 11 to 13, ending before cell 14 just as a five-digit one does.
    const int cell = width - CountDigits(entry.nScore) + kValueEndCell;
    cFont::DrawTextF(font, surface, x + cell * kCharSize, y, "%d", entry.nScore);
  }
}

void DrawSwitchHint(DDSURFACEDATA& surface, int x, int y) {
  const std::string& hint = CheckedAt(g_SystemData.SystemTexts(), kSwitchHintText);
  // Half the text's width is taken off the centre: 10 characters start at x + 136 - 80 = x + 56.
  g_Font[1].DrawText(surface, x + kHintCentreX - CountChars(hint) * kCharSize / 2, y, hint);
}

}  // namespace

// ---- the ranking table ------------------------------------------------------

int DrawRankingTable(cRankingData& data, DDSURFACEDATA& surface, int x, int y, int kind, int highlight) {
  return DrawRanking(data.Table(kind), surface, x, y, kind, highlight);
}

int DrawRanking(const cRankTable& table, DDSURFACEDATA& surface, int x, int y, int kind, int highlight) {
  g_Font[1].DrawWindow(surface, x + 1, y + 1, kWindowWidth, kWindowHeight);
  DrawTitle(surface, x, y, kind);
  // The first place sets the width even while it is empty.
  const int width = IsIntegerKind(kind) ? CountDigits(CheckedAt(table.vEntry, 0).nScore) : 0;
  const int places = static_cast<int>(table.vEntry.size());
  // Row 0 holds the title, so place i goes on row i + 1. An unused place leaves its row blank;
  // later places don't move up.
  for (int i = 0; i < places; ++i) {
    const cRankEntry& entry = CheckedAt(table.vEntry, i);
    if (entry.bUsed) DrawPlace(surface, x, y + kCharSize * (i + 1), i, entry, kind, width);
  }
  if (g_SystemData.CountModeRankings(g_SceneManager.nPlayMode) > 1)
    DrawSwitchHint(surface, x, y + kCharSize * (places + 1));
  if (highlight == -1) return -1;
  DrawMarker(surface, x, y + kCharSize * (highlight + 1));
  return 0;
}

// ---- the result panel ---------------------------------------------------------

std::array<std::int32_t, kRankingKindCount> RunResultValues(const cSaveData& save) {
  // The order is the index by kind: the value at RK_CLEAR_TIME has to be the clear time, because
  // the panel formats that one as a time.
  return {save.nTotalScore, save.nTimeLeftTotal, save.nClearTimeTotal, save.nHpLeftTotal, save.nSpLeftTotal};
}

cResultPanel MakeResultPanel(const cStage& stage, const cSystemData& system, int playMode, int testPlay,
                             const cSaveData& save) {
  cResultPanel panel;
  panel.nValue = RunResultValues(save);
  for (int k = 0; k < kRankingKindCount; ++k) {
    bool shown = CheckedAt(stage.vecRankFlags, k) != 0;
    // playMode is used as an index just here, so a test play, or a stage that enters no kind,
    // never looks the mode up.
    if (shown && !testPlay) shown = CheckedAt(CheckedAt(system.vecModes, playMode).vecRankingKinds, k) != 0;
    panel.bShown[static_cast<std::size_t>(k)] = shown;
  }
  return panel;
}

// Runs over the kinds twice, since the window and the value column need the widest label and value
// before the first row is drawn. positions is indexed by kind, not by row, and may be shorter than
// the kinds: a missing entry counts as not entered.
void DrawResultPanel(DDSURFACEDATA& surface, int x, int y, const cResultPanel& panel,
                     const std::vector<int>& positions) {
  int rows = 0, labelWidth = 1, valueWidth = 1;
  for (int k = 0; k < kRankingKindCount; ++k) {
    if (!panel.bShown[static_cast<std::size_t>(k)]) continue;
    ++rows;
    labelWidth = std::max(labelWidth, CountChars(KindLabel(k)));
    const int digits = k == RK_CLEAR_TIME ? kTimeDigits : CountDigits(panel.nValue[static_cast<std::size_t>(k)]);
    valueWidth = std::max(valueWidth, digits);
  }
  if (rows == 0) return;
  cFont& font = g_Font[1];
  // The 3 extra cells are the marker's column on the left, the gap between label and value, and
  // one cell on the right. Labels of 5 and values of 8 characters give 16 cells, 256 dots, with
  // the values starting at x + 112.
  font.DrawWindow(surface, x, y, (valueWidth + labelWidth + 3) * kCharSize, kCharSize * rows);
  const int valueX = x + 2 * kCharSize + kCharSize * labelWidth;
  int rowY = y;
  for (int k = 0; k < kRankingKindCount; ++k) {
    if (!panel.bShown[static_cast<std::size_t>(k)]) continue;
    const std::int32_t value = panel.nValue[static_cast<std::size_t>(k)];
    cFont::DrawTextF(font, surface, x + kCharSize, rowY, "%s", KindLabel(k).c_str());
    if (k == RK_CLEAR_TIME)
      DrawTime(surface, valueX, rowY, value);
    else
      cFont::DrawTextF(font, surface, valueX, rowY, "%d", value);
    // Each marker sits on the row of the kind it marks, so a shown kind
    // that did not enter leaves its own row unmarked.
    if (k < static_cast<int>(positions.size()) && positions[static_cast<std::size_t>(k)] != -1)
      DrawMarker(surface, x, rowY);
    rowY += kCharSize;
  }
}

void DrawResultTotals(DDSURFACEDATA& surface, int x, int y, const std::vector<int>& positions) {
  DrawResultPanel(surface, x, y,
                  MakeResultPanel(g_Stage, g_SystemData, g_SceneManager.nPlayMode, g_bTestPlay.load(), g_SaveData),
                  positions);
}
