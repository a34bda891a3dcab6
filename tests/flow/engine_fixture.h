// The fixture of the flow-engine tests: a grid stage built into a world
// whose flow engine is the real one, with flows and commands made by small
// builders, and status-operation commands as the observable effect (each
// execution changes a character variable).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/flow_data.h"
#include "flow/flow_engine.h"
#include "tests/support/stage_grid.h"
#include "tests/support/stage_records.h"
#include "tests/support/world_fakes.h"
#include "world/world.h"
#include "world/world_step.h"

namespace engine_test {

constexpr int kStatusOp = 22;

// ステータスの操作 on the runner's own character variable `var`: operator op
// (0 set, 1 add) with a constant.
inline cFlowCommand VarOp(int var, int op, int value, int tenths = 0, bool zeroTime = false) {
  cFlowCommand c;
  c.nKind = kStatusOp;
  c.vecParams.assign(18, 0);
  c.vecParams[2] = var;
  c.vecParams[5] = op;
  c.vecParams[7] = value;
  c.nDuration = static_cast<std::int16_t>(tenths);
  c.bParallel = zeroTime ? 1 : 0;
  return c;
}

inline cFlowCommand Wait(int tenths) {
  cFlowCommand c;
  c.nKind = 1;
  c.nDuration = static_cast<std::int16_t>(tenths);
  return c;
}

inline cFlow Flow(int trigger, std::vector<cFlowCommand> commands, int group = 0, int id = 0) {
  cFlow f;
  f.nTrigger = static_cast<std::int8_t>(trigger);
  f.nGroup = static_cast<std::int8_t>(group);
  f.nFlowId = static_cast<std::int8_t>(id);
  f.vecCommands = std::move(commands);
  return f;
}

// A variable condition: kind 1 common, 2 stage, 3 character variable.
inline cCond VarCond(int kind, int var, int compare, int value) {
  cCond c;
  c.nKind = static_cast<std::int8_t>(kind);
  c.nVarIndex = static_cast<std::int16_t>(var);
  c.nCompare = static_cast<std::int8_t>(compare);
  c.nValue = value;
  return c;
}

// A stage character that stands still (no gravity trouble: it stands on the
// floor) with these flows.
inline cCharaData ActorDef(std::vector<cFlow> flows) {
  cCharaData d;
  d.nGraphic = 1;
  d.nMaxHP = 10;
  d.nPlacement = -1;
  d.vecFlows = std::move(flows);
  return d;
}

class EngineTest : public ::testing::Test, public StageRecords {
 public:
  RecordingScreens screens;
  RecordingSound sound;
  World world{Sources()};
  WorldScope scope{world};
  FlowSwitches switches;
  std::unique_ptr<FlowEngine> engine;

  // The hero at the left, the actor 'C' (if its flows are given) beside it,
  // on a floor; the hero gets heroFlows.
  void Build(std::vector<cFlow> actorFlows, std::vector<cFlow> heroFlows = {}, int subSteps = 1) {
    std::vector<std::string> rows(15, std::string(20, '.'));
    rows[7] = "..P.....C...........";
    rows[8] = std::string(20, '#');
    GridOptions o;
    o.nLevel = subSteps;
    o.legend.charas['C'] = ActorDef(std::move(actorFlows));
    std::string error;
    ASSERT_TRUE(BuildGridStage(stage, rows, o, &error)) << error;
    for (cCharaData& c : stage.vecCharas)
      if (c.nOperator == 0) {
        c.vecFlows = heroFlows;
        c.nMaxHP = 10;
      }
    Install(world.m_Sources);
    world.m_Services = WorldServices{&WorldServices::NoFlow(), &screens, &sound};
    engine = std::make_unique<FlowEngine>(world, switches);
    world.SetStage(0, 1);
  }

  int Step(std::uint16_t dirBits = 0, std::uint16_t buttonBits = 0) {
    PlayerInput in;
    in.nDirBits = dirBits;
    in.nButtonBits = buttonBits;
    return StepFrame(world, in);
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }

  cChara& Actor() { return world.CharaList.front(); }
  cPlayer& Hero() { return world.Hero(); }
  std::int32_t Var(cCharaBase& c, int n) { return c.m_CharaVars.at(static_cast<std::size_t>(n)); }
};

}  // namespace engine_test
