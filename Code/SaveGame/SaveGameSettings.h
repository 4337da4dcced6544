// The settings block of a saved game: the game set-up as 8652 bytes (text
// fields of 512 bytes, the options, the ten player slots of 548 bytes).
#pragma once

#include <cstdint>

class GameSetup;
class SaveGameReader;
class SaveGameWriter;

// Writes the block from the set-up. Bytes the block does not use are zero.
void BuildSettingsBlock(const GameSetup& setup, SaveGameWriter& out);
// Reads the block into the set-up (its text fields without their padding).
// Refuses a block whose texts lack their terminator, whose map or script
// name is not a bare file name, or whose slot values are out of range; the
// set-up may then be half written, so callers read into a copy.
bool ApplySettingsBlock(GameSetup& setup, SaveGameReader& in);
