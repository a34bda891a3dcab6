// Faces found by Windows name with their IPA fallbacks, glyph metrics and
// pixels of CP932 text, and the two text stand-ins over them: GDI's TextOutA
// into surfaces of every format and the helper library's fonts drawn through
// a sprite onto render targets.
//
// Pinned pixels hold for the faces of Debian 12's fonts-ipafont-gothic
// 00303-23 (IPA Gothic and IPA PGothic 003.03) drawn by its FreeType 2.12.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3dx_font.h"
#include "platform/font/font_face.h"
#include "platform/gdi/font.h"

namespace {

// Follows links to the real file, so a font reached through an alias still compares by its own
// name. On an error the whole path comes back, which fails the comparison and shows in the
// message.
std::string FileName(const std::string& path) {
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(path, error);
  return error ? path : real.filename().string();
}

// FNV-1a over the glyph's size, offsets, advance and bits.
std::uint64_t GlyphHash(const FontGlyph& g) {
  std::uint64_t h = 1469598103934665603ull;
  const auto mix = [&](std::uint32_t v) {
    h ^= v;
    h *= 1099511628211ull;
  };
  // The metrics go in before the bits, so a glyph with the right pixels at the wrong offset gets
  // another hash. Negative values wrap: a left of -1 goes in as 0xFFFFFFFF.
  for (int v : {g.left, g.top, g.width, g.height, g.advance}) mix(static_cast<std::uint32_t>(v));
  for (std::uint8_t b : g.bits) mix(b);
  return h;
}

TEST(FontMatchTest, InstalledNamesMatchAndOthersFallBackToIpaGothic) {
  // clang-format off
  const struct {
    const char* face;
    const char* file;
    bool exact;
  } cases[] = {
      {"IPAGothic", "ipag.ttf", true},
      {"ipa gothic", "ipag.ttf", true},  // case and blanks do not count
      {"IPAゴシック", "ipag.ttf", true},  // the Japanese family name
      {"IPAPGothic", "ipagp.ttf", true},
      {"ＭＳ ゴシック", "ipag.ttf", false},
      {"ＭＳ Ｐゴシック", "ipagp.ttf", false},
      {"MS UI Gothic", "ipagp.ttf", false},
      {"HGPｺﾞｼｯｸE", "ipagp.ttf", false},
      {"HGｺﾞｼｯｸE", "ipag.ttf", false},
      {"No Such Face", "ipag.ttf", false},
      {"", "ipag.ttf", false},
  };
  // clang-format on
  for (const auto& c : cases) {
    const FontMatch match = FontMatchFace(c.face);
    // Compares the file name without its folder, which depends on the installation.
    EXPECT_EQ(FileName(match.path), c.file) << c.face;
    EXPECT_EQ(match.exact, c.exact) << c.face;
  }
}

TEST(FontFaceTest, CharactersAreOneOrTwoBytesAsCp932Says) {
  // The plain literals here are CP932, so "あ" is two bytes and half-width "ｱ" is one. 0x81 is a
  // lead byte, but it counts as one character when nothing follows or when the next byte is no
  // trail byte, such as 0x7F. 0x40 is the lowest trail byte and completes a pair.
  const struct {
    const char* text;
    int length;
  } cases[] = {{"", 0}, {"A", 1}, {"あ", 2}, {"ｱ", 1}, {"\x81", 1}, {"\x81\x7F", 1}, {"\x81\x40", 2}, {"①", 2}};
  for (const auto& c : cases) EXPECT_EQ(FontCharLength(c.text), c.length) << c.text;
}

TEST(FontFaceTest, CellHeightsSplitIntoAscentAndDescent) {
  const struct {
    const char* face;
    // The descent is what the ascent leaves of the cell: 16 - 13 = 3 at height 16. Height 0 gives
    // the same numbers as 16.
    int height, ascent, cellHeight;
  } cases[] = {{"IPAGothic", 16, 13, 16}, {"IPAGothic", 9, 7, 9}, {"IPAPGothic", 30, 25, 30}, {"IPAGothic", 0, 13, 16}};
  for (const auto& c : cases) {
    std::shared_ptr<FontFace> face = FontFace::Open(c.face, c.height, 0);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->Ascent(), c.ascent) << c.face << " " << c.height;
    EXPECT_EQ(face->CellHeight(), c.cellHeight) << c.face << " " << c.height;
  }
}

TEST(FontFaceTest, FixedFacesAdvanceHalfOrFullProportionalOnesByShape) {
  std::shared_ptr<FontFace> gothic = FontFace::Open("IPAGothic", 16, 0);
  std::shared_ptr<FontFace> proportional = FontFace::Open("IPAPGothic", 16, 0);
  ASSERT_TRUE(gothic && proportional);
  const struct {
    // A plain pointer. The shared pointers above own the faces and outlive the table.
    FontFace* face;
    const char* text;
    int width;
  } cases[] = {{gothic.get(), "i", 7},        {gothic.get(), "W", 7},     {gothic.get(), "ｱ", 7},
               {gothic.get(), "あ", 15},      {gothic.get(), "iW", 14},   {proportional.get(), "i", 4},
               {proportional.get(), "W", 14}, {proportional.get(), "", 0}};
  // The width of a run is the sum of its advances: "iW" is 7 + 7 = 14 in the fixed face. In the
  // proportional face "i" takes 4 and "W" 14, and an empty run measures 0.
  for (const auto& c : cases) EXPECT_EQ(c.face->MeasureRun(c.text), c.width) << c.text;
}

// The glyphs themselves, pinned for the fixed font files (see the top).
TEST(FontFaceTest, GlyphPixelsOfAsciiAndJapaneseText) {
  std::shared_ptr<FontFace> gothic = FontFace::Open("IPAGothic", 16, 0);
  std::shared_ptr<FontFace> small = FontFace::Open("IPAGothic", 9, 0);
  std::shared_ptr<FontFace> proportional = FontFace::Open("IPAPGothic", 30, 0);
  ASSERT_TRUE(gothic && small && proportional);
  const FontGlyph& a = gothic->Glyph("A");
  // One glyph is spelled out so that a failure can be read as a picture. The others are pinned by
  // hash alone.
  const std::vector<std::string> kA = {"...##..", "...##..", "..#.#..", "..#.#..", "..#.##.",
                                       "..#..#.", ".#####.", ".#...#.", ".#...##", "##....#"};
  // Must stop the test on a mismatch, because the loop below indexes this table by the glyph's own
  // height.
  ASSERT_EQ(a.height, static_cast<int>(kA.size()));
  for (int y = 0; y < a.height; ++y) {
    std::string row;
    // Builds the row to the glyph's own width, so a glyph that is too wide or too narrow fails the
    // comparison by length as well.
    for (int x = 0; x < a.width; ++x) row += a.Set(x, y) ? '#' : '.';
    EXPECT_EQ(row, kA[static_cast<std::size_t>(y)]) << y;
  }
  EXPECT_EQ(a.left, 0);
  EXPECT_EQ(a.top, 2);
  // The hashes cover metrics and bits together, so a change of rasteriser, font file or rounding
  // shows here even when the text still looks right.
  const struct {
    FontFace* face;
    const char* character;
    std::uint64_t hash;
  } cases[] = {
      {gothic.get(), "あ", 3165866317950356809ull},      {gothic.get(), "漢", 4203878092456839922ull},
      {gothic.get(), "ｱ", 14307251308374367899ull},      {gothic.get(), "①", 1782729431712804888ull},
      {small.get(), "A", 4347086443684709715ull},        {small.get(), "字", 15305474368373155147ull},
      {proportional.get(), "W", 6285033383420592890ull}, {proportional.get(), "ア", 14245876671226967788ull},
  };
  for (const auto& c : cases) EXPECT_EQ(GlyphHash(c.face->Glyph(c.character)), c.hash) << c.character;
}

// Faces of one file share its bytes: each must keep them while it lives,
// and faces drawing on their own threads at once draw what one face draws.
TEST(FontFaceTest, FacesOfOneFileOutliveEachOtherAndDrawOnTheirOwnThreads) {
  constexpr std::uint64_t kKanji16 = 4203878092456839922ull;  // "漢" at 16, as pinned above
  std::shared_ptr<FontFace> first = FontFace::Open("IPAGothic", 16, 0);
  std::shared_ptr<FontFace> second = FontFace::Open("IPAGothic", 16, 0);
  ASSERT_TRUE(first && second);
  // The same path shows that both faces come from one file, which the lifetime check below depends
  // on.
  EXPECT_EQ(first->Path(), second->Path());
  // If the bytes belonged to the first face alone, the second would now read freed memory when it
  // loads its glyph.
  first.reset();
  EXPECT_EQ(GlyphHash(second->Glyph("漢")), kKanji16);
  // Drops the last face of this test, so the faces below are opened with none of its earlier ones
  // alive.
  second.reset();

  std::vector<std::shared_ptr<FontFace>> faces;
  for (int i = 0; i < 4; ++i) faces.push_back(FontFace::Open("IPAGothic", 16, 0));
  // Sized before the threads start. Each thread writes its own element and the vector does not
  // grow, so no lock is needed.
  std::vector<std::uint64_t> hashes(faces.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    ASSERT_NE(faces[i], nullptr);
    // i is captured by value, because the loop changes it while earlier threads may still be
    // starting.
    threads.emplace_back([&, i] { hashes[i] = GlyphHash(faces[i]->Glyph("漢")); });
  }
  // The hashes may be read only after every thread has been joined.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(hashes, std::vector<std::uint64_t>(faces.size(), kKanji16));
}

// Sizes of one file share its face: each thread opens a 16 and a 9 and loads
// their glyphs in turns, starting at a different case, and every glyph comes
// out at its own size as pinned above.
TEST(FontFaceTest, SizesOfOneFileKeepTheirOwnGlyphsInTurnsAndAcrossThreads) {
  // The heights alternate between 16 and 9 for most of the table, so the shared face has to change
  // size between glyphs. A size left over from the previous load would give a wrong hash.
  const struct {
    int height;
    const char* character;
    std::uint64_t hash;
  } pinned[] = {{16, "あ", 3165866317950356809ull},
                {9, "A", 4347086443684709715ull},
                {16, "漢", 4203878092456839922ull},
                {9, "字", 15305474368373155147ull},
                {16, "①", 1782729431712804888ull}};
  constexpr std::size_t kCases = std::size(pinned), kThreads = 4;
  // One list for each thread, and a thread appends to its own alone.
  std::vector<std::vector<std::uint64_t>> hashes(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // The faces are opened inside the thread, so opening runs at the same time as the others'
      // opening and drawing.
      const std::shared_ptr<FontFace> large = FontFace::Open("IPAGothic", 16, 0);
      const std::shared_ptr<FontFace> small = FontFace::Open("IPAGothic", 9, 0);
      // A fatal assertion in here would leave just this lambda. The early return leaves the
      // thread's list short instead, which the size check after the join reports.
      if (!large || !small) return;
      for (std::size_t k = 0; k < kCases; ++k) {
        // Thread 1 starts at the second case and ends with the first: 9 "A", 16 "漢", 9 "字", 16
        // "①", 16 "あ". The check below uses the same formula to find the matching hash.
        const auto& c = pinned[(k + t) % kCases];
        hashes[t].push_back(GlyphHash((c.height == 16 ? large : small)->Glyph(c.character)));
      }
    });
  for (std::thread& t : threads) t.join();
  for (std::size_t t = 0; t < kThreads; ++t) {
    // Stops before the loop could read past the end of a short list.
    ASSERT_EQ(hashes[t].size(), kCases) << "thread " << t;
    for (std::size_t k = 0; k < kCases; ++k) {
      const auto& c = pinned[(k + t) % kCases];
      EXPECT_EQ(hashes[t][k], c.hash) << "thread " << t << " " << c.character;
    }
  }
}

TEST(FontFaceTest, ABackslashIsABackslashAndUnknownCharactersDrawNothing) {
  std::shared_ptr<FontFace> face = FontFace::Open("IPAGothic", 16, 0);
  ASSERT_NE(face, nullptr);
  // 0x5C is a backslash in CP932, not the yen sign (0x818F).
  EXPECT_GT(face->Glyph("\\").bits.size(), 0u);
  EXPECT_NE(GlyphHash(face->Glyph("\\")), GlyphHash(face->Glyph("\x81\x8F")));
  // A lone lead byte (no CP932), a control code and DEL: room, no pixels.
  for (const char* c : {"\x81", "\x10", "\x7F"}) {
    const FontGlyph& g = face->Glyph(c);
    EXPECT_TRUE(g.bits.empty()) << static_cast<int>(static_cast<unsigned char>(c[0]));
    // The advance stays positive, so the text after such a character still moves on instead of
    // being drawn over it.
    EXPECT_GT(g.advance, 0);
  }
}

TEST(D3DXFaceNameTest, NamesAreCutAt31BytesOnACharacterBoundary) {
  // "ＭＳ ゴシック" is 4 + 1 + 8 = 13 bytes and fits. 30 letters and "あ" make 32, and cutting at 31
  // would leave half a character, so 30 are kept. With 29 letters the character ends exactly at
  // 31.
  const struct {
    std::string face;
    std::size_t kept;
  } cases[] = {{"ＭＳ ゴシック", 13},
               {std::string(40, 'x'), 31},
               {std::string(30, 'x') + "あ", 30},
               {std::string(29, 'x') + "あ", 31}};
  for (const auto& c : cases) {
    D3DXFONT_DESCA desc;
    // Filled with a visible character so that a missing terminator shows up: the string read back
    // would go on with '#'.
    std::memset(desc.FaceName, '#', sizeof desc.FaceName);
    D3DXSetFaceName(desc, c.face);
    EXPECT_EQ(std::string(desc.FaceName), c.face.substr(0, c.kept));
  }
}

// --- GDI --------------------------------------------------------------------

// The pixels a run should set, drawn straight from the face.
std::vector<std::pair<int, int>> RunPixels(FontFace& face, std::string_view text, int x, int y, int w, int h) {
  std::vector<std::pair<int, int>> pixels;
  face.DrawRun(text, x, y, [&](int px, int py) {
    // Clips to the surface, since a run may start left of it. The expected list then holds just
    // the pixels that can be found there.
    if (px >= 0 && py >= 0 && px < w && py < h) pixels.emplace_back(px, py);
  });
  // Row by row, as a scan of the surface finds them.
  std::sort(pixels.begin(), pixels.end(),
            [](auto a, auto b) { return std::tie(a.second, a.first) < std::tie(b.second, b.first); });
  return pixels;
}

// Takes every pixel that is not zero as drawn. It suits a surface that starts as zeros and a text
// colour that is not zero itself.
std::vector<std::pair<int, int>> SetPixels(const RasterSurface& s) {
  std::vector<std::pair<int, int>> pixels;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (s.Get(x, y) != 0) pixels.emplace_back(x, y);
  return pixels;
}

TEST(GdiTextTest, TextOutSetsGlyphPixelsInTheTextColourOfEachFormat) {
  // 0xF8, 0x84, 0x08 in R5G6B5 is 31 << 11 | 33 << 5 | 1 = 0xFC21. In A1R5G5B5 green keeps five
  // bits and the alpha bit is set: 0x8000 | 31 << 10 | 16 << 5 | 1 = 0xFE01. X8R8G8B8 leaves its
  // top byte at 0, while A8R8G8B8 fills it with 0xFF.
  const struct {
    RasterFormat format;
    COLORREF color;
    std::uint32_t pixel;
  } cases[] = {{RasterFormat::I8, PALETTEINDEX(241), 241},
               {RasterFormat::I8, RGB(255, 0, 0), 0},
               {RasterFormat::R5G6B5, RGB(0xF8, 0x84, 0x08), 0xFC21},
               {RasterFormat::A1R5G5B5, RGB(0xF8, 0x84, 0x08), 0xFE01},
               {RasterFormat::X8R8G8B8, RGB(0x12, 0x34, 0x56), 0x123456},
               {RasterFormat::A8R8G8B8, RGB(0x12, 0x34, 0x56), 0xFF123456}};
  HFONT font = CreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "ＭＳ ゴシック");
  ASSERT_NE(font, nullptr);
  for (const auto& c : cases) {
    RasterSurface surface(40, 20, c.format);
    HDC__ dc;
    dc.surface = &surface;
    SelectObject(&dc, font);
    // Leaves the cells around the glyphs alone. A filled background could add pixels that the
    // expected list does not have.
    SetBkMode(&dc, TRANSPARENT);
    SetTextColor(&dc, c.color);
    // The length counts bytes: 1 + 2 + 2 = 5. Starting at -3 cuts off the left edge of the "A",
    // which covers clipping.
    ASSERT_TRUE(TextOutA(&dc, -3, 2, "Aあ漢", 5));
    // The context ends with this pass while the font serves the next one, so they are separated
    // first.
    SelectObject(&dc, static_cast<HFONT>(nullptr));
    const auto expected = RunPixels(*font->face, "Aあ漢", -3, 2, 40, 20);
    // A text pixel of 0 looks like the untouched surface, so a scan could not find the glyphs.
    // Such a case is checked only by the loop below.
    if (c.pixel != 0) {
      EXPECT_EQ(SetPixels(surface), expected);
    }
    for (const auto& [x, y] : expected) ASSERT_EQ(surface.Get(x, y), c.pixel) << x << "," << y;
  }
  DeleteObject(font);
}

TEST(GdiTextTest, ExtentsAndTheEndOfAContextsTextState) {
  HFONT font = CreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "ＭＳ Ｐゴシック");
  ASSERT_NE(font, nullptr);
  HDC__ dc;
  SIZE size;
  EXPECT_FALSE(GetTextExtentPoint32A(&dc, "A", 1, &size));  // no font selected
  EXPECT_EQ(SelectObject(&dc, font), nullptr);
  ASSERT_TRUE(GetTextExtentPoint32A(&dc, "iW", 2, &size));
  // The width must agree with the face's own measure, while the height is the full cell and not
  // the height of the ink.
  EXPECT_EQ(size.cx, font->face->MeasureRun("iW"));
  EXPECT_EQ(size.cy, 16);
  EXPECT_FALSE(TextOutA(&dc, 0, 0, "A", 1));  // a memory context without a surface
  // Returns the previous colour, which starts at 0. Setting 5 and then 6 therefore gives 0 and
  // then 5.
  EXPECT_EQ(SetTextColor(&dc, 5), 0u);
  EXPECT_EQ(SetTextColor(&dc, 6), 5u);
  EXPECT_EQ(SelectObject(&dc, static_cast<HFONT>(nullptr)), font);
  // Deselected: a fresh state next time.
  EXPECT_EQ(SetTextColor(&dc, 7), 0u);
  // The colour was set again after the font had gone, so the context is cleared once more before
  // it ends.
  SelectObject(&dc, static_cast<HFONT>(nullptr));
  DeleteObject(font);
}

// --- The helper library's fonts ---------------------------------------------

class D3DXFontTest : public testing::TestWithParam<D3DFORMAT> {
 protected:
  void SetUp() override {
    // Reset here and again in TearDown, so that neither test nor format sees what another left
    // behind.
    D3D9TestReset();
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS p;
    p.Windowed = TRUE;
    p.BackBufferFormat = GetParam();
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device), D3D_OK);
    // The target has one level and an alpha channel at the depth of the back buffer: A1R5G5B5 for
    // 16 bits, A8R8G8B8 for 32. The text is read back from this texture, not from the back buffer.
    ASSERT_EQ(
        D3DXCreateTexture(device, 64, 32, 1, D3DUSAGE_RENDERTARGET,
                          GetParam() == D3DFMT_R5G6B5 ? D3DFMT_A1R5G5B5 : D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
        D3D_OK);
    // Hands out a reference of its own, which TearDown releases besides the texture's.
    target->GetSurfaceLevel(0, &level);
    device->SetRenderTarget(0, level);
    D3DXFONT_DESCA desc;
    desc.Height = 16;
    D3DXSetFaceName(desc, "ＭＳ ゴシック");
    ASSERT_EQ(D3DXCreateFontIndirectA(device, &desc, &font), D3D_OK);
    ASSERT_EQ(D3DXCreateSprite(device, &sprite), D3D_OK);
  }
  void TearDown() override {
    // Releases what was made from the device before the device, and the device before d3d. A
    // failed assertion in SetUp leaves later pointers null and TearDown still runs, hence the
    // check.
    for (IDirect3DResource9* r : std::initializer_list<IDirect3DResource9*>{sprite, font, level, target, device, d3d})
      if (r) r->Release();
    D3D9TestReset();
  }

  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  IDirect3DTexture9* target = nullptr;
  IDirect3DSurface9* level = nullptr;
  ID3DXFont* font = nullptr;
  ID3DXSprite* sprite = nullptr;
};

// Each TEST_P runs once for a 32-bit and once for a 16-bit back buffer.
INSTANTIATE_TEST_SUITE_P(Formats, D3DXFontTest, testing::Values(D3DFMT_X8R8G8B8, D3DFMT_R5G6B5));

TEST_P(D3DXFontTest, GlyphsDrawInTheTextColourAndLeaveTheRestAlone) {
  const bool sixteen = GetParam() == D3DFMT_R5G6B5;
  RasterSurface& pixels = level->Pixels();
  // Blue in both depths: 0x001F has the alpha bit clear, while the 32-bit value is opaque. It is
  // neither zero nor the text colour, so a pixel that was wiped or wrongly blended stands out.
  const std::uint32_t background = sixteen ? 0x001F : 0xFF0000FFu;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) pixels.Set(x, y, background);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE), D3D_OK);
  // The rectangle has no area and marks just the starting point, so DT_NOCLIP is needed for
  // anything to appear.
  RECT at{-2, 1, -2, 1};
  // A length of -1 reads up to the terminator. The result is the height of the text: two lines of
  // 16 make 32.
  EXPECT_EQ(font->DrawTextA(sprite, "Aあ\nｱ", -1, &at, DT_NOCLIP, 0xFFFFFF00u), 32);
  // The pixels are read after End, because a sprite may hold its quads back until then.
  ASSERT_EQ(sprite->End(), D3D_OK);
  device->EndScene();
  std::vector<std::pair<int, int>> expected = RunPixels(font->Face(), "Aあ", -2, 1, 64, 32);
  // The second line starts one cell lower: 1 + 16 = 17.
  const auto second = RunPixels(font->Face(), "ｱ", -2, 17, 64, 32);
  // Appending keeps the order of a scan by rows, because the second line lies wholly below the
  // first.
  expected.insert(expected.end(), second.begin(), second.end());
  std::vector<std::pair<int, int>> drawn;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      const std::uint32_t v = pixels.Get(x, y);
      if (v == background) continue;
      // Opaque yellow in A1R5G5B5 is 0x8000 | 0x7C00 | 0x03E0 = 0xFFE0. Comparing the whole value
      // also checks alpha and rules out blended edges.
      EXPECT_EQ(v, sixteen ? 0xFFE0u : 0xFFFFFF00u) << x << "," << y;
      drawn.emplace_back(x, y);
    }
  EXPECT_EQ(drawn, expected);
}

TEST_P(D3DXFontTest, CalcRectMeasuresLinesWithoutDrawing) {
  RECT rect{5, 7, 5, 7};
  // Measuring works without a sprite and outside a scene. It returns the height and writes the
  // size into the rectangle.
  EXPECT_EQ(font->DrawTextA(nullptr, "Aあ\nA", -1, &rect, DT_CALCRECT, 0xFFFFFFFFu), 32);
  // The left edge stays at 5 and the right one moves by the widest line, here the first. Two lines
  // put the bottom at 7 + 32 = 39.
  EXPECT_EQ(rect.right, 5 + font->Face().MeasureRun("Aあ"));
  EXPECT_EQ(rect.bottom, 7 + 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(level->Pixels().Get(x, y), 0u);
  // Drawing needs an open scene; a sprite outside one draws nothing.
  RECT at{0, 0, 0, 0};
  // The sprite was not begun and no scene is open, so the height returned is 0, which tells the
  // caller that nothing was drawn.
  EXPECT_EQ(font->DrawTextA(sprite, "A", 1, &at, DT_NOCLIP, 0xFFFFFFFFu), 0);
}

}  // namespace
