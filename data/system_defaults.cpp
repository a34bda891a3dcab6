// The complete default project setting: what a new project starts with and
// what an old file keeps wherever its version lacks a value and no upgrade
// step sets one.
#include "data/system_data.h"

#include <initializer_list>
#include <iterator>

namespace {

struct StatusDefault {
  std::int32_t digits;
  const char* label;
};

// Total score, stage score, HP gauge, SP gauge, lives.
const StatusDefault kDefaultStatus[] = {
    {4, "スコア"}, {3, "スコア"}, {0, "HP"}, {0, "SP"}, {2, "人"},
};

const char* const kTitleMenu[] = {
    "はじめから", "つづきから", "チャレンジ", "フリー", "リプレイ", "オプション", "しゅうりょう",
};
const char* const kMapMenu[] = {"セーブ", "オートセーブ", "もどる", "タイトルへ"};
const char* const kOptionMenu[] = {"BGM", "SE", "ランキング登録", "ランキング登録名", "もどる"};

const char* const kDefaultModeNames[] = {
    "手動登録（登録名入力）",
    "手動登録（登録名固定）",
    "自動登録（登録名入力）",
    "自動登録（登録名固定）",
};

// Addressed by number by the screens that show them.
const char* const kDefaultTexts[] = {
    "ワールド",
    "ステージ",
    "スコア",
    "ハイスコア",
    "トータルスコア",
    "スコア",
    "残り時間",
    "クリア時間",
    "残りHP",
    "残りSP",
    "ステージに挑む",
    "やっぱりやめる",
    "セーブする",
    "やっぱりやめる",
    "オートセーブＯＮ",
    "オートセーブＯＦＦ",
    "保存先が不明です！一度は「セーブ」して下さい！",
    "タイトルへ戻る",
    "やっぱりやめる",
    "しゅうりょう",
    "つづける",
    "リトライ",
    "マップへ戻る",
    "リトライ",
    "マップへ戻る",
    "Vキーでジャンルの切り替え",
    "スペースキーでタイトルへ戻る",
    "スペースキーで終了",
    "F3キーでランキングへ登録",
};
static_assert(std::size(kDefaultTexts) == cSystemData::kSystemTexts);

// The carried groups a new project keeps from stage to stage, and the ones
// a carry-over reset clears.
const std::size_t kCarriedGroups[] = {0, 1, 13, 14, 16, 17, 19, 20, 21};
const std::size_t kResetGroups[] = {11, 12};

template <std::size_t N>
std::vector<cCmdEntry> Menu(const char* const (&captions)[N]) {
  std::vector<cCmdEntry> menu;
  for (const char* caption : captions) menu.emplace_back(caption);
  return menu;
}

template <std::size_t N>
std::vector<std::uint8_t> Flags(const std::size_t (&set)[N]) {
  std::vector<std::uint8_t> flags(cSystemData::kCarryGroups, 0);
  for (std::size_t i : set) flags[i] = 1;
  return flags;
}

}  // namespace

void cSystemData::SetDefaults() {
  nExtendScore = 100;
  nFontFace = 60;  // "ＭＳ Ｐゴシック"
  nChallengeStages = 40;
  nPaletteAnimeSpeed = 16;
  nDDDepthChoice = 2;
  for (std::int32_t cSystemData::*flag :
       {&cSystemData::bHideStageOnPause, &cSystemData::bReplaySave, &cSystemData::bTitleMenuCentred,
        &cSystemData::bStoryKeepLives, &cSystemData::bStoryContinue, &cSystemData::bMapShowLives,
        &cSystemData::bChallengeFixedCount, &cSystemData::bMapShowPointScore, &cSystemData::bMapMenuShowTotal,
        &cSystemData::bStoryRestoreOnRetry, &cSystemData::bStoryPauseRetry, &cSystemData::bStoryPauseToMap,
        &cSystemData::bSelectShowScore, &cSystemData::bSelectShowTotal, &cSystemData::bChallengeRestoreOnRetry,
        &cSystemData::bChallengePauseRetry, &cSystemData::bFreeRestoreOnRetry})
    this->*flag = 1;

  vecCarryFlags = Flags(kCarriedGroups);
  vecCarryResetFlags = Flags(kResetGroups);

  vecStatusItems.clear();
  for (const StatusDefault& s : kDefaultStatus) {
    cSysMenuItem& item = vecStatusItems.emplace_back();
    item.bShow = 1;
    item.bIcon = 1;
    item.nDigits = s.digits;
    item.strLabel = s.label;
  }

  vecModeLives = {5, 5, 5, 99};
  vecModeInfiniteLives = {1, 1, 1, 1};
  vecModes.assign(kPlayModes, cSysModeEntry());
  for (std::size_t mode = 0; mode < 3; ++mode) {  // replay playback keeps no rankings
    vecModes[mode].bRanking = 1;
    vecModes[mode].vecRankingKinds.assign(cSysModeEntry::kRankingKinds, 1);
  }

  g_SystemTexts.assign(std::begin(kDefaultTexts), std::end(kDefaultTexts));
  vecSystemSoundFiles.assign(kSystemSounds, std::string());
  vecSituationBgm.assign(kSituations, 0);
  vecSituationBgmLoop.assign(kSituations, 1);

  vecTitleMenu = Menu(kTitleMenu);
  vecMapMenu = Menu(kMapMenu);
  vecOptionMenu = Menu(kOptionMenu);
  vecRankingModeNames.assign(std::begin(kDefaultModeNames), std::end(kDefaultModeNames));
  vecIniKeys = DefaultIniKeys();
}
