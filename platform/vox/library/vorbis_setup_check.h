// A look at an Ogg Vorbis file's headers before the decoder gets it. The
// decoder takes some damaged codebooks that it then cannot use: one with no
// dimensions divides by zero when a residue is decoded, and one whose code
// lengths leave codewords unclaimed or claim too many fails the decoder's
// first set-up, after which the next one goes on with emptied codebooks and
// divides by zero as well. A chain whose later link the decoder refuses
// makes it lose memory as it refuses the file. Such files are refused at open.
#pragma once

#include <cstddef>
#include <cstdio>

// True when the setup header packet (type 5, "vorbis") walks to the end of
// its codebooks and every codebook has dimensions and a complete code.
bool VorbisSetupCodebooksUsable(const unsigned char* packet, std::size_t bytes);

// True when every link of the Ogg file (a run of first pages) holds a Vorbis
// stream, and every Vorbis stream's three headers are there, whole, taken by
// the decoder, with a setup header that passes VorbisSetupCodebooksUsable,
// each page of a link's first pages and headers within the decoder's reach
// (64 KiB) of the page before. Reads `file` from where it stands to the end.
bool OggVorbisHeadersUsable(std::FILE* file);
