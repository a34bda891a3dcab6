/*
 * Runs the movement and turning commands of a flow, one sub-step per call. AddMoveCommands enters
 * the executors in the command table; each works out a velocity and a facing code in its run, and
 * ApplyMotion then adds them to the character. The run carries state between sub-steps: straight
 * moves and charges aim once and reuse the velocity, while homing, ground turning and screen-out
 * avoiding update theirs as they go. Facing codes in a run are 0 none, 1 left, 2 right, unlike the
 * character's bFacingRight. For walkers the vertical part is zeroed before the motion is applied.
 */
#include "flow/move_commands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <optional>

#include "core/checked_access.h"
#include "core/numeric.h"
#include "data/command_labels.h"
#include "data/command_params.h"
#include "data/flow_data.h"
#include "data/system_data.h"
#include "platform/video/screen_geometry.h"
#include "world/cell_size.h"
#include "world/chara_base.h"
#include "world/fire.h"
#include "world/world.h"

namespace {

// Kinds of this group that the command labels leave unnamed.
constexpr int kCmdMoveStraight = 2;
constexpr int kCmdMoveGroundTurn = 3;
constexpr int kCmdMoveCircle = 4;
constexpr int kCmdMoveHoming = 6;
constexpr int kCmdMoveAvoidScreenOut = 7;
constexpr int kCmdMoveCancel = 8;

// One past the last row of kCodeSteps, so StepOf yields no motion for it until
// ResolveMoveDirection has replaced it by a code.
constexpr int kOptionInput = 12;  // 入力方向
constexpr double kPi = std::numbers::pi;
constexpr double kInvSqrt2 = 0.7071067811865476;
// A velocity this close to 0 turns the character neither way.
constexpr double kTurnEpsilon = 1e-8;
// Basic animations of a character moved by a command.
constexpr int kAnimeWalkMove = 1;  // 立ち移動
constexpr int kAnimeFlyMove = 3;   // 飛行移動
// The view's edge band the screen-out avoiding reacts in.
constexpr int kEdgeBand = 32;

// Step counters count on with wrap-around, never overflowing.
std::int32_t Next(std::int32_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + 1u); }

double Rad(double degrees) { return degrees * kPi / 180; }

// Null when the run has no command or the command has no move block; the executors then leave the
// character alone. The command keeps ownership, so the pointer must not outlive it.
const cEdMove* MoveBlock(const cFlowCmdRun& run) { return run.pCmd ? run.pCmd->pMove.get() : nullptr; }

// The facing in the definition, not the current one: mirrored angles and offsets stay the same
// when the character turns during a move.
bool DefinitionFacesRight(const cCharaBase& chara) { return chara.m_Def.nFacing == 1; }
bool FixedFacing(const cCharaBase& chara) { return chara.m_Def.bFixedFacing != 0; }

// Returns a reference because the straight move also writes through it, at the end of every
// sub-step it carries out.
std::int32_t& RememberedFacing(cFlowCmdRun& run) { return run.nLastFacing; }

// The homing's point queue. Every re-aim takes the oldest point and leaves
// only the newest, so it never holds more than one point: the run's two
// accumulators (unused by the homing otherwise) hold it.
void QueuePoint(cFlowCmdRun& run, int x, int y) {
  // A 32-bit integer fits a double exactly, so the point comes back unchanged when HomingStep
  // reads it.
  run.dAccum1 = x;
  run.dAccum2 = y;
}

// Direction codes 0..11 as unit steps (diagonals 1/sqrt 2) and the facing
// code they give (-1: none).
struct CodeStep {
  // Y grows downward, so up is -1.
  double dX, dY;
  // 0 and -1 differ: 0 clears the run's facing, so a vertical move turns nobody, while -1 leaves
  // the stored value in place.
  int nFacing;
};
// Rows 0, 1, 4 and 5 belong to the facing-relative options. They must pass OptionByFacing first;
// unresolved, they stand still.
constexpr std::array<CodeStep, 12> kCodeSteps = {{
    {0, 0, -1},
    {0, 0, -1},
    {-1, 0, 1},
    {1, 0, 2},
    {0, 0, -1},
    {0, 0, -1},
    {0, -1, 0},
    {0, 1, 0},
    {-kInvSqrt2, -kInvSqrt2, 1},
    {-kInvSqrt2, kInvSqrt2, 1},
    {kInvSqrt2, -kInvSqrt2, 2},
    {kInvSqrt2, kInvSqrt2, 2},
}};
const CodeStep& StepOf(int code) {
  // Static, because the function returns a reference to it for codes outside the table.
  static constexpr CodeStep kNone{0, 0, -1};
  return code >= 0 && code < static_cast<int>(kCodeSteps.size()) ? kCodeSteps[static_cast<std::size_t>(code)] : kNone;
}

void FacingForCode(const cCharaBase& chara, std::int32_t& facing, int code) {
  const int f = StepOf(code).nFacing;
  // With a fixed facing the run's code is left as it was, not cleared.
  if (!FixedFacing(chara) && f >= 0) facing = f;
}

// Options 0, 1, 4 and 5 by the facing; every other option is a code.
int OptionByFacing(int option, bool facingRight) {
  switch (option) {
    case 0: return facingRight ? 3 : 2;
    case 1: return facingRight ? 2 : 3;
    // The vertical options depend on the horizontal facing too: 前Y is down (7) when facing right
    // and up (6) when facing left, and 後Y is the opposite.
    case 4: return facingRight ? 7 : 6;
    case 5: return facingRight ? 6 : 7;
    default: return option;
  }
}

// Chooses between the live state of the first input and the direction stored in the current flow
// run. Straight moves pass 0 and so take the stored one; without a current run the result is 0.
int InputDirection(FlowEngine& engine, int inputFlag) {
  if (inputFlag) return CheckedAt(engine.Host().m_InputStates, 0).ActiveDirCode();
  const cFlowRun* run = engine.Context().pRun;
  return run ? run->nStartDir : 0;
}

// ---- straight ----

void StraightVelocity(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run, const cEdMove& move) {
  const int angle = MoveAngle(chara, run);
  // The offsets must be in the run before VelocityTowardTarget is given them below.
  if (move.nSpecMode == 1) MoveTargetOffset(chara, run);
  if (move.nSpecMode == 0) {
    const int code = ResolveMoveDirection(engine, chara, run.nMoveByte, 0, 1, chara.bFlying);
    // Angle 0 takes the step table instead of sine and cosine, which keeps the unused axis at
    // exactly 0. The angle counts in mode 0 only.
    if (angle == 0)
      VelocityByDirection(chara, run.dVX, run.dVY, run.nFacing, run.dSpeed, code);
    else
      VelocityByDirectionAngle(chara, run.dVX, run.dVY, run.nFacing, run.dSpeed, code, angle);
  } else if (move.nSpecMode == 1) {
    // nFramesLeft goes in by reference: a move that ends on arrival gets its remaining time from
    // the distance here.
    VelocityTowardTarget(chara, run.dVX, run.dVY, run.nFacing, run.dSpeed, run.nOffsetX, run.nOffsetY, move,
                         run.nFramesLeft);
  }
}

// True when something else has turned a fixed-facing character since the last sub-step, so that
// the move should reverse. Other characters are left out, as the motion itself turns them.
bool FollowsTurn(const cCharaBase& chara, cFlowCmdRun& run, const cEdMove& move, const MoveSwitches& sw) {
  if (!move.bFollowTurn || !FixedFacing(chara) || chara.bFacingRight == RememberedFacing(run)) return false;
  return move.nSpecMode == 0 || sw.bFollowTurnAnyMode;
}

// ---- ground turn ----

// The block character with that key while it is still in the stage list.
const cCharaBase* StageChara(World& world, int key) {
  // Searching by key instead of keeping a pointer lets a carrier that has left the list come back
  // as null.
  for (const cChara& c : world.CharaList)
    if (c.nKey == key) return &c;
  return nullptr;
}

// Turned back: the carrier's own move since the block-character pass last
// saw it is added, twice when it runs against the new way.
void TurnBack(cCharaBase& chara, cFlowCmdRun& run) {
  // Sets the side opposite to the current facing. The character itself turns later, in
  // ApplyMotion, so the tests on bFacingRight below still see the old side.
  run.nFacing = chara.bFacingRight ? 1 : 2;
  run.dVX = -run.dVX;
  const cCharaBase* carrier = chara.m_bOnChara ? StageChara(GetWorld(), chara.m_nOnCharaKey) : nullptr;
  if (carrier) {
    const double d = carrier->dX - chara.m_Rect.x1;
    // Facing right, a d below 0 counts double; facing left, a d above 0 does. For a character
    // facing right, d = -3 adds -6 and d = 3 adds 3.
    const bool against = chara.bFacingRight ? d < 0 : d > 0;
    run.dVX += against ? 2 * d : d;
  }
  // Uses up the landing; otherwise the next sub-step would turn the character back again.
  chara.m_bLandedOnChara = 0;
}

// Ground under one probe only is a ledge: the character faces the ground.
void TurnAtLedge(cCharaBase& chara, cFlowCmdRun& run) {
  World& world = GetWorld();
  // Looks slightly below the feet, so the row is that of the ground and not of the character's own
  // cell. The limit keeps the lookup within the last row at the stage bottom.
  const int row = std::min(DoubleToInt32(chara.dY2 + 1.1) >> kCellShift, world.ScrollY.nSize - 1);
  const bool left = world.HitAttrAt(chara.nBlkX1, row, chara.nGroup) != 0;
  const bool right = world.HitAttrAt(chara.nBlkX2, row, chara.nGroup) != 0;
  // A negative speed walks against the facing, so the facing is chosen the other way round to lead
  // back to the ground. With ground on the left only, speed 2 faces left and speed -2 faces right,
  // unless the switch ignores the sign. Ground under both probes or neither changes nothing.
  const bool plain = CurrentMoveSwitches().bTurnIgnoresSpeedSign || run.dSpeed >= 0;
  if (left && !right) run.nFacing = plain ? 1 : 2;
  if (right && !left) run.nFacing = plain ? 2 : 1;
}

// ---- circle ----

// Options: 0 右回り, 1 左回り, 2 and 3 by the facing; others clockwise.
bool CounterClockwise(int option, bool facingRight) {
  switch (option) {
    case 1: return true;
    case 2: return facingRight;
    case 3: return !facingRight;
    default: return false;
  }
}

// ---- charge ----

void RotateCharge(const cCharaBase& chara, cFlowCmdRun& run, int angle) {
  const double s = run.dSpeed;
  if (!CurrentMoveSwitches().bChargeAngleFromY) {
    // Angles here start at left and run clockwise on screen, in whole degrees. A flyer charging
    // right has 180; adding 90 gives 270, which is straight down.
    const int t = DoubleToInt32(std::atan2(run.dVY, run.dVX) * 180 / kPi + 180) + angle;
    run.dVX = -std::cos(Rad(t)) * s;
    if (chara.bFlying) run.dVY = -std::sin(Rad(t)) * s;
  } else {
    // Measures from the other axis and is not interchangeable with the branch above: a flyer
    // charging right with an angle of 30 goes right and down there, but left and down here.
    const int t = DoubleToInt32(std::atan2(run.dVX, run.dVY) * 180 / kPi + 90) + angle;
    run.dVX = std::cos(Rad(t)) * s;
    if (chara.bFlying) run.dVY = -std::sin(Rad(t)) * s;
  }
}

// The first sub-step's aim; false when the sub-step ends without motion
// (an empty slot stops the run, a dead target leaves the velocity as it was).
bool AimCharge(cCharaBase& chara, cFlowCmdRun& run, const cEdMove& move) {
  const int angle = MoveAngle(chara, run);
  // Fills the run's offsets before the run is handed to RelativeMovePoint.
  MoveTargetOffset(chara, run);
  cCharaBase* target = CheckedAt(chara.m_Targets, move.nTargetSlot);
  if (!target) {
    run.dVX = run.dVY = 0;
    return false;
  }
  // The caller has already marked the first step as done, so the aim is not tried again; later
  // sub-steps move with whatever velocity the run holds.
  if (target->m_bDead) return false;
  int x = 0, y = 0;
  target->RelativeMovePoint(x, y, run);
  if (chara.bFlying)
    StepTowardTarget(chara, run, move, target, x, y);
  else if (move.bLockX)
    run.dVX = 0;
  else
    SpeedTowardX(run.dVX, run.dVY, run.nFacing, target, chara.CentreX(), x, run.dSpeed, chara.bScrollSync, 0);
  // Comes last because the rotation starts from the velocity just aimed.
  if (angle != 0) RotateCharge(chara, run, angle);
  return true;
}

// ---- homing ----

void HomeToward(cCharaBase& chara, cFlowCmdRun& run, const cEdMove& move, cCharaBase& target, int x, int y) {
  // Walkers are led along X only. One with X locked does not get this far, since ExecCmdMoveHoming
  // returns earlier.
  if (chara.bFlying)
    StepTowardTarget(chara, run, move, &target, x, y);
  else
    chara.StepTowardPointX(run, &target, x, chara.bScrollSync, 1);
}

// Aims at the target's point as it was up to `delay` sub-steps ago,
// re-aiming every `delay` sub-steps; in between the velocity stays.
void HomingStep(cCharaBase& chara, cFlowCmdRun& run, const cEdMove& move, cCharaBase& target) {
  int x = 0, y = 0;
  target.RelativeMovePoint(x, y, run);
  // Taking the absolute value in 64 bits also covers the smallest 32-bit integer, whose positive
  // counterpart would overflow.
  const std::int64_t delay = std::llabs(std::int64_t{DoubleToInt32(run.dHoming)});
  if (delay == 0) {
    HomeToward(chara, run, move, target, x, y);
  } else if (run.nElapsed == 0) {
    QueuePoint(run, x, y);
    HomeToward(chara, run, move, target, x, y);
  } else if (run.nElapsed % delay == 0) {
    // Aims at the stored point before replacing it. With a delay of 30, sub-steps 0 and 30 both
    // aim at the point seen at 0, and sub-step 60 at the one seen at 30.
    HomeToward(chara, run, move, target, DoubleToInt32(run.dAccum1), DoubleToInt32(run.dAccum2));
    QueuePoint(run, x, y);
  }
}

// ---- screen-out avoiding ----

struct AvoidSides {
  bool bLow = false;   // left or up: move back from the far edge
  bool bHigh = false;  // right or down: move back from the near edge
};
// Per code the horizontal and the vertical sides.
void SidesOf(int code, AvoidSides& x, AvoidSides& y) {
  // A diagonal sets one side on each axis: code 9, left and down, gives bLow on X and bHigh on Y.
  const CodeStep& step = StepOf(code);
  x = {step.dX<0, step.dX> 0};
  y = {step.dY<0, step.dY> 0};
}

// One axis of the view: lo and hi the screen edges (hi exclusive), view
// its size.
struct AvoidAxis {
  int nLo, nHi, nView;
};

double AvoidStatic(const AvoidSides& sides, const AvoidAxis& a, double speed) {
  // The push goes in the chosen direction, but only from the opposite edge: with a view of 640, a
  // left option acts once the left side of the character is beyond 608.
  if (sides.bLow && a.nLo > a.nView - kEdgeBand) return -speed;
  if (sides.bHigh && a.nHi < kEdgeBand) return speed;
  return 0;
}

// While the view scrolls by itself the bands widen by the scroll speed
// (|scroll + 1|, kept as the game has it) and the scroll is ridden.
double AvoidScrolling(const AvoidSides& sides, const AvoidAxis& a, double speed, const cScrollAxis& axis) {
  const double s = axis.dSpeed, p = axis.dPos;
  const double room = axis.nExtent - a.nView;
  // A scroll speed of 2 widens the 32 band by 3 to 35; a speed of -1 widens it by nothing.
  const double band = std::fabs(s + 1);
  // The position tests limit the push to the time when the view has room to scroll. Adding s to
  // the push makes the character keep pace with the view as well.
  if (sides.bLow && a.nLo > a.nView - kEdgeBand - band && 0 < p && p + s <= room) return s - speed;
  if (sides.bHigh && a.nHi < band + kEdgeBand && s + p > 0 && room > p) return s + speed;
  return 0;
}

// ---- motion ----

// One axis of an inertial move: a push against the inertia counts at the
// reverse rate; one along it keeps friction off the axis this sub-step.
void Accelerate(double& inertia, std::int32_t& friction, double v, double maxSpeed, double reverseRate) {
  double increment = PerSecondToPerStep(v);
  // At inertia 3, an opposing increment of -0.5 with a reverse rate of 2 becomes -1 and leaves 2.
  // A push of 0 opposes nothing, so it also switches the friction off.
  if ((inertia > 0 && v < 0) || (inertia < 0 && v > 0))
    increment *= reverseRate;
  else
    friction = 0;
  inertia += increment;
  // The limit applies to the whole inertia, including what other sources built up before.
  inertia = std::max(std::min(inertia, maxSpeed), -maxSpeed);
}

// ---- turn ----

// The facing integer parameter 0 of 向き変更 asks for: 0 left, 1 right,
// -1 as it is; false for a target slot that is empty.
bool TurnFacing(const cCharaBase& chara, int value, int& facing) {
  facing = -1;
  if (value == 0 || value == 1) {
    facing = value;
  } else if (value >= 2 && value <= 9) {
    // Two values share a slot: 2 and 3 give slot 0, 8 and 9 give slot 3.
    const cCharaBase* target = CheckedAt(chara.m_Targets, (value - 2) / 2);
    if (!target) return false;
    const bool beyond = target->CentreX() > chara.CentreX();
    // Even values face the target, odd ones face away: value 3 with the target to the right gives
    // 0, left. Equal centres count as the target being to the left.
    facing = (value % 2 == 0) == beyond ? 1 : 0;
  } else if ((value == 10 || value == 11) && (chara.m_nLastHitSide == 0 || chara.m_nLastHitSide == 1)) {
    facing = value == 10 ? chara.m_nLastHitSide : 1 - chara.m_nLastHitSide;
  }
  return true;
}

}  // namespace

// ---- the registration and the frame's flags ----

void AddMoveCommands(CmdTable& t) {
  // The command kind is the index in the table, so a kind must match the number stored in the flow
  // data.
  t[kCmdMoveStraight] = ExecCmdMoveStraight;
  t[kCmdMoveGroundTurn] = ExecCmdMoveGroundTurn;
  t[kCmdMoveCircle] = ExecCmdMoveCircle;
  t[kCmdCharge] = ExecCmdMoveCharge;
  t[kCmdMoveHoming] = ExecCmdMoveHoming;
  t[kCmdMoveAvoidScreenOut] = ExecCmdMoveAvoidScreenOut;
  t[kCmdMoveCancel] = ExecCmdMoveCancel;
  t[kCmdTurn] = ExecCmdTurn;
}

void ClearDrawHolds(cCharaBase& chara) { chara.m_MoveState[kHoldX] = chara.m_MoveState[kHoldY] = 0; }

void ClearFrameMoveFlags(cCharaBase& chara) { ClearDrawHolds(chara); }

// The one place where the numbered system flags get their meaning; the movement code tests the
// named switches.
MoveSwitches MoveSwitches::From(const cSystemData& system) {
  MoveSwitches s;
  s.bKeepNegativeTime = system.bCompat695;
  s.bChargeAngleFromY = system.bCompat728;
  s.bNoStraightLocks = system.bCompat773;
  s.bFollowTurnAnyMode = system.bCompat783;
  s.bTurnIgnoresSpeedSign = system.bCompat805;
  return s;
}

// Built anew on each call, so a change of the system data takes effect at the next sub-step.
MoveSwitches CurrentMoveSwitches() { return MoveSwitches::From(g_SystemData); }

// ---- helpers ----

int MoveAngle(const cCharaBase& chara, const cFlowCmdRun& run) {
  const cEdMove* move = MoveBlock(run);
  if (!move) return 0;
  // Clones fan out by nAngleAdd: angle 10, step 15 and clone 2 give 40, or 320 when mirrored.
  std::int32_t angle = move->nAngle + move->nAngleAdd * chara.nClone;
  if (move->bMirrorAngle && DefinitionFacesRight(chara)) angle = 360 - angle;
  // Mirroring 0 gives 360, which has to become 0 again because callers take 0 as "no rotation".
  // Negative angles pass unchanged.
  if (angle >= 360) angle %= 360;
  return angle;
}

void MoveTargetOffset(const cCharaBase& chara, cFlowCmdRun& run) {
  const cEdMove* move = MoveBlock(run);
  if (!move) return;
  // Computed afresh from the move block, so repeated calls do not mirror an already mirrored
  // offset.
  run.nOffsetX = move->nTargetX_bl * kCell + move->nTargetX_dot;
  run.nOffsetY = move->nTargetY_bl * kCell + move->nTargetY_dot;
  if (!DefinitionFacesRight(chara)) return;
  if (move->bMirrorX) run.nOffsetX = -run.nOffsetX;
  if (move->bMirrorY) run.nOffsetY = -run.nOffsetY;
}

int ResolveMoveDirection(FlowEngine& engine, const cCharaBase& chara, int option, int inputFlag, int passThrough,
                         int flying) {
  const bool right = chara.bFacingRight != 0;
  if (option != kOptionInput) return OptionByFacing(option, right);
  const std::int32_t version = engine.Host().m_nPlaybackVersion;
  // Version 0 is passed on as no value.
  const std::optional<std::int32_t> playback = version != 0 ? std::optional<std::int32_t>(version) : std::nullopt;
  const int code = ResolveDirection(InputDirection(engine, inputFlag), passThrough != 0, right, playback);
  if (flying) return code;
  // Walkers turn a diagonal into plain left or right and so keep full speed, where the diagonal
  // step would give them about 71% of it.
  if (code == 8 || code == 9) return 2;
  if (code == 10 || code == 11) return 3;
  return code;
}

void VelocityByDirection(const cCharaBase& chara, double& vx, double& vy, std::int32_t& facing, double speed,
                         int code) {
  const CodeStep& step = StepOf(code);
  vx = step.dX * speed;
  vy = chara.bFlying ? step.dY * speed : 0;
  FacingForCode(chara, facing, code);
}

void VelocityByDirectionAngle(const cCharaBase& chara, double& vx, double& vy, std::int32_t& facing, double speed,
                              int code, int angle) {
  // Angle 0 is left and 90 is up, hence the minus signs below. The facing follows the code alone:
  // left rotated by 180 moves right but still faces left.
  const double t = Rad(DirectionAngle(code) + angle);
  FacingForCode(chara, facing, code);
  vx = -std::cos(t) * speed;
  vy = chara.bFlying ? -std::sin(t) * speed : 0;
}

void VelocityTowardTarget(const cCharaBase& chara, double& vx, double& vy, std::int32_t& facing, double speed,
                          int offsetX, int offsetY, const cEdMove& move, std::int32_t& framesLeft) {
  const World& world = GetWorld();
  const cScrollAxis& ax = world.ScrollX;
  const cScrollAxis& ay = world.ScrollY;
  // Adding the scroll position turns the screen centre into stage coordinates, in which the
  // differences below are taken.
  const double cx = chara.CentreX() + ax.dPos;
  const double cy = chara.CentreY() + ay.dPos;
  double dx = 0, dy = 0;  // coordinate modes the editor never writes go nowhere
  switch (move.nCoordMode) {
    case 0:
      dx = chara.m_dStartX + offsetX - cx;
      dy = chara.m_dStartY + offsetY - cy;
      break;
    case 1:
      dx = offsetX;
      dy = offsetY;
      break;
    case 2:
      // Cell coordinates point at a corner, so half a cell is added to aim at the centre, after
      // the stage margin.
      dx = ax.nMargin * kCell + offsetX + kHalfCell - cx;
      dy = ay.nMargin * kCell + offsetY + kHalfCell - cy;
      break;
    case 3:
      // The scroll position cancels against the one in cx, which leaves a pure screen distance.
      dx = offsetX + 16 + ax.dPos - cx;
      dy = offsetY + 16 + ay.dPos - cy;
      break;
    default: break;
  }
  // An unused axis leaves the distance altogether, while a locked one still counts in it. For dx
  // 30, dy 40 and speed 100, locking X leaves vy at 80; not using X makes it 100.
  if (!move.bUseX) dx = 0;
  if (!move.bUseY) dy = 0;
  const double d = std::sqrt(dx * dx + dy * dy);
  vx = vy = 0;
  // Already at the goal there is no direction, and the division would fail.
  if (d != 0) {
    if (!move.bLockX) vx = dx / d * speed;
    if (!move.bLockY) vy = dy / d * speed;
  }
  if (!FixedFacing(chara)) facing = vx < -kTurnEpsilon ? 1 : (vx > kTurnEpsilon ? 2 : 0);
  if (!move.bEndOnArrival || speed == 0) return;
  // Distance 60 at speed 4 leaves 15. Speed 0 has returned above, so the division is defined.
  framesLeft = DoubleToInt32(std::fabs(d) / std::fabs(speed));
  if (!move.bStopNearTarget || framesLeft > 0) return;
  // Less than one whole step remains, so the used axes stop instead of overshooting the goal.
  if (move.bUseX && !move.bLockX) vx = facing = 0;
  if (move.bUseY && !move.bLockY) vy = 0;
}

void GroundTurnStep(cCharaBase& chara, cFlowCmdRun& run, const cEdMove&) {
  run.dVY = 0;
  run.nFacing = 0;
  // Set before the turn is decided: TurnBack reverses it at once, whereas TurnAtLedge changes only
  // the facing code, which affects the velocity from the next sub-step on.
  run.dVX = chara.FacingSign() * run.dSpeed;
  if (chara.m_bLandedOnChara)
    TurnBack(chara, run);
  else
    TurnAtLedge(chara, run);
}

void StepTowardTarget(cCharaBase& chara, cFlowCmdRun& run, const cEdMove& move, cGameObj* target, int x, int y) {
  const int sync = chara.bScrollSync;
  if (!move.bLockX && !move.bLockY) {
    chara.StepTowardPoint(run, target, x, y, sync, 1);
  } else if (!move.bLockX) {
    chara.StepTowardPointX(run, target, x, sync, 1);
  } else if (!move.bLockY) {
    chara.StepTowardPointY(run, target, y, sync, 1);
  } else {
    // The run keeps its velocity between sub-steps, so with both axes locked it has to be cleared
    // explicitly.
    run.dVX = run.dVY = 0;
    run.nFacing = 0;
  }
}

void AvoidScreenOutStep(cCharaBase& chara, cFlowCmdRun& run, const cEdMove&) {
  AvoidSides sx, sy;
  // Resolved against the current facing in every sub-step, so a turn also changes which edge is
  // watched.
  SidesOf(OptionByFacing(run.nMoveByte, chara.bFacingRight != 0), sx, sy);
  const World& world = GetWorld();
  const cObjGeom& g = chara.geom;
  const AvoidAxis ax{g.nScrX1, g.nScrX1 + g.nRectW, kScreenWidth};
  const AvoidAxis ay{g.nScrY1, g.nScrY1 + g.nRectH, kScreenHeight};
  // The horizontal axis decides for both: while it scrolls, the vertical push uses the scrolling
  // rule too.
  if (!world.ScrollX.IsMoving()) {
    run.dVX = AvoidStatic(sx, ax, run.dSpeed);
    run.dVY = AvoidStatic(sy, ay, run.dSpeed);
  } else {
    run.dVX = AvoidScrolling(sx, ax, run.dSpeed, world.ScrollX);
    run.dVY = AvoidScrolling(sy, ay, run.dSpeed, world.ScrollY);
  }
}

void ApplyMotion(cCharaBase& chara, double vx, double vy, int facing, const cFlowCmdRun& run, const cEdMove& move,
                 int force) {
  // force overrides a fixed facing, but bKeepFacing overrides force. Facing 0 turns neither way.
  if ((!FixedFacing(chara) || force) && !move.bKeepFacing) {
    if (facing == 1) chara.bFacingRight = 0;
    if (facing == 2) chara.bFacingRight = 1;
  }
  if (move.bAccel) {
    Accelerate(chara.dAX, chara.bFrictionX, vx, run.dSpeed2, move.dReverseRate);
    Accelerate(chara.dAY, chara.bFrictionY, vy, run.dSpeed2, move.dReverseRate);
  } else {
    // Added, not assigned, so several moves running together combine.
    chara.dVX += vx;
    chara.dVY += vy;
  }
  // A move with its own animation leaves both the moved flag and the basic animation untouched.
  if (move.bOwnAnime) return;
  chara.m_bMoved = 1;
  chara.anime.ChangeAnime(chara.bFlying ? kAnimeFlyMove : kAnimeWalkMove, 1);
}

// ---- the executors ----

void ExecCmdMoveStraight(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run) {
  const cEdMove* move = MoveBlock(run);
  if (!move) return;
  const MoveSwitches sw = CurrentMoveSwitches();
  ClearDrawHolds(chara);
  if (!run.bFirstStep) {
    run.bFirstStep = 1;
    // Done once only; a goal is not aimed at again when the character is pushed off its line.
    StraightVelocity(engine, chara, run, *move);
  } else if (FollowsTurn(chara, run, *move, sw)) {
    run.dVX = -run.dVX;
    run.dVY = -run.dVY;
  }
  if (!chara.bFlying) run.dVY = 0;
  // Matters for direction moves: with a goal, VelocityTowardTarget has already applied the locks.
  if (!sw.bNoStraightLocks) {
    if (move->bLockX) run.dVX = 0;
    if (move->bLockY) run.dVY = 0;
  }
  ApplyMotion(chara, run.dVX, run.dVY, run.nFacing, run, *move, 0);
  // Stored after the motion, so the next sub-step compares with the facing this one ended with.
  RememberedFacing(run) = chara.bFacingRight;
}

void ExecCmdMoveGroundTurn(FlowEngine&, cCharaBase& chara, cFlowCmdRun& run) {
  const cEdMove* move = MoveBlock(run);
  if (!move || chara.bFlying) return;
  ClearDrawHolds(chara);
  // During a knockback the character keeps its walking speed but does not check ledges, and a
  // pending landing waits until the knockback is over.
  if (chara.m_dKnockX == 0 && chara.m_dKnockY == 0) {
    GroundTurnStep(chara, run, *move);
  } else {
    run.dVX = chara.FacingSign() * run.dSpeed;
    run.dVY = 0;
    run.nFacing = 0;
  }
  // Forced, because turning round is the point of this command even for characters with a fixed
  // facing.
  ApplyMotion(chara, run.dVX, run.dVY, run.nFacing, run, *move, 1);
}

void ExecCmdMoveCircle(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run) {
  const cEdMove* move = MoveBlock(run);
  if (!move || run.dRadius == 0) return;
  ClearDrawHolds(chara);
  if (!run.bFirstStep) {
    run.bFirstStep = 1;
    // Both axes start at the same angle; the sense of rotation enters only as the vertical phase
    // of 90 or 270.
    run.dAccum1 = run.dAccum2 = run.dStartAngle;
  }
  const bool ccw = CounterClockwise(run.nMoveByte, chara.bFacingRight != 0);
  const double w = engine.Host().m_nSubSteps * run.dSpeed;
  double vx = 0, vy = 0;
  if (!move->bLockX) vx -= WaveStep(run.dRadius, 1, run.dAccum1, w, 0) * run.dSpeed;
  // A walker has no vertical part and just swings sideways.
  if (!move->bLockY && chara.bFlying) vy -= WaveStep(run.dRadius, 1, run.dAccum2, w, ccw ? 90 : 270) * run.dSpeed;
  ApplyMotion(chara, vx, vy, 0, run, *move, 0);
}

void ExecCmdMoveCharge(FlowEngine&, cCharaBase& chara, cFlowCmdRun& run) {
  const cEdMove* move = MoveBlock(run);
  if (!move) return;
  ClearDrawHolds(chara);
  if (!run.bFirstStep) {
    run.bFirstStep = 1;
    // Without a usable target this sub-step applies no motion at all.
    if (!AimCharge(chara, run, *move)) return;
  }
  if (!chara.bFlying) run.dVY = 0;
  ApplyMotion(chara, run.dVX, run.dVY, run.nFacing, run, *move, 0);
}

void ExecCmdMoveHoming(FlowEngine&, cCharaBase& chara, cFlowCmdRun& run) {
  const cEdMove* move = MoveBlock(run);
  if (!move) return;
  cCharaBase* target = CheckedAt(chara.m_Targets, move->nTargetSlot);
  // Tested in every sub-step. While the target is missing or dead, nElapsed stands still, so the
  // re-aiming rhythm pauses with it.
  if (!target || target->m_bDead) return;
  if (!run.bFirstStep) {
    run.bFirstStep = 1;
    MoveTargetOffset(chara, run);
  }
  ClearDrawHolds(chara);
  if (!chara.bFlying) {
    if (move->bLockX) return;
    run.dVY = 0;
  }
  HomingStep(chara, run, *move, *target);
  ApplyMotion(chara, run.dVX, run.dVY, run.nFacing, run, *move, 0);
  run.nElapsed = Next(run.nElapsed);
}

void ExecCmdMoveAvoidScreenOut(FlowEngine&, cCharaBase& chara, cFlowCmdRun& run) {
  const cEdMove* move = MoveBlock(run);
  if (!move) return;
  ClearDrawHolds(chara);
  AvoidScreenOutStep(chara, run, *move);
  if (!chara.bFlying) run.dVY = 0;
  ApplyMotion(chara, run.dVX, run.dVY, run.nFacing, run, *move, 0);
  run.nElapsed = Next(run.nElapsed);
}

void ExecCmdMoveCancel(FlowEngine&, cCharaBase& chara, cFlowCmdRun&) {
  // Wipes what earlier commands have added so far; a move that runs afterwards adds to it again.
  chara.dVX = chara.dVY = 0;
  chara.dAX = chara.dAY = 0;
  chara.m_dKnockX = chara.m_dKnockY = 0;
  ClearDrawHolds(chara);
  chara.m_bMoveCancelled = 1;
}

void ExecCmdTurn(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run) {
  // Characters without a fixed facing are turned by their motion, so the command ignores them.
  if (!run.pCmd || !FixedFacing(chara)) return;
  World& world = engine.Host();
  if (run.nElapsed == 0) {
    int facing = -1;
    // An empty slot turns nothing, sounds nothing and is asked again next sub-step.
    if (!TurnFacing(chara, CheckedAt(run.pCmd->vecParams, 0), facing)) return;
    // Played even when no side results and the facing stays as it is.
    if (run.pCmd->nSound != 0) world.Sound().PlayDatabaseSound(run.pCmd->nSound);
    if (facing >= 0) chara.bFacingRight = facing;
  }
  run.nElapsed = Next(run.nElapsed);
  // Restarts the count so that a continuing command turns again: with m_nSubSteps at 10, every 60
  // sub-steps. The product is taken in 64 bits so it cannot overflow.
  if (run.nElapsed >= std::int64_t{world.m_nSubSteps} * 6) run.nElapsed = 0;
}
