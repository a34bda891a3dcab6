/*
 * Passes the screen-related commands, such as messages, pictures, effects and colour changes, on
 * to the host's IScreens. One slot list pairs each command kind with a flow wrapper and an item
 * wrapper, and the two Add functions enter them into their tables. Both wrappers lead to the same
 * executor, which unpacks parameters where needed and makes a single IScreens call; no state is
 * kept here.
 */
#include "flow/screen_commands.h"

#include <cstddef>
#include <cstdint>

#include "data/anime_records.h"
#include "data/command_labels.h"
#include "data/flow_data.h"
#include "flow/command_slots.h"
#include "world/flow_run.h"
#include "world/player.h"
#include "world/world.h"

namespace {

constexpr int kCmdGameWait = 18;
constexpr int kCmdScreenColor = 33;

// Written by hand because the message executor takes an extra continuing argument. A run without a
// command does nothing, and without a current flow run the hold counts as 0.
void CmdMessage(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run) {
  if (!run.pCmd) return;
  const cFlowRun* flow = engine.Context().pRun;
  ExecCmdMessage(engine, chara, *run.pCmd, flow ? flow->bMessageHold : 0);
}

// The first message of an item list opens normally, every later one is
// continuing.
int ItemCmdMessage(FlowEngine& engine, cPlayer& player, const cFlowCommand& command) {
  IScreens& screens = engine.Host().Screens();
  // The flag is read before it is set below; the other way round, the first message would already
  // count as continuing.
  ExecCmdMessage(engine, player, command, screens.ItemMessageContinuing());
  screens.SetItemMessageContinuing(1);
  return 0;
}

constexpr CmdExec CmdGameWait = CmdSlot<ExecCmdGameWait>;
constexpr ItemCmdExec ItemCmdGameWait = ItemSlot<ExecCmdGameWait>;
constexpr CmdExec CmdRunEffect = CmdSlot<ExecCmdRunEffect>;
constexpr ItemCmdExec ItemCmdRunEffect = ItemSlot<ExecCmdRunEffect>;
constexpr CmdExec CmdRunScreenEffect = CmdSlot<ExecCmdRunScreenEffect>;
constexpr ItemCmdExec ItemCmdRunScreenEffect = ItemSlot<ExecCmdRunScreenEffect>;
constexpr CmdExec CmdShowPicture = CmdSlot<ExecCmdShowPicture>;
constexpr ItemCmdExec ItemCmdShowPicture = ItemSlot<ExecCmdShowPicture>;
constexpr CmdExec CmdScreenColor = CmdSlot<ExecCmdScreenColor>;
constexpr ItemCmdExec ItemCmdScreenColor = ItemSlot<ExecCmdScreenColor>;

// A kind added here reaches both the flow table and the item table.
constexpr CommandSlot kSlots[] = {
    {kCmdGameWait, CmdGameWait, ItemCmdGameWait},      {kCmdMessage, CmdMessage, ItemCmdMessage},
    {kCmdEffect, CmdRunEffect, ItemCmdRunEffect},      {kCmdScrEffect, CmdRunScreenEffect, ItemCmdRunScreenEffect},
    {kCmdPicture, CmdShowPicture, ItemCmdShowPicture}, {kCmdScreenColor, CmdScreenColor, ItemCmdScreenColor},
};

IScreens& Screens(FlowEngine& engine) { return engine.Host().Screens(); }

}  // namespace

void AddScreenCommands(CmdTable& table) { AddCommandSlots(table, kSlots); }

void AddScreenItemCommands(ItemCmdTable& table) { AddItemCommandSlots(table, kSlots); }

void ExecCmdGameWait(FlowEngine& engine, cCharaBase&, const cFlowCommand& command) {
  // The parameter is in tenths of a second and is converted to frames.
  Screens(engine).HoldGame(command.Param(0) * kFramesPerTenth);
}

// The caller decides the continuing value: the flow run's bMessageHold or the item list's flag.
void ExecCmdMessage(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command, int continuing) {
  Screens(engine).ShowMessage(chara, command, continuing);
}

void ExecCmdRunEffect(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command) {
  Screens(engine).RunEffect(chara, command);
}

void ExecCmdRunScreenEffect(FlowEngine& engine, cCharaBase&, const cFlowCommand& command) {
  // The first parameter is narrowed to 16 bits, so 65537 would arrive as 1; the other two pass at
  // full width.
  Screens(engine).StartScreenEffect(static_cast<std::int16_t>(command.Param(0)), command.Param(1), command.Param(2));
}

void ExecCmdShowPicture(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command) {
  Screens(engine).ShowPicture(chara, command);
}

void ExecCmdScreenColor(FlowEngine& engine, cCharaBase&, const cFlowCommand& command) {
  Screens(engine).StartScreenColor(command);
}
