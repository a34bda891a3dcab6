// The movement commands (kinds 2 to 9): straight, ground turn, circle,
// charge, homing, screen-out avoiding, cancelling and turning.
#pragma once

#include "flow/flow_step.h"

class cCharaBase;

// Puts this group's executors into the command table.
void AddMoveCommands(CmdTable& table);

// Once a frame, before the sub-steps: the per-frame flags the movement
// commands set on the character clear.
void ClearFrameMoveFlags(cCharaBase& chara);
