/*
 * Advances the colour cycles by one step per call, on the path of whichever graphics context
 * exists, Direct3D being tried first. The Direct3D path turns nine channel values into table
 * entries, which Entry then hands out until the next step. The DirectDraw path turns the caller's
 * palette in place and leaves the table alone.
 */
#include "screens/palette_animation.h"

#include "gfx/palette_effects.h"
#include "gfx/surface.h"
#include "screens/scene_manager.h"

cPaletteAnimation g_PaletteAnimation;

namespace {

constexpr int kRotateFirst = 208;
constexpr int kRotateGroups = 8;
constexpr int kFramesPerRotation = 6;

DWORD Argb(int red, int green, int blue) {
  // Nothing is clamped: a value above 255 would spill into the neighbouring colour, so callers
  // keep to 0..255.
  return 0xFF000000u | static_cast<DWORD>(red) << 16 | static_cast<DWORD>(green) << 8 | static_cast<DWORD>(blue);
}

// Entries 1..8: the colour of a channel value and its colour operation.
struct ColorRule {
  DWORD (*color)(int v);
  D3DTEXTUREOP op;
};
const ColorRule kRules[cPaletteAnimation::kEntries - 1] = {
    {[](int v) { return Argb(v, v, v); }, D3DTOP_ADD},     {[](int v) { return Argb(v, v, v); }, D3DTOP_SUBTRACT},
    {[](int v) { return Argb(v, 0, 0); }, D3DTOP_ADD},     {[](int v) { return Argb(0, v, 0); }, D3DTOP_ADD},
    {[](int v) { return Argb(0, 0, v); }, D3DTOP_ADD},     {[](int v) { return Argb(v, v, 0); }, D3DTOP_ADD},
    {[](int v) { return Argb(v, 0, v / 4); }, D3DTOP_ADD}, {[](int v) { return Argb(v / 4, 0, v); }, D3DTOP_ADD},
};

// Entry 9 by its colour kind.
DWORD KindColor(int kind, int v) {
  switch (kind) {
    case 0: return Argb(v, 0, 0);
    case 1: return Argb(0, v, 0);
    case 2: return Argb(0, 0, v);
    default: return Argb(v, v, 0);
  }
}

}  // namespace

const AnimatedColor& cPaletteAnimation::Entry(int n) const {
  // Entry 0 answers for every number out of range; it stays zero because StepDirect3D writes from
  // entry 1 up.
  return m_Table[n >= 1 && n <= kEntries ? static_cast<std::size_t>(n) : 0];
}

void cPaletteAnimation::Step(std::array<PALETTEENTRY, 256>& savedPalette, const cSystemData& system) {
  if (lpDTCon)
    StepDirect3D(system.nPaletteAnimeSpeed);
  else if (lpDDCon)
    StepDirectDraw(savedPalette, system);
}

void cPaletteAnimation::StepDirectDraw(std::array<PALETTEENTRY, 256>& savedPalette, const cSystemData& system) {
  if (!system.bPaletteAnime || g_DDInitParams.nBpp != 8) return;
  // Rotates on every sixth call that gets here; while the switch is off the count stands still.
  if (++m_nFrameCounter < kFramesPerRotation) return;
  m_nFrameCounter = 0;
  // The last group, i = 7, covers 236..239.
  for (int i = 0; i < kRotateGroups; ++i)
    DDRotatePalette(savedPalette, kRotateFirst + 4 * i, kRotateFirst + 4 * i + 3, 1, 1, savedPalette);
  if (lpDDPalette) lpDDPalette->SetEntries(0, kRotateFirst, 4 * kRotateGroups, &savedPalette[kRotateFirst]);
}

void cPaletteAnimation::StepDirect3D(int speed) {
  for (int k = 0; k < kEntries; ++k) {
    Channel& c = m_Channels[static_cast<std::size_t>(k)];
    AnimatedColor& entry = m_Table[static_cast<std::size_t>(k + 1)];
    const bool last = k == kEntries - 1;
    // kRules has no element for the last channel, so `last` must be tested before indexing.
    entry.dwColor = last ? KindColor(m_nColorKind, c.nValue) : kRules[k].color(c.nValue);
    entry.dwColorOp = last ? D3DTOP_ADD : kRules[k].op;
    // PingPongStep must stay left of the &&, or the first eight channels would never move. The
    // colour was stored above, so a new kind shows from the next step.
    if (PingPongStep(c.nValue, c.nDirection, speed, 0, 255) && last) m_nColorKind = (m_nColorKind + 1) % 4;
  }
}

void AnimatePaletteColors(std::array<PALETTEENTRY, 256>& savedPalette) {
  g_PaletteAnimation.Step(savedPalette, g_SystemData);
}
