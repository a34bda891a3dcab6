#include "gfx/display_report.h"

#include "core/format.h"
#include "core/log.h"
#include "gfx/surface.h"

namespace {

void GetVideoMemoryBytes(DWORD& total, DWORD& freeBytes) {
  total = freeBytes = 0;
  if (!lpDD) return;
  DDSCAPS2 caps;
  caps.dwCaps = DDSCAPS_VIDEOMEMORY;
  if (FAILED(lpDD->GetAvailableVidMem(&caps, &total, &freeBytes))) total = freeBytes = 0;
}

}  // namespace

void GetVideoMemoryMB(int* total, int* freeMB) {
  DWORD t = 0, f = 0;
  GetVideoMemoryBytes(t, f);
  *total = static_cast<int>(t >> 20);
  *freeMB = static_cast<int>(f >> 20);
}

int GetDdiVersion() {
  const int version = D3D9DriverInterfaceVersion();
  return version > 0 ? version : 99999;
}

int WriteDxDiagReport(std::string& block, int) {
  if (!lpDTCon) return 0;
  const D3DCAPS9& caps = lpDTCon->Caps;
  block += StrFormat("---デバイス%d\n", 0);
  block += StrFormat("DDI : %d\n", GetDdiVersion());
  block += StrFormat("TextureMaxSize : (%d,%d)\n", static_cast<int>(caps.MaxTextureWidth),
                  static_cast<int>(caps.MaxTextureHeight));
  const struct {
    bool present;
    const char* line;
  } flags[] = {
      {(caps.Caps3 & D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD) != 0,
       "D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD\n"},
      {(caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0, "D3DPTEXTURECAPS_POW2\n"},
      {(caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0, "D3DPTEXTURECAPS_SQUAREONLY\n"},
      {(caps.Caps2 & D3DCAPS2_DYNAMICTEXTURES) != 0, "D3DCAPS2_DYNAMICTEXTURES\n"},
  };
  for (const auto& f : flags)
    if (f.present) block += f.line;
  return 1;
}

int WriteDisplayReport(int detail) {
  std::string block = g_DDInitParams.nWindowMode ? "Mode : Window\n" : "Mode : Fullscreen\n";
  block += StrFormat("Bpp : %d\n", g_DDInitParams.nBpp);
  if (lpDD) {
    DWORD total = 0, freeBytes = 0, hz = 0;
    GetVideoMemoryBytes(total, freeBytes);
    lpDD->GetMonitorFrequency(&hz);
    block += StrFormat("VRAM Total : %.3fMB\n", total / 1048576.0);
    block += StrFormat("VRAM Free : %.3fMB\n", freeBytes / 1048576.0);
    block += StrFormat("RR : %u\n", static_cast<unsigned>(hz));
  }
  if (lpDTCon) WriteDxDiagReport(block, detail);
  return ReportAppendBlock(block);
}
