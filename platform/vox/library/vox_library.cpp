// The Vox library: one Ogg Vorbis file per player object, decoded with
// libvorbisfile while the mixer pulls it, resampled linearly to the output
// rate and mixed as stereo float.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/vox/library/vorbis_setup_check.h"
#include "platform/vox/music_host.h"
#include "platform/vox/vox_api.h"

namespace {

const MusicHostOutput* g_pHost = nullptr;

struct OggCloser {
  void operator()(OggVorbis_File* file) const {
    ov_clear(file);
    delete file;
  }
};
using OggFile = std::unique_ptr<OggVorbis_File, OggCloser>;

// Back to the start. vorbisfile's PCM seek can hand its stream a page whose
// bytes the read buffer has since moved over (a damaged file then puts the
// stream's byte counts apart, and libogg copies a negative length); the raw
// seek uses each page as soon as it is read. It seeks to the first byte, not
// to the first audio page: until it meets a stream's first page it keeps to
// the link it was in, and would play a chain from its last link.
bool SeekStart(OggVorbis_File* file) { return ov_seekable(file) && ov_raw_seek(file, 0) == 0; }

// The decoder builds its tables at the first read; one that fails there
// would be set up again half-built by the next read, and divide by zero.
bool DecoderReady(OggVorbis_File* file) {
  float** pcm = nullptr;
  int section = 0;
  ov_read_float(file, &pcm, 1, &section);
  return file->ready_state == INITSET && SeekStart(file);
}

// A file whose headers the decoder would refuse, or take but could not use,
// is refused as a file that does not open.
OggFile OpenOgg(const char* path) {
  std::FILE* stream = std::fopen(path, "rb");
  if (!stream) return nullptr;
  auto* file = new OggVorbis_File;
  if (!OggVorbisHeadersUsable(stream) || std::fseek(stream, 0, SEEK_SET) != 0 ||
      ov_open(stream, file, nullptr, 0) != 0) {
    std::fclose(stream);  // vorbisfile owns the stream only once open
    delete file;
    return nullptr;
  }
  OggFile open(file);
  if (!DecoderReady(open.get())) return nullptr;
  return open;
}

// Files up to 16 times the output rate play (705.6 kHz into 44.1 kHz).
constexpr double kMaxStep = 16.0;

class VoxObject final : public IVoxObject, public IAudioStream {
 public:
  VoxObject() {
    if (g_pHost) g_pHost->addStream(this);
  }

  std::uint8_t Open(const char* path) override {
    OggFile file = path ? OpenOgg(path) : nullptr;  // outside the lock: the mixer goes on meanwhile
    if (!file) return 0;
    const vorbis_info* info = ov_info(file.get(), -1);
    const int outRate = g_pHost ? g_pHost->sampleRate() : 0;
    const double step = outRate > 0 ? static_cast<double>(info->rate) / outRate : 1.0;
    // Each output frame decodes `step` frames: a damaged rate field would
    // hold the mixer for minutes.
    if (step > kMaxStep) return 0;
    std::lock_guard<std::mutex> guard(m_Lock);
    m_File = std::move(file);
    m_nChannels = info->channels;
    m_dStep = step;
    m_bPlaying = false;  // Play rewinds; the open left the file at its start
    return 1;
  }
  // Always from the start: the player has no pause.
  void Play() override {
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_File || m_bPlaying) return;
    m_nPassesLeft = m_nLoops;
    m_bPlaying = Rewind();
  }
  void Stop() override {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_bPlaying = false;
    if (m_File) Rewind();
  }
  void Close() override {
    OggFile old;
    {
      std::lock_guard<std::mutex> guard(m_Lock);
      m_bPlaying = false;
      old = std::move(m_File);
    }
  }
  void SetLoop(std::int32_t count) override {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_nLoops = count;
  }
  void SetVolume(float gain) override {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_fGain = gain;
  }
  void Unused6() override {}
  void Unused8() override {}
  void Unused9() override {}
  void Destroy() override {
    if (g_pHost) g_pHost->removeStream(this);
    delete this;
  }

  void Render(float* out, int frames) override {
    std::lock_guard<std::mutex> guard(m_Lock);
    for (int i = 0; i < frames && m_bPlaying; ++i) {
      const std::size_t at = static_cast<std::size_t>(m_dPos);
      if (!HaveFrames(at + 1)) {
        m_bPlaying = false;  // the last pass ended
        break;
      }
      // The piece's final frame is interpolated towards itself.
      const std::size_t next = HaveFrames(at + 2) ? at + 1 : at;
      const float t = static_cast<float>(m_dPos - static_cast<double>(at));
      for (std::size_t c = 0; c < 2; ++c) {
        const float a = m_Frames[2 * at + c];
        const float b = m_Frames[2 * next + c];
        out[2 * i + static_cast<int>(c)] += (a + (b - a) * t) * m_fGain;
      }
      m_dPos += m_dStep;
    }
    Discard();
  }

 private:
  ~VoxObject() = default;

  // False when the file could not go back to its start: nothing plays then.
  bool Rewind() {
    const bool rewound = SeekStart(m_File.get());
    m_Frames.clear();
    m_dPos = 0;
    m_bPassEmpty = true;
    return rewound;
  }

  // Decodes until `count` frames are buffered; at the end of the file another
  // pass follows seamlessly while the loop count allows. False when the piece
  // has fewer frames left.
  bool HaveFrames(std::size_t count) {
    while (m_Frames.size() < 2 * count) {
      float** pcm = nullptr;
      int section = 0;
      const long n = ov_read_float(m_File.get(), &pcm, 1024, &section);
      if (n < 0) return false;  // a damaged page ends the piece
      // A pass that gave nothing would repeat forever.
      if (n == 0 && (m_bPassEmpty || !NextPass())) return false;
      if (n > 0) m_bPassEmpty = false;
      for (long f = 0; f < n; ++f) {
        m_Frames.push_back(pcm[0][f]);
        m_Frames.push_back(pcm[m_nChannels > 1 ? 1 : 0][f]);
      }
    }
    return true;
  }
  bool NextPass() {
    if (m_nPassesLeft == 0) return false;
    if (m_nPassesLeft != kVoxLoopEndless) --m_nPassesLeft;
    m_bPassEmpty = true;
    return SeekStart(m_File.get());
  }
  // Frames behind the read position are dropped now and then. A step of
  // more than two frames can leave the position past the last frame decoded.
  void Discard() {
    const std::size_t at = std::min(static_cast<std::size_t>(m_dPos), m_Frames.size() / 2);
    if (at < 4096) return;
    m_Frames.erase(m_Frames.begin(), m_Frames.begin() + static_cast<std::ptrdiff_t>(2 * at));
    m_dPos -= static_cast<double>(at);
  }

  std::mutex m_Lock;
  OggFile m_File;
  int m_nChannels = 1;
  double m_dStep = 1.0;
  double m_dPos = 0;
  std::vector<float> m_Frames;  // decoded stereo frames from the read position's page on
  std::int32_t m_nLoops = 0;
  std::int32_t m_nPassesLeft = 0;
  float m_fGain = 1.0f;
  bool m_bPlaying = false;
  bool m_bPassEmpty = true;  // nothing decoded since the last rewind
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void MusicBindHost(const MusicHostOutput* host) { g_pHost = host; }

extern "C" __attribute__((visibility("default"))) IVoxObject* CreateVox() { return new VoxObject; }
