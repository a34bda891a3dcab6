#include "flow/warp_commands.h"

void AddWarpCommands(CmdTable&) {}

void AddWarpItemCommands(ItemCmdTable&) {}
