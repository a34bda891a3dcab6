// Surfaces, channel conversions, fills, keyed copies, nearest stretching and
// the XRGB picture for presenting. The quad rasterizer is in quad.cpp.
// Fills, copies, stretches and the picture each have a per-pixel reference
// path and the fast path used for drawing (row kernels in raster_rows.h);
// tests hold the two to the same pixels.
#include "platform/raster/raster.h"

#include <algorithm>
#include <cstring>

#include "platform/prefault.h"
#include "platform/raster/raster_pixel.h"
#include "platform/raster/raster_rows.h"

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

// A copy in source coordinates, clipped on both sides: the destination is
// the source moved by (dx, dy), so the pixels stay paired.
struct CopySpan {
  long long left, right, top, bottom, dx, dy;
  int Count() const { return static_cast<int>(right - left); }
};

bool ClipCopy(const RasterSurface& target, int x, int y, const RasterSurface& source, RasterRect src, CopySpan& out) {
  if (target.format != source.format) return false;
  const long long dx = static_cast<long long>(x) - src.left;
  const long long dy = static_cast<long long>(y) - src.top;
  out.left = std::max<long long>({src.left, 0, -dx});
  out.right = std::min<long long>({src.right, source.width, target.width - dx});
  out.top = std::max<long long>({src.top, 0, -dy});
  out.bottom = std::min<long long>({src.bottom, source.height, target.height - dy});
  out.dx = dx;
  out.dy = dy;
  return out.left < out.right && out.top < out.bottom;
}

const std::uint8_t* SpanRow(const RasterSurface& s, const CopySpan& c, long long sy) {
  return s.Row(static_cast<int>(sy)) + c.left * s.BytesPerPixel();
}
std::uint8_t* SpanTargetRow(RasterSurface& t, const CopySpan& c, long long sy) {
  return t.Row(static_cast<int>(sy + c.dy)) + (c.left + c.dx) * t.BytesPerPixel();
}

// One row between rows that do not overlap.
void FastRow(std::uint8_t* dst, const std::uint8_t* src, int count, int bytes, bool keyed, std::uint32_t key) {
  if (!keyed) {
    raster_rows::CopyRow(dst, src, static_cast<std::size_t>(count) * bytes);
    return;
  }
  WithBytes(bytes, [&]<int B>() { raster_rows::KeyedRow<B>(dst, src, count, key); });
}

// A copy inside one surface without copying the surface: distinct rows never
// overlap, so rows go in the order that reads each before it is written, and
// a row moved along itself goes through a copy of its source pixels.
void CopyWithin(RasterSurface& s, const CopySpan& c, bool keyed, std::uint32_t key) {
  const int bytes = s.BytesPerPixel();
  const int count = c.Count();
  const std::size_t rowBytes = static_cast<std::size_t>(count) * bytes;
  std::vector<std::uint8_t> scratch;
  const bool overlaps = c.dy == 0 && c.dx < count && -c.dx < count;
  if (overlaps && keyed) scratch.resize(rowBytes);
  const long long step = c.dy > 0 ? -1 : 1;
  for (long long sy = c.dy > 0 ? c.bottom - 1 : c.top; sy >= c.top && sy < c.bottom; sy += step) {
    const std::uint8_t* from = SpanRow(s, c, sy);
    std::uint8_t* to = SpanTargetRow(s, c, sy);
    if (!overlaps) {
      FastRow(to, from, count, bytes, keyed, key);
    } else if (!keyed) {
      std::memmove(to, from, rowBytes);
    } else {
      std::memcpy(scratch.data(), from, rowBytes);
      FastRow(to, scratch.data(), count, bytes, keyed, key);
    }
  }
}

// No raw pixel of the size equals a key with bits above it.
bool KeyFits(std::uint32_t key, int bytes) { return bytes >= 4 || key >> (8 * bytes) == 0; }

// One axis of a stretch: the destination positions inside the target and
// the source position each reads, skipping those that fall outside.
struct StretchTap {
  int dst;
  int src;
};

std::vector<StretchTap> StretchTaps(int dstStart, int dstSize, int dstLimit, int srcStart, int srcSize, int srcLimit) {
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

// Both axes of a stretch, empty when nothing is drawn.
bool StretchAxes(const RasterSurface& target, RasterRect dst, const RasterSurface& source, RasterRect src,
                 std::vector<StretchTap>& cols, std::vector<StretchTap>& rows) {
  if (target.format != source.format) return false;
  const int dw = dst.right - dst.left, dh = dst.bottom - dst.top;
  const int sw = src.right - src.left, sh = src.bottom - src.top;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return false;
  cols = StretchTaps(dst.left, dw, target.width, src.left, sw, source.width);
  rows = StretchTaps(dst.top, dh, target.height, src.top, sh, source.height);
  return !cols.empty() && !rows.empty();
}

template <int Bytes>
void StretchRowsReference(RasterSurface& target, const RasterSurface& source, const std::vector<StretchTap>& cols,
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

template <int Bytes, bool Keyed>
void StretchRow(std::uint8_t* __restrict dst, const std::uint8_t* __restrict src, const StretchTap* cols, int count,
                std::uint32_t key) {
  for (int i = 0; i < count; ++i) {
    const std::uint32_t p = Load<Bytes>(src + cols[i].src * Bytes);
    if (!Keyed || p != key) Store<Bytes>(dst + cols[i].dst * Bytes, p);
  }
}

// Without a key, a destination row that reads the same source row as the one
// above is that row again. Source positions only grow along an axis, so the
// skipped ones are at its ends and the columns drawn form one run.
template <int Bytes, bool Keyed>
void StretchRows(RasterSurface& target, const RasterSurface& source, const std::vector<StretchTap>& cols,
                 const std::vector<StretchTap>& rows, std::uint32_t key) {
  const int count = static_cast<int>(cols.size());
  const std::size_t runBytes = static_cast<std::size_t>(count) * Bytes;
  const StretchTap* previous = nullptr;
  for (const StretchTap& r : rows) {
    std::uint8_t* dst = target.Row(r.dst);
    if (!Keyed && previous && previous->src == r.src) {
      const std::size_t at = static_cast<std::size_t>(cols.front().dst) * Bytes;
      raster_rows::CopyRow(dst + at, target.Row(previous->dst) + at, runBytes);
    } else {
      StretchRow<Bytes, Keyed>(dst, source.Row(r.src), cols.data(), count, key);
    }
    previous = &r;
  }
}

void IndexRowToXrgb(const std::uint8_t* row, int count, const std::uint8_t* palette, std::uint32_t* out) {
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* e = palette + row[i] * 4;
    out[i] = static_cast<std::uint32_t>(e[0]) << 16 | static_cast<std::uint32_t>(e[1]) << 8 | e[2];
  }
}

// The palette as 256 0x00RRGGBB words: the reference row over every index.
void PaletteTable(const std::uint8_t* palette, std::uint32_t* table) {
  std::uint8_t indices[256];
  for (int i = 0; i < 256; ++i) indices[i] = static_cast<std::uint8_t>(i);
  IndexRowToXrgb(indices, 256, palette, table);
}

// The conversion of one row by the fast kernels; `table` holds the palette
// as 0x00RRGGBB words when an I8 picture has one; `streamed` as
// RasterStores::kStreamed (32-bit rows).
void FastRowToXrgb(RasterFormat format, const std::uint8_t* row, int count, const std::uint32_t* table,
                   std::uint32_t* out, bool streamed) {
  switch (format) {
    case RasterFormat::I8:
      if (table) {
        raster_rows::IndexRow(out, row, count, table);
      } else {
        raster_rows::GreyRow(out, row, count);
      }
      return;
    case RasterFormat::R5G6B5: raster_rows::XrgbRow16<true>(out, row, count); return;
    case RasterFormat::A1R5G5B5: raster_rows::XrgbRow16<false>(out, row, count); return;
    case RasterFormat::X8R8G8B8:
    case RasterFormat::A8R8G8B8: raster_rows::XrgbRow32(out, row, count, streamed); return;
  }
}

}  // namespace

int RasterBytesPerPixel(RasterFormat format) { return kBytesPerPixel[static_cast<int>(format)]; }

RasterSurface::RasterSurface(int w, int h, RasterFormat f)
    : width(std::max(w, 0)), height(std::max(h, 0)), pitch(std::max(w, 0)), format(f) {
  const std::size_t size = static_cast<std::size_t>(pitch) * height * BytesPerPixel();
  bytes.reserve(size);
  PrefaultForWrite(bytes.data(), size);
  bytes.assign(size, 0);
}

RasterSurface RasterSurface::Shape(int w, int h, RasterFormat f) {
  RasterSurface pixels;
  pixels.width = pixels.pitch = std::max(w, 0);
  pixels.height = std::max(h, 0);
  pixels.format = f;
  return pixels;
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

void RasterFillReference(RasterSurface& target, RasterRect rect, std::uint32_t value) {
  const RasterRect r = ClipToSurface(rect, target);
  if (IsEmpty(r)) return;
  const int bytes = target.BytesPerPixel();
  for (int y = r.top; y < r.bottom; ++y) {
    std::uint8_t* row = target.Row(y) + static_cast<std::size_t>(r.left) * bytes;
    WithBytes(bytes, [&]<int B>() { FillRow<B>(row, r.right - r.left, value); });
  }
}

void RasterFill(RasterSurface& target, RasterRect rect, std::uint32_t value) {
  const RasterRect r = ClipToSurface(rect, target);
  if (IsEmpty(r)) return;
  WithBytes(target.BytesPerPixel(), [&]<int B>() {
    for (int y = r.top; y < r.bottom; ++y)
      raster_rows::FillRow<B>(target.Row(y) + static_cast<std::size_t>(r.left) * B, r.right - r.left, value);
  });
}

void RasterCopyReference(RasterSurface& target, int x, int y, const RasterSurface& source, RasterRect src, bool keyed,
                         std::uint32_t key) {
  CopySpan c;
  if (!ClipCopy(target, x, y, source, src, c)) return;
  RasterSurface holder;
  const RasterSurface& from = Unaliased(source, target, holder);
  const int bytes = target.BytesPerPixel();
  for (long long sy = c.top; sy < c.bottom; ++sy)
    CopyRow(SpanTargetRow(target, c, sy), SpanRow(from, c, sy), c.Count(), bytes, keyed, key);
}

void RasterCopy(RasterSurface& target, int x, int y, const RasterSurface& source, RasterRect src, bool keyed,
                std::uint32_t key) {
  CopySpan c;
  if (!ClipCopy(target, x, y, source, src, c)) return;
  const int bytes = target.BytesPerPixel();
  keyed = keyed && KeyFits(key, bytes);
  if (&source == &target) {
    CopyWithin(target, c, keyed, key);
    return;
  }
  for (long long sy = c.top; sy < c.bottom; ++sy)
    FastRow(SpanTargetRow(target, c, sy), SpanRow(source, c, sy), c.Count(), bytes, keyed, key);
}

void RasterCopyKeyedCovered(RasterSurface& target, int x, int y, const RasterSurface& source, RasterRect src,
                            std::uint32_t key, const RasterCoverage& coverage) {
  const int bytes = target.BytesPerPixel();
  if (&source == &target || !KeyFits(key, bytes) ||
      coverage.rowFirst.size() != static_cast<std::size_t>(source.height) + 1) {
    RasterCopy(target, x, y, source, src, true, key);
    return;
  }
  CopySpan c;
  if (!ClipCopy(target, x, y, source, src, c)) return;
  for (long long sy = c.top; sy < c.bottom; ++sy) {
    const auto row = static_cast<std::size_t>(sy);
    for (int r = coverage.rowFirst[row]; r < coverage.rowFirst[row + 1]; ++r) {
      const RasterCoverage::Run& run = coverage.runs[static_cast<std::size_t>(r)];
      const long long left = std::max<long long>(run.begin, c.left);
      const long long right = std::min<long long>(run.end, c.right);
      if (left >= right) continue;
      FastRow(target.Row(static_cast<int>(sy + c.dy)) + (left + c.dx) * bytes,
              source.Row(static_cast<int>(sy)) + left * bytes, static_cast<int>(right - left), bytes, !run.opaque, key);
    }
  }
}

void RasterStretchReference(RasterSurface& target, RasterRect dst, const RasterSurface& source, RasterRect src,
                            bool keyed, std::uint32_t key) {
  std::vector<StretchTap> cols, rows;
  if (!StretchAxes(target, dst, source, src, cols, rows)) return;
  RasterSurface holder;
  const RasterSurface& from = Unaliased(source, target, holder);
  WithBytes(target.BytesPerPixel(), [&]<int B>() { StretchRowsReference<B>(target, from, cols, rows, keyed, key); });
}

void RasterStretch(RasterSurface& target, RasterRect dst, const RasterSurface& source, RasterRect src, bool keyed,
                   std::uint32_t key) {
  std::vector<StretchTap> cols, rows;
  if (!StretchAxes(target, dst, source, src, cols, rows)) return;
  RasterSurface holder;
  const RasterSurface& from = Unaliased(source, target, holder);
  keyed = keyed && KeyFits(key, target.BytesPerPixel());
  WithBytes(target.BytesPerPixel(), [&]<int B>() {
    if (keyed) {
      StretchRows<B, true>(target, from, cols, rows, key);
    } else {
      StretchRows<B, false>(target, from, cols, rows, key);
    }
  });
}

void RasterToXrgbReference(const RasterSurface& source, const std::uint8_t* palette, std::vector<std::uint32_t>& out) {
  out.resize(static_cast<std::size_t>(source.width) * source.height);
  for (int y = 0; y < source.height; ++y) {
    std::uint32_t* o = out.data() + static_cast<std::size_t>(y) * source.width;
    const std::uint8_t* row = source.Row(y);
    // Without a palette an index shows as its grey level.
    if (source.format == RasterFormat::I8 && palette) {
      IndexRowToXrgb(row, source.width, palette, o);
      continue;
    }
    WithFormat(source.format, [&]<RasterFormat F>() { raster_rows::RowToXrgb<F>(row, source.width, o); });
  }
}

void RasterToXrgb(const RasterSurface& source, const std::uint8_t* palette, std::vector<std::uint32_t>& out,
                  RasterStores stores) {
  out.resize(static_cast<std::size_t>(source.width) * source.height);
  std::uint32_t table[256];
  const bool indexed = source.format == RasterFormat::I8 && palette;
  const bool streamed = stores == RasterStores::kStreamed;
  if (indexed) PaletteTable(palette, table);
  for (int y = 0; y < source.height; ++y)
    FastRowToXrgb(source.format, source.Row(y), source.width, indexed ? table : nullptr,
                  out.data() + static_cast<std::size_t>(y) * source.width, streamed);
  if (streamed) raster_rows::L::StreamedStoresDone();
}
