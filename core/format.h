// printf-style formatting into std::string of any length. The format is always
// a literal of the program; texts from data or the user are only arguments.
#pragma once

#include <cstdarg>
#include <string>

std::string StrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StrFormatV(const char* format, va_list args);
