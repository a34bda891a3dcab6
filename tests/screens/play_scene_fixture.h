// A play scene over a small stage of the game's own records, with the
// pictures it loads written into a temporary game folder, a software back
// end, scripted keys and a main window that records the sound requests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/input_state.h"
#include "core/process.h"
#include "data/replay.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "data/system_data.h"
#include "gfx/fade.h"
#include "gfx/surface.h"
#include "platform/input/input_devices.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "screens/game_scene.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/stage_grid.h"
#include "tests/support/temp_folder.h"

// The keys held now, as the asynchronous key state reads them.
class HeldKeys : public InputSource {
 public:
  std::set<int> held;
  bool KeyHeld(int virtualKey) override { return held.count(virtualKey) != 0; }
  bool ReadJoystick(UINT, JoystickState&) override { return false; }
};

struct SentRequest {
  UINT nMessage;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const SentRequest&) const = default;
};

class PlaySceneTest : public ::testing::Test {
 protected:
  static constexpr const char* kLayerImage = "bmp\\back\\Sky.bmp";
  static constexpr const char* kBlockImage = "bmp\\Block.bmp";

  void SetUp() override {
    SetAutomationAnswers({});
    m_savedSystem = g_SystemData;
    m_savedScenes = g_SceneManager;
    m_savedInput = g_Input;
    ASSERT_TRUE(StartTestBackEnd({true, 32, 1}));
    WritePictures();
    sent().clear();
    m_window = CreateWindowHandle(RecordingProc, nullptr);
    g_hWnd = m_window;
    InstallInputSource(&keys);
    g_Input.assign(1, cInputState{});
    g_SaveData = cSaveData();
    g_SaveData.nStartLives = 3;
    ASSERT_TRUE(BuildGridStage(g_Stage, {"..........", "..P.......", "##########"}, GridOptions{}));
    g_Stage.vecBgLayers.assign(2, cBgLayer());
    g_Stage.vecBgLayers[0].bFill = 0;
    g_Stage.vecBgLayers[0].strImage = kLayerImage;
    g_Stage.vecBgLayers[1].bFill = 1;
    g_Stage.nFrameRate = 30;
    g_StageSnapshot = g_Stage;
    g_SceneManager.nPrevScene = 1;
    g_SceneManager.nMenuType = 0;
    g_SceneManager.nPlayMode = 0;
    g_SceneManager.nModeFlag = 0;
    g_SystemData.bReplaySave = 0;
    g_SystemData.bStoryContinue = 0;
    // A fade of another test may have stopped half-way.
    std::array<PALETTEENTRY, 256> work{};
    DDFadeIn(work, 0, 255, 0, 0, 0, 1, g_Palette, true);
    scene = std::make_unique<cGameScene>();
  }

  void TearDown() override {
    scene.reset();
    InstallInputSource(nullptr);
    DestroyWindow(m_window);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    g_hWnd = nullptr;
    StopTestBackEnd();
    g_Stage = cStage();
    g_StageSnapshot = cStage();
    g_SaveData = cSaveData();
    g_Replay1.Reset();
    g_Replay2.Reset();
    g_ReplayPlayback = ReplayPlayback();
    g_bTestPlay = 0;
    g_PlayHold.bClosing = 0;
    g_Input = m_savedInput;
    g_SceneManager = m_savedScenes;
    g_SystemData = m_savedSystem;
  }

  // Every picture of the system images that must exist, and one layer image.
  static void WritePictures() {
    const DIBSECTION_DATA cell = MakeRgbImage(64, 64, std::vector<std::uint32_t>(64 * 64, 0x336699));
    for (const char* path : {kBlockImage, "bmp\\Character1.bmp", "bmp\\Item.bmp", "bmp\\Item_Mini.bmp", "bmp\\Mark.bmp",
                             "bmp\\Window.bmp", "bmp\\StatusWindow.bmp", "bmp\\Title.bmp", "bmp\\Accessory.bmp",
                             "bmp\\Symbol.bmp", "bmp\\Word.bmp", kLayerImage})
      WriteTestBitmap(path, cell);
    // The shot sheet: 8 columns by 30 rows of 16-dot cells.
    WriteTestBitmap("bmp\\Shot.bmp", MakeRgbImage(128, 480, std::vector<std::uint32_t>(128 * 480, 0x996633)));
  }

  // The first frame enters the stage; the scene is then put into play.
  void EnterAndPlay() {
    scene->Run();
    ASSERT_FALSE(scene->m_World.Players.empty()) << "the stage was built";
    scene->nState = cGameScene::kStatePlay;
    sent().clear();
  }

  // One play frame with player 1 holding these bits (the frame driver's poll).
  void PlayFrameWith(std::uint16_t dirBits, std::uint16_t buttonBits) {
    g_Input[0].nDirBits = dirBits;
    g_Input[0].nButtonBits = buttonBits;
    scene->Run();
  }

  static bool ClosePosted() {
    MSG msg;
    return PeekMessageA(&msg, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE) != 0;
  }

  static std::vector<SentRequest>& sent() {
    static std::vector<SentRequest> requests;
    return requests;
  }

  static LRESULT RecordingProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PLAYSE || message == WM_PLAYBGM) sent().push_back({message, wParam, lParam});
    return 0;
  }

  ScopedGameFolder folder;
  HeldKeys keys;
  std::unique_ptr<cGameScene> scene;

 private:
  HWND m_window = nullptr;
  cSystemData m_savedSystem;
  cSceneManager m_savedScenes;
  std::vector<cInputState> m_savedInput;
};
