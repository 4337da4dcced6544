// The small game several unit tests play in: models written from a model
// text into a scratch folder, game data compiled from table sources, a
// single-player game of 100 ms turns on a level written from its text, with
// the level's players, the weather, the proximity indices and the order and
// unit pools; the random streams start from one seed, so each case draws the
// same numbers whatever ran before it.
#pragma once

#include <map>
#include <string>

// Starts it; false, with the failure reported to the test, when a step fails.
bool StartUnitTestGame(const char* folderName, const std::string& modelText,
                       const std::map<std::string, std::string>& sources, const char* levelText);
// Shuts down what StartUnitTestGame started.
void StopUnitTestGame();
