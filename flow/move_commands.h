// The movement commands (kinds 2 to 9): straight, ground turn, circle,
// charge, homing, screen-out avoiding, cancelling and turning.
#pragma once

#include "flow/flow_step.h"

// Puts this group's executors into the command table.
void AddMoveCommands(CmdTable& table);
