#include "platform/video/video.h"

#include <SDL.h>

#include <cstdlib>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/input/input_devices.h"
#include "platform/video/dialog_windows.h"
#include "platform/video/frame_mailbox.h"
#include "platform/video/key_codes.h"
#include "platform/video/vertical_blank.h"
#include "platform/video/video_window.h"
#include "platform/win/codepage.h"
#include "platform/win/message_queue.h"

namespace {

constexpr std::size_t kFramePixels = std::size_t{kScreenWidth} * kScreenHeight;
constexpr int kFramePitch = kScreenWidth * 4;

// Main-thread state of the one window.
struct VideoWindow {
  SDL_Window* window = nullptr;
  Uint32 windowId = 0;
  // No renderer and no texture: the frame goes to the window surface instead.
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  HWND target = nullptr;
  // False while nobody can see the picture: nothing is drawn, and SDL makes
  // neither a renderer nor a window surface.
  bool pictureSeen = false;
  bool announcedActive = false;
  bool needsRedraw = false;
  // A position asked for while hidden: the frame's size is known only once
  // the window is mapped, so it is applied again after showing.
  bool positionPending = false;
  int pendingX = 0;
  int pendingY = 0;
  // The client size before full screen, for drivers that do not restore it.
  int windowedWidth = 0;
  int windowedHeight = 0;
};

bool videoStarted = false;
VideoWindow mainVideo;
// Whether the window shows a submitted frame (the one it took last).
bool frameShown = false;
// The event VideoWaitEvents took off SDL's queue; the next pump handles it.
bool heldEventValid = false;
SDL_Event heldEvent{};
bool messageWakeInstalled = false;
VideoEventFilter eventFilter = nullptr;
// The last frame with a dialog drawn over it, shown in its place while set.
std::vector<std::uint32_t> overlayFrame;

// The frame mailbox, shared with the drawing thread: two frames, handed over
// by their index under the lock and written, observed and shown outside it.
// The producer writes into the one the window does not hold; the main thread
// reads the one it took (into the texture, or onto the window surface).
struct FrameMailbox {
  std::mutex mutex;
  std::vector<std::uint32_t> frames[2];
  int latest = -1;  // the newest whole frame; -1 before the first
  int taken = -1;   // the one the window took last, the main thread's to read; latest is waiting while they differ
};
FrameMailbox mailbox;
// One frame is written at a time: its buffer is its producer's until queued.
std::mutex submitMutex;
std::atomic<void (*)(const std::uint32_t*)> frameObserver{nullptr};
// Returns once the observer has stopped reading the frame it was last given.
std::atomic<void (*)()> frameObserverFinished{nullptr};
// Set while the main window's picture is seen by nobody (a display-less
// driver, nothing reading it back): frames are then not written at all
// unless an observer looks at them.
std::atomic<bool> pictureUnseen{false};
// Set from the program's start, read by the drawing thread.
std::atomic<bool> verticalBlankWait{false};
std::atomic<void (*)()> verticalBlankTestWait{nullptr};
// Main thread: one frame per display refresh, and the refresh that took the
// last one (-1: none yet).
bool oneFramePerRefresh = false;
std::int64_t lastFrameRefresh = -1;
std::int64_t (*displayRefreshForTesting)() = nullptr;

using DisplayClock = std::chrono::steady_clock;
constexpr auto kRefreshPeriod = std::chrono::microseconds(1000000 / kDisplayRefreshRate);

// The display refreshes on a fixed grid from the first look at it.
DisplayClock::time_point RefreshGridOrigin() {
  static const DisplayClock::time_point origin = DisplayClock::now();
  return origin;
}

// The number of the display's current refresh.
std::int64_t DisplayRefresh() {
  if (displayRefreshForTesting) return displayRefreshForTesting();
  return (DisplayClock::now() - RefreshGridOrigin()) / kRefreshPeriod;
}

// The wake-up event, pushed from any thread. wakeMutex keeps a push from
// racing with VideoQuit tearing the event queue down. wakePending keeps it
// to one wake-up per wait, however many messages arrive while the main thread
// is busy: it is set by the push and cleared only when a wait returns, so a
// push skipped because it was set still ends (or precedes) a wait.
std::mutex wakeMutex;
Uint32 wakeEventType = 0;  // 0 while video is not started
std::atomic<bool> wakePending{false};

void PushWake() {
  if (wakePending.exchange(true)) return;
  std::lock_guard lock(wakeMutex);
  if (wakeEventType == 0) return;
  SDL_Event event{};
  event.type = wakeEventType;
  // A full queue drops it; the events filling the queue end the wait anyway.
  SDL_PushEvent(&event);
}

// SDL may still be sending a wake-up to the window the main thread waited on
// after that wait returned; a window destroyed under it makes Xlib's default
// error handler end the program (BadWindow). Wake-ups and destruction take
// turns.
void DestroySdlWindow(SDL_Window* window) {
  std::lock_guard lock(wakeMutex);
  SDL_DestroyWindow(window);
}

void Post(UINT message, WPARAM wParam, LPARAM lParam) {
  if (mainVideo.target) PostMessageA(mainVideo.target, message, wParam, lParam);
}

LPARAM MakeLParam(int low, int high) {
  const DWORD packed = static_cast<DWORD>(static_cast<WORD>(low)) | (static_cast<DWORD>(static_cast<WORD>(high)) << 16);
  return static_cast<LPARAM>(packed);
}

// ---- keys ----

struct KeyEntry {
  SDL_Keycode key;
  WPARAM virtualKey;
};

// Letters and digits are ranges (see VirtualKeyOf); the rest by name.
constexpr KeyEntry kKeys[] = {
    {SDLK_BACKSPACE, 0x08},    {SDLK_TAB, 0x09},         {SDLK_RETURN, VK_RETURN}, {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_LSHIFT, 0x10},       {SDLK_RSHIFT, 0x10},      {SDLK_LCTRL, 0x11},       {SDLK_RCTRL, 0x11},
    {SDLK_LALT, 0x12},         {SDLK_RALT, 0x12},        {SDLK_PAUSE, 0x13},       {SDLK_CAPSLOCK, 0x14},
    {SDLK_ESCAPE, VK_ESCAPE},  {SDLK_SPACE, VK_SPACE},   {SDLK_PAGEUP, 0x21},      {SDLK_PAGEDOWN, 0x22},
    {SDLK_END, 0x23},          {SDLK_HOME, 0x24},        {SDLK_LEFT, 0x25},        {SDLK_UP, 0x26},
    {SDLK_RIGHT, 0x27},        {SDLK_DOWN, 0x28},        {SDLK_PRINTSCREEN, 0x2C}, {SDLK_INSERT, 0x2D},
    {SDLK_DELETE, 0x2E},       {SDLK_KP_0, 0x60},        {SDLK_KP_1, 0x61},        {SDLK_KP_2, 0x62},
    {SDLK_KP_3, 0x63},         {SDLK_KP_4, 0x64},        {SDLK_KP_5, 0x65},        {SDLK_KP_6, 0x66},
    {SDLK_KP_7, 0x67},         {SDLK_KP_8, 0x68},        {SDLK_KP_9, 0x69},        {SDLK_KP_MULTIPLY, 0x6A},
    {SDLK_KP_PLUS, 0x6B},      {SDLK_KP_MINUS, 0x6D},    {SDLK_KP_PERIOD, 0x6E},   {SDLK_KP_DIVIDE, 0x6F},
    {SDLK_F1, 0x70},           {SDLK_F2, 0x71},          {SDLK_F3, 0x72},          {SDLK_F4, 0x73},
    {SDLK_F5, 0x74},           {SDLK_F6, 0x75},          {SDLK_F7, 0x76},          {SDLK_F8, 0x77},
    {SDLK_F9, 0x78},           {SDLK_F10, 0x79},         {SDLK_F11, 0x7A},         {SDLK_F12, 0x7B},
    {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_SCROLLLOCK, 0x91},  {SDLK_SEMICOLON, 0xBA},   {SDLK_EQUALS, 0xBB},
    {SDLK_COMMA, 0xBC},        {SDLK_MINUS, 0xBD},       {SDLK_PERIOD, 0xBE},      {SDLK_SLASH, 0xBF},
    {SDLK_BACKQUOTE, 0xC0},    {SDLK_LEFTBRACKET, 0xDB}, {SDLK_BACKSLASH, 0xDC},   {SDLK_RIGHTBRACKET, 0xDD},
    {SDLK_QUOTE, 0xDE},
};

// 0 for a key the game has no code for.
WPARAM VirtualKeyOf(const SDL_Keysym& key) {
  if (key.sym >= SDLK_a && key.sym <= SDLK_z) return 'A' + static_cast<WPARAM>(key.sym - SDLK_a);
  if (key.sym >= SDLK_0 && key.sym <= SDLK_9) return '0' + static_cast<WPARAM>(key.sym - SDLK_0);
  const auto it = std::find_if(std::begin(kKeys), std::end(kKeys), [&](const KeyEntry& e) { return e.key == key.sym; });
  if (it != std::end(kKeys)) return it->virtualKey;
  // A layout without Latin letters still has the keys where they sit.
  if (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z)
    return 'A' + static_cast<WPARAM>(key.scancode - SDL_SCANCODE_A);
  return 0;
}

void OnKey(const SDL_KeyboardEvent& key) {
  const WPARAM virtualKey = VirtualKeyOf(key.keysym);
  if (!virtualKey) return;
  // Repeat count 1; bit 30 the key's previous state, bit 31 set on release.
  constexpr DWORD kWasDown = 1u << 30, kReleased = 1u << 31;
  const bool down = key.type == SDL_KEYDOWN;
  const DWORD flags = 1u | (down ? (key.repeat ? kWasDown : 0u) : kWasDown | kReleased);
  Post(down ? WM_KEYDOWN : WM_KEYUP, virtualKey, static_cast<LPARAM>(flags));
}

// ---- window events ----

WPARAM SizeKind() {
  const Uint32 flags = SDL_GetWindowFlags(mainVideo.window);
  if (flags & SDL_WINDOW_MINIMIZED) return SIZE_MINIMIZED;
  if (flags & SDL_WINDOW_MAXIMIZED) return SIZE_MAXIMIZED;
  return SIZE_RESTORED;
}

void PostSize(int width, int height) {
  const WPARAM kind = SizeKind();
  Post(WM_SIZE, kind, kind == SIZE_MINIMIZED ? 0 : MakeLParam(width, height));
}

void PostCurrentSize() {
  int width = 0, height = 0;
  SDL_GetWindowSize(mainVideo.window, &width, &height);
  PostSize(width, height);
}

void OnWindowEvent(const SDL_WindowEvent& event) {
  if (!mainVideo.window || event.windowID != mainVideo.windowId) return;
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: Post(WM_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: Post(WM_ACTIVATEAPP, 1, 0); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: Post(WM_ACTIVATEAPP, 0, 0); break;
    case SDL_WINDOWEVENT_MOVED: Post(WM_MOVE, 0, MakeLParam(event.data1, event.data2)); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      mainVideo.needsRedraw = true;
      PostSize(event.data1, event.data2);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      mainVideo.needsRedraw = true;
      PostCurrentSize();
      break;
    case SDL_WINDOWEVENT_EXPOSED: mainVideo.needsRedraw = true; break;
    default: break;
  }
}

void HandleEvent(const SDL_Event& event) {
  if (eventFilter && eventFilter(event)) return;
  switch (event.type) {
    case SDL_QUIT: Post(WM_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT: OnWindowEvent(event.window); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: OnKey(event.key); break;
    default: break;  // the wake-up and everything the game does not read
  }
}

// ---- drawing ----

// Prefers an accelerated renderer, then SDL's software one; none at all
// leaves the window surface path. Without a display only the software one is
// asked for: the picture is only read back, and GL would load a rasteriser of
// its own (a tenth of a second and most of the program's memory).
void CreateRenderer() {
  SDL_Renderer* renderer = nullptr;
  if (!IsHeadlessVideoDriver(SDL_GetCurrentVideoDriver()))
    renderer = SDL_CreateRenderer(mainVideo.window, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer) renderer = SDL_CreateRenderer(mainVideo.window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) return;
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
  if (!texture) {
    SDL_DestroyRenderer(renderer);
    return;
  }
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  // Scales the frame to the output keeping 4:3, black bars beside it.
  SDL_RenderSetLogicalSize(renderer, kScreenWidth, kScreenHeight);
  mainVideo.renderer = renderer;
  mainVideo.texture = texture;
}

void DrawWithRenderer() {
  SDL_SetRenderDrawColor(mainVideo.renderer, 0, 0, 0, 255);
  SDL_RenderClear(mainVideo.renderer);
  if (!overlayFrame.empty() || frameShown) SDL_RenderCopy(mainVideo.renderer, mainVideo.texture, nullptr, nullptr);
  SDL_RenderPresent(mainVideo.renderer);
}

// The largest 4:3 rectangle centred in the output.
SDL_Rect LetterboxRect(int width, int height) {
  SDL_Rect rect{0, 0, width, height};
  if (std::int64_t{width} * kScreenHeight > std::int64_t{height} * kScreenWidth)
    rect.w = static_cast<int>(std::int64_t{height} * kScreenWidth / kScreenHeight);
  else
    rect.h = static_cast<int>(std::int64_t{width} * kScreenHeight / kScreenWidth);
  rect.x = (width - rect.w) / 2;
  rect.y = (height - rect.h) / 2;
  return rect;
}

// The frame the window took last (while frameShown): no producer writes it.
const std::uint32_t* ShownFrame() { return mailbox.frames[mailbox.taken].data(); }

void BlitFrame(const std::uint32_t* pixels, SDL_Surface* target) {
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels), kScreenWidth,
                                                          kScreenHeight, 32, kFramePitch, SDL_PIXELFORMAT_XRGB8888);
  if (!frame) return;
  SDL_Rect rect = LetterboxRect(target->w, target->h);
  SDL_BlitScaled(frame, nullptr, target, &rect);
  SDL_FreeSurface(frame);
}

// Without any renderer. When even the window surface is refused, the frame
// is kept without being shown: the game runs on without a picture.
void DrawToSurface() {
  SDL_Surface* target = SDL_GetWindowSurface(mainVideo.window);
  if (!target) return;
  SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
  if (!overlayFrame.empty()) {
    BlitFrame(overlayFrame.data(), target);
  } else if (frameShown) {
    BlitFrame(ShownFrame(), target);
  }
  SDL_UpdateWindowSurface(mainVideo.window);
}

void Draw() {
  mainVideo.needsRedraw = false;
  if (mainVideo.renderer)
    DrawWithRenderer();
  else if (mainVideo.pictureSeen)
    DrawToSurface();
}

void UpdateTexture(const std::uint32_t* pixels) {
  if (mainVideo.texture) SDL_UpdateTexture(mainVideo.texture, nullptr, pixels, kFramePitch);
}

// The buffer the next frame goes into: neither the newest nor the window's.
// When those are both (the newest not yet taken), the newest is written over,
// as a newer frame would replace it anyway; the window's frame stands for the
// newest meanwhile.
int ClaimFrameToWrite() {
  std::lock_guard lock(mailbox.mutex);
  for (const int slot : {0, 1})
    if (slot != mailbox.latest && slot != mailbox.taken) return slot;
  const int slot = mailbox.latest;
  mailbox.latest = mailbox.taken;
  return slot;
}

// Takes the waiting frame (if any) for the window, without uploading it.
bool TakePendingFrame() {
  {
    std::lock_guard lock(mailbox.mutex);
    if (mailbox.latest == mailbox.taken) return false;
    mailbox.taken = mailbox.latest;
  }
  frameShown = true;
  return true;
}

// The waiting frame (if any) uploaded straight from its buffer; one frame
// per refresh at most leaves it waiting in a refresh that took one already.
bool ShowPendingFrame() {
  const std::int64_t refresh = oneFramePerRefresh ? DisplayRefresh() : -1;
  if (oneFramePerRefresh && refresh == lastFrameRefresh) return false;
  if (!TakePendingFrame()) return false;
  lastFrameRefresh = refresh;
  UpdateTexture(ShownFrame());
  return true;
}

// ---- window frame ----

void GetBorders(int& top, int& left) {
  int bottom = 0, right = 0;
  top = left = 0;
  // Unknown (no window manager, not yet mapped): no frame.
  if (SDL_GetWindowBordersSize(mainVideo.window, &top, &left, &bottom, &right) != 0) top = left = 0;
}

void MoveOuterCorner(int x, int y) {
  int top = 0, left = 0;
  GetBorders(top, left);
  SDL_SetWindowPosition(mainVideo.window, x + left, y + top);
}

// Full screen is the window manager's to grant: with one, the window takes
// the whole display; without one, it would keep its size while the picture is
// laid out for the display. Made borderless and as large as its display
// first, the window covers the display either way.
void CoverDisplay() {
  const int display = SDL_GetWindowDisplayIndex(mainVideo.window);
  SDL_Rect bounds{};
  if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) return;
  SDL_SetWindowBordered(mainVideo.window, SDL_FALSE);
  SDL_SetWindowPosition(mainVideo.window, bounds.x, bounds.y);
  SDL_SetWindowSize(mainVideo.window, bounds.w, bounds.h);
}

bool IsHidden() { return (SDL_GetWindowFlags(mainVideo.window) & SDL_WINDOW_HIDDEN) != 0; }

// A display-less driver shows the picture to nobody, unless a renderer is
// named to read it back from or SDL is told to save each one to a file.
bool PictureIsSeen() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!IsHeadlessVideoDriver(driver)) return true;
  const char* renderer = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const char* saveFrames =
      SDL_strcmp(driver, "dummy") == 0 ? "SDL_VIDEO_DUMMY_SAVE_FRAMES" : "SDL_VIDEO_OFFSCREEN_SAVE_FRAMES";
  return (renderer && *renderer) || SDL_getenv(saveFrames);
}

void ResetWindowState() {
  mainVideo = VideoWindow{};
  pictureUnseen = false;
  frameShown = false;
  lastFrameRefresh = -1;
  overlayFrame.clear();
  heldEventValid = false;
}

}  // namespace

bool IsHeadlessVideoDriver(const char* driver) {
  if (!driver) return false;
  return SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0;
}

bool VideoInit(std::string& error) {
  if (videoStarted) return true;
  // The close button asks the game (WM_CLOSE); SDL must not add a quit of its
  // own, and the process routes SIGINT / SIGTERM itself.
  // The desktop knows the window by the game's window class.
  SDL_SetHint(SDL_HINT_APP_NAME, "Lumenfold");
  setenv("SDL_VIDEO_X11_WMCLASS", "Lumenfold", 0);
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot start SDL video: ") + SDL_GetError();
    return false;
  }
  // The window surface of a display-less driver is plain memory; SDL would
  // otherwise back it with an accelerated renderer's texture.
  if (IsHeadlessVideoDriver(SDL_GetCurrentVideoDriver())) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // SDL keeps registered numbers for the process; one is enough.
  static const Uint32 wakeType = SDL_RegisterEvents(1);
  if (wakeType == static_cast<Uint32>(-1)) {
    error = std::string("cannot register SDL's wake-up event: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  {
    std::lock_guard lock(wakeMutex);
    wakeEventType = wakeType;
  }
  wakePending = false;
  videoStarted = true;
  return true;
}

void VideoQuit() {
  if (!videoStarted) return;
  VideoDestroyWindow();
  InputDevicesQuit();
  if (messageWakeInstalled) {
    SetMessageWakeHook(nullptr);
    messageWakeInstalled = false;
  }
  {
    std::lock_guard lock(wakeMutex);
    wakeEventType = 0;
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, nullptr);
  videoStarted = false;
}

bool VideoCreateWindow(HWND target, const char* title, int clientWidth, int clientHeight, std::string& error) {
  if (!videoStarted) {
    error = "cannot create the main window: video is not started";
    return false;
  }
  if (mainVideo.window) {
    error = "cannot create the main window: it exists already";
    return false;
  }
  const std::string utf8 = Cp932ToUtf8OrRaw(title ? title : "");
  SDL_Window* window = SDL_CreateWindow(utf8.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, clientWidth,
                                        clientHeight, SDL_WINDOW_HIDDEN);
  if (!window) {
    error = std::string("cannot create the main window: ") + SDL_GetError();
    return false;
  }
  ResetWindowState();
  mainVideo.window = window;
  mainVideo.windowId = SDL_GetWindowID(window);
  mainVideo.target = target;
  mainVideo.pictureSeen = PictureIsSeen();
  pictureUnseen = !mainVideo.pictureSeen;
  if (mainVideo.pictureSeen) CreateRenderer();
  return true;
}

void VideoDestroyWindow() {
  if (!mainVideo.window) return;
  if (mainVideo.texture) SDL_DestroyTexture(mainVideo.texture);
  if (mainVideo.renderer) SDL_DestroyRenderer(mainVideo.renderer);
  DestroySdlWindow(mainVideo.window);
  // Nothing of the old window may reach the next one's target.
  SDL_FlushEvent(SDL_WINDOWEVENT);
  ResetWindowState();
}

void VideoSetTitle(const char* title) {
  if (!mainVideo.window) return;
  SDL_SetWindowTitle(mainVideo.window, Cp932ToUtf8OrRaw(title ? title : "").c_str());
}

void VideoSetResizable(bool resizable) {
  if (mainVideo.window) SDL_SetWindowResizable(mainVideo.window, resizable ? SDL_TRUE : SDL_FALSE);
}

void VideoShowWindow() {
  if (!mainVideo.window) return;
  SDL_ShowWindow(mainVideo.window);
  if (mainVideo.positionPending) {
    MoveOuterCorner(mainVideo.pendingX, mainVideo.pendingY);
    mainVideo.positionPending = false;
  }
  mainVideo.needsRedraw = true;
  // Without a window manager no focus ever comes; a shown window counts as
  // active. A later focus event still says otherwise.
  if (!mainVideo.announcedActive) {
    mainVideo.announcedActive = true;
    Post(WM_ACTIVATEAPP, 1, 0);
  }
}

void VideoSetFullscreen(bool fullscreen) {
  if (!mainVideo.window || fullscreen == VideoIsFullscreen()) return;
  SDL_Window* window = mainVideo.window;
  if (fullscreen) {
    SDL_GetWindowSize(window, &mainVideo.windowedWidth, &mainVideo.windowedHeight);
    CoverDisplay();
  }
  SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  mainVideo.needsRedraw = true;
  if (fullscreen) return;
  SDL_SetWindowBordered(window, SDL_TRUE);
  if (VideoIsMaximized() || mainVideo.windowedWidth <= 0) return;
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  if (width != mainVideo.windowedWidth || height != mainVideo.windowedHeight)
    SDL_SetWindowSize(window, mainVideo.windowedWidth, mainVideo.windowedHeight);
  SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

bool VideoIsFullscreen() {
  if (!mainVideo.window) return false;
  const Uint32 flags = SDL_GetWindowFlags(mainVideo.window);
  return (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void VideoSetPosition(int x, int y) {
  if (!mainVideo.window) return;
  MoveOuterCorner(x, y);
  mainVideo.positionPending = IsHidden();
  mainVideo.pendingX = x;
  mainVideo.pendingY = y;
}

void VideoGetPosition(int& x, int& y) {
  x = y = 0;
  if (!mainVideo.window) return;
  int top = 0, left = 0;
  GetBorders(top, left);
  SDL_GetWindowPosition(mainVideo.window, &x, &y);
  x -= left;
  y -= top;
}

void VideoSetClientSize(int width, int height) {
  if (!mainVideo.window) return;
  SDL_SetWindowSize(mainVideo.window, width, height);
  mainVideo.needsRedraw = true;
}

void VideoGetClientSize(int& width, int& height) {
  width = height = 0;
  if (mainVideo.window) SDL_GetWindowSize(mainVideo.window, &width, &height);
}

bool VideoIsMinimized() {
  return mainVideo.window && (SDL_GetWindowFlags(mainVideo.window) & SDL_WINDOW_MINIMIZED) != 0;
}

bool VideoIsMaximized() {
  return mainVideo.window && (SDL_GetWindowFlags(mainVideo.window) & SDL_WINDOW_MAXIMIZED) != 0;
}

void VideoMaximize() {
  if (mainVideo.window) SDL_MaximizeWindow(mainVideo.window);
}

void VideoCenter() {
  if (!mainVideo.window) return;
  mainVideo.positionPending = false;
  SDL_SetWindowPosition(mainVideo.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void VideoGetDesktopSize(int& width, int& height) {
  width = kScreenWidth;
  height = kScreenHeight;
  if (!videoStarted) return;
  int display = mainVideo.window ? SDL_GetWindowDisplayIndex(mainVideo.window) : 0;
  if (display < 0) display = 0;
  SDL_Rect usable{};
  SDL_DisplayMode mode{};
  if (SDL_GetDisplayUsableBounds(display, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    width = usable.w;
    height = usable.h;
  } else if (SDL_GetDesktopDisplayMode(display, &mode) == 0 && mode.w > 0 && mode.h > 0) {
    width = mode.w;
    height = mode.h;
  }
}

void VideoPumpEvents() {
  if (!videoStarted) return;
  if (heldEventValid) {
    heldEventValid = false;
    HandleEvent(heldEvent);
  }
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  InputPublishDevices();
}

void VideoWaitEvents() {
  if (!videoStarted) {
    WaitMessage();
    return;
  }
  if (heldEventValid) return;
  // Set: a wake-up came since the last wait; its event may still be queued
  // or already pumped, either way there is something to look at.
  if (wakePending.exchange(false)) return;
  if (SDL_WaitEvent(&heldEvent)) heldEventValid = true;
  wakePending = false;
}

void VideoInstallMessageWake() {
  SetMessageWakeHook(PushWake);
  messageWakeInstalled = true;
}

void VideoSetFrameObserver(void (*observer)(const std::uint32_t* pixels), void (*finished)()) {
  frameObserverFinished.store(observer ? finished : nullptr);
  frameObserver.store(observer);
}

void VideoSubmitFrame(const std::uint32_t* pixels) {
  if (!pixels) return;
  VideoSubmitFrameWith([pixels](std::vector<std::uint32_t>& frame) { frame.assign(pixels, pixels + kFramePixels); });
}

void VideoSubmitFrameWith(const std::function<void(std::vector<std::uint32_t>& frame)>& fill) {
  // A headless run without hashes or dumps: the conversion would be the
  // frame's largest single cost, for no one.
  if (pictureUnseen.load() && !frameObserver.load()) return;
  std::lock_guard turn(submitMutex);
  // Any buffer may be the one an observer still reads.
  if (auto finished = frameObserverFinished.load()) finished();
  const int slot = ClaimFrameToWrite();
  std::vector<std::uint32_t>& frame = mailbox.frames[slot];
  fill(frame);
  frame.resize(kFramePixels, 0);
  // The observer reads the buffer while it is still the producer's alone.
  if (auto observer = frameObserver.load()) observer(frame.data());
  {
    std::lock_guard lock(mailbox.mutex);
    mailbox.latest = slot;
  }
  PushWake();
}

void VideoCopyLatestFrame(std::vector<std::uint32_t>& out) {
  std::lock_guard lock(mailbox.mutex);
  if (mailbox.latest < 0)
    out.clear();
  else
    out = mailbox.frames[mailbox.latest];
}

void VideoSetVerticalBlankWait(bool on) { verticalBlankWait.store(on); }

void VideoSetVerticalBlankWaitForTesting(void (*wait)()) { verticalBlankTestWait.store(wait); }

void VideoWaitForVerticalBlank() {
  if (auto wait = verticalBlankTestWait.load()) return wait();
  if (!verticalBlankWait.load()) return;
  const DisplayClock::time_point origin = RefreshGridOrigin();
  const auto ticks = (DisplayClock::now() - origin) / kRefreshPeriod + 1;
  std::this_thread::sleep_until(origin + ticks * kRefreshPeriod);
}

void VideoSetOneFramePerRefresh(bool on) {
  oneFramePerRefresh = on;
  lastFrameRefresh = -1;
}

void VideoSetDisplayRefreshForTesting(std::int64_t (*refresh)()) { displayRefreshForTesting = refresh; }

bool VideoPresentPending() {
  // Without a window the frame waits for one.
  if (!mainVideo.window) return false;
  const bool fresh = ShowPendingFrame();
  if (fresh || mainVideo.needsRedraw) Draw();
  return fresh;
}

// ---- dialog windows ----

struct VideoDialogWindow {
  SDL_Window* window = nullptr;
};

void VideoSetEventFilter(VideoEventFilter filter) { eventFilter = filter; }

WPARAM VideoVirtualKeyOfEvent(const SDL_Event& event) {
  if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return 0;
  return VirtualKeyOf(event.key.keysym);
}

VideoDialogWindow* VideoCreateDialogWindow(const char* titleCp932, int x, int y, int width, int height) {
  if (!videoStarted) return nullptr;
  const std::string utf8 = Cp932ToUtf8OrRaw(titleCp932 ? titleCp932 : "");
  SDL_Window* window =
      SDL_CreateWindow(utf8.c_str(), x, y, width, height, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
  if (!window) return nullptr;
  if (mainVideo.window) SDL_SetWindowModalFor(window, mainVideo.window);
  SDL_RaiseWindow(window);
  return new VideoDialogWindow{window};
}

void VideoPlaceDialogWindow(VideoDialogWindow* window, int x, int y, int width, int height) {
  if (!window) return;
  SDL_SetWindowPosition(window->window, x, y);
  SDL_SetWindowSize(window->window, width, height);
}

void VideoPresentDialogWindow(VideoDialogWindow* window, const std::uint32_t* pixels, int width, int height) {
  if (!window || !pixels) return;
  SDL_Surface* target = SDL_GetWindowSurface(window->window);
  if (!target) return;
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels), width, height, 32,
                                                            width * 4, SDL_PIXELFORMAT_XRGB8888);
  if (!picture) return;
  SDL_BlitSurface(picture, nullptr, target, nullptr);
  SDL_FreeSurface(picture);
  SDL_UpdateWindowSurface(window->window);
}

std::uint32_t VideoDialogWindowId(const VideoDialogWindow* window) {
  return window ? SDL_GetWindowID(window->window) : 0;
}

void VideoWarpMouseInDialogWindow(VideoDialogWindow* window, int x, int y) {
  if (window) SDL_WarpMouseInWindow(window->window, x, y);
}

void VideoDestroyDialogWindow(VideoDialogWindow* window) {
  if (!window) return;
  DestroySdlWindow(window->window);
  delete window;
  // The keyboard goes back to the main window, as it does when a modal window
  // closes; without a window manager only an explicit focus brings it back.
  if (mainVideo.window && !IsHidden()) {
    SDL_RaiseWindow(mainVideo.window);
    SDL_SetWindowInputFocus(mainVideo.window);
  }
}

void VideoPresentOverlay(const std::uint32_t* pixels, int x, int y, int width, int height) {
  if (!mainVideo.window || !pixels) return;
  // The overlay's upload stands for the waiting frame's own.
  TakePendingFrame();
  if (frameShown)
    overlayFrame.assign(ShownFrame(), ShownFrame() + kFramePixels);
  else
    overlayFrame.assign(kFramePixels, 0);
  for (int row = 0; row < height; ++row) {
    const int ty = y + row;
    if (ty < 0 || ty >= kScreenHeight) continue;
    for (int col = 0; col < width; ++col) {
      const int tx = x + col;
      if (tx < 0 || tx >= kScreenWidth) continue;
      overlayFrame[static_cast<std::size_t>(ty) * kScreenWidth + tx] =
          pixels[static_cast<std::size_t>(row) * width + col];
    }
  }
  UpdateTexture(overlayFrame.data());
  Draw();
}

void VideoEndOverlay() {
  if (overlayFrame.empty()) return;
  overlayFrame.clear();
  if (frameShown) UpdateTexture(ShownFrame());
  if (mainVideo.window) Draw();
}

bool VideoMainWindowPointToFrame(std::uint32_t windowId, int& x, int& y) {
  if (!mainVideo.window || windowId != mainVideo.windowId) return false;
  // The renderer reports mouse events in the frame's logical coordinates already.
  if (mainVideo.renderer) return true;
  int width = 0, height = 0;
  SDL_GetWindowSize(mainVideo.window, &width, &height);
  const SDL_Rect rect = LetterboxRect(width, height);
  if (rect.w <= 0 || rect.h <= 0) return true;
  x = (x - rect.x) * kScreenWidth / rect.w;
  y = (y - rect.y) * kScreenHeight / rect.h;
  return true;
}
