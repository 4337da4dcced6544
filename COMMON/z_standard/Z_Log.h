// Plain-text log files for diagnostics.
//
// Any number of logs can be open at once, each with its own level filter and
// line decoration. Every new log file starts with two lines: the long local
// date and the executable's full file name. Each write is one line in the
// narrow code page, ended by "\r\n":
//   [9:05:07.042] message (Source.cpp, 123)
// where the time prefix and the source suffix are optional per log and every
// carriage return and line feed inside the message becomes a blank. All log
// operations hold one process-wide lock, so lines from different threads
// never interleave.
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

// A log; 0 is the empty handle. Handles are never reused, so a stale handle
// (of a closed log) never reaches another log.
typedef uintptr_t Z_LogHandle;

// Creates the file fresh (an existing file is replaced; a file that an open
// log is using cannot be opened again) and writes the header. maxLevel -1
// writes every line; otherwise lines whose level is at most maxLevel. Returns
// the empty handle on failure.
Z_LogHandle Z_LogOpen(const Z_String& path, int32_t maxLevel, bool withTime, bool withSource);

// Writes one line when the log accepts the level. sourceFile is the writer's
// source path (only its file name is shown) and line its line number as text.
// Nothing happens for the empty handle, a closed log, or before any log was
// opened. Write errors are not reported.
void Z_LogWrite(Z_LogHandle log, const Z_String& message, int32_t level, const Z_String& sourceFile,
                const Z_String& line);

// Closes the file; nothing for the empty handle or a log already closed.
void Z_LogClose(Z_LogHandle log);

#define Z_LOG_LINE_TEXT2(x) #x
#define Z_LOG_LINE_TEXT(x) Z_LOG_LINE_TEXT2(x)
// Writes a line with the caller's source file and line.
#define Z_LOG(log, level, message) \
    Z_LogWrite((log), (message), (level), Z_String(__FILE__), Z_String(Z_LOG_LINE_TEXT(__LINE__)))
