// Warps, targets, the second status operation, vanishing and taking an
// item (kinds 20, 21, 23 to 25; item kinds 5, 6, 8 to 10).
#pragma once

#include "flow/flow_step.h"
#include "flow/item_commands.h"

// Puts this group's executors into the command table.
void AddWarpCommands(CmdTable& table);
// And into the item-command table.
void AddWarpItemCommands(ItemCmdTable& table);
