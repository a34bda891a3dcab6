// Block-map collision: the probe lines and their tie-breaks, walls, floors
// and ceilings by the sign of the speed, deadly blocks, the flying block
// modes, pass-through groups and appearance conditions, the air counter and
// the ledge grace window, the hero in an auto-scrolling view, the ground
// snap, and the effects and items of the block the hero stands on.
#include "world/collision.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/stage.h"
#include "tests/support/stage_grid.h"
#include "tests/support/world_fakes.h"
#include "world/flow_run.h"
#include "world/world.h"

namespace {

// The world dot where stage tile t starts.
constexpr double T(int t) { return (t + 10) * 32.0; }

// Move modes of the definitions: 0 walks, 1 flies through blocks, 2 flies
// and hits blocks, 3 flies and dies on touching one.
enum { kWalk = 0, kFlyThrough = 1, kFly = 2, kFlyDie = 3 };

// A flow engine whose appearance checks latch a once-only block, and whose
// item commands answer by a script.
class CollisionFlow : public RecordingFlowEngine {
 public:
  // The value each scripted item command hands back. A 1 stands for a command that ends the stage,
  // and ApplyBlockItem is then expected to return 1 as well.
  int nItemResult = 0;
  int nItemCommandsRun = 0;
  // The base call is made for its record of the asked cell, and its own answer is dropped. The
  // latch is tested before nAppearanceResult, so a once-only block that was shown once keeps
  // answering 1 after a test sets the result back to 0. The latch sits in the cell, so it holds
  // for whichever character asks next.
  int CheckBlockAppearance(cMapCell& cell) override {
    RecordingFlowEngine::CheckBlockAppearance(cell);
    if (cell.byLatch) return 1;
    if (nAppearanceResult && cell.Block().bAppearOnce) cell.byLatch = 1;
    return nAppearanceResult;
  }
  int RunItemCommand(cPlayer& /*player*/, cFlowCommand& /*command*/) override {
    ++nItemCommandsRun;
    return nItemResult;
  }
};

// Shared set-up for the collision tests. A test builds a map with Load, puts characters on it with
// Hero or Cpu, calls one collision function directly and reads the fields it changed. No world
// step runs in between, so the effects seen come from that one call.
class Collision : public ::testing::Test {
 protected:
  WorldFixture f;
  CollisionFlow flow;
  cStage stage;
  std::vector<PlayerInput> inputs = std::vector<PlayerInput>(1);

  // The world must point at this engine before a test runs, because the tests steer appearance
  // checks and item commands through it and read its record of fired triggers.
  void SetUp() override { f.world.m_Services.pFlow = &flow; }

  // Every character box is w x h with no offset unless the test says so.
  void Load(const std::vector<std::string>& rows, GridOptions options = {}, int w = 32, int h = 32) {
    // The ASSERT macros of GoogleTest return from the enclosing function, so Load has to be void.
    // The message carries the error text that BuildGridStage filled in.
    std::string error;
    ASSERT_TRUE(BuildGridStage(stage, rows, options, &error)) << error;
    // Walking and flying boxes get the same size for heroes and computers, so a case can change
    // the move mode without also changing the body.
    stage.nPlayerBodyW = stage.nPlayerFlyBodyW = stage.nCharaBodyW = stage.nCharaFlyBodyW = w;
    stage.nPlayerBodyH = stage.nPlayerFlyBodyH = stage.nCharaBodyH = stage.nCharaFlyBodyH = h;
    // Tests call Load once per case, so the characters of the previous case go first. References
    // returned by Hero or Cpu before a Load must not be used after it.
    f.world.Players.clear();
    f.world.CharaList.clear();
    f.Load(stage);
    f.world.ScrollX.Clamp();
    f.world.ScrollY.Clamp();
    // The world gets a pointer to the fixture's stage, not to a copy, so a test may still change
    // the stage after Load, as the item tests do with the palette.
    f.world.m_Sources.pStage = &stage;
    // Triggers and appearance checks start empty for each map. nAppearanceResult, nItemResult and
    // nItemCommandsRun are not reset here; a test that loops over cases sets them itself.
    flow.fired.clear();
    flow.appearanceChecks.clear();
  }

  // The right and bottom edges are inclusive: a 32-dot body at 320 ends at 351, not 352. Both
  // edges are derived from nHitW and nHitH, so Place must be called again after a test changes the
  // body size.
  static void Place(cCharaBase& c, double x, double y) {
    c.dX = x;
    c.dY = y;
    c.dX2 = x + c.nHitW - 1;
    c.dY2 = y + c.nHitH - 1;
  }

  // Replaces the present hero, so there is one at most and a reference from an earlier call dies
  // here. Place runs after Setup so that the box starts exactly at (x, y), whatever Setup made of
  // the position.
  cPlayer& Hero(double x, double y, int mode = kWalk) {
    f.world.Players.clear();
    cCharaData def = GridHero();
    def.nMoveMode = static_cast<std::int8_t>(mode);
    cPlayer& p = f.world.Players.emplace_back();
    p.Setup(0, def, x, y, nullptr, stage, inputs);
    Place(p, x, y);
    return p;
  }

  // Adds a computer and leaves those already in the list. The once-only test reads an earlier
  // character after adding a second one, so it relies on CharaList not moving its elements.
  cChara& Cpu(double x, double y, int mode = kWalk, int group = 1) {
    cCharaData def;
    def.nGraphic = 2;
    def.nOperator = 1;
    def.nGroup = static_cast<std::int8_t>(group);
    def.nMoveMode = static_cast<std::int8_t>(mode);
    cChara& c = f.world.CharaList.emplace_back();
    c.Setup(1, def, nullptr, x, y, 0, nullptr, stage);
    Place(c, x, y);
    return c;
  }

  // Stage tiles and map cells differ by the same ten-tile margin that T uses: stage tile (0, 1) is
  // map cell (10, 11), whose left edge is at dot 320 and top edge at 352.
  cMapCell* Tile(int tx, int ty) { return f.world.CellAt(tx + 10, ty + 10); }

  // The trigger numbers in the order they fired; the tests compare the whole list, so a missing,
  // extra or swapped trigger fails.
  std::vector<int> Triggers() const {
    std::vector<int> t;
    for (const FiredTrigger& fired : flow.fired) t.push_back(fired.nTrigger);
    return t;
  }
  std::vector<int> SystemSounds() const {
    std::vector<int> n;
    for (const SoundRequest& r : f.sound.requests)
      if (r.kind == SoundRequest::kSystem) n.push_back(r.nNumber);
    return n;
  }
};

// Five rows of five, with one symbol at stage tile (x, y).
std::vector<std::string> RowsWith(char symbol, int x, int y) {
  std::vector<std::string> rows(5, ".....");
  rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = symbol;
  return rows;
}

// ---------------------------------------------------------------------------
// Probe lines

TEST_F(Collision, ProbeLinesPickTheHighestAttributeWithTheirTieBreaks) {
  // Attribute 0 is empty, 1 solid and 2 deadly. Probes step by the base size minus one. With width
  // 33 and a line from 16 to 48 they fall on 16 and 48, both 16 dots from the middle, and the
  // first wins. Stretch the line to 50 and the middle moves to 33: the probe at 48 is then 15 away
  // against 17, so tile 1 wins.
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    int baseW, baseH, scale;
    int x1, y1, x2, y2;              // offsets from T(0)
    int wantCol, wantRow, wantAttr;  // stage tile; -99 none
  } cases[] = {
      // Horizontal: equal attributes, the probe nearer the centre wins.
      {"tie at equal distance: first", {"##.", "..."}, 33, 32, 1, 16, 0, 48, 0, 0, 0, 1},
      {"nearer the centre wins", {"##.", "..."}, 33, 32, 1, 16, 0, 50, 0, 1, 0, 1},
      {"deadly beats solid", {"#X.", "..."}, 32, 32, 1, 16, 0, 47, 0, 1, 0, 2},
      {"deadly first beats solid", {"X#.", "..."}, 32, 32, 1, 16, 0, 47, 0, 0, 0, 2},
      // Scale 2: probes at 0, 31 and 62 dots, so a cell at 64 is not reached.
      {"scale 2 stops at 62", {"#.X", "..."}, 32, 32, 2, 1, 0, 64, 0, 0, 0, 1},
      {"scale 2 centre", {"###", "..."}, 32, 32, 2, 2, 0, 65, 0, 1, 0, 1},
      // Vertical: the upper of equal maxima, else the highest.
      {"vertical upper wins", {"#..", "#.."}, 32, 32, 1, 5, 16, 5, 47, 0, 0, 1},
      {"vertical deadly below", {"#..", "X.."}, 32, 32, 1, 5, 16, 5, 47, 0, 1, 2},
      {"empty line gives its first cell", {"...", "..."}, 32, 32, 1, 0, 0, 40, 0, 0, 0, 0},
      {"neither axis", {"###", "###"}, 32, 32, 1, 0, 0, 40, 40, -99, -99, 0},
      {"no probes below scale 0", {"###", "###"}, 32, 32, -1, 0, 0, 40, 0, -99, -99, 0},
      // A damaged file's hit size: the far probe wraps off the map and reads empty.
      {"hit height -2^31", {"#..", "..."}, 32, INT32_MIN, 1, 5, 16, 5, 47, 0, 0, 1},
      {"hit width -2^31", {"#..", "..."}, INT32_MIN, 32, 1, 16, 0, 48, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    Load(c.rows);
    cChara& chara = Cpu(T(0), T(0));
    // ProbeLine gets its line from the arguments, so the box that Cpu placed plays no part; the
    // base size sets the spacing of the probes and the scale sets how many there are.
    chara.nBaseHitW = c.baseW;
    chara.nBaseHitH = c.baseH;
    chara.m_Def.nGiantScale = static_cast<std::int8_t>(c.scale);
    const CellProbe p = ProbeLine(f.world, chara, static_cast<int>(T(0)) + c.x1, static_cast<int>(T(0)) + c.y1,
                                  static_cast<int>(T(0)) + c.x2, static_cast<int>(T(0)) + c.y2);
    // The cell and the attribute are checked apart because they can disagree: an empty line still
    // returns a cell with attribute 0, while a slanted line or one without probes returns no cell
    // at all.
    EXPECT_EQ(p.pCell, c.wantCol == -99 ? nullptr : Tile(c.wantCol, c.wantRow)) << c.what;
    EXPECT_EQ(p.nAttr, c.wantAttr) << c.what;
  }
}

TEST_F(Collision, ProbesOutsideTheMapReadEmptyWithoutAliasing) {
  // Twelve columns make the row pitch equal to the map width, so a column
  // index one outside would land in a neighbouring row's margin.
  Load(std::vector<std::string>(4, std::string(12, '.')));
  // The test depends on this equality. With a wider pitch the two blocks below would not lie where
  // a wrongly computed index lands, and the test would pass without proving anything.
  ASSERT_EQ(f.world.ScrollX.nPitch, f.world.ScrollX.nSize);
  const int last = f.world.ScrollX.nSize - 1;
  // Column -1 of row 12 and column last of row 11 share one flat index when pitch equals width;
  // likewise column last + 1 of row 12 and column 0 of row 13. Solid blocks in those two cells
  // would show up at once if a probe wrapped round.
  f.world.EditCellAt(last, 11)->Set(std::make_shared<const cBlockData>(GridBlock(1)));
  f.world.EditCellAt(0, 13)->Set(std::make_shared<const cBlockData>(GridBlock(1)));
  cChara& c = Cpu(T(0), T(0));
  struct Case {
    int x, y1, y2;
  } cases[] = {{-5, 12 * 32, 12 * 32 + 31}, {(last + 1) * 32 + 3, 12 * 32, 12 * 32 + 31}, {40, -100, -70}};
  // The dot -5 must count as column -1. A division that rounds toward zero would make it column 0,
  // which is on the map, and the probe would return a cell instead of null. The last case does the
  // same for rows above the map.
  for (const Case& k : cases) {
    const CellProbe p = ProbeLine(f.world, c, k.x, k.y1, k.x, k.y2);
    EXPECT_EQ(p.pCell, nullptr) << k.x << "," << k.y1;
    EXPECT_EQ(p.nAttr, 0) << k.x << "," << k.y1;
  }
}

TEST_F(Collision, FloorCellPrefersTheCentreAtEveryScale) {
  // The hero spans tiles 0 and 1; its centre lies over tile 1.
  // clang-format off
  struct Case { int scale; std::vector<std::string> rows; int wantCol, wantAttr; } cases[] = {
      {1, {"....", "##.."}, 1, 1},
      {1, {"....", "X#.."}, 0, 2},  // the highest attribute still comes first
      {0, {"....", "##.."}, 1, 1},  // below 1 counts as 1
      {-1, {"....", "##.."}, 1, 1},
      {3, {"....", ".#.."}, 1, 1},  // five points over a 96-dot body: one falls on tile 1
  };
  // clang-format on
  for (const Case& c : cases) {
    Load(c.rows);
    // The box runs from 340 to 371, so tile 0 ends at 351 inside it and the middle, about 355, is
    // over tile 1. The later Place lowers it by 4 dots, which puts the bottom edge at 355, inside
    // the row that starts at 352.
    cPlayer& hero = Hero(T(0) + 20, T(0));
    hero.m_Def.nGiantScale = static_cast<std::int8_t>(c.scale);
    // The width has to change before Place, which computes the right edge from it. Here the body
    // reaches from 340 to 435 and the solid tile 1 covers 352 to 383, so the end points alone
    // would miss it.
    if (c.scale == 3) hero.nHitW = 96;
    Place(hero, T(0) + 20, T(0) + 4);
    const CellProbe p = FindFloorCell(f.world, hero);
    EXPECT_EQ(p.pCell, Tile(c.wantCol, 1)) << c.scale;
    EXPECT_EQ(p.nAttr, c.wantAttr) << c.scale;
  }
}

// ---------------------------------------------------------------------------
// Walls

TEST_F(Collision, WallPushesAddWholeDotsAndFireTheirTriggers) {
  // Trigger 9 fires on contact with any side and 10 on a wall of either side; 11 belongs to the
  // left and 12 to the right. Floors and ceilings share 13 in place of 10, with 14 for the ceiling
  // and 15 for the floor.
  struct Case {
    bool right;
    double x1, wantX1;
    int col;  // map column of the wall
    std::vector<int> wantTriggers;
  } cases[] = {
      {false, 100.5, 128.5, 3, {9, 10, 11}},   // 100 & 31 = 4: 28 added
      {true, 129.25, 128.25, 5, {9, 10, 12}},  // right edge 160.25: the block to the left ends at 159
  };
  for (const Case& c : cases) {
    Load(RowsWith('.', 0, 0));
    // Columns 3 and 5 are in the margin left of stage tile 0, which no row string can reach, so
    // the block is put straight into the map cell.
    f.world.EditCellAt(c.col, 12)->Set(std::make_shared<const cBlockData>(GridBlock(1)));
    cChara& chara = Cpu(c.x1, 12 * 32);
    chara.dAX = 3;
    EXPECT_EQ(c.right ? HitWallRight(f.world, chara) : HitWallLeft(f.world, chara), 0);
    // The push is a whole number of dots and so keeps the fraction. On the left, 100.5 + 28 =
    // 128.5, just inside column 4. On the right, 160 & 31 = 0, so the body goes back 0 + 1 dots
    // and its right edge ends at 159.25.
    EXPECT_EQ(chara.dX, c.wantX1) << c.right;
    EXPECT_EQ(chara.dX2, c.wantX1 + 31) << c.right;
    EXPECT_EQ(chara.dAX, 0);
    EXPECT_EQ(chara.m_bEdgeLeft, c.right ? 0 : 1);
    EXPECT_EQ(chara.m_bEdgeRight, c.right ? 1 : 0);
    EXPECT_EQ(chara.m_nLastHitSide, c.right ? 1 : 0);
    EXPECT_EQ(Triggers(), c.wantTriggers) << c.right;
  }
}

TEST_F(Collision, WallOrderFollowsTheSpeedSignAndTheFlyingMode) {
  // A 40-dot body between two walls 32 dots apart touches both: whichever
  // test runs last decides where it ends.
  struct Case {
    // The labels number the flying modes from 0, one below the enum: "mode-0 flyer" is
    // kFlyThrough, "mode-1" is kFly and "mode-2" is kFlyDie. The same holds for the labels in the
    // other tests here.
    const char* what;
    int (*op)(World&, cCharaBase&);
    int mode;
    double vx;
    int wantResult;
    double wantX1;
    int wantSide;
  } cases[] = {
      {"moving right: right first", HitWallsX, kWalk, 1, 0, T(1), 0},
      {"moving left: left first", HitWallsX, kWalk, -1, 0, T(1) - 8, 1},
      {"standing: left first", HitWallsX, kWalk, 0, 0, T(1) - 8, 1},
      {"mode-1 flyer: always right first", HitWallsX, kFly, -1, 0, T(1), 0},
      {"mode-2 flyer: by the speed", HitWallsX, kFlyDie, -1, 2, T(1) - 4, -1},
      {"mode-0 flyer: nothing", HitWallsX, kFlyThrough, 1, 0, T(1) - 4, -1},
      {"death test: right first", TestWallDeathX, kWalk, -1, 0, T(1), 0},
      {"death test: mode 0 nothing", TestWallDeathX, kFlyThrough, -1, 0, T(1) - 4, -1},
  };
  for (const Case& c : cases) {
    Load({"...", "#.#", "..."}, {}, 40, 32);
    // The body covers 348 to 387. Right first: 387 is 4 dots into the wall at 384, so it moves to
    // 344, and the left test then adds 8 to reach 352, which is T(1). Left first: 348 moves to
    // 352, the right edge becomes 391, and 8 dots back give 344, which is T(1) - 8.
    cChara& chara = Cpu(T(1) - 4, T(1), c.mode);
    chara.dVX = c.vx;
    EXPECT_EQ(c.op(f.world, chara), c.wantResult) << c.what;
    EXPECT_EQ(chara.dX, c.wantX1) << c.what;
    // The side starts at -1 and a death or a pass-through leaves it there. After two pushes it
    // names the wall tested last.
    EXPECT_EQ(chara.m_nLastHitSide, c.wantSide) << c.what;
  }
}

// The four block tests on one block touching one side of a 32-dot body at
// stage tile (2, 2) by 4 dots.
struct SideTest {
  const char* name;
  int (*op)(World&, cCharaBase&);
  int bx, by;
  double dx, dy;
  // A pointer to the contact flag of this side, so that one loop can check the right flag for all
  // four tests.
  std::int32_t cCharaBase::*edge;
};
const SideTest kSides[] = {
    {"left", HitWallLeft, 1, 2, -4, 0, &cCharaBase::m_bEdgeLeft},
    {"right", HitWallRight, 3, 2, 4, 0, &cCharaBase::m_bEdgeRight},
    {"floor", HitFloor, 2, 3, 0, 4, &cCharaBase::m_bEdgeBottom},
    {"ceiling", HitCeiling, 2, 1, 0, -4, &cCharaBase::m_bEdgeTop},
};

TEST_F(Collision, DeadlyBlocksAndFlyingModesOnEverySide) {
  struct Case {
    const char* what;
    bool hero;
    int mode;
    char block;
    int wantResult;
    bool wantPushed;
  } cases[] = {
      {"hero on a deadly block dies", true, kWalk, 'X', 2, false},
      {"hero on a solid block is pushed", true, kWalk, '#', 0, true},
      {"computer takes a deadly block as solid", false, kWalk, 'X', 0, true},
      {"mode-0 flyer passes through", false, kFlyThrough, '#', 0, false},
      {"mode-0 flyer passes a deadly block", true, kFlyThrough, 'X', 0, false},
      {"mode-1 flyer is pushed", false, kFly, '#', 0, true},
      {"mode-2 flyer dies on solid", false, kFlyDie, '#', 2, false},
      {"mode-2 computer dies on deadly", false, kFlyDie, 'X', 2, false},
  };
  // Each case runs on all four sides, which shows that the rules for dying, being pushed and
  // passing depend on the mode and the block, not on the direction.
  for (const SideTest& side : kSides)
    for (const Case& c : cases) {
      Load(RowsWith(c.block, side.bx, side.by));
      const double x = T(2) + side.dx, y = T(2) + side.dy;
      // Hero returns a cPlayer and Cpu a cChara; the cast gives both branches the common base type
      // that the conditional operator needs.
      cCharaBase& chara = c.hero ? static_cast<cCharaBase&>(Hero(x, y, c.mode)) : Cpu(x, y, c.mode);
      Place(chara, x, y);
      // The floor test lets a rising walker through, so the speed must not be negative here, or
      // the floor side would expect no landing.
      chara.dVY = 0;
      EXPECT_EQ(side.op(f.world, chara), c.wantResult) << side.name << ": " << c.what;
      EXPECT_EQ(chara.*side.edge, c.wantPushed ? 1 : 0) << side.name << ": " << c.what;
      const bool moved = chara.dX != x || chara.dY != y;
      EXPECT_EQ(moved, c.wantPushed) << side.name << ": " << c.what;
      // A deadly floor is the last block touched even when it kills.
      if (side.op == HitFloor) {
        // A kFlyDie flyer killed by a plain solid floor leaves the last block null, while one
        // killed by a deadly floor still records it. A kFlyThrough flyer records neither.
        const bool touched = c.wantPushed || (c.block == 'X' && c.mode != kFlyThrough);
        EXPECT_EQ(chara.m_pLastBlock, touched ? Tile(side.bx, side.by) : nullptr) << c.what;
      }
    }
}

TEST_F(Collision, PassThroughGroupSeesTheBlockAsEmpty) {
  GridOptions options;
  cBlockData gate = GridBlock(1);
  // Members of group 1 do not feel this block. The first computer finds no floor and its air count
  // goes to 1; the one in group 2 lands and its count stays 0.
  gate.nPassThrough = 1;
  options.legend.blocks['G'] = gate;
  struct Case {
    int group;
    int wantLanded;
  } cases[] = {{1, 0}, {2, 1}};
  for (const Case& c : cases) {
    Load({"...", "G.."}, options);
    cChara& chara = Cpu(T(0), T(0) + 4, kWalk, c.group);
    EXPECT_EQ(HitFloor(f.world, chara), 0);
    EXPECT_EQ(chara.m_bEdgeBottom, c.wantLanded) << c.group;
    EXPECT_EQ(chara.m_nAirCount, 1 - c.wantLanded) << c.group;
  }
}

// ---------------------------------------------------------------------------
// Floors and ceilings

TEST_F(Collision, LandingOnAFloorLine) {
  // The push is the position inside the row plus one. For y1 = 300.75 the bottom edge is 331.75,
  // its whole part is 11 dots into the row at 320, and 12 dots up give 319.75.
  struct Case {
    const char* what;
    double y1;
    double vy;
    int mode;
    int compat677;
    int wantLanded;
    double wantY2;
  } cases[] = {
      // y2 = 351.0 is row 10: up by 32 to the last dot of row 9.
      {"on a block boundary", 320, 1, kWalk, 0, 1, 319},
      {"rising walker passes", 320, -1, kWalk, 0, 0, 351},
      {"rising walker lands with the old rule", 320, -1, kWalk, 1, 1, 319},
      {"rising flyer lands", 320, -1, kFly, 0, 1, 319},
      {"fraction stays", 300.75, 0.5, kWalk, 0, 1, 319.75},
  };
  for (const Case& c : cases) {
    Load({"#..", "..."});
    f.world.m_Compat.bCompat677 = c.compat677;
    cChara& chara = Cpu(T(0), c.y1, c.mode);
    chara.dVY = c.vy;
    // Starting from 5 tells three outcomes apart: a landing resets it to 0, a step without floor
    // would make it 6, and a rising walker that passes a floor must leave it at 5.
    chara.m_nAirCount = 5;
    EXPECT_EQ(HitFloor(f.world, chara), 0) << c.what;
    EXPECT_EQ(chara.dY2, c.wantY2) << c.what;
    EXPECT_EQ(chara.m_bEdgeBottom, c.wantLanded) << c.what;
    // The foot cell is set even when a rising walker passes through, so a foot cell alone does not
    // mean that the character has landed. The last block and the contact flag are what mark a
    // landing.
    EXPECT_EQ(chara.m_pFootCell, Tile(0, 0)) << c.what;
    EXPECT_EQ(chara.m_pLastBlock, c.wantLanded ? Tile(0, 0) : nullptr) << c.what;
    EXPECT_EQ(chara.m_nAirCount, c.wantLanded ? 0 : 5) << c.what;
    const std::vector<int> landing{9, 13, 15};
    EXPECT_EQ(Triggers(), c.wantLanded ? landing : std::vector<int>()) << c.what;
  }
}

TEST_F(Collision, TheHeroStandsOnTheCellUnderItsCentre) {
  // The body spans tiles 0 and 1 with its centre over tile 1; the floor
  // test and the re-check after character collisions choose alike.
  for (auto op : {HitFloor, CheckFootAndHead})
    for (bool hero : {true, false}) {
      Load({"....", "##.."});
      // The computer's floor comes from the two line probes at 340 and 371. They lie about equally
      // far from the middle, so the first one wins and it stands on tile 0. The hero's search
      // prefers the tile under its middle, which is tile 1.
      const double x = T(0) + 20, y = T(0) + 4;
      cCharaBase& c = hero ? static_cast<cCharaBase&>(Hero(x, y)) : Cpu(x, y);
      Place(c, x, y);
      EXPECT_EQ(op(f.world, c), 0);
      EXPECT_EQ(c.m_bEdgeBottom, 1) << hero;
      EXPECT_EQ(c.m_pFootCell, Tile(hero ? 1 : 0, 1)) << hero;
      EXPECT_EQ(c.m_pLastBlock, c.m_pFootCell) << hero;
    }
}

TEST_F(Collision, FloorAndCeilingOrderFollowsTheSpeedSign) {
  // A 40-dot body in a 32-dot gap touches floor and ceiling by 4 dots each.
  struct Case {
    const char* what;
    int mode;
    double vy;
    double wantY1;
  } cases[] = {
      {"falling: floor first", kWalk, 1, T(1)},
      {"rising: ceiling first", kWalk, -1, T(1) - 8},
      {"standing: ceiling first", kWalk, 0, T(1) - 8},
      {"mode-1 flyer: always floor first", kFly, -1, T(1)},
      {"mode-0 flyer: nothing", kFlyThrough, 1, T(1) - 4},
  };
  for (const Case& c : cases) {
    Load({"#..", "...", "#.."}, {}, 32, 40);
    cChara& chara = Cpu(T(0), T(1) - 4, c.mode);
    chara.dVY = c.vy;
    // A cell the body does not touch serves as a marker. A test that runs replaces it with the
    // real floor at tile (0, 2); a flyer that ignores blocks keeps it, which shows that it
    // returned before touching the foot cell.
    chara.m_pFootCell = Tile(2, 2);
    EXPECT_EQ(HitFloorCeilingY(f.world, chara), 0) << c.what;
    EXPECT_EQ(chara.dY, c.wantY1) << c.what;
    const bool hits = c.mode != kFlyThrough;
    EXPECT_EQ(chara.m_bEdgeTop, hits ? 1 : 0) << c.what;
    // The rising walker lands as well, although a rise normally passes floors: the ceiling test
    // comes first and sets the speed to 0, so the floor test no longer sees a rise. From 348 the
    // body goes down to 352, then up 8 dots to 344.
    EXPECT_EQ(chara.m_bEdgeBottom, hits ? 1 : 0) << c.what;
    EXPECT_EQ(chara.m_pFootCell, hits ? Tile(0, 2) : Tile(2, 2)) << c.what;
  }
}

TEST_F(Collision, AHeroDeathEndsAPairOfTestsAtOnce) {
  // The hero's body touches a block on both sides of one axis by 4 dots
  // (or stands across a solid and a deadly block); a death in the first
  // test leaves the other side untouched, a death in the second comes after
  // the first side's push.
  // clang-format off
  struct Case {
    const char* what;
    int (*op)(World&, cCharaBase&);
    std::vector<std::string> rows;
    int w, h;
    double x1, y1, vx, vy;
    int mode;
    int wantResult;
    // A deadly block sets no contact flag, so a 1 here can come only from a side that pushed
    // before the death. In "falling: lands, then the deadly ceiling" the floor lifts the body from
    // 348 to 344 and leaves the bottom flag set, then the ceiling kills.
    int wantL, wantR, wantT, wantB;  // contact flags afterwards
  } cases[] = {
      {"walls, moving left: the deadly left wall first", HitWallsX, {"X.#"}, 40, 32, T(1) - 4, T(0), -1, 0, kWalk,
       2, 0, 0, 0, 0},
      {"walls, moving right: pushed, then the deadly left wall", HitWallsX, {"X.#"}, 40, 32, T(1) - 4, T(0), 1, 0,
       kWalk, 2, 0, 1, 0, 0},
      {"walls, moving right: the deadly right wall first", HitWallsX, {"#.X"}, 40, 32, T(1) - 4, T(0), 1, 0, kWalk,
       2, 0, 0, 0, 0},
      {"walls, mode-1 flyer moving left: right first", HitWallsX, {"#.X"}, 40, 32, T(1) - 4, T(0), -1, 0, kFly, 2,
       0, 0, 0, 0},
      {"wall death test: right first", TestWallDeathX, {"#.X"}, 40, 32, T(1) - 4, T(0), -1, 0, kWalk, 2, 0, 0, 0,
       0},
      {"wall death test: pushed, then the left", TestWallDeathX, {"X.#"}, 40, 32, T(1) - 4, T(0), -1, 0, kWalk, 2,
       0, 1, 0, 0},
      {"falling: lands, then the deadly ceiling", HitFloorCeilingY, {"X", ".", "#"}, 32, 40, T(0), T(1) - 4, 0, 1,
       kWalk, 2, 0, 0, 0, 1},
      {"falling: the deadly floor first", HitFloorCeilingY, {"#", ".", "X"}, 32, 40, T(0), T(1) - 4, 0, 1, kWalk, 2,
       0, 0, 0, 0},
      {"mode-1 flyer rising: the deadly floor first", HitFloorCeilingY, {"#", ".", "X"}, 32, 40, T(0), T(1) - 4, 0,
       -1, kFly, 2, 0, 0, 0, 0},
      {"standing across solid and deadly", HitFloor, {"..", "#X"}, 32, 32, T(0) + 16, T(0) + 4, 0, 0, kWalk, 2, 0, 0,
       0, 0},
      {"standing across deadly and solid", HitFloor, {"..", "X#"}, 32, 32, T(0) + 16, T(0) + 4, 0, 0, kWalk, 2, 0, 0,
       0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The body is 40 dots long on the tested axis, across a gap of 32, which is what makes it
    // touch both sides. The two standing cases use 32 dots at T(0) + 16 instead, so one floor line
    // covers both tiles and the deadly one wins from either end.
    Load(c.rows, {}, c.w, c.h);
    cPlayer& hero = Hero(c.x1, c.y1, c.mode);
    hero.dVX = c.vx;
    hero.dVY = c.vy;
    EXPECT_EQ(c.op(f.world, hero), c.wantResult) << c.what;
    EXPECT_EQ(hero.m_bEdgeLeft, c.wantL) << c.what;
    EXPECT_EQ(hero.m_bEdgeRight, c.wantR) << c.what;
    EXPECT_EQ(hero.m_bEdgeTop, c.wantT) << c.what;
    EXPECT_EQ(hero.m_bEdgeBottom, c.wantB) << c.what;
  }
}

TEST_F(Collision, ADeathAtTheCeilingLeavesNoFootCell) {
  Load({"X..", "...", "#.."}, {}, 32, 40);
  cPlayer& hero = Hero(T(0), T(1) - 4);
  hero.dVY = -1;
  // This is the very cell a floor test would have found. A null afterwards therefore shows that
  // the pair of tests cleared the foot cell at its start and that the floor test did not fill it
  // in again.
  hero.m_pFootCell = Tile(0, 2);
  EXPECT_EQ(HitFloorCeilingY(f.world, hero), 2);
  EXPECT_EQ(hero.m_pFootCell, nullptr);
  EXPECT_EQ(hero.m_bEdgeBottom, 0) << "the floor test never ran";
}

TEST_F(Collision, HeadBumpStopsTheRiseAndLocksTheJump) {
  Load({"#..", "..."});
  // The top edge at 340.5 is 20 whole dots into the block row that starts at 320, so the body
  // moves down by 32 - 20 = 12 dots to 352.5 and keeps its half dot.
  cChara& c = Cpu(T(0), T(0) + 20.5);
  c.dVY = -3;
  // An upward knock has to end with the jump. If it survived, it could press the body into the
  // same ceiling again after the speed was set to 0.
  c.m_dKnockY = -2;
  EXPECT_EQ(HitCeiling(f.world, c), 0);
  EXPECT_EQ(c.dY, T(1) + 0.5);
  EXPECT_EQ(c.dVY, 0);
  EXPECT_EQ(c.m_bJumpLock, 1);
  EXPECT_EQ(c.m_dKnockY, 0);
  EXPECT_EQ(Triggers(), (std::vector<int>{9, 13, 14}));
}

TEST_F(Collision, FootAndHeadRecheck) {
  // A 40-dot body reaching 4 dots into the ceiling row and 4 into the floor row.
  struct Case {
    // Unlike the pair of tests in a normal step, this check takes the foot first whatever the
    // speed. A rising walker that meets a floor ends the check there, so even a block at its head
    // is not felt.
    const char* what;
    char ceiling, floor;
    bool hero;
    int mode;
    double vy;
    int compat677;
    int wantResult, wantLanded, wantBumped;
  } cases[] = {
      {"rising walker: ends before the head", '#', '#', false, kWalk, -1, 0, 0, 0, 0},
      {"rising walker with the old rule", '#', '#', false, kWalk, -1, 1, 0, 1, 1},
      {"standing: lands, then bumps", '#', '#', false, kWalk, 0, 0, 0, 1, 1},
      {"hero on a deadly floor", '.', 'X', true, kWalk, 0, 0, 2, 0, 0},
      {"computer on a deadly floor", '.', 'X', false, kWalk, 0, 0, 0, 1, 0},
      {"computer rising on a deadly floor", '#', 'X', false, kWalk, -1, 0, 0, 0, 0},
      {"hero under a deadly ceiling", 'X', '.', true, kWalk, 0, 0, 2, 0, 0},
      {"computer under a deadly ceiling", 'X', '.', false, kWalk, 0, 0, 0, 0, 1},
      {"nothing around", '.', '.', false, kWalk, 0, 0, 0, 0, 0},
      {"mode-2 flyer on a floor", '.', '#', false, kFlyDie, 0, 0, 2, 0, 0},
      {"mode-2 flyer under a ceiling", '#', '.', false, kFlyDie, 0, 0, 2, 0, 0},
      {"mode-0 flyer", '#', '#', false, kFlyThrough, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Load({"...", std::string(1, c.ceiling) + "..", "...", std::string(1, c.floor) + ".."}, {}, 32, 40);
    f.world.m_Compat.bCompat677 = c.compat677;
    // The body covers 380 to 419. The ceiling row ends at 383 and the floor row starts at 416, so
    // it is 4 dots deep in both.
    const double x = T(0), y = T(2) - 4;
    cCharaBase& chara = c.hero ? static_cast<cCharaBase&>(Hero(x, y, c.mode)) : Cpu(x, y, c.mode);
    Place(chara, x, y);
    chara.dVY = c.vy;
    EXPECT_EQ(CheckFootAndHead(f.world, chara), c.wantResult) << c.what;
    EXPECT_EQ(chara.m_bEdgeBottom, c.wantLanded) << c.what;
    EXPECT_EQ(chara.m_bEdgeTop, c.wantBumped) << c.what;
    // A deadly floor is recorded as the last block even where nothing lands: for the hero it kills
    // and for the computer that rises through it. A plain solid floor is recorded only on a
    // landing.
    const bool floorTouched = c.floor != '.' && c.mode != kFlyThrough && !(c.mode == kFlyDie);
    EXPECT_EQ(chara.m_pLastBlock, floorTouched && (c.wantLanded || c.floor == 'X') ? Tile(0, 3) : nullptr) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Cell conditions

TEST_F(Collision, AppearanceConditionsAreAskedAtEveryProbePoint) {
  GridOptions options;
  cBlockData shown = GridBlock(1);
  // One default condition is enough to make the block conditional. Its contents do not matter,
  // since the flow engine answers with nAppearanceResult.
  shown.vecConds.resize(1);
  options.legend.blocks['C'] = shown;
  cBlockData once = shown;
  once.bAppearOnce = 1;
  options.legend.blocks['O'] = once;

  // While the conditions fail the block is empty; the hero asks at both
  // line probes, then at the three points of its floor cell.
  for (int holds : {0, 1}) {
    Load({"...", "C.."}, options);
    flow.nAppearanceResult = holds;
    cPlayer& hero = Hero(T(0), T(0) + 4);
    hero.dVY = 1;
    EXPECT_EQ(HitFloor(f.world, hero), 0);
    EXPECT_EQ(hero.m_bEdgeBottom, holds) << holds;
    // The body lies wholly over column 0, so all points ask the same cell. A failed condition
    // stops after the two line probes because the line is then empty; a block that is there adds
    // the three points of the floor cell search, 2 + 3 = 5.
    EXPECT_EQ(flow.appearanceChecks, std::vector<const cMapCell*>(holds ? 5u : 2u, Tile(0, 1))) << holds;
  }

  // A once-only block stays solid after its conditions held once.
  struct Case {
    char block;
    int wantLandedAfter;
  } cases[] = {{'C', 0}, {'O', 1}};
  for (const Case& c : cases) {
    Load({"...", std::string(1, c.block) + ".."}, options);
    flow.nAppearanceResult = 1;
    cChara& first = Cpu(T(0), T(0) + 4);
    HitFloor(f.world, first);
    // The first character's test has already latched the 'O' block, so changing the answer to 0
    // hides 'C' from the second character but not 'O'.
    flow.nAppearanceResult = 0;
    cChara& later = Cpu(T(0), T(0) + 4);
    HitFloor(f.world, later);
    EXPECT_EQ(first.m_bEdgeBottom, 1) << c.block;
    EXPECT_EQ(later.m_bEdgeBottom, c.wantLandedAfter) << c.block;
  }
}

// ---------------------------------------------------------------------------
// The air counter and the ledge grace window

class CollisionJump : public Collision {
 protected:
  // A member and not a local of HeroOverAGap, because the run stored in the player keeps a pointer
  // to it after that function returns.
  cFlowCommand command;

  // n = 2, so the air counts after 16 sub-steps without floor.
  cPlayer& HeroOverAGap() {
    Load(std::vector<std::string>(6, "......"), GridOptions{2, 1.0, {}});
    cPlayer& p = Hero(T(2), T(2));
    // Cleared so that a 1 seen later must have been set by the air counter under test.
    p.m_bFalling = 0;
    command.vecParams = {0, 0, 0, 0, 0};
    cFlowRun run;
    run.vecCmdRuns.resize(1);
    run.vecCmdRuns[0].pCmd = &command;
    run.vecCmdRuns[0].nBudget = 10;
    run.vecCmdRuns[0].dSpeed = -7;
    // The run is copied into the player, so tests must reach it through JumpRun; the local one is
    // gone when the function returns.
    p.m_FlowRuns.push_back(run);
    return p;
  }
  static cFlowCmdRun& JumpRun(cPlayer& p) { return p.m_FlowRuns.back().vecCmdRuns[0]; }
};

TEST_F(CollisionJump, APressJumpsUntilTheAirCountReachesEightFrames) {
  struct Case {
    int airSteps;
    int wantJumped, wantFalling;
  } cases[] = {{15, 1, 0}, {16, 0, 1}};
  for (const Case& c : cases) {
    cPlayer& p = HeroOverAGap();
    // HitFloor does not move the hero here, it just counts a sub-step without floor. With n = 2,
    // eight frames are 16 calls: after 15 the jump still starts at the run's speed of -7, after 16
    // the hero is falling and the press does nothing.
    for (int i = 0; i < c.airSteps; ++i) EXPECT_EQ(HitFloor(f.world, p), 0);
    EXPECT_EQ(p.m_nAirCount, c.airSteps);
    EXPECT_EQ(p.m_pFootCell, nullptr);
    EXPECT_EQ(p.m_bFalling, c.wantFalling) << c.airSteps;
    p.m_bJumpHandled = 0;
    p.Jump(JumpRun(p));
    EXPECT_EQ(JumpRun(p).bJumped, c.wantJumped) << c.airSteps;
    EXPECT_EQ(p.dVY, c.wantJumped ? -7 : 0) << c.airSteps;
  }
}

TEST_F(CollisionJump, ReachingTheAirCountSetsFlagsBySideAndRiding) {
  struct Case {
    const char* what;
    bool hero;
    int riding;
    // A -1 in wantMayRise skips the check. That flag belongs to cPlayer, so a computer has none to
    // look at.
    int wantFalling, wantMayRise;
  } cases[] = {
      {"walking hero", true, 0, 1, 1},
      {"riding hero", true, 1, 0, 0},
      {"computer", false, 0, 1, -1},
  };
  for (const Case& c : cases) {
    cPlayer& p = HeroOverAGap();
    // The hero is created in all three cases. In the computer's case it stays idle, and the checks
    // at the end still confirm that the computer's fall did not touch the hero's flag.
    cCharaBase& chara = c.hero ? static_cast<cCharaBase&>(p) : Cpu(T(2), T(2));
    chara.m_bFalling = 0;
    chara.m_bOnChara = c.riding;
    p.m_bMayRise = 0;
    for (int i = 0; i < 16; ++i) HitFloor(f.world, chara);
    EXPECT_EQ(chara.m_bFalling, c.wantFalling) << c.what;
    if (c.wantMayRise >= 0) {
      EXPECT_EQ(p.m_bMayRise, c.wantMayRise) << c.what;
    }
    // Only the sub-step that reaches the count sets them.
    chara.m_bFalling = 0;
    // Both flags are cleared by hand and one more sub-step is run, the 17th. A comparison that
    // accepted any count from 16 upwards would set them again here and undo whatever had cleared
    // them in the meantime.
    p.m_bMayRise = 0;
    HitFloor(f.world, chara);
    EXPECT_EQ(chara.m_bFalling, 0) << c.what;
    EXPECT_EQ(p.m_bMayRise, 0) << c.what;
  }
}

// ---------------------------------------------------------------------------
// The hero in a view that scrolls by itself

TEST_F(Collision, AnAutoScrollingViewKillsAWalkerAndHoldsAFlyer) {
  // The view is 480 dots high and starts at 400, so its last dot is 879. A 32-dot body is held at
  // 400 + 480 - 32 - 1 = 847, with its bottom edge at 878, one dot short of that. The walker is
  // moved there and marked as touching even though it dies.
  struct Case {
    const char* what;
    int autoY, mode;
    double y1;
    int wantResult;
    double wantY1;
    int wantTop, wantBottom;
  } cases[] = {
      {"walker below the view dies", 1, kWalk, 880, 2, 400 + 480 - 32 - 1, 0, 1},
      {"flyer below the view is held", 1, kFly, 880, 0, 400 + 480 - 32 - 1, 0, 1},
      {"above the view: held at the top", 1, kWalk, 380, 0, 400, 1, 0},
      {"inside the view", 1, kWalk, 600, 0, 600, 0, 0},
      {"walker in a view that follows it", 0, kWalk, 880, 0, 880, 0, 0},
  };
  for (const Case& c : cases) {
    Load(std::vector<std::string>(20, std::string(25, '.')));
    f.world.ScrollY.bAuto = c.autoY;
    // The position is set after Load, because Load clamps the scroll position and could change a
    // value set earlier.
    f.world.ScrollY.dPos = 400;
    cPlayer& hero = Hero(T(5), c.y1, c.mode);
    EXPECT_EQ(KeepPlayerInViewY(f.world, hero), c.wantResult) << c.what;
    EXPECT_EQ(hero.dY, c.wantY1) << c.what;
    EXPECT_EQ(hero.m_bEdgeTop, c.wantTop) << c.what;
    EXPECT_EQ(hero.m_bEdgeBottom, c.wantBottom) << c.what;
  }
}

TEST_F(Collision, TheHeroIsKeptInsideAScrollingViewSideways) {
  // Sideways there is no death: a walker is held in a view that scrolls by itself and left alone
  // in one that follows it, while a flyer is held in both. The view is 640 dots wide, so the right
  // limit is 400 + 640 - 32 - 1 = 1007.
  struct Case {
    const char* what;
    int autoX, mode;
    double x1, wantX1;
    int wantLeft, wantRight;
  } cases[] = {
      {"left of the view", 1, kWalk, 390, 400, 1, 0},
      {"right of the view", 1, kWalk, 1020, 400 + 640 - 32 - 1, 0, 1},
      {"a flyer in a following view", 0, kFly, 390, 400, 1, 0},
      {"a walker in a following view", 0, kWalk, 390, 390, 0, 0},
  };
  for (const Case& c : cases) {
    Load(std::vector<std::string>(20, std::string(40, '.')));
    f.world.ScrollX.bAuto = c.autoX;
    f.world.ScrollX.dPos = 400;
    cPlayer& hero = Hero(c.x1, T(5), c.mode);
    KeepPlayerInViewX(f.world, hero);
    EXPECT_EQ(hero.dX, c.wantX1) << c.what;
    EXPECT_EQ(hero.m_bEdgeLeft, c.wantLeft) << c.what;
    EXPECT_EQ(hero.m_bEdgeRight, c.wantRight) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Ground snap

TEST_F(Collision, SnapToGroundPullsASlowWalkerOntoTheGroundAhead) {
  // n = 2: the snap works up to 0.5 and sets 3.5. The ground lies at tile 3
  // of the row under the feet.
  struct Case {
    // The limit 0.5 is 1 / n and the snap speed 3.5 is 7 / n. Conditions that stop the snap leave
    // the speed as it was, hence the repeated values in the last column. The old rule does not
    // look for ground: with no sideways speed it still turns 0.25 into 1.25.
    const char* what;
    int compat793;
    double vx, vy;
    int riding, falling;
    double wantVY;
  } cases[] = {
      {"ground ahead", 0, 64, 0.5, 0, 0, 3.5},
      {"no ground under the next position", 0, 0, 0.5, 0, 0, 0.5},
      {"too fast", 0, 64, 0.75, 0, 0, 0.75},
      {"rising", 0, 64, -0.25, 0, 0, -0.25},
      {"riding", 0, 64, 0, 1, 0, 0},
      {"falling", 0, 64, 0, 0, 1, 0},
      {"old rule adds one", 1, 0, 0.25, 0, 0, 1.25},
      {"old rule leaves a riser", 1, 0, -0.25, 0, 0, -0.25},
  };
  for (const Case& c : cases) {
    Load({"....", "...#"}, GridOptions{2, 1.0, {}});
    f.world.m_Compat.bCompat793 = c.compat793;
    // The bottom edge is at 349, 3 dots above the row at 352, so a step of 3.5 reaches it and 0.5
    // would not. A sideways speed of 64 takes the body two tiles on, from tile 1 to the solid tile
    // 3; without it the place below is empty.
    cChara& chara = Cpu(T(1), T(0) - 2);
    chara.dVX = c.vx;
    chara.dVY = c.vy;
    chara.m_bOnChara = c.riding;
    chara.m_bFalling = c.falling;
    SnapToGround(f.world, chara);
    EXPECT_EQ(chara.dVY, c.wantVY) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Block effects

class CollisionBlocks : public Collision {
 protected:
  // n = 2. The hero stands on tile 1 of row 2, whose block is `block`.
  cPlayer& HeroOn(const cBlockData& block) {
    GridOptions options{2, 1.0, {}};
    options.legend.blocks['B'] = block;
    // The tiles right of the block are plain solid ones. They give the tests a different block to
    // step onto and keep ground ahead of the hero for the snap.
    Load({"....", "....", ".B##"}, options);
    cPlayer& hero = Hero(T(1), T(1));
    hero.m_bFalling = 0;
    hero.m_pFootCell = Tile(1, 2);
    // No floor test runs here, so the cells it would have set are filled in by hand. The last
    // block and its latched copy must be equal, or the hero would count as having just stepped
    // onto a new block.
    hero.m_pLastBlock = hero.m_pLastBlockLatched = Tile(1, 2);
    return hero;
  }
  static cBlockData Effect(int kind, int value) {
    // Kind 1 launches a jump, 2 forbids jumping, 3 scales the speed by a percentage, 4 carries to
    // the left and 5 to the right. Kind 0 is a block without effect.
    cBlockData b = GridBlock(1);
    b.nStandEffect = static_cast<std::int8_t>(kind);
    b.nStandValue = value;
    return b;
  }
};

TEST_F(CollisionBlocks, JumpBlockLaunchesBySignedByteHeight) {
  // 258 as a signed byte is 2 half blocks.
  cPlayer& hero = HeroOn(Effect(1, 258));
  // These two flags start at 1 so that the launch has to clear them; a start value of 0 would let
  // the test pass even if the code never touched them.
  hero.m_bMayRise = 1;
  hero.m_bNoJumpFloor = 1;
  EXPECT_EQ(ApplyBlockEffect(f.world, hero), 0);
  const double v = hero.JumpSpeedForHbl(2);
  EXPECT_LT(v, 0);
  EXPECT_EQ(hero.dVY, v);
  EXPECT_EQ(hero.m_bJumping, 1);
  EXPECT_EQ(hero.m_bJumpTop, 1);
  EXPECT_EQ(hero.m_bMayRise, 0);
  EXPECT_EQ(hero.m_nJumpHold, cCharaBase::StepsToApex(v));
  EXPECT_EQ(hero.m_bNoJumpFloor, 0);
  EXPECT_EQ(SystemSounds(), std::vector<int>{10});
}

TEST_F(CollisionBlocks, JumpBlockSpeedsAndRiseTimesAreExact) {
  // n = 2, gravity 1: 0.25 per sub-step, the hero's factor 0.99 - 0.025.
  // The value is a signed byte of half blocks; a downward height gives no
  // launch speed, so the rise time is the bare sub-step count.
  struct Case {
    // The rise times fit the whole part of the speed divided by 0.25, plus n. For 2 half blocks,
    // 3.98 / 0.25 is 15.9, and 15 + 2 = 17. For 255, read as -1, the speed is 0 and just the 2
    // remains.
    int value;
    double wantVY;
    int wantHold;
  } cases[] = {
      {258, -3.9825093057016865, 17},  // 2 half blocks
      {1, -2.8527213362636026, 13},
      {127, -30.879999999999999, 125},
      {255, 0, 2},  // -1
  };
  for (const Case& c : cases) {
    cPlayer& hero = HeroOn(Effect(1, c.value));
    EXPECT_EQ(ApplyBlockEffect(f.world, hero), 0) << c.value;
    EXPECT_EQ(hero.dVY, c.wantVY) << c.value;
    EXPECT_EQ(hero.m_nJumpHold, c.wantHold) << c.value;
    EXPECT_EQ(hero.m_nFloorEffectSteps, 0) << c.value << ": a jump starts no countdown";
  }
}

TEST_F(CollisionBlocks, FloorEffectsRunForOneFrameStandingOrNot) {
  const double kPush = 30 * 0.1 / 2.0;  // value x 0.1 / n
  struct Case {
    // One frame is two sub-steps, and the call that starts the effect already uses the first. The
    // speed block takes 4 to 2 and then to 1; a carrying block moves it by 1.5 a time, from 4 to
    // 2.5 and 1, or to 5.5 and 7. Carrying also clears an acceleration against its direction and
    // keeps one along it.
    const char* what;
    int kind, value;
    double vx, ax;
    double wantVX1, wantVX2;  // after the first and the second sub-step
    double wantAX;
  } cases[] = {
      {"speed", 3, 50, 4, 1, 4 * (50 * 0.01), 4 * (50 * 0.01) * (50 * 0.01), 1},
      {"carried left", 4, 30, 4, 1, 4 - kPush, 4 - kPush - kPush, 0},
      {"carried left keeps a leftward push", 4, 30, 4, -1, 4 - kPush, 4 - kPush - kPush, -1},
      {"carried right", 5, 30, 4, -1, 4 + kPush, 4 + kPush + kPush, 0},
  };
  for (const Case& c : cases) {
    cPlayer& hero = HeroOn(Effect(c.kind, c.value));
    hero.dVX = c.vx;
    hero.dAX = c.ax;
    // A resting speed lies within the range where the snap works, so the 3.5 checked at the end
    // comes from the snap alone.
    hero.dVY = 0;
    ApplyBlockEffect(f.world, hero);
    EXPECT_EQ(hero.m_nFloorEffect, c.kind) << c.what;
    EXPECT_EQ(hero.m_nFloorEffectSteps, 1) << c.what;
    EXPECT_EQ(hero.dVX, c.wantVX1) << c.what;
    // Off the block the countdown still runs; at its end the walker snaps.
    hero.m_pFootCell = nullptr;
    ApplyBlockEffect(f.world, hero);
    EXPECT_EQ(hero.dVX, c.wantVX2) << c.what;
    EXPECT_EQ(hero.dAX, c.wantAX) << c.what;
    EXPECT_EQ(hero.m_nFloorEffectSteps, 0) << c.what;
    EXPECT_EQ(hero.dVY, 7 / 2.0) << c.what << ": snapped at the end";
  }
}

TEST_F(CollisionBlocks, NoJumpFloorAndWhenEffectsStart) {
  struct Case {
    const char* what;
    int kind;
    int flying, steps;
    bool standing;
    int wantNoJump, wantSteps;
  } cases[] = {
      {"no-jump block sets it", 2, 0, 0, true, 1, 0},      {"a plain block clears it", 0, 0, 0, true, 0, 0},
      {"a speed block clears it", 3, 0, 0, true, 0, 1},    {"not while flying", 3, 1, 0, true, 1, 0},
      {"not while a countdown runs", 3, 0, 2, true, 1, 1}, {"not when standing on nothing", 3, 0, 0, false, 1, 0},
  };
  for (const Case& c : cases) {
    cPlayer& hero = HeroOn(Effect(c.kind, 100));
    hero.bFlying = c.flying;
    // The flag starts opposite to what the block would make it, so an unchanged flag shows that
    // the block was ignored. In the countdown case it stays 1 while the counter still drops from 2
    // to 1.
    hero.m_bNoJumpFloor = c.kind == 2 ? 0 : 1;
    hero.m_nFloorEffectSteps = c.steps;
    if (!c.standing) hero.m_pFootCell = nullptr;
    EXPECT_EQ(ApplyBlockEffect(f.world, hero), 0) << c.what;
    EXPECT_EQ(hero.m_bNoJumpFloor, c.wantNoJump) << c.what;
    EXPECT_EQ(hero.m_nFloorEffectSteps, c.wantSteps) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Block items

class CollisionItems : public CollisionBlocks {
 protected:
  cPlayer& HeroOnItemBlock(int itemIndex = 1) {
    cBlockData b = GridBlock(1);
    // Source 2 takes the item from the stage palette, with nItemIndex as the position in it.
    b.nItemSource = 2;
    b.nItemIndex = static_cast<std::int16_t>(itemIndex);
    cPlayer& hero = HeroOn(b);
    cItemDef item;
    item.nGraphic = 3;
    item.nSound = 4;
    // One command per item makes nItemCommandsRun equal to the number of times the item was
    // applied.
    item.vecCommands.resize(1);
    // The palette is filled after HeroOn, because its Load builds the stage anew. The item sits at
    // index 1 behind a blank entry, so reading the wrong index would give no sound and no command;
    // index 5 lies outside the two entries.
    stage.vecPaletteItems.assign(2, cItemDef());
    stage.vecPaletteItems[1] = item;
    return hero;
  }
  std::vector<SoundRequest> DatabaseSounds() const {
    std::vector<SoundRequest> v;
    for (const SoundRequest& r : f.sound.requests)
      if (r.kind == SoundRequest::kDatabase) v.push_back(r);
    return v;
  }
};

TEST_F(CollisionItems, TheItemActsOnceThenWaitsSixtyFrames) {
  cPlayer& hero = HeroOnItemBlock();
  EXPECT_EQ(ApplyBlockItem(f.world, hero), 0);
  EXPECT_EQ(flow.nItemCommandsRun, 1);
  EXPECT_EQ(DatabaseSounds(), (std::vector<SoundRequest>{{SoundRequest::kDatabase, 4, 0}}));
  // The call that applies the item sets the wait to 60 x 2 = 120 and already counts one off.
  // Another 119 calls bring it to 0 without applying anything, and the call after those applies
  // the item again.
  EXPECT_EQ(hero.m_nBlockItemState, 60 * 2 - 1);
  for (int i = 0; i < 60 * 2 - 1; ++i) ApplyBlockItem(f.world, hero);
  EXPECT_EQ(flow.nItemCommandsRun, 1) << "not again while the wait runs";
  EXPECT_EQ(hero.m_nBlockItemState, 0);
  ApplyBlockItem(f.world, hero);
  EXPECT_EQ(flow.nItemCommandsRun, 2);
}

TEST_F(CollisionItems, SteppingOntoTheBlockAppliesItOnce) {
  cPlayer& hero = HeroOnItemBlock();
  // A latched block that differs from the last block marks a fresh step onto a block. That
  // normally ends a running wait, but here the wait starts in the same call and has to survive it.
  hero.m_pLastBlockLatched = Tile(2, 2);  // the block it came from
  ApplyBlockItem(f.world, hero);
  EXPECT_EQ(hero.m_nBlockItemState, 60 * 2 - 1) << "the new block does not end the wait it just started";
  // Brings the latched block up to date. Without it the next call would still see a change of
  // block, end the wait and leave 0 instead of counting from 119 to 118.
  hero.LatchLastBlock();
  ApplyBlockItem(f.world, hero);
  EXPECT_EQ(flow.nItemCommandsRun, 1);
  EXPECT_EQ(hero.m_nBlockItemState, 60 * 2 - 2);
}

TEST_F(CollisionItems, TheWaitEndsOnFallingOrOnAnotherBlock) {
  struct Case {
    const char* what;
    int falling;
    bool otherBlock;
    int wantState;
    double wantVY;
  } cases[] = {
      {"standing on the same block", 0, false, 9, 0},
      {"falling", 1, false, 0, 0},
      {"stepped onto another block: snaps", 0, true, 0, 3.5},
  };
  for (const Case& c : cases) {
    cPlayer& hero = HeroOnItemBlock();
    hero.m_nBlockItemState = 10;
    hero.m_bFalling = c.falling;
    hero.dVY = 0;
    // The latched block stays at tile (1, 2), and this difference is what tells the code that the
    // hero moved on. The wait drops from 10 to 0 at once and the walker gets the snap speed 7 / 2
    // = 3.5.
    if (c.otherBlock) hero.m_pFootCell = hero.m_pLastBlock = Tile(2, 2);
    EXPECT_EQ(ApplyBlockItem(f.world, hero), 0) << c.what;
    EXPECT_EQ(hero.m_nBlockItemState, c.wantState) << c.what;
    EXPECT_EQ(hero.dVY, c.wantVY) << c.what;
    // Ending a wait early does not apply an item in the same call, not even for the falling hero
    // whose foot cell is still the item block.
    EXPECT_EQ(flow.nItemCommandsRun, 0) << c.what;
  }
}

TEST_F(CollisionItems, ResultsAndBlocksThatGiveNothing) {
  // Here a result of 1 means that the stage ends, in contrast to the 2 that the collision tests
  // use for a death. In that case the command has run but no wait is started, so the state stays
  // 0.
  struct Case {
    const char* what;
    int itemIndex, commandResult, flying;
    int wantResult, wantRun, wantState;
  } cases[] = {
      {"the stage ends", 1, 1, 0, 1, 1, 0},
      {"an item that is not in the palette", 5, 0, 0, 0, 0, 0},
      {"a flying hero", 1, 0, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    cPlayer& hero = HeroOnItemBlock(c.itemIndex);
    flow.nItemResult = c.commandResult;
    // Load does not reset this counter, so without this line the run of the first case would be
    // counted in the next ones.
    flow.nItemCommandsRun = 0;
    hero.bFlying = c.flying;
    EXPECT_EQ(ApplyBlockItem(f.world, hero), c.wantResult) << c.what;
    EXPECT_EQ(flow.nItemCommandsRun, c.wantRun) << c.what;
    EXPECT_EQ(hero.m_nBlockItemState, c.wantState) << c.what;
  }
}

}  // namespace
