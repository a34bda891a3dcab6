#include "flow/move_commands.h"

void AddMoveCommands(CmdTable&) {}

void ClearFrameMoveFlags(cCharaBase&) {}
