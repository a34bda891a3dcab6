// Controls of a template dialog bound to the program's variables: on entry
// the variable is shown in the control (DataToControl), on OK the control's
// value is written back (ControlToData). The dialog (dialog_window.h) keeps
// a list of pointers to its controls and hands them commands, notifications,
// keys and scroll messages.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/dialog_box.h"

class cDialog;

// Control kinds. The command dispatch also knows edit kind 2 and the list
// kinds, which no control of the program has.
constexpr int CTRL_PLAIN = 0;
constexpr int CTRL_EDIT_ALT = 2;
constexpr int CTRL_EDIT = 3;
constexpr int CTRL_CHECKBOX = 5;
constexpr int CTRL_RADIO = 6;
constexpr int CTRL_LIST = 7;
constexpr int CTRL_LIST_ALT = 8;
constexpr int CTRL_SCROLL = 11;

bool IsEditKind(int kind);
bool IsListKind(int kind);

class cControl {
 public:
  cControl() = default;
  virtual ~cControl() = default;

  virtual void Enable(bool enable);
  virtual void DataToControl() {}
  virtual void ControlToData() {}
  virtual void OnChange() {}
  virtual int OnNotify(WPARAM, LPARAM) { return 0; }
  virtual int OnScroll(WPARAM, LPARAM) { return 0; }
  virtual void Reserved() {}
  virtual void RefreshList() {}
  virtual void OnKillFocus() {}
  virtual void AfterCommand() {}
  virtual void OnKeyDown(WPARAM, LPARAM, int) {}

  // Binds the object to control `id` of the dialog's window and remembers
  // its position relative to the dialog's client area.
  void Attach(cDialog* dialog, WORD id);
  // Moves the control to its remembered position with a new size.
  void Place(int width, int height);
  void SetText(const char* text);

  HWND m_hWnd = nullptr;
  cDialog* m_pDialog = nullptr;
  HWND m_hDialog = nullptr;
  int m_nKind = CTRL_PLAIN;
  WORD m_wId = 0;
  POINT m_ptPos;

 protected:
  // True while the dialog copies its values into the controls: nothing is
  // read back then.
  bool DialogLoading() const;
};

class cCheckBoxCtrl : public cControl {
 public:
  explicit cCheckBoxCtrl(int* value = nullptr);
  void DataToControl() override;
  void ControlToData() override;

  int* m_pnValue = nullptr;
};

// The radio buttons of one group share the bound int, each with its value.
class cRadioCtrl : public cControl {
 public:
  explicit cRadioCtrl(int* value = nullptr, int ownValue = 0);
  void DataToControl() override;
  void ControlToData() override;

  int* m_pnValue = nullptr;
  int m_nOwnValue = 0;
};

// The binding record a dialog fills before its edit fields are bound. Zero
// limits take their defaults (byte limit 4096, 1024 characters per line, 32
// lines).
struct cTextBind {
  WORD wId = 0;
  std::string* pString = nullptr;
  int nByteLimit = 0;   // read limit in bytes with the zero (× 2 − 1 when counting characters)
  int nLineChars = 0;   // the longest allowed line
  int nLines = 0;       // the most lines allowed
  int bCountChars = 0;  // 1: a double-byte character counts as one

  cTextBind() = default;
  cTextBind(WORD id, std::string* string, int byteLimit, int lineChars, int lines, int countChars);
  // The short form: byte limit max + 1, one line, max characters per line
  // when counting characters (else the default).
  cTextBind(WORD id, std::string* string, int max, int countChars);
};

// The limits the length limiter applies (defaults filled in).
struct EditLimits {
  int nLineChars = 1024;
  int nLines = 32;
  bool bCountChars = false;
};

// One run of the length limiter on the text the control holds now.
struct EditLimitInput {
  std::string text;
  DWORD selStart = 0, selEnd = 0;
  std::string previous;  // the text after the last run
  bool loading = false;  // the bound value being shown on entry
  bool backspaceDown = false;
};
struct EditLimitResult {
  std::string text;
  DWORD selStart = 0, selEnd = 0;
  bool setSelection = false;  // false while loading
};
EditLimitResult LimitEditText(const EditLimitInput& in, const EditLimits& limits);

// A bound edit field: line count, line length and the read limit.
class cEditCtrl : public cControl {
 public:
  cEditCtrl();
  // Binds, shows the bound string and runs the limiter once as loading.
  void Bind(cDialog* dialog, const cTextBind& bind);
  void DataToControl() override;
  void ControlToData() override;
  void OnChange() override;  // the length limiter, on EN_UPDATE

  // The byte count GetDlgItemTextA is given.
  int ReadLimit() const;

  std::string* m_pString = nullptr;
  int m_nByteLimit = 4096;
  EditLimits m_Limits;
  std::string m_strPrevious;
  DWORD m_dwSelStart = 0, m_dwSelEnd = 0;
  int m_bLoading = 0;
  int m_bInChange = 0;

 private:
  std::string ReadText() const;
};

// A scroll bar control over a target window (itself when none). The range,
// page and position are kept here and clamped as the system clamps them.
struct cScrollSettings {
  WORD wId = 0;
  HWND hTarget = nullptr;
  int nBar = SB_CTL;
  int nMin = 0;
  int nMax = 0;
  int nPage = 0;
  int bRedraw = 1;
};

class cScrollCtrl : public cControl {
 public:
  cScrollCtrl();
  ~cScrollCtrl() override;
  // Attaches, sets the range and page, and subclasses the control (property
  // "CTRL_SCROLL_CLASS"): a right-button release on it does nothing.
  void Create(cDialog* dialog, const cScrollSettings& settings);

  int GetPos() const { return m_nPos; }
  // Clamped into [min, max − page + 1] (or [min, max] without a page).
  void SetPos(int position, int redraw);

  HWND m_hTarget = nullptr;
  int m_nBar = SB_CTL;
  int m_nMin = 0;
  int m_nMax = 0;
  int m_nPage = 0;
  int m_bRedraw = 1;
  int m_nPos = 0;
  WNDPROC m_pOldProc = nullptr;

 private:
  static LRESULT SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Unsubclass();
};

// The first control of the list with that id; when none has it, the
// developer error box and WM_CLOSE to the main window, and null.
cControl* FindControlById(std::vector<cControl*>& list, WORD id);
