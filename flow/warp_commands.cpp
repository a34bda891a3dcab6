#include "flow/warp_commands.h"

#include <array>
#include <cstdint>
#include <list>
#include <vector>

#include "core/checked_access.h"
#include "core/log.h"
#include "data/command_labels.h"
#include "data/command_params.h"
#include "data/common_palette.h"
#include "data/flow_data.h"
#include "data/stage.h"
#include "data/system_data.h"
#include "flow/command_slots.h"
#include "flow/move_commands.h"
#include "flow/width_math.h"
#include "world/cell_size.h"
#include "world/chara.h"
#include "world/player.h"
#include "world/shot.h"
#include "world/world.h"

namespace {

constexpr double kK = 0.7071067811865476;  // 1 / sqrt(2)

cPlayer* Hero(World& world) { return world.Players.empty() ? nullptr : &world.Hero(); }
bool IsPlayer(const cCharaBase& chara) { return dynamic_cast<const cPlayer*>(&chara) != nullptr; }

// A team's character list or a shot group; a bad number is reported and
// names no list.
constexpr int kStoredListSize = 12;  // a group list as the game stored it

template <class T>
const std::list<T>* GroupList(const std::vector<std::list<T>>& groups, int index) {
  if (index >= 0 && static_cast<std::size_t>(index) < groups.size()) return &groups[static_cast<std::size_t>(index)];
  ReportBadIndex(false, index, static_cast<int>(groups.size()), kStoredListSize);
  return nullptr;
}

// ---- ワープ ----

// The step of a direction code per unit of distance; false for a code
// that does not move.
bool CodeStep(int code, double& sx, double& sy) {
  struct Row {
    int code;
    double sx, sy;
  };
  static constexpr std::array<Row, 8> kRows{
      {{2, -1, 0}, {3, 1, 0}, {6, 0, -1}, {7, 0, 1}, {8, -kK, -kK}, {9, -kK, kK}, {10, kK, -kK}, {11, kK, kK}}};
  for (const Row& r : kRows)
    if (r.code == code) {
      sx = r.sx;
      sy = r.sy;
      return true;
    }
  return false;
}

// x, then y, each followed by its position update; an axis the step does
// not move is left alone.
void MoveBy(cCharaBase& c, double sx, double sy, double d) {
  if (sx != 0) {
    c.dX += sx * d;
    c.ProbeMapX();
  }
  if (sy != 0) {
    c.dY += sy * d;
    c.ProbeMapY();
  }
}

void PlaceAt(cCharaBase& c, double x, double y) {
  c.dX = x;
  c.ProbeMapX();
  c.dY = y;
  c.ProbeMapY();
}

// 入力方向 reads input device 0 now; who's facing (and, under the switch,
// its flying flag) resolves the option.
int WarpDirection(FlowEngine& engine, const cCharaBase& who, const cEdMove& b) {
  // The system data's switch: the direction is resolved with the real flying
  // flag instead of always as for a flyer.
  const bool bWarpFollowsFlying = g_SystemData.bCompat721 != 0;
  const int flying = bWarpFollowsFlying ? who.bFlying : 1;
  return ResolveMoveDirection(engine, who, b.nDirection, 1, 0, flying);
}

void WarpByDirection(FlowEngine& engine, cCharaBase& c, const cEdMove& b, double d) {
  double sx = 0, sy = 0;
  if (CodeStep(WarpDirection(engine, c, b), sx, sy)) MoveBy(c, sx, sy, d);
}

// C's rectangle centred on T's, then moved by the code; nothing for a code
// that does not move.
void WarpFromTarget(FlowEngine& engine, cCharaBase& c, const cCharaBase& t, const cEdMove& b, double d) {
  double sx = 0, sy = 0;
  if (!CodeStep(WarpDirection(engine, t, b), sx, sy)) return;
  const double x = t.dX - t.geom.nOffX + (t.geom.nRectW >> 1) + c.geom.nOffX - (c.geom.nRectW >> 1);
  const double y = t.dY - t.geom.nOffY + (t.geom.nRectH >> 1) + c.geom.nOffY - (c.geom.nRectH >> 1);
  PlaceAt(c, x + sx * d, y + sy * d);
}

enum CoordMode { kRelative = 0, kAbsolute = 1, kScreen = 2 };

void WarpToPoint(World& world, cCharaBase& c, const cEdMove& b) {
  int x = b.nTargetX_bl * kCell + b.nTargetX_dot;
  int y = b.nTargetY_bl * kCell + b.nTargetY_dot;
  // By the current facing (the movement commands use the definition's).
  if (c.bFacingRight == 1) {
    if (b.bMirrorX) x = -x;
    if (b.bMirrorY) y = -y;
  }
  switch (b.nCoordMode) {
    case kRelative: PlaceAt(c, c.dX + x, c.dY + y); break;
    case kAbsolute:
      c.PlaceAtBlockX(b.nTargetX_bl);
      c.PlaceAtBlockY(b.nTargetY_bl);
      PlaceAt(c, c.dX + b.nTargetX_dot, c.dY + b.nTargetY_dot);
      break;
    case kScreen: PlaceAt(c, c.geom.nOffX + world.ScrollX.dPos + x, c.geom.nOffY + world.ScrollY.dPos + y); break;
    default: break;
  }
}

enum WarpMode { kByDirection = 0, kFromTarget1 = 1, kFromTarget4 = 4, kToPoint = 5 };

// ---- ターゲットの設定 ----

enum TargetSource {
  kSrcHero = 0,
  kSrcSelf,
  kSrcNearest,
  kSrcFirst,
  kSrcParent,
  kSrcLastChild,
  kSrcChild,
  kSrcSlot1,
  kSrcSlot4 = kSrcSlot1 + 3
};

// Parameters 5 to 14; narrow: the ID as a byte and the variable number as
// a 16-bit value, as the nearest search takes them.
TargetFilter FilterOf(const cCharaBase& c, const cFlowCommand& k, bool narrow) {
  TargetFilter f;
  f.bExcludeKey = k.Param(5);
  f.bExcludeInv1 = k.Param(6);
  f.bExcludeInv2 = k.Param(7);
  f.bExcludeBlockChara = k.Param(8);
  f.bIdFilter = k.Param(9);
  f.nId = narrow ? static_cast<std::int8_t>(k.Param(10)) : k.Param(10);
  f.bVarTest = k.Param(11);
  f.nVarIndex = narrow ? static_cast<std::int16_t>(k.Param(12)) : k.Param(12);
  f.nValue = k.Param(13);
  f.nComparison = k.Param(14);
  f.nKey = c.nKey;
  return f;
}

// The nearest of the team's (of every team: the nearest of the teams'
// nearest, the earlier team on a tie).
cCharaBase* NearestChara(World& world, const cCharaBase& c, const cFlowCommand& k) {
  const int x = c.geom.nScrX1 + (c.geom.nRectW >> 1);
  const int y = c.geom.nScrY1 + (c.geom.nRectH >> 1);
  const int range = k.Param(4);
  const TargetFilter filter = FilterOf(c, k, true);
  if (!k.Param(3)) {
    const std::list<cCharaBase*>* team = GroupList(world.m_CharaGroups, k.Param(2));
    return team ? FindTarget(x, y, *team, range, filter) : nullptr;
  }
  std::list<cCharaBase*> nearest;
  for (const std::list<cCharaBase*>& team : world.m_CharaGroups)
    if (!team.empty())
      if (cCharaBase* found = FindTarget(x, y, team, range, filter)) nearest.push_back(found);
  return FindTarget(x, y, nearest, range, filter);
}

cCharaBase* FirstChara(World& world, const cCharaBase& c, const cFlowCommand& k) {
  const TargetFilter filter = FilterOf(c, k, false);
  if (!k.Param(3)) {
    const std::list<cCharaBase*>* team = GroupList(world.m_CharaGroups, k.Param(2));
    return team ? FindFirstChara(*team, filter) : nullptr;
  }
  for (const std::list<cCharaBase*>& team : world.m_CharaGroups)
    if (!team.empty())
      if (cCharaBase* found = FindFirstChara(team, filter)) return found;
  return nullptr;
}

cCharaBase* LastChild(const cCharaBase& c) {
  for (auto it = c.m_BackRefs.rbegin(); it != c.m_BackRefs.rend(); ++it)
    if (it->nSlot == cCharaBase::kParentSlot) return it->pReferrer;
  return nullptr;
}

cCharaBase* TargetFrom(World& world, cCharaBase& c, const cFlowCommand& k) {
  const int source = k.Param(1);
  switch (source) {
    case kSrcHero: return Hero(world);
    case kSrcSelf: return &c;
    case kSrcNearest: return NearestChara(world, c, k);
    case kSrcFirst: return FirstChara(world, c, k);
    case kSrcParent: return c.m_pParent;
    case kSrcLastChild: return LastChild(c);
    case kSrcChild:
      return FindChildChara(c.m_BackRefs, cCharaBase::kParentSlot, k.Param(2), k.Param(3), FilterOf(c, k, false));
    default:
      if (source >= kSrcSlot1 && source <= kSrcSlot4) return CheckedAt(c.m_Targets, source - kSrcSlot1);
      return nullptr;
  }
}

// ---- ステータスの操作2 ----

enum Status2 {
  kSt2Vanish = 0,
  kSt2Transparent,
  kSt2FixedFacing,
  kSt2Flying,
  kSt2Invincible,
  kSt2Giant,
  kSt2ScrollSync
};
constexpr int kOwnerSystem = 5;

void SetStageAutoScroll(World& world, int axis, int on) {
  cStage* stage = world.m_Sources.pStage;
  if (!stage) return;
  if (axis == 0) {
    stage->bAutoScrollX = on;
    world.ScrollX.SetAutoScroll(on, stage->nAutoScrollSpeedX, world.m_dStepFactor);
  } else if (axis == 1) {
    stage->bAutoScrollY = on;
    world.ScrollY.SetAutoScroll(on, stage->nAutoScrollSpeedY, world.m_dStepFactor);
  }
}

// 飛行 and the rebuilt parts go to player 1 whichever player character Q is.
void SetCharaStatus2(FlowEngine& engine, cCharaBase& c, cCharaBase& q, int status, std::int32_t v) {
  World& world = engine.Host();
  const auto byte = static_cast<std::int8_t>(v);
  switch (status) {
    case kSt2Vanish:
      VanishCharacter(q);
      if (&q != &c) engine.RequestDeadCheck();
      break;
    case kSt2Transparent: q.m_Def.bTransparent = byte; break;
    case kSt2FixedFacing: q.m_Def.bFixedFacing = byte; break;
    case kSt2Flying:
      if (IsPlayer(q)) world.Hero().SetFlying(v, 1);
      break;
    case kSt2Invincible: q.m_Def.nInvincible = byte; break;
    case kSt2Giant:
      q.SetGiantScale(v, q.m_Def.nGiantScale);
      q.m_Def.nGiantScale = byte;
      if (IsPlayer(q)) world.Hero().BuildParts();
      break;
    case kSt2ScrollSync:
      q.m_Def.bScrollSync = byte;
      q.bScrollSync = v & 0xFF;
      break;
    default: break;
  }
}

// ---- 消滅 ----

constexpr int kOwnedShot = 4;  // the shot-reference kind of a shot the character owns

enum VanishWhat { kVanCharas = 0, kVanShots, kVanDescendants, kVanOwnShots, kVanAllShots, kVanDescendantShots };

void VanishTeam(FlowEngine& engine, cCharaBase& c, int team, bool onScreenOnly) {
  const std::list<cCharaBase*>* list = GroupList(engine.Host().m_CharaGroups, team);
  if (!list) return;
  for (cCharaBase* x : *list) {
    if (!x || (onScreenOnly && !x->bOnScreen) || !x->bPresent) continue;
    VanishCharacter(*x);
    if (x != &c) engine.RequestDeadCheck();
  }
}

// Every matching shot goes: they are collected first, since erasing one
// takes it out of the list being walked.
void VanishShotGroup(World& world, int group, bool onScreenOnly) {
  const std::list<cShot*>* list = GroupList(world.m_ShotGroups, group);
  if (!list) return;
  std::vector<cShot*> matching;
  for (cShot* s : *list)
    if (s && (!onScreenOnly || s->bOnScreen) && s->bPresent) matching.push_back(s);
  for (cShot* s : matching) {
    if (world.m_bInContactPass)
      s->bErased = 1;
    else
      DestroyShot(world, s);
  }
}

// ---- アイテムの取得 ----

// The item list at that palette and number; null for a palette that is
// not there. The list runs on the palette's own definition, so what its
// commands change in themselves stays for the next get. A bad number is
// reported and the first item's list runs from spare: the accessor's one
// stand-in element would be replaced under a nested get's feet.
std::vector<cFlowCommand>* PaletteItemCommands(World& world, int palette, int number,
                                               std::vector<cFlowCommand>& spare) {
  std::vector<cItemDef>* items = nullptr;
  if (palette == 0 && world.m_Sources.pCommonPalette)
    items = &const_cast<cCommonPalette*>(world.m_Sources.pCommonPalette)->vecItems;
  else if (palette == 1 && world.m_Sources.pStage)
    items = &world.m_Sources.pStage->vecPaletteItems;
  if (!items) return nullptr;
  if (number >= 0 && static_cast<std::size_t>(number) < items->size())
    return &(*items)[static_cast<std::size_t>(number)].vecCommands;
  spare = CheckedAt(*items, number).vecCommands;
  return &spare;
}

// The nesting of one chain of item gets (a list that gets itself, directly
// or through others). A chain that reaches the limit writes one line and
// runs nothing more until its outermost get returns: a list that gets
// itself twice would otherwise take 2^1000 calls.
class ItemGetNesting {
 public:
  explicit ItemGetNesting(FlowEngine& engine) : m_Chain(engine.ItemGets()) { ++m_Chain.nDepth; }
  ~ItemGetNesting() {
    if (--m_Chain.nDepth == 0) m_Chain.bTripped = false;
  }
  ItemGetNesting(const ItemGetNesting&) = delete;
  ItemGetNesting& operator=(const ItemGetNesting&) = delete;
  bool Stopped() const {
    if (m_Chain.bTripped) return true;
    if (m_Chain.nDepth <= kItemGetDepthLimit) return false;
    ErrorLogPrint("item get nested deeper than %d: not run", kItemGetDepthLimit);
    m_Chain.bTripped = true;
    return true;
  }

 private:
  FlowEngine::ItemGetChain& m_Chain;
};

// ---- the tables ----

constexpr CmdExec CmdWarp = CmdSlot<ExecCmdWarp>;
constexpr ItemCmdExec ItemCmdWarp = ItemSlot<ExecCmdWarp>;
constexpr CmdExec CmdSetTarget = CmdSlot<ExecCmdSetTarget>;
constexpr ItemCmdExec ItemCmdSetTarget = ItemSlot<ExecCmdSetTarget>;
constexpr CmdExec CmdStatus2 = CmdSlot<ExecCmdStatus2>;
constexpr ItemCmdExec ItemCmdStatus2 = ItemSlot<ExecCmdStatus2>;
constexpr CmdExec CmdVanish = CmdSlot<ExecCmdVanish>;
constexpr ItemCmdExec ItemCmdVanish = ItemSlot<ExecCmdVanish>;
constexpr CmdExec CmdGetItem = CmdSlot<ExecCmdGetItem>;
constexpr ItemCmdExec ItemCmdGetItem = ItemSlot<ExecCmdGetItem>;

constexpr CommandSlot kSlots[] = {
    {kCmdWarp, CmdWarp, ItemCmdWarp},          {kCmdSetTarget, CmdSetTarget, ItemCmdSetTarget},
    {kCmdStatus2, CmdStatus2, ItemCmdStatus2}, {kCmdVanish, CmdVanish, ItemCmdVanish},
    {kCmdGetItem, CmdGetItem, ItemCmdGetItem},
};

}  // namespace

void AddWarpCommands(CmdTable& table) { AddCommandSlots(table, kSlots); }

void AddWarpItemCommands(ItemCmdTable& table) { AddItemCommandSlots(table, kSlots); }

void ExecCmdWarp(FlowEngine& engine, cCharaBase& c, const cFlowCommand& command) {
  if (!command.pMove) return;
  World& world = engine.Host();
  const cEdMove& b = *command.pMove;
  ClearDrawHolds(c);
  const double saved[4] = {c.dX, c.dY, c.dX2, c.dY2};
  const double d = WrapMul(b.nDistance + b.nDistanceAdd * c.nClone, kHalfCell);
  if (b.nSpecMode == kByDirection) {
    WarpByDirection(engine, c, b, d);
  } else if (b.nSpecMode >= kFromTarget1 && b.nSpecMode <= kFromTarget4) {
    const cCharaBase* t = CheckedAt(c.m_Targets, b.nSpecMode - kFromTarget1);
    if (!t) return;
    WarpFromTarget(engine, c, *t, b, d);
  } else if (b.nSpecMode == kToPoint) {
    WarpToPoint(world, c, b);
  }
  c.UpdateHitRect();
  if (!c.IsInsideStage(0) || world.IsBlockedAt(c)) {
    c.dX = saved[0], c.dY = saved[1], c.dX2 = saved[2], c.dY2 = saved[3];
    c.ProbeMapY();
    c.ProbeMapX();
    c.UpdateHitRect();
  } else if (!c.bFlying) {
    c.dVY = 0;
  }
  // A point on the screen: drawn exactly there for the rest of the frame.
  if (b.nSpecMode == kToPoint && b.nCoordMode == kScreen) {
    c.m_MoveState[kHoldX] = c.m_MoveState[kHoldY] = 1;
    c.m_MoveState[kHeldScreenX] = c.geom.nScrX1;
    c.m_MoveState[kHeldScreenY] = c.geom.nScrY1;
  }
}

void ExecCmdSetTarget(FlowEngine& engine, cCharaBase& c, const cFlowCommand& command) {
  const int whenNone = command.Param(15);
  if (whenNone != 0 && whenNone != 1) return;
  cCharaBase* found = TargetFrom(engine.Host(), c, command);
  c.SetTargetSlot(command.Param(0), found, whenNone == 0 ? 1 : 0);
}

void ExecCmdStatus2(FlowEngine& engine, cCharaBase& c, const cFlowCommand& command) {
  const int owner = command.Param(0);
  const int status = command.Param(1);
  const std::int32_t value = command.Param(2);
  if (owner == kOwnerSystem) {
    SetStageAutoScroll(engine.Host(), status, value);
    return;
  }
  cCharaBase* q = &c;
  if (owner >= 1 && owner <= cCharaBase::kTargetSlots) q = CheckedAt(c.m_Targets, owner - 1);
  if (q) SetCharaStatus2(engine, c, *q, status, value);
}

void ExecCmdVanish(FlowEngine& engine, cCharaBase& c, const cFlowCommand& command) {
  World& world = engine.Host();
  const bool onScreenOnly = command.Param(2) == 0;
  switch (command.Param(0)) {
    case kVanCharas: VanishTeam(engine, c, command.Param(1), onScreenOnly); break;
    case kVanShots: VanishShotGroup(world, command.Param(1), onScreenOnly); break;
    case kVanDescendants: VanishDescendants(engine, c, 0, false); break;
    case kVanOwnShots: VanishOwnShots(world, c); break;
    case kVanAllShots:
      VanishOwnShots(world, c);
      VanishDescendants(engine, c, 0, true);
      break;
    case kVanDescendantShots: VanishDescendants(engine, c, 0, true); break;
    default: break;
  }
}

void ExecCmdGetItem(FlowEngine& engine, cCharaBase&, const cFlowCommand& command) {
  World& world = engine.Host();
  cPlayer* hero = Hero(world);
  if (!hero) return;
  ItemGetNesting nesting(engine);
  if (nesting.Stopped()) return;
  std::vector<cFlowCommand> spare;
  std::vector<cFlowCommand>* commands = PaletteItemCommands(world, command.Param(0), command.Param(1), spare);
  if (!commands) return;
  ExecContextGuard guard(engine);
  world.nStageEndRequest = hero->RunItemCommands(*commands);
}

void VanishCharacter(cCharaBase& chara) {
  if (dynamic_cast<cChara*>(&chara))
    chara.m_bVanish = 1;
  else if (IsPlayer(chara))
    chara.m_nHp = 0;
}

void VanishDescendants(FlowEngine& engine, cCharaBase& x, int depth, bool withShots) {
  if (depth > kVanishDepthLimit) return;
  World& world = engine.Host();
  // By index: the walk below changes shot references, never this list.
  for (std::size_t i = 0; i < x.m_BackRefs.size(); ++i) {
    const CharaRefPair pair = x.m_BackRefs[i];
    cCharaBase* y = pair.pReferrer;
    if (pair.nSlot != cCharaBase::kParentSlot || !y || !y->bPresent) continue;
    if (withShots) VanishOwnShots(world, *y);
    VanishDescendants(engine, *y, depth + 1, withShots);
    VanishCharacter(*y);
    if (y != &x) engine.RequestDeadCheck();
  }
}

void VanishOwnShots(World& world, cCharaBase& x) {
  std::vector<ShotRefPair>& refs = x.m_ShotRefs;
  std::size_t i = 0;
  while (i < refs.size()) {
    cShot* s = refs[i].pShot;
    if (refs[i].nKind != kOwnedShot || !s || !s->bPresent) {
      ++i;
      continue;
    }
    if (world.m_bInContactPass) {
      s->bErased = 1;
      ++i;
      continue;
    }
    refs.erase(refs.begin() + static_cast<std::ptrdiff_t>(i));
    const std::size_t left = refs.size();
    DestroyShot(world, s);
    // Erasing the shot may have unlinked other pairs of this list.
    if (refs.size() != left) i = 0;
  }
}
