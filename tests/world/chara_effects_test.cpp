// The pictures of the character effects, pixel for pixel on the Direct3D
// back end: a 4 x 4 character whose pixels read as the letters a..p (its
// other facing as A..P), drawn through DrawWithEffect under every kind, and
// the per-kind counters: wave phase, blink and translucency toggles, the
// frozen draw, a duration of 0 and the reversed run.
#include "world/chara_effects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "data/database.h"
#include "gfx/blur.h"
#include "gfx/surface_create.h"
#include "gfx/tint.h"
#include "platform/win/message_box.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world_fakes.h"
#include "world/chara_base.h"
#include "world/chara_draw.h"
#include "world/world.h"

namespace {

using Rows = std::vector<std::string>;

constexpr std::uint32_t kBack = 0xFF0000F0u;
constexpr std::uint32_t kClear = 0;
// The two ranges of 16 values neither overlap nor contain the background's 0xF0, so a pixel on the
// screen can be traced back to one texel of one face.
constexpr std::uint32_t kFacing = 0x10, kOther = 0x20;  // pixel k of a face: base + k
constexpr int kX = 100, kY = 60, kSize = 4;

// The fields after nKind go into the definition's parameters in this order. The duration is in
// tenths of a second, p and q are the start and end of the value, and r and s depend on the kind.
// Blink and translucency read p as their toggle interval.
struct EffectDef {
  int nKind = 0;
  int nDuration = 1;
  int p = 0, q = 0, r = 0, s = 0;
};

class CharaEffectPictureTest : public testing::Test, public WorldFixture {
 protected:
  void SetUp() override {
    SetAutomationAnswers({});
    // The target surfaces need a running back end, so it is started before any surface is made;
    // the ASSERT leaves SetUp if that fails.
    ASSERT_TRUE(StartTestBackEnd({true, 32, 1}));
    Face(Fixed(22, 64, 32, DTMEMORYTYPE_VIDEO_RT), kFacing);
    Face(Fixed(23, 64, 32, DTMEMORYTYPE_VIDEO_RT), kOther);
    Fixed(67, 64, 64, DTMEMORYTYPE_VIDEO_RT);
    Fixed(70, 64, 64, DTMEMORYTYPE_SYSTEM);
  }
  void TearDown() override {
    // The step tables are global and would otherwise carry this test's definition into the next
    // one.
    g_CharaEffectSteps.clear();
    g_CharaEffectStepsReversed.clear();
    for (int i : fixed) DDReleaseSurface(&g_SD[static_cast<std::size_t>(i)]);
    for (DDSURFACEDATA& s : made) DDReleaseSurface(&s);
    StopTestBackEnd();
  }

  // The surfaces are keyed, unlike the targets, so texels left at kClear let the background
  // through.
  DDSURFACEDATA& Fixed(int index, int w, int h, DTMEMORYTYPE type) {
    fixed.push_back(index);
    DDSURFACEDATA& s = g_SD[static_cast<std::size_t>(index)];
    EXPECT_TRUE(DDCreateSurface(s, w, h, 1, 0, type, 0, 0));
    Fill(s, 0, 0, w, h, kClear);
    return s;
  }
  // Frame 0 of the sheet (cell (0, 0)) holds the face.
  static void Face(DDSURFACEDATA& s, std::uint32_t base) {
    for (int j = 0; j < kSize; ++j)
      for (int i = 0; i < kSize; ++i)
        Pix(s).Set(i, j, 0xFF000000u | (base + static_cast<std::uint32_t>(j * kSize + i)));
  }
  DDSURFACEDATA& Target() {
    DDSURFACEDATA& s = made.emplace_back();
    EXPECT_TRUE(DDCreateSurface(s, 640, 480, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
    Fill(s, 0, 0, 640, 480, kBack);
    return s;
  }
  static RasterSurface& Pix(DDSURFACEDATA& s) { return s.lpDT->lpSurface->Pixels(); }
  static void Fill(DDSURFACEDATA& s, int x, int y, int w, int h, std::uint32_t v) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) Pix(s).Set(i, j, v);
  }
  static std::uint32_t At(DDSURFACEDATA& s, int x, int y) { return Pix(s).Get(x, y) & 0xFFFFFFu; }
  // The screen from (kX - 2, kY - 2): '.' the background, a..p and A..P the
  // faces' pixels, '?' anything else.
  static Rows Map(DDSURFACEDATA& s, int w, int h) {
    // The map starts 2 dots above and to the left of the character. At the usual 8 x 8 the plain
    // picture therefore sits in the middle with a margin of 2, which is as far as the effects in
    // these cases move it.
    Rows rows;
    for (int j = 0; j < h; ++j) {
      std::string row;
      for (int i = 0; i < w; ++i) {
        const std::uint32_t v = At(s, kX - 2 + i, kY - 2 + j);
        if (v == (kBack & 0xFFFFFFu))
          row += '.';
        else if (v >= kFacing && v < kFacing + 16)
          row += static_cast<char>('a' + (v - kFacing));
        else if (v >= kOther && v < kOther + 16)
          row += static_cast<char>('A' + (v - kOther));
        else
          row += '?';
      }
      rows.push_back(row);
    }
    return rows;
  }

  // The effect as definition 1, prepared both ways.
  void Define(const EffectDef& d) {
    // Index 0 is left at its defaults as "no effect", and the definition under test is number 1.
    // Calling this again replaces both tables, so an effect must be started after Define, not
    // before.
    db.vecCharaEffects.assign(2, cCharaEffectDef());
    cCharaEffectDef& def = db.vecCharaEffects[1];
    def.nKind = d.nKind;
    const int params[] = {d.nDuration, d.p, d.q, d.r, d.s};
    for (int i = 0; i < 5; ++i) def.anParams[i] = params[i];
    // Must follow the parameters and precede the preparation, because the reversed steps are
    // prepared from these copies.
    db.MakeReversedCopies();
    g_CharaEffectSteps.assign(2, cCharaEffectStep());
    g_CharaEffectStepsReversed.assign(2, cCharaEffectStep());
    for (int i = 0; i < 2; ++i) {
      g_CharaEffectSteps[static_cast<std::size_t>(i)].Prepare(i, 0, db);
      g_CharaEffectStepsReversed[static_cast<std::size_t>(i)].Prepare(i, 1, db);
    }
  }
  // Facing left, showing frame 0; giant scale g stretches the 4 x 4 cell.
  static void Place(cCharaBase& c, int giant = 1) {
    c.m_Def.nGraphicSource = 1;
    c.m_Def.nGiantScale = static_cast<std::int8_t>(giant);
    c.nGraphic = 0;
    c.dX = kX;
    c.dY = kY;
    c.geom.nBaseRectW = c.geom.nBaseRectH = kSize;
    c.geom.nRectW = c.geom.nRectH = kSize * giant;
  }
  // The map of the last of `draws` drawings, each on a fresh screen.
  Rows Draw(cCharaBase& c, int draws, int frozen, int w = 8, int h = 8) {
    Rows rows;
    for (int i = 0; i < draws; ++i) {
      // A fresh surface each time, since what an earlier drawing left behind would mix with a
      // picture that moves or disappears.
      DDSURFACEDATA& target = Target();
      c.DrawWithEffect(target, frozen);
      rows = Map(target, w, h);
    }
    return rows;
  }

  ScopedGameFolder folder;
  cDatabase db;
  std::vector<int> fixed;
  // A list, because Target hands out references that must survive the addition of more surfaces.
  std::list<DDSURFACEDATA> made;
};

const Rows kPlain = {"........", "........", "..abcd..", "..efgh..", "..ijkl..", "..mnop..", "........", "........"};
const Rows kHidden(8, "........");

struct PictureCase {
  const char* why;
  EffectDef def;
  int nMode;
  int nDraws;  // the last drawing is read
  Rows want;
};

// The first drawing shows the start value, so most definitions have p equal to q, or are read at
// once. Burst 1 moves each quarter 1 dot outwards, leaving 2 dots between them. Wave amplitude 2
// shifts the rows by 2, 0, -2 and 0; a frame later the peak is just under 2 and cuts to 1. Zoom
// counts from 32, so 36 makes the picture 4 dots larger and its pixels double. Mosaic repeats the
// upper left pixel of a block.
TEST_F(CharaEffectPictureTest, EachKindOnTheScreen) {
  // clang-format off
  const PictureCase cases[] = {
      {"plain: a kind-0 definition", {0, 1}, 0, 1, kPlain},
      {"burst: the quarters 1 dot apart", {1, 10, 1, 5}, 0, 1,
       {"........", ".ab..cd.", ".ef..gh.", "........", "........", ".ij..kl.", ".mn..op.", "........"}},
      {"burst reversed: from the end value", {1, 10, 0, 2}, 1, 1,
       {"ab....cd", "ef....gh", "........", "........", "........", "........", "ij....kl", "mn....op"}},
      {"split rows: 2 stripes shifted 1 either way", {2, 10, 1, 1, 2}, 0, 1,
       {"........", "........", "...abcd.", "...efgh.", ".ijkl...", ".mnop...", "........", "........"}},
      {"split columns: the stripes cut the height too", {3, 10, 1, 1, 2}, 0, 1,
       {"........", "....cd..", "....gh..", "..abkl..", "..efop..", "..ij....", "..mn....", "........"}},
      {"split with no divisions counts 1: one stripe", {2, 10, 1, 1, 0}, 0, 1,
       {"........", "........", "...abcd.", "...efgh.", "...ijkl.", "...mnop.", "........", "........"}},
      {"wave rows: a quarter turn a row, amplitude 2", {4, 10, 2, 2, 1, 1}, 0, 1,
       {"........", "........", "....abcd", "..efgh..", "ijkl....", "..mnop..", "........", "........"}},
      {"wave rows, next frame: the phase moved on", {4, 10, 2, 2, 1, 1}, 0, 2,
       {"........", "........", "...abcd.", "..efgh..", ".ijkl...", "..mnop..", "........", "........"}},
      {"wave columns", {5, 10, 2, 2, 1, 1}, 0, 1,
       {"....c...", "....g...", "...bkd..", "...foh..", "..aj.l..", "..en.p..", "..i.....", "..m....."}},
      {"blink: starts hidden", {6, 10, 1}, 0, 1, kHidden},
      {"blink: shown on the second frame", {6, 10, 1}, 0, 2, kPlain},
      {"rotation A: a quarter turn clockwise", {7, 10, 90, 90}, 0, 1,
       {"........", "........", "..miea..", "..njfb..", "..okgc..", "..plhd..", "........", "........"}},
      {"rotation B: the same", {8, 10, 90, 90}, 0, 1,
       {"........", "........", "..miea..", "..njfb..", "..okgc..", "..plhd..", "........", "........"}},
      {"depth rotation, counter 1: the face narrowed", {9, 10, 1, 1}, 0, 1,
       {"........", "........", "...bd...", "...fh...", "...jl...", "...np...", "........", "........"}},
      {"depth rotation, counter 2: the other face", {9, 10, 2, 2}, 0, 1,
       {"........", "........", "...BD...", "...FH...", "...JL...", "...NP...", "........", "........"}},
      {"circle of radius 2 round the centre", {10, 10, 2, 2, 1}, 0, 1,
       {"........", "........", "........", "...fg...", "...jk...", "...no...", "........", "........"}},
      {"zoom to 36: 4 dots wider, about the centre", {11, 10, 36, 36}, 0, 1,
       {"aabbccdd", "aabbccdd", "eeffgghh", "eeffgghh", "iijjkkll", "iijjkkll", "mmnnoopp", "mmnnoopp"}},
      {"zoom from 32: unchanged", {11, 10, 32, 64}, 0, 1, kPlain},
      {"lens of depth 0: the centre pixel but at the rim", {12, 10, 0, 0}, 0, 1,
       {"........", "........", "....c...", "...kkk..", "..ikkk..", "...kkk..", "........", "........"}},
      {"mosaic in blocks of 2", {15, 10, 2, 2}, 0, 1,
       {"........", "........", "..aacc..", "..aacc..", "..iikk..", "..iikk..", "........", "........"}},
  };
  // clang-format on
  for (const PictureCase& k : cases) {
    // The definition comes first, since Start takes over the steps prepared from it. A duration of
    // 10 is a whole second, so no case ends within the one or two drawings it makes.
    Define(k.def);
    cCharaBase c;
    Place(c);
    c.m_Effect.Start(1, k.nMode, 0);
    EXPECT_EQ(Draw(c, k.nDraws, 0), k.want) << k.why;
  }
}

// While drawing goes to the virtual back buffer the software effects are
// composed in their own surface first: the same picture.
TEST_F(CharaEffectPictureTest, ComposedEffectsLandWhereTheyWould) {
  // Only needed on this path, so it is made here and not in SetUp.
  Fixed(69, 64, 64, DTMEMORYTYPE_VIDEO_NORT);
  const EffectDef defs[] = {{12, 10, 0, 0}, {15, 10, 2, 2}, {16, 10, 1, 1}};
  for (const EffectDef& d : defs) {
    Define(d);
    std::vector<Rows> maps;
    // The direct drawing comes first and serves as the reference for the one composed on the way.
    for (int toBuffer : {0, 1}) {
      lpDTCon->bRenderToBuffer = toBuffer;
      cCharaBase c;
      Place(c);
      c.m_Effect.Start(1, 0, 0);
      maps.push_back(Draw(c, 1, 0));
      // Set back before the next round, so that the reference run of the following kind draws
      // directly again.
      lpDTCon->bRenderToBuffer = 0;
    }
    EXPECT_EQ(maps[1], maps[0]) << "kind " << d.nKind;
    // Without this, two empty pictures would count as equal and the case would pass with nothing
    // drawn.
    EXPECT_NE(maps[1], kHidden) << "kind " << d.nKind;
  }
}

// A burst value of 1 becomes 2 dots at scale 2. The left quarters move from column 2 to 0 and the
// right ones from 6 to 8, which needs a map of 12 instead of 8.
TEST_F(CharaEffectPictureTest, ScaledCharacterMovesByTheScaledAmount) {
  Define({1, 10, 1, 5});
  cCharaBase c;
  Place(c, 2);
  c.m_Effect.Start(1, 0, 0);
  const Rows want = {"aabb....ccdd", "aabb....ccdd", "eeff....gghh", "eeff....gghh", "............", "............",
                     "............", "............", "iijj....kkll", "iijj....kkll", "mmnn....oopp", "mmnn....oopp"};
  EXPECT_EQ(Draw(c, 1, 0, 12, 12), want) << "the stretched picture, its quarters 2 dots apart";
}

// The colour effects blend: their pixels are those of the blend itself
// drawn from the cell at the character's place.
TEST_F(CharaEffectPictureTest, ColourEffectsDrawTheirBlend) {
  // Set before any case runs, because both the effect and its reference look up colour 5 in this
  // palette.
  g_Palette[5] = PALETTEENTRY{0, 200, 0, 0};
  // clang-format off
  const struct {
    const char* why;
    EffectDef def;
    // Draws the expected picture by calling the blend directly with the same place, cell and
    // strength, so the test compares how the effect calls the blend and not the blend's
    // arithmetic.
    std::function<void(DDSURFACEDATA&)> reference;
  } cases[] = {
      {"colour change toward colour 5, strength 2", {13, 10, 2, 2, 5},
       [](DDSURFACEDATA& t) { BltTint(t, kX, kY, kSize, kSize, g_SD[22], 0, 0, 1, g_Palette, g_BlendTable, 5, 2); }},
      {"translucent at first", {14, 10, 9999},
       [](DDSURFACEDATA& t) { BltHalf(t, kX, kY, kSize, kSize, g_SD[22], 0, 0, 1, g_BlendTable); }},
      {"blur of radius 1", {16, 10, 1, 1},
       [](DDSURFACEDATA& t) { DDBlur(t, kX, kY, kSize, kSize, 1, 1, g_SD[22], 0, 0, 1); }},
  };
  // clang-format on
  for (const auto& k : cases) {
    Define(k.def);
    cCharaBase c;
    Place(c);
    c.m_Effect.Start(1, 0, 0);
    DDSURFACEDATA& drawn = Target();
    c.DrawWithEffect(drawn, 0);
    DDSURFACEDATA& reference = Target();
    k.reference(reference);
    // If the blend left the pixel as it is in the sheet, a plain drawing would match the reference
    // as well and the comparison would prove nothing.
    EXPECT_NE(At(reference, kX + 1, kY + 1), At(g_SD[22], 1, 1)) << k.why << ": the blend changes the picture";
    // Covers a border of one dot around the cell too, so an effect that draws beyond the reference
    // is noticed.
    for (int j = -1; j <= kSize; ++j)
      for (int i = -1; i <= kSize; ++i)
        EXPECT_EQ(At(drawn, kX + i, kY + j), At(reference, kX + i, kY + j)) << k.why << " at " << i << "," << j;
  }
  // The blur's 2 x 2 box: pixel (1, 1) averages a, b, e and f.
  EXPECT_EQ(At(made.back(), kX + 1, kY + 1), kFacing + (0 + 1 + 4 + 5) / 4);
}

// Shown (1) or hidden (0) on each frame, from the start.
TEST_F(CharaEffectPictureTest, BlinkAndTranslucencyToggleEveryInterval) {
  const struct {
    const char* why;
    EffectDef def;
    std::vector<int> seen;
  } cases[] = {
      {"blink every frame: hidden, then shown, in turn", {6, 10, 1}, {0, 1, 0, 1, 0}},
      {"blink every 2 frames", {6, 10, 2}, {0, 0, 1, 1, 0, 0}},
      {"translucency every 2 frames: drawn first", {14, 10, 2}, {1, 1, 0, 0, 1}},
  };
  for (const auto& k : cases) {
    Define(k.def);
    cCharaBase c;
    Place(c);
    c.m_Effect.Start(1, 0, 0);
    std::vector<int> seen;
    for (std::size_t i = 0; i < k.seen.size(); ++i) {
      DDSURFACEDATA& target = Target();
      c.DrawWithEffect(target, 0);
      // Any colour other than the background counts as shown, so a half-blended pixel is a 1 just
      // like a full one.
      seen.push_back(At(target, kX + 1, kY + 1) != (kBack & 0xFFFFFFu) ? 1 : 0);
    }
    EXPECT_EQ(seen, k.seen) << k.why;
  }
}

TEST_F(CharaEffectPictureTest, FrozenDrawsAdvanceNothing) {
  const EffectDef defs[] = {{1, 10, 1, 5}, {4, 10, 2, 2, 1, 1}, {6, 10, 1}, {14, 10, 1}, {11, 10, 32, 64}};
  for (const EffectDef& d : defs) {
    Define(d);
    cCharaBase c;
    Place(c);
    c.m_Effect.Start(1, 0, 0);
    // Two advancing draws move the counters, so a frozen draw that wrongly went back to the start
    // would be seen too.
    Draw(c, 2, 0);  // the counters away from their start
    const cCharaEffectStep before = c.m_Effect;
    const Rows frozen = Draw(c, 1, 1);
    EXPECT_EQ(Draw(c, 4, 1), frozen) << "kind " << d.nKind << ": the same picture each frozen frame";
    // The picture alone is not enough: a blink with interval 1 that did advance would look the
    // same again after an even number of draws. Comparing the step itself catches that.
    EXPECT_EQ(c.m_Effect, before) << "kind " << d.nKind;
  }
}

// With no duration the first drawing still shows the start value and clears the effect within the
// same call, so the next drawing is already plain. This also holds for kinds that toggle or keep a
// phase, and for an interval of 0.
TEST_F(CharaEffectPictureTest, DurationZeroShowsTheStartOnceAndEnds) {
  const EffectDef defs[] = {{1, 0, 1, 3}, {4, 0, 2, 6, 1, 1}, {6, 0, 0}, {10, 0, 2, 4, 0}, {11, 0, 36, 40}};
  for (const EffectDef& d : defs) {
    Define(d);
    cCharaBase c;
    Place(c);
    c.m_Effect.Start(1, 0, 0);
    DDSURFACEDATA& target = Target();
    c.DrawWithEffect(target, 0);
    EXPECT_EQ(c.m_Effect.nEffect, 0) << "kind " << d.nKind << ": over after its first frame";
    EXPECT_EQ(Draw(c, 1, 0), kPlain) << "kind " << d.nKind << ": then the plain picture";
  }
  Define({1, 0, 1, 3});
  cCharaBase c;
  Place(c);
  c.m_Effect.Start(1, 0, 0);
  // Row 1 of the map is one dot above the character's place: the start value 1 has moved the upper
  // quarters up and outwards by one. The end value 3 must not appear.
  EXPECT_EQ(Draw(c, 1, 0)[1], ".ab..cd.") << "the first frame shows the start value";
}

// An undrawn effect keeps in step with a drawn one because RunEffectNoDraw moves the kind's own
// counter as well as the common value. Otherwise a wave would jump when its character is drawn
// again.
TEST_F(CharaEffectPictureTest, NoDrawingStillStepsTheKindsCounters) {
  Define({4, 10, 2, 2, 1, 1});
  cCharaBase c;
  Place(c);
  c.m_Effect.Start(1, 0, 0);
  c.RunEffectNoDraw(0);
  c.RunEffectNoDraw(0);
  EXPECT_EQ(c.m_Effect.nFrame, 2) << "the wave phase";
  // Put just below the limit by hand, as the effect lasts only about 60 frames and would end
  // before its phase got there. The next step makes 360, which is stored as 0.
  c.m_Effect.nFrame = 359;
  c.RunEffectNoDraw(0);
  EXPECT_EQ(c.m_Effect.nFrame, 0) << "back to 0 at 360";
}

}  // namespace
