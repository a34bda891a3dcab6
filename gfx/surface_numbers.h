// The entries of the fixed surface table that the code names.
#pragma once

constexpr int kSurfPalette = 0;  // the palette and transparent colour's source
constexpr int kSurfBlock = 3;    // the block sheet in system memory
constexpr int kSurfShotSheet = 20;
constexpr int kSurfShotSheetMirror = 21;  // mirrored per 16-dot cell
constexpr int kSurfChara = 22;            // 22 + 2k and 23 + 2k for character sheet k, in system memory
constexpr int kSurfItem = 41;             // the item sheet in system memory
constexpr int kSurfItemMini = 42;
constexpr int kSurfMarkPlain = 43;  // the mark icons; kSurfMark is its copy in system memory
constexpr int kSurfMark = 44;
constexpr int kSurfWindow = 45;  // the fonts' box image
constexpr int kSurfStatusWindow = 46;
constexpr int kSurfTitle = 47;
constexpr int kSurfGameMode = 48;
constexpr int kSurfAccessory = 49;  // menu cursors and marks
constexpr int kSurfSymbol = 50;     // the fonts' picture font
constexpr int kSurfWord = 51;
constexpr int kSurfMapChips = 52;
constexpr int kSurfMapIcons = 53;
constexpr int kSurfMapBack = 54;
constexpr int kSurfBackground = 55;  // the play scene's layers 0..7: 55..62
constexpr int kSurfShotCells = 63;   // the shots padded into 32 x 32 cells
constexpr int kSurfShotCellsMirror = 64;
constexpr int kSurfViewMask = 65;
constexpr int kSurfViewWork = 66;
constexpr int kSurfWorkVideo = 67;  // screen-sized work surfaces
constexpr int kSurfWorkSystem = 68;
constexpr int kSurfLargeWorkVideo = 69;  // 1024 x 1024 work surfaces
constexpr int kSurfLargeWorkSystem = 70;
