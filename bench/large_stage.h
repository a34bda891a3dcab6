// The large stage both stage benchmarks build: every tile but the hero's
// holds one of four blocks, each named like a palette's and with the fields
// an editor sets, and one hero stands on the map.
#pragma once

#include <cstdint>
#include <string>

#include "data/stage.h"

inline void FillLargeStage(cStage& stage, int width, int height) {
  stage.nWidth = width;
  stage.nHeight = height;
  stage.dGravity = 1.0;
  cCharaData hero;
  hero.nGraphic = 1;
  hero.nOperator = 0;
  hero.nGroup = 0;
  stage.vecCharas.push_back(hero);
  stage.vecBlocks.reserve(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (x == 0 && y == 0) continue;
      cBlockData b;
      const int kind = (x + y) % 4;
      b.nGraphic = static_cast<std::int16_t>(1 + kind);
      b.nHit = static_cast<std::int8_t>(kind == 3 ? 2 : 1);
      b.nStandEffect = static_cast<std::int8_t>(kind == 2 ? 3 : 0);
      b.nStandValue = kind == 2 ? 50 : 0;
      b.bFrontLayer = static_cast<std::int8_t>(kind == 1);
      b.strName = "block of kind " + std::to_string(kind);
      b.nColumn = static_cast<std::int16_t>(x);
      b.nRow = static_cast<std::int16_t>(y);
      stage.vecBlocks.push_back(b);
    }
}
