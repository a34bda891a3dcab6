// The classic look: grey faces, white and grey 3D edges, a dark blue caption
// bar, black text in the dialog's font. Each control is drawn into a picture
// of its own size (so its text is clipped to it) and copied into the window.
#include <algorithm>
#include <cstring>

#include "platform/gdi/font.h"
#include "platform/ui/dialog_testing.h"
#include "platform/ui/ui_internal.h"
#include "platform/video/dialog_windows.h"
#include "platform/win/codepage.h"

namespace ui {
namespace {

// Colours are written 0xRRGGBB, so kCaption has red 0x0A, green 0x24 and blue 0x6A.
constexpr std::uint32_t kFace = 0xD4D0C8, kShadow = 0x808080, kDark = 0x404040, kLight = 0xFFFFFF, kBlack = 0x000000,
                        kCaption = 0x0A246A, kSelection = 0x0A246A;

// A COLORREF keeps red in its lowest byte, the reverse of the constants above: 0x0A246A becomes
// 0x6A240A. Text needs this form; fills take the constant as it is.
COLORREF Ref(std::uint32_t rgb) {
  return RGB(static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb));
}

// Borrows the surface and the font, so both must outlive it. The font may be null: shapes are
// still drawn then, text is not.
struct Canvas {
  RasterSurface& surface;
  HFONT font;

  int Width() const { return surface.width; }
  int Height() const { return surface.height; }
  void Fill(int x, int y, int w, int h, std::uint32_t rgb) { RasterFill(surface, RasterRect{x, y, x + w, y + h}, rgb); }
  void Text(int x, int y, std::string_view text, std::uint32_t rgb) {
    if (!font || text.empty()) return;
    // A device context made on the spot and pointed at this surface lets the GDI text calls write
    // straight into the picture.
    HDC__ dc;
    dc.surface = &surface;
    SelectObject(&dc, font);
    SetBkMode(&dc, TRANSPARENT);
    SetTextColor(&dc, Ref(rgb));
    TextOutA(&dc, x, y, text.data(), static_cast<int>(text.size()));
    SelectObject(&dc, static_cast<HFONT>(nullptr));
  }
  // One edge ring: top and left in `topLeft`, bottom and right in `bottomRight`.
  void Edge(int x, int y, int w, int h, std::uint32_t topLeft, std::uint32_t bottomRight) {
    // Bottom and right are filled last, so the top right and bottom left corner pixels take the
    // `bottomRight` colour.
    Fill(x, y, w, 1, topLeft);
    Fill(x, y, 1, h, topLeft);
    Fill(x, y + h - 1, w, 1, bottomRight);
    Fill(x + w - 1, y, 1, h, bottomRight);
  }
  // Two nested rings, so the border takes two pixels on each side. The inside is left as it was,
  // and the caller fills it if it needs to.
  void Raised(int x, int y, int w, int h) {
    Edge(x, y, w, h, kLight, kDark);
    Edge(x + 1, y + 1, w - 2, h - 2, kFace, kShadow);
  }
  // The same two-pixel border with dark above and light below. DrawEdit and DrawList start their
  // contents at 2 for this reason.
  void Sunken(int x, int y, int w, int h) {
    Edge(x, y, w, h, kShadow, kLight);
    Edge(x + 1, y + 1, w - 2, h - 2, kDark, kFace);
  }
  // The focus mark: a dotted rectangle.
  void Dotted(int x, int y, int w, int h) {
    for (int i = 0; i < w; i += 2) {
      Fill(x + i, y, 1, 1, kBlack);
      Fill(x + i, y + h - 1, 1, 1, kBlack);
    }
    for (int i = 0; i < h; i += 2) {
      Fill(x, y + i, 1, 1, kBlack);
      Fill(x + w - 1, y + i, 1, 1, kBlack);
    }
  }
};

}  // namespace

// Width of one line in pixels, 0 without a font or text. Measuring needs a device context but
// draws nothing, so one 1x1 surface serves all calls.
int Measure(HFONT font, std::string_view text) {
  SIZE size;
  if (!font || text.empty()) return 0;
  static RasterSurface scratch(1, 1, RasterFormat::X8R8G8B8);
  HDC__ dc;
  dc.surface = &scratch;
  SelectObject(&dc, font);
  GetTextExtentPoint32A(&dc, text.data(), static_cast<int>(text.size()), &size);
  SelectObject(&dc, static_cast<HFONT>(nullptr));
  return size.cx;
}

namespace {

std::uint32_t TextColor(const Window& w) { return (w.style & WS_DISABLED) ? kShadow : kBlack; }

// Centres one line of text. In a control lower than kFontCell the result is zero or negative, and
// the line loses part of its top and bottom.
int TextTop(int height) { return (height - kFontCell) / 2; }

}  // namespace

// Lines broken at line ends, then where the next character would pass the
// width (at the last space when the line has one).
std::vector<std::string> WrapLines(HFONT font, const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  // Byte index of the last space within `line`, not within `text`; -1 when there is none. It must
  // be reset whenever `line` is cut.
  int lastSpace = -1;
  for (int i = 0; i < static_cast<int>(text.size());) {
    // Steps by whole characters, so a two-byte one is neither measured nor broken in half.
    const int end = NextCharEnd(text, i);
    const std::string c = text.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(end - i));
    i = end;
    // Dropping the carriage return makes "\r\n" count as one line end.
    if (c == "\r") continue;
    if (c == "\n") {
      lines.push_back(std::move(line));
      line.clear();
      lastSpace = -1;
      continue;
    }
    // The test for an empty line lets a character wider than the whole width still get a line of
    // its own, rather than an empty line before it.
    if (!line.empty() && Measure(font, line + c) > width) {
      // A space at index 0 does not count, since breaking there would give an empty line.
      const bool atSpace = lastSpace > 0;
      lines.push_back(atSpace ? line.substr(0, static_cast<std::size_t>(lastSpace)) : line);
      // The space at the break is dropped and the rest carried over. With "ab cd" and room for "ab
      // c" only, the 'd' finds lastSpace at 2: "ab" is stored, "c" stays, and the 'd' then makes
      // it "cd".
      line = atSpace ? line.substr(static_cast<std::size_t>(lastSpace) + 1) : std::string();
      lastSpace = -1;
    }
    if (c == " ") lastSpace = static_cast<int>(line.size());
    line += c;
  }
  // The last line is stored even when empty, so empty text gives one empty line and a closing line
  // end gives one more.
  lines.push_back(std::move(line));
  return lines;
}

namespace {

void DrawButton(Canvas& c, const Window& w, bool focused) {
  const int width = c.Width(), height = c.Height();
  int inset = 0;
  // The default or focused button gets a black outer ring, and `inset` moves its normal edge one
  // pixel inwards to make room.
  if (w.kind == DlgControlKind::kDefPushButton || focused) {
    c.Edge(0, 0, width, height, kBlack, kBlack);
    inset = 1;
  }
  if (w.pressed)
    c.Edge(inset, inset, width - 2 * inset, height - 2 * inset, kShadow, kShadow);
  else
    c.Raised(inset, inset, width - 2 * inset, height - 2 * inset);
  // A pressed button has a flat grey edge, and its label moves one pixel right and down to look
  // pushed in.
  const int shift = w.pressed ? 1 : 0;
  // A label wider than the button gets a negative x, so it is cut at both ends rather than at the
  // right alone.
  c.Text((width - Measure(c.font, w.text)) / 2 + shift, TextTop(height) + shift, w.text, TextColor(w));
  if (focused) c.Dotted(4, 4, width - 8, height - 8);
}

void DrawCheckMark(Canvas& c, int x, int y) {
  static const int kRows[7] = {2, 3, 4, 3, 2, 1, 0};  // the tick's height per column
  // Each column is three pixels tall. Column 2 is the lowest, at y + 7 to y + 9, and column 6 the
  // highest, at y + 3 to y + 5, which leaves a pixel of white around the tick in DrawChoice's box.
  for (int i = 0; i < 7; ++i) c.Fill(x + 2 + i, y + 3 + kRows[i], 1, 3, kBlack);
}

void DrawRadioMark(Canvas& c, int x, int y, bool checked) {
  for (int dy = 0; dy < 12; ++dy)
    for (int dx = 0; dx < 12; ++dx) {
      // The centre of a 12 by 12 mark lies between pixels, at 5.5, so distances are doubled to
      // stay whole. The limits are squares of doubled radii: 144 is radius 6, 81 is 4.5 and 25 is
      // 2.5. Pixel (0, 5) gives 121 + 1 = 122, on the ring; (5, 5) gives 2, in the dot; (0, 0)
      // gives 242 and is skipped.
      const int d2 = (2 * dx - 11) * (2 * dx - 11) + (2 * dy - 11) * (2 * dy - 11);
      if (d2 > 144) continue;
      const bool ring = d2 > 81;
      // The ring changes colour along the diagonal, grey at the upper left and light at the lower
      // right, so the mark looks sunken.
      const std::uint32_t edge = dx + dy < 11 ? kShadow : kLight;
      c.Fill(x + dx, y + dy, 1, 1, ring ? edge : (checked && d2 <= 25 ? kBlack : kLight));
    }
}

void DrawChoice(Canvas& c, const Window& w, bool focused) {
  const int height = c.Height();
  const int boxTop = (height - 13) / 2;
  if (w.kind == DlgControlKind::kAutoCheckBox) {
    c.Sunken(0, boxTop, 13, 13);
    c.Fill(2, boxTop + 2, 9, 9, kLight);
    if (w.checked) DrawCheckMark(c, 1, boxTop);
  } else {
    DrawRadioMark(c, 0, boxTop, w.checked);
  }
  c.Text(17, TextTop(height), w.text, TextColor(w));
  // The mark reaches two pixels past the text on either side: text 40 wide covers 17 to 56, the
  // mark 15 to 58. The minimum keeps its right side inside the control when the text is too long.
  if (focused) c.Dotted(15, TextTop(height) - 1, std::min(c.Width() - 15, Measure(c.font, w.text) + 4), kFontCell + 2);
}

void DrawGroupBox(Canvas& c, const Window& w) {
  // The frame starts half a text cell down, so its top line runs through the middle of the title.
  const int top = kFontCell / 2;
  // Two rings with opposite shading, one inside the other, look like a groove cut into the face.
  c.Edge(0, top, c.Width(), c.Height() - top, kShadow, kLight);
  c.Edge(1, top + 1, c.Width() - 2, c.Height() - top - 2, kLight, kShadow);
  if (w.text.empty()) return;
  // A patch of face colour, one pixel wider than the title on each side, breaks the top line
  // behind it.
  c.Fill(7, 0, Measure(c.font, w.text) + 2, kFontCell, kFace);
  c.Text(8, 0, w.text, TextColor(w));
}

void DrawStatic(Canvas& c, const Window& w) {
  int y = 0;
  for (const std::string& line : WrapLines(c.font, w.text, c.Width())) {
    c.Text(0, y, line, TextColor(w));
    y += kFontCell;
  }
}

// Changes scrollX as little as needed to bring the caret into view. With room for 100 pixels and
// no scroll, a caret at 120 sets scrollX to 20; a later move to 10 sets it to 10. Drawing
// therefore alters the window, and CaretAtX relies on the value left here.
void KeepCaretVisible(Window& e, HFONT font, int room) {
  const int caretX = Measure(font, std::string_view(e.text).substr(0, static_cast<std::size_t>(e.caret)));
  if (caretX - e.scrollX > room) e.scrollX = caretX - room;
  if (caretX < e.scrollX) e.scrollX = caretX;
}

void DrawEdit(Canvas& c, Window& e, bool focused) {
  const int width = c.Width(), height = c.Height();
  const bool bordered = (e.style & WS_BORDER) != 0;
  const int inset = bordered ? 2 : 0;
  if (bordered) c.Sunken(0, 0, width, height);
  c.Fill(inset, inset, width - 2 * inset, height - 2 * inset, (e.style & WS_DISABLED) ? kFace : kLight);
  // The 3 covers the gap before the text, the caret itself and a spare pixel. A bordered edit 100
  // wide has room for 93, so its caret goes no further than x = 96 in a field that ends at 97.
  KeepCaretVisible(e, c.font, width - 2 * inset - 3);
  const int x0 = inset + 1 - e.scrollX, y = TextTop(height);
  // The caret may stand on either side of the anchor, so the two are put in order before the
  // selection is drawn.
  const int start = std::min(e.anchor, e.caret), end = std::max(e.anchor, e.caret);
  const std::string_view text(e.text);
  // The x of a byte offset, found by measuring all the text before it. Offsets must lie between
  // characters, not inside a two-byte one.
  const auto at = [&](int offset) { return x0 + Measure(c.font, text.substr(0, static_cast<std::size_t>(offset))); };
  const auto piece = [&](int from, int to) {
    return text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
  };
  // The text is drawn in two parts with a gap at the caret as wide as the composition, which is
  // not yet part of `text`.
  c.Text(x0, y, piece(0, e.caret), TextColor(e));
  const int compositionWidth = Measure(c.font, e.composition);
  c.Text(at(e.caret) + compositionWidth, y, piece(e.caret, static_cast<int>(text.size())), TextColor(e));
  if (focused && start != end) {
    // The selected piece is painted again over the plain text, on a dark bar and in light letters.
    c.Fill(at(start), y, at(end) - at(start), kFontCell, kSelection);
    c.Text(at(start), y, piece(start, end), kLight);
  }
  if (!e.composition.empty()) {
    c.Text(at(e.caret), y, e.composition, kBlack);
    // The underline sets unfinished input apart from text already entered.
    c.Fill(at(e.caret), y + kFontCell - 1, compositionWidth, 1, kBlack);
  }
  if (focused) c.Fill(at(e.caret) + compositionWidth, y, 1, kFontCell, kBlack);
  if (bordered) c.Sunken(0, 0, width, height);  // over text that ran into it
}

void DrawScrollBar(Canvas& c, const Window& l, int x, int top, int height, int rows) {
  c.Fill(x, top, kScrollBarSize, height, 0xE8E8E8);
  c.Raised(x, top, kScrollBarSize, kScrollBarSize);
  c.Raised(x, top + height - kScrollBarSize, kScrollBarSize, kScrollBarSize);
  const int track = height - 2 * kScrollBarSize;
  const int count = static_cast<int>(l.items.size());
  // The thumb's share of the track is the visible share of the items, but at least 8 pixels.
  // DrawList asks for a bar only when there are more items than rows, so `count` is not zero here.
  const int thumb = std::max(8, track * rows / count);
  const int most = std::max(1, count - rows);
  // The last top row puts the thumb at the end of the track. With a track of 100, 5 rows and 20
  // items the thumb is 25 and `most` is 15, so top 15 gives an offset of 75.
  c.Raised(x, top + kScrollBarSize + (track - thumb) * l.top / most, kScrollBarSize, thumb);
}

void DrawList(Canvas& c, const Window& l, bool focused) {
  const int width = c.Width(), height = c.Height();
  c.Sunken(0, 0, width, height);
  c.Fill(2, 2, width - 4, height - 4, kLight);
  // Counts whole rows, and at least one, so that a very low list still shows an item.
  const int rows = std::max(1, (height - 2) / kListRowHeight);
  const bool bar = (l.style & WS_VSCROLL) && static_cast<int>(l.items.size()) > rows;
  const int inner = width - 4 - (bar ? kScrollBarSize : 0);
  for (int r = 0; r < rows && l.top + r < static_cast<int>(l.items.size()); ++r) {
    const int index = l.top + r, y = 2 + r * kListRowHeight;
    const bool chosen = index == l.current;
    if (chosen) c.Fill(2, y, inner, kListRowHeight, kSelection);
    c.Text(4, y, l.items[static_cast<std::size_t>(index)], chosen ? kLight : TextColor(l));
    if (chosen && focused) c.Dotted(2, y, inner, kListRowHeight);
  }
  // Drawn after the rows, because a long item is not cut at `inner` and would otherwise run across
  // the bar.
  if (bar) DrawScrollBar(c, l, width - 2 - kScrollBarSize, 2, height - 4, rows);
}

// The window is not const because DrawEdit stores a new scroll position in it. The face is filled
// first, as several kinds paint only part of their area.
void DrawControl(Canvas& c, Window& w, bool focused) {
  c.Fill(0, 0, c.Width(), c.Height(), kFace);
  switch (w.kind) {
    case DlgControlKind::kPushButton:
    case DlgControlKind::kDefPushButton: DrawButton(c, w, focused); break;
    case DlgControlKind::kAutoRadioButton:
    case DlgControlKind::kAutoCheckBox: DrawChoice(c, w, focused); break;
    case DlgControlKind::kGroupBox: DrawGroupBox(c, w); break;
    case DlgControlKind::kStaticText: DrawStatic(c, w); break;
    case DlgControlKind::kStaticPicture: break;
    case DlgControlKind::kEdit: DrawEdit(c, w, focused); break;
    case DlgControlKind::kListBox: DrawList(c, w, focused); break;
  }
}

void DrawFrame(Canvas& c, const Window& dialog) {
  const int width = c.Width(), height = c.Height();
  c.Fill(0, 0, width, height, kFace);
  if (FrameOf(dialog.style)) {
    c.Edge(0, 0, width, height, kFace, kDark);
    c.Edge(1, 1, width - 2, height - 2, kLight, kShadow);
  }
  const int caption = CaptionOf(dialog.style);
  // A dialog without a caption shows no title, even when it has text.
  if (!caption) return;
  const int frame = FrameOf(dialog.style);
  c.Fill(frame, frame, width - 2 * frame, caption, kCaption);
  c.Text(frame + 4, frame + (caption - kFontCell) / 2, dialog.text, kLight);
}

}  // namespace

int WindowWidth(const Window& dialog) { return static_cast<int>(dialog.rect.right - dialog.rect.left); }
int WindowHeight(const Window& dialog) { return static_cast<int>(dialog.rect.bottom - dialog.rect.top); }

// Replaces `out` with a new surface of the window's size, at least 1 by 1. The dialog's window
// must still exist, since the result of Find is used untested.
void DrawDialog(Dialog& d, RasterSurface& out) {
  Window& dialog = *Find(d.hwnd);
  out = RasterSurface(std::max(1, WindowWidth(dialog)), std::max(1, WindowHeight(dialog)), RasterFormat::X8R8G8B8);
  Canvas frame{out, d.font};
  DrawFrame(frame, dialog);
  const POINT origin = ClientOrigin(dialog);
  // Group boxes are drawn first: they frame the controls inside them, they do not cover them.
  std::vector<HWND> order;
  // Two passes over the controls, group boxes and then the rest, keep the order of creation within
  // each pass.
  for (bool boxes : {true, false})
    for (HWND hwnd : d.controls)
      if ((Find(hwnd)->kind == DlgControlKind::kGroupBox) == boxes) order.push_back(hwnd);
  for (HWND hwnd : order) {
    Window& w = *Find(hwnd);
    const int width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
    // An empty picture shows nothing, not even its face.
    if (!(w.style & WS_VISIBLE) || width <= 0 || height <= 0 || w.kind == DlgControlKind::kStaticPicture) continue;
    RasterSurface picture(width, height, RasterFormat::X8R8G8B8);
    Canvas c{picture, d.font};
    DrawControl(c, w, d.focus == hwnd);
    // Control positions count from the client area, the picture from the window's corner. With the
    // window at 100, the client area at 103 and a control at 10, the copy goes to 103 - 100 + 10 =
    // 13.
    RasterCopy(out, origin.x - dialog.rect.left + w.rect.left, origin.y - dialog.rect.top + w.rect.top, picture,
               RasterRect{0, 0, width, height}, false, 0);
  }
}

void PresentDialog(Dialog& d) {
  // Cleared before the test below, so a dialog with nowhere to appear does not stay dirty.
  d.dirty = false;
  if (!d.video && !d.overlay) return;
  RasterSurface picture;
  DrawDialog(d, picture);
  std::vector<std::uint32_t> pixels;
  RasterToXrgb(picture, nullptr, pixels);
  const Window& w = *Find(d.hwnd);
  if (d.video) VideoPresentDialogWindow(d.video, pixels.data(), picture.width, picture.height);
  // An overlay shares the main window's frame and so needs a position; the dialog's own window
  // takes the picture alone.
  if (d.overlay) VideoPresentOverlay(pixels.data(), w.rect.left, w.rect.top, picture.width, picture.height);
}

// The reverse of DrawEdit's layout: finds the offset whose caret position lies nearest to x. If
// characters are 8 wide and the target is 13, the distances are 13, 5 and 3, so the caret goes
// after the second one. A tie keeps the earlier offset, and without a font the answer is 0.
int CaretAtX(const Window& edit, int x) {
  Dialog* d = DialogOf(edit.hwnd);
  HFONT font = d ? d->font : nullptr;
  // Takes off the border and the one-pixel gap before the text, then adds back what is scrolled
  // out of sight.
  const int target = x - ((edit.style & WS_BORDER) ? 3 : 1) + edit.scrollX;
  int best = 0, bestDistance = 1 << 30;
  for (int at = 0;; at = NextCharEnd(edit.text, at)) {
    const int distance =
        std::abs(Measure(font, std::string_view(edit.text).substr(0, static_cast<std::size_t>(at))) - target);
    if (distance < bestDistance) {
      best = at;
      bestDistance = distance;
    }
    // Tested after the measuring, so the end of the text is a candidate too and empty text gives
    // 0.
    if (at >= static_cast<int>(edit.text.size())) break;
  }
  return best;
}

}  // namespace ui

// Leaves `out` untouched when the handle belongs to no dialog, and does not clear the dirty mark
// as PresentDialog does.
void RenderDialog(HWND dialog, RasterSurface& out) {
  if (ui::Dialog* d = ui::DialogOf(dialog)) ui::DrawDialog(*d, out);
}
