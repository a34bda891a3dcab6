// Starting and releasing both back ends, render to buffer, the end of a
// Direct3D frame, the draw state and the texture-size rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/timing.h"
#include "gfx/device.h"
#include "gfx/frame_pacing.h"
#include "gfx/surface_create.h"
#include "platform/win/message_box.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

// Gives a test its own game folder, two open logs and fresh timing and pacing state, then lets it
// start a back end and check what the start left behind. The results are read from global records
// and contexts such as BackBuffer, lpDTCon and g_PixelFormat, and from the text of the logs. A
// test therefore has to start a back end before it touches a record's lpDT or lpDDS. TearDown
// stops the back end, so a failed assertion in one test does not leave a device behind for the
// next.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The logs are opened before any back end starts, because several tests compare the whole text
    // of one log with the other and a start already writes to both.
    ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
    ErrorLogInit(1, "EC_Game.txt");
    SetAutomationAnswers({});  // a box would be written to stderr, never shown
    // Timing and pacing are global state that outlives a test, and DDEndFrame is called with a
    // rate of 60 here, so frames ended by an earlier test must not count.
    ResetTimingState();
    ResetFramePacing();
  }
  void TearDown() override {
    // The order matters: the back end goes while the error log is still set up, and the folder
    // member outlives both because a fixture's destructor runs after TearDown.
    StopTestBackEnd();
    ErrorLogInit(0, "EC_Game.txt");
  }

  std::string ReportLog() const { return ReadText(folder.File("Report_Game.txt")); }
  // Both logs start empty again.
  void FreshLogs() {
    ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
    // The old file is deleted before the log is set up again, so that comparing the two whole logs
    // covers the lines of one table case and not those of the cases before it.
    std::remove(folder.File("EC_Game.txt").c_str());
    ErrorLogInit(1, "EC_Game.txt");
  }
  std::string ErrorLog() const {
    // An absent file reads as an empty log, which is the state right after FreshLogs has removed
    // it.
    return Exists(folder.File("EC_Game.txt")) ? ReadText(folder.File("EC_Game.txt")) : "";
  }

  // A start with test switches set after the usual reset.
  static bool StartWithSwitches(const TestBackEnd& mode, int vsync, const std::function<void()>& switches) {
    // Table tests call this several times without a TearDown in between, so what the previous case
    // created is released here, before the test doubles and the surface tables are reset.
    DDReleaseAll();
    D3D9TestReset();
    DDrawTestReset();
    ResetSurfaceTables();
    // The switches go between the resets, which would undo them, and DDInit, which has to meet
    // them. An empty function, as in the two vsync cases, leaves the defaults.
    if (switches) switches();
    return DDInit(mode.bDirect3D, TestBackEndWindow(), 640, 480, mode.nBpp, vsync, mode.nWindowMode, 1, 60, vsync,
                  g_SD.data(), g_SurfaceInfo.data(), kFixedSurfaceCount, 0);
  }

  ScopedGameFolder folder;
};

// Shifts and masks are in the order red, green, blue, alpha, and a mask applies after the shift.
// For A1R5G5B5 that is 10, 5, 0, 15 and 31, 31, 31, 1, so red is (pixel >> 10) & 31. Comparing
// whole vectors prints all four values when one is wrong.
void ExpectFormat(const DDPIXELFORMATINFO& format, std::vector<int> shifts, std::vector<unsigned> masks) {
  EXPECT_EQ((std::vector<int>{format.nRShift, format.nGShift, format.nBShift, format.nAShift}), shifts);
  EXPECT_EQ((std::vector<unsigned>{format.dwRMask, format.dwGMask, format.dwBMask, format.dwAMask}), masks);
}

// The colour of a Direct3D surface's pixel as 0x00RRGGBB.
std::uint32_t RgbAt(DDSURFACEDATA& surface, int x, int y) {
  // Works on Direct3D records only, since it goes through lpDT. Converting to 8 bits per channel
  // lets one expected value serve 16 and 32 bits; the tests use channels of 00 or FF, which 5 or 6
  // bits hold without loss. The mask drops alpha, which differs between formats.
  RasterSurface& pixels = surface.lpDT->lpSurface->Pixels();
  return RasterToArgb(pixels.format, pixels.Get(x, y)) & 0xFFFFFFu;
}

// ---- every back end ----

class DeviceModeTest : public DeviceTest, public ::testing::WithParamInterface<TestBackEnd> {
 protected:
  // A failing ASSERT leaves this helper only, so the calling test still goes on to DDRelease and
  // its checks.
  void ExpectDirect3DStart(const TestBackEnd& mode) {
    const bool window = mode.nWindowMode == 1;
    EXPECT_EQ(BackBuffer.strName, "BackBuffer");
    EXPECT_EQ(BackBuffer.nWidth, 640);
    EXPECT_EQ(BackBuffer.nTexWidth, 640);
    EXPECT_EQ(BackBuffer.nHeight, 480);
    EXPECT_EQ(BackBuffer.nTexHeight, 480);
    ASSERT_NE(BackBuffer.lpDT, nullptr);
    EXPECT_EQ(BackBuffer.lpDT->nSerial, 0);
    EXPECT_EQ(BackBuffer.lpDT->bRenderTarget, 1);
    EXPECT_EQ(BackBuffer.lpDT->nMemoryType, DTMEMORYTYPE_VIDEO_RT);
    EXPECT_NE(BackBuffer.lpDT->lpVertexBuffer, nullptr);
    ASSERT_NE(BackBuffer.lpDT->lpSurface, nullptr);
    EXPECT_EQ(BackBuffer.lpDT->lpSurface->Pixels().width, 640);

    for (DDSURFACEDATA* screen : {&VirBackBuffer, &WorkSD}) {
      ASSERT_NE(screen->lpDT, nullptr);
      EXPECT_NE(screen->lpDT->lpTexture, nullptr);
      EXPECT_EQ(screen->lpDT->bRenderTarget, 1);
      EXPECT_EQ(screen->nWidth, 640);
      EXPECT_EQ(screen->nHeight, 480);
    }
    EXPECT_EQ(VirBackBuffer.strName, "VirBackBuffer");
    EXPECT_EQ(WorkSD.strName, "WorkSD");
    // With the 0 checked on BackBuffer above, the three screens carry the serials 0, 1 and 2.
    EXPECT_EQ(VirBackBuffer.lpDT->nSerial, 1);
    EXPECT_EQ(WorkSD.lpDT->nSerial, 2);

    const DTCONTEXT& c = *lpDTCon;
    // The resting target is the screen that drawing does not go to: VirBackBuffer while render to
    // buffer is off, BackBuffer once it is on.
    EXPECT_EQ(c.lpRestingTarget, &VirBackBuffer);
    EXPECT_EQ(c.bRenderToBuffer, 0);
    EXPECT_EQ(c.bCopying, 0);
    EXPECT_EQ(c.dwDrawColor, 0xFFFFFFFFu);
    EXPECT_EQ(c.dwColorOp, D3DTOP_MODULATE);
    EXPECT_EQ(c.dwAlphaOp, D3DTOP_SELECTARG1);
    EXPECT_EQ(c.nFontCounter, 0);
    EXPECT_EQ(c.PresentParameters.Windowed, window ? TRUE : FALSE);
    EXPECT_EQ(c.PresentParameters.BackBufferCount, 1u);
    // Direct3D 9 allows a back buffer to be locked only if it was created with this flag.
    EXPECT_EQ(c.PresentParameters.Flags, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER);
    EXPECT_EQ(c.PresentParameters.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
    // 16 bits: a window's back buffer has the texture format, full screen R5G6B5.
    const D3DFORMAT backFormat = mode.nBpp == 32 ? D3DFMT_X8R8G8B8 : window ? D3DFMT_A1R5G5B5 : D3DFMT_R5G6B5;
    const char* backFormatName = mode.nBpp == 32 ? "X8R8G8B8" : window ? "A1R5G5B5" : "R5G6B5";
    EXPECT_EQ(c.BackBufferFormat, backFormat);
    EXPECT_EQ(c.DisplayFormat, backFormat);
    if (mode.nBpp == 32) {
      EXPECT_EQ(c.TextureFormat, D3DFMT_A8R8G8B8);
      // g_PixelFormat describes the texture format, not the back buffer: alpha has a shift and a
      // mask here although the back buffer is X8R8G8B8.
      ExpectFormat(g_PixelFormat, {16, 8, 0, 24}, {255, 255, 255, 255});
    } else {
      EXPECT_EQ(c.TextureFormat, D3DFMT_A1R5G5B5);
      ExpectFormat(g_PixelFormat, {10, 5, 0, 15}, {31, 31, 31, 1});
    }
    // Both lines are searched as one string, so the format name has to follow the device line
    // directly.
    EXPECT_NE(ReportLog().find(std::string("Device HAL-HARD\n") + backFormatName + "\n"), std::string::npos)
        << ReportLog();
  }

  // The counterpart for DirectDraw, where a record has its lpDDS part and lpDT stays null. The
  // palette is expected at 16 and 32 bits too, not only at 8.
  void ExpectDirectDrawStart(const TestBackEnd& mode) {
    const bool window = mode.nWindowMode == 1;
    for (DDSURFACEDATA* screen : {&PrimarySD, &BackBuffer, &DDWorkSD}) {
      EXPECT_EQ(screen->lpDT, nullptr);
      ASSERT_NE(screen->lpDDS, nullptr);
      EXPECT_NE(screen->lpDDS->lpDDS, nullptr);
      EXPECT_EQ(screen->nWidth, 640);
      EXPECT_EQ(screen->nHeight, 480);
    }
    EXPECT_EQ(PrimarySD.nMemoryType, 0);
    EXPECT_EQ(BackBuffer.nMemoryType, 0);
    EXPECT_EQ(DDWorkSD.nMemoryType, 1);
    EXPECT_TRUE(DDWorkSD.lpDDS->lpDDS->InSystemMemory());
    // Only a window needs the clipper, which keeps blits to the shared primary surface inside the
    // visible part of the window.
    EXPECT_EQ(lpDDClipper != nullptr, window);
    ASSERT_NE(lpDDPalette, nullptr);
    std::array<PALETTEENTRY, 256> entries{};
    ASSERT_EQ(lpDDPalette->GetEntries(0, 0, 256, entries.data()), DD_OK);
    auto expectEntry = [&](int i, int r, int g, int b, int flags) {
      SCOPED_TRACE(i);
      const PALETTEENTRY& e = entries[static_cast<std::size_t>(i)];
      EXPECT_EQ((std::vector<int>{e.peRed, e.peGreen, e.peBlue, e.peFlags}), (std::vector<int>{r, g, b, flags}));
    };
    if (window) {
      // Windows keeps ten static colours at each end of the palette. Entries 0 to 9 and 246 to 255
      // are therefore PC_EXPLICIT, where the red byte holds a hardware palette index and not a
      // colour. The checks sit on both sides of the borders: 9 and 10, 245 and 246.
      expectEntry(0, 0, 0, 0, PC_EXPLICIT);
      expectEntry(9, 9, 0, 0, PC_EXPLICIT);
      expectEntry(10, 10, 10, 0, PC_RESERVED);
      expectEntry(245, 245, 245, 0, PC_RESERVED);
      expectEntry(246, 246, 0, 0, PC_EXPLICIT);
    } else {
      // Full screen has no explicit entries, so even 5 and 255 are reserved ones with red and
      // green equal to the index. Entry 0 is the exception: its blue is 255.
      expectEntry(0, 0, 0, 255, PC_RESERVED);
      expectEntry(5, 5, 5, 0, PC_RESERVED);
      expectEntry(255, 255, 255, 0, PC_RESERVED);
    }
    // At 8 bits a pixel is a palette index and has no channels, hence the zeros.
    if (mode.nBpp == 8) ExpectFormat(g_PixelFormat, {0, 0, 0, 0}, {0, 0, 0, 0});
    if (mode.nBpp == 16) ExpectFormat(g_PixelFormat, {11, 5, 0, 0}, {31, 63, 31, 0});
    if (mode.nBpp == 32) ExpectFormat(g_PixelFormat, {16, 8, 0, 0}, {255, 255, 255, 0});
  }
};

// Follows one start and release in each mode: first the context and parameters common to both back
// ends, then the screens of the one that was asked for, then the globals after DDRelease.
TEST_P(DeviceModeTest, StartsTheRequestedBackEndAndReleasesItWhole) {
  const TestBackEnd mode = GetParam();
  ASSERT_TRUE(StartTestBackEnd(mode)) << ReportLog() << ErrorLog();
  EXPECT_EQ(lpDTCon != nullptr, mode.bDirect3D);
  EXPECT_EQ(lpDDCon != nullptr, !mode.bDirect3D);
  const DDINITPARAMS& p = g_DDInitParams;
  EXPECT_EQ(p.bInitialized, 1);
  EXPECT_EQ(p.bStartedOnce, 1);
  EXPECT_EQ(p.nBpp, mode.nBpp);
  EXPECT_EQ(p.nBytesPerPixel, mode.nBpp / 8);
  EXPECT_EQ(p.nWindowMode, mode.nWindowMode);
  EXPECT_EQ(p.lpSurfaces, g_SD.data());
  EXPECT_EQ(p.nSurfaceCount, kFixedSurfaceCount);
  // rfind with position 0 matches at the very beginning only, so the VSync line has to be the
  // first one.
  EXPECT_EQ(ReportLog().rfind("VSync : 0\n", 0), 0u) << ReportLog();
  if (mode.bDirect3D)
    ExpectDirect3DStart(mode);
  else
    ExpectDirectDrawStart(mode);

  ::testing::internal::CaptureStderr();
  DDRelease();
  // With the automation answers set in SetUp a message box is written to stderr, so empty output
  // means that no box came up during the release.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no leak box";
  EXPECT_EQ(lpDTCon, nullptr);
  EXPECT_EQ(lpDDCon, nullptr);
  // The objects of both back ends are checked whichever one ran, so a pointer left over from
  // either shows up.
  for (const void* object :
       {static_cast<const void*>(lpD3D), static_cast<const void*>(lpDevice), static_cast<const void*>(lpDD),
        static_cast<const void*>(lpDDPalette), static_cast<const void*>(lpDDClipper)})
    EXPECT_EQ(object, nullptr);
  for (DDSURFACEDATA* screen : {&PrimarySD, &BackBuffer, &DDWorkSD, &VirBackBuffer, &WorkSD}) {
    EXPECT_EQ(screen->lpDT, nullptr);
    EXPECT_EQ(screen->lpDDS, nullptr);
  }
  EXPECT_EQ(g_DDInitParams.bInitialized, 0);
  EXPECT_EQ(ErrorLog(), ReportLog()) << "start-up lines go to both logs, nothing else to the error log";
}

INSTANTIATE_TEST_SUITE_P(AllModes, DeviceModeTest, ::testing::ValuesIn(AllTestBackEnds()), BackEndName());

// ---- starts ----

TEST_F(DeviceTest, SixteenBitDirect3DFullScreenWritesTheBackBufferInItsOwnFormat) {
  ASSERT_TRUE(StartTestBackEnd({true, 16, 0}));
  EXPECT_EQ(lpDTCon->BackBufferFormat, D3DFMT_R5G6B5);
  EXPECT_EQ(lpDTCon->TextureFormat, D3DFMT_A1R5G5B5);
  EXPECT_EQ(BackBuffer.lpDT->lpSurface->Pixels().format, RasterFormat::R5G6B5);
  // Two formats are in use at once here. Full green is 31 << 5 in a texture but 63 << 5 in the
  // back buffer, so code that writes pixels has to ask DDUsesBackBufferFormat which of them
  // applies. The back buffer has no alpha, which shows as mask 0.
  ExpectFormat(g_PixelFormat, {10, 5, 0, 15}, {31, 31, 31, 1});
  ExpectFormat(g_BackBufferPixelFormat, {11, 5, 0, 16}, {31, 63, 31, 0});
  const D3DPRESENT_PARAMETERS& present = lpDTCon->PresentParameters;
  EXPECT_EQ(present.BackBufferWidth, 640u);
  EXPECT_EQ(present.BackBufferHeight, 480u);
  EXPECT_EQ(present.FullScreen_RefreshRateInHz, 60u);
  EXPECT_TRUE(DDUsesBackBufferFormat(&BackBuffer));
  EXPECT_FALSE(DDUsesBackBufferFormat(&VirBackBuffer));

  ASSERT_TRUE(StartTestBackEnd({true, 16, 1}));
  EXPECT_EQ(lpDTCon->BackBufferFormat, D3DFMT_A1R5G5B5);
  ExpectFormat(g_BackBufferPixelFormat, {10, 5, 0, 15}, {31, 31, 31, 1});
  EXPECT_FALSE(DDUsesBackBufferFormat(&BackBuffer)) << "a window's back buffer has the texture format";
}

TEST_F(DeviceTest, DepthTwentyFourFailsSilentlyAndDirectDrawThenRunsAlone) {
  ASSERT_FALSE(StartTestBackEnd({true, 24, 1}));
  // The depth is refused after the VSync line and without a line giving the reason; the return
  // value is the only sign.
  EXPECT_EQ(ReportLog(), "VSync : 0\n");
  EXPECT_EQ(ErrorLog(), "VSync : 0\n");
  DDRelease();
  EXPECT_EQ(lpDTCon, nullptr);
  EXPECT_EQ(lpDDCon, nullptr);
  EXPECT_EQ(lpD3D, nullptr);

  // DDInit is called directly, so only the DDRelease above stands between the failed Direct3D
  // start and this one. Anything Direct3D had left behind would show in the checks below.
  ASSERT_TRUE(DDInit(0, TestBackEndWindow(), 640, 480, 32, 0, 1, 1, 60, 0, g_SD.data(), g_SurfaceInfo.data(),
                     kFixedSurfaceCount, 0));
  EXPECT_EQ(lpDTCon, nullptr);
  EXPECT_NE(lpDDCon, nullptr);
  EXPECT_EQ(lpDevice, nullptr);
  EXPECT_EQ(BackBuffer.lpDT, nullptr);
  ASSERT_NE(BackBuffer.lpDDS, nullptr);
  EXPECT_NE(BackBuffer.lpDDS->lpDDS, nullptr);
  EXPECT_EQ(VirBackBuffer.lpDT, nullptr);
  ASSERT_TRUE(DDCreateSurface(g_SD[67], 32, 32, 1, 0, 0, 0, 0));
  EXPECT_EQ(g_SD[67].lpDT, nullptr) << "new records get DirectDraw parts";
  EXPECT_NE(g_SD[67].lpDDS, nullptr);
}

TEST_F(DeviceTest, ASecondDirectDrawFullScreenStartReleasesTheFirst) {
  ASSERT_TRUE(StartTestBackEnd({false, 8, 0}));
  // This record belongs to the first start. Its lpDDS turning null later shows that the second
  // DDInit released the old surfaces, as the test itself does not call DDRelease.
  ASSERT_TRUE(DDCreateSurface(g_SD[2], 16, 16, 1, 0, 0, 0, 0));
  ASSERT_NE(g_SD[2].lpDDS, nullptr);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(DDInit(0, TestBackEndWindow(), 640, 480, 8, 0, 0, 1, 60, 0, g_SD.data(), g_SurfaceInfo.data(),
                     kFixedSurfaceCount, 0));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no leak box";
  EXPECT_EQ(g_SD[2].lpDDS, nullptr) << "the first start's records were released";
  EXPECT_NE(lpDDCon, nullptr) << "the new start keeps its own context";
  ASSERT_NE(PrimarySD.lpDDS, nullptr);
  EXPECT_NE(PrimarySD.lpDDS->lpDDS, nullptr);
  EXPECT_EQ(ErrorLog(), ReportLog());
}

// One start and its expected outcome. switches may be empty, and bStarts is the result wanted from
// DDInit.
struct StartCase {
  const char* lpName;
  std::function<void()> switches;
  int bVSync;
  int nWindowMode;
  bool bStarts;
  std::vector<std::string> reportLines;  // in this order, among others
};

TEST_F(DeviceTest, Direct3DStartVariantsAndFailures) {
  // clang-format off
  const std::vector<StartCase> cases = {
      {"old driver", [] { D3D9TestSetDriverInterfaceVersion(8); }, 0, 1, false,
       {"ビデオカードのドライバがDirectX9をサポートしていません！ 8"}},
      // A version that cannot be read counts as new enough.
      {"unreadable driver version", [] { D3D9TestSetDriverInterfaceVersion(0); }, 0, 1, true,
       {"VSync : 0", "Device HAL-HARD"}},
      {"no Direct3D", [] { D3D9TestRefuseDevice(true); }, 0, 1, false,
       {"ビデオカードがDirectX9をサポートしていません！"}},
      {"software processing", [] { D3D9TestRefuseHardwareProcessing(true); }, 0, 1, true,
       {"Device HAL-SOFT", "X8R8G8B8"}},
      {"vsync in a window", nullptr, 1, 1, true, {"VSync : 1", "RefreshRate : 60", "Device HAL-HARD"}},
      {"vsync full screen", nullptr, 1, 0, true, {"VSync : 1", "Device HAL-HARD"}},
  };
  // clang-format on
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.lpName);
    FreshLogs();
    EXPECT_EQ(StartWithSwitches({true, 32, c.nWindowMode}, c.bVSync, c.switches), c.bStarts);
    const std::string log = ReportLog();
    EXPECT_EQ(ErrorLog(), log) << "start-up lines go to both logs";
    std::size_t at = 0;
    for (const std::string& line : c.reportLines) {
      // The search resumes at the last match, which enforces the order while allowing other lines
      // in between. Once a line is missing, at is npos and the lines after it fail as well. The
      // newline ties the match to the end of a line.
      at = log.find(line + "\n", at);
      EXPECT_NE(at, std::string::npos) << line << " in\n" << log;
    }
    // The refresh rate is logged only for vsync in a window; vsync in full screen must not produce
    // the line either.
    if (!(c.bVSync && c.nWindowMode)) {
      EXPECT_EQ(log.find("RefreshRate"), std::string::npos);
    }
    // After a refused start there is no context to look at, and the checks below dereference
    // lpDTCon.
    if (!c.bStarts) continue;
    EXPECT_EQ(g_DDInitParams.bVSync, c.bVSync) << "a 60 Hz desktop keeps VSync";
    EXPECT_EQ(lpDTCon->PresentParameters.PresentationInterval,
              c.bVSync ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_IMMEDIATE);
  }
}

TEST_F(DeviceTest, DirectDrawReadsTheSixteenBitFormatFromThePrimary) {
  // The same depth gives 11, 5, 0 with a 6-bit green in the mode test. Getting 10, 5, 0 with 5
  // bits here shows that the layout is read from the surface and not derived from the depth.
  ASSERT_TRUE(StartWithSwitches({false, 16, 0}, 0, [] { DDrawTestSetSixteenBitFormat(true); }));
  ExpectFormat(g_PixelFormat, {10, 5, 0, 0}, {31, 31, 31, 0});
}

TEST_F(DeviceTest, ErrorNamesGoToTheErrorLog) {
  // No back end is started, so the log holds nothing but these names. Code 0 returns true and adds
  // no line, which the exact comparison below also covers.
  for (int code : {1, 2, 3, 4, 5, 6, 7, 10, 11, 12}) EXPECT_FALSE(DDErrorName(code)) << code;
  EXPECT_TRUE(DDErrorName(0));
  EXPECT_EQ(ErrorLog(),
            "CREATEEX_ERR\nSETCOOPLEVEL_ERR\nSETDISPLAYMODE_ERR\nCREATESURFACE_ERR\nGETATTACHEDSURFACE_ERR\n"
            "CREATEPALETTE_ERR\nSETPALETTE_ERR\nCLIPPER_ERR\nSETHWND_ERR\nSETCLIPPER_ERR\n");
}

// ---- render to buffer and the end of a frame ----

class RenderToBufferTest : public DeviceTest, public ::testing::WithParamInterface<TestBackEnd> {};

// Draws while BackBuffer is redirected to VirBackBuffer, then switches the redirection off and
// checks that the picture arrives in the real back buffer once and unchanged.
TEST_P(RenderToBufferTest, SwitchingOffCopiesOnceWithAnOpaqueUntintedCopy) {
  ASSERT_TRUE(StartTestBackEnd(GetParam()));
  DDSetRenderToBuffer(1);
  EXPECT_EQ(lpDTCon->lpRestingTarget, &BackBuffer);
  DDSURFACEDATA* target = &BackBuffer;
  // The pointer is replaced, with result 1, only if it names BackBuffer and render to buffer is
  // on. WorkSD passes through with 0.
  EXPECT_EQ(DDMapBackBuffer(&target), 1);
  EXPECT_EQ(target, &VirBackBuffer);
  DDSURFACEDATA* other = &WorkSD;
  EXPECT_EQ(DDMapBackBuffer(&other), 0);
  EXPECT_EQ(other, &WorkSD);

  DDFillRectARGB(BackBuffer, 0, 0, 8, 8, 0xFFFF0000u);  // lands in VirBackBuffer
  EXPECT_EQ(RgbAt(VirBackBuffer, 2, 2), 0xFF0000u);
  EXPECT_NE(RgbAt(BackBuffer, 2, 2), 0xFF0000u);

  // A translucent additive draw state must not reach the copy.
  DDSetDrawColor(0x40FFFFFFu);
  DDSetColorOp(D3DTOP_ADD);
  DDSetAlphaOp(D3DTOP_SELECTARG2);
  DDSetRenderToBuffer(0);
  EXPECT_EQ(RgbAt(BackBuffer, 2, 2), 0xFF0000u);
  // The copy has to work without the caller's colour and operations and still leave them as they
  // were, so all three are checked after it.
  EXPECT_EQ(lpDTCon->dwDrawColor, 0x40FFFFFFu);
  EXPECT_EQ(lpDTCon->dwColorOp, D3DTOP_ADD);
  EXPECT_EQ(lpDTCon->dwAlphaOp, D3DTOP_SELECTARG2);
  EXPECT_EQ(lpDTCon->bCopying, 0);
  EXPECT_EQ(lpDTCon->lpRestingTarget, &VirBackBuffer);
  target = &BackBuffer;
  EXPECT_EQ(DDMapBackBuffer(&target), 0);
  EXPECT_EQ(target, &BackBuffer);

  // Blue goes into VirBackBuffer alone. If the second switch-off copied again, the red in
  // BackBuffer would turn blue.
  DDFillRectARGB(VirBackBuffer, 0, 0, 8, 8, 0xFF0000FFu);
  DDSetRenderToBuffer(0);
  EXPECT_EQ(RgbAt(BackBuffer, 2, 2), 0xFF0000u) << "switching off again copies nothing";
}

INSTANTIATE_TEST_SUITE_P(Direct3D, RenderToBufferTest,
                         ::testing::Values(TestBackEnd{true, 32, 1}, TestBackEnd{true, 16, 0}), BackEndName());

TEST_F(DeviceTest, EndFramePresentsTheBackBufferAndCopiesTheVirtualOne) {
  ASSERT_TRUE(StartTestBackEnd({true, 32, 1}));
  DDFillRectARGB(BackBuffer, 0, 0, 4, 4, 0xFF00FF00u);
  EXPECT_EQ(DDEndFrame(60, 0, nullptr), 1);
  // An ASSERT, because the next line indexes into the frame. Pixel (x, y) is at y * 640 + x, so 1
  // * 640 + 1 lies inside the 4 x 4 square.
  ASSERT_EQ(D3D9TestLastPresentedFrame().size(), 640u * 480u);
  EXPECT_EQ(D3D9TestLastPresentedFrame()[1 * 640 + 1], 0x00FF00u);

  DDSetRenderToBuffer(1);
  DDFillRectARGB(BackBuffer, 10, 10, 4, 4, 0xFF0000FFu);  // into VirBackBuffer
  EXPECT_EQ(DDEndFrame(60, 0, nullptr), 1);
  // Pixel (12, 12) lies in the square from 10 to 13. It was drawn into VirBackBuffer, so it can be
  // in the presented frame only if DDEndFrame copied that surface first.
  EXPECT_EQ(D3D9TestLastPresentedFrame()[12 * 640 + 12], 0x0000FFu);
  EXPECT_EQ(ErrorLog(), ReportLog());
}

TEST_F(DeviceTest, ALostDeviceEndsTheFrameWithZeroAndNothingLogged) {
  ASSERT_TRUE(StartTestBackEnd({true, 32, 0}));
  const std::string before = ReportLog();
  D3D9TestSetDeviceLost(true, false);
  // The result 0 is the caller's only notice of the loss, since neither log gains a line.
  EXPECT_EQ(DDEndFrame(60, 0, nullptr), 0);
  EXPECT_EQ(ReportLog(), before);
  EXPECT_EQ(ErrorLog(), ReportLog());
}

TEST_F(DeviceTest, DrawStateSettersAndTheirResets) {
  ASSERT_TRUE(StartTestBackEnd({true, 32, 1}));
  // The three values differ from the defaults, so a reset that did nothing would fail below. The
  // resets bring back the same state that a start sets up.
  DDSetDrawColor(0x80102030u);
  DDSetColorOp(D3DTOP_SUBTRACT);
  DDSetAlphaOp(D3DTOP_DISABLE);
  EXPECT_EQ(lpDTCon->dwDrawColor, 0x80102030u);
  EXPECT_EQ(lpDTCon->dwColorOp, D3DTOP_SUBTRACT);
  EXPECT_EQ(lpDTCon->dwAlphaOp, D3DTOP_DISABLE);
  DDResetDrawColor();
  DDResetColorOp();
  DDResetAlphaOp();
  EXPECT_EQ(lpDTCon->dwDrawColor, 0xFFFFFFFFu);
  EXPECT_EQ(lpDTCon->dwColorOp, D3DTOP_MODULATE);
  EXPECT_EQ(lpDTCon->dwAlphaOp, D3DTOP_SELECTARG1);
}

TEST_F(DeviceTest, DirectDrawIgnoresTheDirect3DOnlyOperations) {
  ASSERT_TRUE(StartTestBackEnd({false, 32, 1}));
  const std::string before = ReportLog();
  // lpDTCon is null under DirectDraw, so these calls must return before using it. The size rules
  // do not apply either: 100 x 3 stays as it is and 100000 x 100000 is accepted without a line.
  DDSetDrawColor(0x12345678u);
  DDSetColorOp(D3DTOP_ADD);
  DDSetAlphaOp(D3DTOP_DISABLE);
  DDResetDrawColor();
  DDSetRenderToBuffer(1);
  DDSURFACEDATA* target = &BackBuffer;
  EXPECT_EQ(DDMapBackBuffer(&target), 0);
  EXPECT_EQ(target, &BackBuffer);
  EXPECT_EQ(DDEndFrame(60, 0, nullptr), 1);
  int w = 100, h = 3;
  DDRoundTextureSize(&w, &h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(DDCheckTextureSize(100000, 100000), 1);
  EXPECT_FALSE(DDUsesBackBufferFormat(&BackBuffer));
  EXPECT_EQ(lpDTCon, nullptr);
  EXPECT_EQ(VirBackBuffer.lpDT, nullptr);
  EXPECT_EQ(ReportLog(), before);
  EXPECT_EQ(ErrorLog(), ReportLog());
}

// ---- texture sizes ----

TEST_F(DeviceTest, TextureSizesAreRoundedAsTheCapsDemand) {
  struct SizeCase {
    DWORD dwCaps;
    int w, h, ew, eh;
  };
  const DWORD pow2 = D3DPTEXTURECAPS_POW2, square = D3DPTEXTURECAPS_SQUAREONLY;
  // With pow2 each side goes up to the next power of two: 640 x 480 becomes 1024 x 512, 1 stays 1,
  // and 0 or a negative side becomes 2. With square both sides take the larger one, so 16 x 300
  // becomes 300 x 300. With both, 0 x 5 goes through 2 x 8 to 8 x 8. With neither, even 0 x 0 is
  // left alone.
  const SizeCase cases[] = {
      {0, 100, 64, 100, 64},
      {0, 0, 0, 0, 0},
      {pow2, 0, 0, 2, 2},
      {pow2, 100, 64, 128, 64},
      {pow2, 1, 3, 1, 4},
      {pow2, 640, 480, 1024, 512},
      {pow2, -4, 256, 2, 256},
      {pow2, 1025, 2048, 2048, 2048},
      {square, 100, 64, 100, 100},
      {square, 16, 300, 300, 300},
      {pow2 | square, 100, 20, 128, 128},
      {pow2 | square, 0, 5, 8, 8},
  };
  // Holds the caps of the last start, so twelve cases need only four starts as long as rows with
  // equal caps stay together. The initial value matches no row, which forces the first start.
  DWORD started = 0xFFFFFFFFu;
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dwCaps << ": " << c.w << " x " << c.h);
    if (c.dwCaps != started) {
      ASSERT_TRUE(StartWithSwitches({true, 32, 1}, 0, [&] { D3D9TestSetCaps(c.dwCaps, 0); }));
      started = c.dwCaps;
      EXPECT_EQ(lpDTCon->bPow2, (c.dwCaps & pow2) ? 1 : 0);
      EXPECT_EQ(lpDTCon->bSquare, (c.dwCaps & square) ? 1 : 0);
    }
    // Copies, because the function writes its results through the pointers and the table is const.
    int w = c.w, h = c.h;
    DDRoundTextureSize(&w, &h);
    EXPECT_EQ(w, c.ew);
    EXPECT_EQ(h, c.eh);
  }
}

TEST_F(DeviceTest, CheckTextureSizeLogsEachSideAboveTheMaximum) {
  ASSERT_TRUE(StartWithSwitches({true, 32, 1}, 0, [] { D3D9TestSetCaps(0, 1024); }));
  const std::string wide = "このビデオカードでは横幅1024を超える画像はサポートされていません！\n";
  const std::string tall = "このビデオカードでは縦幅1024を超える画像はサポートされていません！\n";
  struct CheckCase {
    int w, h, ok;
    std::string lines;
  };
  // The limit is inclusive: 1024 passes and 1025 does not. Each side is checked on its own, and
  // when both are too large the line for the width comes first.
  const CheckCase cases[] = {
      {1024, 1024, 1, ""},
      {1025, 10, 0, wide},
      {10, 2048, 0, tall},
      {4096, 4096, 0, wide + tall},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    // The length before the call cuts off the start-up lines and those of earlier cases, so the
    // comparison sees only what this call wrote.
    const std::size_t before = ReportLog().size();
    EXPECT_EQ(DDCheckTextureSize(c.w, c.h), c.ok);
    EXPECT_EQ(ReportLog().substr(before), c.lines);
  }
}

}  // namespace
