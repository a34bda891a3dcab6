// The root of everything that moves in a stage (players, stage characters,
// items, shots and swords) and the order of the class tree's virtual
// operations. The shared movement, keeping, probing and target-search
// operations are in physics.cpp.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "data/anime_records.h"
#include "data/command_params.h"
#include "data/item_def.h"

class cCharaBase;  // world/chara_base.h
class cChara;      // world/chara.h
class cItem;       // world/item.h
class cPlayer;     // world/player.h
class cShot;       // world/shot.h
class cGameObj;
class cScreenOutRule;
struct cFlowCmdRun;   // world/flow_run.h
struct CharaRefPair;  // world/chara_base.h

// The animations an object carries and where it is in them. Stepping and
// drawing are the presentation's; the world only builds, starts and copies.
class cAnimePlayer {
 public:
  std::vector<AnimeStepList> vecAnimes;
  std::int32_t nAnime = 0;
  std::int32_t nFrame = 0;
  std::int32_t nTick = 0;

  void Build(const std::vector<AnimeStepList>& table);
  // From frame 0, tick 0. Unless forced, refused (0) while the current
  // frame holds.
  int SetAnime(int anime, int force);
  // 1 at once when the animation is already current, else as SetAnime.
  int ChangeAnime(int anime, int force);
  bool CurrentFrameHolds() const;
  // One tick: a frame that has lasted its duration gives way to the next,
  // whose control value may jump (-3, to the animation its duration names),
  // restart (-2) or hold (-1, back to the frame before). The value of the
  // frame then current; 0 without an animation; -4 when it has finished.
  int Step();
  // The current frame's value, without a tick.
  int GetValue() const;
  void Clear();
  bool operator==(const cAnimePlayer&) const = default;

 private:
  const AnimeStep& CurrentStep() const;
};

// The drawing rectangle: on the screen (inclusive corners), the offsets of
// the drawing rectangle from the hit box, and its size; scaled and base.
struct cObjGeom {
  std::int32_t nScrX1 = 0, nScrY1 = 0, nScrX2 = 0, nScrY2 = 0;
  std::int32_t nOffX = 0, nOffY = 0, nRectW = 0, nRectH = 0;
  std::int32_t nBaseOffX = 0, nBaseOffY = 0, nBaseRectW = 0, nBaseRectH = 0;
  void Clear() { *this = cObjGeom{}; }
  bool operator==(const cObjGeom&) const = default;
};

// What a target search lets through (ターゲットの設定 and the aiming shots).
struct TargetFilter {
  int bIdFilter = 0;
  int nId = 0;  // the candidate's character ID byte must equal it
  int bVarTest = 0;
  int nVarIndex = 0;
  int nValue = 0;
  int nComparison = 0;  // 0 == 1 != 2 >= 3 <= 4 > 5 < 6 divisible 7 not divisible
  int bExcludeKey = 0;
  int bExcludeInv1 = 0;
  int bExcludeInv2 = 0;
  int bExcludeBlockChara = 0;
  int nKey = 0;
};

class cGameObj {
 public:
  std::int32_t nKey = 0;
  std::int32_t nLife = 0;  // sub-steps; kUnlimitedLife means no limit
  std::int32_t bFacingRight = 0;
  std::int16_t nClone = 0;
  std::int32_t nGraphic = 0;
  std::int32_t nAuxA = 0;
  cAnimePlayer anime;
  cObjGeom geom;
  std::int32_t nAuxB = 0;
  std::int32_t nCtrl = 0;  // 0 player, 1 computer
  std::int32_t nPad = 0;
  std::int32_t nGroup = 0;  // 0..7
  double dX = 0, dY = 0;    // world position of the hit box's top-left corner
  double dX2 = 0, dY2 = 0;  // right and bottom edges (inclusive)
  std::int32_t nBlkX1 = 0, nBlkY1 = 0, nBlkX2 = 0, nBlkY2 = 0;
  double dVX = 0, dVY = 0;  // dots per sub-step
  double dAX = 0, dAY = 0;
  double dFriction = 0;
  std::int32_t nAuxC = 0, nAuxD = 0;
  std::int32_t bFrictionX = 0, bFrictionY = 0;
  std::int32_t bScrollSync = 0;
  std::int32_t nHitW = 0, nHitH = 0;
  std::int32_t nBaseHitW = 0, nBaseHitH = 0;
  std::int32_t bFlying = 0;
  std::int8_t byBlockMode = 0;
  std::int32_t bPresent = 0;
  std::int32_t bOnScreen = 0;
  std::int8_t byAuxFlag = 0;

  static constexpr std::int32_t kUnlimitedLife = 2147483647;

  cGameObj() = default;
  cGameObj(const cGameObj&) = default;
  cGameObj& operator=(const cGameObj&) = default;

  // Virtual operations in the tree's slot order. Slots 13 to 20 belong to
  // the character classes (cCharaBase declares them in this order):
  //   13 virtual void CopyFrom(const cCharaBase& other);
  //   14 virtual cItem* GetHeldItem();
  //   15 virtual int ProbeMapX();
  //   16 virtual int ProbeMapY();
  //   17 virtual int StepX();
  //   18 virtual int StepY();
  //   19 virtual int RunFlows();
  //   20 virtual void Jump(cFlowCmdRun& run);
  virtual ~cGameObj() = default;                                                   // 0
  virtual void Assign(const cGameObj& other) { CopyCore(other); }                  // 1
  virtual void SetGiantScale(int newScale, int oldScale);                          // 2
  virtual void ScaleRects(int /*scale*/) {}                                        // 3
  virtual int KeepFeetOnRescale(int /*newScale*/, int /*oldScale*/) { return 0; }  // 4
  virtual void UpdateHitBoxX() {}                                                  // 5
  virtual void UpdateHitBoxY() {}                                                  // 6
  // Centre setters take screen coordinates.
  virtual void SetCenter(int /*x*/, int /*y*/) {}                         // 7
  virtual void SnapCenter(int /*x*/, int /*y*/, cFlowCmdRun& /*run*/) {}  // 8
  virtual void SetCenterX(int /*x*/) {}                                   // 9
  virtual void SnapCenterX(int /*x*/, cFlowCmdRun& /*run*/) {}            // 10
  virtual void SetCenterY(int /*y*/) {}                                   // 11
  virtual void SnapCenterY(int /*y*/, cFlowCmdRun& /*run*/) {}            // 12

  // Every Setup calls it before placing the object. No scaling: sizes are
  // those of scale 1 until SetGiantScale runs. animeTable may be null.
  void Bind(int key, int ctrl, int pad, int group, int graphic, const std::vector<AnimeStepList>* animeTable,
            int firstAnime, int offX, int offY, int hitW, int hitH, int rectW, int rectH, int facingRight, int moveMode,
            int clone);
  // 0 walking, 1 flying through blocks, 2 flying, 3 flying (block mode 2);
  // other values change nothing.
  void SetMoveMode(int mode);
  // Every member but the virtual-table pointer.
  void CopyCore(const cGameObj& other) { cGameObj::operator=(other); }

  // Scaling (physics.cpp).
  void RescaleAnchor(int newScale, int oldScale);
  void RecentreX(int newScale, int oldScale);

  // Keeping and probing. Mode 0 inside the scroll limits, 1 inside the
  // stage, 2 inside the map; the codes are read by the character steps.
  int ClampX(int mode);
  int ClampY(int mode);
  // The right edge, the hit box and the block columns from dX.
  void UpdateEdgesX();
  void UpdateHitRect();

  bool IsOnScreen() const;
  bool IsOnScreenAxes(int ignoreX, int ignoreY) const;
  bool IsInsideStage(int whole) const;
  int IsOutOfActiveArea(const cScreenOutRule& rule) const;

  // Per-axis moves with the speed limit; ClampX/Y's codes 1..3 (X) or 1..6
  // (Y) are passed on, anything else is 0.
  int MoveX(int mode);
  int MoveY(int mode);
  void ApplyGravity();
  void ApplyFriction(double& velocity, int enabled) const;
  int FacingSign() const { return bFacingRight ? 1 : -1; }

  // The screen-rectangle centre.
  int CentreX() const { return geom.nScrX1 + geom.nRectW / 2; }
  int CentreY() const { return geom.nScrY1 + geom.nRectH / 2; }

  // Movement steps of the movement commands; 1 on arrival.
  int StepTowardPoint(cFlowCmdRun& run, cGameObj* other, int toX, int toY, int selfSync, int arrivalTest);
  int StepTowardPointX(cFlowCmdRun& run, cGameObj* other, int toX, int selfSync, int arrivalTest);
  int StepTowardPointY(cFlowCmdRun& run, cGameObj* other, int toY, int selfSync, int arrivalTest);
  void RelativeMovePoint(int& outX, int& outY, const cFlowCmdRun& run) const;

  // 1 when a corner cell (X1Y1, X1Y2, X2Y1, X2Y2, first hit wins) blocks
  // this object's group.
  int HitsBlockAtCorners() const;

  cCharaBase* FindNearestToCentre(const std::list<cCharaBase*>& list) const;
};

// Free operations of the physics (physics.cpp).
double PerSecondToPerStep(double x);
// Knock-back start speeds for a distance in half blocks, shared between the
// axes in the proportion of the direction (a velocity, so fractions count);
// nothing written when distance is 0.
void ImpactSpeed(double& outVX, double& outVY, int distance, double dirX, double dirY);
double WaveStep(double amplitude, double rate, double& accumulator, double increment, double phase);
double WaveAccel(double amplitude, double rate, double& accumulator, double increment, double phase);
// 1 when arrived. outFacing: 0 none, 1 left, 2 right (left unwritten by
// the early returns of the aim-ahead).
int VelocityTowardPoint(double& outVX, double& outVY, int& outFacing, const cGameObj* other, int fromX, int fromY,
                        int toX, int toY, double speed, int selfSync, int fixedDirection, int arrivalTest);
int SpeedTowardX(double& outVX, double& outVY, int& outFacing, const cGameObj* other, int fromX, int toX, double speed,
                 int selfSync, int arrivalTest);
int SpeedTowardY(double& outVX, double& outVY, int& outFacing, const cGameObj* other, int fromY, int toY, double speed,
                 int selfSync, int arrivalTest);
void ConditionRange(int start, int length, int before, int after, int whole, int& lo, int& hi);
bool RangeOverlaps(int start, int length, int otherX1, int otherX2, int otherOff, int before, int after, int whole,
                   int vertical, const cGameObj& other);

// Target search. Presence is not tested by FindFirstChara.
bool TargetPasses(const cCharaBase& chara, const TargetFilter& filter);
cCharaBase* FindFirstChara(const std::list<cCharaBase*>& list, const TargetFilter& filter);
cCharaBase* FindChildChara(const std::vector<CharaRefPair>& backRefs, int slot, int group, int anyGroup,
                           const TargetFilter& filter);
cCharaBase* FindTarget(int x, int y, const std::list<cCharaBase*>& list, int range, const TargetFilter& filter);
cCharaBase* FindNearestToPoint(int x, int y, const std::list<cCharaBase*>& list);
// |a| mod b tests count 0 as divisible; comparisons above 7 never match.
bool CompareForTarget(int variable, int value, int comparison);

// Sheets come in variants 18 entries apart (DirectDraw only).
int GraphicIndexRemap(int surface, int useVariant);
