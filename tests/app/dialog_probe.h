// A framework dialog for the framework's own tests: a small template, a
// dialog class that records what reaches its procedure and its command
// handler, and a script of turns played through the toolkit's turn hook (one
// step per turn, so each step's events are handled before the next looks).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/dialog_window.h"
#include "app/window_registry.h"
#include "platform/ui/dialog_testing.h"
#include "platform/video/video.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"

namespace probe {

// Tests build a list of steps and hand it to Run, which installs a turn hook, opens the dialog
// modally and plays one step on each turn. A step injects input or looks at what the dialog has
// recorded so far: messages land in `seen`, commands in `commands`. When DoModal returns, the hook
// is gone and the records can still be read from the dialog object, which belongs to the test.
constexpr WORD kTemplateId = 9300;
constexpr WORD kEdit = 10, kCheck = 20, kRadioA = 31, kRadioB = 32, kBar = 40, kOther = 50;
// Differs from IDOK (1), so the result of Run tells a dialog closed by its own button from one
// that only used up its steps.
constexpr INT_PTR kScriptRanOut = -2;

inline DlgTemplate ProbeTemplate() {
  DlgTemplate t;
  t.id = kTemplateId;
  t.cx = 200;
  t.cy = 100;
  t.caption = "Probe";
  t.fontFace = "ＭＳ Ｐゴシック";
  // WS_GROUP on radio A opens a group, B without it belongs to the same group, and the bar's
  // WS_GROUP ends it. Moving an item or a flag here changes which buttons exclude each other.
  t.items = {
      {kEdit, DlgControlKind::kEdit, "", 10, 10, 60, 14, WS_VISIBLE | WS_TABSTOP},
      {kCheck, DlgControlKind::kAutoCheckBox, "Check", 10, 30, 60, 10, WS_VISIBLE | WS_TABSTOP},
      {kRadioA, DlgControlKind::kAutoRadioButton, "A", 10, 45, 50, 10, WS_VISIBLE | WS_GROUP | WS_TABSTOP},
      {kRadioB, DlgControlKind::kAutoRadioButton, "B", 10, 57, 50, 10, WS_VISIBLE},
      {kBar, DlgControlKind::kStaticText, "bar", 80, 30, 50, 10, WS_VISIBLE | WS_GROUP},
      {IDOK, DlgControlKind::kDefPushButton, "OK", 140, 10, 50, 14, WS_VISIBLE | WS_TABSTOP},
      {kOther, DlgControlKind::kPushButton, "Other", 140, 50, 50, 14, WS_VISIBLE | WS_TABSTOP},
  };
  return t;
}

struct Seen {
  UINT message;
  WPARAM wParam;
};

class cProbeDialog : public cDialog {
 public:
  explicit cProbeDialog(cWindowRegistry* registry = &g_WindowRegistry) {
    // One slot for the whole class: a second probe dialog alive at the same time would take the
    // first one's place, and whichever dies first empties the slot for both.
    DialogProcedure<cProbeDialog>::Current() = this;
    SetGeometry(0, 0, 100, 100, 640, 480, 0, 0, 0, 0, 0, 0);
    Init(kTemplateId, cParentWindow{}, 0, registry, &DialogProcedure<cProbeDialog>::Proc);
  }
  ~cProbeDialog() override { DialogProcedure<cProbeDialog>::Current() = nullptr; }

  int OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    // Recorded before the standard handling, so the entry is there whatever that handling goes on
    // to do.
    seen.push_back({message, wParam});
    return StandardDialogMessage(window, message, wParam, lParam);
  }
  void OnPaint() override { ++paints; }
  int OnInitDialog(WPARAM wParam, LPARAM lParam) override {
    cDialog::OnInitDialog(wParam, lParam);
    // Runs after the base handler and before m_bReady is set, so a test's set-up acts on a dialog
    // that is not yet marked ready.
    if (onInit) onInit(*this);
    m_bReady = 1;
    return 1;
  }
  void OnCommand(WPARAM wParam, LPARAM lParam) override {
    cDialog::OnCommand(wParam, lParam);
    const WORD id = LOWORD(wParam), code = HIWORD(wParam);
    // Recorded whatever the notification code, so other notices of a control land here beside its
    // clicks.
    commands.push_back(id);
    if (onCommand) onCommand(*this, id, code);
    if (id == IDOK && code == BN_CLICKED) {
      // The data is fetched from the controls before the dialog is told to end, and after
      // onCommand, whose changes to the controls are therefore included.
      ControlsToData();
      EndDialog(IDOK);
    }
  }

  // How often the procedure saw (message, wParam).
  int Count(UINT message, WPARAM wParam) const {
    int n = 0;
    for (const Seen& s : seen) n += s.message == message && s.wParam == wParam;
    return n;
  }

  int CountMessage(UINT message) const {
    int n = 0;
    for (const Seen& s : seen) n += s.message == message;
    return n;
  }

  std::vector<Seen> seen;
  std::vector<WORD> commands;
  int paints = 0;
  std::function<void(cProbeDialog&)> onInit;
  std::function<void(cProbeDialog&, WORD, WORD)> onCommand;
};

using Step = std::function<void(cProbeDialog&)>;

class LiveFramework : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp at once; TearDown still runs and finds m_video false.
    if (IsAutomationMode()) GTEST_SKIP() << "automation answers are installed in this process";
    std::string error;
    m_video = VideoInit(error);
    RegisterDialogTemplate(ProbeTemplate());
  }
  void TearDown() override {
    SetDialogTurnHook(nullptr);
    if (m_video) VideoQuit();
  }

  // Runs the dialog with DoModal, one step per turn; a script that runs out
  // ends it with kScriptRanOut.
  INT_PTR Run(cProbeDialog& dialog, std::vector<Step> steps) {
    // Raised before the step is called, so a turn that comes while a step is still running goes on
    // to the next one. With one step, turn 1 plays it and turn 2 finds next == 1 and ends the
    // dialog with -2.
    std::size_t next = 0;
    SetDialogTurnHook([&](HWND running) {
      if (next < steps.size())
        steps[next++](dialog);
      else
        ::EndDialog(running, kScriptRanOut);  // whichever dialog runs, so that a stray one ends too
    });
    const INT_PTR result = dialog.DoModal(0);
    // The hook refers to this call's locals and must not stay installed after the return.
    SetDialogTurnHook(nullptr);
    return result;
  }

  bool m_video = false;
};

inline Step Key(int virtualKey) {
  // m_hWnd is read when the step is played; the script itself is built before DoModal starts.
  return [virtualKey](cProbeDialog& d) { InjectDialogKey(d.m_hWnd, virtualKey); };
}
inline Step Type(std::string utf8) {
  return [utf8](cProbeDialog& d) { InjectDialogText(d.m_hWnd, utf8); };
}
inline Step Compose(std::string utf8) {
  return [utf8](cProbeDialog& d) { InjectDialogComposition(d.m_hWnd, utf8); };
}
inline Step Click(WORD id) {
  return [id](cProbeDialog& d) { InjectDialogClick(GetDlgItem(d.m_hWnd, id)); };
}

inline std::string ItemText(HWND dialog, WORD id) {
  // Room for 127 bytes and the terminator; a longer text comes back cut.
  char text[128];
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

inline std::pair<DWORD, DWORD> Selection(HWND control) {
  DWORD start = 0, end = 0;
  SendMessageA(control, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {start, end};
}

}  // namespace probe
