// What the common open and save dialogs show and decide, without a window:
// one folder's subfolders and the files its filter matches, what a typed name
// means there, and whether a chosen path may be taken. Paths are the system's
// own form (CP932, '\\' separators); folders are held absolute.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win/wintypes.h"

// The dialog's controls (besides IDOK and IDCANCEL), for those that drive it.
constexpr int kFileDialogFolderText = 1100;
constexpr int kFileDialogList = 1101;
constexpr int kFileDialogNameEdit = 1103;
constexpr int kFileDialogTypeText = 1105;

struct FileFilter {
  std::string description;
  std::string patterns;  // "*.a;*.b"
};

// The pairs of a filter list: description and pattern, each ending with a
// zero byte, the list ending with a second one. Null gives none.
std::vector<FileFilter> ParseFileFilters(const char* list);

// '*' (any run) and '?' (one character, a double-byte one counting as one),
// case-blind for the ASCII letters as the system's names are. "*.*" matches
// every name, a dot or not.
bool MatchesFilePattern(std::string_view name, std::string_view pattern);
// Any of the ';'-separated patterns.
bool MatchesFilePatterns(std::string_view name, std::string_view patterns);

// Where the name part of a path starts (after its last separator), and where
// its extension starts (after the name's last '.'; npos when it has none).
std::size_t FileNameOffset(std::string_view path);
std::size_t FileExtensionOffset(std::string_view path);

// The path with ".EXT" appended when its name has no extension: EXT is the
// first ';' part of the default extension with its '*'s left out, so
// "lvl9_*;rec9_*" appends ".lvl9_" and "rec9_815" appends ".rec9_815".
std::string WithDefaultExtension(std::string_view path, std::string_view defaultExtension);

struct FileListEntry {
  std::string name;  // ".." for the folder above
  bool folder = false;
};

class FileList {
 public:
  // Enters a folder, relative to the current folder or absolute; false (and
  // nothing changes) when there is no folder by that name.
  bool Enter(std::string_view gameFolder);
  // Filters the files from now on ("*" when empty).
  void SetPatterns(std::string_view patterns);

  const std::string& Folder() const { return m_folder; }  // "\\" for the root
  const std::string& Patterns() const { return m_patterns; }
  // ".." unless at the root, the folders, then the matching files, each
  // group sorted case-blind.
  const std::vector<FileListEntry>& Entries() const { return m_entries; }
  // The absolute path of an entry's name (the folder above for "..").
  std::string PathOf(std::string_view name) const;

 private:
  void Refresh();

  std::string m_folder;
  std::string m_patterns = "*";
  std::vector<FileListEntry> m_entries;
};

// What a name typed into the file-name field asks for.
enum class TypedNameKind { kNothing, kFolder, kPattern, kFile };
struct TypedName {
  TypedNameKind kind = TypedNameKind::kNothing;
  std::string path;      // absolute: the folder to enter (for a pattern too) or the file
  std::string patterns;  // the new filter of a pattern
};

// Resolves a typed name against an absolute folder: absolute or relative,
// ".." folded, surrounding spaces and quotes dropped; an existing folder is
// entered, a name with '*' or '?' becomes the filter of its folder, anything
// else is a file with the default extension appended. `preferExisting` (open
// dialogs) keeps the name as typed when only that form exists.
TypedName ResolveTypedName(std::string_view folder, std::string_view typed, std::string_view defaultExtension,
                           bool preferExisting);

struct FileChoiceRules {
  bool save = false;
  bool fileMustExist = false;
  bool pathMustExist = false;
  bool overwritePrompt = false;
};
// The rules a dialog's flags set. An existing file is required only by an
// open dialog (which then needs the folder too); a save dialog ignores
// OFN_FILEMUSTEXIST, so a new name can be saved.
FileChoiceRules FileChoiceRulesFor(bool save, DWORD flags);

enum class FileChoiceVerdict { kTake, kRefuse, kAskOverwrite };
struct FileChoiceCheck {
  FileChoiceVerdict verdict = FileChoiceVerdict::kTake;
  std::string message;  // why it is refused, or the overwrite question (CP932)
};
FileChoiceCheck CheckFileChoice(std::string_view path, const FileChoiceRules& rules);

// The overwrite question in a message box captioned with the dialog's title;
// true for Yes.
bool ConfirmOverwrite(HWND owner, const FileChoiceCheck& check, const char* caption);

// A chosen absolute path as the dialog hands it back: relative to the current
// folder when it lies under it, else absolute.
std::string ChosenPathForm(std::string_view absolutePath);
