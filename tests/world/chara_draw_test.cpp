// Character drawing: the animation value shown, the character-effect step
// (start, frames, end, loop and the reversed forms), the end of the death
// sequence, and, pixel for pixel on the Direct3D back end, the plain
// picture by facing, the HP and SP gauges and the view-range mask.
#include "world/chara_draw.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "data/database.h"
#include "data/system_data.h"
#include "gfx/surface_create.h"
#include "platform/win/message_box.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world_fakes.h"
#include "world/chara_base.h"
#include "world/player.h"
#include "world/world.h"

namespace {

// Stands for "no end seen within the loop's limit": 100 frames in FramesToEnd and 200 calls in the
// death sequence. An effect longer than the limit would be reported as endless, so the limit has
// to stay well above the largest end frame a case expects.
constexpr int kNever = -1;

// Lets a step list be written in braces at the place of use, since the nested assignments to
// vecAnimes need a ready AnimeStepList.
AnimeStepList Steps(std::initializer_list<AnimeStep> steps) { return AnimeStepList(steps); }

// A character whose base animation shows 3 for one frame, then 4, and loops.
void GiveBaseAnime(cCharaBase& c) {
  // The first two steps last one frame each, so any advance of the player is visible as a changed
  // value. The loop step means the base animation never runs out during a test.
  c.anime.vecAnimes = {Steps({{3, 1, 0}, {4, 1, 0}, {kAnimeStepLoop, 0, 1}})};
  c.anime.SetAnime(0, 1);
}

// Builds an extra animation that shows a single value. The value lasts 100 frames and then loops,
// so the run never ends by itself, and whatever a test sees change comes from the countdown, the
// priority or the pause flag.
cAnimeRun Extra(int value, int countdown, int priority, int paused = 0) {
  cAnimeRun run;
  // The countdown is positive while the run waits and zero or below once it has started; the
  // choice cases further down use both signs.
  run.nValue1 = static_cast<std::int16_t>(countdown);
  run.nValue2 = static_cast<std::int16_t>(priority);
  run.bPaused = paused;
  run.player.vecAnimes = {Steps({{value, 100, 0}, {kAnimeStepLoop, 0, 1}})};
  run.player.SetAnime(0, 1);
  return run;
}

class CharaAnimeTest : public testing::Test, public WorldFixture {};

TEST_F(CharaAnimeTest, FrozenShowsTheCurrentFrameAndMovesNothing) {
  cCharaBase c;
  GiveBaseAnime(c);
  c.m_AnimeRuns.push_back(Extra(9, 2, 0, 1));  // paused: never shown, never stepped
  // The whole player is copied, not just its shown value, so that an advance which happens to show
  // the same number again is still noticed.
  const cAnimePlayer before = c.anime;
  const std::list<cAnimeRun> runsBefore = c.m_AnimeRuns;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(c.GetAnimeValue(1), 3);
  EXPECT_EQ(c.anime, before) << "a frozen draw must not advance the animation";
  EXPECT_EQ(c.m_AnimeRuns, runsBefore);
  // An advancing call steps first and returns the value after the step. The frozen calls left the
  // player on 3, so the first result is 4, then the loop brings 3 and then 4 again.
  const int advancing[] = {4, 3, 4};
  for (int want : advancing) EXPECT_EQ(c.GetAnimeValue(0), want);
  EXPECT_EQ(c.m_AnimeRuns, runsBefore) << "a paused extra animation stands still";
}

TEST_F(CharaAnimeTest, AdvancingCountsExtraAnimationsDownAndDropsFinishedOnes) {
  cCharaBase c;
  GiveBaseAnime(c);
  // Prioritised with countdown 5, so it is the run shown, and one advancing call must leave 4 in
  // nValue1.
  c.m_AnimeRuns.push_back(Extra(7, 5, 1));
  cAnimeRun ending;
  // Its only picture lasts one frame and is followed by the end step, so a single advancing call
  // is enough to finish it and have it taken off the list.
  ending.player.vecAnimes = {Steps({{8, 1, 0}, {kAnimeStepEnd, 0, 0}})};
  c.m_AnimeRuns.push_back(ending);
  EXPECT_EQ(c.GetAnimeValue(0), 7);
  ASSERT_EQ(c.m_AnimeRuns.size(), 1u) << "the animation that reached its end is removed";
  EXPECT_EQ(c.m_AnimeRuns.front().nValue1, 4);
  // A frozen call in between must leave the countdown at 4, as it leaves the base animation alone.
  c.GetAnimeValue(1);
  EXPECT_EQ(c.m_AnimeRuns.front().nValue1, 4);
}

// The values of extra animations {countdown, prioritised} in list order;
// the one shown (each shows 10 + its place), 0 for the base animation's 3.
struct ChoiceCase {
  const char* why;
  std::vector<std::pair<int, int>> runs;
  // Counted from 1 in list order, which leaves 0 free to mean that no extra animation is shown.
  int nShown;
};

// The order of choice is: prioritised before plain; among prioritised ones, those already started
// (countdown 0 or less) before waiting ones; then the countdown nearest to 0. For 4, -2 and 0 the
// run with 4 still waits and 0 started after -2, so the third is shown. Plain runs fall back to
// the first in the list.
TEST_F(CharaAnimeTest, ExtraAnimationChoice) {
  const ChoiceCase cases[] = {
      {"none: the base animation", {}, 0},
      {"a plain one alone", {{0, 0}}, 1},
      {"the first plain one", {{0, 0}, {0, 0}}, 1},
      {"a prioritised one beats a plain one", {{0, 0}, {9, 1}}, 2},
      {"the prioritised one starting soonest", {{5, 1}, {2, 1}, {3, 1}}, 2},
      {"then the one whose command started last", {{-5, 1}, {-1, 1}, {-3, 1}}, 2},
      {"of those started, the latest; waiting ones lose", {{4, 1}, {-2, 1}, {0, 1}}, 3},
  };
  for (const ChoiceCase& k : cases) {
    cCharaBase c;
    GiveBaseAnime(c);
    int place = 1;
    // The value is 10 plus the place, so the number returned names the run that was chosen and
    // cannot be mistaken for the base animation's 3 or 4.
    for (const auto& [countdown, priority] : k.runs) c.m_AnimeRuns.push_back(Extra(10 + place++, countdown, priority));
    // The call is frozen, so the choice is made on exactly the countdowns in the table and not on
    // ones already counted down by one.
    EXPECT_EQ(c.GetAnimeValue(1), k.nShown ? 10 + k.nShown : 3) << k.why;
  }
}

// ---- effect steps ----

// Definitions: 1 zoom 0 -> 12 over 1/10 s (2 per frame), 2 zoom 32 -> 32
// (time mode), 3 blink, 4 zoom with no time, 5 a kind-0 definition.
class CharaEffectTest : public testing::Test, public WorldFixture {
 protected:
  void SetUp() override {
    // Six entries give indices 0 to 5. Entry 0 stays at its defaults, because number 0 means that
    // no effect is running.
    db.vecCharaEffects.resize(6);
    Define(1, 11, 1, 0, 12);
    Define(2, 11, 1, 32, 32);
    Define(3, 6, 1, 1, 0);
    Define(4, 11, 0, 0, 12);
    Define(5, 0, 1, 0, 12);
    // Has to come after the definitions and before the steps are prepared: the reversed steps are
    // prepared from these copies, so a definition changed later would not reach them.
    db.MakeReversedCopies();
    const int n = static_cast<int>(db.vecCharaEffects.size());
    g_CharaEffectSteps.resize(static_cast<std::size_t>(n));
    g_CharaEffectStepsReversed.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      // Both tables are indexed by the effect number and filled in parallel, the second argument
      // choosing the direction. Start takes an effect number, so the tables must be ready before a
      // test starts one.
      g_CharaEffectSteps[static_cast<std::size_t>(i)].Prepare(i, 0, db);
      g_CharaEffectStepsReversed[static_cast<std::size_t>(i)].Prepare(i, 1, db);
    }
  }
  void TearDown() override {
    // The step tables are global. Emptying them keeps steps prepared from this fixture's database
    // from being seen by a later test.
    g_CharaEffectSteps.clear();
    g_CharaEffectStepsReversed.clear();
  }
  // Parameter 0 is the duration in tenths of a second, 1 the start value and 2 the end value. For
  // the blink, parameter 1 is the toggle interval instead and there is no end value.
  void Define(int i, int kind, int duration, int p, int q) {
    cCharaEffectDef& d = db.vecCharaEffects[static_cast<std::size_t>(i)];
    d.nKind = kind;
    d.anParams[0] = duration;
    d.anParams[1] = p;
    d.anParams[2] = q;
  }
  // The frame (1-based) on which Advance reports the end, within 100.
  static int FramesToEnd(cCharaEffectStep& step) {
    // Advance changes the step, so after this call the step stands at its end, or 100 frames
    // further on if it did not end. It cannot be measured a second time without a new Start.
    for (int frame = 1; frame <= 100; ++frame)
      if (step.Advance()) return frame;
    return kNever;
  }

  cDatabase db;
};

TEST_F(CharaEffectTest, PreparedStepsRunBothWays) {
  const cCharaEffectStep& forward = g_CharaEffectSteps[1];
  EXPECT_EQ(forward.nStart, 0);
  EXPECT_EQ(forward.nEnd, 12);
  // One tenth of a second is 6 frames at 60 a second, and (12 - 0) / 6 gives 2 per frame.
  EXPECT_EQ(forward.dSpeed, 2.0);
  const cCharaEffectStep& reversed = g_CharaEffectStepsReversed[1];
  EXPECT_EQ(reversed.nStart, 12);
  EXPECT_EQ(reversed.dCurrent, 12.0);
  EXPECT_EQ(reversed.nEnd, 0);
  EXPECT_EQ(db.vecCharaEffectsReversed[1].anParams[1], 12) << "the reversed copy holds the swap";
  // Reversing works on a copy. If the swap were made in the original definition, the forward
  // effect would run backwards too.
  EXPECT_EQ(db.vecCharaEffects[1].anParams[1], 0);
  EXPECT_EQ(g_CharaEffectStepsReversed[3].nEnd, 1) << "a blink counts its time the same both ways";
  // A value that does not change gives no distance to measure the end by, so the step counts
  // tenths of a second instead: 1/6 of a tenth per frame, over a duration of 1.
  EXPECT_EQ(g_CharaEffectSteps[2].dSpeed, 1.0 / 6) << "start = end: the step counts time";
}

struct RunCase {
  const char* why;
  // nMode is 0 for forward, 1 for reversed and 2 for there and back.
  int nEffect, nMode, nLoop;
  int nEndFrame;
};

// The end is reported when the value has gone past the end value, not when it reaches it. From 0
// at 2 per frame, the sixth Advance gives 12 and goes on, and the seventh gives 14 and ends. There
// and back takes two such runs, 7 + 7 = 14 frames.
TEST_F(CharaEffectTest, StartedEffectsEndLoopAndTurnRound) {
  const RunCase cases[] = {
      {"forward: 0, 2, ... 12 runs, 14 ends", 1, 0, 0, 7},
      {"reversed: 12 down to 0 runs, -2 ends", 1, 1, 0, 7},
      {"there and back: forward, then reversed", 1, 2, 0, 14},
      {"looping forward never ends", 1, 0, 1, kNever},
      {"looping reversed never ends", 1, 1, 1, kNever},
      {"looping there and back never ends", 1, 2, 1, kNever},
      {"time mode: six sixths are not yet past 1/10 s", 2, 0, 0, 7},
      {"blink: its frames counted like time", 3, 0, 0, 7},
      {"no time: over at once", 4, 0, 0, 1},
  };
  for (const RunCase& k : cases) {
    cCharaEffectStep step;
    step.Start(k.nEffect, k.nMode, k.nLoop);
    // Read before any Advance: a round trip starts out forward, so only mode 1 is reversed at this
    // point.
    EXPECT_EQ(step.bReversed, k.nMode == 1 ? 1 : 0) << k.why;
    EXPECT_EQ(FramesToEnd(step), k.nEndFrame) << k.why;
    // Advance only reports the end. Clearing the number is left to the caller, so code that steps
    // an effect itself must act on the result.
    EXPECT_EQ(step.nEffect, k.nEffect) << k.why << ": only the drawing clears the number";
  }
}

TEST_F(CharaEffectTest, RoundTripTurnsAtTheFarEnd) {
  cCharaEffectStep step;
  step.Start(1, 2, 0);
  // Seven frames are exactly one forward run: the seventh would give 14 and turns the step round
  // instead of ending it.
  for (int i = 0; i < 7; ++i) step.Advance();
  EXPECT_EQ(step.bReversed, 1);
  // The value is set back to the reversed start of 12 and does not go on from the overshoot of 14,
  // which is why both halves last the same number of frames.
  EXPECT_EQ(step.dCurrent, 12.0) << "the reversed preparation starts at the far end";
  EXPECT_EQ(step.nMode, 2);
}

TEST_F(CharaEffectTest, TheDrawingAdvancesUnlessFrozenAndEndsTheEffect) {
  cCharaBase c;
  c.m_Effect.Start(1, 0, 0);
  const cCharaEffectStep before = c.m_Effect;
  // Twenty calls are far more than the 7 frames this effect lasts, so a frozen call that advanced
  // it would have ended it.
  for (int i = 0; i < 20; ++i) c.RunEffectNoDraw(1);
  EXPECT_EQ(c.m_Effect, before) << "a frozen draw must not advance the effect";
  // Six frames bring the value to 12, which is still within the run; the next call goes past it.
  for (int i = 0; i < 6; ++i) c.RunEffectNoDraw(0);
  EXPECT_EQ(c.m_Effect.nEffect, 1);
  c.RunEffectNoDraw(0);
  EXPECT_EQ(c.m_Effect.nEffect, 0) << "the end clears the effect number";

  c.m_Effect.Start(5, 0, 0);
  // The definition has a duration of 1, so if its time were counted it would be over after 7 of
  // these calls.
  for (int i = 0; i < 50; ++i) c.RunEffectNoDraw(0);
  EXPECT_EQ(c.m_Effect.nEffect, 5) << "a kind-0 definition never ends";
  c.m_Effect.Start(0, 0, 0);
  EXPECT_EQ(c.m_Effect.Kind(), 0);
}

// ---- the death sequence ----

struct DyingCase {
  const char* why;
  // Set: the sequence ends together with the effect. Clear: one more second is counted once no
  // effect is running.
  int bEndsWithEffect;
  int nEffect;  // 1 runs 7 frames
  int bFrozen;
  int nEndCall;  // the call of DrawDying that gives 1
};

// Without an effect 60 draws are counted and the 61st reports the end. With one, the effect takes
// 7 draws and the second starts only after it, so 7 + 61 = 68. Frozen draws advance neither the
// effect nor the count, so the sequence waits however often it is drawn.
TEST_F(CharaEffectTest, DeathSequenceEnds) {
  const DyingCase cases[] = {
      {"no effect: one second after, on the 61st draw", 0, 0, 0, 61},
      {"no effect, frozen: the count stands", 0, 0, 1, kNever},
      {"an effect, then one second", 0, 1, 0, 68},
      {"ending with the effect, none running: at once", 1, 0, 0, 1},
      {"ending with the effect: on its last frame", 1, 1, 0, 7},
      {"ending with the effect, frozen: never", 1, 1, 1, kNever},
  };
  DDSURFACEDATA nowhere;  // no back end: the drawing draws nothing
  for (const DyingCase& k : cases) {
    // A new character for each case, because the count and the effect's progress are kept in the
    // character.
    cCharaBase c;
    c.m_bDead = 1;
    c.m_bDeathEndsWithEffect = k.bEndsWithEffect;
    c.m_Effect.Start(k.nEffect, 0, 0);
    int ended = kNever;
    // Stops at the first call that reports the end; 200 calls leave ample room above the longest
    // case, 68.
    for (int call = 1; call <= 200 && ended == kNever; ++call)
      if (c.DrawDying(nowhere, k.bFrozen)) ended = call;
    EXPECT_EQ(ended, k.nEndCall) << k.why;
  }
}

// The limit itself counts as low. As a plain number, 3 of 10 is low at threshold 3 and 4 is not.
// As a percentage, 3 of 10 is 30 % and low at threshold 30, while 4 of 10 is 40 % and is not.
TEST(CharaStatus, LowTestOfTheGauges) {
  cSysMenuItem plain;
  plain.nLowThreshold = 3;
  cSysMenuItem percent = plain;
  percent.bLowPercent = 1;
  percent.nLowThreshold = 30;
  EXPECT_EQ(CompareCharaStatus(plain, 3, 10), 1);
  EXPECT_EQ(CompareCharaStatus(plain, 4, 10), 0);
  EXPECT_EQ(CompareCharaStatus(percent, 3, 10), 1);
  EXPECT_EQ(CompareCharaStatus(percent, 4, 10), 0);
  // With a maximum of 0 there is no percentage to work out, so this case has to be answered before
  // any division.
  EXPECT_EQ(CompareCharaStatus(percent, 0, 0), 0) << "no maximum: not low";
  EXPECT_EQ(CompareCharaStatus(percent, 5, 0), 0);
  // The height of the accessory image selects the layout. An image of 208 rows ends at row 207, so
  // gauge rows starting at 208 need at least one row more; up to that height they start at 128.
  EXPECT_EQ(GaugeRowsFor(208).nBase, 128);
  EXPECT_EQ(GaugeRowsFor(209).nBase, 208);
  EXPECT_EQ(GaugeRowsFor(209).nStep, 2);
}

// ---- pixels (Direct3D, 32 bits) ----

constexpr std::uint32_t kBack = 0xFF0000F0u;
constexpr std::uint32_t kClear = 0;  // a transparent texel of a keyed surface

class CharaDrawPixelTest : public testing::Test, public WorldFixture {
 protected:
  void SetUp() override {
    SetAutomationAnswers({});
    ASSERT_TRUE(StartTestBackEnd({true, 32, 1}));
  }
  void TearDown() override {
    // Surfaces are released before the back end that made them is stopped. The g_SD entries are
    // global and would otherwise still hold this test's surfaces in the next one.
    for (int i : fixed) DDReleaseSurface(&g_SD[static_cast<std::size_t>(i)]);
    for (DDSURFACEDATA& s : made) DDReleaseSurface(&s);
    StopTestBackEnd();
  }
  // Sets up one of the global surfaces the drawing code finds by its index, and notes the index
  // for TearDown. It starts fully transparent, so a test paints only the texels it wants to see.
  DDSURFACEDATA& Fixed(int index, int w, int h, int key) {
    fixed.push_back(index);
    DDSURFACEDATA& s = g_SD[static_cast<std::size_t>(index)];
    EXPECT_TRUE(DDCreateSurface(s, w, h, key, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
    Fill(s, 0, 0, w, h, kClear);
    return s;
  }
  // The list keeps its elements in place as it grows, so a reference returned here stays valid
  // when further targets are made.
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
  // The top byte is dropped, so expected values are compared with kBack masked in the same way.
  static std::uint32_t At(DDSURFACEDATA& s, int x, int y) { return Pix(s).Get(x, y) & 0xFFFFFFu; }
  // The pixels of row y from x on, n of them.
  static std::vector<std::uint32_t> Row(DDSURFACEDATA& s, int x, int y, int n) {
    std::vector<std::uint32_t> out;
    for (int i = x; i < x + n; ++i) out.push_back(At(s, i, y));
    return out;
  }

  ScopedGameFolder folder;
  std::vector<int> fixed;
  std::list<DDSURFACEDATA> made;
};

// Character sheet 0: surface 22 faces left, 23 right. Frame 1 of picture 0
// is one colour per sheet with a transparent left column; frame 0 differs.
TEST_F(CharaDrawPixelTest, PlainCharacterByFacing) {
  DDSURFACEDATA& left = Fixed(22, 64, 32, 1);
  DDSURFACEDATA& right = Fixed(23, 64, 32, 1);
  Fill(left, 0, 0, 32, 32, 0xFF000001u);
  // Frame 1 is the cell from x = 32 to 63. Filling from 33 leaves its first column clear, while
  // frame 0 has another colour, so a wrong cell, a wrong sheet and a lost colour key each give a
  // different pixel.
  Fill(left, 33, 0, 31, 32, 0xFF000002u);
  Fill(right, 0, 0, 32, 32, 0xFF000003u);
  Fill(right, 33, 0, 31, 32, 0xFF000004u);
  const struct {
    int bFacingRight;
    std::uint32_t want;
  } cases[] = {{0, 0x000002u}, {1, 0x000004u}};
  for (const auto& k : cases) {
    DDSURFACEDATA& target = Target();
    cCharaBase c;
    c.m_Def.nGraphicSource = 1;
    c.nGraphic = 0;
    // The animation value is the number of the frame drawn: 1 selects the second 32-dot cell of
    // the sheet.
    c.anime.vecAnimes = {Steps({{1, 10, 0}, {kAnimeStepLoop, 0, 1}})};
    c.anime.SetAnime(0, 1);
    c.dX = 100;
    c.dY = 60;
    c.geom.nRectW = c.geom.nRectH = c.geom.nBaseRectW = c.geom.nBaseRectH = 32;
    c.bFacingRight = k.bFacingRight;
    c.DrawWithEffect(target, 1);
    // The drawing works out the screen place from dX and dY and stores it in geom; the gauges,
    // parts and view mask are placed from these fields.
    EXPECT_EQ(c.geom.nScrX1, 100);
    EXPECT_EQ(At(target, 100, 60), kBack & 0xFFFFFFu) << "the transparent column shows the background";
    EXPECT_EQ(At(target, 101, 60), k.want) << k.bFacingRight;
    // The last pixel of the picture: 100 + 32 - 1 = 131 and 60 + 32 - 1 = 91. One dot further
    // right or down must still be background.
    EXPECT_EQ(At(target, 131, 91), k.want) << k.bFacingRight;
    EXPECT_EQ(At(target, 132, 91), kBack & 0xFFFFFFu);
    EXPECT_EQ(At(target, 131, 92), kBack & 0xFFFFFFu);
    c.m_Def.bTransparent = 1;
    // A fresh surface is needed, since the first target already holds the picture.
    DDSURFACEDATA& hidden = Target();
    c.DrawWithEffect(hidden, 1);
    EXPECT_EQ(At(hidden, 101, 60), kBack & 0xFFFFFFu) << "a transparent character is not drawn";
  }
}

// Accessory rows (an image of 200 rows: base 128, 16 apart): frame, fill,
// low fill, loss, gain, each in its own colour.
constexpr std::uint32_t kFrame = 0x10, kFill = 0x20, kLow = 0x30, kLoss = 0x40, kGain = 0x50;

struct GaugeCase {
  const char* why;
  // The change of nDelta is applied on top of nStartHp, so 10 and -5 leave 5 of 10 to be shown.
  int nMax, nStartHp, nDelta, nThreshold;
  int bSp;
  int nDraws;                                        // drawn this often before the row is read
  std::vector<std::pair<int, std::uint32_t>> spans;  // {width, colour} from the gauge's left
};

// The gauge is 50 dots wide, so with a maximum of 10 one point is 5 dots. Going from 5 to 7 fills
// 35 dots, of which the last 10 are shown as gain, and the remaining 15 show the frame. After a
// loss, the lost part is shown beyond the fill.
TEST_F(CharaDrawPixelTest, GaugeFillAndChange) {
  DDSURFACEDATA& accessory = Fixed(49, 128, 200, 1);
  const std::uint32_t rows[] = {kFrame, kFill, kLow, kLoss, kGain};
  // HP rows start at column 0 and SP rows at column 64 of the accessory image.
  for (int column : {0, 64})
    for (int r = 0; r < 5; ++r) Fill(accessory, column, 128 + 16 * r, 50, 2, 0xFF000000u | rows[r]);
  const GaugeCase cases[] = {
      {"loss of half: fill 25, then the 25 dots lost", 10, 10, -5, 0, 0, 1, {{25, kFill}, {25, kLoss}}},
      {"gain of 2 to 7: the last 10 of 35 dots", 10, 5, 2, 0, 0, 1, {{25, kFill}, {10, kGain}, {15, kFrame}}},
      {"low: the low row", 10, 10, -5, 5, 0, 1, {{25, kLow}, {25, kLoss}}},
      {"after 60 frames the change has gone", 10, 10, -5, 0, 0, 61, {{25, kFill}, {25, kFrame}}},
      {"SP: the same, from its own column", 10, 10, -5, 0, 1, 1, {{25, kFill}, {25, kLoss}}},
      {"no maximum: no gauge", 0, 0, -5, 0, 0, 1, {{50, kBack & 0xFFFFFFu}}},
  };
  // The status items are global settings; they are kept here and put back at the end so that other
  // tests find them unchanged.
  const std::vector<cSysMenuItem> savedItems = g_SystemData.vecStatusItems;
  for (const GaugeCase& k : cases) {
    g_SystemData.vecStatusItems.assign(5, cSysMenuItem());
    // Item 2 holds the low threshold for HP and item 3 the one for SP.
    g_SystemData.vecStatusItems[k.bSp ? 3 : 2].nLowThreshold = k.nThreshold;
    cCharaBase c;
    c.geom.nScrX1 = 100;
    c.geom.nScrY1 = 50;
    c.geom.nRectW = 32;
    (k.bSp ? c.m_Def.nMaxSP : c.m_Def.nMaxHP) = k.nMax;
    (k.bSp ? c.m_nSp : c.m_nHp) = k.nStartHp;
    // The change has to go through AddHp or AddSp. Writing the field directly, as is done for the
    // start value, gives the gauge no loss or gain to show.
    if (k.bSp)
      c.AddSp(k.nDelta, 1);
    else
      c.AddHp(k.nDelta, 1, 1);
    DDSURFACEDATA& target = Target();
    // The draws themselves count down the time a change is shown, so 61 draws on one surface stand
    // for 61 frames, and the last one is what is read.
    for (int i = 0; i < k.nDraws; ++i) k.bSp ? c.DrawSpGauge(target) : c.DrawHpGauge(target);
    // The gauge is centred on the rectangle: 100 + 32 / 2 - 50 / 2 = 91. HP covers rows 47 and 48
    // and SP rows 43 and 44, so the two gauges do not overlap.
    const int x = 100 + 16 - 25, y = 50 - (k.bSp ? 7 : 3);
    std::vector<std::uint32_t> want;
    for (const auto& [width, colour] : k.spans) want.insert(want.end(), static_cast<std::size_t>(width), colour);
    EXPECT_EQ(Row(target, x, y, 50), want) << k.why;
    EXPECT_EQ(Row(target, x, y + 1, 50), want) << k.why;
    EXPECT_EQ(At(target, x, y + 2), kBack & 0xFFFFFFu) << k.why;
    EXPECT_EQ(At(target, x - 1, y), kBack & 0xFFFFFFu) << k.why;
  }
  g_SystemData.vecStatusItems = savedItems;
}

// A filled object rectangle and a framed body box, placed from the drawing
// offsets and the box's own offsets; the colour steps every 8 draws.
TEST_F(CharaDrawPixelTest, PlayerPartsOverThePlayer) {
  g_Palette[200] = PALETTEENTRY{200, 0, 0, 0};
  g_Palette[211] = PALETTEENTRY{0, 211, 0, 0};
  // Parts name their colour by palette index. Filling two dots through the same palette and
  // reading them back gives the expected values without assuming how an entry is turned into a
  // pixel.
  DDSURFACEDATA& probe = Target();
  DDFillRect(probe, 0, 0, 1, 1, 200);
  DDFillRect(probe, 1, 0, 1, 1, 211);
  const std::uint32_t red = At(probe, 0, 0), green = At(probe, 1, 0), back = kBack & 0xFFFFFFu;
  cPlayer p;
  p.m_Def.bTransparent = 1;  // the picture is another test's
  p.geom.nScrX1 = 96;
  p.geom.nScrY1 = 55;
  p.geom.nOffX = 4;
  p.geom.nOffY = 5;
  p.m_BodyBox.nOffX = 2;
  p.m_BodyBox.nOffY = 3;
  // The first part goes to 96 + 4 = 100, 55 + 5 = 60. The second adds the body box offsets and
  // goes to 102, 63. Its cycle of 15 gives the colour 210 + 15 / 8 = 211, the green set above; the
  // third is hidden.
  p.m_Parts = {{0, 1, 200, 0, 0, 4, 2, 0}, {1, 2, 210, 0, 0, 4, 3, 15}, {3, 0, 220, 0, 0, 9, 9, 0}};
  DDSURFACEDATA& target = Target();
  p.DrawParts(target, 1);
  using Px = std::vector<std::uint32_t>;
  // The rows are read from one dot before the part to one dot after it, so a part that is too wide
  // or shifted sideways shows up as well.
  EXPECT_EQ(Row(target, 99, 60, 6), (Px{back, red, red, red, red, back}));
  EXPECT_EQ(Row(target, 99, 61, 6), (Px{back, red, red, red, red, back}));
  EXPECT_EQ(Row(target, 100, 62, 7), (Px{back, back, back, back, back, back, back}));
  EXPECT_EQ(Row(target, 101, 63, 6), (Px{back, green, green, green, green, back}));
  // The middle row of the framed box is open: only its left and right edges are drawn and the
  // background shows between them.
  EXPECT_EQ(Row(target, 101, 64, 6), (Px{back, green, back, back, green, back}));
  EXPECT_EQ(Row(target, 101, 65, 6), (Px{back, green, green, green, green, back}));
  EXPECT_EQ(At(target, 102, 66), back);
  EXPECT_EQ(p.m_Parts[0].nX, 100);
  EXPECT_EQ(p.m_Parts[1].nY, 63);
  // The colour is taken from the cycle before it is counted on: this draw used 15 and leaves 16
  // for the next.
  EXPECT_EQ(p.m_Parts[1].nCycle, 16);
  EXPECT_EQ(p.m_Parts[2].nCycle, 0) << "a hidden part keeps its cycle";
}

// The window is the 640 x 480 part of the mask laid over the screen. The player's centre is 300 +
// 16 = 316, so the hole falls on it with 688 - 316 = 372 and 528 - 216 = 312. Looking ahead moves
// the hole 32 dots: 340 to the right, 404 to the left. At the borders the origin is held between 0
// and 1376 - 640 = 736, or 1056 - 480 = 576 downwards.
TEST(CharaViewMask, WindowFollowsThePlayerAndStaysInsideTheMask) {
  // Sight 48: the mask is 1376 x 1056, its hole at (688, 528).
  const struct {
    const char* why;
    int nShape, nX, nY, nFacing;
    int nSx, nSy;
  } cases[] = {
      {"circle: the hole on the rectangle's centre", 1, 300, 200, 1, 372, 312},
      {"ahead facing right", 2, 300, 200, 1, 340, 312},
      {"ahead facing left", 4, 300, 200, -1, 404, 312},
      {"square, centred", 3, 300, 200, -1, 372, 312},
      {"held at the mask's left and top", 1, 700, 600, 1, 0, 0},
      {"held at its right and bottom", 1, -100, -100, 1, 736, 576},
  };
  for (const auto& k : cases) {
    int sx = 0, sy = 0;
    ViewMaskOrigin(k.nShape, 48, k.nX, k.nY, 32, 32, k.nFacing, sx, sy);
    EXPECT_EQ(sx, k.nSx) << k.why;
    EXPECT_EQ(sy, k.nSy) << k.why;
  }
}

// The mask (surface 65) is transparent but for its hole's centre pixel,
// which lands ahead of the player for shape 2.
TEST_F(CharaDrawPixelTest, ViewMaskOverTheScreen) {
  DDSURFACEDATA& mask = Fixed(65, 1376, 1056, 1);
  // A single opaque pixel at the hole's centre makes the mask's place readable: it appears on the
  // screen at 688 less the window's left edge.
  Pix(mask).Set(688, 528, 0xFF000077u);
  const struct {
    int nShape, nFacingRight;
    // Worked out from the window's left edge: 688 - 372 = 316 for the circle, 688 - 340 = 348
    // ahead to the right and 688 - 404 = 284 ahead to the left.
    int nMarkX;  // -1: nothing drawn
  } cases[] = {{0, 1, -1}, {1, 1, 316}, {2, 1, 348}, {2, 0, 284}};
  for (const auto& k : cases) {
    DDSURFACEDATA& target = Target();
    cPlayer p;
    p.m_Def.nViewShape = static_cast<std::int8_t>(k.nShape);
    p.m_nSight = 48;
    p.geom.nScrX1 = 300;
    p.geom.nScrY1 = 200;
    p.geom.nRectW = p.geom.nRectH = 32;
    p.bFacingRight = k.nFacingRight;
    p.DrawViewMask(target);
    if (k.nMarkX < 0) {
      // Looks at the place where the circle would put its mark, so a mask drawn by mistake for
      // shape 0 would be found.
      EXPECT_EQ(At(target, 316, 216), kBack & 0xFFFFFFu) << "shape 0 draws no mask";
      continue;
    }
    EXPECT_EQ(At(target, k.nMarkX, 216), 0x77u) << k.nShape << "/" << k.nFacingRight;
    EXPECT_EQ(At(target, k.nMarkX + 1, 216), kBack & 0xFFFFFFu) << "the rest is transparent";
  }
}

}  // namespace
