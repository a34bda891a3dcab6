// The challenge mode's stage list: the open stages with their cleared marks
// and best scores, the mode's total score, an optional ranking table (buttons
// 2 and 3 switch it and page its kinds), and the start of the chosen stage.
// The whole list is one panel surface, drawn again only when it changes.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "gfx/surface.h"
#include "screens/scene_manager.h"

class cStageSelectScene : public cMenuScene {
 public:
  enum State { kStateFadeIn = 0, kStateSelect = 1, kStateLeave = 2 };

  cStageSelectScene();
  ~cStageSelectScene() override;
  cStageSelectScene(const cStageSelectScene&) = delete;
  cStageSelectScene& operator=(const cStageSelectScene&) = delete;

  void Enter() override;
  void FadeIn() override;
  void Select();
  void Leave() override;
  std::vector<DDSURFACEDATA>* OwnSurfaces() override { return &m_vecPanel; }

  void CountRows();
  // The first file of the numbered series of challenge stage n becomes the
  // run's stage, and its rankings are read when the run keeps them.
  void ShowStageInfo(int n);
  void BuildPanel();
  void DrawPanel(DDSURFACEDATA& panel);
  void Draw();

  // "data\\lvl9\\cNN-1.lvl9" of challenge stage n.
  static std::string StageFileName(int n);

  int nFirstRow = 0;
  int nRowCount = 0;
  int nVisibleRows = 0;
  // The panel: one 640 x 480 surface.
  std::vector<DDSURFACEDATA> m_vecPanel;
  std::vector<DDSURFACEINFO> m_vecPanelInfo;

 protected:
  void RunState(int state) override;

 private:
  void DecideStage();
  void StartChallengeRun(int index);
  void RedrawPanel();

  std::array<PALETTEENTRY, 256> m_FadeWork{};
};
