// The play frame as the game thread runs it in play, through the scene
// manager's frame: the keys polled, the play scene's state 2 (player 1's
// keys, the world step with its flows, the playing-form draw) and the
// present with its conversion to the shown picture. The program starts in
// process on a default game folder, as a test play of a stage, in a window
// at 32 bits, in Direct3D or in DirectDraw. Two stages: the default game's
// first one, and a crowd on the large stage (a room cut into it, walkers of
// two teams firing fans of shots, a row of coins, front-layer blocks below).
// The hero walks one way and the other a second at a time. Frames that are
// not play frames (a death's restart, its banner) run untimed. The budget
// counter is the frame's share of a 60 Hz frame (16.7 ms) in percent;
// BM_PlayPresent times the present alone. BM_SurfaceCopyMemcpy/2
// (raster_copy_bench.cpp) copies one 32-bit frame's bytes, the baseline the
// figures are read against.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell.h"
#include "bench/large_stage.h"
#include "core/process.h"
#include "data/command_labels.h"
#include "data/database.h"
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

struct Case {
  const char* label;
  int direct3D;
  const char* stage;
};

const Case kCases[] = {
    {"first stage, Direct3D 32", 1, kDefaultStagePath},
    {"first stage, DirectDraw 32", 0, kDefaultStagePath},
    {"crowd, Direct3D 32", 1, kCrowdStagePath},
    {"crowd, DirectDraw 32", 0, kCrowdStagePath},
};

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

cStage CrowdStage() {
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
  for (int i = 0; i < kWalkers; ++i) {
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

// System.ini with the back end asked for (the default game's is in a window).
bool ChooseBackEnd(int direct3D) {
  std::ifstream in("System.ini", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::istringstream lines(text.str());
  std::string out;
  for (std::string line; std::getline(lines, line);) {
    const bool crlf = !line.empty() && line.back() == '\r';
    if (line.rfind("Direct3D=", 0) == 0) line = "Direct3D=" + std::to_string(direct3D) + (crlf ? "\r" : "");
    out += line + "\n";
  }
  std::ofstream("System.ini", std::ios::binary) << out;
  return out.find("Direct3D=") != std::string::npos;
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
    m_ready = WriteDefaultGame("", error) && crowd.SaveToFile(kCrowdStageFile);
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
  bool KeyHeld(int virtualKey) override {
    return virtualKey == ((nFrame / 60) % 2 ? VK_LEFT : VK_RIGHT);
  }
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

// The program started on the stage in the back end, and stopped again.
class RunningGame {
 public:
  explicit RunningGame(const Case& c) {
    static HWND window = CreateWindowHandle(QuietWindow, nullptr);
    g_hWnd = window;
    InstallInputSource(&keys);
    m_started = Folder().Ready() && ChooseBackEnd(c.direct3D) && InitApplication(c.stage, SW_SHOWNORMAL);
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
  double charas = 0, shots = 0, items = 0;
  void Add(const World& world) {
    charas += static_cast<double>(world.m_CharaList.size());
    shots += static_cast<double>(world.m_Shots.size());
    items += static_cast<double>(world.m_ItemList.size());
  }
};

bool CameIntoPlay(benchmark::State& state, RunningGame& game) {
  if (game.Started() && FramesUntilPlay(game.keys)) return true;
  state.SkipWithError("the stage did not come into play");
  return false;
}

void BM_PlayFrame(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  RunningGame game(c);
  if (!CameIntoPlay(state, game)) return;
  Crowd crowd;
  double frames = 0, restarts = 0, totalMs = 0, worstMs = 0;
  for (auto _ : state) {
    if (!InPlay()) {
      state.PauseTiming();
      ++restarts;
      const bool back = FramesUntilPlay(game.keys);
      state.ResumeTiming();
      if (!back) return state.SkipWithError("the stage did not come back into play");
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
}
BENCHMARK(BM_PlayFrame)->DenseRange(0, static_cast<int>(std::size(kCases)) - 1)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_PlayPresent)->DenseRange(0, static_cast<int>(std::size(kCases)) - 1)->Unit(benchmark::kMillisecond);

}  // namespace
