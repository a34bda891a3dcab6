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

// Back to where vorbisfile's own decoding of a fresh open starts: the first
// link's first audio page (audio packets on the setup header's page are left
// out, on every pass as on the first). The raw seek keeps to the link it was
// in until it meets a stream's first page (the open leaves it in the last
// one) and treats a link's only audio page as its last, dropping its packets;
// the seek to the end first leaves every link, so the seek to the audio takes
// up the first link afresh. The PCM seek is not used: it can hand its stream
// a page whose bytes the read buffer has since moved over (a damaged file
// then puts the stream's byte counts apart, and libogg copies a negative
// length); the raw seek uses each page as soon as it is read.
bool SeekStart(OggVorbis_File* file) {
  return ov_seekable(file) && ov_raw_seek(file, file->end) == 0 && ov_raw_seek(file, file->dataoffsets[0]) == 0;
}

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

// Decoded frames per output frame for link `link` of the file.
double LinkStep(OggVorbis_File* file, int link, int outRate) {
  const vorbis_info* info = ov_info(file, link);
  return outRate > 0 ? static_cast<double>(info->rate) / outRate : 1.0;
}

// Each output frame decodes a link's step in frames: a damaged rate field
// in any link would hold the mixer for minutes.
bool RatesFollowable(OggVorbis_File* file, int outRate) {
  for (int link = 0; link < ov_streams(file); ++link)
    if (LinkStep(file, link, outRate) > kMaxStep) return false;
  return true;
}

class VoxObject final : public IVoxObject, public IAudioStream {
 public:
  VoxObject() {
    if (g_pHost) g_pHost->addStream(this);
  }

  std::uint8_t Open(const char* path) override {
    OggFile file = path ? OpenOgg(path) : nullptr;  // outside the lock: the mixer goes on meanwhile
    if (!file) return 0;
    const int outRate = g_pHost ? g_pHost->sampleRate() : 0;
    if (!RatesFollowable(file.get(), outRate)) return 0;
    std::lock_guard<std::mutex> guard(m_Lock);
    m_File = std::move(file);
    m_nOutRate = outRate;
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
      const std::size_t at = FrameAt();
      if (at == kNoFrame) {
        m_bPlaying = false;  // the last pass ended
        break;
      }
      // A link's final frame is interpolated towards itself.
      const std::size_t next = HaveFrames(at + 2) && at + 1 < LinkEnd() ? at + 1 : at;
      const float t = static_cast<float>(m_dPos - static_cast<double>(at));
      for (std::size_t c = 0; c < 2; ++c) {
        const float a = m_Frames[2 * at + c];
        const float b = m_Frames[2 * next + c];
        out[2 * i + static_cast<int>(c)] += (a + (b - a) * t) * m_fGain;
      }
      m_dPos += m_Links.front().step;
    }
    Discard();
  }

 private:
  ~VoxObject() = default;

  static constexpr std::size_t kNoFrame = static_cast<std::size_t>(-1);

  // The decoded frame at the read position, decoded first when needed, or
  // kNoFrame when the piece has ended. Past the end of its link the position
  // goes on in the next link by the output time it overshot.
  std::size_t FrameAt() {
    for (;;) {
      const std::size_t at = static_cast<std::size_t>(m_dPos);
      if (!HaveFrames(at + 1)) return kNoFrame;
      if (at < LinkEnd()) return at;
      const double boundary = static_cast<double>(LinkEnd());
      const double overshot = (m_dPos - boundary) / m_Links.front().step;
      m_Links.erase(m_Links.begin());
      m_dPos = boundary + overshot * m_Links.front().step;
    }
  }
  // Where the frames of the link being played end in m_Frames; kNoFrame
  // while no later link is decoded.
  std::size_t LinkEnd() const { return m_Links.size() > 1 ? m_Links[1].start : kNoFrame; }

  // False when the file could not go back to its start: nothing plays then.
  bool Rewind() {
    const bool rewound = SeekStart(m_File.get());
    m_Frames.clear();
    m_Links.clear();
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
      if (n == 0) {
        // A pass that gave nothing would repeat forever.
        if (m_bPassEmpty || !NextPass()) return false;
        continue;
      }
      m_bPassEmpty = false;
      Append(pcm, n, section);
    }
    return true;
  }
  // Frames from another link than the last ones start a new link, resampled
  // at its own rate; links may differ in channels as well.
  void Append(float** pcm, long n, int section) {
    if (m_Links.empty() || m_Links.back().section != section)
      m_Links.push_back({m_Frames.size() / 2, LinkStep(m_File.get(), section, m_nOutRate), section});
    const float* right = pcm[ov_info(m_File.get(), section)->channels > 1 ? 1 : 0];
    for (long f = 0; f < n; ++f) {
      m_Frames.push_back(pcm[0][f]);
      m_Frames.push_back(right[f]);
    }
  }
  bool NextPass() {
    if (m_nPassesLeft == 0) return false;
    if (m_nPassesLeft != kVoxLoopEndless) --m_nPassesLeft;
    m_bPassEmpty = true;
    return SeekStart(m_File.get());
  }
  // Frames behind the read position are dropped now and then. A step of
  // more than two frames can leave the position past the last frame decoded.
  // A link that begins behind the position is kept, and the frames from it on.
  void Discard() {
    const std::size_t at = std::min({static_cast<std::size_t>(m_dPos), m_Frames.size() / 2, LinkEnd()});
    if (at < 4096) return;
    m_Frames.erase(m_Frames.begin(), m_Frames.begin() + static_cast<std::ptrdiff_t>(2 * at));
    m_dPos -= static_cast<double>(at);
    for (Link& link : m_Links) link.start = link.start > at ? link.start - at : 0;
  }

  // The frames of one link in m_Frames, from `start` on.
  struct Link {
    std::size_t start;
    double step;  // decoded frames per output frame
    int section;
  };

  std::mutex m_Lock;
  OggFile m_File;
  int m_nOutRate = 0;
  double m_dPos = 0;
  std::vector<float> m_Frames;  // decoded stereo frames from the read position's page on
  std::vector<Link> m_Links;    // the links in m_Frames, the one being played first
  std::int32_t m_nLoops = 0;
  std::int32_t m_nPassesLeft = 0;
  float m_fGain = 1.0f;
  bool m_bPlaying = false;
  bool m_bPassEmpty = true;  // nothing decoded since the last rewind
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void MusicBindHost(const MusicHostOutput* host) { g_pHost = host; }

extern "C" __attribute__((visibility("default"))) IVoxObject* CreateVox() { return new VoxObject; }
