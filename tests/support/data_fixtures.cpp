/*
 * Builds minimal block, character and item definitions by setting a few fields and leaving the
 * rest at their defaults. Character definitions get their one flow from the wait-flow builder. The
 * palette builder appends one of each kind, so entries a new palette already holds stay in front.
 */
#include "tests/support/data_fixtures.h"

#include "data/command_labels.h"

cBlockData MakeBlockDef(const std::string& name, std::int16_t graphic) {
  cBlockData b;
  b.strName = name;
  b.nGraphic = graphic;
  b.nHit = 1;
  return b;
}

cFlow MakeWaitFlow(std::int16_t tenths) {
  cFlow f;
  cFlowCommand wait;
  wait.nFamily = 0;
  wait.nKind = kCmdWait;
  wait.nDuration = tenths;
  f.vecCommands.push_back(wait);
  return f;
}

cCharaData MakeCharaDef(const std::string& name, std::int8_t op, std::int16_t waitTenths) {
  cCharaData c;
  c.strName = name;
  c.nOperator = op;
  c.nGraphic = 1;
  c.vecFlows.push_back(MakeWaitFlow(waitTenths));
  return c;
}

cItemDef MakeItemDef(const std::string& name, std::int32_t sound) {
  cItemDef i;
  i.strName = name;
  i.nGraphic = 1;
  cFlowCommand play;
  play.nFamily = 1;
  // Item commands number their kinds from kItemKindOffset, so the shared constant is shifted down.
  play.nKind = kCmdSound - kItemKindOffset;
  play.vecParams = {sound};
  i.vecCommands.push_back(play);
  return i;
}

cCommonPalette MakeCommonPalette() {
  cCommonPalette p;
  p.vecBlocks.push_back(MakeBlockDef("ブロック"));
  p.vecCharas.push_back(MakeCharaDef("キャラ"));
  p.vecItems.push_back(MakeItemDef("アイテム"));
  return p;
}

bool WriteCommonPaletteFile(std::string_view path, cCommonPalette& palette) { return palette.SaveToFile(path); }
