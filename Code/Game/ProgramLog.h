// The program's log of state changes, start-up steps and notable game events
// ("Orvane_Tessel.log" in the start-up folder), opened by the program entry.
#pragma once

#include "z_standard/Z_String.h"

void ShellLogOpen();
void ShellLog(const Z_String& line);
// A failed start-up step: "Start-up failed: <what>" in the log and on
// standard error.
void ReportStartupFailure(const Z_String& what);
void ShellLogClose();
