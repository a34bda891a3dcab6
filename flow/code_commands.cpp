#include "flow/code_commands.h"

void AddCodeCommands(CmdTable&) {}

void AddCodeItemCommands(ItemCmdTable&) {}
