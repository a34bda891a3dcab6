#include "platform/audio/audio_device.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/audio_stream.h"

namespace {

// The device, and the stream list the callback walks. The mix mutex is held
// for a whole callback and for every change of the list or of a voice, so a
// change lands between two callbacks whether or not a device is open.
struct AudioOutput {
  std::mutex deviceMutex;
  SDL_AudioDeviceID device = 0;
  // Read without the device mutex: a stream may ask for it inside Render
  // while a close waits for the audio thread.
  std::atomic<int> nRate{0};
  std::recursive_mutex mixMutex;
  std::vector<IAudioStream*> streams;
  // Under the mix mutex: false once a close has begun, so a callback that
  // comes late renders silence and no stream.
  bool live = false;
  // A device closing on a thread of its own: SDL's audio thread lets the
  // device drain (two buffers' time) before the close returns, which the
  // program's exit need not wait for. The next open or close waits.
  std::thread closing;
};

// Never destroyed: a closing thread may outlive the program's statics.
AudioOutput& Output() {
  static AudioOutput& output = *new AudioOutput;
  return output;
}

void MixCallback(void*, Uint8* bytes, int length) {
  AudioOutput& output = Output();
  const int frames = length / static_cast<int>(2 * sizeof(float));
  std::lock_guard<std::recursive_mutex> guard(output.mixMutex);
  if (output.live)
    AudioMix(reinterpret_cast<float*>(bytes), frames);
  else
    std::memset(bytes, 0, static_cast<std::size_t>(length));
}

void FinishClosing(AudioOutput& output) {
  if (output.closing.joinable()) output.closing.join();
}

SDL_AudioDeviceID OpenOutput(SDL_AudioSpec& want) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware takes, so every
  // stream sees exactly this format.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return device;
}

// With no driver asked for, a machine without a sound card gets SDL's null
// driver: the game then runs silent instead of not starting. A driver asked
// for by name is taken as it is (no device: the start fails).
SDL_AudioDeviceID OpenOutputOrSilence(SDL_AudioSpec& want) {
  const SDL_AudioDeviceID device = OpenOutput(want);
  if (device != 0 || SDL_getenv("SDL_AUDIODRIVER")) return device;
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  return OpenOutput(want);
}

}  // namespace

bool AudioOpenDevice() {
  AudioOutput& output = Output();
  std::lock_guard<std::mutex> guard(output.deviceMutex);
  if (output.device != 0) return true;
  FinishClosing(output);
  SDL_AudioSpec want{};
  want.freq = kAudioDeviceRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = MixCallback;
  output.device = OpenOutputOrSilence(want);
  if (output.device == 0) return false;
  output.nRate = kAudioDeviceRate;
  {
    AudioLock lock;
    output.live = true;
  }
  SDL_PauseAudioDevice(output.device, 0);
  return true;
}

namespace {

// Stops every callback from rendering a stream and starts the close on a
// thread of its own.
void BeginClose(AudioOutput& output) {
  {
    AudioLock lock;
    output.live = false;
  }
  output.closing = std::thread([device = output.device] {
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  });
  output.device = 0;
  output.nRate = 0;
}

}  // namespace

void AudioCloseDevice() {
  AudioOutput& output = Output();
  std::lock_guard<std::mutex> guard(output.deviceMutex);
  if (output.device != 0) BeginClose(output);
  FinishClosing(output);
}

void AudioCloseDeviceInBackground() {
  AudioOutput& output = Output();
  std::lock_guard<std::mutex> guard(output.deviceMutex);
  if (output.device != 0) BeginClose(output);
}

void AudioMix(float* out, int frames) {
  AudioOutput& output = Output();
  std::memset(out, 0, 2 * sizeof(float) * static_cast<std::size_t>(frames));
  std::lock_guard<std::recursive_mutex> guard(output.mixMutex);
  for (IAudioStream* stream : output.streams) stream->Render(out, frames);
}

int AudioSampleRate() { return Output().nRate.load(); }

void AudioAddStream(IAudioStream* stream) {
  AudioLock lock;
  std::vector<IAudioStream*>& streams = Output().streams;
  if (std::find(streams.begin(), streams.end(), stream) == streams.end()) streams.push_back(stream);
}

void AudioRemoveStream(IAudioStream* stream) {
  AudioLock lock;
  std::vector<IAudioStream*>& streams = Output().streams;
  streams.erase(std::remove(streams.begin(), streams.end(), stream), streams.end());
}

AudioLock::AudioLock() { Output().mixMutex.lock(); }

AudioLock::~AudioLock() { Output().mixMutex.unlock(); }
