// The contact pass of every sub-step (shots against characters,
// characters against characters and shots against shots, by group), the
// hero's pickup of free items and the one way an item acts on a player.
#pragma once

#include <vector>

#include "world/world.h"

// How a contact pass finds its pairs. The full walk tries every pair of
// the lists; the filtered one skips, by copied boxes in a grid, flags and
// bounding boxes, the pairs that cannot meet, and meets the others in the
// same order with the same results (it goes on by its copies only after
// meetings that the flow engine says start nothing). The full walk is the
// reference the filtered one is checked against.
enum class ContactWalk { kFiltered, kFull };

// 0, 1 (the stage ends) or 2 (the hero dies). Objects of one group never
// meet; the order of groups, lists and pairs is fixed because flows,
// damage and the random generator run inside it.
int ProcessCharacterContacts(World& world, ContactWalk walk = ContactWalk::kFiltered);

// The last part of the contact pass: shots of two groups meet when one of
// them can be shot down and the two overlap, in the order of the groups,
// of the first group's list and of the second's. Each pair that meets is
// appended to `met` (first group's key first) when it is given.
struct ShotMeeting {
  int nKeyA = 0, nKeyB = 0;
  bool operator==(const ShotMeeting&) const = default;
};
void ShotsAgainstShots(World& world, ContactWalk walk, std::vector<ShotMeeting>* met = nullptr);
// 0, or the non-zero result of an item's commands.
int PickUpItems(World& world, cPlayer& hero);
// The one way an item acts on a player (picked up, carried by a block or a
// shot, held by a dying character): 0, or the result of its commands (1 the
// stage ends). A null, graphic-less, never-taken or absent item does
// nothing.
int ApplyItemEffect(cItem* item, cPlayer& player);
// The item of that palette source and number, set up as a carried item
// (present, unscaled) so that it acts; false without a stage or when the
// palette holds no such item.
bool SetUpCarriedItem(World& world, int source, int index, cItem& item);
