// Seeds: bmp/rle/*.rle
// Max-len: 65536
// The codes of a run-length encoded bitmap, under the headers the input's
// first five bytes choose: RLE8 or RLE4, the 40-byte or the 64-byte OS/2 2.x
// header, a width and a height of up to 1024. Read as the game reads its
// pictures; every pixel the reader took is an index of the depth, and the
// picture written out uncompressed reads back to the same pixels.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/gdi/dib_rows.h"
#include "platform/gdi/gdi.h"

namespace {

constexpr std::size_t kChoiceBytes = 5;
constexpr std::uint32_t kMaxSide = 1024;

void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The file: its headers, a grey colour table of every index, the codes.
std::vector<std::uint8_t> RleFile(const std::uint8_t* data, std::size_t size) {
  const bool rle4 = data[0] & 1;
  const bool os2 = data[0] & 2;
  const std::uint32_t headerSize = os2 ? 64 : 40;
  const std::uint32_t entrySize = os2 ? 3 : 4;
  const std::uint32_t colours = rle4 ? 16 : 256;
  const std::uint32_t offset = 14 + headerSize + colours * entrySize;
  std::vector<std::uint8_t> file = {'B', 'M'};
  Put(file, offset + static_cast<std::uint32_t>(size - kChoiceBytes), 4);
  Put(file, 0, 4);
  Put(file, offset, 4);
  Put(file, headerSize, 4);
  Put(file, 1 + (data[1] | data[2] << 8) % kMaxSide, 4);
  Put(file, 1 + (data[3] | data[4] << 8) % kMaxSide, 4);
  Put(file, 1, 2);
  Put(file, rle4 ? 4 : 8, 2);
  Put(file, rle4 ? 2 : 1, 4);
  file.resize(14 + headerSize, 0);
  for (std::uint32_t i = 0; i < colours; ++i) Put(file, i * 0x010101u * (256 / colours), static_cast<int>(entrySize));
  file.insert(file.end(), data + kChoiceBytes, data + size);
  return file;
}

std::vector<std::uint32_t> Row(const DIBSECTION_DATA& image, int y) {
  std::vector<std::uint32_t> values(static_cast<std::size_t>(image.width));
  DecodeDibRow(image, y, values.data());
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kChoiceBytes) return 0;
  DIBSECTION_DATA image;
  std::string error;
  if (!ReadBitmapBytes(RleFile(data, size), image, error)) return 0;
  if (!DibLayoutValid(image)) std::abort();
  DIBSECTION_DATA back;
  if (!ReadBitmapBytes(WriteBitmapBytes(image), back, error)) std::abort();
  for (int y = 0; y < image.height; ++y) {
    const std::vector<std::uint32_t> row = Row(image, y);
    for (const std::uint32_t index : row)
      if (index >= (1u << image.bitCount)) std::abort();
    if (Row(back, y) != row) std::abort();
  }
  return 0;
}
