#include "world/world.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "core/log.h"
#include "data/stage.h"
#include "data/system_data.h"

namespace {

World* currentWorld = nullptr;

// The largest map we build: the cell index must stay inside int32.
constexpr std::int64_t kMaxMapCells = 1 << 24;

// Placements that differ only in their position share one definition.
bool SameSettings(const cBlockData& a, const cBlockData& b) {
  return a.vecConds.empty() && b.vecConds.empty() && a.nTemplateKind == b.nTemplateKind &&
         a.nTemplateIndex == b.nTemplateIndex && a.vecInheritFlags == b.vecInheritFlags && a.strName == b.strName &&
         a.nCondMode == b.nCondMode && a.bAppearOnce == b.bAppearOnce && a.nGraphic == b.nGraphic &&
         a.nGraphicSource == b.nGraphicSource && a.nGraphicSub == b.nGraphicSub && a.bFrontLayer == b.bFrontLayer &&
         a.bNotDrawn == b.bNotDrawn && a.bMarkDisplay == b.bMarkDisplay && a.nMark == b.nMark && a.nHit == b.nHit &&
         a.nPassThrough == b.nPassThrough && a.nStandEffect == b.nStandEffect && a.nStandValue == b.nStandValue &&
         a.nItemSource == b.nItemSource && a.nItemIndex == b.nItemIndex && a.bProtected == b.bProtected;
}

// The shared definition of a placement: one already made for equal
// settings, else a new copy.
std::shared_ptr<const cBlockData> ShareBlock(std::vector<std::shared_ptr<const cBlockData>>& made,
                                             const cBlockData& block) {
  // Stages use few distinct blocks, and the newest ones are the likeliest;
  // looking at a bounded number keeps a stage of all-different blocks linear.
  constexpr std::size_t kLookBack = 32;
  const std::size_t first = made.size() > kLookBack ? made.size() - kLookBack : 0;
  for (std::size_t i = made.size(); i-- > first;)
    if (SameSettings(*made[i], block)) {
      // Keep the one just used newest.
      std::swap(made[i], made.back());
      return made.back();
    }
  auto copy = std::make_shared<const cBlockData>(block);
  if (block.vecConds.empty()) made.push_back(copy);
  return copy;
}

}  // namespace

WorldCompat WorldCompat::From(const cSystemData& s) {
  WorldCompat c;
  c.bCompat214 = s.bCompat214;
  c.bCompat261 = s.bCompat261;
  c.bCompat555 = s.bCompat555;
  c.bCompat637 = s.bCompat637;
  c.bCompat677 = s.bCompat677;
  c.bCompat695 = s.bCompat695;
  c.bCompat697 = s.bCompat697;
  c.bCompat733 = s.bCompat733;
  c.bCompat749 = s.bCompat749;
  c.bCompat763A = s.bCompat763A;
  c.bCompat763B = s.bCompat763B;
  c.bCompat768 = s.bCompat768;
  c.bCompat781 = s.bCompat781;
  c.bCompat782 = s.bCompat782;
  c.bCompat793 = s.bCompat793;
  c.bCompat808 = s.bCompat808;
  c.bAltDeathHandling = s.bAltDeathHandling;
  return c;
}

World::World() : World(StageSources{}) {}

World::World(const StageSources& sources)
    : m_Compat(WorldCompat::From(g_SystemData)),
      m_CharaGroups(kGroups),
      m_ShotGroups(kGroups),
      m_StageVars(kStageVars, 0),
      m_Sources(sources),
      m_Inputs(1),
      m_InputStates(1) {}

World::~World() {
  // Every link is forgotten before anything goes, without being followed:
  // a link set from one side only would otherwise lead a destructor into an
  // object already destroyed.
  for (cShot& s : m_Shots) s.pTarget = s.pOwner = nullptr;
  for (cPlayer& p : Players) p.ResetLinks();
  for (cChara& c : CharaList) c.ResetLinks();
  if (currentWorld == this) currentWorld = nullptr;
}

void World::SetupMotion(const cStage& stage) {
  m_nSubSteps = stage.nSubSteps;
  m_dStepFactor = stage.dSubSteps;
  m_dGravity = stage.dGravityStep;
  m_dStageGravity = stage.dGravity;
  m_dSpeedLimit = stage.dSpeedLimitStep;
  m_bOnScreenTargets = stage.bOnScreenOnly;
}

namespace {

// A stage larger than the largest map is refused by SetupMap; its axes are
// laid out on bounded sizes so that no dot count overflows first.
int AxisBlocks(std::int32_t blocks) { return static_cast<int>(std::clamp<std::int64_t>(blocks, 0, kMaxMapCells)); }
int AxisExtra(std::int32_t dots) {
  return static_cast<int>(std::clamp<std::int64_t>(dots, -kMaxMapCells, kMaxMapCells));
}

}  // namespace

void World::SetupAxes(const cStage& stage) {
  ScrollX.Setup(0, AxisBlocks(stage.nWidth), AxisExtra(stage.nExtentX));
  ScrollX.SetAutoScroll(stage.bAutoScrollX, stage.nAutoScrollSpeedX, m_dStepFactor);
  ScrollX.SetLimits(stage.nLimitLeft, stage.nLimitRight, stage.bLimitLeft, stage.bLimitRight);
  ScrollY.Setup(1, AxisBlocks(stage.nHeight), AxisExtra(stage.nExtentY));
  ScrollY.SetAutoScroll(stage.bAutoScrollY, stage.nAutoScrollSpeedY, m_dStepFactor);
  ScrollY.SetLimits(stage.nLimitTop, stage.nLimitBottom, stage.bLimitTop, stage.bLimitBottom);
}

void World::SetupMap(const cStage& stage) {
  MapCells.Clear();
  const std::int64_t cells = static_cast<std::int64_t>(ScrollX.nPitch) * ScrollY.nSize;
  if (stage.nWidth < 1 || stage.nHeight < 1 || stage.nWidth > kMaxMapCells || stage.nHeight > kMaxMapCells ||
      cells > kMaxMapCells) {
    ReportPrintBoth("stage size %d x %d refused", stage.nWidth, stage.nHeight);
    return;
  }
  try {
    MapCells.Assign(cells);
    std::vector<std::shared_ptr<const cBlockData>> made;
    for (const cBlockData& block : stage.vecBlocks) {
      const int col = block.nColumn + cScrollAxis::kMarginBlocks;
      const int row = block.nRow + cScrollAxis::kMarginBlocks;
      if (cMapCell* cell = EditCellAt(col, row)) {
        cell->Set(ShareBlock(made, block));
      } else {
        ReportPrintBoth("block at %d , %d outside the map", block.nColumn, block.nRow);
      }
    }
  } catch (const std::bad_alloc&) {
    // An empty map tells SetStage that the build failed.
    MapCells.Clear();
  }
}

cMapCell* World::EditCellAt(int col, int row) {
  const std::int64_t index = MapIndex(col, row);
  return index < 0 ? nullptr : &MapCells.Edit(index);
}

std::int8_t World::CellHitAttr(cMapCell& cell, int group) {
  const bool holds = !cell.HasConds() || Flow().CheckBlockAppearance(cell) != 0;
  return cell.HitAttrFor(static_cast<std::int8_t>(group), holds);
}

std::int8_t World::HitAttrAt(int col, int row, int group) {
  cMapCell* cell = CellAt(col, row);
  return cell ? CellHitAttr(*cell, group) : 0;
}

World& GetWorld() {
  if (!currentWorld) throw std::logic_error("no world is current");
  return *currentWorld;
}

bool HasWorld() { return currentWorld != nullptr; }

WorldScope::WorldScope(World& world) : m_pPrevious(currentWorld) { currentWorld = &world; }

WorldScope::~WorldScope() { currentWorld = m_pPrevious; }
