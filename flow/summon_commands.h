// The summons of blocks, characters and items (kinds 13 to 15) and the
// flow operation on flows of the character or of others (kind 16).
#pragma once

#include <cstdint>

#include "flow/flow_step.h"

class cCharaBase;
struct cFlowCmdRun;

// Puts this group's executors into the command table.
void AddSummonCommands(CmdTable& table);

// A summon plays the command's sound and makes one volley of the command's
// shot block when its step counter is 0, which it is again every 1/10 s of
// its budget. Without a shot block nothing happens.
void ExecCmdSummonBlock(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run);
void ExecCmdSummonChara(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run);
void ExecCmdSummonItem(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run);

// Starts, ends, pauses, resumes, deletes or stops for good the flow running
// the command, the character's other flows, or the flows with one ID of the
// character or of one of its targets (parameters 0 to 3), when the
// command's condition list allows it.
void ExecCmdFlowOp(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run);
