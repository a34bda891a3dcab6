// Starting a run without the world map: the new-game state of the global
// save data, and a play of one stage file (free play, a test play given at
// start-up, and its restart at the end of each attempt).
#pragma once

#include <string>

// The stage file the last StartPlayFromStageFile was given, as given; the
// end of a free or test play starts it again.
extern std::string g_strPlayStageFile;

// The global save data of a new story game, without a stage: empty
// progress, the world map's start cell and the story's lives.
void ResetNewGame();
// Loads the stage file into the game's stage (numbered: its newest
// numbered version) on fresh progress with the lives of a free play (or
// of a test play) and names the run after it. 0 when the load failed.
int StartPlayFromStageFile(const std::string& path, int numbered);
