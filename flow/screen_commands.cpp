#include "flow/screen_commands.h"

#include <cstddef>
#include <cstdint>

#include "data/anime_records.h"
#include "data/command_labels.h"
#include "data/flow_data.h"
#include "world/flow_run.h"
#include "world/player.h"
#include "world/world.h"

namespace {

constexpr int kCmdGameWait = 18;
constexpr int kCmdScreenColor = 33;

using Exec = void (*)(FlowEngine&, cCharaBase&, const cFlowCommand&);

void CmdMessage(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run) {
  if (!run.pCmd) return;
  const cFlowRun* flow = engine.Context().pRun;
  ExecCmdMessage(engine, chara, *run.pCmd, flow ? flow->bMessageHold : 0);
}

// The first message of an item list opens normally, every later one is
// continuing.
int ItemCmdMessage(FlowEngine& engine, cPlayer& player, const cFlowCommand& command) {
  IScreens& screens = engine.Host().Screens();
  ExecCmdMessage(engine, player, command, screens.ItemMessageContinuing());
  screens.SetItemMessageContinuing(1);
  return 0;
}

template <Exec exec>
void Cmd(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run) {
  if (run.pCmd) exec(engine, chara, *run.pCmd);
}

template <Exec exec>
int ItemCmd(FlowEngine& engine, cPlayer& player, const cFlowCommand& command) {
  exec(engine, player, command);
  return 0;
}

struct Slot {
  int nKind;
  CmdExec cmd;
  ItemCmdExec item;
};

template <Exec exec>
constexpr Slot SlotOf(int kind) {
  return {kind, Cmd<exec>, ItemCmd<exec>};
}

constexpr Slot kSlots[] = {
    SlotOf<ExecCmdGameWait>(kCmdGameWait),
    {kCmdMessage, CmdMessage, ItemCmdMessage},
    SlotOf<ExecCmdRunEffect>(kCmdEffect),
    SlotOf<ExecCmdRunScreenEffect>(kCmdScrEffect),
    SlotOf<ExecCmdShowPicture>(kCmdPicture),
    SlotOf<ExecCmdScreenColor>(kCmdScreenColor),
};

IScreens& Screens(FlowEngine& engine) { return engine.Host().Screens(); }

}  // namespace

void AddScreenCommands(CmdTable& table) {
  for (const Slot& s : kSlots) table[static_cast<std::size_t>(s.nKind)] = s.cmd;
}

void AddScreenItemCommands(ItemCmdTable& table) {
  for (const Slot& s : kSlots) table[static_cast<std::size_t>(s.nKind - kItemKindOffset)] = s.item;
}

void ExecCmdGameWait(FlowEngine& engine, cCharaBase&, const cFlowCommand& command) {
  Screens(engine).HoldGame(command.Param(0) * kFramesPerTenth);
}

void ExecCmdMessage(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command, int continuing) {
  Screens(engine).ShowMessage(chara, command, continuing);
}

void ExecCmdRunEffect(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command) {
  Screens(engine).RunEffect(chara, command);
}

void ExecCmdRunScreenEffect(FlowEngine& engine, cCharaBase&, const cFlowCommand& command) {
  Screens(engine).StartScreenEffect(static_cast<std::int16_t>(command.Param(0)), command.Param(1), command.Param(2));
}

void ExecCmdShowPicture(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command) {
  Screens(engine).ShowPicture(chara, command);
}

void ExecCmdScreenColor(FlowEngine& engine, cCharaBase&, const cFlowCommand& command) {
  Screens(engine).StartScreenColor(command);
}
