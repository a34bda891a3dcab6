// The parameter-range tables, the font names and the state labels: row
// layout (a slot shifted by one lands on a neighbour's range), the empty
// slots and the rows that behaviour reads.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "data/command_labels.h"

namespace {

// Checks the static label tables row by row and the lookups built on them. The range tables are
// flat: each kind owns nParams rows in succession, so kind and parameter follow from a row number
// by division and remainder. RangeTable pairs such a table with the number of named slots expected
// per kind, which lets one loop test all four. The remaining tests cover chosen rows, lookups
// outside the tables, the font names and cStateLabel's mapping from values to labels.
struct RangeTable {
  const char* szWhat;
  std::span<const cRangeLabel> rows;
  int nParams;
  std::vector<int> vecNamed;  // per kind, how many leading slots the kind has
};

std::vector<RangeTable> AllTables() {
  // Each list has one entry per kind, counted from kind 0. The character effects have 17 entries
  // and 85 rows, so a kind takes 5 rows; the shot movements have 10 entries and 30 rows, 3 for
  // each.
  return {
      {"chara effects", g_CharaEffectParams, kEffectParams, {0, 3, 4, 4, 5, 5, 2, 3, 3, 3, 4, 3, 5, 4, 2, 3, 3}},
      {"screen effects", g_ScrEffectParams, kEffectParams, {0, 5, 3, 3, 4, 4, 5, 5, 2, 3, 4, 3, 5, 3}},
      {"shot formations", g_ShotFormationParams, kShotParams, {1, 1, 1, 3, 0, 1}},
      {"shot movements", g_ShotMoveParams, kShotParams, {0, 1, 2, 1, 2, 3, 2, 3, 3, 1}},
  };
}

TEST(RangeLabelTables, EachKindHasItsLeadingSlotsAndEmptyRowsBehind) {
  for (const RangeTable& t : AllTables()) {
    SCOPED_TRACE(t.szWhat);
    // This has to stop the test on failure, because the loop uses row / nParams as an index into
    // vecNamed and a longer table would read past its end.
    ASSERT_EQ(t.rows.size(), t.vecNamed.size() * static_cast<std::size_t>(t.nParams));
    for (std::size_t row = 0; row < t.rows.size(); ++row) {
      const cRangeLabel& r = t.rows[row];
      // With 5 rows per kind, row 7 is parameter 2 of kind 1. Among the character effects that
      // kind has 3 slots, so the row must be named.
      const int param = static_cast<int>(row % static_cast<std::size_t>(t.nParams));
      const bool named = param < t.vecNamed[row / static_cast<std::size_t>(t.nParams)];
      SCOPED_TRACE(::testing::Message() << "row " << row);
      ASSERT_NE(r.szName, nullptr);
      EXPECT_EQ(r.szName[0] != '\0', named);
      if (named) {
        EXPECT_LE(r.nMin, r.nDefault);
        EXPECT_LE(r.nDefault, r.nMax);
        EXPECT_LT(r.nMin, r.nMax);
      } else {
        EXPECT_EQ(r.nMin, 0);
        EXPECT_EQ(r.nMax, 0);
        EXPECT_EQ(r.nDefault, 0);
      }
    }
  }
}

TEST(RangeLabelTables, RowCounts) {
  EXPECT_EQ(g_CharaEffectParams.size(), 85u);
  EXPECT_EQ(g_ScrEffectParams.size(), 70u);
  EXPECT_EQ(g_ShotFormationParams.size(), 18u);
  EXPECT_EQ(g_ShotMoveParams.size(), 30u);
  EXPECT_EQ(g_FontNameList.size(), 123u);
}

TEST(RangeLabelTables, EveryEffectKindStartsWithItsTime) {
  const std::span<const cRangeLabel> effects[] = {g_CharaEffectParams, g_ScrEffectParams};
  for (const auto& rows : effects) {
    // Kind 0 has no slots in either effect table, so the walk begins at the first row of kind 1.
    for (std::size_t row = kEffectParams; row < rows.size(); row += kEffectParams) {
      SCOPED_TRACE(::testing::Message() << "row " << row);
      EXPECT_STREQ(rows[row].szName, "実行時間(1/10s)");
      EXPECT_EQ(rows[row].nMin, 1);
      EXPECT_EQ(rows[row].nMax, 9999);
    }
  }
}

// The row is held by reference, so the lookup's own result is compared and not a copy of it.
struct RowCase {
  const cRangeLabel& row;
  const char* szName;
  std::int16_t nMin;
  std::int16_t nMax;
  std::int16_t nDefault;
};

TEST(RangeLabelTables, SpotRows) {
  // The effect tables are read through their lookup functions, the shot tables by flat index: kind
  // 3, parameter 2 is row 3 * 3 + 2 = 11.
  const RowCase cases[] = {
      // The defaults the readers of old effect records take.
      {CharaEffectParam(4, 4), "波の粗さ(dot)", 1, 4, 2},
      {CharaEffectParam(5, 4), "波の粗さ(dot)", 1, 4, 2},
      {CharaEffectParam(10, 3), "円の粗さ(dot)", 1, 4, 2},
      {ScrEffectParam(6, 4), "波の粗さ(dot)", 1, 48, 8},
      {ScrEffectParam(7, 4), "波の粗さ(dot)", 1, 64, 10},
      {ScrEffectParam(10, 3), "円の粗さ(dot)", 1, 48, 8},
      // Negative ranges, wide ranges and the last kinds.
      {CharaEffectParam(12, 3), "ズレX(dot)", -16, 16, 0},
      {CharaEffectParam(13, 3), "色", 16, 207, 16},
      {CharaEffectParam(14, 1), "点滅間隔(1/60s)", 1, 9999, 9999},
      {CharaEffectParam(16, 2), "終了強度", 1, 4, 4},
      {ScrEffectParam(1, 1), "開始座標X(dot)", -640, 640, 0},
      {ScrEffectParam(1, 4), "終了座標Y(dot)", -480, 480, 0},
      {ScrEffectParam(11, 2), "終了幅(dot)", 0, 6400, 1280},
      {ScrEffectParam(12, 4), "ズレY(dot)", -240, 240, 0},
      {ScrEffectParam(13, 2), "終了強度", 1, 240, 60},
      // The ranges a parameter change clamps shot parameters to.
      {g_ShotFormationParams[0], "間隔(hbl)", 0, 40, 0},
      {g_ShotFormationParams[2 * kShotParams], "角度", 0, 180, 30},
      {g_ShotFormationParams[3 * kShotParams + 1], "列の数", 1, 50, 1},
      {g_ShotFormationParams[3 * kShotParams + 2], "列の間隔(hbl)", 0, 40, 0},
      {g_ShotFormationParams[5 * kShotParams], "距離(hbl)", 0, 40, 6},
      {g_ShotMoveParams[1 * kShotParams], "軌道変更(hbl)", 0, 40, 0},
      {g_ShotMoveParams[2 * kShotParams + 1], "対象勢力", 0, 7, 0},
      {g_ShotMoveParams[4 * kShotParams + 1], "誘導終了(hbl)", 0, 999, 999},
      {g_ShotMoveParams[7 * kShotParams + 2], "対象勢力", 0, 7, 0},
      {g_ShotMoveParams[8 * kShotParams], "波の最大(hbl)", 0, 100, 4},
      {g_ShotMoveParams[8 * kShotParams + 2], "開始角度", 0, 359, 0},
      {g_ShotMoveParams[9 * kShotParams], "軌道変更(hbl)", 0, 40, 0},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.szName);
    EXPECT_STREQ(c.row.szName, c.szName);
    EXPECT_EQ(c.row.nMin, c.nMin);
    EXPECT_EQ(c.row.nMax, c.nMax);
    EXPECT_EQ(c.row.nDefault, c.nDefault);
  }
}

TEST(RangeLabelTables, LookupsOutsideTheTablesGiveAnEmptyRow) {
  // Checking the flat index alone would not do. Kind 1 with parameter 5 gives row 1 * 5 + 5 = 10,
  // which exists but belongs to kind 2, so the parameter needs a bound of its own.
  const cRangeLabel* outside[] = {&CharaEffectParam(17, 0), &CharaEffectParam(1, 5), &CharaEffectParam(-1, 0),
                                  &ScrEffectParam(14, 0),   &ScrEffectParam(13, 5),  &ScrEffectParam(0, -1)};
  for (const cRangeLabel* r : outside) {
    EXPECT_STREQ(r->szName, "");
    EXPECT_EQ(r->nDefault, 0);
  }
  // Kind 13's parameter 4 is a slot of the table, not the neighbour kind's time.
  EXPECT_STREQ(CharaEffectParam(13, 4).szName, "");
}

TEST(FontNameList, NamesEachFontNumberAndEndsWithAnEmptyEntry) {
  // Entry 122 is the empty one at the end, so kFontNameCount must stop short of it although the
  // array has 123 entries.
  for (int i = 0; i < kFontNameCount; ++i) EXPECT_NE(g_FontNameList[static_cast<std::size_t>(i)][0], '\0') << i;
  const std::pair<int, const char*> names[] = {
      {0, "System"},     {7, "MS Serif"},          {59, "ＭＳ ゴシック"}, {63, "ＭＳ Ｐ明朝"}, {86, "HGｺﾞｼｯｸE"},
      {100, "メイリオ"}, {117, "HG創英ﾌﾟﾚｾﾞﾝｽEB"}, {120, "OCRB"},         {121, "Sydnie"},     {122, ""},
  };
  for (const auto& [i, name] : names) EXPECT_STREQ(g_FontNameList[static_cast<std::size_t>(i)], name) << i;
  // The face name goes to the font creation as stored bytes: half-width kana
  // are one byte each.
  // clang-format off
  EXPECT_STREQ(g_FontNameList[86], "HG\xba\xde\xbc\xaf\xb8" "E");
  // clang-format on
}

TEST(StateLabel, NamesValueVByLabelVMinusMinimumUpToTheFirstEmptyLabel) {
  // The empty label at index 3 ends the list, so the label behind it is not taken and three
  // remain.
  const char* const labels[] = {"なし", "左", "右", "", "上", nullptr};
  const cStateLabel s("向き", -1, 3, 0, labels);
  EXPECT_STREQ(s.szName, "向き");
  EXPECT_EQ(s.nMin, -1);
  EXPECT_EQ(s.nMax, 3);
  EXPECT_EQ(s.nDefault, 0);
  ASSERT_EQ(s.vecLabels.size(), 3u);
  // The index is the value less the minimum of -1: value 1 gives index 2, and value 2 gives 3,
  // which is past the end. For INT_MAX the difference no longer fits in 32 bits.
  const std::pair<std::int32_t, const char*> cases[] = {{-1, "なし"}, {0, "左"}, {1, "右"},     {2, ""},
                                                        {3, ""},      {-2, ""},  {INT_MIN, ""}, {INT_MAX, ""}};
  for (const auto& [v, label] : cases) EXPECT_EQ(s.ValueLabel(v), label) << v;
}

TEST(StateLabel, ExtremeMinimumDoesNotWrapIntoTheLabels) {
  // No nullptr follows here, so reading the labels has to stop at the empty string.
  const char* const labels[] = {"a", "b", ""};
  const cStateLabel low("x", INT_MIN, 0, 0, labels);
  EXPECT_EQ(low.ValueLabel(INT_MIN + 1), "b");
  EXPECT_EQ(low.ValueLabel(INT_MAX), "");
  // INT_MIN - INT_MAX would wrap to 1 in 32 bits and wrongly pick "b". In the case above, INT_MAX
  // - INT_MIN would wrap to -1.
  const cStateLabel high("x", INT_MAX, INT_MAX, INT_MAX, labels);
  EXPECT_EQ(high.ValueLabel(INT_MAX), "a");
  EXPECT_EQ(high.ValueLabel(INT_MIN), "");
  const cStateLabel none("x", 0, 0, 0, nullptr);
  EXPECT_TRUE(none.vecLabels.empty());
}

}  // namespace
