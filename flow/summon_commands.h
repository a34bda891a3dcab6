// The summons of blocks, characters and items (kinds 13 to 15) and the
// flow operation on flows of the character or of others (kind 16).
#pragma once

#include "flow/flow_step.h"

// Puts this group's executors into the command table.
void AddSummonCommands(CmdTable& table);
