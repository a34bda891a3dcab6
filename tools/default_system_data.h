// The default game's system data: its title, the play modes (finite lives in
// the story and the challenge, two challenge stages) and every text the
// screens take from it, in English like the title's pictures.
#pragma once

class cSystemData;

// The lives a story or a challenge run starts with.
inline constexpr int kDefaultLives = 3;

void SetDefaultSystemData(cSystemData& system);
