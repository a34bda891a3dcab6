#include "platform/win/file_read_ahead.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

FileReadAhead::FileReadAhead(FileReader reader, std::size_t pieceSize, std::size_t prefix)
    : m_reader(std::move(reader)),
      m_size(m_reader.Size()),
      m_pieceSize(std::max<std::size_t>(pieceSize, 1)),
      m_prefix(prefix) {
  try {
    m_thread = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // Read in turn by Next instead: slower, the same bytes.
  }
}

FileReadAhead::~FileReadAhead() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_changed.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

FileReadAhead::Piece FileReadAhead::Next() {
  std::unique_lock lock(m_mutex);
  // Without a thread of its own the piece is read here, in turn.
  if (!m_thread.joinable() && !m_ended) Queue(ReadPiece(TakeRoom()));
  m_changed.wait(lock, [this] { return !m_ready.empty() || m_ended; });
  if (m_ready.empty()) return Piece{nullptr, 0, true, false};
  Piece piece = std::move(m_ready.front());
  m_ready.pop_front();
  const bool wake = m_ready.size() < kPiecesAhead / 2;
  lock.unlock();
  if (wake) m_changed.notify_all();
  return piece;
}

void FileReadAhead::Recycle(std::unique_ptr<char[]> room) {
  if (!room) return;
  std::lock_guard lock(m_mutex);
  m_free.push_back(std::move(room));
}

void FileReadAhead::Run() {
  std::unique_lock lock(m_mutex);
  while (!m_ended) {
    m_changed.wait(lock, [this] { return m_stop || m_ready.size() < kPiecesAhead; });
    if (m_stop) return;
    std::unique_ptr<char[]> room = TakeRoom();
    lock.unlock();
    Piece piece = ReadPiece(std::move(room));
    lock.lock();
    Queue(std::move(piece));
    m_changed.notify_all();
  }
}

// Called with the lock held.
void FileReadAhead::Queue(Piece piece) {
  m_ended = piece.last || piece.failed;
  m_ready.push_back(std::move(piece));
}

// Called with the lock held. Null when no room can be made: the piece then
// fails, and the file is read as one that cannot be read.
std::unique_ptr<char[]> FileReadAhead::TakeRoom() {
  if (m_free.empty()) return std::unique_ptr<char[]>(new (std::nothrow) char[m_prefix + m_pieceSize]);
  std::unique_ptr<char[]> room = std::move(m_free.back());
  m_free.pop_back();
  return room;
}

FileReadAhead::Piece FileReadAhead::ReadPiece(std::unique_ptr<char[]> room) {
  Piece piece;
  piece.room = std::move(room);
  if (!piece.room) {
    piece.failed = true;
    return piece;
  }
  char* const to = piece.room.get() + m_prefix;
  while (piece.size < m_pieceSize) {
    const std::ptrdiff_t got = m_reader.Read(to + piece.size, m_pieceSize - piece.size);
    if (got < 0) {
      piece.failed = true;
      break;
    }
    if (got == 0) {
      piece.last = true;
      break;
    }
    piece.size += static_cast<std::size_t>(got);
  }
  return piece;
}
