// Items: set-up from the stage's item box, keeping their feet when they
// grow, and placement on a tile.
#include "world/item.h"

#include <vector>

#include "data/stage.h"
#include "world/cell_size.h"
#include "world/flow_run.h"
#include "world/world.h"

namespace {

// A held item is copied into each character of its holder's group: the
// placement and up to 127 copies (a signed byte).
constexpr int kMaxHolders = 128;

// The item's own two-frame blink.
const std::vector<AnimeStepList>& ItemAnimeTable() {
  static const std::vector<AnimeStepList> table{{{0, 15, 1}, {1, 15, 1}, {kAnimeStepLoop, 0, 1}}};
  return table;
}

}  // namespace

void cItem::Setup(int key, cItemDef& def, int held, const cStage& stage) {
  if (def.nGiantScale == 0) def.nGiantScale = 1;
  m_Def = def;
  const int w = stage.nItemBoxW, h = stage.nItemBoxH;
  Bind(key, 0, 0, 0, m_Def.nGraphic, &ItemAnimeTable(), 0, kCell / 2 - w / 2, kCell / 2 - h / 2, w, h, kCell, kCell, 0,
       1, 0);
  bScrollSync = 0;
  bHeld = held;
  if (held)
    bPresent = 1;
  else
    SetGiantScale(m_Def.nGiantScale, 1);
  ExpandLoopCommands(m_Def.vecCommands, held ? kMaxHolders : 1);
}

int cItem::KeepFeetOnRescale(int newScale, int oldScale) {
  if (newScale == oldScale) return 0;
  dY -= (newScale - oldScale) * (nBaseHitH + geom.nBaseOffY);
  return ClampY(2);
}

void cItem::PlaceAtTile(int bx, int by) {
  const World& world = GetWorld();
  dX = (bx + world.ScrollX.nMargin) * kCell + geom.nBaseOffX + 0.5;
  dY = (by + world.ScrollY.nMargin) * kCell + geom.nBaseOffY;
  RescaleAnchor(m_Def.nGiantScale, 1);
  ClampX(2);
  ClampY(2);
}
