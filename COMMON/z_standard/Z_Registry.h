// The per-user settings store: named values under one key, kept in a file
// below the user's configuration folder ($OT_REGISTRY_DIR, else
// $XDG_CONFIG_HOME, else ~/.config). Values are read only when the store
// existed before this run, so a first run starts from every setting's default.
#pragma once

#include <cstdint>
#include <string>

class Z_String;

// Opens (creating when missing) the store of the key
// "Zorvan Entertainment\<title>\Version <version as %.1f>". A failure leaves no store: writes and reads then do
// nothing. A store file that exists but cannot be read or parsed is never
// written over: it is renamed to "<store>.unreadable" (numbered when that
// exists) and a fresh store is started, as on a first run; when it cannot
// be renamed it stays untouched and this run's writes are kept in memory
// only. Z_RegStoreWasUnreadable tells the caller, to say so in its log.
void Z_RegOpen(const Z_String& title, float version);
// Closes the store; later reads and writes do nothing.
void Z_RegClose();

// False when no store is open or the value is refused: an empty name or one
// over 255 bytes, a text of 511 bytes or more (reads would not deliver it),
// or a value that would make the store file larger than 1 MiB. Otherwise
// stores the value (saved at once, through a temporary file renamed over the
// store) and returns true.
bool Z_RegWriteDWord(const Z_String& name, uint32_t value);
// An empty text writes nothing and returns true.
bool Z_RegWriteString(const Z_String& name, const Z_String& text);

// Only when the store existed before it was opened: true and the value when a
// value of the name has the right kind; otherwise false and `out` unchanged.
bool Z_RegReadDWord(const Z_String& name, uint32_t* out);
bool Z_RegReadFloat(const Z_String& name, float* out);
// Texts of 511 bytes or more are not read.
bool Z_RegReadString(const Z_String& name, Z_String* out);

// 0 before opening and after closing, 1 when this run created the store, 2
// when it existed already.
uint32_t Z_RegGetDisposition();
// The host path of the open store (empty when none is open).
std::string Z_RegGetStorePath();
// True when the open store's file existed but could not be read; `setAside`
// receives where it was moved (empty when it could not be moved).
bool Z_RegStoreWasUnreadable(std::string* setAside);
// A store that was read but had lines that could not be (each such value
// takes its default): how many, and where a copy of the file as it was is
// kept ("<store>.damaged", numbered when that exists; empty when it could not
// be written, and then this run saves nothing over the store). 0 for a
// store without damaged lines.
size_t Z_RegDamagedLines(std::string* copy);

// Parses the store file's contents; returns the number of values taken.
// Malformed lines are skipped; a file without the first line is empty.
// Lines may end with CR LF and the file may begin with a byte-order mark.
// (Used by the store itself; open for tests and fuzzing.)
size_t Z_RegParseStore(const char* data, size_t size);
