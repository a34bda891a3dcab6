// A small live dialog for the toolkit's tests: a template with one control
// of most kinds, a procedure that records what it is told, and a script of
// turns played through the turn hook (one step per turn, so every step's
// events are handled before the next one looks).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/input/virtual_keys.h"
#include "platform/ui/dialog_box.h"
#include "platform/ui/dialog_testing.h"
#include "platform/video/video.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"

namespace uitest {

constexpr WORD kTemplateId = 900;
constexpr WORD kEdit = 10, kCheck = 20, kRadio1 = 31, kRadio2 = 32, kRadio3 = 33, kLabel = 40, kGroup = 41, kOther = 50;
constexpr INT_PTR kClosed = 99;
constexpr int VK_TAB = 0x09, VK_BACK = 0x08, VK_HOME = 0x24, VK_END = 0x23, VK_DELETE = 0x2E;
constexpr INT_PTR kScriptRanOut = -2;

inline DlgTemplate TestTemplate(bool withDefault = true) {
  DlgTemplate t;
  t.id = kTemplateId;
  t.cx = 200;
  t.cy = 100;
  t.caption = "Test";
  t.fontFace = "ＭＳ Ｐゴシック";
  t.items = {
      {kEdit, DlgControlKind::kEdit, "", 10, 10, 100, 14, WS_VISIBLE},
      {kCheck, DlgControlKind::kAutoCheckBox, "Check", 10, 30, 60, 10, WS_VISIBLE},
      {kRadio1, DlgControlKind::kAutoRadioButton, "One", 10, 45, 50, 10, WS_VISIBLE | WS_GROUP},
      {kRadio2, DlgControlKind::kAutoRadioButton, "Two", 10, 57, 50, 10, WS_VISIBLE},
      {kRadio3, DlgControlKind::kAutoRadioButton, "Three", 10, 69, 50, 10, WS_VISIBLE},
      {kLabel, DlgControlKind::kStaticText, "Label", 80, 30, 50, 10, WS_VISIBLE | WS_GROUP},
      {IDOK, withDefault ? DlgControlKind::kDefPushButton : DlgControlKind::kPushButton, "OK", 140, 10, 50, 14,
       WS_VISIBLE},
      {IDCANCEL, DlgControlKind::kPushButton, "Cancel", 140, 30, 50, 14, WS_VISIBLE},
      {kOther, DlgControlKind::kPushButton, "Other", 140, 50, 50, 14, WS_VISIBLE},
      // Last in the template, yet it must not cover the radios it frames.
      {kGroup, DlgControlKind::kGroupBox, "", 5, 42, 60, 40, WS_VISIBLE},
  };
  return t;
}

struct Command {
  WORD id;
  WORD code;
  bool operator==(const Command&) const = default;
};

// What the procedure saw; one dialog runs at a time.
struct Record {
  std::vector<UINT> messages;
  std::vector<Command> commands;
  WORD initFocusId = 0;
  LPARAM initParam = 0;
  bool initReturnsTrue = true;
  std::function<void(HWND)> onInit;
  std::function<void(HWND, WORD, WORD)> onCommand;
  std::string textAtEnd;
};

inline Record& TheRecord() {
  static Record record;
  return record;
}

inline INT_PTR RecordingProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  Record& r = TheRecord();
  r.messages.push_back(message);
  switch (message) {
    case WM_INITDIALOG:
      r.initFocusId = static_cast<WORD>(GetDlgCtrlID(reinterpret_cast<HWND>(wParam)));
      r.initParam = lParam;
      if (r.onInit) r.onInit(dialog);
      return r.initReturnsTrue;
    case WM_COMMAND: {
      const WORD id = LOWORD(wParam), code = HIWORD(wParam);
      r.commands.push_back({id, code});
      if (r.onCommand) r.onCommand(dialog, id, code);
      if ((id == IDOK || id == IDCANCEL || id == kOther) && code == BN_CLICKED) {
        char text[64];
        GetDlgItemTextA(dialog, kEdit, text, sizeof text);
        r.textAtEnd = text;
        EndDialog(dialog, id);
      }
      return TRUE;
    }
    case WM_CLOSE: EndDialog(dialog, kClosed); return TRUE;
    default: return FALSE;
  }
}

using Step = std::function<void(HWND dialog)>;

class LiveDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    if (IsAutomationMode()) GTEST_SKIP() << "automation answers are installed in this process";
    std::string error;
    m_video = VideoInit(error);
    TheRecord() = Record{};
    RegisterDialogTemplate(TestTemplate());
  }
  void TearDown() override {
    SetDialogTurnHook(nullptr);
    if (m_video) VideoQuit();
  }

  // Runs the dialog, one step per turn; a script that runs out ends it.
  INT_PTR Run(std::vector<Step> steps, LPARAM param = 0) {
    std::size_t next = 0;
    SetDialogTurnHook([&](HWND dialog) {
      if (next < steps.size())
        steps[next++](dialog);
      else
        EndDialog(dialog, kScriptRanOut);
    });
    const INT_PTR result = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kTemplateId), nullptr, RecordingProcedure, param);
    SetDialogTurnHook(nullptr);
    return result;
  }

  bool m_video = false;
};

// UTF-8 literals are char8_t; the injection takes plain strings.
inline std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

inline Step Key(int virtualKey) {
  return [virtualKey](HWND d) { InjectDialogKey(d, virtualKey); };
}
inline Step Click(WORD id) {
  return [id](HWND d) { InjectDialogClick(GetDlgItem(d, id)); };
}
inline Step Type(std::string utf8) {
  return [utf8](HWND d) { InjectDialogText(d, utf8); };
}
inline Step Compose(std::string utf8) {
  return [utf8](HWND d) { InjectDialogComposition(d, utf8); };
}
inline Step Look(std::function<void(HWND)> check) { return check; }

inline std::string ItemText(HWND dialog, WORD id) {
  char text[128];
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

inline WORD FocusId() { return static_cast<WORD>(GetDlgCtrlID(GetFocus())); }

}  // namespace uitest
