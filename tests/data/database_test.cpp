// The ten databases: their records in every layout, the files, the start-up
// step tables, broken files and resource names.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "data/chara_data.h"
#include "data/command_labels.h"
#include "data/command_params.h"
#include "data/data_paths.h"
#include "data/database.h"
#include "data/flow_data.h"
#include "platform/win/file_system.h"
#include "platform/win/message_box.h"
#include "tests/support/record_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

// Every list of a database as its files hold them, one after the other.
std::string ListBytes(cDatabase& db) {
  // Writes into memory and returns one string, so two states of a database can be compared as a
  // whole. The reversed copies are not part of it, as they are not stored in files.
  DataFile f = DataFile::ForWriting("");
  WriteRecordList(db.vecAnimeSets, f);
  WriteRecordList(db.vecAnimes, f);
  WriteRecordList(db.vecBmpCharaExcs, f);
  WriteRecordList(db.vecSwordTypes, f);
  WriteRecordList(db.vecEffects, f);
  WriteRecordList(db.vecCharaEffects, f);
  WriteRecordList(db.vecScrEffects, f);
  WriteRecordList(db.vecPictures, f);
  WriteRecordList(db.vecSounds, f);
  WriteRecordList(db.vecBgms, f);
  return f.Bytes();
}

// A database with something other than the defaults in every list.
cDatabase MakeSampleDatabase() {
  // Starts from the defaults, where most lists already have records 0 and 1 but the animation sets
  // and sword types have only record 0. Lists that need more are resized before they are indexed.
  cDatabase db;
  db.vecAnimeSets[0].nPicOffsetC = 12;
  db.vecAnimeSets[0].strName = "主人公";
  // Grows the four default animations to six. A newly made animation already has one frame, which
  // is why frame 0 of the last one can be set directly.
  db.vecAnimeSets[0].vecAnimations.resize(6);
  db.vecAnimeSets[0].vecAnimations[5].vecFrames[0].nPicture = 77;
  db.vecAnimes[1].nExtra1 = -3;
  db.vecAnimes[1].byExtraFlag = 0;
  db.vecAnimes[1].nExtra2 = 9;
  db.vecAnimes[1].vecFrames.resize(3);
  db.vecAnimes[1].vecFrames[2].bHold = 1;
  db.vecBmpCharaExcs[1].bBigCells = 1;
  db.vecBmpCharaExcs[1].nCellBlocks = 4;
  db.vecBmpCharaExcs[1].strFile = "bmp\\big.bmp";
  db.vecSwordTypes[0].strFile2 = "bmp\\sword2.bmp";
  db.vecSwordTypes[0].vecFrames.resize(2);
  // Frame 0 keeps its default duration of 1, so the sword frames of this database last 1 and 4.
  // The test of the validators' counts relies on that pair.
  db.vecSwordTypes[0].vecFrames[1].nDuration = 4;
  db.vecSwordTypes[0].vecFrames[1].bMirrorY = 1;
  db.vecEffects[1].nWidth = 48;
  db.vecEffects[1].bGiantScale = 1;
  db.vecEffects[1].vecFrames.resize(2);
  db.vecCharaEffects[0].nKind = 0;  // what every load makes of record 0
  db.vecScrEffects[0].nKind = 0;
  db.vecCharaEffects[1].nKind = 10;
  db.vecCharaEffects[1].anParams[3] = 5;
  db.vecScrEffects.resize(3);
  db.vecScrEffects[2].nKind = 7;
  db.vecScrEffects[2].anParams[4] = 3;
  db.vecPictures[1].nExtra = 8;
  db.vecPictures[1].strFile = "picture\\title.png";
  db.vecSounds[1].strName = "ジャンプ";
  db.vecSounds[1].strFile = "sound\\jump.wav";
  db.vecBgms[1].nVolume = 60;
  db.vecBgms[1].strFile = "bgm\\stage1.ogg";
  return db;
}

// Turns a database number, from 0 to kDatabaseFileCount - 1, into its path under "data". The path
// is in the game's backslash form, so reading or writing it as plain text needs ToNativePath.
std::string DatabaseFilePath(int i) { return g_DataPaths[static_cast<std::size_t>(DatabasePathIndex(i))]; }

// A failed ASSERT leaves only this helper, not the test that called it; such a test goes on and
// fails at its load.
void WriteDatabaseFiles(cDatabase& db) {
  ASSERT_TRUE(CreateDirectoryTree("data\\database"));
  for (int i = 0; i < kDatabaseFileCount; ++i) ASSERT_TRUE(SaveDatabaseFile(db, i, DatabaseFilePath(i)));
}

// A fresh game folder; the live database and what the validators were told
// are put back afterwards, as other tests expect a new project's.
class DatabaseFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAutomationAnswers({});
    g_nDataVersion = DATA_VERSION;
    g_bStripCR = 1;
  }
  void TearDown() override {
    // Load changes the global database as well as the counts the validators work with, so both are
    // put back. Tests outside this fixture may run next in the same process.
    g_Database = cDatabase();
    SetFlowDataEnv(m_env);
    SetCharaBitmapCount(m_charaBitmaps);
    SetEffectRecordCount(m_effects);
  }
  // Load with the error box's text captured.
  bool LoadCapturing(std::string& err) {
    ::testing::internal::CaptureStderr();
    const bool ok = g_Database.Load();
    // The capture is ended on success and on failure alike, since googletest allows just one
    // stderr capture at a time.
    err = ::testing::internal::GetCapturedStderr();
    return ok;
  }

  ScopedGameFolder folder;
  // These three are read while the fixture is constructed, before SetUp and before any load, and
  // kept by value. They are what TearDown restores.
  FlowDataSettings m_env = FlowDataEnv();
  std::int32_t m_charaBitmaps = CharaBitmapCount();
  std::int32_t m_effects = EffectRecordCount();
};

TEST(DatabaseDefaults, ANewDatabaseHoldsTheDefaultRecords) {
  const cDatabase db;
  const std::pair<std::size_t, std::size_t> sizes[] = {{db.vecAnimeSets.size(), 1},
                                                       {db.vecAnimes.size(), 2},
                                                       {db.vecBmpCharaExcs.size(), 2},
                                                       {db.vecSwordTypes.size(), 1},
                                                       {db.vecEffects.size(), 2},
                                                       {db.vecCharaEffects.size(), 2},
                                                       {db.vecScrEffects.size(), 2},
                                                       {db.vecPictures.size(), 2},
                                                       {db.vecSounds.size(), 2},
                                                       {db.vecBgms.size(), 2},
                                                       {db.vecCharaEffectsReversed.size(), 0},
                                                       {db.vecScrEffectsReversed.size(), 0}};
  // Animation sets and sword types begin with one record, the other eight lists with two. The
  // reversed lists are empty until MakeReversedCopies is called.
  for (const auto& [got, want] : sizes) EXPECT_EQ(got, want);
  EXPECT_EQ(db.vecAnimes[0].strName, "なし");
  EXPECT_EQ(db.vecAnimes[1].strName, "アクションA");
  const cAnimeSet& set = db.vecAnimeSets[0];
  EXPECT_EQ(set.nPicOffsetA, 4);
  EXPECT_EQ(set.nPicOffsetB, 8);
  ASSERT_EQ(set.vecAnimations.size(), 4u);
  EXPECT_EQ(set.vecAnimations[3].strName, "飛行移動");
  EXPECT_EQ(db.vecSwordTypes[0].vecFrames[0].bMirrorX, 1);
  EXPECT_EQ(db.vecSwordTypes[0].vecFrames[0].nDuration, 1);
  EXPECT_EQ(db.vecBgms[0].nVolume, 100);
  EXPECT_EQ(db.vecBmpCharaExcs[0].nCellBlocks, 2);
  EXPECT_EQ(db.vecEffects[0].nWidth, 32);
  // A new database has kind 1 in record 0; the 0 seen elsewhere is set by a load.
  EXPECT_EQ(db.vecCharaEffects[0].nKind, 1);
}

TEST_F(DatabaseFileTest, EveryFileReadsBackToTheSameBytes) {
  cDatabase db = MakeSampleDatabase();
  WriteDatabaseFiles(db);
  std::string err;
  ASSERT_TRUE(LoadCapturing(err)) << err;
  for (int i = 0; i < kDatabaseFileCount; ++i) {
    // The reference is the file as first written, before the load. Saving the loaded database must
    // give the same bytes, so a field that is read into the wrong member or skipped shows as a
    // difference.
    const std::string first = ReadText(ToNativePath(DatabaseFilePath(i)));
    ASSERT_TRUE(SaveDatabaseFile(g_Database, i, "again.dat"));
    EXPECT_EQ(ReadText(folder.File("again.dat")), first) << DatabaseFilePath(i);
  }
  // Equal bytes would not reveal a value that the writer leaves out both times, so two values are
  // also checked directly.
  EXPECT_EQ(g_Database.vecAnimeSets[0].vecAnimations.size(), 6u);
  EXPECT_EQ(g_Database.vecSounds[1].strName, "ジャンプ");
}

TEST_F(DatabaseFileTest, ALoadTellsTheValidatorsTheCountsAndClearsEffectZero) {
  cDatabase db = MakeSampleDatabase();
  // The sizes 5, 7 and 3 differ from the defaults and from each other, so a count handed to the
  // wrong validator cannot pass by chance.
  db.vecAnimes.resize(5);
  db.vecEffects.resize(7);
  db.vecBmpCharaExcs.resize(3);
  // Both kinds are saved as nonzero to prove that the load itself resets record 0. Record 1 keeps
  // its 10.
  db.vecCharaEffects[0].nKind = 9;
  db.vecScrEffects[0].nKind = 4;
  WriteDatabaseFiles(db);
  std::string err;
  ASSERT_TRUE(LoadCapturing(err)) << err;
  EXPECT_EQ(g_Database.vecCharaEffects[0].nKind, 0);
  EXPECT_EQ(g_Database.vecScrEffects[0].nKind, 0);
  EXPECT_EQ(g_Database.vecCharaEffects[1].nKind, 10);
  const FlowDataSettings& env = FlowDataEnv();
  EXPECT_EQ(env.nAnimes, 5);
  EXPECT_EQ(env.nEffects, 7);
  EXPECT_EQ(env.nScrEffects, 3);
  EXPECT_EQ(env.nAnimeSets, 1);
  // The load may change only the counts in the settings. This switch has to come through with the
  // value it had before.
  EXPECT_EQ(env.bKeepMarkedFlows, m_env.bKeepMarkedFlows);
  // One inner list per sword type, holding the duration of each of its frames: a single type with
  // two frames lasting 1 and 4.
  EXPECT_EQ(env.vecSwordFrames, (std::vector<std::vector<std::int32_t>>{{1, 4}}));
  EXPECT_EQ(CharaBitmapCount(), 3);
  EXPECT_EQ(EffectRecordCount(), 7);
}

// Record 0 is "none" and the play reads it for every character's animation
// set and every stage without music: a file of count 0 still gives it.
TEST_F(DatabaseFileTest, AnEmptyListIsGivenItsDefaultRecordZero) {
  cDatabase db;
  // A fold over the comma operator, so one call empties lists of ten different record types.
  const auto clear = [](auto&... lists) { (lists.clear(), ...); };
  clear(db.vecAnimeSets, db.vecAnimes, db.vecBmpCharaExcs, db.vecSwordTypes, db.vecEffects, db.vecCharaEffects,
        db.vecScrEffects, db.vecPictures, db.vecSounds, db.vecBgms);
  WriteDatabaseFiles(db);
  std::string err;
  ASSERT_TRUE(LoadCapturing(err)) << err;
  const cDatabase& loaded = g_Database;
  const std::size_t sizes[] = {loaded.vecAnimeSets.size(),  loaded.vecAnimes.size(),   loaded.vecBmpCharaExcs.size(),
                               loaded.vecSwordTypes.size(), loaded.vecEffects.size(),  loaded.vecCharaEffects.size(),
                               loaded.vecScrEffects.size(), loaded.vecPictures.size(), loaded.vecSounds.size(),
                               loaded.vecBgms.size()};
  // Just record 0 is supplied, so lists that have two records in a new database end up with one
  // here.
  for (std::size_t i = 0; i < std::size(sizes); ++i) EXPECT_EQ(sizes[i], 1u) << "file " << i;
  ASSERT_EQ(loaded.vecAnimes.size(), 1u);
  EXPECT_EQ(loaded.vecAnimes[0].strName, "なし");
  ASSERT_EQ(loaded.vecCharaEffects.size(), 1u);
  // The supplied record has kind 1 at first, so the reset of record 0 has to run after the empty
  // list was filled.
  EXPECT_EQ(loaded.vecCharaEffects[0].nKind, 0);
}

// Breaks one file of a sound set; the load must fail naming that file and
// leave the live database and the validators' counts as they were.
struct Breakage {
  // More than a label: the test compares it with "missing" to decide between deleting the file and
  // writing it, so renaming that entry changes what is tested.
  const char* what;
  // The number of the file, as taken by DatabaseFilePath.
  int file;
  // Receives the intact bytes and returns the broken ones. "missing" and "empty" both return
  // nothing and are told apart by `what`.
  std::string (*edit)(const std::string& bytes);
};

// The edits rely on the head of each file: bytes 0 to 3 are the version, 4 to 7 the record count
// and 8 to 11 the field count of the first record. "newer" thus replaces the first four bytes, the
// two bad counts the next four, and "too many fields" the four after those.
const Breakage kBreakages[] = {
    {"missing", 4, [](const std::string&) { return std::string(); }},
    {"empty", 0, [](const std::string&) { return std::string(); }},
    {"version only", 2, [](const std::string& b) { return b.substr(0, 4); }},
    {"cut in a record", 1, [](const std::string& b) { return b.substr(0, b.size() - 3); }},
    {"cut in a sub-list", 3, [](const std::string& b) { return b.substr(0, b.size() - 20); }},
    {"newer", 9, [](const std::string& b) { return Bytes().I32(816).s + b.substr(4); }},
    {"huge count", 7, [](const std::string& b) { return b.substr(0, 4) + Bytes().I32(0x7FFFFFFF).s + b.substr(8); }},
    {"negative count", 8, [](const std::string& b) { return b.substr(0, 4) + Bytes().I32(-1).s + b.substr(8); }},
    {"too many fields", 5, [](const std::string& b) { return b.substr(0, 8) + Bytes().I32(3).s + b.substr(12); }},
};

TEST_F(DatabaseFileTest, ABrokenOrNewerFileFailsWithTheLiveDatabaseUnchanged) {
  cDatabase sample = MakeSampleDatabase();
  WriteDatabaseFiles(sample);
  std::string err;
  ASSERT_TRUE(LoadCapturing(err)) << err;
  // This name is in no file, so a load that replaced the picture list before failing would lose it
  // and change the bytes compared below.
  g_Database.vecPictures[1].strName = "live";
  const std::string live = ListBytes(g_Database);
  const FlowDataSettings env = FlowDataEnv();
  for (const Breakage& b : kBreakages) {
    SCOPED_TRACE(b.what);
    const std::string native = ToNativePath(DatabaseFilePath(b.file));
    const std::string good = ReadText(native);
    const std::string bad = b.edit(good);
    if (bad.empty() && std::string(b.what) == "missing")
      ASSERT_TRUE(DeleteFileA(DatabaseFilePath(b.file)));
    else
      WriteText(native, bad);
    EXPECT_FALSE(LoadCapturing(err));
    // The 14 characters cut off are "data\\database\\", which leaves the bare file name, such as
    // "AnimeSet.dat". The message has to contain at least that much.
    EXPECT_NE(err.find(DatabaseFilePath(b.file).substr(14)), std::string::npos) << err;
    // A failure may occur after several files have been read correctly. None of their records may
    // have reached the live database by then.
    EXPECT_EQ(ListBytes(g_Database), live);
    EXPECT_EQ(FlowDataEnv().nEffects, env.nEffects);
    EXPECT_EQ(FlowDataEnv().vecSwordFrames, env.vecSwordFrames);
    // The intact bytes go back, which also recreates the deleted file, so each entry is tested
    // with exactly one bad file.
    WriteText(native, good);
  }
}

TEST_F(DatabaseFileTest, AFileNewerThanThePlayerSaysSo) {
  cDatabase db;
  WriteDatabaseFiles(db);
  // Apart from its version the file is well formed, a list of zero records, so nothing but the
  // version can be the cause of the failure.
  WriteText(ToNativePath(DatabaseFilePath(0)), Bytes().I32(816).I32(0).s);
  std::string err;
  EXPECT_FALSE(LoadCapturing(err));
  EXPECT_NE(err.find("AnimeSet.dat"), std::string::npos) << err;
  EXPECT_NE(err.find(reinterpret_cast<const char*>(u8"ソフトより上位のバージョン")), std::string::npos) << err;
}

// A list of one record read with its list reader; true when the reader
// took all of the bytes.
template <class T>
bool ReadAllList(bool (*reader)(std::vector<T>&, DataFile&), std::vector<T>& list, const std::string& record,
                 std::int32_t version) {
  // The 1 in front is the list's record count. The bytes contain no version, so it is handed to
  // the data file separately, and the readers choose the old layout by it.
  DataFile f = DataFile::ForReading(Bytes().I32(1).s + record, version);
  // Checking that nothing remains catches a layout with too few fields, which would otherwise
  // succeed and leave the rest to be misread as the next record.
  return reader(list, f) && !f.IsBroken() && f.Remaining() == 0;
}

// The records of older files, written by hand.
TEST(DatabaseOldRecords, AnimationSetsOlderThan128GainTheFlyingAnimations) {
  // 118: no third offset; an animation is 3 fields, a name, frames.
  Bytes b;
  // Two fields, the offsets 5 and 6, then one string. The third offset is absent, so it must come
  // out as 0 and not as the 99 set beforehand.
  b.I32(2).I32(5).I32(6).I32(1).Str("set");
  b.I32(3);
  // Each animation is the field count 3 with a short, a byte and a short, then one string and a
  // frame count of 0.
  for (const char* name : {"a", "b", "c"}) b.I32(3).I16(0).I8(1).I16(0).I32(1).Str(name).I32(0);
  std::vector<cAnimeSet> sets(1);
  sets[0].nPicOffsetC = 99;  // a list is read into fresh records
  ASSERT_TRUE(ReadAllList(LoadAnimeSets, sets, b.s, 118));
  const cAnimeSet& set = sets.at(0);
  EXPECT_EQ(set.nPicOffsetA, 5);
  EXPECT_EQ(set.nPicOffsetC, 0);
  ASSERT_EQ(set.vecAnimations.size(), 4u);
  EXPECT_EQ(set.vecAnimations[0].strName, "a");
  EXPECT_EQ(set.vecAnimations[1].strName, "b");
  // Three animations go in and four come out: "a" and "b" stay, and the name "c" gives way to the
  // first flying animation.
  EXPECT_EQ(set.vecAnimations[2].strName, "飛行");
  EXPECT_EQ(set.vecAnimations[3].strName, "飛行移動");
  // The frame list is still as empty as the one read for "c", whereas the fourth animation is
  // newly made and has its one default frame.
  EXPECT_TRUE(set.vecAnimations[2].vecFrames.empty());
  EXPECT_EQ(set.vecAnimations[3].vecFrames.size(), 1u);  // a new animation

  Bytes six;
  // Version 200 stores three offsets and already has its own flying animations. Nothing may be
  // added or renamed, so all six keep the name "x".
  six.I32(3).I32(4).I32(8).I32(0).I32(1).Str("");
  six.I32(6);
  for (int i = 0; i < 6; ++i) six.I32(3).I16(0).I8(1).I16(0).I32(1).Str("x").I32(0);
  cAnimeSet kept;
  ASSERT_TRUE(ReadAll(kept, six.s, 200));
  EXPECT_EQ(kept.vecAnimations.size(), 6u);
  EXPECT_EQ(kept.vecAnimations[3].strName, "x");
}

TEST(DatabaseOldRecords, AnimationsBefore55HaveNoExtraValues) {
  std::vector<cAnime> animes(1);
  animes[0].nExtra1 = 5;
  animes[0].byExtraFlag = 0;
  // The record has no fields at all, one string and no frames. The extra values must then be those
  // of a fresh record, 0, 1 and 0, not the 5 and 0 left in the list.
  ASSERT_TRUE(ReadAllList(LoadAnimes, animes, Bytes().I32(0).I32(1).Str("run").I32(0).s, 54));
  const cAnime& anime = animes.at(0);
  EXPECT_EQ(anime.nExtra1, 0);
  EXPECT_EQ(anime.byExtraFlag, 1);
  EXPECT_EQ(anime.nExtra2, 0);
  EXPECT_EQ(anime.strName, "run");
  EXPECT_TRUE(anime.vecFrames.empty());
}

TEST(DatabaseOldRecords, FieldsAnOldFileLacksKeepTheReadingDefaults) {
  std::vector<cBgmDef> bgms(2);
  bgms[0].nVolume = 5;
  // Version 813 stores a single field, the 7 for `nExtra`. The volume is absent and has to be the
  // default 100, not the 5 of the old entry, and the list shrinks from two records to the one in
  // the file.
  ASSERT_TRUE(ReadAllList(LoadBgms, bgms, Bytes().I32(1).I32(7).I32(2).Str("m").Str("a.mid").s, 813));
  ASSERT_EQ(bgms.size(), 1u);
  const cBgmDef& bgm = bgms[0];
  EXPECT_EQ(bgm.nVolume, 100);
  EXPECT_EQ(bgm.nExtra, 7);
  EXPECT_EQ(bgm.strFile, "a.mid");

  // 137: a sword frame is eight fields, without the mirror flags.
  std::vector<cSwordTypeDef> swords(1);
  // Both flags are set to the opposite of their defaults, so the checks below fail if the old
  // frame is reused for reading.
  swords[0].vecFrames[0].bMirrorX = 0;
  swords[0].vecFrames[0].bMirrorY = 1;
  // clang-format off
  const std::string sword =
      Bytes().I32(0).I32(3).Str("s").Str("").Str("").I32(1)
          .I32(8).I32(1).I32(2).I32(3).I32(4).I32(5).I32(6).I32(7).I32(8).I32(0).s;
  // clang-format on
  ASSERT_TRUE(ReadAllList(LoadSwordTypes, swords, sword, 137));
  ASSERT_EQ(swords.at(0).vecFrames.size(), 1u);
  const cSwordFrame& frame = swords[0].vecFrames[0];
  EXPECT_EQ(frame.bMirrorX, 1);
  EXPECT_EQ(frame.bMirrorY, 0);
  // The frame's fields are numbered 1 to 8 in file order, so a value names its position: the
  // placement is the third field and the duration the eighth.
  EXPECT_EQ(frame.nPlacement, 3);
  EXPECT_EQ(frame.nDuration, 8);

  // 171: a dedicated bitmap without the cell fields.
  std::vector<cBmpCharaExcDef> bmps(1);
  // Again a value that must not survive: without the cell fields the record falls back to 2 blocks
  // and small cells.
  bmps[0].nCellBlocks = 9;
  ASSERT_TRUE(ReadAllList(LoadBmpCharaExcs, bmps, Bytes().I32(1).I32(4).I32(2).Str("n").Str("f.bmp").s, 171));
  const cBmpCharaExcDef& bmp = bmps.at(0);
  EXPECT_EQ(bmp.nCellBlocks, 2);
  EXPECT_EQ(bmp.bBigCells, 0);

  // 150: an effect without the unused integer.
  cEffectDef effect;
  // clang-format off
  ASSERT_TRUE(ReadAll(effect, Bytes().I32(3).I32(16).I32(24).I32(1).I32(2).Str("e").Str("").I32(2)
                                  .I32(2).I32(3).I32(4).I32(0)
                                  .I32(2).I32(5).I32(0).I32(0).s,
                      150));
  // clang-format on
  EXPECT_EQ(effect.nWidth, 16);
  EXPECT_EQ(effect.nHeight, 24);
  ASSERT_EQ(effect.vecFrames.size(), 2u);
  // Each frame is a field count of 2, two values and a string count of 0. The first value is the
  // picture, 3 in the first frame and 5 in the second.
  EXPECT_EQ(effect.vecFrames[1].nPicture, 5);
}

TEST(DatabaseOldRecords, TheUnusedIntegerOfFilesBefore153ReadsAsZero) {
  // The same bytes are read as version 152 and as 153. The integer 7 is there both times and has
  // to be consumed both times, or the strings after it would be misread; only from 153 on is its
  // value kept.
  const std::string picture = Bytes().I32(1).I32(7).I32(2).Str("p").Str("p.png").s;
  for (const auto& [version, want] : {std::pair{152, 0}, std::pair{153, 7}}) {
    cPictureDef p;
    ASSERT_TRUE(ReadAll(p, picture, version));
    EXPECT_EQ(p.nExtra, want) << version;
    cSoundDef s;
    ASSERT_TRUE(ReadAll(s, picture, version));
    EXPECT_EQ(s.nExtra, want) << version;
  }
  cSwordTypeDef sword;
  // Sword types follow the same rule: the 7 is read past and the member stays 0.
  ASSERT_TRUE(ReadAll(sword, Bytes().I32(1).I32(7).I32(3).Str("s").Str("").Str("").I32(0).s, 152));
  EXPECT_EQ(sword.nExtra, 0);
  EXPECT_TRUE(sword.vecFrames.empty());
}

// Effect parameters of files of 510 or older that take the kind's default.
struct OldEffectCase {
  bool bChara;
  std::int32_t nVersion;
  std::int32_t nKind;
  // The index in `anParams` of the one parameter that may change; the other four must keep the 77
  // they are read with.
  int nParam;
  std::int32_t nWant;
};

TEST(DatabaseOldRecords, OldEffectParametersTakeTheKindsDefault) {
  // The limit lies between 510 and 511. At 510 or below the listed kinds have one parameter
  // replaced, for example character effect 10, parameter 3, which becomes 2. A want of 77 means
  // that nothing is replaced, either because the file is newer or because the kind is not
  // affected.
  const OldEffectCase cases[] = {{true, 400, 10, 3, 2},  {true, 510, 4, 4, 2},   {true, 510, 5, 4, 2},
                                 {true, 511, 10, 3, 77}, {true, 815, 4, 4, 77},  {true, 400, 6, 4, 77},
                                 {false, 510, 6, 4, 8},  {false, 300, 7, 4, 10}, {false, 510, 10, 3, 8},
                                 {false, 511, 7, 4, 77}, {false, 400, 4, 4, 77}};
  for (const OldEffectCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bChara << " v" << c.nVersion << " kind " << c.nKind);
    Bytes b;
    // The field count is 2 although six integers follow, as the five parameters are registered as
    // one field.
    b.I32(2).I32(c.nKind);
    for (int i = 0; i < 5; ++i) b.I32(77);
    b.I32(1).Str("fx");
    cCharaEffectDef chara;
    cScrEffectDef scr;
    // The checks go through the base both record types share. One side needs the cast, since the
    // two derived types have no common type of their own for the conditional.
    EffectKindDef& def = c.bChara ? static_cast<EffectKindDef&>(chara) : scr;
    ASSERT_TRUE(c.bChara ? ReadAll(chara, b.s, c.nVersion) : ReadAll(scr, b.s, c.nVersion));
    for (int p = 0; p < 5; ++p) EXPECT_EQ(def.anParams[p], p == c.nParam ? c.nWant : 77) << p;
  }
  // The values above are the parameter table's defaults.
  EXPECT_EQ(CharaEffectParam(10, 3).nDefault, 2);
  EXPECT_EQ(ScrEffectParam(7, 4).nDefault, 10);
}

TEST(DatabaseOldRecords, EffectParametersAreOneFieldOfFive) {
  cCharaEffectDef def;
  def.RegisterCurrent();
  ASSERT_EQ(def.FieldDescs().size(), 2u);
  // One descriptor covers all five parameters. Registering them singly would raise the field count
  // from 2 to 6 and no longer fit existing files.
  EXPECT_EQ(def.FieldDescs()[1].count, 5);
}

// Step tables built from a small database.
TEST(DatabaseStepTables, AnimationsBecomeStepLists) {
  cDatabase db;
  db.vecAnimes.resize(2);
  db.vecAnimes[0].vecFrames.assign(3, cAnimeFrame());
  db.vecAnimes[0].vecFrames[1].nPicture = 4;
  cAnime& anime = db.vecAnimes[1];
  anime.vecFrames.assign(3, cAnimeFrame());
  for (int i = 0; i < 3; ++i) {
    anime.vecFrames[static_cast<std::size_t>(i)].nPicture = 10 + i;
    anime.vecFrames[static_cast<std::size_t>(i)].nDuration = 5;
  }
  anime.vecFrames[1].bHold = 1;
  // Larger than needed, so the build has to shrink the table to the two animations as well as fill
  // it.
  std::vector<AnimeStepList> table(7);
  BuildAnimeFrameTable(table, db);
  ASSERT_EQ(table.size(), 2u);
  // Record 0 is treated apart: its steps take the picture of each frame, but the second number is
  // 0 and the third 1 throughout, and the closing entry begins with -2.
  EXPECT_EQ(table[0], (AnimeStepList{{0, 0, 1}, {4, 0, 1}, {0, 0, 1}, {-2, 0, 1}}));
  // The second number is six times the frame's duration, so 5 gives 30, and it does not add up
  // from step to step. The hold on frame 1 sets the third number from that step on, 0, 1, 1, and
  // the closing entry begins with -4.
  EXPECT_EQ(table[1], (AnimeStepList{{10, 30, 0}, {11, 30, 1}, {12, 30, 1}, {-4, 0, 0}}));
}

TEST(DatabaseStepTables, EffectsBecomeStepListsWithoutHolds) {
  cDatabase db;
  db.vecEffects[0].vecFrames.assign(2, cEffectFrame());
  db.vecEffects[1].vecFrames.assign(2, cEffectFrame());
  db.vecEffects[1].vecFrames[0] = cEffectFrame();
  db.vecEffects[1].vecFrames[1].nPicture = 3;
  db.vecEffects[1].vecFrames[1].nDuration = 2;
  std::vector<AnimeStepList> table;
  BuildEffectFrameTable(table, db);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0], (AnimeStepList{{0, 0, 1}, {0, 0, 1}, {-2, 0, 1}}));
  // The same factor of six: the default frame gives 6 and a duration of 2 gives 12. Effect frames
  // have no hold, so the third number stays 0 in this list.
  EXPECT_EQ(table[1], (AnimeStepList{{0, 6, 0}, {3, 12, 0}, {-4, 0, 0}}));
  // With no effects left, the two lists built before must go, as a kept one would describe an
  // effect that no longer exists.
  db.vecEffects.clear();
  BuildEffectFrameTable(table, db);
  EXPECT_TRUE(table.empty());
}

// A stand-in step: notes what it was prepared from.
struct FakeStep {
  // The -1 in both members marks a step on which Prepare was never called, as the expected values
  // start at 0.
  std::int32_t nIndex = -1;
  std::int32_t bReversed = -1;
  void Prepare(std::int32_t index, std::int32_t reversed) {
    nIndex = index;
    bReversed = reversed;
  }
};

TEST(DatabaseStepTables, EffectStepsArePreparedBothWaysFromTheReversedCopies) {
  cDatabase db;
  db.vecScrEffects.resize(3);
  db.vecScrEffects[2].nKind = 9;
  db.vecScrEffects[2].anParams[1] = 40;
  // The reversed lists are empty until this call, so it comes before the steps are built. It
  // copies kinds and parameters unchanged; nothing is turned round at this point.
  db.MakeReversedCopies();
  ASSERT_EQ(db.vecScrEffectsReversed.size(), 3u);
  EXPECT_EQ(db.vecScrEffectsReversed[2].nKind, 9);
  EXPECT_EQ(db.vecScrEffectsReversed[2].anParams[1], 40);
  EXPECT_EQ(db.vecCharaEffectsReversed.size(), 2u);
  // The copies are the preparation's own: editing one leaves the list.
  db.vecScrEffectsReversed[2].anParams[1] = 0;
  EXPECT_EQ(db.vecScrEffects[2].anParams[1], 40);

  // One list starts too long and the other empty, so the build has to bring both to the number of
  // effects.
  std::vector<FakeStep> forward(5), reversed;
  BuildScrEffectParams(forward, reversed, db);
  ASSERT_EQ(forward.size(), 3u);
  ASSERT_EQ(reversed.size(), 3u);
  for (std::int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(forward[static_cast<std::size_t>(i)].nIndex, i);
    // The forward steps are prepared with 0 and the reversed ones with 1, both under the same
    // index, so one effect number finds its step in either list.
    EXPECT_EQ(forward[static_cast<std::size_t>(i)].bReversed, 0);
    EXPECT_EQ(reversed[static_cast<std::size_t>(i)].nIndex, i);
    EXPECT_EQ(reversed[static_cast<std::size_t>(i)].bReversed, 1);
  }
  // The lists are used again with three entries in them and must shrink to the two character
  // effects.
  BuildCharaEffectParams(forward, reversed, db);
  EXPECT_EQ(forward.size(), 2u);
}

TEST(DatabaseResources, RecordsNameTheirFilesThroughTheGameFolderRule) {
  cBgmDef bgm;
  // The name climbs out of the game folder. Records must hand their names to the same check as any
  // other resource, so no path is given.
  bgm.strFile = "..\\..\\home.ogg";
  std::string path;
  EXPECT_FALSE(bgm.FileGamePath(path));
}

TEST(DatabaseResources, CellGeometryNeverDividesByZero) {
  cBmpCharaExcDef bmp;
  std::int32_t x = 0, y = 0;
  bmp.CellPosition(17, x, y);
  // A small cell is 32 dots wide with 16 to a row, so cell 17 is column 1 of row 1.
  EXPECT_EQ(std::pair(x, y), std::pair(32, 32));
  bmp.bBigCells = 1;
  bmp.nCellBlocks = 4;  // four cells of 128 dots a row
  // Four 128-dot cells fill a row, so cell 5 is again column 1 of row 1, now at 128.
  bmp.CellPosition(5, x, y);
  EXPECT_EQ(std::pair(x, y), std::pair(128, 128));
  // The block count comes from a file and may be anything. With 16 blocks of 32 dots to a row, 17
  // blocks would give 16 / 17 = 0 cells in integer division, and 1 << 30 blocks no longer fit 32
  // bits once turned into dots.
  for (std::int32_t blocks : {0, -3, 17, 1 << 30}) {
    bmp.nCellBlocks = blocks;
    EXPECT_GE(bmp.CellsPerRow(), 1) << blocks;
    // The position is not checked; the call only has to return, since it would divide by the cells
    // per row.
    bmp.CellPosition(3, x, y);
  }
}

}  // namespace
