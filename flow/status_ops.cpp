#include "flow/status_ops.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "core/checked_access.h"
#include "data/condition.h"
#include "data/flow_data.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "flow/flow_engine.h"
#include "flow/width_math.h"
#include "world/fire.h"
#include "world/world.h"

namespace {

constexpr std::int32_t kVarMin = -999999;
constexpr std::int32_t kVarMax = 999999;

// Where a status lives: one of the three widths, or nowhere. An idle place
// (no time limit, infinite lives) reads 0 and is never changed.
struct StatusPlace {
  std::int32_t* p32 = nullptr;
  std::int16_t* p16 = nullptr;
  std::int8_t* p8 = nullptr;
  bool bIdle = false;

  StatusPlace() = default;
  explicit StatusPlace(std::int32_t* p, bool idle = false) : p32(p), bIdle(idle) {}
  explicit StatusPlace(std::int16_t* p) : p16(p) {}
  explicit StatusPlace(std::int8_t* p) : p8(p) {}

  bool Exists() const { return p32 || p16 || p8; }
  Width WidthOf() const { return p8 ? Width::k8 : p16 ? Width::k16 : Width::k32; }
  std::int32_t Read() const {
    if (bIdle) return 0;
    return p32 ? *p32 : p16 ? *p16 : p8 ? *p8 : 0;
  }
  // The operator in the place's width, the operand taken in that width and,
  // with the percent flag, made that percentage of the current value.
  void Apply(std::int32_t operand, int op, bool percent, std::int32_t lo, std::int32_t hi) const {
    const Width w = WidthOf();
    operand = TruncToWidth(operand, w);
    if (percent) operand = PercentAtWidth(operand, Read(), w);
    if (p32) ApplyStatusOp(*p32, operand, op, lo, hi);
    if (p16) ApplyStatusOp16(*p16, operand, op, lo, hi);
    if (p8) ApplyStatusOp8(*p8, operand, op, lo, hi);
  }
};

// A variable of a list through the checked accessor; none in an empty list.
std::int32_t* VarPlace(std::vector<std::int32_t>& vars, int number) {
  if (vars.empty()) {
    ReportBadIndex(false, number, 0, StoredElementSize<std::int32_t>());
    return nullptr;
  }
  return &CheckedAt(vars, number);
}

// Variable kinds: 0 common, 1 stage; other kinds name none.
std::int32_t* GameVar(World& world, int kind, int number) {
  if (kind == 0) return world.m_Sources.pSave ? VarPlace(world.m_Sources.pSave->vecCommonVars, number) : nullptr;
  if (kind == 1) return VarPlace(world.m_StageVars, number);
  return nullptr;
}

// ---- the status tables ----

struct CharaStatusRow {
  std::int32_t lo, hi;  // operations
  std::int32_t condLo;  // conditions clamp into condLo..hi
  StatusPlace (*place)(cCharaBase& chara, int varNumber);
};

constexpr std::array<CharaStatusRow, kCharaStatusCount> kCharaStatuses{{
    {kVarMin, kVarMax, kVarMin, [](cCharaBase& c, int n) { return StatusPlace(VarPlace(c.m_CharaVars, n)); }},
    {0, 999999, 0, [](cCharaBase& c, int) { return StatusPlace(&c.m_nHp); }},
    {0, 999999, 0, [](cCharaBase& c, int) { return StatusPlace(&c.m_nSp); }},
    {0, 999999, 0, [](cCharaBase& c, int) { return StatusPlace(&c.m_Def.nMaxHP); }},
    {0, 999999, 0, [](cCharaBase& c, int) { return StatusPlace(&c.m_Def.nMaxSP); }},
    {0, 99, 0, [](cCharaBase& c, int) { return StatusPlace(&c.m_Def.nCharaId); }},
    {0, 7, 0, [](cCharaBase& c, int) { return StatusPlace(&c.m_Def.nZ); }},
    {0, 119, 0, [](cCharaBase& c, int) { return StatusPlace(&c.m_Def.nMark); }},
    {0, 40, 0, [](cCharaBase& c, int) { return StatusPlace(&c.m_Def.nViewRange); }},
    {-999999, 999999, -999999, [](cCharaBase& c, int) { return StatusPlace(&c.m_Def.nBodyPower); }},
    {-20, 20, -20, [](cCharaBase& c, int) { return StatusPlace(&c.m_Def.nBodyImpact); }},
    {0, 999999, 0, [](cCharaBase& c, int) { return StatusPlace(&c.m_Def.nDefence); }},
    {0, 20, 0, [](cCharaBase& c, int) { return StatusPlace(&c.m_Def.nImpactResist); }},
    {0, 200, 0, [](cCharaBase& c, int) { return StatusPlace(&c.m_Def.nStopEase); }},
    {-999999, 999999, 0, [](cCharaBase& c, int) { return StatusPlace(&c.m_Def.nScore); }},
}};

}  // namespace

void RearmScrollX(World& world) {
  if (const cStage* s = world.m_Sources.pStage)
    world.ScrollX.SetAutoScroll(s->bAutoScrollX, s->nAutoScrollSpeedX, world.m_dStepFactor);
}
void RearmScrollY(World& world) {
  if (const cStage* s = world.m_Sources.pStage)
    world.ScrollY.SetAutoScroll(s->bAutoScrollY, s->nAutoScrollSpeedY, world.m_dStepFactor);
}

namespace {

struct GameStatusRow {
  std::int32_t lo, hi;
  StatusPlace (*place)(World& world);
  void (*after)(World& world);  // once the value has changed; may be null
  bool bIdleFailsCondition;     // an idle place makes a condition on it false
};

constexpr std::array<GameStatusRow, kGameStatusCount> kGameStatuses{{
    {0, 999, [](World& w) { return StatusPlace(&w.nTimeLeft, w.bNoTimeLimit != 0); }, nullptr, false},
    {-480, 480,
     [](World& w) { return w.m_Sources.pStage ? StatusPlace(&w.m_Sources.pStage->nAutoScrollSpeedX) : StatusPlace(); },
     &RearmScrollX, false},
    {-480, 480,
     [](World& w) { return w.m_Sources.pStage ? StatusPlace(&w.m_Sources.pStage->nAutoScrollSpeedY) : StatusPlace(); },
     &RearmScrollY, false},
    {0, 999999,
     [](World& w) { return w.m_Sources.pSave ? StatusPlace(&w.m_Sources.pSave->nTotalScore) : StatusPlace(); }, nullptr,
     false},
    {0, 99,
     [](World& w) {
       cSaveData* save = w.m_Sources.pSave;
       return save ? StatusPlace(&save->nLives, save->nLives == kLivesInfinite) : StatusPlace();
     },
     nullptr, true},
}};

const CharaStatusRow* CharaRow(int status) {
  if (status < 0 || status >= kCharaStatusCount) return nullptr;
  return &kCharaStatuses[static_cast<std::size_t>(status)];
}
const GameStatusRow* GameRow(int status) {
  if (status < 0 || status >= kGameStatusCount) return nullptr;
  return &kGameStatuses[static_cast<std::size_t>(status)];
}

// ---- owners ----

// The owner a code names: the game, a character, or nothing (an empty
// target slot, or a code that names no owner).
struct Owner {
  bool bGame = false;
  cCharaBase* pChara = nullptr;
};

Owner ResolveOwner(cCharaBase& chara, int code, bool otherCodesAreSelf) {
  if (code == kStatusOwnerGame) return {true, nullptr};
  if (code >= 1 && code <= cCharaBase::kTargetSlots) {
    const auto slot = static_cast<std::size_t>(code - 1);
    return {false, slot < chara.m_Targets.size() ? chara.m_Targets[slot] : nullptr};
  }
  if (code == 0 || otherCodesAreSelf) return {false, &chara};
  return {};
}

// The view range belongs to the players only.
bool HasOwnSight(const cCharaBase& chara) { return chara.nCtrl == 0; }

// A status read as an operand (the right side of a condition, the operand
// of an operation). False when it names nothing: an empty slot, an unknown
// status, or the view range of a character that is not a player.
bool ReadOperandStatus(World& world, const Owner& owner, int status, int varNumber, std::int32_t& value) {
  if (owner.bGame) {
    const GameStatusRow* row = GameRow(status);
    if (!row) return false;
    value = row->place(world).Read();
    return true;
  }
  const CharaStatusRow* row = CharaRow(status);
  if (!owner.pChara || !row) return false;
  if (status == kStatusSight && !HasOwnSight(*owner.pChara)) return false;
  value = row->place(*owner.pChara, varNumber).Read();
  return true;
}

std::int32_t ParamOf(const cFlowCommand& command, int i) {
  const auto n = static_cast<std::size_t>(i);
  return n < command.vecParams.size() ? command.vecParams[n] : 0;
}

// ---- conditions ----
// A status condition's fields: nOpA left category (0 status, 1 variable),
// nOpB left variable kind, nOpC left owner, nOpD left status, nVarIndex left
// variable number; nOpE right source, nValue the constant, nOpF and nOpG the
// random bounds, nOpH right owner, nOpI right status, nOpJ right variable
// kind, nOpK right variable number; nCompare; nByteL the percent flag.

enum OperandSource { kSourceConstant = 0, kSourceRandom = 1, kSourceStatus = 2, kSourceVariable = 3 };

bool ConditionRight(World& world, const cCond& cond, cCharaBase& chara, std::int32_t& right) {
  switch (cond.nOpE) {
    case kSourceConstant: right = cond.nValue; return true;
    case kSourceRandom: right = WorldRandomRange(world, cond.nOpF, cond.nOpG); return true;
    case kSourceStatus: {
      const Owner owner = ResolveOwner(chara, cond.nOpH, true);
      if (!ReadOperandStatus(world, owner, cond.nOpI, cond.nOpK, right)) return false;
      // Reading the stopping status brings its per-sub-step factor up to date.
      if (owner.pChara && cond.nOpI == kStatusStopEase)
        owner.pChara->dFriction = PercentPerStep(owner.pChara->m_Def.nStopEase);
      return true;
    }
    case kSourceVariable: {
      const std::int32_t* var = GameVar(world, cond.nOpJ, cond.nOpK);
      right = var ? *var : 0;
      return true;
    }
    default: right = 0; return true;
  }
}

bool ConditionLeft(World& world, const cCond& cond, cCharaBase& chara) {
  if (cond.nOpA == 1) {
    const std::int32_t* var = GameVar(world, cond.nOpB, cond.nVarIndex);
    return var && CompareStatus(*var, 0, cond, kVarMin, kVarMax);
  }
  if (cond.nOpA != 0) return false;
  const Owner owner = ResolveOwner(chara, cond.nOpC, true);
  if (owner.bGame) {
    const GameStatusRow* row = GameRow(cond.nOpD);
    if (!row) return false;
    const StatusPlace place = row->place(world);
    if (place.bIdle && row->bIdleFailsCondition) return false;
    return CompareStatusAt(place.Read(), 0, cond, row->lo, row->hi, place.WidthOf());
  }
  const CharaStatusRow* row = CharaRow(cond.nOpD);
  if (!owner.pChara || !row) return false;
  cCharaBase& c = *owner.pChara;
  const StatusPlace place = row->place(c, cond.nVarIndex);
  // Only HP and SP have a base for a percentage; every other status compares with 0.
  const std::int32_t base = cond.nOpD == kStatusHp ? c.m_Def.nMaxHP : cond.nOpD == kStatusSp ? c.m_Def.nMaxSP : 0;
  return CompareStatusAt(place.Read(), base, cond, row->condLo, row->hi, place.WidthOf());
}

// ---- operations ----
// Integer parameters of ステータスの操作.
enum StatusOpParam {
  kPTargetCategory = 0,  // 0 status, 1 variable
  kPTargetVarKind = 1,
  kPTargetVarNumber = 2,  // also the character variable of status 0
  kPTargetOwner = 3,
  kPTargetStatus = 4,
  kPOperator = 5,
  kPSource = 6,
  kPConstant = 7,
  kPRandomMin = 8,
  kPRandomMax = 9,
  kPOperandVarKind = 10,
  kPOperandVarNumber = 11,
  kPOperandOwner = 12,
  kPOperandStatus = 13,
  kPPercent = 14,
  kPGaugeMode = 15,  // HP and SP: 0 plain, 1 percent of the maximum, 2 percent of the current value
  kPShowGauge = 16,
  kPSkipInvincible = 17,
};

// False when the operand names nothing, which ends the command.
bool OperationOperand(World& world, cCharaBase& chara, const cFlowCommand& cmd, std::int32_t& b) {
  switch (ParamOf(cmd, kPSource)) {
    case kSourceConstant: b = ParamOf(cmd, kPConstant); return true;
    case kSourceRandom: b = WorldRandomRange(world, ParamOf(cmd, kPRandomMin), ParamOf(cmd, kPRandomMax)); return true;
    case kSourceStatus:
      return ReadOperandStatus(world, ResolveOwner(chara, ParamOf(cmd, kPOperandOwner), true),
                               ParamOf(cmd, kPOperandStatus), ParamOf(cmd, kPOperandVarNumber), b);
    case kSourceVariable: {
      const std::int32_t* var = GameVar(world, ParamOf(cmd, kPOperandVarKind), ParamOf(cmd, kPOperandVarNumber));
      b = var ? *var : 0;
      return true;
    }
    default: b = 0; return true;
  }
}

void OperateVariable(World& world, const cFlowCommand& cmd, std::int32_t b) {
  std::int32_t* var = GameVar(world, ParamOf(cmd, kPTargetVarKind), ParamOf(cmd, kPTargetVarNumber));
  if (var) StatusPlace(var).Apply(b, ParamOf(cmd, kPOperator), ParamOf(cmd, kPPercent) != 0, kVarMin, kVarMax);
}

void OperateGame(World& world, const cFlowCommand& cmd, std::int32_t b) {
  const GameStatusRow* row = GameRow(ParamOf(cmd, kPTargetStatus));
  if (!row) return;
  const StatusPlace place = row->place(world);
  if (!place.Exists() || place.bIdle) return;
  place.Apply(b, ParamOf(cmd, kPOperator), ParamOf(cmd, kPPercent) != 0, row->lo, row->hi);
  if (row->after) row->after(world);
}

// HP and SP change through AddHp / AddSp by the difference the operator
// makes, so that the gauge shows it; the percent flag does not apply.
void OperateGauge(cCharaBase& t, bool hp, const cFlowCommand& cmd, std::int32_t b) {
  std::int32_t& value = hp ? t.m_nHp : t.m_nSp;
  const std::int32_t maximum = hp ? t.m_Def.nMaxHP : t.m_Def.nMaxSP;
  switch (ParamOf(cmd, kPGaugeMode)) {
    case 0: break;
    case 1: b = PercentOf(b, maximum); break;
    case 2: b = PercentOf(b, value); break;
    default: return;
  }
  std::int32_t changed = value;
  ApplyStatusOp(changed, b, ParamOf(cmd, kPOperator), 0, 999999);
  const std::int32_t delta = WrapSub(changed, value);
  const int show = ParamOf(cmd, kPShowGauge) != 0 ? 1 : 0;
  if (hp)
    t.AddHp(delta, 1, show);
  else
    t.AddSp(delta, show);
}

// What follows a change of a character status.
void AfterCharaStatus(World& world, cCharaBase& t, int status) {
  switch (status) {
    case kStatusMaxHp: t.m_nHp = std::min(t.m_nHp, t.m_Def.nMaxHP); break;
    case kStatusMaxSp: t.m_nSp = std::min(t.m_nSp, t.m_Def.nMaxSP); break;
    case kStatusSight:
      t.m_nSight = HblToDots(t.m_Def.nViewRange);
      if (!world.Players.empty()) world.Screens().RebuildViewMask(world.Hero());
      break;
    case kStatusStopEase: t.dFriction = PercentPerStep(t.m_Def.nStopEase); break;
    default: break;
  }
}

void OperateChara(FlowEngine& engine, cCharaBase& self, cCharaBase& t, const cFlowCommand& cmd, std::int32_t b) {
  if (ParamOf(cmd, kPSkipInvincible) != 0 && t.m_Def.nInvincible != 0) return;
  const int status = ParamOf(cmd, kPTargetStatus);
  const CharaStatusRow* row = CharaRow(status);
  if (!row) return;
  if (status == kStatusSight && !HasOwnSight(t)) return;
  if (status == kStatusHp || status == kStatusSp) {
    OperateGauge(t, status == kStatusHp, cmd, b);
  } else {
    const StatusPlace place = row->place(t, ParamOf(cmd, kPTargetVarNumber));
    if (!place.Exists()) return;
    place.Apply(b, ParamOf(cmd, kPOperator), ParamOf(cmd, kPPercent) != 0, row->lo, row->hi);
    AfterCharaStatus(engine.Host(), t, status);
  }
  // Another character brought to 0 HP is swept out by the play frame; the
  // running character's own death is its flows' business.
  if ((status == kStatusHp || status == kStatusMaxHp) && &t != &self && t.m_nHp < 1) engine.RequestDeadCheck();
}

}  // namespace

bool EvalStatusCondition(FlowEngine& engine, cCond& cond, cCharaBase& chara) {
  World& world = engine.Host();
  std::int32_t right = 0;
  if (!ConditionRight(world, cond, chara, right)) return false;
  cond.nValue = right;
  return ConditionLeft(world, cond, chara);
}

void ExecStatusOperation(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command) {
  World& world = engine.Host();
  std::int32_t b = 0;
  if (!OperationOperand(world, chara, command, b)) return;
  switch (ParamOf(command, kPTargetCategory)) {
    case 0: {
      const Owner owner = ResolveOwner(chara, ParamOf(command, kPTargetOwner), false);
      if (owner.bGame)
        OperateGame(world, command, b);
      else if (owner.pChara)
        OperateChara(engine, chara, *owner.pChara, command, b);
      break;
    }
    case 1: OperateVariable(world, command, b); break;
    default: break;
  }
}

void CmdStatusOp(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run) {
  if (run.pCmd) ExecStatusOperation(engine, chara, *run.pCmd);
}
