/*
 * Holds the global player options and loads them through a temporary copy, so a failed load leaves
 * the current ones untouched.
 */
#include "data/option_data.h"

#include <algorithm>

cOptionData g_OptionData;

cOptionData::cOptionData() {
  UseLayout(g_nDataVersion);
  Clear();
  bMusic = 1;
  nVolume = 7;
  strRankingName = "aaa";
}

void cOptionData::RegisterFields(std::int32_t) {
  ClearLayout();
  AddInt(&nColorTheme);
  AddInt(&bMusic);
  AddInt(&nVolume);
  AddInt(&nNameEntryMode);
  AddStringField(strRankingName);
}

// Out-of-range values move to the nearest limit: a volume of 15 becomes 10, -1 becomes 0.
void cOptionData::Clamp() {
  nColorTheme = std::clamp(nColorTheme, 0, 23);
  bMusic = std::clamp(bMusic, 0, 1);
  nVolume = std::clamp(nVolume, 0, 10);
  nNameEntryMode = std::clamp(nNameEntryMode, 0, 3);
}

bool cOptionData::Load(std::string_view path) {
  cOptionData read = *this;
  if (!read.LoadFromFile(path)) return false;
  read.Clamp();
  *this = read;
  return true;
}
