// Software pixel surfaces and the drawing both graphics back ends are built
// on: fills, keyed copies, nearest stretching, and the textured-quad
// rasterizer with one texture stage and the fixed source-alpha blend.
#pragma once

#include <cstdint>
#include <vector>

enum class RasterFormat { I8, R5G6B5, A1R5G5B5, X8R8G8B8, A8R8G8B8 };

int RasterBytesPerPixel(RasterFormat format);

// One surface: rows of `pitch` pixels (pitch >= width). New pixels are 0.
struct RasterSurface {
  int width = 0;
  int height = 0;
  int pitch = 0;
  RasterFormat format = RasterFormat::X8R8G8B8;
  std::vector<std::uint8_t> bytes;

  RasterSurface() = default;
  RasterSurface(int w, int h, RasterFormat f);
  // The size and format alone, without bytes, for surfaces that make their
  // bytes when first used.
  static RasterSurface Shape(int w, int h, RasterFormat f);
  // The sizes RasterBytesPerPixel gives, inline: every row address needs one.
  int BytesPerPixel() const {
    return format == RasterFormat::I8 ? 1 : format == RasterFormat::R5G6B5 || format == RasterFormat::A1R5G5B5 ? 2 : 4;
  }
  std::uint8_t* Row(int y) { return bytes.data() + static_cast<std::size_t>(y) * pitch * BytesPerPixel(); }
  const std::uint8_t* Row(int y) const { return bytes.data() + static_cast<std::size_t>(y) * pitch * BytesPerPixel(); }
  // The raw pixel value (index, 16-bit or 32-bit word); no bounds check.
  std::uint32_t Get(int x, int y) const;
  void Set(int x, int y, std::uint32_t value);
};

// Left, top inclusive; right, bottom exclusive.
struct RasterRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const RasterRect&) const = default;
};

// Channel conversions between a format's pixel and 8-bit A, R, G, B. Formats
// without alpha read as opaque; I8 has no colour and reads as its index in
// every colour channel (written back from blue). 8 -> n bits rounds to
// nearest, so n -> 8 -> n is exact; X8R8G8B8 is written with byte 3 = 0xFF.
std::uint32_t RasterToArgb(RasterFormat format, std::uint32_t pixel);
std::uint32_t RasterFromArgb(RasterFormat format, std::uint32_t argb);

// Writes the raw value into the rectangle, clipped to the surface.
void RasterFill(RasterSurface& target, RasterRect rect, std::uint32_t value);

// Copies source rectangle src to (x, y) of the target, both clipped, raw
// pixels (formats must match, otherwise nothing is copied). Clipping keeps
// source and destination paired. With `keyed`, pixels equal to `key` are
// skipped. Source and target may be the same surface.
void RasterCopy(RasterSurface& target, int x, int y, const RasterSurface& source, RasterRect src, bool keyed,
                std::uint32_t key);

// Nearest stretch of src onto dst: destination column k reads source column
// src.left + floor(k * srcWidth / dstWidth), rows alike. Raw pixels, formats
// must match; rectangles are clipped against their surfaces (dst pixels
// outside are skipped, source positions outside are skipped).
void RasterStretch(RasterSurface& target, RasterRect dst, const RasterSurface& source, RasterRect src, bool keyed,
                   std::uint32_t key);

// The transformed vertex of every quad: 28 bytes, x y z rhw diffuse u v.
struct RasterVertex {
  float x, y, z, rhw;
  std::uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(RasterVertex) == 28);

// Texture-stage operations and arguments, with the numbers the game stores.
enum RasterTexOp : std::uint32_t {
  kTexOpDisable = 1,
  kTexOpSelectArg1 = 2,
  kTexOpSelectArg2 = 3,
  kTexOpModulate = 4,
  kTexOpAdd = 7,
  kTexOpSubtract = 10,
  kTexOpBlendFactorAlpha = 14,
};
enum RasterTexArg : std::uint32_t {
  kTexArgDiffuse = 0,
  kTexArgCurrent = 1,
  kTexArgTexture = 2,
  kTexArgTFactor = 3,
};

struct RasterStage {
  std::uint32_t colorOp = kTexOpModulate;
  std::uint32_t colorArg1 = kTexArgTexture;
  std::uint32_t colorArg2 = kTexArgCurrent;
  std::uint32_t alphaOp = kTexOpSelectArg1;
  std::uint32_t alphaArg1 = kTexArgTexture;
  std::uint32_t alphaArg2 = kTexArgCurrent;
  std::uint32_t textureFactor = 0xFFFFFFFFu;
  bool alphaBlend = true;  // SRCALPHA / INVSRCALPHA on all four channels
};

// Where a texture is clear (alpha 0), fully opaque, or neither, row by row,
// so that keyed textures are drawn without their clear texels. Made from the
// pixels as they are; stale once they change. Formats without alpha are one
// opaque run a row.
struct RasterCoverage {
  struct Run {
    int begin, end;  // texel columns [begin, end)
    bool opaque;     // every texel of the run has a full alpha
  };
  std::vector<Run> runs;      // the runs that are not clear, row after row
  std::vector<int> rowFirst;  // height + 1 entries: row y's runs start at rowFirst[y]
  // Per row (height entries), where an opaque run from texel 0 ends (0: none).
  std::vector<int> rowOpaqueFrom0;
  bool opaque = false;  // every texel has a full alpha
};
RasterCoverage RasterFindCoverage(const RasterSurface& texture);
// The same by a colour key: pixels whose raw value is `key` are clear, all
// others opaque.
RasterCoverage RasterFindKeyCoverage(const RasterSurface& source, std::uint32_t key);
// Whether texels [0, width) of row y are all opaque.
inline bool RasterRowOpaque(const RasterCoverage& coverage, int y, int width) {
  if (coverage.opaque) return true;
  const auto row = static_cast<std::size_t>(y);
  if (y < 0 || row >= coverage.rowOpaqueFrom0.size()) return false;
  // No texels at all: a row without runs, or one whose first run is opaque.
  if (width <= 0) return coverage.rowOpaqueFrom0[row] > 0 || coverage.rowFirst[row] == coverage.rowFirst[row + 1];
  return coverage.rowOpaqueFrom0[row] >= width;
}
// Whether texels [first, first + count) of row y lie in one opaque run (so
// all are opaque); false for no texels, or a row or texels outside the picture.
bool RasterSpanOpaque(const RasterCoverage& coverage, int y, int first, int count);
// Marks each of `count` rows whose picture row is opaque over texels
// [0, width), as RasterRowOpaque tells: the picture's rows from row `first`
// (taken modulo `height`) on, from its row 0 again after `height` rows (a
// picture tiled down the screen). Marked rows stay marked.
void RasterMarkOpaqueRows(const RasterCoverage& coverage, int first, int height, int width, bool* rows, int count);
// The keyed RasterCopy of a source whose coverage by `key` is known
// (RasterFindKeyCoverage of its present pixels): clear runs are passed over,
// opaque ones copied whole, with the same result.
void RasterCopyKeyedCovered(RasterSurface& target, int x, int y, const RasterSurface& source, RasterRect src,
                            std::uint32_t key, const RasterCoverage& coverage);

// Draws a strip quad (left top, left bottom, right top, right bottom) onto
// the target. `texture` may be null: the stage then samples the target itself
// (read before write, per pixel). Texture coordinates wrap; sampling is point
// sampling at pixel centres; edges follow the top-left rule. Positions and
// texel coordinates are snapped to 1/256 before use, as hardware does, so a
// same-size quad maps texel sx + k to column x + k exactly.
//
// Results the usual devices leave open, fixed here:
// - alpha op DISABLE outputs the diffuse alpha; colour op DISABLE the
//   diffuse colour; unknown operations act as DISABLE;
// - a texture that is the target itself reads the picture as it was before
//   the draw;
// - a source alpha of 0 leaves the pixel untouched;
// - quads with non-finite or far-out values (beyond 32768 pixels or 65536
//   texels) draw nothing;
// - 8-bit results round to nearest; 16-bit targets convert with
//   RasterFromArgb (1-bit alpha set from 128 up);
// - the destination alpha is blended like a colour channel.
//
// `coverage`, when given, is the texture's, made from its present pixels: the
// blended draws of a texture as it is skip its clear runs and store its
// opaque runs without reading the target, with the same result.
void RasterDrawQuad(RasterSurface& target, const RasterSurface* texture, const RasterVertex quad[4],
                    const RasterStage& stage);
void RasterDrawQuad(RasterSurface& target, const RasterSurface* texture, const RasterVertex quad[4],
                    const RasterStage& stage, const RasterCoverage* coverage);

// A fill of one rectangle (inside the surface) with one raw value.
struct RasterFillRect {
  RasterRect rect;
  std::uint32_t value = 0;
};

// The same draw onto the target after the fills (apart from one another),
// with the same result: a fill the draw covers is left out (every pixel
// stored without reading it), or one made along with the covered rows where
// they reach exactly its pixels; the others are made first.
void RasterDrawQuadOnFills(RasterSurface& target, const RasterSurface* texture, const RasterVertex quad[4],
                           const RasterStage& stage, const RasterCoverage* coverage, const RasterFillRect* fills,
                           std::size_t count);

// The same drawing through the one per-pixel path that every fast path must
// match (same coverage, sampling, combiner and blend); for tests and checks.
void RasterDrawQuadReference(RasterSurface& target, const RasterSurface* texture, const RasterVertex quad[4],
                             const RasterStage& stage);

// How a conversion stores its rows: kStreamed for a frame another thread
// reads next (the video layer's buffer), past the caches, so that its lines
// are not read in first nor fetched out of this core's cache by the reader.
enum class RasterStores { kCached, kStreamed };

// The picture as 0x00RRGGBB rows (640 x 480 presents); I8 surfaces go through
// the 256 palette entries {red, green, blue, flag} (grey levels without one).
void RasterToXrgb(const RasterSurface& source, const std::uint8_t* palette, std::vector<std::uint32_t>& out,
                  RasterStores stores = RasterStores::kCached);

// The per-pixel paths the fast fills, copies, stretches and picture
// conversion must match pixel for pixel; for tests and checks.
void RasterFillReference(RasterSurface& target, RasterRect rect, std::uint32_t value);
void RasterCopyReference(RasterSurface& target, int x, int y, const RasterSurface& source, RasterRect src, bool keyed,
                         std::uint32_t key);
void RasterStretchReference(RasterSurface& target, RasterRect dst, const RasterSurface& source, RasterRect src,
                            bool keyed, std::uint32_t key);
void RasterToXrgbReference(const RasterSurface& source, const std::uint8_t* palette, std::vector<std::uint32_t>& out);
