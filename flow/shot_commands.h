// The shot, sword and jump commands (kinds 10 to 12) and the command
// sound rule they share with the summons.
#pragma once

#include "flow/flow_step.h"

class cCharaBase;
class cFlowCommand;
struct cFlowCmdRun;

// Puts this group's executors into the command table.
void AddShotCommands(CmdTable& table);

// A command's sound (0 none) as a database sound, unless the command plays
// only on screen and the character is off it (player 1 always counts as on
// screen).
void PlayCommandSound(FlowEngine& engine, const cCharaBase& chara, const cFlowCommand& command);

// ジャンプ: the character's own jump operation, every sub-step of the
// budget (the launch speed and the budget come from the installation).
void ExecCmdJump(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run);
// ショット: a volley in the first sub-step and one more every 1/10 s while
// the budget lasts.
void ExecCmdShot(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run);
// ソード: one sword of the block's sword type in the first sub-step; a
// sword type without frames makes none.
void ExecCmdSword(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run);
