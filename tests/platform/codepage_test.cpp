// CP932 <-> UTF-8 at the edges and the double-byte character tests.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/win/codepage.h"

namespace {

using namespace std::literals;

std::string U8(std::u8string_view text) { return std::string(reinterpret_cast<const char*>(text.data()), text.size()); }

struct ByteCase {
  unsigned char byte;
  bool lead;
  bool trail;
};

// The edges of each range, and the single-byte katakana between the lead ranges.
const ByteCase kByteCases[] = {
    {0x00, false, false}, {0x2F, false, false}, {0x3F, false, false}, {0x40, false, true},  {0x41, false, true},
    {0x5C, false, true},  {0x7E, false, true},  {0x7F, false, false}, {0x80, false, true},  {0x81, true, true},
    {0x9F, true, true},   {0xA0, false, true},  {0xA1, false, true},  {0xB1, false, true},  {0xDF, false, true},
    {0xE0, true, true},   {0xEF, true, true},   {0xFC, true, true},   {0xFD, false, false}, {0xFF, false, false},
};

TEST(Codepage, LeadAndTrailBytes) {
  for (const ByteCase& c : kByteCases) {
    EXPECT_EQ(IsDBCSLeadByte(c.byte), c.lead) << "byte 0x" << std::hex << int(c.byte);
    EXPECT_EQ(IsDBCSTrailByte(c.byte), c.trail) << "byte 0x" << std::hex << int(c.byte);
  }
}

struct TextCase {
  std::string_view cp932;
  std::u8string_view utf8;
};

const TextCase kRoundTrips[] = {
    {""sv, u8""sv},
    {"data\\System.dat"sv, u8"data\\System.dat"sv},  // 0x5C stays a backslash, not a yen sign
    {"~/a~b"sv, u8"~/a~b"sv},                        // 0x7E stays a tilde, not an overline
    {"\x87\x40\x87\x54"sv, u8"①Ⅰ"sv},                // NEC row 13
    {"\xFA\x40\xFA\x5C"sv, u8"ⅰ纊"sv},               // IBM extensions, one with trail byte 0x5C
    {"\xB1\xDF\xA1\xDF"sv, u8"ｱﾟ｡ﾟ"sv},              // half-width katakana are single bytes
    {"\x95\x5C\x8E\xA6"sv, u8"表示"sv},              // trail byte 0x5C inside a character
    {"\x83\x41\x83\x61"sv, u8"アヂ"sv},              // trail bytes in the ASCII letter range
    {"\x81\x60"sv, u8"～"sv},                        // 0x8160 reads as U+FF5E, not U+301C
    {"\x82\xA0 a\x00z"sv, u8"あ a\0z"sv},            // a NUL passes through
    {"\xF0\x40"sv, u8"\uE000"sv},                    // user-defined area
};

TEST(Codepage, RoundTripsBothWays) {
  for (const TextCase& c : kRoundTrips) {
    const std::string cp932(c.cp932);
    const std::string utf8 = U8(c.utf8);
    std::string toUtf8, toCp932;
    ASSERT_TRUE(Cp932ToUtf8(cp932, toUtf8)) << utf8;
    EXPECT_EQ(toUtf8, utf8);
    ASSERT_TRUE(Utf8ToCp932(utf8, toCp932)) << utf8;
    EXPECT_EQ(toCp932, cp932) << utf8;
  }
}

TEST(Codepage, NecSelectedFormsReadAsTheSameCharacters) {
  std::string utf8;
  ASSERT_TRUE(Cp932ToUtf8("\xED\x40", utf8));
  EXPECT_EQ(utf8, U8(u8"纊"));
}

TEST(Codepage, HalfWidthTextTriplesInSize) {
  const std::string cp932(5000, '\xB1');
  std::string utf8;
  ASSERT_TRUE(Cp932ToUtf8(cp932, utf8));
  ASSERT_EQ(utf8.size(), 15000u);
  EXPECT_EQ(utf8.substr(14997), U8(u8"ｱ"));
  std::string back;
  ASSERT_TRUE(Utf8ToCp932(utf8, back));
  EXPECT_EQ(back, cp932);
}

TEST(Codepage, InvalidCp932IsRefusedAndLeavesTheOutputAlone) {
  const char* const kInvalid[] = {
      "\x81",      // lead byte at the end
      "ab\x81 ",   // lead byte followed by a byte that cannot trail
      "\x81\x7F",  // 0x7F is no trail byte
      "\x80",      // undefined single bytes
      "\xA0",     "\xFD\x40",
  };
  for (const char* text : kInvalid) {
    std::string out = "untouched";
    EXPECT_FALSE(Cp932ToUtf8(text, out)) << testing::PrintToString(text);
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(Cp932ToUtf8OrRaw(text), text);
  }
}

TEST(Codepage, Utf8WithoutACp932FormIsRefused) {
  const std::string kInvalid[] = {
      U8(u8"😀"),    // no CP932 form
      U8(u8"a한"),  // Hangul has none either
      "\xC3",       // cut-off UTF-8
      "\xC3\x28",   // broken UTF-8
  };
  for (const std::string& text : kInvalid) {
    std::string out = "untouched";
    EXPECT_FALSE(Utf8ToCp932(text, out)) << testing::PrintToString(text);
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(Utf8ToCp932OrRaw(text), text);
  }
}

TEST(Codepage, AFailedConversionLeavesNoStateBehind) {
  std::string out;
  EXPECT_FALSE(Cp932ToUtf8("\x95", out));  // stops inside a character
  ASSERT_TRUE(Cp932ToUtf8("\x5C\x95\x5C", out));
  EXPECT_EQ(out, U8(u8"\\表"));
  EXPECT_FALSE(Utf8ToCp932("\xE8\xA1", out));
  ASSERT_TRUE(Utf8ToCp932(U8(u8"表\\"), out));
  EXPECT_EQ(out, "\x95\x5C\\");
}

// Every thread converts through its own handles: no text comes out mixed.
TEST(Codepage, ThreadsConvertAtTheSameTime) {
  const std::string cp932 = "\x87\x40\xB1\x95\x5C\x83\x41~\\";
  const std::string utf8 = U8(u8"①ｱ表ア~\\");
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        std::string a, b;
        if (!Cp932ToUtf8(cp932, a) || a != utf8 || !Utf8ToCp932(utf8, b) || b != cp932) wrong[t]++;
        if (Cp932ToUtf8("\x81", a)) wrong[t]++;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
