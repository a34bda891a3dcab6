// Block characters against one moving character. Candidates are collected
// over the list's block characters first (by its block index, in list
// order) and applied afterwards in a fixed order, so the list order only
// decides ties and the "first" searches; replays depend on both.
#include "world/block_chara.h"

#include <cstdint>
#include <vector>

#include "core/log.h"
#include "world/collision.h"

namespace {

// The block characters taking part against one mover, in list order. An
// operation gathers them once: nothing it calls adds, removes, kills or
// hides a character (triggers only start flows, the settles move the mover
// alone), and the list is long while block characters are few.
using cBlockSet = std::vector<cChara*>;

cDblRect RectOf(const cGameObj& o) { return {o.dX, o.dY, o.dX2, o.dY2}; }

bool PassesThrough(const cCharaBase& c) { return c.bFlying && c.byBlockMode == 0; }

bool Touches(const cDblRect& strip, const cChara& b) { return cDblRect::Overlaps(strip, RectOf(b)); }

bool Contains(const cDblRect& r, double x, double y) { return r.x1 <= x && x <= r.x2 && r.y1 <= y && y <= r.y2; }

// Edges of c, each a one-dot line; the side edges leave out the corner
// rows, the top and bottom edges the corner columns.
cDblRect LeftEdge(const cGameObj& c) { return {c.dX, c.dY + 1, c.dX, c.dY2 - 1}; }
cDblRect RightEdge(const cGameObj& c) { return {c.dX2, c.dY + 1, c.dX2, c.dY2 - 1}; }
cDblRect TopEdge(const cGameObj& c) { return {c.dX + 1, c.dY, c.dX2 - 1, c.dY}; }
cDblRect BottomEdge(const cGameObj& c) { return {c.dX + 1, c.dY2, c.dX2 - 1, c.dY2}; }

// The character with that key in the stage list, null when gone.
cChara* CharaWithKey(World& world, int key) {
  for (cChara& b : world.CharaList)
    if (b.nKey == key) return &b;
  return nullptr;
}

// 1 when r overlaps a block character of the set other than the one with
// the ignored key (none ignored when ignoreKey is false).
int RectHitsBlockChara(const cBlockSet& set, const cDblRect& r, bool ignoreKey, int key) {
  for (const cChara* b : set) {
    if (ignoreKey && b->nKey == key) continue;
    if (Touches(r, *b)) return 1;
  }
  return 0;
}

// The first block character of the set that r overlaps.
cChara* FirstTouching(const cBlockSet& set, const cDblRect& r) {
  for (cChara* b : set)
    if (Touches(r, *b)) return b;
  return nullptr;
}

cDblRect BelowFeet(const cCharaBase& c) { return {c.dX, c.dY2, c.dX2, c.dY2 + 5}; }

// c's carrier when it still takes part and is under c's feet, else null.
cChara* CurrentCarrier(World& world, const cCharaBase& c) {
  cChara* b = CharaWithKey(world, c.m_nOnCharaKey);
  return b && TakesPart(*b, c) && Touches(BelowFeet(c), *b) ? b : nullptr;
}

int Squeezed(const cBlockSet& set, const cCharaBase& c, const cDblRect& start);
void PushOut(const cBlockSet& set, cCharaBase& c, int axis);

cPlayer* AsHero(cCharaBase& c) { return c.nCtrl == 0 ? dynamic_cast<cPlayer*>(&c) : nullptr; }

void FireRidden(World& world, cChara& carrier, cCharaBase& rider) {
  if (rider.nCtrl == 0) world.Flow().FireFlowsByTrigger(carrier, kTrigRiddenByHero, &rider, 0);
  world.Flow().FireFlowsByTrigger(carrier, kTrigRiddenByChara, &rider, 0);
}

// A position candidate: the winner so far and what it keeps of its pusher.
struct Cand {
  bool bHas = false;
  double dPos = 0;
  double dSpeed = 0;  // the pusher's speed on the candidate's axis
  int nKey = 0;
  cChara* pFrom = nullptr;

  void TakeLargest(double pos, cChara& b, double speed) {
    if (!bHas || pos > dPos) Take(pos, b, speed);
  }
  void TakeSmallest(double pos, cChara& b, double speed) {
    if (!bHas || pos < dPos) Take(pos, b, speed);
  }
  void Take(double pos, cChara& b, double speed) {
    bHas = true;
    dPos = pos;
    dSpeed = speed;
    nKey = b.nKey;
    pFrom = &b;
  }
};

void MoveToX(cCharaBase& c, double x) {
  c.dX = x;
  c.ProbeMapX();
}

void MoveToY(cCharaBase& c, double y) {
  c.dY = y;
  c.ProbeMapY();
}

// A sideways push marks c as pushed unless its own carrier pushes it.
void PushToX(cCharaBase& c, const Cand& cand) {
  if (cand.nKey != c.m_nOnCharaKey || !c.m_bOnChara) c.m_bLandedOnChara = 1;
  MoveToX(c, cand.dPos);
}

void PushSideways(cCharaBase& c, const Cand& cand) {
  c.dAX = 0;
  PushToX(c, cand);
}

// The jump ends at once, as after a head bump, with speed vy at height y.
void EndJumpAt(World& world, cCharaBase& c, double vy, double y) {
  c.dAY = 0;
  c.m_bJumping = c.m_bJumpTop = c.m_bJumpLock = 1;
  if (!world.m_Compat.bCompat808) c.m_dKnockY = 0;
  c.dVY = vy;
  MoveToY(c, y);
}

// Pressed down from above by b.
void PressDown(World& world, cCharaBase& c, const cChara& b) { EndJumpAt(world, c, b.dVY, b.dY2 + 1); }

// ---- flying characters ----

struct FlyCands {
  Cand right, left, down, up;  // push-right, push-left, push-down, push-up
  bool bTouched = false;
  bool Any() const { return right.bHas || left.bHas || down.bHas || up.bHas; }
};

void CollectFlying(const cBlockSet& set, cCharaBase& c, FlyCands& k) {
  const cDblRect rc = RectOf(c);
  for (cChara* pb : set) {
    cChara& b = *pb;
    const OverlapSize o = OverlapMeasure(rc, RectOf(b));
    if (o.w == 0) continue;
    k.bTouched = true;
    if (o.w > o.h) {
      if (Touches(TopEdge(c), b)) {
        c.m_bEdgeTop = 1;
        k.down.TakeLargest(b.dY2 + 1, b, b.dVY);
      }
      if (Touches(BottomEdge(c), b)) {
        c.m_bEdgeBottom = 1;
        k.up.TakeSmallest(b.dY - c.nHitH, b, b.dVY);
      }
    } else {
      if (Touches(LeftEdge(c), b)) {
        c.m_bEdgeLeft = 1;
        k.right.TakeLargest(b.dX2 + 1, b, b.dVX);
      }
      if (Touches(RightEdge(c), b)) {
        c.m_bEdgeRight = 1;
        k.left.TakeSmallest(b.dX - c.nHitW, b, b.dVX);
      }
    }
  }
}

// One push of a flyer. away is the sign of the pusher's speed when it
// moves away from c (-1 for a pusher on the left or above); edge is the
// contact on the pusher's side.
void ApplyFlyPush(const cBlockSet& set, cCharaBase& c, const Cand& k, bool horizontal, double away,
                  std::int32_t cCharaBase::*edge) {
  if (!k.bHas) return;
  (horizontal ? c.dAX : c.dAY) = 0;
  if (away * k.dSpeed > 0 && away * (horizontal ? c.dVX : c.dVY) <= 0) {
    c.*edge = 0;
    PushOut(set, c, horizontal ? 1 : 0);
  } else if (horizontal) {
    c.m_bLandedOnChara = 1;
    MoveToX(c, k.dPos);
  } else {
    MoveToY(c, k.dPos);
  }
}

// A pusher moving away from c, while c does not move away from it, hands
// c over to the push-out of the other axis.
void ApplyFlying(const cBlockSet& set, cCharaBase& c, const FlyCands& k) {
  ApplyFlyPush(set, c, k.right, true, -1, &cCharaBase::m_bEdgeLeft);
  ApplyFlyPush(set, c, k.left, true, 1, &cCharaBase::m_bEdgeRight);
  ApplyFlyPush(set, c, k.down, false, -1, &cCharaBase::m_bEdgeTop);
  ApplyFlyPush(set, c, k.up, false, 1, &cCharaBase::m_bEdgeBottom);
}

int MoveFlying(const cBlockSet& set, cCharaBase& c) {
  if (set.empty()) return 0;
  FlyCands k;
  CollectFlying(set, c, k);
  if (k.bTouched) c.FireFlows(kTrigHitBlockChara);
  if (c.byBlockMode == 2) return k.Any() ? 2 : 0;
  ApplyFlying(set, c, k);
  return 0;
}

// ---- walking characters ----

struct WalkMove {
  cDblRect upper;  // U: the upper half
  cDblRect feet;   // S: the lower-third strip
  cDblRect prevX;  // P: the previous horizontal extent at the current height
  cDblRect entry;  // E: the whole rectangle on entry
  double dFallSpeed = 0;
  double dFlatness = 0;
  Cand land, bump, right, left;  // landing, head bump, push-right, push-left
  bool bTouched = false;
  bool bLanded = false;
  bool BothPushes() const { return right.bHas && left.bHas; }
};

WalkMove StartWalk(const World& world, const cCharaBase& c) {
  WalkMove m;
  m.upper = {c.dX, c.dY, c.dX2, c.dY + c.nHitH / 2};
  m.feet = {c.dX + 1, c.dY2 - c.nHitH / 3, c.dX2 - 1, c.dY2};
  m.prevX = {c.m_PrevRect.x1, c.dY, c.m_PrevRect.x2, c.dY2};
  m.entry = RectOf(c);
  m.dFallSpeed = 2 / world.m_dStepFactor;
  m.dFlatness = 0.4 / world.m_dStepFactor;
  return m;
}

// A landing candidate also makes b the carrier at once.
void OfferLanding(cCharaBase& c, WalkMove& m, cChara& b) {
  const double y = b.dY - c.nHitH;
  if (m.land.bHas && y >= m.land.dPos) return;
  m.land.Take(y, b, b.dVY);
  c.m_nOnCharaKey = b.nKey;
  c.m_Rect = RectOf(b);
}

void OfferPushRight(cCharaBase& c, WalkMove& m, cChara& b) {
  c.m_bEdgeLeft = 1;
  m.right.TakeLargest(b.dX2 + 1.5, b, b.dVX);
}

void OfferPushLeft(cCharaBase& c, WalkMove& m, cChara& b) {
  c.m_bEdgeRight = 1;
  m.left.TakeSmallest(b.dX - c.nHitW - 0.5, b, b.dVX);
}

bool IsHeadBump(const cCharaBase& c, const WalkMove& m, const cChara& b, const OverlapSize& u) {
  if (u.w - u.h > m.dFlatness && c.dY2 > b.dY2) return true;
  return OverlapMeasure(m.prevX, b.m_PrevRect).w != 0 && c.m_PrevRect.y1 > b.m_PrevRect.y1 &&
         OverlapMeasure(c.m_PrevRect, RectOf(b)).w == 0;
}

// The sides of U, the leading side first; the trailing one only when the
// leading one misses.
void ClassifyUpperSides(cCharaBase& c, WalkMove& m, cChara& b) {
  const cDblRect leftSide = {c.dX, m.upper.y1, c.dX, m.upper.y2};
  const cDblRect rightSide = {c.dX2, m.upper.y1, c.dX2, m.upper.y2};
  if (c.dVX >= 0) {
    if (Touches(rightSide, b))
      OfferPushLeft(c, m, b);
    else if (Touches(leftSide, b))
      OfferPushRight(c, m, b);
  } else {
    if (Touches(leftSide, b))
      OfferPushRight(c, m, b);
    else if (Touches(rightSide, b))
      OfferPushLeft(c, m, b);
  }
}

void ClassifyUpper(cCharaBase& c, WalkMove& m, cChara& b, const OverlapSize& u) {
  if (c.dVY > m.dFallSpeed && OverlapMeasure(m.prevX, b.m_PrevRect).w != 0 && c.m_PrevRect.y1 < b.m_PrevRect.y1) {
    ErrorLogPrint("D Hit");
    if (b.dVY < 0) c.m_bEdgeBottom = 1;
    OfferLanding(c, m, b);
  } else if (IsHeadBump(c, m, b, u)) {
    if (b.dVY > 0) c.m_bEdgeTop = 1;
    m.bump.TakeLargest(b.dY2 + 1, b, b.dVY);
    if (c.m_bOnChara && c.dVY < 0) c.m_bEdgeBottom = 1;
  } else {
    ClassifyUpperSides(c, m, b);
  }
}

// Only the part below U overlaps b.
void ClassifyLower(cCharaBase& c, WalkMove& m, cChara& b) {
  const OverlapSize o = OverlapMeasure(RectOf(c), RectOf(b));
  if (o.h > o.w) {
    if (Touches(cDblRect{c.dX2, c.dY, c.dX2, c.dY2}, b)) OfferPushLeft(c, m, b);
    if (Touches(cDblRect{c.dX, c.dY, c.dX, c.dY2}, b)) OfferPushRight(c, m, b);
  } else if (Touches(m.feet, b)) {
    if (b.dVY < 0) c.m_bEdgeBottom = 1;
    OfferLanding(c, m, b);
  }
}

void CollectWalking(const cBlockSet& set, cCharaBase& c, WalkMove& m) {
  for (cChara* pb : set) {
    cChara& b = *pb;
    if (!Touches(RectOf(c), b)) continue;
    m.bTouched = true;
    const OverlapSize u = OverlapMeasure(m.upper, RectOf(b));
    if (u.w != 0)
      ClassifyUpper(c, m, b, u);
    else
      ClassifyLower(c, m, b);
  }
}

void ApplyHeadBump(World& world, const cBlockSet& set, cCharaBase& c, const WalkMove& m) {
  if (m.bump.dSpeed < 0) {
    if (c.HitsBlockAtCorners()) return;
    if (RectHitsBlockChara(set, {c.dX, m.bump.dPos, c.dX2, c.dY2}, true, m.bump.nKey)) return;
  }
  EndJumpAt(world, c, m.bump.dSpeed, m.bump.dPos);
  CheckFootAndHead(world, c);
}

// Squeezed from both sides: pressed down by whatever is over the upper half.
void ApplySqueezedSideways(World& world, const cBlockSet& set, cCharaBase& c, const WalkMove& m) {
  if (cChara* b = FirstTouching(set, m.upper)) PressDown(world, c, *b);
  c.m_bEdgeLeft = c.m_bEdgeRight = 0;
}

void ApplyLanding(World& world, cCharaBase& c, WalkMove& m) {
  if (m.land.dSpeed > 0 && c.HitsBlockAtCorners()) {
    c.m_bOnChara = 0;
    return;
  }
  c.dAY = 0;
  if (!c.m_bOnChara) {
    c.m_bOnChara = 1;
    FireRidden(world, *m.land.pFrom, c);
  }
  MoveToY(c, m.land.dPos);
  c.dVY = 0;
  c.m_nAirCount = 0;
  c.m_bJumping = c.m_bJumpTop = c.m_bFalling = c.m_bImpact = 0;
  if (c.nCtrl != 0)
    c.m_bJumpLock = 0;
  else if (cPlayer* hero = AsHero(c))
    hero->m_bNoJumpFloor = 0;
  m.bLanded = true;
}

void ApplySideways(World& world, const cBlockSet& set, cCharaBase& c, const WalkMove& m) {
  if (m.right.bHas) PushSideways(c, m.right);
  if (m.left.bHas) PushSideways(c, m.left);
  if (!m.BothPushes() || m.land.bHas) return;
  MoveToX(c, m.entry.x1);
  cChara* b = FirstTouching(set, m.upper);
  if (!b) return;
  if (b->dVY > 0) c.m_bEdgeTop = 1;
  PressDown(world, c, *b);
  c.m_bEdgeLeft = c.m_bEdgeRight = 0;
}

// Steps 3 to 5: a bump, a sideways squeeze or a landing, then the pushes.
void ApplyWalking(World& world, const cBlockSet& set, cCharaBase& c, WalkMove& m) {
  if (m.bump.bHas && !m.land.bHas) {
    ApplyHeadBump(world, set, c, m);
  } else if (m.BothPushes() && !m.land.bHas) {
    ApplySqueezedSideways(world, set, c, m);
    return;
  } else if (m.land.bHas && !m.BothPushes()) {
    ApplyLanding(world, c, m);
  }
  ApplySideways(world, set, c, m);
}

void FireWalkTriggers(cCharaBase& c, const WalkMove& m) {
  if (m.bTouched) c.FireFlows(kTrigHitBlockChara);
  if (!c.m_bOnChara) return;
  if (cPlayer* hero = AsHero(c)) hero->m_bNoJumpFloor = 0;
  if (!m.bTouched) c.FireFlows(kTrigHitBlockChara);
  c.FireFlows(kTrigOnBlockChara);
}

bool IsCrushed(const cBlockSet& set, const cCharaBase& c, const WalkMove& m) {
  return (c.m_bEdgeLeft && c.m_bEdgeRight) || (c.m_bEdgeTop && c.m_bEdgeBottom) || Squeezed(set, c, m.entry);
}

// Each set contact backs c toward its block character while a corner of
// its block rectangle is in a solid cell.
void BackOutOfMap(cCharaBase& c) {
  struct Back {
    std::int32_t cCharaBase::*pEdge;
    double cGameObj::*pPos;
    double dStep;
    bool bVertical;
  };
  static const Back kBacks[] = {
      {&cCharaBase::m_bEdgeLeft, &cGameObj::dX, -0.1, false},
      {&cCharaBase::m_bEdgeRight, &cGameObj::dX, 0.1, false},
      {&cCharaBase::m_bEdgeTop, &cGameObj::dY, -0.1, true},
      {&cCharaBase::m_bEdgeBottom, &cGameObj::dY, 0.1, true},
  };
  for (const Back& k : kBacks) {
    if (!(c.*k.pEdge)) continue;
    for (int i = 0; i < 15 && c.HitsBlockAtCorners(); ++i) {
      c.*k.pPos += k.dStep;
      if (k.bVertical)
        c.ProbeMapY();
      else
        c.ProbeMapX();
    }
  }
}

void KeepCarrier(World& world, const cBlockSet& set, cCharaBase& c) {
  if (c.m_dKnockY < 0) {
    c.EndVerticalMove(1);
    return;
  }
  cChara* carrier = CurrentCarrier(world, c);
  if (!carrier) carrier = FirstTouching(set, BelowFeet(c));
  if (!carrier) {
    c.EndVerticalMove(1);
    return;
  }
  c.m_nAirCount = 0;
  c.m_bImpact = 0;
  c.m_nOnCharaKey = carrier->nKey;
  c.m_Rect = RectOf(*carrier);
}

// Without block characters the contacts of the block-map tests still
// crush, back out and end a ride.
int MoveWalking(World& world, const cBlockSet& set, cCharaBase& c) {
  WalkMove m = StartWalk(world, c);
  CollectWalking(set, c, m);
  ApplyWalking(world, set, c, m);
  FireWalkTriggers(c, m);
  if (IsCrushed(set, c, m)) return 2;
  BackOutOfMap(c);
  if (c.m_bOnChara && !m.bLanded) KeepCarrier(world, set, c);
  return 0;
}

void PushOut(const cBlockSet& set, cCharaBase& c, int axis) {
  const bool vertical = axis != 0;
  Cand low, high;  // low: pushed toward larger coordinates; high: toward smaller
  for (cChara* pb : set) {
    cChara& b = *pb;
    if (OverlapMeasure(RectOf(c), RectOf(b)).w == 0) continue;
    if (Touches(vertical ? TopEdge(c) : LeftEdge(c), b)) {
      (vertical ? c.m_bEdgeTop : c.m_bEdgeLeft) = 1;
      low.TakeLargest((vertical ? b.dY2 : b.dX2) + 1, b, 0);
    }
    if (Touches(vertical ? BottomEdge(c) : RightEdge(c), b)) {
      (vertical ? c.m_bEdgeBottom : c.m_bEdgeRight) = 1;
      high.TakeSmallest(vertical ? b.dY - c.nHitH : b.dX - c.nHitW, b, 0);
    }
  }
  for (const Cand* k : {&low, &high}) {
    if (!k->bHas) continue;
    if (vertical)
      MoveToY(c, k->dPos);
    else
      PushToX(c, *k);
  }
}

int Squeezed(const cBlockSet& set, const cCharaBase& c, const cDblRect& start) {
  if (PassesThrough(c) || set.empty()) return 0;
  const cDblRect now = RectOf(c);
  const double corners[4][4] = {
      {now.x1, now.y1, start.x1, start.y1},
      {now.x2, now.y1, start.x2, start.y1},
      {now.x1, now.y2 - 1, start.x1, start.y2 - 1},
      {now.x2, now.y2 - 1, start.x2, start.y2 - 1},
  };
  for (const auto& p : corners) {
    bool held = false;
    for (const cChara* b : set) {
      const cDblRect r = RectOf(*b);
      if (Contains(r, p[0], p[1]) || Contains(r, p[2], p[3])) {
        held = true;
        break;
      }
    }
    if (!held) return 0;
  }
  return 1;
}

}  // namespace

bool TakesPart(const cChara& b, const cCharaBase& c) {
  return b.m_Def.bBlockChara && b.bPresent && !b.m_bDead && b.nKey != c.nKey;
}

std::vector<cChara*> BlockCharasFor(World& world, const cCharaBase& c) {
  cBlockSet set;
  for (auto b : world.CharaList.BlockCharas())
    if (TakesPart(*b, c)) set.push_back(&*b);
  return set;
}

OverlapSize OverlapMeasure(const cDblRect& a, const cDblRect& r) {
  if (!cDblRect::Overlaps(a, r)) return {};
  OverlapSize o;
  o.w = (a.x1 < r.x1 && r.x1 <= a.x2) ? a.x2 - r.x1 + 1 : r.x2 - a.x1 + 1;
  o.h = (a.y1 < r.y1 && r.y1 <= a.y2) ? a.y2 - r.y1 + 1 : r.y2 - a.y1 + 1;
  return o;
}

int MoveCharacter(World& world, cCharaBase& c) {
  if (PassesThrough(c)) return 0;
  const cBlockSet set = BlockCharasFor(world, c);
  return c.bFlying ? MoveFlying(set, c) : MoveWalking(world, set, c);
}

void PushOutOfBlockChars(World& world, cCharaBase& c, int axis) { PushOut(BlockCharasFor(world, c), c, axis); }

int CarryOnPlatform(World& world, cCharaBase& rider) {
  if (rider.bFlying) return 0;
  cChara* carrier = CharaWithKey(world, rider.m_nOnCharaKey);
  if (!carrier) return 0;
  rider.dVX += carrier->dX - rider.m_Rect.x1;
  if (carrier->bFlying || carrier->m_bFalling) rider.dVY = carrier->dY - rider.m_Rect.y1;
  FireRidden(world, *carrier, rider);
  return 0;
}

int IsStillOnCarrier(World& world, const cCharaBase& c) { return CurrentCarrier(world, c) ? 1 : 0; }

cChara* FindCarrierBelow(World& world, const cCharaBase& c) {
  return FirstTouching(BlockCharasFor(world, c), BelowFeet(c));
}

int SqueezedByBlockChars(World& world, const cCharaBase& c, const cDblRect& start) {
  if (PassesThrough(c)) return 0;
  return Squeezed(BlockCharasFor(world, c), c, start);
}

int OverlapsBlockChara(World& world, const cCharaBase& c) {
  if (PassesThrough(c)) return 0;
  return RectHitsBlockChara(BlockCharasFor(world, c), RectOf(c), false, 0);
}

int OverlapsOtherBlockChara(World& world, const cCharaBase& c, int ignoredKey) {
  if (PassesThrough(c)) return 0;
  return RectHitsBlockChara(BlockCharasFor(world, c), RectOf(c), true, ignoredKey);
}
