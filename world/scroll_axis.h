// The two scroll axes of the play scene (which part of the world the
// 640 x 480 view shows, how far it may scroll and how fast it scrolls by
// itself), rectangle records and the other small world operations.
#pragma once

#include <cstdint>
#include <vector>

#include "world/cell_size.h"

class cCharaBase;
class World;

class cScrollAxis {
 public:
  double dPos = 0;            // world coordinate of the view's left or top edge
  std::int32_t bAtLimit = 0;  // the last clamp found the view at a limit
  std::int32_t nAxis = 0;     // 0 horizontal, 1 vertical
  std::int32_t nView = 0;     // 640 or 480
  std::int32_t nMin = 0;      // smallest dPos
  std::int32_t nMax = 0;      // largest view end
  std::int32_t nBase = 0;     // margin in dots
  std::int32_t nDefaultEnd = 0;
  std::int32_t nMargin = 0;  // margin in blocks
  std::int32_t nExtent = 0;  // 640 + the stage's extra length (both axes)
  std::int32_t nSize = 0;    // map size in blocks, both margins included
  std::int32_t nPitch = 0;   // horizontal: row pitch of the map; vertical: row count
  std::int32_t nPitch_Shift = 0;
  double dSpeed = 0;  // automatic scroll per sub-step
  std::int32_t bAuto = 0;

  static constexpr std::int32_t kMarginBlocks = 10;

  void Clamp();
  // Once per sub-step.
  void Advance();
  // speed in tenths of a dot per frame; stepFactor = sub-steps per frame.
  int SetAutoScroll(int on, int speed, double stepFactor);
  // Columns (rows) a to b inclusive are scrollable when both are used.
  void SetLimits(int a, int b, int useMin, int useMax);
  // The scroll speed as objects see it: 0 while the axis is at its limit.
  double MovingSpeed() const { return bAtLimit ? 0.0 : dSpeed; }
  bool IsMoving() const { return MovingSpeed() != 0.0; }
  // Map extent in dots, both margins included.
  std::int32_t MapDots() const { return nSize * kCell; }
  // The stage's own extent: [nBase, StageEnd()).
  std::int32_t StageEnd() const { return nSize * kCell - nBase; }
  // One axis of a stage: sizeBlocks the stage's width (height) in blocks,
  // extra its extra length in dots.
  void Setup(int axis, int sizeBlocks, int extra);
};

struct cDblRect {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // Edges included.
  static bool Overlaps(const cDblRect& a, const cDblRect& b) {
    return a.x1 <= b.x2 && a.x2 >= b.x1 && a.y1 <= b.y2 && a.y2 >= b.y1;
  }
  void Clear() { *this = cDblRect{}; }
  bool operator==(const cDblRect&) const = default;
};

// The play scene's pending modal wait.
struct cWaitRequest {
  enum { kMessage = 1, kEffect = 2, kPicture = 3, kStageTally = 4 };
  std::int32_t nKind = 0;
  std::int32_t nDelay = 0;
  std::int32_t nWaitKey = 0;
  std::int32_t nFrames = 0;
  std::int32_t nFifth = 0;
  void Set(int kind, int waitKey, int frames, int flag);
};

// The player with that key (in player order), else the stage character
// with it, else null.
cCharaBase* FindCharaByKey(World& world, int key);

// Releases a vector's storage.
template <class T>
void VectorFree(std::vector<T>& v) {
  std::vector<T>().swap(v);
}
