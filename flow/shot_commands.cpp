#include "flow/shot_commands.h"

#include <cstdint>
#include <vector>

#include "core/checked_access.h"
#include "data/command_labels.h"
#include "data/database.h"
#include "data/flow_data.h"
#include "data/resource_records.h"
#include "flow/move_commands.h"
#include "world/chara_base.h"
#include "world/fire.h"
#include "world/flow_run.h"
#include "world/shot.h"
#include "world/world.h"

namespace {

// Step counters and serials count on with wrap-around, never overflowing.
std::int32_t Next(std::int32_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + 1u); }

// The flow being stepped; a command run outside a flow fires as a flow
// that recorded no start direction.
const cFlowRun& CurrentFlow(FlowEngine& engine) {
  static const cFlowRun kNoFlow;
  const cFlowRun* run = engine.Context().pRun;
  return run ? *run : kNoFlow;
}

const std::vector<cSwordTypeDef>& SwordTypes(const World& world) {
  static const std::vector<cSwordTypeDef> kNone;
  return world.Database() ? world.Database()->vecSwordTypes : kNone;
}

// Builds the sword object from the sword type's first frame, files it in
// the world's shots and links it to its owner, so that the owner's removal
// finds it.
void MakeSword(World& world, cCharaBase& owner, cEdShot& block, int width, int height) {
  cShotSpawn spawn;
  spawn.nW = width;
  spawn.nH = height;
  cShot made;
  made.Setup(world.m_nNextShotKey, owner, kShotKindSword, block, spawn);
  cShot& sword = AddShot(world, made);
  world.m_nNextShotKey = Next(world.m_nNextShotKey);
  sword.pTarget = nullptr;
  if (sword.pOwner) cShot::AddShotLink(sword.pOwner->m_ShotRefs, {&sword, 4});
}

void StartSword(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command, cEdShot& block) {
  PlayCommandSound(engine, chara, command);
  World& world = engine.Host();
  const cSwordTypeDef& type = CheckedAt(SwordTypes(world), block.nMoveType);
  // An empty frame list is reported (and the close asked for) here.
  const cSwordFrame& first = CheckedAt(type.vecFrames, 0);
  if (type.vecFrames.empty()) return;
  MakeSword(world, chara, block, first.nWidth, first.nHeight);
}

}  // namespace

void AddShotCommands(CmdTable& t) {
  t[kCmdJump] = ExecCmdJump;
  t[kCmdShot] = ExecCmdShot;
  t[kCmdSword] = ExecCmdSword;
}

void PlayCommandSound(FlowEngine& engine, const cCharaBase& chara, const cFlowCommand& command) {
  if (command.nSound == 0) return;
  World& world = engine.Host();
  const bool hero = !world.Players.empty() && &chara == &world.Players.front();
  if (command.nSoundMode != 0 && !hero && !chara.bOnScreen) return;
  world.Sound().PlayDatabaseSound(command.nSound);
}

void ExecCmdJump(FlowEngine&, cCharaBase& chara, cFlowCmdRun& run) {
  ClearDrawHolds(chara);
  chara.Jump(run);
  run.nElapsed = Next(run.nElapsed);
}

void ExecCmdShot(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run) {
  if (!run.pCmd || !run.pCmd->pShot) return;
  World& world = engine.Host();
  if (run.nElapsed == 0) {
    PlayCommandSound(engine, chara, *run.pCmd);
    FireShot(world, chara, CurrentFlow(engine), *run.pCmd->pShot);
  }
  run.nElapsed = Next(run.nElapsed);
  if (run.nElapsed >= world.m_nSubSteps * 6) run.nElapsed = 0;
}

void ExecCmdSword(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run) {
  if (!run.pCmd || !run.pCmd->pShot) return;
  if (run.nElapsed == 0) StartSword(engine, chara, *run.pCmd, *run.pCmd->pShot);
  run.nElapsed = Next(run.nElapsed);
}
