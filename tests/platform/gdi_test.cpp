// BMP files read to pixels, refused when bad, written and read back, and the
// blits from a memory context into every surface format.
#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi/dib_rows.h"
#include "tests/support/temp_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Only the low 16 bits are written, low byte first as BMP fields are stored, so a negative value
// cast to unsigned leaves here as its two's complement half.
void Put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low half first, so 0x11223344 comes out as 44 33 22 11.
void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A BMP file described field by field. Rows are given unpadded in stored
// order; the padding is filled with 0xEE so a reader that takes it for
// pixels shows up. A run-length encoded file gives its codes instead.
struct Bmp {
  // Selects the layout that Header() writes: 12 is the short form with 16-bit sizes and no
  // compression field, and anything above 40 is the 40-byte form stretched with zeros.
  std::uint32_t headerSize = 40;
  std::int32_t width = 0;
  // A negative height means the rows are stored top-down; then `rows` starts with the top row,
  // otherwise with the bottom one.
  std::int32_t height = 0;
  int bitCount = 24;
  std::uint32_t compression = 0;
  // 0 stands for a full table of 2^bitCount entries, so such a case has to supply 2 colours at 1
  // bit or 16 at 4 bits. The 12-byte header has no room for this field.
  std::uint32_t colorsUsed = 0;
  std::vector<std::uint32_t> masks = {};  // red, green, blue
  std::vector<std::uint32_t> table = {};  // 0x00RRGGBB
  std::vector<Bytes> rows = {};
  Bytes rle = {};

  // Rows are rounded up to whole 32-bit units. Three pixels of 24 bits are 72 bits: (72 + 31) / 32
  // = 3 units, or 12 bytes, of which 9 are pixels and 3 padding.
  int Stride() const { return (width * bitCount + 31) / 32 * 4; }
  Bytes Header() const {
    Bytes h;
    Put32(h, headerSize);
    // The short header ends after the bit count. Compression, colour count and masks are left out
    // whatever the fields say.
    if (headerSize == 12) {
      Put16(h, static_cast<std::uint32_t>(width));
      Put16(h, static_cast<std::uint32_t>(height));
      Put16(h, 1);
      Put16(h, static_cast<std::uint32_t>(bitCount));
      return h;
    }
    Put32(h, static_cast<std::uint32_t>(width));
    Put32(h, static_cast<std::uint32_t>(height));
    Put16(h, 1);
    Put16(h, static_cast<std::uint32_t>(bitCount));
    Put32(h, compression);
    // The image size field stays 0 even for run-length encoded files, so the reader has to find
    // the extent of the codes without it.
    Put32(h, 0);
    Put32(h, 2835);
    Put32(h, 2835);
    Put32(h, colorsUsed);
    Put32(h, 0);
    // Masks follow a 40-byte header, and sit inside the larger ones.
    for (const std::uint32_t m : masks) Put32(h, m);
    // The masks have been written right after the first 40 bytes, so this resize fills up behind
    // them: 40 + 12 bytes grow to 124. With a 40-byte header nothing is resized and the masks
    // simply trail it.
    if (headerSize > 40) h.resize(headerSize, 0);
    return h;
  }
  Bytes File() const {
    Bytes body = Header();
    // Entries are stored blue, green, red, with a fourth zero byte in every header form but the
    // 12-byte one.
    for (const std::uint32_t c : table) {
      body.push_back(static_cast<std::uint8_t>(c));
      body.push_back(static_cast<std::uint8_t>(c >> 8));
      body.push_back(static_cast<std::uint8_t>(c >> 16));
      if (headerSize != 12) body.push_back(0);
    }
    // Taken before any pixel data is appended, so it points just past headers, masks and table. A
    // plain 24-bit file has its pixels at 14 + 40 = 54.
    const std::uint32_t offset = static_cast<std::uint32_t>(14 + body.size());
    body.insert(body.end(), rle.begin(), rle.end());
    for (const Bytes& row : rows) {
      body.insert(body.end(), row.begin(), row.end());
      // The body already contains the row here, so the sum lands on the row's start plus one
      // stride. A row of 9 bytes with a stride of 12 gains three 0xEE bytes. A row must not be
      // longer than the stride, or its end would be cut off.
      body.resize(body.size() + Stride() - row.size(), 0xEE);
    }
    // The 14-byte file header goes in front last, because its size field needs the finished body.
    // It puts the pixel offset at byte 10 and, behind it, header size at 14, width at 18, height
    // at 22 and, past the plane count, bit count at 28. The tests that damage files rely on these
    // positions.
    Bytes file = {'B', 'M'};
    Put32(file, static_cast<std::uint32_t>(14 + body.size()));
    Put32(file, 0);
    Put32(file, offset);
    file.insert(file.end(), body.begin(), body.end());
    return file;
  }
};

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0x0000FF;

// Pixels as ImageMagick's "rgb:" output writes them, two hex digits a channel.
std::vector<std::uint32_t> Rgb(const std::string& hex) {
  std::vector<std::uint32_t> rgb;
  // Six digits make one pixel, so "445566778899" gives 0x445566 and 0x778899. A tail shorter than
  // six digits is dropped.
  for (std::size_t at = 0; at + 6 <= hex.size(); at += 6)
    rgb.push_back(static_cast<std::uint32_t>(std::stoul(hex.substr(at, 6), nullptr, 16)));
  return rgb;
}

// The colour tables of the run-length encoded cases: every entry its own
// colour, so that the pixels name their indexes.
const std::vector<std::uint32_t> kRle8Table = {0x102030, kRed, kGreen, kBlue, 0xFFFF00, 0x00FFFF};
std::vector<std::uint32_t> Rle4Table() {
  std::vector<std::uint32_t> table;
  // Every channel stays within its byte up to i = 15, which gives 245, 15 and 105. Entry 1 is
  // 0x15EF07 and entry 12 is 0xC53F54, the colours that can be looked up in the expected pixels.
  for (std::uint32_t i = 0; i < 16; ++i) table.push_back((i * 16 + 5) << 16 | (255 - i * 16) << 8 | i * 7);
  return table;
}
// One file together with everything a correct read must report about it. The expected pixels are
// listed top-down even where the file stores its rows bottom-up, so for those the stored rows
// appear in reverse order.
struct ReadCase {
  const char* name;
  Bmp bmp;
  bool bottomUp;
  std::size_t colorCount;
  std::vector<std::uint32_t> rgb;     // top-down, row by row
  std::vector<std::uint8_t> indexes;  // top-down; empty for direct colour
};

// Bottom row first: a run of 5 and an absolute run of 4 into 9 pixels; an
// absolute run of 3, a delta over one pixel, a run of 5; an absolute run of
// 5 (padded) and the end of the line; a run of 9 and the end of the bitmap.
// The pixels are ImageMagick 6.9.11's, the same under either header.
ReadCase Rle4Case(const char* name, std::uint32_t headerSize) {
  // The first codes end up in the last expected row: 05 12 alternates the two nibbles into 1 2 1 2
  // 1, then 00 04 34 56 gives 3 4 5 6. Pixels passed over by the delta or left by the early end of
  // a line keep index 0, which shows as entry 0 of the table, 05ff00.
  return {name,
          {.headerSize = headerSize,
           .width = 9,
           .height = 4,
           .bitCount = 4,
           .compression = 2,
           .table = Rle4Table(),
           .rle = {0x05, 0x12, 0x00, 0x04, 0x34, 0x56, 0x00, 0x00,                          //
                   0x00, 0x03, 0x78, 0x90, 0x00, 0x02, 0x01, 0x00, 0x05, 0xAB, 0x00, 0x00,  //
                   0x00, 0x05, 0x12, 0x34, 0x50, 0x00, 0x00, 0x00,                          //
                   0x09, 0xCD, 0x00, 0x01}},
          true,
          16,
          Rgb("c53f54d52f5bc53f54d52f5bc53f54d52f5bc53f54d52f5bc53f54"
              "15ef0725df0e35cf1545bf1c55af2305ff0005ff0005ff0005ff00"
              "758f31857f38956f3f05ff00a55f46b54f4da55f46b54f4da55f46"
              "15ef0725df0e15ef0725df0e15ef0735cf1545bf1c55af23659f2a"),
          {12, 13, 12, 13, 12, 13, 12, 13, 12, 1, 2, 3, 4, 5, 0, 0, 0, 0,
           7,  8,  9,  0,  10, 11, 10, 11, 10, 1, 2, 1, 2, 1, 3, 4, 5, 6}};
}

// These cases serve the read, whole-row, truncation and write tests alike, so a new entry is run
// through all of them. DefaultMasksAreKeptForDirectColour picks entry 3 by position; put new cases
// after it, or change that index as well.
std::vector<ReadCase> ReadCases() {
  // Some values worth tracing: 0xA0 is the bits 1 0 1 and, stored first in a bottom-up file, forms
  // the lower row. In 5-5-5, 0x7BDE has 30 in each channel, and 30 * 255 / 31 = 246.8 rounds to
  // 0xF7. In 5-6-5, 0x0841 holds 1, 2 and 1, each of which rounds to 8. An index past the table
  // keeps its number but reads as black.
  return {
      {"1 bit bottom-up",
       {.width = 3, .height = 2, .bitCount = 1, .table = {0, kWhite}, .rows = {{0xA0}, {0x60}}},
       true,
       2,
       {0, kWhite, kWhite, kWhite, 0, kWhite},
       {0, 1, 1, 1, 0, 1}},
      {"4 bit top-down, short table, index past it reads black",
       {.width = 3,
        .height = -2,
        .bitCount = 4,
        .colorsUsed = 3,
        .table = {kRed, kGreen, kBlue},
        .rows = {{0x01, 0x20}, {0x22, 0x50}}},
       false,
       3,
       {kRed, kGreen, kBlue, kBlue, kBlue, 0},
       {0, 1, 2, 2, 2, 5}},
      {"8 bit bottom-up, two colours of 256",
       {.width = 3,
        .height = 2,
        .bitCount = 8,
        .colorsUsed = 2,
        .table = {0x123456, 0xABCDEF},
        .rows = {{1, 0, 7}, {0, 1, 1}}},
       true,
       2,
       {0x123456, 0xABCDEF, 0xABCDEF, 0xABCDEF, 0x123456, 0},
       {0, 1, 1, 1, 0, 7}},
      {"16 bit 5-5-5, channels rounded to nearest",
       {.width = 3,
        .height = -2,
        .bitCount = 16,
        .rows = {{0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00}, {0xDE, 0x7B, 0x21, 0x04, 0x00, 0x00}}},
       false,
       0,
       {kRed, kGreen, kBlue, 0xF7F7F7, 0x080808, 0},
       {}},
      {"16 bit 5-6-5 bit fields",
       {.width = 2,
        .height = 2,
        .bitCount = 16,
        .compression = 3,
        .masks = {0xF800, 0x07E0, 0x001F},
        .rows = {{0x41, 0x08, 0x1F, 0x00}, {0x00, 0xF8, 0xE0, 0x07}}},
       true,
       0,
       {kRed, kGreen, 0x080808, kBlue},
       {}},
      {"24 bit top-down with padding",
       {.width = 3,
        .height = -2,
        .bitCount = 24,
        .rows = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF}}},
       false,
       0,
       {0x030201, 0x060504, 0x090807, kBlue, kGreen, kRed},
       {}},
      {"32 bit 8-8-8 ignores the fourth byte",
       {.width = 2,
        .height = 2,
        .bitCount = 32,
        .rows = {{1, 2, 3, 0x99, 4, 5, 6, 0x99}, {0, 0, 0xFF, 0, 9, 8, 7, 0x77}}},
       true,
       0,
       {kRed, 0x070809, 0x030201, 0x060504},
       {}},
      {"32 bit bit fields in a 124-byte header",
       {.headerSize = 124,
        .width = 2,
        .height = -1,
        .bitCount = 32,
        .compression = 3,
        .masks = {0x000000FF, 0x0000FF00, 0x00FF0000},
        .rows = {{0x11, 0x22, 0x33, 0, 0xFF, 0, 0, 0}}},
       false,
       0,
       {0x112233, kRed},
       {}},
      {"24 bit in a 108-byte header",
       {.headerSize = 108, .width = 1, .height = 1, .bitCount = 24, .rows = {{0x33, 0x22, 0x11}}},
       true,
       0,
       {0x112233},
       {}},
      {"1 bit in a 12-byte core header with 3-byte entries",
       {.headerSize = 12, .width = 2, .height = 2, .bitCount = 1, .table = {kRed, kBlue}, .rows = {{0x40}, {0x80}}},
       true,
       2,
       {kBlue, kRed, kRed, kBlue},
       {1, 0, 0, 1}},
      // Bottom row first: a run of 3, an absolute run of 3 (padded), a run of
      // 1; a delta one row up and two pixels on, past the whole second row;
      // an absolute run of 4 and the end of the line; a run over the row; a
      // run of 2 and the end of the bitmap. The pixels are ImageMagick
      // 6.9.11's; those the codes pass over are 0.
      {"RLE8 with absolute runs, a delta and an early end",
       {.width = 7,
        .height = 5,
        .bitCount = 8,
        .compression = 1,
        .colorsUsed = 6,
        .table = kRle8Table,
        .rle = {0x03, 0x01, 0x00, 0x03, 0x02, 0x03, 0x04, 0x00, 0x01, 0x05, 0x00, 0x00,  //
                0x00, 0x02, 0x02, 0x01,                                                  //
                0x00, 0x04, 0x05, 0x04, 0x03, 0x02, 0x00, 0x00,                          //
                0x07, 0x03, 0x00, 0x00,                                                  //
                0x02, 0x04, 0x00, 0x01}},
       true,
       6,
       Rgb("ffff00ffff00102030102030102030102030102030"
           "0000ff0000ff0000ff0000ff0000ff0000ff0000ff"
           "10203010203000ffffffff000000ff00ff00102030"
           "102030102030102030102030102030102030102030"
           "ff0000ff0000ff000000ff000000ffffff0000ffff"),
       {4, 4, 0, 0, 0, 0, 0, 3, 3, 3, 3, 3, 3, 3, 0, 0, 5, 4, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 3, 4, 5}},
      Rle4Case("RLE4 of an odd width with absolute runs and a delta", 40),
      Rle4Case("RLE4 in a 64-byte OS/2 2.x header", 64),
      {"8 bit in a 64-byte OS/2 2.x header",
       {.headerSize = 64,
        .width = 3,
        .height = 2,
        .bitCount = 8,
        .colorsUsed = 3,
        .table = {0x112233, 0x445566, 0x778899},
        .rows = {{2, 0, 1}, {1, 2, 0}}},
       true,
       3,
       Rgb("445566778899112233778899112233445566"),
       {1, 2, 0, 2, 0, 1}},
  };
}

TEST(GdiRead, EveryDepthAndLayoutReadsToItsPixels) {
  for (const ReadCase& c : ReadCases()) {
    SCOPED_TRACE(c.name);
    DIBSECTION_DATA image;
    std::string error;
    // ASSERT ends the whole test, not just this case, since the pixel checks below would otherwise
    // index an image that was never filled.
    ASSERT_TRUE(ReadBitmapBytes(c.bmp.File(), image, error)) << error;
    // The image reports a positive height; the sign in the file survives only as bottomUp.
    const int height = c.bmp.height < 0 ? -c.bmp.height : c.bmp.height;
    EXPECT_EQ(image.width, c.bmp.width);
    EXPECT_EQ(image.height, height);
    EXPECT_EQ(image.bitCount, c.bmp.bitCount);
    EXPECT_EQ(image.bottomUp, c.bottomUp);
    // This holds for run-length encoded files too: they are expanded to plain padded rows at their
    // own depth, so RLE4 ends up as 4-bit rows.
    EXPECT_EQ(image.stride, c.bmp.Stride());
    EXPECT_EQ(image.colors.size(), c.colorCount);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * image.width + x;
        EXPECT_EQ(image.PixelRgb(x, y), c.rgb[i]) << x << "," << y;
        // Direct colour images have no indexes, and PixelIndex must answer 0 for them.
        EXPECT_EQ(image.PixelIndex(x, y), c.indexes.empty() ? 0 : c.indexes[i]) << x << "," << y;
      }
  }
}

// The whole-row readers against the pixels each case pins: colours, indexes
// (0 for direct colour), and the columns of an indexed row mapped through a
// table.
TEST(GdiRead, RowsReadWholeGiveEveryPixelOfTheRow) {
  // 256 entries cover any 8-bit index, including those past the image's own colour table. The
  // values all differ and have nothing to do with the file's colours, so mapping through the wrong
  // table would show.
  std::vector<std::uint32_t> table(256);
  for (std::uint32_t i = 0; i < table.size(); ++i) table[i] = i * 0x010203u + 7;
  for (const ReadCase& c : ReadCases()) {
    SCOPED_TRACE(c.name);
    DIBSECTION_DATA image;
    std::string error;
    ASSERT_TRUE(ReadBitmapBytes(c.bmp.File(), image, error)) << error;
    const auto w = static_cast<std::size_t>(image.width);
    for (int y = 0; y < image.height; ++y) {
      const auto first = c.rgb.begin() + static_cast<std::ptrdiff_t>(y * w);
      std::vector<std::uint32_t> rgb(w);
      image.RowRgb(y, rgb.data());
      EXPECT_EQ(rgb, std::vector<std::uint32_t>(first, first + static_cast<std::ptrdiff_t>(w))) << y;
      // Stays all zero for direct colour, where RowIndexes has to write zeros; the indexed cases
      // replace it with their slice of the expected indexes.
      std::vector<std::uint8_t> expected(w, 0);
      if (!c.indexes.empty())
        expected.assign(c.indexes.begin() + static_cast<std::ptrdiff_t>(y * w),
                        c.indexes.begin() + static_cast<std::ptrdiff_t>((y + 1) * w));
      std::vector<std::uint8_t> indexes(w);
      image.RowIndexes(y, indexes.data());
      EXPECT_EQ(indexes, expected) << y;
      // Without indexes there is nothing to look up in a table, so MapDibRow is tried on indexed
      // images only.
      if (c.indexes.empty()) continue;
      // All columns but the first: that one is left as it was.
      std::vector<std::uint32_t> mapped(w, 0xDEADBEEFu), wanted = {0xDEADBEEFu};
      // The column range is half open, and the output is addressed by column rather than from the
      // start of the range: column 1 goes to mapped[1], which leaves mapped[0] at its marker
      // value.
      MapDibRow(image, y, {1, image.width}, table.data(), mapped.data());
      for (std::size_t x = 1; x < w; ++x) wanted.push_back(table[expected[x]]);
      EXPECT_EQ(mapped, wanted) << y;
    }
  }
}

TEST(GdiRead, DefaultMasksAreKeptForDirectColour) {
  DIBSECTION_DATA image;
  std::string error;
  // Entry 3 is the 16-bit file without compression. It carries no masks, so the 5-5-5 ones checked
  // below have to come from the reader.
  ASSERT_TRUE(ReadBitmapBytes(ReadCases()[3].bmp.File(), image, error)) << error;
  EXPECT_EQ(image.redMask, 0x7C00u);
  EXPECT_EQ(image.greenMask, 0x03E0u);
  EXPECT_EQ(image.blueMask, 0x001Fu);
}

// The smallest useful good file: 54 bytes of headers, 6 of pixels and 2 of padding, 62 in all. Its
// pixels are 0x030201 and 0x060504.
Bmp SmallRgb() { return {.width = 2, .height = 1, .bitCount = 24, .rows = {{1, 2, 3, 4, 5, 6}}}; }

// Works on its own copy, so one good file can serve many cases. It overwrites four bytes, low byte
// first, and `at` must leave room for all of them.
Bytes Patched(Bytes file, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  return file;
}

TEST(GdiRead, BadFilesAreRefusedWithAReasonAndTheTargetKept) {
  const Bytes good = SmallRgb().File();
  // Builds a two-colour file around the given codes, at 8 bits for compression 1 and 4 bits
  // otherwise. The height may be negative, which the top-down case uses.
  const auto rle = [](int width, int height, std::uint32_t compression, Bytes codes) {
    return Bmp{.width = width,
               .height = height,
               .bitCount = compression == 1 ? 8 : 4,
               .compression = compression,
               .colorsUsed = 2,
               .table = {kRed, kBlue},
               .rle = std::move(codes)}
        .File();
  };
  // In a 64-byte header compression 3 does not mean bit fields, so the same number that is
  // accepted in a 40-byte header must be refused here.
  Bmp os2Fields = SmallRgb();
  os2Fields.headerSize = 64;
  os2Fields.compression = 3;
  // Claims 200 colours but holds two, so the table would run far beyond the end of the file.
  Bmp longTable = {.width = 1, .height = 1, .bitCount = 8, .colorsUsed = 200, .table = {0, 0}, .rows = {{0}}};
  // The masks themselves are well formed; the depth of 24 bits is the only reason to refuse.
  Bmp fields24 = SmallRgb();
  fields24.compression = 3;
  fields24.masks = {0xFF0000, 0xFF00, 0xFF};
  // 0x5000 sets bits 12 and 14 and leaves bit 13 clear, so the red mask is not one unbroken run of
  // bits.
  Bmp holes = {
      .width = 1, .height = 1, .bitCount = 16, .compression = 3, .masks = {0x5000, 0x03E0, 0x1F}, .rows = {{0, 0}}};
  // With no masks, table or rows the file stops right after the 40-byte header, where 12 bytes of
  // masks are due.
  Bmp noMasks = {.width = 1, .height = 1, .bitCount = 16, .compression = 3};
  // Each case should break a single rule, so that the reason identifies the check that fired. The
  // offset of 20 falls within the 54 header bytes, the truncated pixels lack just one padding
  // byte, and the file without codes has its pixel offset exactly at its end.
  const struct {
    const char* name;
    Bytes file;
    // A fragment that must occur somewhere in the error text; the rest of the wording is free to
    // change.
    const char* reason;
  } cases[] = {
      {"empty", {}, "too short"},
      {"bad magic",
       [&] {
         Bytes f = good;
         f[1] = 'N';
         return f;
       }(),
       "magic"},
      {"truncated header", Bytes(good.begin(), good.begin() + 30), "truncated bitmap header"},
      {"unknown header size", Patched(good, 14, 20), "header size"},
      {"zero width", Patched(good, 18, 0), "zero"},
      {"zero height", Patched(good, 22, 0), "zero"},
      {"negative width", Patched(good, 18, 0xFFFFFFFEu), "negative width"},
      {"absurd width", Patched(good, 18, 40000), "32767"},
      {"absurd top-down height", Patched(good, 22, static_cast<std::uint32_t>(-40000)), "32767"},
      {"bit count 2",
       [&] {
         Bytes f = good;
         // Only the low byte of the 16-bit bit count is replaced, which leaves the compression
         // field at byte 30 alone.
         f[28] = 2;
         return f;
       }(),
       "bit count"},
      {"offset past the end", Patched(good, 10, static_cast<std::uint32_t>(good.size() + 10)), "past the end"},
      {"offset inside the header", Patched(good, 10, 20), "inside the headers"},
      {"truncated pixels", Bytes(good.begin(), good.end() - 1), "truncated pixel data"},
      {"RLE8 run past its row", rle(2, 1, 1, {0x03, 0x01, 0x00, 0x01}), "past the end of its row"},
      {"RLE4 run past its row", rle(2, 1, 2, {0x03, 0x11, 0x00, 0x01}), "past the end of its row"},
      {"RLE8 absolute run past its row", rle(2, 1, 1, {0x00, 0x03, 1, 1, 1, 0, 0x00, 0x01}), "past the end of its row"},
      {"RLE4 absolute run cut off", rle(8, 1, 2, {0x00, 0x08, 0x11, 0x11}), "inside an absolute run"},
      {"RLE8 absolute run without its padding", rle(8, 1, 1, {0x00, 0x03, 1, 1, 1}), "inside an absolute run"},
      {"delta past the right edge", rle(2, 2, 1, {0x00, 0x02, 0x03, 0x00, 0x00, 0x01}), "delta past"},
      {"delta past the top", rle(2, 2, 1, {0x00, 0x02, 0x00, 0x03, 0x00, 0x01}), "delta past"},
      {"delta cut off", rle(2, 2, 1, {0x00, 0x02, 0x01}), "inside a delta"},
      {"codes that end before the picture", rle(2, 2, 1, {0x02, 0x01, 0x00, 0x00}), "before the picture"},
      {"no codes at all", rle(2, 2, 1, {}), "past the end of the file"},
      {"RLE8 on 4 bits",
       [&] {
         Bytes f = rle(2, 1, 1, {0x00, 0x01});
         // Patched() would not do here: its four bytes would also clear the low half of the
         // compression field, and the file would no longer be run-length encoded.
         f[28] = 4;
         return f;
       }(),
       "RLE8 needs 8 bits"},
      {"top-down RLE", rle(2, -1, 1, {0x00, 0x01}), "top-down"},
      {"RLE far larger than its codes", rle(32767, 32767, 1, {0x00, 0x01}), "far larger"},
      {"OS/2 2.x compression 3 (Huffman)", os2Fields.File(), "unsupported compression"},
      {"colour table past the end", longTable.File(), "colour table"},
      {"bit fields on 24 bits", fields24.File(), "bit fields"},
      {"mask with holes", holes.File(), "contiguous"},
      {"masks cut off", noMasks.File(), "masks"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DIBSECTION_DATA image;
    // A marker that no case contains. Finding it again afterwards shows that a refused file did
    // not overwrite the caller's image.
    image.width = 77;
    std::string error;
    EXPECT_FALSE(ReadBitmapBytes(c.file, image, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(image.width, 77);
  }
}

TEST(GdiRead, EveryCutOfAGoodFileIsRefusedCleanly) {
  for (const ReadCase& c : ReadCases()) {
    const Bytes file = c.bmp.File();
    // Runs from the empty file to one byte short of the whole, which is the only length that may
    // be accepted. In the run-length encoded cases the last byte belongs to the end-of-bitmap
    // code, so losing it leaves the codes unfinished.
    for (std::size_t size = 0; size < file.size(); ++size) {
      // Padding of the last row is part of the pixel data: a cut anywhere fails.
      DIBSECTION_DATA image;
      std::string error;
      EXPECT_FALSE(ReadBitmapBytes(Bytes(file.begin(), file.begin() + size), image, error))
          << c.name << " cut to " << size;
    }
  }
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed read
// the caller therefore still goes on, with an image that was not filled.
DIBSECTION_DATA Read(const Bytes& file) {
  DIBSECTION_DATA image;
  std::string error;
  EXPECT_TRUE(ReadBitmapBytes(file, image, error)) << error;
  return image;
}

TEST(GdiWrite, StoredLayoutsReadBackIdentically) {
  // Both are bottom-up and of 8 or 24 bits, the two depths the writer produces, so the stored
  // bytes can be compared directly and not only the pixels.
  const Bmp stored[] = {
      {.width = 3,
       .height = 3,
       .bitCount = 8,
       .colorsUsed = 5,
       .table = {1, 2, 3, 4, 5},
       .rows = {{0, 1, 2}, {3, 4, 0}, {4, 4, 4}}},
      {.width = 3, .height = 2, .bitCount = 24, .rows = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 1}}},
  };
  for (const Bmp& bmp : stored) {
    Bytes file = bmp.File();
    // The writer pads with zeros.
    DIBSECTION_DATA image = Read(file);
    // The test files pad with 0xEE, so those bytes are cleared before the comparison. At 3 pixels
    // of 8 bits that is byte 3 of each 4-byte row; at 24 bits it is bytes 9 to 11 of 12. All rows
    // of a file are equally long, so the first one's size serves for each.
    for (int y = 0; y < image.height; ++y)
      std::fill(image.bits.begin() + y * image.stride + bmp.rows[0].size(), image.bits.begin() + (y + 1) * image.stride,
                0);
    const DIBSECTION_DATA back = Read(WriteBitmapBytes(image));
    EXPECT_EQ(back.width, image.width);
    EXPECT_EQ(back.height, image.height);
    EXPECT_EQ(back.bitCount, image.bitCount);
    EXPECT_TRUE(back.bottomUp);
    EXPECT_EQ(back.stride, image.stride);
    EXPECT_EQ(back.bits, image.bits);
    ASSERT_EQ(back.colors.size(), image.colors.size());
    // Blue alone is enough to tell the entries apart, because the table holds just the values 1 to
    // 5.
    for (std::size_t i = 0; i < back.colors.size(); ++i) EXPECT_EQ(back.colors[i].rgbBlue, image.colors[i].rgbBlue);
  }
}

TEST(GdiWrite, OtherDepthsAndTopDownKeepTheirPixels) {
  for (const ReadCase& c : ReadCases()) {
    SCOPED_TRACE(c.name);
    const DIBSECTION_DATA image = Read(c.bmp.File());
    const DIBSECTION_DATA back = Read(WriteBitmapBytes(image));
    // Indexed images of any depth are written at 8 bits and direct colour at 24. Depth, stride and
    // row order may change on the way, so the comparison goes pixel by pixel instead of over the
    // raw bits.
    EXPECT_EQ(back.bitCount, image.bitCount <= 8 ? 8 : 24);
    EXPECT_EQ(back.colors.size(), image.colors.size());
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        EXPECT_EQ(back.PixelRgb(x, y), image.PixelRgb(x, y));
        EXPECT_EQ(back.PixelIndex(x, y), image.PixelIndex(x, y));
      }
  }
}

TEST(GdiWrite, AnImageWhoseBitsDoNotFitWritesNothing) {
  DIBSECTION_DATA image = Read(SmallRgb().File());
  // The row needs its full stride of 8 bytes; with 7 the writer must return an empty result rather
  // than read past the end.
  image.bits.pop_back();
  EXPECT_TRUE(WriteBitmapBytes(image).empty());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  // Building the string from a range keeps zero bytes, at which a C string would stop.
  WriteText(path, std::string(bytes.begin(), bytes.end()));
}

TEST(GdiLoad, LoadsAGamePathAndRefusesBadOnes) {
  ScopedGameFolder folder;
  std::filesystem::create_directories(folder.File("bmp"));
  WriteFile(folder.File("bmp/pic.bmp"), SmallRgb().File());
  WriteFile(folder.File("bmp/bad.bmp"), Bytes{'B', 'M', 0});
  const UINT flags = LR_LOADFROMFILE | LR_CREATEDIBSECTION;

  // The file on disk is bmp/pic.bmp. The request differs in case and uses a backslash, and must
  // still find it.
  HBITMAP bitmap = LoadImageA(nullptr, "BMP\\Pic.bmp", IMAGE_BITMAP, 0, 0, flags);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->PixelRgb(1, 0), 0x060504u);
  EXPECT_EQ(DeleteObject(bitmap), TRUE);

  // Each of these four has one thing wrong: a file that is not there, a malformed file, no
  // LR_LOADFROMFILE flag, and a type other than IMAGE_BITMAP. All answer with null.
  EXPECT_EQ(LoadImageA(nullptr, "bmp\\missing.bmp", IMAGE_BITMAP, 0, 0, flags), nullptr);
  EXPECT_EQ(LoadImageA(nullptr, "bmp\\bad.bmp", IMAGE_BITMAP, 0, 0, flags), nullptr);
  EXPECT_EQ(LoadImageA(nullptr, "bmp\\pic.bmp", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION), nullptr);
  EXPECT_EQ(LoadImageA(nullptr, "bmp\\pic.bmp", 1, 0, 0, flags), nullptr);
  EXPECT_EQ(DeleteObject(nullptr), FALSE);

  DIBSECTION_DATA image;
  std::string error;
  // Unlike LoadImageA, this call says why it failed, with the path as the caller wrote it placed
  // before the reader's reason.
  EXPECT_FALSE(LoadBitmapFile("bmp\\bad.bmp", image, error));
  EXPECT_NE(error.find("bmp\\bad.bmp: too short"), std::string::npos) << error;
}

// A memory context holding `image` and a surface context, both freed.
class GdiBlit : public ::testing::Test {
 protected:
  // Call Stop() before starting again, since the contexts are simply overwritten here and the
  // earlier ones would leak. Both contexts point at members of the fixture, so changing m_image or
  // m_surface afterwards changes what a blit sees.
  void Start(const Bmp& bmp, int w, int h, RasterFormat format) {
    m_image = Read(bmp.File());
    m_surface = RasterSurface(w, h, format);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) m_surface.Set(x, y, kUntouched);
    m_target = new HDC__{&m_surface, nullptr};
    m_source = CreateCompatibleDC(m_target);
    // A new memory context has no bitmap yet, so there is no previous one to return.
    EXPECT_EQ(SelectObject(m_source, &m_image), nullptr);
  }
  // May be called before the first Start() and again after an earlier Stop(), because the pointers
  // are null then. The bitmap is deselected before its context goes, and that call must hand back
  // the image that Start() selected.
  void Stop() {
    if (m_source != nullptr) {
      EXPECT_EQ(SelectObject(m_source, nullptr), &m_image);
      EXPECT_EQ(DeleteDC(m_source), TRUE);
    }
    // The surface context was made with new and is released the same way; DeleteDC refuses such a
    // context.
    delete m_target;
    m_source = m_target = nullptr;
  }
  void TearDown() override { Stop(); }
  // Returns the raw stored values in the surface's own format, not colours converted to RGB.
  std::vector<std::uint32_t> Row(int y) const {
    std::vector<std::uint32_t> row;
    for (int x = 0; x < m_surface.width; ++x) row.push_back(m_surface.Get(x, y));
    return row;
  }

  // Fits the 8-bit format and is not an expected result of any blit here, so a pixel holding it
  // was not written.
  static constexpr std::uint32_t kUntouched = 0x55;
  DIBSECTION_DATA m_image;
  RasterSurface m_surface;
  HDC m_target = nullptr;
  HDC m_source = nullptr;
};

// Channels chosen so that truncating and rounding give different bits.
constexpr std::uint32_t kLowBits = 0x0F0307;
// In 5-6-5 truncation gives 16, 48 and 8, that is 0x8608, where rounding would give 0x85E8. The
// colour above becomes 0x0800 truncated and 0x1021 rounded.
constexpr std::uint32_t kMixed = 0x80C040;

TEST_F(GdiBlit, EachSurfaceFormatGetsItsConversion) {
  // The last pixel has index 9 in a table of four colours, so it turns black on colour surfaces
  // but must reach an 8-bit surface as 9.
  const Bmp indexed = {.width = 4,
                       .height = 1,
                       .bitCount = 8,
                       .colorsUsed = 4,
                       .table = {0, kLowBits, kWhite, kMixed},
                       .rows = {{1, 2, 3, 9}}};
  // The same four colours without a table, stored blue first, so both sources must give equal
  // results on every colour surface. On an 8-bit surface direct colour has no index to copy and
  // gives 0.
  const Bmp rgb = {.width = 4,
                   .height = 1,
                   .bitCount = 24,
                   .rows = {{0x07, 0x03, 0x0F, 0xFF, 0xFF, 0xFF, 0x40, 0xC0, 0x80, 0, 0, 0}}};
  // The formats with alpha come out opaque: A1R5G5B5 sets bit 15, so even black is 0x8000, and
  // A8R8G8B8 has 0xFF on top. X8R8G8B8 leaves its unused byte at 0.
  const struct {
    RasterFormat format;
    const Bmp* bmp;
    std::vector<std::uint32_t> expected;
  } cases[] = {
      {RasterFormat::I8, &indexed, {1, 2, 3, 9}},
      {RasterFormat::I8, &rgb, {0, 0, 0, 0}},
      {RasterFormat::R5G6B5, &indexed, {0x0800, 0xFFFF, 0x8608, 0}},
      {RasterFormat::R5G6B5, &rgb, {0x0800, 0xFFFF, 0x8608, 0}},
      {RasterFormat::A1R5G5B5, &indexed, {0x8400, 0xFFFF, 0xC308, 0x8000}},
      {RasterFormat::A1R5G5B5, &rgb, {0x8400, 0xFFFF, 0xC308, 0x8000}},
      {RasterFormat::X8R8G8B8, &indexed, {kLowBits, kWhite, kMixed, 0}},
      {RasterFormat::X8R8G8B8, &rgb, {kLowBits, kWhite, kMixed, 0}},
      {RasterFormat::A8R8G8B8, &indexed, {0xFF0F0307, 0xFFFFFFFF, 0xFF80C040, 0xFF000000}},
      {RasterFormat::A8R8G8B8, &rgb, {0xFF0F0307, 0xFFFFFFFF, 0xFF80C040, 0xFF000000}},
  };
  for (const auto& c : cases) {
    // The last digit tells the source, 8 for the indexed bitmap and 4 for the 24-bit one; the
    // digits before it include the format.
    SCOPED_TRACE(static_cast<int>(c.format) * 10 + c.bmp->bitCount);
    Stop();
    Start(*c.bmp, 6, 3, c.format);
    // The surface is one pixel larger than the blit on every side, so writing too far in any
    // direction damages the border checked below.
    ASSERT_EQ(BitBlt(m_target, 1, 1, 4, 1, m_source, 0, 0, SRCCOPY), TRUE);
    const std::uint32_t u = kUntouched;
    EXPECT_EQ(Row(0), std::vector<std::uint32_t>(6, u));
    std::vector<std::uint32_t> middle = {u};
    middle.insert(middle.end(), c.expected.begin(), c.expected.end());
    middle.push_back(u);
    EXPECT_EQ(Row(1), middle);
    EXPECT_EQ(Row(2), std::vector<std::uint32_t>(6, u));
  }
}

// Four columns a b c d, two rows (the second row + 0x10).
Bmp FourColumns() {
  // The negative height makes the first row given the top one. The indexes lie past the one-entry
  // table, which does not matter on 8-bit surfaces, where they are copied as they are.
  return {.width = 4,
          .height = -2,
          .bitCount = 8,
          .colorsUsed = 1,
          .table = {0},
          .rows = {{1, 2, 3, 4}, {0x11, 0x12, 0x13, 0x14}}};
}

TEST_F(GdiBlit, PixelsOutsideEitherSideAreSkipped) {
  Start(FourColumns(), 4, 2, RasterFormat::I8);
  const std::uint32_t u = kUntouched;
  // Source column 0 falls at column -1 and is dropped, so columns 0 to 2 receive 2 3 4 and column
  // 3 is untouched. Of the four rows asked for, just the first lands on the surface.
  ASSERT_EQ(BitBlt(m_target, -1, 1, 4, 4, m_source, 0, 0, SRCCOPY), TRUE);
  EXPECT_EQ(Row(0), (std::vector<std::uint32_t>{u, u, u, u}));
  EXPECT_EQ(Row(1), (std::vector<std::uint32_t>{2, 3, 4, u}));
  // Source columns 2 and 3 exist and 4 and 5 do not, so the right half of the row keeps its fill.
  ASSERT_EQ(BitBlt(m_target, 0, 0, 4, 1, m_source, 2, 0, SRCCOPY), TRUE);
  EXPECT_EQ(Row(0), (std::vector<std::uint32_t>{3, 4, u, u}));
  // Source pixel (0, 0) meets the destination only at (3, 1). The 2 3 4 before it are left over
  // from the first blit, so these calls depend on their order.
  ASSERT_EQ(BitBlt(m_target, 0, 0, 4, 2, m_source, -3, -1, SRCCOPY), TRUE);
  EXPECT_EQ(Row(1), (std::vector<std::uint32_t>{2, 3, 4, 1}));
  ASSERT_EQ(BitBlt(m_target, 0, 0, 4, 1, m_source, 0, 0, SRCCOPY), TRUE);
  // Position plus size is 2^31 here, one more than a 32-bit int can hold. The clipping has to cope
  // with that, draw nothing and still report success.
  EXPECT_EQ(BitBlt(m_target, 1 << 30, 1 << 30, 1 << 30, 1 << 30, m_source, 0, 0, SRCCOPY), TRUE);
  EXPECT_EQ(Row(0), (std::vector<std::uint32_t>{1, 2, 3, 4}));
}

TEST_F(GdiBlit, RefusesWhatItCannotDraw) {
  Start(FourColumns(), 4, 2, RasterFormat::I8);
  // Created without a reference context and given no bitmap, so it has nothing to copy from.
  HDC empty = CreateCompatibleDC(nullptr);
  EXPECT_EQ(BitBlt(m_target, 0, 0, 4, 2, m_source, 0, 0, 0x00EE0086), FALSE);
  EXPECT_EQ(BitBlt(m_target, 0, 0, 4, 2, empty, 0, 0, SRCCOPY), FALSE);
  // A memory context can be a source but not a destination, and a surface context takes neither a
  // bitmap nor DeleteDC.
  EXPECT_EQ(BitBlt(m_source, 0, 0, 4, 2, m_source, 0, 0, SRCCOPY), FALSE);
  EXPECT_EQ(SelectObject(m_target, &m_image), nullptr);
  EXPECT_EQ(DeleteDC(m_target), FALSE);
  // Two rows with a stride of 4 need 8 bytes. The context still refers to this image, so the next
  // blit must notice the shortage and leave the surface as it was.
  m_image.bits.resize(3);
  EXPECT_EQ(BitBlt(m_target, 0, 0, 4, 2, m_source, 0, 0, SRCCOPY), FALSE);
  EXPECT_EQ(Row(0), std::vector<std::uint32_t>(4, kUntouched));
  EXPECT_EQ(DeleteDC(empty), TRUE);
}

TEST_F(GdiBlit, StretchMirrorReversesEachCellInPlace) {
  const std::vector<std::uint32_t> top = {1, 2, 3, 4}, bottom = {0x11, 0x12, 0x13, 0x14};
  const struct {
    const char* name;
    bool negativeDestination;  // else the source extent is negative
    bool mirrorX, mirrorY;
    std::vector<std::uint32_t> row0, row1;
  } cases[] = {
      {"destination x", true, true, false, {2, 1, 4, 3}, {0x12, 0x11, 0x14, 0x13}},
      {"source x", false, true, false, {2, 1, 4, 3}, {0x12, 0x11, 0x14, 0x13}},
      {"destination y", true, false, true, bottom, top},
      {"destination both", true, true, true, {0x12, 0x11, 0x14, 0x13}, {2, 1, 4, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stop();
    Start(FourColumns(), 4, 2, RasterFormat::I8);
    // Two cells of 2 by 2 are drawn side by side, each by its own call. Mirroring must stay inside
    // the cell: the row 1 2 3 4 becomes 2 1 4 3, not 4 3 2 1.
    for (int cell = 0; cell < 2; ++cell) {
      // A negative extent starts at the given pixel and runs backwards, so the start moves to the
      // cell's last column or row: x + 1 with a width of -2 covers x + 1 and x.
      const int x = cell * 2, w = c.mirrorX ? -2 : 2, h = c.mirrorY ? -2 : 2;
      const BOOL done =
          c.negativeDestination
              ? StretchBlt(m_target, c.mirrorX ? x + 1 : x, c.mirrorY ? 1 : 0, w, h, m_source, x, 0, 2, 2, SRCCOPY)
              : StretchBlt(m_target, x, 0, 2, 2, m_source, c.mirrorX ? x + 1 : x, c.mirrorY ? 1 : 0, w, h, SRCCOPY);
      ASSERT_EQ(done, TRUE);
    }
    EXPECT_EQ(Row(0), c.row0);
    EXPECT_EQ(Row(1), c.row1);
  }
}

TEST_F(GdiBlit, StretchSamplesNearestFromTheStartOfEachRectangle) {
  // Step i of the destination takes source step i * sw / w, rounded down, using the sizes without
  // sign. Growing 2 to 4 takes steps 0 0 1 1, and shrinking 4 to 2 takes 0 and 2. With a negative
  // width the steps count from the right end, so growing mirrored places 1 1 2 2 from column 3
  // leftwards. Two negative widths cancel out.
  const struct {
    const char* name;
    int x, w, sx, sw;
    std::vector<std::uint32_t> row;
  } cases[] = {
      {"grow", 0, 4, 1, 2, {2, 2, 3, 3}},
      {"shrink", 1, 2, 0, 4, {kUntouched, 1, 3, kUntouched}},
      {"grow mirrored", 3, -4, 0, 2, {2, 2, 1, 1}},
      {"both negative copies straight", 3, -4, 3, -4, {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stop();
    Start(FourColumns(), 4, 1, RasterFormat::I8);
    ASSERT_EQ(StretchBlt(m_target, c.x, 0, c.w, 1, m_source, c.sx, 0, c.sw, 1, SRCCOPY), TRUE);
    EXPECT_EQ(Row(0), c.row);
  }
}

}  // namespace
