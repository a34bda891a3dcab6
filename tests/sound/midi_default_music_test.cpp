// Our Standard MIDI File writer and the default game's MIDI pieces.
#include <gtest/gtest.h>

#include <string>

#include "core/log.h"
#include "data/database.h"
#include "data/system_data.h"
#include "sound/midi_file.h"
#include "tests/sound/midi_smf_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/default_music.h"
#include "tools/smf_writer.h"

namespace {

// Compares the writer's output byte for byte with a hand-built file, then passes the default
// pieces through the game's own loader, first from memory and then from the files written to a
// temporary folder, where their database records and situation table are checked too.
Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(SmfWriterTest, WritesTracksInTimeOrderWithNotesOffFirst) {
  cSmfWriter smf(480);
  const int conductor = smf.AddTrack();
  const int notes = smf.AddTrack();
  smf.Note(notes, 480, 480, 0, 60, 100);  // ends where the next begins
  smf.Note(notes, 0, 480, 0, 60, 90);
  smf.Program(notes, 0, 0, 5);
  smf.Tempo(conductor, 0, 500000);
  // The delta 83 60 is 3 * 128 + 96 = 480 ticks. At tick 480 the old note's off comes before the
  // new note's on, though the later note was added first; the other way round, the off would end
  // the new note, which has the same key.
  const Bytes expected = Smf(1, 480,
                             {{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00},
                              {0x00, 0xC0, 0x05, 0x00, 0x90, 0x3C, 0x5A, 0x83, 0x60, 0x80, 0x3C, 0x00, 0x00,
                               0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00}});
  EXPECT_EQ(AsBytes(smf.Bytes()), expected);
}

TEST(DefaultMusicTest, EveryPieceLoadsAndIsNamedForItsSituations) {
  ScopedGameFolder folder;
  ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
  for (int i = 0; i < DefaultMusicCount(); ++i) {
    SCOPED_TRACE(i);
    const Bytes image = cMidiFile::Check("piece.mid", AsBytes(DefaultMusicFile(i)));
    ASSERT_FALSE(image.empty());
    // The header keeps the division high byte first: 480 is 01 E0, so 1 << 8 | 224.
    EXPECT_EQ(image[12] << 8 | image[13], 480);
  }
  cDatabase database;
  cSystemData system;
  // The new records are appended, so their indices are counted from here.
  const std::size_t before = database.vecBgms.size();
  std::string error;
  ASSERT_TRUE(WriteDefaultMusic("", system, database, error)) << error;
  ASSERT_EQ(database.vecBgms.size(), before + 3);
  const char* files[] = {"bgm\\title.mid", "bgm\\map.mid", "bgm\\stage.mid"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(database.vecBgms[before + i].strFile, files[i]);
    EXPECT_EQ(database.vecBgms[before + i].nVolume, 100);
    const cMidiFile written(files[i]);
    EXPECT_TRUE(written.HasImage()) << files[i];
  }
  // The map piece serves two situations: with before at 1 the table is 1, 2, 2, 0.
  const auto title = static_cast<std::int32_t>(before);
  EXPECT_EQ(system.vecSituationBgm, (std::vector<std::int32_t>{title, title + 1, title + 1, 0}))
      << "the options screen's piece is left to its own writer";
  // The loader reports its refusals in this file, so an empty one covers both loops.
  EXPECT_EQ(ReadText(folder.File("Report_Game.txt")), "");
}

}  // namespace
