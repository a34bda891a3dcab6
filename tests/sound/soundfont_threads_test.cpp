// A thread that loads SoundFonts runs FluidSynth's OpenMP regions alone; the
// runtime's default for every other thread stays.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <thread>

#include "platform/midi/soundfont_threads.h"

namespace {

TEST(SoundFontThreadsTest, OnlyTheCallingThreadRunsItsRegionsAlone) {
  using MaxThreads = int (*)();
  const auto maxThreads = reinterpret_cast<MaxThreads>(dlsym(RTLD_DEFAULT, "omp_get_max_threads"));
  ASSERT_NE(maxThreads, nullptr) << "FluidSynth brings the OpenMP runtime along";
  int before = 0, after = 0, other = 0;
  std::thread([&] {
    before = maxThreads();
    LoadSoundFontsOnThisThreadOnly();
    after = maxThreads();
  }).join();
  std::thread([&] { other = maxThreads(); }).join();
  EXPECT_EQ(after, 1);
  EXPECT_EQ(other, before) << "another thread keeps the default of " << before;
}

}  // namespace
