// The map menu of the story mode, opened from the world map: saving the
// progress into a story slot, the auto-save switch, back to the map and
// quitting to the title. Each sub-menu pushes a level of the menu cursor and
// pops it when it closes, so the menu keeps its row.
#pragma once

#include <array>
#include <vector>

#include "gfx/surface.h"
#include "screens/scene_manager.h"

class cMapMenuScene : public cMenuScene {
 public:
  enum State {
    kStateFadeIn = 0,
    kStateMenu = 1,
    kStateSave = 2,
    kStateAutoSave = 3,
    kStateBackToMap = 4,
    kStateQuitToTitle = 5,
    kStateLeave = 6,
  };

  cMapMenuScene();
  ~cMapMenuScene() override;
  cMapMenuScene(const cMapMenuScene&) = delete;
  cMapMenuScene& operator=(const cMapMenuScene&) = delete;

  void Enter() override;
  void FadeIn() override;
  void Menu();
  void Save();
  void AutoSaveSetting();
  void BackToMap();
  void QuitToTitle();
  void Leave() override;

  void Draw();
  void DrawWindow();
  void DrawTotalScore();

  // The shown rows: indexes into the system data's map-menu list.
  int nRowCount = 0;
  std::vector<int> nRows;
  // The window of the save-slot list.
  int nFirstSlot = 0;
  int nVisibleSlots = 0;

 protected:
  void RunState(int state) override;

 private:
  void SaveSlotList();
  void SaveQuestion();
  void AutoSaveQuestion();
  void AutoSaveMessage();
  void ReturnToMenu();
  void DrawSlotScreen();

  std::array<PALETTEENTRY, 256> m_FadeWork{};
};
