/*
 * Turns rows of text into a stage, one cell per character. BuildGridStage checks the shape of the
 * rows, then hands each character to PlaceSymbol, which appends a positioned definition to the
 * block, character or item list. The work happens on a local stage, copied to the caller's only
 * once every symbol has been placed.
 */
#include "tests/support/stage_grid.h"

namespace {

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Takes the definition by value, so a legend entry used for many cells keeps its own column and
// row.
template <class T>
T Placed(T def, int col, int row) {
  def.nColumn = static_cast<std::int16_t>(col);
  def.nRow = static_cast<std::int16_t>(row);
  return def;
}

// Places the legend's definition of the symbol, if that part of the legend
// names it.
template <class T>
bool PlaceFromLegend(std::vector<T>& into, const std::map<char, T>& legend, char symbol, int col, int row) {
  const auto it = legend.find(symbol);
  if (it == legend.end()) return false;
  into.push_back(Placed(it->second, col, row));
  return true;
}

// Puts one symbol's definition on the stage; false for an unknown symbol.
bool PlaceSymbol(cStage& stage, char symbol, int col, int row, const GridLegend& legend) {
  switch (symbol) {
    case '.': return true;
    case '#': stage.vecBlocks.push_back(Placed(GridBlock(1), col, row)); return true;
    case 'X': stage.vecBlocks.push_back(Placed(GridBlock(2), col, row)); return true;
    case 'P': stage.vecCharas.push_back(Placed(GridHero(), col, row)); return true;
    default: break;
  }
  // The fixed symbols above win over the legend. Its maps are tried in the order blocks,
  // characters, items, and a letter found in two of them places only the first.
  return PlaceFromLegend(stage.vecBlocks, legend.blocks, symbol, col, row) ||
         PlaceFromLegend(stage.vecCharas, legend.charas, symbol, col, row) ||
         PlaceFromLegend(stage.vecItems, legend.items, symbol, col, row);
}

}  // namespace

cBlockData GridBlock(int hit) {
  cBlockData block;
  block.nGraphic = 1;
  block.nHit = static_cast<std::int8_t>(hit);
  return block;
}

cCharaData GridHero() {
  cCharaData hero;
  hero.nGraphic = 1;
  hero.nOperator = 0;
  hero.nGroup = 0;
  hero.nFacing = 1;
  return hero;
}

bool BuildGridStage(cStage& stage, const std::vector<std::string>& rows, const GridOptions& options,
                    std::string* error) {
  // Reset before the checks, so a failed call leaves none of the caller's earlier contents behind.
  stage.SetDefaults();
  if (rows.empty() || rows[0].empty()) return Fail(error, "no rows");
  const std::size_t width = rows[0].size();
  for (const std::string& r : rows)
    if (r.size() != width) return Fail(error, "ragged rows");
  cStage built;
  built.SetDefaults();
  built.nWidth = static_cast<std::int32_t>(width);
  built.nHeight = static_cast<std::int32_t>(rows.size());
  built.dGravity = options.dGravity;
  for (int row = 0; row < static_cast<int>(rows.size()); ++row)
    for (int col = 0; col < static_cast<int>(width); ++col) {
      const char symbol = rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
      if (!PlaceSymbol(built, symbol, col, row, options.legend))
        return Fail(error, std::string("unknown symbol '") + symbol + "'");
    }
  built.SetGameSpeed(options.nLevel);
  stage = built;
  return true;
}
