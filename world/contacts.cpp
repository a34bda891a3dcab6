// The contact pass and the item pickup. Flows, damage and deaths run in the
// middle of these loops and may append characters and shots, so every walk
// goes node by node over the live lists and steps on only after the node is
// done with; an appended object is met later in the same walk.
#include "world/contacts.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

#include "core/checked_access.h"
#include "data/common_palette.h"
#include "data/item_def.h"
#include "data/stage.h"
#include "world/damage.h"

namespace {

constexpr int kSoundHit = 7;

bool Overlaps(const cDblRect& a, const cDblRect& b) { return cDblRect::Overlaps(a, b); }

cDblRect RectOf(const cHitBox& box) { return {box.dLeft, box.dTop, box.dRight, box.dBottom}; }
cDblRect RectOf(const cGameObj& obj) { return {obj.dX, obj.dY, obj.dX2, obj.dY2}; }

// The vanish command only marks shots while the pass runs; however the pass
// ends, it acts at once again afterwards.
class ContactPassFlag {
 public:
  explicit ContactPassFlag(World& world) : m_World(world) { m_World.m_bInContactPass = 1; }
  ~ContactPassFlag() { m_World.m_bInContactPass = 0; }
  ContactPassFlag(const ContactPassFlag&) = delete;
  ContactPassFlag& operator=(const ContactPassFlag&) = delete;

 private:
  World& m_World;
};

// What the stage asks of this pass.
struct ContactRules {
  bool bOnScreenOnly = false;
  bool bShotsMeetCharas = true;
};

// An index outside the table is reported and reads element 0, as every
// checked read does; an empty table stops nothing.
bool ShotsMeetCharasNow(const World& world) {
  const std::vector<std::int32_t>& steps = world.m_ShotHitSteps;
  const int i = world.m_nSubStep - 1;
  if (i >= 0 && static_cast<std::size_t>(i) < steps.size()) return steps[static_cast<std::size_t>(i)] != 0;
  if (steps.empty()) {
    ReportBadIndex(false, i, 0, StoredElementSize<std::int32_t>());
    return true;
  }
  return CheckedAt(steps, i) != 0;
}

ContactRules RulesOf(const World& world) {
  ContactRules rules;
  const cStage* stage = world.m_Sources.pStage;
  if (!stage) return rules;
  rules.bOnScreenOnly = stage->bOnScreenOnly != 0;
  rules.bShotsMeetCharas = stage->nContactChecks == 0 || ShotsMeetCharasNow(world);
  return rules;
}

bool Takes(const ContactRules& rules, const cGameObj& obj) { return !rules.bOnScreenOnly || obj.bOnScreen; }
bool Alive(const cCharaBase& c) { return c.bPresent && !c.m_bDead; }
bool EndsPass(int r) { return r == 1 || r == 2; }

// A computer character's death sound, then the kill; the result ends the
// pass when it is 1 or 2.
int KillHit(World& world, cCharaBase& chara) {
  if (chara.nCtrl != 0) world.Sound().PlaySystemSound(kSoundCharaDies);
  return KillIfNotHero(world, chara);
}

// ---------------------------------------------------------------------------
// Copied boxes

using tGroup = std::list<cCharaBase*>;

// The boxes of a character group that a pass tests, copied in list order
// with each one's node, of the characters that may meet at all: a shot or
// a body then tests one small array instead of following the list into
// every character. A meeting runs flows, damage and deaths, which may move,
// add or remove characters, so it makes every copy stale; until then the
// copies skip exactly the characters the live tests would turn away.
class ContactBoxes {
 public:
  struct Entry {
    cDblRect rect;
    tGroup::iterator node;
  };
  using tMayMeet = bool (*)(const ContactRules&, const cCharaBase&);

  ContactBoxes(World& world, const ContactRules& rules, cHitBox cCharaBase::*box, tMayMeet mayMeet)
      : m_World(world), m_Rules(rules), m_pBox(box), m_pMayMeet(mayMeet), m_Groups(world.m_CharaGroups.size()) {}

  const std::vector<Entry>& Of(std::size_t group) {
    Copy& copy = m_Groups[group];
    if (!copy.bFresh) Refresh(copy, m_World.m_CharaGroups[group]);
    return copy.entries;
  }
  void MakeStale() {
    for (Copy& copy : m_Groups) copy.bFresh = false;
  }

 private:
  struct Copy {
    bool bFresh = false;
    std::vector<Entry> entries;
  };
  World& m_World;
  const ContactRules& m_Rules;
  cHitBox cCharaBase::*m_pBox;
  tMayMeet m_pMayMeet;
  std::vector<Copy> m_Groups;

  void Refresh(Copy& copy, tGroup& group) {
    copy.entries.clear();
    for (auto it = group.begin(); it != group.end(); ++it)
      if (m_pMayMeet(m_Rules, **it)) copy.entries.push_back({RectOf((*it)->*m_pBox), it});
    copy.bFresh = true;
  }
};

// ---------------------------------------------------------------------------
// Shots against characters

bool HasPayload(const cShot& s) { return s.shot.nPower != 0 || s.shot.nImpact != 0 || s.shot.nItemPalette != 0; }

// Shots go on through what their pierce flags name; swords always do.
bool ConsumedBy(const cShot& s, const cCharaBase& c) {
  if (!s.bIsShot) return false;
  return c.m_Def.bBlockChara ? s.shot.bPierceBlockChara != 1 : s.shot.bPierceChara != 1;
}

bool InHitList(const cShot& s, const cCharaBase& c) {
  return std::find(s.hitList.begin(), s.hitList.end(), &c) != s.hitList.end();
}

bool ShotTarget(const ContactRules& rules, const cCharaBase& c) {
  return Alive(c) && c.m_Def.nInvincible != 2 && Takes(rules, c);
}

bool ShotMayMeet(const ContactRules& rules, const cShot& s, const cCharaBase& c) {
  return ShotTarget(rules, c) && Overlaps(RectOf(c.m_AttackBox), s.HitBox()) && !InHitList(s, c);
}

// The item a shot drops, set up as a carried item and applied to the hero.
int DropShotItem(World& world, const cShot& s) {
  if (world.m_Players.empty()) return 0;
  cItem item;
  if (!SetUpCarriedItem(world, s.shot.nItemPalette, s.shot.nItemNo, item)) return 0;
  return ApplyItemEffect(&item, world.Hero());
}

// One shot meeting one character; a non-zero result ends the pass.
int ShotMeetsChara(World& world, cShot& s, cCharaBase& c, bool& consume) {
  const bool payload = HasPayload(s);
  if (payload && IsNoDamage(c)) return 0;
  const bool counts = payload || world.m_Compat.bCompat763B == 0;
  ReportShotHit(c, s, kTrigHitShot, kTrigAttackHit);
  if (!counts) return 0;
  const int died = TakeShotDamage(c, s);
  FireShotHitEvents(c, s);
  if (!died) {
    world.Sound().PlaySystemSound(kSoundHit);
    if (payload) StartNoDamageTime(c);
  } else if (const int r = KillHit(world, c); EndsPass(r)) {
    return r;
  }
  if (ConsumedBy(s, c))
    consume = true;
  else
    s.hitList.push_back(&c);
  if (s.shot.nItemPalette != 0) return DropShotItem(world, s);
  return 0;
}

// One shot against the characters of one group from `from` on; the shot is
// consumed only after all of them, so it may hit several at once.
int ShotMeetsGroupFrom(World& world, const ContactRules& rules, cShot& s, tGroup& group, tGroup::iterator from,
                       bool& consume) {
  for (auto it = from; it != group.end(); ++it) {
    cCharaBase& c = **it;
    if (!ShotMayMeet(rules, s, c)) continue;
    if (const int r = ShotMeetsChara(world, s, c, consume); r != 0) return r;
  }
  return 0;
}

// The same by the copied boxes up to the first meeting, then by the list.
int ShotMeetsGroup(World& world, const ContactRules& rules, cShot& s, std::size_t h, ContactBoxes* boxes,
                   bool& consume) {
  tGroup& group = world.m_CharaGroups[h];
  if (!boxes) return ShotMeetsGroupFrom(world, rules, s, group, group.begin(), consume);
  const cDblRect hit = s.HitBox();
  for (const ContactBoxes::Entry& e : boxes->Of(h)) {
    if (!Overlaps(e.rect, hit) || !ShotMayMeet(rules, s, **e.node)) continue;
    const tGroup::iterator node = e.node;
    boxes->MakeStale();
    if (const int r = ShotMeetsChara(world, s, **node, consume); r != 0) return r;
    return ShotMeetsGroupFrom(world, rules, s, group, std::next(node), consume);
  }
  return 0;
}

int ShotGroupMeetsCharaGroup(World& world, const ContactRules& rules, std::list<cShot*>& shots, std::size_t h,
                             ContactBoxes* boxes) {
  // With no character to meet, the walk would change nothing.
  if (boxes && boxes->Of(h).empty()) return 0;
  for (auto it = shots.begin(); it != shots.end();) {
    cShot& s = **it;
    if (s.bErased || !Takes(rules, s)) {
      ++it;
      continue;
    }
    bool consume = false;
    if (const int r = ShotMeetsGroup(world, rules, s, h, boxes, consume); r != 0) return r;
    ++it;
    if (consume && !s.bErased) DestroyShot(world, &s);
  }
  return 0;
}

int ShotsAgainstCharas(World& world, const ContactRules& rules, ContactWalk walk) {
  std::optional<ContactBoxes> storage;
  ContactBoxes* boxes =
      walk == ContactWalk::kFiltered ? &storage.emplace(world, rules, &cCharaBase::m_AttackBox, ShotTarget) : nullptr;
  const std::size_t groups = std::min(world.m_ShotGroups.size(), world.m_CharaGroups.size());
  for (std::size_t g = 0; g < groups; ++g) {
    if (world.m_ShotGroups[g].empty()) continue;
    for (std::size_t h = 0; h < groups; ++h) {
      if (h == g) continue;
      if (const int r = ShotGroupMeetsCharaGroup(world, rules, world.m_ShotGroups[g], h, boxes); r)
        return r;
    }
  }
  return 0;
}

void RemoveErasedShots(World& world) {
  for (auto it = world.m_Shots.begin(); it != world.m_Shots.end();) it = it->bErased ? EraseShot(world, it) : ++it;
}

// ---------------------------------------------------------------------------
// Characters against characters

bool BodyMayMeet(const ContactRules& rules, const cCharaBase& c) {
  return Alive(c) && !c.m_Def.bBlockChara && Takes(rules, c);
}

void ReportTouch(cCharaBase& chara, cCharaBase& other) { ReportCharaHit(chara, other, kTrigHitChara, kTrigAttackHit); }

bool HasBodyAttack(const cCharaBase& c) { return c.m_Def.nBodyPower != 0 || c.m_Def.nBodyImpact != 0; }

// The hurt side after the sound: the attacker-repeat time, or the death.
int AfterBodyHit(World& world, cCharaBase& chara, const cCharaBase& attacker, int died) {
  if (!died) {
    RecordHit(chara, attacker.nKey);
    return 0;
  }
  const int r = KillHit(world, chara);
  return EndsPass(r) ? r : 0;
}

int CharaMeetsChara(World& world, cCharaBase& n, cCharaBase& p) {
  const bool immuneN = IsImmuneTo(n, p.nKey) != 0;
  const bool immuneP = IsImmuneTo(p, n.nKey) != 0;
  if (!immuneN) ReportTouch(n, p);
  if (!immuneP) ReportTouch(p, n);
  const bool hitN = !immuneN && HasBodyAttack(p);
  const bool hitP = !immuneP && HasBodyAttack(n);
  const bool eventsAtOnce = world.m_Compat.bCompat763A != 0;
  int deadN = 0, deadP = 0;
  if (hitN) {
    deadN = TakeDamage(n, p);
    if (eventsAtOnce) FireHitEvents(n, p);
  }
  if (hitP) {
    deadP = TakeDamage(p, n);
    if (eventsAtOnce) FireHitEvents(p, n);
  }
  if (!eventsAtOnce) {
    if (hitN) FireHitEvents(n, p);
    if (hitP) FireHitEvents(p, n);
  }
  if (!hitN && !hitP) return 0;
  world.Sound().PlaySystemSound(kSoundHit);
  if (hitN)
    if (const int r = AfterBodyHit(world, n, p, deadN); r) return r;
  if (hitP) return AfterBodyHit(world, p, n, deadP);
  return 0;
}

bool BodiesMeet(const ContactRules& rules, const cCharaBase& n, const cCharaBase& p) {
  return BodyMayMeet(rules, n) && BodyMayMeet(rules, p) && Overlaps(RectOf(n.m_BodyBox), RectOf(p.m_BodyBox));
}

// n against the characters of the second group from `from` on.
int CharaMeetsGroupFrom(World& world, const ContactRules& rules, cCharaBase& n, tGroup& second,
                        tGroup::iterator from) {
  for (auto b = from; b != second.end(); ++b) {
    cCharaBase& p = **b;
    if (!BodiesMeet(rules, n, p)) continue;
    if (const int r = CharaMeetsChara(world, n, p); r) return r;
  }
  return 0;
}

// The same by the copied boxes up to the first meeting, then by the list.
// A character that may not meet turns every pair away.
int CharaMeetsGroup(World& world, const ContactRules& rules, cCharaBase& n, std::size_t j, ContactBoxes* boxes) {
  tGroup& second = world.m_CharaGroups[j];
  if (!boxes) return CharaMeetsGroupFrom(world, rules, n, second, second.begin());
  if (!BodyMayMeet(rules, n)) return 0;
  const cDblRect body = RectOf(n.m_BodyBox);
  for (const ContactBoxes::Entry& e : boxes->Of(j)) {
    if (!Overlaps(body, e.rect) || !BodiesMeet(rules, n, **e.node)) continue;
    const tGroup::iterator node = e.node;
    boxes->MakeStale();
    if (const int r = CharaMeetsChara(world, n, **node); r) return r;
    return CharaMeetsGroupFrom(world, rules, n, second, std::next(node));
  }
  return 0;
}

int CharasAgainstCharas(World& world, const ContactRules& rules, ContactWalk walk) {
  std::optional<ContactBoxes> storage;
  ContactBoxes* boxes =
      walk == ContactWalk::kFiltered ? &storage.emplace(world, rules, &cCharaBase::m_BodyBox, BodyMayMeet) : nullptr;
  const std::size_t groups = world.m_CharaGroups.size();
  for (std::size_t i = 0; i < groups; ++i)
    for (std::size_t j = i + 1; j < groups; ++j) {
      tGroup& first = world.m_CharaGroups[i];
      for (auto a = first.begin(); a != first.end(); ++a)
        if (const int r = CharaMeetsGroup(world, rules, **a, j, boxes); r) return r;
    }
  return 0;
}

// ---------------------------------------------------------------------------
// Shots against shots

enum ShotDown { kNeither, kLoseB, kLoseA, kLoseBoth };

// Who goes when A meets B: the one that can be shot down, or, when both
// can, the lower vanish value (both when equal).
ShotDown ShotDownOutcome(const cShot& a, const cShot& b) {
  const bool downA = a.shot.bHitShots != 0, downB = b.shot.bHitShots != 0;
  if (!downA && !downB) return kNeither;
  if (!downA) return kLoseB;
  if (!downB) return kLoseA;
  if (b.shot.nVanish < a.shot.nVanish) return kLoseB;
  return b.shot.nVanish == a.shot.nVanish ? kLoseBoth : kLoseA;
}

// A against every shot of one group: a B that loses goes at once; A is
// only marked, and goes after the whole group.
bool ShotMeetsShots(World& world, const cShot& a, std::list<cShot*>& group, std::vector<ShotMeeting>* met) {
  bool marked = false;
  for (auto it = group.begin(); it != group.end();) {
    cShot& b = **it;
    ++it;
    const ShotDown outcome = ShotDownOutcome(a, b);
    if (outcome == kNeither || !Overlaps(RectOf(a), RectOf(b))) continue;
    if (met) met->push_back({a.nKey, b.nKey});
    if (outcome == kLoseA || outcome == kLoseBoth) marked = true;
    if (outcome == kLoseB || outcome == kLoseBoth) DestroyShot(world, &b);
  }
  return marked;
}

bool CanBeShotDown(const cShot& s) { return s.shot.bHitShots != 0; }

// What a group's shots can meet: the bounding boxes of those that can be
// shot down and (when another group holds such shots) of all of them.
// Taken before the walk, which only removes shots, so the boxes stay wide
// enough for the whole walk.
struct GroupReach {
  bool bAny = false, bDown = false;
  cDblRect any, down;
};

// A rectangle with a NaN edge overlaps nothing, so it widens nothing.
void Widen(bool& has, cDblRect& box, const cDblRect& r) {
  if (std::isnan(r.x1) || std::isnan(r.y1) || std::isnan(r.x2) || std::isnan(r.y2)) return;
  if (!has) {
    box = r;
    has = true;
    return;
  }
  box = {std::min(box.x1, r.x1), std::min(box.y1, r.y1), std::max(box.x2, r.x2), std::max(box.y2, r.y2)};
}

// Most stages fire no shot that can be shot down, and no pair meets
// without one: the box of all of a group's shots is read only when another
// group holds one (a group alone in holding them meets only the others).
std::vector<GroupReach> ReachOf(const std::vector<std::list<cShot*>>& groups) {
  std::vector<GroupReach> reach(groups.size());
  int downGroups = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (const cShot* s : groups[g])
      if (CanBeShotDown(*s)) Widen(reach[g].bDown, reach[g].down, RectOf(*s));
    downGroups += reach[g].bDown;
  }
  if (downGroups == 0) return reach;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (downGroups == 1 && reach[g].bDown) continue;
    for (const cShot* s : groups[g]) Widen(reach[g].bAny, reach[g].any, RectOf(*s));
  }
  return reach;
}

// A pair needs one shot that can be shot down.
bool GroupsMayMeet(const GroupReach& a, const GroupReach& b) { return (a.bDown && b.bAny) || (b.bDown && a.bAny); }

// A shot that can be shot down meets any shot, another only those that can.
bool ShotMayReach(const cShot& a, const GroupReach& group) {
  if (CanBeShotDown(a)) return group.bAny && Overlaps(RectOf(a), group.any);
  return group.bDown && Overlaps(RectOf(a), group.down);
}

// ---------------------------------------------------------------------------
// Pickup

bool Takeable(const cItem& item) { return item.bPresent && !item.bHeld && item.m_Def.nPickUpMode != 2; }

}  // namespace

int ProcessCharacterContacts(World& world, ContactWalk walk) {
  ContactPassFlag inPass(world);
  const ContactRules rules = RulesOf(world);
  if (rules.bShotsMeetCharas)
    if (const int r = ShotsAgainstCharas(world, rules, walk); r) return r;
  RemoveErasedShots(world);
  if (const int r = CharasAgainstCharas(world, rules, walk); r) return r;
  ShotsAgainstShots(world, walk);
  return 0;
}

// Overlaps(A, B) puts each edge of B on the far side of an edge of A, so
// B's group box overlaps A too: the filter skips only shots that meet
// nothing, and the pairs that meet come in the full walk's order.
void ShotsAgainstShots(World& world, ContactWalk walk, std::vector<ShotMeeting>* met) {
  const std::size_t groups = world.m_ShotGroups.size();
  const bool filtered = walk == ContactWalk::kFiltered;
  const std::vector<GroupReach> reach = filtered ? ReachOf(world.m_ShotGroups) : std::vector<GroupReach>{};
  for (std::size_t j = 0; j < groups; ++j) {
    for (std::size_t k = j + 1; k < groups; ++k) {
      if (filtered && !GroupsMayMeet(reach[j], reach[k])) continue;
      std::list<cShot*>& first = world.m_ShotGroups[j];
      for (auto it = first.begin(); it != first.end();) {
        cShot& a = **it;
        const bool marked =
            (!filtered || ShotMayReach(a, reach[k])) && ShotMeetsShots(world, a, world.m_ShotGroups[k], met);
        ++it;
        if (marked) DestroyShot(world, &a);
      }
    }
  }
}

int PickUpItems(World& world, cPlayer& hero) {
  for (auto it = world.m_ItemList.begin(); it != world.m_ItemList.end();) {
    cItem& item = *it;
    if (!Takeable(item)) {
      ++it;
      continue;
    }
    const int mode = item.m_Def.nPickUpMode;
    if (!Overlaps(RectOf(hero.m_PickupBox), RectOf(item))) {
      if (mode == 1) hero.ForgetTakenItem(item.nKey);
      ++it;
      continue;
    }
    hero.FireFlows(kTrigHitItem);
    if (mode == 1) {
      if (!hero.MayTakeItem(item.nKey)) {
        ++it;
        continue;
      }
      hero.m_TakenItems.push_back(item.nKey);
    }
    const int r = ApplyItemEffect(&item, hero);
    it = mode == 0 ? world.m_ItemList.erase(it) : std::next(it);
    if (r != 0) return r;
  }
  return 0;
}

int ApplyItemEffect(cItem* item, cPlayer& player) {
  if (!item || item->nGraphic == 0 || item->m_Def.nPickUpMode == 2 || !item->bPresent) return 0;
  World& world = GetWorld();
  const cItemDef& def = item->m_Def;
  if (def.bShowWhenTaken) ShowPopupText(player, def.nGraphicSource, def.nGraphic, def.nGraphicSub);
  world.Sound().PlayDatabaseSound(def.nSound);
  return player.RunItemCommands(item->m_Def.vecCommands);
}

bool SetUpCarriedItem(World& world, int source, int index, cItem& item) {
  const cStage* stage = world.m_Sources.pStage;
  if (!stage) return false;
  // Without a common palette its references are out of range.
  const cCommonPalette* common = world.CommonPalette();
  const DefContext context{common ? common->Lists() : PaletteSources{}, stage->PaletteLists()};
  const cItemDef* def = FindItemTemplate(source, index, context);
  if (!def) return false;
  cItemDef copy = *def;
  item.Setup(0, copy, 1, *stage);
  return true;
}
