// The game palette, the transparent colour, the pixel map of palette numbers
// and rectangle fills.
#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "core/error_box.h"
#include "core/log.h"
#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/lock.h"
#include "gfx/render.h"
#include "gfx/surface_create.h"
#include "platform/gdi/gdi.h"

namespace {

int Depth() { return g_DDInitParams.nBpp; }

// The field of an 8-bit channel value: c * mask / 255 (the loader's rule).
DWORD ScaleToField(DWORD c, DWORD mask) { return c * mask / 255; }
// Both directions round down, so a round trip can lose a step: field 16 of mask 31 gives 131, and
// 131 scales back to 15. A format without the channel has mask 0 and yields 0 instead of dividing
// by it.
DWORD ScaleFromField(DWORD field, DWORD mask) { return mask ? field * 255 / mask : 0; }

// Takes values already scaled to their fields; the masks are applied before shifting, so surplus
// bits are cut rather than spilling into a neighbour. In a 5-6-5 layout, red 31, green 0 and blue
// 1 give 0xF801.
DWORD PackFields(DWORD red, DWORD green, DWORD blue) {
  const DDPIXELFORMATINFO& f = g_PixelFormat;
  return (blue & f.dwBMask) << f.nBShift | (green & f.dwGMask) << f.nGShift | (red & f.dwRMask) << f.nRShift;
}

DWORD Field(DWORD pixel, int shift, DWORD mask) { return pixel >> shift & mask; }

// --- Palette loading --------------------------------------------------------

// A file with fewer colours than 256 leaves the rest black.
void CopyColorTable(std::array<PALETTEENTRY, 256>& palette, const DIBSECTION_DATA& image, BYTE (*flagOf)(int entry)) {
  // The whole palette is rewritten: a table of 64 colours fills entries 0 to 63 and turns 64 to
  // 255 black, with the flags still set by flagOf.
  for (int e = 0; e < 256; ++e) {
    PALETTEENTRY& entry = palette[static_cast<std::size_t>(e)];
    const bool present = e < static_cast<int>(image.colors.size());
    const RGBQUAD color = present ? image.colors[static_cast<std::size_t>(e)] : RGBQUAD{};
    entry.peRed = color.rgbRed;
    entry.peGreen = color.rgbGreen;
    entry.peBlue = color.rgbBlue;
    entry.peFlags = flagOf(e);
  }
}

// Direct3D has no hardware palette, so the flags byte carries a full alpha here, matching
// UnPalBytes, which stores the pixel's top byte there.
BYTE OpaqueFlag(int) { return 255; }
// The first and last ten entries are the system's colours.
BYTE HardwareFlag(int e) { return e < 10 || e >= 246 ? PC_EXPLICIT : PC_RESERVED; }

// Reads the colours from the picture itself, by loading it at the display depth and sampling its
// palette block. If the load fails the palette stays as it was; the surface is released either
// way.
void FillFromPaletteImage(std::array<PALETTEENTRY, 256>& palette, const char* path) {
  DDSURFACEDATA image;
  if (DDCreateSurfaceFromFile(image, path, 0, Depth(), 1, DTMEMORYTYPE_SYSTEM, 0, 0, 0, 0, 0) == 0)
    DDSetPalette_UnPal(palette, image);
  DDReleaseSurface(&image);
}

// Entry e of the palette block from pixel p; false leaves the entry.
using UnPalRule = bool (*)(DWORD p, PALETTEENTRY& entry);

bool UnPalD3D16(DWORD p, PALETTEENTRY& entry) {
  const DDPIXELFORMATINFO& f = g_PixelFormat;
  // Zero alpha marks a transparent pixel, whose entry keeps its earlier colour.
  if (Field(p, f.nAShift, f.dwAMask) == 0) return false;
  entry.peRed = static_cast<BYTE>(ScaleFromField(Field(p, f.nRShift, f.dwRMask), f.dwRMask));
  entry.peGreen = static_cast<BYTE>(ScaleFromField(Field(p, f.nGShift, f.dwGMask), f.dwGMask));
  entry.peBlue = static_cast<BYTE>(ScaleFromField(Field(p, f.nBShift, f.dwBMask), f.dwBMask));
  return true;
}

// Splits a pixel by bytes: 0x00FF8000 gives red 255, green 128, blue 0 and flags 0.
bool UnPalBytes(DWORD p, PALETTEENTRY& entry) {
  entry.peRed = static_cast<BYTE>(p >> 16);
  entry.peGreen = static_cast<BYTE>(p >> 8);
  entry.peBlue = static_cast<BYTE>(p);
  entry.peFlags = static_cast<BYTE>(p >> 24);
  return true;
}

// The alpha test runs first, so a fully transparent pixel leaves the entry untouched.
bool UnPalD3D32(DWORD p, PALETTEENTRY& entry) { return (p >> 24) != 0 && UnPalBytes(p, entry); }

// The channel's own value, unscaled: fills pack it back as it is.
bool UnPalDD16(DWORD p, PALETTEENTRY& entry) {
  const DDPIXELFORMATINFO& f = g_PixelFormat;
  // A full red under mask 31 is stored as 31, not 255. DDPalToRGB16 relies on this and packs
  // without scaling.
  entry.peRed = static_cast<BYTE>(Field(p, f.nRShift, f.dwRMask));
  entry.peGreen = static_cast<BYTE>(Field(p, f.nGShift, f.dwGMask));
  entry.peBlue = static_cast<BYTE>(Field(p, f.nBShift, f.dwBMask));
  return true;
}

// Null means that the depth has no rule, which the caller must test before reading pixels.
UnPalRule ChooseUnPalRule() {
  if (Depth() == 16) return lpDTCon ? UnPalD3D16 : UnPalDD16;
  if (Depth() == 32) return lpDTCon ? UnPalD3D32 : UnPalBytes;
  return nullptr;
}

// The index counts pixels, as nPitch does: with a pitch of 512, (3, 2) is element 1027. Nothing is
// checked here, so the caller must keep x and y inside the locked surface.
DWORD ReadPixel(const DDLOCKINFO& lock, int x, int y) {
  const std::size_t at = static_cast<std::size_t>(y) * lock.nPitch + x;
  switch (lock.nBytesPerPixel) {
    case 1: return static_cast<const std::uint8_t*>(lock.lpPixels)[at];
    case 2: return static_cast<const std::uint16_t*>(lock.lpPixels)[at];
    default: return static_cast<const std::uint32_t*>(lock.lpPixels)[at];
  }
}

// --- Transparent colour -----------------------------------------------------

RGBTRIPLE Triple(std::uint32_t rgb) {
  RGBTRIPLE t;
  t.rgbtRed = static_cast<BYTE>(rgb >> 16);
  t.rgbtGreen = static_cast<BYTE>(rgb >> 8);
  t.rgbtBlue = static_cast<BYTE>(rgb);
  return t;
}

// Holds the first pixel in two forms, because loading may round or key the surface's copy while
// the file still has the exact colour. Each depth uses the form that suits it.
struct TopLeft {
  DWORD pixel;        // as the surface holds it
  std::uint32_t rgb;  // the file's exact colour
  int bitCount;       // of the file
};

void TransmitD3D16(const TopLeft& top) {
  const DDPIXELFORMATINFO& f = g_PixelFormat;
  lpDTCon->rgbTransmit16 = Triple(top.rgb);
  const DWORD red = ScaleToField(top.rgb >> 16 & 0xFF, f.dwRMask);
  const DWORD green = ScaleToField(top.rgb >> 8 & 0xFF, f.dwGMask);
  const DWORD blue = ScaleToField(top.rgb & 0xFF, f.dwBMask);
  // The pixel an unkeyed load gives this colour.
  g_dwTransmit = PackFields(red, green, blue) | (f.dwAMask & 1) << f.nAShift;
  // At this depth SetTrans packs its arguments without scaling, so it must be given field values,
  // not 8-bit channels. It leaves g_dwTransmit alone, and the value set above stays.
  SetTrans(static_cast<BYTE>(red), static_cast<BYTE>(green), static_cast<BYTE>(blue));
  ErrorLogPrint("SetTrans(filename) lpDTCon->wTransmit_16 = (%x)", lpDTCon->wTransmit_16);
}

// Here SetTrans takes full 8-bit channels and also sets g_dwTransmit, to the clear value.
void TransmitD3D32(const TopLeft& top) {
  lpDTCon->rgbTransmit16 = Triple(top.rgb);
  SetTrans(static_cast<BYTE>(top.rgb >> 16), static_cast<BYTE>(top.rgb >> 8), static_cast<BYTE>(top.rgb));
}

void TransmitDD(const TopLeft& top) {
  lpDDCon->rgbTransmit16 = Triple(top.rgb);
  // g_dwTransmit has to be in the form of the surface's own pixels, so each depth derives it
  // differently: an index at 8 bits, packed fields at 16 and the pixel itself at 32. Other depths
  // leave it unchanged.
  switch (Depth()) {
    case 8: g_dwTransmit = top.pixel & 0xFF; break;
    case 16:
      // A 24/32-bit image is copied by c * mask / 255; read the value that rule
      // gives rather than a pixel the copy may have keyed.
      g_dwTransmit = top.bitCount >= 24 ? PackFields(ScaleToField(top.rgb >> 16 & 0xFF, g_PixelFormat.dwRMask),
                                                     ScaleToField(top.rgb >> 8 & 0xFF, g_PixelFormat.dwGMask),
                                                     ScaleToField(top.rgb & 0xFF, g_PixelFormat.dwBMask))
                                        : top.pixel & 0xFFFF;
      break;
    case 32:
      g_dwTransmit = top.pixel;
      lpDDCon->rgbTransmit32.rgbtBlue = static_cast<BYTE>(top.pixel);
      lpDDCon->rgbTransmit32.rgbtGreen = static_cast<BYTE>(top.pixel >> 8);
      lpDDCon->rgbTransmit32.rgbtRed = static_cast<BYTE>(top.pixel >> 16);
      break;
    default: break;
  }
}

// --- Pixel map ----------------------------------------------------------------

// The value a pixel and a palette entry are compared by, per mode.
struct PixelKeyRule {
  DWORD (*ofPixel)(DWORD pixel);
  DWORD (*ofEntry)(const PALETTEENTRY& entry);
};

// Alpha is dropped because palette entries have none to compare: in a 1-5-5-5 layout 0xFC00
// becomes 0x7C00.
DWORD RgbMask16(DWORD pixel) {
  const DDPIXELFORMATINFO& f = g_PixelFormat;
  return pixel & (f.dwRMask << f.nRShift | f.dwGMask << f.nGShift | f.dwBMask << f.nBShift);
}
// Under Direct3D the entries hold 8-bit channels, so they are scaled down before packing.
DWORD EntryD3D16(const PALETTEENTRY& e) {
  const DDPIXELFORMATINFO& f = g_PixelFormat;
  return PackFields(ScaleToField(e.peRed, f.dwRMask), ScaleToField(e.peGreen, f.dwGMask),
                    ScaleToField(e.peBlue, f.dwBMask));
}
DWORD Pixel16(DWORD pixel) { return pixel & 0xFFFF; }
// Under 16-bit DirectDraw the entries are expected to hold raw fields, as UnPalDD16 leaves them,
// so nothing is scaled.
DWORD EntryDD16(const PALETTEENTRY& e) { return DDPalToRGB16(e); }
DWORD Rgb24(DWORD pixel) { return pixel & 0xFFFFFF; }
DWORD EntryRgb(const PALETTEENTRY& e) {
  return static_cast<DWORD>(e.peRed) << 16 | static_cast<DWORD>(e.peGreen) << 8 | e.peBlue;
}
DWORD Index8(DWORD pixel) { return pixel & 0xFF; }

PixelKeyRule ChoosePixelKeyRule() {
  if (Depth() == 16) return lpDTCon ? PixelKeyRule{RgbMask16, EntryD3D16} : PixelKeyRule{Pixel16, EntryDD16};
  if (Depth() == 8) return {Index8, nullptr};
  return {Rgb24, EntryRgb};
}

// First palette entry of each compared value.
std::unordered_map<DWORD, std::uint8_t> FirstEntries(const PixelKeyRule& rule) {
  std::unordered_map<DWORD, std::uint8_t> first;
  // Counting down lets a lower entry overwrite a higher one of the same colour: if 5 and 9 match,
  // 5 remains.
  for (int e = 255; e >= 0; --e)
    first[rule.ofEntry(g_Palette[static_cast<std::size_t>(e)])] = static_cast<std::uint8_t>(e);
  return first;
}

// --- Fills ----------------------------------------------------------------

// Each edge clipped on its own; false when nothing is left.
bool ClipToSurface(const DDSURFACEDATA& surface, int& x, int& y, int& w, int& h) {
  const long long left = std::max(0, x), top = std::max(0, y);
  // The sum is taken in 64 bits so that a large x plus w cannot overflow. With x = -10 and w = 30,
  // the span becomes 0 to 20.
  const long long right = std::min<long long>(surface.nWidth, static_cast<long long>(x) + w);
  const long long bottom = std::min<long long>(surface.nHeight, static_cast<long long>(y) + h);
  // Zero and negative sizes also end here, and the caller's values are then left unchanged.
  if (right <= left || bottom <= top) return false;
  x = static_cast<int>(left);
  y = static_cast<int>(top);
  w = static_cast<int>(right - left);
  h = static_cast<int>(bottom - top);
  return true;
}

void ColorFillDD(DDSURFACEDATA& surface, int x, int y, int w, int h, DWORD value) {
  // Clipped beforehand because a DirectDraw Blt without a clipper rejects a rectangle that reaches
  // outside the surface.
  if (!surface.lpDDS || !surface.lpDDS->lpDDS || !ClipToSurface(surface, x, y, w, h)) return;
  RECT rect;
  rect.left = x;
  rect.top = y;
  rect.right = x + w;
  rect.bottom = y + h;
  DDBLTFX fx;
  fx.dwFillColor = value;
  surface.lpDDS->lpDDS->Blt(&rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

// The transparent value is written as it is, not blended.
void ClearRect(DDSURFACEDATA& surface, int x, int y, int w, int h, DWORD value) {
  // Quads queued earlier must be drawn before the clear, or they would appear on top of it.
  DDFlushPendingDraws();
  BeginSceneD3D();
  if (SetRenderTargetSD(surface)) {
    RECT rect;
    rect.left = x;
    rect.top = y;
    rect.right = x + w;
    rect.bottom = y + h;
    lpDevice->Clear(1, &rect, D3DCLEAR_TARGET, value, 1.0f, 0);
  }
  // Runs even if the target could not be set, so later drawing finds the resting target bound.
  DDBindRestingTarget();
}

void WriteFillQuad(IDirect3DVertexBuffer9* buffer, int x, int y, int w, int h, DWORD value) {
  void* data = nullptr;
  if (FAILED(buffer->Lock(0, kQuadBytes, &data, 0))) return;
  // Direct3D 9 puts pixel centres on whole coordinates, so edges are moved back by half a pixel: x
  // 10 with width 2 spans 9.5 to 11.5 and covers exactly pixels 10 and 11.
  const float left = static_cast<float>(x) - 0.5f, top = static_cast<float>(y) - 0.5f;
  const float right = left + static_cast<float>(w), bottom = top + static_cast<float>(h);
  // The order left-top, left-bottom, right-top, right-bottom makes a strip of two triangles.
  const DDVERTEX quad[4] = {{left, top, 0.0f, 1.0f, value, 0.0f, 0.0f},
                            {left, bottom, 0.0f, 1.0f, value, 0.0f, 0.0f},
                            {right, top, 0.0f, 1.0f, value, 0.0f, 0.0f},
                            {right, bottom, 0.0f, 1.0f, value, 0.0f, 0.0f}};
  std::copy(quad, quad + 4, static_cast<DDVERTEX*>(data));
  buffer->Unlock();
}

// Argument 1 is the texture in both channels; the caller's operations and second arguments decide
// whether it counts. The blits depend on this shared state, so whoever changes it must set it
// back.
void SetStage(D3DTEXTUREOP colorOp, DWORD colorArg, D3DTEXTUREOP alphaOp, DWORD alphaArg) {
  lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, colorOp);
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG2, colorArg);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, alphaArg);
}

// One blended quad of the texture factor.
void DrawFillQuad(DDSURFACEDATA& surface, int x, int y, int w, int h, DWORD value) {
  IDirect3DVertexBuffer9* buffer = surface.lpDT->lpVertexBuffer;
  if (!buffer) return;
  // Flushed before the buffer is rewritten and the target changes, so that earlier quads are drawn
  // first and stay beneath the fill.
  DDFlushPendingDraws();
  WriteFillQuad(buffer, x, y, w, h, value);
  BeginSceneD3D();
  if (SetRenderTargetSD(surface)) {
    lpDevice->SetRenderState(D3DRS_TEXTUREFACTOR, value);
    // Selecting the second argument ignores the texture, so colour and alpha both come straight
    // from the texture factor.
    SetStage(D3DTOP_SELECTARG2, D3DTA_TFACTOR, D3DTOP_SELECTARG2, D3DTA_TFACTOR);
    lpDevice->SetTexture(0, nullptr);
    lpDevice->SetStreamSource(0, buffer, 0, sizeof(DDVERTEX));
    lpDevice->SetFVF(kVertexFvf);
    lpDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    // Back to the blits' stage.
    SetStage(lpDTCon->dwColorOp, D3DTA_DIFFUSE, lpDTCon->dwAlphaOp, D3DTA_DIFFUSE);
  }
  DDBindRestingTarget();
}

void FillRenderTarget(DDSURFACEDATA& surface, int x, int y, int w, int h, DWORD value) {
  if (!ClipToSurface(surface, x, y, w, h)) return;
  const int depth = Depth();
  // Blending a transparent value would not erase what is there, so a keyed target is cleared
  // instead. Palette number 0 takes this path, since PalNumToRGB turns it into dwClearValue.
  if (surface.lpDT->bColorKey && (depth == 16 || depth == 32) && value == lpDTCon->dwClearValue) {
    ClearRect(surface, x, y, w, h, value);
  } else if (g_FillBatch.bOn) {
    DDAppendFill(surface, x, y, w, h, value);
  } else {
    DrawFillQuad(surface, x, y, w, h, value);
  }
}

// Scales all four channels down to the texel format. With a one-bit alpha only 255 stays opaque:
// 254 * 1 / 255 rounds down to 0.
DWORD ArgbToTexel16(DWORD argb) {
  const DDPIXELFORMATINFO& f = g_PixelFormat;
  return PackFields(ScaleToField(argb >> 16 & 0xFF, f.dwRMask), ScaleToField(argb >> 8 & 0xFF, f.dwGMask),
                    ScaleToField(argb & 0xFF, f.dwBMask)) |
         (ScaleToField(argb >> 24, f.dwAMask) & f.dwAMask) << f.nAShift;
}

void FillLockedTexture(DDSURFACEDATA& surface, int x, int y, int w, int h, DWORD value) {
  // Clipping must come before the writes below, which go to raw memory without a bounds check.
  if (!ClipToSurface(surface, x, y, w, h)) return;
  DDLOCKINFO lock;
  if (!DDLockPixels(lock, surface)) return;
  if (lock.nBytesPerPixel == 2) {
    const auto texel = static_cast<std::uint16_t>(ArgbToTexel16(value));
    for (int row = y; row < y + h; ++row) {
      auto* line = static_cast<std::uint16_t*>(lock.lpPixels) + static_cast<std::size_t>(row) * lock.nPitch;
      std::fill(line + x, line + x + w, texel);
    }
  } else if (lock.nBytesPerPixel == 4) {
    // Four-byte texels take the ARGB value unchanged.
    for (int row = y; row < y + h; ++row) {
      auto* line = static_cast<std::uint32_t*>(lock.lpPixels) + static_cast<std::size_t>(row) * lock.nPitch;
      std::fill(line + x, line + x + w, value);
    }
  }
  DDUnlockPixels(lock);
}

}  // namespace

// False means that the file could not be loaded. The colour table is used for an 8-bit image under
// Direct3D or on an 8-bit display; at other depths the colours are sampled from the picture's
// pixels.
bool DDLoadPaletteFromFile(std::array<PALETTEENTRY, 256>& palette, const char* path, int) {
  // A DIB section keeps the file's own bit depth and colour table instead of converting them to
  // the display's.
  HBITMAP image = LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
  if (!image) return false;
  const bool indexed = image->bitCount == 8;
  bool tableRead = false;
  if (lpDTCon && indexed) {
    CopyColorTable(palette, *image, OpaqueFlag);
    tableRead = true;
  } else if (Depth() == 8 && indexed) {
    CopyColorTable(palette, *image, HardwareFlag);
    tableRead = true;
  }
  // Deleted only after the table has been copied, since image points into this object.
  DeleteObject(image);
  if (Depth() == 8 && lpDDCon && lpDDPalette) lpDDPalette->SetEntries(0, 0, 256, palette.data());
  // DirectDraw at 16 bits comes here even for an indexed file, so its entries become the raw
  // fields that DDPalToRGB16 expects. An 8-bit display has no sampling rule and is left out.
  if (!tableRead && Depth() != 8) FillFromPaletteImage(palette, path);
  return true;
}

// Takes the transparent colour from the image's first pixel. The file is loaded twice, once as a
// surface for the stored pixel and once as a bitmap for the exact colour; 1 is returned only if
// both loads and the lock succeed.
int DDSetTransmit(const char* path) {
  DDSURFACEDATA image;
  if (DDCreateSurfaceFromFile(image, path, 0, Depth(), 1, DTMEMORYTYPE_SYSTEM, 0, 0, 0, 0, 0) != 0) {
    ErrorLogPrint("%s 作成失敗！", path);
    DDReleaseSurface(&image);
    return 0;
  }
  int result = 0;
  {
    // The inner block makes the lock's destructor run before the surface is released, as unlocking
    // still needs the surface.
    DDLOCKINFO lock;
    TopLeft top{0, 0, 0};
    HBITMAP file = LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (file) {
      top.rgb = file->PixelRgb(0, 0);
      top.bitCount = file->bitCount;
      DeleteObject(file);
    }
    if (!DDLockPixels(lock, image)) {
      ErrorLogPrint("Lock 失敗！");
    } else if (file) {
      top.pixel = ReadPixel(lock, 0, 0);
      if (lpDTCon)
        (Depth() == 16 ? TransmitD3D16 : TransmitD3D32)(top);
      else if (lpDDCon)
        TransmitDD(top);
      result = 1;
    }
  }
  DDReleaseSurface(&image);
  return result;
}

// The scale of the arguments depends on the mode: 16-bit Direct3D takes values already scaled to
// their fields, while the other modes handled here take 0 to 255.
void SetTrans(BYTE red, BYTE green, BYTE blue) {
  if (lpDTCon) {
    lpDTCon->rgbTransmit.rgbtBlue = blue;
    lpDTCon->rgbTransmit.rgbtGreen = green;
    lpDTCon->rgbTransmit.rgbtRed = red;
    ErrorLogPrint(
        "SetTrans lpDTCon->rgbTransmit.rgbtRed = %d,lpDTCon->rgbTransmit.rgbtGreen = %d,"
        "lpDTCon->rgbTransmit.rgbtBlue = %d",
        red, green, blue);
    lpDTCon->dwClearValue = 0;
    // The same colour as an opaque pixel, so it can be told from the transparent clear value:
    // (255, 0, 255) gives 0xFFFF00FF.
    lpDTCon->dwOpaqueTransmit = 0xFF000000u | static_cast<DWORD>(red) << 16 | static_cast<DWORD>(green) << 8 | blue;
    lpDTCon->dwTransmit16Value = 0;
    if (Depth() == 16) {
      const DDPIXELFORMATINFO& f = g_PixelFormat;
      lpDTCon->wTransmit_16 = static_cast<WORD>(PackFields(red, green, blue) | (f.dwAMask & 1) << f.nAShift);
    } else {
      lpDTCon->wTransmit_16 = 0;
      g_dwTransmit = lpDTCon->dwClearValue;
    }
    return;
  }
  if (!lpDDCon) return;
  if (Depth() == 32) {
    g_dwTransmit = static_cast<DWORD>(red) << 16 | static_cast<DWORD>(green) << 8 | blue;
    lpDDCon->rgbTransmit32.rgbtBlue = blue;
    lpDDCon->rgbTransmit32.rgbtGreen = green;
    lpDDCon->rgbTransmit32.rgbtRed = red;
  } else if (Depth() == 16) {
    const DDPIXELFORMATINFO& f = g_PixelFormat;
    const DWORD r = ScaleToField(red, f.dwRMask) & 0xFFFF, g = ScaleToField(green, f.dwGMask) & 0xFFFF,
                b = ScaleToField(blue, f.dwBMask) & 0xFFFF;
    // In a 5-6-5 layout (255, 0, 255) scales to 31, 0, 31 and packs to 0xF81F.
    g_dwTransmit = (b << f.nBShift & 0xFFFF) | (g << f.nGShift & 0xFFFF) | (r << f.nRShift & 0xFFFF);
    ErrorLogPrint("※16bit色で　DDSetTransmit(BYTE cbRed,BYTE cbGreen,BYTE cbBlue)　は未対応！");
    DebugErrorBoxF("Tr %d RGB32(%d,%d,%d) -> RGB16(%d,%d,%d)", static_cast<int>(g_dwTransmit), red, green, blue,
                   static_cast<int>(ScaleFromField(r, f.dwRMask)), static_cast<int>(ScaleFromField(g, f.dwGMask)),
                   static_cast<int>(ScaleFromField(b, f.dwBMask)));
  }
}

int DDSetPalette_UnPal(std::array<PALETTEENTRY, 256>& palette, DDSURFACEDATA& surface) {
  DDLOCKINFO lock;
  if (!DDLockPixels(lock, surface)) {
    if (lpDTCon) ErrorLogPrint("DDSetPalette_UnPal Lock Err");
    return 1;
  }
  const UnPalRule rule = ChooseUnPalRule();
  // Resolving an alias can lock another surface than the one passed in, so the size is checked on
  // the surface that is really locked.
  const DDSURFACEDATA* locked = lock.lpSurface ? lock.lpSurface : &surface;
  // The block needs rows 8..23 and columns 0..15.
  if (!rule || locked->nWidth < 16 || locked->nHeight < 24) return 1;
  // Entry 37 is read from column 5, row 10. A rule that returns false leaves its entry alone, and
  // the lock is given back by its destructor.
  for (int e = 0; e < 256; ++e) rule(ReadPixel(lock, e % 16, 8 + e / 16), palette[static_cast<std::size_t>(e)]);
  return 1;
}

// Builds a map with one byte per pixel, holding palette numbers. Its rows are nPitch bytes apart,
// not nWidth, so readers need the same pitch. The caller owns the array, and a failed lock leaves
// the old one in place.
int DDCopyPixels(std::uint8_t** slot, DDSURFACEDATA& surface) {
  if (!slot) return 0;
  DDLOCKINFO lock;
  if (!DDLockPixels(lock, surface)) {
    if (lpDTCon) OutOfMemoryExit();
    return 0;
  }
  const int height = surface.nHeight, width = surface.nWidth;
  // The old map is freed here, so the slot must hold null or an array from new[]. The new one
  // starts zeroed, which also covers the padding at the row ends.
  delete[] * slot;
  *slot = new std::uint8_t[static_cast<std::size_t>(lock.nPitch) * std::max(height, 0)]();
  const PixelKeyRule rule = ChoosePixelKeyRule();
  // A zero pixel in a keyed 16-bit texture is transparent. Once its alpha is masked off it would
  // match a black entry, so it is given number 0 without a lookup.
  const bool keyedZero = lpDTCon && Depth() == 16 && surface.lpDT && surface.lpDT->bColorKey;
  // The table is built once, replacing a search of 256 entries for each pixel.
  const auto first = rule.ofEntry ? FirstEntries(rule) : std::unordered_map<DWORD, std::uint8_t>{};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const DWORD pixel = ReadPixel(lock, x, y);
      std::uint8_t number = 0;  // no entry has the colour
      if (!rule.ofEntry) {
        number = static_cast<std::uint8_t>(rule.ofPixel(pixel));
      } else if (!(keyedZero && pixel == 0)) {
        const auto found = first.find(rule.ofPixel(pixel));
        if (found != first.end()) number = found->second;
      }
      (*slot)[static_cast<std::size_t>(y) * lock.nPitch + x] = number;
    }
  return 1;
}

// Packs the entry's channels as raw fields: in a 5-6-5 layout (31, 63, 31) gives 0xFFFF. Entries
// holding 0 to 255 would lose their high bits to the masks.
DWORD DDPalToRGB16(const PALETTEENTRY& entry) {
  if (lpDTCon) {
    ErrorLogPrint("DDPalToRGB16はDirect3Dでは未対応");
    return 0;
  }
  return PackFields(entry.peRed, entry.peGreen, entry.peBlue) & 0xFFFF;
}

void DDFillRect(DDSURFACEDATA& surface, int x, int y, int w, int h, DWORD paletteNumber) {
  if (lpDTCon) {
    DDFillRectARGB(surface, x, y, w, h, PalNumToRGB(paletteNumber));
    return;
  }
  ColorFillDD(surface, x, y, w, h, PalNumToRGB(paletteNumber));
}

void DDFillSurface(DDSURFACEDATA& surface, DWORD paletteNumber) {
  DDFillRect(surface, 0, 0, surface.nWidth, surface.nHeight, paletteNumber);
}

// Under DirectDraw the value is written as a pixel of the surface's own format; it is read as ARGB
// only under Direct3D.
void DDFillRectARGB(DDSURFACEDATA& surface, int x, int y, int w, int h, DWORD value) {
  if (!lpDTCon) {
    ColorFillDD(surface, x, y, w, h, value);
    return;
  }
  DDSURFACEDATA* target = &surface;
  DDResolveAlias(&target);
  DDMapBackBuffer(&target);
  if (!target->lpDT || !target->lpDT->lpSurface) return;
  // Render targets are filled by the device, while other textures are locked and written by the
  // CPU. The choice is made on the resolved target, since an alias may differ from it.
  if (target->lpDT->bRenderTarget)
    FillRenderTarget(*target, x, y, w, h, value);
  else
    FillLockedTexture(*target, x, y, w, h, value);
}
