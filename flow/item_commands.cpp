/*
 * Runs item commands on the player by looking up each command's kind in a table built once at
 * start-up. Flow changes and status operations are wrapped here, while the other groups of kinds
 * are filled in by their own modules. A flow change edits the player's flows at once, or queues
 * the command while the hero's own flows are being run.
 */
#include "flow/item_commands.h"

#include <cstdint>
#include <vector>

#include "core/checked_access.h"
#include "flow/code_commands.h"
#include "flow/display_commands.h"
#include "flow/screen_commands.h"
#include "flow/stage_clear_commands.h"
#include "flow/status_ops.h"
#include "flow/warp_commands.h"
#include "world/flow_run.h"
#include "world/player.h"
#include "world/world.h"

namespace {

enum ChangeFlowOp { kFlowAdd = 0, kFlowReplace = 1, kFlowRemove = 2 };
constexpr int kItemStatusOp = 7;
constexpr int kItemLoop = 24;

int ItemCmdNone(FlowEngine&, cPlayer&, const cFlowCommand&) { return 0; }
constexpr ItemCmdExec ItemCmdLoop = ItemCmdNone;

int ItemCmdChangeFlow(FlowEngine& engine, cPlayer& player, const cFlowCommand& command) {
  CmdChangeFlow(engine, player, command, 0);
  return 0;
}

int ItemCmdStatusOp(FlowEngine& engine, cPlayer& player, const cFlowCommand& command) {
  ExecStatusOperation(engine, player, command);
  return 0;
}

}  // namespace

// Value-initialised, so a slot that nothing fills stays null and RunItemCommand skips it.
const ItemCmdTable g_ItemCmdTable = [] {
  ItemCmdTable t{};
  t[0] = ItemCmdNone;
  t[kItemCmdChangeFlow] = ItemCmdChangeFlow;
  AddWarpItemCommands(t);
  AddCodeItemCommands(t);
  AddStageClearItemCommands(t);
  AddDisplayItemCommands(t);
  AddScreenItemCommands(t);
  t[kItemStatusOp] = ItemCmdStatusOp;
  t[kItemLoop] = ItemCmdLoop;
  return t;
}();

int RunItemCommand(FlowEngine& engine, cPlayer& player, const cFlowCommand& command) {
  // A negative kind wraps to a large unsigned value (-1 becomes 4294967295), so one comparison
  // rejects both ends.
  const auto kind = static_cast<std::uint32_t>(command.nKind);
  if (kind >= g_ItemCmdTable.size()) {
    engine.ReportUnknownCommand(command.nKind);
    return 0;
  }
  ItemCmdExec exec = g_ItemCmdTable[kind];
  return exec ? exec(engine, player, command) : 0;
}

void CmdChangeFlow(FlowEngine& engine, cPlayer& player, const cFlowCommand& command, int immediate) {
  // Adding or removing flows now would alter the list being walked.
  if (!immediate && engine.Context().pChara == &engine.Host().Hero()) {
    player.m_DeferredFlowCmds.push_back(command);
    return;
  }
  const auto flowId = static_cast<std::int8_t>(command.Param(1));
  // The installer unrolls the loops of its source: the item keeps its own.
  std::vector<cFlow> flows = command.vecSubFlows;
  switch (command.Param(0)) {
    case kFlowAdd: InsertFlows(player, flows, 1, -1); break;
    // The removal runs first, as an argument, and its result tells InsertFlows where the
    // replacements go.
    case kFlowReplace: InsertFlows(player, flows, 1, RemoveFlowsById(player, flowId)); break;
    case kFlowRemove: RemoveFlowsById(player, flowId); break;
    default: break;
  }
}
