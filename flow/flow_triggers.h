// Flow triggers and condition lists: which idle flows a raised trigger
// starts, the condition lists of flows, blocks, placed characters and
// items, and the level and edge bookkeeping of key sequences.
#pragma once

#include <cstdint>
#include <vector>

#include "flow/flow_engine.h"

class cCharaBase;
class cGameObj;
struct cCond;
struct cFlowRun;

// Starts chara's idle flows of the trigger whose conditions hold (filter
// >= 1: only the flow with that ID); object is the other party of the
// event, put into the flow's target slot when the flow retargets.
void FireFlowsByTrigger(FlowEngine& engine, cCharaBase& chara, int trigger, cGameObj* object, int filter);

// Mode 0: all hold (an empty list holds), 1: one or more, other: false.
// Evaluation stops as soon as the answer is known.
bool CheckConditions(FlowEngine& engine, std::vector<cCond>& conds, int mode, cCharaBase& chara);
bool CheckCondition(FlowEngine& engine, cCond& cond, cCharaBase& chara);
// A list with its once flag and latch: no conditions, or a latched list
// with the once flag, holds without evaluating; a list that holds sets the
// latch.
bool CheckCondListLatched(FlowEngine& engine, std::vector<cCond>& conds, int mode, int once, std::int32_t& latch,
                          cCharaBase& chara);

// The flow's key sequence against player 1's history, in the flow's level
// or edge mode (an edge-mode sequence starts its flow once when it
// completes; while it stays complete it holds off the other 常時 flows of
// its group).
bool CheckFlowConditions(FlowEngine& engine, cCharaBase& chara, cFlowRun& run);
