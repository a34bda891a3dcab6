// The stage file: the current layout, old layouts, normalising, the speed
// constants, the trailer and loading for play on the loader thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "data/stage.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/record_bytes.h"
#include "tests/support/stage_file_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// The length is given explicitly because the bytes of small numbers contain zeros, at which a
// string built from a plain pointer would end.
std::string Le32(std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string F64(double v) { return std::string(reinterpret_cast<const char*>(&v), 8); }
// The stored length counts the closing zero byte: "bg" is 3, then b, g and 0. An empty string is
// the odd case, a length of 1 with no byte after it.
std::string Str(const std::string& s) {
  return s.empty() ? Le32(1) : Le32(static_cast<std::int32_t>(s.size() + 1)) + s + '\0';
}

// A stage that can be played: a palette entry of each kind, a placed block,
// a hero carrying the placed item, a layer and a text.
cStage MakePlayableStage(std::int32_t width = 30, std::int8_t heroOperator = 0) {
  cStage s;
  s.nWidth = width;
  s.nHeight = 20;
  // Level 12 gives 2 sub-steps, the value the snapshot of a loaded stage is checked for.
  s.nHitLevel = 12;
  s.vecRankFlags = {1, 0, 1, 0, 1};
  s.aRules[kRuleItems].nMarginTop = 4;
  // A new stage's palettes already hold their empty entry 0, so the entries added here get index
  // 1. The sky layer likewise comes second, after the filled layer a new stage starts with.
  s.vecPaletteBlocks.push_back(MakeBlockDef("wall", 3));
  s.vecPaletteCharas.push_back(MakeCharaDef("enemy"));
  s.vecPaletteItems.push_back(MakeItemDef("coin"));
  cBlockData floor = MakeBlockDef("floor", 2);
  floor.nColumn = 2;
  floor.nRow = 3;
  s.vecBlocks.push_back(floor);
  cCharaData hero = MakeCharaDef("hero", heroOperator);
  // Index 0 is the key below, the only placed item; normalising would turn an index past the item
  // list into -1.
  hero.nPlacement = 0;
  s.vecCharas.push_back(hero);
  s.vecItems.push_back(MakeItemDef("key"));
  cBgLayer sky;
  sky.strImage = "sky.bmp";
  sky.dScrollX = 0.25;
  s.vecBgLayers.push_back(sky);
  cTextRecord note;
  note.strText = "memo";
  s.vecTexts.push_back(note);
  return s;
}

// Written gives the stage without its version word, which only the file on disk has in front.
std::string StageFile(cStage stage) { return Le32(DATA_VERSION) + Written(stage); }

// Where the ranking-flag count of StageFile(stage) is: after the version
// and the settings record.
std::size_t RankCountOffset(cStage& stage) {
  // The qualified call writes the settings record alone, not the whole stage, so its size plus the
  // 4 version bytes is where the next part begins. The size is measured, so a change to the record
  // moves the offset with it.
  DataFile settings = DataFile::ForWriting("");
  stage.cDataRecord::Write(settings);
  return 4 + settings.Bytes().size();
}

// Gives the bytes one definition takes inside the stage's file, so a test can search for them and
// patch the file there. The context comes from the stage's own palettes, as the definition may
// refer to them.
template <class T>
std::string DefBytes(T def, const cStage& stage) {
  // Held in a named variable because the context is made from its address, and it must last until
  // the bytes are written.
  const PaletteSources lists = stage.PaletteLists();
  return DefinitionBytes(def, DefContextFor(&lists));
}

// --- hand-made files of old versions ---

// The settings that arrived after the first layouts, their first version
// and what an older file's stage gets instead (or the row it copies).
struct GatedRow {
  // The field's place in the settings record, counted from 1 in the newest layout.
  int row;
  std::int32_t since;
  std::int32_t cStage::*member;
  // Used only when copyOf is 0; that can stand for "no row" because rows start at 1.
  std::int32_t older;
  int copyOf;
};
// Two examples: row 36 is 1036 in a file of version 200 but 16 from one of 199, while row 42 is
// 1042 from version 155 on and takes row 40's 1040 before that.
const GatedRow kGated[] = {
    {25, 166, &cStage::bMusicLoop, 1, 0},           {26, 199, &cStage::bMusicContinues, 0, 0},
    {30, 183, &cStage::bStatusBar, 1, 0},           {31, 184, &cStage::bAutoResult, 0, 0},
    {33, 225, &cStage::bSecondBanner, 0, 0},        {36, 200, &cStage::nPlayerBodyW, 16, 0},
    {37, 200, &cStage::nPlayerBodyH, 24, 0},        {38, 200, &cStage::nPlayerFlyBodyW, 16, 0},
    {39, 200, &cStage::nPlayerFlyBodyH, 16, 0},     {42, 155, &cStage::nPlayerFlyHitW, 0, 40},
    {43, 155, &cStage::nPlayerFlyHitH, 0, 41},      {48, 200, &cStage::bPlayerBodyBottom, 1, 0},
    {49, 200, &cStage::bPlayerFlyBodyBottom, 0, 0}, {50, 155, &cStage::bPlayerHitBottom, 0, 0},
    {51, 155, &cStage::bPlayerFlyHitBottom, 0, 0},  {52, 200, &cStage::nPlayerBodyShow, 0, 0},
    {56, 200, &cStage::nPlayerBodyColour, 5, 0},    {60, 200, &cStage::nCharaBodyW, 16, 0},
    {61, 200, &cStage::nCharaBodyH, 30, 0},         {62, 200, &cStage::nCharaFlyBodyW, 16, 0},
    {63, 200, &cStage::nCharaFlyBodyH, 30, 0},      {66, 155, &cStage::nCharaFlyHitW, 0, 64},
    {67, 155, &cStage::nCharaFlyHitH, 0, 65},       {70, 200, &cStage::bCharaBodyBottom, 1, 0},
    {71, 200, &cStage::bCharaFlyBodyBottom, 1, 0},  {72, 155, &cStage::bCharaHitBottom, 0, 0},
    {73, 155, &cStage::bCharaFlyHitBottom, 0, 0},
};
// These rows take 8 bytes instead of 4; a row wrongly listed or left out would shift every field
// after it.
const int kDoubleRows[] = {21, 88, 89, 90, 91, 92};
// Rows whose stored value matters to normalising; every other row holds
// 1000 + its number.
const std::map<int, std::int32_t> kRowValues = {{1, 100}, {4, 50},  {9, 5},   {10, 90},
                                                {11, 5},  {12, 40}, {22, 12}, {24, 1}};

// Numbering the rows makes each value name its place, so a field read from its neighbour's row
// shows at once. The exceptions are values that normalising leaves alone, such as hit level 12,
// where 1022 would be replaced by the default.
std::int32_t RowValue(int row) {
  auto it = kRowValues.find(row);
  return it == kRowValues.end() ? 1000 + row : it->second;
}

// Builds the record as a file of that version has it: the number of fields, the fields in row
// order, then the number of strings and the strings. Rows newer than the version are left out
// altogether, so version 60 has 71 of the 98 rows and version 225 all of them.
std::string OldSettings(std::int32_t version) {
  std::string fields;
  int count = 0;
  for (int row = 1; row <= 98; ++row) {
    bool absent = false;
    for (const GatedRow& g : kGated) absent |= g.row == row && g.since > version;
    if (absent) continue;
    const bool isDouble = std::find(std::begin(kDoubleRows), std::end(kDoubleRows), row) != std::end(kDoubleRows);
    fields += isDouble ? F64(row == 21 ? 0.5 : 1000 + row) : Le32(RowValue(row));
    ++count;
  }
  // The count goes in front but is known only after the loop, and it must match the rows really
  // written.
  return Le32(count) + fields + Le32(1) + Str("note");
}

// Edge flags a file sets against a new stage's defaults (0 0 0 1 1).
std::int32_t FileEdge(int rule) { return rule < 3 ? 1 : 0; }

// Before 125 a rule has five numbers, the left edge and four margins; from 125 on it has eight,
// with three more edges after the left one. The first word is that count and the last says that no
// strings follow.
std::string OldRule(std::int32_t version, int rule) {
  if (version < 125) return Le32(5) + Le32(1) + Le32(3) + Le32(3) + Le32(3) + Le32(3) + Le32(0);
  const std::int32_t e = FileEdge(rule);
  return Le32(8) + Le32(1) + Le32(e) + Le32(e) + Le32(e) + Le32(3) + Le32(3) + Le32(3) + Le32(3) + Le32(0);
}

// Three layouts of the same layer: 5 numbers before version 61, 9 in 61 and 10 from 62 on, which
// starts with the shown flag and ends with two offsets. The pairs of 99 are old fields whose
// values must not turn up anywhere in the loaded layer.
std::string OldLayer(std::int32_t version) {
  std::string r;
  if (version < 61)
    r = Le32(5) + Le32(1) + Le32(7) + Le32(1) + Le32(99) + Le32(99);
  else if (version == 61)
    r = Le32(9) + Le32(1) + Le32(7) + Le32(1) + F64(0.25) + F64(0.5) + Le32(1) + Le32(0) + Le32(99) + Le32(99);
  else
    r = Le32(10) + Le32(0) + Le32(1) + Le32(7) + Le32(1) + F64(0.25) + F64(0.5) + Le32(1) + Le32(0) + F64(2.5) +
        F64(3.5);
  return r + Le32(1) + Str("bg");
}

// A text record has no numbers and one string.
std::string TextRec(const std::string& s) { return Le32(0) + Le32(1) + Str(s); }

// Puts the parts in the order the reader takes them: version, settings, ranking flags, rules,
// three palettes and three placed lists (all six empty), layers, texts, and the trailer from 173
// on. The parameter lets a test store a wrong trailer.
std::string OldStageFile(std::int32_t version, std::int32_t trailer = kStageTrailer) {
  std::string f = Le32(version) + OldSettings(version);
  f += Le32(5) + Le32(1) + Le32(1) + Le32(1) + Le32(1) + Le32(1);
  for (int i = 0; i < kScreenOutRuleCount; ++i) f += OldRule(version, i);
  for (int list = 0; list < 6; ++list) f += Le32(0);
  f += Le32(1) + OldLayer(version);
  f += Le32(2) + TextRec("a") + TextRec("b");
  if (version >= 173) f += Le32(trailer);
  return f;
}

using StageFileTest = StageFileFixture;

// --- the current layout ---

TEST_F(StageFileTest, WrittenStageReadsBackToTheSameBytes) {
  cStage original = MakePlayableStage();
  const std::string bytes = Written(original);
  cStage read;
  ASSERT_TRUE(ReadAll(read, bytes, DATA_VERSION));
  // Equal bytes alone would also come from a field lost on both ways, so single values are checked
  // as well.
  EXPECT_EQ(Written(read), bytes);
  EXPECT_EQ(read.vecBlocks.at(0).nColumn, 2);
  EXPECT_EQ(read.vecCharas.at(0).strName, "hero");
  EXPECT_EQ(read.vecRankFlags, (std::vector<std::int32_t>{1, 0, 1, 0, 1}));
  EXPECT_EQ(read.aRules[kRuleItems].nMarginTop, 4);
  EXPECT_EQ(read.vecBgLayers.at(1).strImage, "sky.bmp");
  EXPECT_EQ(read.vecTexts.at(0).strText, "memo");
  EXPECT_EQ(bytes.substr(bytes.size() - 4), Le32(kStageTrailer));

  // A new stage too: one filled layer, five open ranking tables, the rules.
  cStage fresh;
  const std::string freshBytes = Written(fresh);
  cStage freshRead;
  ASSERT_TRUE(ReadAll(freshRead, freshBytes, DATA_VERSION));
  EXPECT_EQ(Written(freshRead), freshBytes);
  EXPECT_EQ(freshRead.vecRankFlags, (std::vector<std::int32_t>(5, 1)));
  ASSERT_EQ(freshRead.vecBgLayers.size(), 1u);
  EXPECT_EQ(freshRead.vecBgLayers[0].bFill, 1);
  EXPECT_EQ(freshRead.vecBgLayers[0].nFillColour, 16);
  EXPECT_EQ(freshRead.aRules[kRuleCpuShots].nMarginBottom, 10);
  EXPECT_EQ(freshRead.aRules[kRulePlayerShots].bTop, 1);
  EXPECT_EQ(freshRead.aRules[kRuleStageCharas].bLeft, 0);
}

TEST_F(StageFileTest, WordBeforeEachPlacedRecordIsZeroAndAnyValueIsAccepted) {
  cStage stage = MakePlayableStage();
  const std::string bytes = Written(stage);
  // The count of 1, the word in question and the block's definition, searched for together so that
  // the match can only be the placed list.
  const std::string placed = Le32(1) + Le32(0) + DefBytes(stage.vecBlocks[0], stage);
  const std::size_t at = bytes.find(placed);
  ASSERT_NE(at, std::string::npos);
  std::string changed = bytes;
  // Skips the 4 bytes of the count. The 77 is read past and not kept, so writing the stage again
  // gives a 0 and the first bytes.
  changed.replace(at + 4, 4, Le32(77));
  cStage read;
  ASSERT_TRUE(ReadAll(read, changed, DATA_VERSION));
  EXPECT_EQ(Written(read), bytes);
}

TEST_F(StageFileTest, PaletteEntryZeroIsTheEmptyDefinitionAndListsHoldTwo) {
  cStage stage;
  stage.vecPaletteBlocks = {MakeBlockDef("zero", 5), MakeBlockDef("one", 6)};
  stage.vecPaletteCharas = {MakeCharaDef("zero"), MakeCharaDef("one")};
  std::string bytes = Written(stage);
  // The block list cut to its entry 0 alone.
  const std::string zero = DefBytes(stage.vecPaletteBlocks[0], stage);
  const std::string two = Le32(2) + zero + DefBytes(stage.vecPaletteBlocks[1], stage);
  const std::size_t at = bytes.find(two);
  ASSERT_NE(at, std::string::npos);
  // The count is lowered together with the entry taken out, which leaves a sound file with a list
  // of one; the read has to fill it up to two with an empty definition.
  bytes.replace(at, two.size(), Le32(1) + zero);

  cStage read;
  ASSERT_TRUE(ReadAll(read, bytes, DATA_VERSION));
  ASSERT_EQ(read.vecPaletteBlocks.size(), 2u);
  EXPECT_EQ(read.vecPaletteBlocks[0].nGraphic, 0);
  EXPECT_EQ(read.vecPaletteBlocks[0].strName, "");
  EXPECT_EQ(read.vecPaletteBlocks[1].strName, "");
  ASSERT_EQ(read.vecPaletteCharas.size(), 2u);
  EXPECT_EQ(read.vecPaletteCharas[0].strName, "");
  // Clearing a character's entry 0 takes its name but does not empty its lists, so the one flow
  // remains.
  EXPECT_EQ(read.vecPaletteCharas[0].vecFlows.size(), 1u);  // the lists stay as read
  EXPECT_EQ(read.vecPaletteCharas[1].strName, "one");
}

TEST_F(StageFileTest, StagePaletteTemplatesResolveInTheStageBeingLoaded) {
  cStage stage = MakePlayableStage();
  stage.vecPaletteCharas.at(1).strName = "template";
  cCharaData& hero = stage.vecCharas.at(0);
  hero.nTemplateKind = 2;
  hero.nTemplateIndex = 1;
  // All groups are switched off first so that the name is the only thing taken from the template.
  hero.vecInheritFlags.assign(cCharaData::kGroupCount, 0);
  hero.vecInheritFlags[0] = 1;  // the name
  WriteText(folder.File("t.lvl9"), StageFile(stage));

  // Were the template looked up in the stage being replaced, entry 1 would be out of range; the
  // name can only come from the palette inside the file.
  cStage live;  // its palette has no entry 1
  live.nWidth = 9;
  ASSERT_TRUE(live.Load("t.lvl9"));
  EXPECT_EQ(live.nWidth, 30);
  EXPECT_EQ(live.vecCharas.at(0).strName, "template");
  EXPECT_EQ(live.vecCharas.at(0).nTemplateKind, 2);
}

// --- old layouts ---

TEST_F(StageFileTest, OldVersionsLoadToTheValuesOfTheirLayout) {
  // Mostly pairs on both sides of a layout change, such as 124 and 125 or 199 and 200, so a limit
  // off by one version fails here.
  const std::int32_t versions[] = {60,  61,  62,  124, 125, 154, 155, 165, 166, 172, 173, 180, 181,
                                   182, 183, 184, 198, 199, 200, 224, 225, 753, 754, 814, 815};
  for (std::int32_t v : versions) {
    SCOPED_TRACE("version " + std::to_string(v));
    WriteText(folder.File("old.lvl9"), OldStageFile(v));
    cStage s;
    ASSERT_TRUE(s.Load("old.lvl9"));
    for (const GatedRow& g : kGated) {
      // A field present in the file wins, then a copied row, then the fixed value. Row 43 at
      // version 154 is absent and copies row 41, giving 1041.
      const std::int32_t expected = v >= g.since ? 1000 + g.row : g.copyOf ? 1000 + g.copyOf : g.older;
      EXPECT_EQ(s.*g.member, expected) << "row " << g.row;
    }
    // Every later field still lines up.
    EXPECT_EQ(s.nWidth, 100);
    // Width 100 would allow a limit of up to 99, so the stored 90 passes through normalising
    // unchanged.
    EXPECT_EQ(s.nLimitRight, 90);
    EXPECT_DOUBLE_EQ(s.dGravity, 0.5);
    EXPECT_EQ(s.nHitLevel, 12);
    EXPECT_EQ(s.nSubSteps, 2);
    EXPECT_EQ(s.nMusic, 1);
    EXPECT_EQ(s.nItemBoxW, 1074);
    EXPECT_EQ(s.nExtentY, 1086);
    EXPECT_EQ(s.bOnScreenOnly, 1094);
    EXPECT_EQ(s.nCpuInvincible, 1098);
    EXPECT_EQ(s.strUnusedText, "note");

    // The file stores five ones in every version; before 181 only the first three are taken and
    // the last two become 0.
    const std::vector<std::int32_t> flags =
        v < 181 ? std::vector<std::int32_t>{1, 1, 1, 0, 0} : std::vector<std::int32_t>{1, 1, 1, 1, 1};
    EXPECT_EQ(s.vecRankFlags, flags);
    for (int i = 0; i < kScreenOutRuleCount; ++i) {
      const cScreenOutRule& r = s.aRules[i];
      // Edges an old file lacks take a new stage's rule, not the last stage's.
      const std::int32_t edge = v >= 125 ? FileEdge(i) : (i < 3 ? 0 : 1);
      // The left edge is in both rule layouts, so it comes from the file even where the other
      // edges fall back to their defaults.
      EXPECT_EQ(r.bLeft, 1) << "rule " << i;
      EXPECT_EQ(r.bRight, edge) << "rule " << i;
      EXPECT_EQ(r.bBottom, edge) << "rule " << i;
      EXPECT_EQ(r.nMarginBottom, 3) << "rule " << i;
    }
    ASSERT_EQ(s.vecBgLayers.size(), 1u);
    const cBgLayer& layer = s.vecBgLayers[0];
    // The file stores 0 where a new layer has 1, so a 0 proves that the field was read and a 1
    // that the old layout left it alone.
    EXPECT_EQ(layer.bShown, v >= 62 ? 0 : 1);
    EXPECT_EQ(layer.bFill, 1);
    EXPECT_EQ(layer.nFillColour, 7);
    EXPECT_EQ(layer.bFront, 1);
    EXPECT_DOUBLE_EQ(layer.dScrollY, v >= 61 ? 0.5 : 0.1);
    EXPECT_EQ(layer.bAutoScrollX, v >= 61 ? 1 : 0);
    EXPECT_DOUBLE_EQ(layer.dOffsetY, v >= 62 ? 3.5 : 0.0);
    EXPECT_EQ(layer.strImage, "bg");
    // Texts from before 754 are filled up to 1000 entries, with the stored ones still in front;
    // later files keep their own count.
    ASSERT_EQ(s.vecTexts.size(), v < 754 ? 1000u : 2u);
    EXPECT_EQ(s.vecTexts[1].strText, "b");
    EXPECT_EQ(s.vecPaletteBlocks.size(), 2u);
    EXPECT_EQ(s.vecPaletteItems.size(), 2u);
  }
}

TEST_F(StageFileTest, TrailerIsReadFrom173AndCheckedFrom174) {
  struct Case {
    const char* what;
    std::string bytes;
    // What Load returns. It needs the trailer word to be there from 173 on, but does not judge its
    // value, so a 174 file with a wrong one still loads.
    bool loads;
    // What CheckStageTrailer returns. It fails only files it can judge: versions before 174, newer
    // ones and files too short for a version word all pass.
    bool passes;
  };
  std::string cut = StageFile(MakePlayableStage());
  // Takes one byte off the trailer, the last thing in the file, so everything before it is still
  // whole.
  cut.pop_back();
  const Case cases[] = {
      {"172 without a trailer", OldStageFile(172), true, true},
      {"173 with a wrong trailer", OldStageFile(173, 5), true, true},
      {"173 without a trailer", OldStageFile(172).replace(0, 4, Le32(173)), false, true},
      {"174 with a wrong trailer", OldStageFile(174, 5), true, false},
      {"815 cut short by one byte", cut, false, false},
      {"newer than this program", StageFile(MakePlayableStage()).replace(0, 4, Le32(999)), false, true},
      {"too short for a version", "ab", false, true},
      {"815 and nothing else", Le32(815), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(folder.File("c.lvl9"), c.bytes);
    cStage s;
    EXPECT_EQ(s.Load("c.lvl9"), c.loads);
    EXPECT_EQ(CheckStageTrailer("c.lvl9"), c.passes);
  }
  // A file that is not there passes as well, so a missing stage is not reported as a broken one.
  EXPECT_TRUE(CheckStageTrailer("missing.lvl9"));
  EXPECT_NE(Report().find("ステージファイル c.lvl9 が破損しています！"), std::string::npos);
}

TEST_F(StageFileTest, BadCountsFailTheLoadAndKeepTheStage) {
  cStage stage = MakePlayableStage();
  const std::string good = StageFile(stage);
  const std::size_t rankCount = RankCountOffset(stage);
  // Proves that the offset really points at the count of five flags before anything is written
  // over it.
  ASSERT_EQ(good.substr(rankCount, 4), Le32(5));
  const std::string placed = Le32(1) + Le32(0) + DefBytes(stage.vecBlocks[0], stage);
  const std::size_t placedCount = good.find(placed);
  ASSERT_NE(placedCount, std::string::npos);

  // Huge counts must not be believed, as the file cannot hold that many entries, and negative ones
  // must not be turned into huge sizes. Both lists have to refuse them before the live stage is
  // touched.
  const std::pair<std::size_t, std::int32_t> cases[] = {
      {rankCount, 0x7FFFFFFF}, {rankCount, -1}, {placedCount, 0x10000000}, {placedCount, -3}};
  for (const auto& [at, count] : cases) {
    SCOPED_TRACE(count);
    std::string bad = good;
    bad.replace(at, 4, Le32(count));
    WriteText(folder.File("b.lvl9"), bad);
    cStage live = MakePlayableStage(44);
    EXPECT_FALSE(live.Load("b.lvl9"));
    EXPECT_EQ(live.nWidth, 44);
    EXPECT_EQ(live.vecCharas.size(), 1u);
  }
}

// --- normalising and the simulation constants ---

TEST_F(StageFileTest, SpeedConstantsFollowTheHitCheckLevel) {
  // n is the number of sub-steps in a frame and limitStep is the limit divided by n. Level 10
  // gives 10 steps and 60 / 10 = 6 each; level 19 drops the ten, giving 9 steps that share a limit
  // of 60.
  struct Case {
    std::int32_t level, stored, n;
    double limit, limitStep;
  };
  const Case cases[] = {
      {1, 1, 1, 6.0, 6.0},
      {10, 10, 10, 60.0, 6.0},
      {11, 11, 1, 60.0, 60.0},
      {19, 19, 9, 60.0, 60.0 / 9},
      // Outside 1..19 the level is the default.
      {0, 10, 10, 60.0, 6.0},
      {-4, 10, 10, 60.0, 6.0},
      {20, 10, 10, 60.0, 6.0},
      {INT_MAX, 10, 10, 60.0, 6.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    cStage s;
    s.dGravity = 0.6;
    s.nHitLevel = c.level;
    s.Normalize();
    EXPECT_EQ(s.nHitLevel, c.stored);
    EXPECT_EQ(s.nSubSteps, c.n);
    EXPECT_DOUBLE_EQ(s.dSubSteps, c.n);
    EXPECT_DOUBLE_EQ(s.dSubSteps2, c.n * c.n);
    EXPECT_EQ(s.nSubStepsPerTenth, 6 * c.n);
    EXPECT_EQ(s.nSubSteps8, 8 * c.n);
    EXPECT_DOUBLE_EQ(s.dSpeedLimit, c.limit);
    EXPECT_DOUBLE_EQ(s.dSpeedLimitStep, c.limitStep);
    // Gravity is divided by n twice: at level 10, 0.6 / 100 = 0.006 per step.
    EXPECT_DOUBLE_EQ(s.dGravityStep, 0.6 / (c.n * c.n));
  }
}

TEST_F(StageFileTest, NormalizeRepairsOnlyTheStageItIsCalledOn) {
  // Gives the global stage 3 sub-steps, so the 2 worked out for the local stage below would show
  // if they were stored in a place both share.
  g_Stage.nHitLevel = 3;
  g_Stage.Normalize();
  cStage s;
  s.nWidth = 50;
  s.nHeight = 30;
  s.nLimitLeft = 100;
  s.nLimitRight = 100;
  s.nLimitTop = 100;
  s.nLimitBottom = 5;
  s.nHitLevel = 12;
  // One past the last track, so it has to fall back to 0; the last track itself is tried further
  // down and stays.
  s.nMusic = FlowDataEnv().nBgms;
  s.vecRankFlags = {1, 1};
  s.vecItems.resize(2);
  s.vecCharas.resize(4);
  // With two items, 0 and 1 are valid and -1 means nothing is carried. So 2 and -5 become -1, and
  // the other two stay.
  const std::int32_t placements[] = {-1, 1, 2, -5};
  for (int i = 0; i < 4; ++i) s.vecCharas[i].nPlacement = placements[i];
  s.vecPaletteBlocks.clear();
  s.Normalize();

  // Left and top keep a screen's room: 50 - 20 = 30 and 30 - 15 = 15. Right is the last column,
  // 49, and the bottom limit of 5 is already inside the map.
  EXPECT_EQ(s.nLimitLeft, 30);
  EXPECT_EQ(s.nLimitRight, 49);
  EXPECT_EQ(s.nLimitTop, 15);
  EXPECT_EQ(s.nLimitBottom, 5);
  EXPECT_EQ(s.nSubSteps, 2);
  EXPECT_EQ(g_Stage.nSubSteps, 3);
  EXPECT_EQ(s.nMusic, 0);
  EXPECT_EQ(s.vecRankFlags, (std::vector<std::int32_t>{1, 1, 0, 0, 0}));
  EXPECT_EQ(s.vecPaletteBlocks.size(), 2u);
  std::vector<std::int32_t> carried;
  for (const cCharaData& c : s.vecCharas) carried.push_back(c.nPlacement);
  EXPECT_EQ(carried, (std::vector<std::int32_t>{-1, 1, -1, -1}));

  s.nMusic = FlowDataEnv().nBgms - 1;
  s.nLimitLeft = -7;
  s.Normalize();
  EXPECT_EQ(s.nMusic, FlowDataEnv().nBgms - 1);
  EXPECT_EQ(s.nLimitLeft, -7);
  // The global stage outlives this test, so its changed hit level is put back to a new stage's.
  g_Stage = cStage();
}

TEST_F(StageFileTest, ReplayPartTakesSettingsFromTheSourceAndLeavesThisStage) {
  cStage play = MakePlayableStage(30);
  play.nLimitRight = 500;  // normalised only in what is written
  cStage source = MakePlayableStage(60);
  source.vecBgLayers.resize(3);
  source.vecRankFlags = {0, 0, 0, 0, 1};
  DataFile file = DataFile::ForWriting("");
  // The width, layers and ranking flags come from the source and the characters from the stage
  // being written. The limit of 500 must stay in the stage itself, as saving a replay may not
  // alter the game in progress.
  play.WriteReplayPart(file, source);
  EXPECT_EQ(play.nLimitRight, 500);

  cStage read;
  ASSERT_TRUE(ReadAll(read, file.Bytes(), DATA_VERSION));
  EXPECT_EQ(read.nWidth, 60);
  EXPECT_EQ(read.vecBgLayers.size(), 3u);
  EXPECT_EQ(read.vecRankFlags, source.vecRankFlags);
  EXPECT_EQ(read.vecCharas.at(0).strName, "hero");
}

// --- loading for play ---

constexpr UINT kPing = WM_USER + 7;
// A window procedure is a plain function and cannot capture the fixture, so the thread it ran on
// is left here.
std::atomic<DWORD> pingThread{0};

// Adding the argument to 40 ties the answer to the message sent: a ping with 2 must give 42, while
// anything else gives 0.
LRESULT AnswerPing(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message != kPing) return 0;
  pingThread = GetCurrentThreadId();
  return 40 + static_cast<LRESULT>(wParam);
}

class LoadForPlayTest : public StageFileTest {
 protected:
  void SetUp() override {
    StageFileTest::SetUp();
    g_Stage = cStage();
    g_StageSnapshot = cStage();
    // The window belongs to the thread that creates it, here the one that later calls
    // LoadStageForPlay. A send from another thread therefore waits until that caller serves it.
    m_window = CreateWindowHandle(AnswerPing, nullptr);
  }
  void TearDown() override {
    // The hook holds a pointer to this fixture, so it has to be gone before the fixture is
    // destroyed.
    SetStageLoaderHook(nullptr);
    DestroyWindow(m_window);
    g_Stage = cStage();
    g_StageSnapshot = cStage();
    StageFileTest::TearDown();
  }
  // Holds the loader until `release` is ready (bounded, so a fault fails
  // instead of hanging).
  void HoldLoaderUntil(std::shared_future<void> release) {
    SetStageLoaderHook([this, release] {
      m_loaderThread = GetCurrentThreadId();
      m_released = release.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    });
  }
  HWND m_window = nullptr;
  // Written on the loader's thread and read on the test's, hence atomic.
  std::atomic<DWORD> m_loaderThread{0};
  std::atomic<bool> m_released{false};
};

TEST_F(LoadForPlayTest, LoadsOnItsThreadWhileTheCallerServesASend) {
  WriteText(folder.File("s.lvl9"), StageFile(MakePlayableStage(33)));
  std::promise<void> sent;
  // Closes a ring: the loader waits for the send to finish, and the send waits for the calling
  // thread to answer. Only a caller that serves sends while it waits for the loader gets out of
  // it; otherwise m_released ends up false.
  HoldLoaderUntil(sent.get_future().share());
  LRESULT answer = 0;
  std::thread sender([&] {
    answer = SendMessageA(m_window, kPing, 2, 0);
    sent.set_value();
  });
  const bool loaded = LoadStageForPlay("s.lvl9", false, &g_StageSnapshot);
  // Joined before answer is read, since the sender thread writes that plain variable.
  sender.join();

  EXPECT_TRUE(m_released);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(pingThread, GetCurrentThreadId());
  EXPECT_NE(m_loaderThread, GetCurrentThreadId());
  EXPECT_EQ(g_Stage.nWidth, 33);
  EXPECT_EQ(g_Stage.bLoaded, 1);
  EXPECT_EQ(g_Stage.g_StageFileName, "s.lvl9");
  EXPECT_EQ(g_Stage.bResolveNewest, 0);
  EXPECT_EQ(g_Stage.vecCharas.size(), 1u);
  // The snapshot holds the settings as loaded and no definitions.
  EXPECT_EQ(g_StageSnapshot.nWidth, 33);
  EXPECT_EQ(g_StageSnapshot.nSubSteps, 2);
  // The filled layer of a new stage and the sky.
  EXPECT_EQ(g_StageSnapshot.vecBgLayers.size(), 2u);
  EXPECT_EQ(g_StageSnapshot.vecTexts.size(), 1u);
  EXPECT_EQ(g_StageSnapshot.vecRankFlags, (std::vector<std::int32_t>{1, 0, 1, 0, 1}));
  EXPECT_EQ(g_StageSnapshot.aRules[kRuleItems].nMarginTop, 4);
  EXPECT_TRUE(g_StageSnapshot.vecCharas.empty());
  EXPECT_TRUE(g_StageSnapshot.vecPaletteBlocks.empty());
  EXPECT_TRUE(TakePosted().empty());
}

TEST_F(LoadForPlayTest, QuitWhileWaitingIsPassedOnAfterTheLoaderEnded) {
  WriteText(folder.File("s.lvl9"), StageFile(MakePlayableStage(33)));
  std::promise<void> posted;
  HoldLoaderUntil(posted.get_future().share());
  // Taken here because inside the lambda it would be the id of the quitter's own thread.
  const DWORD caller = GetCurrentThreadId();
  std::thread quitter([&] {
    PostThreadMessageA(caller, WM_QUIT, 3, 0);
    posted.set_value();
  });
  // The quit is posted before the loader may go on, so it surely arrives during the wait. The call
  // then returns false although the stage did load.
  EXPECT_FALSE(LoadStageForPlay("s.lvl9", false, &g_StageSnapshot));
  quitter.join();
  EXPECT_EQ(g_Stage.bLoaded, 1);  // it ran to its end
  MSG msg;
  // The quit taken off the queue during the wait has to be there again, with its exit code 3, or
  // the program's main loop would never see it.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(LoadForPlayTest, FailuresLeaveTheLiveStageAsItWas) {
  WriteText(folder.File("good.lvl9"), StageFile(MakePlayableStage(33)));
  ASSERT_TRUE(LoadStageForPlay("good.lvl9", false, &g_StageSnapshot));

  // The bad files say width 50 and the live stage has 33, so anything taken over from them would
  // show.
  std::string cut = StageFile(MakePlayableStage(50));
  cut.pop_back();
  std::string newer = StageFile(MakePlayableStage(50));
  newer.replace(0, 4, Le32(DATA_VERSION + 1));
  cStage counted = MakePlayableStage(50);
  std::string badCount = StageFile(counted);
  badCount.replace(RankCountOffset(counted), 4, Le32(-1));
  struct Case {
    const char* name;
    std::string bytes;  // empty: no file
    const char* message;
    bool closes;
  };
  // Only the cut file counts as broken, because its trailer is damaged. The one with a bad count
  // still ends in a good trailer and gets the general message, as do the missing and the newer
  // file.
  const Case cases[] = {
      {"missing.lvl9", "", "ステージファイル missing.lvl9 の読み込みに失敗しました！", false},
      {"cut.lvl9", cut, "ステージファイル cut.lvl9 が破損しています！", true},
      {"newer.lvl9", newer, "ステージファイル newer.lvl9 の読み込みに失敗しました！", false},
      {"count.lvl9", badCount, "ステージファイル count.lvl9 の読み込みに失敗しました！", false},
  };
  // A file the player chose closes nothing.
  for (const BadStageFile bad : {BadStageFile::kClose, BadStageFile::kKeepRunning}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      if (!c.bytes.empty()) WriteText(folder.File(c.name), c.bytes);
      // Emptied for each case, so the message found below was written by this load and not by an
      // earlier one.
      WriteText(folder.File("Report_Game.txt"), "");
      EXPECT_FALSE(LoadStageForPlay(c.name, false, &g_StageSnapshot, bad));
      EXPECT_NE(Report().find(c.message), std::string::npos);
      const bool closes = c.closes && bad == BadStageFile::kClose;
      EXPECT_EQ(TakePosted(), closes ? std::vector<UINT>{WM_CLOSE} : std::vector<UINT>{});
      EXPECT_EQ(g_Stage.nWidth, 33);
      EXPECT_EQ(g_Stage.vecCharas.size(), 1u);
      EXPECT_EQ(g_StageSnapshot.nWidth, 33);
    }
  }
}

TEST_F(LoadForPlayTest, StageWithoutAHeroIsRefused) {
  // The operator 1 makes the only character something other than a hero; the file itself is sound.
  WriteText(folder.File("nohero.lvl9"), StageFile(MakePlayableStage(33, 1)));
  const struct {
    BadStageFile bad;
    std::vector<UINT> posted;
  } cases[] = {{BadStageFile::kClose, {WM_CLOSE}}, {BadStageFile::kKeepRunning, {}}};
  for (const auto& c : cases) {
    WriteText(folder.File("Report_Game.txt"), "");
    EXPECT_FALSE(LoadStageForPlay("nohero.lvl9", false, &g_StageSnapshot, c.bad));
    EXPECT_NE(Report().find("主人公が配置されていないのでプレイできません！"), std::string::npos);
    EXPECT_EQ(TakePosted(), c.posted);
    // 0 is the width of the new stage set up before the test, so the snapshot was never filled
    // from the file's 33.
    EXPECT_EQ(g_StageSnapshot.nWidth, 0);  // not taken
  }
}

TEST_F(LoadForPlayTest, ResolveNewestOpensTheHighestNumberedFile) {
  WriteText(folder.File("s.lvl9_700"), StageFile(MakePlayableStage(70)));
  WriteText(folder.File("s.lvl9_815"), StageFile(MakePlayableStage(81)));
  // Of the two numbered files the one ending in 815 is opened, and its full name is what the stage
  // remembers. The snapshot may be null when the caller wants none.
  ASSERT_TRUE(LoadStageForPlay("s.lvl9", true, nullptr));
  EXPECT_EQ(g_Stage.nWidth, 81);
  EXPECT_EQ(g_Stage.g_StageFileName, "s.lvl9_815");
  EXPECT_EQ(g_Stage.bResolveNewest, 1);

  const std::string before = Report();
  // No numbered file exists for this name. The load fails without a line in the report, unlike a
  // missing file opened by its exact name.
  EXPECT_FALSE(LoadStageForPlay("t.lvl9", true, nullptr));
  EXPECT_EQ(Report(), before);  // no message
  EXPECT_EQ(g_Stage.nWidth, 81);
}

}  // namespace
