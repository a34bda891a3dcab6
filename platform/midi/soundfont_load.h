// A synthesiser whose SoundFont loads behind its caller (tens of
// milliseconds, more for a large one): made on a thread of its own, there
// once the load is done, null when it could not be made. A promise and a
// detached thread, not std::async: a close or an exit during the load does
// not wait for it, and what it made goes with the last copy of the load.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/midi/soundfont_threads.h"

template <class Synth>
using SoundFontLoad = std::shared_future<std::shared_ptr<Synth>>;

// One load at a time: a load left behind by a close and the one after it
// would share the cores and FluidSynth's loader state, whose GLib locks the
// thread sanitizer cannot see. What a left load made is freed within it too.
inline std::mutex& SoundFontLoadLock() {
  static std::mutex lock;
  return lock;
}

// `make` runs on the loading thread, then `published` once its result is
// there (a test's event; none in use).
template <class Synth, class Make>
SoundFontLoad<Synth> LoadBehind(Make make, std::function<void()> published = {}) {
  std::promise<std::shared_ptr<Synth>> made;
  SoundFontLoad<Synth> load = made.get_future().share();
  std::thread([made = std::move(made), make = std::move(make), published = std::move(published)]() mutable {
    std::lock_guard<std::mutex> one(SoundFontLoadLock());
    LoadSoundFontsOnThisThreadOnly();
    made.set_value(make());
    made = {};
    if (published) published();
  }).detach();
  return load;
}

// A load that is over before it starts.
template <class Synth>
SoundFontLoad<Synth> Loaded(std::shared_ptr<Synth> synth) {
  std::promise<std::shared_ptr<Synth>> made;
  made.set_value(std::move(synth));
  return made.get_future().share();
}

template <class Synth>
bool IsLoaded(const SoundFontLoad<Synth>& load) {
  return load.valid() && load.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}
