// The GuruGuruSMF4 library: a list of Standard MIDI Files under integer keys,
// played one at a time by FluidSynth's own file player on a synthesiser that
// the program's mixer pulls. The player is timed by the rendered samples, so
// playback follows the output exactly. Reverb and chorus are off: a stopped
// piece is silent at once. The master volume scales what the synthesiser
// renders, so a new piece's volume holds from its first sample (the
// synthesiser's own gain would ramp from the notes before).
#include <fluidsynth.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "platform/ggs/ggs_api.h"
#include "platform/vox/music_host.h"

#define GGS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";
constexpr float kFullGain = 0.5f;

const MusicHostOutput* g_pHost = nullptr;

// The synthesiser renders in blocks of this many frames; the end of a piece
// is looked for after each.
constexpr int kBlockFrames = 64;

class GgsDevice final : public IAudioStream {
 public:
  std::mutex lock;
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  fluid_player_t* player = nullptr;
  std::map<int, std::vector<char>> list;
  int rate = 0;
  int key = -1;
  bool loop = false;
  bool paused = false;
  float master = 1.0f;  // the master volume's factor on the output

  // A paused piece renders nothing, so its player's clock (the rendered
  // samples) stands still.
  void Render(float* out, int frames) override {
    std::lock_guard<std::mutex> guard(lock);
    if (!synth || paused) return;
    m_Left.resize(static_cast<std::size_t>(frames));
    m_Right.resize(static_cast<std::size_t>(frames));
    for (int done = 0; done < frames; done += kBlockFrames) {
      const int n = std::min(kBlockFrames, frames - done);
      fluid_synth_write_float(synth, n, m_Left.data(), done, 1, m_Right.data(), done, 1);
      CheckEnd();
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(frames); ++i) {
      out[2 * i] += m_Left[i] * master;
      out[2 * i + 1] += m_Right[i] * master;
    }
  }

  // `cut` silences the notes still sounding; a piece that ends lets them ring.
  void DropPlayer(bool cut) {
    if (player) {
      fluid_player_stop(player);
      delete_fluid_player(player);
    }
    player = nullptr;
    paused = false;
    if (synth && cut) fluid_synth_all_sounds_off(synth, -1);
  }

 private:
  // The file player would add a grace time after the last end of track and
  // before each repeat; a piece here ends, or starts again, right at it.
  void CheckEnd() {
    if (!player) return;
    const int total = fluid_player_get_total_ticks(player);
    if (total <= 0 || fluid_player_get_current_tick(player) < total) return;
    if (loop)
      fluid_player_seek(player, 0);
    else
      DropPlayer(false);
  }

  std::vector<float> m_Left, m_Right;
};

// Never destroyed: the program may close the device from its own exit code.
GgsDevice& g_Device = *new GgsDevice;

bool ReadSmf(const char* path, std::vector<char>& bytes) {
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return false;
  char chunk[4096];
  bytes.clear();
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  return bytes.size() >= 14 && bytes[0] == 'M' && bytes[1] == 'T' && bytes[2] == 'h' && bytes[3] == 'd';
}

fluid_synth_t* MakeSynth(fluid_settings_t* settings, int rate) {
  fluid_settings_setnum(settings, "synth.sample-rate", rate);
  fluid_settings_setint(settings, "synth.reverb.active", 0);
  fluid_settings_setint(settings, "synth.chorus.active", 0);
  fluid_settings_setstr(settings, "player.timing-source", "sample");
  // Only the samples of the instruments a piece selects are read into memory.
  fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
  fluid_synth_t* synth = new_fluid_synth(settings);
  if (!synth) return nullptr;
  const char* font = g_pHost->soundFont ? g_pHost->soundFont : kDefaultSoundFont;
  if (fluid_synth_sfload(synth, font, 1) == FLUID_FAILED) {
    delete_fluid_synth(synth);
    return nullptr;
  }
  fluid_synth_set_gain(synth, kFullGain);
  return synth;
}

// A synthesiser at `rate` in place of the device's one; false (and the
// device closed) when it cannot be made or has no SoundFont.
bool BuildSynth(int rate) {
  g_Device.DropPlayer(true);
  if (g_Device.synth) delete_fluid_synth(g_Device.synth);
  if (g_Device.settings) delete_fluid_settings(g_Device.settings);
  g_Device.settings = new_fluid_settings();
  g_Device.synth = g_Device.settings ? MakeSynth(g_Device.settings, rate) : nullptr;
  g_Device.rate = rate;
  if (g_Device.synth) return true;
  if (g_Device.settings) delete_fluid_settings(g_Device.settings);
  g_Device.settings = nullptr;
  return false;
}

// The output opens after the music at start-up: until then the device
// assumes this rate and is rebuilt at the first piece if the output differs.
constexpr int kAssumedRate = 44100;

int OutputRate() {
  const int rate = g_pHost ? g_pHost->sampleRate() : 0;
  return rate > 0 ? rate : kAssumedRate;
}

}  // namespace

GGS_EXPORT void MusicBindHost(const MusicHostOutput* host) { g_pHost = host; }

// Fails when the synthesiser cannot be made or its SoundFont not loaded.
GGS_EXPORT int GGS4OpenDevice(int /*device*/, int /*window*/) {
  if (!g_pHost) return kGgsDeviceError;
  {
    std::lock_guard<std::mutex> guard(g_Device.lock);
    if (g_Device.synth) return 0;
    if (!BuildSynth(OutputRate())) return kGgsDeviceError;
  }
  g_pHost->addStream(&g_Device);
  return 0;
}

GGS_EXPORT void GGS4CloseDevice() {
  if (g_pHost) g_pHost->removeStream(&g_Device);
  std::lock_guard<std::mutex> guard(g_Device.lock);
  g_Device.DropPlayer(true);
  if (g_Device.synth) delete_fluid_synth(g_Device.synth);
  if (g_Device.settings) delete_fluid_settings(g_Device.settings);
  g_Device.synth = nullptr;
  g_Device.settings = nullptr;
  g_Device.key = -1;
  g_Device.master = 1.0f;
  g_Device.list.clear();
}

GGS_EXPORT int GGS4AddDlsA(const char* path) {
  std::lock_guard<std::mutex> guard(g_Device.lock);
  if (!g_Device.synth) return kGgsDeviceError;
  return fluid_synth_sfload(g_Device.synth, path, 1) == FLUID_FAILED ? kGgsFileError : 0;
}

GGS_EXPORT int GGS4AddDlsW(const wchar_t* /*path*/) { return kGgsFileError; }

GGS_EXPORT int GGS4Play(int option, int key, int seek, int /*fadeIn*/, int /*keyShift*/) {
  std::lock_guard<std::mutex> guard(g_Device.lock);
  if (!g_Device.synth) return kGgsDeviceError;
  const auto item = g_Device.list.find(key);
  if (item == g_Device.list.end()) return kGgsNoItem;
  if (OutputRate() != g_Device.rate && !BuildSynth(OutputRate())) return kGgsDeviceError;
  g_Device.DropPlayer(true);
  g_Device.player = new_fluid_player(g_Device.synth);
  fluid_player_add_mem(g_Device.player, item->second.data(), item->second.size());
  g_Device.loop = (option & kGgsPlayLoop) != 0;
  if (seek > 0) fluid_player_seek(g_Device.player, seek);
  fluid_player_play(g_Device.player);
  g_Device.key = key;
  return 0;
}

GGS_EXPORT void GGS4Stop(int /*fadeOut*/) {
  std::lock_guard<std::mutex> guard(g_Device.lock);
  g_Device.DropPlayer(true);
}

GGS_EXPORT void GGS4Pause() {
  std::lock_guard<std::mutex> guard(g_Device.lock);
  if (!g_Device.player || g_Device.paused) return;
  fluid_synth_all_sounds_off(g_Device.synth, -1);  // takes effect when the piece resumes
  g_Device.paused = true;
}

GGS_EXPORT void GGS4Restart() {
  std::lock_guard<std::mutex> guard(g_Device.lock);
  g_Device.paused = false;
}

GGS_EXPORT void GGS4SetMasterTempo(float /*tempo*/) {}
GGS_EXPORT void GGS4SetMasterPitch(int /*pitch*/) {}

// -127 (silent) .. 0 (full) .. 127 (double).
GGS_EXPORT void GGS4SetMasterVolume(int volume) {
  std::lock_guard<std::mutex> guard(g_Device.lock);
  g_Device.master = static_cast<float>(volume + 127) / 127.0f;
}

GGS_EXPORT void GGS4GetPlayerStatus(GgsPlayerStatus* status, int size) {
  if (!status || size < static_cast<int>(sizeof(GgsPlayerStatus))) return;
  std::lock_guard<std::mutex> guard(g_Device.lock);
  fluid_player_t* player = g_Device.player;
  status->state = g_Device.paused ? GGS_PAUSED : player ? GGS_PLAYING : GGS_STOPPED;
  status->key = g_Device.key;
  status->tick = player ? fluid_player_get_current_tick(player) : 0;
  status->tempo = player ? fluid_player_get_midi_tempo(player) : 500000;
  status->reserved = 0;
}

GGS_EXPORT int GGS4AddListFromFileW(const wchar_t* /*path*/, int /*option*/, int /*key*/) { return kGgsFileError; }

GGS_EXPORT int GGS4AddListFromFileA(const char* path, int /*option*/, int key) {
  std::vector<char> bytes;
  if (!ReadSmf(path, bytes)) return kGgsFileError;
  std::lock_guard<std::mutex> guard(g_Device.lock);
  g_Device.list[key] = std::move(bytes);
  return 0;
}

GGS_EXPORT int GGS4AddListFromMemory(const void* data, int size, int /*option*/, int key) {
  if (!data || size < 14) return kGgsFileError;
  std::lock_guard<std::mutex> guard(g_Device.lock);
  const char* bytes = static_cast<const char*>(data);
  g_Device.list[key].assign(bytes, bytes + size);
  return 0;
}

GGS_EXPORT void GGS4DeleteListItem(int key) {
  std::lock_guard<std::mutex> guard(g_Device.lock);
  g_Device.list.erase(key);
}

GGS_EXPORT void GGS4ClearList() {
  std::lock_guard<std::mutex> guard(g_Device.lock);
  g_Device.list.clear();
}

// The keys in ascending order, at most `capacity`; the number of keys.
GGS_EXPORT int GGS4EnumList(int* keys, int capacity) {
  std::lock_guard<std::mutex> guard(g_Device.lock);
  int n = 0;
  for (const auto& item : g_Device.list) {
    if (keys && n < capacity) keys[n] = item.first;
    ++n;
  }
  return n;
}

// Only whether the key is listed: the record stays zeroed.
GGS_EXPORT int GGS4GetSmfInformation(void* info, int size, int key) {
  std::lock_guard<std::mutex> guard(g_Device.lock);
  if (info && size > 0) std::fill_n(static_cast<char*>(info), size, 0);
  return g_Device.list.count(key) ? 0 : kGgsNoItem;
}
