// The size of a block (bl) of the stage grid and of a picture cell, in dots.
#pragma once

constexpr int kCell = 32;
constexpr int kHalfCell = 16;  // a half block (hbl)
constexpr int kCellShift = 5;  // a dot position >> kCellShift is its block
