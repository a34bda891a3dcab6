// The movement and shot blocks as stored data, their creators' defaults and
// the deep copies that keep two commands' blocks apart.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>

#include "data/command_params.h"
#include "data/param_blocks.h"
#include "tests/support/record_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

// Written in the layout of an older version (the class's own registration).
template <class T>
std::string WrittenAt(T& record, std::int32_t version) {
  // The layout is chosen through a global, so it is set just for this one write and put back
  // before returning. Otherwise later writes in the same test would still use the old layout.
  g_nDataVersion = version;
  std::string bytes = Written(record);
  g_nDataVersion = DATA_VERSION;
  return bytes;
}

// Every registered member, compared through the record's own descriptors.
template <class T>
bool SameFields(T& a, T& b) {
  // The descriptors hold pointers to members, so both records register again to make each list
  // point into its own object in the current layout.
  a.RegisterCurrent();
  b.RegisterCurrent();
  const auto& da = a.FieldDescs();
  const auto& db = b.FieldDescs();
  // The loop below indexes both lists with one counter, so a difference in length has to be ruled
  // out first.
  if (da.size() != db.size()) return false;
  // Each member is compared as count * size raw bytes, so the double dReverseRate has to match bit
  // for bit, not just in value.
  for (std::size_t i = 0; i < da.size(); ++i)
    if (std::memcmp(da[i].pointer, db[i].pointer, static_cast<std::size_t>(da[i].count * da[i].size))) return false;
  return true;
}

// Distinct bytes in every registered member.
template <class T>
void FillPattern(T& record) {
  record.RegisterCurrent();
  // The counter runs on from one member to the next, so two swapped members would show up. The
  // larger block has 97 bytes and gets 1 to 97, so no byte is zero and no one-byte member turns
  // negative.
  int k = 1;
  for (const cFieldDesc& d : record.FieldDescs()) {
    auto* p = static_cast<unsigned char*>(d.pointer);
    for (int b = 0; b < d.count * d.size; ++b) p[b] = static_cast<unsigned char>(k++);
  }
}

class CommandParamsTest : public ::testing::Test {
 protected:
  // The data version and the effect record count are globals that outlive a test. They are set
  // before and after each one, so a test may change them without affecting the next.
  void SetUp() override {
    g_nDataVersion = DATA_VERSION;
    SetEffectRecordCount(2);
  }
  void TearDown() override {
    g_nDataVersion = DATA_VERSION;
    SetEffectRecordCount(2);
  }
  ScopedGameFolder folder;
};

// The image is a four-byte field count, the fields in stored order without padding, and a
// four-byte string count: 4 + 53 + 4 = 61 bytes. A new or moved field changes this layout, and
// files already written depend on it.
const std::string kDefaultMove = Bytes()
                                     .I32(33)
                                     .Zeros(6)  // mode, direction, angle, angle add
                                     .I8(1)     // mirror angle
                                     .I8(1)     // use x
                                     .I8(1)     // use y
                                     .Zeros(8)  // target x/y in blocks and dots
                                     .I8(0)     // coordinate mode
                                     .I8(1)     // end on arrival
                                     .Zeros(2)  // locks
                                     .I8(1)     // mirror x
                                     .I8(0)     // mirror y
                                     .I8(1)     // follow turn
                                     .Zeros(3)  // stop near target, keep facing, time mode
                                     .I16(10)   // speed
                                     .Zeros(6)  // speed add, distance, distance add
                                     .I8(0)     // unit
                                     .Zeros(5)  // amount, amount add, accel
                                     .I16(0)    // max speed
                                     .F64(1.0)  // reverse rate
                                     .Zeros(2)  // own anime, target slot
                                     .I32(0)
                                     .s;

// Built in the same way as the movement block: 4 + 97 + 4 = 105 bytes. The sums in Zeros follow
// runs of fields whose default is 0, so a field with another default has to split its run.
const std::string kDefaultShot = Bytes()
                                     .I32(64)
                                     .Zeros(2 + 6 + 4 + 4)              // count .. aim slot, angle shift and add
                                     .I8(1)                             // mirror angle
                                     .Zeros(2 + 2 + 8)                  // spread .. shift y add
                                     .I8(1)                             // mirror x
                                     .I8(0)                             // mirror y
                                     .Zeros(2 + 2)                      // graphic, z, hidden
                                     .I8(1)                             // owner side
                                     .Zeros(2)                          // side, extra A
                                     .I8(1)                             // giant scale
                                     .Zeros(2 + 6 + 2 + 4 + 5)          // extra B .. accel add
                                     .Zeros(2 + 1 + 2 + 2 + 4 + 2 + 2)  // range .. hit shots
                                     .Zeros(1 + 4 + 2 + 1 + 2 + 1 + 2)  // vanish .. item no
                                     .Zeros(4 + 2 + 3 + 2)              // summon mode .. notify flow id
                                     .I32(0)
                                     .s;

TEST_F(CommandParamsTest, CreatorsGiveTheDefaultBlocks) {
  std::shared_ptr<cEdMove> move;
  // The holder starts empty and the creator puts a new block into it; the assertion must pass
  // before the block is dereferenced.
  NewEdMove(move);
  ASSERT_TRUE(move);
  EXPECT_EQ(Written(*move), kDefaultMove) << "33 fields, 53 bytes, no string: 61 bytes";
  EXPECT_EQ(kDefaultMove.size(), 61u);

  std::shared_ptr<cEdShot> shot;
  NewEdShot(shot);
  ASSERT_TRUE(shot);
  EXPECT_EQ(Written(*shot), kDefaultShot) << "64 fields, 97 bytes, no string: 105 bytes";
  EXPECT_EQ(kDefaultShot.size(), 105u);

  std::shared_ptr<cCondList> conds;
  NewCondList(conds);
  ASSERT_TRUE(conds);
  EXPECT_EQ(conds->bEnabled, 0);
  EXPECT_EQ(conds->nMode, 0);
  EXPECT_TRUE(conds->vecConds.empty());
}

TEST_F(CommandParamsTest, CreatingReplacesTheHoldersBlockOnly) {
  std::shared_ptr<cEdMove> holder;
  NewEdMove(holder);
  // A value other than the default of 10 marks the old block, so it can be told from its
  // replacement.
  holder->nSpeed = 99;
  const std::shared_ptr<cEdMove> other = holder;  // a second owner of the old block
  NewEdMove(holder);
  EXPECT_NE(holder, other);
  EXPECT_EQ(holder->nSpeed, 10);
  EXPECT_EQ(other->nSpeed, 99) << "the old block lives on while another holder owns it";

  // A weak pointer does not keep the block alive, so it can report whether the second creation
  // released it.
  std::weak_ptr<cEdMove> released = holder;
  NewEdMove(holder);
  EXPECT_TRUE(released.expired()) << "the old block is freed with its last owner";
}

TEST_F(CommandParamsTest, EveryFieldRoundTrips) {
  // Validation sets an effect index at or above the record count to 0. The pattern's bytes go up
  // to 97, so a two-byte member is at most 0x6160 = 24928, which is below SHRT_MAX.
  SetEffectRecordCount(SHRT_MAX);  // the pattern's effect index must survive validation
  cEdMove move;
  FillPattern(move);
  const std::string moveBytes = Written(move);
  cEdMove moveBack;
  ASSERT_TRUE(ReadAll(moveBack, moveBytes, DATA_VERSION));
  EXPECT_TRUE(SameFields(moveBack, move));
  EXPECT_EQ(Written(moveBack), moveBytes);

  cEdShot shot;
  FillPattern(shot);
  // The pattern leaves 37 here, since 36 bytes of fields come before the side. Validation keeps 0
  // to 7 and would turn 37 into 0, and the comparison would fail for that reason alone.
  shot.nSide = 7;
  const std::string shotBytes = Written(shot);
  ASSERT_EQ(shotBytes.size(), 105u);
  cEdShot shotBack;
  ASSERT_TRUE(ReadAll(shotBack, shotBytes, DATA_VERSION));
  EXPECT_TRUE(SameFields(shotBack, shot));
  // Writing the record that was read must give the same bytes, which shows that neither an upgrade
  // nor validation changed a value stored in the current layout.
  EXPECT_EQ(Written(shotBack), shotBytes);
}

TEST_F(CommandParamsTest, OldLayoutsHoldFewerFields) {
  struct Case {
    std::int32_t version;
    std::size_t moveFields, shotFields;
  };
  // The two numbers are the members registered for a version. The movement block goes from 28 to
  // 29 at 158, where the mirror angle is first stored. A field registered for the wrong version
  // would move every later field in files of that age.
  const Case cases[] = {{157, 28, 52}, {158, 29, 53}, {200, 32, 54}, {762, 32, 62}, {767, 33, 64}};
  for (const Case& c : cases) {
    cEdMove move;
    // Registering for a version only lists the members, so the counts can be checked without any
    // file data.
    move.RegisterFields(c.version);
    cEdShot shot;
    shot.RegisterFields(c.version);
    EXPECT_EQ(move.FieldDescs().size(), c.moveFields) << c.version;
    EXPECT_EQ(shot.FieldDescs().size(), c.shotFields) << c.version;
  }
}

TEST_F(CommandParamsTest, AMovementBlockOf157) {
  // No mirror-angle, keep-facing, unit, own-animation or target-slot bytes.
  const std::string bytes = Bytes()
                                .I32(28)
                                .I8(1)     // mode
                                .I8(2)     // direction
                                .I16(45)   // angle
                                .I16(-5)   // angle add
                                .I8(0)     // use x
                                .I8(1)     // use y
                                .I16(3)    // target x (blocks)
                                .I16(4)    // target y (blocks)
                                .I16(5)    // target x (dots)
                                .I16(6)    // target y (dots)
                                .I8(1)     // coordinate mode
                                .I8(0)     // end on arrival
                                .I8(1)     // lock x
                                .I8(0)     // lock y
                                .I8(0)     // mirror x
                                .I8(1)     // mirror y
                                .I8(0)     // follow turn
                                .I8(1)     // stop near target
                                .I8(2)     // time mode
                                .I16(25)   // speed
                                .I16(1)    // speed add
                                .I16(64)   // distance
                                .I16(2)    // distance add
                                .I16(7)    // amount
                                .I16(8)    // amount add
                                .I8(1)     // accel
                                .I16(40)   // max speed
                                .F64(0.5)  // reverse rate
                                .I32(0)
                                .s;
  cEdMove m;
  // The defaults of these three are already 0, so without this line an upgrade that did nothing
  // would pass. The mirror angle needs no such step, because its default is 1 and the upgrade has
  // to make it 0.
  m.nDistanceUnit = 1, m.bKeepFacing = 1, m.bOwnAnime = 1;  // the upgrades reset these
  ASSERT_TRUE(ReadAll(m, bytes, 157));
  EXPECT_EQ(m.bMirrorAngle, 0) << "no mirroring before 158";
  EXPECT_EQ(m.nDistanceUnit, 0);
  EXPECT_EQ(m.bKeepFacing, 0);
  EXPECT_EQ(m.bOwnAnime, 0);
  EXPECT_EQ(m.nTargetSlot, 0);
  EXPECT_EQ(m.nSpecMode, 1);
  EXPECT_EQ(m.nAngleAdd, -5);
  EXPECT_EQ(m.bUseX, 0);
  EXPECT_EQ(m.nTargetY_dot, 6);
  EXPECT_EQ(m.bStopNearTarget, 1);
  EXPECT_EQ(m.nTimeMode, 2);
  EXPECT_EQ(m.nSpeed, 25);
  EXPECT_EQ(m.nDistanceAdd, 2);
  EXPECT_EQ(m.nAmount, 7);
  EXPECT_EQ(m.nMaxSpeed, 40);
  EXPECT_EQ(m.dReverseRate, 0.5);
  // The version belongs to the read and does not stick to the record. Loading 157 data and saving
  // it therefore converts it to the 33-field layout.
  EXPECT_EQ(Written(m).size(), 61u) << "written again in the current layout";

  cEdMove at161;
  // Here the 1 has to be replaced by the stored 0, since the unit is part of the file at 161.
  at161.nDistanceUnit = 1;
  // WrittenAt takes a reference that can change its record, so a plain temporary will not bind.
  // The dereferenced unique_ptr gives it an object that lives until the whole statement is done.
  ASSERT_TRUE(ReadAll(at161, WrittenAt(*std::make_unique<cEdMove>(), 161), 161));
  EXPECT_EQ(at161.bMirrorAngle, 1) << "stored from 158";
  EXPECT_EQ(at161.nDistanceUnit, 0) << "stored from 159";
}

TEST_F(CommandParamsTest, AShotBlockOf200) {
  // clang-format off
  const std::string bytes = Bytes()
                                .I32(54)
                                .I8(3)  // count
                                .I8(1)  // formation
                                .I16(1).I16(2).I16(3)
                                .I8(4)     // direction
                                .I8(1)     // aim
                                .I16(-30)  // angle shift
                                .I16(2)    // angle shift add
                                .I8(0)     // mirror angle
                                .I16(15)   // spread
                                .I8(1)     // formation option
                                .I8(2)     // clones
                                .I16(5).I16(3).I16(-4).I16(1)
                                .I8(0)    // mirror x
                                .I8(1)    // mirror y
                                .I16(12)  // graphic
                                .I8(2)    // z
                                .I8(0)    // hidden
                                .I8(0)    // owner side
                                .I8(6)    // side
                                .I8(1)    // extra A
                                .I8(0)    // giant scale: repaired to 1
                                .I8(1)    // extra B
                                .I8(5)    // movement kind
                                .I16(7).I16(8).I16(9)
                                .I16(25)  // speed
                                .I16(1)   // speed add
                                .I16(12)  // range
                                .I8(1)    // range flag
                                .I16(2)   // range add
                                .I8(1)    // stop at range
                                .I8(1)    // lifetime flag
                                .I16(30)  // life
                                .I16(3)   // life add
                                .I8(1)    // passes blocks
                                .I8(1)    // pierce characters
                                .I8(1)    // hits shots
                                .I8(-3)   // vanish value
                                .I32(100000)
                                .I16(-2)  // extra C
                                .I8(4)    // impact
                                .I16(1)   // effect
                                .I8(2)    // item palette
                                .I16(11)  // item
                                .I8(2)    // block summon mode
                                .I8(1)    // block option 1
                                .I8(0)    // block option 2 (stored from 197)
                                .I8(1)    // summon palette
                                .I16(9)   // summon index
                                .I8(2)    // summon side
                                .I8(1)    // character option
                                .I8(1)    // reverse facing
                                .I32(0)
                                .s;
  // clang-format on
  cEdShot s;
  ASSERT_TRUE(ReadAll(s, bytes, 200));
  // This member and the two slots below have no bytes in the 200 layout, so their zeros do not
  // come from the data.
  EXPECT_EQ(s.nFormRef, 0);
  EXPECT_EQ(s.nAimSlot, 0);
  EXPECT_EQ(s.nTargetSlot, 0);
  EXPECT_EQ(s.bScrollSync, 1) << "movement 5 followed the scroll before 212";
  EXPECT_EQ(s.bAccel, 0);
  EXPECT_EQ(s.bPierceBlockChara, 1) << "taken from pierce characters before 636";
  EXPECT_EQ(s.bBlockOption2, 0) << "stored at 200";
  // The stored byte is 0, and validation raises anything below 1 to 1.
  EXPECT_EQ(s.nGiantScale, 1);
  EXPECT_EQ(s.bNotifyOwner, 0);
  EXPECT_EQ(s.nFormParam[2], 3);
  EXPECT_EQ(s.nDirection, 4);
  // A negative value shows that the two bytes are read back with their sign.
  EXPECT_EQ(s.nAngleShift, -30);
  EXPECT_EQ(s.bMirrorAngle, 0);
  EXPECT_EQ(s.nShiftYAdd, 1);
  EXPECT_EQ(s.bMirrorY, 1);
  EXPECT_EQ(s.nSide, 6);
  EXPECT_EQ(s.nMoveParam[0], 7);
  EXPECT_EQ(s.nSpeed, 25);
  EXPECT_EQ(s.nRange, 12);
  EXPECT_EQ(s.nLifeAdd, 3);
  EXPECT_EQ(s.nVanish, -3);
  EXPECT_EQ(s.nPower, 100000);
  EXPECT_EQ(s.nExtraC, -2);
  // The fixture sets two effect records, so 0 and 1 are valid indexes and the stored 1 is kept.
  EXPECT_EQ(s.nEffect, 1);
  EXPECT_EQ(s.nItemNo, 11);
  EXPECT_EQ(s.nSummonNo, 9);
  EXPECT_EQ(s.bReverseFacing, 1);
}

TEST_F(CommandParamsTest, ShotUpgradesByVersion) {
  struct Case {
    const char* what;
    std::int32_t version;
    // Both members are plain function pointers, so the lambdas in the table may not capture
    // anything. The first prepares the record before it is written, the second judges the one read
    // back.
    void (*stored)(cEdShot&);
    bool (*holds)(const cEdShot&);
  };
  // Several cases stand in pairs on either side of a change, such as 211 and 212 or 635 and 636.
  // The older one shows that the value is derived, the newer one that the stored value is kept, so
  // a boundary moved by one version fails.
  const Case cases[] = {
      {"211, movement 5: follows the scroll", 211, [](cEdShot& s) { s.nMoveType = 5, s.bScrollSync = 0; },
       [](const cEdShot& s) { return s.bScrollSync == 1; }},
      {"211, movement 3: does not", 211, [](cEdShot& s) { s.nMoveType = 3, s.bScrollSync = 1; },
       [](const cEdShot& s) { return s.bScrollSync == 0; }},
      {"212 keeps what it stores", 212, [](cEdShot& s) { s.nMoveType = 3, s.bScrollSync = 1; },
       [](const cEdShot& s) { return s.bScrollSync == 1; }},
      {"210, movement 7", 210, [](cEdShot& s) { s.nMoveType = 7; },
       [](const cEdShot& s) { return s.bScrollSync == 1; }},
      {"196: block option 2 copies option 1", 196, [](cEdShot& s) { s.bBlockOption1 = 1; },
       [](const cEdShot& s) { return s.bBlockOption2 == 1; }},
      {"212: no acceleration", 212, [](cEdShot&) {}, [](const cEdShot& s) { return s.bAccel == 0 && s.nAccel == 0; }},
      {"213 keeps acceleration", 213, [](cEdShot& s) { s.bAccel = 1, s.nAccel = 4, s.nAccelAdd = 2; },
       [](const cEdShot& s) { return s.bAccel == 1 && s.nAccel == 4 && s.nAccelAdd == 2; }},
      {"635: pierce block characters copies", 635, [](cEdShot& s) { s.bPierceChara = 1; },
       [](const cEdShot& s) { return s.bPierceBlockChara == 1; }},
      {"636 stores it", 636, [](cEdShot& s) { s.bPierceChara = 1, s.bPierceBlockChara = 0; },
       [](const cEdShot& s) { return s.bPierceBlockChara == 0; }},
      {"157: no mirroring", 157, [](cEdShot&) {}, [](const cEdShot& s) { return s.bMirrorAngle == 0; }},
      {"761: no notification", 761, [](cEdShot&) {}, [](const cEdShot& s) { return s.bNotifyOwner == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cEdShot stored;
    c.stored(stored);
    cEdShot read;
    // Values the file lacks must come from the upgrade, not from before the read.
    read.bAccel = 1, read.nAccel = 9, read.nFormRef = 2;
    // The argument is evaluated first, so the global version is back at DATA_VERSION when reading
    // begins; ReadAll learns the file's version from its last argument.
    ASSERT_TRUE(ReadAll(read, WrittenAt(stored, c.version), c.version));
    EXPECT_TRUE(c.holds(read));
    // The record held 2 before the read, so 0 shows that it was reset. Of the cases above, only
    // 761 is exempt.
    if (c.version < 671) {
      EXPECT_EQ(read.nFormRef, 0);
    }
  }
}

TEST_F(CommandParamsTest, ShotValidation) {
  struct Case {
    int giant, effect, side;
    int giantAfter, effectAfter, sideAfter;
  };
  // Each row gives three inputs and what is left of them. A giant scale below 1 becomes 1, while
  // 10 and 127 stay. With three effect records an index outside 0 to 2 becomes 0, and so does a
  // side outside 0 to 7.
  const Case cases[] = {
      {0, 1, 7, 1, 1, 7}, {-1, 2, 0, 1, 2, 0}, {10, -1, 8, 10, 0, 0}, {1, 0, -1, 1, 0, 0}, {127, 3, 3, 127, 0, 3},
  };
  SetEffectRecordCount(3);
  for (const Case& c : cases) {
    cEdShot s;
    s.nGiantScale = static_cast<std::int8_t>(c.giant);
    s.nEffect = static_cast<std::int16_t>(c.effect);
    s.nSide = static_cast<std::int8_t>(c.side);
    const std::string bytes = Written(s);  // validated on the way out too
    // Writing repairs the record itself and not just the bytes, so the source is checked here. The
    // effect and the side are compared after the read only.
    EXPECT_EQ(s.nGiantScale, c.giantAfter);
    cEdShot back;
    ASSERT_TRUE(ReadAll(back, bytes, DATA_VERSION));
    EXPECT_EQ(back.nGiantScale, c.giantAfter);
    EXPECT_EQ(back.nEffect, c.effectAfter);
    EXPECT_EQ(back.nSide, c.sideAfter);
  }
}

TEST_F(CommandParamsTest, CloneOffsetsAndMirroring) {
  cEdShot s;
  s.nShiftX = 5, s.nShiftXAdd = 3, s.bMirrorX = 1;
  s.nShiftY = -2, s.nShiftYAdd = 4, s.bMirrorY = 0;
  // The offset is the shift plus the clone number times the step: 5 + 2 * 3 = 11. It changes sign
  // only when the second argument and the mirror flag are both set. For y the sum is -2 + 2 * 4 =
  // 6.
  EXPECT_EQ(s.CloneOffsetX(2, 1), -11.0);
  EXPECT_EQ(s.CloneOffsetX(2, 0), 11.0);
  EXPECT_EQ(s.CloneOffsetY(2, 1), 6.0) << "y is mirrored only when asked";
  s.bMirrorY = 1;
  EXPECT_EQ(s.CloneOffsetY(2, 1), -6.0);
}

TEST_F(CommandParamsTest, DirectionRules) {
  struct Case {
    int input;
    bool ruleFlag, right;
    // An empty value means that no replay version applies. For input 9 with the flag set, the
    // cases expect the same result then as for version 780.
    std::optional<std::int32_t> replay;
    int expected;
  };
  // Input 9 is the one that depends on the flag and the version. With the flag set it gives 0 at
  // 780 but 2 at 778 and 779, as if the flag were clear. Inputs 3 and 8 give the input plus 3, so
  // 3 becomes 6. Inputs 0, 10 and -1 follow the facing in these rows: 3 when right is set,
  // otherwise 2.
  const Case cases[] = {
      {9, false, true, std::nullopt, 3},  {9, false, true, 700, 0},          {9, true, false, std::nullopt, 0},
      {9, true, false, 778, 2},           {9, true, false, 779, 2},          {9, false, false, 780, 2},
      {9, true, false, 780, 0},           {0, true, true, 700, 3},           {0, false, false, std::nullopt, 2},
      {1, false, true, std::nullopt, 2},  {2, true, true, 778, 3},           {3, false, true, std::nullopt, 6},
      {8, false, true, std::nullopt, 11}, {10, true, true, std::nullopt, 3}, {-1, true, false, std::nullopt, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResolveDirection(c.input, c.ruleFlag, c.right, c.replay), c.expected)
        << "input " << c.input << " flag " << c.ruleFlag << " replay " << c.replay.value_or(0);
}

TEST_F(CommandParamsTest, BrokenBlocksFail) {
  // Every shorter length is tried, from 0 to 60 bytes. Cuts inside the last four bytes count too:
  // all the fields are there, but without a whole string count the read must still fail.
  for (std::size_t cut = 0; cut < kDefaultMove.size(); ++cut) {
    cEdMove m;
    EXPECT_FALSE(ReadAll(m, kDefaultMove.substr(0, cut), DATA_VERSION)) << "cut at " << cut;
  }
  for (std::size_t cut = 0; cut < kDefaultShot.size(); ++cut) {
    cEdShot s;
    EXPECT_FALSE(ReadAll(s, kDefaultShot.substr(0, cut), DATA_VERSION)) << "cut at " << cut;
  }
  cEdMove m;
  // The first four bytes are replaced by a count of 34, one more than the layout has. The added
  // byte leaves room for a one-byte extra field, so the data is not simply too short.
  EXPECT_FALSE(ReadAll(m, Bytes().I32(34).s + kDefaultMove.substr(4) + "x", DATA_VERSION));
  cEdShot s;
  EXPECT_FALSE(ReadAll(s, Bytes().I32(55).s + kDefaultShot.substr(4), 200)) << "more fields than 200 had";
}

TEST_F(CommandParamsTest, AssignmentGivesTheDestinationItsOwnBlock) {
  std::shared_ptr<cEdMove> source;
  NewEdMove(source);
  source->nSpeed = 33;
  source->dReverseRate = 0.25;
  // The destination starts out empty, so the assignment has to create a block as well as fill it.
  std::shared_ptr<cEdMove> dest;
  AssignEdMove(dest, source);
  ASSERT_TRUE(dest);
  EXPECT_NE(dest, source) << "two commands never share a block";
  EXPECT_TRUE(SameFields(*dest, *source));

  const std::string before = Written(*dest);
  // Descriptors hold pointers to members. If the copy had taken over the source's list, this 90
  // would appear in the bytes written for the destination.
  source->nAngle = 90;
  EXPECT_EQ(Written(*dest), before) << "the copy writes its own members, not the source's";
  dest->nSpeed = 1;
  EXPECT_EQ(source->nSpeed, 33);

  // The source holder must be the sole owner of its block. If the destination had kept a share of
  // it, the reset below would not free it.
  std::weak_ptr<cEdMove> sourceBlock = source;
  source.reset();
  EXPECT_TRUE(sourceBlock.expired()) << "released independently";
  EXPECT_EQ(dest->dReverseRate, 0.25) << "the copied values outlive the source";
}

TEST_F(CommandParamsTest, AssigningAnEmptyHolderReleasesTheBlock) {
  std::shared_ptr<cEdShot> dest;
  NewEdShot(dest);
  std::weak_ptr<cEdShot> old = dest;
  // An empty source is a valid input and means that the command has no such block, so the
  // destination must end up empty and not hold a block of defaults.
  AssignEdShot(dest, nullptr);
  EXPECT_FALSE(dest);
  EXPECT_TRUE(old.expired());

  std::shared_ptr<cCondList> conds;
  NewCondList(conds);
  AssignCondList(conds, std::shared_ptr<cCondList>());
  EXPECT_FALSE(conds);
}

TEST_F(CommandParamsTest, AssigningAHolderToItselfKeepsItsValues) {
  std::shared_ptr<cEdShot> holder;
  NewEdShot(holder);
  holder->nPower = 77;
  holder->nMoveParam[1] = -4;
  // Source and destination are the same holder here. Replacing the destination's block before
  // copying would lose the values, so the source has to be read first or kept alive during the
  // copy.
  AssignEdShot(holder, holder);
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->nPower, 77);
  EXPECT_EQ(holder->nMoveParam[1], -4);
}

TEST_F(CommandParamsTest, ConditionListsAreCopiedWithTheirConditions) {
  std::shared_ptr<cCondList> source;
  NewCondList(source);
  source->bEnabled = 1;
  source->nMode = 1;
  source->vecConds.resize(3);
  // The conditions get the kinds 1, 2, 3 and the values 0, 10, 20, so a copy with entries missing
  // or out of order would differ in its bytes.
  for (int i = 0; i < 3; ++i) {
    source->vecConds[static_cast<std::size_t>(i)].nKind = static_cast<std::int8_t>(i + 1);
    source->vecConds[static_cast<std::size_t>(i)].nValue = 10 * i;
  }
  std::shared_ptr<cCondList> dest;
  AssignCondList(dest, source);
  ASSERT_TRUE(dest);
  ASSERT_NE(dest, source);
  EXPECT_EQ(Written(*dest), Written(*source));
  // One entry is changed and one removed in the copy. The source must still have three entries
  // with 10 in the middle, which it would not if the two lists shared their conditions.
  dest->vecConds[1].nValue = -1;
  dest->vecConds.pop_back();
  EXPECT_EQ(source->vecConds.size(), 3u);
  EXPECT_EQ(source->vecConds[1].nValue, 10);
}

TEST_F(CommandParamsTest, AShotsPrivateCopyWritesItsOwnValues) {
  cEdShot command;
  // The copy is made while the speed is 40, and the original then drops to 1. Comparing the whole
  // image with a new record whose only change is 40 also shows that the other members kept their
  // defaults.
  command.nSpeed = 40;
  cEdShot shot(command);
  command.nSpeed = 1;
  cEdShot expected;
  expected.nSpeed = 40;
  EXPECT_EQ(Written(shot), Written(expected));
}

}  // namespace
