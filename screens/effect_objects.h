// The play scene's effect objects (one animated strip of a database effect
// played at a stage position, from the effect command or where a hit landed)
// and picture objects (one picture image shown at a stage or screen
// position, for a while or until taken away). Both read the current world's
// scroll; the scene keeps them in its lists and draws them.
#pragma once

#include <cstdint>

#include "gfx/surface.h"
#include "world/game_object.h"

struct cDblRect;

class cEffectObj {
 public:
  std::int16_t nNumber = 0;  // the database's effect list
  double dX = 0, dY = 0;     // stage dots, top-left corner
  std::int32_t nWidth = 0, nHeight = 0;
  std::int32_t bStretch = 0;
  cAnimePlayer anime;
  std::int32_t bAlwaysAdvance = 0;  // runs on while the game is frozen

  // A number outside the effect list is reported (the window is asked to
  // close) and effect 0 is played instead.
  cEffectObj(int number, double x, double y, int width, int height, int alwaysAdvance);
  // Centred on the overlap of the two rectangles (a rectangle at the stage
  // origin when they do not meet), grown by the giant scale when the effect
  // allows it, and shaken by up to 4 x scale dots each way: two draws of the
  // world's generator, x first.
  static cEffectObj CreateAtHit(int number, const cDblRect& a, const cDblRect& b, int scale);
  // The player holds the effect's animation alone, restarted.
  void Setup(int number);
  // 1 when the effect is over (its animation finished, or it has no frames).
  // Frozen, the animation stands unless it always advances.
  int Draw(DDSURFACEDATA& surface, int frozen);

 private:
  cEffectObj() = default;
};

class cPictureObj {
 public:
  static constexpr int kTimed = 2;  // the duration mode that counts frames down

  std::int16_t nNumber = 0;  // the database's picture list
  double dX = 0, dY = 0;     // stage dots
  std::int32_t nWidth = 0, nHeight = 0;
  std::int32_t bStretch = 0;  // the size setting is not 100 %
  std::int32_t nLayer = 0;    // 0 behind the block map, 1 over the front layers
  std::int32_t nDurationMode = 0;
  std::int32_t nFramesLeft = 0;
  std::int32_t bCountWhileFrozen = 0;
  std::int32_t bScreenFixed = 0;
  std::int32_t bLatched = 0;
  std::int32_t nLatchedX = 0, nLatchedY = 0;  // screen dots
  // A later picture command with the same number replaces this picture.
  std::int32_t bNumbered = 0;
  std::int32_t nPictureNumber = 0;

  // A screen-fixed picture keeps the screen position it has now.
  void Init(int number, double x, double y, int width, int height, int screenFixed, int layer, int sizePercent,
            int durationMode, int frames, int countWhileFrozen, int numbered, int pictureNumber);
  // 1 when a timed picture's frames have run out (it is not drawn then).
  // Frozen, the time runs only with the count-while-frozen flag.
  int Draw(DDSURFACEDATA& surface, DDSURFACEDATA& image, int frozen);
};
