// The file choice: an invisible dialog that owns the common Open or Save
// dialog while it runs, and the two wrappers around the common dialogs.
#pragma once

#include <string>
#include <vector>

#include "app/dialog_window.h"
#include "platform/ui/file_dialog.h"

constexpr int kFileBufferSize = 260;

// The modes of the file choice.
enum FileSelectMode { kSelectStageFile = 0, kOpenReplayFile = 1, kSaveReplayFile = 2 };

constexpr DWORD kOpenFileFlags =
    OFN_EXPLORER | OFN_NONETWORKBUTTON | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
constexpr DWORD kSaveFileFlags = kOpenFileFlags | OFN_ALLOWMULTISELECT | OFN_OVERWRITEPROMPT;

// What one mode asks of the common dialog.
struct FileSelectSettings {
  std::string title;
  std::string folder;
  std::string filter;  // description and pattern, each ending with a zero, then a second zero
  std::string defaultExtension;
  bool save = false;
};
// `english`: the English setting of System.ini.
FileSelectSettings FileSelectSettingsFor(int mode, bool english);

// The record both wrappers hand to the common dialog, before the device
// adjustments (the hook in full screen).
OPENFILENAMEA MakeFileDialogRecord(HWND owner, char* buffer, DWORD bufferSize, const char* initialFolder,
                                   const char* title, const char* filter, const char* defaultExtension, DWORD flags);

// 1 when the player chose, 0 when cancelled. The buffer is cleared first and
// then holds what the common dialog returned; `list`, when given, receives
// the chosen paths (folder and name joined for a multiple choice).
int GetOpenFileNames(HWND owner, char* buffer, int bufferSize, const char* initialFolder, const char* title,
                     const char* filter, const char* defaultExtension, int multiple, std::vector<std::string>* list);
// 1 when a name was chosen, 0 when cancelled. `buffer` (kFileBufferSize
// bytes) holds the proposed name on entry unless keepBuffer is 0 (then it is
// cleared), and the chosen path on return.
int GetSaveFileNameEx(HWND owner, char* buffer, const char* initialFolder, const char* title, const char* filter,
                      const char* defaultExtension, int keepBuffer);

// The chosen paths of a returned buffer: the path alone, or the folder, a
// zero and the names each ending with a zero, then a second zero.
std::vector<std::string> ChosenPaths(const char* buffer, int bufferSize);

// Stays invisible: while it initialises it runs the common dialog of its
// mode with itself as owner, puts the chosen path into the caller's string
// (in mode 2 the string holds the proposed name on entry) and ends with 1
// when a file was chosen, else 0.
class cFileSelectDialog : public cSingleDialog<cFileSelectDialog> {
 public:
  cFileSelectDialog(const cParentWindow& parent, int createdFromResource, cWindowRegistry* registry, std::string& path,
                    int mode);

  int OnInitDialog(WPARAM wParam, LPARAM lParam) override;

 private:
  // 1 when the common dialog returned a choice.
  int RunCommonDialog();

  std::string& m_strPath;
  int m_nMode;
};
