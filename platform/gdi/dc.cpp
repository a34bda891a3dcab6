// Device contexts and the copies from a memory context's bitmap into a
// surface, converted to the surface's format.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/gdi/dib_rows.h"

namespace {

// One axis of a blit: pairs of destination and source positions, already
// clipped against both sides.
struct AxisStep {
  int destination;
  int source;
};

// GDI's rule: a negative extent runs back from its start, so position k of
// the destination (from x towards x + w) reads position floor(k * |sw| / |w|)
// of the source (from sx towards sx + sw); opposite signs mirror.
std::vector<AxisStep> MapAxis(int x, int w, int destinationSize, int sx, int sw, int sourceSize) {
  const std::int64_t count = w < 0 ? -static_cast<std::int64_t>(w) : w;
  const std::int64_t sourceCount = sw < 0 ? -static_cast<std::int64_t>(sw) : sw;
  const int direction = w < 0 ? -1 : 1;
  const int sourceDirection = sw < 0 ? -1 : 1;
  // Only the part of the destination inside the surface is walked.
  const std::int64_t first =
      std::max<std::int64_t>(0, direction > 0 ? -std::int64_t{x} : std::int64_t{x} - destinationSize + 1);
  const std::int64_t last =
      std::min<std::int64_t>(count, direction > 0 ? std::int64_t{destinationSize} - x : std::int64_t{x} + 1);
  std::vector<AxisStep> steps;
  for (std::int64_t k = first; k < last; ++k) {
    const std::int64_t s = sx + sourceDirection * (k * sourceCount / count);
    if (s < 0 || s >= sourceSize) continue;
    steps.push_back({static_cast<int>(x + direction * k), static_cast<int>(s)});
  }
  return steps;
}

std::uint32_t Channel(std::uint32_t xrgb, int shift, int bits) { return (xrgb >> shift & 0xFF) >> (8 - bits); }

// 0x00RRGGBB to a surface pixel. Not built for 8-bit surfaces: their context
// carries no palette to pick the nearest colour from, so every pixel of a
// true-colour image drawn into one becomes index 0 (indexed images keep their
// indexes, see RowConverter).
std::uint32_t EncodeI8(std::uint32_t) { return 0; }
// The 16-bit formats keep each channel's top bits, no rounding.
std::uint32_t EncodeR5G6B5(std::uint32_t c) {
  return Channel(c, 16, 5) << 11 | Channel(c, 8, 6) << 5 | Channel(c, 0, 5);
}
std::uint32_t EncodeA1R5G5B5(std::uint32_t c) {
  return 0x8000u | Channel(c, 16, 5) << 10 | Channel(c, 8, 5) << 5 | Channel(c, 0, 5);
}
std::uint32_t EncodeX8R8G8B8(std::uint32_t c) { return c & 0xFFFFFFu; }
std::uint32_t EncodeA8R8G8B8(std::uint32_t c) { return 0xFF000000u | c; }

using Encoder = std::uint32_t (*)(std::uint32_t);

Encoder EncoderFor(RasterFormat format) {
  static constexpr struct {
    RasterFormat format;
    Encoder encode;
  } kEncoders[] = {{RasterFormat::I8, EncodeI8},
                   {RasterFormat::R5G6B5, EncodeR5G6B5},
                   {RasterFormat::A1R5G5B5, EncodeA1R5G5B5},
                   {RasterFormat::X8R8G8B8, EncodeX8R8G8B8},
                   {RasterFormat::A8R8G8B8, EncodeA8R8G8B8}};
  for (const auto& e : kEncoders)
    if (e.format == format) return e.encode;
  return nullptr;
}

// Turns a source row into surface pixels: indexed images through a table
// made once per blit (8-bit surfaces keep the index), others per pixel.
class RowConverter {
 public:
  RowConverter(const DIBSECTION_DATA& image, RasterFormat format)
      : m_indexed(image.bitCount <= 8), m_encode(EncoderFor(format)) {
    if (m_indexed) DibIndexTable(image, format, m_table);
  }
  // The given columns of source row y as surface pixels.
  void Convert(const DIBSECTION_DATA& image, int y, DibColumns columns, std::vector<std::uint32_t>& row) const {
    if (m_indexed) {
      MapDibRow(image, y, columns, m_table.data(), row.data());
      return;
    }
    DecodeDibRow(image, y, row.data());
    for (int x = columns.first; x < columns.end; ++x)
      row[static_cast<std::size_t>(x)] = m_encode(row[static_cast<std::size_t>(x)]);
  }

 private:
  bool m_indexed;
  Encoder m_encode;
  std::array<std::uint32_t, 256> m_table{};
};

// Whether the columns run one by one forwards on both sides, as in every
// copy that neither mirrors nor stretches.
bool Straight(const std::vector<AxisStep>& columns) {
  for (std::size_t i = 1; i < columns.size(); ++i)
    if (columns[i].destination != columns[0].destination + static_cast<int>(i) ||
        columns[i].source != columns[0].source + static_cast<int>(i))
      return false;
  return true;
}

template <int Bytes>
void StoreColumns(std::uint8_t* row, const std::vector<AxisStep>& columns, const std::vector<std::uint32_t>& values,
                  bool straight) {
  if constexpr (Bytes == 4) {
    if (straight && !columns.empty()) {
      std::memcpy(row + static_cast<std::size_t>(columns[0].destination) * 4, values.data() + columns[0].source,
                  columns.size() * 4);
      return;
    }
  }
  for (const AxisStep& c : columns) {
    const std::uint32_t v = values[static_cast<std::size_t>(c.source)];
    std::memcpy(row + static_cast<std::size_t>(c.destination) * Bytes, &v, Bytes);
  }
}

void StoreRow(RasterSurface& surface, int y, const std::vector<AxisStep>& columns,
              const std::vector<std::uint32_t>& values, bool straight) {
  std::uint8_t* row = surface.Row(y);
  switch (surface.BytesPerPixel()) {
    case 1: StoreColumns<1>(row, columns, values, straight); return;
    case 2: StoreColumns<2>(row, columns, values, straight); return;
    default: StoreColumns<4>(row, columns, values, straight); return;
  }
}

// The source columns the steps read: a cell of a picture drawn alone
// converts its own columns, not the whole row.
DibColumns SourceSpan(const std::vector<AxisStep>& columns) {
  const auto [low, high] = std::minmax_element(
      columns.begin(), columns.end(), [](const AxisStep& a, const AxisStep& b) { return a.source < b.source; });
  return {low->source, high->source + 1};
}

bool SurfaceValid(const RasterSurface& s) {
  if (!EncoderFor(s.format) || s.width < 0 || s.height < 0 || s.pitch < s.width) return false;
  return s.bytes.size() >= static_cast<std::size_t>(s.pitch) * s.height * s.BytesPerPixel();
}

}  // namespace

void DibIndexTable(const DIBSECTION_DATA& image, RasterFormat format, std::array<std::uint32_t, 256>& table) {
  const Encoder encode = EncoderFor(format);
  for (std::uint32_t i = 0; i < table.size(); ++i)
    table[i] = format == RasterFormat::I8 ? i : encode(DibTableRgb(image, i));
}

HDC CreateCompatibleDC(HDC /*reference*/) { return new HDC__{}; }

// Null deselects, so the usual "select, draw, select the old one back" works
// on a fresh context too.
HBITMAP SelectObject(HDC dc, HBITMAP bitmap) {
  if (dc == nullptr || dc->surface != nullptr) return nullptr;
  return std::exchange(dc->bitmap, bitmap);
}

// A surface's context belongs to the surface (its ReleaseDC ends it).
BOOL DeleteDC(HDC dc) {
  if (dc == nullptr || dc->surface != nullptr) return FALSE;
  delete dc;
  return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  return StretchBlt(dst, x, y, w, h, src, sx, sy, w, h, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  if (rop != SRCCOPY || dst == nullptr || dst->surface == nullptr || src == nullptr || src->bitmap == nullptr)
    return FALSE;
  RasterSurface& surface = *dst->surface;
  const DIBSECTION_DATA& image = *src->bitmap;
  if (!SurfaceValid(surface) || !DibLayoutValid(image)) return FALSE;
  if (w == 0 || h == 0 || sw == 0 || sh == 0) return TRUE;
  const std::vector<AxisStep> columns = MapAxis(x, w, surface.width, sx, sw, image.width);
  const std::vector<AxisStep> rows = MapAxis(y, h, surface.height, sy, sh, image.height);
  if (columns.empty()) return TRUE;
  const RowConverter converter(image, surface.format);
  const DibColumns span = SourceSpan(columns);
  const bool straight = Straight(columns);
  std::vector<std::uint32_t> values(static_cast<std::size_t>(image.width));
  int decoded = -1;
  for (const AxisStep& r : rows) {
    if (r.source != decoded) {
      converter.Convert(image, r.source, span, values);
      decoded = r.source;
    }
    StoreRow(surface, r.destination, columns, values, straight);
  }
  return TRUE;
}
