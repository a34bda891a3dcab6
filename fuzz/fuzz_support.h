// What every fuzz target needs around the reader it drives: a scratch game
// folder to write the input into (most readers take a path), error boxes
// that answer at once instead of waiting for a player, and the process-wide
// state the readers leave behind put back before the next input, so that
// every input runs as in a fresh process.
//
// A target's LLVMFuzzerTestOneInput starts with `FuzzInput input;`, writes
// the bytes with input.Write(path, data, size) and calls its reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "data/data_paths.h"
#include "data/data_record.h"

namespace fuzz {

// The first call makes a fresh folder under /dev/shm (or $TMPDIR when there
// is none), makes it the current folder and installs the quiet boxes; the
// folder goes at exit. The game's relative paths ("data\\System.dat") then
// land in it. The Linux path of the folder.
const std::string& ScratchFolder();

// Writes `size` bytes to a game path below the scratch folder, making its
// folders; the file's Linux path (for readers that take those). Aborts when
// the write fails: a run that cannot feed its reader must not pass for a
// clean one.
std::string WriteGameFile(std::string_view gamePath, const std::uint8_t* data, std::size_t size);

// Reports a fault of the run itself (not of the reader) and aborts.
[[noreturn]] void Fail(const std::string& what);

// One input's scope: the constructor readies the scratch folder; the
// destructor puts back what readers change for the whole process (the
// databases' counts the validators use, the last file's version marks, the
// messages a bad index posts to the thread's queue).
class FuzzInput {
 public:
  FuzzInput();
  ~FuzzInput();
  FuzzInput(const FuzzInput&) = delete;
  FuzzInput& operator=(const FuzzInput&) = delete;

  std::string Write(std::string_view gamePath, const std::uint8_t* data, std::size_t size) {
    return WriteGameFile(gamePath, data, size);
  }
  // The same for one of the game's fixed data paths; that game path.
  const std::string& Write(DataPath path, const std::uint8_t* data, std::size_t size) {
    const std::string& gamePath = g_DataPaths[path];
    WriteGameFile(gamePath, data, size);
    return gamePath;
  }
};

// A stage file as a play start meets it: written to `gamePath`, then the
// trailer test; false when that refuses it.
bool WriteStageForPlay(FuzzInput& input, const char* gamePath, const std::uint8_t* data, std::size_t size);

// The whole run of a target whose reader only loads: the input is the file at
// `path`, loaded by a fresh Reader.
template <class Reader>
int LoadDataFile(DataPath path, const std::uint8_t* data, std::size_t size) {
  FuzzInput input;
  const std::string& gamePath = input.Write(path, data, size);
  Reader reader;
  reader.Load(gamePath);
  return 0;
}

// Writes the record and reads it into a fresh one: what the writer wrote, the
// reader must take whole.
template <class Record>
void CheckReadsBackWhole(Record& record) {
  DataFile out = DataFile::ForWriting("");
  record.Write(out);
  DataFile in = DataFile::ForReading(out.Bytes());
  Record back;
  back.Read(in);
  if (in.IsBroken() || in.Remaining() != 0) std::abort();
}

}  // namespace fuzz
