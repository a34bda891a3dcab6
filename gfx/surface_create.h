// Creating, loading and releasing surfaces, the game palette and the
// transparent colour, and rectangle fills.
#pragma once

#include <list>
#include <vector>

#include "gfx/surface.h"

bool DDCreateSurface(DDSURFACEDATA& surface, int width, int height, int colorKey, int systemMemory, int d3dMemoryType,
                     int aliasOnly, int restore);
// 0 success, CREATESURFACE_ERR, LOADIMAGE_ERR, or a failed Direct3D result.
HRESULT DDCreateSurfaceFromFile(DDSURFACEDATA& surface, const char* path, int colorKey, int bpp, int systemMemory,
                                int d3dMemoryType, int aliasOnly, int keepPixelMap, int mirrorWidth, int mirrorHeight,
                                int restore);
bool DDCheckSurfaceResult(HRESULT code);
// Loads the records of the given indexes from the descriptor table given to DDInit.
bool DDLoadSurfaces(DDSURFACEDATA* surfaces, const std::vector<int>& indexes, int count);
int DDCheckBitmapSize(int* tooLarge, const char* path, int maxWidth, int maxHeight);

bool DDAddSurface(std::vector<DDSURFACEDATA>& surfaces, std::vector<DDSURFACEINFO>& infos, int width, int height,
                  int colorKey, int systemMemory, int d3dMemoryType, int aliasOnly);
bool DDAddSurfaceToList(std::list<DDSURFACEDATA>& surfaces, std::list<DDSURFACEINFO>& infos, int width, int height,
                        int colorKey, int systemMemory, int d3dMemoryType, int aliasOnly);
bool DDInsertSurfaceToList(std::list<DDSURFACEDATA>& surfaces, std::list<DDSURFACEINFO>& infos, int index, int width,
                           int height, int colorKey, int systemMemory, int d3dMemoryType, int aliasOnly);
int DDRemoveSurfaceFromList(std::list<DDSURFACEDATA>& surfaces, std::list<DDSURFACEINFO>& infos,
                            const DDSURFACEDATA* surface);

bool DDLoadPaletteFromFile(std::array<PALETTEENTRY, 256>& palette, const char* path, int unused);
int DDSetTransmit(const char* path);
void SetTrans(BYTE red, BYTE green, BYTE blue);
// Fills the palette from the 16 x 16 block at rows 8..23 of a palette image.
int DDSetPalette_UnPal(std::array<PALETTEENTRY, 256>& palette, DDSURFACEDATA& surface);

bool CopyBitmap(DDSURFACEDATA& surface, const char* path, int bpp, int keepPixelMap, int mirrorWidth, int mirrorHeight);
bool DDCreateMirror(DDSURFACEDATA& destination, DDSURFACEDATA& source, int mirrorWidth, int mirrorHeight);
bool DDReloadBitmap(DDSURFACEDATA& surface, int bpp);

// A DirectDraw picture finished by several draws (a glyph atlas) held in few
// bytes while it has no more than 256 colours, until it is next drawn on.
void DDPackPixels(DDSURFACEDATA& surface);
void DDReleaseSurface(DDSURFACEDATA* surface);
void DDReleaseSurfaceVector(std::vector<DDSURFACEDATA>& surfaces);
void DDReleaseSurfaceList(std::list<DDSURFACEDATA>& surfaces);

int DDCopyPixels(std::uint8_t** slot, DDSURFACEDATA& surface);
DWORD DDPalToRGB16(const PALETTEENTRY& entry);

void DDFillRect(DDSURFACEDATA& surface, int x, int y, int w, int h, DWORD paletteNumber);
void DDFillSurface(DDSURFACEDATA& surface, DWORD paletteNumber);
void DDFillRectARGB(DDSURFACEDATA& surface, int x, int y, int w, int h, DWORD value);
