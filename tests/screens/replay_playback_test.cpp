// A recorded attempt played back by the play scene: the same world and the
// same picture frame by frame from the stage's start, on a stage whose
// appearance checks draw random numbers; and what follows a death of
// player 1 in story mode: the continue question, its two answers, and game
// over with its word.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/input_state.h"
#include "data/database.h"
#include "data/replay.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "data/system_data.h"
#include "gfx/device.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "gfx/surface_create.h"
#include "platform/d3d9/d3d9.h"
#include "platform/video/frame_hash.h"
#include "platform/video/screen_geometry.h"
#include "platform/win/time.h"
#include "screens/game_scene.h"
#include "screens/menu.h"
#include "tests/screens/play_scene_fixture.h"
#include "tests/support/game_folder.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/stage_grid.h"
#include "tests/support/temp_folder.h"
#include "tools/default_stage.h"
#include "world/world_step.h"

namespace {

constexpr std::uint16_t kDecide = 1;

// The frame as the back end shows it at the end of the frame, 0x00RRGGBB
// pixels row by row (until the next frame is shown).
const std::vector<std::uint32_t>& ShownFrame() {
  EXPECT_EQ(DDEndFrame(0, 0, nullptr), 1);
  return D3D9TestLastPresentedFrame();
}

std::uint32_t PixelAt(const std::vector<std::uint32_t>& pixels, int x, int y) {
  return pixels.at(static_cast<std::size_t>(y * kScreenWidth + x));
}

// The play scene over the default game's database, pictures, palette and
// fonts.
class DefaultGameSceneTest : public PlaySceneTest {
 protected:
  void SetUp() override {
    PlaySceneTest::SetUp();
    std::string error;
    ASSERT_TRUE(MakeGameFolder(folder, error)) << error;
    m_savedPalettes = {g_CurrentPalette, g_SavedPalette};
    const char* palette = g_SurfaceInfo[0].strPath.c_str();
    ASSERT_TRUE(DDLoadPaletteFromFile(g_Palette, palette, 1));
    ASSERT_EQ(DDSetTransmit(palette), 1);
    g_CurrentPalette = g_SavedPalette = g_Palette;
    ASSERT_EQ(CreateFontsFromTable(g_Font.data(), g_FontInfo.data(), 3), 1);
    // Direct3D draws the mirrored and alias sheets from their originals.
    LinkSurfaceAliases();
    // The pictures the definitions name are the database's.
    m_savedDatabase = g_Database;
    ASSERT_TRUE(g_Database.Load());
    g_Database.MakeReversedCopies();
  }
  void TearDown() override {
    ReleaseFonts();
    g_FontList.clear();
    PlaySceneTest::TearDown();
    g_Database = m_savedDatabase;
    g_CurrentPalette = m_savedPalettes[0];
    g_SavedPalette = m_savedPalettes[1];
  }

 private:
  cDatabase m_savedDatabase;
  std::array<std::array<PALETTEENTRY, 256>, 2> m_savedPalettes{};
};

// ---- replays --------------------------------------------------------------------

DWORD FixedClock() { return 271828; }

// A status condition: the owner's status against a random number in lo..hi.
cCond RandomCondition(int owner, int status, int compare, int lo, int hi) {
  cCond c;
  c.nKind = 4;
  c.nOpA = 0;
  c.nOpC = static_cast<std::int8_t>(owner);
  c.nOpD = static_cast<std::int8_t>(status);
  c.nOpE = 1;
  c.nOpF = lo;
  c.nOpG = hi;
  c.nCompare = static_cast<std::int8_t>(compare);
  return c;
}

constexpr int kOwnerSelf = 0;
constexpr int kStatusHp = 1;
constexpr int kGreater = 4;

// The default game's first stage, with a block above the hero's path that
// shows while the hero's HP beats a random number, and the walker present
// only while its own HP does: both the picture and the simulation draw from
// the game's generator.
cStage RandomStage() {
  cStage stage = DefaultStage(g_Database);
  cBlockData flicker;
  flicker.nGraphic = 1;
  flicker.nColumn = 6;
  flicker.nRow = 9;
  flicker.vecConds = {RandomCondition(kOwnerSelf, kStatusHp, kGreater, 0, 5)};
  stage.vecBlocks.push_back(flicker);
  for (cCharaData& chara : stage.vecCharas)
    if (chara.strName == "Walker") chara.vecConds = {RandomCondition(kOwnerSelf, kStatusHp, kGreater, 0, 1)};
  return stage;
}

// Player 1's keys for a run of play frames.
struct KeySpan {
  int frames;
  std::uint16_t dir;
  std::uint16_t buttons;
};

// Right over the coin with a jump on the way, a rest, back left with
// another jump, then right again: 120 play frames.
const KeySpan kScript[] = {
    {30, cInputState::kRight, 0}, {6, cInputState::kRight, kDecide}, {34, cInputState::kRight, 0}, {10, 0, 0},
    {8, cInputState::kLeft, 0},   {4, cInputState::kLeft, kDecide},  {28, cInputState::kRight, 0},
};

// What one play frame left: the world's state and the picture drawn.
struct FrameTrace {
  std::uint64_t state = 0;
  std::uint64_t picture = 0;
  bool operator==(const FrameTrace&) const = default;
};

struct Attempt {
  std::uint64_t entryState = 0;  // right after the stage was set
  int bannerCalls = 0;
  std::vector<FrameTrace> frames;
};

class ReplayPlaybackTest : public DefaultGameSceneTest {
 protected:
  static constexpr const char* kStageFile = "data\\lvl9\\Random.lvl9_815";

  void SetUp() override {
    DefaultGameSceneTest::SetUp();
    // The seed of a recorded attempt comes from this clock.
    SetMillisecondClockForTesting(FixedClock);
    // Through the stage file, as a play reads it.
    cStage stage = RandomStage();
    ASSERT_TRUE(stage.SaveToFile(kStageFile));
    ASSERT_TRUE(g_Stage.Load(kStageFile));
    CopySettingsInto(g_StageSnapshot, g_Stage);
    m_stage = g_Stage;
  }
  void TearDown() override {
    SetMillisecondClockForTesting(nullptr);
    g_ReplaySave1 = g_ReplaySave2 = cSaveData();
    DefaultGameSceneTest::TearDown();
  }

  // A new scene entered from the world map, run through the script.
  Attempt RunAttempt(bool holdKeys) {
    scene = std::make_unique<cGameScene>();
    g_Input.assign(1, cInputState{});
    scene->Run();
    Attempt a;
    a.entryState = StateHash(scene->m_World);
    PlayScript(a, holdKeys);
    return a;
  }

  // The script's play frames, each frame shown; the keys are held only while
  // the scene plays.
  void PlayScript(Attempt& a, bool holdKeys) {
    for (const KeySpan& span : kScript)
      for (int i = 0; i < span.frames; ++i) {
        while (scene->nState != cGameScene::kStatePlay && a.bannerCalls < 1000) {
          if (scene->nState == cGameScene::kStateBanner) ++a.bannerCalls;
          PlayFrameWith(0, 0);
          ShownFrame();
        }
        PlayFrameWith(holdKeys ? span.dir : 0, holdKeys ? span.buttons : 0);
        const std::vector<std::uint32_t>& pixels = ShownFrame();
        a.frames.push_back({StateHash(scene->m_World), HashFrame(pixels.data(), kScreenWidth, kScreenHeight)});
      }
  }

  // The recording as a loaded replay is kept: in the log and the stage in
  // play, with a copy of both and of the progress it started with.
  void LoadRecording(const cReplay& log) {
    g_ReplayPlayback.bLoaded = 1;
    g_ReplayPlayback.log = log;
    g_ReplayPlayback.stage = m_stage;
    g_ReplayPlayback.progress = g_ReplaySave1;
    g_Replay1.Reset();
    g_Replay1.CopyFrom(log);
    g_Stage = m_stage;
    CopySettingsInto(g_StageSnapshot, m_stage);
    g_SaveData = g_ReplaySave1;
    g_SystemData.bReplaySave = 0;
    g_SceneManager.nMenuType = 4;
  }

  cStage m_stage;
};

// The first frame whose trace differs, or the shorter length.
std::size_t FirstDifference(const std::vector<FrameTrace>& a, const std::vector<FrameTrace>& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

TEST_F(ReplayPlaybackTest, APlayedBackRecordingDrawsTheSameFramesAndEndsInTheSameState) {
  g_SystemData.bReplaySave = 1;
  const Attempt recorded = RunAttempt(true);
  ASSERT_EQ(scene->nState, cGameScene::kStatePlay) << "the scripted run neither died nor ended";
  ASSERT_EQ(recorded.frames.size(), 120u);
  EXPECT_EQ(g_SaveData.nTotalScore, 100) << "the coin was taken";
  EXPECT_EQ(recorded.frames.back().state, 0xd816368486820c27u);
  EXPECT_EQ(recorded.bannerCalls, 159) << "both banners";
  const cReplay log = g_Replay1;
  ASSERT_EQ(log.nRandSeed, static_cast<std::int32_t>(FixedClock()));

  LoadRecording(log);
  const Attempt played = RunAttempt(false);
  EXPECT_EQ(played.bannerCalls, 80) << "the replay word";
  EXPECT_EQ(played.entryState, recorded.entryState);
  EXPECT_EQ(FirstDifference(played.frames, recorded.frames), recorded.frames.size());
  EXPECT_EQ(played.frames.size(), recorded.frames.size());

  // The log runs out: the stage starts over from the kept copy and plays the
  // same again.
  PlayFrameWith(0, 0);
  ASSERT_EQ(scene->nState, cGameScene::kStateBanner);
  Attempt again;
  again.entryState = StateHash(scene->m_World);
  PlayScript(again, false);
  EXPECT_EQ(again.entryState, recorded.entryState);
  EXPECT_EQ(again.bannerCalls, 80);
  EXPECT_EQ(FirstDifference(again.frames, recorded.frames), recorded.frames.size());

  // The same keys from another seed: the stage's random numbers differ.
  cReplay reseeded = log;
  ++reseeded.nRandSeed;
  LoadRecording(reseeded);
  const Attempt other = RunAttempt(false);
  EXPECT_NE(other.entryState, recorded.entryState);
  EXPECT_NE(other.frames.back().state, recorded.frames.back().state);
  int pictures = 0;
  for (std::size_t i = 0; i < other.frames.size(); ++i)
    pictures += other.frames[i].picture != recorded.frames[i].picture;
  EXPECT_GT(pictures, 0) << "the flickering block is drawn from the game's numbers";
}

// ---- after a death of player 1 -----------------------------------------------------

constexpr std::uint32_t kCursorColour = 0x00CC00;
constexpr std::uint32_t kGameOverColour = 0xCC3300;
constexpr std::uint32_t kOtherColour = 0x336699;

// An image whose rectangle (x0, y0)-(x1, y1) has one colour and the rest another.
DIBSECTION_DATA MarkedImage(int w, int h, int x0, int y0, int x1, int y1, std::uint32_t colour) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h), kOtherColour);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) pixels[static_cast<std::size_t>(y * w + x)] = colour;
  return MakeRgbImage(w, h, pixels);
}

// Story mode with the continue question on, over a floor that kills.
class DeathOfPlayerOneTest : public DefaultGameSceneTest {
 protected:
  void SetUp() override {
    DefaultGameSceneTest::SetUp();
    const std::vector<cBgLayer> layers = g_Stage.vecBgLayers;
    ASSERT_TRUE(BuildGridStage(g_Stage, {"..........", "..P.......", "XXXXXXXXXX"}, GridOptions{}));
    g_Stage.vecBgLayers = layers;
    g_Stage.nFrameRate = 30;
    g_Stage.bGameOverImage = 1;
    g_StageSnapshot = g_Stage;
    g_SystemData.bStoryContinue = 1;
    // The menu cursor is the cell at (64, 0); the game-over word the strip at y 96.
    WriteTestBitmap("bmp\\Accessory.bmp", MarkedImage(80, 16, 64, 0, 80, 16, kCursorColour));
    WriteTestBitmap("bmp\\Word.bmp", MarkedImage(144, 128, 0, 96, 144, 128, kGameOverColour));
  }

  // Enters, plays until player 1's death sequence has ended.
  void PlayUntilDeathEnds() {
    EnterAndPlay();
    for (int i = 0; i < 300 && scene->nState == cGameScene::kStatePlay; ++i) PlayFrameWith(0, 0);
    sent().clear();
  }
};

// Pixels of the rectangle that differ between two pictures.
int Changed(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += PixelAt(a, x, y) != PixelAt(b, x, y);
  return n;
}

TEST_F(DeathOfPlayerOneTest, TheContinueQuestionIsDrawnAndRetryBuildsTheStageAgain) {
  PlayUntilDeathEnds();
  ASSERT_EQ(scene->nState, cGameScene::kStateContinue);
  EXPECT_EQ(g_SaveData.nLives, 1);
  PlayFrameWith(0, 0);
  const std::vector<std::uint32_t> menu = ShownFrame();
  const cMenuCursorPos cursor = g_MenuCursor.Current();
  EXPECT_EQ(cursor.nRow, 0);
  EXPECT_EQ(cursor.nY, 272);
  EXPECT_EQ(PixelAt(menu, cursor.nX + 8, cursor.nY + 8), kCursorColour);
  {
    WorldScope current(scene->m_World);
    scene->DrawStill();
  }
  const std::vector<std::uint32_t> still = ShownFrame();
  const int textX = cursor.nX + 16;
  EXPECT_GT(Changed(menu, still, textX, 272, 640, 288), 0) << "the retry entry";
  EXPECT_GT(Changed(menu, still, textX, 288, 640, 304), 0) << "the back-to-the-map entry";
  EXPECT_EQ(Changed(menu, still, 0, 0, 640, 272), 0) << "over the still picture";

  PlayFrameWith(0, kDecide);
  EXPECT_EQ(scene->nState, cGameScene::kStateBanner);
  EXPECT_EQ(sent(), (std::vector<SentRequest>{{WM_PLAYSE, 1, 0}}));
  EXPECT_EQ(scene->m_World.m_nFrame, 0) << "the stage was built again";
  EXPECT_EQ(scene->m_World.Hero().m_bDead, 0);
  EXPECT_EQ(g_SaveData.nLives, 1);
}

TEST_F(DeathOfPlayerOneTest, BackToTheMapMarksTheStageAbandonedAndLeavesForTheMap) {
  PlayUntilDeathEnds();
  ASSERT_EQ(scene->nState, cGameScene::kStateContinue);
  for (const std::uint16_t dir : {std::uint16_t{0}, cInputState::kDown, std::uint16_t{0}}) PlayFrameWith(dir, 0);
  const cMenuCursorPos cursor = g_MenuCursor.Current();
  EXPECT_EQ(cursor.nRow, 1);
  EXPECT_EQ(PixelAt(ShownFrame(), cursor.nX + 8, cursor.nY + 8), kCursorColour);
  EXPECT_EQ(g_SaveData.bMapEvent, 0);
  PlayFrameWith(0, kDecide);
  EXPECT_EQ(scene->nState, cGameScene::kStateLeave);
  EXPECT_EQ(scene->nSubState, 0);
  EXPECT_EQ(g_SaveData.bMapEvent, 1);
  EXPECT_EQ(g_SceneManager.nNextScene, 1);
  for (int i = 0; i < 300 && scene->nState == cGameScene::kStateLeave; ++i) PlayFrameWith(0, 0);
  EXPECT_EQ(scene->nState, -1) << "the closing fade ended";
  EXPECT_EQ(g_SceneManager.nScene, 1);
}

TEST_F(DeathOfPlayerOneTest, WithNoLifeLeftTheDeathEndsInGameOverAndItsWord) {
  g_SaveData.nStartLives = 1;  // taken as the stage is entered
  PlayUntilDeathEnds();
  ASSERT_EQ(scene->nState, cGameScene::kStateGameOver);
  EXPECT_EQ(g_SaveData.nLives, 0);
  for (int shown : {0, 1}) {
    g_Stage.bGameOverImage = shown;
    PlayFrameWith(0, 0);
    const std::vector<std::uint32_t>& picture = ShownFrame();
    EXPECT_EQ(PixelAt(picture, 248, 224) == kGameOverColour, shown == 1) << shown;
    EXPECT_EQ(PixelAt(picture, 248 + 143, 224 + 31) == kGameOverColour, shown == 1) << shown;
    EXPECT_NE(PixelAt(picture, 248 + 144, 224), kGameOverColour) << shown;
  }
  EXPECT_EQ(scene->nState, cGameScene::kStateGameOver);
  EXPECT_TRUE(sent().empty());
  PlayFrameWith(0, kDecide);
  EXPECT_EQ(scene->nState, cGameScene::kStateLeave);
  EXPECT_EQ(g_SceneManager.nNextScene, 0);
  EXPECT_EQ(sent(), (std::vector<SentRequest>{{WM_PLAYSE, 1, 0}}));
}

}  // namespace
