/*
 * Builds 8-bit pictures in one shared 256-colour palette and writes them out as bitmap files. Text
 * goes from characters to glyph rows to boxes: DrawLetters and the debug font both call DrawGlyph,
 * which paints each set bit through FillBox, where clipping to the picture happens. The palette
 * image instead sets its pixels directly, one for each entry. WriteDefaultPictures builds both
 * start-up pictures in memory, makes their folder and then saves them through WriteGamePicture.
 */
#include "tools/default_pictures.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/win/file_system.h"

namespace {

// 5 x 7 glyphs of the bytes 0x20..0x7E, seven rows of five bits each (bit 4
// is the left column), two hex digits per row.
const char* const kGlyphRows[95] = {
    "00000000000000", "04040404040004", "0A0A0A00000000", "0A0A1F0A1F0A0A", "040F140E051E04", "18190204081303",
    "0C12140815120D", "04040800000000", "02040808080402", "08040202020408", "0004150E150400", "0004041F040400",
    "000000000C0408", "0000001F000000", "00000000000C0C", "00010204081000", "0E11131519110E", "040C040404040E",
    "0E11010204081F", "1F02040201110E", "02060A121F0202", "1F101E0101110E", "0608101E11110E", "1F010204080808",
    "0E11110E11110E", "0E11110F01020C", "000C0C000C0C00", "000C0C000C0408", "02040810080402", "00001F001F0000",
    "08040201020408", "0E110102040004", "0E11010D15150E", "0E11111F111111", "1E11111E11111E", "0E11101010110E",
    "1C12111111121C", "1F10101E10101F", "1F10101E101010", "0E11101711110F", "1111111F111111", "0E04040404040E",
    "0702020202120C", "11121418141211", "1010101010101F", "111B1515111111", "11111915131111", "0E11111111110E",
    "1E11111E101010", "0E11111115120D", "1E11111E141211", "0F10100E01011E", "1F040404040404", "1111111111110E",
    "11111111110A04", "1111111515150A", "11110A040A1111", "11110A04040404", "1F01020408101F", "0E08080808080E",
    "00100804020100", "0E02020202020E", "040A1100000000", "0000000000001F", "08040200000000", "00000E010F110F",
    "1010161911111E", "00000E1010110E", "01010D1311110F", "00000E111F100E", "0609081C080808", "000F11110F010E",
    "10101619111111", "04000C0404040E", "0200060202120C", "10101214181412", "0C04040404040E", "00001A15151111",
    "00001619111111", "00000E1111110E", "00001E111E1010", "00000D130F0101", "00001619101010", "00000E100E011E",
    "08081C08080906", "0000111111130D", "00001111110A04", "0000111115150A", "0000110A040A11", "000011110F010E",
    "00001F0204081F", "02040408040402", "04040404040404", "08040402040408", "00000815020000",
};

// A 5 x 7 glyph placed at (1, 2) with its shadow one dot right and down covers columns 1..6 and
// rows 2..9, so it stays inside its own cell.
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 12;
constexpr std::uint8_t kInk = kWhite;
constexpr std::uint8_t kShadow = kBlack;

// Entry 0 is the transparent colour (the palette image's top-left pixel);
// 1 black, 2 white, 3..15 plain colours, 16..231 a 6 x 6 x 6 cube, then greys.
std::vector<std::uint32_t> GamePalette() {
  // Exactly sixteen entries: Cube() counts from 16, so one more or fewer here would shift the cube
  // colours.
  std::vector<std::uint32_t> colours = {0xFF00FF, 0x000000, 0xFFFFFF, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0x0000FF,
                                        0xFFFF00, 0x00FFFF, 0x800000, 0x008000, 0x000080, 0x808000, 0x008080, 0xFF8000};
  // Blue runs fastest and red slowest, to match Cube(): Cube(1, 2, 3) is 16 + 36 + 12 + 3 = 67,
  // which holds 0x336699.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        colours.push_back(static_cast<std::uint32_t>(r * 51) << 16 | static_cast<std::uint32_t>(g * 51) << 8 |
                          static_cast<std::uint32_t>(b * 51));
  // The cube ends at 231, leaving 24 greys from 8 to 238 in steps of ten.
  for (int i = 0; colours.size() < 256; ++i) {
    const std::uint32_t v = static_cast<std::uint32_t>(8 + i * 10);
    colours.push_back(v << 16 | v << 8 | v);
  }
  // These two replace the greys 88 and 98, so the ramp jumps from 78 at entry 239 to 108 at entry
  // 242.
  colours[240] = 0x000000;  // frame colour of the fonts
  colours[241] = 0xFFFFFF;  // text colour of the fonts
  return colours;
}

// 16 x 24: the transparent colour at the top left, rows 8..23 the 256 entries.
DIBSECTION_DATA PaletteImage() {
  DIBSECTION_DATA image = MakeIndexedDib(16, 24, GamePalette());
  // Entry 37, for example, lands at column 5, row 10.
  for (int e = 0; e < 256; ++e) SetDibIndex(image, e % 16, 8 + e / 16, static_cast<std::uint8_t>(e));
  return image;
}

// Takes upper-case digits only; 'a' would give 42.
int HexDigit(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

void DrawGlyph(DIBSECTION_DATA& image, int left, int top, const char* rows, int scale, std::uint8_t index) {
  for (int row = 0; row < kLetterHeight; ++row) {
    // A row "15" is binary 10101 and paints columns 0, 2 and 4; clear bits leave the background as
    // it was.
    const int bits = HexDigit(rows[row * 2]) << 4 | HexDigit(rows[row * 2 + 1]);
    for (int column = 0; column < 5; ++column)
      if (bits & (16 >> column)) FillBox(image, left + column * scale, top + row * scale, scale, scale, index);
  }
}

// Space between two letters.
int LetterGap(int scale) { return scale > 1 ? scale / 2 : 1; }

// 16 columns by 10 rows of cells; rows 2..7 hold the bytes 0x20..0x7F.
DIBSECTION_DATA DebugFontImage() {
  DIBSECTION_DATA image = MakeGamePicture(16 * kCellWidth, 10 * kCellHeight);
  // Stops before 0x7F, which has no glyph in the table, so its cell stays transparent.
  for (int c = 0x20; c < 0x7F; ++c) {
    // The low four bits choose the column and the high ones the row: 'A' (0x41) is drawn at (9,
    // 50).
    const int left = (c & 15) * kCellWidth + 1;
    const int top = (c >> 4) * kCellHeight + 2;
    // The shadow goes first so that the ink covers it where the two overlap.
    DrawGlyph(image, left + 1, top + 1, kGlyphRows[c - 0x20], 1, kShadow);
    DrawGlyph(image, left, top, kGlyphRows[c - 0x20], 1, kInk);
  }
  return image;
}

}  // namespace

bool WriteDefaultPictures(const std::string& folder, std::string& error) {
  const std::string root = folder.empty() ? "" : folder + "\\";
  const struct {
    const char* path;
    DIBSECTION_DATA image;
  } pictures[] = {{"bmp\\plt\\Palette.bmp", PaletteImage()}, {"bmp\\Debug.bmp", DebugFontImage()}};
  // This also provides "bmp", where the debug font goes.
  if (!CreateDirectoryTree(root + "bmp\\plt")) return error = "cannot create " + root + "bmp\\plt", false;
  // Stops at the first failure; a picture already written stays.
  for (const auto& p : pictures)
    if (!WriteGamePicture(root + p.path, p.image)) return error = "cannot write " + root + p.path, false;
  return true;
}

DIBSECTION_DATA MakeGamePicture(int width, int height) { return MakeIndexedDib(width, height, GamePalette()); }

// Clipping the edges first means x = -2 with w = 5 fills columns 0..2, and an empty or negative
// size draws nothing.
void FillBox(DIBSECTION_DATA& picture, int x, int y, int w, int h, std::uint8_t index) {
  const int left = std::max(x, 0), right = std::min(x + w, picture.width);
  const int top = std::max(y, 0), bottom = std::min(y + h, picture.height);
  for (int py = top; py < bottom; ++py)
    for (int px = left; px < right; ++px) SetDibIndex(picture, px, py, index);
}

// A byte without a glyph, a line break included, draws nothing but still moves on by one letter.
void DrawLetters(DIBSECTION_DATA& picture, int x, int y, std::string_view text, int scale, std::uint8_t index) {
  for (const char c : text) {
    if (c >= 0x20 && c < 0x7F) DrawGlyph(picture, x, y, kGlyphRows[c - 0x20], scale, index);
    x += 5 * scale + LetterGap(scale);
  }
}

// Counts no gap after the last letter: three letters at scale 2 take 30 + 2 = 32 dots. The advance
// in DrawLetters must keep to the same sums.
int LettersWidth(std::string_view text, int scale) {
  const int n = static_cast<int>(text.size());
  return n == 0 ? 0 : n * 5 * scale + (n - 1) * LetterGap(scale);
}

bool WriteGamePicture(const std::string& path, const DIBSECTION_DATA& picture) {
  const std::vector<std::uint8_t> bytes = WriteBitmapBytes(picture);
  return WriteFileAtomic(path, bytes.data(), bytes.size());
}
