// The default game's common palette as the program reads it: it loads with
// nothing repaired, its entries' commands keep their parameters in range and
// name entries and records that exist, its pictures are cells of the sheets,
// together its flows use every family of commands, and in play its entries
// do what they are for.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/command_labels.h"
#include "data/common_palette.h"
#include "data/data_paths.h"
#include "data/database.h"
#include "data/flow_data.h"
#include "data/save_data.h"
#include "flow/flow_engine.h"
#include "flow/param_change.h"
#include "tests/support/game_folder.h"
#include "tests/support/stage_records.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world_fakes.h"
#include "tests/tools/stage_play_world.h"
#include "tools/default_palette.h"
#include "tools/default_stage.h"
#include "world/world.h"
#include "world/world_step.h"

namespace {

// One command with the entry it belongs to, for the failure messages.
struct PaletteCommand {
  // A copy of the entry's name, so a message can use it freely; the command beside it is only
  // borrowed from the palette and stays usable no longer than that palette's vectors do.
  std::string entry;
  const cFlowCommand* command;
};

// Declared ahead because the two functions call each other: a flow holds commands, and a command
// can hold sub-flows with commands of their own.
void AddCommands(const std::string& entry, const std::vector<cFlowCommand>& commands, std::vector<PaletteCommand>& out);

void AddFlows(const std::string& entry, const std::vector<cFlow>& flows, std::vector<PaletteCommand>& out) {
  for (const cFlow& flow : flows) AddCommands(entry, flow.vecCommands, out);
}

// Puts a command in the list before the commands of its sub-flows, depth first. Two palettes of
// the same structure therefore give lists that match index by index, which the comparison of the
// generated and the loaded palette relies on. The recursion ends at a command with no sub-flows.
void AddCommands(const std::string& entry, const std::vector<cFlowCommand>& commands,
                 std::vector<PaletteCommand>& out) {
  for (const cFlowCommand& c : commands) {
    // The address is that of the element in the palette itself, so the loop has to go by
    // reference; a copy would leave a dangling pointer after each turn.
    out.push_back({entry, &c});
    AddFlows(entry, c.vecSubFlows, out);
  }
}

// Every command of the characters' flows and the items' lists, sub-flows
// included.
std::vector<PaletteCommand> CommandsOf(const cCommonPalette& palette) {
  // Characters first, then items, each in palette order and from entry 0 on. The result points
  // into the palette passed in, so that palette must outlive it and stay unchanged.
  std::vector<PaletteCommand> out;
  for (const cCharaData& c : palette.vecCharas) AddFlows(c.strName, c.vecFlows, out);
  for (const cItemDef& i : palette.vecItems) AddCommands(i.strName, i.vecCommands, out);
  return out;
}

std::string Where(const PaletteCommand& c) {
  return c.entry + ": family " + std::to_string(c.command->nFamily) + " kind " + std::to_string(c.command->nKind);
}

// The default game in the current folder, its databases read and its
// palette loaded as the start does; the process's database and counts are
// put back afterwards.
class DefaultPalette : public testing::Test {
 protected:
  // The order matters: the folder must exist before anything is read from it, and the database is
  // read before the palette, whose indices refer to it. A failed assertion here skips the test's
  // body, but TearDown still runs and puts the globals back.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(MakeGameFolder(folder, error)) << error;
    ASSERT_TRUE(g_Database.Load());
    ASSERT_TRUE(loaded.Load(g_DataPaths[DP_COMMON_PALETTE]));
  }
  void TearDown() override {
    g_Database = m_SavedDatabase;
    SetFlowDataEnv(m_SavedEnv);
  }

  ScopedGameFolder folder;
  cCommonPalette loaded;

 private:
  // Both copies are taken when the fixture is constructed, which is before SetUp loads anything,
  // so they hold the state the test found. Filling them inside SetUp after the load would save the
  // wrong state.
  cDatabase m_SavedDatabase = g_Database;
  FlowDataSettings m_SavedEnv = FlowDataEnv();
};

TEST_F(DefaultPalette, LoadsWithEveryEntryAndNothingRepaired) {
  // The sizes are asserted, not just expected, because the lines below index the lists without a
  // bounds check.
  ASSERT_EQ(loaded.vecBlocks.size(), static_cast<std::size_t>(kPalBlockCount));
  ASSERT_EQ(loaded.vecCharas.size(), static_cast<std::size_t>(kPalCharaCount));
  ASSERT_EQ(loaded.vecItems.size(), static_cast<std::size_t>(kPalItemCount));
  EXPECT_EQ(loaded.vecCharas[kPalSummoner].strName, "Summoner");
  EXPECT_EQ(loaded.vecItems[kPalKey].strName, "Key");
  EXPECT_EQ(loaded.vecBlocks[kPalHealingStone].strName, "Healing stone");

  // What the generator meant, before any validation: the reader's repairs
  // (an index beyond a database or a palette, a parameter list of the wrong
  // length) would show as a difference.
  const cCommonPalette generated = DefaultCommonPalette(g_Database);
  // These pointers lead into the generated palette, which is why it is kept in a named variable to
  // the end of the test.
  const std::vector<PaletteCommand> meant = CommandsOf(generated);
  const std::vector<PaletteCommand> read = CommandsOf(loaded);
  // Ends the test on a difference in length, since the loop pairs the two lists by index and would
  // run past the end of the shorter one.
  ASSERT_EQ(read.size(), meant.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    const cFlowCommand& a = *meant[i].command;
    const cFlowCommand& b = *read[i].command;
    EXPECT_EQ(b.nFamily, a.nFamily) << Where(meant[i]);
    EXPECT_EQ(b.nKind, a.nKind) << Where(meant[i]);
    EXPECT_EQ(b.vecParams, a.vecParams) << Where(meant[i]);
    EXPECT_EQ(b.nSound, a.nSound) << Where(meant[i]);
    EXPECT_EQ(b.strText, a.strText) << Where(meant[i]);
    // Fatal on purpose: once both sides agree on having a shot block, testing the generated one is
    // enough before both are dereferenced below.
    ASSERT_EQ(b.pShot != nullptr, a.pShot != nullptr) << Where(meant[i]);
    if (a.pShot) {
      EXPECT_EQ(b.pShot->nSummonNo, a.pShot->nSummonNo) << Where(meant[i]);
    }
    // Only the presence of the movement block is compared here; its contents are covered by the
    // byte comparison with the file at most.
    EXPECT_EQ(b.pMove != nullptr, a.pMove != nullptr) << Where(meant[i]);
  }

  // Written again, the loaded palette is the file byte for byte.
  ASSERT_TRUE(loaded.SaveToFile("again.cpal9"));
  // Compared inside EXPECT_TRUE so that a mismatch reports just false and does not print two whole
  // files. The palette was saved under a relative name and is found through the folder, so the
  // current folder has to be the game's.
  EXPECT_TRUE(ReadText(folder.File("again.cpal9")) == ReadText(folder.File("data/CommonPalette.cpal9")));
}

TEST_F(DefaultPalette, FlowsTogetherUseEveryCommandFamily) {
  using Test = std::function<bool(const cFlowCommand&)>;
  const auto kinds = [](int first, int last) {
    // Captures by value, because the returned test is called long after this call's arguments are
    // gone. Both ends are included, so kinds(2, 9) accepts 2 and 9, and a command with a negative
    // kind fits no range.
    return Test([first, last](const cFlowCommand& c) { return c.CharaKind() >= first && c.CharaKind() <= last; });
  };
  const struct {
    const char* family;
    Test uses;
  } families[] = {
      {"movement", kinds(2, 9)},
      {"jump", kinds(kCmdJump, kCmdJump)},
      {"shot", kinds(kCmdShot, kCmdShot)},
      {"sword", kinds(kCmdSword, kCmdSword)},
      {"block summon", kinds(kCmdSummonBlock, kCmdSummonBlock)},
      {"character summon", kinds(kCmdSummonChara, kCmdSummonChara)},
      {"item summon", kinds(kCmdSummonItem, kCmdSummonItem)},
      {"flow operation", kinds(kCmdFlowOp, kCmdFlowOp)},
      {"warp", kinds(kCmdWarp, kCmdWarp)},
      {"message with a tag",
       [](const cFlowCommand& c) {
         // Needs both the parameter that turns tags on and a '#' in the text; a plain message, or
         // a '#' shown as it is, does not count.
         return c.CharaKind() == kCmdMessage && c.Param(9) == 1 && c.strText.find('#') != std::string::npos;
       }},
      {"status operation", kinds(kCmdStatus, kCmdStatus)},
      {"second status operation", kinds(kCmdStatus2, kCmdStatus2)},
      {"code", [](const cFlowCommand& c) { return c.CharaKind() == kCmdCode && !c.strText.empty(); }},
      {"display", kinds(kCmdGraphic, kCmdBgm)},
      {"item command", [](const cFlowCommand& c) { return c.nFamily == 1; }},
      {"item flow change", [](const cFlowCommand& c) { return c.nFamily == 1 && c.nKind == kItemCmdChangeFlow; }},
  };
  const std::vector<PaletteCommand> commands = CommandsOf(loaded);
  for (const auto& f : families) {
    int uses = 0;
    // One command may count for several rows: an item's flow change satisfies both "item command"
    // and "item flow change". A row passes with a single use, whatever else the palette holds.
    for (const PaletteCommand& c : commands) uses += f.uses(*c.command) ? 1 : 0;
    EXPECT_GE(uses, 1) << "no command of the family " << f.family;
  }
}

// A formation or shot-movement parameter takes the range its layout gives
// it (a slot the layout lacks only 0); every other the schema's.
std::pair<std::int32_t, std::int32_t> RangeOf(const cFlowCommand& c, int kind, int index) {
  // Each run says where in a command's parameter list a block of kShotParams layout values begins.
  // For a character summon the run starts at 2, so index 4 is value j = 2, and with formation 3
  // its row is 3 * kShotParams + 2. A shot has two runs, formation values from 2 and movement
  // values from 15.
  const struct {
    int kind, first;
    bool moveType;
  } layoutRuns[] = {{kCmdShot, 2, false},
                    {kCmdSummonChara, 2, false},
                    {kCmdSummonBlock, 0, false},
                    {kCmdSummonItem, 1, false},
                    {kCmdShot, 15, true}};
  for (const auto& run : layoutRuns) {
    const int j = index - run.first;
    if (run.kind != kind || j < 0 || j >= kShotParams || !c.pShot) continue;
    const int layout = run.moveType ? c.pShot->nMoveType : c.pShot->nFormation;
    const auto at = static_cast<std::size_t>(layout * kShotParams + j);
    const cRangeLabel& row = run.moveType ? g_ShotMoveParams.at(at) : g_ShotFormationParams.at(at);
    // A row without a name is a slot the layout does not use, and {0, 0} lets only 0 through
    // there.
    return row.szName[0] != '\0' ? std::pair<std::int32_t, std::int32_t>{row.nMin, row.nMax}
                                 : std::pair<std::int32_t, std::int32_t>{0, 0};
  }
  // Reached when no run covers the index or the command has no shot block. The kind is used as an
  // index, so the caller must have sorted out negative kinds first.
  const cParamDesc& desc = g_ParamSchema[static_cast<std::size_t>(kind)][static_cast<std::size_t>(index)];
  return {desc.min, desc.max};
}

TEST_F(DefaultPalette, EveryCommandKeepsItsParametersInRange) {
  for (const PaletteCommand& pc : CommandsOf(loaded)) {
    const cFlowCommand& c = *pc.command;
    // Fatal because the kind picks rows of the parameter tables further down; an unknown one has
    // no row to look in.
    ASSERT_TRUE(IsKnownCommand(c.nFamily, c.nKind)) << Where(pc);
    EXPECT_EQ(c.vecParams.size(), static_cast<std::size_t>(CommandParamCount(c.nFamily, c.nKind))) << Where(pc);
    const int kind = c.CharaKind();
    if (kind < 0) continue;  // the item's flow change has no ranges
    const auto k = static_cast<std::size_t>(kind);
    for (std::size_t i = 0; i < g_ParamSchema[k].size(); ++i) {
      std::int32_t value = 0;
      // The getter reports failure when the command lacks the block the parameter lives in.
      // Without the assertion the value would stay 0 and could pass a range that contains 0.
      ASSERT_TRUE(g_ParamGetTable[k](value, static_cast<int>(i), c)) << Where(pc) << " lacks its block";
      const auto [min, max] = RangeOf(c, kind, static_cast<int>(i));
      EXPECT_GE(value, min) << Where(pc) << ", " << g_ParamSchema[k][i].label;
      EXPECT_LE(value, max) << Where(pc) << ", " << g_ParamSchema[k][i].label;
    }
  }
}

// Block and item sheets hold 119 pictures, the character sheet 14 rows (row
// 0 is the missing picture).
bool InSheet(int source, int number) {
  // Source 1 is the character sheet, with the shorter range: InSheet(1, 15) is false while
  // InSheet(0, 15) is true. Number 0 is refused for every source.
  const int last = source == 1 ? 14 : 119;
  return source >= 0 && source <= 2 && number >= 1 && number <= last;
}

template <class T>
void ExpectPicturesInSheets(const std::vector<T>& list) {
  // Starts at 1, so entry 0 of each list is left out of the check. The expectation does not stop
  // the loop, and one run names every entry with a bad picture.
  for (std::size_t i = 1; i < list.size(); ++i)
    EXPECT_TRUE(InSheet(list[i].nGraphicSource, list[i].nGraphic)) << list[i].strName;
}

TEST_F(DefaultPalette, PicturesAreCellsOfTheSheets) {
  ExpectPicturesInSheets(loaded.vecBlocks);
  ExpectPicturesInSheets(loaded.vecCharas);
  ExpectPicturesInSheets(loaded.vecItems);
  // Cells of the 120 on the shot sheet that a shot picture may name.
  for (const PaletteCommand& pc : CommandsOf(loaded)) {
    const cFlowCommand& c = *pc.command;
    if (c.CharaKind() == kCmdShot) {
      EXPECT_TRUE(c.pShot->nGraphic >= 1 && c.pShot->nGraphic <= 119) << Where(pc);
    }
    if (c.CharaKind() == kCmdGraphic) {
      // Parameter 0 is the sheet and parameter 1 the picture on it, the same pair the palette's
      // entries carry.
      EXPECT_TRUE(InSheet(c.Param(0), c.Param(1))) << Where(pc);
    }
  }
}

TEST_F(DefaultPalette, ReferencesNameWhatTheyCanMake) {
  for (const PaletteCommand& pc : CommandsOf(loaded)) {
    const cFlowCommand& c = *pc.command;
    const int kind = c.CharaKind();
    if (kind == kCmdSummonChara) {
      // at() throws for a number outside the palette, and a negative one becomes huge in the cast,
      // so a bad reference fails the test instead of reading past the list.
      const cCharaData& made = loaded.vecCharas.at(static_cast<std::size_t>(c.pShot->nSummonNo));
      EXPECT_EQ(made.nOperator, 1) << Where(pc) << ": only a computer character can be summoned";
    }
    if (kind == kCmdSummonItem) {
      EXPECT_GE(c.pShot->nSummonNo, 1) << Where(pc);
    }
    if (kind == kCmdSummonBlock) {
      EXPECT_NE(loaded.vecBlocks.at(static_cast<std::size_t>(c.pShot->nSummonNo)).nGraphic, 0) << Where(pc);
    }
    // Chara effects and sounds name records of the database, none the empty one.
    if (kind == kCmdCharaEffect || kind == kCmdSound) {
      EXPECT_GE(c.Param(0), 1) << Where(pc);
    }
  }
  // A flow operation names a flow of its own character.
  const cCharaData& summoner = loaded.vecCharas[kPalSummoner];
  for (const cFlow& flow : summoner.vecFlows)
    for (const cFlowCommand& c : flow.vecCommands) {
      if (c.nKind != kCmdFlowOp) continue;
      int named = 0;
      for (const cFlow& other : summoner.vecFlows) named += other.nFlowId == c.Param(2) ? 1 : 0;
      // Exactly one match is wanted: 0 means the operation names a flow that is not there, and 2
      // would leave it open which flow is meant.
      EXPECT_EQ(named, 1) << "flow ID " << c.Param(2);
    }
  // The fire gem replaces the flow it gives, so a second gem gives no second flow.
  const cFlowCommand& give = loaded.vecItems[kPalFireGem].vecCommands.at(0);
  // Fatal because the sub-flow is indexed two lines below.
  ASSERT_EQ(give.vecSubFlows.size(), 1u);
  EXPECT_EQ(give.Param(0), 1) << "replace";
  EXPECT_EQ(give.vecSubFlows[0].nFlowId, give.Param(1));
  EXPECT_EQ(loaded.vecBlocks[kPalHealingStone].nItemSource, 1);
  // The index counts in the palette's items, so the stone must name the palette's heart.
  EXPECT_EQ(loaded.vecBlocks[kPalHealingStone].nItemIndex, kPalHeart);
}

// ---- in play ----

// The first stage with palette entries put in the hero's way (the hero
// stands at column 2 of row 12, walks three dots a frame), in a world of
// its own with the real flow engine.
class PalettePlay : public DefaultPalette, public StagePlayWorld {
 protected:
  // Entry of the palette placed at a column of the hero's row.
  cCharaData Chara(int entry, int column) const {
    // A copy, so placing an entry leaves the loaded palette as it was; later checks compare
    // characters in play with that untouched palette.
    cCharaData c = loaded.vecCharas.at(static_cast<std::size_t>(entry));
    c.nColumn = static_cast<std::int16_t>(column);
    c.nRow = kHeroRow;
    c.nPlacement = -1;  // carries no item
    return c;
  }
  cItemDef Item(int entry, int column) const {
    cItemDef i = loaded.vecItems.at(static_cast<std::size_t>(entry));
    i.nColumn = static_cast<std::int16_t>(column);
    i.nRow = kHeroRow;
    return i;
  }
  // Fills every record before BeginPlay, which starts the world from them. The entries are
  // appended to the first stage's own characters and items, so these are in play as well, and
  // tests look for theirs by name or compare with a count taken at the start.
  void Start(std::vector<cCharaData> charas, std::vector<cItemDef> items) {
    records.database = g_Database;
    records.palette = loaded;
    records.stage = DefaultStage(g_Database, "Stage1");
    for (const cCharaData& c : charas) records.stage.vecCharas.push_back(c);
    for (const cItemDef& i : items) records.stage.vecItems.push_back(i);
    BeginPlay();
  }
  cChara* Find(const char* name) {
    // Gives the first present character of that name, or null when there is none, so callers
    // assert the pointer before using it. An absent character still in the list is passed over.
    for (cChara& c : world.CharaList)
      if (c.bPresent && c.m_Def.strName == name) return &c;
    return nullptr;
  }
  // Swords share the shot list with real shots and are told apart by bIsShot being 0.
  int Swords() const {
    int n = 0;
    for (const cShot& shot : world.m_Shots) n += shot.bIsShot == 0 ? 1 : 0;
    return n;
  }
  // Holds right, and the given buttons, on every frame. At three dots a frame, 40 frames are 120
  // dots or 3.75 blocks of 32, which takes the hero from column 2 to 5.75, past anything placed at
  // column 4.
  void Walk(int frames, std::uint16_t buttonBits = 0) {
    for (int f = 0; f < frames; ++f) Step(PlayerInput::kRight, buttonBits);
  }
  int Named(const char* name) const {
    int n = 0;
    for (const cChara& c : world.CharaList) n += c.bPresent && c.m_Def.strName == name ? 1 : 0;
    return n;
  }
  const ScreenRequest* FirstMessage() const {
    for (const ScreenRequest& r : screens.requests)
      if (r.kind == ScreenRequest::kMessage) return &r;
    return nullptr;
  }

  static constexpr std::int16_t kHeroRow = 12;
  static constexpr std::uint16_t kButton2 = 2;
  static constexpr int kMargin = 10;  // blocks around the map in world positions
};

TEST_F(PalettePlay, TheKeyCountsInCommonVariable1WithANote) {
  Start({}, {Item(kPalKey, 4)});
  Walk(40);
  EXPECT_EQ(records.save.vecCommonVars.at(1), 1);
  EXPECT_NE(FirstMessage(), nullptr) << "the count over the hero";
}

TEST_F(PalettePlay, TheClockGivesThirtySeconds) {
  Start({}, {Item(kPalClock, 4)});
  // Taken after the start and compared exactly, so the walk must stay shorter than the stage
  // clock's next second: 40 frames, where a second is about 60.
  const std::int32_t before = world.nTimeLeft;
  Walk(40);
  EXPECT_EQ(world.nTimeLeft, before + 30);
}

TEST_F(PalettePlay, TheWarpDoorSendsTheHeroEightBlocksOn) {
  Start({}, {Item(kPalWarpDoor, 4)});
  const double x0 = world.Hero().dX;
  Walk(40);
  // The walk gives 120 dots and the warp 256, so the hero ends 376 dots on. The exact sum also
  // means that the warp costs no frame of walking.
  EXPECT_EQ(world.Hero().dX, x0 + 40 * 3 + 8 * 32);
}

TEST_F(PalettePlay, TheFireGemMakesButton2Shoot) {
  Start({}, {Item(kPalFireGem, 4)});
  // The button is down from the first frame, while the hero walks over the gem's column, and is
  // let go during the second walk. The single step that follows is therefore a fresh press, and it
  // makes exactly one shot.
  Walk(40, kButton2);
  EXPECT_TRUE(world.m_Shots.empty()) << "no shot before the gem";
  Walk(40);
  Step(0, kButton2);
  EXPECT_EQ(world.m_Shots.size(), 1u);
}

TEST_F(PalettePlay, TheSummonerCallsAnImpEveryThreeSeconds) {
  Start({Chara(kPalSummoner, 12)}, {});
  // The checks fall ten frames to either side of the expected moment: none after 170 frames, one
  // after 190, two after 370, for calls due at about 180 and 360.
  for (int f = 0; f < 170; ++f) Step();
  EXPECT_EQ(Named("Imp"), 0);
  for (int f = 0; f < 20; ++f) Step();
  EXPECT_EQ(Named("Imp"), 1);
  for (int f = 0; f < 180; ++f) Step();
  EXPECT_EQ(Named("Imp"), 2);
}

TEST_F(PalettePlay, TheChestSpillsThreeCoinsAndIsGone) {
  Start({Chara(kPalChest, 5)}, {});
  const std::size_t items = world.ItemList.size();
  // The chest is 96 dots ahead and the walk covers 120, enough to reach it. The items are compared
  // with the count from the start, which includes the stage's own.
  Walk(40);
  EXPECT_EQ(Named("Chest"), 0);
  EXPECT_EQ(world.ItemList.size(), items + 3);
}

TEST_F(PalettePlay, TheShooterFiresAtTheHeroAtOnceAndAgainTwoSecondsLater) {
  Start({Chara(kPalShooter, 10)}, {});
  for (int f = 0; f < 3; ++f) Step();
  // Fatal because the next line takes the front of the list.
  ASSERT_EQ(world.m_Shots.size(), 1u);
  EXPECT_LT(world.m_Shots.front().dOwnVX, 0) << "towards the hero on its left";
  int volleys = 1;
  // Goes on counting from the three frames already played, so it ends at frame 150: past a second
  // volley at about 120, well short of a third at about 240. A rise in the number of shots counts
  // as one volley, however many shots it adds.
  for (int f = 3; f < 150; ++f) {
    const std::size_t before = world.m_Shots.size();
    Step();
    volleys += world.m_Shots.size() > before ? 1 : 0;
  }
  EXPECT_EQ(volleys, 2);
}

TEST_F(PalettePlay, TheKnightSwingsItsSwordEveryTwoSeconds) {
  Start({Chara(kPalKnight, 12)}, {});
  int swings = 0, reach = 0;
  for (int f = 0; f < 300; ++f) {
    const int before = Swords();
    Step();
    // Counts only the frame on which a sword appears, so a blade that stays out for several frames
    // is one swing. In 300 frames, swings two seconds apart fit twice, at about 120 and 240.
    swings += Swords() > before ? 1 : 0;
    // The blade's width can differ from frame to frame, so the widest one seen is kept.
    for (const cShot& shot : world.m_Shots)
      if (shot.bIsShot == 0) reach = std::max(reach, shot.geom.nRectW);
  }
  EXPECT_EQ(swings, 2);
  EXPECT_EQ(reach, 28) << "the blade thrust out, long enough to hit";
}

TEST_F(PalettePlay, AFireballDentsTheKnightsArmour) {
  Start({Chara(kPalKnight, 12)}, {Item(kPalFireGem, 4)});
  // 90 dots carry the hero past the gem at column 4 and leave him several blocks short of the
  // knight, with the button still up so that the next step is a new press.
  Walk(30);
  cChara* knight = Find("Knight");
  ASSERT_NE(knight, nullptr);
  // Shows that the knight still wears the palette's picture before the shot; otherwise the
  // difference checked at the end would prove nothing about the hit.
  EXPECT_EQ(knight->m_Def.nGraphic, loaded.vecCharas[kPalKnight].nGraphic);
  Step(0, kButton2);
  for (int f = 0; f < 60; ++f) Step();
  EXPECT_LT(knight->m_nHp, loaded.vecCharas[kPalKnight].nMaxHP) << "hit";
  EXPECT_NE(knight->m_Def.nGraphic, loaded.vecCharas[kPalKnight].nGraphic) << "another picture";
}

TEST_F(PalettePlay, TheFrogHopsAhead) {
  Start({Chara(kPalFrog, 12)}, {});
  cChara* frog = Find("Frog");
  ASSERT_NE(frog, nullptr);
  for (int f = 0; f < 5; ++f) Step();
  const double x0 = frog->dX, y0 = frog->dY;
  double top = y0;
  for (int f = 0; f < 80; ++f) {
    Step();
    // Y grows downwards, so the highest point is the smallest value: from y0 = 700 the frog has to
    // get above 668. The lowest value is kept because the frog may have landed again by the last
    // frame.
    top = std::min(top, frog->dY);
  }
  EXPECT_LT(top, y0 - 32) << "over a block high";
  EXPECT_LT(frog->dX, x0 - 32) << "and to the left, where it faces";
}

TEST_F(PalettePlay, TheDiggerTakesAwayTheWallItMeets) {
  cCharaData digger = Chara(kPalDigger, 31);
  digger.nFacing = 1;       // towards the step at column 34
  digger.nActiveRange = 3;  // off the screen too
  Start({digger}, {});
  // The map is offset by the margin on both axes, so this is world cell 44, 22. The pointer is
  // taken before play and read again after it, which shows the change in that very cell.
  cMapCell* step = world.CellAt(34 + kMargin, kHeroRow + kMargin);
  ASSERT_NE(step, nullptr);
  // Without something there at the start, the final check for 0 would pass even if the digger did
  // nothing.
  ASSERT_NE(step->nGraphic, 0) << "the step's grass";
  for (int f = 0; f < 400; ++f) Step();
  EXPECT_EQ(step->nGraphic, 0);
}

TEST_F(PalettePlay, TheSignHoldsTheGameWithItsTaggedMessage) {
  Start({Chara(kPalSign, 4)}, {});
  Walk(30);
  const ScreenRequest* shown = FirstMessage();
  // Fatal because the message is dereferenced next, and it is null when the hero never set the
  // sign off.
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->values.at(8), 1) << "holds the game";
  EXPECT_EQ(shown->values.at(9), 1) << "expands its tags";
}

TEST_F(PalettePlay, TheSummonerBlinksAwayWhenHit) {
  Start({Chara(kPalSummoner, 12)}, {Item(kPalFireGem, 4)});
  Walk(30);
  cChara* summoner = Find("Summoner");
  ASSERT_NE(summoner, nullptr);
  const double x0 = summoner->dX;
  Step(0, kButton2);
  // With the 30 frames of walking and the shot, 91 frames have passed, well before the summoner's
  // first call at about 180.
  for (int f = 0; f < 60; ++f) Step();  // the fireball's flight
  EXPECT_LT(summoner->m_nHp, 3) << "hit";
  // Six half blocks of 16 are 96 dots, added because the hero stands to the left. The comparison
  // is exact, so apart from the blink the summoner must not have moved at all.
  EXPECT_EQ(summoner->dX, x0 + 6 * 16) << "six half blocks back, away from the hero";
}

}  // namespace
