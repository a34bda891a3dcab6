// The software Direct3D 9 device and its texture helpers: creation rules,
// locks and read-back, quads through stage 0, Clear, Present, device loss
// and Reset, the video memory budget.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_internal.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_bitmaps.h"

namespace {

// Drives the software Direct3D 9 device through its interfaces and checks return codes, reference
// counts and raw pixels. The fixture creates the Direct3D object, Start adds a windowed device,
// and helpers wrap the objects handed out in owning pointers that call Release. A drawing test
// binds a target and sets stage 0, lets DrawOne upload and draw one quad in its own scene, then
// reads pixels without a lock. The switches for caps, memory, refusal and loss are global, so they
// are reset around each test. A derived fixture adds a temporary folder with a bitmap for the
// loader.
struct Releaser {
  void operator()(IDirect3DResource9* object) const {
    if (object) object->Release();
  }
};
// Takes over the reference a call hands out: get() lends the pointer, reset() releases it, and
// release() gives it up so that a test can read the count that Release returns. Wrapping one
// reference twice would release it twice.
template <typename T>
using Ref = std::unique_ptr<T, Releaser>;

// The size of a presented frame, whatever the back buffer measures.
constexpr std::size_t kFramePixels = 640 * 480;

// A width and height of 0 give the 640 x 480 default. The lockable flag is there because Direct3D
// 9 lets a back buffer be locked only when it was created with it.
D3DPRESENT_PARAMETERS Windowed(D3DFORMAT format, UINT width = 0, UINT height = 0) {
  D3DPRESENT_PARAMETERS parameters;
  parameters.BackBufferWidth = width;
  parameters.BackBufferHeight = height;
  parameters.BackBufferFormat = format;
  parameters.BackBufferCount = 1;
  parameters.Windowed = TRUE;
  parameters.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  return parameters;
}

// The game's quad: destination x, y, w, h (positions - 0.5) sampling texels
// sx, sy, sw, sh of a tw x th texture.
struct QuadVertices {
  // In strip order: left top, left bottom, right top, right bottom. The array is copied byte for
  // byte into a vertex buffer, so its layout has to be that of the vertex format, 28 bytes a
  // vertex.
  RasterVertex v[4];
};
QuadVertices MakeQuad(float x, float y, float w, float h, float sx, float sy, float sw, float sh, float tw, float th,
                      std::uint32_t diffuse = 0xFFFFFFFFu) {
  // Direct3D 9 has pixel centres at whole coordinates, so the half-pixel shift puts them inside
  // the quad and on texel centres. With x = 1 and w = 2 the edges are 0.5 and 2.5; the centre of
  // pixel 1 is a quarter of the way across, the middle of the first of two texels.
  const float left = x - 0.5f, top = y - 0.5f, right = x + w - 0.5f, bottom = y + h - 0.5f;
  // Texel positions become fractions of the texture size; a source wider than the texture
  // therefore gives coordinates above 1.
  const float u0 = sx / tw, v0 = sy / th, u1 = (sx + sw) / tw, v1 = (sy + sh) / th;
  return {{{left, top, 0, 1, diffuse, u0, v0},
           {left, bottom, 0, 1, diffuse, u0, v1},
           {right, top, 0, 1, diffuse, u1, v0},
           {right, bottom, 0, 1, diffuse, u1, v1}}};
}

class D3D9Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears switches an earlier test may have left before anything is created under them;
    // Direct3DCreate9 itself obeys one of them.
    D3D9TestReset();
    m_d3d.reset(Direct3DCreate9(D3D_SDK_VERSION));
    ASSERT_TRUE(m_d3d);
  }
  void TearDown() override {
    // The device goes before the object that made it, and the switches are reset last, when the
    // fixture's own objects are gone.
    m_device.reset();
    m_d3d.reset();
    D3D9TestReset();
  }

  // A windowed device of the given back buffer (0 x 0: 640 x 480).
  void Start(D3DFORMAT format = D3DFMT_X8R8G8B8, UINT width = 0, UINT height = 0) {
    // Kept in a member because the device loss test hands the same parameters to Reset.
    m_parameters = Windowed(format, width, height);
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(
        m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &m_parameters, &device),
        D3D_OK);
    // A former device is released only here, after the new one exists. This happens in the file
    // fixture, whose SetUp starts a default device and one of whose tests starts a 4 x 2 one over
    // it; textures have to come from the later device.
    m_device.reset(device);
  }

  Ref<IDirect3DTexture9> Texture(UINT w, UINT h, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
    IDirect3DTexture9* texture = nullptr;
    // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function returning
    // void. On failure the caller gets an empty Ref.
    EXPECT_EQ(D3DXCreateTexture(m_device.get(), w, h, 1, usage, format, pool, &texture), D3D_OK);
    return Ref<IDirect3DTexture9>(texture);
  }
  static Ref<IDirect3DSurface9> Level(IDirect3DTexture9* texture) {
    IDirect3DSurface9* surface = nullptr;
    // Each call adds a reference to the level, so a Level kept by a test holds the pixels even
    // when the texture is reset.
    EXPECT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    return Ref<IDirect3DSurface9>(surface);
  }
  Ref<IDirect3DSurface9> BackBuffer() {
    IDirect3DSurface9* surface = nullptr;
    EXPECT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
    return Ref<IDirect3DSurface9>(surface);
  }
  Ref<IDirect3DVertexBuffer9> Vertices(const std::vector<QuadVertices>& quads) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    const UINT length = static_cast<UINT>(quads.size() * sizeof(QuadVertices));
    EXPECT_EQ(m_device->CreateVertexBuffer(length, D3DUSAGE_WRITEONLY, 0x144, D3DPOOL_MANAGED, &buffer, nullptr),
              D3D_OK);
    void* data = nullptr;
    // Offset 0 and size 0 lock the whole buffer.
    EXPECT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, quads.data(), length);
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    return Ref<IDirect3DVertexBuffer9>(buffer);
  }
  // Stage 0 as the game sets it for one draw.
  void Stage(DWORD colorOp, DWORD colorArg1, DWORD colorArg2, DWORD alphaOp, DWORD alphaArg1, DWORD alphaArg2) {
    // SELECTARG1 passes the first argument through and SELECTARG2 the second; the other is set but
    // has no effect. The results are not checked here, since an operation the stage cannot compute
    // is refused by the draw.
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, colorOp);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, colorArg1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG2, colorArg2);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, alphaArg1);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG2, alphaArg2);
  }
  void BindStream(IDirect3DVertexBuffer9* buffer) {
    // The stride is one vertex, not one quad. As the assertions leave only this helper, a caller
    // goes on after a failure and its draw reports the trouble.
    ASSERT_EQ(m_device->SetStreamSource(0, buffer, 0, sizeof(RasterVertex)), D3D_OK);
    ASSERT_EQ(m_device->SetFVF(0x144), D3D_OK);
  }
  // Uploads the quad, binds it and draws it as a strip of two triangles. It opens a scene of its
  // own, so inside an open scene BeginScene is refused and the result is E_FAIL. The texture,
  // target and stage have to be set before. The buffer lives until the function returns, so it is
  // still there for the draw.
  HRESULT DrawOne(const QuadVertices& quad) {
    auto buffer = Vertices({quad});
    BindStream(buffer.get());
    if (m_device->BeginScene() != D3D_OK) return E_FAIL;
    const HRESULT hr = m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    m_device->EndScene();
    return hr;
  }
  static std::vector<std::uint32_t> Row(IDirect3DSurface9* surface, int y) {
    // Reads raw values in the surface's format through Pixels(), which works for render targets
    // although they refuse LockRect.
    const RasterSurface& pixels = surface->Pixels();
    std::vector<std::uint32_t> row;
    for (int x = 0; x < pixels.width; ++x) row.push_back(pixels.Get(x, y));
    return row;
  }
  static void Fill(IDirect3DSurface9* surface, const std::vector<std::uint32_t>& values) {
    // The values run row by row and are not counted: there must be at least width * height of
    // them, or the index runs past the vector.
    RasterSurface& pixels = surface->Pixels();
    for (int i = 0; i < pixels.width * pixels.height; ++i)
      pixels.Set(i % pixels.width, i / pixels.width, values[static_cast<std::size_t>(i)]);
  }

  // Declared before the device, so that members destroyed in reverse order would also let the
  // device go first.
  Ref<IDirect3D9> m_d3d;
  Ref<IDirect3DDevice9> m_device;
  D3DPRESENT_PARAMETERS m_parameters;
};

TEST_F(D3D9Test, ObjectCapsAndDisplayModeFollowTheSwitches) {
  // A version other than D3D_SDK_VERSION gives no object at all.
  EXPECT_EQ(Direct3DCreate9(31), nullptr);
  D3D9TestRefuseDevice(true);
  // The refusal covers new objects only; m_d3d, made in SetUp, keeps answering below.
  EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
  D3D9TestRefuseDevice(false);

  D3DCAPS9 caps;
  ASSERT_EQ(m_d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_TRUE(caps.Caps2 & D3DCAPS2_DYNAMICTEXTURES);
  EXPECT_TRUE(caps.Caps3 & D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD);
  // Zero means no restriction: powers of two and squares are asked for only once the switch below
  // says so.
  EXPECT_EQ(caps.TextureCaps, 0u);
  EXPECT_EQ(caps.MaxTextureWidth, 4096u);
  // Takes effect on the object that already exists; the one size serves as the limit for width and
  // height.
  D3D9TestSetCaps(D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY, 256);
  ASSERT_EQ(m_d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_EQ(caps.TextureCaps, D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY);
  EXPECT_EQ(caps.MaxTextureHeight, 256u);
  // Adapter 0 is the only valid one tried here; index 1 is refused.
  EXPECT_EQ(m_d3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);

  D3DDISPLAYMODE mode;
  ASSERT_EQ(m_d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
  EXPECT_EQ(mode.Width, 640u);
  EXPECT_EQ(mode.Height, 480u);
  EXPECT_EQ(mode.RefreshRate, 60u);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(D3D9DriverInterfaceVersion(), 9);
}

TEST_F(D3D9Test, CreateDeviceFallsBackToSoftwareAndChecksTheBackBuffer) {
  D3D9TestRefuseHardwareProcessing(true);
  D3DPRESENT_PARAMETERS parameters = Windowed(D3DFMT_R5G6B5);
  IDirect3DDevice9* device = nullptr;
  // Only hardware vertex processing is refused, so a second try with software processing succeeds
  // with the very same parameters.
  EXPECT_TRUE(FAILED(
      m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device)));
  EXPECT_EQ(device, nullptr);
  ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device),
            D3D_OK);
  m_device.reset(device);
  EXPECT_EQ(parameters.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);

  D3DSURFACE_DESC desc;
  auto back = BackBuffer();
  ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Width, 640u);
  EXPECT_EQ(desc.Height, 480u);
  EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(back->LockRect(&locked, nullptr, 0), D3D_OK);
  // The pitch is counted in bytes: 640 pixels of two bytes each.
  EXPECT_EQ(locked.Pitch, 640 * 2);
  // Locks do not nest and unlocks must pair with them: the second of either is refused.
  EXPECT_EQ(back->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(back->UnlockRect(), D3D_OK);
  EXPECT_EQ(back->UnlockRect(), D3DERR_INVALIDCALL);

  // A8R8G8B8 is accepted for textures but not for a back buffer, D3DFMT_UNKNOWN is not replaced by
  // the display's format, and D3DFMT_INDEX16 is no colour format.
  for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN, D3DFMT_INDEX16}) {
    D3DPRESENT_PARAMETERS bad = Windowed(format);
    IDirect3DDevice9* refused = nullptr;
    EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &bad, &refused),
              D3DERR_INVALIDCALL)
        << format;
    EXPECT_EQ(refused, nullptr);
  }
}

// The flag lockable tells whether the texture's level accepts LockRect; it is not looked at when
// creation is refused.
struct TextureCase {
  DWORD usage;
  D3DPOOL pool;
  D3DFORMAT format;
  HRESULT created;
  bool lockable;
};

TEST_F(D3D9Test, TexturesRecordUsageAndPoolAndLockByKind) {
  Start();
  const TextureCase cases[] = {
      {D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, D3DFMT_A8R8G8B8, D3D_OK, false},
      {D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, D3DFMT_A1R5G5B5, D3D_OK, false},
      {D3DUSAGE_DYNAMIC, D3DPOOL_SYSTEMMEM, D3DFMT_A8R8G8B8, D3D_OK, true},
      {D3DUSAGE_DYNAMIC, D3DPOOL_SYSTEMMEM, D3DFMT_A1R5G5B5, D3D_OK, true},
      {0, D3DPOOL_MANAGED, D3DFMT_X8R8G8B8, D3D_OK, true},
      {0, D3DPOOL_MANAGED, D3DFMT_R5G6B5, D3D_OK, true},
      {D3DUSAGE_RENDERTARGET, D3DPOOL_SYSTEMMEM, D3DFMT_A8R8G8B8, D3DERR_INVALIDCALL, false},
      {D3DUSAGE_RENDERTARGET, D3DPOOL_MANAGED, D3DFMT_A8R8G8B8, D3DERR_INVALIDCALL, false},
      {D3DUSAGE_DYNAMIC, D3DPOOL_MANAGED, D3DFMT_A8R8G8B8, D3DERR_INVALIDCALL, false},
      {0, D3DPOOL_MANAGED, D3DFMT_INDEX16, D3DERR_INVALIDCALL, false},
  };
  for (const TextureCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "usage " << c.usage << " pool " << c.pool << " format " << c.format);
    IDirect3DTexture9* raw = nullptr;
    // 3 x 5 is neither square nor a power of two, so a rounded size would show in the description
    // below.
    ASSERT_EQ(D3DXCreateTexture(m_device.get(), 3, 5, 1, c.usage, c.format, c.pool, &raw), c.created);
    Ref<IDirect3DTexture9> texture(raw);
    if (FAILED(c.created)) {
      // A refused creation must leave the pointer null, or the Ref above would release an object
      // that does not exist.
      EXPECT_EQ(raw, nullptr);
      continue;
    }
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 3u);
    EXPECT_EQ(desc.Height, 5u);
    EXPECT_EQ(desc.Format, c.format);
    EXPECT_EQ(desc.Usage, c.usage);
    EXPECT_EQ(desc.Pool, c.pool);
    // The textures are made with one level, so level 0 is the only one.
    EXPECT_EQ(texture->GetLevelDesc(1, &desc), D3DERR_INVALIDCALL);
    auto level = Level(texture.get());
    // A new texture reads as zero bytes in each of the formats created, including X8R8G8B8, where
    // a clear to black sets the unused byte.
    for (std::uint8_t byte : level->Pixels().bytes) ASSERT_EQ(byte, 0);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(level->LockRect(&locked, nullptr, 0), c.lockable ? D3D_OK : D3DERR_INVALIDCALL);
    if (c.lockable) {
      EXPECT_EQ(locked.pBits, level->Pixels().Row(0));
      // The surface counts its pitch in pixels and the lock reports bytes, hence the factor of 4
      // or 2.
      EXPECT_EQ(locked.Pitch, level->Pixels().pitch * level->Pixels().BytesPerPixel());
      EXPECT_EQ(level->UnlockRect(), D3D_OK);
    }
  }
}

TEST_F(D3D9Test, TextureSizeFollowsTheCapsButIsNeverRounded) {
  // Both restrictions are announced, yet creation only enforces the size limit: 3 x 5 is neither
  // refused nor enlarged.
  D3D9TestSetCaps(D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY, 64);
  Start();
  auto odd = Texture(3, 5, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  D3DSURFACE_DESC desc;
  ASSERT_EQ(odd->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 3u);
  EXPECT_EQ(desc.Height, 5u);
  IDirect3DTexture9* raw = nullptr;
  // 65 is one more than the limit and 0 is empty; both fail without touching the pointer's null.
  EXPECT_EQ(D3DXCreateTexture(m_device.get(), 65, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &raw), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateTexture(m_device.get(), 0, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &raw), D3DERR_INVALIDCALL);
  EXPECT_EQ(raw, nullptr);
}

TEST_F(D3D9Test, VideoMemoryBudgetCountsDefaultAndManagedTextures) {
  // Room for exactly two 16 x 16 textures of 32 bits, 1024 bytes each. The back buffer of 640 x
  // 480 would never fit, so it is not counted.
  D3D9TestSetVideoMemory(2 * 16 * 16 * 4);
  Start();
  auto first = Texture(16, 16, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
  // The budget is charged on creation: neither texture is drawn or locked, yet nothing is left for
  // a third.
  auto second = Texture(16, 16, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  IDirect3DTexture9* raw = nullptr;
  EXPECT_EQ(D3DXCreateTexture(m_device.get(), 16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &raw),
            D3DERR_OUTOFVIDEOMEMORY);
  // Even a single 16-bit texel is refused, which shows that the two textures use the budget up to
  // the last byte.
  EXPECT_EQ(D3DXCreateTexture(m_device.get(), 1, 1, 1, 0, D3DFMT_A1R5G5B5, D3DPOOL_MANAGED, &raw),
            D3DERR_OUTOFVIDEOMEMORY);
  // System memory is not counted: the game's fallback.
  auto system = Texture(64, 64, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
  EXPECT_TRUE(system);

  // The memory comes back when the last reference to the pixels goes.
  auto held = Level(first.get());
  // The texture is gone, but the held level keeps its 1024 bytes charged, so not even the 256
  // bytes of an 8 x 8 texture fit.
  first.reset();
  EXPECT_EQ(D3DXCreateTexture(m_device.get(), 8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &raw),
            D3DERR_OUTOFVIDEOMEMORY);
  // Dropping the level frees the full 1024 bytes, as the next 16 x 16 texture proves.
  held.reset();
  auto third = Texture(16, 16, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
  EXPECT_TRUE(third);
}

TEST_F(D3D9Test, ReferenceCountsKeepTheLevelAliveAfterItsTexture) {
  Start();
  auto texture = Texture(2, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  IDirect3DSurface9* level = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
  IDirect3DSurface9* again = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(0, &again), D3D_OK);
  // A texture gives out one level object, with one more reference each time, and not a new wrapper
  // per call.
  EXPECT_EQ(level, again);
  EXPECT_EQ(again->Release(), 2u);  // the texture's and ours
  EXPECT_EQ(texture->GetSurfaceLevel(1, &again), D3DERR_INVALIDCALL);
  level->Pixels().Set(1, 1, 0x12345678u);
  // release() hands over the raw pointer so that the count can be checked: 0 means the level's own
  // references do not keep the texture.
  EXPECT_EQ(texture.release()->Release(), 0u);
  // The texture is gone; the level it gave out, pixels and all, is not.
  D3DSURFACE_DESC desc;
  ASSERT_EQ(level->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Width, 2u);
  EXPECT_EQ(level->Pixels().Get(1, 1), 0x12345678u);
  // The texture's reference went with the texture, so the test's own is the last.
  EXPECT_EQ(level->Release(), 0u);
}

TEST_F(D3D9Test, ObjectsTheGameStillHoldsOutliveTheDevice) {
  Start();
  auto texture = Texture(2, 2, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
  auto back = BackBuffer();
  auto vertices = Vertices({MakeQuad(0, 0, 1, 1, 0, 0, 1, 1, 1, 1)});
  back->Pixels().Set(0, 0, 7);
  // Drops the last owner of the device while a texture, the back buffer and a vertex buffer are
  // still held. Each must own what it needs, because their release below and at the end of the
  // scope comes after the device is gone.
  m_device.reset();
  D3DSURFACE_DESC desc;
  ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Width, 640u);
  EXPECT_EQ(back->Pixels().Get(0, 0), 7u) << "the back buffer keeps its picture";
  EXPECT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(texture.release()->Release(), 0u);
  EXPECT_EQ(back.release()->Release(), 0u);
}

// The loader: an image of exact colours, the key compared before quantising.
class D3D9FileTest : public D3D9Test {
 protected:
  // The key has no alpha here because the bitmap stores only colour; the loader gets it as
  // 0xFF000000 | kKey, since a key of 0 means no key.
  static constexpr std::uint32_t kKey = 0x00FF00FFu;
  void SetUp() override {
    D3D9Test::SetUp();
    // Needs the base SetUp first, which makes the Direct3D object.
    Start();
    // Row 0: key, key + 1 in blue (same 5-bit colour, not keyed), black,
    // 0x0F0F0F (truncates to 1, would round to 2); row 1: white, a mix.
    WriteTestBitmap(
        "bmp\\key.bmp",
        MakeRgbImage(4, 2, {kKey, 0x00FF00FEu, 0x00000000u, 0x000F0F0Fu, 0x00FFFFFFu, 0x00806040u, kKey, 0x00102030u}));
  }
  Ref<IDirect3DTexture9> Load(const char* path, UINT w, UINT h, D3DFORMAT format, DWORD key,
                              HRESULT expected = D3D_OK) {
    // Stays null when the load fails, so a test that expects failure gets an empty Ref. The filter
    // is D3DX_FILTER_NONE: texels are taken as they are, not stretched.
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(D3DXCreateTextureFromFileExA(m_device.get(), path, w, h, 1, 0, format, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                           D3DX_DEFAULT, key, nullptr, nullptr, &texture),
              expected);
    return Ref<IDirect3DTexture9>(texture);
  }
  // As a member it exists before SetUp writes the bitmap and is removed only after TearDown.
  // Relative names given to the loader are found in it.
  ScopedGameFolder m_folder;
};

TEST_F(D3D9FileTest, KeyIsExactOnTheEightBitColourInBothDepths) {
  // A keyed texel becomes 0 altogether, colour and alpha, while black stays opaque as 0xFF000000
  // or 0x8000. Comparing before the reduction to five bits keeps 0xFF00FE visible, as 0xFC1E: 254
  // * 31 / 255 is cut to 30.
  struct Case {
    D3DFORMAT format;
    DWORD key;
    std::vector<std::uint32_t> row0, row1;
  };
  // clang-format off
  const Case cases[] = {
      {D3DFMT_A8R8G8B8, 0xFF000000u | kKey,
       {0, 0xFFFF00FEu, 0xFF000000u, 0xFF0F0F0Fu},
       {0xFFFFFFFFu, 0xFF806040u, 0, 0xFF102030u}},
      {D3DFMT_A1R5G5B5, 0xFF000000u | kKey,
       {0, 0xFC1Eu, 0x8000u, 0x8421u},
       // 0x80 -> 15, 0x60 -> 11, 0x40 -> 7; 0x10 -> 1, 0x20 -> 3, 0x30 -> 5
       {0xFFFFu, 0x8000u | 15u << 10 | 11u << 5 | 7u, 0, 0x8000u | 1u << 10 | 3u << 5 | 5u}},
      // Without a key nothing is transparent.
      {D3DFMT_A8R8G8B8, 0,
       {0xFFFF00FFu, 0xFFFF00FEu, 0xFF000000u, 0xFF0F0F0Fu},
       {0xFFFFFFFFu, 0xFF806040u, 0xFFFF00FFu, 0xFF102030u}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " key " << c.key);
    auto texture = Load("bmp\\key.bmp", D3DX_DEFAULT, D3DX_DEFAULT, c.format, c.key);
    ASSERT_TRUE(texture);
    auto level = Level(texture.get());
    EXPECT_EQ(Row(level.get(), 0), c.row0);
    EXPECT_EQ(Row(level.get(), 1), c.row1);
  }
}

TEST_F(D3D9FileTest, ImageLandsTopLeftOfALargerTexture) {
  // The picture is 4 x 2 in a texture of 8 x 4. It is neither stretched nor repeated, so columns
  // 4..7 and rows 2..3 stay 0, which is transparent even though no key is given.
  auto texture = Load("bmp\\key.bmp", 8, 4, D3DFMT_A8R8G8B8, 0);
  ASSERT_TRUE(texture);
  D3DSURFACE_DESC desc;
  ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 8u);
  EXPECT_EQ(desc.Height, 4u);
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  auto level = Level(texture.get());
  EXPECT_EQ(Row(level.get(), 1),
            (std::vector<std::uint32_t>{0xFFFFFFFFu, 0xFF806040u, 0xFFFF00FFu, 0xFF102030u, 0, 0, 0, 0}));
  EXPECT_EQ(Row(level.get(), 3), std::vector<std::uint32_t>(8, 0));
}

// Indexed pictures take their texels from the colour table, keyed on the
// colour; an index past the table reads black. A picture already loaded
// makes the texels its file makes.
TEST_F(D3D9FileTest, IndexedPicturesAreKeyedOnTheirTableColours) {
  // The table has three colours and the pixels use indices 0..3, so the last pixel points past its
  // end and must come out as opaque black, not as a transparent 0.
  WriteTestBitmap("bmp\\indexed.bmp", MakeIndexedImage(4, 1, {kKey, 0x00FF00FEu, 0x000F0F0Fu}, {0, 1, 2, 3}));
  // The shared pointer frees the picture through DeleteObject. Both rounds of the loop use the one
  // picture, so making a texture from it must not change it.
  const std::shared_ptr<const DIBSECTION_DATA> picture(
      LoadImageA(nullptr, "bmp\\indexed.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), DeleteObject);
  ASSERT_TRUE(picture);
  const struct {
    D3DFORMAT format;
    std::vector<std::uint32_t> row;
  } cases[] = {
      {D3DFMT_A8R8G8B8, {0, 0xFFFF00FEu, 0xFF0F0F0Fu, 0xFF000000u}},
      {D3DFMT_A1R5G5B5, {0, 0xFC1Eu, 0x8421u, 0x8000u}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format);
    auto texture = Load("bmp\\indexed.bmp", D3DX_DEFAULT, D3DX_DEFAULT, c.format, 0xFF000000u | kKey);
    ASSERT_TRUE(texture);
    // The temporary level lives until the end of the whole expression, by which time Row has
    // returned its copy.
    EXPECT_EQ(Row(Level(texture.get()).get(), 0), c.row);
    IDirect3DTexture9* made = nullptr;
    // A size of 0 takes the picture's own size, as D3DX_DEFAULT does for the loader.
    ASSERT_EQ(D3DXCreateTextureFromBitmap(m_device.get(), picture, 0, 0, 1, 0, c.format, D3DPOOL_MANAGED,
                                          D3DX_FILTER_NONE, 0xFF000000u | kKey, &made),
              D3D_OK);
    Ref<IDirect3DTexture9> loaded(made);
    EXPECT_EQ(Row(Level(loaded.get()).get(), 0), c.row);
  }
  IDirect3DTexture9* none = nullptr;
  // A null picture gives E_FAIL, the result a file that cannot be read gives as well.
  EXPECT_EQ(D3DXCreateTextureFromBitmap(m_device.get(), nullptr, 0, 0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                        D3DX_FILTER_NONE, 0, &none),
            E_FAIL);
  EXPECT_EQ(none, nullptr);
}

TEST_F(D3D9FileTest, MissingOrBadFilesFail) {
  // The text starts with a bitmap's signature, so the file is found and gets past a look at its
  // first two bytes; it has to fail on what follows.
  WriteText(m_folder.File("bad.bmp"), "BM not really a bitmap");
  for (const char* path : {"bmp\\none.bmp", "bad.bmp"}) {
    auto texture = Load(path, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_A8R8G8B8, 0, E_FAIL);
    EXPECT_FALSE(texture) << path;
  }
  IDirect3DTexture9* texture = nullptr;
  // The file is good here and the request is not: the answer is D3DERR_INVALIDCALL, to be told
  // apart from the E_FAIL of an unreadable file.
  EXPECT_EQ(D3DXCreateTextureFromFileExA(m_device.get(), "bmp\\key.bmp", 0, 0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                         D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(texture, nullptr);
}

TEST_F(D3D9Test, RenderTargetTexturesAreReadBackAndUpdatedThroughTheirTwin) {
  Start();
  auto target = Texture(4, 2, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
  auto surface = Level(target.get());
  IDirect3DSurface9* raw = nullptr;
  // A render target in the default pool refuses locks, so its pixels travel through a system
  // memory surface of equal size and format: GetRenderTargetData brings them out, UpdateSurface
  // takes them back.
  ASSERT_EQ(m_device->CreateOffscreenPlainSurface(4, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &raw, nullptr), D3D_OK);
  Ref<IDirect3DSurface9> twin(raw);
  ASSERT_EQ(m_device->SetRenderTarget(0, surface.get()), D3D_OK);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80112233u, 1.0f, 0), D3D_OK);

  D3DLOCKED_RECT locked;
  EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
  ASSERT_EQ(m_device->GetRenderTargetData(surface.get(), twin.get()), D3D_OK);
  ASSERT_EQ(twin->LockRect(&locked, nullptr, 0), D3D_OK);
  auto* pixels = static_cast<std::uint32_t*>(locked.pBits);
  EXPECT_EQ(pixels[0], 0x80112233u);
  // The pitch is in bytes and the pointer counts texels, so Pitch / 4 steps one row down. This is
  // the last texel of row 1.
  EXPECT_EQ(pixels[locked.Pitch / 4 + 3], 0x80112233u);
  pixels[locked.Pitch / 4 + 1] = 0xFFABCDEFu;
  // A locked twin is neither copied into nor out of.
  EXPECT_EQ(m_device->UpdateSurface(twin.get(), nullptr, surface.get(), nullptr), D3DERR_INVALIDCALL);
  ASSERT_EQ(twin->UnlockRect(), D3D_OK);
  // The copy covers the whole surface: the changed texel arrives and its neighbours go back with
  // the values read out before.
  ASSERT_EQ(m_device->UpdateSurface(twin.get(), nullptr, surface.get(), nullptr), D3D_OK);
  EXPECT_EQ(Row(surface.get(), 1), (std::vector<std::uint32_t>{0x80112233u, 0xFFABCDEFu, 0x80112233u, 0x80112233u}));

  // Twins must match the target, and only render targets are read back.
  ASSERT_EQ(m_device->CreateOffscreenPlainSurface(4, 3, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &raw, nullptr), D3D_OK);
  Ref<IDirect3DSurface9> tall(raw);
  // A twin one row taller is refused in both directions; there is no copying of the part that
  // would fit.
  EXPECT_EQ(m_device->GetRenderTargetData(surface.get(), tall.get()), D3DERR_INVALIDCALL);
  EXPECT_EQ(m_device->UpdateSurface(tall.get(), nullptr, surface.get(), nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(m_device->GetRenderTargetData(twin.get(), twin.get()), D3DERR_INVALIDCALL);
  EXPECT_EQ(m_device->CreateOffscreenPlainSurface(4, 2, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &raw, nullptr),
            D3DERR_INVALIDCALL);
}

// Tells whether a surface has its bytes yet. It is false as well for null and for a surface of
// another class, because the cast then gives null. Ask before reading through Pixels(), Row or a
// lock, which count as uses.
bool HoldsPixels(IDirect3DSurface9* surface) {
  const auto* own = dynamic_cast<const D3DSurface*>(surface);
  return own && own->HoldsPixels();
}

// A surface's bytes are made when it is first drawn, locked or copied: a
// read-back twin that is never locked costs no memory, nor does a target only
// ever cleared (its fill waits for the first use). Either way it reads as it
// would with its bytes made.
struct FirstUseCase {
  const char* name;
  D3DFORMAT format;
  DWORD color;
  // False clears one corner pixel by rectangle, and the rest must then read 0.
  bool wholeClear;
  // The raw value is not always the colour passed: in X8R8G8B8 a clear to 0 is stored as
  // 0xFF000000.
  std::uint32_t expected;  // the raw pixel then
};

TEST_F(D3D9Test, PixelsAreMadeOnFirstUseAndAClearMakesNone) {
  const FirstUseCase cases[] = {
      {"zero", D3DFMT_A8R8G8B8, 0x00000000u, true, 0u},
      {"zero in 16 bits", D3DFMT_R5G6B5, 0xFF000000u, true, 0u},
      {"a colour", D3DFMT_A8R8G8B8, 0x00000001u, true, 1u},
      {"black with the X byte set", D3DFMT_X8R8G8B8, 0x00000000u, true, 0xFF000000u},
      {"a colour in one rectangle", D3DFMT_A8R8G8B8, 0x00000007u, false, 7u},
  };
  Start();
  for (const FirstUseCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = Texture(3, 2, D3DUSAGE_RENDERTARGET, c.format, D3DPOOL_DEFAULT);
    auto surface = Level(target.get());
    IDirect3DSurface9* raw = nullptr;
    ASSERT_EQ(m_device->CreateOffscreenPlainSurface(3, 2, c.format, D3DPOOL_SYSTEMMEM, &raw, nullptr), D3D_OK);
    Ref<IDirect3DSurface9> twin(raw);
    // Creation alone makes no bytes, neither for the target nor for its twin.
    EXPECT_FALSE(HoldsPixels(surface.get()));
    EXPECT_FALSE(HoldsPixels(twin.get()));
    ASSERT_EQ(m_device->SetRenderTarget(0, surface.get()), D3D_OK);
    // Right and bottom are exclusive, so this is the single pixel (2, 1).
    const RECT corner{2, 1, 3, 2};
    ASSERT_EQ(
        m_device->Clear(c.wholeClear ? 0 : 1, c.wholeClear ? nullptr : &corner, D3DCLEAR_TARGET, c.color, 1.0f, 0),
        D3D_OK);
    // The colour is only noted so far, even for the one rectangle; the read-back that follows has
    // to turn it into pixels.
    EXPECT_FALSE(HoldsPixels(surface.get()));
    ASSERT_EQ(m_device->GetRenderTargetData(surface.get(), twin.get()), D3D_OK);
    EXPECT_TRUE(HoldsPixels(twin.get()));
    EXPECT_EQ(twin->Pixels().Get(2, 1), c.expected);
    // Pixel (0, 0) lies outside the corner, so a fill remembered without its rectangle would show
    // here.
    EXPECT_EQ(twin->Pixels().Get(0, 0), c.wholeClear ? c.expected : 0u);
  }
  // The last target is released by now; this makes the back buffer the target explicitly.
  ASSERT_EQ(m_device->SetRenderTarget(0, BackBuffer().get()), D3D_OK);
}

// A texture from a file keeps the smaller picture until it is first drawn
// (or locked): then its texels are the picture's, keyed, as if made at once.
TEST_F(D3D9FileTest, AFileTextureTurnsItsPictureIntoTexelsWhenFirstDrawn) {
  // Replaces the device of SetUp by one whose back buffer is exactly the size of the picture, so
  // that a row of it is a row of texels.
  Start(D3DFMT_X8R8G8B8, 4, 2);
  auto drawn = Load("bmp\\key.bmp", D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_A8R8G8B8, 0xFF000000u | kKey);
  auto locked = Load("bmp\\key.bmp", D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_A8R8G8B8, 0xFF000000u | kKey);
  ASSERT_TRUE(drawn && locked);
  auto level = Level(drawn.get());
  // Must come before anything reads the level, since reading would make the texels.
  EXPECT_FALSE(HoldsPixels(level.get()));
  ASSERT_EQ(m_device->SetTexture(0, drawn.get()), D3D_OK);
  Stage(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  ASSERT_EQ(DrawOne(MakeQuad(0, 0, 4, 2, 0, 0, 4, 2, 4, 2)), D3D_OK);
  EXPECT_TRUE(HoldsPixels(level.get()));
  auto back = BackBuffer();
  // Blending was never turned on, so the keyed texel is written too: its 0 lands in the X8R8G8B8
  // buffer as 0xFF000000.
  EXPECT_EQ(Row(back.get(), 1), (std::vector<std::uint32_t>{0xFFFFFFFFu, 0xFF806040u, 0xFF000000u, 0xFF102030u}));

  auto other = Level(locked.get());
  D3DLOCKED_RECT rect{};
  ASSERT_EQ(other->LockRect(&rect, nullptr, 0), D3D_OK);
  EXPECT_EQ(static_cast<const std::uint32_t*>(rect.pBits)[1], 0xFFFF00FEu);
  ASSERT_EQ(other->UnlockRect(), D3D_OK);
  // Both ways of first use, the draw and the lock, must give the same texels.
  EXPECT_EQ(Row(other.get(), 0), Row(level.get(), 0));
}

// A keyed layer over a clear of its own rectangle: the clear is made along
// with the draw (first under the clear texels) and the result is the same
// round after round, once the texture's coverage is made and again after a
// lock changes its texels.
TEST_F(D3D9Test, AClearUnderAKeyedDrawKeepsWhereTheTexelsAreClear) {
  constexpr int kW = 32;
  Start(D3DFMT_X8R8G8B8, kW, 2);
  auto back = BackBuffer();
  auto keyed = Texture(kW, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  auto level = Level(keyed.get());
  // Row 0: clear, then opaque; row 1 the other way round.
  std::vector<std::uint32_t> texels(2 * kW, 0);
  // Writes 0xFF000000 | x to columns 16..31 of row 0 and columns 0..15 of row 1. Each row thus has
  // one opaque and one clear half, and the colour names the column.
  for (int x = 0; x < kW; ++x) texels[static_cast<std::size_t>(x < 16 ? kW + x : x)] = 0xFF000000u | x;
  Fill(level.get(), texels);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
  ASSERT_EQ(m_device->SetTexture(0, keyed.get()), D3D_OK);
  Stage(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  const RECT rect{0, 0, kW, 2};
  const std::uint32_t key = 0xFF112233u;
  // Builds what a row should be: its own texel where opaque, the clear's colour elsewhere. The
  // argument changed replaces column 3 in row 0 only, a column that is clear until the last round;
  // for row 1 it is ignored.
  auto expectRow = [&](int y, std::uint32_t changed) {
    std::vector<std::uint32_t> row(kW, key);
    for (int x = 0; x < kW; ++x)
      if ((y == 0) == (x >= 16)) row[static_cast<std::size_t>(x)] = 0xFF000000u | static_cast<std::uint32_t>(x);
    if (y == 0) row[3] = changed;
    EXPECT_EQ(Row(back.get(), y), row) << "row " << y;
  };
  // Rounds 0 to 2 repeat the same clear and draw, so a result that changes once the coverage is
  // known would show. Round 3 alters a texel first.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    if (round == 3) {
      D3DLOCKED_RECT locked{};
      ASSERT_EQ(level->LockRect(&locked, nullptr, 0), D3D_OK);
      // Column 3 of row 0 turns from clear to opaque. If coverage found earlier were still used,
      // the clear's colour would remain there.
      static_cast<std::uint32_t*>(locked.pBits)[3] = 0xFF0000AAu;
      ASSERT_EQ(level->UnlockRect(), D3D_OK);
    }
    ASSERT_EQ(m_device->Clear(1, &rect, D3DCLEAR_TARGET, key, 1.0f, 0), D3D_OK);
    // Row reads the buffer only after both calls, so the clear and the draw may be carried out
    // together as long as the pixels come out as if done in order.
    ASSERT_EQ(DrawOne(MakeQuad(0, 0, kW, 2, 0, 0, kW, 2, kW, 2)), D3D_OK);
    expectRow(0, round == 3 ? 0xFF0000AAu : key);
    expectRow(1, 0);
  }
}

TEST_F(D3D9Test, SetRenderTargetRefusesSurfacesThatAreNoTargets) {
  Start();
  auto target = Texture(2, 2, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
  auto targetSurface = Level(target.get());
  auto managed = Texture(2, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  auto managedSurface = Level(managed.get());
  IDirect3DSurface9* raw = nullptr;
  ASSERT_EQ(m_device->CreateOffscreenPlainSurface(2, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &raw, nullptr), D3D_OK);
  Ref<IDirect3DSurface9> plain(raw);

  // A valid target is set first, so that the refusals below can be shown to leave it in place.
  ASSERT_EQ(m_device->SetRenderTarget(0, targetSurface.get()), D3D_OK);
  for (IDirect3DSurface9* refused : {managedSurface.get(), plain.get(), static_cast<IDirect3DSurface9*>(nullptr)})
    EXPECT_EQ(m_device->SetRenderTarget(0, refused), D3DERR_INVALIDCALL);
  // There is one target slot, index 0; even a proper target is refused for another.
  EXPECT_EQ(m_device->SetRenderTarget(1, targetSurface.get()), D3DERR_INVALIDCALL);
  // The target stayed: the clear lands in the render-target texture.
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF010203u, 1.0f, 0), D3D_OK);
  // The clear shows where the target is: were a refused surface bound, the colour would be in it
  // and not here.
  EXPECT_EQ(targetSurface->Pixels().Get(1, 1), 0xFF010203u);
  EXPECT_EQ(managedSurface->Pixels().Get(1, 1), 0u);
  EXPECT_EQ(plain->Pixels().Get(1, 1), 0u);

  // A released target gives way to the back buffer.
  targetSurface.reset();
  // The surface and the texture both have to go before the target is really released. The device
  // does not keep it alive, so the next clear falls to the back buffer.
  target.reset();
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF040506u, 1.0f, 0), D3D_OK);
  EXPECT_EQ(BackBuffer()->Pixels().Get(5, 5), RasterFromArgb(RasterFormat::X8R8G8B8, 0xFF040506u));
}

TEST_F(D3D9Test, ClearIsClippedAndConvertedToTheTargetFormat) {
  Start(D3DFMT_R5G6B5, 4, 3);
  auto back = BackBuffer();
  // After clipping to 4 x 3 the first rectangle is columns 0..1 of row 0, the second is the pixel
  // (3, 2), and the third is empty because its left and right are equal.
  const RECT rects[] = {{-2, -1, 2, 1}, {3, 2, 9, 9}, {2, 2, 2, 3}};
  ASSERT_EQ(m_device->Clear(3, rects, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), D3D_OK);
  const std::uint32_t red = RasterFromArgb(RasterFormat::R5G6B5, 0xFFFF0000u);
  EXPECT_EQ(Row(back.get(), 0), (std::vector<std::uint32_t>{red, red, 0, 0}));
  EXPECT_EQ(Row(back.get(), 1), (std::vector<std::uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(Row(back.get(), 2), (std::vector<std::uint32_t>{0, 0, 0, red}));

  // Count and pointer have to agree: a count without rectangles and rectangles with a count of 0
  // are both refused.
  EXPECT_EQ(m_device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(m_device->Clear(0, rects, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  // One flag beside D3DCLEAR_TARGET refuses the whole call; the target part is not carried out on
  // its own.
  EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | 0x2, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  // Still red, so none of the three refused calls cleared to 0.
  EXPECT_EQ(back->Pixels().Get(0, 0), red);
}

TEST_F(D3D9Test, DrawPrimitiveDrawsOneQuadThroughStageZero) {
  Start();
  auto target = Texture(4, 4, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
  auto targetSurface = Level(target.get());
  auto source = Texture(2, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  auto sourceSurface = Level(source.get());
  // The second texel has a colour but alpha 0: if it were drawn, 0x405060 would show at (2, 1).
  Fill(sourceSurface.get(), {0xFF102030u, 0x00405060u, 0xFF708090u, 0xFFA0B0C0u});
  ASSERT_EQ(m_device->SetRenderTarget(0, targetSurface.get()), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
  ASSERT_EQ(m_device->SetTexture(0, source.get()), D3D_OK);

  // Same-size copy at (1, 1): texel k lands on x + k; alpha 0 leaves the target.
  Stage(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  ASSERT_EQ(DrawOne(MakeQuad(1, 1, 2, 2, 0, 0, 2, 2, 2, 2)), D3D_OK);
  EXPECT_EQ(Row(targetSurface.get(), 0), (std::vector<std::uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(Row(targetSurface.get(), 1), (std::vector<std::uint32_t>{0, 0xFF102030u, 0, 0}));
  EXPECT_EQ(Row(targetSurface.get(), 2), (std::vector<std::uint32_t>{0, 0xFF708090u, 0xFFA0B0C0u, 0}));

  // The texture factor through SELECTARG2, unblended when blending is off.
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_TEXTUREFACTOR, 0x80FEDCBAu), D3D_OK);
  Stage(D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_TFACTOR);
  // The source rectangle is larger than the 2 x 2 texture, which does not matter as both
  // operations select the factor. With blending off the factor's alpha of 0x80 is stored and not
  // used as a weight.
  ASSERT_EQ(DrawOne(MakeQuad(0, 3, 4, 1, 0, 0, 4, 1, 2, 2)), D3D_OK);
  EXPECT_EQ(Row(targetSurface.get(), 3), std::vector<std::uint32_t>(4, 0x80FEDCBAu));
  DWORD value = 0;
  ASSERT_EQ(m_device->GetRenderState(D3DRS_TEXTUREFACTOR, &value), D3D_OK);
  EXPECT_EQ(value, 0x80FEDCBAu);

  // Operations the stage cannot compute are refused, not guessed.
  Stage(5, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  // The state is accepted when set and only the draw fails, so the result of the draw has to be
  // checked.
  EXPECT_EQ(DrawOne(MakeQuad(0, 0, 1, 1, 0, 0, 1, 1, 2, 2)), D3DERR_INVALIDCALL);
  EXPECT_EQ(targetSurface->Pixels().Get(0, 0), 0u);
}

TEST_F(D3D9Test, AStageWithoutItsOwnTextureSamplesTheTargetPixel) {
  Start();
  auto target = Texture(4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
  auto surface = Level(target.get());
  auto other = Texture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  Fill(Level(other.get()).get(), {0xFF000020u, 0xFF000030u, 0xFF000040u, 0xFF000050u});
  ASSERT_EQ(m_device->SetRenderTarget(0, surface.get()), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE), D3D_OK);
  // Colour is texture plus diffuse, alpha is the texture's alone. The sum shows which texel was
  // read: 0x40 + 0x10 = 0x50 from the other texture, 0x01 + 0x10 = 0x11 from the target.
  Stage(D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  // Columns 0..1 with texels 2..3 plus 0x10 in blue: a real texture is read
  // through the coordinates, the target (bound to itself, nothing bound, or
  // a texture released while bound) pixel by pixel where it is drawn.
  const std::vector<std::uint32_t> own{0xFF000011u, 0xFF000012u, 0xFF000003u, 0xFF000004u};
  struct Case {
    const char* name;
    IDirect3DTexture9* bound;
    bool releaseOther;
    std::vector<std::uint32_t> expected;
  };
  // The order matters: the first case needs the other texture alive and the last one releases it,
  // so a case placed after that could not bind it.
  const Case cases[] = {
      {"another texture", other.get(), false, {0xFF000050u, 0xFF000060u, 0xFF000003u, 0xFF000004u}},
      {"bound to itself", target.get(), false, own},
      {"no texture", nullptr, false, own},
      {"released while bound", other.get(), true, own},
  };
  for (const Case& c : cases) {
    // Each draw changes the target, and three of the cases read it, so it is filled anew every
    // time.
    Fill(surface.get(), {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u});
    ASSERT_EQ(m_device->SetTexture(0, c.bound), D3D_OK);
    // Released after binding: the device must notice that the texture is gone and not read through
    // the old pointer.
    if (c.releaseOther) other.reset();
    // The coordinates point at texels 2 and 3 while columns 0 and 1 are drawn. Following them on
    // the target would give 0x13 and 0x14 instead of 0x11 and 0x12.
    ASSERT_EQ(DrawOne(MakeQuad(0, 0, 2, 1, 2, 0, 2, 1, 4, 1, 0xFF000010u)), D3D_OK);
    EXPECT_EQ(Row(surface.get(), 0), c.expected) << c.name;
  }
}

TEST_F(D3D9Test, DrawIndexedPrimitiveDrawsTheQuadOfItsFourIndices) {
  Start();
  auto target = Texture(4, 2, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
  auto surface = Level(target.get());
  ASSERT_EQ(m_device->SetRenderTarget(0, surface.get()), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
  ASSERT_EQ(m_device->SetTexture(0, nullptr), D3D_OK);
  Stage(D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  auto vertices = Vertices(
      {MakeQuad(0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0xFF0000AAu), MakeQuad(2, 1, 2, 1, 0, 0, 1, 1, 1, 1, 0xFF0000BBu)});
  IDirect3DIndexBuffer9* raw = nullptr;
  // Index buffers take 16-bit indices only here; a colour format is refused.
  EXPECT_EQ(m_device->CreateIndexBuffer(16, D3DUSAGE_WRITEONLY, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &raw, nullptr),
            D3DERR_INVALIDCALL);
  ASSERT_EQ(m_device->CreateIndexBuffer(16, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &raw, nullptr),
            D3D_OK);
  Ref<IDirect3DIndexBuffer9> indices(raw);
  void* data = nullptr;
  ASSERT_EQ(indices->Lock(0, 16, &data, 0), D3D_OK);
  // Sixteen bytes hold eight indices, two quads of four, each index naming the vertex of its own
  // number.
  for (std::uint16_t i = 0; i < 8; ++i) static_cast<std::uint16_t*>(data)[i] = i;
  ASSERT_EQ(indices->Unlock(), D3D_OK);
  BindStream(vertices.get());
  ASSERT_EQ(m_device->SetIndices(indices.get()), D3D_OK);

  EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 4, 4, 4, 2), D3DERR_INVALIDCALL)
      << "outside a scene";
  ASSERT_EQ(m_device->BeginScene(), D3D_OK);
  EXPECT_EQ(m_device->BeginScene(), D3DERR_INVALIDCALL);
  // Start index 4 reads indices 4..7 and so the second quad, columns 2..3 of row 1. The first quad
  // would have coloured (0, 0), which stays 0 to the end of the test.
  ASSERT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 4, 4, 4, 2), D3D_OK);
  EXPECT_EQ(Row(surface.get(), 0), (std::vector<std::uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(Row(surface.get(), 1), (std::vector<std::uint32_t>{0, 0, 0xFF0000BBu, 0xFF0000BBu}));

  struct Refused {
    D3DPRIMITIVETYPE type;
    INT base;
    UINT minIndex, vertices, start, primitives;
  };
  // Each row breaks one rule of the good call above. Start 6 would read indices 6..9 of eight, a
  // base of 4 turns indices 4..7 into vertices 8..11 of eight, and four triangles need six
  // indices.
  const Refused refused[] = {
      {D3DPT_TRIANGLESTRIP, 0, 0, 4, 4, 2},               // indices outside the declared range
      {D3DPT_TRIANGLESTRIP, 0, 4, 4, 6, 2},               // past the index buffer
      {D3DPT_TRIANGLESTRIP, 4, 4, 4, 4, 2},               // past the vertex buffer
      {D3DPT_TRIANGLESTRIP, 0, 4, 4, 4, 4},               // more than one quad
      {static_cast<D3DPRIMITIVETYPE>(4), 0, 4, 4, 4, 2},  // a triangle list
  };
  for (const Refused& r : refused)
    EXPECT_EQ(m_device->DrawIndexedPrimitive(r.type, r.base, r.minIndex, r.vertices, r.start, r.primitives),
              D3DERR_INVALIDCALL)
        << r.base << " " << r.minIndex << " " << r.start << " " << r.primitives;
  ASSERT_EQ(m_device->SetFVF(0x142), D3D_OK);
  // The format is checked by the draw; setting it succeeded.
  EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL) << "wrong vertex format";
  ASSERT_EQ(m_device->EndScene(), D3D_OK);
  EXPECT_EQ(m_device->EndScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(surface->Pixels().Get(0, 0), 0u);
}

TEST_F(D3D9Test, BuffersLockByRange) {
  Start();
  IDirect3DVertexBuffer9* raw = nullptr;
  EXPECT_EQ(m_device->CreateVertexBuffer(0, 0, 0x144, D3DPOOL_MANAGED, &raw, nullptr), D3DERR_INVALIDCALL);
  // Four vertices of 28 bytes.
  ASSERT_EQ(m_device->CreateVertexBuffer(112, 0, 0x144, D3DPOOL_MANAGED, &raw, nullptr), D3D_OK);
  Ref<IDirect3DVertexBuffer9> buffer(raw);
  void* all = nullptr;
  void* part = nullptr;
  ASSERT_EQ(buffer->Lock(0, 0, &all, 0), D3D_OK);
  EXPECT_EQ(buffer->Lock(0, 0, &part, 0), D3DERR_INVALIDCALL);
  ASSERT_EQ(buffer->Unlock(), D3D_OK);
  EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL);
  // 28 + 84 = 112 ends exactly at the end of the buffer and is allowed; one byte more is refused
  // below.
  ASSERT_EQ(buffer->Lock(28, 84, &part, 0), D3D_OK);
  // The pointer already includes the offset, and the storage did not move between the locks. Both
  // pointers are only compared here, not read.
  EXPECT_EQ(static_cast<std::uint8_t*>(part) - static_cast<std::uint8_t*>(all), 28);
  ASSERT_EQ(buffer->Unlock(), D3D_OK);
  EXPECT_EQ(buffer->Lock(28, 85, &part, 0), D3DERR_INVALIDCALL);
  // An offset past the end is refused even with size 0, which otherwise asks for the whole buffer.
  EXPECT_EQ(buffer->Lock(113, 0, &part, 0), D3DERR_INVALIDCALL);
}

TEST_F(D3D9Test, PresentShowsTheBackBufferAsXrgb) {
  Start();
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x7F123456u, 1.0f, 0), D3D_OK);
  // The very last pixel of the frame; its neighbour at kFramePixels - 2 keeps the first clear's
  // colour.
  const RECT corner{639, 479, 640, 480};
  ASSERT_EQ(m_device->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFABCDEFu, 1.0f, 0), D3D_OK);
  ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  const auto& frame = D3D9TestLastPresentedFrame();
  ASSERT_EQ(frame.size(), kFramePixels);
  // The top byte of the clear colour does not reach the frame, which holds plain 0x00RRGGBB.
  EXPECT_EQ(frame[0], 0x00123456u);
  EXPECT_EQ(frame[kFramePixels - 2], 0x00123456u);
  EXPECT_EQ(frame[kFramePixels - 1], 0x00ABCDEFu);

  ASSERT_EQ(m_device->BeginScene(), D3D_OK);
  // Presenting is refused between BeginScene and EndScene.
  EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
  ASSERT_EQ(m_device->EndScene(), D3D_OK);
}

TEST_F(D3D9Test, PresentOfASmallBackBufferShowsWhatFits) {
  Start(D3DFMT_A1R5G5B5, 3, 2);
  EXPECT_EQ(m_parameters.BackBufferWidth, 3u);
  auto back = BackBuffer();
  // The last two pixels check the alpha bit: 0x8000 has only that bit and shows black, 0x7FFF
  // lacks it and shows white.
  Fill(back.get(), {0xFC00u, 0x83E0u, 0x801Fu, 0xFFFFu, 0x8000u, 0x7FFFu});
  ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  const auto& frame = D3D9TestLastPresentedFrame();
  ASSERT_EQ(frame.size(), kFramePixels);
  // Full 5-bit channels show as 255; the alpha bit does not show.
  EXPECT_EQ(std::vector<std::uint32_t>(frame.begin(), frame.begin() + 3),
            (std::vector<std::uint32_t>{0xFF0000u, 0x00FF00u, 0x0000FFu}));
  // The frame is 640 pixels wide whatever the back buffer is, so its second row starts at 640 and
  // not at 3.
  EXPECT_EQ(std::vector<std::uint32_t>(frame.begin() + 640, frame.begin() + 643),
            (std::vector<std::uint32_t>{0xFFFFFFu, 0u, 0xFFFFFFu}));
  // Beside and below the 3 x 2 picture the frame is black; the picture is not stretched.
  EXPECT_EQ(frame[3], 0u);
  EXPECT_EQ(frame[2 * 640], 0u);
}

TEST_F(D3D9Test, LostDeviceIsResetOnlyOnceItsDefaultPoolIsReleased) {
  Start();
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
  auto managed = Texture(4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  auto system = Texture(4, 4, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
  auto target = Texture(4, 4, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
  auto targetLevel = Level(target.get());
  auto oldBack = BackBuffer();
  EXPECT_EQ(m_device->Reset(&m_parameters), D3DERR_INVALIDCALL) << "not lost";

  // Lost and not yet recoverable: TestCooperativeLevel and Reset both answer D3DERR_DEVICELOST.
  D3D9TestSetDeviceLost(true, false);
  // Drawing calls still succeed on a lost device; the loss is reported by Present, which shows no
  // frame.
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0), D3D_OK);
  EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_TRUE(D3D9TestLastPresentedFrame().empty());
  EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(m_device->Reset(&m_parameters), D3DERR_DEVICELOST);

  // Still lost, but a Reset is now possible, which TestCooperativeLevel reports as
  // D3DERR_DEVICENOTRESET.
  D3D9TestSetDeviceLost(true, true);
  EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(m_device->Reset(&m_parameters), D3DERR_INVALIDCALL) << "render target alive";
  target.reset();
  // The level keeps the default pool memory in use after its texture is gone, so it blocks the
  // Reset just the same.
  EXPECT_EQ(m_device->Reset(&m_parameters), D3DERR_INVALIDCALL) << "its level still held";
  targetLevel.reset();
  // The old back buffer is let go as well before the Reset that has to succeed.
  oldBack.reset();
  ASSERT_EQ(m_device->Reset(&m_parameters), D3D_OK);

  EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
  // Starts as 1 so that the 0 read below must have come from the device. The Reset took back the
  // TRUE set at the start of the test.
  DWORD blend = 1;
  ASSERT_EQ(m_device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend), D3D_OK);
  EXPECT_EQ(blend, 0u);
  auto back = BackBuffer();
  EXPECT_EQ(back->Pixels().width, 640);
  // The old buffer was cleared to white while the device was lost, so a 0 here cannot be its
  // picture.
  EXPECT_EQ(back->Pixels().Get(0, 0), 0u) << "a new back buffer";
  ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(D3D9TestLastPresentedFrame().size(), kFramePixels);
  // Managed and system-memory textures lived through it.
  D3DSURFACE_DESC desc;
  EXPECT_EQ(managed->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(system->GetLevelDesc(0, &desc), D3D_OK);
}

}  // namespace
