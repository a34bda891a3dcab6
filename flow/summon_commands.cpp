#include "flow/summon_commands.h"

void AddSummonCommands(CmdTable&) {}
