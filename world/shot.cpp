// Shots and swords. The arithmetic follows the game exactly (replays depend
// on it): real to integer conversions truncate through DoubleToInt32, cells
// use arithmetic shifts, sizes halve with integer division, and every
// formula is evaluated left to right as the game does.
#include "world/shot.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <numbers>

#include "core/checked_access.h"
#include "core/numeric.h"
#include "data/database.h"
#include "data/stage.h"
#include "world/cell_size.h"
#include "world/world.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kShotCell = 16;        // a shot's cell on the shot sheet
constexpr int kStoredListSize = 12;  // a group list as the game stored it

// Swords show animation 0 (one still frame), shots animation 1 (the two
// columns of their graphic in turn).
const std::vector<AnimeStepList>& ShotAnimeTable() {
  static const std::vector<AnimeStepList> table{
      {{0, 1, 0}, {kAnimeStepLoop, 0, 0}},
      {{0, 4, 0}, {1, 4, 0}, {kAnimeStepLoop, 0, 0}},
  };
  return table;
}

// Steps needed to cover `hbl` half blocks at `speed` dots a sub-step; 0 at
// speed 0, where the game would divide by zero.
int StepsForDistance(int hbl, double speed) {
  if (speed == 0) return 0;
  return DoubleToInt32(hbl * kHalfCell / speed);
}

double AimSpeedOf(const cShot& s) {
  return (s.shot.nSpeed + s.shot.nSpeedAdd * s.nClone) * 0.1 / GetWorld().m_dStepFactor;
}

bool ChangedSign(double before, double after) { return (before > 0 && after < 0) || (before < 0 && after > 0); }

// ---- targets of the aiming and homing kinds ----

cCharaBase* HeroTarget(cShot& /*s*/) {
  World& w = GetWorld();
  return w.Players.empty() ? nullptr : &w.Players.front();
}

// The nearest character of the group a data-given parameter names; a
// group outside the lists means no target.
cCharaBase* NearestOfGroup(const cShot& s, int group) {
  const World& w = GetWorld();
  if (group < 0 || static_cast<std::size_t>(group) >= w.m_CharaGroups.size()) return nullptr;
  return s.FindNearestToCentre(w.m_CharaGroups[static_cast<std::size_t>(group)]);
}

cCharaBase* NearestByParam2(cShot& s) { return NearestOfGroup(s, s.shot.nMoveParam[1]); }
cCharaBase* NearestByParam3(cShot& s) { return NearestOfGroup(s, s.shot.nMoveParam[2]); }

cCharaBase* LiveTarget(cShot& s) { return s.pTarget && !s.pTarget->m_bDead ? s.pTarget : nullptr; }

using tFindTarget = cCharaBase* (*)(cShot&);

// ---- the movement kinds ----

// The first step of the timed kinds: the aim speed and the step at which
// the movement starts.
void StartTimed(cShot& s) {
  s.dAimSpeed = AimSpeedOf(s);
  if (s.shot.nMoveParam[0] != 0) s.nTriggerStep = StepsForDistance(s.shot.nMoveParam[0], s.dAimSpeed);
}

// Kinds 1 to 3: one turn toward the target at the trigger step.
void AimOnce(cShot& s, tFindTarget find) {
  if (s.bMoveDone) return;
  if (s.nCounter == 0) StartTimed(s);
  if (s.nCounter < s.nTriggerStep) {
    s.nCounter += 1;
    return;
  }
  s.UpdateHitRect();
  if (cCharaBase* target = find(s)) {
    int facing = 0;
    VelocityTowardPoint(s.dOwnVX, s.dOwnVY, facing, target, s.CentreX(), s.CentreY(), target->CentreX(),
                        target->CentreY(), s.dAimSpeed, s.bScrollSync, 0, 0);
    if (s.bAccel) s.AimAccel(s.dAX, s.dAY, s.dOwnVX, s.dOwnVY);
  }
  s.bMoveDone = 1;
}

// Kinds 4 to 7: homing from the trigger step until the end step.
void Home(cShot& s, tFindTarget find) {
  if (s.bMoveDone) return;
  if (s.nCounter == 0) {
    StartTimed(s);
    if (s.shot.nMoveParam[1] != 0) s.nHomingEnd = StepsForDistance(s.shot.nMoveParam[1], s.dAimSpeed);
  }
  if (s.nCounter >= s.nHomingEnd) {
    s.bMoveDone = 1;
    return;
  }
  if (s.nCounter >= s.nTriggerStep) {
    s.UpdateHitRect();
    if (cCharaBase* target = find(s)) s.HomingStep(*target);
  }
  s.nCounter += 1;
}

void KindStraight(cShot&) {}
void KindAimHero(cShot& s) { AimOnce(s, HeroTarget); }
void KindAimNearest(cShot& s) { AimOnce(s, NearestByParam2); }
void KindAimTarget(cShot& s) { AimOnce(s, LiveTarget); }
void KindHomeHero(cShot& s) { Home(s, HeroTarget); }
void KindHomeNearest(cShot& s) { Home(s, NearestByParam3); }
void KindHomeTarget(cShot& s) { Home(s, LiveTarget); }

void KindWave(cShot& s) {
  const double n = GetWorld().m_dStepFactor;
  std::int16_t* p = s.shot.nMoveParam;
  if (s.nCounter == 0) {
    p[0] = static_cast<std::int16_t>(p[0] * kHalfCell);
    s.nCounter = 1;
    const int phase = s.bFacingRight ? p[2] : p[2] + 180;
    // A wave speed of 0 would give an infinite accumulator; it never moves.
    s.dWaveAcc = p[1] == 0 ? 0.0 : n * phase / p[1];
    const double h = WaveStep(p[0], p[1], s.dWaveAcc, 1, 0);
    double theta = std::atan2(s.dOwnVY, s.dOwnVX);
    if (theta < 0) theta += 2 * kPi;
    const double phi = theta - kPi / 2;
    s.dWaveCos = std::cos(phi);
    s.dWaveSin = std::sin(phi);
    s.dOwnVX += h * s.dWaveCos;
    s.dOwnVY += h * s.dWaveSin;
  } else {
    const double a = WaveAccel(p[0], p[1], s.dWaveAcc, 1, 0);
    const double vx = s.dOwnVX + a * s.dWaveCos;
    const double vy = s.dOwnVY + a * s.dWaveSin;
    s.dOwnVX = ChangedSign(s.dOwnVX, vx) ? 0.0 : vx;
    s.dOwnVY = ChangedSign(s.dOwnVY, vy) ? 0.0 : vy;
  }
  if (s.bAccel) s.AimAccel(s.dAX, s.dAY, s.dOwnVX, s.dOwnVY);
}

void KindFall(cShot& s) {
  if (s.bMoveDone) return;
  if (s.nCounter == 0) StartTimed(s);
  if (s.nCounter < s.nTriggerStep) {
    s.nCounter += 1;
    return;
  }
  s.dVY = s.dOwnVY;
  s.bFlying = 0;
  s.bMoveDone = 1;
}

// Indexed by the block's movement kind; 5 and 7 differ only in what the
// editor calls them.
constexpr void (*kMoveKinds[])(cShot&) = {KindStraight,    KindAimHero,    KindAimNearest,  KindAimTarget, KindHomeHero,
                                          KindHomeNearest, KindHomeTarget, KindHomeNearest, KindWave,      KindFall};

// ---- swords ----

const std::vector<cSwordFrame>* SwordFramesOf(const World& w, int type) {
  if (!w.Database()) return nullptr;
  const std::vector<cSwordTypeDef>& types = w.Database()->vecSwordTypes;
  if (type < 0 || static_cast<std::size_t>(type) >= types.size()) return nullptr;
  return &types[static_cast<std::size_t>(type)].vecFrames;
}

// The owner's drawing rectangle, the scroll and the sword's scaled size.
struct AnchorIn {
  int ox1, oy1, ox2, oy2, ow, oh;
  double sx, sy;
  int w, h;
  int right;  // the owner faces right
};

double FrontX(const AnchorIn& a) { return a.right ? a.sx + a.ox2 + 1 : a.sx + a.ox1 - a.w; }
double BackX(const AnchorIn& a) { return a.right ? a.sx + a.ox1 - a.w : a.sx + a.ox2 + 1; }
double MiddleX(const AnchorIn& a) { return a.ox1 + a.ow / 2 + a.sx - a.w / 2; }
double MiddleY(const AnchorIn& a) { return a.oy1 + a.oh / 2 + a.sy - a.h / 2; }
double AboveY(const AnchorIn& a) { return a.oy1 + a.sy - a.h; }
double BelowY(const AnchorIn& a) { return a.sy + a.oy2 + 1; }

struct Anchor {
  double (*x)(const AnchorIn&);
  double (*y)(const AnchorIn&);
  int bReverse;  // the sword faces away from the owner's facing
};
// In front, behind, above, below; an unknown anchor is "in front".
constexpr Anchor kAnchors[] = {{FrontX, MiddleY, 0}, {BackX, MiddleY, 1}, {MiddleX, AboveY, 0}, {MiddleX, BelowY, 0}};

const Anchor& AnchorOf(int placement) {
  if (placement < 0 || placement >= static_cast<int>(std::size(kAnchors))) return kAnchors[0];
  return kAnchors[placement];
}

// The probe offsets across `size` dots: one a block from 0, then the far
// edge; true at the first that hits.
template <class Hit>
bool AnyProbe(int size, Hit hit) {
  for (int d = 0; d < size - 1; d += kCell)
    if (hit(d)) return true;
  return hit(size - 1);
}

// True when the shot was in the list.
bool EraseFromGroup(std::list<cShot*>& group, const cShot* shot) {
  const std::size_t before = group.size();
  group.remove(const_cast<cShot*>(shot));
  return group.size() != before;
}

// A shot filed by hand is looked for under its group, then (its group
// changed) under every group, so that no list keeps a pointer to it.
void EraseFromGroups(World& world, const cShot* shot) {
  if (world.m_ShotGroups.empty()) return;
  const int group = shot->nGroup;
  const bool inRange = group >= 0 && static_cast<std::size_t>(group) < world.m_ShotGroups.size();
  const std::size_t list = inRange ? static_cast<std::size_t>(group) : 0;
  if (!EraseFromGroup(world.m_ShotGroups[list], shot))
    for (std::list<cShot*>& g : world.m_ShotGroups) EraseFromGroup(g, shot);
}

}  // namespace

int SwordFrameCount(int type) {
  const std::vector<cSwordFrame>* frames = SwordFramesOf(GetWorld(), type);
  return frames ? static_cast<int>(frames->size()) : 0;
}

cShot::~cShot() { UnlinkShot(); }

// ---------------------------------------------------------------------------
// Setting up

void cShot::Setup(int key, cCharaBase& owner, int kind, cEdShot& block, const cShotSpawn& spawn) {
  World& w = GetWorld();
  const double n = w.m_dStepFactor;
  if (block.nGiantScale == 0) block.nGiantScale = 1;
  shot = block;
  const int isShot = kind == kShotKindSword ? 0 : 1;
  const int facing = spawn.dVX > 0 ? 1 : (spawn.dVX == 0 ? owner.bFacingRight : 0);
  int hitW = kShotCell, hitH = kShotCell;
  const std::vector<cSwordFrame>* frames = isShot ? nullptr : SwordFramesOf(w, shot.nMoveType);
  if (!isShot) {
    // A sword type without frames gets no size; its first step ends it.
    const bool any = frames && !frames->empty();
    hitW = any ? frames->front().nWidth : 0;
    hitH = any ? frames->front().nHeight : 0;
  }
  Bind(key, owner.nCtrl, owner.nPad, shot.nSide, shot.nGraphic, &ShotAnimeTable(), isShot, 0, 0, hitW, hitH, kShotCell,
       kShotCell, facing, 1, spawn.nClone);
  nOwnerKey = owner.nKey;
  bIsShot = isShot;
  if (shot.bOwnerSide) {
    shot.nSide = static_cast<std::int8_t>(owner.nGroup);
    nGroup = owner.nGroup;
  }
  SetupBox(owner, hitW, hitH);
  SetGiantScale(shot.nGiantScale, 1);
  dX = spawn.nX;
  ClampShotX();
  dY = spawn.nY;
  ClampY(2);
  dOwnVX = spawn.dVX / n;
  dOwnVY = spawn.dVY / n;
  SetupAccel(spawn);
  dVX = dVY = 0;
  bScrollSync = shot.bScrollSync;
  if (shot.bLifeLimit) nLifeSteps = spawn.nLife * w.m_nSubSteps * 6;
  if (shot.bRangeLimit) SetupRange(spawn);
  nCounter = nFrame = nTriggerStep = nHomingEnd = bMoveDone = 0;
  const int slot = shot.nTargetSlot;
  pTarget = slot >= 0 && static_cast<std::size_t>(slot) < owner.m_Targets.size()
                ? owner.m_Targets[static_cast<std::size_t>(slot)]
                : nullptr;
  pOwner = &owner;
  bErased = 0;
  nNotifyOwner = shot.bNotifyOwner;
  byNotifyValue = shot.nNotifyFlowId;
}

void cShot::SetupBox(const cCharaBase& owner, int frameW, int frameH) {
  int offX = 0, offY = 0, w = frameW, h = frameH;
  if (bIsShot) {
    const cStage* stage = GetWorld().m_Sources.pStage;
    w = !stage ? 0 : (owner.nCtrl != 0 ? stage->nCpuShotW : stage->nPlayerShotW);
    h = !stage ? 0 : (owner.nCtrl != 0 ? stage->nCpuShotH : stage->nPlayerShotH);
    offX = kShotCell / 2 - w / 2;
    offY = kShotCell / 2 - h / 2;
  }
  nBoxOffX = nBaseBoxOffX = offX;
  nBoxOffY = nBaseBoxOffY = offY;
  nBoxW = nBaseBoxW = w;
  nBoxH = nBaseBoxH = h;
}

void cShot::SetupAccel(const cShotSpawn& spawn) {
  if (!shot.bAccel) {
    dAccel = dAX = dAY = 0;
    bAccel = 0;
    return;
  }
  bAccel = 1;
  dAccel = (shot.nAccel + shot.nAccelAdd * nClone) * 0.1 / GetWorld().m_dStepFactor;
  AimAccel(dAX, dAY, spawn.dVX, spawn.dVY);
}

void cShot::SetupRange(const cShotSpawn& spawn) {
  const double n = GetWorld().m_dStepFactor;
  const int v = std::max(spawn.nRange * kHalfCell - nHitW, 0);
  const double b = std::fabs(spawn.dSpeed / n);
  if (v > 0 && b > 0) {
    nRangeSteps = DoubleToInt32(v / b);
  } else {
    nRangeSteps = DoubleToInt32(n);
    if (DoubleToInt32(n * b) > nHitW) nRangeSteps = DoubleToInt32(nHitW / b);
  }
  if (nRangeSteps >= n) return;
  // The range is covered in less than a frame: cross it in exactly one.
  const double sum = std::fabs(spawn.dVX) + std::fabs(spawn.dVY);
  dOwnVX = sum == 0 ? 0.0 : (v / n) * spawn.dVX / sum;
  dOwnVY = sum == 0 ? 0.0 : (v / n) * spawn.dVY / sum;
  nRangeSteps = DoubleToInt32(n);
}

void cShot::AimAccel(double& outAX, double& outAY, double dirX, double dirY) const {
  if (dirX != 0 && dirY != 0) {
    const double length = std::sqrt(dirX * dirX + dirY * dirY);
    outAX = PerSecondToPerStep(dirX / length * dAccel);
    outAY = PerSecondToPerStep(dirY / length * dAccel);
  } else if (dirX != 0) {
    outAX = dirX > 0 ? PerSecondToPerStep(dAccel) : -PerSecondToPerStep(dAccel);
    outAY = 0;
  } else if (dirY != 0) {
    outAX = 0;
    outAY = dirY > 0 ? PerSecondToPerStep(dAccel) : -PerSecondToPerStep(dAccel);
  } else {
    outAX = outAY = 0;
  }
}

// ---------------------------------------------------------------------------
// Stepping

void cShot::BaseVelocity() {
  const World& w = GetWorld();
  const bool sync = !w.m_Compat.bCompat214 && bScrollSync;
  dVX = sync ? w.ScrollX.MovingSpeed() : 0.0;
  if (bFlying) dVY = sync ? w.ScrollY.MovingSpeed() : 0.0;
}

void cShot::StopAtRange() {
  const World& w = GetWorld();
  dOwnVX = dOwnVY = 0;
  shot.nMoveType = 0;
  if (!bScrollSync) {
    dVX = dVY = 0;
    return;
  }
  if (!w.ScrollX.bAtLimit) dVX = w.ScrollX.dSpeed;
  if (bFlying && !w.ScrollY.bAtLimit) dVY = w.ScrollY.dSpeed;
}

int cShot::Update() {
  if (!bIsShot) return SwordStep();
  BaseVelocity();
  const int kind = shot.nMoveType;
  if (kind >= 0 && kind < static_cast<int>(std::size(kMoveKinds))) kMoveKinds[kind](*this);
  if (bAccel) {
    dOwnVX += dAX;
    if (bFlying)
      dOwnVY += dAY;
    else
      dVY += dAY;
  }
  dVX += dOwnVX;
  if (bFlying) dVY += dOwnVY;
  if (shot.bLifeLimit) {
    if (nLifeSteps <= 0) return 1;
    nLifeSteps -= 1;
  }
  if (dVX != 0) bFacingRight = dVX > 0 ? 1 : 0;
  if (shot.bRangeLimit) {
    if (nRangeSteps > 0)
      nRangeSteps -= 1;
    else if (!shot.bStopAtRange)
      return 1;
    else
      StopAtRange();
  }
  return 0;
}

void cShot::HomingStep(cCharaBase& target) {
  double tx = 0, ty = 0;
  int facing = 0;
  VelocityTowardPoint(tx, ty, facing, &target, CentreX(), CentreY(), target.CentreX(), target.CentreY(), dAimSpeed,
                      bScrollSync, 0, 0);
  if (!bAccel || nCounter == nTriggerStep) {
    dOwnVX = tx;
    dOwnVY = ty;
  }
  if (bAccel) AimAccel(dAX, dAY, tx, ty);
}

int cShot::SwordStep() {
  World& w = GetWorld();
  cCharaBase* owner = FindCharaByKey(w, nOwnerKey);
  // A dead owner may stay listed for its death sequence; its sword goes.
  if (!owner || !pOwner || owner->m_bDead) return 1;
  const std::vector<cSwordFrame>* frames = SwordFramesOf(w, shot.nMoveType);
  if (!frames || nFrame < 0 || static_cast<std::size_t>(nFrame) >= frames->size()) return 1;
  owner->UpdateHitRect();
  const cSwordFrame& frame = (*frames)[static_cast<std::size_t>(nFrame)];
  const int scale = shot.nGiantScale;
  if (nCounter == 0) SizeToFrame(frame, scale);
  const AnchorIn in{owner->geom.nScrX1, owner->geom.nScrY1, owner->geom.nScrX2, owner->geom.nScrY2,
                    owner->geom.nRectW, owner->geom.nRectH, w.ScrollX.dPos,     w.ScrollY.dPos,
                    geom.nRectW,        geom.nRectH,        owner->bFacingRight};
  const Anchor& anchor = AnchorOf(frame.nPlacement);
  bFacingRight = anchor.bReverse ? !owner->bFacingRight : owner->bFacingRight;
  double x = anchor.x(in);
  double y = anchor.y(in);
  const int offX = scale * frame.nMoveX;
  const int offY = scale * frame.nMoveY;
  x = owner->bFacingRight && frame.bMirrorX ? x - offX : x + offX;
  y = owner->bFacingRight && frame.bMirrorY ? y - offY : y + offY;
  dX = x;
  dY = y;
  ClampShotX();
  ClampY(2);
  nCounter += 1;
  // In 64 bits: a duration is a data value and may be large.
  if (static_cast<std::int64_t>(frame.nDuration) * w.m_nSubSteps * 6 >= nCounter) return 0;
  nCounter = 0;
  nFrame += 1;
  return static_cast<std::size_t>(nFrame) >= frames->size() ? 1 : 0;
}

void cShot::SizeToFrame(const cSwordFrame& frame, int scale) {
  geom.nBaseRectW = nBaseHitW = nBaseBoxW = frame.nWidth;
  geom.nBaseRectH = nBaseHitH = nBaseBoxH = frame.nHeight;
  geom.nRectW = nHitW = nBoxW = scale * frame.nWidth;
  geom.nRectH = nHitH = nBoxH = scale * frame.nHeight;
}

// ---------------------------------------------------------------------------
// Moving and the block map

void cShot::MoveShotX() {
  if (dAX != 0) dVX += dAX;
  if (dVX == 0) return;
  const double vmax = GetWorld().m_dSpeedLimit;
  dVX = std::clamp(dVX, -vmax, vmax);
  dX += dVX;
  ClampShotX();
}

void cShot::MoveShotY() {
  if (dAY != 0) dVY += dAY;
  if (dVY == 0) return;
  MoveY(2);
  ClampY(2);
}

int cShot::ClampShotX() {
  const cScrollAxis& axis = GetWorld().ScrollX;
  const int extent = axis.MapDots();
  // Shots as wide as the margin are never pushed back into the map.
  const bool keepable = nHitW < axis.nMargin * kCell;
  int result = 0;
  if (dX >= 0 && dX + nHitW - 1 >= extent && keepable) {
    dX = extent - nHitW;
    result = 3;
  } else if (dX < 0 && keepable) {
    dX = 0;
    result = 3;
  }
  UpdateEdgesX();
  return result;
}

int cShot::HitsMap() {
  if (shot.nBlockPass == 1) return 0;
  if (nHitW <= kCell) return HitsBlockAtCorners();
  World& w = GetWorld();
  const int x = DoubleToInt32(dX);
  const int y = DoubleToInt32(dY);
  const auto hitsAt = [&](int dx, int dy) {
    return w.HitAttrAt((x + dx) >> kCellShift, (y + dy) >> kCellShift, nGroup) != 0;
  };
  return AnyProbe(nHitH, [&](int dy) { return AnyProbe(nHitW, [&](int dx) { return hitsAt(dx, dy); }); }) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Links

void cShot::UnlinkShot() {
  auto drop = [this](cCharaBase* c, int kind) {
    auto& refs = c->m_ShotRefs;
    refs.erase(std::remove(refs.begin(), refs.end(), ShotRefPair{this, kind}), refs.end());
  };
  if (pTarget) drop(pTarget, 0);
  pTarget = nullptr;
  if (pOwner) drop(pOwner, 4);
  pOwner = nullptr;
}

int cShot::HasShotLink(const std::vector<ShotRefPair>& refs, const ShotRefPair& pair) {
  return std::find(refs.begin(), refs.end(), pair) != refs.end() ? 1 : 0;
}

void cShot::AddShotLink(std::vector<ShotRefPair>& refs, const ShotRefPair& pair) {
  if (!HasShotLink(refs, pair)) refs.push_back(pair);
}

// ---------------------------------------------------------------------------
// Virtual slots

void cShot::ScaleRects(int scale) {
  nBoxOffX = scale * nBaseBoxOffX;
  nBoxOffY = scale * nBaseBoxOffY;
  nBoxW = scale * nBaseBoxW;
  nBoxH = scale * nBaseBoxH;
}

int cShot::KeepFeetOnRescale(int newScale, int oldScale) {
  if (newScale == oldScale) return 0;
  dY -= (newScale - oldScale) * (nBaseHitH / 2);
  return ClampY(2);
}

void cShot::UpdateHitBoxX() {
  dBoxX1 = WrapAdd32(DoubleToInt32(dX), nBoxOffX);
  dBoxX2 = dBoxX1 + nBoxW - 1;
}

void cShot::UpdateHitBoxY() {
  dBoxY1 = WrapAdd32(DoubleToInt32(dY), nBoxOffY);
  dBoxY2 = dBoxY1 + nBoxH - 1;
}

// ---------------------------------------------------------------------------
// The world's shot lists

cShot& AddShot(World& world, const cShot& shot) {
  world.m_Shots.push_back(shot);
  cShot& added = world.m_Shots.back();
  added.m_ListPlace.bListed = true;
  added.m_ListPlace.self = std::prev(world.m_Shots.end());
  if (world.m_ShotGroups.empty()) return added;
  const int group = added.nGroup;
  std::size_t list = 0;
  if (group >= 0 && static_cast<std::size_t>(group) < world.m_ShotGroups.size())
    list = static_cast<std::size_t>(group);
  else
    ReportBadIndex(false, group, static_cast<int>(world.m_ShotGroups.size()), kStoredListSize);
  std::list<cShot*>& filed = world.m_ShotGroups[list];
  filed.push_back(&added);
  added.m_ListPlace.nGroupList = static_cast<std::int32_t>(list);
  added.m_ListPlace.groupNode = std::prev(filed.end());
  return added;
}

std::list<cShot>::iterator EraseShot(World& world, std::list<cShot>::iterator it) {
  const cShotListPlace& place = it->m_ListPlace;
  if (place.nGroupList >= 0 && static_cast<std::size_t>(place.nGroupList) < world.m_ShotGroups.size())
    world.m_ShotGroups[static_cast<std::size_t>(place.nGroupList)].erase(place.groupNode);
  else
    EraseFromGroups(world, &*it);
  return world.m_Shots.erase(it);
}

// The set is a quarter to a half full; up to kScanned characters are
// found faster by scanning the list.
void cHitList::push_back(cCharaBase* chara) {
  constexpr std::size_t kScanned = 8;
  m_Order.push_back(chara);
  if (m_Order.size() <= kScanned) return;
  if (m_Order.size() * 2 <= m_Slots.size()) return Place(chara);
  m_Slots.assign(std::max<std::size_t>(32, m_Slots.size() * 2), nullptr);
  for (const cCharaBase* c : m_Order) Place(c);
}

void cHitList::Place(const cCharaBase* chara) {
  std::size_t i = SlotOf(chara);
  while (m_Slots[i]) i = (i + 1) & (m_Slots.size() - 1);
  m_Slots[i] = chara;
}

void DestroyShot(World& world, const cShot* shot) {
  if (shot->m_ListPlace.bListed) {
    EraseShot(world, shot->m_ListPlace.self);
    return;
  }
  auto it = std::find_if(world.m_Shots.begin(), world.m_Shots.end(), [shot](const cShot& s) { return &s == shot; });
  if (it != world.m_Shots.end()) EraseShot(world, it);
}
