// The one SDL audio device behind audio_stream.h: float stereo at
// kAudioDeviceRate, a callback that mixes every added stream.
#pragma once

constexpr int kAudioDeviceRate = 44100;

// Opens the device (on the main thread, once). False when there is no sound
// device; streams may still be added, nothing pulls them.
bool AudioOpenDevice();
// Closes the device; the streams stay added.
void AudioCloseDevice();
// The same for the program's exit: no stream is rendered once it returns,
// but SDL's drain of the device (two buffers' time) goes on behind it, and
// the next open or close waits for it. SDL is not thread-safe: nothing else
// may call it until that close is over.
void AudioCloseDeviceInBackground();
// One pull of every added stream, as the device's callback makes it: `out`
// (two floats a frame) zeroed, then each stream's Render. Tests and fuzzing
// drive the mix with it while no device is open.
void AudioMix(float* out, int frames);

// Holds off the mixer callback while alive, so a voice changes between two
// callbacks, never during one. Re-entrant; never take it inside Render.
class AudioLock {
 public:
  AudioLock();
  ~AudioLock();
  AudioLock(const AudioLock&) = delete;
  AudioLock& operator=(const AudioLock&) = delete;
};
