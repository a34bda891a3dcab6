/*
 * Draws lettering, simple solids, sky, ground chips and two figures into palette pictures, dot by
 * dot. Lettering first becomes a Mask, a trimmed grid of set dots, which is thickened, then
 * painted as shadow, rim and toned fill; measuring builds the same mask, so sizes agree with what
 * is drawn. The figures are layered from shaded boxes and ovals, later parts covering earlier
 * ones, and are rimmed at the end. Transparent dots (kClear) matter throughout, because Outline
 * tells drawn from empty by them.
 */
#include "tools/default_shapes.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "data/command_labels.h"
#include "data/system_data.h"
#include "platform/font/font_face.h"

namespace {

constexpr int kHueParts[][3] = {{0, 2, 5}, {5, 1, 1}, {0, 4, 1}, {5, 4, 0}, {3, 1, 4}, {0, 4, 4}, {5, 2, 0}, {3, 3, 3}};

// Wraps past the last row, so 8 gives row 0 again. With eight rows a negative n wraps too: -1
// gives row 7.
const int* HueParts(int n) { return kHueParts[static_cast<std::size_t>(n) % std::size(kHueParts)]; }

// The light falls from the upper left and a little from the front.
constexpr double kLightX = -0.48, kLightY = -0.58, kLightZ = 0.66;

// Dots of a drawn text, trimmed to its inked rows and columns.
struct Mask {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bits;
  // Dots outside the mask read as unset, so the neighbour tests in LetterTone, Near and Emboldened
  // can step past the edges without checks of their own.
  bool At(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && bits[Index(x, y)]; }
  std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * width + x; }
};

Mask Trimmed(const std::vector<std::uint8_t>& bits, int width, int height) {
  // The bounds start inside out, so the first inked dot sets all four.
  int x0 = width, y0 = height, x1 = -1, y1 = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (bits[static_cast<std::size_t>(y) * width + x])
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  Mask m;
  // With no inked dot x1 is still -1, and the result is a 0 x 0 mask whose every dot reads as
  // unset.
  if (x1 < 0) return m;
  m.width = x1 - x0 + 1;
  m.height = y1 - y0 + 1;
  m.bits.resize(static_cast<std::size_t>(m.width) * m.height);
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) m.bits[m.Index(x, y)] = bits[static_cast<std::size_t>(y + y0) * width + x + x0];
  return m;
}

// The 5 x 7 letters at the nearest whole scale, where the face is missing.
Mask FallbackMask(std::string_view text, int height) {
  // The division rounds down and the scale never drops below 1. With letters 7 dots tall, a height
  // of 24 gives 24 / 9 = 2.
  const int scale = std::max(1, height / (kLetterHeight + 2));
  DIBSECTION_DATA p = MakeGamePicture(std::max(1, LettersWidth(text, scale)), kLetterHeight * scale);
  DrawLetters(p, 0, 0, text, scale, kWhite);
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(p.width) * p.height);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) bits[static_cast<std::size_t>(y) * p.width + x] = p.PixelIndex(x, y) != kClear;
  return Trimmed(bits, p.width, p.height);
}

// The text in the game's font, a cell `height` dots tall.
Mask TextMask(std::string_view text, int height) {
  const char* face = g_FontNameList[static_cast<std::size_t>(cSystemData().nFontFace)];
  const std::shared_ptr<FontFace> font = FontFace::Open(face, height, 0);
  if (!font) return FallbackMask(text, height);
  const int width = font->MeasureRun(text) + height;  // room for glyphs that stand past their advance
  const int rows = font->CellHeight() + height / 2;
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(width) * rows);
  // The run starts a quarter of the height in, which leaves room for glyphs reaching left of their
  // origin: at height 32, 8 of the 32 spare columns lie on the left. Dots beyond the buffer are
  // dropped, and trimming removes the unused margin.
  font->DrawRun(text, height / 4, 0, [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < width && y < rows) bits[static_cast<std::size_t>(y) * width + x] = 1;
  });
  return Trimmed(bits, width, rows);
}

// The strokes thickened: each dot also sets the `across` dots to its right
// and the `down` dots below.
Mask Emboldened(const Mask& m, int across, int down) {
  if (across <= 0 && down <= 0) return m;
  Mask out;
  out.width = m.width + across;
  out.height = m.height + down;
  out.bits.assign(static_cast<std::size_t>(out.width) * out.height, 0);
  // Works backwards from each output dot, looking left and up for a set source dot. With across 3
  // and down 1, a source dot at (5, 5) sets columns 5 to 8 of rows 5 and 6. The break leaves only
  // the inner loop; the dy condition then ends the search.
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      for (int dy = 0; dy <= down && !out.bits[out.Index(x, y)]; ++dy)
        for (int dx = 0; dx <= across; ++dx)
          if (m.At(x - dx, y - dy)) {
            out.bits[out.Index(x, y)] = 1;
            break;
          }
  return out;
}

// The halving rounds down, so a bold of 1 thickens strokes across but not down.
Mask StyledMask(std::string_view text, const Lettering& style) {
  return Emboldened(TextMask(text, style.height), style.bold, style.bold / 2);
}

// Whether a dot lies within `rim` of a set dot of the mask, the rim's
// corners rounded.
bool Near(const Mask& m, int x, int y, int rim) {
  // The rim / 2 allowance shapes the corners. Rim 2 accepts squared distances up to 5, so (2, 1)
  // counts and (2, 2) does not; rim 1 accepts only the four direct neighbours, and rim 0 only the
  // dot itself.
  for (int dy = -rim; dy <= rim; ++dy)
    for (int dx = -rim; dx <= rim; ++dx)
      if (dx * dx + dy * dy <= rim * rim + rim / 2 && m.At(x + dx, y + dy)) return true;
  return false;
}

// Edges come before the body tone, and the lower edge before the upper, so a stroke one dot tall
// is all shade. Inside the strokes the tone depends on the row: in a mask 20 dots tall, rows 0 to
// 7 are light, 8 to 14 mid and 15 to 19 shade.
std::uint8_t LetterTone(const Mask& m, int x, int y, const Ramp& fill) {
  if (!m.At(x + 1, y + 1) || !m.At(x, y + 1)) return fill.shade;
  if (!m.At(x - 1, y - 1) || !m.At(x, y - 1)) return fill.light;
  return y * 5 < m.height * 2 ? fill.light : y * 4 < m.height * 3 ? fill.mid : fill.shade;
}

// (x, y) is the corner of the rimmed box, so the mask itself starts `rim` dots further in on both
// axes.
void PaintMask(DIBSECTION_DATA& p, int x, int y, const Mask& m, const Lettering& s) {
  const int pad = s.rim;
  const int w = m.width + 2 * pad, h = m.height + 2 * pad;
  // The shadow has the outline of the rimmed letter, not of the bare strokes, and goes down first
  // so that rim and fill cover it where they overlap.
  if (s.shadow > 0)
    for (int dy = 0; dy < h; ++dy)
      for (int dx = 0; dx < w; ++dx)
        if (Near(m, dx - pad, dy - pad, s.rim)) FillBox(p, x + dx + s.shadow, y + dy + s.shadow, 1, 1, s.shadowColour);
  for (int dy = 0; dy < h; ++dy)
    for (int dx = 0; dx < w; ++dx) {
      const int mx = dx - pad, my = dy - pad;
      // Near also accepts the mask's own dots, so the fill has to be tested before the rim.
      if (m.At(mx, my))
        FillBox(p, x + dx, y + dy, 1, 1, LetterTone(m, mx, my, s.fill));
      else if (s.rim > 0 && Near(m, mx, my, s.rim))
        FillBox(p, x + dx, y + dy, 1, 1, kInk);
    }
}

}  // namespace

// Row 0, (0, 2, 5), gives light (1, 3, 5), mid (0, 2, 5) and shade (0, 1, 4); a part already at 5
// or 0 stays there.
Ramp HueRamp(int n) {
  const int* c = HueParts(n);
  return RampOf(c[0], c[1], c[2]);
}

void Oval(DIBSECTION_DATA& p, double cx, double cy, double rx, double ry, std::uint8_t index) {
  ShadedOval(p, cx, cy, rx, ry, {index, index, index});
}

void Disc(DIBSECTION_DATA& p, double cx, double cy, double r, std::uint8_t index) { Oval(p, cx, cy, r, r, index); }

// Dot centres are scaled to a unit circle, and the square root supplies the height of a ball's
// surface there. The dot product with the light direction picks the tone: the centre gives 0.66,
// which is mid, while (0.7, 0.7) at the lower right comes out negative, which is shade. Both radii
// must be above zero, as they are divisors.
void ShadedOval(DIBSECTION_DATA& p, double cx, double cy, double rx, double ry, const Ramp& ramp) {
  for (int y = static_cast<int>(std::floor(cy - ry)); y <= static_cast<int>(std::ceil(cy + ry)); ++y)
    for (int x = static_cast<int>(std::floor(cx - rx)); x <= static_cast<int>(std::ceil(cx + rx)); ++x) {
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      const double d2 = dx * dx + dy * dy;
      // Besides cutting the shape, this keeps the square root below from getting a negative
      // argument.
      if (d2 > 1.0) continue;
      const double lit = dx * kLightX + dy * kLightY + std::sqrt(1.0 - d2) * kLightZ;
      FillBox(p, x, y, 1, 1, lit > 0.86 ? ramp.light : lit > 0.3 ? ramp.mid : ramp.shade);
    }
}

void ShadedBox(DIBSECTION_DATA& p, int x, int y, int w, int h, const Ramp& ramp, bool round) {
  FillBox(p, x, y, w, h, ramp.mid);
  FillBox(p, x, y, w, 1, ramp.light);
  FillBox(p, x, y, 1, h, ramp.light);
  // Shade is laid after light and takes the bottom left corner; the right column starts one row
  // down, so the top right corner stays light.
  FillBox(p, x, y + h - 1, w, 1, ramp.shade);
  FillBox(p, x + w - 1, y + 1, 1, h - 1, ramp.shade);
  if (!round) return;
  // Clears the corners even where something was drawn beneath. In a figure, the closing Outline
  // inks those still clear.
  for (const int cx : {x, x + w - 1})
    for (const int cy : {y, y + h - 1}) SetDibIndex(p, cx, cy, kClear);
}

void Frame(DIBSECTION_DATA& p, int x, int y, int w, int h, std::uint8_t index) {
  FillBox(p, x, y, w, 1, index);
  FillBox(p, x, y + h - 1, w, 1, index);
  FillBox(p, x, y, 1, h, index);
  FillBox(p, x + w - 1, y, 1, h, index);
}

void Outline(DIBSECTION_DATA& p, int x, int y, int w, int h, std::uint8_t index) {
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = std::min(x + w, p.width), bottom = std::min(y + h, p.height);
  // Dots outside the box count as empty, so a neighbouring cell's picture never causes a rim here.
  // A figure touching the box's edge gets no rim on that side.
  const auto drawn = [&](int px, int py) {
    return px >= left && py >= top && px < right && py < bottom && p.PixelIndex(px, py) != kClear;
  };
  // The rim is collected first and painted afterwards; painted during the scan, its dots would
  // count as drawn and the ink would spread.
  std::vector<std::pair<int, int>> rim;
  for (int py = top; py < bottom; ++py)
    for (int px = left; px < right; ++px) {
      if (drawn(px, py)) continue;
      if (drawn(px - 1, py) || drawn(px + 1, py) || drawn(px, py - 1) || drawn(px, py + 1)) rim.emplace_back(px, py);
    }
  for (const auto& [px, py] : rim) SetDibIndex(p, px, py, index);
}

// Height 7 gives rows of 1, 2, 3, 4, 3, 2, 1 dots. An even height is lopsided, ending on a row of
// 2, so odd heights suit it.
void ArrowRight(DIBSECTION_DATA& p, int x, int y, int height, std::uint8_t index) {
  for (int row = 0; row < height; ++row) {
    const int half = height / 2;
    const int length = half - std::abs(row - half) + 1;
    FillBox(p, x, y + row, length, 1, index);
  }
}

void OutlinedLetters(DIBSECTION_DATA& p, int x, int y, std::string_view text, int scale, std::uint8_t ink, int rim) {
  // Stamps the text in ink at every offset of the square, 8 times for rim 1 and 24 for rim 2, then
  // once in colour on top.
  for (int dy = -rim; dy <= rim; ++dy)
    for (int dx = -rim; dx <= rim; ++dx)
      if (dx || dy) DrawLetters(p, x + dx, y + dy, text, scale, kInk);
  DrawLetters(p, x, y, text, scale, ink);
}

LetteringSize MeasureLettering(std::string_view text, const Lettering& style) {
  const Mask m = StyledMask(text, style);
  // A 40 x 12 mask with rim 2 and shadow 3 measures 47 x 19. Text without ink still measures the
  // rim and shadow margins.
  return {m.width + 2 * style.rim + style.shadow, m.height + 2 * style.rim + style.shadow};
}

void DrawLettering(DIBSECTION_DATA& p, int x, int y, std::string_view text, const Lettering& style) {
  PaintMask(p, x, y, StyledMask(text, style), style);
}

void WordInBox(DIBSECTION_DATA& p, int x, int y, int w, int h, std::string_view text, Lettering style) {
  // The extra 1 asks for a spare dot in each direction when testing the fit.
  const int pad = 2 * style.rim + style.shadow + 1;
  Mask m = StyledMask(text, style);
  const auto fits = [&] { return m.width + pad <= w && m.height + pad <= h; };
  // Each round lowers the height by at least one dot, so the loop ends. At height 8 it stops even
  // if the text is still too large, which then overhangs the box.
  while (!fits() && style.height > 8) {
    // Straight to the size that should fit, then down a dot at a time.
    const double shrink = std::min(double(w - pad) / std::max(m.width, 1), double(h - pad) / std::max(m.height, 1));
    // Only the height shrinks; rim, shadow and bold keep their size. From height 40 with a mask
    // 120 wide, w 91 and pad 3, the factor 88 / 120 gives 29.
    style.height = std::max(8, std::min(style.height - 1, static_cast<int>(style.height * shrink)));
    m = StyledMask(text, style);
  }
  // The spare dot is taken off again so that centring uses the painted size.
  const int drawnW = m.width + pad - 1, drawnH = m.height + pad - 1;
  PaintMask(p, x + (w - drawnW) / 2, y + (h - drawnH) / 2, m, style);
}

// ---- sky ----

bool Dither(int x, int y, int level) {
  // Each level fills one more dot of every 2 x 2 block: 0 none, 2 the diagonal pair, 4 all.
  // Coordinates must not be negative, since the remainders are used as indices.
  constexpr int kOrder[2][2] = {{0, 2}, {3, 1}};
  return kOrder[y % 2][x % 2] < level;
}

void SkyBands(DIBSECTION_DATA& p, std::span<const std::uint8_t> colours, int horizon, int bottom) {
  constexpr int kSeam = 8;
  // Needs at least one colour and a horizon no smaller than their count, or a division by zero
  // follows.
  const int count = static_cast<int>(colours.size()), band = horizon / count;
  for (int y = 0; y < bottom; ++y) {
    const int b = std::min(y / band, count - 1), into = y % band;
    // The seam is the last eight rows of a band, two rows to a level. With horizon 120 and four
    // colours a band is 30 rows, and rows 22 to 29 take levels 1, 1, 2, 2, 3, 3, 4, 4. The last
    // band has no seam, so b + 1 stays within the colours.
    const int level = b + 1 < count && into >= band - kSeam ? (into - (band - kSeam)) / 2 + 1 : 0;
    for (int x = 0; x < p.width; ++x)
      SetDibIndex(p, x, y, colours[static_cast<std::size_t>(Dither(x, y, level) ? b + 1 : b)]);
  }
}

// ---- ground ----

namespace {

constexpr Ramp kEarth = {Cube(4, 3, 1), Cube(3, 2, 1), Cube(2, 1, 0)};
constexpr Ramp kGrass = {Cube(2, 5, 1), Cube(1, 4, 0), Cube(0, 3, 0)};
constexpr std::uint8_t kGrassEdge = Cube(0, 2, 0);
constexpr std::uint8_t kEarthDeep = Cube(2, 1, 1);

// Pebbles of the earth (x, y, width), laid so the chip tiles both ways.
constexpr int kPebbles[][3] = {{3, 4, 4}, {19, 2, 3}, {11, 12, 5}, {26, 14, 3}, {5, 21, 3}, {17, 24, 4}, {27, 27, 2}};
// Specks of darker earth.
constexpr int kSpecks[][2] = {{9, 2}, {24, 7}, {1, 13}, {15, 17}, {22, 20}, {10, 28}, {30, 23}, {6, 9}};
// How far the grass hangs below its strip, column by column.
constexpr int kGrassHang[kCell] = {1, 2, 3, 2, 1, 1, 2, 4, 3, 2, 1, 0, 1, 2, 2, 1,
                                   1, 3, 4, 3, 1, 0, 0, 1, 2, 3, 2, 1, 2, 3, 2, 1};
constexpr int kGrassStrip = 6;

}  // namespace

void EarthChip(DIBSECTION_DATA& p, int x, int y) {
  FillBox(p, x, y, kCell, kCell, kEarth.mid);
  for (const auto& s : kSpecks) FillBox(p, x + s[0], y + s[1], 2, 1, kEarthDeep);
  // Each pebble has its shade one dot to the right and below, and a bright dot at its upper left.
  // With its shade it spans b[2] + 1 columns and 3 rows, which must stay inside the cell to keep
  // off the next chip.
  for (const auto& b : kPebbles) {
    FillBox(p, x + b[0], y + b[1], b[2], 2, kEarth.light);
    FillBox(p, x + b[0] + 1, y + b[1] + 2, b[2], 1, kEarth.shade);
    FillBox(p, x + b[0] + b[2], y + b[1] + 1, 1, 1, kEarth.shade);
    FillBox(p, x + b[0], y + b[1], 1, 1, Cube(5, 4, 2));
  }
}

void GrassChip(DIBSECTION_DATA& p, int x, int y) {
  EarthChip(p, x, y);
  for (int c = 0; c < kCell; ++c) {
    // Column 2 hangs by 3, so its depth is 9: grass on rows 0 to 8, the last in shade, and the
    // dark edge on row 9.
    const int depth = kGrassStrip + kGrassHang[c];
    FillBox(p, x + c, y, 1, depth, kGrass.mid);
    FillBox(p, x + c, y + 1, 1, 2, kGrass.light);
    FillBox(p, x + c, y + depth - 1, 1, 1, kGrass.shade);
    FillBox(p, x + c, y + depth, 1, 1, kGrassEdge);
  }
  FillBox(p, x, y, kCell, 1, kInk);
  // Blades catching the light.
  for (int c = 2; c < kCell; c += 5) FillBox(p, x + c, y + 3 + c % 3, 1, 2, kGrass.light);
}

// ---- figures ----

namespace {

constexpr Ramp kTrousers = RampOf(1, 1, 2);
constexpr Ramp kBoots = {Cube(3, 2, 1), Cube(2, 1, 0), Cube(1, 0, 0)};
constexpr Ramp kHair = {Cube(4, 2, 1), Cube(3, 1, 0), Cube(2, 1, 0)};

}  // namespace

// A walker inside the 16 x 24 body at the cell's bottom centre: a capped
// runner; the mid-step frame spreads the legs and swings the arm.
void Walker(DIBSECTION_DATA& p, int x, int y, const Ramp& body, bool step) {
  // Left edges of the legs: a step moves them from 12 and 17 out to 9 and 19. The back leg is
  // drawn first because the standing boots share column 16, where the front one should win.
  const int front = step ? 9 : 12, back = step ? 19 : 17;
  for (const int leg : {back, front}) {
    ShadedBox(p, x + leg, y + 24, 4, 4, kTrousers);
    ShadedBox(p, x + leg - 1, y + 27, 6, 3, kBoots, true);
  }
  // Drawn before the body, which covers all of it but column 22.
  ShadedBox(p, x + 20, y + 18, 3, 5, {body.shade, body.shade, body.shade});  // the far arm
  ShadedBox(p, x + 11, y + 17, 11, 8, body, true);
  FillBox(p, x + 11, y + 23, 11, 1, kBoots.mid);
  FillBox(p, x + 14, y + 23, 2, 1, kYellow);
  const int arm = step ? 9 : 11;
  ShadedBox(p, x + arm, y + 18, 3, 4, body);
  ShadedOval(p, x + arm + 1.5, y + 23, 2, 1.8, kSkinRamp);
  ShadedOval(p, x + 16, y + 12, 6.5, 6, kSkinRamp);
  Oval(p, x + 20, y + 13, 2.5, 4, kHair.mid);
  FillBox(p, x + 21, y + 11, 1, 4, kHair.shade);
  ShadedBox(p, x + 10, y + 5, 13, 5, body, true);  // the cap
  FillBox(p, x + 6, y + 9, 9, 2, body.shade);      // its peak, to the front
  FillBox(p, x + 7, y + 9, 7, 1, body.mid);
  FillBox(p, x + 12, y + 11, 2, 3, kInk);
  FillBox(p, x + 12, y + 11, 1, 1, kWhite);
  FillBox(p, x + 10, y + 16, 3, 1, kSkinRamp.shade);
  // Has to follow the last part, since only then is the whole silhouette known. The cell must be
  // transparent beforehand, or its old contents would be rimmed as part of the figure.
  Outline(p, x, y, kCell, kCell);
}

// A round crawler with its eyes to the left, on two stubby feet.
void Crawler(DIBSECTION_DATA& p, int x, int y, const Ramp& body, bool step) {
  // The lit tone repeats the body's shade, so the feet get no highlight.
  const Ramp feet = {body.shade, body.shade, kDark};
  ShadedOval(p, x + (step ? 10 : 12), y + 29, 4, 2.2, feet);
  ShadedOval(p, x + (step ? 22 : 20), y + 29, 4, 2.2, feet);
  // Drawn over the feet, hiding their upper parts. The feet reach row 30, leaving row 31 of the
  // cell for the rim.
  ShadedOval(p, x + 16, y + 19.5, 11.5, 9.5, body);
  FillBox(p, x + 15, y + 8, 2, 3, body.shade);  // a sprout on top
  FillBox(p, x + 16, y + 7, 3, 2, Cube(1, 4, 1));
  for (const int ex : {10, 17}) {
    Oval(p, x + ex, y + 17, 2.6, 3.6, kWhite);
    // The pupils sit left of the eyes' centres, which turns the gaze the way the figure faces.
    FillBox(p, x + ex - 2, y + 16, 2, 3, kInk);
    FillBox(p, x + ex - 3, y + 12, 5, 1, kInk);  // a frown
  }
  FillBox(p, x + 8, y + 24, 7, 1, kInk);
  FillBox(p, x + 9, y + 25, 2, 1, kWhite);
  Outline(p, x, y, kCell, kCell);
}
