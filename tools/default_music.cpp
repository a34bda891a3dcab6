/*
 * Turns note tables into Standard MIDI Files and enters them in the game's data. Compose lays a
 * recipe out on parallel tracks that all count ticks from 0: tempo, melody, chord pad, bass and,
 * where asked for, drums. WriteDefaultMusic writes the result for each recipe, appends a music
 * record for it and then points the game's situations at the new record numbers.
 */
#include "tools/default_music.h"

#include <vector>

#include "data/database.h"
#include "data/system_data.h"
#include "platform/win/file_system.h"
#include "tools/smf_writer.h"

namespace {

// Ticks per quarter note, so an eighth is 240 ticks and a bar 1920. Compose gives the writer the
// same value, which keeps these lengths and the tempo in step.
constexpr int kDivision = 480;
constexpr int kEighth = kDivision / 2;
constexpr int kBar = 8;  // eighths in a 4/4 bar

struct NOTE {
  int key;  // 0: a rest
  int eighths;
};
struct CHORD {
  int keys[3];  // the bass plays the first an octave lower
};

// Melody and chords have to last equally long to end together: in the pieces below each melody
// adds up to 64 eighths, for eight chords of one bar. At 600000 microseconds per quarter, which is
// 100 beats a minute, that takes 19.2 seconds.
struct PieceRecipe {
  const char* file;     // under "bgm\\"
  const char* name;     // database record name
  std::uint32_t tempo;  // microseconds per quarter
  int leadProgram;
  int padProgram;
  int bassProgram;
  bool drums;
  std::vector<NOTE> melody;
  std::vector<CHORD> chords;  // one a bar
};

// clang-format off
const PieceRecipe kPieces[] = {
    {"title.mid", "Title", 600000, 73, 48, 32, false,
     {{76, 2}, {79, 2}, {84, 3}, {83, 1}, {81, 4}, {76, 2}, {79, 2}, {77, 2}, {81, 2}, {84, 2}, {81, 2},
      {79, 6}, {0, 2}, {76, 2}, {79, 2}, {84, 2}, {88, 2}, {86, 2}, {84, 2}, {81, 4}, {77, 2}, {81, 2},
      {79, 2}, {83, 2}, {84, 8}},
     {{{60, 64, 67}}, {{57, 60, 64}}, {{53, 57, 60}}, {{55, 59, 62}}, {{60, 64, 67}}, {{57, 60, 64}},
      {{53, 57, 60}}, {{60, 64, 67}}}},
    {"map.mid", "Map", 500000, 71, 0, 33, false,
     {{74, 1}, {79, 1}, {83, 2}, {81, 1}, {79, 1}, {76, 2}, {72, 2}, {76, 2}, {79, 4}, {79, 1}, {83, 1},
      {86, 2}, {84, 2}, {83, 2}, {81, 6}, {0, 2}, {74, 1}, {79, 1}, {83, 2}, {84, 2}, {86, 2},
      {84, 2}, {83, 2}, {81, 4}, {79, 16}},
     {{{55, 59, 62}}, {{60, 64, 67}}, {{55, 59, 62}}, {{62, 66, 69}}, {{55, 59, 62}}, {{60, 64, 67}},
      {{62, 66, 69}}, {{55, 59, 62}}}},
    {"stage.mid", "Stage", 400000, 80, 50, 38, true,
     {{81, 1}, {84, 1}, {88, 2}, {86, 1}, {84, 1}, {83, 2}, {84, 2}, {83, 1}, {79, 1}, {81, 4},
      {77, 1}, {81, 1}, {84, 2}, {86, 2}, {88, 2}, {86, 1}, {84, 1}, {83, 4}, {88, 2}, {0, 2},
      {81, 1}, {84, 1}, {88, 2}, {89, 2}, {88, 2}, {86, 2}, {84, 2}, {83, 2}, {81, 16}},
     {{{57, 60, 64}}, {{55, 59, 62}}, {{53, 57, 60}}, {{52, 56, 59}}, {{57, 60, 64}}, {{55, 59, 62}},
      {{53, 57, 60}}, {{57, 60, 64}}}},
};
// clang-format on
constexpr int kPieceCount = static_cast<int>(std::size(kPieces));

// MIDI channels counted from 0; General MIDI keeps channel 9 for percussion, where the key selects
// the drum. That is why the drum track is given no program.
constexpr int kLead = 0, kPad = 1, kBass = 2, kDrums = 9;

void WriteMelody(cSmfWriter& smf, int track, const std::vector<NOTE>& melody) {
  std::uint32_t tick = 0;
  for (const NOTE& n : melody) {
    const std::uint32_t length = static_cast<std::uint32_t>(n.eighths * kEighth);
    // Slightly detached, so that repeated keys are heard as two.
    if (n.key != 0) smf.Note(track, tick, length - kEighth / 8, kLead, n.key, 100);
    // The full length is added for rests too, and without the 30 ticks cut from the sound: a
    // quarter sounds for 450 ticks and the next note starts at 480.
    tick += length;
  }
}

void WriteHarmony(cSmfWriter& smf, int pad, int bass, const std::vector<CHORD>& chords) {
  constexpr std::uint32_t bar = kBar * kEighth;
  for (std::size_t i = 0; i < chords.size(); ++i) {
    const std::uint32_t at = static_cast<std::uint32_t>(i) * bar;
    // The pad holds its chord for the whole bar, while the bass plays four quarters, alternating
    // the root and the fifth above it: a chord on 60 gives 48, 55, 48, 55.
    for (int key : chords[i].keys) smf.Note(pad, at, bar, kPad, key, 60);
    for (int beat = 0; beat < 4; ++beat)
      smf.Note(bass, at + static_cast<std::uint32_t>(beat * 2 * kEighth), 2 * kEighth - 20, kBass,
               chords[i].keys[0] - 12 + (beat % 2 ? 7 : 0), 90);
  }
}

void WriteDrums(cSmfWriter& smf, int track, int bars) {
  for (int e = 0; e < bars * kBar; ++e) {
    const std::uint32_t at = static_cast<std::uint32_t>(e * kEighth);
    smf.Note(track, at, kEighth / 2, kDrums, 42, 70);                   // closed hi-hat
    if (e % 4 == 0) smf.Note(track, at, kEighth / 2, kDrums, 36, 110);  // kick on 1 and 3
    if (e % 4 == 2) smf.Note(track, at, kEighth / 2, kDrums, 38, 100);  // snare on 2 and 4
  }
}

std::string Compose(const PieceRecipe& r) {
  cSmfWriter smf(kDivision);
  const int conductor = smf.AddTrack();
  smf.Tempo(conductor, 0, r.tempo);
  const int lead = smf.AddTrack();
  smf.Program(lead, 0, kLead, r.leadProgram);
  WriteMelody(smf, lead, r.melody);
  const int pad = smf.AddTrack();
  smf.Program(pad, 0, kPad, r.padProgram);
  smf.Controller(pad, 0, kPad, 7, 80);  // channel volume: the pad stays behind the tune
  const int bass = smf.AddTrack();
  smf.Program(bass, 0, kBass, r.bassProgram);
  WriteHarmony(smf, pad, bass, r.chords);
  // The drums take their length from the chords, so eight chords give 64 hi-hat strokes.
  if (r.drums) WriteDrums(smf, smf.AddTrack(), static_cast<int>(r.chords.size()));
  return smf.Bytes();
}

}  // namespace

int DefaultMusicCount() { return kPieceCount; }

// The index goes straight into the table, so it must lie from 0 to DefaultMusicCount() - 1.
std::string DefaultMusicFile(int index) { return Compose(kPieces[index]); }

bool WriteDefaultMusic(const std::string& folder, cSystemData& system, cDatabase& database, std::string& error) {
  const std::string dir = folder.empty() ? "bgm" : folder + "\\bgm";
  if (!CreateDirectoryTree(dir)) return error = "cannot create " + dir, false;
  if (database.vecBgms.empty()) database.vecBgms.assign(1, cBgmDef());  // record 0 is "none"
  std::vector<std::int32_t> numbers;
  for (const PieceRecipe& r : kPieces) {
    const std::string bytes = Compose(r);
    const std::string path = dir + "\\" + r.file;
    if (!WriteFileAtomic(path, bytes.data(), bytes.size())) return error = "cannot write " + path, false;
    cBgmDef def;
    def.strName = r.name;
    def.strFile = std::string("bgm\\") + r.file;
    // The size before the append is the new record's number: an empty database gets 1, 2 and 3.
    // Records are appended without a search for earlier ones, so a second call adds them again.
    numbers.push_back(static_cast<std::int32_t>(database.vecBgms.size()));
    database.vecBgms.push_back(def);
  }
  // Situations 0 title, 1 world map and map menu, 2 stage select; the
  // options screen has a piece of its own.
  const std::int32_t situations[] = {numbers[0], numbers[1], numbers[1]};
  // A shorter situation list takes just the entries it has room for, and entries past the third
  // keep their values. A failed write returns before this point, with the situations unchanged.
  for (std::size_t s = 0; s < std::size(situations) && s < system.vecSituationBgm.size(); ++s)
    system.vecSituationBgm[s] = situations[s];
  return true;
}
