// The --hash lines written on the writer's own thread: in order, each of the
// frame as it was handed over, all of them out once the wait returns.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/frame_hash_writer.h"
#include "platform/video/frame_hash.h"
#include "platform/video/screen_geometry.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr std::size_t kPixels = std::size_t{kScreenWidth} * kScreenHeight;

std::string Line(std::uint32_t frame, const std::vector<std::uint32_t>& pixels) {
  char line[40];
  std::snprintf(line, sizeof line, "%u %016llx\n", frame,
                static_cast<unsigned long long>(HashFrame(pixels.data(), kScreenWidth, kScreenHeight)));
  return line;
}

std::string ReadFile(const std::string& path) {
  std::string text;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

// Two buffers taking turns, as the mailbox's do: a buffer is written again
// only after the next frame was handed over, and the line keeps the frame as
// it was handed over.
TEST(FrameHashWriter, LinesComeInOrderWithTheFramesAsHandedOver) {
  ScopedGameFolder folder;
  const std::string path = folder.File("hashes.txt");
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::vector<std::uint32_t> buffers[2] = {std::vector<std::uint32_t>(kPixels), std::vector<std::uint32_t>(kPixels)};
  std::string expected;
  {
    FrameHashWriter writer(file);
    for (std::uint32_t frame = 1; frame <= 6; ++frame) {
      std::vector<std::uint32_t>& buffer = buffers[frame % 2];
      for (std::size_t i = 0; i < kPixels; i += 997) buffer[i] = frame * 0x010203u + static_cast<std::uint32_t>(i);
      expected += Line(frame, buffer);
      writer.Write(frame, buffer.data());
    }
    writer.WaitUntilWritten();
    EXPECT_EQ(ReadFile(path), expected) << "every line out once the wait returns";
    // Both buffers may be written now.
    buffers[0].assign(kPixels, 0);
    buffers[1].assign(kPixels, 0);
    writer.Write(7, buffers[1].data());
    expected += Line(7, buffers[1]);
  }
  std::fclose(file);
  EXPECT_EQ(ReadFile(path), expected) << "a frame still being hashed is written before the writer goes";
}

}  // namespace
