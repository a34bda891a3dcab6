// The system data file: the default project setting, the file layout and
// round trip, the upgrade chains of old files, the compatibility switches,
// short lists, and refused files.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/system_data.h"
#include "tests/support/record_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

using Ints = std::vector<std::int32_t>;
using Flags = std::vector<std::uint8_t>;
using Texts = std::vector<std::string>;

// ---- hand-made files ------------------------------------------------------

// The first version of every registered scalar, in file order; 0 is the
// int32 that only versions 221 to 259 hold, the three 1s are the colour bytes.
struct FieldFrom {
  // The first version whose file holds the field, or a negative number for the one field that
  // later versions dropped again. A 0 lies below every version used here, so that field is in all
  // of them.
  std::int32_t from;
  // Bytes the field takes in the file, 4 or 1; Make picks I32 or I8 by it.
  int width;
};
// The order is the byte order of the file, not the order of the versions: the two fields of 670
// come after the one of 808, and a new field may land in the middle and shift what follows. Of the
// 62 rows, version 815 holds 61, since the negative row has ended by then.
const FieldFrom kFieldsFrom[] = {
    {185, 4}, {0, 4},   {0, 4},   {0, 4},   {205, 4}, {170, 4}, {113, 4}, {184, 4}, {157, 4}, {0, 4},   {191, 4},
    {191, 4}, {0, 4},   {0, 4},   {167, 4}, {167, 4}, {188, 4}, {224, 4}, {167, 4}, {167, 4}, {188, 4}, {224, 4},
    {188, 4}, {192, 4}, {187, 4}, {187, 1}, {187, 1}, {187, 1}, {214, 4}, {-1, 4},  {261, 4}, {272, 4}, {287, 4},
    {515, 4}, {289, 4}, {757, 4}, {525, 4}, {555, 4}, {637, 4}, {669, 4}, {677, 4}, {695, 4}, {696, 4}, {697, 4},
    {721, 4}, {728, 4}, {733, 4}, {744, 4}, {749, 4}, {752, 4}, {763, 4}, {763, 4}, {768, 4}, {773, 4}, {781, 4},
    {782, 4}, {783, 4}, {793, 4}, {805, 4}, {808, 4}, {670, 4}, {670, 4},
};

// A negative start means the closed range 221 to 259, so 220 and 260 lack that field while 221 and
// 259 have it. Every other field stays in the file once it has appeared.
bool HasField(const FieldFrom& f, std::int32_t v) { return f.from < 0 ? v >= 221 && v <= 259 : v >= f.from; }

// One ini key. Make writes the two integers first and then the two strings, which is not the order
// of these members.
struct OldKey {
  std::int32_t kind;
  std::string key;
  std::int32_t value;
  std::string text;
};

// One status item with the three integers that even the oldest layout stores; Make fills the later
// ones with zeros.
struct OldItem {
  std::int32_t show, icon, digits;
  std::string label;
};

// A System.dat as an older (or the current) program wrote it. Lists that
// the version does not store are left out, whatever they hold here.
struct OldFile {
  // A test that leaves this alone gets a file that runs no upgrade step. The list lengths below
  // are mostly those of the oldest layout, so under the current version they count as short lists
  // and are padded on reading.
  std::int32_t version = DATA_VERSION;
  // Every scalar the version holds takes this value; nullopt writes a
  // field count of 0 (a file with fewer fields than registered).
  std::optional<std::int32_t> fill = 0;
  std::string title = "Old";
  // 22 flags is the length before any upgrade step inserts one; the current length is 25. A test
  // for a version in between has to set the length that version had, or the inserted entries end
  // up beside the wrong neighbours.
  Flags carry = Flags(22, 0);
  Flags carryReset = Flags(25, 0);
  std::vector<OldItem> status = std::vector<OldItem>(5, OldItem{1, 0, 3, "L"});
  Ints lives = {3, 3, 3, 9};
  Ints infinite = {0, 0, 0, 0};
  // Each pair is the mode's ranking switch and its five ranking kinds.
  std::vector<std::pair<std::int32_t, Flags>> modes = {
      {1, Flags(5, 1)}, {1, Flags(5, 1)}, {1, Flags(5, 1)}, {0, Flags(5, 0)}};
  // 21 texts is the oldest length and 29 the current one. The number in each text is its old
  // position, so a test can see how far the upgrade moved it.
  Texts texts = Numbered("t", 21);
  Texts sounds = Texts(17, "");
  Ints bgm = {0, 0, 0, 0};
  Flags bgmLoop = {0, 0, 0, 0};
  Texts titleMenu = Numbered("title", 7);
  Texts mapMenu = Numbered("map", 3);
  Texts optionMenu = Numbered("option", 5);
  Texts modeNames = Numbered("mode", 4);
  std::vector<OldKey> keys;

  // Gives stem0 up to stem(n-1); Numbered("map", 3) is map0, map1, map2.
  static Texts Numbered(const std::string& stem, int n) {
    Texts out;
    for (int i = 0; i < n; ++i) out.push_back(stem + std::to_string(i));
    return out;
  }

  // Writes the version, the scalars, the title and then the lists in file order. The version
  // conditions have to match those of the reader: one list too many or too few shifts every byte
  // after it.
  std::string Make() const {
    Bytes b;
    b.I32(version);
    if (fill) {
      int count = 0;
      // The count precedes the fields, so the table is walked twice with the same test. Version
      // 100 gives 6 and version 815 gives 61.
      for (const FieldFrom& f : kFieldsFrom) count += HasField(f, version);
      b.I32(count);
      for (const FieldFrom& f : kFieldsFrom)
        if (HasField(f, version)) f.width == 1 ? b.I8(*fill) : b.I32(*fill);
    } else {
      b.I32(0);
    }
    // A record is a count of integers with the integers, then a count of strings with the strings.
    // The scalars above are the integer half of the base record, and the title is its only string.
    b.I32(1).Str(title);
    auto flags = [&](const Flags& l) {
      b.I32(static_cast<std::int32_t>(l.size()));
      for (std::uint8_t f : l) b.I8(f);
    };
    auto ints = [&](const Ints& l) {
      b.I32(static_cast<std::int32_t>(l.size()));
      for (std::int32_t i : l) b.I32(i);
    };
    auto texts = [&](const Texts& l) {
      b.I32(static_cast<std::int32_t>(l.size()));
      for (const std::string& s : l) b.Str(s);
    };
    auto menu = [&](const Texts& l) {
      b.I32(static_cast<std::int32_t>(l.size()));
      // A menu entry is a record with one integer, set to 1, and one string, the caption.
      for (const std::string& s : l) b.I32(1).I32(1).I32(1).Str(s);
    };
    flags(carry);
    // Files below 501 have no such list at all, not even a count of 0.
    if (version >= 501) flags(carryReset);
    b.I32(static_cast<std::int32_t>(status.size()));
    for (const OldItem& s : status) {
      // The integers per status item grew from 3 to 4 at version 204 and to 6 at 587. The count is
      // written with each item, so the reader can tell how many follow.
      const int n = version >= 587 ? 6 : version >= 204 ? 4 : 3;
      b.I32(n).I32(s.show).I32(s.icon).I32(s.digits);
      for (int i = 3; i < n; ++i) b.I32(0);
      b.I32(1).Str(s.label);
    }
    ints(lives);
    if (version >= 191) ints(infinite);
    if (version >= 186) {
      b.I32(static_cast<std::int32_t>(modes.size()));
      for (const auto& [ranking, kinds] : modes) {
        // One integer, the ranking switch, and a string count of 0; the ranking kinds follow as a
        // list of their own outside the record.
        b.I32(1).I32(ranking).I32(0);
        flags(kinds);
      }
    }
    // The lambda above hides the member of the same name, so the member needs the explicit this.
    texts(this->texts);
    texts(sounds);
    ints(bgm);
    if (version >= 202) flags(bgmLoop);
    menu(titleMenu);
    menu(mapMenu);
    menu(optionMenu);
    if (version >= 674) texts(modeNames);
    b.I32(static_cast<std::int32_t>(keys.size()));
    for (const OldKey& k : keys) b.I32(2).I32(k.kind).I32(k.value).I32(2).Str(k.key).Str(k.text);
    return b.s;
  }
};

// The keys as the versions before 286 held them.
std::vector<OldKey> KeysBefore286(std::int32_t vsync) {
  // The value 16 and the texts "w" and "a.lvl9" are marks: they show which old entry an upgrade
  // step moved or copied. Only the VSync value varies, because the step at 286 treats its values
  // differently.
  return {{0, "WindowMode", 1, "w"},
          {0, "Bpp", 16, ""},
          {0, "VSync", vsync, ""},
          {0, "ShowFps", 0, ""},
          {1, "FreeStage", 0, "a.lvl9"}};
}

// Reads a whole file image from memory. The first four bytes are taken off as the version, so the
// string must hold at least four. Bytes left over count as failure too, which catches a reader
// that skips a field without running past the end.
bool ReadSystem(cSystemData& d, const std::string& bytes) {
  std::int32_t version = 0;
  std::memcpy(&version, bytes.data(), 4);
  DataFile f = DataFile::ForReading(bytes.substr(4), version);
  d.Read(f);
  return !f.IsBroken() && f.Remaining() == 0;
}

// Puts all keys into one string, each as name(kind,default,text), so that a single comparison
// covers order, values and length.
std::string KeyList(const std::vector<cSysOptionEntry>& keys) {
  std::string out;
  for (const cSysOptionEntry& k : keys)
    out += k.strKey + "(" + std::to_string(k.nKind) + "," + std::to_string(k.nDefault) + "," + k.strDefaultText + ") ";
  return out;
}

std::string Captions(const std::vector<cCmdEntry>& menu) {
  std::string out;
  for (const cCmdEntry& e : menu) out += e.strCaption + "|";
  return out;
}

// ---- defaults -------------------------------------------------------------

TEST(SystemDataDefaults, TextsAreTheExactShiftJisBytes) {
  const cSystemData d;
  // The texts are held by reference, so d has to outlive the table. The expected bytes are escaped
  // and therefore do not depend on how the compiler encodes this source.
  const struct {
    const std::string& text;
    const char* bytes;
  } cases[] = {
      {d.SystemTexts()[0], "\x83\x8F\x81\x5B\x83\x8B\x83\x68"},
      {d.SystemTexts()[8], "\x8E\x63\x82\xE8\x48\x50"},
      {d.SystemTexts()[14], "\x83\x49\x81\x5B\x83\x67\x83\x5A\x81\x5B\x83\x75\x82\x6E\x82\x6D"},
      {d.SystemTexts()[16],
       "\x95\xDB\x91\xB6\x90\xE6\x82\xAA\x95\x73\x96\xBE\x82\xC5\x82\xB7\x81\x49\x88\xEA\x93\x78\x82\xCD"
       "\x81\x75\x83\x5A\x81\x5B\x83\x75\x81\x76\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2\x81\x49"},
      {d.SystemTexts()[28],
       "\x46\x33\x83\x4C\x81\x5B\x82\xC5\x83\x89\x83\x93\x83\x4C\x83\x93\x83\x4F\x82\xD6\x93\x6F\x98\x5E"},
      {d.vecRankingModeNames[0],
       "\x8E\xE8\x93\xAE\x93\x6F\x98\x5E\x81\x69\x93\x6F\x98\x5E\x96\xBC\x93\xFC\x97\xCD\x81\x6A"},
      {d.vecStatusItems[0].strLabel, "\x83\x58\x83\x52\x83\x41"},
      {d.vecStatusItems[4].strLabel, "\x90\x6C"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, std::string(c.bytes));
  // Unlike the escaped bytes above, these literals take the character set of the build, so they
  // match only where it yields the same bytes as the data.
  EXPECT_EQ(d.SystemTexts()[22], "マップへ戻る");
  EXPECT_EQ(d.SystemTexts()[25], "Vキーでジャンルの切り替え");
  EXPECT_EQ(Captions(d.vecTitleMenu), "はじめから|つづきから|チャレンジ|フリー|リプレイ|オプション|しゅうりょう|");
  EXPECT_EQ(Captions(d.vecMapMenu), "セーブ|オートセーブ|もどる|タイトルへ|");
  EXPECT_EQ(Captions(d.vecOptionMenu), "BGM|SE|ランキング登録|ランキング登録名|もどる|");
}

TEST(SystemDataDefaults, ListsHaveTheirFixedLengths) {
  const cSystemData d;
  const struct {
    const char* name;
    std::size_t size, expected;
  } cases[] = {
      {"carry", d.vecCarryFlags.size(), 25},          {"carry reset", d.vecCarryResetFlags.size(), 25},
      {"status", d.vecStatusItems.size(), 5},         {"lives", d.vecModeLives.size(), 4},
      {"infinite", d.vecModeInfiniteLives.size(), 4}, {"modes", d.vecModes.size(), 4},
      {"texts", d.SystemTexts().size(), 29},          {"sounds", d.vecSystemSoundFiles.size(), 17},
      {"bgm", d.vecSituationBgm.size(), 4},           {"bgm loop", d.vecSituationBgmLoop.size(), 4},
      {"title menu", d.vecTitleMenu.size(), 7},       {"map menu", d.vecMapMenu.size(), 4},
      {"option menu", d.vecOptionMenu.size(), 5},     {"mode names", d.vecRankingModeNames.size(), 4},
      {"ini keys", d.vecIniKeys.size(), 10},
  };
  for (const auto& c : cases) EXPECT_EQ(c.size, c.expected) << c.name;
  // The length of the inner list is not covered by the table above, which only counts the modes.
  for (const cSysModeEntry& m : d.vecModes) EXPECT_EQ(m.vecRankingKinds.size(), 5u);
}

TEST(SystemDataDefaults, ValuesOfANewProject) {
  const cSystemData d;
  EXPECT_EQ(KeyList(d.vecIniKeys),
            "Direct3D(0,2,) WindowMode(0,0,) Bpp(0,0,) VSync(0,2,) D3D_FontCache(0,0,) DD_FontCache(0,1,) "
            "DD_VideoStretch(0,0,) ShowFps(0,1,) FreeStage(1,0,) English(0,0,) ");
  EXPECT_EQ(KeyList(d.vecIniKeys), KeyList(DefaultIniKeys()));
  EXPECT_EQ(d.vecCarryFlags, Flags({1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1, 0, 0, 0}));
  Flags reset(25, 0);
  reset[11] = reset[12] = 1;
  EXPECT_EQ(d.vecCarryResetFlags, reset);
  EXPECT_EQ(d.vecModeLives, Ints({5, 5, 5, 99}));
  EXPECT_EQ(d.vecModeInfiniteLives, Ints({1, 1, 1, 1}));
  EXPECT_EQ(d.vecSituationBgmLoop, Flags({1, 1, 1, 1}));
  // The first three modes have ranking and all five kinds switched on; the fourth has neither.
  for (int m = 0; m < 4; ++m) {
    EXPECT_EQ(d.vecModes[m].bRanking, m < 3 ? 1 : 0);
    EXPECT_EQ(d.vecModes[m].vecRankingKinds, Flags(5, m < 3 ? 1 : 0));
  }
  const int digits[] = {4, 3, 0, 0, 2};
  for (int i = 0; i < 5; ++i) {
    const cSysMenuItem& s = d.vecStatusItems[i];
    EXPECT_EQ(std::vector<int>({s.bShow, s.bIcon, s.nDigits, s.bGaugeNumber, s.nLowThreshold, s.bLowPercent}),
              std::vector<int>({1, 1, digits[i], 0, 0, 0}));
  }
  const struct {
    std::int32_t value, expected;
  } scalars[] = {
      {d.nExtendScore, 100}, {d.nFontFace, 60},          {d.nChallengeStages, 40}, {d.nPaletteAnimeSpeed, 16},
      {d.nDDDepthChoice, 2}, {d.bStoryPauseToMap, 1},    {d.bStoryContinue, 1},    {d.bMapShowLives, 1},
      {d.bExtendByScore, 0}, {d.bTestRestoreOnRetry, 0}, {d.bPaletteAnime, 0},     {d.byTransGreen, 0},
      {d.bCompat214, 0},     {d.bCompat637, 0},          {d.bCompat808, 0},        {d.nD3DDepthChoice, 0},
  };
  // The rows carry no name, so a failure prints the row index.
  for (std::size_t i = 0; i < std::size(scalars); ++i) EXPECT_EQ(scalars[i].value, scalars[i].expected) << i;
  EXPECT_EQ(d.strTitle, "");
}

// ---- layout and round trip ------------------------------------------------

class SystemDataFiles : public ::testing::Test {
 protected:
  // The data version is a global, so each test sets it anew instead of relying on what an earlier
  // one left behind.
  void SetUp() override { g_nDataVersion = DATA_VERSION; }
  ScopedGameFolder folder;
};

TEST_F(SystemDataFiles, WritingAndReadingBackIsByteIdentical) {
  cSystemData d;
  d.strTitle = "ゲーム";
  d.bCompat783 = 1;
  d.byTransGreen = 200;
  d.SystemTexts()[3] = "two\r\nlines";  // a text list keeps its CR bytes
  d.vecSystemSoundFiles[16] = "wave\\効果.wav";
  d.vecModes[3].vecRankingKinds = {1, 0, 1, 0, 1, 1};  // a longer list is kept
  d.vecIniKeys[8].strDefaultText = "stage.lvl9";
  ASSERT_TRUE(d.SaveToFile("System.dat"));
  const std::string bytes = ReadText(folder.File("System.dat"));
  ASSERT_GE(bytes.size(), 12u);
  // Both numbers are literals on purpose of the layout check: a new data version or another
  // registered field changes these eight bytes, and kFieldsFrom has to follow.
  EXPECT_EQ(bytes.substr(0, 8), Bytes().I32(815).I32(61).s) << "version, then the 61 registered fields";

  cSystemData r;
  ASSERT_TRUE(r.Load("System.dat"));
  EXPECT_EQ(r.strTitle, "ゲーム");
  EXPECT_EQ(r.byTransGreen, 200);
  EXPECT_EQ(r.SystemTexts()[3], "two\r\nlines");
  EXPECT_EQ(r.vecModes[3].vecRankingKinds.size(), 6u);
  // Saving what was just read and comparing the bytes covers every stored field, also those that
  // have no check of their own above.
  ASSERT_TRUE(r.SaveToFile("Again.dat"));
  EXPECT_EQ(ReadText(folder.File("Again.dat")), bytes);

  // A fresh record reads back as itself as well.
  cSystemData fresh, back;
  // Written gives the record without a version, while ReadSystem expects one in front, so it is
  // added by hand.
  const std::string freshBytes = Bytes().I32(815).Raw(Written(fresh)).s;
  ASSERT_TRUE(ReadSystem(back, freshBytes));
  EXPECT_EQ(Written(back), Written(fresh));
}

TEST_F(SystemDataFiles, ACurrentFileRunsNoUpgrade) {
  // All three versions lie above 808, the newest switch, so their files hold the same fields and
  // no step applies.
  for (std::int32_t v : {809, 814, 815}) {
    OldFile f;
    f.version = v;
    f.fill = 0;  // every switch stored as 0
    f.carry = Flags(25, 0);
    f.texts = OldFile::Numbered("t", 29);
    f.mapMenu = OldFile::Numbered("map", 4);
    // Ten entries, the full length, so that no default is padded in. Entry 9 is not "English",
    // which makes a wrongly run step 672 visible.
    f.keys = std::vector<OldKey>(10, OldKey{0, "k", 7, ""});
    cSystemData d;
    ASSERT_TRUE(ReadSystem(d, f.Make())) << v;
    EXPECT_EQ(d.bCompat808, 0) << v;
    EXPECT_EQ(d.bCompat214, 0) << v;
    EXPECT_EQ(d.SystemTexts(), OldFile::Numbered("t", 29)) << v;
    EXPECT_EQ(d.vecIniKeys[9].strKey, "k") << "no English step at " << v;
    EXPECT_EQ(d.vecModeInfiniteLives, Ints({0, 0, 0, 0})) << v;
  }
}

// ---- upgrade chains -------------------------------------------------------

TEST_F(SystemDataFiles, TheOldestLayoutReachesTheCurrentNumbering) {
  OldFile f;
  f.version = 100;
  // Only six scalars exist in version 100. A result other than 250 therefore shows a field that
  // the file did not store or that was repaired after reading.
  f.fill = 250;
  // Each flag holds its own position plus one, so the result shows where the inserted flags went.
  f.carry = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
  f.keys = KeysBefore286(3);
  cSystemData d;
  ASSERT_TRUE(ReadSystem(d, f.Make()));

  EXPECT_EQ(d.nExtendScore, 250) << "a field every version holds is read";
  EXPECT_EQ(d.nChallengeStages, 250);
  // Texts inserted at 12 by step 169 end at 14..16 after step 181 put two at
  // 8 and 9; steps 193 and 756 insert at 22 and 23.
  const Texts texts = {"t0",
                       "t1",
                       "t2",
                       "t3",
                       "t4",
                       "t5",
                       "t6",
                       "t7",
                       "残りHP",
                       "残りSP",
                       "t8",
                       "t9",
                       "t10",
                       "t11",
                       "オートセーブＯＮ",
                       "オートセーブＯＦＦ",
                       "保存先が不明です！一度は「セーブ」して下さい！",
                       "t12",
                       "t13",
                       "t14",
                       "t15",
                       "t16",
                       "マップへ戻る",
                       "リトライ",
                       "マップへ戻る",
                       "t17",
                       "t18",
                       "t19",
                       "t20"};
  // The 21 stored texts grow to 29: three from step 169, two from 181, two from 193 and one from
  // 756. The old t12 moves by three and then by two, to index 17.
  EXPECT_EQ(d.SystemTexts(), texts);
  // 1 inserted at 16 (step 168), 0 at 14 (201), 0 at 9 (210).
  EXPECT_EQ(d.vecCarryFlags,
            Flags({1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10, 11, 12, 13, 14, 0, 15, 16, 1, 17, 18, 19, 20, 21, 22}));
  EXPECT_EQ(Captions(d.vecMapMenu), "map0|オートセーブ|map1|map2|");
  EXPECT_EQ(d.vecMapMenu[1].bEnabled, 1);
  EXPECT_EQ(KeyList(d.vecIniKeys),
            "Direct3D(0,1,w) WindowMode(0,1,w) Bpp(0,16,) VSync(0,2,) D3D_FontCache(0,0,) DD_FontCache(0,1,) "
            "DD_VideoStretch(0,0,) ShowFps(0,0,) FreeStage(1,0,a.lvl9) English(0,0,) ");
  // The file stores three integers per item, so these come from the upgrade. Items 2 and 3 get a
  // low limit of 33 percent, the others none.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(d.vecStatusItems[i].bGaugeNumber, 1) << i;
    EXPECT_EQ(d.vecStatusItems[i].nLowThreshold, i == 2 || i == 3 ? 33 : 0) << i;
    EXPECT_EQ(d.vecStatusItems[i].bLowPercent, i == 2 || i == 3 ? 1 : 0) << i;
  }
  // The list is missing below 501, and an old file gets all zeros, not the constructor's ones at
  // 11 and 12.
  EXPECT_EQ(d.vecCarryResetFlags, Flags(25, 0));
  EXPECT_EQ(d.vecSituationBgmLoop, Flags({1, 1, 1, 1}));
  EXPECT_EQ(d.nFontFace, 60);
  // Neither the fill of 250 nor the 0 of a new project, so the value comes from the upgrade.
  EXPECT_EQ(d.byTransGreen, 177);
  EXPECT_EQ(d.bPaletteAnime, 1) << "no own transparent colour";
  EXPECT_EQ(d.nPaletteAnimeSpeed, 16);
  EXPECT_EQ(d.nDDDepthChoice, 2);
  EXPECT_EQ(d.bKeepMarkedFlows, 0);
  EXPECT_EQ(d.bTitleMenuCentred, 0);
  EXPECT_EQ(d.bStoryPauseToMap, 0);
  EXPECT_EQ(d.vecRankingModeNames.size(), 4u) << "the constructor's names";
}

TEST_F(SystemDataFiles, IniKeyStepsBuildOnEachOther) {
  // clang-format off
  const struct {
    // The version picks the steps that run: 285 gets all of them, 566 those from 567 on, 567 only
    // the font caches and English, and 671 only English.
    std::int32_t version;
    // The stored texts differ on purpose. An inserted entry takes the text of the entry at its
    // place: in the 566 case the "f" of ShowFps passes to DD_VideoStretch and from there to both
    // font caches.
    std::vector<OldKey> keys;
    // Before 286 a VSync of 3 becomes 2 while 1 stays 1; a 5 stored by version 566 is kept.
    // Direct3D starts as a copy of WindowMode, value and text, hence (0,1,w) twice.
    const char* expected;
  } cases[] = {
      {285, KeysBefore286(3),
       "Direct3D(0,1,w) WindowMode(0,1,w) Bpp(0,16,) VSync(0,2,) D3D_FontCache(0,0,) DD_FontCache(0,1,) "
       "DD_VideoStretch(0,0,) ShowFps(0,0,) FreeStage(1,0,a.lvl9) English(0,0,) "},
      {285, KeysBefore286(1),
       "Direct3D(0,1,w) WindowMode(0,1,w) Bpp(0,16,) VSync(0,1,) D3D_FontCache(0,0,) DD_FontCache(0,1,) "
       "DD_VideoStretch(0,0,) ShowFps(0,0,) FreeStage(1,0,a.lvl9) English(0,0,) "},
      // From 286 on, "VSync" is not touched again.
      {566,
       {{0, "Direct3D", 0, ""}, {0, "WindowMode", 0, ""}, {0, "Bpp", 0, ""}, {0, "VSync", 5, ""},
        {0, "ShowFps", 1, "f"}, {1, "FreeStage", 0, ""}},
       "Direct3D(0,0,) WindowMode(0,0,) Bpp(0,0,) VSync(0,5,) D3D_FontCache(0,0,f) DD_FontCache(0,1,f) "
       "DD_VideoStretch(0,0,f) ShowFps(0,1,f) FreeStage(1,0,) English(0,0,) "},
      {567,
       {{0, "Direct3D", 0, ""}, {0, "WindowMode", 0, ""}, {0, "Bpp", 0, ""}, {0, "VSync", 2, ""},
        {0, "DD_VideoStretch", 1, "s"}, {0, "ShowFps", 1, ""}, {1, "FreeStage", 0, ""}},
       "Direct3D(0,0,) WindowMode(0,0,) Bpp(0,0,) VSync(0,2,) D3D_FontCache(0,0,s) DD_FontCache(0,1,s) "
       "DD_VideoStretch(0,1,s) ShowFps(0,1,) FreeStage(1,0,) English(0,0,) "},
      // Step 672 sets entry 9 whatever it held, keeping its default text.
      {671,
       {{0, "Direct3D", 0, ""}, {0, "WindowMode", 0, ""}, {0, "Bpp", 0, ""}, {0, "VSync", 2, ""},
        {0, "D3D_FontCache", 0, ""}, {0, "DD_FontCache", 1, ""}, {0, "DD_VideoStretch", 0, ""},
        {0, "ShowFps", 1, ""}, {1, "FreeStage", 0, ""}, {1, "Other", 4, "x"}},
       "Direct3D(0,0,) WindowMode(0,0,) Bpp(0,0,) VSync(0,2,) D3D_FontCache(0,0,) DD_FontCache(0,1,) "
       "DD_VideoStretch(0,0,) ShowFps(0,1,) FreeStage(1,0,) English(0,0,x) "},
  };
  // clang-format on
  for (const auto& c : cases) {
    OldFile f;
    f.version = c.version;
    f.keys = c.keys;
    cSystemData d;
    ASSERT_TRUE(ReadSystem(d, f.Make())) << c.version;
    EXPECT_EQ(KeyList(d.vecIniKeys), c.expected) << c.version;
  }
}

TEST_F(SystemDataFiles, AVersion180FileGetsTheListsItLacks) {
  OldFile f;
  f.version = 180;
  f.carry = Flags(23, 0);
  // 24 texts are the oldest 21 plus the three of step 169, so only the later insertions run; t8
  // moves from 8 to 10.
  f.texts = OldFile::Numbered("t", 24);
  f.mapMenu = OldFile::Numbered("map", 4);
  f.keys = KeysBefore286(2);
  cSystemData d;
  ASSERT_TRUE(ReadSystem(d, f.Make()));
  // The list is stored only from 191 on. The upgrade gives endless lives to the last mode alone,
  // whereas a new project has them in all four.
  EXPECT_EQ(d.vecModeInfiniteLives, Ints({0, 0, 0, 1}));
  EXPECT_EQ(d.vecSituationBgmLoop, Flags({1, 1, 1, 1}));
  EXPECT_EQ(d.SystemTexts()[8], "残りHP");
  EXPECT_EQ(d.SystemTexts()[9], "残りSP");
  EXPECT_EQ(d.SystemTexts()[10], "t8");
  // Modes are stored only from 186 on. The upgrade switches on the first three kinds, not all five
  // as in a new project.
  for (int m = 0; m < 4; ++m)
    EXPECT_EQ(d.vecModes[m].vecRankingKinds, m < 3 ? Flags({1, 1, 1, 0, 0}) : Flags(5, 0)) << m;
  EXPECT_EQ(d.vecModes[0].bRanking, 1);
  EXPECT_EQ(d.vecModes[3].bRanking, 0);
  // The file stores zeros and the constructor's value is 0 as well, so this 1 is the work of the
  // upgrade.
  EXPECT_EQ(d.bExtendByScore, 1);
  EXPECT_EQ(d.bReplaySave, 1);
}

TEST_F(SystemDataFiles, AVersion190FileEndsWithoutContinueAndMapLives) {
  OldFile f;
  f.version = 190;
  // With a fill of 1 a 0 in the result cannot come from the file.
  f.fill = 1;
  f.carry = Flags(24, 0);
  f.texts = OldFile::Numbered("t", 26);
  f.mapMenu = OldFile::Numbered("map", 4);
  f.keys = KeysBefore286(2);
  cSystemData d;
  ASSERT_TRUE(ReadSystem(d, f.Make()));
  // A new project has 1 in both this switch and the next, so the upgrade has to clear them for old
  // files.
  EXPECT_EQ(d.bStoryContinue, 0);
  EXPECT_EQ(d.bMapShowLives, 0);
  EXPECT_EQ(d.bTestRestoreOnRetry, 1);
  EXPECT_EQ(d.bOwnTransparentColor, 1) << "stored by 190";
  EXPECT_EQ(d.bPaletteAnime, 0) << "step 289 follows the stored own colour";
}

TEST_F(SystemDataFiles, TheIntegerOfVersions221To259IsSkipped) {
  // Both edges of the range with the versions just outside, and one inside it.
  for (std::int32_t v : {220, 221, 230, 259, 260}) {
    OldFile f;
    f.version = v;
    f.fill = 0;
    f.title = "after";
    f.carry = Flags(25, 0);
    f.texts = OldFile::Numbered("t", 28);
    f.mapMenu = OldFile::Numbered("map", 4);
    f.keys = KeysBefore286(2);
    std::string bytes = f.Make();
    // Mark the colour bytes and bCompat214 so a shifted read shows.
    std::size_t fields = 8;
    // The first 25 rows are the four-byte fields before the colours. Versions 220 and 221 hold 23
    // of them, which puts the colours at 8 + 92 = 100; from 230 on all 25 are there and the offset
    // is 108.
    for (int i = 0; i < 25; ++i) fields += HasField(kFieldsFrom[i], v) ? 4 : 0;
    bytes[fields + 1] = static_cast<char>(200);  // green
    // The three colour bytes take offsets 0 to 2, so the switch starts at 3. The skipped integer
    // comes right after it, and the title, which follows later, shows whether it was really
    // skipped.
    bytes[fields + 3] = 7;                       // bCompat214, low byte
    cSystemData d;
    ASSERT_TRUE(ReadSystem(d, bytes)) << v;
    EXPECT_EQ(d.byTransGreen, 200) << v;
    EXPECT_EQ(d.bCompat214, 7) << v;
    EXPECT_EQ(d.strTitle, "after") << v;
    EXPECT_EQ(d.bCompat261, 1) << v;
  }
}

// ---- compatibility switches -----------------------------------------------

TEST_F(SystemDataFiles, SwitchesAreOnForFilesOlderThanTheSwitch) {
  const struct {
    // A pointer to member lets one loop check all switches; it needs them all to be of this type.
    std::int32_t cSystemData::*field;
    std::int32_t version;
  } switches[] = {
      {&cSystemData::bCompat214, 214},  {&cSystemData::bCompat261, 261},  {&cSystemData::bCompat525, 525},
      {&cSystemData::bCompat555, 555},  {&cSystemData::bCompat669, 669},  {&cSystemData::bCompat677, 677},
      {&cSystemData::bCompat695, 695},  {&cSystemData::bCompat696, 696},  {&cSystemData::bCompat697, 697},
      {&cSystemData::bCompat721, 721},  {&cSystemData::bCompat728, 728},  {&cSystemData::bCompat733, 733},
      {&cSystemData::bCompat744, 744},  {&cSystemData::bCompat749, 749},  {&cSystemData::bCompat752, 752},
      {&cSystemData::bCompat763A, 763}, {&cSystemData::bCompat763B, 763}, {&cSystemData::bCompat768, 768},
      {&cSystemData::bCompat773, 773},  {&cSystemData::bCompat781, 781},  {&cSystemData::bCompat782, 782},
      {&cSystemData::bCompat783, 783},  {&cSystemData::bCompat793, 793},  {&cSystemData::bCompat805, 805},
      {&cSystemData::bCompat808, 808},
  };
  // A stored value of 5 shows that a version holding the switch reads it.
  for (std::int32_t v : {213, 300, 524, 525, 616, 617, 636, 637, 700, 762, 763, 807, 808}) {
    OldFile f;
    f.version = v;
    f.fill = 5;
    f.carry = Flags(25, 0);
    f.texts = OldFile::Numbered("t", v < 756 ? 28 : 29);
    f.mapMenu = OldFile::Numbered("map", 4);
    f.keys = std::vector<OldKey>(10, OldKey{0, "k", 0, ""});
    cSystemData d;
    ASSERT_TRUE(ReadSystem(d, f.Make())) << v;
    for (const auto& s : switches)
      EXPECT_EQ(d.*s.field, v < s.version ? 1 : 5) << "version " << v << ", switch of " << s.version;
    // This switch breaks the pattern: files up to 616 turn it on, 617 to 636 leave it off, and
    // from 637 on the stored value counts.
    EXPECT_EQ(d.bCompat637, v <= 616 ? 1 : v < 637 ? 0 : 5) << v;
  }
  const cSystemData fresh;
  for (const auto& s : switches) EXPECT_EQ(fresh.*s.field, 0);
}

// ---- short lists and indexes ----------------------------------------------

TEST_F(SystemDataFiles, ShortListsArePaddedWithTheDefaultsLongOnesKept) {
  OldFile f;
  // The file has the current version, so no upgrade step runs and every added entry comes from the
  // padding. Stored entries keep their place and defaults fill the positions behind them.
  f.carry = Flags(3, 1);
  f.carryReset = {};
  f.status = {OldItem{0, 0, 9, "a"}};
  f.lives = {};
  f.infinite = {0};
  f.modes = {{0, Flags(2, 1)}};
  f.texts = OldFile::Numbered("t", 31);
  f.sounds = {};
  f.bgm = {};
  f.bgmLoop = {0};
  f.titleMenu = {};
  f.mapMenu = {"m"};
  f.optionMenu = {};
  f.modeNames = {"n"};
  f.keys = {{0, "Mine", 4, ""}};
  cSystemData d;
  ASSERT_TRUE(ReadSystem(d, f.Make()));
  const cSystemData def;
  EXPECT_EQ(d.vecCarryFlags, Flags({1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(d.vecCarryResetFlags, def.vecCarryResetFlags);
  ASSERT_EQ(d.vecStatusItems.size(), 5u);
  EXPECT_EQ(d.vecStatusItems[0].nDigits, 9);
  EXPECT_EQ(d.vecStatusItems[4].strLabel, "人");
  EXPECT_EQ(d.vecModeLives, def.vecModeLives);
  EXPECT_EQ(d.vecModeInfiniteLives, Ints({0, 1, 1, 1}));
  ASSERT_EQ(d.vecModes.size(), 4u);
  // A short inner list is filled with zeros, although the default of this mode has all five kinds
  // on. The missing modes behind it come as whole defaults.
  EXPECT_EQ(d.vecModes[0].vecRankingKinds, Flags({1, 1, 0, 0, 0}));
  EXPECT_EQ(d.vecModes[1].vecRankingKinds, Flags(5, 1));
  EXPECT_EQ(d.SystemTexts().size(), 31u);
  EXPECT_EQ(d.vecSystemSoundFiles.size(), 17u);
  EXPECT_EQ(d.vecSituationBgm, Ints({0, 0, 0, 0}));
  EXPECT_EQ(d.vecSituationBgmLoop, Flags({0, 1, 1, 1}));
  EXPECT_EQ(Captions(d.vecTitleMenu), Captions(def.vecTitleMenu));
  EXPECT_EQ(Captions(d.vecMapMenu), "m|オートセーブ|もどる|タイトルへ|");
  EXPECT_EQ(d.vecOptionMenu.size(), 5u);
  EXPECT_EQ(d.vecRankingModeNames[0], "n");
  EXPECT_EQ(d.vecRankingModeNames[3], def.vecRankingModeNames[3]);
  // Padding goes by position, not by name: the stored key takes the place of Direct3D, and the
  // defaults go on with WindowMode.
  EXPECT_EQ(KeyList(d.vecIniKeys).substr(0, 12), "Mine(0,4,) W");
  EXPECT_EQ(d.vecIniKeys[9].strKey, "English");
}

// With 3 records the valid indexes are 0 to 2, so {2, 3, -1, 1} becomes {2, 0, 0, 1}. The same 5
// that is cleared with 3 records is kept with 6.
TEST_F(SystemDataFiles, SituationMusicOutsideTheDatabaseBecomesSilence) {
  const struct {
    Ints stored;
    std::size_t records;
    Ints expected;
  } cases[] = {
      {{5, 0, 0, 0}, 3, {0, 0, 0, 0}},
      {{2, 3, -1, 1}, 3, {2, 0, 0, 1}},
      {{5, 0, 0, 0}, 6, {5, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    OldFile f;
    f.carry = Flags(25, 0);
    f.bgm = c.stored;
    cSystemData d;
    // The count must be known before the read, because the indexes are checked against it there.
    d.SetBgmRecordCount(c.records);
    ASSERT_TRUE(ReadSystem(d, f.Make()));
    EXPECT_EQ(d.vecSituationBgm, c.expected) << c.records;
  }
}

// The two fields are repaired in different ways. A font index above 125 or below 0 falls back to
// the default 60, while the stage count is clamped to 0 to 9999, so -1 gives 60 and 0.
TEST_F(SystemDataFiles, IndexesIntoFixedTablesAreRepaired) {
  const struct {
    std::int32_t stored, fontFace, challengeStages;
  } cases[] = {{125, 125, 125}, {126, 60, 126}, {-1, 60, 0}, {0x7FFFFFFF, 60, 9999}};
  for (const auto& c : cases) {
    OldFile f;
    f.fill = c.stored;
    f.carry = Flags(25, 0);
    cSystemData d;
    ASSERT_TRUE(ReadSystem(d, f.Make()));
    EXPECT_EQ(d.nFontFace, c.fontFace) << c.stored;
    EXPECT_EQ(d.nChallengeStages, c.challengeStages) << c.stored;
  }
}

// ---- refused files --------------------------------------------------------

TEST_F(SystemDataFiles, EveryCutOfAFileIsRefused) {
  cSystemData source;
  const std::string body = Written(source);
  // Every proper prefix is tried, from the empty one to the one that lacks just the last byte. The
  // list counts make each of them detectably short.
  for (std::size_t n = 0; n < body.size(); ++n) {
    cSystemData d;
    DataFile f = DataFile::ForReading(body.substr(0, n));
    d.Read(f);
    ASSERT_TRUE(f.IsBroken()) << "cut at " << n << " of " << body.size();
  }
}

// Several of these files fail only after part of them has been read, so Load must not let a
// half-read record reach the live one.
TEST_F(SystemDataFiles, BrokenAndNewerFilesLeaveTheLiveDataUnchanged) {
  OldFile good;
  good.carry = Flags(25, 0);
  const std::string bytes = good.Make();
  // The offset of the first list: version and field count 8, scalars 61 * 4 less 3 for each of the
  // three one-byte fields, string count 4, then the title with 5 extra bytes. For "Old" this is 8
  // + 235 + 4 + 8 = 255.
  const std::size_t lists = 8 + 61 * 4 - 3 * 3 + 4 + good.title.size() + 5;  // after the base record
  auto withCount = [&](std::int32_t count) {
    std::string b = bytes;
    std::memcpy(b.data() + lists, &count, 4);  // the carry flags' count
    return b;
  };
  std::string tooManyFields = bytes;
  const std::int32_t sixtyTwo = 62;
  std::memcpy(tooManyFields.data() + 4, &sixtyTwo, 4);
  std::string newer = bytes;
  const std::int32_t v816 = 816;
  std::memcpy(newer.data(), &v816, 4);

  // The key list is empty, so the file ends with its four-byte count, and the first case leaves
  // one byte of that.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut inside the lists", bytes.substr(0, bytes.size() - 3)},
      {"huge count", withCount(0x7FFFFFFF)},
      {"negative count", withCount(-1)},
      {"more fields than registered", tooManyFields},
      {"newer version", newer},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    WriteText(folder.File("System.dat"), c.bytes);
    cSystemData live;
    // Values that differ from both the defaults and the file, in a scalar string and two lists, so
    // a reset would show as clearly as a partial read.
    live.strTitle = "live";
    live.SystemTexts()[0] = "kept";
    live.vecSituationBgm[0] = 3;
    const std::string before = Written(live);
    EXPECT_FALSE(live.Load("System.dat")) << c.name;
    EXPECT_EQ(Written(live), before) << c.name;
  }
  WriteText(folder.File("System.dat"), bytes);
  cSystemData live;
  ASSERT_TRUE(live.Load("System.dat")) << "the unchanged file is sound";
  EXPECT_EQ(live.strTitle, "Old");
}

}  // namespace
