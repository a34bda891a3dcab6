/*
 * Reports the software device as one display entry, its memory switch cut down to whole megabytes
 * by the shift, so 67108864 bytes read "64 MB".
 */
#include <string>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_internal.h"

D3D9Diagnostics D3D9GetDiagnostics() {
  D3D9Diagnostics diagnostics;
  diagnostics.strDirectXVersion = "DirectX 9 (software)";
  D3D9DisplayDiagnostics device;
  device.strChipType = kSoftwareDevice;
  device.strDisplayMemory = std::to_string(D3D9Switches().dwVideoMemory.load() >> 20) + " MB";
  device.strDdiVersion = std::to_string(D3D9DriverInterfaceVersion());
  diagnostics.devices.push_back(device);
  return diagnostics;
}
