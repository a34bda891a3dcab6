// An environment variable set for a scope and put back afterwards (SDL reads
// its driver choices from the environment when a subsystem starts).
#pragma once

#include <cstdlib>
#include <string>

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old, m_bHad = true;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (m_bHad)
      setenv(m_name, m_old.c_str(), 1);
    else
      unsetenv(m_name);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* m_name;
  std::string m_old;
  bool m_bHad = false;
};
