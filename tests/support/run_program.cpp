#include "tests/support/run_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include "tests/support/temp_folder.h"

StartedProgram StartProgram(const std::string& binary, const std::string& folder,
                            const ProgramOptions& options) {
  static std::atomic<int> serial{0};
  const std::string tag = std::to_string(serial++);
  StartedProgram started{-1, folder + "/.stdout" + tag, folder + "/.stderr" + tag};
  const std::string runtime = options.runtimeFolder.empty() ? folder + "/.run" : options.runtimeFolder;
  mkdir(runtime.c_str(), 0700);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    const int out = open(started.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(started.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("LUMENFOLD_ERROR_LOG");
    for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const auto& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  started.pid = pid;
  return started;
}

ProgramRun WaitProgram(const StartedProgram& program) {
  ProgramRun run;
  int status = 0;
  if (program.pid > 0 && waitpid(program.pid, &status, 0) == program.pid && WIFEXITED(status))
    run.exitCode = WEXITSTATUS(status);
  run.out = ReadText(program.outPath);
  run.err = ReadText(program.errPath);
  unlink(program.outPath.c_str());
  unlink(program.errPath.c_str());
  return run;
}

ProgramRun RunProgram(const std::string& binary, const std::string& folder,
                      const ProgramOptions& options) {
  return WaitProgram(StartProgram(binary, folder, options));
}
