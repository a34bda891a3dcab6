// The default game's 8-bit blend tables, one per colour theme: entry
// [a * 256 + b] is the palette index nearest to the half mix of the colours
// of indexes a and b in the palette the theme shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kColourThemeCount = 24;

// 256 colours, 0x00RRGGBB each.
using PaletteColours = std::array<std::uint32_t, 256>;

// The palette image's colours as the game shows them for `theme` (0..23):
// themes 0..11 turn entries 16..207 forward by 16 per theme, 12..23 repeat
// the 16 entries from (theme - 11) * 16 in all twelve groups.
PaletteColours ThemePaletteColours(const PaletteColours& image, int theme);

// The 65,536 table bytes for one palette.
std::vector<std::uint8_t> MakeBlendTable(const PaletteColours& palette);

// Reads the folder's "bmp\\plt\\Palette.bmp" and writes "bmp\\hbt\\hbt00.dat"
// .. "hbt23.dat" beside it; `folder` is a game path ("" for the current
// folder); false with a reason.
bool WriteDefaultBlendTables(const std::string& folder, std::string& error);
