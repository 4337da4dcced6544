// The game's own compact records of a module's whole state (written and read
// through a Z_File by the module itself) carried inside a saved game: the
// extension section keeps them so that a loaded game continues exactly.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class SaveGameReader;
class SaveGameWriter;
class Z_File;

// Runs the module's writer and appends what it wrote to out; false when the
// writer failed.
bool WriteRecordBytes(SaveGameWriter& out, const std::function<bool(Z_File&)>& write);
// Takes every byte left in the reader as a record (charged to its budget).
bool ReadRecordBytes(SaveGameReader& in, std::vector<uint8_t>& bytes);
// Runs the module's reader over the bytes; true when it succeeded and read
// every byte.
bool ApplyRecordBytes(const std::vector<uint8_t>& bytes, const std::function<bool(Z_File&)>& read);
// Runs a module's check over the bytes (it must read them all and touch
// nothing of the running game); true when it accepted them.
bool CheckRecordBytes(const std::vector<uint8_t>& bytes, const std::function<bool(Z_File&)>& check);
