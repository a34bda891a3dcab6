// The world's sound requests, sent to the main window, which plays them on
// the main thread; each returns once it is served.
#pragma once

#include "sound/bgm_request.h"

// System sound n (1..16) is slot n.
void PlaySystemSound(int number);
// Database sound n (0 none) is slot n + 16; n is a 16-bit number.
void PlayDatabaseSound(int number);

// The world's sound service over those requests. The world's interface is
// one layer up, so the play scene names it: cSoundService<ISound>.
template <class SoundInterface>
class cSoundService : public SoundInterface {
 public:
  void PlaySystemSound(int number) override { ::PlaySystemSound(number); }
  void PlayDatabaseSound(int number) override { ::PlayDatabaseSound(number); }
  void PlayDatabaseBgm(int number, int loop) override { ::PlayDatabaseBgm(number, loop); }
};
