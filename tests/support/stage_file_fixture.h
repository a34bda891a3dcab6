// Stage-file tests: a game folder with the report open and this thread's
// message queue made, so a loader's boxes, report lines and posted messages
// can be checked; whatever is left posted is taken at the end.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "data/data_record.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "tests/support/temp_folder.h"

class StageFileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    g_nDataVersion = DATA_VERSION;
    SetAutomationAnswers({});
    ASSERT_TRUE(ReportOpen("Report_Game.txt"));
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // this thread's queue
  }
  void TearDown() override { TakePosted(); }
  std::string Report() { return ReadText(folder.File("Report_Game.txt")); }
  // The messages posted to this thread, removed without dispatching.
  std::vector<UINT> TakePosted() {
    std::vector<UINT> out;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) out.push_back(msg.message);
    return out;
  }
  ScopedGameFolder folder;
};
