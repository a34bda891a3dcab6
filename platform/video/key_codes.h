// Virtual-key codes the game reads from the main window's WM_KEYDOWN.
#pragma once

#include "platform/win/wintypes.h"

constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_SPACE = 0x20;
