// The rankings of one stage in one play mode: five tables of 20 places, one
// per ranking kind, kept in "user_data\\<mode>\\<stage>.rkg". Also the number
// texts the rankings, the result panel and the file names use.
//
// File layout after the data version: the ranking record part (no fields,
// no strings), an int32 table count, then per table its record part (the
// order), an int32 place count and the places (used flag, value, name).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_record.h"

// Ranking kinds: the table index.
enum RankingKind {
  RK_SCORE = 0,
  RK_TIME_LEFT = 1,
  RK_CLEAR_TIME = 2,  // 1/100 s, smaller first
  RK_HP_LEFT = 3,
  RK_SP_LEFT = 4,
};

constexpr int kRankingKindCount = 5;
constexpr int kRankPlaces = 20;
// Files up to this version were written before the HP and SP kinds.
constexpr std::int32_t kLastRankingVersionWithoutHpSp = 180;

// bDescending of each kind's table in a new ranking.
extern const std::int32_t g_RankKindDescending[kRankingKindCount];

// Stored sizes in the game's 32-bit layout: a record base is 36 (vtable
// pointer, two vectors of 16), an int 4, a string 28, a vector 16; the
// table's size is fixed at 56.

// One place of a table.
struct cRankEntry : cDataRecord {
  static constexpr int kStoredSize = 36 + 4 + 28 + 4;

  std::int32_t bUsed = 0;  // 0 an empty place
  std::string strPlayerName;
  std::int32_t nScore = 0;

  cRankEntry();
  void RegisterFields(std::int32_t version) override;
};

// One ranking kind: the places, best first.
struct cRankTable : cDataRecord {
  static constexpr int kStoredSize = 56;

  std::vector<cRankEntry> vEntry;
  std::int32_t bDescending = 0;  // 1 a greater value ranks higher

  // 20 empty places, smaller first.
  cRankTable();
  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;
  void Write(DataFile& file) override;

  // The place a new value would take, or -1. An equal value goes after the
  // places that hold it.
  int FindInsertPos(std::int32_t value) const;
  // Puts a taken place there and drops the last place: the length stays.
  void Insert(const std::string& name, std::int32_t value);
  // Exactly 20 places, existing ones kept. The order is kept too: clearing
  // it would turn a score table into a smaller-first one.
  void Normalize();
};

struct cRankingData : cDataRecord {
  std::vector<cRankTable> vTable;

  // As Reset leaves it.
  cRankingData();
  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;
  void Write(DataFile& file) override;

  // Five empty tables in the kinds' orders.
  void Reset();
  // The table of a kind, through checked access (a newer file may hold
  // fewer than five).
  cRankTable& Table(int kind);
  // Loads into a temporary and keeps it only when the whole file was read;
  // a missing, broken or newer file leaves the rankings as they were.
  bool Load(std::string_view path);
};

extern cRankingData g_RankingData;

// Reduces a text that may come from a file (a stage name or key) to one
// name component that stays inside the folder it is put in: the folder part
// is dropped at the last backslash (never a double-byte trail byte), the
// text ends at a zero byte, and a remaining '/', a control byte or a '.'
// right after another '.' becomes '_'. A lone "." becomes "_"; an empty
// text stays empty (callers add an extension).
std::string MakeSafeFileComponent(std::string_view text);

// Whether a play mode keeps its rankings in files (a replay does not).
bool HasRankingFile(int mode);
// The ranking file of a play mode (0 story, 1 challenge, 2 free play) and
// stage; the suffix (flag, a, b) is the numbered-stage suffix of the
// progress record. 0 for a mode without rankings.
int MakeRankingPath(std::string& out, int mode, std::string_view stageName, int suffixFlag, int suffixA, int suffixB);
// 1 when the file was read into data; otherwise data is reset to empty
// tables (the rankings of another stage must not show or be saved for this
// one) and the result is 0.
int LoadRanking(cRankingData& data, int mode, std::string_view stageName, int suffixFlag, int suffixA, int suffixB);
// 1 when written. The write is atomic: on failure the old file stays, the
// save error is shown (the report log has the reason) and the result is 0.
// A mode without a ranking file writes nothing and shows nothing: 0.
int SaveRanking(cRankingData& data, int mode, std::string_view stageName, int suffixFlag, int suffixA, int suffixB);

// Decimal digits of v, 1 to 10; the sign is ignored.
int CountDigits(std::int32_t v);
// Digit counts come from data files; beyond this they are only zeros.
constexpr int kMaxNumberDigits = 64;
// The last minDigits digits of |v| (0 or fewer than v has: all of them),
// leading zeros or (zeroPad 0) blanks, then "-" in front of a negative value
// or "+" in front of the others when plusSign is set.
void FormatSignedNumber(std::string& out, std::int32_t v, int minDigits, int zeroPad, int plusSign);
// A time in 1/100 s as "mm:ss.hh"; a negative time reads as 0.
void FormatTime(std::string& out, std::int32_t t);
