/*
 * Turns the game's coverage counters into text and saves it by way of a temporary file beside the
 * target. The target is replaced only once the whole report is written and closed.
 */
#include "Tools/Headless/HeadlessCoverage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "AI/AIMission.h"
#include "Game/GameCoverage.h"

std::string FormatHeadlessCoverage()
{
    std::string out;
    for (int32_t k = 0; k < COVERAGE_KIND_COUNT; ++k) {
        const GameCoverageKind kind = static_cast<GameCoverageKind>(k);
        for (const auto& entry : GameCoverage::All(kind))
            out += std::string(GameCoverage::Name(kind)) + " " + std::to_string(entry.first) + " " +
                   std::to_string(entry.second) + "\n";
    }
    // Missions are walked by index rather than by recorded entries, so a count of 0 still gets its
    // line.
    for (int32_t m = 0; m < AI_MISSION_KIND_COUNT; ++m)
        out += std::string("mission ") + AIMission::Get(m)->GetName() + " " +
               std::to_string(AIMission::GetFightOrHoldCount(m)) + "\n";
    return out;
}

bool WriteHeadlessCoverage(const std::string& path, std::string* why)
{
    const std::string text = FormatHeadlessCoverage();
    const std::string temporary = path + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr) {
        *why = std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Closing flushes buffered bytes and can fail even after a full write, so its result counts
    // too; it runs whatever the write returned.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        *why = written && closed ? std::strerror(errno) : "cannot write the file";
        // Comes after the reason is taken, since removing the file may change errno.
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
