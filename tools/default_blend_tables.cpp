#include "tools/default_blend_tables.h"

#include <algorithm>
#include <cstdio>

#include "platform/gdi/gdi.h"
#include "platform/win/file_system.h"

namespace {

using U32 = std::uint32_t;

constexpr int kThemeFirst = 16, kThemeGroups = 12, kGroup = 16;

struct Rgb {
  int r, g, b;
  explicit Rgb(U32 c)
      : r(static_cast<int>(c >> 16 & 255)), g(static_cast<int>(c >> 8 & 255)), b(static_cast<int>(c & 255)) {}
  Rgb(int red, int green, int blue) : r(red), g(green), b(blue) {}
  bool operator==(const Rgb&) const = default;
};

// The same floor of the sum's half as the 16 and 32-bit mixes, so a blend
// looks alike at every depth.
Rgb HalfMix(Rgb a, Rgb b) { return {(a.r + b.r) >> 1, (a.g + b.g) >> 1, (a.b + b.b) >> 1}; }

int SquaredDistance(Rgb a, Rgb b) {
  return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

struct Candidate {
  int index;
  Rgb colour;
};

// Every colour once, at its lowest index, so the search below keeps the
// lowest index on a tie. Index 0 is the transparent colour: a mix landing
// there would punch a hole in the picture, so it is never a result.
std::vector<Candidate> Candidates(const PaletteColours& palette) {
  std::vector<Candidate> out;
  for (int e = 1; e < 256; ++e) {
    const Rgb colour(palette[static_cast<std::size_t>(e)]);
    const auto same = [colour](const Candidate& c) { return c.colour == colour; };
    if (std::none_of(out.begin(), out.end(), same)) out.push_back({e, colour});
  }
  return out;
}

// Nearest by squared RGB distance, the lowest index on a tie (the first
// candidate in index order wins).
int Nearest(const std::vector<Candidate>& candidates, Rgb colour) {
  int best = 0, bestDistance = 3 * 256 * 256;
  for (const Candidate& c : candidates) {
    const int d = SquaredDistance(c.colour, colour);
    if (d < bestDistance) best = c.index, bestDistance = d;
  }
  return best;
}

bool ReadImageColours(const std::string& path, PaletteColours& colours, std::string& error) {
  DIBSECTION_DATA image;
  if (!LoadBitmapFile(path.c_str(), image, error)) return false;
  if (image.bitCount != 8) return error = path + " is not an 8-bit picture", false;
  // Entries past the file's colour table are black, as the game reads them.
  colours.fill(0);
  for (std::size_t e = 0; e < std::min<std::size_t>(image.colors.size(), 256); ++e) {
    const RGBQUAD& q = image.colors[e];
    colours[e] = U32{q.rgbRed} << 16 | U32{q.rgbGreen} << 8 | q.rgbBlue;
  }
  return true;
}

std::string Under(const std::string& folder, const std::string& path) {
  return folder.empty() ? path : folder + "\\" + path;
}

}  // namespace

PaletteColours ThemePaletteColours(const PaletteColours& image, int theme) {
  PaletteColours out = image;
  if (theme < 0 || theme >= kColourThemeCount) return out;
  const auto first = out.begin() + kThemeFirst, end = first + kThemeGroups * kGroup;
  if (theme < kThemeGroups) {
    std::rotate(first, first + theme * kGroup, end);
    return out;
  }
  const auto group = image.begin() + (theme - kThemeGroups + 1) * kGroup;
  for (auto to = first; to != end; to += kGroup) std::copy(group, group + kGroup, to);
  return out;
}

std::vector<std::uint8_t> MakeBlendTable(const PaletteColours& palette) {
  const std::vector<Candidate> candidates = Candidates(palette);
  std::vector<std::uint8_t> table(65536);
  const auto at = [&table](int a, int b) -> std::uint8_t& { return table[static_cast<std::size_t>(a * 256 + b)]; };
  // The mix is symmetric: each pair is searched once.
  for (int a = 0; a < 256; ++a) {
    at(a, a) = static_cast<std::uint8_t>(a);  // a colour mixed with itself stays, even where it has a twin
    for (int b = a + 1; b < 256; ++b) {
      const Rgb mix = HalfMix(Rgb(palette[static_cast<std::size_t>(a)]), Rgb(palette[static_cast<std::size_t>(b)]));
      at(a, b) = at(b, a) = static_cast<std::uint8_t>(Nearest(candidates, mix));
    }
  }
  return table;
}

bool WriteDefaultBlendTables(const std::string& folder, std::string& error) {
  PaletteColours image{};
  if (!ReadImageColours(Under(folder, "bmp\\plt\\Palette.bmp"), image, error)) return false;
  const std::string tables = Under(folder, "bmp\\hbt");
  if (!CreateDirectoryTree(tables)) return error = "cannot create " + tables, false;
  for (int theme = 0; theme < kColourThemeCount; ++theme) {
    char name[32];
    std::snprintf(name, sizeof name, "bmp\\hbt\\hbt%02d.dat", theme);
    const std::string path = Under(folder, name);
    const std::vector<std::uint8_t> table = MakeBlendTable(ThemePaletteColours(image, theme));
    if (!WriteFileAtomic(path, table.data(), table.size())) return error = "cannot write " + path, false;
  }
  return true;
}
