// The colour cycling of every drawn frame: in 8-bit DirectDraw the palette
// entries 208..239 rotate in groups of four; in Direct3D a table of nine
// pulsing colours, which the character drawing uses for the invincible colour.
#pragma once

#include <array>

#include "data/system_data.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win/wintypes.h"

struct AnimatedColor {
  DWORD dwColor = 0;  // ARGB
  D3DTEXTUREOP dwColorOp = 0;
};

class cPaletteAnimation {
 public:
  static constexpr int kEntries = 9;  // entries 1..9

  // One step. `savedPalette` is the palette the 8-bit rotation turns and
  // shows; `system` gives the switch and the speed.
  void Step(std::array<PALETTEENTRY, 256>& savedPalette, const cSystemData& system);
  // Entry 1..9 of the table (entry 0 and others: all zero).
  const AnimatedColor& Entry(int n) const;

 private:
  struct Channel {
    int nValue = 0;
    int nDirection = 0;  // 0 rising
  };
  void StepDirectDraw(std::array<PALETTEENTRY, 256>& savedPalette, const cSystemData& system);
  void StepDirect3D(int speed);

  std::array<Channel, kEntries> m_Channels{};
  int m_nColorKind = 0;  // channel 9: 0 red, 1 green, 2 blue, 3 yellow
  int m_nFrameCounter = 0;
  std::array<AnimatedColor, kEntries + 1> m_Table{};
};

extern cPaletteAnimation g_PaletteAnimation;

// The step of the frame, with the system data.
void AnimatePaletteColors(std::array<PALETTEENTRY, 256>& savedPalette);
