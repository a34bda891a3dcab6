// The play frame as the game thread runs it in play, through the scene
// manager's frame: the keys polled, the play scene's state 2 (player 1's
// keys, the world step with its flows, the playing-form draw) and the
// present with its conversion to the shown picture. The program starts in
// process on a default game folder, as a test play of a stage, in every
// screen mode it offers: Direct3D in a window at 32 bits and full screen at
// 16, DirectDraw full screen at 8 and 16 and in a window at 32. Three
// stages: the default game's first one; a crowd on the large stage (a room
// cut into it, walkers of two teams firing fans of shots, a row of coins,
// front-layer blocks below); and the translucent crowd, the crowd with
// every walker drawn half translucent by a character effect the database
// gets for it (the play screen's translucency; DirectDraw mixes it in
// software). The hero walks one way and the other a second at a time.
// Frames that are not play frames (a death's restart, its banner) run
// untimed. The budget counter is the frame's share of a 60 Hz frame
// (16.7 ms) in percent; BM_PlayPresent times the present alone.
// BM_PlayFrameGrowth runs the crowd with 10 to 1000 walkers in Direct3D 32,
// for the frame's cost per walker and how it grows with the crowd.
// BM_SurfaceCopyMemcpy/2 (raster_copy_bench.cpp) copies one 32-bit frame's
// bytes, the baseline the figures are read against.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/shell.h"
#include "bench/large_stage.h"
#include "bench/program_runs.h"
#include "core/process.h"
#include "data/command_labels.h"
#include "data/data_paths.h"
#include "data/database.h"
#include "data/flow_data.h"
#include "data/stage.h"
#include "gfx/device.h"
#include "gfx/digit_strips.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "platform/input/input_devices.h"
#include "platform/win/message_queue.h"
#include "screens/game_scene.h"
#include "screens/scene_manager.h"
#include "sound/bgm_manager.h"
#include "sound/se.h"
#include "tools/default_game.h"
#include "tools/default_stage.h"

namespace {

constexpr double kBudgetMs = 1000.0 / 60.0;
constexpr int kMaxFramesToPlay = 2000;  // the longest way into play: banners, a fade

// The crowd: a room cut into the large stage's first columns; its floor and
// what lies below stay as the stage fills them.
constexpr const char* kCrowdStagePath = "data\\lvl9\\Crowd.lvl9";
constexpr const char* kCrowdStageFile = "data\\lvl9\\Crowd.lvl9_815";
constexpr int kCrowdWidth = 200;
constexpr int kCrowdHeight = 60;
constexpr int kRoomWidth = 20;  // one screen: all of the crowd is on it
constexpr int kRoomFloor = 12;  // the first row of the floor
constexpr int kWalkers = 120;
constexpr int kCoins = kRoomWidth - 2;
constexpr const char* kVeilStagePath = "data\\lvl9\\Veil.lvl9";
constexpr const char* kVeilStageFile = "data\\lvl9\\Veil.lvl9_815";
constexpr int kHalfKind = 14;    // character effect: translucency
constexpr int kStageStart = 21;  // flow trigger: the stage starts

// System.ini's keys for a screen mode: a window takes the desktop's 32 bits.
struct ScreenMode {
  int direct3D;
  int windowMode;
  int bpp;
};
constexpr ScreenMode kD3D32{1, 1, 0}, kD3D16{1, 0, 16}, kDD8{0, 0, 8}, kDD16{0, 0, 16}, kDD32{0, 1, 0};

struct Case {
  const char* label;
  ScreenMode mode;
  const char* stage;
};

// The first four as they were first numbered, the other depths after them.
const Case kCases[] = {
    {"first stage, Direct3D 32", kD3D32, kDefaultStagePath},
    {"first stage, DirectDraw 32", kDD32, kDefaultStagePath},
    {"crowd, Direct3D 32", kD3D32, kCrowdStagePath},
    {"crowd, DirectDraw 32", kDD32, kCrowdStagePath},
    {"first stage, Direct3D 16", kD3D16, kDefaultStagePath},
    {"first stage, DirectDraw 8", kDD8, kDefaultStagePath},
    {"first stage, DirectDraw 16", kDD16, kDefaultStagePath},
    {"crowd, Direct3D 16", kD3D16, kCrowdStagePath},
    {"crowd, DirectDraw 8", kDD8, kCrowdStagePath},
    {"crowd, DirectDraw 16", kDD16, kCrowdStagePath},
    {"translucent crowd, Direct3D 32", kD3D32, kVeilStagePath},
    {"translucent crowd, Direct3D 16", kD3D16, kVeilStagePath},
    {"translucent crowd, DirectDraw 8", kDD8, kVeilStagePath},
    {"translucent crowd, DirectDraw 16", kDD16, kVeilStagePath},
    {"translucent crowd, DirectDraw 32", kDD32, kVeilStagePath},
};
// BM_PlayPresent: the picture, not the world, counts; the crowd serves.
constexpr int kPresentCases = 10;

const cCharaData* FindChara(const cStage& stage, bool hero) {
  for (const cCharaData& c : stage.vecCharas)
    if ((c.nOperator == 0) == hero) return &c;
  return nullptr;
}

// A fan of three shots that fly a second through blocks and characters
// alike, doing no damage, so that the crowd stays whole.
cFlow FireFlow() {
  cFlowCommand fire;
  fire.nKind = kCmdShot;
  fire.pShot = std::make_shared<cEdShot>();
  cEdShot& shot = *fire.pShot;
  shot.nCount = 3;
  shot.nFormation = 2;
  shot.nFormParam[0] = 30;
  shot.nGraphic = 1;
  shot.nSpeed = 30;
  shot.bLifeLimit = 1;
  shot.nLife = 10;  // tenths of a second
  shot.nBlockPass = 1;
  shot.bPierceChara = 1;
  cFlowCommand wait;
  wait.nKind = kCmdWait;
  wait.nDuration = 10;
  cFlow flow;
  flow.nTrigger = 0;
  flow.vecCommands = {fire, wait};
  return flow;
}

cStage CrowdStage(int walkers = kWalkers) {
  const cDatabase database;
  const cStage first = DefaultStage(database);
  cStage stage;
  stage.SetDefaults();
  stage.vecBgLayers = first.vecBgLayers;
  FillLargeStage(stage, kCrowdWidth, kCrowdHeight);
  std::erase_if(stage.vecBlocks, [](const cBlockData& b) {
    return b.nColumn > 0 && b.nColumn < kRoomWidth - 1 && b.nRow > 0 && b.nRow < kRoomFloor;
  });
  // The room's floor is walked on: none of its blocks is deadly.
  for (cBlockData& b : stage.vecBlocks)
    if (b.nRow == kRoomFloor && b.nHit == 2) b.nHit = 1;
  stage.dGravity = first.dGravity;
  stage.bStatusBar = 1;
  stage.SetGameSpeed(1);
  stage.vecCharas.clear();
  cCharaData hero = *FindChara(first, true);
  hero.nMaxHP = 1000000;
  hero.nColumn = 3;
  hero.nRow = kRoomFloor - 1;
  stage.vecCharas.push_back(hero);
  for (int i = 0; i < walkers; ++i) {
    cCharaData walker = *FindChara(first, false);
    walker.nGroup = static_cast<std::int8_t>(1 + i % 2);
    walker.nBodyPower = 0;
    walker.nMaxHP = 1000000;
    walker.nColumn = static_cast<std::int16_t>(1 + (i * 7) % (kRoomWidth - 2));
    walker.nRow = static_cast<std::int16_t>(kRoomFloor - 1 - (i / 10) % 8);
    walker.vecFlows.push_back(FireFlow());
    stage.vecCharas.push_back(walker);
  }
  const cItemDef& coin = first.vecItems.front();
  for (int i = 0; i < kCoins; ++i) {
    cItemDef placed = coin;
    placed.nColumn = static_cast<std::int16_t>(1 + i);
    placed.nRow = kRoomFloor - 4;  // in sight, out of the walking hero's reach
    stage.vecItems.push_back(placed);
  }
  return stage;
}

constexpr int kGrowthWalkers[] = {10, 100, 400, 1000};

std::string GrowthStagePath(int walkers) { return "data\\lvl9\\Crowd" + std::to_string(walkers) + ".lvl9"; }

bool WriteGrowthStages() {
  for (const int walkers : kGrowthWalkers)
    if (!CrowdStage(walkers).SaveToFile(GrowthStagePath(walkers) + "_815")) return false;
  return true;
}

// The translucency appended to the game's database files, longer than any
// run and never toggling back; its record number, 0 when a file failed.
// The validators learn the new count, so that a stage naming it is written.
int AddTranslucency() {
  cDatabase database;
  if (!database.Load()) return 0;
  cCharaEffectDef half;
  half.strName = "translucent crowd";
  half.nKind = kHalfKind;
  half.anParams[0] = 9999;  // tenths of a second
  half.anParams[1] = 9999;  // frames until it would toggle
  database.vecCharaEffects.push_back(half);
  for (int i = 0; i < kDatabaseFileCount; ++i)
    if (!SaveDatabaseFile(database, i, g_DataPaths[static_cast<std::size_t>(DatabasePathIndex(i))])) return 0;
  FlowDataSettings env = FlowDataEnv();
  env.nCharaEffects = static_cast<std::int32_t>(database.vecCharaEffects.size());
  SetFlowDataEnv(env);
  return static_cast<int>(database.vecCharaEffects.size()) - 1;
}

// The crowd with every walker translucent from the stage's start.
cStage VeilStage(int effect) {
  cStage stage = CrowdStage();
  cFlowCommand veil;
  veil.nKind = kCmdCharaEffect;
  veil.vecParams.assign(static_cast<std::size_t>(CommandParamCount(0, kCmdCharaEffect)), 0);
  veil.vecParams.at(0) = effect;
  veil.bParallel = 1;  // a stage-start flow runs only its zero-time commands
  cFlow flow;
  flow.nTrigger = kStageStart;
  flow.vecCommands = {veil};
  for (cCharaData& c : stage.vecCharas)
    if (c.nOperator != 0) c.vecFlows.push_back(flow);
  return stage;
}

// System.ini with the screen mode asked for; false when a key is missing.
bool ChooseScreenMode(const ScreenMode& mode) {
  const std::pair<std::string, int> keys[] = {
      {"Direct3D=", mode.direct3D}, {"WindowMode=", mode.windowMode}, {"Bpp=", mode.bpp}};
  std::istringstream lines(ReadAll("System.ini"));
  std::string out;
  int found = 0;
  for (std::string line; std::getline(lines, line);) {
    const bool crlf = !line.empty() && line.back() == '\r';
    for (const auto& [key, value] : keys)
      if (line.rfind(key, 0) == 0) {
        line = key + std::to_string(value) + (crlf ? "\r" : "");
        ++found;
      }
    out += line + "\n";
  }
  WriteAll("System.ini", out);
  return found == static_cast<int>(std::size(keys));
}

// The game folder, the current folder of the process from the first use on.
class GameFolder {
 public:
  GameFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lf_play_XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    m_path = pattern;
    m_previous = std::filesystem::current_path().string();
    std::filesystem::current_path(m_path);
    std::string error;
    cStage crowd = CrowdStage();
    if (!WriteDefaultGame("", error) || !crowd.SaveToFile(kCrowdStageFile) || !WriteGrowthStages()) return;
    const FlowDataSettings env = FlowDataEnv();
    const int effect = AddTranslucency();
    m_ready = effect > 0 && VeilStage(effect).SaveToFile(kVeilStageFile);
    SetFlowDataEnv(env);
  }
  ~GameFolder() {
    std::error_code ignored;
    if (!m_previous.empty()) std::filesystem::current_path(m_previous, ignored);
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;
  bool Ready() const { return m_ready; }

 private:
  std::string m_path;
  std::string m_previous;
  bool m_ready = false;
};

GameFolder& Folder() {
  static GameFolder folder;
  return folder;
}

// The arrows as the hero's keys: right for a second, then left.
class WalkingKeys : public InputSource {
 public:
  int nFrame = 0;
  bool KeyHeld(int virtualKey) override { return virtualKey == ((nFrame / 60) % 2 ? VK_LEFT : VK_RIGHT); }
  bool ReadJoystick(UINT, JoystickState&) override { return false; }
};

LRESULT QuietWindow(HWND, UINT, WPARAM, LPARAM) { return 0; }

cGameScene* PlayScene() { return g_pGameScene.load(); }
bool InPlay() { return PlayScene() && PlayScene()->nState == cGameScene::kStatePlay; }

// One frame of the scene manager, never paced.
void Frame(WalkingKeys& keys) {
  ++keys.nFrame;
  g_SceneManager.nFrameRate = 0;
  g_SceneManager.Frame();
}

bool FramesUntilPlay(WalkingKeys& keys) {
  for (int i = 0; i < kMaxFramesToPlay && !InPlay(); ++i) Frame(keys);
  return InPlay();
}

// Whether the back end runs the mode asked for: a Direct3D that fails to
// start falls back to DirectDraw.
bool InMode(const ScreenMode& mode) {
  const DDINITPARAMS& p = g_DDInitParams;
  return p.bDirect3D == mode.direct3D && p.nWindowMode == mode.windowMode && p.nBpp == (mode.bpp ? mode.bpp : 32);
}

// The program started on the stage in the back end, and stopped again.
class RunningGame {
 public:
  explicit RunningGame(const Case& c) {
    static HWND window = CreateWindowHandle(QuietWindow, nullptr);
    g_hWnd = window;
    InstallInputSource(&keys);
    m_started = Folder().Ready() && ChooseScreenMode(c.mode) &&
                InitApplication(c.stage, SW_SHOWNORMAL) == StartResult::kReady && InMode(c.mode);
    g_SceneManager.bUnpaced = true;
  }
  ~RunningGame() {
    g_SceneManager.Destroy();
    g_SceneManager = cSceneManager();
    g_BgmManager.Release();
    ReleaseDirectSound();
    ReleaseFonts();
    ReleaseDigitStrips();
    DDReleaseAll();
    ResetSurfaceTables();
    InstallInputSource(nullptr);
  }
  RunningGame(const RunningGame&) = delete;
  RunningGame& operator=(const RunningGame&) = delete;

  bool Started() const { return m_started; }
  WalkingKeys keys;

 private:
  bool m_started = false;
};

struct Crowd {
  double charas = 0, shots = 0, items = 0, translucent = 0;
  void Add(const World& world) {
    charas += static_cast<double>(world.CharaList.size());
    translucent += static_cast<double>(std::count_if(world.CharaList.begin(), world.CharaList.end(),
                                                     [](const cChara& c) { return c.m_Effect.Kind() == kHalfKind; }));
    shots += static_cast<double>(world.m_Shots.size());
    items += static_cast<double>(world.ItemList.size());
  }
};

bool CameIntoPlay(benchmark::State& state, RunningGame& game) {
  if (game.Started() && FramesUntilPlay(game.keys)) return true;
  state.SkipWithError("the stage did not come into play");
  return false;
}

// The play frames of one case; the frame's mean time in ms, 0 when it
// did not come into play.
double PlayFrames(benchmark::State& state, const Case& c) {
  RunningGame game(c);
  if (!CameIntoPlay(state, game)) return 0;
  Crowd crowd;
  double frames = 0, restarts = 0, totalMs = 0, worstMs = 0;
  for (auto _ : state) {
    if (!InPlay()) {
      state.PauseTiming();
      ++restarts;
      const bool back = FramesUntilPlay(game.keys);
      state.ResumeTiming();
      if (!back) {
        state.SkipWithError("the stage did not come back into play");
        return 0;
      }
    }
    const auto start = std::chrono::steady_clock::now();
    Frame(game.keys);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    totalMs += ms;
    worstMs = std::max(worstMs, ms);
    ++frames;
    if (cGameScene* scene = PlayScene()) crowd.Add(scene->m_World);
  }
  const double perFrame = frames > 0 ? totalMs / frames : 0;
  state.SetLabel(c.label);
  state.counters["budget_pct"] = perFrame / kBudgetMs * 100.0;
  state.counters["worst_ms"] = worstMs;
  state.counters["restarts"] = restarts;
  state.counters["charas"] = frames > 0 ? crowd.charas / frames : 0;
  state.counters["shots"] = frames > 0 ? crowd.shots / frames : 0;
  state.counters["items"] = frames > 0 ? crowd.items / frames : 0;
  state.counters["translucent"] = frames > 0 ? crowd.translucent / frames : 0;
  return perFrame;
}

void BM_PlayFrame(benchmark::State& state) { PlayFrames(state, kCases[state.range(0)]); }
BENCHMARK(BM_PlayFrame)->DenseRange(0, static_cast<int>(std::size(kCases)) - 1)->Unit(benchmark::kMillisecond);

void BM_PlayFrameGrowth(benchmark::State& state) {
  const int walkers = static_cast<int>(state.range(0));
  const std::string stage = GrowthStagePath(walkers);
  const double ms = PlayFrames(state, {"crowd growth, Direct3D 32", kD3D32, stage.c_str()});
  state.counters["us_per_walker"] = ms * 1000.0 / walkers;
}
BENCHMARK(BM_PlayFrameGrowth)->Arg(10)->Arg(100)->Arg(400)->Arg(1000)->Unit(benchmark::kMillisecond);

// The present alone, the back end's end of the frame with the conversion to
// the shown picture, of one play frame's picture again and again: the part
// of the frame above that no change to the world or the drawing moves.
void BM_PlayPresent(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  RunningGame game(c);
  if (!CameIntoPlay(state, game)) return;
  Frame(game.keys);
  for (auto _ : state) g_SceneManager.Present();
  state.SetLabel(c.label);
}
BENCHMARK(BM_PlayPresent)->DenseRange(0, kPresentCases - 1)->Unit(benchmark::kMillisecond);

}  // namespace
