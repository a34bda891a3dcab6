// The path table and the creation of "data" from "default".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "core/log.h"
#include "data/data_paths.h"
#include "platform/win/message_box.h"
#include "tests/support/temp_folder.h"

namespace {

// Each database file sits in the table beside its default copy, the "data" path first and the
// "default" path one index later: 15 and 16 for AnimeSet, 33 and 34 for Bgm. The bare numbers pin
// those positions, so inserting an entry before them fails here.
TEST(DataPaths, TableHoldsTheFixedEntriesInOrder) {
  // Fatal on purpose: the loop below indexes the table unchecked, so a shorter table has to stop
  // the test first.
  ASSERT_EQ(g_DataPaths.size(), static_cast<std::size_t>(kDataPathCount));
  const struct {
    int index;
    const char* path;
  } cases[] = {
      {DP_DATA, "data\\"},
      {DP_COMMON_PALETTE, "data\\CommonPalette.cpal9"},
      {DP_WORLD_MAP, "data\\WorldMap.dat"},
      {15, "data\\database\\AnimeSet.dat"},
      {16, "default\\database\\AnimeSet.dat"},
      {33, "data\\database\\Bgm.dat"},
      {34, "default\\database\\Bgm.dat"},
      {DP_SYSTEM_DATA, "data\\System.dat"},
      {DP_CHALLENGE_STAGE_PREFIX, "data\\lvl9\\c"},
      {DP_OPTION, "user_data\\Option.dat"},
      {DP_WINDOW, "user_data\\Window.dat"},
  };
  for (const auto& c : cases) EXPECT_EQ(g_DataPaths[c.index], c.path) << c.index;
  EXPECT_EQ(g_DataExtensions[1], "lvl9");
  EXPECT_EQ(g_DataExtensions[3], "rkg");
}

TEST(GameFolderNames, OnlyRelativeNamesInsideTheGameFolderAreTaken) {
  // Two dots are refused only as a whole path component, with either slash: "a..b\\c.png" passes,
  // "bmp/../x" does not. A colon is refused anywhere, which covers "C:\\x", the drive-relative
  // "c:x.bmp" and "x.bmp:stream". After the lead byte 0x83 the 0x5C belongs to the character, so
  // the dots following it do not form a component of their own.
  const std::pair<const char*, bool> cases[] = {
      {"bmp\\chara.bmp", true},
      {"sound/jump.wav", true},
      {"data\\lvl9\\Stage1.lvl9", true},
      {".\\bmp\\x.bmp", true},
      {"a..b\\c.png", true},
      {"\x83\x5C\\x.bmp", true},
      {"\x83\x5C..\\x", true},  // the 0x5C is a trail byte, no separator
      {"..\\secret.wav", false},
      {"..\\outside\\Evil.lvl9", false},
      {"../outside/Evil.lvl9", false},
      {"bmp\\..\\..\\x", false},
      {"bmp/../x", false},
      {"bmp\\..", false},
      {"..", false},
      {"\\tmp\\x\\X.bmp", false},
      {"/tmp/x/X.bmp", false},
      {"\\\\server\\share\\x.wav", false},
      {"C:\\x\\Evil.lvl9", false},
      {"C:/x/Evil.lvl9", false},
      {"c:x.bmp", false},
      {"bmp\\x.bmp:stream", false},
      {"bmp\\a\nb", false},
      {"bmp\\\x01.bmp", false},
      {"bmp\\\x7F.bmp", false},
      {"", false},
  };
  ScopedGameFolder folder;
  // The report has to be open before the first refusal, as the last check compares its whole text.
  ASSERT_TRUE(ReportOpen("Report_Game.txt"));
  std::string report;
  for (const auto& [name, safe] : cases) {
    EXPECT_EQ(IsSafeResourceName(name), safe) << name;
    // A leftover value shows that a refusal empties the output path instead of leaving it
    // untouched.
    std::string path = "stale";
    EXPECT_EQ(ResourceGamePath(name, path), safe) << name;
    EXPECT_EQ(path, safe ? std::string(name) : std::string()) << name;
    // Both functions are asked about each name, yet one line per refusal is expected, so only one
    // of the two may write to the report. The empty name is refused without a line.
    if (!safe && *name) report += RefusedNameLine(name) + "\n";
  }
  EXPECT_EQ(ReadText(folder.File("Report_Game.txt")), report) << "one line a refusal; none for no name";
}

class DefaultDataTest : public ::testing::Test {
 protected:
  // One file at the top and one in a subfolder, so a copy that does not descend into folders is
  // noticed. The "data" folder is left out for each test to set up.
  void MakeDefault() {
    std::filesystem::create_directories(folder.File("default/database"));
    WriteText(folder.File("default/System.dat"), "sys");
    WriteText(folder.File("default/database/Sound.dat"), "snd");
  }
  // Stages the answer, runs the creation and returns what it printed to stderr; the outcome goes
  // to `result`. An empty return therefore means that no question was put.
  std::string Ask(const char* answer) {
    SetAutomationAnswers({answer});
    ::testing::internal::CaptureStderr();
    result = CreateDefaultData(nullptr);
    return ::testing::internal::GetCapturedStderr();
  }
  ScopedGameFolder folder;
  bool result = false;
};

TEST_F(DefaultDataTest, ExistingDataNeedsNoQuestion) {
  MakeDefault();
  std::filesystem::create_directories(folder.File("data"));
  // "no" is staged although no question is expected: were one asked, the captured text would not
  // be empty.
  EXPECT_EQ(Ask("no"), "");
  EXPECT_TRUE(result);
  EXPECT_FALSE(Exists(folder.File("data/System.dat"))) << "nothing is copied";
}

TEST_F(DefaultDataTest, AnsweredYesCopiesEverything) {
  MakeDefault();
  EXPECT_NE(Ask("yes").find(reinterpret_cast<const char*>(u8"デフォルトデータ作成の確認")), std::string::npos);
  EXPECT_TRUE(result);
  EXPECT_EQ(ReadText(folder.File("data/System.dat")), "sys");
  EXPECT_EQ(ReadText(folder.File("data/database/Sound.dat")), "snd");
}

TEST_F(DefaultDataTest, AnsweredNoOrNoDefaultGivesNoData) {
  MakeDefault();
  Ask("no");
  EXPECT_FALSE(result);
  EXPECT_FALSE(Exists(folder.File("data")));
  // The second half starts without either folder, so even a staged "yes" has nothing to copy and
  // must not produce a question.
  std::filesystem::remove_all(folder.File("default"));
  EXPECT_EQ(Ask("yes"), "") << "without a default folder nothing is asked";
  EXPECT_FALSE(result);
}

TEST_F(DefaultDataTest, AFileNamedDataIsNeverDeleted) {
  MakeDefault();
  // A plain file occupies the name the folder needs. Creation must fail, and the file's content
  // must survive the attempt.
  WriteText(folder.File("data"), "mine");
  Ask("yes");
  EXPECT_FALSE(result);
  EXPECT_EQ(ReadText(folder.File("data")), "mine");
}

}  // namespace
