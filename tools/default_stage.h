// The default game's first stage: three screens of floor with a pit and a
// step, the hero (walks on the arrow keys, jumps on button 1), one walker
// that turns at walls and ledges, a coin worth 100 points and the goal flag
// at the right end, whose pick-up clears the stage. 300 seconds, both
// banners, the result image and the status bar on; the stage music plays.
#pragma once

#include <string>

class cDatabase;
class cStage;

// The name a play is started with (the newest numbered file of it is read)
// and the file written.
inline constexpr const char* kDefaultStagePath = "data\\lvl9\\Stage1.lvl9";
inline constexpr const char* kDefaultStageFile = "data\\lvl9\\Stage1.lvl9_815";

// The stage; sounds and music are looked up by name in the database.
cStage DefaultStage(const cDatabase& database);
// Writes it under the folder ("" for the current one); false with a reason.
bool WriteDefaultStage(const std::string& folder, const cDatabase& database, std::string& error);
