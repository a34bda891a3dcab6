/*
 * Supplies the display texts for the choices in block, character, item, stage, world map and
 * colour settings, one constant array per choice, where the position stands for the code. Some
 * choices exist in full and in reduced forms, and a reduced form does not always keep the codes of
 * the full one. The on/off, flying, invincible and giant labels are also used by the character
 * state table, whose value ranges depend on their lengths.
 */
#include "flow/label_tables.h"

// clang-format off
// --- Block definitions.

constexpr std::array<const char*, 3> g_BlockOffOnLabels{{"OFF", "ON", ""}};
// Stage comes first here; the palette lists for items and summons put common first, so their codes
// are swapped against these.
constexpr std::array<const char*, 3> g_DefPaletteLabels{{"ステージパレット", "コモンパレット", ""}};
constexpr std::array<const char*, 4> g_InheritLabels{{"継承しない", "コモンパレット", "ステージパレット", ""}};
constexpr std::array<const char*, 3> g_InheritCommonLabels{{"継承しない", "コモンパレット", ""}};
// Code 1 is the stage palette here but the common palette in g_InheritLabels and
// g_InheritCommonLabels, so a code is meaningful only with the list it was chosen from.
constexpr std::array<const char*, 3> g_InheritStageLabels{{"継承しない", "ステージパレット", ""}};
constexpr std::array<const char*, 2> g_InheritNoneLabels{{"継承しない", ""}};
constexpr std::array<const char*, 6> g_GraphicKindLabels{{
    "ブロック", "キャラ", "アイテム", "ショット", "専用bmp", "",
}};
constexpr std::array<const char*, 6> g_GraphicKindLabels2{{
    "ブロック", "キャラ", "アイテム", "ショット", "専用bmp", "",
}};
constexpr std::array<const char*, 3> g_BlockOffOnLabels2{{"OFF", "ON", ""}};
constexpr std::array<const char*, 4> g_VisibilityLabels{{"表示しない", "表示する", "エディターでのみ表示", ""}};
constexpr std::array<const char*, 4> g_BlockHitLabels{{"当たらない", "当たる", "主人公が当たると即死", ""}};
// なし takes position 0, so a number is found one further on: 3 is at position 4.
constexpr std::array<const char*, 10> g_NoneOrNumberLabels{{"なし", "0", "1", "2", "3", "4", "5", "6", "7", ""}};
// The text also tells how X is read, which changes with the effect: height for 1, percentage for
// 3, speed for 4 and 5.
constexpr std::array<const char*, 7> g_BlockEffectLabels{{
    "なし", "ジャンプ X=高さ(hbl)", "ジャンプ禁止", "移動速度変更 X=％", "左移動 X=移動速度", "右移動 X=移動速度", "",
}};
constexpr std::array<const char*, 4> g_NoneOrPaletteLabels{{"なし", "コモンパレット", "ステージパレット", ""}};
constexpr std::array<const char*, 3> g_NoneOrCommonLabels{{"なし", "コモンパレット", ""}};

// --- Character definitions.

constexpr std::array<const char*, 3> g_ControllerLabels{{"プレイヤー", "コンピューター", ""}};
constexpr std::array<const char*, 2> g_OneEntryLabels{{"1", ""}};
// A new flying kind also needs a wider range in the 飛行 row of g_CharaStateLabels, which ends at 3.
constexpr std::array<const char*, 5> g_FlyingLabels{{
    "OFF", "ON (ブロックをすり抜ける)", "ON (ブロックに当たる)", "ON (ブロックに当たると即死)", "",
}};
constexpr std::array<const char*, 4> g_InvincibleLabels{{
    "OFF", "ON (ショットが当たる)", "ON (ショットがすり抜ける)", "",
}};
constexpr std::array<const char*, 3> g_CharaOffOnLabels{{"OFF", "ON", ""}};
constexpr std::array<const char*, 11> g_GiantLabels{{
    "しない", "×4", "×9", "×16", "×25", "×36", "×49", "×64", "×81", "×100", "",
}};
// Without しない the sizes move down by one: ×9 is 1 here and 2 in g_GiantLabels.
constexpr std::array<const char*, 10> g_GiantSizeLabels{{
    "×4", "×9", "×16", "×25", "×36", "×49", "×64", "×81", "×100", "",
}};
constexpr std::array<const char*, 6> g_SightShapeLabels{{
    "画面内全て", "キャラを中心とした円形", "キャラの前方に円形", "キャラを中心とした正方形", "キャラの前方に正方形",
    "",
}};
constexpr std::array<const char*, 5> g_HitAreaLabels{{
    "キャラ対キャラの当たり判定範囲（推奨）", "キャラ対ショットの当たり判定範囲", "ショット対キャラの当たり判定範囲",
    "32×32", "",
}};
constexpr std::array<const char*, 5> g_ScreenTestLabels{{
    "画面内", "X座標のみ画面内", "Y座標のみ画面内", "全範囲", "",
}};
// Code 1 latches: after the range or group has been true once, it holds for good. Code 2 needs
// both to be false.
constexpr std::array<const char*, 4> g_RangeGroupLabels{{
    "範囲かグループが真なら成立", "一度範囲かグループが真になると、以後無条件で成立", "範囲とグループが偽なら成立",
    "",
}};

// --- Item definitions.

constexpr std::array<const char*, 4> g_ItemPickupLabels{{"1回だけ取れる", "何回でも取れる", "取れない", ""}};

// --- Stage settings.

constexpr std::array<const char*, 3> g_ScrollModeLabels{{"主人公の位置に合わせてスクロール", "オートスクロール", ""}};
constexpr std::array<const char*, 3> g_ResizeHorzLabels{{
    "右方向へ拡張（または右を削除）", "左方向へ拡張（または左を削除）", "",
}};
constexpr std::array<const char*, 3> g_ResizeVertLabels{{
    "下方向へ拡張（または下を削除）", "上方向へ拡張（または上を削除）", "",
}};
// The levels appear twice. Positions 0 to 9 limit the speed to 60 times the level; 10 to 18 repeat
// levels 1 to 9 with a fixed limit of 600. Level 3 is thus 2 (limit 180) or 12 (limit 600), and
// level 10 needs no second entry because its limit is 600 already.
constexpr std::array<const char*, 20> g_SpeedLevelLabels{{
    "レベル1 (速度制限=60)", "レベル2 (速度制限=120)", "レベル3 (速度制限=180)", "レベル4 (速度制限=240)",
    "レベル5 (速度制限=300)", "レベル6 (速度制限=360)", "レベル7 (速度制限=420)", "レベル8 (速度制限=480)",
    "レベル9 (速度制限=540)", "レベル10 (速度制限=600)", "レベル1 (速度制限=600)", "レベル2 (速度制限=600)",
    "レベル3 (速度制限=600)", "レベル4 (速度制限=600)", "レベル5 (速度制限=600)", "レベル6 (速度制限=600)",
    "レベル7 (速度制限=600)", "レベル8 (速度制限=600)", "レベル9 (速度制限=600)", "",
}};
// Code 0 follows the hit level; code n from 1 to 5 covers speeds up to 60 times n, so 3 gives 180.
constexpr std::array<const char*, 7> g_HitLevelLabels{{
    "最大 (当たり判定レベルと同じ)", "1 (対応速度=60)", "2 (対応速度=最大120)", "3 (対応速度=最大180)",
    "4 (対応速度=最大240)", "5 (対応速度=最大300)", "",
}};
constexpr std::array<const char*, 3> g_VertPlaceLabels{{"中央", "下", ""}};
constexpr std::array<const char*, 3> g_VertPlaceShortLabels{{"中", "下", ""}};
constexpr std::array<const char*, 4> g_FrameDisplayLabels{{"表示しない", "表示する", "枠のみ表示", ""}};
constexpr std::array<const char*, 9> g_ColourLabels{{"赤", "緑", "青", "黄", "赤紫", "青紫", "黒", "虹", ""}};
constexpr std::array<const char*, 3> g_OrientationLabels{{"水平方向", "垂直方向", ""}};

// --- World map.

constexpr std::array<const char*, 4> g_WorldCellLabels{{"ワールド", "道", "壁", ""}};
constexpr std::array<const char*, 4> g_AfterLastWorldLabels{{"しない", "2周目へ突入", "タイトルへ戻る", ""}};

// --- Sword types.

constexpr std::array<const char*, 5> g_SwordDirLabels{{"前", "後", "上", "下", ""}};

// --- Display and colours.

constexpr std::array<const char*, 3> g_ColourFormatLabels{{
    "256色(8bit) カラーパレットあり", "1677万色(24bit) カラーパレットなし", "",
}};
constexpr std::array<const char*, 4> g_ColourDepthLabels{{"32bit(1677万色)", "16bit(32768色)", "8bit(256色)", ""}};
// Drops only the last depth, so codes 0 and 1 match g_ColourDepthLabels.
constexpr std::array<const char*, 3> g_ColourDepthNo8Labels{{"32bit(1677万色)", "16bit(32768色)", ""}};
// Not g_ColourLabels with なし in front: white and black come before red, so 赤 is 3 here and 0
// there.
constexpr std::array<const char*, 11> g_NoneOrColourLabels{{
    "なし", "白", "黒", "赤", "緑", "青", "黄", "赤紫", "青紫", "4色", "",
}};
// clang-format on
