/*
 * Passes one frame at a time from the caller to a worker thread, which hashes it and writes its
 * line. The pointer m_pixels is the whole handshake: Write sets it, Run clears it when the line is
 * flushed, and both sides wait on m_changed for the change they need.
 */
#include "app/frame_hash_writer.h"

#include "platform/video/frame_hash.h"
#include "platform/video/screen_geometry.h"

FrameHashWriter::~FrameHashWriter() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_changed.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void FrameHashWriter::Write(std::uint32_t frame, const std::uint32_t* pixels) {
  std::unique_lock lock(m_mutex);
  // The thread starts with the first frame, so a writer that is never used has none to join.
  if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
  m_changed.wait(lock, [this] { return m_pixels == nullptr; });
  m_pixels = pixels;
  m_frame = frame;
  lock.unlock();
  m_changed.notify_all();
}

void FrameHashWriter::WaitUntilWritten() {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [this] { return m_pixels == nullptr; });
}

void FrameHashWriter::Run() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [this] { return m_pixels != nullptr || m_stop; });
    // Stopping is honoured only with no frame pending, so the destructor still gets the last line
    // written.
    if (!m_pixels) return;
    const std::uint32_t frame = m_frame;
    const std::uint32_t* pixels = m_pixels;
    // Hashing runs unlocked, while m_pixels stays set to keep the next Write waiting and the
    // pixels in use.
    lock.unlock();
    // Each line is written out as it is known, so that a run that dies keeps
    // the frames before.
    std::fprintf(m_file, "%u %016llx\n", frame,
                 static_cast<unsigned long long>(HashFrame(pixels, kScreenWidth, kScreenHeight)));
    std::fflush(m_file);
    lock.lock();
    m_pixels = nullptr;
    m_changed.notify_all();
  }
}
