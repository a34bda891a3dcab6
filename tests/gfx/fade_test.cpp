// The screen fades in every back end and depth: every step reaches the end
// (a step of 0 or less at once), the picture at each angle, reset, and the
// Direct3D quad's place among queued blits and render to buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/fade.h"
#include "gfx/palette_effects.h"
#include "gfx/render.h"
#include "gfx/surface_create.h"
#include "platform/win/message_box.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

RasterSurface& Pix(DDSURFACEDATA& s) { return s.lpDT ? s.lpDT->lpSurface->Pixels() : s.lpDDS->lpDDS->Pixels(); }

// The colour bits of a raw pixel (the alpha a blend leaves is not looked at).
std::uint32_t Color(const RasterSurface& p, std::uint32_t v) {
  switch (p.format) {
    case RasterFormat::A1R5G5B5: return v & 0x7FFF;
    case RasterFormat::X8R8G8B8:
    case RasterFormat::A8R8G8B8: return v & 0xFFFFFF;
    default: return v;
  }
}

constexpr int kPictureEntry = 3;  // the 8-bit picture's palette entry
constexpr PALETTEENTRY kPictureColor{200, 100, 50, 0};

enum class Kind { Out, In };

class ScreenFadeTest : public testing::TestWithParam<TestBackEnd> {
 protected:
  void SetUp() override {
    SetAutomationAnswers({});
    ASSERT_TRUE(StartTestBackEnd(GetParam())) << DescribeBackEnd(GetParam());
    g_Palette[kPictureEntry] = kPictureColor;
    work = g_Palette;
    // The angles live for the process: a reset re-arms both fades.
    Step(Kind::Out, 30.0, true);
    Step(Kind::In, 30.0, true);
  }
  void TearDown() override { StopTestBackEnd(); }
  bool D3D() const { return GetParam().bDirect3D; }
  bool Palettized() const { return !D3D() && GetParam().nBpp == 8; }

  bool Step(Kind kind, double step, bool reset = false) {
    return kind == Kind::Out ? DDFadeOut(work, 0, 255, 0, 0, 0, step, g_Palette, reset)
                             : DDFadeIn(work, 0, 255, 0, 0, 0, step, g_Palette, reset);
  }
  // Calls until the fade completes; 0 when it does not within `limit`.
  int CallsToEnd(Kind kind, double step, int limit = 1000) {
    for (int n = 1; n <= limit; ++n)
      if (Step(kind, step)) return n;
    return 0;
  }

  DDSURFACEDATA& Screen() { return D3D() && lpDTCon->bRenderToBuffer ? VirBackBuffer : BackBuffer; }
  // The scene's picture: white, or the picture entry at 8 bits.
  void DrawPicture(DDSURFACEDATA& s) {
    RasterSurface& p = Pix(s);
    const std::uint32_t v = p.format == RasterFormat::I8 ? kPictureEntry : RasterFromArgb(p.format, 0xFFFFFFFFu);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) p.Set(x, y, v);
  }
  std::uint32_t Shown(DDSURFACEDATA& s) { return Color(Pix(s), Pix(s).Get(1, 1)); }
  std::uint32_t Grey(DDSURFACEDATA& s, std::uint32_t g) {
    return Color(Pix(s), RasterFromArgb(Pix(s).format, 0xFF000000u | g * 0x010101u));
  }
  // What the DirectDraw fade of the white picture at `level` writes.
  std::uint32_t FadedWhite(int level) {
    DDSURFACEDATA picture, out;
    EXPECT_TRUE(DDCreateSurface(picture, 4, 4, 0, 1, 0, 0, 0));
    EXPECT_TRUE(DDCreateSurface(out, 4, 4, 0, 1, 0, 0, 0));
    DrawPicture(picture);
    DDFade_UnPal(out, level, 0, 0, 0, picture);
    const std::uint32_t v = Shown(out);
    DDReleaseSurface(&picture);
    DDReleaseSurface(&out);
    return v;
  }
  PALETTEENTRY HardwareEntry() {
    PALETTEENTRY e{};
    lpDDPalette->GetEntries(0, kPictureEntry, 1, &e);
    return e;
  }

  ScopedGameFolder folder;
  std::array<PALETTEENTRY, 256> work{};
};

INSTANTIATE_TEST_SUITE_P(Modes, ScreenFadeTest, testing::ValuesIn(AllTestBackEnds()), BackEndName());

// Calls to the end are the steps to cover 90 degrees plus the call that
// draws the end state; a step of 0 or less (or not a number) completes at
// once instead of never. The call after the end starts a new fade.
TEST_P(ScreenFadeTest, EveryStepReachesItsEnd) {
  struct Case {
    double step;
    int calls;
  } cases[] = {{30.0, 4}, {1.0, 91},  {7.0, 14}, {45.0, 3}, {90.0, 2},
               {1e9, 2},  {0.5, 181}, {0.0, 1},  {-5.0, 1}, {std::numeric_limits<double>::quiet_NaN(), 1}};
  for (Kind kind : {Kind::Out, Kind::In})
    for (const Case& c : cases) {
      EXPECT_EQ(CallsToEnd(kind, c.step), c.calls) << (kind == Kind::Out ? "out" : "in") << " step " << c.step;
      EXPECT_EQ(CallsToEnd(kind, 30.0), 4) << "re-armed after step " << c.step;
    }
}

// Step 30: a fade-out draws at 90, 60, 30 and 0 degrees. Direct3D lays a
// black quad of alpha 255 - trunc(255 sin a) over the picture the scene drew;
// DirectDraw fades the snapshot taken at the first call by trunc(256 sin a)
// (at 8 bits through the palette, shown by the hardware palette too).
TEST_P(ScreenFadeTest, FadeOutPictureAtEachAngle) {
  struct Angle {
    std::uint32_t grey;  // Direct3D's result on white
    int level;           // DirectDraw's weight of the picture
  } angles[] = {{255, 256}, {220, 221}, {127, 127}, {0, 0}};
  DDSURFACEDATA& screen = Screen();
  DrawPicture(screen);
  for (std::size_t i = 0; i < std::size(angles); ++i) {
    const Angle& a = angles[i];
    // Only Direct3D needs the picture again: DirectDraw fades its snapshot,
    // whatever the back buffer shows meanwhile.
    if (D3D())
      DrawPicture(screen);
    else if (i > 0)
      Pix(screen).Set(1, 1, 0);
    EXPECT_EQ(Step(Kind::Out, 30.0), i == 3) << "call " << i + 1;
    if (D3D()) {
      EXPECT_EQ(Shown(screen), Grey(screen, a.grey)) << "call " << i + 1;
    } else if (Palettized()) {
      const PALETTEENTRY want{static_cast<BYTE>(200 * a.level >> 8), static_cast<BYTE>(100 * a.level >> 8),
                              static_cast<BYTE>(50 * a.level >> 8), 1};
      for (const PALETTEENTRY& e : {work[kPictureEntry], HardwareEntry()}) {
        EXPECT_EQ(e.peRed, want.peRed) << "call " << i + 1;
        EXPECT_EQ(e.peGreen, want.peGreen) << "call " << i + 1;
        EXPECT_EQ(e.peBlue, want.peBlue) << "call " << i + 1;
      }
    } else {
      EXPECT_EQ(Shown(screen), FadedWhite(a.level)) << "call " << i + 1;
    }
  }
}

// A fade-in runs the same angles backwards from a snapshot of the new
// picture, which the scene drew before the first call.
TEST_P(ScreenFadeTest, FadeInPictureAtEachAngle) {
  const int levels[] = {0, 127, 221, 256};
  const std::uint32_t greys[] = {0, 127, 220, 255};
  DDSURFACEDATA& screen = Screen();
  DrawPicture(screen);
  for (int i = 0; i < 4; ++i) {
    if (D3D()) DrawPicture(screen);
    EXPECT_EQ(Step(Kind::In, 30.0), i == 3) << "call " << i + 1;
    if (D3D())
      EXPECT_EQ(Shown(screen), Grey(screen, greys[i])) << "call " << i + 1;
    else if (Palettized())
      EXPECT_EQ(work[kPictureEntry].peRed, 200 * levels[i] >> 8) << "call " << i + 1;
    else
      EXPECT_EQ(Shown(screen), FadedWhite(levels[i])) << "call " << i + 1;
  }
}

// Reset draws the end state and completes at once, from the start or half
// way: the full picture for a fade-in, black for a fade-out; the next call
// starts a new fade.
TEST_P(ScreenFadeTest, ResetDrawsTheEndStateAndReArms) {
  DDSURFACEDATA& screen = Screen();
  // The picture as each fade's end state leaves it.
  const auto full = [&] { return Palettized() ? std::uint32_t{work[kPictureEntry].peRed} : Shown(screen); };
  const std::uint32_t picture = Palettized() ? 200 : D3D() ? Grey(screen, 255) : FadedWhite(256);
  const std::uint32_t black = Palettized() ? 0 : D3D() ? Grey(screen, 0) : FadedWhite(0);
  for (int before : {0, 2}) {
    DrawPicture(screen);
    for (int i = 0; i < before; ++i) Step(Kind::In, 30.0);
    if (D3D()) DrawPicture(screen);
    EXPECT_TRUE(Step(Kind::In, 30.0, true)) << before << " calls before";
    EXPECT_EQ(full(), picture) << "fade-in reset after " << before << " calls";
    if (D3D()) DrawPicture(screen);
    EXPECT_FALSE(Step(Kind::In, 30.0));
    EXPECT_EQ(full(), black) << "a new fade-in starts at 0 degrees";
    Step(Kind::In, 30.0, true);

    DrawPicture(screen);
    for (int i = 0; i < before; ++i) Step(Kind::Out, 30.0);
    if (D3D()) DrawPicture(screen);
    EXPECT_TRUE(Step(Kind::Out, 30.0, true)) << before << " calls before";
    EXPECT_EQ(full(), black) << "fade-out reset after " << before << " calls";
    DrawPicture(screen);
    EXPECT_FALSE(Step(Kind::Out, 30.0));
    EXPECT_EQ(full(), picture) << "a new fade-out starts at 90 degrees";
    Step(Kind::Out, 30.0, true);
  }
}

// The Direct3D quad: over blits still queued, onto VirBackBuffer while
// render to buffer is on, and no step taken when the scene cannot open.
class D3DScreenFadeTest : public ScreenFadeTest {};

std::vector<TestBackEnd> Direct3DModes() {
  std::vector<TestBackEnd> modes;
  for (const TestBackEnd& m : AllTestBackEnds())
    if (m.bDirect3D) modes.push_back(m);
  return modes;
}

INSTANTIATE_TEST_SUITE_P(Direct3D, D3DScreenFadeTest, testing::ValuesIn(Direct3DModes()), BackEndName());

TEST_P(D3DScreenFadeTest, QueuedBlitsLieUnderTheFade) {
  DDSURFACEDATA sprite;
  ASSERT_TRUE(DDCreateSurface(sprite, 4, 4, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
  DrawPicture(sprite);
  Pix(BackBuffer).Set(1, 1, 0);
  BeginDrawQueue(false);
  DDBlt(BackBuffer, 0, 0, 4, 4, sprite, 0, 0, 0);
  EXPECT_TRUE(Step(Kind::Out, 30.0, true));
  FlushDrawQueue();
  EXPECT_EQ(Shown(BackBuffer), Grey(BackBuffer, 0)) << "the sprite was drawn first, then faded";
  DDReleaseSurface(&sprite);
}

TEST_P(D3DScreenFadeTest, RenderToBufferFadesVirBackBuffer) {
  DDSetRenderToBuffer(1);
  DrawPicture(VirBackBuffer);
  DrawPicture(BackBuffer);
  EXPECT_TRUE(Step(Kind::Out, 30.0, true));
  EXPECT_EQ(Shown(VirBackBuffer), Grey(VirBackBuffer, 0));
  EXPECT_EQ(Shown(BackBuffer), Grey(BackBuffer, 255)) << "BackBuffer gets the picture at the end of the frame";
  lpDTCon->bRenderToBuffer = 0;
}

class RefusingSceneDevice final : public ForwardingDevice {
 public:
  using ForwardingDevice::ForwardingDevice;
  HRESULT BeginScene() override { return D3DERR_INVALIDCALL; }
};

TEST_P(D3DScreenFadeTest, AFailedSceneLeavesTheAngle) {
  EndSceneD3D();
  IDirect3DDevice9* real = lpDevice;
  RefusingSceneDevice refusing(real);
  lpDevice = &refusing;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Step(Kind::Out, 30.0)) << "refused call " << i + 1;
  lpDevice = real;
  EXPECT_EQ(CallsToEnd(Kind::Out, 30.0), 4) << "no refused call took a step";
}

}  // namespace
