#include "gfx/fade.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "gfx/blit.h"
#include "gfx/blit_flags.h"
#include "gfx/device.h"
#include "gfx/palette_effects.h"
#include "gfx/render.h"

namespace {

// Where a fade starts and where it ends, in degrees.
struct FadeCourse {
  double from, to;
};
constexpr FadeCourse kFadeOut{90.0, 0.0};
constexpr FadeCourse kFadeIn{0.0, 90.0};

// The angle of each fade in each back end, kept for the whole process: an
// interrupted fade goes on where it stopped.
struct FadeAngles {
  double out[2] = {kFadeOut.from, kFadeOut.from};  // Direct3D, DirectDraw
  double in[2] = {kFadeIn.from, kFadeIn.from};
};
FadeAngles g_FadeAngles;

struct FadeColor {
  std::array<PALETTEENTRY, 256>& work;
  int first, last;
  BYTE red, green, blue;
  const std::array<PALETTEENTRY, 256>& source;
};

double SinDegrees(double theta) { return std::sin(theta * std::numbers::pi / 180.0); }

void SetFadeStageStates() {
  lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  lpDevice->SetTexture(0, nullptr);
}

bool FillVertexBuffer(IDirect3DVertexBuffer9* buffer, const DDVERTEX (&quad)[4]) {
  void* data = nullptr;
  if (!buffer || FAILED(buffer->Lock(0, sizeof(quad), &data, 0))) return false;
  std::memcpy(data, quad, sizeof(quad));
  buffer->Unlock();
  return true;
}

// One black quad over the whole picture, as opaque as the picture is gone.
// False only when the scene or a render target failed: the angle then stays.
bool DrawFadeD3D(double theta) {
  DDSURFACEDATA* target = &BackBuffer;
  DDMapBackBuffer(&target);
  if (!target->lpDT || !lpDevice) return false;
  // Blits still queued belong under the fade.
  DDFlushPendingDraws();
  const auto alpha = static_cast<DWORD>(255 - static_cast<int>(std::trunc(255.0 * SinDegrees(theta))));
  const auto w = static_cast<float>(target->nWidth), h = static_cast<float>(target->nHeight);
  DDVERTEX quad[4];
  DDMakeQuad(quad, 0.0f, 0.0f, w, h, 0.0f, 0.0f, w, h, static_cast<float>(std::max(target->nTexWidth, 1)),
             static_cast<float>(std::max(target->nTexHeight, 1)), alpha << 24);
  IDirect3DVertexBuffer9* buffer = target->lpDT->lpVertexBuffer;
  if (!FillVertexBuffer(buffer, quad)) return true;
  if (!BeginSceneD3D() || !SetRenderTargetSD(*target)) return false;
  SetFadeStageStates();
  lpDevice->SetStreamSource(0, buffer, 0, sizeof(DDVERTEX));
  lpDevice->SetFVF(kVertexFvf);
  lpDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  return !lpDTCon->lpRestingTarget || SetRenderTargetSD(*lpDTCon->lpRestingTarget);
}

// level is the weight of the picture, 0..256.
void DrawFadeDD(double theta, const FadeColor& c) {
  const int level = static_cast<int>(std::trunc(256.0 * SinDegrees(theta)));
  if (g_DDInitParams.nBpp != 8) {
    DDFade_UnPal(BackBuffer, level, c.red, c.green, c.blue, DDWorkSD);
    return;
  }
  DDBlendPaletteRange(c.work, c.first, c.last, level, c.red, c.green, c.blue, c.source);
  const int first = std::max(c.first, 0), last = std::min(c.last, 255);
  if (lpDDPalette && first <= last)
    lpDDPalette->SetEntries(0, static_cast<DWORD>(first), static_cast<DWORD>(last - first + 1), &c.work[first]);
}

bool FadeStep(double (&angles)[2], const FadeCourse& course, double step, bool reset, const FadeColor& color) {
  double& theta = angles[lpDTCon ? 0 : 1];
  // The picture to fade is the back buffer as it was when the fade began.
  if (!lpDTCon && g_DDInitParams.nBpp != 8 && theta == course.from)
    DDBlt(DDWorkSD, 0, 0, DDWorkSD.nWidth, DDWorkSD.nHeight, BackBuffer, 0, 0, kOpaque);
  // A step that does not move (0, negative, not a number) would never end.
  if (reset || !(step > 0.0)) theta = course.to;
  if (lpDTCon) {
    if (!DrawFadeD3D(theta)) return false;
  } else {
    DrawFadeDD(theta, color);
  }
  const double sign = course.to > course.from ? 1.0 : -1.0;
  if (sign * (course.to - theta) > 0.0) {
    theta += sign * step;
    if (sign * (theta - course.to) > 0.0) theta = course.to;
    return false;
  }
  theta = course.from;
  return true;
}

}  // namespace

bool DDFadeOut(std::array<PALETTEENTRY, 256>& work, int first, int last, BYTE red, BYTE green, BYTE blue, double step,
               const std::array<PALETTEENTRY, 256>& source, bool reset) {
  return FadeStep(g_FadeAngles.out, kFadeOut, step, reset, FadeColor{work, first, last, red, green, blue, source});
}

bool DDFadeIn(std::array<PALETTEENTRY, 256>& work, int first, int last, BYTE red, BYTE green, BYTE blue, double step,
              const std::array<PALETTEENTRY, 256>& source, bool reset) {
  return FadeStep(g_FadeAngles.in, kFadeIn, step, reset, FadeColor{work, first, last, red, green, blue, source});
}
