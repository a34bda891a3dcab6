// The start dialog's file: its exact bytes and the files it refuses.
#include "data/boot_data.h"

#include <gtest/gtest.h>

#include "data/data_paths.h"
#include "platform/win/file_system.h"
#include "tests/support/temp_folder.h"

namespace {

// Builds the expected file image by hand and compares it with what cBootData writes and accepts.
// Le32 copies an integer's bytes as they lie in memory, which is little-endian on Windows, and
// BootFile joins five of them into a 20-byte file.
std::string Le32(std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

std::string BootFile(std::int32_t version, std::int32_t drawMode, std::int32_t noAsk) {
  return Le32(version) + Le32(2) + Le32(drawMode) + Le32(noAsk) + Le32(0);
}

TEST(BootData, WritesVersionFieldCountBothFieldsAndNoStrings) {
  ScopedGameFolder folder;
  CreateDirectoryA("user_data");
  cBootData boot;
  EXPECT_EQ(boot.nDrawMode, 1);
  EXPECT_EQ(boot.bNoAsk, 0);
  // Both values are the opposite of the defaults, so a load that changed nothing would be noticed.
  boot.nDrawMode = 0;
  boot.bNoAsk = 1;
  ASSERT_TRUE(boot.SaveToFile(g_DataPaths[DP_BOOT]));
  EXPECT_EQ(ReadText(folder.File("user_data/Boot.dat")), BootFile(815, 0, 1));
  cBootData read;
  ASSERT_TRUE(read.Load(g_DataPaths[DP_BOOT]));
  EXPECT_EQ(read.nDrawMode, 0);
  EXPECT_EQ(read.bNoAsk, 1);
}

TEST(BootData, AMissingShortOrNewerFileLeavesTheValues) {
  // The 20 bytes are version, field count, two fields and string count. The first 12 end after the
  // draw mode, and the first 16 end after the second field.
  const std::string whole = BootFile(815, 0, 1);
  const struct {
    const char* name;
    bool write;
    std::string bytes;
    bool loads;
  } cases[] = {
      {"missing", false, "", false},
      {"empty", true, "", false},
      {"cut before the second field", true, whole.substr(0, 12), false},
      {"cut before the string count", true, whole.substr(0, 16), false},
      {"newer", true, BootFile(816, 0, 1), false},
      {"whole", true, whole, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedGameFolder folder;
    CreateDirectoryA("user_data");
    if (c.write) WriteText(folder.File("user_data/Boot.dat"), c.bytes);
    cBootData boot;
    EXPECT_EQ(boot.Load(g_DataPaths[DP_BOOT]), c.loads);
    // The file cut at 12 bytes already holds a draw mode of 0, yet 1 must remain: a failed load
    // may not leave half of its values behind.
    EXPECT_EQ(boot.nDrawMode, c.loads ? 0 : 1);
    EXPECT_EQ(boot.bNoAsk, c.loads ? 1 : 0);
  }
}

}  // namespace
