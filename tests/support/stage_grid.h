// Small stages written as text, one string per row, so that world tests
// read like the cases they check:
//   '#' a solid block, 'X' a deadly block, '.' nothing, 'P' the hero,
//   any other letter a definition given in the legend (block, character or
//   item, whichever the legend names).
// The stage runs at hit-check level 1 (one sub-step a frame) with gravity
// 1.0 unless the options say otherwise; the box sizes are a new stage's.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "data/block_data.h"
#include "data/chara_data.h"
#include "data/item_def.h"
#include "data/stage.h"

struct GridLegend {
  std::map<char, cBlockData> blocks;
  std::map<char, cCharaData> charas;
  std::map<char, cItemDef> items;
};

struct GridOptions {
  int nLevel = 1;
  double dGravity = 1.0;
  GridLegend legend;
};

// A solid (hit 1) or deadly (hit 2) block, and the hero's definition.
cBlockData GridBlock(int hit);
cCharaData GridHero();

// Fills `stage` from the rows. False (and the stage left as a new stage)
// when the rows are empty or ragged or name a letter the legend lacks;
// `error` then says why.
bool BuildGridStage(cStage& stage, const std::vector<std::string>& rows, const GridOptions& options,
                    std::string* error = nullptr);
