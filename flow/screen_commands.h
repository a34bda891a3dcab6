// The commands that hold the game or change the play screen: the game wait
// (kind 18), the message (19), the effect (29), the screen effect (31), the
// picture (32) and the screen colour (33), each an item-command kind too.
// The play scene does the work through the world's screens.
#pragma once

#include "flow/flow_step.h"
#include "flow/item_commands.h"

class cCharaBase;
class cFlowCommand;

// Puts the executors into the command table.
void AddScreenCommands(CmdTable& table);
// And into the item-command table.
void AddScreenItemCommands(ItemCmdTable& table);

// ゲームウエイト: the game holds parameter 0 tenths of a second.
void ExecCmdGameWait(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command);
// メッセージ: continuing is the flow's (or the item list's) flag that a
// key-wait message of it was shown already.
void ExecCmdMessage(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command, int continuing);
// エフェクトの実行.
void ExecCmdRunEffect(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command);
// 画面エフェクトの実行: parameter 0 the number (as 16 bits), 1 the mode, 2 loop.
void ExecCmdRunScreenEffect(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command);
// ピクチャーの表示.
void ExecCmdShowPicture(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command);
// 画面の色を変更.
void ExecCmdScreenColor(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command);
