// The --hash file's lines, hashed on a thread of their own: the game thread
// goes on drawing the next frame while the last one is hashed.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>

class FrameHashWriter {
 public:
  explicit FrameHashWriter(std::FILE* file) : m_file(file) {}
  FrameHashWriter(const FrameHashWriter&) = delete;
  FrameHashWriter& operator=(const FrameHashWriter&) = delete;
  ~FrameHashWriter();

  // Hands over a 640 x 480 frame, which must stay as it is until the next
  // Write or WaitUntilWritten returns; waits for the frame before it first.
  void Write(std::uint32_t frame, const std::uint32_t* pixels);
  // Returns once every frame handed over has its line written and flushed.
  void WaitUntilWritten();

 private:
  void Run();

  std::FILE* m_file;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  const std::uint32_t* m_pixels = nullptr;  // the frame to hash; null when idle
  std::uint32_t m_frame = 0;
  bool m_stop = false;
  std::thread m_thread;
};
