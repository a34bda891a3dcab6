#include "data/command_labels.h"

namespace {

constexpr EffectParamDesc kNoParam{};

constexpr std::array<cCommandLabel, kItemCmdKinds> MakeItemCmdNames() {
  std::array<cCommandLabel, kItemCmdKinds> t{};
  t[0] = {"", 0};
  t[1] = {"フローの変更", 2};
  // The rest are the character commands from ステージクリア on.
  for (int k = 2; k < kItemCmdKinds; ++k) t[k] = g_CmdNames[k + kItemKindOffset];
  return t;
}

struct ParamDefault {
  int nKind;
  int nParam;
  std::int32_t nDefault;
};

template <std::size_t N, std::size_t M>
constexpr std::array<EffectParamDesc, N> MakeEffectParams(const std::array<ParamDefault, M>& defaults) {
  std::array<EffectParamDesc, N> t{};
  for (const ParamDefault& d : defaults) t[d.nKind * kEffectParams + d.nParam].nDefault = d.nDefault;
  return t;
}

// The defaults that the readers of old effect records take.
constexpr std::array<ParamDefault, 3> kCharaEffectDefaults{{{4, 4, 2}, {5, 4, 2}, {10, 3, 2}}};
constexpr std::array<ParamDefault, 3> kScrEffectDefaults{{{6, 4, 8}, {7, 4, 10}, {10, 3, 8}}};

template <std::size_t N>
const EffectParamDesc& EffectParamIn(const std::array<EffectParamDesc, N>& table, std::int32_t kind,
                                      std::int32_t param) {
  if (param < 0 || param >= kEffectParams || kind < 0) return kNoParam;
  const std::size_t i = static_cast<std::size_t>(kind) * kEffectParams + static_cast<std::size_t>(param);
  return i < N ? table[i] : kNoParam;
}

}  // namespace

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

constexpr std::array<cCommandLabel, kItemCmdKinds> g_ItemCmdNames = MakeItemCmdNames();

constexpr std::array<EffectParamDesc, kCharaEffectKinds * kEffectParams> g_CharaEffectParams =
    MakeEffectParams<kCharaEffectKinds * kEffectParams>(kCharaEffectDefaults);
constexpr std::array<EffectParamDesc, kScrEffectKinds * kEffectParams> g_ScrEffectParams =
    MakeEffectParams<kScrEffectKinds * kEffectParams>(kScrEffectDefaults);

constexpr std::array<const char*, kFontNameCount> g_FontNameList{
    "System", "Terminal", "FixedSys", "Roman", "Script", "Modern", "Small Fonts", "MS Serif",
};

bool IsKnownCommand(std::int32_t family, std::int32_t kind) {
  if (family == 0) return kind >= 0 && kind < kCharaCmdKinds;
  if (family == 1) return kind >= 0 && kind < kItemCmdKinds;
  return false;
}

std::int32_t CommandParamCount(std::int32_t family, std::int32_t kind) {
  if (!IsKnownCommand(family, kind)) return 0;
  const auto k = static_cast<std::size_t>(kind);
  return family == 0 ? g_CmdNames[k].nParams : g_ItemCmdNames[k].nParams;
}

const EffectParamDesc& CharaEffectParam(std::int32_t kind, std::int32_t param) {
  return EffectParamIn(g_CharaEffectParams, kind, param);
}

const EffectParamDesc& ScrEffectParam(std::int32_t kind, std::int32_t param) {
  return EffectParamIn(g_ScrEffectParams, kind, param);
}
