// The helper library's texture creation (empty, or from a BMP file with a
// colour key) and the test switches of the software device.
#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>

#include "platform/d3d9/d3d9_internal.h"
#include "platform/gdi/dib_rows.h"
#include "platform/gdi/gdi.h"
#include "platform/video/frame_mailbox.h"

// Keeps the process-wide test switches and creates textures, either empty or holding a bitmap's
// picture. The file loader turns a path into a shared bitmap and hands it to the bitmap loader,
// which creates the texture through the same function as the plain creator. Converting the picture
// is put off: the surface keeps a closure with the image and the texel rule and runs it when its
// pixels are made. The switches are atomics in one static object, and texture creation reads its
// size limit from there on each call.
D3D9TestSwitches& D3D9Switches() {
  static D3D9TestSwitches switches;
  return switches;
}

// A copy made when asked: the frame itself lives in the video layer alone.
const std::vector<std::uint32_t>& D3D9TestLastPresentedFrame() {
  // One static vector serves every call, so the returned reference shows the new contents after
  // the next call. It is cleared first, which leaves it empty when nothing was presented since the
  // last reset.
  static std::vector<std::uint32_t> frame;
  frame.clear();
  if (D3D9Switches().bPresented.load()) VideoCopyLatestFrame(frame);
  return frame;
}

// The resettable flag is stored before the lost flag, so a thread that sees the device newly lost
// and then reads the resettable flag gets the matching value.
void D3D9TestSetDeviceLost(bool lost, bool resettable) {
  D3D9Switches().bResettable.store(resettable);
  D3D9Switches().bLost.store(lost);
}

void D3D9TestSetVideoMemory(DWORD bytes) { D3D9Switches().dwVideoMemory.store(bytes); }

void D3D9TestSetCaps(DWORD textureCaps, DWORD maxTextureSize) {
  D3D9Switches().dwTextureCaps.store(textureCaps);
  // A size of 0 selects the default of 4096, while caps of 0 are stored as given.
  D3D9Switches().dwMaxTextureSize.store(maxTextureSize ? maxTextureSize : kDefaultMaxTextureSize);
}

void D3D9TestRefuseHardwareProcessing(bool refuse) { D3D9Switches().bRefuseHardware.store(refuse); }
void D3D9TestRefuseDevice(bool refuse) { D3D9Switches().bRefuseDevice.store(refuse); }
int D3D9DriverInterfaceVersion() { return D3D9Switches().nDriverVersion.load(); }
void D3D9TestSetDriverInterfaceVersion(int version) { D3D9Switches().nDriverVersion.store(version); }

// The values repeat the initializers of the switches, so a new switch needs a line here too. Each
// store is atomic on its own, but the reset as a whole is not.
void D3D9TestReset() {
  D3D9TestSwitches& switches = D3D9Switches();
  switches.bLost.store(false);
  switches.bResettable.store(false);
  switches.bRefuseHardware.store(false);
  switches.bRefuseDevice.store(false);
  switches.dwVideoMemory.store(kDefaultVideoMemory);
  switches.dwTextureCaps.store(0);
  switches.dwMaxTextureSize.store(kDefaultMaxTextureSize);
  switches.nDriverVersion.store(9);
  switches.bPresented.store(false);
}

namespace {

struct TextureKind {
  DWORD usage;
  D3DPOOL pool;
};

// Usage and pool pairs a texture may have.
constexpr TextureKind kTextureKinds[] = {
    {0, D3DPOOL_MANAGED},
    {0, D3DPOOL_SYSTEMMEM},
    {0, D3DPOOL_DEFAULT},
    {D3DUSAGE_DYNAMIC, D3DPOOL_SYSTEMMEM},
    {D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT},
    {D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT},
};

bool IsTextureKind(DWORD usage, D3DPOOL pool) {
  // Usage must match exactly, so combined flags such as dynamic plus render target are refused,
  // and so is a dynamic texture in the managed pool.
  return std::any_of(std::begin(kTextureKinds), std::end(kTextureKinds),
                     [&](const TextureKind& kind) { return kind.usage == usage && kind.pool == pool; });
}

// 8 -> n bits truncated, the rule of the game's own conversions.
constexpr std::uint32_t Channel(std::uint32_t argb, int shift, std::uint32_t max) {
  // Scales by max / 255 instead of shifting: 255 gives 31 of 31, and 128 gives 128 * 31 / 255 =
  // 15, where a shift by 3 would give 16.
  return ((argb >> shift) & 0xFFu) * max / 255u;
}

std::uint32_t ToArgb32(std::uint32_t argb) { return argb; }
std::uint32_t ToA1R5G5B5(std::uint32_t argb) {
  // Alpha keeps its top bit alone, so 128 and above count as opaque. Opaque red 0xFFFF0000 becomes
  // 0x8000 | 0x7C00 = 0xFC00.
  return (argb >> 31) << 15 | Channel(argb, 16, 31) << 10 | Channel(argb, 8, 31) << 5 | Channel(argb, 0, 31);
}
std::uint32_t ToR5G6B5(std::uint32_t argb) {
  // There is no alpha here, so a keyed pixel and a black one both end up as 0.
  return Channel(argb, 16, 31) << 11 | Channel(argb, 8, 63) << 5 | Channel(argb, 0, 31);
}

struct LoaderFormat {
  D3DFORMAT format;
  std::uint32_t (*convert)(std::uint32_t argb);
};
constexpr LoaderFormat kLoaderFormats[] = {
    {D3DFMT_A8R8G8B8, ToArgb32},
    {D3DFMT_X8R8G8B8, ToArgb32},
    {D3DFMT_A1R5G5B5, ToA1R5G5B5},
    {D3DFMT_R5G6B5, ToR5G6B5},
};

// Keyed pixels become ARGB 0; the key is compared on the exact 8-bit colour.
struct TexelRule {
  DWORD colorKey;
  std::uint32_t (*convert)(std::uint32_t argb);
  std::uint32_t operator()(std::uint32_t rgb) const {
    const std::uint32_t argb = 0xFF000000u | rgb;
    // A key of 0 turns keying off. The alpha takes part in the comparison, so a key matches only
    // with 0xFF on top: 0xFFFF00FF hits magenta, 0x00FF00FF hits nothing.
    return colorKey != 0 && argb == colorKey ? 0u : convert(argb);
  }
};

void StoreTexels(RasterSurface& pixels, int y, const std::vector<std::uint32_t>& texels, int width) {
  std::uint8_t* row = pixels.Row(y);
  if (pixels.BytesPerPixel() == 4) {
    std::memcpy(row, texels.data(), static_cast<std::size_t>(width) * 4);
    return;
  }
  for (int x = 0; x < width; ++x) {
    // The 16-bit converters leave their result in the low half, so the cast loses nothing.
    const auto texel = static_cast<std::uint16_t>(texels[static_cast<std::size_t>(x)]);
    std::memcpy(row + static_cast<std::size_t>(x) * 2, &texel, 2);
  }
}

// Row by row; an indexed picture's texels are made once per colour.
void CopyImage(const DIBSECTION_DATA& image, const TexelRule& rule, RasterSurface& pixels) {
  // Only the overlap of picture and texture is copied: a larger picture is cropped, and a larger
  // texture keeps its old pixels outside the overlap.
  const int width = std::min(image.width, pixels.width);
  const int height = std::min(image.height, pixels.height);
  const bool indexed = image.bitCount <= 8;
  std::array<std::uint32_t, 256> table{};
  if (indexed)
    for (std::uint32_t i = 0; i < table.size(); ++i) table[i] = rule(DibTableRgb(image, i));
  // Has room for the full image width, as DecodeDibRow is given no column range, even when the
  // texture is narrower.
  std::vector<std::uint32_t> row(static_cast<std::size_t>(image.width));
  const auto end = row.begin() + width;
  for (int y = 0; y < height; ++y) {
    if (indexed) {
      // The table already went through the rule, so these texels come out keyed and converted.
      MapDibRow(image, y, {0, width}, table.data(), row.data());
    } else {
      DecodeDibRow(image, y, row.data());
      std::transform(row.begin(), end, row.begin(), rule);
    }
    StoreTexels(pixels, y, row, width);
  }
}

const LoaderFormat* FindLoaderFormat(D3DFORMAT format) {
  const auto* found = std::find_if(std::begin(kLoaderFormats), std::end(kLoaderFormats),
                                   [&](const LoaderFormat& entry) { return entry.format == format; });
  return found == std::end(kLoaderFormats) ? nullptr : found;
}

}  // namespace

HRESULT D3D9CreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, D3DTexture** out) {
  *out = nullptr;
  // Gives null for a null device or another implementation of the interface; the check below
  // refuses both.
  auto* owner = dynamic_cast<D3DDevice*>(device);
  // Read once, so that width and height are held to the same limit even if a test changes it
  // meanwhile.
  const DWORD maxSize = D3D9Switches().dwMaxTextureSize.load();
  const bool sizeOk = width > 0 && height > 0 && width <= maxSize && height <= maxSize;
  // Every format that holds pixels here can be a texture.
  RasterFormat raster = RasterFormat::X8R8G8B8;
  const bool formatOk = D3D9RasterFormat(format, raster);
  // Levels of 0 and 1 both pass and give the single level.
  if (!owner || !sizeOk || !formatOk || levels > 1 || !IsTextureKind(usage, pool)) return D3DERR_INVALIDCALL;
  SurfaceInfo info;
  info.nWidth = static_cast<int>(width);
  info.nHeight = static_cast<int>(height);
  info.format = format;
  info.dwUsage = usage;
  info.pool = pool;
  // A default-pool texture can be locked only when it is dynamic.
  info.bLockable = pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC) != 0;
  if (pool != D3DPOOL_SYSTEMMEM) {
    // Widened before multiplying, so the product is not cut to 32 bits where size_t is wider. A
    // 256 x 256 texture at 4 bytes a pixel takes 262144 bytes.
    info.videoBytes = std::size_t{width} * height * static_cast<std::size_t>(RasterBytesPerPixel(raster));
    // Memory is taken after all other checks, so no refusal has to give it back.
    if (!owner->TakeVideoMemory(info.videoBytes)) return D3DERR_OUTOFVIDEOMEMORY;
  }
  *out = new D3DTexture(owner, new D3DSurface(owner, info));
  return D3D_OK;
}

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  D3DTexture* texture = nullptr;
  // On failure the local pointer stays null, and so the caller gets null along with the error.
  const HRESULT hr = D3D9CreateTexture(device, width, height, levels, usage, format, pool, &texture);
  *out = texture;
  return hr;
}

HRESULT D3DXCreateTextureFromBitmap(IDirect3DDevice9* device, std::shared_ptr<const DIBSECTION_DATA> image, UINT width,
                                    UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                    DWORD colorKey, IDirect3DTexture9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!device || filter != D3DX_FILTER_NONE) return D3DERR_INVALIDCALL;
  const LoaderFormat* convert = FindLoaderFormat(format);
  if (!convert) return D3DERR_INVALIDCALL;
  // A missing or empty picture is E_FAIL, apart from the D3DERR_INVALIDCALL for bad arguments. A
  // file that could not be loaded ends here as well.
  if (!image || image->width <= 0 || image->height <= 0) return E_FAIL;
  const auto imageSize = [](UINT asked, int actual) {
    // Each side is chosen alone: a 100 x 50 picture asked for with width 0 and height 64 makes a
    // 100 x 64 texture.
    return asked == 0 || asked == D3DX_DEFAULT ? static_cast<UINT>(actual) : asked;
  };
  D3DTexture* texture = nullptr;
  const HRESULT hr = D3D9CreateTexture(device, imageSize(width, image->width), imageSize(height, image->height), levels,
                                       usage, format, pool, &texture);
  // The image is moved into the closure only after this point, once its size has been read; the
  // closure then shares ownership and keeps it alive until the texels are made.
  if (FAILED(hr)) return hr;
  // The picture holds a byte or three a pixel where the texture holds two or
  // four: it turns into texels when they are first drawn or locked.
  texture->Level()->DrawWhenMade([image = std::move(image), rule = TexelRule{colorKey, convert->convert}](
                                     RasterSurface& pixels) { CopyImage(*image, rule, pixels); });
  *out = texture;
  return D3D_OK;
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, const char* path, UINT width, UINT height, UINT levels,
                                     DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD, DWORD colorKey,
                                     void* info, void* palette, IDirect3DTexture9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // Nothing is filled in for image information or palettes, and images are
  // never scaled.
  if (!device || !path || info || palette || filter != D3DX_FILTER_NONE) return D3DERR_INVALIDCALL;
  // The bitmap loader checks the format again; checking here avoids reading a file for a format
  // that would be refused.
  if (!FindLoaderFormat(format)) return D3DERR_INVALIDCALL;
  // DeleteObject runs when the last owner lets go, which can be long after this call, as the
  // texture may still hold the picture.
  std::shared_ptr<const DIBSECTION_DATA> image(
      LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION), DeleteObject);
  return D3DXCreateTextureFromBitmap(device, std::move(image), width, height, levels, usage, format, pool, filter,
                                     colorKey, out);
}
