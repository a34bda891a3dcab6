// Automation: a dialog plays its answer as steps instead of being shown.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/input/virtual_keys.h"
#include "platform/ui/ui_internal.h"
#include "platform/video/key_codes.h"
#include "platform/win/codepage.h"
#include "platform/win/message_box.h"

namespace ui {
namespace {

struct KeyName {
  const char* name;
  WPARAM key;
};

constexpr KeyName kKeyNames[] = {
    {"RETURN", VK_RETURN}, {"ESCAPE", VK_ESCAPE}, {"TAB", VK_TAB},   {"SPACE", VK_SPACE},
    {"UP", VK_UP},         {"DOWN", VK_DOWN},     {"LEFT", VK_LEFT}, {"RIGHT", VK_RIGHT},
};

WPARAM KeyByName(std::string_view name) {
  for (const KeyName& k : kKeyNames)
    if (name == k.name) return k.key;
  return static_cast<WPARAM>(VirtualKeyByName(name));  // F1..F8 and the rest
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool IsStep(std::string_view step) {
  return StartsWith(step, "click:") || StartsWith(step, "text:") || StartsWith(step, "key:") || step == "close";
}

void Key(Dialog& d, WPARAM key) {
  PressKey(d, key, false);
  DispatchPosted();
  // The press may already have ended the dialog, and then there is nothing to release the key on.
  if (!d.ended) ReleaseKey(d, key);
}

// The step reads "id=text"; without '=' or a control by that id nothing happens.
void ReplaceText(Dialog& d, std::string_view step) {
  const std::size_t equals = step.find('=');
  if (equals == std::string_view::npos) return;
  HWND edit = GetDlgItem(d.hwnd, std::atoi(std::string(step.substr(0, equals)).c_str()));
  if (!edit) return;
  // Selecting all and deleting goes through the edit's own messages, so its notifications fire as
  // they do for a user. An end of -1 stands for the end of the text.
  SendMessageA(edit, EM_SETSEL, 0, -1);
  SendMessageA(edit, WM_KEYDOWN, VK_DELETE, 1);
  std::string text;
  // Text that doesn't convert is typed byte for byte as given.
  if (!Utf8ToCp932(step.substr(equals + 1), text)) text = std::string(step.substr(equals + 1));
  for (int i = 0; i < static_cast<int>(text.size()); i = NextCharEnd(text, i)) {
    // A double-byte character goes as one code, lead byte high: 0x82 0xA0 becomes 0x82A0. Sent as
    // two codes it would be taken for two characters.
    WPARAM code = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
    if (NextCharEnd(text, i) - i == 2)
      code = code << 8 | static_cast<unsigned char>(text[static_cast<std::size_t>(i) + 1]);
    SendMessageA(edit, WM_CHAR_CP932, code, 1);
  }
}

void PlayStep(Dialog& d, std::string_view step) {
  if (StartsWith(step, "click:")) {
    HWND control = GetDlgItem(d.hwnd, std::atoi(std::string(step.substr(6)).c_str()));
    if (control) ClickControl(d, control, false);
  } else if (StartsWith(step, "text:")) {
    ReplaceText(d, step.substr(5));
  } else if (StartsWith(step, "key:")) {
    // A name that gives key code zero presses nothing.
    if (WPARAM key = KeyByName(step.substr(4))) Key(d, key);
  } else if (step == "close") {
    SendMessageA(d.hwnd, WM_CLOSE, 0, 0);
  }
  DispatchPosted();
}

// Steps are parted by '|', so a step's text can't contain one. Steps left over once the dialog has
// ended are dropped.
void PlaySteps(Dialog& d, std::string_view answer) {
  while (!d.ended) {
    const std::size_t bar = answer.find('|');
    PlayStep(d, answer.substr(0, bar));
    if (bar == std::string_view::npos) return;
    answer.remove_prefix(bar + 1);
  }
}

}  // namespace

void PlayAutomation(Dialog& d) {
  // The caption as WM_INITDIALOG left it (a dialog may name itself there).
  const std::string caption = Cp932ToUtf8OrRaw(Find(d.hwnd)->text);
  std::string answer;
  const bool given = TakeAutomationAnswer(answer);
  std::fprintf(stderr, "Dialog [%s] %s\n", caption.c_str(), given ? answer.c_str() : "(no answer left)");
  // Running out of answers is treated as a cancel, so the run doesn't wait for input.
  if (!given || answer == "cancel") {
    PlayStep(d, "close");
  } else if (IsStep(answer.substr(0, answer.find('|')))) {
    // Only the first step decides that the answer is a script; a later part that is no step does
    // nothing.
    PlaySteps(d, answer);
  } else {
    // Any other answer is typed as it stands and confirmed with Return, unless the typing already
    // ended the dialog.
    TypeText(d, answer);
    DispatchPosted();
    if (!d.ended) Key(d, VK_RETURN);
    DispatchPosted();
  }
  // Nobody is there to end it otherwise.
  if (!d.ended) PlayStep(d, "close");
  // The dialog's procedure may ignore WM_CLOSE, so the last resort ends it directly.
  if (!d.ended) {
    std::fprintf(stderr, "Dialog [%s]: still open after its answer, cancelled\n", caption.c_str());
    EndDialog(d.hwnd, IDCANCEL);
  }
}

}  // namespace ui
