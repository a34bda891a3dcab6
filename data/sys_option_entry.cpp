/*
 * Builds the start-up key records, one at a time or as the whole default list, which is copied in
 * order from a constant table into entries that own their strings.
 */
#include "data/sys_option_entry.h"

#include <utility>

namespace {

// `text` is turned into a std::string, so a key without a text default needs "" here; a null
// pointer would be undefined behaviour.
struct DefaultKey {
  const char* key;
  int kind;
  int value;
  const char* text;
};

// Order matters: the reader assigns a key by its position in this list.
const DefaultKey kDefaultKeys[] = {
    {"Direct3D", 0, 2, ""},        {"WindowMode", 0, 0, ""},    {"Bpp", 0, 0, ""},
    {"VSync", 0, 2, ""},           {"D3D_FontCache", 0, 0, ""}, {"DD_FontCache", 0, 1, ""},
    {"DD_VideoStretch", 0, 0, ""}, {"ShowFps", 0, 1, ""},       {"FreeStage", 1, 0, ""},
    {"English", 0, 0, ""},
};

}  // namespace

cSysOptionEntry::cSysOptionEntry() {
  UseLayout(g_nDataVersion);
  Clear();
}

// The delegated constructor runs first, so its Clear cannot touch the values set here.
cSysOptionEntry::cSysOptionEntry(std::string key, std::int32_t kind, std::int32_t value, std::string text)
    : cSysOptionEntry() {
  strKey = std::move(key);
  nKind = kind;
  nDefault = value;
  strDefaultText = std::move(text);
}

void cSysOptionEntry::RegisterFields(std::int32_t) {
  ClearLayout();
  AddInt(&nKind);
  AddStringField(strKey);
  AddInt(&nDefault);
  AddStringField(strDefaultText);
}

void cSysOptionEntry::SetIntegerKey(const char* key, std::int32_t value) {
  strKey = key;
  nKind = 0;
  nDefault = value;
}

std::vector<cSysOptionEntry> DefaultIniKeys() {
  std::vector<cSysOptionEntry> keys;
  for (const DefaultKey& k : kDefaultKeys) keys.emplace_back(k.key, k.kind, k.value, k.text);
  return keys;
}
