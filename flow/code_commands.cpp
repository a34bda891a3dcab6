#include "flow/code_commands.h"

#include "data/command_labels.h"
#include "data/flow_data.h"
#include "data/system_data.h"
#include "flow/code_lang.h"
#include "world/flow_run.h"
#include "world/player.h"

namespace {

constexpr int kItemCmdCode = kCmdCode - kItemKindOffset;

// The statement's result is not used: an error has shown its box.
void CmdCode(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run) {
  if (run.pCmd) ExecCode(engine, run.pCmd->strText, chara, CodeSwitches::From(g_SystemData));
}

int ItemCmdCode(FlowEngine& engine, cPlayer& player, const cFlowCommand& command) {
  ExecCode(engine, command.strText, player, CodeSwitches::From(g_SystemData));
  return 0;
}

}  // namespace

void AddCodeCommands(CmdTable& table) { table[kCmdCode] = CmdCode; }

void AddCodeItemCommands(ItemCmdTable& table) { table[kItemCmdCode] = ItemCmdCode; }
