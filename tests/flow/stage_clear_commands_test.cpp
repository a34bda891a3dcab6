// The stage-clear command through both command tables: which stage comes
// next for each mode, the world-map cursor and the next stage's start
// request in the save data, the box of an empty path, and a flow running
// the command ending the stage.
#include "flow/stage_clear_commands.h"

#include <string>
#include <vector>

#include "core/error_box.h"
#include "data/command_labels.h"
#include "data/save_data.h"
#include "data/world_map.h"
#include "tests/flow/engine_fixture.h"
#include "world/flow_run.h"

namespace engine_test {
namespace {

class RecordingBoxes final : public IFullScreenBoxes {
 public:
  bool InFullScreen() const override { return true; }
  int Show(const char* text, const char*, UINT) override {
    shown.emplace_back(text);
    return IDOK;
  }
  std::vector<std::string> shown;
};

class EndCountingScreens : public RecordingScreens {
 public:
  int nEndStage = 0;
  void EndStage() override { ++nEndStage; }
};

// Parameters: mode, number, map flag, map x, y, start flag, start x, y, facing.
cFlowCommand StageClear(std::vector<std::int32_t> params, std::string text = "") {
  cFlowCommand c;
  c.nKind = kCmdStageClear;
  c.vecParams = std::move(params);
  c.strText = std::move(text);
  return c;
}

enum class Path { kFlow, kItem };

class StageClearTest : public EngineTest {
 protected:
  RecordingBoxes boxes;
  cWorldMap savedMap = g_WorldMap;

  StageClearTest() {
    InstallFullScreenBoxes(&boxes);
    g_WorldMap.nWidth = 40;
    g_WorldMap.nHeight = 30;
  }
  ~StageClearTest() override {
    InstallFullScreenBoxes(nullptr);
    g_WorldMap = savedMap;
  }

  // Stage 3 in play; a next stage, cursor and start request left from
  // before, so that what the command leaves alone shows.
  void Prepare() {
    save.nStageNo = 3;
    world.nNextStageNo = 77;
    world.strNextStageName = "old.";
    world.nStageEndRequest = 0;
    save.nMapX = 5;
    save.nMapY = 6;
    save.nMapDirection = 2;
    save.bStartPos = 1;
    save.nStartCol = 11;
    save.nStartRow = 12;
    save.nStartFacing = 1;
  }

  // The result the path hands back: the flow slot's is the stage-end request.
  int Run(Path path, cFlowCommand& command) {
    if (path == Path::kItem) {
      cFlowCommand item = command;
      item.nFamily = 1;
      item.nKind = static_cast<std::int8_t>(kCmdStageClear - kItemKindOffset);
      const int result = RunItemCommand(*engine, Hero(), item);
      command.strText = item.strText;
      return result;
    }
    cFlowCmdRun run;
    run.pCmd = &command;
    ExecCommand(*engine, Hero(), run);
    return world.nStageEndRequest;
  }
};

TEST_F(StageClearTest, EachModeNamesTheNextStage) {
  const std::string kBadPath = "ステージファイル  が不正です。\nステージファイルとして認識できません。";
  const struct Case {
    const char* name;
    std::int32_t mode;
    std::string text;
    std::int32_t next;
    std::string nextName;
    std::string textAfter;
    std::vector<std::string> boxes;
  } cases[] = {
      {"the following stage", 0, "x.lvl", 4, "", "x.lvl", {}},
      {"by number", 1, "", 12, "", "", {}},
      {"by path: the stem and a full stop", 2, "sub\\cave.lvl9", 3, "sub\\cave.", "sub\\cave.", {}},
      {"by path, rewritten already: the same text", 2, "sub\\cave.", 3, "sub\\cave.", "sub\\cave.", {}},
      {"by path without extension", 2, "cave", 3, "cave.", "cave.", {}},
      {"by an empty path: the box, the stage stays", 2, "", 3, "", "", {kBadPath}},
      {"world cleared", 3, "", 0, "", "", {}},
      {"mode 4: nothing set", 4, "", 77, "old.", "", {}},
      {"mode -1: nothing set", -1, "", 77, "old.", "", {}},
  };
  Build({});
  for (const Path path : {Path::kFlow, Path::kItem}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (path == Path::kItem ? " (item)" : " (flow)"));
      Prepare();
      boxes.shown.clear();
      cFlowCommand command = StageClear({c.mode, 12, 0, 0, 0, 0, 0, 0, 0}, c.text);
      EXPECT_EQ(Run(path, command), 1);
      EXPECT_EQ(world.nNextStageNo, c.next);
      EXPECT_EQ(world.strNextStageName, c.nextName);
      EXPECT_EQ(command.strText, c.textAfter) << "the record keeps the rewritten path";
      EXPECT_EQ(boxes.shown, c.boxes);
    }
  }
}

TEST_F(StageClearTest, CursorAndStartRequestGoToTheSaveData) {
  const struct Case {
    const char* name;
    std::vector<std::int32_t> params;  // from parameter 2 on
    bool heroRight;
    std::int32_t mapX, mapY, mapDir;
    std::int32_t start, col, row, facing;
  } cases[] = {
      {"neither flag: the request is cleared", {0, 1, 2, 0, 8, 9, 1}, true, 5, 6, 2, 0, 11, 12, 1},
      {"cursor inside the map", {1, 7, 8, 0, 0, 0, 0}, true, 7, 8, 0, 0, 11, 12, 1},
      {"cursor capped at the map's last cell", {1, 500, 500, 0, 0, 0, 0}, true, 39, 29, 0, 0, 11, 12, 1},
      {"start facing left", {0, 0, 0, 1, 4, 9, 0}, true, 5, 6, 2, 1, 4, 9, 0},
      {"start facing right", {0, 0, 0, 1, 4, 9, 1}, false, 5, 6, 2, 1, 4, 9, 1},
      {"start facing as at the clear, left", {0, 0, 0, 1, 4, 9, 2}, false, 5, 6, 2, 1, 4, 9, 0},
      {"start facing as at the clear, right", {0, 0, 0, 1, 4, 9, 2}, true, 5, 6, 2, 1, 4, 9, 1},
      {"both", {1, 39, 0, 1, 999, 0, 1}, false, 39, 0, 0, 1, 999, 0, 1},
  };
  Build({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare();
    Hero().bFacingRight = c.heroRight ? 1 : 0;
    std::vector<std::int32_t> params = {0, 0};
    params.insert(params.end(), c.params.begin(), c.params.end());
    cFlowCommand command = StageClear(params);
    EXPECT_EQ(Run(Path::kFlow, command), 1);
    EXPECT_EQ(save.nMapX, c.mapX);
    EXPECT_EQ(save.nMapY, c.mapY);
    EXPECT_EQ(save.nMapDirection, c.mapDir);
    EXPECT_EQ(save.bStartPos, c.start);
    EXPECT_EQ(save.nStartCol, c.col);
    EXPECT_EQ(save.nStartRow, c.row);
    EXPECT_EQ(save.nStartFacing, c.facing);
  }
}

// The request is seen where player 1's pass checks it: at once for player
// 1's own flow, one frame later for a stage character, which moves after
// player 1; a stage-start flow's request waits for the first frame.
TEST_F(StageClearTest, AFlowRunningItEndsTheStage) {
  cFlowCommand clear = StageClear({0, 0, 0, 0, 0, 0, 0, 0, 0});
  clear.bParallel = 1;  // a stage-start flow runs only the commands that take no time
  const struct Case {
    const char* name;
    bool hero;
    int trigger;
    int endFrame;
  } cases[] = {
      {"player 1's flow", true, 0, 1},
      {"a stage character's flow", false, 0, 2},
      {"a stage character's stage-start flow", false, 21, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.reset();
    const std::vector<cFlow> flows = {Flow(c.trigger, {clear})};
    if (c.hero)
      Build({}, flows);
    else
      Build(flows);
    EndCountingScreens ending;
    world.m_Services.pScreens = &ending;
    int frame = 1;
    for (; frame < c.endFrame; ++frame) ASSERT_EQ(Step(), kStepGoOn) << "frame " << frame;
    EXPECT_EQ(Step(), kStepStageEnd);
    EXPECT_EQ(ending.nEndStage, 1);
    EXPECT_EQ(world.nNextStageNo, save.nStageNo + 1);
    world.m_Services.pScreens = &screens;
  }
}

}  // namespace
}  // namespace engine_test
