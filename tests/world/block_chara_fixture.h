// The fixture of the block character tests: an open 20 x 15 block stage,
// block characters placed by their rectangle, and a walker (or hero) with
// the position it had when the sub-step began.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/stage.h"
#include "tests/support/stage_grid.h"
#include "tests/support/world_fakes.h"
#include "world/block_chara.h"
#include "world/world.h"

class BlockChara : public ::testing::Test {
 protected:
  // 20 x 15 blocks, open: the stage spans 320..959 across and 320..799 down.
  static std::vector<std::string> OpenRows() { return std::vector<std::string>(15, std::string(20, '.')); }

  static void Place(cGameObj& o, double x, double y, int w, int h) {
    o.nHitW = o.nBaseHitW = w;
    o.nHitH = o.nBaseHitH = h;
    o.dX = x;
    o.dY = y;
    o.ClampX(2);
    o.ClampY(2);
  }

  static cDblRect RectOf(const cGameObj& o) { return {o.dX, o.dY, o.dX2, o.dY2}; }

  WorldFixture f;
  cStage stage;
  cChara walker;  // key 1, computer controlled, 32 x 32

  void SetUp() override { Load(OpenRows()); }

  void Load(const std::vector<std::string>& rows) {
    std::string error;
    ASSERT_TRUE(BuildGridStage(stage, rows, {}, &error)) << error;
    f.Load(stage);
    f.world.ScrollX.Clamp();
    f.world.ScrollY.Clamp();
  }

  cChara& AddBlock(int key, double x, double y, int w, int h, double vx = 0, double vy = 0) {
    cChara& b = f.world.CharaList.emplace_back();
    b.nKey = key;
    b.nCtrl = 1;
    b.m_Def.bBlockChara = 1;
    f.world.CharaList.UpdateBlockStatus(b);
    b.bPresent = 1;
    b.m_bFalling = 0;
    Place(b, x, y, w, h);
    b.dVX = vx;
    b.dVY = vy;
    b.SavePrevRect();
    return b;
  }

  // The walker was at (prevX, prevY) when the sub-step began and is at (x, y).
  void Walker(double prevX, double prevY, double x, double y) { Mover(walker, 1, 1, prevX, prevY, x, y); }

  static void Mover(cCharaBase& c, int key, int ctrl, double prevX, double prevY, double x, double y) {
    c.nKey = key;
    c.nCtrl = ctrl;
    c.bPresent = 1;
    c.m_bFalling = 0;
    Place(c, prevX, prevY, 32, 32);
    c.SavePrevRect();
    Place(c, x, y, 32, 32);
  }

  cPlayer& Hero(double prevX, double prevY, double x, double y) {
    f.world.Players.emplace_back();
    cPlayer& h = f.world.Players.back();
    Mover(h, 0, 0, prevX, prevY, x, y);
    return h;
  }

  std::vector<FiredTrigger>& Fired() { return f.flow.fired; }
};
