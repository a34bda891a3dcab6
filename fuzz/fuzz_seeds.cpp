// fuzz_seeds FOLDER: writes into a default game folder the player's files
// the default game lacks - options, boot and window records, the key
// configuration, story slots, the challenge results, rankings and replays -
// each by the program's own writer, in the current layout and (where the
// readers still take them) in older ones.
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
  for (int player = 0; player < 2; ++player)
    save.StoreCharaState(player, cCharaData(), 30, 4, 1, 2, 1, 90, 3, 2);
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
  if (!stage.Load(g_DataPaths[DP_DATA] + "lvl9\\Stage1.lvl9_" + std::to_string(kCurrentDataVersion))) return false;
  const cSaveData progress = GameInProgress();
  const cStage empty;
  return SaveReplayFile(log, "user_data\\rec9\\Stage1.rec9_815", stage, stage, progress) &&
         SaveReplayFile(log, "user_data\\rec9\\Empty.rec9_815", empty, empty, progress);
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
  } kParts[] = {{"settings", WriteSettings}, {"key configuration", WriteKeyConfig}, {"saves", WriteSaves},
                {"rankings", WriteRankings}, {"replays", WriteReplays}};
  for (const auto& part : kParts) {
    if (!part.write()) {
      std::fprintf(stderr, "fuzz_seeds: cannot write the %s\n", part.what);
      return 1;
    }
  }
  return 0;
}
