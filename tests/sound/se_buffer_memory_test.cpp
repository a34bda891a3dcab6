// Memory of the sound-effect buffers: a WAV whose "data" chunk states far more
// than the file holds makes a buffer of what it holds, once, so loading a
// slot takes a small multiple of the file's size.
//
// The program counts its allocations (tests/support/peak_probe.h).
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/audio/audio_device.h"
#include "sound/se.h"
#include "tests/platform/scoped_env.h"
#include "tests/sound/wave_bytes.h"
#include "tests/support/peak_probe.h"
#include "tests/support/temp_folder.h"

namespace {

// At most two copies of the file's bytes live at once (the file read whole
// and the samples it holds; then those and the buffer's bytes, which become
// the samples every copy plays), besides a fixed part for the slot, its two
// buffers and the log lines. Each voice's resampler (speexdsp's, a few
// kilobytes whatever the file) is allocated outside operator new.
constexpr std::int64_t kCopiesOfTheFile = 2;
constexpr std::int64_t kSlotBytes = 1024;

class SeBufferMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AudioCloseDevice();
    ASSERT_TRUE(DS_Init(nullptr, 22050, 8, 1));
    AudioCloseDevice();  // nothing pulls the mix while the probe counts
  }
  void TearDown() override { ReleaseDirectSound(); }

  ScopedGameFolder m_folder;
  ScopedEnv m_driver{"SDL_AUDIODRIVER", "dummy"};
};

TEST_F(SeBufferMemoryTest, AStatedDataSizeCostsOnlyTheBytesTheFileHolds) {
  using namespace wave_bytes;
  const struct {
    const char* name;
    std::uint32_t stated;
    std::size_t held;
  } cases[] = {
      {"the largest size a buffer may have, 16 bytes held", 0x0FFFFFFF, 16},
      {"a size just above the bytes held", 17, 16},
      {"a whole file", 1 << 16, 1 << 16},
      {"a data chunk that holds nothing", 0x00D2FF74, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file =
        Riff("WAVE", Chunk("fmt ", Format(1, 1, 22050, 8)) + "data" + Le(c.stated, 4) + std::string(c.held, '\x90'));
    ASSERT_EQ(file.size(), 44 + c.held);
    WriteText(m_folder.File("a.wav"), file);
    cSoundSlot slot;
    std::int64_t peak = 0;
    {
      const PeakProbe probe;
      ASSERT_TRUE(CreateSeSlot(slot, "a.wav", 2, -600));
      peak = probe.Peak();
    }
    std::cout << c.name << ": peak " << peak << " bytes for a " << file.size() << "-byte file\n";
    EXPECT_LE(peak, kCopiesOfTheFile * static_cast<std::int64_t>(file.size()) + kSlotBytes);
    ASSERT_EQ(slot.nCopies, 2);
    ReleaseSeSlot(slot);
  }
}

}  // namespace
