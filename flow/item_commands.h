// The commands an item runs on player 1 when it is taken: one call per
// command, at once, through the item-command table; a non-zero result ends
// the item's list. Item kind k >= 2 runs the executor of character kind
// k + 15 on the command record itself.
#pragma once

#include <array>

#include "data/command_labels.h"
#include "flow/flow_engine.h"

class cCharaBase;
class cFlowCommand;
class cPlayer;

// (engine, player, command) -> 0 go on, else the list's result. A null slot
// is a kind without an executor yet: it runs nothing and the list goes on.
using ItemCmdExec = int (*)(FlowEngine& engine, cPlayer& player, const cFlowCommand& command);
using ItemCmdTable = std::array<ItemCmdExec, kItemCmdKinds>;
extern const ItemCmdTable g_ItemCmdTable;

int RunItemCommand(FlowEngine& engine, cPlayer& player, const cFlowCommand& command);

// フローの変更: parameter 0 the operation (0 add, 1 replace, 2 remove),
// parameter 1 the flow ID (0 all). Not immediate while player 1 walks its
// own flows: then the command waits in its deferred queue until the walk
// ends.
void CmdChangeFlow(FlowEngine& engine, cPlayer& player, const cFlowCommand& command, int immediate);
