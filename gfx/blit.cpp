#include "gfx/blit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/blit_flags.h"
#include "gfx/device.h"
#include "gfx/lock.h"
#include "gfx/render.h"

namespace {

using Int64 = std::int64_t;

int Depth() { return g_DDInitParams.nBpp; }

// --- Clipping ----------------------------------------------------------------

// One axis of a same-size blit: the source is clipped to its surface, then
// the destination to its own. What is cut off the source's start also moves
// the destination by as much (a source at -8 draws its visible part 8 dots
// further on); clipping the source alone would draw it shifted by the cut.
void ClipSameSizeAxis(int& x, int& w, int& sx, int& sw, int dstLength, int srcLength) {
  Int64 left = std::max<Int64>(sx, 0);
  Int64 right = std::min<Int64>(Int64{sx} + sw, srcLength);
  Int64 pos = Int64{x} + (left - sx);
  if (pos < 0) {
    left -= pos;
    pos = 0;
  }
  if (right - left > dstLength - pos) right = left + dstLength - pos;
  const Int64 size = std::max<Int64>(right - left, -1);
  x = static_cast<int>(std::min<Int64>(pos, dstLength));
  sx = static_cast<int>(std::clamp<Int64>(left, 0, srcLength));
  sw = w = static_cast<int>(size);
}

// One axis of a scaled (or, in Direct3D, mirrored) blit: the source extent is
// clamped to the surface and the destination size follows by the same
// factor; the destination moves by the part cut off the end it starts from.
void ClampScaledAxis(int& x, int& w, int& sx, int& sw, int srcLength, bool direct3D) {
  const bool mirrored = direct3D && sw < 0;
  Int64 first = sx;
  Int64 last = Int64{sx} + sw;
  if (mirrored) std::swap(first, last);
  const Int64 clampedFirst = std::clamp<Int64>(first, 0, srcLength);
  const Int64 clampedLast = std::clamp<Int64>(last, 0, srcLength);
  const Int64 extent = clampedLast - clampedFirst;
  const Int64 cut = mirrored ? last - clampedLast : clampedFirst - first;
  const double factor = static_cast<double>(extent) / sw;
  Int64 size = static_cast<Int64>(std::trunc(w * factor));
  if (mirrored) size = -size;
  x = static_cast<int>(x + static_cast<Int64>(std::trunc(static_cast<double>(cut) * w / std::abs(Int64{sw}))));
  sx = static_cast<int>(mirrored ? clampedLast : clampedFirst);
  sw = static_cast<int>(mirrored ? -extent : extent);
  w = static_cast<int>(std::clamp<Int64>(size, -1, 0x7FFFFFFF));
}

// DirectDraw has no clipper on off-screen surfaces: the destination is cut to
// the surface and the source in proportion.
bool ClipDestinationAxisDD(int& x, int& w, int& sx, int& sw, int dstLength) {
  if (x < 0) {
    if (Int64{x} + w < 0 || w == 0) return false;
    const auto grown = static_cast<int>(std::trunc(static_cast<long double>(-Int64{x}) / w * sw + sx));
    sw -= grown - sx;
    sx = grown;
    w += x;
    x = 0;
  }
  if (Int64{x} + w > dstLength) {
    if (x >= dstLength || w == 0) return false;
    sw = static_cast<int>(std::trunc(static_cast<long double>(dstLength - x) / w * sw));
    w = dstLength - x;
  }
  return true;
}

// A cell of a mirrored alias is read backwards from the same cell of the
// aliased texture; a rectangle wider than a cell is left alone.
void MirrorAxis(int& s, int& size, int cell) {
  if (cell <= 0) return;
  if (size == cell) {
    s += size;
    size = -size;
  } else if (size < cell) {
    s = s + cell - 2 * (s % cell);
    size = -size;
  }
}

// --- Direct3D quad path ------------------------------------------------------

// The immediate quad: the source's own four-vertex buffer, nothing allocated.
void DrawQuadNow(DDSURFACEDATA& dst, int x, int y, int w, int h, DDSURFACEDATA& src, int sx, int sy, int sw, int sh,
                 DWORD flags) {
  DDFlushPendingDraws();
  DTDATA& part = *src.lpDT;
  if (!part.lpTexture || !part.lpVertexBuffer || !lpDevice) return;
  DDVERTEX quad[4];
  DDMakeQuad(quad, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h),
             static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(sw), static_cast<float>(sh),
             static_cast<float>(src.nTexWidth), static_cast<float>(src.nTexHeight), lpDTCon->dwDrawColor);
  void* data = nullptr;
  if (FAILED(part.lpVertexBuffer->Lock(0, sizeof(quad), &data, 0))) return;
  std::memcpy(data, quad, sizeof(quad));
  part.lpVertexBuffer->Unlock();
  if (!BeginSceneD3D() || !SetRenderTargetSD(dst)) return;
  DDPreClearKeyed(dst, src, flags, x, y, w, h);
  DDSetBlitStageStates(part.lpTexture, lpDTCon->dwColorOp, lpDTCon->dwAlphaOp);
  lpDevice->SetStreamSource(0, part.lpVertexBuffer, 0, sizeof(DDVERTEX));
  lpDevice->SetFVF(kVertexFvf);
  lpDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  DDBindRestingTarget();
}

// --- Direct3D software path --------------------------------------------------

// Texture pixels and the full-screen R5G6B5 back buffer: red and blue kept,
// green doubled into its sixth bit.
inline std::uint16_t ToBackBuffer16(std::uint16_t p) {
  return static_cast<std::uint16_t>(((p >> 10) & 31) << 11 | (((p >> 5) & 31) * 2) << 5 | (p & 31));
}

template <typename Pixel>
inline bool IsTransparent(Pixel p) {
  if constexpr (sizeof(Pixel) == 4)
    return (p >> 24) == 0;
  else
    return (p & 0xA000) == 0;  // bit 13 counts as opaque too
}

template <typename Pixel, bool kKeyed, bool kConvert>
inline void PutPixel(Pixel* out, Pixel p) {
  if constexpr (kKeyed)
    if (IsTransparent(p)) return;
  if constexpr (kConvert)
    *out = ToBackBuffer16(p);
  else
    *out = p;
}

struct SoftBlit {
  DDLOCKINFO* dst;
  DDLOCKINFO* src;
  int dstWidth, dstHeight, srcWidth, srcHeight;
  int x, y, w, h, sx, sy, sw, sh;
};

template <typename Pixel>
Pixel* RowOf(const DDLOCKINFO& lock, Int64 row) {
  return static_cast<Pixel*>(lock.lpPixels) + row * lock.nPitch;
}

template <typename Pixel, bool kKeyed, bool kConvert>
void CopySameSize(const SoftBlit& b) {
  const Int64 k0 = std::max<Int64>({0, -Int64{b.x}, -Int64{b.sx}});
  const Int64 k1 = std::min<Int64>({b.w, Int64{b.dstWidth} - b.x, Int64{b.srcWidth} - b.sx});
  const Int64 j0 = std::max<Int64>({0, -Int64{b.y}, -Int64{b.sy}});
  const Int64 j1 = std::min<Int64>({b.h, Int64{b.dstHeight} - b.y, Int64{b.srcHeight} - b.sy});
  if (k0 >= k1) return;
  for (Int64 j = j0; j < j1; ++j) {
    Pixel* out = RowOf<Pixel>(*b.dst, b.y + j) + b.x + k0;
    const Pixel* in = RowOf<Pixel>(*b.src, b.sy + j) + b.sx + k0;
    if constexpr (!kKeyed && !kConvert) {
      std::memmove(out, in, static_cast<std::size_t>(k1 - k0) * sizeof(Pixel));
    } else {
      for (Int64 k = 0; k < k1 - k0; ++k) PutPixel<Pixel, kKeyed, kConvert>(out + k, in[k]);
    }
  }
}

// Offset c = trunc(k x ratio) in single precision; -1 when the source read
// falls outside the rectangle or the surface.
Int64 ScaledSource(Int64 k, float ratio, int start, int size, int length) {
  const auto c = static_cast<Int64>(static_cast<float>(k) * ratio);
  Int64 read = 0;
  if (size >= 0) {
    if (c < 0 || c >= size) return -1;
    read = start + c;
  } else {
    if (c <= size || c > 0) return -1;
    read = start + c - 1;
  }
  return read >= 0 && read < length ? read : -1;
}

template <typename Pixel, bool kKeyed, bool kConvert>
void CopyScaled(const SoftBlit& b) {
  const float rx = static_cast<float>(b.sw) / static_cast<float>(b.w);
  const float ry = static_cast<float>(b.sh) / static_cast<float>(b.h);
  const Int64 k0 = std::max<Int64>(0, -Int64{b.x});
  const Int64 k1 = std::min<Int64>(b.w, Int64{b.dstWidth} - b.x);
  if (k0 >= k1) return;
  std::vector<Int64> columns(static_cast<std::size_t>(k1 - k0));
  for (Int64 k = k0; k < k1; ++k) columns[k - k0] = ScaledSource(k, rx, b.sx, b.sw, b.srcWidth);
  const Int64 j0 = std::max<Int64>(0, -Int64{b.y});
  const Int64 j1 = std::min<Int64>(b.h, Int64{b.dstHeight} - b.y);
  for (Int64 j = j0; j < j1; ++j) {
    const Int64 row = ScaledSource(j, ry, b.sy, b.sh, b.srcHeight);
    if (row < 0) continue;
    Pixel* out = RowOf<Pixel>(*b.dst, b.y + j) + b.x;
    const Pixel* in = RowOf<Pixel>(*b.src, row);
    for (Int64 k = k0; k < k1; ++k)
      if (columns[k - k0] >= 0) PutPixel<Pixel, kKeyed, kConvert>(out + k, in[columns[k - k0]]);
  }
}

using SoftCopy = void (*)(const SoftBlit&);

// [same size][keyed][convert to the back buffer's format]
constexpr SoftCopy kSoftCopy32[2][2] = {
    {CopyScaled<std::uint32_t, false, false>, CopyScaled<std::uint32_t, true, false>},
    {CopySameSize<std::uint32_t, false, false>, CopySameSize<std::uint32_t, true, false>},
};
constexpr SoftCopy kSoftCopy16[2][2][2] = {
    {{CopyScaled<std::uint16_t, false, false>, CopyScaled<std::uint16_t, false, true>},
     {CopyScaled<std::uint16_t, true, false>, CopyScaled<std::uint16_t, true, true>}},
    {{CopySameSize<std::uint16_t, false, false>, CopySameSize<std::uint16_t, false, true>},
     {CopySameSize<std::uint16_t, true, false>, CopySameSize<std::uint16_t, true, true>}},
};

// Blits the graphics processor cannot do: the target is no render target or
// the source lives in system memory.
void SoftwareCopy(DDSURFACEDATA& dst, int x, int y, int w, int h, DDSURFACEDATA& src, int sx, int sy, int sw, int sh,
                  DWORD flags) {
  if (w <= 0 || h <= 0) return;
  DDFlushPendingDraws();
  DDLOCKINFO dstLock;
  if (!DDLockPixels(dstLock, dst)) return;
  DDLOCKINFO srcLock;  // released first, as it was locked last
  if (!DDLockPixels(srcLock, src)) return;
  const SoftBlit blit{&dstLock, &srcLock, dst.nWidth, dst.nHeight, src.nWidth, src.nHeight, x, y, w, h, sx, sy, sw, sh};
  const int sameSize = w == sw && h == sh;
  const int keyed = flags == kKeyed;
  if (dstLock.nBitsPerPixel == 32)
    kSoftCopy32[sameSize][keyed](blit);
  else if (dstLock.nBitsPerPixel == 16)
    kSoftCopy16[sameSize][keyed][DDUsesBackBufferFormat(&dst) ? 1 : 0](blit);
}

// The surfaces a Direct3D copy really draws between: aliases resolved, and
// the back buffer mapped while frames go through the virtual one.
void ResolveQuadPair(DDSURFACEDATA*& dst, DDSURFACEDATA*& src) {
  DDResolveAlias(&dst);
  DDResolveAlias(&src);
  if (lpDTCon->bCopying) {
    dst = &BackBuffer;
    src = &VirBackBuffer;
  } else {
    DDMapBackBuffer(&dst);
    DDMapBackBuffer(&src);
  }
}

bool DrawsAsQuad(const DDSURFACEDATA& dst, const DDSURFACEDATA& src) {
  return dst.lpDT && src.lpDT && dst.lpDT->bRenderTarget && src.lpDT->nMemoryType != DTMEMORYTYPE_SYSTEM;
}

void BltSDD3D(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& source, int sx, int sy, int sw,
              int sh, DWORD flags) {
  DDMirrorSourceRect(source, sx, sy, sw, sh);
  DDSURFACEDATA* dst = &destination;
  DDSURFACEDATA* src = &source;
  ResolveQuadPair(dst, src);
  if (!dst->lpDT || !src->lpDT) return;
  if (DrawsAsQuad(*dst, *src)) {
    if (!BltSDClip(*dst, x, y, w, h, *src, sx, sy, sw, sh)) return;
    if (g_DrawQueue.bOn)
      DDSubmitDrawItem(*dst, *src, x, y, w, h, sx, sy, sw, sh, flags);
    else
      DrawQuadNow(*dst, x, y, w, h, *src, sx, sy, sw, sh, flags);
    return;
  }
  SoftwareCopy(*dst, x, y, w, h, *src, sx, sy, sw, sh, flags);
}

// --- DirectDraw --------------------------------------------------------------

IDirectDrawSurface7* SurfaceDD(const DDSURFACEDATA& surface) { return surface.lpDDS ? surface.lpDDS->lpDDS : nullptr; }

RECT SourceRect(int sx, int sy, int sw, int sh) {
  RECT r;
  r.left = sx;
  r.top = sy;
  r.right = sx + sw;
  r.bottom = sy + sh;
  return r;
}

}  // namespace

void DDMakeQuad(DDVERTEX quad[4], float x, float y, float w, float h, float sx, float sy, float sw, float sh, float tw,
                float th, DWORD color) {
  const float left = x - 0.5f, top = y - 0.5f;
  const float right = x + w - 0.5f, bottom = y + h - 0.5f;
  const float u0 = sx / tw, v0 = sy / th;
  const float u1 = (sx + sw) / tw, v1 = (sy + sh) / th;
  quad[0] = {left, top, 0.0f, 1.0f, color, u0, v0};
  quad[1] = {left, bottom, 0.0f, 1.0f, color, u0, v1};
  quad[2] = {right, top, 0.0f, 1.0f, color, u1, v0};
  quad[3] = {right, bottom, 0.0f, 1.0f, color, u1, v1};
}

void DDMirrorSourceRect(const DDSURFACEDATA& source, int& sx, int& sy, int& sw, int& sh) {
  if (!lpDTCon || !source.lpAlias) return;
  MirrorAxis(sx, sw, source.nMirrorWidth);
  MirrorAxis(sy, sh, source.nMirrorHeight);
}

bool BltSDClip(const DDSURFACEDATA& destination, int& x, int& y, int& w, int& h, const DDSURFACEDATA& source, int& sx,
               int& sy, int& sw, int& sh) {
  if (w <= 0 || h <= 0 || sw == 0 || sh == 0) return false;
  const bool direct3D = lpDTCon != nullptr;
  // DirectDraw refuses an inverted source rectangle.
  if (!direct3D && (sw < 0 || sh < 0)) return false;
  const bool negativeW = sw < 0, negativeH = sh < 0;
  if (sw == w && sh == h) {
    ClipSameSizeAxis(x, w, sx, sw, destination.nWidth, source.nWidth);
    ClipSameSizeAxis(y, h, sy, sh, destination.nHeight, source.nHeight);
  } else {
    ClampScaledAxis(x, w, sx, sw, source.nWidth, direct3D);
    ClampScaledAxis(y, h, sy, sh, source.nHeight, direct3D);
    if (!direct3D) {
      if (!ClipDestinationAxisDD(x, w, sx, sw, destination.nWidth)) return false;
      if (!ClipDestinationAxisDD(y, h, sy, sh, destination.nHeight)) return false;
    }
  }
  return sw != 0 && (sw < 0) == negativeW && sh != 0 && (sh < 0) == negativeH && w > 0 && h > 0;
}

void BltSD(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& source, int sx, int sy, int sw,
           int sh, DWORD flags) {
  if (lpDTCon) {
    BltSDD3D(destination, x, y, w, h, source, sx, sy, sw, sh, flags);
    return;
  }
  IDirectDrawSurface7* dst = SurfaceDD(destination);
  IDirectDrawSurface7* src = SurfaceDD(source);
  if (!dst || !src) return;
  if (!BltSDClip(destination, x, y, w, h, source, sx, sy, sw, sh)) return;
  DDFlushPendingDraws();
  const RECT from = SourceRect(sx, sy, sw, sh);
  const RECT to = SourceRect(x, y, w, h);
  dst->Blt(&to, src, &from, DDBLT_WAIT | (flags == kKeyed ? DDBLT_KEYSRC : 0), nullptr);
}

void DDBlt(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& source, int sx, int sy, DWORD flags) {
  if (lpDTCon) {
    BltSD(destination, x, y, w, h, source, sx, sy, w, h, flags);
    return;
  }
  IDirectDrawSurface7* dst = SurfaceDD(destination);
  IDirectDrawSurface7* src = SurfaceDD(source);
  if (!dst || !src) return;
  int sw = w, sh = h;
  if (!BltSDClip(destination, x, y, w, h, source, sx, sy, sw, sh)) return;
  DDFlushPendingDraws();
  const RECT from = SourceRect(sx, sy, sw, sh);
  dst->BltFast(static_cast<DWORD>(x), static_cast<DWORD>(y), src, &from,
               (flags == kKeyed ? DDBLTFAST_SRCCOLORKEY : DDBLTFAST_NOCOLORKEY) | DDBLTFAST_WAIT);
}

const RasterCoverage* DDKeyedCopyCoverage(DDSURFACEDATA& destination, DDSURFACEDATA& source) {
  if (!lpDTCon) {
    IDirectDrawSurface7* src = SurfaceDD(source);
    return src && SurfaceDD(destination) ? src->KnownKeyCoverage() : nullptr;
  }
  // A mirroring alias draws its base's texels from other places.
  if (lpDTCon->bCopying || (source.lpAlias && (source.nMirrorWidth > 0 || source.nMirrorHeight > 0))) return nullptr;
  if (lpDTCon->dwDrawColor != 0xFFFFFFFFu || lpDTCon->dwColorOp != D3DTOP_MODULATE ||
      lpDTCon->dwAlphaOp != D3DTOP_SELECTARG1)
    return nullptr;
  DDSURFACEDATA* dst = &destination;
  DDSURFACEDATA* src = &source;
  ResolveQuadPair(dst, src);
  if (!DrawsAsQuad(*dst, *src) || !src->lpDT->lpTexture) return nullptr;
  return src->lpDT->lpTexture->KnownCoverage();
}

void DDStretchBltState(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& source, int sx, int sy,
                       int sw, int sh, DWORD flags, const DDBLTSTATE& state) {
  if (!lpDTCon) {
    BltSD(destination, x, y, w, h, source, sx, sy, sw, sh, flags);
    return;
  }
  DDSetDrawColor(state.dwColor);
  DDSetColorOp(state.dwColorOp);
  BltSD(destination, x, y, w, h, source, sx, sy, sw, sh, flags);
  DDResetDrawColor();
  DDResetColorOp();
}

void DDBltState(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& source, int sx, int sy,
                DWORD flags, const DDBLTSTATE& state) {
  if (lpDTCon)
    DDStretchBltState(destination, x, y, w, h, source, sx, sy, w, h, flags, state);
  else
    DDBlt(destination, x, y, w, h, source, sx, sy, flags);
}

void DDSetBlitStageStates(IDirect3DTexture9* texture, D3DTEXTUREOP colorOp, D3DTEXTUREOP alphaOp) {
  lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, colorOp);
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  lpDevice->SetTexture(0, texture);
}

// An opaque copy of a keyed texture writes its transparent pixels too, as an
// opaque DirectDraw copy would: the transparent colour into the back buffer,
// transparent black into textures.
void DDPreClearKeyed(const DDSURFACEDATA& target, const DDSURFACEDATA& source, DWORD flags, int x, int y, int w,
                     int h) {
  if (flags != kOpaque || !source.lpDT || !source.lpDT->bColorKey) return;
  if (Depth() != 16 && Depth() != 32) return;
  // The device takes ARGB at both depths and converts it to the target.
  const DWORD value = &target == &BackBuffer ? lpDTCon->dwOpaqueTransmit : lpDTCon->dwClearValue;
  const RECT rect = SourceRect(x, y, w, h);
  lpDevice->Clear(1, &rect, D3DCLEAR_TARGET, value, 1.0f, 0);
}
