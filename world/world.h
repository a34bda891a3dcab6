// The running world of one stage: the object lists, the block map, the
// scroll axes, the key counters, the stage's motion constants and the
// game's random generator, owned in one place so that a test can build a
// world, step it and look inside. The operations that the game keeps as
// globals reach the world through GetWorld().
//
// world/chara_base.h is included from here; it must not include this file.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/input_state.h"
#include "data/block_data.h"
#include "world/block_map.h"
#include "world/chara.h"
#include "world/chara_base.h"
#include "world/chara_list.h"
#include "world/game_object.h"
#include "world/item.h"
#include "world/player.h"
#include "world/scroll_axis.h"
#include "world/services.h"
#include "world/shot.h"

class cCommonPalette;
class cDatabase;
class cReplay;
class cSaveData;
class cStage;
class cSystemData;
struct cEdShot;
struct ReplayPlayback;

// The game thread's generator: x = x * 214013 + 2531011, value (x >> 16) & 0x7FFF.
class GameRandom {
 public:
  void Seed(std::uint32_t seed) { m_nState = seed; }
  int Next() {
    m_nState = m_nState * 214013u + 2531011u;
    return static_cast<int>((m_nState >> 16) & 0x7FFF);
  }
  std::uint32_t State() const { return m_nState; }

 private:
  std::uint32_t m_nState = 1;
};

// The compatibility switches of the system data that the world reads.
struct WorldCompat {
  std::int32_t bCompat214 = 0, bCompat261 = 0, bCompat555 = 0, bCompat637 = 0, bCompat677 = 0;
  std::int32_t bCompat695 = 0, bCompat697 = 0, bCompat733 = 0, bCompat749 = 0, bCompat763A = 0;
  std::int32_t bCompat763B = 0, bCompat768 = 0, bCompat781 = 0, bCompat782 = 0, bCompat793 = 0;
  std::int32_t bCompat808 = 0, bAltDeathHandling = 0;
  static WorldCompat From(const cSystemData& system);
};

// Where SetStage finds the stage, the progress and the replay logs, what
// the world reads the shared resources from, and how the attempt is
// played. The world's owner fills it (the game with its own records, tests
// with objects of their own); a null pointer is a source the world goes
// without.
struct StageSources {
  cStage* pStage = nullptr;           // the stage in play
  const cStage* pSnapshot = nullptr;  // the stage as loaded
  cSaveData* pSave = nullptr;         // the game in play
  cSaveData* pReplaySave1 = nullptr;
  cSaveData* pReplaySave2 = nullptr;
  cReplay* pReplay1 = nullptr;
  cReplay* pReplay2 = nullptr;
  const ReplayPlayback* pPlayback = nullptr;  // the replay kept in memory
  // Null: no animations, sword types or bitmap pictures; nothing to take
  // from a common palette.
  const cDatabase* pDatabase = nullptr;
  const cCommonPalette* pCommonPalette = nullptr;
  std::int32_t bPlayback = 0;           // the title's play mode is replay
  std::int32_t bTestPlay = 0;           // a test play started by the editor
  std::int32_t bReplaySave = 0;         // the system data's switch
  std::uint32_t (*pClock)() = nullptr;  // milliseconds, for a new seed
  int (*pStageBgm)() = nullptr;         // the stage music the main window plays
};

// The shot-hit table of SetStage: one entry per sub-step, 1 where shots
// meet characters; checks = contact checks per frame (0: every sub-step).
std::vector<std::int32_t> BuildShotHitSteps(int subSteps, int checks);
// Total score and the four running totals after it to 0; the stage score
// stays.
void ClearStageTally(cSaveData& save);

class World {
 public:
  static constexpr int kGroups = 8;
  static constexpr int kStageVars = 1000;

  WorldServices m_Services;
  WorldCompat m_Compat;

  // Objects. Node-based lists: passes keep pointers to elements and append
  // while they walk.
  std::vector<cPlayer> Players;  // element 0 is the hero; never grows during a stage
  cCharaList CharaList;          // a block status change is filed with UpdateBlockStatus
  std::list<cItem> ItemList;
  std::list<cShot> m_Shots;
  std::vector<std::list<cCharaBase*>> m_CharaGroups;
  // Each filed shot keeps its node here (cShotListPlace): the groups are
  // emptied only with the shots or before them.
  std::vector<std::list<cShot*>> m_ShotGroups;
  std::int32_t m_nPlayers = 1;

  cBlockMap MapCells;
  cScrollAxis ScrollX;
  cScrollAxis ScrollY;

  std::int32_t m_nNextCharaKey = 0;
  std::int32_t m_nNextItemKey = 0;
  std::int32_t m_nNextShotKey = 0;
  // The commands the objects' flows and item lists hold, for the bound on
  // loop unrolling (flow_run.cpp); emptied with the objects.
  UnrollTally m_UnrollTally;

  // Motion constants of the stage (from cStage::SetGameSpeed).
  std::int32_t m_nSubSteps = 1;  // sub-steps per frame
  double m_dStepFactor = 1.0;    // the same as a real number
  double m_dGravity = 1.0;       // per sub-step
  double m_dStageGravity = 1.0;  // the stage's own setting, per frame
  double m_dSpeedLimit = 6.0;    // per sub-step
  std::int32_t m_bOnScreenTargets = 1;

  std::int32_t m_nSeed = 0;
  GameRandom m_Rng;
  // The data version of the replay being played back; 0 when none is.
  std::int32_t m_nPlaybackVersion = 0;
  std::vector<std::int32_t> m_StageVars;
  std::vector<std::int32_t> m_ShotHitSteps;
  std::int32_t m_bOutRuleChara = 0, m_bOutRuleBlockChara = 0, m_bOutRuleItem = 0;
  std::int32_t m_nFrame = 0;
  std::int32_t m_nSubStep = 0;
  // Play-scene counters that every stage start clears.
  std::int32_t nTotalSubSteps = 0;
  std::int32_t nStageEndRequest = 0;  // 1 stage clear, 2 the hero's death
  std::int32_t nBannerCount = 0;
  std::int32_t nStartBannerCount = 0;
  std::int32_t nTimeLeft = 999;    // seconds
  std::int32_t m_nTimeFrames = 0;  // frames toward the next second of the limit
  std::int32_t bNoTimeLimit = 1;
  std::int32_t nPlayFrames = 0;
  std::int32_t nPlayTime = 0;
  std::vector<std::int32_t> m_StepFlags;  // 60 entries
  std::int32_t nNextStageNo = 0;
  std::string strNextStageName;  // a stage given by path: its name and a final "."
  std::int32_t m_bStatusBar = 0;
  // Cells the current block volley has changed (toggle mode).
  std::vector<std::int64_t> m_VolleyCells;
  StageSources m_Sources;
  // The players' input records (the game's one input state); player j
  // reads element pad.
  std::vector<PlayerInput> m_Inputs;
  // The same keys' run lists, which the flows' key sequences read (player
  // 1's is element 0); the frame updates them, a stage start empties them.
  std::vector<cInputState> m_InputStates;
  std::int32_t m_bInContactPass = 0;
  cWaitRequest WaitRequest;

  // Empty sources until the owner sets m_Sources.
  World();
  explicit World(const StageSources& sources);
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  ~World();

  // The stage's motion constants, scroll axes and block map (the parts of
  // stage building the physics reads), in this order (the map is laid out
  // by the axes); the objects are left alone.
  void SetupMotion(const cStage& stage);
  void SetupAxes(const cStage& stage);
  void SetupMap(const cStage& stage);

  // The cell at block column and row to read, null outside the map (a read
  // of it counts as empty). An empty cell may be the map's shared one: a
  // cell is written only through EditCellAt.
  // Inline: the drawing of the block map and every probe of the physics ask.
  cMapCell* CellAt(int col, int row) {
    const std::int64_t index = MapIndex(col, row);
    return index < 0 ? nullptr : &MapCells[index];
  }
  // The same cell to write (null outside the map: the write is dropped).
  cMapCell* EditCellAt(int col, int row);
  // The cell's place in the map: col + (row << pitch shift).
  std::int64_t CellIndex(int col, int row) const {
    return col + (static_cast<std::int64_t>(row) << ScrollX.nPitch_Shift);
  }
  // The hit value of a cell for a group; a block with appearance
  // conditions asks the flow engine (which may draw random numbers).
  std::int8_t CellHitAttr(cMapCell& cell, int group);
  std::int8_t HitAttrAt(int col, int row, int group);

  cCharaBase* FindCharaByKey(int key) { return ::FindCharaByKey(*this, key); }

  // Stage building (stage_build.cpp).
  void SetStage(int bLoadStage, int bEnter);
  // Unlinks, files out of its group and erases; the next node.
  cCharaList::iterator RemoveChara(cCharaList::iterator it);
  cPlayer& Hero() { return Players.front(); }

  // Spawning and block changes (spawn.cpp). Keys come from the world's
  // counters and are taken only by objects that are kept.
  void SpawnPlacedCharacter(int tx, int ty, const cCharaData& placement, const cItem* held);
  void SpawnPlacedItem(int tx, int ty, const cItemDef& placement);
  void SpawnCharacter(double x, double y, int group, int facing, int firerFacing, const cEdShot& block,
                      const cCharaData& def, cCharaBase* firer);
  void SpawnItem(double x, double y, int firerFacing, const cEdShot& block, const cItemDef& def);
  // The callers do not use the result: 1 when the cell changed.
  int ChangeBlock(double x, double y, int facing, const cEdShot& block, const cBlockData& def);
  // 1 when a character the refusal flags name stands in the new cell.
  int ProtectCellOccupants(cMapCell& cell, int bx, int by, const cEdShot& block);
  // The highest hit value of the four corner cells, first X1Y1, X2Y1,
  // X1Y2, X2Y2; every corner is probed.
  std::int8_t ProbeCorners(int bx1, int by1, int bx2, int by2, int group);
  int IsBlockedAt(cCharaBase& chara);

  // The shared resources; null when the owner gave none.
  const cDatabase* Database() const { return m_Sources.pDatabase; }
  const cCommonPalette* CommonPalette() const { return m_Sources.pCommonPalette; }

  IFlowEngine& Flow() { return *m_Services.pFlow; }
  IScreens& Screens() { return *m_Services.pScreens; }
  ISound& Sound() { return *m_Services.pSound; }

 private:
  // CellIndex of a cell inside the map, -1 for one outside it (an empty map
  // has no cells).
  std::int64_t MapIndex(int col, int row) const {
    if (col < 0 || col >= ScrollX.nSize || row < 0 || row >= ScrollY.nSize) return -1;
    const std::int64_t index = CellIndex(col, row);
    return index < static_cast<std::int64_t>(MapCells.size()) ? index : -1;
  }
};

// The world the game's operations work on. Tests set it with WorldScope.
World& GetWorld();
bool HasWorld();

class WorldScope {
 public:
  explicit WorldScope(World& world);
  ~WorldScope();
  WorldScope(const WorldScope&) = delete;
  WorldScope& operator=(const WorldScope&) = delete;

 private:
  World* m_pPrevious;
};
