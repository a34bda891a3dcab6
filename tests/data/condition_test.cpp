// Conditions, key conditions and condition blocks as stored data: layouts,
// the upgrades of old files, and files that lie about their counts.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <tuple>

#include "data/condition.h"
#include "tests/support/record_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

// Feeds hand-built byte strings of chosen versions to the condition readers, checks the members
// that come out and often writes the record again to compare bytes. Bytes builds the input,
// ReadAll reads it as a given version and Written encodes a record. The Members overloads tie
// fields into a tuple of references, so one comparison covers all the listed fields, and a field
// left out of the tuple goes unchecked. Reading an old version also runs upgrades, so operands may
// differ from the stored ones.
auto Members(const cCond& c) {
  return std::tie(c.nKind, c.nOpA, c.nOpB, c.nOpC, c.nOpD, c.nVarIndex, c.nOpE, c.nValue, c.nOpF, c.nOpG, c.nOpH,
                  c.nOpI, c.nOpJ, c.nOpK, c.nCompare, c.nByteL, c.nByteM);
}

// The tuple refers into k, which must outlive it. The key vector is compared as a whole, so both
// the number of keys and their values have to match.
auto Members(const cKeyCondition& k) {
  return std::tie(k.vecKeyStates, k.bMirror, k.nMinFrames, k.nMaxFrames, k.bAnyLength, k.nMode);
}

class ConditionTest : public ::testing::Test {
 protected:
  // The version is a global, so each test starts from the current one whatever ran before.
  void SetUp() override { g_nDataVersion = DATA_VERSION; }
  ScopedGameFolder folder;  // any diagnostic log lands here
};

// Operands A to D hold 1 to 4, so a swap among them shows. Wider fields hold values a narrower
// type would lose: -300 and 1000 need more than 8 bits, -70000 and 123456 more than 16.
cCond SampleCond() {
  cCond c;
  c.nKind = 4, c.nOpA = 1, c.nOpB = 2, c.nOpC = 3, c.nOpD = 4, c.nVarIndex = -300, c.nOpE = 5;
  c.nValue = -70000, c.nOpF = 123456, c.nOpG = -9, c.nOpH = 6, c.nOpI = 7, c.nOpJ = 8, c.nOpK = 1000;
  c.nCompare = 5, c.nByteL = 9, c.nByteM = -1;
  return c;
}

TEST_F(ConditionTest, ConditionIsWrittenInFileOrderAndReadBack) {
  cCond c = SampleCond();
  // The leading 17 counts the fields and the closing 0 the strings. With 28 bytes of values
  // between them, a stored condition takes 36 bytes.
  const std::string expected = Bytes()
                                   .I32(17)
                                   .I8(4)
                                   .I32(-70000)
                                   .I32(123456)
                                   .I32(-9)
                                   .I8(3)  // C, D, A, B: not declaration order
                                   .I8(4)
                                   .I8(1)
                                   .I8(2)
                                   .I16(-300)
                                   .I8(5)
                                   .I8(6)
                                   .I8(7)
                                   .I8(8)
                                   .I16(1000)
                                   .I8(5)
                                   .I8(9)
                                   .I8(-1)
                                   .I32(0)
                                   .s;
  ASSERT_EQ(Written(c), expected) << "17 fields, 28 bytes, no string";
  cCond back;
  ASSERT_TRUE(ReadAll(back, expected, DATA_VERSION));
  EXPECT_EQ(Members(back), Members(c));
  EXPECT_EQ(Written(back), expected);
}

TEST_F(ConditionTest, LayoutsBefore110KeepOnlyKindValueAndTheLastBytes) {
  struct Case {
    std::int32_t version;
    std::string bytes;
    std::int8_t byteL;
  };
  // Versions 109 and 42 are the last before the layout changes at 110 and 43. Without byte L the
  // field count drops from 7 to 6.
  const Case cases[] = {
      // kind, value, two int16 thrown away, comparison, L, M
      {109, Bytes().I32(7).I8(3).I32(-5).I16(0x1111).I16(0x2222).I8(4).I8(9).I8(2).I32(0).s, 9},
      // before 43 there is no byte L
      {42, Bytes().I32(6).I8(3).I32(-5).I16(0x1111).I16(0x2222).I8(4).I8(2).I32(0).s, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    cCond read;
    ASSERT_TRUE(ReadAll(read, c.bytes, c.version));
    cCond expected;
    // Kind 3 is not among the kinds the upgrades rewrite, so it survives even from version 42.
    expected.nKind = 3, expected.nValue = -5, expected.nCompare = 4, expected.nByteL = c.byteL;
    expected.nByteM = 2;
    EXPECT_EQ(Members(read), Members(expected)) << "the discarded values reach no member";
  }
}

// The operand bytes the upgrades touch, stored at a version of the full layout.
struct Ops {
  // The case table fills these by position: kind, A, C, D, E, H, I, comparison.
  int kind, a, c, d, e, h, i, cmp;
  bool operator==(const Ops&) const = default;
};

// C and D go out before A, as in the file, although Ops lists A first. Fields outside Ops are
// written as 0.
std::string FullLayout(const Ops& o) {
  return Bytes()
      .I32(17)
      .I8(o.kind)
      .I32(0)
      .I32(0)
      .I32(0)
      .I8(o.c)
      .I8(o.d)
      .I8(o.a)
      .I8(0)
      .I16(0)
      .I8(o.e)
      .I8(o.h)
      .I8(o.i)
      .I8(0)
      .I16(0)
      .I8(o.cmp)
      .I8(0)
      .I8(0)
      .I32(0)
      .s;
}

TEST_F(ConditionTest, OldConditionsAreUpgradedStepByStep) {
  struct Case {
    const char* what;
    std::int32_t version;
    Ops stored, expected;
  };
  const Case cases[] = {
      {"status 2 and 3 inserted: kind 5 becomes distance", 150, {5, 4, 3, 0, 0, 0, 0, 0}, {7, 0, 0, 0, 1, 1, 0, 0}},
      {"kind 6 state 2 flips its comparison", 160, {6, 0, 0, 2, 0, 0, 0, 0}, {6, 0, 0, 2, 0, 0, 0, 1}},
      {"kind 6 other states keep it", 160, {6, 0, 0, 3, 0, 0, 0, 0}, {6, 0, 0, 3, 0, 0, 0, 0}},
      {"kind 4 statuses moved twice", 165, {4, 0, 1, 10, 2, 0, 7, 0}, {4, 0, 1, 12, 2, 0, 8, 0}},
      {"kind 4 subject 2 is not a status", 200, {4, 0, 2, 10, 2, 2, 10, 0}, {4, 0, 5, 10, 2, 5, 10, 0}},
      {"kind 4 left operand not a status", 200, {4, 1, 0, 9, 0, 0, 9, 0}, {4, 1, 0, 9, 0, 0, 9, 0}},
      {"kind 5 status inserted at 6, subjects moved", 205, {5, 0, 1, 6, 0, 2, 0, 0}, {5, 0, 1, 7, 0, 5, 0, 0}},
      {"kind 5 system subject", 205, {5, 0, 2, 6, 0, 0, 0, 0}, {5, 0, 5, 6, 0, 0, 0, 0}},
      {"distance keeps C from 657", 700, {7, 2, 3, 0, 0, 0, 0, 0}, {7, 0, 3, 0, 1, 1, 0, 0}},
      {"distance before 657", 656, {7, 2, 3, 0, 5, 5, 0, 0}, {7, 0, 0, 0, 1, 1, 0, 0}},
      {"distance at 745 keeps A", 745, {7, 2, 3, 0, 0, 0, 0, 0}, {7, 2, 3, 0, 1, 1, 0, 0}},
      {"target slots inserted before 767", 766, {4, 0, 2, 0, 0, 5, 0, 0}, {4, 0, 5, 0, 0, 8, 0, 0}},
      {"767 is current for slots", 767, {4, 0, 2, 0, 0, 5, 0, 0}, {4, 0, 2, 0, 0, 5, 0, 0}},
      {"current file untouched", 815, {5, 1, 3, 9, 2, 3, 9, 1}, {5, 1, 3, 9, 2, 3, 9, 1}},
  };
  // Whether D moves depends on the subject in C: at 205, kind 5 turns status 6 into 7 when C is 1
  // but leaves it when C is 2. That subject itself becomes 5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cCond read;
    ASSERT_TRUE(ReadAll(read, FullLayout(c.stored), c.version));
    const Ops got{read.nKind, read.nOpA, read.nOpC, read.nOpD, read.nOpE, read.nOpH, read.nOpI, read.nCompare};
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(ConditionTest, ComparisonsIncludingDivisibility) {
  struct Case {
    int compare;
    std::int32_t variable, value;
    bool expected;
  };
  // Comparison 6 tests divisibility and 7 its opposite. Everything counts as divisible by 0, so 5
  // with 0 gives true for 6 and false for 7, where a plain remainder would divide by zero. INT_MIN
  // with -1 is the other edge, as that remainder overflows. The unknown codes 8 and -1 give false.
  const Case cases[] = {
      {0, 3, 3, true},  {1, 3, 3, false},       {2, 3, 3, true},       {3, 2, 3, true},  {4, 3, 3, false},
      {5, 2, 3, true},  {6, 5, 0, true},        {7, 5, 0, false},      {6, -6, 3, true}, {7, -7, 3, true},
      {6, 6, -3, true}, {6, INT_MIN, -1, true}, {7, INT_MIN, 7, true}, {8, 1, 1, false}, {-1, 1, 1, false},
  };
  for (const Case& c : cases) {
    cCond cond;
    cond.nCompare = static_cast<std::int8_t>(c.compare);
    cond.nValue = c.value;
    EXPECT_EQ(cond.CompareValue(c.variable), c.expected)
        << "comparison " << c.compare << " of " << c.variable << " with " << c.value;
  }
}

TEST_F(ConditionTest, KeyConditionsKeepTheStoredNumberOfKeys) {
  cKeyCondition fresh;
  EXPECT_EQ(fresh.vecKeyStates, std::vector<std::uint8_t>(19, 0));

  // The key count 5 comes after the string count and is separate from the field count, which
  // happens to be 5 too.
  const std::string stored =
      Bytes().I32(5).I8(1).I16(3).I16(-2).I8(0).I8(2).I32(0).I32(5).I8(1).I8(0).I8(2).I8(0).I8(1).s;
  cKeyCondition k;
  ASSERT_TRUE(ReadAll(k, stored, DATA_VERSION));
  EXPECT_EQ(k.vecKeyStates, (std::vector<std::uint8_t>{1, 0, 2, 0, 1}));
  EXPECT_EQ(k.bMirror, 1);
  EXPECT_EQ(k.nMinFrames, 3);
  EXPECT_EQ(k.nMaxFrames, -2);
  EXPECT_EQ(k.nMode, 2);
  EXPECT_EQ(Written(k), stored) << "written back with its own five keys";

  cKeyCondition copy;
  // Assigning to an existing object tests the assignment operator, not the copy constructor.
  copy = k;
  k.vecKeyStates.assign(19, 2);  // the original changes after the copy
  k.nMinFrames = 40;
  // By now k has been changed, so a second read of the same bytes supplies the values to compare
  // with.
  cKeyCondition again;
  ASSERT_TRUE(ReadAll(again, stored, DATA_VERSION));
  EXPECT_EQ(Members(copy), Members(again)) << "the copy keeps what was copied";
  EXPECT_EQ(Written(copy), stored) << "the copy writes its own members, not the original's";
}

TEST_F(ConditionTest, ConditionBlocksOf764And765HaveNoListUntilWrittenAgain) {
  for (std::int32_t version : {764, 765}) {
    SCOPED_TRACE(version);
    cCondList block;
    // These ten bytes end without a list count, so a reader that expected one at this version
    // would run out of input.
    ASSERT_TRUE(ReadAll(block, Bytes().I32(2).I8(1).I8(1).I32(0).s, version));
    EXPECT_EQ(block.bEnabled, 1);
    EXPECT_EQ(block.nMode, 1);
    EXPECT_TRUE(block.vecConds.empty());
    EXPECT_EQ(Written(block), Bytes().I32(2).I8(1).I8(1).I32(0).I32(0).s) << "written with a count of 0";
  }
}

TEST_F(ConditionTest, ConditionBlockRoundTripWithItsConditions) {
  cCondList block;
  EXPECT_EQ(Written(block), Bytes().I32(2).I8(0).I8(0).I32(0).I32(0).s) << "new block: off, mode 0, empty";
  block.bEnabled = 1;
  block.nMode = 1;
  block.vecConds.resize(3);
  // Index 1 stays at its defaults, so a fresh condition makes the trip as well.
  block.vecConds[0] = SampleCond();
  block.vecConds[2].nKind = 2;
  block.vecConds[2].nValue = 42;
  const std::string bytes = Written(block);
  // The 14 bytes are the field count, two one-byte fields, the string count and the list count.
  // Three conditions of 36 bytes bring the total to 122.
  EXPECT_EQ(bytes.size(), 14u + 3 * 36u);

  cCondList at766;
  ASSERT_TRUE(ReadAll(at766, bytes, 766)) << "766 is the first version with the list";
  // Only the count is compared, because before 767 the slot upgrade can move the subjects of a
  // kind 4 condition such as SampleCond.
  EXPECT_EQ(at766.vecConds.size(), 3u);

  cCondList back;
  ASSERT_TRUE(ReadAll(back, bytes, DATA_VERSION));
  ASSERT_EQ(back.vecConds.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(Members(back.vecConds[i]), Members(block.vecConds[i]));
  EXPECT_EQ(Written(back), bytes);
}

TEST_F(ConditionTest, LoadingAListReplacesItWithFreshConditions) {
  // An old condition lacks most members: they must be 0, not what the list held.
  std::vector<cCond> list(2, SampleCond());
  // Version 109 stores no nOpF, for example, so the 123456 already in the list would show if a
  // record were reused.
  const std::string bytes = Bytes().I32(1).I32(7).I8(1).I32(3).I16(0).I16(0).I8(0).I8(0).I8(0).I32(0).s;
  DataFile f = DataFile::ForReading(bytes, 109);
  ASSERT_TRUE(LoadConds(list, f));
  ASSERT_EQ(list.size(), 1u);
  cCond expected;
  expected.nKind = 1, expected.nValue = 3;
  EXPECT_EQ(Members(list[0]), Members(expected));

  std::vector<cKeyCondition> keys(1);
  keys[0].bMirror = 1;
  // The key count here is 0, which must give an empty list and not the 19 keys of a new record.
  DataFile k = DataFile::ForReading(Bytes().I32(1).I32(5).I8(0).I16(0).I16(0).I8(0).I8(0).I32(0).I32(0).s);
  ASSERT_TRUE(LoadKeyConditions(keys, k));
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].bMirror, 0);
  EXPECT_TRUE(keys[0].vecKeyStates.empty());
}

TEST_F(ConditionTest, BrokenInputFailsWithoutAllocating) {
  // Dereferencing the pointer gives Written an lvalue, which a bare SampleCond() call would not.
  // The object lives until the end of this statement.
  const std::string cond = Written(*std::make_unique<cCond>(SampleCond()));
  // The last cuts fall inside the closing string count, so a condition with all its values present
  // is still refused.
  for (std::size_t cut = 0; cut < cond.size(); ++cut) {
    cCond c;
    EXPECT_FALSE(ReadAll(c, cond.substr(0, cut), DATA_VERSION)) << "cut at " << cut;
  }
  {
    cCond c;
    // The added byte leaves room for an eighteenth one-byte field, so the count has to be refused
    // for itself and not for lack of input.
    EXPECT_FALSE(ReadAll(c, Bytes().I32(18).s + cond.substr(4) + "x", DATA_VERSION))
        << "more fields than the layout has";
  }
  struct Case {
    const char* what;
    std::string keyCondition, condBlock;
  };
  // Both parts stop just before their list count, which each case then supplies or leaves out.
  const std::string keyPart = Bytes().I32(5).I8(0).I16(0).I16(0).I8(0).I8(0).I32(0).s;
  const std::string blockPart = Bytes().I32(2).I8(1).I8(0).I32(0).s;
  const Case cases[] = {
      {"negative count", keyPart + Bytes().I32(-1).s, blockPart + Bytes().I32(-1).s},
      {"huge count", keyPart + Bytes().I32(INT_MAX).s, blockPart + Bytes().I32(INT_MAX).s},
      {"count beyond the bytes", keyPart + Bytes().I32(3).I8(1).I8(1).s, blockPart + Bytes().I32(2).s + cond},
      {"no count", keyPart, blockPart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cKeyCondition k;
    EXPECT_FALSE(ReadAll(k, c.keyCondition, DATA_VERSION));
    // Capacity is checked because a vector emptied after a huge resize would still show it there.
    // A new key condition already holds 19 keys, and the limit of 2 below allows for the case that
    // claims two conditions but stores one.
    EXPECT_LE(k.vecKeyStates.capacity(), 19u);
    cCondList block;
    EXPECT_FALSE(ReadAll(block, c.condBlock, DATA_VERSION));
    EXPECT_LE(block.vecConds.capacity(), 2u);
  }
}

}  // namespace
