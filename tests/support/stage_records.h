// The stage, progress and replay records SetStage works on, owned by a test
// or a benchmark instead of the game's globals.
#pragma once

#include "data/replay.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "world/world.h"

struct cStageRecords {
  cStage stage, snapshot;
  cSaveData save, replaySave1, replaySave2;
  cReplay replay1, replay2;
  cReplayPlayback playback;

  // Points the world's sources at these records (other fields untouched).
  void Attach(cStageSources& s) {
    s.pStage = &stage;
    s.pSnapshot = &snapshot;
    s.pSave = &save;
    s.pReplaySave1 = &replaySave1;
    s.pReplaySave2 = &replaySave2;
    s.pReplay1 = &replay1;
    s.pReplay2 = &replay2;
    s.pPlayback = &playback;
  }
  // The stage as loaded becomes the stage as it stands, and the sources are
  // these records alone: no clock, no music query, no switches.
  void Install(cStageSources& s) {
    CopySettingsInto(snapshot, stage);
    s = cStageSources{};
    Attach(s);
  }
};
