// The flow engine: the world's IFlowEngine. It starts a character's flows
// on their triggers and conditions, steps the running ones sub-step by
// sub-step through the command table, and keeps the execution context
// (current character, flow run and command run) that every executor reads.
// One engine serves one world; the play scene owns both.
#pragma once

#include <cstdint>
#include <vector>

#include "data/condition.h"
#include "world/services.h"

class World;
class cSystemData;
class cCharaBase;
class cFlowCommand;
struct cFlowRun;
struct cFlowCmdRun;

// What the running command sees of its surroundings.
struct ExecContext {
  cCharaBase* pChara = nullptr;
  cFlowRun* pRun = nullptr;
  cFlowCmdRun* pCmdRun = nullptr;
  bool operator==(const ExecContext&) const = default;
};

// The system data's switches that select older behaviour of the engine
// (a system data saved before a switch existed reads it as on).
struct FlowSwitches {
  std::int32_t bNoFireMark = 0;       // a flow may be offered any number of triggers a frame
  std::int32_t bEarlyFireMark = 0;    // the fired mark is taken before the idle test
  std::int32_t bAllowKeyOverlap = 0;  // key steps may share their frames
  static FlowSwitches From(const cSystemData& system);
};

class FlowEngine;

// Saves the engine's context and puts it back when the scope ends, so that
// a nested start (a trigger raised while a command of another character
// runs, a flow started on another character, an item's commands) leaves
// the outer command its own context.
class ExecContextGuard {
 public:
  explicit ExecContextGuard(FlowEngine& engine);
  ~ExecContextGuard();
  ExecContextGuard(const ExecContextGuard&) = delete;
  ExecContextGuard& operator=(const ExecContextGuard&) = delete;

 private:
  FlowEngine& m_Engine;
  ExecContext m_Saved;
};

class FlowEngine final : public IFlowEngine {
 public:
  // Attaches itself as the world's flow engine; the destructor detaches it.
  // The switches come from the program's system data.
  explicit FlowEngine(World& world);
  FlowEngine(World& world, const FlowSwitches& switches);
  ~FlowEngine() override;
  FlowEngine(const FlowEngine&) = delete;
  FlowEngine& operator=(const FlowEngine&) = delete;

  World& Host() { return m_World; }
  ExecContext& Context() { return m_Context; }
  FlowSwitches& Switches() { return m_Switches; }
  // A status operation or vanish lowered another character's HP below 1.
  void RequestDeadCheck() { bCheckDead = 1; }
  // A command of a kind the table does not know runs nothing; the first
  // one is written to the error log.
  void ReportUnknownCommand(int kind);

  // Item gets that run item lists inside item lists: how deep the chain
  // is, and whether it has run into its limit (then nothing more of the
  // chain runs until its outermost get returns).
  struct ItemGetChain {
    int nDepth = 0;
    bool bTripped = false;
  };
  ItemGetChain& ItemGets() { return m_ItemGets; }

  // IFlowEngine.
  void FireFlowsByTrigger(cCharaBase& chara, int trigger, cGameObj* other, int value) override;
  bool MayStartFlows(const cCharaBase& chara, int trigger) const override;
  int StepFlow(cCharaBase& chara, cFlowRun& run) override;
  void RunFlowFrameEvents(cCharaBase& chara) override;
  void BeginFlowWalk(cCharaBase& actor) override;
  void EndFlowWalk() override;
  int CheckBlockAppearance(cMapCell& cell) override;
  void ChangeFlow(cCharaBase& chara, const cFlowCommand& command, int immediate) override;
  void ApplyItemParamChanges(cFlowCommand& command, cPlayer& player) override;
  int RunItemCommand(cPlayer& player, cFlowCommand& command) override;
  void ResetFlowTriggers(cCharaBase& chara) override;
  void ClearFrameMoveFlags(cCharaBase& chara) override;
  int CheckCharaAppearance(cChara& chara) override;
  int CheckItemAppearance(cItem& item) override;
  int CheckDeadRequested() const override { return bCheckDead; }

 private:
  World& m_World;
  IFlowEngine* m_pPrevious;
  FlowSwitches m_Switches;
  ExecContext m_Context;
  std::int32_t bCheckDead = 0;
  bool m_bUnknownReported = false;
  ItemGetChain m_ItemGets;
  std::vector<cCond> m_BlockConds;
};

// The executor of a character command kind: (engine, character, command run).
using CmdExec = void (*)(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run);
