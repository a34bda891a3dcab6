// The display block of the report log: the mode and depth, DirectDraw's video
// memory and refresh rate, and under Direct3D every line the diagnostic part
// has, with what the software device really reports (caps, driver, format
// support, no acceleration).
#include <gtest/gtest.h>

#include <string>

#include "core/log.h"
#include "gfx/device.h"
#include "gfx/display_report.h"
#include "gfx/surface.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win/message_box.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

// Gives each test a log of its own in a temporary game folder but starts no back end, because the
// tests need different modes and one sets device caps before starting. Every test therefore starts
// its own back end before it writes a report.
class DisplayReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Opened before any back end starts. A failed assertion here skips the test body, though
    // TearDown still runs.
    ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
    SetAutomationAnswers({});
  }
  // Runs after a failed assertion too, and is also the only shutdown for the test that calls
  // DDInit directly.
  void TearDown() override { StopTestBackEnd(); }
  // Reads the file back by the name given to ReportOpen, so the two names must change together.
  std::string Report() const { return ReadText(folder.File("Report_Game.txt")); }

  // As a fixture member it is built before SetUp and destroyed after TearDown, so the folder
  // outlasts all logging.
  ScopedGameFolder folder;
};

// Every row but render target (textures only) and dynamic (textures only)
// is refused for both kinds.
const char* const kFormatMatrix =
    "AU-SU× AU-TE× \n"
    "DE-SU× DE-TE× \n"
    "DM-SU× DM-TE× \n"
    "DO-SU× DO-TE× \n"
    "DY-SU× DY-TE○ \n"
    "NP-SU× NP-TE× \n"
    "PO-SU× PO-TE× \n"
    "RT-SU× RT-TE× \n"
    "RE-SU× RE-TE○ \n"
    "SO-SU× SO-TE× \n"
    "WR-SU× WR-TE× \n";

TEST_F(DisplayReportTest, Direct3DWritesEveryLineOfTheDiagnosticPart) {
  ASSERT_TRUE(StartTestBackEnd({true, 32, 1}));
  ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);  // without the start's own lines
  ASSERT_EQ(WriteDisplayReport(1), 1);
  // The comparison covers the whole file, so an extra, missing or reordered line fails. The
  // std::string wrapper is needed because two C strings cannot be joined with +.
  const std::string expected = std::string(
                                   "Mode : Window\n"
                                   "Bpp : 32\n"
                                   "DirectX 9 (software)\n"
                                   "TextureMem : 253MB\n"  // 256 less the two screen-sized render targets
                                   "---デバイス0\n"
                                   "Destination : Software rasterizer\n"
                                   "VRAM : 256 MB\n"
                                   "Driver : software 9.00.0000.0000\n"
                                   "DDI : 9\n"
                                   "TextureMaxSize : (4096,4096)\n"
                                   "TextureMaxBlend : (1,1)\n"
                                   "Caps2 : 0x20000000\n"
                                   "Caps3 : 0x00000020\n"
                                   "TextureCaps : 0x00000000\n"
                                   "MaxTextureWidth : 4096\n"
                                   "MaxTextureHeight : 4096\n"
                                   "MaxTextureBlendStages : 1\n"
                                   "MaxSimultaneousTextures : 1\n"
                                   "D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD\n"
                                   "D3DCAPS2_DYNAMICTEXTURES\n") +
                               kFormatMatrix +
                               "DirectDraw : ×\n"
                               "Direct3D : ×\n"
                               "AGP : ×\n";
  EXPECT_EQ(Report(), expected);
}

TEST_F(DisplayReportTest, WithoutDetailTheDumpAndTheMatrixAreLeftOutAndTheCapsFollowTheDevice) {
  // The reset goes first so that the caps and version set next are laid over a fresh state, and
  // both precede DDInit, which brings up the device.
  D3D9TestReset();
  D3D9TestSetCaps(D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY, 1024);
  D3D9TestSetDriverInterfaceVersion(10);
  ASSERT_TRUE(DDInit(1, TestBackEndWindow(), 640, 480, 16, 0, 1, 1, 60, 0, g_SD.data(), g_SurfaceInfo.data(),
                     kFixedSurfaceCount, 0));
  std::string block;
  ASSERT_EQ(WriteDxDiagReport(block, 0), 1);
  // One unbroken run of lines also proves what is absent: TextureMaxBlend is followed directly by
  // the flag names, and the last flag by the DirectDraw line, with no dump or matrix between. The
  // two D3DPTEXTURECAPS lines come from the caps set above.
  EXPECT_NE(block.find("Driver : software 10.00.0000.0000\nDDI : 10\nTextureMaxSize : (1024,1024)\n"
                       "TextureMaxBlend : (1,1)\nD3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD\n"
                       "D3DPTEXTURECAPS_POW2\nD3DPTEXTURECAPS_SQUAREONLY\nD3DCAPS2_DYNAMICTEXTURES\n"
                       "DirectDraw : ×\n"),
            std::string::npos)
      << block;
  EXPECT_EQ(block.find("Caps2 :"), std::string::npos);
  EXPECT_EQ(block.find("AU-SU"), std::string::npos);
  EXPECT_EQ(GetDdiVersion(), 10);
}

TEST_F(DisplayReportTest, DirectDrawWritesItsVideoMemoryAndRefreshRateAndNoDiagnosticPart) {
  ASSERT_TRUE(StartTestBackEnd({false, 8, 0}));
  std::string block;
  // Detail is requested here, so the 0 and the empty block come from the back end and not from the
  // flag.
  EXPECT_EQ(WriteDxDiagReport(block, 1), 0);
  EXPECT_EQ(block, "");
  ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
  ASSERT_EQ(WriteDisplayReport(1), 1);
  EXPECT_EQ(Report(), "Mode : Fullscreen\nBpp : 8\nVRAM Total : 64.000MB\nVRAM Free : 64.000MB\nRR : 60\n");
}

}  // namespace
