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
// nothing.
void Z_RegOpen(const Z_String& title, float version);
// Closes the store; later reads and writes do nothing.
void Z_RegClose();

// False when no store is open; otherwise stores the value (saved at once,
// through a temporary file renamed over the store) and returns true.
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

// Parses the store file's contents; returns the number of values taken.
// Malformed lines are skipped; a file without the first line is empty.
// (Used by the store itself; open for tests and fuzzing.)
size_t Z_RegParseStore(const char* data, size_t size);
