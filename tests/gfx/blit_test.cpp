// Blits in both back ends: clipping, scaling, mirroring, keyed and opaque
// copies on the quad and software paths, aliases, render to buffer.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/surface_create.h"
#include "platform/win/message_box.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

RasterSurface& Pix(DDSURFACEDATA& s) { return s.lpDT ? s.lpDT->lpSurface->Pixels() : s.lpDDS->lpDDS->Pixels(); }

// DirectDraw 32-bit pixels are compared without their unused top byte.
std::uint32_t Get(DDSURFACEDATA& s, int x, int y) {
  const RasterSurface& p = Pix(s);
  return p.Get(x, y) & (p.format == RasterFormat::X8R8G8B8 ? 0xFFFFFFu : ~0u);
}

// A distinct opaque raw pixel for n = 1..255 in every mode.
std::uint32_t Opaque(int n) {
  if (!lpDTCon) return static_cast<std::uint32_t>(n);
  return g_DDInitParams.nBpp == 32 ? 0xFF000000u | static_cast<std::uint32_t>(n) << 8
                                   : 0x8000u | static_cast<std::uint32_t>(n);
}

constexpr int kBackground = 250;

enum class Path { Quad, Software };

class BlitTest : public testing::TestWithParam<TestBackEnd> {
 protected:
  void SetUp() override {
    SetAutomationAnswers({});
    ASSERT_TRUE(StartTestBackEnd(GetParam())) << DescribeBackEnd(GetParam());
    g_dwTransmit = lpDTCon ? g_dwTransmit : 7;  // the DirectDraw source key of new surfaces
  }
  void TearDown() override {
    for (DDSURFACEDATA& s : made) DDReleaseSurface(&s);
    StopTestBackEnd();
  }
  bool D3D() const { return GetParam().bDirect3D; }

  // A render target in Direct3D (the quad path) unless `system`: a
  // system-memory texture sends a blit from it down the software path.
  DDSURFACEDATA& Make(int w, int h, int colorKey, bool system = false) {
    DDSURFACEDATA& s = made.emplace_back();
    EXPECT_TRUE(
        DDCreateSurface(s, w, h, colorKey, system ? 1 : 0, system ? DTMEMORYTYPE_SYSTEM : DTMEMORYTYPE_VIDEO_RT, 0, 0));
    return s;
  }
  // Pixel (x, y) = Opaque(1 + x + w * y).
  DDSURFACEDATA& MakeNumbered(int w, int h, bool system = false) {
    DDSURFACEDATA& s = Make(w, h, 0, system);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Pix(s).Set(x, y, Opaque(1 + x + w * y));
    return s;
  }
  DDSURFACEDATA& MakeTarget(int w, int h, bool system = false) {
    DDSURFACEDATA& s = Make(w, h, 0, system);
    Fill(s, Opaque(kBackground));
    return s;
  }
  static void Fill(DDSURFACEDATA& s, std::uint32_t v) {
    for (int y = 0; y < s.nHeight; ++y)
      for (int x = 0; x < s.nWidth; ++x) Pix(s).Set(x, y, v);
  }
  // Row y of the target as source numbers (0 = background).
  std::vector<int> Row(DDSURFACEDATA& s, int y, int w) {
    std::vector<int> out;
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = Masked(Get(s, x, y));
      out.push_back(v == Masked(Opaque(kBackground)) ? 0 : static_cast<int>(v));
    }
    return out;
  }
  static std::uint32_t Masked(std::uint32_t v) {
    if (!lpDTCon) return v & 0xFF;
    return g_DDInitParams.nBpp == 32 ? v >> 8 & 0xFF : v & 0xFF;
  }

  ScopedGameFolder folder;
  std::list<DDSURFACEDATA> made;  // stable addresses for the restore list
};

INSTANTIATE_TEST_SUITE_P(Modes, BlitTest, testing::ValuesIn(AllTestBackEnds()), BackEndName());

// Aliases, render to buffer and the quad's blending exist in Direct3D only.
class D3DBlitTest : public BlitTest {};

std::vector<TestBackEnd> Direct3DModes() {
  std::vector<TestBackEnd> modes;
  for (const TestBackEnd& m : AllTestBackEnds())
    if (m.bDirect3D) modes.push_back(m);
  return modes;
}

INSTANTIATE_TEST_SUITE_P(Direct3D, D3DBlitTest, testing::ValuesIn(Direct3DModes()), BackEndName());

// Same-size blits land where they belong however they are clipped: pixel
// (i, j) of the target shows source (i - x + sx, j - y + sy) when both lie
// inside their surfaces and inside the rectangle.
TEST_P(BlitTest, SameSizeClippingKeepsEveryVisiblePixelInPlace) {
  struct Case {
    int x, y, w, h, sx, sy;
  } cases[] = {
      {-2, -1, 8, 8, 0, 0},  // wider and taller than the target on both sides
      {1, 1, 3, 3, -1, -1},  // the source starts outside its surface
      {2, 0, 5, 2, 5, 6},    // runs past the source's right and bottom
      {0, 0, 4, 4, 8, 0},    // nothing left of the source
  };
  const std::vector<Path> paths = D3D() ? std::vector<Path>{Path::Quad, Path::Software} : std::vector<Path>{Path::Quad};
  for (Path path : paths)
    for (const Case& c : cases) {
      DDSURFACEDATA& src = MakeNumbered(8, 8, path == Path::Software);
      DDSURFACEDATA& dst = MakeTarget(4, 4);
      DDBlt(dst, c.x, c.y, c.w, c.h, src, c.sx, c.sy, 0);
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
          const int u = i - c.x + c.sx, v = j - c.y + c.sy;
          const bool covered =
              i >= c.x && i < c.x + c.w && j >= c.y && j < c.y + c.h && u >= 0 && u < 8 && v >= 0 && v < 8;
          const std::uint32_t want = covered ? Opaque(1 + u + 8 * v) : Opaque(kBackground);
          EXPECT_EQ(Masked(Get(dst, i, j)), Masked(want))
              << "at " << i << "," << j << " case " << c.x << "," << c.y << "," << c.sx << "," << c.sy
              << (path == Path::Software ? " software" : "");
        }
    }
}

// 2:1 and 1:2 along a row; the quad samples at pixel centres, the software
// path at trunc(k x ratio), DirectDraw at floor(k x ratio).
TEST_P(BlitTest, ScaledBlitsSampleNearestByPath) {
  struct Case {
    int w, sx, sw;
    std::vector<int> quad, software, directDraw;  // source columns + 1, 0 = untouched
  } cases[] = {
      {2, 0, 4, {2, 4, 0, 0, 0, 0}, {1, 3, 0, 0, 0, 0}, {1, 3, 0, 0, 0, 0}},
      {4, 0, 2, {1, 1, 2, 2, 0, 0}, {1, 1, 2, 2, 0, 0}, {1, 1, 2, 2, 0, 0}},
      // The column cut off the source's left moves the picture by 1 x 2.
      {4, -1, 2, {0, 0, 1, 1, 0, 0}, {0, 0, 1, 1, 0, 0}, {0, 0, 1, 1, 0, 0}},
  };
  const std::vector<Path> paths = D3D() ? std::vector<Path>{Path::Quad, Path::Software} : std::vector<Path>{Path::Quad};
  for (Path path : paths)
    for (const Case& c : cases) {
      DDSURFACEDATA& src = MakeNumbered(4, 1, path == Path::Software);
      DDSURFACEDATA& dst = MakeTarget(6, 2);
      BltSD(dst, 0, 0, c.w, 2, src, c.sx, 0, c.sw, 1, 0);
      const std::vector<int>& want = !D3D() ? c.directDraw : path == Path::Quad ? c.quad : c.software;
      EXPECT_EQ(Row(dst, 0, 6), want) << "w " << c.w << " sw " << c.sw << (path == Path::Software ? " software" : "");
      EXPECT_EQ(Row(dst, 1, 6), want) << "the row is doubled";
    }
}

// A negative source width reads backwards in Direct3D on both paths; the
// DirectDraw device refuses the rectangle.
TEST_P(BlitTest, NegativeSourceWidthMirrorsInDirect3DAndDrawsNothingInDirectDraw) {
  const std::vector<Path> paths = D3D() ? std::vector<Path>{Path::Quad, Path::Software} : std::vector<Path>{Path::Quad};
  for (Path path : paths) {
    DDSURFACEDATA& src = MakeNumbered(4, 1, path == Path::Software);
    DDSURFACEDATA& dst = MakeTarget(4, 1);
    BltSD(dst, 0, 0, 4, 1, src, 4, 0, -4, 1, 0);
    const std::vector<int> want = D3D() ? std::vector<int>{4, 3, 2, 1} : std::vector<int>{0, 0, 0, 0};
    EXPECT_EQ(Row(dst, 0, 4), want) << (path == Path::Software ? "software" : "quad");
  }
}

TEST_P(BlitTest, BltSDClipTable) {
  DDSURFACEDATA dst, src;
  struct Case {
    int dstW, srcW;
    int in[8];  // x, y, w, h, sx, sy, sw, sh
    bool ok;
    int out[8];
    bool direct3DOnly;
  } cases[] = {
      {4, 8, {-2, -1, 8, 8, 0, 0, 8, 8}, true, {0, 0, 4, 4, 2, 1, 4, 4}, false},
      {4, 8, {1, 1, 3, 3, -1, -1, 3, 3}, true, {2, 2, 2, 2, 0, 0, 2, 2}, false},
      {16, 4, {0, 0, 8, 8, -2, 0, 4, 4}, true, {4, 0, 4, 8, 0, 0, 2, 4}, false},
      {16, 4, {0, 0, 8, 1, 6, 0, -4, 1}, true, {4, 0, 4, 1, 4, 0, -2, 1}, true},
      {4, 4, {0, 0, 0, 4, 0, 0, 4, 4}, false, {}, false},
      {4, 4, {0, 0, 4, 4, 0, 0, 0, 4}, false, {}, false},
  };
  for (const Case& c : cases) {
    if (c.direct3DOnly && !D3D()) continue;
    dst.nWidth = c.dstW;
    dst.nHeight = c.dstW;
    src.nWidth = c.srcW;
    src.nHeight = 8;
    int v[8];
    std::copy(std::begin(c.in), std::end(c.in), v);
    const bool ok = BltSDClip(dst, v[0], v[1], v[2], v[3], src, v[4], v[5], v[6], v[7]);
    EXPECT_EQ(ok, c.ok) << "case x " << c.in[0] << " sx " << c.in[4];
    if (!ok || !c.ok) continue;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(v[i], c.out[i]) << "field " << i << " of case sx " << c.in[4];
  }
  if (!D3D()) {
    // The destination is cut in proportion: 4 of 8 columns at 2:1.
    dst.nWidth = 2;
    src.nWidth = 16;
    int x = -4, y = 0, w = 8, h = 2, sx = 0, sy = 0, sw = 16, sh = 1;
    ASSERT_TRUE(BltSDClip(dst, x, y, w, h, src, sx, sy, sw, sh));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(sx, 8);
    EXPECT_EQ(sw, 4);
    int nx = 0, ny = 0, nw = 4, nh = 1, nsx = 4, nsy = 0, nsw = -4, nsh = 1;
    EXPECT_FALSE(BltSDClip(dst, nx, ny, nw, nh, src, nsx, nsy, nsw, nsh));
  }
}

// Flag 1 skips transparent source pixels; flag 0 copies them, which on the
// quad path means a pre-clear: the transparent colour on the back buffer,
// transparent black on a texture.
TEST_P(BlitTest, KeyedAndOpaqueCopiesOfTransparentPixels) {
  if (D3D()) SetTrans(10, 200, 30);
  DDSURFACEDATA& src = Make(2, 1, 1);
  const std::uint32_t transparent = D3D() ? 0 : g_dwTransmit;
  Pix(src).Set(0, 0, transparent);
  Pix(src).Set(1, 0, Opaque(5));
  DDSURFACEDATA& dst = MakeTarget(2, 1);
  DDBlt(dst, 0, 0, 2, 1, src, 0, 0, 1);
  EXPECT_EQ(Masked(Get(dst, 0, 0)), Masked(Opaque(kBackground))) << "keyed: the target shows through";
  EXPECT_EQ(Masked(Get(dst, 1, 0)), 5u);
  DDBlt(dst, 0, 0, 2, 1, src, 0, 0, 0);
  EXPECT_EQ(Get(dst, 0, 0), transparent) << "opaque onto a texture";
  if (!D3D()) return;
  Fill(BackBuffer, Opaque(kBackground));
  DDBlt(BackBuffer, 0, 0, 2, 1, src, 0, 0, 0);
  const RasterFormat format = Pix(BackBuffer).format;
  const std::uint32_t key = RasterFromArgb(format, 0xFF0AC81Eu);
  EXPECT_EQ(Get(BackBuffer, 0, 0), format == RasterFormat::X8R8G8B8 ? key & 0xFFFFFF : key)
      << "opaque onto the back buffer shows the transparent colour";
  EXPECT_EQ(Masked(Get(BackBuffer, 1, 0)), 5u);
}

// Without the colour-key flag an opaque quad does not pre-clear; alpha-0
// texels still leave the target alone through the blend.
TEST_P(D3DBlitTest, QuadWithoutColourKeyBlendsAwayTransparentTexels) {
  DDSURFACEDATA& src = Make(1, 1, 0);
  Pix(src).Set(0, 0, 0);
  DDSURFACEDATA& dst = MakeTarget(1, 1);
  DDBlt(dst, 0, 0, 1, 1, src, 0, 0, 0);
  EXPECT_EQ(Masked(Get(dst, 0, 0)), Masked(Opaque(kBackground)));
}

// One cell of a mirrored alias reads the same cell of the aliased texture
// backwards; a rectangle wider than the cell is drawn as it is.
TEST_P(D3DBlitTest, MirrorCellsOfAnAlias) {
  DDSURFACEDATA& base = MakeNumbered(8, 1);
  DDSURFACEDATA alias;
  alias.lpAlias = &base;
  alias.nMirrorWidth = 4;
  struct Case {
    int sx, w;
    std::vector<int> want;
  } cases[] = {
      {4, 4, {8, 7, 6, 5, 0, 0, 0, 0}},  // exactly cell 1
      {5, 2, {7, 6, 0, 0, 0, 0, 0, 0}},  // columns 1..2 of cell 1
      {0, 8, {1, 2, 3, 4, 5, 6, 7, 8}},  // wider than a cell
  };
  for (const Case& c : cases) {
    DDSURFACEDATA& dst = MakeTarget(8, 1);
    DDBlt(dst, 0, 0, c.w, 1, alias, c.sx, 0, 0);
    EXPECT_EQ(Row(dst, 0, 8), c.want) << "sx " << c.sx << " w " << c.w;
  }
  int sx = 4, sy = 0, sw = 4, sh = 1;
  DDMirrorSourceRect(base, sx, sy, sw, sh);
  EXPECT_EQ(sw, 4) << "a surface without alias is never mirrored";
}

// The software path at 16 bits: bit 13 alone is opaque, and the full-screen
// back buffer gets its own R5G6B5 format.
TEST(BlitSoftware16, TransparencyMaskAndBackBufferFormat) {
  ScopedGameFolder folder;
  SetAutomationAnswers({});
  for (int windowMode : {1, 0}) {
    ASSERT_TRUE(StartTestBackEnd({true, 16, windowMode}));
    DDSURFACEDATA src, dst;
    ASSERT_TRUE(DDCreateSurface(src, 3, 1, 1, 1, DTMEMORYTYPE_SYSTEM, 0, 0));
    ASSERT_TRUE(DDCreateSurface(dst, 3, 1, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
    RasterSurface& s = src.lpDT->lpSurface->Pixels();
    s.Set(0, 0, 0x2000);
    s.Set(1, 0, 0x1FFF);
    s.Set(2, 0, 0x8000 | 3 << 10 | 5 << 5 | 7);
    RasterSurface& d = dst.lpDT->lpSurface->Pixels();
    for (int x = 0; x < 3; ++x) d.Set(x, 0, 0x8421);
    DDBlt(dst, 0, 0, 3, 1, src, 0, 0, 1);
    EXPECT_EQ(d.Get(0, 0), 0x2000u) << "0x2000 is opaque";
    EXPECT_EQ(d.Get(1, 0), 0x8421u) << "0x1FFF is transparent";
    EXPECT_EQ(d.Get(2, 0), static_cast<std::uint32_t>(0x8000 | 3 << 10 | 5 << 5 | 7));
    DDBlt(BackBuffer, 0, 0, 3, 1, src, 2, 0, 0);
    const std::uint32_t want = windowMode ? 0x8000u | 3 << 10 | 5 << 5 | 7 : 3u << 11 | 10u << 5 | 7;
    EXPECT_EQ(BackBuffer.lpDT->lpSurface->Pixels().Get(0, 0), want) << "window mode " << windowMode;
    DDReleaseSurface(&src);
    DDReleaseSurface(&dst);
    StopTestBackEnd();
  }
}

// Drawing aimed at the back buffer goes to VirBackBuffer while render to
// buffer is on; the copy flag sends any blit from VirBackBuffer to BackBuffer.
TEST_P(D3DBlitTest, RenderToBufferAndTheCopyFlag) {
  DDSURFACEDATA& src = MakeNumbered(2, 1);
  DDSURFACEDATA& other = MakeNumbered(2, 1);
  Fill(BackBuffer, Opaque(kBackground));
  Fill(VirBackBuffer, Opaque(kBackground));
  DDSetRenderToBuffer(1);
  DDBlt(BackBuffer, 0, 0, 2, 1, src, 0, 0, 0);
  EXPECT_EQ(Row(VirBackBuffer, 0, 2), (std::vector<int>{1, 2}));
  EXPECT_EQ(Row(BackBuffer, 0, 2), (std::vector<int>{0, 0}));
  lpDTCon->bCopying = 1;
  BltSD(other, 0, 0, 2, 1, other, 0, 0, 2, 1, 0);
  lpDTCon->bCopying = 0;
  EXPECT_EQ(Row(BackBuffer, 0, 2), (std::vector<int>{1, 2})) << "VirBackBuffer copied to BackBuffer";
  EXPECT_EQ(Row(other, 0, 2), (std::vector<int>{1, 2})) << "the surfaces passed are not touched";
  DDSetRenderToBuffer(0);
}

// The state of DDBltState applies to its blit only.
TEST_P(BlitTest, BltStateColourAppliesToOneBlit) {
  DDSURFACEDATA& src = MakeNumbered(1, 1);
  DDSURFACEDATA& dst = MakeTarget(2, 1);
  DDBltState(dst, 0, 0, 1, 1, src, 0, 0, 0, DDBLTSTATE{0xFF00AB00u, D3DTOP_SELECTARG2});
  DDBlt(dst, 1, 0, 1, 1, src, 0, 0, 0);
  if (D3D()) {
    EXPECT_EQ(Get(dst, 0, 0), RasterFromArgb(Pix(dst).format, 0xFF00AB00u)) << "the draw colour replaced the texel";
    EXPECT_EQ(lpDTCon->dwDrawColor, 0xFFFFFFFFu);
    EXPECT_EQ(lpDTCon->dwColorOp, D3DTOP_MODULATE);
  } else {
    EXPECT_EQ(Masked(Get(dst, 0, 0)), 1u) << "DirectDraw ignores the state";
  }
  EXPECT_EQ(Masked(Get(dst, 1, 0)), 1u);
}

TEST(DDMakeQuad, LayoutOffsetsAndTextureCoordinates) {
  DDVERTEX q[4];
  DDMakeQuad(q, 2, 3, 4, 5, 8, 16, -8, 4, 32, 64, 0x80FF0000u);
  // clang-format off
  const float want[4][4] = {{1.5f, 2.5f, 0.25f, 0.25f},
                            {1.5f, 7.5f, 0.25f, 0.3125f},
                            {5.5f, 2.5f, 0.0f, 0.25f},
                            {5.5f, 7.5f, 0.0f, 0.3125f}};
  // clang-format on
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(q[i].x, want[i][0]) << i;
    EXPECT_FLOAT_EQ(q[i].y, want[i][1]) << i;
    EXPECT_FLOAT_EQ(q[i].u, want[i][2]) << i;
    EXPECT_FLOAT_EQ(q[i].v, want[i][3]) << i;
    EXPECT_EQ(q[i].z, 0.0f);
    EXPECT_EQ(q[i].rhw, 1.0f);
    EXPECT_EQ(q[i].diffuse, 0x80FF0000u);
  }
}

}  // namespace
