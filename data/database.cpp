/*
 * Loads the game's shared resource lists from their files, writes single files back and turns
 * animation and effect records into step tables. Load sends file after file through a table of
 * per-file functions into a temporary database, which replaces the live one only after the last
 * has succeeded, and then publishes the record counts. Flow validation tests its indexes against
 * those counts, so Load has to come before flows are read. The step tables and the reversed effect
 * copies are not made by Load; they are built by separate calls from the lists as they then stand.
 */
#include "data/database.h"

#include <array>
#include <cstddef>

#include "data/chara_data.h"
#include "data/command_params.h"
#include "data/data_paths.h"
#include "data/flow_data.h"

cDatabase g_Database;
std::vector<AnimeStepList> g_AnimeTable;
std::vector<AnimeStepList> g_EffectAnimeTable;

namespace {

// Every list reader alike: the list is replaced by n records, each read
// from the class's reading defaults.
template <class T>
bool LoadDatabaseList(std::vector<T>& list, DataFile& file) {
  return ReadRecordList(list, file) && !file.IsBroken();
}

// One database file: its reader, its writer, and the record 0 that a list
// read empty is given (indexes elsewhere are clamped to the list, and record
// 0 is what stands for "none").
struct DatabaseFile {
  bool (*read)(cDatabase&, DataFile&);
  void (*write)(cDatabase&, DataFile&);
  void (*ensureRecord0)(cDatabase&);
};

// The list and its reader are template arguments, so the lambdas capture nothing and convert to
// the plain function pointers of DatabaseFile.
template <class T, std::vector<T> cDatabase::*List, bool (*Reader)(std::vector<T>&, DataFile&)>
constexpr DatabaseFile MakeFileEntry() {
  return {
      [](cDatabase& db, DataFile& file) { return Reader(db.*List, file); },
      [](cDatabase& db, DataFile& file) { WriteRecordList(db.*List, file); },
      [](cDatabase& db) {
        // The record comes from a freshly built database, so it carries what SetDefaults gives
        // record 0, such as the name of animation 0. Only that one is added, even where the
        // defaults hold two.
        if ((db.*List).empty()) (db.*List).push_back((cDatabase().*List).front());
      },
  };
}

// The position in this table is the file number: entry i is read from the path
// DatabasePathIndex(i) names, so reordering entries would send files to the wrong readers.
const std::array<DatabaseFile, kDatabaseFileCount> kDatabaseFiles = {
    MakeFileEntry<cAnimeSet, &cDatabase::vecAnimeSets, LoadAnimeSets>(),
    MakeFileEntry<cAnime, &cDatabase::vecAnimes, LoadAnimes>(),
    MakeFileEntry<cBmpCharaExcDef, &cDatabase::vecBmpCharaExcs, LoadBmpCharaExcs>(),
    MakeFileEntry<cSwordTypeDef, &cDatabase::vecSwordTypes, LoadSwordTypes>(),
    MakeFileEntry<cEffectDef, &cDatabase::vecEffects, LoadEffects>(),
    MakeFileEntry<cCharaEffectDef, &cDatabase::vecCharaEffects, LoadCharaEffects>(),
    MakeFileEntry<cScrEffectDef, &cDatabase::vecScrEffects, LoadScrEffects>(),
    MakeFileEntry<cPictureDef, &cDatabase::vecPictures, LoadPictures>(),
    MakeFileEntry<cSoundDef, &cDatabase::vecSounds, LoadSounds>(),
    MakeFileEntry<cBgmDef, &cDatabase::vecBgms, LoadBgms>(),
};

// The index is not checked here; callers pass 0 to kDatabaseFileCount - 1. On failure the list in
// db may be partly filled, which is why Load passes a temporary.
bool LoadDatabaseFile(cDatabase& db, int i) {
  const std::string& path = g_DataPaths[static_cast<std::size_t>(DatabasePathIndex(i))];
  DataFile* file = OpenDataFileRead(path);
  bool ok = file != nullptr;
  if (ok) {
    ok = kDatabaseFiles[static_cast<std::size_t>(i)].read(db, *file) && !file->IsBroken();
    // Closed whether or not the read succeeded, before any error is shown.
    CloseDataFile(file);
  }
  if (!ok) {
    ShowLoadError(path);
    return false;
  }
  kDatabaseFiles[static_cast<std::size_t>(i)].ensureRecord0(db);
  return true;
}

// Tenths of a second to frames, wrapping as the 32-bit product does.
std::int32_t TenthsToFrames(std::int32_t tenths) {
  // The product is taken unsigned because signed overflow is undefined in C++.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(tenths) * static_cast<std::uint32_t>(kFramesPerTenth));
}

// Record 0 ("none") shows its pictures held for ever and loops; every other
// record plays its frames once. holdOf tells whether a frame starts the part
// that cannot be interrupted.
template <class Frame, class HoldOf>
AnimeStepList BuildSteps(const std::vector<Frame>& frames, bool isNone, HoldOf holdOf) {
  AnimeStepList steps;
  // One more than the frames, for the closing loop or end step. A record without frames gets that
  // step alone.
  steps.reserve(frames.size() + 1);
  std::int32_t hold = 0;
  for (const Frame& frame : frames) {
    // Once set, hold stays set for the rest of the record: frames flagged 0, 1, 0 give steps with
    // hold 0, 1, 1.
    if (holdOf(frame)) hold = 1;
    steps.push_back(isNone ? AnimeStep{frame.nPicture, 0, 1}
                           : AnimeStep{frame.nPicture, TenthsToFrames(frame.nDuration), hold});
  }
  steps.push_back(isNone ? AnimeStep{kAnimeStepLoop, 0, 1} : AnimeStep{kAnimeStepEnd, 0, 0});
  return steps;
}

}  // namespace

void PublishCounts(const cDatabase& db) {
  // Works on a copy of the current settings, so those not set below, such as bKeepMarkedFlows,
  // keep their values.
  FlowDataSettings env = FlowDataEnv();
  auto count = [](const auto& list) { return static_cast<std::int32_t>(list.size()); };
  env.nAnimeSets = count(db.vecAnimeSets);
  env.nAnimes = count(db.vecAnimes);
  env.nEffects = count(db.vecEffects);
  env.nCharaEffects = count(db.vecCharaEffects);
  env.nScrEffects = count(db.vecScrEffects);
  env.nPictures = count(db.vecPictures);
  env.nSounds = count(db.vecSounds);
  env.nBgms = count(db.vecBgms);
  // The copy still holds the durations published last time; without this a second call would
  // append to them.
  env.vecSwordFrames.clear();
  for (const cSwordTypeDef& sword : db.vecSwordTypes) {
    // A type without frames still gets its empty list, which keeps positions equal to sword type
    // indexes.
    std::vector<std::int32_t>& durations = env.vecSwordFrames.emplace_back();
    for (const cSwordFrame& frame : sword.vecFrames) durations.push_back(frame.nDuration);
  }
  env.nCharaBitmaps = count(db.vecBmpCharaExcs);
  SetFlowDataEnv(env);
}

// Database paths lie two apart: file 0 is at DP_DATABASE_FIRST, file 3 at DP_DATABASE_FIRST + 6.
int DatabasePathIndex(int i) { return DP_DATABASE_FIRST + 2 * i; }

cDatabase::cDatabase() { SetDefaults(); }

void cDatabase::SetDefaults() {
  vecAnimeSets.assign(1, cAnimeSet());
  vecAnimes.assign(2, cAnime());
  vecAnimes[0].strName = "なし";
  vecAnimes[1].strName = "アクションA";
  vecBmpCharaExcs.assign(2, cBmpCharaExcDef());
  vecSwordTypes.assign(1, cSwordTypeDef());
  vecEffects.assign(2, cEffectDef());
  vecCharaEffects.assign(2, cCharaEffectDef());
  vecScrEffects.assign(2, cScrEffectDef());
  vecPictures.assign(2, cPictureDef());
  vecSounds.assign(2, cSoundDef());
  vecBgms.assign(2, cBgmDef());
  vecCharaEffectsReversed.clear();
  vecScrEffectsReversed.clear();
}

bool cDatabase::Load() {
  cDatabase loaded;
  for (int i = 0; i < kDatabaseFileCount; ++i)
    if (!LoadDatabaseFile(loaded, i)) return false;
  // Done before the move, so the live database never holds effect records 0 with a kind from the
  // files.
  loaded.PostLoad();
  *this = std::move(loaded);
  // The move also brought over the temporary's empty reversed lists, so MakeReversedCopies has to
  // be called again after each Load.
  PublishCounts(*this);
  return true;
}

void cDatabase::PostLoad() {
  if (!vecCharaEffects.empty()) vecCharaEffects.front().nKind = 0;
  if (!vecScrEffects.empty()) vecScrEffects.front().nKind = 0;
}

// These are full copies, so editing them leaves the forward definitions alone, and later changes
// to those don't reach them.
void cDatabase::MakeReversedCopies() {
  vecCharaEffectsReversed = vecCharaEffects;
  vecScrEffectsReversed = vecScrEffects;
}

bool LoadAnimeSets(std::vector<cAnimeSet>& list, DataFile& file) { return LoadDatabaseList(list, file); }
bool LoadAnimes(std::vector<cAnime>& list, DataFile& file) { return LoadDatabaseList(list, file); }
bool LoadBmpCharaExcs(std::vector<cBmpCharaExcDef>& list, DataFile& file) { return LoadDatabaseList(list, file); }
bool LoadSwordTypes(std::vector<cSwordTypeDef>& list, DataFile& file) { return LoadDatabaseList(list, file); }
bool LoadEffects(std::vector<cEffectDef>& list, DataFile& file) { return LoadDatabaseList(list, file); }
bool LoadCharaEffects(std::vector<cCharaEffectDef>& list, DataFile& file) { return LoadDatabaseList(list, file); }
bool LoadScrEffects(std::vector<cScrEffectDef>& list, DataFile& file) { return LoadDatabaseList(list, file); }
bool LoadPictures(std::vector<cPictureDef>& list, DataFile& file) { return LoadDatabaseList(list, file); }
bool LoadSounds(std::vector<cSoundDef>& list, DataFile& file) { return LoadDatabaseList(list, file); }
bool LoadBgms(std::vector<cBgmDef>& list, DataFile& file) { return LoadDatabaseList(list, file); }

bool SaveDatabaseFile(cDatabase& db, int i, const std::string& gamePath) {
  if (i < 0 || i >= kDatabaseFileCount) return false;
  DataFile* file = OpenDataFileWrite(gamePath);
  if (!file) return false;
  kDatabaseFiles[static_cast<std::size_t>(i)].write(db, *file);
  // The bytes are put in place only on closing, so this result tells whether the save worked.
  return CloseDataFile(file);
}

void BuildAnimeFrameTable(std::vector<AnimeStepList>& table, const cDatabase& db) {
  // Table positions equal animation indexes; entries left from an earlier build are overwritten or
  // cut off.
  table.resize(db.vecAnimes.size());
  for (std::size_t i = 0; i < db.vecAnimes.size(); ++i)
    table[i] = BuildSteps(db.vecAnimes[i].vecFrames, i == 0, [](const cAnimeFrame& frame) { return frame.bHold != 0; });
}

// No effect frame starts a hold, so only the steps of record 0 carry one.
void BuildEffectFrameTable(std::vector<AnimeStepList>& table, const cDatabase& db) {
  table.resize(db.vecEffects.size());
  for (std::size_t i = 0; i < db.vecEffects.size(); ++i)
    table[i] = BuildSteps(db.vecEffects[i].vecFrames, i == 0, [](const cEffectFrame&) { return false; });
}
