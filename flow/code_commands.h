// The code command (kind 37, item kind 22): one statement of the small
// expression language over statuses, variables and game values.
#pragma once

#include "flow/flow_step.h"
#include "flow/item_commands.h"

// Puts the code command's executor into the command table.
void AddCodeCommands(CmdTable& table);
// And into the item-command table.
void AddCodeItemCommands(ItemCmdTable& table);
