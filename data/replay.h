// Replay logs and replay files.
//
// A log holds player 1's two input words run-length coded, per stream: the
// successive distinct words and how many frames each lasted, with the seed
// the attempt's world was built with. A replay file is a stage body (as
// cStage::WriteReplayPart writes it), the log record and the progress record
// the attempt started with.
//
// Log record layout: the record part (field count 1, nRandSeed, string count
// 0), then four lists, each an int32 count and its elements: the int16
// direction words, the int16 button words, the int32 direction runs and the
// int32 button runs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_record.h"
#include "data/save_data.h"
#include "data/stage.h"

// Files of this version or older carry no progress record that is read.
constexpr std::int32_t kReplayLastVersionWithoutProgress = 172;

// {direction word, button word} of one frame.
using tReplayWords = std::array<std::uint16_t, 2>;

class cReplay : public cDataRecord {
 public:
  // Stored size in the 32-bit layout: record base 36, the seed, four vectors of
  // 16 bytes, four cursors.
  static constexpr int kStoredSize = 36 + 4 + 4 * 16 + 4 * 4;

  std::int32_t nRandSeed = 0;
  std::vector<std::uint16_t> vDirWord;
  std::vector<std::uint16_t> vButtonWord;
  std::vector<std::int32_t> vDirRun;
  std::vector<std::int32_t> vButtonRun;
  // Playback cursors, never stored: the current run of each stream and the
  // frames already delivered from it.
  std::int32_t nDirPos = 0;
  std::int32_t nButtonPos = 0;
  std::int32_t nDirRunCt = 0;
  std::int32_t nButtonRunCt = 0;

  cReplay();
  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;
  void Write(DataFile& file) override;

  // Appends one frame.
  void Record(const tReplayWords& words);
  // 0 with the next frame in words; 1 (words untouched) when either stream
  // has no run left.
  int Play(tReplayWords& words);
  // An empty log with seed 0 and the cursors at the start.
  void Reset();
  void ZeroCursors();
  // The seed and the lists; the cursors stay where they are.
  void CopyFrom(const cReplay& other);
  bool IsEmpty() const { return vDirWord.empty(); }
};

extern cReplay g_Replay1;  // the attempt in progress; a loaded replay is read into it
extern cReplay g_Replay2;  // the attempt before it

// The logs' turns, for the scenes that start and leave stages.
// A new game, or a move to the next stage (its keys must never be saved
// with the next stage's body): both logs empty.
void ResetReplayLogs();
// A stage start while recording: the current log and its progress become
// the previous ones, and a new log starts with this seed and the progress
// as it is now (g_SaveData).
void TurnOverReplayLogs(std::int32_t seed);

// A replay as it was loaded, kept so that every restart of its playback is
// built from memory rather than from a file that may have changed since.
struct ReplayPlayback {
  std::int32_t bLoaded = 0;
  // The data version of the replay file: the version rules of playback
  // follow it, whatever file was read last.
  std::int32_t nDataVersion = DATA_VERSION;
  std::string strPath;
  cReplay log;
  cStage stage;
  cSaveData progress;
};

extern ReplayPlayback g_ReplayPlayback;

// The version the loaded replay was recorded with.
inline std::int32_t ReplayDataVersion() { return g_ReplayPlayback.nDataVersion; }

// 1 when written. On failure the old file is left as it was, the report log
// has a line, the save error is shown and the result is 0. Nothing passed in
// is changed.
int SaveReplayFile(const cReplay& replay, std::string_view path, const cStage& stage, const cStage& snapshot,
                   const cSaveData& progress);

// 1 when the whole file was read: then stage, snapshot (settings, rules,
// ranking flags, layers and texts; no definitions), replay (cursors at the
// start) and progress hold it, and g_ReplayPlayback keeps a copy. A replay of
// version 172 or older gives progress the new-game state. On failure (missing,
// newer or broken file) the load error is shown, nothing is changed and the
// result is 0.
int LoadReplayFile(cReplay& replay, std::string_view path, cStage& stage, cStage& snapshot, cSaveData& progress);

// A restart of playback: replay, stage and (for a replay that has one) the
// progress are set again from the kept copy. 0 when no replay was loaded.
int RebuildReplayFromMemory(cReplay& replay, cStage& stage, cSaveData& progress);

// The proposed absolute path of a new replay file for a stage:
// "user_data\\rec9\\<name>__yyyy__mm_dd__hh_mm.rec9_<version>" from the local
// time, or its first free form "<base> (n).<ext>" for n = 2..999 (999 stays
// when all are taken). The suffix of a numbered stage comes from progress.
// An empty stageName gives an empty text.
int MakeReplayFileName(std::string& out, std::string_view stageName, const cSaveData& progress = g_SaveData);
