// The parts of the play screen's drawing that read only what they are
// given: background layers, the block map, the status bar and the time
// display. The play scene's drawing members call them with its world.
#pragma once

#include <array>
#include <vector>

#include "gfx/surface.h"
#include "platform/video/screen_geometry.h"

class World;
class GameRandom;
class cBgLayer;
class cMapCell;
class cScrollAxis;
struct cSysMenuItem;

constexpr int kScreenColour = 16;  // what shows where no layer is drawn

// Moves the auto-scrolling layers one frame, wrapped into each image's size.
void ScrollBackgroundLayers(std::vector<cBgLayer>& layers);
// One flag per screen row.
using ScreenRows = std::array<bool, kScreenHeight>;

// The shown layers of one set (0 behind the map, 1 in front) over the
// 640 x 480 screen, in list order. Pictures leave out the rows that
// coveredLater marks: a later draw covers them outright.
void DrawBackgroundLayers(DDSURFACEDATA& surface, const std::vector<cBgLayer>& layers, const cScrollAxis& x,
                          const cScrollAxis& y, int set, const ScreenRows& coveredLater = ScreenRows{});
// Marks the screen rows that the back layer's cells will draw over outright:
// every column of the view has a cell there drawn for sure, keyed from a
// picture whose row is opaque across the cell.
void AddBackCellRows(DDSURFACEDATA& surface, World& world, ScreenRows& rows);

// The appearance test of a block cell while drawing. With presentRng the
// draw is frozen: random operands come from it, and a check that drew one
// leaves the cell's latch as it was.
bool BlockAppearsForDraw(World& world, cMapCell& cell, GameRandom* presentRng);
// The 21 x 16 cells of one layer (0 back, 1 front) under the view.
void DrawBlockCells(DDSURFACEDATA& surface, World& world, int layer, GameRandom* presentRng);

// What the status bar shows.
struct StatusValues {
  int nTotalScore = 0;
  int nScore = 0;
  int nHp = 0, nMaxHp = 0;
  int nSp = 0, nMaxSp = 0;
  int nLives = 0;
};
// The five items (total score, score, HP, SP, lives) spread over the bar;
// a gauge at or below its warning threshold (CompareCharaStatus) shows the
// warning fill.
void DrawStatusItems(DDSURFACEDATA& surface, const std::vector<cSysMenuItem>& items, const StatusValues& values);

// The time left; with `warn` set it may request the warning sound (1 when
// it did).
int DrawTimeLimit(DDSURFACEDATA& surface, World& world, int warningThreshold, int warn);
