/*
 * Carries out the commands for pictures, animations, effects, background layers, sound and
 * parameter changes by writing to the character, the stage, the sound player or a queue. One slot
 * list feeds both command tables: the wrappers from command_slots.h unpack a command run or a
 * player and call the same executor. The executors keep no state of their own between calls. A
 * parameter change is the one with a later effect: it waits in a list until another command takes
 * it up.
 */
#include "flow/display_commands.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/checked_access.h"
#include "data/command_labels.h"
#include "data/database.h"
#include "data/flow_data.h"
#include "data/stage.h"
#include "flow/command_slots.h"
#include "world/chara_base.h"
#include "world/flow_run.h"
#include "world/player.h"
#include "world/world.h"

namespace {

constexpr int kCmdChangeBack = 34;  // 背景の変更
constexpr std::int32_t kNoFlowKey = -1;

enum BackMode { kBackShow = 0, kBackHide = 1, kBackToggle = 2 };

constexpr CmdExec CmdChangeGraphic = CmdSlot<ExecCmdChangeGraphic>;
constexpr ItemCmdExec ItemCmdChangeGraphic = ItemSlot<ExecCmdChangeGraphic>;
constexpr CmdExec CmdChangeAnimeSet = CmdSlot<ExecCmdChangeAnimeSet>;
constexpr ItemCmdExec ItemCmdChangeAnimeSet = ItemSlot<ExecCmdChangeAnimeSet>;
constexpr CmdExec CmdRunAnime = CmdSlot<ExecCmdRunAnime>;
constexpr ItemCmdExec ItemCmdRunAnime = ItemSlot<ExecCmdRunAnime>;
constexpr CmdExec CmdRunCharaEffect = CmdSlot<ExecCmdRunCharaEffect>;
constexpr ItemCmdExec ItemCmdRunCharaEffect = ItemSlot<ExecCmdRunCharaEffect>;
constexpr CmdExec CmdChangeBack = CmdSlot<ExecCmdChangeBack>;
constexpr ItemCmdExec ItemCmdChangeBack = ItemSlot<ExecCmdChangeBack>;
constexpr CmdExec CmdPlaySE = CmdSlot<ExecCmdPlaySE>;
constexpr ItemCmdExec ItemCmdPlaySE = ItemSlot<ExecCmdPlaySE>;
constexpr CmdExec CmdPlayBGM = CmdSlot<ExecCmdPlayBGM>;
constexpr ItemCmdExec ItemCmdPlayBGM = ItemSlot<ExecCmdPlayBGM>;
constexpr CmdExec CmdArrange = CmdSlot<ExecCmdArrange>;
constexpr ItemCmdExec ItemCmdArrange = ItemSlot<ExecCmdArrange>;

// Each entry goes to the command table at its kind and to the item table at its kind less
// kItemKindOffset, so a kind added here must not lie below that offset.
constexpr CommandSlot kSlots[] = {
    {kCmdGraphic, CmdChangeGraphic, ItemCmdChangeGraphic},
    {kCmdAnimeSet, CmdChangeAnimeSet, ItemCmdChangeAnimeSet},
    {kCmdAnime, CmdRunAnime, ItemCmdRunAnime},
    {kCmdCharaEffect, CmdRunCharaEffect, ItemCmdRunCharaEffect},
    {kCmdChangeBack, CmdChangeBack, ItemCmdChangeBack},
    {kCmdSound, CmdPlaySE, ItemCmdPlaySE},
    {kCmdBgm, CmdPlayBGM, ItemCmdPlayBGM},
    {kCmdArrange, CmdArrange, ItemCmdArrange},
};

// Kind, parameter index, operator, operand source, operand.
cParamChange ChangeOf(const cFlowCommand& command) {
  return {command.Param(0), command.Param(1), command.Param(2), command.Param(3), command.Param(4)};
}

}  // namespace

void AddDisplayCommands(CmdTable& table) { AddCommandSlots(table, kSlots); }

void AddDisplayItemCommands(ItemCmdTable& table) { AddItemCommandSlots(table, kSlots); }

void ExecCmdChangeGraphic(FlowEngine&, cCharaBase& chara, const cFlowCommand& command) {
  chara.m_Def.nGraphicSource = static_cast<std::int8_t>(command.Param(0));
  const auto number = static_cast<std::int16_t>(command.Param(1));
  // The live picture and the definition take the same narrowed value, so they agree after the
  // call.
  chara.nGraphic = number;
  chara.m_Def.nGraphic = number;
  chara.m_Def.nGraphicSub = static_cast<std::int16_t>(command.Param(2));
}

void ExecCmdChangeAnimeSet(FlowEngine&, cCharaBase& chara, const cFlowCommand& command) {
  chara.SetAnimeSet(static_cast<std::uint16_t>(command.Param(0)), 0);
}

void ExecCmdRunAnime(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command) {
  const cFlowRun* run = engine.Context().pRun;
  cAnimeRun extra;
  // The key ties the animation to the flow that started it; without a run in the context it is -1.
  extra.nFlowKey = run ? run->nKey : kNoFlowKey;
  extra.player.vecAnimes.push_back(CheckedAt(g_AnimeTable, command.Param(0)));
  // The first one is the one shown while several run.
  chara.m_AnimeRuns.push_front(std::move(extra));
  // Started through the list, because extra has been moved from and no longer holds the animation.
  chara.m_AnimeRuns.front().player.SetAnime(0, 1);
}

void ExecCmdRunCharaEffect(FlowEngine&, cCharaBase& chara, const cFlowCommand& command) {
  chara.m_Effect.Start(static_cast<std::int16_t>(command.Param(0)), command.Param(1), command.Param(2));
}

void ExecCmdChangeBack(FlowEngine& engine, cCharaBase&, const cFlowCommand& command) {
  cStage* stage = engine.Host().m_Sources.pStage;
  if (!stage) return;
  // Unsigned, so that layer 0 is refused along with those beyond the list.
  const std::uint32_t index = static_cast<std::uint32_t>(command.Param(0)) - 1u;
  if (index >= stage->vecBgLayers.size()) return;
  std::int32_t& shown = stage->vecBgLayers[index].bShown;
  switch (command.Param(1)) {
    case kBackShow: shown = 1; break;
    case kBackHide: shown = 0; break;
    case kBackToggle: shown = shown ? 0 : 1; break;
    default: break;
  }
}

void ExecCmdPlaySE(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command) {
  if (command.nSoundMode != 0 && !chara.bOnScreen) return;
  // Narrowed before the test, so 65536 counts as 0 and plays nothing.
  const auto number = static_cast<std::int16_t>(command.Param(0));
  if (number == 0) return;  // no sound chosen
  engine.Host().Sound().PlayDatabaseSound(number);
}

void ExecCmdPlayBGM(FlowEngine& engine, cCharaBase&, const cFlowCommand& command) {
  engine.Host().Sound().PlayDatabaseBgm(command.Param(0), command.Param(1));
}

void ExecCmdArrange(FlowEngine& engine, cCharaBase&, const cFlowCommand& command) {
  if (command.nFamily == 1) {
    World& world = engine.Host();
    // An item's change goes to the hero's list whichever character was passed in; with no players
    // it is dropped and does not fall through to the flow run.
    if (!world.Players.empty()) world.Hero().m_ParamChanges.push_back(ChangeOf(command));
    return;
  }
  // ResetCmdRun empties this list when a command of another kind starts, so several changes in a
  // row add up and apply together.
  if (cFlowRun* run = engine.Context().pRun) run->vecParamChanges.push_back(ChangeOf(command));
}
