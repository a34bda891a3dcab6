// The Direct3D 9 object and its one kind of device, in software: the device
// draws quads of four transformed vertices into its render target with the
// rasterizer and shows the back buffer through the video layer.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/d3d9/d3d9_internal.h"
#include "platform/interface_cast.h"
#include "platform/video/frame_mailbox.h"
#include "platform/video/vertical_blank.h"
#include "platform/video/video.h"

namespace {

// One entry of the default tables: the index into a state array and the value put there.
// ResetStates zeroes the arrays first, so a state without an entry starts at 0.
struct StateValue {
  DWORD state;
  DWORD value;
};

// The device's values after creation and Reset (no depth buffer: z off).
constexpr StateValue kRenderStateDefaults[] = {
    {D3DRS_ZENABLE, 0},          {D3DRS_SRCBLEND, 2},
    {D3DRS_DESTBLEND, 1},        {D3DRS_CULLMODE, 3},
    {D3DRS_ALPHABLENDENABLE, 0}, {D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu},
    {D3DRS_COLORVERTEX, 1},      {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
};
// clang-format off
constexpr StateValue kSamplerDefaults[] = {
    {D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP},
    {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP},
    {3, D3DTADDRESS_WRAP},  // address W
    {D3DSAMP_MAGFILTER, D3DTEXF_POINT},
    {D3DSAMP_MINFILTER, D3DTEXF_POINT},
};
// clang-format on
constexpr StateValue kStageArgumentDefaults[] = {
    {D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {D3DTSS_COLORARG2, D3DTA_CURRENT},
    {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
    {D3DTSS_ALPHAARG2, D3DTA_CURRENT},
};

// What stage 0 can compute; anything else is refused at draw time rather
// than drawn wrongly.
constexpr DWORD kStageOps[] = {D3DTOP_DISABLE, D3DTOP_SELECTARG1, D3DTOP_SELECTARG2,      D3DTOP_MODULATE,
                               D3DTOP_ADD,     D3DTOP_SUBTRACT,   D3DTOP_BLENDFACTORALPHA};
// Arguments are compared as whole values, so one with a modifier bit added, such as
// D3DTA_COMPLEMENT, is not in the table and the draw is refused.
constexpr DWORD kStageArgs[] = {D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_TFACTOR};
constexpr D3DFORMAT kBackBufferFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5};
// The one vertex layout a draw accepts. FetchVertex copies raw bytes into a RasterVertex, so
// format and stride must both match it exactly.
constexpr DWORD kQuadFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr UINT kQuadStride = sizeof(RasterVertex);
constexpr UINT kStreams = 16;
constexpr UINT kMaxBufferLength = 64u * 1024u * 1024u;

template <typename T, std::size_t N>
bool Contains(const T (&table)[N], T value) {
  return std::find(std::begin(table), std::end(table), value) != std::end(table);
}

// Gives null for a surface that is not of this implementation or belongs to another device.
// Callers turn that into D3DERR_INVALIDCALL before they touch its pixels.
D3DSurface* AsSurface(IDirect3DSurface9* surface, const D3DDevice* device) {
  auto* own = OwnObject<D3DSurface>(surface);
  return own && own->Device() == device ? own : nullptr;
}

// The back buffer as the 640 x 480 picture of the video layer; other sizes
// show what fits, the rest black. Written straight into the video layer's
// frame: the device keeps no copy of its own.
void ShowBackBuffer(const RasterSurface& backBuffer, std::vector<std::uint32_t>& frame) {
  // With equal sizes the pixels are converted straight into the frame; any other size goes through
  // a temporary picture, because the row lengths differ.
  if (backBuffer.width == kScreenWidth && backBuffer.height == kScreenHeight) {
    RasterToXrgb(backBuffer, nullptr, frame, RasterStores::kStreamed);
    return;
  }
  std::vector<std::uint32_t> pixels;
  RasterToXrgb(backBuffer, nullptr, pixels);
  frame.assign(std::size_t{kScreenWidth} * kScreenHeight, 0);
  // The top-left corner is kept and nothing is scaled. An 800 x 600 buffer gives 640 pixels of
  // each of its first 480 rows, read 800 apart and written 640 apart; a 320 x 240 one fills just
  // the frame's top-left quarter.
  const int width = std::min(backBuffer.width, kScreenWidth);
  const int height = std::min(backBuffer.height, kScreenHeight);
  for (int y = 0; y < height; ++y)
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y) * backBuffer.width, width,
                frame.begin() + static_cast<std::ptrdiff_t>(y) * kScreenWidth);
}

void SubmitBackBuffer(const RasterSurface& backBuffer) {
  VideoSubmitFrameWith([&](std::vector<std::uint32_t>& frame) { ShowBackBuffer(backBuffer, frame); });
  D3D9Switches().bPresented.store(true);
}

}  // namespace

// The parameters must have passed CheckParameters already: MakeBackBuffer uses their sizes and
// format as they are.
D3DDevice::D3DDevice(const D3DPRESENT_PARAMETERS& parameters) : m_parameters(parameters) {
  MakeBackBuffer();
  ResetStates();
}

D3DDevice::~D3DDevice() {
  // Objects the game still holds outlive the device as plain memory.
  for (D3DChild* child : m_children) child->Orphan();
  // Emptied before the back buffer is released, so that the list holds no pointer to a surface
  // that may be freed there.
  m_children.clear();
  if (m_backBuffer) m_backBuffer->Release();
}

// Also fills in defaults, so it writes to its argument even when it then fails on the size limit.
// CreateDevice and Reset therefore pass a copy and store it back only on success.
HRESULT D3DDevice::CheckParameters(D3DPRESENT_PARAMETERS& parameters) {
  if (!Contains(kBackBufferFormats, parameters.BackBufferFormat)) return D3DERR_INVALIDCALL;
  if (parameters.BackBufferWidth == 0) parameters.BackBufferWidth = kDefaultBackBufferWidth;
  if (parameters.BackBufferHeight == 0) parameters.BackBufferHeight = kDefaultBackBufferHeight;
  if (parameters.BackBufferWidth > kMaxPlainSurfaceSize || parameters.BackBufferHeight > kMaxPlainSurfaceSize)
    return D3DERR_INVALIDCALL;
  return D3D_OK;
}

// The device keeps the new surface's reference in m_backBuffer; m_target is a second pointer
// without one. An earlier back buffer is overwritten, not released, so DropBackBuffer has to run
// first when there is one.
void D3DDevice::MakeBackBuffer() {
  SurfaceInfo info;
  info.nWidth = static_cast<int>(m_parameters.BackBufferWidth);
  info.nHeight = static_cast<int>(m_parameters.BackBufferHeight);
  info.format = m_parameters.BackBufferFormat;
  info.dwUsage = D3DUSAGE_RENDERTARGET;
  info.pool = D3DPOOL_DEFAULT;
  info.bLockable = (m_parameters.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
  info.bBackBuffer = true;
  m_backBuffer = new D3DSurface(this, info);
  m_target = m_backBuffer;
}

void D3DDevice::DropBackBuffer() {
  D3DSurface* old = m_backBuffer;
  // Both pointers go before the surface is released, so neither can be left pointing at freed
  // memory. Present and GetBackBuffer use m_backBuffer without a null check, so MakeBackBuffer
  // must follow.
  m_backBuffer = nullptr;
  m_target = nullptr;
  if (!old) return;
  // A reference the game kept is no longer this device's back buffer.
  Unregister(old);
  // Orphan comes before Release, since Release may destroy the surface.
  old->Orphan();
  old->Release();
}

// Brings states and bindings back to their starting values; the back buffer and the render target
// stay as they are. Bound objects are dropped without Release because binding takes no reference.
void D3DDevice::ResetStates() {
  m_renderStates.fill(0);
  for (const auto& entry : kRenderStateDefaults) m_renderStates[entry.state] = entry.value;
  for (auto& sampler : m_samplerStates) {
    sampler.fill(0);
    for (const auto& entry : kSamplerDefaults) sampler[entry.state] = entry.value;
  }
  for (std::size_t stage = 0; stage < kStages; ++stage) {
    auto& states = m_stageStates[stage];
    states.fill(0);
    for (const auto& entry : kStageArgumentDefaults) states[entry.state] = entry.value;
    // Stage 0 starts by multiplying the texture colour with the current colour and taking alpha
    // from the texture alone. The later stages start disabled.
    states[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    states[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
  }
  m_textures.fill(nullptr);
  m_stream = nullptr;
  m_streamOffset = 0;
  m_streamStride = 0;
  m_indices = nullptr;
  m_fvf = 0;
  // A Reset between BeginScene and EndScene thus ends the scene, and the caller must begin a new
  // one.
  m_bInScene = false;
}

void D3DDevice::Unregister(D3DChild* child) {
  // Looked for from the newest: a draw's vertex buffer goes right after it
  // came. The order of the rest does not matter.
  const auto found = std::find(m_children.rbegin(), m_children.rend(), child);
  // A child that is not listed is no error, so a second call for the same one does nothing.
  if (found == m_children.rend()) return;
  *found = m_children.back();
  // The last child has taken the removed one's place: removing b from a, b, c, d leaves a, d, c,
  // without shifting the rest.
  m_children.pop_back();
}

// Bindings are plain pointers, so an object that goes away has to be taken out of them through
// these overloads. For the render target drawing falls back to the back buffer.
void D3DDevice::Forget(const D3DSurface* surface) {
  if (m_target == surface) m_target = m_backBuffer;
}

void D3DDevice::Forget(const D3DTexture* texture) {
  // Goes through all stages, as one texture may be bound to several.
  for (auto& bound : m_textures)
    if (bound == texture) bound = nullptr;
}

void D3DDevice::Forget(const D3DVertexBuffer* buffer) {
  // Offset and stride stay behind, which does no harm: CheckDraw refuses a draw without a stream
  // before they are read.
  if (m_stream == buffer) m_stream = nullptr;
}

void D3DDevice::Forget(const D3DIndexBuffer* buffer) {
  if (m_indices == buffer) m_indices = nullptr;
}

bool D3DDevice::TakeVideoMemory(std::size_t bytes) {
  const std::size_t budget = D3D9Switches().dwVideoMemory.load();
  // Compares with what is left instead of adding, so that a huge request cannot wrap around. The
  // first test is needed because the budget is a switch that may have dropped below the use, and
  // the subtraction would wrap. With a budget of 100 and 70 used, 30 is granted and 31 refused.
  if (m_videoUsed > budget || bytes > budget - m_videoUsed) return false;
  m_videoUsed += bytes;
  return true;
}

// Stops at zero; the counter is unsigned and would otherwise wrap to a huge use that blocks
// further requests.
void D3DDevice::ReturnVideoMemory(std::size_t bytes) { m_videoUsed -= std::min(bytes, m_videoUsed); }

// The two switches give three states: not lost is D3D_OK, lost is D3DERR_DEVICELOST, and lost but
// resettable is D3DERR_DEVICENOTRESET, the one state in which Reset goes ahead.
HRESULT D3DDevice::TestCooperativeLevel() {
  const D3D9TestSwitches& switches = D3D9Switches();
  if (!switches.bLost.load()) return D3D_OK;
  return switches.bResettable.load() ? D3DERR_DEVICENOTRESET : D3DERR_DEVICELOST;
}

// All checks come before the first change, so a refused Reset leaves the device, its back buffer
// and the caller's parameters as they were. A successful one replaces the back buffer, loses every
// state and binding, and clears the lost condition.
HRESULT D3DDevice::Reset(D3DPRESENT_PARAMETERS* parameters) {
  if (!parameters) return D3DERR_INVALIDCALL;
  const HRESULT level = TestCooperativeLevel();
  if (level == D3DERR_DEVICELOST) return D3DERR_DEVICELOST;
  // Only a lost device that may be reset is reset here.
  if (level != D3DERR_DEVICENOTRESET) return D3DERR_INVALIDCALL;
  const bool blocked =
      std::any_of(m_children.begin(), m_children.end(), [](const D3DChild* child) { return child->BlocksReset(); });
  // One child that blocks is enough; the game has to release such objects before it tries again.
  if (blocked) return D3DERR_INVALIDCALL;
  D3DPRESENT_PARAMETERS next = *parameters;
  if (const HRESULT hr = CheckParameters(next); FAILED(hr)) return hr;
  *parameters = next;
  m_parameters = next;
  // Dropping comes first because MakeBackBuffer overwrites the pointer. A render target that was a
  // texture is replaced by the new back buffer as well.
  DropBackBuffer();
  MakeBackBuffer();
  ResetStates();
  D3D9Switches().bLost.store(false);
  D3D9Switches().bResettable.store(false);
  return D3D_OK;
}

// The rectangles, window and region are ignored: the whole back buffer is shown, even while a
// texture is the render target. A lost device is reported before an open scene, and neither case
// waits for the blank.
HRESULT D3DDevice::Present(const RECT*, const RECT*, HWND, const void*) {
  if (D3D9Switches().bLost.load()) return D3DERR_DEVICELOST;
  if (m_bInScene) return D3DERR_INVALIDCALL;
  // The default interval waits for the display's vertical blank.
  if (m_parameters.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE) VideoWaitForVerticalBlank();
  SubmitBackBuffer(m_backBuffer->PixelsToRead());
  return D3D_OK;
}

HRESULT D3DDevice::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (swapChain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO) return D3DERR_INVALIDCALL;
  // The caller receives its own reference and must release it; the device's reference is separate.
  m_backBuffer->AddRef();
  *out = m_backBuffer;
  return D3D_OK;
}

// Scenes do not nest. Draws are refused outside one and Present inside one, while Clear works in
// both.
HRESULT D3DDevice::BeginScene() {
  if (m_bInScene) return D3DERR_INVALIDCALL;
  m_bInScene = true;
  return D3D_OK;
}

HRESULT D3DDevice::EndScene() {
  if (!m_bInScene) return D3DERR_INVALIDCALL;
  m_bInScene = false;
  return D3D_OK;
}

HRESULT D3DDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* target) {
  D3DSurface* surface = AsSurface(target, this);
  if (index != 0 || !surface) return D3DERR_INVALIDCALL;
  // Besides the back buffer, only the level of a texture made as a render target can be drawn
  // into; plain offscreen surfaces are refused. The target takes no reference, so Forget must be
  // called when the surface goes.
  const bool renderTexture = surface->IsTextureLevel() && surface->IsRenderTarget();
  if (surface != m_backBuffer && !renderTexture) return D3DERR_INVALIDCALL;
  m_target = surface;
  return D3D_OK;
}

HRESULT D3DDevice::Clear(DWORD count, const RECT* rects, DWORD flags, DWORD color, float, DWORD) {
  // There is no depth or stencil buffer to clear.
  if (flags != D3DCLEAR_TARGET || (count == 0) != (rects == nullptr) || !m_target) return D3DERR_INVALIDCALL;
  const std::uint32_t value = RasterFromArgb(m_target->PixelFormat(), color);
  // A clear of the whole target or of one rectangle waits for the next use:
  // a surface without bytes keeps none, and a draw over the rectangle leaves
  // the fill out or makes it along.
  const RasterSurface& shape = m_target->Shape();
  const RasterRect whole{0, 0, shape.width, shape.height};
  const auto clipped = [&](const RECT& r) {
    return RasterRect{std::max<int>(r.left, 0), std::max<int>(r.top, 0), std::min<int>(r.right, shape.width),
                      std::min<int>(r.bottom, shape.height)};
  };
  // One rectangle that covers the target makes the others irrelevant, as all get the same colour.
  // On a 640 x 480 target {-10, -10, 700, 500} clips to {0, 0, 640, 480} and counts as whole.
  const bool all = !rects || std::any_of(rects, rects + count, [&](const RECT& r) { return clipped(r) == whole; });
  if (all || count == 1) {
    const RasterRect area = all ? whole : clipped(rects[0]);
    // A rectangle wholly outside the target is empty after clipping; nothing is recorded and the
    // call still succeeds.
    if (area.left < area.right && area.top < area.bottom) m_target->FillLater({area, value});
    return D3D_OK;
  }
  // Several partial rectangles are not put off but filled right here, in the pixels.
  RasterSurface& target = m_target->Pixels();
  // The fill clips each rectangle to the target.
  for (DWORD i = 0; i < count; ++i)
    RasterFill(target, RasterRect{rects[i].left, rects[i].top, rects[i].right, rects[i].bottom}, value);
  return D3D_OK;
}

// Only the index is checked, since it addresses the array; the value is stored as given.
HRESULT D3DDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  if (state >= kRenderStates) return D3DERR_INVALIDCALL;
  m_renderStates[state] = value;
  return D3D_OK;
}

HRESULT D3DDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (state >= kRenderStates || !value) return D3DERR_INVALIDCALL;
  *value = m_renderStates[state];
  return D3D_OK;
}

HRESULT D3DDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  if (sampler >= kSamplers || type >= kSamplerStates) return D3DERR_INVALIDCALL;
  m_samplerStates[sampler][type] = value;
  return D3D_OK;
}

// Any value is accepted here. An operation or argument stage 0 cannot compute shows up as a failed
// draw, in CheckDraw.
HRESULT D3DDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= kStages || type >= kStageStates) return D3DERR_INVALIDCALL;
  m_stageStates[stage][type] = value;
  return D3D_OK;
}

HRESULT D3DDevice::SetTexture(DWORD stage, IDirect3DTexture9* texture) {
  if (stage >= kStages) return D3DERR_INVALIDCALL;
  auto* own = OwnObject<D3DTexture>(texture);
  // A null texture passes and leaves the stage without one; a texture of another device is refused
  // and the old binding stays.
  if (texture && (!own || own->Device() != this)) return D3DERR_INVALIDCALL;
  m_textures[stage] = own;
  return D3D_OK;
}

HRESULT D3DDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
  // The stream number and the buffer are checked even for streams that are then ignored, so wrong
  // calls fail alike on every stream.
  if (stream >= kStreams) return D3DERR_INVALIDCALL;
  auto* own = OwnObject<D3DVertexBuffer>(buffer);
  if (buffer && (!own || own->Device() != this)) return D3DERR_INVALIDCALL;
  // Quads read stream 0 only.
  if (stream != 0) return D3D_OK;
  m_stream = own;
  m_streamOffset = offset;
  m_streamStride = stride;
  return D3D_OK;
}

// Accepts any format; CheckDraw refuses those other than kQuadFvf when something is drawn.
HRESULT D3DDevice::SetFVF(DWORD fvf) {
  m_fvf = fvf;
  return D3D_OK;
}

HRESULT D3DDevice::SetIndices(IDirect3DIndexBuffer9* indices) {
  auto* own = OwnObject<D3DIndexBuffer>(indices);
  if (indices && (!own || own->Device() != this)) return D3DERR_INVALIDCALL;
  m_indices = own;
  return D3D_OK;
}

// Collects stage 0 and the two render states the rasterizer is given into one value. It is built
// anew for each draw, so a state change takes effect with the next quad.
RasterStage D3DDevice::CurrentStage() const {
  const auto& states = m_stageStates[0];
  RasterStage stage;
  stage.colorOp = states[D3DTSS_COLOROP];
  stage.colorArg1 = states[D3DTSS_COLORARG1];
  stage.colorArg2 = states[D3DTSS_COLORARG2];
  stage.alphaOp = states[D3DTSS_ALPHAOP];
  stage.alphaArg1 = states[D3DTSS_ALPHAARG1];
  stage.alphaArg2 = states[D3DTSS_ALPHAARG2];
  stage.textureFactor = m_renderStates[D3DRS_TEXTUREFACTOR];
  stage.alphaBlend = m_renderStates[D3DRS_ALPHABLENDENABLE] != 0;
  return stage;
}

// Shared by both draw calls, before any vertex is read. Two triangles of a strip mean exactly four
// vertices. A missing texture is allowed, a missing stream is not.
HRESULT D3DDevice::CheckDraw(D3DPRIMITIVETYPE type, UINT primitives) const {
  if (!m_bInScene || type != D3DPT_TRIANGLESTRIP || primitives != 2 || !m_target || !m_stream)
    return D3DERR_INVALIDCALL;
  if (m_fvf != kQuadFvf || m_streamStride != kQuadStride) return D3DERR_INVALIDCALL;
  const auto& states = m_stageStates[0];
  // All four arguments must be known even if the chosen operation uses only one of them or is
  // disabled.
  const bool known = Contains(kStageOps, states[D3DTSS_COLOROP]) && Contains(kStageOps, states[D3DTSS_ALPHAOP]) &&
                     Contains(kStageArgs, states[D3DTSS_COLORARG1]) && Contains(kStageArgs, states[D3DTSS_COLORARG2]) &&
                     Contains(kStageArgs, states[D3DTSS_ALPHAARG1]) && Contains(kStageArgs, states[D3DTSS_ALPHAARG2]);
  return known ? D3D_OK : D3DERR_INVALIDCALL;
}

bool D3DDevice::FetchVertex(std::int64_t index, RasterVertex& out) const {
  // A negative base vertex can lead here; tested before the cast, which would turn it into a huge
  // unsigned index.
  if (index < 0) return false;
  const auto& bytes = m_stream->Bytes();
  // Computed in 64 bits so that a large index cannot wrap back into the buffer. With 28-byte
  // vertices in a 112-byte buffer, vertex 3 starts at 84 and just fits, while vertex 4 would start
  // at 112 and is refused.
  const std::uint64_t at = m_streamOffset + static_cast<std::uint64_t>(index) * m_streamStride;
  if (at + sizeof(RasterVertex) > bytes.size()) return false;
  // Copied rather than cast, since the stream offset need not be aligned for a RasterVertex.
  std::memcpy(&out, bytes.data() + at, sizeof(RasterVertex));
  return true;
}

void D3DDevice::DrawQuad(const RasterVertex quad[4]) {
  const D3DTexture* texture = m_textures[0];
  D3DSurface* level = texture ? texture->Level() : nullptr;
  // A texture that is the target itself is read from the target, pixel by
  // pixel before it is written.
  if (level == m_target) level = nullptr;
  const RasterStage stage = CurrentStage();
  // Null texels stand for two cases, no texture bound and a texture that is the target itself; the
  // rasterizer gets the same arguments for both.
  const RasterSurface* texels = level ? &level->PixelsToRead() : nullptr;
  const RasterCoverage* coverage = level ? level->Coverage() : nullptr;
  // The waiting clears are taken over before Pixels is called, so that they can be handed to the
  // rasterizer together with the quad. With none waiting the plain draw is enough.
  m_target->TakePendingFills(m_fills);
  RasterSurface& target = m_target->Pixels();
  if (m_fills.empty())
    RasterDrawQuad(target, texels, quad, stage, coverage);
  else
    RasterDrawQuadOnFills(target, texels, quad, stage, coverage, m_fills.data(), m_fills.size());
}

HRESULT D3DDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitives) {
  if (const HRESULT hr = CheckDraw(type, primitives); FAILED(hr)) return hr;
  RasterVertex quad[4];
  // All four vertices are fetched before drawing, so a failure leaves the target unchanged. The
  // start is widened first, so adding k cannot wrap.
  for (int k = 0; k < 4; ++k)
    if (!FetchVertex(std::int64_t{startVertex} + k, quad[k])) return D3DERR_INVALIDCALL;
  DrawQuad(quad);
  return D3D_OK;
}

HRESULT D3DDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT vertices,
                                        UINT startIndex, UINT primitives) {
  if (const HRESULT hr = CheckDraw(type, primitives); FAILED(hr)) return hr;
  if (!m_indices) return D3DERR_INVALIDCALL;
  RasterVertex quad[4];
  for (UINT k = 0; k < 4; ++k) {
    std::uint32_t index = 0;
    if (!m_indices->Index(startIndex + k, index)) return D3DERR_INVALIDCALL;
    // The range the caller declared must hold every index it uses.
    if (index < minIndex || index - minIndex >= vertices) return D3DERR_INVALIDCALL;
    // The base is added after the range check, which applies to the raw index. A base of -4 turns
    // index 5 into vertex 1, while index 2 gives -2 and is refused.
    if (!FetchVertex(std::int64_t{baseVertex} + index, quad[k])) return D3DERR_INVALIDCALL;
  }
  DrawQuad(quad);
  return D3D_OK;
}

HRESULT D3DDevice::CreateVertexBuffer(UINT length, DWORD, DWORD, D3DPOOL pool, IDirect3DVertexBuffer9** out, void*) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // Pools beyond D3DPOOL_SYSTEMMEM, such as the scratch pool, are refused. Usage and vertex format
  // are ignored, because the draw looks at the format set by SetFVF.
  if (length == 0 || length > kMaxBufferLength || pool > D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
  *out = new D3DVertexBuffer(this, length, pool);
  return D3D_OK;
}

HRESULT D3DDevice::CreateIndexBuffer(UINT length, DWORD, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** out,
                                     void*) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // Only 16-bit indices are supported; D3DFMT_INDEX32 is refused at creation, not at the draw.
  if (length == 0 || length > kMaxBufferLength || pool > D3DPOOL_SYSTEMMEM || format != D3DFMT_INDEX16)
    return D3DERR_INVALIDCALL;
  *out = new D3DIndexBuffer(this, length, pool);
  return D3D_OK;
}

HRESULT D3DDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                               IDirect3DSurface9** out, void*) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  RasterFormat raster;
  const bool sizeOk = width > 0 && height > 0 && width <= kMaxPlainSurfaceSize && height <= kMaxPlainSurfaceSize;
  // The call to D3D9RasterFormat serves only as a test that the rasterizer knows the format; the
  // converted value is not used. System memory is the only pool, which makes these surfaces fit as
  // the twin of GetRenderTargetData and the source of UpdateSurface.
  if (!sizeOk || pool != D3DPOOL_SYSTEMMEM || !D3D9RasterFormat(format, raster)) return D3DERR_INVALIDCALL;
  SurfaceInfo info;
  info.nWidth = static_cast<int>(width);
  info.nHeight = static_cast<int>(height);
  info.format = format;
  info.pool = pool;
  *out = new D3DSurface(this, info);
  return D3D_OK;
}

HRESULT D3DDevice::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* twin) {
  D3DSurface* source = AsSurface(renderTarget, this);
  D3DSurface* target = AsSurface(twin, this);
  if (!source || !target || !source->IsRenderTarget() || source->Info().pool != D3DPOOL_DEFAULT)
    return D3DERR_INVALIDCALL;
  const SurfaceInfo& from = source->Info();
  const SurfaceInfo& to = target->Info();
  // Nothing is scaled or converted, so size and format must agree exactly, and the twin must not
  // be locked while it is written.
  const bool twinOk = to.pool == D3DPOOL_SYSTEMMEM && to.nWidth == from.nWidth && to.nHeight == from.nHeight &&
                      to.format == from.format && !target->IsLocked();
  if (!twinOk) return D3DERR_INVALIDCALL;
  RasterCopy(target->Pixels(), 0, 0, source->PixelsToRead(), RasterRect{0, 0, from.nWidth, from.nHeight}, false, 0);
  return D3D_OK;
}

// Copies from system memory to the default pool, the opposite way to GetRenderTargetData. The
// sizes may differ here, but the formats may not.
HRESULT D3DDevice::UpdateSurface(IDirect3DSurface9* sourceSurface, const RECT* sourceRect,
                                 IDirect3DSurface9* targetSurface, const POINT* point) {
  D3DSurface* source = AsSurface(sourceSurface, this);
  D3DSurface* target = AsSurface(targetSurface, this);
  if (!source || !target) return D3DERR_INVALIDCALL;
  const SurfaceInfo& from = source->Info();
  const SurfaceInfo& to = target->Info();
  if (from.pool != D3DPOOL_SYSTEMMEM || to.pool != D3DPOOL_DEFAULT || from.format != to.format || source->IsLocked() ||
      target->IsLocked())
    return D3DERR_INVALIDCALL;
  const RECT area = sourceRect ? *sourceRect : RECT{0, 0, from.nWidth, from.nHeight};
  const POINT at = point ? *point : POINT{0, 0};
  // The target rectangle has the source's size at the given point: {10, 20, 30, 50} placed at (5,
  // 5) becomes {5, 5, 25, 35}. Both must lie inside their surfaces; a rectangle that sticks out is
  // refused, not clipped.
  const RECT placed{at.x, at.y, at.x + (area.right - area.left), at.y + (area.bottom - area.top)};
  if (!D3D9RectInside(area, from.nWidth, from.nHeight) || !D3D9RectInside(placed, to.nWidth, to.nHeight))
    return D3DERR_INVALIDCALL;
  RasterCopy(target->Pixels(), at.x, at.y, source->PixelsToRead(),
             RasterRect{area.left, area.top, area.right, area.bottom}, false, 0);
  return D3D_OK;
}

HRESULT D3DDevice::SetDialogBoxMode(BOOL) { return D3D_OK; }

UINT D3DDevice::GetAvailableTextureMem() {
  const std::size_t budget = D3D9Switches().dwVideoMemory.load();
  // The budget may have been lowered below the use; taking the smaller of the two gives 0 then
  // instead of a wrapped value.
  return static_cast<UINT>(budget - std::min(budget, m_videoUsed));
}

namespace {

// Offers a single adapter, number 0, with a HAL device. Its only state is the display mode it
// reports, which CreateDevice updates.
class D3D final : public IDirect3D9 {
 public:
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* out) override;
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, DWORD usage,
                            D3DRESOURCETYPE resource, D3DFORMAT format) override;
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags, D3DPRESENT_PARAMETERS* parameters,
                       IDirect3DDevice9** out) override;

 private:
  // The display mode follows the last full-screen device.
  UINT m_modeWidth = kDefaultBackBufferWidth;
  UINT m_modeHeight = kDefaultBackBufferHeight;
};

HRESULT D3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
  if (adapter != 0 || type != D3DDEVTYPE_HAL || !caps) return D3DERR_INVALIDCALL;
  // The switches are read on each call, so the limits reported can change between calls.
  // Capabilities not set below stay zero.
  const D3D9TestSwitches& switches = D3D9Switches();
  *caps = D3DCAPS9{};
  caps->Caps2 = D3DCAPS2_DYNAMICTEXTURES;
  caps->Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD;
  caps->TextureCaps = switches.dwTextureCaps.load();
  caps->MaxTextureWidth = switches.dwMaxTextureSize.load();
  caps->MaxTextureHeight = switches.dwMaxTextureSize.load();
  // Quads are drawn through texture stage 0 alone.
  caps->MaxTextureBlendStages = 1;
  caps->MaxSimultaneousTextures = 1;
  return D3D_OK;
}

HRESULT D3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* out) {
  if (adapter != 0 || !out) return D3DERR_INVALIDCALL;
  *out = D3DADAPTER_IDENTIFIER9{};
  // snprintf cuts a name that is too long and still terminates it.
  std::snprintf(out->Driver, sizeof out->Driver, "%s", kSoftwareDriver);
  std::snprintf(out->Description, sizeof out->Description, "%s", kSoftwareDevice);
  // Versioned by the interface level it draws for: 9.0.0.0.
  out->DriverVersion = static_cast<std::int64_t>(D3D9DriverInterfaceVersion()) << 48;
  return D3D_OK;
}

HRESULT D3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, DWORD usage,
                               D3DRESOURCETYPE resource, D3DFORMAT format) {
  if (adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
  if (resource != D3DRTYPE_SURFACE && resource != D3DRTYPE_TEXTURE) return D3DERR_INVALIDCALL;
  RasterFormat raster = RasterFormat::X8R8G8B8;
  // Here raster only receives the result of the test. An unsupported format is
  // D3DERR_NOTAVAILABLE, whereas a wrong adapter, device or resource type is an invalid call.
  if (!D3D9RasterFormat(displayFormat, raster) || !D3D9RasterFormat(format, raster)) return D3DERR_NOTAVAILABLE;
  // Plain surfaces are plain; textures may also be render targets or dynamic.
  const DWORD supported = resource == D3DRTYPE_TEXTURE ? D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC : 0;
  // Any usage bit left after removing the supported ones refuses the format: render target plus
  // dynamic leaves 0 for a texture, but a surface asked for as a render target keeps its bit.
  return (usage & ~supported) == 0 ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT D3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
  if (adapter != 0 || !mode) return D3DERR_INVALIDCALL;
  mode->Width = m_modeWidth;
  mode->Height = m_modeHeight;
  mode->RefreshRate = kDisplayRefreshRate;
  // The format is fixed, whatever back buffer format the last device was created with.
  mode->Format = D3DFMT_X8R8G8B8;
  return D3D_OK;
}

HRESULT D3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND, DWORD flags, D3DPRESENT_PARAMETERS* parameters,
                          IDirect3DDevice9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (adapter != 0 || type != D3DDEVTYPE_HAL || !parameters) return D3DERR_INVALIDCALL;
  // Exactly one of the two flags must be given. With both, the masked value equals neither
  // constant; with none it is 0; either way the call is refused.
  const DWORD processing = flags & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING);
  const bool oneKind =
      processing == D3DCREATE_HARDWARE_VERTEXPROCESSING || processing == D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  if (!oneKind) return D3DERR_INVALIDCALL;
  // With this switch set only software vertex processing gets a device, so a caller has to ask
  // again with the other flag.
  if (processing == D3DCREATE_HARDWARE_VERTEXPROCESSING && D3D9Switches().bRefuseHardware.load())
    return D3DERR_NOTAVAILABLE;
  D3DPRESENT_PARAMETERS checked = *parameters;
  if (const HRESULT hr = D3DDevice::CheckParameters(checked); FAILED(hr)) return hr;
  *parameters = checked;
  // Uses the checked sizes, so a full-screen request with width 0 reports the default width as the
  // mode. A windowed device leaves the mode alone.
  if (!checked.Windowed) {
    m_modeWidth = checked.BackBufferWidth;
    m_modeHeight = checked.BackBufferHeight;
  }
  *out = new D3DDevice(checked);
  return D3D_OK;
}

}  // namespace

// Returns null rather than an error code, both for a version other than D3D_SDK_VERSION and when
// the switch refuses; callers must test the pointer.
IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION || D3D9Switches().bRefuseDevice.load()) return nullptr;
  return new D3D;
}
