/*
 * Holds the state and rules shared by characters: start-up from a definition, copying, HP and SP,
 * links, placement, block contacts, knock-back and condition tests. Links between characters are
 * kept on both ends, a slot here and a back reference there, so UnlinkTargets can clear both when
 * a character is destroyed or overwritten. A push is stored by ApplyImpact, turned into vertical
 * speed by ApplyKnockbackY and worn down by the decay methods, while landing and ceiling contacts
 * reset the jump state and move the body out of the block. Code that moves the character ends with
 * ProbeMapX or ProbeMapY, which derived classes may replace.
 */
#include "world/chara_base.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <iterator>

#include "core/checked_access.h"
#include "core/numeric.h"
#include "data/database.h"
#include "world/cell_size.h"
#include "world/world.h"

namespace {

// Sub-steps per frame for the integer divisions: a stage never has fewer
// than one, and a division must not trap if a broken one slips through.
int SubSteps() { return std::max(1, GetWorld().m_nSubSteps); }

// Knock-back sign tests count |v| < 1e-8 as zero (1e-8 itself is not).
int SignOf(double v) {
  if (v >= 1e-8) return 1;
  if (v <= -1e-8) return -1;
  return 0;
}
// Zero is opposite to nothing: 5 against -3 is true, 0 against -3 is false.
bool Opposite(double a, double b) { return SignOf(a) * SignOf(b) < 0; }

// The value comes in 64 bits so that a caller's sum cannot overflow before the clamp. Zero is
// tested last, so a negative maximum gives 0.
std::int32_t ClampToRange(std::int64_t v, std::int32_t maximum) {
  if (v > maximum) v = maximum;
  if (v < 0) v = 0;
  return static_cast<std::int32_t>(v);
}

// A positive delta is cut so that it cannot pass the maximum; the gauge
// shows the change that was cut.
std::int32_t CutDelta(std::int32_t value, std::int32_t delta, std::int32_t maximum) {
  // With 90 of 100, a delta of 30 is cut to 10. A value already above the maximum turns a gain
  // negative: 120 of 100 with a delta of 5 gives -20.
  if (delta <= 0) return delta;
  return static_cast<std::int32_t>(std::min<std::int64_t>(delta, static_cast<std::int64_t>(maximum) - value));
}

// Linking the same slot to the same character twice must leave one entry, so the list is searched
// first.
template <class T>
void AppendUnique(std::vector<T>& list, const T& pair) {
  for (const T& p : list)
    if (RefPairEquals(p, pair)) return;
  list.push_back(pair);
}

void EraseEqual(std::vector<CharaRefPair>& list, const CharaRefPair& pair) {
  std::erase_if(list, [&](const CharaRefPair& p) { return RefPairEquals(p, pair) != 0; });
}

// One animation of an animation set as the player runs it. An animation
// without frames gets one neutral frame, so that its first step is never
// the loop code itself.
AnimeStepList StepsOfAnime(const cAnime& anime) {
  // Two frames give three steps, the last being the loop code; an empty animation gives two.
  AnimeStepList steps;
  for (const cAnimeFrame& f : anime.vecFrames) steps.push_back({f.nPicture, f.nDuration * kFramesPerTenth, 1});
  if (steps.empty()) steps.push_back({0, 1, 1});
  steps.push_back({kAnimeStepLoop, 0, 1});
  return steps;
}

}  // namespace

// One character can refer to another through several slots, so the slot is part of a link's
// identity.
int RefPairEquals(const CharaRefPair& a, const CharaRefPair& b) {
  return a.pReferrer == b.pReferrer && a.nSlot == b.nSlot;
}

// The lowest held code wins. A result of 0 means either code 0 or none held.
int ActiveDirCode(const tNewestKeyRuns& runs) {
  for (int i = 0; i < 10; ++i)
    if (runs[static_cast<std::size_t>(i)] != 0) return i;
  return 0;
}

// 3 half blocks are 3 * 32 / 2 = 48 dots; negative counts stay negative.
int HblToDots(std::int8_t hbl) { return hbl * kCell / 2; }

// The step factor divides twice: 50 percent at a factor of 2 is 0.5 / 4 = 0.125.
double PercentPerStep(std::int16_t percent) {
  const double b = GetWorld().m_dStepFactor;
  return percent * 0.01 / (b * b);
}

namespace {

// The stage's own gravity setting, which the player factor of a jump reads.
double StageGravitySetting(const World& world) { return world.m_dStageGravity; }

}  // namespace

double JumpSpeedForHeight(int dots, int ctrl) {
  const World& world = GetWorld();
  const double g = world.m_dGravity;
  // Solves for the upward (negative) speed that just reaches the height when gravity is added
  // before each move. With g = 1 and 10 dots the radicand is 81 and v = (-1 - 9) / 2 = -5; the
  // moves are then 4 + 3 + 2 + 1 = 10 dots.
  const double radicand = g * (g + 8.0 * dots);
  // Written as negations so that a NaN also ends here. A negative height can make the radicand
  // negative: g = 1 and -1 dots give -7, so no jump.
  if (!(g > 0) || !(radicand >= 0)) return 0;
  double v = (-g - std::sqrt(radicand)) / 2;
  // At a gravity setting of 2 the factor is 0.99 - 0.05 = 0.94, so the peak stays a little below
  // the height asked for.
  if (ctrl == 0) v *= 0.99 - StageGravitySetting(world) * 0.025;
  return v;
}

// ---------------------------------------------------------------------------
// Life cycle

cCharaBase::cCharaBase()
    : m_Targets(kTargetSlots, nullptr),
      m_FlowFlags(kFlowGroups, 0),
      m_FlowFlagClears(kFlowGroups, 0),
      m_GroupBlocks(kFlowGroups, 0),
      m_CharaVars(kCharaVars, 0) {}

// The member set-up of the default constructor does not run here; the target slots get their size
// from ResetLinks inside CopyFrom.
cCharaBase::cCharaBase(const cCharaBase& other) : cGameObj(other) { cCharaBase::CopyFrom(other); }

cCharaBase& cCharaBase::operator=(const cCharaBase& other) {
  CopyFrom(other);
  return *this;
}

// Other characters and shots hold pointers to this object, so they must be nulled before its
// memory goes.
cCharaBase::~cCharaBase() { UnlinkTargets(); }

// Forgets this end only. On a character with live links UnlinkTargets has to run first, or the
// other ends would keep pointing here.
void cCharaBase::ResetLinks() {
  m_BackRefs.clear();
  m_ShotRefs.clear();
  m_Targets.assign(kTargetSlots, nullptr);
  m_pParent = nullptr;
}

void cCharaBase::InitFromDefinition(const cCharaData* def, double startX, double startY, int clone,
                                    cGameObj* /*ignored*/) {
  nClone = static_cast<std::int16_t>(clone);
  ResetLinks();
  m_nNextFlowKey = 0;
  m_FlowFlags.assign(kFlowGroups, 0);
  m_FlowFlagClears.assign(kFlowGroups, 0);
  m_GroupBlocks.assign(kFlowGroups, 0);
  m_bFlagClearPending = m_bFlowRemovePending = 0;
  m_dStartX = startX;
  m_dStartY = startY;

  m_dKnockX = m_dKnockY = 0;
  m_bImpact = 0;
  m_dLastKnockY = 0;
  m_bMoveCancelled = 0;
  m_nLastHitSide = -1;
  // A new character counts as falling until it lands; cChara::CannotJump refuses a jump while this
  // is set.
  m_bFalling = 1;
  m_bJumpTop = m_bJumping = m_bJumpLock = m_nAirCount = 0;
  m_pFootCell = m_pLastBlock = m_pLastBlockLatched = nullptr;
  m_nFlyChangeWait = 0;
  m_MoveState.fill(0);
  m_bDead = m_nDyingCount = 0;
  m_bEdgeLeft = m_bEdgeRight = m_bEdgeTop = m_bEdgeBottom = 0;
  m_bLandedOnChara = m_bOnChara = 0;
  m_nOnCharaKey = 0;

  m_nHp = m_nSp = 0;
  m_HpGauge.Clear();
  m_SpGauge.Clear();
  m_CharaVars.assign(kCharaVars, 0);
  // Without a definition m_Def stays as it was and HP and SP stay 0. The code below reads m_Def
  // rather than def, so it works in both cases.
  if (def) {
    m_Def = *def;
    m_nHp = m_Def.nMaxHP;
    m_nSp = m_Def.nMaxSP;
  }

  m_bVanish = 0;
  bScrollSync = m_Def.bScrollSync;
  m_nSight = HblToDots(m_Def.nViewRange);
  dFriction = PercentPerStep(m_Def.nStopEase);
  m_Effect.Clear();
  if (m_Def.nStartEffect != 0)
    GetWorld().Screens().StartCharaEffect(*this, m_Def.nStartEffect, m_Def.nStartEffectMode, m_Def.bStartEffectLoop);
  m_nNoDamage = 0;
  m_NoHitKeys.clear();
  // Forced, because m_Def already holds this number and an unforced call would return before
  // building the animation table.
  SetAnimeSet(m_Def.nAnimeSet, 1);
  m_AnimeRuns.clear();
  m_bNotifyParent = 0;
  m_byNotifyValue = 0;
}

// Both the copy constructor and the assignment come through here, so a new member of this class
// has to be added to the list or an assignment keeps its old value. Links are left out on purpose:
// the copy starts with empty slots, no parent and no back references.
void cCharaBase::CopyFrom(const cCharaBase& o) {
  if (this == &o) return;
  // Links are made on the object in its list, never on a working copy.
  assert(o.m_BackRefs.empty() && o.m_ShotRefs.empty() && !o.m_pParent);
  CopyCore(o);
  // Comes before ResetLinks, which would throw away the lists needed to find the other ends.
  UnlinkTargets();
  ResetLinks();
  m_bNotifyParent = o.m_bNotifyParent;
  m_byNotifyValue = o.m_byNotifyValue;
  m_Def = o.m_Def;
  m_nNextFlowKey = o.m_nNextFlowKey;
  m_FlowRuns.clear();
  AppendFlowStates(*this, o.m_FlowRuns);
  m_FlowFlags = o.m_FlowFlags;
  m_FlowFlagClears = o.m_FlowFlagClears;
  m_GroupBlocks = o.m_GroupBlocks;
  m_bFlagClearPending = o.m_bFlagClearPending;
  m_bFlowRemovePending = o.m_bFlowRemovePending;
  m_dStartX = o.m_dStartX;
  m_dStartY = o.m_dStartY;
  m_bMoved = o.m_bMoved;
  m_dKnockX = o.m_dKnockX;
  m_dKnockY = o.m_dKnockY;
  m_bImpact = o.m_bImpact;
  m_dLastKnockY = o.m_dLastKnockY;
  m_bMoveCancelled = o.m_bMoveCancelled;
  m_nLastHitSide = o.m_nLastHitSide;
  m_bFalling = o.m_bFalling;
  m_bJumpTop = o.m_bJumpTop;
  m_bJumping = o.m_bJumping;
  m_bJumpLock = o.m_bJumpLock;
  m_nAirCount = o.m_nAirCount;
  // The copy points at the same map cells as the source; the cells themselves are not duplicated.
  m_pFootCell = o.m_pFootCell;
  m_pLastBlock = o.m_pLastBlock;
  m_pLastBlockLatched = o.m_pLastBlockLatched;
  m_nFlyChangeWait = o.m_nFlyChangeWait;
  m_MoveState = o.m_MoveState;
  m_bDead = o.m_bDead;
  m_nDyingCount = o.m_nDyingCount;
  m_bNotDrawn = o.m_bNotDrawn;
  m_bDeathEndsWithEffect = o.m_bDeathEndsWithEffect;
  m_bEdgeLeft = o.m_bEdgeLeft;
  m_bEdgeRight = o.m_bEdgeRight;
  m_bEdgeTop = o.m_bEdgeTop;
  m_bEdgeBottom = o.m_bEdgeBottom;
  m_bLandedOnChara = o.m_bLandedOnChara;
  m_bOnChara = o.m_bOnChara;
  m_nOnCharaKey = o.m_nOnCharaKey;
  m_Rect = o.m_Rect;
  m_PrevRect = o.m_PrevRect;
  m_nHp = o.m_nHp;
  m_HpGauge = o.m_HpGauge;
  m_nSp = o.m_nSp;
  m_SpGauge = o.m_SpGauge;
  m_CharaVars = o.m_CharaVars;
  m_nNoDamage = o.m_nNoDamage;
  m_NoHitKeys = o.m_NoHitKeys;
  m_AnimeRuns = o.m_AnimeRuns;
  m_Effect = o.m_Effect;
  m_bVanish = o.m_bVanish;
  m_nAppear = o.m_nAppear;
  m_nSight = o.m_nSight;
  m_BodyBox = o.m_BodyBox;
  m_AttackBox = o.m_AttackBox;
}

// ---------------------------------------------------------------------------
// HP, SP, gauges, animation set

int cCharaBase::AddHp(int delta, int force, int showGauge) {
  // Invincibility refuses losses and a delta of 0, but not gains; force gets past it.
  if (!force && delta <= 0 && m_Def.nInvincible != 0) return 0;
  delta = CutDelta(m_nHp, delta, m_Def.nMaxHP);
  m_nHp = ClampToRange(static_cast<std::int64_t>(m_nHp) + delta, m_Def.nMaxHP);
  // The result 1 means that no HP is left. It returns before the gauge, so a hit that empties the
  // HP starts no gauge.
  if (m_nHp <= 0) {
    m_nHp = 0;
    return 1;
  }
  if (showGauge) StartHpGauge(delta);
  return 0;
}

int cCharaBase::AddSp(int delta, int showGauge) {
  delta = CutDelta(m_nSp, delta, m_Def.nMaxSP);
  m_nSp = ClampToRange(static_cast<std::int64_t>(m_nSp) + delta, m_Def.nMaxSP);
  // Here 1 means that the character has no SP at all. Running down to 0 of a positive maximum
  // still returns 0 and shows the gauge, unlike AddHp.
  if (m_Def.nMaxSP <= 0) return 1;
  if (showGauge) StartSpGauge(delta);
  return 0;
}

void cCharaBase::StartGauge(cGaugeAnim& gauge, int value, int delta, int maximum) {
  // A gauge of no size has nothing to show (and nothing to divide by).
  if (delta == 0 || maximum == 0) return;
  // The gauge is 50 units long, and AddHp and AddSp store the new value before they call. After a
  // loss of 20 that leaves 80 of 100, the value is 40, the change -10 and the change per frame
  // about -0.167. The 64-bit product keeps value * 50 from overflowing.
  gauge.nFramesLeft = 120;
  gauge.nValueBefore = static_cast<std::int32_t>(static_cast<std::int64_t>(value) * 50 / maximum);
  gauge.dChange = static_cast<double>(delta) * 50 / maximum;
  gauge.dChangePerFrame = gauge.dChange * (1.0 / 60);
}

void cCharaBase::StartHpGauge(int delta) { StartGauge(m_HpGauge, m_nHp, delta, m_Def.nMaxHP); }
void cCharaBase::StartSpGauge(int delta) { StartGauge(m_SpGauge, m_nSp, delta, m_Def.nMaxSP); }

void cCharaBase::SetAnimeSet(int number, int force) {
  if (!force && number == m_Def.nAnimeSet) return;
  m_Def.nAnimeSet = static_cast<std::int16_t>(number);
  // Cleared before the database test, so a character without a database ends up with no animation
  // rather than with the previous set.
  anime.Clear();
  // Without a database there is nothing to animate.
  const cDatabase* db = GetWorld().Database();
  if (!db) return;
  const cAnimeSet& set = CheckedAt(db->vecAnimeSets, m_Def.nAnimeSet);
  std::vector<AnimeStepList> table;
  table.reserve(set.vecAnimations.size());
  for (const cAnime& a : set.vecAnimations) table.push_back(StepsOfAnime(a));
  anime.Build(table);
}

// ---------------------------------------------------------------------------
// Links

void cCharaBase::LinkTargets(cCharaBase* second) {
  // Writes slot 0 and the parent without undoing earlier links, so those two must be empty
  // beforehand; SetTargetSlot is the method that replaces a link. With no player in the world slot
  // 0 stays null.
  World& world = GetWorld();
  cCharaBase* hero = world.Players.empty() ? nullptr : &world.Players.front();
  m_Targets[0] = hero;
  if (hero) AppendUnique(hero->m_BackRefs, CharaRefPair{this, 0});
  m_pParent = second;
  if (second) AppendUnique(second->m_BackRefs, CharaRefPair{this, kParentSlot});
}

void cCharaBase::SetTargetSlot(int slot, cCharaBase* target, int clear) {
  // A null target leaves the slot alone unless clear is set, in which case the slot is emptied.
  if (!clear && !target) return;
  cCharaBase*& place = CheckedAt(m_Targets, slot);
  // The old target must drop its back reference. Otherwise its later destruction would null this
  // slot, which by then may point at another character.
  if (place) {
    const CharaRefPair mine{this, slot};
    std::erase(place->m_BackRefs, mine);
    place = nullptr;
  }
  if (!target) return;
  place = target;
  AppendUnique(target->m_BackRefs, CharaRefPair{this, slot});
}

void cCharaBase::UnlinkTargets() {
  // First the characters that point here: the slot number tells whether a target slot or the
  // parent pointer is to be nulled. A character that targets itself loses its own slot here, so
  // the next loop skips it.
  for (const CharaRefPair& ref : m_BackRefs) {
    if (!ref.pReferrer) continue;
    if (ref.nSlot >= 0 && ref.nSlot < kTargetSlots)
      CheckedAt(ref.pReferrer->m_Targets, ref.nSlot) = nullptr;
    else if (ref.nSlot == kParentSlot)
      ref.pReferrer->m_pParent = nullptr;
  }
  m_BackRefs.clear();
  // Then the characters this one points at, whose back reference lists must not keep a destroyed
  // referrer.
  for (int j = 0; j < static_cast<int>(m_Targets.size()); ++j) {
    cCharaBase*& target = m_Targets[static_cast<std::size_t>(j)];
    if (!target) continue;
    EraseEqual(target->m_BackRefs, CharaRefPair{this, j});
    target = nullptr;
  }
  if (m_pParent) {
    EraseEqual(m_pParent->m_BackRefs, CharaRefPair{this, kParentSlot});
    m_pParent = nullptr;
  }
  for (const ShotRefPair& ref : m_ShotRefs) {
    if (!ref.pShot) continue;
    // Kind 0 is a shot's target and kind 4 its owner; the shot itself lives on without them.
    if (ref.nKind == 0) ref.pShot->pTarget = nullptr;
    if (ref.nKind == 4) ref.pShot->pOwner = nullptr;
  }
  m_ShotRefs.clear();
}

void cCharaBase::ApplyFlagClears() {
  if (!m_bFlagClearPending) return;
  // Flags marked for clearing stay readable until this runs. cChara calls it after its flow walk,
  // so a flow late in the walk still sees a flag that an earlier one asked to clear.
  for (std::size_t i = 0; i < m_FlowFlagClears.size() && i < m_FlowFlags.size(); ++i) {
    if (!m_FlowFlagClears[i]) continue;
    m_FlowFlagClears[i] = 0;
    m_FlowFlags[i] = 0;
  }
  m_bFlagClearPending = 0;
}

void cCharaBase::FireFlows(int trigger) { GetWorld().Flow().FireFlowsByTrigger(*this, trigger, nullptr, 0); }

// ---------------------------------------------------------------------------
// Placement

int cCharaBase::KeepFeetOnRescale(int newScale, int oldScale) {
  if (newScale == oldScale) return 0;
  const int height = GetWorld().m_Compat.bCompat261 ? m_BodyBox.nBaseH : geom.nBaseRectH - geom.nBaseOffY;
  // dY is the top edge, so growth would push the feet down. From scale 1 to 3 with a height of 32,
  // dY goes up by 64 and the feet stay put.
  dY -= (newScale - oldScale) * height;
  return ProbeMapY();
}

void cCharaBase::SetCenterX(int x) {
  // Moves by the difference from the present centre, so dX keeps its fraction. With nScrX1 = 100
  // and a width of 32 the centre is 116, and a wanted 120 adds 4. The screen position must be up
  // to date when this is called.
  const int c = geom.nScrX1 + geom.nRectW / 2;
  dX += x - c;
  ProbeMapX();
}

void cCharaBase::SetCenterY(int y) {
  const int c = geom.nScrY1 + geom.nRectH / 2;
  dY += y - c;
  ProbeMapY();
}

void cCharaBase::SetCenter(int x, int y) {
  SetCenterX(x);
  SetCenterY(y);
}

// The arrival of a movement command: the run stops pushing.
void cCharaBase::SnapCenter(int x, int y, cFlowCmdRun& run) {
  SetCenter(x, y);
  run.dVX = run.dVY = 0;
}

void cCharaBase::SnapCenterX(int x, cFlowCmdRun& run) {
  SetCenterX(x);
  // The push ends on both axes although only x was moved.
  run.dVX = run.dVY = 0;
}

void cCharaBase::SnapCenterY(int y, cFlowCmdRun& run) {
  SetCenterY(y);
  run.dVX = run.dVY = 0;
}

void cCharaBase::PlaceAtBlockX(int bx) {
  // Block numbers leave out the scroll margin: block 3 with a margin of 2 starts at (3 + 2) * 32 =
  // 160 dots, before the offsets. The position is that of scale 1, and the next call takes it to
  // the real scale.
  dX = (bx + GetWorld().ScrollX.nMargin) * kCell + geom.nBaseOffX + 0.5;
  RecentreX(m_Def.nGiantScale, 1);
  ProbeMapX();
}

void cCharaBase::PlaceAtBlockY(int by) {
  dY = (by + GetWorld().ScrollY.nMargin) * kCell + geom.nBaseOffY;
  KeepFeetOnRescale(m_Def.nGiantScale, 1);
  // At scale 1 the call above returns without a probe, so this one is needed.
  ProbeMapY();
}

void cCharaBase::PlaceAtTile(int bx, int by) {
  PlaceAtBlockX(bx);
  PlaceAtBlockY(by);
}

void cCharaBase::SetBodyBox(int feetAligned, int w, int h) {
  // Offsets count from the corner of the drawing body, which itself lies nOffX and nOffY inside
  // the 32-dot cell, so geom must be set first. With nOffX = 4 and w = 20 the x offset is 16 - 4 -
  // 10 = 2. With nOffY = 0 and h = 28 the y offset is 4 when aligned to the feet and 2 when
  // centred.
  const int offX = 16 - geom.nOffX - w / 2;
  const int offY = feetAligned ? 32 - geom.nOffY - h : 16 - geom.nOffY - h / 2;
  m_BodyBox.Set(offX, offY, w, h);
}

// ---------------------------------------------------------------------------
// Jump physics

double cCharaBase::JumpSpeedForHbl(int hbl) const { return JumpSpeedForHeight(hbl * kHalfCell, nCtrl); }

int cCharaBase::StepsToApex(double speed) {
  const World& world = GetWorld();
  // Without gravity there is no peak, and the division below would fail. An upward speed is
  // negative, so subtracting it adds steps: -5 at gravity 1 with 4 sub-steps gives 4 + 5 = 9.
  if (!(world.m_dGravity > 0)) return 0;
  return DoubleToInt32(world.m_nSubSteps - speed / world.m_dGravity);
}

int cCharaBase::JumpTimeForHbl(int hbl) const {
  const int b = SubSteps();
  // Both divisions drop the remainder, and the 1 keeps a short jump from giving 0. 100 steps at 4
  // per frame are 25 frames, then 4, then 5.
  return StepsToApex(JumpSpeedForHbl(hbl)) / b / 6 + 1;
}

// ---------------------------------------------------------------------------
// Contacts

void cCharaBase::ClearEdgeContacts() { m_bEdgeLeft = m_bEdgeRight = m_bEdgeTop = m_bEdgeBottom = 0; }

void cCharaBase::ApplyGravity() {
  // An upward push holds gravity off until it has decayed to 0; a downward push does not.
  if (bFlying || m_bOnChara || m_bMoveCancelled || m_dKnockY < 0) return;
  dVY += GetWorld().m_dGravity;
}

int cCharaBase::IsStanding() const {
  if (m_bOnChara) return 1;
  if (!m_pFootCell) return 0;
  // A cell can be solid for one group and open to another, so the foot cell alone does not prove
  // footing.
  return GetWorld().CellHitAttr(*m_pFootCell, nGroup) != 0;
}

void cCharaBase::OnLanded() {
  dVY = dAY = 0;
  m_bEdgeBottom = 1;
  m_nAirCount = 0;
  m_bFalling = m_bJumping = m_bJumpTop = 0;
  m_bImpact = 0;
  // A character with nCtrl 0 keeps its jump lock on landing; for others it is lifted here.
  if (nCtrl != 0) m_bJumpLock = 0;
  // Lifts the bottom edge to the last dot of the block above: dY2 = 165 is 5 dots into its block,
  // so dY drops by 6 and the bottom comes to 159.
  dY -= (DoubleToInt32(dY2) & 31) + 1;
  ProbeMapY();
  // Fired last, so that the flows start from the settled position and the cleared jump state.
  for (int trigger : {kTrigHitBlock, kTrigBlockVertical, kTrigBlockBottom}) FireFlows(trigger);
}

void cCharaBase::OnHitCeiling() {
  m_bJumpTop = m_bJumping = 1;
  m_bEdgeTop = 1;
  m_bJumpLock = 1;
  dVY = dAY = 0;
  // A push left over would drive the character into the ceiling again on the next step; the
  // compatibility mode keeps it.
  if (!GetWorld().m_Compat.bCompat781) m_dKnockY = 0;
  // Moves the top edge down to the next block: 150 is 22 dots into its block, so 10 are added and
  // it comes to 160.
  dY += 32 - (DoubleToInt32(dY) & 31);
  ProbeMapY();
  for (int trigger : {kTrigHitBlock, kTrigBlockVertical, kTrigBlockTop}) FireFlows(trigger);
}

void cCharaBase::EndVerticalMove(int mark) {
  m_bOnChara = 0;
  // During a push dVY still contains that push, and ApplyKnockbackY will subtract it. Zeroing dVY
  // after a push of -3 would leave a false own speed of 3 downward.
  if (m_dKnockY == 0) dVY = 0;
  if (mark == 1) m_bLandedOnChara = 1;
}

void cCharaBase::SavePrevRect() { m_PrevRect = {dX, dY, dX2, dY2}; }

void cCharaBase::RestorePrevRect() {
  dX = m_PrevRect.x1;
  dY = m_PrevRect.y1;
  dX2 = m_PrevRect.x2;
  dY2 = m_PrevRect.y2;
}

int cCharaBase::OverlapsRect(double left, double top, double right, double bottom) const {
  // Edges are inclusive: a rectangle ending at 31 meets one starting at 31, but not one starting
  // at 32.
  return dX <= right && dX2 >= left && dY <= bottom && dY2 >= top;
}

// ---------------------------------------------------------------------------
// Knock-back

void cCharaBase::ApplyImpact(int power, double dirX, double dirY) {
  const std::int8_t p = static_cast<std::int8_t>(power);
  if (p == 0) return;
  const int resist = m_Def.nImpactResist;
  int strength = 0;
  // Resistance draws the power toward 0 but not past it, and 20 is the limit either way: 12
  // against 5 leaves 7, -12 leaves -7, 3 leaves 0. A strength of 0 does not return early, so
  // m_bImpact is set even then.
  if (p > 0)
    strength = std::min(std::max(p - resist, 0), 20);
  else
    strength = std::min(std::max(p + resist, -20), 0);
  // The directions are real speeds: a slow attacker still pushes.
  ImpactSpeed(m_dKnockX, m_dKnockY, strength, dirX, dirY);
  // Own motion against the push is dropped so that it cannot cancel it. dVX needs no such test in
  // cChara, whose StepX overwrites it with the push.
  if (Opposite(dAX, m_dKnockX)) dAX = 0;
  if (Opposite(dAY, m_dKnockY)) dAY = 0;
  if (Opposite(dVY, m_dKnockY)) dVY = 0;
  m_bImpact = 1;
}

void cCharaBase::ApplyImpactFromChara(const cCharaBase& attacker) {
  const World& world = GetWorld();
  double dirY = attacker.dVY;
  // A walking attacker pushes vertically only when it falls at least as fast as 8 frames of
  // gravity would make it. With 4 sub-steps and gravity 0.1 the limit is 3.2; slower falls and
  // rises count as level. A flying attacker passes its speed on unchanged.
  if (attacker.m_Def.nMoveMode == 0 && attacker.dVY < 8 * world.m_nSubSteps * world.m_dGravity) dirY = 0;
  ApplyImpact(attacker.m_Def.nBodyImpact, attacker.dVX, dirY);
}

void cCharaBase::ApplyImpactFromShot(const cShot& shot) {
  // With bIsShot unset the push is level and follows the facing, not the speed.
  if (!shot.bIsShot)
    ApplyImpact(shot.shot.nImpact, shot.FacingSign(), 0);
  else
    ApplyImpact(shot.shot.nImpact, shot.dVX, shot.dVY);
}

void cCharaBase::ApplyKnockbackY() {
  // For a walking character the previous push is taken out of dVY before the new one goes in, so
  // pushes do not add up and its own speed survives. With a last push of -5, a new one of -4 and
  // dVY = -4.5, the own speed is 0.5 and the result -3.5. A downward push on a standing character
  // is dropped.
  if (m_dKnockY != 0) {
    if (bFlying)
      dVY += m_dKnockY;
    else if (m_dKnockY > 0 && IsStanding())
      m_dKnockY = 0;
    else
      dVY = m_dKnockY + (dVY - m_dLastKnockY);
  }
  // Recorded even when 0, so that the next push takes nothing off the own speed.
  m_dLastKnockY = m_dKnockY;
}

namespace {

// Toward 0 by 1 / b per sub-step, stopping at 0.
void DecayToZero(double& speed) {
  // The push has to reach exactly 0, because the step code tests it with != 0. At a step factor of
  // 4, 0.6 goes to 0.35, 0.1 and then 0.
  if (speed == 0) return;
  const double step = 1 / GetWorld().m_dStepFactor;
  if (speed > 0)
    speed = std::max(speed - step, 0.0);
  else
    speed = std::min(speed + step, 0.0);
}

}  // namespace

void cCharaBase::DecayKnockbackX() { DecayToZero(m_dKnockX); }
void cCharaBase::DecayKnockbackY() { DecayToZero(m_dKnockY); }

// ---------------------------------------------------------------------------
// Condition tests

const cCharaBase* cCharaBase::CondSubject(int subject) const {
  // Subject 0 is the character itself and subject n reads slot n - 1. The slot may be empty, so
  // callers must expect null.
  if (subject == 0) return this;
  if (subject >= 1 && subject <= kTargetSlots) return m_Targets[static_cast<std::size_t>(subject - 1)];
  return nullptr;
}

namespace {

// Status bytes of the definition copy that status condition 2 compares, by
// its kind; 0 and unknown kinds compare nothing.
std::int8_t cCharaData::*const kValueStatuses[] = {
    nullptr,
    &cCharaData::bTransparent,
    &cCharaData::bFixedFacing,
    &cCharaData::nMoveMode,
    &cCharaData::nInvincible,
    &cCharaData::nGiantScale,
    &cCharaData::bScrollSync,
};
// Must match the place of bTransparent in the table above.
constexpr int kTransparentStatus = 1;

int RelationHolds(const cCharaBase& self, const cCharaBase& other, int relation, int d) {
  if (relation == kRelationCentres) {
    const double dx = (other.dX + other.nHitW / 2) - (self.dX + self.nHitW / 2);
    const double dy = (other.dY + other.nHitH / 2) - (self.dY + self.nHitH / 2);
    // The distance is a straight line between the hit rectangle centres and includes the limit: 30
    // across and 40 down is 50, which holds for d = 50.
    return std::sqrt(dx * dx + dy * dy) <= d;
  }
  RelationBounds r;
  if (!RelationSpan(relation, self.bFacingRight != 0, r)) return 0;
  const int before = r.bBefore ? d : 0;
  const int after = r.bAfter ? d : 0;
  const cObjGeom& s = self.geom;
  const cObjGeom& o = other.geom;
  if (r.bVertical) return RangeOverlaps(s.nScrY1, s.nRectH, o.nScrY1, o.nScrY2, o.nOffY, before, after, 1, 1, other);
  return RangeOverlaps(s.nScrX1, s.nRectW, o.nScrX1, o.nScrX2, o.nOffX, before, after, 1, 0, other);
}

}  // namespace

int PositionCondDistance(const cCond& cond) {
  constexpr std::int64_t kMaxDots = 1 << 20;  // far beyond any stage
  // A value of 3 half blocks with nOpK = 5 is 53 dots. The sum is made in 64 bits and clamped, so
  // that adding it to a coordinate later cannot overflow.
  const std::int64_t d = 16 * static_cast<std::int64_t>(cond.nValue) + cond.nOpK;
  return static_cast<int>(std::clamp(d, -kMaxDots, kMaxDots));
}

bool RelationSpan(int relation, bool facingRight, RelationBounds& out) {
  // Which axis, and on which side the range grows; on the vertical axis
  // the front is up for a character facing left.
  enum Widen { kWidenBoth, kWidenFront, kWidenBack };
  struct Relation {
    bool bVertical;
    Widen nWiden;
  };
  static constexpr Relation kRelations[] = {
      {false, kWidenBoth}, {false, kWidenFront}, {false, kWidenBack},
      {true, kWidenBoth},  {true, kWidenFront},  {true, kWidenBack},
  };
  if (relation < 0 || relation >= static_cast<int>(std::size(kRelations))) return false;
  const Relation& r = kRelations[relation];
  out.bVertical = r.bVertical;
  // Before means toward smaller coordinates, left or up. Facing right, the front widens the after
  // side and the back the before side; facing left swaps them.
  out.bBefore = r.nWiden == kWidenBoth || (r.nWiden == kWidenFront) != facingRight;
  out.bAfter = r.nWiden == kWidenBoth || (r.nWiden == kWidenFront) == facingRight;
  return true;
}

int cCharaBase::TestValueCond(const cCond& cond) const {
  const int value = cond.nVarIndex;
  // Subject 5 is no character: it reads the automatic scroll of the stage, so it is handled before
  // the subject is looked up.
  if (cond.nOpC == 5) {
    const World& world = GetWorld();
    if (cond.nOpD == 0) return CompareForTarget(world.ScrollX.bAuto, value, cond.nCompare);
    if (cond.nOpD == 1) return CompareForTarget(world.ScrollY.bAuto, value, cond.nCompare);
    return 0;
  }
  const cCharaBase* subject = CondSubject(cond.nOpC);
  if (!subject || cond.nOpD <= 0 || cond.nOpD >= static_cast<int>(std::size(kValueStatuses))) return 0;
  const std::int8_t raw = subject->m_Def.*kValueStatuses[cond.nOpD];
  // The transparency byte is read as unsigned: a stored 200 would otherwise compare as -56. The
  // other statuses keep their sign.
  const int status = cond.nOpD == kTransparentStatus ? static_cast<std::uint8_t>(raw) : raw;
  return CompareForTarget(status, value, cond.nCompare);
}

int cCharaBase::TestStateCond(const cCond& cond) const {
  const bool negate = cond.nCompare == 1;
  const bool slot = cond.nOpC >= 1 && cond.nOpC <= kTargetSlots;
  // A number outside the slots means the character itself here, whereas CondSubject would give
  // null.
  const cCharaBase* subject = slot ? CondSubject(cond.nOpC) : this;
  // An empty slot counts as not alive, so the negated test holds for it. The kinds below fail on
  // an empty slot whether negated or not.
  if (cond.nOpD == 4) return (subject && !subject->m_bDead) != negate;
  if (!subject) return 0;
  bool state = false;
  switch (cond.nOpD) {
    case 0: state = !subject->bFacingRight; break;
    case 1: state = subject->bFacingRight != 0; break;
    case 2:
      state = subject->m_Def.nMoveMode == 0 && (subject->m_bOnChara || !(subject->m_bJumping || subject->m_bFalling));
      break;
    // With nCtrl 0 the screen test is made afresh; others use the stored flag.
    case 3: state = subject->nCtrl != 0 ? subject->bOnScreen != 0 : subject->IsOnScreen(); break;
    default: return 0;
  }
  return state != negate;
}

int cCharaBase::TestPositionCond(const cCond& cond) {
  World& world = GetWorld();
  cCharaBase* other = nullptr;
  // Subject 0 is the first player here, not the character itself, which is the one measured from.
  if (cond.nOpC == 0)
    other = world.Players.empty() ? nullptr : &world.Players.front();
  else if (cond.nOpC >= 1 && cond.nOpC <= kTargetSlots)
    other = m_Targets[static_cast<std::size_t>(cond.nOpC - 1)];
  if (!other) return 0;
  const int d = PositionCondDistance(cond);
  UpdateHitRect();
  const bool oldReplay = world.m_nPlaybackVersion != 0 && world.m_nPlaybackVersion <= 781;
  // In the compatibility mode and in replays up to 781 the other character is measured where its
  // last update left it; otherwise its rectangle is refreshed first.
  if (!world.m_Compat.bCompat782 && !oldReplay) other->UpdateHitRect();
  const int holds = RelationHolds(*this, *other, cond.nByteM, d);
  if (cond.nCompare == 0) return holds;
  if (cond.nCompare == 1) return !holds;
  return 0;
}

int cCharaBase::KeyConditionHeld(const tNewestKeyRuns& runs, const cKeyCondition& keys) {
  int matches = 0;
  int mismatches = 0;
  const std::size_t n = std::min(keys.vecKeyStates.size(), runs.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int want = keys.vecKeyStates[i];
    // 1 wants the key held, 2 wants it released, and other values leave it out of the count.
    if (want != 1 && want != 2) continue;
    if ((want == 1) == (runs[i] != 0)) {
      ++matches;
      if (keys.nMode == 1) break;
    } else {
      ++mismatches;
    }
  }
  // Mode 0 wants every listed key to agree, and holds when none is listed; mode 1 wants at least
  // one and mode 2 exactly one. With one key agreeing and one not, mode 0 fails and modes 1 and 2
  // hold.
  switch (keys.nMode) {
    case 0: return mismatches == 0;
    case 1: return matches >= 1;
    case 2: return matches == 1;
    default: return 0;
  }
}

void cCharaBase::EndFlowAnimes(std::int32_t key) {
  m_AnimeRuns.remove_if([key](const cAnimeRun& run) { return run.nFlowKey == key; });
}

void cCharaBase::PauseFlowAnimes(std::int32_t key) {
  // Runs whose two values add up to 0 or less are removed instead of paused, so ResumeFlowAnimes
  // does not bring them back.
  m_AnimeRuns.remove_if([key](const cAnimeRun& run) { return run.nFlowKey == key && run.nValue1 + run.nValue2 <= 0; });
  for (cAnimeRun& run : m_AnimeRuns)
    if (run.nFlowKey == key) run.bPaused = 1;
}

void cCharaBase::ResumeFlowAnimes(std::int32_t key) {
  for (cAnimeRun& run : m_AnimeRuns)
    if (run.nFlowKey == key) run.bPaused = 0;
}
