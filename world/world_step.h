// One displayed frame of play without drawing: the input, the play time,
// the time limit, the flow triggers and the simulation sub-steps in their
// fixed order of passes. The play scene calls it once per frame and draws
// afterwards; tests and benchmarks run it headless.
#pragma once

#include <cstdint>
#include <vector>

#include "world/world.h"

// What a frame or a sub-step ended with.
enum StepResult {
  kStepGoOn = 0,
  kStepStageEnd = 1,    // the stage ended (already tallied)
  kStepHeroKilled = 2,  // the hero was killed and its death handled
  kStepFrameEnd = 3,    // the frame ended early, the play goes on
};

// Player 1's keys for this frame go into the world's input record first.
// The play scene has already applied its key lock and the hero's ignore
// flags, and recorded or played back the keys.
int StepFrame(World& world, const PlayerInput& input);
// Sub-step i (1-based) of the current frame.
int StepSubStep(World& world, int i);
// Every object's state folded into one number, for golden traces.
std::uint64_t StateHash(const World& world);

// The stage characters that act in the current sub-step, by key.
class AwakeKeys {
 public:
  void Set(int key);
  bool Has(int key) const;

 private:
  std::vector<std::uint8_t> m_Flags;
};

// Start of every sub-step, and around the stage-start flows: presence,
// on-screen flags and wake groups of every object; the characters that act.
AwakeKeys UpdateAppearance(World& world);
// The play time in frames and in hundredths of a second, capped.
void CountPlayTime(World& world);
// Once a second (every 60th call, counted from the stage start) the time
// left changes by delta; 1 when it ran out.
int CountDownTime(World& world, int delta);
