#include "flow/stage_clear_commands.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/error_box.h"
#include "core/text_util.h"
#include "data/command_labels.h"
#include "data/flow_data.h"
#include "data/save_data.h"
#include "data/world_map.h"
#include "world/flow_run.h"
#include "world/player.h"
#include "world/world.h"

namespace {

enum NextStageMode { kFollowingStage = 0, kStageByNumber = 1, kStageByPath = 2, kWorldClear = 3 };
constexpr int kFacingAsAtClear = 2;
constexpr int kItemCmdStageClear = kCmdStageClear - kItemKindOffset;

// Idempotent: "a.lvl" becomes "a." and "a." stays "a.", so the record may
// keep the rewritten text for the command's next run.
void SetNextStageByPath(World& world, std::int32_t current, std::string& path) {
  world.nNextStageNo = current;
  if (path.empty()) {
    ErrorBoxF("ステージファイル %s が不正です。\nステージファイルとして認識できません。", path.c_str());
    world.strNextStageName.clear();
    return;
  }
  StripExtensionStr(path);
  path += '.';
  world.strNextStageName = path;
}

void SetNextStage(World& world, std::int32_t current, cFlowCommand& command) {
  switch (command.Param(0)) {
    case kFollowingStage: world.nNextStageNo = current + 1; break;
    case kStageByNumber: world.nNextStageNo = command.Param(1); break;
    case kStageByPath: SetNextStageByPath(world, current, command.strText); return;
    case kWorldClear: world.nNextStageNo = 0; break;
    default: return;  // the next stage stays as it was
  }
  world.strNextStageName.clear();
}

void SetMapPosition(cSaveData& save, const cFlowCommand& command) {
  if (!command.Param(2)) return;
  save.nMapX = std::min(command.Param(3), g_WorldMap.nWidth - 1);
  save.nMapY = std::min(command.Param(4), g_WorldMap.nHeight - 1);
  save.nMapDirection = 0;
}

// SetStage puts player 1 there when it builds the next stage.
void SetStartRequest(World& world, cSaveData& save, const cFlowCommand& command) {
  save.bStartPos = command.Param(5) ? 1 : 0;
  if (!save.bStartPos) return;
  save.nStartCol = command.Param(6);
  save.nStartRow = command.Param(7);
  const std::int32_t facing = command.Param(8);
  const bool keep = facing == kFacingAsAtClear && !world.Players.empty();
  save.nStartFacing = keep ? world.Hero().bFacingRight : facing;
}

void CmdStageClear(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run) {
  if (run.pCmd) engine.Host().nStageEndRequest = ExecCmdStageClear(engine, chara, *run.pCmd);
}

// The table promises not to change the record, but the record is the
// player's own list, which RunItemCommands holds as mutable.
int ItemCmdStageClear(FlowEngine& engine, cPlayer& player, const cFlowCommand& command) {
  return ExecCmdStageClear(engine, player, const_cast<cFlowCommand&>(command));
}

}  // namespace

void AddStageClearCommands(CmdTable& table) { table[kCmdStageClear] = CmdStageClear; }

void AddStageClearItemCommands(ItemCmdTable& table) { table[kItemCmdStageClear] = ItemCmdStageClear; }

int ExecCmdStageClear(FlowEngine& engine, cCharaBase&, cFlowCommand& command) {
  World& world = engine.Host();
  cSaveData* save = world.m_Sources.pSave;
  SetNextStage(world, save ? save->nStageNo : 0, command);
  if (save) {
    SetMapPosition(*save, command);
    SetStartRequest(world, *save, command);
  }
  return 1;
}
