#include "data/flow_data.h"

#include "core/checked_access.h"

#include <algorithm>
#include <array>

#include "core/log.h"
#include "core/process.h"
#include "data/chara_data.h"
#include "data/command_labels.h"
#include "data/item_def.h"
#include "data/param_blocks.h"

namespace {

// The smallest stored forms, so that a count can be checked against the
// bytes left before anything is allocated: a record part is at least its
// two counts.
constexpr std::size_t kMinFlowBytes = 8 + 3 * 4;
std::size_t MinCommandBytes(std::int32_t version) { return 8 + 4 + 4 + (version >= 764 ? 4 : 0) + 4 + 4; }

FlowDataSettings& EnvStorage() {
  static FlowDataSettings env;
  return env;
}

// Index tests compare as unsigned: a negative index is out of range.
bool IsOutside(std::int32_t index, std::int32_t count) {
  return static_cast<std::uint32_t>(index) >= static_cast<std::uint32_t>(std::max(count, 0));
}

// Parameter k, the list padded with zeros when a malformed command stored
// fewer parameters than a step expects.
std::int32_t& ParamAt(cFlowCommand& cmd, std::size_t k) {
  if (cmd.vecParams.size() <= k) cmd.vecParams.resize(k + 1);
  return cmd.vecParams[k];
}

// Adds as the 32-bit machine does, so a crafted value cannot overflow.
void Bump(std::int32_t& value, std::int32_t add) {
  value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(add));
}

// ---- Upgrades of commands read from older files ----

void StatusOpShift(cFlowCommand& c, std::int32_t from) {
  if (ParamAt(c, 0) == 0 && ParamAt(c, 3) != 2 && ParamAt(c, 4) >= from) Bump(ParamAt(c, 4), 1);
  if (ParamAt(c, 6) == 2 && ParamAt(c, 12) != 2 && ParamAt(c, 13) >= from) Bump(ParamAt(c, 13), 1);
}

void StatusOp168(cFlowCommand& c) { StatusOpShift(c, 10); }
void StatusOp203(cFlowCommand& c) { StatusOpShift(c, 5); }

void StatusOp2_210(cFlowCommand& c) {
  if (ParamAt(c, 0) != 2 && ParamAt(c, 1) >= 6) Bump(ParamAt(c, 1), 1);
}

void Graphic219(cFlowCommand& c) {
  if (ParamAt(c, 0) == 3) ParamAt(c, 1) = ParamAt(c, 1) >= 119 ? 119 : ParamAt(c, 1) + 1;
}

// The block steps leave a command that lacks the block alone; Validate then
// gives it a default one.
void Shot220(cFlowCommand& c) {
  if (c.pShot) c.pShot->nGraphic = static_cast<std::int16_t>(std::min(c.pShot->nGraphic + 1, 119));
}

void Charge514(cFlowCommand& c) {
  if (!c.pMove) return;
  c.pMove->nAngle = 0;
  c.pMove->nAngleAdd = 0;
  c.pMove->bMirrorAngle = 1;
}

void Message546(cFlowCommand& c) {
  const std::int32_t p0 = ParamAt(c, 0);
  ParamAt(c, 10) = (p0 == 0 || p0 == 7) ? 1 : 0;
}

void StageClear722(cFlowCommand& c) {
  if (ParamAt(c, 0) >= 2) Bump(ParamAt(c, 0), 1);
}

void Arrange727(cFlowCommand& c) {
  if (ParamAt(c, 0) != 11) return;
  // Each test sees the value the previous one left.
  static constexpr std::array<std::int32_t, 7> kFrom{2, 3, 4, 14, 15, 16, 17};
  for (std::int32_t from : kFrom)
    if (ParamAt(c, 1) >= from) Bump(ParamAt(c, 1), 1);
}

void Renumber734(cFlowCommand& c) { c.nKind = static_cast<std::int8_t>(c.nKind + 1); }

void Arrange734(cFlowCommand& c) {
  if (ParamAt(c, 0) >= 24) Bump(ParamAt(c, 0), 1);
}

void FlowOp764(cFlowCommand& c) { NewCondList(c.pConds); }

void Turn767(cFlowCommand& c) {
  if (ParamAt(c, 0) >= 4) Bump(ParamAt(c, 0), 6);
}

void Warp767(cFlowCommand& c) {
  if (c.pMove && c.pMove->nSpecMode >= 2) c.pMove->nSpecMode = static_cast<std::int8_t>(c.pMove->nSpecMode + 3);
}

void StatusOp767(cFlowCommand& c) {
  if (ParamAt(c, 0) == 0 && ParamAt(c, 3) >= 2) Bump(ParamAt(c, 3), 3);
  if (ParamAt(c, 6) == 2 && ParamAt(c, 12) >= 2) Bump(ParamAt(c, 12), 3);
}

void StatusOp2_767(cFlowCommand& c) {
  if (ParamAt(c, 0) >= 2) Bump(ParamAt(c, 0), 3);
}

struct ParamSet {
  std::int8_t nIndex = -1;  // -1: unused
  std::int32_t nValue = 0;
};

// One step for files older than nBefore, on the character kinds nKind to
// nKindLast (0: nKind alone) as numbered at that step; item kinds take part
// as character kind − 15 unless the step is for characters only. The step
// resizes, then inserts, then sets, then makes its own change.
struct CmdUpgrade {
  std::int32_t nBefore;
  std::int32_t nKind;
  std::int32_t nKindLast = 0;
  bool bCharaOnly = false;
  std::int32_t nResize = -1;    // -1: no resize
  std::int32_t nInsertAt = -1;  // -1: nothing inserted
  std::int32_t nInsertValue = 0;
  std::array<ParamSet, 5> sets{};
  void (*pfnChange)(cFlowCommand&) = nullptr;
};

// In file order: the step of 734 renumbers, so the steps before it use the
// old numbers.
const CmdUpgrade kCmdUpgrades[] = {
    {.nBefore = 145, .nKind = 17, .nResize = 9},                                      // ステージクリア
    {.nBefore = 166, .nKind = 35, .nResize = 2, .sets = {{{1, 1}}}},                  // BGMの再生
    {.nBefore = 168, .nKind = 22, .pfnChange = StatusOp168},                          // ステータスの操作
    {.nBefore = 189, .nKind = 21, .nResize = 16, .nInsertAt = 2, .nInsertValue = 0},  // ターゲットの設定
    {.nBefore = 194, .nKind = 31, .nResize = 15, .nInsertAt = 6, .nInsertValue = 1},  // ピクチャーの表示
    {.nBefore = 195, .nKind = 29, .nKindLast = 30, .nResize = 3, .nInsertAt = 1},     // キャラ/画面エフェクト
    {.nBefore = 203, .nKind = 14, .nKindLast = 15, .bCharaOnly = true, .nResize = 0},  // キャラ/アイテム召喚
    {.nBefore = 203, .nKind = 16, .bCharaOnly = true, .nResize = 4},                   // フローの操作
    {.nBefore = 203, .nKind = 22, .pfnChange = StatusOp203},                           // ステータスの操作
    {.nBefore = 210, .nKind = 23, .pfnChange = StatusOp2_210},                         // ステータスの操作2
    {.nBefore = 219, .nKind = 25, .pfnChange = Graphic219},                            // グラフィックの変更
    {.nBefore = 220, .nKind = 11, .bCharaOnly = true, .pfnChange = Shot220},           // ショット
    {.nBefore = 514, .nKind = 5, .bCharaOnly = true, .pfnChange = Charge514},          // 突撃移動
    {.nBefore = 545, .nKind = 19, .nResize = 18, .sets = {{{10, 1}}}},                 // メッセージ
    {.nBefore = 545, .nKind = 31, .nResize = 15, .sets = {{{11, 0}}}},                 // ピクチャーの表示
    {.nBefore = 546, .nKind = 19, .pfnChange = Message546},                            // メッセージ
    {.nBefore = 547, .nKind = 19, .nResize = 18, .sets = {{{11, 0}, {12, 0}, {13, 0}, {14, 1}, {15, 0}}}},
    {.nBefore = 547, .nKind = 31, .nResize = 15, .sets = {{{12, 0}, {13, 0}}}},           // ピクチャーの表示
    {.nBefore = 556, .nKind = 19, .nResize = 18, .sets = {{{16, 1}}}},                    // メッセージ
    {.nBefore = 722, .nKind = 17, .pfnChange = StageClear722},                            // ステージクリア
    {.nBefore = 723, .nKind = 19, .nResize = 18, .sets = {{{17, 0}}}},                    // メッセージ
    {.nBefore = 723, .nKind = 31, .nResize = 15, .sets = {{{14, 0}}}},                    // ピクチャーの表示
    {.nBefore = 726, .nKind = 37, .nResize = 5, .sets = {{{0, 11}}}},                     // アレンジ
    {.nBefore = 727, .nKind = 37, .pfnChange = Arrange727},                               // アレンジ
    {.nBefore = 734, .nKind = 24, .nKindLast = 127, .pfnChange = Renumber734},            // 消滅 inserted at 24
    {.nBefore = 734, .nKind = 38, .pfnChange = Arrange734},                               // アレンジ
    {.nBefore = 747, .nKind = 21, .nResize = 16, .sets = {{{10, 0}, {11, 1}, {14, 0}}}},  // ターゲットの設定
    {.nBefore = 760, .nKind = 16, .bCharaOnly = true, .nResize = 4, .sets = {{{3, 0}}}},  // フローの操作
    {.nBefore = 764, .nKind = 16, .bCharaOnly = true, .pfnChange = FlowOp764},            // フローの操作
    {.nBefore = 767, .nKind = 9, .bCharaOnly = true, .pfnChange = Turn767},               // 向き変更
    {.nBefore = 767, .nKind = 20, .pfnChange = Warp767},                                  // ワープ
    {.nBefore = 767, .nKind = 21, .nResize = 16, .nInsertAt = 0, .nInsertValue = 0},      // ターゲットの設定
    {.nBefore = 767, .nKind = 22, .pfnChange = StatusOp767},                              // ステータスの操作
    {.nBefore = 767, .nKind = 23, .pfnChange = StatusOp2_767},                            // ステータスの操作2
};

bool UpgradeApplies(const CmdUpgrade& step, const cFlowCommand& cmd) {
  if (step.bCharaOnly && cmd.nFamily != 0) return false;
  const std::int32_t kind = cmd.CharaKind();
  return kind >= step.nKind && kind <= std::max(step.nKind, step.nKindLast);
}

void ApplyUpgrade(const CmdUpgrade& step, cFlowCommand& cmd) {
  if (step.nResize >= 0) cmd.vecParams.resize(static_cast<std::size_t>(step.nResize));
  if (step.nInsertAt >= 0) {
    const auto k = static_cast<std::size_t>(step.nInsertAt);
    ShiftListUp(cmd.vecParams, k);
    ParamAt(cmd, k) = step.nInsertValue;
  }
  for (const ParamSet& s : step.sets)
    if (s.nIndex >= 0) ParamAt(cmd, static_cast<std::size_t>(s.nIndex)) = s.nValue;
  if (step.pfnChange) step.pfnChange(cmd);
}

void UpgradeCommand(cFlowCommand& cmd, std::int32_t version) {
  for (const CmdUpgrade& step : kCmdUpgrades)
    if (version < step.nBefore && UpgradeApplies(step, cmd)) ApplyUpgrade(step, cmd);
}

// ---- Upgrades of flows read from older files ----

struct FlowUpgrade {
  std::int32_t nVersion;
  bool bAtOrBelow;  // the step is for files of nVersion or older, else older only
  void (*pfnChange)(cFlow&);
};

void ShiftTrigger(cFlow& f, std::int32_t from, std::int32_t add) {
  if (f.nTrigger >= from) f.nTrigger = static_cast<std::int8_t>(f.nTrigger + add);
}

// clang-format off
const FlowUpgrade kFlowUpgrades[] = {
    {131, true, [](cFlow& f) { ShiftTrigger(f, 11, 1); }},
    {163, false, [](cFlow& f) { if (f.nTrigger != 0) f.nGroup = 0; }},
    {164, false, [](cFlow& f) { ShiftTrigger(f, 5, 2); }},
    {762, false, [](cFlow& f) { ShiftTrigger(f, 18, 3); }},
};
// clang-format on

void UpgradeFlow(cFlow& flow, std::int32_t version) {
  for (const FlowUpgrade& step : kFlowUpgrades) {
    const bool applies = step.bAtOrBelow ? version <= step.nVersion : version < step.nVersion;
    if (applies) step.pfnChange(flow);
  }
}

// ---- Validation ----

// Commands whose parameter 0 names a database record, and what an index
// outside the database becomes.
struct DatabaseParam {
  std::int32_t nKind;  // character numbering
  std::int32_t FlowDataSettings::*pCount;
  std::int32_t nRepair;
};

const DatabaseParam kDatabaseParams[] = {
    {kCmdAnimeSet, &FlowDataSettings::nAnimeSets, 0},   {kCmdAnime, &FlowDataSettings::nAnimes, 1},
    {kCmdEffect, &FlowDataSettings::nEffects, 1},       {kCmdCharaEffect, &FlowDataSettings::nCharaEffects, 1},
    {kCmdScrEffect, &FlowDataSettings::nScrEffects, 1}, {kCmdPicture, &FlowDataSettings::nPictures, 1},
    {kCmdSound, &FlowDataSettings::nSounds, 1},         {kCmdBgm, &FlowDataSettings::nBgms, 1},
};

void RepairDatabaseParam(cFlowCommand& cmd, const FlowDataSettings& env) {
  const std::int32_t kind = cmd.CharaKind();
  for (const DatabaseParam& d : kDatabaseParams) {
    if (d.nKind != kind) continue;
    const std::int32_t count = env.*d.pCount;
    std::int32_t& p0 = ParamAt(cmd, 0);
    // Record 1 is only a repair when the database has it.
    if (IsOutside(p0, count)) p0 = count > d.nRepair ? d.nRepair : 0;
  }
}

void SumSwordDuration(cFlowCommand& cmd, const FlowDataSettings& env) {
  const auto types = static_cast<std::int32_t>(env.vecSwordFrames.size());
  if (IsOutside(cmd.pShot->nMoveType, types)) cmd.pShot->nMoveType = 0;
  if (types == 0) return;  // no sword type to take the time from
  std::int64_t sum = 0;
  for (std::int32_t d : env.vecSwordFrames[static_cast<std::size_t>(cmd.pShot->nMoveType)])
    sum = std::min<std::int64_t>(sum + d, 9999);
  cmd.nDuration = static_cast<std::int16_t>(std::max<std::int64_t>(sum, INT16_MIN));
}

template <class T>
bool ReadBlock(std::shared_ptr<T>& holder, void (*create)(std::shared_ptr<T>&), DataFile& file) {
  std::int32_t flag = 0;
  if (!file.ReadInt32(flag)) return false;
  if (flag == 0) {
    holder.reset();
    return true;
  }
  create(holder);
  holder->Read(file);
  return !file.IsBroken();
}

template <class T>
void WriteBlock(const std::shared_ptr<T>& holder, DataFile& file) {
  file.WriteInt32(holder ? 1 : 0);
  if (holder) holder->Write(file);
}

bool ReadParams(std::vector<std::int32_t>& params, DataFile& file) { return ReadIntList(params, file); }

// Which palette a 0 / 1 palette number names (the summon commands and
// アイテムの取得): 1 the stage's, anything else the common palette.
const PaletteSources& SummonPalette(const DefContext& ctx, std::int32_t palette) {
  return palette == 1 ? ctx.stage : ctx.common;
}

template <class T>
void RepairSummonIndex(std::int16_t& index, const std::vector<T>* list) {
  if (!IndexInList(list, index)) index = 1;
}

void ValidateShotRefs(cEdShot& shot, std::int32_t kind, const DefContext& ctx) {
  if (kind == kCmdShot || kind == kCmdSword) {
    // Source 0 drops nothing and keeps its index; a source that names no
    // palette has no entry to drop, so both become 0.
    if (shot.nItemPalette == 0) return;
    if (!IndexInList(ListOfSource<cItemDef>(ctx, shot.nItemPalette), shot.nItemNo)) {
      shot.nItemPalette = 0;
      shot.nItemNo = 0;
    }
    return;
  }
  const PaletteSources& palette = SummonPalette(ctx, shot.nSummonPalette);
  if (kind == kCmdSummonBlock) RepairSummonIndex(shot.nSummonNo, palette.pBlocks);
  if (kind == kCmdSummonChara) RepairSummonIndex(shot.nSummonNo, palette.pCharas);
  if (kind == kCmdSummonItem) RepairSummonIndex(shot.nSummonNo, palette.pItems);
}

}  // namespace

const FlowDataSettings& FlowDataEnv() { return EnvStorage(); }
void SetFlowDataEnv(const FlowDataSettings& env) { EnvStorage() = env; }

bool PurgeMarkedFlowsOnLoad() { return !g_bStartedByEditor && !FlowDataEnv().bKeepMarkedFlows; }

void PurgeMarkedFlows(std::vector<cFlow>& list) {
  std::erase_if(list, [](const cFlow& f) { return f.bPurge != 0; });
}

bool LoadFlows(std::vector<cFlow>& list, DataFile& file, int depth) {
  std::int32_t count = 0;
  if (!ReadListCount(file, kMinFlowBytes, count)) return false;
  if (count > 0 && depth > kMaxFlowNesting) {
    ReportPrint("sub-flows nested deeper than %d levels", kMaxFlowNesting);
    file.MarkBroken();
    return false;
  }
  return ReadEntries(list, count, file, [&file, depth](cFlow& flow) { flow.ReadNested(file, depth); });
}

bool LoadCommands(std::vector<cFlowCommand>& list, DataFile& file, int depth) {
  std::int32_t count = 0;
  if (!ReadListCount(file, MinCommandBytes(file.Version()), count)) return false;
  return ReadEntries(list, count, file, [&file, depth](cFlowCommand& cmd) { cmd.ReadNested(file, depth); });
}

// ---- cFlowCommand ----

cFlowCommand::cFlowCommand() {
  UseLayout(g_nDataVersion);
  Clear();
  nSoundMode = 1;
}

cFlowCommand::~cFlowCommand() = default;

cFlowCommand::cFlowCommand(const cFlowCommand& source) : cDataRecord(source) { *this = source; }

cFlowCommand& cFlowCommand::operator=(const cFlowCommand& source) {
  if (this == &source) return *this;
  // Everything is taken from the source before anything here changes: the
  // source may live inside this command's own sub-flows.
  std::vector<std::int32_t> params = source.vecParams;
  std::vector<cFlow> subFlows = source.vecSubFlows;
  std::shared_ptr<cEdMove> move;
  std::shared_ptr<cEdShot> shot;
  std::shared_ptr<cCondList> conds;
  AssignEdMove(move, source.pMove);
  AssignEdShot(shot, source.pShot);
  AssignCondList(conds, source.pConds);
  cDataRecord::operator=(source);
  CopyFrom(source);  // the registered fields and the text
  vecParams = std::move(params);
  pMove = std::move(move);
  pShot = std::move(shot);
  pConds = std::move(conds);
  vecSubFlows = std::move(subFlows);
  return *this;
}

cFlowCommand::cFlowCommand(cFlowCommand&&) noexcept = default;
cFlowCommand& cFlowCommand::operator=(cFlowCommand&&) noexcept = default;

void cFlowCommand::RegisterFields(std::int32_t) {
  ClearLayout();
  AddByte(&nFamily);
  AddByte(&nKind);
  AddShort(&nDuration);
  AddShort(&nDurationAdd);
  AddByte(&bParallel);
  AddShort(&nSound);
  AddByte(&nSoundMode);
  AddShort(&nAnime);
  AddStringField(strText);
}

std::int32_t cFlowCommand::Param(int i) const { return CheckedAt(vecParams, i); }

std::int32_t cFlowCommand::CharaKind() const {
  if (nFamily == 0) return nKind;
  if (nFamily == 1 && nKind >= 2) return nKind + kItemKindOffset;
  return -1;
}

void cFlowCommand::Read(DataFile& file) { ReadNested(file, 0); }

void cFlowCommand::ReadNested(DataFile& file, int depth) {
  const std::int32_t version = file.Version();
  cDataRecord::Read(file);
  if (file.IsBroken()) return;
  if (!ReadBlock(pMove, NewEdMove, file) || !ReadBlock(pShot, NewEdShot, file)) return;
  if (version >= 764) {
    if (!ReadBlock(pConds, NewCondList, file)) return;
  } else {
    pConds.reset();
  }
  if (!LoadFlows(vecSubFlows, file, depth + 1)) return;
  if (!ReadParams(vecParams, file)) return;
  if (version < DATA_VERSION) UpgradeCommand(*this, version);
  if (PurgeMarkedFlowsOnLoad()) PurgeMarkedFlows(vecSubFlows);
  Validate();
}

void cFlowCommand::Write(DataFile& file) {
  Validate();
  cDataRecord::Write(file);
  WriteBlock(pMove, file);
  WriteBlock(pShot, file);
  WriteBlock(pConds, file);
  WriteRecordList(vecSubFlows, file);
  file.WriteInt32(static_cast<std::int32_t>(vecParams.size()));
  file.WriteBytes(vecParams.data(), vecParams.size() * 4);
}

void cFlowCommand::Validate() {
  // An unknown family or kind would index the kind tables out of range.
  if (!IsKnownCommand(nFamily, nKind)) {
    if (nFamily != 1) nFamily = 0;
    nKind = kCmdNone;
  }
  const FlowDataSettings& env = FlowDataEnv();
  if (IsOutside(nAnime, env.nAnimes)) nAnime = 0;
  if (IsOutside(nSound, env.nSounds)) nSound = 0;
  // The executors count on these blocks; a file may lack them.
  const std::int32_t kind = CharaKind();
  if (nFamily == 0 && kind >= kCmdShot && kind <= kCmdSummonItem && !pShot) NewEdShot(pShot);
  if (((nFamily == 0 && kind == kCmdCharge) || kind == kCmdWarp) && !pMove) NewEdMove(pMove);
  vecParams.resize(static_cast<std::size_t>(CommandParamCount(nFamily, nKind)));
  RepairDatabaseParam(*this, env);
  if (nFamily == 0 && kind == kCmdSword) SumSwordDuration(*this, env);
  for (cFlow& flow : vecSubFlows) flow.Validate();
}

void cFlowCommand::ValidateRefs(const DefContext& ctx) {
  const std::int32_t kind = CharaKind();
  if (nFamily == 0 && kind >= kCmdShot && kind <= kCmdSummonItem && pShot) ValidateShotRefs(*pShot, kind, ctx);
  if (kind == kCmdGetItem) {
    const std::int32_t palette = ParamAt(*this, 0);
    std::int32_t& index = ParamAt(*this, 1);
    if (!IndexInList(SummonPalette(ctx, palette).pItems, index)) index = 1;
  }
  for (cFlow& flow : vecSubFlows) flow.ValidateRefs(ctx);
}

// ---- cFlow ----

cFlow::cFlow() {
  UseLayout(g_nDataVersion);
  Clear();
  nKeySlack = 3;
}

cFlow::cFlow(cFlow&&) noexcept = default;
cFlow& cFlow::operator=(cFlow&&) noexcept = default;

void cFlow::RegisterFields(std::int32_t version) {
  ClearLayout();
  AddByte(&nFlowId);
  AddByte(&nGroup);
  AddByte(&bPurge);
  AddByte(&nCondMode);
  AddByte(&bCondOnce);
  AddByte(&nTrigger);
  if (version >= 762) AddByte(&bRetarget);
  if (version >= 767) AddByte(&nTargetSlot);
  AddByte(&nKeySlack);
  AddByte(&bKeyLevel);
  if (version >= 676) AddStringField(strMemo);
}

void cFlow::Read(DataFile& file) { ReadNested(file, 0); }

void cFlow::ReadNested(DataFile& file, int depth) {
  const std::int32_t version = file.Version();
  cDataRecord::Read(file);
  if (file.IsBroken()) return;
  if (!LoadConds(vecConds, file) || file.IsBroken()) return;
  if (!LoadKeyConditions(vecKeyConds, file) || file.IsBroken()) return;
  if (!LoadCommands(vecCommands, file, depth)) return;
  if (version < DATA_VERSION) UpgradeFlow(*this, version);
  strMemo.clear();
  Validate();
}

void cFlow::Write(DataFile& file) {
  Validate();
  cDataRecord::Write(file);
  WriteRecordList(vecConds, file);
  WriteRecordList(vecKeyConds, file);
  WriteRecordList(vecCommands, file);
}

void cFlow::Validate() {
  for (cFlowCommand& cmd : vecCommands) cmd.Validate();
}

void cFlow::ValidateRefs(const DefContext& ctx) {
  for (cFlowCommand& cmd : vecCommands) cmd.ValidateRefs(ctx);
}
