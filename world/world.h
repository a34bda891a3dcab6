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
#include <vector>

#include "data/block_data.h"
#include "world/chara.h"
#include "world/chara_base.h"
#include "world/item.h"
#include "world/player.h"
#include "world/game_object.h"
#include "world/scroll_axis.h"
#include "world/services.h"

class cStage;
class cSystemData;

// One cell of the block map: a block definition and its appearance latch.
class cMapCell : public cBlockData {
 public:
  std::int8_t byLatch = 0;
};

// The game thread's generator: x = x * 214013 + 2531011, value (x >> 16) & 0x7FFF.
class cGameRandom {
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
struct cWorldCompat {
  std::int32_t bCompat214 = 0, bCompat261 = 0, bCompat555 = 0, bCompat637 = 0, bCompat677 = 0;
  std::int32_t bCompat695 = 0, bCompat697 = 0, bCompat733 = 0, bCompat749 = 0, bCompat763A = 0;
  std::int32_t bCompat763B = 0, bCompat768 = 0, bCompat781 = 0, bCompat782 = 0, bCompat793 = 0;
  std::int32_t bCompat808 = 0, bAltDeathHandling = 0;
  static cWorldCompat From(const cSystemData& system);
};

class World {
 public:
  static constexpr int kGroups = 8;
  static constexpr int kStageVars = 1000;

  cWorldServices m_Services;
  cWorldCompat m_Compat;

  // Objects. Node-based lists: passes keep pointers to elements and append
  // while they walk.
  std::vector<cPlayer> m_Players;  // element 0 is the hero; never grows during a stage
  std::list<cChara> m_CharaList;
  std::list<cItem> m_ItemList;
  std::list<cShot> m_Shots;
  std::vector<std::list<cCharaBase*>> m_CharaGroups;
  std::vector<std::list<cShot*>> m_ShotGroups;
  std::int32_t m_nPlayers = 1;

  std::vector<cMapCell> m_MapCells;
  cScrollAxis m_ScrollX;
  cScrollAxis m_ScrollY;

  std::int32_t m_nNextCharaKey = 0;
  std::int32_t m_nNextItemKey = 0;
  std::int32_t m_nNextShotKey = 0;

  // Motion constants of the stage (from cStage::SetGameSpeed).
  std::int32_t m_nSubSteps = 1;   // sub-steps per frame
  double m_dStepFactor = 1.0;     // the same as a real number
  double m_dGravity = 1.0;        // per sub-step
  double m_dStageGravity = 1.0;   // the stage's own setting, per frame
  double m_dSpeedLimit = 6.0;     // per sub-step
  std::int32_t m_bOnScreenTargets = 1;

  std::int32_t m_nSeed = 0;
  cGameRandom m_Rng;
  // The data version of the replay being played back; 0 when none is.
  std::int32_t m_nPlaybackVersion = 0;
  std::vector<std::int32_t> m_StageVars;
  std::vector<std::int32_t> m_ShotHitSteps;
  std::int32_t m_bOutRuleChara = 0, m_bOutRuleBlockChara = 0, m_bOutRuleItem = 0;
  std::int32_t m_nFrame = 0;
  std::int32_t m_nSubStep = 0;
  std::int32_t m_bInContactPass = 0;
  cWaitRequest m_WaitRequest;

  World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  ~World();

  // The stage's motion constants, scroll axes and block map (the parts of
  // stage building the physics reads), in this order (the map is laid out
  // by the axes); the objects are left alone.
  void SetupMotion(const cStage& stage);
  void SetupAxes(const cStage& stage);
  void SetupMap(const cStage& stage);

  // The cell at block column and row, null outside the map (a read of it
  // counts as empty, a write is dropped).
  cMapCell* CellAt(int col, int row);
  // The hit value of a cell for a group; a block with appearance
  // conditions asks the flow engine (which may draw random numbers).
  std::int8_t CellHitAttr(cMapCell& cell, int group);
  std::int8_t HitAttrAt(int col, int row, int group);

  cCharaBase* FindCharaByKey(int key) { return ::FindCharaByKey(*this, key); }

  IFlowEngine& Flow() { return *m_Services.pFlow; }
  IScreens& Screens() { return *m_Services.pScreens; }
  ISound& Sound() { return *m_Services.pSound; }
};

// The world the game's operations work on. Tests set it with cWorldScope.
World& GetWorld();
bool HasWorld();

class cWorldScope {
 public:
  explicit cWorldScope(World& world);
  ~cWorldScope();
  cWorldScope(const cWorldScope&) = delete;
  cWorldScope& operator=(const cWorldScope&) = delete;

 private:
  World* m_pPrevious;
};
