// Surfaces, textures and buffers of the software device, and the reference
// counting they share.
#include <algorithm>
#include <cstring>

#include "platform/d3d9/d3d9_internal.h"

// The new count is kept in a local because no member may be touched after delete this. A call at 0
// returns 0 rather than counting below it.
ULONG IDirect3DResource9::Release() {
  if (m_refs == 0) return 0;
  const ULONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

namespace {

struct FormatPair {
  D3DFORMAT format;
  RasterFormat raster;
};

constexpr FormatPair kFormats[] = {
    {D3DFMT_A8R8G8B8, RasterFormat::A8R8G8B8},
    {D3DFMT_X8R8G8B8, RasterFormat::X8R8G8B8},
    {D3DFMT_R5G6B5, RasterFormat::R5G6B5},
    {D3DFMT_A1R5G5B5, RasterFormat::A1R5G5B5},
};

}  // namespace

// On false, out keeps the value it came with; DescribePixels relies on that for its default.
bool D3D9RasterFormat(D3DFORMAT format, RasterFormat& out) {
  for (const auto& pair : kFormats) {
    if (pair.format != format) continue;
    out = pair.raster;
    return true;
  }
  return false;
}

// Right and bottom are exclusive, so on a 64-pixel width right may be 64 but left at most 63.
// Empty and inverted rectangles fail.
bool D3D9RectInside(const RECT& rect, int width, int height) {
  return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom && rect.right <= width &&
         rect.bottom <= height;
}

D3DChild::D3DChild(D3DDevice* device, D3DPOOL pool, bool countsForReset)
    : m_device(device), m_pool(pool), m_countsForReset(countsForReset) {
  if (m_device) m_device->Register(this);
}

D3DChild::~D3DChild() {
  if (m_device) m_device->Unregister(this);
}

namespace {

// The surface's size and format without its bytes (see D3DSurface::Pixels).
RasterSurface DescribePixels(const SurfaceInfo& info) {
  // Stays in force for a format that kFormats does not list.
  RasterFormat format = RasterFormat::X8R8G8B8;
  D3D9RasterFormat(info.format, format);
  return RasterSurface::Shape(info.nWidth, info.nHeight, format);
}

}  // namespace

D3DSurface::D3DSurface(D3DDevice* device, const SurfaceInfo& info)
    : D3DChild(device, info.pool, !info.bBackBuffer), m_info(info), m_pixels(DescribePixels(info)) {}

// Runs before ~D3DChild, so the surface is still registered while the device forgets it and takes
// its bytes back.
D3DSurface::~D3DSurface() {
  if (!m_device) return;
  m_device->Forget(this);
  m_device->ReturnVideoMemory(m_info.videoBytes);
}

// Brings the bytes up to date in the order the work was asked for: storage, then the pending
// content, then the fills laid over it.
void D3DSurface::MakePixels() {
  if (m_pixels.bytes.empty()) m_pixels = RasterSurface(m_pixels.width, m_pixels.height, m_pixels.format);
  if (m_pendingContent) {
    // Moved out and cleared before the call, so that content reaching this surface again does not
    // run a second time.
    const std::function<void(RasterSurface&)> content = std::move(m_pendingContent);
    m_pendingContent = nullptr;
    content(m_pixels);
  }
  for (const RasterFillRect& fill : m_pendingFills) RasterFill(m_pixels, fill.rect, fill.value);
  m_pendingFills.clear();
}

// For callers that may write: what Coverage worked out is dropped and its count starts again. Use
// PixelsToRead where nothing changes, or the coverage is lost for no reason.
RasterSurface& D3DSurface::Pixels() {
  MakePixels();
  m_coverage.reset();
  m_drawsUnchanged = 0;
  return m_pixels;
}

const RasterSurface& D3DSurface::PixelsToRead() {
  MakePixels();
  return m_pixels;
}

namespace {

// Edges are half open: 0 to 10 and 10 to 20 touch but do not overlap.
bool Overlap(const RasterRect& a, const RasterRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

// Puts off a fill until the pixels are needed. A partial fill crossing a pending one makes
// MakePixels carry out all pending work first and then waits alone: with 0 to 10 pending, a fill
// of 5 to 15 in the same rows forces that, one of 10 to 20 just joins the list.
void D3DSurface::FillLater(const RasterFillRect& fill) {
  const RasterRect whole{0, 0, m_pixels.width, m_pixels.height};
  // A fill of it all makes those before it moot; the pending ones stay apart
  // from one another, so that their order does not matter.
  if (fill.rect == whole) {
    m_pendingContent = nullptr;
    m_pendingFills.clear();
  } else if (std::any_of(m_pendingFills.begin(), m_pendingFills.end(),
                         [&](const RasterFillRect& f) { return Overlap(f.rect, fill.rect); }))
    MakePixels();
  m_coverage.reset();
  m_drawsUnchanged = 0;
  // New bytes are 0 already.
  if (!m_pixels.bytes.empty() || fill.rect != whole || fill.value != 0) m_pendingFills.push_back(fill);
}

// Hands the fills over: the surface no longer knows of them, so the caller has to carry them out.
void D3DSurface::TakePendingFills(std::vector<RasterFillRect>& fills) {
  fills.clear();
  fills.swap(m_pendingFills);
}

// The first call after a change gives null and the second does the scan, so a picture changed
// before each draw never pays for one. Null also while locked, since the bytes may be changing.
const RasterCoverage* D3DSurface::Coverage() {
  if (m_bLocked) return nullptr;
  if (!m_coverage && ++m_drawsUnchanged >= 2)
    m_coverage = std::make_unique<RasterCoverage>(RasterFindCoverage(PixelsToRead()));
  return m_coverage.get();
}

HRESULT D3DSurface::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = D3DSURFACE_DESC{};
  desc->Format = m_info.format;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = m_info.dwUsage;
  desc->Pool = m_info.pool;
  desc->Width = static_cast<UINT>(m_info.nWidth);
  desc->Height = static_cast<UINT>(m_info.nHeight);
  return D3D_OK;
}

// Arguments are checked before Pixels is called, so a refused lock leaves the coverage and the
// pending work alone.
HRESULT D3DSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
  if (!locked || m_bLocked || !m_info.bLockable) return D3DERR_INVALIDCALL;
  RECT area{0, 0, m_info.nWidth, m_info.nHeight};
  if (rect) {
    if (!D3D9RectInside(*rect, m_info.nWidth, m_info.nHeight)) return D3DERR_INVALIDCALL;
    area = *rect;
  }
  RasterSurface& pixels = Pixels();
  const int bytesPerPixel = pixels.BytesPerPixel();
  // The raster pitch counts pixels, the caller's counts bytes. At 4 bytes a pixel, a lock at left
  // 10, top 2 starts 40 bytes into row 2.
  locked->Pitch = pixels.pitch * bytesPerPixel;
  locked->pBits = pixels.Row(area.top) + static_cast<std::size_t>(area.left) * bytesPerPixel;
  m_bLocked = true;
  return D3D_OK;
}

HRESULT D3DSurface::UnlockRect() {
  if (!m_bLocked) return D3DERR_INVALIDCALL;
  m_bLocked = false;
  // What was written through the lock is in the pixels only now.
  m_coverage.reset();
  m_drawsUnchanged = 0;
  return D3D_OK;
}

// Takes over the caller's reference to level, which must not be null: nothing is added here, yet
// the destructor releases one.
D3DTexture::D3DTexture(D3DDevice* device, D3DSurface* level)
    : D3DChild(device, level->Info().pool, true), m_level(level) {
  m_level->SetTextureLevel();
}

D3DTexture::~D3DTexture() {
  if (m_device) m_device->Forget(this);
  // The level lives on while the game still holds it.
  m_level->Release();
}

HRESULT D3DTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (level != 0) return D3DERR_INVALIDCALL;
  // This reference belongs to the caller, who has to release it.
  m_level->AddRef();
  *out = m_level;
  return D3D_OK;
}

HRESULT D3DTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (level != 0) return D3DERR_INVALIDCALL;
  return m_level->GetDesc(desc);
}

// Offset is checked first so that length - offset cannot wrap. With 100 bytes and offset 90, size
// 20 fails against the 10 left; size 0 skips that check and gives the pointer alone.
HRESULT D3DBufferBytes::Lock(UINT offset, UINT size, void** data) {
  if (!data) return D3DERR_INVALIDCALL;
  *data = nullptr;
  const std::size_t length = m_bytes.size();
  if (m_bLocked || offset > length) return D3DERR_INVALIDCALL;
  if (size != 0 && size > length - offset) return D3DERR_INVALIDCALL;
  m_bLocked = true;
  *data = m_bytes.data() + offset;
  return D3D_OK;
}

HRESULT D3DBufferBytes::Unlock() {
  if (!m_bLocked) return D3DERR_INVALIDCALL;
  m_bLocked = false;
  return D3D_OK;
}

D3DVertexBuffer::D3DVertexBuffer(D3DDevice* device, UINT length, D3DPOOL pool)
    : D3DChild(device, pool, true), m_bytes(length) {}

D3DVertexBuffer::~D3DVertexBuffer() {
  if (m_device) m_device->Forget(this);
}

D3DIndexBuffer::D3DIndexBuffer(D3DDevice* device, UINT length, D3DPOOL pool)
    : D3DChild(device, pool, true), m_bytes(length) {}

D3DIndexBuffer::~D3DIndexBuffer() {
  if (m_device) m_device->Forget(this);
}

// Indexes are 16 bits wide: index 3 is bytes 6 and 7 and needs a buffer of at least 8. Past the
// end, out is left unchanged.
bool D3DIndexBuffer::Index(UINT i, std::uint32_t& out) const {
  const auto& bytes = m_bytes.Bytes();
  const std::size_t at = static_cast<std::size_t>(i) * 2;
  if (at + 2 > bytes.size()) return false;
  std::uint16_t value = 0;
  // Copied bytewise, as the storage is a plain byte array and not an array of 16-bit values.
  std::memcpy(&value, bytes.data() + at, sizeof value);
  out = value;
  return true;
}
