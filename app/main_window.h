// The main window: its message handler, the requests other threads send to
// the main thread, the orderly close and the window placement file.
#pragma once

#include <atomic>
#include <string>

#include "data/data_record.h"
#include "platform/win/wintypes.h"

constexpr UINT WM_NAMEENTRY = WM_USER + 1;
constexpr UINT WM_OPENSTAGEFILE = WM_USER + 2;
constexpr UINT WM_OPENREPLAY = WM_USER + 3;
constexpr UINT WM_SAVEREPLAY = WM_USER + 4;
constexpr UINT WM_PLAYSE = WM_USER + 5;
constexpr UINT WM_PLAYBGM = WM_USER + 6;
constexpr UINT WM_RESTOREDEVICE = WM_USER + 100;

// Hand-shake words of the dialog requests: cleared by the requester, set by
// the main thread.
extern std::atomic<int> g_bNameEntryDone;
extern std::atomic<int> g_bFileDialogDone;
extern std::atomic<int> g_bFileDialogResult;
extern std::atomic<int> g_nStageBgm;
extern std::atomic<int> g_bStageBgmLoop;

// "Window.dat": where the window was and how big, for the next start.
struct cWindowPlacement : cDataRecord {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t maximised = 0;

  cWindowPlacement() { RegisterFields(g_nDataVersion); }
  cWindowPlacement(int nx, int ny, int w, int h, int max) : cWindowPlacement() { Set(nx, ny, w, h, max); }
  void RegisterFields(std::int32_t version) override;
  void Set(int x, int y, int width, int height, int maximised);
  // False when the file is missing, broken or of a newer version. x and y
  // are clamped to the desktop; a size that no window can have is dropped
  // (width and height 0).
  bool Load(const std::string& path, int desktopWidth, int desktopHeight);
  bool Save(const std::string& path) const;
};

extern cWindowPlacement g_WindowPlacement;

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
class cBusySection {
 public:
  cBusySection() { g_MainWindow.BeginBusy(); }
  ~cBusySection() { g_MainWindow.EndBusy(); }
  cBusySection(const cBusySection&) = delete;
  cBusySection& operator=(const cBusySection&) = delete;
};
