/*
 * Reads, writes and upgrades the project-wide settings. Two tables describe the stored form:
 * kFields gives the scalars of the record, kLists the lists that follow it, each row with the
 * first version that holds it. Read takes the scalars, then the lists, then applies the kUpgrades
 * steps for older files, pads short lists from a default object and clears music numbers out of
 * range. That order matters, since each stage relies on what the one before left. Load does all
 * this on a temporary object, so a failed load changes nothing.
 */
#include "data/system_data.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "core/checked_access.h"

// Its constructor walks kFields, which is defined further down. That works because the table has
// constant initialisers only; a row that needed run-time initialisation would not be set yet.
cSystemData g_SystemData;

// ---- list elements --------------------------------------------------------

cCmdEntry::cCmdEntry() {
  // bEnabled is set last, so a new entry starts enabled whatever Clear leaves in it.
  UseLayout(g_nDataVersion);
  Clear();
  bEnabled = 1;
}

cCmdEntry::cCmdEntry(std::string caption, std::int32_t enabled) : cCmdEntry() {
  strCaption = std::move(caption);
  bEnabled = enabled;
}

void cCmdEntry::RegisterFields(std::int32_t) {
  ClearLayout();
  AddInt(&bEnabled);
  AddStringField(strCaption);
}

cSysMenuItem::cSysMenuItem() {
  UseLayout(g_nDataVersion);
  Clear();
}

void cSysMenuItem::RegisterFields(std::int32_t version) {
  ClearLayout();
  AddInt(&bShow);
  AddInt(&bIcon);
  AddInt(&nDigits);
  // The layout has to match the file's version exactly, because the label is stored after these
  // fields. A file of version 300 has bGaugeNumber but not the two threshold fields, which the
  // upgrade step for 587 fills in for two of the items.
  if (version >= 204) AddInt(&bGaugeNumber);
  if (version >= 587) {
    AddInt(&nLowThreshold);
    AddInt(&bLowPercent);
  }
  AddStringField(strLabel);
}

void cSysMenuItem::Read(DataFile& file) {
  cDataRecord::Read(file);
  // Gauges of older projects always showed their number.
  if (file.Version() < 204) bGaugeNumber = 1;
}

cSysModeEntry::cSysModeEntry() : vecRankingKinds(kRankingKinds, 0) {
  UseLayout(g_nDataVersion);
  Clear();
}

// Only bRanking belongs to the record. The ranking kinds are stored behind it as a byte list,
// which Read and Write handle themselves.
void cSysModeEntry::RegisterFields(std::int32_t) {
  ClearLayout();
  AddInt(&bRanking);
}

void cSysModeEntry::Read(DataFile& file) {
  cDataRecord::Read(file);
  if (file.IsBroken() || !ReadByteList(vecRankingKinds, file)) return;
  // The kinds are indexed by number: a short list gets the missing ones off.
  if (vecRankingKinds.size() < kRankingKinds) vecRankingKinds.resize(kRankingKinds, 0);
}

void cSysModeEntry::Write(DataFile& file) {
  cDataRecord::Write(file);
  WriteByteList(vecRankingKinds, file);
}

// ---- layout ---------------------------------------------------------------

namespace {

// As a lower bound, 0 lets every file version from 0 up pass.
constexpr std::int32_t kAll = 0;
// No int32 version is greater than this, so the upper test in RegisterFields never drops such a
// row.
constexpr std::int32_t kNoEnd = INT32_MAX;

// One registered scalar: an int32 or a byte member, or (neither) an int32
// that some versions hold and nothing reads.
struct FieldRow {
  // At most one of the two pointers is set; RegisterFields looks at pInt first.
  std::int32_t cSystemData::*pInt;
  std::uint8_t cSystemData::*pByte;
  // Both ends are inclusive: a row with 221 and 259 is held by files of version 221 and 259, but
  // not by those of 220 or 260.
  std::int32_t from;
  std::int32_t last = kNoEnd;
};

// clang-format off
#define SD_INT(m, from) {&cSystemData::m, nullptr, from}
// Neither macro gives `last`, so their rows stay in the layout from `from` on.
#define SD_BYTE(m, from) {nullptr, &cSystemData::m, from}
// clang-format on

const FieldRow kFields[] = {
    SD_INT(bExtendByScore, 185),
    SD_INT(nExtendScore, kAll),
    SD_INT(bHideStageOnPause, kAll),
    SD_INT(bFont2Fast, kAll),
    SD_INT(nFontFace, 205),
    SD_INT(nFont2Mode, 170),
    SD_INT(bKeepMarkedFlows, 113),
    SD_INT(bReplaySave, 184),
    SD_INT(bTitleMenuCentred, 157),
    SD_INT(bStoryKeepLives, kAll),
    SD_INT(bStoryContinue, 191),
    SD_INT(bMapShowLives, 191),
    SD_INT(nChallengeStages, kAll),
    SD_INT(bChallengeFixedCount, kAll),
    SD_INT(bMapShowPointScore, 167),
    SD_INT(bMapMenuShowTotal, 167),
    SD_INT(bStoryRestoreOnRetry, 188),
    SD_INT(bStoryPauseRetry, 224),
    SD_INT(bSelectShowScore, 167),
    SD_INT(bSelectShowTotal, 167),
    SD_INT(bChallengeRestoreOnRetry, 188),
    SD_INT(bChallengePauseRetry, 224),
    SD_INT(bFreeRestoreOnRetry, 188),
    SD_INT(bTestRestoreOnRetry, 192),
    SD_INT(bOwnTransparentColor, 187),
    SD_BYTE(byTransRed, 187),
    SD_BYTE(byTransGreen, 187),
    SD_BYTE(byTransBlue, 187),
    SD_INT(bCompat214, 214),
    {nullptr, nullptr, 221, 259},  // an int32 only these versions wrote
    SD_INT(bCompat261, 261),
    SD_INT(bAltDeathHandling, 272),
    SD_INT(bPaletteAnimeParts, 287),
    SD_INT(nPaletteAnimeSpeed, 515),
    SD_INT(bPaletteAnime, 289),
    SD_INT(bStoryPauseToMap, 757),
    SD_INT(bCompat525, 525),
    SD_INT(bCompat555, 555),
    SD_INT(bCompat637, 637),
    SD_INT(bCompat669, 669),
    SD_INT(bCompat677, 677),
    SD_INT(bCompat695, 695),
    SD_INT(bCompat696, 696),
    SD_INT(bCompat697, 697),
    SD_INT(bCompat721, 721),
    SD_INT(bCompat728, 728),
    SD_INT(bCompat733, 733),
    SD_INT(bCompat744, 744),
    SD_INT(bCompat749, 749),
    SD_INT(bCompat752, 752),
    SD_INT(bCompat763A, 763),
    SD_INT(bCompat763B, 763),
    SD_INT(bCompat768, 768),
    SD_INT(bCompat773, 773),
    SD_INT(bCompat781, 781),
    SD_INT(bCompat782, 782),
    SD_INT(bCompat783, 783),
    SD_INT(bCompat793, 793),
    SD_INT(bCompat805, 805),
    SD_INT(bCompat808, 808),
    SD_INT(nD3DDepthChoice, 670),
    SD_INT(nDDDepthChoice, 670),
};

#undef SD_INT
#undef SD_BYTE

// ---- lists ----------------------------------------------------------------

bool ReadList(std::vector<std::uint8_t>& list, DataFile& file) { return ReadByteList(list, file); }

bool ReadList(std::vector<std::int32_t>& list, DataFile& file) { return ReadIntList(list, file); }

bool ReadList(std::vector<std::string>& list, DataFile& file) {
  std::int32_t count = 0;
  // A string is at least its length word.
  if (!ReadListCount(file, 4, count)) return false;
  return ReadEntries(list, count, file, [&file](std::string& s) { ReadString(s, file); });
}

// Takes the lists of records. For bytes, int32 values and strings the plain overloads above are
// the better match.
template <class T>
bool ReadList(std::vector<T>& list, DataFile& file) {
  return ReadRecordList(list, file);
}

void WriteList(std::vector<std::uint8_t>& list, DataFile& file) { WriteByteList(list, file); }

// The count, then the elements as one block of memory: three values take 4 + 12 = 16 bytes.
void WriteList(std::vector<std::int32_t>& list, DataFile& file) {
  file.WriteInt32(static_cast<std::int32_t>(list.size()));
  file.WriteBytes(list.data(), list.size() * 4);
}

void WriteList(std::vector<std::string>& list, DataFile& file) {
  file.WriteInt32(static_cast<std::int32_t>(list.size()));
  for (const std::string& s : list) WriteString(s, file);
}

template <class T>
void WriteList(std::vector<T>& list, DataFile& file) {
  WriteRecordList(list, file);
}

// One instance per list member gives each table row a plain function pointer, while the member's
// type still picks the right ReadList overload at compile time.
template <auto Member>
void ReadMember(cSystemData& d, DataFile& file) {
  ReadList(d.*Member, file);
}

template <auto Member>
void WriteMember(cSystemData& d, DataFile& file) {
  WriteList(d.*Member, file);
}

// A list is stored as a whole from its version on.
struct ListRow {
  // Tested by Read only. Write stores every list, so a written file must carry at least version
  // 674, the highest number in kLists, or reading it back would skip lists that are there.
  std::int32_t from;
  void (*read)(cSystemData&, DataFile&);
  void (*write)(cSystemData&, DataFile&);
};

// clang-format off
#define SD_LIST(m, from) {from, &ReadMember<&cSystemData::m>, &WriteMember<&cSystemData::m>}

// The row order is the order in the file, so a row moved or put in the wrong place makes the later
// lists read from the wrong bytes. A file of version 200 holds twelve of the fifteen: it lacks
// those from 202, 501 and 674.
const ListRow kLists[] = {
    SD_LIST(vecCarryFlags, kAll),
    SD_LIST(vecCarryResetFlags, 501),
    SD_LIST(vecStatusItems, kAll),
    SD_LIST(vecModeLives, kAll),
    SD_LIST(vecModeInfiniteLives, 191),
    SD_LIST(vecModes, 186),
    SD_LIST(g_SystemTexts, kAll),
    SD_LIST(vecSystemSoundFiles, kAll),
    SD_LIST(vecSituationBgm, kAll),
    SD_LIST(vecSituationBgmLoop, 202),
    SD_LIST(vecTitleMenu, kAll),
    SD_LIST(vecMapMenu, kAll),
    SD_LIST(vecOptionMenu, kAll),
    SD_LIST(vecRankingModeNames, 674),
    SD_LIST(vecIniKeys, kAll),
};
// clang-format on

#undef SD_LIST

// The complete default set, the source of every padded element.
const cSystemData& Defaults() {
  // Built on first use. The constructor of cSystemData must therefore not lead back here, as
  // entering a static's initialisation again is undefined.
  static const cSystemData defaults;
  return defaults;
}

// Fills by position and never shortens: a list of 3 against 5 defaults gets defaults 3 and 4
// appended, and a longer list stays as it is.
template <class T>
void PadFrom(std::vector<T>& list, const std::vector<T>& defaults) {
  while (list.size() < defaults.size()) list.push_back(defaults[list.size()]);
}

// The project's font faces are a fixed table of 126 names.
constexpr std::int32_t kFontFaces = 126;
// The same face that the upgrade step for 205 gives to older files.
constexpr std::int32_t kDefaultFontFace = 60;
// More challenge stages than four digits can number are not a project; the
// count sizes the save data's progress list.
constexpr std::int32_t kMaxChallengeStages = 9999;

}  // namespace

// ---- the record -----------------------------------------------------------

cSystemData::cSystemData() {
  // SetDefaults comes last, so that Clear cannot wipe the defaults.
  UseLayout(g_nDataVersion);
  Clear();
  SetDefaults();
}

// Rows are added in table order, which is the stored order and not sorted by version:
// bStoryPauseToMap, from 757, stands before bCompat525. A new field needs its true place in the
// table, not just the right number.
void cSystemData::RegisterFields(std::int32_t version) {
  ClearLayout();
  for (const FieldRow& row : kFields) {
    if (version < row.from || version > row.last) continue;
    // A row with neither pointer still takes up its four bytes, read into g_nDiscard. Without it,
    // everything after that place in files of 221 to 259 would be read four bytes off.
    if (row.pInt)
      AddInt(&(this->*row.pInt));
    else if (row.pByte)
      AddByte(&(this->*row.pByte));
    else
      AddInt(&g_nDiscard);
  }
  AddStringField(strTitle);
}

// On a broken file this returns early and leaves the object partly read, without upgrade or
// padding; Load therefore never reads straight into the live object.
void cSystemData::Read(DataFile& file) {
  cDataRecord::Read(file);
  for (const ListRow& row : kLists) {
    if (file.IsBroken()) return;
    if (file.Version() >= row.from) row.read(*this, file);
  }
  if (file.IsBroken()) return;
  // Upgrade comes before the padding, because its steps move elements to their present places;
  // defaults added earlier would be moved along with them. ClampIndexes comes last, so that it
  // also checks music numbers that the padding added.
  Upgrade(file.Version());
  PadFixedLists();
  ClampIndexes();
}

void cSystemData::Write(DataFile& file) {
  // Clamped again here, since the lists or the number of music records may have changed after the
  // read.
  ClampIndexes();
  cDataRecord::Write(file);
  for (const ListRow& row : kLists) row.write(*this, file);
}

// Needs m_nBgmRecords to be set. With 10 records, 9 stays while 10 becomes 0, and -1 turns into
// 4294967295 unsigned and becomes 0 too. With no records every entry becomes 0.
void cSystemData::ClampIndexes() {
  // Compared unsigned: a negative index is as absent as a large one.
  for (std::int32_t& bgm : vecSituationBgm)
    if (static_cast<std::size_t>(static_cast<std::uint32_t>(bgm)) >= m_nBgmRecords) bgm = 0;
}

// A mode with bRanking off counts as 0 even if some of its kinds are marked. With it on, kinds of
// 1, 0, 1, 0, 0 give 2.
int cSystemData::CountModeRankings(int mode) const {
  const cSysModeEntry& entry = CheckedAt(vecModes, mode);
  if (!entry.bRanking) return 0;
  return static_cast<int>(std::count_if(entry.vecRankingKinds.begin(), entry.vecRankingKinds.end(),
                                        [](std::uint8_t kind) { return kind != 0; }));
}

// Covers every list in kLists, so that code using a fixed index finds an element there even when
// the file held fewer.
void cSystemData::PadFixedLists() {
  const cSystemData& d = Defaults();
  PadFrom(vecCarryFlags, d.vecCarryFlags);
  PadFrom(vecCarryResetFlags, d.vecCarryResetFlags);
  PadFrom(vecStatusItems, d.vecStatusItems);
  PadFrom(vecModeLives, d.vecModeLives);
  PadFrom(vecModeInfiniteLives, d.vecModeInfiniteLives);
  PadFrom(vecModes, d.vecModes);
  PadFrom(g_SystemTexts, d.g_SystemTexts);
  PadFrom(vecSystemSoundFiles, d.vecSystemSoundFiles);
  PadFrom(vecSituationBgm, d.vecSituationBgm);
  PadFrom(vecSituationBgmLoop, d.vecSituationBgmLoop);
  PadFrom(vecTitleMenu, d.vecTitleMenu);
  PadFrom(vecMapMenu, d.vecMapMenu);
  PadFrom(vecOptionMenu, d.vecOptionMenu);
  PadFrom(vecRankingModeNames, d.vecRankingModeNames);
  PadFrom(vecIniKeys, d.vecIniKeys);
  // Values that index fixed tables or size lists elsewhere.
  if (nFontFace < 0 || nFontFace >= kFontFaces) nFontFace = kDefaultFontFace;
  // A negative count becomes 0, and 20000 becomes 9999.
  nChallengeStages = std::clamp(nChallengeStages, 0, kMaxChallengeStages);
}

bool cSystemData::Load(std::string_view path) {
  cSystemData read;
  // Handed over before the read, because ClampIndexes uses it while reading: left at the
  // temporary's own value, it could wipe valid music numbers. The assignment below then also keeps
  // it.
  read.m_nBgmRecords = m_nBgmRecords;
  if (!read.LoadFromFile(path)) return false;
  *this = read;
  return true;
}

// ---- upgrades of older files ----------------------------------------------

namespace {

// Keeps the length: the element at k and the ones after it move up one
// place, the last one is lost.
template <class T>
void InsertAt(std::vector<T>& list, std::size_t k, T value) {
  // k must be below the size of the list. Inserting x at 1 into a, b, c, d gives a, x, b, c, so
  // callers first resize to the full length, which lets a short list lose a blank rather than a
  // real entry.
  ShiftListUp(list, k);
  list[k] = std::move(value);
}

// Unlike InsertAt, this does not replace the whole element: the default text found at place k
// after the shift is kept.
void InsertKey(std::vector<cSysOptionEntry>& keys, std::size_t k, const char* key, std::int32_t value) {
  ShiftListUp(keys, k);
  keys[k].SetIntegerKey(key, value);
}

void SetAll(std::int32_t value, std::initializer_list<std::int32_t cSystemData::*> fields, cSystemData& d) {
  for (auto field : fields) d.*field = value;
}

// Each step runs when the file's version is below its number, in this order:
// later steps see the lists as the earlier ones left them.
struct UpgradeRow {
  // Exclusive: a file of exactly this version skips the step. `version` is the file's own number
  // and does not rise as the steps run.
  std::int32_t below;
  void (*apply)(cSystemData& d, std::int32_t version);
};

using D = cSystemData;

// clang-format off
const UpgradeRow kUpgrades[] = {
    {113, [](D& d, std::int32_t) { d.bKeepMarkedFlows = 0; }},
    {157, [](D& d, std::int32_t) { d.bTitleMenuCentred = 0; }},
    {167, [](D& d, std::int32_t) {
       // These four are in the layout only from 167, so an older file cannot supply them and gets
       // its values here.
       SetAll(1, {&D::bMapShowPointScore, &D::bMapMenuShowTotal, &D::bSelectShowScore, &D::bSelectShowTotal}, d);
     }},
    {168, [](D& d, std::int32_t) {
       // The resize also makes index 16 valid when the file's list is short. For such old files
       // the later inserts at 14 and 9 push this flag on from 16 to 18.
       d.vecCarryFlags.resize(D::kCarryGroups);
       InsertAt<std::uint8_t>(d.vecCarryFlags, 16, 1);
     }},
    {169, [](D& d, std::int32_t) {
       d.vecMapMenu.resize(D::kMapMenuEntries);
       InsertAt(d.vecMapMenu, 1, cCmdEntry("オートセーブ"));
       d.g_SystemTexts.resize(D::kSystemTexts);
       // Three inserts at the same place end up in reverse order: the ON text at 12, the OFF text
       // at 13 and this message at 14.
       InsertAt<std::string>(d.g_SystemTexts, 12, "保存先が不明です！一度は「セーブ」して下さい！");
       InsertAt<std::string>(d.g_SystemTexts, 12, "オートセーブＯＦＦ");
       InsertAt<std::string>(d.g_SystemTexts, 12, "オートセーブＯＮ");
     }},
    {170, [](D& d, std::int32_t) { d.nFont2Mode = 0; }},
    {181, [](D& d, std::int32_t) {
       // The file has no mode list: these are the constructor's entries.
       PadFrom(d.vecModes, Defaults().vecModes);
       for (cSysModeEntry& mode : d.vecModes) {
         // Makes indexes 3 and 4 valid before they are switched off.
         mode.vecRankingKinds.resize(cSysModeEntry::kRankingKinds);
         mode.vecRankingKinds[3] = 0;
         mode.vecRankingKinds[4] = 0;
       }
       d.g_SystemTexts.resize(D::kSystemTexts);
       // Ascending places keep the written order: the old text 8 moves to 10. The three texts that
       // the step for 169 put at 12 to 14 are at 16 at the latest after this.
       InsertAt<std::string>(d.g_SystemTexts, 8, "残りHP");
       InsertAt<std::string>(d.g_SystemTexts, 9, "残りSP");
     }},
    {184, [](D& d, std::int32_t) { d.bReplaySave = 1; }},
    {185, [](D& d, std::int32_t) { d.bExtendByScore = 1; }},
    {187, [](D& d, std::int32_t) {
       // The step for 289 reads this flag, so files older than 187 end up with bPaletteAnime 1,
       // while files of 187 to 288 have it derived from their stored choice.
       d.bOwnTransparentColor = 0;
       d.byTransRed = 0;
       d.byTransGreen = 177;
       d.byTransBlue = 0;
     }},
    {188, [](D& d, std::int32_t) {
       SetAll(1, {&D::bStoryRestoreOnRetry, &D::bChallengeRestoreOnRetry, &D::bFreeRestoreOnRetry}, d);
     }},
    {191, [](D& d, std::int32_t) {
       // Replaces the list as a whole: only the fourth mode gets infinite lives.
       d.vecModeInfiniteLives = {0, 0, 0, 1};
       d.bStoryContinue = 0;
       d.bMapShowLives = 0;
     }},
    {192, [](D& d, std::int32_t) { d.bTestRestoreOnRetry = 1; }},
    {193, [](D& d, std::int32_t) {
       d.g_SystemTexts.resize(D::kSystemTexts);
       InsertAt<std::string>(d.g_SystemTexts, 22, "リトライ");
       InsertAt<std::string>(d.g_SystemTexts, 23, "マップへ戻る");
     }},
    {201, [](D& d, std::int32_t) {
       d.vecCarryFlags.resize(D::kCarryGroups);
       InsertAt<std::uint8_t>(d.vecCarryFlags, 14, 0);
     }},
    {202, [](D& d, std::int32_t) { d.vecSituationBgmLoop.assign(D::kSituations, 1); }},
    {205, [](D& d, std::int32_t) { d.nFontFace = 60; }},
    {210, [](D& d, std::int32_t) {
       d.vecCarryFlags.resize(D::kCarryGroups);
       InsertAt<std::uint8_t>(d.vecCarryFlags, 9, 0);
     }},
    {214, [](D& d, std::int32_t) { d.bCompat214 = 1; }},
    {224, [](D& d, std::int32_t) { SetAll(0, {&D::bStoryPauseRetry, &D::bChallengePauseRetry}, d); }},
    {261, [](D& d, std::int32_t) { d.bCompat261 = 1; }},
    {272, [](D& d, std::int32_t) { d.bAltDeathHandling = 0; }},
    {286, [](D& d, std::int32_t) {
       d.vecIniKeys.resize(D::kIniKeys);
       // Upgraded files get 1 here, whereas the default list starts this key with 2. The insert
       // moves the older keys up one place, which brings "VSync" to entry 3.
       InsertKey(d.vecIniKeys, 0, "Direct3D", 1);
       // By position: entry 3 is "VSync" in every layout that reaches here.
       if (d.vecIniKeys[3].nDefault > 2) d.vecIniKeys[3].nDefault = 2;
     }},
    {287, [](D& d, std::int32_t) { d.bPaletteAnimeParts = 0; }},
    {289, [](D& d, std::int32_t) { d.bPaletteAnime = d.bOwnTransparentColor == 0 ? 1 : 0; }},
    {501, [](D& d, std::int32_t) { d.vecCarryResetFlags.assign(D::kCarryGroups, 0); }},
    {515, [](D& d, std::int32_t) { d.nPaletteAnimeSpeed = 16; }},
    {525, [](D& d, std::int32_t) { d.bCompat525 = 1; }},
    {555, [](D& d, std::int32_t) { d.bCompat555 = 1; }},
    {567, [](D& d, std::int32_t) {
       d.vecIniKeys.resize(D::kIniKeys);
       // Goes in at 4, but the step for 568 always follows for such a file and its two inserts
       // push this key to 6, its place in the default list.
       InsertKey(d.vecIniKeys, 4, "DD_VideoStretch", 0);
     }},
    {568, [](D& d, std::int32_t) {
       d.vecIniKeys.resize(D::kIniKeys);
       InsertKey(d.vecIniKeys, 4, "D3D_FontCache", 0);
       InsertKey(d.vecIniKeys, 5, "DD_FontCache", 1);
     }},
    {587, [](D& d, std::int32_t) {
       // Files below 587 do not hold the two threshold fields. The resize makes items 2 and 3
       // exist before they are set.
       d.vecStatusItems.resize(D::kStatusItems);
       for (std::size_t gauge : {2u, 3u}) {
         d.vecStatusItems[gauge].nLowThreshold = 33;
         d.vecStatusItems[gauge].bLowPercent = 1;
       }
     }},
    // Projects of 617 to 636 already had the newer map-block change.
    {637, [](D& d, std::int32_t version) { d.bCompat637 = version <= 616 ? 1 : 0; }},
    {669, [](D& d, std::int32_t) { d.bCompat669 = 1; }},
    {670, [](D& d, std::int32_t) {
       d.nD3DDepthChoice = 0;
       d.nDDDepthChoice = 2;
     }},
    {672, [](D& d, std::int32_t) {
       d.vecIniKeys.resize(D::kIniKeys);
       // Set in place and not inserted: this is the last of the ten keys, so nothing has to move
       // up.
       d.vecIniKeys[9].SetIntegerKey("English", 0);
     }},
    {677, [](D& d, std::int32_t) { d.bCompat677 = 1; }},
    {695, [](D& d, std::int32_t) { d.bCompat695 = 1; }},
    {696, [](D& d, std::int32_t) { d.bCompat696 = 1; }},
    {697, [](D& d, std::int32_t) { d.bCompat697 = 1; }},
    {721, [](D& d, std::int32_t) { d.bCompat721 = 1; }},
    {728, [](D& d, std::int32_t) { d.bCompat728 = 1; }},
    {733, [](D& d, std::int32_t) { d.bCompat733 = 1; }},
    {744, [](D& d, std::int32_t) { d.bCompat744 = 1; }},
    {749, [](D& d, std::int32_t) { d.bCompat749 = 1; }},
    {752, [](D& d, std::int32_t) { d.bCompat752 = 1; }},
    {756, [](D& d, std::int32_t) {
       // For files older than 193, the two texts which that step put at 22 and 23 move to 23 and
       // 24, and the new one takes 22.
       d.g_SystemTexts.resize(D::kSystemTexts);
       InsertAt<std::string>(d.g_SystemTexts, 22, "マップへ戻る");
     }},
    {757, [](D& d, std::int32_t) { d.bStoryPauseToMap = 0; }},
    {763, [](D& d, std::int32_t) { SetAll(1, {&D::bCompat763A, &D::bCompat763B}, d); }},
    {768, [](D& d, std::int32_t) { d.bCompat768 = 1; }},
    {773, [](D& d, std::int32_t) { d.bCompat773 = 1; }},
    {781, [](D& d, std::int32_t) { d.bCompat781 = 1; }},
    {782, [](D& d, std::int32_t) { d.bCompat782 = 1; }},
    {783, [](D& d, std::int32_t) { d.bCompat783 = 1; }},
    {793, [](D& d, std::int32_t) { d.bCompat793 = 1; }},
    {805, [](D& d, std::int32_t) { d.bCompat805 = 1; }},
    {808, [](D& d, std::int32_t) { d.bCompat808 = 1; }},
};
// clang-format on

}  // namespace

// The table is sorted by `below`, so a file of version 700 starts with the step for 721 and one of
// 808 or later runs none. A step for a newer version belongs at the end, where it sees the lists
// in their latest form.
void cSystemData::Upgrade(std::int32_t version) {
  for (const UpgradeRow& row : kUpgrades)
    if (version < row.below) row.apply(*this, version);
}
