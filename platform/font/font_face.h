// Faces found by their Windows name with fontconfig and drawn with FreeType:
// the glyph source of both text stand-ins (the GDI fonts and the helper
// library's fonts). Text stays CP932; a character is converted only to find
// its glyph.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One character's picture: set pixels only, no partial coverage, because
// colour-keyed atlases and 8-bit surfaces have no room for it and both back
// ends then draw the same pixels.
struct FontGlyph {
  int left = 0;  // from the pen to the first column
  int top = 0;   // from the top of the cell to the first row
  int width = 0;
  int height = 0;
  int advance = 0;
  std::vector<std::uint8_t> bits;  // width x height, 1 = set, rows from the top

  bool Set(int x, int y) const { return bits[static_cast<std::size_t>(y) * width + x] != 0; }
};

struct FontMatch {
  std::string path;    // the face file; empty when fontconfig knows no face at all
  bool exact = false;  // an installed face carries the name (else the IPA fallback)
};

// True for the Windows names of proportional Japanese faces ("ＭＳ Ｐゴシック",
// "HGPｺﾞｼｯｸE", "MS UI Gothic", ...), which fall back to IPA PGothic.
bool FontIsProportionalName(std::string_view faceCp932);

// The file of the installed face whose family (in any language) is the
// name; otherwise IPA Gothic, or IPA PGothic for a proportional name.
FontMatch FontMatchFace(std::string_view faceCp932);

// A character at the start of a CP932 text: 2 for a lead byte with a valid
// trail byte, else 1 (0 for an empty text).
int FontCharLength(std::string_view text);

class FontFace {
 public:
  // height > 0 is the cell height (ascent + descent, as the face's Windows
  // metrics divide it), height < 0 the character height, 0 means 16; width
  // 0 keeps the face's aspect, else it is the average character width.
  // Null when no face file opens.
  static std::shared_ptr<FontFace> Open(std::string_view faceCp932, int height, int width);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const std::string& Path() const { return m_path; }
  int Ascent() const { return m_ascent; }
  int CellHeight() const { return m_cellHeight; }

  // The glyph of the character at the start of the text (FontCharLength
  // bytes); a character the face lacks (or that is no CP932) has the
  // missing glyph's advance and no pixels. References stay valid for the
  // face's life. Safe on any thread.
  const FontGlyph& Glyph(std::string_view character);

  // Width of a run: the sum of its characters' advances.
  int MeasureRun(std::string_view text);

  // Calls plot(x, y) for every set pixel of the run drawn with the top-left
  // of its first cell at (x, y); pens advance by each glyph's advance.
  template <typename Plot>
  void DrawRun(std::string_view text, int x, int y, Plot&& plot) {
    while (!text.empty()) {
      const int n = FontCharLength(text);
      const FontGlyph& g = Glyph(text.substr(0, static_cast<std::size_t>(n)));
      for (int gy = 0; gy < g.height; ++gy)
        for (int gx = 0; gx < g.width; ++gx)
          if (g.Set(gx, gy)) plot(x + g.left + gx, y + g.top + gy);
      x += g.advance;
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }

 private:
  struct SharedFace;
  struct Library;
  FontFace() = default;
  FontGlyph Render(std::uint32_t codePoint);

  std::string m_path;
  std::unique_ptr<Library> m_library;
  int m_ascent = 0;
  int m_cellHeight = 0;
  std::mutex m_mutex;
  std::unordered_map<std::uint32_t, FontGlyph> m_glyphs;  // by the character's CP932 bytes
};
