/*
 * Lists one folder's subfolders and matching files, works out what a typed name means and judges a
 * chosen path, all without a window. FileList holds the folder, the filter and the entries; both
 * Enter and SetPatterns lead to Refresh, which rebuilds the entries from disk. Typed text goes
 * through ResolveTypedName, and a file it yields can be put to CheckFileChoice with the rules from
 * FileChoiceRulesFor. Splitting and matching walk the text character by character from its start,
 * since what a byte means depends on the one before it.
 */
#include "platform/ui/file_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/ui/file_dialog.h"
#include "platform/win/codepage.h"
#include "platform/win/file_system.h"
#include "platform/win/message_box.h"

namespace {

namespace fs = std::filesystem;

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A double-byte character is a lead byte with a valid trail after it; its
// trail may be 0x5C, which is then no separator.
std::size_t CharLength(std::string_view s, std::size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  if (IsDBCSLeadByte(lead) && i + 1 < s.size() && IsDBCSTrailByte(static_cast<unsigned char>(s[i + 1]))) return 2;
  return 1;
}

// The views point into the caller's text, which must outlive the result.
std::vector<std::string_view> Characters(std::string_view s) {
  std::vector<std::string_view> chars;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t length = CharLength(s, i);
    chars.push_back(s.substr(i, length));
    i += length;
  }
  return chars;
}

// Only single bytes are folded. A trail byte can have the value of an ASCII letter, and folding it
// would make two different characters equal.
bool SameCharacter(std::string_view a, std::string_view b) {
  if (a.size() == 1 && b.size() == 1) return LowerAscii(a[0]) == LowerAscii(b[0]);
  return a == b;
}

// The usual wildcard walk: on a mismatch, the last '*' takes one more character.
bool MatchCharacters(const std::vector<std::string_view>& name, const std::vector<std::string_view>& pattern) {
  // starAt is the last '*' passed, starName the place in the name where its run ends so far. For
  // "abcb" against "*b", the first 'b' matches, but 'c' finds the pattern used up, so the '*'
  // takes more until the last 'b' fits.
  std::size_t n = 0, p = 0, starAt = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == "*") {
      starAt = p++;
      starName = n;
    } else if (p < pattern.size() && (pattern[p] == "?" || SameCharacter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == "*") ++p;
  // The name is used up, so only '*'s may be left over: "a" fits "a*" but not "a?".
  return p == pattern.size();
}

// Works by bytes even from the back, because a space (0x20) is below every trail byte.
std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string FoldKey(std::string_view name) {
  std::string key;
  for (std::string_view c : Characters(name)) {
    if (c.size() == 1)
      key += LowerAscii(c[0]);
    else
      key += c;
  }
  return key;
}

// Case-blind first; names that differ only in case keep one order anyway.
void SortCaseBlind(std::vector<FileListEntry>& entries) {
  std::vector<std::pair<std::string, FileListEntry>> keyed;
  // std::move only casts here, so FoldKey has read the name before the pair takes the entry over.
  // Each key is built once, not in every comparison.
  for (FileListEntry& e : entries) keyed.emplace_back(FoldKey(e.name), std::move(e));
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    // Equal keys fall back to the name itself, so "B" comes before "b" on each refresh; std::sort
    // alone promises no order for equals.
    return a.first != b.first ? a.first < b.first : a.second.name < b.second.name;
  });
  entries.clear();
  for (auto& [key, e] : keyed) entries.push_back(std::move(e));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // An offset equal to the size means the path already ends in a separator. An empty folder passes
  // that test too, so it is asked for separately and gives "\\name".
  if (path.empty() || FileNameOffset(path) != path.size()) path += '\\';
  path += name;
  return path;
}

// "\\a\\b\\" -> "\\a\\b"; the root keeps its one separator.
std::string WithoutTrailingSeparator(std::string path) {
  while (path.size() > 1 && FileNameOffset(path) == path.size()) path.pop_back();
  return path;
}

// A byte search is enough: both wildcards have values too low for a trail byte.
bool HasWildcard(std::string_view name) {
  return name.find('*') != std::string_view::npos || name.find('?') != std::string_view::npos;
}

std::string_view WithoutQuotes(std::string_view s) {
  s = TrimSpaces(s);
  // The size test keeps a lone quote from counting as both the opening and the closing one.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = TrimSpaces(s.substr(1, s.size() - 2));
  return s;
}

FileChoiceCheck Refuse(std::string message) { return {FileChoiceVerdict::kRefuse, std::move(message)}; }

}  // namespace

std::vector<FileFilter> ParseFileFilters(const char* list) {
  std::vector<FileFilter> filters;
  if (!list) return filters;
  while (*list) {
    FileFilter filter;
    filter.description = list;
    list += filter.description.size() + 1;
    filter.patterns = list;
    list += filter.patterns.size() + 1;
    filters.push_back(std::move(filter));
    // An empty pattern may have used up the zero byte that ends the list, as in "All\0\0", so
    // reading on could run past the end. The pair is still returned, without patterns.
    if (filters.back().patterns.empty()) break;  // a list cut short ends here
  }
  return filters;
}

bool MatchesFilePattern(std::string_view name, std::string_view pattern) {
  pattern = TrimSpaces(pattern);
  // Only this exact pattern is widened; "a*.*" still needs a dot in the name.
  if (pattern == "*.*") pattern = "*";
  return MatchCharacters(Characters(name), Characters(pattern));
}

bool MatchesFilePatterns(std::string_view name, std::string_view patterns) {
  for (std::size_t start = 0;;) {
    const std::size_t end = patterns.find(';', start);
    // The last part has no ';' after it, and npos as the length takes the rest: "*.a; *.b" gives
    // "*.a" and then " *.b", whose space MatchesFilePattern trims.
    const std::string_view one = patterns.substr(start, end == std::string_view::npos ? end : end - start);
    if (!TrimSpaces(one).empty() && MatchesFilePattern(name, one)) return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

// A path ending in a separator gives its size, which callers read as "no name"; one without a
// separator gives 0. "\\a\\b.txt" gives 3.
std::size_t FileNameOffset(std::string_view path) {
  std::size_t offset = 0;
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t length = CharLength(path, i);
    i += length;
    if (length == 1 && IsSeparator(path[i - 1])) offset = i;
  }
  return offset;
}

// Starts at the name, so a dot in a folder's name doesn't count. "a." gives the size and not npos:
// it has an extension, an empty one, and WithDefaultExtension leaves it alone.
std::size_t FileExtensionOffset(std::string_view path) {
  std::size_t offset = std::string_view::npos;
  for (std::size_t i = FileNameOffset(path); i < path.size();) {
    const std::size_t length = CharLength(path, i);
    i += length;
    if (length == 1 && path[i - 1] == '.') offset = i;
  }
  return offset;
}

std::string WithDefaultExtension(std::string_view path, std::string_view defaultExtension) {
  // "*.txt;*.doc" is cut to "*.txt", then ".txt", then "txt", so "save" becomes "save.txt". "*.*"
  // comes down to nothing and appends nothing.
  std::string extension(defaultExtension.substr(0, defaultExtension.find(';')));
  extension.erase(std::remove(extension.begin(), extension.end(), '*'), extension.end());
  if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
  const bool hasName = FileNameOffset(path) < path.size();
  if (extension.empty() || !hasName || FileExtensionOffset(path) != std::string_view::npos) return std::string(path);
  return std::string(path) + "." + extension;
}

bool FileList::Enter(std::string_view gameFolder) {
  std::string full;
  if (!GetFullPathNameA(gameFolder, full) || !DirectoryExists(full)) return false;
  // Shown as the names are on disk, whatever case they were typed in.
  m_folder = WithoutTrailingSeparator(FromNativePath(ToNativePath(full)));
  // Reads m_folder, so it has to follow the assignment.
  Refresh();
  return true;
}

void FileList::SetPatterns(std::string_view patterns) {
  m_patterns = TrimSpaces(patterns).empty() ? "*" : std::string(patterns);
  // Before the first Enter there is no folder to read; the patterns wait for it.
  if (!m_folder.empty()) Refresh();
}

std::string FileList::PathOf(std::string_view name) const {
  std::string path = JoinPath(m_folder, name);
  if (name != "..") return path;
  std::string above;
  // When the folder above can't be worked out, the current folder is the answer, so entering it
  // stays put.
  return GetFullPathNameA(path, above) ? WithoutTrailingSeparator(std::move(above)) : m_folder;
}

void FileList::Refresh() {
  std::vector<FileListEntry> folders, files;
  // With an error code the directory calls report failure without throwing: a folder that can't be
  // read gives an empty list, and an error midway keeps what was found.
  std::error_code ec;
  for (fs::directory_iterator it(ToNativePath(m_folder), fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::string native = it->path().filename().string();
    // Dot names are hidden here, the atomic writes' temporaries among them.
    if (native.empty() || native[0] == '.') continue;
    const std::string name = FromNativePath(native);
    // Folders are listed whatever the filter. An error from these tests only drops the entry,
    // since the loop's increment sets ec anew before it is checked.
    if (it->is_directory(ec))
      folders.push_back({name, true});
    else if (it->is_regular_file(ec) && MatchesFilePatterns(name, m_patterns))
      files.push_back({name, false});
  }
  SortCaseBlind(folders);
  SortCaseBlind(files);
  m_entries.clear();
  // Added after sorting so that it stays first. The comparison relies on m_folder holding the root
  // as a single separator, as Enter leaves it.
  if (m_folder != "\\") m_entries.push_back({"..", true});
  m_entries.insert(m_entries.end(), folders.begin(), folders.end());
  m_entries.insert(m_entries.end(), files.begin(), files.end());
}

TypedName ResolveTypedName(std::string_view folder, std::string_view typed, std::string_view defaultExtension,
                           bool preferExisting) {
  // Anything after a first zero byte is dropped before the trimming.
  const std::string_view text = WithoutQuotes(typed.substr(0, typed.find('\0')));
  std::string full;
  if (text.empty() || !GetFullPathNameA(PathIsRelativeA(text) ? JoinPath(folder, text) : std::string(text), full))
    return {};
  const std::size_t nameAt = FileNameOffset(full);
  // Only the name part is searched. "sub\\*.txt" typed in "\\a" gives the folder "\\a\\sub" and
  // the filter "*.txt"; whether that folder exists isn't checked here.
  if (HasWildcard(std::string_view(full).substr(nameAt)))
    return {TypedNameKind::kPattern, WithoutTrailingSeparator(full.substr(0, nameAt)), full.substr(nameAt)};
  // Has to come before the extension is added, or the folder "sub" would be taken for a file such
  // as "sub.txt".
  if (DirectoryExists(full)) return {TypedNameKind::kFolder, WithoutTrailingSeparator(full), {}};
  std::string path = WithDefaultExtension(full, defaultExtension);
  // With "txt" as the default, "readme" means "readme.txt" if that exists, "readme" if only that
  // exists, and "readme.txt" again if neither does.
  if (preferExisting && path != full && !FileExists(path) && FileExists(full)) path = full;
  return {TypedNameKind::kFile, std::move(path), {}};
}

FileChoiceRules FileChoiceRulesFor(bool save, DWORD flags) {
  FileChoiceRules rules;
  rules.save = save;
  rules.fileMustExist = !save && (flags & OFN_FILEMUSTEXIST) != 0;
  // Uses the value just set, which is false for a save, so OFN_FILEMUSTEXIST alone asks nothing of
  // a save dialog.
  rules.pathMustExist = (flags & OFN_PATHMUSTEXIST) != 0 || rules.fileMustExist;
  rules.overwritePrompt = save && (flags & OFN_OVERWRITEPROMPT) != 0;
  return rules;
}

// The first test that fails supplies the message, from the name to the folder to the file. The
// overwrite question comes last and is only returned; asking it is left to the caller.
FileChoiceCheck CheckFileChoice(std::string_view path, const FileChoiceRules& rules) {
  const std::size_t nameAt = FileNameOffset(path);
  const std::string name(path.substr(nameAt));
  if (name.empty() || DirectoryExists(path)) return Refuse(std::string(path) + "\nファイル名が正しくありません。");
  const std::string folder = WithoutTrailingSeparator(std::string(path.substr(0, nameAt)));
  // A bare name has no folder part and skips this test.
  if (rules.pathMustExist && !folder.empty() && !DirectoryExists(folder))
    return Refuse(ChosenPathForm(folder) + "\nパスが存在しません。\nパスを確認してください。");
  const bool exists = FileExists(path);
  if (rules.fileMustExist && !exists)
    return Refuse(name + "\nファイルが見つかりません。\nファイル名を確認してください。");
  if (rules.save && rules.overwritePrompt && exists)
    return {FileChoiceVerdict::kAskOverwrite, name + " は既に存在します。\n上書きしますか?"};
  return {};
}

bool ConfirmOverwrite(HWND owner, const FileChoiceCheck& check, const char* caption) {
  // Any other result, a box that failed to open included, counts as No.
  return MessageBoxA(owner, check.message.c_str(), caption, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

std::string ChosenPathForm(std::string_view absolutePath) {
  std::string current, relative;
  if (!GetCurrentDirectoryA(current) || !PathRelativePathToA(relative, current, absolutePath)) {
    return std::string(absolutePath);
  }
  // Only a leading ".." followed by a separator climbs out of the current folder; a name such as
  // "..x" still lies under it.
  const bool under = relative != "." && relative != ".." && relative.compare(0, 3, "..\\") != 0;
  return under ? relative : std::string(absolutePath);
}
