// The play frame's simulation: stages are built against the order of these
// passes and of the hero's death checks, so each pass keeps it exactly.
#include "world/world_step.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "core/log.h"
#include "data/stage.h"
#include "sound/system_sounds.h"
#include "world/block_chara.h"
#include "world/collision.h"
#include "world/contacts.h"
#include "world/damage.h"

namespace {

using tCharaIt = cCharaList::iterator;

// In hundredths of a second, the unit CountPlayTime derives from the frame count: 599999 is 99
// minutes 59.99 seconds.
constexpr std::int32_t kPlayTimeCap = 599999;
constexpr std::int32_t kTimeLeftCap = 999;
constexpr int kTimeDivider = 60;

// Every kTimeDivider-th call is due; the count starts over then.
bool TimeSecondDue(World& w) {
  // The counter runs from 0 to 59 between calls: calls 1 to 59 return false, and the 60th resets
  // it and returns true. CountDownTime calls this only while a time limit is on, so the count
  // stands still without one.
  if (++w.m_nTimeFrames < kTimeDivider) return false;
  w.m_nTimeFrames = 0;
  return true;
}

// Marks a character's own passes leave for after its moves.
enum Mark { kMarkNone = 0, kMarkRemove = 1, kMarkKill = 2 };

int StageEnd(World& w) {
  w.Screens().EndStage();
  w.Screens().SetPlayState(kPlayStateResult);
  // Callers write "if (r) return r", so kStepGoOn must stay zero and the two ending codes nonzero,
  // or an ending would not stop the passes.
  return kStepStageEnd;
}

// The sound comes before Die, whose result 1 means that the play is over at once. With another
// result the frame still ends, but as a hero's death rather than a stage end.
int HeroKilled(World& w) {
  w.Sound().PlaySystemSound(kSoundHeroDies);
  if (Die(w.Hero()) == 1) return StageEnd(w);
  return kStepHeroKilled;
}

int HeroDeath(World& w, const char* line) {
  ErrorLogPrint("%s", line);
  return HeroKilled(w);
}

// The ending a pass result asks for: 1 the stage ends, 2 the hero dies.
int Ending(World& w, int result) {
  if (result == 1) return StageEnd(w);
  if (result == 2) return HeroKilled(w);
  return kStepGoOn;
}

// After an operation that already handled the end of the play.
int EndedAlready(World& w) { return w.Hero().m_bDead ? kStepHeroKilled : kStepStageEnd; }

bool HeroDead(World& w) { return w.Hero().m_bDead != 0; }

// Only contacts on opposite edges count: left and right together squeeze, left and top (standing
// in a corner) do not.
bool Squeezed(const cCharaBase& c) { return (c.m_bEdgeLeft && c.m_bEdgeRight) || (c.m_bEdgeTop && c.m_bEdgeBottom); }

// The squeeze-resisting gate of the hero's death checks.
bool Resists(const cPlayer& h) { return h.m_nFlyChangeWait != 0; }

const cScreenOutRule* OutRule(const World& w, int rule) {
  return w.m_Sources.pStage ? &w.m_Sources.pStage->aRules[static_cast<std::size_t>(rule)] : nullptr;
}

// A world without a stage has no rules, so nothing is out of its area there.
bool OutOfArea(const World& w, const cGameObj& obj, int rule) {
  const cScreenOutRule* r = OutRule(w, rule);
  return r && obj.IsOutOfActiveArea(*r);
}

// ---------------------------------------------------------------------------
// Sweeping out the dead

int SweepDead(World& w) {
  // The removal runs only when the flow engine asks for it. A nonzero result from it means the
  // play ended during the removal, and the caller has to stop.
  if (!w.Flow().CheckDeadRequested() || !RemoveDeadCharas(w)) return kStepGoOn;
  return EndedAlready(w);
}

// The sweep may take out any character, the one being stepped included;
// the pass goes on at the first character not yet stepped that is still
// listed. Keys are unique, pointers into erased nodes are not.
int SweepDead(World& w, tCharaIt& it) {
  if (!w.Flow().CheckDeadRequested()) return kStepGoOn;
  // The keys from the current character to the end are taken before the removal, because the
  // iterator itself may point to an erased node afterwards. With 4, 7, 9 pending and 4 and 7
  // removed, the pass goes on at 9.
  std::vector<int> pending;
  for (auto j = it; j != w.CharaList.end(); ++j) pending.push_back(j->nKey);
  if (RemoveDeadCharas(w)) return EndedAlready(w);
  std::unordered_map<int, tCharaIt> listed;
  for (auto j = w.CharaList.begin(); j != w.CharaList.end(); ++j) listed.emplace(j->nKey, j);
  // If none of the pending characters survived, the iterator stays at the end and the pass
  // finishes.
  it = w.CharaList.end();
  for (int key : pending)
    if (auto found = listed.find(key); found != listed.end()) {
      it = found->second;
      break;
    }
  return kStepGoOn;
}

// ---------------------------------------------------------------------------
// Stage characters

// Its flows reported its death (HP 0 or less, or vanished).
int FlowDeath(World& w, tCharaIt& it, bool vanishQuietly) {
  // Only the ordinary characters' pass asks for this: a vanished one is unlisted without
  // KillChara. A vanished block character goes through KillChara like any other flow death.
  if (vanishQuietly && it->m_bVanish) {
    it = w.RemoveChara(it);
    return kStepGoOn;
  }
  // The iterator is moved on in both branches before the result is looked at, so the caller never
  // steps from an erased node. Without bAltDeathHandling the character leaves at once; with it,
  // only when the result is 1.
  const int r = KillChara(w, *it);
  if (!w.m_Compat.bAltDeathHandling || r == 1) {
    it = w.RemoveChara(it);
  } else {
    // It stays for its death sequence.
    w.Sound().PlaySystemSound(kSoundCharaDies);
    ++it;
  }
  return r ? EndedAlready(w) : kStepGoOn;
}

// A collision killed it: it stays listed for its death sequence unless the
// kill ended the play.
int CollisionDeath(World& w, tCharaIt& it) {
  w.Sound().PlaySystemSound(kSoundCharaDies);
  const int r = KillChara(w, *it);
  if (r == 1)
    it = w.RemoveChara(it);
  else
    ++it;
  return r ? EndedAlready(w) : kStepGoOn;
}

// Translates the differing result codes of the move functions into marks: for StepX -1 kills and 4
// removes, for StepY 7 kills and 8 removes.
int MarkOf(int result, int killOn, int removeOn) {
  if (result == killOn) return kMarkKill;
  if (result == removeOn) return kMarkRemove;
  return kMarkNone;
}

// Kill beats removal, whichever came first.
void AddMark(int& mark, int m) { mark = std::max(mark, m); }

// A kill mark does not cut the moves short; the later tests still run with their side effects, and
// the strongest mark wins. If StepX returns 4 (remove, 1) and the floor test returns 2 (kill, 2),
// the mark is 2 and the character dies instead of just disappearing. Block characters stop after
// the wall and floor tests.
int MoveMarks(World& w, cChara& c, bool ordinary) {
  int mark = MarkOf(c.StepX(), -1, 4);
  if (HitWallsX(w, c) == 2) AddMark(mark, kMarkKill);
  c.ApplyGravity();
  AddMark(mark, MarkOf(c.StepY(), 7, 8));
  if (HitFloorCeilingY(w, c) == 2) AddMark(mark, kMarkKill);
  if (!ordinary) return mark;
  if (MoveCharacter(w, c) == 2) AddMark(mark, kMarkKill);
  // The results of these two tests are dropped here, unlike in the hero's checks; a stage
  // character dies after them only when it is squeezed.
  TestWallDeathX(w, c);
  CheckFootAndHead(w, c);
  if (Squeezed(c)) AddMark(mark, kMarkKill);
  return mark;
}

// Each path leaves the iterator on the next character, so CharaPass must not advance it again.
// Knockback decays only for a character that stays without a mark.
int ApplyMark(World& w, tCharaIt& it, int mark) {
  if (mark == kMarkKill) return CollisionDeath(w, it);
  if (mark == kMarkRemove) {
    it = w.RemoveChara(it);
    return kStepGoOn;
  }
  it->DecayKnockbackX();
  it->DecayKnockbackY();
  ++it;
  return kStepGoOn;
}

// Block characters (ordinary false) or the other stage characters, in list
// order. Characters appended on the way are met in the same pass but act
// from the next sub-step on: appearance has not looked at them yet. The
// block characters' pass steps from one to the next by the block index.
int CharaPass(World& w, const AwakeKeys& awake, bool ordinary) {
  for (auto it = w.CharaList.begin();;) {
    // The end test has to follow this jump, since the search for the next block character may
    // itself reach the end.
    if (!ordinary) it = w.CharaList.NextBlockFrom(it);
    if (it == w.CharaList.end()) break;
    cChara& c = *it;
    const bool block = c.m_Def.bBlockChara != 0;
    // Skipped characters run neither flows nor moves. The kind is tested here even in the block
    // characters' pass.
    if (block == ordinary || c.m_bDead || !c.bPresent || !awake.Has(c.nKey)) {
      ++it;
      continue;
    }
    c.FireFlows(kTrigAlways);
    if (c.RunFlows() != 0) {
      // FlowDeath may have erased the character and has already advanced the iterator, so c must
      // not be used past this point.
      if (const int r = FlowDeath(w, it, ordinary)) return r;
      continue;
    }
    // The key is copied before the sweep because c may refer to an erased node afterwards. If the
    // iterator then stands on another key, this character is gone and the loop starts afresh with
    // the one found; going on would move a character whose flows have not run.
    const int key = c.nKey;
    if (const int r = SweepDead(w, it)) return r;
    if (it == w.CharaList.end() || it->nKey != key) continue;
    if (ordinary && c.m_bOnChara) CarryOnPlatform(w, c);
    if (const int r = ApplyMark(w, it, MoveMarks(w, c, ordinary))) return r;
  }
  return kStepGoOn;
}

// ---------------------------------------------------------------------------
// The hero

int SqueezeDeath(World& w, cPlayer& h, const char* line) {
  // The edge flags are logged as they stood at the squeeze, then the hero goes back to the
  // rectangle saved at the start of the sub-step before the death is carried out.
  ErrorLogPrint("Player[P1].LRUD = %d,%d,%d,%d", h.m_bEdgeLeft, h.m_bEdgeRight, h.m_bEdgeTop, h.m_bEdgeBottom);
  h.RestorePrevRect();
  return HeroDeath(w, line);
}

// The horizontal move is settled completely before gravity and the vertical move. The view is
// enforced both before and after the map test on each axis; on the vertical axis being kept in
// view can kill, on the horizontal one its result is not used. The first deadly result skips the
// remaining steps.
int HeroMoves(World& w, cPlayer& h) {
  h.StepX();
  KeepPlayerInViewX(w, h);
  if (HitWallsX(w, h) == 2) return HeroDeath(w, "Dead 1");
  KeepPlayerInViewX(w, h);
  h.ApplyGravity();
  if (h.StepY() == 7) return HeroDeath(w, "Dead 2");
  if (KeepPlayerInViewY(w, h) == 2) return HeroDeath(w, "Dead 3");
  if (HitFloorCeilingY(w, h) == 2) return HeroDeath(w, "Dead 4");
  if (KeepPlayerInViewY(w, h) == 2) return HeroDeath(w, "Dead 5");
  return kStepGoOn;
}

// The pushes and triggers of these tests always happen; while the hero
// resists squeezing only their deaths are ignored.
int HeroCrushChecks(World& w, cPlayer& h) {
  if (Squeezed(h) && !Resists(h)) return SqueezeDeath(w, h, "Dead SP");
  // The call stands first in the condition so that it runs even for a resisting hero. The m_bDead
  // test comes after it because the call may already have started the hero's death, which must not
  // be started twice. The next two checks are ordered the same way.
  if (MoveCharacter(w, h) == 2 && !h.m_bDead && !Resists(h)) return HeroDeath(w, "Dead 6");
  // The wall test is made only while a side edge touches something, and the foot and head test
  // below only with a top or bottom contact.
  if ((h.m_bEdgeLeft || h.m_bEdgeRight) && TestWallDeathX(w, h) == 2 && !h.m_bDead && !Resists(h))
    return HeroDeath(w, "Dead 7");
  if ((h.m_bEdgeTop || h.m_bEdgeBottom) && CheckFootAndHead(w, h) == 2 && !h.m_bDead && !Resists(h))
    return HeroDeath(w, "Dead 8");
  // Asked a second time so that contacts gained during the pushes above count too.
  if (Squeezed(h) && !Resists(h)) return SqueezeDeath(w, h, "Dead 9");
  return kStepGoOn;
}

int HeroPass(World& w) {
  cPlayer& h = w.Hero();
  h.FireFlows(kTrigAlways);
  if (h.RunFlows() != 0) return HeroKilled(w);
  // Requests are looked at right after the flows that can make them, so a cleared stage ends
  // before block effects or moves could still kill the hero.
  if (w.nStageEndRequest == 1) return StageEnd(w);
  if (w.nStageEndRequest == 2) return HeroKilled(w);
  // No list is being walked here, so the form without an iterator is enough.
  if (const int r = SweepDead(w)) return r;
  if (const int r = Ending(w, ApplyBlockEffect(w, h))) return r;
  if (h.m_bOnChara) CarryOnPlatform(w, h);
  if (const int r = HeroMoves(w, h)) return r;
  if (const int r = HeroCrushChecks(w, h)) return r;
  h.DecayKnockbackX();
  h.DecayKnockbackY();
  return kStepGoOn;
}

// ---------------------------------------------------------------------------
// The other passes

void LifeTimers(World& w) {
  for (auto it = w.CharaList.begin(); it != w.CharaList.end();) {
    // The timer is tested after the decrement: a life of 0 ends in the first pass, a life of 3 in
    // the fourth. Dead characters keep their remaining life, and the unlimited value is never
    // counted down.
    if (!it->m_bDead && it->nLife != cGameObj::kUnlimitedLife && --it->nLife < 0)
      it = w.RemoveChara(it);
    else
      ++it;
  }
  for (auto it = w.ItemList.begin(); it != w.ItemList.end();) {
    if (it->nLife != cGameObj::kUnlimitedLife && --it->nLife < 0)
      it = w.ItemList.erase(it);
    else
      ++it;
  }
}

void StartOfSubStep(World& w) {
  // This has to run before anything moves: the edge flags are gathered anew during the sub-step,
  // and the saved rectangle is the one a squeezed hero is put back to.
  for (cChara& c : w.CharaList) {
    TickDamageCooldown(c);
    c.ClearEdgeContacts();
    c.SavePrevRect();
  }
  cPlayer& h = w.Hero();
  TickDamageCooldown(h);
  h.ClearEdgeContacts();
  h.SavePrevRect();
  h.LatchLastBlock();
}

// Swords never leave by the area rules or by touching a block: a swing
// ends with its last frame, its owner or the vanish command.
void ShotPass(World& w, bool firstSubStep) {
  for (auto it = w.m_Shots.begin(); it != w.m_Shots.end();) {
    cShot& s = *it;
    // A nonzero result means the shot is finished, so it is erased before it moves. Shots move
    // vertically first, the reverse of the characters' order.
    if (s.Update()) {
      it = EraseShot(w, it);
      continue;
    }
    s.ApplyGravity();
    s.MoveShotY();
    s.MoveShotX();
    // The area rule is tested only in a frame's first sub-step, map hits in every one. Shots with
    // nCtrl 0 follow the player's rule, the others the CPU rule.
    const bool out = firstSubStep && s.bIsShot && OutOfArea(w, s, s.nCtrl == 0 ? kRulePlayerShots : kRuleCpuShots);
    if (out || (s.bIsShot && s.HitsMap()))
      it = EraseShot(w, it);
    else
      ++it;
  }
}

void OutOfAreaPass(World& w) {
  for (auto it = w.CharaList.begin(); it != w.CharaList.end();) {
    const bool block = it->m_Def.bBlockChara != 0;
    // Block characters and the other stage characters have separate switches as well as separate
    // rules. Dead or absent characters are left listed whatever their position.
    const bool ruled = block ? w.m_bOutRuleBlockChara : w.m_bOutRuleChara;
    if (ruled && !it->m_bDead && it->bPresent && OutOfArea(w, *it, block ? kRuleBlockCharas : kRuleStageCharas))
      it = w.RemoveChara(it);
    else
      ++it;
  }
  if (!w.m_bOutRuleItem) return;
  for (auto it = w.ItemList.begin(); it != w.ItemList.end();) {
    if (OutOfArea(w, *it, kRuleItems))
      it = w.ItemList.erase(it);
    else
      ++it;
  }
}

// Runs after everything has moved, so contacts are judged on the final positions of the sub-step.
// The first ending skips the later tests: a hero killed by a character picks up no item in that
// sub-step.
int ContactPasses(World& w) {
  cPlayer& h = w.Hero();
  if (const int r = Ending(w, ApplyBlockItem(w, h))) return r;
  if (const int r = Ending(w, ProcessCharacterContacts(w))) return r;
  return Ending(w, PickUpItems(w, h));
}

// Called once per frame, so what the sub-steps set lasts until the next frame. Dead characters
// keep their flow triggers but still have their move flags cleared.
void ResetFrameTriggers(World& w) {
  IFlowEngine& flow = w.Flow();
  flow.ResetFlowTriggers(w.Hero());
  for (cChara& c : w.CharaList)
    if (!c.m_bDead) flow.ResetFlowTriggers(c);
  for (cChara& c : w.CharaList) flow.ClearFrameMoveFlags(c);
  flow.ClearFrameMoveFlags(w.Hero());
}

int RunSubStep(World& w, int i) {
  w.m_nSubStep = i;
  ++w.nTotalSubSteps;
  // One set of awake keys serves both character passes, so a character spawned in between is not
  // in it and waits for the next sub-step.
  const AwakeKeys awake = UpdateAppearance(w);
  if (!HeroDead(w)) LifeTimers(w);
  StartOfSubStep(w);
  w.ScrollX.Advance();
  w.ScrollY.Advance();
  // Each pass asks again: a flow may have started the hero's death without
  // ending the frame.
  if (!HeroDead(w))
    if (const int r = CharaPass(w, awake, false)) return r;
  if (!HeroDead(w))
    if (const int r = HeroPass(w)) return r;
  if (!HeroDead(w))
    if (const int r = CharaPass(w, awake, true)) return r;
  // Shots keep flying after the hero's death, and the scroll axes above keep advancing, while the
  // hero, the characters and the contacts stand still. Sub-steps count from 1, so 1 is the first
  // of the frame.
  ShotPass(w, i == 1);
  if (i == 1 && !HeroDead(w)) OutOfAreaPass(w);
  if (HeroDead(w)) return kStepGoOn;
  return ContactPasses(w);
}

// ---------------------------------------------------------------------------
// The state hash

class Hasher {
 public:
  // This is 64-bit FNV-1a: each byte is xored in, then the hash is multiplied by the prime. Bytes
  // are taken by shifting, lowest first, so the value does not depend on the machine's byte order.
  void Add(std::int64_t v) {
    auto u = static_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) {
      m_nHash ^= (u >> (8 * i)) & 0xFF;
      m_nHash *= 0x100000001B3ull;
    }
  }
  // The exact bit pattern is hashed, so the smallest rounding difference shows, and 0.0 and -0.0
  // give different values.
  void Add(double v) { Add(std::bit_cast<std::int64_t>(v)); }
  void Add(const cDblRect& r) {
    Add(r.x1);
    Add(r.y1);
    Add(r.x2);
    Add(r.y2);
  }
  // Keys stand in for pointers because addresses change from run to run; a null pointer counts as
  // -1.
  void AddKey(const cGameObj* obj) { Add(static_cast<std::int64_t>(obj ? obj->nKey : -1)); }
  std::uint64_t Value() const { return m_nHash; }

 private:
  std::uint64_t m_nHash = 0xCBF29CE484222325ull;
};

void HashObj(Hasher& h, const cGameObj& o) {
  // The order of the fields is part of the result: reordering or adding one changes every hash.
  // The braces around the narrower fields give the list a single element type, which the loop
  // needs.
  for (std::int64_t v : {o.nKey,
                         o.nLife,
                         o.bFacingRight,
                         std::int32_t{o.nClone},
                         o.nGraphic,
                         o.nCtrl,
                         o.nGroup,
                         o.nBlkX1,
                         o.nBlkY1,
                         o.nBlkX2,
                         o.nBlkY2,
                         o.bFrictionX,
                         o.bFrictionY,
                         o.nHitW,
                         o.nHitH,
                         o.bFlying,
                         std::int32_t{o.byBlockMode},
                         o.bPresent,
                         o.bOnScreen,
                         o.anime.nAnime,
                         o.anime.nFrame,
                         o.geom.nScrX1,
                         o.geom.nScrY1})
    h.Add(v);
  for (double v : {o.dX, o.dY, o.dX2, o.dY2, o.dVX, o.dVY, o.dAX, o.dAY, o.dFriction}) h.Add(v);
}

void HashChara(Hasher& h, const cCharaBase& c) {
  HashObj(h, c);
  for (std::int64_t v :
       {c.m_nHp,       c.m_nSp,         c.m_bImpact,        c.m_bFalling,    c.m_bJumpTop,    c.m_bJumping,
        c.m_bJumpLock, c.m_nAirCount,   c.m_nFlyChangeWait, c.m_bDead,       c.m_bEdgeLeft,   c.m_bEdgeRight,
        c.m_bEdgeTop,  c.m_bEdgeBottom, c.m_bLandedOnChara, c.m_bOnChara,    c.m_nOnCharaKey, c.m_nNoDamage,
        c.m_bVanish,   c.m_bMoved,      c.m_bMoveCancelled, c.m_nLastHitSide})
    h.Add(v);
  for (double v : {c.m_dKnockX, c.m_dKnockY, c.m_dLastKnockY}) h.Add(v);
  h.Add(c.m_Rect);
  h.Add(c.m_PrevRect);
  // Targets are hashed in their stored order, so the same targets in a different order give
  // another hash.
  for (const cCharaBase* t : c.m_Targets) h.AddKey(t);
  h.AddKey(c.m_pParent);
  for (const NoHitKey& k : c.m_NoHitKeys) {
    h.Add(std::int64_t{k.nKey});
    h.Add(std::int64_t{k.nLeft});
  }
  for (std::int32_t v : c.m_CharaVars) h.Add(std::int64_t{v});
  for (const cFlowRun& run : c.m_FlowRuns)
    for (std::int64_t v : {run.bRunning, run.bPaused, run.nSubStep, run.nCmdIndex}) h.Add(v);
}

void HashPlayer(Hasher& h, const cPlayer& p) {
  HashChara(h, p);
  for (std::int64_t v : {p.m_nJumpHold, p.m_bMayRise, p.m_nFloorEffect, p.m_nFloorEffectSteps, p.m_nBlockItemState})
    h.Add(v);
  for (std::int32_t key : p.m_TakenItems) h.Add(std::int64_t{key});
}

// The hit list, target and owner are followed to read their keys, so they must still point to
// living characters when the hash is taken.
void HashShot(Hasher& h, const cShot& s) {
  HashObj(h, s);
  for (std::int64_t v :
       {s.nOwnerKey, s.bIsShot, s.nRangeSteps, s.nLifeSteps, s.nCounter, s.nFrame, s.bMoveDone, s.bErased})
    h.Add(v);
  for (double v : {s.dOwnVX, s.dOwnVY, s.dWaveAcc, s.dBoxX1, s.dBoxY1, s.dBoxX2, s.dBoxY2}) h.Add(v);
  for (const cCharaBase* c : s.hitList) h.AddKey(c);
  h.AddKey(s.pTarget);
  h.AddKey(s.pOwner);
}

void HashWorld(Hasher& h, const World& w) {
  for (std::int64_t v : {std::int64_t{w.m_Rng.State()}, std::int64_t{w.m_nNextCharaKey}, std::int64_t{w.m_nNextItemKey},
                         std::int64_t{w.m_nNextShotKey}, std::int64_t{w.m_nFrame}, std::int64_t{w.nTotalSubSteps},
                         std::int64_t{w.nStageEndRequest}, std::int64_t{w.nTimeLeft}, std::int64_t{w.nPlayFrames},
                         std::int64_t{w.nPlayTime}, std::int64_t{w.ScrollX.bAtLimit}, std::int64_t{w.ScrollY.bAtLimit}})
    h.Add(v);
  for (double v : {w.ScrollX.dPos, w.ScrollY.dPos, w.ScrollX.dSpeed, w.ScrollY.dSpeed}) h.Add(v);
  for (std::int32_t v : w.m_StageVars) h.Add(std::int64_t{v});
  for (std::int32_t v : w.m_StepFlags) h.Add(std::int64_t{v});
  w.MapCells.ForEach([&h](const cMapCell& cell) {
    // Four fields are packed into one value to save hashing rounds: graphic 2, hit 1, pass-through
    // 0 and latch 3 give 0x2010003.
    h.Add((std::int64_t{cell.nGraphic} << 24) ^ (std::int64_t{cell.nHit} << 16) ^
          (std::int64_t{cell.nPassThrough} << 8) ^ cell.byLatch);
  });
}

}  // namespace

// ---------------------------------------------------------------------------

void AwakeKeys::Set(int key) {
  // Negative keys are dropped, as the cast below would turn them into a huge index.
  if (key < 0) return;
  const auto k = static_cast<std::size_t>(key);
  // The table grows to the highest key set and fills the gap with zeros: key 5 in an empty table
  // makes six entries, of which only the last is 1.
  if (k >= m_Flags.size()) m_Flags.resize(k + 1, 0);
  m_Flags[k] = 1;
}

bool AwakeKeys::Has(int key) const {
  const auto k = static_cast<std::size_t>(key);
  // A key beyond the table was never set and counts as asleep, which covers characters created
  // after the table was made.
  return key >= 0 && k < m_Flags.size() && m_Flags[k] != 0;
}

AwakeKeys UpdateAppearance(World& w) {
  if (w.Players.empty()) return {};
  WorldScope scope(w);
  cPlayer& hero = w.Hero();
  hero.bPresent = hero.bOnScreen = 1;
  tWakeGroupFlags groups{};
  // The wake groups are gathered from the whole list before any character is judged below, so that
  // a character late in the list can wake one that stands before it.
  for (cChara& c : w.CharaList) {
    c.bPresent = w.Flow().CheckCharaAppearance(c) ? 1 : 0;
    c.bOnScreen = 0;
    if (!c.bPresent) continue;
    c.bOnScreen = c.IsOnScreen() ? 1 : 0;
    c.TestWakeRange(groups);
  }
  w.m_StepFlags.assign(groups.begin(), groups.end());
  AwakeKeys awake;
  for (cChara& c : w.CharaList) {
    c.m_bAwake = 0;
    if (!c.bPresent) continue;
    // Wake mode 2 acts exactly when the range and group tests fail.
    const bool acts = c.UpdateAwake(groups) != 0;
    // Skips mode 2 when the tests succeed and the other modes when they fail. UpdateAwake is
    // called before this choice, so it runs for every present character.
    if (acts == (c.m_Def.nWakeMode == 2)) continue;
    c.m_bAwake = 1;
    awake.Set(c.nKey);
  }
  for (cItem& item : w.ItemList) {
    item.bPresent = w.Flow().CheckItemAppearance(item) ? 1 : 0;
    item.bOnScreen = item.bPresent && item.IsOnScreen() ? 1 : 0;
  }
  for (cShot& s : w.m_Shots) {
    s.bPresent = 1;
    s.bOnScreen = s.IsOnScreen() ? 1 : 0;
  }
  return awake;
}

void CountPlayTime(World& w) {
  // At the cap the frame count stops as well, so it cannot grow without bound.
  if (w.nPlayTime >= kPlayTimeCap) return;
  ++w.nPlayFrames;
  // The time is worked out from the total frame count instead of being added up, so truncation
  // does not accumulate: 1 frame gives 1, 3 frames give 5, 90 give 150. The cap is reached at
  // frame 360000.
  const std::int64_t t = static_cast<std::int64_t>(w.nPlayFrames) * 100 / 60;
  w.nPlayTime = static_cast<std::int32_t>(std::min<std::int64_t>(t, kPlayTimeCap));
}

int CountDownTime(World& w, int delta) {
  // The order matters: without a time limit the frame counter is not touched.
  if (w.bNoTimeLimit || !TimeSecondDue(w)) return 0;
  // The sum is made in 64 bits so that a large delta cannot overflow. With 1 second left and a
  // delta of -1 the result is 0, which already counts as time run out and returns 1.
  const std::int64_t left = static_cast<std::int64_t>(w.nTimeLeft) + delta;
  if (left > kTimeLeftCap) {
    w.nTimeLeft = kTimeLeftCap;
    return 0;
  }
  if (left <= 0) {
    w.nTimeLeft = 0;
    return 1;
  }
  w.nTimeLeft = static_cast<std::int32_t>(left);
  return 0;
}

int StepFrame(World& world, const PlayerInput& input) {
  // A stage that failed to build has no hero and nothing to step.
  if (world.Players.empty()) return kStepGoOn;
  // Makes this world the current one for operations that go through GetWorld, and puts the
  // previous one back on every return path.
  WorldScope scope(world);
  ++world.m_nFrame;
  if (world.m_Inputs.empty()) world.m_Inputs.resize(1);
  world.m_Inputs.front() = input;
  if (world.m_InputStates.empty()) world.m_InputStates.resize(1);
  cInputState& keys = world.m_InputStates.front();
  // The bits must be in place before the run lists are updated from them, and both before the
  // flows run in the sub-steps.
  keys.nDirBits = input.nDirBits;
  keys.nButtonBits = input.nButtonBits;
  keys.UpdateRunLists();
  CountPlayTime(world);
  // Running out of time kills the hero before any sub-step is made. A hero already dead is not
  // killed again, though the clock goes on.
  if (CountDownTime(world, -1) == 1 && !HeroDead(world)) return HeroKilled(world);
  ResetFrameTriggers(world);
  for (int i = 1; i <= world.m_nSubSteps; ++i)
    if (const int r = StepSubStep(world, i)) return r;
  return kStepGoOn;
}

// Usable without StepFrame, hence its own hero test and scope; when called from StepFrame the
// scopes simply nest. Input, clocks and frame triggers are not touched here.
int StepSubStep(World& world, int i) {
  if (world.Players.empty()) return kStepGoOn;
  WorldScope scope(world);
  return RunSubStep(world, i);
}

// Objects are hashed in list order, so two worlds with equal objects in a different order differ.
// The world is only read, and no random number is drawn.
std::uint64_t StateHash(const World& world) {
  Hasher h;
  HashWorld(h, world);
  for (const cPlayer& p : world.Players) HashPlayer(h, p);
  for (const cChara& c : world.CharaList) {
    HashChara(h, c);
    h.Add(std::int64_t{c.m_bWoken});
    h.Add(std::int64_t{c.m_bInWakeRange});
    // The held item is hashed for every character, whether or not it holds one.
    HashObj(h, c.m_HeldItem);
  }
  for (const cItem& item : world.ItemList) HashObj(h, item);
  for (const cShot& s : world.m_Shots) HashShot(h, s);
  return h.Value();
}
