// The options screen: its rows, each value stepped with wrap-around, a
// cancelled change and its palette or volume undone, the ranking name asked
// of the main window, the picture, the music switch, and the options file
// written on leaving (or reported when it cannot be).
#include "screens/option_scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/input_state.h"
#include "core/log.h"
#include "core/process.h"
#include "data/option_data.h"
#include "data/system_data.h"
#include "gfx/font.h"
#include "gfx/lock.h"
#include "gfx/surface_create.h"
#include "gfx/tint.h"
#include "platform/vox/shared_library.h"
#include "platform/win/file_system.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "screens/menu.h"
#include "sound/bgm_manager.h"
#include "sound/se.h"
#include "tests/sound/fake_dsound.h"
#include "tests/sound/wave_bytes.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

using Entry = cOptionScene::Entry;

// Direction and button bits share values, as kLeft and kDecide are both 1. They do not clash,
// because Frame() puts them into separate fields, nDirBits and nButtonBits.
constexpr std::uint16_t kUp = 4, kDown = 8, kLeft = 1, kRight = 2;
constexpr std::uint16_t kDecide = 1, kCancel = 2;
// Row n of the screen begins at y = 96 + 16 * n, so row 4 covers y 160 to 175.
constexpr int kRowsY = 96, kRowPitch = 16;
// Palette numbers of the test pictures (DirectDraw 32 bits shows them as RGB).
constexpr int kBoxColour = 5, kCursorColour = 6, kMarkerColour = 7, kFrameColour = 240, kTextColour = 241;
const char* const kOptionPath = "user_data/Option.dat";

// One message that reached the recording window, without its lParam. The defaulted comparison lets
// whole lists be compared, so a test checks the order and the absence of further requests as well
// as the contents.
struct Request {
  UINT nMessage;
  WPARAM wParam;
  bool operator==(const Request&) const = default;
};

// The position in this list is the entry number the tests use. With all six enabled, row and entry
// agree: row 2 is the volume, row 4 the name and row 5 the way back.
std::vector<cCmdEntry> SixEntries() {
  return {cCmdEntry("Theme"), cCmdEntry("BGM"),  cCmdEntry("SE"),
          cCmdEntry("Mode"),  cCmdEntry("Name"), cCmdEntry("Back")};
}

// A software back end with the window and accessory pictures, the three
// fonts, a recording main window, recording sound-effect slots, music
// libraries that are never found, and fades that end at once.
class OptionSceneTest : public testing::Test {
 protected:
  // The globals the screen works on are copied before anything changes them, and TearDown puts the
  // copies back. The options, the input and the menu list are set before the scene is built, so a
  // test that wants other values sets them and builds a new scene.
  void SetUp() override {
    SetAutomationAnswers({});
    ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
    m_savedSystem = g_SystemData;
    m_savedScenes = g_SceneManager;
    m_savedInput = g_Input;
    m_savedOptions = g_OptionData;
    m_savedPalette = g_SavedPalette;
    ASSERT_TRUE(StartTestBackEnd(BackEnd()));
    // The colours come before the pictures, because WritePictures takes its dots from g_Palette.
    SetColours();
    WritePictures();
    for (DDFONTINFO& info : g_FontInfo) info.nFastFontMode = 0;
    CreateFontsFromTable(g_Font.data(), g_FontInfo.data(), static_cast<int>(g_FontInfo.size()));
    // The list is a static that outlives a test, so requests of the test before must be dropped
    // here.
    requests().clear();
    m_window = CreateWindowHandle(RecordingProc, nullptr);
    g_hWnd = m_window;
    StartSound();
    g_BgmManager.SetLibraries(folder.Path(), nullptr);
    // There is one input state, and Frame() writes its keys into index 0.
    g_Input.assign(1, cInputState{});
    g_SceneManager.nFadeSpeed = 0;
    // The current and the next scene are both 5, so no switch is pending. RunToTitle waits for
    // nScene to move away from this number.
    g_SceneManager.nScene = g_SceneManager.nNextScene = 5;
    g_SceneManager.nPrevScene = 0;
    g_SceneManager.nBgmNumber = g_SceneManager.bBgmLoop = 0;
    g_OptionData = cOptionData();
    g_SystemData.vecOptionMenu = SixEntries();
    std::filesystem::create_directory(folder.File("user_data"));
    scene = std::make_unique<cOptionScene>();
  }

  // The scene goes first, while the fonts, the sound and the back end it was using still exist.
  // The saved globals come back last, after the shutdown steps have finished with the test's
  // values.
  void TearDown() override {
    scene.reset();
    ReleaseFonts();
    StopSound();
    g_BgmManager.Release();
    g_BgmManager.SetLibraries(ProgramFolder(), nullptr);
    DestroyWindow(m_window);
    // Messages still queued are thrown away. A WM_CLOSE left here would otherwise be found by
    // ClosePosted() in a later test.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    g_hWnd = nullptr;
    g_BlendTable.fill(0);
    StopTestBackEnd();
    g_MenuCursor.Reset();
    g_OptionData = m_savedOptions;
    g_SavedPalette = m_savedPalette;
    g_Input = m_savedInput;
    g_SceneManager = m_savedScenes;
    g_SystemData = m_savedSystem;
  }

  // SetUp calls this after construction, so an override in a derived fixture takes effect.
  // OptionThemeTest uses it to run at 8 bits.
  virtual TestBackEnd BackEnd() const { return {false, 32, 1}; }

  void SetColours() {
    const auto set = [](int n, BYTE r, BYTE g, BYTE b) { g_Palette[static_cast<std::size_t>(n)] = {r, g, b, 0}; };
    set(0, 0, 0, 0);
    set(kBoxColour, 0, 0, 160);
    set(kCursorColour, 255, 0, 0);
    set(kMarkerColour, 0, 255, 0);
    set(kFrameColour, 255, 255, 255);
    set(kTextColour, 255, 255, 0);
  }
  // The top byte is masked off here and in At(), so that a palette colour and a dot of a surface
  // compare by red, green and blue alone.
  static std::uint32_t Colour(int n) { return PalNumToRGB(static_cast<DWORD>(n)) & 0xFFFFFFu; }

  // The window picture one plain colour; the accessory's cursor cell at
  // (64, 0) and marker cell at (80, 0) filled, the rest transparent.
  static void WritePictures() {
    // Packs a palette entry as 0xRRGGBB for the test image; the box colour (0, 0, 160) becomes
    // 0x0000A0.
    const auto rgb = [](int n) {
      const PALETTEENTRY& p = g_Palette[static_cast<std::size_t>(n)];
      return static_cast<std::uint32_t>(p.peRed) << 16 | static_cast<std::uint32_t>(p.peGreen) << 8 | p.peBlue;
    };
    WriteTestBitmap("bmp\\Window.bmp", MakeRgbImage(640, 480, std::vector<std::uint32_t>(640 * 480, rgb(kBoxColour))));
    std::vector<std::uint32_t> accessory(96 * 16, 0);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        // The picture is 96 dots wide and stored row by row: x = 3, y = 2 of the cursor cell is
        // index 2 * 96 + 64 + 3 = 259. The marker cell lies 16 dots further on.
        accessory[static_cast<std::size_t>(y * 96 + 64 + x)] = rgb(kCursorColour);
        accessory[static_cast<std::size_t>(y * 96 + 80 + x)] = rgb(kMarkerColour);
      }
    WriteTestBitmap("bmp\\Accessory.bmp", MakeRgbImage(96, 16, accessory));
  }

  // Two effect slots of two copies each.
  static void StartSound() {
    // The order matters: the wave file must exist before the slots are created from it, and the
    // fake must be installed before DS_Init so that no real sound device is opened.
    WriteText("a.wav", wave_bytes::Wave(1, 22050, 8, "\x80\x90"));
    InstallFakeDirectSound();
    ASSERT_TRUE(DS_Init(nullptr, 22050, 8, 1));
    g_SeSources.assign(2, cSeSource{"a.wav", 2, 0, 1});
    g_SoundSlots.assign(2, cSoundSlot());
    CreateSeSlots(g_SoundSlots, g_SeSources, 0);
  }
  // The release keeps the module's slot list; only a new start forgets it,
  // so that later tests do not find the emptied list as the module's slots.
  static void StopSound() {
    ReleaseDirectSound();
    // This extra start runs while the fake is still installed, and is released again only if it
    // succeeded.
    if (DS_Init(nullptr, 22050, 8, 1)) ReleaseDirectSound();
    RemoveFakeDirectSound();
    g_SoundSlots.clear();
    g_SeSources.clear();
  }
  // The volumes of every copy of every slot.
  static std::vector<int> Volumes() {
    // Two slots of two copies give four values, in slot order and then copy order. That is why the
    // volume test compares with vectors of four equal numbers.
    std::vector<int> out;
    for (cSoundSlot& slot : g_SoundSlots)
      for (int copy = 0; copy < slot.nCopies; ++copy) out.push_back(GetSeVolume(slot, copy));
    return out;
  }

  // One frame with these keys held, the frame driver's poll.
  void Frame(std::uint16_t dir = 0, std::uint16_t buttons = 0) {
    // The bits stay in g_Input after the frame, so the keys count as held until the next Frame()
    // call replaces them.
    g_Input[0].nDirBits = dir;
    g_Input[0].nButtonBits = buttons;
    scene->Run();
  }
  // Pressed for a frame, then released for one.
  void Press(std::uint16_t dir, std::uint16_t buttons = 0) {
    // The empty second frame lets the keys go. Without it, two presses of the same key in a row
    // would look like one key held down.
    Frame(dir, buttons);
    Frame();
  }
  // Entered and faded in; the next frame is the menu's first.
  void EnterMenu() {
    // One frame is enough to reach the menu because the fade speed is 0. A failed assertion here
    // leaves only this helper; the calling test runs on.
    Frame();
    ASSERT_EQ(scene->nState, cOptionScene::kStateMenu);
    Frame();
  }
  // The row is counted from where the cursor stands, not from the top. It is the row number only
  // right after EnterMenu(); with the cursor on row 3, OpenRow(2) opens row 5.
  void OpenRow(int row) {
    for (int i = 0; i < row; ++i) Press(kDown);
    Press(0, kDecide);
  }
  // Frames until the leave has switched the scene (at most a few).
  void RunToTitle() {
    // The limit of four frames makes a leave that never finishes fail the test instead of hanging
    // it.
    for (int i = 0; i < 4 && g_SceneManager.nScene == 5; ++i) Frame();
  }

  static std::uint32_t At(DDSURFACEDATA& s, int x, int y) { return s.lpDDS->lpDDS->Pixels().Get(x, y) & 0xFFFFFFu; }
  // The rows of the screen whose 16-dot cell at x is filled with colour n.
  static std::vector<int> RowsWith(int x, int n) {
    // A single dot near the middle of the cell is read. For the cursor column x = 48 and row 2
    // this is (56, 136), since 96 + 16 * 2 + 8 = 136.
    std::vector<int> rows;
    for (int row = 0; row < 6; ++row)
      if (At(BackBuffer, x + 8, kRowsY + kRowPitch * row + 8) == Colour(n)) rows.push_back(row);
    return rows;
  }
  // Dots of text in a rectangle of a surface.
  static int TextDots(DDSURFACEDATA& s, int x, int y, int w, int h) {
    // Only dots of exactly the text colour count, so the box and the frame behind the letters add
    // nothing.
    int dots = 0;
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) dots += At(s, i, j) == Colour(kTextColour);
    return dots;
  }

  // The list is static because the window procedure is a plain function without access to the
  // fixture object.
  static std::vector<Request>& requests() {
    static std::vector<Request> list;
    return list;
  }
  // The name-entry dialog answers at once with a long name.
  static LRESULT RecordingProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    // Other messages are answered with 0 and not recorded, so they cannot disturb the exact
    // comparisons.
    if (message == WM_PLAYSE || message == WM_PLAYBGM || message == WM_NAMEENTRY)
      requests().push_back({message, wParam});
    if (message == WM_NAMEENTRY) {
      // The name and the done flag are set together while the request is handled, so no dialog and
      // no user are needed. The name differs from the default "aaa", which makes the redrawn row
      // differ too.
      g_OptionData.strRankingName = "WWWWWWWW";
      g_bNameEntryDone = 1;
    }
    return 0;
  }
  static bool ClosePosted() {
    MSG msg;
    // The check takes the message out of the queue, so a later call reports only another close.
    return PeekMessageA(&msg, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE) != 0;
  }

  // The folder is a member, so it exists before SetUp writes the first file. As it is declared
  // before the scene, it also outlives it.
  ScopedGameFolder folder;
  std::unique_ptr<cOptionScene> scene;

 private:
  HWND m_window = nullptr;
  cSystemData m_savedSystem;
  cSceneManager m_savedScenes;
  std::vector<cInputState> m_savedInput;
  cOptionData m_savedOptions;
  std::array<PALETTEENTRY, 256> m_savedPalette{};
};

// ---- rows ----------------------------------------------------------------------

TEST_F(OptionSceneTest, EnteringAsksForTheOptionsMusicAndLoadsItsPictures) {
  // The options screen uses index 3 of the list. The request carries the piece counted from 0,
  // while nBgmNumber keeps the number as listed: 4 is stored and 3 is sent.
  g_SystemData.vecSituationBgm = {0, 0, 0, 4};
  g_SystemData.vecSituationBgmLoop = {1, 1, 1, 1};
  Frame();
  EXPECT_EQ(requests(), (std::vector<Request>{{WM_PLAYBGM, 3}}));
  EXPECT_EQ(g_SceneManager.nBgmNumber, 4);
  EXPECT_TRUE(g_SD[45].lpDDS && g_SD[49].lpDDS);
  ASSERT_EQ(scene->m_WindowSD.size(), 1u);
  // Width and height are packed into one number, so a single check covers both: 640480.
  EXPECT_EQ(scene->m_WindowSD[0].nWidth * 1000 + scene->m_WindowSD[0].nHeight, 640 * 1000 + 480);
  EXPECT_FALSE(ClosePosted());

  scene = std::make_unique<cOptionScene>();
  // The picture is deleted after the new scene is built and before its first frame, which is when
  // the scene loads it.
  DeleteFileA("bmp\\Accessory.bmp");
  Frame();
  EXPECT_TRUE(ClosePosted()) << "a picture that does not load closes the game";
  EXPECT_EQ(scene->nState, cOptionScene::kStateMenu) << "the screen goes on until the close";
}

TEST_F(OptionSceneTest, TheRowsAreTheEnabledEntriesInListOrder) {
  // A second argument of 0 disables an entry, and the rows close up over the gap. In the second
  // case row 1 is therefore entry 2 and row 3 is entry 5.
  const struct {
    const char* name;
    std::vector<cCmdEntry> list;
    std::vector<int> entries;
  } cases[] = {
      {"all six", SixEntries(), {0, 1, 2, 3, 4, 5}},
      {"two disabled",
       {cCmdEntry("T"), cCmdEntry("B", 0), cCmdEntry("S"), cCmdEntry("M", 0), cCmdEntry("N"), cCmdEntry("R")},
       {0, 2, 4, 5}},
      {"none enabled: the theme alone",
       {cCmdEntry("T", 0), cCmdEntry("B", 0), cCmdEntry("S", 0), cCmdEntry("M", 0), cCmdEntry("N", 0),
        cCmdEntry("R", 0)},
       {0}},
      {"the project's list has no theme entry", cSystemData().vecOptionMenu, {1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The list is replaced before a new scene is built, because the rows are worked out when the
    // scene is entered.
    g_SystemData.vecOptionMenu = c.list;
    scene = std::make_unique<cOptionScene>();
    Frame();
    std::vector<int> entries;
    for (int row = 0; row < scene->nRowCount; ++row) entries.push_back(scene->EntryOfRow(row));
    EXPECT_EQ(entries, c.entries);
  }
}

// ---- changing a value ------------------------------------------------------------

TEST_F(OptionSceneTest, EachValueStepsWithUpAndDownAndWrapsAtItsEnds) {
  // The table shows the ranges: theme 0 to 23, music 0 to 1, volume 0 to 10, name entry mode 0 to
  // 3. Up adds one and down takes one away, and left and right leave the value alone.
  const struct {
    int row;
    // A pointer to member lets one table and one loop test four different fields.
    std::int32_t cOptionData::*field;
    int start;
    std::uint16_t key;
    int result;
  } cases[] = {
      {0, &cOptionData::nColorTheme, 5, kUp, 6},       {0, &cOptionData::nColorTheme, 23, kUp, 0},
      {0, &cOptionData::nColorTheme, 0, kDown, 23},    {1, &cOptionData::bMusic, 1, kUp, 0},
      {1, &cOptionData::bMusic, 0, kDown, 1},          {2, &cOptionData::nVolume, 10, kUp, 0},
      {2, &cOptionData::nVolume, 0, kDown, 10},        {2, &cOptionData::nVolume, 4, kLeft, 4},
      {3, &cOptionData::nNameEntryMode, 3, kUp, 0},    {3, &cOptionData::nNameEntryMode, 0, kDown, 3},
      {3, &cOptionData::nNameEntryMode, 2, kRight, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " from " << c.start << " key " << c.key);
    g_OptionData = cOptionData();
    g_OptionData.*c.field = c.start;
    // A new scene starts with the cursor on the first row, so OpenRow() may count from 0 in each
    // case although g_MenuCursor is global.
    scene = std::make_unique<cOptionScene>();
    EnterMenu();
    OpenRow(c.row);
    // Sub-state 2 means a value is being changed, and sub-state 1 means a row is being chosen.
    ASSERT_EQ(scene->nSubState, 2);
    Press(c.key);
    EXPECT_EQ(g_OptionData.*c.field, c.result);
    Press(0, kDecide);
    EXPECT_EQ(scene->nSubState, 1);
    EXPECT_EQ(g_OptionData.*c.field, c.result) << "decide keeps the value";
    EXPECT_EQ(g_MenuCursor.Depth(), 1);
    EXPECT_EQ(g_MenuCursor.Current().nRow, c.row) << "the row keeps the cursor";
  }
}

TEST_F(OptionSceneTest, TheVolumeSoundsAtOnceAndACancelPutsTheOldLevelBack) {
  g_OptionData.nVolume = 7;
  EnterMenu();
  OpenRow(2);
  // The sound of opening the row is dropped, so the list at the end shows that the steps send no
  // sound request and the cancel sends one.
  requests().clear();
  Press(kUp);
  EXPECT_EQ(Volumes(), std::vector<int>(4, SeVolumeOfLevel(8))) << "every copy of every slot";
  // Three more steps go from 8 to 9, to 10 and round to 0.
  for (int i = 0; i < 3; ++i) Press(kUp);
  EXPECT_EQ(g_OptionData.nVolume, 0);
  EXPECT_EQ(Volumes(), std::vector<int>(4, -10000)) << "level 0 is silence";
  Press(0, kCancel);
  EXPECT_EQ(g_OptionData.nVolume, 7);
  EXPECT_EQ(Volumes(), std::vector<int>(4, SeVolumeOfLevel(7)));
  EXPECT_EQ(scene->nSubState, 1);
  EXPECT_EQ(requests(), (std::vector<Request>{{WM_PLAYSE, 2}}));
  EXPECT_EQ(scene->nState, cOptionScene::kStateMenu) << "a cancelled change stays on the screen";
}

// Runs at 8 bits, where a theme shows in two places the test can read: the saved palette and the
// blend table.
class OptionThemeTest : public OptionSceneTest {
 protected:
  TestBackEnd BackEnd() const override { return {false, 8, 0}; }
  // Themes 0 and 1 each with a blend table of its own byte; no table 2.
  static void WriteThemes() {
    // Entry e gets red e and blue 255 - e, so the red value of an entry tells which entry it came
    // from after a theme has moved it.
    std::vector<std::uint32_t> colours;
    for (int e = 0; e < 256; ++e) colours.push_back(static_cast<std::uint32_t>(e) << 16 | (255u - e));
    WriteTestBitmap(g_SurfaceInfo[0].strPath, MakePaletteImage(colours, 0));
    ASSERT_TRUE(CreateDirectoryTree("bmp\\hbt"));
    for (int theme : {0, 1}) {
      // A table has 256 * 256 bytes, all alike: 0x40 for theme 0 and 0x41 for theme 1. Any index,
      // such as the 4321 read below, therefore tells which table is loaded.
      const std::vector<BYTE> table(65536, static_cast<BYTE>(0x40 + theme));
      ASSERT_TRUE(WriteFileAtomic(BlendTablePath(theme), table.data(), table.size()));
    }
  }
};

TEST_F(OptionThemeTest, TheThemeRecoloursAtOnceAMissingOneIsReportedAndACancelPutsTheOldOneBack) {
  WriteThemes();
  EnterMenu();
  OpenRow(0);
  Press(kUp);
  EXPECT_EQ(g_OptionData.nColorTheme, 1);
  EXPECT_EQ(g_BlendTable[4321], 0x41);
  // Entry 16 now holds the colour of entry 32, one group of 16 further on.
  EXPECT_EQ(g_SavedPalette[16].peRed, 32) << "theme 1 turns the groups by one";
  // Only the step to the theme without a table is captured, so the message found must come from
  // it.
  testing::internal::CaptureStderr();
  Press(kUp);
  const std::string err = testing::internal::GetCapturedStderr();
  // The cast is needed because a u8 literal consists of char8_t, while the captured text is a
  // string of char. The bytes are compared as UTF-8.
  EXPECT_NE(err.find(reinterpret_cast<const char*>(u8"bmp\\hbt\\hbt02.dat の読み込みに失敗！")), std::string::npos)
      << err;
  EXPECT_EQ(g_OptionData.nColorTheme, 2) << "the screen goes on";
  EXPECT_EQ(scene->nSubState, 2);
  // The cancel returns to theme 0, the value when the row was opened, and not to theme 1, the last
  // one that loaded.
  Press(0, kCancel);
  EXPECT_EQ(g_OptionData.nColorTheme, 0);
  EXPECT_EQ(g_BlendTable[4321], 0x40);
  EXPECT_EQ(g_SavedPalette[16].peRed, 16);
}

// ---- the ranking name ------------------------------------------------------------

TEST_F(OptionSceneTest, TheNameRowRunsTheNameEntryAndShowsTheNewName) {
  EnterMenu();
  // Collects the value column of row 4 from the window's own surface, not from the back buffer, so
  // cursor and marker drawn on the screen cannot cause a difference.
  const auto nameColumn = [this] {
    DDSURFACEDATA& window = scene->m_WindowSD.at(0);
    std::vector<std::uint32_t> dots;
    for (int y = kRowsY + kRowPitch * 4; y < kRowsY + kRowPitch * 5; ++y)
      for (int x = 208; x < 464; ++x) dots.push_back(At(window, x, y));
    return dots;
  };
  const std::vector<std::uint32_t> before = nameColumn();
  requests().clear();
  OpenRow(4);
  // The four moves down to the row send nothing. The decide sound comes first and the name request
  // after it.
  EXPECT_EQ(requests(), (std::vector<Request>{{WM_PLAYSE, 1}, {WM_NAMEENTRY, 0}}));
  EXPECT_NE(nameColumn(), before) << "the window shows the new name";
  EXPECT_EQ(scene->nState, cOptionScene::kStateMenu);
  EXPECT_EQ(scene->nSubState, 1);
}

// ---- the picture -----------------------------------------------------------------

TEST_F(OptionSceneTest, TheScreenShowsTheWindowTheRowCursorAndWhileChangingTheMarker) {
  EnterMenu();
  EXPECT_EQ(At(BackBuffer, 320, 400), Colour(kBoxColour)) << "the window covers the screen";
  EXPECT_EQ(At(BackBuffer, 0, 0), Colour(kFrameColour)) << "the frame round the box at (1, 1)";
  EXPECT_EQ(At(BackBuffer, 1, 1), Colour(kBoxColour));
  EXPECT_GT(TextDots(BackBuffer, 0, 32, 640, 32), 0) << "the heading";
  EXPECT_GT(TextDots(BackBuffer, 64, kRowsY, 128, 16 * 6), 0) << "the captions";
  EXPECT_EQ(RowsWith(48, kCursorColour), std::vector<int>{0});
  Press(kUp);
  EXPECT_EQ(RowsWith(48, kCursorColour), std::vector<int>{5}) << "up from the first row wraps";
  // From row 5 the three presses go to 0, 1 and 2, so the way down wraps as well.
  Press(kDown);
  Press(kDown);
  Press(kDown);
  EXPECT_EQ(RowsWith(48, kCursorColour), std::vector<int>{2});
  Press(0, kDecide);
  EXPECT_EQ(RowsWith(48, kMarkerColour), std::vector<int>{2}) << "the marker stays on the row";
  EXPECT_EQ(RowsWith(48, kCursorColour), std::vector<int>{});
  // While a value is changed, the cursor picture moves to the value column at x = 192 and the
  // marker takes its place at x = 48.
  EXPECT_EQ(RowsWith(192, kCursorColour), std::vector<int>{2}) << "the cursor is at the value";
  Press(0, kDecide);
  EXPECT_EQ(RowsWith(48, kCursorColour), std::vector<int>{2});
  EXPECT_EQ(RowsWith(48, kMarkerColour), std::vector<int>{});
}

// ---- leaving ---------------------------------------------------------------------

TEST_F(OptionSceneTest, LeavingByBackOrCancelWritesTheOptionsAndReturnsToTheTitle) {
  const struct {
    const char* name;
    int backRow;  // -1: cancel
    int sound;
  } cases[] = {{"the back row", 5, 1}, {"cancel", -1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file of the case before is removed, so each way of leaving has to write its own.
    std::filesystem::remove(folder.File(kOptionPath));
    // The case before ended on scene 0, and RunToTitle() would stop at once if this were not set
    // back to 5.
    g_SceneManager.nScene = g_SceneManager.nNextScene = 5;
    g_OptionData = cOptionData();
    scene = std::make_unique<cOptionScene>();
    EnterMenu();
    OpenRow(2);
    Press(kDown);
    Press(0, kDecide);  // volume 6
    Press(kDown);
    // The cursor already stands on row 3, so no move is needed before the decide.
    OpenRow(0);
    Press(kUp);
    Press(0, kDecide);  // name-entry mode 1
    requests().clear();
    // From row 3 the back row is 5 - 3 = 2 presses down.
    if (c.backRow >= 0)
      OpenRow(c.backRow - 3);
    else
      Press(0, kCancel);
    EXPECT_EQ(requests(), (std::vector<Request>{{WM_PLAYSE, static_cast<WPARAM>(c.sound)}}));
    EXPECT_EQ(scene->nState, cOptionScene::kStateLeave);
    RunToTitle();
    EXPECT_EQ(g_SceneManager.nScene, 0);
    EXPECT_EQ(g_SceneManager.nPrevScene, 5);

    // The written file is compared byte for byte with one saved from defaults plus the two
    // changes, so an unintended change of another option shows too.
    cOptionData expected;
    expected.nVolume = 6;
    expected.nNameEntryMode = 1;
    ASSERT_TRUE(expected.SaveToFile("expected.dat"));
    EXPECT_EQ(ReadText(folder.File(kOptionPath)), ReadText(folder.File("expected.dat")));
    cOptionData read;
    // The volume starts at a wrong value, so the 6 below can come only from the file.
    read.nVolume = 0;
    ASSERT_TRUE(read.Load("user_data\\Option.dat"));
    EXPECT_EQ(read.nVolume, 6);
    EXPECT_EQ(read.nNameEntryMode, 1);
    EXPECT_EQ(read.strRankingName, "aaa");
  }
}

TEST_F(OptionSceneTest, AFailedWriteIsReportedAndNothingElseIsLost) {
  // The folder is still empty, so it can be removed, and a file of the same name then makes the
  // write fail.
  std::filesystem::remove(folder.File("user_data"));
  WriteText(folder.File("user_data"), "a file where the folder should be");
  // The music is started first, so that its release by the switch can be seen afterwards.
  g_BgmManager.Init(1, g_BgmOggEntries, g_BgmMidiEntries, kBgmEntryCount);
  EnterMenu();
  OpenRow(1);
  Press(kUp);
  Press(0, kDecide);  // music off
  Press(0, kCancel);
  RunToTitle();
  EXPECT_EQ(g_SceneManager.nScene, 0) << "the title follows all the same";
  EXPECT_EQ(g_OptionData.bMusic, 0) << "the options stay as set";
  EXPECT_FALSE(g_BgmManager.IsInitialised()) << "the music switch took effect";
  EXPECT_EQ(g_MenuCursor.Depth(), 1);
  EXPECT_NE(ReadText(folder.File("Report_Game.txt")).find("Option.dat"), std::string::npos)
      << "the writer reports the failed file";
}

TEST_F(OptionSceneTest, TheMusicSwitchReleasesOrStartsTheMusicAndThenForgetsTheLastPiece) {
  // The last piece is forgotten exactly when the switch changes something, that is when "running"
  // and "runs" differ. With no change, a repeated request for the piece being played must stay
  // silent.
  const struct {
    std::int32_t music;
    bool running, runs, forgets;
  } cases[] = {
      {0, true, false, true},
      {1, false, true, true},
      {1, true, true, false},
      {0, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "music " << c.music << " running " << c.running);
    // The manager is shared by the cases, so it is released first and started only where the case
    // asks for it.
    g_BgmManager.Release();
    if (c.running) g_BgmManager.Init(1, g_BgmOggEntries, g_BgmMidiEntries, kBgmEntryCount);
    g_OptionData.bMusic = c.music;
    // Piece 7, looped, is recorded as playing. The same request after the switch sends a message
    // only if this record was cleared.
    g_SceneManager.nBgmNumber = 7;
    g_SceneManager.bBgmLoop = 1;
    ApplyMusicSwitch();
    EXPECT_EQ(g_BgmManager.IsInitialised(), c.runs);
    requests().clear();
    g_SceneManager.RequestBgm(7, 1, 0);
    EXPECT_EQ(requests().size(), c.forgets ? 1u : 0u) << "the title's request of the same piece";
  }
}

}  // namespace
