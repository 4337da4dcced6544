// The skirmish that the command-buffer fuzz target plays on and its seeds
// are written for: two enemy players on the four-start test level, each
// with two swordsmen, an archer, two peasants and a healer, a finished hut,
// training hall and tower and a hut site, and a boulder between them.
#pragma once

#include <string>

class HeadlessGame;

// Starts the skirmish on the game folder's level and data and runs its first
// turn; false with the reason when it does not start.
bool StartHeadlessCommandSkirmish(HeadlessGame& game, const std::string& gameFolder, std::string* error);
