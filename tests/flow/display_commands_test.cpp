// The commands that change a character's look and the stage's sound,
// through both command tables on a small stage: the fields each writes
// with its parameters' edge values (byte and 16-bit truncation, refused
// layer numbers, silent sounds), the owner and order of a started
// animation, and アレンジ queueing changes for the next command alone.
#include "flow/display_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "core/log.h"
#include "data/command_labels.h"
#include "data/database.h"
#include "tests/flow/engine_fixture.h"
#include "tests/support/temp_folder.h"
#include "world/flow_run.h"

namespace engine_test {
namespace {

// Each test builds a small stage through the fixture, then walks a table of cases: it sets a known
// state, issues one command and compares the fields or sound requests left behind. Most tables run
// twice, once on the actor through the flow table and once on player 1 through the item table, so
// both tables must give the same results. The engine, stage and sound recorder persist from case
// to case, so a case resets whatever state its expectations depend on. The last test instead lets
// the engine run whole command lists, to show how queued changes meet the command that follows.
constexpr int kCmdChangeBack = 34;

// Fills only the kind and parameters; the other fields keep their defaults, which Run and the
// tests then override, such as the family or the sound mode. The kind is narrowed to a signed
// byte, so it must stay within -128 to 127.
cFlowCommand Command(int kind, std::vector<std::int32_t> params) {
  cFlowCommand c;
  c.nKind = static_cast<std::int8_t>(kind);
  c.vecParams = std::move(params);
  return c;
}

enum class Path { kFlow, kItem };

const char* PathName(Path path) { return path == Path::kItem ? " (item)" : " (flow)"; }

// The three tables are process-wide globals that some tests overwrite. They are copied when the
// fixture is constructed, before a test body runs, and put back in the destructor, which
// googletest also reaches after a failed ASSERT. A test that replaces another global table needs
// the same pair here.
class DisplayCommands : public EngineTest {
 protected:
  std::vector<AnimeStepList> savedAnimes = g_AnimeTable;
  std::vector<cCharaEffectStep> savedSteps = g_CharaEffectSteps;
  std::vector<cCharaEffectStep> savedReversed = g_CharaEffectStepsReversed;

  ~DisplayCommands() override {
    g_AnimeTable = savedAnimes;
    g_CharaEffectSteps = savedSteps;
    g_CharaEffectStepsReversed = savedReversed;
  }

  // The item path runs the item kind (kind − 15) on player 1, the flow path
  // the character kind on chara.
  void Run(Path path, cCharaBase& chara, const cFlowCommand& command) {
    // The item branch ignores chara and acts on player 1, so callers get the character to check
    // from Target with the same path. With the offset of 15, background kind 34 goes out as item
    // kind 19, in family 1.
    if (path == Path::kItem) {
      cFlowCommand item = command;
      item.nFamily = 1;
      item.nKind = static_cast<std::int8_t>(command.nKind - kItemKindOffset);
      EXPECT_EQ(RunItemCommand(*engine, Hero(), item), 0);
      return;
    }
    // The run holds a pointer to a command that is not const, so it gets a local copy; the
    // caller's command stays as it was and the pointer is valid for the length of the call.
    cFlowCommand copy = command;
    cFlowCmdRun run;
    run.pCmd = &copy;
    ExecCommand(*engine, chara, run);
  }
  // The cast gives both branches the type cCharaBase&, so the result refers to the live character
  // and not to a copy.
  cCharaBase& Target(Path path) { return path == Path::kItem ? static_cast<cCharaBase&>(Hero()) : Actor(); }
};

TEST_F(DisplayCommands, ChangeGraphicTruncatesToTheFieldWidths) {
  // Parameters are kind, number and offset. The kind keeps 8 signed bits: 384 - 256 = 128, which
  // reads as -128. Number and offset keep 16: 40000 - 65536 = -25536 and 70000 - 65536 = 4464.
  const struct Case {
    const char* name;
    std::vector<std::int32_t> params;
    std::int8_t kind;
    std::int16_t number, offset;
  } cases[] = {
      {"block picture, lowest values", {0, 1, -999}, 0, 1, -999},
      {"dedicated bitmap, highest values", {4, 119, 999}, 4, 119, 999},
      {"kind 255 is -1 as a byte", {255, 5, 0}, -1, 5, 0},
      {"kind 384 is -128", {384, 5, 0}, -128, 5, 0},
      {"number 65537 is 1", {1, 65537, 0}, 1, 1, 0},
      {"number 40000 wraps negative", {1, 40000, 0}, 1, -25536, 0},
      {"offset 70000 keeps its low 16 bits", {1, 2, 70000}, 1, 2, 4464},
  };
  Build({});
  for (const Path path : {Path::kFlow, Path::kItem}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + PathName(path));
      cCharaBase& chara = Target(path);
      Run(path, chara, Command(kCmdGraphic, c.params));
      EXPECT_EQ(chara.m_Def.nGraphicSource, c.kind);
      // The number is expected twice, in the character's live field and in its definition; the two
      // must change together.
      EXPECT_EQ(chara.nGraphic, c.number);
      EXPECT_EQ(chara.m_Def.nGraphic, c.number);
      EXPECT_EQ(chara.m_Def.nGraphicSub, c.offset);
    }
  }
}

// Set k has k + 1 animations; the base player's tick marks whether the
// set was built again.
TEST_F(DisplayCommands, ChangeAnimeSetRestartsOnlyOnANewNumber) {
  // The comparison with the current set happens after truncation: 65537 - 65536 = 1, so that case
  // counts as set 1 again and the tick stays 5. A real change brings the tick back to 0.
  const struct Case {
    const char* name;
    std::int32_t number;
    std::int16_t set;
    std::size_t animations;
    std::int32_t tick;
  } cases[] = {
      {"the current set: nothing", 1, 1, 2, 5},
      {"65537 is the current set as 16 bits", 65537, 1, 2, 5},
      {"another set: built and started again", 2, 2, 3, 0},
      {"set 0", 0, 0, 1, 0},
  };
  database.vecAnimeSets.resize(3);
  for (std::size_t k = 0; k < 3; ++k) database.vecAnimeSets[k].vecAnimations.resize(k + 1);
  Build({});
  for (const Path path : {Path::kFlow, Path::kItem}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + PathName(path));
      cCharaBase& chara = Target(path);
      // Puts every case back on set 1, since the one before may have left set 2 or 0. Tick 5 is a
      // marker that a rebuild would wipe out.
      chara.SetAnimeSet(1, 1);
      chara.anime.nTick = 5;
      Run(path, chara, Command(kCmdAnimeSet, {c.number}));
      EXPECT_EQ(chara.m_Def.nAnimeSet, c.set);
      EXPECT_EQ(chara.anime.vecAnimes.size(), c.animations);
      EXPECT_EQ(chara.anime.nTick, c.tick);
    }
  }
}

TEST_F(DisplayCommands, RunAnimeGoesInFrontOwnedByTheRunningFlow) {
  // The two entries differ in steps and length, so the check on the added player shows which one
  // was picked. Parameter 1 selects the second, as the table counts from 0.
  const AnimeStepList first = {{7, 3, 0}};
  const AnimeStepList second = {{8, 2, 0}, {9, 1, 1}};
  g_AnimeTable = {first, second};
  Build({});
  const struct Case {
    const char* name;
    Path path;
    bool flowRunning;
    std::int32_t owner;
  } cases[] = {
      {"a flow's command: the run's key", Path::kFlow, true, 42},
      {"no flow running", Path::kFlow, false, -1},
      {"an item command", Path::kItem, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cCharaBase& chara = Target(c.path);
    chara.m_AnimeRuns.clear();
    // An animation already in the list, recognisable by key 3, lets the test tell insertion at the
    // front from appending or replacing.
    cAnimeRun older;
    older.nFlowKey = 3;
    chara.m_AnimeRuns.push_back(older);
    cFlowRun flowRun;
    flowRun.nKey = 42;
    {
      // The guard limits the changed context to this block. flowRun is a local variable, so the
      // engine must not keep pointing to it once the case ends.
      ExecContextGuard guard(*engine);
      engine->Context().pRun = c.flowRunning ? &flowRun : nullptr;
      Run(c.path, chara, Command(kCmdAnime, {1}));
    }
    // An ASSERT and not an EXPECT, because front and back below are only valid on a list that has
    // entries.
    ASSERT_EQ(chara.m_AnimeRuns.size(), 2u);
    const cAnimeRun& added = chara.m_AnimeRuns.front();
    EXPECT_EQ(added.nFlowKey, c.owner);
    EXPECT_EQ(added.bPaused, 0);
    EXPECT_EQ(added.nValue1, 0);
    EXPECT_EQ(added.nValue2, 0);
    // The player receives a list holding just the chosen animation, so nAnime 0 is a position in
    // that list and not the table index 1.
    EXPECT_EQ(added.player.vecAnimes, std::vector<AnimeStepList>{second});
    EXPECT_EQ(added.player.nAnime, 0);
    EXPECT_EQ(added.player.nFrame, 0);
    EXPECT_EQ(added.player.nTick, 0);
    EXPECT_EQ(chara.m_AnimeRuns.back().nFlowKey, 3) << "the older animation stays, behind";
  }
}

TEST_F(DisplayCommands, RunAnimeOutsideTheTableIsReportedAndUsesTheFirst) {
  // The temporary folder has to exist before the report is opened, so that the report is written
  // there and can be read back below.
  ScopedGameFolder folder;
  ASSERT_TRUE(ReportOpen("Report_Game.txt"));
  const AnimeStepList first = {{7, 3, 0}};
  g_AnimeTable = {first, {{8, 2, 0}}};
  Build({});
  Run(Path::kFlow, Actor(), Command(kCmdAnime, {5}));
  ASSERT_EQ(Actor().m_AnimeRuns.size(), 1u);
  EXPECT_EQ(Actor().m_AnimeRuns.front().player.vecAnimes, std::vector<AnimeStepList>{first});
  // Compares the entire file, so a second report line would fail too. The 5 is the refused index
  // and the 2 matches the table's size.
  EXPECT_EQ(ReadText(folder.File("Report_Game.txt")), "err V[5] ( 2 , 16 )\n");
}

// Prepared steps told apart by their start value: forward n starts at
// 10 n, reversed at 100 n.
TEST_F(DisplayCommands, RunCharaEffectStartsThePreparedStep) {
  g_CharaEffectSteps.assign(3, cCharaEffectStep{});
  g_CharaEffectStepsReversed.assign(3, cCharaEffectStep{});
  for (int n = 0; n < 3; ++n) {
    g_CharaEffectSteps[static_cast<std::size_t>(n)].nStart = 10 * n;
    g_CharaEffectStepsReversed[static_cast<std::size_t>(n)].nStart = 100 * n;
  }
  // Parameters are effect, mode and loop. Mode 1 alone takes the reversed table: effect 2 starts
  // at 200 there, but at 20 with mode 2, which begins forward.
  const struct Case {
    const char* name;
    std::vector<std::int32_t> params;
    std::int32_t effect, mode, loop, reversed, start;
  } cases[] = {
      {"forward, looping", {1, 0, 1}, 1, 0, 1, 0, 10},
      {"reversed", {2, 1, 0}, 2, 1, 0, 1, 200},
      {"there and back starts forward", {2, 2, 1}, 2, 2, 1, 0, 20},
      {"65537 is effect 1", {65537, 0, 0}, 1, 0, 0, 0, 10},
      {"effect 0 stops it", {0, 1, 1}, 0, 1, 1, 1, 0},
  };
  Build({});
  for (const Path path : {Path::kFlow, Path::kItem}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + PathName(path));
      cCharaBase& chara = Target(path);
      chara.m_Effect.Clear();
      // No prepared step starts at -7, so the 0 expected for effect 0 proves that the start was
      // written and not merely left alone.
      chara.m_Effect.nStart = -7;
      Run(path, chara, Command(kCmdCharaEffect, c.params));
      EXPECT_EQ(chara.m_Effect.nEffect, c.effect);
      EXPECT_EQ(chara.m_Effect.nMode, c.mode);
      EXPECT_EQ(chara.m_Effect.bLoop, c.loop);
      EXPECT_EQ(chara.m_Effect.bReversed, c.reversed);
      EXPECT_EQ(chara.m_Effect.nStart, c.start);
    }
  }
}

// Two layers, the first shown and the second hidden before each case.
TEST_F(DisplayCommands, ChangeBackSetsTheLayersShownFlag) {
  // Each command is a layer counted from 1 and a mode: 0 shows, 1 hides, 2 toggles, and other
  // modes change nothing. So {2, 0} sets vecBgLayers[1], and with two layers the numbers 0, 3 and
  // -1 must leave both flags as they were.
  const struct Case {
    const char* name;
    std::vector<std::vector<std::int32_t>> commands;
    std::int32_t first, second;
  } cases[] = {
      {"show layer 2", {{2, 0}}, 1, 1},
      {"hide layer 1", {{1, 1}}, 0, 0},
      {"toggle both", {{1, 2}, {2, 2}}, 0, 1},
      {"toggle twice restores", {{1, 2}, {1, 2}}, 1, 0},
      {"showing a shown layer", {{1, 0}}, 1, 0},
      {"mode 3 leaves it", {{1, 3}, {2, 3}}, 1, 0},
      {"mode -1 leaves it", {{2, -1}}, 1, 0},
      {"layer 0 is refused", {{0, 1}, {0, 2}}, 1, 0},
      {"layer 3 is beyond the stage's", {{3, 0}}, 1, 0},
      {"layer -1 is refused", {{-1, 0}}, 1, 0},
  };
  Build({});
  stage.vecBgLayers.resize(2);
  for (const Path path : {Path::kFlow, Path::kItem}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + PathName(path));
      // Both paths act on the same stage, so the flags are set again before each case. The
      // commands within one case run on each other's result, which is how toggling twice gets back
      // to the start.
      stage.vecBgLayers[0].bShown = 1;
      stage.vecBgLayers[1].bShown = 0;
      for (const std::vector<std::int32_t>& params : c.commands)
        Run(path, Target(path), Command(kCmdChangeBack, params));
      EXPECT_EQ(stage.vecBgLayers[0].bShown, c.first);
      EXPECT_EQ(stage.vecBgLayers[1].bShown, c.second);
    }
  }
}

TEST_F(DisplayCommands, PlaySEPlaysTheSoundAsSixteenBits) {
  // Only a truncated value of 0 is silent: 65536 becomes 0 and plays nothing, while 65535 becomes
  // -1 and is still requested. Sound mode 1 makes the request depend on bOnScreen; mode 0 plays
  // off screen as well, as the first case shows.
  const struct Case {
    const char* name;
    std::int32_t number;
    std::int8_t soundMode;
    bool onScreen;
    std::vector<SoundRequest> played;
  } cases[] = {
      {"sound 5", 5, 0, false, {{SoundRequest::kDatabase, 5, 0}}},
      {"sound 0 plays nothing", 0, 0, true, {}},
      {"65536 is sound 0", 65536, 0, true, {}},
      {"65541 is sound 5", 65541, 0, true, {{SoundRequest::kDatabase, 5, 0}}},
      {"65535 is -1", 65535, 0, true, {{SoundRequest::kDatabase, -1, 0}}},
      {"screen only, on screen", 9, 1, true, {{SoundRequest::kDatabase, 9, 0}}},
      {"screen only, off screen", 9, 1, false, {}},
  };
  Build({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sound.requests.clear();
    Actor().bOnScreen = c.onScreen ? 1 : 0;
    cFlowCommand command = Command(kCmdSound, {c.number});
    command.nSoundMode = c.soundMode;
    Run(Path::kFlow, Actor(), command);
    EXPECT_EQ(sound.requests, c.played);
  }
  sound.requests.clear();
  Run(Path::kItem, Hero(), Command(kCmdSound, {3}));
  EXPECT_EQ(sound.requests, (std::vector<SoundRequest>{{SoundRequest::kDatabase, 3, 0}})) << "item";
}

TEST_F(DisplayCommands, PlayBGMSendsNumberAndLoop) {
  // Unlike sound effects, music numbers are not cut to 16 bits: 70000 arrives as 70000. Number 0
  // still produces a request, and the loop value 2 is passed on unchanged.
  const struct Case {
    const char* name;
    std::vector<std::int32_t> params;
  } cases[] = {
      {"stop the stage music", {0, 0}},
      {"music 3, looping", {3, 1}},
      {"numbers pass whole", {70000, 2}},
  };
  Build({});
  for (const Path path : {Path::kFlow, Path::kItem}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + PathName(path));
      sound.requests.clear();
      Run(path, Target(path), Command(kCmdBgm, c.params));
      EXPECT_EQ(sound.requests, (std::vector<SoundRequest>{{SoundRequest::kBgm, c.params[0], c.params[1]}}));
    }
  }
}

TEST_F(DisplayCommands, ArrangeQueuesOneChangeWhereItsPathKeepsThem) {
  Build({});
  const cParamChange change{kCmdGraphic, 0, 1, 2, 3};
  cFlowRun flowRun;
  // An entry already waiting shows that the new change is appended after it and does not replace
  // it.
  flowRun.vecParamChanges.push_back({kCmdSound, 0, 0, 0, 0});
  {
    ExecContextGuard guard(*engine);
    engine->Context().pRun = &flowRun;
    Run(Path::kFlow, Actor(), Command(kCmdArrange, {kCmdGraphic, 0, 1, 2, 3}));
    EXPECT_EQ(flowRun.vecParamChanges, (std::vector<cParamChange>{{kCmdSound, 0, 0, 0, 0}, change}))
        << "appended to the running flow's list";
    EXPECT_TRUE(Hero().m_ParamChanges.empty());
    // The flow run is still set in the context here, yet the item's change must go to player 1's
    // own list and leave the run's list at two entries.
    Run(Path::kItem, Hero(), Command(kCmdArrange, {kCmdGraphic, 0, 1, 2, 3}));
    EXPECT_EQ(Hero().m_ParamChanges, std::list<cParamChange>{change}) << "an item's goes to player 1";
    EXPECT_EQ(flowRun.vecParamChanges.size(), 2u);
  }
  // Outside the guard's block no flow is running, so the change is dropped: neither list grows.
  Run(Path::kFlow, Actor(), Command(kCmdArrange, {kCmdGraphic, 0, 1, 2, 3}));
  EXPECT_EQ(flowRun.vecParamChanges.size(), 2u) << "no flow running: nowhere to go";
  EXPECT_EQ(Hero().m_ParamChanges.size(), 1u);
}

// Character variable 1 = 4, 2 = 3: "set to variable 1" then "add variable
// 2" make the next graphic command's number 7; the one after keeps its own.
TEST_F(DisplayCommands, ArrangesStackUpForTheNextCommandOnly) {
  // The change's parameter index 0 means the graphic number, although that number sits at position
  // 1 of the command's own parameters, as the Param(1) checks below show. The stored 20 is first
  // set to 4, then 3 is added, giving 7.
  constexpr int kSet = 0, kAdd = 1, kCharaVar = 2, kNumber = 0;
  const std::vector<cFlowCommand> commands = {
      Command(kCmdArrange, {kCmdGraphic, kNumber, kSet, kCharaVar, 1}),
      Command(kCmdArrange, {kCmdGraphic, kNumber, kAdd, kCharaVar, 2}),
      Command(kCmdGraphic, {1, 20, 0}),
      Command(kCmdGraphic, {1, 30, 0}),
  };
  for (const Path path : {Path::kFlow, Path::kItem}) {
    SCOPED_TRACE(PathName(path));
    engine.reset();
    Build(path == Path::kFlow ? std::vector<cFlow>{Flow(0, commands)} : std::vector<cFlow>{});
    if (path == Path::kFlow) {
      Actor().m_CharaVars[1] = 4;
      Actor().m_CharaVars[2] = 3;
      // Starts with the graphic shown before the first step and records only changes, so the
      // result does not depend on how many frames a graphic stays up.
      std::vector<std::int32_t> shown = {Actor().nGraphic};
      for (int frame = 0; frame < 10; ++frame) {
        Step();
        if (Actor().nGraphic != shown.back()) shown.push_back(Actor().nGraphic);
      }
      // The flow of trigger 0 starts again: its changes apply again.
      EXPECT_EQ(shown, (std::vector<std::int32_t>{1, 7, 30, 7, 30}));
      const std::vector<cFlowCommand>& stored = Actor().m_Def.vecFlows.front().vecCommands;
      // The 7 overwrites the stored 20, but a repeat still gives 7 because the first change sets
      // the value afresh. With the add alone, each pass would build on the last result.
      EXPECT_EQ(stored[2].Param(1), 7) << "the change stays in the record";
      EXPECT_EQ(stored[3].Param(1), 30);
      continue;
    }
    Hero().m_CharaVars[1] = 4;
    Hero().m_CharaVars[2] = 3;
    std::vector<cFlowCommand> items;
    for (const cFlowCommand& c : commands) {
      // Only the command's own kind is shifted for items. The kind inside the arrange parameters
      // stays kCmdGraphic and must still match the shifted graphic command.
      cFlowCommand item = c;
      item.nFamily = 1;
      item.nKind = static_cast<std::int8_t>(c.nKind - kItemKindOffset);
      items.push_back(item);
    }
    EXPECT_EQ(Hero().RunItemCommands(items), 0);
    // The changes are written into the list that was passed in, so items is not the same after the
    // call.
    EXPECT_EQ(items[2].Param(1), 7);
    EXPECT_EQ(items[3].Param(1), 30);
    EXPECT_EQ(Hero().nGraphic, 30);
    // The queue must be empty once the graphic command has used it; leftovers would alter the
    // following one, which has to keep its 30.
    EXPECT_TRUE(Hero().m_ParamChanges.empty());
  }
}

}  // namespace
}  // namespace engine_test
