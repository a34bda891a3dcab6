// One start-up key of "System.ini": its name, whether it holds a number or a
// text, and its default. The system data owns the list; its position in the
// list decides which setting a key fills.
#pragma once

#include <string>
#include <vector>

struct cSysOptionEntry {
  // The record's size in the game's 32-bit layout (named by the checked access).
  static constexpr int kStoredSize = 64;

  std::string strKey;
  int nKind = 0;  // 0 integer, 1 text
  int nDefault = 0;
  std::string strDefaultText;
};

// The ten keys the system data starts from, in their fixed order.
std::vector<cSysOptionEntry> DefaultIniKeys();
