// The screen commands in the real play scene, run by player 1's flow in a
// play frame: a held message keeps the frame until a fresh press of the
// decide key after its ten-frame delay, a game wait holds its tenths, held
// effects and pictures hold while they show and leave with the hold, and the
// effect, picture and colour commands change the screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "data/command_labels.h"
#include "data/database.h"
#include "data/flow_data.h"
#include "gfx/font.h"
#include "screens/play_images.h"
#include "tests/screens/play_scene_fixture.h"
#include "tests/support/gfx_fixtures.h"

namespace {

constexpr const char* kPictureFile = "bmp\\Picture.bmp";

// The keyboard of the holds: Z (decide) held on the listed polls, counted
// from 1; each poll lets the test look at the scene.
class PolledKeys : public InputSource {
 public:
  // The count is looked up with the number FrameBegins() has just set, so a listed 5 means that Z
  // is down during the fifth poll. Other keys are never held.
  bool KeyHeld(int virtualKey) override { return virtualKey == 'Z' && decideFrames.count(frame) != 0; }
  bool ReadJoystick(UINT, JoystickState&) override { return false; }
  void FrameBegins() override {
    // The count goes up before the watcher runs, so the watcher sees the number of the poll that
    // is starting.
    ++frame;
    if (watch) watch();
  }
  std::set<int> decideFrames;
  int frame = 0;
  std::function<void()> watch;
};

cFlowCommand Command(int kind, std::vector<std::int32_t> params) {
  cFlowCommand c;
  // The kind is stored in a signed byte, hence the narrowing cast.
  c.nKind = static_cast<std::int8_t>(kind);
  c.vecParams = std::move(params);
  return c;
}

// Parameters 0..17 of a message at the screen centre.
std::vector<std::int32_t> MessageParams(int endMode, int tenths, int hold) {
  // In parameter 6, mode 0 waits for the key and mode 2 for the time in parameter 7, given in
  // tenths of a second. A 1 in parameter 8 makes the message hold the frame.
  std::vector<std::int32_t> p(18, 0);
  p[6] = endMode;
  p[7] = tenths;
  p[8] = hold;
  return p;
}

class PlayCommandsTest : public PlaySceneTest {
 protected:
  void SetUp() override {
    PlaySceneTest::SetUp();
    m_savedDatabase = g_Database;
    m_savedEffectTable = g_EffectAnimeTable;
    // Effect 0 and picture 0 are left blank, and the tests use number 1 of each.
    g_Database.vecEffects.assign(2, cEffectDef());
    cEffectDef& effect = g_Database.vecEffects[1];
    effect.nWidth = 64;
    effect.nHeight = 48;
    effect.vecFrames.assign(2, cEffectFrame());
    effect.vecFrames[0].nDuration = 1;
    effect.vecFrames[1].nDuration = 2;
    // The table is built from g_Database, so the effect and its two frames must be filled in
    // before.
    BuildEffectFrameTable(g_EffectAnimeTable);
    g_Database.vecPictures.assign(2, cPictureDef());
    g_Database.vecPictures[1].strFile = kPictureFile;
    WriteTestBitmap(kPictureFile, MakeRgbImage(20, 10, std::vector<std::uint32_t>(200, 0x445566)));
    g_bAppActive = 1;
    g_SceneManager.bUnpaced = true;
    g_SceneManager.nFrameRate = 0;  // the held frames present back to back
    InstallInputSource(&polled);
  }
  void TearDown() override {
    // The database and the table go back before the base fixture takes down the rest.
    g_Database = m_savedDatabase;
    g_EffectAnimeTable = m_savedEffectTable;
    PlaySceneTest::TearDown();
  }

  // Player 1 runs the command in the first play frame.
  void PlayCommand(const cFlowCommand& command) {
    // Only the character with operator 0 gets a flow, and it replaces the flows that character
    // had. The stage snapshot is then taken again, so that both copies carry the command when the
    // scene is entered.
    for (cCharaData& c : g_Stage.vecCharas)
      if (c.nOperator == 0) {
        cFlow flow;
        flow.vecCommands = {command};
        c.vecFlows = {flow};
      }
    g_StageSnapshot = g_Stage;
    EnterAndPlay();
    // Installed once more after entering, so that the holds of the play frame read these keys
    // whatever source was set on the way.
    InstallInputSource(&polled);
    PlayFrameWith(0, 0);
  }

  PolledKeys polled;

 private:
  cDatabase m_savedDatabase;
  std::vector<AnimeStepList> m_savedEffectTable;
};

TEST_F(PlayCommandsTest, HoldsLastTheirTimeOrUntilTheKeyAndTakeOutWhatTheyShowed) {
  // The last value makes the effect hold the frame. Its frames last 1 and 2 tenths, so the hold
  // lasts 3 tenths.
  std::vector<std::int32_t> heldEffect{1, 0, 0, 0, 0, 0, 100, 1};
  std::vector<std::int32_t> heldPicture{1, 0, 0, 0, 0, 0, 0, 100, 2, 1, 1, 0, 0, 0, 0};
  // clang-format off
  const struct Case {
    const char* name;
    cFlowCommand command;
    std::set<int> decideFrames;
    // A tenth takes six frames, and one more turn sees the end: 2 tenths give 2 * 6 + 1 = 13, 3
    // tenths give 19 and 1 tenth gives 7. The key message ends on poll 12, with the press that
    // follows its delay.
    int polls;          // the hold's turns
    int messagesHeld;   // in the lists at the hold's first turn
    int effectsHeld;
    int picturesHeld;
    std::vector<SentRequest> sounds;  // 11 opens a key message, 12 takes its key
  } cases[] = {
      {"a key message: the press in the delay does not count", Command(kCmdMessage, MessageParams(0, 0, 1)),
       {5, 12}, 12, 1, 0, 0, {{WM_PLAYSE, 11, 0}, {WM_PLAYSE, 12, 0}}},
      {"a timed message of 2 tenths", Command(kCmdMessage, MessageParams(2, 2, 1)), {}, 13, 1, 0, 0, {}},
      {"a game wait of 2 tenths", Command(18, {2}), {}, 13, 1, 0, 0, {}},
      {"a held effect of 1 + 2 tenths", Command(kCmdEffect, heldEffect), {}, 19, 0, 1, 0, {}},
      {"a picture held for a tenth", Command(kCmdPicture, heldPicture), {}, 7, 0, 0, 1, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The keys are shared by all cases, and their listed polls count from the start of each hold.
    polled.frame = 0;
    polled.decideFrames = c.decideFrames;
    std::vector<int> seen;
    polled.watch = [&] {
      // Only the first poll of the hold fills the list; later polls find it filled and leave it,
      // even though the message or effect may be gone by then.
      if (seen.empty())
        seen = {static_cast<int>(scene->MessageList.size()), static_cast<int>(scene->m_Effects.size()),
                static_cast<int>(scene->m_Pictures.size())};
    };
    PlayCommand(c.command);
    // The watcher refers to the local list "seen", which ends with this pass of the loop, so it
    // must not stay installed.
    polled.watch = nullptr;
    EXPECT_EQ(polled.frame, c.polls);
    EXPECT_EQ(sent(), c.sounds);
    EXPECT_EQ(seen, (std::vector<int>{c.messagesHeld, c.effectsHeld, c.picturesHeld}));
    EXPECT_TRUE(scene->MessageList.empty()) << "the hold's message was taken out";
    EXPECT_TRUE(g_MessageSD.empty() && g_MessageInfo.empty());
    EXPECT_TRUE(scene->m_Effects.empty()) << "the held effect played out while held";
    EXPECT_TRUE(scene->m_Pictures.empty() && g_PictureSD.empty() && g_PictureInfo.empty());
    // A new scene is needed because PlayCommand() enters the play again from the start.
    scene = std::make_unique<cGameScene>();
  }
}

TEST_F(PlayCommandsTest, AnEffectAPictureAndTheColourAppearWithoutAHold) {
  // Parameters 2 and 3 are the column and row in blocks of 32 dots, 4 and 5 an offset in dots and
  // 6 the size in percent. The 64 by 48 effect becomes 96 by 72 at 150 percent.
  PlayCommand(Command(kCmdEffect, {1, 3, 2, 1, 5, -4, 150, 0}));
  EXPECT_EQ(polled.frame, 0) << "nothing held";
  ASSERT_EQ(scene->m_Effects.size(), 1u);
  const cEffectObj& effect = scene->m_Effects.front();
  EXPECT_EQ(effect.nWidth, 96);
  EXPECT_EQ(effect.nHeight, 72);
  const World& w = scene->m_World;
  EXPECT_DOUBLE_EQ(effect.dX, w.ScrollX.dPos + 2 * 32 + 5) << "screen blocks";
  EXPECT_DOUBLE_EQ(effect.dY, w.ScrollY.dPos + 1 * 32 - 4);

  scene->StartScreenColor(Command(33, {255, 0, 0, 50, 0, 10, 0, 0}));
  EXPECT_EQ(scene->m_ColorOverlay.bActive, 1);
  EXPECT_EQ(scene->m_ColorOverlay.byRed, 255);

  // The calls below are made directly and not from a play frame, so the test puts the scene's
  // world in scope itself.
  WorldScope scope(scene->m_World);
  // Parameter 7 is the size in percent, so the 20 by 10 picture is shown as 30 by 15. Parameters
  // 12 and 13 give it the number 7, under which it is replaced and later erased.
  const cFlowCommand picture = Command(kCmdPicture, {1, 4, 1, 2, 0, 0, 1, 150, 1, 0, 0, 0, 1, 7, 0});
  scene->ShowPicture(scene->m_World.Hero(), picture);
  scene->ShowPicture(scene->m_World.Hero(), picture);
  ASSERT_EQ(scene->m_Pictures.size(), 1u) << "the same number replaces the picture";
  EXPECT_EQ(g_PictureSD.size(), 1u);
  const cPictureObj& shown = scene->m_Pictures.front();
  EXPECT_EQ(shown.nWidth, 30);
  EXPECT_EQ(shown.nHeight, 15);
  EXPECT_EQ(shown.nLayer, 1);
  // The margin blocks of the scroll are added before the block number is turned into dots.
  EXPECT_DOUBLE_EQ(shown.dX, (1 + w.ScrollX.nMargin) * 32.0) << "stage blocks";
  EXPECT_DOUBLE_EQ(shown.dY, (2 + w.ScrollY.nMargin) * 32.0);
  scene->ShowPicture(scene->m_World.Hero(), Command(kCmdPicture, {0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 1, 7, 0}));
  EXPECT_TRUE(scene->m_Pictures.empty() && g_PictureSD.empty()) << "number 0 erases the numbered picture";
}

TEST_F(PlayCommandsTest, ANumberedMessageIsReplacedInItsPlaceOrErased) {
  EnterAndPlay();
  // Texts are measured in font 1.
  g_Font[1].Create("ＭＳ ゴシック", 0, 16, 16, 16, 241, nullptr, 1, 240, nullptr, 0);
  // A local guard, so the font is released however the test is left.
  struct FontRelease {
    ~FontRelease() {
      g_Font[1].Release();
      g_FontList.clear();
    }
  } release;
  WorldScope scope(scene->m_World);
  cPlayer& hero = scene->m_World.Hero();
  // Parameter 12 turns numbering on, 13 is the number and 15 asks for erasing. Without a hold,
  // ShowMessage() comes back at once and the list can be checked.
  const auto show = [&](int number, const char* text, int erase) {
    cFlowCommand c = Command(kCmdMessage, MessageParams(kEndByStage, 0, 0));
    c.vecParams[12] = 1;
    c.vecParams[13] = number;
    c.vecParams[15] = erase;
    c.strText = text;
    scene->ShowMessage(hero, c, 0);
  };
  const auto texts = [&] {
    std::vector<std::string> out;
    for (const auto& m : scene->MessageList) out.push_back(std::to_string(m->nNumber) + ":" + m->strText);
    return out;
  };
  show(1, "AB", 0);
  show(2, "CD", 0);
  // The address is kept to show that the object stays the same. It is used only before the text of
  // another size, which re-creates the message.
  const cMessageText* first = scene->MessageList.front().get();
  show(1, "XY", 0);
  EXPECT_EQ(texts(), (std::vector<std::string>{"1:XY", "2:CD"}));
  EXPECT_EQ(scene->MessageList.front().get(), first) << "the same size: updated in place";
  EXPECT_EQ(first->pSurface, &g_MessageSD.front()) << "in its own surface";
  show(1, "WXYZ", 0);
  EXPECT_EQ(texts(), (std::vector<std::string>{"1:WXYZ", "2:CD"})) << "another size: re-created in its place";
  EXPECT_EQ(g_MessageSD.size(), 2u);
  // The two lists need not run in the same order: message 1 is still first among the messages,
  // while its new surface is last among the surfaces.
  EXPECT_EQ(scene->MessageList.front()->pSurface, &g_MessageSD.back()) << "with a new surface";
  show(3, "", 1);
  EXPECT_EQ(texts().size(), 2u) << "erasing a number not shown does nothing";
  show(1, "", 1);
  EXPECT_EQ(texts(), std::vector<std::string>{"2:CD"});
  EXPECT_EQ(g_MessageSD.size(), 1u) << "the erased message's surface went back";
}

}  // namespace
