#include "tools/default_shapes.h"

#include <cmath>
#include <iterator>

namespace {

constexpr std::uint8_t kHues[] = {Cube(0, 2, 5), Cube(5, 1, 1), Cube(0, 4, 1), Cube(5, 4, 0),
                                  Cube(3, 1, 4), Cube(0, 4, 4), Cube(5, 2, 0), Cube(3, 3, 3)};

}  // namespace

std::uint8_t Hue(int n) { return kHues[static_cast<std::size_t>(n) % std::size(kHues)]; }

void Oval(DIBSECTION_DATA& p, double cx, double cy, double rx, double ry, std::uint8_t index) {
  for (int y = static_cast<int>(std::floor(cy - ry)); y <= static_cast<int>(std::ceil(cy + ry)); ++y)
    for (int x = static_cast<int>(std::floor(cx - rx)); x <= static_cast<int>(std::ceil(cx + rx)); ++x) {
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      if (dx * dx + dy * dy <= 1.0) FillBox(p, x, y, 1, 1, index);
    }
}

void Disc(DIBSECTION_DATA& p, double cx, double cy, double r, std::uint8_t index) { Oval(p, cx, cy, r, r, index); }

void Frame(DIBSECTION_DATA& p, int x, int y, int w, int h, std::uint8_t index) {
  FillBox(p, x, y, w, 1, index);
  FillBox(p, x, y + h - 1, w, 1, index);
  FillBox(p, x, y, 1, h, index);
  FillBox(p, x + w - 1, y, 1, h, index);
}

void ArrowRight(DIBSECTION_DATA& p, int x, int y, int height, std::uint8_t index) {
  for (int row = 0; row < height; ++row) {
    const int half = height / 2;
    const int length = half - std::abs(row - half) + 1;
    FillBox(p, x, y + row, length, 1, index);
  }
}

void Peak(DIBSECTION_DATA& p, int x, int y, int w, int h, std::uint8_t index) {
  for (int row = 0; row < h; ++row) {
    const int half = w * (row + 1) / (2 * h);
    FillBox(p, x + w / 2 - half, y + row, 2 * half, 1, index);
  }
}

void OutlinedLetters(DIBSECTION_DATA& p, int x, int y, std::string_view text, int scale, std::uint8_t ink,
                     int rim) {
  for (int dy = -rim; dy <= rim; ++dy)
    for (int dx = -rim; dx <= rim; ++dx)
      if (dx || dy) DrawLetters(p, x + dx, y + dy, text, scale, kBlack);
  DrawLetters(p, x, y, text, scale, ink);
}

void WordInBox(DIBSECTION_DATA& p, int x, int y, int w, int h, std::string_view text, std::uint8_t ink) {
  int scale = 4;
  while (scale > 1 && (LettersWidth(text, scale) > w - 2 || kLetterHeight * scale > h - 2)) --scale;
  OutlinedLetters(p, x + (w - LettersWidth(text, scale)) / 2, y + (h - kLetterHeight * scale) / 2, text, scale, ink);
}

void EarthChip(DIBSECTION_DATA& p, int x, int y) {
  FillBox(p, x, y, kCell, kCell, Cube(3, 2, 0));
  for (int i = 0; i < 8; ++i) FillBox(p, x + (i * 11 + 3) % 29, y + (i * 13 + 5) % 29, 2, 2, kBrown);
}

void GrassChip(DIBSECTION_DATA& p, int x, int y) {
  EarthChip(p, x, y);
  FillBox(p, x, y, kCell, 7, Cube(0, 4, 0));
  for (int i = 0; i < kCell; i += 4) FillBox(p, x + i, y + 7, 2, 2, Cube(0, 4, 0));
  FillBox(p, x, y, kCell, 2, Cube(2, 5, 1));
}

// A walker inside the 16 x 24 body at the cell's bottom centre.
void Walker(DIBSECTION_DATA& p, int x, int y, std::uint8_t body, bool step) {
  FillBox(p, x + (step ? 9 : 11), y + 27, 4, 5, kDark);
  FillBox(p, x + (step ? 19 : 17), y + 27, 4, 5, kDark);
  FillBox(p, x + 10, y + 18, 12, 10, body);
  FillBox(p, x + 8, y + 19, 3, 6, kSkin);
  Disc(p, x + 16, y + 13, 5.5, kSkin);
  FillBox(p, x + 11, y + 7, 11, 3, kBrown);
  FillBox(p, x + 19, y + 10, 3, 4, kBrown);
  FillBox(p, x + 12, y + 12, 2, 2, kBlack);
}

// A round crawler with its eyes to the left.
void Crawler(DIBSECTION_DATA& p, int x, int y, std::uint8_t body, bool step) {
  FillBox(p, x + (step ? 8 : 10), y + 28, 5, 4, kDark);
  FillBox(p, x + (step ? 20 : 18), y + 28, 5, 4, kDark);
  Oval(p, x + 16, y + 21, 11, 9, kDark);
  Oval(p, x + 16, y + 21, 10, 8, body);
  Disc(p, x + 10, y + 18, 3, kWhite);
  Disc(p, x + 17, y + 18, 3, kWhite);
  FillBox(p, x + 8, y + 17, 2, 3, kBlack);
  FillBox(p, x + 15, y + 17, 2, 3, kBlack);
}
