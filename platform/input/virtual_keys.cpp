/*
 * Translates between virtual-key codes, their written names and the keys or mouse buttons that SDL
 * reports, working from two constant tables, one for each device. The two name lookups stop at the
 * first matching row, so where a code has several names the row order decides which one is given
 * back. The two state functions visit every row instead and collect codes in a set, so one
 * physical key can set several codes and several keys can set the same one. Nothing here changes
 * at run time, so the calls need no particular order.
 */
#include "platform/input/virtual_keys.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>

namespace {

// One pairing of a code with a key. Codes and scancodes may both repeat across rows: the left
// Shift key stands under 0x10 and again under 0xA0, so holding it reports both codes.
struct KeyMapping {
  // Must stay within 1 to 255: 0 is the answer for an unknown name, and VirtualKeySet throws when
  // a bit past its 256 is set.
  int nVirtualKey;
  // Used as an index into the keyboard state, so it is checked against the length of that state
  // first.
  SDL_Scancode scancode;
  const char* name;  // null: a second key for a code named before
};

// Generic codes come before the sided ones; a code with two keys lists the
// second without a name.
constexpr KeyMapping kKeyTable[] = {
    {0x03, SDL_SCANCODE_CANCEL, "Cancel"},
    {0x08, SDL_SCANCODE_BACKSPACE, "Backspace"},
    {0x09, SDL_SCANCODE_TAB, "Tab"},
    {0x0C, SDL_SCANCODE_CLEAR, "Clear"},
    {0x0D, SDL_SCANCODE_RETURN, "Return"},
    {0x0D, SDL_SCANCODE_KP_ENTER, "Enter"},
    {0x10, SDL_SCANCODE_LSHIFT, "Shift"},
    {0x10, SDL_SCANCODE_RSHIFT, nullptr},
    {0x11, SDL_SCANCODE_LCTRL, "Ctrl"},
    {0x11, SDL_SCANCODE_RCTRL, nullptr},
    {0x12, SDL_SCANCODE_LALT, "Alt"},
    {0x12, SDL_SCANCODE_RALT, nullptr},
    {0x13, SDL_SCANCODE_PAUSE, "Pause"},
    {0x14, SDL_SCANCODE_CAPSLOCK, "CapsLock"},
    {0x15, SDL_SCANCODE_LANG1, "Kana"},
    {0x19, SDL_SCANCODE_LANG2, "Kanji"},
    {0x1B, SDL_SCANCODE_ESCAPE, "Escape"},
    {0x1C, SDL_SCANCODE_INTERNATIONAL4, "Convert"},
    {0x1D, SDL_SCANCODE_INTERNATIONAL5, "NonConvert"},
    {0x20, SDL_SCANCODE_SPACE, "Space"},
    {0x21, SDL_SCANCODE_PAGEUP, "PageUp"},
    {0x22, SDL_SCANCODE_PAGEDOWN, "PageDown"},
    {0x23, SDL_SCANCODE_END, "End"},
    {0x24, SDL_SCANCODE_HOME, "Home"},
    {0x25, SDL_SCANCODE_LEFT, "Left"},
    {0x26, SDL_SCANCODE_UP, "Up"},
    {0x27, SDL_SCANCODE_RIGHT, "Right"},
    {0x28, SDL_SCANCODE_DOWN, "Down"},
    {0x29, SDL_SCANCODE_SELECT, "Select"},
    {0x2B, SDL_SCANCODE_EXECUTE, "Execute"},
    {0x2C, SDL_SCANCODE_PRINTSCREEN, "PrintScreen"},
    {0x2D, SDL_SCANCODE_INSERT, "Insert"},
    {0x2E, SDL_SCANCODE_DELETE, "Delete"},
    {0x2F, SDL_SCANCODE_HELP, "Help"},
    {0x30, SDL_SCANCODE_0, "0"},
    {0x31, SDL_SCANCODE_1, "1"},
    {0x32, SDL_SCANCODE_2, "2"},
    {0x33, SDL_SCANCODE_3, "3"},
    {0x34, SDL_SCANCODE_4, "4"},
    {0x35, SDL_SCANCODE_5, "5"},
    {0x36, SDL_SCANCODE_6, "6"},
    {0x37, SDL_SCANCODE_7, "7"},
    {0x38, SDL_SCANCODE_8, "8"},
    {0x39, SDL_SCANCODE_9, "9"},
    {0x41, SDL_SCANCODE_A, "A"},
    {0x42, SDL_SCANCODE_B, "B"},
    {0x43, SDL_SCANCODE_C, "C"},
    {0x44, SDL_SCANCODE_D, "D"},
    {0x45, SDL_SCANCODE_E, "E"},
    {0x46, SDL_SCANCODE_F, "F"},
    {0x47, SDL_SCANCODE_G, "G"},
    {0x48, SDL_SCANCODE_H, "H"},
    {0x49, SDL_SCANCODE_I, "I"},
    {0x4A, SDL_SCANCODE_J, "J"},
    {0x4B, SDL_SCANCODE_K, "K"},
    {0x4C, SDL_SCANCODE_L, "L"},
    {0x4D, SDL_SCANCODE_M, "M"},
    {0x4E, SDL_SCANCODE_N, "N"},
    {0x4F, SDL_SCANCODE_O, "O"},
    {0x50, SDL_SCANCODE_P, "P"},
    {0x51, SDL_SCANCODE_Q, "Q"},
    {0x52, SDL_SCANCODE_R, "R"},
    {0x53, SDL_SCANCODE_S, "S"},
    {0x54, SDL_SCANCODE_T, "T"},
    {0x55, SDL_SCANCODE_U, "U"},
    {0x56, SDL_SCANCODE_V, "V"},
    {0x57, SDL_SCANCODE_W, "W"},
    {0x58, SDL_SCANCODE_X, "X"},
    {0x59, SDL_SCANCODE_Y, "Y"},
    {0x5A, SDL_SCANCODE_Z, "Z"},
    {0x5B, SDL_SCANCODE_LGUI, "LWin"},
    {0x5C, SDL_SCANCODE_RGUI, "RWin"},
    {0x5D, SDL_SCANCODE_APPLICATION, "Apps"},
    {0x5F, SDL_SCANCODE_SLEEP, "Sleep"},
    {0x60, SDL_SCANCODE_KP_0, "Numpad0"},
    {0x61, SDL_SCANCODE_KP_1, "Numpad1"},
    {0x62, SDL_SCANCODE_KP_2, "Numpad2"},
    {0x63, SDL_SCANCODE_KP_3, "Numpad3"},
    {0x64, SDL_SCANCODE_KP_4, "Numpad4"},
    {0x65, SDL_SCANCODE_KP_5, "Numpad5"},
    {0x66, SDL_SCANCODE_KP_6, "Numpad6"},
    {0x67, SDL_SCANCODE_KP_7, "Numpad7"},
    {0x68, SDL_SCANCODE_KP_8, "Numpad8"},
    {0x69, SDL_SCANCODE_KP_9, "Numpad9"},
    {0x6A, SDL_SCANCODE_KP_MULTIPLY, "Multiply"},
    {0x6B, SDL_SCANCODE_KP_PLUS, "Add"},
    {0x6C, SDL_SCANCODE_KP_COMMA, "Separator"},
    {0x6D, SDL_SCANCODE_KP_MINUS, "Subtract"},
    {0x6E, SDL_SCANCODE_KP_PERIOD, "Decimal"},
    {0x6F, SDL_SCANCODE_KP_DIVIDE, "Divide"},
    {0x70, SDL_SCANCODE_F1, "F1"},
    {0x71, SDL_SCANCODE_F2, "F2"},
    {0x72, SDL_SCANCODE_F3, "F3"},
    {0x73, SDL_SCANCODE_F4, "F4"},
    {0x74, SDL_SCANCODE_F5, "F5"},
    {0x75, SDL_SCANCODE_F6, "F6"},
    {0x76, SDL_SCANCODE_F7, "F7"},
    {0x77, SDL_SCANCODE_F8, "F8"},
    {0x78, SDL_SCANCODE_F9, "F9"},
    {0x79, SDL_SCANCODE_F10, "F10"},
    {0x7A, SDL_SCANCODE_F11, "F11"},
    {0x7B, SDL_SCANCODE_F12, "F12"},
    {0x7C, SDL_SCANCODE_F13, "F13"},
    {0x7D, SDL_SCANCODE_F14, "F14"},
    {0x7E, SDL_SCANCODE_F15, "F15"},
    {0x7F, SDL_SCANCODE_F16, "F16"},
    {0x80, SDL_SCANCODE_F17, "F17"},
    {0x81, SDL_SCANCODE_F18, "F18"},
    {0x82, SDL_SCANCODE_F19, "F19"},
    {0x83, SDL_SCANCODE_F20, "F20"},
    {0x84, SDL_SCANCODE_F21, "F21"},
    {0x85, SDL_SCANCODE_F22, "F22"},
    {0x86, SDL_SCANCODE_F23, "F23"},
    {0x87, SDL_SCANCODE_F24, "F24"},
    {0x90, SDL_SCANCODE_NUMLOCKCLEAR, "NumLock"},
    {0x91, SDL_SCANCODE_SCROLLLOCK, "ScrollLock"},
    {0x92, SDL_SCANCODE_KP_EQUALS, "NumpadEquals"},
    {0xA0, SDL_SCANCODE_LSHIFT, "LShift"},
    {0xA1, SDL_SCANCODE_RSHIFT, "RShift"},
    {0xA2, SDL_SCANCODE_LCTRL, "LCtrl"},
    {0xA3, SDL_SCANCODE_RCTRL, "RCtrl"},
    {0xA4, SDL_SCANCODE_LALT, "LAlt"},
    {0xA5, SDL_SCANCODE_RALT, "RAlt"},
    {0xA6, SDL_SCANCODE_AC_BACK, "BrowserBack"},
    {0xA7, SDL_SCANCODE_AC_FORWARD, "BrowserForward"},
    {0xA8, SDL_SCANCODE_AC_REFRESH, "BrowserRefresh"},
    {0xA9, SDL_SCANCODE_AC_STOP, "BrowserStop"},
    {0xAA, SDL_SCANCODE_AC_SEARCH, "BrowserSearch"},
    {0xAB, SDL_SCANCODE_AC_BOOKMARKS, "BrowserFavorites"},
    {0xAC, SDL_SCANCODE_AC_HOME, "BrowserHome"},
    {0xAD, SDL_SCANCODE_MUTE, "VolumeMute"},
    {0xAE, SDL_SCANCODE_VOLUMEDOWN, "VolumeDown"},
    {0xAF, SDL_SCANCODE_VOLUMEUP, "VolumeUp"},
    {0xB0, SDL_SCANCODE_AUDIONEXT, "MediaNext"},
    {0xB1, SDL_SCANCODE_AUDIOPREV, "MediaPrev"},
    {0xB2, SDL_SCANCODE_AUDIOSTOP, "MediaStop"},
    {0xB3, SDL_SCANCODE_AUDIOPLAY, "MediaPlay"},
    {0xB4, SDL_SCANCODE_MAIL, "Mail"},
    {0xB5, SDL_SCANCODE_MEDIASELECT, "MediaSelect"},
    {0xB6, SDL_SCANCODE_APP1, "App1"},
    {0xB7, SDL_SCANCODE_APP2, "App2"},
    {0xBA, SDL_SCANCODE_SEMICOLON, "Semicolon"},
    {0xBB, SDL_SCANCODE_EQUALS, "Equals"},
    {0xBC, SDL_SCANCODE_COMMA, "Comma"},
    {0xBD, SDL_SCANCODE_MINUS, "Minus"},
    {0xBE, SDL_SCANCODE_PERIOD, "Period"},
    {0xBF, SDL_SCANCODE_SLASH, "Slash"},
    {0xC0, SDL_SCANCODE_GRAVE, "Grave"},
    {0xDB, SDL_SCANCODE_LEFTBRACKET, "LeftBracket"},
    {0xDC, SDL_SCANCODE_BACKSLASH, "Backslash"},
    {0xDC, SDL_SCANCODE_INTERNATIONAL3, "Yen"},
    {0xDD, SDL_SCANCODE_RIGHTBRACKET, "RightBracket"},
    {0xDE, SDL_SCANCODE_APOSTROPHE, "Quote"},
    {0xE2, SDL_SCANCODE_NONUSBACKSLASH, "Oem102"},
    {0xE2, SDL_SCANCODE_INTERNATIONAL1, "Ro"},
};

// The mouse buttons have codes but no scancodes.
struct MouseMapping {
  int nVirtualKey;
  // The SDL mask does not follow the order of the codes: the right button is mask bit 2 but code
  // 0x02, the middle one mask bit 1 but code 0x04. The mask can therefore not be used as a code.
  std::uint32_t dwButtonMask;
  const char* name;
};
// These codes and names must not appear in kKeyTable, which both lookups search first and which
// would hide the row here.
constexpr MouseMapping kMouseTable[] = {
    {VK_LBUTTON, SDL_BUTTON_LMASK, "LButton"},
    {VK_RBUTTON, SDL_BUTTON_RMASK, "RButton"},
    {VK_MBUTTON, SDL_BUTTON_MMASK, "MButton"},
};

// Compares whole names without regard to case, so "left" matches "Left" but not "LeftBracket". The
// sizes are compared first because std::equal is given no end for the second name and would read
// past it. The second name must not be null.
bool SameName(std::string_view a, const char* b) {
  const std::string_view bv(b);
  return a.size() == bv.size() && std::equal(a.begin(), a.end(), bv.begin(), [](char x, char y) {
           // std::tolower is undefined for negative values other than EOF, which a plain char
           // above 0x7F can be; the cast keeps such bytes in range.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Rows without a name are passed over before the comparison. Each name of a code leads to it:
// "Backslash" and "Yen" both give 0xDC. A digit alone means the main row, so "1" gives 0x31 while
// "Numpad1" gives 0x61. Spaces are not trimmed, and an empty name matches no row.
int VirtualKeyByName(std::string_view name) {
  for (const KeyMapping& k : kKeyTable)
    if (k.name && SameName(name, k.name)) return k.nVirtualKey;
  for (const MouseMapping& m : kMouseTable)
    if (SameName(name, m.name)) return m.nVirtualKey;
  return 0;
}

// The first named row wins: 0xDC gives "Backslash", never "Yen", and 0x0D gives "Return", never
// "Enter". A name read in and written out again may therefore change, though it still stands for
// the same code. The view points at a string literal and stays valid for the whole run.
std::string_view VirtualKeyName(int virtualKey) {
  for (const KeyMapping& k : kKeyTable)
    if (k.name && k.nVirtualKey == virtualKey) return k.name;
  for (const MouseMapping& m : kMouseTable)
    if (m.nVirtualKey == virtualKey) return m.name;
  return {};
}

// Goes through the table rather than the state, so held keys without a row are ignored. With only
// the right Ctrl key down, the rows for 0x11 and 0xA3 both match and both codes are set. A null
// state counts as nothing held.
VirtualKeySet VirtualKeysFromScancodes(const std::uint8_t* state, int count) {
  VirtualKeySet keys;
  if (!state) return keys;
  // The length test must come before the read. With 256 scancodes, for instance,
  // SDL_SCANCODE_AUDIONEXT (258) lies past the end and its code stays clear.
  for (const KeyMapping& k : kKeyTable)
    if (k.scancode < count && state[k.scancode]) keys.set(static_cast<std::size_t>(k.nVirtualKey));
  return keys;
}

// Each button is tested on its own, so buttons held together all count: a mask of 5, left and
// right, sets codes 0x01 and 0x02. Bits for other buttons are ignored.
VirtualKeySet VirtualKeysFromMouseButtons(std::uint32_t buttons) {
  VirtualKeySet keys;
  for (const MouseMapping& m : kMouseTable)
    if (buttons & m.dwButtonMask) keys.set(static_cast<std::size_t>(m.nVirtualKey));
  return keys;
}
