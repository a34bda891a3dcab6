#include "world/flow_run.h"

#include <algorithm>
#include <cstdint>

#include "core/checked_access.h"
#include "core/log.h"
#include "core/numeric.h"
#include "data/database.h"
#include "world/chara_base.h"
#include "world/world.h"

namespace {

// Character command kinds this file treats specially.
constexpr int kKindJump = 10;
constexpr int kKindSword = 12;
constexpr int kKindLoopChara = 39;
constexpr int kKindLoopItem = 24;
constexpr int kCharaKindCount = 40;

// Unrolling is bounded where no real game's loops reach (the default game
// has none; a big one repeats a few commands some tens of times), so that
// the repeat counts a file states cost a few tens of MiB at most. A command
// weighs itself and every command of its sub-flows, at every depth: a copy
// copies them all.
// - One list's loops never take it past kMaxUnrolledCommands, nor copy more
//   than that in all: copied loops unroll again, and a loop repeating
//   another one twice would go on for ever.
// - The lists the world's objects hold stop growing at kWorldCommands
//   together: a stage may install one definition's flows many times.
constexpr std::int64_t kMaxUnrolledCommands = 1 << 16;
constexpr std::int64_t kWorldCommands = 1 << 17;
// Objects leave, so the world's tally is an upper bound: it is counted
// again once it comes this near the budget and as much was installed since,
// which keeps counting to a few visits per command installed.
constexpr std::int64_t kRecountStep = kWorldCommands / 8;

// The address of element i, reported and element 0 when i is out of range
// (null for an empty vector).
template <class T>
T* CheckedPtr(std::vector<T>& v, int i) {
  if (i >= 0 && static_cast<std::size_t>(i) < v.size()) return &v[static_cast<std::size_t>(i)];
  ReportBadIndex(false, i, static_cast<int>(v.size()), StoredElementSize<T>());
  return v.empty() ? nullptr : &v.front();
}

template <class T>
const T* CheckedPtr(const std::vector<T>& v, int i) {
  return CheckedPtr(const_cast<std::vector<T>&>(v), i);
}

// Parameter i of a command through the checked access; a command without
// parameters gives 0 after the report.
std::int32_t ParamAt(const cFlowCommand& command, int i) {
  auto& params = const_cast<std::vector<std::int32_t>&>(command.vecParams);
  const std::int32_t* p = CheckedPtr(params, i);
  return p ? *p : 0;
}

// What installing needs of the character.
int SubSteps() { return GetWorld().m_nSubSteps; }
int CloneIndex(const cCharaBase& chara) { return chara.nClone; }

// x86 arithmetic: products wrap instead of being undefined.
std::int32_t Wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
std::int32_t NegateIfNegative(std::int32_t v) {
  return v < 0 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v)) : v;
}

std::int32_t DurationBudget(const cFlowCommand& command, int clone, int b) {
  const std::int64_t time = std::int64_t{command.nDurationAdd} * clone + command.nDuration;
  return Wrap(time * b * 6);
}

void InitCmdRun(cFlowCmdRun& run, cFlowCommand& command, cCharaBase& chara) {
  const int clone = CloneIndex(chara);
  const int b = SubSteps();
  run = cFlowCmdRun{};
  run.pCmd = &command;
  run.nBudget = DurationBudget(command, clone, b);
  if (command.pMove) {
    const cEdMove& move = *command.pMove;
    run.dSpeed = (move.nSpeed + move.nSpeedAdd * clone) * 0.1 / b;
    if (move.bAccel) run.dSpeed2 = move.nMaxSpeed * 0.1 / b;
    run.nMoveByte = move.nDirection;
  }
  if (command.nFamily == 0 && command.nKind >= 0 && command.nKind < kCharaKindCount) {
    CmdRunInit init = g_CmdRunInitTable[static_cast<std::size_t>(command.nKind)];
    if (init) init(run, chara);
  }
}

void FillRunState(cFlowRun& state, int index, cFlow& flow, cCharaBase& chara) {
  state = cFlowRun{};
  state.nIndex = index;
  state.pFlow = &flow;
  state.nKey = chara.m_nNextFlowKey++;
  for (cKeyCondition& cond : flow.vecKeyConds) state.vecKeyConds.push_back(&cond);
  state.vecCmdRuns.resize(flow.vecCommands.size());
  for (std::size_t i = 0; i < flow.vecCommands.size(); ++i) InitCmdRun(state.vecCmdRuns[i], flow.vecCommands[i], chara);
}

// Frames an animation plays before its first holding frame (all of it when
// none holds); none without a database.
std::int32_t LeadFrames(const cDatabase* db, int anime) {
  const cAnime* record = db ? CheckedPtr(db->vecAnimes, anime) : nullptr;
  if (!record) return 0;
  std::int64_t tenths = 0;
  for (const cAnimeFrame& frame : record->vecFrames) {
    if (frame.bHold) break;
    tenths += frame.nDuration;
  }
  return Wrap(tenths * kFramesPerTenth);
}

bool WantsLeadIn(const cFlowCommand& command) {
  return command.nAnime != 0 && (!command.pMove || command.pMove->bOwnAnime != 0);
}

FlowFrameEvent LeadInEvent(const cFlowCommand& command, std::int32_t lead) {
  FlowFrameEvent event;
  event.nAnime = command.nAnime;
  event.nLead = lead;
  event.nTime6 = command.nDuration * 6;
  const int kind = command.CharaKind();
  event.bFlag = (kind == kKindSword || kind == kKindJump) ? 0 : 1;
  return event;
}

// Schedules the lead-in animations of one run state's commands.
void ScheduleLeadIns(cFlowRun& state, int b, const cDatabase* db) {
  std::vector<cFlowCmdRun>& runs = state.vecCmdRuns;
  std::int64_t elapsed = 0;  // S(i): the budgets of the earlier non-parallel commands
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const cFlowCommand& command = *runs[i].pCmd;
    if (WantsLeadIn(command)) {
      const std::int32_t lead = LeadFrames(db, command.nAnime);
      std::int64_t left = std::int64_t{lead} * b;
      FlowFrameEvent event = LeadInEvent(command, lead);
      bool placed = false;
      for (std::size_t k = i; k-- > 0;) {
        if (runs[k].pCmd->bParallel == 1) continue;
        left -= runs[k].nBudget;
        if (left <= 0) {
          event.nStart = Wrap(elapsed - std::int64_t{lead} * b);
          placed = true;
          break;
        }
      }
      if (!placed) {
        event.nStart = 0;
        event.nSkipped = Wrap(std::min<std::int64_t>(lead, left / b));
        event.nLead = lead - event.nSkipped;
      }
      state.vecFrameEvents.push_back(event);
    }
    if (command.bParallel != 1) elapsed += runs[i].nBudget;
  }
}

void RemoveFlowAt(cCharaBase& chara, std::size_t i) {
  chara.m_FlowRuns[i].Stop(chara);
  chara.EndFlowAnimes(chara.m_FlowRuns[i].nKey);
  std::vector<cFlow>& flows = chara.m_Def.vecFlows;
  if (i < flows.size()) flows.erase(flows.begin() + static_cast<std::ptrdiff_t>(i));
  chara.m_FlowRuns.erase(chara.m_FlowRuns.begin() + static_cast<std::ptrdiff_t>(i));
}

std::int64_t DeepWeight(const std::vector<cFlow>& flows);

std::int64_t DeepWeight(const cFlowCommand& command) { return 1 + DeepWeight(command.vecSubFlows); }

template <class It>
std::int64_t DeepWeight(It first, It last) {
  std::int64_t weight = 0;
  for (; first != last; ++first) weight += DeepWeight(*first);
  return weight;
}

std::int64_t DeepWeight(const std::vector<cFlow>& flows) {
  std::int64_t weight = 0;
  for (const cFlow& flow : flows) weight += DeepWeight(flow.vecCommands.begin(), flow.vecCommands.end());
  return weight;
}

std::int64_t DeepWeight(const cItem& item) {
  return DeepWeight(item.m_Def.vecCommands.begin(), item.m_Def.vecCommands.end());
}

// Every command the world's characters and items hold.
std::int64_t CountWorldCommands(World& world) {
  std::int64_t weight = 0;
  for (cPlayer& player : world.Players) weight += DeepWeight(player.m_Def.vecFlows);
  for (cChara& chara : world.CharaList) weight += DeepWeight(chara.m_Def.vecFlows) + DeepWeight(chara.m_HeldItem);
  for (cItem& item : world.ItemList) weight += DeepWeight(item);
  return weight;
}

// Charges the world's tally with a list of this weight; the room left.
std::int64_t ChargeWorld(std::int64_t weight) {
  if (!HasWorld()) return kMaxUnrolledCommands;
  World& world = GetWorld();
  UnrollTally& tally = world.m_UnrollTally;
  if (tally.nCounted + tally.nSinceCount > kWorldCommands - kRecountStep && tally.nSinceCount >= kRecountStep) {
    tally.nCounted = CountWorldCommands(world);
    tally.nSinceCount = 0;
  }
  tally.nSinceCount += weight;
  return std::max<std::int64_t>(0, kWorldCommands - tally.nCounted - tally.nSinceCount);
}

// A loop's repeat count and the number of commands it repeats, clipped to
// the `following` ones; the count is 0 when the loop repeats nothing.
struct LoopBlock {
  std::int64_t nRepeats = 0;
  std::int64_t nCount = 0;
};

LoopBlock ReadLoop(const cFlowCommand& loop, std::int64_t following) {
  LoopBlock block;
  block.nRepeats = ParamAt(loop, 0);
  block.nCount = std::min<std::int64_t>(ParamAt(loop, 1), following);
  if (block.nRepeats <= 1) block.nCount = 0;
  return block;
}

// How many further copies of a block of this weight fit in the room. A cut
// is reported, once per list: a damaged one may cut every loop it copied.
std::int64_t GrantCopies(const LoopBlock& block, std::int64_t weight, std::int64_t room, bool& reported) {
  const std::int64_t wanted = block.nRepeats - 1;
  const std::int64_t fits = std::max<std::int64_t>(0, room) / weight;
  if (wanted <= fits) return wanted;
  if (!reported)
    ReportPrint("loop of %lld repeats cut to %lld", static_cast<long long>(block.nRepeats),
                static_cast<long long>(fits + 1));
  reported = true;
  return fits;
}

}  // namespace

namespace {

void ReleaseFlowRun(cFlowRun& state, cCharaBase& chara) {
  for (cFlowCmdRun& run : state.vecCmdRuns) run.nFramesLeft = 0;
  if (state.pFlow && state.pFlow->nGroup != 0) {
    CheckedAt(chara.m_FlowFlagClears, state.pFlow->nGroup) = 1;
    chara.m_bFlagClearPending = 1;
  }
}

}  // namespace

int cFlowRun::Stop(cCharaBase& chara) {
  if (!bRunning) return 0;
  bRunning = 0;
  vecParamChanges.clear();
  ReleaseFlowRun(*this, chara);
  return 1;
}

void cFlowRun::StopForever(cCharaBase& chara) {
  bStoppedForEver = 1;
  if (bRunning) ReleaseFlowRun(*this, chara);
}

bool IsLoopCommand(const cFlowCommand& command) {
  return (command.nFamily == 0 && command.nKind == kKindLoopChara) ||
         (command.nFamily == 1 && command.nKind == kKindLoopItem);
}

int ExpandFirstLoop(std::vector<cFlowCommand>& commands) {
  const auto loop = std::find_if(commands.begin(), commands.end(), IsLoopCommand);
  if (loop == commands.end()) return 0;
  const std::ptrdiff_t j = loop - commands.begin();
  const auto first = loop + 1;
  bool reported = false;
  const LoopBlock block = ReadLoop(*loop, commands.end() - first);
  if (block.nCount > 0) {
    const std::int64_t room = kMaxUnrolledCommands - (DeepWeight(commands.begin(), commands.end()) - DeepWeight(*loop));
    const std::int64_t copies = GrantCopies(block, DeepWeight(first, first + block.nCount), room, reported);
    std::vector<cFlowCommand> body(first, first + block.nCount);
    std::vector<cFlowCommand> repeated;
    repeated.reserve(static_cast<std::size_t>(copies * block.nCount));
    for (std::int64_t r = 0; r < copies; ++r) repeated.insert(repeated.end(), body.begin(), body.end());
    commands.insert(first, std::make_move_iterator(repeated.begin()), std::make_move_iterator(repeated.end()));
  }
  commands.erase(commands.begin() + j);
  return 1;
}

int ExpandLoopCommands(std::vector<cFlowCommand>& commands, int holders) {
  std::int64_t weight = DeepWeight(commands.begin(), commands.end());
  // The list is charged once here, each holder's copy as it is set up.
  const std::int64_t worldRoom = ChargeWorld(weight) / holders;
  if (std::none_of(commands.begin(), commands.end(), IsLoopCommand)) return 0;
  // The commands still to go, the next one last: a loop's block is the top
  // of the stack and its copies are pushed over it, so every step costs
  // what it copies, however far into the list it is.
  std::vector<cFlowCommand> pending(std::make_move_iterator(commands.rbegin()),
                                    std::make_move_iterator(commands.rend()));
  commands.clear();
  std::int64_t copied = 0;
  bool reported = false;
  int unrolled = 0;
  while (!pending.empty()) {
    cFlowCommand command = std::move(pending.back());
    pending.pop_back();
    if (!IsLoopCommand(command)) {
      commands.push_back(std::move(command));
      continue;
    }
    ++unrolled;
    weight -= DeepWeight(command);
    const LoopBlock block = ReadLoop(command, static_cast<std::int64_t>(pending.size()));
    if (block.nCount <= 0) continue;
    const std::size_t top = pending.size() - static_cast<std::size_t>(block.nCount);
    const std::int64_t blockWeight = DeepWeight(pending.begin() + static_cast<std::ptrdiff_t>(top), pending.end());
    const std::int64_t room =
        std::min({kMaxUnrolledCommands - weight, kMaxUnrolledCommands - copied, worldRoom - copied});
    const std::int64_t copies = GrantCopies(block, blockWeight, room, reported);
    // Grown by doubling: copies of one command at a time must not copy the
    // stack each time.
    const std::size_t needed = pending.size() + static_cast<std::size_t>(copies * block.nCount);
    if (needed > pending.capacity()) pending.reserve(std::max(needed, 2 * pending.capacity()));
    for (std::int64_t r = 0; r < copies; ++r)
      for (std::size_t i = top; i < top + static_cast<std::size_t>(block.nCount); ++i) pending.push_back(pending[i]);
    weight += copies * blockWeight;
    copied += copies * blockWeight;
  }
  ChargeWorld(copied);
  return unrolled;
}

int InsertFlows(cCharaBase& chara, std::vector<cFlow>& source, int add, int index) {
  for (cFlow& flow : source) ExpandLoopCommands(flow.vecCommands);
  std::vector<cFlow>& flows = chara.m_Def.vecFlows;
  std::vector<cFlowRun>& states = chara.m_FlowRuns;
  const std::size_t count = source.size();
  std::size_t base = 0;  // first new run state
  if (add == 1) {
    // The states are filled from the source, whose commands the run
    // initialisers write (a jump's time), and the installed flows are the
    // copies taken before that. Both happen before the insertion: the
    // source may be the sub-flows of one of this character's own commands,
    // which growing the flow list moves.
    std::vector<cFlow> copies(source);
    ChargeWorld(DeepWeight(copies));
    const bool inFront = index >= 0 && static_cast<std::size_t>(index) < std::min(flows.size(), states.size());
    base = inFront ? static_cast<std::size_t>(index) : states.size();
    const std::size_t flowAt = inFront ? base : flows.size();
    std::vector<cFlowRun> added(count);
    for (std::size_t j = 0; j < count; ++j) {
      FillRunState(added[j], static_cast<int>(base + j), source[j], chara);
      added[j].nEdgeResult = source[j].bKeyLevel == 0 ? 1 : 0;
    }
    flows.insert(flows.begin() + static_cast<std::ptrdiff_t>(flowAt), std::make_move_iterator(copies.begin()),
                 std::make_move_iterator(copies.end()));
    states.insert(states.begin() + static_cast<std::ptrdiff_t>(base), std::make_move_iterator(added.begin()),
                  std::make_move_iterator(added.end()));
    RelinkFlowStates(chara);
  } else {
    // Set-up: a held item is the holder's own copy of a list unrolled once
    // for all the holders.
    if (const cItem* held = chara.GetHeldItem()) ChargeWorld(DeepWeight(*held));
    states.assign(count, cFlowRun{});
    for (std::size_t j = 0; j < count; ++j) FillRunState(states[j], static_cast<int>(j), source[j], chara);
  }
  if (count == 0) return 0;
  const int b = SubSteps();
  const cDatabase* db = GetWorld().Database();
  for (std::size_t j = 0; j < count; ++j) ScheduleLeadIns(states[base + j], b, db);
  return static_cast<int>(count);
}

void RelinkFlowStates(std::vector<cFlow>& flows, std::vector<cFlowRun>& runs) {
  for (std::size_t i = 0; i < runs.size(); ++i) {
    cFlowRun& state = runs[i];
    state.nIndex = static_cast<int>(i);
    state.pFlow = CheckedPtr(flows, static_cast<int>(i));
    if (!state.pFlow) continue;
    for (std::size_t j = 0; j < state.vecKeyConds.size(); ++j)
      state.vecKeyConds[j] = CheckedPtr(state.pFlow->vecKeyConds, static_cast<int>(j));
    for (std::size_t j = 0; j < state.vecCmdRuns.size(); ++j)
      state.vecCmdRuns[j].pCmd = CheckedPtr(state.pFlow->vecCommands, static_cast<int>(j));
  }
}

void RelinkFlowStates(cCharaBase& chara) { RelinkFlowStates(chara.m_Def.vecFlows, chara.m_FlowRuns); }

void RemoveFlow(cCharaBase& chara, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= chara.m_FlowRuns.size()) {
    // Reported, and nothing is removed: element 0 is no stand-in here.
    ReportBadIndex(false, index, static_cast<int>(chara.m_FlowRuns.size()), cFlowRun::kStoredSize);
    return;
  }
  RemoveFlowAt(chara, static_cast<std::size_t>(index));
  RelinkFlowStates(chara);
}

int RemoveFlowsById(cCharaBase& chara, int flowId) {
  std::vector<cFlowRun>& states = chara.m_FlowRuns;
  if (flowId == 0) {
    for (cFlowRun& state : states) state.Stop(chara);
    states.clear();
    chara.m_Def.vecFlows.clear();
    chara.m_AnimeRuns.clear();
    return 0;
  }
  int first = -1;
  for (std::size_t i = 0; i < states.size();) {
    if (states[i].pFlow && states[i].pFlow->nFlowId == flowId) {
      if (first < 0) first = static_cast<int>(i);
      RemoveFlowAt(chara, i);
      RelinkFlowStates(chara);
    } else {
      ++i;
    }
  }
  return first;
}

void AppendFlowStates(cCharaBase& chara, const std::vector<cFlowRun>& others) {
  chara.m_FlowRuns.insert(chara.m_FlowRuns.end(), others.begin(), others.end());
  RelinkFlowStates(chara);
}

void ApplyMoveTimeMode(cFlowCmdRun& run, const cFlowCommand& command, int cloneIndex) {
  if (!command.pMove) return;
  const cEdMove& move = *command.pMove;
  // In 64 bits: a huge per-clone increase must not overflow.
  std::int64_t distance = move.nDistance + std::int64_t{move.nDistanceAdd} * cloneIndex;
  if (move.nDistanceUnit != 1) distance *= 16;
  if (move.nTimeMode == 1) {
    // A budget of 0 or less still runs the executor once; dividing by it
    // would give an infinite speed that corrupts the position.
    run.dSpeed = static_cast<double>(distance) / std::max(run.nBudget, 1);
  } else if (move.nTimeMode == 2) {
    run.nBudget = DoubleToInt32(distance / run.dSpeed);
    if (!GetWorld().m_Compat.bCompat695) run.nBudget = NegateIfNegative(run.nBudget);
  }
}

void SetupMoveCommand(cFlowCmdRun& run, cCharaBase& chara) {
  if (!run.pCmd->pMove || run.pCmd->pMove->nTimeMode == 0) return;
  ApplyMoveTimeMode(run, *run.pCmd, CloneIndex(chara));
}

void SetupHomingCommand(cFlowCmdRun& run, cCharaBase& chara) {
  if (!run.pCmd->pMove) return;
  const cEdMove& move = *run.pCmd->pMove;
  run.dHoming = static_cast<double>((std::int64_t{move.nAmountAdd} * CloneIndex(chara) + move.nAmount) * SubSteps());
  SetupMoveCommand(run, chara);
}

void SetupCircleCommand(cFlowCmdRun& run, cCharaBase& chara) {
  if (!run.pCmd->pMove) return;
  const cEdMove& move = *run.pCmd->pMove;
  const int clone = CloneIndex(chara);
  const int b = SubSteps();
  // Mirroring swaps the senses 0 and 1 only; 2 and 3 follow the facing.
  const auto swapSense = [&run] {
    if (run.nMoveByte == 0 || run.nMoveByte == 1) run.nMoveByte = static_cast<std::int8_t>(1 - run.nMoveByte);
  };
  int turn = 0;
  if (chara.m_Def.nFacing == 1) {
    if (move.bMirrorX) {
      turn = 180;
      swapSense();
    }
    if (move.bMirrorY) swapSense();
  }
  const std::int64_t radius = std::clamp<std::int64_t>(move.nAmount + std::int64_t{move.nAmountAdd} * clone, 0, 20);
  run.dRadius = static_cast<double>(radius * 16 * b);
  run.dStartAngle = static_cast<double>((move.nAngle + std::int64_t{move.nAngleAdd} * clone + turn) * b);
  run.dEndAngle = static_cast<double>((move.nDistance + std::int64_t{move.nDistanceAdd} * clone + turn) * b);
  // Which way round is decided by the stored angles, not by the computed ones.
  const double span = move.nAngle < move.nDistance ? run.dEndAngle - run.dStartAngle : run.dStartAngle - run.dEndAngle;
  if (move.nTimeMode == 0) {
    run.dSpeed = span / std::max(run.nBudget, 1) / b;
  } else if (move.nTimeMode == 1) {
    run.nBudget = NegateIfNegative(DoubleToInt32(span / run.dSpeed / b));
  }
}

void SetupJumpCommand(cFlowCmdRun& run, cCharaBase& chara) {
  cFlowCommand& command = *run.pCmd;
  // The height is a signed byte of half blocks; below 0 it counts as 0 (the
  // root of a negative height is no speed).
  const std::int32_t height = std::max<std::int32_t>(static_cast<std::int8_t>(ParamAt(command, 2)), 0);
  run.dSpeed = chara.JumpSpeedForHbl(height);
  const std::int32_t time = chara.JumpTimeForHbl(height);
  command.nDuration = static_cast<std::int16_t>(time);
  run.nBudget = Wrap(std::int64_t{time} * SubSteps() * 6);
}

const std::array<CmdRunInit, 40> g_CmdRunInitTable = [] {
  std::array<CmdRunInit, 40> table{};
  table[2] = SetupMoveCommand;
  table[3] = SetupMoveCommand;
  table[4] = SetupCircleCommand;
  table[5] = SetupMoveCommand;
  table[6] = SetupHomingCommand;
  table[7] = SetupMoveCommand;
  table[10] = SetupJumpCommand;
  return table;
}();
