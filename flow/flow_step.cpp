/*
 * Runs flows by walking their command runs once per sub-step and calling each kind's executor from
 * a table. StartFlowRun resets a run, StepFlowRun advances it, and both prepare a command with
 * ResetCmdRun before ExecCmdRun executes it and counts its frames. The engine's context carries
 * the character, flow run and command run to the executors, so it has to be set before a command
 * is reset or run. Since an executor may change the flow list, the result of ExecCmdRun decides
 * whether the run may still be touched. Frame events are played separately, from the step count
 * that stepping leaves behind.
 */
#include "flow/flow_step.h"

#include <cstdint>

#include "core/checked_access.h"
#include "core/error_box.h"
#include "data/command_labels.h"
#include "data/database.h"
#include "flow/code_commands.h"
#include "flow/display_commands.h"
#include "flow/move_commands.h"
#include "flow/param_change.h"
#include "flow/screen_commands.h"
#include "flow/shot_commands.h"
#include "flow/stage_clear_commands.h"
#include "flow/status_ops.h"
#include "flow/summon_commands.h"
#include "flow/warp_commands.h"
#include "world/chara_base.h"
#include "world/world.h"

namespace {

constexpr int kStageStartTrigger = 21;
constexpr int kAlwaysTrigger = 0;

// The empty operation of the kinds whose budget alone is the command.
void CmdNone(FlowEngine&, cCharaBase&, cFlowCmdRun&) {}
constexpr CmdExec CmdLoop = CmdNone;

bool IsHeldMessage(const cFlowCommand& command) {
  if (command.nKind != kCmdMessage) return false;
  return command.Param(15) == 0 && command.Param(6) == 0;
}

// Frames left decrease with wrap-around: a budget that a broken setting
// made INT_MIN runs practically forever instead of overflowing.
std::int32_t WrapDecrement(std::int32_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) - 1u); }

// A command may add, remove or reorder the character's flows, moving or
// freeing the run being stepped; its key tells whether it is still there.
// (Addresses compared as numbers: the old storage may be gone.)
bool RunStillThere(const cCharaBase& owner, const cFlowRun* run, std::int32_t key) {
  const std::vector<cFlowRun>& runs = owner.m_FlowRuns;
  const auto at = reinterpret_cast<std::uintptr_t>(run);
  const auto first = reinterpret_cast<std::uintptr_t>(runs.data());
  const auto end = reinterpret_cast<std::uintptr_t>(runs.data() + runs.size());
  if (runs.empty() || at < first || at >= end) return false;
  // An address in range is not enough: if A is removed from A, B, C while B is stepped, C moves
  // into B's place and only the key shows it.
  return run->nKey == key;
}

void StartStageFlowCommands(FlowEngine& engine, cCharaBase& owner, cFlowRun& run) {
  // ResetCmdRun takes the pending parameter changes from the context's run, so this comes first;
  // the guard in StartFlowRun restores the old value.
  engine.Context().pRun = &run;
  run.bAbort = 0;
  for (std::size_t i = 0; i < run.vecCmdRuns.size(); ++i) {
    cFlowCmdRun& cmdRun = run.vecCmdRuns[i];
    if (!cmdRun.pCmd || cmdRun.pCmd->nKind < kCmdFlowOp || !cmdRun.pCmd->bParallel) continue;
    ResetCmdRun(engine, cmdRun);
    const FlowExec result = ExecCmdRun(engine, owner, run, i);
    // The run is gone or has moved, so even Stop must not be called on it.
    if (result == FlowExec::kLost) return;
    if (result == FlowExec::kRunning) DebugErrorBoxF("%s", "使用時間0なので、ここにくることはあり得ないはず！");
    // An abort skips the remaining commands but still reaches the Stop below.
    if (run.bAbort) break;
    run.vecCmdRuns[i].bDone = 1;
  }
  if (cCharaBase* chara = engine.Context().pChara) run.Stop(*chara);
}

void StartFrameEvent(cCharaBase& chara, const cFlowRun& run, const FlowFrameEvent& event) {
  cAnimeRun extra;
  extra.nFlowKey = run.nKey;
  extra.nValue1 = static_cast<std::int16_t>(event.nLead);
  extra.nValue2 = static_cast<std::int16_t>(event.nTime6);
  if (!g_AnimeTable.empty()) extra.player.vecAnimes.push_back(CheckedAt(g_AnimeTable, event.nAnime));
  extra.player.SetAnime(0, 1);
  // Added after SetAnime has started the animation, so playback begins nSkipped ticks further on.
  extra.player.nTick += event.nSkipped;
  if (event.nTime6 >= 2 && event.bFlag && !extra.player.vecAnimes.empty()) {
    for (AnimeStep& step : extra.player.vecAnimes.front())
      if (step.bHold) {
        // The first hold step alone is lengthened: with nTime6 of 5 it lasts 4 longer.
        step.nDuration += event.nTime6 - 1;
        break;
      }
  }
  // Placed behind the character's other extra animations, whereas ExecCmdRunAnime puts its own in
  // front.
  chara.m_AnimeRuns.push_back(std::move(extra));
}

}  // namespace

const CmdTable g_CmdExecTable = [] {
  // All slots begin null; a kind that no group fills stays so, and ExecCommand passes over it
  // without a report.
  CmdTable t{};
  t[kCmdNone] = CmdNone;
  t[kCmdWait] = CmdNone;
  AddMoveCommands(t);
  AddShotCommands(t);
  AddSummonCommands(t);
  AddWarpCommands(t);
  AddCodeCommands(t);
  AddStageClearCommands(t);
  AddDisplayCommands(t);
  AddScreenCommands(t);
  t[kCmdStatus] = CmdStatusOp;
  t[kCmdLoop] = CmdLoop;
  return t;
}();

void ExecCommand(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run) {
  if (!run.pCmd) return;
  // As unsigned, a negative kind becomes a large number and fails the same range test as one past
  // the table.
  const auto kind = static_cast<std::uint32_t>(run.pCmd->nKind);
  if (kind >= g_CmdExecTable.size()) {
    engine.ReportUnknownCommand(run.pCmd->nKind);
    return;
  }
  if (CmdExec exec = g_CmdExecTable[kind]) exec(engine, chara, run);
}

void ResetCmdRun(FlowEngine& engine, cFlowCmdRun& run) {
  run.nFramesLeft = run.nBudget;
  run.bDone = 0;
  run.nElapsed = 0;
  run.bFirstStep = 0;
  run.bJumped = 0;  // the jump's first-step mark: a jump that starts again jumps again
  run.dAccum1 = run.dAccum2 = 0.0;
  // A parameter change leaves the pending list as it is; otherwise a second one in a row would
  // drop the first.
  if (!run.pCmd || run.pCmd->nKind == kCmdArrange) return;
  ExecContext& ctx = engine.Context();
  if (!ctx.pRun) return;
  if (ctx.pChara) ApplyFlowParamChanges(engine.Host(), *run.pCmd, *ctx.pChara, *ctx.pRun);
  ctx.pRun->vecParamChanges.clear();
}

FlowExec ExecCmdRun(FlowEngine& engine, cCharaBase& owner, cFlowRun& run, std::size_t index) {
  ExecContext& ctx = engine.Context();
  // The index is checked, and the reference holds only until the executor runs, which may change
  // the command list.
  cFlowCmdRun& cmdRun = CheckedAt(run.vecCmdRuns, static_cast<int>(index));
  ctx.pCmdRun = &cmdRun;
  const std::int32_t key = run.nKey;
  if (ctx.pChara) ExecCommand(engine, *ctx.pChara, cmdRun);
  if (!RunStillThere(owner, &run, key)) return FlowExec::kLost;
  // Fetched again by index, because the executor may have moved the command runs even though the
  // flow run is still in place.
  cFlowCmdRun& counted = CheckedAt(run.vecCmdRuns, static_cast<int>(index));
  counted.nFramesLeft = WrapDecrement(counted.nFramesLeft);
  // A budget of 3 leaves 2, 1 and then 0, finishing on the third call; a budget of 0 goes to -1
  // and finishes on the first.
  if (counted.nFramesLeft > 0) return FlowExec::kRunning;
  counted.nFramesLeft = 0;
  return FlowExec::kFinished;
}

void StartFlowRun(FlowEngine& engine, cCharaBase& owner, cFlowRun& run) {
  ExecContextGuard guard(engine);
  run.bRunning = 1;
  run.nCmdIndex = 0;
  run.nSubStep = 0;
  run.bMessageHold = 0;
  // Step counts begin at 0, so -1 lets the events of step 0 play.
  run.nLastEventStep = -1;
  for (cFlowCmdRun& cmdRun : run.vecCmdRuns) cmdRun.bDone = 0;
  run.bStarted = 1;
  const cFlow* flow = run.pFlow;
  if (!flow) return;
  cCharaBase* chara = engine.Context().pChara;
  if (flow->nTrigger == kAlwaysTrigger && flow->nGroup != 0 && chara) {
    // GroupAllowsStart reads both marks, so other always-triggered flows of this group are held
    // back from now on.
    CheckedAt(chara->m_FlowFlags, flow->nGroup) = 1;
    CheckedAt(chara->m_GroupBlocks, flow->nGroup) = 1;
  }
  if (!flow->vecCommands.empty() && flow->nTrigger == kStageStartTrigger) StartStageFlowCommands(engine, owner, run);
}

int StepFlowRun(FlowEngine& engine, cCharaBase& chara, cFlowRun& run) {
  engine.Context().pRun = &run;
  run.bAbort = 0;
  const std::size_t count = run.vecCmdRuns.size();
  // Goes over all commands up to the current one, since earlier parallel ones may still have
  // frames left. With A parallel for 3 frames, then B for 2 and C for 1, steps 1 and 2 run A and
  // B, and step 3 runs A and C and ends the flow.
  for (std::int64_t i = 0; i <= run.nCmdIndex && static_cast<std::size_t>(i) < count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    cFlowCmdRun& cmdRun = run.vecCmdRuns[at];
    if (cmdRun.bDone || !cmdRun.pCmd) continue;
    const cFlowCommand& command = *cmdRun.pCmd;
    // Both traits are read before execution, because the command may no longer be reachable
    // through cmdRun afterwards.
    const bool zeroTime = command.bParallel != 0;
    const bool heldMessage = IsHeldMessage(command);
    // Finished commands were skipped above, so 0 frames left means that this one has yet to start.
    if (cmdRun.nFramesLeft == 0) {
      ResetCmdRun(engine, cmdRun);
      if (!heldMessage && !zeroTime) run.bMessageHold = 0;
    }
    const bool last = at + 1 == count;
    const FlowExec step = ExecCmdRun(engine, chara, run, at);
    if (step == FlowExec::kLost) return 0;
    if (step == FlowExec::kFinished) run.vecCmdRuns[at].bDone = 1;
    if (zeroTime) {
      // The last command alone decides the end; an earlier parallel one with frames left does not
      // keep the flow going.
      if (step == FlowExec::kFinished && last) return 1;
      // A parallel command lets the next one start in the same sub-step, even while it is still
      // running itself.
      if (i == run.nCmdIndex) ++run.nCmdIndex;
      if (run.bAbort) return 0;
      continue;
    }
    if (step == FlowExec::kRunning) {
      if (run.bAbort) return 0;
      continue;
    }
    if (heldMessage) run.bMessageHold = 1;
    if (last) return 1;
    ++run.nCmdIndex;
    // The command after a timed one waits for the next sub-step, so the two do not share a frame.
    break;
  }
  // The loop skips a last command that was already done, so the end of such a flow is found here.
  if (count > 0 && run.vecCmdRuns.back().bDone) return 1;
  ++run.nSubStep;
  return 0;
}

void RunFlowFrameEvents(cCharaBase& chara) {
  for (cFlowRun& run : chara.m_FlowRuns) {
    // A step count that has had its events is passed over, so a flow whose count stands still does
    // not start them again.
    if (!run.bRunning || run.bPaused || run.bStoppedForEver || run.nLastEventStep == run.nSubStep) continue;
    run.nLastEventStep = run.nSubStep;
    for (const FlowFrameEvent& event : run.vecFrameEvents)
      if (event.nStart == run.nSubStep) StartFrameEvent(chara, run, event);
  }
}
