// Ogg Vorbis writing for the tools that make the default game's music.
#pragma once

#include <string>
#include <vector>

// Encodes interleaved float samples (channels 1 or 2, -1..1) at `rate` into an
// Ogg Vorbis file image; `quality` is libvorbisenc's VBR quality (-0.1..1).
// False when the encoder refuses the format.
bool EncodeOggVorbis(const std::vector<float>& samples, int channels, int rate, float quality, std::string& bytes);
