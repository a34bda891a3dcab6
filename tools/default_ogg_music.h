// The default game's one Ogg Vorbis piece, composed and encoded here: 24
// seconds of bell tune, pad and bass for the options screen,
// "bgm\\Options.ogg". Notes ring on past the piece's end at its start, so
// it loops without a gap or a click.
#pragma once

#include <string>
#include <vector>

class cDatabase;
class cSystemData;

// The piece's mono samples at kDefaultOggRate.
inline constexpr int kDefaultOggRate = 22050;
std::vector<float> DefaultOggSamples();

// Writes the file, adds a music record for it and gives it to the options
// situation when no piece has that yet.
bool WriteDefaultOggMusic(const std::string& folder, cSystemData& system, cDatabase& database, std::string& error);
