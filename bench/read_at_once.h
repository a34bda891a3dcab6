// The cheapest way to have a file's bytes in memory, the baseline the stage
// file benchmarks judge a load by.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

// The file's bytes into fresh memory: fstat for the size, one read().
inline bool ReadAtOnce(const std::string& path, std::unique_ptr<char[]>& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && st.st_size > 0;
  if (ok) {
    const auto size = static_cast<std::size_t>(st.st_size);
    bytes.reset(new char[size]);
    ok = read(fd, bytes.get(), size) == static_cast<ssize_t>(size);
  }
  close(fd);
  return ok;
}
