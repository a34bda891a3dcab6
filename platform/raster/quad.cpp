// The textured-quad rasterizer: snapping, the axis-aligned path with its
// column table, the affine two-triangle path with the top-left rule, and the
// choice of span kernel (see quad_shade.h).
#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/raster/quad_shade.h"
#include "platform/raster/raster.h"
#include "platform/raster/raster_rows.h"

using namespace raster_detail;

namespace {

// Snapped values are in 1/256 units. Quads beyond these bounds (far outside
// any surface, or texture coordinates wrapping thousands of times) draw
// nothing, which keeps every product below in 64 bits.
constexpr double kPosLimit = 1 << 23;  // +-32768 pixels
constexpr double kTexLimit = 1 << 24;  // +-65536 texels

long long FloorDiv(long long a, long long b) {
  long long q = a / b;
  if (a % b != 0 && (a < 0) != (b < 0)) --q;
  return q;
}
// Snapped positions to pixel indices: the shift floors (arithmetic for
// negative values too), with no division.
long long FloorPixel(long long p) { return p >> 8; }
long long CeilPixel(long long p) { return -(-p >> 8); }
int Wrap(long long v, int size) {
  if (v >= 0 && v < size) return static_cast<int>(v);
  const long long m = v % size;
  return static_cast<int>(m < 0 ? m + size : m);
}

struct Snapped {
  long long x, y, s, t;
};

bool SnapValue(float value, double scale, double limit, long long& out) {
  const double v = static_cast<double>(value) * scale * 256.0;
  if (!(std::fabs(v) <= limit)) return false;  // NaN and infinities too
  // std::llround (halves away from zero), inline: the limit keeps v far
  // inside long long, and v minus its truncation is exact.
  const auto whole = static_cast<long long>(v);
  const double frac = v - static_cast<double>(whole);
  out = whole + (frac >= 0.5) - (frac <= -0.5);
  return true;
}

bool Snap(const RasterVertex& v, int tw, int th, Snapped& out) {
  return SnapValue(v.x, 1.0, kPosLimit, out.x) && SnapValue(v.y, 1.0, kPosLimit, out.y) &&
         SnapValue(v.u, tw, kTexLimit, out.s) && SnapValue(v.v, th, kTexLimit, out.t);
}

// All four corners (lt, lb, rt, rb); false when one is out of bounds. A quad
// whose corners already pair up as floats (the usual blit) snaps each shared
// value once, in lanes: equal floats snap alike. The reference path snaps
// corner by corner. Without a sampled texture the coordinates count as 0,
// however far out they lie (fills pass their size in texels).
bool SnapCorners(const RasterVertex q[4], bool sampled, int tw, int th, bool reference, Snapped v[4]) {
  const bool paired = !reference && q[0].x == q[1].x && q[2].x == q[3].x && q[0].y == q[2].y && q[1].y == q[3].y &&
                      (!sampled || (q[0].u == q[1].u && q[2].u == q[3].u && q[0].v == q[2].v && q[1].v == q[3].v));
  if (paired) {
    std::int32_t pos[4], s[2] = {0, 0}, t[2] = {0, 0};  // x left, right, y top, bottom; s left, right; t top, bottom
    if (!raster_simd::SnapPositions(q[0].x, q[2].x, q[0].y, q[1].y, pos)) return false;
    if (sampled && (!raster_simd::SnapTexels(q[0].u, q[2].u, tw, s) || !raster_simd::SnapTexels(q[0].v, q[1].v, th, t)))
      return false;
    v[0] = {pos[0], pos[2], s[0], t[0]};
    v[1] = {pos[0], pos[3], s[0], t[1]};
    v[2] = {pos[1], pos[2], s[1], t[0]};
    v[3] = {pos[1], pos[3], s[1], t[1]};
    return true;
  }
  for (int i = 0; i < 4; ++i) {
    RasterVertex corner = q[i];
    if (!sampled) corner.u = corner.v = 0.0f;
    if (!Snap(corner, tw, th, v[i])) return false;
  }
  return true;
}

// --- texel fetching ------------------------------------------------------

// Exact incremental floor(N / d) wrapped into 0..size-1, N growing by a
// constant per pixel.
struct Dda {
  int q = 0, dq = 0, size = 1;
  long long r = 0, dr = 0, d = 1;

  void Start(__int128 n, long long step, long long den, int wrapSize) {
    d = den;
    size = wrapSize;
    constexpr __int128 kNarrow = __int128{1} << 62;  // n - fq * den cannot overflow
    if (n > -kNarrow && n < kNarrow) {
      // The usual case, without 128-bit division.
      const long long fq = FloorDiv(static_cast<long long>(n), den);
      r = static_cast<long long>(n) - fq * den;
      q = Wrap(fq, wrapSize);
    } else {
      __int128 fq = n / den;
      if (n % den != 0 && n < 0) --fq;
      r = static_cast<long long>(n - fq * den);
      q = Wrap(static_cast<long long>(fq % wrapSize), wrapSize);
    }
    const long long sq = FloorDiv(step, den);
    dr = step - sq * den;
    dq = Wrap(sq, wrapSize);
  }
  void Step() {
    q += dq;
    r += dr;
    if (r >= d) {
      r -= d;
      ++q;
    }
    if (q >= size) q -= size;
  }
};

struct Fetchers {
  void (*run)(const std::uint8_t* src, int n, std::uint32_t* out) = nullptr;
  void (*cols)(const std::uint8_t* row, const int* cols, int n, std::uint32_t* out) = nullptr;
  void (*affine)(const RasterSurface& tex, Dda& s, Dda& t, int n, std::uint32_t* out) = nullptr;
};

template <RasterFormat F>
void FetchRun(const std::uint8_t* src, int n, std::uint32_t* out) {
  for (int i = 0; i < n; ++i) out[i] = Px<F>::ToArgb(Load<Px<F>::kBytes>(src + i * Px<F>::kBytes));
}

template <RasterFormat F>
void FetchCols(const std::uint8_t* row, const int* cols, int n, std::uint32_t* out) {
  for (int i = 0; i < n; ++i) out[i] = Px<F>::ToArgb(Load<Px<F>::kBytes>(row + cols[i] * Px<F>::kBytes));
}

template <RasterFormat F>
void FetchAffine(const RasterSurface& tex, Dda& s, Dda& t, int n, std::uint32_t* out) {
  for (int i = 0; i < n; ++i) {
    out[i] = Px<F>::ToArgb(Load<Px<F>::kBytes>(tex.Row(t.q) + s.q * Px<F>::kBytes));
    s.Step();
    t.Step();
  }
}

constexpr auto kFetchers = PerFormat<Fetchers>([]<RasterFormat F>() {
  return Fetchers{FetchRun<F>, FetchCols<F>, FetchAffine<F>};
});

Fetchers FetchersFor(RasterFormat format) { return kFetchers[FormatIndex(format)]; }

// --- choosing the kernel -------------------------------------------------

std::uint32_t NormaliseOp(std::uint32_t op) {
  switch (op) {
    case kTexOpSelectArg1:
    case kTexOpSelectArg2:
    case kTexOpModulate:
    case kTexOpAdd:
    case kTexOpSubtract:
    case kTexOpBlendFactorAlpha: return op;
    default: return kTexOpDisable;
  }
}

bool UsesTexture(std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2) {
  if (op == kTexOpDisable) return false;
  if (op == kTexOpSelectArg1) return arg1 == kTexArgTexture;
  if (op == kTexOpSelectArg2) return arg2 == kTexArgTexture;
  return arg1 == kTexArgTexture || arg2 == kTexArgTexture;
}

// True when the operation passes the texel's channels (those in `mask`)
// through unchanged: a select of the texture, or a modulate by all-ones.
bool PassesTexel(std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2, std::uint32_t mask, const Combiner& c) {
  if (op == kTexOpSelectArg1) return arg1 == kTexArgTexture;
  if (op == kTexOpSelectArg2) return arg2 == kTexArgTexture;
  if (op != kTexOpModulate || (arg1 == kTexArgTexture) == (arg2 == kTexArgTexture)) return false;
  const std::uint32_t other = arg1 == kTexArgTexture ? arg2 : arg1;
  return (PickArg(other, 0, c) & mask) == mask;
}

enum class Source { Texel, Const, Other };

// Where one half of the result (colour or alpha, the channels in `mask`)
// comes from.
Source SourceOf(std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2, std::uint32_t mask, const Combiner& c) {
  if (!UsesTexture(op, arg1, arg2)) return Source::Const;
  return PassesTexel(op, arg1, arg2, mask, c) ? Source::Texel : Source::Other;
}

struct QuadJob {
  RasterSurface* target = nullptr;
  const RasterSurface* texture = nullptr;  // null: the target's own pixel
  bool needTexel = false;
  bool copyRows = false;     // same-format opaque rows: CopyRow
  bool nothing = false;      // the draw cannot change a pixel
  bool reference = false;    // the checking path: no shortcuts in fetching either
  bool blindStores = false;  // every pixel drawn is stored without reading the target
  SpanFn span = nullptr;
  RowFn fused = nullptr;  // contiguous rows of the texture (or the target itself)
  // With the texture's coverage: its opaque runs through fusedOpaque (the
  // same kernel unblended), its clear runs left out.
  const RasterCoverage* coverage = nullptr;
  RowFn fusedOpaque = nullptr;
  // Opaque runs are copied as they are: A8R8G8B8 texels of full alpha are
  // what either 32-bit target stores for them.
  bool opaqueCopies = false;
  // A fill of exactly the pixels drawn, still to be made, taken along by the
  // covered rows: their clear runs are filled in place of being left.
  const std::uint32_t* fillUnder = nullptr;
  Shade shade;
  Fetchers fetch;      // texture format
  Fetchers selfFetch;  // target format
  int bytes = 0;       // per target pixel
  int texBytes = 0;    // per texel
};

bool HasAlphaBits(RasterFormat f) { return f == RasterFormat::A8R8G8B8 || f == RasterFormat::A1R5G5B5; }

constexpr auto kRawIsArgb = PerFormat<bool>([]<RasterFormat F>() { return Px<F>::kRawIsArgb; });
bool RawIsArgb(RasterFormat f) { return kRawIsArgb[FormatIndex(f)]; }
constexpr auto kPixelBytes = PerFormat<int>([]<RasterFormat F>() { return Px<F>::kBytes; });

QuadJob MakeJob(RasterSurface& target, const RasterSurface* texture, std::uint32_t diffuse, const RasterStage& stage,
                bool reference, const RasterCoverage* coverage) {
  QuadJob job;
  job.target = &target;
  job.texture = texture;
  job.reference = reference;
  job.bytes = kPixelBytes[FormatIndex(target.format)];
  job.texBytes = texture ? kPixelBytes[FormatIndex(texture->format)] : 0;
  Combiner& c = job.shade.comb;
  c = {NormaliseOp(stage.colorOp),
       NormaliseOp(stage.alphaOp),
       stage.colorArg1,
       stage.colorArg2,
       stage.alphaArg1,
       stage.alphaArg2,
       diffuse,
       stage.textureFactor};
  const Source colour = SourceOf(c.colorOp, c.colorArg1, c.colorArg2, 0x00FFFFFFu, c);
  const Source alpha = SourceOf(c.alphaOp, c.alphaArg1, c.alphaArg2, 0xFF000000u, c);
  job.needTexel = colour != Source::Const || alpha != Source::Const;
  // The constant (the draw's colour and alpha without a texel) serves
  // only draws whose alpha is constant.
  const std::uint32_t constant = alpha == Source::Const ? Combine(c, 0) : 0;
  job.nothing = stage.alphaBlend && alpha == Source::Const && (constant >> 24) == 0;

  Kernel kernel = Kernel::Tables;
  if (colour == Source::Texel && alpha == Source::Texel) kernel = Kernel::Texel;
  if (colour == Source::Texel && alpha == Source::Const) kernel = Kernel::TexelConstAlpha;
  if (colour == Source::Texel && alpha == Source::Other) kernel = Kernel::TexelAlphaTable;
  if (colour == Source::Const && alpha == Source::Const) kernel = Kernel::Const;
  if (reference) kernel = Kernel::Reference;
  if (kernel == Kernel::Tables) job.shade.tables.Build(c);
  if (kernel == Kernel::TexelAlphaTable) job.shade.tables.BuildAlpha(c);
  job.shade.constant = kernel == Kernel::TexelConstAlpha ? (constant & 0xFF000000u) : constant;
  // A constant alpha of 255 blends to the source itself: store without
  // reading the destination.
  const bool opaque = alpha == Source::Const && (constant >> 24) == 255 && kernel != Kernel::Reference;
  const bool blend = stage.alphaBlend && !opaque;
  job.span = SpanFor(target.format, blend, kernel);
  if (job.needTexel) job.fused = FusedRowFor(texture ? texture->format : target.format, target.format, blend, kernel);

  job.copyRows = kernel == Kernel::Texel && texture && texture->format == target.format && RawIsArgb(target.format) &&
                 (!blend || !HasAlphaBits(target.format));
  // A blended texel of full alpha is stored as it is; one of alpha 0 leaves
  // the pixel.
  const bool opaqueTexels = texture && (!HasAlphaBits(texture->format) || (coverage && coverage->opaque));
  job.blindStores = (!job.needTexel || texture) && (!blend || (kernel == Kernel::Texel && opaqueTexels));
  if (coverage && texture && kernel == Kernel::Texel && blend && job.fused && !job.copyRows &&
      HasAlphaBits(texture->format)) {
    job.coverage = coverage;
    job.fusedOpaque = FusedRowFor(texture->format, target.format, false, kernel);
    job.opaqueCopies = texture->format == RasterFormat::A8R8G8B8 &&
                       (target.format == RasterFormat::X8R8G8B8 || target.format == RasterFormat::A8R8G8B8);
  }
  if (texture) job.fetch = FetchersFor(texture->format);
  job.selfFetch = FetchersFor(target.format);
  return job;
}

// Shades n pixels of row py from column x; `fill(offset, count, buf)`
// provides the texels when the job has a texture to read.
template <typename Fill>
void ShadeRow(const QuadJob& job, int py, int x, int n, Fill&& fill) {
  std::uint8_t* dst = job.target->Row(py) + static_cast<std::size_t>(x) * job.bytes;
  std::uint32_t buf[kStage];
  for (int done = 0; done < n; done += kStage) {
    const int m = std::min(kStage, n - done);
    std::uint8_t* d = dst + static_cast<std::size_t>(done) * job.bytes;
    const std::uint32_t* tex = nullptr;
    if (job.needTexel) {
      if (job.texture)
        fill(done, m, buf);
      else
        job.selfFetch.run(d, m, buf);  // read before write, pixel by pixel
      tex = buf;
    }
    job.span(d, tex, m, job.shade);
  }
}

// --- axis-aligned quads --------------------------------------------------

// One axis: edges p0 < p1 (snapped) with texel coordinates c0, c1. The
// pixel centre at P samples floor((c0 + (P - p0) (c1 - c0) / (p1 - p0)) / 256),
// walked exactly from the first pixel on.
struct Axis {
  long long p0, p1, c0, c1;

  int First(int limit) const { return static_cast<int>(std::clamp<long long>(CeilPixel(p0), 0, limit)); }
  int End(int limit) const { return static_cast<int>(std::clamp<long long>(CeilPixel(p1), 0, limit)); }
  // Texels one to one with pixels (c1 - c0 == p1 - p0): the walk from
  // `pixel` steps one texel a pixel and its remainder never carries, so the
  // first texel is a shift and there is nothing to divide.
  bool OneToOne() const { return c1 - c0 == p1 - p0; }
  Dda UnitWalk(int pixel, int size) const {
    Dda d;
    d.q = Wrap(FloorPixel(c0 + static_cast<long long>(pixel) * 256 - p0), size);
    d.dq = size == 1 ? 0 : 1;
    d.size = size;
    return d;
  }
  Dda Walk(int pixel, int size) const {
    const long long span = p1 - p0;
    Dda d;
    d.Start(
        static_cast<__int128>(c0) * span + static_cast<__int128>(static_cast<long long>(pixel) * 256 - p0) * (c1 - c0),
        256 * (c1 - c0), 256 * span, size);
    return d;
  }
};

Axis MakeAxis(long long p0, long long c0, long long p1, long long c1) {
  if (p1 < p0) return {p1, p0, c1, c0};
  return {p0, p1, c0, c1};
}

// The first of row y's runs that ends past texel `first` (the row's end
// when there is none).
int FirstRunPast(const RasterCoverage& coverage, int y, int first) {
  int k = coverage.rowFirst[y];
  const int end = coverage.rowFirst[y + 1];
  while (k < end && coverage.runs[k].end <= first) ++k;
  return k;
}

// Whether the run is opaque and holds texels [first, last).
bool HoldsOpaque(const RasterCoverage::Run& run, int first, int last) {
  return run.opaque && run.begin <= first && run.end >= last;
}

// One row of texture row texRow from column firstCol on, run by run of its
// coverage; kOnFill: with the fill under (the draw's clear runs filled).
template <bool kOnFill>
void DrawCoveredRowOf(const QuadJob& job, std::uint8_t* dst, const std::uint8_t* src, int texRow, int firstCol, int n) {
  const RasterCoverage& coverage = *job.coverage;
  const int last = firstCol + n;
  int filled = firstCol;  // the fill under is made up to here
  auto fillTo = [&](int end) {
    if (!kOnFill || end <= filled) return;
    WithBytes(job.bytes, [&]<int B>() {
      raster_rows::FillRow<B>(dst + static_cast<std::size_t>(filled - firstCol) * B, end - filled, *job.fillUnder);
    });
    filled = end;
  };
  const int rowEnd = coverage.rowFirst[texRow + 1];
  int k = FirstRunPast(coverage, texRow, firstCol);
  // Most rows of a window lie in one opaque run: copied without the walk.
  if (!kOnFill && job.opaqueCopies && k < rowEnd && HoldsOpaque(coverage.runs[k], firstCol, last)) {
    raster_rows::CopyRow(dst, src, static_cast<std::size_t>(n) * 4);
    return;
  }
  for (; k < rowEnd; ++k) {
    const RasterCoverage::Run& run = coverage.runs[k];
    if (run.begin >= last) break;
    const int begin = std::max(run.begin, firstCol), end = std::min(run.end, last);
    if constexpr (kOnFill) {
      fillTo(run.opaque ? begin : end);
      filled = std::max(filled, end);
    }
    const std::size_t at = static_cast<std::size_t>(begin - firstCol);
    if (run.opaque && job.opaqueCopies) {
      raster_rows::CopyRow(dst + at * 4, src + at * 4, static_cast<std::size_t>(end - begin) * 4);
      continue;
    }
    (run.opaque ? job.fusedOpaque : job.fused)(dst + at * job.bytes, 0, src + at * job.texBytes, 0, end - begin, 1,
                                               job.shade);
  }
  fillTo(last);
}

// `rows` rows from texture row texRow on, one after another.
void DrawCoveredRows(const QuadJob& job, std::uint8_t* dst, std::size_t dstPitch, const std::uint8_t* src,
                     std::size_t texPitch, int texRow, int rows, int firstCol, int n) {
  const auto each = [&]<bool kOnFill>() {
    for (int k = 0; k < rows; ++k)
      DrawCoveredRowOf<kOnFill>(job, dst + k * dstPitch, src + k * texPitch, texRow + k, firstCol, n);
  };
  if (job.fillUnder)
    each.template operator()<true>();
  else
    each.template operator()<false>();
}

// Rows whose texels lie side by side in the texture (or the target itself),
// copied, or shaded by the fused rows: texture rows that follow one another
// (up to where the texture wraps) go in one call.
void DrawRunRows(const QuadJob& job, int x0, int y0, int y1, int n, int firstCol, Dda rowWalk) {
  RasterSurface& target = *job.target;
  const RasterSurface* tex = job.needTexel ? job.texture : nullptr;
  const std::size_t dstPitch = static_cast<std::size_t>(target.pitch) * job.bytes;
  std::uint8_t* dst = target.bytes.data() + (static_cast<std::size_t>(y0) * target.pitch + x0) * job.bytes;
  if (!tex) {
    job.fused(dst, dstPitch, dst, dstPitch, n, y1 - y0, job.shade);
    return;
  }
  const std::uint8_t* texBase = tex->bytes.data() + static_cast<std::size_t>(firstCol) * job.texBytes;
  const std::size_t texPitch = static_cast<std::size_t>(tex->pitch) * job.texBytes;
  const bool byOne = rowWalk.dq == 1 && rowWalk.dr == 0;
  for (int py = y0; py < y1;) {
    const int rows = byOne ? std::min(y1 - py, rowWalk.size - rowWalk.q) : 1;
    const std::uint8_t* src = texBase + static_cast<std::size_t>(rowWalk.q) * texPitch;
    if (job.coverage) {
      DrawCoveredRows(job, dst, dstPitch, src, texPitch, rowWalk.q, rows, firstCol, n);
    } else if (job.copyRows) {
      for (int k = 0; k < rows; ++k)
        raster_rows::CopyRow(dst + k * dstPitch, src + k * texPitch, static_cast<std::size_t>(n) * job.bytes);
    } else {
      job.fused(dst, dstPitch, src, texPitch, n, rows, job.shade);
    }
    py += rows;
    dst += rows * dstPitch;
    if (!byOne)
      rowWalk.Step();
    else if ((rowWalk.q += rows) == rowWalk.size)
      rowWalk.q = 0;
  }
}

// Rows through the span kernels, the texels fetched a chunk at a time: a
// run from firstCol on, or (cols non-null) the columns of the table.
void DrawShadedRows(const QuadJob& job, int x0, int y0, int y1, int n, int firstCol, const int* cols, Dda rowWalk) {
  const RasterSurface* tex = job.needTexel ? job.texture : nullptr;
  const int texBytes = tex ? job.texBytes : 0;
  for (int py = y0; py < y1; ++py, rowWalk.Step()) {
    const std::uint8_t* texRow = tex ? tex->Row(rowWalk.q) : nullptr;
    ShadeRow(job, py, x0, n, [&](int offset, int m, std::uint32_t* buf) {
      if (cols)
        job.fetch.cols(texRow, cols + offset, m, buf);
      else
        job.fetch.run(texRow + (firstCol + offset) * texBytes, m, buf);
    });
  }
}

// The pixels an upright quad covers and the texel walks along its axes.
struct AxisWalks {
  int x0, x1, y0, y1;
  Dda colWalk, rowWalk;
  bool run;  // texel columns side by side (the usual same-size blit): no table

  bool Empty() const { return x0 >= x1 || y0 >= y1; }
  bool Contains(const RasterRect& r) const { return x0 <= r.left && y0 <= r.top && x1 >= r.right && y1 >= r.bottom; }
  bool Is(const RasterRect& r) const { return x0 == r.left && y0 == r.top && x1 == r.right && y1 == r.bottom; }
};

AxisWalks WalkAxes(const QuadJob& job, const Axis& ax, const Axis& ay) {
  const RasterSurface& target = *job.target;
  AxisWalks w{
      ax.First(target.width), ax.End(target.width), ay.First(target.height), ay.End(target.height), {}, {}, false};
  const RasterSurface* tex = job.needTexel ? job.texture : nullptr;
  if (w.Empty() || !tex) return w;
  if (!job.reference && ax.OneToOne() && ay.OneToOne()) {
    w.colWalk = ax.UnitWalk(w.x0, tex->width);
    w.rowWalk = ay.UnitWalk(w.y0, tex->height);
  } else {
    w.colWalk = ax.Walk(w.x0, tex->width);
    w.rowWalk = ay.Walk(w.y0, tex->height);
  }
  w.run = !job.reference && w.colWalk.dq == 1 && w.colWalk.dr == 0 && w.colWalk.q + (w.x1 - w.x0) <= tex->width;
  return w;
}

void DrawAxisAligned(const QuadJob& job, const AxisWalks& w) {
  if (w.Empty()) return;
  const int n = w.x1 - w.x0;
  const RasterSurface* tex = job.needTexel ? job.texture : nullptr;
  const int firstCol = w.colWalk.q;
  if (!tex || w.run) {
    if ((tex && job.copyRows) || job.fused)
      DrawRunRows(job, w.x0, w.y0, w.y1, n, firstCol, w.rowWalk);
    else
      DrawShadedRows(job, w.x0, w.y0, w.y1, n, firstCol, nullptr, w.rowWalk);
    return;
  }
  Dda colWalk = w.colWalk;
  std::vector<int> cols(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k, colWalk.Step()) cols[k] = colWalk.q;
  DrawShadedRows(job, w.x0, w.y0, w.y1, n, firstCol, cols.data(), w.rowWalk);
}

// --- any other quad: two triangles ---------------------------------------

// e(P) = (b - a) x (P - a); positive inside once the triangle is ordered.
struct Edge {
  long long ax, ay, dx, dy;
  long long bias;  // 0 on top and left edges (inclusive), 1 elsewhere

  long long At(long long px, long long py) const { return dx * (py - ay) - dy * (px - ax); }
  long long StepX() const { return -dy * 256; }
};

long long Orient(const Snapped& a, const Snapped& b, const Snapped& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

Edge MakeEdge(const Snapped& a, const Snapped& b) {
  const long long dx = b.x - a.x, dy = b.y - a.y;
  const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
  return {a.x, a.y, dx, dy, topLeft ? 0 : 1};
}

// The covered run of one row: the first pixel inside all three edges to
// the first one after it that is not (triangles are convex).
bool RowSpan(const Edge (&e)[3], long long py, int xmin, int xmax, int& first, int& end) {
  long long v[3], step[3];
  for (int i = 0; i < 3; ++i) {
    v[i] = e[i].At(static_cast<long long>(xmin) * 256, py) - e[i].bias;
    step[i] = e[i].StepX();
  }
  first = -1;
  for (int x = xmin; x < xmax; ++x) {
    const bool inside = v[0] >= 0 && v[1] >= 0 && v[2] >= 0;
    if (inside && first < 0) first = x;
    if (!inside && first >= 0) {
      end = x;
      return true;
    }
    for (int i = 0; i < 3; ++i) v[i] += step[i];
  }
  end = xmax;
  return first >= 0;
}

// The pixel centres a triangle's snapped extent on one axis can cover,
// cut to 0..limit.
void PixelBounds(long long p0, long long p1, long long p2, int limit, int& first, int& end) {
  first = static_cast<int>(std::clamp<long long>(CeilPixel(std::min({p0, p1, p2})), 0, limit));
  end = static_cast<int>(std::clamp<long long>(FloorPixel(std::max({p0, p1, p2})) + 1, 0, limit));
}

void DrawTriangle(const QuadJob& job, Snapped a, Snapped b, Snapped c) {
  long long area = Orient(a, b, c);
  if (area == 0) return;
  if (area < 0) {
    std::swap(b, c);
    area = -area;
  }
  RasterSurface& target = *job.target;
  int xmin, xmax, ymin, ymax;
  PixelBounds(a.x, b.x, c.x, target.width, xmin, xmax);
  PixelBounds(a.y, b.y, c.y, target.height, ymin, ymax);
  // Edge i lies opposite vertex i, so its value weighs that vertex.
  const Edge e[3] = {MakeEdge(b, c), MakeEdge(c, a), MakeEdge(a, b)};
  const Snapped* v[3] = {&a, &b, &c};
  const RasterSurface* tex = job.needTexel ? job.texture : nullptr;
  const long long den = area * 256;
  for (int py = ymin; py < ymax; ++py) {
    int first = 0, end = 0;
    const long long fy = static_cast<long long>(py) * 256;
    if (!RowSpan(e, fy, xmin, xmax, first, end)) continue;
    Dda ds, dt;
    if (tex) {
      __int128 ns = 0, nt = 0;
      long long ss = 0, st = 0;
      for (int i = 0; i < 3; ++i) {
        const __int128 w = e[i].At(static_cast<long long>(first) * 256, fy);
        ns += w * v[i]->s;
        nt += w * v[i]->t;
        ss += e[i].StepX() * v[i]->s;
        st += e[i].StepX() * v[i]->t;
      }
      ds.Start(ns, ss, den, tex->width);
      dt.Start(nt, st, den, tex->height);
    }
    ShadeRow(job, py, first, end - first,
             [&](int, int m, std::uint32_t* buf) { job.fetch.affine(*tex, ds, dt, m, buf); });
  }
}

// The snapped corners of a quad that draws something; false when it draws
// nothing.
bool SnapQuad(const QuadJob& job, const RasterVertex quad[4], Snapped v[4]) {
  const RasterSurface* texture = job.texture;
  if (job.nothing) return false;
  if (job.needTexel && texture && (texture->width <= 0 || texture->height <= 0)) return false;
  const int tw = texture ? texture->width : job.target->width;
  const int th = texture ? texture->height : job.target->height;
  return SnapCorners(quad, job.needTexel, tw, th, job.reference, v);
}

// The corners (lt, lb, rt, rb) form an upright rectangle, texels alike.
bool AxisAligned(const Snapped v[4]) {
  const Snapped &lt = v[0], &lb = v[1], &rt = v[2], &rb = v[3];
  return lt.x == lb.x && rt.x == rb.x && lt.y == rt.y && lb.y == rb.y && lt.s == lb.s && rt.s == rb.s && lt.t == rt.t &&
         lb.t == rb.t;
}

// Fills that come before a draw, apart from one another.
struct Fills {
  const RasterFillRect* fills = nullptr;
  std::size_t count = 0;

  void MakeAll(RasterSurface& target) {
    for (std::size_t i = 0; i < count; ++i) RasterFill(target, fills[i].rect, fills[i].value);
    count = 0;
  }
};

// The fills come first: each is left out when the draw stores every one of
// its pixels blind; one may be taken along by covered rows that reach
// exactly its pixels; the others are made before the draw.
void DrawQuad(RasterSurface& target, const RasterSurface* texture, const RasterVertex quad[4], const RasterStage& stage,
              bool reference, const RasterCoverage* coverage, Fills fills = {}) {
  if (!quad || target.width <= 0 || target.height <= 0) {
    fills.MakeAll(target);
    return;
  }
  // Drawing a texture onto itself reads the picture as it was before.
  RasterSurface holder;
  if (texture == &target) {
    fills.MakeAll(target);
    holder = target;
    texture = &holder;
    coverage = nullptr;
  }
  QuadJob job = MakeJob(target, texture, quad[0].diffuse, stage, reference, coverage);
  Snapped v[4];
  const bool drawn = SnapQuad(job, quad, v);
  const Snapped &lt = v[0], &lb = v[1], &rt = v[2], &rb = v[3];
  const bool upright = drawn && AxisAligned(v) && lt.x != rt.x && lt.y != lb.y;
  AxisWalks walks{};
  if (upright) walks = WalkAxes(job, MakeAxis(lt.x, lt.s, rt.x, rt.s), MakeAxis(lt.y, lt.t, lb.y, lb.t));
  for (std::size_t i = 0; i < fills.count; ++i) {
    const RasterFillRect& fill = fills.fills[i];
    if (upright && walks.Contains(fill.rect) && job.blindStores) continue;
    if (!job.fillUnder && upright && walks.Is(fill.rect) && job.coverage && walks.run)
      job.fillUnder = &fill.value;
    else
      RasterFill(target, fill.rect, fill.value);
  }
  if (!drawn) return;
  if (upright) {
    DrawAxisAligned(job, walks);
    return;
  }
  if (AxisAligned(v)) return;
  DrawTriangle(job, lt, lb, rt);
  DrawTriangle(job, lb, rb, rt);
}

// The runs of one row of a texture's texels, by class: 0 clear, 1 opaque,
// 2 neither. Runs shorter than kShortRun join their neighbours as mixed ones
// (drawn through the blend, which is exact for every texel), so that a row
// is drawn in a few long pieces.
constexpr int kShortRun = 16;

struct CoveragePiece {
  int begin, end, kind;
};

// runEnd(x, kind): the first column after x whose class is not `kind`, or
// the width.
template <typename ClassOf, typename RunEnd>
void AddRowRuns(int width, ClassOf classOf, RunEnd runEnd, std::vector<CoveragePiece>& pieces,
                std::vector<RasterCoverage::Run>& runs) {
  pieces.clear();
  for (int x = 0; x < width;) {
    const int kind = classOf(x);
    const int end = runEnd(x, kind);
    const bool wholeRow = x == 0 && end == width;
    const int merged = end - x < kShortRun && !wholeRow && kind != 2 ? 2 : kind;
    if (!pieces.empty() && merged == 2 && pieces.back().kind == 2)
      pieces.back().end = end;
    else
      pieces.push_back({x, end, merged});
    x = end;
  }
  for (const CoveragePiece& piece : pieces)
    if (piece.kind != 0) runs.push_back({piece.begin, piece.end, piece.kind == 1});
}

// The first of the 32-bit pixels from x on whose value under `mask` is
// `value` (equal false) or is not (equal true), four at a time; the width
// when there is none.
int FirstWordOtherThan(const std::uint8_t* row, int x, int width, std::uint32_t mask, std::uint32_t value, bool equal) {
  const __m128i m = _mm_set1_epi32(static_cast<int>(mask)), v = _mm_set1_epi32(static_cast<int>(value));
  for (; x + 4 <= width; x += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * static_cast<std::size_t>(x)));
    const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(p, m), v)));
    if (const int other = equal ? same ^ 0xF : same) return x + std::countr_zero(static_cast<unsigned>(other));
  }
  for (; x < width; ++x)
    if (((Load<4>(row + 4 * static_cast<std::size_t>(x)) & mask) == value) != equal) return x;
  return width;
}

// Each row's runs by class (rowClass(row, x)); wordRun(row, x, kind) finds a
// run's end when it can, or gives -1 to have it found texel by texel.
template <typename RowClass, typename WordRun>
RasterCoverage FindCoverage(const RasterSurface& surface, RowClass rowClass, WordRun wordRun) {
  RasterCoverage coverage;
  coverage.rowFirst.reserve(static_cast<std::size_t>(surface.height) + 1);
  coverage.rowOpaqueFrom0.reserve(static_cast<std::size_t>(surface.height));
  std::vector<CoveragePiece> pieces;
  bool opaque = true;
  for (int y = 0; y < surface.height; ++y) {
    coverage.rowFirst.push_back(static_cast<int>(coverage.runs.size()));
    const std::uint8_t* row = surface.Row(y);
    const auto classOf = [&](int x) { return rowClass(row, x); };
    const auto runEnd = [&](int x, int kind) {
      if (const int end = wordRun(row, x + 1, kind); end >= 0) return end;
      int end = x + 1;
      while (end < surface.width && classOf(end) == kind) ++end;
      return end;
    };
    AddRowRuns(surface.width, classOf, runEnd, pieces, coverage.runs);
    const auto first = static_cast<std::size_t>(coverage.rowFirst.back());
    const bool any = coverage.runs.size() > first;
    const RasterCoverage::Run* lead = any ? &coverage.runs[first] : nullptr;
    coverage.rowOpaqueFrom0.push_back(lead && lead->opaque && lead->begin == 0 ? lead->end : 0);
    const bool whole = coverage.runs.size() == first + 1 && lead->opaque && lead->end - lead->begin == surface.width;
    opaque = opaque && whole;
  }
  coverage.rowFirst.push_back(static_cast<int>(coverage.runs.size()));
  coverage.opaque = opaque;
  return coverage;
}

constexpr std::uint32_t kAlphaMask = 0xFF000000u;

}  // namespace

RasterCoverage RasterFindCoverage(const RasterSurface& texture) {
  const int width = texture.width;
  const bool argb = texture.format == RasterFormat::A8R8G8B8;
  return FindCoverage(
      texture,
      [format = texture.format](const std::uint8_t* row, int x) {
        if (format == RasterFormat::A8R8G8B8) {
          const std::uint8_t alpha = row[4 * x + 3];
          return alpha == 0 ? 0 : alpha == 255 ? 1 : 2;
        }
        if (format == RasterFormat::A1R5G5B5) return (row[2 * x + 1] & 0x80) ? 1 : 0;
        return 1;
      },
      [argb, width](const std::uint8_t* row, int x, int kind) {
        if (!argb || kind == 2) return -1;
        return FirstWordOtherThan(row, x, width, kAlphaMask, kind == 0 ? 0u : kAlphaMask, true);
      });
}

RasterCoverage RasterFindKeyCoverage(const RasterSurface& source, std::uint32_t key) {
  RasterCoverage coverage;
  const int width = source.width;
  WithBytes(source.BytesPerPixel(), [&]<int B>() {
    coverage = FindCoverage(
        source, [key](const std::uint8_t* row, int x) { return Load<B>(row + B * x) == key ? 0 : 1; },
        [key, width](const std::uint8_t* row, int x, int kind) {
          if constexpr (B != 4)
            return -1;
          else
            return FirstWordOtherThan(row, x, width, 0xFFFFFFFFu, key, kind == 0);
        });
  });
  return coverage;
}

namespace {

// rows[k] |= from[k] >= width, sixteen at a time: the play screen marks every
// screen row of every background layer each frame.
void MarkRowsFrom(const int* from, int width, bool* rows, int n) {
  const __m128i limit = _mm_set1_epi32(width - 1), one = _mm_set1_epi8(1);
  const auto above = [&](int k) {
    return _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)), limit);
  };
  int k = 0;
  for (; k + 16 <= n; k += 16) {
    const __m128i marks = _mm_and_si128(
        _mm_packs_epi16(_mm_packs_epi32(above(k), above(k + 4)), _mm_packs_epi32(above(k + 8), above(k + 12))), one);
    auto* at = reinterpret_cast<__m128i*>(rows + k);
    _mm_storeu_si128(at, _mm_or_si128(_mm_loadu_si128(at), marks));
  }
  for (; k < n; ++k) rows[k] = rows[k] || from[k] >= width;
}

}  // namespace

bool RasterSpanOpaque(const RasterCoverage& coverage, int y, int first, int count) {
  if (y < 0 || static_cast<std::size_t>(y) + 1 >= coverage.rowFirst.size() || first < 0 || count <= 0) return false;
  const int k = FirstRunPast(coverage, y, first);
  return k < coverage.rowFirst[y + 1] && HoldsOpaque(coverage.runs[k], first, first + count);
}

void RasterMarkOpaqueRows(const RasterCoverage& coverage, int first, int height, int width, bool* rows, int count) {
  if (height <= 0 || count <= 0) return;
  if (coverage.opaque) {
    std::fill(rows, rows + count, true);
    return;
  }
  int row = (first % height + height) % height;
  // The table answers alone where it has every row and a width to reach.
  if (width <= 0 || coverage.rowOpaqueFrom0.size() < static_cast<std::size_t>(height)) {
    for (int k = 0; k < count; ++k, row = row + 1 < height ? row + 1 : 0)
      rows[k] = rows[k] || RasterRowOpaque(coverage, row, width);
    return;
  }
  for (int at = 0; at < count; row = 0) {
    const int run = std::min(count - at, height - row);
    MarkRowsFrom(coverage.rowOpaqueFrom0.data() + row, width, rows + at, run);
    at += run;
  }
}

void RasterDrawQuad(RasterSurface& target, const RasterSurface* texture, const RasterVertex quad[4],
                    const RasterStage& stage) {
  DrawQuad(target, texture, quad, stage, false, nullptr);
}

void RasterDrawQuad(RasterSurface& target, const RasterSurface* texture, const RasterVertex quad[4],
                    const RasterStage& stage, const RasterCoverage* coverage) {
  DrawQuad(target, texture, quad, stage, false, coverage);
}

void RasterDrawQuadOnFills(RasterSurface& target, const RasterSurface* texture, const RasterVertex quad[4],
                           const RasterStage& stage, const RasterCoverage* coverage, const RasterFillRect* fills,
                           std::size_t count) {
  DrawQuad(target, texture, quad, stage, false, coverage, Fills{fills, count});
}

void RasterDrawQuadReference(RasterSurface& target, const RasterSurface* texture, const RasterVertex quad[4],
                             const RasterStage& stage) {
  DrawQuad(target, texture, quad, stage, true, nullptr);
}
