/*
 * Gives the nested records, set, animation and frame, their defaults, field order and file form.
 * Each registers the fields its format version has; the base record handles those, and the child
 * list follows them in the file. Sets from before version 128 are brought to four animations once
 * their list has been read whole.
 */
#include "data/anime_records.h"

#include <array>

namespace {

// The four animations every set has, in the order characters play them.
const std::array<const char*, 4> kSetAnimeNames = {"立ち", "立ち移動", "飛行", "飛行移動"};

// Sets of projects older than this had only the first two animations.
constexpr std::int32_t kFlyingAnimesVersion = 128;

}  // namespace

cAnimeFrame::cAnimeFrame() {
  UseLayout(g_nDataVersion);
  Clear();
  // Set after Clear, which would wipe it.
  nDuration = 1;
}

void cAnimeFrame::RegisterFields(std::int32_t) {
  ClearLayout();
  AddInt(&nPicture);
  AddInt(&nDuration);
  AddInt(&bHold);
}

cAnime::cAnime() { SetDefaults(); }

void cAnime::SetDefaults() {
  UseLayout(g_nDataVersion);
  Clear();
  byExtraFlag = 1;
  vecFrames.assign(1, cAnimeFrame());
}

void cAnime::RegisterFields(std::int32_t version) {
  ClearLayout();
  // The order of registration is the order in the file, so these must stay ahead of the name, and
  // files before 55 must not register them.
  if (version >= 55) {
    AddShort(&nExtra1);
    AddByte(&byExtraFlag);
    AddShort(&nExtra2);
  }
  AddStringField(strName);
}

void cAnime::Read(DataFile& file) {
  cDataRecord::Read(file);
  // A broken record leaves the frame list as it was.
  if (file.IsBroken()) return;
  ReadRecordList(vecFrames, file);
}

void cAnime::Write(DataFile& file) {
  cDataRecord::Write(file);
  WriteRecordList(vecFrames, file);
}

cAnimeSet::cAnimeSet() { SetDefaults(); }

void cAnimeSet::SetDefaults() {
  UseLayout(g_nDataVersion);
  Clear();
  nPicOffsetA = 4;
  nPicOffsetB = 8;
  vecAnimations.assign(kSetAnimeNames.size(), cAnime());
  for (std::size_t i = 0; i < kSetAnimeNames.size(); ++i) vecAnimations[i].strName = kSetAnimeNames[i];
}

void cAnimeSet::RegisterFields(std::int32_t version) {
  ClearLayout();
  AddInt(&nPicOffsetA);
  AddInt(&nPicOffsetB);
  if (version >= 119) AddInt(&nPicOffsetC);
  AddStringField(strName);
}

void cAnimeSet::Read(DataFile& file) {
  cDataRecord::Read(file);
  if (file.IsBroken()) return;
  if (!ReadRecordList(vecAnimations, file)) return;
  Upgrade(file.Version());
}

void cAnimeSet::Write(DataFile& file) {
  cDataRecord::Write(file);
  WriteRecordList(vecAnimations, file);
}

void cAnimeSet::Upgrade(std::int32_t version) {
  if (version >= kFlyingAnimesVersion) return;
  // A set with two animations keeps both and gains two default ones of one frame each, named
  // below; entries past the fourth are cut.
  vecAnimations.resize(kSetAnimeNames.size());
  vecAnimations[2].strName = kSetAnimeNames[2];
  vecAnimations[3].strName = kSetAnimeNames[3];
}
