// "System.ini": the byte-by-byte reader with its segment quirks, and the
// defaults taken from the key records.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "app/system_ini.h"
#include "core/log.h"
#include "data/sys_option_entry.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::string_literals;

// Puts all the settings into one line, so a single comparison covers them and a failure shows the
// complete state. The length of FreeStage is added because a trailing carriage return, which the
// reader keeps, would hardly be noticed in the printed text.
std::string Describe(const cSystemIni& v) {
  return "Direct3D=" + std::to_string(v.Direct3D) + " WindowMode=" + std::to_string(v.WindowMode) +
         " Bpp=" + std::to_string(v.Bpp) + " VSync=" + std::to_string(v.VSync) +
         " D3D_FontCache=" + std::to_string(v.D3D_FontCache) + " DD_FontCache=" + std::to_string(v.DD_FontCache) +
         " DD_VideoStretch=" + std::to_string(v.DD_VideoStretch) + " ShowFps=" + std::to_string(v.ShowFps) +
         " English=" + std::to_string(v.English) + " FreeStage=[" + v.FreeStage + "] (" +
         std::to_string(v.FreeStage.size()) + " bytes)";
}

cSystemIni Defaults(const std::vector<cSysOptionEntry>& keys) {
  cSystemIni v;
  SetSystemIniDefaults(v, keys);
  return v;
}

// Each test has its own game folder and its own copy of the key records, so it can rename or
// extend the records without touching another test.
class SystemIniTest : public ::testing::Test {
 protected:
  // The values go in and out: the reader changes only what the file sets, so the caller fills them
  // with the defaults beforehand. The result is 1 when the read stopped at an end of its own and 0
  // when the file was missing or simply ran out.
  int Read(const std::string& bytes, cSystemIni& values) {
    WriteText(folder.File("System.ini"), bytes);
    return ReadSystemIni("System.ini", values, keys);
  }

  ScopedGameFolder folder;
  std::vector<cSysOptionEntry> keys = DefaultIniKeys();
};

// Only the settings whose default is not the initial value of cSystemIni are named; the others are
// compared through Describe all the same.
TEST_F(SystemIniTest, DefaultKeyTableDefaults) {
  cSystemIni expected;
  expected.Direct3D = 2;
  expected.VSync = 2;
  expected.DD_FontCache = 1;
  expected.ShowFps = 1;
  EXPECT_EQ(Describe(Defaults(keys)), Describe(expected));
  ASSERT_EQ(keys.size(), 10u);
  EXPECT_EQ(keys[8].nKind, 1) << "FreeStage is the one text key";
  EXPECT_EQ(keys[9].strKey, "English");
}

TEST_F(SystemIniTest, FilesReadAsTheGameReadsThem) {
  // The names lie on either side of the longest accepted length: 1 + 254 + 4 = 259 characters are
  // taken, 1 + 255 + 4 = 260 are not.
  const std::string stage259 = "s" + std::string(254, 'x') + ".stg";
  const std::string stage260 = "s" + std::string(255, 'x') + ".stg";
  // Thousands of digits test two things: a number too large for an int, and a value that has to be
  // read to its end so that the next line is still found.
  const std::string longRun(3000, '7');
  // clang-format off
  const struct {
    const char* name;
    // Texts with a NUL inside carry the s suffix, which keeps the bytes after it. In "Bpp=16 //
    // a=b WindowMode=1" the blank ends the value 16, blanks within a key are skipped, so "//a" is
    // an unknown key with the value b, and WindowMode=1 is then read as usual.
    std::string bytes;
    // 1 comes from Exit directly before a line end, from a NUL inside a key, or from using up
    // 10000 segments. A file that ends earlier gives 0, even if its last word is Exit, and the
    // values read so far are kept. A lone line feed uses up a segment: after 9999 of them Bpp=16
    // is still read as the last one, after 10000 it is not.
    int result;
    // Names only what the file changes, so an empty body means that the defaults must survive. In
    // "WindowMode = 1" the blank after '=' ends the value at once; it counts as 0, and the 1 that
    // follows is text without a key.
    std::function<void(cSystemIni&)> change;  // applied to the defaults
  } cases[] = {
      {"Exit line with its line feed", "Bpp=16\nExit\n", 1, [](cSystemIni& v) { v.Bpp = 16; }},
      {"Exit only at a line feed; earlier values stay", "Bpp=16\nExit", 0, [](cSystemIni& v) { v.Bpp = 16; }},
      {"Exit with a CR LF", "Exit\r\nBpp=16\n", 1, [](cSystemIni&) {}},
      {"Exit with '=' is only a key", "Exit=\nBpp=16\n", 0, [](cSystemIni& v) { v.Bpp = 16; }},
      {"no end marker", "Bpp=16", 0, [](cSystemIni& v) { v.Bpp = 16; }},
      {"empty file", "", 0, [](cSystemIni&) {}},
      {"NUL in a key ends the read", "Bpp=16\nVS\0ync=1\nExit"s, 1, [](cSystemIni& v) { v.Bpp = 16; }},
      {"NUL in a value only ends the value", "Bpp=16\0VSync=1\nExit\n"s, 1,
       [](cSystemIni& v) { v.Bpp = 16; v.VSync = 1; }},
      {"'/' ends a value", "Bpp=16/comment\nExit\n", 1, [](cSystemIni& v) { v.Bpp = 16; }},
      {"comment after a value", "Bpp=16 // colour depth\nExit\n", 1, [](cSystemIni& v) { v.Bpp = 16; }},
      {"a comment holding '=' is read as keys", "Bpp=16 // a=b WindowMode=1\nExit\n", 1,
       [](cSystemIni& v) { v.Bpp = 16; v.WindowMode = 1; }},
      {"blanks in and before the key", " B p\tp \t\r=16\nExit\n", 1, [](cSystemIni& v) { v.Bpp = 16; }},
      {"blank after '=' gives an empty value", "WindowMode=1\nWindowMode = 1\nExit\n", 1, [](cSystemIni&) {}},
      {"two keys on one line", "Bpp=16 VSync=1\tShowFps=0\nExit\n", 1,
       [](cSystemIni& v) { v.Bpp = 16; v.VSync = 1; v.ShowFps = 0; }},
      {"CR LF line ends", "ShowFps=2\r\nDirect3D=1\r\nExit\r\n", 1,
       [](cSystemIni& v) { v.ShowFps = 2; v.Direct3D = 1; }},
      {"FreeStage= with CR LF stays empty", "FreeStage=\r\nExit\r\n", 1, [](cSystemIni&) {}},
      {"stage name keeps its trailing CR", "FreeStage=free\\a.stg\r\nExit\r\n", 1,
       [](cSystemIni& v) { v.FreeStage = "free\\a.stg\r"; }},
      {"stage name cut at '/'", "FreeStage=free/a.stg\nExit\n", 1, [](cSystemIni& v) { v.FreeStage = "free"; }},
      {"FreeStage of length 1 leaves it unchanged", "FreeStage=ab\nFreeStage=c\nExit\n", 1,
       [](cSystemIni& v) { v.FreeStage = "ab"; }},
      {"FreeStage of length 2", "FreeStage=ab\nExit\n", 1, [](cSystemIni& v) { v.FreeStage = "ab"; }},
      {"the player's own stage outside the game folder", "FreeStage=..\\free\\a.stg\nExit\n", 1,
       [](cSystemIni& v) { v.FreeStage = "..\\free\\a.stg"; }},
      {"FreeStage of length 259", "FreeStage=" + stage259 + "\nExit\n", 1,
       [&](cSystemIni& v) { v.FreeStage = stage259; }},
      {"FreeStage of length 260 is ignored", "FreeStage=ab\nFreeStage=" + stage260 + "\nExit\n", 1,
       [](cSystemIni& v) { v.FreeStage = "ab"; }},
      {"a key twice takes its last value", "Bpp=16\nBpp=32\nExit\n", 1, [](cSystemIni& v) { v.Bpp = 32; }},
      {"keys are case-sensitive", "direct3d=1\nDIRECT3D=1\nExit\n", 1, [](cSystemIni&) {}},
      {"unknown keys and lines without '=' are ignored", "Colour=5\nVSync\nExit\n", 1, [](cSystemIni&) {}},
      {"English is read", "English=1\nExit\n", 1, [](cSystemIni& v) { v.English = 1; }},
      {"leading number with sign and garbage", "Bpp=-12abc\nVSync=+7\nShowFps=abc\nExit\n", 1,
       [](cSystemIni& v) { v.Bpp = -12; v.VSync = 7; v.ShowFps = 0; }},
      {"carriage return before the number is a blank", "Bpp=\r5\nExit\n", 1, [](cSystemIni& v) { v.Bpp = 5; }},
      {"numbers saturate", "Bpp=99999999999\nVSync=-99999999999\nShowFps=2147483647\nExit\n", 1,
       [](cSystemIni& v) { v.Bpp = INT_MAX; v.VSync = INT_MIN; v.ShowFps = INT_MAX; }},
      {"overlong key", std::string(3000, 'K') + "=1\nBpp=16\nExit\n", 1, [](cSystemIni& v) { v.Bpp = 16; }},
      {"overlong value keeps the file in step", "Bpp=" + longRun + "\nVSync=1\nExit\n", 1,
       [](cSystemIni& v) { v.Bpp = INT_MAX; v.VSync = 1; }},
      {"overlong stage name is ignored", "FreeStage=" + longRun + "\nExit\n", 1, [](cSystemIni&) {}},
      {"9999 segments then the end of the file", std::string(9999, '\n'), 0, [](cSystemIni&) {}},
      {"the read stops after 10000 segments", std::string(10000, '\n') + "Bpp=16", 1, [](cSystemIni&) {}},
      {"the 10000th segment still counts", std::string(9999, '\n') + "Bpp=16 x", 1,
       [](cSystemIni& v) { v.Bpp = 16; }},
  };
  // clang-format on
  for (const auto& c : cases) {
    cSystemIni values = Defaults(keys);
    // Taken from the same starting values before the read, so a setting that the file should not
    // touch is checked as well.
    cSystemIni expected = values;
    c.change(expected);
    EXPECT_EQ(Read(c.bytes, values), c.result) << c.name;
    EXPECT_EQ(Describe(values), Describe(expected)) << c.name;
  }
}

TEST_F(SystemIniTest, MissingFileFailsAndKeepsTheValues) {
  cSystemIni values = Defaults(keys);
  const cSystemIni before = values;
  // The result is the same 0 as for a file without an end marker, so the return value alone does
  // not tell the two apart.
  EXPECT_EQ(ReadSystemIni("System.ini", values, keys), 0);
  EXPECT_EQ(Describe(values), Describe(before));
}

// A record's name is used only to find it; its position in the list decides which setting receives
// the value.
TEST_F(SystemIniTest, TheRecordPositionDecidesWhatAKeySets) {
  keys[1].strKey = "Window";            // renamed: sets WindowMode under its new name
  keys[3].strKey = "Bpp";               // a second "Bpp": the first record (2) wins
  keys.push_back({"Extra", 0, 0, ""});  // beyond position 9: ignored
  cSystemIni values = Defaults(keys);
  cSystemIni expected = values;
  expected.WindowMode = 1;
  expected.Bpp = 16;
  // "Window" finds record 1 and sets WindowMode, while the old name "WindowMode" now matches
  // nothing, so its 2 is lost. "Bpp" stops at record 2, so VSync, which belongs to record 3, keeps
  // its default.
  EXPECT_EQ(Read("Window=1\nWindowMode=2\nBpp=16\nExtra=5\nExit\n", values), 1);
  EXPECT_EQ(Describe(values), Describe(expected));
}

TEST_F(SystemIniTest, DefaultsComeFromTheRecords) {
  // Each record gets a number of its own, so two settings filled from each other's records would
  // show.
  for (int i = 0; i < 10; ++i) keys[i].nDefault = 100 + i;
  keys[8].strDefaultText = "free\\test.stg";
  cSystemIni values;
  // Starts at 1 to show that the call sets English to 0 itself, and takes neither the old value
  // nor the 109 of record 9.
  values.English = 1;
  SetSystemIniDefaults(values, keys);
  cSystemIni expected;
  expected.Direct3D = 100;
  expected.WindowMode = 101;
  expected.Bpp = 102;
  expected.VSync = 103;
  expected.D3D_FontCache = 104;
  expected.DD_FontCache = 105;
  expected.DD_VideoStretch = 106;
  expected.ShowFps = 107;
  expected.English = 0;  // not the record's default
  // Record 8 is the text key, so its text is used and its number 108 appears nowhere.
  expected.FreeStage = "free\\test.stg";
  EXPECT_EQ(Describe(values), Describe(expected));

  // The values still hold the stage from the first call, so the empty text has to overwrite it and
  // may not be skipped as nothing to set.
  keys[8].strDefaultText = "";
  SetSystemIniDefaults(values, keys);
  EXPECT_EQ(values.FreeStage, "") << "an empty default text clears the stage";
}

TEST_F(SystemIniTest, TheSystemDatasStageOutsideTheGameFolderIsRefused) {
  OutsideFolder outside(folder);
  // Runs through several ways of naming a file outside the game folder; the first part of each
  // pair describes the way and is printed on failure.
  for (const auto& [how, name] : outside.EscapingNames("Evil.lvl9")) {
    // The report is opened anew for each name, since the last check expects it to hold exactly one
    // line.
    ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
    keys[8].strDefaultText = name;
    cSystemIni values;
    // A refused name must leave the setting empty. With an old text in it, a refusal that merely
    // skipped the assignment would be noticed.
    values.FreeStage = "stale";
    // The refusal concerns the default text from the records. The same kind of path written by the
    // player in System.ini is accepted, as the case with "..\\free\\a.stg" above shows.
    SetSystemIniDefaults(values, keys);
    EXPECT_EQ(values.FreeStage, "") << how;
    EXPECT_EQ(Lines(ReadText(folder.File("Report_Game.txt"))), std::vector<std::string>{RefusedNameLine(name)}) << how;
  }
}

}  // namespace
