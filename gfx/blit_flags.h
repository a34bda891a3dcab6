// The flags of a blit: whether the source's transparent colour is skipped.
#pragma once

#include "platform/win/wintypes.h"

constexpr DWORD kOpaque = 0;
constexpr DWORD kKeyed = 1;
