/*
 * Keeps a single running copy by means of a locked file, turns termination signals into a window
 * message and sends datagrams to a socket in the runtime folder. The kernel drops the lock when
 * its descriptor is closed or the process dies, so a crash leaves at most an old process id
 * behind. A second copy goes from CreateInstanceMutex to FindInstanceOwner, AskInstanceToClose and
 * then AcquireInstanceMutex, all on the same handle.
 */
#include "platform/win/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/win/codepage.h"
#include "platform/win/message_queue.h"

namespace {

struct InstanceLock {
  std::string path;
  int fd = -1;
  bool owned = false;
};

std::atomic<HWND> terminationTarget{nullptr};

bool TryOwn(InstanceLock& lock) {
  if (flock(lock.fd, LOCK_EX | LOCK_NB) != 0) return false;
  lock.owned = true;
  const std::string pid = std::to_string(getpid());
  // Emptied first, or a shorter id would keep the tail of a longer one: 678 written over 12345
  // would read 67845.
  if (ftruncate(lock.fd, 0) == 0 && pwrite(lock.fd, pid.data(), pid.size(), 0) < 0) {
    // The lock itself is what counts; the id only helps the next copy.
  }
  return true;
}

}  // namespace

std::string RuntimeFolder() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  std::string folder = xdg && *xdg ? xdg : "/tmp/lumenfold-" + std::to_string(getuid());
  mkdir(folder.c_str(), 0700);
  return folder;
}

HANDLE CreateInstanceMutex(const char* name, bool& alreadyExists) {
  alreadyExists = false;
  auto* lock = new InstanceLock;
  lock->path = RuntimeFolder() + "/" + Cp932ToUtf8OrRaw(name) + ".lock";
  lock->fd = open(lock->path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // Null means the file could not be opened, and `alreadyExists` is then false, so callers need to
  // test both.
  if (lock->fd < 0) {
    delete lock;
    return nullptr;
  }
  if (!TryOwn(*lock)) alreadyExists = true;
  return lock;
}

bool AcquireInstanceMutex(HANDLE mutex) {
  auto* lock = static_cast<InstanceLock*>(mutex);
  return lock && (lock->owned || TryOwn(*lock));
}

void CloseInstanceMutex(HANDLE mutex) {
  auto* lock = static_cast<InstanceLock*>(mutex);
  if (!lock) return;
  // Only the owner clears the id; a copy that merely looked must leave it readable.
  if (lock->owned && ftruncate(lock->fd, 0) != 0) {
    // Nothing to do: the lock ends with the descriptor anyway.
  }
  close(lock->fd);
  delete lock;
}

DWORD FindInstanceOwner(HANDLE mutex) {
  auto* lock = static_cast<InstanceLock*>(mutex);
  if (!lock) return 0;
  char text[32] = {};
  const ssize_t n = pread(lock->fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  const long pid = std::strtol(text, nullptr, 10);
  // Signal 0 sends nothing and only checks that the process can be signalled, which weeds out the
  // id of a copy that has died.
  if (pid <= 0 || pid == getpid() || kill(static_cast<pid_t>(pid), 0) != 0) return 0;
  return static_cast<DWORD>(pid);
}

bool AskInstanceToClose(HANDLE mutex, DWORD pid, DWORD waitMs) {
  auto* lock = static_cast<InstanceLock*>(mutex);
  if (!lock || pid == 0 || kill(static_cast<pid_t>(pid), SIGTERM) != 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  do {
    if (flock(lock->fd, LOCK_EX | LOCK_NB) == 0) {
      // The lock is taken just to see that it is free. The caller still has to take it with
      // AcquireInstanceMutex.
      flock(lock->fd, LOCK_UN);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

void RouteTerminationToWindow() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  // sigwait needs the signals blocked, or their default action would end the process first.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set] {
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) != 0) continue;
      // This is an ordinary thread, not a signal handler, so PostMessageA may take its mutexes.
      // The exit code follows the shell's custom: SIGTERM, 15, gives 143.
      const HWND target = terminationTarget.load();
      // Before the window exists (or after it is gone) the default is kept.
      if (!target || !PostMessageA(target, WM_CLOSE, 0, 0)) std::_Exit(128 + signal);
    }
  }).detach();
}

void SetTerminationTarget(HWND window) { terminationTarget.store(window); }

bool SendCopyDataToWindowClass(const char* windowClass, HWND from, DWORD dwData, const void* data, DWORD size) {
  const std::string path = RuntimeFolder() + "/" + Cp932ToUtf8OrRaw(windowClass);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must leave room for its closing zero.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // The record as the editor reads it: sender window, dwData, cbData, data.
  std::vector<unsigned char> packet(12 + size);
  const std::uint32_t header[3] = {static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(from)), dwData, size};
  std::memcpy(packet.data(), header, sizeof header);
  if (size) std::memcpy(packet.data() + 12, data, size);
  // MSG_DONTWAIT makes a full receiver a failure and not a wait.
  const bool sent = sendto(fd, packet.data(), packet.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&address),
                           sizeof address) == static_cast<ssize_t>(packet.size());
  close(fd);
  return sent;
}
