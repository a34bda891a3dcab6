// fuzz_seeds FOLDER: writes into a default game folder the player's files
// the default game lacks - options, boot and window records, the key
// configuration, story slots, the challenge results, rankings and replays -
// each by the program's own writer, in the current layout and (where the
// readers still take them) in older ones; and, for the RLE bitmap target,
// some of the default game's pictures run-length encoded in its input form.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/key_config.h"
#include "data/boot_data.h"
#include "data/data_paths.h"
#include "data/option_data.h"
#include "data/ranking.h"
#include "data/replay.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "data/system_data.h"
#include "data/window_placement.h"
#include "platform/gdi/dib_rows.h"
#include "platform/gdi/gdi.h"
#include "platform/win/file_system.h"

namespace {

// Writes the record in the layout of `version`, as a program of that
// version would have.
template <class Write>
bool AtVersion(std::int32_t version, Write write) {
  const std::int32_t current = g_nDataVersion;
  g_nDataVersion = version;
  const bool ok = write();
  g_nDataVersion = current;
  return ok;
}

bool WriteSettings() {
  cOptionData options;
  options.nColorTheme = 5;
  options.nVolume = 3;
  options.nNameEntryMode = 2;
  options.strRankingName = "abc";
  cBootData boot;
  boot.bNoAsk = 1;
  const cWindowPlacement window(120, 80, 640, 480, 0);
  return options.SaveToFile(g_DataPaths[DP_OPTION]) && boot.SaveToFile(g_DataPaths[DP_BOOT]) &&
         window.Save(g_DataPaths[DP_WINDOW]);
}

void PutLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// The block has no writer in the program: the layout the reader decodes,
// with the arrows on the keyboard and the buttons on the first joystick.
bool WriteKeyConfig() {
  cKeyConfig config;
  SetDefaultKeyConfig(config);
  for (int i = 4; i < cKeyConfig::kMaxEntries; ++i)
    config.entries[static_cast<std::size_t>(i)] = {0, static_cast<std::uint16_t>(1u << (i - 4)), 0};
  config.nJoystickCount = 1;
  config.bUseConfig = 1;
  std::string block;
  for (const cKeyConfigEntry& e : config.entries) {
    PutLe(block, static_cast<std::uint32_t>(e.nDevice), 4);
    PutLe(block, e.wCode, 2);
    PutLe(block, e.wUnused, 2);
  }
  for (const std::int32_t v : {config.nEntryCount, config.nJoystickCount, config.bUseConfig})
    PutLe(block, static_cast<std::uint32_t>(v), 4);
  return WriteFileAtomic(g_DataPaths[DP_KEY_CONFIG], block.data(), block.size());
}

// A game in progress: stages cleared, flags and variables set, every carry
// group of two players stored.
cSaveData GameInProgress() {
  cSaveData save;
  save.SplitStageFileName("Stage1-1.lvl9", 1, 2, 3);
  save.nLives = 3;
  save.nTotalScore = 1200;
  save.AddStageClear("Stage1.", "Stage1.", 0, 0, 0, 500);
  save.AddStageClear(save.strStageName, save.strStageKey, 1, 2, 3, 700);
  save.vecStageFlags[3] = 1;
  save.vecCommonVars[10] = -7;
  if (!save.vecStageProgress.empty()) save.vecStageProgress[0] = {};
  for (int player = 0; player < 2; ++player) save.StoreCharaState(player, cCharaData(), 30, 4, 1, 2, 1, 90, 3, 2);
  return save;
}

bool WriteSaves() {
  g_SystemData.vecCarryFlags.assign(kCarryGroupCount, 1);
  cSaveData fresh;
  cSaveData playing = GameInProgress();
  return fresh.SaveStorySlot(0) && playing.SaveStorySlot(1) &&
         AtVersion(500, [&] { return playing.SaveStorySlot(2); }) &&
         AtVersion(180, [&] { return playing.SaveStorySlot(3); }) && playing.SaveChallenge();
}

cRankingData SomeRankings() {
  cRankingData ranking;
  for (int kind = 0; kind < kRankingKindCount; ++kind)
    for (int i = 0; i < 3; ++i) ranking.Table(kind).Insert("p" + std::to_string(i), 100 * i + kind);
  return ranking;
}

bool WriteRankings() {
  cRankingData ranking = SomeRankings();
  return SaveRanking(ranking, 0, "Stage1.", 1, 2, 3) && SaveRanking(ranking, 1, "Stage1.", 0, 0, 0) &&
         AtVersion(kLastRankingVersionWithoutHpSp, [&] { return SaveRanking(ranking, 2, "Stage1.", 0, 0, 0) != 0; });
}

// A short log of a few runs, once with the default stage and once with an
// empty one (a small seed the fuzzer works through fast).
bool WriteReplays() {
  cReplay log;
  log.nRandSeed = 12345;
  for (int frame = 0; frame < 40; ++frame)
    log.Record({static_cast<std::uint16_t>(frame / 10), static_cast<std::uint16_t>(frame % 3 == 0)});
  cStage stage;
  if (!stage.Load(g_DataPaths[DP_DATA] + "lvl9\\Stage1.lvl9_" + std::to_string(DATA_VERSION))) return false;
  const cSaveData progress = GameInProgress();
  const cStage empty;
  return SaveReplayFile(log, "user_data\\rec9\\Stage1.rec9_815", stage, stage, progress) &&
         SaveReplayFile(log, "user_data\\rec9\\Empty.rec9_815", empty, empty, progress);
}

// One picture's row of indexes as RLE codes: runs of two or more encoded,
// index 0 to the end of the row left to the end of line and eight or more
// of it to a delta, the rest in absolute runs (RLE4 packs two a byte).
class RleWriter {
 public:
  explicit RleWriter(bool rle4) : m_bRle4(rle4) {}

  void Row(const std::vector<std::uint32_t>& row) {
    std::size_t x = 0;
    while (x < row.size()) {
      if (std::all_of(row.begin() + static_cast<std::ptrdiff_t>(x), row.end(), [](std::uint32_t v) { return v == 0; }))
        break;
      const std::size_t run = RunAt(row, x);
      if (row[x] == 0 && run >= 8) {
        Put({0, 2, static_cast<std::uint8_t>(run), 0});
      } else if (run >= 2) {
        Put({static_cast<std::uint8_t>(run), Value(row[x], row[x])});
      } else {
        std::size_t n = 1;
        while (x + n < row.size() && n < kMaxRun && RunAt(row, x + n) < 2) ++n;
        Literal(row, x, n);
        x += n;
        continue;
      }
      x += run;
    }
    Put({0, 0});
  }
  std::string Codes() {
    m_Codes.resize(m_Codes.size() - 2);  // the last end of line gives way to the end of bitmap
    Put({0, 1});
    return m_Codes;
  }

 private:
  static constexpr std::size_t kMaxRun = 255;

  static std::size_t RunAt(const std::vector<std::uint32_t>& row, std::size_t x) {
    std::size_t n = 1;
    while (x + n < row.size() && n < kMaxRun && row[x + n] == row[x]) ++n;
    return n;
  }
  std::uint8_t Value(std::uint32_t first, std::uint32_t second) const {
    return static_cast<std::uint8_t>(m_bRle4 ? (first & 15) << 4 | (second & 15) : first);
  }
  void Put(std::initializer_list<std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) m_Codes.push_back(static_cast<char>(b));
  }
  // Under three, each its own run: an absolute run takes three or more.
  void Literal(const std::vector<std::uint32_t>& row, std::size_t x, std::size_t n) {
    if (n < 3) {
      for (std::size_t i = 0; i < n; ++i) Put({1, Value(row[x + i], 0)});
      return;
    }
    Put({0, static_cast<std::uint8_t>(n)});
    const std::size_t start = m_Codes.size();
    for (std::size_t i = 0; i < n; i += m_bRle4 ? 2 : 1) Put({Value(row[x + i], i + 1 < n ? row[x + i + 1] : 0)});
    if ((m_Codes.size() - start) % 2 != 0) Put({0});
  }

  bool m_bRle4;
  std::string m_Codes;
};

// The RLE target's input: the header choices (RLE4, the OS/2 2.x header),
// width and height less one, then the codes of the picture's rows, bottom first.
bool WriteRleSeed(const char* picture, bool rle4, bool os2) {
  DIBSECTION_DATA image;
  std::string error;
  if (!LoadBitmapFile((std::string("bmp\\") + picture + ".bmp").c_str(), image, error)) return false;
  RleWriter writer(rle4);
  std::vector<std::uint32_t> row(static_cast<std::size_t>(image.width));
  for (int y = image.height - 1; y >= 0; --y) {
    DecodeDibRow(image, y, row.data());
    writer.Row(row);
  }
  std::string seed;
  PutLe(seed, (rle4 ? 1u : 0u) | (os2 ? 2u : 0u), 1);
  PutLe(seed, static_cast<std::uint32_t>(image.width - 1), 2);
  PutLe(seed, static_cast<std::uint32_t>(image.height - 1), 2);
  seed += writer.Codes();
  const std::string name = std::string("bmp\\rle\\") + picture + (rle4 ? "4" : "8") + (os2 ? "os2" : "") + ".rle";
  return WriteFileAtomic(name.c_str(), seed.data(), seed.size());
}

bool WriteRleSeeds() {
  CreateDirectoryTree("bmp\\rle");
  int seed = 0;
  for (const char* picture : {"Sword", "ShowSpark", "ShowSign", "Accessory"})
    for (const bool rle4 : {false, true})
      if (!WriteRleSeed(picture, rle4, ++seed % 3 == 0)) return false;  // some in the OS/2 2.x header
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
    return 2;
  }
  if (!SetCurrentDirectoryA(FromNativePath(argv[1])) || !g_SystemData.Load(g_DataPaths[DP_SYSTEM_DATA])) {
    std::fprintf(stderr, "fuzz_seeds: %s is not a game folder\n", argv[1]);
    return 1;
  }
  for (const char* folder : {"user_data\\story", "user_data\\challenge", "user_data\\free", "user_data\\rec9"})
    CreateDirectoryTree(folder);
  const struct {
    const char* what;
    bool (*write)();
  } kParts[] = {{"settings", WriteSettings}, {"key configuration", WriteKeyConfig},
                {"saves", WriteSaves},       {"rankings", WriteRankings},
                {"replays", WriteReplays},   {"RLE bitmaps", WriteRleSeeds}};
  for (const auto& part : kParts) {
    if (!part.write()) {
      std::fprintf(stderr, "fuzz_seeds: cannot write the %s\n", part.what);
      return 1;
    }
  }
  return 0;
}
