/*
 * Seeding and drawing touch only the calling thread's state.
 */
#include "platform/win/crt_random.h"

#include <cstdint>

namespace {
thread_local std::uint32_t t_randState = 1;
}

void crt_srand(unsigned int seed) { t_randState = seed; }

int crt_rand() {
  // State 1 becomes 2745024, which returns 41.
  t_randState = t_randState * 214013u + 2531011u;
  return static_cast<int>((t_randState >> 16) & 0x7FFF);
}
