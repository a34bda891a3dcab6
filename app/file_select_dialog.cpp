/*
 * Turns a mode number into titles, folder, filter and extension, runs the system's Open or Save
 * dialog with them, and hands the path back through the caller's string. The work happens inside
 * OnInitDialog: the invisible dialog is the owner, and its EndDialog value carries the outcome to
 * DoModal. Both wrappers build the same record and then let a scoped object adapt it, and the
 * palette, to the running graphics device. Text passes through a fixed buffer of kFileBufferSize
 * bytes.
 */
#include "app/file_select_dialog.h"

#include <cstring>

#include "app/dialog_resources.h"
#include "app/system_ini.h"
#include "app/system_report.h"
#include "core/format.h"
#include "data/data_record.h"
#include "gfx/surface.h"

namespace {

// A hook that does nothing: with it the common dialog keeps its old frame,
// which full screen needs.
INT_PTR NoHook(HWND, UINT, WPARAM, LPARAM) { return 0; }

// The adjustments a running graphics device needs around a common dialog:
// the hook in full screen, and at 8 bits under DirectDraw a black palette
// entry 0 while the dialog is open.
class DeviceAroundFileDialog {
 public:
  // Must be built after the record is filled and before the common dialog opens, since it edits
  // the record's flags and hook. Without an initialised device it changes nothing.
  explicit DeviceAroundFileDialog(OPENFILENAMEA& ofn) {
    if (!g_DDInitParams.bInitialized) return;
    if (g_DDInitParams.nWindowMode == 0 && IsWindowsVersionAtLeast(6, 0)) {
      ofn.Flags |= OFN_ENABLEHOOK;
      ofn.lpfnHook = NoHook;
    }
    // Remembers whether entry 0 is replaced, so the destructor restores it from g_CurrentPalette
    // only in that case.
    m_bPalette = lpDDCon && lpDDPalette && g_DDInitParams.nBpp == 8;
    if (!m_bPalette) return;
    const PALETTEENTRY black{0, 0, 0, 0};
    lpDDPalette->SetEntries(0, 0, 1, &black);
  }
  ~DeviceAroundFileDialog() {
    if (m_bPalette) lpDDPalette->SetEntries(0, 0, 1, &g_CurrentPalette[0]);
  }
  DeviceAroundFileDialog(const DeviceAroundFileDialog&) = delete;
  DeviceAroundFileDialog& operator=(const DeviceAroundFileDialog&) = delete;

 private:
  bool m_bPalette = false;
};

// The zeros are appended as characters because a literal passed as a C string would end at the
// first one. With "*.rec9_3" as pattern the result is the description, a zero, "*.rec9_3", and two
// zeros; the last marks the end of the list.
std::string Filter(const std::string& description, const std::string& pattern) {
  return description + '\0' + pattern + '\0' + '\0';
}

struct OpenMode {
  const char* title;
  const char* englishTitle;
  const char* folder;
  const char* description;
  const char* pattern;
  const char* defaultExtension;
};

// The order matters: FileSelectSettingsFor takes row 0 for stage files and row 1 for replays.
const OpenMode kOpenModes[] = {
    {"ステージファイルの読み込み", "load stage file", "data\\lvl9\\", "StageFile ( *.lvl9_*;*.rec9_* )",
     "*.lvl9_*;*.rec9_*", "lvl9_*;rec9_*"},
    {"リプレイファイルの読み込み", "load replay file", "user_data\\rec9", "ReplayFile ( *.rec9_* )", "*.rec9_*",
     "rec9_*"},
};

}  // namespace

FileSelectSettings FileSelectSettingsFor(int mode, bool english) {
  if (mode == kSaveReplayFile) {
    // The extension carries the data version, so a g_nDataVersion of 3 gives "rec9_3" and the
    // pattern "*.rec9_3".
    const std::string extension = StrFormat("rec9_%d", static_cast<int>(g_nDataVersion));
    return {english ? "save replay file" : "リプレイファイルの保存", "user_data\\rec9\\",
            Filter(StrFormat("ReplayFile ( *.%s )", extension.c_str()), StrFormat("*.%s", extension.c_str())),
            extension, true};
  }
  const OpenMode& m = kOpenModes[mode == kOpenReplayFile ? 1 : 0];
  return {english ? m.englishTitle : m.title, m.folder, Filter(m.description, m.pattern), m.defaultExtension, false};
}

// The record keeps the pointers it is given, so the buffer and every string must stay alive until
// the common dialog has returned.
OPENFILENAMEA MakeFileDialogRecord(HWND owner, char* buffer, DWORD bufferSize, const char* initialFolder,
                                   const char* title, const char* filter, const char* defaultExtension, DWORD flags) {
  OPENFILENAMEA ofn;
  ofn.lStructSize = 76;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = bufferSize;
  ofn.lpstrInitialDir = initialFolder;
  ofn.lpstrTitle = title;
  ofn.Flags = flags;
  ofn.lpstrDefExt = defaultExtension;
  return ofn;
}

// Example: "C:\rep", zero, "a.rec9_1", zero, "b.rec9_1", two zeros. The folder has 6 characters,
// so names start at 7 and 16, and the zero at 25 ends the loop, giving "C:\rep\a.rec9_1" and
// "C:\rep\b.rec9_1". A single path is followed by a second zero at once and is returned as it
// stands; an empty buffer gives one empty string. Lengths are bounded by the buffer size, so a
// missing final zero does not lead past its end.
std::vector<std::string> ChosenPaths(const char* buffer, int bufferSize) {
  const auto size = static_cast<std::size_t>(bufferSize);
  const std::string first(buffer, strnlen(buffer, size));
  std::vector<std::string> paths;
  std::size_t at = first.size() + 1;
  while (at < size && buffer[at]) {
    const std::string name(buffer + at, strnlen(buffer + at, size - at));
    paths.push_back(first + "\\" + name);
    at += name.size() + 1;
  }
  if (paths.empty()) paths.push_back(first);
  return paths;
}

int GetOpenFileNames(HWND owner, char* buffer, int bufferSize, const char* initialFolder, const char* title,
                     const char* filter, const char* defaultExtension, int multiple, std::vector<std::string>* list) {
  // Clearing also puts zeros behind a single returned path, which is how ChosenPaths tells it from
  // a folder with names.
  std::memset(buffer, 0, static_cast<std::size_t>(bufferSize));
  OPENFILENAMEA ofn =
      MakeFileDialogRecord(owner, buffer, static_cast<DWORD>(bufferSize), initialFolder, title, filter,
                           defaultExtension, multiple ? kOpenFileFlags | OFN_ALLOWMULTISELECT : kOpenFileFlags);
  BOOL chosen;
  {
    // The inner scope puts the palette back as soon as the dialog closes, before the result is
    // looked at. On a cancel `list` keeps its old contents.
    DeviceAroundFileDialog device(ofn);
    chosen = GetOpenFileNameA(&ofn);
  }
  if (!chosen) return 0;
  if (list) *list = ChosenPaths(buffer, bufferSize);
  return 1;
}

int GetSaveFileNameEx(HWND owner, char* buffer, const char* initialFolder, const char* title, const char* filter,
                      const char* defaultExtension, int keepBuffer) {
  if (!keepBuffer) std::memset(buffer, 0, kFileBufferSize);
  OPENFILENAMEA ofn = MakeFileDialogRecord(owner, buffer, kFileBufferSize, initialFolder, title, filter,
                                           defaultExtension, kSaveFileFlags);
  DeviceAroundFileDialog device(ofn);
  // The result is computed before `device` is destroyed, so the palette stays adjusted for the
  // whole call.
  return GetSaveFileNameA(&ofn) ? 1 : 0;
}

namespace {
using Procedure = DialogProcedure<cFileSelectDialog>;
}  // namespace

// The base constructor has already made this object the current one, so Procedure::Proc can reach
// it when Init hands the procedure over. The path is held by reference and must outlive the
// dialog.
cFileSelectDialog::cFileSelectDialog(const cParentWindow& parent, int createdFromResource, cWindowRegistry* registry,
                                     std::string& path, int mode)
    : m_strPath(path), m_nMode(mode) {
  Init(IDD_FILESELECT, parent, createdFromResource, registry, Procedure::Proc);
  SetGeometry(0, 0, 100, 100, 640, 480, 0, 0, 0, 0, 0, 0);
}

int cFileSelectDialog::RunCommonDialog() {
  const FileSelectSettings s = FileSelectSettingsFor(m_nMode, g_SystemIni.English != 0);
  char buffer[kFileBufferSize] = {};
  int chosen;
  if (s.save) {
    // Copies at most 259 characters; copy() adds no terminator, and the zeroed last byte supplies
    // it.
    m_strPath.copy(buffer, kFileBufferSize - 1);
    chosen = GetSaveFileNameEx(m_hWnd, buffer, s.folder.c_str(), s.title.c_str(), s.filter.c_str(),
                               s.defaultExtension.c_str(), 1);
  } else {
    chosen = GetOpenFileNames(m_hWnd, buffer, kFileBufferSize, s.folder.c_str(), s.title.c_str(), s.filter.c_str(),
                              s.defaultExtension.c_str(), 0, nullptr);
  }
  // Runs after a cancel too, so the caller must judge by the result and not by whether the string
  // is empty.
  m_strPath.assign(buffer, strnlen(buffer, kFileBufferSize));
  return chosen;
}

int cFileSelectDialog::OnInitDialog(WPARAM wParam, LPARAM lParam) {
  cDialog::OnInitDialog(wParam, lParam);
  DataToControls();
  // RunCommonDialog blocks here until the player has decided; its 1 or 0 then becomes the value
  // that DoModal returns.
  EndDialog(RunCommonDialog());
  m_bReady = 1;
  return 1;
}
