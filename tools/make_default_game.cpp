// Writes the default game into a folder: make_default_game FOLDER
#include <cstdio>
#include <string>

#include "platform/win/codepage.h"
#include "platform/win/file_system.h"
#include "tools/default_game.h"

// Exits with 2 on a wrong argument count, 1 when writing fails and 0 on success.
int main(int argc, char** argv) {
  // The program's name counts too, so 2 means exactly one folder; a path with spaces needs quotes.
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_default_game FOLDER\n");
    return 2;
  }
  std::string error;
  if (!WriteDefaultGame(FromNativePath(argv[1]), error)) {
    std::fprintf(stderr, "make_default_game: %s\n", Cp932ToUtf8OrRaw(error).c_str());
    return 1;
  }
  return 0;
}
