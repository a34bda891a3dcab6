/*
 * Collects facts about the display and its driver as text and appends them to the report in one
 * piece. WriteDisplayReport writes the mode and the DirectDraw figures, then lets
 * WriteDxDiagReport add one block per display device when a Direct3D back end exists. The helpers
 * below each return finished lines, or an empty string when their query fails, so a failed query
 * shortens the report instead of stopping it. The two number queries can also be called on their
 * own.
 */
#include "gfx/display_report.h"

#include <cstdint>
#include <cstdlib>

#include "core/format.h"
#include "core/log.h"
#include "gfx/surface.h"

namespace {

void GetVideoMemoryBytes(DWORD& total, DWORD& freeBytes) {
  total = freeBytes = 0;
  if (!lpDD) return;
  DDSCAPS2 caps;
  caps.dwCaps = DDSCAPS_VIDEOMEMORY;
  // A failed query sets both figures back to 0, so no half-written result gets out.
  if (FAILED(lpDD->GetAvailableVidMem(&caps, &total, &freeBytes))) total = freeBytes = 0;
}

}  // namespace

// Shifting right by 20 divides by 1048576 and drops the remainder: 268435455 bytes, one short of
// 256 MB, give 255.
void GetVideoMemoryMB(int* total, int* freeMB) {
  DWORD t = 0, f = 0;
  GetVideoMemoryBytes(t, f);
  *total = static_cast<int>(t >> 20);
  *freeMB = static_cast<int>(f >> 20);
}

// Only the first device counts. atoi reads the leading digits and yields 0 for text without any;
// that case and an empty device list both return 99999, so an unknown version compares as higher
// than a real one.
int GetDdiVersion() {
  const D3D9Diagnostics diagnostics = D3D9GetDiagnostics();
  if (diagnostics.devices.empty()) return 99999;
  const int version = std::atoi(diagnostics.devices.front().strDdiVersion.c_str());
  return version > 0 ? version : 99999;
}

namespace {

const char* Mark(bool yes) { return yes ? "○" : "×"; }

std::string DriverLine(UINT adapter) {
  D3DADAPTER_IDENTIFIER9 id;
  if (!lpD3D || FAILED(lpD3D->GetAdapterIdentifier(adapter, 0, &id))) return "";
  // The 64-bit version holds four 16-bit parts, highest first. 0x0006000E000A1A5D splits into high
  // 0x0006000E and low 0x000A1A5D and prints as 6.14.0010.6749.
  const auto high = static_cast<std::uint32_t>(static_cast<std::uint64_t>(id.DriverVersion) >> 32);
  const auto low = static_cast<std::uint32_t>(id.DriverVersion);
  return StrFormat("Driver : %s %1d.%02d.%04d.%04d\n", id.Driver, static_cast<int>(high >> 16),
                   static_cast<int>(high & 0xFFFF), static_cast<int>(low >> 16), static_cast<int>(low & 0xFFFF));
}

// Every field of the capabilities record, one a line.
std::string CapsDump(const D3DCAPS9& caps) {
  return StrFormat(
      "Caps2 : 0x%08X\nCaps3 : 0x%08X\nTextureCaps : 0x%08X\nMaxTextureWidth : %u\n"
      "MaxTextureHeight : %u\nMaxTextureBlendStages : %u\nMaxSimultaneousTextures : %u\n",
      static_cast<unsigned>(caps.Caps2), static_cast<unsigned>(caps.Caps3), static_cast<unsigned>(caps.TextureCaps),
      static_cast<unsigned>(caps.MaxTextureWidth), static_cast<unsigned>(caps.MaxTextureHeight),
      static_cast<unsigned>(caps.MaxTextureBlendStages), static_cast<unsigned>(caps.MaxSimultaneousTextures));
}

// Only flags that are set produce a line, so a missing name in the report means the capability bit
// is clear.
std::string CapsLines(const D3DCAPS9& caps) {
  const struct {
    bool present;
    const char* line;
  } flags[] = {
      {(caps.Caps3 & D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD) != 0, "D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD\n"},
      {(caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0, "D3DPTEXTURECAPS_POW2\n"},
      {(caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0, "D3DPTEXTURECAPS_SQUAREONLY\n"},
      {(caps.Caps2 & D3DCAPS2_DYNAMICTEXTURES) != 0, "D3DCAPS2_DYNAMICTEXTURES\n"},
  };
  std::string lines;
  for (const auto& f : flags)
    if (f.present) lines += f.line;
  return lines;
}

// One line per usage: whether a surface and a texture of the display format
// can be made with it.
std::string FormatMatrix(UINT adapter) {
  static const struct {
    const char* label;
    DWORD usage;
  } kUsages[] = {
      {"AU", 0x400}, {"DE", 2},    {"DM", 0x4000}, {"DO", 0x20}, {"DY", 0x200}, {"NP", 0x100},
      {"PO", 0x40},  {"RT", 0x80}, {"RE", 1},      {"SO", 0x10}, {"WR", 8},
  };
  // The display format serves both as the adapter's mode and as the format under test. Both lpD3D
  // and lpDTCon are used unchecked here: WriteDxDiagReport has tested lpDTCon, and
  // DisplayDeviceBlock tests lpD3D before it asks for the matrix.
  const auto cell = [&](const char* label, const char* kind, DWORD usage, D3DRESOURCETYPE resource) {
    const HRESULT hr = lpD3D->CheckDeviceFormat(adapter, lpDTCon->DeviceType, lpDTCon->DisplayFormat, usage, resource,
                                                lpDTCon->DisplayFormat);
    // Any success code counts as a circle. The two expected failures get marks of their own, and
    // the dash stands for every other error, such as a lost device.
    const char* result = SUCCEEDED(hr)               ? "○ "
                         : hr == D3DERR_NOTAVAILABLE ? "× "
                         : hr == D3DERR_INVALIDCALL  ? "？ "
                                                     : "－ ";
    return std::string(label) + "-" + kind + result;
  };
  // Each row pairs the surface and the texture answer for one usage, for example "RT-SU○ RT-TE× ".
  std::string matrix;
  for (const auto& u : kUsages)
    matrix += cell(u.label, "SU", u.usage, D3DRTYPE_SURFACE) + cell(u.label, "TE", u.usage, D3DRTYPE_TEXTURE) + "\n";
  return matrix;
}

std::string DisplayDeviceBlock(UINT adapter, const D3D9DisplayDiagnostics& device, int detail) {
  std::string block = StrFormat("---デバイス%d\n", static_cast<int>(adapter));
  block += StrFormat("Destination : %s\n", device.strChipType.c_str());
  block += StrFormat("VRAM : %s\n", device.strDisplayMemory.c_str());
  block += DriverLine(adapter);
  block += StrFormat("DDI : %s\n", device.strDdiVersion.c_str());
  D3DCAPS9 caps;
  // caps is filled only by a successful call, so everything read from it stays inside this branch.
  if (lpD3D && SUCCEEDED(lpD3D->GetDeviceCaps(adapter, lpDTCon->DeviceType, &caps))) {
    block += StrFormat("TextureMaxSize : (%d,%d)\n", static_cast<int>(caps.MaxTextureWidth),
                       static_cast<int>(caps.MaxTextureHeight));
    block += StrFormat("TextureMaxBlend : (%d,%d)\n", static_cast<int>(caps.MaxTextureBlendStages),
                       static_cast<int>(caps.MaxSimultaneousTextures));
    if (detail) block += CapsDump(caps);
    block += CapsLines(caps);
  }
  if (detail && lpD3D) block += FormatMatrix(adapter);
  block += StrFormat("DirectDraw : %s\n", Mark(device.bDDAcceleration));
  block += StrFormat("Direct3D : %s\n", Mark(device.b3DAcceleration));
  block += StrFormat("AGP : %s\n", Mark(device.bAgp));
  return block;
}

}  // namespace

int WriteDxDiagReport(std::string& block, int detail) {
  // Leaves the block untouched without a back end; the device blocks below read lpDTCon without
  // testing it again.
  if (!lpDTCon) return 0;
  const D3D9Diagnostics diagnostics = D3D9GetDiagnostics();
  block += diagnostics.strDirectXVersion + "\n";
  if (lpDevice) block += StrFormat("TextureMem : %dMB\n", static_cast<int>(lpDevice->GetAvailableTextureMem() >> 20));
  // The position in the diagnostics list is also passed to Direct3D as the adapter number, so the
  // driver and capability lines match their device only while both lists have the same order.
  for (std::size_t i = 0; i < diagnostics.devices.size(); ++i)
    block += DisplayDeviceBlock(static_cast<UINT>(i), diagnostics.devices[i], detail);
  return 1;
}

int WriteDisplayReport(int detail) {
  std::string block = g_DDInitParams.nWindowMode ? "Mode : Window\n" : "Mode : Fullscreen\n";
  block += StrFormat("Bpp : %d\n", g_DDInitParams.nBpp);
  if (lpDD) {
    // The zeros are what gets printed if a query leaves its figure unset.
    DWORD total = 0, freeBytes = 0, hz = 0;
    GetVideoMemoryBytes(total, freeBytes);
    lpDD->GetMonitorFrequency(&hz);
    // Dividing by a double keeps the fraction that GetVideoMemoryMB drops: 100000000 bytes print
    // as 95.367MB.
    block += StrFormat("VRAM Total : %.3fMB\n", total / 1048576.0);
    block += StrFormat("VRAM Free : %.3fMB\n", freeBytes / 1048576.0);
    block += StrFormat("RR : %u\n", static_cast<unsigned>(hz));
  }
  if (lpDTCon) WriteDxDiagReport(block, detail);
  return ReportAppendBlock(block);
}
