// The common part of every character of the running world (players and
// stage characters): its own copy of its definition, whose status bytes are
// its live statuses, its flows and their run states, HP and SP with their
// gauges, target slots and the back-references that keep them consistent,
// the flags the collision and the movement commands leave on it,
// knock-back, hit boxes and the jump physics.
//
// The world (world/world.h) includes this file, so this file must not
// include it; the operations reach the world through GetWorld().
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <vector>

#include "core/numeric.h"
#include "data/chara_data.h"
#include "data/condition.h"
#include "world/flow_run.h"
#include "world/game_object.h"
#include "world/scroll_axis.h"

class cMapCell;
class cCharaEffectDef;
class cDatabase;
struct DDSURFACEDATA;
struct cCharaDrawInfo;

// {referrer, slot}: slot 0..3 = that character's target slot, 4 = this
// character is its child (its m_pParent).
struct CharaRefPair {
  static constexpr int kStoredSize = 8;
  cCharaBase* pReferrer = nullptr;
  std::int32_t nSlot = 0;
  bool operator==(const CharaRefPair&) const = default;
};

// {shot, kind}: kind 0 = the shot follows this character, 4 = it owns it.
struct ShotRefPair {
  static constexpr int kStoredSize = 8;
  cShot* pShot = nullptr;
  std::int32_t nKind = 0;
  bool operator==(const ShotRefPair&) const = default;
};

int RefPairEquals(const CharaRefPair& a, const CharaRefPair& b);

// HP or SP gauge animation; values in percent of the maximum.
struct cGaugeAnim {
  std::int32_t nFramesLeft = 0;  // 120 when started
  double dChange = 0;
  double dChangePerFrame = 0;
  std::int32_t nValueBefore = 0;
  void Clear() { *this = cGaugeAnim{}; }
  bool operator==(const cGaugeAnim&) const = default;
};

// A body or attack box: world rectangle, then the offsets (relative to the
// integer part of the object position) and size, scaled and base.
struct cHitBox {
  double dLeft = 0, dTop = 0, dRight = 0, dBottom = 0;
  std::int32_t nOffX = 0, nOffY = 0, nW = 0, nH = 0;
  std::int32_t nBaseOffX = 0, nBaseOffY = 0, nBaseW = 0, nBaseH = 0;
  bool operator==(const cHitBox&) const = default;

  // Offsets and size, scaled and base alike.
  void Set(int offX, int offY, int w, int h) {
    nOffX = nBaseOffX = offX;
    nOffY = nBaseOffY = offY;
    nW = nBaseW = w;
    nH = nBaseH = h;
  }
  void ScaleFromBase(int scale) {
    nOffX = scale * nBaseOffX;
    nOffY = scale * nBaseOffY;
    nW = scale * nBaseW;
    nH = scale * nBaseH;
  }
  // The world edges from the owner's truncated position; the sum wraps as
  // the 32-bit game's does (a position far outside gives INT32_MIN).
  void PlaceX(int x) {
    dLeft = WrapAdd32(x, nOffX);
    dRight = dLeft + nW - 1;
  }
  void PlaceY(int y) {
    dTop = WrapAdd32(y, nOffY);
    dBottom = dTop + nH - 1;
  }
};

// An attacker that may not hit again yet.
struct NoHitKey {
  std::int32_t nKey = 0;
  std::int32_t nLeft = 0;  // sub-steps
  bool operator==(const NoHitKey&) const = default;
};

// An extra animation running on the character, tagged with the key of the
// flow that started it. The presentation steps it.
struct cAnimeRun {
  std::int32_t nFlowKey = 0;
  std::int32_t bPaused = 0;
  // The two values of the frame event that started it (lead-in frames and
  // the command's time in frames), for the drawing.
  std::int16_t nValue1 = 0;
  std::int16_t nValue2 = 0;
  cAnimePlayer player;
  bool operator==(const cAnimeRun&) const = default;
};

// The character effect in progress; the presentation starts and steps it
// (world/chara_draw.cpp). Two prepared steps per definition, forward and
// reversed, are built at database load; a start copies one of them.
struct cCharaEffectStep {
  // Stored size in the 32-bit layout: the 16-bit number, the definition
  // pointer, five ints, three doubles, three ints, padded to 8.
  static constexpr int kStoredSize = 72;
  std::int32_t nEffect = 0;  // 0 none
  std::int32_t nMode = 0;    // 0 forward, 1 reverse, 2 there and back
  std::int32_t bLoop = 0;
  // Per-kind state: the wave phase (kinds 4, 5) or the frame counter
  // (kinds 6, 14), and the latter's toggle flag.
  std::int32_t nFrame = 0;
  std::int32_t nCounter = 0;
  const cCharaEffectDef* pDef = nullptr;
  std::int32_t bReversed = 0;  // running the reversed preparation
  std::int32_t nStart = 0, nEnd = 0;
  double dCurrent = 0;
  double dSpeed = 0;           // per frame
  double dAccum = 0;           // time mode (start = end)
  std::int32_t nDuration = 0;  // 1/10 s
  void Clear() { *this = cCharaEffectStep{}; }
  bool operator==(const cCharaEffectStep&) const = default;

  // Prepared step of definition n from the database's list, or from its
  // reversed copy (whose start and end values it swaps in place).
  void Prepare(int n, int reversed);
  void Prepare(int n, int reversed, cDatabase& db);
  // Everything but the number, mode, loop and reversed flags.
  void CopyPrepared(const cCharaEffectStep& prepared);
  // From the prepared steps; number 0 stops the effect.
  void Start(int number, int mode, int loop);
  // The run begins again; a round trip turns round first.
  void Restart();
  // One frame; 1 when the effect has ended.
  int Advance();
  // The definition's kind; 0 with no effect.
  int Kind() const;
};

// The prepared steps, one per character-effect definition (built by
// BuildCharaEffectSteps, world/chara_draw.h).
extern std::vector<cCharaEffectStep> g_CharaEffectSteps;
extern std::vector<cCharaEffectStep> g_CharaEffectStepsReversed;

// The newest run's pressed flag of every key a key condition can name: the
// ten direction run lists, then the nine button run lists of an input state.
using tNewestKeyRuns = std::array<std::int32_t, cKeyCondition::kKeyCount>;
// The index 0..9 of the first direction whose newest run is pressed, 0 when
// none (what the flow triggers record as the starting direction).
int ActiveDirCode(const tNewestKeyRuns& runs);

// Jump physics and unit conversions; g and b are the world's.
int HblToDots(std::int8_t hbl);
double PercentPerStep(std::int16_t percent);
// The upward launch speed that reaches `dots`; a player-operated character
// (ctrl 0) gets the player factor. 0 when no real speed exists (gravity of
// 0 or less, or a height that cannot be reached).
double JumpSpeedForHeight(int dots, int ctrl);

// A distance condition's reach in dots (16 per half block plus the dot
// part), held to +-2^20 so that absurd stored values cannot overflow.
int PositionCondDistance(const cCond& cond);
constexpr int kRelationCentres = 6;  // the distance between the centres
// Relations 0..5 of a distance condition: the axis, and whether the range
// grows before and after the character facing that way. False for others.
struct RelationBounds {
  bool bVertical = false;
  bool bBefore = false;
  bool bAfter = false;
};
bool RelationSpan(int relation, bool facingRight, RelationBounds& out);

class cCharaBase : public cGameObj {
 public:
  static constexpr int kTargetSlots = 4;
  static constexpr int kFlowGroups = 27;
  static constexpr int kCharaVars = 9;
  static constexpr int kParentSlot = 4;

  std::vector<cCharaBase*> m_Targets;  // slots 1..4 at 0..3; null = empty
  cCharaBase* m_pParent = nullptr;     // the summoner or holder
  std::vector<CharaRefPair> m_BackRefs;
  std::vector<ShotRefPair> m_ShotRefs;
  std::int32_t m_bNotifyParent = 0;
  std::int8_t m_byNotifyValue = 0;
  cCharaData m_Def;  // live statuses and flows
  std::int32_t m_nNextFlowKey = 0;
  std::vector<cFlowRun> m_FlowRuns;  // one per flow of m_Def, same index
  std::vector<std::uint8_t> m_FlowFlags;
  std::vector<std::uint8_t> m_FlowFlagClears;
  std::vector<std::uint8_t> m_GroupBlocks;
  std::int32_t m_bFlagClearPending = 0;
  std::int32_t m_bFlowRemovePending = 0;
  double m_dStartX = 0, m_dStartY = 0;
  std::int32_t m_bMoved = 0;
  double m_dKnockX = 0, m_dKnockY = 0;  // dots per sub-step
  std::int32_t m_bImpact = 0;
  double m_dLastKnockY = 0;
  std::int32_t m_bMoveCancelled = 0;
  std::int32_t m_nLastHitSide = -1;
  std::int32_t m_bFalling = 1;  // a new character first falls
  std::int32_t m_bJumpTop = 0;
  std::int32_t m_bJumping = 0;
  std::int32_t m_bJumpLock = 0;
  std::int32_t m_nAirCount = 0;
  cMapCell* m_pFootCell = nullptr;
  cMapCell* m_pLastBlock = nullptr;
  cMapCell* m_pLastBlockLatched = nullptr;
  std::int32_t m_nFlyChangeWait = 0;  // also keeps the play frame from taking it for squeezed
  // The running movement and warp commands' state: the two draw-position
  // holds and the held screen position.
  std::array<std::int32_t, 4> m_MoveState{};
  std::int32_t m_bDead = 0;
  std::int32_t m_nDyingCount = 0;
  std::int32_t m_bEdgeLeft = 0, m_bEdgeRight = 0, m_bEdgeTop = 0, m_bEdgeBottom = 0;
  std::int32_t m_bLandedOnChara = 0;
  std::int32_t m_bOnChara = 0;
  std::int32_t m_nOnCharaKey = 0;
  cDblRect m_Rect;      // the carrier's world rectangle
  cDblRect m_PrevRect;  // own world rectangle at the start of the sub-step
  std::int32_t m_nHp = 0;
  cGaugeAnim m_HpGauge;
  std::int32_t m_nSp = 0;
  cGaugeAnim m_SpGauge;
  std::vector<std::int32_t> m_CharaVars;  // 1..8 used; 0 exists and is 0
  std::int32_t m_nNoDamage = 0;
  std::list<NoHitKey> m_NoHitKeys;
  std::list<cAnimeRun> m_AnimeRuns;
  cCharaEffectStep m_Effect;
  // Skips the drawing for this step (the effect still advances).
  std::int32_t m_bNotDrawn = 0;
  // The death sequence ends with the death effect instead of one second
  // after it.
  std::int32_t m_bDeathEndsWithEffect = 0;
  std::int32_t m_bVanish = 0;
  std::int32_t m_nAppear = 0;
  std::int32_t m_nSight = 0;  // dots
  cHitBox m_BodyBox;
  cHitBox m_AttackBox;

  cCharaBase();
  // Copies carry no links (see CopyFrom).
  cCharaBase(const cCharaBase& other);
  cCharaBase& operator=(const cCharaBase& other);
  ~cCharaBase() override;

  void InitFromDefinition(const cCharaData* def, double startX, double startY, int clone, cGameObj* ignored);

  int AddHp(int delta, int force, int showGauge);
  int AddSp(int delta, int showGauge);
  void StartHpGauge(int delta);
  void StartSpGauge(int delta);
  void SetAnimeSet(int number, int force);
  void LinkTargets(cCharaBase* second);
  // Puts target into target slot `slot`, keeping the back-references. With
  // clear set the old target leaves the slot even when target is null;
  // without it a null target leaves the slot as it is.
  void SetTargetSlot(int slot, cCharaBase* target, int clear);
  void UnlinkTargets();
  // Forgets every target, the parent and all back and shot references
  // without touching the objects they name (the world's tear-down).
  void ResetLinks();
  // Removes every extra running animation that the flow run of that key started.
  void EndFlowAnimes(std::int32_t key);
  // Pauses them; one that has already run out (its two counters add up to
  // 0 or less) is removed instead. Resuming clears the pause.
  void PauseFlowAnimes(std::int32_t key);
  void ResumeFlowAnimes(std::int32_t key);
  // The end of a flow walk: the group flags that stopped flows asked to
  // clear are cleared.
  void ApplyFlagClears();
  void FireFlows(int trigger);

  // The map probe on y, whose result it gives.
  int KeepFeetOnRescale(int newScale, int oldScale) override;  // 4
  void SetCenter(int x, int y) override;                       // 7
  void SnapCenter(int x, int y, cFlowCmdRun& run) override;    // 8
  void SetCenterX(int x) override;                             // 9
  void SnapCenterX(int x, cFlowCmdRun& run) override;          // 10
  void SetCenterY(int y) override;                             // 11
  void SnapCenterY(int y, cFlowCmdRun& run) override;          // 12

  // Slots 13 to 20, in this order.
  // Member by member, except the links: the copy gets four empty target
  // slots, no back- or shot references and no parent, and the source must
  // have none (copies are made before anything links to a character).
  virtual void CopyFrom(const cCharaBase& other);   // 13
  virtual cItem* GetHeldItem() { return nullptr; }  // 14
  virtual int ProbeMapX() { return 0; }             // 15
  virtual int ProbeMapY() { return 0; }             // 16
  virtual int StepX() { return 0; }                 // 17
  virtual int StepY() { return 0; }                 // 18
  virtual int RunFlows() { return 0; }              // 19
  virtual void Jump(cFlowCmdRun& /*run*/) {}        // 20

  void PlaceAtBlockX(int bx);
  void PlaceAtBlockY(int by);
  void PlaceAtTile(int bx, int by);
  void SetBodyBox(int feetAligned, int w, int h);

  double JumpSpeedForHbl(int hbl) const;
  static int StepsToApex(double speed);
  int JumpTimeForHbl(int hbl) const;

  void ClearEdgeContacts();
  void ApplyGravity();
  int IsStanding() const;
  void OnLanded();
  void OnHitCeiling();
  void EndVerticalMove(int mark);
  void SavePrevRect();
  void RestorePrevRect();
  int OverlapsRect(double left, double top, double right, double bottom) const;

  void ApplyImpact(int power, double dirX, double dirY);
  void ApplyImpactFromChara(const cCharaBase& attacker);
  // A sword pushes along its facing; a shot along its own velocity.
  void ApplyImpactFromShot(const cShot& shot);
  void ApplyKnockbackY();
  void DecayKnockbackX();
  void DecayKnockbackY();

  int TestValueCond(const cCond& cond) const;
  int TestStateCond(const cCond& cond) const;
  int TestPositionCond(const cCond& cond);
  static int KeyConditionHeld(const tNewestKeyRuns& runs, const cKeyCondition& keys);

  // Drawing (world/chara_draw.cpp). frozen / noAdvance 1: nothing advances.
  int GetAnimeValue(int noAdvance);
  int GetPictureNumber(cCharaDrawInfo& info);
  void DrawWithEffect(DDSURFACEDATA& surface, int frozen);
  // 1 when the death sequence is over.
  int DrawDying(DDSURFACEDATA& surface, int frozen);
  void RunEffectNoDraw(int frozen);
  void DrawHpGauge(DDSURFACEDATA& surface);
  void DrawSpGauge(DDSURFACEDATA& surface);
  // Counts the gauge down even when the game stands still.
  void DrawGauge(DDSURFACEDATA& surface, cGaugeAnim& gauge, int isSp);

 private:
  // The character a condition subject names: 0 this, 1..4 a target slot
  // (null when empty); null for anything else.
  const cCharaBase* CondSubject(int subject) const;
  static void StartGauge(cGaugeAnim& gauge, int value, int delta, int maximum);
};
