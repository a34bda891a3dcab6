// The start-up's sound tables: the 17 system sounds, then the database sounds.
#pragma once

#include <string>
#include <vector>

#include "platform/win/wintypes.h"
#include "sound/se.h"
#include "sound/system_sounds.h"

class cSoundDef;

// 16 + the number of database sounds, but never fewer than the 17 system
// sounds: an empty sound list would otherwise cut off system sound 16.
int SeSlotCount(int databaseSounds);

// Sizes both lists to SeSlotCount (new slots zero-filled, longer lists cut) and
// fills the sources: system files into 0..16, database sound k (records 1..)
// into 16 + k; every entry 1 copy, volume 0, last word 1.
void BuildSeSources(std::vector<cSoundSlot>& slots, std::vector<cSeSource>& sources,
                    const std::vector<std::string>& systemFiles, const std::vector<cSoundDef>& databaseSounds);

// The start's sound step over g_SoundSlots and g_SeSources: the tables, the
// device (a failure logs "DS_Init失敗！" and ends the start: false), then
// every slot at the volume of the options' level.
bool StartSoundEffects(HWND window, const std::vector<std::string>& systemFiles,
                       const std::vector<cSoundDef>& databaseSounds, int volumeLevel);
