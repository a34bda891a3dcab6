// The BGM manager over the three players: entry kinds, the forced and
// unforced restart, the choice of MIDI player and the fallbacks between
// players, and the main window's music requests per situation.
#include <gtest/gtest.h>

#include "core/error_box.h"
#include "core/process.h"
#include "data/database.h"
#include "data/system_data.h"
#include "platform/audio/audio_device.h"
#include "platform/win/message_queue.h"
#include "sound/bgm_manager.h"
#include "tests/sound/bgm_fixture.h"

namespace {

// Builds throwaway folders of library copies, points a manager at one of them, and drives it in a
// fixed order: SetLibraries, Init, SetEntry, Play, Release. Results are read from the state of the
// player expected to serve, or from samples pulled by hand out of the fake output, so no sound
// device is needed for most of it. The request tests do the same through the global manager, whose
// tables and settings they replace and put back. Boxes are recorded instead of shown, so a failing
// Init cannot block the run.
class NoBoxes final : public IFullScreenBoxes {
 public:
  bool InFullScreen() const override { return true; }
  int Show(const char* text, const char*, UINT) override {
    shown.emplace_back(text);
    return IDOK;
  }
  std::vector<std::string> shown;
};

// A tenth of a second at 44100, short enough for a test to pull the piece twice over and see
// whether it looped.
constexpr int kToneFrames = 4410;

// The fields start at -1, so a status call that writes nothing leaves a known value instead of
// garbage.
GgsPlayerState GgsState() {
  GgsPlayerStatus s{-1, -1, -1, -1, -1};
  GgsGetPlayerStatus(&s, sizeof s);
  return static_cast<GgsPlayerState>(s.state);
}

class BgmManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeMusicOutput::rate = 44100;
    std::filesystem::create_directories(game.File("bgm"));
    WriteText(game.File("bgm/tone.ogg"), ToneOgg(kToneFrames, 44100));
    WriteText(game.File("bgm/note.mid"), OneNoteSmf());
    // The two folders select the MIDI player: with voxOnly the GuruGuruSMF4 library cannot be
    // found, so MIDI falls to the own player.
    both = MakeLibraryFolder(game, "both", {{"Vox.so", "Vox.so"}, {"GuruGuruSMF4.so", "GuruGuruSMF4.so"}});
    voxOnly = MakeLibraryFolder(game, "vox", {{"Vox.so", "Vox.so"}});
    InstallFullScreenBoxes(&boxes);
  }
  void TearDown() override {
    bgm.Release();
    InstallFullScreenBoxes(nullptr);
    MSG msg;
    // PM_REMOVE takes each WM_CLOSE off the queue as it is counted, so a close posted in one test
    // is not charged to the next.
    int closes = 0;
    while (PeekMessageA(&msg, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE)) ++closes;
    EXPECT_EQ(closes, 0) << "no index went out of range";
  }
  int Init(const std::string& folder) {
    bgm.SetLibraries(folder, &FakeMusicOutput::Host());
    return bgm.Init(1, ogg, midi, kBgmEntryCount);
  }
  // The own player set has slots only while it serves.
  bool OwnMidiPlays() {
    if (bgm.UsesGgs()) return false;
    cMidiStream* player = bgm.Midi().Player(0);
    return player && player->State() == cMidiStream::kPlaying;
  }
  // Slot 0 is the one slot these tests ask Init for. It reads the remembered slot, not samples, so
  // tests that need silence also pull the output.
  bool OggPlays() { return bgm.Vox().CurrentSlot() == 0; }

  ScopedGameFolder game;
  std::string both, voxOnly;
  NoBoxes boxes;
  // Copies, because SetEntry writes into the very vectors handed to Init and the global tables
  // should keep their fixed names here. They stand before the manager so that they are destroyed
  // after it.
  std::vector<cBgmEntry> ogg = g_BgmOggEntries;
  std::vector<cBgmEntry> midi = g_BgmMidiEntries;
  cBgmManager bgm;
};

TEST_F(BgmManagerTest, TheEntryTablesStartWithTheFixedFileNames) {
  // Must hold a name for each index below kBgmEntryCount, in the order of the tables.
  const char* const names[] = {"Title", "WorldMap", "Challenge", "Option", "Stage"};
  for (int i = 0; i < kBgmEntryCount; ++i) {
    EXPECT_EQ(g_BgmOggEntries[i].path, std::string("bgm\\") + names[i] + ".ogg");
    EXPECT_EQ(g_BgmMidiEntries[i].path, std::string("bgm\\") + names[i] + ".mid");
    EXPECT_EQ(g_BgmOggEntries[i].volume, 0);
  }
}

// An extension counts only when wholly lower or wholly upper case. A known kind writes its own
// table alone, with .MID stored as .mid but .OGG kept as given; a mixed-case one is written to
// both tables and stays undecided; a name without extension empties both.
TEST_F(BgmManagerTest, TheExtensionDecidesTheEntryKind) {
  ASSERT_EQ(Init(voxOnly), 1);
  const struct {
    const char* path;
    int result, kind;
    const char *oggPath, *midiPath;
  } cases[] = {
      {"bgm\\a.MID", 1, BGM_KIND_MIDI, "bgm\\Stage.ogg", "bgm\\a.mid"},
      {"bgm\\b.mid", 1, BGM_KIND_MIDI, "bgm\\Stage.ogg", "bgm\\b.mid"},
      {"bgm\\c.OGG", 1, BGM_KIND_OGG, "bgm\\c.OGG", "bgm\\Stage.mid"},
      {"bgm\\d.Ogg", 0, BGM_KIND_UNDECIDED, "bgm\\d.Ogg", "bgm\\d.Ogg"},
      {"bgm\\e.Mid", 0, BGM_KIND_UNDECIDED, "bgm\\e.Mid", "bgm\\e.Mid"},
      {"bgm\\none", 0, BGM_KIND_UNDECIDED, "", ""},
  };
  for (const auto& c : cases) {
    // Back to the Stage names before each case, so a path left alone by SetEntry can be told from
    // one an earlier case wrote.
    ogg[4] = g_BgmOggEntries[4];
    midi[4] = g_BgmMidiEntries[4];
    EXPECT_EQ(bgm.SetEntry(4, c.path, 80), c.result) << c.path;
    EXPECT_EQ(bgm.EntryKind(4), c.kind) << c.path;
    EXPECT_EQ(ogg[4].path, c.oggPath) << c.path;
    EXPECT_EQ(midi[4].path, c.midiPath) << c.path;
  }
  EXPECT_EQ(ogg[4].volume, 0) << "no extension: volume 0";
  bgm.SetEntry(4, "bgm\\a.MID", 80);
  EXPECT_EQ(midi[4].volume, 80);
}

TEST_F(BgmManagerTest, BeforeInitEveryRequestDoesNothing) {
  // The result 1 does not mean that anything was stored or started, which is why the table and the
  // current entry are checked as well.
  EXPECT_EQ(bgm.SetEntry(0, "bgm\\tone.ogg", 100), 1);
  EXPECT_EQ(bgm.Play(0, 0, 1, 0, 1), 1);
  bgm.Stop();
  bgm.Release();
  EXPECT_FALSE(bgm.IsInitialised());
  EXPECT_EQ(ogg[0].path, "bgm\\Title.ogg");
  EXPECT_EQ(bgm.CurrentEntry(), -1);
}

// Without the Vox library the manager is initialised (so Release releases
// the MIDI side) but serves nothing: no request reaches a player.
TEST_F(BgmManagerTest, WithoutTheVoxLibraryInitFailsAndNothingPlays) {
  // Init gives 0 here and yet leaves the manager initialised, so callers must ask IsUsable to
  // learn whether music is served.
  EXPECT_EQ(Init(MakeLibraryFolder(game, "none", {})), 0);
  EXPECT_EQ(boxes.shown, std::vector<std::string>{"oggの初期化に失敗！"});
  EXPECT_TRUE(bgm.IsInitialised());
  EXPECT_FALSE(bgm.IsUsable());
  EXPECT_EQ(bgm.SetEntry(0, "bgm\\tone.ogg", 100), 1);
  EXPECT_EQ(ogg[0].path, "bgm\\Title.ogg") << "SetEntry had no effect";
  EXPECT_EQ(bgm.Play(0, 0, 1, 0, 1), 1);
  EXPECT_EQ(bgm.CurrentEntry(), -1);
  bgm.Stop();
  bgm.Release();
  EXPECT_FALSE(bgm.IsInitialised());
}

TEST_F(BgmManagerTest, MidiGoesToTheLibraryWhenItServesElseToTheOwnPlayer) {
  const struct {
    std::string folder;
    const MusicHostOutput& host;
    bool ggs;
    bool loadedAfterRelease;
    const char* why;
  } cases[] = {
      {both, FakeMusicOutput::Host(), true, false, "library and device"},
      {voxOnly, FakeMusicOutput::Host(), false, false, "no GuruGuruSMF4 library"},
      // Only a library in use is unloaded; the next Init finds it loaded.
      {both, FakeMusicOutput::NoFontHost(), false, true, "its device does not open"},
  };
  for (const auto& c : cases) {
    bgm.SetLibraries(c.folder, &c.host);
    ASSERT_EQ(bgm.Init(1, ogg, midi, kBgmEntryCount), 1) << c.why;
    EXPECT_EQ(bgm.UsesGgs(), c.ggs) << c.why;
    // The entry keeps this as bgm\note.mid, which matters on the library side: its player takes
    // only the exact extension .mid.
    ASSERT_EQ(bgm.SetEntry(1, "bgm\\note.MID", 100), 1);
    EXPECT_EQ(bgm.Play(0, 1, 1, 0, 1), 1) << c.why;
    EXPECT_EQ(GgsState() == GGS_PLAYING, c.ggs) << c.why;
    EXPECT_EQ(OwnMidiPlays(), !c.ggs) << c.why;
    EXPECT_FALSE(OggPlays());
    bgm.Release();
    EXPECT_EQ(GgsIsLoaded(), c.loadedAfterRelease) << c.why;
    // The last case leaves the library loaded after Release; unloading it here lets the next test
    // start without one.
    FreeGgs();
  }
}

TEST_F(BgmManagerTest, AnOggPieceStopsTheMidiSideOrPausesItWhenAsked) {
  ASSERT_EQ(Init(both), 1);
  bgm.SetEntry(1, "bgm\\note.mid", 100);
  bgm.SetEntry(2, "bgm\\tone.ogg", 100);
  // Entry 0 is never set, so its kind is undecided and the pauseOther argument decides; for entry
  // 2 the same argument is ignored.
  const struct {
    int entry, pauseOther;
    GgsPlayerState midi;
    const char* why;
  } cases[] = {
      {2, 1, GGS_STOPPED, "a known ogg entry always stops"},
      {0, 1, GGS_PAUSED, "an undecided entry pauses when asked"},
      {0, 0, GGS_STOPPED, "and stops otherwise"},
  };
  // Gives the undecided entry an Ogg file to start. Without it Play would fall back to MIDI and
  // there would be no paused MIDI side to see.
  WriteText(game.File("bgm/Title.ogg"), ToneOgg(kToneFrames, 44100));
  for (const auto& c : cases) {
    // Forced, so the MIDI piece is playing again whatever the previous case did to it.
    ASSERT_EQ(bgm.Play(0, 1, 1, 0, 1), 1);
    ASSERT_EQ(GgsState(), GGS_PLAYING);
    EXPECT_EQ(bgm.Play(0, c.entry, 1, c.pauseOther, 1), 1) << c.why;
    EXPECT_TRUE(OggPlays()) << c.why;
    EXPECT_EQ(GgsState(), c.midi) << c.why;
  }
  ASSERT_EQ(bgm.Play(0, 1, 1, 0, 1), 1);
  EXPECT_FALSE(OggPlays()) << "a MIDI piece stops the ogg one";
}

TEST_F(BgmManagerTest, AnUndecidedEntryFallsBackFromOggToMidi) {
  ASSERT_EQ(Init(voxOnly), 1);
  // Both names are tried before Play gives up, and giving up also clears the current entry.
  EXPECT_EQ(bgm.Play(0, 0, 1, 0, 1), 0) << "neither bgm\\Title.ogg nor bgm\\Title.mid exists";
  EXPECT_EQ(bgm.CurrentEntry(), -1);
  WriteText(game.File("bgm/title.MID"), OneNoteSmf());
  EXPECT_EQ(bgm.Play(0, 0, 1, 0, 1), 1) << "the MIDI name, found whatever the case of the file's name";
  EXPECT_TRUE(OwnMidiPlays());
  WriteText(game.File("bgm/Title.ogg"), ToneOgg(kToneFrames, 44100));
  // The entry is already current, so only a forced request makes the manager look again and find
  // the Ogg file, which goes before the MIDI one.
  EXPECT_EQ(bgm.Play(0, 0, 1, 0, 1), 1);
  EXPECT_TRUE(OggPlays());
  EXPECT_EQ(bgm.Midi().Player(0)->State(), cMidiStream::kStopped);
}

TEST_F(BgmManagerTest, OnlyAForcedRequestRestartsTheCurrentEntry) {
  ASSERT_EQ(Init(voxOnly), 1);
  bgm.SetEntry(2, "bgm\\tone.ogg", 100);
  ASSERT_EQ(bgm.Play(0, 2, 1, 0, 0), 1);
  // The tone differs from one stretch to the next: it begins near 0.3, while frame 100 is near 0.3
  // + 0.2 * sin(5) = 0.11. Equal pulls therefore mean a restart and unequal ones a piece that went
  // on.
  const std::vector<float> start = FakeMusicOutput::Pull(100);
  EXPECT_EQ(bgm.Play(0, 2, 1, 0, 0), 1);
  EXPECT_NE(FakeMusicOutput::Pull(100), start) << "the music went on";
  EXPECT_EQ(bgm.Play(0, 2, 1, 0, 1), 1);
  EXPECT_EQ(FakeMusicOutput::Pull(100), start) << "forced: from the start";

  bgm.Stop();
  EXPECT_EQ(bgm.CurrentEntry(), 2) << "Stop keeps the current entry";
  EXPECT_EQ(bgm.Play(0, 2, 1, 0, 0), 1);
  EXPECT_FALSE(AnyNonZero(FakeMusicOutput::Pull(100))) << "so an unforced request plays nothing";
}

TEST_F(BgmManagerTest, AnEntryNoPlayerStartsStopsAllMusic) {
  ASSERT_EQ(Init(voxOnly), 1);
  bgm.SetEntry(2, "bgm\\tone.ogg", 100);
  ASSERT_EQ(bgm.Play(0, 2, 1, 0, 1), 1);
  // One Ogg name, one MIDI name and one with an extension of neither kind, so the failure is
  // reached by each route.
  const char* const broken[] = {"bgm\\missing.ogg", "bgm\\missing.mid", "bgm\\tone.wav"};
  for (const char* path : broken) {
    // Starts music anew for each path, since the failed request before it has stopped everything.
    ASSERT_EQ(bgm.Play(0, 2, 1, 0, 1), 1);
    bgm.SetEntry(3, path, 100);
    EXPECT_EQ(bgm.Play(0, 3, 1, 0, 1), 0) << path;
    EXPECT_EQ(bgm.CurrentEntry(), -1) << path;
    EXPECT_FALSE(OggPlays()) << path;
    EXPECT_FALSE(AnyNonZero(FakeMusicOutput::Pull(100))) << path;
  }
}

// The main window's requests, served by the global manager.
class BgmRequestTest : public BgmManagerTest {
 protected:
  void SetUp() override {
    // Comes first because it builds the voxOnly folder that the global manager is given below.
    BgmManagerTest::SetUp();
    savedSystem = g_SystemData.vecSituationBgm;
    savedLoops = g_SystemData.vecSituationBgmLoop;
    savedBgms = g_Database.vecBgms;
    // Record 0 keeps an empty file name and stands for no music; situations refer to records by
    // index, so situation 3 below gets record 2, the MIDI piece.
    g_Database.vecBgms.assign(3, cBgmDef());
    g_Database.vecBgms[1].strFile = "bgm\\tone.ogg";
    g_Database.vecBgms[2].strFile = "bgm\\note.mid";
    g_SystemData.vecSituationBgm = {1, 0, 1, 2};
    g_SystemData.vecSituationBgmLoop = {1, 1, 0, 1};
    g_BgmManager.SetLibraries(voxOnly, &FakeMusicOutput::Host());
    ASSERT_EQ(g_BgmManager.Init(1, g_BgmOggEntries, g_BgmMidiEntries, kBgmEntryCount), 1);
  }
  void TearDown() override {
    // The global manager lets go of its players before its libraries are set back, and before the
    // base checks for stray closes, so that check covers it too.
    g_BgmManager.Release();
    g_BgmManager.SetLibraries(ProgramFolder(), nullptr);
    g_SystemData.vecSituationBgm = savedSystem;
    g_SystemData.vecSituationBgmLoop = savedLoops;
    g_Database.vecBgms = savedBgms;
    g_nStageBgm = 0;
    g_bStageBgmLoop = 0;
    BgmManagerTest::TearDown();
  }
  // Frames written over a pull of twice the piece.
  static int PlayedFrames() {
    // The tone is never zero, so mixing it in moves each frame it reaches off the fill. The count
    // is 0 for silence, 4410 for one pass and 8820 when the piece still sounds at the end of the
    // pull, that is, loops.
    const std::vector<float> out = FakeMusicOutput::Pull(2 * kToneFrames, 1000.0f);
    int n = 0;
    while (n < 2 * kToneFrames && out[2 * static_cast<std::size_t>(n)] != 1000.0f) ++n;
    return n;
  }
  std::vector<std::int32_t> savedSystem;
  std::vector<std::uint8_t> savedLoops;
  std::vector<cBgmDef> savedBgms;
};

// The order matters: the world map comes while the title piece is looping, so its 0 frames show a
// stop and not mere silence.
TEST_F(BgmRequestTest, EachSituationPlaysItsPieceWithItsLoopFlag) {
  const struct {
    int situation;
    int frames;
    const char* why;
  } cases[] = {
      {0, 2 * kToneFrames, "title: piece 1, looping"},
      {1, 0, "world map: piece 0 stops the music"},
      {2, kToneFrames, "stage select: piece 1 once"},
  };
  for (const auto& c : cases) {
    ServeBgmRequest(c.situation, 0);
    EXPECT_EQ(PlayedFrames(), c.frames) << c.why;
  }
  // The situation number is also the index of the entry that gets filled and played.
  ServeBgmRequest(3, 0);
  EXPECT_EQ(g_BgmManager.EntryKind(3), BGM_KIND_MIDI);
  EXPECT_EQ(g_BgmManager.CurrentEntry(), 3);
  EXPECT_TRUE(g_BgmManager.Midi().Player(0)->State() == cMidiStream::kPlaying) << "options: piece 2 on the own player";
}

TEST_F(BgmRequestTest, TheStageRequestRemembersItsNumberAndUsesTheStoredLoopFlag) {
  g_bStageBgmLoop = 0;
  ServeBgmRequest(4, 1);
  EXPECT_EQ(g_nStageBgm.load(), 1);
  EXPECT_EQ(PlayedFrames(), kToneFrames);
  g_bStageBgmLoop = 1;
  // The same record again after it has played out: an unforced request would leave silence, so
  // 8820 frames show both the restart and the new loop flag.
  ServeBgmRequest(4, 1);
  EXPECT_EQ(PlayedFrames(), 2 * kToneFrames) << "every request restarts, now looping";
  ServeBgmRequest(4, 0);
  EXPECT_EQ(g_nStageBgm.load(), 0);
  EXPECT_EQ(PlayedFrames(), 0);
  EXPECT_EQ(g_BgmManager.EntryKind(4), BGM_KIND_UNDECIDED) << "piece 0 has no file";
  // The record number 2 is not stored either, so the 0 from the request before remains.
  ServeBgmRequest(5, 2);
  EXPECT_EQ(g_nStageBgm.load(), 0) << "other requests do nothing";
}

}  // namespace

namespace {

// The libraries bound to the program's own output rather than the fake.
TEST_F(BgmManagerTest, TheLibrariesServeThroughTheProgramsOutput) {
  ASSERT_TRUE(AudioOpenDevice());
  // A null host selects the program's own output, which is why the device is opened first.
  bgm.SetLibraries(both, nullptr);
  ASSERT_EQ(bgm.Init(1, ogg, midi, kBgmEntryCount), 1);
  EXPECT_TRUE(bgm.UsesGgs());
  bgm.SetEntry(0, "bgm\\tone.ogg", 100);
  bgm.SetEntry(1, "bgm\\note.mid", 100);
  EXPECT_EQ(bgm.Play(0, 0, 1, 0, 1), 1);
  EXPECT_EQ(bgm.Play(0, 1, 1, 0, 1), 1);
  EXPECT_EQ(GgsState(), GGS_PLAYING);
  EXPECT_TRUE(FakeMusicOutput::streams.empty()) << "nothing went to the fake";
  // The players are released while the device is still open, so none is left attached to it when
  // it closes.
  bgm.Release();
  AudioCloseDevice();
}

}  // namespace
