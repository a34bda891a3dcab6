// Running flows: starting a flow run, stepping it one sub-step through its
// command runs, the reset and execution of one command run through the
// command table, and the frame events that start a command's animation.
#pragma once

#include <array>
#include <cstddef>

#include "flow/flow_engine.h"

class cCharaBase;
struct cFlowRun;
struct cFlowCmdRun;

// The character command table, by command kind; a null slot is a kind
// without an executor (nothing runs). Each group of commands puts in its
// own slots.
using CmdTable = std::array<CmdExec, 40>;
extern const CmdTable g_CmdExecTable;

// The executor of the run's command kind on the character (unknown kinds
// run nothing and are reported once).
void ExecCommand(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run);

// Frames left = budget and the executors' counters cleared; then, unless
// the command is アレンジ, the current flow's pending parameter changes are
// applied to it and dropped.
void ResetCmdRun(FlowEngine& engine, cFlowCmdRun& run);
// What one execution of a command run left: it runs on, it has finished
// (its frames are used up; a budget of 0 or 1 runs once), or the command
// removed or moved its flow run, which must not be touched any more.
enum class FlowExec { kRunning, kFinished, kLost };
// Command run `index` of `run` (a flow run of owner) executes on the
// context's character.
FlowExec ExecCmdRun(FlowEngine& engine, cCharaBase& owner, cFlowRun& run, std::size_t index);

// Starts a flow run of owner. Its group marks and a stage-start flow's
// commands (the zero-time ones of kind 16 and above, run at once before
// the flow stops) go to the context's character, which is the owner except
// when a flow operation starts another character's flow.
void StartFlowRun(FlowEngine& engine, cCharaBase& owner, cFlowRun& run);
// One sub-step of a running flow of chara; 1 when its last command has
// finished. 0 as well when a command removed or moved the flow.
int StepFlowRun(FlowEngine& engine, cCharaBase& chara, cFlowRun& run);

// The animations of the frame events due at each running flow's step count,
// each step count's at most once per start.
void RunFlowFrameEvents(cCharaBase& chara);
