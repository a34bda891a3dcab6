/*
 * Gives the CPU access to surface pixels and draws points, circles and bitmap text, with one path
 * for Direct3D and one for DirectDraw. The functions test lpDTCon as they run: set means Direct3D,
 * otherwise DirectDraw is used. A non-null lpSurface in DDLOCKINFO marks a held lock and tells the
 * unlock what to release, so the back end must stay the same between the two calls. Points and
 * circles need no lock, because they go through fills.
 */
#include "gfx/lock.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "core/error_box.h"
#include "core/log.h"
#include "gfx/blit.h"
#include "gfx/blit_flags.h"
#include "gfx/device.h"
#include "gfx/surface_create.h"

namespace {

int Depth() { return g_DDInitParams.nBpp; }

// --- Direct3D locks -----------------------------------------------------------

// A render target is read back into its twin and the twin is locked.
bool LockRenderTargetD3D(DTDATA& part, D3DLOCKED_RECT& locked) {
  // Direct3D 9 render targets are normally not lockable, so the picture is first copied to system
  // memory. A failed copy returns before anything is locked.
  if (FAILED(lpDevice->GetRenderTargetData(part.lpSurface, part.lpSystemSurface))) {
    ErrorLogWrite("FAILED( lpDevice->GetRenderTargetData(lpSD->lpDT->lpSurface,lpSD->lpDT->lpSystemSurface) )");
    return false;
  }
  if (FAILED(part.lpSystemSurface->LockRect(&locked, nullptr, 0))) {
    ErrorLogWrite("FAILED( lpSD->lpDT->lpSystemSurface->LockRect(&lock, NULL, 0) )");
    return false;
  }
  return true;
}

// The resolved surface, not the one passed in, is stored in the lock, so the unlock reaches the
// same object without resolving again.
bool LockPixelsD3D(DDLOCKINFO& lock, DDSURFACEDATA& surface) {
  DDSURFACEDATA* target = &surface;
  DDResolveAlias(&target);
  DDMapBackBuffer(&target);
  DTDATA* part = target->lpDT;
  if (!part || !lpDevice) return false;
  // Quads queued for this surface must be in its pixels before they are read.
  DDFlushPendingDraws();
  D3DLOCKED_RECT locked;
  // The back buffer is locked directly even if it is a render target. UnlockPixelsD3D has to make
  // the same choice, or it would unlock the wrong surface.
  if (part->bRenderTarget && target != &BackBuffer) {
    if (!LockRenderTargetD3D(*part, locked)) return false;
  } else {
    if (!part->lpSurface) return false;
    if (FAILED(part->lpSurface->LockRect(&locked, nullptr, 0))) {
      DebugErrorBoxF("FAILED( lpSD->lpDT->lpSurface->LockRect(&(lock), NULL, 0) )");
      return false;
    }
  }
  lock.lpSurface = target;
  lock.lpPixels = locked.pBits;
  // Direct3D gives the pitch in bytes: 2048 bytes at 4 bytes per pixel become 512 pixels.
  lock.nPitch = locked.Pitch / lock.nBytesPerPixel;
  return true;
}

void UnlockPixelsD3D(DDSURFACEDATA& surface) {
  DTDATA* part = surface.lpDT;
  // Released under the lock: nothing is left to unlock.
  if (!part || !lpDevice) return;
  if (&surface == &BackBuffer) {
    if (!part->lpSurface || FAILED(part->lpSurface->UnlockRect()))
      ErrorLogWrite("Back :: D3D_OK != m_lpSD->lpDT->lpSurface->UnlockRect();");
  } else if (part->bRenderTarget) {
    if (!part->lpSystemSurface || FAILED(part->lpSystemSurface->UnlockRect())) {
      ErrorLogWrite("D3D_OK != m_lpSD->lpDT->lpSystemSurface->UnlockRect();");
      return;
    }
    // Changed pixels reach the render target with this copy, which needs the system surface
    // unlocked first.
    if (FAILED(lpDevice->UpdateSurface(part->lpSystemSurface, nullptr, part->lpSurface, nullptr)))
      DebugErrorBoxF(
          "FAILED( lpDevice->UpdateSurface(m_lpSD->lpDT->lpSystemSurface, NULL, m_lpSD->lpDT->lpSurface, "
          "NULL)");
  } else if (!part->lpSurface || FAILED(part->lpSurface->UnlockRect())) {
    ErrorLogWrite("D3D_OK != m_lpSD->lpDT->lpSurface->UnlockRect();");
  }
}

// --- DirectDraw locks ---------------------------------------------------------

bool LockPixelsDD(DDLOCKINFO& lock, DDSURFACEDATA& surface) {
  DDSURFACEDESC2 desc;
  void* pixels = nullptr;
  if (!DDLock(surface, desc, &pixels, lock.nBitsPerPixel)) return false;
  if (!pixels) {
    // A depth the effects do not handle: nothing to give out.
    surface.lpDDS->lpDDS->Unlock(nullptr);
    return false;
  }
  lock.lpSurface = &surface;
  lock.lpPixels = pixels;
  lock.nPitch = desc.lPitch / lock.nBytesPerPixel;
  return true;
}

// --- Palette numbers ----------------------------------------------------------

DWORD PackRgb(const PALETTEENTRY& e) {
  return static_cast<DWORD>(e.peRed) << 16 | static_cast<DWORD>(e.peGreen) << 8 | e.peBlue;
}

// --- Primitives ---------------------------------------------------------------

bool Inside(const DDSURFACEDATA& surface, std::int64_t x, std::int64_t y) {
  // Taken in 64 bits so that circle points beyond the int range are rejected instead of wrapping
  // round into the surface.
  return x >= 0 && y >= 0 && x < surface.nWidth && y < surface.nHeight;
}

// DirectDraw: a 1 x 1 colour fill of a value already converted.
void PlotDD(DDSURFACEDATA& surface, int x, int y, DWORD value) {
  if (!surface.lpDDS || !surface.lpDDS->lpDDS) return;
  RECT rect;
  rect.left = x;
  rect.top = y;
  rect.right = x + 1;
  rect.bottom = y + 1;
  DDBLTFX fx;
  fx.dwFillColor = value;
  surface.lpDDS->lpDDS->Blt(&rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

// Direct3D plots through the rectangle fill, so points join an open batch.
void Plot(DDSURFACEDATA& surface, std::int64_t x, std::int64_t y, DWORD paletteNumber, DWORD value) {
  if (!Inside(surface, x, y)) return;
  if (lpDTCon)
    DDFillRect(surface, static_cast<int>(x), static_cast<int>(y), 1, 1, paletteNumber);
  else
    PlotDD(surface, static_cast<int>(x), static_cast<int>(y), value);
}

// --- Debug text ---------------------------------------------------------------

// The font grid is 16 x 10 cells: half-width katakana 0xA6..0xBF sit in rows
// 0 and 1 (under the control codes), 0xC0..0xDD in rows 8 and 9.
int GlyphRow(unsigned byte) {
  // The high half of the byte is the row: 0x41 gives 4, 0xB1 gives 11 - 10 = 1 and 0xC3 gives 12 -
  // 4 = 8.
  const int row = static_cast<int>(byte >> 4 & 15);
  if (byte >= 0xA6 && byte <= 0xBF) return row - 10;
  if (byte >= 0xC0 && byte <= 0xDD) return row - 4;
  return row;
}

}  // namespace

DDLOCKINFO::~DDLOCKINFO() {
  if (lpSurface) DDUnlockPixels(*this);
}

bool DDLockPixels(DDLOCKINFO& lock, DDSURFACEDATA& surface) {
  // A lock is never held twice: a second lock first gives back the first.
  if (lock.lpSurface) DDUnlockPixels(lock);
  if (!lpDTCon && !lpDDCon) return false;
  lock.nBitsPerPixel = Depth();
  lock.nBytesPerPixel = Depth() / 8;
  // A depth below 8 would give 0 bytes here and a division by zero when the pitch is converted.
  if (lock.nBytesPerPixel <= 0) return false;
  return lpDTCon ? LockPixelsD3D(lock, surface) : LockPixelsDD(lock, surface);
}

// Clearing lpSurface makes a second call do nothing, which lets the destructor follow an explicit
// unlock.
void DDUnlockPixels(DDLOCKINFO& lock) {
  if (!lock.lpSurface) return;
  if (lpDTCon) {
    UnlockPixelsD3D(*lock.lpSurface);
  } else if (lock.lpSurface->lpDDS && lock.lpSurface->lpDDS->lpDDS) {
    lock.lpSurface->lpDDS->lpDDS->Unlock(nullptr);
  }
  lock.lpSurface = nullptr;
  lock.lpPixels = nullptr;
}

// True means the surface is locked even if no pointer was handed out for its depth, so the caller
// then owes an Unlock.
bool DDLock(DDSURFACEDATA& surface, DDSURFACEDESC2& desc, void** pixels, int bitsPerPixel) {
  if (lpDTCon) {
    ErrorLogWrite("D3DではDDLockは未対応");
    return false;
  }
  if (!surface.lpDDS || !surface.lpDDS->lpDDS) return false;
  desc.dwSize = 124;
  if (FAILED(surface.lpDDS->lpDDS->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) return false;
  const bool handled = bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32;
  if (handled && pixels) *pixels = desc.lpSurface;
  return true;
}

DWORD PalNumToRGB(DWORD paletteNumber) {
  const int depth = Depth();
  // 8-bit DirectDraw surfaces hold palette indexes as they are.
  if (!lpDTCon && depth == 8) return paletteNumber;
  if (paletteNumber > 255) {
    ErrorLogPrint("PalNumToRGB(DWORD dwPalNum) Err dwPalNum = %d", static_cast<int>(paletteNumber));
    return 0;
  }
  const PALETTEENTRY& entry = g_Palette[paletteNumber];
  if (lpDTCon) {
    // Number 0 stands for transparency under Direct3D, whatever colour entry 0 holds.
    // FillRenderTarget recognises this value and clears instead of blending. Other numbers become
    // opaque: (255, 128, 0) gives 0xFFFF8000.
    if (paletteNumber == 0) return lpDTCon->dwClearValue;
    return 0xFF000000u | PackRgb(entry);
  }
  if (depth == 16) return DDPalToRGB16(entry);
  if (depth == 24 || depth == 32) return PackRgb(entry);
  return 0;
}

void SetPixelSD(DDSURFACEDATA& surface, int x, int y, DWORD paletteNumber) {
  if (!Inside(surface, x, y)) return;
  if (lpDTCon)
    DDFillRect(surface, x, y, 1, 1, paletteNumber);
  else
    PlotDD(surface, x, y, PalNumToRGB(paletteNumber));
}

void DrawCircle(DDSURFACEDATA& surface, int cx, int cy, int r, DWORD paletteNumber) {
  if (r < 1) return;
  // Converted once for DirectDraw; Direct3D converts in the fill.
  const DWORD value = lpDTCon ? 0 : PalNumToRGB(paletteNumber);
  // Integer midpoint circle: d tells whether the next step keeps y or lowers it. Radius 3 starts
  // with d = -3 and visits (0,3), (1,3) and (2,2) before x passes y; the other seven octants are
  // mirrored from these.
  std::int64_t x = 0, y = r, d = 3 - 2 * std::int64_t{r};
  while (x <= y) {
    const std::int64_t points[8][2] = {{cx + x, cy + y}, {cx + x, cy - y}, {cx - x, cy + y}, {cx - x, cy - y},
                                       {cx + y, cy + x}, {cx + y, cy - x}, {cx - y, cy + x}, {cx - y, cy - x}};
    for (const auto& p : points) Plot(surface, p[0], p[1], paletteNumber, value);
    if (d < 0) {
      d += 4 * x + 6;
    } else {
      d += 4 * (x - y) + 10;
      --y;
    }
    ++x;
  }
}

void DrawDebugText(DDSURFACEDATA& destination, int x, int y, int cellWidth, int cellHeight, DDSURFACEDATA& font,
                   std::string_view text) {
  if (lpDTCon) BeginDrawQueue(false);
  int offset = 0;
  int pen = y;
  for (const char c : text) {
    if (c == '\n') {
      pen += cellHeight;
      offset = 0;
      continue;
    }
    // Without the unsigned cast, bytes above 0x7F could turn negative and miss the katakana
    // ranges.
    const auto byte = static_cast<unsigned char>(c);
    // The low half of the byte is the column: 'A' (0x41) in 8 x 16 cells is read from x 8, y 64.
    DDBlt(destination, x + offset, pen, cellWidth, cellHeight, font, (byte & 15) * cellWidth,
          GlyphRow(byte) * cellHeight, kKeyed);
    offset += cellWidth;
    // The line width is counted from x: a width of 640 with 8-pixel cells wraps after 80
    // characters.
    if (offset >= g_DDInitParams.nWidth) {
      pen += cellHeight;
      offset = 0;
    }
  }
  if (lpDTCon) FlushDrawQueue();
}

void DrawDebugTextF(DDSURFACEDATA& destination, int x, int y, int cellWidth, int cellHeight, DDSURFACEDATA& font,
                    const char* format, ...) {
  // Longer text is cut at 255 characters.
  char buffer[256];
  va_list args;
  va_start(args, format);
  // A null format draws as empty text. vsnprintf ends the buffer with a zero even when it cuts the
  // text.
  const int written = std::vsnprintf(buffer, sizeof buffer, format ? format : "", args);
  va_end(args);
  if (written < 0) return;
  DrawDebugText(destination, x, y, cellWidth, cellHeight, font, buffer);
}
