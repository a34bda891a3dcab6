#include "data/replay.h"

#include <climits>

#include "core/checked_access.h"
#include "core/log.h"
#include "core/text_util.h"
#include "data/ranking.h"
#include "data/system_data.h"
#include "platform/win/file_system.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"

cReplay g_Replay1;
cReplay g_Replay2;
ReplayPlayback g_ReplayPlayback;

namespace {

constexpr const char* kReplayFolder = "user_data\\rec9\\";
constexpr int kLastNumberedName = 999;

// One stream of a log: its words, runs and cursor.
struct Stream {
  std::vector<std::uint16_t>& words;
  std::vector<std::int32_t>& runs;
  std::int32_t& pos;
  std::int32_t& runCt;
};

void RecordStream(Stream s, std::uint16_t word) {
  // A run that reached the int32 limit goes on as a new run of the same
  // word: playback delivers the same frames.
  if (!s.words.empty() && s.words.back() == word && s.runs.size() == s.words.size() && s.runs.back() < INT32_MAX) {
    ++s.runs.back();
    return;
  }
  s.words.push_back(word);
  s.runs.push_back(1);
}

// A stream is over when its cursor has passed its words or its runs (a run
// list shorter than its word list, from a file, ends playback there).
bool StreamOver(const Stream& s) {
  const std::size_t n = std::min(s.words.size(), s.runs.size());
  return s.pos < 0 || static_cast<std::size_t>(s.pos) >= n;
}

std::uint16_t PlayStream(Stream s) {
  const std::uint16_t word = CheckedAt(s.words, s.pos);
  ++s.runCt;
  // A run of 0 or less delivers its word for one frame.
  if (s.runCt >= CheckedAt(s.runs, s.pos)) {
    s.runCt = 0;
    ++s.pos;
  }
  return word;
}

bool ReadWordList(std::vector<std::uint16_t>& list, DataFile& file) {
  std::int32_t count = 0;
  if (!file.ReadInt32(count) || !file.CanHold(count, 2)) {
    file.MarkBroken();
    return false;
  }
  list.assign(static_cast<std::size_t>(count), 0);
  return count == 0 || file.ReadBytes(list.data(), list.size() * 2);
}

void WriteWordList(const std::vector<std::uint16_t>& list, DataFile& file) {
  file.WriteInt32(static_cast<std::int32_t>(list.size()));
  if (!list.empty()) file.WriteBytes(list.data(), list.size() * 2);
}

// The stored parts of a stage; the target's run-time members stay.
void TakeStageBody(cStage& target, const cStage& body) {
  const std::string name = target.g_StageFileName;
  const std::int32_t resolve = target.bResolveNewest;
  const std::int32_t loaded = target.bLoaded;
  target = body;
  target.g_StageFileName = name;
  target.bResolveNewest = resolve;
  target.bLoaded = loaded;
}

// Reads a whole replay file into `out`; false on a missing, newer or broken
// file. A fresh record of progress is the new-game state, which is what an
// old replay without a progress record plays with.
bool ReadReplayFile(std::string_view path, ReplayPlayback& out) {
  DataFile* file = OpenDataFileRead(path);
  if (!file) return false;
  const std::int32_t version = file->Version();
  out.stage.Read(*file);
  if (!file->IsBroken()) out.log.Read(*file);
  if (!file->IsBroken() && version > kReplayLastVersionWithoutProgress) out.progress.Read(*file);
  const bool ok = !file->IsBroken();
  CloseDataFile(file);
  if (!ok) return false;
  out.bLoaded = 1;
  out.nDataVersion = version;
  out.strPath = std::string(path);
  out.log.ZeroCursors();
  return true;
}

void TakeLog(cReplay& target, const cReplay& log) {
  target.CopyFrom(log);
  target.ZeroCursors();
}

}  // namespace

cReplay::cReplay() {
  UseLayout(g_nDataVersion);
  Clear();
}

void cReplay::RegisterFields(std::int32_t) {
  // The same layout in every version.
  ClearLayout();
  AddInt(&nRandSeed);
}

void cReplay::Read(DataFile& file) {
  cDataRecord::Read(file);
  if (file.IsBroken()) return;
  if (!ReadWordList(vDirWord, file) || !ReadWordList(vButtonWord, file)) return;
  if (!ReadIntList(vDirRun, file)) return;
  ReadIntList(vButtonRun, file);
}

void cReplay::Write(DataFile& file) {
  cDataRecord::Write(file);
  WriteWordList(vDirWord, file);
  WriteWordList(vButtonWord, file);
  WriteIntList(vDirRun, file);
  WriteIntList(vButtonRun, file);
}

void cReplay::Record(const tReplayWords& words) {
  RecordStream({vDirWord, vDirRun, nDirPos, nDirRunCt}, words[0]);
  RecordStream({vButtonWord, vButtonRun, nButtonPos, nButtonRunCt}, words[1]);
}

int cReplay::Play(tReplayWords& words) {
  const Stream dir{vDirWord, vDirRun, nDirPos, nDirRunCt};
  const Stream button{vButtonWord, vButtonRun, nButtonPos, nButtonRunCt};
  if (StreamOver(dir) || StreamOver(button)) return 1;
  words[0] = PlayStream(dir);
  words[1] = PlayStream(button);
  return 0;
}

void cReplay::Reset() {
  Clear();
  vDirWord.clear();
  vButtonWord.clear();
  vDirRun.clear();
  vButtonRun.clear();
  ZeroCursors();
}

void cReplay::ZeroCursors() {
  nDirPos = 0;
  nButtonPos = 0;
  nDirRunCt = 0;
  nButtonRunCt = 0;
}

void cReplay::CopyFrom(const cReplay& other) {
  nRandSeed = other.nRandSeed;
  vDirWord = other.vDirWord;
  vButtonWord = other.vButtonWord;
  vDirRun = other.vDirRun;
  vButtonRun = other.vButtonRun;
}

void ResetReplayLogs() {
  g_Replay1.Reset();
  g_Replay2.Reset();
}

void TurnOverReplayLogs(std::int32_t seed) {
  g_ReplaySave2 = g_ReplaySave1;
  g_ReplaySave1 = g_SaveData;
  g_Replay2.CopyFrom(g_Replay1);
  g_Replay1.Reset();
  g_Replay1.nRandSeed = seed;
}

int SaveReplayFile(const cReplay& replay, std::string_view path, const cStage& stage, const cStage& snapshot,
                   const cSaveData& progress) {
  // Copies: writing registers and normalises, and the live records of the
  // game in play must not change by a save.
  cReplay log(replay);
  cSaveData save(progress);
  DataFile* file = OpenDataFileWrite(path);
  if (file) {
    stage.WriteReplayPart(*file, snapshot);
    log.Write(*file);
    save.Write(*file);
    if (CloseDataFile(file)) return 1;
  }
  ReportPrint("リプレイの保存に失敗しました: %s", std::string(path).c_str());
  ShowSaveError(path);
  return 0;
}

int LoadReplayFile(cReplay& replay, std::string_view path, cStage& stage, cStage& snapshot, cSaveData& progress) {
  ReplayPlayback loaded;
  if (!ReadReplayFile(path, loaded)) {
    ShowLoadError(path);
    return 0;
  }
  TakeStageBody(stage, loaded.stage);
  CopySettingsInto(snapshot, loaded.stage);
  TakeLog(replay, loaded.log);
  progress = loaded.progress;
  g_ReplayPlayback = std::move(loaded);
  return 1;
}

int RebuildReplayFromMemory(cReplay& replay, cStage& stage, cSaveData& progress) {
  const ReplayPlayback& kept = g_ReplayPlayback;
  if (!kept.bLoaded) return 0;
  TakeStageBody(stage, kept.stage);
  TakeLog(replay, kept.log);
  // An old replay has no progress of its own: restarts go on with what the
  // retry restore left.
  if (kept.nDataVersion > kReplayLastVersionWithoutProgress) progress = kept.progress;
  return 1;
}

int MakeReplayFileName(std::string& out, std::string_view stageName, const cSaveData& progress) {
  out.clear();
  if (stageName.empty()) return 1;
  std::string extension;
  FormatString(extension, "rec9_%d", static_cast<int>(g_nDataVersion));
  std::string name(stageName);
  StripDirectory(name);
  AppendStageSuffix(name, progress.nLink1, progress.nLink2, progress.nLink3);
  // The name may come from a file: it must stay one name inside the folder.
  std::string path = kReplayFolder + MakeSafeFileComponent(name);
  StripExtension(path);
  const SaveTime now = CurrentLocalTime();
  AppendFormat(path, "__%04d__%02d_%02d__%02d_%02d.", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute);
  ChangeExtension(path, path, extension.c_str());
  const std::string base = path;
  for (int n = 2; n <= kLastNumberedName && FileExists(path); ++n) MakeNumberedName(path, base, n);
  ToAbsolutePath(path);
  out = std::move(path);
  return 1;
}
