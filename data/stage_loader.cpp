// Loading a stage for play: the file is read on thLoadStage while the thread
// that asked keeps its windows answering.
#include <atomic>
#include <mutex>
#include <string>
#include <utility>

#include "core/log.h"
#include "core/process.h"
#include "core/text_util.h"
#include "core/thread.h"
#include "data/data_paths.h"
#include "data/stage.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"

namespace {

std::atomic<bool> s_bLoaderDone{false};
std::mutex s_hookMutex;
std::function<void()> s_loaderHook;

void RunLoaderHook() {
  std::function<void()> hook;
  {
    std::lock_guard lock(s_hookMutex);
    hook = s_loaderHook;
  }
  if (hook) hook();
}

// Dispatches what is queued for the calling thread. False when a WM_QUIT was
// taken (its exit code in `quitCode`): it is handed on once the loader ended.
bool PumpMessages(WPARAM& quitCode) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      ErrorLogWrite("msg.message == WM_QUIT");
      quitCode = msg.wParam;
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return true;
}

// The stored path: the newest numbered file when asked for, relative to the
// current folder. False when no numbered file exists.
bool ResolveStagePath(std::string& out, std::string_view path, bool resolveNewest) {
  if (resolveNewest) {
    if (!FindNewestNumbered(out, path, "lvl9")) return false;
  } else {
    out.assign(path);
  }
  ToRelativePath(out);
  return true;
}

// Asks the program to close after a bad file's box, unless told not to; false.
bool CloseForBadStage(BadStageFile bad) {
  if (bad == BadStageFile::kClose) PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
  return false;
}

// Reports a broken stage file; false.
bool RefuseBrokenStage(const std::string& path, BadStageFile bad) {
  ReportPrintBox("ステージファイル %s が破損しています！", path.c_str());
  return CloseForBadStage(bad);
}

// True when the file's settings give a size no map holds (the load refuses
// such a file). Looked at only after a load failed.
bool HasImpossibleSize(const std::string& path) {
  DataFile* file = OpenDataFileRead(path);
  if (!file) return false;
  cStage settings;
  settings.cDataRecord::Read(*file);
  CloseDataFile(file);
  return !settings.SizeFits();
}

}  // namespace

void CopySettingsInto(cStage& snapshot, const cStage& stage) {
  snapshot.CopyFrom(stage);
  snapshot.vecBgLayers = stage.vecBgLayers;
  snapshot.vecTexts = stage.vecTexts;
  snapshot.aRules = stage.aRules;
  snapshot.vecRankFlags = stage.vecRankFlags;
  snapshot.nSubStepsPerTenth = stage.nSubStepsPerTenth;
  snapshot.vecPaletteBlocks.clear();
  snapshot.vecPaletteCharas.clear();
  snapshot.vecPaletteItems.clear();
  snapshot.vecBlocks.clear();
  snapshot.vecCharas.clear();
  snapshot.vecItems.clear();
}

void SetStageLoaderHook(std::function<void()> hook) {
  std::lock_guard lock(s_hookMutex);
  s_loaderHook = std::move(hook);
}

bool CheckStageTrailer(std::string_view path, BadStageFile bad) {
  // A file that cannot be opened passes: the load that follows reports it.
  // Only its ends are read: the load reads a large stage once.
  std::int32_t version = 0, last = kStageTrailer;
  if (!ReadDataFileEnds(path, version, last) || version < 174) return true;
  return last == kStageTrailer || RefuseBrokenStage(std::string(path), bad);
}

unsigned LoadStageThreadProc(void*) {
  RunLoaderHook();
  // Only this thread touches g_Stage until it has ended.
  const std::string path = g_Stage.g_StageFileName;
  if (g_Stage.Load(path)) g_Stage.bLoaded = 1;
  s_bLoaderDone = true;
  return 0;
}

bool LoadStageForPlay(std::string_view path, bool resolveNewest, cStage* snapshot, BadStageFile bad) {
  g_Stage.bResolveNewest = resolveNewest ? 1 : 0;
  std::string stored;
  if (!ResolveStagePath(stored, path, resolveNewest)) return false;
  g_Stage.g_StageFileName = stored;
  if (!CheckStageTrailer(stored, bad)) return false;

  g_Stage.bLoaded = 0;
  s_bLoaderDone = false;
  if (thLoadStage.Start(LoadStageThreadProc, nullptr)) {
    // The loader is never stopped halfway: a quit asked for meanwhile waits
    // until it has ended and is then passed on.
    WPARAM quitCode = 0;
    bool quit = false;
    for (;;) {
      // Looked at before the pump, so what was posted before the loader
      // ended is always dispatched (or the quit taken) once more.
      const bool ended = s_bLoaderDone;
      quit = !PumpMessages(quitCode);
      if (quit || ended) break;
      Sleep(1);
    }
    thLoadStage.Join();
    if (quit) {
      PostQuitMessage(static_cast<int>(quitCode));
      return false;
    }
  }
  if (!g_Stage.bLoaded) {
    if (HasImpossibleSize(stored)) return RefuseBrokenStage(stored, bad);
    ReportPrintBox("ステージファイル %s の読み込みに失敗しました！", stored.c_str());
    return false;
  }
  if (!g_Stage.HasHero()) {
    ReportPrintBox("主人公が配置されていないのでプレイできません！");
    return CloseForBadStage(bad);
  }
  if (snapshot) CopySettingsInto(*snapshot, g_Stage);
  return true;
}

bool LoadNamedStageForPlay(std::string_view name, cStage* snapshot) {
  std::string path;
  return ResourceGamePath(name, path) && LoadStageForPlay(path, true, snapshot);
}
