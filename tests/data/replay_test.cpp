// Replay logs (recording, playback, reset), replay files (round trip, old
// versions, refused files), replay file names and the save hot keys.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/text_util.h"
#include "data/replay.h"
#include "platform/win/file_system.h"
#include "platform/win/message_box.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/record_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

using Words = std::vector<std::uint16_t>;
using Runs = std::vector<std::int32_t>;

// Copies the bytes of v as they lie in memory, so the text is little-endian because the machine
// is. Le32(172), for example, gives AC 00 00 00. Tests compare it with file bytes and splice it
// into them.
std::string Le32(std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// Plays a log to its end: the frames delivered, and the answer after them.
std::vector<tReplayWords> PlayAll(cReplay& log, std::size_t limit = 100000) {
  // The log is taken by reference, so playing moves its cursors and a second call gives just what
  // is left. The limit turns a log that never ends into a failed comparison instead of an endless
  // loop. The scripted test stays below it: 2000 holds of at most 40 frames and 286 single frames
  // make at most 80286.
  std::vector<tReplayWords> out;
  tReplayWords w{};
  while (out.size() < limit && log.Play(w) == 0) out.push_back(w);
  return out;
}

// Fills the four lists directly instead of through Record, so tests can also build logs that
// recording does not produce, such as runs of 0 or lists of unequal length. Word i of a stream is
// held for run i frames. The seed and cursors keep their defaults.
cReplay MakeLog(Words dir, Runs dirRuns, Words button, Runs buttonRuns) {
  cReplay r;
  r.vDirWord = std::move(dir);
  r.vDirRun = std::move(dirRuns);
  r.vButtonWord = std::move(button);
  r.vButtonRun = std::move(buttonRuns);
  return r;
}

// --- recording and playback ---

TEST(ReplayLog, HoldingRightThenReleasingCodesTwoDirectionRunsAndOneButtonRun) {
  // The two streams are coded apart. The direction changes after 300 frames and starts a second
  // run, while the button word stays 0 and its one run spans 300 + 5 = 305 frames.
  cReplay r;
  for (int i = 0; i < 300; ++i) r.Record({2, 0});
  for (int i = 0; i < 5; ++i) r.Record({0, 0});
  EXPECT_EQ(r.vDirWord, (Words{2, 0}));
  EXPECT_EQ(r.vDirRun, (Runs{300, 5}));
  EXPECT_EQ(r.vButtonWord, (Words{0}));
  EXPECT_EQ(r.vButtonRun, (Runs{305}));
}

TEST(ReplayLog, ScriptedInputDecodesBackToTheSameFramesThenEnds) {
  // Changes on single frames, long holds and streams changing apart.
  std::vector<tReplayWords> script;
  // A fixed start value gives the same script on each run, so a failure can be repeated. The
  // arithmetic is unsigned, where overflow wraps by definition.
  std::uint32_t state = 12345;
  for (int i = 0; i < 2000; ++i) {
    state = state * 1103515245u + 12345u;
    const int hold = 1 + static_cast<int>((state >> 16) % 40);
    // The direction is kept to 0..15. The button mask is 0 on every third step, which leaves the
    // buttons at 0 while the direction may change, so the streams change at different frames.
    const tReplayWords w{static_cast<std::uint16_t>((state >> 8) & 0xF),
                         static_cast<std::uint16_t>((state >> 20) & (i % 3 ? 0xFF : 0x0))};
    for (int k = 0; k < hold; ++k) script.push_back(w);
    // One extra frame that differs from the hold before it in the lowest button bit alone, so the
    // button stream changes while the direction run goes on.
    if (i % 7 == 0) script.push_back({w[0], static_cast<std::uint16_t>(w[1] ^ 1)});
  }
  cReplay r;
  for (const tReplayWords& w : script) r.Record(w);

  // The invariants of a recorded log.
  ASSERT_EQ(r.vDirWord.size(), r.vDirRun.size());
  ASSERT_EQ(r.vButtonWord.size(), r.vButtonRun.size());
  // An unchanged word lengthens its run instead of starting a new one, so neighbours differ. The
  // one exception is a run that has reached the INT32_MAX limit, which this script does not come
  // near.
  for (std::size_t i = 1; i < r.vDirWord.size(); ++i) EXPECT_NE(r.vDirWord[i], r.vDirWord[i - 1]);
  for (std::size_t i = 1; i < r.vButtonWord.size(); ++i) EXPECT_NE(r.vButtonWord[i], r.vButtonWord[i - 1]);

  EXPECT_EQ(PlayAll(r), script);
  // Filled with a value other than 0, so that a Play which clears or overwrites the words at the
  // end of the log would show.
  tReplayWords untouched{7, 7};
  EXPECT_EQ(r.Play(untouched), 1);
  EXPECT_EQ(untouched, (tReplayWords{7, 7}));
}

TEST(ReplayLog, ARunAtTheInt32LimitGoesOnAsANewRunOfTheSameWord) {
  // Starts one frame below the limit in both streams, since getting there by recording would take
  // over two billion calls.
  cReplay r = MakeLog({5}, {INT32_MAX - 1}, {0}, {INT32_MAX - 1});
  r.Record({5, 0});
  EXPECT_EQ(r.vDirRun, (Runs{INT32_MAX}));
  r.Record({5, 0});
  r.Record({5, 0});
  // The first Record fills the run to INT32_MAX, the second opens a new run of 1 and the third
  // makes it 2. The word is repeated, so playback goes on with the same input across the border.
  EXPECT_EQ(r.vDirWord, (Words{5, 5}));
  EXPECT_EQ(r.vDirRun, (Runs{INT32_MAX, 2}));
  EXPECT_EQ(r.vButtonRun, (Runs{INT32_MAX, 2}));
}

struct PlayCase {
  const char* what;
  cReplay log;
  std::vector<tReplayWords> frames;
};

TEST(ReplayLog, PlaybackOfHandMadeLogs) {
  // Playback ends as soon as either stream has no frame left. In the second case direction 1 lasts
  // 3 frames, so button 4 plays for two of its 5. In the third, the runs 0 and -5 count as one
  // frame each and the run of 2 as two, which makes four frames.
  const std::vector<PlayCase> cases = {
      {"empty", MakeLog({}, {}, {}, {}), {}},
      {"the shorter stream ends it", MakeLog({1}, {3}, {0, 4}, {1, 5}), {{1, 0}, {1, 4}, {1, 4}}},
      {"a run of 0 or less lasts one frame",
       MakeLog({1, 2, 3}, {0, -5, 2}, {9}, {9}),
       {{1, 9}, {2, 9}, {3, 9}, {3, 9}}},
      {"a run list shorter than its words ends there", MakeLog({1, 2}, {2}, {0}, {10}), {{1, 0}, {1, 0}}},
      {"an empty run list ends at once", MakeLog({1}, {}, {0}, {4}), {}},
  };
  // Each case is copied, because playing moves the cursors inside the log and the table is const.
  for (PlayCase c : cases) EXPECT_EQ(PlayAll(c.log), c.frames) << c.what;
}

TEST(ReplayLog, CopyKeepsTheTargetsCursorsAndResetEmptiesEverything) {
  cReplay source = MakeLog({1, 2}, {2, 2}, {0}, {4});
  source.nRandSeed = 99;
  cReplay target = MakeLog({7}, {1}, {7}, {1});
  // The target stands on its second word with one frame of it already played. This state has to
  // outlive the copy.
  target.nDirPos = 1;
  target.nDirRunCt = 1;
  target.CopyFrom(source);
  EXPECT_EQ(target.nRandSeed, 99);
  EXPECT_EQ(target.vDirWord, source.vDirWord);
  EXPECT_EQ(target.nDirPos, 1);
  // Position 1 of the copied list is word 2 with a run of 2. One frame counts as played, so a
  // single frame is left, although the copied log holds four.
  EXPECT_EQ(PlayAll(target), (std::vector<tReplayWords>{{2, 0}}));

  target.Reset();
  EXPECT_EQ(target.nRandSeed, 0);
  EXPECT_TRUE(target.vDirWord.empty() && target.vButtonWord.empty());
  EXPECT_TRUE(target.vDirRun.empty() && target.vButtonRun.empty());
  EXPECT_EQ(target.nDirPos + target.nButtonPos + target.nDirRunCt + target.nButtonRunCt, 0);
  tReplayWords w{};
  EXPECT_EQ(target.Play(w), 1);
}

TEST(ReplayLog, StageStartsTurnTheLogsOverAndNextStageMovesEmptyBoth) {
  // The test works on the global logs and progress records, so it keeps copies and puts them back
  // at the end. Its checks are EXPECT and not ASSERT, because an early return would skip that and
  // leak into later tests.
  const cReplay kept1 = g_Replay1, kept2 = g_Replay2;
  const cSaveData keptSave = g_SaveData, kept1Save = g_ReplaySave1, kept2Save = g_ReplaySave2;
  g_Replay1 = MakeLog({1}, {5}, {0}, {5});
  g_Replay1.nRandSeed = 11;
  g_ReplaySave1.nTotalScore = 100;
  g_SaveData.nTotalScore = 200;
  // The current log and its progress move to the second pair, and the first log is emptied and
  // given the new seed. The old g_ReplaySave1 has to move on before g_SaveData replaces it. In the
  // other order both records would hold 200 instead of 100 and 200.
  TurnOverReplayLogs(-3);
  EXPECT_EQ(g_Replay2.vDirRun, (Runs{5}));
  EXPECT_EQ(g_Replay2.nRandSeed, 11);
  EXPECT_TRUE(g_Replay1.IsEmpty());
  EXPECT_EQ(g_Replay1.nRandSeed, -3);
  EXPECT_EQ(g_ReplaySave2.nTotalScore, 100);
  EXPECT_EQ(g_ReplaySave1.nTotalScore, 200);

  // The second log still holds the run turned over above. With a frame in the first one too, the
  // reset has something to empty in both.
  g_Replay1.Record({4, 0});
  ResetReplayLogs();
  EXPECT_TRUE(g_Replay1.IsEmpty() && g_Replay2.IsEmpty());
  EXPECT_EQ(g_Replay2.nRandSeed, 0);
  g_Replay1 = kept1;
  g_Replay2 = kept2;
  g_SaveData = keptSave;
  g_ReplaySave1 = kept1Save;
  g_ReplaySave2 = kept2Save;
}

TEST(ReplayLog, RecordBytesAreTheSeedRecordAndFourLists) {
  // The seed stands in the middle of three 32-bit values, 12 bytes in all. Then come direction
  // words, button words, direction runs and button runs, each list led by its 32-bit count. Words
  // take 16 bits and runs 32. The broken-file test below relies on the 12 bytes to find the first
  // count.
  cReplay r = MakeLog({2, 0}, {300, 5}, {1}, {305});
  r.nRandSeed = -7;
  // clang-format off
  const std::string expected = Bytes()
                                   .I32(1).I32(-7).I32(0)
                                   .I32(2).I16(2).I16(0)
                                   .I32(1).I16(1)
                                   .I32(2).I32(300).I32(5)
                                   .I32(1).I32(305)
                                   .s;
  // clang-format on
  EXPECT_EQ(Written(r), expected);
}

// --- replay files ---

cStage MakeStage() {
  // Gives palettes, placed objects, layers and texts at least one entry. The round trip can then
  // show which lists come back in the stage alone and which in the snapshot too.
  cStage s;
  s.nWidth = 30;
  s.nHeight = 20;
  s.nHitLevel = 12;
  s.vecRankFlags = {1, 0, 1, 0, 1};
  s.vecPaletteBlocks.push_back(MakeBlockDef("wall", 3));
  s.vecPaletteCharas.push_back(MakeCharaDef("enemy"));
  s.vecPaletteItems.push_back(MakeItemDef("coin"));
  cBlockData floor = MakeBlockDef("floor", 2);
  floor.nColumn = 2;
  s.vecBlocks.push_back(floor);
  s.vecCharas.push_back(MakeCharaDef("hero", 0));
  cBgLayer sky;
  sky.strImage = "sky.bmp";
  s.vecBgLayers.push_back(sky);
  cTextRecord note;
  note.strText = "memo";
  s.vecTexts.push_back(note);
  return s;
}

class ReplayFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The writers follow this global, and some tests lower it to make old files. It is set here
    // and again in TearDown, so a test stopped by a failed ASSERT cannot pass an old version on to
    // the next one.
    g_nDataVersion = DATA_VERSION;
    SetAutomationAnswers({});
    ASSERT_TRUE(ReportOpen("Report_Game.txt"));
    ASSERT_TRUE(CreateDirectoryTree("user_data\\rec9"));
    stage = MakeStage();
    stage.Normalize();
    snapshot = stage;
    snapshot.nTimeLimit = 321;  // settings come from the snapshot
    // Both streams last 306 frames: 300 + 5 + 1 for the direction and 100 + 206 for the buttons.
    // The log thus ends in both at once and no recorded input is left unplayed.
    log = MakeLog({2, 0, 8}, {300, 5, 1}, {0, 1}, {100, 206});
    log.nRandSeed = 4242;
    progress.nTotalScore = 1234;
    progress.nLives = 3;
    progress.strStageName = "s01.";
    m_kept = g_ReplayPlayback;
  }
  void TearDown() override {
    g_nDataVersion = DATA_VERSION;
    g_ReplayPlayback = m_kept;
  }
  std::string Report() { return ReadText(folder.File("Report_Game.txt")); }
  // Old files are made with the writers set to the old version; the stage
  // then has no definitions (their old layouts are the stage tests' part).
  void UseOldLayoutStage() {
    // Only layers and texts are taken over into an empty stage. The snapshot is copied again
    // afterwards, so the time limit of 321 from SetUp is gone in these tests.
    const cStage full = MakeStage();
    stage = cStage();
    stage.vecBgLayers = full.vecBgLayers;
    stage.vecTexts = full.vecTexts;
    snapshot = stage;
  }
  // The loaded records, each starting from something else.
  struct Loaded {
    // The nines let a test tell a log that was left alone from one that was loaded or emptied.
    cReplay log = MakeLog({9}, {9}, {9}, {9});
    cStage stage;
    cStage snapshot;
    cSaveData progress;
  };
  int Load(Loaded& out, const char* path = "user_data\\rec9\\a.rec9_815") {
    return LoadReplayFile(out.log, path, out.stage, out.snapshot, out.progress);
  }

  // Relative paths such as user_data\rec9 lead into this folder, where File() finds the same files
  // for the tests. As the first member it is built before the records and destroyed after them.
  ScopedGameFolder folder;
  cStage stage;
  cStage snapshot;
  cReplay log;
  cSaveData progress;

 private:
  ReplayPlayback m_kept;
};

TEST_F(ReplayFiles, AFileRoundTripsByteForByteAndHoldsAStageBodyFirst) {
  const std::string stageBefore = Written(stage);
  ASSERT_EQ(SaveReplayFile(log, "user_data\\rec9\\a.rec9_815", stage, snapshot, progress), 1);
  EXPECT_EQ(Written(stage), stageBefore) << "saving must not change the stage in play";
  const std::string bytes = ReadText(folder.File("user_data/rec9/a.rec9_815"));

  // The stage part is written a second time into memory to learn its bytes and length. In the file
  // it follows the 4-byte version word. It ends with the trailer, while the file itself does not,
  // because the log and the progress come after it.
  DataFile part = DataFile::ForWriting("");
  stage.WriteReplayPart(part, snapshot);
  ASSERT_EQ(bytes.substr(0, 4), Le32(DATA_VERSION));
  EXPECT_EQ(bytes.substr(4, part.Bytes().size()), part.Bytes());
  EXPECT_EQ(part.Bytes().substr(part.Bytes().size() - 4), Le32(kStageTrailer));
  EXPECT_NE(bytes.substr(bytes.size() - 4), Le32(kStageTrailer));

  Loaded in;
  // A cursor left over from an earlier playback. Loading sets it back to 0, whereas CopyFrom
  // leaves the target's cursors alone.
  in.log.nDirPos = 2;
  ASSERT_EQ(Load(in), 1);
  EXPECT_EQ(in.log.nRandSeed, 4242);
  EXPECT_EQ(in.log.vButtonRun, log.vButtonRun);
  EXPECT_EQ(in.log.nDirPos, 0);
  // The loaded stage is a mixture: the time limit is the snapshot's 321, the placed block the
  // stage's own. The loaded snapshot keeps the settings and texts but has no blocks or palettes.
  EXPECT_EQ(in.stage.nTimeLimit, 321);
  EXPECT_EQ(in.stage.vecBlocks.size(), 1u);
  EXPECT_EQ(in.snapshot.nTimeLimit, 321);
  EXPECT_TRUE(in.snapshot.vecBlocks.empty() && in.snapshot.vecPaletteBlocks.empty());
  EXPECT_EQ(in.snapshot.vecTexts.size(), 1u);
  EXPECT_EQ(in.progress.nTotalScore, 1234);
  EXPECT_EQ(ReplayDataVersion(), DATA_VERSION);

  // Saving the loaded records again must give the same bytes. This finds a stored field that is
  // lost or changed on the way, even if no check above names it.
  ASSERT_EQ(SaveReplayFile(in.log, "user_data\\rec9\\b.rec9_815", in.stage, in.snapshot, in.progress), 1);
  EXPECT_EQ(ReadText(folder.File("user_data/rec9/b.rec9_815")), bytes);
}

TEST_F(ReplayFiles, RestartsAreBuiltFromMemoryEvenWhenTheFileIsGone) {
  ASSERT_EQ(SaveReplayFile(log, "user_data\\rec9\\a.rec9_815", stage, snapshot, progress), 1);
  Loaded in;
  ASSERT_EQ(Load(in), 1);
  ASSERT_TRUE(DeleteFileA("user_data\\rec9\\a.rec9_815"));
  // Playing to the end also leaves the cursors at the end, so the rebuild has to rewind the log as
  // well as undo the changes made below.
  const std::vector<tReplayWords> first = PlayAll(in.log);
  in.stage.vecBlocks.clear();
  in.stage.g_StageFileName = "kept";
  in.progress.nTotalScore = 1;

  ASSERT_EQ(RebuildReplayFromMemory(in.log, in.stage, in.progress), 1);
  EXPECT_EQ(PlayAll(in.log), first);
  EXPECT_EQ(in.stage.vecBlocks.size(), 1u);
  EXPECT_EQ(in.stage.g_StageFileName, "kept");
  EXPECT_EQ(in.progress.nTotalScore, 1234);
}

TEST_F(ReplayFiles, AVersion200FileReadsItsProgressAndKeepsItsVersion) {
  UseOldLayoutStage();
  g_nDataVersion = 200;
  ASSERT_EQ(SaveReplayFile(log, "user_data\\rec9\\old.rec9_200", stage, snapshot, progress), 1);
  // Set back before loading, so the 200 reported below can come from the file's version word and
  // not from the global.
  g_nDataVersion = DATA_VERSION;
  Loaded in;
  ASSERT_EQ(Load(in, "user_data\\rec9\\old.rec9_200"), 1);
  EXPECT_EQ(ReplayDataVersion(), 200);
  EXPECT_EQ(in.log.vDirWord, log.vDirWord);
  EXPECT_EQ(in.progress.nTotalScore, 1234);
  EXPECT_EQ(in.stage.vecTexts.at(0).strText, "memo");
}

TEST_F(ReplayFiles, AVersion172FileHasNoTrailerAndPlaysWithNewGameProgress) {
  UseOldLayoutStage();
  g_nDataVersion = 172;
  DataFile part = DataFile::ForWriting("");
  stage.WriteReplayPart(part, snapshot);
  std::string body = part.Bytes();
  body.resize(body.size() - 4);  // files before 173 end their stage without the trailer
  cSaveData stale;
  // These bytes follow the log in the file but must not be used. After loading, the score is a new
  // game's, neither this 999 nor the 555 left in memory.
  stale.nTotalScore = 999;
  // The log and the progress are written here while the version is still 172, so the whole file
  // has the old layout. The version must not be set back any earlier.
  const std::string file = Le32(172) + body + Written(log) + Written(stale);
  g_nDataVersion = DATA_VERSION;
  WriteText(folder.File("user_data/rec9/old.rec9_172"), file);

  Loaded in;
  in.progress.nTotalScore = 555;  // the previous game's
  ASSERT_EQ(Load(in, "user_data\\rec9\\old.rec9_172"), 1);
  EXPECT_EQ(ReplayDataVersion(), 172);
  EXPECT_EQ(in.log.vDirRun, log.vDirRun);
  EXPECT_EQ(in.progress.nTotalScore, cSaveData().nTotalScore);
  EXPECT_EQ(in.progress.nLives, cSaveData().nLives);

  // A restart keeps what the retry restore left in the progress.
  in.progress.nTotalScore = 77;
  ASSERT_EQ(RebuildReplayFromMemory(in.log, in.stage, in.progress), 1);
  EXPECT_EQ(in.progress.nTotalScore, 77);
}

TEST_F(ReplayFiles, BrokenOrNewerFilesFailWithEverythingUnchanged) {
  // A good file is loaded first, so that the failed loads have a playback in memory which they
  // must leave in place.
  ASSERT_EQ(SaveReplayFile(log, "user_data\\rec9\\good.rec9_815", stage, snapshot, progress), 1);
  Loaded first;
  ASSERT_EQ(Load(first, "user_data\\rec9\\good.rec9_815"), 1);
  const std::string good = ReadText(folder.File("user_data/rec9/good.rec9_815"));
  DataFile part = DataFile::ForWriting("");
  stage.WriteReplayPart(part, snapshot);
  // The log begins after the version word and the stage part. Its first word count lies 12 bytes
  // further on.
  const std::size_t logAt = 4 + part.Bytes().size();

  std::string huge = good;
  // Taken at its word, this count would ask for about 4 GB of 16-bit words, so it has to be
  // checked against the bytes that are left.
  huge.replace(logAt + 12, 4, Le32(0x7FFFFFFF));  // the direction word count
  std::string negative = good;
  negative.replace(logAt + 12, 4, Le32(-1));
  // The cut at logAt + 20 falls among the direction words: 12 bytes, a 4-byte count and two of the
  // three words. The newer case is a complete file with a raised version word, so the version
  // alone must refuse it.
  const struct {
    const char* what;
    std::string bytes;
    bool newer;
  } cases[] = {
      {"ends inside the log", good.substr(0, logAt + 20), false},
      {"ends inside the progress", good.substr(0, good.size() - 3), false},
      {"a word count beyond the file", huge, false},
      {"a negative word count", negative, false},
      {"ends inside the stage", good.substr(0, 40), false},
      {"newer", Le32(DATA_VERSION + 1) + good.substr(4), true},
  };
  for (const auto& c : cases) {
    WriteText(folder.File("user_data/rec9/bad.rec9_815"), c.bytes);
    Loaded in;
    in.progress.nTotalScore = 5;
    // Comparing the written bytes covers all that a stage stores, not just a few chosen fields.
    const std::string stageBefore = Written(in.stage);
    EXPECT_EQ(Load(in, "user_data\\rec9\\bad.rec9_815"), 0) << c.what;
    EXPECT_EQ(in.log.vDirWord, (Words{9})) << c.what;
    EXPECT_EQ(in.progress.nTotalScore, 5) << c.what;
    EXPECT_EQ(Written(in.stage), stageBefore) << c.what;
    // The playback kept for restarts still belongs to the last file that loaded.
    EXPECT_EQ(g_ReplayPlayback.strPath, "user_data\\rec9\\good.rec9_815") << c.what;
    EXPECT_EQ(Report().find("上位のバージョン") != std::string::npos, c.newer) << c.what;
    // Emptied after each case, so that the next search cannot find the message of an earlier one.
    WriteText(folder.File("Report_Game.txt"), "");
  }
  Loaded missing;
  EXPECT_EQ(Load(missing, "user_data\\rec9\\none.rec9_815"), 0);
  EXPECT_NE(Report().find("none.rec9_815"), std::string::npos);
}

TEST_F(ReplayFiles, AFailedSaveKeepsTheOldFile) {
  ASSERT_EQ(SaveReplayFile(log, "user_data\\rec9\\a.rec9_815", stage, snapshot, progress), 1);
  const std::string before = ReadText(folder.File("user_data/rec9/a.rec9_815"));
  // The folder does not exist, so the save answers 0, and the report names the path.
  EXPECT_EQ(SaveReplayFile(log, "user_data\\nowhere\\a.rec9_815", stage, snapshot, progress), 0);
  // A folder in the way of the file cannot be replaced.
  ASSERT_TRUE(CreateDirectoryTree("user_data\\rec9\\dir.rec9_815"));
  EXPECT_EQ(SaveReplayFile(log, "user_data\\rec9\\dir.rec9_815", stage, snapshot, progress), 0);
  EXPECT_EQ(ReadText(folder.File("user_data/rec9/a.rec9_815")), before);
  EXPECT_NE(Report().find("nowhere"), std::string::npos);
}

// --- file names ---

SaveTime FixedTime() {
  // Month, day, hour and minute have one digit each, which shows that names pad them to two. The
  // 59 seconds appear in no expected name.
  SaveTime t;
  t.wYear = 2013;
  t.wMonth = 7;
  t.wDay = 7;
  t.wHour = 9;
  t.wMinute = 5;
  t.wSecond = 59;
  return t;
}

class ReplayNames : public ::testing::Test {
 protected:
  void SetUp() override {
    g_nDataVersion = DATA_VERSION;
    SetLocalTimeForTesting(FixedTime);
    ASSERT_TRUE(CreateDirectoryTree("user_data\\rec9"));
  }
  void TearDown() override { SetLocalTimeForTesting(nullptr); }
  // ToAbsolutePath changes its argument in place, so the path is taken by value and the changed
  // copy returned.
  static std::string Absolute(std::string path) {
    ToAbsolutePath(path);
    return path;
  }
  ScopedGameFolder folder;
};

TEST_F(ReplayNames, NamesComeFromTheStageAndTheLocalTimeAndStayInTheFolder) {
  // clang-format off
  struct {
    // Link 1 with 7 and 2 adds _c007_2, the first number padded to three digits. In the fourth
    // case all up to the last backslash is dropped, each slash becomes an underscore and so does
    // the second of two dots: up/../x turns into up_.__x. The control character in the last case
    // becomes an underscore too.
    const char* stage;
    std::int32_t link1, link2, link3;
    const char* file;
  } const cases[] = {
      {"data\\stage\\s01.", 0, 0, 0, "s01__2013__07_07__09_05.rec9_815"},
      {"s01.lvl9", 0, 0, 0, "s01__2013__07_07__09_05.rec9_815"},
      {"Stage.", 1, 7, 2, "Stage_c007_2__2013__07_07__09_05.rec9_815"},
      {"..\\..\\up/../x.", 0, 0, 0, "up_.__x__2013__07_07__09_05.rec9_815"},
      {"a\x01" "b.", 0, 0, 0, "a_b__2013__07_07__09_05.rec9_815"},
  };
  // clang-format on
  for (const auto& c : cases) {
    cSaveData p;
    p.nLink1 = c.link1;
    p.nLink2 = c.link2;
    p.nLink3 = c.link3;
    std::string out;
    EXPECT_EQ(MakeReplayFileName(out, c.stage, p), 1);
    EXPECT_EQ(out, Absolute(std::string("user_data\\rec9\\") + c.file)) << c.stage;
  }
  // An empty stage name still answers 1 but empties the text, so a caller has to look at the name
  // and not just at the answer.
  std::string out = "old";
  EXPECT_EQ(MakeReplayFileName(out, "", cSaveData()), 1);
  EXPECT_EQ(out, "");
}

TEST_F(ReplayNames, AnExistingNameGivesTheFirstFreeNumberAnd999WhenAllAreTaken) {
  const std::string base = "user_data/rec9/s01__2013__07_07__09_05";
  WriteText(folder.File(base + ".rec9_815"), "x");
  std::string out;
  MakeReplayFileName(out, "s01.", cSaveData());
  EXPECT_EQ(out, Absolute("user_data\\rec9\\s01__2013__07_07__09_05 (2).rec9_815"));
  WriteText(folder.File(base + " (2).rec9_815"), "x");
  MakeReplayFileName(out, "s01.", cSaveData());
  EXPECT_EQ(out, Absolute("user_data\\rec9\\s01__2013__07_07__09_05 (3).rec9_815"));

  // Fills the numbers from 3 on; the plain name and (2) exist already. The search then stops at
  // 999 and returns that name although the file exists.
  for (int n = 3; n <= 999; ++n) WriteText(folder.File(base + " (" + std::to_string(n) + ").rec9_815"), "x");
  MakeReplayFileName(out, "s01.", cSaveData());
  EXPECT_EQ(out, Absolute("user_data\\rec9\\s01__2013__07_07__09_05 (999).rec9_815"));
}

}  // namespace
