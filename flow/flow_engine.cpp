/*
 * Connects the world to the flow code: it registers itself as the world's engine, holds the
 * execution context and passes most calls on to the free functions that step, trigger and test
 * flows. A walk over a character's flows is framed by BeginFlowWalk and EndFlowWalk, between which
 * executors read the context. The appearance checks for blocks, characters and items share one
 * latched condition test and differ in whose conditions, latch and character they hand to it.
 */
#include "flow/flow_engine.h"

#include <algorithm>

#include "core/log.h"
#include "data/system_data.h"
#include "flow/flow_step.h"
#include "flow/flow_triggers.h"
#include "flow/item_commands.h"
#include "flow/move_commands.h"
#include "flow/param_change.h"
#include "world/chara.h"
#include "world/item.h"
#include "world/player.h"
#include "world/world.h"

FlowSwitches FlowSwitches::From(const cSystemData& system) {
  FlowSwitches s;
  s.bNoFireMark = system.bCompat525;
  s.bEarlyFireMark = system.bCompat744;
  s.bAllowKeyOverlap = system.bCompat669;
  return s;
}

namespace {

constexpr int kStatusCondKind = 4;

}  // namespace

// The whole context is copied, so nested guards unwind in reverse order and each restores what it
// found.
ExecContextGuard::ExecContextGuard(FlowEngine& engine) : m_Engine(engine), m_Saved(engine.Context()) {}

ExecContextGuard::~ExecContextGuard() { m_Engine.Context() = m_Saved; }

FlowEngine::FlowEngine(World& world) : FlowEngine(world, FlowSwitches::From(g_SystemData)) {}

// The engine attached before is remembered so that the destructor can put it back.
FlowEngine::FlowEngine(World& world, const FlowSwitches& switches)
    : m_World(world), m_pPrevious(world.m_Services.pFlow), m_Switches(switches) {
  world.m_Services.pFlow = this;
}

FlowEngine::~FlowEngine() {
  // If a later engine has taken the place, its entry is left alone.
  if (m_World.m_Services.pFlow == this) m_World.m_Services.pFlow = m_pPrevious;
}

void FlowEngine::ReportUnknownCommand(int kind) {
  if (m_bUnknownReported) return;
  m_bUnknownReported = true;
  ErrorLogPrint("unknown command kind %d: not run", kind);
}

void FlowEngine::FireFlowsByTrigger(cCharaBase& chara, int trigger, cGameObj* other, int value) {
  ::FireFlowsByTrigger(*this, chara, trigger, other, value);
}

// Only flows of the trigger are offered it.
bool FlowEngine::MayStartFlows(const cCharaBase& chara, int trigger) const {
  return std::any_of(chara.m_FlowRuns.begin(), chara.m_FlowRuns.end(),
                     [trigger](const cFlowRun& run) { return run.pFlow && run.pFlow->nTrigger == trigger; });
}

int FlowEngine::StepFlow(cCharaBase& chara, cFlowRun& run) { return StepFlowRun(*this, chara, run); }

void FlowEngine::RunFlowFrameEvents(cCharaBase& chara) { ::RunFlowFrameEvents(chara); }

void FlowEngine::BeginFlowWalk(cCharaBase& actor) {
  // The run pointers start null and StepFlowRun sets the flow run; clearing the dead check keeps a
  // request of an earlier walk from carrying over.
  m_Context = ExecContext{&actor, nullptr, nullptr};
  bCheckDead = 0;
}

// bCheckDead is kept, so CheckDeadRequested still answers for the walk just ended.
void FlowEngine::EndFlowWalk() { m_Context = ExecContext{}; }

int FlowEngine::CheckBlockAppearance(cMapCell& cell) {
  // A cell without a block, or a world without players to test against, counts as appearing.
  if (!cell.pBlock || m_World.Players.empty()) return 1;
  // The definition is shared by every cell that holds it and never written;
  // a status condition writes its right side back, so such a list is
  // evaluated on a copy.
  const cBlockData& block = *cell.pBlock;
  const bool writes = std::any_of(block.vecConds.begin(), block.vecConds.end(),
                                  [](const cCond& c) { return c.nKind == kStatusCondKind; });
  if (writes) m_BlockConds = block.vecConds;
  // The cast relies on the other condition kinds leaving the list unwritten; a new kind that
  // writes has to be added to the test above.
  auto& conds = writes ? m_BlockConds : const_cast<std::vector<cCond>&>(block.vecConds);
  // The check needs a 32-bit latch and the cell stores a byte, so the value goes through a local
  // and is written back afterwards.
  std::int32_t latch = cell.byLatch;
  const bool holds = CheckCondListLatched(*this, conds, block.nCondMode, block.bAppearOnce, latch, m_World.Hero());
  cell.byLatch = static_cast<std::int8_t>(latch);
  return holds ? 1 : 0;
}

void FlowEngine::ChangeFlow(cCharaBase& chara, const cFlowCommand& command, int immediate) {
  // フローの変更 acts on player characters only.
  if (auto* player = dynamic_cast<cPlayer*>(&chara)) CmdChangeFlow(*this, *player, command, immediate);
}

void FlowEngine::ApplyItemParamChanges(cFlowCommand& command, cPlayer& player) {
  ::ApplyItemParamChanges(m_World, command, player);
}

int FlowEngine::RunItemCommand(cPlayer& player, cFlowCommand& command) {
  return ::RunItemCommand(*this, player, command);
}

void FlowEngine::ResetFlowTriggers(cCharaBase& chara) {
  // Clearing both marks lets an ended flow be offered a trigger and start again; one still running
  // stays refused through bRunning.
  for (cFlowRun& run : chara.m_FlowRuns) run.bFired = run.bStarted = 0;
  std::fill(chara.m_GroupBlocks.begin(), chara.m_GroupBlocks.end(), 0);
}

void FlowEngine::ClearFrameMoveFlags(cCharaBase& chara) { ::ClearFrameMoveFlags(chara); }

int FlowEngine::CheckCharaAppearance(cChara& chara) {
  cCharaData& def = chara.m_Def;
  // Tested on the character itself, unlike blocks and items, which are tested on the hero.
  return CheckCondListLatched(*this, def.vecConds, def.nCondMode, def.bAppearOnce, chara.m_nAppear, chara) ? 1 : 0;
}

int FlowEngine::CheckItemAppearance(cItem& item) {
  if (m_World.Players.empty()) return 1;
  cItemDef& def = item.m_Def;
  return CheckCondListLatched(*this, def.vecConds, def.nCondMode, def.bAppearOnce, item.m_nAppear, m_World.Hero()) ? 1
                                                                                                                   : 0;
}
