// Frames as RGB PNG files: dumped frames written, and read back by tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes pixels 0x00RRGGBB as an RGB PNG file (a Linux path).
bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height, std::string& error);
// Reads an RGB PNG back as 0x00RRGGBB pixels (tests look at dumped frames).
bool ReadPng(const std::string& path, std::vector<std::uint32_t>& pixels, int& width, int& height, std::string& error);
