// The software DirectDraw 7 subset: formats by display depth, fills, keyed
// and stretched blits, refused rectangles, the frames the screen shows (the
// window's and the palette's), the video memory budget, loss and restore,
// locks, device contexts and reference counts.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/ddraw_internal.h"

namespace {

// Deleter behind Ref. It drops one reference and leaves the object alive if others remain. A Ref
// therefore adopts the reference that a create or get call handed out and adds none itself, so
// wrapping a borrowed pointer would release it once too often.
struct Releaser {
  template <typename T>
  void operator()(T* object) const {
    if (object) object->Release();
  }
};
template <typename T>
using Ref = std::unique_ptr<T, Releaser>;

// 640 * 480 = 307200 pixels, the size a shown frame must have before FrameAt may index it.
constexpr std::size_t kFramePixels = 640 * 480;

// One row both sets up a display mode, through SetDepth, and states what surfaces made under it
// must report. The key differs from both colours, so a keyed copy that skips a colour by mistake
// shows up in the comparison.
struct DepthCase {
  const char* name;
  DWORD bpp;
  bool x1r5g5b5;
  RasterFormat format;
  DWORD flags, red, green, blue;
  std::uint32_t first, second, key;  // two colours and a key of that depth
};

// The order matters: the palette test takes entry 0 for its indexed mode and the lock test takes
// entry 1 for two-byte pixels. The two 16-bit rows hold the same kind of colours in different
// layouts: red and blue at full strength are 0xF800 | 0x001F = 0xF81F in one and 0x7C00 | 0x001F =
// 0x7C1F in the other.
const DepthCase kDepths[] = {
    {"8", 8, false, RasterFormat::I8, DDPF_PALETTEINDEXED8, 0, 0, 0, 0x12, 0x34, 0xFE},
    {"16 R5G6B5", 16, false, RasterFormat::R5G6B5, DDPF_RGB, 0xF800, 0x07E0, 0x001F, 0xF81F, 0x07E0, 0x1234},
    {"16 X1R5G5B5", 16, true, RasterFormat::A1R5G5B5, DDPF_RGB, 0x7C00, 0x03E0, 0x001F, 0x7C1F, 0x03E0, 0x1234},
    {"32", 32, false, RasterFormat::X8R8G8B8, DDPF_RGB, 0xFF0000, 0xFF00, 0xFF, 0x00FF00FF, 0x0000FF00, 0x00123456},
};

class DDrawTest : public ::testing::Test {
 protected:
  // The DDrawTest functions act on state outside the fixture, which would carry over from one test
  // to the next in the same process, so it is reset on both sides of a test. A fatal failure here
  // makes the framework skip the test body, which may then rely on m_dd being set.
  void SetUp() override {
    DDrawTestReset();
    IDirectDraw7* dd = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, &dd, nullptr, nullptr), DD_OK);
    m_dd.reset(dd);
  }
  // The object goes before the state it may rely on is reset. A test that has already given up
  // m_dd leaves it empty, and the reset then releases nothing.
  void TearDown() override {
    m_dd.reset();
    DDrawTestReset();
  }

  // The mode call passes a bit count alone, and 16 stands for two layouts, so the layout is chosen
  // first. The assertions leave this helper only: after a failure the calling test carries on.
  void SetDepth(const DepthCase& depth) {
    DDrawTestSetSixteenBitFormat(depth.x1r5g5b5);
    ASSERT_EQ(m_dd->SetCooperativeLevel(nullptr, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(m_dd->SetDisplayMode(640, 480, depth.bpp, 60, 0), DD_OK);
  }

  // memory: DDSCAPS_SYSTEMMEMORY, DDSCAPS_VIDEOMEMORY or 0 (the driver's choice).
  HRESULT TryPlain(int w, int h, DWORD memory, Ref<IDirectDrawSurface7>& out) {
    DDSURFACEDESC2 desc;
    // 124 bytes is the documented size of this structure in 32-bit DirectDraw 7.
    desc.dwSize = 124;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = static_cast<DWORD>(w);
    desc.dwHeight = static_cast<DWORD>(h);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | memory;
    IDirectDrawSurface7* surface = nullptr;
    const HRESULT hr = m_dd->CreateSurface(&desc, &surface, nullptr);
    // The old surface in `out` is released after the new one is created, so during the call both
    // would count against a memory budget. On failure the pointer comes back null and `out` ends
    // up empty.
    out.reset(surface);
    return hr;
  }
  // System memory is the default because such surfaces stand outside the video memory budget and
  // survive a loss of surfaces. The check is an EXPECT because ASSERT cannot be used in a function
  // that returns a value, so a failed creation yields an empty Ref.
  Ref<IDirectDrawSurface7> Plain(int w, int h, DWORD memory = DDSCAPS_SYSTEMMEMORY) {
    Ref<IDirectDrawSurface7> surface;
    EXPECT_EQ(TryPlain(w, h, memory, surface), DD_OK);
    return surface;
  }
  // No width or height is given: the screen takes its size from the display, and a primary with a
  // size is refused. A flipping one needs the flip and complex caps together with a back buffer
  // count, here one.
  Ref<IDirectDrawSurface7> Primary(bool flips) {
    DDSURFACEDESC2 desc;
    desc.dwSize = 124;
    desc.dwFlags = DDSD_CAPS | (flips ? DDSD_BACKBUFFERCOUNT : 0);
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | (flips ? DDSCAPS_FLIP | DDSCAPS_COMPLEX : 0);
    desc.dwBackBufferCount = flips ? 1 : 0;
    IDirectDrawSurface7* surface = nullptr;
    EXPECT_EQ(m_dd->CreateSurface(&desc, &surface, nullptr), DD_OK);
    return Ref<IDirectDrawSurface7>(surface);
  }
  // GetAttachedSurface adds a reference for the caller, on top of the one the primary holds, and
  // the returned Ref gives it back. The back buffer therefore outlives this Ref for as long as the
  // primary lives.
  static Ref<IDirectDrawSurface7> BackBufferOf(IDirectDrawSurface7* primary) {
    DDSCAPS2 caps;
    caps.dwCaps = DDSCAPS_BACKBUFFER;
    IDirectDrawSurface7* back = nullptr;
    EXPECT_EQ(primary->GetAttachedSurface(&caps, &back), DD_OK);
    return Ref<IDirectDrawSurface7>(back);
  }

  // Holds one reference. Surfaces, palettes and clippers made from the object keep it alive too,
  // so resetting this does not have to be the end of it.
  Ref<IDirectDraw7> m_dd;
};

// The value is a raw pixel in the surface's own format, such as a palette index at 8 bits, and
// goes in without conversion. A null rectangle means the whole surface. The result is returned
// unchecked because several tests expect a refusal.
HRESULT Fill(IDirectDrawSurface7* surface, const RECT* rect, std::uint32_t value) {
  DDBLTFX fx;
  fx.dwFillColor = value;
  return surface->Blt(rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

// Both ends of the key range get the same value, so exactly one colour is transparent.
void SetKey(IDirectDrawSurface7* surface, std::uint32_t value) {
  DDCOLORKEY key;
  key.dwColorSpaceLowValue = key.dwColorSpaceHighValue = value;
  ASSERT_EQ(surface->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
}

// Lists the pixels row by row without the padding of the pitch, so (x, y) is at y * width + x.
// Reading through Pixels() counts as a use and may create or unpack the bytes, so ask HoldsBytes
// or PacksBytes before calling this.
std::vector<std::uint32_t> AllPixels(IDirectDrawSurface7* surface) {
  const RasterSurface& pixels = surface->Pixels();
  std::vector<std::uint32_t> values;
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x) values.push_back(pixels.Get(x, y));
  return values;
}

// ---- formats ----

TEST_F(DDrawTest, SurfaceFormatsFollowTheDisplayDepth) {
  for (const DepthCase& depth : kDepths) {
    SCOPED_TRACE(depth.name);
    // The surfaces of the previous round have gone out of scope by now, so the mode changes with
    // none of them alive.
    SetDepth(depth);
    const Ref<IDirectDrawSurface7> primary = Primary(false);
    const Ref<IDirectDrawSurface7> plain = Plain(3, 2);
    DDPIXELFORMAT format;
    ASSERT_EQ(primary->GetPixelFormat(&format), DD_OK);
    EXPECT_EQ(format.dwFlags, depth.flags);
    EXPECT_EQ(format.dwRGBBitCount, depth.bpp);
    EXPECT_EQ(format.dwRBitMask, depth.red);
    EXPECT_EQ(format.dwGBitMask, depth.green);
    EXPECT_EQ(format.dwBBitMask, depth.blue);
    // The raster format used for the second 16-bit layout has an alpha bit, yet the surface
    // reports no alpha mask: its top bit is unused.
    EXPECT_EQ(format.dwRGBAlphaBitMask, 0u);
    EXPECT_EQ(primary->Pixels().format, depth.format);
    EXPECT_EQ(plain->Pixels().format, depth.format);
    EXPECT_EQ(primary->Pixels().width, 640);
    EXPECT_EQ(primary->Pixels().height, 480);
  }
}

TEST_F(DDrawTest, WithoutAModeTheDisplayIsTheThirtyTwoBitDesktop) {
  EXPECT_EQ(Plain(2, 2)->Pixels().format, RasterFormat::X8R8G8B8);
  // A refused mode must leave the current one alone, which the next line checks by creating
  // another surface. No cooperative level is set in this test, and the 8-bit mode below is
  // accepted without it.
  for (DWORD bad : {0u, 4u, 15u, 24u, 64u}) EXPECT_EQ(m_dd->SetDisplayMode(640, 480, bad, 0, 0), DDERR_INVALIDPARAMS);
  EXPECT_EQ(Plain(2, 2)->Pixels().format, RasterFormat::X8R8G8B8);
  ASSERT_EQ(m_dd->SetDisplayMode(640, 480, 8, 0, 0), DD_OK);
  EXPECT_EQ(Plain(2, 2)->Pixels().format, RasterFormat::I8);
  ASSERT_EQ(m_dd->RestoreDisplayMode(), DD_OK);
  EXPECT_EQ(Plain(2, 2)->Pixels().format, RasterFormat::X8R8G8B8);
}

TEST_F(DDrawTest, BadSurfaceDescriptionsAreRefused) {
  struct Case {
    const char* name;
    DWORD flags, caps, width, height, backBuffers;
    HRESULT expected;
  };
  // The flags that make the width and height fields count. Filling in the fields without the flags
  // is not enough, as the "plain without size" row shows.
  constexpr DWORD kSize = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  // The rows are close to valid descriptions. In "huge", the product 0x7FFFFFFF * 0x7FFFFFFF is 1
  // modulo 2^32, so a size computed in 32 bits would look like a single pixel and pass; the
  // dimensions have to be checked before they are multiplied.
  const Case cases[] = {
      {"no caps", DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_OFFSCREENPLAIN, 4, 4, 0, DDERR_INVALIDPARAMS},
      {"plain without size", DDSD_CAPS, DDSCAPS_OFFSCREENPLAIN, 4, 4, 0, DDERR_INVALIDPARAMS},
      {"zero width", kSize, DDSCAPS_OFFSCREENPLAIN, 0, 4, 0, DDERR_INVALIDPARAMS},
      {"huge", kSize, DDSCAPS_OFFSCREENPLAIN, 0x7FFFFFFF, 0x7FFFFFFF, 0, DDERR_INVALIDPARAMS},
      {"both memories", kSize, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY, 4, 4, 0,
       DDERR_INVALIDPARAMS},
      {"neither plain nor primary", kSize, DDSCAPS_SYSTEMMEMORY, 4, 4, 0, DDERR_INVALIDPARAMS},
      {"flip without count", DDSD_CAPS, DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX, 0, 0, 0,
       DDERR_INVALIDPARAMS},
      {"flip without complex", DDSD_CAPS | DDSD_BACKBUFFERCOUNT, DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP, 0, 0, 1,
       DDERR_INVALIDPARAMS},
      {"sized primary", kSize, DDSCAPS_PRIMARYSURFACE, 4, 4, 0, DDERR_INVALIDPARAMS},
  };
  // Any live surface will do here. Its address makes the output pointer non-null before each call,
  // so a CreateSurface that fails without writing to it is caught.
  const Ref<IDirectDrawSurface7> sentinel = Plain(1, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DDSURFACEDESC2 desc;
    desc.dwSize = 124;
    desc.dwFlags = c.flags;
    desc.ddsCaps.dwCaps = c.caps;
    desc.dwWidth = c.width;
    desc.dwHeight = c.height;
    desc.dwBackBufferCount = c.backBuffers;
    // A borrowed copy of the pointer that holds no reference, so nothing leaks when the call
    // overwrites it with null.
    IDirectDrawSurface7* surface = sentinel.get();  // must come back null
    EXPECT_EQ(m_dd->CreateSurface(&desc, &surface, nullptr), c.expected);
    EXPECT_EQ(surface, nullptr);
  }
  DDSURFACEDESC2 desc;
  // No mode is set, so the display is 32 bits deep and an explicit 16-bit format does not match
  // it. That has its own error code, apart from the one for malformed descriptions.
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  desc.dwWidth = desc.dwHeight = 2;
  desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
  desc.ddpfPixelFormat.dwRGBBitCount = 16;
  IDirectDrawSurface7* surface = nullptr;
  EXPECT_EQ(m_dd->CreateSurface(&desc, &surface, nullptr), DDERR_INVALIDPIXELFORMAT);
  // The description still has the refused format, yet the answer is the parameter error: the
  // missing output pointer takes precedence.
  EXPECT_EQ(m_dd->CreateSurface(&desc, nullptr, nullptr), DDERR_INVALIDPARAMS);
}

// ---- drawing ----

// A 3 x 2 source: first, second, key / second, first, second.
Ref<IDirectDrawSurface7> PatternSource(Ref<IDirectDrawSurface7> source, const DepthCase& depth) {
  // The key appears once, at (2, 0), so a keyed copy leaves exactly one hole and its position
  // tells whether the columns or rows were mixed up.
  const std::uint32_t values[6] = {depth.first, depth.second, depth.key, depth.second, depth.first, depth.second};
  // The index runs along the rows: i = 4 lands at (4 % 3, 4 / 3) = (1, 1). The pixels are written
  // directly so that the source does not depend on the blits under test.
  for (int i = 0; i < 6; ++i) source->Pixels().Set(i % 3, i / 3, values[i]);
  return source;
}

TEST_F(DDrawTest, ColourFillWritesTheRawValueInsideTheRectangleOnly) {
  for (const DepthCase& depth : kDepths) {
    SCOPED_TRACE(depth.name);
    SetDepth(depth);
    const Ref<IDirectDrawSurface7> target = Plain(6, 4);
    // Right and bottom are exclusive: columns 1 to 3 and rows 1 to 2, that is 6 of the 24 pixels.
    // The others must keep the 0 of a new surface.
    const RECT rect{1, 1, 4, 3};
    ASSERT_EQ(Fill(target.get(), &rect, depth.first), DD_OK);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
        EXPECT_EQ(target->Pixels().Get(x, y), inside ? depth.first : 0u) << x << "," << y;
      }
    ASSERT_EQ(Fill(target.get(), nullptr, depth.second), DD_OK);
    EXPECT_EQ(AllPixels(target.get()), std::vector<std::uint32_t>(24, depth.second));
  }
}

TEST_F(DDrawTest, CopiesSkipTheSourceKeyOnlyWhenAsked) {
  for (const DepthCase& depth : kDepths) {
    SCOPED_TRACE(depth.name);
    SetDepth(depth);
    const Ref<IDirectDrawSurface7> source = PatternSource(Plain(3, 2), depth);
    SetKey(source.get(), depth.key);
    // The blit is a plain function pointer, which the lambdas below can convert to because they
    // capture nothing. That is why they repeat the destination rectangle instead of sharing one.
    struct Way {
      const char* name;
      bool keyed;
      HRESULT (*blit)(IDirectDrawSurface7* target, IDirectDrawSurface7* source);
    };
    // The four ways put the same 3 x 2 source at (1, 1) and must agree except for the key. The
    // source has its key set in the plain ways too, so these show that a key has no effect until a
    // flag asks for it.
    const Way ways[] = {
        {"BltFast keyed", true,
         [](IDirectDrawSurface7* t, IDirectDrawSurface7* s) {
           return t->BltFast(1, 1, s, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT);
         }},
        {"BltFast plain", false,
         [](IDirectDrawSurface7* t, IDirectDrawSurface7* s) {
           return t->BltFast(1, 1, s, nullptr, DDBLTFAST_NOCOLORKEY | DDBLTFAST_WAIT);
         }},
        {"Blt keyed", true,
         [](IDirectDrawSurface7* t, IDirectDrawSurface7* s) {
           const RECT to{1, 1, 4, 3};
           return t->Blt(&to, s, nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr);
         }},
        {"Blt plain", false,
         [](IDirectDrawSurface7* t, IDirectDrawSurface7* s) {
           const RECT to{1, 1, 4, 3};
           return t->Blt(&to, s, nullptr, DDBLT_WAIT, nullptr);
         }},
    };
    for (const Way& way : ways) {
      SCOPED_TRACE(way.name);
      const Ref<IDirectDrawSurface7> target = Plain(5, 4);
      ASSERT_EQ(way.blit(target.get(), source.get()), DD_OK);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
          const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
          std::uint32_t expected = inside ? source->Pixels().Get(x - 1, y - 1) : 0u;
          // The target is new, so where the key is skipped its 0 shows through.
          if (way.keyed && expected == depth.key) expected = 0;
          EXPECT_EQ(target->Pixels().Get(x, y), expected) << x << "," << y;
        }
    }
  }
}

// A keyed source copied across half its width or more learns where its key
// lies at the second such copy; every way of changing its pixels or its key
// forgets that, and the next copies show the new pixels.
TEST_F(DDrawTest, AWideKeyedSourceLearnsItsCoverageAndForgetsItOnEveryChange) {
  constexpr std::uint32_t kKey = 0x00FF00FFu, kSolid = 0x00111111u, kNew = 0x00222222u;
  // Makes a 40 x 3 source whose rows 0 and 1 hold the key in columns 0 to 29 and a solid colour
  // from 30 on, while row 2 is solid throughout. Coverage can thus be checked on a row with holes
  // and on one without. The key is set last, after the fills that shape the picture.
  auto source = [&] {
    Ref<IDirectDrawSurface7> s = Plain(40, 3);
    EXPECT_EQ(Fill(s.get(), nullptr, kSolid), DD_OK);
    const RECT clear{0, 0, 30, 2};
    EXPECT_EQ(Fill(s.get(), &clear, kKey), DD_OK);
    SetKey(s.get(), kKey);
    return s;
  };
  // 19 columns, just under half of the 40, so these copies must not count towards learning the
  // coverage.
  const RECT narrow{0, 0, 19, 3};
  auto copy = [](IDirectDrawSurface7* t, IDirectDrawSurface7* s, const RECT* from = nullptr) {
    EXPECT_EQ(t->BltFast(0, 0, s, from, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
  };
  {
    // Two narrow copies would be enough to learn from if they counted, and one wide copy is one
    // too few. The coverage must appear after the second wide copy and not before.
    const Ref<IDirectDrawSurface7> s = source(), t = Plain(40, 3);
    copy(t.get(), s.get(), &narrow);
    copy(t.get(), s.get(), &narrow);
    EXPECT_EQ(s->KnownKeyCoverage(), nullptr) << "narrow copies";
    copy(t.get(), s.get());
    EXPECT_EQ(s->KnownKeyCoverage(), nullptr) << "one wide copy";
    copy(t.get(), s.get());
    ASSERT_NE(s->KnownKeyCoverage(), nullptr);
    // Row 2 has no key pixel and row 0 has 30 of them, so this tells real coverage from a constant
    // answer.
    EXPECT_TRUE(RasterRowOpaque(*s->KnownKeyCoverage(), 2, 40));
    EXPECT_FALSE(RasterRowOpaque(*s->KnownKeyCoverage(), 0, 40));
  }
  const Ref<IDirectDrawSurface7> other = Plain(40, 3);
  ASSERT_EQ(Fill(other.get(), nullptr, kNew), DD_OK);
  // The change is a std::function and not a function pointer because one of the lambdas captures
  // `other`. keyAfter is the key that holds once the change is made, which the final comparison
  // needs.
  struct Change {
    const char* name;
    std::function<void(IDirectDrawSurface7*)> apply;
    std::uint32_t keyAfter;
  };
  // The copy, the lock and the context write new pixels where the key used to be: (2, 0) to (8,
  // 0), (0, 0) and (5, 1). A coverage map kept from before would skip them. The last entry swaps
  // the roles instead: the solid pixels become transparent and the old key pixels must now be
  // copied.
  const Change changes[] = {
      {"a fill", [](IDirectDrawSurface7* s) { ASSERT_EQ(Fill(s, nullptr, kNew), DD_OK); }, kKey},
      {"a copy onto it",
       [&](IDirectDrawSurface7* s) {
         const RECT part{2, 0, 9, 1};
         ASSERT_EQ(s->BltFast(2, 0, other.get(), &part, DDBLTFAST_NOCOLORKEY | DDBLTFAST_WAIT), DD_OK);
       },
       kKey},
      {"a lock",
       [](IDirectDrawSurface7* s) {
         DDSURFACEDESC2 desc;
         desc.dwSize = 124;
         ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
         const std::uint32_t value = kNew;
         std::memcpy(desc.lpSurface, &value, 4);
         ASSERT_EQ(s->Unlock(nullptr), DD_OK);
       },
       kKey},
      {"a device context",
       [](IDirectDrawSurface7* s) {
         HDC dc = nullptr;
         ASSERT_EQ(s->GetDC(&dc), DD_OK);
         dc->surface->Set(5, 1, kNew);
         ASSERT_EQ(s->ReleaseDC(dc), DD_OK);
       },
       kKey},
      {"another key", [](IDirectDrawSurface7* s) { SetKey(s, kSolid); }, kSolid},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    const Ref<IDirectDrawSurface7> s = source(), t = Plain(40, 3);
    // Two wide copies, so that there is coverage to forget. Without them the check after the
    // change would pass for the wrong reason.
    copy(t.get(), s.get());
    copy(t.get(), s.get());
    ASSERT_NE(s->KnownKeyCoverage(), nullptr);
    change.apply(s.get());
    EXPECT_EQ(s->KnownKeyCoverage(), nullptr);
    // Three copies go past the second wide one, at which coverage can be learned again, so the
    // pixels compared below come from a copy made after that point. The refill removes what the
    // previous round drew.
    for (int round = 0; round < 3; ++round) {
      ASSERT_EQ(Fill(t.get(), nullptr, 0x00777777u), DD_OK);
      copy(t.get(), s.get());
    }
    const std::vector<std::uint32_t> from = AllPixels(s.get()), to = AllPixels(t.get());
    for (std::size_t i = 0; i < from.size(); ++i)
      EXPECT_EQ(to[i], from[i] == change.keyAfter ? 0x00777777u : from[i]) << "pixel " << i;
  }
}

TEST_F(DDrawTest, StretchSamplesTheNearestSourceColumnAndRow) {
  struct Case {
    RECT from, to;
  };
  // The cases enlarge, shrink, start away from the origin on either side, and stretch a single row
  // into a column. The third also changes width and height by different ratios.
  const Case cases[] = {
      {{0, 0, 3, 2}, {0, 0, 6, 4}},  // doubled
      {{0, 0, 3, 2}, {1, 1, 3, 2}},  // 3 -> 2 wide, 2 -> 1 high
      {{1, 0, 3, 2}, {0, 0, 5, 3}},  // 2 -> 5 wide, 2 -> 3 high
      {{0, 1, 3, 2}, {2, 0, 3, 4}},  // a column from a row
  };
  for (const DepthCase& depth : kDepths) {
    SCOPED_TRACE(depth.name);
    SetDepth(depth);
    const Ref<IDirectDrawSurface7> source = PatternSource(Plain(3, 2), depth);
    SetKey(source.get(), depth.key);
    for (const Case& c : cases) {
      for (bool keyed : {false, true}) {
        const Ref<IDirectDrawSurface7> target = Plain(6, 4);
        ASSERT_EQ(target->Blt(&c.to, source.get(), &c.from, DDBLT_WAIT | (keyed ? DDBLT_KEYSRC : 0), nullptr), DD_OK);
        const int sw = c.from.right - c.from.left, sh = c.from.bottom - c.from.top;
        const int w = c.to.right - c.to.left, h = c.to.bottom - c.to.top;
        for (int y = 0; y < 4; ++y)
          for (int x = 0; x < 6; ++x) {
            const bool inside = x >= c.to.left && x < c.to.right && y >= c.to.top && y < c.to.bottom;
            std::uint32_t expected = 0;
            // The source column is the offset in the destination times the source width over the
            // destination width, rounded down. For 2 -> 5 starting at column 1, the offsets 0 to 4
            // give 0, 2/5, 4/5, 6/5 and 8/5, so columns 1, 1, 1, 2, 2. Rows work alike: 2 -> 3
            // gives rows 0, 0, 1. Multiplying before dividing keeps the fraction.
            if (inside)
              expected =
                  source->Pixels().Get(c.from.left + (x - c.to.left) * sw / w, c.from.top + (y - c.to.top) * sh / h);
            if (keyed && expected == depth.key) expected = 0;
            EXPECT_EQ(target->Pixels().Get(x, y), expected) << x << "," << y << " keyed " << keyed;
          }
      }
    }
  }
}

TEST_F(DDrawTest, BlitOntoItselfReadsTheSourceBeforeWriting) {
  const Ref<IDirectDrawSurface7> row = Plain(5, 1);
  // The row starts as 1, 2, 3, 4, 0, and its first four pixels are copied one place to the right.
  // A copy that went left to right in place would read back what it had just written and spread
  // the 1 over the whole row.
  for (int x = 0; x < 4; ++x) row->Pixels().Set(x, 0, static_cast<std::uint32_t>(x + 1));
  const RECT from{0, 0, 4, 1};
  ASSERT_EQ(row->BltFast(1, 0, row.get(), &from, DDBLTFAST_WAIT), DD_OK);
  EXPECT_EQ(AllPixels(row.get()), (std::vector<std::uint32_t>{1, 1, 2, 3, 4}));
}

// The game has no clipper on off-screen surfaces and relies on the refusal.
TEST_F(DDrawTest, RectanglesOutsideEmptyOrInvertedDrawNothing) {
  // Rectangles for a 6 x 4 surface: over each edge, of zero width or height, inverted, and wholly
  // outside. {6, 0, 7, 1} begins right at the exclusive edge. Source and target have the same
  // size, so the same list serves for both sides of a blit.
  const RECT bad[] = {
      {-1, 0, 2, 2}, {0, -1, 2, 2}, {0, 0, 7, 2}, {0, 0, 2, 5}, {2, 2, 2, 3},
      {2, 2, 3, 2},  {3, 0, 1, 2},  {0, 3, 2, 1}, {6, 0, 7, 1}, {-4, -4, -1, -1},
  };
  const Ref<IDirectDrawSurface7> target = Plain(6, 4);
  const Ref<IDirectDrawSurface7> source = Plain(6, 4);
  ASSERT_EQ(Fill(source.get(), nullptr, 0x00ABCDEF), DD_OK);
  const RECT small{0, 0, 2, 2};
  for (const RECT& rect : bad) {
    SCOPED_TRACE(::testing::Message() << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom);
    EXPECT_EQ(Fill(target.get(), &rect, 0x00FFFFFF), DDERR_INVALIDRECT);
    EXPECT_EQ(target->Blt(&rect, source.get(), &small, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    EXPECT_EQ(target->Blt(&small, source.get(), &rect, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    EXPECT_EQ(target->BltFast(0, 0, source.get(), &rect, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
  }
  EXPECT_EQ(target->BltFast(5, 0, source.get(), &small, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
  EXPECT_EQ(target->BltFast(0, 3, source.get(), &small, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
  // The position is unsigned, so this is -1 in disguise. In 32 bits 0xFFFFFFFF + 2 wraps to 1,
  // which would look like a right edge inside the surface.
  EXPECT_EQ(target->BltFast(0xFFFFFFFFu, 0, source.get(), &small, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
  // A blit needs a source unless it is a fill, and a fill needs the structure that holds its
  // colour. Neither is given here.
  EXPECT_EQ(target->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(target->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, nullptr), DDERR_INVALIDPARAMS);
  // Checked once after all the refusals: a refused call must not draw the part that would have
  // fitted.
  EXPECT_EQ(AllPixels(target.get()), std::vector<std::uint32_t>(24, 0));
}

// ---- frames ----

bool HoldsBytes(IDirectDrawSurface7* surface) {
  // The question is not part of the surface interface, so it goes to the implementing class. A
  // null pointer or another implementation answers false, the same as a surface without bytes, so
  // a false result alone does not prove that the surface exists.
  const auto* own = dynamic_cast<const DDrawSurface*>(surface);
  return own && own->HoldsBytes();
}

// A surface filled whole before anything else (as an empty one is at its
// creation) makes its bytes, with the fill, only when first drawn on or read.
TEST_F(DDrawTest, AWholeFillWaitsForTheSurfacesFirstUse) {
  const std::uint32_t colour = 0x00123456;
  // The same rectangle as in the first case below, whose lambda cannot capture it and still be a
  // function pointer. The two must be changed together.
  const RECT part{1, 0, 2, 1};
  struct Case {
    const char* name;
    void (*use)(IDirectDrawSurface7* surface, IDirectDrawSurface7* other);
  };
  const Case cases[] = {
      {"filled in part",
       [](IDirectDrawSurface7* s, IDirectDrawSurface7*) {
         const RECT r{1, 0, 2, 1};
         ASSERT_EQ(Fill(s, &r, 0x00ABCDEF), DD_OK);
       }},
      {"copied from",
       [](IDirectDrawSurface7* s, IDirectDrawSurface7* other) {
         // The copy out must carry the waiting colour, and the copy back brings the same picture
         // home, so the expected pixels stay the plain colour.
         ASSERT_EQ(other->BltFast(0, 0, s, nullptr, 0), DD_OK);
         ASSERT_EQ(s->BltFast(0, 0, other, nullptr, 0), DD_OK);
       }},
      {"locked",
       [](IDirectDrawSurface7* s, IDirectDrawSurface7*) {
         DDSURFACEDESC2 desc;
         desc.dwSize = 124;
         ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
         ASSERT_EQ(s->Unlock(nullptr), DD_OK);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ref<IDirectDrawSurface7> surface = Plain(3, 2);
    const Ref<IDirectDrawSurface7> other = Plain(3, 2);
    ASSERT_EQ(Fill(surface.get(), nullptr, 0x00777777), DD_OK);
    ASSERT_EQ(Fill(surface.get(), nullptr, colour), DD_OK);  // the later fill wins
    // Two whole fills have been made and there are still no bytes: the second merely replaces the
    // colour that is waiting.
    EXPECT_FALSE(HoldsBytes(surface.get()));
    c.use(surface.get(), other.get());
    EXPECT_TRUE(HoldsBytes(surface.get()));
    // Compares the addresses of the names, which works because `c` refers to an element of the
    // same array.
    const bool partFilled = c.name == cases[0].name;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(surface->Pixels().Get(x, y), partFilled && x == part.left && y == part.top ? 0x00ABCDEFu : colour)
            << x << "," << y;
  }
  // A fill of 0 is what new bytes hold.
  const Ref<IDirectDrawSurface7> zero = Plain(3, 2);
  ASSERT_EQ(Fill(zero.get(), nullptr, 0), DD_OK);
  EXPECT_FALSE(HoldsBytes(zero.get()));
  // Reading the pixel makes the bytes, so this has to come after the question whether the surface
  // holds them.
  EXPECT_EQ(zero->Pixels().Get(2, 1), 0u);
}

bool SharesBytes(IDirectDrawSurface7* surface) {
  const auto* own = dynamic_cast<const DDrawSurface*>(surface);
  return own && own->SharesBytes();
}

// Surfaces of one picture keep one copy of it until either is drawn on;
// reading one as a source keeps it shared.
TEST_F(DDrawTest, EqualPicturesShareTheirBytesUntilOneChanges) {
  const RECT corner{0, 0, 1, 1}, last{2, 1, 3, 2};
  // Fills one corner and not the whole surface: a whole fill would merely wait, and the picture
  // would have no bytes to share.
  const auto picture = [&](int w, int h, std::uint32_t value) {
    Ref<IDirectDrawSurface7> surface = Plain(w, h);
    EXPECT_EQ(Fill(surface.get(), &corner, value), DD_OK);
    return surface;
  };
  const Ref<IDirectDrawSurface7> first = picture(3, 2, 0x00123456), second = picture(3, 2, 0x00123456);
  const Ref<IDirectDrawSurface7> third = picture(3, 2, 0x00123456), locked = picture(3, 2, 0x00123456);
  // Four reasons to refuse: a different pixel, the same number of pixels in another shape, a
  // partner that has no bytes yet, and a partner that is locked and whose memory the caller may be
  // writing to.
  EXPECT_FALSE(second->SharePixelsWith(picture(3, 2, 0x00654321).get()));
  EXPECT_FALSE(second->SharePixelsWith(picture(2, 3, 0x00123456).get()));
  EXPECT_FALSE(second->SharePixelsWith(Plain(3, 2).get()));  // no bytes yet
  DDSURFACEDESC2 desc;
  desc.dwSize = 124;
  ASSERT_EQ(locked->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_FALSE(second->SharePixelsWith(locked.get()));
  ASSERT_EQ(locked->Unlock(nullptr), DD_OK);
  // A refused attempt must leave no trace of sharing.
  EXPECT_FALSE(SharesBytes(second.get()));

  ASSERT_TRUE(second->SharePixelsWith(first.get()));
  // Sharing with a surface that already shares joins the same group, so three surfaces now use one
  // copy.
  ASSERT_TRUE(third->SharePixelsWith(second.get()));
  const Ref<IDirectDrawSurface7> copy = Plain(3, 2);
  ASSERT_EQ(copy->BltFast(0, 0, second.get(), nullptr, 0), DD_OK);
  // Drawing on a member must give it bytes of its own first, or the change would show in the other
  // two, which go on sharing.
  ASSERT_EQ(Fill(first.get(), &last, 0x00ABCDEF), DD_OK);
  EXPECT_FALSE(SharesBytes(first.get()));
  EXPECT_TRUE(SharesBytes(second.get()) && SharesBytes(third.get()));
  // A whole fill replaces the picture, so the surface leaves the group without copying anything
  // and is back to a waiting colour with no bytes.
  ASSERT_EQ(Fill(third.get(), nullptr, 0x00777777), DD_OK);
  EXPECT_FALSE(HoldsBytes(third.get()));

  // The 3 x 2 picture as a list: index 0 is the corner, and index 5 = 1 * 3 + 2 is the pixel (2,
  // 1) that was later drawn on the first surface.
  std::vector<std::uint32_t> picked(6, 0);
  picked[0] = 0x00123456;
  EXPECT_EQ(AllPixels(second.get()), picked);
  EXPECT_EQ(AllPixels(copy.get()), picked);
  picked[5] = 0x00ABCDEF;
  EXPECT_EQ(AllPixels(first.get()), picked);
  EXPECT_EQ(AllPixels(third.get()), std::vector<std::uint32_t>(6, 0x00777777));
}

bool PacksBytes(IDirectDrawSurface7* surface) {
  // Answers false for a surface of another class, like the two helpers above.
  const auto* own = dynamic_cast<const DDrawSurface*>(surface);
  return own && own->PacksBytes();
}

// `count` pixels cycling through `colours` values, the X byte set.
std::vector<std::uint32_t> Picture(int count, int colours, std::uint32_t base) {
  std::vector<std::uint32_t> values;
  // The colour number goes in from bit 8 upwards, so the base must be clear there or colours would
  // merge. With 3 colours and base 0x00F00000, pixel 1 becomes 0x00F00100 and pixel 3 is the base
  // again. Number 256 reaches bit 16.
  for (int i = 0; i < count; ++i) values.push_back(base | static_cast<std::uint32_t>(i % colours) << 8);
  return values;
}

// Writes a picture through the surface's device context, as pictures load.
void DrawThroughDC(IDirectDrawSurface7* surface, int colours, std::uint32_t base) {
  HDC dc = nullptr;
  ASSERT_EQ(surface->GetDC(&dc), DD_OK);
  // The context gives direct access to the pixels, and this reference is used only while the
  // context is held.
  RasterSurface& pixels = *dc->surface;
  const std::vector<std::uint32_t> values = Picture(pixels.width * pixels.height, colours, base);
  for (std::size_t i = 0; i < values.size(); ++i)
    pixels.Set(static_cast<int>(i) % pixels.width, static_cast<int>(i) / pixels.width, values[i]);
  // The tests look for the packing right after this release, so the surface must have settled on
  // it by the time the call returns.
  ASSERT_EQ(surface->ReleaseDC(dc), DD_OK);
}

// A picture written through the first device context of a surface keeps
// its pixels as indexes into no more than 256 colours until it is next
// used; whatever uses it then finds the pixels written.
TEST_F(DDrawTest, APictureOfFewColoursIsPackedUntilItIsUsed) {
  // 17 * 16 = 272 pixels, so the largest case can really show its 257 colours.
  constexpr int kWidth = 17, kHeight = 16;  // room for 257 colours
  constexpr std::uint32_t kBase = 0xAB000011;
  struct Case {
    const char* name;
    int colours;
    bool packed;
  };
  // The limit is what a one-byte index can tell apart: 256 colours still fit and the next one does
  // not.
  const Case cases[] = {{"one colour", 1, true}, {"256 colours", 256, true}, {"257 colours", 257, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ref<IDirectDrawSurface7> picture = Plain(kWidth, kHeight), copy = Plain(kWidth, kHeight);
    ASSERT_EQ(Fill(picture.get(), nullptr, 0x00777777), DD_OK);  // as a new surface is cleared
    DrawThroughDC(picture.get(), c.colours, kBase);
    EXPECT_EQ(PacksBytes(picture.get()), c.packed);
    // A packed picture counts as held. False is for a surface that has nothing but a colour
    // waiting.
    EXPECT_TRUE(HoldsBytes(picture.get()));
    // Copying the whole picture is a use that unpacks it, and for the 257 colours there was
    // nothing to unpack. The copy and the source must both equal what was written, X byte
    // included.
    ASSERT_EQ(copy->BltFast(0, 0, picture.get(), nullptr, 0), DD_OK);
    EXPECT_FALSE(PacksBytes(picture.get()));
    const std::vector<std::uint32_t> written = Picture(kWidth * kHeight, c.colours, kBase);
    EXPECT_EQ(AllPixels(copy.get()), written);
    EXPECT_EQ(AllPixels(picture.get()), written);

    // Drawn on since, it is packed again when asked, but never while locked.
    DDSURFACEDESC2 desc;
    desc.dwSize = 124;
    ASSERT_EQ(picture->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_FALSE(picture->PackPixels());
    ASSERT_EQ(picture->Unlock(nullptr), DD_OK);
    // PackPixels reports whether the surface ended up packed. The picture has not changed, so the
    // answer is the same as after the first context.
    EXPECT_EQ(picture->PackPixels(), c.packed);
    EXPECT_EQ(PacksBytes(picture.get()), c.packed);
    EXPECT_EQ(AllPixels(picture.get()), written);
  }
}

// Two loads of one picture share its packing, and once read its bytes.
TEST_F(DDrawTest, EqualPackedPicturesShareThePackingAndThenTheBytes) {
  const auto load = [&](std::uint32_t base) {
    Ref<IDirectDrawSurface7> surface = Plain(4, 2);
    DrawThroughDC(surface.get(), 3, base);
    return surface;
  };
  // The third picture has the same pattern of indexes as the others and differs in its colours
  // alone, so comparing the indexes would not be enough to refuse it.
  const Ref<IDirectDrawSurface7> first = load(0x00F00000), second = load(0x00F00000), other = load(0x00E00000);
  EXPECT_FALSE(second->SharePixelsWith(other.get()));
  ASSERT_TRUE(second->SharePixelsWith(first.get()));
  EXPECT_TRUE(PacksBytes(first.get()) && PacksBytes(second.get()));
  const Ref<IDirectDrawSurface7> copy = Plain(4, 2);
  // Both are read whole. The first read makes the bytes, and the second must find and use those
  // instead of making its own, which the sharing check below confirms.
  ASSERT_EQ(copy->BltFast(0, 0, first.get(), nullptr, 0), DD_OK);
  ASSERT_EQ(copy->BltFast(0, 0, second.get(), nullptr, 0), DD_OK);
  EXPECT_TRUE(SharesBytes(first.get()) && SharesBytes(second.get()));
  EXPECT_EQ(AllPixels(second.get()), Picture(8, 3, 0x00F00000));
  EXPECT_EQ(AllPixels(copy.get()), Picture(8, 3, 0x00F00000));
}

// What happens to a packed picture next: another context draws on its
// pixels and packs nothing; a whole fill or a restore replaces them.
TEST_F(DDrawTest, APackedPictureGivesWayToWhatComesNext) {
  struct Case {
    const char* name;
    void (*next)(IDirectDrawSurface7* surface);
    std::uint32_t expected;  // at (1, 0) afterwards
  };
  // The expected values follow from the change: with two colours, pixel 1 of the new picture is
  // 0x00C00000 | 1 << 8, the fill puts its colour everywhere, and a restored surface starts from
  // zero.
  const Case cases[] = {
      {"second context", [](IDirectDrawSurface7* s) { DrawThroughDC(s, 2, 0x00C00000); }, 0x00C00100},
      {"whole fill", [](IDirectDrawSurface7* s) { ASSERT_EQ(Fill(s, nullptr, 0x00345678), DD_OK); }, 0x00345678},
      {"lost and restored",
       [](IDirectDrawSurface7* s) {
         DDrawTestLoseSurfaces();
         ASSERT_EQ(s->Restore(), DD_OK);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Video memory, because a system memory surface is not lost and the last case would then have
    // nothing to restore.
    const Ref<IDirectDrawSurface7> picture = Plain(4, 2, DDSCAPS_VIDEOMEMORY);
    DrawThroughDC(picture.get(), 3, 0x00F00000);
    ASSERT_TRUE(PacksBytes(picture.get()));
    c.next(picture.get());
    EXPECT_FALSE(PacksBytes(picture.get()));
    EXPECT_EQ(picture->Pixels().Get(1, 0), c.expected);
  }
}

// An 8-bit picture of `width` x `height` whose indexes run through the
// palette; the palette's colours repeat (entries 4 apart are alike) and
// some entries are never used.
DIBSECTION_DATA IndexedPicture(int width, int height, bool bottomUp) {
  DIBSECTION_DATA image;
  image.width = width;
  image.height = height;
  image.bitCount = 8;
  image.bottomUp = bottomUp;
  // DIB rows are padded to a multiple of four bytes: a width of 5 gives a stride of 8, and a width
  // of 8 needs no padding.
  image.stride = (width + 3) / 4 * 4;
  // 0xEE is 238, while the indexes written below stay under 200, so padding taken for pixels
  // stands apart from real indexes.
  image.bits.assign(static_cast<std::size_t>(image.stride) * height, 0xEE);  // the padding too
  image.colors.resize(256);
  // RGBQUAD lists blue first. Blue depends on i % 4 and green on i / 64, so the 256 entries hold
  // just 16 colours: entries 1 and 5 are both blue 60 and green 0. A packing by colour therefore
  // has to merge indexes that differ in the picture.
  for (int i = 0; i < 256; ++i)
    image.colors[i] = RGBQUAD{static_cast<BYTE>(i % 4 * 60), static_cast<BYTE>(i / 64 * 70), 9, 0};
  // Rows are written in memory order, and bottomUp decides whether the first of them is the top or
  // the bottom of the picture.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.bits[static_cast<std::size_t>(y) * image.stride + x] = static_cast<std::uint8_t>((x * 7 + y * 13) % 200);
  return image;
}

// A fresh surface takes an 8-bit picture as the pixels and the packing that
// copying it through the surface's first context leaves; any other surface
// or picture is refused and left as it was.
TEST_F(DDrawTest, AFreshSurfaceTakesAnEightBitPictureAsItsPacking) {
  for (const bool bottomUp : {true, false}) {
    SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
    DIBSECTION_DATA image = IndexedPicture(5, 3, bottomUp);
    const Ref<IDirectDrawSurface7> taken = Plain(5, 3), copied = Plain(5, 3);
    ASSERT_EQ(Fill(taken.get(), nullptr, 0x00777777), DD_OK);  // as a new surface is cleared
    ASSERT_EQ(Fill(copied.get(), nullptr, 0x00777777), DD_OK);
    // One surface takes the picture directly, while the other gets it through a context and
    // BitBlt, which serves as the reference. The whole fill before it leaves the surface fresh.
    ASSERT_TRUE(taken->PackPicture(image, 0, 0));
    HDC dc = nullptr, memory = CreateCompatibleDC(nullptr);
    ASSERT_EQ(copied->GetDC(&dc), DD_OK);
    // The bitmap that was selected before is put back before the context is deleted, as GDI asks.
    const HBITMAP previous = SelectObject(memory, &image);
    ASSERT_TRUE(BitBlt(dc, 0, 0, 5, 3, memory, 0, 0, SRCCOPY));
    SelectObject(memory, previous);
    DeleteDC(memory);
    ASSERT_EQ(copied->ReleaseDC(dc), DD_OK);
    // The packing is checked before the pixels are read, since reading them may unpack the
    // surface.
    EXPECT_TRUE(PacksBytes(taken.get()));
    EXPECT_TRUE(PacksBytes(copied.get()));
    EXPECT_EQ(AllPixels(taken.get()), AllPixels(copied.get()));
    EXPECT_FALSE(taken->PackPicture(image, 0, 0)) << "no longer fresh";
  }
  DIBSECTION_DATA image = IndexedPicture(4, 2, true);
  // Differs from the accepted picture in its bit depth alone.
  DIBSECTION_DATA fourBits = image;
  fourBits.bitCount = 4;
  // Each of the three breaks one condition: it has already had a context, its height differs from
  // the picture's, or it is locked during the attempt. That a context was opened and closed
  // without drawing is enough to refuse.
  const Ref<IDirectDrawSurface7> hadContext = Plain(4, 2), otherSize = Plain(4, 3), locked = Plain(4, 2);
  HDC dc = nullptr;
  ASSERT_EQ(hadContext->GetDC(&dc), DD_OK);
  ASSERT_EQ(hadContext->ReleaseDC(dc), DD_OK);
  DDSURFACEDESC2 desc{};
  ASSERT_EQ(locked->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_FALSE(hadContext->PackPicture(image, 0, 0));
  EXPECT_FALSE(otherSize->PackPicture(image, 0, 0));
  EXPECT_FALSE(locked->PackPicture(image, 0, 0));
  EXPECT_FALSE(Plain(4, 2)->PackPicture(fourBits, 0, 0));
  ASSERT_EQ(locked->Unlock(nullptr), DD_OK);
  // A refusal must not leave part of the picture behind, so both still hold the zeros of a new
  // surface.
  EXPECT_EQ(AllPixels(hadContext.get()), std::vector<std::uint32_t>(8, 0));
  EXPECT_EQ(AllPixels(otherSize.get()), std::vector<std::uint32_t>(12, 0));
}

// A picture of cells mirrored along x, y or both is taken as the packing
// that stretching each cell over itself through the first context leaves
// (the loader's copy of a mirrored sheet); cells that do not fit the picture
// whole are refused, for the copy to keep what lies beside them.
TEST_F(DDrawTest, AFreshSurfaceTakesAPictureOfMirroredCellsAsItsPacking) {
  constexpr int kWidth = 8, kHeight = 6;
  // The size of one mirrored cell. A 0 means no mirroring along that axis.
  struct Case {
    int mirrorWidth, mirrorHeight;
  };
  // Cells mirrored along x, along y and along both, and last the whole picture as one cell. The
  // sizes divide 8 and 6 evenly.
  for (const Case c : {Case{2, 0}, Case{0, 3}, Case{4, 2}, Case{kWidth, kHeight}}) {
    for (const bool bottomUp : {true, false}) {
      SCOPED_TRACE(::testing::Message() << c.mirrorWidth << " x " << c.mirrorHeight << (bottomUp ? ", bottom-up" : ""));
      DIBSECTION_DATA image = IndexedPicture(kWidth, kHeight, bottomUp);
      const Ref<IDirectDrawSurface7> taken = Plain(kWidth, kHeight), copied = Plain(kWidth, kHeight);
      ASSERT_TRUE(taken->PackPicture(image, c.mirrorWidth, c.mirrorHeight));
      HDC dc = nullptr, memory = CreateCompatibleDC(nullptr);
      ASSERT_EQ(copied->GetDC(&dc), DD_OK);
      const HBITMAP previous = SelectObject(memory, &image);
      // Along an axis that is not mirrored, one cell spans the whole picture, so the loops below
      // take a single step there.
      const int cellWidth = c.mirrorWidth ? c.mirrorWidth : kWidth;
      const int cellHeight = c.mirrorHeight ? c.mirrorHeight : kHeight;
      // A negative extent mirrors, and the destination then starts at the far pixel of the cell.
      // For a cell of width 2 at column 4, the copy starts at 5 with width -2, so source columns 4
      // and 5 land on 5 and 4.
      for (int cy = 0; cy < kHeight; cy += cellHeight)
        for (int cx = 0; cx < kWidth; cx += cellWidth)
          ASSERT_TRUE(StretchBlt(dc, c.mirrorWidth ? cx + cellWidth - 1 : cx, c.mirrorHeight ? cy + cellHeight - 1 : cy,
                                 c.mirrorWidth ? -cellWidth : cellWidth, c.mirrorHeight ? -cellHeight : cellHeight,
                                 memory, cx, cy, cellWidth, cellHeight, SRCCOPY));
      SelectObject(memory, previous);
      DeleteDC(memory);
      ASSERT_EQ(copied->ReleaseDC(dc), DD_OK);
      ASSERT_TRUE(PacksBytes(taken.get()));
      ASSERT_TRUE(PacksBytes(copied.get()));
      // Both are still packed here, so this compares the packings themselves, which the pixel
      // comparison below could not tell apart. Reading the pixels first would spoil the check.
      EXPECT_TRUE(taken->SharePixelsWith(copied.get())) << "the packings differ";
      EXPECT_EQ(AllPixels(taken.get()), AllPixels(copied.get()));
    }
  }
  const DIBSECTION_DATA image = IndexedPicture(kWidth, kHeight, true);
  // Cells of 3 leave 2 of the 8 columns over, cells of 4 leave 2 of the 6 rows, a negative size is
  // no cell, and 9 columns are wider than the picture.
  for (const Case c : {Case{3, 0}, Case{0, 4}, Case{-2, 0}, Case{kWidth + 1, 0}}) {
    const Ref<IDirectDrawSurface7> refused = Plain(kWidth, kHeight);
    EXPECT_FALSE(refused->PackPicture(image, c.mirrorWidth, c.mirrorHeight))
        << c.mirrorWidth << " x " << c.mirrorHeight;
    EXPECT_FALSE(PacksBytes(refused.get()));
  }
}

// A copy of a part of a packed picture, plain or keyed, gives the pixels its
// unpacked bytes give and leaves it packed; the key compares all 32 bits.
// A copy of half of it or more unpacks it, as does drawing on it; once a
// surface sharing the packing is read whole, the others read its bytes.
TEST_F(DDrawTest, PartsOfAPackedPictureAreCopiedFromItsPacking) {
  constexpr int kWidth = 8, kHeight = 6;
  constexpr std::uint32_t kBase = 0xAB000011;
  using Copy = HRESULT (*)(IDirectDrawSurface7 * target, IDirectDrawSurface7 * source);
  // A cell of two rows, plain or keyed.
  const Copy cellPlain = [](IDirectDrawSurface7* t, IDirectDrawSurface7* s) {
    const RECT from{1, 1, 7, 3};
    return t->BltFast(2, 3, s, &from, DDBLTFAST_NOCOLORKEY);
  };
  const Copy cellKeyed = [](IDirectDrawSurface7* t, IDirectDrawSurface7* s) {
    const RECT from{1, 1, 7, 3};
    return t->BltFast(2, 3, s, &from, DDBLTFAST_SRCCOLORKEY);
  };
  struct Case {
    const char* name;
    std::uint32_t key;
    Copy copy;
    bool staysPacked;
  };
  // The colours of the picture are kBase with 0 to 4 in bits 8 and up, so 0x200 and 0x300 are real
  // colours in it. The key 0x00000211 matches 0xAB000211 in its low 24 bits alone, so nothing may
  // be skipped. The copy onto itself takes 5 * 4 = 20 of the 48 pixels, under half, and unpacks
  // because the surface is drawn on.
  const Case cases[] = {
      {"a cell, plain", kBase | 0x200, cellPlain, true},
      {"a cell, keyed", kBase | 0x200, cellKeyed, true},
      {"keyed, the key's X byte differs", 0x00000211, cellKeyed, true},
      {"the last row to a corner through Blt, keyed", kBase | 0x300,
       [](IDirectDrawSurface7* t, IDirectDrawSurface7* s) {
         const RECT from{3, 5, 8, 6}, to{3, 0, 8, 1};
         return t->Blt(&to, s, &from, DDBLT_KEYSRC, nullptr);
       },
       true},
      {"half of it, keyed", kBase | 0x200,
       [](IDirectDrawSurface7* t, IDirectDrawSurface7* s) {
         // Three of the six rows, 24 of the 48 pixels: exactly half is already enough to unpack.
         const RECT from{0, 3, 8, 6};
         return t->BltFast(0, 0, s, &from, DDBLTFAST_SRCCOLORKEY);
       },
       false},
      {"onto itself, overlapping, keyed", kBase | 0x200,
       [](IDirectDrawSurface7*, IDirectDrawSurface7* s) {
         const RECT from{0, 0, 5, 4};
         return s->BltFast(2, 1, s, &from, DDBLTFAST_SRCCOLORKEY);
       },
       false},
  };
  // The situation of the packed surface before the copy: alone, sharing its packing, or sharing
  // with one that has since been read whole, so that bytes for the picture already exist.
  enum class Sharing { None, Packing, BytesReadWhole };
  const std::vector<std::uint32_t> written = Picture(kWidth * kHeight, 5, kBase);
  const auto load = [&] {
    Ref<IDirectDrawSurface7> surface = Plain(kWidth, kHeight);
    DrawThroughDC(surface.get(), 5, kBase);
    return surface;
  };
  for (const Case& c : cases) {
    for (const Sharing sharing : {Sharing::None, Sharing::Packing, Sharing::BytesReadWhole}) {
      SCOPED_TRACE(::testing::Message() << c.name << ", sharing " << static_cast<int>(sharing));
      const Ref<IDirectDrawSurface7> packed = load(), other = load(), unpacked = Plain(kWidth, kHeight);
      // Written pixel by pixel and not through a device context, so this reference surface stays
      // unpacked.
      for (std::size_t i = 0; i < written.size(); ++i)
        unpacked->Pixels().Set(static_cast<int>(i) % kWidth, static_cast<int>(i) / kWidth, written[i]);
      if (sharing != Sharing::None) {
        ASSERT_TRUE(packed->SharePixelsWith(other.get()));
      }
      if (sharing == Sharing::BytesReadWhole) {
        // The target is a temporary, because the copy is made for its effect on `other`: it makes
        // the bytes that both can use.
        ASSERT_EQ(Plain(kWidth, kHeight)->BltFast(0, 0, other.get(), nullptr, 0), DD_OK);
      }
      // Holds in all three situations: reading the partner whole does not by itself change what
      // this surface reports. The change comes with its own next copy.
      ASSERT_TRUE(PacksBytes(packed.get()));
      const Ref<IDirectDrawSurface7> target = Plain(kWidth, kHeight), expected = Plain(kWidth, kHeight);
      // Both targets start from the same colour, which is neither in the picture nor a key, so
      // pixels that were skipped can be told from pixels that were copied.
      for (IDirectDrawSurface7* t : {target.get(), expected.get()}) {
        ASSERT_EQ(Fill(t, nullptr, 0x00777777), DD_OK);
      }
      SetKey(packed.get(), c.key);
      SetKey(unpacked.get(), c.key);
      ASSERT_EQ(c.copy(target.get(), packed.get()), DD_OK);
      ASSERT_EQ(c.copy(expected.get(), unpacked.get()), DD_OK);
      // A small copy leaves the packing in place, unless bytes were already there to be used. This
      // is asked before the comparisons, which read the pixels.
      EXPECT_EQ(PacksBytes(packed.get()), c.staysPacked && sharing != Sharing::BytesReadWhole);
      EXPECT_EQ(AllPixels(target.get()), AllPixels(expected.get()));
      EXPECT_EQ(AllPixels(packed.get()), AllPixels(unpacked.get()));
      // Whatever happened to the packed surface, even drawing on it, must not reach the partner it
      // shared with.
      EXPECT_EQ(AllPixels(other.get()), written);
    }
  }
}

// Cells of packed pictures with as many colours as each table of the wide
// copy holds, one more, and past them all (the copy a pixel at a time), plain
// and keyed, cut so that rows end inside an eight-pixel step: the pixels
// equal those the unpacked bytes give.
TEST_F(DDrawTest, PackedCellsCopyAsTheirBytesWhateverTheirColours) {
  // 64 * 8 = 512 pixels, enough to show 256 colours twice over.
  constexpr int kWidth = 64, kHeight = 8;
  constexpr std::uint32_t kBase = 0xAB000011;
  // Three rows of 37 are 111 of the 512 pixels, less than half, so the copy works from the
  // packing. It starts at an odd column and goes to column 3, so neither side begins on a multiple
  // of eight.
  const RECT cell{1, 2, 38, 5};  // 37 pixels a row: four steps and five
  for (const int colours : {1, 8, 9, 16, 17, 32, 33, 64, 65, 256}) {
    for (const DWORD flags : {DWORD{DDBLTFAST_NOCOLORKEY}, DWORD{DDBLTFAST_SRCCOLORKEY}}) {
      SCOPED_TRACE(::testing::Message() << colours << " colours, flags " << flags);
      const Ref<IDirectDrawSurface7> packed = Plain(kWidth, kHeight), unpacked = Plain(kWidth, kHeight);
      DrawThroughDC(packed.get(), colours, kBase);
      const std::vector<std::uint32_t> written = Picture(kWidth * kHeight, colours, kBase);
      for (std::size_t i = 0; i < written.size(); ++i)
        unpacked->Pixels().Set(static_cast<int>(i) % kWidth, static_cast<int>(i) / kWidth, written[i]);
      ASSERT_TRUE(PacksBytes(packed.get()));
      // A colour in every packing but the first, where none is the key.
      const std::uint32_t key = kBase | static_cast<std::uint32_t>(colours / 2) << 8;
      SetKey(packed.get(), key);
      SetKey(unpacked.get(), key);
      const Ref<IDirectDrawSurface7> target = Plain(kWidth, kHeight), expected = Plain(kWidth, kHeight);
      for (IDirectDrawSurface7* t : {target.get(), expected.get()}) {
        ASSERT_EQ(Fill(t, nullptr, 0x00777777), DD_OK);
      }
      ASSERT_EQ(target->BltFast(3, 1, packed.get(), &cell, flags), DD_OK);
      ASSERT_EQ(expected->BltFast(3, 1, unpacked.get(), &cell, flags), DD_OK);
      EXPECT_TRUE(PacksBytes(packed.get())) << "the cell was not copied from the packing";
      EXPECT_EQ(AllPixels(target.get()), AllPixels(expected.get()));
    }
  }
}

// Rows of the shown frame are 640 pixels apart with no padding. Before any frame is shown the list
// is empty, so its size or emptiness has to be checked first.
std::uint32_t FrameAt(int x, int y) { return DDrawTestLastShownFrame()[static_cast<std::size_t>(y) * 640 + x]; }

// A whole screen of distinct pixels (y << 10 | x), the X byte set.
void DrawGradient(IDirectDrawSurface7* surface) {
  // Ten bits hold x because 639 is below 1024, and y goes above them without reaching the X byte.
  // Pixel (319, 5) is 5 * 1024 + 319 = 5439. The X byte is set so that tests can see the screen
  // drop it.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) surface->Pixels().Set(x, y, 0xFF000000u | static_cast<std::uint32_t>(y << 10 | x));
}

TEST_F(DDrawTest, WindowPrimaryWithClipperShowsTheSourceWhateverTheDestination) {
  ASSERT_EQ(m_dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  const Ref<IDirectDrawSurface7> primary = Primary(false);
  IDirectDrawClipper* made = nullptr;
  ASSERT_EQ(m_dd->CreateClipper(0, &made, nullptr), DD_OK);
  const Ref<IDirectDrawClipper> clipper(made);
  // No real window stands behind this value; the test needs just a handle to pass.
  ASSERT_EQ(clipper->SetHWnd(0, reinterpret_cast<HWND>(0x1234)), DD_OK);
  const Ref<IDirectDrawSurface7> source = Plain(640, 480, 0);
  DrawGradient(source.get());

  // As large as the screen but moved by (200, 150), so it reaches past the right and bottom edges.
  // Without a clipper that is refused as on any surface, and nothing is shown.
  const RECT screen{200, 150, 840, 630};  // the client area in screen coordinates
  EXPECT_EQ(primary->Blt(&screen, source.get(), nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
  EXPECT_TRUE(DDrawTestLastShownFrame().empty());

  ASSERT_EQ(primary->SetClipper(clipper.get()), DD_OK);
  ASSERT_EQ(primary->Blt(&screen, source.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
  // Fatal, because FrameAt would read past the end of a shorter frame. The steps of 7 and 5 below
  // sample the frame, which is enough to reveal a shift or a stretch.
  ASSERT_EQ(DDrawTestLastShownFrame().size(), kFramePixels);
  for (int y = 0; y < 480; y += 7)
    for (int x = 0; x < 640; x += 5) ASSERT_EQ(FrameAt(x, y), static_cast<std::uint32_t>(y << 10 | x));

  // A quarter of the source fills the screen, so each source pixel covers two by two: the frame at
  // (x, y) is the source at (x / 2, y / 2).
  const RECT quarter{0, 0, 320, 240};
  ASSERT_EQ(primary->Blt(&screen, source.get(), &quarter, DDBLT_WAIT, nullptr), DD_OK);
  for (int y = 0; y < 480; y += 7)
    for (int x = 0; x < 640; x += 5) ASSERT_EQ(FrameAt(x, y), static_cast<std::uint32_t>((y / 2) << 10 | x / 2));
  // One column too wide. The clipper relaxes the rule for the destination and not for the source.
  const RECT outside{0, 0, 641, 480};
  EXPECT_EQ(primary->Blt(&screen, source.get(), &outside, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
}

// A window's screen given whole frames keeps no copy of them, yet reads as
// the frame on display and draws over it like any surface.
TEST_F(DDrawTest, WindowPrimaryHoldsTheShownFrameWhenReadOrDrawnOn) {
  ASSERT_EQ(m_dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  IDirectDrawClipper* made = nullptr;
  ASSERT_EQ(m_dd->CreateClipper(0, &made, nullptr), DD_OK);
  const Ref<IDirectDrawClipper> clipper(made);
  const Ref<IDirectDrawSurface7> source = Plain(640, 480, 0);
  // Two pixels, of which the left one is the key. Stretched over the screen they become a
  // transparent half and a solid half.
  const Ref<IDirectDrawSurface7> sprite = Plain(2, 1, 0);
  SetKey(sprite.get(), 0x00123456);
  sprite->Pixels().Set(0, 0, 0x00123456);
  sprite->Pixels().Set(1, 0, 0x00ABCDEF);

  // What happens to the screen before it is locked: frames were shown, a keyed blit was drawn over
  // them, or nothing was ever shown and it must read as zeros.
  enum class Then { Read, KeyedBlit, Nothing };
  for (const Then then : {Then::Read, Then::KeyedBlit, Then::Nothing}) {
    SCOPED_TRACE(static_cast<int>(then));
    const Ref<IDirectDrawSurface7> primary = Primary(false);
    ASSERT_EQ(primary->SetClipper(clipper.get()), DD_OK);
    if (then != Then::Nothing) {
      ASSERT_EQ(Fill(source.get(), nullptr, 0x00777777), DD_OK);  // a first frame the second replaces whole
      ASSERT_EQ(primary->Blt(nullptr, source.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
      DrawGradient(source.get());
      ASSERT_EQ(primary->Blt(nullptr, source.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    }
    // Stretched over the whole screen: the key leaves the left half as it was.
    if (then == Then::KeyedBlit) {
      // Column x samples x * 2 / 640, which is 0 up to 319 and 1 from 320 on. The left half must
      // show the frame already on display, although the screen was given it as a whole and keeps
      // no copy.
      ASSERT_EQ(primary->Blt(nullptr, sprite.get(), nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr), DD_OK);
      EXPECT_EQ(FrameAt(319, 5), static_cast<std::uint32_t>(5 << 10 | 319));
      EXPECT_EQ(FrameAt(320, 5), 0x00ABCDEFu);
    }
    DDSURFACEDESC2 desc;
    desc.dwSize = 124;
    ASSERT_EQ(primary->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    // The screen's X byte is not kept: the frame on display has none.
    for (int y = 0; y < 480; y += 7)
      for (int x = 0; x < 640; x += 5) {
        std::uint32_t expected = then == Then::Nothing ? 0u : static_cast<std::uint32_t>(y << 10 | x);
        if (then == Then::KeyedBlit && x >= 320) expected = 0x00ABCDEFu;
        std::uint32_t pixel;
        // The pitch counts bytes, so rows are stepped over on a byte pointer and the four bytes
        // are copied out, which needs no alignment.
        std::memcpy(&pixel, static_cast<const std::uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * 4, 4);
        ASSERT_EQ(pixel, expected) << x << "," << y;
      }
    ASSERT_EQ(primary->Unlock(nullptr), DD_OK);
  }
}

// Differs for each index, so a frame pixel tells which entry it came from: Entry(5) is red 5,
// green 250 and blue 2. The flags byte plays no part in the comparisons.
PALETTEENTRY Entry(int i) {
  return {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2), PC_RESERVED};
}
// Puts an entry in the order of shown frame pixels: Entry(5) gives 0x05FA02.
std::uint32_t Rgb(const PALETTEENTRY& e) {
  return static_cast<std::uint32_t>(e.peRed) << 16 | static_cast<std::uint32_t>(e.peGreen) << 8 | e.peBlue;
}

TEST_F(DDrawTest, EightBitFramesGoThroughThePaletteAsItIsWhenShown) {
  SetDepth(kDepths[0]);
  const Ref<IDirectDrawSurface7> primary = Primary(true);
  const Ref<IDirectDrawSurface7> back = BackBufferOf(primary.get());
  std::array<PALETTEENTRY, 256> entries;
  for (int i = 0; i < 256; ++i) entries[static_cast<std::size_t>(i)] = Entry(i);
  IDirectDrawPalette* made = nullptr;
  ASSERT_EQ(m_dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries.data(), &made, nullptr), DD_OK);
  const Ref<IDirectDrawPalette> palette(made);
  ASSERT_EQ(primary->SetPalette(palette.get()), DD_OK);

  const RECT left{0, 0, 320, 480};
  // The left half gets index 5 and the right half 200, so the edge between columns 319 and 320
  // shows both entries in one frame.
  ASSERT_EQ(Fill(back.get(), nullptr, 200), DD_OK);
  ASSERT_EQ(Fill(back.get(), &left, 5), DD_OK);
  EXPECT_TRUE(DDrawTestLastShownFrame().empty());  // drawing the back buffer shows nothing
  ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  ASSERT_EQ(DDrawTestLastShownFrame().size(), kFramePixels);
  EXPECT_EQ(FrameAt(0, 0), Rgb(Entry(5)));
  EXPECT_EQ(FrameAt(639, 479), Rgb(Entry(200)));

  const PALETTEENTRY changed{1, 2, 3, 0};
  // Changes one entry and draws nothing. The next flip must show the new colour on the left, so
  // indexes are translated when a frame is shown. It also relies on the back buffer still holding
  // its picture after the first flip.
  ASSERT_EQ(palette->SetEntries(0, 5, 1, &changed), DD_OK);
  ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  EXPECT_EQ(FrameAt(319, 100), 0x010203u);
  EXPECT_EQ(FrameAt(320, 100), Rgb(Entry(200)));

  // A blit whose destination is the screen shows the screen.
  ASSERT_EQ(primary->BltFast(0, 0, back.get(), nullptr, DDBLTFAST_WAIT), DD_OK);
  // Drawing on the primary shows at once, without a flip, and the right half keeps what the blit
  // before it put there.
  ASSERT_EQ(Fill(primary.get(), &left, 9), DD_OK);
  EXPECT_EQ(FrameAt(0, 0), Rgb(Entry(9)));
  EXPECT_EQ(FrameAt(400, 0), Rgb(Entry(200)));
}

TEST_F(DDrawTest, PaletteEntriesClampToTheEndAndRefuseBadStarts) {
  std::array<PALETTEENTRY, 256> entries{};
  IDirectDrawPalette* made = nullptr;
  ASSERT_EQ(m_dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries.data(), &made, nullptr), DD_OK);
  const Ref<IDirectDrawPalette> palette(made);
  std::array<PALETTEENTRY, 10> ten;
  for (int i = 0; i < 10; ++i) ten[static_cast<std::size_t>(i)] = Entry(100 + i);
  // Entries 250 to 255 take the first six values, Entry(100) to Entry(105); the other four fall
  // past the end and are ignored without an error.
  ASSERT_EQ(palette->SetEntries(0, 250, 10, ten.data()), DD_OK);
  std::array<PALETTEENTRY, 10> back;
  // A filler that the palette does not hold, so that slots GetEntries leaves alone can be
  // recognised.
  back.fill(PALETTEENTRY{7, 7, 7, 7});
  ASSERT_EQ(palette->GetEntries(0, 248, 10, back.data()), DD_OK);
  for (int i = 0; i < 10; ++i) {
    // Reading starts at 248: slots 0 and 1 are entries 248 and 249, still zero, slots 2 to 7 are
    // the six that were set, so slot 2 is Entry(98 + 2), and slots 8 and 9 lie past the end and
    // keep the filler.
    const PALETTEENTRY expected = i < 2 ? PALETTEENTRY{} : i < 8 ? Entry(98 + i) : PALETTEENTRY{7, 7, 7, 7};
    EXPECT_EQ(Rgb(back[static_cast<std::size_t>(i)]), Rgb(expected)) << i;
  }
  // The count is clamped but the start is not: 256 is one past the last entry and is an error.
  EXPECT_EQ(palette->SetEntries(0, 256, 1, ten.data()), DDERR_INVALIDPARAMS);
  EXPECT_EQ(palette->GetEntries(0, 256, 1, back.data()), DDERR_INVALIDPARAMS);
  EXPECT_EQ(m_dd->CreatePalette(0, entries.data(), &made, nullptr), DDERR_INVALIDPARAMS);
  // Only an indexed surface takes a palette.
  EXPECT_EQ(Plain(2, 2)->SetPalette(palette.get()), DDERR_INVALIDPIXELFORMAT);
}

// ---- memory ----

TEST_F(DDrawTest, VideoMemoryBudgetRefusesWhatDoesNotFit) {
  // Surfaces here are 10 * 10 pixels of 4 bytes, 400 bytes each, as no mode is set. Two fit in
  // 1000 and leave 200, too little for a third.
  DDrawTestSetVideoMemory(1000);
  Ref<IDirectDrawSurface7> first, second, third, system;
  ASSERT_EQ(TryPlain(10, 10, DDSCAPS_VIDEOMEMORY, first), DD_OK);  // 400 bytes
  ASSERT_EQ(TryPlain(10, 10, 0, second), DD_OK);                   // the driver's choice is video
  EXPECT_EQ(TryPlain(10, 10, DDSCAPS_VIDEOMEMORY, third), DDERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(third, nullptr);
  // When the choice is left to the driver, a full budget is still an error: the surface does not
  // fall back to system memory.
  EXPECT_EQ(TryPlain(10, 10, 0, third), DDERR_OUTOFVIDEOMEMORY);
  ASSERT_EQ(TryPlain(10, 10, DDSCAPS_SYSTEMMEMORY, system), DD_OK);
  EXPECT_TRUE(system->InSystemMemory());
  EXPECT_FALSE(second->InSystemMemory());
  const Ref<IDirectDrawSurface7> primary = Primary(true);  // the screen is not counted
  DWORD total = 0, free = 0;
  ASSERT_EQ(m_dd->GetAvailableVidMem(nullptr, &total, &free), DD_OK);
  EXPECT_EQ(total, 1000u);
  EXPECT_EQ(free, 200u);
  // Releasing the first surface gives its 400 bytes back, 200 + 400 = 600, and the size refused
  // before now fits.
  first.reset();
  ASSERT_EQ(m_dd->GetAvailableVidMem(nullptr, &total, &free), DD_OK);
  EXPECT_EQ(free, 600u);
  EXPECT_EQ(TryPlain(10, 10, DDSCAPS_VIDEOMEMORY, third), DD_OK);
}

TEST_F(DDrawTest, LostVideoSurfacesRefuseWorkUntilRestoredToZero) {
  const Ref<IDirectDrawSurface7> video = Plain(4, 4, DDSCAPS_VIDEOMEMORY);
  // The system memory surface is the control: it must stay usable and keep its colour through the
  // loss.
  const Ref<IDirectDrawSurface7> system = Plain(4, 4, DDSCAPS_SYSTEMMEMORY);
  const Ref<IDirectDrawSurface7> primary = Primary(true);
  const Ref<IDirectDrawSurface7> back = BackBufferOf(primary.get());
  ASSERT_EQ(Fill(video.get(), nullptr, 0x111111), DD_OK);
  ASSERT_EQ(Fill(system.get(), nullptr, 0x222222), DD_OK);
  ASSERT_EQ(Fill(back.get(), nullptr, 0x333333), DD_OK);
  DDrawTestLoseSurfaces();

  EXPECT_EQ(video->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(back->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(system->IsLost(), DD_OK);
  DDSURFACEDESC2 desc;
  HDC dc = nullptr;
  EXPECT_EQ(video->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(Fill(video.get(), nullptr, 1), DDERR_SURFACELOST);
  // A lost surface is refused as the target and as the source, for both kinds of blit, so a loss
  // on either side stops the copy.
  EXPECT_EQ(video->Blt(nullptr, system.get(), nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(system->Blt(nullptr, video.get(), nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(video->BltFast(0, 0, system.get(), nullptr, DDBLTFAST_WAIT), DDERR_SURFACELOST);
  EXPECT_EQ(system->BltFast(0, 0, video.get(), nullptr, DDBLTFAST_WAIT), DDERR_SURFACELOST);
  EXPECT_EQ(video->GetDC(&dc), DDERR_SURFACELOST);
  EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
  // The system surface was the target of two refused copies and must be unchanged.
  EXPECT_EQ(AllPixels(system.get()), std::vector<std::uint32_t>(16, 0x222222));

  // Restoring brings back the memory and not the picture: the fill from before the loss is gone,
  // and whoever restores has to draw again.
  ASSERT_EQ(video->Restore(), DD_OK);
  EXPECT_EQ(video->IsLost(), DD_OK);
  EXPECT_EQ(AllPixels(video.get()), std::vector<std::uint32_t>(16, 0));
  ASSERT_EQ(primary->Restore(), DD_OK);  // with its back buffer
  EXPECT_EQ(back->IsLost(), DD_OK);
  EXPECT_EQ(back->Pixels().Get(0, 0), 0u);
  EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);

  DDrawTestLoseSurfaces();
  // The reset also ends the loss: the surface counts as usable again without a Restore.
  DDrawTestReset();
  EXPECT_EQ(video->IsLost(), DD_OK);
}

TEST_F(DDrawTest, LockGivesTheRowsOfTheSurface) {
  // A 16-bit mode, so that a pixel is two bytes and the pitch in bytes differs from the pitch in
  // pixels.
  SetDepth(kDepths[1]);
  const Ref<IDirectDrawSurface7> surface = Plain(5, 3);
  DDSURFACEDESC2 desc;
  desc.dwSize = 124;
  ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  // This reference is kept and read again after the unlock, so the surface must go on using the
  // same pixel storage.
  RasterSurface& pixels = surface->Pixels();
  EXPECT_EQ(desc.dwSize, 124u);
  EXPECT_EQ(desc.dwWidth, 5u);
  EXPECT_EQ(desc.dwHeight, 3u);
  EXPECT_EQ(desc.lPitch, pixels.pitch * 2);
  EXPECT_EQ(desc.ddpfPixelFormat.dwRBitMask, 0xF800u);
  EXPECT_EQ(desc.lpSurface, pixels.bytes.data());
  auto* rows = static_cast<std::uint8_t*>(desc.lpSurface);
  // Pixel (4, 2) begins two pitches plus 4 * 2 bytes in. The low byte goes first, so 0x34 and 0x12
  // read back as 0x1234.
  rows[2 * desc.lPitch + 4 * 2] = 0x34;
  rows[2 * desc.lPitch + 4 * 2 + 1] = 0x12;  // little-endian words
  // Locks do not nest. The refused one adds nothing, so a single Unlock frees the surface and a
  // second one has nothing to undo.
  EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  EXPECT_EQ(Fill(surface.get(), nullptr, 1), DDERR_SURFACEBUSY);
  ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
  EXPECT_EQ(surface->Unlock(nullptr), DDERR_NOTLOCKED);
  EXPECT_EQ(pixels.Get(4, 2), 0x1234u);

  const RECT part{1, 2, 3, 3};
  ASSERT_EQ(surface->Lock(&part, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  // For a partial lock the pointer is at the rectangle's corner: row 2, one pixel or two bytes in.
  EXPECT_EQ(desc.lpSurface, pixels.Row(2) + 2);
  ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
  const RECT outside{3, 2, 6, 3};
  // The right edge of 6 passes the width of 5. The refused lock leaves the surface unlocked, which
  // the Unlock below shows.
  EXPECT_EQ(surface->Lock(&outside, &desc, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
  EXPECT_EQ(surface->Unlock(nullptr), DDERR_NOTLOCKED);
}

TEST_F(DDrawTest, DeviceContextDrawsOnTheSurfacePixels) {
  const Ref<IDirectDrawSurface7> surface = Plain(4, 4);
  HDC dc = nullptr, second = nullptr;
  ASSERT_EQ(surface->GetDC(&dc), DD_OK);
  ASSERT_NE(dc, nullptr);
  // The context works on the pixels of the surface itself and not on a copy that would have to be
  // written back.
  EXPECT_EQ(dc->surface, &surface->Pixels());
  EXPECT_EQ(surface->GetDC(&second), DDERR_DCALREADYCREATED);
  // A context that this surface did not hand out is refused, and the real one stays valid for the
  // release below.
  HDC__ foreign;
  EXPECT_EQ(surface->ReleaseDC(&foreign), DDERR_INVALIDPARAMS);
  ASSERT_EQ(surface->ReleaseDC(dc), DD_OK);
  EXPECT_EQ(surface->ReleaseDC(dc), DDERR_INVALIDPARAMS);
  ASSERT_EQ(surface->GetDC(&second), DD_OK);
  EXPECT_EQ(surface->ReleaseDC(second), DD_OK);
}

// ---- lifetimes ----

TEST_F(DDrawTest, ReleaseOfTheObjectCountsWhatItMadeAndChildrenOutliveIt) {
  const Ref<IDirectDrawSurface7> primary = Primary(true);
  Ref<IDirectDrawSurface7> back = BackBufferOf(primary.get());
  Ref<IDirectDrawSurface7> plain = Plain(2, 2);
  std::array<PALETTEENTRY, 256> entries{};
  IDirectDrawPalette* palette = nullptr;
  IDirectDrawClipper* clipper = nullptr;
  ASSERT_EQ(m_dd->CreatePalette(DDPCAPS_8BIT, entries.data(), &palette, nullptr), DD_OK);
  ASSERT_EQ(m_dd->CreateClipper(0, &clipper, nullptr), DD_OK);
  ASSERT_EQ(primary->SetClipper(clipper), DD_OK);
  // SetClipper took a reference of its own, so the test can give up its one. The raw pointer is
  // not used after this.
  EXPECT_EQ(clipper->Release(), 1u);  // the primary holds it

  // AddRef answers with the references held from outside, 1 + 1 = 2, while Release also counts the
  // living children: one reference left and five objects give 6.
  EXPECT_EQ(m_dd->AddRef(), 2u);
  // one reference + primary, back buffer, plain, palette, clipper
  EXPECT_EQ(m_dd->Release(), 6u);
  // Taking the pointer out of m_dd keeps TearDown from releasing it again. The last outside
  // reference goes, and the five children remain.
  EXPECT_EQ(m_dd.release()->Release(), 5u);

  // With the object released, its surfaces and the palette must still fill, copy and change
  // entries.
  ASSERT_EQ(Fill(plain.get(), nullptr, 0x00123456), DD_OK);
  ASSERT_EQ(back->BltFast(0, 0, plain.get(), nullptr, DDBLTFAST_WAIT), DD_OK);
  EXPECT_EQ(back->Pixels().Get(1, 1), 0x00123456u);
  ASSERT_EQ(palette->SetEntries(0, 0, 1, entries.data()), DD_OK);
  // The palette was not attached to a surface, so this reference is the last one, unlike the
  // clipper's.
  EXPECT_EQ(palette->Release(), 0u);
  EXPECT_EQ(back.release()->Release(), 1u);  // the primary keeps its back buffer
  EXPECT_EQ(plain.release()->Release(), 0u);
}

TEST_F(DDrawTest, AttachedBackBufferIsCountedAndGoesWithThePrimary) {
  Ref<IDirectDrawSurface7> primary = Primary(true);
  // Taken out of the Ref so that the test can count this reference by hand. It has to be released
  // below.
  IDirectDrawSurface7* back = BackBufferOf(primary.get()).release();
  DDSCAPS2 caps;
  caps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  // Starts as a valid pointer, so that the null written on failure can be seen.
  IDirectDrawSurface7* none = back;
  EXPECT_EQ(primary->GetAttachedSurface(&caps, &none), DDERR_NOTFOUND);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(back->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);
  EXPECT_EQ(back->AddRef(), 3u);  // ours, the primary's, this one
  EXPECT_EQ(back->Release(), 2u);
  // Gives up the test's own reference; from here on the primary alone keeps the back buffer, and
  // the raw pointer is not used again.
  EXPECT_EQ(back->Release(), 1u);  // the primary's is left
  EXPECT_EQ(Primary(false)->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);
  primary.reset();  // takes the back buffer with it
  // Release includes living children in its answer, so the 1 on the next line proves that neither
  // the primary nor its back buffer is left.
  EXPECT_EQ(m_dd->AddRef(), 2u);
  EXPECT_EQ(m_dd->Release(), 1u);
}

}  // namespace
