/*
 * Supplies the display texts for the choices of conditions, flows, commands and statuses, one
 * constant array per choice. A label's position is its code: the movement commands test codes in
 * the same order as the labels for directions, turns and coordinate modes. Inserting or reordering
 * labels therefore changes what a code is shown as, while rewording one does not. Several tables
 * are variants of one choice and agree on some positions only, so a code belongs to its own table.
 * The status and state tables at the end add number ranges, and the state table points into label
 * arrays defined with the settings labels.
 */
#include "flow/label_tables.h"

// clang-format off
// --- Conditions.

constexpr std::array<const char*, 9> g_CondKindLabels{{
    "", "コモン変数条件", "ステージ変数条件", "キャラ変数条件", "ステータス条件", "ステータス条件2",
    "ステータス条件3", "距離条件", "",
}};
constexpr std::array<const char*, 3> g_CondListModeLabels{{
    "全ての条件が真なら成立", "1つ以上の条件が真なら成立", "",
}};
constexpr std::array<const char*, 6> g_DistanceObjectLabels{{
    "主人公", "ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4", "",
}};
// These are not the codes of g_MoveDirLabels although the words recur: 前 is 1 here and 0 there.
// Positions 0 to 2 are horizontal, 3 to 5 vertical, and 6 is the circle.
constexpr std::array<const char*, 8> g_DistanceDirLabels{{"横", "前", "後", "縦", "前Y", "後Y", "円", ""}};
constexpr std::array<const char*, 3> g_DistanceSideLabels{{"以内", "外", ""}};
constexpr std::array<const char*, 4> g_TestPlayDisplayLabels{{
    "表示しない", "表示する", "テストプレイ時のみ表示", "",
}};

// --- Flows and triggers.

constexpr std::array<const char*, 28> g_FlowGroupLabels{{
    "-", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V",
    "W", "X", "Y", "Z", "",
}};
// Letters keep the positions of g_FlowGroupLabels, so D is 4 in both. Only position 0 differs: it
// reads "all" here and a dash there.
constexpr std::array<const char*, 28> g_FlowGroupAllLabels{{
    "全て", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U",
    "V", "W", "X", "Y", "Z", "",
}};
constexpr std::array<const char*, 28> g_FlowGroupLowerLabels{{
    "-", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v",
    "w", "x", "y", "z", "",
}};
// Block contact is split by side: 9 is contact in general, 10 left or right, 11 left, 12 right, 13
// above or below, 14 above, 15 below. Code 22 names no event; its label says that a flow operation
// command runs the flow.
constexpr std::array<const char*, 24> g_FlowTriggerLabels{{
    "常時", "ダメージを受けた時", "衝撃を受けた時", "死亡した時", "キャラに当たった時", "ブロックキャラに当たった時",
    "ブロックキャラに乗っている時", "ショットに当たった時", "アイテムに当たった時", "ブロックに当たった時",
    "自分の左右にブロックが当たった時", "自分の左にブロックが当たった時", "自分の右にブロックが当たった時",
    "自分の上下にブロックが当たった時", "自分の上にブロックが当たった時", "自分の下にブロックが当たった時",
    "主人公に乗られている時", "キャラに乗られている時", "アタックでダメージを与えた時", "アタックで衝撃を与えた時",
    "アタックを当てた時", "ステージ開始前", "なし（フローの操作コマンドで実行）", "",
}};

// --- Objects of commands and status terms.

constexpr std::array<const char*, 6> g_SelfTargetLabels{{
    "自分", "ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4", "",
}};
// Same texts and order as g_SelfTargetLabels, but a separate array: an edit to one does not reach
// the other.
constexpr std::array<const char*, 6> g_SelfTargetLabels2{{
    "自分", "ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4", "",
}};
// システム comes after the targets, so codes 0 to 4 mean the same as in g_SelfTargetLabels.
constexpr std::array<const char*, 7> g_SelfTargetSystemLabels{{
    "自分", "ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4", "システム", "",
}};
// Code 0 is the hero here but the character itself in g_SelfTargetLabels, while 1 to 4 agree.
// Exchanging the two tables would mislabel code 0 without any error.
constexpr std::array<const char*, 6> g_HeroTargetLabels{{
    "主人公", "ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4", "",
}};
constexpr std::array<const char*, 7> g_HeroTargetSystemLabels{{
    "主人公", "ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4", "システム", "",
}};

// --- Flow operations.

constexpr std::array<const char*, 7> g_FlowOpLabels{{"開始", "終了", "一時停止", "再開", "削除", "永久停止", ""}};
constexpr std::array<const char*, 4> g_FlowOpScopeLabels{{"このフロー", "このフロー以外全て", "指定IDのフロー", ""}};

// --- Statuses and variables.

constexpr std::array<const char*, 3> g_StatusOrVarLabels{{"ステータス", "変数", ""}};
// ステータス is 2 and 変数 is 3 here, against 0 and 1 in g_StatusOrVarLabels, because constant and random
// number come first.
constexpr std::array<const char*, 5> g_OperandSourceLabels{{"定数", "乱数", "ステータス", "変数", ""}};
constexpr std::array<const char*, 3> g_VarKindLabels{{"コモン変数", "ステージ変数", ""}};
// The base of the percentage separates codes 1 and 2: with a maximum of 200 and a current value of
// 50, 10% is 20 under code 1 and 5 under code 2.
constexpr std::array<const char*, 4> g_CalcModeLabels{{
    "通常の計算", "最大値に対する％で指定", "現在値に対する％で指定", "",
}};
constexpr std::array<const char*, 2> g_VanishStateLabels{{"ON", ""}};
// Extends g_VarKindLabels at the end, so codes 0 and 1 can be read with either table.
constexpr std::array<const char*, 4> g_VarKindCharaLabels{{"コモン変数", "ステージ変数", "キャラ変数", ""}};
// The number in the text counts from 1 and the position from 0: キャラ変数-3 is at position 2.
constexpr std::array<const char*, 9> g_CharaVarLabels{{
    "1 キャラ変数-1", "2 キャラ変数-2", "3 キャラ変数-3", "4 キャラ変数-4", "5 キャラ変数-5", "6 キャラ変数-6",
    "7 キャラ変数-7", "8 キャラ変数-8", "",
}};
// Codes 5 and 6 are easily confused: for a value of 70 and X = 20, the remainder is 10 and the
// percentage is 14.
constexpr std::array<const char*, 8> g_StatusOperatorLabels{{"＝", "＋", "－", "×", "÷", "÷ X の余り", "X ％", ""}};
// 以上 and 以下 include the compared value, より上 and より下 exclude it: 5 is 以上 5 but not より上 5. The
// opposite of 2 is therefore 5, and that of 3 is 4.
constexpr std::array<const char*, 9> g_StatusCompareLabels{{
    "である", "でない", "以上", "以下", "より上", "より下", "の倍数である", "の倍数でない", "",
}};
constexpr std::array<const char*, 3> g_CondSenseLabels{{"なら", "でないなら", ""}};

// --- Character conditions and keys.

constexpr std::array<const char*, 6> g_CharaCondLabels{{
    "左向き", "右向き", "ブロックに乗っている(ブロックキャラも含む)", "画面内にいる", "存在している", "",
}};
// Codes 0 and 1 follow g_CondListModeLabels (all, at least one); code 2 is stricter than 1 and
// fails when two keys are true.
constexpr std::array<const char*, 4> g_KeyCondModeLabels{{
    "全てのキーが真なら成立", "1つ以上のキーが真なら成立", "1つだけキーが真なら成立", "",
}};
constexpr std::array<const char*, 4> g_KeyStateLabels{{"--", "押", "離", ""}};

// --- Stage clear, messages, targets, removal and items.

constexpr std::array<const char*, 5> g_StageClearDestLabels{{
    "次のステージへ", "番号で指定", "パスで指定", "ワールドクリア", "",
}};
// Left is 0 and right is 1, as in the character's bFacingRight. The movement runs use another
// code, 1 for left and 2 for right.
constexpr std::array<const char*, 4> g_NextStageFacingLabels{{
    "左向き", "右向き", "ステージクリア時の向きと同じ", "",
}};
// Positions 1 to 3 are above, below and centre of the character itself, 4 to 6 the same three for
// the hero. The two coordinate choices are 7 and 8 here but 3 and 4 in g_PlacementLabels.
constexpr std::array<const char*, 10> g_MessagePosLabels{{
    "画面中央に表示", "自分の上に表示", "自分の下に表示", "自分の中心に表示", "主人公の上に表示", "主人公の下に表示",
    "主人公の中心に表示", "画面座標で指定", "ステージ座標で指定", "",
}};
constexpr std::array<const char*, 4> g_MessageTimeLabels{{
    "進行キーが押されるまで表示", "ステージ終了まで表示", "時間で指定", "",
}};
// The four target slots start at position 7, so ターゲット3 is 9 here and 2 in g_TargetSlotLabels.
constexpr std::array<const char*, 12> g_TargetSourceLabels{{
    "主人公", "自分", "最も近いキャラ", "キャラ（キャラIDで指定）", "親キャラ（自分を召喚したキャラ）",
    "子キャラ（最後に召喚したキャラ）", "子キャラ（条件付き。後で召喚したキャラ優先)", "ターゲット1", "ターゲット2",
    "ターゲット3", "ターゲット4", "",
}};
constexpr std::array<const char*, 4> g_TargetRangeLabels{{"全範囲（画面内のキャラ優先）", "全範囲", "画面内", ""}};
// The choice matters to later commands that read the slot: a charge with an empty slot stops,
// whereas a kept target is still aimed at.
constexpr std::array<const char*, 3> g_TargetMissLabels{{"ターゲット無し", "ターゲットを変更しない", ""}};
// Codes 4 and 5 remove the same characters and differ in the shots: 4 includes those of direct
// children, 5 starts with those of grandchildren.
constexpr std::array<const char*, 7> g_VanishKindLabels{{
    "キャラ", "ショット", "子以下のキャラ", "子のショット", "子以下のキャラと子以下のショット",
    "子以下のキャラと孫以下のショット", "",
}};
constexpr std::array<const char*, 3> g_VanishRangeLabels{{"画面内", "全範囲", ""}};
// Common is 0 and stage is 1, the reverse of g_DefPaletteLabels.
constexpr std::array<const char*, 3> g_GetItemPaletteLabels{{"コモンパレット", "ステージパレット", ""}};
constexpr std::array<const char*, 2> g_GetItemCommonLabels{{"コモンパレット", ""}};

// --- Pictures, effects and backgrounds.

constexpr std::array<const char*, 6> g_PlacementLabels{{
    "画面中央に表示", "キャラの中心に表示", "主人公の中心に表示", "画面座標で指定", "ステージ座標で指定", "",
}};
constexpr std::array<const char*, 4> g_PictureTimeLabels{{
    "進行キーが押されるまで表示", "ステージ終了まで表示", "時間で指定", "",
}};
constexpr std::array<const char*, 4> g_EffectPlaybackLabels{{"通常実行", "反転実行", "往復実行", ""}};
constexpr std::array<const char*, 4> g_BgLayerOpLabels{{"表示", "非表示", "反転(表示⇔非表示)", ""}};

// --- Movement.

constexpr std::array<const char*, 3> g_MoveGoalLabels{{"方向で指定", "目標座標で指定", ""}};
// Codes 1 to 4 measure from a target slot, which moves the goal coordinates to 5; in
// g_MoveGoalLabels they are 1.
constexpr std::array<const char*, 7> g_WarpGoalLabels{{
    "方向と距離で指定", "ターゲット1からの方向と距離で指定", "ターゲット2からの方向と距離で指定",
    "ターゲット3からの方向と距離で指定", "ターゲット4からの方向と距離で指定", "目標座標で指定", "",
}};
// Codes 2, 3 and 6 to 11 are fixed directions. 前, 後, 前Y and 後Y depend on the facing and are turned
// into fixed ones by OptionByFacing; 12 is resolved from the input.
constexpr std::array<const char*, 14> g_MoveDirLabels{{
    "前", "後", "左", "右", "前Y", "後Y", "上", "下", "左上", "左下", "右上", "右下", "入力方向", "",
}};
// The order is that of the cases in VelocityTowardTarget: start position, current position, stage,
// screen.
constexpr std::array<const char*, 5> g_CoordModeLabels{{
    "配置位置からの相対座標", "相対座標", "絶対座標", "画面座標", "",
}};
// Lacks the placement-relative mode, so each remaining mode is one lower than in
// g_CoordModeLabels: 絶対座標 is 1 here and 2 there.
constexpr std::array<const char*, 4> g_WarpCoordLabels{{"相対座標", "絶対座標", "画面座標", ""}};
// The position is the index into the character's target slots, starting with 0 for ターゲット1.
constexpr std::array<const char*, 5> g_TargetSlotLabels{{
    "ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4", "",
}};
constexpr std::array<const char*, 5> g_CircleTurnLabels{{
    "右回り", "左回り", "左向きなら右回り、右向きなら左回り", "左向きなら左回り、右向きなら右回り", "",
}};
// From 2 to 9 the codes come in pairs per target, toward then away, which TurnFacing relies on:
// code 5 gives slot (5 - 2) / 2 = 1, and being odd it faces away from ターゲット2.
constexpr std::array<const char*, 13> g_TurnLabels{{
    "左を向く", "右を向く", "ターゲット1がいる方を向く", "ターゲット1がいる方の逆を向く", "ターゲット2がいる方を向く",
    "ターゲット2がいる方の逆を向く", "ターゲット3がいる方を向く", "ターゲット3がいる方の逆を向く",
    "ターゲット4がいる方を向く", "ターゲット4がいる方の逆を向く", "最後にブロックが当たった方を向く",
    "最後にブロックが当たった方の逆を向く", "",
}};
constexpr std::array<const char*, 4> g_MoveSpecLabels{{
    "時間と速度を指定", "時間と距離を指定", "速度と距離を指定", "",
}};
constexpr std::array<const char*, 3> g_TimeOrSpeedLabels{{"時間を指定", "速度を指定", ""}};
constexpr std::array<const char*, 4> g_JumpHeightLabels{{
    "高さがキーで調節できない", "高さがキーで調節できる(主人公のみ有効)",
    "慣性移動速度に応じて高さを決定(主人公のみ有効)", "",
}};
constexpr std::array<const char*, 3> g_DistanceUnitLabels{{"(hbl)で指定", "(dot)で指定", ""}};

// --- Effects.

constexpr std::array<const char*, 17> g_CharaEffectKindLabels{{
    "破裂", "分割（横）", "分割（縦）", "波（横）", "波（縦）", "点滅", "回転A", "回転B", "回転（奥）", "円", "拡大",
    "レンズ", "色変化", "半透明", "モザイク", "ぼかし", "",
}};
// Parallel to g_CharaEffectKindLabels: the note at a position belongs to the kind at that
// position, so both must be edited together. Each note has two lines, with Direct3D on and off.
constexpr std::array<const char*, 17> g_CharaEffectNoteLabels{{
    "Direct3D有効時：\nDirect3D無効時：", "Direct3D有効時：\nDirect3D無効時：", "Direct3D有効時：\nDirect3D無効時：",
    "Direct3D有効時：やや遅い\nDirect3D無効時：やや遅い", "Direct3D有効時：やや遅い\nDirect3D無効時：やや遅い",
    "Direct3D有効時：速い\nDirect3D無効時：速い",
    "Direct3D有効時：回転Aと回転Bは同じ\nDirect3D無効時：巨大キャラには実行速度重視",
    "Direct3D有効時：回転Aと回転Bは同じ\nDirect3D無効時：やや遅い。巨大キャラには描画精度重視",
    "Direct3D有効時：\nDirect3D無効時：", "Direct3D有効時：やや遅い\nDirect3D無効時：やや遅い",
    "Direct3D有効時：\nDirect3D無効時：", "Direct3D有効時：遅過ぎ\nDirect3D無効時：遅い",
    "Direct3D有効時：\nDirect3D無効時：画面が8bit色→精度悪い、16bit色以上→やや遅い",
    "Direct3D有効時：\nDirect3D無効時：画面が8bit色→精度悪い、16bit色以上→遅過ぎ",
    "Direct3D有効時：遅い\nDirect3D無効時：画面が16bit色以上だと遅い",
    "Direct3D有効時：遅い\nDirect3D無効時：画面が16bit色以上でのみ有効。遅い", "",
}};
// Screen effects have their own numbering: 点滅 is 7 here and 5 for characters, though 円, 拡大 and レンズ
// are 9 to 11 in both.
constexpr std::array<const char*, 14> g_ScrEffectKindLabels{{
    "移動", "振動（横）", "振動（縦）", "分割（横）", "分割（縦）", "波（横）", "波（縦）", "点滅", "回転", "円",
    "拡大", "レンズ", "モザイク", "",
}};
constexpr std::array<const char*, 14> g_ScrEffectNoteLabels{{
    "Direct3D有効時：\nDirect3D無効時：", "Direct3D有効時：\nDirect3D無効時：", "Direct3D有効時：\nDirect3D無効時：",
    "Direct3D有効時：\nDirect3D無効時：", "Direct3D有効時：\nDirect3D無効時：",
    "Direct3D有効時：やや遅い\nDirect3D無効時：やや遅い", "Direct3D有効時：やや遅い\nDirect3D無効時：やや遅い",
    "Direct3D有効時：速い\nDirect3D無効時：速い", "Direct3D有効時：\nDirect3D無効時：遅い",
    "Direct3D有効時：やや遅い\nDirect3D無効時：やや遅い", "Direct3D有効時：\nDirect3D無効時：やや遅い",
    "Direct3D有効時：遅過ぎ\nDirect3D無効時：遅過ぎ",
    "Direct3D有効時：遅過ぎ\nDirect3D無効時：画面が16bit色以上だと遅過ぎ", "",
}};

// --- Item commands.

constexpr std::array<const char*, 4> g_FlowChangeOpLabels{{"追加", "変更", "削除", ""}};
// Letters sit where they do in g_FlowGroupLabels, but position 0 means deleting all groups.
constexpr std::array<const char*, 28> g_FlowChangeGroupLabels{{
    "全て削除", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T",
    "U", "V", "W", "X", "Y", "Z", "",
}};

// --- Shots and summons.

constexpr std::array<const char*, 7> g_ShotFormationLabels{{"直進A", "直進B", "拡散", "落雷", "爆発", "包囲", ""}};
constexpr std::array<const char*, 4> g_ShotAimLabels{{"ターゲット", "主人公", "自分", ""}};
// Codes 1 to 3 aim and 4 to 7 home. The two homings on a near character differ when it dies: 5
// gives up homing, 7 picks another target.
constexpr std::array<const char*, 11> g_ShotMoveLabels{{
    "直進", "主人公を狙う", "近いキャラを狙う", "ターゲットを狙う", "主人公へ誘導",
    "近いキャラへ誘導（対象死亡時、誘導を無効化）", "ターゲットへ誘導", "近いキャラへ誘導（対象死亡時、対象を変更）",
    "ウェーブ", "落下", "",
}};
constexpr std::array<const char*, 4> g_SummonBlockOpLabels{{
    "ブロックを召喚", "ブロックを消す", "ブロックがなければ召喚、ブロックがあれば消す", "",
}};
constexpr std::array<const char*, 3> g_SummonPaletteLabels{{"コモンパレット", "ステージパレット", ""}};
constexpr std::array<const char*, 2> g_SummonCommonLabels{{"コモンパレット", ""}};
constexpr std::array<const char*, 4> g_SummonSettingLabels{{
    "パレットの設定に準ずる", "使用者と同じ", "番号で指定", "",
}};

// --- Statuses and states.

// Rows: name, first range, second range, a fifth value, has a maximum status,
// seventh flag.
constexpr std::array<cStatusLabel, 15> g_CharaStatusLabels{{
    {"キャラ変数", -999999, 999999, -999999, 999999, 0, 0, 1},
    {"HP", 0, 999999, -999999, 999999, 0, 1, 1},
    {"SP", 0, 999999, -999999, 999999, 0, 1, 1},
    {"最大HP", 0, 999999, -999999, 999999, 0, 0, 1},
    {"最大SP", 0, 999999, -999999, 999999, 0, 0, 1},
    {"キャラID", 0, 99, -99, 99, 0, 0, 0},
    {"Z座標", 0, 8, -8, 8, 0, 0, 0},
    {"マーク番号", 0, 119, -121, 119, 0, 0, 0},
    {"視界範囲(hbl)", 0, 40, -40, 40, 0, 0, 1},
    {"体当たりの威力", -999999, 999999, -999999, 999999, 0, 0, 1},
    {"体当たりの衝撃", -20, 20, -20, 20, 0, 0, 1},
    {"防御力", 0, 999999, -999999, 999999, 0, 0, 1},
    {"衝撃耐性", 0, 20, -20, 20, 0, 0, 1},
    {"止まりやすさ", 0, 200, -200, 200, 0, 0, 1},
    {"倒したら獲得するスコア", -999999, 999999, -999999, 999999, 0, 0, 1},
}};

// In both ranges the upper limits agree, and the second one also reaches as far below zero: time
// is 0 to 999, then -999 to 999. The scroll speeds are signed already, so their two ranges are
// equal.
constexpr std::array<cStatusLabel, 5> g_GameStatusLabels{{
    {"時間", 0, 999, -999, 999, 0, 0, 1},
    {"横スクロール速度", -480, 480, -480, 480, 0, 0, 1},
    {"縦スクロール速度", -480, 480, -480, 480, 0, 0, 1},
    {"スコア", 0, 999999, -999999, 999999, 0, 0, 1},
    {"残り人数", 0, 99, -99, 99, 0, 0, 1},
}};

// A row hands over a label array without its length, so its value range has to fit the labels: 飛行
// runs 0 to 3 for four labels. 巨大化 starts at 1, so value n belongs to label n - 1 and to the size
// n squared: 3 is ×9, at position 2.
const std::array<cStateLabel, 7> g_CharaStateLabels{{
    cStateLabel("消滅", 0, 0, 0, g_VanishStateLabels.data()),
    cStateLabel("透明", 0, 1, 0, g_BlockOffOnLabels2.data()),
    cStateLabel("向き固定", 0, 1, 0, g_BlockOffOnLabels.data()),
    cStateLabel("飛行", 0, 3, 0, g_FlyingLabels.data()),
    cStateLabel("無敵", 0, 2, 0, g_InvincibleLabels.data()),
    cStateLabel("巨大化", 1, 10, 1, g_GiantLabels.data()),
    cStateLabel("オートスクロールとシンクロ", 0, 1, 0, g_BlockOffOnLabels.data()),
}};
// clang-format on
