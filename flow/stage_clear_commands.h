// The stage-clear command (kind 17, item kind 2): the stage ends and the
// command says which stage comes next, where the world map's cursor goes
// and where and how the next stage starts.
#pragma once

#include "flow/flow_step.h"
#include "flow/item_commands.h"

class cCharaBase;
class cFlowCommand;

// Puts the stage-clear executor into the command table.
void AddStageClearCommands(CmdTable& table);
// And into the item-command table.
void AddStageClearItemCommands(ItemCmdTable& table);

// ステージクリア: parameter 0 picks the next stage (0 the following number,
// 1 parameter 1, 2 the command's text as a path, 3 the world cleared),
// parameters 2 to 4 the world-map cursor, 5 to 8 the next stage's start.
// A path is rewritten in the record to its stem and a final ".". Always 1:
// the stage-end request of a clear.
int ExecCmdStageClear(FlowEngine& engine, cCharaBase& chara, cFlowCommand& command);
