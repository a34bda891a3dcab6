#include "app/main_window.h"

#include <algorithm>
#include <cstdint>

#include "app/dialogs.h"
#include "app/shell.h"
#include "app/startup.h"
#include "app/system_ini.h"
#include "core/checked_access.h"
#include "core/log.h"
#include "core/process.h"
#include "core/thread.h"
#include "data/data_paths.h"
#include "data/window_placement.h"
#include "gfx/device_restore.h"
#include "gfx/surface.h"
#include "platform/ui/dialog_box.h"
#include "platform/video/key_codes.h"
#include "platform/video/video_window.h"
#include "platform/win/file_system.h"
#include "platform/win/message_queue.h"
#include "screens/game_scene.h"
#include "sound/bgm_manager.h"
#include "sound/se.h"

cMainWindow g_MainWindow;

LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return g_MainWindow.WndProc(window, message, wParam, lParam);
}

void cMainWindow::Attach(HWND window) { m_hWnd = window; }

void cMainWindow::BeginBusy() { ++m_nBusy; }

void cMainWindow::EndBusy() {
  if (--m_nBusy > 0 || !m_bClosePending) return;
  m_bClosePending = false;
  PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
}

LRESULT cMainWindow::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: m_bCreated = true; return 0;
    case WM_DESTROY:
      ErrorLogWrite("WM_DESTROY");
      m_hWnd = nullptr;
      g_hWnd = nullptr;
      if (g_bStartedByEditor) NotifyEditorExit(1);
      PostQuitMessage(0);
      return 0;
    case WM_CLOSE:
      if (m_nBusy > 0) {
        m_bClosePending = true;
        // A dialog that holds the busy section up ends as closed, so that
        // the close can follow.
        if (const HWND dialog = GetActiveWindow()) PostMessageA(dialog, WM_CLOSE, 0, 0);
        return 0;
      }
      OnClose();
      return 0;
    case WM_ACTIVATEAPP:
      // A full-screen Direct3D device lost while away is rebuilt on return.
      // Only a lost one: the rebuild releases every texture first, and a
      // healthy device cannot be reset (the first activation comes after
      // the start has drawn).
      if (wParam && !g_bAppActive && !g_bWindowed && DDDeviceLost()) SendMessageA(window, WM_RESTOREDEVICE, 0, 0);
      g_bAppActive = wParam ? 1 : 0;
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) PostMessageA(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_NAMEENTRY:
    case WM_OPENSTAGEFILE:
    case WM_OPENREPLAY:
    case WM_SAVEREPLAY:
    case WM_PLAYSE:
    case WM_PLAYBGM:
    case WM_RESTOREDEVICE: return OnRequest(message, wParam, lParam);
    default: return 0;
  }
}

LRESULT cMainWindow::OnRequest(UINT message, WPARAM wParam, LPARAM lParam) {
  BusySection busy;
  switch (message) {
    case WM_NAMEENTRY:
      RunNameEntryDialog();
      g_bNameEntryDone = 1;
      return 0;
    case WM_OPENSTAGEFILE:
    case WM_OPENREPLAY:
    case WM_SAVEREPLAY: {
      std::string chosen;
      g_bFileDialogResult = RunFileSelectDialog(static_cast<int>(message - WM_OPENSTAGEFILE), wParam, chosen) ? 1 : 0;
      g_bFileDialogDone = 1;
      return 0;
    }
    case WM_PLAYSE: PlaySe(CheckedAt(g_SoundSlots, static_cast<int>(wParam)), 0); return 0;
    case WM_PLAYBGM: ServeBgmRequest(static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
    case WM_RESTOREDEVICE:
      // A recovery that fails is tried again at the next failed present.
      DDRestoreSurface();
      return 0;
    default: return 0;
  }
}

void cMainWindow::SaveWindowPlacement() {
  if (!g_SystemIni.WindowMode || !g_bRunning || VideoIsMinimized()) return;
  int x = 0, y = 0, width = 0, height = 0;
  VideoGetPosition(x, y);
  VideoGetClientSize(width, height);
  g_WindowPlacement.Set(x, y, width, height, VideoIsMaximized() ? 1 : 0);
  g_WindowPlacement.Save(g_DataPaths[DP_WINDOW]);  // a failed save is ignored
}

void cMainWindow::OnClose() {
  SaveWindowPlacement();
  if (g_PlayHold.bActive) {
    // The hold loop on the game thread ends first; the play scene then
    // closes again.
    ErrorLogWrite("WM_CLOSE thPause.m_hThread");
    g_PlayHold.bClosing = 1;
    g_PlayHold.bQuit = 1;
    return;
  }
  if (g_pGameScene) g_PlayHold.bClosing = 1;
  ErrorLogWrite("WM_CLOSE 成功！");
  g_BgmManager.Stop();
  thLoadStage.Exit();
  thPause.Exit();
  thRanking.Exit();
  ErrorLogWrite("thPause.Exit()");
  thGame.Exit();
  ErrorLogWrite("thGame.Exit()");
  DestroyWindow(m_hWnd);
}
