// The screen effect that transforms the whole finished play picture for a
// while (move, shake, split, wave, blink, rotate, circle, zoom, lens,
// mosaic) and the colour overlay that tints it toward a colour. The play
// scene holds one of each; flow commands start them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "data/resource_records.h"
#include "gfx/surface.h"

class cDatabase;
class cFlowCommand;

constexpr int kScreenEffectKinds = 14;

// The running screen effect, or one of the two steps prepared per
// definition at database load that a start copies.
struct cScreenEffectStep {
  // Stored size in the 32-bit layout: the 16-bit number, the definition
  // pointer, three ints, three doubles, two ints, the time-mode block.
  static constexpr int kStoredSize = 80;
  std::int16_t nNumber = 0;  // 0 none runs
  const cScrEffectDef* pDef = nullptr;
  std::int32_t nMode = 0;  // 0 forward, 1 reverse, 2 round trip
  std::int32_t bLoop = 0;
  std::int32_t bReversed = 0;  // running the reversed preparation
  double dCurrent = 0;
  double dOffset = 0;  // the shake's displacement
  double dSpeed = 0;   // per frame
  // Per kind: move the x and y shift; shake the direction; wave the phase
  // in degrees; blink the frame counter and the shown flag.
  std::int32_t nState1 = 0;
  std::int32_t nState2 = 0;
  // Start = end: the step only counts its time.
  std::int32_t bTimeMode = 0;
  double dAccum = 0;
  std::int32_t nTimeDuration = 0;  // 1/10 s
  bool operator==(const cScreenEffectStep&) const = default;

  // Prepared step of definition n from the database's list, or from its
  // reversed copy (whose start and end values it swaps in place).
  void Prepare(int n, int reversed);
  void Prepare(int n, int reversed, cDatabase& db);
  // Everything but the number, mode, loop and reversed flags.
  void CopyPrepared(const cScreenEffectStep& prepared);
  // From the prepared steps; number 0 stops the effect.
  void Start(int number, int mode, int loop);
  // The run begins again; a round trip turns round first.
  void Restart();
  // One frame toward `end`; 1 when the effect has ended.
  int Advance(int start, int end, double speed);
  // Parameter i of the definition: 0 the duration, 1-4 P, Q, R, S (0 without one).
  int Param(int i) const { return pDef ? pDef->anParams[i] : 0; }
  int Duration() const { return Param(0); }
};

// The prepared steps, one per screen-effect definition.
extern std::vector<cScreenEffectStep> g_ScrEffectSteps;
extern std::vector<cScreenEffectStep> g_ScrEffectStepsRev;
// Both from g_Database, once at database load, after its reversed copies
// were made.
void BuildScrEffectSteps();

// What an effect draws on: the 640 x 480 screen, the work surfaces it
// copies the picture into, player 1's screen centre and the background
// layers the blink redraws.
struct ScreenEffectCanvas {
  DDSURFACEDATA* pScreen = nullptr;
  DDSURFACEDATA* pWork = nullptr;        // kinds 1-8 and 10
  DDSURFACEDATA* pWorkSystem = nullptr;  // kinds 9, 12 and 13
  DDSURFACEDATA* pZoom = nullptr;        // kind 11
  int nCentreX = 320;
  int nCentreY = 240;
  std::function<void()> redrawBackground;
};

// One kind's frame: the transformed picture drawn, then (not frozen) the
// step advanced; nonzero when the effect has ended.
using tScreenEffectFunc = int (*)(cScreenEffectStep& step, ScreenEffectCanvas& canvas, int frozen);
extern const std::array<tScreenEffectFunc, kScreenEffectKinds> g_ScreenEffectTable;

int ScreenEffectNone(cScreenEffectStep& step, ScreenEffectCanvas& canvas, int frozen);
int ScreenEffectMove(cScreenEffectStep& step, ScreenEffectCanvas& canvas, int frozen);
int ScreenEffectShakeX(cScreenEffectStep& step, ScreenEffectCanvas& canvas, int frozen);
int ScreenEffectShakeY(cScreenEffectStep& step, ScreenEffectCanvas& canvas, int frozen);
int ScreenEffectSplitX(cScreenEffectStep& step, ScreenEffectCanvas& canvas, int frozen);
int ScreenEffectSplitY(cScreenEffectStep& step, ScreenEffectCanvas& canvas, int frozen);
int ScreenEffectWaveX(cScreenEffectStep& step, ScreenEffectCanvas& canvas, int frozen);
int ScreenEffectWaveY(cScreenEffectStep& step, ScreenEffectCanvas& canvas, int frozen);
int ScreenEffectBlink(cScreenEffectStep& step, ScreenEffectCanvas& canvas, int frozen);
int ScreenEffectRotate(cScreenEffectStep& step, ScreenEffectCanvas& canvas, int frozen);
int ScreenEffectCircle(cScreenEffectStep& step, ScreenEffectCanvas& canvas, int frozen);
int ScreenEffectZoom(cScreenEffectStep& step, ScreenEffectCanvas& canvas, int frozen);
int ScreenEffectLens(cScreenEffectStep& step, ScreenEffectCanvas& canvas, int frozen);
int ScreenEffectMosaic(cScreenEffectStep& step, ScreenEffectCanvas& canvas, int frozen);

// The running effect's frame by its definition's kind in `db`; at its end
// the step stops and the drawing leaves the virtual back buffer.
void RunScreenEffect(cScreenEffectStep& step, ScreenEffectCanvas& canvas, int frozen, const cDatabase& db);

// The colour overlay over the whole picture.
struct cColorOverlay {
  std::int32_t bApplied = 0;
  BYTE byRed = 0, byGreen = 0, byBlue = 0;
  std::int32_t nStrength = 0;  // percent
  std::int32_t bReturn = 0;
  std::int32_t nFrames = 0;
  std::int32_t bFlash = 0;
  std::int32_t nRepeat = 0;
  std::int32_t bActive = 0;
  std::int32_t nCounter = 0;
  std::int32_t nRepeatCounter = 0;
  std::int32_t nLevel = 0;  // 255 leaves the picture, 0 is the full colour
  BYTE byPrevRed = 0, byPrevGreen = 0, byPrevBlue = 0;
  std::int32_t nPrevStrength = 0;
  std::int32_t nPrevLevel = 255;
  bool operator==(const cColorOverlay&) const = default;

  // The colour command's eight parameters: red, green, blue, strength,
  // return flag, duration (1/10 s), flash flag, repeat count.
  void Start(const cFlowCommand& command);
  void Start(const std::vector<std::int32_t>& params);
  // One frame drawn over `screen` and (not frozen) advanced.
  void Draw(DDSURFACEDATA& screen, int frozen);

 private:
  int LevelNow() const;
  void DrawDirect3D(DDSURFACEDATA& screen, int frozen);
  void DrawPaletteForm(int frozen);
};
