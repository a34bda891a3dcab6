/*
 * Draws CP932 text by turning each glyph into a small managed texture and sending it to the device
 * as one textured quad. DrawTextA splits the text into lines, DrawLine walks a line character by
 * character and advances the pen, TextureOf finds or makes the texture, and the sprite's DrawGlyph
 * issues the quad. A sprite draws only between Begin and End, which save and restore the device's
 * blend states around the glyphs. Measuring with DT_CALCRECT goes to the face alone and needs
 * neither sprite nor textures.
 */
#include "platform/d3d9/d3dx_font.h"

#include <algorithm>
#include <cstring>

#include "platform/font/font_face.h"

namespace {

constexpr DWORD kGlyphFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr D3DRENDERSTATETYPE kBlendStates[3] = {D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND};

// Doubles from 1 until n fits, so 20 gives 32, 32 stays 32, and 0 or 1 gives 1.
int PowerOfTwoAtLeast(int n) {
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

// Packs the character's bytes into the low 16 bits and its length above them, so that a one-byte
// and a two-byte character cannot share a key: 0x41 becomes 0x10041, the pair 0x82 0xA0 becomes
// 0x282A0.
std::uint32_t CacheKey(std::string_view character) {
  std::uint32_t key = 0;
  for (char c : character) key = key << 8 | static_cast<unsigned char>(c);
  return key | static_cast<std::uint32_t>(character.size()) << 16;
}

// White where the glyph is set, transparent elsewhere: the sprite's
// modulation gives the text colour.
bool FillGlyphTexture(IDirect3DTexture9* texture, const FontGlyph& glyph) {
  IDirect3DSurface9* level = nullptr;
  if (FAILED(texture->GetSurfaceLevel(0, &level))) return false;
  D3DLOCKED_RECT locked;
  const bool ok = SUCCEEDED(level->LockRect(&locked, nullptr, 0));
  if (ok) {
    for (int y = 0; y < glyph.height; ++y) {
      // Pitch is in bytes and may exceed the row's pixels, so the row is found on a byte pointer
      // before the cast. Texels outside the glyph's box are not written; DrawGlyph's texture
      // coordinates end at the box.
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch);
      for (int x = 0; x < glyph.width; ++x) row[x] = glyph.Set(x, y) ? 0xFFFFFFFFu : 0u;
    }
    level->UnlockRect();
  }
  level->Release();
  return ok;
}

}  // namespace

void D3DXSetFaceName(D3DXFONT_DESCA& desc, std::string_view face) {
  std::size_t n = 0;
  while (n < face.size()) {
    const std::size_t step = static_cast<std::size_t>(FontCharLength(face.substr(n)));
    // The whole character must fit beside the terminator: after 30 bytes a double-byte character
    // would make 32, more than 31, so the name ends at 30.
    if (n + step > LF_FACESIZE - 1) break;
    n += step;
  }
  std::memset(desc.FaceName, 0, sizeof desc.FaceName);
  std::memcpy(desc.FaceName, face.data(), n);
}

ID3DXSprite::ID3DXSprite(IDirect3DDevice9* device) : m_device(device) {}

ID3DXSprite::~ID3DXSprite() {
  if (m_vertices) m_vertices->Release();
}

HRESULT ID3DXSprite::Begin(DWORD flags) {
  if (m_bOpen || !m_device) return D3DERR_INVALIDCALL;
  // Managed, so that a device reset never waits for the sprite.
  if (!m_vertices && FAILED(m_device->CreateVertexBuffer(4 * sizeof(RasterVertex), 0, kGlyphFvf, D3DPOOL_MANAGED,
                                                         &m_vertices, nullptr)))
    return D3DERR_INVALIDCALL;
  // Saved whatever the flags are, because End writes all three back unconditionally.
  for (int i = 0; i < 3; ++i) m_device->GetRenderState(kBlendStates[i], &m_savedBlend[i]);
  if (flags & D3DXSPRITE_ALPHABLEND) {
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  }
  m_bOpen = true;
  return D3D_OK;
}

HRESULT ID3DXSprite::End() {
  if (!m_bOpen) return D3DERR_INVALIDCALL;
  for (int i = 0; i < 3; ++i) m_device->SetRenderState(kBlendStates[i], m_savedBlend[i]);
  // Unbinds the last glyph's texture and the sprite's vertex buffer, so that the device does not
  // go on pointing at them after the bracket.
  m_device->SetTexture(0, nullptr);
  m_device->SetStreamSource(0, nullptr, 0, 0);
  m_bOpen = false;
  return D3D_OK;
}

bool ID3DXSprite::DrawGlyph(IDirect3DTexture9* texture, int x, int y, int w, int h, int tw, int th, DWORD color) {
  if (!m_bOpen) return false;
  // Positions offset by half a pixel, so that texel k lands on column x + k.
  const float l = static_cast<float>(x) - 0.5f, t = static_cast<float>(y) - 0.5f;
  const float r = l + static_cast<float>(w), b = t + static_cast<float>(h);
  // The glyph fills only the top-left part of its texture: 20 pixels of a 32-texel texture end at
  // u = 0.625.
  const float u = static_cast<float>(w) / static_cast<float>(tw), v = static_cast<float>(h) / static_cast<float>(th);
  // Strip order is top-left, bottom-left, top-right, bottom-right; two triangles then cover the
  // rectangle.
  const RasterVertex quad[4] = {{l, t, 0.0f, 1.0f, color, 0.0f, 0.0f},
                                {l, b, 0.0f, 1.0f, color, 0.0f, v},
                                {r, t, 0.0f, 1.0f, color, u, 0.0f},
                                {r, b, 0.0f, 1.0f, color, u, v}};
  void* data = nullptr;
  // Each glyph overwrites the same four vertices, so the quad must be drawn before the next call
  // fills the buffer.
  if (FAILED(m_vertices->Lock(0, sizeof quad, &data, 0))) return false;
  std::memcpy(data, quad, sizeof quad);
  m_vertices->Unlock();
  m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  m_device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  m_device->SetTexture(0, texture);
  m_device->SetStreamSource(0, m_vertices, 0, sizeof(RasterVertex));
  m_device->SetFVF(kGlyphFvf);
  return SUCCEEDED(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2));
}

ID3DXFont::ID3DXFont(IDirect3DDevice9* device, std::shared_ptr<FontFace> face)
    : m_device(device), m_face(std::move(face)) {}

// The map owns one reference to each texture; entries of blank glyphs hold null.
ID3DXFont::~ID3DXFont() {
  for (auto& [key, glyph] : m_textures)
    if (glyph.texture) glyph.texture->Release();
}

// One managed texture per glyph, made on first use; null for a glyph
// without pixels.
const ID3DXFont::GlyphTexture* ID3DXFont::TextureOf(std::string_view character) {
  const std::uint32_t key = CacheKey(character);
  auto found = m_textures.find(key);
  // A cached blank glyph also ends here, with null, and is not examined again.
  if (found != m_textures.end()) return found->second.texture ? &found->second : nullptr;
  const FontGlyph& glyph = m_face->Glyph(character);
  GlyphTexture made;
  if (glyph.width > 0 && glyph.height > 0) {
    made.size = PowerOfTwoAtLeast(std::max(glyph.width, glyph.height));
    const UINT size = static_cast<UINT>(made.size);
    if (FAILED(D3DXCreateTexture(m_device, size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &made.texture)))
      return nullptr;  // not cached: tried again next time
    if (!FillGlyphTexture(made.texture, glyph)) {
      made.texture->Release();
      return nullptr;
    }
  }
  // The returned pointer stays good while later glyphs are added, since unordered_map does not
  // move its elements when it rehashes.
  const GlyphTexture& kept = m_textures.emplace(key, made).first->second;
  return kept.texture ? &kept : nullptr;
}

bool ID3DXFont::DrawLine(ID3DXSprite& sprite, std::string_view line, int x, int y, DWORD color) {
  bool ok = true;
  while (!line.empty()) {
    // substr cuts the length at the end of the line, so a lone lead byte there gives a one-byte
    // character. The loop therefore removes character.size(), not the length FontCharLength
    // reported.
    const std::string_view character = line.substr(0, static_cast<std::size_t>(FontCharLength(line)));
    const FontGlyph& glyph = m_face->Glyph(character);
    if (const GlyphTexture* t = TextureOf(character))
      ok = sprite.DrawGlyph(t->texture, x + glyph.left, y + glyph.top, glyph.width, glyph.height, t->size, t->size,
                            color) &&
           ok;
    // Advances for blank glyphs and failed draws too, so the following characters keep their
    // places.
    x += glyph.advance;
    line.remove_prefix(character.size());
  }
  return ok;
}

INT ID3DXFont::DrawTextA(ID3DXSprite* sprite, const char* text, INT count, RECT* rect, DWORD format, DWORD color) {
  if (!text || !rect) return 0;
  std::string_view rest(text, count < 0 ? std::strlen(text) : static_cast<std::size_t>(count));
  const int lineHeight = m_face->CellHeight();
  // The deleter closes the sprite before releasing it, on every return path. After a failed Begin
  // the End call merely returns an error, as the sprite is not open.
  std::unique_ptr<ID3DXSprite, void (*)(ID3DXSprite*)> own(nullptr, [](ID3DXSprite* s) { s->End(), s->Release(); });
  if (!(format & DT_CALCRECT) && !sprite) {
    own.reset(new ID3DXSprite(m_device));
    if (FAILED(own->Begin(D3DXSPRITE_ALPHABLEND))) return 0;
    sprite = own.get();
  }
  int lines = 0, widest = 0;
  bool ok = true;
  // Runs once even for empty text, and a trailing newline opens another line: "a\n" counts as two
  // lines. A failed line does not stop the later ones, but makes the result 0.
  for (;;) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    if (format & DT_CALCRECT)
      widest = std::max(widest, m_face->MeasureRun(line));
    else
      ok = DrawLine(*sprite, line, rect->left, rect->top + lines * lineHeight, color) && ok;
    ++lines;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  if (format & DT_CALCRECT) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + lines * lineHeight;
  }
  return ok ? lines * lineHeight : 0;
}

HRESULT D3DXCreateFontIndirectA(IDirect3DDevice9* device, const D3DXFONT_DESCA* desc, ID3DXFont** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!device || !desc) return D3DERR_INVALIDCALL;
  // Bounded by the array, as a caller may fill all 32 bytes and leave no terminator.
  const std::size_t length = strnlen(desc->FaceName, LF_FACESIZE);
  std::shared_ptr<FontFace> face =
      FontFace::Open(std::string_view(desc->FaceName, length), desc->Height, static_cast<int>(desc->Width));
  if (!face) return D3DERR_NOTAVAILABLE;
  *out = new ID3DXFont(device, std::move(face));
  return D3D_OK;
}

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = device ? new ID3DXSprite(device) : nullptr;
  return device ? D3D_OK : D3DERR_INVALIDCALL;
}
