/*
 * Plugs the code command into both the flow table and the item table through one shared executor,
 * which runs the command's text as a statement for the character it is given.
 */
#include "flow/code_commands.h"

#include "data/command_labels.h"
#include "data/flow_data.h"
#include "data/system_data.h"
#include "flow/code_lang.h"
#include "flow/command_slots.h"
#include "world/flow_run.h"
#include "world/player.h"

namespace {

constexpr int kItemCmdCode = kCmdCode - kItemKindOffset;

// The statement's result is not used: an error has shown its box.
void ExecCmdRunCode(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command) {
  // The switches are taken from the system data anew for each statement.
  ExecCode(engine, command.strText, chara, CodeSwitches::From(g_SystemData));
}

constexpr CmdExec CmdRunCode = CmdSlot<ExecCmdRunCode>;
constexpr ItemCmdExec ItemCmdRunCode = ItemSlot<ExecCmdRunCode>;

}  // namespace

void AddCodeCommands(CmdTable& table) { table[kCmdCode] = CmdRunCode; }

void AddCodeItemCommands(ItemCmdTable& table) { table[kItemCmdCode] = ItemCmdRunCode; }
