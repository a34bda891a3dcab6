// A small stand-in for the flow engine that makes a world move without one:
// every flow of trigger 0 starts and never ends; the hero's flow steers it
// by its keys (jumping through cPlayer::Jump when its flow holds a jump
// command), the stage characters walk, turn and jump at random (the
// world's generator) and everyone fires shots through FireShot. Header
// only, so that benchmarks can use it too.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "data/command_params.h"
#include "data/flow_data.h"
#include "world/fire.h"
#include "world/services.h"
#include "world/world.h"

// One flow of trigger 0 with one command, for a definition to carry.
inline cFlow ScriptedFlow() {
  cFlow flow;
  flow.nTrigger = 0;
  cFlowCommand wait;
  wait.nKind = 1;
  wait.nDuration = 10;
  flow.vecCommands.push_back(wait);
  return flow;
}

// The hero's flow for key jumps: one jump command (ジャンプ) of kind 1, its
// height (in half blocks) held up by button 1, which the flow's key
// condition names; sound is the command's sound effect.
inline cFlow ScriptedJumpFlow(int heightHbl, int sound) {
  cFlow flow;
  flow.nTrigger = 0;
  cKeyCondition button1;
  button1.vecKeyStates.assign(cKeyCondition::kKeyCount, 0);
  button1.vecKeyStates[11] = 1;
  flow.vecKeyConds.push_back(button1);
  cFlowCommand jump;
  jump.nKind = 10;
  jump.vecParams = {1, 0, heightHbl, 0, 0};
  jump.nSound = static_cast<std::int16_t>(sound);
  jump.nSoundMode = 0;
  flow.vecCommands.push_back(jump);
  return flow;
}

// An item command as the scripted engine saw it run.
struct ItemCommandRun {
  int nFrame = 0;
  int nPlayerKey = 0;
  int nKind = 0;
  int nParam0 = 0;
  bool operator==(const ItemCommandRun&) const = default;
};

// The shot block everyone fires: one straight shot with a short life.
inline cEdShot ScriptedShot() {
  cEdShot shot;
  shot.nCount = 1;
  shot.nGraphic = 1;
  shot.nSpeed = 40;
  shot.bLifeLimit = 1;
  shot.nLife = 15;
  shot.nPower = 1;
  shot.bOwnerSide = 1;
  return shot;
}

class ScriptedFlowEngine : public NullFlowEngine {
 public:
  explicit ScriptedFlowEngine(World& world) : m_World(world) {}

  // How often each trigger fired (contacts, deaths, landings).
  std::array<int, kTrigStageStart + 1> aFired{};
  int nShotsFired = 0;
  std::vector<ItemCommandRun> itemCommands;
  // The hero fires on button 2 every this many sub-steps while held.
  int nHeroFireEvery = 8;
  // A stage character fires when a draw of 0..63 is below this.
  int nCharaFireChance = 2;
  // The shot block everyone fires.
  cEdShot shot = ScriptedShot();

  void FireFlowsByTrigger(cCharaBase& chara, int trigger, cGameObj* /*other*/, int /*value*/) override {
    if (trigger >= 0 && trigger < static_cast<int>(aFired.size())) ++aFired[static_cast<std::size_t>(trigger)];
    if (trigger != kTrigAlways) return;
    for (cFlowRun& run : chara.m_FlowRuns)
      if (!run.bRunning && run.pFlow && run.pFlow->nTrigger == kTrigAlways) {
        run.bRunning = 1;
        run.nSubStep = 0;
      }
  }

  bool MayStartFlows(const cCharaBase& /*chara*/, int trigger) const override { return trigger == kTrigAlways; }

  int StepFlow(cCharaBase& chara, cFlowRun& run) override {
    ++run.nSubStep;
    if (chara.nCtrl == 0)
      HeroStep(static_cast<cPlayer&>(chara), run);
    else
      WalkerStep(chara, run);
    return 0;
  }

  int RunItemCommand(cPlayer& player, cFlowCommand& command) override {
    const int param0 = command.vecParams.empty() ? 0 : command.vecParams.front();
    itemCommands.push_back({m_World.m_nFrame, player.nKey, command.nKind, param0});
    return 0;
  }

 private:
  World& m_World;

  void Fire(cCharaBase& chara, const cFlowRun& run) {
    cEdShot block = shot;
    FireShot(m_World, chara, run, block);
    ++nShotsFired;
  }

  static cFlowCmdRun* JumpRunOf(cFlowRun& run) {
    if (run.vecCmdRuns.empty() || !run.vecCmdRuns.front().pCmd || run.vecCmdRuns.front().pCmd->nKind != 10)
      return nullptr;
    return &run.vecCmdRuns.front();
  }

  // Keys in a variable too, so that every key bit leaves a mark at once.
  void HeroStep(cPlayer& hero, cFlowRun& run) {
    const PlayerInput& in = *hero.m_pInput;
    if (hero.m_CharaVars.size() > 1) hero.m_CharaVars[1] = in.nDirBits | (in.nButtonBits << 4);
    double vx = 0;
    if (in.nDirBits & PlayerInput::kLeft) vx -= 2.5;
    if (in.nDirBits & PlayerInput::kRight) vx += 2.5;
    if (vx != 0) {
      hero.dVX = vx;
      hero.bFacingRight = vx > 0;
      hero.m_bMoved = 1;
    }
    if (cFlowCmdRun* jump = JumpRunOf(run)) {
      // The jump command restarts once it has ended (on a landing without
      // the key); cPlayer::Jump decides from the key condition.
      if (jump->nFramesLeft == 0) {
        jump->bJumped = 0;
        jump->nFramesLeft = jump->nBudget;
      }
      hero.Jump(*jump);
    } else if ((in.nButtonBits & 1) && hero.IsStanding()) {
      hero.dVY = -9;
    }
    if ((in.nButtonBits & 2) && run.nSubStep % nHeroFireEvery == 0) Fire(hero, run);
  }

  void WalkerStep(cCharaBase& chara, cFlowRun& run) {
    if (chara.m_Def.bBlockChara) {
      // Block characters sway: flying, a few dots each way.
      chara.dVX = (run.nSubStep / 40) % 2 ? 0.5 : -0.5;
      chara.m_bMoved = 1;
      return;
    }
    const int draw = m_World.m_Rng.Next();
    if (draw % 97 == 0) chara.bFacingRight = !chara.bFacingRight;
    chara.dVX = chara.bFacingRight ? 1.5 : -1.5;
    chara.m_bMoved = 1;
    if (draw % 211 == 0 && chara.IsStanding()) chara.dVY = -6;
    if ((draw >> 6) % 64 < nCharaFireChance) Fire(chara, run);
  }
};
