// A file read ahead piece by piece on a thread of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win/file_read_ahead.h"
#include "tests/support/temp_folder.h"

namespace {

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 13 + 5);
  return bytes;
}

void WriteFile(const std::string& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }

FileReader Opened(const std::string& name) {
  FileReader reader;
  EXPECT_TRUE(reader.Open(name));
  return reader;
}

TEST(FileReadAheadTest, PiecesComeWholeAndInOrderUntilTheEnd) {
  const ScopedGameFolder folder;
  constexpr std::size_t kPrefix = 16;
  // Pieces of one byte, a few, one that ends the file exactly, more than it.
  for (const std::size_t file : {0, 1000}) {
    const std::string bytes = Pattern(file);
    WriteFile("f.dat", bytes);
    for (const std::size_t pieceSize : {1, 7, 250, 4096}) {
      SCOPED_TRACE("file " + std::to_string(file) + ", pieces of " + std::to_string(pieceSize));
      FileReadAhead ahead(Opened("f.dat"), pieceSize, kPrefix);
      EXPECT_EQ(ahead.Size(), file);
      std::string got;
      for (int k = 0;; ++k) {
        FileReadAhead::Piece piece = ahead.Next();
        ASSERT_FALSE(piece.failed);
        ASSERT_NE(piece.room, nullptr);
        if (!piece.last) {
          ASSERT_EQ(piece.size, pieceSize);
        }
        // What the user puts in front stays its own.
        std::memset(piece.room.get(), 'p', kPrefix);
        got.append(piece.room.get() + kPrefix, piece.size);
        if (piece.last) break;
        // Some rooms come back and are read into again.
        if (k % 2) ahead.Recycle(std::move(piece.room));
      }
      EXPECT_EQ(got, bytes);
      const FileReadAhead::Piece after = ahead.Next();
      EXPECT_TRUE(after.last);
      EXPECT_EQ(after.size, 0u);
      EXPECT_EQ(after.room, nullptr);
    }
  }
}

TEST(FileReadAheadTest, AReadThatFailsEndsThePiecesWithAFailedOne) {
  // The process's memory opens for reading, but reading its first page fails.
  FileReader reader;
  ASSERT_TRUE(reader.Open("/proc/self/mem"));
  FileReadAhead ahead(std::move(reader), 64, 0);
  const FileReadAhead::Piece piece = ahead.Next();
  EXPECT_TRUE(piece.failed);
  EXPECT_EQ(piece.size, 0u);
  EXPECT_TRUE(ahead.Next().last);
}

TEST(FileReadAheadTest, EndsWhileItIsStillReadingAhead) {
  const ScopedGameFolder folder;
  const std::string bytes = Pattern(1 << 20);
  WriteFile("f.dat", bytes);
  for (int taken : {0, 1, 3}) {
    FileReadAhead ahead(Opened("f.dat"), 1024, 0);
    for (int k = 0; k < taken; ++k) {
      const FileReadAhead::Piece piece = ahead.Next();
      ASSERT_EQ(std::string(piece.room.get(), piece.size), bytes.substr(k * 1024u, 1024)) << k;
    }
  }
}

}  // namespace
