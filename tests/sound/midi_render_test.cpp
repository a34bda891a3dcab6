// A note played through the mapper's FluidSynth reaches the one audio output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/audio_stream.h"
#include "platform/midi/midi_synth.h"
#include "sound/midi_stream.h"
#include "tests/sound/midi_smf_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// Sets an environment variable for one scope and puts the earlier state back at the end, so later
// tests in the same process see the environment they started with. Only the pointer to the name is
// kept, so the name must outlive the object; the string literals used here do.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    // m_had tells a variable set to an empty string from one that was not set.
    if (const char* old = std::getenv(name)) m_old = old, m_had = true;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (m_had)
      setenv(m_name, m_old.c_str(), 1);
    else
      unsetenv(m_name);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* m_name;
  std::string m_old;
  bool m_had = false;
};

TEST(MidiRenderTest, ANoteThroughFluidSynthIsHeardOnTheDiskDriver) {
  ScopedGameFolder folder;
  ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
  ASSERT_TRUE(MidiMapperConfigure(MidiMapperSetup{}));
  // The device is closed first so that the open below happens with the disk driver's variables in
  // place.
  AudioCloseDevice();
  ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
  ScopedEnvironment file("SDL_DISKAUDIOFILE", folder.File("out.raw"));
  ScopedEnvironment delay("SDL_DISKAUDIODELAY", "1");
  ASSERT_TRUE(AudioOpenDevice());
  // Piano, middle C for a quarter of a second (480 ticks a quarter at 120 BPM).
  const Bytes track = {0x00, 0xC0, 0x00, 0x00, 0x90, 0x3C, 0x64, 0x81, 0x70, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
  // The delta 0x81 0x70 is 1 * 128 + 112 = 240 ticks, half of a 480-tick quarter lasting 0.5 s.
  const Bytes smf = Smf(0, 480, {track});
  WriteText(folder.File("note.mid"), std::string(smf.begin(), smf.end()));
  {
    cMidiStream song("note.mid");
    ASSERT_NE(song.Stream(), nullptr) << ReadText(folder.File("Report_Game.txt"));
    song.Restart(0);
    song.WaitForCallbacks(1);  // the end marker: the note has played
    EXPECT_EQ(song.State(), cMidiStream::kStopped);
  }
  // The capture is read only after the device is closed and can write no more.
  AudioCloseDevice();
  const std::string bytes = ReadText(folder.File("out.raw"));
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  float peak = 0.0f;
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  EXPECT_GT(peak, 0.01f) << samples.size() << " samples captured";
  EXPECT_EQ(ReadText(folder.File("Report_Game.txt")), "");
}

}  // namespace
