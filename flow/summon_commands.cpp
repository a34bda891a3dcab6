#include "flow/summon_commands.h"

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/checked_access.h"
#include "data/command_labels.h"
#include "data/flow_data.h"
#include "flow/flow_triggers.h"
#include "flow/shot_commands.h"
#include "world/chara_base.h"
#include "world/fire.h"
#include "world/flow_run.h"
#include "world/world.h"

namespace {

// ---- summons ----

using VolleyFn = void (*)(World& world, cCharaBase& firer, const cFlowRun& run, cEdShot& block);

// The counter goes round before the volley: a summoned character's flows
// may change the summoner's, and this command run with them.
void ExecSummon(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run, VolleyFn volley) {
  if (!run.pCmd || !run.pCmd->pShot) return;
  World& world = engine.Host();
  const bool due = run.nElapsed == 0;
  if (++run.nElapsed >= 6 * world.m_nSubSteps) run.nElapsed = 0;
  if (!due) return;
  cFlowCommand& command = *run.pCmd;
  const std::shared_ptr<cEdShot> block = command.pShot;
  PlayCommandSound(engine, chara, command);
  // Character commands run inside a flow; an empty run stands in should one not.
  const cFlowRun none;
  const cFlowRun* flow = engine.Context().pRun;
  volley(world, chara, flow ? *flow : none, *block);
}

// ---- the flow operation ----

enum FlowOpKind : int { kOpStart, kOpEnd, kOpPause, kOpResume, kOpDelete, kOpStopForever, kOpCount };
enum FlowOpScope : int { kScopeThisFlow, kScopeOtherFlows, kScopeFlowId };
constexpr int kStageStartTrigger = 21;

// A missing list counts as switched off.
bool ConditionsAllow(FlowEngine& engine, cFlowCommand& command, cCharaBase& chara) {
  cCondList* list = command.pConds.get();
  if (!list || !list->bEnabled) return true;
  return CheckConditions(engine, list->vecConds, list->nMode, chara);
}

// Object 1..4 is a target slot, null when empty; anything else the character.
cCharaBase* ObjectOf(cCharaBase& chara, std::int32_t object) {
  if (object < 1 || object > cCharaBase::kTargetSlots) return &chara;
  return CheckedAt(chara.m_Targets, object - 1);
}

// A stage-start flow runs its commands inside its start and is stopped after
// them, so one that is running with commands is inside that pass: starting it
// again there would recurse without end. It ends instead, and the pass stops
// at its abort mark.
bool InStartPass(const cFlowRun& run) {
  return run.bRunning && run.pFlow && run.pFlow->nTrigger == kStageStartTrigger && !run.pFlow->vecCommands.empty();
}

// Operation op on run, a flow run of owner. The abort mark goes first: a
// start may run commands that move owner's run list, after which run is not
// touched again.
void Operate(FlowEngine& engine, int op, cCharaBase& owner, cFlowRun& run) {
  if (op == kOpDelete) {
    // Own flows only; the end of the owner's flow walk removes them.
    run.bDeleteRequest = 1;
    run.bAbort = 1;
    owner.m_bFlowRemovePending = 1;
    return;
  }
  if (op != kOpResume) run.bAbort = 1;
  switch (op) {
    case kOpStart: {
      const bool inPass = InStartPass(run);
      run.Stop(owner);
      owner.EndFlowAnimes(run.nKey);
      if (!inPass) StartFlowRun(engine, owner, run);
      break;
    }
    case kOpEnd:
      run.Stop(owner);
      owner.EndFlowAnimes(run.nKey);
      break;
    case kOpPause:
      run.Pause();
      owner.PauseFlowAnimes(run.nKey);
      break;
    case kOpResume:
      run.Resume();
      owner.ResumeFlowAnimes(run.nKey);
      break;
    case kOpStopForever:
      run.StopForever(owner);
      owner.EndFlowAnimes(run.nKey);
      break;
    default: break;
  }
}

// Which of a character's flow runs a scope takes: all but one (by address,
// compared as a number: a start may have moved the list) or those whose
// flow has the ID (0 matches none).
struct RunPick {
  std::uintptr_t nExcept = 0;
  bool bById = false;
  std::int32_t nFlowId = 0;
  bool operator()(const cFlowRun& run) const {
    if (bById) return run.pFlow && run.pFlow->nFlowId != 0 && run.pFlow->nFlowId == nFlowId;
    return reinterpret_cast<std::uintptr_t>(&run) != nExcept;
  }
};

// In list order; the list is read afresh at every index because a start may
// change it.
void OperateOnEach(FlowEngine& engine, int op, cCharaBase& owner, const RunPick& pick) {
  for (std::size_t i = 0; i < owner.m_FlowRuns.size(); ++i) {
    cFlowRun& run = owner.m_FlowRuns[i];
    if (pick(run)) Operate(engine, op, owner, run);
  }
}

void OperateOnScope(FlowEngine& engine, int op, int scope, std::int32_t flowId, cCharaBase& chara, cCharaBase& object) {
  cFlowRun* current = engine.Context().pRun;
  switch (scope) {
    case kScopeThisFlow:
      if (current) Operate(engine, op, chara, *current);
      break;
    case kScopeOtherFlows:
      OperateOnEach(engine, op, chara, RunPick{.nExcept = reinterpret_cast<std::uintptr_t>(current)});
      break;
    case kScopeFlowId:
      // Another character's flows go at once, every one with the ID.
      if (op == kOpDelete && &object != &chara) {
        if (flowId != 0) RemoveFlowsById(object, flowId);
        break;
      }
      OperateOnEach(engine, op, object, RunPick{.bById = true, .nFlowId = flowId});
      break;
    default: break;
  }
}

}  // namespace

void AddSummonCommands(CmdTable& t) {
  t[kCmdSummonBlock] = ExecCmdSummonBlock;
  t[kCmdSummonChara] = ExecCmdSummonChara;
  t[kCmdSummonItem] = ExecCmdSummonItem;
  t[kCmdFlowOp] = ExecCmdFlowOp;
}

void ExecCmdSummonBlock(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run) {
  ExecSummon(engine, chara, run, SummonBlockVolley);
}

void ExecCmdSummonChara(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run) {
  ExecSummon(engine, chara, run, SummonCharaVolley);
}

void ExecCmdSummonItem(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run) {
  ExecSummon(engine, chara, run, SummonItemVolley);
}

void ExecCmdFlowOp(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run) {
  if (!run.pCmd) return;
  cFlowCommand& command = *run.pCmd;
  const std::int32_t op = command.Param(0);
  const std::int32_t scope = command.Param(1);
  const std::int32_t flowId = command.Param(2);
  if (!ConditionsAllow(engine, command, chara)) return;
  cCharaBase* object = ObjectOf(chara, command.Param(3));
  if (!object || op < 0 || op >= kOpCount) return;
  OperateOnScope(engine, op, scope, flowId, chara, *object);
}
