// A file read piece by piece on a thread of its own: the next pieces are
// read while the one before is used, so the reads' copies out of the system
// and the work on the bytes overlap.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win/file_system.h"

class FileReadAhead {
 public:
  // One piece of the file in a room of Prefix() + PieceSize() bytes: the
  // prefix is left free, for bytes the user carries over to go in front.
  struct Piece {
    std::unique_ptr<char[]> room;
    std::size_t size = 0;  // bytes after the prefix; PieceSize() unless last or failed
    bool last = false;     // the file ended within or right after these bytes
    bool failed = false;   // a read failed after these bytes
  };

  FileReadAhead(FileReader reader, std::size_t pieceSize, std::size_t prefix);
  ~FileReadAhead();
  FileReadAhead(const FileReadAhead&) = delete;
  FileReadAhead& operator=(const FileReadAhead&) = delete;

  // The size the system gave at the open (FileReader::Size).
  std::size_t Size() const { return m_size; }
  std::size_t PieceSize() const { return m_pieceSize; }
  std::size_t Prefix() const { return m_prefix; }
  // The file's next piece, waiting for it if need be; once a last or failed
  // one was given, empty last pieces with no room.
  Piece Next();
  // A room that Next gave, handed back for another piece.
  void Recycle(std::unique_ptr<char[]> room);

 private:
  // The reader keeps up to this many pieces read, and is woken once half of
  // them are taken rather than at each: fewer wake-ups, each reading more.
  static constexpr std::size_t kPiecesAhead = 4;

  void Run();
  std::unique_ptr<char[]> TakeRoom();
  // A piece read, after the ones before it.
  void Queue(Piece piece);
  Piece ReadPiece(std::unique_ptr<char[]> room);

  FileReader m_reader;
  const std::size_t m_size, m_pieceSize, m_prefix;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<Piece> m_ready;                    // read, in file order
  std::vector<std::unique_ptr<char[]>> m_free;  // rooms handed back
  bool m_ended = false;                         // the last or failed piece is read
  bool m_stop = false;
  std::thread m_thread;  // not started when the system has no thread to give: Next reads
};
