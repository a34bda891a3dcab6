// The DirectDraw object, palettes, clippers, pixel formats, the frame shown
// on the video layer and the test switches. Surfaces: ddraw_surface.cpp.
#include <algorithm>
#include <mutex>
#include <new>

#include "platform/ddraw/ddraw_internal.h"
#include "platform/video/frame_mailbox.h"
#include "platform/video/vertical_blank.h"
#include "platform/video/video.h"

namespace {

struct DDrawSwitches {
  std::atomic<DWORD> dwVideoMemory{kDefaultDDrawVideoMemory};
  std::atomic<bool> bSixteenBitX1{false};
};

// Made on first use, so it is ready even when called during another file's static initialisation.
DDrawSwitches& Switches() {
  static DDrawSwitches switches;
  return switches;
}

// Holds plain pointers and owns nothing: a surface has to be unregistered before it goes. The
// mutex guards the list.
struct VideoDriverRegistry {
  std::mutex mutex;
  std::vector<DDrawSurface*> surfaces;
};

VideoDriverRegistry& VideoRegistry() {
  static VideoDriverRegistry registry;
  return registry;
}

// MarkLost runs with the registry locked, so it must not register or unregister a surface: the
// mutex is not recursive and would block.
void MarkVideoSurfaces(bool lost) {
  VideoDriverRegistry& registry = VideoRegistry();
  std::lock_guard lock(registry.mutex);
  for (DDrawSurface* surface : registry.surfaces) surface->MarkLost(lost);
}

// The frame lives only in the video layer's mailbox; tests read a copy,
// taken again whenever a newer frame was shown.
struct ShownFrames {
  std::atomic<unsigned> shown{0};  // frames shown since the last reset
  // The value of shown when copy was last taken; a difference means copy is stale. Only shown is
  // atomic, so copied and copy need a single reading thread.
  unsigned copied = 0;
  std::vector<std::uint32_t> copy;
};

ShownFrames& Shown() {
  static ShownFrames frames;
  return frames;
}

// ---- pixel formats ----

struct FormatRow {
  RasterFormat format;
  DWORD flags, bits, red, green, blue;
};

// The 16-bit variant stored as A1R5G5B5 is X1R5G5B5 here: its top bit is
// never a channel, so no alpha mask is given.
constexpr FormatRow kFormatRows[] = {
    {RasterFormat::I8, DDPF_PALETTEINDEXED8, 8, 0, 0, 0},
    {RasterFormat::R5G6B5, DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F},
    {RasterFormat::A1R5G5B5, DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F},
    {RasterFormat::X8R8G8B8, DDPF_RGB, 32, 0x00FF0000, 0x0000FF00, 0x000000FF},
};

// The two formats differ for 16 bits only; the other depths ignore the switch.
struct DepthRow {
  DWORD depth;
  RasterFormat normal, x1r5g5b5;
};

constexpr DepthRow kDepthRows[] = {
    {8, RasterFormat::I8, RasterFormat::I8},
    {16, RasterFormat::R5G6B5, RasterFormat::A1R5G5B5},
    {32, RasterFormat::X8R8G8B8, RasterFormat::X8R8G8B8},
};

// Leaves out dwSize and the alpha mask, so a caller's differing values there do not refuse a
// surface.
bool SameFormat(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b) {
  return a.dwFlags == b.dwFlags && a.dwRGBBitCount == b.dwRGBBitCount && a.dwRBitMask == b.dwRBitMask &&
         a.dwGBitMask == b.dwGBitMask && a.dwBBitMask == b.dwBBitMask;
}

// ---- the frame ----

void ScaleToFrame(const std::vector<std::uint32_t>& picture, int width, int height, std::vector<std::uint32_t>& frame) {
  frame.resize(std::size_t{kScreenWidth} * kScreenHeight);
  std::vector<int> columns(kScreenWidth);
  // Nearest sampling, worked out once for all rows. From a picture 320 wide to 640, column 5 takes
  // 5 * 320 / 640 = 2 and column 639 takes 319, so the index stays below width.
  for (int x = 0; x < kScreenWidth; ++x) columns[static_cast<std::size_t>(x)] = x * width / kScreenWidth;
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::uint32_t* row = picture.data() + static_cast<std::size_t>(y * height / kScreenHeight) * width;
    std::uint32_t* out = frame.data() + static_cast<std::size_t>(y) * kScreenWidth;
    for (int x = 0; x < kScreenWidth; ++x) out[x] = row[columns[static_cast<std::size_t>(x)]];
  }
}

// ---- the object ----

class DirectDraw final : public IDirectDraw7 {
 public:
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override;
  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
  HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD refresh, DWORD flags) override;
  HRESULT RestoreDisplayMode() override;
  HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** out, void* outer) override;
  HRESULT CreatePalette(DWORD flags, const PALETTEENTRY* entries, IDirectDrawPalette** out, void* outer) override;
  HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** out, void* outer) override;
  HRESULT GetMonitorFrequency(DWORD* hz) override;
  HRESULT WaitForVerticalBlank(DWORD, HANDLE) override {
    VideoWaitForVerticalBlank();
    return DD_OK;
  }
  HRESULT GetAvailableVidMem(const DDSCAPS2* caps, DWORD* total, DWORD* free) override;
  HRESULT FlipToGDISurface() override { return DD_OK; }

 private:
  HRESULT CreatePrimary(const DDSURFACEDESC2& desc, IDirectDrawSurface7** out);
  HRESULT CreatePlain(const DDSURFACEDESC2& desc, IDirectDrawSurface7** out);
  HRESULT Make(const DDrawSurfaceShape& shape, DDrawSurface*& out);

  // Shared with the surfaces, palettes and clippers made here, and carries the counts of children
  // and of video memory used.
  std::shared_ptr<DDrawShared> m_shared = std::make_shared<DDrawShared>();
  // Starts at the reference that DirectDrawCreateEx hands to its caller.
  std::atomic<ULONG> m_refs{1};
  HWND m_window = nullptr;
  DWORD m_cooperation = 0;
  // Given to each surface when it is made; a later mode change does not reach surfaces that exist.
  RasterFormat m_format = RasterFormat::X8R8G8B8;  // the desktop's
  int m_width = kWindowPrimaryWidth;
  int m_height = kWindowPrimaryHeight;
};

// What is still alive (children and references) tells the caller of leaks;
// children keep the shared part, so they stay usable after the object goes.
ULONG DirectDraw::Release() {
  // Both counts are read before delete this. With one reference and two children, Release returns
  // 2 and the object goes all the same.
  const ULONG left = --m_refs;
  const ULONG alive = left + static_cast<ULONG>(m_shared->nChildren.load());
  if (left == 0) delete this;
  return alive;
}

// At least one of the two levels must be given; DDSCL_FULLSCREEN alone is refused, and the earlier
// window and level stay.
HRESULT DirectDraw::SetCooperativeLevel(HWND window, DWORD flags) {
  if ((flags & (DDSCL_NORMAL | DDSCL_EXCLUSIVE)) == 0) return DDERR_INVALIDPARAMS;
  m_window = window;
  m_cooperation = flags;
  return DD_OK;
}

HRESULT DirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD, DWORD) {
  // A local first, so that a refused mode leaves format and size as they were. A depth outside
  // kDepthRows, such as 24, is refused.
  RasterFormat format;
  if (!DDrawFormatOfDepth(bpp, Switches().bSixteenBitX1.load(), format)) return DDERR_INVALIDPARAMS;
  if (width == 0 || height == 0 || width > kMaxDDrawSurfaceSize || height > kMaxDDrawSurfaceSize)
    return DDERR_INVALIDPARAMS;
  m_format = format;
  m_width = static_cast<int>(width);
  m_height = static_cast<int>(height);
  return DD_OK;
}

HRESULT DirectDraw::RestoreDisplayMode() {
  // Passes false, so the 16-bit switch has no say in the desktop's format.
  DDrawFormatOfDepth(kDesktopDepth, false, m_format);
  m_width = kWindowPrimaryWidth;
  m_height = kWindowPrimaryHeight;
  return DD_OK;
}

// Turns a failed allocation into an error code, so that no bad_alloc from making a surface reaches
// the game. On failure out is null.
HRESULT DirectDraw::Make(const DDrawSurfaceShape& shape, DDrawSurface*& out) {
  try {
    out = new DDrawSurface(m_shared, shape);
  } catch (const std::bad_alloc&) {
    out = nullptr;
    return DDERR_OUTOFMEMORY;
  }
  return DD_OK;
}

HRESULT DirectDraw::CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** out, void* outer) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (!desc || outer || (desc->dwFlags & DDSD_CAPS) == 0) return DDERR_INVALIDPARAMS;
  // Nothing is converted to a requested format: one may be named only if it equals the display's
  // present one.
  if ((desc->dwFlags & DDSD_PIXELFORMAT) && !SameFormat(desc->ddpfPixelFormat, DDrawDescribeFormat(m_format)))
    return DDERR_INVALIDPIXELFORMAT;
  return (desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) ? CreatePrimary(*desc, out) : CreatePlain(*desc, out);
}

// The screen: the display mode's size (a window shows 640 x 480), with one
// attached back buffer when it flips.
HRESULT DirectDraw::CreatePrimary(const DDSURFACEDESC2& desc, IDirectDrawSurface7** out) {
  const DWORD caps = desc.ddsCaps.dwCaps;
  const bool flips = (caps & DDSCAPS_FLIP) != 0;
  const bool countGiven = (desc.dwFlags & DDSD_BACKBUFFERCOUNT) && desc.dwBackBufferCount > 0;
  // The primary's size comes from the mode, so a caller may not name one.
  if (desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
  // Flipping and a back buffer count go together: DDSCAPS_FLIP with count 0 fails, and so does
  // count 1 without it. A flipping primary must also be marked complex.
  if (flips != countGiven || (flips && (caps & DDSCAPS_COMPLEX) == 0)) return DDERR_INVALIDPARAMS;
  // The last 0 is the video memory to charge, as the screen's surfaces are free of the budget.
  DDrawSurfaceShape shape{m_width, m_height, m_format, DDrawSurfaceKind::Primary, false, 0};
  DDrawSurface* primary = nullptr;
  if (HRESULT hr = Make(shape, primary); FAILED(hr)) return hr;
  if (flips) {
    shape.kind = DDrawSurfaceKind::BackBuffer;
    DDrawSurface* back = nullptr;
    if (HRESULT hr = Make(shape, back); FAILED(hr)) {
      // The caller gets both surfaces or neither; out is still null here.
      primary->Release();
      return hr;
    }
    primary->AttachBackBuffer(back);
  }
  *out = primary;
  return DD_OK;
}

// Makes an off-screen surface in the display's format. The caller must give both width and height,
// and may ask for system or video memory but not both.
HRESULT DirectDraw::CreatePlain(const DDSURFACEDESC2& desc, IDirectDrawSurface7** out) {
  const DWORD caps = desc.ddsCaps.dwCaps;
  constexpr DWORD kSize = DDSD_WIDTH | DDSD_HEIGHT;
  constexpr DWORD kMemory = DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY;
  if ((caps & DDSCAPS_OFFSCREENPLAIN) == 0 || (desc.dwFlags & kSize) != kSize) return DDERR_INVALIDPARAMS;
  if ((caps & kMemory) == kMemory) return DDERR_INVALIDPARAMS;
  if (desc.dwWidth == 0 || desc.dwHeight == 0 || desc.dwWidth > kMaxDDrawSurfaceSize ||
      desc.dwHeight > kMaxDDrawSurfaceSize)
    return DDERR_INVALIDPARAMS;
  // With neither memory flag the surface counts as video memory.
  const bool system = (caps & DDSCAPS_SYSTEMMEMORY) != 0;
  // Widened before multiplying, so that the product is not worked out in 32-bit DWORDs.
  const std::size_t bytes = std::size_t{desc.dwWidth} * desc.dwHeight * RasterBytesPerPixel(m_format);
  if (!system) {
    const std::size_t budget = DDrawTestVideoMemory();
    const std::size_t used = m_shared->nVideoUsed.load();
    // Written without used + bytes so that nothing overflows; the first test keeps budget - bytes
    // from wrapping. With a 64 MB budget and 8 MB asked for, 56 MB in use still fits and anything
    // more fails.
    if (bytes > budget || used > budget - bytes) return DDERR_OUTOFVIDEOMEMORY;
  }
  const DDrawSurfaceShape shape{static_cast<int>(desc.dwWidth),
                                static_cast<int>(desc.dwHeight),
                                m_format,
                                DDrawSurfaceKind::Plain,
                                system,
                                system ? 0 : bytes};
  DDrawSurface* surface = nullptr;
  if (HRESULT hr = Make(shape, surface); FAILED(hr)) return hr;
  *out = surface;
  return DD_OK;
}

HRESULT DirectDraw::CreatePalette(DWORD flags, const PALETTEENTRY* entries, IDirectDrawPalette** out, void* outer) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  // The entries are required and must fill the whole palette, because the constructor copies
  // m_entries.size() of them without a count from the caller.
  if (!entries || outer || (flags & DDPCAPS_8BIT) == 0) return DDERR_INVALIDPARAMS;
  *out = new DDrawPalette(m_shared, entries);
  return DD_OK;
}

HRESULT DirectDraw::CreateClipper(DWORD, IDirectDrawClipper** out, void* outer) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (outer) return DDERR_INVALIDPARAMS;
  *out = new DDrawClipper(m_shared);
  return DD_OK;
}

HRESULT DirectDraw::GetMonitorFrequency(DWORD* hz) {
  if (!hz) return DDERR_INVALIDPARAMS;
  *hz = kDisplayRefreshRate;
  return DD_OK;
}

// Either pointer may be null to skip that figure.
HRESULT DirectDraw::GetAvailableVidMem(const DDSCAPS2*, DWORD* total, DWORD* free) {
  const DWORD budget = DDrawTestVideoMemory();
  // The switch can cut the budget below what is already in use. With 20 MB used and 16 MB set, the
  // cap makes free 0 instead of a huge wrapped number.
  const std::size_t used = std::min<std::size_t>(m_shared->nVideoUsed.load(), budget);
  if (total) *total = budget;
  if (free) *free = budget - static_cast<DWORD>(used);
  return DD_OK;
}

}  // namespace

// ---- palettes and clippers ----

DDrawPalette::DDrawPalette(std::shared_ptr<DDrawShared> shared, const PALETTEENTRY* entries)
    : DDrawChild(std::move(shared)) {
  // With null entries the table keeps its initial values.
  if (entries) std::copy_n(entries, m_entries.size(), m_entries.begin());
}

// A count running past the end is cut, not refused: in a table of 256, start 250 with count 10
// writes 6. Start is checked first, so the subtraction cannot go below 1.
HRESULT DDrawPalette::SetEntries(DWORD, DWORD start, DWORD count, const PALETTEENTRY* entries) {
  if (!entries || start >= m_entries.size()) return DDERR_INVALIDPARAMS;
  count = std::min<DWORD>(count, static_cast<DWORD>(m_entries.size()) - start);
  std::copy_n(entries, count, m_entries.begin() + start);
  return DD_OK;
}

// Cuts the count as SetEntries does; entries beyond the cut are left unwritten in the caller's
// array.
HRESULT DDrawPalette::GetEntries(DWORD, DWORD start, DWORD count, PALETTEENTRY* entries) {
  if (!entries || start >= m_entries.size()) return DDERR_INVALIDPARAMS;
  count = std::min<DWORD>(count, static_cast<DWORD>(m_entries.size()) - start);
  std::copy_n(m_entries.begin() + start, count, entries);
  return DD_OK;
}

HRESULT DDrawClipper::SetHWnd(DWORD, HWND window) {
  m_window = window;
  return DD_OK;
}

// ---- shared helpers ----

bool DDrawFormatOfDepth(DWORD depth, bool x1r5g5b5, RasterFormat& out) {
  for (const DepthRow& row : kDepthRows) {
    if (row.depth != depth) continue;
    out = x1r5g5b5 ? row.x1r5g5b5 : row.normal;
    return true;
  }
  return false;
}

// A format without a row comes back with only dwSize set and flags 0. Each format has at most one
// row, so going on after a match changes nothing.
DDPIXELFORMAT DDrawDescribeFormat(RasterFormat format) {
  DDPIXELFORMAT description;
  for (const FormatRow& row : kFormatRows) {
    if (row.format != format) continue;
    description.dwFlags = row.flags;
    description.dwRGBBitCount = row.bits;
    description.dwRBitMask = row.red;
    description.dwGBitMask = row.green;
    description.dwBBitMask = row.blue;
  }
  return description;
}

void DDrawShowFrame(const RasterSurface& pixels, const std::uint8_t* palette) {
  // The palette arrives as plain bytes, four to an entry; another size of PALETTEENTRY would put
  // every colour after the first in the wrong place.
  static_assert(sizeof(PALETTEENTRY) == 4);
  if (pixels.width <= 0 || pixels.height <= 0) return;  // nothing sensible to show
  // Converted straight into the mailbox: no frame-sized copy stays here.
  VideoSubmitFrameWith([&](std::vector<std::uint32_t>& frame) {
    // Only a picture of exactly the screen's size is converted in one step; others go through a
    // temporary picture that ScaleToFrame stretches.
    if (pixels.width == kScreenWidth && pixels.height == kScreenHeight) {
      RasterToXrgb(pixels, palette, frame, RasterStores::kStreamed);  // without a palette: grey levels
      return;
    }
    std::vector<std::uint32_t> picture;
    RasterToXrgb(pixels, palette, picture);
    ScaleToFrame(picture, pixels.width, pixels.height, frame);
  });
  // Counted after the frame is handed over, so that a reader seeing the new number does not copy
  // the frame before it.
  ++Shown().shown;
}

void DDrawRegisterVideoSurface(DDrawSurface* surface) {
  VideoDriverRegistry& registry = VideoRegistry();
  std::lock_guard lock(registry.mutex);
  registry.surfaces.push_back(surface);
}

// Waits for a MarkVideoSurfaces pass under way, so the surface cannot go while that pass uses it.
// One that was not registered is ignored.
void DDrawUnregisterVideoSurface(DDrawSurface* surface) {
  VideoDriverRegistry& registry = VideoRegistry();
  std::lock_guard lock(registry.mutex);
  std::erase(registry.surfaces, surface);
}

DWORD DDrawTestVideoMemory() { return Switches().dwVideoMemory.load(); }

// ---- entry points ----

HRESULT DirectDrawCreateEx(void*, IDirectDraw7** out, void*, void* outer) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  // Aggregation is not supported, as in the other create calls; out is null by then.
  if (outer) return DDERR_INVALIDPARAMS;
  *out = new DirectDraw();
  return DD_OK;
}

// Surfaces already made stay; the new size counts from the next CreatePlain or GetAvailableVidMem.
void DDrawTestSetVideoMemory(DWORD bytes) { Switches().dwVideoMemory = bytes; }
void DDrawTestLoseSurfaces() { MarkVideoSurfaces(true); }
void DDrawTestSetSixteenBitFormat(bool x1r5g5b5) { Switches().bSixteenBitX1 = x1r5g5b5; }

// Leaves the video layer's mailbox alone: with shown at 0, DDrawTestLastShownFrame answers empty
// whatever is there.
void DDrawTestReset() {
  Switches().dwVideoMemory = kDefaultDDrawVideoMemory;
  Switches().bSixteenBitX1 = false;
  MarkVideoSurfaces(false);
  ShownFrames& frames = Shown();
  frames.shown = 0;
  frames.copied = 0;
  frames.copy.clear();
}

// The reference is to the one shared copy, so its contents change with a later call or a reset;
// keep a copy to compare two frames.
const std::vector<std::uint32_t>& DDrawTestLastShownFrame() {
  ShownFrames& frames = Shown();
  // Read once, before copying. If a frame arrives during the copy, copied stays behind shown and
  // the next call copies again; storing a fresh count at the end could miss that frame.
  const unsigned shown = frames.shown.load();
  if (shown == 0) {
    frames.copy.clear();
  } else if (shown != frames.copied) {
    VideoCopyLatestFrame(frames.copy);
  }
  frames.copied = shown;
  return frames.copy;
}
