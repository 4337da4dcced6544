// Game data for the interface tests: compiled from table sources with the
// game-data compiler and loaded into the global loader.
#pragma once

#include <map>
#include <string>

// Hot-key rows with every command on slot 155 - command (so that a test can
// tell a slot from a command), world variables with health thresholds 25 and
// 50, and the extra sources given (table name -> source).
bool LoadInterfaceTestData(const std::map<std::string, std::string>& extra = {});
