// BMP files as DIB sections: the reader (every size and offset checked, so a
// bad file is refused with a reason), the writer and the pixel accessors.
#include <algorithm>
#include <bit>
#include <memory>

#include "platform/gdi/dib_rle.h"
#include "platform/gdi/dib_rows.h"
#include "platform/prefault.h"
#include "platform/win/file_system.h"

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
// The OS/2 2.x header: the info layout's fields, then its own that the
// pixels do not depend on; compression 3 there is Huffman, not bit fields.
// Its colour table is read in 3-byte entries, as the reference decoder
// reads it.
constexpr std::uint32_t kOs2HeaderSize = 64;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;

std::uint32_t Le16(const std::uint8_t* p) { return p[0] | p[1] << 8; }
// The top byte is cast before its shift because a value of 0x80 or more would not fit a signed
// int. Building the number from bytes also makes it independent of alignment and of the host's
// byte order.
std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

bool IsIndexed(int bitCount) { return bitCount <= 8; }

// The header sizes with the info layout; from 52 bytes on the channel masks
// sit inside the header instead of after it (the OS/2 2.x header has none).
constexpr std::uint32_t kInfoSizes[] = {kInfoHeaderSize, 52, 56, kOs2HeaderSize, 108, 124};
constexpr int kBitCounts[] = {1, 4, 8, 16, 24, 32};
constexpr int kCoreBitCounts[] = {1, 4, 8, 24};

template <typename T, std::size_t N>
bool Contains(const T (&table)[N], T value) {
  return std::find(std::begin(table), std::end(table), value) != std::end(table);
}

// What the file's headers say, before any pixel is read.
struct BmpHeader {
  std::uint32_t headerSize = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // negative: top-down
  int bitCount = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t colorsUsed = 0;
  std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue
  std::size_t tableOffset = 0;         // first colour-table entry
  std::size_t tableEntrySize = 4;
  std::size_t headerEnd = 0;  // end of headers and masks
};

bool IsRle(const BmpHeader& h) { return h.compression == kBiRle8 || h.compression == kBiRle4; }
int RleBitCount(const BmpHeader& h) { return h.compression == kBiRle8 ? 8 : 4; }

bool Fail(std::string& error, const char* reason) {
  error = reason;
  return false;
}

// Five bits a channel at 16 bits, eight otherwise. They are set for every depth without bit
// fields, but ReadPixels hands them on only for 16 and 32 bits.
void DefaultMasks(BmpHeader& h) {
  const bool five = h.bitCount == 16;
  h.masks[0] = five ? 0x7C00u : 0xFF0000u;
  h.masks[1] = five ? 0x03E0u : 0x00FF00u;
  h.masks[2] = five ? 0x001Fu : 0x0000FFu;
}

// With its low zeros shifted out, an unbroken mask is all ones, so adding one clears every bit of
// it: 0x07E0 becomes 0x3F, and 0x3F & 0x40 is 0. A mask of 5 leaves 5 & 6 = 4 and is refused. Zero
// returns first, because its trailing zero count of 32 would be an undefined shift.
bool ContiguousMask(std::uint32_t mask) {
  if (mask == 0) return true;
  const std::uint32_t shifted = mask >> std::countr_zero(mask);
  return (shifted & (shifted + 1)) == 0;
}

// Width and height are unsigned 16-bit fields here, so such a picture is never top-down.
// Compression and colour count keep their defaults, meaning plain pixels and a full colour table.
bool ReadCoreHeader(std::span<const std::uint8_t> file, BmpHeader& h, std::string& error) {
  const std::uint8_t* p = file.data() + kFileHeaderSize;
  h.width = Le16(p + 4);
  h.height = Le16(p + 6);
  h.bitCount = static_cast<int>(Le16(p + 10));
  h.tableEntrySize = 3;
  if (!Contains(kCoreBitCounts, h.bitCount)) return Fail(error, "unsupported bit count");
  h.headerEnd = h.tableOffset = kFileHeaderSize + kCoreHeaderSize;
  return true;
}

// The masks start at byte 54 in either layout. After a 40-byte header they are extra data, which
// pushes the colour table and headerEnd on to byte 66; in a longer header the same bytes belong to
// the header itself and nothing moves.
bool ReadMasks(std::span<const std::uint8_t> file, BmpHeader& h, std::string& error) {
  if (h.compression != kBiBitfields) {
    DefaultMasks(h);
    return true;
  }
  if (h.bitCount != 16 && h.bitCount != 32) return Fail(error, "bit fields need 16 or 32 bits");
  std::size_t at = kFileHeaderSize + kInfoHeaderSize;
  if (h.headerSize == kInfoHeaderSize) {
    if (file.size() < at + 12) return Fail(error, "truncated bit field masks");
    h.headerEnd = h.tableOffset = at + 12;
  }
  // No size check is needed for the longer headers: ReadHeader has already made sure the whole
  // header is in the file, and the shortest of them, 52 bytes, ends at 14 + 52 = 66, just where
  // the third mask ends.
  for (std::uint32_t& mask : h.masks) {
    mask = Le32(file.data() + at);
    at += 4;
  }
  if (!std::all_of(std::begin(h.masks), std::end(h.masks), ContiguousMask))
    return Fail(error, "bit field mask not contiguous");
  return true;
}

bool ReadInfoHeader(std::span<const std::uint8_t> file, BmpHeader& h, std::string& error) {
  const std::uint8_t* p = file.data() + kFileHeaderSize;
  // Both sides are signed in this layout. A height of -480 means 480 rows stored from the top
  // down; a negative width is turned down later in ReadHeader.
  h.width = static_cast<std::int32_t>(Le32(p + 4));
  h.height = static_cast<std::int32_t>(Le32(p + 8));
  h.bitCount = static_cast<int>(Le16(p + 14));
  h.compression = Le32(p + 16);
  h.colorsUsed = Le32(p + 32);
  h.headerEnd = h.tableOffset = kFileHeaderSize + h.headerSize;
  const bool os2 = h.headerSize == kOs2HeaderSize;
  // The OS/2 limit stops at RLE4, so its compression 3 never reaches ReadMasks and is not taken
  // for bit fields.
  if (h.compression > (os2 ? kBiRle4 : kBiBitfields)) return Fail(error, "unsupported compression");
  if (!Contains(kBitCounts, h.bitCount)) return Fail(error, "unsupported bit count");
  if (IsRle(h) && h.bitCount != RleBitCount(h)) return Fail(error, "RLE8 needs 8 bits and RLE4 4 bits");
  if (IsRle(h) && h.height < 0) return Fail(error, "a top-down bitmap cannot be RLE compressed");
  return ReadMasks(file, h, error);
}

// Each check makes the next read possible: the first four bytes of the info header must exist
// before its size is read, and the size must be a known one and fit in the file before the layout
// readers use fixed offsets into it.
bool ReadHeader(std::span<const std::uint8_t> file, BmpHeader& h, std::string& error) {
  if (file.size() < kFileHeaderSize + 4) return Fail(error, "too short for a bitmap header");
  if (file[0] != 'B' || file[1] != 'M') return Fail(error, "not a bitmap file (bad magic)");
  h.headerSize = Le32(file.data() + kFileHeaderSize);
  const bool core = h.headerSize == kCoreHeaderSize;
  if (!core && !Contains(kInfoSizes, h.headerSize)) return Fail(error, "unknown bitmap header size");
  if (file.size() < kFileHeaderSize + h.headerSize) return Fail(error, "truncated bitmap header");
  if (!(core ? ReadCoreHeader(file, h, error) : ReadInfoHeader(file, h, error))) return false;
  // These limits hold for both layouts and come before any size is worked out from the sides, so
  // the 64-bit products of stride and rows in the pixel readers cannot overflow.
  if (h.width == 0 || h.height == 0) return Fail(error, "zero width or height");
  if (h.width < 0) return Fail(error, "negative width");
  if (h.width > kMaxDibSide || h.height > kMaxDibSide || h.height < -kMaxDibSide)
    return Fail(error, "width or height larger than 32767");
  return true;
}

// Only as many entries as the file has and the bit depth can address.
bool ReadColorTable(std::span<const std::uint8_t> file, const BmpHeader& h, DIBSECTION_DATA& out, std::string& error) {
  if (!IsIndexed(h.bitCount)) return true;
  const std::uint32_t full = 1u << h.bitCount;
  // A stated count of 0 stands for the full table, 16 entries at 4 bits. A count above that is cut
  // down: 300 at 4 bits also reads 16. The pixels are found by their own offset, so skipping the
  // surplus entries does not shift them.
  const std::size_t count = h.colorsUsed == 0 ? full : std::min(h.colorsUsed, full);
  if (h.tableOffset + count * h.tableEntrySize > file.size())
    return Fail(error, "colour table past the end of the file");
  out.colors.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* e = file.data() + h.tableOffset + i * h.tableEntrySize;
    // The file stores blue, green, red, which is also the field order of RGBQUAD. The fourth byte
    // is set to 0 rather than read, as a 3-byte entry has none.
    out.colors[i] = RGBQUAD{e[0], e[1], e[2], 0};
  }
  return true;
}

// A few codes can state a picture of any size: past what every game picture
// needs, its pixels take at most this many times the bytes of its codes.
constexpr std::int64_t kRleBytesAlways = 16 << 20;
constexpr std::int64_t kRleMaxExpansion = 32;

// ReadPixels has checked that the offset lies inside the file, so the subtraction below cannot
// wrap, and ReadInfoHeader has refused negative heights for RLE, so the height can serve as the
// row count.
bool ReadRlePixels(std::span<const std::uint8_t> file, std::uint32_t offset, const BmpHeader& h, DIBSECTION_DATA& out,
                   std::string& error) {
  const std::int64_t stride = DibStride(h.width, h.bitCount);
  const std::size_t size = file.size() - offset;
  // The size is tested before the decoder runs. Up to 512 KiB of codes the 16 MiB floor decides,
  // since 32 times that is 16 MiB; beyond it the limit grows with the codes, so 1 MiB of them may
  // state 32 MiB of pixels.
  if (stride * h.height > std::max(kRleBytesAlways, kRleMaxExpansion * static_cast<std::int64_t>(size)))
    return Fail(error, "RLE picture far larger than its codes");
  const DibRleCodes codes{file.data() + offset, size, h.bitCount, static_cast<int>(h.width),
                          static_cast<int>(h.height)};
  return DecodeDibRle(codes, static_cast<std::size_t>(stride), out.bits, error);
}

// Rows are kept in the file's order and only `bottomUp` records which end is the top; TopRow does
// the turning later. The offset checks must precede the size tests, which subtract the offset from
// the file size.
bool ReadPixels(std::span<const std::uint8_t> file, const BmpHeader& h, DIBSECTION_DATA& out, std::string& error) {
  const std::uint32_t offset = Le32(file.data() + 10);
  const std::int64_t rows = h.height < 0 ? -h.height : h.height;
  const std::int64_t stride = DibStride(h.width, h.bitCount);
  if (offset < h.headerEnd) return Fail(error, "pixel offset inside the headers");
  if (offset >= file.size()) return Fail(error, "pixel offset past the end of the file");
  if (IsRle(h)) {
    if (!ReadRlePixels(file, offset, h, out, error)) return false;
  } else if (static_cast<std::int64_t>(file.size() - offset) < stride * rows) {
    return Fail(error, "truncated pixel data");
  } else {
    const std::size_t size = static_cast<std::size_t>(stride * rows);
    // Reserving first settles where the buffer lies, so the assign fills the same memory that was
    // given to PrefaultForWrite instead of allocating anew.
    out.bits.reserve(size);
    PrefaultForWrite(out.bits.data(), size);
    out.bits.assign(file.begin() + offset, file.begin() + offset + stride * rows);
  }
  out.width = static_cast<int>(h.width);
  out.height = static_cast<int>(rows);
  out.bitCount = h.bitCount;
  out.bottomUp = h.height > 0;
  out.stride = static_cast<int>(stride);
  // Only 16 and 32-bit pixels are decoded through masks; for the other depths the image's mask
  // fields are left as they were.
  if (!IsIndexed(h.bitCount) && h.bitCount != 24) {
    out.redMask = h.masks[0];
    out.greenMask = h.masks[1];
    out.blueMask = h.masks[2];
  }
  return true;
}

// One channel of a 16 or 32-bit pixel widened to 8 bits, rounded to nearest.
class ChannelScale {
 public:
  // m_top is computed from m_shift, so m_shift has to stay declared before it: members are
  // initialised in the order of their declaration. A zero mask gets a top of 0, which the call
  // operator must catch before it divides.
  explicit ChannelScale(std::uint32_t mask)
      : m_mask(mask), m_shift(mask ? std::countr_zero(mask) : 0), m_top(mask >> m_shift) {}
  std::uint32_t operator()(std::uint32_t pixel) const {
    if (m_mask == 0) return 0;
    // The field is scaled so that its largest value gives 255, with half the divisor added for
    // rounding: in a 5-bit channel 16 becomes (16 * 255 + 15) / 31 = 132 and 31 becomes 255. It
    // needs 64 bits because a wide mask times 255 would overflow 32.
    const std::uint64_t field = (pixel & m_mask) >> m_shift;
    return static_cast<std::uint32_t>((field * 255 + m_top / 2) / m_top);
  }

 private:
  std::uint32_t m_mask;
  int m_shift;
  std::uint64_t m_top;
};

// The three channels of an image's masks, worked out once for a whole row.
struct MaskScales {
  explicit MaskScales(const DIBSECTION_DATA& image)
      : red(image.redMask), green(image.greenMask), blue(image.blueMask) {}
  std::uint32_t Rgb(std::uint32_t pixel) const { return red(pixel) << 16 | green(pixel) << 8 | blue(pixel); }
  ChannelScale red, green, blue;
};

// For depths up to 8 bits. The leftmost pixel sits in the highest bits of its byte: at 4 bits, x =
// 2 starts at bit 8 and takes byte 1 shifted by 4, the upper half, while x = 3 takes the lower
// half with a shift of 0.
std::uint32_t StoredIndex(const std::uint8_t* row, int bitCount, int x) {
  const int bit = x * bitCount;
  const int shift = 8 - bitCount - (bit & 7);
  return (row[bit >> 3] >> shift) & ((1u << bitCount) - 1);
}

bool StandardRgb32(const DIBSECTION_DATA& image) {
  return image.redMask == 0xFF0000u && image.greenMask == 0xFF00u && image.blueMask == 0xFFu;
}

using RowDecoder = void (*)(const DIBSECTION_DATA&, const std::uint8_t*, std::uint32_t*);

// The image's fields are read into locals first: the stores through `out`
// could otherwise change them, and every pixel would read them again.
void DecodeIndexed(const DIBSECTION_DATA& image, const std::uint8_t* row, std::uint32_t* out) {
  const int width = image.width, bitCount = image.bitCount;
  for (int x = 0; x < width; ++x) out[x] = StoredIndex(row, bitCount, x);
}
void Decode8(const DIBSECTION_DATA& image, const std::uint8_t* row, std::uint32_t* out) {
  std::copy(row, row + image.width, out);
}
void Decode16(const DIBSECTION_DATA& image, const std::uint8_t* row, std::uint32_t* out) {
  const int width = image.width;
  const MaskScales scales(image);
  for (int x = 0; x < width; ++x) out[x] = scales.Rgb(Le16(row + x * 2));
}
void Decode24(const DIBSECTION_DATA& image, const std::uint8_t* row, std::uint32_t* out) {
  const int width = image.width;
  for (int x = 0; x < width; ++x, row += 3) out[x] = row[2] << 16 | row[1] << 8 | row[0];
}
void Decode32(const DIBSECTION_DATA& image, const std::uint8_t* row, std::uint32_t* out) {
  const int width = image.width;
  // With the standard masks each channel is already a whole byte and scaling would return it
  // unchanged, so the loop at the end gives the same colours without the divisions.
  if (!StandardRgb32(image)) {
    const MaskScales scales(image);
    for (int x = 0; x < width; ++x) out[x] = scales.Rgb(Le32(row + x * 4));
    return;
  }
  for (int x = 0; x < width; ++x, row += 4) out[x] = row[2] << 16 | row[1] << 8 | row[0];
}

// Null for a depth without a decoder. DibLayoutValid uses that as its test of the depth, while
// DecodeDibRow calls the result unchecked.
RowDecoder DecoderFor(int bitCount) {
  static constexpr struct {
    int bitCount;
    RowDecoder decode;
  } kDecoders[] = {{1, DecodeIndexed}, {4, DecodeIndexed}, {8, Decode8},
                   {16, Decode16},     {24, Decode24},     {32, Decode32}};
  for (const auto& d : kDecoders)
    if (d.bitCount == bitCount) return d.decode;
  return nullptr;
}

void PutFileHeaders(std::vector<std::uint8_t>& out, const DIBSECTION_DATA& image, int bitCount,
                    std::uint32_t colorCount, std::uint32_t imageSize) {
  // Pixels follow the headers and the table directly: 54 bytes for 24 bits, 54 + 256 * 4 = 1078
  // with a full table.
  const std::uint32_t offset = kFileHeaderSize + kInfoHeaderSize + colorCount * 4;
  out.push_back('B');
  out.push_back('M');
  Put32(out, offset + imageSize);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, kInfoHeaderSize);
  Put32(out, static_cast<std::uint32_t>(image.width));
  // A positive height declares the rows bottom-up, so the caller must append the last row first.
  Put32(out, static_cast<std::uint32_t>(image.height));
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(bitCount));
  Put32(out, kBiRgb);
  Put32(out, imageSize);
  Put32(out, 2835);  // 72 dpi
  Put32(out, 2835);
  Put32(out, colorCount);
  Put32(out, 0);
}

// Colours go out blue first, so 0x112233 becomes 33 22 11. The resize then pads the row with
// zeros: three 24-bit pixels make 9 bytes and get 3 more for a stride of 12. A stride shorter than
// the pixels would cut them off instead.
void PutRow(std::vector<std::uint8_t>& out, const std::vector<std::uint32_t>& values, bool indexed,
            std::size_t stride) {
  const std::size_t start = out.size();
  for (const std::uint32_t v : values) {
    if (indexed) {
      out.push_back(static_cast<std::uint8_t>(v));
      continue;
    }
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
  }
  out.resize(start + stride, 0);
}

}  // namespace

// Rounds a row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// units, so 16 bytes hold the 15 of the pixels.
std::int64_t DibStride(std::int64_t width, int bitCount) { return (width * bitCount + 31) / 32 * 4; }

// The stride has only to hold the row's pixels and need not be a multiple of 4: 15 passes for 5
// pixels of 24 bits. The buffer must cover the full stride of every row, the last one included.
bool DibLayoutValid(const DIBSECTION_DATA& image) {
  if (!DecoderFor(image.bitCount)) return false;
  if (image.width <= 0 || image.height <= 0 || image.width > kMaxDibSide || image.height > kMaxDibSide) return false;
  if (image.stride < (static_cast<std::int64_t>(image.width) * image.bitCount + 7) / 8) return false;
  return static_cast<std::int64_t>(image.bits.size()) >= static_cast<std::int64_t>(image.stride) * image.height;
}

// An index past the end of the table gives black, since a file's table may be shorter than its
// pixels' range.
std::uint32_t DibTableRgb(const DIBSECTION_DATA& image, std::uint32_t index) {
  if (index >= image.colors.size()) return 0;
  const RGBQUAD& q = image.colors[index];
  return static_cast<std::uint32_t>(q.rgbRed) << 16 | q.rgbGreen << 8 | q.rgbBlue;
}

// Indexed depths yield indexes, not colours; RowRgb looks them up afterwards. The depth must be
// one DecoderFor knows and y must lie inside the image, as neither is checked here.
void DecodeDibRow(const DIBSECTION_DATA& image, int y, std::uint32_t* out) {
  DecoderFor(image.bitCount)(image, image.TopRow(y), out);
}

// For indexed images only. `out` is addressed by the image's own column, so with columns 10 to 20
// the first value lands in out[10], not out[0]. `table` needs an entry for every index the row
// holds, as no bound is checked.
void MapDibRow(const DIBSECTION_DATA& image, int y, DibColumns columns, const std::uint32_t* table,
               std::uint32_t* out) {
  const std::uint8_t* row = image.TopRow(y);
  const int bitCount = image.bitCount;
  if (bitCount == 8) {
    for (int x = columns.first; x < columns.end; ++x) out[x] = table[row[x]];
    return;
  }
  for (int x = columns.first; x < columns.end; ++x) out[x] = table[StoredIndex(row, bitCount, x)];
}

// Row 0 is the top of the picture whatever the storage: with 480 bottom-up rows it is stored row
// 479. The caller keeps y in range.
const std::uint8_t* DIBSECTION_DATA::TopRow(int y) const {
  const int stored = bottomUp ? height - 1 - y : y;
  return bits.data() + static_cast<std::size_t>(stored) * stride;
}

std::uint32_t DIBSECTION_DATA::PixelRgb(int x, int y) const {
  const std::uint8_t* row = TopRow(y);
  switch (bitCount) {
    case 1:
    case 4:
    case 8: return DibTableRgb(*this, PixelIndex(x, y));
    case 16: return MaskScales(*this).Rgb(Le16(row + x * 2));
    case 24: return row[x * 3 + 2] << 16 | row[x * 3 + 1] << 8 | row[x * 3];
    case 32: return MaskScales(*this).Rgb(Le32(row + x * 4));
    default: return 0;
  }
}

std::uint8_t DIBSECTION_DATA::PixelIndex(int x, int y) const {
  if (!IsIndexed(bitCount)) return 0;
  return static_cast<std::uint8_t>(StoredIndex(TopRow(y), bitCount, x));
}

// Works in place for indexed images: the decoder leaves indexes in `out`, and each is then
// replaced by its table colour.
void DIBSECTION_DATA::RowRgb(int y, std::uint32_t* out) const {
  DecodeDibRow(*this, y, out);
  if (!IsIndexed(bitCount)) return;
  const int count = width;
  for (int x = 0; x < count; ++x) out[x] = DibTableRgb(*this, out[x]);
}

void DIBSECTION_DATA::RowIndexes(int y, std::uint8_t* out) const {
  const std::uint8_t* row = TopRow(y);
  const int count = width, bits = bitCount;
  if (bits == 8) {
    std::copy(row, row + count, out);
  } else if (IsIndexed(bits)) {
    for (int x = 0; x < count; ++x) out[x] = static_cast<std::uint8_t>(StoredIndex(row, bits, x));
  } else {
    std::fill(out, out + count, std::uint8_t{0});
  }
}

// The picture is built in a local and moved out only when all three readers succeed, so a refused
// file leaves `out` as it was. The header must be read first, as the other two work from its
// offsets and depth.
bool ReadBitmapBytes(std::span<const std::uint8_t> file, DIBSECTION_DATA& out, std::string& error) {
  BmpHeader header;
  DIBSECTION_DATA image;
  if (!ReadHeader(file, header, error) || !ReadColorTable(file, header, image, error) ||
      !ReadPixels(file, header, image, error))
    return false;
  out = std::move(image);
  return true;
}

bool LoadBitmapFile(const char* path, DIBSECTION_DATA& out, std::string& error) {
  // The bytes as read: the pixels are copied out of them once.
  FileBytes bytes;
  if (path == nullptr || !ReadWholeFile(path, bytes)) {
    error = std::string("cannot read ") + (path ? path : "(null)");
    return false;
  }
  if (ReadBitmapBytes({reinterpret_cast<const std::uint8_t*>(bytes.data.get()), bytes.size}, out, error)) return true;
  error = std::string(path) + ": " + error;
  return false;
}

HBITMAP LoadImageA(void* /*instance*/, const char* path, UINT type, int cx, int cy, UINT flags) {
  // Only whole files at their own size: the game never asks for more.
  if (type != IMAGE_BITMAP || (flags & LR_LOADFROMFILE) == 0 || cx != 0 || cy != 0) return nullptr;
  auto image = std::make_unique<DIBSECTION_DATA>();
  std::string error;
  if (!LoadBitmapFile(path, *image, error)) return nullptr;
  // Ownership passes to the caller, who gives the bitmap back through DeleteObject. On a failed
  // load the unique_ptr frees it and the reason in `error` is dropped.
  return image.release();
}

BOOL DeleteObject(HBITMAP bitmap) {
  if (bitmap == nullptr) return FALSE;
  delete bitmap;
  return TRUE;
}

// Only two depths are written: 1 and 4-bit images widen to 8-bit indexes and keep their table, 16
// and 32-bit ones become 24-bit colours. An image whose layout is not valid gives an empty result,
// and that check also covers the unchecked decoding below.
std::vector<std::uint8_t> WriteBitmapBytes(const DIBSECTION_DATA& image) {
  if (!DibLayoutValid(image)) return {};
  const bool indexed = IsIndexed(image.bitCount);
  const int bitCount = indexed ? 8 : 24;
  // An empty table still gets one entry: a count of 0 would mean 256.
  const std::uint32_t colorCount =
      indexed ? static_cast<std::uint32_t>(std::clamp<std::size_t>(image.colors.size(), 1, 256)) : 0;
  const std::size_t stride = static_cast<std::size_t>(DibStride(image.width, bitCount));
  std::vector<std::uint8_t> out;
  out.reserve(kFileHeaderSize + kInfoHeaderSize + colorCount * 4 + stride * image.height);
  PutFileHeaders(out, image, bitCount, colorCount, static_cast<std::uint32_t>(stride * image.height));
  for (std::uint32_t i = 0; i < colorCount; ++i) {
    // Past the image's own table only the single entry forced by an empty table is left, and it is
    // written as black.
    const RGBQUAD q = i < image.colors.size() ? image.colors[i] : RGBQUAD{};
    out.insert(out.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, 0});
  }
  std::vector<std::uint32_t> values(static_cast<std::size_t>(image.width));
  // Runs from the bottom row up to match the positive height in the header; DecodeDibRow counts
  // from the top however the source is stored.
  for (int y = image.height - 1; y >= 0; --y) {
    DecodeDibRow(image, y, values.data());
    PutRow(out, values, indexed, stride);
  }
  return out;
}

// Colours are given as 0xRRGGBB, and every pixel starts at index 0. The sides are not checked
// here.
DIBSECTION_DATA MakeIndexedDib(int width, int height, const std::vector<std::uint32_t>& colours) {
  DIBSECTION_DATA image;
  image.width = width;
  image.height = height;
  image.bitCount = 8;
  image.bottomUp = true;
  image.stride = static_cast<int>(DibStride(width, 8));
  image.bits.assign(static_cast<std::size_t>(image.stride) * height, 0);
  for (std::uint32_t c : colours) {
    RGBQUAD q;
    q.rgbRed = static_cast<BYTE>(c >> 16);
    q.rgbGreen = static_cast<BYTE>(c >> 8);
    q.rgbBlue = static_cast<BYTE>(c);
    image.colors.push_back(q);
  }
  return image;
}

// Fits the layout of MakeIndexedDib, one byte a pixel and bottom-up: y counts from the top, so y =
// 0 writes the last stored row. Neither the layout nor the range of x and y is checked.
void SetDibIndex(DIBSECTION_DATA& image, int x, int y, std::uint8_t index) {
  image.bits[static_cast<std::size_t>(image.height - 1 - y) * image.stride + x] = index;
}
