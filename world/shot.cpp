#include "world/shot.h"

#include <algorithm>

#include "world/world.h"

cShot::~cShot() { UnlinkShot(); }

void cShot::Setup(int, cCharaBase&, int, cEdShot&, const cShotSpawn&) {}
void cShot::AimAccel(double& outAX, double& outAY, double, double) const { outAX = outAY = 0; }
int cShot::Update() { return 0; }
int cShot::SwordStep() { return 0; }
void cShot::MoveShotX() {}
void cShot::MoveShotY() {}
int cShot::ClampShotX() { return 0; }
int cShot::HitsMap() { return 0; }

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

void cShot::ScaleRects(int) {}
int cShot::KeepFeetOnRescale(int, int) { return 0; }
void cShot::UpdateHitBoxX() {}
void cShot::UpdateHitBoxY() {}

cShot& AddShot(World& world, const cShot& shot) {
  world.m_Shots.push_back(shot);
  return world.m_Shots.back();
}

std::list<cShot>::iterator EraseShot(World& world, std::list<cShot>::iterator it) {
  return world.m_Shots.erase(it);
}
