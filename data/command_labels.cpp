/*
 * Holds the names and numeric limits of commands, shot patterns and effects, with checked lookups
 * for commands and effects. The tables are flat arrays: a command kind is its own index, while an
 * effect or shot entry sits at kind times slots per kind plus slot. An unused slot still takes up
 * an entry, otherwise the following kinds would shift. cStateLabel stands apart from the tables
 * and maps consecutive values to texts.
 */
#include "data/command_labels.h"

namespace {

// A slot the kind does not have.
constexpr cRangeLabel kNone{"", 0, 0, 0};

// Item kind 2 takes the character entry for ステージクリア, which is number 17, kind 3 takes 18, and so
// on. Reordering g_CmdNames therefore changes the item names too.
constexpr std::array<cCommandLabel, kItemCmdKinds> MakeItemCmdNames() {
  std::array<cCommandLabel, kItemCmdKinds> t{};
  t[0] = {"", 0};
  // Can't be copied like the rest: the character entry just before ステージクリア is フローの操作, which has 4
  // parameters, not 2.
  t[1] = {"フローの変更", 2};
  // The rest are the character commands from ステージクリア on.
  for (int k = 2; k < kItemCmdKinds; ++k) t[k] = g_CmdNames[k + kItemKindOffset];
  return t;
}

// Each kind owns kEffectParams consecutive entries; with five, kind 4 and param 1 give entry 21. N
// comes from the table passed in, so both effect tables can use this.
template <std::size_t N>
const cRangeLabel& EffectParamIn(const std::array<cRangeLabel, N>& table, std::int32_t kind, std::int32_t param) {
  // param needs its own upper test, as the final bound can't catch it: param 5 of kind 1 would
  // give entry 10, the first slot of kind 2. Negative values must go before the casts, which would
  // make them huge.
  if (param < 0 || param >= kEffectParams || kind < 0) return kNone;
  const std::size_t i = static_cast<std::size_t>(kind) * kEffectParams + static_cast<std::size_t>(param);
  // Catches kinds past the end: kind 17 of the character effects gives 85, the size of that table.
  return i < N ? table[i] : kNone;
}

}  // namespace

// The index is the command kind and the number its parameter count: kind 16 has 4. An insertion
// would renumber the later kinds and move the range that MakeItemCmdNames copies.
constexpr std::array<cCommandLabel, kCharaCmdKinds> g_CmdNames{{
    {"", 0},
    {"ウエイト", 0},
    {"直線移動", 0},
    {"地上折り返し移動", 0},
    {"円移動", 0},
    {"突撃移動", 0},
    {"誘導移動", 0},
    {"画面外回避移動", 0},
    {"移動の無効化", 0},
    {"向き変更", 1},
    {"ジャンプ", 5},
    {"ショット", 0},
    {"ソード", 0},
    {"ブロック召喚", 0},
    {"キャラ召喚", 0},
    {"アイテム召喚", 0},
    {"フローの操作", 4},
    {"ステージクリア", 9},
    {"ゲームウエイト", 1},
    {"メッセージ", 18},
    {"ワープ", 0},
    {"ターゲットの設定", 16},
    {"ステータスの操作", 18},
    {"ステータスの操作2", 3},
    {"消滅", 3},
    {"アイテムの取得", 2},
    {"グラフィックの変更", 3},
    {"基本アニメセットの変更", 1},
    {"アニメの実行", 1},
    {"エフェクトの実行", 8},
    {"キャラエフェクトの実行", 3},
    {"画面エフェクトの実行", 3},
    {"ピクチャーの表示", 15},
    {"画面の色を変更", 8},
    {"背景の変更", 2},
    {"効果音の再生", 1},
    {"BGMの再生", 2},
    {"コードの実行", 0},
    {"アレンジ", 5},
    {"ループ", 2},
}};

// Has to follow the definition of g_CmdNames, because a compile-time initialiser can read only a
// table whose values are already known.
constexpr std::array<cCommandLabel, kItemCmdKinds> g_ItemCmdNames = MakeItemCmdNames();

// Three slots per formation, so slot 1 of formation 3 is entry 10, 列の数. The numbers are the
// lowest, highest and starting value: here 1 to 50, starting at 1.
constexpr std::array<cRangeLabel, kShotFormations * kShotParams> g_ShotFormationParams{{
    // 0 直進A
    {"間隔(hbl)", 0, 40, 0},
    kNone,
    kNone,
    // 1 直進B
    {"間隔(hbl)", 0, 40, 0},
    kNone,
    kNone,
    // 2 拡散
    {"角度", 0, 180, 30},
    kNone,
    kNone,
    // 3 落雷
    {"間隔(hbl)", 0, 40, 0},
    {"列の数", 1, 50, 1},
    {"列の間隔(hbl)", 0, 40, 0},
    // 4 爆発
    kNone,
    kNone,
    kNone,
    // 5 包囲
    {"距離(hbl)", 0, 40, 6},
    kNone,
    kNone,
}};

// The meaning of a slot depends on the move: 対象勢力 is slot 1 for move 2 but slot 2 for moves 5 and
// 7. Its range 0 to 7 equals the group numbers that cCharaData::Validate accepts.
constexpr std::array<cRangeLabel, kShotMoves * kShotParams> g_ShotMoveParams{{
    // 0 直進
    kNone,
    kNone,
    kNone,
    // 1 主人公を狙う
    {"軌道変更(hbl)", 0, 40, 0},
    kNone,
    kNone,
    // 2 近いキャラを狙う
    {"軌道変更(hbl)", 0, 40, 0},
    {"対象勢力", 0, 7, 0},
    kNone,
    // 3 ターゲットを狙う
    {"軌道変更(hbl)", 0, 40, 0},
    kNone,
    kNone,
    // 4 主人公へ誘導
    {"誘導開始(hbl)", 0, 40, 0},
    {"誘導終了(hbl)", 0, 999, 999},
    kNone,
    // 5 近いキャラへ誘導（対象死亡時、誘導を無効化）
    {"誘導開始(hbl)", 0, 40, 0},
    {"誘導終了(hbl)", 0, 999, 999},
    {"対象勢力", 0, 7, 0},
    // 6 ターゲットへ誘導
    {"誘導開始(hbl)", 0, 40, 0},
    {"誘導終了(hbl)", 0, 999, 999},
    kNone,
    // 7 近いキャラへ誘導（対象死亡時、対象を変更）
    {"誘導開始(hbl)", 0, 40, 0},
    {"誘導終了(hbl)", 0, 999, 999},
    {"対象勢力", 0, 7, 0},
    // 8 ウェーブ
    {"波の最大(hbl)", 0, 100, 4},
    {"波の速度", 0, 100, 4},
    {"開始角度", 0, 359, 0},
    // 9 落下
    {"軌道変更(hbl)", 0, 40, 0},
    kNone,
    kNone,
}};

// A start may lie above its end: 円 goes from radius 32 to 0 by default. Times count tenths of a
// second, so 5 is half a second. Angles may exceed one turn; 1440 is four turns in degrees.
constexpr std::array<cRangeLabel, kCharaEffectKinds * kEffectParams> g_CharaEffectParams{{
    // 0 (none)
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    // 1 破裂
    {"実行時間(1/10s)", 1, 9999, 5},
    {"開始位置(dot)", 0, 999, 0},
    {"終了位置(dot)", 0, 999, 32},
    kNone,
    kNone,
    // 2 分割（横）
    {"実行時間(1/10s)", 1, 9999, 5},
    {"開始位置(dot)", 0, 999, 0},
    {"終了位置(dot)", 0, 999, 32},
    {"分割数", 2, 16, 4},
    kNone,
    // 3 分割（縦）
    {"実行時間(1/10s)", 1, 9999, 5},
    {"開始位置(dot)", 0, 999, 0},
    {"終了位置(dot)", 0, 999, 32},
    {"分割数", 2, 16, 4},
    kNone,
    // 4 波（横）
    {"実行時間(1/10s)", 1, 9999, 5},
    {"開始幅(dot)", 0, 999, 0},
    {"終了幅(dot)", 0, 999, 32},
    {"波の数", 2, 16, 2},
    {"波の粗さ(dot)", 1, 4, 2},
    // 5 波（縦）
    {"実行時間(1/10s)", 1, 9999, 5},
    {"開始幅(dot)", 0, 999, 0},
    {"終了幅(dot)", 0, 999, 32},
    {"波の数", 2, 16, 2},
    {"波の粗さ(dot)", 1, 4, 2},
    // 6 点滅
    {"実行時間(1/10s)", 1, 9999, 10},
    {"点滅間隔(1/60s)", 1, 9999, 2},
    kNone,
    kNone,
    kNone,
    // 7 回転A
    {"実行時間(1/10s)", 1, 9999, 10},
    {"開始角度", 0, 9999, 0},
    {"終了角度", 0, 9999, 1440},
    kNone,
    kNone,
    // 8 回転B
    {"実行時間(1/10s)", 1, 9999, 10},
    {"開始角度", 0, 9999, 0},
    {"終了角度", 0, 9999, 1440},
    kNone,
    kNone,
    // 9 回転（奥）
    {"実行時間(1/10s)", 1, 9999, 10},
    {"開始位置(dot)", 0, 9999, 0},
    {"終了位置(dot)", 0, 9999, 256},
    kNone,
    kNone,
    // 10 円
    {"実行時間(1/10s)", 1, 9999, 5},
    {"開始半径(dot)", 0, 32, 32},
    {"終了半径(dot)", 0, 32, 0},
    {"円の粗さ(dot)", 1, 4, 2},
    kNone,
    // 11 拡大
    {"実行時間(1/10s)", 1, 9999, 10},
    {"開始幅(dot)", 0, 320, 32},
    {"終了幅(dot)", 0, 320, 64},
    kNone,
    kNone,
    // 12 レンズ
    {"実行時間(1/10s)", 1, 9999, 10},
    {"開始距離", 0, 100, 100},
    {"終了距離", 0, 100, 5},
    {"ズレX(dot)", -16, 16, 0},
    {"ズレY(dot)", -16, 16, 0},
    // 13 色変化
    {"実行時間(1/10s)", 1, 9999, 10},
    {"開始合成度", 1, 4, 1},
    {"終了合成度", 1, 4, 1},
    {"色", 16, 207, 16},
    kNone,
    // 14 半透明
    {"実行時間(1/10s)", 1, 9999, 10},
    {"点滅間隔(1/60s)", 1, 9999, 9999},
    kNone,
    kNone,
    kNone,
    // 15 モザイク
    {"実行時間(1/10s)", 1, 9999, 10},
    {"開始強度", 1, 16, 1},
    {"終了強度", 1, 16, 8},
    kNone,
    kNone,
    // 16 ぼかし
    {"実行時間(1/10s)", 1, 9999, 10},
    {"開始強度", 1, 4, 1},
    {"終了強度", 1, 4, 4},
    kNone,
    kNone,
}};

// Numbered separately from the character effects: 点滅 is 8 here and 6 there, モザイク 13 here and 15
// there. A kind looked up in the other table can get another effect's limits.
constexpr std::array<cRangeLabel, kScrEffectKinds * kEffectParams> g_ScrEffectParams{{
    // 0 (none)
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    // 1 移動
    {"実行時間(1/10s)", 1, 9999, 10},
    {"開始座標X(dot)", -640, 640, 0},
    {"開始座標Y(dot)", -480, 480, 0},
    {"終了座標X(dot)", -640, 640, 640},
    {"終了座標Y(dot)", -480, 480, 0},
    // 2 振動（横）
    {"実行時間(1/10s)", 1, 9999, 10},
    {"振動幅(dot)", 1, 640, 4},
    {"振動回数", 1, 9999, 4},
    kNone,
    kNone,
    // 3 振動（縦）
    {"実行時間(1/10s)", 1, 9999, 10},
    {"振動幅(dot)", 1, 480, 4},
    {"振動回数", 1, 9999, 4},
    kNone,
    kNone,
    // 4 分割（横）
    {"実行時間(1/10s)", 1, 9999, 10},
    {"開始位置(dot)", 0, 640, 0},
    {"終了位置(dot)", 0, 640, 640},
    {"分割数", 2, 240, 15},
    kNone,
    // 5 分割（縦）
    {"実行時間(1/10s)", 1, 9999, 10},
    {"開始位置(dot)", 0, 480, 0},
    {"終了位置(dot)", 0, 480, 480},
    {"分割数", 2, 320, 20},
    kNone,
    // 6 波（横）
    {"実行時間(1/10s)", 1, 9999, 10},
    {"開始幅(dot)", 0, 640, 0},
    {"終了幅(dot)", 0, 640, 640},
    {"波の数", 2, 240, 4},
    {"波の粗さ(dot)", 1, 48, 8},
    // 7 波（縦）
    {"実行時間(1/10s)", 1, 9999, 10},
    {"開始幅(dot)", 0, 480, 0},
    {"終了幅(dot)", 0, 480, 480},
    {"波の数", 2, 320, 4},
    {"波の粗さ(dot)", 1, 64, 10},
    // 8 点滅
    {"実行時間(1/10s)", 1, 9999, 10},
    {"点滅間隔(1/60s)", 1, 9999, 10},
    kNone,
    kNone,
    kNone,
    // 9 回転
    {"実行時間(1/10s)", 1, 9999, 10},
    {"開始角度", 0, 9999, 0},
    {"終了角度", 0, 9999, 1440},
    kNone,
    kNone,
    // 10 円
    {"実行時間(1/10s)", 1, 9999, 10},
    {"開始半径(dot)", 0, 640, 640},
    {"終了半径(dot)", 0, 640, 0},
    {"円の粗さ(dot)", 1, 48, 8},
    kNone,
    // 11 拡大
    {"実行時間(1/10s)", 1, 9999, 10},
    {"開始幅(dot)", 0, 6400, 640},
    {"終了幅(dot)", 0, 6400, 1280},
    kNone,
    kNone,
    // 12 レンズ
    {"実行時間(1/10s)", 1, 9999, 10},
    {"開始距離", 0, 1500, 1500},
    {"終了距離", 0, 1500, 5},
    {"ズレX(dot)", -320, 320, 0},
    {"ズレY(dot)", -240, 240, 0},
    // 13 モザイク
    {"実行時間(1/10s)", 1, 9999, 10},
    {"開始強度", 1, 240, 1},
    {"終了強度", 1, 240, 60},
    kNone,
    kNone,
}};

// A name's position is its number, for example 18 for Arial, so an insertion renumbers every later
// font. The extra element after the kFontNameCount names closes the list.
constexpr std::array<const char*, kFontNameCount + 1> g_FontNameList{
    // 0
    "System",
    "Terminal",
    "FixedSys",
    "Roman",
    "Script",
    "Modern",
    "Small Fonts",
    "MS Serif",
    "WST_Czec",
    "WST_Engl",
    // 10
    "WST_Fren",
    "WST_Germ",
    "WST_Ital",
    "WST_Span",
    "WST_Swed",
    "Courier",
    "MS Sans Serif",
    "Marlett",
    "Arial",
    "Arial CE",
    // 20
    "Arial CYR",
    "Arial Greek",
    "Arial TUR",
    "Arial Baltic",
    "Courier New",
    "Courier New CE",
    "Courier New CYR",
    "Courier New Greek",
    "Courier New TUR",
    "Courier New Baltic",
    // 30
    "Lucida Console",
    "Lucida Sans Unicode",
    "Times New Roman",
    "Times New Roman CE",
    "Times New Roman CYR",
    "Times New Roman Greek",
    "Times New Roman TUR",
    "Times New Roman Baltic",
    "Wingdings",
    "Symbol",
    // 40
    "Verdana",
    "Arial Black",
    "Comic Sans MS",
    "Impact",
    "Georgia",
    "Franklin Gothic Medium",
    "Palatino Linotype",
    "Tahoma",
    "Trebuchet MS",
    "Webdings",
    // 50
    "Estrangelo Edessa",
    "Gautami",
    "Latha",
    "Mangal",
    "MV Boli",
    "Raavi",
    "Shruti",
    "Tunga",
    "Sylfaen",
    "ＭＳ ゴシック",
    // 60
    "ＭＳ Ｐゴシック",
    "MS UI Gothic",
    "ＭＳ 明朝",
    "ＭＳ Ｐ明朝",
    "Microsoft Sans Serif",
    "Gulim",
    "GulimChe",
    "Dotum",
    "DotumChe",
    "Batang",
    // 70
    "BatangChe",
    "Gungsuh",
    "GungsuhChe",
    "SimSun",
    "NSimSun",
    "SimSun-PUA",
    "SimHei",
    "MingLiU",
    "PMingLiU",
    "Arial Narrow",
    // 80
    "Book Antiqua",
    "Bookman Old Style",
    "Century",
    "Century Gothic",
    "Garamond",
    "MS Outlook",
    "HGｺﾞｼｯｸE",
    "HGPｺﾞｼｯｸE",
    "HGSｺﾞｼｯｸE",
    "HG丸ｺﾞｼｯｸM-PRO",
    // 90
    "HG創英角ｺﾞｼｯｸUB",
    "HGP創英角ｺﾞｼｯｸUB",
    "HGS創英角ｺﾞｼｯｸUB",
    "HG創英角ﾎﾟｯﾌﾟ体",
    "HGP創英角ﾎﾟｯﾌﾟ体",
    "HGS創英角ﾎﾟｯﾌﾟ体",
    "HG正楷書体-PRO",
    "InMusicSym",
    "Kartika",
    "Vrinda",
    // 100
    "メイリオ",
    "MT Extra",
    "HGｺﾞｼｯｸM",
    "HGPｺﾞｼｯｸM",
    "HGSｺﾞｼｯｸM",
    "HG行書体",
    "HGP行書体",
    "HGS行書体",
    "HG教科書体",
    "HGP教科書体",
    // 110
    "HGS教科書体",
    "HG明朝B",
    "HGP明朝B",
    "HGS明朝B",
    "HG明朝E",
    "HGP明朝E",
    "HGS明朝E",
    "HG創英ﾌﾟﾚｾﾞﾝｽEB",
    "HGP創英ﾌﾟﾚｾﾞﾝｽEB",
    "HGS創英ﾌﾟﾚｾﾞﾝｽEB",
    // 120
    "OCRB",
    "Sydnie",
    "",
};

// Family 0 is the character commands and 1 the item commands; kind 0 passes in both.
bool IsKnownCommand(std::int32_t family, std::int32_t kind) {
  if (family == 0) return kind >= 0 && kind < kCharaCmdKinds;
  if (family == 1) return kind >= 0 && kind < kItemCmdKinds;
  return false;
}

// An unknown command and a known one without parameters both give 0; IsKnownCommand tells them
// apart. Kind 2 gives 0 in family 0 but 9 in family 1, where it is ステージクリア.
std::int32_t CommandParamCount(std::int32_t family, std::int32_t kind) {
  if (!IsKnownCommand(family, kind)) return 0;
  const auto k = static_cast<std::size_t>(kind);
  return family == 0 ? g_CmdNames[k].nParams : g_ItemCmdNames[k].nParams;
}

// The reference is to a table entry or the shared empty one, so it stays valid after the call.
// Kind 12 and param 3 give entry 63, ズレX.
const cRangeLabel& CharaEffectParam(std::int32_t kind, std::int32_t param) {
  return EffectParamIn(g_CharaEffectParams, kind, param);
}

// Kind 14 is already past the end here and gives the empty entry, though the character table has
// it.
const cRangeLabel& ScrEffectParam(std::int32_t kind, std::int32_t param) {
  return EffectParamIn(g_ScrEffectParams, kind, param);
}

cStateLabel::cStateLabel(const char* name, std::int32_t min, std::int32_t max, std::int32_t def,
                         const char* const* labels)
    : szName(name), nMin(min), nMax(max), nDefault(def) {
  // The list has to end with a null pointer or an empty string; a null list gives no labels. The
  // tests run in this order so that no null pointer is read through.
  for (const char* const* p = labels; p != nullptr && *p != nullptr && **p != '\0'; ++p) vecLabels.emplace_back(*p);
}

const std::string& cStateLabel::ValueLabel(std::int32_t v) const {
  // Static, so that the reference returned for a missing label outlives the call.
  static const std::string kEmpty;
  // Subtracts in 64 bits, as a v near the int32 limit minus a negative nMin would overflow 32.
  // With nMin -1, v 1 gives index 2, the third label.
  const std::int64_t i = std::int64_t{v} - nMin;
  if (i < 0 || i >= static_cast<std::int64_t>(vecLabels.size())) return kEmpty;
  return vecLabels[static_cast<std::size_t>(i)];
}
