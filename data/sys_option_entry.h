// One start-up key of "System.ini": its name, whether it holds a number or a
// text, and its default. The system data owns the list; its position in the
// list decides which setting a key fills.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/data_record.h"

struct cSysOptionEntry : cDataRecord {
  // Stored size in the 32-bit layout: record base 36, kind 4, key 28,
  // default 4, default text 28.
  static constexpr int kStoredSize = 36 + 4 + 28 + 4 + 28;

  std::int32_t nKind = 0;  // 0 integer, 1 text
  std::string strKey;
  std::int32_t nDefault = 0;
  std::string strDefaultText;

  cSysOptionEntry();
  cSysOptionEntry(std::string key, std::int32_t kind, std::int32_t value, std::string text = "");
  void RegisterFields(std::int32_t version) override;

  // An upgrade that puts a key at a place: the key, integer kind and default
  // change, the default text the place held stays.
  void SetIntegerKey(const char* key, std::int32_t value);
};

// The ten keys the system data starts from, in their fixed order.
std::vector<cSysOptionEntry> DefaultIniKeys();
