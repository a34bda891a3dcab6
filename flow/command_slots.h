// Commands that need only their record, each filed under its kind in the
// flow table and under kind - kItemKindOffset in the item table.
#pragma once

#include <cstddef>

#include "data/command_labels.h"
#include "flow/flow_engine.h"
#include "flow/flow_step.h"
#include "flow/item_commands.h"
#include "world/flow_run.h"
#include "world/player.h"

using RecordExec = void (*)(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command);

template <RecordExec Exec>
void CmdSlot(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run) {
  if (run.pCmd) Exec(engine, chara, *run.pCmd);
}

template <RecordExec Exec>
int ItemSlot(FlowEngine& engine, cPlayer& player, const cFlowCommand& command) {
  Exec(engine, player, command);
  return 0;
}

struct CommandSlot {
  int nKind;
  CmdExec cmd;
  ItemCmdExec item;
};

template <std::size_t N>
void AddCommandSlots(CmdTable& table, const CommandSlot (&slots)[N]) {
  for (const CommandSlot& s : slots) table[static_cast<std::size_t>(s.nKind)] = s.cmd;
}

template <std::size_t N>
void AddItemCommandSlots(ItemCmdTable& table, const CommandSlot (&slots)[N]) {
  for (const CommandSlot& s : slots) table[static_cast<std::size_t>(s.nKind - kItemKindOffset)] = s.item;
}
