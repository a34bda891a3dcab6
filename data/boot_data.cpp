/*
 * Lays out two ints for every version; Load reads into a copy, then assigns.
 */
#include "data/boot_data.h"

cBootData g_BootData;

void cBootData::RegisterFields(std::int32_t) {
  ClearLayout();
  AddInt(&nDrawMode);
  AddInt(&bNoAsk);
}

bool cBootData::Load(std::string_view path) {
  cBootData read = *this;
  if (!read.LoadFromFile(path)) return false;
  *this = read;
  return true;
}
