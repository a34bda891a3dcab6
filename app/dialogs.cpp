#include "app/dialogs.h"

#include <string>

#include "app/file_select_dialog.h"
#include "app/name_entry_dialog.h"
#include "app/shell.h"
#include "app/window_registry.h"
#include "data/replay.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "gfx/device.h"
#include "screens/start_play.h"

DialogSession::DialogSession() {
  SetDialogModeGdi(1);
  SuspendWorkerThreads();
}

DialogSession::~DialogSession() {
  SetDialogModeGdi(0);
  ResumeWorkerThreads();
}

void RunNameEntryDialog() {
  DialogSession session;
  RunNameEntry();
}

namespace {

// What the request does with the chosen file; false when that failed (each
// failure has shown its box).
bool UseChosenFile(int mode, WPARAM which, const std::string& path) {
  switch (mode) {
    case kSelectStageFile: return StartPlayFromStageFile(path, 0) != 0;
    case kOpenReplayFile: {
      const bool loaded = LoadReplayFile(g_Replay1, path, g_Stage, g_StageSnapshot, g_SaveData) != 0;
      // Every start of the stage during playback reads the replay again.
      g_Stage.g_StageFileName = path;
      return loaded;
    }
    default:
      return which == 0 ? SaveReplayFile(g_Replay1, path, g_Stage, g_StageSnapshot, g_ReplaySave1) != 0
                        : SaveReplayFile(g_Replay2, path, g_Stage, g_StageSnapshot, g_ReplaySave2) != 0;
  }
}

}  // namespace

bool RunFileSelectDialog(int mode, WPARAM which, std::string& path) {
  path.clear();
  if (mode == kSaveReplayFile) MakeReplayFileName(path, g_SaveData.strStageName);
  INT_PTR chosen;
  {
    DialogSession session;
    auto* dialog = new cFileSelectDialog(MainWindowAsParent(), 1, &g_WindowRegistry, path, mode);
    chosen = dialog->DoModal(0);
    DeleteDialog(&dialog);
  }
  // A file that cannot be used ends neither the game in progress nor the
  // program: the player goes on where he chose it.
  return chosen == 1 && UseChosenFile(mode, which, path);
}
