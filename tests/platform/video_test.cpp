// The main window on SDL (offscreen driver under CTest): events become window
// messages, frames go through the mailbox to the picture, PNG files and hashes.
#include <gtest/gtest.h>
#include <png.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <semaphore>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/video/dialog_windows.h"
#include "platform/video/frame_hash.h"
#include "platform/video/frame_mailbox.h"
#include "platform/video/key_codes.h"
#include "platform/video/png_file.h"
#include "platform/video/vertical_blank.h"
#include "platform/video/video.h"
#include "platform/video/video_window.h"
#include "platform/win/message_queue.h"
#include "tests/platform/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr std::size_t kFramePixels = std::size_t{kScreenWidth} * kScreenHeight;
constexpr UINT kFromWorker = WM_USER + 7;

struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Only the test thread runs the procedure.
std::vector<Received> received;

LRESULT RecordMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_DESTROY) received.push_back({message, wParam, lParam});
  return 0;
}

std::vector<std::uint32_t> Filled(std::uint32_t color) { return std::vector<std::uint32_t>(kFramePixels, color); }

// Every pixel different enough to tell where a picture pixel came from.
std::vector<std::uint32_t> Pattern() {
  std::vector<std::uint32_t> frame(kFramePixels);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      frame[static_cast<std::size_t>(y) * kScreenWidth + x] =
          static_cast<std::uint32_t>((x & 0xFF) << 16 | (y & 0xFF) << 8 | (x >> 8) << 4 | (y >> 8) | 0x08);
  return frame;
}

void SubmitFromWorker(const std::vector<std::vector<std::uint32_t>>& frames) {
  std::thread worker([&] {
    for (const auto& frame : frames) VideoSubmitFrame(frame.data());
  });
  worker.join();
}

std::size_t QueuedUserEvents() {
  return static_cast<std::size_t>(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_LASTEVENT));
}

class VideoWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    received.clear();
    std::string error;
    if (!VideoInit(error)) GTEST_SKIP() << "SDL video does not start on this machine: " << error;
    m_started = true;
    ChooseRenderer();
    m_target = CreateWindowHandle(RecordMessage, nullptr);
    if (!VideoCreateWindow(m_target, "video test", kScreenWidth, kScreenHeight, error))
      GTEST_SKIP() << "SDL cannot create a window on this machine: " << error;
    // The mailbox outlives a window: a frame that a device test of the same
    // process showed would otherwise count as this test's.
    VideoPresentPending();
  }

  void TearDown() override {
    VideoDestroyWindow();
    if (m_target) DestroyWindow(m_target);
    if (m_started) VideoQuit();
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, nullptr);
  }

  virtual void ChooseRenderer() {}

  // Shows the window and reads its SDL id off the shown event, then lets
  // every message that produced arrive.
  Uint32 ShowWindow() {
    VideoShowWindow();
    SDL_PumpEvents();
    SDL_Event shown{};
    Uint32 id = 0;
    if (SDL_PeepEvents(&shown, 1, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) == 1) id = shown.window.windowID;
    Drain();
    return id;
  }

  // SDL events to messages, then the messages through the procedure.
  std::vector<Received> Drain() {
    VideoPumpEvents();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    std::vector<Received> got;
    got.swap(received);
    return got;
  }

  HWND m_target = nullptr;
  bool m_started = false;
};

// ---- becoming active ----

TEST_F(VideoWindowTest, ShownWindowReportsItselfActiveOnce) {
  VideoShowWindow();
  std::vector<Received> got = Drain();
  int activations = 0;
  for (const Received& r : got)
    if (r.message == WM_ACTIVATEAPP) {
      EXPECT_EQ(r.wParam, 1u);
      ++activations;
    }
  EXPECT_EQ(activations, 1) << "with no window manager nothing else would make the game run";
  VideoShowWindow();
  for (const Received& r : Drain()) EXPECT_NE(r.message, WM_ACTIVATEAPP) << "only once per window";
}

// ---- SDL events to window messages ----

struct EventCase {
  const char* name;
  SDL_Event (*make)(Uint32 windowId);
  UINT message;  // 0: nothing may arrive
  WPARAM wParam;
  LPARAM lParam;
};

SDL_Event Quit(Uint32) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  return e;
}

template <SDL_WindowEventID kEvent, int kData1 = 0, int kData2 = 0>
SDL_Event Window(Uint32 windowId) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = windowId;
  e.window.event = kEvent;
  e.window.data1 = kData1;
  e.window.data2 = kData2;
  return e;
}

SDL_Event CloseOtherWindow(Uint32 windowId) { return Window<SDL_WINDOWEVENT_CLOSE>(windowId + 100); }

template <Uint32 kType, SDL_Keycode kKey, SDL_Scancode kScan = SDL_SCANCODE_UNKNOWN, int kRepeat = 0>
SDL_Event Key(Uint32 windowId) {
  SDL_Event e{};
  e.type = kType;
  e.key.windowID = windowId;
  e.key.state = kType == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = kRepeat;
  e.key.keysym.sym = kKey;
  e.key.keysym.scancode = kScan;
  return e;
}

constexpr LPARAM kPressed = 0x00000001;
constexpr LPARAM kRepeated = 0x40000001;
constexpr LPARAM kReleased = 0xC0000001;

const EventCase kEventCases[] = {
    {"quit", Quit, WM_CLOSE, 0, 0},
    {"close button", Window<SDL_WINDOWEVENT_CLOSE>, WM_CLOSE, 0, 0},
    {"close of another window", CloseOtherWindow, 0, 0, 0},
    {"focus lost", Window<SDL_WINDOWEVENT_FOCUS_LOST>, WM_ACTIVATEAPP, 0, 0},
    {"focus gained", Window<SDL_WINDOWEVENT_FOCUS_GAINED>, WM_ACTIVATEAPP, 1, 0},
    {"moved", Window<SDL_WINDOWEVENT_MOVED, -8, 30>, WM_MOVE, 0, 0x001EFFF8},
    {"resized", Window<SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600>, WM_SIZE, SIZE_RESTORED, 0x02580320},
    {"escape", Key<SDL_KEYDOWN, SDLK_ESCAPE>, WM_KEYDOWN, VK_ESCAPE, kPressed},
    {"escape released", Key<SDL_KEYUP, SDLK_ESCAPE>, WM_KEYUP, VK_ESCAPE, kReleased},
    {"return held", Key<SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, 1>, WM_KEYDOWN, VK_RETURN, kRepeated},
    {"keypad enter", Key<SDL_KEYDOWN, SDLK_KP_ENTER>, WM_KEYDOWN, VK_RETURN, kPressed},
    {"space", Key<SDL_KEYDOWN, SDLK_SPACE>, WM_KEYDOWN, VK_SPACE, kPressed},
    {"letter", Key<SDL_KEYDOWN, SDLK_z>, WM_KEYDOWN, 'Z', kPressed},
    {"letter on a non-Latin layout", Key<SDL_KEYDOWN, 0x0444, SDL_SCANCODE_A>, WM_KEYDOWN, 'A', kPressed},
    {"digit", Key<SDL_KEYDOWN, SDLK_0>, WM_KEYDOWN, '0', kPressed},
    {"left", Key<SDL_KEYDOWN, SDLK_LEFT>, WM_KEYDOWN, 0x25, kPressed},
    {"up", Key<SDL_KEYDOWN, SDLK_UP>, WM_KEYDOWN, 0x26, kPressed},
    {"right", Key<SDL_KEYDOWN, SDLK_RIGHT>, WM_KEYDOWN, 0x27, kPressed},
    {"down released", Key<SDL_KEYUP, SDLK_DOWN>, WM_KEYUP, 0x28, kReleased},
    {"F1", Key<SDL_KEYDOWN, SDLK_F1>, WM_KEYDOWN, 0x70, kPressed},
    {"F12", Key<SDL_KEYDOWN, SDLK_F12>, WM_KEYDOWN, 0x7B, kPressed},
    {"right shift", Key<SDL_KEYDOWN, SDLK_RSHIFT>, WM_KEYDOWN, 0x10, kPressed},
    {"left control", Key<SDL_KEYDOWN, SDLK_LCTRL>, WM_KEYDOWN, 0x11, kPressed},
    {"a key without a code", Key<SDL_KEYDOWN, SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY>, 0, 0, 0},
};

TEST_F(VideoWindowTest, SdlEventsBecomeOneMessageEach) {
  const Uint32 id = ShowWindow();
  ASSERT_NE(id, 0u) << "showing the window posts SDL's shown event";
  for (const EventCase& c : kEventCases) {
    SCOPED_TRACE(c.name);
    SDL_Event event = c.make(id);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    const std::vector<Received> got = Drain();
    if (c.message == 0) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, c.message);
    EXPECT_EQ(got[0].wParam, c.wParam);
    EXPECT_EQ(got[0].lParam, c.lParam);
  }
}

TEST_F(VideoWindowTest, EventTakenByTheWaitIsStillDelivered) {
  const Uint32 id = ShowWindow();
  SDL_Event close = Window<SDL_WINDOWEVENT_CLOSE>(id);
  ASSERT_EQ(SDL_PushEvent(&close), 1);
  VideoWaitEvents();
  const std::vector<Received> got = Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_CLOSE);
}

// ---- the frame mailbox ----

// Drawn by SDL's software renderer, whose picture is the window surface.
class VideoPictureTest : public VideoWindowTest {
 protected:
  void ChooseRenderer() override { SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software"); }

  void SetUp() override {
    VideoWindowTest::SetUp();
    if (IsSkipped()) return;
    m_id = ShowWindow();
    SDL_Window* window = SDL_GetWindowFromID(m_id);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(SDL_GetRenderer(window), nullptr) << "SDL's software renderer is always there";
  }

  // The window surface once the size is settled (a resize replaces it).
  SDL_Surface* Picture() {
    SDL_Surface* surface = SDL_GetWindowSurface(SDL_GetWindowFromID(m_id));
    EXPECT_NE(surface, nullptr);
    if (surface) {
      EXPECT_EQ(surface->format->format, SDL_PIXELFORMAT_XRGB8888);
    }
    return surface;
  }

  static std::uint32_t At(SDL_Surface* surface, int x, int y) {
    const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
    return reinterpret_cast<const std::uint32_t*>(row)[x] & 0x00FFFFFF;
  }

  Uint32 m_id = 0;
};

TEST_F(VideoPictureTest, SubmittedFrameIsPresentedOnce) {
  EXPECT_FALSE(VideoPresentPending()) << "nothing submitted yet";
  const auto frame = Filled(0x00336699);
  SubmitFromWorker({frame});
  EXPECT_TRUE(VideoPresentPending());
  EXPECT_FALSE(VideoPresentPending()) << "a frame is shown once";
  SubmitFromWorker({frame, Filled(0x00FFFFFF), frame});
  EXPECT_TRUE(VideoPresentPending());
  EXPECT_FALSE(VideoPresentPending()) << "frames not yet shown are replaced, not queued";
}

TEST_F(VideoPictureTest, FrameIsScaledNearestAndLetterboxed) {
  VideoSetClientSize(1280, 720);
  Drain();
  const auto frame = Pattern();
  SubmitFromWorker({frame});
  ASSERT_TRUE(VideoPresentPending());
  SDL_Surface* picture = Picture();
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(picture->w, 1280);
  ASSERT_EQ(picture->h, 720);
  // 1.5 times: 960 x 720 between bars of 160. Each point lies well inside the
  // output pixels of its source pixel.
  struct Point {
    int outX, outY, srcX, srcY;
  };
  const Point points[] = {{160, 0, 0, 0},
                          {1119, 719, 639, 479},
                          {1119, 0, 639, 0},
                          {160, 719, 0, 479},
                          {160 + 3 * 100, 3 * 50, 200, 100},
                          {160 + 3 * 211, 3 * 173, 422, 346}};
  for (const Point& p : points) {
    SCOPED_TRACE(testing::Message() << "picture " << p.outX << "," << p.outY);
    EXPECT_EQ(At(picture, p.outX, p.outY), frame[static_cast<std::size_t>(p.srcY) * kScreenWidth + p.srcX]);
  }
  for (const int x : {0, 159, 1120, 1279}) EXPECT_EQ(At(picture, x, 360), 0u) << "bar at " << x;
}

TEST_F(VideoPictureTest, NewestFrameIsShown) {
  SubmitFromWorker({Filled(0x00FF0000), Filled(0x0000FF00)});
  ASSERT_TRUE(VideoPresentPending());
  SDL_Surface* picture = Picture();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(At(picture, 320, 240), 0x0000FF00u);
}

TEST_F(VideoPictureTest, ExposedWindowGetsTheLastFrameAgain) {
  SubmitFromWorker({Filled(0x00123456)});
  ASSERT_TRUE(VideoPresentPending());
  SDL_Surface* picture = Picture();
  ASSERT_NE(picture, nullptr);
  SDL_FillRect(picture, nullptr, 0x00FFFFFF);  // as if something covered it
  SDL_Event exposed = Window<SDL_WINDOWEVENT_EXPOSED>(m_id);
  ASSERT_EQ(SDL_PushEvent(&exposed), 1);
  Drain();
  EXPECT_FALSE(VideoPresentPending()) << "no new frame, only a redraw";
  EXPECT_EQ(At(picture, 320, 240), 0x00123456u);
}

// What the frame observer saw, on the submitting thread.
std::vector<std::uint64_t> observedHashes;
void RecordObservedFrame(const std::uint32_t* pixels) {
  observedHashes.push_back(HashFrame(pixels, kScreenWidth, kScreenHeight));
}

TEST_F(VideoPictureTest, FrameWrittenIntoTheMailboxIsObservedShownAndCopied) {
  observedHashes.clear();
  VideoSetFrameObserver(RecordObservedFrame);
  const auto frame = Pattern();
  std::thread worker([&] {
    VideoSubmitFrameWith([&](std::vector<std::uint32_t>& out) { out = frame; });
    // A producer that leaves the buffer short gets black for the rest.
    VideoSubmitFrameWith([](std::vector<std::uint32_t>& out) { out.assign(2, 0x00ABCDEF); });
  });
  worker.join();
  VideoSetFrameObserver(nullptr);
  auto shortFrame = Filled(0);
  shortFrame[0] = shortFrame[1] = 0x00ABCDEF;
  EXPECT_EQ(observedHashes, (std::vector<std::uint64_t>{HashFrame(frame.data(), kScreenWidth, kScreenHeight),
                                                        HashFrame(shortFrame.data(), kScreenWidth, kScreenHeight)}));
  std::vector<std::uint32_t> copy;
  VideoCopyLatestFrame(copy);
  EXPECT_EQ(copy, shortFrame);
  ASSERT_TRUE(VideoPresentPending());
  EXPECT_FALSE(VideoPresentPending()) << "one frame waiting, however it was written";
  SDL_Surface* picture = Picture();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(At(picture, 1, 0), 0x00ABCDEFu);
  EXPECT_EQ(At(picture, 2, 0), 0u);
}

// An observer that reads on after it returns: the next frame is not written
// until its `finished` has returned.
std::counting_semaphore<4> observerDone{0};
std::atomic<int> finishedCalls{0};
void ObserveAndReadOn(const std::uint32_t*) {}
void FinishReading() {
  ++finishedCalls;
  observerDone.acquire();
}

TEST_F(VideoPictureTest, AnObserverReadingOnHoldsTheNextFrameUntilItHasFinished) {
  finishedCalls = 0;
  VideoSetFrameObserver(ObserveAndReadOn, FinishReading);
  std::atomic<bool> secondWritten{false};
  observerDone.release();  // nothing is being read before the first frame
  std::thread worker([&] {
    VideoSubmitFrameWith([](std::vector<std::uint32_t>& out) { out.assign(kFramePixels, 1); });
    VideoSubmitFrameWith([&](std::vector<std::uint32_t>& out) {
      secondWritten = true;
      out.assign(kFramePixels, 2);
    });
  });
  // The second frame waits in `finished` until the first is read.
  while (finishedCalls.load() < 2) std::this_thread::yield();
  EXPECT_FALSE(secondWritten.load());
  observerDone.release();
  worker.join();
  VideoSetFrameObserver(nullptr);
  EXPECT_TRUE(secondWritten.load());
  std::vector<std::uint32_t> copy;
  VideoCopyLatestFrame(copy);
  EXPECT_EQ(copy, Filled(2));
}

// The main thread presents while the worker writes frames: the window ends on
// the last one, and each frame is read whole (the race detector watches).
TEST_F(VideoPictureTest, FramesWrittenWhileTheWindowPresentsEndOnTheLast) {
  constexpr std::uint32_t kFrames = 200;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (std::uint32_t k = 1; k <= kFrames; ++k)
      VideoSubmitFrameWith([k](std::vector<std::uint32_t>& out) { out.assign(kFramePixels, k); });
    done = true;
  });
  std::vector<std::uint32_t> copy;
  while (!done) {
    VideoPresentPending();
    VideoCopyLatestFrame(copy);
    // Before the first, the mailbox still holds an earlier test's frame.
    if (copy.empty() || copy[0] < 1 || copy[0] > kFrames) continue;
    const bool whole = std::all_of(copy.begin(), copy.end(), [&](std::uint32_t p) { return p == copy[0]; });
    if (!whole) ADD_FAILURE() << "a frame read while it was written";
  }
  worker.join();
  VideoPresentPending();
  SDL_Surface* picture = Picture();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(At(picture, 0, 0), kFrames);
  EXPECT_EQ(At(picture, 639, 479), kFrames);
}

// Runs `meanwhile` on this thread while a worker is inside the writing of a
// frame of `colour`, then lets the worker finish it.
void WhileWriting(std::uint32_t colour, const std::function<void()>& meanwhile) {
  std::binary_semaphore writing{0}, finish{0};
  std::thread worker([&] {
    VideoSubmitFrameWith([&](std::vector<std::uint32_t>& out) {
      writing.release();
      finish.acquire();
      out.assign(kFramePixels, colour);
    });
  });
  writing.acquire();
  meanwhile();
  finish.release();
  worker.join();
}

// The window and a copy wait for no frame being written: it goes into the
// buffer the window does not hold, over a frame not yet shown if need be.
TEST_F(VideoPictureTest, AFrameBeingWrittenHoldsUpNeitherTheWindowNorACopy) {
  SubmitFromWorker({Filled(1)});
  ASSERT_TRUE(VideoPresentPending());
  std::vector<std::uint32_t> copy;
  WhileWriting(2, [&] {
    EXPECT_FALSE(VideoPresentPending()) << "nothing else waits";
    VideoCopyLatestFrame(copy);
  });
  EXPECT_EQ(copy, Filled(1));
  ASSERT_TRUE(VideoPresentPending());
  SubmitFromWorker({Filled(3)});
  WhileWriting(4, [&] {
    EXPECT_FALSE(VideoPresentPending()) << "the frame not yet shown is being written over";
    VideoCopyLatestFrame(copy);
  });
  EXPECT_EQ(copy, Filled(2)) << "the frame on display stands for the newest meanwhile";
  ASSERT_TRUE(VideoPresentPending());
  EXPECT_FALSE(VideoPresentPending());
  SDL_Surface* picture = Picture();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(At(picture, 320, 240), 4u);
}

// A dialog over the game in full screen: drawn over the newest frame, even one
// not shown yet, and gone again with the frame alone.
TEST_F(VideoPictureTest, OverlayLiesOverTheNewestFrameUntilItEnds) {
  SubmitFromWorker({Filled(0x00112233)});
  ASSERT_TRUE(VideoPresentPending());
  SubmitFromWorker({Filled(0x00445566)});
  const std::vector<std::uint32_t> box(4 * 3, 0x00FF00FF);
  VideoPresentOverlay(box.data(), 638, 10, 4, 3);  // clipped on the right
  SDL_Surface* picture = Picture();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(At(picture, 639, 12), 0x00FF00FFu);
  EXPECT_EQ(At(picture, 637, 12), 0x00445566u);
  EXPECT_EQ(At(picture, 639, 13), 0x00445566u);
  EXPECT_FALSE(VideoPresentPending()) << "the overlay took the waiting frame";
  VideoEndOverlay();
  EXPECT_EQ(At(picture, 639, 12), 0x00445566u);
}

// The display's refresh as the test sets it.
std::int64_t testRefresh = 0;
std::int64_t TestRefresh() { return testRefresh; }

// Frames that run back to back: the window takes one per display refresh,
// the newest waiting for the next one while the producer goes on.
TEST_F(VideoPictureTest, OneFramePerRefreshLeavesTheNewestWaitingForTheNext) {
  struct Paced {
    Paced() {
      testRefresh = 0;
      VideoSetDisplayRefreshForTesting(TestRefresh);
      VideoSetOneFramePerRefresh(true);
    }
    ~Paced() {
      VideoSetOneFramePerRefresh(false);
      VideoSetDisplayRefreshForTesting(nullptr);
    }
  } paced;
  struct Step {
    std::int64_t refresh;
    std::uint32_t submitted;  // 0: none
    bool shown;
    std::uint32_t picture;
  };
  const Step steps[] = {
      {0, 1, true, 1},  {0, 2, false, 1}, {0, 3, false, 1}, {1, 0, true, 3},
      {1, 0, false, 3}, {4, 0, false, 3}, {4, 5, true, 5},  {4, 6, false, 5},
  };
  std::vector<std::uint32_t> copy;
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "refresh " << step.refresh << ", frame " << step.submitted);
    testRefresh = step.refresh;
    if (step.submitted) SubmitFromWorker({Filled(step.submitted)});
    EXPECT_EQ(VideoPresentPending(), step.shown);
    SDL_Surface* picture = Picture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(At(picture, 320, 240), step.picture);
    VideoCopyLatestFrame(copy);
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(copy[0], step.submitted ? step.submitted : step.picture) << "the newest frame is the submitted one";
  }
}

// ---- the renderer a driver gets ----

TEST(VideoDriverKind, OnlyDriversWithoutADisplayAreHeadless) {
  struct Case {
    const char* driver;
    bool headless;
  };
  const Case cases[] = {
      {"offscreen", true},  {"dummy", true},       {"x11", false}, {"wayland", false}, {"kmsdrm", false},
      {"Offscreen", false}, {"offscreenx", false}, {"", false},    {nullptr, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsHeadlessVideoDriver(c.driver), c.headless) << (c.driver ? c.driver : "null");
}

bool HeadlessRun() { return IsHeadlessVideoDriver(SDL_GetCurrentVideoDriver()); }

// Nobody sees the picture of a display-less driver unless it is read back:
// nothing is drawn and SDL makes no renderer, and no frame is written unless
// an observer looks at it. A picture read back is drawn with the software
// renderer.
void IgnoreObservedFrame(const std::uint32_t*) {}

TEST_F(VideoWindowTest, AHeadlessDriverDrawsOnlyAPictureThatIsRead) {
  if (!HeadlessRun()) GTEST_SKIP() << "a driver with a display keeps an accelerated renderer";
  const std::string saveFrames = SDL_strcmp(SDL_GetCurrentVideoDriver(), "dummy") == 0
                                     ? "SDL_VIDEO_DUMMY_SAVE_FRAMES"
                                     : "SDL_VIDEO_OFFSCREEN_SAVE_FRAMES";
  struct Case {
    const char* name;
    const char* renderDriver;  // null: none named
    bool savesFrames;
    bool observed;
    bool drawn;
  };
  const Case cases[] = {
      {"nobody reads it", nullptr, false, false, false},
      {"nobody reads it, an observer looks", nullptr, false, true, false},
      {"read from the renderer named", "software", false, false, true},
      {"saved to files by SDL", nullptr, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoDestroyWindow();
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, c.renderDriver);
    std::string error;
    {
      // Only while the window is made: a frame shown would be saved.
      std::optional<ScopedEnv> saving;
      if (c.savesFrames) saving.emplace(saveFrames.c_str(), "1");
      ASSERT_TRUE(VideoCreateWindow(m_target, "headless", kScreenWidth, kScreenHeight, error)) << error;
    }
    SDL_Renderer* renderer = SDL_GetRenderer(SDL_GetWindowFromID(ShowWindow()));
    VideoSetFrameObserver(c.observed ? IgnoreObservedFrame : nullptr);
    bool written = false;
    std::thread worker([&] { VideoSubmitFrameWith([&](std::vector<std::uint32_t>&) { written = true; }); });
    worker.join();
    VideoSetFrameObserver(nullptr);
    const bool kept = c.drawn || c.observed;
    EXPECT_EQ(written, kept);
    EXPECT_EQ(VideoPresentPending(), kept) << "the window takes a frame written, drawn or not";
    ASSERT_EQ(renderer != nullptr, c.drawn);
    if (!renderer) continue;
    SDL_RendererInfo info{};
    ASSERT_EQ(SDL_GetRendererInfo(renderer, &info), 0);
    EXPECT_STREQ(info.name, "software");
    EXPECT_NE(info.flags & SDL_RENDERER_SOFTWARE, 0u);
  }
}

// The lines of this process's memory map naming a GL, EGL or GL driver
// library (SDL's own small libwayland-egl link is no GL).
std::string GlLibrariesMapped() {
  const char* const kGlNames[] = {"/libGL", "/libEGL", "_dri.so", "/libLLVM", "/libgallium"};
  std::string found;
  std::istringstream maps(ReadText("/proc/self/maps"));
  for (std::string line; std::getline(maps, line);)
    for (const char* name : kGlNames)
      if (line.find(name) != std::string::npos) found += line + "\n";
  return found;
}

// A whole showing of a frame, in a fresh process: nothing another test
// loaded can be mistaken for this one's.
[[noreturn]] void ShowAFrameAndExitWithoutGl() {
  std::string error;
  if (!VideoInit(error)) std::exit(2);
  const HWND target = CreateWindowHandle(RecordMessage, nullptr);
  if (!VideoCreateWindow(target, "no GL", kScreenWidth, kScreenHeight, error)) std::exit(3);
  VideoShowWindow();
  VideoPumpEvents();
  // Looked at, so that the frame takes the whole way to the window.
  VideoSetFrameObserver(IgnoreObservedFrame);
  const auto frame = Pattern();
  VideoSubmitFrame(frame.data());
  if (!VideoPresentPending()) std::exit(4);
  VideoSetClientSize(1280, 720);
  VideoPumpEvents();
  VideoPresentPending();
  const std::string mapped = GlLibrariesMapped();
  std::fputs(mapped.c_str(), stderr);
  VideoQuit();
  std::exit(mapped.empty() ? 0 : 1);
}

TEST(VideoHeadless, ShowingFramesLoadsNoGlLibrary) {
  if (!IsHeadlessVideoDriver(std::getenv("SDL_VIDEODRIVER")))
    GTEST_SKIP() << "only a display-less driver goes without GL";
  // The leak-checking run loads the GL driver first for the one test that
  // draws with it, so it is mapped whatever the video layer does.
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload && *preload) GTEST_SKIP() << "libraries are preloaded into this run: " << preload;
  EXPECT_EXIT(ShowAFrameAndExitWithoutGl(), ::testing::ExitedWithCode(0), "");
}

// What a window of the given client size shows of `frame`, read back from
// its renderer of the kind named. Empty when no window or no renderer of that
// kind could be had.
std::vector<std::uint32_t> ShownPicture(const char* renderDriver, int width, int height,
                                        const std::vector<std::uint32_t>& frame) {
  std::vector<std::uint32_t> picture;
  std::string error;
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, renderDriver);
  const HWND target = CreateWindowHandle(RecordMessage, nullptr);
  if (VideoInit(error) && VideoCreateWindow(target, "picture", width, height, error)) {
    VideoShowWindow();
    SDL_PumpEvents();
    SDL_Event shown{};
    SDL_PeepEvents(&shown, 1, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    VideoPumpEvents();
    VideoPresentPending();  // a frame left by an earlier test
    SubmitFromWorker({frame});
    SDL_Renderer* renderer = SDL_GetRenderer(SDL_GetWindowFromID(shown.window.windowID));
    SDL_RendererInfo info{};
    if (VideoPresentPending() && renderer && SDL_GetRendererInfo(renderer, &info) == 0 &&
        SDL_strcmp(info.name, renderDriver) == 0) {
      // The whole output, bars included, not only the scaled frame.
      SDL_RenderSetLogicalSize(renderer, 0, 0);
      picture.resize(static_cast<std::size_t>(width) * height);
      if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_XRGB8888, picture.data(), width * 4) != 0)
        picture.clear();
      for (std::uint32_t& p : picture) p &= 0x00FFFFFF;
    }
  }
  VideoQuit();
  DestroyWindow(target);
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, nullptr);
  received.clear();
  return picture;
}

// The accelerated renderer a display-less driver used to get is the
// reference for the software one it draws a picture read back with: the same
// picture at the window's own size and at whole multiples, bars included.
// Between whole multiples the two round a nearest pick differently at some
// rows and columns; VideoPictureTest pins those scales at points well inside
// a pixel.
TEST(VideoHeadless, TheSoftwarePictureEqualsTheAcceleratedOne) {
  if (!IsHeadlessVideoDriver(std::getenv("SDL_VIDEODRIVER")))
    GTEST_SKIP() << "a driver with a display keeps an accelerated renderer";
  const char* accelerated = nullptr;
  for (int i = 0; i < SDL_GetNumRenderDrivers() && !accelerated; ++i) {
    SDL_RendererInfo info{};
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && (info.flags & SDL_RENDERER_ACCELERATED)) accelerated = info.name;
  }
  if (!accelerated) GTEST_SKIP() << "SDL has no accelerated renderer here";
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{640, 480}, {1280, 960}, {1920, 1440}, {641, 480}, {640, 483}, {1403, 960}, {1280, 1001}};
  const auto frame = Pattern();
  for (const Size& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    const auto reference = ShownPicture(accelerated, size.width, size.height, frame);
    if (reference.empty()) GTEST_SKIP() << accelerated << " does not draw on this machine";
    const std::size_t centre = static_cast<std::size_t>(size.height / 2) * size.width + size.width / 2;
    ASSERT_NE(reference[centre], 0u) << "the frame was drawn";
    const auto shown = ShownPicture("software", size.width, size.height, frame);
    ASSERT_EQ(shown.size(), reference.size());
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (shown[i] != reference[i] && differing++ == 0) first = i;
    EXPECT_EQ(differing, 0u) << "first at " << first % size.width << "," << first / size.width << ": " << std::hex
                             << shown[first] << " against " << reference[first];
  }
}

// ---- waking the main thread ----

TEST_F(VideoWindowTest, MessageFromAnotherThreadEndsTheWait) {
  VideoInstallMessageWake();
  Drain();
  ASSERT_EQ(QueuedUserEvents(), 0u);
  const HWND target = m_target;
  std::thread worker([target] {
    for (int i = 0; i < 1000; ++i) PostMessageA(target, kFromWorker, static_cast<WPARAM>(i), 0);
  });
  worker.join();
  // Checked first so that a missing wake-up fails here instead of hanging.
  ASSERT_EQ(QueuedUserEvents(), 1u) << "one wake-up however many messages came";
  VideoWaitEvents();
  EXPECT_EQ(Drain().size(), 1000u);

  // The wait used the wake-up up; the next message needs a new one.
  std::thread again([target] { PostMessageA(target, kFromWorker, 0, 0); });
  again.join();
  ASSERT_EQ(QueuedUserEvents(), 1u) << "a later message wakes the next wait too";
  VideoWaitEvents();
  EXPECT_EQ(Drain().size(), 1u);
}

TEST_F(VideoPictureTest, SubmittedFrameEndsTheWait) {
  Drain();
  ASSERT_EQ(QueuedUserEvents(), 0u);
  SubmitFromWorker({Filled(0)});
  ASSERT_EQ(QueuedUserEvents(), 1u) << "a frame must wake a waiting main thread";
  VideoWaitEvents();
  EXPECT_TRUE(VideoPresentPending());
}

// ---- window state ----

TEST_F(VideoPictureTest, FullscreenFillsTheDesktopAndComesBack) {
  ShowWindow();
  int desktopWidth = 0, desktopHeight = 0;
  VideoGetDesktopSize(desktopWidth, desktopHeight);
  EXPECT_GT(desktopWidth, 0);
  EXPECT_GT(desktopHeight, 0);
  VideoSetFullscreen(true);
  EXPECT_TRUE(VideoIsFullscreen());
  SubmitFromWorker({Filled(0x00010203)});
  EXPECT_TRUE(VideoPresentPending()) << "the picture is scaled, no mode is changed";
  VideoSetFullscreen(false);
  EXPECT_FALSE(VideoIsFullscreen());
  int width = 0, height = 0;
  VideoGetClientSize(width, height);
  EXPECT_EQ(width, kScreenWidth);
  EXPECT_EQ(height, kScreenHeight);
}

TEST_F(VideoWindowTest, PositionAndSizeRoundTrip) {
  VideoSetPosition(40, 70);  // while hidden, as a stored placement is applied
  VideoSetClientSize(800, 600);
  ShowWindow();
  int x = 0, y = 0, width = 0, height = 0;
  VideoGetPosition(x, y);
  VideoGetClientSize(width, height);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 70);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
  EXPECT_FALSE(VideoIsMinimized());
}

TEST(VideoWithoutWindow, CallsAreHarmless) {
  std::string error;
  EXPECT_FALSE(VideoCreateWindow(nullptr, "x", 10, 10, error)) << "video is not started";
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(VideoPresentPending());
  VideoPumpEvents();
  int width = -1, height = -1;
  VideoGetClientSize(width, height);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
}

// ---- PNG files ----

std::vector<std::uint32_t> ReadPng(const std::string& path, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  std::vector<std::uint32_t> pixels(rgb.size() / 3);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = std::uint32_t{rgb[i * 3]} << 16 | std::uint32_t{rgb[i * 3 + 1]} << 8 | rgb[i * 3 + 2];
  return pixels;
}

TEST(WritePng, PixelsReadBackTheSame) {
  ScopedGameFolder folder;
  struct Picture {
    int width, height;
    std::vector<std::uint32_t> pixels;
  };
  const Picture pictures[] = {
      {3, 2, {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00000000, 0x00FFFFFF, 0x00123456}},
      {kScreenWidth, kScreenHeight, Pattern()},
  };
  for (const Picture& p : pictures) {
    SCOPED_TRACE(testing::Message() << p.width << " x " << p.height);
    const std::string path = folder.File("shot.png");
    std::string error;
    ASSERT_TRUE(WritePng(path, p.pixels.data(), p.width, p.height, error)) << error;
    int width = 0, height = 0;
    EXPECT_EQ(ReadPng(path, width, height), p.pixels);
    EXPECT_EQ(width, p.width);
    EXPECT_EQ(height, p.height);
  }
  EXPECT_FALSE(Exists(folder.File("shot.png.partial")));
}

TEST(WritePng, HighByteOfAPixelIsIgnored) {
  ScopedGameFolder folder;
  const std::uint32_t pixel = 0xFF102030;
  std::string error;
  ASSERT_TRUE(WritePng(folder.File("a.png"), &pixel, 1, 1, error)) << error;
  int width = 0, height = 0;
  EXPECT_EQ(ReadPng(folder.File("a.png"), width, height), std::vector<std::uint32_t>{0x00102030});
}

TEST(WritePng, FailsWithAReasonAndLeavesNothingBehind) {
  ScopedGameFolder folder;
  const auto frame = Filled(0x00808080);
  std::filesystem::create_directory(folder.File("taken"));
  struct FailCase {
    std::string path;
    int width, height;
  };
  const FailCase cases[] = {
      {folder.File("missing/shot.png"), kScreenWidth, kScreenHeight},
      {folder.File("taken"), kScreenWidth, kScreenHeight},  // a folder is in the way
      {folder.File("empty.png"), 0, kScreenHeight},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_FALSE(WritePng(c.path, frame.data(), c.width, c.height, error));
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_FALSE(Exists(c.path + ".partial"));
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder.File("taken")));
  EXPECT_FALSE(Exists(folder.File("empty.png")));
}

// ---- frame hashes ----

TEST(HashFrame, MatchesXxh3OverLittleEndianPixels) {
  const std::uint32_t three[] = {0x00FF8040, 0x00000001, 0x00ABCDEF};
  const std::uint32_t one = 0x61;
  EXPECT_EQ(HashFrame(three, 3, 1), 0x4e237b339ff5d270ull);
  EXPECT_EQ(HashFrame(three, 1, 3), 0x4e237b339ff5d270ull) << "only the pixels count";
  EXPECT_EQ(HashFrame(&one, 1, 1), 0x6b487791eb719ad8ull);
  EXPECT_EQ(HashFrame(nullptr, 0, 0), 0x2d06800538d394c2ull) << "no pixels: the hash of no bytes";
}

// Long inputs take the vector code the machine offers; the values are the
// library's portable ones.
TEST(HashFrame, AWholeFrameHashesAsOnEveryMachine) {
  const auto frame = Pattern();
  EXPECT_EQ(HashFrame(frame.data(), kScreenWidth, kScreenHeight), 0xa4217c35a44f23f4ull);
  EXPECT_EQ(HashFrame(frame.data(), 1001, 1), 0x9ad8295b5c23914dull);
}

TEST(HashFrame, OnePixelChangesTheHash) {
  const auto frame = Pattern();
  const std::uint64_t base = HashFrame(frame.data(), kScreenWidth, kScreenHeight);
  for (const std::size_t at : {std::size_t{0}, kFramePixels / 2 + 17, kFramePixels - 1}) {
    auto changed = frame;
    changed[at] ^= 0x00000100;
    EXPECT_NE(HashFrame(changed.data(), kScreenWidth, kScreenHeight), base) << "pixel " << at;
  }
  auto swapped = frame;
  std::swap(swapped[5], swapped[6]);
  EXPECT_NE(HashFrame(swapped.data(), kScreenWidth, kScreenHeight), base) << "order counts";
}

}  // namespace
