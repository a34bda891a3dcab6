// Error boxes go to the full-screen boxes the graphics install, and to a
// window's box otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_box.h"
#include "platform/win/message_box.h"

namespace {

// Stands in for the graphics and keeps each box as "caption|text|type", so one comparison covers
// all three arguments.
class RecordingBoxes final : public IFullScreenBoxes {
 public:
  bool InFullScreen() const override { return fullScreen; }
  int Show(const char* text, const char* caption, UINT type) override {
    shown.push_back(std::string(caption) + "|" + text + "|" + std::to_string(type));
    // The window box is set to answer "ok", so IDYES in a result proves that it came from here.
    return IDYES;
  }
  bool fullScreen = true;
  std::vector<std::string> shown;
};

class ErrorBoxTest : public ::testing::Test {
 protected:
  // The prepared answer lets a window box return without waiting for a user.
  void SetUp() override { SetAutomationAnswers({"ok"}); }
  // The boxes are a member of the fixture, so the installed pointer must be gone before they are
  // destroyed.
  void TearDown() override { InstallFullScreenBoxes(nullptr); }
  RecordingBoxes boxes;
};

TEST_F(ErrorBoxTest, InFullScreenTheInstalledBoxesShowIt) {
  InstallFullScreenBoxes(&boxes);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ErrorBoxF("n=%d", 7), IDYES);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no window box as well";
  EXPECT_EQ(boxes.shown, (std::vector<std::string>{std::string(kErrorCaption) + "|n=7|" + std::to_string(MB_OK)}));
}

TEST_F(ErrorBoxTest, InAWindowOrWithoutGraphicsTheWindowBoxShowsIt) {
  boxes.fullScreen = false;
  // The casts give both entries the same pointer type, without which the list's type could not be
  // deduced.
  for (IFullScreenBoxes* installed :
       {static_cast<IFullScreenBoxes*>(&boxes), static_cast<IFullScreenBoxes*>(nullptr)}) {
    // Renewed in each round, so the second box does not depend on what the first left of the
    // answers.
    SetAutomationAnswers({"ok"});
    InstallFullScreenBoxes(installed);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxSafe("text", "caption", MB_OK), IDOK);
    // The window box writes its caption and text to stderr, which is the trace that it was used.
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("MessageBox [caption] text"), std::string::npos);
  }
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_FALSE(NullFullScreenBoxes().InFullScreen());
}

}  // namespace

namespace {

TEST_F(ErrorBoxTest, AFormattedTextIsCutAt1023BytesNeverInsideACharacter) {
  InstallFullScreenBoxes(&boxes);
  const std::string kanji = "字";  // two bytes in CP932
  // clang-format off
  const struct {
    // The input and the number of bytes expected of it. 1022 + 2 bytes would pass the limit, so
    // the whole pair goes, while 1021 + 2 = 1023 just fits. Of 600 pairs 511 remain, which are
    // 1022 bytes.
    std::string text;
    std::size_t want;
  } cases[] = {
      {std::string(1023, 'a'), 1023},
      {std::string(1030, 'a'), 1023},
      {std::string(1022, 'a') + kanji + "b", 1022},  // the pair would end past the cut
      {std::string(1021, 'a') + kanji + "b", 1023},
      {[&] { std::string s; for (int i = 0; i < 600; ++i) s += kanji; return s; }(), 1022},  // pairs all along
  };
  // clang-format on
  for (const auto& c : cases) {
    // Without this, front() below would still be the text of the first row.
    boxes.shown.clear();
    ErrorBoxF("%s", c.text.c_str());
    ASSERT_EQ(boxes.shown.size(), 1u);
    const std::string prefix = std::string(kErrorCaption) + "|";
    const std::string& shown = boxes.shown.front();
    // The type follows the last bar, so the text is what lies between the caption's bar and that
    // one. This works because no input contains a bar.
    const std::string text = shown.substr(prefix.size(), shown.rfind('|') - prefix.size());
    EXPECT_EQ(text.size(), c.want);
    // The shown text must be the unchanged beginning of the input, not merely have the right
    // length.
    EXPECT_EQ(text, c.text.substr(0, c.want));
  }
}

}  // namespace
