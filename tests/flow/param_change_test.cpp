/*
 * Checks how a stored change rewrites one parameter of a flow or item command. A change names a
 * command kind, a parameter index, an operator, a variable source and a variable number;
 * ApplyParamChange reads the operand from that variable, combines it with the current value and
 * stores the result within the limits the schema gives. The tests go from the schema and accessor
 * tables, through single changes with valid and invalid input, to the queues kept on a flow run
 * and on the player. Operands must be in their variables before a change is applied, since the
 * change carries only the variable's number.
 */
#include "flow/param_change.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "data/flow_data.h"
#include "data/param_blocks.h"
#include "tests/flow/flow_fixture.h"
#include "world/flow_run.h"
#include "world/player.h"

namespace {

// Source codes of a change: they pick the variable list the operand is read from. A change with
// source 3 is refused below.
constexpr int kCommon = 0, kStage = 1, kChara = 2;
constexpr int kPower = 27;  // ショット: 威力, 32 bits
constexpr int kCount = 5;   // ショット: 発射数, 8 bits

// Gives every command both a move and a shot block and 18 zeroed parameters, so that one builder
// serves the kinds in the tables below, wherever their accessors keep the value. Family 1 marks an
// item command.
cFlowCommand Command(int kind, int family = 0) {
  cFlowCommand c;
  c.nFamily = static_cast<std::int8_t>(family);
  c.nKind = static_cast<std::int8_t>(kind);
  c.vecParams.assign(18, 0);
  NewEdMove(c.pMove);
  NewEdShot(c.pShot);
  return c;
}

class ParamChangeTest : public FlowFixture {
 protected:
  // Variable 5 of each source holds the operand.
  void SetOperand(std::int32_t v) { CommonVar(5) = StageVar(5) = CharaVar(self, 5) = v; }
  void Apply(cFlowCommand& c, const cParamChange& change) { ApplyParamChange(world, c, change, self); }
};

TEST_F(ParamChangeTest, SchemaListsEveryKindAndOnlyListedKindsHaveAccessors) {
  const cParamSchema schema = BuildParamSchema();
  // Kinds index the schema directly, so a wrong size must stop the test before the lookups below.
  ASSERT_EQ(schema.size(), static_cast<std::size_t>(kCharaCmdKinds));
  // Parameter counts by kind. Kinds missing here must have empty lists: the sizes are checked one
  // by one and their sum, 112, must equal the total over the whole schema, so a stray entry
  // elsewhere breaks that last comparison.
  const std::vector<std::pair<int, std::size_t>> sizes = {
      {2, 6},  {5, 6},  {6, 6},  {11, 29}, {12, 4}, {13, 6}, {14, 8}, {15, 7}, {17, 5}, {19, 5},
      {20, 6}, {21, 3}, {22, 2}, {24, 1},  {26, 2}, {29, 5}, {32, 6}, {33, 4}, {34, 1},
  };
  std::size_t listed = 0;
  for (const auto& [kind, n] : sizes) {
    EXPECT_EQ(schema[static_cast<std::size_t>(kind)].size(), n) << "kind " << kind;
    listed += n;
  }
  std::size_t total = 0;
  for (std::size_t k = 0; k < schema.size(); ++k) {
    total += schema[k].size();
    // Kinds 3, 4 and 7 have accessors although they list no parameters. For the rest, both
    // accessors are expected just when the list has entries.
    const bool emptyOp = k == 3 || k == 4 || k == 7;
    const bool accessors = g_ParamGetTable[k] != nullptr && g_ParamSetTable[k] != nullptr;
    EXPECT_EQ(accessors, emptyOp || !schema[k].empty()) << "kind " << k;
    EXPECT_EQ(g_ParamSchema[k].size(), schema[k].size()) << "kind " << k;
  }
  EXPECT_EQ(total, listed);
  const cParamDesc& count = g_ParamSchema[11][kCount];
  EXPECT_STREQ(count.label, "発射数");
  EXPECT_EQ(count.min, 1);
  EXPECT_EQ(count.max, 127);
}

// Operators 0 to 7 set, add, subtract, multiply, divide, take the remainder, take a percentage and
// leave the value alone. Division truncates toward zero, so -7 with operand 2 gives -3, remainder
// -1; an operand of 0 changes nothing there. Percentages round halves away from zero: 50 percent
// of 3 is 1.5 and gives 2. Overflow in a product is judged by its sign: 999999 × 999999 wraps to
// -729379967, wrong for two positive factors, so the maximum is stored.
TEST_F(ParamChangeTest, OperatorsAndSourcesClampedBySchema) {
  struct Case {
    int param, op, source;
    std::int32_t operand, start, want;
  } const cases[] = {
      {kPower, 0, kCommon, 1234, 0, 1234},
      {kPower, 1, kStage, 5, 10, 15},
      {kPower, 2, kChara, 5, 10, 5},
      {kPower, 1, kCommon, 999999, 999999, 999999},
      {kPower, 3, kCommon, 999999, 999999, 999999},   // the product wraps negative: the maximum
      {kPower, 3, kStage, 999999, -999999, -999999},  // wraps positive with mixed signs: the minimum
      {kPower, 3, kChara, 65537, 65536, 65536},       // wraps to 65536 and stays
      {kPower, 4, kCommon, 2, -7, -3},
      {kPower, 4, kCommon, 0, 77, 77},
      {kPower, 5, kStage, 2, -7, -1},
      {kPower, 5, kStage, 0, 77, 77},
      {kPower, 6, kChara, 50, 3, 2},
      {kPower, 6, kChara, 50, -3, -2},
      {kPower, 7, kCommon, 50, 33, 33},
      {kCount, 0, kCommon, 0, 5, 1},
      {kCount, 0, kStage, 300, 5, 127},
      {kCount, 1, kChara, 120, 100, 127},
  };
  for (const Case& c : cases) {
    cFlowCommand shot = Command(kCmdShot);
    shot.pShot->nPower = c.start;
    // The cast cuts large starts such as 999999, but only the field named by param is read back,
    // and the count rows start at 5 or 100.
    shot.pShot->nCount = static_cast<std::int8_t>(c.start);
    SetOperand(c.operand);
    // The limit has to come before the narrowing to 8 bits: 100 + 120 = 220 would turn into -36,
    // where 127 is wanted.
    Apply(shot, {kCmdShot, c.param, c.op, c.source, 5});
    const std::int32_t got = c.param == kPower ? shot.pShot->nPower : shot.pShot->nCount;
    EXPECT_EQ(got, c.want) << "param " << c.param << " op " << c.op << " source " << c.source << ": " << c.start
                           << " with " << c.operand;
  }
}

// Each value lies within its parameter's limits, so it must arrive unchanged. The field is read
// directly as well as through the getter, because a getter and setter that shared a wrong field
// would still agree with each other. Parameter numbers need not match the storage: parameter 1 of
// kind 17 is vecParams[6].
TEST_F(ParamChangeTest, AccessorsReachTheirFieldsInTheirWidths) {
  using Read = std::function<std::int32_t(const cFlowCommand&)>;
  struct Case {
    int kind, param;
    std::int32_t value;
    Read read;
  } const cases[] = {
      {2, 4, -7200, [](const cFlowCommand& c) { return c.pMove->nAngle; }},
      {5, 3, 640, [](const cFlowCommand& c) { return c.pMove->nTargetY_dot; }},
      {6, 1, 10, [](const cFlowCommand& c) { return c.pMove->nAmountAdd; }},
      {11, 24, 999, [](const cFlowCommand& c) { return c.pShot->nLife; }},
      {11, 26, 9, [](const cFlowCommand& c) { return c.pShot->nVanish; }},
      {12, 3, -20, [](const cFlowCommand& c) { return c.pShot->nImpact; }},
      {13, 5, -640, [](const cFlowCommand& c) { return c.pShot->nShiftY; }},
      {14, 0, 9999, [](const cFlowCommand& c) { return c.pShot->nRange; }},
      {15, 4, 127, [](const cFlowCommand& c) { return c.pShot->nCount; }},
      {17, 1, 999, [](const cFlowCommand& c) { return c.vecParams[6]; }},
      {19, 0, 999, [](const cFlowCommand& c) { return c.vecParams[13]; }},
      {20, 1, -40, [](const cFlowCommand& c) { return c.pMove->nDistanceAdd; }},
      {21, 2, -999999, [](const cFlowCommand& c) { return c.vecParams[13]; }},
      {32, 5, 1000, [](const cFlowCommand& c) { return c.vecParams[7]; }},
      {33, 3, 100, [](const cFlowCommand& c) { return c.vecParams[3]; }},
      {34, 0, 8, [](const cFlowCommand& c) { return c.vecParams[0]; }},
  };
  for (const Case& c : cases) {
    cFlowCommand cmd = Command(c.kind);
    CommonVar(5) = c.value;
    Apply(cmd, {c.kind, c.param, 0, kCommon, 5});
    EXPECT_EQ(c.read(cmd), c.value) << "kind " << c.kind << " param " << c.param;
    std::int32_t got = 0;
    ASSERT_TRUE(g_ParamGetTable[static_cast<std::size_t>(c.kind)](got, c.param, cmd));
    EXPECT_EQ(got, c.value) << "kind " << c.kind << " param " << c.param;
  }
}

// The limits of these parameters depend on the command's own formation or movement type, not on
// its kind alone. An operand of 500 becomes 180 with formation 2, while 5 becomes 0 with formation
// 6, which has no row.
TEST_F(ParamChangeTest, FormationAndMovementRowsGiveTheRange) {
  struct Case {
    int kind, param, layout;  // layout: the formation, or the movement type for params 15..17
    std::int32_t operand, want;
  } const cases[] = {
      {kCmdShot, 3, 2, 5, 0},                                    // 拡散 has no second parameter
      {kCmdShot, 2, 2, 500, 180},                                // 拡散's angle
      {kCmdShot, 4, 3, 99, 40},                                  // 落雷's third
      {kCmdShot, 2, 6, 5, 0},                                    // past the table
      {kCmdShot, 2, -1, 5, 0},         {kCmdShot, 17, 5, 9, 7},  // the movement's 対象勢力
      {kCmdShot, 16, 5, 5000, 999},    {kCmdShot, 15, 0, 9, 0},  // 直進 has none
      {kCmdShot, 15, 10, 9, 0},                                  // past the table
      {kCmdSummonBlock, 1, 3, 0, 1},                             // 落雷's 列の数 starts at 1
      {kCmdSummonChara, 2, 5, 99, 40}, {kCmdSummonItem, 1, 0, 99, 40}, {kCmdSummonItem, 2, 0, 99, 0},
  };
  for (const Case& c : cases) {
    cFlowCommand cmd = Command(c.kind);
    cmd.pShot->nFormation = static_cast<std::int8_t>(c.layout);
    cmd.pShot->nMoveType = static_cast<std::int8_t>(c.layout);
    // A start other than 0 makes the store visible: a row that wants 0 from one of these second
    // slots would read 3 if the change were merely skipped.
    cmd.pShot->nFormParam[1] = cmd.pShot->nMoveParam[1] = 3;
    CommonVar(5) = c.operand;
    Apply(cmd, {c.kind, c.param, 0, kCommon, 5});
    std::int32_t got = 0;
    ASSERT_TRUE(g_ParamGetTable[static_cast<std::size_t>(c.kind)](got, c.param, cmd));
    EXPECT_EQ(got, c.want) << "kind " << c.kind << " param " << c.param << " layout " << c.layout;
  }
}

TEST_F(ParamChangeTest, InvalidChangesWriteNothing) {
  // Common and stage variables count from 1, character variables from 0, as the check after the
  // loop shows. kStageVars itself is already out of range.
  struct Case {
    const char* what;
    int kind, family;
    cParamChange change;
  } const cases[] = {
      {"another kind", kCmdSword, 0, {kCmdShot, kPower, 0, kCommon, 5}},
      {"index past the list", kCmdShot, 0, {kCmdShot, 29, 0, kCommon, 5}},
      {"negative index", kCmdShot, 0, {kCmdShot, -1, 0, kCommon, 5}},
      {"source 3", kCmdShot, 0, {kCmdShot, kPower, 0, 3, 5}},
      {"common variable 0", kCmdShot, 0, {kCmdShot, kPower, 0, kCommon, 0}},
      {"common variable past the list", kCmdShot, 0, {kCmdShot, kPower, 0, kCommon, 1001}},
      {"stage variable 0", kCmdShot, 0, {kCmdShot, kPower, 0, kStage, 0}},
      {"stage variable past the list", kCmdShot, 0, {kCmdShot, kPower, 0, kStage, World::kStageVars}},
      {"character variable past the list", kCmdShot, 0, {kCmdShot, kPower, 0, kChara, 9}},
      {"a kind without parameters", 3, 0, {3, 0, 0, kCommon, 5}},
      {"item kind 0 as kind 15", 0, 1, {kCmdSummonItem, 1, 0, kCommon, 5}},
      {"item kind 1 as kind 16", 1, 1, {16, 0, 0, kCommon, 5}},
  };
  for (const Case& c : cases) {
    cFlowCommand cmd = Command(c.kind, c.family);
    cmd.pShot->nPower = 77;
    cmd.pShot->nFormParam[0] = 7;
    // With 1 in variable 5 of each source, a change wrongly accepted through it would show as 1 in
    // place of 77 or 7.
    CommonVar(5) = StageVar(5) = CharaVar(self, 5) = 1;
    const cFlowCommand before = cmd;
    Apply(cmd, c.change);
    EXPECT_EQ(cmd.pShot->nPower, 77) << c.what;
    EXPECT_EQ(cmd.pShot->nFormParam[0], 7) << c.what;
    EXPECT_EQ(cmd.vecParams, before.vecParams) << c.what;
  }
  // Character variable 0 exists.
  cFlowCommand shot = Command(kCmdShot);
  CharaVar(self, 0) = 42;
  Apply(shot, {kCmdShot, kPower, 0, kChara, 0});
  EXPECT_EQ(shot.pShot->nPower, 42);
  // A command without the block the parameter lives in is left alone.
  shot.pShot.reset();
  Apply(shot, {kCmdShot, kPower, 0, kChara, 0});
  EXPECT_FALSE(shot.pShot);
  // Without save data there are no common variables.
  world.m_Sources.pSave = nullptr;
  // The loop left 1 in common variable 5, so a power of 0 here shows that it was not read.
  cFlowCommand sword = Command(kCmdSword);
  Apply(sword, {kCmdSword, 2, 0, kCommon, 5});
  EXPECT_EQ(sword.pShot->nPower, 0);
}

TEST_F(ParamChangeTest, PendingChangesApplyInOrderAndStayQueued) {
  cFlowRun run;
  // Order matters: 10 + 5 = 15, then 15 × 3 = 45, where the reverse would give 35. The sword's
  // change sits in between to show that a mismatch does not end the walk through the queue.
  run.vecParamChanges = {
      {kCmdShot, kPower, 1, kCommon, 5},  // + 5
      {kCmdSword, 2, 0, kCommon, 5},      // another kind: dropped
      {kCmdShot, kPower, 3, kCommon, 6},  // x 3
  };
  CommonVar(5) = 5;
  CommonVar(6) = 3;
  cFlowCommand shot = Command(kCmdShot);
  shot.pShot->nPower = 10;
  ApplyFlowParamChanges(world, shot, self, run);
  EXPECT_EQ(shot.pShot->nPower, 45);
  EXPECT_EQ(run.vecParamChanges.size(), 3u);
  // A sword start takes only its own change.
  cFlowCommand sword = Command(kCmdSword);
  // The same run serves again because the first call left the queue whole.
  ApplyFlowParamChanges(world, sword, self, run);
  EXPECT_EQ(sword.pShot->nPower, 5);
}

TEST_F(ParamChangeTest, ItemCommandsAreAddressedByTheCharacterKind) {
  cPlayer& hero = world.Hero();
  CharaVar(hero, 2) = 150;
  // Only the first change is meant for the item: it uses the character kind, and its 150 is cut to
  // 99. The second carries the item's own number, 2, which as a character kind is a different
  // command.
  hero.m_ParamChanges = {{kCmdStageClear, 0, 0, kChara, 2}, {2, 0, 0, kChara, 2}};
  cFlowCommand clear = Command(2, 1);  // item ステージクリア
  ApplyItemParamChanges(world, clear, hero);
  EXPECT_EQ(clear.vecParams[1], 99);
  EXPECT_EQ(hero.m_ParamChanges.size(), 2u);
}

}  // namespace
