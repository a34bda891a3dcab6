// The software objects behind the DirectDraw interfaces, shared by the object,
// its surfaces and the frame presenter. Not for the game.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ddraw/ddraw.h"

constexpr DWORD kDefaultDDrawVideoMemory = 64u * 1024u * 1024u;
constexpr int kDesktopDepth = 32;
// Our window shows a 640 x 480 picture, scaled.
constexpr int kWindowPrimaryWidth = 640;
constexpr int kWindowPrimaryHeight = 480;
// Keeps a bad size from turning into a giant allocation.
constexpr int kMaxDDrawSurfaceSize = 16384;

// What the object and everything it made share; it outlives the object
// while children are alive, so released-first objects leave nothing dangling.
struct DDrawShared {
  std::atomic<int> nChildren{0};
  std::atomic<std::size_t> nVideoUsed{0};
};

// Live count and references of every child: the object's Release reports
// children still alive.
template <typename Interface>
class DDrawChild : public Interface {
 public:
  explicit DDrawChild(std::shared_ptr<DDrawShared> shared) : m_shared(std::move(shared)) { ++m_shared->nChildren; }
  ~DDrawChild() override { --m_shared->nChildren; }
  DDrawChild(const DDrawChild&) = delete;
  DDrawChild& operator=(const DDrawChild&) = delete;

  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

 protected:
  std::shared_ptr<DDrawShared> m_shared;

 private:
  std::atomic<ULONG> m_refs{1};
};

class DDrawPalette final : public DDrawChild<IDirectDrawPalette> {
 public:
  DDrawPalette(std::shared_ptr<DDrawShared> shared, const PALETTEENTRY* entries);
  HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, const PALETTEENTRY* entries) override;
  HRESULT GetEntries(DWORD flags, DWORD start, DWORD count, PALETTEENTRY* entries) override;
  // {red, green, blue, flag} x 256, the layout the frame conversion reads.
  const std::uint8_t* Bytes() const { return &m_entries[0].peRed; }

 private:
  std::array<PALETTEENTRY, 256> m_entries{};
};

class DDrawClipper final : public DDrawChild<IDirectDrawClipper> {
 public:
  using DDrawChild::DDrawChild;
  HRESULT SetHWnd(DWORD flags, HWND window) override;
  HWND Window() const { return m_window; }

 private:
  HWND m_window = nullptr;
};

enum class DDrawSurfaceKind { Plain, Primary, BackBuffer };

// A picture's pixels while nothing has read them since it was written
// through its first device context: an index into at most 256 colours for
// each pixel, a quarter of the bytes.
struct DDrawPackedPixels {
  std::vector<std::uint32_t> colours;
  std::vector<std::uint8_t> indexes;  // row after row, no padding
  // The pixels once read, for every surface that shares the packing.
  std::weak_ptr<const RasterSurface> unpacked;
};

struct DDrawSurfaceShape {
  int width = 0;
  int height = 0;
  RasterFormat format = RasterFormat::X8R8G8B8;
  DDrawSurfaceKind kind = DDrawSurfaceKind::Plain;
  bool system = false;
  std::size_t chargedBytes = 0;  // video memory taken from the budget
};

class DDrawSurface final : public DDrawChild<IDirectDrawSurface7> {
 public:
  DDrawSurface(std::shared_ptr<DDrawShared> shared, const DDrawSurfaceShape& shape);
  ~DDrawSurface() override;

  HRESULT Blt(const RECT* dstRect, IDirectDrawSurface7* src, const RECT* srcRect, DWORD flags,
              const DDBLTFX* fx) override;
  HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface7* src, const RECT* srcRect, DWORD flags) override;
  HRESULT Lock(const RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE event) override;
  HRESULT Unlock(const RECT* rect) override;
  HRESULT SetColorKey(DWORD flags, const DDCOLORKEY* key) override;
  HRESULT GetDC(HDC* dc) override;
  HRESULT ReleaseDC(HDC dc) override;
  HRESULT IsLost() override;
  HRESULT Restore() override;
  HRESULT GetAttachedSurface(const DDSCAPS2* caps, IDirectDrawSurface7** out) override;
  HRESULT Flip(IDirectDrawSurface7* target, DWORD flags) override;
  HRESULT SetPalette(IDirectDrawPalette* palette) override;
  HRESULT SetClipper(IDirectDrawClipper* clipper) override;
  HRESULT GetPixelFormat(DDPIXELFORMAT* format) override;
  HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) override;
  RasterSurface& Pixels() override { return Storage(); }
  bool InSystemMemory() const override { return m_system; }
  bool SharePixelsWith(IDirectDrawSurface7* other) override;
  const RasterCoverage* KnownKeyCoverage() const override;
  bool PackPixels() override;
  bool PackPicture(const DIBSECTION_DATA& image, int mirrorWidth, int mirrorHeight) override;

  // Bytes of its own (packed or not) or shared with another surface.
  bool HoldsBytes() const { return !m_pixels.bytes.empty() || m_sharedPixels || m_packed; }
  bool SharesBytes() const { return m_sharedPixels || (m_packed && m_packed.use_count() > 1); }
  bool PacksBytes() const { return m_packed != nullptr; }

  // The primary of a flipping chain owns one reference to its back buffer.
  void AttachBackBuffer(DDrawSurface* back) { m_back = back; }
  void MarkLost(bool lost) { m_lost = lost && !m_system; }

 private:
  // Why a surface cannot be drawn on or read now (lost, locked), else DD_OK.
  HRESULT Usable() const;
  HRESULT CopyFrom(DDrawSurface& source, const RasterRect& dst, const RasterRect& src, bool keyed);
  bool ShowsSourceAsFrame() const { return m_kind == DDrawSurfaceKind::Primary && m_clipper; }
  bool ShowsSourceDirectly(const DDrawSurface& source, const RasterRect& from, bool keyed) const;
  // The bytes to change: made, or copied from those it shares, first.
  // The bytes for writing (a lock, a context, a copy onto the surface):
  // what was worked out of them is dropped.
  RasterSurface& Storage();
  RasterSurface& MakeStorage();
  void DropKeyCoverage();
  // The coverage by the key for a keyed copy of `from` (a rectangle of this
  // surface), worked out at the second wide copy without a change.
  const RasterCoverage* KeyCoverageFor(const RasterRect& from);
  // The bytes to read, shared or not.
  const RasterSurface& StorageToRead();
  // Hands its own bytes over to a block it can share (see SharePixelsWith).
  const std::shared_ptr<const RasterSurface>& SharedPixels();
  bool Shareable() const;
  // Packs the pixels when they have few enough colours (see DDrawPackedPixels).
  void PackIfFewColours();
  // Swaps a packing shared with other surfaces for the bytes they share once read.
  void ReadSharedPacking();
  void ShowIfPrimary();
  void Show(const RasterSurface& pixels) const;
  DWORD Caps() const;

  RasterSurface m_pixels;  // the shape alone while the bytes are shared, packed or not made
  std::shared_ptr<const RasterSurface> m_sharedPixels;
  std::shared_ptr<DDrawPackedPixels> m_packed;
  std::optional<RasterFillRect> m_pendingFill;  // a whole fill not made yet (see Blt)
  std::unique_ptr<RasterCoverage> m_keyCoverage;
  int m_wideCopiesUnchanged = 0;
  DDrawSurfaceKind m_kind;
  bool m_system;
  std::size_t m_chargedBytes;
  std::atomic<bool> m_lost{false};
  bool m_locked = false;
  bool m_keyed = false;
  DWORD m_key = 0;
  bool m_holdsShownFrame = false;  // no bytes yet: the content is the frame on display
  std::unique_ptr<HDC__> m_dc;
  bool m_hadDC = false;
  bool m_packOnRelease = false;  // the open context is the first and made the bytes
  DDrawSurface* m_back = nullptr;
  DDrawPalette* m_palette = nullptr;
  DDrawClipper* m_clipper = nullptr;
};

// The pixel format a display depth gives surfaces (false for depths other
// than 8, 16 and 32), and the description of a surface format.
bool DDrawFormatOfDepth(DWORD depth, bool x1r5g5b5, RasterFormat& out);
DDPIXELFORMAT DDrawDescribeFormat(RasterFormat format);

// Converts a picture (an I8 one through the palette, null: a grey ramp) to
// the 640 x 480 frame of the video layer, scaled by nearest when its size
// differs, and submits it.
void DDrawShowFrame(const RasterSurface& pixels, const std::uint8_t* palette);

// Video-memory surfaces alive, for the loss switch.
void DDrawRegisterVideoSurface(DDrawSurface* surface);
void DDrawUnregisterVideoSurface(DDrawSurface* surface);
DWORD DDrawTestVideoMemory();
