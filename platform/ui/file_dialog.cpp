/*
 * Lets the user or a test pick one file for opening or saving and writes the path back into the
 * caller's OPENFILENAMEA. RunFileDialog turns the request into a FileDialogRun, then gets a path
 * either from automation answers or from a modal dialog whose procedure finds the same run through
 * a window property. On both routes a candidate file must pass MayTake before HandBack stores it.
 * The failure reason is kept per thread and cleared at the start of each run, so it has to be read
 * on the same thread before the next dialog.
 */
#include "platform/ui/file_dialog.h"

#include <cstdio>
#include <cstring>

#include "platform/ui/file_list.h"
#include "platform/win/codepage.h"
#include "platform/win/file_system.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"

namespace {

constexpr WORD kTemplateId = 30125;
constexpr int kFolderText = kFileDialogFolderText;
constexpr int kEntryList = kFileDialogList;
constexpr int kNameLabel = 1102;
constexpr int kNameEdit = kFileDialogNameEdit;
constexpr int kTypeLabel = 1104;
constexpr int kTypeText = kFileDialogTypeText;
constexpr DWORD kDialogFailure = 0xFFFF;  // the dialog could not be made
// The window property that holds the FileDialogRun pointer; OnInitDialog sets it and RunOf reads
// it.
constexpr const char* kRunProperty = "FileDialogRun";

// Stays 0 after a plain cancel, which is how a caller tells a cancel from a failure when both
// return FALSE.
thread_local DWORD lastError = 0;

// The state of one choice. It lives in RunFileDialog's frame, and the dialog keeps only a raw
// pointer to it, so it must outlast the modal loop. The request in `ofn` belongs to the caller.
struct FileDialogRun {
  OPENFILENAMEA* ofn = nullptr;
  bool save = false;
  std::string title;  // CP932
  std::string defaultExtension;
  FileChoiceRules rules;
  FileFilter filter;
  FileList list;
  // Set by Choose just before it ends the dialog with TRUE, so it means something only after that
  // result.
  std::string chosen;  // absolute
};

FileDialogRun Prepare(OPENFILENAMEA* ofn, bool save) {
  FileDialogRun run;
  run.ofn = ofn;
  run.save = save;
  run.title = ofn->lpstrTitle ? ofn->lpstrTitle : save ? "名前を付けて保存" : "開く";
  run.defaultExtension = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
  run.rules = FileChoiceRulesFor(save, ofn->Flags);
  const std::vector<FileFilter> filters = ParseFileFilters(ofn->lpstrFilter);
  if (!filters.empty()) {
    // The index is 1-based and falls back to the first filter when out of range: with three
    // filters, 2 takes filters[1], while 0 or 4 takes filters[0].
    const DWORD index = ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= filters.size() ? ofn->nFilterIndex : 1;
    run.filter = filters[index - 1];
  }
  return run;
}

std::string Utf8(const std::string& cp932) { return Cp932ToUtf8OrRaw(cp932); }

// Keeps a refusal of several lines on one line of standard error: "a\nb" becomes "a b".
std::string OneLine(std::string text) {
  for (std::size_t at; (at = text.find('\n')) != std::string::npos;) text.replace(at, 1, " ");
  return text;
}

// The offset of a path's extension as the dialog reports it: the end of the
// path when there is none, 0 when the name ends with its '.'.
WORD ExtensionOffset(const std::string& path) {
  const std::size_t at = FileExtensionOffset(path);
  if (at == std::string::npos) return static_cast<WORD>(path.size());
  // The offset points past the dot: "C:\a.txt" gives 5, "C:\a." gives 0 because nothing follows
  // the dot, and "C:\a" gives its length, 4.
  return at == path.size() ? WORD{0} : static_cast<WORD>(at);
}

BOOL HandBack(OPENFILENAMEA& ofn, const std::string& absolutePath) {
  const std::string path = ChosenPathForm(absolutePath);
  // The terminating zero counts too: a path of 10 bytes needs nMaxFile of at least 11.
  if (!ofn.lpstrFile || path.size() + 1 > ofn.nMaxFile) {
    // The first two bytes tell how many the path needs, where they fit.
    if (ofn.lpstrFile && ofn.nMaxFile >= 2) {
      const WORD needed = static_cast<WORD>(path.size() + 1);
      std::memcpy(ofn.lpstrFile, &needed, sizeof needed);
    }
    lastError = FNERR_BUFFERTOOSMALL;
    return FALSE;
  }
  std::memcpy(ofn.lpstrFile, path.c_str(), path.size() + 1);
  // Both offsets are taken from `path`, the form copied to the caller, not from the absolute path,
  // because they index lpstrFile.
  ofn.nFileOffset = static_cast<WORD>(FileNameOffset(path));
  ofn.nFileExtension = ExtensionOffset(path);
  const std::string name = path.substr(ofn.nFileOffset);
  // The bare name is optional: without a large enough buffer it is skipped and the call still
  // succeeds.
  if (ofn.lpstrFileTitle && name.size() + 1 <= ofn.nMaxFileTitle)
    std::memcpy(ofn.lpstrFileTitle, name.c_str(), name.size() + 1);
  return TRUE;
}

// Whether a typed or picked file may be taken: a refusal is told through
// `refuse`, an existing file asks first when the flags say so.
template <typename Refuse>
bool MayTake(HWND owner, const FileDialogRun& run, const std::string& path, Refuse refuse) {
  const FileChoiceCheck check = CheckFileChoice(path, run.rules);
  switch (check.verdict) {
    case FileChoiceVerdict::kRefuse: refuse(check.message); return false;
    // Declining the overwrite returns false without calling `refuse`, so no second message follows
    // the question.
    case FileChoiceVerdict::kAskOverwrite: return ConfirmOverwrite(owner, check, run.title.c_str());
    case FileChoiceVerdict::kTake: return true;
  }
  return false;
}

// ---- automation: each answer is a path relative to the current folder ----

BOOL RunByAutomation(FileDialogRun& run) {
  const std::string title = Utf8(run.title);
  std::string current;
  if (!GetCurrentDirectoryA(current)) return FALSE;
  auto refuse = [&](const std::string& why) {
    std::fprintf(stderr, "FileDialog [%s] refused: %s\n", title.c_str(), OneLine(Utf8(why)).c_str());
  };
  // A refused answer is used up and the next one is tried; the loop ends with an accepted file,
  // `cancel` or no answers left. An overwrite question takes its answer from the same list, so
  // that answer must come right after the path.
  for (;;) {
    std::string answer;
    const bool answered = TakeAutomationAnswer(answer);
    std::fprintf(stderr, "FileDialog [%s] %s\n", title.c_str(), answered ? answer.c_str() : "cancel");
    if (!answered || answer == "cancel") return FALSE;
    const TypedName typed = ResolveTypedName(current, Utf8ToCp932OrRaw(answer), run.defaultExtension, !run.save);
    // Folders and patterns are refused here, since this route has no list to navigate.
    if (typed.kind != TypedNameKind::kFile) {
      refuse("not a file name");
      continue;
    }
    if (MayTake(run.ofn->hwndOwner, run, typed.path, refuse)) return HandBack(*run.ofn, typed.path);
  }
}

// ---- the dialog ----

DlgTemplate FileDialogTemplate() {
  using K = DlgControlKind;
  constexpr DWORD kField = WS_VISIBLE | WS_TABSTOP | WS_BORDER;
  DlgTemplate t;
  t.id = kTemplateId;
  t.cx = 280;
  t.cy = 174;
  t.caption = "開く";
  t.fontFace = "ＭＳ Ｐゴシック";
  // A style given here replaces the item's default WS_VISIBLE, so it has to repeat that bit. The
  // title and the OK button's text are overwritten in OnInitDialog for the save case.
  t.items = {
      {kFolderText, K::kStaticText, "", 7, 7, 266, 10},
      {kEntryList, K::kListBox, "", 7, 20, 266, 110, kField | WS_VSCROLL},
      {kNameLabel, K::kStaticText, "ファイル名:", 7, 138, 62, 10},
      {kNameEdit, K::kEdit, "", 72, 136, 143, 12, kField | ES_AUTOHSCROLL},
      {kTypeLabel, K::kStaticText, "ファイルの種類:", 7, 156, 62, 10},
      {kTypeText, K::kStaticText, "", 72, 156, 143, 10},
      {IDOK, K::kDefPushButton, "開く", 222, 135, 51, 14, WS_VISIBLE | WS_TABSTOP},
      {IDCANCEL, K::kPushButton, "キャンセル", 222, 153, 51, 14, WS_VISIBLE | WS_TABSTOP},
  };
  return t;
}

// Null until OnInitDialog has stored the run.
FileDialogRun* RunOf(HWND dialog) { return static_cast<FileDialogRun*>(GetPropA(dialog, kRunProperty)); }

LRESULT SendItem(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageA(GetDlgItem(dialog, id), message, wParam, lParam);
}

// Adds one row per entry in the order of Entries(), because SelectedEntry uses the row number as
// an index into it. The brackets around a folder are for display only; paths are built from the
// entry's own name.
void ShowEntries(HWND dialog, const FileList& list) {
  SetDlgItemTextA(dialog, kFolderText, list.Folder().c_str());
  SendItem(dialog, kEntryList, LB_RESETCONTENT, 0, 0);
  for (const FileListEntry& entry : list.Entries()) {
    const std::string shown = entry.folder ? "[" + entry.name + "]" : entry.name;
    SendItem(dialog, kEntryList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  }
}

// Ends the dialog only when the file may be taken; a refusal or a declined overwrite leaves it
// open for another try.
void Choose(HWND dialog, FileDialogRun& run, const std::string& path) {
  auto refuse = [&](const std::string& why) {
    MessageBoxA(dialog, why.c_str(), run.title.c_str(), MB_OK | MB_ICONEXCLAMATION);
  };
  if (!MayTake(dialog, run, path, refuse)) return;
  run.chosen = path;
  EndDialog(dialog, TRUE);
}

const FileListEntry* SelectedEntry(HWND dialog, const FileList& list) {
  const LRESULT index = SendItem(dialog, kEntryList, LB_GETCURSEL, 0, 0);
  // No selection comes back as LB_ERR (-1), so a negative index means null.
  if (index < 0 || static_cast<std::size_t>(index) >= list.Entries().size()) return nullptr;
  return &list.Entries()[static_cast<std::size_t>(index)];
}

// A double click on the list: a folder is entered, a file chosen.
void OpenSelected(HWND dialog, FileDialogRun& run) {
  const FileListEntry* entry = SelectedEntry(dialog, run.list);
  if (!entry) return;
  // The path is a copy made before Enter, as `entry` points into the list that Enter works on.
  const std::string path = run.list.PathOf(entry->name);
  if (!entry->folder) return Choose(dialog, run, path);
  if (run.list.Enter(path)) ShowEntries(dialog, run.list);
}

void OpenTyped(HWND dialog, FileDialogRun& run) {
  char text[1024] = {};
  GetDlgItemTextA(dialog, kNameEdit, text, sizeof text);
  const TypedName typed = ResolveTypedName(run.list.Folder(), text, run.defaultExtension, !run.save);
  // Only a folder or a pattern gets past this switch, to the navigation below.
  switch (typed.kind) {
    case TypedNameKind::kNothing: return;
    case TypedNameKind::kFile: return Choose(dialog, run, typed.path);
    case TypedNameKind::kFolder: SetDlgItemTextA(dialog, kNameEdit, ""); break;
    case TypedNameKind::kPattern: break;  // the pattern stays in the field, as the filter in use
  }
  if (!run.list.Enter(typed.path)) return;
  // The pattern takes effect only once its folder could be entered; otherwise the list keeps the
  // patterns it had.
  if (typed.kind == TypedNameKind::kPattern) run.list.SetPatterns(typed.patterns);
  ShowEntries(dialog, run.list);
}

// A file picked in the list is the name OK takes.
void TakeSelectedName(HWND dialog, const FileList& list) {
  const FileListEntry* entry = SelectedEntry(dialog, list);
  // Selecting a folder leaves the field alone, so a name already typed survives browsing.
  if (entry && !entry->folder) SetDlgItemTextA(dialog, kNameEdit, entry->name.c_str());
}

INT_PTR OnInitDialog(HWND dialog, FileDialogRun& run) {
  // Stored first, so that a message reaching the procedure during the rest of the setup finds the
  // run.
  SetPropA(dialog, kRunProperty, &run);
  SetWindowTextA(dialog, run.title.c_str());
  SetDlgItemTextA(dialog, IDOK, run.save ? "保存" : "開く");
  SetDlgItemTextA(dialog, kTypeText, run.filter.description.c_str());
  const OPENFILENAMEA& ofn = *run.ofn;
  if (ofn.lpstrFile) {
    // The length is bounded by nMaxFile, so a buffer without a terminating zero is not read past
    // its end.
    const std::string proposed(ofn.lpstrFile, strnlen(ofn.lpstrFile, ofn.nMaxFile));
    SetDlgItemTextA(dialog, kNameEdit, proposed.c_str());
  }
  ShowEntries(dialog, run.list);
  // The hook runs after the controls are filled, so it sees their starting contents; the focus is
  // set after it and ends up on the name field.
  if ((ofn.Flags & OFN_ENABLEHOOK) && ofn.lpfnHook)
    ofn.lpfnHook(dialog, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(run.ofn));
  SetFocus(GetDlgItem(dialog, kNameEdit));
  return FALSE;  // the focus is set
}

INT_PTR OnCommand(HWND dialog, FileDialogRun& run, WORD id, WORD code) {
  // Return on the list comes as its double click; OK takes the field.
  if (id == IDOK) {
    OpenTyped(dialog, run);
  } else if (id == IDCANCEL) {
    EndDialog(dialog, FALSE);
  } else if (id == kEntryList && code == LBN_DBLCLK) {
    OpenSelected(dialog, run);
  } else if (id == kEntryList && code == LBN_SELCHANGE) {
    TakeSelectedName(dialog, run.list);
  } else {
    // Other notifications, such as those of the edit field, are reported as not handled.
    return FALSE;
  }
  return TRUE;
}

INT_PTR FileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return OnInitDialog(dialog, *reinterpret_cast<FileDialogRun*>(lParam));
  FileDialogRun* run = RunOf(dialog);
  // Messages that arrive before WM_INITDIALOG have no run yet and are left unhandled.
  if (!run) return FALSE;
  if (message == WM_COMMAND) return OnCommand(dialog, *run, LOWORD(wParam), HIWORD(wParam));
  if (message != WM_CLOSE) return FALSE;
  EndDialog(dialog, FALSE);
  return TRUE;
}

BOOL RunDialog(FileDialogRun& run) {
  // The static initialiser registers the template once, on the first dialog shown, however many
  // follow.
  static const bool registered = (RegisterDialogTemplate(FileDialogTemplate()), true);
  (void)registered;
  // The dialog starts in the initial folder, or the current one when that is none.
  run.list.SetPatterns(run.filter.patterns);
  if (!(run.ofn->lpstrInitialDir && run.list.Enter(run.ofn->lpstrInitialDir)) && !run.list.Enter(".")) {
    lastError = kDialogFailure;
    return FALSE;
  }
  // Blocks until EndDialog, which is why handing the dialog a pointer to the caller's `run` works.
  const INT_PTR result = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kTemplateId), run.ofn->hwndOwner, FileDialogProc,
                                         reinterpret_cast<LPARAM>(&run));
  if (result == -1) lastError = kDialogFailure;
  // Compared with TRUE rather than tested for nonzero, since -1 is the failure value and `chosen`
  // is empty then.
  return result == TRUE ? HandBack(*run.ofn, run.chosen) : FALSE;
}

BOOL RunFileDialog(OPENFILENAMEA* ofn, bool save) {
  // Cleared before the null check, so even a null request does not report the previous dialog's
  // error.
  lastError = 0;
  if (!ofn) return FALSE;
  FileDialogRun run = Prepare(ofn, save);
  return IsAutomationMode() ? RunByAutomation(run) : RunDialog(run);
}

}  // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn) { return RunFileDialog(ofn, false); }
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn) { return RunFileDialog(ofn, true); }
DWORD CommDlgExtendedError() { return lastError; }
