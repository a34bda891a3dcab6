// The scene bracket, the render target of one draw, the fill batch and the
// message box with the dialog mode under it.
#include "gfx/render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/lock.h"
#include "gfx/surface_create.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win/message_box.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

// Stands between the back end and the device: counts what reaches the device
// and refuses what a test asks it to.
class SpyDevice : public ForwardingDevice {
 public:
  using ForwardingDevice::ForwardingDevice;

  int nBeginScenes = 0;
  // Refused creations count too.
  int nVertexBuffers = 0;
  int nRefuseVertexBuffers = 0;  // the next n creations fail
  bool bRefuseDialogMode = false;
  bool bRefuseReadBack = false;   // GetRenderTargetData
  bool bRefuseWriteBack = false;  // UpdateSurface
  // Holds each requested mode in order, including refused ones.
  std::vector<BOOL> dialogModes;

  HRESULT BeginScene() override {
    ++nBeginScenes;
    return ForwardingDevice::BeginScene();
  }
  HRESULT CreateVertexBuffer(UINT l, DWORD u, DWORD f, D3DPOOL p, IDirect3DVertexBuffer9** o, void* s) override {
    ++nVertexBuffers;
    // While refusals remain, the call fails without reaching the real device and the output
    // pointer is left unwritten.
    if (nRefuseVertexBuffers > 0) {
      --nRefuseVertexBuffers;
      return D3DERR_OUTOFVIDEOMEMORY;
    }
    return ForwardingDevice::CreateVertexBuffer(l, u, f, p, o, s);
  }
  HRESULT GetRenderTargetData(IDirect3DSurface9* r, IDirect3DSurface9* t) override {
    return bRefuseReadBack ? D3DERR_INVALIDCALL : ForwardingDevice::GetRenderTargetData(r, t);
  }
  HRESULT UpdateSurface(IDirect3DSurface9* s, const RECT* r, IDirect3DSurface9* t, const POINT* p) override {
    return bRefuseWriteBack ? D3DERR_INVALIDCALL : ForwardingDevice::UpdateSurface(s, r, t, p);
  }
  HRESULT SetDialogBoxMode(BOOL on) override {
    dialogModes.push_back(on);
    return bRefuseDialogMode ? D3DERR_INVALIDCALL : ForwardingDevice::SetDialogBoxMode(on);
  }
};

// The spy is the back end's device for its lifetime.
class ScopedSpyDevice {
 public:
  // Both members take the real device from lpDevice before the body redirects it, so the spy
  // forwards to that device and not to itself. Create it after the back end has started and let it
  // go before the back end stops.
  ScopedSpyDevice() : m_saved(lpDevice), spy(lpDevice) { lpDevice = &spy; }
  ~ScopedSpyDevice() { lpDevice = m_saved; }
  // A copy would put the old device back when it dies, while the first spy is still meant to be in
  // place.
  ScopedSpyDevice(const ScopedSpyDevice&) = delete;
  ScopedSpyDevice& operator=(const ScopedSpyDevice&) = delete;

 private:
  IDirect3DDevice9* m_saved;

 public:
  SpyDevice spy;
};

// Direct3D surfaces only, since lpDT is used unchecked. The pixel is converted from the surface's
// format, so expected values can be written as ARGB.
std::uint32_t ArgbAt(DDSURFACEDATA& surface, int x, int y) {
  RasterSurface& pixels = surface.lpDT->lpSurface->Pixels();
  return RasterToArgb(pixels.format, pixels.Get(x, y));
}

// Each test starts its own mode. The logs are opened in SetUp, after the member folder exists, so
// they land in the temporary game folder.
class RenderTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
    ErrorLogInit(1, "EC_Game.txt");
    SetAutomationAnswers({});
  }
  void TearDown() override {
    // Surfaces go before the back end that made them. Some tests have already released them or
    // stopped the back end, so these calls must accept being repeated.
    DDReleaseSurface(&first);
    DDReleaseSurface(&second);
    StopTestBackEnd();
    SetAutomationAnswers({});
    ErrorLogInit(0, "EC_Game.txt");
  }
  void Start(const TestBackEnd& mode) {
    // A test begins with the scene closed, which the checks of bSceneOpen and of the device's own
    // answers depend on.
    ASSERT_TRUE(StartTestBackEnd(mode)) << DescribeBackEnd(mode);
    // Whatever the start drew is done.
    EndSceneD3D();
  }
  // Two 4 x 4 render targets of one opaque colour.
  void MakeTargets(DWORD color) {
    // The records are overwritten, so a test that calls this again releases both surfaces first.
    ASSERT_TRUE(DDCreateSurface(first, 4, 4, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
    ASSERT_TRUE(DDCreateSurface(second, 4, 4, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
    DDFillSurfaceARGB(first, color);
    DDFillSurfaceARGB(second, color);
  }
  std::string ReportLog() const { return ReadText(folder.File("Report_Game.txt")); }
  std::string ErrorLog() const {
    // A missing file reads as an empty log, so a search in it simply finds nothing.
    return Exists(folder.File("EC_Game.txt")) ? ReadText(folder.File("EC_Game.txt")) : "";
  }

  ScopedGameFolder folder;
  DDSURFACEDATA first;
  DDSURFACEDATA second;
};

// --- Scene bracket --------------------------------------------------------------

// The platform refuses a BeginScene while a scene is open and an EndScene
// while none is, so the device's own answers show what reached it.
TEST_F(RenderTest, SceneOpensOnceAndClosesOnce) {
  Start({true, 32, 1});
  EXPECT_TRUE(BeginSceneD3D());
  // Had this second call reached the device, it would have been refused and the result would be
  // false.
  EXPECT_TRUE(BeginSceneD3D()) << "an open scene is not opened again";
  EXPECT_EQ(lpDTCon->bSceneOpen, 1);
  EXPECT_EQ(lpDevice->BeginScene(), D3DERR_INVALIDCALL) << "the device's scene is open";
  EndSceneD3D();
  EXPECT_EQ(lpDTCon->bSceneOpen, 0);
  EXPECT_EQ(lpDevice->EndScene(), D3DERR_INVALIDCALL) << "the device's scene is closed";

  // Closed: EndSceneD3D leaves the device alone (its scene, opened behind the
  // context's back, is still open).
  ASSERT_EQ(lpDevice->BeginScene(), D3D_OK);
  EndSceneD3D();
  EXPECT_EQ(lpDevice->EndScene(), D3D_OK);
}

TEST_F(RenderTest, RefusedBeginSceneIsLoggedAndLeavesTheSceneClosed) {
  Start({true, 32, 1});
  // Opened directly on the device, the scene is unknown to the context, so BeginSceneD3D does ask
  // the device and gets D3DERR_INVALIDCALL, 0x8876086C.
  ASSERT_EQ(lpDevice->BeginScene(), D3D_OK);
  EXPECT_FALSE(BeginSceneD3D());
  EXPECT_EQ(lpDTCon->bSceneOpen, 0);
  EXPECT_NE(ReportLog().find("BeginScene Err 8876086c"), std::string::npos);
  EXPECT_NE(ErrorLog().find("BeginScene Err 8876086c"), std::string::npos);
  // EndSceneD3D would not close this scene, because bSceneOpen is 0.
  lpDevice->EndScene();
}

TEST_F(RenderTest, WithoutDirect3DThereIsNoScene) {
  Start({false, 32, 1});
  EXPECT_FALSE(BeginSceneD3D());
  EndSceneD3D();
  EXPECT_FALSE(SetRenderTargetSD(BackBuffer));
}

// --- Render target --------------------------------------------------------------

// A refused target leaves the bound one bound: a clear still lands there.
TEST_F(RenderTest, SurfaceWithoutRenderTargetFlagIsRefusedAndChangesNothing) {
  Start({true, 32, 1});
  MakeTargets(0xFF000000u);
  DDSURFACEDATA texture;
  ASSERT_TRUE(DDCreateSurface(texture, 4, 4, 0, 0, DTMEMORYTYPE_SYSTEM, 0, 0));
  ASSERT_EQ(texture.lpDT->bRenderTarget, 0);
  DDSURFACEDATA empty;
  ASSERT_TRUE(SetRenderTargetSD(first));
  EXPECT_FALSE(SetRenderTargetSD(texture));
  EXPECT_FALSE(SetRenderTargetSD(empty)) << "a record without a Direct3D part";
  // Clear acts on whatever target is bound at that moment, so the colour turning up in first
  // proves that neither refusal changed the binding.
  ASSERT_EQ(lpDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF112233u, 1.0f, 0), D3D_OK);
  EXPECT_EQ(ArgbAt(first, 2, 2), 0xFF112233u);
  EXPECT_EQ(ArgbAt(texture, 2, 2), 0u);
  EXPECT_EQ(ReportLog().find("SetRenderTarget Err"), std::string::npos) << "refused before the device";
  DDReleaseSurface(&texture);
}

TEST_F(RenderTest, DeviceRefusingTheTargetIsLoggedWithTheFileName) {
  Start({true, 32, 1});
  MakeTargets(0xFF000000u);
  // A texture claiming the flag it was not made with: the device refuses it.
  DDSURFACEDATA texture;
  ASSERT_TRUE(DDCreateSurface(texture, 4, 4, 0, 0, DTMEMORYTYPE_SYSTEM, 0, 0));
  // The forged flag gets the surface past the check that refused it in the test before, so that
  // the device's own refusal is reached. It is taken back before the release.
  texture.lpDT->bRenderTarget = 1;
  EXPECT_FALSE(SetRenderTargetSD(texture));
  EXPECT_NE(ReportLog().find("SetRenderTarget Err 8876086c (E)"), std::string::npos);
  texture.lpDT->bRenderTarget = 0;
  DDReleaseSurface(&texture);
}

// --- Fill batch -----------------------------------------------------------------

TEST_F(RenderTest, BatchIsOffUnlessBegunAndFillsThenDrawAtOnce) {
  Start({true, 32, 1});
  MakeTargets(0xFF000000u);
  // Ending a batch that was never begun must be harmless.
  DDEndFillBatch();
  EXPECT_FALSE(g_FillBatch.bOn);
  DDFillRectARGB(first, 0, 0, 2, 2, 0xFF00FF00u);
  EXPECT_TRUE(g_FillBatch.items.empty());
  EXPECT_EQ(ArgbAt(first, 1, 1), 0xFF00FF00u) << "drawn at once";

  DDBeginFillBatch();
  EXPECT_TRUE(g_FillBatch.bOn);
  DDEndFillBatch();
  EXPECT_FALSE(g_FillBatch.bOn) << "an empty batch only switches off";
}

TEST_F(RenderTest, DirectDrawHasNoBatch) {
  Start({false, 32, 1});
  // Begin leaves the batch off under DirectDraw, so the matching End has nothing to draw.
  DDBeginFillBatch();
  EXPECT_FALSE(g_FillBatch.bOn);
  DDEndFillBatch();
  EXPECT_FALSE(g_FillBatch.bOn);
}

TEST_F(RenderTest, FillsWaitForTheEndOfTheBatch) {
  Start({true, 32, 1});
  MakeTargets(0xFF000000u);
  DDBeginFillBatch();
  DDFillRectARGB(first, 0, 0, 2, 2, 0xFF0000FFu);
  // Reading between the fill and the end of the batch tells a deferred fill from one drawn at
  // once.
  EXPECT_EQ(ArgbAt(first, 0, 0), 0xFF000000u) << "not drawn before the end";
  DDEndFillBatch();
  EXPECT_EQ(ArgbAt(first, 0, 0), 0xFF0000FFu);
  EXPECT_EQ(ArgbAt(first, 2, 2), 0xFF000000u);
  EXPECT_FALSE(g_FillBatch.bOn);
  EXPECT_TRUE(g_FillBatch.items.empty());
}

// Each run is one vertex buffer; translucent fills that overlap show that
// every target still received its fills in order.
TEST_F(RenderTest, OneRunPerTargetSwitch) {
  struct Case {
    const char* name;
    std::vector<int> targets;  // 0 first, 1 second
    int runs;
  };
  // The batch keeps the order of the fills instead of sorting them by target: 0, 1, 0, 1 switches
  // after every fill and needs four runs, 0, 0, 1, 1 needs two.
  const Case cases[] = {
      {"one target", {0, 0, 0, 0}, 1},
      {"alternating", {0, 1, 0, 1}, 4},
      {"two blocks", {0, 0, 1, 1}, 2},
  };
  // With half alpha the result depends on the order: red then green differs from green then red.
  // Opaque colours would show only the last fill.
  const DWORD colors[] = {0x80FF0000u, 0x8000FF00u, 0x800000FFu, 0x80FFFFFFu};
  Start({true, 32, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeTargets(0xFF000000u);
    DDSURFACEDATA expected[2];
    ASSERT_TRUE(DDCreateSurface(expected[0], 4, 4, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
    ASSERT_TRUE(DDCreateSurface(expected[1], 4, 4, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
    for (auto& e : expected) DDFillSurfaceARGB(e, 0xFF000000u);
    // The reference is drawn fill by fill without a batch, and before the spy is in place, so its
    // vertex buffers are not counted.
    for (std::size_t i = 0; i < c.targets.size(); ++i) DDFillRectARGB(expected[c.targets[i]], 0, 0, 3, 3, colors[i]);
    {
      ScopedSpyDevice device;
      DDBeginFillBatch();
      for (std::size_t i = 0; i < c.targets.size(); ++i)
        DDFillRectARGB(c.targets[i] ? second : first, 0, 0, 3, 3, colors[i]);
      DDEndFillBatch();
      EXPECT_EQ(device.spy.nVertexBuffers, c.runs);
    }
    for (int k = 0; k < 2; ++k) {
      DDSURFACEDATA& drawn = k ? second : first;
      EXPECT_EQ(ArgbAt(drawn, 1, 1), ArgbAt(expected[k], 1, 1)) << "target " << k;
      // The fills are 3 x 3 on a 4 x 4 target, so the last corner must keep the black it started
      // with.
      EXPECT_EQ(ArgbAt(drawn, 3, 3), 0xFF000000u);
    }
    DDReleaseSurface(&expected[0]);
    DDReleaseSurface(&expected[1]);
    // MakeTargets fills the same two records again in the next round.
    DDReleaseSurface(&first);
    DDReleaseSurface(&second);
  }
}

// 0x80 of red over opaque blue: half of each; the target's alpha is blended too.
TEST_F(RenderTest, HalfAlphaColourIsDrawnHalfTransparent) {
  Start({true, 32, 1});
  MakeTargets(0xFF0000FFu);
  DDBeginFillBatch();
  DDFillRectARGB(first, 1, 1, 2, 2, 0x80FF0000u);
  DDEndFillBatch();
  // Red is 255 * 128 / 255 = 128 and blue 255 * 127 / 255 = 127. The target's alpha falls to 64 +
  // 127 = 191, so the pixel is no longer opaque.
  const std::uint32_t mixed = ArgbAt(first, 1, 1);
  EXPECT_EQ(mixed >> 16 & 0xFF, 0x80u);
  EXPECT_EQ(mixed >> 8 & 0xFF, 0u);
  EXPECT_EQ(mixed & 0xFF, 0x7Fu);
  EXPECT_EQ(mixed >> 24, 0xBFu) << "128 * 128 / 255 + 255 * 127 / 255";
  EXPECT_EQ(ArgbAt(first, 0, 0), 0xFF0000FFu);
}

TEST_F(RenderTest, RunWithoutVertexBufferDropsOnlyItsFirstFill) {
  Start({true, 32, 1});
  MakeTargets(0xFF000000u);
  {
    ScopedSpyDevice device;
    // The run of three fills asks for one vertex buffer and is refused. The first fill is given up
    // and the other two are drawn with a later buffer, which the spy lets through.
    device.spy.nRefuseVertexBuffers = 1;
    DDBeginFillBatch();
    DDFillRectARGB(first, 0, 0, 1, 1, 0xFF0000FFu);
    DDFillRectARGB(first, 1, 0, 1, 1, 0xFF00FF00u);
    DDFillRectARGB(first, 2, 0, 1, 1, 0xFFFF0000u);
    DDEndFillBatch();
  }
  EXPECT_EQ(ArgbAt(first, 0, 0), 0xFF000000u) << "dropped";
  EXPECT_EQ(ArgbAt(first, 1, 0), 0xFF00FF00u);
  EXPECT_EQ(ArgbAt(first, 2, 0), 0xFFFF0000u);
  EXPECT_NE(ReportLog().find("CreateVertexBuffer Err"), std::string::npos);
}

TEST_F(RenderTest, FillSurfaceCoversTheWholeSurfaceInBothBackEnds) {
  for (const TestBackEnd& mode : {TestBackEnd{true, 32, 1}, TestBackEnd{false, 32, 1}}) {
    SCOPED_TRACE(DescribeBackEnd(mode));
    Start(mode);
    // Unequal sides would reveal width and height being swapped.
    ASSERT_TRUE(DDCreateSurface(first, 5, 3, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
    DDFillSurfaceARGB(first, 0xFF123456u);
    RasterSurface& pixels = first.lpDT ? first.lpDT->lpSurface->Pixels() : first.lpDDS->lpDDS->Pixels();
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(pixels.Get(x, y) & 0xFFFFFFu, 0x123456u) << x << "," << y;
    DDReleaseSurface(&first);
    StopTestBackEnd();
  }
}

// --- Locks of render targets ------------------------------------------------------

// A render target that cannot be read back is not locked, so a software copy
// onto it draws nothing; one whose pixels cannot be written back keeps what it
// had. Each failure is reported with its own text.
TEST_F(RenderTest, RefusedReadBackOrWriteBackOfARenderTarget) {
  Start({true, 32, 1});
  MakeTargets(0xFF000000u);
  DDSURFACEDATA source;  // a system-memory texture: its blits are done in software
  // A software blit has to lock its target: the pixels are read back into a system-memory surface,
  // changed there and written back. The two refusals below hit the first and the last of these
  // steps.
  ASSERT_TRUE(DDCreateSurface(source, 4, 4, 0, 1, DTMEMORYTYPE_SYSTEM, 0, 0));
  RasterSurface& pixels = source.lpDT->lpSurface->Pixels();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) pixels.Set(x, y, RasterFromArgb(pixels.format, 0xFF00FF00u));
  {
    ScopedSpyDevice device;
    device.spy.bRefuseReadBack = true;
    DDLOCKINFO lock;
    EXPECT_FALSE(DDLockPixels(lock, first));
    // A failed lock must leave no pointer behind that a caller could write through.
    EXPECT_EQ(lock.lpSurface, nullptr);
    DDBlt(first, 0, 0, 4, 4, source, 0, 0, 0);
  }
  EXPECT_EQ(ArgbAt(first, 1, 1), 0xFF000000u) << "nothing drawn without the lock";
  EXPECT_NE(
      ErrorLog().find("FAILED( lpDevice->GetRenderTargetData(lpSD->lpDT->lpSurface,lpSD->lpDT->lpSystemSurface) )"),
      std::string::npos);
  {
    ScopedSpyDevice device;
    device.spy.bRefuseWriteBack = true;
    // This failure is shown in a message box, so an answer has to be waiting; the box's text is
    // picked up from stderr.
    SetAutomationAnswers({"ok"});
    testing::internal::CaptureStderr();
    DDBlt(first, 0, 0, 4, 4, source, 0, 0, 0);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("FAILED( lpDevice->UpdateSurface(m_lpSD->lpDT->lpSystemSurface, NULL, "
                         "m_lpSD->lpDT->lpSurface, NULL)"),
              std::string::npos)
        << shown;
  }
  EXPECT_EQ(ArgbAt(first, 1, 1), 0xFF000000u) << "the copy never reached the render target";
  // The same blit without the spy succeeds, so the black pixels above come from the refusals and
  // not from the source or the arguments.
  DDBlt(first, 0, 0, 4, 4, source, 0, 0, 0);
  EXPECT_EQ(ArgbAt(first, 1, 1), 0xFF00FF00u) << "with the device willing, it does";
  DDReleaseSurface(&source);
}

// --- Message box and dialog mode -------------------------------------------------

TEST_F(RenderTest, MessageBoxGivesTheAnswerInEveryMode) {
  // Both back ends, each in a window (1) and in full screen (0).
  const TestBackEnd modes[] = {{true, 32, 1}, {true, 32, 0}, {false, 32, 1}, {false, 16, 0}};
  for (const TestBackEnd& mode : modes) {
    SCOPED_TRACE(DescribeBackEnd(mode));
    Start(mode);
    // Answers are taken in the order given: the first box gets no, the second yes.
    SetAutomationAnswers({"no", "yes"});
    EXPECT_EQ(DDMesBox("text", "caption", MB_YESNO), IDNO);
    EXPECT_EQ(DDMesBox("text", "caption", MB_YESNO), IDYES);
    StopTestBackEnd();
  }
}

// Full screen Direct3D: the open scene is closed and the device's dialog mode
// is switched on for the box and off after it; a window switches nothing.
TEST_F(RenderTest, DialogModeClosesTheSceneInFullScreenOnly) {
  for (int windowMode : {0, 1}) {
    SCOPED_TRACE(windowMode);
    Start({true, 32, windowMode});
    ASSERT_TRUE(BeginSceneD3D());
    std::vector<BOOL> modes;
    {
      ScopedSpyDevice device;
      SetAutomationAnswers({"ok"});
      EXPECT_EQ(DDMesBox("text", "caption", MB_OK), IDOK);
      // Copied out because the spy and its list end with this block.
      modes = device.spy.dialogModes;
    }
    if (windowMode == 0) {
      EXPECT_EQ(modes, (std::vector<BOOL>{TRUE, FALSE}));
      EXPECT_EQ(lpDTCon->bSceneOpen, 0);
      EXPECT_TRUE(BeginSceneD3D()) << "the next draw opens it again";
    } else {
      EXPECT_TRUE(modes.empty());
      EXPECT_EQ(lpDTCon->bSceneOpen, 1);
    }
    // Switching the mode reports success in a window too, where there is nothing to switch; 0 is
    // kept for a refusal.
    EXPECT_EQ(SetDialogModeGdi(1), 1);
    EXPECT_EQ(SetDialogModeGdi(0), 1);
    StopTestBackEnd();
  }
}

TEST_F(RenderTest, RefusedDialogModeShowsNoBoxAndGivesZero) {
  Start({true, 32, 0});
  // The spy is local to the test body, so the real device is back before TearDown stops the back
  // end.
  ScopedSpyDevice device;
  device.spy.bRefuseDialogMode = true;
  SetAutomationAnswers({"yes"});
  EXPECT_EQ(SetDialogModeGdi(1), 0);
  // 0 is no button's number, so a caller can tell a box that was not shown from an answer.
  EXPECT_EQ(DDMesBox("text", "caption", MB_YESNO), 0);
  std::string answer;
  // The queued yes is still there to be taken, which a box would have used up.
  EXPECT_TRUE(TakeAutomationAnswer(answer)) << "no box took the answer";
  const std::string log = ErrorLog();
  EXPECT_NE(log.find("D3D_OK != lpDevice->SetDialogBoxMode(TRUE)"), std::string::npos);
  EXPECT_NE(log.find("DDMesBox 失敗! text, caption"), std::string::npos);
}

}  // namespace
