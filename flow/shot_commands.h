// The shot, sword and jump commands (kinds 10 to 12) and the command
// sound rule they share with the summons.
#pragma once

#include "flow/flow_step.h"

class cCharaBase;
class cFlowCommand;

// Puts this group's executors into the command table.
void AddShotCommands(CmdTable& table);

// A command's sound (0 none) as a database sound, unless the command plays
// only on screen and the character is off it (player 1 always counts as on
// screen).
void PlayCommandSound(FlowEngine& engine, const cCharaBase& chara, const cFlowCommand& command);
