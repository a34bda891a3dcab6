/*
 * Creates, fills and releases drawing surfaces over two APIs, with lpDTCon deciding on each call:
 * set, a surface is a Direct3D texture in lpDT; null, it is a DirectDraw surface in lpDDS. An
 * empty surface gets its memory and is cleared. A load from a file first gets a shared picture,
 * sizes the surface by it and then either builds a texture or copies the pixels in. Direct3D
 * records that own a texture are also listed by address in g_SurfaceList, so a record must not
 * move or die without that list being updated. Releasing a record takes it off the list and leaves
 * it ready to be created again.
 */
#include "gfx/surface_create.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/error_box.h"
#include "core/log.h"
#include "core/process.h"
#include "gfx/blit.h"
#include "gfx/blit_flags.h"
#include "gfx/device.h"
#include "gfx/lock.h"
#include "gfx/render.h"
#include "platform/gdi/gdi.h"
#include "platform/win/message_queue.h"

namespace {

constexpr UINT kDibFromFile = LR_LOADFROMFILE | LR_CREATEDIBSECTION;

// A loaded bitmap, deleted with its last holder: a texture made from it
// keeps it until it makes its texels.
using Picture = std::shared_ptr<DIBSECTION_DATA>;

// Null when the file does not load.
Picture LoadPicture(const char* path) {
  // A shared_ptr built with its own deleter runs it for a null pointer too, so DeleteObject is
  // also called with null after a failed load.
  return Picture(path ? LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, kDibFromFile) : nullptr, DeleteObject);
}

// What a load from a file asks for.
struct FileLoad {
  // Borrowed, not copied: the string must outlive the load.
  const char* path;
  int colorKey;
  int bpp;
  int systemMemory;
  int d3dMemoryType;
  int aliasOnly;
  int keepPixelMap;
  int mirrorWidth;
  int mirrorHeight;
  // Nonzero rebuilds the texture of a record that exists already. Its names, flags, serial number,
  // quad buffer and place in the restore list are kept.
  int restore;
};

int Depth() { return g_DDInitParams.nBpp; }

// Posted, not sent: the call returns at once and the window closes when the queue is next handled.
// Callers therefore still have to return their own failure.
void PostClose() { PostMessageA(g_hWnd, WM_CLOSE, 0, 0); }

// A texture that cannot be made even in system memory ends the program.
void FailTextureAndClose() {
  if (lpDTCon && !lpDTCon->strFailureText.empty()) ErrorBox(lpDTCon->strFailureText.c_str());
  PostClose();
}

// Takes the pointer by reference so that the owner's field becomes null. A second call on the same
// field then does nothing.
void FreePixelMap(std::uint8_t*& map) {
  delete[] map;
  map = nullptr;
}

HRESULT CreateQuadBuffer(DTDATA& part) {
  if (!lpDevice) return D3DERR_INVALIDCALL;
  // The managed pool lets Direct3D bring the buffer back after a device reset, which is why a
  // restore does not make it again.
  return lpDevice->CreateVertexBuffer(kQuadBytes, D3DUSAGE_WRITEONLY, kVertexFvf, D3DPOOL_MANAGED, &part.lpVertexBuffer,
                                      nullptr);
}

// The first creation of a Direct3D record: names, flags, a serial number and
// the quad buffer (alias-only records draw through another's).
HRESULT StartD3DRecord(DDSURFACEDATA& surface, const char* name, const char* file, int colorKey, int d3dMemoryType,
                       int aliasOnly) {
  DTDATA& part = *surface.lpDT;
  surface.strName = name;
  surface.strFile = file;
  part.nMemoryType = d3dMemoryType;
  // These pointers are overwritten without a release. Whatever the record still holds must have
  // gone through DDReleaseSurface before a first creation.
  part.lpSurface = nullptr;
  part.lpSystemSurface = nullptr;
  part.lpTexture = nullptr;
  // Just the value 1 turns the key on; other nonzero values leave it off.
  part.bColorKey = colorKey == 1;
  if (aliasOnly) return D3D_OK;
  // The serial number identifies the record in the restore list when it is released, so each
  // owning record needs one of its own.
  part.nSerial = lpDTCon->nSurfaceCounter++;
  return CreateQuadBuffer(part);
}

// The first pair is the size callers asked for or the picture's size. The second is the real size
// of the texture, which can differ after rounding.
void SetSizes(DDSURFACEDATA& surface, int width, int height, int texWidth, int texHeight) {
  surface.nWidth = width;
  surface.nHeight = height;
  surface.nTexWidth = texWidth;
  surface.nTexHeight = texHeight;
}

// Level 0 of the texture and its description.
bool TakeLevelZero(DTDATA& part) {
  // GetSurfaceLevel adds a reference to the level, so lpSurface has to be released apart from the
  // texture, as ReleaseD3DPart does.
  const HRESULT hr = part.lpTexture->GetSurfaceLevel(0, &part.lpSurface);
  if (FAILED(hr)) {
    ReportPrintBoth("GetSurfaceLevel Err hr = %x", static_cast<unsigned>(hr));
    return false;
  }
  part.lpTexture->GetLevelDesc(0, &part.desc);
  return true;
}

// The list keeps the record's address, not a copy. A container that moves its records has to
// correct the entry, as PushRecordKeepingRestoreList does.
void AppendToRestoreList(DDSURFACEDATA& surface) { g_SurfaceList.push_back(&surface); }

// --- DirectDraw creation ---------------------------------------------------

HRESULT RequestPlainSurface(int width, int height, bool system, IDirectDrawSurface7** out) {
  DDSURFACEDESC2 desc;
  desc.dwSize = 124;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = static_cast<DWORD>(width);
  desc.dwHeight = static_cast<DWORD>(height);
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | (system ? DDSCAPS_SYSTEMMEMORY : DDSCAPS_VIDEOMEMORY);
  return lpDD->CreateSurface(&desc, out, nullptr);
}

bool CreateSurfaceDD(DDSURFACEDATA& surface, int width, int height, int colorKey, int systemMemory) {
  if (!lpDD || !surface.lpDDS) return false;
  // The old surface goes first, so its memory is free for the new one. If the creation then fails,
  // the old picture is lost.
  DDReleaseObject(surface.lpDDS->lpDDS);
  IDirectDrawSurface7* made = nullptr;
  // The value 1 asks for system memory alone. Other values try video memory first and fall back to
  // system memory, and the call fails when both requests do.
  if (systemMemory == 1) {
    if (FAILED(RequestPlainSurface(width, height, true, &made))) {
      ReportPrintBoth("CreateSurface System Err");
      return false;
    }
  } else if (FAILED(RequestPlainSurface(width, height, false, &made)) &&
             FAILED(RequestPlainSurface(width, height, true, &made))) {
    ReportPrintBoth("CreateSurface Video -> System Err");
    return false;
  }
  surface.lpDDS->lpDDS = made;
  if (colorKey == 1) {
    DDCOLORKEY key;
    // Equal low and high values make the key a single colour rather than a range. If the key
    // cannot be set, that is logged and the surface is kept.
    key.dwColorSpaceLowValue = g_dwTransmit;
    key.dwColorSpaceHighValue = g_dwTransmit;
    if (FAILED(made->SetColorKey(DDCKEY_SRCBLT, &key))) ReportPrintBoth("SetColorKey Err");
  }
  SetSizes(surface, width, height, width, height);
  // DirectDraw does not clear new surfaces, so without this fill old memory contents could show.
  DDFillRect(surface, 0, 0, width, height, 0);
  // Records where the surface really ended up, since a request for video memory may have been met
  // from system memory.
  surface.nMemoryType = made->InSystemMemory() ? 1 : 0;
  return true;
}

// --- Direct3D creation -----------------------------------------------------

// Render target in video memory; out of video memory falls back to system.
bool CreateEmptyTextureVideo(DTDATA& part, int texWidth, int texHeight) {
  // On running out of video memory the result is still true, but no texture exists yet: only
  // nMemoryType has changed to system. The caller must test nMemoryType again afterwards and make
  // the texture there. Other errors return false with no fallback.
  part.bRenderTarget = 1;
  const HRESULT hr = D3DXCreateTexture(lpDevice, texWidth, texHeight, 1, D3DUSAGE_RENDERTARGET, lpDTCon->TextureFormat,
                                       D3DPOOL_DEFAULT, &part.lpTexture);
  if (SUCCEEDED(hr)) return true;
  if (hr != D3DERR_OUTOFVIDEOMEMORY) return false;
  ReportPrintBoth("VRAM不足のためシステムメモリにテクスチャを作成します。(空)");
  part.nMemoryType = DTMEMORYTYPE_SYSTEM;
  return true;
}

bool CreateEmptyTextureSystem(DTDATA& part, int texWidth, int texHeight, int restore) {
  part.bRenderTarget = 0;
  // A texture in the system-memory pool survives a device reset, so a restore keeps it, contents
  // included.
  if (restore && part.lpTexture) return true;
  const HRESULT hr = D3DXCreateTexture(lpDevice, texWidth, texHeight, 1, D3DUSAGE_DYNAMIC, lpDTCon->TextureFormat,
                                       D3DPOOL_SYSTEMMEM, &part.lpTexture);
  if (SUCCEEDED(hr)) return true;
  ReportPrintBoth("D3DXCreateTexture Err hr = %x", static_cast<unsigned>(hr));
  FailTextureAndClose();
  return false;
}

// Copying a render target back to system memory needs a plain surface of the same size and format,
// so these come from part.desc. TakeLevelZero must have filled it first.
bool CreateReadBackTwin(DTDATA& part) {
  const HRESULT hr = lpDevice->CreateOffscreenPlainSurface(part.desc.Width, part.desc.Height, part.desc.Format,
                                                           D3DPOOL_SYSTEMMEM, &part.lpSystemSurface, nullptr);
  if (SUCCEEDED(hr)) return true;
  ReportPrintBoth("CreateOffscreenPlainSurface Err hr = %x", static_cast<unsigned>(hr));
  FailTextureAndClose();
  return false;
}

// A first creation starts the record, makes the texture, takes its level 0, adds the read-back
// twin for a render target, clears it and lists the record. A restore repeats the steps whose
// results live in video memory and takes the memory type from the record, so a texture that once
// fell back to system memory stays there.
bool CreateSurfaceD3D(DDSURFACEDATA& surface, int width, int height, int colorKey, int systemMemory, int d3dMemoryType,
                      int aliasOnly, int restore) {
  if (!lpDevice || !surface.lpDT) return false;
  DTDATA& part = *surface.lpDT;
  if (!restore && FAILED(StartD3DRecord(surface, "OffScreen", "E", colorKey, d3dMemoryType, aliasOnly))) {
    ReportPrintBoth("CreateVertexBuffer Err");
    return false;
  }
  // An alias-only record has sizes but no texture, buffer or entry in the restore list.
  if (aliasOnly) {
    SetSizes(surface, width, height, width, height);
    surface.nMemoryType = systemMemory;
    return true;
  }
  int texWidth = width, texHeight = height;
  DDRoundTextureSize(&texWidth, &texHeight);
  // A bad size is reported but does not stop the creation.
  if (!DDCheckTextureSize(texWidth, texHeight))
    ReportPrintBoth("上記の理由でテクスチャの描画が失敗する可能性があります。(空)");
  // Both video types are made as render targets here, so they are merged before the tests below.
  if (part.nMemoryType == DTMEMORYTYPE_VIDEO_NORT) part.nMemoryType = DTMEMORYTYPE_VIDEO_RT;
  // The order of these two tests carries the fallback: when video memory runs out, this call
  // changes nMemoryType to system and the next test picks it up.
  if (part.nMemoryType == DTMEMORYTYPE_VIDEO_RT && !CreateEmptyTextureVideo(part, texWidth, texHeight)) return false;
  if (part.nMemoryType == DTMEMORYTYPE_SYSTEM && !CreateEmptyTextureSystem(part, texWidth, texHeight, restore))
    return false;
  // On a first creation the null test also catches a memory type that neither branch above
  // handles.
  if (!part.lpTexture || !TakeLevelZero(part)) return false;
  // The twin lies in system memory and outlives a device reset, so a restore does not make
  // another.
  if (part.nMemoryType == DTMEMORYTYPE_VIDEO_RT && !restore && !CreateReadBackTwin(part)) return false;
  // D3DX may adjust the size it was asked for, so the texture size is read from the finished
  // level.
  SetSizes(surface, width, height, static_cast<int>(part.desc.Width), static_cast<int>(part.desc.Height));
  // A new render target has undefined contents. It is bound just long enough to be cleared, then
  // the resting target is bound again so that later draws do not land in this surface.
  if (SetRenderTargetSD(surface)) {
    lpDevice->Clear(0, nullptr, D3DCLEAR_TARGET, lpDTCon->dwOpaqueTransmit, 1.0f, 0);
    DDBindRestingTarget();
  }
  // Listed last, so that a failed creation leaves no entry, and just once, because a restored
  // record is in the list already.
  if (!restore) AppendToRestoreList(surface);
  return true;
}

// Packs the key as alpha, red, green, blue with full alpha, since D3DX compares alpha too and
// pictures without alpha count as opaque. Red 255, green 0, blue 255 gives 0xFFFF00FF.
DWORD LoaderColorKey() {
  const RGBTRIPLE& key = Depth() == 16 ? lpDTCon->rgbTransmit16 : lpDTCon->rgbTransmit;
  return 0xFF000000u | static_cast<DWORD>(key.rgbtRed) << 16 | static_cast<DWORD>(key.rgbtGreen) << 8 | key.rgbtBlue;
}

// One level and no filter. The loader key is passed whether or not the record has bColorKey set.
HRESULT LoadTexture(DTDATA& part, const Picture& image, int texWidth, int texHeight, bool system) {
  return D3DXCreateTextureFromBitmap(lpDevice, image, texWidth, texHeight, 1, system ? D3DUSAGE_DYNAMIC : 0,
                                     lpDTCon->TextureFormat, system ? D3DPOOL_SYSTEMMEM : D3DPOOL_MANAGED,
                                     D3DX_FILTER_NONE, LoaderColorKey(), &part.lpTexture);
}

// A managed texture, or one in system memory when video memory runs out.
HRESULT LoadTextureFromFile(DTDATA& part, const char* path, const Picture& image, int texWidth, int texHeight,
                            int restore) {
  // The type is changed in the record itself, so a later restore no longer comes through here.
  if (part.nMemoryType == DTMEMORYTYPE_VIDEO_NORT) {
    ErrorLogPrint(
        "DDCreateSurfaceFromFile Err DTMEMORYTYPE_VIDEO_NORTの指定は未対応です。"
        "DTMEMORYTYPE_VIDEO_RTでテクスチャを作成します。");
    part.nMemoryType = DTMEMORYTYPE_VIDEO_RT;
  }
  part.bRenderTarget = 0;
  if (part.nMemoryType == DTMEMORYTYPE_VIDEO_RT) {
    const HRESULT hr = LoadTexture(part, image, texWidth, texHeight, false);
    if (SUCCEEDED(hr)) return hr;
    // Running out of video memory is the one error that leads on to the system-memory attempt;
    // others go straight back to the caller.
    if (hr != D3DERR_OUTOFVIDEOMEMORY) {
      ReportPrintBoth("テクスチャの作成に失敗。(%s)", path);
      return hr;
    }
    ReportPrintBoth("VRAM不足のためシステムメモリにテクスチャを作成します。(%s)", path);
    part.nMemoryType = DTMEMORYTYPE_SYSTEM;
  }
  // As for empty textures, a system-memory texture that is still there needs no second load.
  if (restore && part.lpTexture) return D3D_OK;
  const HRESULT hr = LoadTexture(part, image, texWidth, texHeight, true);
  if (FAILED(hr)) {
    ReportPrintBoth("D3DXCreateTextureFromFileEx Err %x %s", static_cast<unsigned>(hr), path);
    FailTextureAndClose();
  }
  return hr;
}

// Declared ahead because it and MirrorFromFile call each other.
HRESULT CreateSurfaceFromFileD3D(DDSURFACEDATA& surface, const FileLoad& load, Picture image);

// The texture of a mirrored load is drawn from an unmirrored twin of it, made
// from the same picture.
HRESULT MirrorFromFile(DDSURFACEDATA& surface, const FileLoad& load, const Picture& image) {
  DDSURFACEDATA plain;
  // The mirror sizes of 0 end the recursion: the twin's load does not ask for a mirror again. Its
  // restore flag is 0 too, so it becomes a full record with its own serial number.
  const FileLoad twin{load.path, load.colorKey, load.bpp, load.systemMemory, load.d3dMemoryType, 0, 0, 0, 0, 0};
  HRESULT result = CreateSurfaceFromFileD3D(plain, twin, image);
  if (result == 0 && !DDCreateMirror(surface, plain, load.mirrorWidth, load.mirrorHeight)) {
    ReportPrintBoth("CreateMirror Err");
    result = 1;
  }
  // The twin's load put the address of this local record into the restore list. It must be
  // released before the function returns, whatever the result, or the list would point to a dead
  // stack object.
  DDReleaseSurface(&plain);
  return result;
}

// `image` is the file's picture when it is loaded already, else null.
HRESULT CreateSurfaceFromFileD3D(DDSURFACEDATA& surface, const FileLoad& load, Picture image) {
  DDAllocSurfaceParts(surface);
  if (!lpDevice || !surface.lpDT) return CREATESURFACE_ERR;
  DTDATA& part = *surface.lpDT;
  const char* path = load.path;
  if (!load.restore) {
    const HRESULT hr =
        StartD3DRecord(surface, "OffScreenFromFile", path, load.colorKey, load.d3dMemoryType, load.aliasOnly);
    if (FAILED(hr)) {
      ReportPrintBoth("CreateVertexBuffer Err %x", static_cast<unsigned>(hr));
      return CREATESURFACE_ERR;
    }
  }
  if (!image) image = LoadPicture(path);
  if (!image) {
    // An empty path fails silently, with the same result as a file that does not load.
    if (*path) ReportPrintBoth("LoadImage Err %s", path);
    return LOADIMAGE_ERR;
  }
  const int imageWidth = image->width, imageHeight = image->height;
  if (load.aliasOnly) {
    // An alias still reads the picture, but just for its size.
    SetSizes(surface, imageWidth, imageHeight, imageWidth, imageHeight);
  } else {
    int texWidth = imageWidth, texHeight = imageHeight;
    DDRoundTextureSize(&texWidth, &texHeight);
    if (!DDCheckTextureSize(texWidth, texHeight))
      ReportPrintBoth("上記の理由でテクスチャの描画が失敗する可能性があります。(%s)", path);
    const HRESULT hr = LoadTextureFromFile(part, path, image, texWidth, texHeight, load.restore);
    if (FAILED(hr)) return hr;
    if (!TakeLevelZero(part)) return CREATESURFACE_ERR;
    SetSizes(surface, imageWidth, imageHeight, static_cast<int>(part.desc.Width), static_cast<int>(part.desc.Height));
    if (load.mirrorWidth || load.mirrorHeight) {
      const HRESULT mirrored = MirrorFromFile(surface, load, image);
      if (mirrored != 0) return mirrored;
    }
    if (!load.restore) AppendToRestoreList(surface);
  }
  // Gives up this call's share before the pixel map is made, so that the picture's bytes and the
  // map need not be in memory together unless another holder keeps the picture.
  image.reset();
  surface.nMirrorWidth = load.mirrorWidth;
  surface.nMirrorHeight = load.mirrorHeight;
  surface.nMemoryType = load.systemMemory;
  // A pixel map is kept for depths other than 8. Otherwise a map left from an earlier load is
  // freed, so that it cannot disagree with the new picture.
  if (load.keepPixelMap && load.bpp != 8) {
    DDCopyPixels(&part.lpPixelMap, surface);
  } else {
    FreePixelMap(part.lpPixelMap);
  }
  return 0;
}

// --- CopyBitmap ------------------------------------------------------------

// Each cell of `cell` pixels reversed in place; 0 keeps the position.
int MirrorIndex(int i, int cell) { return cell ? cell * (i / cell + 1) - (i % cell) - 1 : i; }

// Holds references, so it may live no longer than the surface and picture it names. CopyPicture
// keeps it on its own stack for one copy.
struct BitmapCopy {
  DDSURFACEDATA& surface;
  const DIBSECTION_DATA& image;
  int mirrorWidth;
  int mirrorHeight;
};

// The source column of each of the first `width` columns, up to the first
// that falls outside the image.
std::vector<int> SourceColumns(int width, int imageWidth, int cell) {
  std::vector<int> columns;
  for (int x = 0; x < width; ++x) {
    const int sx = MirrorIndex(x, cell);
    // With 10 columns and cells of 4, columns 0 to 7 read 3 2 1 0 7 6 5 4. Column 8 would read 11,
    // so the list ends with 8 entries. The first column of a partial cell maps to that cell's
    // missing end, so the whole partial cell is left out and its target pixels stay as they were.
    if (sx >= imageWidth) break;
    columns.push_back(sx);
  }
  return columns;
}

// Calls copyRow(y, source row) for the first `height` rows, up to the first
// whose source falls outside the image.
template <typename CopyRow>
void ForEachSourceRow(const BitmapCopy& copy, int height, CopyRow copyRow) {
  for (int y = 0; y < height; ++y) {
    const int sy = MirrorIndex(y, copy.mirrorHeight);
    if (sy >= copy.image.height) return;
    copyRow(y, sy);
  }
}

// Expects the surface and the picture to have the same size, which CopyLocked has checked. Palette
// indexes are copied as they are, without colour conversion.
void CopyIndexes(const BitmapCopy& copy, DDLOCKINFO& lock) {
  const DIBSECTION_DATA& image = copy.image;
  const std::vector<int> columns = SourceColumns(image.width, image.width, copy.mirrorWidth);
  std::vector<std::uint8_t> indexes(static_cast<std::size_t>(image.width));
  auto* pixels = static_cast<std::uint8_t*>(lock.lpPixels);
  ForEachSourceRow(copy, image.height, [&](int y, int sy) {
    // The whole source row is unpacked first, because mirrored columns are not read from left to
    // right.
    image.RowIndexes(sy, indexes.data());
    std::uint8_t* row = pixels + static_cast<std::size_t>(y) * lock.nPitch;
    for (std::size_t x = 0; x < columns.size(); ++x) row[x] = indexes[static_cast<std::size_t>(columns[x])];
  });
}

// c * mask / 255 per channel; the colour of the key becomes the key, any
// other colour that would read as the key is moved off it by one.
WORD KeyedSixteen(std::uint32_t rgb, const RGBTRIPLE& key) {
  const DWORD red = rgb >> 16 & 0xFF, green = rgb >> 8 & 0xFF, blue = rgb & 0xFF;
  // An exact match returns the surface's key directly, so that rounding in the scaling below
  // cannot turn a transparent pixel into a visible one.
  if (blue == key.rgbtBlue && green == key.rgbtGreen && red == key.rgbtRed) return static_cast<WORD>(g_dwTransmit);
  const DDPIXELFORMATINFO& f = g_PixelFormat;
  const DWORD blueField = blue * f.dwBMask / 255;
  DWORD value = (red * f.dwRMask / 255) << f.nRShift | (green * f.dwGMask / 255) << f.nGShift | blueField << f.nBShift;
  value &= 0xFFFF;
  // Scaling loses low bits, so a different colour can land on the key. With 5-6-5 fields and a key
  // of 0xF81F, red 255, green 3, blue 255 also scales to 0xF81F. Its blue field is full, so adding
  // 1 would carry out of that field; it is lowered to 0xF81E instead.
  if (value == g_dwTransmit) value = blueField == f.dwBMask ? value - 1 : value + 1;
  return static_cast<WORD>(value);
}

void CopySixteen(const BitmapCopy& copy, DDLOCKINFO& lock) {
  const DIBSECTION_DATA& image = copy.image;
  const RGBTRIPLE key = lpDDCon ? lpDDCon->rgbTransmit16 : RGBTRIPLE{};
  auto* pixels = static_cast<WORD*>(lock.lpPixels);
  // Clipped to the smaller of surface and picture, so here the two sizes may differ, unlike in the
  // 8-bit copy.
  const int width = std::min(image.width, lock.lpSurface->nWidth);
  const int height = std::min(image.height, lock.lpSurface->nHeight);
  const std::vector<int> columns = SourceColumns(width, image.width, copy.mirrorWidth);
  std::vector<std::uint32_t> rgb(static_cast<std::size_t>(image.width));
  ForEachSourceRow(copy, height, [&](int y, int sy) {
    image.RowRgb(sy, rgb.data());
    // The pitch is added to a WORD pointer, so it counts pixels, not bytes.
    WORD* row = pixels + static_cast<std::size_t>(y) * lock.nPitch;
    for (std::size_t x = 0; x < columns.size(); ++x)
      row[x] = KeyedSixteen(rgb[static_cast<std::size_t>(columns[x])], key);
  });
}

// False means that the lock failed. A size mismatch below 16 bits is logged and copies nothing,
// yet the result is true. Each path after the lock reaches the unlock.
bool CopyLocked(const BitmapCopy& copy, const char* path, int bpp) {
  DDLOCKINFO lock;
  if (!DDLockPixels(lock, copy.surface)) return false;
  if (bpp == 16) {
    CopySixteen(copy, lock);
  } else if (copy.surface.nWidth != copy.image.width || copy.surface.nHeight != copy.image.height) {
    ErrorLogPrint("CopyBitmap Err %s Surface(%d,%d) Bmp(%d,%d)", path, copy.surface.nWidth, copy.surface.nHeight,
                  copy.image.width, copy.image.height);
  } else {
    CopyIndexes(copy, lock);
  }
  DDUnlockPixels(lock);
  return true;
}

// GDI converts the colours; mirrored cells are drawn one by one reversed.
bool CopyThroughDC(const BitmapCopy& copy, HBITMAP bitmap) {
  IDirectDrawSurface7* target = copy.surface.lpDDS->lpDDS;
  // A fresh 32-bit surface takes an 8-bit picture as the colours it packs
  // the copy's pixels into, without the copy.
  if (target->PackPicture(copy.image, copy.mirrorWidth, copy.mirrorHeight)) return true;
  HDC dc = nullptr;
  if (FAILED(target->GetDC(&dc))) return false;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP previous = SelectObject(memory, bitmap);
  const int width = copy.image.width, height = copy.image.height;
  if (!copy.mirrorWidth && !copy.mirrorHeight) {
    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
  } else {
    const int cellWidth = copy.mirrorWidth ? copy.mirrorWidth : width;
    const int cellHeight = copy.mirrorHeight ? copy.mirrorHeight : height;
    // Just whole cells are drawn: a width of 10 with cells of 4 stops after two, the same columns
    // that SourceColumns covers.
    for (int cy = 0; cy + cellHeight <= height; cy += cellHeight)
      for (int cx = 0; cx + cellWidth <= width; cx += cellWidth) {
        // A negative width draws leftwards from its start, so a mirrored cell starts at its last
        // column: the cell at 4 of width 4 starts at 7 and fills 7 down to 4. Rows work the same
        // way.
        const int x = copy.mirrorWidth ? cx + cellWidth - 1 : cx;
        const int y = copy.mirrorHeight ? cy + cellHeight - 1 : cy;
        StretchBlt(dc, x, y, copy.mirrorWidth ? -cellWidth : cellWidth, copy.mirrorHeight ? -cellHeight : cellHeight,
                   memory, cx, cy, cellWidth, cellHeight, SRCCOPY);
      }
  }
  // The bitmap has to be out of the memory DC before that DC is deleted, since the caller still
  // owns the picture and deletes it later.
  SelectObject(memory, previous);
  DeleteDC(memory);
  target->ReleaseDC(dc);
  return true;
}

// A picture loaded again (the system-memory copy of a drawn one) keeps one
// set of bytes with an earlier load of it while neither changes; the
// surfaces compare the pixels themselves.
void ShareWithEarlierLoad(DDSURFACEDATA& surface) {
  IDirectDrawSurface7* mine = surface.lpDDS->lpDDS;
  for (const DDSURFACEDATA& other : g_SD) {
    // Just records of the same file with the same mirror cells are tried, which spares comparing
    // the pixels of unrelated surfaces.
    if (&other == &surface || !other.lpDDS || !other.lpDDS->lpDDS || other.strFile != surface.strFile ||
        other.nMirrorWidth != surface.nMirrorWidth || other.nMirrorHeight != surface.nMirrorHeight)
      continue;
    // A candidate that has changed since its load can refuse, so the search goes on until one
    // agrees.
    if (mine->SharePixelsWith(other.lpDDS->lpDDS)) return;
  }
}

// The copy of CopyBitmap from a picture loaded already.
bool CopyPicture(DDSURFACEDATA& surface, const char* path, HBITMAP bitmap, int bpp, int keepPixelMap, int mirrorWidth,
                 int mirrorHeight) {
  const DIBSECTION_DATA& image = *bitmap;
  const BitmapCopy copy{surface, image, mirrorWidth, mirrorHeight};
  // Pixels are written directly for 8-bit copies and for 16-bit copies of pictures with 24 or more
  // bits. The rest goes through GDI: a 16-bit copy of an 8-bit picture, for example, or a 32-bit
  // copy.
  const bool locked = bpp == 8 || (bpp == 16 && image.bitCount >= 24);
  if (!(locked ? CopyLocked(copy, path, bpp) : CopyThroughDC(copy, bitmap))) return false;
  surface.nWidth = image.width;
  surface.nHeight = image.height;
  surface.nMirrorWidth = mirrorWidth;
  surface.nMirrorHeight = mirrorHeight;
  surface.strFile = path;
  // Must follow the assignments above, as the search compares the file name and mirror sizes of
  // this record, and must follow the copy, as the pixels are compared.
  ShareWithEarlierLoad(surface);
  // A pixel map that was asked for and cannot be made fails the whole copy, although the pixels
  // are already in the surface.
  if (keepPixelMap && bpp != 8) return DDCopyPixels(&surface.lpDDS->lpPixelMap, surface) == 1;
  FreePixelMap(surface.lpDDS->lpPixelMap);
  return true;
}

// `image` is the file's picture when it is loaded already, else null.
HRESULT CreateSurfaceFromFileDD(DDSURFACEDATA& surface, const FileLoad& load, Picture image) {
  if (!image) image = LoadPicture(load.path);
  if (!image) {
    ErrorLogPrint("%s", load.path);
    return LOADIMAGE_ERR;
  }
  const int imageWidth = image->width, imageHeight = image->height;
  // lpDTCon is null on this path, so the call ends in CreateSurfaceDD, which does not use the
  // Direct3D memory type, the alias flag or the restore flag. A restore therefore makes a new
  // surface as well.
  if (!DDCreateSurface(surface, imageWidth, imageHeight, load.colorKey, load.systemMemory, 0, 0, load.restore))
    return CREATESURFACE_ERR;
  if (!CopyPicture(surface, load.path, image.get(), load.bpp, load.keepPixelMap, load.mirrorWidth, load.mirrorHeight))
    return LOADIMAGE_ERR;
  SetSizes(surface, imageWidth, imageHeight, imageWidth, imageHeight);
  surface.nMirrorWidth = load.mirrorWidth;
  surface.nMirrorHeight = load.mirrorHeight;
  surface.strFile = load.path;
  // Replaces the actual placement noted by CreateSurfaceDD with the one that was asked for.
  surface.nMemoryType = load.systemMemory;
  return 0;
}

void ReleaseD3DPart(DDSURFACEDATA& surface) {
  DTDATA* part = surface.lpDT;
  // An alias draws through objects that belong to another record, so just its own DTDATA is
  // deleted.
  if (!surface.lpAlias) {
    DDReleaseObject(part->lpTexture);
    DDReleaseObject(part->lpSurface);
    DDReleaseObject(part->lpSystemSurface);
    DDReleaseObject(part->lpVertexBuffer);
    const std::int32_t serial = part->nSerial;
    // Entries are matched by serial number, not by address. The test reads lpDT through each
    // entry, so this record's part must still be attached and alive here; it is detached and
    // deleted afterwards.
    g_SurfaceList.remove_if(
        [serial](const DDSURFACEDATA* entry) { return entry && entry->lpDT && entry->lpDT->nSerial == serial; });
    FreePixelMap(part->lpPixelMap);
  }
  surface.lpDT = nullptr;
  delete part;
}

void ReleaseDDPart(DDSURFACEDATA& surface) {
  DDSDATA* part = surface.lpDDS;
  surface.lpDDS = nullptr;
  DDReleaseObject(part->lpDDS);
  FreePixelMap(part->lpPixelMap);
  delete part;
}

// A vector that grows moves its records: the restore list follows them.
void PushRecordKeepingRestoreList(std::vector<DDSURFACEDATA>& surfaces) {
  // The addresses are kept as integers because the old block may be gone after emplace_back, and
  // pointers into it could no longer be compared.
  const auto oldBegin = reinterpret_cast<std::uintptr_t>(surfaces.data());
  const auto oldEnd = oldBegin + surfaces.size() * sizeof(DDSURFACEDATA);
  surfaces.emplace_back();
  const auto newBegin = reinterpret_cast<std::uintptr_t>(surfaces.data());
  if (newBegin == oldBegin || oldBegin == oldEnd) return;
  for (DDSURFACEDATA*& entry : g_SurfaceList) {
    const auto at = reinterpret_cast<std::uintptr_t>(entry);
    // The offset inside the block stays the same: the third record was two record sizes past the
    // old start and is now two past the new one. Entries outside the old block belong to other
    // containers and are left alone.
    if (at >= oldBegin && at < oldEnd) entry = reinterpret_cast<DDSURFACEDATA*>(newBegin + (at - oldBegin));
  }
}

// The descriptor of a container surface: path empty, sizes 0.
DDSURFACEINFO MakeInfo(int colorKey, int systemMemory, int d3dMemoryType, int aliasOnly) {
  DDSURFACEINFO info;
  info.bColorKey = colorKey;
  info.bSystemMemory = systemMemory;
  info.nD3DMemoryType = d3dMemoryType;
  info.bAliasOnly = aliasOnly;
  return info;
}

// The pictures of a list of rows to load: a file that a later row names
// again (a system-memory copy, a mirrored twin, an alias) is read once, its
// picture kept until its last row.
class ListPictures {
 public:
  ListPictures(const DDSURFACEINFO* infos, int infoCount, const std::vector<int>& indexes, int count) {
    for (int i = 0; i < count; ++i) {
      const int n = indexes[static_cast<std::size_t>(i)];
      // An index out of range gets an empty path rather than being skipped, so that position k
      // here stays the k-th row of the list.
      m_paths.push_back(n >= 0 && n < infoCount ? infos[n].strPath : std::string());
    }
  }
  // The picture of the list's k-th row (null when its file does not load).
  Picture For(int k) {
    // Rows must be asked for in rising order, since just later rows are searched for the same
    // path. For the files a, b, a, row 0 loads a and keeps it, row 1 loads b and keeps nothing,
    // and row 2 takes a out of the map.
    const std::string& path = m_paths[static_cast<std::size_t>(k)];
    const auto kept = m_kept.find(path);
    Picture picture = kept != m_kept.end() ? kept->second : LoadPicture(path.c_str());
    if (kept != m_kept.end()) m_kept.erase(kept);
    // A null picture is not kept, so a file that failed is tried again for its next row.
    if (picture && std::find(m_paths.begin() + k + 1, m_paths.end(), path) != m_paths.end()) m_kept[path] = picture;
    return picture;
  }

 private:
  std::vector<std::string> m_paths;
  std::map<std::string, Picture> m_kept;
};

bool LoadOneSurface(DDSURFACEDATA& surface, const DDSURFACEINFO& info, ListPictures& pictures, int k) {
  // The path "E" marks an empty surface of the row's own size; other paths name a file.
  if (info.strPath == "E") {
    if (DDCreateSurface(surface, info.nWidth, info.nHeight, info.bColorKey, info.bSystemMemory, info.nD3DMemoryType,
                        info.bAliasOnly, 0) ||
        info.bOptional)
      return true;
    OutOfMemoryExit();
    return false;
  }
  const FileLoad load{
      info.strPath.c_str(), info.bColorKey,     Depth(),           info.bSystemMemory, info.nD3DMemoryType,
      info.bAliasOnly,      info.bKeepPixelMap, info.nMirrorWidth, info.nMirrorHeight, 0};
  // If this is null, the creation below tries the file once more itself and reports the failure.
  const Picture picture = pictures.For(k);
  const HRESULT code =
      lpDTCon ? CreateSurfaceFromFileD3D(surface, load, picture) : CreateSurfaceFromFileDD(surface, load, picture);
  // A failed texture (negative result) leaves a record that cannot draw.
  const bool loaded = DDCheckSurfaceResult(code) && SUCCEEDED(code);
  // An optional row counts as loaded even when it failed, so the list goes on without it.
  if (loaded || info.bOptional) return true;
  ErrorBoxF("%s の読み込みに失敗！", info.strPath.c_str());
  return false;
}

}  // namespace

// The result tells whether the surface can be used. With aliasOnly in Direct3D it succeeds without
// a texture.
bool DDCreateSurface(DDSURFACEDATA& surface, int width, int height, int colorKey, int systemMemory, int d3dMemoryType,
                     int aliasOnly, int restore) {
  DDAllocSurfaceParts(surface);
  if (lpDTCon)
    return CreateSurfaceD3D(surface, width, height, colorKey, systemMemory, d3dMemoryType, aliasOnly, restore);
  return CreateSurfaceDD(surface, width, height, colorKey, systemMemory);
}

HRESULT DDCreateSurfaceFromFile(DDSURFACEDATA& surface, const char* path, int colorKey, int bpp, int systemMemory,
                                int d3dMemoryType, int aliasOnly, int keepPixelMap, int mirrorWidth, int mirrorHeight,
                                int restore) {
  // A null path becomes an empty string, because the loads below read its first character and
  // store it in the record.
  const FileLoad load{path ? path : "", colorKey,     bpp,         systemMemory, d3dMemoryType,
                      aliasOnly,        keepPixelMap, mirrorWidth, mirrorHeight, restore};
  return lpDTCon ? CreateSurfaceFromFileD3D(surface, load, nullptr) : CreateSurfaceFromFileDD(surface, load, nullptr);
}

// Logs and rejects just the codes in the table. Other values pass, failed HRESULTs among them, so
// a caller that can receive those must also test SUCCEEDED.
bool DDCheckSurfaceResult(HRESULT code) {
  struct Name {
    HRESULT code;
    const char* text;
  };
  static constexpr Name kNames[] = {
      {CREATESURFACE_ERR, "CREATESURFACE_ERR"},
      {LOADIMAGE_ERR, "LOADIMAGE_ERR"},
      {SETCOLORKEY_ERR, "SETCOLORKEY_ERR"},
  };
  for (const Name& name : kNames)
    if (name.code == code) {
      ErrorLogWrite(name.text);
      return false;
    }
  return true;
}

// Each index selects both the record and its descriptor, so `surfaces` must reach as far as the
// descriptors do. Loading stops at the first bad index or failed required row, and the rows loaded
// before it stay loaded.
bool DDLoadSurfaces(DDSURFACEDATA* surfaces, const std::vector<int>& indexes, int count) {
  DDSURFACEINFO* infos = g_DDInitParams.lpSurfaceInfo;
  if (!surfaces || !infos) return false;
  const int total = std::min(count, static_cast<int>(indexes.size()));
  ListPictures pictures(infos, g_DDInitParams.nSurfaceCount, indexes, total);
  for (int i = 0; i < total; ++i) {
    const int n = indexes[static_cast<std::size_t>(i)];
    if (n < 0 || n >= g_DDInitParams.nSurfaceCount) {
      ErrorLogPrint("DDLoadSurfaces Err index %d", n);
      return false;
    }
    // Released first because starting a Direct3D record overwrites its pointers. It also makes
    // loading the same index again possible.
    DDReleaseSurface(&surfaces[n]);
    if (!LoadOneSurface(surfaces[n], infos[n], pictures, i)) return false;
  }
  return true;
}

int DDCheckBitmapSize(int* tooLarge, const char* path, int maxWidth, int maxHeight) {
  // With Direct3D there is no size check: the file is not opened and *tooLarge keeps its old
  // value.
  if (lpDTCon) return 1;
  const Picture image = LoadPicture(path);
  if (!image) {
    if (tooLarge) *tooLarge = 0;
    return 0;
  }
  // Either side over its limit is enough: 1025 by 100 against 1024 by 1024 sets 1, while exactly
  // 1024 still fits.
  if (tooLarge) *tooLarge = image->width > maxWidth || image->height > maxHeight;
  return 1;
}

bool DDAddSurface(std::vector<DDSURFACEDATA>& surfaces, std::vector<DDSURFACEINFO>& infos, int width, int height,
                  int colorKey, int systemMemory, int d3dMemoryType, int aliasOnly) {
  // Must come before the creation, which may put the address of the new last record into the
  // restore list. Both vectors keep their new entry if the creation fails.
  PushRecordKeepingRestoreList(surfaces);
  infos.push_back(MakeInfo(colorKey, systemMemory, d3dMemoryType, aliasOnly));
  return DDCreateSurface(surfaces.back(), width, height, colorKey, systemMemory, d3dMemoryType, aliasOnly, 0);
}

bool DDAddSurfaceToList(std::list<DDSURFACEDATA>& surfaces, std::list<DDSURFACEINFO>& infos, int width, int height,
                        int colorKey, int systemMemory, int d3dMemoryType, int aliasOnly) {
  // A list does not move its elements when it grows, so the addresses in the restore list stay
  // right without correction.
  surfaces.emplace_back();
  infos.push_back(MakeInfo(colorKey, systemMemory, d3dMemoryType, aliasOnly));
  return DDCreateSurface(surfaces.back(), width, height, colorKey, systemMemory, d3dMemoryType, aliasOnly, 0);
}

bool DDInsertSurfaceToList(std::list<DDSURFACEDATA>& surfaces, std::list<DDSURFACEINFO>& infos, int index, int width,
                           int height, int colorKey, int systemMemory, int d3dMemoryType, int aliasOnly) {
  // An index at or past the end appends, and a negative one inserts at the front.
  if (index >= static_cast<int>(surfaces.size()))
    return DDAddSurfaceToList(surfaces, infos, width, height, colorKey, systemMemory, d3dMemoryType, aliasOnly);
  if (index < 0) index = 0;
  auto surfaceAt = std::next(surfaces.begin(), index);
  // The descriptors are clamped to their own length, since that list may be shorter than the list
  // of surfaces.
  auto infoAt = std::next(infos.begin(), std::min(index, static_cast<int>(infos.size())));
  auto made = surfaces.emplace(surfaceAt);
  infos.insert(infoAt, MakeInfo(colorKey, systemMemory, d3dMemoryType, aliasOnly));
  return DDCreateSurface(*made, width, height, colorKey, systemMemory, d3dMemoryType, aliasOnly, 0);
}

int DDRemoveSurfaceFromList(std::list<DDSURFACEDATA>& surfaces, std::list<DDSURFACEINFO>& infos,
                            const DDSURFACEDATA* surface) {
  int position = 0;
  for (auto it = surfaces.begin(); it != surfaces.end(); ++it, ++position) {
    if (&*it != surface) continue;
    // The release has to come before the erase, because it looks the record up in the restore list
    // through its address. The descriptor at the same position goes too, which keeps the two lists
    // in step.
    DDReleaseSurface(&*it);
    surfaces.erase(it);
    if (position < static_cast<int>(infos.size())) infos.erase(std::next(infos.begin(), position));
    return 1;
  }
  return 0;
}

bool CopyBitmap(DDSURFACEDATA& surface, const char* path, int bpp, int keepPixelMap, int mirrorWidth,
                int mirrorHeight) {
  // With Direct3D, or without a path, there is nothing to copy and that counts as success.
  if (lpDTCon || !path || !*path) return true;
  if (!surface.lpDDS || !surface.lpDDS->lpDDS) return false;
  const Picture image = LoadPicture(path);
  return image && CopyPicture(surface, path, image.get(), bpp, keepPixelMap, mirrorWidth, mirrorHeight);
}

bool DDCreateMirror(DDSURFACEDATA& destination, DDSURFACEDATA& source, int mirrorWidth, int mirrorHeight) {
  // Just horizontal mirroring is drawn. Without a positive width, or with a mirror height, the
  // destination is left as it is and the result is still true.
  if (!lpDTCon || mirrorWidth <= 0 || mirrorHeight) return true;
  if (SetRenderTargetSD(destination)) {
    lpDevice->Clear(0, nullptr, D3DCLEAR_TARGET, lpDTCon->dwClearValue, 1.0f, 0);
    DDBindRestingTarget();
  }
  // Whole cells only: a width of 10 with cells of 4 gives 2, and columns 8 and 9 keep the clear
  // colour.
  const int cells = source.nWidth / mirrorWidth;
  // The negative source width reads leftwards from the cell's right edge. For cells of 4, cell 1
  // is drawn at 4 from source 8 with width -4. The edge itself is used, without the minus 1 that
  // the GDI copy needs.
  for (int i = 0; i < cells; ++i)
    BltSD(destination, i * mirrorWidth, 0, mirrorWidth, source.nHeight, source, (i + 1) * mirrorWidth, 0, -mirrorWidth,
          source.nHeight, kOpaque);
  return true;
}

bool DDReloadBitmap(DDSURFACEDATA& surface, int bpp) {
  if (lpDTCon) return true;
  // The existing pixel map decides whether a new one is made, so a reload keeps the record's
  // earlier choice.
  const bool hasMap = surface.lpDDS && surface.lpDDS->lpPixelMap;
  return CopyBitmap(surface, surface.strFile.c_str(), bpp, hasMap, surface.nMirrorWidth, surface.nMirrorHeight);
}

void DDPackPixels(DDSURFACEDATA& surface) {
  if (surface.lpDDS && surface.lpDDS->lpDDS) surface.lpDDS->lpDDS->PackPixels();
}

// Accepts null and records released before, since both parts set their pointer to null. The record
// itself belongs to the caller and can be created again.
void DDReleaseSurface(DDSURFACEDATA* surface) {
  if (!surface) return;
  if (surface->lpDT) ReleaseD3DPart(*surface);
  if (surface->lpDDS) ReleaseDDPart(*surface);
}

// The elements stay in the vector as empty records, so its size and the indexes into it do not
// change.
void DDReleaseSurfaceVector(std::vector<DDSURFACEDATA>& surfaces) {
  for (DDSURFACEDATA& surface : surfaces) DDReleaseSurface(&surface);
}

void DDReleaseSurfaceList(std::list<DDSURFACEDATA>& surfaces) {
  for (DDSURFACEDATA& surface : surfaces) DDReleaseSurface(&surface);
}
