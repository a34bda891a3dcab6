/*
 * Runs status conditions and status operations against a small world and checks the values they
 * leave behind. Two builders, Cond and Op, fill in the raw fields and parameters, and a table case
 * pairs one with a setup step and the expected result. The case loops call Reset first, then the
 * setup, then the evaluation or command, so no case sees what the one before it wrote. The later
 * tests cover what a plain value table can't show: random draws, gauges, the dead check, hero
 * masks, friction and scrolling.
 */
#include "flow/status_ops.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "data/command_labels.h"
#include "data/flow_data.h"
#include "tests/flow/flow_fixture.h"
#include "world/flow_run.h"

namespace {

// Owner codes count from the character itself, so kTarget1 is m_Targets[0] and kTarget2 is
// m_Targets[1]. Reset fills only the first slot, which is why kTarget2 stands for an empty slot in
// the tables.
constexpr int kSelf = 0, kTarget1 = 1, kTarget2 = 2, kGame = kStatusOwnerGame;
// Kinds of variable. The tables also pass 2, which matches neither kind: a condition on it is
// false and an operation on it changes nothing.
constexpr int kCommon = 0, kStage = 1;
// Operation codes for parameter 5. kPercent takes the operand as a percentage of the current
// value, so 50 applied to a maximum SP of 50 leaves 25. It is separate from the percent flag in
// parameter 14, which turns the operand into a percentage before another operation uses it.
constexpr int kSet = 0, kAdd = 1, kSub = 2, kMul = 3, kDiv = 4, kRem = 5, kPercent = 6;

// A status condition (kind 4), built side by side.
struct Cond {
  cCond c;
  Cond() { c.nKind = 4; }
  // Category has to be called after this, because Left puts nOpA back to 0. LeftVar shares
  // nVarIndex with it, so the later of the two calls decides the index.
  Cond& Left(int owner, int status, int var = 0) {
    c.nOpA = 0;
    c.nOpC = static_cast<std::int8_t>(owner);
    c.nOpD = static_cast<std::int8_t>(status);
    c.nVarIndex = static_cast<std::int16_t>(var);
    return *this;
  }
  Cond& LeftVar(int kind, int number) {
    c.nOpA = 1;
    c.nOpB = static_cast<std::int8_t>(kind);
    c.nVarIndex = static_cast<std::int16_t>(number);
    return *this;
  }
  // Sets both the comparison and a constant right side. Random, Status and Var replace only the
  // source in nOpE and keep the comparison, so they must follow Is; calling Is last would turn the
  // right side back into a constant. In such chains the constant passed here is only a
  // placeholder.
  Cond& Is(int compare, std::int32_t constant) {
    c.nCompare = static_cast<std::int8_t>(compare);
    c.nOpE = 0;
    c.nValue = constant;
    return *this;
  }
  Cond& Random(std::int32_t lo, std::int32_t hi) {
    c.nOpE = 1;
    c.nOpF = lo;
    c.nOpG = hi;
    return *this;
  }
  Cond& Status(int owner, int status, int var = 0) {
    c.nOpE = 2;
    c.nOpH = static_cast<std::int8_t>(owner);
    c.nOpI = static_cast<std::int8_t>(status);
    c.nOpK = static_cast<std::int16_t>(var);
    return *this;
  }
  Cond& Var(int kind, int number) {
    c.nOpE = 3;
    c.nOpJ = static_cast<std::int8_t>(kind);
    c.nOpK = static_cast<std::int16_t>(number);
    return *this;
  }
  // Makes the right side a percentage of the left status's maximum: 30 against a maximum HP of 200
  // compares with 60. A status that has no maximum, such as defence, compares with 0.
  Cond& Percent() {
    c.nByteL = 1;
    return *this;
  }
  Cond& Category(int category) {
    c.nOpA = static_cast<std::int8_t>(category);
    return *this;
  }
};

// ステータスの操作 with its 18 parameters.
struct Op {
  cFlowCommand c;
  Op() {
    c.nKind = kCmdStatus;
    // Zeros are meaningful defaults: a status target, a constant operand, gauge mode 0 and all
    // flags off. A case therefore names only what differs.
    c.vecParams.assign(18, 0);
  }
  Op& P(int i, std::int32_t v) {
    c.vecParams[static_cast<std::size_t>(i)] = v;
    return *this;
  }
  // Parameter 2 holds the variable index here and the variable number in Variable, so an Op can
  // name only one target. Parameter 11 is shared in the same way by FromStatus and FromVar.
  Op& Status(int owner, int status, int var = 0) { return P(0, 0).P(3, owner).P(4, status).P(2, var); }
  Op& Variable(int kind, int number) { return P(0, 1).P(1, kind).P(2, number); }
  // Resets the operand source to the constant, so a source chosen earlier in the chain would be
  // lost. Chains that take their operand from elsewhere use By, which sets the operation alone.
  Op& Do(int op, std::int32_t constant) { return P(5, op).P(6, 0).P(7, constant); }
  Op& By(int op) { return P(5, op); }
  Op& Random(std::int32_t lo, std::int32_t hi) { return P(6, 1).P(8, lo).P(9, hi); }
  Op& FromStatus(int owner, int status, int var = 0) { return P(6, 2).P(12, owner).P(13, status).P(11, var); }
  Op& FromVar(int kind, int number) { return P(6, 3).P(10, kind).P(11, number); }
  Op& PercentFlag() { return P(14, 1); }
  Op& GaugeMode(int mode) { return P(15, mode); }
  Op& ShowGauge() { return P(16, 1); }
  Op& SkipInvincible() { return P(17, 1); }
};

class StatusOpsTest : public FlowFixture {
 protected:
  // Fresh characters, variables and game values for the next case.
  void Reset() {
    // The expected values below count on what this gives both characters: HP 100 of 100 and SP 50
    // of 50. For example, HP less 30 is expected to be 70.
    Init(self, Def());
    Init(target, Def());
    // 1 makes both characters computer-controlled, which matters for the view range: it can't be
    // read or changed for them. The case that needs a player sets nCtrl to 0 itself.
    self.nCtrl = target.nCtrl = 1;
    self.m_Targets[0] = &target;
    // Assigning the whole vector clears all the variables, so a case may use any index without
    // clearing it afterwards.
    records.save.vecCommonVars.assign(kCommonVarCount, 0);
    world.m_StageVars.assign(World::kStageVars, 0);
    records.save.nLives = 3;
    records.save.nTotalScore = 0;
    world.bNoTimeLimit = 0;
    world.nTimeLeft = 100;
    records.stage.bAutoScrollX = records.stage.bAutoScrollY = 0;
    records.stage.nAutoScrollSpeedX = records.stage.nAutoScrollSpeedY = 0;
    maskScreens.nMaskRebuilds = 0;
    engine.BeginFlowWalk(self);
  }
  // Takes the condition by value, so a random value stored during evaluation stays in the copy. A
  // test that wants to see the stored value has to call EvalStatusCondition on its own Cond.
  bool Eval(Cond cond) { return EvalStatusCondition(engine, cond.c, self); }
  void Exec(const Op& op) { ExecStatusOperation(engine, self, op.c); }
  // The value the world's generator gives next for [lo, hi].
  int NextRandom(int lo, int hi) const {
    // Draws from a copy, so the world's generator doesn't move and the code under test gets the
    // same number. The bounds must be in ascending order: for 1 to 6, a draw of 13 gives 1 + 13 %
    // 6 = 2.
    GameRandom r = world.m_Rng;
    return lo + r.Next() % (hi - lo + 1);
  }
};

// The constant is narrowed to the width of the left status before comparing: 300 equals a byte
// status of 44 because 300 - 256 = 44, and 65636 equals a 16-bit status of 100. An owner code that
// names nobody falls back to the character, while an empty target slot or an unknown status makes
// the condition false on either operator side where it is tried.
TEST_F(StatusOpsTest, ConditionsCompareTheLeftStatusWithTheRightSide) {
  using Setup = std::function<void()>;
  struct Case {
    const char* what;
    // Kept as a function because it must run after Reset; values written while the table is being
    // built would be wiped before the evaluation.
    Setup setup;
    Cond cond;
    bool want;
  } const cases[] = {
      {"HP with the percent of the maximum",
       [&] {
         // 30 percent of 200 is 60, equal to the HP, and comparison 3 accepts equality. The next
         // case raises the HP to 61 and fails, which pins the boundary.
         self.m_Def.nMaxHP = 200;
         self.m_nHp = 60;
       },
       Cond().Left(kSelf, kStatusHp).Is(3, 30).Percent(), true},
      {"HP above the percent",
       [&] {
         self.m_Def.nMaxHP = 200;
         self.m_nHp = 61;
       },
       Cond().Left(kSelf, kStatusHp).Is(3, 30).Percent(), false},
      {"SP with the percent of its maximum", [&] { self.m_nSp = 25; },
       Cond().Left(kSelf, kStatusSp).Is(0, 50).Percent(), true},
      {"a percent without a base compares with 0", [&] { self.m_Def.nDefence = 0; },
       Cond().Left(kSelf, kStatusDefence).Is(0, 50).Percent(), true},
      {"a percent without a base, status not 0", [&] { self.m_Def.nDefence = 5; },
       Cond().Left(kSelf, kStatusDefence).Is(0, 50).Percent(), false},
      {"a byte status in its width", [&] { self.m_Def.nCharaId = 44; }, Cond().Left(kSelf, kStatusCharaId).Is(0, 300),
       true},
      {"a 16-bit status in its width", [&] { self.m_Def.nStopEase = 100; },
       Cond().Left(kSelf, kStatusStopEase).Is(0, 65536 + 100), true},
      {"a negative byte", [&] { self.m_Def.nBodyImpact = -20; }, Cond().Left(kSelf, kStatusBodyImpact).Is(5, 0), true},
      {"a character variable", [&] { CharaVar(self, 8) = -7; }, Cond().Left(kSelf, kStatusCharaVar, 8).Is(0, -7), true},
      {"a target slot", [&] { target.m_nHp = 40; }, Cond().Left(kTarget1, kStatusHp).Is(0, 40), true},
      {"an empty target slot", [] {}, Cond().Left(kTarget2, kStatusHp).Is(1, 12345), false},
      {"an unknown owner is the character", [&] { self.m_nHp = 77; }, Cond().Left(7, kStatusHp).Is(0, 77), true},
      {"an unknown status", [] {}, Cond().Left(kSelf, kCharaStatusCount).Is(1, 12345), false},
      {"a common variable", [&] { CommonVar(3) = 7; }, Cond().LeftVar(kCommon, 3).Is(0, 7), true},
      {"a stage variable", [&] { StageVar(3) = -2; }, Cond().LeftVar(kStage, 3).Is(5, 0), true},
      {"another variable kind", [] {}, Cond().LeftVar(2, 3).Is(1, 12345), false},
      {"an unknown category", [&] { self.m_nHp = 0; }, Cond().Left(kSelf, kStatusHp).Is(0, 0).Category(2), false},
      {"infinite lives", [&] { records.save.nLives = kLivesInfinite; }, Cond().Left(kGame, kGameLives).Is(1, 5), false},
      {"lives", [] {}, Cond().Left(kGame, kGameLives).Is(0, 3), true},
      {"no time limit reads 0",
       [&] {
         // The remaining time is deliberately not 0, so a result of 0 shows that the flag decides
         // and the counter is not read.
         world.bNoTimeLimit = 1;
         world.nTimeLeft = 999;
       },
       Cond().Left(kGame, kGameTime).Is(0, 0), true},
      {"the time left", [] {}, Cond().Left(kGame, kGameTime).Is(0, 100), true},
      {"the total score", [&] { records.save.nTotalScore = 1234; }, Cond().Left(kGame, kGameScore).Is(0, 1234), true},
      {"a scroll speed", [&] { records.stage.nAutoScrollSpeedY = -30; }, Cond().Left(kGame, kGameScrollY).Is(0, -30),
       true},
      {"another status on the right",
       [&] {
         // Both sides must come out as 40. If the right side were still the constant 0 given to
         // Is, the case would fail.
         self.m_nHp = 40;
         target.m_nHp = 40;
       },
       Cond().Left(kSelf, kStatusHp).Is(0, 0).Status(kTarget1, kStatusHp), true},
      {"an empty slot on the right", [] {}, Cond().Left(kSelf, kStatusHp).Is(1, 0).Status(kTarget2, kStatusHp), false},
      {"a computer's view range on the right", [] {},
       Cond().Left(kSelf, kStatusHp).Is(1, 0).Status(kSelf, kStatusSight), false},
      {"a player's view range on the right",
       [&] {
         // Only a player has a view range to read. With a computer-controlled character, as in the
         // case before, the same right side makes the condition false.
         self.nCtrl = 0;
         self.m_Def.nViewRange = 6;
         CharaVar(self, 1) = 6;
       },
       Cond().Left(kSelf, kStatusCharaVar, 1).Is(0, 0).Status(kSelf, kStatusSight), true},
      {"infinite lives read 0 on the right", [&] { records.save.nLives = kLivesInfinite; },
       Cond().Left(kSelf, kStatusCharaVar, 1).Is(0, 0).Status(kGame, kGameLives), true},
      {"a variable on the right",
       [&] {
         // The variable and the status both get 9, a value neither has by default, so equality
         // shows that the right side came from stage variable 4.
         StageVar(4) = 9;
         self.m_Def.nMark = 9;
       },
       Cond().Left(kSelf, kStatusMark).Is(0, 0).Var(kStage, 4), true},
  };
  for (const Case& c : cases) {
    Reset();
    c.setup();
    EXPECT_EQ(Eval(c.cond), c.want) << c.what;
  }
}

TEST_F(StatusOpsTest, ARandomRightSideIsDrawnAtEveryEvaluationAndKept) {
  Reset();
  // The bounds are given high to low on purpose: the evaluation has to put them in order, and the
  // expected value is worked out for 1 to 6.
  Cond cond = Cond().Left(kSelf, kStatusHp).Is(1, 0).Random(6, 1);
  for (int i = 0; i < 3; ++i) {
    const int expected = NextRandom(1, 6);
    const std::uint32_t before = world.m_Rng.State();
    // Called directly rather than through Eval, because the drawn value is written back into the
    // condition and read from it on the next line.
    EvalStatusCondition(engine, cond.c, self);
    EXPECT_EQ(cond.c.nValue, expected);
    GameRandom once;
    // Seeding a second generator with the earlier state and stepping it once gives the state that
    // exactly one draw leaves. A second draw, or none, would make the states differ.
    once.Seed(before);
    once.Next();
    EXPECT_EQ(world.m_Rng.State(), once.State()) << "one draw per evaluation";
  }
}

TEST_F(StatusOpsTest, ReadingTheStoppingStatusRefreshesItsFactor) {
  Reset();
  target.m_Def.nStopEase = 50;
  // Cleared first, so the factor checked below can only come from the evaluation. Merely reading
  // the status, here on the right side, writes to the target; the result of the comparison doesn't
  // matter.
  target.dFriction = 0;
  Eval(Cond().Left(kSelf, kStatusHp).Is(0, 0).Status(kTarget1, kStatusStopEase));
  EXPECT_DOUBLE_EQ(target.dFriction, 50 * 0.01 / (kSubSteps * kSubSteps));
}

// Results are first cut to the width of the status, then held in its range. Character ID 99 + 50 =
// 149 becomes -107 as a signed byte and ends at 0; body impact -20 - 120 = -140 becomes 116 and
// ends at 20. Wider values don't wrap: defence 500000 * 5000 goes past 32 bits and still ends at
// 999999. Dividing by 0, or taking the remainder by 0, leaves the value as it was.
TEST_F(StatusOpsTest, OperationsComputeInTheStatusWidthAndRange) {
  using Setup = std::function<void()>;
  using Read = std::function<std::int32_t()>;
  // Unlike a condition or an operand, an operation whose target owner is unknown does not fall
  // back to the character; it does nothing. An operand that can't be read, from an empty slot or a
  // computer's view range, ends the command and keeps the old value, whereas an unknown operand
  // source counts as 0 and is still applied.
  struct Case {
    const char* what;
    Setup setup;
    // For HP and SP the gauge mode says what a percentage refers to. Mode 1 uses the maximum, so
    // setting 25 with a maximum of 200 gives 50; mode 2 uses the current value, so subtracting 50
    // from HP 80 takes away 40. The modes outside 0 to 2 tried here change nothing.
    Op op;
    // Called after the command, so it sees the new value. Some cases pack two values into one
    // number: HP * 1000 + maximum HP is 40040 when lowering the maximum to 40 has also trimmed HP
    // to 40. Others add two values to show that neither changed.
    Read read;
    std::int32_t want;
  } const cases[] = {
      {"common variable", [&] { CommonVar(3) = 10; }, Op().Variable(kCommon, 3).Do(kAdd, 5),
       [&] { return CommonVar(3); }, 15},
      {"stage variable clamped", [&] { StageVar(3) = 999990; }, Op().Variable(kStage, 3).Do(kAdd, 100),
       [&] { return StageVar(3); }, 999999},
      {"variable percent of itself", [&] { CommonVar(3) = 200; }, Op().Variable(kCommon, 3).Do(kSet, 30).PercentFlag(),
       [&] { return CommonVar(3); }, 60},
      {"another variable kind", [&] { CommonVar(3) = StageVar(3) = 4; }, Op().Variable(2, 3).Do(kSet, 9),
       [&] { return CommonVar(3) + StageVar(3); }, 8},
      {"キャラID 300", [] {}, Op().Status(kTarget1, kStatusCharaId).Do(kSet, 300),
       [&] { return target.m_Def.nCharaId; }, 44},
      {"キャラID 99 + 50 wraps", [&] { target.m_Def.nCharaId = 99; },
       Op().Status(kTarget1, kStatusCharaId).Do(kAdd, 50), [&] { return target.m_Def.nCharaId; }, 0},
      {"体当たりの衝撃 -20 - 120 wraps", [&] { target.m_Def.nBodyImpact = -20; },
       Op().Status(kTarget1, kStatusBodyImpact).Do(kSub, 120), [&] { return target.m_Def.nBodyImpact; }, 20},
      {"防御力 product overflows", [&] { target.m_Def.nDefence = 500000; },
       Op().Status(kTarget1, kStatusDefence).Do(kMul, 5000), [&] { return target.m_Def.nDefence; }, 999999},
      {"divide by 0", [&] { target.m_Def.nDefence = 77; }, Op().Status(kTarget1, kStatusDefence).Do(kDiv, 0),
       [&] { return target.m_Def.nDefence; }, 77},
      {"remainder by 0", [&] { target.m_Def.nDefence = 77; }, Op().Status(kTarget1, kStatusDefence).Do(kRem, 0),
       [&] { return target.m_Def.nDefence; }, 77},
      {"remainder", [&] { target.m_Def.nBodyPower = -7; }, Op().Status(kTarget1, kStatusBodyPower).Do(kRem, 2),
       [&] { return target.m_Def.nBodyPower; }, -1},
      {"マーク番号 in 16 bits", [&] { target.m_Def.nMark = 100; }, Op().Status(kTarget1, kStatusMark).Do(kAdd, 65541),
       [&] { return target.m_Def.nMark; }, 105},
      {"Z percent of itself", [&] { target.m_Def.nZ = 6; }, Op().Status(kTarget1, kStatusZ).Do(kSet, 50).PercentFlag(),
       [&] { return target.m_Def.nZ; }, 3},
      {"衝撃耐性 clamped", [] {}, Op().Status(kTarget1, kStatusImpactResist).Do(kSet, 21),
       [&] { return target.m_Def.nImpactResist; }, 20},
      {"score for defeating may be negative", [] {}, Op().Status(kTarget1, kStatusScore).Do(kSet, -999999),
       [&] { return target.m_Def.nScore; }, -999999},
      {"character variable", [&] { CharaVar(target, 3) = 4; }, Op().Status(kTarget1, kStatusCharaVar, 3).Do(kMul, -5),
       [&] { return CharaVar(target, 3); }, -20},
      {"own status", [] {}, Op().Status(kSelf, kStatusMaxSp).Do(kPercent, 50), [&] { return self.m_Def.nMaxSP; }, 25},
      {"HP", [] {}, Op().Status(kTarget1, kStatusHp).Do(kSub, 30), [&] { return target.m_nHp; }, 70},
      {"HP by percent of the maximum", [&] { target.m_Def.nMaxHP = target.m_nHp = 200; },
       Op().Status(kTarget1, kStatusHp).Do(kSet, 25).GaugeMode(1), [&] { return target.m_nHp; }, 50},
      {"HP by percent of the current value", [&] { target.m_nHp = 80; },
       Op().Status(kTarget1, kStatusHp).Do(kSub, 50).GaugeMode(2), [&] { return target.m_nHp; }, 40},
      {"HP mode 3 does nothing", [] {}, Op().Status(kTarget1, kStatusHp).Do(kSet, 1).GaugeMode(3),
       [&] { return target.m_nHp; }, 100},
      {"HP ignores the percent flag", [] {}, Op().Status(kTarget1, kStatusHp).Do(kSet, 30).PercentFlag(),
       [&] { return target.m_nHp; }, 30},
      {"HP through invincibility", [&] { target.m_Def.nInvincible = 1; }, Op().Status(kTarget1, kStatusHp).Do(kSub, 30),
       [&] { return target.m_nHp; }, 70},
      {"an invincible target skipped", [&] { target.m_Def.nInvincible = 1; },
       Op().Status(kTarget1, kStatusHp).Do(kSub, 30).SkipInvincible(), [&] { return target.m_nHp; }, 100},
      {"HP stays within the maximum", [] {}, Op().Status(kTarget1, kStatusHp).Do(kAdd, 30),
       [&] { return target.m_nHp; }, 100},
      {"SP", [] {}, Op().Status(kTarget1, kStatusSp).Do(kSub, 20), [&] { return target.m_nSp; }, 30},
      {"SP mode -1 does nothing", [] {}, Op().Status(kTarget1, kStatusSp).Do(kSet, 1).GaugeMode(-1),
       [&] { return target.m_nSp; }, 50},
      {"最大HP trims HP", [] {}, Op().Status(kTarget1, kStatusMaxHp).Do(kSet, 40),
       [&] { return target.m_nHp * 1000 + target.m_Def.nMaxHP; }, 40040},
      {"最大SP trims SP", [] {}, Op().Status(kTarget1, kStatusMaxSp).Do(kDiv, 5),
       [&] { return target.m_nSp * 1000 + target.m_Def.nMaxSP; }, 10010},
      {"an empty target slot", [] {}, Op().Status(kTarget2, kStatusHp).Do(kSet, 1),
       [&] { return self.m_nHp + target.m_nHp; }, 200},
      {"another owner code", [] {}, Op().Status(6, kStatusHp).Do(kSet, 1), [&] { return self.m_nHp + target.m_nHp; },
       200},
      {"an unknown status", [] {}, Op().Status(kSelf, kCharaStatusCount).Do(kSet, 1), [&] { return self.m_nHp; }, 100},
      {"time", [] {}, Op().Status(kGame, kGameTime).Do(kAdd, 950), [&] { return world.nTimeLeft; }, 999},
      {"time without a limit",
       [&] {
         // Without a limit the command must leave the counter alone, so it still reads 999 and not
         // the 5 being set.
         world.bNoTimeLimit = 1;
         world.nTimeLeft = 999;
       },
       Op().Status(kGame, kGameTime).Do(kSet, 5), [&] { return world.nTimeLeft; }, 999},
      {"score", [&] { records.save.nTotalScore = 999000; }, Op().Status(kGame, kGameScore).Do(kAdd, 5000),
       [&] { return records.save.nTotalScore; }, 999999},
      {"lives", [] {}, Op().Status(kGame, kGameLives).Do(kAdd, 200), [&] { return records.save.nLives; }, 99},
      {"infinite lives", [&] { records.save.nLives = kLivesInfinite; }, Op().Status(kGame, kGameLives).Do(kSet, 5),
       [&] { return records.save.nLives; }, kLivesInfinite},
      // Operand sources.
      {"operand from a status", [&] { target.m_nHp = 40; },
       Op().Variable(kCommon, 3).By(kSet).FromStatus(kTarget1, kStatusHp), [&] { return CommonVar(3); }, 40},
      {"operand from a game status", [&] { records.save.nTotalScore = 321; },
       Op().Variable(kCommon, 3).By(kSet).FromStatus(kGame, kGameScore), [&] { return CommonVar(3); }, 321},
      {"operand from an unknown owner is the character", [&] { CharaVar(self, 2) = 8; },
       Op().Variable(kCommon, 3).By(kSet).FromStatus(9, kStatusCharaVar, 2), [&] { return CommonVar(3); }, 8},
      {"operand from a variable", [&] { StageVar(4) = 9; }, Op().Variable(kCommon, 3).By(kSet).FromVar(kStage, 4),
       [&] { return CommonVar(3); }, 9},
      {"operand from an empty slot ends the command", [&] { CommonVar(3) = 5; },
       Op().Variable(kCommon, 3).By(kSet).FromStatus(kTarget2, kStatusHp), [&] { return CommonVar(3); }, 5},
      {"operand from a computer's view range ends the command", [&] { CommonVar(3) = 5; },
       Op().Variable(kCommon, 3).By(kSet).FromStatus(kTarget1, kStatusSight), [&] { return CommonVar(3); }, 5},
      {"an unknown source is 0", [&] { CommonVar(3) = 5; }, Op().Variable(kCommon, 3).By(kSet).P(6, 4),
       [&] { return CommonVar(3); }, 0},
  };
  for (const Case& c : cases) {
    Reset();
    c.setup();
    Exec(c.op);
    EXPECT_EQ(c.read(), c.want) << c.what;
  }
}

// The order matters for everything that draws later: a command aimed at an empty slot still uses
// up a random number, so looking for the target first would shift all following draws.
TEST_F(StatusOpsTest, ARandomOperandIsDrawnBeforeTheTargetIsLookedAt) {
  Reset();
  const int expected = NextRandom(-3, 3);
  // The bounds are reversed again; the operand comes from -3 to 3.
  Exec(Op().Variable(kCommon, 3).By(kSet).Random(3, -3));
  EXPECT_EQ(CommonVar(3), expected);
  const std::uint32_t before = world.m_Rng.State();
  Exec(Op().Status(kTarget2, kStatusHp).By(kSet).Random(3, -3));
  EXPECT_NE(world.m_Rng.State(), before) << "the empty slot is found after the draw";
}

TEST_F(StatusOpsTest, HpAndSpChangeThroughTheirGauges) {
  Reset();
  Exec(Op().Status(kTarget1, kStatusHp).Do(kSub, 30).ShowGauge());
  // The gauge appears for 120 frames only when the command asks for it. The SP change below leaves
  // out that flag, and its counter stays at 0.
  EXPECT_EQ(target.m_HpGauge.nFramesLeft, 120);
  Exec(Op().Status(kTarget1, kStatusSp).Do(kSub, 10));
  EXPECT_EQ(target.m_SpGauge.nFramesLeft, 0);
}

// Lowering the maximum HP to 0 counts too, because it trims HP to 0 with it. Taking 99 from 100
// leaves 1 HP and asks for nothing, and neither does the character emptying its own HP.
TEST_F(StatusOpsTest, OnlyAnotherCharacterBroughtToNoHpAsksForTheDeadCheck) {
  struct Case {
    const char* what;
    Op op;
    int want;
  } const cases[] = {
      {"target HP to 0", Op().Status(kTarget1, kStatusHp).Do(kSet, 0), 1},
      {"target 最大HP to 0", Op().Status(kTarget1, kStatusMaxHp).Do(kSet, 0), 1},
      {"target HP lowered, alive", Op().Status(kTarget1, kStatusHp).Do(kSub, 99), 0},
      {"own HP to 0", Op().Status(kSelf, kStatusHp).Do(kSet, 0), 0},
      {"target SP to 0", Op().Status(kTarget1, kStatusSp).Do(kSet, 0), 0},
  };
  for (const Case& c : cases) {
    Reset();
    Exec(c.op);
    EXPECT_EQ(engine.CheckDeadRequested(), c.want) << c.what;
  }
}

TEST_F(StatusOpsTest, ViewRangeChangesRebuildTheHeroMasks) {
  Reset();
  cPlayer& hero = world.Hero();
  // Puts the hero in the slot that kTarget2 names, next to the computer character in slot 0, so
  // one test can compare both.
  self.m_Targets[1] = &hero;
  Exec(Op().Status(kTarget2, kStatusSight).Do(kSet, 5));
  EXPECT_EQ(hero.m_Def.nViewRange, 5);
  // The sight follows from the range: 5 * 16 = 80. Both have to change together with the mask
  // rebuild.
  EXPECT_EQ(hero.m_nSight, 80);
  EXPECT_EQ(maskScreens.nMaskRebuilds, 1);
  EXPECT_EQ(maskScreens.pMaskHero, &hero);
  Exec(Op().Status(kTarget1, kStatusSight).Do(kSet, 5));
  EXPECT_EQ(target.m_Def.nViewRange, 0) << "a computer character has no view range";
  // Still 1 from the hero's change: a refused change must not trigger a rebuild.
  EXPECT_EQ(maskScreens.nMaskRebuilds, 1);
  self.m_Targets[1] = nullptr;
}

TEST_F(StatusOpsTest, StoppingChangesRefreshTheFactor) {
  Reset();
  Exec(Op().Status(kTarget1, kStatusStopEase).Do(kSet, 300));
  // 300 is held at 200 before the factor is computed, so the friction below is derived from the
  // limited value.
  EXPECT_EQ(target.m_Def.nStopEase, 200);
  EXPECT_DOUBLE_EQ(target.dFriction, 200 * 0.01 / (kSubSteps * kSubSteps));
}

TEST_F(StatusOpsTest, ScrollSpeedChangesReArmTheAxis) {
  Reset();
  // The axis must be switched on in the stage for a new speed to take effect; the vertical axis
  // stays off for the contrast at the end.
  records.stage.bAutoScrollX = 1;
  Exec(Op().Status(kGame, kGameScrollX).Do(kSet, 100));
  EXPECT_EQ(records.stage.nAutoScrollSpeedX, 100);
  EXPECT_EQ(world.ScrollX.bAuto, 1);
  // The stored speed is in tenths and is spread over the sub-steps of a frame, hence 100 * 0.1 /
  // kSubSteps.
  EXPECT_DOUBLE_EQ(world.ScrollX.dSpeed, 100 * 0.1 / kSubSteps);
  Exec(Op().Status(kGame, kGameScrollX).Do(kSet, 50).PercentFlag());
  EXPECT_EQ(records.stage.nAutoScrollSpeedX, 50);
  EXPECT_DOUBLE_EQ(world.ScrollX.dSpeed, 50 * 0.1 / kSubSteps);
  // The vertical axis is off: the new speed is kept but does not scroll.
  world.ScrollY.dSpeed = 1;
  // 0 - 1000 is held at -480. The running speed was set to 1 just before, so the 0 expected below
  // has to come from this command.
  Exec(Op().Status(kGame, kGameScrollY).Do(kSub, 1000));
  EXPECT_EQ(records.stage.nAutoScrollSpeedY, -480);
  EXPECT_EQ(world.ScrollY.bAuto, 0);
  EXPECT_EQ(world.ScrollY.dSpeed, 0);
}

TEST_F(StatusOpsTest, TheExecutorRunsTheRunsCommand) {
  Reset();
  // Needs a name of its own because the run keeps only a pointer to its command, which must
  // outlive the call.
  Op op = Op().Status(kTarget1, kStatusHp).Do(kSub, 1);
  cFlowCmdRun run;
  run.pCmd = &op.c;
  CmdStatusOp(engine, self, run);
  EXPECT_EQ(target.m_nHp, 99);
  // A run without a command must do nothing: HP stays at the 99 left by the first call.
  run.pCmd = nullptr;
  CmdStatusOp(engine, self, run);
  EXPECT_EQ(target.m_nHp, 99);
}

}  // namespace
