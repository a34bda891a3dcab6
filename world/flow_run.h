// A character's flow storage: beside the flows of its definition copy
// (m_Def.vecFlows) a vector of run states, one per flow at the same index,
// each with one command run per command. Here flows are installed (with
// their loop commands unrolled), command runs get their budgets and the
// values their movement depends on, lead-in animations are scheduled, and
// flows are removed and the run states pointed at their flows again.
// Starting and stepping run states is the flow engine's work.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "data/flow_data.h"

class cCharaBase;

// An animation a flow starts ahead of one of its commands, so that the
// command's animation is at its hold frame when the command begins.
struct FlowFrameEvent {
  std::int32_t nStart = 0;    // the flow's sub-step counter at which it starts
  std::int32_t nAnime = 0;    // animation database index
  std::int32_t nSkipped = 0;  // frames of the animation skipped at the start
  std::int32_t nLead = 0;     // frames the animation plays before the command
  std::int32_t nTime6 = 0;    // the command's time × 6 (frames)
  std::int32_t bFlag = 1;     // 0 for sword and jump commands
  bool operator==(const FlowFrameEvent&) const = default;
};

// A parameter change waiting for a command of the flow (made by アレンジ):
// the five integer parameters of that command. The flow engine gives it its
// meaning; stopping a flow drops them.
struct cParamChange {
  std::int32_t nKind = 0;   // target command kind, character numbering
  std::int32_t nParam = 0;  // index in that kind's schema
  std::int32_t nOp = 0;
  std::int32_t nSource = 0;  // 0 common, 1 stage, 2 character variable
  std::int32_t nValue = 0;   // the variable's number
  bool operator==(const cParamChange&) const = default;
};

// The running instance of one command of a flow.
struct cFlowCmdRun {
  // Stored size in the 32-bit layout: eight words and eight doubles, padded.
  static constexpr int kStoredSize = 112;

  cFlowCommand* pCmd = nullptr;
  std::int32_t nBudget = 0;  // sub-steps
  std::int32_t nFramesLeft = 0;
  std::int8_t nMoveByte = 0;  // the movement block's byte; 円移動: the rotation
  double dSpeed = 0.0;        // dots per sub-step
  double dSpeed2 = 0.0;
  double dRadius = 0.0;      // 円移動, dots × sub-steps per frame
  double dStartAngle = 0.0;  // 円移動, degrees × sub-steps per frame
  double dEndAngle = 0.0;
  double dHoming = 0.0;       // 誘導移動
  std::int32_t nOffsetX = 0;  // relative target of a movement
  std::int32_t nOffsetY = 0;
  double dVX = 0.0;  // written by the movement steps
  double dVY = 0.0;
  std::int32_t nFacing = 0;   // 0 none, 1 left, 2 right
  std::int32_t nElapsed = 0;  // sub-steps (the executors' step counter)
  std::int32_t bJumped = 0;
  // The flow engine's part: a command that has finished in this start of
  // its flow, and the executors' first-step flag and accumulators that each
  // start clears.
  std::int32_t bDone = 0;
  std::int32_t bFirstStep = 0;
  std::int32_t nLastFacing = 0;  // the facing a straight move saw last
  double dAccum1 = 0.0;
  double dAccum2 = 0.0;
};

// The run state of one flow.
struct cFlowRun {
  // Stored size in the 32-bit layout: eleven words, three vectors of 16 and
  // the event list of 12.
  static constexpr int kStoredSize = 104;

  std::int32_t nIndex = 0;  // its own index in m_FlowRuns
  std::int32_t nKey = 0;    // unique per character; tags the flow's extra animations
  cFlow* pFlow = nullptr;
  std::vector<cKeyCondition*> vecKeyConds;
  std::int32_t bCondLatch = 0;   // the condition list held once
  std::int32_t nHoldResult = 0;  // the last key-sequence results, level
  std::int32_t nEdgeResult = 0;  // and edge mode
  std::vector<cFlowCmdRun> vecCmdRuns;
  std::vector<FlowFrameEvent> vecFrameEvents;
  std::int32_t bRunning = 0;
  std::int32_t bPaused = 0;
  std::int32_t bStoppedForEver = 0;
  std::int32_t bDeleteRequest = 0;
  std::int32_t nStartDir = 0;  // the pad's direction code when the trigger started it
  // The flow engine's stepping state.
  std::int32_t nSubStep = 0;         // sub-steps taken since the start
  std::int32_t nCmdIndex = 0;        // the first command not reached yet
  std::int32_t bFired = 0;           // offered its trigger this frame
  std::int32_t bStarted = 0;         // started this frame
  std::int32_t bMessageHold = 0;     // a key-wait message of the flow is still shown
  std::int32_t bAbort = 0;           // a flow operation acted on the flow being stepped
  std::int32_t nLastEventStep = -1;  // the step whose frame events last started
  std::vector<cParamChange> vecParamChanges;

  // Ends a running flow: no pending changes, no frames left in any command,
  // and a clear request for its group on the character. 0 when it was not
  // running, else 1.
  int Stop(cCharaBase& chara);
  void Pause() { bPaused = 1; }
  void Resume() { bPaused = 0; }
  // Never runs or starts again this stage: its commands lose their frames
  // and its group is released, but it stays marked running.
  void StopForever(cCharaBase& chara);
};

// Loop commands (character kind 39, item kind 24 ループ): parameter 0 the
// repeat count, parameter 1 the number of following commands repeated.
// ExpandFirstLoop unrolls the first one (0 when there is none);
// ExpandLoopCommands unrolls them all, nested ones included, `holders`
// being how many objects may come to hold a copy of the list (1 or more;
// they share the room it gets). Both change the list in place. A loop is
// cut where it would take its list past a fixed bound, and in
// ExpandLoopCommands also where it would take the lists of the world's
// objects together past theirs.
int ExpandFirstLoop(std::vector<cFlowCommand>& commands);
int ExpandLoopCommands(std::vector<cFlowCommand>& commands, int holders = 1);
bool IsLoopCommand(const cFlowCommand& command);

// The world's count of the commands its objects' lists hold, for the bound
// on unrolling: those counted at the last count and those installed since.
// Objects leave, so the sum is an upper bound.
struct UnrollTally {
  std::int64_t nCounted = 0;
  std::int64_t nSinceCount = 0;
};

// Installs flows on a character. add 0: source is the character's own flow
// list (m_Def.vecFlows) and the run states are rebuilt for it. add 1: copies
// of the source flows go in before position index (-1 or past the end
// appends); the existing run states move with their flows. The source's own
// command lists are unrolled first. Returns the number of source flows.
int InsertFlows(cCharaBase& chara, std::vector<cFlow>& source, int add, int index);

// Points every run state at its own flow, key conditions and commands again
// (after every change of the flow list and after a copy).
void RelinkFlowStates(std::vector<cFlow>& flows, std::vector<cFlowRun>& runs);
void RelinkFlowStates(cCharaBase& chara);

// Stops and removes the flow at run-state index i with its run state.
void RemoveFlow(cCharaBase& chara, int index);
// Removes every flow with that flow ID (all flows for 0). Returns the index
// of the first removed, -1 when none (0 for ID 0).
int RemoveFlowsById(cCharaBase& chara, int flowId);
// Appends copies of another character's run states and re-links them.
void AppendFlowStates(cCharaBase& chara, const std::vector<cFlowRun>& others);

// Run initialisers, called once per command run when its flow is installed.
using CmdRunInit = void (*)(cFlowCmdRun& run, cCharaBase& chara);
void SetupMoveCommand(cFlowCmdRun& run, cCharaBase& chara);
void SetupCircleCommand(cFlowCmdRun& run, cCharaBase& chara);
void SetupHomingCommand(cFlowCmdRun& run, cCharaBase& chara);
void SetupJumpCommand(cFlowCmdRun& run, cCharaBase& chara);
// Per character command kind (0..39); null where the kind has none.
extern const std::array<CmdRunInit, 40> g_CmdRunInitTable;

// Time, speed and distance modes of a straight movement: derives the one of
// speed and budget that the block leaves open.
void ApplyMoveTimeMode(cFlowCmdRun& run, const cFlowCommand& command, int cloneIndex);
