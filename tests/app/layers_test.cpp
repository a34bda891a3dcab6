// The folders are layers, each including only itself and those below it;
// this reads every source's includes and names each one that goes up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Lowest first.
const std::vector<std::string> kLayers = {"platform", "core", "data",    "gfx", "sound",
                                          "world",    "flow", "screens", "app"};

// The rank is the index, so data is 2 and world is 5. A folder that is no layer gets -1, below
// every layer, and including it never counts as going up.
int RankOf(const std::string& folder) {
  for (std::size_t i = 0; i < kLayers.size(); ++i)
    if (kLayers[i] == folder) return static_cast<int>(i);
  return -1;
}

bool IsSource(const fs::path& p) { return p.extension() == ".h" || p.extension() == ".cpp"; }

// "file:line: includes X" for every include of a layer above the file's own.
std::vector<std::string> FindUpwardIncludes(const fs::path& root) {
  // Takes the first folder of a quoted include, with blanks allowed around the #. An include in
  // angle brackets, or one without a folder, does not match and is passed over.
  static const std::regex include(R"(^\s*#\s*include\s*"([A-Za-z0-9_]+)/)");
  std::vector<std::string> found;
  for (const std::string& layer : kLayers) {
    const fs::path dir = root / layer;
    // A layer without a folder is skipped, which lets the small tree of the second test do with
    // two.
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        // Strictly greater, so a layer may include itself. In data (2), core (1) and data pass and
        // world (5) is reported.
        if (RankOf(m[1]) > RankOf(layer))
          found.push_back(fs::relative(entry.path(), root).string() + ":" + std::to_string(number) + ": " + line);
      }
    }
  }
  return found;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(Layers, NoSourceIncludesALayerAboveItsOwn) {
  const std::vector<std::string> up = FindUpwardIncludes(LUMENFOLD_SOURCE_DIR);
  EXPECT_TRUE(up.empty()) << "includes that go up the layers (a lower layer reaches a higher one only "
                             "through an interface the higher one installs):\n"
                          << Joined(up);
}

TEST(Layers, TheCheckNamesTheFileAndLineOfAnUpwardInclude) {
  ScopedGameFolder folder;
  const fs::path root = folder.Path();
  fs::create_directories(root / "data");
  fs::create_directories(root / "world");
  std::ofstream(root / "data" / "a.cpp") << "#include \"core/log.h\"\n#include \"data/a.h\"\n"
                                            "  #  include \"world/world.h\"\n";
  std::ofstream(root / "world" / "b.h") << "#include \"data/a.h\"\n#include <vector>\n";
  const std::vector<std::string> up = FindUpwardIncludes(root);
  ASSERT_EQ(up.size(), 1u) << Joined(up);
  // The line is quoted unchanged: its own two leading blanks follow the one after the colon.
  EXPECT_EQ(up[0], "data/a.cpp:3:   #  include \"world/world.h\"");
}

}  // namespace
