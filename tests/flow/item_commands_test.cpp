// Item commands on player 1: the item-command table's slots, and フローの変更
// adding, replacing and removing player 1's flows, deferred while player 1
// walks its own flows.
#include "flow/item_commands.h"

#include "tests/flow/engine_fixture.h"
#include "world/flow_run.h"

namespace engine_test {
namespace {

using ItemCommandTest = EngineTest;

// The operation and the flow ID travel as the first two parameters and the new flows as sub-flows;
// nothing is checked here, so a case can pass an operation that does not exist.
cFlowCommand ChangeFlow(int op, int id, std::vector<cFlow> flows) {
  cFlowCommand c;
  c.nFamily = 1;
  c.nKind = kItemCmdChangeFlow;
  c.vecParams = {op, id};
  c.vecSubFlows = std::move(flows);
  return c;
}

// IDs come in list order with duplicates kept, so comparing the result checks each flow's position
// as well as its presence.
std::vector<int> FlowIds(const cCharaBase& c) {
  std::vector<int> ids;
  for (const cFlow& f : c.m_Def.vecFlows) ids.push_back(f.nFlowId);
  return ids;
}

TEST_F(ItemCommandTest, ChangeFlowAddsReplacesAndRemoves) {
  const struct Case {
    const char* name;
    int op, id;
    std::vector<int> want;
  } cases[] = {
      {"add: after the others", 0, 0, {1, 2, 1, 9}},
      {"replace ID 1: in the place of the first removed", 1, 1, {9, 2}},
      {"replace an ID nobody has: appended", 1, 5, {1, 2, 1, 9}},
      {"replace all (ID 0): the whole list", 1, 0, {9}},
      {"remove ID 1", 2, 1, {2}},
      {"remove all", 2, 0, {}},
      {"no such operation", 3, 0, {1, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Destroys the previous case's engine first; the assignment in Build alone would construct the
    // new one while the old still lives.
    engine.reset();
    Build({}, {Flow(22, {Wait(1)}, 0, 1), Flow(22, {Wait(1)}, 0, 2), Flow(22, {Wait(1)}, 0, 1)});
    CmdChangeFlow(*engine, Hero(), ChangeFlow(c.op, c.id, {Flow(22, {Wait(1)}, 0, 9)}), 1);
    EXPECT_EQ(FlowIds(Hero()), c.want);
    ASSERT_EQ(Hero().m_FlowRuns.size(), c.want.size()) << "one run state per flow";
    // Each run state points into the definition's vector, whose elements can move when flows are
    // inserted or erased, so the pointers must match the list as it stands after the change.
    for (std::size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(Hero().m_FlowRuns[i].pFlow, &Hero().m_Def.vecFlows[i]);
  }
}

TEST_F(ItemCommandTest, ChangeFlowWaitsForTheEndOfPlayerOnesOwnWalk) {
  Build({}, {Flow(22, {Wait(1)}, 0, 1)});
  // Opens the walk by hand, without stepping a frame, so that the command arrives while the hero's
  // flows count as running.
  engine->BeginFlowWalk(Hero());
  EXPECT_EQ(RunItemCommand(*engine, Hero(), ChangeFlow(0, 0, {Flow(22, {Wait(1)}, 0, 9)})), 0);
  EXPECT_EQ(FlowIds(Hero()), std::vector<int>{1}) << "deferred while player 1's flows run";
  EXPECT_EQ(Hero().m_DeferredFlowCmds.size(), 1u);
  engine->EndFlowWalk();
  Step();  // player 1's flow walk applies the queue after it
  EXPECT_EQ(FlowIds(Hero()), (std::vector<int>{1, 9}));
  EXPECT_TRUE(Hero().m_DeferredFlowCmds.empty());
}

TEST_F(ItemCommandTest, TheTableRunsTheKindsItHasAndSkipsTheRest) {
  Build({});
  // VarOp fills in the flow-command kind; the item table reaches the same operation under another
  // number, with the same parameter layout.
  cFlowCommand status = VarOp(1, 0, 42);
  status.nFamily = 1;
  status.nKind = 7;  // ステータスの操作
  EXPECT_EQ(RunItemCommand(*engine, Hero(), status), 0);
  EXPECT_EQ(Var(Hero(), 1), 42);
  cFlowCommand unknown = status;
  // These kinds return 0 just as the handled one does, so the return value does not tell whether a
  // command ran.
  for (const int kind : {24, 40, -1}) {
    unknown.nKind = static_cast<std::int8_t>(kind);
    EXPECT_EQ(RunItemCommand(*engine, Hero(), unknown), 0) << kind;
  }
  EXPECT_EQ(Var(Hero(), 1), 42);
}

}  // namespace
}  // namespace engine_test
