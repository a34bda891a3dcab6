// The stage, progress and replay records SetStage works on and the shared
// resources the world reads, owned by a test or a benchmark instead of the
// game's globals. Every world under test gets its sources here.
#pragma once

#include "data/common_palette.h"
#include "data/database.h"
#include "data/replay.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "world/world.h"

struct StageRecords {
  cStage stage, snapshot;
  cSaveData save, replaySave1, replaySave2;
  cReplay replay1, replay2;
  ReplayPlayback playback;
  // As a new game has them before its files are read; a test edits these.
  cDatabase database;
  cCommonPalette palette;

  // Points the world's sources at these records (other fields untouched).
  void Attach(StageSources& s) {
    s.pStage = &stage;
    s.pSnapshot = &snapshot;
    s.pSave = &save;
    s.pReplaySave1 = &replaySave1;
    s.pReplaySave2 = &replaySave2;
    s.pReplay1 = &replay1;
    s.pReplay2 = &replay2;
    s.pPlayback = &playback;
    s.pDatabase = &database;
    s.pCommonPalette = &palette;
  }
  // These records alone: no clock, no music query, no switches.
  StageSources Sources() {
    StageSources s;
    Attach(s);
    return s;
  }
  // The stage as loaded becomes the stage as it stands, and the sources are
  // these records alone.
  void Install(StageSources& s) {
    CopySettingsInto(snapshot, stage);
    s = Sources();
  }
};
