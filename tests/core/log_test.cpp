// The report log and the error log.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/error_box.h"
#include "core/log.h"
#include "core/process.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "tests/support/temp_folder.h"

namespace {

class LogTest : public ::testing::Test {
 protected:
  // The error log's setting outlives a test, so it is turned off here;
  // DebugBoxesOnlyWhileTheErrorLogIsOn counts on starting with it off. TearDown runs before the
  // folder member is destroyed.
  void TearDown() override { ErrorLogInit(0, "EC_Game.txt"); }
  ScopedGameFolder folder;
};

TEST_F(LogTest, ReportOpenTruncatesAndEveryLineIsAppended) {
  WriteText(folder.File("Report_Game.txt"), "old run\n");
  ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
  EXPECT_EQ(ReadText(folder.File("Report_Game.txt")), "");
  EXPECT_EQ(ReportPrint("App : ver %s", "815"), 1);
  EXPECT_EQ(ReportPrint("n = %d", -5), 1);
  EXPECT_EQ(ReadText(folder.File("Report_Game.txt")), "App : ver 815\nn = -5\n");
}

TEST_F(LogTest, HeldLinesAndBlocksFollowTheBlockThatReleasesThem) {
  ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
  ReportPrint("App : ver %s", "815");
  ReportHold();
  EXPECT_EQ(ReportPrint("meanwhile"), 1);
  EXPECT_EQ(ReportAppendBlock("block\n"), 1);
  EXPECT_EQ(ReadText(folder.File("Report_Game.txt")), "App : ver 815\n") << "held, not written";
  // The text given on release goes first, then what was held, in its order, and after that
  // printing is direct again. ReportPrint adds its own line break, while both block calls take
  // text that already ends in one.
  EXPECT_EQ(ReportReleaseHeld("first\n"), 1);
  ReportPrint("after");
  EXPECT_EQ(ReadText(folder.File("Report_Game.txt")), "App : ver 815\nfirst\nmeanwhile\nblock\nafter\n");
}

TEST_F(LogTest, FormattedTextsAreWrittenLiterally) {
  ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
  ErrorLogInit(1, "EC_Game.txt");
  // The percent signs arrive inside an argument, so the finished text must not serve as a format
  // again: a second pass would look for arguments that aren't there.
  ReportPrintBoth("%s", "100%d done %s");
  ReportWriteLine("%n%n%s");
  EXPECT_EQ(ReadText(folder.File("Report_Game.txt")), "100%d done %s\n%n%n%s\n");
  EXPECT_EQ(ReadText(folder.File("EC_Game.txt")), "100%d done %s\n");
}

TEST_F(LogTest, LongLinesAreKeptWhole) {
  ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
  const std::string longText(5000, 'x');
  ReportPrint("%s|", longText.c_str());
  EXPECT_EQ(ReadText(folder.File("Report_Game.txt")), longText + "|\n");
}

TEST_F(LogTest, ADeletedReportFileStaysGone) {
  ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
  std::remove(folder.File("Report_Game.txt").c_str());
  // Printing appends to an existing file and doesn't create one, so the line is lost and the
  // result is 0.
  EXPECT_EQ(ReportPrint("lost"), 0);
  EXPECT_FALSE(Exists(folder.File("Report_Game.txt")));
}

TEST_F(LogTest, ErrorLogIsSilentWhileOffAndReplacesTheOldFileWhenOn) {
  ErrorLogInit(0, "EC_Game.txt");
  EXPECT_EQ(ErrorLogWrite("nothing"), 0);
  EXPECT_EQ(ErrorLogPrint("%d", 1), 0);
  EXPECT_FALSE(Exists(folder.File("EC_Game.txt")));

  // The child process writes first and then compares the file, by the order of &&, and hands its
  // verdict back as an exit code.
  WriteText(folder.File("EC_Game.txt"), "older run\n");
  // In a fresh process, as at the start of a run.
  EXPECT_EXIT(
      {
        ErrorLogInit(1, "EC_Game.txt");
        const bool written = ErrorLogPut("one") == 1 && ErrorLogPrint("two %d", 2) == 1;
        std::exit(written && ReadText(folder.File("EC_Game.txt")) == "one\ntwo 2\n" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "")
      << "the first line of a run replaces the older file, later lines are appended";
}

TEST_F(LogTest, ErrorLogFatalPostsCloseEvenWhenTheLogIsOff) {
  HWND w = CreateWindowHandle([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }, nullptr);
  ErrorLogFatal(w, "scene threw %s", "text");
  MSG msg;
  // A posted message waits in the queue and is found here; a sent one would go straight to the
  // window procedure. The filter lets WM_CLOSE alone through.
  EXPECT_TRUE(PeekMessageA(&msg, w, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  DestroyWindow(w);
}

TEST_F(LogTest, ReportPrintBoxShowsTheBoxEvenWithoutAReportFile) {
  ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
  std::remove(folder.File("Report_Game.txt").c_str());
  SetAutomationAnswers({"ok"});
  ::testing::internal::CaptureStderr();
  // The 0 stands for the failed report line, not for the box.
  EXPECT_EQ(ReportPrintBox("%s", "データが読めません"), 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(reinterpret_cast<const char*>(u8"[エラー] データが読めません")), std::string::npos) << err;
}

TEST_F(LogTest, OutOfMemoryExitShowsItsBoxAndAsksToClose) {
  HWND w = CreateWindowHandle([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }, nullptr);
  // OutOfMemoryExit takes no window, so the close request goes to g_hWnd. The call returns despite
  // its name, and the global is cleared before the window is destroyed so that no later test meets
  // a dead handle.
  g_hWnd = w;
  SetAutomationAnswers({});
  ::testing::internal::CaptureStderr();
  OutOfMemoryExit();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(reinterpret_cast<const char*>(u8"メモリが不足しています！")), std::string::npos);
  MSG msg;
  EXPECT_TRUE(PeekMessageA(&msg, w, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  g_hWnd = nullptr;
  DestroyWindow(w);
}

TEST_F(LogTest, DebugBoxesOnlyWhileTheErrorLogIsOn) {
  SetAutomationAnswers({});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(DebugErrorBoxF("hidden %d", 1), 0);
  // One capture spans both calls, so switching the log on is the one thing that lets the second
  // box through.
  ErrorLogInit(1, "EC_Game.txt");
  DebugErrorBoxF("shown %d", 2);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("hidden 1"), std::string::npos);
  EXPECT_NE(err.find("shown 2"), std::string::npos);
}

}  // namespace
