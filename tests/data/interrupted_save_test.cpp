// A save cut off by the death of the program leaves the old file or the new
// one, whole: never a broken one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "data/option_data.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr std::size_t kNameSize = 1 << 20;  // big enough to be cut mid-write

TEST(InterruptedSave, AKilledWriterLeavesTheOldOrTheNewFileWhole) {
  ScopedGameFolder folder;
  for (int round = 0; round < 5; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      cOptionData o;
      for (int i = 0;; ++i) {
        o.strRankingName.assign(kNameSize, i % 2 ? 'b' : 'a');
        o.nVolume = i % 2 ? 2 : 1;
        if (!o.SaveToFile("o.dat")) _exit(3);
        if (i == 0 && write(ready[1], "x", 1) != 1) _exit(4);
      }
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1) << "the first save is in place";
    close(ready[0]);
    kill(child, SIGKILL);  // somewhere inside a later save
    int status = 0;
    waitpid(child, &status, 0);

    cOptionData read;
    ASSERT_TRUE(read.Load("o.dat")) << "round " << round;
    ASSERT_EQ(read.strRankingName.size(), kNameSize);
    const char fill = read.nVolume == 1 ? 'a' : 'b';
    EXPECT_EQ(read.strRankingName.find_first_not_of(fill), std::string::npos) << "the file is one save, whole";
  }
}

}  // namespace
