/*
 * Changes one number in a command's own record: the current value is read, combined with a
 * variable's value, held to a range and written back. Constant row lists, one per command kind,
 * tie a label and a range to a pair of field accessors. The getter table, the setter table and the
 * schema are all derived from these lists, so an index means the same parameter in each.
 * ApplyParamChange works through those tables, and for some indices the shot block's formation or
 * movement type replaces the schema's range. The two functions at the end feed it pending changes
 * in list order.
 */
#include "flow/param_change.h"

#include <cstddef>
#include <span>
#include <type_traits>
#include <utility>

#include "data/flow_data.h"
#include "data/save_data.h"
#include "flow/width_math.h"
#include "world/flow_run.h"
#include "world/player.h"
#include "world/world.h"

namespace {

// ---- fields ----

struct FieldAccess {
  // False means the command has no such field, and value is then left as it was. A set on the same
  // command fails in exactly the same cases.
  bool (*get)(const cFlowCommand& command, std::int32_t& value);
  bool (*set)(cFlowCommand& command, std::int32_t value);
};

// A field of one of the command's blocks (Block is &cFlowCommand::pMove or
// pShot); a block the command lacks has no field.
template <auto Block, auto Field>
bool GetBlockField(const cFlowCommand& command, std::int32_t& value) {
  const auto& block = command.*Block;
  if (!block) return false;
  value = (*block).*Field;
  return true;
}
template <auto Block, auto Field>
bool SetBlockField(cFlowCommand& command, std::int32_t value) {
  // The field is reached through a reference, so the store lands in the command's own block and
  // not in a copy.
  auto& block = command.*Block;
  if (!block) return false;
  auto& field = (*block).*Field;
  // The cast narrows to whatever type the field has, so one template serves fields of different
  // widths. decltype of a reference is itself a reference type, hence the remove_reference_t.
  field = static_cast<std::remove_reference_t<decltype(field)>>(value);
  return true;
}
// Element I of a shot block's three-value field.
template <auto Field, int I>
bool GetShotElement(const cFlowCommand& command, std::int32_t& value) {
  if (!command.pShot) return false;
  value = ((*command.pShot).*Field)[I];
  return true;
}
template <auto Field, int I>
bool SetShotElement(cFlowCommand& command, std::int32_t value) {
  if (!command.pShot) return false;
  ((*command.pShot).*Field)[I] = static_cast<std::int16_t>(value);
  return true;
}
// Integer parameter N; a shorter list has no such field.
template <int N>
bool GetIntParam(const cFlowCommand& command, std::int32_t& value) {
  // Parameter 13, for example, needs a list of at least 14 entries; with 13 the row exists in the
  // schema but the read fails and the change is dropped.
  if (command.vecParams.size() <= static_cast<std::size_t>(N)) return false;
  value = command.vecParams[N];
  return true;
}
template <int N>
bool SetIntParam(cFlowCommand& command, std::int32_t value) {
  if (command.vecParams.size() <= static_cast<std::size_t>(N)) return false;
  command.vecParams[N] = value;
  return true;
}

// These variable templates have static storage, so a constexpr row can hold their address, and
// rows naming the same field share one accessor pair.
template <auto Field>
constexpr FieldAccess kMove{&GetBlockField<&cFlowCommand::pMove, Field>, &SetBlockField<&cFlowCommand::pMove, Field>};
template <auto Field>
constexpr FieldAccess kShot{&GetBlockField<&cFlowCommand::pShot, Field>, &SetBlockField<&cFlowCommand::pShot, Field>};
template <auto Field, int I>
constexpr FieldAccess kShotAt{&GetShotElement<Field, I>, &SetShotElement<Field, I>};
template <int N>
constexpr FieldAccess kParam{&GetIntParam<N>, &SetIntParam<N>};

constexpr auto kFormParam = &cEdShot::nFormParam;
constexpr auto kMoveParam = &cEdShot::nMoveParam;
// An open upper bound for the formation and movement type parameters. ApplyLayoutRange replaces it
// before a result is computed, so it does not act as the real limit.
constexpr std::int32_t kIntMax = 2147483647;

// ---- the schema ----

struct ParamRow {
  cParamDesc desc;
  // Never null: each row below points at one of the accessor templates, so callers use it without
  // a test.
  const FieldAccess* field;
};

// A row's position is the index a change names in nParam. Moving or inserting a row therefore
// redirects existing changes to another field; this holds for all the lists below.
constexpr ParamRow kTargetMoveRows[] = {
    {{"目標X(bl)", -640, 640}, &kMove<&cEdMove::nTargetX_bl>},
    {{"目標X(dot)", -640, 640}, &kMove<&cEdMove::nTargetX_dot>},
    {{"目標Y(bl)", -640, 640}, &kMove<&cEdMove::nTargetY_bl>},
    {{"目標Y(dot)", -640, 640}, &kMove<&cEdMove::nTargetY_dot>},
    {{"角度", -7200, 7200}, &kMove<&cEdMove::nAngle>},
    {{"分身値による増加角度", -7200, 7200}, &kMove<&cEdMove::nAngleAdd>},
};
constexpr ParamRow kHomingRows[] = {
    {{"誘導性能の悪さ", 0, 10}, &kMove<&cEdMove::nAmount>},
    {{"分身値による増加誘導性能の悪さ", 0, 10}, &kMove<&cEdMove::nAmountAdd>},
    {{"目標X(bl)", -640, 640}, &kMove<&cEdMove::nTargetX_bl>},
    {{"目標X(dot)", -640, 640}, &kMove<&cEdMove::nTargetX_dot>},
    {{"目標Y(bl)", -640, 640}, &kMove<&cEdMove::nTargetY_bl>},
    {{"目標Y(dot)", -640, 640}, &kMove<&cEdMove::nTargetY_dot>},
};
// The formation parameters must stay at indices 2 to 4 and the movement type parameters at 15 to
// 17, because kLayoutRuns refers to them by position.
constexpr ParamRow kShotRows[] = {
    {{"グラフィック", 1, 120}, &kShot<&cEdShot::nGraphic>},
    {{"Z座標", 0, 7}, &kShot<&cEdShot::nZ>},
    {{"フォーメーション固有1", 0, kIntMax}, &kShotAt<kFormParam, 0>},
    {{"フォーメーション固有2", 0, kIntMax}, &kShotAt<kFormParam, 1>},
    {{"フォーメーション固有3", 0, kIntMax}, &kShotAt<kFormParam, 2>},
    {{"発射数", 1, 127}, &kShot<&cEdShot::nCount>},
    {{"発射数に対する分身数", 0, 20}, &kShot<&cEdShot::nCloneCount>},
    {{"角度のズレ", -7200, 7200}, &kShot<&cEdShot::nAngleShift>},
    {{"分身値による角度のズレ", -7200, 7200}, &kShot<&cEdShot::nAngleShiftAdd>},
    {{"分散角度", 0, 180}, &kShot<&cEdShot::nSpread>},
    {{"発射位置のズレX(dot)", -640, 640}, &kShot<&cEdShot::nShiftX>},
    {{"分身値による発射位置のズレX(dot)", -640, 640}, &kShot<&cEdShot::nShiftXAdd>},
    {{"発射位置のズレY(dot)", -640, 640}, &kShot<&cEdShot::nShiftY>},
    {{"分身値による発射位置のズレY(dot)", -640, 640}, &kShot<&cEdShot::nShiftYAdd>},
    {{"勢力", 0, 7}, &kShot<&cEdShot::nSide>},
    {{"移動タイプ固有1", 0, kIntMax}, &kShotAt<kMoveParam, 0>},
    {{"移動タイプ固有2", 0, kIntMax}, &kShotAt<kMoveParam, 1>},
    {{"移動タイプ固有3", 0, kIntMax}, &kShotAt<kMoveParam, 2>},
    {{"速度", -200, 200}, &kShot<&cEdShot::nSpeed>},
    {{"分身値による増加速度", -200, 200}, &kShot<&cEdShot::nSpeedAdd>},
    {{"加速度", -200, 200}, &kShot<&cEdShot::nAccel>},
    {{"分身値による増加加速度", -200, 200}, &kShot<&cEdShot::nAccelAdd>},
    {{"飛距離(hbl)", 0, 64}, &kShot<&cEdShot::nRange>},
    {{"分身値による増加飛距離", -40, 40}, &kShot<&cEdShot::nRangeAdd>},
    {{"存在時間(1/10s)", 1, 999}, &kShot<&cEdShot::nLife>},
    {{"分身値よる増加存在時間", -99, 99}, &kShot<&cEdShot::nLifeAdd>},
    {{"消滅値", 1, 9}, &kShot<&cEdShot::nVanish>},
    {{"威力", -999999, 999999}, &kShot<&cEdShot::nPower>},
    {{"衝撃", -20, 20}, &kShot<&cEdShot::nImpact>},
};
constexpr ParamRow kSwordRows[] = {
    {{"勢力", 0, 7}, &kShot<&cEdShot::nSide>},
    {{"Z座標", 0, 7}, &kShot<&cEdShot::nZ>},
    {{"威力", -999999, 999999}, &kShot<&cEdShot::nPower>},
    {{"衝撃", -20, 20}, &kShot<&cEdShot::nImpact>},
};
constexpr ParamRow kSummonBlockRows[] = {
    {{"フォーメーション固有1", 0, kIntMax}, &kShotAt<kFormParam, 0>},
    {{"フォーメーション固有2", 0, kIntMax}, &kShotAt<kFormParam, 1>},
    {{"フォーメーション固有3", 0, kIntMax}, &kShotAt<kFormParam, 2>},
    {{"数", 1, 127}, &kShot<&cEdShot::nCount>},
    {{"召喚位置のズレX(dot)", -640, 640}, &kShot<&cEdShot::nShiftX>},
    {{"召喚位置のズレY(dot)", -640, 640}, &kShot<&cEdShot::nShiftY>},
};
// The lifetime of a summoned character is kept in nRange, the field that holds the flight distance
// for a shot, and not in nLife. The item rows do the same.
constexpr ParamRow kSummonCharaRows[] = {
    {{"存在時間(1/10s)", 1, 9999}, &kShot<&cEdShot::nRange>},
    {{"勢力", 0, 7}, &kShot<&cEdShot::nSide>},
    {{"フォーメーション固有1", 0, kIntMax}, &kShotAt<kFormParam, 0>},
    {{"フォーメーション固有2", 0, kIntMax}, &kShotAt<kFormParam, 1>},
    {{"フォーメーション固有3", 0, kIntMax}, &kShotAt<kFormParam, 2>},
    {{"数", 1, 127}, &kShot<&cEdShot::nCount>},
    {{"召喚位置のズレX(dot)", -640, 640}, &kShot<&cEdShot::nShiftX>},
    {{"召喚位置のズレY(dot)", -640, 640}, &kShot<&cEdShot::nShiftY>},
};
constexpr ParamRow kSummonItemRows[] = {
    {{"存在時間(1/10s)", 1, 9999}, &kShot<&cEdShot::nRange>},
    {{"フォーメーション固有1", 0, kIntMax}, &kShotAt<kFormParam, 0>},
    {{"フォーメーション固有2", 0, kIntMax}, &kShotAt<kFormParam, 1>},
    {{"フォーメーション固有3", 0, kIntMax}, &kShotAt<kFormParam, 2>},
    {{"数", 1, 127}, &kShot<&cEdShot::nCount>},
    {{"召喚位置のズレX(dot)", -640, 640}, &kShot<&cEdShot::nShiftX>},
    {{"召喚位置のズレY(dot)", -640, 640}, &kShot<&cEdShot::nShiftY>},
};
// Row order is not parameter order: index 1 here reaches integer parameter 6, while index 3
// reaches integer parameter 3.
constexpr ParamRow kStageClearRows[] = {
    {{"次のステージの番号", 1, 99}, &kParam<1>},
    {{"次のステージの初期位置X(bl)", 0, 999}, &kParam<6>},
    {{"次のステージの初期位置Y(bl)", 0, 999}, &kParam<7>},
    {{"クリア後のワールドマップの位置X", 0, 999}, &kParam<3>},
    {{"クリア後のワールドマップの位置Y", 0, 999}, &kParam<4>},
};
constexpr ParamRow kMessageRows[] = {
    {{"メッセージID", 0, 999}, &kParam<13>},
    {{"座標X(bl)", 0, 20}, &kParam<1>},
    {{"座標Y(bl)", 0, 15}, &kParam<2>},
    {{"表示位置のズレX(dot)", -999, 999}, &kParam<3>},
    {{"表示位置のズレY(dot)", -999, 999}, &kParam<4>},
};
// The target rows are ordered differently from the movement lists. Index 3 is the Y target in
// blocks here, but the Y target in dots in kTargetMoveRows.
constexpr ParamRow kWarpRows[] = {
    {{"距離(hbl)", 0, 64}, &kMove<&cEdMove::nDistance>},
    {{"分身値による増加距離(hbl)", -40, 40}, &kMove<&cEdMove::nDistanceAdd>},
    {{"目標X(bl)", -640, 640}, &kMove<&cEdMove::nTargetX_bl>},
    {{"目標Y(bl)", -640, 640}, &kMove<&cEdMove::nTargetY_bl>},
    {{"目標Xのズレ(dot)", -640, 640}, &kMove<&cEdMove::nTargetX_dot>},
    {{"目標Yのズレ(dot)", -640, 640}, &kMove<&cEdMove::nTargetY_dot>},
};
constexpr ParamRow kSetTargetRows[] = {
    {{"対象勢力", 0, 7}, &kParam<2>},
    {{"対象キャラID", 0, 99}, &kParam<10>},
    {{"キャラ変数と比較する数値", -999999, 999999}, &kParam<13>},
};
constexpr ParamRow kStatusRows[] = {
    {{"乱数の最小値", -999999, 999999}, &kParam<8>},
    {{"乱数の最大値", -999999, 999999}, &kParam<9>},
};
constexpr ParamRow kVanishRows[] = {
    {{"対象勢力", 0, 7}, &kParam<1>},
};
constexpr ParamRow kGraphicRows[] = {
    {{"グラフィック", 1, 119}, &kParam<1>},
    {{"ズレ", -999, 999}, &kParam<2>},
};
constexpr ParamRow kEffectRows[] = {
    {{"座標X(bl)", 0, 511}, &kParam<2>},
    {{"座標Y(bl)", 0, 511}, &kParam<3>},
    {{"表示位置のズレX(dot)", -999, 999}, &kParam<4>},
    {{"表示位置のズレY(dot)", -999, 999}, &kParam<5>},
    {{"表示倍率(%)", 1, 1000}, &kParam<6>},
};
// The scale is integer parameter 7 here but 6 in the effect rows, so the two lists cannot share
// rows.
constexpr ParamRow kPictureRows[] = {
    {{"ピクチャーID", 0, 999}, &kParam<13>},
    {{"座標X(bl)", 0, 511}, &kParam<2>},
    {{"座標Y(bl)", 0, 511}, &kParam<3>},
    {{"表示位置のズレX(dot)", -999, 999}, &kParam<4>},
    {{"表示位置のズレY(dot)", -999, 999}, &kParam<5>},
    {{"表示倍率(%)", 1, 1000}, &kParam<7>},
};
constexpr ParamRow kScreenColourRows[] = {
    {{"R", 0, 255}, &kParam<0>},
    {{"G", 0, 255}, &kParam<1>},
    {{"B", 0, 255}, &kParam<2>},
    {{"%", 0, 100}, &kParam<3>},
};
constexpr ParamRow kBackgroundRows[] = {
    {{"背景番号", 1, 8}, &kParam<0>},
};

using RowSpan = std::span<const ParamRow>;

// Kinds not assigned here keep an empty span, which later gives them null accessors and an empty
// schema list. The spans only view the arrays above and own nothing.
constexpr std::array<RowSpan, kCharaCmdKinds> MakeKindRows() {
  std::array<RowSpan, kCharaCmdKinds> rows{};
  rows[2] = kTargetMoveRows;  // 直線移動
  rows[5] = kTargetMoveRows;  // 突撃移動
  rows[6] = kHomingRows;      // 誘導移動
  rows[kCmdShot] = kShotRows;
  rows[kCmdSword] = kSwordRows;
  rows[kCmdSummonBlock] = kSummonBlockRows;
  rows[kCmdSummonChara] = kSummonCharaRows;
  rows[kCmdSummonItem] = kSummonItemRows;
  rows[kCmdStageClear] = kStageClearRows;
  rows[kCmdMessage] = kMessageRows;
  rows[kCmdWarp] = kWarpRows;
  rows[kCmdSetTarget] = kSetTargetRows;
  rows[kCmdStatus] = kStatusRows;
  rows[kCmdVanish] = kVanishRows;
  rows[kCmdGraphic] = kGraphicRows;
  rows[kCmdEffect] = kEffectRows;
  rows[kCmdPicture] = kPictureRows;
  rows[33] = kScreenColourRows;  // 画面の色を変更
  rows[34] = kBackgroundRows;    // 背景の変更
  return rows;
}
// Has to be a compile-time constant, since the table builders below test each entry for emptiness
// during constant evaluation.
constexpr std::array<RowSpan, kCharaCmdKinds> kKindRows = MakeKindRows();

// 地上折り返し移動, 円移動 and 画面外回避移動: accessors that address nothing.
constexpr bool IsEmptyOpKind(std::size_t kind) { return kind == 3 || kind == 4 || kind == 7; }

// ---- accessor tables ----

bool GetNothing(std::int32_t&, int, const cFlowCommand&) { return false; }
bool SetNothing(std::int32_t, int, cFlowCommand&) { return false; }

// Gives null for an index outside the kind's list. The negative test comes before the cast, which
// would otherwise turn -1 into a huge unsigned number. The kind itself is not checked and must be
// below kCharaCmdKinds.
const ParamRow* RowOf(std::size_t kind, int index) {
  const RowSpan rows = kKindRows[kind];
  if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) return nullptr;
  return &rows[static_cast<std::size_t>(index)];
}

// The accessor signature carries an index but no kind, so the kind is built into the function: one
// instance per table entry.
template <std::size_t K>
bool GetOfKind(std::int32_t& value, int index, const cFlowCommand& command) {
  const ParamRow* row = RowOf(K, index);
  return row && row->field->get(command, value);
}
template <std::size_t K>
bool SetOfKind(std::int32_t value, int index, cFlowCommand& command) {
  const ParamRow* row = RowOf(K, index);
  return row && row->field->set(command, value);
}

template <std::size_t... K>
constexpr std::array<ParamGetter, kCharaCmdKinds> MakeGetTable(std::index_sequence<K...>) {
  // The empty-operation test must come first. Those kinds have no rows either, so the second test
  // alone would give them null instead of GetNothing.
  return {{(IsEmptyOpKind(K) ? &GetNothing : kKindRows[K].empty() ? nullptr : &GetOfKind<K>)...}};
}
template <std::size_t... K>
constexpr std::array<ParamSetter, kCharaCmdKinds> MakeSetTable(std::index_sequence<K...>) {
  return {{(IsEmptyOpKind(K) ? &SetNothing : kKindRows[K].empty() ? nullptr : &SetOfKind<K>)...}};
}

// ---- ranges by layout ----

// A run of parameters whose range comes from the shot block's formation
// (or, for a shot's movement parameters, its movement type).
struct LayoutRun {
  std::int32_t nKind;
  std::int32_t nFirst;
  bool bMoveType;
};
// Each entry gives the index of the first of kShotParams consecutive rows. A shot has two runs,
// one ranged by formation and one by movement type.
constexpr LayoutRun kLayoutRuns[] = {
    {kCmdShot, 2, false},       {kCmdSummonChara, 2, false}, {kCmdSummonBlock, 0, false},
    {kCmdSummonItem, 1, false}, {kCmdShot, 15, true},
};

// The table is flat, with kShotParams entries per layout, so parameter j of a layout is at layout
// * kShotParams + j. The product is taken in 64 bits so that an extreme layout number fails the
// bounds test instead of overflowing.
template <std::size_t N>
const cRangeLabel* LayoutRow(const std::array<cRangeLabel, N>& table, std::int32_t layout, std::int32_t j) {
  const std::int64_t row = static_cast<std::int64_t>(layout) * kShotParams + j;
  if (row < 0 || row >= static_cast<std::int64_t>(N)) return nullptr;
  return &table[static_cast<std::size_t>(row)];
}

// A row without a label, or outside the table, allows only 0.
void ApplyLayoutRange(const cFlowCommand& command, std::int32_t kind, std::int32_t index, std::int32_t& min,
                      std::int32_t& max) {
  if (!command.pShot) return;
  for (const LayoutRun& run : kLayoutRuns) {
    const std::int32_t j = index - run.nFirst;
    // Index 16 of a shot, for example, gives j = 1 in the run starting at 15, and so takes the
    // second range of the shot's movement type.
    if (run.nKind != kind || j < 0 || j >= kShotParams) continue;
    const cRangeLabel* row = run.bMoveType ? LayoutRow(g_ShotMoveParams, command.pShot->nMoveType, j)
                                           : LayoutRow(g_ShotFormationParams, command.pShot->nFormation, j);
    const bool labelled = row && row->szName && row->szName[0] != '\0';
    // With the range 0 to 0 a parameter the layout does not use can only end up as 0. An index in
    // no run leaves min and max as the caller set them.
    min = labelled ? row->nMin : 0;
    max = labelled ? row->nMax : 0;
    return;
  }
}

// ---- operands ----

enum OperandSource { kCommonVar = 0, kStageVar = 1, kCharaVar = 2 };

// Returns a pointer so that a missing variable can be told apart from one that holds 0. It points
// into the live list and is good only until that list is resized.
const std::int32_t* VarIn(const std::vector<std::int32_t>& vars, std::int32_t number, std::int32_t first) {
  if (number < first || static_cast<std::size_t>(number) >= vars.size()) return nullptr;
  return &vars[static_cast<std::size_t>(number)];
}

// Common and stage variables are numbered from 1, so number 0 names nothing there, while character
// variables start at 0. Without save data a common variable has no value and the change is
// dropped.
const std::int32_t* OperandVar(const World& world, const cParamChange& change, const cCharaBase& chara) {
  switch (change.nSource) {
    case kCommonVar:
      return world.m_Sources.pSave ? VarIn(world.m_Sources.pSave->vecCommonVars, change.nValue, 1) : nullptr;
    case kStageVar: return VarIn(world.m_StageVars, change.nValue, 1);
    case kCharaVar: return VarIn(chara.m_CharaVars, change.nValue, 0);
    default: return nullptr;
  }
}

// The kind a change must name to reach the command, or -1 when no change
// can: an unknown kind or one whose accessors address nothing.
std::int32_t ChangeableKind(const cFlowCommand& command) {
  const std::int32_t kind = command.CharaKind();
  if (kind < 0 || kind >= kCharaCmdKinds) return -1;
  const auto k = static_cast<std::size_t>(kind);
  // Both tests are needed: the empty-operation kinds have a non-null setter, and kinds without
  // rows have a null one that must not be called.
  if (IsEmptyOpKind(k) || !g_ParamSetTable[k]) return -1;
  return kind;
}

}  // namespace

// Constant initialisation makes both tables usable even while other static objects are still being
// constructed.
constinit const std::array<ParamGetter, kCharaCmdKinds> g_ParamGetTable =
    MakeGetTable(std::make_index_sequence<kCharaCmdKinds>{});
constinit const std::array<ParamSetter, kCharaCmdKinds> g_ParamSetTable =
    MakeSetTable(std::make_index_sequence<kCharaCmdKinds>{});

// Copies the descriptions in row order, which keeps a schema index in step with the accessor
// tables.
cParamSchema BuildParamSchema() {
  cParamSchema schema(kCharaCmdKinds);
  for (std::size_t k = 0; k < schema.size(); ++k)
    for (const ParamRow& row : kKindRows[k]) schema[k].push_back(row.desc);
  return schema;
}

// Holds vectors, so it is filled at run time during static initialisation, unlike the accessor
// tables. Another file's static initialiser cannot count on it being ready.
const cParamSchema g_ParamSchema = BuildParamSchema();

void ApplyParamChange(World& world, cFlowCommand& command, const cParamChange& change, cCharaBase& chara) {
  // Everything that can reject the change is tested before the getter runs.
  const std::int32_t kind = ChangeableKind(command);
  // Lists are mixed: a change aimed at another kind is passed over here, without any effect on the
  // command.
  if (kind < 0 || change.nKind != kind) return;
  const auto k = static_cast<std::size_t>(kind);
  const std::vector<cParamDesc>& descs = g_ParamSchema[k];
  if (change.nParam < 0 || static_cast<std::size_t>(change.nParam) >= descs.size()) return;
  if (change.nSource < kCommonVar || change.nSource > kCharaVar) return;

  std::int32_t cur = 0;
  // Fails when the command lacks the block or its parameter list is too short. The table entry
  // cannot be null here, since ChangeableKind tested the setter and both tables are built by the
  // same conditions.
  if (!g_ParamGetTable[k](cur, change.nParam, command)) return;
  const std::int32_t* operand = OperandVar(world, change, chara);
  if (!operand) return;
  std::int32_t min = descs[static_cast<std::size_t>(change.nParam)].min;
  std::int32_t max = descs[static_cast<std::size_t>(change.nParam)].max;
  // Must come before the operator, which takes the final range.
  ApplyLayoutRange(command, kind, change.nParam, min, max);
  // With the graphic range 1 to 120, a computed 125 is stored as 120.
  const std::int32_t result = ApplyOperator(cur, *operand, change.nOp, min, max, Width::k32);
  // The result needs no check: the getter has just succeeded for the same index and command, and
  // the setter has the same conditions.
  g_ParamSetTable[k](result, change.nParam, command);
}

// Each change reads what the previous one stored, so changes to the same parameter build on each
// other: a speed of 10 raised by 5 twice ends at 20. Order matters too, because the range is
// applied after every step. Formation and movement type are not in the schema, so the layout
// ranges stay fixed throughout the list.
void ApplyFlowParamChanges(World& world, cFlowCommand& command, cCharaBase& chara, cFlowRun& run) {
  for (const cParamChange& change : run.vecParamChanges) ApplyParamChange(world, command, change, chara);
}

// The player is both the owner of the list and the character whose variables supply the operands.
void ApplyItemParamChanges(World& world, cFlowCommand& command, cPlayer& player) {
  for (const cParamChange& change : player.m_ParamChanges) ApplyParamChange(world, command, change, player);
}
