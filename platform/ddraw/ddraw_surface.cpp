// DirectDraw surfaces in software: fills, plain, stretched and keyed copies,
// locks, device contexts, loss and restore, and the screen's flip chain.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/ddraw/ddraw_internal.h"
#include "platform/ddraw/packed_rows.h"
#include "platform/gdi/dib_rows.h"
#include "platform/interface_cast.h"
#include "platform/raster/raster_simd.h"
#include "platform/video/frame_mailbox.h"
#include "platform/video/vertical_blank.h"

namespace {

// The bits a pixel of the format holds: fills and keys compare raw values.
std::uint32_t ValueMask(RasterFormat format) {
  const int bits = RasterBytesPerPixel(format) * 8;
  return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

RasterRect Whole(const RasterSurface& surface) { return {0, 0, surface.width, surface.height}; }

// Null is the whole surface; a rectangle reaching outside, empty or inverted
// is refused (off-screen surfaces have no clipper to cut it).
bool InsideRect(const RECT* rect, const RasterSurface& surface, RasterRect& out) {
  if (!rect) {
    out = Whole(surface);
    return true;
  }
  if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
      rect->right > surface.width || rect->bottom > surface.height)
    return false;
  out = {rect->left, rect->top, rect->right, rect->bottom};
  return true;
}

DDrawSurface* OwnSurface(IDirectDrawSurface7* surface) { return OwnObject<DDrawSurface>(surface); }

struct CapsRow {
  DDrawSurfaceKind kind;
  DWORD caps;
};

constexpr CapsRow kCapsRows[] = {
    {DDrawSurfaceKind::Plain, DDSCAPS_OFFSCREENPLAIN},
    {DDrawSurfaceKind::Primary, DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY},
    {DDrawSurfaceKind::BackBuffer, DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY},
};

// The pixels of a 32-bit surface as indexes into their colours; null when
// they have more than 256.
std::unique_ptr<DDrawPackedPixels> Pack(const RasterSurface& pixels) {
  const std::size_t count = static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height);
  if (pixels.BytesPerPixel() != 4 || pixels.pitch != pixels.width || count == 0) return nullptr;
  auto packed = std::make_unique<DDrawPackedPixels>();
  packed->indexes.resize(count);
  // The colours seen so far by open addressing; a run of one colour skips the search.
  constexpr std::size_t kSlots = 1024;
  std::array<std::int16_t, kSlots> slots;
  slots.fill(-1);
  std::uint32_t last = 0;
  std::uint8_t lastIndex = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t value;
    std::memcpy(&value, pixels.bytes.data() + 4 * i, 4);
    if (i == 0 || value != last) {
      std::size_t slot = (value * 2654435761u) >> 22;
      while (slots[slot] >= 0 && packed->colours[static_cast<std::size_t>(slots[slot])] != value)
        slot = (slot + 1) & (kSlots - 1);
      if (slots[slot] < 0) {
        if (packed->colours.size() == 256) return nullptr;
        slots[slot] = static_cast<std::int16_t>(packed->colours.size());
        packed->colours.push_back(value);
      }
      last = value;
      lastIndex = static_cast<std::uint8_t>(slots[slot]);
    }
    packed->indexes[i] = lastIndex;
  }
  return packed;
}

constexpr std::uint16_t kUnseen = 0x100;

// Indexes of a row from `x` on through `packedOf` up to the first one not
// seen yet; returns where it stopped (`width` at the end). A loop of its own,
// so that nothing of it stays in memory across the byte stores.
int MapSeenIndexes(const std::uint8_t* __restrict row, std::uint8_t* __restrict out, int x, int width,
                   const std::uint16_t* __restrict packedOf) {
  for (; x < width; ++x) {
    const unsigned index = packedOf[row[x]];
    if (index == kUnseen) break;
    out[x] = static_cast<std::uint8_t>(index);
  }
  return x;
}

// The packing Pack makes of an 8-bit picture drawn through `table`, its
// rows of indexes given by `rowAt(y)`: the colours in the order the rows first
// show them, one index per colour however many of the picture's stand for it.
template <class RowAt>
std::unique_ptr<DDrawPackedPixels> PackIndexed(int width, int height, RowAt rowAt,
                                               const std::array<std::uint32_t, 256>& table) {
  auto packed = std::make_unique<DDrawPackedPixels>();
  packed->indexes.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::array<std::uint16_t, 256> packedOf;
  packedOf.fill(kUnseen);
  std::vector<std::uint32_t>& colours = packed->colours;
  const auto firstSeen = [&](std::uint8_t index) {
    const auto at =
        static_cast<std::uint16_t>(std::find(colours.begin(), colours.end(), table[index]) - colours.begin());
    if (at == colours.size()) colours.push_back(table[index]);
    return packedOf[index] = at;
  };
  std::uint8_t* out = packed->indexes.data();
  for (int y = 0; y < height; ++y, out += width) {
    const std::uint8_t* const row = rowAt(y);
    for (int x = 0; (x = MapSeenIndexes(row, out, x, width, packedOf.data())) < width; ++x)
      out[x] = static_cast<std::uint8_t>(firstSeen(row[x]));
  }
  return packed;
}

// The indexes of `image` with each cell turned over as the mirrored stretch
// of it a copy through a context makes: along x for a cell width, along y for
// a cell height (0: the picture's). The picture is whole cells.
std::vector<std::uint8_t> MirroredIndexes(const DIBSECTION_DATA& image, int cellWidth, int cellHeight) {
  const int width = image.width, height = image.height;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const int top = cellHeight ? y / cellHeight * cellHeight : 0;
    const std::uint8_t* from = image.TopRow(cellHeight ? top + cellHeight - 1 - (y - top) : y);
    std::uint8_t* to = out.data() + static_cast<std::size_t>(y) * width;
    if (!cellWidth) {
      std::memcpy(to, from, static_cast<std::size_t>(width));
      continue;
    }
    for (int x = 0; x < width; x += cellWidth) std::reverse_copy(from + x, from + x + cellWidth, to + x);
  }
  return out;
}

using Lanes = raster_simd::Lanes;

// A row of a packed picture through its colours, four pixels at a time;
// keyed, the colour equal to the key leaves the target's pixel, as the
// 32-bit copy does.
template <bool Keyed>
void PackedRow(std::uint8_t* __restrict to, const std::uint8_t* __restrict from, int count,
               const std::uint32_t* __restrict colours, std::uint32_t key) {
  const Lanes::V k = Lanes::Splat32(key);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const Lanes::V c = Lanes::Set32(colours[from[i]], colours[from[i + 1]], colours[from[i + 2]], colours[from[i + 3]]);
    if constexpr (Keyed) {
      Lanes::Store(to + 4 * i, Lanes::Select(Lanes::Eq32(c, k), Lanes::Load(to + 4 * i), c));
    } else {
      Lanes::Store(to + 4 * i, c);
    }
  }
  for (; i < count; ++i) {
    const std::uint32_t colour = colours[from[i]];
    if (!Keyed || colour != key) std::memcpy(to + 4 * i, &colour, 4);
  }
}

// Packed pixels lie row after row without padding, as unpacked ones do.
RasterSurface Unpack(const DDrawPackedPixels& packed, const RasterSurface& shape) {
  RasterSurface pixels(shape.width, shape.height, shape.format);
  PackedRow<false>(pixels.bytes.data(), packed.indexes.data(), static_cast<int>(packed.indexes.size()),
                   packed.colours.data(), 0);
  return pixels;
}

// A copy of a small part of a packed picture (a cell of a sprite sheet)
// reads the indexes through the colours; one of half the picture or more (a
// background layer each frame) unpacks it, where 32-bit rows copy fastest.
// Bytes another surface of the packing unpacked are read as they are.
bool CopiesPacked(const DDrawPackedPixels& packed, const RasterRect& src) {
  const std::size_t area =
      static_cast<std::size_t>(src.right - src.left) * static_cast<std::size_t>(src.bottom - src.top);
  return packed.unpacked.expired() && 2 * area < packed.indexes.size();
}

// Copies src of a packed picture `width` pixels wide to (x, y) of a 32-bit
// target, both inside their surfaces.
void CopyPacked(RasterSurface& target, int x, int y, const DDrawPackedPixels& packed, int width, const RasterRect& src,
                bool keyed, std::uint32_t key) {
  const ddraw_detail::PackedCell cell{target.Row(y) + static_cast<std::size_t>(x) * 4,
                                      static_cast<std::size_t>(target.pitch) * 4,
                                      packed.indexes.data() + static_cast<std::size_t>(src.top) * width + src.left,
                                      static_cast<std::size_t>(width),
                                      src.right - src.left,
                                      src.bottom - src.top};
#if defined(__x86_64__)
  static const bool permutes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  if (permutes && packed.colours.size() <= ddraw_detail::kPermutedColours) {
    ddraw_detail::PackedRowsAvx2(cell, packed.colours.data(), packed.colours.size(), keyed, key);
    return;
  }
#endif
  for (int r = 0; r < cell.rows; ++r) {
    std::uint8_t* to = cell.to + r * cell.toPitch;
    const std::uint8_t* from = cell.from + r * cell.fromPitch;
    if (keyed) {
      PackedRow<true>(to, from, cell.width, packed.colours.data(), key);
    } else {
      PackedRow<false>(to, from, cell.width, packed.colours.data(), key);
    }
  }
}

// Swaps a counted reference held in `slot` for another (either may be null).
template <typename T>
void Hold(T*& slot, T* object) {
  if (object) object->AddRef();
  if (slot) slot->Release();
  slot = object;
}

}  // namespace

DDrawSurface::DDrawSurface(std::shared_ptr<DDrawShared> shared, const DDrawSurfaceShape& shape)
    : DDrawChild(std::move(shared)),
      m_pixels(RasterSurface::Shape(shape.width, shape.height, shape.format)),
      m_kind(shape.kind),
      m_system(shape.system),
      m_chargedBytes(shape.chargedBytes) {
  m_shared->nVideoUsed += m_chargedBytes;
  if (!m_system) DDrawRegisterVideoSurface(this);
}

DDrawSurface::~DDrawSurface() {
  if (!m_system) DDrawUnregisterVideoSurface(this);
  m_shared->nVideoUsed -= m_chargedBytes;
  Hold(m_palette, static_cast<DDrawPalette*>(nullptr));
  Hold(m_clipper, static_cast<DDrawClipper*>(nullptr));
  if (m_back) m_back->Release();
}

HRESULT DDrawSurface::Usable() const {
  if (m_lost) return DDERR_SURFACELOST;
  if (m_locked) return DDERR_SURFACEBUSY;
  return DD_OK;
}

DWORD DDrawSurface::Caps() const {
  DWORD caps = 0;
  for (const CapsRow& row : kCapsRows)
    if (row.kind == m_kind) caps = row.caps;
  if (m_kind == DDrawSurfaceKind::Plain) caps |= m_system ? DDSCAPS_SYSTEMMEMORY : DDSCAPS_VIDEOMEMORY;
  if (m_back) caps |= DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  return caps;
}

// Until a surface is drawn on or read it holds no bytes of its own: zeros, or
// (a screen) the frame on display after whole frames went straight from
// their source.
RasterSurface& DDrawSurface::Storage() {
  DropKeyCoverage();
  return MakeStorage();
}

RasterSurface& DDrawSurface::MakeStorage() {
  if (!m_pixels.bytes.empty()) return m_pixels;
  if (m_packed) {
    m_pixels = Unpack(*m_packed, m_pixels);
    m_packed.reset();
    return m_pixels;
  }
  if (m_sharedPixels) {
    m_pixels = *m_sharedPixels;
    m_sharedPixels.reset();
    return m_pixels;
  }
  m_pixels = RasterSurface(m_pixels.width, m_pixels.height, m_pixels.format);
  if (m_holdsShownFrame) {
    m_holdsShownFrame = false;
    std::vector<std::uint32_t> frame;
    VideoCopyLatestFrame(frame);
    if (frame.size() * 4 == m_pixels.bytes.size())
      std::memcpy(m_pixels.bytes.data(), frame.data(), m_pixels.bytes.size());
  }
  if (m_pendingFill) RasterFill(m_pixels, m_pendingFill->rect, m_pendingFill->value);
  m_pendingFill.reset();
  return m_pixels;
}

const RasterSurface& DDrawSurface::StorageToRead() {
  if (m_packed && (m_packed.use_count() > 1 || !m_packed->unpacked.expired())) ReadSharedPacking();
  return m_sharedPixels ? *m_sharedPixels : MakeStorage();
}

void DDrawSurface::DropKeyCoverage() {
  m_keyCoverage.reset();
  m_wideCopiesUnchanged = 0;
}

// Sprite cells are copied a few texels wide and gain little; a picture
// copied across half its width or more is a layer or a screen.
const RasterCoverage* DDrawSurface::KeyCoverageFor(const RasterRect& from) {
  if (!m_keyed || m_locked || m_dc || m_packed) return nullptr;
  if (!m_keyCoverage && 2 * (from.right - from.left) >= m_pixels.width && ++m_wideCopiesUnchanged >= 2)
    m_keyCoverage = std::make_unique<RasterCoverage>(RasterFindKeyCoverage(StorageToRead(), m_key));
  return m_keyCoverage.get();
}

// A lock or a context opens the bytes through Storage, which drops it.
const RasterCoverage* DDrawSurface::KnownKeyCoverage() const { return m_keyCoverage.get(); }

void DDrawSurface::ReadSharedPacking() {
  std::shared_ptr<const RasterSurface> whole = m_packed->unpacked.lock();
  if (!whole) {
    whole = std::make_shared<const RasterSurface>(Unpack(*m_packed, m_pixels));
    m_packed->unpacked = whole;
  }
  m_sharedPixels = std::move(whole);
  m_packed.reset();
}

// Sharing waits for whatever is pending, and never takes bytes handed out
// through a lock or a device context.
bool DDrawSurface::Shareable() const {
  return m_kind == DDrawSurfaceKind::Plain && HoldsBytes() && !m_locked && !m_dc && !m_holdsShownFrame &&
         !m_pendingFill;
}

const std::shared_ptr<const RasterSurface>& DDrawSurface::SharedPixels() {
  if (!m_sharedPixels) {
    m_sharedPixels = std::make_shared<const RasterSurface>(std::move(m_pixels));
    m_pixels = RasterSurface::Shape(m_sharedPixels->width, m_sharedPixels->height, m_sharedPixels->format);
  }
  return m_sharedPixels;
}

// Copies of one picture (a file loaded for drawing and again in system
// memory) keep one set of bytes while neither is drawn on.
bool DDrawSurface::SharePixelsWith(IDirectDrawSurface7* other) {
  DDrawSurface* from = OwnSurface(other);
  if (!from || from == this || !Shareable() || !from->Shareable()) return false;
  // Equal pixels pack alike: colours in the order they first come.
  if (m_packed && from->m_packed) {
    const DDrawPackedPixels& mine = *m_packed;
    const DDrawPackedPixels& theirs = *from->m_packed;
    if (m_pixels.width != from->m_pixels.width || m_pixels.format != from->m_pixels.format ||
        mine.colours != theirs.colours || mine.indexes != theirs.indexes)
      return false;
    m_packed = from->m_packed;
    return true;
  }
  const RasterSurface& mine = StorageToRead();
  const RasterSurface& theirs = from->StorageToRead();
  if (mine.width != theirs.width || mine.height != theirs.height || mine.format != theirs.format ||
      mine.pitch != theirs.pitch || mine.bytes != theirs.bytes)
    return false;
  if (m_sharedPixels && m_sharedPixels == from->m_sharedPixels) return true;
  m_sharedPixels = from->SharedPixels();
  m_pixels = RasterSurface::Shape(m_pixels.width, m_pixels.height, m_pixels.format);
  return true;
}

// A window's screen given a whole frame of its own size and format, with
// nothing to keep of what it held, shows the source without copying it: the
// frame on display is then the screen's content (the X byte reads 0).
bool DDrawSurface::ShowsSourceDirectly(const DDrawSurface& source, const RasterRect& from, bool keyed) const {
  const RasterSurface& screen = m_pixels;
  return ShowsSourceAsFrame() && screen.bytes.empty() && !keyed && screen.format == RasterFormat::X8R8G8B8 &&
         screen.width == kWindowPrimaryWidth && screen.height == kWindowPrimaryHeight &&
         source.m_pixels.format == screen.format && source.m_pixels.width == screen.width &&
         source.m_pixels.height == screen.height && from == Whole(screen);
}

// ---- drawing ----

HRESULT DDrawSurface::CopyFrom(DDrawSurface& source, const RasterRect& dst, const RasterRect& src, bool keyRequested) {
  if (source.m_pixels.format != m_pixels.format) return DDERR_INVALIDPIXELFORMAT;
  // Both copies read a source that is this surface as it was before the call.
  const bool keyed = keyRequested && source.m_keyed;
  const bool sameSize = dst.right - dst.left == src.right - src.left && dst.bottom - dst.top == src.bottom - src.top;
  // The target first: a source that is the target then reads its new bytes.
  RasterSurface& target = Storage();
  if (sameSize && source.m_packed && CopiesPacked(*source.m_packed, src)) {
    CopyPacked(target, dst.left, dst.top, *source.m_packed, source.m_pixels.width, src, keyed, source.m_key);
    return DD_OK;
  }
  const RasterSurface& from = source.StorageToRead();
  const RasterCoverage* coverage = keyed && sameSize && &source != this ? source.KeyCoverageFor(src) : nullptr;
  if (coverage) {
    RasterCopyKeyedCovered(target, dst.left, dst.top, from, src, source.m_key, *coverage);
  } else if (sameSize) {
    RasterCopy(target, dst.left, dst.top, from, src, keyed, source.m_key);
  } else {
    RasterStretch(target, dst, from, src, keyed, source.m_key);
  }
  return DD_OK;
}

// A primary with a clipper belongs to a window that shows the picture
// itself: the destination rectangle (the client area in screen
// coordinates) is not ours to check, the source fills the screen.
HRESULT DDrawSurface::Blt(const RECT* dstRect, IDirectDrawSurface7* src, const RECT* srcRect, DWORD flags,
                          const DDBLTFX* fx) {
  if (HRESULT hr = Usable(); FAILED(hr)) return hr;
  RasterRect to;
  if (flags & DDBLT_COLORFILL) {
    if (!fx) return DDERR_INVALIDPARAMS;
    if (!InsideRect(dstRect, m_pixels, to)) return DDERR_INVALIDRECT;
    const std::uint32_t value = fx->dwFillColor & ValueMask(m_pixels.format);
    // A surface still without bytes filled whole (an empty one cleared at
    // creation) takes no memory until it is drawn on or read.
    if (m_pixels.bytes.empty() && !m_holdsShownFrame && to == Whole(m_pixels)) {
      DropKeyCoverage();
      m_sharedPixels.reset();
      m_packed.reset();
      m_pendingFill.reset();
      if (value != 0) m_pendingFill = RasterFillRect{to, value};
    } else {
      RasterFill(Storage(), to, value);
    }
    ShowIfPrimary();
    return DD_OK;
  }
  DDrawSurface* source = OwnSurface(src);
  if (!source) return DDERR_INVALIDPARAMS;
  if (HRESULT hr = source->Usable(); FAILED(hr)) return hr;
  RasterRect from;
  if (!InsideRect(srcRect, source->m_pixels, from)) return DDERR_INVALIDRECT;
  const bool keyed = (flags & DDBLT_KEYSRC) != 0;
  if (ShowsSourceDirectly(*source, from, keyed && source->m_keyed)) {
    Show(source->StorageToRead());
    m_holdsShownFrame = true;
    return DD_OK;
  }
  if (ShowsSourceAsFrame()) {
    to = Whole(m_pixels);
  } else if (!InsideRect(dstRect, m_pixels, to)) {
    return DDERR_INVALIDRECT;
  }
  const HRESULT hr = CopyFrom(*source, to, from, keyed);
  if (SUCCEEDED(hr)) ShowIfPrimary();
  return hr;
}

HRESULT DDrawSurface::BltFast(DWORD x, DWORD y, IDirectDrawSurface7* src, const RECT* srcRect, DWORD flags) {
  if (HRESULT hr = Usable(); FAILED(hr)) return hr;
  DDrawSurface* source = OwnSurface(src);
  if (!source) return DDERR_INVALIDPARAMS;
  if (HRESULT hr = source->Usable(); FAILED(hr)) return hr;
  RasterRect from;
  if (!InsideRect(srcRect, source->m_pixels, from)) return DDERR_INVALIDRECT;
  const std::int64_t right = std::int64_t{x} + (from.right - from.left);
  const std::int64_t bottom = std::int64_t{y} + (from.bottom - from.top);
  if (right > m_pixels.width || bottom > m_pixels.height) return DDERR_INVALIDRECT;
  const RasterRect to{static_cast<int>(x), static_cast<int>(y), static_cast<int>(right), static_cast<int>(bottom)};
  const HRESULT hr = CopyFrom(*source, to, from, (flags & DDBLTFAST_SRCCOLORKEY) != 0);
  if (SUCCEEDED(hr)) ShowIfPrimary();
  return hr;
}

HRESULT DDrawSurface::SetColorKey(DWORD flags, const DDCOLORKEY* key) {
  if ((flags & DDCKEY_SRCBLT) == 0) return DDERR_INVALIDPARAMS;  // only source keys exist here
  m_keyed = key != nullptr;
  m_key = key ? key->dwColorSpaceLowValue & ValueMask(m_pixels.format) : 0;
  DropKeyCoverage();
  return DD_OK;
}

// ---- memory access ----

HRESULT DDrawSurface::Lock(const RECT* rect, DDSURFACEDESC2* desc, DWORD, HANDLE) {
  if (!desc) return DDERR_INVALIDPARAMS;
  if (HRESULT hr = Usable(); FAILED(hr)) return hr;
  RasterRect area;
  if (!InsideRect(rect, m_pixels, area)) return DDERR_INVALIDRECT;
  GetSurfaceDesc(desc);
  desc->lpSurface = Storage().Row(area.top) + static_cast<std::size_t>(area.left) * m_pixels.BytesPerPixel();
  m_locked = true;
  return DD_OK;
}

HRESULT DDrawSurface::Unlock(const RECT*) {
  if (!m_locked) return DDERR_NOTLOCKED;
  m_locked = false;
  return DD_OK;
}

HRESULT DDrawSurface::GetDC(HDC* dc) {
  if (!dc) return DDERR_INVALIDPARAMS;
  *dc = nullptr;
  if (HRESULT hr = Usable(); FAILED(hr)) return hr;
  if (m_dc) return DDERR_DCALREADYCREATED;
  // A picture is loaded through the first context of a surface still
  // without bytes; most pictures have few colours and many are never drawn.
  m_packOnRelease = !m_hadDC && m_kind == DDrawSurfaceKind::Plain && !HoldsBytes();
  m_hadDC = true;
  m_dc = std::make_unique<HDC__>();
  m_dc->surface = &Storage();
  *dc = m_dc.get();
  return DD_OK;
}

HRESULT DDrawSurface::ReleaseDC(HDC dc) {
  if (!dc || dc != m_dc.get()) return DDERR_INVALIDPARAMS;
  m_dc.reset();
  if (m_packOnRelease && !m_locked) PackIfFewColours();
  m_packOnRelease = false;
  return DD_OK;
}

bool DDrawSurface::PackPixels() {
  if (m_kind != DDrawSurfaceKind::Plain || m_locked || m_dc || m_pixels.bytes.empty()) return false;
  PackIfFewColours();
  return m_packed != nullptr;
}

// What the first context's copy of the whole picture and its release would
// leave, without the 32-bit bytes in between.
bool DDrawSurface::PackPicture(const DIBSECTION_DATA& image, int mirrorWidth, int mirrorHeight) {
  if (m_kind != DDrawSurfaceKind::Plain || FAILED(Usable()) || m_dc || m_hadDC || HoldsBytes() ||
      m_pixels.BytesPerPixel() != 4 || m_pixels.pitch != m_pixels.width || image.bitCount != 8 ||
      image.width != m_pixels.width || image.height != m_pixels.height || image.width <= 0 || image.height <= 0 ||
      !DibLayoutValid(image))
    return false;
  // Mirrored cells left over at an edge keep what the surface held: the copy does that.
  if (mirrorWidth < 0 || mirrorHeight < 0 || (mirrorWidth && image.width % mirrorWidth) ||
      (mirrorHeight && image.height % mirrorHeight))
    return false;
  std::array<std::uint32_t, 256> table;
  DibIndexTable(image, m_pixels.format, table);
  DropKeyCoverage();
  m_pendingFill.reset();
  m_hadDC = true;
  const std::vector<std::uint8_t> mirrored =
      mirrorWidth || mirrorHeight ? MirroredIndexes(image, mirrorWidth, mirrorHeight) : std::vector<std::uint8_t>();
  const std::size_t width = static_cast<std::size_t>(image.width);
  const auto rowAt = [&](int y) { return mirrored.empty() ? image.TopRow(y) : mirrored.data() + y * width; };
  m_packed = PackIndexed(image.width, image.height, rowAt, table);
  return true;
}

void DDrawSurface::PackIfFewColours() {
  std::shared_ptr<DDrawPackedPixels> packed = Pack(m_pixels);
  if (!packed) return;
  m_packed = std::move(packed);
  m_pixels = RasterSurface::Shape(m_pixels.width, m_pixels.height, m_pixels.format);
}

HRESULT DDrawSurface::GetPixelFormat(DDPIXELFORMAT* format) {
  if (!format) return DDERR_INVALIDPARAMS;
  *format = DDrawDescribeFormat(m_pixels.format);
  return DD_OK;
}

HRESULT DDrawSurface::GetSurfaceDesc(DDSURFACEDESC2* desc) {
  if (!desc) return DDERR_INVALIDPARAMS;
  const DWORD size = desc->dwSize;
  *desc = DDSURFACEDESC2{};
  desc->dwSize = size;
  desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
  desc->dwWidth = static_cast<DWORD>(m_pixels.width);
  desc->dwHeight = static_cast<DWORD>(m_pixels.height);
  desc->lPitch = m_pixels.pitch * m_pixels.BytesPerPixel();
  desc->ddpfPixelFormat = DDrawDescribeFormat(m_pixels.format);
  desc->ddsCaps.dwCaps = Caps();
  if (m_back) {
    desc->dwFlags |= DDSD_BACKBUFFERCOUNT;
    desc->dwBackBufferCount = 1;
  }
  return DD_OK;
}

// ---- loss ----

HRESULT DDrawSurface::IsLost() { return m_lost ? DDERR_SURFACELOST : DD_OK; }

// A restored surface starts over with pixels 0; restoring the screen
// restores its whole flip chain.
HRESULT DDrawSurface::Restore() {
  if (m_lost) {
    std::fill(m_pixels.bytes.begin(), m_pixels.bytes.end(), std::uint8_t{0});
    m_sharedPixels.reset();
    m_packed.reset();
    m_pendingFill.reset();
    m_holdsShownFrame = false;
    m_lost = false;
    DropKeyCoverage();
  }
  return m_back ? m_back->Restore() : DD_OK;
}

// ---- the screen ----

HRESULT DDrawSurface::GetAttachedSurface(const DDSCAPS2* caps, IDirectDrawSurface7** out) {
  if (!caps || !out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if ((caps->dwCaps & DDSCAPS_BACKBUFFER) == 0 || !m_back) return DDERR_NOTFOUND;
  m_back->AddRef();
  *out = m_back;
  return DD_OK;
}

// Nothing is swapped: the game draws every frame anew, so showing the back
// buffer's pixels is the whole flip.
HRESULT DDrawSurface::Flip(IDirectDrawSurface7* target, DWORD flags) {
  if (!m_back) return DDERR_NOTFLIPPABLE;
  if (target && target != m_back) return DDERR_INVALIDPARAMS;
  if (HRESULT hr = Usable(); FAILED(hr)) return hr;
  if (HRESULT hr = m_back->Usable(); FAILED(hr)) return hr;
  if (flags & DDFLIP_WAIT) VideoWaitForVerticalBlank();
  Show(m_back->StorageToRead());
  return DD_OK;
}

HRESULT DDrawSurface::SetPalette(IDirectDrawPalette* palette) {
  auto* own = dynamic_cast<DDrawPalette*>(palette);
  if (palette && !own) return DDERR_INVALIDPARAMS;
  if (own && m_pixels.format != RasterFormat::I8) return DDERR_INVALIDPIXELFORMAT;
  Hold(m_palette, own);
  return DD_OK;
}

HRESULT DDrawSurface::SetClipper(IDirectDrawClipper* clipper) {
  auto* own = dynamic_cast<DDrawClipper*>(clipper);
  if (clipper && !own) return DDERR_INVALIDPARAMS;
  Hold(m_clipper, own);
  return DD_OK;
}

void DDrawSurface::ShowIfPrimary() {
  if (m_kind == DDrawSurfaceKind::Primary) Show(StorageToRead());
}

void DDrawSurface::Show(const RasterSurface& pixels) const {
  const bool indexed = pixels.format == RasterFormat::I8;
  DDrawShowFrame(pixels, indexed && m_palette ? m_palette->Bytes() : nullptr);
}
