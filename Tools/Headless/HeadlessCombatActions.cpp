// The combat actions of the records file:
//   count_units PLAYER   reports on standard error how many of the player's
//                        units are alive ("player P has N living units"),
//                        so that a test of a fight can see who fell.
#include <cstdio>

#include "Game/GlobalObjects.h"
#include "Tools/Headless/HeadlessActions.h"
#include "Tools/Headless/HeadlessRecordChecks.h"
#include "UnitsAndBuildings/Unit.h"

namespace {

bool CombatActionPlayer(const std::vector<float>& v)
{
    return HeadlessIsWhole(v[0], 0.0f, 9.0f);
}

bool CombatActionPlayerExists(const std::vector<float>& v, std::string* why)
{
    return HeadlessCheckPlayer(v[0], why);
}

void CountUnits(HeadlessGame&, const std::vector<float>& v, uint32_t)
{
    const int32_t player = static_cast<int32_t>(v[0]);
    uint32_t alive = 0;
    for (Unit* u : HeadlessPlayerUnits(player))
        if (!IsObjectDead(u))
            ++alive;
    std::fprintf(stderr, "player %d has %u living units\n", player, alive);
}

const HeadlessActionSpec kCombatActions[] = {
    {"count_units", 1, 1, "takes a player 0..9", CombatActionPlayer, CombatActionPlayerExists, CountUnits},
};

}  // namespace

extern const HeadlessActionTable gHeadlessCombatActions = {kCombatActions,
                                                           sizeof kCombatActions / sizeof kCombatActions[0]};
