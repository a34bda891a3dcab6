// The player's options: "user_data\\Option.dat".
#pragma once

#include <string>

#include "data/data_record.h"

struct cOptionData : cDataRecord {
  std::int32_t nColorTheme = 0;     // 0..23, the 8-bit palette theme
  std::int32_t bMusic = 1;          // 0 or 1
  std::int32_t nVolume = 7;         // 0..10, index of the sound attenuation table
  std::int32_t nNameEntryMode = 0;  // 0..3
  std::string strRankingName = "aaa";

  cOptionData();
  void RegisterFields(std::int32_t version) override;
  // Brings every value into its range: a value from a file indexes tables.
  void Clamp();
  // Loads into a temporary and keeps it only when the whole file was read;
  // a missing, broken or newer file leaves the options as they were.
  bool Load(std::string_view path);
};

extern cOptionData g_OptionData;
