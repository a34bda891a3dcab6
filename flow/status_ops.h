// Status conditions and the ステータスの操作 command. Both address a status
// by owner (0 the character, 1..4 its target slots, 5 the game) and number,
// share one table of statuses with their widths and ranges, and compute in
// the status's own width (flow/width_math.h).
#pragma once

#include <cstdint>

class FlowEngine;
class World;
class cCharaBase;
class cFlowCommand;
struct cCond;
struct cFlowCmdRun;

// The statuses of a character (owners 0..4).
enum CharaStatus : int {
  kStatusCharaVar = 0,  // the character variable the operand number names
  kStatusHp,
  kStatusSp,
  kStatusMaxHp,
  kStatusMaxSp,
  kStatusCharaId,
  kStatusZ,
  kStatusMark,
  kStatusSight,  // half blocks
  kStatusBodyPower,
  kStatusBodyImpact,
  kStatusDefence,
  kStatusImpactResist,
  kStatusStopEase,
  kStatusScore,  // the score for defeating it
  kCharaStatusCount
};

// The statuses of the game (owner 5).
enum GameStatus : int {
  kGameTime = 0,  // 0 while the stage has no time limit
  kGameScrollX,   // the stage's auto-scroll speeds (x 10)
  kGameScrollY,
  kGameScore,  // total score
  kGameLives,  // 999999 is infinite and reads 0
  kGameStatusCount
};

constexpr int kStatusOwnerGame = 5;
constexpr int kLivesInfinite = 999999;

// A status condition (kind 4) on chara. The right side is read first (a
// random one drawn anew) and left in the condition's value.
bool EvalStatusCondition(FlowEngine& engine, cCond& cond, cCharaBase& chara);

// ステータスの操作 run by chara with the command's 18 integer parameters
// (character kind 22, item kind 7).
void ExecStatusOperation(FlowEngine& engine, cCharaBase& chara, const cFlowCommand& command);

// A scroll speed changed: the axis's auto-scroll starts again from the
// stage's on/off setting and its new speed.
void RearmScrollX(World& world);
void RearmScrollY(World& world);

// The command-table executor of kind 22.
void CmdStatusOp(FlowEngine& engine, cCharaBase& chara, cFlowCmdRun& run);
