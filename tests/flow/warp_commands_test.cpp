// Warps by each way of giving the place (and their undo), target setting
// by each source and search, the second status operation on each status,
// vanishing characters, shots and descendants (also while the contact pass
// runs), and item gets, a list that gets itself included; both command
// tables run these executors.
#include "flow/warp_commands.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "data/command_labels.h"
#include "data/system_data.h"
#include "flow/status_ops.h"
#include "tests/flow/engine_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/world/shot_fixture.h"
#include "world/flow_run.h"

namespace engine_test {
namespace {

// Expected places are compared with exact equality, so this needs full double precision. A
// diagonal warp of 64 dots moves 64 times this, about 45.25 dots, on each axis.
constexpr double kK = 0.7071067811865476;  // 1 / sqrt(2)

// Builds a character command: the family keeps its default and the kind is narrowed to a signed
// byte, so kinds passed here must fit in one.
cFlowCommand Command(int kind, std::vector<std::int32_t> params) {
  cFlowCommand c;
  c.nKind = static_cast<std::int8_t>(kind);
  c.vecParams = std::move(params);
  return c;
}

// The same command as an item command (item kind = kind - 15).
cFlowCommand AsItem(cFlowCommand c) {
  c.nFamily = 1;
  c.nKind = static_cast<std::int8_t>(c.nKind - 15);
  return c;
}

// A warp has no numeric parameters here; the place is read from the move record, which the command
// holds as its own shared copy. The caller's move can be changed or dropped afterwards.
cFlowCommand Warp(const cEdMove& move) {
  cFlowCommand c = Command(kCmdWarp, {});
  c.pMove = std::make_shared<cEdMove>(move);
  return c;
}

// The place is counted from the actor itself (specification mode 0). One hbl is 16 dots, so
// ByDirection(3, 4) moves 64: 584.5 becomes 648.5. The added distance is multiplied by the clone
// value before it joins the base, so 2 with add 1 and clone 2 also gives 4 hbl.
cEdMove ByDirection(int option, int hbl, int add = 0) {
  cEdMove m;
  m.nSpecMode = 0;
  m.nDirection = static_cast<std::int8_t>(option);
  m.nDistance = static_cast<std::int16_t>(hbl);
  m.nDistanceAdd = static_cast<std::int16_t>(add);
  return m;
}

// A point is whole blocks of 32 dots plus loose dots, on each axis. Relative to the actor, 1 block
// and 5 dots are 37 dots: 584.5 becomes 621.5.
cEdMove ToPoint(int coordMode, int xBl, int xDot, int yBl, int yDot) {
  cEdMove m;
  m.nSpecMode = 5;
  m.nCoordMode = static_cast<std::int8_t>(coordMode);
  m.nTargetX_bl = static_cast<std::int16_t>(xBl);
  m.nTargetX_dot = static_cast<std::int16_t>(xDot);
  m.nTargetY_bl = static_cast<std::int16_t>(yBl);
  m.nTargetY_dot = static_cast<std::int16_t>(yDot);
  return m;
}

// Runs the command through the character command table.
void RunCommand(FlowEngine& engine, cCharaBase& chara, cFlowCommand& command) {
  // A fresh run record for each call, so no progress carries over from the one before. It holds
  // only a pointer, so the command has to outlive the call.
  cFlowCmdRun run;
  run.pCmd = &command;
  ExecCommand(engine, chara, run);
}

// The system data's switch for the warp's flying flag, put back afterwards.
class WarpFollowsFlyingSwitch {
 public:
  // The old value is taken in the initialiser list, before the body overwrites the global. Because
  // the destructor restores it, a failed ASSERT that leaves the test early puts it back too.
  explicit WarpFollowsFlyingSwitch(int on) : m_Saved(g_SystemData.bCompat721) { g_SystemData.bCompat721 = on; }
  ~WarpFollowsFlyingSwitch() { g_SystemData.bCompat721 = m_Saved; }
  // A copy would write the saved value back a second time, at some other moment, so copying is
  // ruled out.
  WarpFollowsFlyingSwitch(const WarpFollowsFlyingSwitch&) = delete;
  WarpFollowsFlyingSwitch& operator=(const WarpFollowsFlyingSwitch&) = delete;

 private:
  std::int32_t m_Saved;
};

// The grid stage: the hero's hit box at (392.5, 552), the actor's (a walker
// facing left, hit box 16 x 24 standing on the floor) at (584.5, 552); the
// view is the whole stage, from 320 to 960 and 320 to 800.
class WarpTest : public EngineTest {
 protected:
  // Gives each table row a newly built stage, so a warp in one row can't shift the starting place
  // of the next. References from Actor() or Hero() must be fetched again after this call.
  void Rebuild() {
    engine.reset();
    Build({});
    Step();
    Actor().dVY = 0.25;  // a fall in progress: a kept warp ends it
  }
};

// The expected fall speed tells apart warps that end in the same place: 0 means a walker's warp
// was kept, 0.25 that it was undone or that a flyer kept its fall.
struct WarpCase {
  const char* name;
  cEdMove move;
  int moveMode = 0;  // 0 walking, 2 flying
  int facingRight = 0;
  int clone = 0;
  double x = 0, y = 0;
  double vy = 0;
};

// An option without a step and an undone warp both leave the actor at (584.5, 552), but only the
// first ends the fall. Relative points are mirrored when the actor faces right, while absolute and
// screen points are not.
TEST_F(WarpTest, EachWayOfGivingThePlace) {
  // With vertical mirroring on and the actor facing right, 37 dots right and 8 down become 37 left
  // and 8 up: (584.5 - 37, 552 - 8) = (547.5, 544).
  cEdMove mirroredY = ToPoint(0, 1, 5, 0, 8);
  mirroredY.bMirrorY = 1;
  const WarpCase cases[] = {
      {"right 4 hbl", ByDirection(3, 4), 0, 0, 0, 648.5, 552, 0},
      {"front, facing left", ByDirection(0, 4), 0, 0, 0, 520.5, 552, 0},
      {"back, facing left", ByDirection(1, 4), 0, 0, 0, 648.5, 552, 0},
      {"distance with the clone value: 2 + 1 x 2 hbl", ByDirection(3, 2, 1), 0, 0, 2, 648.5, 552, 0},
      {"up-right is diagonal for a walker too", ByDirection(10, 4), 0, 0, 0, 584.5 + kK * 64, 552 - kK * 64, 0},
      {"up-right for a flyer keeps its fall", ByDirection(10, 4), 2, 0, 0, 584.5 + kK * 64, 552 - kK * 64, 0.25},
      {"an option without a step moves nothing", ByDirection(20, 4), 0, 0, 0, 584.5, 552, 0},
      {"into the floor: undone, the fall kept", ByDirection(7, 1), 0, 0, 0, 584.5, 552, 0.25},
      {"out of the scroll area: undone", ByDirection(2, 20), 0, 0, 0, 584.5, 552, 0.25},
      {"relative point, facing left", ToPoint(0, 1, 5, 0, -8), 0, 0, 0, 621.5, 544, 0},
      {"relative point mirrored by the current facing", mirroredY, 0, 1, 0, 547.5, 544, 0},
      {"absolute point: the block, then the dots unmirrored", ToPoint(1, 3, 5, 6, -8), 0, 1, 0, 429.5, 512, 0},
      {"screen point", ToPoint(2, 2, 0, 6, 0), 0, 0, 0, 392, 520, 0},
      {"unknown coordinate mode", ToPoint(3, 2, 0, 6, 0), 0, 0, 0, 584.5, 552, 0},
  };
  for (const WarpCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild();
    cChara& actor = Actor();
    // The move mode, facing and clone value go in after the rebuild, which would otherwise replace
    // the actor that carries them.
    actor.SetMoveMode(c.moveMode);
    actor.bFacingRight = c.facingRight;
    actor.nClone = static_cast<std::int16_t>(c.clone);
    actor.m_MoveState = {1, 1, 7, 7};  // holds left from earlier in the frame
    cFlowCommand warp = Warp(c.move);
    RunCommand(*engine, actor, warp);
    EXPECT_EQ(actor.dX, c.x);
    EXPECT_EQ(actor.dY, c.y);
    EXPECT_EQ(actor.dVY, c.vy);
    // Left edge on screen: the position cut to whole dots, less half the 16-dot hit box, less the
    // view's left edge. For x 648.5 that is 648 - 8 - 320 = 320.
    EXPECT_EQ(actor.geom.nScrX1, static_cast<int>(actor.dX) - 8 - 320) << "the screen rectangle follows";
    // Only a screen point holds the drawing, at the new screen corner.
    const bool screen = c.move.nSpecMode == 5 && c.move.nCoordMode == 2;
    // The two flags are cleared for the other ways of giving the place, while the stored corner
    // (7, 7) is left as it was. A screen point at block (2, 6) sets both flags and stores 2 x 32 =
    // 64 and 6 x 32 = 192.
    const std::array<std::int32_t, 4> holds =
        screen ? std::array<std::int32_t, 4>{1, 1, 64, 192} : std::array<std::int32_t, 4>{0, 0, 7, 7};
    EXPECT_EQ(actor.m_MoveState, holds);
  }
}

// The actor faces left and the hero right, so the two facings give different answers for option 0:
// the hero's gives 392.5 + 32 = 424.5, the actor's own would give 360.5.
TEST_F(WarpTest, FromATargetCentresOnItWithTheTargetsFacing) {
  // The hero faces right: "front" is right of it, whichever way the actor faces.
  for (const int option : {0, 3}) {
    Rebuild();
    cEdMove move = ByDirection(option, 2);
    // Mode 1 counts from the actor's first target, which is the hero on this stage. ByDirection
    // has set mode 0, so it is overwritten here.
    move.nSpecMode = 1;
    cFlowCommand warp = Warp(move);
    RunCommand(*engine, Actor(), warp);
    EXPECT_EQ(Actor().dX, 392.5 + 32) << option;
    EXPECT_EQ(Actor().dY, 552) << option;
  }
}

TEST_F(WarpTest, FromAnEmptyTargetSlotDoesNothing) {
  Rebuild();
  cEdMove move = ByDirection(3, 2);
  // The second target slot is empty, so there is no place to count from. Unlike a direction option
  // without a step, which still ends the fall, this leaves the fall speed alone.
  move.nSpecMode = 2;
  cFlowCommand warp = Warp(move);
  Actor().m_MoveState = {1, 1, 7, 7};
  RunCommand(*engine, Actor(), warp);
  EXPECT_EQ(Actor().dX, 584.5);
  EXPECT_EQ(Actor().dVY, 0.25) << "no fall reset either";
  EXPECT_EQ(Actor().m_MoveState, (std::array<std::int32_t, 4>{0, 0, 7, 7})) << "the holds are cleared first";
}

// Option 12 takes the direction from the held input, option 10 is up-right itself. Only option 12
// on a walker with the switch on loses its vertical part, and it then moves the full 64 dots
// sideways instead of 45.25 on each axis.
TEST_F(WarpTest, InputDirectionOfAWalkerIsHorizontalOnlyUnderTheSwitch) {
  const struct {
    const char* name;
    int option, switchOn, moveMode;
    double x, y;
  } cases[] = {
      {"switch off: resolved as for a flyer", 12, 0, 0, 584.5 + kK * 64, 552 - kK * 64},
      {"switch on, walker: up-right becomes right", 12, 1, 0, 648.5, 552},
      {"switch on, flyer: diagonal", 12, 1, 2, 584.5 + kK * 64, 552 - kK * 64},
      {"switch on, walker, the option up-right itself: diagonal", 10, 1, 0, 584.5 + kK * 64, 552 - kK * 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild();
    // Rebuild leaves a fall in progress; without clearing it the step below could move the actor
    // before the warp is tried.
    Actor().dVY = 0;
    Step(PlayerInput::kRight | PlayerInput::kUp);  // input device 0 now holds up-right
    // The expected places are counted from the starting point, so a step that moved the actor
    // would make the rows meaningless. Stop here in that case.
    ASSERT_EQ(Actor().dX, 584.5);
    ASSERT_EQ(Actor().dY, 552);
    // Set only after the step, so the switch affects the warp alone, and restored at the end of
    // each row.
    WarpFollowsFlyingSwitch sw(c.switchOn);
    Actor().SetMoveMode(c.moveMode);
    cFlowCommand warp = Warp(ByDirection(c.option, 4));
    RunCommand(*engine, Actor(), warp);
    EXPECT_EQ(Actor().dX, c.x);
    EXPECT_EQ(Actor().dY, c.y);
  }
}

// The rows share one stage and run in order, so effects of earlier rows stay. Each row therefore
// watches a different piece of state.
TEST_F(WarpTest, ItemKindsRunOnPlayerOneThroughTheItemTable) {
  Rebuild();
  cItemDef item;
  item.vecCommands.push_back(AsItem(VarOp(3, 0, 77)));
  palette.vecItems.push_back(item);
  // The new item is the last in the palette, whatever the fixture put there before, so its number
  // is the size less one. The get row below needs it when the table is built.
  const int number = static_cast<int>(palette.vecItems.size()) - 1;
  // The checks capture by reference and read the state when called, not when the table is built.
  // The target slot parameter counts from 0, so 2 is slot 3.
  const struct {
    const char* name;
    cFlowCommand command;
    std::function<bool()> done;
  } cases[] = {
      {"warp", Warp(ByDirection(3, 1)), [&] { return Hero().dX == 392.5 + 16; }},
      {"set target: itself into slot 3", Command(kCmdSetTarget, {2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
       [&] { return Hero().m_Targets[2] == &Hero(); }},
      {"status 2: transparent", Command(kCmdStatus2, {0, 1, 1}), [&] { return Hero().m_Def.bTransparent == 1; }},
      {"vanish: the actor's team", Command(kCmdVanish, {0, Actor().nGroup, 1}), [&] { return Actor().m_bVanish == 1; }},
      {"item get", Command(kCmdGetItem, {0, number}), [&] { return Var(Hero(), 3) == 77; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The effect must not be there beforehand; otherwise the check after the run would pass for a
    // command that did nothing.
    EXPECT_FALSE(c.done());
    EXPECT_EQ(RunItemCommand(*engine, Hero(), AsItem(c.command)), 0);
    EXPECT_TRUE(c.done());
  }
}

// ---- ステータスの操作2 ----

TEST_F(WarpTest, StatusTwoOnEachStatus) {
  // Parameters are owner, status and value. Owner 0 is the actor, 1 its first target (player 1), 3
  // an empty slot and 5 the system. Scroll sync keeps only the low byte: 300 - 256 = 44, and -1
  // stays -1 in the signed field but reads 255 in the unsigned copy.
  const struct {
    const char* name;
    int owner, status, value;
    std::function<bool(WarpTest&)> holds;
    bool deadCheck;
  } cases[] = {
      {"vanish itself", 0, 0, 0, [](WarpTest& t) { return t.Actor().m_bVanish == 1; }, false},
      {"vanish player 1 (target 1): HP 0", 1, 0, 0, [](WarpTest& t) { return t.Hero().m_nHp == 0; }, true},
      {"transparent", 0, 1, 1, [](WarpTest& t) { return t.Actor().m_Def.bTransparent == 1; }, false},
      {"fixed facing", 0, 2, 0, [](WarpTest& t) { return t.Actor().m_Def.bFixedFacing == 0; }, false},
      {"flying on a stage character: nothing", 0, 3, 1,
       [](WarpTest& t) { return !t.Actor().bFlying && t.Actor().m_Def.nMoveMode == 0; }, false},
      {"flying on player 1", 1, 3, 2,
       [](WarpTest& t) { return t.Hero().bFlying == 1 && t.Hero().m_Def.nMoveMode == 2; }, false},
      {"invincible", 0, 4, 2, [](WarpTest& t) { return t.Actor().m_Def.nInvincible == 2; }, false},
      {"giant", 0, 5, 2,
       [](WarpTest& t) { return t.Actor().m_Def.nGiantScale == 2 && t.Actor().nHitW == 32 && t.Actor().nHitH == 48; },
       false},
      {"giant on player 1 rebuilds its parts", 1, 5, 2,
       [](WarpTest& t) {
         // A larger scale has to reach the separate hit parts too, not only the definition. The
         // body part (kind 0) doubles from 16 x 24 to 32 x 48.
         const cPlayer& h = t.Hero();
         const auto body =
             std::find_if(h.m_Parts.begin(), h.m_Parts.end(), [](const PlayerPart& part) { return part.nKind == 0; });
         return h.m_Def.nGiantScale == 2 && body != h.m_Parts.end() && body->nW == 32 && body->nH == 48;
       },
       false},
      {"scroll sync 300: the byte 44", 0, 6, 300,
       [](WarpTest& t) { return t.Actor().m_Def.bScrollSync == 44 && t.Actor().bScrollSync == 44; }, false},
      {"scroll sync -1: the byte -1, its copy 255", 0, 6, -1,
       [](WarpTest& t) { return t.Actor().m_Def.bScrollSync == -1 && t.Actor().bScrollSync == 255; }, false},
      {"an empty target slot: nothing", 3, 1, 1, [](WarpTest& t) { return t.Actor().m_Def.bTransparent == 0; }, false},
      {"an unknown status: nothing", 0, 7, 1, [](WarpTest& t) { return t.Actor().m_Def.bTransparent == 0; }, false},
      {"system: horizontal auto-scroll", 5, 0, 1,
       [](WarpTest& t) {
         return t.stage.bAutoScrollX == 1 && t.world.ScrollX.bAuto == 1 && t.world.ScrollX.dSpeed == 2.0 &&
                t.world.ScrollY.bAuto == 0;
       },
       false},
      {"system: vertical auto-scroll", 5, 1, 1,
       [](WarpTest& t) {
         return t.stage.bAutoScrollY == 1 && t.world.ScrollY.bAuto == 1 && t.world.ScrollY.dSpeed == -3.0;
       },
       false},
      {"system: another axis", 5, 2, 1,
       [](WarpTest& t) { return t.world.ScrollX.bAuto == 0 && t.world.ScrollY.bAuto == 0; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild();
    // The stage keeps these speeds in tenths: 20 becomes a scroll speed of 2.0 and -30 becomes
    // -3.0. The sign survives, so a negative value scrolls the other way.
    stage.nAutoScrollSpeedX = 20;
    stage.nAutoScrollSpeedY = -30;
    engine->BeginFlowWalk(Actor());
    cFlowCommand command = Command(kCmdStatus2, {c.owner, c.status, c.value});
    RunCommand(*engine, Actor(), command);
    EXPECT_TRUE(c.holds(*this));
    // Only taking player 1's HP asks for the dead check; vanishing the actor itself just sets its
    // flag.
    EXPECT_EQ(engine->CheckDeadRequested(), c.deadCheck ? 1 : 0);
  }
}

// ---- アイテムの取得 ----

class ItemGetTest : public WarpTest {
 protected:
  // A new item of the common palette (0) or the stage palette (1); its number.
  int AddItem(int which, std::vector<cFlowCommand> commands) {
    // Any number but 0 selects the stage palette. The returned number is an index into that
    // palette alone, so a get must name the same palette.
    std::vector<cItemDef>& items = which == 0 ? palette.vecItems : stage.vecPaletteItems;
    cItemDef item;
    // Palette lists are run through the item table, so each command is turned into its item form
    // here. Callers pass plain character commands, loops included.
    for (cFlowCommand& c : commands) item.vecCommands.push_back(AsItem(std::move(c)));
    items.push_back(std::move(item));
    return static_cast<int>(items.size()) - 1;
  }
  static cFlowCommand SetHeroHp(int hp) {
    // Starts as an assignment to a variable; parameter 4 then redirects it to the HP status. With
    // 0 it lets a list take player 1's last HP halfway through.
    cFlowCommand c = VarOp(0, 0, hp);
    c.vecParams[4] = kStatusHp;
    return c;
  }
};

// The item works on player 1 even though the actor issues the get, so the actor's variable 2 must
// stay 0. In the loop row the operation adds 1, so a loop that really repeated would leave more
// than 1.
TEST_F(ItemGetTest, RunsThePaletteItemOnPlayerOneAndStoresTheResult) {
  // clang-format off
  const struct {
    const char* name;
    int palette;
    std::vector<cFlowCommand> commands;
    int heroVar, request;
  } cases[] = {
      {"common palette", 0, {VarOp(2, 0, 5)}, 5, 0},
      {"stage palette", 1, {VarOp(2, 0, 6)}, 6, 0},
      {"player 1's HP reaches 0: result 2, the rest not run", 1, {SetHeroHp(0), VarOp(2, 0, 9)}, 0, 2},
      {"the palette's own list keeps its loop, which runs as nothing", 0,
       {Command(kCmdLoop, {3, 1}), VarOp(2, 1, 1)}, 1, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild();
    // Starting from 1 shows that the result is written even when it is 0: an ordinary run clears
    // an earlier request, and a run that ends player 1 replaces it with 2.
    world.nStageEndRequest = 1;  // a stage clear earlier in the sub-step is overwritten
    const int number = AddItem(c.palette, c.commands);
    cFlowCommand get = Command(kCmdGetItem, {c.palette, number});
    RunCommand(*engine, Actor(), get);
    EXPECT_EQ(Var(Hero(), 2), c.heroVar);
    EXPECT_EQ(Var(Actor(), 2), 0) << "the actor only runs the command";
    EXPECT_EQ(world.nStageEndRequest, c.request);
  }
}

// Palette 2 is neither of the two. The earlier request stays 1, whereas any item that ran would
// have overwritten it with its own result.
TEST_F(ItemGetTest, AnotherPaletteNumberDoesNothing) {
  Rebuild();
  world.nStageEndRequest = 1;
  AddItem(1, {VarOp(2, 0, 6)});
  cFlowCommand get = Command(kCmdGetItem, {2, 0});
  RunCommand(*engine, Actor(), get);
  EXPECT_EQ(world.nStageEndRequest, 1);
  EXPECT_EQ(Var(Hero(), 2), 0);
}

TEST_F(ItemGetTest, ABadItemNumberIsReportedAndRunsTheFirstItem) {
  ScopedGameFolder folder;
  Rebuild();
  // Emptied first so that the added item has index 0, the one that number 99 must fall back to.
  stage.vecPaletteItems.clear();
  AddItem(1, {VarOp(2, 0, 3)});
  // Logging is on only around the command, so the file, kept in the temporary folder, holds what
  // this get reported.
  ErrorLogInit(1, "EC_Game.txt");
  cFlowCommand get = Command(kCmdGetItem, {1, 99});
  RunCommand(*engine, Actor(), get);
  ErrorLogInit(0, "EC_Game.txt");
  EXPECT_EQ(Var(Hero(), 2), 3);
  EXPECT_NE(ReadText(folder.File("EC_Game.txt")).find("err V[99] ( 1 , 148 )"), std::string::npos);
}

TEST_F(ItemGetTest, AListThatGetsItselfStopsAtTheDepthLimit) {
  ScopedGameFolder folder;
  Rebuild();
  // The list has to name itself, so its number is worked out before it is added: the current size
  // is the index it will get.
  const int number = static_cast<int>(palette.vecItems.size());
  AddItem(0, {Command(kCmdGetItem, {0, number}), VarOp(4, 1, 1)});
  ErrorLogInit(1, "EC_Game.txt");
  cFlowCommand get = Command(kCmdGetItem, {0, number});
  RunCommand(*engine, Actor(), get);
  // A second get from the outside shows that the first chain unwound completely. A depth left
  // above 0 would give fewer than 1000 runs here, and a tripped state left set would block it and
  // its log line.
  RunCommand(*engine, Actor(), get);
  ErrorLogInit(0, "EC_Game.txt");
  // The addition stands after the nested get, so it runs while the chain unwinds. The refused get
  // at the bottom does not stop the lists above it: 1000 additions for each chain, 2000 in all.
  EXPECT_EQ(Var(Hero(), 4), 2 * kItemGetDepthLimit) << "each get runs the list 1000 deep";
  EXPECT_EQ(world.nStageEndRequest, 0);
  const std::string log = ReadText(folder.File("EC_Game.txt"));
  const std::string line = "item get nested deeper than 1000: not run";
  std::size_t count = 0;
  // Searching on from one character past each hit counts the repeats without finding the same one
  // again.
  for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
  EXPECT_EQ(count, 2u) << "one line for each runaway chain\n" << log;
}

// Two gets in each list would double the work at every level, far too much to finish at 1000
// levels. Once the deepest get is refused, the second gets on the way back are refused too, so
// each of the 1000 open lists adds just once.
TEST_F(ItemGetTest, AListThatGetsItselfTwiceStopsAsSoonAsItsChainIsTooDeep) {
  Rebuild();
  const int number = static_cast<int>(palette.vecItems.size());
  AddItem(0, {Command(kCmdGetItem, {0, number}), Command(kCmdGetItem, {0, number}), VarOp(4, 1, 1)});
  cFlowCommand get = Command(kCmdGetItem, {0, number});
  RunCommand(*engine, Actor(), get);
  EXPECT_EQ(Var(Hero(), 4), kItemGetDepthLimit) << "the second gets of the chain ran nothing";
  // Both parts of the state are back to rest once the outermost get has returned; otherwise later
  // gets would be refused.
  EXPECT_EQ(engine->ItemGets().nDepth, 0);
  EXPECT_FALSE(engine->ItemGets().bTripped);
}

// ---- targets and vanishing, on characters placed by their screen centres ----

class WarpWorld : public Shots {
 protected:
  // Tied to the fixture's world, which as a base class member is built before this one. The
  // character pointers below stay in use while more characters are added, so they rely on the
  // world's list not moving its elements.
  FlowEngine engine{world};
  cChara* self = nullptr;
  cChara* a = nullptr;   // team 1, 40 from self
  cChara* b = nullptr;   // team 2, 30 from self
  cChara* d = nullptr;   // team 1, 200 from self, ID 7, variable 1 = 5
  cChara* e = nullptr;   // team 1, 10 from self, off screen
  cChara* k1 = nullptr;  // team 3, self's first child
  cChara* k2 = nullptr;  // team 4, its second
  cChara* p = nullptr;   // team 5, self's parent

  void SetUp() override {
    Shots::SetUp();
    PlaceAtCentre(Hero(), 100, 300);
    Hero().m_nHp = 10;
    // Arguments are key, team and screen centre. The keys are what the tables below expect, and
    // they do not follow the order of adding: b, key 3, comes after d and e.
    self = &AddChara(1, 0, 300, 300);
    a = &AddChara(2, 1, 340, 300);
    d = &AddChara(4, 1, 500, 300);
    d->m_Def.nCharaId = 7;
    d->m_CharaVars[1] = 5;
    e = &AddChara(5, 1, 310, 300);
    // The nearest of its team but off screen, so the result shows which range a search used.
    e->bOnScreen = 0;
    // The distance of 30 is 20 across plus 10 down.
    b = &AddChara(3, 2, 320, 310);
    k1 = &AddChara(6, 3, 300, 400);
    k2 = &AddChara(7, 4, 300, 420);
    p = &AddChara(8, 5, 600, 100);
    // These links make the family: p above self, k1 and k2 below. k1 is linked before k2, which
    // decides which of them is the last child.
    self->LinkTargets(p);
    k1->LinkTargets(self);
    k2->LinkTargets(self);
  }

  // An owned shot of a group, present, on screen or not.
  cShot& AddOwnedShot(cCharaBase* owner, int key, int group, bool onScreen = true) {
    cShot s;
    s.nKey = key;
    s.nGroup = group;
    s.bPresent = 1;
    s.bOnScreen = onScreen ? 1 : 0;
    cShot& added = AddShot(world, s);
    if (owner) {
      // Ownership is held on both sides: the shot points to its owner, and the owner lists the
      // shot with kind 4. Setting one side only would leave a shot that a walk over the owner's
      // list can't find.
      added.pOwner = owner;
      owner->m_ShotRefs.push_back({&added, 4});
    }
    return added;
  }
  std::vector<int> ShotKeys() const {
    std::vector<int> keys;
    // Includes shots that are only marked as erased, since they are still in the list. Tests of
    // the contact pass read the mark separately.
    for (const cShot& s : world.m_Shots) keys.push_back(s.nKey);
    return keys;
  }
  std::vector<int> VanishedKeys() const {
    // Covers the characters in the list only. Player 1 vanishes by losing its HP, so tests look at
    // that separately.
    std::vector<int> keys;
    for (const cChara& c : world.CharaList)
      if (c.m_bVanish) keys.push_back(c.nKey);
    return keys;
  }
};

cFlowCommand SetTarget(std::vector<std::int32_t> p) {
  // Rows give just the leading parameters; the rest become 0, which leaves the extra conditions
  // off and lets an empty search clear the slot.
  p.resize(16, 0);
  cFlowCommand c;
  c.nKind = kCmdSetTarget;
  c.vecParams = std::move(p);
  return c;
}

// As the rows use them, parameter 0 is the slot from 0, 1 the source, 2 the team, 3 every team, 4
// the range and 5 leaves itself out. 9 and 10 ask for an ID, 11 to 13 for a variable's value, and
// 15 is the rule for storing the result.
TEST_F(WarpWorld, SetTargetBySourceAndSearch) {
  enum { kNone = -1, kHero = 0 };
  const struct {
    const char* name;
    std::vector<std::int32_t> params;  // from parameter 0; the rest 0
    int wantKey;                       // kNone: the slot emptied
  } cases[] = {
      {"player 1", {1, 0}, kHero},
      {"itself", {1, 1}, 1},
      {"nearest of team 1, on screen first", {1, 2, 1, 0, 0}, 2},
      {"nearest of team 1, whole range", {1, 2, 1, 0, 1}, 5},
      {"nearest of team 1, on screen only", {1, 2, 1, 0, 2}, 2},
      {"nearest of team 1 with ID 7", {1, 2, 1, 0, 0, 0, 0, 0, 0, 1, 7}, 4},
      {"nearest of team 1 whose variable 1 is 5", {1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 5, 0}, 4},
      {"nearest of every team, itself excluded", {1, 2, 0, 1, 0, 1}, 3},
      {"nearest of every team, itself included", {1, 2, 0, 1, 0, 0}, 1},
      {"nearest of every team, whole range", {1, 2, 0, 1, 1, 1}, 5},
      {"first of team 1", {1, 3, 1}, 2},
      {"first of team 1 with ID 7", {1, 3, 1, 0, 0, 0, 0, 0, 0, 1, 7}, 4},
      {"first of every team", {1, 3, 0, 1}, kHero},
      {"first of every team with ID 7", {1, 3, 0, 1, 0, 0, 0, 0, 0, 1, 7}, 4},
      {"parent", {1, 4}, 8},
      {"last child", {1, 5}, 7},
      {"child of team 3", {1, 6, 3}, 6},
      {"child of any team: the later one", {1, 6, 0, 1}, 7},
      {"own slot 3", {1, 9}, 2},
      {"nothing found: the slot is emptied", {1, 2, 6}, kNone},
      {"nothing found, keep: the slot keeps its target", {1, 2, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 4},
      {"found, but an unknown rule: nothing", {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, 4},
      {"unknown source: emptied", {1, 11}, kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts with d in the slot under test, so emptied, kept and replaced can be told
    // apart. Slot 3 holds a, for the row that copies from it.
    self->SetTargetSlot(1, d, 1);
    self->SetTargetSlot(2, a, 1);
    ExecCmdSetTarget(engine, *self, SetTarget(c.params));
    const cCharaBase* got = self->m_Targets[1];
    if (c.wantKey == kNone) {
      EXPECT_EQ(got, nullptr);
    } else {
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(got->nKey, c.wantKey);
      if (got->nKey == kHero) {
        EXPECT_EQ(got, &Hero());
      }
    }
    // d must keep exactly one back-reference while it is the target, also when the search finds d
    // again, and none once the slot is emptied or given to another.
    const bool dStays = got == d;
    EXPECT_EQ(std::count(d->m_BackRefs.begin(), d->m_BackRefs.end(), CharaRefPair{self, 1}), dStays ? 1 : 0)
        << "the old target's back-reference goes with it";
  }
}

// Teams 1 and 2 both have a character at distance 40. Off-screen e, at 10, does not win because
// range 0 prefers characters on screen.
TEST_F(WarpWorld, NearestOfEveryTeamTiesGoToTheEarlierTeam) {
  PlaceAtCentre(*b, 260, 300);  // 40 from self, as a is
  ExecCmdSetTarget(engine, *self, SetTarget({0, 2, 0, 1, 0, 1}));
  EXPECT_EQ(self->m_Targets[0], a);
}

TEST_F(WarpWorld, SettingTheSameTargetTwiceKeepsOneBackReference) {
  // The second run finds b again. Without a check for the existing link, its list would hold the
  // pair (self, 1) twice.
  for (int i = 0; i < 2; ++i) ExecCmdSetTarget(engine, *self, SetTarget({1, 3, 2}));
  EXPECT_EQ(self->m_Targets[1], b);
  EXPECT_EQ(b->m_BackRefs, (std::vector<CharaRefPair>{{self, 1}}));
}

// ---- 消滅 ----

TEST_F(WarpWorld, VanishCharactersOfATeam) {
  const struct {
    const char* name;
    int team, range;
    bool heroPresent;
    std::vector<int> vanished;
    bool heroHpZero, deadCheck;
  } cases[] = {
      {"team 1 on screen", 1, 0, true, {2, 4}, false, true},
      {"team 1, whole range", 1, 1, true, {2, 4, 5}, false, true},
      {"team 0: itself, and player 1 loses its HP", 0, 0, true, {1}, true, true},
      {"team 0 without player 1: itself alone, no dead check", 0, 0, false, {1}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (cChara& ch : world.CharaList) ch.m_bVanish = 0;
    Hero().m_nHp = 10;
    Hero().bPresent = c.heroPresent ? 1 : 0;
    // The last row expects no dead check after three rows that asked for one, so a new walk is
    // begun for each.
    engine.BeginFlowWalk(*self);
    ExecCmdVanish(engine, *self, Command(kCmdVanish, {0, c.team, c.range}));
    EXPECT_EQ(VanishedKeys(), c.vanished);
    EXPECT_EQ(Hero().m_nHp == 0, c.heroHpZero);
    EXPECT_EQ(engine.CheckDeadRequested(), c.deadCheck ? 1 : 0);
  }
}

TEST_F(WarpWorld, VanishSkipsCharactersThatAreNotPresent) {
  // Key 2 would match by team and range, so only its absence keeps it from being flagged.
  a->bPresent = 0;
  ExecCmdVanish(engine, *self, Command(kCmdVanish, {0, 1, 1}));
  EXPECT_EQ(VanishedKeys(), (std::vector<int>{4, 5}));
}

// Shots 1 and 2 match fully. Shot 3 is off screen, 4 is not present and 9 belongs to another
// group, so each of these tests one condition.
TEST_F(WarpWorld, VanishShotsOfAGroupTakesEveryMatchingShot) {
  const struct {
    const char* name;
    int range;
    bool contactPass;
    std::vector<int> left, marked;
  } cases[] = {
      {"on screen", 0, false, {3, 4, 9}, {}},
      {"whole range", 1, false, {4, 9}, {}},
      {"during the contact pass: marked only", 0, true, {1, 2, 3, 4, 9}, {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    while (!world.m_Shots.empty()) EraseShot(world, world.m_Shots.begin());
    AddOwnedShot(a, 1, 2);
    AddOwnedShot(a, 2, 2);
    AddOwnedShot(a, 3, 2, false);
    AddOwnedShot(a, 4, 2).bPresent = 0;
    AddOwnedShot(a, 9, 3);
    // The flag is raised by hand around the command. While it is set shots may not leave the
    // lists, so they are only marked; it is lowered before the next row empties the list.
    world.m_bInContactPass = c.contactPass ? 1 : 0;
    ExecCmdVanish(engine, *self, Command(kCmdVanish, {1, 2, c.range}));
    world.m_bInContactPass = 0;
    EXPECT_EQ(ShotKeys(), c.left);
    std::vector<int> marked;
    for (const cShot& s : world.m_Shots)
      if (s.bErased) marked.push_back(s.nKey);
    EXPECT_EQ(marked, c.marked);
    // Shot 9 is the one survivor outside group 2, hence one less: {3, 4, 9} leaves 2 in the group.
    // During the contact pass all 4 stay, marked or not.
    EXPECT_EQ(world.m_ShotGroups[2].size(), c.left.size() - 1) << "the group lists follow";
  }
}

// The grandchild hangs below k1, so reaching it takes a second level. Each generation owns one
// shot: 100 is self's, 106 its child's, 110 the grandchild's. Self is not flagged by any of these
// kinds.
TEST_F(WarpWorld, VanishDescendantsAndTheirShots) {
  cChara& grandchild = AddChara(10, 6, 200, 200);
  grandchild.LinkTargets(k1);
  const struct {
    const char* name;
    int what;
    std::vector<int> vanished, shotsLeft;
  } cases[] = {
      {"descendants: not the shots", 2, {6, 7, 10}, {100, 106, 110}},
      {"own shots", 3, {}, {106, 110}},
      {"descendants and every shot", 4, {6, 7, 10}, {}},
      {"descendants and their shots, not its own", 5, {6, 7, 10}, {100}},
      {"an unknown kind: nothing", 6, {}, {100, 106, 110}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (cChara& ch : world.CharaList) ch.m_bVanish = 0;
    while (!world.m_Shots.empty()) EraseShot(world, world.m_Shots.begin());
    AddOwnedShot(self, 100, 0);
    AddOwnedShot(k1, 106, 3);
    AddOwnedShot(&grandchild, 110, 6);
    ExecCmdVanish(engine, *self, Command(kCmdVanish, {c.what, 0, 0}));
    EXPECT_EQ(VanishedKeys(), c.vanished);
    EXPECT_EQ(ShotKeys(), c.shotsLeft);
  }
}

TEST_F(WarpWorld, VanishDescendantsPassesOverAChildThatIsNotPresent) {
  cChara& grandchild = AddChara(10, 6, 200, 200);
  grandchild.LinkTargets(k1);
  // k1 is the only way to the grandchild. Skipping k1 skips its whole branch, so key 10 stays
  // although it is present itself.
  k1->bPresent = 0;
  ExecCmdVanish(engine, *self, Command(kCmdVanish, {2, 0, 0}));
  EXPECT_EQ(VanishedKeys(), std::vector<int>{7}) << "its own children with it";
}

TEST_F(WarpWorld, VanishDescendantsStopsBelowTheDepthLimit) {
  // self's line: generation 1 is k1, then 1002 more.
  cCharaBase* parent = k1;
  std::vector<cChara*> line{k1};
  // Index i of the line holds generation i + 1. With a limit of 1000 the loop ends at generation
  // 1003, so the line runs past the last one that can vanish.
  for (int g = 2; g <= kVanishDepthLimit + 3; ++g) {
    cChara& c = AddChara(1000 + g, 7, 0, 0);
    c.LinkTargets(parent);
    line.push_back(&c);
    parent = &c;
  }
  // Started at depth 0, which vanishes generation 1. Depth 1000 is the last one allowed and
  // reaches generation 1001, at index 1000.
  VanishDescendants(engine, *self, 0, false);
  // The call at depth n vanishes generation n + 1; depth 1001 is too deep.
  EXPECT_EQ(line[kVanishDepthLimit]->m_bVanish, 1) << "generation 1001";
  EXPECT_EQ(line[kVanishDepthLimit + 1]->m_bVanish, 0) << "generation 1002";
}

TEST_F(WarpWorld, VanishOwnShotsRestartsWhenAnEraseUnlinksMore) {
  // sA is owned by self and follows it; its follow pair comes first, so
  // erasing sA also drops a pair before the walk's position.
  cShot& sA = AddOwnedShot(self, 1, 0);
  cShot& sB = AddOwnedShot(self, 2, 0);
  cShot& sC = AddOwnedShot(self, 3, 0);
  cShot& followed = AddOwnedShot(a, 4, 1);
  sA.pTarget = followed.pTarget = self;
  // Replaces the pairs made by the helper to fix their order. From the front, erasing sB leaves
  // sA's owner pair at index 1; erasing sA then drops indexes 0 and 1, and sC moves to 0. Going on
  // from index 1 would miss sC, so the walk has to start again.
  self->m_ShotRefs = {{&sA, 0}, {&sB, 4}, {&sA, 4}, {&sC, 4}, {&followed, 0}};
  VanishOwnShots(world, *self);
  // The shot that merely follows self has another owner, so it survives together with its kind 0
  // pair.
  EXPECT_EQ(ShotKeys(), std::vector<int>{4});
  EXPECT_EQ(self->m_ShotRefs, (std::vector<ShotRefPair>{{&followed, 0}}));
}

TEST_F(WarpWorld, VanishOwnShotsDuringTheContactPassMarksThem) {
  AddOwnedShot(self, 1, 0);
  AddOwnedShot(self, 2, 0);
  AddOwnedShot(a, 3, 1);
  world.m_bInContactPass = 1;
  VanishOwnShots(world, *self);
  world.m_bInContactPass = 0;
  std::vector<int> marked;
  for (const cShot& s : world.m_Shots)
    if (s.bErased) marked.push_back(s.nKey);
  EXPECT_EQ(marked, (std::vector<int>{1, 2}));
  // Marking unlinks nothing, so both pairs are still there. The walk must therefore come to an end
  // without counting on the list getting shorter.
  EXPECT_EQ(self->m_ShotRefs.size(), 2u);
}

}  // namespace
}  // namespace engine_test
