// The options file: defaults, round trip, ranges and broken files.
#include <gtest/gtest.h>

#include "data/data_paths.h"
#include "data/option_data.h"
#include "platform/win/file_system.h"
#include "tests/support/temp_folder.h"

namespace {

// Builds option files from raw 32-bit words and compares them with what cOptionData reads and
// writes, so the byte layout is pinned apart from the class itself. A file is a version, a field
// count, the fields, a string count and the strings. The tests use a temporary game folder, where
// the relative names given to Load must reach the files written through folder.File.
std::string Le32(std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

TEST(OptionData, DefaultsWithoutAFile) {
  ScopedGameFolder folder;
  cOptionData o;
  EXPECT_FALSE(o.Load(g_DataPaths[DP_OPTION]));
  EXPECT_EQ(o.nColorTheme, 0);
  EXPECT_EQ(o.bMusic, 1);
  EXPECT_EQ(o.nVolume, 7);
  EXPECT_EQ(o.nNameEntryMode, 0);
  EXPECT_EQ(o.strRankingName, "aaa");
}

TEST(OptionData, AWrittenFileReadsBackTheSameValuesAndBytes) {
  ScopedGameFolder folder;
  CreateDirectoryA("user_data");
  cOptionData o;
  o.nColorTheme = 12;
  o.bMusic = 0;
  o.nVolume = 3;
  o.nNameEntryMode = 2;
  o.strRankingName = "なまえ";
  ASSERT_TRUE(o.SaveToFile(g_DataPaths[DP_OPTION]));
  const std::string bytes = ReadText(folder.File("user_data/Option.dat"));
  // The last 7 is the name's length: three two-byte characters plus the ending zero.
  EXPECT_EQ(bytes, Le32(815) + Le32(4) + Le32(12) + Le32(0) + Le32(3) + Le32(2) + Le32(1) + Le32(7) +
                       std::string("なまえ") + '\0');
  cOptionData r;
  ASSERT_TRUE(r.Load(g_DataPaths[DP_OPTION]));
  EXPECT_EQ(r.nColorTheme, 12);
  EXPECT_EQ(r.bMusic, 0);
  EXPECT_EQ(r.nVolume, 3);
  EXPECT_EQ(r.nNameEntryMode, 2);
  EXPECT_EQ(r.strRankingName, "なまえ");
}

TEST(OptionData, ValuesOutsideTheirRangesAreClamped) {
  ScopedGameFolder folder;
  // The closing pair is one string of length 1, an empty name stored without its zero byte.
  WriteText(folder.File("o.dat"), Le32(815) + Le32(4) + Le32(99) + Le32(-4) + Le32(11) + Le32(-1) + Le32(1) + Le32(1));
  cOptionData o;
  ASSERT_TRUE(o.Load("o.dat"));
  EXPECT_EQ(o.nColorTheme, 23);
  EXPECT_EQ(o.bMusic, 0);
  EXPECT_EQ(o.nVolume, 10);
  EXPECT_EQ(o.nNameEntryMode, 0);
}

TEST(OptionData, ABrokenOrNewerFileLeavesTheOptionsAsTheyWere) {
  ScopedGameFolder folder;
  const std::string files[] = {
      Le32(815) + Le32(4) + Le32(5) + Le32(0),  // cut inside the fields
      Le32(816) + Le32(4) + Le32(5) + Le32(0) + Le32(3) + Le32(1) + Le32(0) + Le32(1),
      Le32(815) + Le32(4) + std::string(16, '\0') + Le32(1) + Le32(50),  // string past the end
  };
  for (const std::string& f : files) {
    WriteText(folder.File("o.dat"), f);
    cOptionData o;
    // 4 is neither the default 7 nor a volume in these files, so both a reset and a half-applied
    // read would show.
    o.nVolume = 4;
    EXPECT_FALSE(o.Load("o.dat"));
    EXPECT_EQ(o.nVolume, 4);
    EXPECT_EQ(o.nColorTheme, 0);
  }
}

}  // namespace
