#include "flow/shot_commands.h"

void AddShotCommands(CmdTable&) {}
