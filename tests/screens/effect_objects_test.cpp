// Effect and picture objects on DirectDraw 32 bits, pinned pixel by pixel: a
// hit effect's place, size and shake, the frames and end of an effect, what
// a frozen draw may advance, which image a stretched effect reads, numbers
// without an effect or without images, and a picture's place and time; then
// in a play scene, the lists the frame draws and a new stage empties.
#include "screens/effect_objects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/log.h"
#include "data/database.h"
#include "gfx/lock.h"
#include "gfx/surface_create.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "screens/play_images.h"
#include "screens/scene_manager.h"
#include "tests/screens/play_scene_fixture.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world_fakes.h"
#include "world/scroll_axis.h"

namespace {

// A palette number that no image here uses: effect cells take 10 to 31 and 110 to 131, pictures 40
// and 41. A drawn dot therefore always differs from an untouched one.
constexpr int kBefore = 5;  // what the screen holds before a draw
constexpr int kCellW = 8, kCellH = 4;

// The effect list of the tests: 0 one frame (it loops), 1 two frames of a
// tenth each, 2 no frames, 3 one frame and giant-scalable, 4 no images.
class ScopedEffectList {
 public:
  // The initialisers copy both globals before the body overwrites them. The frame table is built
  // last, from the finished list, so a change to the list further down would not be in it.
  ScopedEffectList() : m_savedEffects(g_Database.vecEffects), m_savedTable(g_EffectAnimeTable) {
    std::vector<cEffectDef>& list = g_Database.vecEffects;
    list.assign(5, cEffectDef());
    for (cEffectDef& def : list) {
      def.nWidth = kCellW;
      def.nHeight = kCellH;
    }
    list[0].vecFrames = {Frame(0, 1)};
    // Cell 1 is shown before cell 0, so a draw that took the frame index for the cell number would
    // show the wrong colour.
    list[1].vecFrames = {Frame(1, 1), Frame(0, 1)};
    list[2].vecFrames.clear();
    list[3].vecFrames = {Frame(0, 1)};
    list[3].bGiantScale = 1;
    list[4].vecFrames = {Frame(0, 1)};
    BuildEffectFrameTable(g_EffectAnimeTable);
  }
  // List and table go back together, since the table is built from the list and the two must
  // match.
  ~ScopedEffectList() {
    g_Database.vecEffects = m_savedEffects;
    g_EffectAnimeTable = m_savedTable;
  }
  ScopedEffectList(const ScopedEffectList&) = delete;
  ScopedEffectList& operator=(const ScopedEffectList&) = delete;

 private:
  static cEffectFrame Frame(int cell, int tenths) {
    cEffectFrame frame;
    frame.nPicture = cell;
    frame.nDuration = tenths;
    return frame;
  }
  std::vector<cEffectDef> m_savedEffects;
  std::vector<AnimeStepList> m_savedTable;
};

class EffectObjectTest : public testing::Test {
 protected:
  void SetUp() override {
    SetAutomationAnswers({});
    ASSERT_TRUE(StartTestBackEnd({false, 32, 1}));
    ASSERT_NE(lpDDCon, nullptr);
    g_Palette[0] = {0, 0, 0, 0};
    // Red equals i, so all these entries differ, and the blue of 77 keeps them apart from black
    // entry 0. NumberAt needs this to turn a screen colour back into one palette number.
    for (int i = 1; i < 256; ++i)
      g_Palette[static_cast<std::size_t>(i)] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 77, 0};
    g_dwTransmit = 0;
    m_savedVideoStretch = g_SceneManager.bVideoStretch;
    MakeEffectImages();
    DDFillSurface(BackBuffer, kBefore);
  }
  // Puts back the global stretch setting that a test may have changed, and releases the images
  // before the back end stops.
  void TearDown() override {
    g_SceneManager.bVideoStretch = m_savedVideoStretch;
    ReleasePlayImages();
    StopTestBackEnd();
  }

  // Effects 1..3 have images: cell c of the plain image in colour 10 * n + c,
  // of its system-memory twin in 100 + 10 * n + c.
  static void MakeEffectImages() {
    // The surfaces lie in pairs, plain image first and twin second: i = 0 and 1 belong to effect
    // 1, i = 4 and 5 to effect 3. Effects 0 and 4 of the list have no pair.
    g_EffectSD.resize(6);
    for (std::size_t i = 0; i < g_EffectSD.size(); ++i) {
      DDSURFACEDATA& image = g_EffectSD[i];
      ASSERT_TRUE(DDCreateSurface(image, 2 * kCellW, kCellH, 1, 0, 0, 0, 0));
      const int n = static_cast<int>(i / 2) + 1;
      for (int c = 0; c < 2; ++c)
        DDFillRect(image, c * kCellW, 0, kCellW, kCellH, static_cast<DWORD>(CellColour(n, c, i % 2 != 0)));
    }
  }
  // The colour names its source: CellColour(1, 1, true) is 111, which is effect 1, cell 1,
  // system-memory twin.
  static int CellColour(int effect, int cell, bool systemMemory) {
    return (systemMemory ? 100 : 0) + 10 * effect + cell;
  }
  // The top byte is masked off here and in At, so only red, green and blue are compared.
  static std::uint32_t Colour(int n) { return PalNumToRGB(static_cast<DWORD>(n)) & 0xFFFFFFu; }
  static std::uint32_t At(int x, int y) { return BackBuffer.lpDDS->lpDDS->Pixels().Get(x, y) & 0xFFFFFFu; }
  // The palette number at a screen dot, -1 for a colour of none.
  static int NumberAt(int x, int y) {
    for (int n = 0; n < 256; ++n)
      if (At(x, y) == Colour(n)) return n;
    return -1;
  }
  // Only the rectangle at (x, y) of w x h differs from the screen before.
  static std::string OnlyRectDrawn(int x, int y, int w, int h) {
    // Returns the first wrong dot as "x,y" for the failure message, or an empty string when the
    // whole 640 x 480 screen is as expected.
    for (int sy = 0; sy < 480; ++sy)
      for (int sx = 0; sx < 640; ++sx) {
        const bool inside = sx >= x && sx < x + w && sy >= y && sy < y + h;
        // One comparison catches both faults: a dot inside that still has the old colour, and a
        // dot outside that has lost it.
        if (inside == (At(sx, sy) == Colour(kBefore))) return std::to_string(sx) + "," + std::to_string(sy);
      }
    return "";
  }
  // With width and height 0 no dot counts as inside, so every dot must still hold the old colour.
  static bool NothingDrawn() { return OnlyRectDrawn(0, 0, 0, 0).empty(); }

  ScopedGameFolder folder;
  ScopedEffectList effects;
  WorldFixture fx;
  int m_savedVideoStretch = 0;
};

// ---- effects ----

TEST_F(EffectObjectTest, AHitEffectSitsOnTheOverlapCentreShakenByTheWorldsGenerator) {
  struct Case {
    const char* name;
    int effect;
    cDblRect a, b;
    int scale;
    double x, y;  // before the shake
    int w, h, stretch;
  };
  // The bounds count as inclusive. In the first row the overlap runs from 20 to 29 and from 30 to
  // 39, ten dots each way, so its centre is (25, 35); less half a cell, 4 and 2, that gives (21,
  // 33). Grown three times, the halves are 12 and 6, giving (13, 29). An overlap of one dot adds
  // nothing for its half: 10 - 4 = 6.
  const Case cases[] = {
      {"centred on the overlap", 1, {10, 20, 29, 39}, {20, 30, 49, 59}, 3, 21, 33, kCellW, kCellH, 0},
      {"edges touching overlap", 1, {0, 0, 10, 10}, {10, 10, 20, 20}, 1, 6, 8, kCellW, kCellH, 0},
      {"a half-dot overlap keeps its fraction", 1, {10.5, 0, 40, 9}, {0, 0, 13.25, 9}, 1, 7.5, 3, kCellW, kCellH, 0},
      {"a giant-scalable effect grows", 3, {10, 20, 29, 39}, {20, 30, 49, 59}, 3, 13, 29, 3 * kCellW, 3 * kCellH, 1},
      {"scale 1 does not grow it", 3, {10, 20, 29, 39}, {20, 30, 49, 59}, 1, 21, 33, kCellW, kCellH, 0},
      {"apart: centred on the stage origin", 1, {0, 0, 9, 9}, {20, 20, 29, 29}, 2, -4, -2, kCellW, kCellH, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fx.world.m_Rng.Seed(77);
    // A copy of the seeded generator runs alongside the real one, so the test can work out the
    // same shake and then compare the states.
    GameRandom expected = fx.world.m_Rng;
    // Scale 3 gives a span of 25 and so a shake between -12 and 12. The x shake is drawn before
    // the y shake; swapping the two would change the expected place.
    const int span = 8 * c.scale + 1;
    const int shakeX = -4 * c.scale + expected.Next() % span;
    const int shakeY = -4 * c.scale + expected.Next() % span;
    const cEffectObj effect = cEffectObj::CreateAtHit(c.effect, c.a, c.b, c.scale);
    EXPECT_EQ(effect.dX, c.x + shakeX);
    EXPECT_EQ(effect.dY, c.y + shakeY);
    EXPECT_EQ(fx.world.m_Rng.State(), expected.State()) << "exactly two draws of the game generator";
    EXPECT_EQ(effect.nWidth, c.w);
    EXPECT_EQ(effect.nHeight, c.h);
    EXPECT_EQ(effect.bStretch, c.stretch);
    EXPECT_EQ(effect.bAlwaysAdvance, 0);
    EXPECT_EQ(effect.nNumber, c.effect);
  }
}

TEST_F(EffectObjectTest, AnEffectShowsEachFrameForItsTimeAndEndsAfterTheLast) {
  // The fractions are chosen to show when truncation happens: 110.5 - 100.7 = 9.8 gives 9, while
  // truncating each number first would give 110 - 100 = 10.
  fx.world.ScrollX.dPos = 100.7;
  fx.world.ScrollY.dPos = 50.2;
  cEffectObj effect(1, 110.5, 60.0, kCellW, kCellH, 0);
  EXPECT_EQ(effect.bStretch, 0);
  // (110.5 - 100.7, 60 - 50.2) truncated.
  const int x = 9, y = 9;
  // A tenth lasts six draws and making the effect uses up the first, so cell 1 shows on draws 1 to
  // 5, cell 0 on draws 6 to 11, and draw 12 reports the end.
  for (int draw = 1; draw <= 11; ++draw) {
    SCOPED_TRACE(draw);
    // Refilled before each draw, so the check sees this draw alone and not what an earlier one
    // left.
    DDFillSurface(BackBuffer, kBefore);
    ASSERT_EQ(effect.Draw(BackBuffer, 0), 0);
    EXPECT_EQ(OnlyRectDrawn(x, y, kCellW, kCellH), "");
    EXPECT_EQ(NumberAt(x, y), CellColour(1, draw <= 5 ? 1 : 0, false)) << "six frames a tenth, the first one begun";
  }
  DDFillSurface(BackBuffer, kBefore);
  EXPECT_EQ(effect.Draw(BackBuffer, 0), 1);
  EXPECT_TRUE(NothingDrawn()) << "the finishing draw shows nothing";
}

TEST_F(EffectObjectTest, FrozenDrawsStandStillUnlessTheEffectAlwaysAdvances) {
  struct Case {
    const char* name;
    int alwaysAdvance, frozen;
    int endsAt;  // 0: still running after 100 draws
  };
  const Case cases[] = {
      {"playing", 0, 0, 12},
      {"frozen", 0, 1, 0},
      {"frozen, always advancing", 1, 1, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cEffectObj effect(1, 0, 0, kCellW, kCellH, c.alwaysAdvance);
    int endedAt = 0;
    for (int draw = 1; draw <= 100 && !endedAt; ++draw)
      if (effect.Draw(BackBuffer, c.frozen)) endedAt = draw;
    EXPECT_EQ(endedAt, c.endsAt);
    // Only the row that never ends goes on. The row before it last drew cell 0 at this place, so
    // finding cell 1 there proves that the frozen effect was drawn.
    if (c.endsAt) continue;
    EXPECT_EQ(NumberAt(0, 0), CellColour(1, 1, false)) << "the first frame, still";
    EXPECT_EQ(effect.anime.nTick, 0);
    EXPECT_EQ(effect.anime.nFrame, 0);
  }
}

TEST_F(EffectObjectTest, AStretchedEffectReadsTheImageTheSettingsChoose) {
  struct Case {
    const char* name;
    int videoStretch;
    bool systemMemory;
  };
  const Case cases[] = {
      {"stretching in video memory allowed", 1, false},
      {"otherwise from system memory", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_SceneManager.bVideoStretch = c.videoStretch;
    cEffectObj effect(1, 3, 2, 2 * kCellW, 3 * kCellH, 0);
    EXPECT_EQ(effect.bStretch, 1) << "a width other than the cell's";
    DDFillSurface(BackBuffer, kBefore);
    ASSERT_EQ(effect.Draw(BackBuffer, 0), 0);
    EXPECT_EQ(OnlyRectDrawn(3, 2, 2 * kCellW, 3 * kCellH), "");
    EXPECT_EQ(NumberAt(3, 2), CellColour(1, 1, c.systemMemory));
    // The far corner is dot (18, 13). Had the whole two-cell image been stretched, cell 0 would
    // show at the left corner, so both corners together prove that one cell was read.
    EXPECT_EQ(NumberAt(3 + 2 * kCellW - 1, 2 + 3 * kCellH - 1), CellColour(1, 1, c.systemMemory))
        << "cell 1 alone, stretched over the whole size";
  }
  g_SceneManager.bVideoStretch = 1;
  // The height is three cells here, yet the flag stays 0 because the width matches the cell.
  cEffectObj same(1, 3, 2, kCellW, 3 * kCellH, 0);
  EXPECT_EQ(same.bStretch, 0) << "only the width decides";
}

TEST_F(EffectObjectTest, NumbersWithoutAnEffectOrWithoutImagesDrawNothing) {
  // The report and the window must exist before the effect is made, since its constructor is what
  // writes the error line and asks the game to close.
  ASSERT_TRUE(ReportOpen("Report_Game.txt"));
  HWND window = CreateWindowHandle([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }, nullptr);
  g_hWnd = window;
  cEffectObj missing(99, 0, 0, kCellW, kCellH, 0);
  MSG msg;
  EXPECT_TRUE(PeekMessageA(&msg, window, WM_CLOSE, WM_CLOSE, PM_REMOVE)) << "the game is asked to close";
  EXPECT_EQ(ReadText(folder.File("Report_Game.txt")), "err V[99] ( 5 , 100 )\n");
  // The global handle is cleared first, so that it never names a destroyed window.
  g_hWnd = nullptr;
  DestroyWindow(window);
  EXPECT_EQ(missing.nNumber, 0) << "effect 0 stands in";

  struct Case {
    const char* name;
    cEffectObj effect;
    int draws;
  };
  // Each row holds its own copy of an effect, and the array is not const because Draw advances the
  // object.
  Case cases[] = {
      {"the stand-in loops for ever", missing, 50},
      {"effect 0 loops for ever", cEffectObj(0, 0, 0, kCellW, kCellH, 0), 50},
      {"an effect past the loaded images", cEffectObj(4, 0, 0, kCellW, kCellH, 0), 1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    DDFillSurface(BackBuffer, kBefore);
    // Fifty draws far outlast a single frame of six, so a result of 0 each time shows that the
    // effect loops and does not end.
    for (int draw = 0; draw < c.draws; ++draw) ASSERT_EQ(c.effect.Draw(BackBuffer, 0), 0);
    EXPECT_TRUE(NothingDrawn());
  }
  cEffectObj empty(2, 0, 0, kCellW, kCellH, 0);
  EXPECT_EQ(empty.Draw(BackBuffer, 1), 1) << "no frames: removed at the first draw, even frozen";
  EXPECT_TRUE(NothingDrawn());
}

// ---- pictures ----

class PictureObjectTest : public EffectObjectTest {
 protected:
  // The base set-up runs first because the image needs a running back end; TearDown goes the other
  // way round for the same reason.
  void SetUp() override {
    EffectObjectTest::SetUp();
    ASSERT_TRUE(DDCreateSurface(image, 4, 2, 1, 0, 0, 0, 0));
    DDFillSurface(image, 40);
    // One odd dot in the top-left corner shows that the image is read from its origin; the rest is
    // plain 40.
    DDFillRect(image, 0, 0, 1, 1, 41);
  }
  void TearDown() override {
    DDReleaseSurface(&image);
    EffectObjectTest::TearDown();
  }
  DDSURFACEDATA image;
};

TEST_F(PictureObjectTest, APictureSitsOnTheStageOrWhereTheScreenHadIt) {
  struct Case {
    const char* name;
    int screenFixed, sizePercent;
    int x, y, w, h;  // where it is drawn after the view moved
    int topLeft;     // the colour at the top-left dot
  };
  // In y the first row tells the two ways of truncating apart: 30 - 5 = 25, while 30.6 - 5.7 =
  // 24.9 would give 24. The 3 x 2 size is narrower than the image, so those rows show it cut off,
  // not shrunk.
  const Case cases[] = {
      {"on the stage: position and scroll truncated apart", 0, 100, 20 - 10, 30 - 5, 3, 2, 41},
      {"screen-fixed: where the screen had it", 1, 100, 20 - 3, 30 - 1, 3, 2, 41},
      {"another size stretches the whole image", 0, 150, 20 - 10, 30 - 5, 8, 4, 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fx.world.ScrollX.dPos = 3.9;
    fx.world.ScrollY.dPos = 1.5;
    cPictureObj picture;
    // The drawn size comes from the width and height passed in. The percentage only switches
    // stretching on: the last row says 150 but is drawn at 8 x 4, twice the image.
    picture.Init(7, 20.8, 30.6, c.w, c.h, c.screenFixed, 1, c.sizePercent, 0, 0, 0, 1, 12);
    EXPECT_EQ(picture.bStretch, c.sizePercent != 100 ? 1 : 0);
    EXPECT_EQ(picture.bLatched, c.screenFixed);
    // The view moves after Init. The screen-fixed picture keeps the scroll of that moment, 3 and
    // 1, while the others follow the new one.
    fx.world.ScrollX.dPos = 10.2;
    fx.world.ScrollY.dPos = 5.7;
    DDFillSurface(BackBuffer, kBefore);
    ASSERT_EQ(picture.Draw(BackBuffer, image, 0), 0) << "an untimed picture stays";
    EXPECT_EQ(OnlyRectDrawn(c.x, c.y, c.w, c.h), "");
    EXPECT_EQ(NumberAt(c.x, c.y), c.topLeft);
    EXPECT_EQ(NumberAt(c.x + c.w - 1, c.y + c.h - 1), 40);
  }
}

TEST_F(PictureObjectTest, ATimedPictureCountsItsFramesOnlyWhenAllowed) {
  struct Case {
    const char* name;
    int frames, countWhileFrozen, frozen;
    int endsAt;  // 0: still shown after 100 draws
  };
  // A picture with 3 frames is shown on draws 1 to 3 and reports its end on draw 4, hence endsAt
  // is one more than the frame count.
  const Case cases[] = {
      {"no frames: gone at the first draw", 0, 0, 0, 1},
      {"n frames are drawn n times", 3, 0, 0, 4},
      {"frozen, the time stands", 3, 0, 1, 0},
      {"frozen, counting while frozen", 3, 1, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cPictureObj picture;
    picture.Init(7, 0, 0, 4, 2, 0, 0, 100, cPictureObj::kTimed, c.frames, c.countWhileFrozen, 0, 0);
    int endedAt = 0;
    for (int draw = 1; draw <= 100 && !endedAt; ++draw) {
      // Clearing before every draw makes the check after the loop speak of the last draw alone.
      DDFillSurface(BackBuffer, kBefore);
      if (picture.Draw(BackBuffer, image, c.frozen)) endedAt = draw;
    }
    EXPECT_EQ(endedAt, c.endsAt);
    EXPECT_EQ(NothingDrawn(), c.endsAt != 0) << "the ending draw shows nothing";
  }
}

// ---- in the play scene ----

class ScenePictures {
 public:
  // A picture of that layer and time with a 4 x 2 image of its own.
  static cPictureObj& Add(cGameScene& scene, int layer, int frames, int countWhileFrozen, const char* path) {
    // The surface, its info and the picture are appended together, because the three lists are
    // matched by position.
    g_PictureSD.emplace_back();
    g_PictureInfo.emplace_back();
    g_PictureInfo.back().strPath = path;
    EXPECT_TRUE(DDCreateSurface(g_PictureSD.back(), 4, 2, 1, 0, 0, 0, 0));
    scene.m_Pictures.emplace_back();
    scene.m_Pictures.back().Init(1, 0, 0, 4, 2, 0, layer, 100, cPictureObj::kTimed, frames, countWhileFrozen, 0, 0);
    // The caller keeps this reference while more pictures are added and others removed, so it
    // relies on m_Pictures leaving its elements where they are.
    return scene.m_Pictures.back();
  }
};

TEST_F(PlaySceneTest, PicturesDrawInTheirLayerAndLeaveWithTheirImage) {
  EnterAndPlay();
  WorldScope scope(scene->m_World);
  cPictureObj& back = ScenePictures::Add(*scene, 0, 1, 1, "back");
  cPictureObj& front = ScenePictures::Add(*scene, 1, 5, 1, "front");
  scene->DrawStill();
  // A count of 0 does not yet remove the picture; the next draw of its layer does, further down.
  EXPECT_EQ(back.nFramesLeft, 0) << "the frame draws each layer once, frozen or not";
  EXPECT_EQ(front.nFramesLeft, 4);
  scene->DrawPictures(BackBuffer, 1, 0);
  EXPECT_EQ(back.nFramesLeft, 0) << "another layer's picture is left alone";
  EXPECT_EQ(front.nFramesLeft, 3);

  IDirect3DTexture9* texture = g_PictureSD.front().lpDT->lpTexture;
  ASSERT_NE(texture, nullptr);
  // This extra reference keeps the texture alive past the removal. Release can then return 0 only
  // if the picture's own reference has already gone.
  texture->AddRef();
  scene->DrawPictures(BackBuffer, 0, 0);
  EXPECT_EQ(texture->Release(), 0u) << "the ended picture's image was released";
  ASSERT_EQ(scene->m_Pictures.size(), 1u);
  EXPECT_EQ(&scene->m_Pictures.front(), &front);
  ASSERT_EQ(g_PictureSD.size(), 1u);
  ASSERT_EQ(g_PictureInfo.size(), 1u);
  EXPECT_EQ(g_PictureInfo.front().strPath, "front") << "the three lists stay in step";

  scene->ResetStagePresentation();
  EXPECT_TRUE(scene->m_Pictures.empty());
  EXPECT_TRUE(g_PictureSD.empty());
  EXPECT_TRUE(g_PictureInfo.empty());
}

TEST_F(PlaySceneTest, HitEffectsJoinTheSceneAndLeaveWhenTheyEndOrTheStageStartsOver) {
  EnterAndPlay();
  ScopedEffectList effects;
  const cDblRect a{0, 0, 9, 9}, b{5, 5, 20, 20};
  // Works on a copy of the stage's generator and skips two draws, one for each axis of the shake.
  GameRandom expected = scene->m_World.m_Rng;
  expected.Next();
  expected.Next();
  scene->AddHitEffect(3, a, b, 1);
  EXPECT_EQ(scene->m_World.m_Rng.State(), expected.State()) << "the shake is the stage's own draw";
  ASSERT_EQ(scene->m_Effects.size(), 1u);
  // Twenty still frames are more than the six-draw life of this effect, so it would have ended had
  // they counted.
  for (int still = 0; still < 20; ++still) scene->DrawStill();
  ASSERT_EQ(scene->m_Effects.size(), 1u) << "frozen frames leave it standing";
  // One frame of a tenth, begun when it was made: five playing frames show
  // it, the sixth ends it.
  for (int frame = 1; frame <= 5; ++frame) scene->DrawFrame(1, 0, 1, 1);
  ASSERT_EQ(scene->m_Effects.size(), 1u);
  scene->DrawFrame(1, 0, 1, 1);
  EXPECT_TRUE(scene->m_Effects.empty());

  // A fresh effect with its time still to run, so that the list can be empty afterwards only
  // because of the reset.
  scene->AddHitEffect(3, a, b, 1);
  scene->ResetStagePresentation();
  EXPECT_TRUE(scene->m_Effects.empty());
}

}  // namespace
