/*
 * Counts events in one id-to-count map per kind, held for the program's life. Count adds to a map,
 * Get and All read it through the same Table lookup, and Reset empties them.
 */
#include "Game/GameCoverage.h"

namespace {

std::map<int32_t, uint32_t>& Table(GameCoverageKind kind)
{
    static std::map<int32_t, uint32_t> tables[COVERAGE_KIND_COUNT];
    static std::map<int32_t, uint32_t> none;
    if (kind < 0 || kind >= COVERAGE_KIND_COUNT) {
        // Callers get a writable reference, so the fallback is emptied each time.
        none.clear();
        return none;
    }
    return tables[kind];
}

}  // namespace

namespace GameCoverage {

void Count(GameCoverageKind kind, int32_t id)
{
    if (kind >= 0 && kind < COVERAGE_KIND_COUNT)
        ++Table(kind)[id];
}

uint32_t Get(GameCoverageKind kind, int32_t id)
{
    const std::map<int32_t, uint32_t>& t = Table(kind);
    // A find, since operator[] would insert zero entries that All then lists.
    const auto it = t.find(id);
    return it != t.end() ? it->second : 0;
}

const std::map<int32_t, uint32_t>& All(GameCoverageKind kind) { return Table(kind); }

const char* Name(GameCoverageKind kind)
{
    // Order must follow the enum, which indexes it.
    static const char* const names[COVERAGE_KIND_COUNT] = {"ability", "tower_special", "gear", "projectile",
                                                           "building", "technique", "unit_trained", "unit"};
    return kind >= 0 && kind < COVERAGE_KIND_COUNT ? names[kind] : "";
}

void Reset()
{
    for (int32_t k = 0; k < COVERAGE_KIND_COUNT; ++k)
        Table(static_cast<GameCoverageKind>(k)).clear();
}

}  // namespace GameCoverage
