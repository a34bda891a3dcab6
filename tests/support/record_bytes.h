// Hand-made bytes of data files and records, and records written or read
// through the real record code, for the data tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "data/data_record.h"
#include "platform/win/file_system.h"
#include "tests/support/temp_folder.h"

// A few bytes of a file, written by hand.
struct Bytes {
  std::string s;
  template <class T>
  Bytes& Put(T v) {
    s.append(reinterpret_cast<const char*>(&v), sizeof v);
    return *this;
  }
  Bytes& I8(int v) { return Put(static_cast<std::int8_t>(v)); }
  Bytes& I16(int v) { return Put(static_cast<std::int16_t>(v)); }
  Bytes& I32(std::int32_t v) { return Put(v); }
  Bytes& F64(double v) { return Put(v); }
  Bytes& Zeros(int n) {
    s.append(static_cast<std::size_t>(n), '\0');
    return *this;
  }
  // A string in the record form: int32 length + 1, then the text and a zero.
  Bytes& Str(const std::string& text) {
    I32(static_cast<std::int32_t>(text.size() + 1));
    if (!text.empty()) s += text + '\0';
    return *this;
  }
  Bytes& Raw(const std::string& more) {
    s += more;
    return *this;
  }
};

// The bytes a record writes in the current layout.
template <class T>
std::string Written(T& record) {
  DataFile f = DataFile::ForWriting("");
  record.Write(f);
  return f.Bytes();
}

// True when the record took all of the bytes and the file is sound.
template <class T>
bool ReadAll(T& record, const std::string& bytes, std::int32_t version) {
  DataFile f = DataFile::ForReading(bytes, version);
  record.Read(f);
  return !f.IsBroken() && f.Remaining() == 0;
}

// `file` (its version word first) written into the current folder and read
// back through a window of `window` bytes, as a large file is, with its
// version taken.
inline DataFile ThroughAWindow(const std::string& file, std::size_t window) {
  WriteText("windowed.dat", file);
  FileReader reader;
  EXPECT_TRUE(reader.Open("windowed.dat"));
  DataFile f = DataFile::ForStreaming(std::move(reader), window);
  std::int32_t version = 0;
  EXPECT_TRUE(f.ReadInt32(version));
  f.SetVersion(version);
  return f;
}
