// Fresh memory made present before it is first written.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

// Asks the system for the pages of [data, data + bytes) at once: a page
// that is first written costs a fault each, several times what the one
// request costs a page (a picture of 1.2 MB is 300 of them). Only buffers
// worth the call are asked for, and only fresh ones: memory the allocator
// hands out again has its pages already, and the request would walk them
// all for nothing. A system without the request leaves them to fault.
inline void PrefaultForWrite(void* data, std::size_t bytes) {
  constexpr std::size_t kWorthIt = 64 * 1024;
  constexpr std::uintptr_t kPage = 4096;
  if (!data || bytes < kWorthIt) return;
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (at + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t end = (at + bytes) & ~(kPage - 1);
  if (end <= begin) return;
#ifdef MADV_POPULATE_WRITE
  unsigned char present = 0;
  if (mincore(reinterpret_cast<void*>(begin), kPage, &present) == 0 && (present & 1) != 0) return;
  madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#endif
}
