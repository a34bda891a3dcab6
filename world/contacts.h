// The contact pass of every sub-step (shots against characters,
// characters against characters and shots against shots, by group), the
// hero's pickup of free items and the one way an item acts on a player.
#pragma once

#include "world/world.h"

// 0, 1 (the stage ends) or 2 (the hero dies).
int ProcessCharacterContacts(World& world);
// 0, or the non-zero result of an item's commands.
int PickUpItems(World& world, cPlayer& hero);
