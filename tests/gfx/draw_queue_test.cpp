// The draw queue: order with grouping, runs, registration, the state kept
// at submission, nesting, and immediate draws that keep the order.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/log.h"
#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/surface_create.h"
#include "platform/win/message_box.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

// Forwards every call to the device and notes the draws: the texture bound
// at each draw, and how many vertex buffers were made.
class CountingDevice final : public ForwardingDevice {
 public:
  using ForwardingDevice::ForwardingDevice;

  std::vector<IDirect3DTexture9*> draws;
  int vertexBuffers = 0;
  int refuseVertexBuffers = 0;  // the next n creations fail

  HRESULT SetTexture(DWORD n, IDirect3DTexture9* t) override {
    m_texture = t;
    return ForwardingDevice::SetTexture(n, t);
  }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE t, UINT s, UINT p) override {
    draws.push_back(m_texture);
    return ForwardingDevice::DrawPrimitive(t, s, p);
  }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE t, INT b, UINT m, UINT v, UINT s, UINT p) override {
    draws.push_back(m_texture);
    return ForwardingDevice::DrawIndexedPrimitive(t, b, m, v, s, p);
  }
  HRESULT CreateVertexBuffer(UINT l, DWORD u, DWORD f, D3DPOOL p, IDirect3DVertexBuffer9** o, void* s) override {
    ++vertexBuffers;
    if (refuseVertexBuffers > 0) {
      --refuseVertexBuffers;
      return D3DERR_OUTOFVIDEOMEMORY;
    }
    return ForwardingDevice::CreateVertexBuffer(l, u, f, p, o, s);
  }

 private:
  IDirect3DTexture9* m_texture = nullptr;
};

constexpr std::uint32_t kBackground = 0xFF0000FAu;

class DrawQueueTest : public testing::Test {
 protected:
  void SetUp() override {
    SetAutomationAnswers({});
    ASSERT_TRUE(StartTestBackEnd({true, 32, 1}));
    for (DDSURFACEDATA* s : {&a, &b, &c}) Source(*s);
    Source(sys, true);
    ASSERT_TRUE(DDCreateSurface(target, 4, 1, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
    for (int x = 0; x < 4; ++x) Pixels(target).Set(x, 0, kBackground);
    device = std::make_unique<CountingDevice>(lpDevice);
    real = lpDevice;
    lpDevice = device.get();
  }
  void TearDown() override {
    lpDevice = real;
    FlushDrawQueue();
    for (DDSURFACEDATA* s : {&a, &b, &c, &sys, &target}) DDReleaseSurface(s);
    StopTestBackEnd();
  }
  // 2 x 1: column k is colour (n, k).
  void Source(DDSURFACEDATA& s, bool system = false) {
    ASSERT_TRUE(
        DDCreateSurface(s, 2, 1, 0, system ? 1 : 0, system ? DTMEMORYTYPE_SYSTEM : DTMEMORYTYPE_VIDEO_RT, 0, 0));
    const auto n = static_cast<std::uint32_t>(++m_sources);
    for (int k = 0; k < 2; ++k) Pixels(s).Set(k, 0, Colour(n, k));
  }
  static std::uint32_t Colour(std::uint32_t n, int k) { return 0xFF000000u | n << 16 | static_cast<std::uint32_t>(k); }
  static RasterSurface& Pixels(DDSURFACEDATA& s) { return s.lpDT->lpSurface->Pixels(); }
  std::uint32_t At(int x) { return Pixels(target).Get(x, 0); }
  // Column `column` of `source` at (x, 0) of the target.
  void Blit(DDSURFACEDATA& source, int column, int x) { DDBlt(target, x, 0, 1, 1, source, column, 0, 0); }
  static IDirect3DTexture9* Tex(const DDSURFACEDATA& s) { return s.lpDT->lpTexture; }

  ScopedGameFolder folder;
  DDSURFACEDATA a, b, c, sys, target;
  std::unique_ptr<CountingDevice> device;
  IDirect3DDevice9* real = nullptr;

 private:
  int m_sources = 0;
};

// Unregistered sources first, then each registered source in registration
// order, each in submission order; like items make one run each.
TEST_F(DrawQueueTest, GroupingOrdersBySourceRegistrationThenSubmission) {
  BeginDrawQueue(true);
  RegisterDrawQueueGroup(c);
  RegisterDrawQueueGroup(b);
  Blit(b, 0, 0);
  Blit(a, 0, 1);
  Blit(c, 0, 2);
  Blit(b, 1, 0);
  Blit(a, 1, 0);
  EXPECT_TRUE(device->draws.empty()) << "nothing is drawn before the flush";
  FlushDrawQueue();
  EXPECT_EQ(device->draws, (std::vector<IDirect3DTexture9*>{Tex(a), Tex(a), Tex(c), Tex(b), Tex(b)}));
  EXPECT_EQ(device->vertexBuffers, 3) << "three runs";
  EXPECT_EQ(At(0), Colour(2, 1)) << "b's second blit is drawn last at x 0";
  EXPECT_FALSE(g_DrawQueue.bOn);
  EXPECT_TRUE(g_DrawQueue.items.empty());
  EXPECT_TRUE(g_DrawQueue.groups.empty());
}

TEST_F(DrawQueueTest, WithoutGroupingSubmissionOrderAndRunsOfLikeItems) {
  struct Case {
    std::vector<DDSURFACEDATA*> sources;
    int runs;
  } cases[] = {
      {{&a, &a, &a}, 1},
      {{&a, &b, &a}, 3},
      {{&a, &a, &b, &b}, 2},
  };
  for (const Case& k : cases) {
    device->draws.clear();
    device->vertexBuffers = 0;
    BeginDrawQueue(false);
    std::vector<IDirect3DTexture9*> want;
    for (std::size_t i = 0; i < k.sources.size(); ++i) {
      Blit(*k.sources[i], 0, static_cast<int>(i));
      want.push_back(Tex(*k.sources[i]));
    }
    FlushDrawQueue();
    EXPECT_EQ(device->draws, want);
    EXPECT_EQ(device->vertexBuffers, k.runs) << k.sources.size() << " items";
  }
  device->vertexBuffers = 0;
  BeginDrawQueue(false);
  Blit(a, 0, 0);
  DDSetDrawColor(0xFF808080u);
  Blit(a, 0, 1);
  DDResetDrawColor();
  FlushDrawQueue();
  EXPECT_EQ(device->vertexBuffers, 2) << "a change of draw colour starts a run";
}

TEST_F(DrawQueueTest, RegistrationIsIdempotentAndInertWhenOffOrNotGrouping) {
  RegisterDrawQueueGroup(a);
  EXPECT_TRUE(g_DrawQueue.groups.empty()) << "queue off";
  BeginDrawQueue(false);
  RegisterDrawQueueGroup(a);
  EXPECT_TRUE(g_DrawQueue.groups.empty()) << "grouping off";
  FlushDrawQueue();
  BeginDrawQueue(true);
  RegisterDrawQueueGroup(a);
  RegisterDrawQueueGroup(b);
  RegisterDrawQueueGroup(a);
  ASSERT_EQ(g_DrawQueue.groups.size(), 2u);
  EXPECT_EQ(g_DrawQueue.groups[0], std::make_pair(&a, 100000));
  EXPECT_EQ(g_DrawQueue.groups[1], std::make_pair(&b, 200000));
  Blit(c, 0, 0);
  Blit(b, 0, 0);
  ASSERT_EQ(g_DrawQueue.items.size(), 2u);
  EXPECT_EQ(g_DrawQueue.items[0].nKey, 0) << "key: group base + sequence";
  EXPECT_EQ(g_DrawQueue.items[1].nKey, 200001);
  FlushDrawQueue();
}

TEST_F(DrawQueueTest, EmptyFlushOnlySwitchesOff) {
  BeginDrawQueue(true);
  EXPECT_TRUE(g_DrawQueue.bOn);
  FlushDrawQueue();
  EXPECT_FALSE(g_DrawQueue.bOn);
  EXPECT_TRUE(device->draws.empty());
  EXPECT_EQ(device->vertexBuffers, 0);
  EXPECT_EQ(At(0), kBackground);
}

TEST_F(DrawQueueTest, DrawStateIsTakenAtSubmission) {
  BeginDrawQueue(false);
  DDSetDrawColor(0xFF123456u);
  DDSetColorOp(D3DTOP_SELECTARG2);
  Blit(a, 0, 0);
  DDResetDrawColor();
  DDResetColorOp();
  Blit(a, 0, 1);
  ASSERT_EQ(g_DrawQueue.items.size(), 2u);
  EXPECT_EQ(g_DrawQueue.items[0].dwDrawColor, 0xFF123456u);
  EXPECT_EQ(g_DrawQueue.items[0].dwColorOp, D3DTOP_SELECTARG2);
  EXPECT_EQ(g_DrawQueue.items[0].dwAlphaOp, D3DTOP_SELECTARG1);
  FlushDrawQueue();
  EXPECT_EQ(At(0), 0xFF123456u);
  EXPECT_EQ(At(1), Colour(1, 0));
}

// An inner bracket keeps the outer one's items and grouping; only the
// outermost flush draws.
TEST_F(DrawQueueTest, NestedBracketsDrawAtTheOutermostFlush) {
  BeginDrawQueue(true);
  RegisterDrawQueueGroup(b);
  Blit(b, 0, 0);
  BeginDrawQueue(false);
  Blit(a, 0, 0);
  FlushDrawQueue();
  EXPECT_TRUE(g_DrawQueue.bOn);
  EXPECT_TRUE(g_DrawQueue.bGrouping);
  EXPECT_EQ(g_DrawQueue.items.size(), 2u);
  EXPECT_TRUE(device->draws.empty());
  FlushDrawQueue();
  EXPECT_FALSE(g_DrawQueue.bOn);
  EXPECT_EQ(device->draws, (std::vector<IDirect3DTexture9*>{Tex(a), Tex(b)}));
  EXPECT_EQ(At(0), Colour(2, 0)) << "the registered source is drawn last";
}

// A draw done at once (here the software copy from a system-memory texture)
// first draws what is queued, so it lands on top; the queue stays on.
TEST_F(DrawQueueTest, ImmediateDrawFlushesPendingItemsFirst) {
  BeginDrawQueue(false);
  Blit(a, 0, 0);
  Blit(sys, 1, 0);
  EXPECT_EQ(At(0), Colour(4, 1));
  EXPECT_TRUE(g_DrawQueue.bOn);
  EXPECT_TRUE(g_DrawQueue.items.empty());
  Blit(a, 1, 1);
  DDFlushPendingDraws();
  EXPECT_EQ(At(1), Colour(1, 1));
  EXPECT_TRUE(g_DrawQueue.bOn);
  FlushDrawQueue();
  EXPECT_FALSE(g_DrawQueue.bOn);
}

// A run whose vertex buffer cannot be made loses its first blit only; the
// flush goes on with the rest of that run.
TEST_F(DrawQueueTest, RunWithoutVertexBufferDropsOnlyItsFirstBlit) {
  ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
  device->refuseVertexBuffers = 1;
  BeginDrawQueue(false);
  for (int x = 0; x < 3; ++x) Blit(a, 1, x);
  FlushDrawQueue();
  EXPECT_EQ(At(0), kBackground) << "dropped";
  EXPECT_EQ(At(1), Colour(1, 1));
  EXPECT_EQ(At(2), Colour(1, 1));
  EXPECT_EQ(device->vertexBuffers, 2) << "the refused one, then the rest as one run";
  EXPECT_NE(ReadText(folder.File("Report_Game.txt")).find("CreateVertexBuffer Err"), std::string::npos);
}

// A queued opaque copy of a keyed texture writes its transparent pixels too,
// for every item of the run: transparent black into a texture, the
// transparent colour into the back buffer.
TEST_F(DrawQueueTest, QueuedOpaqueCopyOfAKeyedTextureClearsEachRectangle) {
  SetTrans(10, 200, 30);
  DDSURFACEDATA keyed;
  lpDevice = real;  // textures are made by the device itself
  ASSERT_TRUE(DDCreateSurface(keyed, 2, 1, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
  lpDevice = device.get();
  Pixels(keyed).Set(0, 0, 0);
  Pixels(keyed).Set(1, 0, Colour(9, 1));
  for (int x = 0; x < 2; ++x) Pixels(BackBuffer).Set(x, 0, RasterFromArgb(Pixels(BackBuffer).format, kBackground));
  BeginDrawQueue(false);
  DDBlt(target, 0, 0, 2, 1, keyed, 0, 0, 0);
  DDBlt(target, 2, 0, 2, 1, keyed, 0, 0, 0);
  DDBlt(BackBuffer, 0, 0, 2, 1, keyed, 0, 0, 0);
  FlushDrawQueue();
  EXPECT_EQ(device->vertexBuffers, 2);
  EXPECT_EQ(At(0), 0u);
  EXPECT_EQ(At(1), Colour(9, 1));
  EXPECT_EQ(At(2), 0u) << "the second item of the run is cleared too";
  EXPECT_EQ(At(3), Colour(9, 1));
  const RasterSurface& back = Pixels(BackBuffer);
  EXPECT_EQ(back.Get(0, 0) & 0xFFFFFFu, 0x0AC81Eu);
  EXPECT_EQ(back.Get(1, 0) & 0xFFFFFFu, Colour(9, 1) & 0xFFFFFFu);
  // A keyed copy leaves the target where the texture is transparent.
  Pixels(target).Set(0, 0, kBackground);
  BeginDrawQueue(false);
  DDBlt(target, 0, 0, 2, 1, keyed, 0, 0, 1);
  FlushDrawQueue();
  EXPECT_EQ(At(0), kBackground);
  DDReleaseSurface(&keyed);
}

TEST(DrawQueueDirectDraw, BracketsDoNothingAndBlitsDrawAtOnce) {
  ScopedGameFolder folder;
  SetAutomationAnswers({});
  ASSERT_TRUE(StartTestBackEnd({false, 32, 1}));
  DDSURFACEDATA src, dst;
  ASSERT_TRUE(DDCreateSurface(src, 1, 1, 0, 0, 0, 0, 0));
  ASSERT_TRUE(DDCreateSurface(dst, 1, 1, 0, 0, 0, 0, 0));
  src.lpDDS->lpDDS->Pixels().Set(0, 0, 0x123456);
  BeginDrawQueue(true);
  EXPECT_FALSE(g_DrawQueue.bOn);
  DDBlt(dst, 0, 0, 1, 1, src, 0, 0, 0);
  EXPECT_EQ(dst.lpDDS->lpDDS->Pixels().Get(0, 0) & 0xFFFFFF, 0x123456u);
  FlushDrawQueue();
  DDReleaseSurface(&src);
  DDReleaseSurface(&dst);
  StopTestBackEnd();
}

}  // namespace
