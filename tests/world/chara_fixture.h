// The fixture of the character tests: a world at n sub-steps per frame with
// the stage gravity G, and characters built from a plain definition.
#pragma once

#include <gtest/gtest.h>

#include "data/stage.h"
#include "tests/support/world_fakes.h"
#include "world/chara_base.h"
#include "world/world.h"

class CharaBaseTest : public ::testing::Test, public WorldFixture {
 protected:
  void SetUp() override { SetMotion(1, 1.0); }

  void SetMotion(int n, double gravity) {
    cStage stage;
    stage.dGravity = gravity;
    stage.SetGameSpeed(n);
    world.SetupMotion(stage);
    world.ScrollX.nMargin = world.ScrollY.nMargin = cScrollAxis::kMarginBlocks;
  }

  static cCharaData Def(int maxHp = 10, int maxSp = 0) {
    cCharaData d;
    d.nMaxHP = maxHp;
    d.nMaxSP = maxSp;
    return d;
  }

  // A character with a 32 x 32 drawing rectangle whose screen rectangle
  // equals its world rectangle (scroll 0, offsets 0, walking).
  static void PlaceBox(cCharaBase& c, double x, double y, int facingRight = 1) {
    c.dX = x;
    c.dY = y;
    c.nHitW = c.nHitH = 32;
    c.dX2 = x + 31;
    c.dY2 = y + 31;
    c.geom.nRectW = c.geom.nRectH = 32;
    c.bFacingRight = facingRight;
  }

  cPlayer& AddHero() {
    world.Players.emplace_back();
    world.Players.back().nCtrl = 0;
    return world.Players.back();
  }
};
