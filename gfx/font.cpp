/*
 * Draws Shift-JIS text through either graphics back end, one grid cell per character, or line by
 * line when the cell width is 0. DrawText picks the back end, which draws straight onto a Direct3D
 * render target or by way of the shared Work surface, and RenderText walks the characters. With
 * fast fonts on, glyphs are blitted from two atlases, and a full-width character missing from its
 * atlas is added on first use while there is room. Create must run first, since measuring, atlas
 * filling and drawing rely on the font objects and the Work surface it makes.
 */
#include "gfx/font.h"

#include <algorithm>
#include <cstdarg>
#include <utility>

#include "core/format.h"
#include "core/log.h"
#include "core/process.h"
#include "core/text_util.h"
#include "gfx/blit.h"
#include "gfx/blit_flags.h"
#include "gfx/device.h"
#include "gfx/draw_helpers.h"
#include "gfx/render.h"
#include "gfx/surface_create.h"
#include "platform/font/font_face.h"
#include "platform/win/message_queue.h"

std::array<cFont, 3> g_Font;
std::vector<cFont*> g_FontList;
DDSURFACEDATA cFont::Work;

// The order here fixes each character's atlas cell. FillFullAtlas takes the string two bytes at a
// time, so every character must occupy exactly two bytes in the compiled string; a single-byte one
// would shift all that follow.
const char* const kFullAtlasPreset =
    "０１２３４５６７８９ー～、。．！？「」（）・…※→↑↓←＋－＝○"
    "●×ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺａｂｃｄ"
    "ｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚあいうえおかきくけこ"
    "さしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれ"
    "ろわをんがぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽぁぃぅ"
    "ぇぉっゃゅょアイウエオカキクケコサシスセソタチツテトナニヌネノハ"
    "ヒフヘホマミムメモヤユヨラリルレロワヲンガギグゲゴザジズゼゾダヂ"
    "ヅデトバビブベボヴパピプペポァィゥェォッャュョ□■☆★％＆＜＞：";

namespace {

// A coordinate with this value asks ApplyCentring to work out the position; any other value is
// used as given.
constexpr int kCentred = 10000;
// Both limits count bytes, not characters, and CutText applies them after formatting.
constexpr std::size_t kTextFLimit = 255;
constexpr std::size_t kTextBoxFLimit = 511;

bool HasPixels(const DDSURFACEDATA* surface) { return surface && (surface->lpDT || surface->lpDDS); }

bool IsPictureLetter(char c) { return c >= 'a' && c <= 'z'; }

// The palette number's colour in the form the back end's text takes: ARGB
// for Direct3D; for GDI 0x00BBGGRR, at 16 bits from the palette's field
// values, at 8 bits the entry itself (the stand-in's 8-bit contexts match no
// colours, so the text lands on the entry whatever the palette shows).
DWORD TextColorOf(int number) {
  // The mask wraps out-of-range numbers instead of reading past the palette: 256 gives entry 0 and
  // -1 gives entry 255.
  const PALETTEENTRY& e = g_Palette[static_cast<std::size_t>(number) & 0xFF];
  if (lpDTCon) return 0xFF000000u | DWORD{e.peRed} << 16 | DWORD{e.peGreen} << 8 | e.peBlue;
  if (g_DDInitParams.nBpp == 8) return PALETTEINDEX(static_cast<WORD>(number & 0xFF));
  if (g_DDInitParams.nBpp == 16) {
    const DDPIXELFORMATINFO& f = g_PixelFormat;
    // Stretches a field value to 0..255, with the mask as the largest value: 16 under a mask of 31
    // gives 16 * 255 / 31 = 131, and 31 gives 255. A zero mask yields 0 rather than a division by
    // zero.
    const auto scale = [](DWORD v, DWORD mask) { return static_cast<BYTE>(mask ? v * 255 / mask : 0); };
    return RGB(scale(e.peRed, f.dwRMask), scale(e.peGreen, f.dwGMask), scale(e.peBlue, f.dwBMask));
  }
  return RGB(e.peRed, e.peGreen, e.peBlue);
}

// Calls line(text of the line, index) for each line split at '\n'; the
// number of lines (an empty text is one empty line).
template <typename Line>
int ForEachLine(std::string_view text, Line&& line) {
  // A trailing '\n' opens one more, empty line: "a\n" calls line with "a" and then with "", and
  // returns 2. The measured height therefore includes that last line.
  int index = 0;
  for (;;) {
    const std::size_t end = text.find('\n');
    line(text.substr(0, end), index++);
    if (end == std::string_view::npos) return index;
    text.remove_prefix(end + 1);
  }
}

// The first `limit` bytes of a text at most, never half a double-byte character.
std::string CutText(std::string text, std::size_t limit) {
  // Steps over whole characters and stops before the one that would cross the limit. With a limit
  // of 255, 254 single bytes followed by a double-byte character are cut to 254 bytes, not 255.
  std::size_t n = 0;
  while (n < text.size()) {
    const std::size_t step = static_cast<std::size_t>(FontCharLength(std::string_view(text).substr(n)));
    if (n + step > limit) break;
    n += step;
  }
  text.resize(n);
  return text;
}

// Changes x and y in place. The centre is that of the box image, not of the destination: an image
// 640 wide and a width of 200 give x = 320 - 100 = 220. Without an image the size counts as 0, so
// x becomes minus half the width.
void ApplyCentring(const DDSURFACEDATA* boxImage, int& x, int& y, int width, int height) {
  const int boxWidth = boxImage ? boxImage->nWidth : 0;
  const int boxHeight = boxImage ? boxImage->nHeight : 0;
  if (x == kCentred) x = boxWidth / 2 - width / 2;
  if (y == kCentred) y = boxHeight / 2 - height / 2;
}

IDirectDrawSurface7* SurfaceDD(DDSURFACEDATA& surface) { return surface.lpDDS ? surface.lpDDS->lpDDS : nullptr; }

// A GDI context of a DirectDraw surface with the font selected, a
// transparent background and the text colour; given back on destruction.
class FontDc {
 public:
  FontDc(DDSURFACEDATA& surface, HFONT font, COLORREF color) : m_surface(SurfaceDD(surface)) {
    // A failed GetDC leaves the context null, which callers test through Get(); the destructor
    // then has nothing to give back.
    if (!m_surface || FAILED(m_surface->GetDC(&m_dc))) {
      m_dc = nullptr;
      return;
    }
    m_old = SelectObject(m_dc, font);
    SetBkMode(m_dc, TRANSPARENT);
    SetTextColor(m_dc, color);
  }
  ~FontDc() {
    if (!m_dc) return;
    // The old font goes back before the context is released, so the font is no longer selected
    // anywhere and can be deleted later.
    SelectObject(m_dc, m_old);
    m_surface->ReleaseDC(m_dc);
  }
  FontDc(const FontDc&) = delete;
  FontDc& operator=(const FontDc&) = delete;
  HDC Get() const { return m_dc; }

 private:
  IDirectDrawSurface7* m_surface;
  HDC m_dc = nullptr;
  HFONT m_old = nullptr;
};

// The sprite bracket of an immediate Direct3D text draw onto a target:
// scene, target, sprite; the resting target again afterwards. Draws
// queued so far go first, so they stay underneath.
class SpriteBracket {
 public:
  SpriteBracket(ID3DXSprite* sprite, DDSURFACEDATA& target) : m_sprite(sprite) {
    // On a null sprite or a scene that can't begin, the bracket stays closed and nothing may be
    // drawn; callers check Open() first.
    if (!m_sprite || !BeginSceneD3D()) return;
    // Must come before the target is switched, or the queued draws would land on the new target.
    DDFlushPendingDraws();
    SetRenderTargetSD(target);
    m_open = SUCCEEDED(m_sprite->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE));
  }
  ~SpriteBracket() {
    if (m_open) m_sprite->End();
    // Runs even when the bracket never opened, so the resting target is bound after every bracket.
    DDBindRestingTarget();
  }
  SpriteBracket(const SpriteBracket&) = delete;
  SpriteBracket& operator=(const SpriteBracket&) = delete;
  bool Open() const { return m_open; }

 private:
  ID3DXSprite* m_sprite;
  bool m_open = false;
};

// Switches the fast-font and picture-font flags off for one draw.
class PlainDraw {
 public:
  // Needed while an atlas is being filled: with the fast flag still on, DrawText would fetch the
  // glyphs from the very atlas that is still empty. The destructor puts both flags back, on early
  // returns too.
  explicit PlainDraw(cFont& font)
      : m_font(font), m_fast(std::exchange(font.bFastFont, 0)), m_picture(std::exchange(font.bPictureFont, 0)) {}
  ~PlainDraw() {
    m_font.bFastFont = m_fast;
    m_font.bPictureFont = m_picture;
  }
  PlainDraw(const PlainDraw&) = delete;
  PlainDraw& operator=(const PlainDraw&) = delete;

 private:
  cFont& m_font;
  int m_fast, m_picture;
};

}  // namespace

// --- cGlyphAtlas -------------------------------------------------------------

cGlyphAtlas::~cGlyphAtlas() = default;

bool cGlyphAtlas::Init(int kind, int cellWidth, int cellHeight, int columns, int rows) {
  nKind = kind;
  nCellWidth = cellWidth;
  nCellHeight = cellHeight;
  nColumns = columns;
  nRows = rows;
  // Add refuses glyphs beyond this count, which keeps every cell inside the surface created below.
  nCapacity = columns * rows;
  nCount = 0;
  vecGlyphs.clear();
  return DDCreateSurface(Surface, columns * cellWidth, rows * cellHeight, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0);
}

int cGlyphAtlas::Add(std::string_view code) {
  if (nCount >= nCapacity || nColumns <= 0) return 0;
  DDGLYPHENTRY entry;
  for (std::size_t i = 0; i < 2 && i < code.size(); ++i) entry.code[i] = code[i];
  // The index equals the entry's position in vecGlyphs, because list and count grow and are
  // cleared together. DrawCode relies on this when it uses Find's result as a subscript.
  entry.nIndex = nCount;
  // Cells fill left to right, then down: with 32 columns and 16 x 16 cells, glyph 33 sits at x =
  // 16, y = 16.
  entry.x = nCount % nColumns * nCellWidth;
  entry.y = nCount / nColumns * nCellHeight;
  vecGlyphs.push_back(entry);
  ++nCount;
  return 1;
}

void cGlyphAtlas::DrawIndex(DDSURFACEDATA& destination, int x, int y, char code, DWORD flags) {
  if (nColumns <= 0) return;
  // The cast keeps codes from 0x80 up positive, as a signed char would give negative cells. In 16
  // columns 'A' (65) is column 1, row 4.
  const int c = static_cast<unsigned char>(code);
  DDBlt(destination, x, y, nCellWidth, nCellHeight, Surface, c % nColumns * nCellWidth, c / nColumns * nCellHeight,
        flags);
}

int cGlyphAtlas::Find(std::string_view code) const {
  if (code.size() < 2) return -1;
  for (const DDGLYPHENTRY& g : vecGlyphs)
    if (g.code[0] == code[0] && g.code[1] == code[1]) return g.nIndex;
  return -1;
}

int cGlyphAtlas::DrawCode(DDSURFACEDATA& destination, int x, int y, std::string_view code, DWORD flags) {
  const int index = Find(code);
  if (index < 0) return 0;
  const DDGLYPHENTRY& g = vecGlyphs[static_cast<std::size_t>(index)];
  DDBlt(destination, x, y, nCellWidth, nCellHeight, Surface, g.x, g.y, flags);
  return 1;
}

void cGlyphAtlas::Release() {
  DDReleaseSurface(&Surface);
  Surface = DDSURFACEDATA{};
  vecGlyphs.clear();
  nCount = 0;
}

// --- cFont: creation ---------------------------------------------------------

// Exit releases the device objects (Release); this only frees memory.
cFont::~cFont() {
  delete m_lpFastFont_Half;
  delete m_lpFastFont_FullAdd;
}

void cFont::Create(std::string_view face, int glyphWidth, int glyphHeight, int cellWidth, int lineHeight,
                   int textColorNumber, DDSURFACEDATA* boxImage, int frameThickness, int frameColorNumber,
                   DDSURFACEDATA* pictureFont, int fastFont) {
  nGlyphWidth = glyphWidth;
  nGlyphHeight = glyphHeight;
  nCellWidth = cellWidth;
  nLineHeight = lineHeight;
  nTextColorNumber = textColorNumber;
  // Worked out once, from the palette as it stands now. Except at 8 bits, where the value is a
  // palette index, a later palette change doesn't reach the text colour until Create runs again.
  dwTextColor = TextColorOf(textColorNumber);
  lpBoxImage = boxImage;
  nFrameThickness = frameThickness;
  nFrameColorNumber = frameColorNumber;
  lpPictureFont = pictureFont;
  bPictureFont = pictureFont != nullptr;
  strFace.assign(face);
  const int screenWidth = g_DDInitParams.nWidth, screenHeight = g_DDInitParams.nHeight;
  if (lpDTCon) {
    // Create may be called again on a live font, so the old objects are released before their
    // pointers are overwritten.
    DDReleaseObject(lpD3DXFont);
    DDReleaseObject(lpSprite);
    D3DXFONT_DESCA desc;
    desc.Height = glyphHeight;
    desc.Weight = FW_NORMAL;
    desc.CharSet = SHIFTJIS_CHARSET;
    D3DXSetFaceName(desc, strFace);
    D3DXCreateFontIndirectA(lpDevice, &desc, &lpD3DXFont);
    D3DXCreateSprite(lpDevice, &lpSprite);
    // The first font to be created makes the screen-sized Work surface; later ones find it and
    // share it.
    if (!Work.lpDT) DDCreateSurface(Work, screenWidth, screenHeight, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0);
    nSerial = lpDTCon->nFontCounter++;
  } else if (lpDDCon) {
    if (hFont) DeleteObject(hFont);
    hFont = CreateFontA(glyphHeight, glyphWidth, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, strFace.c_str());
    // Without Work no text can be drawn in DirectDraw, so a failure asks the window to close and
    // leaves before the font is listed or its atlases are built.
    if (!Work.lpDDS && !DDCreateSurface(Work, screenWidth, screenHeight, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0)) {
      ErrorLogPrint("DDCreateSurface Font::Work");
      PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
      return;
    }
    nSerial = lpDDCon->nFontCounter;
  }
  // The search keeps a font that is created a second time from being listed twice.
  if (std::find(g_FontList.begin(), g_FontList.end(), this) == g_FontList.end()) g_FontList.push_back(this);
  bFastFont = fastFont;
  if (!fastFont) {
    DeleteAtlases();
  } else if (cellWidth == 0 || lineHeight == 0) {
    ErrorLogPrint("※フォントクラスで文字間が未設定！");
  } else {
    // Comes last because filling the atlases already draws text, which needs the font object, the
    // colour and Work. The zero test above protects the divisions by cell width and line height
    // inside.
    MakeAtlases();
  }
}

void cFont::DeleteAtlases() {
  for (cGlyphAtlas** atlas : {&m_lpFastFont_Half, &m_lpFastFont_FullAdd}) {
    if (!*atlas) continue;
    (*atlas)->Release();
    delete *atlas;
    *atlas = nullptr;
  }
}

void cFont::MakeAtlases() {
  DeleteAtlases();
  int columns = 0, rows = 0;
  if (lpDTCon) {
    // Keeps the surface within 1024 pixels each way and 32 cells: a cell width of 16 gives min(64,
    // 32) = 32 columns, one of 40 gives 25.
    columns = std::min(1024 / nCellWidth, 32);
    rows = std::min(1024 / nLineHeight, 32);
  } else {
    // Here the atlas may not be larger than the screen: 640 x 480 with 16 x 16 cells gives 32
    // columns and 30 rows.
    columns = std::min(g_DDInitParams.nWidth / nCellWidth, 32);
    rows = std::min(g_DDInitParams.nHeight / nLineHeight, 30);
  }
  const struct {
    cGlyphAtlas** atlas;
    int kind, columns, rows;
    const char* error;
  } kinds[] = {{&m_lpFastFont_Half, kGlyphAtlasHalf, 16, 16, "m_lpFastFont_Half Err"},
               {&m_lpFastFont_FullAdd, kGlyphAtlasFull, columns, rows, "m_lpFastFont_FullAdd Err"}};
  for (const auto& k : kinds) {
    *k.atlas = new cGlyphAtlas;
    if (!(*k.atlas)->Init(k.kind, nCellWidth, nLineHeight, k.columns, k.rows)) {
      ErrorLogPrint("%s", k.error);
      PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
    }
  }
  FillHalfAtlas(0);
  FillFullAtlas(0);
}

int CreateFontsFromTable(cFont* fonts, const DDFONTINFO* infos, int count) {
  DDSURFACEDATA* table = g_DDInitParams.lpSurfaces;
  const int size = g_DDInitParams.nSurfaceCount;
  // An index outside the table becomes a null pointer, with which Create turns the picture font
  // off and DrawFrame draws no frame.
  const auto surfaceAt = [&](int i) { return table && i >= 0 && i < size ? &table[i] : nullptr; };
  for (int i = 0; i < count; ++i) {
    const DDFONTINFO& f = infos[i];
    fonts[i].Create(f.strFace, f.nGlyphWidth, f.nGlyphHeight, f.nCellWidth, f.nLineHeight, f.nTextColor,
                    surfaceAt(f.nBoxImage), f.nFrameThickness, f.nFrameColor, surfaceAt(f.nPictureFont),
                    f.nFastFontMode);
  }
  return 1;
}

void ReleaseFonts() {
  for (cFont& font : g_Font) font.Release();
}

// --- Atlases -----------------------------------------------------------------

// How far single-byte glyphs sit above their cell (line heights below 16
// put them a dot above). The half-width atlas holds them from that row on and
// is blitted that much higher, so its cells keep the whole glyph.
int cFont::HalfAtlasLift() const { return std::min(0, nLineHeight / 16 - 1); }

// Rows from the last up, each strip cleared first: a glyph reaching out of
// its cell is cut to it instead of leaving its edge in a neighbour's.
void cFont::FillAtlasRows(cGlyphAtlas& atlas, const std::vector<std::string>& rows, int lift) {
  PlainDraw plain(*this);
  for (std::size_t r = rows.size(); r-- > 0;) {
    const int y = static_cast<int>(r) * atlas.nCellHeight;
    DDFillRect(atlas.Surface, 0, y, atlas.Surface.nWidth, atlas.nCellHeight, 0);
    // Subtracting the lift cancels the offset RenderGlyph adds to single-byte glyphs. At line
    // height 12 the lift is -1, so the row is drawn at y + 1, RenderGlyph moves it back up by 1,
    // and the glyph starts at the top of its cell.
    DrawText(atlas.Surface, 0, y - lift, rows[r], 1);
  }
  DDPackPixels(atlas.Surface);
}

// Row 0 stays empty (codes 0..15 are control codes); row r holds 16r..16r+15.
// A lead byte draws with the code after it as one double-byte glyph.
void cFont::FillHalfAtlas(int) {
  if (!m_lpFastFont_Half) return;
  std::vector<std::string> rows(16);
  for (int r = 1; r < 16; ++r)
    for (int c = 0; c < 16; ++c) rows[static_cast<std::size_t>(r)] += static_cast<char>(r * 16 + c);
  FillAtlasRows(*m_lpFastFont_Half, rows, HalfAtlasLift());
}

// First the fixed list, as far as it fits; after a restore the glyph list.
void cFont::FillFullAtlas(int restore) {
  cGlyphAtlas* atlas = m_lpFastFont_FullAdd;
  if (!atlas) return;
  // On a restore the list is left alone, so characters added during play keep their cells and are
  // drawn again along with the preset.
  if (!restore) {
    std::string_view preset(kFullAtlasPreset);
    while (!preset.empty() && atlas->Add(preset.substr(0, 2))) preset.remove_prefix(2);
  }
  // One string for every row, empty ones included, so FillAtlasRows clears the unused cells too;
  // RenderIntoAtlas later draws into them without clearing. Glyphs are appended in index order,
  // which puts each in its column: index 40 of 32 columns is row 1, column 8.
  std::vector<std::string> rows(static_cast<std::size_t>(atlas->nRows));
  for (const DDGLYPHENTRY& g : atlas->vecGlyphs)
    rows[static_cast<std::size_t>(g.nIndex / atlas->nColumns)].append(g.code, 2);
  FillAtlasRows(*atlas, rows, 0);
}

// --- Measuring ---------------------------------------------------------------

DDTEXTSIZE cFont::MeasureTextLines(std::string_view text) const {
  // Each character counts as one cell whatever its width, as in RenderText. With 8 x 16 cells
  // "AB\nCDE" measures 3 * 8 = 24 by 2 * 16 = 32.
  int widest = 0;
  const int lines =
      ForEachLine(text, [&](std::string_view line, int) { widest = std::max(widest, CountChars(line) * nCellWidth); });
  return {widest, lines * nLineHeight};
}

DDTEXTSIZE cFont::Measure(HDC dc, std::string_view text) const {
  const HFONT old = SelectObject(dc, hFont);
  int widest = 0;
  const int lines = ForEachLine(text, [&](std::string_view line, int) {
    SIZE size;
    // A line that can't be measured adds no width but still counts towards the height.
    if (GetTextExtentPoint32A(dc, line.data(), static_cast<int>(line.size()), &size) && size.cx > 0)
      widest = std::max(widest, static_cast<int>(size.cx));
  });
  SelectObject(dc, old);
  return {widest, lines * nLineHeight};
}

// Grid fonts on the grid; others by their glyphs (Direct3D through the
// helper library's font, which measures as GDI does).
DDTEXTSIZE cFont::MeasureAny(std::string_view text) const {
  if (nCellWidth != 0) return MeasureTextLines(text);
  if (lpDTCon) {
    int widest = 0;
    const int lines = ForEachLine(text, [&](std::string_view line, int) {
      if (lpD3DXFont) widest = std::max(widest, lpD3DXFont->Face().MeasureRun(line));
    });
    return {widest, lines * nLineHeight};
  }
  // Measuring borrows a context from Work, and a DirectDraw surface hands out one at a time.
  // Callers must therefore measure before they open a FontDc on it; on failure the size is 0 x 0.
  IDirectDrawSurface7* work = SurfaceDD(Work);
  HDC dc = nullptr;
  if (!work || FAILED(work->GetDC(&dc))) return {};
  const DDTEXTSIZE size = Measure(dc, text);
  work->ReleaseDC(dc);
  return size;
}

DDTEXTSIZE cFont::GlyphSize(HDC dc, std::string_view character) const {
  if (lpDTCon) {
    RECT rect;
    if (lpD3DXFont)
      lpD3DXFont->DrawTextA(nullptr, character.data(), static_cast<INT>(character.size()), &rect, DT_CALCRECT, 0);
    return {static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top)};
  }
  SIZE size;
  if (!GetTextExtentPoint32A(dc, character.data(), static_cast<int>(character.size()), &size)) return {};
  return {static_cast<int>(size.cx), static_cast<int>(size.cy)};
}

// --- Drawing -----------------------------------------------------------------

void cFont::DrawText(DDSURFACEDATA& destination, int x, int y, std::string_view text, int noPicture) {
  // When set, RenderText leaves the letters a..z blank and DrawPictureFont fills the gaps
  // afterwards.
  const bool overlay = !noPicture && bPictureFont == 1;
  if (lpDTCon)
    DrawTextD3D(destination, x, y, text, overlay);
  else if (lpDDCon)
    DrawTextDD(destination, x, y, text, overlay);
}

void cFont::DrawTextD3D(DDSURFACEDATA& destination, int x, int y, std::string_view text, bool overlay) {
  DDSURFACEDATA* d = &destination;
  // Both calls take the address of d so that they can point it at another surface; from here on d
  // is drawn to, not destination.
  DDResolveAlias(&d);
  DDMapBackBuffer(&d);
  if (!d->lpDT) return;
  const bool fast = bFastFont != 0;
  // A render target takes the text directly, with the same surface and position for font glyphs
  // and atlas glyphs. Fast fonts open no bracket here, because adding a glyph to the atlas needs
  // the sprite closed.
  if (d->lpDT->bRenderTarget) {
    if (fast) {
      RenderText(*d, nullptr, x, y, d, x, y, text, overlay);
    } else {
      SpriteBracket bracket(lpSprite, *d);
      if (!bracket.Open()) return;
      RenderText(*d, nullptr, x, y, d, x, y, text, overlay);
    }
    if (overlay) DrawPictureFont(*d, x, y, text);
    return;
  }
  const DDTEXTSIZE size = MeasureAny(text);
  // Work still holds whatever text was drawn last, so the area about to be copied is cleared
  // first.
  DDFillRect(Work, 0, 0, size.nWidth, size.nHeight, 0);
  if (fast) {
    // Atlas glyphs go straight to d, while glyphs drawn by the font itself go to Work and reach d
    // with the blit below.
    RenderText(Work, nullptr, 0, 0, d, x, y, text, overlay);
  } else {
    SpriteBracket bracket(lpSprite, Work);
    if (bracket.Open()) RenderText(Work, nullptr, 0, 0, d, x, y, text, overlay);
  }
  if (overlay) DrawPictureFont(Work, 0, 0, text);
  DDBlt(*d, x, y, size.nWidth, size.nHeight, Work, 0, 0, kKeyed);
}

void cFont::DrawTextDD(DDSURFACEDATA& destination, int x, int y, std::string_view text, bool overlay) {
  if (!SurfaceDD(destination) || !SurfaceDD(Work)) return;
  // Has to precede the FontDc below, as measuring may need Work's context for itself.
  const DDTEXTSIZE size = MeasureAny(text);
  DDFillRect(Work, 0, 0, size.nWidth, size.nHeight, 0);
  {
    FontDc dc(Work, hFont, dwTextColor);
    if (!dc.Get()) return;
    RenderText(Work, dc.Get(), 0, 0, &destination, x, y, text, overlay);
  }
  // The block above ends first so that the context is released; DirectDraw can't blit from a
  // surface whose context is still out.
  DDBlt(destination, x, y, size.nWidth, size.nHeight, Work, 0, 0, kKeyed);
  if (overlay) DrawPictureFont(destination, x, y, text);
}

// Walks the text once with two destinations: target at x, y takes glyphs drawn by the font,
// atlasTarget at ax, ay takes atlas blits. The same px, py offset applies to both. They differ
// when text passes through Work, whose context is open in DirectDraw and rules out blits to it.
void cFont::RenderText(DDSURFACEDATA& target, HDC dc, int x, int y, DDSURFACEDATA* atlasTarget, int ax, int ay,
                       std::string_view text, int picture) {
  if (nCellWidth == 0) {
    RenderLines(target, dc, x, y, text);
    return;
  }
  BeginDrawQueue(true);
  const bool fast = bFastFont != 0;
  // DrawPictureFont makes the same HasPixels test, so letters are left out here exactly when the
  // picture font can supply them.
  const bool pictureLetters = picture && HasPixels(lpPictureFont);
  int px = 0, py = 0;
  while (!text.empty()) {
    const std::size_t n = static_cast<std::size_t>(FontCharLength(text));
    const std::string_view character = text.substr(0, n);
    text.remove_prefix(n);
    if (n == 2) {
      // A full-width space draws nothing and takes no atlas cell, but still advances.
      if (character == "　") {
      } else if (fast && atlasTarget && m_lpFastFont_FullAdd) {
        RenderFullWidth(target, dc, x + px, y + py, atlasTarget, ax + px, ay + py, character);
      } else {
        RenderGlyph(target, dc, x + px, y + py, character);
      }
      // Double-byte characters advance by one cell, the same as single-byte ones.
      px += nCellWidth;
      continue;
    }
    const char c = character[0];
    if (c == '\n') {
      py += nLineHeight;
      px = 0;
      continue;
    }
    if (c != ' ' && !(IsPictureLetter(c) && pictureLetters)) {
      if (fast && atlasTarget && m_lpFastFont_Half)
        m_lpFastFont_Half->DrawIndex(*atlasTarget, ax + px, ay + py + HalfAtlasLift(), c, kKeyed);
      else
        RenderGlyph(target, dc, x + px, y + py, character);
    }
    px += nCellWidth;
  }
  FlushDrawQueue();
}

void cFont::RenderFullWidth(DDSURFACEDATA& target, HDC dc, int gx, int gy, DDSURFACEDATA* atlasTarget, int ax, int ay,
                            std::string_view character) {
  cGlyphAtlas& atlas = *m_lpFastFont_FullAdd;
  // Three cases in order: the character is in the atlas and is blitted; there is room, so it is
  // added, rendered and blitted; or the atlas is full and it is drawn by the font each time, at
  // gx, gy on target.
  if (atlas.DrawCode(*atlasTarget, ax, ay, character, kKeyed)) return;
  if (atlas.Add(character)) {
    if (RenderIntoAtlas(atlas.vecGlyphs.back(), character)) atlas.DrawCode(*atlasTarget, ax, ay, character, kKeyed);
    return;
  }
  RenderGlyph(target, dc, gx, gy, character);
}

bool cFont::RenderIntoAtlas(const DDGLYPHENTRY& entry, std::string_view character) {
  DDSURFACEDATA& surface = m_lpFastFont_FullAdd->Surface;
  if (lpDTCon) {
    SpriteBracket bracket(lpSprite, surface);
    if (!bracket.Open() || !lpD3DXFont) return false;
    // An empty rectangle is enough, since DT_NOCLIP makes its corner a mere starting point.
    RECT cell{entry.x, entry.y, entry.x, entry.y};
    return lpD3DXFont->DrawTextA(lpSprite, character.data(), 2, &cell, DT_NOCLIP, dwTextColor) != 0;
  }
  // This context belongs to the atlas surface, so it can be open alongside the one the caller
  // holds on Work.
  FontDc dc(surface, hFont, dwTextColor);
  return dc.Get() && TextOutA(dc.Get(), entry.x, entry.y, character.data(), 2);
}

void cFont::RenderGlyph(DDSURFACEDATA& target, HDC dc, int x, int y, std::string_view character) {
  int gx = x, gy = y;
  if (bCentre) {
    const DDTEXTSIZE size = GlyphSize(dc, character);
    // A glyph 10 wide in a cell of 16 starts at 8 - 5 = 3.
    gx = x + nCellWidth / 2 - size.nWidth / 2;
    gy = y + nLineHeight / 2 - size.nHeight / 2;
  } else if (character.size() == 1) {
    // Single-byte glyphs are nudged into their cell: a 16 x 16 cell moves them 2 right and 0 down.
    // Double-byte glyphs start at the cell's corner.
    gx = x + nCellWidth / 8;
    gy = y + nLineHeight / 16 - 1;
  }
  DrawGlyphRun(target, dc, gx, gy, character);
}

// Text without a grid: one run per line, line heights apart.
void cFont::RenderLines(DDSURFACEDATA& target, HDC dc, int x, int y, std::string_view text) {
  ForEachLine(text, [&](std::string_view line, int i) { DrawGlyphRun(target, dc, x, y + i * nLineHeight, line); });
}

// One run of glyphs at once: GDI into the context given; Direct3D through
// the open sprite, or (fast fonts, whose sprite is closed) its own bracket.
void cFont::DrawGlyphRun(DDSURFACEDATA& target, HDC dc, int x, int y, std::string_view run) {
  if (!lpDTCon) {
    if (dc) TextOutA(dc, x, y, run.data(), static_cast<int>(run.size()));
    return;
  }
  if (!lpD3DXFont || !lpSprite || run.empty()) return;
  RECT at{x, y, x, y};
  // An open sprite already has its target set by the caller's bracket; target matters only when a
  // bracket must be opened here.
  if (lpSprite->IsOpen()) {
    lpD3DXFont->DrawTextA(lpSprite, run.data(), static_cast<INT>(run.size()), &at, DT_NOCLIP, dwTextColor);
    return;
  }
  SpriteBracket bracket(lpSprite, target);
  if (bracket.Open())
    lpD3DXFont->DrawTextA(lpSprite, run.data(), static_cast<INT>(run.size()), &at, DT_NOCLIP, dwTextColor);
}

// Steps through the text just as RenderText does, so each picture lands in the cell left blank
// there. The two walks must stay in step.
void cFont::DrawPictureFont(DDSURFACEDATA& surface, int x, int y, std::string_view text) {
  if (!HasPixels(lpPictureFont) || nCellWidth == 0) return;
  BeginDrawQueue(false);
  int px = 0, py = 0;
  while (!text.empty()) {
    const std::size_t n = static_cast<std::size_t>(FontCharLength(text));
    const char c = text[0];
    text.remove_prefix(n);
    if (n == 1 && c == '\n') {
      py += nLineHeight;
      px = 0;
      continue;
    }
    // The length test matters because the second byte of a Shift-JIS character can have the value
    // of a letter. The picture holds the letters side by side: 'c' with cells 16 wide starts at x
    // = 32.
    if (n == 1 && IsPictureLetter(c))
      DDBlt(surface, x + px, y + py, nCellWidth, nLineHeight, *lpPictureFont, nCellWidth * (c - 'a'), 0, kKeyed);
    px += nCellWidth;
  }
  FlushDrawQueue();
}

// --- Boxes and formatted text ------------------------------------------------

void cFont::DrawWindow(DDSURFACEDATA& destination, int x, int y, int width, int height) {
  ApplyCentring(lpBoxImage, x, y, width, height);
  DrawFrame(destination, x, y, width, height);
}

void cFont::DrawFrame(DDSURFACEDATA& destination, int x, int y, int width, int height) {
  if (lpBoxImage)
    DDFramedBox(destination, x, y, width, height, *lpBoxImage, nFrameThickness, static_cast<DWORD>(nFrameColorNumber));
}

void cFont::DrawBoxedText(DDSURFACEDATA& destination, int x, int y, int width, int height, std::string_view text,
                          int indent) {
  // A width or height of 0 means fit to the text: text 80 wide with an indent of 8 gives 88. This
  // comes before centring, which needs the final size.
  if (width == 0 || height == 0) {
    const DDTEXTSIZE size = MeasureAny(text);
    if (width == 0) width = indent + size.nWidth;
    if (height == 0) height = size.nHeight;
  }
  ApplyCentring(lpBoxImage, x, y, width, height);
  DrawFrame(destination, x, y, width, height);
  // ApplyCentring has changed x and y in place, so the text follows the frame.
  DrawText(destination, x + indent, y, text);
}

void cFont::DrawTextBox(DDSURFACEDATA& destination, int x, int y, int width, int height, std::string_view text,
                        int indent) {
  DrawBoxedText(destination, x, y, width, height, text, indent);
}

void cFont::DrawTextF(cFont& font, DDSURFACEDATA& destination, int x, int y, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = CutText(StrFormatV(format, args), kTextFLimit);
  va_end(args);
  font.DrawText(destination, x, y, text);
}

void cFont::DrawTextBoxF(cFont& font, DDSURFACEDATA& destination, int x, int y, int width, int height,
                         const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = CutText(StrFormatV(format, args), kTextBoxFLimit);
  va_end(args);
  font.DrawBoxedText(destination, x, y, width, height, text, 0);
}

// --- Device loss and exit ----------------------------------------------------

void cFont::Restore() {
  const struct {
    cGlyphAtlas* atlas;
    void (cFont::*fill)(int);
  } atlases[] = {{m_lpFastFont_Half, &cFont::FillHalfAtlas}, {m_lpFastFont_FullAdd, &cFont::FillFullAtlas}};
  if (lpDTCon) {
    for (const auto& a : atlases) {
      // Surfaces not marked lost keep their pixels and are skipped; the mark is cleared once the
      // atlas has been redrawn.
      if (!a.atlas || !a.atlas->Surface.bLost) continue;
      (this->*a.fill)(1);
      a.atlas->Surface.bLost = 0;
    }
    return;
  }
  // Work comes first because refilling the atlases draws through it. Its own pixels need no
  // redrawing, since each use clears the area it needs.
  if (IDirectDrawSurface7* work = SurfaceDD(Work); work && work->IsLost() == DDERR_SURFACELOST) work->Restore();
  for (const auto& a : atlases) {
    IDirectDrawSurface7* surface = a.atlas ? SurfaceDD(a.atlas->Surface) : nullptr;
    if (!surface) continue;
    // Restoring a DirectDraw surface brings back its memory but not its contents, hence the refill
    // that follows, which here runs whether or not the surface was lost.
    if (surface->IsLost() == DDERR_SURFACELOST) surface->Restore();
    (this->*a.fill)(1);
  }
}

void cFont::Release() {
  DDReleaseObject(lpD3DXFont);
  DDReleaseObject(lpSprite);
  if (hFont) DeleteObject(hFont);
  hFont = nullptr;
  DeleteAtlases();
  // Work is shared, so releasing one font takes it from the others too; text that passes through
  // it can't be drawn until a Create makes it again.
  DDReleaseSurface(&Work);
  Work = DDSURFACEDATA{};
}
