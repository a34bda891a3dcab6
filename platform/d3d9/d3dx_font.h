// The helper library's text: fonts made from a description (face, height)
// and the sprite that draws their glyphs as textured quads into the device's
// current render target. Glyphs come from FreeType (platform/font/); text is
// CP932.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "platform/d3d9/d3d9.h"

class FontFace;

constexpr DWORD D3DXSPRITE_ALPHABLEND = 0x10;
constexpr DWORD D3DXSPRITE_SORT_TEXTURE = 0x20;
constexpr DWORD DT_TOP = 0x0;
constexpr DWORD DT_LEFT = 0x0;
constexpr DWORD DT_NOCLIP = 0x100;
constexpr DWORD DT_CALCRECT = 0x400;
constexpr int LF_FACESIZE = 32;

struct D3DXFONT_DESCA {
  INT Height = 0;
  UINT Width = 0;
  UINT Weight = 0;
  UINT MipLevels = 0;
  BOOL Italic = FALSE;
  BYTE CharSet = 0;
  BYTE OutputPrecision = 0;
  BYTE Quality = 0;
  BYTE PitchAndFamily = 0;
  char FaceName[LF_FACESIZE] = {};
};

// Copies a face name into FaceName: at most 31 bytes, never half of a
// double-byte character, always terminated.
void D3DXSetFaceName(D3DXFONT_DESCA& desc, std::string_view face);

// Between Begin and End every glyph the fonts draw through the sprite is a
// quad of the glyph's texture in the text colour (texture and diffuse
// modulated, colour and alpha) on the bound render target, inside the scene
// the caller opened. With D3DXSPRITE_ALPHABLEND the source-alpha blend is
// switched on for the bracket; End puts the three blend states back. The
// texture stage, texture, stream and vertex format are left as the glyphs
// set them: every draw of the game sets its own.
class ID3DXSprite : public IDirect3DResource9 {
 public:
  explicit ID3DXSprite(IDirect3DDevice9* device);
  ~ID3DXSprite() override;
  HRESULT Begin(DWORD flags);
  HRESULT End();

  // Not part of the interface: one glyph quad (the fonts' way in).
  bool DrawGlyph(IDirect3DTexture9* texture, int x, int y, int w, int h, int tw, int th, DWORD color);
  bool IsOpen() const { return m_bOpen; }

 private:
  IDirect3DDevice9* m_device;
  IDirect3DVertexBuffer9* m_vertices = nullptr;
  bool m_bOpen = false;
  DWORD m_savedBlend[3] = {};
};

class ID3DXFont : public IDirect3DResource9 {
 public:
  ID3DXFont(IDirect3DDevice9* device, std::shared_ptr<FontFace> face);
  ~ID3DXFont() override;

  // Draws `count` bytes (-1: up to the terminating zero) with the top-left of
  // the first cell at the rectangle's top-left, lines split at '\n' and
  // line heights apart; without a sprite one is opened for the call.
  // DT_CALCRECT draws nothing and sets right and bottom to the text's
  // extent. The height of the text, 0 on failure.
  INT DrawTextA(ID3DXSprite* sprite, const char* text, INT count, RECT* rect, DWORD format, DWORD color);

  // Not part of the interface: the face the glyphs come from.
  FontFace& Face() const { return *m_face; }

 private:
  struct GlyphTexture {
    IDirect3DTexture9* texture = nullptr;
    int size = 0;
  };
  const GlyphTexture* TextureOf(std::string_view character);
  bool DrawLine(ID3DXSprite& sprite, std::string_view line, int x, int y, DWORD color);

  IDirect3DDevice9* m_device;
  std::shared_ptr<FontFace> m_face;
  std::unordered_map<std::uint32_t, GlyphTexture> m_textures;
};

// The face is found as FontMatchFace says (platform/font/font_face.h);
// height as in CreateFontA, width 0 keeps the face's aspect.
HRESULT D3DXCreateFontIndirectA(IDirect3DDevice9* device, const D3DXFONT_DESCA* desc, ID3DXFont** out);
HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** out);
