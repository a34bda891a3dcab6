// The fixed table of the project's and the player's file names, the rule
// for every file name a data file gives, and the creation of "data\\" from
// "default\\".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win/wintypes.h"

constexpr int kDataPathCount = 48;
constexpr int kDataExtensionCount = 4;

// Paths relative to the game folder, in their fixed order (kDataPathCount).
extern const std::vector<std::string> g_DataPaths;
// 0 "cpal9", 1 "lvl9", 2 "pal9", 3 "rkg".
extern const std::string g_DataExtensions[kDataExtensionCount];

// Indexes of the table that the program opens.
enum DataPath {
  DP_DATA = 0,
  DP_DEFAULT = 1,
  DP_COMMON_PALETTE = 7,
  DP_WORLD_MAP = 13,
  DP_DATABASE_FIRST = 15,  // then every second entry: the ten database files
  DP_SYSTEM_DATA = 35,
  DP_CHALLENGE_STAGE_PREFIX = 37,
  DP_RANKING_STORY = 38,
  DP_RANKING_CHALLENGE = 39,
  DP_RANKING_FREE = 40,
  DP_STORY_SLOT_PREFIX = 41,
  DP_CHALLENGE_RESULTS = 42,
  DP_OPTION = 43,
  DP_USER = 44,
  DP_KEY_CONFIG = 45,
  DP_BOOT = 46,
  DP_WINDOW = 47,
};

// True when a file name stored in a data file stays inside the game folder:
// not empty, not absolute, no drive, no ".." component, no control bytes.
// Names come from project files people pass around, so nothing else may be
// opened by them; only the files the player picks are taken as they are.
bool IsSafeResourceName(std::string_view name);
// The game path for a stored name (the name itself, relative to the game
// folder); false with a report line when the name is unsafe or empty.
bool ResourceGamePath(std::string_view stored, std::string& out);

// Makes sure "data\\" exists: when only "default\\" does, asks whether to
// create the data from it and copies the folder. False when there is no data
// afterwards.
bool CreateDefaultData(HWND owner);
