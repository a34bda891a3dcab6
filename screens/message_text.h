// The play scene's message objects: a text window, a rising icon popup or
// an invisible timer. A text may carry '#' tags that show common or stage
// variables; it is rendered once into its own surface of the message pool
// (g_MessageSD / g_MessageInfo) and put on the screen every frame.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/surface.h"

class cGameScene;

enum MessageKind : int {
  kMessageTimer = 0,  // nothing drawn; only its time runs
  kMessageText = 1,
  kMessagePicture = 2,    // a 16 x 16 icon of any picture
  kMessageFixedIcon = 3,  // the 16 x 16 icon at (0, 48) of the accessory sheet
};

// Where a message stands (the modes of the message command, in its order).
enum MessagePlacement : int {
  kPlaceScreenCentre = 0,
  kPlaceAboveSelf = 1,
  kPlaceBelowSelf = 2,
  kPlaceOnSelf = 3,
  kPlaceAboveHero = 4,
  kPlaceBelowHero = 5,
  kPlaceOnHero = 6,
  kPlaceScreenBlocks = 7,
  kPlaceStageBlocks = 8,
};

enum MessageEnd : int {
  kEndByKey = 0,    // the command that shows it takes it out
  kEndByStage = 1,  // shown until the stage ends
  kEndByTime = 2,
};

// The values a message is made from, in the order Init takes them.
struct cMessageArgs {
  int nKind = kMessageTimer;
  std::string strText = {};  // empty: no text
  int nIconKind = 0;
  int nIconNumber = 0;
  int nIconValue = 0;
  int nPlacement = kPlaceScreenCentre;
  int nBlockX = 0;
  int nBlockY = 0;
  int nOffsetX = 0;
  int nOffsetY = 0;
  int bKeepOnScreen = 0;
  int bFixed = 0;
  int nEndMode = kEndByKey;
  int nTime = 0;  // frames
  int bCountWhileFrozen = 0;
  int nFollowKey = 0;
  int bNoOpening = 0;
  int bVariables = 0;
  int bReexpand = 0;
  int nReexpandPeriod = 0;  // frames
  int bWindowFrame = 0;
  int bNumbered = 0;
  int nNumber = 0;
  int bKeepSurface = 0;  // Init on a shown message: render into the surface it has
};

// A picked-up item's picture rising over the player with that key.
cMessageArgs ItemPopupArgs(int pictureKind, int pictureNumber, int value, int followKey);
// The extra-life icon rising over player 1 while the stage tally holds.
cMessageArgs ExtraLifePopupArgs(int followKey);

// Replaces the '#' tags of a text in place with the variables' values.
void ExpandTextVariables(std::string& text, const std::vector<std::int32_t>& commonVars,
                         const std::vector<std::int32_t>& stageVars);
// The text's size in font 1, plus 2 each way (a dot of border around it).
void MeasureText(int& width, int& height, std::string_view text);

class cMessageText {
 public:
  cMessageText(cGameScene& scene, const cMessageArgs& args);

  void Init(const cMessageArgs& args);
  // Tags read the save data's common variables and the scene's stage ones.
  void ExpandTextVariables(std::string& text) const;
  // A new pool surface of the text's size at that pool index (appended
  // when the index is outside the pool).
  void AcquireSurface(int index);
  void AllocSurface();
  void Render(DDSURFACEDATA& surface);
  // Gives the message's surface back to the pool.
  void ReleaseSurface();
  // One frame: time, re-expansion, position, drawing into `surface`; 1 when
  // the message has ended (its surface is then back in the pool).
  int Update(DDSURFACEDATA& surface, int frozen);

  DDSURFACEDATA* pSurface = nullptr;  // in g_MessageSD; kind 1 only
  DDSURFACEINFO* pInfo = nullptr;     // in g_MessageInfo
  int nKind = kMessageTimer;
  std::string strText;    // tags expanded
  std::string strSource;  // as given
  int nIconKind = 0;
  int nIconNumber = 0;
  int nIconValue = 0;
  int bVariables = 0;
  int bReexpand = 0;
  int nReexpandPeriod = 0;
  int bWindowFrame = 0;
  int nPlacement = kPlaceScreenCentre;
  int nBlockX = 0;
  int nBlockY = 0;
  int nOffsetX = 0;
  int nOffsetY = 0;
  int nWidth = 0;
  int nHeight = 0;
  int bKeepOnScreen = 0;
  int nEndMode = kEndByKey;
  int bFixed = 0;
  int bLatched = 0;
  int nLatchedX = 0;
  int nLatchedY = 0;
  int bNumbered = 0;
  int nNumber = 0;
  int nFollowKey = 0;
  int nTimeLeft = 0;
  int bCountWhileFrozen = 0;
  int bOpening = 0;
  double dOpening = 0;

 private:
  int PoolIndex() const;
  bool TimeRunsOut(int frozen);
  void Reexpand();
  // False when the followed object is gone.
  bool Place(int& x, int& y);
  bool PlaceByObject(int& x, int& y);
  void Latch(int& x, int& y);
  void KeepOnScreen(int& x, int& y) const;
  void Draw(DDSURFACEDATA& surface, int x, int y);
  void DrawText(DDSURFACEDATA& surface, int x, int y);

  cGameScene* m_pScene;
  // Where the followed object last put the popup (a popup whose object is
  // gone stays there).
  int m_nObjectX = 0;
  int m_nObjectY = 0;
};
