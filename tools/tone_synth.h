// The default game's tone maker, shared by its sound effects and its Ogg
// piece: waves as sums of their harmonics below the Nyquist frequency of the
// rate they are written at, and the ramps that start and end every note.
#pragma once

enum class Wave { kSquare, kSaw, kSine, kNoise };

// The wave's value at `phase` (turns, 0..1) of a tone of `hz` at `rate`:
// harmonics fade out from 0.4 of the rate to 0.45, so a gliding tone gains
// and loses them without a step and none reaches the Nyquist frequency.
// Square and saw peak near 1; noise is not made here (0).
double BandLimitedWave(Wave wave, double phase, double hz, int rate);

// The gain of frame `i` of `count`: a raised-cosine rise over the first
// `ramp` frames and fall over the last, 1 between.
double EdgeRamp(int i, int count, int ramp);
