/*
 * Keeps the player's progress outside a single stage and moves it to and from story slot files and
 * the challenge file. A load goes into a temporary record: fields and lists are read in file
 * order, old versions are upgraded, short lists padded, values clamped, and only a complete result
 * replaces the live record. Clamping, carry-over and lives rules consult the global system data
 * and world map, so those must be filled before a save is read or written. Carried player state
 * needs a store first; applying it then depends on both the system's carry flags and the marks
 * left by that store.
 */
#include "data/save_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/checked_access.h"
#include "core/log.h"
#include "core/text_util.h"
#include "data/data_paths.h"
#include "data/ranking.h"
#include "data/system_data.h"
#include "data/world_map.h"

// The index is the zero-based slot number, the same one MakeStorySlotPath takes.
std::vector<cSaveSlotInfo> g_SaveSlots(kSaveSlotCount);
cSaveData g_SaveData;
cSaveData g_ReplaySave1;
cSaveData g_ReplaySave2;

namespace {

// While this is null, CurrentLocalTime reads the system clock.
SaveTime (*g_pLocalClock)() = nullptr;

// Converts the C library's offsets to calendar values: tm_year 124 becomes 2024 and tm_mon 0
// becomes month 1. The milliseconds come from the same clock reading as the seconds, so the two
// cannot disagree.
SaveTime RealLocalTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  SaveTime t;
  t.wYear = static_cast<std::uint16_t>(local.tm_year + 1900);
  t.wMonth = static_cast<std::uint16_t>(local.tm_mon + 1);
  t.wDayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
  t.wDay = static_cast<std::uint16_t>(local.tm_mday);
  t.wHour = static_cast<std::uint16_t>(local.tm_hour);
  t.wMinute = static_cast<std::uint16_t>(local.tm_min);
  // tm_sec may be 60 during a leap second; the stamp stays within 0..59.
  t.wSecond = static_cast<std::uint16_t>(std::min(local.tm_sec, 59));
  t.wMilliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
  return t;
}

// An index outside the list, negative included, counts as a flag that is off, so callers may pass
// any group, mode or kind to a list the system data left short.
template <class T>
bool FlagAt(const std::vector<T>& flags, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < flags.size() && flags[static_cast<std::size_t>(index)] != 0;
}

// What the system data says, read with its lists' lengths in mind.
bool CarryFlag(int group) { return FlagAt(g_SystemData.vecCarryFlags, group); }
bool CarryResetFlag(int group) { return FlagAt(g_SystemData.vecCarryResetFlags, group); }
bool ModeInfiniteLives(int mode) { return FlagAt(g_SystemData.vecModeInfiniteLives, mode); }
// The fallback is returned for a mode without an entry, which lets ApplyLivesRule leave the lives
// as they are.
std::int32_t ModeLives(int mode, std::int32_t fallback) {
  const auto& lives = g_SystemData.vecModeLives;
  return mode >= 0 && static_cast<std::size_t>(mode) < lives.size() ? lives[static_cast<std::size_t>(mode)] : fallback;
}
// Checks both levels: the mode must exist, and its own list must be long enough to hold the kind.
bool RankingKindEnabled(int mode, int kind) {
  const auto& modes = g_SystemData.vecModes;
  return mode >= 0 && static_cast<std::size_t>(mode) < modes.size() &&
         FlagAt(modes[static_cast<std::size_t>(mode)].vecRankingKinds, kind);
}

// Fixed-length lists a file left short take the new-game value.
void PadInts(std::vector<std::int32_t>& list, std::size_t length, std::int32_t value = 0) {
  // Only grows a list. Values already there stay, and a list longer than the length is not cut.
  if (list.size() < length) list.resize(length, value);
}

// Upgrades of files older than the current version, in order. Each row
// keeps its own comparison: "<" mostly, "≤" for 190 and 500.
struct SaveUpgrade {
  // The inclusive flag separates two rows with the same number: a file of version 190 already
  // stores bMapEvent, so the "<" row leaves it alone, but the map page is stored from 191, so the
  // "≤" row zeroes it.
  std::int32_t version;
  bool bInclusive;
  void (*apply)(cSaveData&);
};

// A file older than several rows gets all of them, top to bottom. The rows give values to fields
// the older layout does not hold; the 500 row marks every carry group because files up to 500 have
// no mark list.
const SaveUpgrade kSaveUpgrades[] = {
    {166, false, [](cSaveData& s) { s.bBgmLoop = 1; }},
    {169, false, [](cSaveData& s) { s.bAutoSave = 0; }},
    {182, false, [](cSaveData& s) { s.nHpLeftTotal = s.nSpLeftTotal = 0; }},
    {190, false, [](cSaveData& s) { s.bMapEvent = 0; }},
    {190, true, [](cSaveData& s) { s.nMapPageX = s.nMapPageY = 0; }},
    {194, false, [](cSaveData& s) { s.nMapDirection = 0; }},
    {500, true, [](cSaveData& s) { s.vecCarryMarks.assign(kCarryGroupCount, 1); }},
    {754, false,
     [](cSaveData& s) {
       // Sets the list to exactly 1000 entries, longer or shorter. The zeroed snapshot is not
       // empty, which is how LoadSaveFile knows to keep it in place of the running game's.
       s.vecCommonVars.resize(kOldCommonVarCount, 0);
       s.vecVarSnapshot.assign(kOldCommonVarCount, 0);
     }},
    {804, false,
     [](cSaveData& s) {
       // Upgrades run before the lists are padded, so the list can still be empty here.
       if (!s.vecStageFlags.empty()) s.vecStageFlags[0] = 1;
     }},
};

// The values of one carry group, definition to definition. Groups whose
// values are not definition fields have none.
using CarryCopy = void (*)(cCharaData& to, const cCharaData& from);

// The row index is the group number, so rows must not be moved. The same copy serves both
// directions: storing copies definition to saved state, applying copies saved state to definition.
// Null rows must be handled by the callers' switches before the default case calls through the
// table.
const CarryCopy kCarryCopies[kCarryGroupCount] = {
    [](cCharaData& t, const cCharaData& f) {
      t.nGraphicSource = f.nGraphicSource;
      t.nGraphic = f.nGraphic;
      t.nGraphicSub = f.nGraphicSub;
    },
    [](cCharaData& t, const cCharaData& f) { t.nAnimeSet = f.nAnimeSet; },
    [](cCharaData& t, const cCharaData& f) { t.nZ = f.nZ; },
    [](cCharaData& t, const cCharaData& f) { t.bTransparent = f.bTransparent; },
    [](cCharaData& t, const cCharaData& f) {
      t.nStartEffect = f.nStartEffect;
      t.nStartEffectMode = f.nStartEffectMode;
      t.bStartEffectLoop = f.bStartEffectLoop;
    },
    [](cCharaData& t, const cCharaData& f) { t.bFixedFacing = f.bFixedFacing; },
    [](cCharaData& t, const cCharaData& f) { t.nMoveMode = f.nMoveMode; },
    [](cCharaData& t, const cCharaData& f) { t.nInvincible = f.nInvincible; },
    [](cCharaData& t, const cCharaData& f) { t.nGiantScale = f.nGiantScale; },
    [](cCharaData& t, const cCharaData& f) { t.bScrollSync = f.bScrollSync; },
    [](cCharaData& t, const cCharaData& f) {
      t.nViewShape = f.nViewShape;
      t.nViewRange = f.nViewRange;
    },
    nullptr,  // 11 HP
    nullptr,  // 12 SP
    [](cCharaData& t, const cCharaData& f) { t.nMaxHP = f.nMaxHP; },
    [](cCharaData& t, const cCharaData& f) { t.nMaxSP = f.nMaxSP; },
    [](cCharaData& t, const cCharaData& f) { t.nBlockHitBox = f.nBlockHitBox; },
    [](cCharaData& t, const cCharaData& f) { t.nBodyPower = f.nBodyPower; },
    [](cCharaData& t, const cCharaData& f) { t.nBodyImpact = f.nBodyImpact; },
    [](cCharaData& t, const cCharaData& f) { t.nDefence = f.nDefence; },
    [](cCharaData& t, const cCharaData& f) { t.nImpactResist = f.nImpactResist; },
    [](cCharaData& t, const cCharaData& f) { t.nStopEase = f.nStopEase; },
    [](cCharaData& t, const cCharaData& f) { t.vecFlows = f.vecFlows; },
    nullptr,  // 22 time left
    nullptr,  // 23 lives
    nullptr,  // 24 music
};

// Group 4 has a row in the table, used when applying; storing takes its values from arguments
// instead. The other five constants are the null rows.
constexpr int kGroupEffect = 4;
constexpr int kGroupHp = 11;
constexpr int kGroupSp = 12;
constexpr int kGroupTime = 22;
constexpr int kGroupLives = 23;
constexpr int kGroupBgm = 24;

bool ValidPlayer(const std::vector<cSavedChara>& list, int player) {
  return player >= 0 && static_cast<std::size_t>(player) < list.size();
}

}  // namespace

// The replacement clock, when set, is called anew for each stamp.
SaveTime CurrentLocalTime() { return g_pLocalClock ? g_pLocalClock() : RealLocalTime(); }

void SetLocalTimeForTesting(SaveTime (*clock)()) { g_pLocalClock = clock; }

// --- cSavedChara ---

cSavedChara::cSavedChara() {
  UseLayout(g_nDataVersion);
  Clear();
}

// The layout is the same for all versions. The definition is not registered here; Read and Write
// handle it after these five integers.
void cSavedChara::RegisterFields(std::int32_t) {
  ClearLayout();
  AddInt(&nCarryHp);
  AddInt(&nCarrySp);
  AddInt(&nCarryTime);
  AddInt(&nCarryLives);
  AddInt(&nCarryBgm);
}

// The definition follows the integers in the file, so it is read only if they came through; Write
// must keep the same order.
void cSavedChara::Read(DataFile& file) {
  cDataRecord::Read(file);
  if (!file.IsBroken()) chara.Read(file);
}

void cSavedChara::Write(DataFile& file) {
  cDataRecord::Write(file);
  chara.Write(file);
}

// --- cStageClearRecord ---

cStageClearRecord::cStageClearRecord() {
  UseLayout(g_nDataVersion);
  Clear();
}

// Records before 759 hold just the score and the stage name, so the link numbers and key may not
// be registered for them.
void cStageClearRecord::RegisterFields(std::int32_t version) {
  ClearLayout();
  if (version >= kKeyVersion) {
    AddInt(&nLink1);
    AddInt(&nLink2);
    AddInt(&nLink3);
  }
  AddInt(&nBestScore);
  AddStringField(strStage);
  if (version >= kKeyVersion) AddStringField(strStageKey);
}

void cStageClearRecord::Read(DataFile& file) {
  cDataRecord::Read(file);
  // Old records get the stage name as their key, since AddStageClear and FindStageClear compare
  // keys only.
  if (!file.IsBroken() && file.Version() < kKeyVersion) strStageKey = strStage;
}

// --- cStageProgress ---

cStageProgress::cStageProgress() {
  UseLayout(g_nDataVersion);
  Clear();
}

void cStageProgress::RegisterFields(std::int32_t) {
  ClearLayout();
  AddInt(&bCleared);
  AddInt(&nBestScore);
}

// --- cSaveSlotInfo ---

cSaveSlotInfo::cSaveSlotInfo() {
  UseLayout(g_nDataVersion);
  Clear();
}

// The time stamp is left out of the layout and is set directly by SetFromSave and ScanSaveSlots.
void cSaveSlotInfo::RegisterFields(std::int32_t) {
  ClearLayout();
  AddInt(&bUsed);
}

void cSaveSlotInfo::SetFromSave(const cSaveData& save) {
  bUsed = 1;
  timeStamp = save.timeStamp;
}

// Seconds are dropped and the line break is part of the text: 5 March 2024, 9:07 gives "2024/03/05
// 09:07" and a newline. The text is cleared first because AppendFormat adds to what is there.
void cSaveSlotInfo::FormatSlotDate(std::string& out) const {
  out.clear();
  AppendFormat(out, "%04d/%02d/%02d %02d:%02d\n", timeStamp.wYear, timeStamp.wMonth, timeStamp.wDay, timeStamp.wHour,
               timeStamp.wMinute);
}

// --- cSaveData: the record ---

cSaveData::cSaveData() {
  UseLayout(g_nDataVersion);
  ResetForNewGame();
}

// The order and version limits here describe the file format, so a field moved or registered under
// another limit would shift those after it. Fields with a limit need a matching value for older
// files, from kSaveUpgrades or from the new-game state.
void cSaveData::RegisterFields(std::int32_t v) {
  ClearLayout();
  AddInt(&bCarried);
  AddInt(&nMapX);
  AddInt(&nMapY);
  // Keeps the field's place in the file; the live pointer nStageLink is never registered.
  AddInt(&m_nStoredLink);
  AddInt(&nStoryPass);
  if (v >= 758) {
    AddInt(&nLink1);
    AddInt(&nLink2);
    AddInt(&nLink3);
  }
  AddInt(&nStageNo);
  AddInt(&nPartNo);
  AddInt(&nStartLives);
  AddInt(&nLives);
  AddInt(&nStageScore);
  AddInt(&nTotalScore);
  AddInt(&nClearTotal);
  AddInt(&nTimeLeftTotal);
  AddInt(&nClearTimeTotal);
  if (v >= 182) {
    AddInt(&nHpLeftTotal);
    AddInt(&nSpLeftTotal);
  }
  AddInt(&bNumberedStage);
  AddInt(&nBgm);
  if (v >= 166) AddInt(&bBgmLoop);
  if (v >= 194) AddInt(&nMapDirection);
  if (v >= 190) AddInt(&bMapEvent);
  if (v >= 191) {
    AddInt(&nMapPageX);
    AddInt(&nMapPageY);
  }
  AddInt(&nChallengeStage);
  AddInt(&nSaveSlot);
  if (v >= 169) AddInt(&bAutoSave);
  AddInt(&nSelectCursor);
  AddInt(&nRankingKind);
  if (v >= 678) {
    AddInt(&bStartPos);
    AddInt(&nStartCol);
    AddInt(&nStartRow);
  }
  if (v >= 679) AddInt(&nStartFacing);
  AddStringField(strStageName);
  if (v >= 724) AddStringField(strStageKey);
  AddStringField(strPlayerName);
}

// A failed read returns early and leaves the record partly filled, without upgrade or clamping.
// LoadSaveFile therefore reads into a separate record.
void cSaveData::Read(DataFile& file) {
  cDataRecord::Read(file);
  // The stored link position is never a link of this run.
  m_nStoredLink = 0;
  nStageLink = nullptr;
  if (file.IsBroken() || !file.ReadBytes(&timeStamp, sizeof timeStamp)) return;
  // Files up to 500 go straight to the saved characters; reading a mark list there would take
  // their count for its own.
  if (file.Version() >= 501 && !ReadIntList(vecCarryMarks, file)) return;
  if (!LoadSavedCharas(vecSavedCharas, file) || !LoadStageClears(vecClearRecords, file) ||
      !LoadStageProgress(vecStageProgress, file) || !ReadIntList(vecStageFlags, file) ||
      !ReadIntList(vecCommonVars, file))
    return;
  // The order matters: the 754 upgrade fixes the variable count that PadLists then leaves alone,
  // and Clamp works on the finished values.
  Upgrade(file.Version());
  PadLists(file.Version());
  Clamp();
}

// Each row is tested against the file's version, not against the result of the row before it.
void cSaveData::Upgrade(std::int32_t version) {
  if (version >= DATA_VERSION) return;
  for (const SaveUpgrade& step : kSaveUpgrades)
    if (step.bInclusive ? version <= step.version : version < step.version) step.apply(*this);
}

// A file from version 754 with 1000 common variables gains a zero as its 1001st, while one of
// version 753 stays at 1000. At least one saved character is ensured, so player 0 has an entry.
void cSaveData::PadLists(std::int32_t version) {
  PadInts(vecCarryMarks, kCarryGroupCount);
  if (vecSavedCharas.empty()) vecSavedCharas.resize(1);
  PadInts(vecStageFlags, kStageFlagCount);
  if (version < 754) return;  // kept at exactly 1000 by the upgrade
  PadInts(vecCommonVars, kCommonVarCount);
}

// Clamps the live record itself, not a copy, so saving can change the map position, ranking kind
// or progress list in memory. The list order must match Read. The retry snapshot is not written.
void cSaveData::Write(DataFile& file) {
  Clamp();
  m_nStoredLink = 0;
  cDataRecord::Write(file);
  file.WriteBytes(&timeStamp, sizeof timeStamp);
  // The writer's version decides the layout, as for the record part.
  if (g_nDataVersion >= 501) WriteIntList(vecCarryMarks, file);
  WriteRecordList(vecSavedCharas, file);
  WriteRecordList(vecClearRecords, file);
  WriteRecordList(vecStageProgress, file);
  WriteIntList(vecStageFlags, file);
  WriteIntList(vecCommonVars, file);
}

// The lists, the time stamp and the link pointer are not registered fields, so they are set one by
// one. Values whose start is not zero, such as slot -1 for no slot and challenge stage 1, must
// follow Clear.
void cSaveData::ResetForNewGame() {
  Clear();
  m_nStoredLink = 0;
  nStageLink = nullptr;
  timeStamp = SaveTime{};
  vecCarryMarks.assign(kCarryGroupCount, 0);
  vecSavedCharas.assign(1, cSavedChara());
  vecStageFlags.assign(kStageFlagCount, 0);
  // Stage flag 0 is on from the start, as it is again after StartNextRound.
  vecStageFlags[0] = 1;
  vecCommonVars.assign(kCommonVarCount, 0);
  vecClearRecords.clear();
  vecStageProgress.clear();
  nChallengeStage = 1;
  nSaveSlot = -1;
  strPlayerName = "aaa";
}

void cSaveData::Clamp() {
  // Unsigned compares: a negative value is out of range as well.
  if (static_cast<std::uint32_t>(nMapX) >= static_cast<std::uint32_t>(g_WorldMap.nWidth)) nMapX = g_WorldMap.nStartX;
  // As unsigned, -1 becomes 4294967295, so one compare catches both ends of the range.
  if (static_cast<std::uint32_t>(nMapY) >= static_cast<std::uint32_t>(g_WorldMap.nHeight)) nMapY = g_WorldMap.nStartY;
  // Limits the count before it sizes the list: results past the current number of challenge stages
  // are dropped, and missing ones are added in their default state.
  const std::int32_t stages = std::clamp(g_SystemData.nChallengeStages, 0, kMaxChallengeStages);
  vecStageProgress.resize(static_cast<std::size_t>(stages));
  // With no challenge stages the upper limit is still 1, because std::clamp requires the low bound
  // not to exceed the high one.
  nChallengeStage = std::clamp(nChallengeStage, 1, std::max(1, stages));
  if (static_cast<std::uint32_t>(nRankingKind) >= static_cast<std::uint32_t>(kRankingKindCount)) nRankingKind = 0;
  // Auto-save writes to this slot: it must name one of the 99 files.
  if (nSaveSlot < -1 || nSaveSlot >= kSaveSlotCount) nSaveSlot = -1;
}

// --- Files ---

bool cSaveData::LoadSaveFile(std::string_view path) {
  // Works on a copy so that a file that fails halfway leaves the game in play untouched.
  cSaveData loaded;
  if (!loaded.LoadFromFile(path)) return false;
  // The retry snapshot belongs to the stage in play, except where an old
  // file's upgrade sets it.
  if (loaded.vecVarSnapshot.empty()) loaded.vecVarSnapshot = vecVarSnapshot;
  // Save files hold no snapshot values, so without these two lines the assignment would replace
  // the running ones with the fresh record's.
  loaded.nLivesSnapshot = nLivesSnapshot;
  loaded.nTotalScoreSnapshot = nTotalScoreSnapshot;
  *this = loaded;
  return true;
}

bool cSaveData::SaveStorySlot(int slot) {
  if (slot < 0 || slot >= kSaveSlotCount) {
    ReportPrint("save slot %d is outside the slot list", slot);
    return false;
  }
  // The stamp is taken before writing so that the file and the slot list show the same time. It
  // stays changed in this record even if the write fails.
  timeStamp = CurrentLocalTime();
  std::string path;
  MakeStorySlotPath(path, slot);
  if (!SaveToFile(path)) {
    ShowSaveError(path);
    return false;
  }
  // The list may be shorter than the slot range, so its own length is checked too.
  if (static_cast<std::size_t>(slot) < g_SaveSlots.size())
    g_SaveSlots[static_cast<std::size_t>(slot)].SetFromSave(*this);
  return true;
}

// An infinite mode sets both counts to 999999. In other modes only that marker value is replaced:
// with 3 lives configured, a saved 999999 becomes 3 but a saved 2 stays 2. nStartLives is not
// changed then.
void cSaveData::ApplyLivesRule(int playMode) {
  if (ModeInfiniteLives(playMode)) {
    nStartLives = nLives = kInfiniteLives;
  } else if (nLives == kInfiniteLives) {
    nLives = ModeLives(playMode, nLives);
  }
}

// The lives rule runs only after a successful load, with mode 0 for the story.
int cSaveData::LoadStorySlot(int slot) {
  if (slot < 0 || slot >= kSaveSlotCount) return 0;
  std::string path;
  MakeStorySlotPath(path, slot);
  if (!LoadSaveFile(path)) return 0;
  ApplyLivesRule(0);
  return 1;
}

// Mode 1 selects the challenge's lives.
int cSaveData::LoadChallenge() {
  if (!LoadSaveFile(g_DataPaths[DP_CHALLENGE_RESULTS])) return 0;
  ApplyLivesRule(1);
  return 1;
}

bool cSaveData::SaveChallenge() { return SaveToFile(g_DataPaths[DP_CHALLENGE_RESULTS]); }

// File numbers start at one: slot 0 gives "01" and slot 98 gives "99".
void MakeStorySlotPath(std::string& out, int slot) {
  out.clear();
  AppendFormat(out, "%s%02d.dat", g_DataPaths[DP_STORY_SLOT_PREFIX].c_str(), slot + 1);
}

// Each entry is emptied first, so a slot whose file has gone does not keep its old date. A file
// that opens counts as used even if its contents break off.
void ScanSaveSlots(std::vector<cSaveSlotInfo>& slots) {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    std::string path;
    MakeStorySlotPath(path, static_cast<int>(i));
    cSaveSlotInfo& info = slots[i];
    info.bUsed = 0;
    info.timeStamp = SaveTime{};
    // Null means the slot stays empty; a file that did open must be closed before the next turn.
    DataFile* file = OpenDataFileRead(path);
    if (!file) continue;
    // A fresh record per slot: a file cut short shows no other slot's date.
    cSaveData scratch;
    scratch.Read(*file);
    CloseDataFile(file);
    info.SetFromSave(scratch);
  }
}

// --- Stage names and clear records ---

void AppendStageSuffix(std::string& text, std::int32_t flag, std::int32_t a, std::int32_t b) {
  if (!flag) return;
  // Cuts the text at its first zero byte, which a std::string may otherwise carry along.
  text.resize(std::strlen(text.c_str()));
  // The final dot is taken off and put back after the suffix: "Castle." with a = 7 and b = 2
  // becomes "Castle_c007_2.".
  const bool dot = !text.empty() && text.back() == '.';
  if (dot) text.pop_back();
  std::string number;
  FormatSignedNumber(number, a, 3, 1, 0);
  AppendFormat(text, "_c%s_%d%s", number.c_str(), b, dot ? "." : "");
}

void cSaveData::SplitStageFileName(std::string_view name, std::int32_t link1, std::int32_t link2, std::int32_t link3) {
  // Without a zero byte, find returns npos and substr keeps the whole name.
  strStageName.assign(name.substr(0, name.find('\0')));
  nLink1 = link1;
  nLink2 = link2;
  nLink3 = link3;
  bNumberedStage = 0;
  // '-', '1' and '.' are never bytes of a double-byte character.
  std::size_t end = 0;
  // Searches from the end, so the last "-1" decides. "Castle-1.dat" becomes "Castle." with the
  // numbered flag set; only the digit 1 after the hyphen counts.
  for (std::size_t i = strStageName.size(); i-- > 0;) {
    if (strStageName[i] == '-' && i + 1 < strStageName.size() && strStageName[i + 1] == '1') {
      bNumberedStage = 1;
      strStageName[i] = '.';
      end = i + 1;
      break;
    }
  }
  // An ordinary name is cut after its last dot, so "Castle.dat" also gives "Castle."; a name
  // without a dot becomes empty.
  if (!bNumberedStage) {
    const std::size_t dot = strStageName.rfind('.');
    end = dot == std::string::npos ? 0 : dot + 1;
  }
  strStageName.resize(end);
  // The key equals the name unless link1 is set; then link2 and link3 go into it, which keeps
  // stages of the same name apart.
  strStageKey = strStageName;
  if (link1 != 0) AppendStageSuffix(strStageKey, link1, link2, link3);
}

void cSaveData::AddStageClear(const std::string& stageName, const std::string& stageKey, std::int32_t link1,
                              std::int32_t link2, std::int32_t link3, std::int32_t score) {
  // A key has one record. A better score adds only the difference to the total: from 300 to 450
  // adds 150. An equal or lower score changes nothing.
  for (cStageClearRecord& r : vecClearRecords) {
    if (r.strStageKey != stageKey) continue;
    if (r.nBestScore < score) {
      nClearTotal += score - r.nBestScore;
      r.nBestScore = score;
    }
    return;
  }
  cStageClearRecord r;
  r.strStage = stageName;
  r.strStageKey = stageKey;
  r.nLink1 = link1;
  r.nLink2 = link2;
  r.nLink3 = link3;
  r.nBestScore = score;
  vecClearRecords.push_back(r);
  // A first clear counts in full, since no earlier score of this stage is in the total.
  nClearTotal += score;
}

// The result is 0 both for a stage never cleared and for one cleared with a score of 0.
std::int32_t cSaveData::FindStageClear(std::string_view stageKey) const {
  for (const cStageClearRecord& r : vecClearRecords)
    if (r.strStageKey == stageKey) return r.nBestScore;
  return 0;
}

// Counts only records whose stage is on the present world map. The others stay in the list, so the
// total can be lower than the sum of all records.
void cSaveData::RecountClearTotal() {
  nClearTotal = 0;
  for (const cStageClearRecord& r : vecClearRecords)
    if (g_WorldMap.HasStage(r.strStage, r.nLink1, r.nLink2, r.nLink3)) nClearTotal += r.nBestScore;
}

// --- Retry snapshot ---

void cSaveData::SaveSnapshot() {
  // Only the variables, lives and total score are kept; the stage flags and clear records are not
  // part of a retry.
  vecVarSnapshot = vecCommonVars;
  nLivesSnapshot = nLives;
  nTotalScoreSnapshot = nTotalScore;
}

std::int32_t cSaveData::RestoreSnapshot(int all, int playMode, int bTestPlay) {
  bool vars = all != 0;
  if (!all) {
    // Indexed by play mode, which is why the mode is checked against 0..2 before use.
    const std::int32_t byMode[] = {g_SystemData.bStoryRestoreOnRetry, g_SystemData.bChallengeRestoreOnRetry,
                                   g_SystemData.bFreeRestoreOnRetry};
    // Test play takes precedence over the mode, whatever mode is passed.
    if (bTestPlay)
      vars = g_SystemData.bTestRestoreOnRetry != 0;
    else if (playMode >= 0 && playMode < 3)
      vars = byMode[playMode] != 0;
    else
      vars = true;
  }
  // Without a snapshot of this stage there is nothing to go back to.
  if (vars && !vecVarSnapshot.empty()) vecCommonVars = vecVarSnapshot;
  // Lives come back only with a full restore, while the total score goes back in every case.
  if (all) nLives = nLivesSnapshot;
  nTotalScore = nTotalScoreSnapshot;
  return nTotalScore;
}

// --- Carry-over ---

bool cSaveData::Marked(int group) const { return FlagAt(vecCarryMarks, group); }

void cSaveData::StoreCharaState(int player, const cCharaData& def, std::int32_t hp, std::int32_t sp,
                                std::int32_t effect, std::int32_t effectMode, std::int32_t effectLoop,
                                std::int32_t timeLeft, std::int32_t lives, std::int32_t bgm) {
  // The limit keeps a large player number from growing the list; a number past the end adds blank
  // entries for the players in between.
  if (player < 0 || player >= kMaxCarriedPlayers) return;
  bCarried = 1;
  if (static_cast<std::size_t>(player) >= vecSavedCharas.size())
    vecSavedCharas.resize(static_cast<std::size_t>(player) + 1);
  // The loop below writes marks by group number and needs the full length.
  PadInts(vecCarryMarks, kCarryGroupCount);
  cSavedChara& saved = vecSavedCharas[static_cast<std::size_t>(player)];
  for (int g = 0; g < kCarryGroupCount; ++g) {
    // Groups the system does not carry keep their earlier value and mark.
    if (!CarryFlag(g)) continue;
    switch (g) {
      // The effect is taken from the arguments, not from the definition, and is narrowed to the
      // definition's smaller field types.
      case kGroupEffect:
        saved.chara.nStartEffect = static_cast<std::int16_t>(effect);
        saved.chara.nStartEffectMode = static_cast<std::int8_t>(effectMode);
        saved.chara.bStartEffectLoop = static_cast<std::int8_t>(effectLoop);
        break;
      case kGroupHp: saved.nCarryHp = hp; break;
      case kGroupSp: saved.nCarrySp = sp; break;
      case kGroupTime: saved.nCarryTime = timeLeft; break;
      case kGroupLives: saved.nCarryLives = lives; break;
      case kGroupBgm: saved.nCarryBgm = bgm; break;
      // The cases above cover every null row of the table, so this call has a function for each
      // group that reaches it.
      default: kCarryCopies[g](saved.chara, def);
    }
    // The marks are shared by all players: one player's store marks the group for everyone in the
    // list.
    vecCarryMarks[static_cast<std::size_t>(g)] = 1;
  }
}

void cSaveData::ApplyCharaState(int player, cCharaData& def, CarriedStageValues* stage) {
  // Nothing is applied before the first store or for a player without an entry; the definition
  // then stays as it was.
  if (!bCarried || !ValidPlayer(vecSavedCharas, player)) return;
  const cSavedChara& saved = vecSavedCharas[static_cast<std::size_t>(player)];
  for (int g = 0; g < kCarryGroupCount; ++g) {
    // A group needs both the system's flag and a mark, so turning the flag off stops a value
    // stored earlier.
    if (g == kGroupHp || g == kGroupSp || !CarryFlag(g) || !Marked(g)) continue;
    switch (g) {
      case kGroupTime:
        // Without a stage the carried time and music are skipped, while lives are still applied to
        // this record.
        if (stage) {
          stage->bTimeLimit = true;
          stage->nTimeLimit = saved.nCarryTime;
        }
        break;
      case kGroupLives: nLives = saved.nCarryLives; break;
      case kGroupBgm:
        if (stage) {
          stage->bBgm = true;
          stage->nBgm = saved.nCarryBgm;
        }
        break;
      default:
        kCarryCopies[g](def, saved.chara);
        // A carried graphic number of 0 is replaced by 1.
        if (g == 0 && def.nGraphic == 0) def.nGraphic = 1;
    }
  }
}

// hp and sp keep the caller's values unless their group is carried, so the caller fills in its
// defaults first.
void cSaveData::GetCarriedValues(int player, std::int32_t& hp, std::int32_t& sp) const {
  if (!bCarried || !ValidPlayer(vecSavedCharas, player)) return;
  const cSavedChara& saved = vecSavedCharas[static_cast<std::size_t>(player)];
  if (CarryFlag(kGroupHp) && Marked(kGroupHp)) hp = saved.nCarryHp;
  if (CarryFlag(kGroupSp) && Marked(kGroupSp)) sp = saved.nCarrySp;
}

// Removes marks, not values: the stored state remains but is no longer applied until a store marks
// the group again.
void cSaveData::ClearCarryFlags() {
  for (int g = 0; g < kCarryGroupCount; ++g)
    if (CarryResetFlag(g) && static_cast<std::size_t>(g) < vecCarryMarks.size())
      vecCarryMarks[static_cast<std::size_t>(g)] = 0;
}

// --- Rounds and the ranking cursor ---

void cSaveData::StartNextRound() {
  ++nStoryPass;
  // All flags are cleared first, then flag 0 is set again; the padding ensures that entry exists.
  // Common variables and clear records carry on into the new round.
  std::fill(vecStageFlags.begin(), vecStageFlags.end(), 0);
  PadInts(vecStageFlags, kStageFlagCount);
  vecStageFlags[0] = 1;
  nMapX = g_WorldMap.nStartX;
  nMapY = g_WorldMap.nStartY;
}

void cSaveData::NextEnabledIndex(int playMode, int steps) {
  const int n = kRankingKindCount;
  auto enabled = [playMode](int k) { return RankingKindEnabled(playMode, k); };
  // At least one kind must be enabled, or the search loop in step would never end.
  bool any = false;
  for (int k = 0; k < n; ++k) any = any || enabled(k);
  if (!any) return;
  int kind = static_cast<std::uint32_t>(nRankingKind) < static_cast<std::uint32_t>(n) ? nRankingKind : 0;
  auto step = [&](int dir) {
    // Adding n keeps the remainder from going negative: from kind 0, a step back gives n - 1. With
    // a single enabled kind, a step goes round and lands on it again.
    do kind = (kind + dir + n) % n;
    while (!enabled(kind));
  };
  // Zero steps only repairs the cursor: an enabled kind stays and a disabled one moves forward to
  // the next enabled kind.
  if (steps == 0 && !enabled(kind)) step(1);
  for (int i = 0; i < steps; ++i) step(1);
  for (int i = 0; i > steps; --i) step(-1);
  nRankingKind = kind;
}

// --- Lists ---

bool LoadSavedCharas(std::vector<cSavedChara>& list, DataFile& file) { return ReadRecordList(list, file); }

// A false result from any of the three list readers ends cSaveData::Read before the upgrade,
// padding and clamping.
bool LoadStageClears(std::vector<cStageClearRecord>& list, DataFile& file) { return ReadRecordList(list, file); }

bool LoadStageProgress(std::vector<cStageProgress>& list, DataFile& file) { return ReadRecordList(list, file); }
