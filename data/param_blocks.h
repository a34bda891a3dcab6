// The creators and deep copies of a flow command's parameter blocks. A block
// belongs to one command: copying a command gives the copy blocks of its own,
// so a character's changes to its flows never reach another character's.
#pragma once

#include <memory>

#include "data/command_params.h"
#include "data/condition.h"

// Replace the holder's block by a new default one; the old block is released
// when no other holder shares it.
void NewEdMove(std::shared_ptr<cEdMove>& holder);
void NewEdShot(std::shared_ptr<cEdShot>& holder);
void NewCondList(std::shared_ptr<cCondList>& holder);

// Deep copy of one holder: a new block with the source's values, or none when
// the source holds none. Safe when both name the same holder.
void AssignEdMove(std::shared_ptr<cEdMove>& dest, const std::shared_ptr<cEdMove>& source);
void AssignEdShot(std::shared_ptr<cEdShot>& dest, const std::shared_ptr<cEdShot>& source);
void AssignCondList(std::shared_ptr<cCondList>& dest, const std::shared_ptr<cCondList>& source);
