// The ten databases of shared resources that stages, definitions and flows
// refer to by index, read once at start-up, and the run-time tables built
// from them: one ready-to-play animation per animation and per effect
// record, and the prepared steps of every character and screen effect.
//
// Every database file is an int32 data version, an int32 record count and
// the records. Record 0 of a list stands for nothing (no animation, no
// effect, silence), so every list keeps at least one record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/anime_records.h"
#include "data/data_record.h"
#include "data/resource_records.h"

constexpr int kDatabaseFileCount = 10;

class cDatabase : public cDataRecord {
 public:
  // In file-loading order.
  std::vector<cAnimeSet> vecAnimeSets;
  std::vector<cAnime> vecAnimes;
  std::vector<cBmpCharaExcDef> vecBmpCharaExcs;
  std::vector<cSwordTypeDef> vecSwordTypes;
  std::vector<cEffectDef> vecEffects;
  std::vector<cCharaEffectDef> vecCharaEffects;
  std::vector<cScrEffectDef> vecScrEffects;
  std::vector<cPictureDef> vecPictures;
  std::vector<cSoundDef> vecSounds;
  std::vector<cBgmDef> vecBgms;
  // Run-time copies that the reversed effect steps are prepared from (the
  // preparation edits them); empty until MakeReversedCopies.
  std::vector<cCharaEffectDef> vecCharaEffectsReversed;
  std::vector<cScrEffectDef> vecScrEffectsReversed;

  cDatabase();
  void SetDefaults();
  void RegisterFields(std::int32_t) override { ClearLayout(); }

  // Reads the ten files into a temporary; false after the first that is
  // missing, newer or broken (its load error shown), with this database
  // unchanged. On success it is replaced and the validators are told the
  // record counts.
  bool Load();
  // Character effect 0 and screen effect 0 are no effect, whatever the files say.
  void PostLoad();
  void MakeReversedCopies();
};

// Tells the validators of later files the database's record counts, which
// they check indexes against.
void PublishCounts(const cDatabase& db);

extern cDatabase g_Database;
extern std::vector<AnimeStepList> g_AnimeTable;
extern std::vector<AnimeStepList> g_EffectAnimeTable;

// Path index (data/data_paths.h) of database file i, 0..9.
int DatabasePathIndex(int i);

// The list readers: int32 count, then each record from the class's reading
// defaults. False (the file marked broken) on a bad count or record. Load
// gives a list read empty its default record 0.
bool LoadAnimeSets(std::vector<cAnimeSet>& list, DataFile& file);
bool LoadAnimes(std::vector<cAnime>& list, DataFile& file);
bool LoadBmpCharaExcs(std::vector<cBmpCharaExcDef>& list, DataFile& file);
bool LoadSwordTypes(std::vector<cSwordTypeDef>& list, DataFile& file);
bool LoadEffects(std::vector<cEffectDef>& list, DataFile& file);
bool LoadCharaEffects(std::vector<cCharaEffectDef>& list, DataFile& file);
bool LoadScrEffects(std::vector<cScrEffectDef>& list, DataFile& file);
bool LoadPictures(std::vector<cPictureDef>& list, DataFile& file);
bool LoadSounds(std::vector<cSoundDef>& list, DataFile& file);
bool LoadBgms(std::vector<cBgmDef>& list, DataFile& file);

// Writes one database file in the current version (tools and tests; the
// player never writes them). False when the write failed.
bool SaveDatabaseFile(cDatabase& db, int i, const std::string& gamePath);

// The step tables of the animation records and of the effect records.
void BuildAnimeFrameTable(std::vector<AnimeStepList>& table, const cDatabase& db = g_Database);
void BuildEffectFrameTable(std::vector<AnimeStepList>& table, const cDatabase& db = g_Database);

// Prepares one step per definition in each direction; Step::Prepare(index,
// reversed) takes the definition from the database (the reversed copies
// when reversed is 1).
template <class Step>
void BuildEffectSteps(std::vector<Step>& forward, std::vector<Step>& reversed, std::size_t count) {
  forward.resize(count);
  reversed.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    forward[i].Prepare(static_cast<std::int32_t>(i), 0);
    reversed[i].Prepare(static_cast<std::int32_t>(i), 1);
  }
}

template <class Step>
void BuildCharaEffectParams(std::vector<Step>& forward, std::vector<Step>& reversed, const cDatabase& db = g_Database) {
  BuildEffectSteps(forward, reversed, db.vecCharaEffects.size());
}

template <class Step>
void BuildScrEffectParams(std::vector<Step>& forward, std::vector<Step>& reversed, const cDatabase& db = g_Database) {
  BuildEffectSteps(forward, reversed, db.vecScrEffects.size());
}
