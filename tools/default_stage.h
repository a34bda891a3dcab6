// The default game's stages under "data\\lvl9\\", all built alike: floors of
// ground with pits and steps, the hero (walks on the arrow keys, jumps on
// button 1), walkers that turn at walls and ledges, coins worth 100 points
// and the goal flag at the right end, whose pick-up clears the stage; both
// banners, the result image and the status bar on; the stage music plays.
// - "Stage1": three screens of floor with a pit and a step, one walker and a
//   coin; 300 seconds. The story's first stage.
// - "Stage2" .. "Stage5": the rest of the story, 300 seconds each; Stage2
//   holds an extra life on the hero's way (a status operation adding one to
//   the lives).
// - "c01-1", "c02-1", "c02-2": challenges 1 and 2, two screens and 120
//   seconds each; the flag of "c02-1" leads to part 2 of its series.
// - "Show": a stage without banners showing the play screen's commands:
//   a sign whose touch holds the game with a message until the decide key,
//   then slides the screen, tints it red, puts up a picture, plays a spark
//   on itself and vanishes; the walker blinks for a second.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class cDatabase;
class cStage;

// The name a play is started with (the newest numbered file of it is read)
// and the file written.
inline constexpr const char* kDefaultStagePath = "data\\lvl9\\Stage1.lvl9";
inline constexpr const char* kDefaultStageFile = "data\\lvl9\\Stage1.lvl9_815";
// What follows a stage's name in its file's name: the newest of the numbers.
inline constexpr const char* kStageNumberSuffix = "_815";

// The stages' names, in the order above; the name a play starts with.
std::vector<std::string> DefaultStageNames();
std::string DefaultStagePath(std::string_view name);

// A stage by name (an empty stage for a name not above); sounds and music
// are looked up by name in the database.
cStage DefaultStage(const cDatabase& database, std::string_view name);
// The first stage.
cStage DefaultStage(const cDatabase& database);
// The showcase's database records (an effect, a character effect, a screen
// effect and a picture), appended; and the two images they show, under
// "bmp\\"; false with a reason.
void AddShowcaseRecords(cDatabase& database);
bool WriteShowcasePictures(const std::string& folder, std::string& error);
// Writes them all under the folder ("" for the current one); false with a
// reason.
bool WriteDefaultStage(const std::string& folder, const cDatabase& database, std::string& error);
