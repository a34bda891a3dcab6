// Where the game's world finds what SetStage works on: the game's own stage,
// progress and replay records, the shared database and common palette, the
// multimedia clock for a new seed and the main window's stage music. The
// world names none of these itself; whoever owns the world hands it these.
#pragma once

#include "world/world.h"

// Every pointer filled from the game's globals; the replay switch as the
// system data has it now.
StageSources GameStageSources();
