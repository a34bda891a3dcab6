// The DirectSound stand-in: PCM conversion to the mix format, the volume
// curve, and the calls it refuses.
#include "platform/audio/dsound.h"

#include <gtest/gtest.h>

#include <atomic>

#include <cmath>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <string>

#include "platform/audio/audio_device.h"
#include "platform/audio/audio_stream.h"
#include "platform/audio/pcm_convert.h"
#include "tests/platform/scoped_env.h"

namespace {

// The block size is the bytes of one frame over all channels, worked out in int before it is
// narrowed: 2 channels of 16 bits give 4. The byte rate follows from it, so the rate and block
// fields must be set first. Tests that want an inconsistent format build a good one here and then
// overwrite a field.
WAVEFORMATEX Pcm(int channels, int rate, int bits) {
  WAVEFORMATEX f;
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = static_cast<WORD>(channels);
  f.nSamplesPerSec = static_cast<DWORD>(rate);
  f.wBitsPerSample = static_cast<WORD>(bits);
  f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  return f;
}

TEST(PcmConvert, ConvertsDepthAndChannelsExactlyAtTheOutputRate) {
  // Each row's output rate equals its input rate, so no resampling blurs the samples, and every
  // expected value is a binary fraction that float holds exactly; that is why plain equality
  // works. 8-bit samples are unsigned around 0x80: 0x00 gives -1 and 0xFF gives 127/128. 16-bit
  // samples are signed, low byte first: 0x00, 0x80 is -32768, or -1. With three channels, left
  // averages the first and third, (.5 + 0) / 2 = .25, and right is the second alone.
  const struct {
    const char* name;
    WAVEFORMATEX format;
    std::vector<std::uint8_t> bytes;
    int outRate;
    std::vector<float> stereo;
  } cases[] = {
      {"8-bit extremes", Pcm(1, 44100, 8), {0x00, 0xFF}, 44100, {-1, -1, 127 / 128.0f, 127 / 128.0f}},
      {"16-bit stereo", Pcm(2, 44100, 16), {0, 0, 0x00, 0x80, 0x00, 0x40, 0x00, 0xC0}, 44100, {0, -1, .5f, -.5f}},
      {"three channels average per side", Pcm(3, 44100, 8), {0xC0, 0x40, 0x80}, 44100, {.25f, -.5f}},
      {"partial frame dropped", Pcm(1, 44100, 16), {0x00, 0x40, 0x11}, 44100, {.5f, .5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The format check comes first, so a row with an unsupported format stops the test before any
    // conversion.
    ASSERT_TRUE(IsConvertiblePcm(c.format));
    EXPECT_EQ(ConvertPcmToStereo(c.format, c.bytes.data(), c.bytes.size(), c.outRate), c.stereo);
  }
}

TEST(PcmConvert, OtherRatesGiveTheMatchingLength) {
  const std::vector<std::uint8_t> bytes(480, 0x80);
  // 480 frames at 48000 Hz last 10 ms, which is 441 frames at 44100 Hz, and each frame is two
  // floats. Below, 3 frames at 8000 Hz come to 16.54 output frames and must give 17, so truncating
  // the length would fail.
  EXPECT_EQ(ConvertPcmToStereo(Pcm(1, 48000, 8), bytes.data(), bytes.size(), 44100).size(), 2u * 441);
  EXPECT_EQ(ConvertPcmToStereo(Pcm(1, 8000, 8), bytes.data(), 3, 44100).size(), 2u * 17);
}

TEST(PcmConvert, OnlyEightAndSixteenBitPcmWithAMatchingBlock) {
  WAVEFORMATEX misaligned = Pcm(2, 22050, 16);
  // A 16-bit stereo frame takes 4 bytes, so a block of 2 contradicts the other fields while each
  // field alone looks plausible.
  misaligned.nBlockAlign = 2;
  WAVEFORMATEX adpcm = Pcm(1, 22050, 8);
  adpcm.wFormatTag = 2;
  // The rows pin both edges of the accepted rates: 0 is refused, 200000 is the last rate taken and
  // 200001 is refused. Channel counts above two are accepted, since the conversion folds them down
  // to two sides.
  const struct {
    WAVEFORMATEX format;
    bool ok;
  } cases[] = {{Pcm(1, 22050, 8), true},   {Pcm(6, 96000, 16), true},
               {Pcm(1, 22050, 24), false}, {Pcm(1, 22050, 32), false},
               {Pcm(0, 22050, 8), false},  {Pcm(1, 0, 8), false},
               {Pcm(1, 200000, 16), true}, {Pcm(1, 200001, 16), false},
               {misaligned, false},        {adpcm, false}};
  for (const auto& c : cases)
    EXPECT_EQ(IsConvertiblePcm(c.format), c.ok) << c.format.nChannels << "ch " << c.format.wBitsPerSample << "bit";
}

TEST(DirectSoundGain, HundredthsOfADecibel) {
  // The gain is 10 to the power of volume / 2000, so -2000 (20 dB down) is a tenth. The bottom
  // value breaks from that curve: the formula would give 0.00001 at -10000, but exact zero is
  // required.
  EXPECT_EQ(DirectSoundGain(0), 1.0f);
  EXPECT_EQ(DirectSoundGain(-10000), 0.0f) << "the bottom of the range is silence";
  EXPECT_FLOAT_EQ(DirectSoundGain(-2000), 0.1f);
  EXPECT_FLOAT_EQ(DirectSoundGain(-6000), 0.001f);
  EXPECT_FLOAT_EQ(DirectSoundGain(-300), static_cast<float>(std::pow(10.0, -0.15)));
}

class DirectSoundTest : public ::testing::Test {
 protected:
  // Closing first means the rate checked at the end comes from a device that DirectSoundCreate
  // itself opened. The driver variable is a member and so is already set when this runs.
  void SetUp() override {
    AudioCloseDevice();
    ASSERT_EQ(DirectSoundCreate(nullptr, &m_device, nullptr), DS_OK);
    ASSERT_EQ(AudioSampleRate(), kAudioDeviceRate);
  }
  void TearDown() override {
    // The pointer is null when creation failed or when a test released the device itself, hence
    // the check.
    if (m_device) m_device->Release();
    AudioCloseDevice();
  }
  // The result is handed back unchecked so that tests can assert refusals as well as successes.
  HRESULT Create(DWORD flags, DWORD bytes, const WAVEFORMATEX* format, IDirectSoundBuffer** buffer) {
    DSBUFFERDESC desc;
    desc.dwFlags = flags;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = format;
    return m_device->CreateSoundBuffer(&desc, buffer, nullptr);
  }
  ScopedEnv m_driver{"SDL_AUDIODRIVER", "dummy"};  // the whole mixer, no sound card
  IDirectSound* m_device = nullptr;
};

constexpr DWORD kStatic = DSBCAPS_STATIC | DSBCAPS_CTRLVOLUME;

TEST_F(DirectSoundTest, BuffersNeedTheCooperativeLevelAndASupportedFormat) {
  const WAVEFORMATEX pcm8 = Pcm(1, 22050, 8);
  const WAVEFORMATEX pcm24 = Pcm(1, 22050, 24);
  IDirectSoundBuffer* b = nullptr;
  // The arguments are otherwise valid, and the cooperative level is the one thing lacking, so the
  // refusal can have no other cause.
  EXPECT_EQ(Create(kStatic, 16, &pcm8, &b), DSERR_INVALIDCALL) << "before SetCooperativeLevel";
  ASSERT_EQ(m_device->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  EXPECT_EQ(Create(kStatic, 16, &pcm24, &b), DSERR_BADFORMAT);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(Create(DSBCAPS_PRIMARYBUFFER, 16, nullptr, &b), DSERR_INVALIDPARAM) << "a primary has no size";
  EXPECT_EQ(Create(kStatic, 0, &pcm8, &b), DSERR_INVALIDPARAM);
  // Unlike a static buffer, the primary is created with size zero and no format; the format
  // arrives later through SetFormat.
  ASSERT_EQ(Create(DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME, 0, nullptr, &b), DS_OK);
  EXPECT_EQ(b->SetFormat(&pcm8), DS_OK);
  EXPECT_EQ(b->Play(0, 0, 0), DSERR_INVALIDCALL) << "the primary only carries the format";
  b->Release();
}

TEST_F(DirectSoundTest, StaticBufferLocksWholeAndKeepsItsOwnVolume) {
  ASSERT_EQ(m_device->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  const WAVEFORMATEX pcm8 = Pcm(1, 22050, 8);
  IDirectSoundBuffer* source = nullptr;
  ASSERT_EQ(Create(kStatic, 6, &pcm8, &source), DS_OK);
  void* part1 = nullptr;
  // The second part starts with junk, a non-null pointer and a count of 9, so the checks below
  // prove that a successful Lock overwrites both instead of leaving them alone.
  void* part2 = this;
  DWORD bytes1 = 0, bytes2 = 9;
  EXPECT_EQ(source->Lock(0, 0, &part1, &bytes1, &part2, &bytes2, 0), DSERR_INVALIDPARAM) << "whole buffer only";
  ASSERT_EQ(source->Lock(0, 0, &part1, &bytes1, &part2, &bytes2, DSBLOCK_ENTIREBUFFER), DS_OK);
  EXPECT_EQ(bytes1, 6u);
  EXPECT_EQ(part2, nullptr);
  EXPECT_EQ(bytes2, 0u);
  // Unlock ends the filling phase. The refused Lock above did not use up the single fill, but
  // after this call a further Lock fails.
  EXPECT_EQ(source->Unlock(part1, bytes1, part2, bytes2), DS_OK);
  EXPECT_EQ(source->Lock(0, 0, &part1, &bytes1, &part2, &bytes2, DSBLOCK_ENTIREBUFFER), DSERR_INVALIDCALL)
      << "filled once: its bytes are the samples now";

  IDirectSoundBuffer* copy = nullptr;
  ASSERT_EQ(m_device->DuplicateSoundBuffer(source, &copy), DS_OK);
  EXPECT_EQ(copy->Lock(0, 0, &part1, &bytes1, &part2, &bytes2, DSBLOCK_ENTIREBUFFER), DSERR_INVALIDCALL)
      << "a duplicate has no bytes of its own";
  // The volume is set after the copy exists, so the copy still reading 0 shows the two are not
  // linked. The accepted range is -10000 to 0; one step beyond either end is refused and leaves
  // the stored -1500 in place, as the later read confirms.
  EXPECT_EQ(source->SetVolume(-1500), DS_OK);
  EXPECT_EQ(source->SetVolume(-10001), DSERR_INVALIDPARAM);
  EXPECT_EQ(source->SetVolume(1), DSERR_INVALIDPARAM);
  // 1 is outside the valid range, so it cannot be mistaken for a volume that GetVolume wrote.
  LONG volume = 1;
  EXPECT_EQ(copy->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, 0) << "a duplicate's volume is its own";
  EXPECT_EQ(source->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, -1500);
  EXPECT_EQ(source->Play(0, 0, 1), DSERR_INVALIDCALL) << "static buffers play once";
  EXPECT_EQ(copy->Play(0, 0, 0), DS_OK);
  copy->Release();
  source->Release();
}

TEST_F(DirectSoundTest, VolumeNeedsTheVolumeControl) {
  ASSERT_EQ(m_device->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  const WAVEFORMATEX pcm16 = Pcm(2, 44100, 16);
  IDirectSoundBuffer* b = nullptr;
  // Without DSBCAPS_CTRLVOLUME, even an in-range volume is refused, and so is reading it. The 8
  // bytes are two whole frames of 16-bit stereo.
  ASSERT_EQ(Create(DSBCAPS_STATIC, 8, &pcm16, &b), DS_OK);
  LONG volume = 0;
  EXPECT_EQ(b->SetVolume(-100), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(b->GetVolume(&volume), DSERR_CONTROLUNAVAIL);
  b->Release();
}

TEST_F(DirectSoundTest, BuffersOutlivingTheDeviceFallSilent) {
  ASSERT_EQ(m_device->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  const WAVEFORMATEX pcm8 = Pcm(1, 22050, 8);
  IDirectSoundBuffer* b = nullptr;
  ASSERT_EQ(Create(kStatic, 4, &pcm8, &b), DS_OK);
  m_device->Release();
  // Cleared so that TearDown does not release the device a second time. The buffer is still a live
  // object with its own reference: its calls must return errors and its Release must still work.
  m_device = nullptr;
  EXPECT_EQ(b->Play(0, 0, 0), DSERR_INVALIDCALL);
  b->Release();
}

// The amplitude of the component at `hz` of `frames` frames of one side of
// interleaved stereo (a Goertzel filter).
double Amplitude(const float* stereo, std::size_t frames, double hz, double rate) {
  // The recurrence s0 = x + c * s1 - s2 resonates at hz, so only two past values are kept instead
  // of a full transform. It reads every second float, the left side.
  const double c = 2 * std::cos(2 * M_PI * hz / rate);
  double s1 = 0, s2 = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    const double s0 = stereo[2 * i] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // For a sine of amplitude A spanning whole cycles, the root comes to A * frames / 2, so dividing
  // by frames / 2 returns A. Rounding can push a near-zero power slightly negative; the clamp
  // keeps the square root from yielding NaN.
  return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / (static_cast<double>(frames) / 2);
}

// A tone near the top of a 22050 Hz recording reaches the 44100 Hz mix
// without the mirror image a rate conversion that is not band-limited
// leaves at 22050 - f. One second is mixed in device-sized pulls; the
// analysis takes a tenth of a second from its middle, 10 Hz bins, so both
// the tone and the image fall on a bin.
TEST_F(DirectSoundTest, RateConversionKeepsImagesAboveTwelveKilohertzSixtyDecibelsDown) {
  // With the device left open, its own callback would consume part of the sound and the pulled
  // output would have gaps.
  AudioCloseDevice();  // the test pulls the mix itself
  ASSERT_EQ(m_device->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  constexpr int kRate = 22050;
  constexpr double kTone = 10000;
  const WAVEFORMATEX pcm16 = Pcm(1, kRate, 16);
  IDirectSoundBuffer* b = nullptr;
  ASSERT_EQ(Create(kStatic, 2 * kRate, &pcm16, &b), DS_OK);
  void* bytes = nullptr;
  DWORD length = 0;
  ASSERT_EQ(b->Lock(0, 0, &bytes, &length, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
  auto* p = static_cast<std::uint8_t*>(bytes);
  for (int i = 0; i < kRate; ++i) {
    const auto v = static_cast<std::int16_t>(std::lround(16000 * std::sin(2 * M_PI * kTone * i / kRate)));
    // Samples are stored low byte first whatever the host's order: -2 becomes 0xFE, 0xFF.
    p[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
    p[2 * i + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  }
  ASSERT_EQ(b->Unlock(bytes, length, nullptr, 0), DS_OK);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  constexpr int kPull = 1024;
  // The loop pulls whole blocks until a second is covered: at 44100 Hz that is 44 pulls, or 45056
  // frames, 956 more than the second. The extra kPull frames hold that overshoot.
  std::vector<float> out(2 * (kAudioDeviceRate + kPull));
  for (int at = 0; at < kAudioDeviceRate; at += kPull) AudioMix(out.data() + 2 * at, kPull);
  b->Release();

  constexpr std::size_t kFrom = kAudioDeviceRate / 2, kFrames = kAudioDeviceRate / 10;
  const float* window = out.data() + 2 * kFrom;
  // Amplitude looks at the left side only, so this equality makes its result hold for the right as
  // well.
  for (std::size_t i = 0; i < kFrames; ++i) ASSERT_EQ(window[2 * i], window[2 * i + 1]) << "mono on both sides";
  const double tone = Amplitude(window, kFrames, kTone, kAudioDeviceRate);
  EXPECT_NEAR(tone, 16000 / 32768.0, 0.1 * 16000 / 32768.0) << "the tone itself passes";
  double image = 0, imageHz = 0;
  // The scan covers everything from 12 kHz to just below half the output rate, not just the
  // expected image at 22050 - 10000 = 12050 Hz, so a stray component elsewhere fails too. The
  // limit of -60 dB is a thousandth of the measured tone.
  for (double hz = 12000; hz < kAudioDeviceRate / 2; hz += 10) {
    const double a = Amplitude(window, kFrames, hz, kAudioDeviceRate);
    if (a > image) {
      image = a;
      imageHz = hz;
    }
  }
  const double decibels = 20 * std::log10(image / tone);
  RecordProperty("image_db", std::to_string(decibels));
  std::cout << "strongest component above 12 kHz: " << decibels << " dB at " << imageHz << " Hz\n";
  EXPECT_LT(decibels, -60.0) << imageHz << " Hz";
}

// Wakes the test once it has been pulled.
class PulledStream : public IAudioStream {
 public:
  // Runs on the audio thread while the test waits on its own, so the flag is changed under the
  // mutex. It is never reset: one pull satisfies every later wait.
  void Render(float*, int) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bPulled = true;
    m_cv.notify_all();
  }
  bool WaitPulled() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate covers spurious wakeups and a pull that came before the wait began. The time
    // limit turns a device that never pulls into a false result instead of a hang.
    return m_cv.wait_for(lock, std::chrono::seconds(20), [&] { return m_bPulled; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_bPulled = false;
};

TEST(AudioOutput, RateIsZeroWhileClosedAndEveryAddedStreamIsPulled) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  AudioCloseDevice();
  EXPECT_EQ(AudioSampleRate(), 0);
  PulledStream early, late;
  AudioAddStream(&early);  // added before the device opens
  ASSERT_TRUE(AudioOpenDevice());
  EXPECT_EQ(AudioSampleRate(), 44100);
  AudioAddStream(&late);
  EXPECT_TRUE(early.WaitPulled());
  EXPECT_TRUE(late.WaitPulled());
  // The streams live on the test's stack and must be removed before they go out of scope.
  AudioRemoveStream(&early);
  AudioRemoveStream(&late);
  AudioCloseDevice();
  EXPECT_EQ(AudioSampleRate(), 0);
}

// Closed for the program's exit, the device drains behind the call, but no
// stream is pulled once the call returns; the next open waits for the drain.
TEST(AudioOutput, AClosingBehindTheExitPullsNoStreamAfterItReturns) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  AudioCloseDevice();
  struct Watched : PulledStream {
    // Atomic because the test writes closed and reads pulledAfter while Render may run on the
    // audio thread.
    std::atomic<bool> closed{false}, pulledAfter{false};
    void Render(float* out, int frames) override {
      if (closed) pulledAfter = true;
      PulledStream::Render(out, frames);
    }
  } stream;
  AudioAddStream(&stream);
  ASSERT_TRUE(AudioOpenDevice());
  // Waiting for a pull proves the device is running, so the close below has real activity to stop.
  ASSERT_TRUE(stream.WaitPulled());
  AudioCloseDeviceInBackground();
  // Set only once the call has returned. Setting it earlier would count pulls made during the
  // call, which are allowed.
  stream.closed = true;
  EXPECT_EQ(AudioSampleRate(), 0);
  // Removed before the device reopens, since a stream that stays added would be pulled again by
  // the new device.
  AudioRemoveStream(&stream);
  EXPECT_FALSE(stream.pulledAfter);
  ASSERT_TRUE(AudioOpenDevice()) << "after the drain";
  AudioCloseDevice();
}

// With no driver named, the output opens even where no sound card answers
// (then silent); a driver named that has no device fails.
TEST(AudioOutput, OpensWithoutASoundCardUnlessADriverIsNamed) {
  AudioCloseDevice();
  {
    ScopedEnv driver("SDL_AUDIODRIVER", "no_such_driver");
    EXPECT_FALSE(AudioOpenDevice());
  }
  {
    ScopedEnv driver("SDL_AUDIODRIVER", "");
    // ScopedEnv can only give the variable a value, so removing it takes this separate call, made
    // after the constructor, which would otherwise set it again.
    unsetenv("SDL_AUDIODRIVER");
    ASSERT_TRUE(AudioOpenDevice());
    EXPECT_EQ(AudioSampleRate(), 44100);
    AudioCloseDevice();
  }
}

}  // namespace
