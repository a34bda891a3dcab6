// Recording stand-ins for the world's neighbours (flow engine, screens,
// sound) and a fixture that owns a world wired to them and to records of
// its own.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "data/stage.h"
#include "tests/support/stage_records.h"
#include "world/services.h"
#include "world/world.h"

struct FiredTrigger {
  int nCharaKey = 0;
  int nTrigger = 0;
  int nOtherKey = -1;  // -1: no other object
  int nValue = 0;
  bool operator==(const FiredTrigger&) const = default;
};

class RecordingFlowEngine : public NullFlowEngine {
 public:
  std::vector<FiredTrigger> fired;
  std::vector<const cMapCell*> appearanceChecks;
  int nAppearanceResult = 1;  // what CheckBlockAppearance answers

  void FireFlowsByTrigger(cCharaBase& chara, int trigger, cGameObj* other, int value) override {
    fired.push_back({chara.nKey, trigger, other ? other->nKey : -1, value});
  }
  int CheckBlockAppearance(cMapCell& cell) override {
    appearanceChecks.push_back(&cell);
    return nAppearanceResult;
  }
};

struct StartedEffect {
  int nCharaKey, nEffect, nMode, nLoop;
  bool operator==(const StartedEffect&) const = default;
};

// What a screen command asked of the play scene: the hold's frames, the
// screen effect's (number, mode, loop), or the command's own parameters.
struct ScreenRequest {
  enum RequestKind { kHold, kMessage, kEffect, kScreenEffect, kPicture, kColor };
  RequestKind kind;
  int nCharaKey = 0;  // 0: no character takes part
  std::vector<std::int32_t> values;
  int nContinuing = 0;  // messages only
  bool operator==(const ScreenRequest&) const = default;
};

class RecordingScreens : public NullScreens {
 public:
  std::vector<ScreenRequest> requests;
  int bItemMessageContinuing = 0;

  void HoldGame(int frames) override { requests.push_back({ScreenRequest::kHold, 0, {frames}}); }
  void ShowMessage(cCharaBase& chara, const cFlowCommand& command, int continuing) override {
    requests.push_back({ScreenRequest::kMessage, chara.nKey, command.vecParams, continuing});
  }
  int ItemMessageContinuing() const override { return bItemMessageContinuing; }
  void SetItemMessageContinuing(int value) override { bItemMessageContinuing = value; }
  void RunEffect(cCharaBase& chara, const cFlowCommand& command) override {
    requests.push_back({ScreenRequest::kEffect, chara.nKey, command.vecParams});
  }
  void StartScreenEffect(int number, int mode, int loop) override {
    requests.push_back({ScreenRequest::kScreenEffect, 0, {number, mode, loop}});
  }
  void ShowPicture(cCharaBase& chara, const cFlowCommand& command) override {
    requests.push_back({ScreenRequest::kPicture, chara.nKey, command.vecParams});
  }
  void StartScreenColor(const cFlowCommand& command) override {
    requests.push_back({ScreenRequest::kColor, 0, command.vecParams});
  }
  std::vector<StartedEffect> effects;
  bool bDirectDraw = false;
  std::set<int> ddSurfaces;  // surfaces that have a DirectDraw surface

  void StartCharaEffect(cCharaBase& chara, int effect, int mode, int loop) override {
    effects.push_back({chara.nKey, effect, mode, loop});
  }
  bool IsDirectDrawMode() const override { return bDirectDraw; }
  bool HasDirectDrawSurface(int surface) const override { return ddSurfaces.count(surface) != 0; }
};

struct SoundRequest {
  enum RequestKind { kSystem, kDatabase, kBgm };
  RequestKind kind;
  int nNumber;
  int nLoop;
  bool operator==(const SoundRequest&) const = default;
};

class RecordingSound : public ISound {
 public:
  std::vector<SoundRequest> requests;
  void PlaySystemSound(int number) override { requests.push_back({SoundRequest::kSystem, number, 0}); }
  void PlayDatabaseSound(int number) override { requests.push_back({SoundRequest::kDatabase, number, 0}); }
  void PlayDatabaseBgm(int number, int loop) override { requests.push_back({SoundRequest::kBgm, number, loop}); }
};

// Every cell of the world's block map in index order, copied.
inline std::vector<cMapCell> MapCellsOf(const World& world) {
  std::vector<cMapCell> cells;
  cells.reserve(world.MapCells.size());
  world.MapCells.ForEach([&cells](const cMapCell& cell) { cells.push_back(cell); });
  return cells;
}

// A world wired to recording fakes and to the fixture's own records (its
// database and common palette included), made current for the fixture's
// life.
struct WorldFixture {
  RecordingFlowEngine flow;
  RecordingScreens screens;
  RecordingSound sound;
  StageRecords records;
  World world{records.Sources()};
  WorldScope scope{world};

  WorldFixture() { world.m_Services = WorldServices{&flow, &screens, &sound}; }
  // The motion constants, axes and block map of a stage.
  void Load(const cStage& stage) {
    world.SetupMotion(stage);
    world.SetupAxes(stage);
    world.SetupMap(stage);
  }
};
