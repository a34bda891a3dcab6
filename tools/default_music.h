// The default game's music: short title, map and stage pieces composed here
// and written as Standard MIDI Files under "bgm\\".
#pragma once

#include <string>

class cDatabase;
class cSystemData;

int DefaultMusicCount();
// The Standard MIDI File bytes of piece `index` (title, map, stage).
std::string DefaultMusicFile(int index);

// Writes the files, appends one music record per piece to the database and
// gives the title piece to the title, the map piece to the world map and the
// stage select.
bool WriteDefaultMusic(const std::string& folder, cSystemData& system, cDatabase& database, std::string& error);
