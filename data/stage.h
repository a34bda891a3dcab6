// The stage file: one stage's settings, its placed blocks, characters and
// items, its own palette, background layers, out-of-screen rules and texts.
//
// File layout after the data version: the settings record, the ranking
// flags (int32 count + int32s), the five out-of-screen rules, the palette
// blocks, characters and items (each an int32 count + definitions), the
// placed blocks, characters and items (each an int32 count, then per entry
// an int32 0 and the definition), the background layers, the texts, and
// from version 173 the trailer word 123456789.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/block_data.h"
#include "data/chara_data.h"
#include "data/data_record.h"
#include "data/item_def.h"

constexpr std::int32_t kStageTrailer = 123456789;
constexpr std::int32_t kStageRankingKinds = 5;
// The largest width or height in blocks that any map holds: a row of
// width + 20 cells, padded to a power of two, times height + 20 rows stays
// within 2^24 cells. A file giving a negative or larger size is broken.
constexpr std::int32_t kMaxStageBlocks = (1 << 19) - 20;

// When objects that leave the screen are removed: four edge flags, then a
// margin in blocks per edge.
class cScreenOutRule : public cDataRecord {
 public:
  static constexpr int kStoredSize = 36 + 8 * 4;  // record base and eight int32

  std::int32_t bLeft = 0;
  std::int32_t bRight = 0;
  std::int32_t bTop = 0;
  std::int32_t bBottom = 0;
  std::int32_t nMarginLeft = 0;
  std::int32_t nMarginRight = 0;
  std::int32_t nMarginTop = 0;
  std::int32_t nMarginBottom = 0;

  cScreenOutRule();
  void RegisterFields(std::int32_t version) override;
  void Set(std::int32_t edges, std::int32_t margin);
};

class cBgLayer : public cDataRecord {
 public:
  // Record base 36, six int32 24, four doubles 32, the name 28.
  static constexpr int kStoredSize = 120;

  std::int32_t bShown = 1;
  std::int32_t bFill = 0;         // plain colour instead of the image
  std::int32_t nFillColour = 16;  // palette number
  std::int32_t bFront = 0;        // drawn in front of the map
  double dScrollX = 0.1;
  double dScrollY = 0.1;
  std::int32_t bAutoScrollX = 0;
  std::int32_t bAutoScrollY = 0;
  std::string strImage;
  double dOffsetX = 0;
  double dOffsetY = 0;

  cBgLayer();
  void RegisterFields(std::int32_t version) override;
};

class cTextRecord : public cDataRecord {
 public:
  static constexpr int kStoredSize = 36 + 28;

  std::string strText;

  cTextRecord();
  void RegisterFields(std::int32_t version) override;
};

// The five out-of-screen rules of a stage, in file order.
enum ScreenOutRule {
  kRuleStageCharas,
  kRuleBlockCharas,
  kRuleItems,
  kRulePlayerShots,  // shots whose firer has operator 0
  kRuleCpuShots,
  kScreenOutRuleCount
};

class cStage : public cDataRecord {
 public:
  // Stored size in the 32-bit layout: record base 36, settings 98 × 4 plus the
  // extra 4 bytes of six doubles, the string 28, ten vectors 160, five rules.
  static constexpr int kStoredSize = 36 + 416 + 28 + 160 + 5 * cScreenOutRule::kStoredSize;

  // Settings, in file order (the numbers are the order of the layout).
  std::int32_t nWidth = 0;  // 1: map size in blocks
  std::int32_t nUnused2 = 0;
  std::int32_t nUnused3 = 0;
  std::int32_t nHeight = 0;     // 4
  std::int32_t bLimitLeft = 0;  // 5-8: scroll limits in use
  std::int32_t bLimitRight = 0;
  std::int32_t bLimitTop = 0;
  std::int32_t bLimitBottom = 0;
  std::int32_t nLimitLeft = 0;  // 9-12: limit columns and rows
  std::int32_t nLimitRight = 0;
  std::int32_t nLimitTop = 0;
  std::int32_t nLimitBottom = 0;
  std::int32_t nFrameRate = 0;  // 13
  std::int32_t bTimeLimit = 0;
  std::int32_t nTimeLimit = 0;  // units of 60 frames
  std::int32_t nTimeWarning = 0;
  std::int32_t bAutoScrollX = 0;  // 17
  std::int32_t bAutoScrollY = 0;
  std::int32_t nAutoScrollSpeedX = 0;  // tenths of a dot per frame
  std::int32_t nAutoScrollSpeedY = 0;
  double dGravity = 0;         // 21: dots per frame per frame
  std::int32_t nHitLevel = 0;  // 22: 1..19
  std::int32_t nContactChecks = 0;
  std::int32_t nMusic = 0;           // 24: music record, 0 none
  std::int32_t bMusicLoop = 0;       // from 166
  std::int32_t bMusicContinues = 0;  // from 199
  std::int32_t bLayeredDraw = 0;     // 27
  std::int32_t bTakeOverPlayer = 0;
  std::int32_t bStorePlayer = 0;
  std::int32_t bStatusBar = 0;   // 30: from 183
  std::int32_t bAutoResult = 0;  // from 184
  std::int32_t bStageBanner = 0;
  std::int32_t bSecondBanner = 0;  // from 225
  std::int32_t bResultImage = 0;
  std::int32_t bGameOverImage = 0;                        // 35
  std::int32_t nPlayerBodyW = 0, nPlayerBodyH = 0;        // 36-37: from 200
  std::int32_t nPlayerFlyBodyW = 0, nPlayerFlyBodyH = 0;  // from 200
  std::int32_t nPlayerHitW = 0, nPlayerHitH = 0;          // 40-41
  std::int32_t nPlayerFlyHitW = 0, nPlayerFlyHitH = 0;    // from 155
  std::int32_t nPlayerAttackW = 0, nPlayerAttackH = 0;    // 44-45
  std::int32_t nPlayerPickupW = 0, nPlayerPickupH = 0;
  std::int32_t bPlayerBodyBottom = 0, bPlayerFlyBodyBottom = 0;  // 48-49: from 200
  std::int32_t bPlayerHitBottom = 0, bPlayerFlyHitBottom = 0;    // from 155
  std::int32_t nPlayerBodyShow = 0;                              // 52: from 200
  std::int32_t nPlayerHitShow = 0, nPlayerAttackShow = 0, nPlayerPickupShow = 0;
  std::int32_t nPlayerBodyColour = 0;  // 56: from 200
  std::int32_t nPlayerHitColour = 0, nPlayerAttackColour = 0, nPlayerPickupColour = 0;
  std::int32_t nCharaBodyW = 0, nCharaBodyH = 0;               // 60-61: from 200
  std::int32_t nCharaFlyBodyW = 0, nCharaFlyBodyH = 0;         // from 200
  std::int32_t nCharaHitW = 0, nCharaHitH = 0;                 // 64-65
  std::int32_t nCharaFlyHitW = 0, nCharaFlyHitH = 0;           // from 155
  std::int32_t nCharaAttackW = 0, nCharaAttackH = 0;           // 68-69
  std::int32_t bCharaBodyBottom = 0, bCharaFlyBodyBottom = 0;  // from 200
  std::int32_t bCharaHitBottom = 0, bCharaFlyHitBottom = 0;    // from 155
  std::int32_t nItemBoxW = 0, nItemBoxH = 0;                   // 74-75
  std::int32_t nPlayerShotW = 0, nPlayerShotH = 0;
  std::int32_t nUnused78 = 0, nUnused79 = 0;
  std::int32_t nCpuShotW = 0, nCpuShotH = 0;  // 80-81
  std::int32_t nUnused82 = 0, nUnused83 = 0, nUnused84 = 0;
  std::int32_t nExtentX = 0, nExtentY = 0;  // 85-86: added to 640 dots
  // 87-93: derived by SetGameSpeed.
  std::int32_t nSubSteps = 0;
  double dSubSteps = 0;
  double dSubSteps2 = 0;
  double dSpeedLimit = 0;  // per frame
  double dGravityStep = 0;
  double dSpeedLimitStep = 0;
  std::int32_t nSubSteps8 = 0;
  std::int32_t bOnScreenOnly = 0;                        // 94
  std::int32_t nPlayerRehit = 0, nPlayerInvincible = 0;  // frames
  std::int32_t nCpuRehit = 0, nCpuInvincible = 0;        // 97-98
  std::string strUnusedText;

  std::vector<std::int32_t> vecRankFlags;  // per ranking table: may enter it
  std::array<cScreenOutRule, kScreenOutRuleCount> aRules;
  std::vector<cBlockData> vecPaletteBlocks;
  std::vector<cCharaData> vecPaletteCharas;
  std::vector<cItemDef> vecPaletteItems;
  std::vector<cBlockData> vecBlocks;  // placed
  std::vector<cCharaData> vecCharas;  // placed; nPlacement: carried placed item, -1 none
  std::vector<cItemDef> vecItems;     // placed
  std::vector<cBgLayer> vecBgLayers;
  std::vector<cTextRecord> vecTexts;

  // Run-time members, never written.
  std::string g_StageFileName;  // the file last given to LoadStageForPlay or a replay
  std::int32_t bResolveNewest = 0;
  std::int32_t bLoaded = 0;
  std::int32_t nSubStepsPerTenth = 0;  // 6 × n

  cStage();
  void RegisterFields(std::int32_t version) override;
  // A new, empty stage.
  void SetDefaults();
  // A file whose size does not fit (SizeFits) is marked broken.
  void Read(DataFile& file) override;
  // The same read with every placed block read and checked the general way:
  // the reference that the read of plain blocks is held to (tests).
  void ReadReference(DataFile& file);
  void Write(DataFile& file) override;
  // A complete stage body whose settings, rules, ranking flags, layers and
  // texts come from `source` and whose definitions are this stage's.
  void WriteReplayPart(DataFile& file, const cStage& source) const;
  // Also holds every box size, scroll limit, box colour and extent to a
  // range no real stage leaves, within which the play's int32 arithmetic on
  // them cannot overflow.
  void Normalize();
  // Width and height both in 0..kMaxStageBlocks.
  bool SizeFits() const;
  void SetGameSpeed(std::int32_t level);
  std::int32_t FindHero() const;
  bool HasHero() const { return FindHero() >= 0; }

  // Reads into a fresh stage and takes it only when the whole file was read;
  // the run-time members stay.
  bool Load(std::string_view path);

  // The palette this stage's definitions resolve kind-2 references against.
  PaletteSources PaletteLists() const { return PaletteSources{&vecPaletteBlocks, &vecPaletteCharas, &vecPaletteItems}; }

 private:
  // `plainBlocks`: placed blocks of the common form are read in one go and
  // checked as they are read, so Normalize passes over them.
  void ReadBody(DataFile& file, bool plainBlocks);
  bool LoadPlacedBlocks(DataFile& file, const DefContext& ctx, bool plainBlocks);
  void NormalizeWith(bool placedBlocksChecked);
  void UpgradeOld(std::int32_t version);
  void BoundValues();
  void WriteBody(DataFile& file);
};

// What a stage file that is broken or has no hero does beyond its box: a
// stage of the game closes the program; a file the player chose to play
// leaves him where he was.
enum class BadStageFile { kClose, kKeepRunning };

// The trailer test of files of version 174 and later: a file that does not
// end in the trailer word is reported broken (and, with kClose, the program
// asked to close). LoadStageForPlay reports a file whose map size does not
// fit the same way.
bool CheckStageTrailer(std::string_view path, BadStageFile bad = BadStageFile::kClose);

// The settings part of a stage (everything but its definitions and placed
// objects), as the snapshot and the replay playback keep it.
void CopySettingsInto(cStage& snapshot, const cStage& stage);

// Loads a stage file into g_Stage on thLoadStage while the calling thread
// keeps dispatching its messages, then copies its settings into `snapshot`
// (may be null). With resolveNewest the path names the stage with the plain
// extension and the newest numbered file is opened.
bool LoadStageForPlay(std::string_view path, bool resolveNewest, cStage* snapshot,
                      BadStageFile bad = BadStageFile::kClose);
// The same for a stage that a data file names (a world-map point, the stage
// select's table): its newest numbered file, and false with a report line,
// as for a missing file, when the name leaves the game folder.
bool LoadNamedStageForPlay(std::string_view name, cStage* snapshot);
unsigned LoadStageThreadProc(void* argument);

// Tests: runs on the loader thread before it reads, so a test can hold the
// load while it checks what the waiting thread does.
void SetStageLoaderHook(std::function<void()> hook);

extern cStage g_Stage;
extern cStage g_StageSnapshot;
