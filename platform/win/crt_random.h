// The C runtime's random generator as the game's code expects it: the linear
// congruential generator x = x * 214013 + 2531011, value (x >> 16) & 0x7FFF,
// one state per thread, starting at 1 in every new thread. Replays depend on
// the exact sequence.
#pragma once

constexpr int RAND_MAX_CRT = 0x7FFF;

void crt_srand(unsigned int seed);
int crt_rand();
