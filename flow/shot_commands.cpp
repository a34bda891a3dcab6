#include "flow/shot_commands.h"

#include "data/flow_data.h"
#include "world/chara_base.h"
#include "world/world.h"

void AddShotCommands(CmdTable&) {}

void PlayCommandSound(FlowEngine& engine, const cCharaBase& chara, const cFlowCommand& command) {
  if (command.nSound == 0) return;
  World& world = engine.Host();
  const bool hero = !world.m_Players.empty() && &chara == &world.m_Players.front();
  if (command.nSoundMode != 0 && !hero && !chara.bOnScreen) return;
  world.Sound().PlayDatabaseSound(command.nSound);
}
