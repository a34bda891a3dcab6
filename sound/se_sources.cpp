/*
 * Turns the system file list and the database sound records into one source table, then opens the
 * sound device and has the slots created from that table. Slots and sources are sized alike, so an
 * index means the same sound in both. The tables are built before the device is opened, so they
 * stay filled even when that fails.
 */
#include "sound/se_sources.h"

#include <algorithm>

#include "core/checked_access.h"
#include "core/log.h"
#include "data/data_paths.h"
#include "data/resource_records.h"
#include "sound/system_sounds.h"

int SeSlotCount(int databaseSounds) { return std::max(kSystemSeSlots, kDatabaseSoundOffset + databaseSounds); }

void BuildSeSources(std::vector<cSoundSlot>& slots, std::vector<cSeSource>& sources,
                    const std::vector<std::string>& systemFiles, const std::vector<cSoundDef>& databaseSounds) {
  const int n = SeSlotCount(static_cast<int>(databaseSounds.size()));
  slots.resize(static_cast<std::size_t>(n));
  sources.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    cSeSource& source = CheckedAt(sources, i);
    // With two records n is 18: i = 16 still takes systemFiles[16] and i = 17 takes record 1, so
    // record 0 is never read.
    if (i < kSystemSeSlots)
      ResourceGamePath(CheckedAt(systemFiles, i), source.strFile);
    else
      CheckedAt(databaseSounds, i - kDatabaseSoundOffset).FileGamePath(source.strFile);
    source.nCopies = 1;
    source.nVolume = 0;
    source.nLast = 1;
  }
}

bool StartSoundEffects(HWND window, const std::vector<std::string>& systemFiles,
                       const std::vector<cSoundDef>& databaseSounds, int volumeLevel) {
  BuildSeSources(g_SoundSlots, g_SeSources, systemFiles, databaseSounds);
  if (!DS_Init(window, 22050, 8, 1)) {
    ErrorLogPutBox("DS_Init失敗！");
    return false;
  }
  ErrorLogPut("DSCreate");
  CreateSeSlots(g_SoundSlots, g_SeSources, SeVolumeOfLevel(volumeLevel));
  return true;
}
