// The one audio output of the program: the sound effects' voices and every
// music player render into it. A stream is pulled on the audio thread.
#pragma once

// A source of sound the mixer pulls on its own thread. Render adds (mixes)
// `frames` frames of interleaved stereo float samples at AudioSampleRate()
// into `out`; it must not block.
class IAudioStream {
 public:
  virtual ~IAudioStream() = default;
  virtual void Render(float* out, int frames) = 0;
};

// Output frames per second (0 while no device is open).
int AudioSampleRate();
// From the call on, the mixer pulls the stream; after Remove returns, it is
// never called again (so its owner may delete it). Both may be called from
// any thread but the audio thread.
void AudioAddStream(IAudioStream* stream);
void AudioRemoveStream(IAudioStream* stream);
