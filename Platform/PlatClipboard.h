// The system clipboard as plain UTF-8 text. While no video subsystem is up
// (headless runs and tests) the clipboard is the process's own, so copy and
// paste still work within the program.
#pragma once

#include <string>

// Replaces the clipboard's contents with the text; false when the system
// refuses it.
bool PlatSetClipboardText(const std::string& utf8);
// True and the text when the clipboard holds text.
bool PlatGetClipboardText(std::string& utf8);
