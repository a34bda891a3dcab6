// The default game written into a test's folder.
#pragma once

#include <string>

#include "tests/support/temp_folder.h"

// Writes the default game (data with all its files) into the folder, a new
// System.ini drawing with Direct3D instead of asking; false with a reason in
// `error`.
bool MakeGameFolder(const ScopedGameFolder& folder, std::string& error);
