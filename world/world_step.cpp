#include "world/world_step.h"

int StepFrame(World&, const cPlayerInput&) { return kStepGoOn; }
int StepSubStep(World&, int) { return kStepGoOn; }
std::uint64_t StateHash(const World&) { return 0; }
