#include "data/param_blocks.h"

namespace {

// A new block is registered, cleared and given its defaults by its own
// constructor.
template <class T>
void NewBlock(std::shared_ptr<T>& holder) {
  holder = std::make_shared<T>();
}

template <class T>
void AssignBlock(std::shared_ptr<T>& dest, const std::shared_ptr<T>& source) {
  // Held here first: when dest and source are one holder, releasing dest
  // must not free the block that is about to be copied.
  const std::shared_ptr<T> from = source;
  if (!from) {
    dest.reset();
    return;
  }
  auto block = std::make_shared<T>();
  *block = *from;
  dest = std::move(block);
}

}  // namespace

void NewEdMove(std::shared_ptr<cEdMove>& holder) { NewBlock(holder); }
void NewEdShot(std::shared_ptr<cEdShot>& holder) { NewBlock(holder); }
void NewCondList(std::shared_ptr<cCondList>& holder) { NewBlock(holder); }

void AssignEdMove(std::shared_ptr<cEdMove>& dest, const std::shared_ptr<cEdMove>& source) { AssignBlock(dest, source); }

void AssignEdShot(std::shared_ptr<cEdShot>& dest, const std::shared_ptr<cEdShot>& source) { AssignBlock(dest, source); }

void AssignCondList(std::shared_ptr<cCondList>& dest, const std::shared_ptr<cCondList>& source) {
  AssignBlock(dest, source);
}
