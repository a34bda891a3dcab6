// Moving, keeping and probing game objects, and the target search. The
// arithmetic follows the game exactly (replays depend on it): every real to
// integer conversion truncates through DoubleToInt32, cells use arithmetic
// shifts, sizes halve with integer division.
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <numbers>

#include "core/checked_access.h"
#include "core/numeric.h"
#include "data/condition.h"
#include "data/stage.h"
#include "platform/video/screen_geometry.h"
#include "world/cell_size.h"
#include "world/flow_run.h"
#include "world/game_object.h"
#include "world/world.h"

namespace {

constexpr double kInvSqrt2Flee = 0.7071067811865476;
constexpr double kPi = std::numbers::pi;

// The shift rounds down: an edge at -1 lies in cell -1, where a division would give 0. An edge at
// -0.5 truncates to 0 first and so stays in cell 0.
int BlockOf(double edge) { return DoubleToInt32(edge) >> kCellShift; }

// 1 is left, 2 is right, and 0 means no horizontal movement.
int FacingCode(double vx) { return vx < 0 ? 1 : (vx > 0 ? 2 : 0); }

// Adds (sign +1) or subtracts (-1) each moving scroll speed.
void AddScroll(double& vx, double& vy, int sign) {
  // An axis that is not moving adds nothing, whatever its dSpeed holds.
  const World& w = GetWorld();
  if (w.ScrollX.IsMoving()) vx += sign * w.ScrollX.dSpeed;
  if (w.ScrollY.IsMoving()) vy += sign * w.ScrollY.dSpeed;
}

// The limits one keeping operation works with.
struct AxisLimits {
  // Three ranges per axis: dMin to dMax, the stage from dBase to dEnd, and the map from 0 to dMap.
  // The upper ends are exclusive.
  double dMin, dMax, dBase, dEnd, dMap;
};

AxisLimits LimitsOf(const cScrollAxis& a) {
  return {static_cast<double>(a.nMin), static_cast<double>(a.nMax), static_cast<double>(a.nBase),
          static_cast<double>(a.StageEnd()), static_cast<double>(a.MapDots())};
}

// Modes 0 and 1 are the same on both axes but for mode 1's codes.
int ClampInner(double& pos, int size, const AxisLimits& l, int mode, int codeLow, int codeHigh) {
  // The last dot covered, not the first one past it: position 608 with size 32 ends at 639 and
  // still fits below a limit of 640.
  const double far = pos + size - 1;
  // Mode 0 pushes the object into dMin to dMax and reports nothing; the caller sees only the
  // changed position.
  if (mode == 0) {
    if (pos < l.dMin)
      pos = l.dMin;
    else if (far >= l.dMax)
      pos = l.dMax - size;
    return 0;
  }
  // Mode 1 pushes only at the stage bounds, and a push returns 0. An object merely outside dMin to
  // dMax keeps its position and is reported by code.
  if (pos < l.dBase) {
    pos = l.dBase;
    return 0;
  }
  if (far >= l.dEnd) {
    pos = l.dEnd - size;
    return 0;
  }
  // The low side is tested first, so an object that overhangs both limits reports the low code.
  if (pos < l.dMin) return codeLow;
  if (far >= l.dMax) return codeHigh;
  return 0;
}

// The codes grow with the distance outside: 1 beyond dMin or dMax, 2 beyond the stage, 3 pushed
// back at the map's edge. The widest range is tested first so that the strongest code wins, and
// only code 3 changes x. Left and right share their codes.
int ClampMapX(double& x, int w, const AxisLimits& l) {
  const double right = x + w - 1;
  if (x < 0) {
    x = 0;
    return 3;
  }
  if (right >= l.dMap) {
    x = l.dMap - w;
    return 3;
  }
  if (x < l.dBase || right >= l.dEnd) return 2;
  if (x < l.dMin || right >= l.dMax) return 1;
  return 0;
}

// Objects at least as tall as the margin are never pushed back into the map.
int ClampMapY(double& y, int h, const AxisLimits& l, int marginDots) {
  // As on the X axis, but the sides have separate codes: 1 to 3 at the top, and the same plus 3 at
  // the bottom.
  const double bottom = y + h - 1;
  if (y < 0) {
    // An object this tall returns 0 although it is outside the map, so callers get no hint that it
    // has left.
    if (h >= marginDots) return 0;
    y = 0;
    return 3;
  }
  if (bottom >= l.dMap) {
    if (h >= marginDots) return 0;
    y = l.dMap - h;
    return 6;
  }
  if (y < l.dBase) return 2;
  if (bottom >= l.dEnd) return 5;
  if (y < l.dMin) return 1;
  if (bottom >= l.dMax) return 4;
  return 0;
}

// One axis of the screen rectangle; the vertical forms add 1 while the
// scroll moves.
int ScreenStart(double pos, int off, double scroll, int flying, bool moving, int sync, bool vertical) {
  // Where the truncation happens decides the dot. With position 100.7, scroll 50.9 and no offset,
  // this form gives 100.7 - 50 = 50.7, so 50, while truncating the difference 49.8 gives 49.
  // Merging the forms would shift objects by a dot.
  if (!flying) return DoubleToInt32(pos - off - DoubleToInt32(scroll));
  // The integer steps wrap as the 32-bit game's do.
  if (!moving) return WrapSub32(WrapSub32(DoubleToInt32(pos), DoubleToInt32(scroll)), off);
  // Tested before sync, so on the vertical axis a synchronised object gets the same result as any
  // other flying one.
  if (vertical) return WrapAdd32(WrapSub32(DoubleToInt32(pos - scroll), off), 1);
  if (sync) return WrapSub32(DoubleToInt32(pos - scroll), off);
  return DoubleToInt32(pos - off - DoubleToInt32(scroll));
}

double ClampSpeed(double v, double vmax) {
  if (v > vmax) return vmax;
  if (v < -vmax) return -vmax;
  return v;
}

// The result v is the positive root of n * v * v + v = 32 * |d|, with the sign of d put back. For
// n = 1 and d = 1 it is (sqrt(129) - 1) / 2, about 5.18. n must not be 0.
double ImpactAxisSpeed(double d, double n) {
  if (d == 0) return 0;
  const double sign = d < 0 ? -1.0 : 1.0;
  return sign * (std::sqrt(1 + 128 * n * std::fabs(d)) - 1) / (2 * n);
}

// The shared accumulator step of the wave operations; returns a0.
double WaveAdvance(double& accumulator, double increment) {
  const double n = GetWorld().m_dStepFactor;
  // The value from before the increment is returned, so the first step of a wave uses the starting
  // accumulator.
  const double a0 = accumulator;
  accumulator = a0 + increment;
  // A single subtraction brings the accumulator back below 360 * n as long as the increment is no
  // larger than that.
  if (accumulator >= 360 * n) accumulator -= 360 * n;
  return a0;
}

// Aim ahead of a target that scrolls with the screen. Leaves the step-3
// velocity when the target outruns the object (no real solution). Returns
// false for the early returns, which leave the facing unwritten.
bool AimAhead(double& outVX, double& outVY, double dx, double dy) {
  // Q and O are the scroll speeds, V the speed to keep. The wanted velocity has length V and
  // closes the gap to a target drifting by (Q, O) a step. For a target 40 dots straight below, Q =
  // 3, O = 0 and V = 5, the root is 4, T is 10 and the result is (3, 4).
  const World& w = GetWorld();
  const double Q = w.ScrollX.IsMoving() ? w.ScrollX.dSpeed : 0.0;
  const double O = w.ScrollY.IsMoving() ? w.ScrollY.dSpeed : 0.0;
  const double V = std::sqrt(outVX * outVX + outVY * outVY);
  const double P = dx * dx;
  const double D = dy * dy;
  const double R = P * (O * O) + D * (Q * Q) - 2 * dx * dy * O * Q;
  // The equation is solved for the axis with the larger gap, which keeps the divisor from being
  // the smaller one. D is 0 here only when both gaps are 0.
  if (std::fabs(dy) >= std::fabs(dx)) {
    if (D == 0) return false;
    const double W = P / D + 1;
    const double Y = (2 * O * P - 2 * dx * dy * Q) / D;
    const double radicand = Y * Y - 4 * W * (R / D - V * V);
    if (radicand < 0) return true;
    const double u = (Y + std::sqrt(radicand)) / (2 * W);
    outVY = dy < 0 ? -u : u;
    if (O - outVY == 0) return false;
    // T is the number of steps that closes the vertical gap at the speed relative to the scroll;
    // the horizontal speed is then chosen to need the same T.
    const double T = -dy / (O - outVY);
    if (T == 0) return false;
    outVX = (dx + T * Q) / T;
    return true;
  }
  // The same solution with the axes exchanged.
  if (P == 0) return false;
  const double W = D / P + 1;
  const double Y = (2 * Q * D - 2 * dx * dy * O) / P;
  const double radicand = Y * Y - 4 * W * (R / P - V * V);
  if (radicand < 0) return true;
  const double u = (Y + std::sqrt(radicand)) / (2 * W);
  outVX = dx < 0 ? -u : u;
  if (Q - outVX == 0) return false;
  const double T = -dx / (Q - outVX);
  if (T == 0) return false;
  outVY = (dy + O * T) / T;
  return true;
}

// Null when the run has no command or the command has no move block; the callers treat that as no
// option set.
const cEdMove* MoveBlockOf(const cFlowCmdRun& run) { return run.pCmd ? run.pCmd->pMove.get() : nullptr; }

// On arrival with "stop at the target" set: refresh the rectangles unless
// the movement accelerates, then let the snap run.
bool SnapsOnArrival(cGameObj& self, cGameObj* other, const cFlowCmdRun& run) {
  const cEdMove* move = MoveBlockOf(run);
  if (!move || !move->bStopNearTarget) return false;
  if (!move->bAccel) {
    self.UpdateHitRect();
    if (other) other->UpdateHitRect();
  }
  return true;
}

}  // namespace

// ---- scaling ----

void cGameObj::SetGiantScale(int newScale, int oldScale) {
  if (newScale == oldScale) return;
  // Sizes are computed from the base values, not the current ones, so repeated rescaling gathers
  // no error. They must be set before RescaleAnchor, whose clamp already works with the new hit
  // width.
  nHitW = newScale * nBaseHitW;
  nHitH = newScale * nBaseHitH;
  geom.nOffX = newScale * geom.nBaseOffX;
  geom.nOffY = newScale * geom.nBaseOffY;
  geom.nRectW = newScale * geom.nBaseRectW;
  geom.nRectH = newScale * geom.nBaseRectH;
  RescaleAnchor(newScale, oldScale);
  ScaleRects(newScale);
}

void cGameObj::RescaleAnchor(int newScale, int oldScale) {
  if (newScale == oldScale) return;
  RecentreX(newScale, oldScale);
  KeepFeetOnRescale(newScale, oldScale);
}

void cGameObj::RecentreX(int newScale, int oldScale) {
  if (newScale == oldScale) return;
  // Half of the growth goes to the left, which keeps the centre in place: base width 32 from scale
  // 1 to 3 grows by 64 and moves left by 2 * 16 = 32.
  dX -= (newScale - oldScale) * (nBaseHitW / 2);
  // Besides keeping the object in the map, this refreshes the right edge and the cells after the
  // shift.
  ClampX(2);
}

// ---- keeping and probing ----

int cGameObj::ClampX(int mode) {
  // A mode other than 0, 1 and 2 moves nothing and returns 0, but the edges are still recomputed.
  // Code that changes dX directly depends on this to bring dX2 and the cells into line.
  const AxisLimits l = LimitsOf(GetWorld().ScrollX);
  int result = 0;
  if (mode == 0 || mode == 1)
    result = ClampInner(dX, nHitW, l, mode, 1, 1);
  else if (mode == 2)
    result = ClampMapX(dX, nHitW, l);
  UpdateEdgesX();
  return result;
}

void cGameObj::UpdateEdgesX() {
  // The right edge is inclusive and has to be set before the cells that derive from it: dX = 30
  // with width 32 gives dX2 = 61, so cells 0 and 1.
  dX2 = nHitW + dX - 1;
  UpdateHitBoxX();
  nBlkX1 = BlockOf(dX);
  nBlkX2 = BlockOf(dX2);
}

int cGameObj::ClampY(int mode) {
  const cScrollAxis& axis = GetWorld().ScrollY;
  const AxisLimits l = LimitsOf(axis);
  int result = 0;
  // Mode 1 can tell the sides apart here: 1 for the top and 4 for the bottom, where ClampX gives 1
  // for both.
  if (mode == 0 || mode == 1)
    result = ClampInner(dY, nHitH, l, mode, 1, 4);
  else if (mode == 2)
    result = ClampMapY(dY, nHitH, l, axis.nMargin * kCell);
  // The vertical counterpart of UpdateEdgesX, also run for each mode.
  dY2 = nHitH + dY - 1;
  UpdateHitBoxY();
  nBlkY1 = BlockOf(dY);
  nBlkY2 = BlockOf(dY2);
  return result;
}

// The screen rectangle depends on position, offset, size and scroll. It is not refreshed by ClampX
// or ClampY, so it goes stale after a move or a scroll until this runs.
void cGameObj::UpdateHitRect() {
  const World& w = GetWorld();
  geom.nScrX1 = ScreenStart(dX, geom.nOffX, w.ScrollX.dPos, bFlying, w.ScrollX.IsMoving(), bScrollSync, false);
  geom.nScrY1 = ScreenStart(dY, geom.nOffY, w.ScrollY.dPos, bFlying, w.ScrollY.IsMoving(), bScrollSync, true);
  geom.nScrX2 = WrapSub32(WrapAdd32(geom.nScrX1, geom.nRectW), 1);
  geom.nScrY2 = WrapSub32(WrapAdd32(geom.nScrY1, geom.nRectH), 1);
}

bool cGameObj::IsOnScreen() const { return IsOnScreenAxes(0, 0); }

bool cGameObj::IsOnScreenAxes(int ignoreX, int ignoreY) const {
  const World& w = GetWorld();
  const double sx = w.ScrollX.dPos;
  const double sy = w.ScrollY.dPos;
  // Touching by one dot counts: an object whose last dot is at sx is on screen, one that starts at
  // sx + kScreenWidth is not.
  if (!ignoreX && !(dX2 >= sx && sx + kScreenWidth > dX)) return false;
  if (ignoreY) return true;
  return dY2 >= sy && sy + kScreenHeight > dY;
}

bool cGameObj::IsInsideStage(int whole) const {
  const World& w = GetWorld();
  const cScrollAxis& ax = w.ScrollX;
  const cScrollAxis& ay = w.ScrollY;
  // The whole hit box must fit, not just part of it; whole = 1 measures against the map, any other
  // value against the stage.
  if (whole == 1) return dX >= 0 && dX2 < ax.MapDots() && dY >= 0 && dY2 < ay.MapDots();
  return dX >= ax.nBase && dX2 < ax.StageEnd() && dY >= ay.nBase && dY2 < ay.StageEnd();
}

int cGameObj::IsOutOfActiveArea(const cScreenOutRule& rule) const {
  // Reads the stored flag, so it must have been brought up to date before this call.
  if (bOnScreen) return 0;
  const World& w = GetWorld();
  const double sx = w.ScrollX.dPos;
  const double sy = w.ScrollY.dPos;
  // Margins are in cells beyond the screen: with the scroll at 320 and a left margin of 2, the
  // object is out once dX2 is 256 or less. The tests against the map's edges at the end apply
  // whatever the rule's side flags say.
  const bool out = (rule.bLeft && DoubleToInt32(sx - rule.nMarginLeft * kCell) >= dX2) ||
                   (rule.bRight && DoubleToInt32(sx + rule.nMarginRight * kCell + kScreenWidth) <= dX) ||
                   (rule.bBottom && DoubleToInt32(rule.nMarginBottom * kCell + sy + kScreenHeight) <= dY) ||
                   (rule.bTop && DoubleToInt32(sy - rule.nMarginTop * kCell) >= dY2) || dX <= 0 ||
                   dX2 >= w.ScrollX.MapDots() - 1 || dY <= 0 || dY2 >= w.ScrollY.MapDots() - 1;
  return out ? 1 : 0;
}

// ---- moves ----

int cGameObj::MoveX(int mode) {
  // The limited speed is stored back, so any excess is gone for later steps too. The clamp below
  // then refreshes the edges and cells that block tests read.
  dVX = ClampSpeed(dVX, GetWorld().m_dSpeedLimit);
  dX += dVX;
  const int code = ClampX(mode);
  return code >= 1 && code <= 3 ? code : 0;
}

int cGameObj::MoveY(int mode) {
  dVY = ClampSpeed(dVY, GetWorld().m_dSpeedLimit);
  dY += dVY;
  const int code = ClampY(mode);
  // Codes 4 to 6 are the bottom side's, which is why the range is wider than in MoveX.
  return code >= 1 && code <= 6 ? code : 0;
}

void cGameObj::ApplyGravity() {
  // The sum is not limited here; MoveY does that before it uses the speed.
  if (!bFlying) dVY += GetWorld().m_dGravity;
}

void cGameObj::ApplyFriction(double& velocity, int enabled) const {
  if (!enabled) return;
  // Friction stops at 0 instead of reversing the movement: a speed of 0.3 with friction 0.5
  // becomes 0, not -0.2.
  if (velocity > 0) {
    velocity -= dFriction;
    if (velocity < 0) velocity = 0;
  } else if (velocity < 0) {
    velocity += dFriction;
    if (velocity > 0) velocity = 0;
  }
}

// A second counts as 60 times the step factor in steps: 120 a second at factor 2 is 1 a step.
double PerSecondToPerStep(double x) { return x / GetWorld().m_dStepFactor / 60; }

void ImpactSpeed(double& outVX, double& outVY, int distance, double dirX, double dirY) {
  // A distance of 0 leaves the outputs as the caller had them, while a direction of 0 clears them.
  if (distance == 0) return;
  const double sum = std::fabs(dirX) + std::fabs(dirY);
  if (sum == 0) {
    outVX = outVY = 0;
    return;
  }
  const double n = GetWorld().m_dStepFactor;
  // The distance is split in proportion to the direction's parts: 10 along (3, -1) gives 7.5 and
  // -2.5.
  outVX = ImpactAxisSpeed(dirX * distance / sum, n);
  outVY = ImpactAxisSpeed(dirY * distance / sum, n);
}

double WaveStep(double amplitude, double rate, double& accumulator, double increment, double phase) {
  const double n = GetWorld().m_dStepFactor;
  const double a0 = WaveAdvance(accumulator, increment);
  const double k = rate * kPi / 180;
  // The slope of amplitude * sin(k * t), divided by n to give one step's share; k is the rate in
  // radians.
  return amplitude * k * std::cos(k * (a0 / n + phase)) / n;
}

double WaveAccel(double amplitude, double rate, double& accumulator, double increment, double phase) {
  const double n = GetWorld().m_dStepFactor;
  const double a0 = WaveAdvance(accumulator, increment);
  const double k = rate * kPi / 180;
  // The slope of WaveStep's curve, that is, the change of its velocity over one step. Both
  // functions advance the accumulator, so one wave must not call them both on the same accumulator
  // within a step.
  return -(k * std::sin(k * (a0 / n + phase)) * (k / n) * amplitude) / n;
}

// ---- velocities toward a point ----

int VelocityTowardPoint(double& outVX, double& outVY, int& outFacing, const cGameObj* other, int fromX, int fromY,
                        int toX, int toY, double speed, int selfSync, int fixedDirection, int arrivalTest) {
  const World& w = GetWorld();
  const int compat214 = w.m_Compat.bCompat214;
  outVX = outVY = 0;
  // A negative speed flees on the diagonal, away from the target on both axes, and never reports
  // an arrival. Speed -4 gives about 2.83 on each axis, and equal coordinates flee towards the
  // positive side.
  if (!fixedDirection && speed < 0) {
    const double k = -speed * kInvSqrt2Flee;
    outVX = fromX < toX ? -k : k;
    outVY = fromY < toY ? -k : k;
    outFacing = FacingCode(outVX);
    if (compat214)
      AddScroll(outVX, outVY, 1);
    else if (other && selfSync != other->bScrollSync)
      AddScroll(outVX, outVY, -1);
    return 0;
  }
  const double dx = static_cast<double>(toX - fromX);
  const double dy = static_cast<double>(toY - fromY);
  double d = std::sqrt(dx * dx + dy * dy);
  // On the target itself dx and dy are 0, so a divisor of 1 yields zero velocity instead of
  // dividing by 0.
  if (d == 0) d = 1;
  outVX = speed * dx / d;
  outVY = speed * dy / d;
  if (compat214) {
    AddScroll(outVX, outVY, 1);
  } else if (other) {
    const bool anyMoving = w.ScrollX.IsMoving() || w.ScrollY.IsMoving();
    // A target not tied to the scroll has the scroll speed taken off. A tied one needs aiming
    // ahead only when this object is not tied itself and an axis is moving.
    if (!other->bScrollSync)
      AddScroll(outVX, outVY, -1);
    else if (!selfSync && anyMoving && !AimAhead(outVX, outVY, dx, dy))
      return 0;
  }
  outFacing = FacingCode(outVX);
  // Arrival compares each axis gap with the plain speed, before any scroll correction, and
  // equality counts: at speed 4, gaps of 4 and 3 have arrived.
  return arrivalTest && std::fabs(dx) <= std::fabs(speed) && std::fabs(dy) <= std::fabs(speed) ? 1 : 0;
}

int SpeedTowardX(double& outVX, double& outVY, int& outFacing, const cGameObj* other, int fromX, int toX, double speed,
                 int selfSync, int arrivalTest) {
  const World& w = GetWorld();
  // Equal positions count as the target being to the left.
  outVX = fromX >= toX ? -speed : speed;
  outFacing = fromX >= toX ? 1 : 2;
  if (!selfSync && other && other->bScrollSync && w.m_Compat.bCompat214 && w.ScrollX.IsMoving())
    outVX += w.ScrollX.dSpeed;
  outVY = 0;
  // Unlike VelocityTowardPoint, a gap exactly equal to the speed has not arrived yet.
  return arrivalTest && std::fabs(speed) > std::fabs(static_cast<double>(fromX - toX)) ? 1 : 0;
}

int SpeedTowardY(double& outVX, double& outVY, int& outFacing, const cGameObj* other, int fromY, int toY, double speed,
                 int selfSync, int arrivalTest) {
  const World& w = GetWorld();
  outVY = fromY >= toY ? -speed : speed;
  // Vertical movement sets no facing, and the horizontal speed is cleared further down.
  outFacing = 0;
  if (!selfSync && other && other->bScrollSync && w.m_Compat.bCompat214 && w.ScrollY.IsMoving())
    outVY += w.ScrollY.dSpeed;
  outVX = 0;
  return arrivalTest && std::fabs(speed) > std::fabs(static_cast<double>(fromY - toY)) ? 1 : 0;
}

int cGameObj::StepTowardPoint(cFlowCmdRun& run, cGameObj* other, int toX, int toY, int selfSync, int arrivalTest) {
  const int arrived = VelocityTowardPoint(run.dVX, run.dVY, run.nFacing, other, CentreX(), CentreY(), toX, toY,
                                          run.dSpeed, selfSync, 0, arrivalTest);
  // The velocity in the run stays set after an arrival; only the "stop at the target" option adds
  // the snap to the exact point.
  if (arrived && SnapsOnArrival(*this, other, run)) SnapCenter(toX, toY, run);
  return arrived;
}

int cGameObj::StepTowardPointX(cFlowCmdRun& run, cGameObj* other, int toX, int selfSync, int arrivalTest) {
  const int arrived =
      SpeedTowardX(run.dVX, run.dVY, run.nFacing, other, CentreX(), toX, run.dSpeed, selfSync, arrivalTest);
  if (arrived && SnapsOnArrival(*this, other, run)) SnapCenterX(toX, run);
  return arrived;
}

int cGameObj::StepTowardPointY(cFlowCmdRun& run, cGameObj* other, int toY, int selfSync, int arrivalTest) {
  const int arrived =
      SpeedTowardY(run.dVX, run.dVY, run.nFacing, other, CentreY(), toY, run.dSpeed, selfSync, arrivalTest);
  if (arrived && SnapsOnArrival(*this, other, run)) SnapCenterY(toY, run);
  return arrived;
}

void cGameObj::RelativeMovePoint(int& outX, int& outY, const cFlowCmdRun& run) const {
  const cEdMove* move = MoveBlockOf(run);
  // bLockY wins when both locks are set. The coordinate of a locked axis is not written, so the
  // caller's value stays in it.
  const bool onlyX = move && move->bLockY;
  const bool onlyY = !onlyX && move && move->bLockX;
  if (!onlyY) outX = CentreX() + run.nOffsetX;
  if (!onlyX) outY = CentreY() + run.nOffsetY;
}

// ---- the block map ----

int cGameObj::HitsBlockAtCorners() const {
  World& w = GetWorld();
  // Only the four corner cells are asked; cells between them are not looked at. The cells must be
  // current, as the clamps leave them.
  const int corners[4][2] = {{nBlkX1, nBlkY1}, {nBlkX1, nBlkY2}, {nBlkX2, nBlkY1}, {nBlkX2, nBlkY2}};
  for (const auto& c : corners)
    if (w.HitAttrAt(c[0], c[1], nGroup) != 0) return 1;
  return 0;
}

// ---- ranges of position conditions ----

void ConditionRange(int start, int length, int before, int after, int whole, int& lo, int& hi) {
  // Start 100 and length 32 put the centre at 116. With before = 20, after = 0 and whole = 1 the
  // range is 80 to 116; with both distances 0 it is 100 to 132, the whole length.
  const int half = length / 2;
  const int centre = start + half;
  if (before != 0)
    lo = start - before;
  else if (whole && after == 0)
    lo = start;
  else
    lo = centre;
  // The far half is included when the range extends that way, or when a whole object has no
  // extension at all.
  const bool reachesFar = after != 0 || (whole && before == 0);
  hi = centre + (reachesFar ? half : 0) + after;
}

bool RangeOverlaps(int start, int length, int otherX1, int otherX2, int otherOff, int before, int after, int whole,
                   int vertical, const cGameObj& other) {
  int lo = 0, hi = 0;
  ConditionRange(start, length, before, after, whole, lo, hi);
  // Both ends of the other object are drawn in by its offset, except that the vertical test keeps
  // the full lower end when the hit box reaches the bottom of the picture rectangle.
  int farEnd = otherX2 - otherOff;
  if (vertical && !GetWorld().m_Compat.bCompat733 && other.nHitH + other.geom.nOffY >= other.geom.nRectH)
    farEnd = otherX2;
  return farEnd >= lo && hi >= otherX1 + otherOff;
}

// ---- sheets ----

int GraphicIndexRemap(int surface, int useVariant) {
  const IScreens& screens = GetWorld().Screens();
  if (!screens.IsDirectDrawMode()) return surface;
  // With useVariant 0 the variant only stands in for a missing surface; with 1 it is preferred but
  // must exist. Any other value keeps the plain number.
  const bool variant = (useVariant == 0 && !screens.HasDirectDrawSurface(surface)) ||
                       (useVariant == 1 && screens.HasDirectDrawSurface(surface + 18));
  return variant ? surface + 18 : surface;
}

// ---- target search ----

bool CompareForTarget(int variable, int value, int comparison) { return CompareValues(variable, value, comparison); }

namespace {

// The ID filter and the alive test, applied before the exclusions.
bool IdAndAlivePass(const cCharaBase& c, const TargetFilter& f) {
  if (f.bIdFilter && c.m_Def.nCharaId != f.nId) return false;
  return !c.m_bDead;
}

// The exclusions and the variable test.
bool ExclusionsPass(const cCharaBase& c, const TargetFilter& f) {
  if (f.bExcludeKey && c.nKey == f.nKey) return false;
  if (f.bExcludeInv1 && c.m_Def.nInvincible == 1) return false;
  if (f.bExcludeInv2 && c.m_Def.nInvincible == 2) return false;
  if (f.bExcludeBlockChara && c.m_Def.bBlockChara) return false;
  if (!f.bVarTest) return true;
  // The variable index is read only when the test is on, so it need not be valid otherwise.
  const int variable = CheckedAt(c.m_CharaVars, f.nVarIndex);
  return CompareForTarget(variable, f.nValue, f.nComparison);
}

// The distances along the axes are added: 30 across and 40 down count as 70, not 50.
int TargetDistance(const cCharaBase& c, int x, int y) { return std::abs(c.CentreY() - y) + std::abs(c.CentreX() - x); }

// The nearest passing character among those `admit` lets in; the earlier
// one wins a tie.
template <class Admit>
cCharaBase* NearestPassing(int x, int y, const std::list<cCharaBase*>& list, const TargetFilter& filter, Admit admit) {
  cCharaBase* best = nullptr;
  int bestDistance = 0;
  for (cCharaBase* c : list) {
    if (!c || !admit(*c) || !TargetPasses(*c, filter)) continue;
    const int distance = TargetDistance(*c, x, y);
    if (!best || distance < bestDistance) {
      best = c;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace

bool TargetPasses(const cCharaBase& chara, const TargetFilter& filter) {
  return IdAndAlivePass(chara, filter) && ExclusionsPass(chara, filter);
}

// List order decides here, not distance, and absent characters are not filtered out.
cCharaBase* FindFirstChara(const std::list<cCharaBase*>& list, const TargetFilter& filter) {
  for (cCharaBase* c : list)
    if (c && TargetPasses(*c, filter)) return c;
  return nullptr;
}

cCharaBase* FindChildChara(const std::vector<CharaRefPair>& backRefs, int slot, int group, int anyGroup,
                           const TargetFilter& filter) {
  // Walked from the end, so the last matching entry in the list wins.
  for (auto it = backRefs.rbegin(); it != backRefs.rend(); ++it) {
    cCharaBase* c = it->pReferrer;
    if (it->nSlot != slot || !c) continue;
    if (!anyGroup && c->nGroup != group) continue;
    if (TargetPasses(*c, filter)) return c;
  }
  return nullptr;
}

cCharaBase* FindTarget(int x, int y, const std::list<cCharaBase*>& list, int range, const TargetFilter& filter) {
  const auto onScreen = [](const cCharaBase& c) { return c.bPresent && c.bOnScreen; };
  const auto offScreen = [](const cCharaBase& c) { return c.bPresent && !c.bOnScreen; };
  const auto present = [](const cCharaBase& c) { return c.bPresent != 0; };
  switch (range) {
    // Range 0 prefers the screen: an off-screen character is considered only when no on-screen one
    // passes, even if it is nearer.
    case 0:
      if (cCharaBase* c = NearestPassing(x, y, list, filter, onScreen)) return c;
      return NearestPassing(x, y, list, filter, offScreen);
    case 1: return NearestPassing(x, y, list, filter, present);
    case 2: return NearestPassing(x, y, list, filter, onScreen);
    default: return nullptr;
  }
}

cCharaBase* FindNearestToPoint(int x, int y, const std::list<cCharaBase*>& list) {
  TargetFilter filter;
  filter.bExcludeInv2 = 1;
  // The world's setting decides whether off-screen characters may serve as a fallback or are left
  // out entirely.
  return FindTarget(x, y, list, GetWorld().m_bOnScreenTargets ? 2 : 0, filter);
}

cCharaBase* cGameObj::FindNearestToCentre(const std::list<cCharaBase*>& list) const {
  return FindNearestToPoint(CentreX(), CentreY(), list);
}
