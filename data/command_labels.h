// The constant tables of the flow engine that the data layer reads: the
// command kinds with their parameter counts, the parameter ranges of the
// effect, shot formation and shot movement kinds, and the font face names.
// Built at compile time, so they are ready before anything reads a data
// file, and never changed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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

// One parameter slot of an effect, shot formation or shot movement kind. A
// slot the kind does not have has an empty name and 0, 0, 0.
struct cRangeLabel {
  const char* szName;
  std::int16_t nMin;
  std::int16_t nMax;
  std::int16_t nDefault;
};

// One status with its two value ranges. The tables of this type come with
// the status vocabulary.
struct cStatusLabel {
  const char* szName;
  std::int32_t nMin1;
  std::int32_t nMax1;
  std::int32_t nMin2;
  std::int32_t nMax2;
  std::int32_t nValue5;  // 0 in every row
  std::int32_t nHasMax;  // 1 only for the statuses with a maximum status
  std::int32_t nFlag7;
};

// A setting with a range and named values: value v is named by
// vecLabels[v - nMin].
class cStateLabel {
 public:
  // Copies the labels of a table up to its first empty label.
  cStateLabel(const char* name, std::int32_t min, std::int32_t max, std::int32_t def, const char* const* labels);

  const char* szName;
  std::int32_t nMin;
  std::int32_t nMax;
  std::int32_t nDefault;
  std::vector<std::string> vecLabels;

  // The label of value v; empty outside the labels.
  const std::string& ValueLabel(std::int32_t v) const;
};

constexpr int kEffectParams = 5;
constexpr int kCharaEffectKinds = 17;  // 0 (no effect) to 16
constexpr int kScrEffectKinds = 14;    // 0 (no effect) to 13
constexpr int kShotParams = 3;
constexpr int kShotFormations = 6;
constexpr int kShotMoves = 10;

// Indexed by kind × 5 + parameter; parameter 0 of every kind is the effect's
// time in tenths of a second.
extern const std::array<cRangeLabel, kCharaEffectKinds * kEffectParams> g_CharaEffectParams;
extern const std::array<cRangeLabel, kScrEffectKinds * kEffectParams> g_ScrEffectParams;
// Indexed by formation (movement) × 3 + parameter.
extern const std::array<cRangeLabel, kShotFormations * kShotParams> g_ShotFormationParams;
extern const std::array<cRangeLabel, kShotMoves * kShotParams> g_ShotMoveParams;

// The row of one parameter; an empty one outside the table.
const cRangeLabel& CharaEffectParam(std::int32_t kind, std::int32_t param);
const cRangeLabel& ScrEffectParam(std::int32_t kind, std::int32_t param);

// Font face names; the system data's font number indexes them. An empty
// entry follows the last name.
constexpr int kFontNameCount = 122;
extern const std::array<const char*, kFontNameCount + 1> g_FontNameList;
