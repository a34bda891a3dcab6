// Stage characters: set-up from the stage's character settings, their
// boxes, steps, flow walk, jump and wake rules.
#include "world/chara.h"

#include <array>

#include "core/numeric.h"
#include "data/stage.h"
#include "world/cell_size.h"
#include "world/flow_run.h"
#include "world/world.h"

namespace {

constexpr int kDeathTrigger = 3;
constexpr int kJumpGiveUpFrames = 4;
constexpr int kIconHidden = 64;
constexpr int kIconCycle = 96;

struct BoxSize {
  int nW, nH, bBottom;
};

// The stage's drawing body of a walking or a flying character.
BoxSize BodySize(const cStage& s, int flying) {
  return flying ? BoxSize{s.nCharaFlyBodyW, s.nCharaFlyBodyH, s.bCharaFlyBodyBottom}
                : BoxSize{s.nCharaBodyW, s.nCharaBodyH, s.bCharaBodyBottom};
}

// The body box by the definition's block hit box setting: 0 the stage's hit
// box, 1 the attack box, 2 the computer's shot box, 3 the drawing cell; the
// last three centred. Other values count as 0.
BoxSize BodyBoxSize(const cStage& s, int setting, int flying) {
  switch (setting) {
    case 1: return {s.nCharaAttackW, s.nCharaAttackH, 0};
    case 2: return {s.nCpuShotW, s.nCpuShotH, 0};
    case 3: return {kCell, kCell, 0};
    default: break;
  }
  return flying ? BoxSize{s.nCharaFlyHitW, s.nCharaFlyHitH, s.bCharaFlyHitBottom}
                : BoxSize{s.nCharaHitW, s.nCharaHitH, s.bCharaHitBottom};
}

// Wake-range kind 0..3 as (ignore x, ignore y); other kinds count as 0.
constexpr std::array<std::array<std::int32_t, 2>, 4> kWakeAxes{{{0, 0}, {0, 1}, {1, 0}, {1, 1}}};

// A wake group outside the play scene's flags reads as clear and is never set.
bool ValidGroup(int group) { return group >= 0 && group < kWakeGroups; }

}  // namespace

// ---------------------------------------------------------------------------
// Set-up

void cChara::Setup(int key, cCharaData& def, const cItem* heldItem, double startX, double startY, int clone,
                   cCharaBase* parent, const cStage& stage) {
  if (def.nGiantScale == 0) def.nGiantScale = 1;
  InitFromDefinition(&def, startX, startY, clone, parent);
  SetupGeometry(key, stage);
  SetupBoxes(stage);
  SetGiantScale(m_Def.nGiantScale, 1);
  // At scale 1 the rescale does nothing, and a block character's body box
  // would keep its empty size; both boxes are its hit rectangle.
  if (m_Def.bBlockChara) ScaleRects(m_Def.nGiantScale);
  m_nDrawCount = 0;
  m_nItemIconCount = 0;
  if (heldItem) {
    m_HeldItem = *heldItem;
  } else {
    m_HeldItem.nGraphic = 0;
    m_HeldItem.bPresent = 0;
  }
  const int range = m_Def.nActiveRange;
  const auto& axes = kWakeAxes[range >= 0 && range < 4 ? range : 0];
  m_bWakeIgnoreX = axes[0];
  m_bWakeIgnoreY = axes[1];
  m_bWoken = 0;
  anime.SetAnime(bFlying ? 0 : 1, 1);
  InsertFlows(*this, m_Def.vecFlows, 0, -1);
}

void cChara::SetupGeometry(int key, const cStage& stage) {
  int offX = 0, offY = 0, w = kCell, h = kCell;
  if (!m_Def.bBlockChara) {
    const BoxSize body = BodySize(stage, m_Def.nMoveMode != 0);
    w = body.nW;
    h = body.nH;
    offX = (kCell - w) / 2;
    offY = body.bBottom ? kCell - h : (kCell - h) / 2;
  }
  Bind(key, m_Def.nOperator, m_Def.nPad, m_Def.nGroup, m_Def.nGraphic, nullptr, 0, offX, offY, w, h, kCell, kCell,
       m_Def.nFacing, m_Def.nMoveMode, nClone);
}

void cChara::SetupBoxes(const cStage& stage) {
  if (m_Def.bBlockChara) {
    // The rescale that follows gives both boxes the hit size.
    m_BodyBox.Set(0, 0, 0, 0);
    m_AttackBox.Set(0, 0, kCell, kCell);
    return;
  }
  const BoxSize body = BodyBoxSize(stage, m_Def.nBlockHitBox, m_Def.nMoveMode != 0);
  SetBodyBox(body.bBottom, body.nW, body.nH);
  const int aw = stage.nCharaAttackW, ah = stage.nCharaAttackH;
  m_AttackBox.Set(kCell / 2 - aw / 2 - geom.nOffX, kCell / 2 - ah / 2 - geom.nOffY, aw, ah);
}

void cChara::PlaceAtTile(int bx, int by) {
  const World& world = GetWorld();
  dX = (bx + world.ScrollX.nMargin) * kCell + geom.nBaseOffX + 0.5;
  dY = (by + world.ScrollY.nMargin) * kCell + geom.nBaseOffY;
  RescaleAnchor(m_Def.nGiantScale, 1);
  ProbeMapX();
  ProbeMapY();
}

// ---------------------------------------------------------------------------
// Boxes

void cChara::ScaleRects(int scale) {
  if (m_Def.bBlockChara) {
    for (cHitBox* box : {&m_BodyBox, &m_AttackBox}) {
      box->nOffX = box->nOffY = 0;
      box->nW = nHitW;
      box->nH = nHitH;
    }
    return;
  }
  m_BodyBox.ScaleFromBase(scale);
  m_AttackBox.ScaleFromBase(scale);
}

void cChara::UpdateHitBoxX() {
  const int x = DoubleToInt32(dX);
  m_BodyBox.PlaceX(x);
  m_AttackBox.PlaceX(x);
}

void cChara::UpdateHitBoxY() {
  const int y = DoubleToInt32(dY);
  m_BodyBox.PlaceY(y);
  m_AttackBox.PlaceY(y);
}

// ---------------------------------------------------------------------------
// Steps

int cChara::StepX() {
  if (m_dKnockX != 0) {
    dVX = m_dKnockX;
  } else if (dAX != 0) {
    ApplyFriction(dAX, bFrictionX);
    dVX += dAX;
  }
  const int result = MoveX(2);
  ProbeMapX();
  return result == 3 ? 4 : result;
}

int cChara::StepY() {
  ApplyKnockbackY();
  if (m_dKnockY == 0 && bFlying && dAY != 0) {
    ApplyFriction(dAY, bFrictionY);
    dVY += dAY;
  }
  const int result = MoveY(2);
  ProbeMapY();
  if (bFlying) return result == 3 || result == 6 ? 8 : result;
  return result == 5 || result == 6 ? 7 : result;
}

// ---------------------------------------------------------------------------
// Flow walk

int cChara::RunFlowWalk(int deathRun) {
  World& world = GetWorld();
  world.Flow().BeginFlowWalk(*this);
  if (!world.m_Compat.bCompat214 && bScrollSync) {
    dVX = world.ScrollX.MovingSpeed();
    if (bFlying) dVY = world.ScrollY.MovingSpeed();
  } else {
    dVX = 0;
    if (bFlying) dVY = 0;
  }
  m_bMoveCancelled = 0;
  bFrictionX = bFrictionY = 1;
  m_bMoved = 0;
  if (m_nFlyChangeWait > 0) --m_nFlyChangeWait;
  world.Flow().RunFlowFrameEvents(*this);

  // By index: a command may add flows, and the vector may move.
  for (std::size_t i = 0; i < m_FlowRuns.size(); ++i) {
    if (!m_FlowRuns[i].bRunning) continue;
    if (m_FlowRuns[i].vecCmdRuns.empty()) {
      m_FlowRuns[i].Stop(*this);
      continue;
    }
    if (m_FlowRuns[i].bPaused || m_FlowRuns[i].bStoppedForEver) continue;
    const int trigger = m_FlowRuns[i].pFlow ? m_FlowRuns[i].pFlow->nTrigger : 0;
    if (deathRun && trigger != kDeathTrigger) continue;
    if (world.Flow().StepFlow(*this, m_FlowRuns[i]) == 1 && i < m_FlowRuns.size()) m_FlowRuns[i].Stop(*this);
    if (m_bVanish || (!deathRun && trigger != kDeathTrigger && m_nHp <= 0)) {
      // The walk ends here; what it left pending waits for the next one.
      world.Flow().EndFlowWalk();
      return 1;
    }
  }
  world.Flow().EndFlowWalk();
  FinishPendingFlowChanges();
  if (!m_bMoved && dAX == 0 && dAY == 0) anime.ChangeAnime(bFlying ? 2 : 0, 1);
  return m_nHp <= 0 ? 1 : 0;
}

void cChara::FinishPendingFlowChanges() {
  if (m_bFlowRemovePending) {
    for (std::size_t i = 0; i < m_FlowRuns.size();) {
      if (m_FlowRuns[i].bDeleteRequest)
        RemoveFlow(*this, static_cast<int>(i));
      else
        ++i;
    }
    m_bFlowRemovePending = 0;
  }
  ApplyFlagClears();
}

// ---------------------------------------------------------------------------
// Jump

int cChara::CannotJump() const { return m_bFalling || m_bJumpLock || m_nAirCount != 0 || m_bImpact; }

void cChara::StartJump(cFlowCmdRun& run, int withSound) {
  run.bJumped = 1;
  if (withSound && run.pCmd) GetWorld().Sound().PlayDatabaseSound(run.pCmd->nSound);
  dVY = run.dSpeed;
  m_bJumping = 1;
  m_bJumpTop = 1;
  m_bOnChara = 0;
}

void cChara::Jump(cFlowCmdRun& run) {
  const World& world = GetWorld();
  if (world.m_Compat.bCompat749) {
    if (!CannotJump()) StartJump(run, 1);
    return;
  }
  if (run.bJumped) {
    // The command ends on landing.
    if (IsStanding()) {
      m_bJumpLock = m_bImpact = 0;
      run.nFramesLeft = 0;
    }
    return;
  }
  if (CannotJump()) {
    if (run.nElapsed >= kJumpGiveUpFrames * world.m_nSubSteps) {
      run.bJumped = 1;
      m_bJumpLock = m_bImpact = 0;
      run.nFramesLeft = 0;
    }
    return;
  }
  StartJump(run, !run.pCmd || run.pCmd->nSoundMode == 0 || bOnScreen);
}

// ---------------------------------------------------------------------------
// Waking

int cChara::TestWakeRange(tWakeGroupFlags& groupFlags) {
  if (!IsOnScreenAxes(m_bWakeIgnoreX, m_bWakeIgnoreY)) {
    m_bInWakeRange = 0;
    return 0;
  }
  m_bInWakeRange = 1;
  if (m_Def.bWakeByGroup && ValidGroup(m_Def.nWakeGroup)) groupFlags[static_cast<std::size_t>(m_Def.nWakeGroup)] = 1;
  return 1;
}

int cChara::UpdateAwake(const tWakeGroupFlags& groupFlags) {
  const bool groupWakes =
      m_Def.bWakeByGroup && ValidGroup(m_Def.nWakeGroup) && groupFlags[static_cast<std::size_t>(m_Def.nWakeGroup)] != 0;
  // A sleeping character still finishes a jump or a fall.
  const bool finishing = !bFlying && (m_bJumping || (m_bWoken && m_bFalling));
  if (!m_bInWakeRange && !groupWakes && !finishing) return 0;
  m_bWoken = 1;
  if (m_Def.nWakeMode == 1) m_bWakeIgnoreX = m_bWakeIgnoreY = 1;
  UpdateHitRect();
  return 1;
}

// ---------------------------------------------------------------------------
// Held item icon

int cChara::StepHeldItemIcon() {
  if (!HoldsItem() || !bOnScreen || m_Def.bTransparent || m_HeldItem.m_Def.bNotDrawn) return 0;
  const int shown = m_nItemIconCount >= kIconHidden;
  if (++m_nItemIconCount >= kIconCycle) m_nItemIconCount = 0;
  return shown;
}

void cChara::HeldItemIconAt(int& x, int& y) const {
  x = geom.nScrX1 + geom.nRectW / 2 - m_HeldItem.geom.nRectW / 4;
  y = geom.nScrY1 - m_HeldItem.geom.nRectH / 2;
}
