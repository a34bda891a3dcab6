// The default game's blend tables: one full table per colour theme, each
// entry the nearest colour to the half mix in the palette the game shows for
// that theme at 8 bits.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "gfx/tint.h"
#include "platform/win/file_system.h"
#include "tests/support/game_folder.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

std::string TablePath(int theme) {
  char path[32];
  std::snprintf(path, sizeof path, "bmp\\hbt\\hbt%02d.dat", theme);
  return path;
}

std::uint32_t Rgb(const PALETTEENTRY& p) {
  return std::uint32_t{p.peRed} << 16 | std::uint32_t{p.peGreen} << 8 | p.peBlue;
}

int Distance(std::uint32_t a, std::uint32_t b) {
  int sum = 0;
  for (int shift : {16, 8, 0}) {
    const int d = static_cast<int>(a >> shift & 255) - static_cast<int>(b >> shift & 255);
    sum += d * d;
  }
  return sum;
}

std::uint32_t HalfMix(std::uint32_t a, std::uint32_t b) {
  std::uint32_t mix = 0;
  for (int shift : {16, 8, 0}) mix |= ((a >> shift & 255) + (b >> shift & 255)) >> 1 << shift;
  return mix;
}

class DefaultBlendTables : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(MakeGameFolder(m_folder, error)) << error;
  }
  void TearDown() override {
    g_BlendTable.fill(0);
    StopTestBackEnd();
  }
  // The table file of a theme, as bytes.
  static std::string Table(int theme) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(TablePath(theme), bytes)) << TablePath(theme);
    return bytes;
  }
  static int At(const std::string& table, int a, int b) {
    return static_cast<unsigned char>(table[static_cast<std::size_t>(a * 256 + b)]);
  }

  ScopedGameFolder m_folder;
};

TEST_F(DefaultBlendTables, EveryThemeOfTheOptionsHasAWholeTable) {
  for (int theme = 0; theme < 24; ++theme) {
    EXPECT_EQ(Table(theme).size(), 65536u) << TablePath(theme);
    EXPECT_EQ(TablePath(theme), BlendTablePath(theme)) << "the name the game opens";
  }
  EXPECT_FALSE(FileExists(TablePath(24))) << "the options stop at theme 23";
}

// Entries of the default palette: 1 black, 2 white, 3 grey 128, 5 red,
// 7 blue, 16.. the 6 x 6 x 6 cube (16 + 36r + 6g + b, steps of 51), 201 the
// cube's magenta, the twin of the transparent entry 0.
TEST_F(DefaultBlendTables, EntriesAreTheHalfMixOfTheirPair) {
  const struct {
    int theme, a, b, mix;
    const char* why;
  } cases[] = {
      {0, 1, 2, 3, "black and white: grey 128 nearest 127, the lower of its two entries"},
      {11, 2, 1, 3, "entries below 16 keep their place in every theme"},
      {23, 1, 2, 3, "in the repeating themes as well"},
      {0, 5, 7, 90, "red and blue: the cube's (102, 0, 102)"},
      {1, 5, 7, 74, "theme 1 has turned the cube forward by one group"},
      {0, 0, 201, 201, "a mix never lands on the transparent entry"},
      {0, 201, 201, 201, "a colour with a twin mixed with itself stays"},
      {0, 16, 16, 16, "black's twin in the cube as well"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string table = Table(c.theme);
    ASSERT_EQ(table.size(), 65536u);
    EXPECT_EQ(At(table, c.a, c.b), c.mix);
    EXPECT_EQ(At(table, c.b, c.a), c.mix) << "the mix does not depend on the order";
  }
  for (int theme : {0, 12}) {
    const std::string table = Table(theme);
    ASSERT_EQ(table.size(), 65536u);
    for (int a = 0; a < 256; ++a) EXPECT_EQ(At(table, a, a), a) << "theme " << theme << ", index " << a;
  }
}

// The themes' palettes are the tables' own idea of what the game shows;
// here the game itself loads each theme at 8 bits and the entries must be
// nearest in the palette it then shows.
TEST_F(DefaultBlendTables, EveryThemeMatchesThePaletteTheGameShows) {
  ASSERT_TRUE(StartTestBackEnd(TestBackEnd{false, 8, 0}));
  for (int theme = 0; theme < 24; ++theme) {
    SCOPED_TRACE("theme " + std::to_string(theme));
    std::array<PALETTEENTRY, 256> shown{};
    ASSERT_EQ(LoadHbtPalette(theme, shown), 1);
    for (int a = 0; a < 256; a += 7)
      for (int b = 3; b < 256; b += 13) {
        if (a == b) continue;
        const std::uint32_t mix = HalfMix(Rgb(shown[a]), Rgb(shown[b]));
        int best = Distance(Rgb(shown[1]), mix);
        for (int e = 2; e < 256; ++e) best = std::min(best, Distance(Rgb(shown[e]), mix));
        const int entry = g_BlendTable[static_cast<std::size_t>(a * 256 + b)];
        ASSERT_NE(entry, 0) << a << " + " << b;
        ASSERT_EQ(Distance(Rgb(shown[entry]), mix), best) << a << " + " << b << " gave " << entry;
      }
  }
}

}  // namespace
