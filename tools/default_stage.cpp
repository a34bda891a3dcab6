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
#include "data/stage.h"
#include "platform/win/file_system.h"
#include "tools/default_pictures.h"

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
// 'c' a coin, 'G' the goal flag; and what makes one stage differ from another.
struct StageLayout {
  const char* name;  // under data\lvl9, without the extension
  const char* const* rows;
  std::uint8_t sky;
  std::int32_t timeLimit;  // seconds
  std::int32_t nextPart;   // 0: the clear goes on to the next stage; n: to part n of the series
};

// The first stage: the pit at columns 16-17 is a ledge for the walker, the
// step at column 34 its wall.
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

// Two pits and two walkers.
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
    "...............c......................c.....................",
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

constexpr std::uint8_t kDaySky = Cube(2, 4, 5);
constexpr std::uint8_t kDuskSky = Cube(4, 3, 4);
constexpr std::uint8_t kNightSky = Cube(0, 1, 2);

const StageLayout kLayouts[] = {
    {"Stage1", kStage1, kDaySky, 300, 0},  {"Stage2", kStage2, kDaySky, 300, 0},
    {"Stage3", kStage3, kDuskSky, 300, 0}, {"Stage4", kStage4, kDuskSky, 300, 0},
    {"Stage5", kStage5, kNightSky, 300, 0}, {"c01-1", kChallenge1, kDaySky, 120, 0},
    {"c02-1", kChallenge2Part1, kDuskSky, 120, 2}, {"c02-2", kChallenge2Part2, kNightSky, 120, 0},
};

// Database record of the name, 0 (none) when there is none.
template <class T>
std::int16_t RecordNamed(const std::vector<T>& list, std::string_view name) {
  for (std::size_t i = 1; i < list.size(); ++i)
    if (list[i].strName == name) return static_cast<std::int16_t>(i);
  return 0;
}

cFlowCommand Command(int family, int kind) {
  cFlowCommand c;
  c.nFamily = static_cast<std::int8_t>(family);
  c.nKind = static_cast<std::int8_t>(kind);
  c.vecParams.assign(static_cast<std::size_t>(CommandParamCount(family, kind)), 0);
  return c;
}

// The keys of one step of a key sequence, any of them pressed for any time.
cKeyCondition AnyPressed(std::initializer_list<int> keys) {
  cKeyCondition k;
  for (const int key : keys) k.vecKeyStates[static_cast<std::size_t>(key)] = 1;
  k.bAnyLength = 1;
  k.nMode = 1;
  return k;
}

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
  flow.vecKeyConds.push_back(AnyPressed(keys));
  cFlowCommand move = Command(0, kCmdStraightMove);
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
  flow.vecKeyConds.push_back(AnyPressed({kKeyButton1}));
  cFlowCommand jump = Command(0, kCmdJump);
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
                   JumpFlow(RecordNamed(database.vecSounds, "ジャンプ"))};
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
  cFlowCommand step = Command(0, kCmdGroundTurnMove);
  NewEdMove(step.pMove);
  step.pMove->nSpeed = 10;
  walk.vecCommands.push_back(step);
  cFlow turn;
  turn.nTrigger = kTrigBlockSide;
  cFlowCommand away = Command(0, kCmdTurn);
  away.vecParams[0] = kFaceAwayFromBlock;
  turn.vecCommands.push_back(away);
  walker.vecFlows = {walk, turn};
  return walker;
}

cItemDef PlacedItem(cItemDef d, int column, int row) {
  d.nColumn = static_cast<std::int16_t>(column);
  d.nRow = static_cast<std::int16_t>(row);
  return d;
}

// Adds 100 to the score (status operation on the game's score).
cItemDef Coin(const cDatabase& database) {
  cItemDef coin;
  coin.strName = "Coin";
  coin.nGraphic = kCoinPicture;
  coin.nSound = RecordNamed(database.vecSounds, "アイテム");
  cFlowCommand add = Command(1, kItemCmdStatus);
  add.vecParams[3] = 5;    // owner: the game
  add.vecParams[4] = 3;    // its score
  add.vecParams[5] = 1;    // add
  add.vecParams[7] = 100;  // the constant
  coin.vecCommands.push_back(add);
  return coin;
}

// Clears the stage, going on to the next one, or to a part of the series
// by its number.
cItemDef Goal(std::int32_t nextPart) {
  cItemDef goal;
  goal.strName = "Goal";
  goal.nGraphic = kFlagPicture;
  cFlowCommand clear = Command(1, kItemCmdStageClear);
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
    case 'W': stage.vecCharas.push_back(Placed(Walker(), column, row)); break;
    case 'c': stage.vecItems.push_back(PlacedItem(Coin(database), column, row)); break;
    case 'G': stage.vecItems.push_back(PlacedItem(Goal(layout.nextPart), column, row)); break;
    default: break;
  }
}

void SetSettings(cStage& stage, const StageLayout& layout, const cDatabase& database) {
  stage.nWidth = static_cast<std::int32_t>(std::strlen(layout.rows[0]));
  stage.nHeight = kHeight;
  stage.bTimeLimit = 1;
  stage.nTimeLimit = layout.timeLimit;
  stage.nMusic = RecordNamed(database.vecBgms, "ステージ");
  stage.bMusicLoop = 1;
  stage.bStatusBar = 1;
  stage.bStageBanner = 1;
  stage.bSecondBanner = 1;
  stage.bResultImage = 1;
  stage.bGameOverImage = 1;
  stage.vecBgLayers[0].nFillColour = layout.sky;
  stage.dGravity = 0.3;
  // One sub-step a frame: each walk flow moves the hero once a frame.
  stage.SetGameSpeed(1);
}

// The validators check sound and music numbers against these counts while
// the stage is written; the process's own counts are put back afterwards.
class ScopedDatabaseCounts {
 public:
  explicit ScopedDatabaseCounts(const cDatabase& database) : m_Saved(FlowDataEnv()) {
    FlowDataSettings env = m_Saved;
    env.nSounds = static_cast<std::int32_t>(database.vecSounds.size());
    env.nBgms = static_cast<std::int32_t>(database.vecBgms.size());
    SetFlowDataEnv(env);
  }
  ~ScopedDatabaseCounts() { SetFlowDataEnv(m_Saved); }
  ScopedDatabaseCounts(const ScopedDatabaseCounts&) = delete;
  ScopedDatabaseCounts& operator=(const ScopedDatabaseCounts&) = delete;

 private:
  FlowDataSettings m_Saved;
};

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

bool WriteDefaultStage(const std::string& folder, const cDatabase& database, std::string& error) {
  const std::string root = folder.empty() ? "" : folder + "\\";
  if (!CreateDirectoryTree(root + "data\\lvl9")) return error = "cannot create " + root + "data\\lvl9", false;
  const ScopedDatabaseCounts counts(database);
  for (const StageLayout& layout : kLayouts) {
    cStage stage = BuildStage(layout, database);
    const std::string path = root + DefaultStagePath(layout.name) + kStageNumberSuffix;
    if (!stage.SaveToFile(path)) return error = "cannot write " + path, false;
  }
  return true;
}
