// The progress record: the game in play beyond one stage (stage and its
// name parts, lives, scores and totals, world-map cursor, stage flags and
// common variables, stage-clear records, challenge progress, carried player
// state). The same record is a story slot file ("user_data\\story\\StoryNN.dat",
// 99 slots) and the challenge results "user_data\\challenge\\Challenge.dat".
//
// File layout after the data version: the record part (fields 1 to 35,
// strings stage name, stage key, player name), the 16-byte time stamp, the
// carry marks (from 501), the saved characters, the stage-clear records, the
// challenge progress, the stage flags and the common variables, each list an
// int32 count and its elements.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/chara_data.h"
#include "data/data_record.h"

struct cStageLink;

constexpr int kSaveSlotCount = 99;
constexpr int kCarryGroupCount = 25;
constexpr int kStageFlagCount = 1000;
constexpr int kCommonVarCount = 1001;
constexpr int kOldCommonVarCount = 1000;  // saves before 754
constexpr std::int32_t kInfiniteLives = 999999;
constexpr int kMaxCarriedPlayers = 16;  // saved characters a store may add
constexpr std::int32_t kMaxChallengeStages = 10000;

// Local time as the save files hold it: eight little-endian 16-bit words,
// day of week 0 = Sunday.
struct SaveTime {
  std::uint16_t wYear = 0;
  std::uint16_t wMonth = 0;
  std::uint16_t wDayOfWeek = 0;
  std::uint16_t wDay = 0;
  std::uint16_t wHour = 0;
  std::uint16_t wMinute = 0;
  std::uint16_t wSecond = 0;
  std::uint16_t wMilliseconds = 0;
  bool operator==(const SaveTime&) const = default;
};
static_assert(sizeof(SaveTime) == 16);

// The local time for save stamps. Tests put a fixed clock in (null restores
// the real one).
SaveTime CurrentLocalTime();
void SetLocalTimeForTesting(SaveTime (*clock)());

// One player's carried state: the values of the carry groups that are not
// definition fields, and a definition holding the others.
struct cSavedChara : cDataRecord {
  // Stored size in the 32-bit layout: record base 36, five ints, the definition.
  static constexpr int kStoredSize = 36 + 5 * 4 + cCharaData::kStoredSize;

  std::int32_t nCarryHp = 0;
  std::int32_t nCarrySp = 0;
  std::int32_t nCarryTime = 0;
  std::int32_t nCarryLives = 0;
  std::int32_t nCarryBgm = 0;
  cCharaData chara;

  cSavedChara();
  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;
  void Write(DataFile& file) override;
};

// A cleared story stage and its best score.
struct cStageClearRecord : cDataRecord {
  static constexpr int kStoredSize = 36 + 4 * 4 + 2 * 28;  // in the 32-bit layout
  static constexpr std::int32_t kKeyVersion = 759;

  std::string strStage;
  std::string strStageKey;
  std::int32_t nLink1 = 0;
  std::int32_t nLink2 = 0;
  std::int32_t nLink3 = 0;
  std::int32_t nBestScore = 0;

  cStageClearRecord();
  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;
};

// One challenge stage's result.
struct cStageProgress : cDataRecord {
  static constexpr int kStoredSize = 36 + 2 * 4;  // in the 32-bit layout

  std::int32_t bCleared = 0;
  std::int32_t nBestScore = 0;

  cStageProgress();
  void RegisterFields(std::int32_t version) override;
};

class cSaveData;

// One line of the slot list. Never stored: filled by scanning the slot files.
struct cSaveSlotInfo : cDataRecord {
  static constexpr int kStoredSize = 36 + 4 + 16;  // in the 32-bit layout

  std::int32_t bUsed = 0;
  SaveTime timeStamp;

  cSaveSlotInfo();
  void RegisterFields(std::int32_t version) override;
  void SetFromSave(const cSaveData& save);
  // "yyyy/mm/dd hh:mm\n", the date the slot list shows.
  void FormatSlotDate(std::string& out) const;
};

extern std::vector<cSaveSlotInfo> g_SaveSlots;  // kSaveSlotCount entries

// Values a carried state gives the stage rather than the definition.
struct CarriedStageValues {
  bool bTimeLimit = false;
  std::int32_t nTimeLimit = 0;
  bool bBgm = false;
  std::int32_t nBgm = 0;
};

class cSaveData : public cDataRecord {
 public:
  std::int32_t bCarried = 0;
  std::vector<std::int32_t> vecCarryMarks;
  std::vector<cSavedChara> vecSavedCharas;
  std::int32_t nMapX = 0;
  std::int32_t nMapY = 0;
  // The link the current story stage was entered through; only while the
  // program runs. Files hold 0 in its place and a read clears it.
  const cStageLink* nStageLink = nullptr;
  std::vector<std::int32_t> vecStageFlags;
  std::int32_t nStoryPass = 0;
  std::vector<std::int32_t> vecCommonVars;
  std::string strStageName;
  std::string strStageKey;
  std::int32_t nLink1 = 0;
  std::int32_t nLink2 = 0;
  std::int32_t nLink3 = 0;
  std::int32_t nStageNo = 0;
  std::int32_t nPartNo = 0;
  std::int32_t nStartLives = 0;
  std::int32_t nLives = 0;
  std::int32_t nStageScore = 0;
  std::int32_t nTotalScore = 0;
  std::int32_t nClearTotal = 0;
  std::int32_t nTimeLeftTotal = 0;
  std::int32_t nClearTimeTotal = 0;
  std::int32_t nHpLeftTotal = 0;
  std::int32_t nSpLeftTotal = 0;
  std::int32_t bNumberedStage = 0;
  std::int32_t nBgm = 0;
  std::int32_t bBgmLoop = 0;
  std::int32_t nMapDirection = 0;
  std::int32_t bMapEvent = 0;
  std::int32_t nMapPageX = 0;
  std::int32_t nMapPageY = 0;
  std::vector<cStageClearRecord> vecClearRecords;
  std::int32_t nChallengeStage = 1;
  std::vector<cStageProgress> vecStageProgress;
  std::vector<std::int32_t> vecVarSnapshot;
  std::int32_t nLivesSnapshot = 0;
  std::int32_t nTotalScoreSnapshot = 0;
  std::int32_t nSaveSlot = -1;
  std::int32_t bAutoSave = 0;
  SaveTime timeStamp;
  std::string strPlayerName;
  std::int32_t nSelectCursor = 0;
  std::int32_t nRankingKind = 0;
  std::int32_t bStartPos = 0;
  std::int32_t nStartCol = 0;
  std::int32_t nStartRow = 0;
  std::int32_t nStartFacing = 0;

  // Registered for the current version, in the new-game state.
  cSaveData();
  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;
  void Write(DataFile& file) override;

  void ResetForNewGame();
  void Clamp();

  // Written atomically; the slot is marked used only when the file is there.
  // False for a slot outside 0..98 or a failed write (old file kept, the
  // save error shown).
  bool SaveStorySlot(int slot);
  // 1 when the slot file was read (then the story lives rule is applied);
  // 0 with this record unchanged when it was missing, newer or broken.
  int LoadStorySlot(int slot);
  // The same for Challenge.dat with the challenge's lives.
  int LoadChallenge();
  bool SaveChallenge();
  // Reads a whole save file into a fresh record and takes it only when all
  // of it was read; the retry snapshot stays.
  bool LoadSaveFile(std::string_view path);

  // Stage names: sets the name, link numbers and numbered flag, and the
  // key the rankings, replays and clear records use.
  void SplitStageFileName(std::string_view name, std::int32_t link1, std::int32_t link2, std::int32_t link3);

  void AddStageClear(const std::string& stageName, const std::string& stageKey, std::int32_t link1, std::int32_t link2,
                     std::int32_t link3, std::int32_t score);
  std::int32_t FindStageClear(std::string_view stageKey) const;
  void RecountClearTotal();

  void SaveSnapshot();
  // all ≠ 0: variables, lives and total score. all = 0: the total score,
  // and the variables when the kind of play asks for it (mode 0 story,
  // 1 challenge, 2 free play; other modes always). The restored total.
  std::int32_t RestoreSnapshot(int all, int playMode, int bTestPlay);

  void StoreCharaState(int player, const cCharaData& def, std::int32_t hp, std::int32_t sp, std::int32_t effect,
                       std::int32_t effectMode, std::int32_t effectLoop, std::int32_t timeLeft, std::int32_t lives,
                       std::int32_t bgm);
  // Groups 22 and 24 go to `stage`, group 23 to nLives; 11 and 12 are left
  // to GetCarriedValues.
  void ApplyCharaState(int player, cCharaData& def, CarriedStageValues* stage = nullptr);
  void GetCarriedValues(int player, std::int32_t& hp, std::int32_t& sp) const;
  void ClearCarryFlags();

  void StartNextRound();
  void NextEnabledIndex(int playMode, int steps);

 private:
  void Upgrade(std::int32_t version);
  void PadLists(std::int32_t version);
  void ApplyLivesRule(int playMode);
  bool Marked(int group) const;

  std::int32_t m_nStoredLink = 0;  // field 4: written as 0, read and dropped
};

extern cSaveData g_SaveData;
extern cSaveData g_ReplaySave1;
extern cSaveData g_ReplaySave2;

// "user_data\\story\\Story" + slot + 1 as two digits + ".dat".
void MakeStorySlotPath(std::string& out, int slot);
// Marks each slot whose file opens for this version and takes its time
// stamp; a missing or newer file is an empty slot.
void ScanSaveSlots(std::vector<cSaveSlotInfo>& slots);

// Nothing when flag is 0. Otherwise the text up to its first zero byte gets
// "_c" + a in three digits + "_" + b, before a final '.' it keeps.
void AppendStageSuffix(std::string& text, std::int32_t flag, std::int32_t a, std::int32_t b);

bool LoadSavedCharas(std::vector<cSavedChara>& list, DataFile& file);
bool LoadStageClears(std::vector<cStageClearRecord>& list, DataFile& file);
bool LoadStageProgress(std::vector<cStageProgress>& list, DataFile& file);
