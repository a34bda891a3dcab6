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
#include <span>
#include <vector>

#include "core/checked_access.h"
#include "data/common_palette.h"
#include "data/item_def.h"
#include "data/stage.h"
#include "sound/system_sounds.h"
#include "world/damage.h"

namespace {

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

struct BoxEntry {
  cDblRect rect;
  tGroup::iterator node;
};

bool HasNaN(const cDblRect& r) { return std::isnan(r.x1) || std::isnan(r.y1) || std::isnan(r.x2) || std::isnan(r.y2); }
bool Finite(const cDblRect& r) {
  return std::isfinite(r.x1) && std::isfinite(r.y1) && std::isfinite(r.x2) && std::isfinite(r.y2);
}

// A grid over a group's copied boxes, so that a box meets only the copies
// in the cells it reaches, in list order. Overlaps(A, B) puts A's smaller
// edge below B's larger one and B's smaller below A's larger on each axis,
// so the spans from the smaller to the larger edge meet: every copy that
// overlaps a box shares a cell with it. A box with a NaN edge overlaps
// nothing; copies with an infinite edge, or too wide for the cells, are
// met by every box.
class BoxGrid {
 public:
  static constexpr std::size_t kFrom = 24;  // fewer copies are walked whole

  bool Built() const { return m_bBuilt; }

  void Build(const std::vector<BoxEntry>& entries) {
    const std::optional<cDblRect> bounds = entries.size() >= kFrom ? BoundsOf(entries) : std::nullopt;
    m_bBuilt = bounds.has_value();
    if (!m_bBuilt) return;
    Lay(*bounds, entries.size());
    m_Starts.assign(m_nCols * m_nRows + 1, 0);
    m_Wide.clear();
    ForCells(entries, true, [this](std::size_t cell, std::uint32_t) { ++m_Starts[cell + 1]; });
    for (std::size_t c = 1; c < m_Starts.size(); ++c) m_Starts[c] += m_Starts[c - 1];
    m_Items.resize(m_Starts.back());
    std::vector<std::uint32_t> fill(m_Starts.begin(), m_Starts.end() - 1);
    ForCells(entries, false, [this, &fill](std::size_t cell, std::uint32_t i) { m_Items[fill[cell]++] = i; });
  }

  // The copies `r` may overlap, ascending; `scratch` holds them when they
  // come from more than one cell.
  std::span<const std::uint32_t> Near(const cDblRect& r, std::vector<std::uint32_t>& scratch) const {
    if (HasNaN(r)) return {};
    const Span s = SpanOf(r);
    if (s.x1 == s.x2 && s.y1 == s.y2 && m_Wide.empty()) return Cell(s.y1 * m_nCols + s.x1);
    scratch.assign(m_Wide.begin(), m_Wide.end());
    for (std::size_t y = s.y1; y <= s.y2; ++y)
      for (std::size_t x = s.x1; x <= s.x2; ++x) {
        const std::span<const std::uint32_t> cell = Cell(y * m_nCols + x);
        scratch.insert(scratch.end(), cell.begin(), cell.end());
      }
    std::sort(scratch.begin(), scratch.end());
    scratch.erase(std::unique(scratch.begin(), scratch.end()), scratch.end());
    return scratch;
  }

 private:
  static constexpr double kCell = 64;           // dots, about two characters
  static constexpr std::size_t kMaxAxis = 256;  // cells along one axis
  static constexpr std::size_t kMaxSpan = 16;   // cells one copy is listed in
  struct Span {
    std::size_t x1, y1, x2, y2;
  };
  bool m_bBuilt = false;
  double m_dLeft = 0, m_dTop = 0, m_dCellW = 1, m_dCellH = 1;
  std::size_t m_nCols = 1, m_nRows = 1;
  std::vector<std::uint32_t> m_Starts, m_Items, m_Wide;

  // The smaller and the larger edges of a box on each axis.
  static cDblRect Ordered(const cDblRect& r) {
    return {std::min(r.x1, r.x2), std::min(r.y1, r.y2), std::max(r.x1, r.x2), std::max(r.y1, r.y2)};
  }

  // What the finite copies cover; none without one.
  static std::optional<cDblRect> BoundsOf(const std::vector<BoxEntry>& entries) {
    std::optional<cDblRect> bounds;
    for (const BoxEntry& e : entries) {
      if (!Finite(e.rect)) continue;
      const cDblRect r = Ordered(e.rect);
      if (!bounds) {
        bounds = r;
        continue;
      }
      bounds = cDblRect{std::min(bounds->x1, r.x1), std::min(bounds->y1, r.y1), std::max(bounds->x2, r.x2),
                        std::max(bounds->y2, r.y2)};
    }
    return bounds;
  }

  // Cells of kCell dots or more over the bounds, about four a copy at most.
  void Lay(const cDblRect& bounds, std::size_t copies) {
    const auto cells = [](double extent) {
      return std::clamp<std::size_t>(static_cast<std::size_t>(extent / kCell) + 1, 1, kMaxAxis);
    };
    const double w = bounds.x2 - bounds.x1, h = bounds.y2 - bounds.y1;
    m_nCols = cells(w), m_nRows = cells(h);
    while (m_nCols * m_nRows > 4 * copies) {
      std::size_t& larger = m_nCols >= m_nRows ? m_nCols : m_nRows;
      larger = (larger + 1) / 2;
    }
    m_dLeft = bounds.x1, m_dTop = bounds.y1;
    m_dCellW = std::max(w / static_cast<double>(m_nCols), 1.0);
    m_dCellH = std::max(h / static_cast<double>(m_nRows), 1.0);
  }

  // The cell of a coordinate, the outer ones for those beyond the bounds.
  static std::size_t Index(double v, double origin, double cell, std::size_t count) {
    const double i = std::floor((v - origin) / cell);
    if (!(i > 0)) return 0;
    return i >= static_cast<double>(count - 1) ? count - 1 : static_cast<std::size_t>(i);
  }
  Span SpanOf(const cDblRect& box) const {
    const cDblRect r = Ordered(box);
    return {Index(r.x1, m_dLeft, m_dCellW, m_nCols), Index(r.y1, m_dTop, m_dCellH, m_nRows),
            Index(r.x2, m_dLeft, m_dCellW, m_nCols), Index(r.y2, m_dTop, m_dCellH, m_nRows)};
  }
  std::span<const std::uint32_t> Cell(std::size_t c) const {
    return {m_Items.data() + m_Starts[c], m_Items.data() + m_Starts[c + 1]};
  }

  // Each copy's cells in list order; the wide ones go to m_Wide when asked.
  template <class Add>
  void ForCells(const std::vector<BoxEntry>& entries, bool listWide, Add add) {
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
      const cDblRect& r = entries[i].rect;
      if (HasNaN(r)) continue;
      const Span s = SpanOf(r);
      if (!Finite(r) || (s.x2 - s.x1 + 1) * (s.y2 - s.y1 + 1) > kMaxSpan) {
        if (listWide) m_Wide.push_back(i);
        continue;
      }
      for (std::size_t y = s.y1; y <= s.y2; ++y)
        for (std::size_t x = s.x1; x <= s.x2; ++x) add(y * m_nCols + x, i);
    }
  }
};

// The boxes of a character group that a pass tests, copied in list order
// with each one's node, of the characters that may meet at all, and a grid
// over them: a shot or a body then tests the few copies near it instead of
// following the list into every character. A meeting may run flows,
// damage and deaths, which may move, add or remove characters; after one
// that may have, every copy is stale. Until then the copies skip exactly
// the characters the live tests would turn away.
class ContactBoxes {
 public:
  using tMayMeet = bool (*)(const ContactRules&, const cCharaBase&);

  ContactBoxes(World& world, const ContactRules& rules, cHitBox cCharaBase::*box, tMayMeet mayMeet)
      : m_World(world), m_Rules(rules), m_pBox(box), m_pMayMeet(mayMeet), m_Groups(world.m_CharaGroups.size()) {}

  bool Empty(std::size_t group) { return Fresh(group).entries.empty(); }
  // The copies of the group that may overlap `r`, in list order, until
  // `visit` returns true (then true). The copies hold while `visit` runs.
  template <class Visit>
  bool VisitNear(std::size_t group, const cDblRect& r, Visit visit) {
    const Copy& copy = Fresh(group);
    if (!copy.grid.Built()) {
      for (const BoxEntry& e : copy.entries)
        if (visit(e)) return true;
      return false;
    }
    for (const std::uint32_t i : copy.grid.Near(r, m_Scratch))
      if (visit(copy.entries[i])) return true;
    return false;
  }
  // Whether the character still may meet with the box it was copied with.
  bool AsCopied(const cCharaBase& c, const cDblRect& copied) const {
    return m_pMayMeet(m_Rules, c) && RectOf(c.*m_pBox) == copied;
  }
  void MakeStale() {
    for (Copy& copy : m_Groups) copy.bFresh = false;
  }

 private:
  struct Copy {
    bool bFresh = false;
    std::vector<BoxEntry> entries;
    BoxGrid grid;
  };
  World& m_World;
  const ContactRules& m_Rules;
  cHitBox cCharaBase::*m_pBox;
  tMayMeet m_pMayMeet;
  std::vector<Copy> m_Groups;
  std::vector<std::uint32_t> m_Scratch;

  Copy& Fresh(std::size_t group) {
    Copy& copy = m_Groups[group];
    if (!copy.bFresh) Refresh(copy, m_World.m_CharaGroups[group]);
    return copy;
  }
  void Refresh(Copy& copy, tGroup& group) {
    copy.entries.clear();
    for (auto it = group.begin(); it != group.end(); ++it)
      if (m_pMayMeet(m_Rules, **it)) copy.entries.push_back({RectOf((*it)->*m_pBox), it});
    copy.grid.Build(copy.entries);
    copy.bFresh = true;
  }
};

// Whether firing a victim's and an attacker's trigger at a meeting may start
// a flow: a meeting that starts none, drops no item and kills no one
// changes no other character and no list, so the copies hold after it.
// The attacker is told through `notified` when it is told at all.
bool MayStart(World& world, const cCharaBase& victim, int victimTrigger, const cCharaBase* notified,
              int attackerTrigger) {
  IFlowEngine& flow = world.Flow();
  return flow.MayStartFlows(victim, victimTrigger) || (notified && flow.MayStartFlows(*notified, attackerTrigger));
}

// ---------------------------------------------------------------------------
// Shots against characters

bool HasPayload(const cShot& s) { return s.shot.nPower != 0 || s.shot.nImpact != 0 || s.shot.nItemPalette != 0; }

// Shots go on through what their pierce flags name; swords always do.
bool ConsumedBy(const cShot& s, const cCharaBase& c) {
  if (!s.bIsShot) return false;
  return c.m_Def.bBlockChara ? s.shot.bPierceBlockChara != 1 : s.shot.bPierceChara != 1;
}

bool InHitList(const cShot& s, const cCharaBase& c) { return s.hitList.Holds(&c); }

bool ShotTarget(const ContactRules& rules, const cCharaBase& c) {
  return Alive(c) && c.m_Def.nInvincible != 2 && Takes(rules, c);
}

// The hit list first: it is the shot's own, and in a crowd most characters
// a piercing shot overlaps are on it.
bool ShotMayMeet(const ContactRules& rules, const cShot& s, const cCharaBase& c) {
  return !InHitList(s, c) && ShotTarget(rules, c) && Overlaps(RectOf(c.m_AttackBox), s.HitBox());
}

// The item a shot drops, set up as a carried item and applied to the hero.
int DropShotItem(World& world, const cShot& s) {
  if (world.Players.empty()) return 0;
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

// Whether the meeting of the shot and the character may start a flow or
// drop an item (a death is seen afterwards).
bool MayAct(World& world, const cShot& s, const cCharaBase& c) {
  if (s.shot.nItemPalette != 0) return true;
  const cCharaBase* notified = s.nNotifyOwner ? s.pOwner : nullptr;
  return MayStart(world, c, kTrigHitShot, notified, kTrigAttackHit) ||
         (s.shot.nPower != 0 && MayStart(world, c, kTrigDamaged, notified, kTrigAttackDamaged)) ||
         (s.shot.nImpact != 0 && MayStart(world, c, kTrigImpacted, notified, kTrigAttackImpacted));
}

// The same by the copied boxes near the shot while its meetings leave them
// as they are, then by the list.
int ShotMeetsGroup(World& world, const ContactRules& rules, cShot& s, std::size_t h, ContactBoxes* boxes,
                   bool& consume) {
  tGroup& group = world.m_CharaGroups[h];
  if (!boxes) return ShotMeetsGroupFrom(world, rules, s, group, group.begin(), consume);
  const cDblRect hit = s.HitBox();
  int result = 0;
  boxes->VisitNear(h, hit, [&](const BoxEntry& e) {
    if (!Overlaps(e.rect, hit) || !ShotMayMeet(rules, s, **e.node)) return false;
    const tGroup::iterator node = e.node;
    const cDblRect copied = e.rect;
    cCharaBase& c = **node;
    const bool acts = MayAct(world, s, c);
    result = ShotMeetsChara(world, s, c, consume);
    if (result != 0) {
      boxes->MakeStale();
      return true;
    }
    if (!acts && boxes->AsCopied(c, copied) && s.HitBox() == hit) return false;
    boxes->MakeStale();
    result = ShotMeetsGroupFrom(world, rules, s, group, std::next(node), consume);
    return true;
  });
  return result;
}

int ShotGroupMeetsCharaGroup(World& world, const ContactRules& rules, std::list<cShot*>& shots, std::size_t h,
                             ContactBoxes* boxes) {
  // With no character to meet, the walk would change nothing.
  if (boxes && boxes->Empty(h)) return 0;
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
      if (const int r = ShotGroupMeetsCharaGroup(world, rules, world.m_ShotGroups[g], h, boxes); r) return r;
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
int CharaMeetsGroupFrom(World& world, const ContactRules& rules, cCharaBase& n, tGroup& second, tGroup::iterator from) {
  for (auto b = from; b != second.end(); ++b) {
    cCharaBase& p = **b;
    if (!BodiesMeet(rules, n, p)) continue;
    if (const int r = CharaMeetsChara(world, n, p); r) return r;
  }
  return 0;
}

// Whether a touch of the two may start a flow: each side's touch, and the
// damage and impact it takes from the other (a death is seen afterwards).
bool MayAct(World& world, const cCharaBase& chara, const cCharaBase& attacker) {
  const cCharaBase* notified = attacker.m_bNotifyParent ? attacker.m_pParent : nullptr;
  return MayStart(world, chara, kTrigHitChara, notified, kTrigAttackHit) ||
         (attacker.m_Def.nBodyPower != 0 && MayStart(world, chara, kTrigDamaged, notified, kTrigAttackDamaged)) ||
         (attacker.m_Def.nBodyImpact != 0 && MayStart(world, chara, kTrigImpacted, notified, kTrigAttackImpacted));
}

// The same by the copied boxes near n while its meetings leave them and n
// as they are, then by the list. A character that may not meet turns every
// pair away.
int CharaMeetsGroup(World& world, const ContactRules& rules, cCharaBase& n, std::size_t j, ContactBoxes* boxes) {
  tGroup& second = world.m_CharaGroups[j];
  if (!boxes) return CharaMeetsGroupFrom(world, rules, n, second, second.begin());
  if (!BodyMayMeet(rules, n)) return 0;
  const cDblRect body = RectOf(n.m_BodyBox);
  int result = 0;
  boxes->VisitNear(j, body, [&](const BoxEntry& e) {
    if (!Overlaps(body, e.rect) || !BodiesMeet(rules, n, **e.node)) return false;
    const tGroup::iterator node = e.node;
    const cDblRect copied = e.rect;
    cCharaBase& p = **node;
    const bool acts = MayAct(world, n, p) || MayAct(world, p, n);
    result = CharaMeetsChara(world, n, p);
    if (result != 0) {
      boxes->MakeStale();
      return true;
    }
    if (!acts && boxes->AsCopied(p, copied) && boxes->AsCopied(n, body)) return false;
    boxes->MakeStale();
    result = CharaMeetsGroupFrom(world, rules, n, second, std::next(node));
    return true;
  });
  return result;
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
  for (auto it = world.ItemList.begin(); it != world.ItemList.end();) {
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
    it = mode == 0 ? world.ItemList.erase(it) : std::next(it);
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
