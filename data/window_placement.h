// "Window.dat": where the window was and how big, for the next start.
#pragma once

#include <cstdint>
#include <string>

#include "data/data_record.h"

struct cWindowPlacement : cDataRecord {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t maximised = 0;

  cWindowPlacement() { UseLayout(g_nDataVersion); }
  cWindowPlacement(int nx, int ny, int w, int h, int max) : cWindowPlacement() { Set(nx, ny, w, h, max); }
  void RegisterFields(std::int32_t version) override;
  void Set(int x, int y, int width, int height, int maximised);
  // False when the file is missing, broken or of a newer version. x and y
  // are clamped to the desktop; a size that no window can have is dropped
  // (width and height 0).
  bool Load(const std::string& path, int desktopWidth, int desktopHeight);
  bool Save(const std::string& path) const;
};

extern cWindowPlacement g_WindowPlacement;
