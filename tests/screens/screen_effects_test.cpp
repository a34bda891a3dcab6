// The screen effects and the colour overlay: each kind's first frames pinned
// pixel by pixel on the DirectDraw 32-bit screen, the runs of the prepared
// steps (once, reversed, round trip, loop, time mode, duration 0), frozen
// frames, the virtual back buffer and the overlay's fades in both back ends.
#include "screens/screen_effects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/database.h"
#include "gfx/device.h"
#include "gfx/lock.h"
#include "gfx/render.h"
#include "gfx/surface_create.h"
#include "platform/win/message_box.h"
#include "tests/screens/play_scene_fixture.h"
#include "tests/support/gfx_fixtures.h"

namespace {

// Runs prepared screen effects and the colour overlay frame by frame and compares pixels, levels
// and frame counts with values worked out by hand. A test writes a definition into g_Database,
// prepares the global step lists from it, starts a step by its number and then draws; number 0
// means that no effect runs. The effect tests paint a source picture in which each pixel is
// unique, so a probe tells exactly where a shown pixel came from. The database and the step lists
// are shared globals, so the tests put them back when they end.
constexpr int kW = 640, kH = 480;
constexpr int kBorder = 16;      // what an uncovered part of the screen shows
constexpr int kBackground = 20;  // what the blink's background redraw leaves

// Every screen pixel its own colour, never the transparent one nor a
// palette colour of the tests.
std::uint32_t Source(int x, int y) {
  // y stays below 480 and fits the low 9 bits, x takes the bits above, and bit 20 keeps the value
  // from being 0. Pixel (20, 15) becomes 0x10280F. Red stays between 0x10 and 0x14, far from the
  // border and background colours.
  return 0x100000u | static_cast<std::uint32_t>(x) << 9 | static_cast<std::uint32_t>(y);
}

// The back end with the two work surfaces the effects copy into, linked
// as the start links them.
bool StartWithWorkSurfaces(const TestBackEnd& mode) {
  SetAutomationAnswers({});
  if (!StartTestBackEnd(mode) || !DDLoadSurfaces(g_SD.data(), {67, 68}, 2)) return false;
  // Aliases are linked only when a Direct3D context exists; the DirectDraw modes skip this.
  if (lpDTCon) LinkSurfaceAliases();
  return true;
}

class ScreenEffectTest : public testing::Test {
 protected:
  // SetUp asks for the mode through this virtual, so a derived fixture runs the same helpers on
  // another back end by overriding it alone.
  virtual TestBackEnd Mode() const { return {false, 32, 1}; }
  void SetUp() override {
    ASSERT_TRUE(StartWithWorkSurfaces(Mode()));
    g_Palette[0] = {0, 0, 0, 0};
    g_Palette[kBorder] = {0xFF, 0x00, 0xFF, 0};
    g_Palette[kBackground] = {0xFE, 0x01, 0x02, 0};
    g_dwTransmit = 0;
    // Define replaces the effect list of the global database, so a full copy is kept for TearDown.
    m_savedDb = g_Database;
    canvas.pScreen = &BackBuffer;
    canvas.pWork = &g_SD[67];
    canvas.pWorkSystem = &g_SD[68];
    canvas.pZoom = &g_SD[68];
    // The blink hides the picture by calling this, so a hidden frame shows one flat colour that
    // does not occur in the source.
    canvas.redrawBackground = [] { DDFillRect(BackBuffer, 0, 0, kW, kH, kBackground); };
  }
  void TearDown() override {
    g_ScrEffectSteps.clear();
    g_ScrEffectStepsRev.clear();
    g_Database = m_savedDb;
    StopTestBackEnd();
  }

  // Definition 1 of the database, prepared both ways.
  void Define(int kind, int duration, int p, int q, int r = 0, int s = 0) {
    // Entry 0 is a filler of kind 0, because starting number 0 stops an effect; the definition
    // under test therefore sits at index 1.
    g_Database.vecScrEffects.assign(2, cScrEffectDef());
    g_Database.vecScrEffects[0].nKind = 0;
    cScrEffectDef& def = g_Database.vecScrEffects[1];
    def.nKind = kind;
    // The duration comes first, in tenths of a second of six frames each. For a move, p and q are
    // the start point and r and s the end point; for a mosaic, p and q are the first and last
    // block size.
    const int params[] = {duration, p, q, r, s};
    for (int i = 0; i < 5; ++i) def.anParams[i] = params[i];
    g_Database.MakeReversedCopies();
    BuildScrEffectSteps();
  }
  // What the frame is drawn into: Direct3D's virtual back buffer while routed there.
  static RasterSurface& Screen() {
    DDSURFACEDATA* s = &BackBuffer;
    // The call may swap the pointer for the virtual back buffer, so painting and probing follow
    // the routing that is set at that moment.
    DDMapBackBuffer(&s);
    return s->lpDT ? s->lpDT->lpSurface->Pixels() : s->lpDDS->lpDDS->Pixels();
  }
  static std::uint32_t At(int x, int y) { return Screen().Get(x, y) & 0xFFFFFFu; }
  static std::uint32_t Colour(int n) { return PalNumToRGB(static_cast<DWORD>(n)) & 0xFFFFFFu; }
  // Opaque: a Direct3D copy leaves out pixels of alpha 0.
  static void PaintSource() {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) Screen().Set(x, y, 0xFF000000u | Source(x, y));
  }
  // One frame over a fresh picture.
  int Frame(int frozen = 0) {
    // Painting again before each frame keeps the transformations from piling up: a probe sees the
    // source moved once, by the latest frame. The result is 1 only in the frame in which a running
    // effect ends.
    PaintSource();
    const int before = step.nNumber;
    RunScreenEffect(step, canvas, frozen, g_Database);
    return before != 0 && step.nNumber == 0 ? 1 : 0;
  }
  // Frames until the effect ends (limit + 1 when it does not).
  int FramesToEnd(int limit = 200) {
    // The frame that ends the effect is counted too. The picture is not repainted, as only the
    // count matters here.
    for (int n = 1; n <= limit; ++n) {
      RunScreenEffect(step, canvas, 0, g_Database);
      if (step.nNumber == 0) return n;
    }
    return limit + 1;
  }

  cScreenEffectStep step;
  ScreenEffectCanvas canvas;

 private:
  cDatabase m_savedDb;
};

// ---- each kind on the screen ----

struct Probe {
  int x, y;
  int sx, sy;  // the source pixel shown there; sx -1: the border colour
};
constexpr int kBorderShown = -1;

struct KindCase {
  const char* name;
  int kind, duration, p, q, r, s;
  int frames;  // drawn before the probes look (the last over a fresh picture)
  std::vector<Probe> probes;
};

// Probes follow from the geometry. A move to (10, 5) shows source (10, 10) at (20, 15) and leaves
// (5, 2) uncovered. Zoom 320 halves the picture into a box starting at (160, 120), so (200, 150)
// shows (80, 60); zoom 1280 doubles it, so (200, 150) shows (160 + 100, 120 + 75). Half a turn
// maps (330, 250) to (640 - 330, 480 - 250). The circle of radius 50 includes (350, 260), about 36
// from the centre, but not (380, 240), which is 60 away.
TEST_F(ScreenEffectTest, EachKindTransformsThePicture) {
  // clang-format off
  const KindCase cases[] = {
      {"move starts at the start point", 1, 10, 10, 5, 100, 50, 1, {{20, 15, 10, 10}, {5, 2, kBorderShown, 0}}},
      // The seventh frame is drawn at the shift of 5/6 of a tenth: (5, 2).
      {"move heads for the end point", 1, 10, 0, 0, 60, 30, 7, {{20, 15, 15, 13}, {4, 40, kBorderShown, 0}}},
      {"shake across clears only the bare strip", 2, 10, 6, 5, 0, 0, 2,
       {{1, 7, kBorderShown, 0}, {2, 7, 0, 7}, {100, 50, 98, 50}, {639, 0, 637, 0}}},
      {"shake down", 3, 10, 6, 5, 0, 0, 2, {{5, 1, kBorderShown, 0}, {5, 2, 5, 0}, {5, 479, 5, 477}}},
      {"split across shifts rows of stripes both ways", 4, 10, 4, 20, 4, 0, 1,
       {{10, 10, 6, 10}, {10, 130, 14, 130}, {1, 10, kBorderShown, 0}, {637, 130, kBorderShown, 0}}},
      {"split down shifts columns", 5, 10, 4, 20, 4, 0, 1, {{10, 10, 10, 6}, {170, 10, 170, 14}}},
      {"split into no parts is one stripe", 4, 10, 4, 20, 0, 0, 1, {{10, 10, 6, 10}, {10, 470, 6, 470}}},
      {"wave across", 6, 10, 8, 20, 1, 120, 1, {{20, 10, 12, 10}, {20, 130, 20, 130}, {20, 250, 28, 250}}},
      {"wave down", 7, 10, 8, 20, 1, 160, 1, {{10, 20, 10, 12}, {170, 20, 170, 20}, {330, 20, 330, 28}}},
      {"rotate half a turn about the centre", 9, 10, 180, 360, 0, 0, 1, {{330, 250, 310, 230}, {100, 50, 540, 430}}},
      {"circle keeps a disc around the player", 10, 10, 50, 100, 1, 0, 1,
       {{320, 240, 320, 240}, {350, 260, 350, 260}, {380, 240, kBorderShown, 0}, {0, 0, kBorderShown, 0}}},
      {"circle of radius 0 shows nothing", 10, 10, 0, 100, 1, 0, 1, {{320, 240, kBorderShown, 0}}},
      {"circle of roughness 0 shows nothing", 10, 10, 50, 100, 0, 0, 1, {{320, 240, kBorderShown, 0}}},
      {"zoom at 640 leaves the picture", 11, 10, 640, 1280, 0, 0, 1, {{0, 0, 0, 0}, {639, 479, 639, 479}}},
      {"zoom out shrinks around the centre", 11, 10, 320, 100, 0, 0, 1,
       {{159, 119, kBorderShown, 0}, {160, 120, 0, 0}, {200, 150, 80, 60}, {480, 360, kBorderShown, 0}}},
      {"zoom in stretches around the player", 11, 10, 1280, 2560, 0, 0, 1, {{0, 0, 160, 120}, {200, 150, 260, 195}}},
      {"lens keeps its centre", 12, 10, 100, 200, 10, 5, 1, {{330, 245, 330, 245}}},
  };
  // clang-format on
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    Define(c.kind, c.duration, c.p, c.q, c.r, c.s);
    // The step is a member shared by all the cases, so it starts from its defaults each time.
    step = cScreenEffectStep{};
    step.Start(1, 0, 0);
    for (int i = 0; i < c.frames; ++i) Frame();
    for (const Probe& p : c.probes) {
      const std::uint32_t want = p.sx == kBorderShown ? Colour(kBorder) : Source(p.sx, p.sy);
      EXPECT_EQ(At(p.x, p.y), want) << "at " << p.x << "," << p.y;
    }
  }
}

// The first frame uses the start size 4: pixels 0 to 3 form one block and 4 to 7 the next, across
// and down.
TEST_F(ScreenEffectTest, AMosaicPaintsWholeBlocksOfOneColour) {
  Define(13, 10, 4, 8);
  step.Start(1, 0, 0);
  Frame();
  EXPECT_EQ(At(0, 0), At(3, 3));
  EXPECT_EQ(At(4, 4), At(7, 7));
  EXPECT_NE(At(0, 0), At(4, 0));
  EXPECT_NE(At(0, 0), At(0, 4));
}

// With interval 2 the first hidden run lasts three frames, and the turns then come every two
// frames: shown in frames 4 and 5, hidden in 6 and 7, shown in 8 and 9.
TEST_F(ScreenEffectTest, TheBlinkStartsHiddenAndTurnsEveryIntervalAfterThat) {
  Define(8, 10, 2, 0);
  step.Start(1, 0, 0);
  std::string shown;
  for (int i = 0; i < 9; ++i) {
    Frame();
    shown += At(5, 5) == Colour(kBackground) ? 'h' : 's';
  }
  EXPECT_EQ(shown, "hhhsshhss");
}

TEST_F(ScreenEffectTest, KindZeroLeavesThePictureAndNeverEnds) {
  Define(0, 1, 0, 0);
  step.Start(1, 0, 0);
  // 101 is the limit plus one, meaning that the effect was still on after 100 frames despite its
  // duration of a tenth.
  EXPECT_EQ(FramesToEnd(100), 101);
  PaintSource();
  RunScreenEffect(step, canvas, 0, g_Database);
  EXPECT_EQ(At(100, 100), Source(100, 100));
}

// ---- preparing and running ----

TEST_F(ScreenEffectTest, TheReversedPreparationSwapsStartAndEnd) {
  Define(1, 10, 1, 2, 3, 4);
  EXPECT_EQ(g_ScrEffectStepsRev[1].nState1, 3) << "a reversed move starts at the end point";
  EXPECT_EQ(g_ScrEffectStepsRev[1].nState2, 4);
  EXPECT_EQ(g_Database.vecScrEffectsReversed[1].anParams[3], 1) << "the copy is swapped in place";
  EXPECT_EQ(g_Database.vecScrEffects[1].anParams[3], 3) << "the list itself stays";
  // From 1 to 7 in two tenths is 6 over 12 frames, a speed of 0.5, which a double holds exactly.
  // Differing ends also keep the step out of time mode.
  Define(13, 2, 1, 7);
  EXPECT_EQ(g_ScrEffectSteps[1].dCurrent, 1);
  EXPECT_EQ(g_ScrEffectStepsRev[1].dCurrent, 7);
  EXPECT_EQ(g_ScrEffectSteps[1].dSpeed, 6.0 / 12);
  EXPECT_EQ(g_ScrEffectSteps[1].bTimeMode, 0);
}

// Forward, the value is 4.5 after frame 7, still 4 when truncated, and 5 after frame 8, which ends
// the run. Reversed, it falls from 4 to 0.5 after frame 7, which truncates to 0, already below 1.
// The round trip is the sum, 8 + 7 = 15. A count of 201 means that a looped run outlasted the
// limit of 200.
TEST_F(ScreenEffectTest, ModesAndLoopDecideHowLongARunLasts) {
  struct Case {
    const char* name;
    int mode, loop, frames;
  };
  // Mosaic from 1 to 4 in 1/10 s: 0.5 per frame, the value truncated.
  const Case cases[] = {
      {"forward", 0, 0, 8},
      {"reversed", 1, 0, 7},
      {"there and back", 2, 0, 15},
      {"forward looped", 0, 1, 201},
      {"round trip looped", 2, 1, 201},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Define(13, 1, 1, 4);
    step = cScreenEffectStep{};
    step.Start(1, c.mode, c.loop);
    EXPECT_EQ(FramesToEnd(), c.frames);
  }
}

// Without a distance to cover there is no speed to tell when to stop, so frames are counted: two
// tenths are 12 frames, and the run ends in the one after them.
TEST_F(ScreenEffectTest, EqualStartAndEndCountTheDurationWithAConstantPicture) {
  Define(13, 2, 3, 3);
  step.Start(1, 0, 0);
  EXPECT_EQ(step.bTimeMode, 1);
  EXPECT_EQ(FramesToEnd(), 13);
  EXPECT_EQ(step.dCurrent, 3);
}

TEST_F(ScreenEffectTest, ADurationOfZeroEndsWithoutDividingByZero) {
  struct Case {
    const char* name;
    int kind, p, q, frames;
  };
  const Case cases[] = {
      {"range", 13, 1, 4, 8},  // speed 3/6 as for a tenth of a second
      // Six sixths add up to just below 1.
      {"move", 1, 0, 0, 7},
      {"shake", 2, 6, 5, 7},
      {"time mode", 13, 2, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The trailing 10, 10 gives the move an end point away from its start at (0, 0).
    Define(c.kind, 0, c.p, c.q, 10, 10);
    step = cScreenEffectStep{};
    step.Start(1, 0, 0);
    EXPECT_EQ(FramesToEnd(), c.frames);
  }
}

TEST_F(ScreenEffectTest, AFrozenFrameDrawsButAdvancesNothing) {
  for (const int kind : {1, 2, 6, 8, 11, 13}) {
    SCOPED_TRACE(kind);
    // Ten tenths are 60 frames, so the effects are still running in the third frame and the
    // comparison is not between two stopped steps.
    Define(kind, 10, 4, 700, 2, 8);
    step = cScreenEffectStep{};
    step.Start(1, 0, 0);
    Frame();
    Frame();
    const cScreenEffectStep before = step;
    Frame(1);
    EXPECT_EQ(step, before);
  }
  Define(1, 10, 10, 5, 100, 50);
  step = cScreenEffectStep{};
  step.Start(1, 0, 0);
  // This is the first frame after the start and it is frozen, so the move must be drawn at its
  // start point (10, 5).
  Frame(1);
  EXPECT_EQ(At(20, 15), Source(10, 10)) << "the frozen picture is still moved";
}

TEST_F(ScreenEffectTest, StartingNumberZeroStopsTheEffect) {
  Define(13, 10, 1, 4);
  step.Start(1, 2, 1);
  step.Start(0, 0, 0);
  // Equality with a fresh step shows that the mode and loop of the earlier start are gone as well,
  // not just the number.
  EXPECT_EQ(step, cScreenEffectStep{});
  PaintSource();
  RunScreenEffect(step, canvas, 0, g_Database);
  EXPECT_EQ(At(1, 1), Source(1, 1));
}

// ---- the virtual back buffer ----

class ScreenEffectD3DTest : public ScreenEffectTest {
 protected:
  TestBackEnd Mode() const override { return {true, 32, 1}; }
};

TEST_F(ScreenEffectD3DTest, TheEffectTransformsTheVirtualBackBuffer) {
  Define(1, 10, 10, 5, 100, 50);
  step.Start(1, 0, 0);
  // Routing has to be set before Frame, because the source is painted into whichever buffer is
  // mapped at that time.
  DDSetRenderToBuffer(1);
  Frame();
  EXPECT_EQ(At(20, 15), Source(10, 10));
  EXPECT_EQ(At(5, 2), Colour(kBorder));
  EXPECT_EQ(lpDTCon->bRenderToBuffer, 1) << "a running effect keeps reading the frame";
}

TEST_F(ScreenEffectD3DTest, AnEndingEffectAndKindZeroLeaveTheVirtualBackBuffer) {
  Define(13, 0, 2, 2);
  step.Start(1, 0, 0);
  DDSetRenderToBuffer(1);
  EXPECT_EQ(Frame(), 1) << "a time-mode step of no duration ends at once";
  EXPECT_EQ(lpDTCon->bRenderToBuffer, 0);
  Define(0, 10, 0, 0);
  step.Start(1, 0, 0);
  // The ending effect above switched the routing off, so it is set again; kind 0 must switch it
  // off too, although its step does not end.
  DDSetRenderToBuffer(1);
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(lpDTCon->bRenderToBuffer, 0);
}

// ---- the colour overlay ----

std::vector<std::int32_t> ColourCommand(int r, int g, int b, int strength, int back, int duration, int flash,
                                        int repeat) {
  // The order matters, as Start takes the numbers by position: colour, strength in percent, return
  // flag, duration in tenths of a second, flash flag, repeat count.
  return {r, g, b, strength, back, duration, flash, repeat};
}

class ColorOverlayTest : public testing::TestWithParam<TestBackEnd> {
 protected:
  void SetUp() override { ASSERT_TRUE(StartWithWorkSurfaces(GetParam())); }
  void TearDown() override { StopTestBackEnd(); }
  bool Direct3D() const { return GetParam().bDirect3D; }
  // The level of each of n unfrozen frames, then whether it is still on.
  std::string Levels(int n) {
    // Level 255 leaves the picture as it was and 0 is the full colour. A bar after a number marks
    // a frame that left the overlay switched off.
    std::string out;
    for (int i = 0; i < n; ++i) {
      overlay.Draw(BackBuffer, 0);
      out += std::to_string(overlay.nLevel) + (overlay.bActive ? " " : "| ");
    }
    return out;
  }
  cColorOverlay overlay;
};

TEST_P(ColorOverlayTest, APlainTintFadesInAndStays) {
  // Full strength heads for level 0 in six frames, 42.5 a frame, shown truncated: 255, 212, 170
  // and so on, with 0 in the seventh frame.
  overlay.Start(ColourCommand(255, 0, 0, 100, 0, 1, 0, 0));
  EXPECT_EQ(overlay.nFrames, 6);
  // The palette form ends with the full colour left set.
  EXPECT_EQ(Levels(8), Direct3D() ? "255 212 170 127 85 42 0 0 " : "255 212 170 127 85 42 0| 0| ");
}

TEST_P(ColorOverlayTest, StrengthZeroEndsAHeldTint) {
  overlay.Start(ColourCommand(0, 0, 255, 50, 0, 0, 0, 0));
  overlay.Draw(BackBuffer, 0);
  // Strength 0 means level 255, and the new fade also starts at 255, so the level never moves. The
  // overlay just counts its six frames and switches off in the seventh.
  overlay.Start(ColourCommand(0, 0, 0, 0, 0, 1, 0, 0));
  EXPECT_EQ(Levels(7), "255 255 255 255 255 255 255| ");
}

TEST_P(ColorOverlayTest, AReturnFadesFromThePreviousTintToNone) {
  overlay.Start(ColourCommand(0, 255, 0, 80, 0, 0, 0, 0));
  overlay.Draw(BackBuffer, 0);
  // Strength 80 takes 80 × 2.55 = 204 from 255, leaving 51. The return then climbs 204 / 6 = 34 a
  // frame until 255.
  EXPECT_EQ(overlay.nLevel, 51);
  overlay.Start(ColourCommand(9, 9, 9, 9, 1, 1, 0, 0));
  EXPECT_EQ(overlay.byRed, 0) << "the colour stays the one returned from";
  EXPECT_EQ(overlay.byGreen, 255);
  EXPECT_EQ(Levels(7), "51 85 119 153 187 221 255| ");
}

TEST_P(ColorOverlayTest, AReturnWithNothingToReturnFromIsIgnored) {
  overlay.Start(ColourCommand(9, 9, 9, 9, 1, 1, 0, 0));
  // The command must leave no trace at all: even its colour and duration are not taken over.
  EXPECT_EQ(overlay, cColorOverlay{});
}

TEST_P(ColorOverlayTest, AFlashRepeatsThenEnds) {
  overlay.Start(ColourCommand(255, 255, 255, 100, 0, 0, 1, 2));
  // Frames 0: every flash is one frame at the full level, one frame back.
  EXPECT_EQ(Levels(2), Direct3D() ? "255 255| " : "0 0| ");
  overlay.Start(ColourCommand(255, 255, 255, 100, 0, 0, 1, 2));
  // Set by hand after Start, since a duration counts in tenths of six frames and cannot give two.
  // Each flash then takes three frames, and two flashes make the six levels below.
  overlay.nFrames = 2;
  EXPECT_EQ(Levels(6), Direct3D() ? "255 127 255 255 127 255| " : "255 127 127 255 127 127| ");
}

TEST_P(ColorOverlayTest, AFrozenFrameAdvancesNothing) {
  overlay.Start(ColourCommand(255, 0, 0, 100, 0, 1, 0, 0));
  overlay.Draw(BackBuffer, 0);
  overlay.Draw(BackBuffer, 1);
  const cColorOverlay frozen = overlay;
  // Two draws have run, but the frozen one did not count.
  EXPECT_EQ(frozen.nCounter, 1);
  overlay.Draw(BackBuffer, 1);
  overlay.Draw(BackBuffer, 1);
  EXPECT_EQ(overlay, frozen);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, ColorOverlayTest,
                         testing::Values(TestBackEnd{true, 32, 1}, TestBackEnd{false, 8, 0}), BackEndName());

TEST(ColorOverlayDepthTest, DirectDrawAboveEightBitsDropsTheOverlayAtOnce) {
  ASSERT_TRUE(StartWithWorkSurfaces({false, 32, 1}));
  cColorOverlay overlay;
  // Ten tenths would keep a fade going for 60 frames, so being off after a single unfrozen draw
  // shows that it was dropped and did not run out.
  overlay.Start(ColourCommand(255, 0, 0, 100, 0, 10, 0, 0));
  overlay.Draw(BackBuffer, 1);
  EXPECT_EQ(overlay.bActive, 1) << "a frozen frame does nothing at all";
  overlay.Draw(BackBuffer, 0);
  EXPECT_EQ(overlay.bActive, 0);
  EXPECT_EQ(overlay.nCounter, 0);
  StopTestBackEnd();
}

TEST(ColorOverlayPictureTest, TheTintReachesThePicture) {
  SetAutomationAnswers({});
  struct Case {
    const char* name;
    bool renderToBuffer;
  };
  for (const Case c : {Case{"on the back buffer", false}, Case{"through the virtual back buffer", true}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(StartWithWorkSurfaces({true, 32, 1}));
    DDSetRenderToBuffer(c.renderToBuffer ? 1 : 0);
    DDSURFACEDATA* screen = &BackBuffer;
    DDMapBackBuffer(&screen);
    DDFillSurfaceARGB(*screen, 0xFFFFFFFFu);
    cColorOverlay overlay;
    overlay.Start(ColourCommand(0, 0, 255, 100, 0, 0, 0, 0));
    overlay.Draw(BackBuffer, 0);
    DDSetRenderToBuffer(0);
    // The pixel is read from the real back buffer, so in the routed case the picture must have
    // been carried over from the virtual one by now. Full strength without a duration turns white
    // into pure blue in one frame.
    EXPECT_EQ(BackBuffer.lpDT->lpSurface->Pixels().Get(10, 10) & 0xFFFFFFu, 0x0000FFu);
    StopTestBackEnd();
  }
}

TEST(ColorOverlayPaletteTest, EightBitsBlendTheGamePaletteAndAFlashSetsItBack) {
  ASSERT_TRUE(StartWithWorkSurfaces({false, 8, 0}));
  // The overlay's green is 0, so entry 5 must lose green while its red rises towards 200.
  g_Palette[5] = {100, 100, 100, 0};
  cColorOverlay overlay;
  overlay.Start(ColourCommand(200, 0, 0, 50, 0, 0, 1, 1));
  overlay.nFrames = 2;
  PALETTEENTRY shown{};
  // The overlay's colour weighs 256 minus the level and the palette's own the level. The weights
  // add up to 256, so the shift by 8 keeps the scale and level 255 still gives 100.
  overlay.Draw(BackBuffer, 0);
  lpDDPalette->GetEntries(0, 5, 1, &shown);
  // Level 255: (200 × 1 + 100 × 255) >> 8.
  EXPECT_EQ(shown.peRed, 100);
  overlay.Draw(BackBuffer, 0);
  lpDDPalette->GetEntries(0, 5, 1, &shown);
  // Level trunc(255 - 0.5 × 50 × 2.55) = 191: (200 × 65 + 100 × 191) >> 8.
  EXPECT_EQ(shown.peRed, 125);
  // The same weights for green: (0 × 65 + 100 × 191) >> 8 = 74.
  EXPECT_EQ(shown.peGreen, 74);
  overlay.Draw(BackBuffer, 0);
  lpDDPalette->GetEntries(0, 5, 1, &shown);
  EXPECT_EQ(shown.peRed, 100) << "the game palette is set back";
  EXPECT_EQ(overlay.bActive, 0);
  StopTestBackEnd();
}

// ---- in the play scene ----

TEST_F(PlaySceneTest, TheSceneRunsItsEffectAndOverlayOnlyInPlayingFramesAndDropsThemAtAStageStart) {
  EnterAndPlay();
  // The definitions are replaced only after the scene has entered, and the copy goes back at the
  // end because other tests use the same global database.
  const cDatabase saved = g_Database;
  g_Database.vecScrEffects.assign(2, cScrEffectDef());
  g_Database.vecScrEffects[0].nKind = 0;
  g_Database.vecScrEffects[1].nKind = 13;
  // A mosaic from 1 to 8 over ten tenths moves 7/60 a frame, so one playing frame is enough to
  // lift the value above 1 without ending the run.
  g_Database.vecScrEffects[1].anParams[0] = 10;
  g_Database.vecScrEffects[1].anParams[1] = 1;
  g_Database.vecScrEffects[1].anParams[2] = 8;
  g_Database.MakeReversedCopies();
  BuildScrEffectSteps();
  scene->m_ScrEffect.Start(1, 0, 0);
  scene->m_ColorOverlay.Start(ColourCommand(255, 0, 0, 100, 0, 1, 0, 0));
  scene->DrawFrame(1, 0, 1, 1);
  EXPECT_EQ(lpDTCon->bRenderToBuffer, 1) << "the frame was drawn where the effect reads it";
  const cScreenEffectStep played = scene->m_ScrEffect;
  const int counter = scene->m_ColorOverlay.nCounter;
  EXPECT_GT(played.dCurrent, 1);
  EXPECT_EQ(counter, 1);
  // Drawing the still picture must leave both the effect and the overlay's counter where the
  // playing frame left them.
  scene->DrawStill();
  EXPECT_EQ(scene->m_ScrEffect, played);
  EXPECT_EQ(scene->m_ColorOverlay.nCounter, counter);
  scene->ResetStagePresentation();
  EXPECT_EQ(scene->m_ScrEffect, cScreenEffectStep{});
  EXPECT_EQ(scene->m_ColorOverlay, cColorOverlay{});
  // These steps were built from the temporary definitions, so they are dropped along with them.
  g_ScrEffectSteps.clear();
  g_ScrEffectStepsRev.clear();
  g_Database = saved;
}

}  // namespace
