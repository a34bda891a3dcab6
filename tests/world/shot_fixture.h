// The fixture of the shot and sword tests: an open 20 x 15 block stage with
// the view at 320, 320, the hero and characters placed by their screen
// centre, and sword types made by each test in the fixture's database.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/database.h"
#include "data/resource_records.h"
#include "data/stage.h"
#include "tests/support/stage_grid.h"
#include "tests/support/world_fakes.h"
#include "world/shot.h"
#include "world/world.h"

class Shots : public ::testing::Test, public WorldFixture {
 protected:
  // 20 x 15 blocks; the view at 320, 320; map 1280 x 1120 dots.
  static std::vector<std::string> OpenRows() { return std::vector<std::string>(15, std::string(20, '.')); }

  // A character whose screen centre is (cx, cy), present and on screen.
  static void PlaceAtCentre(cCharaBase& c, int cx, int cy) {
    c.geom.nRectW = c.geom.nRectH = 32;
    c.geom.nScrX1 = cx - 16, c.geom.nScrY1 = cy - 16;
    c.geom.nScrX2 = cx + 15, c.geom.nScrY2 = cy + 15;
    c.bPresent = c.bOnScreen = 1;
  }

  cStage& stage = records.stage;

  void SetUp() override {
    records.database.vecSwordTypes.clear();  // each test makes the types it uses
    Load(1);
  }

  void Load(int level, const std::vector<std::string>& rows = OpenRows(), const GridLegend& legend = {}) {
    GridOptions options;
    options.nLevel = level;
    options.legend = legend;
    std::string error;
    ASSERT_TRUE(BuildGridStage(stage, rows, options, &error)) << error;
    stage.nPlayerShotW = 8, stage.nPlayerShotH = 6;
    stage.nCpuShotW = 12, stage.nCpuShotH = 10;
    WorldFixture::Load(stage);
    world.ScrollX.Clamp();
    world.ScrollY.Clamp();
    world.m_CharaGroups.assign(World::kGroups, {});
    world.m_ShotGroups.assign(World::kGroups, {});
  }

  cPlayer& Hero() {
    if (world.Players.empty()) {
      cPlayer& h = world.Players.emplace_back();
      h.nKey = 0;
      h.nGroup = 0;
      h.bFacingRight = 1;
      world.m_CharaGroups[0].push_back(&h);
    }
    return world.Players.front();
  }

  cChara& AddChara(int key, int group, int cx, int cy) {
    cChara& c = world.CharaList.emplace_back();
    c.nKey = key;
    c.nCtrl = 1;
    c.nGroup = group;
    PlaceAtCentre(c, cx, cy);
    world.m_CharaGroups[static_cast<std::size_t>(group)].push_back(&c);
    return c;
  }

  // A shot block moving by kind `kind` at `speed` tenths of a dot a frame,
  // with its three movement parameters.
  static cEdShot Block(int kind, int speed, int p1 = 0, int p2 = 0, int p3 = 0) {
    cEdShot b;
    b.nMoveType = static_cast<std::int8_t>(kind);
    b.nSpeed = static_cast<std::int16_t>(speed);
    b.nMoveParam[0] = static_cast<std::int16_t>(p1);
    b.nMoveParam[1] = static_cast<std::int16_t>(p2);
    b.nMoveParam[2] = static_cast<std::int16_t>(p3);
    b.bOwnerSide = 0;
    return b;
  }
  // From (400, 400) at (vx, vy) dots a frame.
  static cShotSpawn Spawn(double vx, double vy) {
    cShotSpawn s;
    s.nX = s.nY = 400;
    s.dVX = vx, s.dVY = vy;
    s.dSpeed = std::sqrt(vx * vx + vy * vy);
    return s;
  }
  void SetupShot(cShot& shot, cEdShot block, const cShotSpawn& spawn) {
    shot.Setup(7, Hero(), kShotKindShot, block, spawn);
  }
  // Update and the moves of the shot pass; the update's result.
  int Step(cShot& shot) {
    const int end = shot.Update();
    if (end) return end;
    shot.ApplyGravity();
    shot.MoveShotY();
    shot.MoveShotX();
    return 0;
  }

  void AddSwordType(std::vector<cSwordFrame> frames) {
    cSwordTypeDef t;
    t.vecFrames = std::move(frames);
    records.database.vecSwordTypes.push_back(t);
  }
};
