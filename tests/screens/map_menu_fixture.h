// The menu scenes between the world map and the play: the default game's
// pictures and palette in a temporary folder, the fonts, a software back end,
// player 1's keys set frame by frame, and a main window that records the
// sound and music requests. Fades complete in one frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/input_state.h"
#include "core/process.h"
#include "data/ranking.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "data/system_data.h"
#include "gfx/device.h"
#include "gfx/fade.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "gfx/surface_create.h"
#include "platform/d3d9/d3d9.h"
#include "platform/ddraw/ddraw.h"
#include "platform/video/png_file.h"
#include "platform/video/video.h"
#include "platform/win/file_system.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "screens/menu.h"
#include "screens/scene_manager.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tools/default_images.h"
#include "tools/default_pictures.h"

class MenuSceneFixture : public ::testing::Test {
 protected:
  void SetUpWith(const TestBackEnd& mode) {
    SetAutomationAnswers({});
    m_savedSystem = g_SystemData;
    m_savedScenes = g_SceneManager;
    m_savedInput = g_Input;
    std::string error;
    // The default game's palette and pictures; the rest of it is not needed.
    const std::string game = FromNativePath(folder.Path());
    ASSERT_TRUE(WriteDefaultPictures(game, error) && WriteDefaultPlayImages(game, error)) << error;
    std::filesystem::create_directories(folder.File("user_data/story"));  // as the start makes it
    ASSERT_TRUE(StartTestBackEnd(mode)) << DescribeBackEnd(mode);
    const char* palette = g_SurfaceInfo[0].strPath.c_str();
    ASSERT_TRUE(DDLoadPaletteFromFile(g_Palette, palette, mode.nWindowMode));
    ASSERT_EQ(DDSetTransmit(palette), 1);
    g_CurrentPalette = g_SavedPalette = g_Palette;
    ASSERT_EQ(CreateFontsFromTable(g_Font.data(), g_FontInfo.data(), 3), 1);
    g_SystemData = cSystemData();
    g_Font[1].bPictureFont = g_SystemData.bFont2Fast;  // as the start sets font 1
    g_Font[1].bCentre = g_SystemData.nFont2Mode;
    sent().clear();
    m_window = CreateWindowHandle(RecordingProc, nullptr);
    g_hWnd = m_window;
    g_Input.assign(1, cInputState{});
    g_SaveData = cSaveData();
    g_SaveSlots.assign(kSaveSlotCount, cSaveSlotInfo());
    g_RankingData.Reset();
    g_SceneManager.nFadeSpeed = 0;
    g_SceneManager.nPlayMode = 0;
    g_SceneManager.nModeFlag = 0;
    g_SceneManager.nSelectIndex = g_SceneManager.nSelectTop = 0;
    // A fade of another test may have stopped half-way.
    std::array<PALETTEENTRY, 256> work{};
    DDFadeIn(work, 0, 255, 0, 0, 0, 1, g_Palette, true);
  }
  void SetUp() override { SetUpWith({true, 32, 1}); }

  void TearDown() override {
    DestroyWindow(m_window);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    g_hWnd = nullptr;
    ReleaseFonts();
    g_FontList.clear();
    StopTestBackEnd();
    g_MenuCursor.Reset();
    g_Stage = cStage();
    g_StageSnapshot = cStage();
    g_SaveData = cSaveData();
    g_SaveSlots.assign(kSaveSlotCount, cSaveSlotInfo());
    g_RankingData.Reset();
    SetLocalTimeForTesting(nullptr);
    g_Input = m_savedInput;
    g_SceneManager = m_savedScenes;
    g_SystemData = m_savedSystem;
  }

  // One frame of the scene with player 1 pressing these bits, then one with
  // nothing pressed, so that the next press counts again.
  static void Press(cScene& scene, std::uint16_t dirBits, std::uint16_t buttonBits) {
    Frame(scene, dirBits, buttonBits);
    Frame(scene, 0, 0);
  }
  static void Frame(cScene& scene, std::uint16_t dirBits, std::uint16_t buttonBits) {
    g_Input[0].nDirBits = dirBits;
    g_Input[0].nButtonBits = buttonBits;
    scene.Run();
  }

  // The system sounds asked for since the last call.
  static std::vector<int> TakeSounds() {
    std::vector<int> out;
    for (const SentRequest& r : sent())
      if (r.nMessage == WM_PLAYSE) out.push_back(static_cast<int>(r.wParam));
    std::erase_if(sent(), [](const SentRequest& r) { return r.nMessage == WM_PLAYSE; });
    return out;
  }
  // The music situations asked for.
  static std::vector<int> BgmSituations() {
    std::vector<int> out;
    for (const SentRequest& r : sent())
      if (r.nMessage == WM_PLAYBGM) out.push_back(static_cast<int>(r.wParam));
    return out;
  }
  static bool ClosePosted() {
    MSG msg;
    return PeekMessageA(&msg, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE) != 0;
  }

  // The frame as the back end shows it; with LUMENFOLD_DUMP_DIR set it is
  // also written there as a PNG for a person to look at.
  static std::vector<std::uint32_t> ShownFrame(const std::string& dumpName) {
    std::vector<std::uint32_t> frame;
    if (lpDTCon) {
      DDEndFrame(0, 0, nullptr);
      frame = D3D9TestLastPresentedFrame();
    } else {
      RECT client{0, 0, kScreenWidth, kScreenHeight};
      if (g_DDInitParams.nWindowMode)
        PrimarySD.lpDDS->lpDDS->Blt(&client, BackBuffer.lpDDS->lpDDS, nullptr, DDBLT_WAIT, nullptr);
      else
        PrimarySD.lpDDS->lpDDS->Flip(nullptr, DDFLIP_WAIT);
      frame = DDrawTestLastShownFrame();
    }
    if (const char* dir = std::getenv("LUMENFOLD_DUMP_DIR")) {
      std::string error;
      EXPECT_TRUE(
          WritePng(std::string(dir) + "/" + dumpName + ".png", frame.data(), kScreenWidth, kScreenHeight, error))
          << error;
    }
    return frame;
  }

  // Whole files compared without printing them.
  static testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return testing::AssertionFailure() << actual.size() << " bytes against " << expected.size()
                                       << ", first difference at " << at;
  }

  ScopedGameFolder folder;

 private:
  struct SentRequest {
    UINT nMessage;
    WPARAM wParam;
  };
  static std::vector<SentRequest>& sent() {
    static std::vector<SentRequest> requests;
    return requests;
  }
  static LRESULT RecordingProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_PLAYSE || message == WM_PLAYBGM) sent().push_back({message, wParam});
    return 0;
  }

  HWND m_window = nullptr;
  cSystemData m_savedSystem;
  cSceneManager m_savedScenes;
  std::vector<cInputState> m_savedInput;
};
