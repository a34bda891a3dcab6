#include "tools/default_system_data.h"

#include <iterator>
#include <string>
#include <vector>

#include "data/system_data.h"

namespace {

// By number, as the screens address them.
const char* const kTexts[] = {
    "Stage ",
    "Stage ",
    "Score ",
    "Best",
    "Total score ",
    "Score",
    "Time left",
    "Clear time",
    "HP left",
    "SP left",
    "Enter the stage",
    "Not now",
    "Save the game",
    "Not now",
    "Auto-save on",
    "Auto-save off",
    "Save the game once first!",
    "Back to the title",
    "Not now",
    "Quit",
    "Resume",
    "Retry",
    "Back to the map",
    "Retry",
    "Back to the map",
    "V: next ranking",
    "Space: back to the title",
    "Space: quit",
    "F3: enter the ranking",
};
static_assert(std::size(kTexts) == cSystemData::kSystemTexts);

const char* const kTitleMenu[] = {"New Game", "Continue", "Challenge", "Free Play", "Replay", "Options", "Quit"};
const char* const kMapMenu[] = {"Save", "Auto-save", "Back", "To the title"};
// The options screen shows their values 9 characters in.
const char* const kOptionMenu[] = {"Music", "Sound", "Ranking", "Name", "Back"};
const char* const kModeNames[] = {"F3, name typed", "F3, fixed name", "At once, name typed", "At once, fixed name"};
// Total score, stage score, HP, SP, lives (the bar shows icons in their place).
const char* const kStatusLabels[] = {"Score", "Score", "HP", "SP", "Lives"};

template <std::size_t N>
void Caption(std::vector<cCmdEntry>& menu, const char* const (&captions)[N]) {
  for (std::size_t i = 0; i < N && i < menu.size(); ++i) menu[i].strCaption = captions[i];
}

}  // namespace

void SetDefaultSystemData(cSystemData& system) {
  system.strTitle = "Lumenfold";
  system.nChallengeStages = 2;
  // Story and challenge count their lives; free play and replays keep the
  // infinite ones (a test play always has them).
  system.vecModeLives = {kDefaultLives, kDefaultLives, kDefaultLives, 99};
  system.vecModeInfiniteLives = {0, 0, 1, 1};
  system.g_SystemTexts.assign(std::begin(kTexts), std::end(kTexts));
  Caption(system.vecTitleMenu, kTitleMenu);
  Caption(system.vecMapMenu, kMapMenu);
  Caption(system.vecOptionMenu, kOptionMenu);
  system.vecRankingModeNames.assign(std::begin(kModeNames), std::end(kModeNames));
  for (std::size_t i = 0; i < std::size(kStatusLabels) && i < system.vecStatusItems.size(); ++i)
    system.vecStatusItems[i].strLabel = kStatusLabels[i];
}
