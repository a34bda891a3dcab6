// FluidSynth readies a SoundFont's samples in an OpenMP parallel region, one
// small task a sample. A pool of one thread a core costs more to start than
// the work takes, and its idle threads spin on the cores the start needs,
// so a thread that loads a SoundFont runs those regions alone. The samples
// come out the same either way.
#pragma once

// For the calling thread's later loads; nothing without an OpenMP runtime.
void LoadSoundFontsOnThisThreadOnly();
