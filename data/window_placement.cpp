/*
 * Keeps the window's position and size as a five-integer record. Load screens the stored values
 * before taking them over; Save writes them as they are.
 */
#include "data/window_placement.h"

#include <algorithm>

cWindowPlacement g_WindowPlacement;

namespace {

// A client size beyond this is no window's size: the record is broken.
constexpr int kMaxClientSize = 16384;

}  // namespace

void cWindowPlacement::Set(int nx, int ny, int w, int h, int max) {
  x = nx;
  y = ny;
  width = w;
  height = h;
  maximised = max;
}

void cWindowPlacement::RegisterFields(std::int32_t) {
  ClearLayout();
  AddInt(&x);
  AddInt(&y);
  AddInt(&width);
  AddInt(&height);
  AddInt(&maximised);
}

bool cWindowPlacement::Load(const std::string& path, int desktopWidth, int desktopHeight) {
  // Read into a temporary, so a failed load leaves the current placement untouched.
  cWindowPlacement read;
  if (!read.LoadFromFile(path)) return false;
  x = std::clamp(read.x, 0, std::max(desktopWidth, 0));
  y = std::clamp(read.y, 0, std::max(desktopHeight, 0));
  // One bad side drops both: 800 by 0 becomes 0 by 0.
  const bool sizeOk =
      read.width > 0 && read.height > 0 && read.width <= kMaxClientSize && read.height <= kMaxClientSize;
  width = sizeOk ? read.width : 0;
  height = sizeOk ? read.height : 0;
  maximised = read.maximised;
  return true;
}

bool cWindowPlacement::Save(const std::string& path) const {
  return const_cast<cWindowPlacement*>(this)->SaveToFile(path);
}
