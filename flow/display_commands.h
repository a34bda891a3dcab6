// The commands that change how a character looks and what the stage plays,
// acting on the world alone: picture, animation set, extra animation,
// character effect, background layer, sound effect, music, and アレンジ,
// which queues a parameter change for the command that starts next. Each
// is also an item command (kind − 15); every executor finishes in one call.
#pragma once

#include "flow/flow_step.h"
#include "flow/item_commands.h"

class cCharaBase;
class cFlowCommand;

// Puts the executors into the command table.
void AddDisplayCommands(CmdTable& table);
// And into the item-command table.
void AddDisplayItemCommands(ItemCmdTable& table);

// グラフィックの変更: parameter 0 the picture kind (as a byte), 1 the number
// (16-bit, the live number and the definition's), 2 the picture offset.
void ExecCmdChangeGraphic(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command);
// 基本アニメセットの変更: parameter 0 as an unsigned 16-bit set number; the
// base animation starts again only when the number changes.
void ExecCmdChangeAnimeSet(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command);
// アニメの実行: animation parameter 0 runs in front of the character's other
// extra animations, owned by the current flow run (-1 with none).
void ExecCmdRunAnime(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command);
// キャラエフェクトの実行: character effect parameter 0 (16-bit, 0 stops it),
// mode parameter 1 (0 forward, 1 reversed, 2 there and back), loop 2.
void ExecCmdRunCharaEffect(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command);
// 背景の変更: layer parameter 0 (1-based; outside the stage's layers
// nothing) shown (0), hidden (1) or toggled (2).
void ExecCmdChangeBack(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command);
// 効果音の再生: sound parameter 0 (16-bit, 0 none); a command whose sound
// is for the screen only stays silent while the character is off screen.
void ExecCmdPlaySE(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command);
// BGMの再生: music parameter 0 (0 stops the stage music), loop parameter 1.
void ExecCmdPlayBGM(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command);
// アレンジ: the five parameters as one pending change, for an item command
// in player 1's item list, else in the current flow run's (none: nothing).
void ExecCmdArrange(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command);
