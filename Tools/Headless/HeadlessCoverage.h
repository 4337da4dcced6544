// The coverage report of one headless game: what its rules did, kind by kind
// (Game/GameCoverage.h), and how often each war-party mission reached its
// fight or hold state. One line per counted id, "KIND ID COUNT", and one per
// mission, "mission NAME COUNT" (all twelve, with 0 for those never reached).
#pragma once

#include <string>

std::string FormatHeadlessCoverage();
// Writes the report to the file; false (with the reason) when it cannot.
bool WriteHeadlessCoverage(const std::string& path, std::string* why);
