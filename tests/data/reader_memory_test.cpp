// Memory of the file readers: a list whose count claims far more entries than
// the file backs is refused without first making room for all of them, so
// reading never takes more than a small multiple of the file's size.
//
// The program counts its allocations (tests/support/peak_probe.h).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/common_palette.h"
#include "data/database.h"
#include "data/ranking.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "tests/support/peak_probe.h"
#include "tests/support/record_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

// What a reader may take for a file of n bytes. One entry at its defaults
// takes up to a few kilobytes, so the files below are big enough for that
// to be a small multiple of them.
constexpr std::int64_t kBytesPerFileByte = 4;

// Bytes after the claimed count: enough for the count to pass the old check,
// and a broken first entry (a field count or string length of -1).
constexpr int kPadding = 1536;

// A record part that stores no fields and no strings: every value keeps its
// default.
const std::string kEmpty = Bytes().I32(0).I32(0).s;
const std::string kNone = Bytes().I32(0).s;  // an empty list
const std::string kOne = Bytes().I32(1).s;   // a list of one entry, which follows

// The count the old check let through for entries of at least
// `minEntryBytes` (8: a record part), then the broken entries.
std::string Claim(int minEntryBytes = 8) {
  return Bytes().I32(kPadding / minEntryBytes).s + std::string(kPadding, '\xFF');
}
// The smallest flow (record part, three list counts), command (record part,
// three block flags, two list counts) and string (its length word).
constexpr int kMinFlowBytes = 8 + 3 * 4;
constexpr int kMinCommandBytes = 8 + 5 * 4;
constexpr int kMinStringBytes = 4;

// Entries at their smallest, up to the list that follows them: a block's
// conditions, a character's flows, an item's commands, a flow's commands.
const std::string kBlockHead = kEmpty + Bytes().I16(0).I16(0).s + kNone;
const std::string kCharaHead = kEmpty + Bytes().I16(0).I16(0).I32(0).s + kNone + kNone;
const std::string kItemHead = kEmpty + Bytes().I16(0).I16(0).s + kNone + kNone;
const std::string kFlowHead = kEmpty + kNone + kNone;
// A save up to its saved characters: record part, time stamp, carry marks.
const std::string kSaveHead = kEmpty + std::string(sizeof(SaveTime), '\0') + kNone;
// System data up to its status items: record part, the two flag lists.
const std::string kSystemHead = kEmpty + kNone + kNone;

// Reads one file into a fresh target, made before the reading starts, and
// says whether the file was accepted.
using tRead = std::function<bool(DataFile&)>;

template <class T>
tRead IntoRecord() {
  auto record = std::make_shared<T>();
  return [record](DataFile& file) {
    record->Read(file);
    return !file.IsBroken();
  };
}

template <class T, bool (*Load)(std::vector<T>&, DataFile&)>
tRead IntoList() {
  auto list = std::make_shared<std::vector<T>>();
  return [list](DataFile& file) { return Load(*list, file) && !file.IsBroken(); };
}

// An empty stage up to its placed lists: where its bytes first differ from
// those of a stage with one placed block (the count's low byte).
std::string StageHead() {
  cStage empty, one;
  one.vecBlocks.resize(1);
  DataFile a = DataFile::ForWriting(""), b = DataFile::ForWriting("");
  empty.Write(a);
  one.Write(b);
  std::size_t n = 0;
  while (a.Bytes()[n] == b.Bytes()[n]) ++n;
  return a.Bytes().substr(0, n);
}
// A placed object is at least its unused word and a record part.
constexpr int kMinPlacedBytes = 12;

struct ReaderCase {
  const char* name;
  std::string bytes;  // the file after its version word
  tRead (*reader)();
};

std::vector<ReaderCase> ReaderCases() {
  return {
      {"ranking tables", kEmpty + Claim(), IntoRecord<cRankingData>},
      {"ranking places", kEmpty + kOne + kEmpty + Claim(), IntoRecord<cRankingData>},
      {"saved characters", kSaveHead + Claim(), IntoRecord<cSaveData>},
      {"stage clear records", kSaveHead + kNone + Claim(), IntoRecord<cSaveData>},
      {"stage progress", kSaveHead + kNone + kNone + Claim(), IntoRecord<cSaveData>},
      {"animation sets", Claim(), IntoList<cAnimeSet, LoadAnimeSets>},
      {"animations of a set", kOne + kEmpty + Claim(), IntoList<cAnimeSet, LoadAnimeSets>},
      {"animations", Claim(), IntoList<cAnime, LoadAnimes>},
      {"animation frames", kOne + kEmpty + Claim(), IntoList<cAnime, LoadAnimes>},
      {"character bitmaps", Claim(), IntoList<cBmpCharaExcDef, LoadBmpCharaExcs>},
      {"sword types", Claim(), IntoList<cSwordTypeDef, LoadSwordTypes>},
      {"sword frames", kOne + kEmpty + Claim(), IntoList<cSwordTypeDef, LoadSwordTypes>},
      {"effects", Claim(), IntoList<cEffectDef, LoadEffects>},
      {"effect frames", kOne + kEmpty + Claim(), IntoList<cEffectDef, LoadEffects>},
      {"character effects", Claim(), IntoList<cCharaEffectDef, LoadCharaEffects>},
      {"screen effects", Claim(), IntoList<cScrEffectDef, LoadScrEffects>},
      {"pictures", Claim(), IntoList<cPictureDef, LoadPictures>},
      {"sounds", Claim(), IntoList<cSoundDef, LoadSounds>},
      {"music", Claim(), IntoList<cBgmDef, LoadBgms>},
      {"palette blocks", kEmpty + Claim(), IntoRecord<cCommonPalette>},
      {"palette characters", kEmpty + kNone + Claim(), IntoRecord<cCommonPalette>},
      {"palette items", kEmpty + kNone + kNone + Claim(), IntoRecord<cCommonPalette>},
      {"block conditions", kEmpty + kOne + kBlockHead + Claim(), IntoRecord<cCommonPalette>},
      {"character flows", kEmpty + kNone + kOne + kCharaHead + Claim(kMinFlowBytes), IntoRecord<cCommonPalette>},
      {"flow commands", kEmpty + kNone + kOne + kCharaHead + kOne + kFlowHead + Claim(kMinCommandBytes),
       IntoRecord<cCommonPalette>},
      {"item commands", kEmpty + kNone + kNone + kOne + kItemHead + Claim(kMinCommandBytes),
       IntoRecord<cCommonPalette>},
      {"system status items", kSystemHead + Claim(), IntoRecord<cSystemData>},
      {"system play modes", kSystemHead + kNone + kNone + kNone + Claim(), IntoRecord<cSystemData>},
      {"system texts", kSystemHead + kNone + kNone + kNone + kNone + Claim(kMinStringBytes), IntoRecord<cSystemData>},
      {"placed blocks", StageHead() + Claim(kMinPlacedBytes), IntoRecord<cStage>},
      {"placed characters", StageHead() + kNone + Claim(kMinPlacedBytes), IntoRecord<cStage>},
      {"map terrain kinds", kEmpty + Claim(), IntoRecord<cWorldMap>},
      {"map points", kEmpty + kNone + kNone + Claim(), IntoRecord<cWorldMap>},
      {"map point links", kEmpty + kNone + kNone + kOne + kEmpty + Claim(), IntoRecord<cWorldMap>},
      {"map point templates", kEmpty + kNone + kNone + kNone + Claim(), IntoRecord<cWorldMap>},
  };
}

TEST(ReaderMemoryTest, AClaimedCountTheFileCannotBackIsRefusedInLittleMemory) {
  const ScopedGameFolder folder;
  for (const ReaderCase& c : ReaderCases()) {
    for (bool windowed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (windowed ? ", through a window" : ""));
      // Read once unmeasured: what is built once per program is not the reader's.
      DataFile warm = DataFile::ForReading(c.bytes, DATA_VERSION);
      c.reader()(warm);
      const tRead read = c.reader();
      DataFile file = windowed ? ThroughAWindow(Bytes().I32(DATA_VERSION).s + c.bytes, 64)
                               : DataFile::ForReading(c.bytes, DATA_VERSION);
      bool accepted = true;
      std::int64_t peak = 0;
      {
        const PeakProbe probe;
        accepted = read(file);
        peak = probe.Peak();
      }
      EXPECT_FALSE(accepted) << "entries the file does not hold must refuse it";
      EXPECT_TRUE(file.IsBroken());
      EXPECT_LE(peak, kBytesPerFileByte * static_cast<std::int64_t>(c.bytes.size()))
          << "a file of " << c.bytes.size() << " bytes must not make room for every entry it claims";
    }
  }
}

TEST(ReaderMemoryTest, ALengthTheFileCannotBackMakesNoRoomInTheWindow) {
  const ScopedGameFolder folder;
  DataFile file = ThroughAWindow(Bytes().I32(DATA_VERSION).s + std::string(1000, 'x'), 64);
  std::int64_t peak = 0;
  {
    const PeakProbe probe;
    EXPECT_EQ(file.Take(std::size_t{1} << 30), nullptr);
    peak = probe.Peak();
  }
  EXPECT_TRUE(file.IsBroken());
  EXPECT_LE(peak, 4 * 1000);
}

}  // namespace
