// DirectDraw frames after the video memory was lost: the frame restores the
// screen and the fixed table before the scene runs, so a scene that owns an
// empty surface finds it marked and redraws it in the same frame.
#include <gtest/gtest.h>

#include "core/log.h"
#include "gfx/device.h"
#include "gfx/surface_create.h"
#include "platform/ddraw/ddraw.h"
#include "platform/win/message_box.h"
#include "screens/play_images.h"
#include "screens/scene_manager.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

// Runs a scene manager on DirectDraw test back ends, empties the video memory with
// DDrawTestLoseSurfaces and checks what a restore brings back. The bLost flag is the hand-over:
// the restore sets it on a surface whose pixels are gone, and whoever owns the picture draws it
// again and clears the flag. Three holders of surfaces are covered: the fixed table, the list a
// scene gives out through OwnSurfaces, and the message list, whose restore also writes to the
// error log.
constexpr DWORD kPicture = 9;  // a palette number

// Draws its window surface again whenever the device says it was emptied.
class RedrawingScene final : public cScene {
 public:
  explicit RedrawingScene(DDSURFACEDATA& surface) : m_surface(surface) {}
  void Run() override {
    if (!m_surface.bLost) return;
    DDFillSurface(m_surface, kPicture);
    // Clearing the mark is what limits a loss to one redraw; left set, it would make the next Run
    // fill the surface again.
    m_surface.bLost = 0;
    ++redraws;
  }
  int redraws = 0;

 private:
  DDSURFACEDATA& m_surface;
};

// Keeps its window among its own surfaces, outside the fixed table.
class OwningScene final : public cScene {
 public:
  // Gives out the vector itself, so a mark set during the restore shows up in own[0].
  std::vector<DDSURFACEDATA>* OwnSurfaces() override { return &own; }
  std::vector<DDSURFACEDATA> own = std::vector<DDSURFACEDATA>(1);
};

class RestoreLostSurfacesTest : public testing::TestWithParam<TestBackEnd> {
 protected:
  void SetUp() override {
    SetAutomationAnswers({});
    ASSERT_TRUE(StartTestBackEnd(GetParam())) << DescribeBackEnd(GetParam());
    // The entry is not black, so the picture can be told from an emptied surface, which reads 0.
    g_Palette[kPicture] = PALETTEENTRY{40, 50, 60, 0};
    manager.bKeepScenes = 1;
    manager.bUnpaced = true;
  }
  void TearDown() override {
    // The slot points at a scene on the stack of a test body that has already returned, so it must
    // be cleared before the manager goes.
    manager.m_pScenes[0] = nullptr;
    StopTestBackEnd();
  }
  // The raw value depends on the colour depth, so compare it with an earlier reading or with 0,
  // not with an RGB colour.
  static std::uint32_t Pixel(DDSURFACEDATA& s) { return s.lpDDS->lpDDS->Pixels().Get(1, 1); }

  ScopedGameFolder folder;
  cSceneManager manager;
};

INSTANTIATE_TEST_SUITE_P(DirectDraw, RestoreLostSurfacesTest,
                         testing::Values(TestBackEnd{false, 8, 0}, TestBackEnd{false, 16, 0}), BackEndName());

TEST_P(RestoreLostSurfacesTest, TheSceneRedrawsWhatTheLossEmptied) {
  DDSURFACEDATA& window = g_SD[10];
  ASSERT_TRUE(DDCreateSurface(window, 4, 4, 0, 0, 0, 0, 0));
  DDFillSurface(window, kPicture);
  const std::uint32_t picture = Pixel(window);
  RedrawingScene scene(window);
  manager.m_pScenes[0] = &scene;

  EXPECT_EQ(manager.Frame(), 1);
  EXPECT_EQ(scene.redraws, 0) << "nothing was lost";

  DDrawTestLoseSurfaces();
  EXPECT_EQ(manager.RestoreLostSurfaces(), 1);
  EXPECT_EQ(PrimarySD.lpDDS->lpDDS->IsLost(), DD_OK);
  EXPECT_EQ(window.bLost, 1);
  EXPECT_EQ(Pixel(window), 0u) << "restored empty";
  // The scene has not run yet, so the mark is cleared by hand; the redraw counted below then
  // belongs to the second loss alone.
  window.bLost = 0;

  DDrawTestLoseSurfaces();
  EXPECT_EQ(manager.Frame(), 1) << "the frame goes on after the restore";
  EXPECT_EQ(scene.redraws, 1);
  EXPECT_EQ(Pixel(window), picture);
  EXPECT_EQ(window.bLost, 0);
  EXPECT_EQ(manager.Frame(), 1);
  EXPECT_EQ(scene.redraws, 1) << "one loss, one redraw";
}

TEST_P(RestoreLostSurfacesTest, AScenesOwnSurfacesAreRestoredAndMarked) {
  OwningScene scene;
  DDSURFACEDATA& window = scene.own[0];
  ASSERT_TRUE(DDCreateSurface(window, 4, 4, 0, 0, 0, 0, 0));
  DDFillSurface(window, kPicture);
  manager.m_pScenes[0] = &scene;
  DDrawTestLoseSurfaces();
  EXPECT_EQ(manager.RestoreLostSurfaces(), 1);
  EXPECT_EQ(window.bLost, 1) << "the scene learns that it must draw it again";
  EXPECT_EQ(window.lpDDS->lpDDS->IsLost(), DD_OK);
  DDReleaseSurface(&window);
}

TEST_P(RestoreLostSurfacesTest, TheMessageSurfacesLeaveALineInTheErrorLog) {
  ErrorLogInit(1, "EC_Game.txt");
  DDrawTestLoseSurfaces();
  // This restore runs while the message list is still empty and the next one with one entry, so
  // the log can show which of them wrote.
  EXPECT_EQ(manager.RestoreLostSurfaces(), 1);
  g_MessageSD.emplace_back();
  DDSURFACEDATA& message = g_MessageSD.front();
  ASSERT_TRUE(DDCreateSurface(message, 4, 4, 0, 0, 0, 0, 0));
  DDrawTestLoseSurfaces();
  EXPECT_EQ(manager.RestoreLostSurfaces(), 1);
  ErrorLogInit(0, "EC_Game.txt");
  DDReleaseSurface(&message);
  // The list is cleared only after the release, because message refers to its first element.
  g_MessageSD.clear();
  const std::string log = ReadText(folder.File("EC_Game.txt"));
  const std::string line = "if ( !RestoreSurface(Off_Msg) ) Off_Msg[0].bLost = 1";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  // Equal first and last positions mean that the line occurs exactly once.
  EXPECT_EQ(log.find(line), log.rfind(line)) << "no line while the list was empty\n" << log;
}

}  // namespace
