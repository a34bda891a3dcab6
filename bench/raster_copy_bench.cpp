// The surface copies and the picture conversion on 640 x 480, fast path and
// per-pixel reference, in every pixel size: full-screen copies, keyed ones
// (a checkerboard of 16 x 16 transparent cells, as sprites have runs, and
// random speckles, which have none), a 1:2 stretch, fills, and the
// conversion for presenting. BM_SurfaceCopyMemcpy moves the same bytes with
// memcpy: the baseline each figure is read against.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/raster/raster.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr RasterFormat kFormats[] = {RasterFormat::I8, RasterFormat::R5G6B5, RasterFormat::X8R8G8B8};
constexpr std::uint32_t kKey = 0;

RasterFormat FormatOf(const benchmark::State& state) { return kFormats[state.range(0)]; }

RasterSurface Checkerboard(RasterFormat f) {
  RasterSurface s(kWidth, kHeight, f);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      s.Set(x, y, (x / 16 + y / 16) % 2 ? kKey : static_cast<std::uint32_t>(x * 7 + y * 13 + 1) * 0x01010301u);
  return s;
}

// A third of the pixels transparent at random: no runs to predict.
RasterSurface Speckled(RasterFormat f) {
  RasterSurface s(kWidth, kHeight, f);
  std::uint32_t state = 1;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      state = state * 1664525u + 1013904223u;
      s.Set(x, y, (state >> 20) % 3 == 0 ? kKey : (state >> 8) | 1u);
    }
  return s;
}

void Label(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * RasterBytesPerPixel(FormatOf(state)));
  static const char* const kNames[] = {"8 bit", "16 bit", "32 bit"};
  state.SetLabel(kNames[state.range(0)]);
}

using CopyFn = void (*)(RasterSurface&, int, int, const RasterSurface&, RasterRect, bool, std::uint32_t);

// Argument 1: 0 unkeyed, 1 keyed checkerboard, 2 keyed speckles; argument
// 2: 0 fast, 1 reference.
void BM_SurfaceCopy(benchmark::State& state) {
  const RasterSurface source = state.range(1) == 2 ? Speckled(FormatOf(state)) : Checkerboard(FormatOf(state));
  RasterSurface target(kWidth, kHeight, FormatOf(state));
  const CopyFn copy = state.range(2) ? RasterCopyReference : RasterCopy;
  for (auto _ : state) {
    copy(target, 0, 0, source, {0, 0, kWidth, kHeight}, state.range(1) != 0, kKey);
    benchmark::ClobberMemory();
  }
  Label(state);
}
BENCHMARK(BM_SurfaceCopy)->ArgsProduct({{0, 1, 2}, {0, 1, 2}, {0, 1}});

using StretchFn = void (*)(RasterSurface&, RasterRect, const RasterSurface&, RasterRect, bool, std::uint32_t);

void BM_SurfaceStretch(benchmark::State& state) {
  const RasterSurface source = Checkerboard(FormatOf(state));
  RasterSurface target(kWidth, kHeight, FormatOf(state));
  const StretchFn stretch = state.range(2) ? RasterStretchReference : RasterStretch;
  for (auto _ : state) {
    stretch(target, {0, 0, kWidth, kHeight}, source, {0, 0, kWidth / 2, kHeight / 2}, state.range(1) != 0, kKey);
    benchmark::ClobberMemory();
  }
  Label(state);
}
BENCHMARK(BM_SurfaceStretch)->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}});

using PictureFn = void (*)(const RasterSurface&, const std::uint8_t*, std::vector<std::uint32_t>&);

// Argument 1: 0 fast, 1 reference. 8-bit pictures go through a palette.
void BM_SurfacePicture(benchmark::State& state) {
  const RasterSurface source = Checkerboard(FormatOf(state));
  std::vector<std::uint8_t> palette(256 * 4);
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i * 37);
  std::vector<std::uint32_t> out;
  const PictureFn fast = [](const RasterSurface& s, const std::uint8_t* p, std::vector<std::uint32_t>& o) {
    RasterToXrgb(s, p, o);
  };
  const PictureFn convert = state.range(1) ? RasterToXrgbReference : fast;
  for (auto _ : state) {
    convert(source, palette.data(), out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Label(state);
}
BENCHMARK(BM_SurfacePicture)->ArgsProduct({{0, 1, 2}, {0, 1}});

using FillFn = void (*)(RasterSurface&, RasterRect, std::uint32_t);

// Full-screen fills and the frame's 18 x 30 bars (nine tenths of the
// screen); argument 2: 0 fast, 1 reference.
void BM_SurfaceFill(benchmark::State& state) {
  RasterSurface target(kWidth, kHeight, FormatOf(state));
  const FillFn fill = state.range(2) ? RasterFillReference : RasterFill;
  const int w = state.range(1) ? 18 : kWidth, h = state.range(1) ? 30 : kHeight;
  for (auto _ : state) {
    for (int y = 0; y < kHeight; y += h)
      for (int x = 0; x < kWidth; x += w + 2) fill(target, {x, y, x + w, y + h}, 0x12345678u);
    benchmark::ClobberMemory();
  }
  Label(state);
}
BENCHMARK(BM_SurfaceFill)->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}});

// The baseline: memcpy of one surface's bytes, both ends 64-byte aligned
// (the library's copy slows down many times for some relative alignments).
void BM_SurfaceCopyMemcpy(benchmark::State& state) {
  const std::size_t bytes = std::size_t{kWidth} * kHeight * RasterBytesPerPixel(FormatOf(state));
  std::vector<std::uint8_t> from(bytes + 64, 0x5A), to(bytes + 64);
  const auto aligned = [](std::vector<std::uint8_t>& v) {
    return v.data() + (64 - reinterpret_cast<std::uintptr_t>(v.data()) % 64) % 64;
  };
  const std::uint8_t* source = aligned(from);
  std::uint8_t* target = aligned(to);
  for (auto _ : state) {
    std::memcpy(target, source, bytes);
    benchmark::DoNotOptimize(target);
    benchmark::ClobberMemory();
  }
  Label(state);
}
BENCHMARK(BM_SurfaceCopyMemcpy)->DenseRange(0, 2);

}  // namespace
