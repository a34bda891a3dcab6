// Placed blocks of the common form are read in one go and checked as they
// are read; every stage must load exactly as the general read loads it, in
// every data version, and every broken file must fail on both alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "data/stage.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/record_bytes.h"
#include "tests/support/stage_file_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// A block's every read value: its registered fields and name, its position,
// flags and conditions.
std::string BlockImage(cBlockData& b) {
  std::string out;
  for (const cFieldDesc& d : b.FieldDescs())
    out.append(static_cast<const char*>(d.pointer), static_cast<std::size_t>(d.count) * d.size);
  out += '|' + b.strName + '|';
  out.append(reinterpret_cast<const char*>(&b.nColumn), 2).append(reinterpret_cast<const char*>(&b.nRow), 2);
  out.append(reinterpret_cast<const char*>(b.vecInheritFlags.data()), b.vecInheritFlags.size());
  out += '|' + std::to_string(b.vecConds.size());
  for (cCond& c : b.vecConds) out += Written(c);
  return out;
}

std::vector<std::string> BlockImages(std::vector<cBlockData>& list) {
  std::vector<std::string> out;
  for (cBlockData& b : list) out.push_back(BlockImage(b));
  return out;
}

struct ReadResult {
  bool broken = false;
  std::size_t remaining = 0;
  std::vector<std::string> blocks;  // placed, then the palette's
  std::string written;              // the whole stage as it writes
};

ReadResult ReadResultOf(cStage& stage, const DataFile& f) {
  ReadResult r{f.IsBroken(), f.Remaining(), BlockImages(stage.vecBlocks), {}};
  for (const std::string& b : BlockImages(stage.vecPaletteBlocks)) r.blocks.push_back(b);
  if (!r.broken) r.written = Written(stage);
  return r;
}

// `file`: a stage file with its version word.
ReadResult ReadStage(const std::string& file, bool reference) {
  std::int32_t version = 0;
  std::memcpy(&version, file.data(), 4);
  DataFile f = DataFile::ForReading(file.substr(4), version);
  cStage stage;
  if (reference)
    stage.ReadReference(f);
  else
    stage.Read(f);
  return ReadResultOf(stage, f);
}

// The same file read from the disk through a window of `window` bytes.
ReadResult ReadThroughWindow(const std::string& file, std::size_t window) {
  DataFile f = ThroughAWindow(file, window);
  cStage stage;
  stage.Read(f);
  return ReadResultOf(stage, f);
}

void ExpectSameResult(const ReadResult& got, const ReadResult& want) {
  EXPECT_EQ(got.broken, want.broken);
  EXPECT_EQ(got.remaining, want.remaining);
  EXPECT_EQ(got.blocks, want.blocks);
  EXPECT_EQ(got.written, want.written);
}

// `sound`: the file must load (a broken one must only fail on both).
void ExpectSameRead(const std::string& file, bool sound = false) {
  const ReadResult plain = ReadStage(file, false);
  const ReadResult reference = ReadStage(file, true);
  EXPECT_EQ(plain.broken, reference.broken);
  if (sound) {
    EXPECT_FALSE(plain.broken);
  }
  if (plain.broken || reference.broken) return;
  ExpectSameResult(plain, reference);
}

// A block whose every registered field holds its own value, none of which
// the checks change: a field read into its neighbour's place shows.
cBlockData EveryFieldSet() {
  cBlockData b = MakeBlockDef("every field", 0x1234);
  std::int8_t next = 10;
  for (std::int8_t* byte : {&b.nCondMode, &b.bAppearOnce, &b.nGraphicSource, &b.bFrontLayer, &b.bNotDrawn,
                            &b.bMarkDisplay, &b.nHit, &b.nPassThrough, &b.nStandEffect, &b.bProtected})
    *byte = next++;
  b.nTemplateKind = 5;  // names no palette: the reference is kept
  b.nItemSource = 6;    // the same
  b.nTemplateIndex = 0x2345;
  b.nGraphicSub = 0x3456;
  b.nMark = 0x4567;
  b.nStandValue = 0x56789ABC;
  b.nItemIndex = 0x6789;
  return b;
}

cBlockData Placed(cBlockData b, std::int16_t column, std::int16_t row) {
  b.nColumn = column;
  b.nRow = row;
  return b;
}

// Blocks of every kind the reads tell apart: names short, long, empty and
// with carriage returns; templates of both palettes, in and out of range;
// item references the padded item palette holds and ones it does not; empty
// chips; the shot sheet; flag lists short, long and empty; conditions; every
// field its own value.
cStage VariedStage(std::size_t paletteItems) {
  cStage s;
  s.nWidth = 40;
  s.nHeight = 20;
  s.vecPaletteBlocks.push_back(MakeBlockDef("wall", 3));
  s.vecPaletteBlocks.push_back(MakeBlockDef("spikes", 4));
  s.vecPaletteBlocks[2].nHit = 2;
  s.vecPaletteItems.resize(paletteItems);
  s.vecCharas.push_back(MakeCharaDef("hero", 0));
  std::int16_t column = 0;
  auto add = [&s, &column](cBlockData b) { s.vecBlocks.push_back(Placed(std::move(b), column++, 3)); };
  add(MakeBlockDef("block of kind 0", 1));
  add(MakeBlockDef("", 2));
  add(MakeBlockDef("a name far longer than any short string holds inside itself", 5));
  add(MakeBlockDef("carriage\r\nreturn", 6));
  for (std::int8_t kind : {1, 2, 3}) {
    for (std::int16_t index : {0, 1, 2, 9, -1}) {
      cBlockData b = MakeBlockDef("templated", 7);
      b.nTemplateKind = kind;
      b.nTemplateIndex = index;
      b.vecInheritFlags.assign(cBlockData::kGroupCount, 0);
      b.vecInheritFlags[2] = 1;  // the chip
      b.vecInheritFlags[6] = 1;  // the hit
      add(b);
    }
  }
  for (std::int8_t source : {0, 1, 2, 3}) {
    for (std::int16_t index : {0, 1, 2, 3, -2}) {
      cBlockData b = MakeBlockDef("holds an item", 8);
      b.nItemSource = source;
      b.nItemIndex = index;
      add(b);
    }
  }
  cBlockData empty = MakeBlockDef("empty chip", 0);
  empty.bProtected = 1;
  add(empty);
  cBlockData shot = MakeBlockDef("shot", 118);
  shot.nGraphicSource = 3;
  add(shot);
  add(EveryFieldSet());
  for (std::size_t flags : {0, 3, 20}) {
    cBlockData b = MakeBlockDef("flags", 9);
    b.vecInheritFlags.assign(flags, 1);
    add(b);
  }
  cBlockData gated = MakeBlockDef("gated", 10);
  gated.vecConds.resize(2);
  gated.vecConds[1].nKind = 1;
  gated.vecConds[1].nValue = 12;
  add(gated);
  add(MakeBlockDef("last", 11));
  return s;
}

// A placed list as a stage file holds it: the count, then per entry an
// ignored word and the definition.
template <class T>
void WritePlaced(std::vector<T>& list, DataFile& f, const DefContext& ctx) {
  f.WriteInt32(static_cast<std::int32_t>(list.size()));
  for (T& d : list) {
    f.WriteInt32(0);
    d.Write(f, ctx);
  }
}

// The stage as a file of `version`, written in that version's layout
// piece by piece, without the writer's normalising: item references and
// palettes stand in the file as the stage holds them.
std::string FileOfVersion(cStage stage, std::int32_t version) {
  const std::int32_t current = g_nDataVersion;
  g_nDataVersion = version;
  DataFile f = DataFile::ForWriting("");
  f.WriteInt32(version);
  stage.cDataRecord::Write(f);
  WriteIntList(stage.vecRankFlags, f);
  for (cScreenOutRule& rule : stage.aRules) rule.Write(f);
  const PaletteSources lists = stage.PaletteLists();
  const DefContext ctx = DefContextFor(&lists);
  WriteDefinitions(stage.vecPaletteBlocks, f, ctx);
  WriteDefinitions(stage.vecPaletteCharas, f, ctx);
  WriteDefinitions(stage.vecPaletteItems, f, ctx);
  WritePlaced(stage.vecBlocks, f, ctx);
  WritePlaced(stage.vecCharas, f, ctx);
  WritePlaced(stage.vecItems, f, ctx);
  WriteRecordList(stage.vecBgLayers, f);
  WriteRecordList(stage.vecTexts, f);
  if (version >= 173) f.WriteInt32(kStageTrailer);
  g_nDataVersion = current;
  return f.Bytes();
}

// The bytes of the placed block list in FileOfVersion(stage, current).
std::string PlacedBlockBytes(cStage& stage) {
  DataFile f = DataFile::ForWriting("");
  const PaletteSources lists = stage.PaletteLists();
  WritePlaced(stage.vecBlocks, f, DefContextFor(&lists));
  return f.Bytes();
}

using StageReadPathsTest = StageFileFixture;

TEST_F(StageReadPathsTest, EveryVersionAndLayoutLoadsAsTheGeneralReadLoadsIt) {
  const std::int32_t versions[] = {60, 124, 125, 172, 173, 200, 218, 219, 753, 754, 765, 766, 814, DATA_VERSION};
  for (std::size_t items : {1, 2, 4}) {
    for (std::int32_t v : versions) {
      SCOPED_TRACE("version " + std::to_string(v) + ", item palette " + std::to_string(items));
      cStage stage = VariedStage(items);
      // Characters of old files lay out otherwise than the writer writes them.
      if (v != DATA_VERSION) {
        stage.vecPaletteCharas.clear();
        stage.vecCharas.clear();
      }
      ExpectSameRead(FileOfVersion(stage, v), true);
    }
  }
  // Carriage returns are kept where strings keep them.
  g_bStripCR = 0;
  ExpectSameRead(FileOfVersion(VariedStage(1), DATA_VERSION), true);
  g_bStripCR = 1;
}

TEST_F(StageReadPathsTest, PlainBlocksReadAsTheFileHoldsThem) {
  // The paths agreeing is not enough: what they read is the file's.
  const std::string file = FileOfVersion(VariedStage(1), DATA_VERSION);
  DataFile f = DataFile::ForReading(file.substr(4));
  cStage loaded;
  loaded.Read(f);
  ASSERT_FALSE(f.IsBroken());
  const std::vector<cBlockData>& blocks = loaded.vecBlocks;
  ASSERT_EQ(blocks.size(), VariedStage(1).vecBlocks.size());
  EXPECT_EQ(blocks[0].strName, "block of kind 0");
  EXPECT_EQ(blocks[0].nGraphic, 1);
  EXPECT_EQ(blocks[1].strName, "");
  EXPECT_EQ(blocks[2].strName, "a name far longer than any short string holds inside itself");
  EXPECT_EQ(blocks[3].strName, "carriage\nreturn");
  EXPECT_EQ(blocks[3].nColumn, 3);
  EXPECT_EQ(blocks[3].nRow, 3);
  const auto found = std::find_if(loaded.vecBlocks.begin(), loaded.vecBlocks.end(),
                                  [](const cBlockData& b) { return b.strName == "every field"; });
  ASSERT_NE(found, loaded.vecBlocks.end());
  cBlockData every = Placed(EveryFieldSet(), found->nColumn, 3);
  every.RegisterCurrent();
  EXPECT_EQ(BlockImage(*found), BlockImage(every));
  const cBlockData& gated = blocks[blocks.size() - 2];
  ASSERT_EQ(gated.vecConds.size(), 2u);
  EXPECT_EQ(gated.vecConds[1].nValue, 12);
  // The item palette holds one entry and is padded to two: stage entries 0
  // and 1 stay, later ones are dropped, other sources are left alone.
  std::vector<std::pair<int, int>> items;
  for (const cBlockData& b : blocks)
    if (b.strName == "holds an item") items.emplace_back(b.nItemSource, b.nItemIndex);
  ASSERT_EQ(items.size(), 20u);
  EXPECT_EQ(items[10], std::make_pair(2, 0));
  EXPECT_EQ(items[11], std::make_pair(2, 1));
  EXPECT_EQ(items[12], std::make_pair(0, 0));
  EXPECT_EQ(items[13], std::make_pair(0, 0));
  EXPECT_EQ(items[15], std::make_pair(3, 0));
}

TEST_F(StageReadPathsTest, BrokenAndChangedBlockListsReadAlikeOnBothPaths) {
  cStage stage = VariedStage(2);
  stage.vecBlocks.resize(6);  // the plain ones and the first templates
  const std::string file = FileOfVersion(stage, DATA_VERSION);
  const std::string blocks = PlacedBlockBytes(stage);
  const std::size_t at = file.find(blocks);
  ASSERT_NE(at, std::string::npos);
  const std::size_t end = at + blocks.size();
  for (std::size_t cut = at; cut <= end; ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut - at));
    EXPECT_TRUE(ReadStage(file.substr(0, cut), false).broken);
    EXPECT_TRUE(ReadStage(file.substr(0, cut), true).broken);
  }
  for (std::size_t i = at; i < end; ++i) {
    for (unsigned char value : {0x00, 0x01, 0x0D, 0x7F, 0xFF}) {
      SCOPED_TRACE("byte " + std::to_string(i - at) + " = " + std::to_string(value));
      std::string changed = file;
      changed[i] = static_cast<char>(value);
      ExpectSameRead(changed);
    }
  }
}

TEST_F(StageReadPathsTest, AFileReadThroughAWindowReadsAsItsBytesHeldWhole) {
  // Windows smaller than an entry, than a name, than the look-ahead of the
  // plain blocks, and larger than the file; an entry longer than the look-ahead.
  cStage stage = VariedStage(2);
  stage.vecBlocks.push_back(Placed(MakeBlockDef(std::string(700, 'n'), 12), 0, 4));
  const std::string file = FileOfVersion(stage, DATA_VERSION);
  const ReadResult whole = ReadStage(file, false);
  ASSERT_FALSE(whole.broken);
  for (std::size_t window : {1, 3, 16, 100, 700, 1 << 20}) {
    SCOPED_TRACE("window " + std::to_string(window));
    ExpectSameResult(ReadThroughWindow(file, window), whole);
    for (std::size_t cut = 4; cut < file.size(); cut += 97)
      EXPECT_TRUE(ReadThroughWindow(file.substr(0, cut), window).broken) << "cut at " << cut;
  }
}

TEST_F(StageReadPathsTest, ALargeStageFileLoadsAsItsBytesHeldWhole) {
  // Large enough to be read through a window.
  cStage stage = VariedStage(2);
  const std::vector<cBlockData> blocks = stage.vecBlocks;
  while (stage.vecBlocks.size() < 20000) stage.vecBlocks.insert(stage.vecBlocks.end(), blocks.begin(), blocks.end());
  const std::string file = FileOfVersion(stage, DATA_VERSION);
  ASSERT_GT(file.size(), 1u << 20);
  WriteText("large.lvl9", file);
  cStage loaded;
  ASSERT_TRUE(loaded.LoadFromFile("large.lvl9"));
  const ReadResult whole = ReadStage(file, false);
  std::vector<std::string> images = BlockImages(loaded.vecBlocks);
  for (const std::string& b : BlockImages(loaded.vecPaletteBlocks)) images.push_back(b);
  EXPECT_EQ(images, whole.blocks);
  EXPECT_EQ(Written(loaded), whole.written);
}

}  // namespace
