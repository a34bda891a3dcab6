#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/error_box.h"
#include "data/data_record.h"
#include "data/flow_data.h"
#include "data/stage.h"
#include "platform/win/file_system.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"

namespace fuzz {

namespace {

namespace fs = std::filesystem;

// Every box takes its cautious answer at once and shows nothing: a fuzz
// run meets thousands of broken files, and a text on standard error for
// each would bury the findings.
class QuietBoxes final : public IFullScreenBoxes {
 public:
  bool InFullScreen() const override { return true; }
  int Show(const char*, const char*, UINT type) override {
    switch (type & MB_TYPEMASK) {
      case MB_OKCANCEL:
      case MB_YESNOCANCEL: return IDCANCEL;
      case MB_YESNO: return IDNO;
    }
    return IDOK;
  }
};

std::string MakeScratchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::path(tmp && *tmp ? tmp : "/tmp");
  const fs::path folder = base / ("lumenfold-fuzz-" + std::to_string(getpid()));
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (!fs::create_directories(folder, ec)) Fail("cannot make " + folder.string());
  if (chdir(folder.c_str()) != 0) Fail("cannot enter " + folder.string());
  return folder.string();
}

struct Scratch {
  std::string folder = MakeScratchFolder();
  FlowDataSettings freshEnv = FlowDataEnv();
  QuietBoxes boxes;

  Scratch() {
    InstallFullScreenBoxes(&boxes);
    // A box asked for past the quiet ones (a plain MessageBoxA) answers from
    // the empty list instead of waiting for a player.
    SetAutomationAnswers({});
  }
  ~Scratch() {
    InstallFullScreenBoxes(nullptr);
    std::error_code ec;
    fs::current_path("/", ec);
    fs::remove_all(folder, ec);
  }
};

// Made on first use; destroyed at exit, which removes the folder.
Scratch& TheScratch() {
  static Scratch scratch;
  return scratch;
}

}  // namespace

void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz support: %s\n", what.c_str());
  std::abort();
}

const std::string& ScratchFolder() { return TheScratch().folder; }

std::string WriteGameFile(std::string_view gamePath, const std::uint8_t* data, std::size_t size) {
  ScratchFolder();
  const fs::path native = ToNativePath(gamePath);
  std::error_code ec;
  if (native.has_parent_path()) fs::create_directories(native.parent_path(), ec);
  std::FILE* f = std::fopen(native.c_str(), "wb");
  if (!f) Fail("cannot write " + native.string());
  const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written) Fail("cannot write " + native.string());
  return (fs::path(ScratchFolder()) / native).string();
}

FuzzInput::FuzzInput() { ScratchFolder(); }

FuzzInput::~FuzzInput() {
  SetFlowDataEnv(TheScratch().freshEnv);
  g_nFileVersion = DATA_VERSION;
  g_bNewerFile = 0;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

bool WriteStageForPlay(FuzzInput& input, const char* gamePath, const std::uint8_t* data, std::size_t size) {
  input.Write(gamePath, data, size);
  return CheckStageTrailer(gamePath);
}

}  // namespace fuzz
