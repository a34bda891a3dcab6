// Fresh memory asked for at once: its pages are present before the first
// write and what it holds is unchanged; memory in use before is left alone.
#include "platform/prefault.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

std::size_t ResidentPages(void* at, std::size_t bytes) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> present((bytes + page - 1) / page);
  if (mincore(at, bytes, present.data()) != 0) return 0;
  std::size_t n = 0;
  for (unsigned char p : present) n += p & 1;
  return n;
}

TEST(Prefault, AFreshMappingIsPresentBeforeItsFirstWrite) {
  constexpr std::size_t kBytes = 64 * 4096;
  void* at = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(at, MAP_FAILED);
  ASSERT_EQ(ResidentPages(at, kBytes), 0u);
  // Past the first byte: only the pages wholly inside are asked for.
  PrefaultForWrite(static_cast<char*>(at) + 1, kBytes - 1);
  if (madvise(at, 4096, MADV_POPULATE_WRITE) != 0) GTEST_SKIP() << "the system cannot populate pages";
  EXPECT_GE(ResidentPages(at, kBytes), 63u);
  const std::vector<char> zeros(kBytes);
  EXPECT_EQ(std::memcmp(at, zeros.data(), kBytes), 0) << "fresh memory reads as zeros";
  munmap(at, kBytes);
}

// Memory handed out again has its pages: it is not walked again.
TEST(Prefault, MemoryInUseBeforeIsLeftAsItIs) {
  constexpr std::size_t kBytes = 64 * 4096;
  void* at = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(at, MAP_FAILED);
  static_cast<char*>(at)[0] = 1;
  PrefaultForWrite(at, kBytes);
  EXPECT_EQ(ResidentPages(at, kBytes), 1u);
  munmap(at, kBytes);
}

}  // namespace
