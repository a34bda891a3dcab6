// Text, path and number helpers on CP932 byte strings with Windows paths
// ("data\\lvl9\\stage.lvl9"). A backslash that is the trail byte of a
// double-byte character is never a separator.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/wintypes.h"

// Formatting: the result replaces (or is appended to) the string's content.
void FormatString(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::string& AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// True when text[0] is a CP932 lead byte and text[1] a valid trail byte.
bool IsDbcsPair(const char* text);
// Characters of a text: a double-byte pair counts 1, a line feed 0, other bytes 1.
int CountChars(std::string_view text);

// A random integer in [min(a, b), max(a, b)] from the calling thread's generator.
int RandomRange(int a, int b);

// Paths. Forms that take `std::string&` work in place.
int ToRelativePath(std::string& path);
int ToRelativePathStr(std::string& path);
int ToAbsolutePath(std::string& path);
void StripDirectory(std::string& path);
int ChangeExtension(std::string& out, std::string_view path, const char* extension);
int StripExtension(std::string& path);
int StripExtensionStr(std::string& path);
int GetExtension(std::string& out, std::string_view path);
int MakeNumberedName(std::string& out, std::string_view path, int n);
int FindNewestNumbered(std::string& out, std::string_view path, const char* extension);
int FindNewestNumberedStr(std::string& out, const std::string& path, const char* extension);
