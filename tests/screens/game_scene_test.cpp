// The play scene's construction, its entry into a stage from another scene
// and from itself, the opening fade, the world's sound and the music memo.
#include "screens/game_scene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/log.h"
#include "core/process.h"
#include "gfx/blit.h"
#include "gfx/blit_flags.h"
#include "gfx/device.h"
#include "gfx/surface_create.h"
#include "platform/win/file_system.h"
#include "screens/play_images.h"
#include "screens/scene_factory.h"
#include "sound/bgm_manager.h"
#include "tests/screens/play_scene_fixture.h"
#include "world/picture_cell.h"

namespace {

// The cases set global state, run the scene with Run() and read the outcome back from globals:
// surface slots in g_SD and g_SurfaceInfo, lives and score in g_SaveData, the music memo in
// g_SceneManager. The first Run() does the whole stage entry, so whatever a case wants the entry
// to see has to be set before it. The PlaySceneTest cases share the fixture's scene, temporary
// folder and list of sent sound requests. The two plain tests at the end have no fixture, so they
// arrange and restore the globals themselves.
bool Loaded(int surface) { return g_SD[static_cast<std::size_t>(surface)].lpDT != nullptr; }

TEST_F(PlaySceneTest, EnteredFromAnotherSceneLoadsTheSystemImagesStartsTheRunAndTakesALife) {
  // Lives, score and the generator's seed start at values other than the expected 2, 0 and 1, so a
  // start that skipped a reset would show.
  g_SaveData.nLives = 0;
  g_SaveData.nTotalScore = 77;
  scene->m_PresentRng.Seed(99);
  scene->Run();
  EXPECT_EQ(scene->nState, cGameScene::kStateFadeIn);
  EXPECT_EQ(scene->m_PresentRng.State(), 1u) << "the stage start seeds the frozen draws' numbers";
  EXPECT_TRUE(Loaded(2)) << "the block sheet of the full set";
  EXPECT_TRUE(Loaded(70)) << "the last work surface of the full set";
  EXPECT_TRUE(Loaded(55)) << "layer 0 names an image";
  EXPECT_EQ(g_SurfaceInfo[55].strPath, kLayerImage);
  for (int slot = 56; slot <= 62; ++slot)
    EXPECT_EQ(g_SurfaceInfo[static_cast<std::size_t>(slot)].strPath, "") << "slot " << slot << ": fill or no layer";
  EXPECT_EQ(g_SaveData.nLives, 2) << "the start lives, one taken";
  EXPECT_EQ(g_SaveData.nTotalScore, 0);
  ASSERT_EQ(scene->m_World.Players.size(), 1u);
  EXPECT_EQ(scene->vRankPos.size(), 5u);
  EXPECT_EQ(g_SceneManager.nFrameRate, 30) << "the stage's frame rate";

  int w = 0, h = 0;
  EXPECT_TRUE(scene->GetSurfaceSize(2, w, h));
  // Both sides go into one number, so 64 x 64 gives 64064 and a wrong width or height fails the
  // same check.
  EXPECT_EQ(w * 1000 + h, 64 * 1000 + 64);
  EXPECT_FALSE(scene->GetSurfaceSize(kFixedSurfaceCount, w, h));
  EXPECT_FALSE(scene->IsDirectDrawMode());
  EXPECT_FALSE(scene->HasDirectDrawSurface(2)) << "Direct3D surfaces have no DirectDraw part";
}

TEST_F(PlaySceneTest, EnteredFromItselfLoadsOnlyTheLayersAndKeepsScoreAndLives) {
  // 4 is the play scene's own number, the one NewScene(4) makes it from, so this entry counts as
  // the scene following itself.
  g_SceneManager.nPrevScene = 4;
  g_SaveData.nLives = 5;
  g_SaveData.nTotalScore = 77;
  scene->Run();
  // Nothing has filled slot 2 in this case, so it being empty after Run() proves that this entry
  // did not load the full set.
  EXPECT_FALSE(Loaded(2)) << "the system images stay as they were";
  EXPECT_TRUE(Loaded(55));
  EXPECT_EQ(g_SaveData.nLives, 5);
  EXPECT_EQ(g_SaveData.nTotalScore, 77);
  EXPECT_EQ(scene->m_World.Players.size(), 1u);
}

// Returns a copy that outlives the surface. lpDT is followed without a test, so the surface must
// have been created.
std::vector<std::uint8_t> Bytes(DDSURFACEDATA& surface) { return surface.lpDT->lpSurface->Pixels().bytes; }

// The padded shot cells are made by the first look-up that names them, in
// the middle of a frame's queued draws and draw colour, exactly as they
// would have been at the stage's start; the frame's draws stay as they were.
TEST_F(PlaySceneTest, TheShotCellsAreMadeAtTheirFirstLookUpAsAtTheStart) {
  EnterAndPlay();
  const std::pair<int, int> pairs[] = {{kSurfShotCells, kSurfShotSheet}, {kSurfShotCellsMirror, kSurfShotSheetMirror}};
  // The expected pixels, made here by calling PadShotCells directly on the sheets that the stage
  // loaded.
  std::vector<std::vector<std::uint8_t>> eager;
  for (const auto& pair : pairs) {
    DDSURFACEDATA made;
    ASSERT_TRUE(DDCreateSurface(made, 256, 960, 1, 1, 0, 0, 0));
    PadShotCells(made, g_SD[static_cast<std::size_t>(pair.second)]);
    eager.push_back(Bytes(made));
    DDReleaseSurface(&made);
  }
  // Without this check the comparison at the end would also pass if the cells had been made early.
  EXPECT_NE(Bytes(g_SD[kSurfShotCells]), eager.front()) << "not made at the stage's start";
  // One draw is waiting and the draw colour is unusual when the look-up comes, so an added draw,
  // an early flush or a changed colour is seen afterwards.
  BeginDrawQueue(true);
  RegisterDrawQueueGroup(g_SD[kSurfShotSheet]);
  DDBlt(BackBuffer, 0, 0, 16, 16, g_SD[kSurfShotSheet], 0, 0, kKeyed);
  DDSetDrawColor(0x80402010u);
  // A single look-up of the plain shot picture; the loop below then expects both the plain and the
  // mirrored cells to be ready.
  LookupPictureCell(scene->m_World, kPicFacing, kGfxShot, 3, 0, nullptr, 0);
  EXPECT_EQ(g_DrawQueue.items.size(), 1u);
  EXPECT_EQ(lpDTCon->dwDrawColor, 0x80402010u);
  DDResetDrawColor();
  FlushDrawQueue();
  for (std::size_t i = 0; i < eager.size(); ++i)
    EXPECT_EQ(Bytes(g_SD[static_cast<std::size_t>(pairs[i].first)]), eager[i]) << pairs[i].first;
}

TEST_F(PlaySceneTest, ALayerImageOutsideTheGameFolderIsSkippedAsAMissingOne) {
  OutsideFolder outside(folder);
  WriteTestBitmap(outside.File("X.bmp"), MakeRgbImage(8, 8, std::vector<std::uint32_t>(64, 0x123456)));
  for (const auto& [how, name] : outside.EscapingNames("X.bmp")) {
    SCOPED_TRACE(how);
    // Opened again for each name. One matching line is expected per round, so lines of an earlier
    // round must not remain.
    ASSERT_TRUE(ReportOpen("Report_Game.txt"));
    g_Stage.vecBgLayers[0].strImage = name;
    // The new scene is constructed before the assignment destroys the old one, so for a moment
    // both exist.
    scene = std::make_unique<cGameScene>();
    scene->Run();
    EXPECT_EQ(g_SurfaceInfo[55].strPath, "");
    EXPECT_EQ(g_SD[55].nWidth, 0) << "no image was read";
    EXPECT_FALSE(ClosePosted()) << "an optional image";
    EXPECT_EQ(scene->m_World.Players.size(), 1u) << "the stage is played";
    std::vector<std::string> named;
    for (const std::string& line : Lines(ReadText(folder.File("Report_Game.txt"))))
      if (line.find("X.bmp") != std::string::npos) named.push_back(line);
    EXPECT_EQ(named, std::vector<std::string>{RefusedNameLine(name)});
  }
}

TEST_F(PlaySceneTest, AnImageThatDoesNotLoadClosesTheProgramWithoutAStage) {
  DeleteFileA(kBlockImage);
  scene->Run();
  EXPECT_TRUE(ClosePosted());
  EXPECT_TRUE(scene->m_World.Players.empty());
  EXPECT_EQ(scene->nState, cGameScene::kStateFadeIn) << "the scene goes on until the close";
}

TEST_F(PlaySceneTest, TheFadeInEndsInTheBannerState) {
  g_SceneManager.nFadeSpeed = 30;
  int frames = 0;
  // The count of 10 stops the loop if the fade hangs. At speed 30 three runs reach 90 degrees and
  // the fourth changes the state.
  while (scene->nState <= cGameScene::kStateFadeIn && frames < 10) {
    scene->Run();
    ++frames;
  }
  EXPECT_EQ(scene->nState, cGameScene::kStateBanner);
  EXPECT_EQ(frames, 4) << "30, 60 and 90 degrees, then the end";
}

TEST_F(PlaySceneTest, TheScenesSoundForgetsTheMusicMemoAndSendsOnlyRealSounds) {
  ISound& sound = *scene->m_World.m_Services.pSound;
  sound.PlayDatabaseSound(0);
  EXPECT_TRUE(sent().empty()) << "sound 0 is none";
  sound.PlayDatabaseSound(3);
  // The memo is set to non-zero values first, so that the zeros below can only come from
  // PlayDatabaseBgm.
  g_SceneManager.nBgmNumber = 2;
  g_SceneManager.bBgmLoop = 1;
  sound.PlayDatabaseBgm(5, 1);
  EXPECT_EQ(g_SceneManager.nBgmNumber, 0);
  EXPECT_EQ(g_SceneManager.bBgmLoop, 0);
  EXPECT_EQ(g_bStageBgmLoop.load(), 1);
  // Sound 3 goes out as 19 and the earlier sound 0 left no entry; music 5 travels in the second
  // parameter.
  EXPECT_EQ(sent(), (std::vector<SentRequest>{{WM_PLAYSE, 19, 0}, {WM_PLAYBGM, 4, 5}}));
  g_bStageBgmLoop = 0;
}

TEST(GameScene, TheSceneIsTheWorldsScreensWhileItExists) {
  g_nStageBgm = 6;
  std::unique_ptr<cScene> made(NewScene(4));
  // A borrowed pointer: made owns the scene, so after the reset only g_pGameScene may be looked
  // at.
  auto* scene = dynamic_cast<cGameScene*>(made.get());
  ASSERT_NE(scene, nullptr) << "scene type 4 is the play scene";
  EXPECT_EQ(g_pGameScene, scene);
  EXPECT_EQ(scene->m_World.m_Services.pScreens, static_cast<IScreens*>(scene));
  EXPECT_EQ(scene->nState, -1);
  EXPECT_EQ(g_nStageBgm.load(), 0) << "no stage music is playing for it yet";
  made.reset();
  EXPECT_EQ(g_pGameScene, nullptr);
}

TEST(GameScene, ASituationsMusicEndsTheStageMusic) {
  // Kept for the end of the test, because the situation list is global and no fixture puts it
  // back.
  const std::vector<std::int32_t> saved = g_SystemData.vecSituationBgm;
  g_SystemData.vecSituationBgm = {0, 0, 0, 0};
  g_nStageBgm = 6;
  ServeBgmRequest(1, 0);
  EXPECT_EQ(g_nStageBgm.load(), 0);
  g_SystemData.vecSituationBgm = saved;
}

}  // namespace
