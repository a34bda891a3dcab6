// Seeds: user_data/Window.dat
// Max-len: 4096
// The window placement: the position kept on the desktop, a size no window
// can have dropped.
#include <cstdlib>

#include "data/window_placement.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int kDesktopWidth = 1920;
constexpr int kDesktopHeight = 1080;

bool Placeable(const cWindowPlacement& w) {
  const bool noSize = w.width == 0 && w.height == 0;
  const bool size = w.width > 0 && w.height > 0 && w.width <= 16384 && w.height <= 16384;
  return w.x >= 0 && w.x <= kDesktopWidth && w.y >= 0 && w.y <= kDesktopHeight && (noSize || size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input;
  const std::string& path = input.Write(DP_WINDOW, data, size);
  cWindowPlacement placement;
  if (placement.Load(path, kDesktopWidth, kDesktopHeight) && !Placeable(placement)) std::abort();
  return 0;
}
