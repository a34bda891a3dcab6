// The story's world map: a walker figure over a grid of terrain cells and
// map points. Each point's first link whose conditions hold decides what the
// point is (a stage entrance, a road, a wall); arriving on a stage shows its
// name and best score, and the decide key (or, for an automatic entrance,
// arriving alone) asks whether to enter it. The scene also shows the lives
// and an optional ranking panel, saves by itself after a stage when asked
// to, and opens the map menu on the cancel key.
#pragma once

#include <array>
#include <vector>

#include "gfx/surface.h"
#include "screens/menu.h"
#include "screens/scene_manager.h"

struct cMapPoint;
struct cStageLink;

// The world map's cell index of (x, y): x pulled into the map; y pulled up
// to the last row, a negative y giving the index x itself.
int MapCellIndex(int x, int y);
int CursorCellIndex(const cMenuCursorPos& cursor);

class cWorldMapScene : public cMenuScene {
 public:
  enum State {
    kStateFadeIn = 0,
    kStateMap = 1,
    kStateEnterStage = 2,
    kStateLeave = 3,
  };
  // Walking directions, as the walker's picture and the save data keep them.
  enum Direction { kWalkDown = 0, kWalkUp = 1, kWalkLeft = 2, kWalkRight = 3 };

  cWorldMapScene();
  ~cWorldMapScene() override;
  cWorldMapScene(const cWorldMapScene&) = delete;
  cWorldMapScene& operator=(const cWorldMapScene&) = delete;

  void Enter() override;
  void FadeIn() override;
  void Leave() override;
  std::vector<DDSURFACEDATA>* OwnSurfaces() override { return &m_PanelSD; }
  void Map();
  void EnterStage();

  // One step of the cursor cell by the first direction bit of `input`
  // (left, right, up, down); a wall, or impassable terrain without a link,
  // puts the cursor back. The figure always stands at the screen centre.
  void MoveCursor(cMenuCursorPos& cursor, int input);
  // The first link of the point whose required stage, variable test and
  // required clear total all hold; null without one (or without a point).
  static const cStageLink* SelectStageLink(const cMapPoint* point);
  void ShowStageInfo();
  void BeginStage();
  void Draw(int withInfo);
  void DrawWalker();
  void SetViewOrigin(const cMenuCursorPos& cursor);
  void DrawMapPage(DDSURFACEDATA& page);
  void DrawMapBackground(DDSURFACEDATA& page);
  void DrawMapChips(DDSURFACEDATA& page);
  void DrawMapPoints(DDSURFACEDATA& page);
  void BuildRankingPanel();
  void DrawRankingPanel(DDSURFACEDATA& surface);
  static int IsLinkCleared(const cStageLink& link);
  // 1 when the link waits for the decide key: it says so, or its stage is
  // cleared; 0 for no link.
  static int IsManualLink(const cStageLink* link);

  // The top-left cell of the view.
  int nViewX = 0;
  int nViewY = 0;
  const cMapPoint* m_pPoint = nullptr;  // under the cursor
  const cStageLink* m_pLink = nullptr;  // its active link
  int nDirection = kWalkDown;
  cMenuCursorPos m_PrevCursor;   // before the last move
  cMenuCursorPos m_ShownCursor;  // at the last stage point shown
  int nStageScore = 0;           // that stage's best score, 0 never cleared

  // The ranking panel (one 272 x 352 surface) with its descriptor.
  std::vector<DDSURFACEDATA> m_PanelSD;
  std::vector<DDSURFACEINFO> m_PanelInfo;

 protected:
  void RunState(int state) override;

 private:
  bool OnStagePoint() const;
  void LocateCursor(const cMenuCursorPos& cursor);
  // The cursor back on a remembered cell, the view following it.
  void PlaceCursor(const cMenuCursorPos& record);
  void RedrawPanel();
  void RankingKeys(int buttons);
  void DeclineStage();
  void DrawLives();
  void DrawStageInfo();
  void AutoStartStage();

  int m_nPageX = 0;  // the view origin the map page was drawn for
  int m_nPageY = 0;
  int m_nWalkFrame = 0;  // 1..80; the second picture from 41 on
  int m_bStageLoaded = 0;
  // Set once an automatic stage failed to load at this entry: its box
  // and the close request are not repeated while the close takes effect.
  int m_bAutoStartFailed = 0;
  std::array<PALETTEENTRY, 256> m_FadeWork{};
};
