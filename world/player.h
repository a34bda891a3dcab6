// A player character.
#pragma once

#include "world/chara_base.h"

// A player character. Its own operations come later.
class cPlayer : public cCharaBase {
 public:
  cPlayer() = default;
  cPlayer(const cPlayer&) = default;
  ~cPlayer() override = default;
};
