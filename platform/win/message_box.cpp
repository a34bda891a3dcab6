/*
 * Shows a message box or answers it without showing one, and returns the id of the chosen button.
 * MessageBoxA first settles the thread: with a box thread set and the caller on another, ShowHere
 * runs there through RunOnThread, so that thread must keep pumping messages. ShowHere then takes
 * the automation answer, the dialog over the full-screen game or SDL's box, in that order. The
 * ButtonSet chosen from the type supplies the buttons and the fallback answer for each route.
 */
#include "platform/win/message_box.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/ui/message_box_dialog.h"
#include "platform/video/video_window.h"
#include "platform/win/codepage.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"

namespace {

std::atomic<DWORD> shownOnThread{0};

struct AutomationAnswers {
  // Guards both fields below; automation mode and answers can be set on one thread and used on
  // another.
  std::mutex mutex;
  bool enabled = false;
  std::deque<std::string> left;
};

// Never destroyed: a detached thread may still show a box while the exit runs.
AutomationAnswers& TheAnswers() {
  static AutomationAnswers& answers = *new AutomationAnswers;
  return answers;
}

struct ButtonSet {
  UINT type;
  // The first entry is also the one the Return key presses in SDL's box.
  std::vector<int> results;  // in display order
  int fallback;              // the answer when no one can answer
};

// The cautious answer is the one that changes nothing.
const ButtonSet kButtonSets[] = {
    {MB_OK, {IDOK}, IDOK},
    {MB_OKCANCEL, {IDOK, IDCANCEL}, IDCANCEL},
    {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDCANCEL},
    {MB_YESNO, {IDYES, IDNO}, IDNO},
};

// The mask removes the icon bits, so MB_YESNO | MB_ICONHAND finds the MB_YESNO set. A type outside
// the table gets the plain OK box.
const ButtonSet& ButtonsOf(UINT type) {
  for (const auto& set : kButtonSets)
    if (set.type == (type & MB_TYPEMASK)) return set;
  return kButtonSets[0];
}

const char* ButtonLabel(int result) {
  switch (result) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDYES: return "Yes";
    case IDNO: return "No";
  }
  return "?";
}

// The match is exact and in lower case: "yes" gives IDYES, while "Yes" gives 0. No button set
// contains 0, so Offers turns it down.
int ResultFromAnswer(const std::string& answer) {
  static const struct {
    const char* word;
    int result;
  } kWords[] = {{"ok", IDOK}, {"cancel", IDCANCEL}, {"yes", IDYES}, {"no", IDNO}};
  for (const auto& w : kWords)
    if (answer == w.word) return w.result;
  return 0;
}

bool Offers(const ButtonSet& set, int result) {
  for (int r : set.results)
    if (r == result) return true;
  return false;
}

// Keeps a multi-line text on one log line: a line feed becomes a backslash and an n, and carriage
// returns are dropped.
std::string OneLine(const std::string& utf8) {
  std::string out;
  for (char c : utf8) {
    if (c == '\n')
      out += "\\n";
    else if (c != '\r')
      out += c;
  }
  return out;
}

int AnswerByAutomation(const std::string& caption, const std::string& text, const ButtonSet& set) {
  std::fprintf(stderr, "MessageBox [%s] %s\n", caption.c_str(), OneLine(text).c_str());
  std::string answer;
  // The answer is used up even when it does not fit. A "cancel" meant for a yes/no box is taken
  // from the list, reported, and the box returns IDNO.
  if (TakeAutomationAnswer(answer)) {
    const int result = ResultFromAnswer(answer);
    if (Offers(set, result)) return result;
    std::fprintf(stderr, "MessageBox: answer \"%s\" does not fit this box\n", answer.c_str());
  } else {
    std::fprintf(stderr, "MessageBox: no answer left\n");
  }
  return set.fallback;
}

Uint32 SdlFlags(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return SDL_MESSAGEBOX_ERROR;
    case MB_ICONEXCLAMATION: return SDL_MESSAGEBOX_WARNING;
    default: return SDL_MESSAGEBOX_INFORMATION;
  }
}

int ShowWithSdl(const std::string& caption, const std::string& text, UINT type, const ButtonSet& set) {
  std::vector<SDL_MessageBoxButtonData> buttons;
  for (int result : set.results) {
    Uint32 flags = 0;
    if (result == set.results.front()) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    // A box with OK alone gets both flags on its one button; with Yes, No and Cancel, Return
    // presses Yes and Escape presses Cancel.
    if (result == set.fallback) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons.push_back({flags, result, ButtonLabel(result)});
  }
  SDL_MessageBoxData data{};
  data.flags = SdlFlags(type);
  data.title = caption.c_str();
  data.message = text.c_str();
  data.numbuttons = static_cast<int>(buttons.size());
  data.buttons = buttons.data();
  // The ids in the button sets are positive, so zero or less after the call means that no button
  // was chosen.
  int pressed = 0;
  if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed <= 0) {
    // No display to show it on: the player still learns what happened.
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return set.fallback;
  }
  return pressed;
}

// Takes the caller's original bytes, not the UTF-8 copies that go to the log and to SDL.
int ShowOverGame(const std::string& text, const std::string& caption, const ButtonSet& set) {
  std::vector<MessageBoxButton> buttons;
  for (int result : set.results) buttons.push_back({result, ButtonLabel(result)});
  return ShowMessageBoxDialog(text, caption, buttons, set.fallback);
}

int ShowHere(const char* text, const char* caption, UINT type) {
  const std::string utf8Text = Cp932ToUtf8OrRaw(text ? text : "");
  const std::string utf8Caption = Cp932ToUtf8OrRaw(caption ? caption : "");
  const ButtonSet& set = ButtonsOf(type);
  if (IsAutomationMode()) return AnswerByAutomation(utf8Caption, utf8Text, set);
  // SDL's own box would open behind the full-screen picture.
  if (VideoIsFullscreen()) return ShowOverGame(text ? text : "", caption ? caption : "", set);
  return ShowWithSdl(utf8Caption, utf8Text, type, set);
}

}  // namespace

int MessageBoxA(HWND, const char* text, const char* caption, UINT type) {
  // Loaded once, so that both tests and the hand-over use the same id even if SetMessageBoxThread
  // runs meanwhile.
  const DWORD boxThread = shownOnThread.load();
  if (boxThread != 0 && boxThread != GetCurrentThreadId()) {
    const std::string t = text ? text : "";
    const std::string c = caption ? caption : "";
    bool served = false;
    // The lambda may borrow these locals because RunOnThread returns only after the task has run
    // or been dropped.
    const LRESULT r = RunOnThread(
        boxThread, [&] { return static_cast<LRESULT>(ShowHere(t.c_str(), c.c_str(), type)); }, &served);
    // When the box thread has no queue or has ended, the caller shows the box itself, so the
    // message is not lost.
    if (served) return static_cast<int>(r);
  }
  return ShowHere(text, caption, type);
}

void SetMessageBoxThread(DWORD threadId) { shownOnThread.store(threadId); }

void SetAutomationAnswers(std::vector<std::string> answers) {
  AutomationAnswers& a = TheAnswers();
  std::lock_guard lock(a.mutex);
  a.enabled = true;
  // Replaces what was left of an earlier list.
  a.left.assign(answers.begin(), answers.end());
}

bool IsAutomationMode() {
  AutomationAnswers& a = TheAnswers();
  std::lock_guard lock(a.mutex);
  return a.enabled;
}

bool TakeAutomationAnswer(std::string& answer) {
  AutomationAnswers& a = TheAnswers();
  std::lock_guard lock(a.mutex);
  // An empty list leaves `answer` as it was.
  if (a.left.empty()) return false;
  answer = std::move(a.left.front());
  a.left.pop_front();
  return true;
}
