// The default game's sound effects, synthesised here: the 17 system sounds
// and a few database sounds as 8-bit mono 22050 Hz WAV files under "se\\".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class cDatabase;
class cSystemData;

// One synthesised sound's samples (its table row by index; system sounds
// first, then the database sounds).
std::vector<std::uint8_t> DefaultSoundSamples(int index);
int DefaultSoundCount();

// Writes the files and names them in the system data's system sound list and
// in the database's sound records (record 0 stays "none").
bool WriteDefaultSounds(const std::string& folder, cSystemData& system, cDatabase& database, std::string& error);
