/*
 * Gives a character the player's own behaviour: sizes taken from the stage, a view that follows
 * it, jumps steered by keys, and item commands. Setup must come first, since it stores the stage's
 * sizes and the input pointer that the rest reads. RunFlowWalk resets the speeds and steps the
 * flows, while StepX and StepY turn speed and acceleration into movement and then clamp the
 * position to the map. Jump shares its hold state with RunFlowWalk through m_bJumpHandled. Box
 * sizes are worked out for the walking or flying form, and the display parts are rebuilt from
 * them.
 */
#include "world/player.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/checked_access.h"
#include "core/numeric.h"
#include "data/stage.h"
#include "platform/video/screen_geometry.h"
#include "world/cell_size.h"
#include "world/flow_run.h"
#include "world/world.h"

namespace {

constexpr int kTriggerDied = 3;
constexpr int kItemCmdArrange = 23;
constexpr double kRiseCut = 0.3;
// The riding jump multiplies by the single-precision 1.02.
constexpr double kRidingJumpFactor = static_cast<double>(1.02f);

// One shared, unpressed input for players without a pad, so that m_pInput can be read without a
// null test.
const PlayerInput& NoKeys() {
  static const PlayerInput none;
  return none;
}

// The newest direction run that this frame's bits press, by run list.
constexpr std::uint16_t kDirRunBits[9] = {0, 1, 2, 4, 8, 5, 9, 6, 10};

// A parameter the command doesn't have is reported and then counts as 0, so callers needn't check
// the length first.
std::int32_t ParamOf(const cFlowCommand& command, int i) {
  const int size = static_cast<int>(command.vecParams.size());
  if (i >= 0 && i < size) return command.vecParams[static_cast<std::size_t>(i)];
  ReportBadIndex(false, i, size, 4);
  return 0;
}

double ClampToLimit(double v, double limit) {
  if (v > limit) return limit;
  if (v < -limit) return -limit;
  return v;
}

// The view follows the player unless the axis scrolls by itself: centred on
// the player, then kept inside the axis.
void FollowWithView(cScrollAxis& axis, double pos, int size, int view) {
  // An axis that scrolls by itself keeps its position; the player must not pull it. Otherwise,
  // with a view of 640 and a size of 32, position 1000 gives 1000 - (320 - 16) = 696 before the
  // limits apply.
  if (axis.bAuto) return;
  double scroll = pos - (view / 2 - size / 2);
  if (scroll < axis.nMin)
    scroll = axis.nMin;
  else if (axis.nMax <= scroll + view)
    scroll = axis.nMax - view;
  axis.dPos = scroll;
}

// With automatic scrolling, position and scroll are converted to integers separately; otherwise
// their difference is converted once. The two can differ by a dot, so the forms aren't
// interchangeable.
int ScreenStartOf(double pos, double scroll, int off, bool autoScroll) {
  if (autoScroll) return DoubleToInt32(pos) - DoubleToInt32(scroll) - off;
  return DoubleToInt32(pos - scroll - off);
}

// Offsets are relative to the object's own offset, so geom must be up to date before this runs. In
// a 32-dot cell, a box 20 wide on an object offset by 6 gets 16 - 10 - 6 = 0.
void CentreBox(cHitBox& box, const PlayerBoxSize& size, const cObjGeom& geom) {
  box.nW = box.nBaseW = size.nW;
  box.nH = box.nBaseH = size.nH;
  box.nOffX = box.nBaseOffX = kCell / 2 - size.nW / 2 - geom.nOffX;
  box.nOffY = box.nBaseOffY = kCell / 2 - size.nH / 2 - geom.nOffY;
}

// Touches the current values and leaves the base ones unscaled.
void ScaleCurrent(cHitBox& box, int scale) {
  box.nOffX *= scale;
  box.nOffY *= scale;
  box.nW *= scale;
  box.nH *= scale;
}

}  // namespace

// ---------------------------------------------------------------------------
// Input and settings

tNewestKeyRuns PlayerInput::NewestRuns() const {
  tNewestKeyRuns runs{};
  const std::uint16_t dirs = nDirBits & 15;
  // Runs 0 to 8 need an exact match, so a diagonal doesn't also count as its two straight
  // directions: bits 5 set run 5, not runs 1 and 3. Opposite directions together, such as bits 3,
  // match none of the nine but still set run 9.
  for (int i = 0; i < 9; ++i) runs[static_cast<std::size_t>(i)] = dirs == kDirRunBits[i];
  runs[9] = dirs != 0;
  runs[10] = nButtonBits == 0;
  // Runs 11 to 18 stand for button bits 0 to 7, and several can be set at once.
  for (int b = 1; b <= 8; ++b) runs[static_cast<std::size_t>(10 + b)] = (nButtonBits & (1u << (b - 1))) != 0;
  return runs;
}

PlayerSettings PlayerSettings::From(const cStage& s) {
  PlayerSettings p;
  p.body = {s.nPlayerBodyW, s.nPlayerBodyH, s.bPlayerBodyBottom};
  p.flyBody = {s.nPlayerFlyBodyW, s.nPlayerFlyBodyH, s.bPlayerFlyBodyBottom};
  p.hit = {s.nPlayerHitW, s.nPlayerHitH, s.bPlayerHitBottom};
  p.flyHit = {s.nPlayerFlyHitW, s.nPlayerFlyHitH, s.bPlayerFlyHitBottom};
  p.attack = {s.nPlayerAttackW, s.nPlayerAttackH, 0};
  p.pickup = {s.nPlayerPickupW, s.nPlayerPickupH, 0};
  p.shot = {s.nPlayerShotW, s.nPlayerShotH, 0};
  // The stage names the displays body, hit, attack, pickup; the parts are
  // object rectangle, body box, pickup box, attack box.
  const std::int32_t show[4] = {s.nPlayerBodyShow, s.nPlayerHitShow, s.nPlayerPickupShow, s.nPlayerAttackShow};
  const std::int32_t colour[4] = {s.nPlayerBodyColour, s.nPlayerHitColour, s.nPlayerPickupColour,
                                  s.nPlayerAttackColour};
  // BuildParts indexes both arrays by part kind, so their order has to stay in step with the kinds
  // used there.
  std::copy(std::begin(show), std::end(show), p.nShow);
  std::copy(std::begin(colour), std::end(colour), p.nColour);
  return p;
}

// ---------------------------------------------------------------------------
// Construction and copies

cPlayer::cPlayer() : m_pInput(&NoKeys()) {}

cPlayer::cPlayer(const cPlayer& other) : cCharaBase(other), m_pInput(&NoKeys()) { CopyPlayerMembers(other); }

cPlayer& cPlayer::operator=(const cPlayer& other) {
  CopyFrom(other);
  return *this;
}

cPlayer::~cPlayer() = default;

// A source that is a character but not a player supplies the shared part alone; the player's own
// members then keep their values.
void cPlayer::CopyFrom(const cCharaBase& other) {
  if (this == &other) return;
  cCharaBase::CopyFrom(other);
  if (const auto* p = dynamic_cast<const cPlayer*>(&other)) CopyPlayerMembers(*p);
}

void cPlayer::Assign(const cGameObj& other) {
  if (const auto* c = dynamic_cast<const cCharaBase*>(&other))
    CopyFrom(*c);
  else
    CopyCore(other);
}

// Both the copy constructor and CopyFrom rely on this list, so a new player member has to be added
// here as well. The input pointer is copied as a pointer: the copy reads the same keys as the
// source.
void cPlayer::CopyPlayerMembers(const cPlayer& o) {
  m_pInput = o.m_pInput;
  m_nJumpHold = o.m_nJumpHold;
  m_bMayRise = o.m_bMayRise;
  m_bNoJumpFloor = o.m_bNoJumpFloor;
  m_dFloorAccelBase = o.m_dFloorAccelBase;
  m_bJumpHandled = o.m_bJumpHandled;
  m_TakenItems = o.m_TakenItems;
  m_nFloorEffect = o.m_nFloorEffect;
  m_dFloorValue = o.m_dFloorValue;
  m_nFloorEffectSteps = o.m_nFloorEffectSteps;
  m_nBlockItemState = o.m_nBlockItemState;
  m_PickupBox = o.m_PickupBox;
  m_Parts = o.m_Parts;
  m_DeferredFlowCmds = o.m_DeferredFlowCmds;
  m_ParamChanges = o.m_ParamChanges;
  m_Settings = o.m_Settings;
}

// ---------------------------------------------------------------------------
// Set-up, sizes and hit boxes

void cPlayer::Setup(int key, cCharaData& def, double startX, double startY, cGameObj* extra, const cStage& stage,
                    const std::vector<PlayerInput>& inputs) {
  // Written into the caller's definition before it is used for set-up, because a scale of 0 would
  // multiply the sizes down to nothing.
  if (def.nGiantScale == 0) def.nGiantScale = 1;
  m_Settings = PlayerSettings::From(stage);
  InitFromDefinition(&def, startX, startY, 0, extra);
  // A player is set up walking; an element reused from the last stage may
  // still say it flies.
  bFlying = 0;
  int offX = 0, offY = 0, w = 0, h = 0;
  GetBodySize(offX, offY, w, h);
  Bind(key, m_Def.nOperator, m_Def.nPad, m_Def.nGroup, m_Def.nGraphic, nullptr, 0, offX, offY, w, h, kCell, kCell, 1, 0,
       0);
  // Points into the caller's vector, which must therefore outlive its use here and not be
  // reallocated. The pad number is checked against the vector unless that is empty.
  m_pInput = inputs.empty() ? &NoKeys() : &CheckedAt(inputs, m_Def.nPad);
  // Giant scaling is switched off in this call because SetGiantScale follows with the definition's
  // scale.
  SetFlying(m_Def.nMoveMode, 0);
  SetGiantScale(m_Def.nGiantScale, 1);
  bFacingRight = m_Def.nFacing;
  m_bJumpLock = m_bNoJumpFloor = m_nJumpHold = 0;
  m_bMayRise = 1;
  m_dFloorAccelBase = 4 / GetWorld().m_dStepFactor;
  m_nFloorEffect = 0;
  m_dFloorValue = 0;
  m_nFloorEffectSteps = 0;
  m_nBlockItemState = 0;
  // Nothing of an earlier stage may reach this one's first item command.
  m_DeferredFlowCmds.clear();
  m_ParamChanges.clear();
  // Built again after the scaling, since the parts hold copies of the box sizes.
  BuildParts();
  m_TakenItems.clear();
  InsertFlows(*this, m_Def.vecFlows, 0, -1);
}

// In a 32-dot cell, a body 28 high starts at 32 - 28 = 4 when aligned to the bottom and at 4 / 2 =
// 2 when centred.
void cPlayer::GetBodySize(int& offX, int& offY, int& w, int& h) const {
  const PlayerBoxSize& size = bFlying ? m_Settings.flyBody : m_Settings.body;
  w = size.nW;
  h = size.nH;
  offX = (kCell - w) / 2;
  offY = size.bBottom ? kCell - h : (kCell - h) / 2;
}

// Sources 1 to 3 give a centred or full-cell box that is the same for walking and flying; any
// other value takes the hit size of the current form.
void cPlayer::SetBodyBoxFor(int source) {
  const PlayerBoxSize& hit = bFlying ? m_Settings.flyHit : m_Settings.hit;
  switch (source) {
    case 1: SetBodyBox(0, m_Settings.attack.nW, m_Settings.attack.nH); break;
    case 2: SetBodyBox(0, m_Settings.shot.nW, m_Settings.shot.nH); break;
    case 3: SetBodyBox(0, kCell, kCell); break;
    default: SetBodyBox(hit.bBottom, hit.nW, hit.nH); break;
  }
}

// Rebuilds all sizes at scale 1 for the new form and then multiplies them if asked. The sizes are
// set even when the form stays the same, so the call also serves as a reset during Setup.
void cPlayer::SetFlying(int flying, int applyGiant) {
  const int wasFlying = bFlying;
  m_Def.nMoveMode = static_cast<std::int8_t>(flying);
  SetMoveMode(flying);
  // RunFlowWalk counts this down by one per walk.
  if (bFlying != wasFlying) m_nFlyChangeWait = 2;
  // Speed and acceleration from flying must not carry over into walking.
  if (wasFlying && !bFlying) dVX = dVY = dAX = dAY = 0;

  int offX = 0, offY = 0, w = 0, h = 0;
  GetBodySize(offX, offY, w, h);
  nHitW = nBaseHitW = w;
  nHitH = nBaseHitH = h;
  geom.nOffX = geom.nBaseOffX = offX;
  geom.nOffY = geom.nBaseOffY = offY;
  geom.nRectW = geom.nBaseRectW = kCell;
  geom.nRectH = geom.nBaseRectH = kCell;
  SetBodyBoxFor(m_Def.nBlockHitBox);
  // Both boxes are placed relative to geom.nOffX and geom.nOffY, so this has to follow the
  // geometry above and come before the scaling below.
  CentreBox(m_AttackBox, m_Settings.attack, geom);
  CentreBox(m_PickupBox, m_Settings.pickup, geom);

  if (applyGiant) {
    const int s = m_Def.nGiantScale;
    nHitW *= s;
    nHitH *= s;
    nBaseHitW *= s;
    nBaseHitH *= s;
    geom.nOffX *= s;
    geom.nOffY *= s;
    geom.nRectW *= s;
    geom.nRectH *= s;
    ScaleCurrent(m_BodyBox, s);
    ScaleCurrent(m_AttackBox, s);
    ScaleCurrent(m_PickupBox, s);
  }
  BuildParts();
}

void cPlayer::ScaleRects(int scale) {
  m_BodyBox.ScaleFromBase(scale);
  m_AttackBox.ScaleFromBase(scale);
  m_PickupBox.ScaleFromBase(scale);
}

void cPlayer::UpdateHitBoxX() {
  const int x = DoubleToInt32(dX);
  m_BodyBox.PlaceX(x);
  m_AttackBox.PlaceX(x);
  m_PickupBox.PlaceX(x);
}

void cPlayer::UpdateHitBoxY() {
  const int y = DoubleToInt32(dY);
  m_BodyBox.PlaceY(y);
  m_AttackBox.PlaceY(y);
  m_PickupBox.PlaceY(y);
}

void cPlayer::UpdateScreenRect() {
  const World& w = GetWorld();
  geom.nScrX1 = ScreenStartOf(dX, w.ScrollX.dPos, geom.nOffX, w.ScrollX.bAuto != 0);
  geom.nScrY1 = ScreenStartOf(dY, w.ScrollY.dPos, geom.nOffY, w.ScrollY.bAuto != 0);
  // The end coordinates are inclusive: a start of 100 and a width of 32 end at 131.
  geom.nScrX2 = geom.nScrX1 + geom.nRectW - 1;
  geom.nScrY2 = geom.nScrY1 + geom.nRectH - 1;
}

void cPlayer::BuildParts() {
  m_Parts.clear();
  const struct {
    int kind, w, h;
  } sizes[4] = {{0, nHitW, nHitH},
                {2, m_PickupBox.nW, m_PickupBox.nH},
                {1, m_BodyBox.nW, m_BodyBox.nH},
                {3, m_AttackBox.nW, m_AttackBox.nH}};
  for (const auto& s : sizes) {
    PlayerPart part;
    part.nKind = s.kind;
    part.nMode = m_Settings.nShow[s.kind];
    // Each colour choice is four palette entries from the next: choice 3 gives 208 + 12 = 220.
    part.nColour = 208 + 4 * m_Settings.nColour[s.kind];
    part.nW = s.w;
    part.nH = s.h;
    m_Parts.push_back(part);
  }
  // Largest area first, so a smaller part comes after the larger ones in the list. Equal areas
  // keep the order of the table above, and the 64-bit product keeps large scaled sizes from
  // overflowing.
  std::stable_sort(m_Parts.begin(), m_Parts.end(), [](const PlayerPart& a, const PlayerPart& b) {
    return static_cast<std::int64_t>(a.nW) * a.nH > static_cast<std::int64_t>(b.nW) * b.nH;
  });
}

// ---------------------------------------------------------------------------
// Camera, map probes and steps

int cPlayer::ProbeMapX() {
  FollowWithView(GetWorld().ScrollX, dX, nHitW, kScreenWidth);
  const int result = ClampX(bFlying ? 0 : 1);
  // The right edge, inclusive, is taken after the clamp so that it matches the final position.
  dX2 = nHitW + dX - 1;
  return result;
}

int cPlayer::ProbeMapY() {
  FollowWithView(GetWorld().ScrollY, dY, nHitH, kScreenHeight);
  return ClampY(bFlying ? 0 : 1);
}

// Knockback replaces the speed outright and leaves the acceleration out of it. The speed limit
// applies to both cases.
int cPlayer::StepX() {
  if (m_dKnockX != 0) {
    dVX = m_dKnockX;
  } else if (dAX != 0) {
    ApplyFriction(dAX, bFrictionX);
    if (m_nFloorEffectSteps != 0 && m_nFloorEffect == 3) {
      const double c = PerSecondToPerStep(m_dFloorAccelBase);
      // A value below 1 weakens the acceleration and one above 1 strengthens it. With f = 0.5 and
      // c = 1, an acceleration of 2 becomes 1.5 and -2 becomes -1.5. The tests against 0 keep a
      // weak acceleration from turning round.
      const double f = m_dFloorValue;
      if (dAX <= 0) {
        dAX = dAX - (f - 1) * c;
        if (dAX > 0) dAX = 0;
      } else {
        dAX = dAX + (f - 1) * c;
        if (dAX < 0) dAX = 0;
      }
    }
    dVX += dAX;
  }
  dVX = ClampToLimit(dVX, GetWorld().m_dSpeedLimit);
  dX += dVX;
  ProbeMapX();
  return 0;
}

int cPlayer::StepY() {
  ApplyKnockbackY();
  // Vertical acceleration counts for a flying player alone, and not while knockback is acting.
  if (m_dKnockY == 0 && bFlying && dAY != 0) {
    ApplyFriction(dAY, bFrictionY);
    dVY += dAY;
  }
  const int result = MoveY(bFlying ? 0 : 2);
  ProbeMapY();
  // For a walking player, results 5 and 6 are merged into 7; a flying player's are passed on
  // unchanged.
  if (!bFlying && (result == 5 || result == 6)) return 7;
  return result;
}

// ---------------------------------------------------------------------------
// The flow walk

void cPlayer::ResetJumpHold() {
  m_nJumpHold = 0;
  m_bMayRise = 1;
  m_bJumpLock = 0;
}

// Returns 1 when the player has no hit points left, otherwise 0. With deathRun set, flows other
// than those triggered by dying are skipped.
int cPlayer::RunFlowWalk(int deathRun) {
  World& world = GetWorld();
  world.Flow().BeginFlowWalk(*this);

  const double sx = world.ScrollX.MovingSpeed();
  const double sy = world.ScrollY.MovingSpeed();
  // Under bCompat214 the scroll carries a flying player and never a walking one; otherwise
  // bScrollSync decides. A walking player's dVY is left alone here, so a jump or fall goes on
  // across walks.
  const bool follows = world.m_Compat.bCompat214 ? bFlying != 0 : bScrollSync != 0;
  if (world.m_Compat.bCompat214 && !bFlying) {
    dVX = 0;
  } else {
    dVX = follows ? sx : 0;
    if (bFlying) dVY = follows ? sy : 0;
  }

  m_bMoveCancelled = 0;
  bFrictionX = bFrictionY = 1;
  m_bMoved = 0;
  m_bJumpHandled = 0;
  if (m_nFlyChangeWait > 0) --m_nFlyChangeWait;

  world.Flow().RunFlowFrameEvents(*this);

  // By index: only player 1's flow changes wait for the end of the walk, so
  // a step of another player's flows may add or remove flows and move the
  // vector.
  for (std::size_t i = 0; i < m_FlowRuns.size(); ++i) {
    cFlowRun& run = m_FlowRuns[i];
    if (!run.bRunning) continue;
    if (run.vecCmdRuns.empty()) {
      run.Stop(*this);
      continue;
    }
    if (run.bPaused || run.bStoppedForEver) continue;
    const bool diedFlow = run.pFlow && run.pFlow->nTrigger == kTriggerDied;
    if (deathRun && !diedFlow) continue;
    // The step may have moved the vector, so run can dangle by now; the flow is looked up again by
    // index, after checking that the index still exists.
    if (world.Flow().StepFlow(*this, run) == 1 && i < m_FlowRuns.size()) m_FlowRuns[i].Stop(*this);
    // Death inside an ordinary flow ends the walk at once. Deferred flow changes, pending removals
    // and flag clears below are not carried out on this path.
    if (!deathRun && !diedFlow && m_nHp <= 0) {
      // The play scene must not keep a dead walk's actor.
      world.Flow().EndFlowWalk();
      return 1;
    }
  }

  world.Flow().EndFlowWalk();

  if (!m_DeferredFlowCmds.empty()) {
    // Applying may queue nothing more (immediate), but take the list first.
    std::vector<cFlowCommand> deferred;
    deferred.swap(m_DeferredFlowCmds);
    for (const cFlowCommand& command : deferred) world.Flow().ChangeFlow(*this, command, 1);
  }

  if (m_bFlowRemovePending) {
    // Backwards, so that a removal doesn't shift the flows still to be looked at.
    for (std::size_t i = m_FlowRuns.size(); i-- > 0;)
      if (m_FlowRuns[i].bDeleteRequest) RemoveFlow(*this, static_cast<int>(i));
    m_bFlowRemovePending = 0;
  }
  ApplyFlagClears();

  if (!m_bMoved && dAX == 0 && dAY == 0) anime.ChangeAnime(bFlying ? 2 : 0, 1);
  // No jump command took part in this walk, so a hold counted earlier must not carry on into the
  // next jump.
  if (!m_bJumpHandled) ResetJumpHold();
  return m_nHp <= 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Jump

cFlowRun* cPlayer::FlowRunOf(const cFlowCmdRun& run) {
  // Finds the owner by address: a command run lies inside its flow's contiguous vector. The
  // reference must therefore still point into that vector, not to a copy.
  for (cFlowRun& flow : m_FlowRuns) {
    if (flow.vecCmdRuns.empty()) continue;
    const cFlowCmdRun* first = flow.vecCmdRuns.data();
    if (&run >= first && &run < first + flow.vecCmdRuns.size()) return &flow;
  }
  return nullptr;
}

// The last key condition of the flow decides; a flow without conditions, or with an empty last
// one, counts as not held.
int cPlayer::JumpKeyHeld(const cFlowRun* flow) const {
  if (!flow || flow->vecKeyConds.empty() || !flow->vecKeyConds.back()) return 0;
  return KeyConditionHeld(m_pInput->NewestRuns(), *flow->vecKeyConds.back());
}

void cPlayer::Jump(cFlowCmdRun& run) {
  // The first jump command handled in a walk wins; later ones are ignored until RunFlowWalk clears
  // the flag.
  if (m_bJumpHandled || bFlying || !run.pCmd) return;
  World& world = GetWorld();
  const cFlowCommand& command = *run.pCmd;
  const int b = world.m_nSubSteps;
  const int kind = ParamOf(command, 0);
  const cFlowRun* flow = FlowRunOf(run);
  // Kind 0 needs no key and counts as held all the time.
  const int held = kind == 0 ? 1 : JumpKeyHeld(flow);

  // Height depends on the acceleration. With s1 = 4, s3 = 1, p2 = 5 and p4 = 3, an acceleration of
  // 2 gives (5 - 3) * 2 / 4 + 3 = 4, passed on as 64. From s1 upwards it is p2, up to s3 it is p4.
  // If p1 is 0 the first test holds, so the division by s1 isn't reached.
  if (kind == 2) {
    const double v = std::fabs(dAX);
    const std::int32_t p1 = ParamOf(command, 1), p2 = ParamOf(command, 2);
    const std::int32_t p3 = ParamOf(command, 3), p4 = ParamOf(command, 4);
    const double s1 = p1 / (10 * world.m_dStepFactor);
    const double s3 = p3 / (10 * world.m_dStepFactor);
    int height = p4;
    if (v >= s1)
      height = p2;
    else if (v > s3)
      height = DoubleToInt32((p2 - p4) * v / s1 + p4);
    run.dSpeed = JumpSpeedForHeight(height * 16, nCtrl);
  }

  const bool riseOpen = m_bJumpTop == 0 || m_bOnChara != 0;
  if (held && !m_bNoJumpFloor) {
    ++m_nJumpHold;
    // The hold has used up its budget: the rise is closed, and m_bMayRise stays 0 until the hold
    // is reset, so keeping the key down can't start another jump.
    if (m_nJumpHold >= run.nBudget && riseOpen && m_bMayRise && !m_bJumpLock && (dVY < 0 || m_bOnChara)) {
      m_bJumpTop = 1;
      // A jump can start only within the first b counts of a hold. With b = 4, counts 1 to 4
      // qualify and 5 is too late.
      m_bMayRise = 0;
    } else if (!m_bFalling && m_nJumpHold <= b && riseOpen && m_bMayRise && !m_bJumpLock && !m_bImpact &&
               !run.bJumped) {
      m_bJumping = 1;
      bool starts = true;
      if (!m_bOnChara) {
        dVY = run.dSpeed;
      } else if (world.m_nSubStep == b) {
        m_bOnChara = 0;
        dVY = run.dSpeed * kRidingJumpFactor;
      } else {
        starts = false;
      }
      if (starts) {
        run.bJumped = 1;
        world.Sound().PlayDatabaseSound(command.nSound);
      }
    }
  } else {
    // Letting go before the budget is used up shortens the jump: an upward speed of -10 drops to
    // -3. A player already falling keeps its speed.
    if (m_nJumpHold > 0 && m_nJumpHold < run.nBudget && m_bJumpTop == 0 && !m_bJumpLock && !m_bNoJumpFloor &&
        !m_bImpact) {
      m_bOnChara = 0;
      if (dVY < 0) dVY *= kRiseCut;
      m_bJumpTop = 1;
    }
    ResetJumpHold();
  }

  // Back on the ground. Without key conditions the command is ready to jump again at once; with
  // them, the key must be released first, so a held key doesn't bounce the player.
  if (IsStanding() && dVY >= 0) {
    const bool keyed = flow && !flow->vecKeyConds.empty();
    if (!keyed) {
      ResetJumpHold();
      m_bImpact = 0;
      run.bJumped = 0;
    } else if (!held) {
      ResetJumpHold();
      m_bImpact = 0;
      run.nFramesLeft = 0;
    }
  }
  // Also tells RunFlowWalk to keep the hold count for the next walk.
  m_bJumpHandled = 1;
}

// ---------------------------------------------------------------------------
// Items

int cPlayer::MayTakeItem(int itemKey) const {
  return std::find(m_TakenItems.begin(), m_TakenItems.end(), itemKey) == m_TakenItems.end() ? 1 : 0;
}

void cPlayer::ForgetTakenItem(int itemKey) { m_TakenItems.remove(itemKey); }

// Returns 2 if the player is out of hit points, otherwise the first non-zero command result, which
// also stops the remaining commands, or 0 when all have run. An empty list still reports 2 for a
// dead player.
int cPlayer::RunItemCommands(std::vector<cFlowCommand>& commands) {
  World& world = GetWorld();
  world.Screens().ClearItemCommandWord();
  for (cFlowCommand& command : commands) {
    if (command.nKind != kItemCmdArrange) {
      world.Flow().ApplyItemParamChanges(command, *this);
      // Changes are used up by one command. The arrange command skips this block, so changes
      // waiting at that point aren't applied to it or cleared here.
      m_ParamChanges.clear();
    }
    const int result = world.Flow().RunItemCommand(*this, command);
    // Tested before the result, so death takes precedence over whatever the command returned.
    if (m_nHp <= 0) return 2;
    if (result != 0) return result;
  }
  return m_nHp <= 0 ? 2 : 0;
}

void ShowPopupText(const cPlayer& player, int pictureKind, int pictureNumber, int value) {
  GetWorld().Screens().ShowItemPopup(pictureKind, pictureNumber, value, player.nKey);
}
