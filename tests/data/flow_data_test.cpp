// Flows and flow commands as stored data: layouts, the upgrade cascades of
// old files, the repairs after loading, broken files and block ownership.
#include <gtest/gtest.h>

#include <climits>
#include <tuple>

#include "core/log.h"
#include "core/process.h"
#include "data/chara_data.h"
#include "data/command_labels.h"
#include "data/flow_data.h"
#include "data/item_def.h"
#include "data/param_blocks.h"
#include "tests/support/record_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

// A block as a file of that version stores it, laid out by the block's own
// registration (the blocks have tests of their own).
std::string BlockAt(cDataRecord& block, std::int32_t version) {
  // Registering under the old version makes the block describe just the members that version
  // stored, so the loops below emit the old layout without a second copy of it here.
  block.RegisterFields(version);
  Bytes b;
  b.I32(static_cast<std::int32_t>(block.FieldDescs().size()));
  // Each member is copied as it lies in memory, d.count elements of d.size bytes, so the members
  // themselves must already hold the values the old file should show.
  for (const cFieldDesc& d : block.FieldDescs())
    b.s.append(static_cast<const char*>(d.pointer), static_cast<std::size_t>(d.count * d.size));
  b.I32(static_cast<std::int32_t>(block.StringDescs().size()));
  for (const cStringDesc& d : block.StringDescs()) b.Str(*d.pointer);
  // The caller's block is left describing the current version again; without this it would keep
  // the old field list after the call.
  block.RegisterFields(g_nDataVersion);
  return b.s;
}

// A command of an older file, written by hand. An empty block text means
// the flag 0.
struct OldCommand {
  // The constructor lets a test row be written as {721, 0, 17, {3, 1}}; move and shot stay empty
  // unless a test assigns them.
  OldCommand(std::int32_t v, int f, int k, std::vector<std::int32_t> p = {})
      : version(v), family(f), kind(k), params(std::move(p)) {}
  // Decides both which bytes CommandBytes writes and, when passed on to ReadAll, which upgrade
  // steps run. The two must agree or the reader loses its place in the data.
  std::int32_t version;
  int family;
  int kind;
  std::vector<std::int32_t> params;
  // Holds the output of BlockAt taken at the same version as the command, without the presence
  // flag, which CommandBytes adds.
  std::string move;
  std::string shot;
};

// The leading 8 is the number of fixed fields and the 1 before the text is the number of strings.
// After family and kind come duration, its addition, the parallel flag, sound, sound mode and
// animation; the sound mode is 1 here because that is what a default command writes.
std::string RecordPart(int family, int kind) {
  Bytes b;
  b.I32(8).I8(family).I8(kind).I16(0).I16(0).I8(0).I16(0).I8(1).I16(0);
  b.I32(1).Str("");
  return b.s;
}

// Writes the parts in the order the reader takes them: record, movement flag, shot flag, condition
// flag, sub-flow count, parameters. A present block follows its flag directly.
std::string CommandBytes(const OldCommand& c) {
  Bytes b;
  b.Raw(RecordPart(c.family, c.kind));
  if (c.move.empty())
    b.I32(0);
  else
    b.I32(1).Raw(c.move);
  if (c.shot.empty())
    b.I32(0);
  else
    b.I32(1).Raw(c.shot);
  // The condition flag exists from version 764 on. Writing it for 763 would shift the sub-flow
  // count and the parameters by four bytes.
  if (c.version >= 764) b.I32(0);
  b.I32(0);  // no sub-flows
  b.I32(static_cast<std::int32_t>(c.params.size()));
  for (std::int32_t p : c.params) b.I32(p);
  return b.s;
}

// A flow with no lists: the record part as the version stores it.
std::string FlowRecord(std::int32_t version, int trigger, int group, int keySlack, int purge = 0, int id = 0,
                       const std::string& memo = "") {
  Bytes b;
  // The count must match the single-byte fields written below: eight at first, nine with the
  // retarget flag from 762, ten with the target slot from 767.
  b.I32(version >= 767 ? 10 : version >= 762 ? 9 : 8);
  b.I8(id).I8(group).I8(purge).I8(0).I8(0).I8(trigger);
  if (version >= 762) b.I8(1);  // retarget
  if (version >= 767) b.I8(2);  // target slot
  // The key slack and key level come after the two version-gated fields, so a reader that gets a
  // gate wrong shows it by a wrong key slack.
  b.I8(keySlack).I8(1);
  // From 676 the record has one string, the memo. For an older version the string count is 0 and
  // the memo argument is ignored.
  if (version >= 676)
    b.I32(1).Str(memo);
  else
    b.I32(0);
  return b.s;
}

std::string EmptyFlow(std::int32_t version, int trigger = 0, int group = 0, int keySlack = 3, int purge = 0, int id = 0,
                      const std::string& memo = "") {
  // Three zero counts close the flow: its conditions and key conditions, then its commands, which
  // are stored last.
  return FlowRecord(version, trigger, group, keySlack, purge, id, memo) + Bytes().I32(0).I32(0).I32(0).s;
}

// The tie holds references and copies nothing, so the command must outlive the comparison. Blocks
// and sub-flows are left out: comparing the block pointers would compare addresses, which differ
// between a command and its copy, so tests check them separately.
auto Members(const cFlowCommand& c) {
  return std::tie(c.nFamily, c.nKind, c.vecParams, c.strText, c.nDuration, c.nDurationAdd, c.bParallel, c.nSound,
                  c.nSoundMode, c.nAnime);
}

// Covers the scalar members and the memo; the three lists are not compared here, so a test has to
// look at them itself.
auto Members(const cFlow& f) {
  return std::tie(f.strMemo, f.nFlowId, f.nGroup, f.bPurge, f.nCondMode, f.bCondOnce, f.nTrigger, f.bRetarget,
                  f.nTargetSlot, f.nKeySlack, f.bKeyLevel);
}

// The version, the loader settings and the editor flag are globals that loading and repairing
// depend on. The fixture sets them to known values around each test, so a test may change them
// without affecting the next one.
class FlowDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_nDataVersion = DATA_VERSION;
    // Opened before any test body runs, because the nesting test later looks for the loader's
    // message in this log.
    ASSERT_TRUE(ReportOpen("Report_Game.txt"));
    SetFlowDataEnv(FlowDataSettings{});
    g_bStartedByEditor = 0;
  }
  void TearDown() override {
    SetFlowDataEnv(FlowDataSettings{});
    g_bStartedByEditor = 0;
  }
  // As a member it is constructed before SetUp and destroyed after TearDown, so the folder exists
  // for as long as the test runs.
  ScopedGameFolder folder;  // the report log lands here
};

// The family stays at its default of 0, a character command. Tests for item commands set nFamily
// to 1 afterwards and must pass an item kind.
cFlowCommand Command(int kind, std::vector<std::int32_t> params = {}) {
  cFlowCommand c;
  c.nKind = static_cast<std::int8_t>(kind);
  c.vecParams = std::move(params);
  return c;
}

// A flow of every kind of content: conditions, a key condition, a shot
// command with all three blocks and a flow-operation command whose
// sub-flow holds a jump.
cFlow SampleFlow() {
  cFlow flow;
  // The values mostly differ from the defaults, so a member that is skipped or swapped on the way
  // through a file shows up in the comparison.
  flow.nFlowId = 4, flow.nGroup = 2, flow.nCondMode = 1, flow.bCondOnce = 1, flow.nTrigger = 21;
  flow.bRetarget = 1, flow.nTargetSlot = 3, flow.nKeySlack = -7, flow.bKeyLevel = 1;
  flow.vecConds.resize(1);
  flow.vecConds[0].nKind = 2, flow.vecConds[0].nValue = -5;
  flow.vecKeyConds.resize(1);
  flow.vecKeyConds[0].vecKeyStates[3] = 1;

  cFlowCommand shot = Command(kCmdShot);
  shot.strText = "C1 = 2";
  shot.nDuration = 30, shot.nDurationAdd = -2, shot.bParallel = 1, shot.nSound = 1, shot.nSoundMode = 0;
  shot.nAnime = 1;
  NewEdMove(shot.pMove);
  shot.pMove->nAngle = 270;
  NewEdShot(shot.pShot);
  shot.pShot->nGraphic = 17;
  // 123456 does not fit in 16 bits, so storing the power in a narrower field would change it.
  shot.pShot->nPower = 123456;
  NewCondList(shot.pConds);
  shot.pConds->bEnabled = 1;
  shot.pConds->vecConds.resize(2);

  cFlowCommand op = Command(kCmdFlowOp, {1, 2, 3, 4});
  cFlow sub;
  sub.nFlowId = 9;
  // The negative parameter checks that signs survive, and the jump takes exactly five parameters,
  // so the count repair on loading leaves the list as it is.
  sub.vecCommands.push_back(Command(kCmdJump, {5, -6, 7, 8, 9}));
  op.vecSubFlows.push_back(sub);

  // The braces copy both commands into the list, so the blocks in the returned flow depend on
  // copying a command correctly.
  flow.vecCommands = {shot, op};
  return flow;
}

TEST_F(FlowDataTest, TheCommandTablesGiveEveryKindItsParameterCount) {
  // The index is the kind: entry 9, the turn command, has 1 parameter and entry 16, the flow
  // operation, has 4. Adding or moving a kind means changing this list as well as the tables.
  const std::int32_t chara[kCharaCmdKinds] = {0, 0,  0,  0, 0, 0, 0, 0, 0, 1, 5, 0, 0,  0, 0, 0, 4, 9, 1, 18,
                                              0, 16, 18, 3, 3, 2, 3, 1, 1, 8, 3, 3, 15, 8, 2, 1, 2, 0, 5, 2};
  for (int k = 0; k < kCharaCmdKinds; ++k) EXPECT_EQ(CommandParamCount(0, k), chara[k]) << k;
  EXPECT_EQ(CommandParamCount(1, 0), 0);
  EXPECT_EQ(CommandParamCount(1, 1), 2);
  // Item kinds from 2 up mirror the character kinds 15 places higher: item kind 5 has the count
  // and name of character kind 20, and the last, 24, those of 39. Item kinds 0 and 1 do not follow
  // this and are checked by hand above.
  for (int k = 2; k < kItemCmdKinds; ++k) {
    EXPECT_EQ(CommandParamCount(1, k), chara[k + 15]) << k;
    EXPECT_STREQ(g_ItemCmdNames[static_cast<std::size_t>(k)].szName,
                 g_CmdNames[static_cast<std::size_t>(k + 15)].szName);
  }
  EXPECT_STREQ(g_CmdNames[kCmdVanish].szName, "消滅");
  EXPECT_STREQ(g_ItemCmdNames[kItemCmdChangeFlow].szName, "フローの変更");
  // The first kind past each table, a negative kind, and a family on either side of 0 and 1. An
  // unknown command reports 0 parameters, so code sizing a list by the count gets an empty one.
  const std::pair<int, int> unknown[] = {{0, 40}, {1, 25}, {0, -1}, {2, 0}, {-1, 3}};
  for (const auto& [family, kind] : unknown) {
    EXPECT_FALSE(IsKnownCommand(family, kind)) << family << " " << kind;
    EXPECT_EQ(CommandParamCount(family, kind), 0);
  }
}

TEST_F(FlowDataTest, TheEffectTablesHoldTheDefaultsOldEffectsTake) {
  EXPECT_EQ(CharaEffectParam(4, 4).nDefault, 2);
  EXPECT_EQ(CharaEffectParam(5, 4).nDefault, 2);
  EXPECT_EQ(CharaEffectParam(10, 3).nDefault, 2);
  EXPECT_EQ(ScrEffectParam(6, 4).nDefault, 8);
  EXPECT_EQ(ScrEffectParam(7, 4).nDefault, 10);
  EXPECT_EQ(ScrEffectParam(10, 3).nDefault, 8);
  EXPECT_EQ(CharaEffectParam(4, 3).nDefault, 2);  // 波の数
  EXPECT_EQ(CharaEffectParam(17, 0).nDefault, 0) << "outside the table: an empty description";
  EXPECT_EQ(ScrEffectParam(13, 5).nDefault, 0);
  // A negative index must give an empty description too, not read in front of the table.
  EXPECT_EQ(ScrEffectParam(-1, 0).nDefault, 0);
  EXPECT_STREQ(g_FontNameList[0], "System");
  EXPECT_STREQ(g_FontNameList[7], "MS Serif");
}

TEST_F(FlowDataTest, AFlowRoundTripsWithTheSameMembersAndTheSameBytes) {
  cFlow flow = SampleFlow();
  const std::string bytes = Written(flow);
  cFlow read;
  read.vecCommands.resize(5);  // the reader replaces the lists
  ASSERT_TRUE(ReadAll(read, bytes, DATA_VERSION));
  EXPECT_EQ(Members(read), Members(flow));
  ASSERT_EQ(read.vecCommands.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(Members(read.vecCommands[i]), Members(flow.vecCommands[i])) << i;
  const cFlowCommand& shot = read.vecCommands[0];
  ASSERT_TRUE(shot.pMove && shot.pShot && shot.pConds);
  EXPECT_EQ(shot.pMove->nAngle, 270);
  EXPECT_EQ(shot.pShot->nPower, 123456);
  EXPECT_EQ(shot.pConds->vecConds.size(), 2u);
  EXPECT_FALSE(read.vecCommands[1].pShot) << "an absent block stays absent";
  ASSERT_EQ(read.vecCommands[1].vecSubFlows.size(), 1u);
  EXPECT_EQ(read.vecCommands[1].vecSubFlows[0].vecCommands[0].vecParams, (std::vector<std::int32_t>{5, -6, 7, 8, 9}));
  EXPECT_EQ(read.vecConds[0].nValue, -5);
  EXPECT_EQ(read.vecKeyConds[0].vecKeyStates[3], 1);
  // Writing the result again catches what the checks above leave out, such as the scalar members
  // of the sub-flow or the remaining fields of the blocks.
  EXPECT_EQ(Written(read), bytes);
}

TEST_F(FlowDataTest, ACommandIsStoredInTheDocumentedLayout) {
  cFlowCommand c = Command(kCmdTurn, {7});
  c.nDuration = 5, c.nSound = 1;
  // The first half is the record with duration 5 and sound 1. The second half is the absent
  // movement, shot and condition blocks, no sub-flows, then one parameter, 7. The string is
  // present though empty.
  const std::string expected = Bytes().I32(8).I8(0).I8(9).I16(5).I16(0).I8(0).I16(1).I8(1).I16(0).I32(1).Str("").s +
                               Bytes().I32(0).I32(0).I32(0).I32(0).I32(1).I32(7).s;
  EXPECT_EQ(Written(c), expected);
}

// ---- Old files: the upgrade cascades ----

struct UpgradeCase {
  // Printed when a check fails, since the loop over the table would otherwise not tell which row
  // went wrong.
  const char* what;
  OldCommand in;
  int family;
  int kind;
  std::vector<std::int32_t> params;
};

// Count(1, 4) gives 1, 2, 3, 4. With numbered parameters the result shows where an upgrade step
// inserted a value and which ones it overwrote.
std::vector<std::int32_t> Count(int from, int n) {
  std::vector<std::int32_t> v;
  for (int i = 0; i < n; ++i) v.push_back(from + i);
  return v;
}

TEST_F(FlowDataTest, OldCommandsLoadToTheirUpgradedParameters) {
  std::vector<std::int32_t> status(18, 0);
  // Five entries are set but two change: entry 4 goes from 10 to 12 and entry 12 from 2 to 5.
  // Entries 3, 6 and 13 must come through as stored.
  status[3] = 1, status[4] = 10, status[6] = 2, status[12] = 2, status[13] = 12;
  std::vector<std::int32_t> statusUp = status;
  statusUp[4] = 12, statusUp[12] = 5;
  std::vector<std::int32_t> message(18, 5);
  message[0] = 3;
  // Entries 1 to 9 keep their 5, while 10 to 17 are overwritten with fixed values whatever was
  // stored.
  std::vector<std::int32_t> messageUp = {3, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0, 0, 0, 0, 1, 0, 1, 0};
  std::vector<std::int32_t> message7 = message;
  message7[0] = 7;
  std::vector<std::int32_t> message7Up = messageUp;
  // With 7 as the first parameter, entry 10 becomes 1 instead of 0; the rest of the upgrade is the
  // same.
  message7Up[0] = 7, message7Up[10] = 1;

  // clang-format off
  const UpgradeCase cases[] = {
      {"ステージクリア 721, p0 3 becomes 4", {721, 0, 17, {3, 1, 1, 1, 1, 1, 1, 1, 1}}, 0, 17, {4, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"ステージクリア 721, p0 1 stays", {721, 0, 17, {1, 1, 1, 1, 1, 1, 1, 1, 1}}, 0, 17, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"ステージクリア 144: resized, then raised", {144, 0, 17, {2}}, 0, 17, {3, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"アレンジ 725, p1 2 becomes 5", {725, 0, 37, {0, 2, 0, 0, 0}}, 0, 38, {11, 5, 0, 0, 0}},
      {"アレンジ 725, p1 13 becomes 20", {725, 0, 37, {0, 13, 0, 0, 0}}, 0, 38, {11, 20, 0, 0, 0}},
      {"アレンジ 733, p0 24 becomes 25 after the renumbering", {733, 0, 37, {24, 3, 0, 0, 0}}, 0, 38, {25, 3, 0, 0, 0}},
      {"item アレンジ 733", {733, 1, 22, {24, 3, 0, 0, 0}}, 1, 23, {25, 3, 0, 0, 0}},
      {"ターゲットの設定 188: inserted at 2, set at 747, inserted at 0 at 767",
       {188, 0, 21, Count(1, 15)},
       0,
       21,
       {0, 1, 2, 0, 3, 4, 5, 6, 7, 8, 9, 0, 1, 12, 13, 0}},
      {"ピクチャーの表示 193: inserted, cleared, renumbered",
       {193, 0, 31, Count(1, 14)},
       0,
       32,
       {1, 2, 3, 4, 5, 6, 1, 7, 8, 9, 10, 0, 0, 0, 0}},
      {"メッセージ 544, p0 3", {544, 0, 19, message}, 0, 19, messageUp},
      {"メッセージ 544, p0 7", {544, 0, 19, message7}, 0, 19, message7Up},
      {"ステータスの操作 167: 168, 203 and 767 in turn", {167, 0, 22, status}, 0, 22, statusUp},
      {"ステータスの操作 167 stored without parameters", {167, 0, 22, {}}, 0, 22, std::vector<std::int32_t>(18, 0)},
      {"ステータスの操作2 209", {209, 0, 23, {0, 6, 0}}, 0, 23, {0, 7, 0}},
      {"ステータスの操作2 766", {766, 0, 23, {2, 0, 0}}, 0, 23, {5, 0, 0}},
      {"ステータスの操作2 766 stored without parameters", {766, 0, 23, {}}, 0, 23, {0, 0, 0}},
      {"グラフィックの変更 218, at most 119", {218, 0, 25, {3, 119, 0}}, 0, 26, {3, 119, 0}},
      {"グラフィックの変更 218", {218, 0, 25, {3, 7, 0}}, 0, 26, {3, 8, 0}},
      {"グラフィックの変更 218 stored without parameters", {218, 0, 25, {}}, 0, 26, {0, 0, 0}},
      {"向き変更 766, p0 4", {766, 0, 9, {4}}, 0, 9, {10}},
      {"向き変更 766, p0 3", {766, 0, 9, {3}}, 0, 9, {3}},
      {"フローの操作 759", {759, 0, 16, {1, 2, 3, 9}}, 0, 16, {1, 2, 3, 0}},
      {"BGMの再生 165", {165, 0, 35, {0}}, 0, 36, {0, 1}},
      {"item BGMの再生 165", {165, 1, 20, {0}}, 1, 21, {0, 1}},
      {"キャラエフェクトの実行 194", {194, 0, 29, {1, 8}}, 0, 30, {1, 0, 8}},
      {"画面エフェクトの実行 194", {194, 0, 30, {1, 8, 9}}, 0, 31, {1, 0, 8}},
      {"アイテムの取得 733 renumbered", {733, 0, 24, {0, 1}}, 0, 25, {0, 1}},
      {"kind 0 parameters are read and dropped", {815, 0, 1, {1, 2, 3}}, 0, 1, {}},
      {"old kind 39 lands past the table", {733, 0, 39, {1, 2}}, 0, 0, {}},
      {"old item kind 24 lands past the table", {733, 1, 24, {1}}, 1, 0, {}},
      {"a negative kind", {815, 0, -3, {1}}, 0, 0, {}},
      {"an unknown family", {815, 5, 2, {1}}, 0, 0, {}},
  };
  // clang-format on
  for (const UpgradeCase& c : cases) {
    // A new command for each row, so a row that fails to set something cannot pass on what the row
    // before it left.
    cFlowCommand cmd;
    ASSERT_TRUE(ReadAll(cmd, CommandBytes(c.in), c.in.version)) << c.what;
    // A kind past the item table keeps family 1 and becomes kind 0, while the unknown family 5
    // falls back to family 0 and kind 0.
    EXPECT_EQ(cmd.nFamily, c.family) << c.what;
    // In the rows up to version 733, character kinds from 24 up land one higher, as 37 becoming
    // 38. Old kind 39 would become 40, which is past the table, so that command turns into kind 0
    // without parameters.
    EXPECT_EQ(cmd.nKind, c.kind) << c.what;
    // In the ターゲットの設定 row the stored 3 moves from index 2 to index 4, pushed once by the insertion
    // at 2 and once by the one at 0, and the places of 10 and 11 hold 0 and 1. Rows stored without
    // parameters end as zeros at the full count, so the steps must check the length before
    // touching an entry.
    EXPECT_EQ(cmd.vecParams, c.params) << c.what;
  }
}

TEST_F(FlowDataTest, OldCommandsGetTheirBlocksUpgradedOrGiven) {
  cEdMove warpMove;
  warpMove.nSpecMode = 2;
  cEdMove charge;
  charge.nAngle = 45, charge.nAngleAdd = 5, charge.bMirrorAngle = 0;
  cEdShot shot;
  shot.nGraphic = 5;
  cEdShot shotAtLimit;
  shotAtLimit.nGraphic = 119;

  // Each read into a command of its own: none can show what an earlier read left.
  OldCommand warp(766, 0, 20);
  // The block must be laid out for the same version as the command around it, since the reader
  // applies one version to both.
  warp.move = BlockAt(warpMove, 766);
  cFlowCommand charaWarp;
  ASSERT_TRUE(ReadAll(charaWarp, CommandBytes(warp), 766));
  EXPECT_EQ(charaWarp.pMove->nSpecMode, 5);
  // The same movement bytes are read again under the item family, whose warp has its own number,
  // so the upgrade must recognise both.
  warp.family = 1, warp.kind = 5;  // item ワープ
  cFlowCommand itemWarp;
  ASSERT_TRUE(ReadAll(itemWarp, CommandBytes(warp), 766));
  EXPECT_EQ(itemWarp.pMove->nSpecMode, 5);

  OldCommand fire(219, 0, 11);
  fire.shot = BlockAt(shot, 219);
  cFlowCommand fired;
  ASSERT_TRUE(ReadAll(fired, CommandBytes(fire), 219));
  // A graphic number below the limit goes up by one, 5 to 6, while 119 below stays 119 because the
  // step stops there.
  EXPECT_EQ(fired.pShot->nGraphic, 6);
  fire.shot = BlockAt(shotAtLimit, 219);
  cFlowCommand firedAtLimit;
  ASSERT_TRUE(ReadAll(firedAtLimit, CommandBytes(fire), 219));
  EXPECT_EQ(firedAtLimit.pShot->nGraphic, 119);

  OldCommand rush(513, 0, 5);
  rush.move = BlockAt(charge, 513);
  cFlowCommand rushed;
  ASSERT_TRUE(ReadAll(rushed, CommandBytes(rush), 513));
  // The stored 45, 5 and 0 are replaced by 0, 0 and 1: the upgrade overwrites the angles of an old
  // charge and does not convert them.
  EXPECT_EQ(std::tie(rushed.pMove->nAngle, rushed.pMove->nAngleAdd, rushed.pMove->bMirrorAngle),
            std::make_tuple(std::int16_t{0}, std::int16_t{0}, std::int8_t{1}));

  // Stored without the block they need: the steps leave them alone and
  // they get a default block.
  for (const OldCommand& bare : {OldCommand{766, 0, 20}, OldCommand{513, 0, 5}, OldCommand{219, 0, 11},
                                 OldCommand{219, 0, 12}, OldCommand{202, 0, 14, {1, 2}}}) {
    cFlowCommand b;
    ASSERT_TRUE(ReadAll(b, CommandBytes(bare), bare.version)) << bare.kind;
    // The list holds shot kinds and the two movement kinds, charge and warp, so a command that
    // needs no shot block needs a movement block.
    const bool needsShot = bare.kind >= kCmdShot && bare.kind <= kCmdSummonItem;
    ASSERT_EQ(b.pShot != nullptr, needsShot) << bare.kind;
    ASSERT_EQ(b.pMove != nullptr, !needsShot) << bare.kind;
    if (needsShot) {
      // The step for version 219 would have made 0 into 1, so a 0 here means the block was given
      // after the upgrade steps had run.
      EXPECT_EQ(b.pShot->nGraphic, 0) << "a given block has the defaults";
    } else {
      EXPECT_EQ(b.pMove->nSpecMode, 0);
    }
    // These kinds take no parameters, so the two stored with kind 14 are read to keep the position
    // in the file and then dropped.
    EXPECT_TRUE(b.vecParams.empty());
  }
}

TEST_F(FlowDataTest, Version763CommandsGetAConditionBlockOnlyForFlowOperations) {
  cFlow flow;
  // The counts say no conditions, no key conditions and two commands. The commands have no
  // condition flag, as 763 is the last version without it.
  const std::string bytes = FlowRecord(763, 0, 0, 3) + Bytes().I32(0).I32(0).I32(2).s +
                            CommandBytes({763, 0, 16, {1, 2, 3, 4}}) + CommandBytes({763, 0, 1});
  ASSERT_TRUE(ReadAll(flow, bytes, 763));
  ASSERT_TRUE(flow.vecCommands[0].pConds);
  EXPECT_EQ(flow.vecCommands[0].pConds->bEnabled, 0);
  EXPECT_EQ(flow.vecCommands[0].pConds->nMode, 0);
  EXPECT_FALSE(flow.vecCommands[1].pConds);

  // Two one-byte fields, the enabled flag and the mode, then no strings and no conditions.
  const std::string condBlock = Bytes().I32(2).I8(0).I8(0).I32(0).I32(0).s;
  // Written in the current layout, the flow operation now has the condition flag 1 and its block,
  // and its four parameters are unchanged. The other command gets the flag 0.
  EXPECT_EQ(
      Written(flow.vecCommands[0]),
      RecordPart(0, 16) + Bytes().I32(0).I32(0).I32(1).Raw(condBlock).I32(0).I32(4).I32(1).I32(2).I32(3).I32(4).s);
  EXPECT_EQ(Written(flow.vecCommands[1]), RecordPart(0, 1) + Bytes().I32(0).I32(0).I32(0).I32(0).I32(0).s);
}

TEST_F(FlowDataTest, OldFlowsShiftTheirTriggerKindsAndLoseTheirMemo) {
  struct {
    std::int32_t version;
    int trigger, group;
    int wantTrigger, wantGroup;
  } const cases[] = {
      {131, 11, 2, 14, 0}, {132, 11, 2, 13, 0}, {100, 4, 1, 4, 0},   {162, 0, 3, 0, 3},   {163, 4, 2, 4, 2},
      {163, 16, 2, 21, 2}, {761, 18, 1, 21, 1}, {762, 18, 1, 18, 1}, {766, 17, 1, 17, 1}, {815, 30, 1, 30, 1},
  };
  for (const auto& c : cases) {
    cFlow flow;
    // The key slack is 7 and not the usual 3, so a default or a neighbouring field read in its
    // place would be noticed.
    ASSERT_TRUE(ReadAll(flow, EmptyFlow(c.version, c.trigger, c.group, 7, 0, 0, "memo"), c.version)) << c.version;
    // The shifts add up with age: 11 becomes 14 from version 131 but 13 from 132, and 18 becomes
    // 21 from 761 but stays 18 from 762.
    EXPECT_EQ(flow.nTrigger, c.wantTrigger) << c.version;
    // The rows from 100 to 132, with a trigger other than 0, lose their group, while the row from
    // 162 with trigger 0 keeps group 3. From 163 on the group is kept with a trigger as well.
    EXPECT_EQ(flow.nGroup, c.wantGroup) << c.version;
    EXPECT_EQ(flow.nKeySlack, 7) << c.version << ": the fields after the version-gated ones line up";
    EXPECT_EQ(flow.bKeyLevel, 1) << c.version;
    EXPECT_EQ(flow.bRetarget, c.version >= 762 ? 1 : 0) << c.version;
    // A field the version did not store must come out as 0, not as the value of the byte that
    // follows.
    EXPECT_EQ(flow.nTargetSlot, c.version >= 767 ? 2 : 0) << c.version;
    // Rows before 676 have no memo in the file, but the later ones do store the text and it still
    // reads back empty, even at 815.
    EXPECT_EQ(flow.strMemo, "") << c.version;
  }
}

// ---- Repairs ----

TEST_F(FlowDataTest, ValidationRepairsDatabaseIndexesComparedAsUnsigned) {
  FlowDataSettings env;
  // With three animations the valid numbers are 0 to 2, so 3 is repaired to 0. A stored -1 becomes
  // a huge number when compared as unsigned, so the same check catches it.
  env.nAnimes = 3, env.nSounds = 4;
  SetFlowDataEnv(env);
  const struct { int anime, sound, wantAnime, wantSound; } fields[] = {{3, 4, 0, 0}, {2, 3, 2, 3}, {-1, -1, 0, 0}};
  for (const auto& f : fields) {
    cFlowCommand c = Command(kCmdWait);
    c.nAnime = static_cast<std::int16_t>(f.anime), c.nSound = static_cast<std::int16_t>(f.sound);
    c.Validate();
    EXPECT_EQ(c.nAnime, f.wantAnime);
    EXPECT_EQ(c.nSound, f.wantSound);
  }

  struct {
    int kind;
    // Points to the setting that limits the first parameter of this kind, so one loop can size a
    // different database for each row.
    std::int32_t FlowDataSettings::*count;
    int repair;
  } const params[] = {
      {kCmdAnimeSet, &FlowDataSettings::nAnimeSets, 0},   {kCmdAnime, &FlowDataSettings::nAnimes, 1},
      {kCmdEffect, &FlowDataSettings::nEffects, 1},       {kCmdCharaEffect, &FlowDataSettings::nCharaEffects, 1},
      {kCmdScrEffect, &FlowDataSettings::nScrEffects, 1}, {kCmdPicture, &FlowDataSettings::nPictures, 1},
      {kCmdSound, &FlowDataSettings::nSounds, 1},         {kCmdBgm, &FlowDataSettings::nBgms, 1},
  };
  for (const auto& p : params) {
    for (int family : {0, 1}) {
      // The same command has a lower number in the item family, by a fixed offset.
      const int kind = family == 0 ? p.kind : p.kind - kItemKindOffset;
      FlowDataSettings sized;
      sized.*p.count = 5;
      SetFlowDataEnv(sized);
      // With five records, 5 and -1 are out of range and take the repair value, while 4 is the
      // last valid number and must stay.
      const std::pair<int, int> stores[] = {{5, p.repair}, {-1, p.repair}, {4, 4}};
      for (const auto& [stored, want] : stores) {
        cFlowCommand c = Command(kind, {stored});
        c.nFamily = static_cast<std::int8_t>(family);
        c.Validate();
        EXPECT_EQ(c.vecParams[0], want) << family << "/" << kind << " " << stored;
      }
      sized.*p.count = 1;  // record 1 does not exist: the repair is record 0
      SetFlowDataEnv(sized);
      cFlowCommand c = Command(kind, {3});
      c.nFamily = static_cast<std::int8_t>(family);
      c.Validate();
      EXPECT_EQ(c.vecParams[0], 0) << family << "/" << kind;
    }
  }
}

TEST_F(FlowDataTest, ASwordTakesTheTimeOfItsSwordType) {
  FlowDataSettings env;
  // Type 0 lasts 1 + 2 = 3. Type 1 sums to 12000 and is capped at 9999. Type 2 reaches 11000, is
  // capped at 9999 and then loses 3000, giving 6999; capping only the final sum would give 8000.
  env.vecSwordFrames = {{1, 2}, {6000, 6000}, {9000, 2000, -3000}};
  SetFlowDataEnv(env);
  const struct {
    int type, wantType, wantDuration;
  } cases[] = {{0, 0, 3}, {1, 1, 9999}, {2, 2, 6999}, {3, 0, 3}, {-1, 0, 3}};
  for (const auto& c : cases) {
    cFlowCommand sword = Command(kCmdSword);
    NewEdShot(sword.pShot);
    sword.pShot->nMoveType = static_cast<std::int8_t>(c.type);
    // A stored duration that fits no type, so the check below fails unless validation replaces it.
    sword.nDuration = 77;
    sword.Validate();
    // The types 3 and -1 have no entry and become type 0, and the duration must then come from
    // type 0 too, so the type has to be repaired before the sum is taken.
    EXPECT_EQ(sword.pShot->nMoveType, c.wantType) << c.type;
    EXPECT_EQ(sword.nDuration, c.wantDuration) << c.type << ": the running sum is capped after each addition";
  }
}

TEST_F(FlowDataTest, CommandsThatNeedABlockAreGivenOne) {
  for (int kind = 0; kind < kCharaCmdKinds; ++kind) {
    cFlowCommand c = Command(kind);
    c.Validate();
    EXPECT_EQ(c.pShot != nullptr, kind >= kCmdShot && kind <= kCmdSummonItem) << kind;
    EXPECT_EQ(c.pMove != nullptr, kind == kCmdCharge || kind == kCmdWarp) << kind;
  }
  for (int kind = 0; kind < kItemCmdKinds; ++kind) {
    cFlowCommand c = Command(kind);
    c.nFamily = 1;
    c.Validate();
    // Some item kinds share their number with a character shot kind, so the choice of block must
    // look at the family before the kind.
    EXPECT_FALSE(c.pShot) << kind;
    EXPECT_EQ(c.pMove != nullptr, kind == kCmdWarp - kItemKindOffset) << kind;
  }
}

TEST_F(FlowDataTest, PaletteReferencesAreRepairedAgainstTheGivenPalettes) {
  const std::vector<cBlockData> blocks3(3), blocks1(1);
  const std::vector<cCharaData> charas3(3), charas1(1);
  const std::vector<cItemDef> items3(3), items1(1);
  // The common palette validated at start-up, with a stage palette of one
  // default entry.
  const DefContext ctx{{&blocks3, &charas3, &items3}, {&blocks1, &charas1, &items1}};

  const struct {
    int kind, palette, index, wantIndex;
  } summons[] = {
      {kCmdSummonBlock, 0, 2, 2}, {kCmdSummonBlock, 0, 3, 1}, {kCmdSummonBlock, 1, 2, 1},
      {kCmdSummonChara, 1, 0, 0}, {kCmdSummonChara, 1, 5, 1}, {kCmdSummonChara, 0, -1, 1},
      {kCmdSummonItem, 0, 2, 2},  {kCmdSummonItem, 1, 1, 1},  {kCmdSummonItem, 7, 2, 2},
  };
  for (const auto& s : summons) {
    cFlowCommand c = Command(s.kind);
    NewEdShot(c.pShot);
    // Palette 0 is the common one and 1 the stage one; the row with palette 7 shows that an
    // unknown number is checked against the common palette, where index 2 exists.
    c.pShot->nSummonPalette = static_cast<std::int8_t>(s.palette);
    c.pShot->nSummonNo = static_cast<std::int16_t>(s.index);
    c.ValidateRefs(ctx);
    // A bad index becomes 1 even for the stage palette, which holds record 0 alone. This differs
    // from the database repair, which falls back to 0 when record 1 is missing.
    EXPECT_EQ(c.pShot->nSummonNo, s.wantIndex) << s.kind << " " << s.palette << " " << s.index;
  }

  const struct {
    int source, index, wantSource, wantIndex;
  } drops[] = {{1, 2, 1, 2}, {1, 3, 0, 0}, {2, 0, 2, 0}, {2, 1, 0, 0}, {0, 50, 0, 50}, {3, 0, 0, 0}, {1, -1, 0, 0}};
  for (int kind : {kCmdShot, kCmdSword}) {
    for (const auto& d : drops) {
      cFlowCommand c = Command(kind);
      NewEdShot(c.pShot);
      // Here the palettes count from 1: source 1 is the common one and 2 the stage one. Source 0
      // names no palette, so its index is not checked and 50 stays; a bad source or index clears
      // both members.
      c.pShot->nItemPalette = static_cast<std::int8_t>(d.source);
      c.pShot->nItemNo = static_cast<std::int16_t>(d.index);
      c.ValidateRefs(ctx);
      EXPECT_EQ(c.pShot->nItemPalette, d.wantSource) << kind << " " << d.source << " " << d.index;
      EXPECT_EQ(c.pShot->nItemNo, d.wantIndex) << kind << " " << d.source << " " << d.index;
    }
  }

  for (int family : {0, 1}) {
    const int kind = family == 0 ? kCmdGetItem : kCmdGetItem - kItemKindOffset;
    const std::tuple<int, int, int> refs[] = {{0, 2, 2}, {0, 3, 1}, {1, 0, 0}, {1, 2, 1}, {0, -4, 1}};
    for (const auto& [palette, index, want] : refs) {
      // The first parameter is the palette and the second the item, so {1, 2} asks for item 2 of a
      // stage palette with one item and gets 1.
      cFlowCommand c = Command(kind, {palette, index});
      c.nFamily = static_cast<std::int8_t>(family);
      c.ValidateRefs(ctx);
      EXPECT_EQ(c.vecParams[1], want) << family << " " << palette << " " << index;
    }
  }

  // Sub-flows are repaired too, and an absent palette holds nothing.
  cFlowCommand outer = Command(kItemCmdChangeFlow, {0, 0});
  outer.nFamily = 1;
  cFlow sub;
  sub.vecCommands.push_back(Command(kCmdSummonChara));
  NewEdShot(sub.vecCommands[0].pShot);
  // Index 0 would be valid in a palette with at least one record. Its change to 1 shows that a
  // missing palette counts as empty and that the repair reaches commands inside sub-flows.
  sub.vecCommands[0].pShot->nSummonNo = 0;
  outer.vecSubFlows.push_back(sub);
  cFlow flow;
  flow.vecCommands.push_back(outer);
  flow.ValidateRefs(DefContext{});
  EXPECT_EQ(flow.vecCommands[0].vecSubFlows[0].vecCommands[0].pShot->nSummonNo, 1);
}

TEST_F(FlowDataTest, MarkedSubFlowsArePurgedOutsideTheEditor) {
  Bytes b;
  b.Raw(RecordPart(1, kItemCmdChangeFlow)).I32(0).I32(0).I32(0).I32(3);
  // The second last argument is the purge mark and the last the flow id, so flow 2 is the marked
  // one, between two that must stay in order.
  b.Raw(EmptyFlow(815, 0, 0, 3, 0, 1)).Raw(EmptyFlow(815, 0, 0, 3, 1, 2)).Raw(EmptyFlow(815, 0, 0, 3, 0, 3));
  b.I32(2).I32(0).I32(0);
  const auto ids = [](const cFlowCommand& c) {
    std::vector<int> v;
    for (const cFlow& f : c.vecSubFlows) v.push_back(f.nFlowId);
    return v;
  };
  cFlowCommand c;
  ASSERT_TRUE(ReadAll(c, b.s, 815));
  EXPECT_EQ(ids(c), (std::vector<int>{1, 3}));

  g_bStartedByEditor = 1;
  // Reading into the same command again must replace its sub-flows; appending would give five ids
  // here.
  ASSERT_TRUE(ReadAll(c, b.s, 815));
  EXPECT_EQ(ids(c), (std::vector<int>{1, 2, 3})) << "started by the editor";

  // The editor flag is cleared first, so that the setting alone has to keep the marked flow.
  g_bStartedByEditor = 0;
  FlowDataSettings keep;
  keep.bKeepMarkedFlows = 1;
  SetFlowDataEnv(keep);
  ASSERT_TRUE(ReadAll(c, b.s, 815));
  EXPECT_EQ(ids(c), (std::vector<int>{1, 2, 3})) << "the system data keeps them";
}

// ---- Broken files ----

TEST_F(FlowDataTest, AFlowCutShortAnywhereFailsCleanly) {
  cFlow flow = SampleFlow();
  const std::string bytes = Written(flow);
  // Runs through each length from 0 to one byte short of the whole. The file ends with the last
  // parameter of the second command, so even the longest prefix lacks part of a value.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    cFlow read;
    DataFile f = DataFile::ForReading(bytes.substr(0, n), DATA_VERSION);
    read.Read(f);
    EXPECT_TRUE(f.IsBroken()) << n << " of " << bytes.size();
  }
}

TEST_F(FlowDataTest, ImpossibleCountsFailCleanly) {
  // Stops after the three block flags, so the next number appended is taken as the sub-flow count
  // and the one after it as the parameter count.
  const std::string head = RecordPart(0, kCmdWait) + Bytes().I32(0).I32(0).I32(0).s;
  const std::string cases[] = {
      head + Bytes().I32(-1).s,                           // sub-flows
      head + Bytes().I32(INT_MAX).s,                      // sub-flows
      head + Bytes().I32(0).I32(-1).s,                    // parameters
      head + Bytes().I32(0).I32(INT_MAX).s,               // parameters
      head + Bytes().I32(0).I32(3).I32(1).I32(2).s,       // parameters cut short
      RecordPart(0, kCmdWait) + Bytes().I32(1).I32(7).s,  // a movement block cut short
  };
  for (const std::string& bytes : cases) {
    cFlowCommand c;
    DataFile f = DataFile::ForReading(bytes, DATA_VERSION);
    c.Read(f);
    EXPECT_TRUE(f.IsBroken()) << bytes.size();
  }
  // A negative count, the largest one and 2^28 are each impossible with four bytes left. The
  // loader must return false and leave the list empty, not allocate for the count first.
  for (std::int32_t count : {-1, INT_MAX, 1 << 28}) {
    std::vector<cFlowCommand> commands;
    DataFile f = DataFile::ForReading(Bytes().I32(count).I32(0).s, DATA_VERSION);
    EXPECT_FALSE(LoadCommands(commands, f)) << count;
    EXPECT_TRUE(commands.empty());
    std::vector<cFlow> flows;
    DataFile g = DataFile::ForReading(Bytes().I32(count).I32(0).s, DATA_VERSION);
    EXPECT_FALSE(LoadFlows(flows, g)) << count;
    EXPECT_TRUE(flows.empty());
  }
  // The bad count is placed in each of the flow's three lists in turn, with valid empty lists
  // before it; 99 commands are announced with no data behind them.
  for (const std::string& lists : {Bytes().I32(INT_MAX).s, Bytes().I32(0).I32(-2).s, Bytes().I32(0).I32(0).I32(99).s}) {
    cFlow flow;
    DataFile f = DataFile::ForReading(FlowRecord(815, 0, 0, 3) + lists, DATA_VERSION);
    flow.Read(f);
    EXPECT_TRUE(f.IsBroken()) << lists.size();
  }
}

// A command whose sub-flow holds a command whose sub-flow ... `levels`
// flows deep.
std::string NestedCommand(int levels) {
  const std::string cmdHead = RecordPart(1, kItemCmdChangeFlow) + Bytes().I32(0).I32(0).I32(0).s;
  // Opens one level: a command with one sub-flow, and in it a flow without conditions that
  // announces one command. The next piece appended is that command.
  const std::string down = cmdHead + Bytes().I32(1).s + FlowRecord(815, 0, 0, 3) + Bytes().I32(0).I32(0).I32(1).s;
  const std::string up = Bytes().I32(2).I32(0).I32(0).s;  // the parameters of each enclosing command
  std::string s;
  // At 100000 levels the text is large, so the space is taken once and not by repeated growth.
  s.reserve(static_cast<std::size_t>(levels) * (down.size() + up.size()) + 64);
  for (int i = 0; i < levels; ++i) s += down;
  // The innermost command has no sub-flows and no parameters. One level therefore reads as down,
  // this command, up, because a command's parameters follow its sub-flows.
  s += cmdHead + Bytes().I32(0).I32(0).s;
  for (int i = 0; i < levels; ++i) s += up;
  return s;
}

TEST_F(FlowDataTest, SubFlowsNestedBeyondTheLimitFailTheLoad) {
  cFlowCommand c;
  ASSERT_TRUE(ReadAll(c, NestedCommand(kMaxFlowNesting), DATA_VERSION));
  // One level over tests the exact limit. 100000 levels would use up the stack if the reader
  // descended first and checked afterwards, so it must stop at the limit.
  for (int levels : {kMaxFlowNesting + 1, 100000}) {
    cFlowCommand deep;
    DataFile f = DataFile::ForReading(NestedCommand(levels), DATA_VERSION);
    deep.Read(f);
    EXPECT_TRUE(f.IsBroken()) << levels;
  }
  // The failure must also leave a reason in the log, so this text and the loader's message have to
  // change together.
  EXPECT_NE(ReadText(folder.File("Report_Game.txt")).find("nested deeper"), std::string::npos);
}

// ---- Ownership of the blocks ----

TEST_F(FlowDataTest, AssignmentClonesEveryBlock) {
  cFlow source = SampleFlow();
  source.vecCommands[1].vecSubFlows[0].vecCommands[0].pShot = nullptr;
  // The inner command is a jump, which needs no shot block, so it is given one by hand to test
  // that copying goes by the blocks present and not by the kind.
  NewEdShot(source.vecCommands[1].vecSubFlows[0].vecCommands[0].pShot);
  const cFlowCommand& s = source.vecCommands[0];

  // Construction and assignment are separate paths, so both are tested against the same source.
  cFlow copied(source);
  cFlow assigned;
  assigned = source;
  for (cFlow* target : {&copied, &assigned}) {
    cFlowCommand& t = target->vecCommands[0];
    ASSERT_TRUE(t.pMove && t.pShot && t.pConds);
    EXPECT_NE(t.pMove, s.pMove);
    EXPECT_NE(t.pShot, s.pShot);
    EXPECT_NE(t.pConds, s.pConds);
    EXPECT_EQ(t.pShot->nPower, 123456);
    EXPECT_EQ(t.pConds->vecConds.size(), 2u);
    EXPECT_EQ(Members(t), Members(s));
    EXPECT_NE(target->vecCommands[1].vecSubFlows[0].vecCommands[0].pShot,
              source.vecCommands[1].vecSubFlows[0].vecCommands[0].pShot)
        << "blocks of sub-flow commands too";
    // Changing the copy's blocks would show in the source, and in the second copy, if any were
    // shared.
    t.pShot->nPower = 1;
    t.pMove->nAngle = 1;
    t.pConds->vecConds.clear();
  }
  EXPECT_EQ(s.pShot->nPower, 123456);
  EXPECT_EQ(s.pMove->nAngle, 270);
  EXPECT_EQ(s.pConds->vecConds.size(), 2u);
  // A count of 1 while both copies still exist means that none of them holds on to the source's
  // block.
  EXPECT_EQ(s.pShot.use_count(), 1);

  cFlowCommand bare = Command(kCmdWait);
  cFlowCommand holder = source.vecCommands[0];
  holder = bare;
  EXPECT_FALSE(holder.pMove || holder.pShot || holder.pConds) << "blocks the source lacks are released";

  cFlowCommand self = source.vecCommands[0];
  const auto* before = self.pShot.get();
  self = *&self;
  // Self-assignment must keep the same block object; releasing the blocks before copying them
  // would leave nothing to copy.
  EXPECT_EQ(self.pShot.get(), before);

  // The source may live inside the destination's own sub-flows.
  cFlowCommand outer = source.vecCommands[1];
  // Replacing the sub-flows of outer destroys the command being copied, so the assignment has to
  // take its data before it lets go of its own lists.
  outer = outer.vecSubFlows[0].vecCommands[0];
  EXPECT_EQ(outer.nKind, kCmdJump);
  EXPECT_TRUE(outer.vecSubFlows.empty());
  EXPECT_TRUE(outer.pShot);
}

}  // namespace
