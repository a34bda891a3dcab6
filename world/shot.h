// Shots and swords: a projectile of the shot command or the swing of the
// sword command, with its own copy of the command's shot block, its
// movement kind, its hit box and the characters it has already hit.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "data/command_params.h"
#include "world/chara_base.h"
#include "world/game_object.h"

class World;
class cSwordFrame;
struct DDSURFACEDATA;

// One volley's values, handed to a formation and, per object, to the spawn.
struct cShotSpawn {
  std::int16_t nClone = 0;
  double dSpeed = 0;        // dots per frame
  std::int32_t nAngle = 0;  // degrees, added to the direction's angle
  std::int32_t nRange = 0;  // half blocks
  std::int32_t nLife = 0;   // tenths of a second
  double dVX = 0, dVY = 0;  // dots per frame
  std::int32_t nX = 0, nY = 0;
  std::int32_t nOrgX = 0, nOrgY = 0;
  std::int32_t nStepX = 0, nStepY = 0;
  std::int32_t nRowStepX = 0, nRowStepY = 0;
  std::int32_t nW = 0, nH = 0;
  std::int32_t nOffX = 0, nOffY = 0;
  std::int32_t nDir = 0;
};

// Command kinds that make a shot object.
constexpr int kShotKindShot = 11;
constexpr int kShotKindSword = 12;

class cShot;

// The characters a shot has gone through, in the order it met them, with
// a hash set of them once there are more than a few: in a crowd the contact
// pass asks about every character the shot overlaps, every sub-step.
class cHitList {
 public:
  void push_back(cCharaBase* chara);
  bool Holds(const cCharaBase* chara) const {
    if (m_Slots.empty()) return std::find(m_Order.begin(), m_Order.end(), chara) != m_Order.end();
    for (std::size_t i = SlotOf(chara);; i = (i + 1) & (m_Slots.size() - 1)) {
      if (!m_Slots[i]) return false;
      if (m_Slots[i] == chara) return true;
    }
  }
  std::vector<cCharaBase*>::const_iterator begin() const { return m_Order.begin(); }
  std::vector<cCharaBase*>::const_iterator end() const { return m_Order.end(); }
  bool empty() const { return m_Order.empty(); }
  std::size_t size() const { return m_Order.size(); }

 private:
  std::vector<cCharaBase*> m_Order;
  std::vector<const cCharaBase*> m_Slots;  // open addressing, a power of two long, null when free

  std::size_t SlotOf(const cCharaBase* chara) const {
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(chara));
    return static_cast<std::size_t>((bits >> 4) * 0x9E3779B97F4A7C15ull >> 32) & (m_Slots.size() - 1);
  }
  void Place(const cCharaBase* chara);
};

// Where a shot stands in the world's lists, kept by AddShot and EraseShot:
// its node in the shot list and in the group list it is filed under, so
// that it leaves both without a search. A copy stands nowhere; an
// assignment keeps the place of the shot assigned to.
struct cShotListPlace {
  cShotListPlace() = default;
  cShotListPlace(const cShotListPlace&) {}
  cShotListPlace& operator=(const cShotListPlace&) { return *this; }

  bool bListed = false;  // self is its node in the world's shots
  std::list<cShot>::iterator self;
  std::int32_t nGroupList = -1;  // the group list holding groupNode; -1 none
  std::list<cShot*>::iterator groupNode;
};

class cShot : public cGameObj {
 public:
  std::int32_t nOwnerKey = 0;
  std::int32_t bIsShot = 1;  // 0 a sword
  std::int32_t nRangeSteps = 0;
  std::int32_t nLifeSteps = 0;
  std::int32_t nCounter = 0;
  std::int32_t nFrame = 0;
  double dAccel = 0;
  double dAimSpeed = 0;
  double dOwnVX = 0, dOwnVY = 0;
  std::int32_t bAccel = 0;
  std::int32_t nTriggerStep = 0;
  std::int32_t nHomingEnd = 0;
  std::int32_t bMoveDone = 0;
  double dWaveAcc = 0;
  double dWaveSin = 0, dWaveCos = 0;
  double dBoxX1 = 0, dBoxY1 = 0, dBoxX2 = 0, dBoxY2 = 0;  // world, inclusive
  std::int32_t nBoxOffX = 0, nBoxOffY = 0, nBoxW = 0, nBoxH = 0;
  std::int32_t nBaseBoxOffX = 0, nBaseBoxOffY = 0, nBaseBoxW = 0, nBaseBoxH = 0;
  cHitList hitList;
  cEdShot shot;  // its own copy of the firing command's block
  cCharaBase* pTarget = nullptr;
  cCharaBase* pOwner = nullptr;
  std::int32_t bErased = 0;
  std::int32_t nNotifyOwner = 0;
  std::int8_t byNotifyValue = 0;
  cShotListPlace m_ListPlace;

  cShot() = default;
  cShot(const cShot&) = default;
  cShot& operator=(const cShot&) = default;
  ~cShot() override;

  // Fills a new shot (kind 11) or sword (kind 12) from its firer; a giant
  // scale of 0 in `block` is set to 1 there.
  void Setup(int key, cCharaBase& owner, int kind, cEdShot& block, const cShotSpawn& spawn);
  // The acceleration per sub-step along a direction (0 for none).
  void AimAccel(double& outAX, double& outAY, double dirX, double dirY) const;
  // 1 when the shot or sword is to be removed. Once per sub-step.
  int Update();
  // Turns (or, accelerating, steers) toward the target's screen centre.
  void HomingStep(cCharaBase& target);
  // 1 when the sword ends: its last frame is over, or its owner is gone
  // or dead.
  int SwordStep();
  void MoveShotX();
  void MoveShotY();
  int ClampShotX();
  // 1 when the shot touches a block its group hits.
  int HitsMap();
  void UnlinkShot();
  // A shot's animated cell or a sword's current frame; frozen reads the
  // animation without stepping it (world/object_draw.cpp).
  void Draw(DDSURFACEDATA& surface, int frozen);
  static int HasShotLink(const std::vector<ShotRefPair>& refs, const ShotRefPair& pair);
  // Appends the pair unless it is there already.
  static void AddShotLink(std::vector<ShotRefPair>& refs, const ShotRefPair& pair);

  cDblRect HitBox() const { return {dBoxX1, dBoxY1, dBoxX2, dBoxY2}; }

  void ScaleRects(int scale) override;                         // 3
  int KeepFeetOnRescale(int newScale, int oldScale) override;  // 4
  void UpdateHitBoxX() override;                               // 5
  void UpdateHitBoxY() override;                               // 6

 private:
  void SetupBox(const cCharaBase& owner, int frameW, int frameH);
  void SetupAccel(const cShotSpawn& spawn);
  void SetupRange(const cShotSpawn& spawn);
  void BaseVelocity();
  void StopAtRange();
  void SizeToFrame(const cSwordFrame& frame, int scale);
};

// Frames of a sword type of the current world's database; 0 for a type it
// lacks (or without a database). A sword type without frames makes no sword.
int SwordFrameCount(int type);

// Appends a copy to the world's shots and files it in its group (a group
// outside the eight is reported and list 0 used); the appended shot.
cShot& AddShot(World& world, const cShot& shot);
// Out of its group list, destroyed; the next node. A shot that AddShot did
// not file is looked for in the group lists.
std::list<cShot>::iterator EraseShot(World& world, std::list<cShot>::iterator it);
// EraseShot of a shot of the world's list given by its address; nothing
// for one that is not there.
void DestroyShot(World& world, const cShot* shot);
