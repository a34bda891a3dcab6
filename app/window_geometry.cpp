// The window geometry: the frame extras, moves and sizes, the style bits,
// the initial placement and the tracking sizes.
#include "app/window.h"

namespace {

RECT WorkArea() {
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

}  // namespace

// A window 300 wide wanted at x 900 in a work area ending at 1024 would reach 1200, so x becomes
// 724.
POINT ClampIntoWorkArea(POINT position, SIZE size, const RECT& workArea) {
  if (position.x < 0) position.x = 0;
  if (position.x + size.cx >= workArea.right) position.x = workArea.right - size.cx;
  if (position.y < 0) position.y = 0;
  if (position.y + size.cy >= workArea.bottom) position.y = workArea.bottom - size.cy;
  return position;
}

void cWindow::SetGeometry(int clientWidth, int clientHeight, int minTrackWidth, int minTrackHeight, int maxTrackWidth,
                          int maxTrackHeight, DWORD style, int menu, int toolbar, int statusBar, int, int scrollFlags) {
  m_szInitClient = {clientWidth, clientHeight};
  m_szMinTrack = {minTrackWidth, minTrackHeight};
  m_szMaxTrack = {maxTrackWidth, maxTrackHeight};
  m_dwStyle = style;
  m_bMenu = menu;
  m_bToolbar = toolbar;
  m_bStatusBar = statusBar;
  m_nScrollFlags = scrollFlags;
  if (!m_bFromResource) Layout();
}

// Derives the extras and the usable client area from the style bits, the bar flags and the system
// metrics; it moves nothing on screen. Once the window exists it relies on m_rcClient, so a caller
// that changed the size must go through RecalcClientArea.
void cWindow::Layout() {
  RECT e{};
  // WS_CAPTION is made of two bits, one of them WS_DLGFRAME, so the whole mask is compared; a
  // plain dialog frame would otherwise count as a caption.
  if ((m_dwStyle & WS_CAPTION) == WS_CAPTION) e.top += GetSystemMetrics(SM_CYCAPTION);
  int frameX = 0, frameY = 0;
  // Tested before WS_DLGFRAME because a captioned window carries that bit too, even when its frame
  // is the sizing one.
  if (m_dwStyle & WS_THICKFRAME) {
    frameX = GetSystemMetrics(SM_CXFRAME);
    frameY = GetSystemMetrics(SM_CYFRAME);
  } else if (m_dwStyle & WS_DLGFRAME) {
    frameX = GetSystemMetrics(SM_CXDLGFRAME);
    frameY = GetSystemMetrics(SM_CYDLGFRAME);
  }
  e.left += frameX;
  e.right += frameX;
  e.top += frameY;
  e.bottom += frameY;
  // A horizontal scroll bar costs height and a vertical one costs width, whether it comes from the
  // style or from m_nScrollFlags.
  const int hScroll = (m_dwStyle & WS_HSCROLL) || (m_nScrollFlags & 1) ? GetSystemMetrics(SM_CYHSCROLL) : 0;
  const int vScroll = (m_dwStyle & WS_VSCROLL) || (m_nScrollFlags & 2) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  e.bottom += hScroll + (m_bStatusBar ? m_nStatusBarHeight : 0);
  e.right += vScroll;
  e.top += m_bToolbar ? m_nToolbarHeight : 0;
  if (m_bMenu) {
    if (m_bFromResource && m_hWnd) {
      RECT window, client;
      GetWindowRect(m_hWnd, &window);
      GetClientRect(m_hWnd, &client);
      // The menu's height is what remains of the non-client height: window 300, client 254,
      // caption 20 and two frames of 3 leave 20. Measuring also covers a menu wrapped onto several
      // rows.
      e.top += RectHeight(window) - RectHeight(client) - GetSystemMetrics(SM_CYCAPTION) - 2 * frameY;
    } else {
      e.top += GetSystemMetrics(SM_CYMENU);
    }
  }
  m_rcExtra = e;
  // Before the window exists the wanted size stands in for the client rectangle.
  const LONG clientW = m_hWnd ? RectWidth(m_rcClient) : m_szInitClient.cx;
  const LONG clientH = m_hWnd ? RectHeight(m_rcClient) : m_szInitClient.cy;
  m_rcWindow = {m_ptPos.x, m_ptPos.y, m_ptPos.x + clientW + e.left + e.right, m_ptPos.y + clientH + e.top + e.bottom};
  m_nClientX = 0;
  m_nClientY = m_bToolbar ? m_nToolbarHeight : 0;
  m_nClientW = clientW - vScroll;
  // The bars lie inside the client rectangle, so they come off here: a client height of 248 with a
  // toolbar of 28 and a status bar of 20 leaves 200 usable, starting at y 28.
  m_nClientH = clientH - m_nClientY - hScroll - (m_bStatusBar ? m_nStatusBarHeight : 0);
}

void cWindow::RecalcClientArea() {
  if (m_hWnd) GetClientRect(m_hWnd, &m_rcClient);
  Layout();
}

void cWindow::Move(int x, int y) {
  SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_ptPos = {x, y};
  Layout();
}

// Takes the usable size and adds the extras of the last Layout, which must match the present style
// and bars: width 320 with frames of 3 asks for a window 326 wide.
void cWindow::Resize(int clientWidth, int clientHeight) {
  SetWindowPos(m_hWnd, nullptr, 0, 0, clientWidth + m_rcExtra.left + m_rcExtra.right,
               clientHeight + m_rcExtra.top + m_rcExtra.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Read back rather than assumed, since the system may hold the window to its tracking sizes.
  RecalcClientArea();
}

// Needs an existing window. The style is read back from it, so Layout works from the bits the
// window really has.
void cWindow::AddStyle(DWORD bits) {
  SetWindowLongPtrA(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(GetWindowLongPtrA(m_hWnd, GWL_STYLE) | bits));
  m_dwStyle = static_cast<DWORD>(GetWindowLongPtrA(m_hWnd, GWL_STYLE));
  RecalcClientArea();
}

void cWindow::RemoveStyle(DWORD bits) {
  // The bits are widened before the complement, so where LONG_PTR has 64 bits the upper half of
  // the mask stays set.
  SetWindowLongPtrA(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(GetWindowLongPtrA(m_hWnd, GWL_STYLE) & ~LONG_PTR{bits}));
  m_dwStyle = static_cast<DWORD>(GetWindowLongPtrA(m_hWnd, GWL_STYLE));
  RecalcClientArea();
}

// The anchor window wins over the anchor control when both are set. Without centring, the result
// is the anchor's top left corner.
POINT cWindow::AnchoredPosition(const RECT& window) const {
  RECT anchor{};
  if (m_pAnchorWindow) {
    GetWindowRect(m_pAnchorWindow->m_hWnd, &anchor);
  } else {
    GetWindowRect(m_hAnchorControl, &anchor);
    if (m_bCenterOnAnchor) {
      RECT client;
      GetClientRect(m_hAnchorControl, &client);
      // A control is centred on by its client size, leaving out its borders and scroll bars,
      // though still measured from its outer corner.
      anchor.right = anchor.left + RectWidth(client);
      anchor.bottom = anchor.top + RectHeight(client);
    }
  }
  if (!m_bCenterOnAnchor) return {anchor.left, anchor.top};
  // An anchor at 100 and 400 wide puts a window of 200 at x 200; a window of 500 goes to 50,
  // overhanging both sides equally.
  return {anchor.left + (RectWidth(anchor) - RectWidth(window)) / 2,
          anchor.top + (RectHeight(anchor) - RectHeight(window)) / 2};
}

// An anchor takes precedence over a wanted position; with neither, the window stays where it is.
void cWindow::PlaceWindow() {
  RECT window;
  GetWindowRect(m_hWnd, &window);
  POINT at;
  if (m_pAnchorWindow || m_hAnchorControl)
    at = AnchoredPosition(window);
  else if (m_ptWanted.x != kNoPosition || m_ptWanted.y != kNoPosition)
    at = m_ptWanted;
  else
    return;
  at = ClampIntoWorkArea(at, {RectWidth(window), RectHeight(window)}, WorkArea());
  Move(at.x, at.y);
}

// The stored limits are client sizes, while the system expects whole window sizes, so the extras
// are added: a minimum width of 320 with frames of 3 becomes 326.
void cWindow::OnGetMinMaxInfo(MINMAXINFO* info) const {
  const LONG extraW = m_rcExtra.left + m_rcExtra.right;
  const LONG extraH = m_rcExtra.top + m_rcExtra.bottom;
  info->ptMinTrackSize = {m_szMinTrack.cx + extraW, m_szMinTrack.cy + extraH};
  info->ptMaxTrackSize = {m_szMaxTrack.cx + extraW, m_szMaxTrack.cy + extraH};
}
