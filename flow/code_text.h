// Byte-string helpers of the code command's texts (CP932 bytes), shared
// with the expansion of variables in message texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The longest text the code command and message texts work on, in bytes.
constexpr std::size_t kCodeTextMax = 5119;

// Cuts text to kCodeTextMax bytes, then at its first NUL; the new length.
int StrSyncLength(std::string& text);

// count bytes of text from pos. Count -1 takes the rest from max(pos, 0);
// otherwise a negative pos shortens the count by as much and starts at 0.
// A count that is then 0 or less, or a pos at or past the end, gives "";
// a count that reaches past the end takes the rest.
std::string StrMid(const std::string& text, int pos, int count);

// A number as the C runtime's atoi reads it: leading white space, an
// optional sign, then the leading digits (none gives 0); a value beyond
// int32 saturates to its bound instead of being undefined.
std::int32_t AtoiSaturated(std::string_view text);
