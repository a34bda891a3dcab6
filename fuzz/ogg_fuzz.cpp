// Seeds: bgm/*.ogg
// An Ogg Vorbis piece: opened by the Vox library as the Ogg player opens it,
// then played, looped and rewound on a mixer of this target's own.
#include <ogg/ogg.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/vox/music_host.h"
#include "platform/vox/vox_api.h"
#include "platform/win/file_system.h"

extern "C" void MusicBindHost(const MusicHostOutput* host);
extern "C" IVoxObject* CreateVox();

namespace {

constexpr const char* kPath = "bgm\\fuzz.ogg";
constexpr int kRate = 44100;
constexpr int kRenderFrames = 4096;
// A second of output per pass is all a damaged page needs to show.
constexpr int kRenders = 12;

IAudioStream* g_pStream = nullptr;

const MusicHostOutput kHost = {
    [] { return kRate; },
    [](IAudioStream* stream) { g_pStream = stream; },
    [](IAudioStream* stream) {
      if (g_pStream == stream) g_pStream = nullptr;
    },
    nullptr,
};

// Every Ogg page carries a checksum, so nearly every mutation would only
// meet the page reader's refusal: the pages are given their right sums
// first, and the mutations reach the stream and the decoder.
void FixPageCrcs(std::vector<std::uint8_t>& bytes) {
  constexpr std::size_t kHeader = 27;
  std::size_t at = 0;
  while (at + kHeader <= bytes.size() && std::memcmp(bytes.data() + at, "OggS", 4) == 0) {
    const std::size_t segments = bytes[at + 26];
    if (at + kHeader + segments > bytes.size()) return;
    std::size_t size = kHeader + segments;
    for (std::size_t i = 0; i < segments; ++i) size += bytes[at + kHeader + i];
    if (at + size > bytes.size()) return;
    ogg_page page{bytes.data() + at, static_cast<long>(kHeader + segments), bytes.data() + at + kHeader + segments,
                  static_cast<long>(size - kHeader - segments)};
    ogg_page_checksum_set(&page);
    at += size;
  }
}

void Render(int times) {
  static std::vector<float> out(2 * kRenderFrames);
  for (int i = 0; i < times && g_pStream; ++i) g_pStream->Render(out.data(), kRenderFrames);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input;
  static const bool bound = (MusicBindHost(&kHost), true);
  (void)bound;
  std::vector<std::uint8_t> bytes(data, data + size);
  FixPageCrcs(bytes);
  input.Write(kPath, bytes.data(), bytes.size());
  IVoxObject* player = CreateVox();
  if (!player) std::abort();
  if (player->Open(ToNativePath(kPath).c_str())) {
    player->SetLoop(1);
    player->Play();
    Render(kRenders);
    player->Stop();
    player->SetLoop(kVoxLoopEndless);
    player->Play();
    Render(kRenders / 2);
  }
  player->Close();
  player->Destroy();
  return 0;
}
