// The constant tables of the flow engine that the data layer reads: the
// command kinds with their parameter counts, the effect parameter
// descriptions and the font face names. Built at compile time, so they are
// ready before anything reads a data file, and never changed.
#pragma once

#include <array>
#include <cstdint>

// One command kind: its name and the number of integer parameters a command
// of that kind carries.
struct cCommandLabel {
  const char* szName;
  std::int32_t nParams;
};

constexpr int kCharaCmdKinds = 40;
constexpr int kItemCmdKinds = 25;
// Item kind k (k >= 2) is character kind k + 15.
constexpr int kItemKindOffset = 15;

// Character command kinds, in the numbering of the current data version.
enum CharaCmd : std::int8_t {
  kCmdNone = 0,
  kCmdWait = 1,
  kCmdCharge = 5,  // 突撃移動
  kCmdTurn = 9,
  kCmdJump = 10,
  kCmdShot = 11,
  kCmdSword = 12,
  kCmdSummonBlock = 13,
  kCmdSummonChara = 14,
  kCmdSummonItem = 15,
  kCmdFlowOp = 16,
  kCmdStageClear = 17,
  kCmdMessage = 19,
  kCmdWarp = 20,
  kCmdSetTarget = 21,
  kCmdStatus = 22,
  kCmdStatus2 = 23,
  kCmdVanish = 24,
  kCmdGetItem = 25,
  kCmdGraphic = 26,
  kCmdAnimeSet = 27,
  kCmdAnime = 28,
  kCmdEffect = 29,
  kCmdCharaEffect = 30,
  kCmdScrEffect = 31,
  kCmdPicture = 32,
  kCmdSound = 35,
  kCmdBgm = 36,
  kCmdCode = 37,
  kCmdArrange = 38,
  kCmdLoop = 39,
};

constexpr std::int8_t kItemCmdChangeFlow = 1;  // フローの変更, items only

extern const std::array<cCommandLabel, kCharaCmdKinds> g_CmdNames;
extern const std::array<cCommandLabel, kItemCmdKinds> g_ItemCmdNames;

// Family 0 character commands, 1 item commands.
bool IsKnownCommand(std::int32_t family, std::int32_t kind);
// The parameter count of a known kind; 0 for anything else.
std::int32_t CommandParamCount(std::int32_t family, std::int32_t kind);

// One parameter of a character or screen effect kind.
struct EffectParamDesc {
  const char* szLabel = "";
  std::int32_t nMin = 0;
  std::int32_t nMax = 0;
  std::int32_t nDefault = 0;
};

constexpr int kEffectParams = 5;
constexpr int kCharaEffectKinds = 17;  // 0 (no effect) to 16
constexpr int kScrEffectKinds = 14;    // 0 (no effect) to 13

// Indexed by kind × 5 + parameter; parameter 0 of every kind is the effect's
// time in tenths of a second.
extern const std::array<EffectParamDesc, kCharaEffectKinds * kEffectParams> g_CharaEffectParams;
extern const std::array<EffectParamDesc, kScrEffectKinds * kEffectParams> g_ScrEffectParams;

// The description of one parameter; an all-zero one outside the table.
const EffectParamDesc& CharaEffectParam(std::int32_t kind, std::int32_t param);
const EffectParamDesc& ScrEffectParam(std::int32_t kind, std::int32_t param);

// Font face names; the system data's font number indexes them.
constexpr int kFontNameCount = 8;
extern const std::array<const char*, kFontNameCount> g_FontNameList;
