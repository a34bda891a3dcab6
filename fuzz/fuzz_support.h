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
#include <string>
#include <string_view>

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

// Deletes a game path below the scratch folder (a file or a whole folder).
void RemoveGamePath(std::string_view gamePath);

// The number of error boxes shown since the process started (a target may
// use it to tell a refused file from a read one).
int BoxesShown();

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
};

}  // namespace fuzz
