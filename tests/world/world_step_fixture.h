// The fixture of the world-step tests: a grid stage built into a world with
// a flow engine that hands each flow step to the test, the play scene's
// side of the endings, and the death lines of the error log.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/log.h"
#include "data/database.h"
#include "data/stage.h"
#include "sound/system_sounds.h"
#include "tests/support/scripted_flow.h"
#include "tests/support/stage_grid.h"
#include "tests/support/stage_records.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world_fakes.h"
#include "world/damage.h"
#include "world/shot.h"
#include "world/world.h"
#include "world/world_step.h"

// The play scene's side of a stage start and of its end.
struct StepScreens : RecordingScreens {
  int nStageEnds = 0;
  std::vector<int> states;
  void EndStage() override { ++nStageEnds; }
  void SetPlayState(int state) override { states.push_back(state); }
};

inline cCharaData Walker(int group) {
  cCharaData d;
  d.nGraphic = 1;
  d.nGroup = static_cast<std::int8_t>(group);
  d.nMaxHP = 3;
  d.nBodyPower = 1;
  d.nPlacement = -1;
  d.vecFlows.push_back(ScriptedFlow());
  return d;
}

inline void GiveHeroFlows(cStage& stage, int hp) {
  for (cCharaData& c : stage.vecCharas)
    if (c.nOperator == 0) {
      c.vecFlows.push_back(ScriptedFlow());
      c.nMaxHP = hp;
    }
}

// Starts every trigger-0 flow and hands each flow step to the test.
struct ProgrammedFlow : RecordingFlowEngine {
  std::function<void(cCharaBase&)> onStep;
  std::vector<int> stepped;  // keys, in order
  void FireFlowsByTrigger(cCharaBase& chara, int trigger, cGameObj* other, int value) override {
    RecordingFlowEngine::FireFlowsByTrigger(chara, trigger, other, value);
    if (trigger != kTrigAlways) return;
    for (cFlowRun& run : chara.m_FlowRuns) run.bRunning = 1;
  }
  int StepFlow(cCharaBase& chara, cFlowRun& /*run*/) override {
    stepped.push_back(chara.nKey);
    if (onStep) onStep(chara);
    return 0;
  }
};

class WorldStep : public ::testing::Test, public StageRecords {
 protected:
  ProgrammedFlow flow;
  StepScreens screens;
  RecordingSound sound;
  World world{Sources()};
  WorldScope scope{world};

  // A 20 x 15 stage (one screen) unless the rows say otherwise.
  void Build(std::vector<std::string> rows, GridOptions o = {}) {
    if (o.legend.charas.count('C') == 0) o.legend.charas['C'] = Walker(1);
    cItemDef item;
    item.nGraphic = 1;
    o.legend.items['I'] = item;
    std::string error;
    ASSERT_TRUE(BuildGridStage(stage, rows, o, &error)) << error;
    GiveHeroFlows(stage, 10);
    Install(world.m_Sources);
    world.m_Services = WorldServices{&flow, &screens, &sound};
    world.SetStage(0, 1);
  }

  // The middle row on a floor.
  static std::vector<std::string> OpenRows(const std::string& middle) {
    std::vector<std::string> rows(15, std::string(20, '.'));
    rows[7] = middle;
    rows[8] = std::string(20, '#');
    return rows;
  }

  int SystemSounds(int number) const {
    return static_cast<int>(
        std::count(sound.requests.begin(), sound.requests.end(), SoundRequest{SoundRequest::kSystem, number, 0}));
  }
  bool Fired(int key, int trigger) const {
    return std::any_of(flow.fired.begin(), flow.fired.end(),
                       [&](const FiredTrigger& t) { return t.nCharaKey == key && t.nTrigger == trigger; });
  }
  cChara* Chara(int key) {
    for (cChara& c : world.CharaList)
      if (c.nKey == key) return &c;
    return nullptr;
  }
};

// The death and squeeze lines of the error log, in order.
inline std::vector<std::string> DeathLines(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Dead", 0) == 0 || line.rfind("Player[P1]", 0) == 0) lines.push_back(line);
  }
  return lines;
}
