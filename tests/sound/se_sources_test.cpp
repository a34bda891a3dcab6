// Sizing and filling of the start-up's sound tables.
#include "sound/se_sources.h"

#include <gtest/gtest.h>

#include "core/log.h"
#include "data/resource_records.h"
#include "tests/support/temp_folder.h"

namespace {

// Record 0 of the database list gets no slot, so n records need 17 + (n - 1) slots: 5 give 21.
// With n = 0 the sum would be 16, one too few for the system sounds, hence the floor of 17.
TEST(SeSources, SlotCountNeverDropsBelowTheSystemSounds) {
  const struct { int records, slots; } cases[] = {{0, 17}, {1, 17}, {2, 18}, {5, 21}};
  for (const auto& c : cases) EXPECT_EQ(SeSlotCount(c.records), c.slots) << c.records;
}

std::vector<cSoundDef> DatabaseSounds(std::vector<std::string> files) {
  std::vector<cSoundDef> list;
  for (const std::string& f : files) {
    cSoundDef def;
    def.strFile = f;
    list.push_back(def);
  }
  return list;
}

std::vector<std::string> SystemFiles() {
  std::vector<std::string> files;
  for (int i = 0; i < 17; ++i) files.push_back("se\\sys" + std::to_string(i) + ".wav");
  return files;
}

TEST(SeSources, SystemFilesThenDatabaseRecordsFromOne) {
  // Longer than the 19 slots needed, so the call has to shrink the table.
  std::vector<cSoundSlot> slots(30);
  slots[0].strName = "stale";
  std::vector<cSeSource> sources;
  // The empty record 0 is skipped: 17 system files and 2 records make 19 sources, and record 1
  // lands at index 17.
  BuildSeSources(slots, sources, SystemFiles(), DatabaseSounds({"", "se\\one.wav", "se\\two.wav"}));
  ASSERT_EQ(sources.size(), 19u);
  ASSERT_EQ(slots.size(), 19u) << "a longer table is cut";
  EXPECT_EQ(sources[0].strFile, "se\\sys0.wav");
  EXPECT_EQ(sources[16].strFile, "se\\sys16.wav");
  EXPECT_EQ(sources[17].strFile, "se\\one.wav");
  EXPECT_EQ(sources[18].strFile, "se\\two.wav");
  for (const cSeSource& s : sources) {
    EXPECT_EQ(s.nCopies, 1);
    EXPECT_EQ(s.nVolume, 0);
    EXPECT_EQ(s.nLast, 1);
  }
}

TEST(SeSources, SoundsOutsideTheGameFolderAreLeftSilentAsMissingOnes) {
  ScopedGameFolder folder;
  OutsideFolder outside(folder);
  for (const auto& [how, name] : outside.EscapingNames("x.wav")) {
    SCOPED_TRACE(how);
    // The whole report is compared below, so each name needs a report begun afresh.
    ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
    std::vector<std::string> system = SystemFiles();
    system[3] = name;
    std::vector<cSoundSlot> slots;
    std::vector<cSeSource> sources;
    // The refused name sits at system index 3 and in record 1, which maps to index 17, so the
    // report gets two lines. Refused entries keep their place with an empty name; otherwise the
    // sounds after them would move to other numbers.
    BuildSeSources(slots, sources, system, DatabaseSounds({"", name, "se\\two.wav"}));
    ASSERT_EQ(sources.size(), 19u);
    EXPECT_EQ(sources[3].strFile, "") << "a system sound";
    EXPECT_EQ(sources[17].strFile, "") << "a database sound";
    EXPECT_EQ(sources[4].strFile, "se\\sys4.wav");
    EXPECT_EQ(sources[18].strFile, "se\\two.wav");
    EXPECT_EQ(Lines(ReadText(folder.File("Report_Game.txt"))),
              (std::vector<std::string>{RefusedNameLine(name), RefusedNameLine(name)}));
  }
}

TEST(SeSources, EmptySoundListKeepsSystemSoundSixteen) {
  std::vector<cSoundSlot> slots;
  std::vector<cSeSource> sources;
  BuildSeSources(slots, sources, SystemFiles(), {});
  ASSERT_EQ(sources.size(), 17u);
  EXPECT_EQ(sources[16].strFile, "se\\sys16.wav");
}

}  // namespace
