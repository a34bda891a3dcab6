/*
 * Answers the game's key and joystick polls from a snapshot that the main thread fills from SDL.
 * InputPublishDevices gathers keys, mouse buttons and joysticks and stores them under
 * snapshotMutex; GetAsyncKeyState and joyGetPosEx go through Source(), which picks the installed
 * source or else the one reading this snapshot. That device source makes no SDL call itself: a
 * poll that finds a joystick absent sets its bit in reopenRequests, and the next pump takes the
 * bits and tries those slots.
 */
#include "platform/input/input_devices.h"

#include <SDL.h>

#include <atomic>
#include <mutex>

namespace {

// One bit per joystick id; kMaxJoysticks must stay below 32 for the shift to be defined.
constexpr std::uint32_t kAllJoysticks = (1u << kMaxJoysticks) - 1;

// The latest snapshot, written by the main thread, read by the pollers.
std::mutex snapshotMutex;
InputSnapshot latestSnapshot;
std::atomic<std::uint32_t> reopenRequests{kAllJoysticks};
std::atomic<InputSource*> installedSource{nullptr};

class DeviceSource final : public InputSource {
 public:
  bool KeyHeld(int virtualKey) override {
    if (virtualKey < 0 || virtualKey >= kVirtualKeyCount) return false;
    std::lock_guard lock(snapshotMutex);
    return latestSnapshot.keys.test(static_cast<std::size_t>(virtualKey));
  }
  bool ReadJoystick(UINT id, JoystickState& out) override {
    if (id >= static_cast<UINT>(kMaxJoysticks)) return false;
    {
      std::lock_guard lock(snapshotMutex);
      out = latestSnapshot.joysticks[id];
    }
    // The atomic OR keeps bits set by other polls, and a bit stays set until the main thread takes
    // it.
    if (!out.bPresent) reopenRequests.fetch_or(1u << id);
    return out.bPresent;
  }
};
DeviceSource deviceSource;

InputSource& Source() {
  // Loaded once, so the pointer tested is the pointer used even if another thread changes the
  // installation in between.
  InputSource* s = installedSource.load();
  return s ? *s : deviceSource;
}

// ---- SDL's joysticks, main thread only ----

struct SdlJoysticks {
  bool bStarted = false;
  bool bAvailable = false;  // SDL's joystick part started
  int nAttached = 0;        // joysticks SDL listed at the last pump
  SDL_Joystick* slots[kMaxJoysticks] = {};
};
SdlJoysticks sdlJoysticks;

// Compares instance ids because SDL's device indexes shift as joysticks come and go.
bool InSomeSlot(SDL_JoystickID instance) {
  for (SDL_Joystick* j : sdlJoysticks.slots)
    if (j && SDL_JoystickInstanceID(j) == instance) return true;
  return false;
}

// The first attached joystick that no slot holds yet.
SDL_Joystick* OpenUnusedJoystick() {
  const int count = SDL_NumJoysticks();
  for (int index = 0; index < count; ++index)
    if (!InSomeSlot(SDL_JoystickGetDeviceInstanceID(index))) return SDL_JoystickOpen(index);
  return nullptr;
}

JoystickState ReadSdlJoystick(SDL_Joystick* joystick) {
  JoystickState s;
  s.bPresent = true;
  // An axis at -32768 gives 0, at rest 0 gives 32768, and 32767 gives 65535.
  s.dwXpos = static_cast<DWORD>(SDL_JoystickGetAxis(joystick, 0) + 32768);
  s.dwYpos = static_cast<DWORD>(SDL_JoystickGetAxis(joystick, 1) + 32768);
  const int buttons = SDL_JoystickNumButtons(joystick);
  for (int b = 0; b < buttons && b < 32; ++b)
    if (SDL_JoystickGetButton(joystick, b)) s.dwButtons |= 1u << b;
  return s;
}

void StartSdlJoysticks() {
  sdlJoysticks.bStarted = true;
  // The game reads joysticks whether or not its window has the focus.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  sdlJoysticks.bAvailable = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
  // Asks for every slot again, since a start after InputDevicesQuit may find the earlier requests
  // already taken.
  reopenRequests = kAllJoysticks;
}

// A joystick that went away is closed; a slot a reader found absent is
// opened again, and so is every free one when a joystick is plugged in, so
// that the reader's next retry finds it.
void ReadSdlJoysticks(InputSnapshot& snapshot) {
  if (!sdlJoysticks.bAvailable) return;
  // Taking the requests clears them, so a slot that stays empty is tried again only after another
  // poll asks or a joystick is added.
  std::uint32_t asked = TakeJoystickReopenRequests();
  const int attached = SDL_NumJoysticks();
  if (attached > sdlJoysticks.nAttached) asked = kAllJoysticks;
  sdlJoysticks.nAttached = attached;
  for (int id = 0; id < kMaxJoysticks; ++id) {
    SDL_Joystick*& slot = sdlJoysticks.slots[id];
    if (slot && !SDL_JoystickGetAttached(slot)) {
      SDL_JoystickClose(slot);
      slot = nullptr;
    }
    if (!slot && (asked >> id & 1u)) slot = OpenUnusedJoystick();
    // A slot without a joystick keeps the snapshot's default state, absent and centred.
    if (slot) snapshot.joysticks[static_cast<std::size_t>(id)] = ReadSdlJoystick(slot);
  }
}

}  // namespace

void InstallInputSource(InputSource* source) { installedSource.store(source); }

InputSource* InstalledInputSource() { return installedSource.load(); }

SHORT GetAsyncKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey >= kVirtualKeyCount) return 0;
  // As a SHORT, 0x8000 is negative, so callers may test the high bit or the sign.
  return Source().KeyHeld(virtualKey) ? static_cast<SHORT>(0x8000) : SHORT{0};
}

MMRESULT joyGetPosEx(UINT id, JOYINFOEX* info) {
  if (!info || info->dwSize != sizeof(JOYINFOEX) || id >= static_cast<UINT>(kMaxJoysticks)) return JOYERR_PARMS;
  JoystickState state;
  if (!Source().ReadJoystick(id, state)) return JOYERR_UNPLUGGED;
  // Only the fields asked for in dwFlags are written; the others keep the caller's values.
  if (info->dwFlags & JOY_RETURNX) info->dwXpos = state.dwXpos;
  if (info->dwFlags & JOY_RETURNY) info->dwYpos = state.dwYpos;
  if (info->dwFlags & JOY_RETURNBUTTONS) info->dwButtons = state.dwButtons;
  return JOYERR_NOERROR;
}

void InputFrameBegins() { Source().FrameBegins(); }

void PublishInputSnapshot(const InputSnapshot& snapshot) {
  std::lock_guard lock(snapshotMutex);
  latestSnapshot = snapshot;
}

std::uint32_t TakeJoystickReopenRequests() { return reopenRequests.exchange(0); }

void InputPublishDevices() {
  // While a source is installed the devices are not read and the last snapshot stays as it was.
  if (installedSource.load()) return;
  if (!sdlJoysticks.bStarted) StartSdlJoysticks();
  InputSnapshot snapshot;
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  snapshot.keys =
      VirtualKeysFromScancodes(keys, count) | VirtualKeysFromMouseButtons(SDL_GetMouseState(nullptr, nullptr));
  ReadSdlJoysticks(snapshot);
  PublishInputSnapshot(snapshot);
}

void InputDevicesQuit() {
  if (!sdlJoysticks.bStarted) return;
  for (SDL_Joystick*& slot : sdlJoysticks.slots) {
    if (slot) SDL_JoystickClose(slot);
    slot = nullptr;
  }
  if (sdlJoysticks.bAvailable) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  // Clearing bStarted lets a later InputPublishDevices start the joysticks afresh.
  sdlJoysticks = SdlJoysticks{};
  // An empty snapshot releases every key, so a thread still polling does not see one held for
  // good.
  PublishInputSnapshot(InputSnapshot{});
}
