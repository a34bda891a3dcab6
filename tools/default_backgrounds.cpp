#include "tools/default_backgrounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/video/screen_geometry.h"
#include "platform/win/file_system.h"
#include "tools/default_pictures.h"
#include "tools/default_shapes.h"

namespace {

constexpr int kBands = 5;
// Where the sky meets the far land; the stages' ground starts at row 416.
constexpr int kHorizon = 352;
// The plain backdrop's one colour, a day sky.
constexpr std::uint8_t kPlainSky = Cube(2, 4, 5);
constexpr const char* kPlainFile = "bmp\\BackPlain.bmp";
// The play screen loads a picture into every one of its layer slots; the
// slots past a backdrop's own pictures take this small clear one, hidden.
constexpr const char* kSpareFile = "bmp\\BackSpare.bmp";
constexpr int kSpareSize = 32;

// The three pictures of a mood, back to front, and the share of the view's
// scroll each follows: the nearer, the faster.
struct LayerKind {
  const char* part;
  double rate;
};
constexpr LayerKind kLayerKinds[] = {{"Sky", 0.1}, {"Far", 0.25}, {"Near", 0.5}};

struct Mood;
using Painter = void (*)(DIBSECTION_DATA&, const Mood&);

struct Mood {
  Backdrop mood;
  const char* name;
  std::uint8_t sky[kBands];  // overhead down to the horizon
  Painter light;             // the sun, the moon and stars, or nothing
  Ramp cloud;                // lit top, body, underside
  Painter farLand;
  Ramp rock, snow;  // the mountains
  Ramp farHills;    // the band under the far land
  Ramp nearHills;
  Ramp crowns;       // the trees
  bool pines;        // rather than round trees
  std::uint8_t rim;  // the near land's outline
};

// Draws a shape at x and a picture's width either side of it, so that the
// picture tiles across the stage without a seam.
template <class Draw>
void Tiled(Draw draw) {
  for (const int dx : {-kScreenWidth, 0, kScreenWidth}) draw(dx);
}

// A long cloud: puffs along a flat underside, the middle ones the tallest.
void Cloud(DIBSECTION_DATA& p, int x, int y, int length, const Ramp& ramp) {
  const int puffs = std::max(2, length / 22);
  Oval(p, x + length / 2.0, y, length / 2.0 + 4, 5, ramp.shade);
  for (int i = 0; i < puffs; ++i) {
    const double t = (i + 0.5) / puffs;
    const double r = 7 + 11 * std::sin(t * std::numbers::pi) + (i % 2) * 3;
    ShadedOval(p, x + t * length, y - r * 0.45, r, r * 0.8, ramp);
  }
  FillBox(p, x + 2, y + 1, length - 4, 1, ramp.shade);
}

void Clouds(DIBSECTION_DATA& p, const Mood& m) {
  constexpr int kClouds[][3] = {{30, 96, 120}, {250, 150, 70}, {380, 70, 150}, {560, 200, 96}, {150, 250, 60}};
  for (const auto& c : kClouds) Tiled([&](int dx) { Cloud(p, c[0] + dx, c[1], c[2], m.cloud); });
}

void NoLight(DIBSECTION_DATA&, const Mood&) {}

// A low sun about to set behind the mountains, in rings that pale towards
// its middle.
void Sun(DIBSECTION_DATA& p, const Mood&) {
  constexpr int kX = 528, kY = 196;
  Disc(p, kX, kY, 46, Cube(5, 3, 2));
  Disc(p, kX, kY, 38, Cube(5, 4, 1));
  Disc(p, kX, kY, 32, Cube(5, 5, 2));
  Disc(p, kX - 6, kY - 8, 18, Cube(5, 5, 4));
  // Streaks of haze across it.
  for (const int y : {kY - 14, kY + 2, kY + 16}) FillBox(p, kX - 60, y, 120, 2, Cube(4, 2, 3));
}

// Stars scattered by a fixed sequence (the same sky in every run), some with
// a glint, and a moon with its seas.
void NightLights(DIBSECTION_DATA& p, const Mood&) {
  std::uint32_t seed = 2024;
  const auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(range));
  };
  for (int i = 0; i < 90; ++i) {
    const int x = next(kScreenWidth), y = 24 + next(kHorizon - 60);
    if (i % 7 == 0) {
      FillBox(p, x - 1, y, 3, 1, Cube(2, 2, 4));
      FillBox(p, x, y - 1, 1, 3, Cube(2, 2, 4));
    }
    FillBox(p, x, y, 1, 1, i % 3 ? Cube(4, 4, 5) : kWhite);
  }
  Disc(p, 500, 96, 30, Cube(1, 2, 4));  // its glow
  ShadedOval(p, 500, 96, 25, 25, {Cube(5, 5, 5), Cube(5, 5, 4), Cube(4, 4, 3)});
  for (const auto& [x, y, r] : {std::tuple{492, 88, 6}, {508, 104, 4}, {504, 84, 3}}) Disc(p, x, y, r, Cube(4, 4, 3));
}

DIBSECTION_DATA SkyPicture(const Mood& m) {
  DIBSECTION_DATA p = MakeGamePicture(kScreenWidth, kScreenHeight);
  SkyBands(p, m.sky, kHorizon, kScreenHeight);
  m.light(p, m);
  Clouds(p, m);
  return p;
}

// ---- the land ----

// Round hills along a line, filled down to the picture's foot.
void HillRow(DIBSECTION_DATA& p, int baseY, const int (*hills)[2], int count, const Ramp& ramp) {
  for (int i = 0; i < count; ++i)
    Tiled([&](int dx) { ShadedOval(p, hills[i][0] + dx, baseY, hills[i][1], hills[i][1] * 0.5, ramp); });
  FillBox(p, 0, baseY, kScreenWidth, kScreenHeight - baseY, ramp.mid);
}

// A mountain lit from the left: its left face lit, the right in shade, a
// ridge down each face and snow over its top with a ragged edge.
void Peak(DIBSECTION_DATA& p, int cx, int top, int half, const Mood& m) {
  const int height = kHorizon + 24 - top;
  for (int y = top; y < top + height; ++y) {
    const int down = y - top, w = down * half / height;
    const bool cap = down < height / 4 + (cx + y) % 4 + (w % 3);
    FillBox(p, cx - w, y, w, 1, cap ? m.snow.light : m.rock.light);
    FillBox(p, cx, y, w + 1, 1, cap ? m.snow.shade : m.rock.shade);
    if (!cap) {
      FillBox(p, cx - w / 2 - (down / 9) % 2, y, 1, 1, m.rock.mid);
      FillBox(p, cx + w / 3, y, 1, 1, m.rock.mid);
    }
  }
}

void Mountains(DIBSECTION_DATA& p, const Mood& m) {
  constexpr int kPeaks[][3] = {{70, 196, 150}, {250, 236, 130}, {420, 176, 170}, {590, 226, 120}};
  for (const auto& k : kPeaks) Tiled([&](int dx) { Peak(p, k[0] + dx, k[1], k[2], m); });
  constexpr int kHills[][2] = {{40, 90}, {190, 120}, {360, 80}, {520, 130}};
  HillRow(p, kHorizon + 20, kHills, static_cast<int>(std::size(kHills)), m.farHills);
}

// A tower: a lit stone shaft, battlements or a pointed roof, lit windows.
void Tower(DIBSECTION_DATA& p, int x, int top, int w, int bottom, bool roof) {
  const Ramp stone = {Cube(1, 1, 3), Cube(1, 1, 2), Cube(0, 0, 2)};
  ShadedBox(p, x, top, w, bottom - top, stone);
  if (roof) {
    for (int r = 0; r < w; ++r)
      FillBox(p, x + w / 2 - r / 2, top - w + r, r + 1, 1, r < w / 2 ? Cube(2, 0, 2) : Cube(1, 0, 1));
  } else {
    for (int bx = x; bx < x + w; bx += 6) ShadedBox(p, bx, top - 5, 4, 5, stone);
  }
  for (int wy = top + 10; wy < bottom - 14; wy += 22) FillBox(p, x + w / 2 - 2, wy, 4, 7, Cube(5, 4, 1));
}

// The castle on its hill against the night.
void Castle(DIBSECTION_DATA& p, const Mood& m) {
  const int hills[][2] = {{320, 250}};
  HillRow(p, kHorizon + 30, hills, 1, m.farHills);
  constexpr int kWallTop = 236, kFoot = 300;
  Tower(p, 236, kWallTop, 168, kFoot, false);  // the wall between the towers
  constexpr int kTowers[][4] = {
      {212, 176, 34, 0}, {298, 130, 44, 1}, {394, 176, 34, 0}, {250, 200, 24, 1}, {366, 200, 24, 1}};
  for (const auto& t : kTowers) Tower(p, t[0], t[1], t[2], kFoot, t[3] != 0);
  ShadedBox(p, 308, 262, 24, 38, {Cube(1, 0, 0), Cube(1, 0, 0), Cube(0, 0, 0)}, true);  // the gate
  constexpr int kFar[][2] = {{60, 80}, {560, 110}};
  HillRow(p, kHorizon + 40, kFar, static_cast<int>(std::size(kFar)), m.farHills);
}

// A round tree: its crown lit on the upper left, its trunk below.
void RoundTree(DIBSECTION_DATA& p, int x, int baseY, int size, const Ramp& crown) {
  ShadedBox(p, x - 2, baseY - size, 5, size, kWoodRamp);
  ShadedOval(p, x, baseY - size - size * 0.6, size * 0.8, size * 0.9, crown);
}

// A pine: tiers that widen downwards, each lit on its left.
void Pine(DIBSECTION_DATA& p, int x, int baseY, int size, const Ramp& crown) {
  ShadedBox(p, x - 2, baseY - size / 3, 4, size / 3, kWoodRamp);
  for (int tier = 0; tier < 3; ++tier) {
    const int top = baseY - size - size / 3 + tier * size / 3, rows = size / 2;
    for (int r = 0; r < rows; ++r) {
      const int w = (r + 2) * (size / 3 + tier * 2) / rows;
      FillBox(p, x - w, top + r, w, 1, crown.light);
      FillBox(p, x, top + r, w + 1, 1, r + 1 == rows ? crown.shade : crown.mid);
    }
  }
}

// Every clear dot beside a drawn one takes the rim, the picture's sides
// seen as joined.
void TiledRim(DIBSECTION_DATA& p, std::uint8_t rim) {
  const auto drawn = [&](int x, int y) {
    return y >= 0 && y < kScreenHeight && p.PixelIndex((x + kScreenWidth) % kScreenWidth, y) != kClear;
  };
  std::vector<std::pair<int, int>> dots;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      if (!drawn(x, y) && (drawn(x - 1, y) || drawn(x + 1, y) || drawn(x, y - 1) || drawn(x, y + 1)))
        dots.emplace_back(x, y);
  for (const auto& [x, y] : dots) SetDibIndex(p, x, y, rim);
}

DIBSECTION_DATA NearPicture(const Mood& m) {
  DIBSECTION_DATA p = MakeGamePicture(kScreenWidth, kScreenHeight);
  constexpr int kBase = 404;
  // Trees behind the hill line: x and height.
  constexpr int kTrees[][2] = {{36, 26}, {58, 20}, {204, 30}, {300, 22}, {322, 28}, {470, 24}, {560, 32}, {584, 22}};
  for (const auto& t : kTrees)
    Tiled([&](int dx) {
      if (m.pines)
        Pine(p, t[0] + dx, kBase - 20, t[1] + 24, m.crowns);
      else
        RoundTree(p, t[0] + dx, kBase - 16, t[1], m.crowns);
    });
  constexpr int kHills[][2] = {{0, 110}, {150, 70}, {280, 120}, {440, 90}, {560, 70}};
  HillRow(p, kBase, kHills, static_cast<int>(std::size(kHills)), m.nearHills);
  TiledRim(p, m.rim);
  return p;
}

DIBSECTION_DATA FarPicture(const Mood& m) {
  DIBSECTION_DATA p = MakeGamePicture(kScreenWidth, kScreenHeight);
  m.farLand(p, m);
  return p;
}

const Mood kMoods[] = {
    {.mood = Backdrop::kDay,
     .name = "Day",
     .sky = {Cube(1, 2, 5), Cube(1, 3, 5), Cube(2, 4, 5), Cube(3, 5, 5), Cube(4, 5, 5)},
     .light = NoLight,
     .cloud = {kWhite, kWhite, Cube(4, 4, 5)},
     .farLand = Mountains,
     .rock = RampOf(2, 3, 4),
     .snow = {kWhite, kWhite, Cube(4, 4, 5)},
     .farHills = {Cube(3, 4, 4), Cube(2, 4, 3), Cube(2, 3, 3)},
     .nearHills = {Cube(2, 4, 2), Cube(1, 3, 1), Cube(0, 2, 1)},
     .crowns = {Cube(2, 4, 1), Cube(1, 4, 1), Cube(0, 3, 1)},
     .pines = false,
     .rim = Cube(0, 2, 1)},
    {.mood = Backdrop::kDusk,
     .name = "Dusk",
     .sky = {Cube(1, 1, 3), Cube(2, 1, 3), Cube(3, 2, 3), Cube(4, 2, 3), Cube(5, 3, 2)},
     .light = Sun,
     .cloud = {Cube(5, 4, 4), Cube(4, 3, 4), Cube(3, 2, 3)},
     .farLand = Mountains,
     .rock = RampOf(3, 2, 3),
     .snow = {Cube(5, 4, 4), Cube(5, 4, 4), Cube(4, 3, 4)},
     .farHills = {Cube(3, 2, 3), Cube(2, 2, 3), Cube(2, 1, 2)},
     .nearHills = {Cube(3, 3, 1), Cube(2, 2, 1), Cube(1, 1, 1)},
     .crowns = {Cube(2, 3, 1), Cube(1, 2, 1), Cube(1, 1, 0)},
     .pines = false,
     .rim = Cube(1, 0, 1)},
    {.mood = Backdrop::kNight,
     .name = "Night",
     .sky = {Cube(0, 0, 1), Cube(0, 0, 2), Cube(0, 1, 2), Cube(1, 1, 3), Cube(1, 2, 3)},
     .light = NightLights,
     .cloud = {Cube(1, 2, 3), Cube(1, 1, 3), Cube(1, 1, 2)},
     .farLand = Castle,
     .rock = RampOf(1, 1, 2),
     .snow = RampOf(1, 1, 2),
     .farHills = {Cube(0, 1, 2), Cube(0, 1, 1), Cube(0, 0, 1)},
     .nearHills = {Cube(0, 2, 1), Cube(0, 1, 1), Cube(0, 1, 0)},
     .crowns = {Cube(1, 2, 2), Cube(0, 2, 1), Cube(0, 1, 1)},
     .pines = true,
     .rim = Cube(0, 0, 1)},
};

const Mood* FindMood(Backdrop mood) {
  for (const Mood& m : kMoods)
    if (m.mood == mood) return &m;
  return nullptr;
}

std::string LayerFile(const Mood& m, const LayerKind& kind) {
  return std::string("bmp\\Back") + m.name + kind.part + ".bmp";
}

}  // namespace

std::vector<cBgLayer> BackdropLayers(Backdrop mood) {
  std::vector<cBgLayer> layers;
  const auto add = [&layers](std::string image, double rate, bool shown) {
    cBgLayer& layer = layers.emplace_back();
    layer.strImage = std::move(image);
    layer.dScrollX = rate;
    layer.dScrollY = 0;
    layer.bShown = shown ? 1 : 0;
  };
  if (const Mood* m = FindMood(mood)) {
    for (const LayerKind& kind : kLayerKinds) add(LayerFile(*m, kind), kind.rate, true);
  } else {
    add(kPlainFile, 0, true);
  }
  while (layers.size() < kBackdropSlots) add(kSpareFile, 0, false);
  return layers;
}

bool WriteDefaultBackdrops(const std::string& folder, std::string& error) {
  const std::string root = folder.empty() ? "" : folder + "\\";
  if (!CreateDirectoryTree(root + "bmp")) return error = "cannot create " + root + "bmp", false;
  using Make = DIBSECTION_DATA (*)(const Mood&);
  constexpr Make kMakers[] = {SkyPicture, FarPicture, NearPicture};
  static_assert(std::size(kMakers) == std::size(kLayerKinds));
  const auto write = [&](const std::string& file, const DIBSECTION_DATA& picture) {
    if (WriteGamePicture(root + file, picture)) return true;
    error = "cannot write " + root + file;
    return false;
  };
  for (const Mood& m : kMoods)
    for (std::size_t k = 0; k < std::size(kLayerKinds); ++k)
      if (!write(LayerFile(m, kLayerKinds[k]), kMakers[k](m))) return false;
  DIBSECTION_DATA plain = MakeGamePicture(kScreenWidth, kScreenHeight);
  FillBox(plain, 0, 0, kScreenWidth, kScreenHeight, kPlainSky);
  return write(kPlainFile, plain) && write(kSpareFile, MakeGamePicture(kSpareSize, kSpareSize));
}
