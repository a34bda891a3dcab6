// A world without a stage for the flow tests that call one operation
// directly: the real flow engine, recording fakes (the screens also count
// the view-mask rebuilds), the fixture's records as the sources (the save
// data holds the common variables, the stage the auto-scroll settings), F
// sub-steps per frame, the hero, and two characters made from plain
// definitions: `self` runs the operation and holds `target` in its first
// target slot.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "data/chara_data.h"
#include "flow/flow_engine.h"
#include "tests/support/world_fakes.h"
#include "world/chara_base.h"
#include "world/world.h"

class MaskCountingScreens : public RecordingScreens {
 public:
  int nMaskRebuilds = 0;
  const cPlayer* pMaskHero = nullptr;
  void RebuildViewMask(cPlayer& hero) override {
    ++nMaskRebuilds;
    pMaskHero = &hero;
  }
};

class FlowFixture : public ::testing::Test, public WorldFixture {
 protected:
  static constexpr int kSubSteps = 2;

  MaskCountingScreens maskScreens;
  FlowEngine engine{world};
  // Declared before self, which links to it and goes first.
  cCharaBase target;
  cCharaBase self;

  FlowFixture() {
    world.m_Services.pScreens = &maskScreens;
    records.stage.SetGameSpeed(kSubSteps);
    world.SetupMotion(records.stage);
    world.Players.emplace_back();
    world.Hero().nCtrl = 0;
    Init(self, Def());
    Init(target, Def());
    self.nCtrl = target.nCtrl = 1;  // computer-operated
    self.m_Targets[0] = &target;
  }

  static cCharaData Def(int maxHp = 100, int maxSp = 50) {
    cCharaData d;
    d.nMaxHP = maxHp;
    d.nMaxSP = maxSp;
    return d;
  }
  static void Init(cCharaBase& c, const cCharaData& def) { c.InitFromDefinition(&def, 0, 0, 0, nullptr); }

  std::int32_t& CommonVar(int n) { return records.save.vecCommonVars.at(static_cast<std::size_t>(n)); }
  std::int32_t& StageVar(int n) { return world.m_StageVars.at(static_cast<std::size_t>(n)); }
  static std::int32_t& CharaVar(cCharaBase& c, int n) { return c.m_CharaVars.at(static_cast<std::size_t>(n)); }
};
