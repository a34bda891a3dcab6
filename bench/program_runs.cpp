#include "bench/program_runs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "tests/support/program_env.h"

ChildRun Spawn(std::vector<std::string> args, const std::string& folder) {
  std::vector<std::string> env = ProgramEnvironment(folder + "/.run");
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.maxRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

DefaultGameFolder::DefaultGameFolder(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
  if (!mkdtemp(pattern.data())) {
    m_error = true;
    return;
  }
  m_path = pattern;
  std::filesystem::create_directory(m_path + "/.run");
  if (Spawn({LUMENFOLD_MAKE_DEFAULT_GAME, m_path}, m_path).exitCode != 0 || !SetUpIni()) m_error = true;
}

DefaultGameFolder::~DefaultGameFolder() {
  std::error_code ignored;
  if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
}

const std::string& DefaultGameFolder::Path() const {
  static const std::string none;
  return m_error ? none : m_path;
}

bool DefaultGameFolder::SetUpIni() const {
  const std::string path = File("System.ini");
  std::string ini = ReadAll(path);
  const std::size_t at = ini.find("Direct3D=2");
  if (at == std::string::npos || ini.find("ShowFps=0") == std::string::npos) return false;
  ini.replace(at, 10, "Direct3D=1");
  WriteAll(path, ini);
  return true;
}

bool DefaultGameFolder::UseBackEnd(int direct3D) const {
  const std::string path = File("System.ini");
  std::string ini = ReadAll(path);
  const std::size_t at = ini.find("Direct3D=");
  if (at == std::string::npos) return false;
  ini.replace(at, ini.find_first_of("\r\n", at) - at, "Direct3D=" + std::to_string(direct3D));
  WriteAll(path, ini);
  return true;
}
