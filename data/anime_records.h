// The animation databases' records: animation sets ("AnimeSet.dat"), free
// animations ("Anime.dat") and their frames, and the step triples the
// animation player runs, built from them at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/data_record.h"

// One step of a ready-to-play animation. A value of -2 goes back to step 0,
// -4 ends the animation; anything else is a picture number.
struct AnimeStep {
  static constexpr int kStoredSize = 12;
  std::int32_t nValue = 0;
  std::int32_t nDuration = 0;  // frames
  std::int32_t bHold = 0;      // a change of animation is refused unless forced
  bool operator==(const AnimeStep&) const = default;
};
using AnimeStepList = std::vector<AnimeStep>;

// Control values of a frame: hold on the frame before, restart, jump to the
// animation the frame's duration names, finished.
constexpr std::int32_t kAnimeStepHold = -1;
constexpr std::int32_t kAnimeStepLoop = -2;
constexpr std::int32_t kAnimeStepJump = -3;
constexpr std::int32_t kAnimeStepEnd = -4;
// The player runs 60 frames a second; durations are stored in tenths.
constexpr std::int32_t kFramesPerTenth = 6;

// Stored sizes in the 32-bit layout: record base 20, int 4, string 24,
// vector 12.
class cAnimeFrame : public cDataRecord {
 public:
  static constexpr int kStoredSize = 32;
  std::int32_t nPicture = 0;
  std::int32_t nDuration = 1;  // tenths of a second
  std::int32_t bHold = 0;      // this and every later frame cannot be interrupted

  cAnimeFrame();
  void RegisterFields(std::int32_t version) override;
};

class cAnime : public cDataRecord {
 public:
  static constexpr int kStoredSize = 64;
  // Carried with the record from 55 on; the player does not use them.
  std::int16_t nExtra1 = 0;
  std::int8_t byExtraFlag = 1;
  std::int16_t nExtra2 = 0;
  std::string strName;
  std::vector<cAnimeFrame> vecFrames;

  cAnime();
  void SetDefaults();
  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;
  void Write(DataFile& file) override;
};

class cAnimeSet : public cDataRecord {
 public:
  static constexpr int kStoredSize = 68;
  // Added to a character's picture number by its three offset switches.
  std::int32_t nPicOffsetA = 4;
  std::int32_t nPicOffsetB = 8;
  std::int32_t nPicOffsetC = 0;  // from 119
  std::string strName;
  std::vector<cAnime> vecAnimations;

  cAnimeSet();
  void SetDefaults();
  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;
  void Write(DataFile& file) override;

 private:
  void Upgrade(std::int32_t version);
};
