// Text, path and number helpers on CP932 byte strings.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "core/text_util.h"
#include "platform/win/crt_random.h"
#include "platform/win/file_system.h"
#include "tests/support/temp_folder.h"

namespace {

// "\x95\x5C" is one double-byte character whose trail byte is a backslash;
// "\x81\x95" is one whose trail byte could itself start a pair.
struct PathCase {
  const char* path;
  const char* expected;
};

TEST(TextUtilTest, StripDirectoryKeepsDoubleByteBackslashes) {
  const PathCase cases[] = {
      {"data\\lvl9\\a.lvl9", "a.lvl9"},
      {"a.lvl9", "a.lvl9"},
      {"data\\", ""},
      {"data\\\x95\x5C.txt", "\x95\x5C.txt"},
      {"\x95\x5C", "\x95\x5C"},
      {"\x95\x5C\\b.txt", "b.txt"},
      // Walking from the start pairs 81 95, so the 5C after them separates.
      {"a\x81\x95\\b", "b"},
      // A lone lead byte at the end pairs with nothing.
      {"x\\\x95", "\x95"},
  };
  for (const PathCase& c : cases) {
    std::string path = c.path;
    StripDirectory(path);
    EXPECT_EQ(path, c.expected) << "path " << c.path;
  }
}

struct ExtensionCase {
  const char* path;
  const char* extension;  // for ChangeExtension; nullptr removes
  int changeResult;
  const char* changed;
  const char* stripped;  // StripExtension's result text
  const char* extOut;    // GetExtension's output, "-" when it leaves out alone
};

TEST(TextUtilTest, ExtensionsUseTheLastDotAnywhere) {
  const ExtensionCase cases[] = {
      {"data\\stage.txt", "lvl9", 1, "data\\stage.lvl9", "data\\stage", "txt"},
      {"data\\stage.txt", nullptr, 1, "data\\stage", "data\\stage", "txt"},
      {"a.b.c", "d", 1, "a.b.d", "a.b", "c"},
      {"name.", "x", 1, "name.x", "name", ""},
      // The folder's dot is the last one: the text after it changes.
      {"data.v2\\stage", "lvl9", 1, "data.lvl9", "data", "v2\\stage"},
      {"data\\stage", "lvl9", 0, "data\\stage", "data\\stage", "-"},
      {"", "lvl9", 0, "", "", "-"},
  };
  for (const ExtensionCase& c : cases) {
    SCOPED_TRACE(c.path);
    std::string out = "old";
    EXPECT_EQ(ChangeExtension(out, c.path, c.extension), c.changeResult);
    EXPECT_EQ(out, c.changed);

    std::string path = c.path;
    EXPECT_EQ(StripExtension(path), c.changeResult);
    EXPECT_EQ(path, c.stripped);
    path = c.path;
    EXPECT_EQ(StripExtensionStr(path), c.changeResult);
    EXPECT_EQ(path, c.stripped);

    std::string ext = "-";
    EXPECT_EQ(GetExtension(ext, c.path), c.changeResult);
    EXPECT_EQ(ext, c.extOut);
  }
}

TEST(TextUtilTest, ChangeExtensionMayWorkOnItsOwnOutput) {
  std::string path = "replay\\play.rpy";
  EXPECT_EQ(ChangeExtension(path, path, "bak"), 1);
  EXPECT_EQ(path, "replay\\play.bak");
}

TEST(TextUtilTest, MakeNumberedName) {
  const std::string ext31(31, 'e');
  const std::string ext40(40, 'e');
  // 30 single bytes and a pair: the pair would pass the 31st byte, so it goes.
  const std::string extPair = std::string(30, 'e') + "\x95\x5C";
  struct Case {
    std::string path;
    int n;
    int result;
    std::string expected;
  } const cases[] = {
      {"replay\\play.rpy", 2, 1, "replay\\play (2).rpy"},
      {"a.b.c", 999, 1, "a.b (999).c"},
      {"dir.x\\noext", 3, 1, "dir (3).x\\noext"},
      {"x." + ext31, 4, 1, "x (4)." + ext31},
      {"x." + ext40, 5, 1, "x (5)." + ext31},
      {"x." + extPair, 6, 1, "x (6)." + std::string(30, 'e')},
      {"noext", 2, 0, "unchanged"},
  };
  for (const Case& c : cases) {
    std::string out = "unchanged";
    EXPECT_EQ(MakeNumberedName(out, c.path, c.n), c.result) << c.path;
    EXPECT_EQ(out, c.expected) << c.path;
  }
}

class TextUtilFolderTest : public ::testing::Test {
 protected:
  void Touch(const std::string& name) { WriteText(folder.File(name), "x"); }
  ScopedGameFolder folder;
};

TEST_F(TextUtilFolderTest, FindNewestNumberedTakesTheHighestSuffix) {
  std::filesystem::create_directory(folder.File("data"));
  Touch("data/stage.lvl9_815");
  Touch("data/stage.lvl9_700");
  Touch("data/stage.txt_999");  // another extension is not a candidate
  Touch("plain_000");

  std::string out = "unchanged";
  EXPECT_EQ(FindNewestNumbered(out, "data\\stage.txt", "lvl9"), 1);
  EXPECT_EQ(out, "data\\stage.lvl9_815");

  out = "unchanged";
  EXPECT_EQ(FindNewestNumberedStr(out, std::string("data\\stage.lvl9"), "lvl9"), 1);
  EXPECT_EQ(out, "data\\stage.lvl9_815");

  // Without a '.' the path itself is the base; 000 is the last candidate.
  out = "unchanged";
  EXPECT_EQ(FindNewestNumbered(out, "plain", "lvl9"), 1);
  EXPECT_EQ(out, "plain_000");
}

TEST_F(TextUtilFolderTest, FindNewestNumberedWithoutAnyLeavesOutAlone) {
  Touch("other.lvl9_815");
  Touch("stage.lvl9");
  std::string out = "unchanged";
  EXPECT_EQ(FindNewestNumbered(out, "stage.txt", "lvl9"), 0);
  EXPECT_EQ(out, "unchanged");
  EXPECT_EQ(FindNewestNumberedStr(out, std::string("stage.txt"), "lvl9"), 0);
  EXPECT_EQ(out, "unchanged");
}

TEST_F(TextUtilFolderTest, AbsoluteAndRelativePathsRoundTrip) {
  std::string current;
  ASSERT_TRUE(GetCurrentDirectoryA(current));
  const std::string parent = current.substr(0, current.rfind('\\'));
  const PathCase cases[] = {
      {"a.txt", "\\a.txt"},
      {"sub\\b.txt", "\\sub\\b.txt"},
      {"sub\\\x95\x5C.txt", "\\sub\\\x95\x5C.txt"},
  };
  for (const PathCase& c : cases) {
    std::string path = c.path;
    ASSERT_EQ(ToAbsolutePath(path), 1) << c.path;
    EXPECT_EQ(path, current + c.expected);
    EXPECT_EQ(ToAbsolutePath(path), 1) << "an absolute path stays";
    EXPECT_EQ(path, current + c.expected);
    ASSERT_EQ(ToRelativePath(path), 1) << c.path;
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(ToRelativePathStr(path), 1) << "a relative path stays";
    EXPECT_EQ(path, c.path);
  }

  std::string beside = "..\\beside.txt";
  ASSERT_EQ(ToAbsolutePath(beside), 1);
  EXPECT_EQ(beside, parent + "\\beside.txt");
  ASSERT_EQ(ToRelativePathStr(beside), 1);
  EXPECT_EQ(beside, "..\\beside.txt");

  std::string empty;
  ASSERT_EQ(ToAbsolutePath(empty), 1);
  EXPECT_EQ(empty, current);
}

TEST(TextUtilTest, RandomRangeFollowsTheThreadGenerator) {
  // The generator's first values after a seed of 1.
  const int draws[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  crt_srand(1);
  for (int draw : draws) EXPECT_EQ(RandomRange(0, 9), draw % 10);

  crt_srand(1);
  for (int draw : draws) EXPECT_EQ(RandomRange(9, -3), -3 + draw % 13);

  // A span of one still takes a draw, so later values stay in step.
  crt_srand(1);
  EXPECT_EQ(RandomRange(7, 7), 7);
  EXPECT_EQ(RandomRange(0, 9), draws[1] % 10);
}

TEST(TextUtilTest, RandomRangeStaysInsideAnyRange) {
  crt_srand(12345);
  for (int i = 0; i < 200; ++i) {
    const int value = RandomRange(5, 1);
    EXPECT_GE(value, 1);
    EXPECT_LE(value, 5);
  }
  // The full int span: no overflow, and the draw covers only its low end.
  crt_srand(1);
  EXPECT_EQ(RandomRange(INT_MIN, INT_MAX), INT_MIN + 41);
  EXPECT_EQ(RandomRange(INT_MAX, INT_MIN), INT_MIN + 18467);
  EXPECT_EQ(RandomRange(INT_MAX, INT_MAX), INT_MAX);
  EXPECT_EQ(RandomRange(INT_MIN, INT_MIN), INT_MIN);
}

TEST(TextUtilTest, CountCharsCountsPairsOnceAndLineFeedsNever) {
  // clang-format off
  const struct {
    std::string text;
    int count;
  } cases[] = {
      {"", 0},
      {"abc\ndef", 6},
      {"ab\r\n", 3},
      {"\x95\x5C" "a", 2},
      {"\x81\x95\x95\x5C", 2},
      {"a\x95", 2},         // a lead byte at the end is one byte
      {"\x95\n", 1},        // a line feed is no trail byte
      {std::string("\x95\0", 2), 2},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(CountChars(c.text), c.count) << c.text;
}

TEST(TextUtilTest, IsDbcsPair) {
  EXPECT_TRUE(IsDbcsPair("\x95\x5C"));
  EXPECT_TRUE(IsDbcsPair("\x81\x40"));
  EXPECT_FALSE(IsDbcsPair("\x95"));  // the terminator is no trail byte
  EXPECT_FALSE(IsDbcsPair("a\x95"));
  EXPECT_FALSE(IsDbcsPair("\x81\x7F"));
  EXPECT_FALSE(IsDbcsPair(""));
}

TEST(TextUtilTest, FormattingIsNeitherCutNorReinterpreted) {
  const std::string longText(6000, 'x');
  std::string s = "old";
  FormatString(s, "<%s>", longText.c_str());
  EXPECT_EQ(s, "<" + longText + ">");

  FormatString(s, "%s", "100%d %s %n");
  EXPECT_EQ(s, "100%d %s %n");

  // An argument may be the string's own text.
  s = "abc";
  FormatString(s, "%s-%s", s.c_str(), s.c_str());
  EXPECT_EQ(s, "abc-abc");

  std::string& same = AppendFormat(s, "|%s|%d", longText.c_str(), 7);
  EXPECT_EQ(&same, &s);
  EXPECT_EQ(s, "abc-abc|" + longText + "|7");
  AppendFormat(s, "%s", "%d");
  EXPECT_EQ(s, "abc-abc|" + longText + "|7%d");
}

}  // namespace
