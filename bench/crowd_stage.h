// The pieces of the benchmarks' scripted crowds: solid blocks and walkers
// that the scripted flow engine steers (awake wherever they are).
#pragma once

#include <cstdint>

#include "data/stage.h"
#include "tests/support/scripted_flow.h"

// A new stage of that size in blocks, with a gravity of 1.
inline void StartCrowdStage(cStage& stage, int width, int height) {
  stage.SetDefaults();
  stage.nWidth = width;
  stage.nHeight = height;
  stage.dGravity = 1.0;
}

inline cBlockData SolidBlock(int col, int row) {
  cBlockData b;
  b.nGraphic = 1;
  b.nHit = 1;
  b.nColumn = static_cast<std::int16_t>(col);
  b.nRow = static_cast<std::int16_t>(row);
  return b;
}

inline cCharaData ScriptedWalker(int col, int row, int group) {
  cCharaData c;
  c.nGraphic = 1;
  c.nGroup = static_cast<std::int8_t>(group);
  c.nFacing = static_cast<std::int8_t>(col % 2);
  c.nMaxHP = 1000;
  c.nBodyPower = 1;
  c.nActiveRange = 3;
  c.nPlacement = -1;
  c.nColumn = static_cast<std::int16_t>(col);
  c.nRow = static_cast<std::int16_t>(row);
  c.vecFlows.push_back(ScriptedFlow());
  return c;
}
