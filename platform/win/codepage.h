// CP932 (Windows-31J) text at the edges of the program. Every text inside the
// program stays the original CP932 bytes; these convert only where the outside
// world needs UTF-8 (file names, titles, boxes, typed input).
#pragma once

#include <string>
#include <string_view>

// True when b can start a double-byte character in CP932.
bool IsDBCSLeadByte(unsigned char b);
// True when b can be the second byte of a CP932 double-byte character.
bool IsDBCSTrailByte(unsigned char b);

// CP932 -> UTF-8; false (and out untouched) when the text is not valid CP932.
bool Cp932ToUtf8(std::string_view cp932, std::string& utf8);
// UTF-8 -> CP932; false (and out untouched) when a character has no CP932 form.
// U+00A5 and U+203E become 0x5C and 0x7E, as a yen key types them; they do not
// come back (0x5C is a backslash).
bool Utf8ToCp932(std::string_view utf8, std::string& cp932);

// Both are safe on any thread.

// Convenience forms for messages and logs: a text that does not convert is
// returned as it stands.
std::string Cp932ToUtf8OrRaw(std::string_view cp932);
std::string Utf8ToCp932OrRaw(std::string_view utf8);
