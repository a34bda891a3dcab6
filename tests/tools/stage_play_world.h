// A stage in play in a world of its own: the test's records, recording
// screens and sound, and the real flow engine.
#pragma once

#include <cstdint>
#include <memory>

#include "flow/flow_engine.h"
#include "tests/support/stage_records.h"
#include "tests/support/world_fakes.h"
#include "world/world.h"
#include "world/world_step.h"

struct StagePlayWorld {
  StageRecords records;
  RecordingScreens screens;
  RecordingSound sound;
  World world{records.Sources()};
  WorldScope scope{world};
  std::unique_ptr<FlowEngine> engine;

  // The records as they stand become the world's; stage 1 of series 0 starts.
  void BeginPlay() {
    records.Install(world.m_Sources);
    world.m_Services = WorldServices{&WorldServices::NoFlow(), &screens, &sound};
    engine = std::make_unique<FlowEngine>(world, FlowSwitches{});
    world.SetStage(0, 1);
  }
  int Step(std::uint16_t dirBits = 0, std::uint16_t buttonBits = 0) {
    PlayerInput in;
    in.nDirBits = dirBits;
    in.nButtonBits = buttonBits;
    return StepFrame(world, in);
  }
};
