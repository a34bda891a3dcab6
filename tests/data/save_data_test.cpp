// The progress record: slot files and Challenge.dat, old layouts, broken and
// newer files, failed writes, the slot list, stage names, clear records,
// retries and the carry-over of player state.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "data/data_paths.h"
#include "data/ranking.h"
#include "data/save_data.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "platform/win/file_system.h"
#include "platform/win/message_box.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/record_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

// Day of week and milliseconds are set as well, so a stamp that loses any part in a file no longer
// compares equal. The 6 is Saturday, counted from Sunday as 0, which is right for this date.
SaveTime FixedTime() {
  SaveTime t;
  t.wYear = 2026;
  t.wMonth = 12;
  t.wDayOfWeek = 6;
  t.wDay = 19;
  t.wHour = 5;
  t.wMinute = 7;
  t.wSecond = 15;
  t.wMilliseconds = 250;
  return t;
}

// Every stored part holds something other than its new-game value.
cSaveData MakeFilledSave() {
  cSaveData s;
  s.bCarried = 1;
  s.vecCarryMarks[3] = 1;
  s.vecSavedCharas[0].nCarryHp = 17;
  s.vecSavedCharas[0].chara.nMaxHP = 40;
  // Inside the 20 by 15 map that the fixture sets up, so clamping leaves the position alone.
  s.nMapX = 4;
  s.nMapY = 5;
  s.vecStageFlags[7] = 1;
  s.nStoryPass = 2;
  // Index 1000 is the last of the 1001 variables in the current layout. Older layouts end one
  // earlier.
  s.vecCommonVars[1000] = -12;
  s.vecCommonVars[3] = 99;
  s.strStageName = "dir\\Stage.";
  s.strStageKey = "dir\\Stage_c001_2.";
  s.nLink1 = 1;
  s.nLink2 = 1;
  s.nLink3 = 2;
  s.nStageNo = 3;
  s.nPartNo = 2;
  s.nStartLives = 5;
  s.nLives = 4;
  s.nStageScore = 100;
  s.nTotalScore = 1200;
  s.nClearTotal = 800;
  s.nTimeLeftTotal = 300;
  s.nClearTimeTotal = 45000;
  s.nHpLeftTotal = 31;
  s.nSpLeftTotal = 32;
  s.bNumberedStage = 1;
  s.nBgm = 6;
  s.bBgmLoop = 1;
  s.nMapDirection = 2;
  s.bMapEvent = 1;
  s.nMapPageX = 7;
  s.nMapPageY = 8;
  // The key differs from the stage name, so the old-version cases can tell which of the two a
  // loaded record is found by.
  s.AddStageClear("dir\\Stage.", "dir\\Stage_c001_2.", 1, 1, 2, 800);
  s.nChallengeStage = 2;
  // Three entries match the fixture's three challenge stages; Clamp would cut a longer list.
  s.vecStageProgress.resize(3);
  s.vecStageProgress[1].bCleared = 1;
  s.vecStageProgress[1].nBestScore = 640;
  s.nSaveSlot = 4;
  s.bAutoSave = 1;
  s.timeStamp = FixedTime();
  // Tests search the file for this text to find where the record part ends, so the same letters
  // must not occur earlier in the file.
  s.strPlayerName = "abc";
  s.nSelectCursor = 9;
  s.nRankingKind = 3;
  s.bStartPos = 1;
  s.nStartCol = 11;
  s.nStartRow = 12;
  s.nStartFacing = 1;
  return s;
}

// The bytes a file of the current version holds after its version word.
std::string Body(cSaveData s) { return Written(s); }

// Drops the 4-byte version word, so the rest can be compared with Body. A file shorter than that
// makes substr throw, which fails the test.
std::string FileBody(const std::string& path) { return ReadText(path).substr(4); }

class SaveDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_nDataVersion = DATA_VERSION;
    for (const char* f : {"user_data\\story", "user_data\\challenge"}) ASSERT_TRUE(CreateDirectoryTree(f));
    m_map = g_WorldMap;
    // A small map with a start other than 0, 0. A position outside it goes back to 1, 2, which the
    // clamp and next-round tests expect.
    g_WorldMap.SetSize(20, 15);
    g_WorldMap.nStartX = 1;
    g_WorldMap.nStartY = 2;
    m_system = g_SystemData;
    g_SystemData.nChallengeStages = 3;
    // One flag for each of the 25 carry-over groups, all off. A test switches on the groups it
    // needs.
    g_SystemData.vecCarryFlags.assign(25, 0);
    g_SystemData.vecCarryResetFlags.assign(25, 0);
    g_SystemData.vecModeInfiniteLives.assign(4, 0);
    g_SystemData.bFreeRestoreOnRetry = 0;
    g_SystemData.bTestRestoreOnRetry = 0;
    g_SaveSlots.assign(kSaveSlotCount, cSaveSlotInfo());
    SetLocalTimeForTesting(FixedTime);
    g_SaveData.ResetForNewGame();
  }
  void TearDown() override {
    g_nDataVersion = DATA_VERSION;
    SetLocalTimeForTesting(nullptr);
    g_WorldMap = m_map;
    g_SystemData = m_system;
    g_SaveData.ResetForNewGame();
  }
  // The record written as a file of an older version.
  void WriteAtVersion(cSaveData& s, std::int32_t version, const std::string& path) {
    g_nDataVersion = version;
    // The answer is kept and checked after the version is back, because a failed ASSERT returns at
    // once and would leave the old version set.
    const bool ok = s.SaveToFile(path);
    g_nDataVersion = DATA_VERSION;
    ASSERT_TRUE(ok);
  }
  ScopedGameFolder folder;
  cWorldMap m_map;
  cSystemData m_system;
};

TEST_F(SaveDataTest, ASlotFileRoundTripsByteForByte) {
  g_SaveData = MakeFilledSave();
  // Only lends its address, so that the link is not null before saving. It is no stage link and
  // must not be read through the pointer.
  int marker = 0;
  g_SaveData.nStageLink = reinterpret_cast<const cStageLink*>(&marker);
  // Slots count from 0 and files from 1, so slot 9 is Story10.dat.
  ASSERT_TRUE(g_SaveData.SaveStorySlot(9));

  const std::string path = folder.File("user_data/story/Story10.dat");
  const std::string bytes = ReadText(path);
  std::int32_t version = 0, fields = 0, link = -1;
  std::memcpy(&version, bytes.data(), 4);
  std::memcpy(&fields, bytes.data() + 4, 4);
  // The version and the field count take 8 bytes and three 32-bit fields come before this one, so
  // it starts at byte 20. The -1 set beforehand shows that the 0 was really read.
  std::memcpy(&link, bytes.data() + 4 + 4 + 3 * 4, 4);  // field 4
  EXPECT_EQ(version, 815);
  EXPECT_EQ(fields, 35);
  EXPECT_EQ(link, 0) << "a run-time link is never written";
  EXPECT_EQ(g_SaveSlots[9].bUsed, 1);
  EXPECT_EQ(g_SaveSlots[9].timeStamp, FixedTime());

  // Clears the record in memory, so the values checked below can only come from the file.
  g_SaveData.ResetForNewGame();
  ASSERT_EQ(g_SaveData.LoadStorySlot(9), 1);
  EXPECT_EQ(g_SaveData.nStageLink, nullptr);
  EXPECT_EQ(g_SaveData.vecCommonVars.size(), 1001u);
  EXPECT_EQ(g_SaveData.vecSavedCharas[0].chara.nMaxHP, 40);
  EXPECT_EQ(g_SaveData.FindStageClear("dir\\Stage_c001_2."), 800);
  // Writing the loaded record again and comparing it with the file covers the stored fields that
  // have no check of their own.
  EXPECT_EQ(Body(g_SaveData), FileBody(path));
}

TEST_F(SaveDataTest, ChallengeResultsRoundTripByteForByte) {
  g_SaveData = MakeFilledSave();
  ASSERT_TRUE(g_SaveData.SaveChallenge());
  const std::string path = folder.File("user_data/challenge/Challenge.dat");
  const std::string first = ReadText(path);

  g_SaveData.ResetForNewGame();
  ASSERT_EQ(g_SaveData.LoadChallenge(), 1);
  EXPECT_EQ(g_SaveData.vecStageProgress[1].nBestScore, 640);
  // The second save must repeat the first file exactly. The clock is fixed, so a fresh time stamp
  // could not make them differ.
  ASSERT_TRUE(g_SaveData.SaveChallenge());
  EXPECT_EQ(ReadText(path), first);
}

TEST_F(SaveDataTest, OldVersionsReadWithTheirUpgrades) {
  // The before step changes a filled record, which is then written at the given version, loaded at
  // the current one and handed to check.
  struct Case {
    std::int32_t version;
    const char* what;
    std::function<void(cSaveData&)> before;
    std::function<void(const cSaveData&)> check;
  };
  // Most cases sit on the two sides of a layout change. The stored value differs from the
  // upgrade's default, so the two cannot be confused: with a loop flag of 0 in the record, version
  // 165 loads 1 because the file lacks it, and 166 loads the 0.
  const std::vector<Case> cases = {
      {165, "no music loop flag: loops", [](cSaveData& s) { s.bBgmLoop = 0; },
       [](const cSaveData& s) { EXPECT_EQ(s.bBgmLoop, 1); }},
      {166, "the loop flag is read", [](cSaveData& s) { s.bBgmLoop = 0; },
       [](const cSaveData& s) { EXPECT_EQ(s.bBgmLoop, 0); }},
      {189, "no map event", [](cSaveData& s) { s.bMapEvent = 1; },
       [](const cSaveData& s) { EXPECT_EQ(s.bMapEvent, 0); }},
      {190, "map event read, no map page",
       [](cSaveData& s) {
         // Both fields are set, but this version stores just the first. The page has to come back
         // as 0 and not as the 5.
         s.bMapEvent = 1;
         s.nMapPageX = 5;
       },
       [](const cSaveData& s) {
         EXPECT_EQ(s.bMapEvent, 1);
         EXPECT_EQ(s.nMapPageX, 0);
       }},
      {191, "map page read", [](cSaveData& s) { s.nMapPageX = 5; },
       [](const cSaveData& s) { EXPECT_EQ(s.nMapPageX, 5); }},
      {500, "no carry marks: 25 set", [](cSaveData& s) { s.vecCarryMarks.assign(25, 0); },
       [](const cSaveData& s) { EXPECT_EQ(s.vecCarryMarks, std::vector<std::int32_t>(25, 1)); }},
      {501, "carry marks read",
       [](cSaveData& s) {
         s.vecCarryMarks.assign(25, 0);
         // One mark among 25 differs both from the upgrade, which sets all 25, and from an empty
         // list.
         s.vecCarryMarks[3] = 1;
       },
       [](const cSaveData& s) {
         std::vector<std::int32_t> marks(25, 0);
         marks[3] = 1;
         EXPECT_EQ(s.vecCarryMarks, marks);
       }},
      {753, "exactly 1000 variables", [](cSaveData& s) { s.vecCommonVars[1000] = 7; },
       [](const cSaveData& s) {
         // The 7 at index 1000 has no place in this layout, so the list ends at index 999. The
         // snapshot of the variables gets the same length.
         EXPECT_EQ(s.vecCommonVars.size(), 1000u);
         EXPECT_EQ(s.vecVarSnapshot, std::vector<std::int32_t>(1000, 0));
       }},
      {754, "a short variable list is padded to 1001", [](cSaveData& s) { s.vecCommonVars.assign(900, 1); },
       [](const cSaveData& s) {
         // The size is asserted before indexing. The 900 stored ones stay in front and 101 zeros
         // follow, which makes 1001.
         ASSERT_EQ(s.vecCommonVars.size(), 1001u);
         EXPECT_EQ(s.vecCommonVars[899], 1);
         EXPECT_EQ(s.vecCommonVars[900], 0);
       }},
      {758, "clear records without keys take the stage name",
       [](cSaveData& s) { s.vecClearRecords[0].strStageKey = "other."; },
       [](const cSaveData& s) {
         // The key "other." was not stored at this version, so the record is found under its stage
         // name.
         EXPECT_EQ(s.FindStageClear("dir\\Stage."), 800);
         EXPECT_EQ(s.nLink1, 1) << "the progress record has its links from 758";
       }},
      {757, "no link numbers", [](cSaveData& s) { s.nLink1 = 5; }, [](const cSaveData& s) { EXPECT_EQ(s.nLink1, 0); }},
      {803, "stage flag 0 set", [](cSaveData& s) { s.vecStageFlags[0] = 0; },
       [](const cSaveData& s) { EXPECT_EQ(s.vecStageFlags[0], 1); }},
      {804, "stage flag 0 read", [](cSaveData& s) { s.vecStageFlags[0] = 0; },
       [](const cSaveData& s) { EXPECT_EQ(s.vecStageFlags[0], 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << ": " << c.what);
    cSaveData s = MakeFilledSave();
    c.before(s);
    WriteAtVersion(s, c.version, "user_data\\story\\Story01.dat");
    cSaveData loaded;
    ASSERT_TRUE(loaded.LoadSaveFile("user_data\\story\\Story01.dat"));
    // Checked for every version, because a field wrongly read or skipped would shift what comes
    // after it, and the score or the name would then come out wrong.
    EXPECT_EQ(loaded.nTotalScore, 1200);
    EXPECT_EQ(loaded.strPlayerName, "abc");
    c.check(loaded);
  }
}

TEST_F(SaveDataTest, ABrokenOrNewerFileFailsAndTheGameInPlayStays) {
  cSaveData written = MakeFilledSave();
  ASSERT_TRUE(written.SaveStorySlot(0));
  const std::string good = ReadText(folder.File("user_data/story/Story01.dat"));
  // Three letters and the byte after them. The time stamp follows, so the cut at recordEnd + 6
  // below lands inside it.
  const std::size_t recordEnd = good.find("abc") + 4;

  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string hugeCount = good;
  // The variables close the file: 1001 values of 4 bytes with a 4-byte count before them, so the
  // count starts 4008 bytes from the end.
  const std::size_t varsCount = good.size() - 1001 * 4 - 4;
  const std::int32_t huge = 0x7FFFFFFF;
  // The largest 32-bit count would mean about 8 GB of variables, far more than the file holds.
  std::memcpy(hugeCount.data() + varsCount, &huge, 4);
  std::string newer = good;
  const std::int32_t next = DATA_VERSION + 1;
  std::memcpy(newer.data(), &next, 4);
  const std::vector<Case> cases = {
      {"cut in the record part", good.substr(0, 40)},
      {"cut in the time stamp", good.substr(0, recordEnd + 6)},
      {"cut in the variables", good.substr(0, good.size() - 10)},
      {"an impossible count", hugeCount},
      {"a newer version", newer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(folder.File("user_data/story/Story02.dat"), c.bytes);
    g_SaveData = MakeFilledSave();
    // Differs from the 4 lives in the file, so even a partly applied load changes the bytes
    // compared below.
    g_SaveData.nLives = 2;
    const std::string before = Body(g_SaveData);
    EXPECT_EQ(g_SaveData.LoadStorySlot(1), 0);
    EXPECT_EQ(Body(g_SaveData), before);
  }
  WriteText(folder.File("user_data/challenge/Challenge.dat"), good.substr(0, 100));
  g_SaveData.nLives = 9;
  EXPECT_EQ(g_SaveData.LoadChallenge(), 0);
  EXPECT_EQ(g_SaveData.nLives, 9);
  // Slot 50 was not written in this test. A missing file gives the same 0 as a broken one.
  EXPECT_EQ(g_SaveData.LoadStorySlot(50), 0) << "no file";
}

TEST_F(SaveDataTest, AFailedWriteKeepsTheOldFileAndLeavesTheSlotUnmarked) {
  cSaveData s = MakeFilledSave();
  ASSERT_TRUE(s.SaveStorySlot(3));
  const std::string old = ReadText(folder.File("user_data/story/Story04.dat"));
  // The first save marked slot 3 as used. Clearing the list means that a mark found at the end can
  // only come from one of the failed saves.
  g_SaveSlots.assign(kSaveSlotCount, cSaveSlotInfo());

  // A full disk: no file may grow beyond 1 KiB.
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  // Growing a file past the limit raises SIGXFSZ, which ends the process by default. When it is
  // ignored the write fails with an error instead, as on a full disk.
  auto* const oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = previous;
  // Only the soft limit is lowered. It can go up again to the unchanged hard limit without special
  // rights. The variables alone take 4004 bytes, so no save fits into 1024.
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // Makes the new content differ from the old file, so a replacement would be noticed.
  s.nTotalScore = 5;
  SetAutomationAnswers({});
  testing::internal::CaptureStderr();
  // The answers are kept and checked later. A return between here and the restoring lines would
  // leave the whole test program with the limit and the captured error stream.
  const bool replaced = s.SaveStorySlot(3);
  const bool created = s.SaveStorySlot(4);
  // The limit is lifted before the signal handler returns, so no write can meet the small limit
  // with the default action in force.
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, oldHandler);
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_FALSE(replaced);
  EXPECT_FALSE(created);
  // The player is told, once for each slot.
  for (const char8_t* box : {u8"MessageBox [エラー] user_data\\story\\Story04.dat の保存に失敗しました！",
                             u8"MessageBox [エラー] user_data\\story\\Story05.dat の保存に失敗しました！"})
    EXPECT_NE(err.find(reinterpret_cast<const char*>(box)), std::string::npos) << err;
  // The failed save of slot 3 leaves the earlier file whole, and slot 4, which had none, gets no
  // partial file.
  EXPECT_EQ(ReadText(folder.File("user_data/story/Story04.dat")), old);
  EXPECT_FALSE(Exists(folder.File("user_data/story/Story05.dat")));
  EXPECT_EQ(g_SaveSlots[3].bUsed, 0);
  EXPECT_EQ(g_SaveSlots[4].bUsed, 0);
}

TEST_F(SaveDataTest, ScanningShowsReadableSlotsWithTheirDates) {
  cSaveData s = MakeFilledSave();
  // The first slot, one whose file number has two digits and the last slot: Story01, Story10 and
  // Story99.
  for (int slot : {0, 9, 98}) ASSERT_TRUE(s.SaveStorySlot(slot));
  const std::string good = ReadText(folder.File("user_data/story/Story01.dat"));
  std::string newer = good;
  const std::int32_t next = DATA_VERSION + 1;
  std::memcpy(newer.data(), &next, 4);
  // Story06 is slot 5. It is complete apart from its version word, so the version is the reason it
  // must not be listed.
  WriteText(folder.File("user_data/story/Story06.dat"), newer);
  // Cut after the record part: it opens, but has no date of its own.
  WriteText(folder.File("user_data/story/Story08.dat"), good.substr(0, good.find("abc") + 4));

  std::vector<cSaveSlotInfo> slots(kSaveSlotCount);
  slots[20].bUsed = 1;  // left over from an earlier scan
  ScanSaveSlots(slots);
  std::vector<int> used;
  for (int i = 0; i < kSaveSlotCount; ++i)
    if (slots[static_cast<std::size_t>(i)].bUsed) used.push_back(i);
  // Slot 5 is too new and the mark on slot 20 is cleared because it has no file. Slot 7 is listed
  // although its file is cut short; its date is all zeros.
  EXPECT_EQ(used, (std::vector<int>{0, 7, 9, 98}));
  EXPECT_EQ(slots[9].timeStamp, FixedTime());
  EXPECT_EQ(slots[7].timeStamp, SaveTime{});
  std::string date;
  slots[98].FormatSlotDate(date);
  EXPECT_EQ(date, "2026/12/19 05:07\n");
}

TEST_F(SaveDataTest, NamesFromFilesStayInTheirFolder) {
  cSaveData s = MakeFilledSave();
  // Steps to the parent folder with both kinds of separator. The name passes through a slot file
  // first, as a name from a changed file would.
  s.strStageName = "..\\..\\evil/../x.";
  ASSERT_TRUE(s.SaveStorySlot(0));
  ASSERT_EQ(g_SaveData.LoadStorySlot(0), 1);
  std::string path;
  ASSERT_EQ(MakeRankingPath(path, 0, g_SaveData.strStageName, 0, 0, 0), 1);
  const std::string folderPart = g_DataPaths[DP_RANKING_STORY];
  // Searching backwards from position 0 can match only at the start, so this asks whether the path
  // begins with the folder. It is asserted because the next line cuts that part off by its length.
  ASSERT_EQ(path.rfind(folderPart, 0), 0u) << path;
  const std::string name = path.substr(folderPart.size());
  EXPECT_EQ(name.find_first_of("\\/"), std::string::npos) << path;
  EXPECT_EQ(name.find(".."), std::string::npos) << path;
}

TEST_F(SaveDataTest, SlotNumbersFromFilesStayInTheSlotRange) {
  std::string path;
  MakeStorySlotPath(path, 0);
  EXPECT_EQ(path, "user_data\\story\\Story01.dat");
  MakeStorySlotPath(path, 98);
  EXPECT_EQ(path, "user_data\\story\\Story99.dat");

  // The first number past the last slot, 98, then one below -1, and the largest value, where
  // adding 1 for the file name would overflow.
  for (std::int32_t stored : {99, -2, 0x7FFFFFFF}) {
    SCOPED_TRACE(stored);
    cSaveData s = MakeFilledSave();
    WriteAtVersion(s, DATA_VERSION, "user_data\\story\\Story01.dat");
    std::string bytes = ReadText(folder.File("user_data/story/Story01.dat"));
    // The version and count take 8 bytes and 27 fields of 4 bytes come before, so the slot starts
    // at byte 116. It is patched in the file, so the loader meets the bad number whatever saving
    // does with it. Each such number is loaded as -1.
    std::memcpy(bytes.data() + 4 + 4 + 27 * 4, &stored, 4);  // field 28
    WriteText(folder.File("user_data/story/Story01.dat"), bytes);
    ASSERT_EQ(g_SaveData.LoadStorySlot(0), 1);
    EXPECT_EQ(g_SaveData.nSaveSlot, -1);
  }
  EXPECT_FALSE(g_SaveData.SaveStorySlot(99));
  EXPECT_FALSE(g_SaveData.SaveStorySlot(-1));
  // The names that slots 99 and -1 would give if the number were only raised by 1. Neither save
  // may leave such a file.
  EXPECT_FALSE(Exists(folder.File("user_data/story/Story100.dat")));
  EXPECT_FALSE(Exists(folder.File("user_data/story/Story00.dat")));
}

TEST_F(SaveDataTest, ClampPullsEveryIndexIntoRange) {
  cSaveData s;
  s.nMapX = -1;
  // One past the last row of a map 15 high. Either coordinate outside the map takes that
  // coordinate of the start, 1 and 2 here.
  s.nMapY = 15;
  // Challenge stages count from 1, so 0 is below the range. Ranking kind 5 is above its range, as
  // the kinds run from 0 to 4, and falls back to 0.
  s.nChallengeStage = 0;
  s.nRankingKind = 5;
  s.vecStageProgress.resize(7);
  s.Clamp();
  EXPECT_EQ(s.nMapX, 1);
  EXPECT_EQ(s.nMapY, 2);
  EXPECT_EQ(s.nChallengeStage, 1);
  EXPECT_EQ(s.nRankingKind, 0);
  EXPECT_EQ(s.vecStageProgress.size(), 3u);
  s.nChallengeStage = 9;
  // A negative count is treated as no stages at all. The progress list becomes empty, while the
  // current stage goes to 1 and not to 0 or below.
  g_SystemData.nChallengeStages = -4;
  s.Clamp();
  EXPECT_EQ(s.nChallengeStage, 1);
  EXPECT_TRUE(s.vecStageProgress.empty());
}

TEST_F(SaveDataTest, LivesRuleOnLoading) {
  cSaveData s = MakeFilledSave();
  s.nLives = kInfiniteLives;
  ASSERT_TRUE(s.SaveStorySlot(0));
  // Mode 0 is the story. It does not allow infinite lives here, so the stored infinite value is
  // replaced by the 3 lives of the mode. This is set after saving, so the rule has to work on
  // loading.
  g_SystemData.vecModeLives.assign(4, 3);
  ASSERT_EQ(g_SaveData.LoadStorySlot(0), 1);
  EXPECT_EQ(g_SaveData.nLives, 3);

  // Index 1 is the challenge. With its flag on, the infinite value stays and the start lives
  // become infinite too.
  g_SystemData.vecModeInfiniteLives[1] = 1;
  ASSERT_TRUE(s.SaveChallenge());
  ASSERT_EQ(g_SaveData.LoadChallenge(), 1);
  EXPECT_EQ(g_SaveData.nLives, kInfiniteLives);
  EXPECT_EQ(g_SaveData.nStartLives, kInfiniteLives);
}

TEST_F(SaveDataTest, StageFileNamesSplitIntoNameAndKey) {
  struct Case {
    const char* file;
    std::int32_t l1, l2, l3;
    const char* name;
    std::int32_t numbered;
    const char* key;
  };
  // The last dot begins the extension. A hyphen and digit before it cut the name there and mark it
  // as numbered, so Stage-12 becomes "Stage." while Stage2 stays whole. Links change the key
  // alone: 12 and 3 give _c012_3. A file name without a dot leaves both texts empty.
  const Case cases[] = {
      {"Stage-1.lvl9", 0, 0, 0, "Stage.", 1, "Stage."},
      {"Stage-12.lvl9", 0, 0, 0, "Stage.", 1, "Stage."},
      {"Stage2.lvl9", 0, 0, 0, "Stage2.", 0, "Stage2."},
      {"Stage.lvl9", 1, 12, 3, "Stage.", 0, "Stage_c012_3."},
      {"data\\lvl9\\a.b-1x.lvl9", 0, 0, 0, "data\\lvl9\\a.b.", 1, "data\\lvl9\\a.b."},
      {"NoExtension", 0, 0, 0, "", 0, ""},
      {"", 0, 0, 0, "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    cSaveData s;
    s.SplitStageFileName(c.file, c.l1, c.l2, c.l3);
    EXPECT_EQ(s.strStageName, c.name);
    EXPECT_EQ(s.strStageName.size(), std::strlen(c.name)) << "cut, not zero-terminated";
    EXPECT_EQ(s.bNumberedStage, c.numbered);
    EXPECT_EQ(s.strStageKey, c.key);
    EXPECT_EQ(s.nLink2, c.l2);
  }
  // A text with a zero byte and leftovers behind it. The suffix goes in before the dot and what
  // follows the zero is dropped. With a first number of 0 and no dot, the text stays as it is.
  std::string text = std::string("dir\\Stage.") + '\0' + "junk";
  AppendStageSuffix(text, 1, 7, 2);
  EXPECT_EQ(text, "dir\\Stage_c007_2.");
  text = "NoDot";
  AppendStageSuffix(text, 0, 7, 2);
  EXPECT_EQ(text, "NoDot");
}

TEST_F(SaveDataTest, ClearRecordsKeepTheBestScore) {
  cSaveData s;
  // The 500 makes the record, the 300 is lower and changes nothing, and the 800 replaces it. The
  // total counts the best score once, so it is 800 and not the sum of the three.
  for (std::int32_t score : {500, 300, 800}) s.AddStageClear("Stage.", "Stage_c001_1.", 1, 1, 1, score);
  ASSERT_EQ(s.vecClearRecords.size(), 1u);
  EXPECT_EQ(s.vecClearRecords[0].nBestScore, 800);
  EXPECT_EQ(s.nClearTotal, 800);
  EXPECT_EQ(s.FindStageClear("Stage_c001_1."), 800);
  // Keys are compared with case, and a key that is not found gives 0.
  EXPECT_EQ(s.FindStageClear("stage_c001_1."), 0);
  // None of these stages is on the map any more.
  s.RecountClearTotal();
  EXPECT_EQ(s.nClearTotal, 0);
}

TEST_F(SaveDataTest, RetriesRestoreWhatThePlayAsksFor) {
  cSaveData s;
  s.vecCommonVars[5] = 1;
  s.nLives = 3;
  s.nTotalScore = 100;
  s.SaveSnapshot();
  // Stands for a failed try: it changes the variable, the lives and the score after the snapshot,
  // so each restore can show what it takes back.
  auto play = [&s] {
    s.vecCommonVars[5] = 2;
    s.nLives = 1;
    s.nTotalScore = 900;
  };
  play();
  // Returns the score of the snapshot, 100, and not the 900 reached since.
  EXPECT_EQ(s.RestoreSnapshot(0, 2, 0), 100);  // free play, no variable restore
  EXPECT_EQ(s.vecCommonVars[5], 2);
  EXPECT_EQ(s.nLives, 1);
  g_SystemData.bTestRestoreOnRetry = 1;
  // With the setting on and the last argument 1, the variable goes back to the snapshot's value.
  // The other retry setting is still off.
  s.RestoreSnapshot(0, 2, 1);
  EXPECT_EQ(s.vecCommonVars[5], 1);
  play();
  // With 1 as the first argument both the variable and the lives come back, 2 to 1 and 1 to 3.
  s.RestoreSnapshot(1, 0, 0);
  EXPECT_EQ(s.vecCommonVars[5], 1);
  EXPECT_EQ(s.nLives, 3);
}

TEST_F(SaveDataTest, RankingKindCursorSkipsDisabledKinds) {
  g_SystemData.vecModes.resize(4);
  g_SystemData.vecModes[0].vecRankingKinds = {1, 0, 1, 0, 0};
  g_SystemData.vecModes[1].vecRankingKinds.assign(5, 0);
  struct Case {
    std::int32_t from;
    int steps;
    std::int32_t to;
  };
  // Mode 0 has kinds 0 and 2 enabled. A step goes to the next enabled kind and wraps around: 0 by
  // -1 passes 4 and 3 and stops at 2, and 0 by 3 goes 2, 0, 2. Zero steps leave an enabled kind
  // alone but move off a disabled one, from 1 to 2.
  for (const Case& c : {Case{4, 1, 0}, Case{0, 1, 2}, Case{0, -1, 2}, Case{1, 0, 2}, Case{2, 0, 2}, Case{0, 3, 2}}) {
    cSaveData s;
    s.nRankingKind = c.from;
    s.NextEnabledIndex(0, c.steps);
    EXPECT_EQ(s.nRankingKind, c.to) << c.from << " by " << c.steps;
  }
  cSaveData s;
  s.nRankingKind = 3;
  s.NextEnabledIndex(1, 1);  // nothing enabled in the challenge
  // With nothing enabled the cursor stays where it was, so the search has to end by itself.
  EXPECT_EQ(s.nRankingKind, 3);
}

TEST_F(SaveDataTest, CarryOverStoresAndGivesBackTheFlaggedGroups) {
  // Groups 1 and 12 stay off, so the anime set and the sp show what happens to values that are not
  // carried.
  for (int g : {0, 11, 13, 21, 22, 23, 24}) g_SystemData.vecCarryFlags[static_cast<std::size_t>(g)] = 1;
  cCharaData hero;
  hero.nGraphicSource = 2;
  hero.nGraphic = 0;
  hero.nGraphicSub = 4;
  hero.nAnimeSet = 3;
  hero.nMaxHP = 55;
  hero.vecFlows = {MakeWaitFlow(5), MakeWaitFlow(7)};

  cSaveData s;
  // Of these numbers, 21 comes back below as the hp, 600 as the time limit, 4 as the lives and 9
  // as the music. Only flagged groups get a mark in the record.
  s.StoreCharaState(0, hero, 21, 8, 0, 0, 0, 600, 4, 9);
  EXPECT_EQ(s.bCarried, 1);
  EXPECT_EQ(s.vecCarryMarks[13], 1);
  EXPECT_EQ(s.vecCarryMarks[1], 0);

  // Through a slot file, as a story continues the next day.
  ASSERT_TRUE(s.SaveStorySlot(0));
  cSaveData next;
  ASSERT_EQ(next.LoadStorySlot(0), 1);

  cCharaData fresh;
  CarriedStageValues stage;
  // The lives go into the save record itself, while the time limit and music go to the stage
  // values. That argument can be left out, as in the later calls.
  next.ApplyCharaState(0, fresh, &stage);
  EXPECT_EQ(fresh.nGraphicSource, 2);
  EXPECT_EQ(fresh.nGraphic, 1) << "a stored graphic 0 is given as 1";
  EXPECT_EQ(fresh.nGraphicSub, 4);
  EXPECT_EQ(fresh.nAnimeSet, 0) << "group 1 is not carried";
  EXPECT_EQ(fresh.nMaxHP, 55);
  EXPECT_EQ(fresh.vecFlows.size(), 2u);
  EXPECT_EQ(next.nLives, 4);
  EXPECT_TRUE(stage.bTimeLimit);
  EXPECT_EQ(stage.nTimeLimit, 600);
  EXPECT_EQ(stage.nBgm, 9);
  // Two start values that differ from the stored ones. The sp keeps its 2, because a group that is
  // not carried leaves the caller's value alone.
  std::int32_t hp = 1, sp = 2;
  next.GetCarriedValues(0, hp, sp);
  EXPECT_EQ(hp, 21);
  EXPECT_EQ(sp, 2) << "group 12 is not carried";

  // Clearing removes what is carried for groups with a reset flag, here 13 alone. The next
  // character keeps its own maximum of 10 instead of 55, while group 0 still gives graphic source
  // 2.
  g_SystemData.vecCarryResetFlags[13] = 1;
  next.ClearCarryFlags();
  cCharaData again;
  next.ApplyCharaState(0, again);
  EXPECT_EQ(again.nMaxHP, 10);
  EXPECT_EQ(again.nGraphicSource, 2);
  // A player never stored has nothing to give.
  cCharaData second;
  next.ApplyCharaState(1, second);
  EXPECT_EQ(second.nGraphicSource, 1);
}

TEST_F(SaveDataTest, NextRoundClearsTheStageFlags) {
  cSaveData s = MakeFilledSave();
  s.StartNextRound();
  EXPECT_EQ(s.nStoryPass, 3);
  // The filled record had flag 7 set, and it is cleared with the others. Flag 0 alone stays at 1,
  // the value that files before version 804 are given on loading.
  std::vector<std::int32_t> flags(1000, 0);
  flags[0] = 1;
  EXPECT_EQ(s.vecStageFlags, flags);
  // The position leaves 4, 5 for the map's start.
  EXPECT_EQ(s.nMapX, 1);
  EXPECT_EQ(s.nMapY, 2);
}

}  // namespace
