#include "flow/move_commands.h"

void AddMoveCommands(CmdTable&) {}
