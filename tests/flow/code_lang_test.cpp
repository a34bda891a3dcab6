// The code command's expression language: values of statements in both
// modes of the right-operand switch, every status and game value read and
// written with its clamp and side effects, the error boxes of malformed
// statements, and the byte-string helpers it shares.
#include "flow/code_lang.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/error_box.h"
#include "data/command_labels.h"
#include "data/flow_data.h"
#include "data/system_data.h"
#include "flow/code_text.h"
#include "flow/flow_step.h"
#include "flow/item_commands.h"
#include "tests/flow/flow_fixture.h"
#include "world/flow_run.h"
#include "world/player.h"

namespace {

// Claims full screen so that error boxes come here rather than to a real window, keeps their texts
// in the order shown and answers OK at once, so no test waits for a user. A caption other than the
// error caption fails the running test.
class RecordingBoxes final : public IFullScreenBoxes {
 public:
  bool InFullScreen() const override { return true; }
  int Show(const char* text, const char* caption, UINT) override {
    EXPECT_STREQ(caption, kErrorCaption);
    shown.emplace_back(text);
    return IDOK;
  }
  // Tests compare this whole list with the texts they expect, so an extra, missing or reordered
  // box fails them.
  std::vector<std::string> shown;
};

using Boxes = std::vector<std::string>;

class CodeLangTest : public FlowFixture {
 protected:
  RecordingBoxes boxes;

  // The installed pointer leads into this fixture, so it must not outlive it. The destructor's
  // body takes it out again before the member `boxes` is destroyed.
  CodeLangTest() {
    InstallFullScreenBoxes(&boxes);
    Reset();
  }
  ~CodeLangTest() override { InstallFullScreenBoxes(nullptr); }

  // C: HP 95 of 100, SP 40 of 50, v1 = 77, v2 = 4; its target in slot 1
  // with HP 30; C5 = 10, S2 = 0, three lives; no boxes yet.
  void Reset() {
    Init(self, Def());
    Init(target, Def());
    self.nCtrl = target.nCtrl = 1;
    // All slots are emptied before the first is filled, so tg2 to tg4 name no character unless a
    // test sets them after its Reset().
    self.m_Targets.assign(cCharaBase::kTargetSlots, nullptr);
    self.m_Targets[0] = &target;
    self.m_nHp = 95;
    self.m_nSp = 40;
    target.m_nHp = 30;
    // These two values double as markers: a v1 still at 77 or a v2 still at 4 shows that a
    // statement stored nothing there.
    CharaVar(self, 1) = 77;
    CharaVar(self, 2) = 4;
    records.save.vecCommonVars.assign(kCommonVarCount, 0);
    CommonVar(5) = 10;
    world.m_StageVars.assign(World::kStageVars, 0);
    records.save.nLives = 3;
    records.save.nTotalScore = 0;
    world.bNoTimeLimit = 0;
    world.nTimeLeft = 100;
    records.stage.bAutoScrollX = records.stage.bAutoScrollY = 1;
    records.stage.nAutoScrollSpeedX = records.stage.nAutoScrollSpeedY = 0;
    maskScreens.nMaskRebuilds = 0;
    engine.BeginFlowWalk(self);
    boxes.shown.clear();
  }
  // Gives 1 when the statement ran without an error, even if it stored nothing, and 0 when it
  // failed. keepRight is the right-operand switch; left out, the plain mode runs.
  int Exec(const std::string& code, int keepRight = 0) { return ExecCode(engine, code, self, CodeSwitches{keepRight}); }
  std::int32_t V(int n) { return CharaVar(self, n); }
  // The value the world's generator gives next for [lo, hi].
  int NextRandom(int lo, int hi) const {
    // Draws from a copy, so the world's generator stays where it is and the code under test gets
    // the same number. The span is worked in 64 bits because INT_MIN to INT_MAX holds 4294967296
    // values, too many for an int.
    GameRandom r = world.m_Rng;
    return static_cast<int>(lo + r.Next() % (std::int64_t{hi} - lo + 1));
  }
};

// ---- values ----

TEST_F(CodeLangTest, StatementsStoreTheirValueInBothModesOfTheRightOperandSwitch) {
  // Off and On are what v1 and v2 hold afterwards with the switch at 0 and at 1. For "10 - 3 - 2"
  // with it on, the operands 10 3 2 become 7 3 2, then 3 - 2 makes them 7 1 2, and the assignment
  // takes the 7 beside it. With it off, 7 replaces both operands and 7 - 2 gives 5.
  struct Case {
    const char* code;
    std::int32_t v1Off, v2Off;
    std::int32_t v1On, v2On;
  } const cases[] = {
      {"my.v1 = 1 + 2 * 3", 7, 4, 7, 4},
      {"my.v1 = (1 + 2) * 3", 9, 4, 9, 4},
      {"my.v1 = -7 / 2", -3, 4, -3, 4},
      {"my.v1 = -7 % 2", -1, 4, -1, 4},
      {"my.v1 = 7 % -2", 1, 4, 1, 4},
      // With the switch on, each result goes before its right operand, and
      // the next operator takes that operand.
      {"my.v1 = 10 - 3 - 2", 5, 4, 7, 4},
      {"my.v1 = 2 * 3 + 1", 7, 4, 6, 4},
      {"my.v1 = 12 / 2 * 3", 18, 4, 6, 4},
      {"my.v1 = 65536 * 65537 - 65000", 536, 4, 65536, 4},  // the product wraps to 65536
      {"my.v1 = (my.v2 = 7) + 1", 8, 7, 8, 7},
      {"my.v1 = (0 - 5) * 2", -10, 4, -10, 4},
      {"my.v1 = 3 - (0 - 5)", 8, 4, 8, 4},  // "3 - -5"
      {"my.v1 = (1 + 2)5", 35, 4, 35, 4},   // the value joins its token
      {"my.v1 = 2(3)", 2, 4, 2, 4},         // no function: a constant
      {"my.v1 = -(3)", 0, 4, 0, 4},
      {"my.v1 = ((((5))))", 5, 4, 5, 4},
      {"my.v1 = 1 + 2)", 3, 4, 3, 4},  // a lone ')' is only part of a token
      {"my.v1 = rand(5, 5)", 5, 4, 5, 4},
      // Wrapping in 32 bits, saturating numbers, then the clamp.
      {"my.v1 = 2147483647 + 1", -999999, 4, -999999, 4},
      {"my.v1 = -2147483648 / -1", -999999, 4, -999999, 4},
      {"my.v1 = -2147483648 % -1", 0, 4, 0, 4},
      {"my.v1 = 99999999999 - 99999999999", 0, 4, 0, 4},
      {"my.v1 = 99999999999", 999999, 4, 999999, 4},
      {"my.v2 = 2000000", 77, 999999, 77, 999999},
      {"my.v1 = \t5", 5, 4, 5, 4},  // atoi skips the tab
      // Prefixes and dots.
      {"my.v1 = 1.5", 5, 4, 5, 4},
      {"my.v1 = xx.v2", 4, 4, 4, 4},  // a term was read: the unknown prefix is dropped
      {"v1 = v2 * 2", 8, 4, 8, 4},
      // Tokens that are not what they look like: nothing is stored.
      {"my.v1=5", 77, 4, 77, 4},
      {"my.v1\t= 5", 77, 4, 77, 4},
      {"my.v1 =(1 + 2)", 77, 4, 77, 4},
      {"", 77, 4, 77, 4},
      {"   ", 77, 4, 77, 4},
  };
  for (const Case& c : cases) {
    for (int keep : {0, 1}) {
      // Needed before each mode as well as each statement: a v2 left at 999999 by one row would
      // change the result of a later row that reads it.
      Reset();
      SCOPED_TRACE(std::string(c.code) + (keep ? " (keep right)" : " (plain)"));
      EXPECT_EQ(Exec(c.code, keep), 1);
      EXPECT_EQ(V(1), keep ? c.v1On : c.v1Off);
      EXPECT_EQ(V(2), keep ? c.v2On : c.v2Off);
      EXPECT_TRUE(boxes.shown.empty());
    }
  }
}

// Assignments run from left to right. The first one stores v2's 4 into v1 in both modes. In the
// plain mode only that value is left for the second "=", and a value cannot be stored into; with
// the switch on v2 itself is still there and takes the 5.
TEST_F(CodeLangTest, ASecondAssignmentTakesTheKeptRightOperandOrFails) {
  EXPECT_EQ(Exec("my.v1 = my.v2 = 5", 0), 0);
  EXPECT_EQ(V(1), 4);
  EXPECT_EQ(V(2), 4);
  EXPECT_EQ(boxes.shown, Boxes{"代入先が不正です！"});
  Reset();
  EXPECT_EQ(Exec("my.v1 = my.v2 = 5", 1), 1);
  EXPECT_EQ(V(1), 4);
  EXPECT_EQ(V(2), 5);
  EXPECT_TRUE(boxes.shown.empty());
  // Either way a computed left side fails, after the first store.
  for (int keep : {0, 1}) {
    Reset();
    EXPECT_EQ(Exec("my.v1 = 1 + 2 = 3", keep), 0);
    EXPECT_EQ(V(1), 3);
    EXPECT_EQ(boxes.shown, Boxes{"代入先が不正です！"});
  }
}

TEST_F(CodeLangTest, AStatementsValueIsItsLastOperationOrItsLastTerm) {
  struct Case {
    const char* code;
    std::int32_t off, on;
  } const cases[] = {
      // With the switch on, 3 - 2 is the last operation; adjacent operands
      // give the last one read; a store gives the clamped value.
      {"1 + 2 * 3", 7, 7}, {"10 - 3 - 2", 5, 1},      {"my.v1 = 3", 3, 3}, {"my.v2", 4, 4},
      {"1 2 3", 3, 3},     {"my.hp = 500", 100, 100}, {"", 0, 0},
  };
  for (const Case& c : cases) {
    for (int keep : {0, 1}) {
      Reset();
      SCOPED_TRACE(c.code);
      // Evaluates directly because ExecCode tells only whether the statement worked, not its
      // value. For "10 - 3 - 2" with the switch on that value is 1, although an assignment in
      // front would have stored 7.
      cCodeEval eval(engine, self, CodeSwitches{keep});
      EXPECT_EQ(eval.EvalCodeParen(c.code), keep ? c.on : c.off);
      EXPECT_FALSE(eval.Failed());
    }
  }
}

TEST_F(CodeLangTest, RandDrawsOnceFromTheWorldsGeneratorBetweenItsSortedArguments) {
  struct Case {
    const char* code;
    int lo, hi;
  } const cases[] = {
      {"my.v1 = rand(3, 1)", 1, 3},
      {"my.v1 = rand(1,,2)", 1, 2},  // the empty argument is not counted
      {"my.v1 = rand(-10, 10) * 1", -10, 10},
      {"my.v1 = rand((2 + 3), 9)", 5, 9},
      {"my.v1 = rand(-2147483648, 2147483647)", INT_MIN, INT_MAX},
  };
  for (const Case& c : cases) {
    Reset();
    SCOPED_TRACE(c.code);
    world.m_Rng.Seed(12345);
    // The expected number must be taken before Exec, which moves the world's generator on.
    const int want = NextRandom(c.lo, c.hi);
    // The state after exactly one draw, again found on a copy. Comparing it later catches a second
    // draw even when the stored number happens to be right.
    const std::uint32_t after = [&] {
      GameRandom r = world.m_Rng;
      r.Next();
      return r.State();
    }();
    EXPECT_EQ(Exec(c.code), 1);
    // The draw itself may be any 32-bit number in the last row, but a character variable holds no
    // more than six digits either way.
    EXPECT_EQ(V(1), std::clamp(want, -999999, 999999));
    EXPECT_EQ(world.m_Rng.State(), after) << "one draw";
  }
  // Nested calls draw inner first.
  Reset();
  world.m_Rng.Seed(7);
  GameRandom r = world.m_Rng;
  // One copy gives both draws, so its state at the end is also the state expected of the world.
  // The first result is the lower bound of the second: an inner 4 leaves 4 to 10, seven values,
  // for the outer call.
  const int inner = 1 + r.Next() % 6;
  const int outer = inner + r.Next() % (10 - inner + 1);
  EXPECT_EQ(Exec("my.v1 = rand(rand(1, 6), 10)"), 1);
  EXPECT_EQ(V(1), outer);
  EXPECT_EQ(world.m_Rng.State(), r.State());
}

TEST_F(CodeLangTest, PrefixesChooseTheObjectOfTheNextTokenTheLastOneCounting) {
  cPlayer& hero = world.Hero();
  // Reset() does not touch the hero, so his variables get their room here. They also keep their
  // values from row to row, which is why each row that stores into him uses another variable
  // number.
  hero.m_CharaVars.assign(cCharaBase::kCharaVars, 0);
  struct Case {
    const char* code;
    std::function<std::int32_t()> stored;
  } const cases[] = {
      {"tg.v1 = 5", [&] { return CharaVar(target, 1); }},
      {"tg1.v2 = 5", [&] { return CharaVar(target, 2); }},
      {"tg2.v3 = 5", [&] { return CharaVar(hero, 3); }},
      {"tg3.v4 = 5", [&] { return CharaVar(target, 4); }},
      {"tg4.v5 = 5", [&] { return CharaVar(hero, 5); }},
      {"pl.v6 = 5", [&] { return CharaVar(hero, 6); }},
      {"tg.my.v7 = 5", [&] { return CharaVar(self, 7); }},
      {"my.tg.v8 = 5", [&] { return CharaVar(target, 8); }},
      {"sys.C5 = 5", [&] { return CommonVar(5); }},
      {"tg.S2 = 5", [&] { return StageVar(2); }},
      {"my.v3 = tg.hp / 6", [&] { return CharaVar(self, 3); }},
  };
  for (const Case& c : cases) {
    Reset();
    // Must follow Reset(), which clears the slots. Index 0 is the slot that both "tg." and "tg1."
    // name.
    self.m_Targets = {&target, &hero, &target, &hero};
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Exec(c.code), 1);
    EXPECT_EQ(c.stored(), 5);
    EXPECT_TRUE(boxes.shown.empty());
  }
}

// The statements build on each other without a Reset() between them: C5 goes from 10 to 11, 11 *
// -1000000 is clamped to -999999 in S999, and the later sum is 3 from S2 plus 11 from C5.
TEST_F(CodeLangTest, VariablesAreTheCommonAndStageLists) {
  EXPECT_EQ(Exec("C5 = C5 + 1"), 1);
  EXPECT_EQ(CommonVar(5), 11);
  EXPECT_EQ(Exec("S2 = 3"), 1);
  EXPECT_EQ(StageVar(2), 3);
  EXPECT_EQ(Exec("S999 = C5 * -1000000"), 1);
  EXPECT_EQ(StageVar(999), -999999);
  EXPECT_EQ(Exec("my.v1 = S+2 + C05"), 1);  // the number reads like atoi
  EXPECT_EQ(V(1), 14);
  // Only the upper-case prefixes name variables; "c5" is a constant 0.
  EXPECT_EQ(Exec("my.v1 = c5"), 1);
  EXPECT_EQ(V(1), 0);
}

// ---- statuses and game values ----

TEST_F(CodeLangTest, EveryStatusReadsSignedAndWritesClampedIntoItsRange) {
  struct Case {
    const char* name;
    std::function<void(std::int32_t)> set;
    std::function<std::int32_t()> get;
    std::int32_t sample;  // stored directly, then read by the code
    std::int32_t lo, hi;  // what writing far below and far above stores
  };
  // Makes the setter and getter for one variable of the target. The number is copied into both
  // functions because they are called long after this call has ended.
  auto var = [&](int n) {
    return std::make_pair(std::function<void(std::int32_t)>([&, n](std::int32_t v) { CharaVar(target, n) = v; }),
                          std::function<std::int32_t()>([&, n] { return CharaVar(target, n); }));
  };
  std::vector<Case> cases;
  const char* varNames[] = {"v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8"};
  for (int n = 1; n <= 8; ++n) {
    auto [set, get] = var(n);
    cases.push_back({varNames[n - 1], set, get, -123456, -999999, 999999});
  }
// Expands to two initializers, the setter and the getter of a row. The setter casts to the field's
// own type; the braces in the getter refuse to compile for a type whose values might not fit 32
// signed bits.
#define FIELD(expr) [&](std::int32_t v) { expr = static_cast<decltype(expr)>(v); }, [&] { return std::int32_t{expr}; }
  cases.insert(cases.end(), {
                                {"hp", FIELD(target.m_nHp), 30, 0, 100},  // up to its own maximum HP
                                {"sp", FIELD(target.m_nSp), 20, 0, 50},
                                {"mhp", FIELD(target.m_Def.nMaxHP), 150, 1, 999999},
                                {"msp", FIELD(target.m_Def.nMaxSP), 60, 1, 999999},
                                {"cid", FIELD(target.m_Def.nCharaId), -5, 0, 99},
                                {"z", FIELD(target.m_Def.nZ), -2, 0, 7},
                                {"mark", FIELD(target.m_Def.nMark), -3, 0, 119},
                                {"sight", FIELD(target.m_Def.nViewRange), -1, 0, 40},
                                {"power", FIELD(target.m_Def.nBodyPower), -500, -999999, 999999},
                                {"imp", FIELD(target.m_Def.nBodyImpact), -7, -20, 20},
                                {"def", FIELD(target.m_Def.nDefence), 250, 0, 999999},
                                {"impd", FIELD(target.m_Def.nImpactResist), -9, 0, 20},
                                {"stop", FIELD(target.m_Def.nStopEase), -300, 0, 200},
                                {"getsc", FIELD(target.m_Def.nScore), -42, -999999, 999999},
                            });
#undef FIELD
  // Eight variables and fourteen named statuses. A new status needs its row above and this count
  // raised.
  ASSERT_EQ(cases.size(), 22u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tg = std::string("tg.") + c.name;
    Reset();
    // Stored past the language and so past its clamp. The sample may lie outside the writable
    // range, as cid's -5 does for 0 to 99, which shows that reading does not clamp and keeps the
    // sign.
    c.set(c.sample);
    EXPECT_EQ(Exec("my.v1 = " + tg), 1);
    EXPECT_EQ(V(1), c.sample);
    // Each write starts from fresh characters, since writing one status can move another: a lower
    // mhp also pulls hp down.
    Reset();
    EXPECT_EQ(Exec(tg + " = -2000000"), 1);
    EXPECT_EQ(c.get(), c.lo);
    Reset();
    EXPECT_EQ(Exec(tg + " = 2000000"), 1);
    EXPECT_EQ(c.get(), c.hi);
    Reset();
    EXPECT_EQ(Exec(tg + " = " + std::to_string(c.lo + 1)), 1);
    EXPECT_EQ(c.get(), c.lo + 1) << "inside the range the value is stored as it is";
    EXPECT_TRUE(boxes.shown.empty());
  }
}

TEST_F(CodeLangTest, TheHpAndSpRangesAreTheMaximaWhenTheTokenIsRead) {
  // The maximum is raised after the hp token was read: the old one clamps.
  EXPECT_EQ(Exec("my.hp = (my.mhp = 500) + 0"), 1);
  EXPECT_EQ(self.m_Def.nMaxHP, 500);
  EXPECT_EQ(self.m_nHp, 500) << "the group runs before the hp token is read";
  // Within a statement every token is read before the first store.
  Reset();
  // Needs the switch on, as the second "=" would fail without it. v1 takes the old maximum 100,
  // then mhp takes 500, then hp is given 300 but keeps the limit of 100 it got when its token was
  // read.
  EXPECT_EQ(Exec("my.v1 = my.mhp = 500 my.hp = 300", 1), 1);
  EXPECT_EQ(V(1), 100);
  EXPECT_EQ(self.m_Def.nMaxHP, 500);
  EXPECT_EQ(self.m_nHp, 100) << "clamped to the maximum HP the hp token saw";
}

TEST_F(CodeLangTest, EveryGameValueReadsAndWritesClampedIntoItsRange) {
  struct Case {
    const char* name;
    // Points at the live value, so the test can plant a sample and see what a statement stored
    // without going through the language.
    std::int32_t* place;
    std::int32_t sample, lo, hi;
  } const cases[] = {
      {"time", &world.nTimeLeft, 321, 0, 999},
      {"scrlx", &records.stage.nAutoScrollSpeedX, -30, -480, 480},
      {"scrly", &records.stage.nAutoScrollSpeedY, 45, -480, 480},
      {"score", &records.save.nTotalScore, 123456, 0, 999999},
      {"life", &records.save.nLives, 7, 0, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // These values belong to the game, not to a character, so the prefix makes no difference.
    // "tg." works here because Reset() fills slot 1.
    for (const char* prefix : {"", "sys.", "tg."}) {
      Reset();
      *c.place = c.sample;
      EXPECT_EQ(Exec(std::string("my.v1 = ") + prefix + c.name), 1);
      EXPECT_EQ(V(1), c.sample);
    }
    Reset();
    EXPECT_EQ(Exec(std::string("sys.") + c.name + " = -2000000"), 1);
    EXPECT_EQ(*c.place, c.lo);
    EXPECT_EQ(Exec(std::string(c.name) + " = 2000000"), 1);
    EXPECT_EQ(*c.place, c.hi);
  }
}

TEST_F(CodeLangTest, TimeIsTheRawCounterAndInfiniteLivesStayInfinite) {
  world.bNoTimeLimit = 1;
  world.nTimeLeft = 999;
  EXPECT_EQ(Exec("my.v1 = time"), 1);
  EXPECT_EQ(V(1), 999);
  EXPECT_EQ(Exec("time = 50"), 1);
  EXPECT_EQ(world.nTimeLeft, 50);

  // A count of 999999 means infinite lives: the code reads it as 0, and a store is dropped without
  // an error.
  records.save.nLives = 999999;
  EXPECT_EQ(Exec("my.v1 = life"), 1);
  EXPECT_EQ(V(1), 0);
  EXPECT_EQ(Exec("sys.life = 5"), 1);
  EXPECT_EQ(records.save.nLives, 999999);
  EXPECT_EQ(Exec("sys.score = -4"), 1);
  EXPECT_EQ(records.save.nTotalScore, 0);
}

TEST_F(CodeLangTest, ScrollSpeedsRearmTheAutoScrollOfTheirAxis) {
  records.stage.bAutoScrollY = 0;
  // The speed is clamped to 480 before the scroll gets it, and the axis moves because Reset() left
  // its stage flag on.
  EXPECT_EQ(Exec("scrlx = 1000"), 1);
  EXPECT_EQ(records.stage.nAutoScrollSpeedX, 480);
  EXPECT_EQ(world.ScrollX.bAuto, 1);
  EXPECT_DOUBLE_EQ(world.ScrollX.dSpeed, 480 * 0.1 / kSubSteps);
  // A speed planted beforehand, so that the 0 found afterwards must come from the store, even
  // though this axis is switched off.
  world.ScrollY.dSpeed = 3;
  EXPECT_EQ(Exec("scrly = -20"), 1);
  EXPECT_EQ(records.stage.nAutoScrollSpeedY, -20);
  EXPECT_EQ(world.ScrollY.bAuto, 0) << "the stage's own flag for the axis is off";
  EXPECT_EQ(world.ScrollY.dSpeed, 0);
  // Only a store rearms it.
  world.ScrollX.dSpeed = 9;
  EXPECT_EQ(Exec("my.v1 = scrlx"), 1);
  EXPECT_EQ(world.ScrollX.dSpeed, 9);
}

// ---- side effects ----

TEST_F(CodeLangTest, OwnHpAndSpChangesStartTheirGauges) {
  EXPECT_EQ(Exec("my.hp = my.hp + 10"), 1);
  EXPECT_EQ(self.m_nHp, 100);
  EXPECT_EQ(self.m_HpGauge.nFramesLeft, 120);
  // The gauge shows the change that really took place, as a share of the maximum on a scale of 50.
  // 95 + 10 is clamped to 100, so the change is 5 and not 10, and the bar moves by 2.5.
  EXPECT_DOUBLE_EQ(self.m_HpGauge.dChange, 5 * 50.0 / 100);
  EXPECT_EQ(self.m_SpGauge.nFramesLeft, 0);

  Reset();
  EXPECT_EQ(Exec("my.sp = 10"), 1);
  EXPECT_DOUBLE_EQ(self.m_SpGauge.dChange, -30 * 50.0 / 50);
  EXPECT_EQ(self.m_HpGauge.nFramesLeft, 0);

  // A statement that changes HP and back shows nothing.
  Reset();
  // The group stores 10 and the outer assignment stores 10 + 85 = 95, the value at the start. The
  // gauge goes by HP before and after the whole statement, not by each store.
  EXPECT_EQ(Exec("my.hp = (my.hp = 10) + 85"), 1);
  EXPECT_EQ(self.m_HpGauge.nFramesLeft, 0);

  // Another character's HP is not watched.
  Reset();
  EXPECT_EQ(Exec("tg.hp = 10"), 1);
  EXPECT_EQ(target.m_HpGauge.nFramesLeft, 0);

  // After an error no gauge starts, though the store stays.
  Reset();
  // The failed group counts as 0, so the outer assignment still stores 50 + 0 before the statement
  // is reported as failed.
  EXPECT_EQ(Exec("my.hp = 50 + (1 / 0)"), 0);
  EXPECT_EQ(self.m_nHp, 50);
  EXPECT_EQ(self.m_HpGauge.nFramesLeft, 0);
}

TEST_F(CodeLangTest, MaximaPullHpAndSpIntoTheirNewRange) {
  struct Case {
    const char* code;
    std::int32_t hp, sp;  // before
    std::int32_t wantHp, wantSp;
  } const cases[] = {
      // HP and SP at least 1, and so is the maximum itself.
      {"my.mhp = 50", 80, 40, 50, 40}, {"my.mhp = 50", 0, 40, 1, 40}, {"my.mhp = 0", 80, 40, 1, 40},
      {"my.msp = 20", 80, 40, 80, 20}, {"my.msp = 60", 80, 0, 80, 1},
  };
  for (const Case& c : cases) {
    Reset();
    SCOPED_TRACE(c.code);
    self.m_nHp = c.hp;
    self.m_nSp = c.sp;
    EXPECT_EQ(Exec(c.code), 1);
    EXPECT_EQ(self.m_nHp, c.wantHp);
    EXPECT_EQ(self.m_nSp, c.wantSp);
  }
  Reset();
  self.m_nHp = 80;
  EXPECT_EQ(Exec("my.mhp = 50"), 1);
  // Scaled by the new maximum: the fall from 80 to 50 fills 30 of the 50 units, where the old
  // maximum of 100 would give only 15.
  EXPECT_DOUBLE_EQ(self.m_HpGauge.dChange, -30 * 50.0 / 50);
}

TEST_F(CodeLangTest, AnotherCharacterBelowOneHpAsksForTheDeadCheck) {
  // The order of the steps matters, as there is no Reset() between them: the two that must not ask
  // for the check come first, so the request seen at the end can only come from the last store.
  EXPECT_EQ(Exec("my.hp = 0"), 1);
  EXPECT_EQ(self.m_nHp, 0);
  EXPECT_EQ(engine.CheckDeadRequested(), 0) << "the executing character's own HP";
  EXPECT_DOUBLE_EQ(self.m_HpGauge.dChange, -95 * 50.0 / 100);
  EXPECT_EQ(Exec("tg.hp = 5"), 1);
  EXPECT_EQ(engine.CheckDeadRequested(), 0);
  EXPECT_EQ(Exec("tg.hp = 0"), 1);
  EXPECT_EQ(target.m_nHp, 0);
  EXPECT_EQ(engine.CheckDeadRequested(), 1);
}

TEST_F(CodeLangTest, SightRebuildsTheViewMasksOfAPlayerOnly) {
  cPlayer& hero = world.Hero();
  EXPECT_EQ(Exec("pl.sight = 50"), 1);
  EXPECT_EQ(hero.m_Def.nViewRange, 40);
  // The written 50 is clamped to 40 first, and the sight in use is 16 times that, 640. For a
  // character who is no player only the definition changes, and the count of rebuilds stays at 1.
  EXPECT_EQ(hero.m_nSight, 40 * 16);
  EXPECT_EQ(maskScreens.nMaskRebuilds, 1);
  EXPECT_EQ(maskScreens.pMaskHero, &hero);

  const std::int32_t sight = self.m_nSight;
  EXPECT_EQ(Exec("my.sight = 5"), 1);
  EXPECT_EQ(self.m_Def.nViewRange, 5);
  EXPECT_EQ(self.m_nSight, sight);
  EXPECT_EQ(maskScreens.nMaskRebuilds, 1);
}

TEST_F(CodeLangTest, StopEaseIsOnlyStored) {
  self.dFriction = 0.25;
  // 500 is clamped to 200 in the definition, while the friction already in use keeps its value.
  EXPECT_EQ(Exec("my.stop = 500"), 1);
  EXPECT_EQ(self.m_Def.nStopEase, 200);
  EXPECT_EQ(self.dFriction, 0.25);
}

// ---- failures ----

TEST_F(CodeLangTest, MalformedStatementsShowTheirBoxAndKeepEarlierStores) {
  // v1 and v2 are the values left behind. An error at the statement's own level stops it, so v1
  // stays 77; one inside a group or argument counts as 0 and the rest still runs, so "(5 / 0) + 1"
  // stores 1 and yet fails. The division box quotes the level being worked with inner groups
  // already replaced, hence "my.v1 = 9 / 0". In the last rows "*" is worked before both stores and
  // so prevents them, while "= =" fails only after the first.
  struct Case {
    const char* code;
    Boxes boxes;
    std::int32_t v1, v2;
  } const cases[] = {
      {"xx.hp = 1", {"オブジェクト \"xx.\" が認識できません！"}, 77, 4},
      {"my.v1 = 1.2.3", {"オブジェクト \"2.\" が認識できません！"}, 77, 4},
      {"my.xx.v1 = 3", {"オブジェクト \"xx.\" が認識できません！"}, 77, 4},
      {".v1 = 1", {"オブジェクト \".\" が認識できません！"}, 77, 4},
      {"my.v1 = 5 / 0", {"0除算が行われました！(my.v1 = 5 / 0)"}, 77, 4},
      {"my.v1 = 5 % my.v3", {"0除算が行われました！(my.v1 = 5 % my.v3)"}, 77, 4},
      {"my.v1 = 5 % 0 * 0", {"0除算が行われました！(my.v1 = 5 % 0 * 0)"}, 77, 4},
      {"my.v1 = (5 / 0) + 1", {"0除算が行われました！(5 / 0)"}, 1, 4},
      {"my.v1 = (my.v2 = 9) / 0", {"0除算が行われました！(my.v1 = 9 / 0)"}, 77, 9},
      {"my.v1 = (xx.v2) + 3", {"オブジェクト \"xx.\" が認識できません！"}, 3, 4},
      {"my.v1 = rand(4)", {"関数 rand の引数が不正です！"}, 77, 4},
      {"my.v1 = rand(1, 2, 3)", {"関数 rand の引数が不正です！"}, 77, 4},
      {"my.v1 = rand()", {"関数 rand の引数が不正です！"}, 77, 4},
      // The failed argument counts 0: rand(1, 0) takes the first draw of seed 1 (41).
      {"my.v1 = rand(1, 5 / 0)", {"0除算が行われました！( 5 / 0)"}, 1, 4},
      {"my.v1 = (1 + 2", {"\")\"が見つかりません！"}, 77, 4},
      {"my.v1 = rand(1, 2", {"\")\"が見つかりません！"}, 77, 4},
      {"5 = my.hp", {"代入先が不正です！"}, 77, 4},
      {"(my.v1) = 5", {"代入先が不正です！"}, 77, 4},
      // Operators without both operands.
      {"my.v1 = 5 +", {"演算子のエラー（未定義？）"}, 77, 4},
      {"+ 5", {"演算子のエラー（未定義？）"}, 77, 4},
      {"=", {"演算子のエラー（未定義？）"}, 77, 4},
      {"my.v1 = = 5", {"演算子のエラー（未定義？）"}, 77, 4},
      {"my.v1 = 5 + * 2", {"演算子のエラー（未定義？）"}, 77, 4},
      {"my.v2 = 6 my.v1 = * 2", {"演算子のエラー（未定義？）"}, 77, 4},
      {"my.v2 = 6 my.v1 = =", {"演算子のエラー（未定義？）"}, 77, 6},  // the first store stays
  };
  for (const Case& c : cases) {
    for (int keep : {0, 1}) {
      Reset();
      SCOPED_TRACE(std::string(c.code) + (keep ? " (keep right)" : " (plain)"));
      // Seeded for each run because one row depends on the first draw: its range is 0 to 1, and 41
      // % 2 gives the 1 it expects in v1.
      world.m_Rng.Seed(1);
      EXPECT_EQ(Exec(c.code, keep), 0);
      EXPECT_EQ(boxes.shown, c.boxes);
      EXPECT_EQ(V(1), c.v1);
      EXPECT_EQ(V(2), c.v2);
      EXPECT_EQ(self.m_nHp, 95);
    }
  }
}

TEST_F(CodeLangTest, EmptySlotsAndStatusesOfNoCharacterFailWithoutABox) {
  // An empty slot fails whatever follows its prefix, even the constant in "tg4.5" or the common
  // variable in "tg4.C5", which needs no character. "sys." names no character either, so it fails
  // for statuses and character variables.
  const char* const cases[] = {
      "tg2.hp = 0", "tg3.v1 = 5", "my.v1 = 3 + tg4.v1", "tg4.5",
      "tg4.C5 = 1", "sys.hp = 1", "sys.v1 = 1",         "my.v1 = sys.mhp",
  };
  for (const char* code : cases) {
    Reset();
    SCOPED_TRACE(code);
    EXPECT_EQ(Exec(code), 0);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(V(1), 77);
    EXPECT_EQ(CommonVar(5), 10);
    EXPECT_EQ(self.m_nHp, 95);
  }
  Reset();
  // Slot 1 is no exception once it is empty, and the character who stood there keeps his HP.
  self.m_Targets[0] = nullptr;
  EXPECT_EQ(Exec("tg.hp = 0"), 0);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(target.m_nHp, 30);
}

// ---- texts ----

TEST_F(CodeLangTest, TextsAreCutAt5119BytesAndAtTheirFirstNul) {
  // The spaces fill the text up to the limit, so the "+ 1" added behind them lies wholly in the
  // part cut off. If it were read, v1 would be 6.
  std::string code = "my.v1 = 5";
  code.resize(kCodeTextMax, ' ');
  EXPECT_EQ(Exec(code + "+ 1"), 1);
  EXPECT_EQ(V(1), 5);
  // The length is given because a plain literal would end at the inner NUL before the code under
  // test saw it. Reading on past that NUL would give 7.
  EXPECT_EQ(Exec(std::string("my.v1 = 6\0 + 1", 15)), 1);
  EXPECT_EQ(V(1), 6);
}

TEST_F(CodeLangTest, DeepGroupsAndGrowingSubstitutionsStayWithinTheText) {
  // 2500 nested groups: the whole text.
  const int depth = 2500;
  // 8 bytes of assignment, 5000 parentheses and the 2 of "C1" make 5010, inside the limit of 5119.
  std::string code = "my.v1 = " + std::string(depth, '(') + "C1" + std::string(depth, ')');
  ASSERT_LE(code.size(), kCodeTextMax);
  CommonVar(1) = -999999;
  EXPECT_EQ(Exec(code), 1);
  EXPECT_EQ(V(1), -999999);
  // Every "(C1)" of four bytes becomes "-999999" of seven.
  code = "my.v1 = 0";
  while (code.size() + 7 <= kCodeTextMax) code += " - (C1)";
  // C1 still holds -999999 from above, so each of the 730 terms adds 999999. The full sum,
  // 729999270, fits 32 bits, so the 999999 stored comes from the clamp and not from wrapping. Each
  // replacement also makes the text three bytes longer than the one passed in.
  EXPECT_EQ(Exec(code), 1);
  EXPECT_EQ(V(1), 999999);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST(CodeTextTest, StrSyncLengthCutsAtTheLimitThenAtTheFirstNul) {
  struct Case {
    std::string text;
    int length;
  } const cases[] = {
      {"", 0},
      {"abc", 3},
      {std::string("ab\0cd", 5), 2},
      {std::string(6000, 'x'), 5119},
      {std::string(5119, 'x') + '\0', 5119},
      {std::string(5150, 'x') + '\0', 5119},
      {std::string(10, 'x') + '\0' + std::string(6000, 'y'), 10},
  };
  for (const Case& c : cases) {
    // The call shortens its argument in place, so it works on a copy and the row's own text stays
    // whole for the comparison. A NUL beyond the limit plays no part, as the row with 5150 letters
    // shows.
    std::string t = c.text;
    EXPECT_EQ(StrSyncLength(t), c.length);
    EXPECT_EQ(t, c.text.substr(0, static_cast<std::size_t>(c.length)));
  }
}

// A count of -1 means up to the end, and a lower one gives nothing. A negative position uses up
// part of the count before the text begins: -2 with 4 covers positions -2 to 1 and leaves "ab",
// while -4 with 4 ends just before the first letter. The rows with INT_MAX need a position plus
// count that does not overflow.
TEST(CodeTextTest, StrMidTakesTheSubstringWithItsNegativeAndOverlongForms) {
  struct Case {
    int pos, count;
    const char* want;
  } const cases[] = {
      {1, 3, "bcd"},
      {0, 6, "abcdef"},
      {4, 10, "ef"},
      {0, 0, ""},
      {6, 1, ""},
      {10, 2, ""},
      {0, -1, "abcdef"},
      {2, -1, "cdef"},
      {-3, -1, "abcdef"},
      {9, -1, ""},
      {-2, 4, "ab"},
      {-4, 4, ""},
      {-5, 2, ""},
      {2, -2, ""},
      {-1, -2, ""},
      {INT_MIN, INT_MAX, ""},
      {INT_MIN, -1, "abcdef"},
      {INT_MAX, INT_MAX, ""},
      {3, INT_MAX, "def"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pos) + ", " + std::to_string(c.count));
    EXPECT_EQ(StrMid("abcdef", c.pos, c.count), c.want);
  }
  EXPECT_EQ(StrMid("", 0, -1), "");
}

// Leading white space is skipped, then one sign is allowed, and digits must follow it directly, so
// "- 5" and "--5" are 0. Numbers beyond 32 bits stop at the nearest limit, a case in which atoi
// itself promises nothing.
TEST(CodeTextTest, NumbersReadLikeAtoiAndSaturate) {
  struct Case {
    const char* text;
    std::int32_t want;
  } const cases[] = {
      {"", 0},
      {"abc", 0},
      {"12abc", 12},
      {" \t\n\v\f\r-12x", -12},
      {"+7", 7},
      {"0012", 12},
      {"- 5", 0},
      {"--5", 0},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"99999999999999999999", INT_MAX},
      {"-2147483648", INT_MIN},
      {"-2147483649", INT_MIN},
      {"-99999999999999999999", INT_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(AtoiSaturated(c.text), c.want) << c.text;
}

// ---- the commands ----

TEST_F(CodeLangTest, TheCodeCommandRunsItsTextWithTheSystemDatasSwitch) {
  cFlowCommand command;
  command.nKind = kCmdCode;
  command.strText = "my.v1 = 10 - 3 - 2";
  cFlowCmdRun run;
  run.pCmd = &command;
  ASSERT_NE(g_CmdExecTable[kCmdCode], nullptr);
  // The system data is shared by the whole test program, so the switch is put back after the loop.
  // Only EXPECT checks stand in between, and they do not leave the test early.
  const std::int32_t saved = g_SystemData.bCompat752;
  for (int keep : {0, 1}) {
    g_SystemData.bCompat752 = keep;
    g_CmdExecTable[kCmdCode](engine, self, run);
    EXPECT_EQ(V(1), keep ? 7 : 5);
  }
  g_SystemData.bCompat752 = saved;

  // As an item command it runs on player 1 and lets the list go on.
  cPlayer& hero = world.Hero();
  hero.m_CharaVars.assign(cCharaBase::kCharaVars, 0);
  // Item commands number their kinds lower by this offset, so the same command object is
  // renumbered before it goes to RunItemCommand.
  command.nKind = static_cast<decltype(command.nKind)>(kCmdCode - kItemKindOffset);
  command.strText = "my.v3 = 9 / 0";
  // The result is 0 for the failing statement just as for the good one after it, so a bad code
  // line shows its box without stopping the item's list.
  EXPECT_EQ(RunItemCommand(engine, hero, command), 0);
  EXPECT_EQ(boxes.shown, Boxes{"0除算が行われました！(my.v3 = 9 / 0)"});
  command.strText = "my.v3 = 9";
  EXPECT_EQ(RunItemCommand(engine, hero, command), 0);
  EXPECT_EQ(CharaVar(hero, 3), 9);
}

}  // namespace
