// The main window: its message handler, the requests other threads send to
// the main thread and the orderly close.
#pragma once

#include <atomic>
#include <string>

#include "core/process.h"
#include "platform/win/wintypes.h"

class cMainWindow {
 public:
  // Binds the object to the window created at start.
  void Attach(HWND window);
  HWND Handle() const { return m_hWnd; }
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // While a request handler, a dialog or the start-up runs, a close is held
  // back and carried out when it ends: the window must not be destroyed
  // under a running handler.
  void BeginBusy();
  void EndBusy();

 private:
  void OnClose();
  void SaveWindowPlacement();
  LRESULT OnRequest(UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_hWnd = nullptr;
  bool m_bCreated = false;
  int m_nBusy = 0;
  bool m_bClosePending = false;
};

extern cMainWindow g_MainWindow;

// The procedure registered for the window class: forwards to g_MainWindow.
LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Scoped BeginBusy / EndBusy.
class BusySection {
 public:
  BusySection() { g_MainWindow.BeginBusy(); }
  ~BusySection() { g_MainWindow.EndBusy(); }
  BusySection(const BusySection&) = delete;
  BusySection& operator=(const BusySection&) = delete;
};
