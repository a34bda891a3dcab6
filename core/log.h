// The report log "Report_Game.txt" (always written) and the error log
// "EC_Game.txt" (switched off in normal runs). Every call opens, appends and
// closes, so a crash never loses a line (but those held while a block is
// gathered); logging is for rare events.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/wintypes.h"

// Report log.
int ReportOpen(std::string_view path);
int ReportPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
int ReportPrintBoth(const char* format, ...) __attribute__((format(printf, 1, 2)));
int ReportPrintBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One already formatted line; the text is never used as a format.
int ReportWriteLine(std::string_view text);
// Appends text whose lines already end in line feeds (a report block).
int ReportAppendBlock(std::string_view block);
// Holds every line and block written from now on in memory, until
// ReportReleaseHeld appends `first` and then them: a block that takes time
// to gather still comes first, without the start waiting for it.
void ReportHold();
int ReportReleaseHeld(std::string_view first);
// The absolute path given to ReportOpen (empty before).
const std::string& ReportPath();

// Error log.
void ErrorLogInit(int enable, std::string_view path);
bool ErrorLogEnabled();
int ErrorLogWrite(std::string_view text);
int ErrorLogPut(std::string_view text);
int ErrorLogPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// An error-log line that ends the start: also shown in a box, since the error
// log is off in a normal run and the player would learn of it nowhere else.
int ErrorLogPutBox(std::string_view text);
int ErrorLogFatal(HWND window, const char* format, ...) __attribute__((format(printf, 2, 3)));
