// The commands that hold the game or change the play screen, through both
// command tables into a recording screens: what each asks of the play
// scene, and which messages open as continuing.
#include "flow/screen_commands.h"

#include <cstdint>
#include <string>
#include <vector>

#include "data/command_labels.h"
#include "tests/flow/engine_fixture.h"
#include "world/flow_run.h"

namespace engine_test {
namespace {

// The command table a test goes through: the one for flows or the one for items.
enum class Path { kFlow, kItem };

cFlowCommand Command(int kind, std::vector<std::int32_t> params) {
  cFlowCommand c;
  c.nKind = static_cast<std::int8_t>(kind);
  c.vecParams = std::move(params);
  return c;
}

// A message that waits for the decide key (end mode 0) and holds the game.
cFlowCommand KeyMessage() {
  std::vector<std::int32_t> params(18, 0);
  params[8] = 1;
  return Command(kCmdMessage, params);
}

class ScreenCommandsTest : public EngineTest {
 protected:
  // Takes the command with its flow number on both paths, so one case table serves both. The item
  // path moves the number down by kItemKindOffset and sets family 1; its result must be 0, as
  // anything else would not let the list go on.
  void Run(Path path, const cFlowCommand& command) {
    if (path == Path::kItem) {
      cFlowCommand item = command;
      item.nFamily = 1;
      item.nKind = static_cast<std::int8_t>(command.nKind - kItemKindOffset);
      EXPECT_EQ(RunItemCommand(*engine, Hero(), item), 0) << "the item list goes on";
      return;
    }
    // The run points at its command, so it gets a local copy that lives until the call returns.
    cFlowCommand copy = command;
    cFlowCmdRun run;
    run.pCmd = &copy;
    ExecCommand(*engine, Hero(), run);
  }

  // The continuing marks of the recorded messages alone, in the order they were opened.
  std::vector<int> MessageContinuing() const {
    std::vector<int> out;
    for (const ScreenRequest& r : screens.requests)
      if (r.kind == ScreenRequest::kMessage) out.push_back(r.nContinuing);
    return out;
  }
};

TEST_F(ScreenCommandsTest, EachKindAsksTheScreens) {
  using R = ScreenRequest;
  // Long enough for the message, effect and picture commands, whose values must reach the screens
  // unchanged.
  const std::vector<std::int32_t> params{3, 1, 2, 4, -5, 6, 150, 1, 2, 9, 0, 0, 1, 7, 0};
  const struct Case {
    const char* name;
    int kind;
    std::vector<std::int32_t> params;
    R::RequestKind request;
    bool hero;  // the acting character takes part
    std::vector<std::int32_t> values;
  } cases[] = {
      {"game wait: tenths become frames", 18, {5}, R::kHold, false, {30}},
      {"game wait of 0", 18, {0}, R::kHold, false, {0}},
      {"message", kCmdMessage, params, R::kMessage, true, params},
      {"effect", kCmdEffect, params, R::kEffect, true, params},
      {"screen effect", kCmdScrEffect, {12, 2, 1}, R::kScreenEffect, false, {12, 2, 1}},
      {"screen effect number as 16 bits", kCmdScrEffect, {65537, 1, 0}, R::kScreenEffect, false, {1, 1, 0}},
      {"screen effect number 0 stops", kCmdScrEffect, {0, 0, 0}, R::kScreenEffect, false, {0, 0, 0}},
      {"picture", kCmdPicture, params, R::kPicture, true, params},
      {"screen colour", 33, {255, 0, 0, 50, 0, 10, 1, 3}, R::kColor, false, {255, 0, 0, 50, 0, 10, 1, 3}},
  };
  Build({});
  for (const Path path : {Path::kFlow, Path::kItem}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (path == Path::kItem ? " (item)" : " (flow)"));
      screens.requests.clear();
      // An earlier message may have set this mark; left at 1, it would make the item path's
      // message open as continuing.
      screens.bItemMessageContinuing = 0;
      Run(path, Command(c.kind, c.params));
      // Comparing whole lists also proves that there was one request and no second. The key is 0
      // where no character takes part.
      const R expected{c.request, c.hero ? Hero().nKey : 0, c.values, 0};
      EXPECT_EQ(screens.requests, std::vector<R>{expected});
    }
  }
}

// The mark outlives the single command: the first message opens with 0 and sets it, the second
// opens with 1, and only the reset brings back 0.
TEST_F(ScreenCommandsTest, LaterMessagesOfAnItemListContinue) {
  Build({});
  Run(Path::kItem, KeyMessage());
  Run(Path::kItem, KeyMessage());
  EXPECT_EQ(screens.bItemMessageContinuing, 1);
  screens.SetItemMessageContinuing(0);  // the next item's list begins
  Run(Path::kItem, KeyMessage());
  EXPECT_EQ(MessageContinuing(), (std::vector<int>{0, 1, 0}));
}

TEST_F(ScreenCommandsTest, AFlowsKeyMessageMakesItsNextMessageContinue) {
  // Outside a flow nothing continues.
  Build({Flow(0, {KeyMessage(), KeyMessage(), VarOp(1, 0, 5), KeyMessage()})});
  // This run belongs to no flow, and its request is cleared so that it does not count among the
  // flow's own messages.
  Run(Path::kFlow, KeyMessage());
  EXPECT_EQ(MessageContinuing(), std::vector<int>{0});
  screens.requests.clear();
  Steps(8);
  const std::vector<int> continuing = MessageContinuing();
  // The flow can start over within the eight frames and add more messages, so only the first three
  // are compared; without three, the range below would run past the end.
  ASSERT_GE(continuing.size(), 3u);
  EXPECT_EQ(std::vector<int>(continuing.begin(), continuing.begin() + 3), (std::vector<int>{0, 1, 0}))
      << "a key message continues the one before it; another command in between ends that";
  // Shows that the command between the messages really ran.
  EXPECT_EQ(Var(Actor(), 1), 5);
}

}  // namespace
}  // namespace engine_test
