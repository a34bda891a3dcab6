/*
 * Keeps a list of dialog pointers it does not own and shows, hides, enables or disables them
 * together, passing over those without a window; a dialog must be removed before its object goes
 * away, or the next group call would follow a dead pointer.
 */
#include "app/window_registry.h"

#include "platform/ui/dialog_box.h"

cWindowRegistry g_WindowRegistry;

namespace {

// Erases the first match only, so a dialog added twice must be removed twice.
bool RemoveFrom(std::vector<cWindow*>& list, cWindow* window) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (*it != window) continue;
    list.erase(it);
    return true;
  }
  return false;
}

// f must not add or remove dialogs, which would invalidate the loop.
template <class F>
void ForEachOpen(const std::vector<cWindow*>& list, F f) {
  for (cWindow* window : list)
    if (window && window->m_hWnd) f(*window);
}

}  // namespace

void cWindowRegistry::AddDialog(cWindow* dialog) { m_Dialogs.push_back(dialog); }
bool cWindowRegistry::RemoveDialog(cWindow* dialog) { return RemoveFrom(m_Dialogs, dialog); }

void cWindowRegistry::ShowAll(int show) {
  ForEachOpen(m_Dialogs, [show](cWindow& w) { ShowWindow(w.m_hWnd, show ? SW_SHOW : SW_HIDE); });
}

void cWindowRegistry::EnableAll(int enable) {
  ForEachOpen(m_Dialogs, [enable](cWindow& w) {
    if (enable)
      w.RemoveStyle(WS_DISABLED);
    else
      w.AddStyle(WS_DISABLED);
  });
}
