// The joysticks the game reads: how many, and the range of an axis.
#pragma once

#include "platform/win/wintypes.h"

constexpr int kMaxJoysticks = 16;
constexpr DWORD kJoystickAxisMin = 0;
constexpr DWORD kJoystickAxisMax = 65535;
constexpr DWORD kJoystickCentre = 32767;
