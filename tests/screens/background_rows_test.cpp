// Background layers in both back ends: once a later layer's picture, or the
// back block layer, is known to be opaque in some rows, the layers below it
// leave those screen rows out, and the frame stays what drawing every layer
// whole gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/stage.h"
#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/lock.h"
#include "gfx/surface_create.h"
#include "gfx/surface_numbers.h"
#include "platform/win/message_box.h"
#include "screens/play_draw.h"
#include "screens/play_images.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world_fakes.h"
#include "world/scroll_axis.h"

namespace {

constexpr std::uint32_t kMagenta = 0xFF00FF;
constexpr int kW = 20, kH = 6;          // wide enough for whole runs, dividing neither screen edge
constexpr int kCoveredRows[] = {3, 4};  // the upper picture's opaque rows
constexpr std::uint32_t kSentinel = 0x123456;

// Every screen row's draws, by the texture they sample.
class RowSpyDevice final : public ForwardingDevice {
 public:
  using ForwardingDevice::ForwardingDevice;

  IDirect3DTexture9* watched = nullptr;
  std::vector<bool> rowsDrawn = std::vector<bool>(480, false);

  HRESULT SetTexture(DWORD n, IDirect3DTexture9* t) override {
    m_texture = t;
    return ForwardingDevice::SetTexture(n, t);
  }
  HRESULT SetStreamSource(UINT n, IDirect3DVertexBuffer9* b, UINT o, UINT s) override {
    m_buffer = b;
    return ForwardingDevice::SetStreamSource(n, b, o, s);
  }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE t, UINT s, UINT p) override {
    Note(s);
    return ForwardingDevice::DrawPrimitive(t, s, p);
  }
  // The quad queue indexes its vertex buffer in order.
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE t, INT b, UINT m, UINT v, UINT s, UINT p) override {
    Note(m);
    return ForwardingDevice::DrawIndexedPrimitive(t, b, m, v, s, p);
  }

 private:
  void Note(UINT first) {
    if (m_texture != watched || !m_buffer) return;
    void* data = nullptr;
    if (FAILED(m_buffer->Lock(0, 0, &data, 0))) return;
    const DDVERTEX* quad = static_cast<const DDVERTEX*>(data) + first;
    for (int y = static_cast<int>(quad[0].y + 0.5f); y < static_cast<int>(quad[1].y + 0.5f); ++y)
      if (y >= 0 && y < 480) rowsDrawn[static_cast<std::size_t>(y)] = true;
    m_buffer->Unlock();
  }

  IDirect3DTexture9* m_texture = nullptr;
  IDirect3DVertexBuffer9* m_buffer = nullptr;
};

class BackgroundRowsTest : public testing::TestWithParam<TestBackEnd> {
 protected:
  void SetUp() override {
    SetAutomationAnswers({});
    ASSERT_TRUE(StartTestBackEnd(GetParam()));
    // Start-up's transparent colour, magenta, from the palette image.
    std::vector<std::uint32_t> colours(256, 0x808080);
    colours[0] = kMagenta;
    WriteTestBitmap("bmp\\plt\\Palette.bmp", MakePaletteImage(colours, 0));
    ASSERT_TRUE(DDLoadPaletteFromFile(g_Palette, "bmp\\plt\\Palette.bmp", 1));
    ASSERT_EQ(DDSetTransmit("bmp\\plt\\Palette.bmp"), 1);
    // The lower picture: every pixel its own colour. The upper one: magenta
    // (keyed) in one pixel of each row but the covered ones.
    std::vector<std::uint32_t> lower, upper;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        lower.push_back(static_cast<std::uint32_t>(0x100000 * y + 0x800 * x + 0x40));
        const bool covered = y == kCoveredRows[0] || y == kCoveredRows[1];
        upper.push_back(!covered && x == 5 + y ? kMagenta : static_cast<std::uint32_t>(0x0000F0 + 0x200 * x + y));
      }
    WriteTestBitmap("bmp\\Lower.bmp", MakeRgbImage(kW, kH, lower));
    WriteTestBitmap("bmp\\Upper.bmp", MakeRgbImage(kW, kH, upper));
    const int bpp = GetParam().nBpp;
    ASSERT_EQ(DDCreateSurfaceFromFile(Image(0), "bmp\\Lower.bmp", 1, bpp, 0, 0, 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(DDCreateSurfaceFromFile(Image(1), "bmp\\Upper.bmp", 1, bpp, 0, 0, 0, 0, 0, 0, 0), 0);
    if (!GetParam().bDirect3D) return;
    m_real = lpDevice;
    m_spy = std::make_unique<RowSpyDevice>(m_real);
    m_spy->watched = Image(0).lpDT->lpTexture;
    lpDevice = m_spy.get();
  }
  void TearDown() override {
    if (m_spy) lpDevice = m_real;
    DDReleaseSurface(&Image(0));
    DDReleaseSurface(&Image(1));
    StopTestBackEnd();
  }
  static DDSURFACEDATA& Image(int layer) { return g_SD[static_cast<std::size_t>(kSurfBackground + layer)]; }

  // The frame over a sentinel screen, and (Direct3D) the lower picture's rows drawn.
  std::vector<std::uint32_t> Frame(const std::vector<cBgLayer>& layers) {
    DDFillRectARGB(BackBuffer, 0, 0, 640, 480, 0xFF000000u | kSentinel);
    if (m_spy) m_spy->rowsDrawn.assign(480, false);
    DrawBackgroundLayers(BackBuffer, layers, m_x, m_y, 0);
    return Pixels();
  }
  static std::vector<std::uint32_t> Pixels() {
    const RasterSurface& pixels =
        BackBuffer.lpDT ? BackBuffer.lpDT->lpSurface->Pixels() : BackBuffer.lpDDS->lpDDS->Pixels();
    std::vector<std::uint32_t> frame;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) frame.push_back(pixels.Get(x, y));
    return frame;
  }
  // Screen rows the upper picture, tiled from source row `origin`, covers.
  static bool Covered(int y, int origin) {
    const int sy = ((y + origin) % kH + kH) % kH;
    return sy == kCoveredRows[0] || sy == kCoveredRows[1];
  }

  ScopedGameFolder m_folder;
  IDirect3DDevice9* m_real = nullptr;
  std::unique_ptr<RowSpyDevice> m_spy;
  cScrollAxis m_x, m_y;
};

TEST_P(BackgroundRowsTest, RowsALaterLayerCoversAreLeftOutWithTheSameFrame) {
  struct Case {
    const char* name;
    double posY;  // the view's y: both layers follow it at rate 1
    DWORD drawColor;
    bool leavesOut;
  };
  const Case cases[] = {
      {"at the origin", 0.0, 0xFFFFFFFFu, true},
      {"tiles starting mid-picture", 4.0, 0xFFFFFFFFu, true},
      {"above the stage origin", -7.0, 0xFFFFFFFFu, true},
      {"a translucent draw colour shows what is below", 0.0, 0x80FFFFFFu, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<cBgLayer> layers(2);
    for (cBgLayer& layer : layers) layer.dScrollX = layer.dScrollY = 1.0;
    m_y.dPos = c.posY;
    DDSetDrawColor(c.drawColor);
    {
      DDLOCKINFO lock;  // a lock drops what was worked out of the upper picture
      ASSERT_TRUE(DDLockPixels(lock, Image(1)));
    }
    const std::vector<std::uint32_t> whole = Frame(layers);
    for (int y = 0; m_spy && y < 480; ++y)
      ASSERT_TRUE(m_spy->rowsDrawn[static_cast<std::size_t>(y)]) << "first frame, row " << y;
    Frame(layers);  // the second unchanged draw works out the coverage
    EXPECT_EQ(Frame(layers), whole) << "the frame is the same";
    if (!m_spy) {
      EXPECT_NE(Image(1).lpDDS->lpDDS->KnownKeyCoverage(), nullptr);
      continue;
    }
    const int origin = static_cast<int>(c.posY);
    for (int y = 0; y < 480; ++y)
      EXPECT_EQ(m_spy->rowsDrawn[static_cast<std::size_t>(y)], !(c.leavesOut && Covered(y, origin))) << "row " << y;
    DDResetDrawColor();
  }
}

// The back block layer over the lower picture: map row 14 is one opaque
// icon (but its top rows) in every column of the view, the other rows each
// have a cell that may not be left out from under.
TEST_P(BackgroundRowsTest, RowsTheBackCellsCoverAreLeftOutWithTheSameFrame) {
  constexpr int kTopKeyed = 4;  // icon 1's rows with a clear texel
  // Icon n is at sheet row n: 1 opaque below its top rows, 2 keyed in every row.
  std::vector<std::uint32_t> sheet;
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool clear = (y >= 32 && y < 32 + kTopKeyed && x == 9) || (y >= 64 && x == 31 - (y % 32));
      sheet.push_back(clear ? kMagenta : static_cast<std::uint32_t>(0x203040 + 0x10000 * (y % 32) + 0x100 * x));
    }
  WriteTestBitmap(g_SurfaceInfo[kSurfBlock].strPath, MakeRgbImage(32, 96, sheet));
  // The sheet loaded and (Direct3D: drawn through an alias) linked as the
  // start does; the device makes its textures, not the spy.
  if (m_spy) lpDevice = m_real;
  ASSERT_TRUE(DDLoadSurfaces(g_SD.data(), {kSurfBlock - 1, kSurfBlock}, 2));
  if (m_spy) lpDevice = m_spy.get();
  if (GetParam().bDirect3D) LinkSurfaceAliases();

  WorldFixture f;
  f.records.stage.nWidth = 40;
  f.records.stage.nHeight = 20;
  f.Load(f.records.stage);
  World& w = f.world;
  // The view starts 13 dots into column 2 and 6 dots into row 2: 21 columns show.
  w.ScrollX.dPos = 2 * 32 + 13.4;
  w.ScrollY.dPos = 2 * 32 + 6.6;
  const auto block = [](int graphic, int front, bool conds) {
    auto b = std::make_shared<cBlockData>();
    b->nGraphic = static_cast<std::int16_t>(graphic);
    b->bFrontLayer = static_cast<std::int8_t>(front);
    if (conds) b->vecConds.resize(1);
    return std::shared_ptr<const cBlockData>(b);
  };
  const int lastColumn = 2 + 20;  // the view's 21st column, reached by the scroll
  for (int c = 0; c < 40; ++c)
    for (int r : {12, 13, 14, 15, 16}) w.EditCellAt(c, r)->Set(block(1, 0, false));
  w.EditCellAt(lastColumn, 12)->Set(block(2, 0, false));  // keyed in every row
  w.EditCellAt(7, 13)->Set(block(1, 1, false));           // drawn after the objects
  w.EditCellAt(9, 15)->Set(block(1, 0, true));            // its test may draw a number
  w.EditCellAt(lastColumn, 16)->Set(nullptr);             // one column short
  const auto frame = [&](bool leaveOut) {
    DDFillRectARGB(BackBuffer, 0, 0, 640, 480, 0xFF000000u | kSentinel);
    if (m_spy) m_spy->rowsDrawn.assign(480, false);
    ScreenRows rows{};
    if (leaveOut) AddBackCellRows(BackBuffer, w, rows);
    DrawBackgroundLayers(BackBuffer, {cBgLayer{}}, w.ScrollX, w.ScrollY, 0, rows);
    DrawBlockCells(BackBuffer, w, 0, nullptr);
    return Pixels();
  };
  frame(false);
  const std::vector<std::uint32_t> whole = frame(false);  // the second unchanged draw works out the coverage

  ScreenRows rows{};
  AddBackCellRows(BackBuffer, w, rows);
  for (int y = 0; y < 480; ++y) {
    // Map row 14 is at screen rows 32 * (14 - 2) - 6 on.
    const bool expected = y >= 32 * 12 - 6 + kTopKeyed && y < 32 * 13 - 6;
    EXPECT_EQ(rows[static_cast<std::size_t>(y)], expected) << "row " << y;
  }
  EXPECT_EQ(frame(true), whole) << "the frame is the same";
  for (int y = 0; m_spy && y < 480; ++y)
    EXPECT_EQ(m_spy->rowsDrawn[static_cast<std::size_t>(y)], !rows[static_cast<std::size_t>(y)]) << "row " << y;

  // A mirroring alias draws its texels from other places: nothing is known.
  if (GetParam().bDirect3D) {
    g_SD[kSurfBlock].nMirrorWidth = 32;
    ScreenRows none{};
    AddBackCellRows(BackBuffer, w, none);
    EXPECT_EQ(none, ScreenRows{});
  }
}

INSTANTIATE_TEST_SUITE_P(BackEnds, BackgroundRowsTest,
                         testing::Values(TestBackEnd{true, 32, 1}, TestBackEnd{true, 16, 1}, TestBackEnd{false, 32, 1}),
                         BackEndName());

}  // namespace
