// The rasterizer's full-screen passes on a 640 x 480 A8R8G8B8 target: the
// opaque copy, keyed and translucent 32 x 32 sprites over the whole screen,
// a translucent pass, a translucent picture, and a fill, beside memcpy of
// the same bytes; the keyed sprites and the translucent passes also on
// R5G6B5. Figures are pixels per second.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/raster/raster.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kSprite = 32;

using Quad = std::array<RasterVertex, 4>;

Quad BlitQuad(int x, int y, int w, int h, int tw, int th, std::uint32_t diffuse) {
  const float l = static_cast<float>(x) - 0.5f, t = static_cast<float>(y) - 0.5f;
  const float r = static_cast<float>(x + w) - 0.5f, b = static_cast<float>(y + h) - 0.5f;
  const float u = static_cast<float>(w) / static_cast<float>(tw), v = static_cast<float>(h) / static_cast<float>(th);
  return {RasterVertex{l, t, 0, 1, diffuse, 0, 0}, RasterVertex{l, b, 0, 1, diffuse, 0, v},
          RasterVertex{r, t, 0, 1, diffuse, u, 0}, RasterVertex{r, b, 0, 1, diffuse, u, v}};
}

RasterSurface Picture(int w, int h) {
  RasterSurface s(w, h, RasterFormat::A8R8G8B8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.Set(x, y, 0xFF000000u | static_cast<std::uint32_t>(x * 7 + y * 13) * 0x010305u);
  return s;
}

// A sprite with a transparent frame around an opaque disc, as keyed
// bitmaps load: texels outside are ARGB 0.
RasterSurface Sprite() {
  RasterSurface s = Picture(kSprite, kSprite);
  for (int y = 0; y < kSprite; ++y)
    for (int x = 0; x < kSprite; ++x) {
      const int dx = x - kSprite / 2, dy = y - kSprite / 2;
      if (dx * dx + dy * dy > 14 * 14) s.Set(x, y, 0);
    }
  return s;
}

RasterStage BlitStage(std::uint32_t alphaOp, bool blend) {
  RasterStage s;
  s.colorOp = kTexOpModulate;
  s.colorArg1 = kTexArgTexture;
  s.colorArg2 = kTexArgDiffuse;
  s.alphaOp = alphaOp;
  s.alphaArg1 = kTexArgTexture;
  s.alphaArg2 = kTexArgDiffuse;
  s.alphaBlend = blend;
  return s;
}

void Count(benchmark::State& state, std::int64_t pixelsPerPass) {
  state.SetItemsProcessed(state.iterations() * pixelsPerPass);
}

// The baseline the quad passes are weighed against: the same 640 x 480 x 4
// bytes moved by memcpy.
void BM_MemcpyBaseline(benchmark::State& state) {
  const std::vector<std::uint8_t> source(std::size_t{kWidth} * kHeight * 4, 0x5A);
  std::vector<std::uint8_t> target(source.size());
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  }
  Count(state, kWidth * kHeight);
}
BENCHMARK(BM_MemcpyBaseline);

// The end-of-frame copy: alpha op DISABLE with opaque white.
void BM_OpaqueCopyQuad(benchmark::State& state) {
  RasterSurface target(kWidth, kHeight, RasterFormat::A8R8G8B8);
  const RasterSurface source = Picture(kWidth, kHeight);
  const Quad q = BlitQuad(0, 0, kWidth, kHeight, kWidth, kHeight, 0xFFFFFFFFu);
  const RasterStage stage = BlitStage(kTexOpDisable, true);
  for (auto _ : state) RasterDrawQuad(target, &source, q.data(), stage);
  Count(state, kWidth * kHeight);
}
BENCHMARK(BM_OpaqueCopyQuad);

// Same format without blending: rows are copied whole.
void BM_RowCopyQuad(benchmark::State& state) {
  RasterSurface target(kWidth, kHeight, RasterFormat::A8R8G8B8);
  const RasterSurface source = Picture(kWidth, kHeight);
  const Quad q = BlitQuad(0, 0, kWidth, kHeight, kWidth, kHeight, 0xFFFFFFFFu);
  const RasterStage stage = BlitStage(kTexOpSelectArg1, false);
  for (auto _ : state) RasterDrawQuad(target, &source, q.data(), stage);
  Count(state, kWidth * kHeight);
}
BENCHMARK(BM_RowCopyQuad);

// The same picture in another format, through ARGB.
RasterSurface Converted(const RasterSurface& s, RasterFormat f) {
  RasterSurface out(s.width, s.height, f);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) out.Set(x, y, RasterFromArgb(f, RasterToArgb(s.format, s.Get(x, y))));
  return out;
}

// 20 x 15 keyed sprites: alpha 0 skips, alpha 255 copies (or, with the
// alpha modulated by a translucent diffuse, blends at that one alpha).
void KeyedSprites(benchmark::State& state, RasterFormat targetFormat, RasterFormat spriteFormat,
                  std::uint32_t alphaOp = kTexOpSelectArg1, std::uint32_t diffuse = 0xFFFFFFFFu) {
  RasterSurface target = Converted(Picture(kWidth, kHeight), targetFormat);
  const RasterSurface sprite = Converted(Sprite(), spriteFormat);
  const RasterStage stage = BlitStage(alphaOp, true);
  for (auto _ : state)
    for (int y = 0; y < kHeight; y += kSprite)
      for (int x = 0; x < kWidth; x += kSprite) {
        const Quad q = BlitQuad(x, y, kSprite, kSprite, kSprite, kSprite, diffuse);
        RasterDrawQuad(target, &sprite, q.data(), stage);
      }
  Count(state, kWidth * kHeight);
}
void BM_KeyedSpriteQuads(benchmark::State& state) {
  KeyedSprites(state, RasterFormat::A8R8G8B8, RasterFormat::A8R8G8B8);
}
BENCHMARK(BM_KeyedSpriteQuads);
// The 16-bit back end's pair: 1-bit-alpha sprites onto R5G6B5.
void BM_KeyedSpriteQuads16(benchmark::State& state) {
  KeyedSprites(state, RasterFormat::R5G6B5, RasterFormat::A1R5G5B5);
}
BENCHMARK(BM_KeyedSpriteQuads16);
// The translucent sprite: rows of 32 texels, shorter than the widest lanes'
// runs, at one alpha.
void BM_TranslucentSpriteQuads(benchmark::State& state) {
  KeyedSprites(state, RasterFormat::A8R8G8B8, RasterFormat::A8R8G8B8, kTexOpModulate, 0x80FFFFFFu);
}
BENCHMARK(BM_TranslucentSpriteQuads);

// A half-translucent black pass (the fade quad): every pixel blends.
void Translucent(benchmark::State& state, RasterFormat format) {
  RasterSurface target = Converted(Picture(kWidth, kHeight), format);
  const Quad q = BlitQuad(0, 0, kWidth, kHeight, kWidth, kHeight, 0x80000000u);
  RasterStage stage = BlitStage(kTexOpSelectArg2, true);
  stage.colorOp = kTexOpSelectArg2;
  for (auto _ : state) RasterDrawQuad(target, nullptr, q.data(), stage);
  Count(state, kWidth * kHeight);
}
void BM_TranslucentQuad(benchmark::State& state) { Translucent(state, RasterFormat::A8R8G8B8); }
BENCHMARK(BM_TranslucentQuad);
void BM_TranslucentQuad16(benchmark::State& state) { Translucent(state, RasterFormat::R5G6B5); }
BENCHMARK(BM_TranslucentQuad16);

// A half-translucent picture (modulated alpha, the translucent sprite's
// state): its alpha through the combiner, every pixel blended.
void TranslucentTexture(benchmark::State& state, RasterFormat targetFormat, RasterFormat pictureFormat) {
  RasterSurface target = Converted(Picture(kWidth, kHeight), targetFormat);
  const RasterSurface source = Converted(Picture(kWidth, kHeight), pictureFormat);
  const Quad q = BlitQuad(0, 0, kWidth, kHeight, kWidth, kHeight, 0x80FFFFFFu);
  const RasterStage stage = BlitStage(kTexOpModulate, true);
  for (auto _ : state) RasterDrawQuad(target, &source, q.data(), stage);
  Count(state, kWidth * kHeight);
}
void BM_TranslucentTextureQuad(benchmark::State& state) {
  TranslucentTexture(state, RasterFormat::A8R8G8B8, RasterFormat::A8R8G8B8);
}
BENCHMARK(BM_TranslucentTextureQuad);
// The 16-bit back end's pair.
void BM_TranslucentTextureQuad16(benchmark::State& state) {
  TranslucentTexture(state, RasterFormat::R5G6B5, RasterFormat::A1R5G5B5);
}
BENCHMARK(BM_TranslucentTextureQuad16);

void BM_Fill(benchmark::State& state) {
  RasterSurface target(kWidth, kHeight, RasterFormat::A8R8G8B8);
  for (auto _ : state) RasterFill(target, RasterRect{0, 0, kWidth, kHeight}, 0xFF204060u);
  Count(state, kWidth * kHeight);
}
BENCHMARK(BM_Fill);

}  // namespace
