// The body of the database targets: one program per database file, so each
// file's reader gets a corpus of its own. The input is database file i; the
// other nine are a new project's, so the whole load runs as at start-up and
// the tables built from the databases are built from what was read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/data_paths.h"
#include "data/database.h"
#include "fuzz/fuzz_support.h"

namespace fuzz {

inline const std::string& DatabasePath(int i) { return g_DataPaths[static_cast<std::size_t>(DatabasePathIndex(i))]; }

inline void WriteFreshDatabases() {
  cDatabase fresh;
  for (int i = 0; i < kDatabaseFileCount; ++i) {
    const std::string& path = DatabasePath(i);
    WriteGameFile(path, nullptr, 0);  // makes the folder
    if (!SaveDatabaseFile(fresh, i, path)) Fail("cannot write " + path);
  }
}

inline int FuzzDatabaseFile(int i, const std::uint8_t* data, std::size_t size) {
  static const bool written = (ScratchFolder(), WriteFreshDatabases(), true);
  (void)written;
  FuzzInput input;
  input.Write(DatabasePath(i), data, size);
  cDatabase db;
  if (db.Load()) {
    db.MakeReversedCopies();
    std::vector<AnimeStepList> table;
    BuildAnimeFrameTable(table, db);
    BuildEffectFrameTable(table, db);
  }
  return 0;
}

}  // namespace fuzz
