/*
 * Keeps a font, colour and background mode for each device context and uses them to draw or
 * measure text. The setters go through ChangeState, which edits the context's entry in one
 * mutex-guarded table and returns the earlier values. Drawing and measuring take a copy through
 * StateOf, so the lock is not held while glyphs are processed. A font must be selected before
 * either works, and drawing also needs a context with a surface.
 */
#include "platform/gdi/font.h"

#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "platform/font/font_face.h"

namespace {

struct TextState {
  HFONT font = nullptr;
  COLORREF color = 0;
  int bkMode = OPAQUE;
};

// The text state of the contexts in use; kept here rather than in the
// context so that the bitmap half of the interface stays as it is.
struct TextStates {
  std::mutex mutex;
  std::unordered_map<HDC, TextState> byContext;
};

TextStates& States() {
  static TextStates states;
  return states;
}

// An unknown context reads as the defaults, without gaining an entry.
TextState StateOf(HDC dc) {
  TextStates& s = States();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto found = s.byContext.find(dc);
  return found == s.byContext.end() ? TextState{} : found->second;
}

template <typename Change>
TextState ChangeState(HDC dc, Change&& change) {
  TextStates& s = States();
  std::lock_guard<std::mutex> lock(s.mutex);
  TextState& state = s.byContext[dc];
  // Copied by value because the erase below may destroy the entry that state refers to.
  const TextState before = state;
  change(state);
  // An entry lasts only while a font is selected, so a colour or mode set without one is not kept.
  if (!state.font) s.byContext.erase(dc);
  return before;
}

std::uint32_t Top(COLORREF c, int shift, int bits) { return (c >> shift & 0xFF) >> (8 - bits); }

// A COLORREF (0x00BBGGRR) as a pixel of the surface's format, keeping each
// channel's top bits like the bitmap copies do.
std::uint32_t EncodeTextColor(RasterFormat format, COLORREF c) {
  const std::uint32_t r = c & 0xFF, g = c >> 8 & 0xFF, b = c >> 16 & 0xFF;
  switch (format) {
    // Only colours with top byte 0x01, as PALETTEINDEX makes them, carry an index; its low 8 bits
    // are used.
    case RasterFormat::I8: return (c >> 24) == 0x01 ? (c & 0xFF) : 0;
    // For example 0x00FF8040 has red 0x40, green 0x80 and blue 0xFF, which become 8, 32 and 31,
    // giving 0x441F.
    case RasterFormat::R5G6B5: return Top(c, 0, 5) << 11 | Top(c, 8, 6) << 5 | Top(c, 16, 5);
    case RasterFormat::A1R5G5B5: return 0x8000u | Top(c, 0, 5) << 10 | Top(c, 8, 5) << 5 | Top(c, 16, 5);
    case RasterFormat::X8R8G8B8: return r << 16 | g << 8 | b;
    case RasterFormat::A8R8G8B8: return 0xFF000000u | r << 16 | g << 8 | b;
  }
  return 0;
}

std::string_view Run(const char* text, int length) {
  if (!text || length <= 0) return {};
  return std::string_view(text, static_cast<std::size_t>(length));
}

}  // namespace

HFONT CreateFontA(int height, int width, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                  const char* face) {
  std::shared_ptr<FontFace> opened = FontFace::Open(face ? face : "", height, width);
  if (!opened) return nullptr;
  return new HFONT__{std::move(opened)};
}

// The state table holds plain pointers, so a font has to be deselected from its contexts before it
// is deleted.
BOOL DeleteObject(HFONT font) {
  if (!font) return FALSE;
  delete font;
  return TRUE;
}

HFONT SelectObject(HDC dc, HFONT font) {
  if (!dc) return nullptr;
  return ChangeState(dc, [&](TextState& s) { s.font = font; }).font;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  if (!dc) return 0;
  return ChangeState(dc, [&](TextState& s) { s.color = color; }).color;
}

int SetBkMode(HDC dc, int mode) {
  if (!dc) return 0;
  return ChangeState(dc, [&](TextState& s) { s.bkMode = mode; }).bkMode;
}

BOOL TextOutA(HDC dc, int x, int y, const char* text, int length) {
  if (!dc || !dc->surface) return FALSE;
  const TextState state = StateOf(dc);
  if (!state.font) return FALSE;
  RasterSurface& surface = *dc->surface;
  const std::uint32_t value = EncodeTextColor(surface.format, state.color);
  state.font->face->DrawRun(Run(text, length), x, y, [&](int px, int py) {
    // Glyph pixels may fall outside the surface, so each is clipped here before it is stored.
    if (px >= 0 && py >= 0 && px < surface.width && py < surface.height) surface.Set(px, py, value);
  });
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, const char* text, int length, SIZE* size) {
  if (!dc || !size) return FALSE;
  const TextState state = StateOf(dc);
  if (!state.font) return FALSE;
  size->cx = state.font->face->MeasureRun(Run(text, length));
  size->cy = state.font->face->CellHeight();
  return TRUE;
}
