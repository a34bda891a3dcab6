/*
 * Plays a text script as an input source. Parse turns each line into a span of frames with the
 * keys and joystick parts held during it; FrameBegins then advances one frame and works out what
 * is held from the spans covering it. KeyHeld and ReadJoystick answer from that result under
 * m_Mutex, so their answers change only when a frame begins. Parse fills the spans without taking
 * the lock, so it must finish before another thread starts frames.
 */
#include "platform/input/input_script.h"

#include <cctype>
#include <charconv>
#include <climits>

#include "platform/input/joystick_limits.h"

namespace {

// Separate bits, so that a diagonal such as Left with Up can be held at once.
constexpr unsigned kJoyLeft = 1, kJoyRight = 2, kJoyUp = 4, kJoyDown = 8;

// The words are views into the line and are valid only as long as the script's text is.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    std::size_t end = i;
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
    if (end > i) words.push_back(line.substr(i, end - i));
    i = end;
  }
  return words;
}

// The first character must be a digit because from_chars would accept a minus sign. Trailing
// characters, as in "12a", and numbers too large for an int fail too.
bool ParseNumber(std::string_view text, int& out) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) return false;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size();
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

bool SameNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && StartsWithNoCase(a, b); }

// "Joy<n>.<part>": Left, Right, Up, Down or Button1..Button32.
bool ParseJoystickPart(std::string_view word, int& id, unsigned& directions, DWORD& buttons) {
  if (!StartsWithNoCase(word, "Joy")) return false;
  const std::size_t dot = word.find('.');
  // In "Joy0.Left" the dot is at 4, so the id is the one character from 3. Ids count from 0, and
  // ParseNumber lets no negative one through.
  if (dot == std::string_view::npos || !ParseNumber(word.substr(3, dot - 3), id) || id >= kMaxJoysticks) return false;
  const std::string_view part = word.substr(dot + 1);
  static constexpr std::pair<const char*, unsigned> kDirections[] = {
      {"Left", kJoyLeft}, {"Right", kJoyRight}, {"Up", kJoyUp}, {"Down", kJoyDown}};
  for (const auto& [name, bit] : kDirections)
    if (SameNoCase(part, name)) return directions |= bit, true;
  int button = 0;
  if (!StartsWithNoCase(part, "Button") || !ParseNumber(part.substr(6), button) || button < 1 || button > 32)
    return false;
  // Button1 is bit 0, so "Button3" sets 1 << 2, which is 4.
  buttons |= 1u << (button - 1);
  return true;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

JoystickState JoystickOf(unsigned directions, DWORD buttons) {
  JoystickState s;
  s.bPresent = true;
  // When overlapping spans hold both Left and Right, Left wins; Up wins over Down in the same way.
  if (directions & kJoyLeft)
    s.dwXpos = kJoystickAxisMin;
  else if (directions & kJoyRight)
    s.dwXpos = kJoystickAxisMax;
  if (directions & kJoyUp)
    s.dwYpos = kJoystickAxisMin;
  else if (directions & kJoyDown)
    s.dwYpos = kJoystickAxisMax;
  s.dwButtons = buttons;
  return s;
}

}  // namespace

bool InputScript::Parse(std::string_view text, std::string& error) {
  // A new script replaces the earlier one. After a failure the spans of the lines before the bad
  // one remain, so the result must be checked.
  m_Spans.clear();
  m_dwNamedJoysticks = 0;
  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Everything from '#' on is dropped. A line left empty is accepted by ParseLine but still
    // counts towards the number in an error.
    line = line.substr(0, line.find('#'));
    std::string reason;
    if (!ParseLine(line, reason)) {
      error = "line " + std::to_string(number) + ": " + reason;
      return false;
    }
  }
  return true;
}

bool InputScript::ParseLine(std::string_view line, std::string& error) {
  const std::vector<std::string_view> words = Words(line);
  if (words.empty()) return true;
  Span span;
  const std::string_view frames = words.front();
  const std::size_t dash = frames.find('-');
  const bool range = dash != std::string_view::npos;
  // "120-180" gives 120 and 180; a lone "120" is parsed twice and gives a span of one frame.
  // "120-" fails because its second part is empty.
  if (!ParseNumber(frames.substr(0, dash), span.nFirst) ||
      !ParseNumber(range ? frames.substr(dash + 1) : frames, span.nLast))
    return error = Quoted(frames) + " is not a frame or a frame range such as 120-180", false;
  if (span.nFirst < 1) return error = "frames are counted from 1", false;
  if (span.nLast < span.nFirst) return error = "the range " + std::string(frames) + " ends before it starts", false;
  if (words.size() < 2) return error = "no keys after " + std::string(frames), false;
  for (std::size_t i = 1; i < words.size(); ++i) {
    // Key names are tried first; a result of 0 means no such key, and the word is then read as a
    // joystick part.
    if (const int key = VirtualKeyByName(words[i])) {
      span.keys.set(static_cast<std::size_t>(key));
      continue;
    }
    int id = 0;
    unsigned directions = 0;
    DWORD buttons = 0;
    if (!ParseJoystickPart(words[i], id, directions, buttons)) return error = "unknown key " + Quoted(words[i]), false;
    span.joysticks[id].nDirections |= directions;
    span.joysticks[id].dwButtons |= buttons;
    // Recorded for the whole script, not just this span: SnapshotAt reports a named joystick as
    // present in every frame.
    m_dwNamedJoysticks |= 1u << id;
  }
  m_Spans.push_back(span);
  return true;
}

// Depends only on the spans and the frame number, not on earlier frames. Both ends of a span
// count, and overlapping spans add up: a key in 10-20 and in 15-30 stays held from 10 to 30
// without a release.
InputSnapshot InputScript::SnapshotAt(int frame) const {
  InputSnapshot snapshot;
  JoystickHold joysticks[kMaxJoysticks];
  for (const Span& span : m_Spans) {
    if (frame < span.nFirst || frame > span.nLast) continue;
    snapshot.keys |= span.keys;
    for (int id = 0; id < kMaxJoysticks; ++id) {
      joysticks[id].nDirections |= span.joysticks[id].nDirections;
      joysticks[id].dwButtons |= span.joysticks[id].dwButtons;
    }
  }
  // A named joystick that no span holds now reads as present, centred and without buttons; an
  // unnamed one stays absent.
  for (int id = 0; id < kMaxJoysticks; ++id)
    if (m_dwNamedJoysticks >> id & 1u)
      snapshot.joysticks[static_cast<std::size_t>(id)] = JoystickOf(joysticks[id].nDirections, joysticks[id].dwButtons);
  return snapshot;
}

bool InputScript::KeyHeld(int virtualKey) {
  if (virtualKey < 0 || virtualKey >= kVirtualKeyCount) return false;
  std::lock_guard lock(m_Mutex);
  return m_Held.keys.test(static_cast<std::size_t>(virtualKey));
}

bool InputScript::ReadJoystick(UINT id, JoystickState& out) {
  if (id >= static_cast<UINT>(kMaxJoysticks)) return false;
  std::lock_guard lock(m_Mutex);
  out = m_Held.joysticks[id];
  return out.bPresent;
}

void InputScript::FrameBegins() {
  VirtualKeySet before, after;
  {
    std::lock_guard lock(m_Mutex);
    // At the largest int the frame count stops, since adding one would overflow, and the last
    // state stays held.
    if (m_nFrame == INT_MAX) return;
    before = m_Held.keys;
    // The count goes up first, so a call that finds 119 computes frame 120, where a span 120-180
    // begins.
    m_Held = SnapshotAt(++m_nFrame);
    after = m_Held.keys;
  }
  // The sink runs after the lock is released, so it may itself call KeyHeld or Frame.
  if (!m_KeyMessageSink) return;
  // Only keys whose state differs send a message, so a key held over many frames gives one
  // WM_KEYDOWN and no repeats.
  const VirtualKeySet changed = before ^ after;
  for (int key = 0; key < kVirtualKeyCount; ++key)
    if (changed.test(static_cast<std::size_t>(key)))
      m_KeyMessageSink(after.test(static_cast<std::size_t>(key)) ? WM_KEYDOWN : WM_KEYUP, key);
}

// Stored without the lock, so the sink must be set before another thread begins frames.
void InputScript::SetKeyMessageSink(std::function<void(UINT message, int virtualKey)> sink) {
  m_KeyMessageSink = std::move(sink);
}

int InputScript::Frame() const {
  std::lock_guard lock(m_Mutex);
  return m_nFrame;
}
