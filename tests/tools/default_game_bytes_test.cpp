// The default game's generator writes the same bytes every time it runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/win/file_system.h"
#include "tests/support/temp_folder.h"
#include "tools/default_game.h"

namespace {

TEST(DefaultGameBytes, TwoRunsWriteTheSameFiles) {
  ScopedGameFolder first, second;
  std::string error;
  ASSERT_TRUE(WriteDefaultGame(FromNativePath(first.Path()), error)) << error;
  ASSERT_TRUE(WriteDefaultGame(FromNativePath(second.Path()), error)) << error;
  const auto a = FilesUnder(first.Path()), b = FilesUnder(second.Path());
  // Keeps two empty or nearly empty folders from passing as equal.
  ASSERT_GT(a.size(), 50u);
  ASSERT_EQ(a.size(), b.size());
  // With equal counts, finding each path of the first run in the second proves that both wrote the
  // same set of names.
  for (const auto& [path, bytes] : a) {
    const auto other = b.find(path);
    ASSERT_NE(other, b.end()) << path;
    // Comparing inside EXPECT_TRUE keeps whole file contents out of the failure message.
    EXPECT_TRUE(bytes == other->second) << path << " differs between two runs";
  }
}

}  // namespace
