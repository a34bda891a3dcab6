// "user_data\\Boot.dat": the drawing mode chosen in the start dialog and
// whether that dialog is to be shown again.
#pragma once

#include <cstdint>
#include <string_view>

#include "data/data_record.h"

struct cBootData : cDataRecord {
  std::int32_t nDrawMode = 1;  // 1 Direct3D, 0 DirectDraw
  std::int32_t bNoAsk = 0;     // 1: the start dialog is not shown again

  cBootData() { UseLayout(g_nDataVersion); }
  void RegisterFields(std::int32_t version) override;
  // Loads into a temporary and keeps it only when the whole file was read;
  // a missing, short or newer file leaves the values as they were.
  bool Load(std::string_view path);
};

extern cBootData g_BootData;
