#include "tools/default_stage.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "data/command_labels.h"
#include "data/database.h"
#include "data/flow_data.h"
#include "data/param_blocks.h"
#include "data/resource_records.h"
#include "data/stage.h"
#include "platform/win/file_system.h"
#include "tools/default_backgrounds.h"
#include "tools/default_images.h"
#include "tools/default_pictures.h"
#include "tools/flow_builders.h"

namespace {

constexpr int kHeight = 15;
// Pictures: chips 1-3 of the block sheet, rows 1 and 2 of the character
// sheet, items 1 (coin) and 2 (flag) of the item sheet.
constexpr int kGrassChip = 1;
constexpr int kEarthChip = 2;
constexpr int kBrickChip = 3;
constexpr int kHeroPicture = 1;
constexpr int kWalkerPicture = 2;
constexpr int kCoinPicture = 1;
constexpr int kFlagPicture = 2;

// A stage's map, one string per row, all of the stage's width: '#'
// grass-topped ground, '=' earth, 'b' bricks, 'P' the hero, 'W' a walker,
// 'c' a coin, 'u' an extra life, 'G' the goal flag; and what makes one
// stage differ from another.
struct StageLayout {
  const char* name;  // under data\lvl9, without the extension
  const char* const* rows;
  Backdrop backdrop;
  std::int32_t timeLimit;  // seconds
  std::int32_t nextPart;   // 0: the clear goes on to the next stage; n: to part n of the series
  bool showcase = false;   // no banners; 'S' the sign, 'W' a walker that blinks
};

// The first stage: the pit at columns 16-17 is a ledge for the walker, the
// step at column 34 its wall.
// clang-format off
const char* const kStage1[kHeight] = {
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "..........................................................G.",
    "..P.....c.....................W...##########################",
    "################..################==========================",
    "================..==========================================",
};

// Two pits and two walkers; an extra life over the first walker.
const char* const kStage2[kHeight] = {
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "...............c.....u................c.....................",
    "..........................................................G.",
    "..P.....................W..##.........W.........############",
    "################..##########################..##============",
    "================..==========================..==============",
};

// Brick steps to climb and a walker on the high ground.
const char* const kStage3[kHeight] = {
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "......................c.....................................",
    "....................................c.......................",
    ".....................bbb......W...bbbbbb....................",
    "..................bbbbbb....bbbbbbbbbbbb....................",
    "..P.......c....bbbbbbbbbbbbbbbbbbbbbbbbbbbb...W..........G..",
    "##################################################..########",
    "==================================================..========",
};

// A ledge walk over three pits.
const char* const kStage4[kHeight] = {
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    ".........c.......c.......c..................................",
    "..........................................................G.",
    "..P..................W...................W.......###########",
    "#########..######..######..######################===========",
    "=========..======..======..=================================",
};

// The castle: walkers between brick walls.
const char* const kStage5[kHeight] = {
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "....................c............c...............c..........",
    "............................................................",
    "..P.......b...W.....b.....b...W..b........b..W...b........G.",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..bbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..bbbbbbbbbbbbbbbbbbbbb",
};

// Challenge 1: coins to collect on a short run.
const char* const kChallenge1[kHeight] = {
    "........................................",
    "........................................",
    "........................................",
    "........................................",
    "........................................",
    "........................................",
    "........................................",
    "........................................",
    "........................................",
    "........................................",
    "........c.c.c..........c.c.c............",
    "......................................G.",
    "..P..c.c.c...c......W..........W..######",
    "################..###############.======",
    "================..===============.======",
};

// Challenge 2, part 1: its flag leads to part 2.
const char* const kChallenge2Part1[kHeight] = {
    "........................................",
    "........................................",
    "........................................",
    "........................................",
    "........................................",
    "........................................",
    "........................................",
    "........................................",
    "........................................",
    "........................................",
    "........................................",
    "...............c...........c..........G.",
    "..P.........W.bbb...W.....bbb....W..####",
    "########..##############..##########====",
    "========..==============..==============",
};

// Challenge 2, part 2.
const char* const kChallenge2Part2[kHeight] = {
    "........................................",
    "........................................",
    "........................................",
    "........................................",
    "........................................",
    "........................................",
    "........................................",
    "........................................",
    "........................................",
    "........................................",
    "...........c..........c.................",
    "........................................",
    "..P..........W.....b......W....b......G.",
    "#######################..###############",
    "=======================..===============",
};

// The showcase: a sign by the start; the walker paces between the pit and
// the step, in sight of the hero and out of its way.
const char* const kShow[kHeight] = {
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "............................................................",
    "..........................................................G.",
    "..P...S.c....W.....#########################################",
    "##########..################################################",
    "==========..================================================",
};
// clang-format on

// Day on the first stages, dusk after them, night at the castle.
const StageLayout kLayouts[] = {
    {"Stage1", kStage1, Backdrop::kDay, 300, 0},          {"Stage2", kStage2, Backdrop::kDay, 300, 0},
    {"Stage3", kStage3, Backdrop::kDusk, 300, 0},         {"Stage4", kStage4, Backdrop::kDusk, 300, 0},
    {"Stage5", kStage5, Backdrop::kNight, 300, 0},        {"c01-1", kChallenge1, Backdrop::kDay, 120, 0},
    {"c02-1", kChallenge2Part1, Backdrop::kDusk, 120, 2}, {"c02-2", kChallenge2Part2, Backdrop::kNight, 120, 0},
    {"Show", kShow, Backdrop::kPlain, 300, 0, true},
};

// Command kinds: the two walks, and item commands (their own numbering).
constexpr int kCmdStraightMove = 2;    // 直線移動
constexpr int kCmdGroundTurnMove = 3;  // 地上折り返し移動
constexpr int kItemCmdStageClear = 2;  // ステージクリア
constexpr int kItemCmdStatus = 7;      // ステータスの操作
constexpr int kClearToNumber = 1;      // the stage clear's 番号で指定
// Move-block direction options 左 and 右.
constexpr int kMoveLeft = 2;
constexpr int kMoveRight = 3;

// Flow trigger: a block met on the left or the right; and the turn
// command's value that faces away from the side last hit.
constexpr int kTrigBlockSide = 10;
constexpr int kFaceAwayFromBlock = 11;

// Key lists of the input history: directions 1 left, 2 right, 5/6 up-left
// and down-left, 7/8 up-right and down-right; 11 button 1.
constexpr int kKeyButton1 = 11;

// While a direction is held: one straight move of speed dots a frame
// (tenths) that way; the flow ends at once and starts again next frame.
cFlow WalkFlow(std::initializer_list<int> keys, int direction, int speedTenths) {
  cFlow flow;
  flow.nTrigger = 0;
  flow.bKeyLevel = 1;
  flow.vecKeyConds.push_back(AnyPressedKeys(keys));
  cFlowCommand move = FlowCommandOf(0, kCmdStraightMove);
  NewEdMove(move.pMove);
  move.pMove->nDirection = static_cast<std::int8_t>(direction);
  move.pMove->nSpeed = static_cast<std::int16_t>(speedTenths);
  flow.vecCommands.push_back(move);
  return flow;
}

// On a press of button 1: a jump whose height the key holds up, at most
// four half blocks (the speed limit of 6 dots a frame keeps it to 60 dots),
// some 40 frames in the air: 120 dots at a walk, over the pit's 64.
cFlow JumpFlow(std::int16_t sound) {
  cFlow flow;
  flow.nTrigger = 0;
  flow.vecKeyConds.push_back(AnyPressedKeys({kKeyButton1}));
  cFlowCommand jump = FlowCommandOf(0, kCmdJump);
  jump.vecParams = {1, 0, 4, 0, 0};
  jump.nSound = sound;
  jump.nSoundMode = 0;
  flow.vecCommands.push_back(jump);
  return flow;
}

cCharaData Placed(cCharaData d, int column, int row) {
  d.nColumn = static_cast<std::int16_t>(column);
  d.nRow = static_cast<std::int16_t>(row);
  d.nPlacement = -1;  // carries no item
  return d;
}

cCharaData Hero(const cDatabase& database) {
  cCharaData hero;
  hero.strName = "Hero";
  hero.nGraphic = kHeroPicture;
  hero.nOperator = 0;
  hero.nGroup = 0;
  hero.nFacing = 1;
  hero.bFixedFacing = 0;  // turns the way it walks
  hero.nMaxHP = 3;
  hero.vecFlows = {WalkFlow({1, 5, 6}, kMoveLeft, 30), WalkFlow({2, 7, 8}, kMoveRight, 30),
                   JumpFlow(DatabaseRecordNamed(database.vecSounds, "Jump"))};
  return hero;
}

// Walks at one dot a frame on screen or not, turning back at ledges and,
// by its second flow, where a wall stops it; touching it costs the hero one
// HP.
cCharaData Walker() {
  cCharaData walker;
  walker.strName = "Walker";
  walker.nGraphic = kWalkerPicture;
  walker.nFacing = 1;
  walker.nActiveRange = 3;
  walker.nMaxHP = 1;
  walker.nBodyPower = 1;
  walker.nScore = 100;
  cFlow walk;
  walk.nTrigger = 0;
  cFlowCommand step = FlowCommandOf(0, kCmdGroundTurnMove);
  NewEdMove(step.pMove);
  step.pMove->nSpeed = 10;
  walk.vecCommands.push_back(step);
  cFlow turn;
  turn.nTrigger = kTrigBlockSide;
  cFlowCommand away = FlowCommandOf(0, kCmdTurn);
  away.vecParams[0] = kFaceAwayFromBlock;
  turn.vecCommands.push_back(away);
  walker.vecFlows = {walk, turn};
  return walker;
}

// ---- the showcase ----

constexpr int kSignPicture = 14;  // the signpost, the sheet's last row
// A contact group of its own, so that its vanish takes only the sign.
constexpr int kSignGroup = 3;
// Flow triggers: a character met; before the stage starts.
constexpr int kTrigHitChara = 4;
constexpr int kTrigStageStart = 21;
constexpr int kShowBlinkKind = 6;     // character effect: blink
constexpr int kShowSlideKind = 1;     // screen effect: move
constexpr int kCmdScreenColour = 33;  // 画面の色を変更
// Records the showcase adds to the database, found again by name.
constexpr const char* kShowEffect = "Show spark";
constexpr const char* kShowCharaEffect = "Show blink";
constexpr const char* kShowScrEffect = "Show slide";
constexpr const char* kShowPicture = "Show sign";
constexpr const char* kShowEffectFile = "bmp\\ShowSpark.bmp";
constexpr const char* kShowPictureFile = "bmp\\ShowSign.bmp";
constexpr int kSparkCell = 32;
constexpr int kSparkFrames = 4;
constexpr int kSignWidth = 160;
constexpr int kSignHeight = 48;
// The sign's greeting; what it announces follows once Z is pressed.
constexpr const char* kSignText = "Welcome! Watch the sky.\nPress Z";

// When the hero touches it: the held message; then the screen slides and
// comes back; then the colour turns half red, a picture stands above the
// screen centre for three seconds, a spark plays on the sign and it goes.
cFlow SignFlow(const cDatabase& database) {
  cFlow flow;
  flow.nTrigger = kTrigHitChara;
  const int picture = DatabaseRecordNamed(database.vecPictures, kShowPicture);
  flow.vecCommands = {
      HeldMessage(kSignText),
      WithParams(FlowCommandOf(0, kCmdScrEffect), {DatabaseRecordNamed(database.vecScrEffects, kShowScrEffect), 0, 0}),
      WaitTenths(15),
      WithParams(FlowCommandOf(0, kCmdScreenColour), {255, 0, 0, 50, 0, 5, 0, 0}),
      WithParams(FlowCommandOf(0, kCmdPicture), {picture, 0, 0, 0, 0, -120, 1, 100, 2, 30, 0, 1, 0, 0, 0}),
      WithParams(FlowCommandOf(0, kCmdEffect),
                 {DatabaseRecordNamed(database.vecEffects, kShowEffect), 1, 0, 0, 0, 0, 100, 0}),
      WaitTenths(10),
      WithParams(FlowCommandOf(0, kCmdVanish), {0, kSignGroup}),
  };
  return flow;
}

// Stands by the start, harmless, until the hero has touched it.
cCharaData Sign(const cDatabase& database) {
  cCharaData sign;
  sign.strName = "Sign";
  sign.nGraphic = kSignPicture;
  sign.nFacing = 1;
  sign.nMaxHP = 1;
  sign.nGroup = kSignGroup;
  sign.vecFlows = {SignFlow(database)};
  return sign;
}

// The walker, blinking for its first second.
cCharaData BlinkingWalker(const cDatabase& database) {
  cCharaData walker = Walker();
  cFlow blink;
  blink.nTrigger = kTrigStageStart;
  cFlowCommand effect = WithParams(FlowCommandOf(0, kCmdCharaEffect),
                                   {DatabaseRecordNamed(database.vecCharaEffects, kShowCharaEffect), 0, 0});
  effect.bParallel = 1;  // a stage-start flow runs only its zero-time commands
  blink.vecCommands = {effect};
  walker.vecFlows.push_back(blink);
  return walker;
}

DIBSECTION_DATA SparkImage() {
  DIBSECTION_DATA p = MakeGamePicture(kSparkCell * kSparkFrames, kSparkCell);
  for (int f = 0; f < kSparkFrames; ++f) {
    const int c = f * kSparkCell + kSparkCell / 2, r = 4 + 3 * f;
    FillBox(p, c - r, kSparkCell / 2 - 1, 2 * r, 3, Cube(5, 5, 1));
    FillBox(p, c - 1, kSparkCell / 2 - r, 3, 2 * r, Cube(5, 5, 1));
  }
  return p;
}

DIBSECTION_DATA SignImage() {
  DIBSECTION_DATA p = MakeGamePicture(kSignWidth, kSignHeight);
  FillBox(p, 0, 0, kSignWidth, kSignHeight, kBlack);
  FillBox(p, 3, 3, kSignWidth - 6, kSignHeight - 6, Cube(1, 1, 4));
  const int w = LettersWidth("SHOW", 4);
  DrawLetters(p, (kSignWidth - w) / 2, (kSignHeight - kLetterHeight * 4) / 2, "SHOW", 4, kWhite);
  return p;
}

cItemDef PlacedItem(cItemDef d, int column, int row) {
  d.nColumn = static_cast<std::int16_t>(column);
  d.nRow = static_cast<std::int16_t>(row);
  return d;
}

// Adds to one of the game's statuses (a status operation) when picked up.
constexpr int kGameScore = 3, kGameLives = 4;
cItemDef GameStatusItem(const char* name, int picture, int sound, int status, int amount) {
  cItemDef item;
  item.strName = name;
  item.nGraphic = picture;
  item.nSound = sound;
  cFlowCommand add = FlowCommandOf(1, kItemCmdStatus);
  add.vecParams[3] = 5;  // owner: the game
  add.vecParams[4] = status;
  add.vecParams[5] = 1;       // add
  add.vecParams[7] = amount;  // the constant
  item.vecCommands.push_back(add);
  return item;
}

cItemDef Coin(const cDatabase& database) {
  return GameStatusItem("Coin", kCoinPicture, DatabaseRecordNamed(database.vecSounds, "Item"), kGameScore, 100);
}

cItemDef ExtraLife(const cDatabase& database) {
  return GameStatusItem("Extra life", kExtraLifePicture, DatabaseRecordNamed(database.vecSounds, "Extra life"),
                        kGameLives, 1);
}

// Clears the stage, going on to the next one, or to a part of the series
// by its number.
cItemDef Goal(std::int32_t nextPart) {
  cItemDef goal;
  goal.strName = "Goal";
  goal.nGraphic = kFlagPicture;
  cFlowCommand clear = FlowCommandOf(1, kItemCmdStageClear);
  if (nextPart != 0) {
    clear.vecParams[0] = kClearToNumber;
    clear.vecParams[1] = nextPart;
  }
  goal.vecCommands.push_back(clear);
  return goal;
}

cBlockData Ground(int chip, int column, int row) {
  cBlockData block;
  block.nGraphic = static_cast<std::int16_t>(chip);
  block.nColumn = static_cast<std::int16_t>(column);
  block.nRow = static_cast<std::int16_t>(row);
  return block;
}

void Place(cStage& stage, const StageLayout& layout, int column, int row, const cDatabase& database) {
  switch (layout.rows[row][column]) {
    case '#': stage.vecBlocks.push_back(Ground(kGrassChip, column, row)); break;
    case '=': stage.vecBlocks.push_back(Ground(kEarthChip, column, row)); break;
    case 'b': stage.vecBlocks.push_back(Ground(kBrickChip, column, row)); break;
    case 'P': stage.vecCharas.push_back(Placed(Hero(database), column, row)); break;
    case 'W':
      stage.vecCharas.push_back(Placed(layout.showcase ? BlinkingWalker(database) : Walker(), column, row));
      break;
    case 'S': stage.vecCharas.push_back(Placed(Sign(database), column, row)); break;
    case 'c': stage.vecItems.push_back(PlacedItem(Coin(database), column, row)); break;
    case 'u': stage.vecItems.push_back(PlacedItem(ExtraLife(database), column, row)); break;
    case 'G': stage.vecItems.push_back(PlacedItem(Goal(layout.nextPart), column, row)); break;
    default: break;
  }
}

void SetSettings(cStage& stage, const StageLayout& layout, const cDatabase& database) {
  stage.nWidth = static_cast<std::int32_t>(std::strlen(layout.rows[0]));
  stage.nHeight = kHeight;
  stage.bTimeLimit = 1;
  stage.nTimeLimit = layout.timeLimit;
  stage.nMusic = DatabaseRecordNamed(database.vecBgms, "Stage");
  stage.bMusicLoop = 1;
  stage.bStatusBar = 1;
  // The showcase starts playing at once.
  stage.bStageBanner = layout.showcase ? 0 : 1;
  stage.bSecondBanner = layout.showcase ? 0 : 1;
  stage.bResultImage = 1;
  stage.bGameOverImage = 1;
  stage.vecBgLayers = BackdropLayers(layout.backdrop);
  stage.dGravity = 0.3;
  // One sub-step a frame: each walk flow moves the hero once a frame.
  stage.SetGameSpeed(1);
}

cStage BuildStage(const StageLayout& layout, const cDatabase& database) {
  cStage stage;
  stage.SetDefaults();
  SetSettings(stage, layout, database);
  for (int row = 0; row < kHeight; ++row)
    for (int column = 0; column < stage.nWidth; ++column) Place(stage, layout, column, row, database);
  return stage;
}

const StageLayout* FindLayout(std::string_view name) {
  for (const StageLayout& layout : kLayouts)
    if (name == layout.name) return &layout;
  return nullptr;
}

}  // namespace

std::vector<std::string> DefaultStageNames() {
  std::vector<std::string> names;
  for (const StageLayout& layout : kLayouts) names.emplace_back(layout.name);
  return names;
}

std::string DefaultStagePath(std::string_view name) { return "data\\lvl9\\" + std::string(name) + ".lvl9"; }

cStage DefaultStage(const cDatabase& database) { return DefaultStage(database, "Stage1"); }

cStage DefaultStage(const cDatabase& database, std::string_view name) {
  const StageLayout* layout = FindLayout(name);
  return layout ? BuildStage(*layout, database) : cStage();
}

void AddShowcaseRecords(cDatabase& database) {
  cEffectDef spark;
  spark.strName = kShowEffect;
  spark.strFile = kShowEffectFile;
  spark.nWidth = kSparkCell;
  spark.nHeight = kSparkCell;
  spark.vecFrames.assign(kSparkFrames, cEffectFrame());
  for (int f = 0; f < kSparkFrames; ++f) spark.vecFrames[static_cast<std::size_t>(f)].nPicture = f;
  database.vecEffects.push_back(spark);
  cCharaEffectDef blink;  // every 8 frames for a second
  blink.strName = kShowCharaEffect;
  blink.nKind = kShowBlinkKind;
  blink.anParams[0] = 10;
  blink.anParams[1] = 8;
  database.vecCharaEffects.push_back(blink);
  cScrEffectDef slide;  // 48 dots to the right in a second
  slide.strName = kShowScrEffect;
  slide.nKind = kShowSlideKind;
  slide.anParams[0] = 10;
  slide.anParams[3] = 48;
  database.vecScrEffects.push_back(slide);
  cPictureDef picture;
  picture.strName = kShowPicture;
  picture.strFile = kShowPictureFile;
  database.vecPictures.push_back(picture);
}

bool WriteShowcasePictures(const std::string& folder, std::string& error) {
  const std::string root = folder.empty() ? "" : folder + "\\";
  if (!CreateDirectoryTree(root + "bmp")) return error = "cannot create " + root + "bmp", false;
  const struct {
    const char* path;
    DIBSECTION_DATA image;
  } pictures[] = {{kShowEffectFile, SparkImage()}, {kShowPictureFile, SignImage()}};
  for (const auto& p : pictures)
    if (!WriteGamePicture(root + p.path, p.image)) return error = "cannot write " + root + p.path, false;
  return true;
}

bool WriteDefaultStage(const std::string& folder, const cDatabase& database, std::string& error) {
  const std::string root = folder.empty() ? "" : folder + "\\";
  if (!CreateDirectoryTree(root + "data\\lvl9")) return error = "cannot create " + root + "data\\lvl9", false;
  if (!WriteDefaultBackdrops(folder, error)) return false;
  const ScopedFlowDataCounts counts(database);
  for (const StageLayout& layout : kLayouts) {
    cStage stage = BuildStage(layout, database);
    const std::string path = root + DefaultStagePath(layout.name) + kStageNumberSuffix;
    if (!stage.SaveToFile(path)) return error = "cannot write " + path, false;
  }
  return true;
}
