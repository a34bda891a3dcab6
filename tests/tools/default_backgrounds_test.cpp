// The default stages' backdrops: every play-scene slot a stage fills names a
// picture that loads in each back end, the shown ones in the screen's size,
// the spare ones hidden; the sky covers
// every dot (it is drawn without the colour key) and the land in front of it
// stands on a whole foot and meets itself across the picture's sides.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "data/database.h"
#include "data/stage.h"
#include "gfx/surface.h"
#include "gfx/surface_create.h"
#include "platform/gdi/gdi.h"
#include "platform/video/screen_geometry.h"
#include "screens/play_images.h"
#include "tests/support/game_folder.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tools/default_backgrounds.h"
#include "tools/default_stage.h"

namespace {

class DefaultBackdropSlots : public testing::TestWithParam<TestBackEnd> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(MakeGameFolder(folder, error)) << error;
    for (int i = 0; i < kBackgroundImages; ++i) saved.push_back(Slot(i).strPath);
  }
  void TearDown() override {
    StopTestBackEnd();
    for (int i = 0; i < kBackgroundImages; ++i) Slot(i).strPath = saved[static_cast<std::size_t>(i)];
  }
  static DDSURFACEINFO& Slot(int layer) { return g_SurfaceInfo[static_cast<std::size_t>(kSurfBackground + layer)]; }

  ScopedGameFolder folder;
  std::vector<std::string> saved;
};

TEST_P(DefaultBackdropSlots, EveryStagesLayersLoadInTheScreensSize) {
  ASSERT_TRUE(StartTestBackEnd(GetParam()));
  for (const std::string& name : DefaultStageNames()) {
    SCOPED_TRACE(name);
    const std::vector<cBgLayer> layers = DefaultStage(cDatabase(), name).vecBgLayers;
    ASSERT_EQ(layers.size(), static_cast<std::size_t>(kBackgroundImages));
    std::vector<int> rows;
    for (std::size_t i = 0; i < layers.size(); ++i) {
      EXPECT_EQ(layers[i].bFill, 0) << i;
      Slot(static_cast<int>(i)).strPath = layers[i].strImage;
      rows.push_back(kSurfBackground + static_cast<int>(i));
    }
    EXPECT_EQ(layers[0].bShown, 1);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(DDLoadSurfaces(g_SD.data(), rows, static_cast<int>(rows.size())));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("MessageBox"), std::string::npos) << err;
    for (std::size_t i = 0; i < layers.size(); ++i) {
      const DDSURFACEDATA& slot = g_SD[static_cast<std::size_t>(rows[i])];
      EXPECT_GT(slot.nWidth, 0) << i;
      if (!layers[i].bShown) continue;
      EXPECT_EQ(slot.nWidth, kScreenWidth) << i;
      EXPECT_EQ(slot.nHeight, kScreenHeight) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, DefaultBackdropSlots,
                         testing::Values(TestBackEnd{true, 32, 1}, TestBackEnd{false, 8, 0}), BackEndName());

// The topmost drawn row of a column, the picture's height when it has none.
int LandTop(const DIBSECTION_DATA& p, int x) {
  for (int y = 0; y < p.height; ++y)
    if (p.PixelIndex(x, y) != 0) return y;
  return p.height;
}

int ClearDots(const DIBSECTION_DATA& p, int y0, int y1) {
  int clear = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < p.width; ++x) clear += p.PixelIndex(x, y) == 0;
  return clear;
}

TEST(DefaultBackdropPictures, TheSkyIsWholeAndTheLandStandsOnAWholeFootAndTiles) {
  ScopedGameFolder folder;
  std::string error;
  ASSERT_TRUE(MakeGameFolder(folder, error)) << error;
  for (const Backdrop mood : {Backdrop::kDay, Backdrop::kDusk, Backdrop::kNight}) {
    std::vector<cBgLayer> layers = BackdropLayers(mood);
    std::erase_if(layers, [](const cBgLayer& l) { return !l.bShown; });
    ASSERT_EQ(layers.size(), 3u);
    for (std::size_t i = 0; i < layers.size(); ++i) {
      SCOPED_TRACE(layers[i].strImage);
      DIBSECTION_DATA p;
      ASSERT_TRUE(LoadBitmapFile(layers[i].strImage.c_str(), p, error)) << error;
      ASSERT_EQ(p.width, kScreenWidth);
      ASSERT_EQ(p.height, kScreenHeight);
      if (i == 0) {
        EXPECT_EQ(ClearDots(p, 0, p.height), 0) << "the first layer is drawn without the key";
        continue;
      }
      // The sky shows above the land, and no gap in the land's foot shows
      // it below the horizon where the stage's pits are.
      EXPECT_EQ(ClearDots(p, 0, 80), kScreenWidth * 80);
      EXPECT_EQ(ClearDots(p, 416, p.height), 0);
      // The outline goes on across the sides: a dot in from each side (the
      // rim is drawn across them), its tops lie no further apart than the
      // steepest slope climbs over the three columns between.
      EXPECT_LE(std::abs(LandTop(p, 1) - LandTop(p, p.width - 2)), 6);
    }
  }
}

}  // namespace
