// The GuruGuruSMF4 library: a list of Standard MIDI Files under integer keys,
// played one at a time by FluidSynth's own file player on a synthesiser that
// the program's mixer pulls. The player is timed by the rendered samples, so
// playback follows the output exactly. Reverb and chorus are off: a stopped
// piece is silent at once. The master volume scales what the synthesiser
// renders, so a new piece's volume holds from its first sample (the
// synthesiser's own gain would ramp from the notes before). The SoundFont
// loads behind the open (platform/midi/soundfont_load.h): the device is
// silent until it is in, and a piece asked for meanwhile starts then, from
// its beginning.
#include <fluidsynth.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ggs/ggs_api.h"
#include "platform/midi/soundfont_load.h"
#include "platform/vox/music_host.h"

#define GGS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";
constexpr float kFullGain = 0.5f;

const MusicHostOutput* g_pHost = nullptr;

// The synthesiser renders in blocks of this many frames; the end of a piece
// is looked for after each.
constexpr int kBlockFrames = 64;

const char* SoundFont() { return g_pHost->soundFont ? g_pHost->soundFont : kDefaultSoundFont; }

// A synthesiser and its settings, freed together.
struct GgsSynth {
  GgsSynth() = default;
  GgsSynth(const GgsSynth&) = delete;
  GgsSynth& operator=(const GgsSynth&) = delete;
  ~GgsSynth() {
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
};

// Its settings alone, made on the opening thread: making them asks SDL for
// its audio devices, which must not run beside the program opening its
// output. Null when they cannot be made.
std::shared_ptr<GgsSynth> SynthSettings(int rate) {
  auto made = std::make_shared<GgsSynth>();
  made->settings = new_fluid_settings();
  if (!made->settings) return nullptr;
  fluid_settings_setnum(made->settings, "synth.sample-rate", rate);
  fluid_settings_setint(made->settings, "synth.reverb.active", 0);
  fluid_settings_setint(made->settings, "synth.chorus.active", 0);
  fluid_settings_setstr(made->settings, "player.timing-source", "sample");
  // Only the samples of the instruments a piece selects are read into memory.
  fluid_settings_setint(made->settings, "synth.dynamic-sample-loading", 1);
  return made;
}

// The synthesiser on those settings with `font`, on the loading thread;
// null when it cannot be made or `font` not loaded.
std::shared_ptr<GgsSynth> LoadSynth(std::shared_ptr<GgsSynth> made, const std::string& font) {
  if (!made) return nullptr;
  made->synth = new_fluid_synth(made->settings);
  if (!made->synth || fluid_synth_sfload(made->synth, font.c_str(), 1) == FLUID_FAILED) return nullptr;
  fluid_synth_set_gain(made->synth, kFullGain);
  return made;
}

// A piece asked for before the synthesiser was there: its bytes as they
// were listed then, and where it starts.
struct AskedPiece {
  std::vector<char> bytes;
  int seek = 0;
};

class GgsDevice final : public IAudioStream {
 public:
  std::mutex lock;
  bool open = false;
  SoundFontLoad<GgsSynth> load;    // from a load's start until its synthesiser is taken
  std::shared_ptr<GgsSynth> made;  // null while loading, or when it could not be made
  fluid_player_t* player = nullptr;
  std::optional<AskedPiece> asked;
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
    fluid_synth_t* synth = Synth(g_pHost->pullWaitsForSoundFont);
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

  // The synthesiser once it is in (waited for when `wait`), null before and
  // when it could not be made. The piece asked for meanwhile starts as it
  // is taken.
  fluid_synth_t* Synth(bool wait = false) {
    if (load.valid() && (wait || IsLoaded(load))) {
      made = load.get();
      load = {};
      if (made && asked) StartPlayer(asked->bytes, asked->seek);
      asked.reset();
    }
    return made ? made->synth : nullptr;
  }

  // A synthesiser at `at` in place of the one there is or is on its way.
  void StartLoad(int at) {
    DropPlayer(true);
    made.reset();
    rate = at;
    void (*hook)(bool) = g_pHost->soundFontLoad;
    std::function<void()> published;
    if (hook) published = [hook] { hook(true); };
    load = LoadBehind<GgsSynth>(
        [settings = SynthSettings(at), font = std::string(SoundFont()), hook]() mutable {
          if (hook) hook(false);
          return LoadSynth(std::move(settings), font);
        },
        std::move(published));
  }

  // Now when the synthesiser is there, else once it is in.
  void Play(const std::vector<char>& bytes, int seek) {
    DropPlayer(true);
    if (Synth())
      StartPlayer(bytes, seek);
    else
      asked = AskedPiece{bytes, seek};
  }

  bool HasPiece() const { return player || asked; }

  // `cut` silences the notes still sounding; a piece that ends lets them ring.
  void DropPlayer(bool cut) {
    if (player) {
      fluid_player_stop(player);
      delete_fluid_player(player);
    }
    player = nullptr;
    asked.reset();
    paused = false;
    if (made && cut) fluid_synth_all_sounds_off(made->synth, -1);
  }

 private:
  void StartPlayer(const std::vector<char>& bytes, int seek) {
    player = new_fluid_player(made->synth);
    fluid_player_add_mem(player, bytes.data(), bytes.size());
    if (seek > 0) fluid_player_seek(player, seek);
    fluid_player_play(player);
  }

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

// The output opens after the music at start-up: until then the device
// assumes this rate and is rebuilt at the first piece if the output differs.
constexpr int kAssumedRate = 44100;

int OutputRate() {
  const int rate = g_pHost ? g_pHost->sampleRate() : 0;
  return rate > 0 ? rate : kAssumedRate;
}

}  // namespace

GGS_EXPORT void MusicBindHost(const MusicHostOutput* host) { g_pHost = host; }

// Fails at once when the SoundFont is missing or not one (its header is all
// that is read here); one that fails to load later leaves the device silent.
GGS_EXPORT int GGS4OpenDevice(int /*device*/, int /*window*/) {
  if (!g_pHost) return kGgsDeviceError;
  {
    std::lock_guard<std::mutex> guard(g_Device.lock);
    if (g_Device.open) return 0;
    if (!fluid_is_soundfont(SoundFont())) return kGgsDeviceError;
    g_Device.StartLoad(OutputRate());
    g_Device.open = true;
  }
  g_pHost->addStream(&g_Device);
  return 0;
}

// A load still running is left to end by itself.
GGS_EXPORT void GGS4CloseDevice() {
  if (g_pHost) g_pHost->removeStream(&g_Device);
  std::lock_guard<std::mutex> guard(g_Device.lock);
  g_Device.DropPlayer(true);
  g_Device.load = {};
  g_Device.made.reset();
  g_Device.open = false;
  g_Device.key = -1;
  g_Device.master = 1.0f;
  g_Device.list.clear();
}

// Added once the device's own SoundFont is in; the mixer goes on meanwhile.
GGS_EXPORT int GGS4AddDlsA(const char* path) {
  SoundFontLoad<GgsSynth> loading;
  {
    std::lock_guard<std::mutex> guard(g_Device.lock);
    loading = g_Device.load;
  }
  if (loading.valid()) loading.wait();
  std::lock_guard<std::mutex> guard(g_Device.lock);
  fluid_synth_t* synth = g_Device.Synth();
  if (!synth) return kGgsDeviceError;
  return fluid_synth_sfload(synth, path, 1) == FLUID_FAILED ? kGgsFileError : 0;
}

GGS_EXPORT int GGS4AddDlsW(const wchar_t* /*path*/) { return kGgsFileError; }

GGS_EXPORT int GGS4Play(int option, int key, int seek, int /*fadeIn*/, int /*keyShift*/) {
  std::lock_guard<std::mutex> guard(g_Device.lock);
  if (!g_Device.open) return kGgsDeviceError;
  const auto item = g_Device.list.find(key);
  if (item == g_Device.list.end()) return kGgsNoItem;
  if (OutputRate() != g_Device.rate) g_Device.StartLoad(OutputRate());
  if (!g_Device.Synth() && !g_Device.load.valid()) return kGgsDeviceError;  // its SoundFont did not load
  g_Device.loop = (option & kGgsPlayLoop) != 0;
  g_Device.Play(item->second, seek);
  g_Device.key = key;
  return 0;
}

GGS_EXPORT void GGS4Stop(int /*fadeOut*/) {
  std::lock_guard<std::mutex> guard(g_Device.lock);
  g_Device.DropPlayer(true);
}

// A piece still waiting for the SoundFont starts paused.
GGS_EXPORT void GGS4Pause() {
  std::lock_guard<std::mutex> guard(g_Device.lock);
  fluid_synth_t* synth = g_Device.Synth();
  if (!g_Device.HasPiece() || g_Device.paused) return;
  if (synth) fluid_synth_all_sounds_off(synth, -1);  // takes effect when the piece resumes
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
  g_Device.Synth();
  fluid_player_t* player = g_Device.player;
  status->state = g_Device.paused ? GGS_PAUSED : g_Device.HasPiece() ? GGS_PLAYING : GGS_STOPPED;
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
