/*
 * Keeps a scroll axis's view within its limits and looks up characters by key. Setup must precede
 * SetLimits, which builds on the base and default end stored there. Advance then moves the view
 * and clamps it, refreshing the limit flag that MovingSpeed reads.
 */
#include "world/scroll_axis.h"

#include <algorithm>
#include <bit>

#include "platform/video/screen_geometry.h"
#include "world/world.h"

void cScrollAxis::Clamp() {
  if (nMin > dPos) {
    dPos = nMin;
    bAtLimit = 1;
    return;
  }
  // Strict, so a view end touching nMax counts as at the limit, while dPos equal to nMin does not.
  if (dPos + nView < nMax) {
    bAtLimit = 0;
    return;
  }
  // A view larger than the scroll range sticks to nMin.
  dPos = nMax - nView;
  if (nMin > dPos) dPos = nMin;
  bAtLimit = 1;
}

void cScrollAxis::Advance() {
  dPos += dSpeed;
  Clamp();
}

int cScrollAxis::SetAutoScroll(int on, int speed, double stepFactor) {
  if (on) {
    bAuto = 1;
    // Speed 30 with 2 sub-steps per frame gives 1.5 dots per sub-step.
    dSpeed = speed * 0.1 / stepFactor;
  } else {
    dSpeed = 0;
    bAuto = 0;
  }
  return 0;
}

void cScrollAxis::SetLimits(int a, int b, int useMin, int useMax) {
  nMin = useMin ? nBase + a * kCell : nBase;
  // Column b is inclusive, hence the extra cell; the max keeps nMax from falling below nMin.
  nMax = useMax ? std::max(nBase + b * kCell + kCell, nMin) : nDefaultEnd;
}

void cScrollAxis::Setup(int axis, int sizeBlocks, int extra) {
  nAxis = axis;
  nView = axis == 0 ? kScreenWidth : kScreenHeight;
  nMargin = kMarginBlocks;
  nBase = kMarginBlocks * kCell;
  nSize = sizeBlocks + 2 * kMarginBlocks;
  nDefaultEnd = std::max(0, (sizeBlocks + kMarginBlocks) * kCell);
  // The stage's width and height alike start from 640.
  nExtent = 640 + extra;
  if (axis == 0) {
    // The smallest power of two above w + 19.
    const int last = std::max(0, sizeBlocks + 2 * kMarginBlocks - 1);
    // Taking bit_width of size minus one keeps exact powers: 64 columns give pitch 64, not 128.
    nPitch_Shift = static_cast<int>(std::bit_width(static_cast<unsigned>(last)));
    nPitch = 1 << nPitch_Shift;
  } else {
    nPitch = nSize;
    nPitch_Shift = 0;
  }
  dSpeed = 0;
  bAuto = 0;
  // Both flags 0 open the whole stage; dPos stays unclamped until the next Clamp.
  SetLimits(0, 0, 0, 0);
}

void cWaitRequest::Set(int kind, int waitKey, int frames, int flag) {
  nKind = kind;
  nWaitKey = waitKey;
  nFrames = frames;
  nFifth = 0;
  nDelay = waitKey != 0 && kind == kMessage && flag == 0 ? 10 : 0;
}

cCharaBase* FindCharaByKey(World& world, int key) {
  for (cPlayer& p : world.Players)
    if (p.nKey == key) return &p;
  for (cChara& c : world.CharaList)
    if (c.nKey == key) return &c;
  return nullptr;
}
