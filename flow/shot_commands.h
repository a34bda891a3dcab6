// The shot, sword and jump commands (kinds 10 to 12) and the command
// sound rule they share with the summons.
#pragma once

#include "flow/flow_step.h"

// Puts this group's executors into the command table.
void AddShotCommands(CmdTable& table);
