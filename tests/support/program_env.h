// What a started copy of the program gets, for the tests and the benchmarks
// alike: the caller's environment with no display, no sound device, a
// runtime folder of its own (for the single-instance lock) and the error
// log's switch left out; `extra` on top.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

inline std::vector<std::string> ProgramEnvironment(const std::string& runtime,
                                                   const std::vector<std::pair<std::string, std::string>>& extra = {}) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::size_t eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  vars["SDL_VIDEODRIVER"] = "offscreen";
  vars["SDL_AUDIODRIVER"] = "dummy";
  vars["XDG_RUNTIME_DIR"] = runtime;
  vars.erase("LUMENFOLD_ERROR_LOG");
  for (const auto& [name, value] : extra) vars[name] = value;
  std::vector<std::string> out;
  for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
  return out;
}

// The null-terminated pointer array exec takes, over `strings`.
inline std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}
