// Surfaces, channel conversions, fills, keyed copies, nearest stretching and
// the XRGB picture for presenting. The quad rasterizer is in quad.cpp.
#include "platform/raster/raster.h"

#include <algorithm>
#include <cstring>

#include "platform/raster/raster_pixel.h"

using namespace raster_detail;

namespace {

constexpr int kBytesPerPixel[] = {1, 2, 2, 4, 4};  // in RasterFormat order

// The rectangle [left, right) x [top, bottom) cut to 0..width, 0..height.
RasterRect ClipToSurface(RasterRect r, const RasterSurface& s) {
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, s.width);
  r.bottom = std::min(r.bottom, s.height);
  return r;
}

bool IsEmpty(const RasterRect& r) { return r.left >= r.right || r.top >= r.bottom; }

// One pixel, then the filled part copied onto the rest, doubling.
template <int Bytes>
void FillRow(std::uint8_t* row, int count, std::uint32_t value) {
  if constexpr (Bytes == 1) {
    std::memset(row, static_cast<int>(value & 255u), static_cast<std::size_t>(count));
  } else {
    Store<Bytes>(row, value);
    const std::size_t total = static_cast<std::size_t>(count) * Bytes;
    for (std::size_t done = Bytes; done < total; done *= 2) std::memcpy(row + done, row, std::min(done, total - done));
  }
}

template <int Bytes>
void CopyRowKeyed(std::uint8_t* dst, const std::uint8_t* src, int count, std::uint32_t key) {
  for (int i = 0; i < count; ++i) {
    const std::uint32_t p = Load<Bytes>(src + i * Bytes);
    if (p != key) Store<Bytes>(dst + i * Bytes, p);
  }
}

void CopyRow(std::uint8_t* dst, const std::uint8_t* src, int count, int bytes, bool keyed, std::uint32_t key) {
  if (!keyed) {
    std::memmove(dst, src, static_cast<std::size_t>(count) * bytes);
    return;
  }
  WithBytes(bytes, [&]<int B>() { CopyRowKeyed<B>(dst, src, count, key); });
}

// A copy of the surface, taken when a call reads and writes the same one so
// that every pixel reads the picture as it was before the call.
const RasterSurface& Unaliased(const RasterSurface& source, const RasterSurface& target, RasterSurface& holder) {
  if (&source != &target) return source;
  holder = source;
  return holder;
}

// One axis of a stretch: the destination positions inside the target and
// the source position each reads, skipping those that fall outside.
struct StretchTap {
  int dst;
  int src;
};

std::vector<StretchTap> StretchTaps(int dstStart, int dstSize, int dstLimit, int srcStart, int srcSize,
                                     int srcLimit) {
  std::vector<StretchTap> taps;
  const long long first = std::max<long long>(0, -static_cast<long long>(dstStart));
  const long long last = std::min<long long>(dstSize, static_cast<long long>(dstLimit) - dstStart);
  for (long long k = first; k < last; ++k) {
    const long long s = srcStart + k * srcSize / dstSize;
    if (s < 0 || s >= srcLimit) continue;
    taps.push_back({static_cast<int>(dstStart + k), static_cast<int>(s)});
  }
  return taps;
}

template <int Bytes>
void StretchRows(RasterSurface& target, const RasterSurface& source, const std::vector<StretchTap>& cols,
                 const std::vector<StretchTap>& rows, bool keyed, std::uint32_t key) {
  for (const StretchTap& r : rows) {
    std::uint8_t* dst = target.Row(r.dst);
    const std::uint8_t* src = source.Row(r.src);
    for (const StretchTap& c : cols) {
      const std::uint32_t p = Load<Bytes>(src + c.src * Bytes);
      if (!keyed || p != key) Store<Bytes>(dst + c.dst * Bytes, p);
    }
  }
}

template <RasterFormat F>
void RowToXrgb(const std::uint8_t* row, int count, std::uint32_t* out) {
  for (int i = 0; i < count; ++i) out[i] = Px<F>::ToArgb(Load<Px<F>::kBytes>(row + i * Px<F>::kBytes)) & 0xFFFFFFu;
}

void IndexRowToXrgb(const std::uint8_t* row, int count, const std::uint8_t* palette, std::uint32_t* out) {
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* e = palette + row[i] * 4;
    out[i] = static_cast<std::uint32_t>(e[0]) << 16 | static_cast<std::uint32_t>(e[1]) << 8 | e[2];
  }
}

}  // namespace

int RasterBytesPerPixel(RasterFormat format) { return kBytesPerPixel[static_cast<int>(format)]; }

RasterSurface::RasterSurface(int w, int h, RasterFormat f)
    : width(std::max(w, 0)), height(std::max(h, 0)), pitch(std::max(w, 0)), format(f) {
  bytes.assign(static_cast<std::size_t>(pitch) * height * BytesPerPixel(), 0);
}

std::uint32_t RasterSurface::Get(int x, int y) const {
  const std::uint8_t* p = Row(y) + static_cast<std::size_t>(x) * BytesPerPixel();
  std::uint32_t value = 0;
  WithBytes(BytesPerPixel(), [&]<int B>() { value = Load<B>(p); });
  return value;
}

void RasterSurface::Set(int x, int y, std::uint32_t value) {
  std::uint8_t* p = Row(y) + static_cast<std::size_t>(x) * BytesPerPixel();
  WithBytes(BytesPerPixel(), [&]<int B>() { Store<B>(p, value); });
}

std::uint32_t RasterToArgb(RasterFormat format, std::uint32_t pixel) {
  std::uint32_t argb = 0;
  WithFormat(format, [&]<RasterFormat F>() { argb = Px<F>::ToArgb(pixel); });
  return argb;
}

std::uint32_t RasterFromArgb(RasterFormat format, std::uint32_t argb) {
  std::uint32_t pixel = 0;
  WithFormat(format, [&]<RasterFormat F>() { pixel = Px<F>::FromArgb(argb); });
  return pixel;
}

void RasterFill(RasterSurface& target, RasterRect rect, std::uint32_t value) {
  const RasterRect r = ClipToSurface(rect, target);
  if (IsEmpty(r)) return;
  const int bytes = target.BytesPerPixel();
  for (int y = r.top; y < r.bottom; ++y) {
    std::uint8_t* row = target.Row(y) + static_cast<std::size_t>(r.left) * bytes;
    WithBytes(bytes, [&]<int B>() { FillRow<B>(row, r.right - r.left, value); });
  }
}

void RasterCopy(RasterSurface& target, int x, int y, const RasterSurface& source, RasterRect src, bool keyed,
                std::uint32_t key) {
  if (target.format != source.format) return;
  // Work in source coordinates; the destination is the source moved by
  // (dx, dy), so clipping either side keeps the pixels paired.
  const long long dx = static_cast<long long>(x) - src.left;
  const long long dy = static_cast<long long>(y) - src.top;
  const long long left = std::max<long long>({src.left, 0, -dx});
  const long long right = std::min<long long>({src.right, source.width, target.width - dx});
  const long long top = std::max<long long>({src.top, 0, -dy});
  const long long bottom = std::min<long long>({src.bottom, source.height, target.height - dy});
  if (left >= right || top >= bottom) return;
  RasterSurface holder;
  const RasterSurface& from = Unaliased(source, target, holder);
  const int bytes = target.BytesPerPixel();
  const int count = static_cast<int>(right - left);
  for (long long sy = top; sy < bottom; ++sy) {
    const std::uint8_t* s = from.Row(static_cast<int>(sy)) + left * bytes;
    std::uint8_t* d = target.Row(static_cast<int>(sy + dy)) + (left + dx) * bytes;
    CopyRow(d, s, count, bytes, keyed, key);
  }
}

void RasterStretch(RasterSurface& target, RasterRect dst, const RasterSurface& source, RasterRect src, bool keyed,
                   std::uint32_t key) {
  if (target.format != source.format) return;
  const int dw = dst.right - dst.left, dh = dst.bottom - dst.top;
  const int sw = src.right - src.left, sh = src.bottom - src.top;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  const std::vector<StretchTap> cols = StretchTaps(dst.left, dw, target.width, src.left, sw, source.width);
  const std::vector<StretchTap> rows = StretchTaps(dst.top, dh, target.height, src.top, sh, source.height);
  if (cols.empty() || rows.empty()) return;
  RasterSurface holder;
  const RasterSurface& from = Unaliased(source, target, holder);
  WithBytes(target.BytesPerPixel(), [&]<int B>() { StretchRows<B>(target, from, cols, rows, keyed, key); });
}

void RasterToXrgb(const RasterSurface& source, const std::uint8_t* palette, std::vector<std::uint32_t>& out) {
  out.resize(static_cast<std::size_t>(source.width) * source.height);
  for (int y = 0; y < source.height; ++y) {
    std::uint32_t* o = out.data() + static_cast<std::size_t>(y) * source.width;
    const std::uint8_t* row = source.Row(y);
    // Without a palette an index shows as its grey level.
    if (source.format == RasterFormat::I8 && palette) {
      IndexRowToXrgb(row, source.width, palette, o);
      continue;
    }
    WithFormat(source.format, [&]<RasterFormat F>() { RowToXrgb<F>(row, source.width, o); });
  }
}
