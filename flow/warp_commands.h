// Warps, targets, the second status operation, vanishing and taking an
// item (kinds 20, 21, 23 to 25; item kinds 5, 6, 8 to 10). Each command
// acts at once, in one sub-step, on the command record; a flow's command
// and an item's list run the same executors.
#pragma once

#include "flow/flow_step.h"
#include "flow/item_commands.h"

class World;
class cCharaBase;
class cFlowCommand;

// Puts this group's executors into the command table.
void AddWarpCommands(CmdTable& table);
// And into the item-command table.
void AddWarpItemCommands(ItemCmdTable& table);

// ワープ: moves the character by its move block (by direction and
// distance, from a target, or to a point); a place outside the scroll area,
// in a solid cell or on a block character puts it back where it was.
void ExecCmdWarp(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command);
// ターゲットの設定: fills target slot parameter 0 from the source and search
// that parameters 1 to 14 give; parameter 15 says what nothing found does.
void ExecCmdSetTarget(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command);
// ステータスの操作2: switches a status byte of the character or a target, or
// the stage's auto-scroll on one axis.
void ExecCmdStatus2(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command);
// 消滅: characters of a team, shots of a group, or the character's
// descendants and their shots.
void ExecCmdVanish(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command);
// アイテムの取得: a palette item's commands run on player 1 at once, whoever
// runs the command; their result becomes the stage-end request.
void ExecCmdGetItem(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command);

// How deep the vanish of descendants and nested item gets may go.
constexpr int kVanishDepthLimit = 1000;
constexpr int kItemGetDepthLimit = 1000;

// A stage character is removed by the world without dying; a player
// character's HP becomes 0.
void VanishCharacter(cCharaBase& chara);
// The characters chara summoned, and theirs, down to the depth limit; with
// withShots, each one's own shots first.
void VanishDescendants(FlowEngine& engine, cCharaBase& chara, int depth, bool withShots);
// The shots chara owns. During the contact pass they are only marked.
void VanishOwnShots(World& world, cCharaBase& chara);
