/*
 * Keeps the best results of one stage and play mode, ranks new values into them and turns them
 * into files and display text. LoadRanking and SaveRanking get a path from MakeRankingPath, then
 * use the record classes, whose Read and Write go from the whole ranking down to its tables and
 * places. RegisterFields covers just the plain fields, so the nested lists are handled after the
 * base part, in the same order when reading and writing.
 */
#include "data/ranking.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/checked_access.h"
#include "core/text_util.h"
#include "data/data_paths.h"
#include "data/save_data.h"

cRankingData g_RankingData;

const std::int32_t g_RankKindDescending[kRankingKindCount] = {1, 1, 0, 1, 1};

namespace {

// The ranking folder of each play mode; only the story's names carry the
// numbered-stage suffix. Mode 3 (replay) keeps no rankings.
struct RankingFolder {
  DataPath path;
  bool bSuffix;
};
constexpr RankingFolder kRankingFolders[] = {
    {DP_RANKING_STORY, true},
    {DP_RANKING_CHALLENGE, false},
    {DP_RANKING_FREE, false},
};
constexpr int kRankingExtension = 3;  // "rkg"

bool IsControlByte(unsigned char b) { return b < 0x20 || b == 0x7F; }

// A new table of a kind: 20 empty places in the kind's order.
cRankTable NewTable(int kind) {
  cRankTable table;
  table.bDescending = g_RankKindDescending[kind];
  return table;
}

// Tables a file lacks take the kind's order; a table of zeros would rank
// scores smaller first.
void PadTables(std::vector<cRankTable>& tables) {
  // Starting at the current size leaves the tables already there untouched: with two present,
  // kinds 2, 3 and 4 are added, and with five or more nothing is.
  for (int kind = static_cast<int>(tables.size()); kind < kRankingKindCount; ++kind) tables.push_back(NewTable(kind));
}

}  // namespace

cRankEntry::cRankEntry() {
  UseLayout(g_nDataVersion);
  Clear();
}

void cRankEntry::RegisterFields(std::int32_t) {
  ClearLayout();
  AddInt(&bUsed);
  AddInt(&nScore);
  AddStringField(strPlayerName);
}

cRankTable::cRankTable() : vEntry(kRankPlaces) {
  UseLayout(g_nDataVersion);
  Clear();
}

void cRankTable::RegisterFields(std::int32_t) {
  ClearLayout();
  AddInt(&bDescending);
}

void cRankTable::Read(DataFile& file) {
  cDataRecord::Read(file);
  if (file.IsBroken()) return;
  // Every place read starts empty, whatever the table held before.
  vEntry.clear();
  ReadRecordList(vEntry, file);
}

void cRankTable::Write(DataFile& file) {
  cDataRecord::Write(file);
  WriteRecordList(vEntry, file);
}

// The first empty or beaten place wins. With 900, 500, 500 and then empty places in a
// greater-first table, 600 goes to index 1 and 500 to index 3. The bUsed test is needed beside the
// comparison: in a smaller-first table no positive value would beat the 0 of an empty place.
int cRankTable::FindInsertPos(std::int32_t value) const {
  for (std::size_t i = 0; i < vEntry.size(); ++i) {
    const cRankEntry& place = vEntry[i];
    const bool beats = bDescending ? value > place.nScore : value < place.nScore;
    if (!place.bUsed || beats) return static_cast<int>(i);
  }
  return -1;
}

void cRankTable::Insert(const std::string& name, std::int32_t value) {
  const int position = FindInsertPos(value);
  cRankEntry entry;
  entry.bUsed = 1;
  entry.strPlayerName = name;
  entry.nScore = value;
  // A value that ranks nowhere is appended and at once removed again by pop_back, so the table is
  // left unchanged. Otherwise the places from position on move down and the last one is lost.
  if (position < 0 || static_cast<std::size_t>(position) >= vEntry.size())
    vEntry.push_back(entry);
  else
    vEntry.insert(vEntry.begin() + position, entry);
  vEntry.pop_back();
}

void cRankTable::Normalize() { vEntry.resize(kRankPlaces); }

cRankingData::cRankingData() { Reset(); }

void cRankingData::RegisterFields(std::int32_t) { ClearLayout(); }

void cRankingData::Read(DataFile& file) {
  cDataRecord::Read(file);
  if (file.IsBroken()) return;
  vTable.clear();
  if (!ReadRecordList(vTable, file)) return;
  if (file.Version() <= kLastRankingVersionWithoutHpSp) {
    // Padding must come before the two writes below, as the file may hold too few tables for the
    // indexes 3 and 4. Surplus tables are dropped in this branch, while a file of a later version
    // keeps them.
    if (vTable.size() > kRankingKindCount) vTable.resize(kRankingKindCount);
    PadTables(vTable);
    // Whatever such a file holds there, HP and SP left rank greater first.
    vTable[RK_HP_LEFT].bDescending = 1;
    vTable[RK_SP_LEFT].bDescending = 1;
  } else {
    PadTables(vTable);
  }
  // The screens draw 20 rows; a table of another length came from elsewhere.
  for (cRankTable& table : vTable) table.Normalize();
}

void cRankingData::Write(DataFile& file) {
  cDataRecord::Write(file);
  WriteRecordList(vTable, file);
}

void cRankingData::Reset() {
  vTable.clear();
  PadTables(vTable);
}

cRankTable& cRankingData::Table(int kind) { return CheckedAt(vTable, kind); }

bool cRankingData::Load(std::string_view path) {
  cRankingData read;
  if (!read.LoadFromFile(path)) return false;
  *this = read;
  return true;
}

std::string MakeSafeFileComponent(std::string_view text) {
  std::string name(text.substr(0, std::min(text.size(), text.find('\0'))));
  StripDirectory(name);
  // '/', '.' and the control bytes are never CP932 trail bytes, so a plain
  // byte walk leaves every double-byte character whole.
  std::string safe;
  safe.reserve(name.size());
  for (const char c : name) {
    // The test looks at the text built so far, not at the input, so "..." becomes "._." and no two
    // dots are adjacent in the result.
    const bool doubleDot = c == '.' && !safe.empty() && safe.back() == '.';
    safe += (c == '/' || IsControlByte(static_cast<unsigned char>(c)) || doubleDot) ? '_' : c;
  }
  if (safe == ".") safe = "_";
  return safe;
}

bool HasRankingFile(int mode) { return mode >= 0 && mode < static_cast<int>(std::size(kRankingFolders)); }

int MakeRankingPath(std::string& out, int mode, std::string_view stageName, int suffixFlag, int suffixA, int suffixB) {
  out.clear();
  if (!HasRankingFile(mode)) return 0;
  const RankingFolder& folder = kRankingFolders[mode];
  std::string name(stageName);
  if (folder.bSuffix) AppendStageSuffix(name, suffixFlag, suffixA, suffixB);
  out = g_DataPaths[folder.path] + MakeSafeFileComponent(name) + g_DataExtensions[kRankingExtension];
  return 1;
}

int LoadRanking(cRankingData& data, int mode, std::string_view stageName, int suffixFlag, int suffixA, int suffixB) {
  std::string path;
  if (MakeRankingPath(path, mode, stageName, suffixFlag, suffixA, suffixB) && data.Load(path)) return 1;
  data.Reset();
  return 0;
}

int SaveRanking(cRankingData& data, int mode, std::string_view stageName, int suffixFlag, int suffixA, int suffixB) {
  std::string path;
  if (!MakeRankingPath(path, mode, stageName, suffixFlag, suffixA, suffixB)) return 0;
  if (data.SaveToFile(path)) return 1;
  ShowSaveError(path);
  return 0;
}

int CountDigits(std::int32_t v) {
  int count = 1;
  // Dividing v with its sign kept also works for INT32_MIN, which has no positive int32
  // counterpart. For -120 the quotients are -12 and -1, giving 3; 0 gives 1.
  while (v / 10 != 0 && count < 10) {
    v /= 10;
    ++count;
  }
  return count;
}

// Digits are filled from the right into a text of zeros, and the sign goes in front of the
// padding: -42 with minDigits 5 gives "-00042", or "-   42" when zeroPad is 0.
void FormatSignedNumber(std::string& out, std::int32_t v, int minDigits, int zeroPad, int plusSign) {
  const int n = CountDigits(v);
  if (minDigits == 0 || minDigits < n) minDigits = n;
  minDigits = std::min(minDigits, kMaxNumberDigits);
  // 64 bits: the magnitude of INT32_MIN does not fit an int32.
  std::int64_t magnitude = v < 0 ? -static_cast<std::int64_t>(v) : v;
  std::string digits(static_cast<std::size_t>(minDigits), '0');
  for (int i = minDigits - 1; i >= 0; --i) {
    digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  if (!zeroPad) {
    // Stopping before the last digit keeps one 0 for the value zero, which would otherwise be all
    // blanks.
    for (std::size_t i = 0; i + 1 < digits.size() && digits[i] == '0'; ++i) digits[i] = ' ';
  }
  if (v < 0)
    digits.insert(0, 1, '-');
  else if (plusSign)
    digits.insert(0, 1, '+');
  out = std::move(digits);
}

void FormatTime(std::string& out, std::int32_t t) {
  t = std::max(t, 0);
  std::string minutes;
  std::string seconds;
  std::string hundredths;
  // 12345 is 123 whole seconds and 45 hundredths, so "02:03.45". Minutes are not carried into
  // hours: 600000 reads "100:00.00".
  FormatSignedNumber(minutes, t / 100 / 60, 2, 1, 0);
  FormatSignedNumber(seconds, t / 100 % 60, 2, 1, 0);
  FormatSignedNumber(hundredths, t % 100, 2, 1, 0);
  out = minutes + ":" + seconds + "." + hundredths;
}
