/*
 * Decides which of a character's flows a trigger starts. FireFlowsByTrigger takes the flows in
 * list order through a chain of tests: trigger, fired mark, idleness, group, ID and finally
 * conditions; the first failure leaves the flow unstarted. The conditions are a latched list
 * followed by key input, and both keep results in the run between calls, so the order of the tests
 * affects later calls too. The same list test also serves the engine's appearance checks.
 */
#include "flow/flow_triggers.h"

#include "core/checked_access.h"
#include "data/save_data.h"
#include "flow/flow_step.h"
#include "flow/key_sequence.h"
#include "flow/status_ops.h"
#include "world/chara_base.h"
#include "world/world.h"

namespace {

constexpr int kAlwaysTrigger = 0;

enum CondKind {
  kCondCommonVar = 1,
  kCondStageVar = 2,
  kCondCharaVar = 3,
  kCondStatus = 4,
  kCondStatus2 = 5,
  kCondStatus3 = 6,
  kCondDistance = 7,
};

bool VariableCondition(World& world, const cCond& cond, cCharaBase& chara) {
  switch (cond.nKind) {
    case kCondCommonVar:
      // Without save data there are no common variables, and the condition fails.
      if (!world.m_Sources.pSave) return false;
      return cond.CompareValue(CheckedAt(world.m_Sources.pSave->vecCommonVars, cond.nVarIndex));
    case kCondStageVar: return cond.CompareValue(CheckedAt(world.m_StageVars, cond.nVarIndex));
    // CheckCondition passes on three kinds only, so this branch is the character variable.
    default: return cond.CompareValue(CheckedAt(chara.m_CharaVars, cond.nVarIndex));
  }
}

// The fired mark of the switches: early (before the idle test) when only
// bEarlyFireMark is set, late (after the ID filter) when neither is, never
// with bNoFireMark. True when the flow was already offered a trigger.
bool AlreadyFired(cFlowRun& run, bool markNow) {
  if (!markNow) return false;
  if (run.bFired) return true;
  run.bFired = 1;
  return false;
}

// bStarted counts as well as bRunning, so a flow that has ended but still carries the mark is not
// idle.
bool IsIdle(const cFlowRun& run) { return !run.bRunning && !run.bPaused && !run.bStoppedForEver && !run.bStarted; }

bool GroupAllowsStart(cCharaBase& chara, const cFlow& flow, int trigger) {
  // Groups restrict always-triggered flows only, and group 0 means no group.
  if (trigger != kAlwaysTrigger || flow.nGroup == 0) return true;
  return !CheckedAt(chara.m_FlowFlags, flow.nGroup) && !CheckedAt(chara.m_GroupBlocks, flow.nGroup);
}

bool StartConditionsHold(FlowEngine& engine, cCharaBase& chara, cFlowRun& run) {
  cFlow& flow = *run.pFlow;
  // The list comes first and a failure skips the key test, leaving the run's key results as they
  // were.
  return CheckCondListLatched(engine, flow.vecConds, flow.nCondMode, flow.bCondOnce, run.bCondLatch, chara) &&
         CheckFlowConditions(engine, chara, run);
}

// With a retargeting flow the other party takes the flow's target slot
// while the conditions are tested, and leaves it again when they fail.
bool RetargetedConditionsHold(FlowEngine& engine, cCharaBase& chara, cFlowRun& run, cGameObj* object) {
  const cFlow& flow = *run.pFlow;
  auto* other = dynamic_cast<cCharaBase*>(object);
  if (!flow.bRetarget || !other) return StartConditionsHold(engine, chara, run);
  const int slot = flow.nTargetSlot;
  // The old target is kept for a failed test; on success the other party stays in the slot for the
  // flow's commands.
  cCharaBase* before = CheckedAt(chara.m_Targets, slot);
  chara.SetTargetSlot(slot, other, 1);
  if (StartConditionsHold(engine, chara, run)) return true;
  chara.SetTargetSlot(slot, before, 1);
  return false;
}

// The pad whose direction a started flow records: a player-operated
// character's own, pad 0 for the others.
int StartDirection(World& world, const cCharaBase& chara) {
  const int pad = chara.nCtrl == 0 ? chara.nPad : 0;
  // With no input states there is no direction to record, and 0 is stored.
  if (world.m_InputStates.empty()) return 0;
  return CheckedAt(world.m_InputStates, pad).ActiveDirCode();
}

}  // namespace

void FireFlowsByTrigger(FlowEngine& engine, cCharaBase& chara, int trigger, cGameObj* object, int filter) {
  // The trigger may come from inside another character's command, which needs its context back
  // afterwards.
  ExecContextGuard guard(engine);
  engine.Context().pChara = &chara;
  const FlowSwitches& sw = engine.Switches();
  const bool earlyMark = sw.bEarlyFireMark && !sw.bNoFireMark;
  const bool lateMark = !sw.bEarlyFireMark && !sw.bNoFireMark;
  // By index: a stage-start flow's commands may change the flow list.
  for (std::size_t i = 0; i < chara.m_FlowRuns.size(); ++i) {
    cFlowRun& run = chara.m_FlowRuns[i];
    if (!run.pFlow || run.pFlow->nTrigger != trigger) continue;
    // With the early mark even a running flow uses up its offer, because the mark is taken before
    // idleness is tested.
    if (AlreadyFired(run, earlyMark) || !IsIdle(run)) continue;
    if (!GroupAllowsStart(chara, *run.pFlow, trigger)) continue;
    // A filter of 0 or less lets every flow ID through.
    if (filter >= 1 && run.pFlow->nFlowId != filter) continue;
    // A flow refused by its ID keeps its offer, but one whose conditions fail below has spent it
    // until bFired is cleared.
    if (AlreadyFired(run, lateMark)) continue;
    if (!RetargetedConditionsHold(engine, chara, run, object)) continue;
    run.nStartDir = StartDirection(engine.Host(), chara);
    // The run must not be used after this call, which may have moved it; the next round fetches
    // its own by index.
    StartFlowRun(engine, chara, run);
  }
}

bool CheckCondition(FlowEngine& engine, cCond& cond, cCharaBase& chara) {
  switch (cond.nKind) {
    case kCondCommonVar:
    case kCondStageVar:
    case kCondCharaVar: return VariableCondition(engine.Host(), cond, chara);
    case kCondStatus: return EvalStatusCondition(engine, cond, chara);
    case kCondStatus2: return chara.TestValueCond(cond) != 0;
    case kCondStatus3: return chara.TestStateCond(cond) != 0;
    case kCondDistance: return chara.TestPositionCond(cond) != 0;
    default: return false;
  }
}

bool CheckConditions(FlowEngine& engine, std::vector<cCond>& conds, int mode, cCharaBase& chara) {
  if (mode == 0) {
    // Stops at the first failure, so a status condition further on is not evaluated and writes
    // nothing back.
    for (cCond& cond : conds)
      if (!CheckCondition(engine, cond, chara)) return false;
    return true;
  }
  if (mode == 1) {
    for (cCond& cond : conds)
      if (CheckCondition(engine, cond, chara)) return true;
    return false;
  }
  // A mode other than 0 and 1 fails, whatever the conditions are.
  return false;
}

bool CheckCondListLatched(FlowEngine& engine, std::vector<cCond>& conds, int mode, int once, std::int32_t& latch,
                          cCharaBase& chara) {
  // An empty list holds in any mode and leaves the latch alone.
  if (conds.empty()) return true;
  if (once && latch) return true;
  if (!CheckConditions(engine, conds, mode, chara)) return false;
  // Set as soon as the list holds, before any keys are tested: with the once switch, a flow whose
  // keys did not match passes its list directly next time. Without the switch the latch is written
  // but not consulted.
  latch = 1;
  return true;
}

bool CheckFlowConditions(FlowEngine& engine, cCharaBase& chara, cFlowRun& run) {
  const cFlow& flow = *run.pFlow;
  if (run.vecKeyConds.empty()) return true;
  World& world = engine.Host();
  if (world.m_InputStates.empty()) return false;
  const cInputState& input = world.m_InputStates.front();
  const bool facingLeft = !chara.bFacingRight;
  KeyMatchRules rules;
  // Narrowing wraps at 256, so a setting of 260 gives 4 frames.
  rules.nSlack = static_cast<std::uint8_t>(flow.nKeySlack);  // a byte of frames
  rules.bAllowKeyOverlap = engine.Switches().bAllowKeyOverlap != 0;
  if (flow.bKeyLevel) {
    rules.bHoldMode = true;
    // The previous answer goes in as bHeld, so the matcher can treat keys kept down differently
    // from keys newly pressed.
    rules.bHeld = run.nHoldResult != 0;
    const bool held = MatchKeyConditions(input, facingLeft, run.vecKeyConds, rules);
    run.nHoldResult = held;
    return held;
  }
  // Outside hold mode a match counts once: if the keys match on calls 2, 3 and 5 out of five, only
  // 2 and 5 return true. A call without a match clears nEdgeResult and makes the next match count
  // again.
  run.nHoldResult = 0;
  if (!MatchKeyConditions(input, facingLeft, run.vecKeyConds, rules)) {
    run.nEdgeResult = 0;
    return false;
  }
  if (run.nEdgeResult) {
    // While the keys stay matched, the flow does not start again but still raises its group's
    // flag, which holds back the group's other always-triggered flows; the clear marks register
    // that flag for later removal.
    if (flow.nTrigger == kAlwaysTrigger && flow.nGroup != 0) {
      CheckedAt(chara.m_FlowFlags, flow.nGroup) = 1;
      CheckedAt(chara.m_FlowFlagClears, flow.nGroup) = 1;
      chara.m_bFlagClearPending = 1;
    }
    return false;
  }
  run.nEdgeResult = 1;
  return true;
}
