// The options screen, opened from the title and always returning to it: the
// colour theme, the music switch, the effect volume, the ranking
// registration mode and the ranking name. Theme and volume take effect while
// they change, the music switch when the screen is left, and the options
// file is written every time it is left.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gfx/surface.h"
#include "screens/scene_manager.h"

class cOptionScene : public cMenuScene {
 public:
  enum State { kStateFadeIn = 0, kStateMenu = 1, kStateLeave = 2 };
  // What an entry of the system data's option list does.
  enum Entry { kEntryTheme = 0, kEntryMusic, kEntryVolume, kEntryNameMode, kEntryName, kEntryBack, kEntryCount };

  cOptionScene();
  ~cOptionScene() override;
  cOptionScene(const cOptionScene&) = delete;
  cOptionScene& operator=(const cOptionScene&) = delete;

  void Enter() override;
  void FadeIn() override;
  void OptionMenu();
  void Leave() override;
  std::vector<DDSURFACEDATA>* OwnSurfaces() override { return &m_WindowSD; }

  void BuildWindow();
  void DrawWindow(DDSURFACEDATA& surface);
  void Draw();

  // The entry of a row of the shown list.
  int EntryOfRow(int row) const;

  // The shown rows: indexes into the system data's option list.
  int nRowCount = 0;
  std::array<int, kEntryCount> nRows{};
  // The value being changed, its range and what it was before.
  int nEditEntry = 0;
  int nOldValue = 0;
  std::int32_t* pEditValue = nullptr;
  int nMinimum = 0;
  int nMaximum = 0;

  // The options window, redrawn whenever a value changes.
  std::vector<DDSURFACEDATA> m_WindowSD;
  std::vector<DDSURFACEINFO> m_WindowInfo;

 protected:
  void RunState(int state) override;

 private:
  void ChooseRows();
  void ChooseRow(int keys);
  void DecideRow(int entry);
  void ChangeValue(int keys);
  void StepValue(int delta);
  void RedrawWindow();
  void LeaveToTitle();

  std::array<PALETTEENTRY, 256> m_FadeWork{};
};

// The music switch of the options: releases the music manager when the
// music is off, starts it again when it is on, and makes the next music
// request play even if it names the piece asked for last.
void ApplyMusicSwitch();
// Writes the options to "user_data\\Option.dat"; a failure is shown to the
// player in a box and changes nothing in memory.
bool SaveOptions();
