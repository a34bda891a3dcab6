// Checked element access: the diagnostic line, the orderly close and what the
// caller gets back.
#include <gtest/gtest.h>

#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/checked_access.h"
#include "core/log.h"
#include "core/process.h"
#include "platform/win/message_queue.h"
#include "tests/support/temp_folder.h"

namespace {

// A list element that names its own stored size. The diagnostic line prints this 48, whatever
// sizeof gives for the struct.
struct AnimeRunLike {
  static constexpr int kStoredSize = 48;
  int nAnime = 0;
  std::vector<int> frames;
};

class CheckedAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ReportOpen("Report_Game.txt"));
    ErrorLogInit(1, "EC_Game.txt");
    // The window only has to own a message queue entry for the close, so its procedure ignores
    // what it gets.
    m_window = CreateWindowHandle([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }, nullptr);
    // Bad accesses post their close to this global window, where ClosesPosted looks for it.
    g_hWnd = m_window;
  }
  void TearDown() override {
    // Runs while the folder member still exists, so the log is shut before its file goes away.
    ErrorLogInit(0, "EC_Game.txt");
    g_hWnd = nullptr;
    DestroyWindow(m_window);
  }
  // PM_REMOVE takes the messages out, so the result counts the closes since the previous call and
  // not since the start of the test.
  int ClosesPosted() {
    int n = 0;
    MSG msg;
    while (PeekMessageA(&msg, m_window, WM_CLOSE, WM_CLOSE, PM_REMOVE)) ++n;
    return n;
  }
  std::string Report() { return ReadText(folder.File("Report_Game.txt")); }

  ScopedGameFolder folder;
  HWND m_window = nullptr;
};

TEST_F(CheckedAccessTest, GoodIndexesReturnTheElementItself) {
  std::vector<int> v{10, 20, 30};
  CheckedAt(v, 2) = 33;
  EXPECT_EQ(v[2], 33);
  EXPECT_EQ(ClosesPosted(), 0);
  EXPECT_EQ(Report(), "");
}

// The line gives the index, then the number of elements and the stored size of one: three ints of
// 4 bytes.
TEST_F(CheckedAccessTest, BadIndexesLogCloseAndGiveACopyOfTheFirstElement) {
  const struct {
    int index;
    const char* line;
  } cases[] = {
      {-1, "err V[-1] ( 3 , 4 )"},
      {3, "err V[3] ( 3 , 4 )"},
      {1000, "err V[1000] ( 3 , 4 )"},
  };
  for (const auto& c : cases) {
    // A new vector for each row, so a damaged first element could not carry over to the next.
    std::vector<int> v{10, 20, 30};
    int& got = CheckedAt(v, c.index);
    EXPECT_EQ(got, 10) << c.index;
    got = 99;
    EXPECT_EQ(v[0], 10) << "writing through a bad access must not change the first element";
    EXPECT_EQ(ClosesPosted(), 1) << c.index;
    EXPECT_EQ(Report(), std::string(c.line) + "\n");
    const std::string errorLog = ReadText(folder.File("EC_Game.txt"));
    // Only the tail is compared, so whatever the error log holds before the line does not matter.
    EXPECT_EQ(errorLog.substr(errorLog.size() - Report().size()), Report()) << "both logs get the line";
    // Opening the report again starts it empty, so the next row can expect its own line alone.
    ASSERT_TRUE(ReportOpen("Report_Game.txt"));
    WriteText(folder.File("EC_Game.txt"), "");
  }
}

// The sizes are fixed by type and need not equal sizeof: a pointer counts as 4 bytes and a string
// as 28, also where the compiler makes them larger.
TEST_F(CheckedAccessTest, ElementSizesAreThoseOfTheStoredRecords) {
  std::vector<char> bytes{1};
  std::vector<short> words{1};
  std::vector<int*> pointers{nullptr};
  std::vector<std::string> texts{"a"};
  std::vector<double> reals{1.0};
  CheckedAt(bytes, 5);
  CheckedAt(words, 5);
  CheckedAt(pointers, 5);
  CheckedAt(texts, 5);
  CheckedAt(reals, 5);
  EXPECT_EQ(Report(),
            "err V[5] ( 1 , 1 )\nerr V[5] ( 1 , 2 )\nerr V[5] ( 1 , 4 )\nerr V[5] ( 1 , 28 )\n"
            "err V[5] ( 1 , 8 )\n");
}

TEST_F(CheckedAccessTest, AnEmptyVectorLogsClosesAndGivesAZeroElement) {
  std::vector<int> empty;
  std::vector<std::vector<int>> lists;
  EXPECT_EQ(CheckedAt(empty, 0), 0);
  // The write goes to a throwaway element. The next line must read 0 and not 5, and the vector
  // must stay empty.
  CheckedAt(empty, 0) = 5;
  EXPECT_EQ(CheckedAt(empty, 3), 0) << "a fresh zero each time";
  EXPECT_TRUE(CheckedAt(lists, 1).empty());
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(Report(), "err V[0] ( 0 , 4 )\nerr V[0] ( 0 , 4 )\nerr V[3] ( 0 , 4 )\nerr V[1] ( 0 , 16 )\n");
  EXPECT_EQ(ClosesPosted(), 4);
}

TEST_F(CheckedAccessTest, ListFormGivesOneZeroElementPerTypeForTheRun) {
  std::list<AnimeRunLike> runs(2);
  runs.back().nAnime = 7;
  EXPECT_EQ(CheckedListAt(runs, 1).nAnime, 7);
  // Unlike the vector form, the list form hands out a lasting element. What is written to it is
  // seen by later bad accesses to the same type, but does not reach the list.
  AnimeRunLike& zero = CheckedListAt(runs, 2);
  EXPECT_EQ(zero.nAnime, 0);
  EXPECT_TRUE(zero.frames.empty());
  zero.nAnime = 5;
  EXPECT_EQ(&CheckedListAt(runs, -1), &zero);
  EXPECT_EQ(CheckedListAt(runs, -1).nAnime, 5) << "the next bad access returns the same element";
  EXPECT_EQ(Report(), "err L[2] ( 2 , 48 )\nerr L[-1] ( 2 , 48 )\nerr L[-1] ( 2 , 48 )\n");
  EXPECT_EQ(ClosesPosted(), 3);
  // A bad index must not fall back to the first element of the list.
  EXPECT_EQ(runs.front().nAnime, 0);
}

TEST_F(CheckedAccessTest, FillVectorSetsEveryElement) {
  std::vector<int> v(4, 1);
  FillVector(v, 9);
  EXPECT_EQ(v, std::vector<int>(4, 9));
  EXPECT_EQ(Report(), "");
}

}  // namespace
