// The movement commands (kinds 2 to 9): straight, ground turn, circle,
// charge, homing, screen-out avoiding, cancelling and turning.
//
// Each movement executor computes the command run's velocity for the
// sub-step and hands it to ApplyMotion, which adds it to the character's
// velocity (or, for an inertial movement, to its inertia); several
// movements running side by side add up. Angles point along (-cos t, -sin t)
// on the screen: 0 left, 90 up, 180 right, 270 down. Mirroring keys on the
// definition's facing, never on the current one.
#pragma once

#include <cstdint>

#include "flow/flow_step.h"

class cCharaBase;
class cGameObj;
struct cEdMove;
class cSystemData;

// Puts this group's executors into the command table.
void AddMoveCommands(CmdTable& table);

// Once a frame, before the sub-steps: the per-frame flags the movement
// commands set on the character clear.
void ClearFrameMoveFlags(cCharaBase& chara);

// The two draw-position holds (horizontal, vertical) in the character's
// movement state words, and the screen position they hold. Every movement
// command clears the holds; the warp sets them; the play frame releases
// them once a frame (ClearFrameMoveFlags).
constexpr int kHoldX = 0;
constexpr int kHoldY = 1;
constexpr int kHeldScreenX = 2;
constexpr int kHeldScreenY = 3;
void ClearDrawHolds(cCharaBase& chara);

// The system data's switches that keep the older movement rules (a system
// data saved before a switch existed reads it as on).
struct MoveSwitches {
  std::int32_t bKeepNegativeTime = 0;      // speed-and-distance time stays negative
  std::int32_t bChargeAngleFromY = 0;      // the charge measures its angle from the y axis
  std::int32_t bNoStraightLocks = 0;       // the straight move ignores its lock flags
  std::int32_t bFollowTurnAnyMode = 0;     // a turn reverses a straight move of any mode
  std::int32_t bTurnIgnoresSpeedSign = 0;  // the ground turn at a ledge ignores the speed's sign
  static MoveSwitches From(const cSystemData& system);
};
// The switches the running game uses (the program's system data).
MoveSwitches CurrentMoveSwitches();

// Direction codes: 2 left, 3 right, 6 up, 7 down, 8 up-left, 9 down-left,
// 10 up-right, 11 down-right. Facing codes: 0 keep, 1 face left, 2 face right.

// The command run's angle: the block's angle plus its per-clone part,
// mirrored (360 - a) for a definition facing right when asked, brought
// below 360 (negative angles stay).
int MoveAngle(const cCharaBase& chara, const cFlowCmdRun& run);
// The run's target offset (nOffsetX, nOffsetY) from the block, mirrored
// per axis for a definition facing right.
void MoveTargetOffset(const cCharaBase& chara, cFlowCmdRun& run);
// Direction option 0..12 to a direction code by the character's facing;
// 12 takes the flow's start direction (or, with inputFlag, input device 0's
// current direction) through ResolveDirection, and a walker's diagonals
// then become horizontal. Other options are codes as they stand.
int ResolveMoveDirection(FlowEngine& engine, const cCharaBase& chara, int option, int inputFlag, int passThrough,
                         int flying);
// Velocity along a direction code (vertical parts only when flying); the
// facing code follows the code unless the character's facing is fixed.
void VelocityByDirection(const cCharaBase& chara, double& vx, double& vy, std::int32_t& facing, double speed, int code);
// The same at the code's base angle plus angle degrees.
void VelocityByDirectionAngle(const cCharaBase& chara, double& vx, double& vy, std::int32_t& facing, double speed,
                              int code, int angle);
// Velocity toward the block's target point (coordinate modes 0 placement,
// 1 relative, 2 stage, 3 screen); with bEndOnArrival, framesLeft becomes
// the sub-steps the way takes.
void VelocityTowardTarget(const cCharaBase& chara, double& vx, double& vy, std::int32_t& facing, double speed,
                          int offsetX, int offsetY, const cEdMove& move, std::int32_t& framesLeft);
// The walk of 地上折り返し移動: along the facing, turning on a turn request
// or at a ledge; writes the run's velocity and facing code.
void GroundTurnStep(cCharaBase& chara, cFlowCmdRun& run, const cEdMove& move);
// One step of the run toward the point (x, y) on the axes the lock flags
// leave free; target is the object that gives the point.
void StepTowardTarget(cCharaBase& chara, cFlowCmdRun& run, const cEdMove& move, cGameObj* target, int x, int y);
// The velocity that keeps the character inside the view on the sides its
// direction names; writes the run's velocity.
void AvoidScreenOutStep(cCharaBase& chara, cFlowCmdRun& run, const cEdMove& move);
// Turns the character by the facing code and adds the velocity to it (or
// to its inertia), and shows the move animation.
void ApplyMotion(cCharaBase& chara, double vx, double vy, int facing, const cFlowCmdRun& run, const cEdMove& move,
                 int force);

// The executors (the command table's signature).
void ExecCmdMoveStraight(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run);
void ExecCmdMoveGroundTurn(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run);
void ExecCmdMoveCircle(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run);
void ExecCmdMoveCharge(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run);
void ExecCmdMoveHoming(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run);
void ExecCmdMoveAvoidScreenOut(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run);
void ExecCmdMoveCancel(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run);
void ExecCmdTurn(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run);
