// The default game played from the title by scripted keys, as a player
// would: a story game saved, quit and continued, a challenge stage with its
// ranking name, a free play to the clear, a replay saved and played back,
// and the whole story from the first stage to the castle; saves and
// rankings that cannot be written, told in a box while the game goes on.
// Judged by the frame hashes, dumped pixels and the files in user_data.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "data/option_data.h"
#include "data/ranking.h"
#include "data/save_data.h"
#include "platform/gdi/gdi.h"
#include "platform/video/png_file.h"
#include "tests/support/frame_hashes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tools/default_menu_images.h"
#include "tools/default_system_data.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The title's rows.
enum Row { kNewGame = 0, kContinue, kChallenge, kFreePlay, kReplay };

std::string Span(int first, int last, const char* keys) {
  return std::to_string(first) + "-" + std::to_string(last) + " " + keys + "\n";
}
std::string At(int frame, const char* keys) { return std::to_string(frame) + " " + keys + "\n"; }

// How each story stage is won, in frames of a play whose fade-in starts on
// frame 1 (its banner on 17): Right held until the flag is taken, Z held
// for each jump, one press of Z once the totals stand.
struct StageWin {
  int rightUntil;
  std::vector<int> jumps;
  int jumpFrames;
  int decide;
};

// A jump every 44 frames from the first play frames on: over pits, walkers
// and steps alike, stopped in time to walk into the flag rather than over it.
std::vector<int> Hops(int until) {
  std::vector<int> hops;
  for (int f = 180; f < until; f += 44) hops.push_back(f);
  return hops;
}

const StageWin& Win(int stage) {
  static const StageWin kWins[] = {
      {849, {305, 432, 585}, 21, 920},  // Stage1: the pit, the walker, the step
      {812, Hops(792), 20, 860},       {815, Hops(792), 20, 880}, {792, Hops(704), 20, 840}, {836, Hops(748), 20, 880},
  };
  return kWins[stage - 1];
}

// The keys that win the stage when its play starts `offset` frames later.
std::string PlayStage(int stage, int offset) {
  const StageWin& w = Win(stage);
  std::string s = Span(offset + 1, offset + w.rightUntil, "Right");
  for (const int j : w.jumps) s += Span(offset + j, offset + j + w.jumpFrames - 1, "Z");
  return s + At(offset + w.decide, "Z");
}

// Map steps, one every 20 frames from `from`; then the stage's question
// (it starts on "give up"): decide, up to "enter", decide.
std::string WalkAndEnter(int from, const std::vector<const char*>& steps) {
  std::string s;
  int f = from;
  for (const char* step : steps) {
    s += At(f, step);
    f += 20;
  }
  return s + At(f, "Z") + At(f + 10, "Up") + At(f + 20, "Z");
}

// The map menu after a clear on frame `from`: save into slot 1 (the
// question starts on "no"), auto-save on, back to the map.
std::string SaveAndAutoSave(int from) {
  static constexpr struct {
    int after;
    const char* keys;
  } kPresses[] = {{0, "X"},      {60, "Z"},  {80, "Z"},   {100, "Up"}, {105, "Z"}, {120, "X"},
                  {130, "Down"}, {140, "Z"}, {150, "Up"}, {155, "Z"},  {170, "X"}};
  std::string s;
  for (const auto& p : kPresses) s += At(from + p.after, p.keys);
  return s;
}

// A held game shows one frame number many times; the last showing counts.
Hashes ByFrame(const std::string& text) {
  Hashes h;
  h.file = text;
  for (const std::string& line : Lines(text)) {
    const std::size_t space = line.find(' ');
    const auto n = static_cast<std::size_t>(std::stoi(line.substr(0, space)));
    if (h.lines.size() < n) h.lines.resize(n);
    h.lines[n - 1] = line.substr(space + 1);
  }
  return h;
}

cSaveData SaveFile(const std::string& path) {
  cSaveData save;
  EXPECT_TRUE(save.LoadFromFile(path)) << path;
  return save;
}

// The bounding box of the pixels where two frames differ: left, top, right,
// bottom (inclusive); all -1 when they agree.
struct Box {
  int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
  bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "(" << b.x0 << "," << b.y0 << ")-(" << b.x1 << "," << b.y1 << ")";
}
Box Differences(const Frame& a, const Frame& b) {
  Box box;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (a.At(x, y) == b.At(x, y)) continue;
      if (box.x0 < 0 || x < box.x0) box.x0 = x;
      if (box.y0 < 0) box.y0 = y;
      if (x > box.x1) box.x1 = x;
      box.y1 = y;
    }
  return box;
}

// Every run of a test starts the program in the same folder, so user_data
// carries over as it does for a player.
class Story : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(MakeRepeatableGameFolder(m_Folder, error)) << error;
    ASSERT_TRUE(LoadBitmapFile("bmp\\Word.bmp", m_Palette, error)) << error;
    // Without music no box about a missing music library takes an answer.
    std::filesystem::create_directories(File("user_data"));
    cOptionData options;
    options.bMusic = 0;
    ASSERT_TRUE(options.SaveToFile("user_data\\Option.dat"));
  }

  // frames 0: the program must end by itself. One answer a line.
  Hashes Play(const std::string& keys, const std::vector<std::string>& answers, int frames,
              const std::vector<std::string>& dumps = {}) {
    std::string text;
    for (const std::string& a : answers) text += a + "\n";
    WriteText(File("answers.txt"), text);
    WriteText(File("keys.txt"), keys);
    ProgramOptions o;
    o.args = {"--fast", "--answers", "answers.txt", "--input", "keys.txt", "--hash", "hashes.txt"};
    if (frames > 0) o.args.insert(o.args.end(), {"--frames", std::to_string(frames)});
    for (const std::string& d : dumps) o.args.insert(o.args.end(), {"--dump-frame", d + ":" + DumpName(d)});
    o.env = {{"LUMENFOLD_ERROR_LOG", "1"}};
    m_LastRun = RunProgram(LUMENFOLD_BINARY, m_Folder.Path(), o);
    EXPECT_EQ(m_LastRun.exitCode, 0) << m_LastRun.err;
    Hashes h = ByFrame(ReadText(File("hashes.txt")));
    if (frames > 0) {
      EXPECT_EQ(h.Count(), frames);
    }
    return h;
  }

  Frame Dumped(const std::string& name) const {
    Frame f;
    int width = 0, height = 0;
    std::string error;
    EXPECT_TRUE(ReadPng(File(DumpName(name)), f.pixels, width, height, error)) << error;
    EXPECT_EQ(width * height, kWidth * kHeight);
    f.pixels.resize(static_cast<std::size_t>(kWidth) * kHeight);
    return f;
  }

  std::uint32_t RgbOf(std::uint8_t index) const {
    const RGBQUAD& q = m_Palette.colors.at(index);
    return static_cast<std::uint32_t>(q.rgbRed) << 16 | static_cast<std::uint32_t>(q.rgbGreen) << 8 | q.rgbBlue;
  }
  // The world map seen from the castle: its view reaches past the
  // island's right edge, where only the sea colour is drawn.
  bool ShowsMapAtTheCastle(const Frame& f) const { return f.At(630, 240) == RgbOf(kMapSeaColour); }

  // Whether the program wrote the line to standard error.
  bool Said(const std::string& line) const { return m_LastRun.err.find(line) != std::string::npos; }
  const std::string& Err() const { return m_LastRun.err; }
  std::string File(const std::string& name) const { return m_Folder.File(name); }

 private:
  static std::string DumpName(const std::string& frame) { return "frame" + frame + ".png"; }

  ScopedGameFolder m_Folder;
  DIBSECTION_DATA m_Palette;
  ProgramRun m_LastRun;
};

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

constexpr int kBannerFrames = 79;
// Where the stage's coin stands at its start (Stage1 has one there, Stage2
// only sky).
constexpr int kCoinX = 256, kCoinY = 384, kCoin = 32;

// ---- saved, quit and continued -------------------------------------------------

// New game: the map, and Stage1 at once, its play 88 frames later than in a
// test play; back on the map from frame 1040, where the map menu saves the
// game into slot 1 and switches auto-save on; Escape quits.
constexpr int kStage1Offset = 88;
constexpr int kStage1Banner = kStage1Offset + 17;
constexpr int kMapAfterStage1 = 1040;
std::string NewGameSavedAndQuit() {
  return TitleRowKeys(kNewGame) + PlayStage(1, kStage1Offset) + SaveAndAutoSave(1060) + At(1280, "Escape");
}
// Continue, slot 1: the map from frame 92; four steps right to Stage2 and
// in, its play 216 frames into the run.
constexpr int kContinuedMap = 92;
constexpr int kStage2Offset = 216;
constexpr int kStage2Banner = kStage2Offset + 17;
std::string ContinueToStage2() {
  return TitleRowKeys(kContinue) + At(60, "Z") + WalkAndEnter(100, {"Right", "Right", "Right", "Right"});
}
const std::string kSlot1 = "user_data\\story\\Story01.dat";

TEST_F(Story, AStoryGameSavedAndQuitContinuesOnTheMapWithStage1ClearedAndEntersStage2) {
  const Hashes first = Play(NewGameSavedAndQuit(), {}, 0, {std::to_string(kStage1Banner)});
  EXPECT_EQ(first.Stretch(kStage1Banner), std::make_pair(kStage1Banner, kStage1Banner + kBannerFrames - 1));
  EXPECT_GE(first.Count(), 1280) << "Escape on frame 1280 closes the game";
  const cSaveData saved = SaveFile(kSlot1);
  EXPECT_EQ(saved.nTotalScore, 100);
  EXPECT_EQ(saved.vecStageFlags.at(1), 1);
  EXPECT_EQ(saved.vecStageFlags.at(2), 0);

  // The map where the game stood, Stage1 marked cleared; then Stage2's
  // banner, a stage without Stage1's coin.
  const Hashes second = Play(ContinueToStage2(), {}, kStage2Banner + kBannerFrames, {std::to_string(kStage2Banner)});
  EXPECT_EQ(second.Hash(kContinuedMap), first.Hash(kMapAfterStage1));
  EXPECT_EQ(second.Stretch(kStage2Banner), std::make_pair(kStage2Banner, kStage2Banner + kBannerFrames - 1));
  const Frame stage1 = Dumped(std::to_string(kStage1Banner)), stage2 = Dumped(std::to_string(kStage2Banner));
  int coinDots = 0;
  for (int y = kCoinY; y < kCoinY + kCoin; ++y)
    for (int x = kCoinX; x < kCoinX + kCoin; ++x) coinDots += stage1.At(x, y) != stage2.At(x, y);
  EXPECT_GT(coinDots, 0);
  // All that differs: the banner's stage word and Stage1's coin.
  EXPECT_EQ(Differences(stage1, stage2), (Box{261, 226, 506, 412}));
}

// Auto-save switched on before the quit stays on in the continued game: the
// slot written keeps the switch.
// Stage2's extra life stands on the hero's way: the slot saved after it
// holds one life more than the one saved after Stage1.
TEST_F(Story, AutoSaveSwitchedOnBeforeAQuitStillSavesTheContinuedGame) {
  Play(NewGameSavedAndQuit(), {}, 0);
  EXPECT_EQ(SaveFile(kSlot1).bAutoSave, 1);
  const std::int32_t lives = SaveFile(kSlot1).nLives;
  EXPECT_EQ(lives, kDefaultLives - 1) << "one taken at Stage1's entry";
  const int o = kStage2Offset;
  const Hashes h = Play(ContinueToStage2() + PlayStage(2, o) + At(o + 1000, "Escape"), {}, 0);
  EXPECT_EQ(h.Stretch(o + 813), std::make_pair(o + 813, o + 837)) << "Stage2's result word";
  const cSaveData autoSaved = SaveFile(kSlot1);
  EXPECT_EQ(autoSaved.vecStageFlags.at(1), 1);
  EXPECT_EQ(autoSaved.vecStageFlags.at(2), 1);
  EXPECT_EQ(autoSaved.nLives, lives + 1) << "the extra life picked up";
}

// A slot whose file cannot be written (a folder in its place, which holds
// for root too): the box and no saved game in it; the slot list goes on and
// the next slot takes the game. What stood in the way is left alone.
TEST_F(Story, AStorySaveThatCannotBeWrittenIsToldAndTheNextSlotTakesTheGame) {
  std::filesystem::create_directories(File("user_data/story/Story01.dat/kept"));
  // The map menu on the map after Stage1: slot 1 refused, then slot 2.
  static constexpr struct {
    int after;
    const char* keys;
  } kPresses[] = {{0, "X"},      {60, "Z"},  {80, "Z"},   {100, "Up"}, {105, "Z"},
                  {115, "Down"}, {125, "Z"}, {135, "Up"}, {140, "Z"}};
  std::string keys = TitleRowKeys(kNewGame) + PlayStage(1, kStage1Offset);
  for (const auto& p : kPresses) keys += At(1060 + p.after, p.keys);
  Play(keys + At(1280, "Escape"), {"ok"}, 0);
  const std::string box = U8(u8"MessageBox [エラー] user_data\\story\\Story01.dat の保存に失敗しました！");
  const std::size_t at = Err().find(box);
  ASSERT_NE(at, std::string::npos) << Err();
  EXPECT_EQ(Err().find(box, at + 1), std::string::npos) << "told once: " << Err();
  EXPECT_FALSE(Said("no answer left")) << Err();
  EXPECT_TRUE(std::filesystem::is_directory(File("user_data/story/Story01.dat/kept")));
  const cSaveData saved = SaveFile("user_data\\story\\Story02.dat");
  EXPECT_EQ(saved.nTotalScore, 100);
  EXPECT_EQ(saved.vecStageFlags.at(1), 1);
  EXPECT_EQ(saved.nSaveSlot, 1);
}

// The auto-save on the map after a stage, into a slot that cannot be
// written: the box, then the map goes on and its menu saves the game with
// Stage2 cleared into another slot; the slot continued from is untouched.
TEST_F(Story, AnAutoSaveThatCannotBeWrittenIsToldAndTheMapGoesOn) {
  Play(NewGameSavedAndQuit(), {}, 0);
  // The continued game remembers slot 2, where a folder stands.
  cSaveData continued = SaveFile(kSlot1);
  ASSERT_EQ(continued.bAutoSave, 1);
  continued.nSaveSlot = 1;
  ASSERT_TRUE(continued.SaveToFile(kSlot1));
  const std::string slot1 = ReadText(File("user_data/story/Story01.dat"));
  std::filesystem::create_directories(File("user_data/story/Story02.dat"));

  // Back on the map after Stage2; its menu's slot list opens on slot 2:
  // one down to slot 3, saved there.
  const int o = kStage2Offset, menu = o + 1000;
  const std::string keys = ContinueToStage2() + PlayStage(2, o) + At(menu, "X") + At(menu + 60, "Z") +
                           At(menu + 80, "Down") + At(menu + 90, "Z") + At(menu + 100, "Up") + At(menu + 105, "Z") +
                           At(menu + 200, "Escape");
  Play(keys, {"ok"}, 0);
  EXPECT_TRUE(Said(U8(u8"MessageBox [エラー] user_data\\story\\Story02.dat の保存に失敗しました！"))) << Err();
  EXPECT_FALSE(Said("no answer left")) << Err();
  EXPECT_EQ(ReadText(File("user_data/story/Story01.dat")), slot1);
  const cSaveData saved = SaveFile("user_data\\story\\Story03.dat");
  EXPECT_EQ(saved.vecStageFlags.at(1), 1);
  EXPECT_EQ(saved.vecStageFlags.at(2), 1);
  EXPECT_EQ(saved.bAutoSave, 1);
}

// ---- the challenge and its ranking ---------------------------------------------

// Challenge 1 from the stage select, its play from frame 292, won jumping
// all the way. F3 in the result asks for the name and shows the ranking
// (the game is held on frame 700 until Z); Z ends the result, C on the
// select turns its panel to the ranking.
std::string ChallengeWithName() {
  std::string s = TitleRowKeys(kChallenge) + At(100, "Z") + Span(117, 700, "Right");
  for (int press = 292; press <= 688; press += 44) s += Span(press, press + 19, "Z");
  return s + At(700, "F3") + At(720, "Z") + At(800, "Z") + At(900, "C");
}
constexpr int kChallengeFrames = 1000;
const std::vector<std::string> kRankingDumps = {"700.10", "950"};

TEST_F(Story, AClearedChallengeTakesTheRankingNameFromTheDialogAndShowsItInBothRankings) {
  const Hashes abc = Play(ChallengeWithName(), {"ABC"}, kChallengeFrames, kRankingDumps);
  EXPECT_TRUE(Said("Dialog [] ABC")) << Err();
  cRankingData ranking;
  ASSERT_TRUE(ranking.Load(File("user_data/challenge/c01.rkg")));
  const cRankTable& scores = ranking.Table(RK_SCORE);
  EXPECT_EQ(scores.vEntry.at(0).bUsed, 1);
  EXPECT_EQ(scores.vEntry.at(0).strPlayerName, "ABC");
  EXPECT_EQ(scores.vEntry.at(0).nScore, 700);
  EXPECT_EQ(scores.vEntry.at(1).bUsed, 0);
  const cSaveData results = SaveFile("user_data\\challenge\\Challenge.dat");
  EXPECT_EQ(results.vecStageProgress.at(0).bCleared, 1);
  EXPECT_EQ(results.vecStageProgress.at(0).nBestScore, 700);
  EXPECT_EQ(results.vecStageProgress.at(1).bCleared, 0);
  const Frame inPlay = Dumped("700.10"), onSelect = Dumped("950");

  // The same run under another name: the two rankings differ only where
  // the first place's name stands.
  std::filesystem::remove_all(File("user_data/challenge"));
  const Hashes xyz = Play(ChallengeWithName(), {"XYZ"}, kChallengeFrames, kRankingDumps);
  EXPECT_TRUE(Said("Dialog [] XYZ")) << Err();
  EXPECT_EQ(Differences(inPlay, Dumped("700.10")), (Box{250, 82, 291, 92}));
  EXPECT_EQ(Differences(onSelect, Dumped("950")), (Box{358, 126, 399, 136}));
  EXPECT_EQ(abc.Hash(699), xyz.Hash(699));
}

// The same challenge when its ranking file cannot be written (a folder in
// its place): the box after the name, then the ranking display and the
// result go on frame for frame as when it was written, the challenge
// results are saved and the stage select follows.
TEST_F(Story, ARankingThatCannotBeWrittenIsToldAndTheChallengeGoesOn) {
  const Hashes written = Play(ChallengeWithName(), {"ABC"}, kChallengeFrames);
  EXPECT_FALSE(Said("MessageBox")) << Err();
  std::filesystem::remove_all(File("user_data/challenge"));
  std::filesystem::create_directories(File("user_data/challenge/c01.rkg"));

  const Hashes failed = Play(ChallengeWithName(), {"ABC", "ok"}, kChallengeFrames);
  EXPECT_TRUE(Said(U8(u8"MessageBox [エラー] user_data\\challenge\\c01.rkg の保存に失敗しました！"))) << Err();
  EXPECT_FALSE(Said("no answer left")) << Err();
  EXPECT_TRUE(std::filesystem::is_directory(File("user_data/challenge/c01.rkg")));
  EXPECT_EQ(SaveFile("user_data\\challenge\\Challenge.dat").vecStageProgress.at(0).nBestScore, 700);
  // Up to the select, which reads the ranking back from its file.
  for (int n = 1; n < 800; ++n) ASSERT_EQ(failed.Hash(n), written.Hash(n)) << "frame " << n;
}

// ---- lives ------------------------------------------------------------------------

// A new game walked into Stage1's pit, Right held: the first two falls ask
// whether to go on (retry stands first), the third, with no life left,
// ends the game; its decide key goes back to the title.
constexpr int kFirstQuestion = 492, kSecondQuestion = 888, kGameOver = 1288;
std::string ThreeFalls() {
  return TitleRowKeys(kNewGame) + Span(100, 1290, "Right") + At(500, "Z") + At(900, "Z") + At(1300, "Z");
}

TEST_F(Story, ThreeFallsEndTheGameAndItsDecideKeyGoesBackToTheTitle) {
  const int title = 1300 + 150;
  const Hashes h = Play(ThreeFalls(), {}, title);
  EXPECT_EQ(h.Stretch(kFirstQuestion), std::make_pair(kFirstQuestion, 500));
  EXPECT_EQ(h.Stretch(kSecondQuestion), std::make_pair(kSecondQuestion, 900));
  EXPECT_EQ(h.Stretch(kGameOver), std::make_pair(kGameOver, 1301)) << "the game over waits for the key";
  EXPECT_NE(h.Hash(kGameOver), h.Hash(kFirstQuestion));
  EXPECT_EQ(h.Hash(title), h.Hash(30)) << "the title menu as the game began";
}

// ---- free play --------------------------------------------------------------------

// Free play: the stage's play 56 frames later than in a test play.
constexpr int kFreePlayOffset = 56;
const std::string kStage1File = "data\\lvl9\\Stage1.lvl9_815";

TEST_F(Story, AStageFileChosenForFreePlayIsPlayedToItsClearAndStartsAgain) {
  const int o = kFreePlayOffset;
  const Hashes h = Play(TitleRowKeys(kFreePlay) + PlayStage(1, o), {kStage1File}, o + 1000);
  EXPECT_TRUE(Said(std::string("FileDialog [load stage file] ") + kStage1File)) << Err();
  EXPECT_EQ(h.Stretch(o + 17), std::make_pair(o + 17, o + 17 + kBannerFrames - 1));
  // The flag taken, the result word stands, then the totals until the
  // decide key; then the stage begins again with its banner.
  EXPECT_EQ(h.Stretch(o + 874), std::make_pair(o + 874, o + 898));
  EXPECT_EQ(h.Stretch(o + 899), std::make_pair(o + 899, o + 921));
  EXPECT_EQ(h.Hash(o + 953), h.Hash(o + 17));
}

// ---- a replay -----------------------------------------------------------------------

const std::string kReplayFile = "user_data\\rec9\\run.rec9_815";

TEST_F(Story, AReplaySavedWithF1PlaysBackTheRecordedFramesFromTheTitle) {
  const int o = kFreePlayOffset;
  // F1 while the totals stand saves the play.
  const Hashes recorded =
      Play(TitleRowKeys(kFreePlay) + PlayStage(1, o) + At(o + 905, "F1"), {kStage1File, kReplayFile}, o + 944);
  EXPECT_TRUE(Said(std::string("FileDialog [save replay file] ") + kReplayFile)) << Err();
  ASSERT_TRUE(Exists(File("user_data/rec9/run.rec9_815")));

  const Hashes played = Play(TitleRowKeys(kReplay), {kReplayFile}, 1000);
  EXPECT_TRUE(Said(std::string("FileDialog [load replay file] ") + kReplayFile)) << Err();
  // One banner, the replay word, in place of the stage's two.
  constexpr int kBanner = 73, kRecordedPlay = kBanner + 2 * kBannerFrames, kPlayedBack = kBanner + kBannerFrames;
  EXPECT_EQ(played.Stretch(kBanner), std::make_pair(kBanner, kPlayedBack - 1));
  EXPECT_NE(played.Hash(kBanner), recorded.Hash(kBanner));
  // Every play frame up to the one that takes the flag.
  constexpr int kFlagTaken = kFreePlayOffset + 849;
  for (int n = kRecordedPlay; n <= kFlagTaken; ++n)
    ASSERT_EQ(played.Hash(n - kBannerFrames), recorded.Hash(n)) << "recorded frame " << n;
}

// ---- the whole story ------------------------------------------------------------------

// Stage1 at once; Stage2 four steps right; Stage3 by the upper road of the
// fork; the castle over the bridge. Each stage's play starts that many
// frames into the run.
struct StoryLeg {
  int stage;
  int walkFrom;  // the first map step
  int offset;
  std::vector<const char*> steps;  // from the stage before
};
const std::vector<StoryLeg>& Legs() {
  static const std::vector<StoryLeg> kLegs = {
      {1, 0, 88, {}},
      {2, 1060, 1176, {"Right", "Right", "Right", "Right"}},
      {3, 2176, 2412, {"Right", "Right", "Right", "Right", "Up", "Up", "Up", "Right", "Right", "Right"}},
      {5, 3412, 3628, {"Right", "Right", "Right", "Down", "Down", "Down", "Right", "Right", "Right"}},
  };
  return kLegs;
}
std::string WholeStory() {
  std::string s = TitleRowKeys(kNewGame);
  for (const StoryLeg& leg : Legs()) {
    if (!leg.steps.empty()) s += WalkAndEnter(leg.walkFrom, leg.steps);
    s += PlayStage(leg.stage, leg.offset);
  }
  return s;
}
constexpr int kMapAfterCastle = 4618;

// The lines of a log that tell of a fault: a failed load or start, a bad
// index.
std::vector<std::string> FaultLines(const std::string& log) {
  std::vector<std::string> faults;
  for (const std::string& line : Lines(log))
    if (line.find("ERR") != std::string::npos || line.find("err ") == 0 || line.find("失敗") != std::string::npos)
      faults.push_back(line);
  return faults;
}

TEST_F(Story, TheWholeStoryIsPlayedStageByStageAlongTheRoadsToTheCastle) {
  const Hashes h = Play(WholeStory() + At(4840, "Escape"), {}, 0, {std::to_string(kMapAfterCastle)});
  for (const StoryLeg& leg : Legs()) {
    SCOPED_TRACE(leg.stage);
    EXPECT_EQ(h.Stretch(leg.offset + 17), std::make_pair(leg.offset + 17, leg.offset + 17 + kBannerFrames - 1));
  }
  // No stage start, nor anything else, logged a fault.
  EXPECT_EQ(FaultLines(ReadText(File("Report_Game.txt"))), std::vector<std::string>());
  EXPECT_EQ(FaultLines(ReadText(File("EC_Game.txt"))), std::vector<std::string>());
  EXPECT_NE(ReadText(File("EC_Game.txt")).find("Out SetStage"), std::string::npos) << "the error log was on";
}

// The castle's clear ends the story: the game goes back to the title, not
// to the map.
TEST_F(Story, TheCastlesClearEndsTheStory) {
  const int title = kMapAfterCastle + 150;
  const Hashes h = Play(WholeStory(), {}, title, {std::to_string(kMapAfterCastle), std::to_string(title), "30"});
  EXPECT_FALSE(ShowsMapAtTheCastle(Dumped(std::to_string(kMapAfterCastle))));
  EXPECT_EQ(h.Hash(title), h.Hash(30)) << "the title menu as the game began";
}

}  // namespace
