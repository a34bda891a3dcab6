/*
 * Works out where the objects of a volley start and how they travel, then puts shots, blocks,
 * characters or items into the world. An entry such as FireVolleys fills one cShotSpawn with size,
 * direction code, speed and offsets; the chosen formation has an origin function write origin,
 * steps and velocity back into it. VolleyOut then hands each object to the emit callback, which
 * for FireShot and the summons is SpawnFromVolley, until the cap is reached. The order matters:
 * rectangles are refreshed before origins read them, and a plain aimed angle needs its origin
 * first. Random spreads draw from the world's generator.
 */
#include "world/fire.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numbers>
#include <optional>
#include <vector>

#include "core/checked_access.h"
#include "core/log.h"
#include "core/numeric.h"
#include "data/common_palette.h"
#include "data/stage.h"
#include "platform/video/screen_geometry.h"
#include "world/flow_run.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kK = 0.7071067811865476;  // 1 / sqrt(2)
// Codes 2, 3, 6 and 7 travel left, right, up and down, 8 to 11 along the diagonals; 0, 1, 4 and 5
// have no travel. Tables indexed by code need this many entries.
constexpr int kCodes = 12;

double Rad(double degrees) { return degrees * kPi / 180; }
int Trunc(double value) { return DoubleToInt32(value); }
// Integer formulas that data can push past 32 bits wrap as the machine did.
int Wrap(std::int64_t value) { return static_cast<std::int32_t>(value); }
bool InTable(int code) { return code >= 0 && code < kCodes; }

// Angles are in degrees with 0 to the left, 90 up, 180 right and 270 down, the way
// SetAngleVelocity reads them. Codes without a travel read 0.
constexpr double kAngle[kCodes] = {0, 0, 0, 180, 0, 0, 90, 270, 45, 315, 135, 225};

// The travel of each code, per unit of speed; bSet 0 where a code has none.
struct Unit {
  bool bSet;
  double dX, dY;
};
// Screen y grows downwards, so up is -1. Diagonals are scaled by kK to keep the same speed as the
// straight codes.
constexpr Unit kUnit[kCodes] = {{false, 0, 0},    {false, 0, 0},   {true, -1, 0},   {true, 1, 0},
                                {false, 0, 0},    {false, 0, 0},   {true, 0, -1},   {true, 0, 1},
                                {true, -kK, -kK}, {true, -kK, kK}, {true, kK, -kK}, {true, kK, kK}};

// Direction option -> code, facing right / facing left (option 12 reads the
// flow's input; options past the table are codes themselves).
constexpr int kOptionCode[12][2] = {{3, 2}, {2, 3}, {2, 2}, {3, 3}, {7, 6},   {6, 7},
                                    {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}, {11, 11}};
constexpr int kOptionInput = 12;

// Scaled by the speed; a zero part stays +0 whatever the sign of the speed.
double Part(double unit, double speed) { return unit == 0 ? 0.0 : unit * speed; }

void SetUnitVelocity(cShotSpawn& sp) {
  if (!InTable(sp.nDir) || !kUnit[sp.nDir].bSet) return;
  sp.dVX = Part(kUnit[sp.nDir].dX, sp.dSpeed);
  sp.dVY = Part(kUnit[sp.nDir].dY, sp.dSpeed);
}

void SetAngleVelocity(cShotSpawn& sp, double angle) {
  // The minus signs follow the angle convention: 0 gives (-speed, 0), to the left, and 90 gives
  // (0, -speed), upwards.
  sp.dVX = -std::cos(Rad(angle)) * sp.dSpeed;
  sp.dVY = -std::sin(Rad(angle)) * sp.dSpeed;
}

void AddOffsets(cShotSpawn& sp) {
  // Moves the finished origin by the clone's offsets, so it must run once per origin. RotateOrigin
  // leaves it to its caller.
  sp.nOrgX += sp.nOffX;
  sp.nOrgY += sp.nOffY;
}

void SetOrg(cShotSpawn& sp, int x, int y) {
  sp.nOrgX = x;
  sp.nOrgY = y;
}

void Place(cShotSpawn& sp, int x, int y, int stepX, int stepY) {
  SetOrg(sp, x, y);
  sp.nStepX = stepX;
  sp.nStepY = stepY;
}

// What every origin reads: a drawing rectangle on the screen (the firer's,
// or the target's for 落雷), the scroll, the object size, the count N and
// the formation gap W.
struct Frame {
  int x1, y1, x2, y2, fw, fh;
  double sx, sy;
  int tsx, tsy;
  int sw, sh;
  int n, w;
};

Frame FrameOf(World& world, const cGameObj& o, const cShotSpawn& sp, const cEdShot* block) {
  const cObjGeom& g = o.geom;
  Frame f{g.nScrX1,           g.nScrY1, g.nScrX2, g.nScrY2, g.nRectW, g.nRectH, world.ScrollX.dPos,
          world.ScrollY.dPos, 0,        0,        sp.nW,    sp.nH,    0,        0};
  f.tsx = Trunc(f.sx);
  f.tsy = Trunc(f.sy);
  // Without a block the count and the gap stay 0, which suits origins that place a single point.
  // The gap is given in units of 16 dots, so 2 means 32.
  if (block) {
    f.n = block->nCount;
    f.w = block->nFormParam[0] * 16;
  }
  return f;
}

// The corner points of the diagonal codes: left, right, up, down.
struct Anchors {
  int l, r, u, d;
};

Anchors AnchorsOf(const Frame& f) {
  // Each value is the firer's centre, moved out by kK times the two half sizes, then back by half
  // the object to its top-left corner. With x1 100, x2 131, both sizes 32 and no scroll, l is 78
  // and r is 122, so diagonal starts lie closer in than LeftOf's 69 and RightOf's 132.
  const int hw = f.fw / 2, hh = f.fh / 2, hsw = f.sw / 2, hsh = f.sh / 2;
  return {Trunc(hw + f.tsx + f.x1 + (1 - hw - hsw) * kK - hsw),
          Trunc(hw + f.tsx + f.x1 + kK * (f.x2 + hsw - hw - f.x1 + 1) - hsw),
          Trunc(f.tsy + f.y1 + hh - kK * (hh + hsh) - hsh),
          Trunc(f.tsy + f.y1 + hh + kK * (f.y2 + hsh - f.y1 - hh + 1) - hsh)};
}

// Just left of the firer / just right of it.
int LeftOf(const Frame& f) { return Trunc(f.x1 + f.sx + 1 - f.sw); }
int RightOf(const Frame& f) { return Trunc(f.sx + f.x2 + 1); }

cCharaBase* SlotChara(const cCharaBase& c, int slot) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= c.m_Targets.size()) return nullptr;
  return c.m_Targets[static_cast<std::size_t>(slot)];
}

// The angle of the plain angled variants: aimed from the origin's centre,
// or the direction's, plus the offset.
double PlainAngle(World& world, cCharaBase& firer, cEdShot& block, cShotSpawn& sp) {
  // The origin must be set before this call, because the aim is taken from it. AimAngle may also
  // rewrite sp.dSpeed, so the velocity has to be computed from sp afterwards.
  if (block.bAim) return AimAngle(world, sp.nOrgX + sp.nW / 2, sp.nOrgY + sp.nH / 2, firer, block, sp) + sp.nAngle;
  return DirectionAngle(sp.nDir) + sp.nAngle;
}

// The angle of the rotating variants: aimed from the firer's centre.
double RotateAngle(World& world, cCharaBase& firer, cEdShot& block, cShotSpawn& sp) {
  if (!block.bAim) return DirectionAngle(sp.nDir) + sp.nAngle;
  // The origin cannot be used here, since RotateOrigin needs this angle to find it. The firer's
  // centre plus the clone's offsets takes its place.
  const Frame f = FrameOf(world, firer, sp, nullptr);
  return AimAngle(world, f.tsx + f.fw / 2 + sp.nOffX + f.x1, f.tsy + f.fh / 2 + sp.nOffY + f.y1, firer, block, sp) +
         sp.nAngle;
}

// ---- output and its cap ----

class VolleyOut {
 public:
  explicit VolleyOut(const tVolleyEmit& emit) : m_Emit(emit) {}
  // False once the cap is reached; the first refusal is logged.
  bool Put(cShotSpawn& sp) {
    // The count belongs to one VolleyOut, and FireVolleys shares one among its clones, so the cap
    // holds for all of them together.
    if (m_nCount >= kVolleyObjectCap) {
      if (!m_bLogged) ErrorLogPrint("Volley cap %d", kVolleyObjectCap);
      m_bLogged = true;
      return false;
    }
    ++m_nCount;
    m_Emit(sp);
    return true;
  }

 private:
  const tVolleyEmit& m_Emit;
  int m_nCount = 0;
  bool m_bLogged = false;
};

// ---- 落雷 ----

// Per code: the signs of the row-to-row step, whether it runs diagonally,
// and for the diagonals the signs of the row step's y and of the centring.
struct ThunderCode {
  bool bSet;
  // nGX and nGY have the signs of the travel in kUnit. The objects within a row run across it: for
  // code 8, travel (-1, -1), the row step is (1, -1) and the centring goes back by (-1, 1).
  int nGX, nGY;
  bool bDiag;
  int nRowY, nCentreX, nCentreY;
};
constexpr ThunderCode kThunder[kCodes] = {
    {false, 0, 0, false, 0, 0, 0},  {false, 0, 0, false, 0, 0, 0},  {true, -1, 0, false, 0, 0, 0},
    {true, 1, 0, false, 0, 0, 0},   {false, 0, 0, false, 0, 0, 0},  {false, 0, 0, false, 0, 0, 0},
    {true, 0, -1, false, 0, 0, 0},  {true, 0, 1, false, 0, 0, 0},   {true, -1, -1, true, -1, -1, 1},
    {true, -1, 1, true, 1, -1, -1}, {true, 1, -1, true, 1, -1, -1}, {true, 1, 1, true, -1, -1, 1}};

// Where the rows start: the screen edge behind the travel, lined up with
// the target's centre (tx, ty on the screen).
void ThunderStart(cShotSpawn& sp, const Frame& t) {
  const int tx = t.x1 + t.fw / 2, ty = t.y1 + t.fh / 2;
  const double sx = t.sx, sy = t.sy;
  const int sw = t.sw, sh = t.sh;
  switch (sp.nDir) {
    case 2:
    case 3:
      sp.nOrgX = sp.nDir == 2 ? Trunc(sx + kScreenWidth - sw) : t.tsx;
      sp.nOrgY = t.tsy + t.fh / 2 + t.y1 - sh / 2;
      break;
    case 6:
    case 7:
      sp.nOrgX = t.tsx + t.fw / 2 + t.x1 - sw / 2;
      sp.nOrgY = sp.nDir == 6 ? Trunc(sy + kScreenHeight - sh) : t.tsy;
      break;
    case 8: {
      const int h = kScreenWidth - tx, i = kScreenHeight - ty;
      // Follows the diagonal back from the target to the edge it reaches first. For a target
      // centre 100 dots from the right edge and 150 from the bottom, the object starts at the
      // right edge with its bottom 100 dots below that centre. The other diagonals work the same
      // way with their own edges.
      if (h < i)
        SetOrg(sp, Trunc(sx + kScreenWidth - sw), Trunc(sy + ty + h - sh));
      else
        SetOrg(sp, Trunc(sx + tx + i - sw), Trunc(sy + kScreenHeight - sh));
      break;
    }
    case 9: {
      const int g = kScreenWidth - tx, h = ty;
      if (g < h)
        SetOrg(sp, Trunc(sx + kScreenWidth - sw), Trunc(sy + ty - g));
      else
        SetOrg(sp, Trunc(sx + tx + h - sw), Trunc(sy));
      break;
    }
    case 10: {
      const int fx = tx, e = kScreenHeight - ty;
      if (fx < e)
        SetOrg(sp, Trunc(sx), Trunc(sy + ty + fx - sh));
      else
        SetOrg(sp, Trunc(sx + fx - e), Trunc(sy + kScreenHeight - sh));
      break;
    }
    case 11: {
      const int fx = tx, e = ty;
      if (fx < e)
        SetOrg(sp, Trunc(sx), Trunc(sy + ty - fx));
      else
        SetOrg(sp, Trunc(sx + fx - e), Trunc(sy));
      break;
    }
    default: break;
  }
}

// ---- formations ----

using tOrigin = void (*)(World&, cCharaBase&, cEdShot&, cShotSpawn&);

void PlainLine(World& w, cCharaBase& c, cEdShot& b, cShotSpawn& sp) { LineOrigin(w, c, b, sp); }
void PlainStack(World& w, cCharaBase& c, cEdShot& b, cShotSpawn& sp) { StackOrigin(w, c, b, sp); }
void PlainSpread(World& w, cCharaBase& c, cEdShot& b, cShotSpawn& sp) { SpreadOrigin(w, c, b, sp); }

void Origin(World& w, cCharaBase& firer, cEdShot& block, cShotSpawn& sp, tOrigin plain, tOrigin angled) {
  (sp.nAngle != 0 || block.bAim ? angled : plain)(w, firer, block, sp);
}

// N objects from the origin by its step, with the velocity it set.
void LineUp(cEdShot& block, cShotSpawn& sp, VolleyOut& out) {
  int x = sp.nOrgX, y = sp.nOrgY;
  for (int i = 0; i < block.nCount; ++i) {
    sp.nX = x;
    sp.nY = y;
    if (!out.Put(sp)) return;
    x += sp.nStepX;
    y += sp.nStepY;
  }
}

void StraightA(World& w, cCharaBase& firer, cEdShot& block, cShotSpawn& sp, VolleyOut& out) {
  Origin(w, firer, block, sp, PlainLine, LineOriginAngled);
  LineUp(block, sp, out);
}

void StraightB(World& w, cCharaBase& firer, cEdShot& block, cShotSpawn& sp, VolleyOut& out) {
  Origin(w, firer, block, sp, PlainStack, StackOriginAngled);
  LineUp(block, sp, out);
}

// N objects at one point, the first at `first`, each `step` degrees on.
void Fan(cEdShot& block, cShotSpawn& sp, VolleyOut& out, double first, double step) {
  double h = first;
  for (int i = 0; i < block.nCount; ++i) {
    sp.nX = sp.nOrgX;
    sp.nY = sp.nOrgY;
    // The objects start at the same point and only the velocity turns, so it must be set before
    // each Put.
    SetAngleVelocity(sp, h);
    if (!out.Put(sp)) return;
    h += step;
  }
}

void Spread(World& w, cCharaBase& firer, cEdShot& block, cShotSpawn& sp, VolleyOut& out) {
  Origin(w, firer, block, sp, PlainSpread, SpreadOriginAngled);
  const double c =
      block.bAim ? AimAngle(w, sp.nOrgX + sp.nW / 2, sp.nOrgY + sp.nH / 2, firer, block, sp) : DirectionAngle(sp.nDir);
  const int n = block.nCount;
  const double b = block.nFormParam[0];
  // Centres the fan on c. With 10 degrees between objects, 3 of them give halves 1 and the angles
  // -10, 0 and 10; 4 give halves 1.5 and -15, -5, 5 and 15.
  const double halves = n % 2 != 0 ? n / 2 : n / 2 - 0.5;
  Fan(block, sp, out, c + sp.nAngle - b * halves, b);
}

void Thunder(World& w, cCharaBase& firer, cEdShot& block, cShotSpawn& sp, VolleyOut& out) {
  cCharaBase* target = FormationTarget(w, firer, block);
  // FormationTarget gives null for an empty slot, no hero or an unknown reference, and then
  // nothing is fired.
  if (!target) return;
  if (sp.nAngle != 0)
    ThunderOriginAngled(w, *target, block, sp);
  else
    ThunderOrigin(w, *target, block, sp);
  int rowX = sp.nOrgX, rowY = sp.nOrgY;
  for (int row = 0; row < block.nCount; ++row) {
    cShotSpawn one = sp;
    int x = rowX, y = rowY;
    for (int i = 0; i < block.nFormParam[1]; ++i) {
      one.nX = x;
      one.nY = y;
      if (!out.Put(one)) return;
      x += sp.nRowStepX;
      y += sp.nRowStepY;
    }
    rowX += sp.nStepX;
    rowY += sp.nStepY;
  }
}

void Burst(World& w, cCharaBase& firer, cEdShot& block, cShotSpawn& sp, VolleyOut& out) {
  CentreOrigin(w, firer, sp);
  // Spaces the objects evenly around the circle: 8 of them are 45 degrees apart, the first along
  // the direction code plus the angle offset.
  Fan(block, sp, out, DirectionAngle(sp.nDir) + sp.nAngle, 360.0 / block.nCount);
}

void Surround(World& w, cCharaBase& firer, cEdShot& block, cShotSpawn& sp, VolleyOut& out) {
  cCharaBase* target = FormationTarget(w, firer, block);
  if (!target) return;
  const int r = block.nFormParam[0] * 16;
  CentreOrigin(w, firer, sp);
  const Frame t = FrameOf(w, *target, sp, nullptr);
  sp.nOrgX = Trunc(t.x1 + t.fw / 2 + t.sx - t.sw / 2 + sp.nOffX);
  sp.nOrgY = Trunc(t.y1 + t.fh / 2 + t.sy - t.sh / 2 + sp.nOffY);
  double u = DirectionAngle(sp.nDir) + sp.nAngle;
  const double step = 360.0 / block.nCount;
  for (int i = 0; i < block.nCount; ++i) {
    // The object sits at plus r along u and SetAngleVelocity sends it the opposite way, so the
    // ring closes on the target. At angle 0 it starts r dots to the right and travels left.
    sp.nX = Trunc(r * std::cos(Rad(u)) + 0.5) + sp.nOrgX;
    sp.nY = Trunc(r * std::sin(Rad(u)) + 0.5) + sp.nOrgY;
    SetAngleVelocity(sp, u);
    if (!out.Put(sp)) return;
    u += step;
  }
}

using tFormation = void (*)(World&, cCharaBase&, cEdShot&, cShotSpawn&, VolleyOut&);
// 直進A, 直進B, 拡散, 落雷, 爆発, 包囲.
constexpr tFormation kFormations[] = {StraightA, StraightB, Spread, Thunder, Burst, Surround};

void RunFormationInto(World& w, cCharaBase& firer, cEdShot& block, cShotSpawn& sp, VolleyOut& out) {
  const int index = block.nFormation;
  if (index < 0 || index >= static_cast<int>(std::size(kFormations))) return;
  kFormations[index](w, firer, block, sp, out);
}

// ---- entries ----

// The volley's angle offset: mirrored for a firer facing right when asked,
// then spread at random.
int VolleyAngle(World& w, const cCharaBase& firer, const cEdShot& block, int angle) {
  // 30 becomes 330, which turns a shot to the right upwards just as 30 does to the left. 0 becomes
  // 360, so Origin then takes the angled path.
  if (block.bMirrorAngle && firer.bFacingRight) angle = 360 - angle;
  // Without a spread nothing is drawn, so the world's generator stays where it is.
  if (block.nSpread != 0) angle += WorldRandomRange(w, -block.nSpread, block.nSpread);
  return angle;
}

void SetCloneOffsets(cShotSpawn& sp, const cCharaBase& firer, const cEdShot& block, int clone) {
  sp.nOffX = Trunc(block.CloneOffsetX(clone, firer.bFacingRight));
  sp.nOffY = Trunc(block.CloneOffsetY(clone, firer.bFacingRight));
}

void RefreshComputer(cCharaBase* c) {
  if (c && c->nCtrl == 1) c->UpdateHitRect();
}

// The definitions a summon picks from: palette 1 the stage's, any other the
// common palette's; none where the world has no such source.
template <class T>
const std::vector<T>& SummonDefs(World& w, const cEdShot& block, std::vector<T> cCommonPalette::*common,
                                 std::vector<T> cStage::*own) {
  static const std::vector<T> none;
  if (block.nSummonPalette != 1) return w.CommonPalette() ? w.CommonPalette()->*common : none;
  return w.m_Sources.pStage ? w.m_Sources.pStage->*own : none;
}

const std::vector<cCharaData>& CharaDefs(World& w, const cEdShot& block) {
  return SummonDefs(w, block, &cCommonPalette::vecCharas, &cStage::vecPaletteCharas);
}

const std::vector<cItemDef>& ItemDefs(World& w, const cEdShot& block) {
  return SummonDefs(w, block, &cCommonPalette::vecItems, &cStage::vecPaletteItems);
}

const std::vector<cBlockData>& BlockDefs(World& w, const cEdShot& block) {
  return SummonDefs(w, block, &cCommonPalette::vecBlocks, &cStage::vecPaletteBlocks);
}

template <class T>
const T* SummonDef(const std::vector<T>& defs, int index) {
  // The cast turns a negative index into a huge one, so one comparison refuses both ends: -1
  // becomes 4294967295.
  if (static_cast<std::uint32_t>(index) >= defs.size()) return nullptr;
  return &defs[static_cast<std::size_t>(index)];
}

// One volley of clone 0 at speed 1 for a summon of objects `size` dots wide.
void SummonVolley(World& w, int kind, int size, cCharaBase& firer, const cFlowRun& run, cEdShot& block) {
  cShotSpawn sp;
  sp.nW = sp.nH = size;
  sp.dSpeed = 1.0;
  sp.nDir = DirectionCodeFor(w, block, firer, run);
  firer.UpdateHitRect();
  SetCloneOffsets(sp, firer, block, 0);
  // Must be a named variable: VolleyOut only refers to it, and a temporary made from the lambda
  // would be gone before the formation runs.
  const tVolleyEmit emit = [&](cShotSpawn& one) { SpawnFromVolley(w, kind, one, firer, run, block); };
  VolleyOut out(emit);
  RunFormationInto(w, firer, block, sp, out);
}

void SpawnShot(World& w, cShotSpawn& sp, cCharaBase& firer, cEdShot& block) {
  cShot made;
  made.Setup(w.m_nNextShotKey, firer, kShotKindShot, block, sp);
  // The links below must point at the shot AddShot returned, not at the local one, which ends with
  // this function.
  cShot& shot = AddShot(w, made);
  ++w.m_nNextShotKey;
  const bool follows = shot.shot.nMoveType == 3 || shot.shot.nMoveType == 6;
  // Only move types 3 and 6 keep their target. Clearing it first means no link is registered below
  // with a target the shot does not follow.
  if (!follows) shot.pTarget = nullptr;
  if (shot.pTarget) cShot::AddShotLink(shot.pTarget->m_ShotRefs, {&shot, 0});
  if (shot.pOwner) cShot::AddShotLink(shot.pOwner->m_ShotRefs, {&shot, 4});
}

// The summoned character's group by the block's group option.
int SummonGroup(const cEdShot& block, const cCharaBase& firer, const cCharaData& def) {
  switch (block.nSummonSide) {
    case 1: return firer.nGroup;
    case 2: return block.nSide;
    default: return def.nGroup;
  }
}

}  // namespace

// ---- directions ----

double DirectionAngle(int code) { return InTable(code) ? kAngle[code] : 0.0; }
int DirectionAngleInt(int code) { return static_cast<int>(DirectionAngle(code)); }

namespace {

// playbackVersion 0: no replay is being played back.
int CodeForOption(const cEdShot& block, const cCharaBase& firer, const cFlowRun& run, int playbackVersion) {
  const int option = block.nDirection;
  const bool right = firer.bFacingRight != 0;
  if (option == kOptionInput) {
    std::optional<std::int32_t> playback;
    if (playbackVersion != 0) playback = playbackVersion;
    return ResolveDirection(run.nStartDir, false, right, playback);
  }
  // Options 0, 1, 4 and 5 depend on the facing: 0 gives 3 facing right and 2 facing left, 4 gives
  // 7 or 6. The other options in the table give one code for both.
  if (option >= 0 && option < kOptionInput) return kOptionCode[option][right ? 0 : 1];
  return option;
}

}  // namespace

int DirectionCodeFor(World& world, const cEdShot& block, const cCharaBase& firer, const cFlowRun& run) {
  return CodeForOption(block, firer, run, world.m_nPlaybackVersion);
}

int DirectionCodeFor(const cEdShot& block, const cCharaBase& firer, const cFlowRun& run) {
  // Usable without a world, where it acts as if no replay were playing.
  return CodeForOption(block, firer, run, HasWorld() ? GetWorld().m_nPlaybackVersion : 0);
}

int WorldRandomRange(World& world, int a, int b) {
  const std::int64_t low = std::min(a, b);
  const std::int64_t high = std::max(a, b);
  // Both ends are included and may come in either order. From -5 to 5 the span is 11, so a draw of
  // 23 leaves 1 and the result is -4. 64 bits keep the span of the full int range from
  // overflowing.
  const std::int64_t span = high - low + 1;
  return static_cast<int>(low + world.m_Rng.Next() % span);
}

// ---- origins ----

void LineOrigin(World& world, const cCharaBase& firer, const cEdShot& block, cShotSpawn& sp) {
  const Frame f = FrameOf(world, firer, sp, &block);
  const int hw = f.w / 2, hsw = f.sw / 2, hsh = f.sh / 2;
  const double xs = kK * (f.n - 1) * (hw + hsw);
  const double ys = kK * (f.n - 1) * (hw + hsh);
  const Anchors a = AnchorsOf(f);
  // Centres the row on the firer. With a 32-dot firer at y1 100, no scroll, 3 objects of 32 dots
  // and a gap of 16, this gives 52 and gapY 48: the objects start at 52, 100 and 148 around the
  // centre 116.
  const int acrossY = f.tsy + f.fh / 2 + f.y1 - (f.n - 1) * hw - f.n * hsh;
  const int acrossX = f.tsx + f.fw / 2 + f.x1 - (f.n - 1) * hw - f.n * hsw;
  const int gapX = f.w + f.sw, gapY = f.w + f.sh;
  switch (sp.nDir) {
    case 2: Place(sp, LeftOf(f), acrossY, 0, gapY); break;
    case 3: Place(sp, RightOf(f), acrossY, 0, gapY); break;
    case 6: Place(sp, acrossX, f.tsy + f.y1 - f.sh, gapX, 0); break;
    case 7: Place(sp, acrossX, f.tsy + f.y2 + 1, gapX, 0); break;
    case 8: Place(sp, Trunc(a.l - xs), Trunc(a.u + ys), gapX, -gapY); break;
    case 9: Place(sp, Trunc(a.l - xs), Trunc(a.d - ys), gapX, gapY); break;
    case 10: Place(sp, Trunc(a.r - xs), Trunc(a.u - ys), gapX, gapY); break;
    case 11: Place(sp, Trunc(a.r - xs), Trunc(a.d + ys), gapX, -gapY); break;
    default: break;
  }
  SetUnitVelocity(sp);
  AddOffsets(sp);
}

void StackOrigin(World& world, const cCharaBase& firer, const cEdShot& block, cShotSpawn& sp) {
  // 0 none, 1 the left side, 2 the right side, 3 the side the firer faces.
  static constexpr int kSide[kCodes] = {0, 0, 1, 2, 0, 0, 3, 3, 1, 1, 2, 2};
  const Frame f = FrameOf(world, firer, sp, &block);
  // The first object's bottom row lies on y2 and the next ones go up, hence the negative step.
  // With y2 131, no scroll, 32 dots and a gap of 16 they start at 100, 52 and 4.
  sp.nOrgY = f.tsy + f.y2 - f.sh + 1;
  sp.nStepX = 0;
  sp.nStepY = -(f.w + f.sh);
  int side = InTable(sp.nDir) ? kSide[sp.nDir] : 0;
  // Going up or down has no side of its own, so the facing decides.
  if (side == 3) side = firer.bFacingRight ? 2 : 1;
  if (side != 0) sp.nOrgX = side == 1 ? LeftOf(f) : RightOf(f);
  SetUnitVelocity(sp);
  AddOffsets(sp);
}

void SpreadOrigin(World& world, const cCharaBase& firer, const cEdShot& block, cShotSpawn& sp) {
  const Frame f = FrameOf(world, firer, sp, &block);
  const Anchors a = AnchorsOf(f);
  const int midY = f.tsy + f.fh / 2 + f.y1 - f.sh / 2;
  const int midX = f.tsx + f.fw / 2 + f.x1 - f.sw / 2;
  // Sets only one point, centred on the side the shots leave from or on a diagonal anchor. The
  // velocity is left to Fan, which gives each object its own.
  switch (sp.nDir) {
    case 2: SetOrg(sp, f.tsx + f.x1 - f.sw + 1, midY); break;
    case 3: SetOrg(sp, f.tsx + f.x2 + 1, midY); break;
    case 6: SetOrg(sp, midX, f.tsy + f.y1 - f.sh); break;
    case 7: SetOrg(sp, midX, f.tsy + f.y2 + 1); break;
    case 8: SetOrg(sp, a.l, a.u); break;
    case 9: SetOrg(sp, a.l, a.d); break;
    case 10: SetOrg(sp, a.r, a.u); break;
    case 11: SetOrg(sp, a.r, a.d); break;
    default: break;
  }
  AddOffsets(sp);
}

void CentreOrigin(World& world, const cCharaBase& firer, cShotSpawn& sp) {
  const Frame f = FrameOf(world, firer, sp, nullptr);
  sp.nOrgX = Trunc(f.x1 + f.fw / 2 + f.sx - f.sw / 2);
  sp.nOrgY = Trunc(f.y1 + f.fh / 2 + f.sy - f.sh / 2);
  AddOffsets(sp);
}

void RotateOrigin(World& world, const cCharaBase& firer, cShotSpawn& sp, double angle) {
  const Frame f = FrameOf(world, firer, sp, nullptr);
  const int hw = f.fw / 2, hh = f.fh / 2, hsw = f.sw / 2, hsh = f.sh / 2;
  const double r = (f.y2 + hsh - f.y1 - hh + 1) * kK;
  const double t = kK * (hsw + f.x2 - f.x1 - hw + 1);
  // The 225 makes angle 0 point left: sine and cosine are then both about -0.707. With a 32-dot
  // firer and object r and t are 22.6, so the object's centre lies 32 dots left of the firer's; at
  // 90 it lies 32 above.
  const double phi = Rad(angle + 225);
  sp.nOrgX = Trunc(f.x1 + hw + f.sx + (r * std::sin(phi) + t * std::cos(phi)) - hsw);
  sp.nOrgY = Trunc(f.y1 + hh + f.sy + (t * std::sin(phi) - r * std::cos(phi)) - hsh);
}

void ThunderOrigin(World& world, const cCharaBase& target, const cEdShot& block, cShotSpawn& sp) {
  const Frame t = FrameOf(world, target, sp, &block);
  ThunderStart(sp, t);
  if (!InTable(sp.nDir) || !kThunder[sp.nDir].bSet) {
    AddOffsets(sp);
    return;
  }
  const ThunderCode& code = kThunder[sp.nDir];
  const int gap = world.m_Compat.bCompat555 ? 0 : t.w;  // tight: the objects touch
  if (code.bDiag) {
    // Scaled by kK so that rows stay about as far apart along the diagonal as on the straight
    // codes: 48 dots become 33 on each axis.
    sp.nStepX = Trunc(code.nGX * ((t.sw + gap) * kK));
    sp.nStepY = Trunc(code.nGY * ((t.sh + gap) * kK));
  } else {
    sp.nStepX = code.nGX * (t.sw + gap);
    sp.nStepY = code.nGY * (t.sh + gap);
  }
  SetUnitVelocity(sp);
  const int perRow = block.nFormParam[1], q = block.nFormParam[2];
  if (perRow >= 2) {
    const std::int64_t c = q * 16;
    const std::int64_t e = static_cast<std::int64_t>((perRow - 1) / 2) * c;
    // f is half the distance from the first to the last object of a row. With q 2 the spacing c is
    // 32: 3 in a row give f 32, 4 give 32 + 16 = 48. One object needs no shift, as ThunderStart
    // has centred it.
    const std::int64_t f = e + (perRow % 2 != 0 ? 0 : q * 8);
    if (code.bDiag) {
      const int ck = Trunc(static_cast<double>(c) * kK), kf = Trunc(kK * static_cast<double>(f));
      sp.nRowStepX = ck;
      sp.nRowStepY = code.nRowY * ck;
      sp.nOrgX = Wrap(sp.nOrgX + static_cast<std::int64_t>(code.nCentreX) * kf);
      sp.nOrgY = Wrap(sp.nOrgY + static_cast<std::int64_t>(code.nCentreY) * kf);
    } else if (code.nGX != 0) {  // rows across a horizontal travel
      sp.nRowStepX = 0;
      sp.nRowStepY = Wrap(c);
      sp.nOrgY = Wrap(sp.nOrgY - f);
    } else {
      sp.nRowStepX = Wrap(c);
      sp.nRowStepY = 0;
      sp.nOrgX = Wrap(sp.nOrgX - f);
    }
  }
  AddOffsets(sp);
}

void LineOriginAngled(World& world, cCharaBase& firer, cEdShot& block, cShotSpawn& sp) {
  if (!block.bFormOption) {
    LineOrigin(world, firer, block, sp);
    // Only the flight turns here; the row keeps the place and steps of the direction code.
    SetAngleVelocity(sp, PlainAngle(world, firer, block, sp));
    return;
  }
  double c = RotateAngle(world, firer, block, sp);
  RotateOrigin(world, firer, sp, c);
  // Aims again from the centre of the turned origin, since the first aim was from the firer. The
  // offsets are added by hand because AddOffsets runs only at the end.
  if (block.bAim)
    c = AimAngle(world, sp.nOffX + sp.nW / 2 + sp.nOrgX, sp.nOffY + sp.nH / 2 + sp.nOrgY, firer, block, sp) + sp.nAngle;
  const Frame f = FrameOf(world, firer, sp, &block);
  const double sn = std::sin(Rad(c)), cs = std::cos(Rad(c));
  // The line runs across the travel; which way round depends on the quadrant.
  const double m = (sn >= 0) == (cs >= 0) ? 1.0 : -1.0;
  const double spanX = sn * (f.w / 2 + f.sw / 2) * (f.n - 1);
  const double spanY = cs * (f.w / 2 + f.sh / 2) * (f.n - 1);
  // Moves the first object back by half the line so that the line stays centred. At angle 0 with 3
  // objects of 32 dots and a gap of 16, spanY is 48 and nStepY -48, so they lie at 48, 0 and -48
  // from the origin.
  sp.nOrgX = Trunc(sp.nOrgX - m * spanX);
  sp.nStepX = Trunc(m * (sn * (f.w + f.sw)));
  sp.nOrgY = Trunc(m * spanY + sp.nOrgY);
  sp.nStepY = Trunc(m * (cs * (-f.w - f.sh)));
  AddOffsets(sp);
  sp.dVX = -cs * sp.dSpeed;
  sp.dVY = -sn * sp.dSpeed;
}

void StackOriginAngled(World& world, cCharaBase& firer, cEdShot& block, cShotSpawn& sp) {
  StackOrigin(world, firer, block, sp);
  SetAngleVelocity(sp, PlainAngle(world, firer, block, sp));
}

void SpreadOriginAngled(World& world, cCharaBase& firer, cEdShot& block, cShotSpawn& sp) {
  if (!block.bFormOption) {
    SpreadOrigin(world, firer, block, sp);
    return;
  }
  RotateOrigin(world, firer, sp, RotateAngle(world, firer, block, sp));
  AddOffsets(sp);
}

void ThunderOriginAngled(World& world, const cCharaBase& target, const cEdShot& block, cShotSpawn& sp) {
  ThunderOrigin(world, target, block, sp);
  SetAngleVelocity(sp, sp.nAngle + DirectionAngle(sp.nDir));
}

// ---- aiming ----

int AimAngle(World& world, int x, int y, cCharaBase& firer, cEdShot& block, cShotSpawn& spawn) {
  const cCharaBase* target = firer.m_Targets.empty() ? nullptr : CheckedAt(firer.m_Targets, block.nAimSlot);
  // Without a target the shot flies the way the firer faces: 180 is right, 0 left.
  if (!target) return firer.bFacingRight ? 180 : 0;
  const double sx = world.ScrollX.dPos, sy = world.ScrollY.dPos;
  const bool scrolling = world.ScrollX.IsMoving() || world.ScrollY.IsMoving();
  if (scrolling && !block.bScrollSync && target->bScrollSync) {
    // Ahead of a target that moves with the screen. The trial shot's set-up
    // belongs to the aim (it settles the block's scale).
    cShot trial;
    trial.Setup(world.m_nNextShotKey, firer, kShotKindShot, block, spawn);
    const double n = world.m_dStepFactor;
    const double e = (block.nSpeed + spawn.nClone * block.nSpeedAdd) * 0.1 / n;
    double vx = 0, vy = 0;
    int facing = 0;
    VelocityTowardPoint(vx, vy, facing, target, x - Trunc(sx), y - Trunc(sy), target->CentreX(), target->CentreY(), e,
                        0, 1, 0);
    // The speed e was divided by the step factor, so the length is multiplied by it again. Callers
    // must read dSpeed after this call to get the new speed.
    spawn.dSpeed = std::sqrt(vx * vx + vy * vy) * n;
    return Trunc(std::atan2(vy, vx) * 180 / kPi + 180);
  }
  const cObjGeom& t = target->geom;
  const int dy = Trunc(sy) + t.nRectH / 2 + t.nScrY1 - y;
  const int dx = Trunc(sx) + t.nRectW / 2 + t.nScrX1 - x;
  // atan2 measures from the right, so 180 is added to reach the convention of kAngle: a target
  // straight to the right gives 180, one straight above 90. The 0.5 rounds to the nearest degree.
  return Trunc(std::atan2(dy, dx) * 180 / kPi + 180 + 0.5);
}

// ---- entries ----

cCharaBase* FormationTarget(World& world, cCharaBase& firer, const cEdShot& block) {
  switch (block.nFormRef) {
    case 0: return SlotChara(firer, block.nAimSlot);
    case 1: return world.Players.empty() ? nullptr : &world.Players.front();
    case 2: return &firer;
    default: return nullptr;
  }
}

void RunFormation(World& world, cCharaBase& firer, cEdShot& block, cShotSpawn& spawn, const tVolleyEmit& emit) {
  VolleyOut out(emit);
  RunFormationInto(world, firer, block, spawn, out);
}

void FireVolleys(World& world, cCharaBase& firer, const cFlowRun& run, cEdShot& block, const tVolleyEmit& emit) {
  cShotSpawn sp;
  sp.nW = sp.nH = block.nGiantScale * 16;
  sp.nDir = DirectionCodeFor(world, block, firer, run);
  // Must come before any origin or aim reads the firer's position.
  if (firer.nCtrl == 1) firer.UpdateHitRect();
  cCharaBase* aimed = SlotChara(firer, block.nAimSlot);
  cCharaBase* followed = SlotChara(firer, block.nTargetSlot);
  RefreshComputer(aimed);
  if (followed != aimed) RefreshComputer(followed);
  sp.dSpeed = block.nSpeed * 0.1;
  sp.nAngle = VolleyAngle(world, firer, block, block.nAngleShift);
  sp.nRange = block.nRange;
  sp.nLife = block.nLife;
  VolleyOut out(emit);
  // The count is of extra clones: 0 fires one volley, 2 fires three.
  for (int i = 0; i <= block.nCloneCount; ++i) {
    sp.nClone = static_cast<std::int16_t>(i);
    SetCloneOffsets(sp, firer, block, i);
    RunFormationInto(world, firer, block, sp, out);
    // The next clone's values; the spread draws again after every volley.
    sp.dSpeed += block.nSpeedAdd * 0.1;
    // Starts again from the block's shift, so neither mirroring nor spread adds up from clone to
    // clone. It also runs after the last volley: with a spread, 3 volleys take 4 draws here, and
    // fewer would shift the random results that follow.
    sp.nAngle = VolleyAngle(world, firer, block, block.nAngleShift + (i + 1) * block.nAngleShiftAdd);
    sp.nRange += block.nRangeAdd;
    sp.nLife += block.nLifeAdd;
  }
}

void FireShot(World& world, cCharaBase& firer, const cFlowRun& run, cEdShot& block) {
  FireVolleys(world, firer, run, block,
              [&](cShotSpawn& one) { SpawnFromVolley(world, kShotKindShot, one, firer, run, block); });
}

void SummonCharaVolley(World& world, cCharaBase& firer, const cFlowRun& run, cEdShot& block) {
  const cCharaData* def = SummonDef(CharaDefs(world, block), block.nSummonNo);
  if (!def || def->nOperator != 1) return;
  SummonVolley(world, 14, def->nGiantScale * 32, firer, run, block);
}

void SummonItemVolley(World& world, cCharaBase& firer, const cFlowRun& run, cEdShot& block) {
  const cItemDef* def = SummonDef(ItemDefs(world, block), block.nSummonNo);
  if (!def) return;
  SummonVolley(world, 15, def->nGiantScale * 32, firer, run, block);
}

void SummonBlockVolley(World& world, cCharaBase& firer, const cFlowRun& run, cEdShot& block) {
  if (!SummonDef(BlockDefs(world, block), block.nSummonNo)) return;
  // Mode 2 starts each volley with an empty cell list.
  if (block.nBlockSummonMode == 2) world.m_VolleyCells.clear();
  SummonVolley(world, 13, 32, firer, run, block);
}

void SpawnFromVolley(World& world, int kind, cShotSpawn& spawn, cCharaBase& firer, const cFlowRun& /*run*/,
                     cEdShot& block) {
  const double x = spawn.nX, y = spawn.nY;
  switch (kind) {
    case kShotKindShot: SpawnShot(world, spawn, firer, block); break;
    case 13: {
      const std::vector<cBlockData>& defs = BlockDefs(world, block);
      // An empty palette is caught before CheckedAt picks an entry; the other summons do the same.
      if (!defs.empty()) world.ChangeBlock(x, y, firer.bFacingRight, block, CheckedAt(defs, block.nSummonNo));
      break;
    }
    case 14: {
      const std::vector<cCharaData>& defs = CharaDefs(world, block);
      if (defs.empty()) break;
      const cCharaData& def = CheckedAt(defs, block.nSummonNo);
      // This is the summoned character's own facing; the firer's is passed on separately and stays
      // unreversed.
      const int facing = block.bReverseFacing ? !firer.bFacingRight : firer.bFacingRight;
      world.SpawnCharacter(x, y, SummonGroup(block, firer, def), facing, firer.bFacingRight, block, def, &firer);
      break;
    }
    case 15: {
      const std::vector<cItemDef>& defs = ItemDefs(world, block);
      if (!defs.empty()) world.SpawnItem(x, y, firer.bFacingRight, block, CheckedAt(defs, block.nSummonNo));
      break;
    }
    default: break;
  }
}
