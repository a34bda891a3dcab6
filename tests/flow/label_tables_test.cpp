// The label tables of the setting vocabulary: every plain table holds exactly
// its labels and one empty entry behind them (a dropped or doubled row moves the
// terminator and the last label), rows next to a restart of the numbering or an
// offset start, the Shift-JIS bytes of the labels that differ between encoders,
// the status rows as written and the state table's copied value labels.
#include "flow/label_tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace {

// One row of expectations for a plain table. nLabels and nWalked are separate because an empty
// label may stand inside a table: g_CondKindLabels lists 8 labels but starts with an empty one, so
// a walk over it counts 0. In the other rows the two numbers agree.
struct PlainTable {
  const char* szWhat;
  // A view onto the table itself, not a copy. Its size includes the empty entry at the end, so it
  // is one more than nLabels; 27 group labels, for example, make a span of 28.
  std::span<const char* const> labels;
  std::size_t nLabels;  // the labels listed, without the empty entry behind them
  std::size_t nWalked;  // how many labels a reader walking to the first empty one sees
  const char* szFirst;
  const char* szLast;
};

// Builds the list that both the layout test and the lost-character test walk, so a table named
// here gets both checks. The expected first and last labels are typed out rather than read from
// the table, otherwise the comparison would prove nothing. A new table needs a row here and a
// higher total in the layout test.
std::vector<PlainTable> AllPlainTables() {
  return {
      {"g_BlockOffOnLabels", g_BlockOffOnLabels, 2, 2, "OFF", "ON"},
      {"g_DefPaletteLabels", g_DefPaletteLabels, 2, 2, "ステージパレット", "コモンパレット"},
      {"g_InheritLabels", g_InheritLabels, 3, 3, "継承しない", "ステージパレット"},
      {"g_InheritCommonLabels", g_InheritCommonLabels, 2, 2, "継承しない", "コモンパレット"},
      {"g_InheritStageLabels", g_InheritStageLabels, 2, 2, "継承しない", "ステージパレット"},
      {"g_InheritNoneLabels", g_InheritNoneLabels, 1, 1, "継承しない", "継承しない"},
      {"g_GraphicKindLabels", g_GraphicKindLabels, 5, 5, "ブロック", "専用bmp"},
      {"g_GraphicKindLabels2", g_GraphicKindLabels2, 5, 5, "ブロック", "専用bmp"},
      {"g_BlockOffOnLabels2", g_BlockOffOnLabels2, 2, 2, "OFF", "ON"},
      {"g_VisibilityLabels", g_VisibilityLabels, 3, 3, "表示しない", "エディターでのみ表示"},
      {"g_BlockHitLabels", g_BlockHitLabels, 3, 3, "当たらない", "主人公が当たると即死"},
      {"g_NoneOrNumberLabels", g_NoneOrNumberLabels, 9, 9, "なし", "7"},
      {"g_BlockEffectLabels", g_BlockEffectLabels, 6, 6, "なし", "右移動 X=移動速度"},
      {"g_NoneOrPaletteLabels", g_NoneOrPaletteLabels, 3, 3, "なし", "ステージパレット"},
      {"g_NoneOrCommonLabels", g_NoneOrCommonLabels, 2, 2, "なし", "コモンパレット"},
      {"g_ControllerLabels", g_ControllerLabels, 2, 2, "プレイヤー", "コンピューター"},
      {"g_OneEntryLabels", g_OneEntryLabels, 1, 1, "1", "1"},
      {"g_FlyingLabels", g_FlyingLabels, 4, 4, "OFF", "ON (ブロックに当たると即死)"},
      {"g_InvincibleLabels", g_InvincibleLabels, 3, 3, "OFF", "ON (ショットがすり抜ける)"},
      {"g_CharaOffOnLabels", g_CharaOffOnLabels, 2, 2, "OFF", "ON"},
      {"g_GiantLabels", g_GiantLabels, 10, 10, "しない", "×100"},
      {"g_GiantSizeLabels", g_GiantSizeLabels, 9, 9, "×4", "×100"},
      {"g_SightShapeLabels", g_SightShapeLabels, 5, 5, "画面内全て", "キャラの前方に正方形"},
      {"g_HitAreaLabels", g_HitAreaLabels, 4, 4, "キャラ対キャラの当たり判定範囲（推奨）", "32×32"},
      {"g_ScreenTestLabels", g_ScreenTestLabels, 4, 4, "画面内", "全範囲"},
      {"g_RangeGroupLabels", g_RangeGroupLabels, 3, 3, "範囲かグループが真なら成立", "範囲とグループが偽なら成立"},
      {"g_ItemPickupLabels", g_ItemPickupLabels, 3, 3, "1回だけ取れる", "取れない"},
      {"g_ScrollModeLabels", g_ScrollModeLabels, 2, 2, "主人公の位置に合わせてスクロール", "オートスクロール"},
      {"g_ResizeHorzLabels", g_ResizeHorzLabels, 2, 2, "右方向へ拡張（または右を削除）",
       "左方向へ拡張（または左を削除）"},
      {"g_ResizeVertLabels", g_ResizeVertLabels, 2, 2, "下方向へ拡張（または下を削除）",
       "上方向へ拡張（または上を削除）"},
      {"g_SpeedLevelLabels", g_SpeedLevelLabels, 19, 19, "レベル1 (速度制限=60)", "レベル9 (速度制限=600)"},
      {"g_HitLevelLabels", g_HitLevelLabels, 6, 6, "最大 (当たり判定レベルと同じ)", "5 (対応速度=最大300)"},
      {"g_VertPlaceLabels", g_VertPlaceLabels, 2, 2, "中央", "下"},
      {"g_VertPlaceShortLabels", g_VertPlaceShortLabels, 2, 2, "中", "下"},
      {"g_FrameDisplayLabels", g_FrameDisplayLabels, 3, 3, "表示しない", "枠のみ表示"},
      {"g_ColourLabels", g_ColourLabels, 8, 8, "赤", "虹"},
      {"g_OrientationLabels", g_OrientationLabels, 2, 2, "水平方向", "垂直方向"},
      {"g_WorldCellLabels", g_WorldCellLabels, 3, 3, "ワールド", "壁"},
      {"g_AfterLastWorldLabels", g_AfterLastWorldLabels, 3, 3, "しない", "タイトルへ戻る"},
      {"g_SwordDirLabels", g_SwordDirLabels, 4, 4, "前", "下"},
      {"g_ColourFormatLabels", g_ColourFormatLabels, 2, 2, "256色(8bit) カラーパレットあり",
       "1677万色(24bit) カラーパレットなし"},
      {"g_ColourDepthLabels", g_ColourDepthLabels, 3, 3, "32bit(1677万色)", "8bit(256色)"},
      {"g_ColourDepthNo8Labels", g_ColourDepthNo8Labels, 2, 2, "32bit(1677万色)", "16bit(32768色)"},
      {"g_NoneOrColourLabels", g_NoneOrColourLabels, 10, 10, "なし", "4色"},
      {"g_CondKindLabels", g_CondKindLabels, 8, 0, "", "距離条件"},
      {"g_CondListModeLabels", g_CondListModeLabels, 2, 2, "全ての条件が真なら成立", "1つ以上の条件が真なら成立"},
      {"g_DistanceObjectLabels", g_DistanceObjectLabels, 5, 5, "主人公", "ターゲット4"},
      {"g_DistanceDirLabels", g_DistanceDirLabels, 7, 7, "横", "円"},
      {"g_DistanceSideLabels", g_DistanceSideLabels, 2, 2, "以内", "外"},
      {"g_TestPlayDisplayLabels", g_TestPlayDisplayLabels, 3, 3, "表示しない", "テストプレイ時のみ表示"},
      {"g_FlowGroupLabels", g_FlowGroupLabels, 27, 27, "-", "Z"},
      {"g_FlowGroupAllLabels", g_FlowGroupAllLabels, 27, 27, "全て", "Z"},
      {"g_FlowGroupLowerLabels", g_FlowGroupLowerLabels, 27, 27, "-", "z"},
      {"g_FlowTriggerLabels", g_FlowTriggerLabels, 23, 23, "常時", "なし（フローの操作コマンドで実行）"},
      {"g_SelfTargetLabels", g_SelfTargetLabels, 5, 5, "自分", "ターゲット4"},
      {"g_SelfTargetLabels2", g_SelfTargetLabels2, 5, 5, "自分", "ターゲット4"},
      {"g_SelfTargetSystemLabels", g_SelfTargetSystemLabels, 6, 6, "自分", "システム"},
      {"g_HeroTargetLabels", g_HeroTargetLabels, 5, 5, "主人公", "ターゲット4"},
      {"g_HeroTargetSystemLabels", g_HeroTargetSystemLabels, 6, 6, "主人公", "システム"},
      {"g_FlowOpLabels", g_FlowOpLabels, 6, 6, "開始", "永久停止"},
      {"g_FlowOpScopeLabels", g_FlowOpScopeLabels, 3, 3, "このフロー", "指定IDのフロー"},
      {"g_StatusOrVarLabels", g_StatusOrVarLabels, 2, 2, "ステータス", "変数"},
      {"g_OperandSourceLabels", g_OperandSourceLabels, 4, 4, "定数", "変数"},
      {"g_VarKindLabels", g_VarKindLabels, 2, 2, "コモン変数", "ステージ変数"},
      {"g_CalcModeLabels", g_CalcModeLabels, 3, 3, "通常の計算", "現在値に対する％で指定"},
      {"g_VanishStateLabels", g_VanishStateLabels, 1, 1, "ON", "ON"},
      {"g_VarKindCharaLabels", g_VarKindCharaLabels, 3, 3, "コモン変数", "キャラ変数"},
      {"g_CharaVarLabels", g_CharaVarLabels, 8, 8, "1 キャラ変数-1", "8 キャラ変数-8"},
      {"g_StatusOperatorLabels", g_StatusOperatorLabels, 7, 7, "＝", "X ％"},
      {"g_StatusCompareLabels", g_StatusCompareLabels, 8, 8, "である", "の倍数でない"},
      {"g_CondSenseLabels", g_CondSenseLabels, 2, 2, "なら", "でないなら"},
      {"g_CharaCondLabels", g_CharaCondLabels, 5, 5, "左向き", "存在している"},
      {"g_KeyCondModeLabels", g_KeyCondModeLabels, 3, 3, "全てのキーが真なら成立", "1つだけキーが真なら成立"},
      {"g_KeyStateLabels", g_KeyStateLabels, 3, 3, "--", "離"},
      {"g_StageClearDestLabels", g_StageClearDestLabels, 4, 4, "次のステージへ", "ワールドクリア"},
      {"g_NextStageFacingLabels", g_NextStageFacingLabels, 3, 3, "左向き", "ステージクリア時の向きと同じ"},
      {"g_MessagePosLabels", g_MessagePosLabels, 9, 9, "画面中央に表示", "ステージ座標で指定"},
      {"g_MessageTimeLabels", g_MessageTimeLabels, 3, 3, "進行キーが押されるまで表示", "時間で指定"},
      {"g_TargetSourceLabels", g_TargetSourceLabels, 11, 11, "主人公", "ターゲット4"},
      {"g_TargetRangeLabels", g_TargetRangeLabels, 3, 3, "全範囲（画面内のキャラ優先）", "画面内"},
      {"g_TargetMissLabels", g_TargetMissLabels, 2, 2, "ターゲット無し", "ターゲットを変更しない"},
      {"g_VanishKindLabels", g_VanishKindLabels, 6, 6, "キャラ", "子以下のキャラと孫以下のショット"},
      {"g_VanishRangeLabels", g_VanishRangeLabels, 2, 2, "画面内", "全範囲"},
      {"g_GetItemPaletteLabels", g_GetItemPaletteLabels, 2, 2, "コモンパレット", "ステージパレット"},
      {"g_GetItemCommonLabels", g_GetItemCommonLabels, 1, 1, "コモンパレット", "コモンパレット"},
      {"g_PlacementLabels", g_PlacementLabels, 5, 5, "画面中央に表示", "ステージ座標で指定"},
      {"g_PictureTimeLabels", g_PictureTimeLabels, 3, 3, "進行キーが押されるまで表示", "時間で指定"},
      {"g_EffectPlaybackLabels", g_EffectPlaybackLabels, 3, 3, "通常実行", "往復実行"},
      {"g_BgLayerOpLabels", g_BgLayerOpLabels, 3, 3, "表示", "反転(表示⇔非表示)"},
      {"g_MoveGoalLabels", g_MoveGoalLabels, 2, 2, "方向で指定", "目標座標で指定"},
      {"g_WarpGoalLabels", g_WarpGoalLabels, 6, 6, "方向と距離で指定", "目標座標で指定"},
      {"g_MoveDirLabels", g_MoveDirLabels, 13, 13, "前", "入力方向"},
      {"g_CoordModeLabels", g_CoordModeLabels, 4, 4, "配置位置からの相対座標", "画面座標"},
      {"g_WarpCoordLabels", g_WarpCoordLabels, 3, 3, "相対座標", "画面座標"},
      {"g_TargetSlotLabels", g_TargetSlotLabels, 4, 4, "ターゲット1", "ターゲット4"},
      {"g_CircleTurnLabels", g_CircleTurnLabels, 4, 4, "右回り", "左向きなら左回り、右向きなら右回り"},
      {"g_TurnLabels", g_TurnLabels, 12, 12, "左を向く", "最後にブロックが当たった方の逆を向く"},
      {"g_MoveSpecLabels", g_MoveSpecLabels, 3, 3, "時間と速度を指定", "速度と距離を指定"},
      {"g_TimeOrSpeedLabels", g_TimeOrSpeedLabels, 2, 2, "時間を指定", "速度を指定"},
      {"g_JumpHeightLabels", g_JumpHeightLabels, 3, 3, "高さがキーで調節できない",
       "慣性移動速度に応じて高さを決定(主人公のみ有効)"},
      {"g_DistanceUnitLabels", g_DistanceUnitLabels, 2, 2, "(hbl)で指定", "(dot)で指定"},
      {"g_CharaEffectKindLabels", g_CharaEffectKindLabels, 16, 16, "破裂", "ぼかし"},
      {"g_CharaEffectNoteLabels", g_CharaEffectNoteLabels, 16, 16, "Direct3D有効時：\nDirect3D無効時：",
       "Direct3D有効時：遅い\nDirect3D無効時：画面が16bit色以上でのみ有効。遅い"},
      {"g_ScrEffectKindLabels", g_ScrEffectKindLabels, 13, 13, "移動", "モザイク"},
      {"g_ScrEffectNoteLabels", g_ScrEffectNoteLabels, 13, 13, "Direct3D有効時：\nDirect3D無効時：",
       "Direct3D有効時：遅過ぎ\nDirect3D無効時：画面が16bit色以上だと遅過ぎ"},
      {"g_FlowChangeOpLabels", g_FlowChangeOpLabels, 3, 3, "追加", "削除"},
      {"g_FlowChangeGroupLabels", g_FlowChangeGroupLabels, 27, 27, "全て削除", "Z"},
      {"g_ShotFormationLabels", g_ShotFormationLabels, 6, 6, "直進A", "包囲"},
      {"g_ShotAimLabels", g_ShotAimLabels, 3, 3, "ターゲット", "自分"},
      {"g_ShotMoveLabels", g_ShotMoveLabels, 10, 10, "直進", "落下"},
      {"g_SummonBlockOpLabels", g_SummonBlockOpLabels, 3, 3, "ブロックを召喚",
       "ブロックがなければ召喚、ブロックがあれば消す"},
      {"g_SummonPaletteLabels", g_SummonPaletteLabels, 2, 2, "コモンパレット", "ステージパレット"},
      {"g_SummonCommonLabels", g_SummonCommonLabels, 1, 1, "コモンパレット", "コモンパレット"},
      {"g_SummonSettingLabels", g_SummonSettingLabels, 3, 3, "パレットの設定に準ずる", "番号で指定"},
  };
}

// Counts labels the way a reader without a stored length does, stopping at the first empty string.
// The size test has to come before the character test: with no empty entry at all, the walk then
// ends at the table's size instead of reading past it.
std::size_t WalkedLength(std::span<const char* const> labels) {
  std::size_t n = 0;
  while (n < labels.size() && labels[n][0] != '\0') ++n;
  return n;
}

// Checks the shape of a table from its two ends and its length together. A dropped row shortens
// the span and a doubled one lengthens it, while the first and last texts show whether the content
// moved. Labels in between are not compared here; the tests on chosen rows look at some of those.
TEST(PlainLabelTables, EachHoldsItsLabelsThenOneEmptyEntry) {
  const std::vector<PlainTable> tables = AllPlainTables();
  // The loop below can only test what the list contains, so a row lost from the list itself would
  // go unnoticed without this total.
  EXPECT_EQ(tables.size(), 114u);
  for (const PlainTable& t : tables) {
    // The same assertions run for every table, so the failing line alone does not tell which one
    // is wrong. The trace adds the table's name to each failure message.
    SCOPED_TRACE(t.szWhat);
    // This has to be an ASSERT, because the index nLabels - 1 further down relies on the size
    // being right. A failure leaves the whole test, so the tables after the failing one are not
    // checked in that run.
    ASSERT_EQ(t.labels.size(), t.nLabels + 1);
    // The walk reads the first character of each label, so a null pointer must stop the test
    // before that happens.
    for (const char* label : t.labels) ASSERT_NE(label, nullptr);
    EXPECT_STREQ(t.labels.front(), t.szFirst);
    EXPECT_STREQ(t.labels[t.nLabels - 1], t.szLast);
    // Together with the size check this puts the empty entry exactly at index nLabels. In a
    // two-label OFF/ON table that is index 2, right behind "ON".
    EXPECT_STREQ(t.labels.back(), "");
    // Finds an empty label in the middle, which the checks on both ends would miss: a blank at
    // index 3 of a nine-label table would give 3 instead of 9.
    EXPECT_EQ(WalkedLength(t.labels), t.nWalked);
  }
}

// Pins the walk with plain numbers for two ordinary tables and for the one that begins with an
// empty label, independent of the numbers in the big list.
TEST(PlainLabelTables, WalkingStopsAtTheListedCountOrAtTheEmptyNoConditionKind) {
  EXPECT_EQ(WalkedLength(g_GraphicKindLabels), 5u);
  EXPECT_EQ(WalkedLength(g_SpeedLevelLabels), 19u);
  // Kind 0 of the conditions is unnamed, so the table is read by index.
  EXPECT_EQ(WalkedLength(g_CondKindLabels), 0u);
  // Eight kinds at indexes 0 to 7 plus the empty entry at index 8. The size shows that the rows
  // are present although the walk above reports none.
  EXPECT_EQ(g_CondKindLabels.size(), 9u);
}

// Looks at inner rows where an index and the number in its label part ways. g_SpeedLevelLabels
// counts up to level 10 at index 9 and begins again with level 1 at index 10, so index 18 is level
// 9. g_NoneOrNumberLabels has "なし" in front, so number n sits at index n + 1, with 7 at index 8.
// An inserted or missing row shifts the later ones and shows up here.
TEST(PlainLabelTables, RowsNextToRestartsAndOffsetStarts) {
  struct Case {
    const char* szGot;
    const char* szWant;
  } const cases[] = {
      {g_CondKindLabels[1], "コモン変数条件"},
      {g_CondKindLabels[7], "距離条件"},
      {g_DefPaletteLabels[0], "ステージパレット"},
      {g_DefPaletteLabels[1], "コモンパレット"},
      {g_InheritLabels[1], "コモンパレット"},
      {g_InheritLabels[2], "ステージパレット"},
      {g_NoneOrNumberLabels[0], "なし"},
      {g_NoneOrNumberLabels[1], "0"},
      {g_NoneOrNumberLabels[8], "7"},
      {g_GiantLabels[0], "しない"},
      {g_GiantLabels[1], "×4"},
      {g_GiantLabels[9], "×100"},
      {g_GiantSizeLabels[0], "×4"},
      {g_GiantSizeLabels[8], "×100"},
      {g_SpeedLevelLabels[9], "レベル10 (速度制限=600)"},
      {g_SpeedLevelLabels[10], "レベル1 (速度制限=600)"},
      {g_SpeedLevelLabels[18], "レベル9 (速度制限=600)"},
      {g_HitLevelLabels[0], "最大 (当たり判定レベルと同じ)"},
      {g_HitLevelLabels[1], "1 (対応速度=60)"},
      {g_FlowGroupLabels[0], "-"},
      {g_FlowGroupLabels[1], "A"},
      {g_FlowGroupLabels[26], "Z"},
      {g_FlowGroupLowerLabels[1], "a"},
      {g_FlowGroupLowerLabels[26], "z"},
      {g_FlowChangeGroupLabels[0], "全て削除"},
      {g_FlowChangeGroupLabels[1], "A"},
      {g_FlowTriggerLabels[20], "アタックを当てた時"},
      {g_FlowTriggerLabels[21], "ステージ開始前"},
      {g_FlowTriggerLabels[22], "なし（フローの操作コマンドで実行）"},
      {g_SelfTargetSystemLabels[4], "ターゲット4"},
      {g_SelfTargetSystemLabels[5], "システム"},
      {g_HeroTargetSystemLabels[0], "主人公"},
      {g_HeroTargetSystemLabels[5], "システム"},
      {g_CharaVarLabels[0], "1 キャラ変数-1"},
      {g_CharaVarLabels[7], "8 キャラ変数-8"},
      {g_MessagePosLabels[3], "自分の中心に表示"},
      {g_MessagePosLabels[4], "主人公の上に表示"},
      {g_MessagePosLabels[7], "画面座標で指定"},
      {g_TargetSourceLabels[6], "子キャラ（条件付き。後で召喚したキャラ優先)"},
      {g_TargetSourceLabels[7], "ターゲット1"},
      {g_TargetSourceLabels[10], "ターゲット4"},
      {g_MoveDirLabels[11], "右下"},
      {g_MoveDirLabels[12], "入力方向"},
      {g_TurnLabels[1], "右を向く"},
      {g_TurnLabels[2], "ターゲット1がいる方を向く"},
      {g_TurnLabels[10], "最後にブロックが当たった方を向く"},
      {g_CharaEffectKindLabels[0], "破裂"},
      {g_CharaEffectKindLabels[6], "回転A"},
      {g_CharaEffectKindLabels[15], "ぼかし"},
      {g_CharaEffectNoteLabels[3], "Direct3D有効時：やや遅い\nDirect3D無効時：やや遅い"},
      {g_CharaEffectNoteLabels[6], "Direct3D有効時：回転Aと回転Bは同じ\nDirect3D無効時：巨大キャラには実行速度重視"},
      {g_CharaEffectNoteLabels[15], "Direct3D有効時：遅い\nDirect3D無効時：画面が16bit色以上でのみ有効。遅い"},
      {g_ScrEffectKindLabels[0], "移動"},
      {g_ScrEffectKindLabels[8], "回転"},
      {g_ScrEffectKindLabels[12], "モザイク"},
      {g_ScrEffectNoteLabels[8], "Direct3D有効時：\nDirect3D無効時：遅い"},
      {g_ScrEffectNoteLabels[12], "Direct3D有効時：遅過ぎ\nDirect3D無効時：画面が16bit色以上だと遅過ぎ"},
  };
  // Compares the characters and not the pointers, since equal texts in two places need not share
  // an address. EXPECT lets the remaining rows run after a mismatch.
  for (const Case& c : cases) EXPECT_STREQ(c.szGot, c.szWant);
}

// The wanted texts are spelled as bytes, so they do not depend on how the compiler encodes this
// source. A comparison with an ordinary literal could agree even when both sides were encoded the
// same wrong way.
TEST(PlainLabelTables, ShiftJisBytesOfTheSymbolsEncodersDisagreeOn) {
  struct Case {
    const char* szGot;
    // Plain ASCII characters are written as escapes too, because a hex escape takes in every hex
    // digit that follows it. The digit in "×4" is therefore \x34: "\x7E4" would be read as one
    // escape that is too large for a char. Adjacent literals are joined only after their escapes
    // are read, so a long text can be split between two of them.
    const char* szWant;
  } const cases[] = {
      {g_StatusOperatorLabels[0], "\x81\x81"},
      {g_StatusOperatorLabels[1], "\x81\x7B"},
      {g_StatusOperatorLabels[2], "\x81\x7C"},
      {g_StatusOperatorLabels[3], "\x81\x7E"},
      {g_StatusOperatorLabels[4], "\x81\x80"},
      {g_StatusOperatorLabels[5], "\x81\x80\x20\x58\x20\x82\xCC\x97\x5D\x82\xE8"},
      {g_StatusOperatorLabels[6], "\x58\x20\x81\x93"},
      {g_BgLayerOpLabels[2], "\x94\xBD\x93\x5D\x28\x95\x5C\x8E\xA6\x81\xCC\x94\xF1\x95\x5C\x8E\xA6\x29"},
      {g_GiantLabels[1], "\x81\x7E\x34"},
      {g_CalcModeLabels[1], "\x8D\xC5\x91\xE5\x92\x6C\x82\xC9\x91\xCE\x82\xB7\x82\xE9\x81\x93\x82\xC5\x8E\x77\x92\xE8"},
      {g_ScrEffectNoteLabels[8],
       "\x44\x69\x72\x65\x63\x74\x33\x44\x97\x4C\x8C\xF8\x8E\x9E\x81\x46\x0A\x44\x69\x72\x65\x63\x74\x33"
       "\x44\x96\xB3\x8C\xF8\x8E\x9E\x81\x46\x92\x78\x82\xA2"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.szGot, c.szWant);
}

// The build's encoder turns a character it cannot map into '?', and no Shift-JIS
// trail byte is '?', so any '?' is a lost character.
TEST(PlainLabelTables, NoLabelLostACharacterToTheEncoder) {
  for (const PlainTable& t : AllPlainTables()) {
    // A search byte by byte is enough because Shift-JIS trail bytes start at 0x40, just above '?'
    // at 0x3F, so half of a two-byte character cannot match. It also means that a label with an
    // intended ASCII question mark would fail here. The empty end entry passes, as nothing is
    // found in it.
    for (const char* label : t.labels) EXPECT_EQ(std::strchr(label, '?'), nullptr) << t.szWhat << ": " << label;
  }
  // The two status tables have different lengths, 15 and 5 rows. Wrapping each in a span of
  // run-time length gives them one common type, which the braced list needs.
  for (const std::span<const cStatusLabel> rows :
       {std::span<const cStatusLabel>(g_CharaStatusLabels), std::span<const cStatusLabel>(g_GameStatusLabels)}) {
    for (const cStatusLabel& r : rows) EXPECT_EQ(std::strchr(r.szName, '?'), nullptr) << r.szName;
  }
  // Only the state's own name is searched here. Its value labels are compared with their full
  // wanted texts in the test on copied value labels.
  for (const cStateLabel& s : g_CharaStateLabels) EXPECT_EQ(std::strchr(s.szName, '?'), nullptr) << s.szName;
}

using StatusFields = std::tuple<std::string, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                std::int32_t, std::int32_t>;

// Turns a row into a tuple so that one EXPECT_EQ covers all eight fields and prints them on a
// mismatch. The name becomes a std::string, because comparing two const char* would compare
// addresses. A field added to the row type is compared only once it is added here and to
// StatusFields as well.
StatusFields Fields(const cStatusLabel& r) {
  return {r.szName, r.nMin1, r.nMax1, r.nMin2, r.nMax2, r.nValue5, r.nHasMax, r.nFlag7};
}

// The rows keep their ranges as written, also where the operations clamp
// differently (Z座標 up to 8, マーク番号 down to -121, 最大HP from 0).
TEST(StatusLabelTables, RowsAsWritten) {
  // The sizes fix where the tables end, and the last rows, index 14 and index 4, are among the
  // cases below, so an extra or missing row cannot hide behind them.
  EXPECT_EQ(g_CharaStatusLabels.size(), 15u);
  EXPECT_EQ(g_GameStatusLabels.size(), 5u);
  struct Case {
    // A reference to the row in the table, while the wanted row is built in place. The numbers are
    // two ranges followed by three single values. HP has 0 to 999999 and then -999999 to 999999.
    // In the listed rows the second range is symmetric around 0, except for マーク番号 with -121 to
    // 119.
    const cStatusLabel& got;
    cStatusLabel want;
  } const cases[] = {
      {g_CharaStatusLabels[0], {"キャラ変数", -999999, 999999, -999999, 999999, 0, 0, 1}},
      {g_CharaStatusLabels[1], {"HP", 0, 999999, -999999, 999999, 0, 1, 1}},
      {g_CharaStatusLabels[2], {"SP", 0, 999999, -999999, 999999, 0, 1, 1}},
      {g_CharaStatusLabels[3], {"最大HP", 0, 999999, -999999, 999999, 0, 0, 1}},
      {g_CharaStatusLabels[5], {"キャラID", 0, 99, -99, 99, 0, 0, 0}},
      {g_CharaStatusLabels[6], {"Z座標", 0, 8, -8, 8, 0, 0, 0}},
      {g_CharaStatusLabels[7], {"マーク番号", 0, 119, -121, 119, 0, 0, 0}},
      {g_CharaStatusLabels[8], {"視界範囲(hbl)", 0, 40, -40, 40, 0, 0, 1}},
      {g_CharaStatusLabels[14], {"倒したら獲得するスコア", -999999, 999999, -999999, 999999, 0, 0, 1}},
      {g_GameStatusLabels[0], {"時間", 0, 999, -999, 999, 0, 0, 1}},
      {g_GameStatusLabels[1], {"横スクロール速度", -480, 480, -480, 480, 0, 0, 1}},
      {g_GameStatusLabels[4], {"残り人数", 0, 99, -99, 99, 0, 0, 1}},
  };
  // No trace is needed, since the name is part of the tuple and is printed with the numbers.
  for (const Case& c : cases) EXPECT_EQ(Fields(c.got), Fields(c.want));
}

// Checks the three single values on every row, including those that the test above does not list,
// such as character rows 4 and 9 to 13. The exceptions are given by index, so inserting a row
// ahead of them means changing the numbers here.
TEST(StatusLabelTables, OnlyHpAndSpHaveAMaximumAndOnlyIdZAndMarkLackTheSeventhFlag) {
  for (std::size_t i = 0; i < g_CharaStatusLabels.size(); ++i) {
    const cStatusLabel& r = g_CharaStatusLabels[i];
    SCOPED_TRACE(r.szName);
    EXPECT_EQ(r.nValue5, 0);
    // The conditional binds more loosely than ||, so this reads as (i == 1 || i == 2) ? 1 : 0.
    // Indexes 1 and 2 are HP and SP; 最大HP at index 3 has no maximum of its own and expects 0.
    EXPECT_EQ(r.nHasMax, i == 1 || i == 2 ? 1 : 0);
    // Indexes 5, 6 and 7 are キャラID, Z座標 and マーク番号. Both ends of the range are included.
    EXPECT_EQ(r.nFlag7, i >= 5 && i <= 7 ? 0 : 1);
  }
  for (const cStatusLabel& r : g_GameStatusLabels) {
    SCOPED_TRACE(r.szName);
    // The game rows have no exceptions, so a single tuple serves for all of them.
    EXPECT_EQ(std::tie(r.nValue5, r.nHasMax, r.nFlag7), std::make_tuple(0, 0, 1));
  }
}

// Compares each state's range, default and value labels with texts written out here. The labels
// match those of the setting tables without the empty end entry: 巨大化 has the ten labels of
// g_GiantLabels, whose table holds eleven entries.
TEST(CharaStateLabels, CopyOneValueLabelPerValueFromTheSettingTables) {
  struct Case {
    const char* szName;
    std::int32_t nMin, nMax, nDefault;
    std::vector<std::string> vecLabels;
  } const cases[] = {
      {"消滅", 0, 0, 0, {"ON"}},
      {"透明", 0, 1, 0, {"OFF", "ON"}},
      {"向き固定", 0, 1, 0, {"OFF", "ON"}},
      {"飛行", 0, 3, 0, {"OFF", "ON (ブロックをすり抜ける)", "ON (ブロックに当たる)", "ON (ブロックに当たると即死)"}},
      {"無敵", 0, 2, 0, {"OFF", "ON (ショットが当たる)", "ON (ショットがすり抜ける)"}},
      {"巨大化", 1, 10, 1, {"しない", "×4", "×9", "×16", "×25", "×36", "×49", "×64", "×81", "×100"}},
      {"オートスクロールとシンクロ", 0, 1, 0, {"OFF", "ON"}},
  };
  // Must hold before the loop, which uses one index for both lists. The order of the states is
  // fixed by this pairing too.
  ASSERT_EQ(g_CharaStateLabels.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const cStateLabel& s = g_CharaStateLabels[i];
    const Case& c = cases[i];
    SCOPED_TRACE(c.szName);
    EXPECT_STREQ(s.szName, c.szName);
    EXPECT_EQ(std::tie(s.nMin, s.nMax, s.nDefault), std::tie(c.nMin, c.nMax, c.nDefault));
    // Vector equality covers number, order and text of the labels at once, and the strings are
    // compared by content.
    EXPECT_EQ(s.vecLabels, c.vecLabels);
    // The rule that gives each value in the range a label: 飛行 runs from 0 to 3 and needs 4, 巨大化
    // from 1 to 10 needs 10, and 消滅 with the single value 0 needs 1. Widening a range without
    // adding labels breaks it.
    EXPECT_EQ(s.vecLabels.size(), static_cast<std::size_t>(s.nMax - s.nMin + 1));
  }
}

// This is the state whose values start at 1 rather than 0, so it shows that a lookup has to take
// the minimum into account. Value 1 is the first label and value 10 the last, where using the
// value directly as an index would give "×4" for 1.
TEST(CharaStateLabels, GiantNamesValuesOneToTen) {
  const cStateLabel& giant = g_CharaStateLabels[5];
  EXPECT_EQ(giant.ValueLabel(1), "しない");
  EXPECT_EQ(giant.ValueLabel(2), "×4");
  EXPECT_EQ(giant.ValueLabel(10), "×100");
  // Values just outside the range, one below the minimum and one above the maximum, give an empty
  // text and not a neighbouring label.
  EXPECT_EQ(giant.ValueLabel(0), "");
  EXPECT_EQ(giant.ValueLabel(11), "");
}

}  // namespace
