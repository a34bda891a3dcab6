// Virtual-key codes and the physical keys behind them. The key configuration
// holds virtual-key codes, the keyboard delivers SDL scancodes (USB HID
// usages): every code the game may name is mapped to the key that sits where
// a US or Japanese keyboard has it.
#pragma once

#include <bitset>
#include <cstdint>
#include <string_view>

constexpr int kVirtualKeyCount = 256;
using VirtualKeySet = std::bitset<kVirtualKeyCount>;

// Codes the input code names (VK_RETURN, VK_ESCAPE and VK_SPACE come with
// the window's key messages).
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;

// The code for a key name as a person writes it ("Right", "Z", "F1", "Space",
// "Numpad4"; case does not matter); 0 for an unknown name.
int VirtualKeyByName(std::string_view name);
// The name of a code (the first one it has), or "" for a code without one.
std::string_view VirtualKeyName(int virtualKey);

// Every code held on a keyboard whose state is one byte per scancode (non-zero
// held), `count` scancodes long. Generic codes (Shift, Ctrl, Alt, Return)
// follow either of their keys.
VirtualKeySet VirtualKeysFromScancodes(const std::uint8_t* state, int count);

// The codes a mouse button mask gives (bit 0 left, bit 1 middle, bit 2 right,
// as SDL reports them).
VirtualKeySet VirtualKeysFromMouseButtons(std::uint32_t buttons);
