// The title screen: the title picture with the menu of the system data's
// title list, where every run starts and ends. It chooses the kind of run
// (a new story game, a story game continued from a save slot, the challenge,
// free play of a stage file, a replay, the options, or the end of the
// program) and prepares the save data for it.
#pragma once

#include <array>
#include <vector>

#include "gfx/surface.h"
#include "screens/scene_manager.h"

class cTitleScene : public cMenuScene {
 public:
  enum State { kStateFadeIn = 0, kStateMenu = 1, kStateContinue = 2, kStateLeave = 3 };
  // The title list's entries: the row type is the entry number.
  enum Row { kRowNewGame = 0, kRowContinue, kRowChallenge, kRowFreePlay, kRowReplay, kRowOptions, kRowQuit };

  static constexpr int kMenuX = 192, kMenuY = 240;
  static constexpr int kSlotListX = 160, kSlotListY = 160;
  static constexpr int kMaxVisibleSlots = 10;

  cTitleScene();
  ~cTitleScene() override;
  cTitleScene(const cTitleScene&) = delete;
  cTitleScene& operator=(const cTitleScene&) = delete;

  void Enter() override;
  void FadeIn() override;
  void Menu();
  void ContinueSelect();
  void Leave() override;
  std::vector<DDSURFACEDATA>* OwnSurfaces() override { return &m_MenuWindowSD; }

  void BuildMenuWindow();
  void DrawMenuRows(DDSURFACEDATA& window);
  // The title picture, the menu window and the palette step of the frame.
  void DrawTitle();
  // The main window's stage-file dialog; 1 when a file was chosen (the main
  // thread has started its play by then).
  int RequestStageFile();

  // The row types of the shown rows: the enabled entries in list order, at
  // least one.
  std::vector<int> vecRows;
  // Where the menu window stands; an image menu is centred on its image.
  int nMenuX = kMenuX;
  int nMenuY = kMenuY;
  // The save-slot list: its first shown slot and how many show.
  int nFirstSlot = 0;
  int nVisibleSlots = 0;
  // The menu window: one surface holding the rows.
  std::vector<DDSURFACEDATA> m_MenuWindowSD;
  std::vector<DDSURFACEINFO> m_MenuWindowInfo;

 protected:
  void RunState(int state) override;

 private:
  void ChooseRows();
  void DecideRow(int rowType);
  void DrawContinueList();

  std::array<PALETTEENTRY, 256> m_FadeWork{};
};

// The main window's replay dialog: 1 when a replay file was chosen and
// loaded for playback.
int RequestOpenReplay();
