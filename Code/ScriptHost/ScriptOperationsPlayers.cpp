// Script operations on players (alliances, resources, computer-player
// switches, what may be made) and on the world (fog of war, sky, weather,
// effects), and the game-flow switches.
#include <cmath>

#include "AI/AIManager.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "UnitsAndBuildings/MagicAbility.h"
#include "UnitsAndBuildings/MagicAbilityManager.h"
#include "Data/DatLoader.h"
#include "Game/TurnClock.h"
#include "ScriptHost/BattleScriptImpl.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/ScriptLookups.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/NamedAbilities.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/DecalManager.h"
#include "World/EffectManager.h"
#include "World/FogOfWar.h"
#include "World/LightningManager.h"
#include "World/ObjectManager.h"
#include "World/SkyBox.h"
#include "World/Weather.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_Random.h"

namespace {

// Player numbers run 0..9. Unsigned script values are compared with this bound before they are
// cast to signed.
constexpr int32_t kPlayers = 10;
// The snapshot arrays in BattleScriptImpl are used for players 0..8. The literal 9 in the tests
// before writes to them is this same bound, and the two have to change together.
constexpr int32_t kMaskPlayers = 9;  // the neutral player 9 keeps its relations

// The range test comes first, so GetAI is not asked about a number outside 0..9.
bool HasAI(uint32_t player)
{
    return player < static_cast<uint32_t>(kPlayers) && AIManager::GetAI(static_cast<int32_t>(player)) != nullptr;
}

// Packs the alliances of one player into bits, bit n for player n: allied with 0 and 3 gives 9.
// SetMasks reads the same layout back. The shift uses 1u because n reaches 31, the sign bit of a
// signed int.
uint32_t AllyMask(const Player* p)
{
    uint32_t mask = 0;
    for (int32_t n = 0; n < 32; ++n)
        if (p->IsAllyOf(n))
            mask |= 1u << n;
    return mask;
}

// Same layout as AllyMask, built from the truces.
uint32_t CeaseFireMask(const Player* p)
{
    uint32_t mask = 0;
    for (int32_t n = 0; n < 32; ++n)
        if (p->HasTruce(n))
            mask |= 1u << n;
    return mask;
}

// Replaces the relations rather than adding to them: a zero bit clears. Whatever the player gained
// since the masks were taken is lost unless it was also written into them, which is why the
// alliance operations keep the snapshot up to date.
void SetMasks(Player* p, uint32_t allies, uint32_t ceaseFires)
{
    for (int32_t n = 0; n < 32; ++n) {
        if (allies & (1u << n))
            p->SetAlly(n);
        else
            p->ClearAlly(n);
        if (ceaseFires & (1u << n))
            p->SetTruce(n);
        else
            p->ClearTruce(n);
    }
}

bool InGame(int32_t player)
{
    return PlayerManager::IsPlayerInGame(player) != 0;
}

// Both players of an alliance operation, logged when either names nothing.
bool TwoPlayers(const char* op, uint32_t a, uint32_t b, Player*& pa)
{
    // Only the first player is resolved to an object, since the operations change the relation on
    // that side. Use pa just when the result is true: it may be null, or set although b was
    // refused.
    pa = ScriptPlayerOrLog(op, a);
    if (pa == nullptr)
        return false;
    // This also protects the callers' shifts: with b at most 9, 1u << b stays inside the 32 bits
    // of a mask.
    if (b >= static_cast<uint32_t>(kPlayers)) {
        ScriptLogIgnored(op, "player", static_cast<int32_t>(b));
        return false;
    }
    return true;
}

// Counts are unsigned in the interface; a count that reads negative as a
// signed number is a script fault, logged and ignored.
bool CountOrLog(const char* op, uint32_t count)
{
    // 0x80000000 is the first value with the sign bit set: 2147483647 passes, while 2147483648 is
    // refused and logged as -2147483648.
    if (count >= 0x80000000u) {
        ScriptLogIgnored(op, "count", static_cast<int32_t>(count));
        return false;
    }
    return true;
}

// The cosmetic scorch marks of a lightning strike come from a stream of
// their own: only machines whose player sees the point draw from it.
Z_Random sScorchRand;

}  // namespace

// --- Computer-player switches ------------------------------------------------------------

#define OT_AI_SWITCH(Name, Call, Field, Value)                                                                         \
    void BattleScriptInterface::Name(uint32_t player)                                                                  \
    {                                                                                                                  \
        if (!HasAI(player))                                                                                            \
            return;                                                                                                    \
        AIManager::Call(static_cast<int32_t>(player));                                                                 \
        if (m_pImpl != nullptr && player < 9)                                                                          \
            m_pImpl->Field[player] = Value;                                                                            \
    }
// Each use defines one method, which does nothing for a player without a computer player. It
// passes the switch to AIManager and records it in the snapshot for players 0..8. A switch made
// while neutrality is in force therefore acts at once and is also what RestoreAlliances later puts
// back.
OT_AI_SWITCH(EnableAIBuilding, EnableAIBuilding, m_AIBuilding, 1)
OT_AI_SWITCH(DisableAIBuilding, DisableAIBuilding, m_AIBuilding, 0)
OT_AI_SWITCH(EnableAITraining, EnableAITraining, m_AITraining, 1)
OT_AI_SWITCH(DisableAITraining, DisableAITraining, m_AITraining, 0)
OT_AI_SWITCH(EnableAIHarvesting, EnableAIHarvesting, m_AIHarvesting, 1)
OT_AI_SWITCH(DisableAIHarvesting, DisableAIHarvesting, m_AIHarvesting, 0)
OT_AI_SWITCH(EnableAIFighting, EnableAIFighting, m_AIFighting, 1)
OT_AI_SWITCH(DisableAIFighting, DisableAIFighting, m_AIFighting, 0)
#undef OT_AI_SWITCH

void BattleScriptInterface::EnableAIPeasantFighting(uint32_t player, int32_t value)
{
    if (!HasAI(player))
        return;
    // The value is passed on and stored as given. RestoreAlliances reduces it to 0 or 1 when it
    // calls this method again.
    AIManager::SetAIPeasantFighting(static_cast<int32_t>(player), value);
    if (m_pImpl != nullptr && player < 9)
        m_pImpl->m_AIPeasantFighting[player] = value;
}

// Answers 0 both when building is switched off and when the player has no computer player. The
// four queries below do the same.
int32_t BattleScriptInterface::IsAIBuildingEnabled(uint32_t player)
{
    return HasAI(player) ? AIManager::IsAIBuildingEnabled(static_cast<int32_t>(player)) : 0;
}
int32_t BattleScriptInterface::IsAITrainingEnabled(uint32_t player)
{
    return HasAI(player) ? AIManager::IsAITrainingEnabled(static_cast<int32_t>(player)) : 0;
}
int32_t BattleScriptInterface::IsAIHarvestingEnabled(uint32_t player)
{
    return HasAI(player) ? AIManager::IsAIHarvestingEnabled(static_cast<int32_t>(player)) : 0;
}
int32_t BattleScriptInterface::IsAIFightingEnabled(uint32_t player)
{
    return HasAI(player) ? AIManager::IsAIFightingEnabled(static_cast<int32_t>(player)) : 0;
}
int32_t BattleScriptInterface::IsAIPeasantFightingEnabled(uint32_t player)
{
    return HasAI(player) ? AIManager::IsAIPeasantFightingEnabled(static_cast<int32_t>(player)) : 0;
}

void BattleScriptInterface::LimitAIBuildings(uint32_t player, uint32_t kind, uint32_t count)
{
    // The player is tested first and a failure ends the test, so one call logs one fault at most,
    // even if the count is bad too.
    if (ScriptPlayerOrLog("LimitAIBuildings", player) == nullptr || !CountOrLog("LimitAIBuildings", count))
        return;
    // Building kinds run 0..83 in this code. EnableBuildingType and EnableBuildingTypeTraining
    // repeat the same bound.
    if (kind >= 84) {
        ScriptLogIgnored("LimitAIBuildings", "kind", kind);
        return;
    }
    BuildingManager::SetAIBuildingLimit(static_cast<int32_t>(player), static_cast<int32_t>(kind),
                                        static_cast<int32_t>(count));
}

void BattleScriptInterface::ResetAIBuildingsDefault(uint32_t player)
{
    if (ScriptPlayerOrLog("ResetAIBuildingsDefault", player) != nullptr)
        BuildingManager::ResetAIBuildingLimits(static_cast<int32_t>(player));
}

// --- Alliances -----------------------------------------------------------------------------

void BattleScriptInterface::SetAllianceOn(uint32_t a, uint32_t b)
{
    Player* pa;
    if (!TwoPlayers("SetAllianceOn", a, b, pa))
        return;
    // Changes only what a holds towards b. For an alliance on both sides a script calls this twice
    // with the players swapped.
    pa->SetAlly(static_cast<int32_t>(b));
    // Keeps the snapshot in step, so an alliance made while MakeEveryoneNeutral is in force
    // survives RestoreAlliances. With a at 2 and b at 5, bit 5 (value 32) is set in entry 2.
    if (m_pImpl != nullptr && a < 9)
        m_pImpl->m_AllianceSnapshot[a] |= 1u << b;
}

void BattleScriptInterface::SetAllianceOff(uint32_t a, uint32_t b)
{
    Player* pa;
    if (!TwoPlayers("SetAllianceOff", a, b, pa))
        return;
    pa->ClearAlly(static_cast<int32_t>(b));
    // Ending the alliance also ends the truce a holds with b, so the player does not stay at peace
    // through the other relation.
    pa->ClearTruce(static_cast<int32_t>(b));
    if (m_pImpl != nullptr && a < 9)
        m_pImpl->m_AllianceSnapshot[a] &= ~(1u << b);
}

void BattleScriptInterface::SetCeaseFireOn(uint32_t a, uint32_t b)
{
    Player* pa;
    if (!TwoPlayers("SetCeaseFireOn", a, b, pa))
        return;
    pa->SetTruce(static_cast<int32_t>(b));
    if (m_pImpl != nullptr && a < 9)
        m_pImpl->m_CeaseFireSnapshot[a] |= 1u << b;
}

void BattleScriptInterface::SetCeaseFireOff(uint32_t a, uint32_t b)
{
    Player* pa;
    if (!TwoPlayers("SetCeaseFireOff", a, b, pa))
        return;
    // Touches the truce alone. An alliance between the two stays as it is.
    pa->ClearTruce(static_cast<int32_t>(b));
    if (m_pImpl != nullptr && a < 9)
        m_pImpl->m_CeaseFireSnapshot[a] &= ~(1u << b);
}

// Works in two passes: the first saves relations and computer-player switches of players 0..8, the
// second switches the computer players off and allies everyone in the game. RestoreAlliances
// undoes it from the saved values.
void BattleScriptInterface::MakeEveryoneNeutral()
{
    if (m_pImpl == nullptr || !PlayerManager::IsCreated())
        return;
    BattleScriptImpl& impl = *m_pImpl;
    impl.m_NeutralInForce = 1;
    // Fights and orders are dropped for good: RestoreAlliances brings back relations and switches
    // but not these.
    DisengageAllUnits();
    ClearAllUnitOrders();
    // This loop has to finish before the next one starts changing relations. Merged into one, a
    // later player's snapshot could be read after the changes had begun.
    for (int32_t i = 0; i < kMaskPlayers; ++i) {
        impl.m_AllianceSnapshot[i] = 0;
        impl.m_CeaseFireSnapshot[i] = 0;
        // Defaults for players who are not in the game or have no computer player. They are
        // overwritten below where there is something to read.
        impl.m_AIBuilding[i] = impl.m_AIFighting[i] = impl.m_AITraining[i] = impl.m_AIHarvesting[i] = 1;
        impl.m_AIPeasantFighting[i] = 1;
        if (!InGame(i))
            continue;
        if (HasAI(static_cast<uint32_t>(i))) {
            impl.m_AIBuilding[i] = AIManager::IsAIBuildingEnabled(i);
            impl.m_AIFighting[i] = AIManager::IsAIFightingEnabled(i);
            impl.m_AITraining[i] = AIManager::IsAITrainingEnabled(i);
            impl.m_AIHarvesting[i] = AIManager::IsAIHarvestingEnabled(i);
            impl.m_AIPeasantFighting[i] = AIManager::IsAIPeasantFightingEnabled(i);
        }
        const Player* p = PlayerManager::GetPlayer(i);
        // The masks take in all 32 bits, so the relation with player 9 is saved too, although the
        // second pass leaves it alone.
        impl.m_AllianceSnapshot[i] = AllyMask(p);
        impl.m_CeaseFireSnapshot[i] = CeaseFireMask(p);
    }
    for (int32_t j = 0; j < kMaskPlayers; ++j) {
        if (!InGame(j))
            continue;
        if (HasAI(static_cast<uint32_t>(j))) {
            // Calls AIManager directly on purpose. The script methods of the same names also write
            // the snapshot, and would replace the values just saved with 0.
            AIManager::DisableAIBuilding(j);
            AIManager::DisableAIFighting(j);
            AIManager::DisableAITraining(j);
            AIManager::DisableAIHarvesting(j);
            AIManager::SetAIPeasantFighting(j, 0);
        }
        Player* p = PlayerManager::GetPlayer(j);
        // Skips the player itself. As j runs over the same players, each pair is set from both
        // sides: three players in the game give six settings.
        for (int32_t k = 0; k < kMaskPlayers; ++k)
            if (k != j && InGame(k)) {
                p->SetAlly(k);
                p->SetTruce(k);
            }
    }
}

// Does nothing unless MakeEveryoneNeutral has run since the last restore, so an extra call can't
// write old masks over the current relations.
void BattleScriptInterface::RestoreAlliances()
{
    if (m_pImpl == nullptr || !m_pImpl->m_NeutralInForce || !PlayerManager::IsCreated())
        return;
    BattleScriptImpl& impl = *m_pImpl;
    for (int32_t i = 0; i < kMaskPlayers; ++i) {
        if (!InGame(i))
            continue;
        const uint32_t u = static_cast<uint32_t>(i);
        if (HasAI(u)) {
            // The script methods are fine here, unlike in MakeEveryoneNeutral: they write back
            // into the snapshot the same value that was just read from it.
            impl.m_AIBuilding[i] ? EnableAIBuilding(u) : DisableAIBuilding(u);
            impl.m_AIFighting[i] ? EnableAIFighting(u) : DisableAIFighting(u);
            impl.m_AITraining[i] ? EnableAITraining(u) : DisableAITraining(u);
            impl.m_AIHarvesting[i] ? EnableAIHarvesting(u) : DisableAIHarvesting(u);
            EnableAIPeasantFighting(u, impl.m_AIPeasantFighting[i] ? 1 : 0);
        }
        // Sets both relations to exactly what the snapshot holds, which includes script changes
        // made in the meantime. Alliances and truces added just for the neutral period are cleared
        // because their bits are zero.
        SetMasks(PlayerManager::GetPlayer(i), impl.m_AllianceSnapshot[i], impl.m_CeaseFireSnapshot[i]);
    }
    // Reset after the last player is restored. From here on further calls return at the top.
    impl.m_NeutralInForce = 0;
}

int32_t BattleScriptInterface::IsNeutralInForce() const
{
    return m_pImpl != nullptr ? m_pImpl->m_NeutralInForce : 0;
}

// Hands all units and then all buildings of one player to the other. Both numbers must name a
// player; the second is not looked up, and so not logged, if the first fails.
void BattleScriptInterface::ConvertPlayer(uint32_t from, uint32_t to)
{
    if (ScriptPlayerOrLog("ConvertPlayer", from) == nullptr || ScriptPlayerOrLog("ConvertPlayer", to) == nullptr)
        return;
    const int32_t f = static_cast<int32_t>(from), t = static_cast<int32_t>(to);
    // Each change moves the unit to the other player's list: take the head
    // again until the first player has none left that is still its own.
    for (uint32_t guard = UnitManager::GetPlayerUnitCount(f) + 1; guard > 0; --guard) {
        // The guard is the unit count plus one, taken before the first change. With three units
        // the fourth round finds an empty list and breaks. If a change did not take a unit off the
        // list, the guard would still end the loop.
        Unit* u = UnitManager::GetPlayerListHead(f);
        if (u == nullptr)
            break;
        // Passes the unit's present kind, so only the owner changes.
        u->ChangeType(u->GetKindId(), t);
    }
    for (uint32_t guard = BuildingManager::GetPlayerBuildingCount(f) + 1; guard > 0; --guard) {
        // Index 0 each time for the same reason as the list head above: counting the index up
        // would skip buildings as the list shrinks.
        Building* b = BuildingManager::GetPlayerBuilding(f, 0);
        if (b == nullptr)
            break;
        b->SetOwner(t);
    }
    // Both players are marked, for units and buildings alike: one loses the sight of what was
    // moved and the other gains it.
    FogOfWar::MarkBuildingSightDirty(f);
    FogOfWar::MarkBuildingSightDirty(t);
    FogOfWar::MarkUnitSightDirty(f);
    FogOfWar::MarkUnitSightDirty(t);
}

void BattleScriptInterface::KillAllUnitsForPlayer(uint32_t player)
{
    if (ScriptPlayerOrLog("KillAllUnitsForPlayer", player) == nullptr)
        return;
    const int32_t p = static_cast<int32_t>(player);
    uint32_t cursor = 0;
    // The cursor carries the position between the two calls, so it has to be the same variable
    // throughout the walk. The units are given a death time here, while KillPlayer calls Destroy
    // on buildings.
    for (Unit* u = UnitManager::FirstPlayerUnit(p, &cursor); u != nullptr; u = UnitManager::NextPlayerUnit(p, &cursor))
        u->SetDeathTime(1);
}

// Checks the player itself although the two methods called at the end check again. Without the
// early return a bad number would be logged three times.
void BattleScriptInterface::KillPlayer(uint32_t player)
{
    if (ScriptPlayerOrLog("KillPlayer", player) == nullptr)
        return;
    const int32_t p = static_cast<int32_t>(player);
    const uint32_t n = BuildingManager::GetPlayerBuildingCount(p);
    for (uint32_t i = 0; i < n; ++i)
        if (Building* b = BuildingManager::GetPlayerBuilding(p, i))
            b->Destroy();
    KillAllUnitsForPlayer(player);
    SetPlayerDead(player, 1);
}

void BattleScriptInterface::SetPlayerDead(uint32_t player, int32_t dead)
{
    // Being dead is kept as the observer flag. Any nonzero value is stored as 1, and 0 takes the
    // flag off again, but brings back nothing that was destroyed.
    if (Player* p = ScriptPlayerOrLog("SetPlayerDead", player))
        p->SetObserver(dead != 0 ? 1 : 0);
}

void BattleScriptInterface::SetPlayerTechLevel(uint32_t player, uint32_t level)
{
    if (Player* p = ScriptPlayerOrLog("SetPlayerTechLevel", player))
        p->SetTechLevel(static_cast<int32_t>(level));
}

void BattleScriptInterface::SetMaxUnits(uint32_t player, uint32_t count)
{
    if (Player* p = ScriptPlayerOrLog("SetMaxUnits", player))
        p->SetMaxUnits(count);
}

// --- Score and resources ------------------------------------------------------------------

void BattleScriptInterface::EnableYinYang(int32_t on)
{
    PlayerManager::SetYinYangEnabled(on);
}

// Not tied to the Yin and Yang switch, unlike AddToYinPoints, which drops its points while the
// switch is off.
void BattleScriptInterface::AddYinToScore(uint32_t player, float amount)
{
    if (Player* p = ScriptPlayerOrLog("AddYinToScore", player))
        p->AddYinToScore(amount);
}

void BattleScriptInterface::AddYangToScore(uint32_t player, float amount)
{
    if (Player* p = ScriptPlayerOrLog("AddYangToScore", player))
        p->AddYangToScore(amount);
}

void BattleScriptInterface::AddToYinPoints(uint32_t player, uint32_t points)
{
    Player* p = ScriptPlayerOrLog("AddToYinPoints", player);
    // The count is tested before the switch, so a negative count is logged even while Yin and Yang
    // are off. A good count is then dropped without a message.
    if (p != nullptr && CountOrLog("AddToYinPoints", points) && PlayerManager::IsYinYangEnabled())
        p->AddToYinPoints(points);
}

void BattleScriptInterface::AddToYangPoints(uint32_t player, uint32_t points)
{
    Player* p = ScriptPlayerOrLog("AddToYangPoints", player);
    if (p != nullptr && CountOrLog("AddToYangPoints", points) && PlayerManager::IsYinYangEnabled())
        p->AddToYangPoints(points);
}

// Returns 0 when the player is not found, which looks the same as having no rice, and logs nothing
// here. ResourceGetRice goes through the lookup that logs instead.
uint32_t BattleScriptInterface::GetPlayerRice(uint32_t player)
{
    const Player* p = ScriptFindPlayerInGame(player);
    return p != nullptr ? p->GetRice() : 0u;
}

uint32_t BattleScriptInterface::GetPlayerWater(uint32_t player)
{
    const Player* p = ScriptFindPlayerInGame(player);
    return p != nullptr ? p->GetWater() : 0u;
}

uint32_t BattleScriptInterface::GetPlayerNumUnitsKilled(uint32_t player)
{
    // Tests that the player manager exists before asking for the score, so a script that asks too
    // early gets 0.
    if (player >= static_cast<uint32_t>(kPlayers) || !PlayerManager::IsCreated())
        return 0;
    return static_cast<uint32_t>(PlayerManager::GetScore(static_cast<int32_t>(player), SCORE_UNITS_KILLED));
}

void BattleScriptInterface::ResourceSetRice(uint32_t player, uint32_t amount)
{
    Player* p = ScriptPlayerOrLog("ResourceSetRice", player);
    // An amount over the limit is cut to it and not refused: with a limit of 2000, a request for
    // 3000 stores 2000. A negative amount is logged and leaves the stock as it was.
    if (p != nullptr && CountOrLog("ResourceSetRice", amount))
        p->SetRice(amount < p->GetRiceLimit() ? amount : p->GetRiceLimit());
}

void BattleScriptInterface::ResourceSetWater(uint32_t player, uint32_t amount)
{
    Player* p = ScriptPlayerOrLog("ResourceSetWater", player);
    if (p != nullptr && CountOrLog("ResourceSetWater", amount))
        p->SetWater(amount < p->GetWaterLimit() ? amount : p->GetWaterLimit());
}

void BattleScriptInterface::ResourceGetRice(uint32_t player, uint32_t& amount)
{
    // If the player is refused, amount keeps whatever the caller had in it.
    if (const Player* p = ScriptPlayerOrLog("ResourceGetRice", player))
        amount = p->GetRice();
}

void BattleScriptInterface::ResourceGetWater(uint32_t player, uint32_t& amount)
{
    if (const Player* p = ScriptPlayerOrLog("ResourceGetWater", player))
        amount = p->GetWater();
}

void BattleScriptInterface::ResourceAddRice(uint32_t player, uint32_t amount)
{
    Player* p = ScriptPlayerOrLog("ResourceAddRice", player);
    // No limit is applied here, unlike in ResourceSetRice; the amount goes to AddRice as given. A
    // script can't use this to take rice away, because a negative count is refused.
    if (p != nullptr && CountOrLog("ResourceAddRice", amount))
        p->AddRice(amount, 0);
}

void BattleScriptInterface::ResourceAddWater(uint32_t player, uint32_t amount)
{
    Player* p = ScriptPlayerOrLog("ResourceAddWater", player);
    if (p != nullptr && CountOrLog("ResourceAddWater", amount))
        p->AddWater(amount, 0);
}

// --- What may be made -------------------------------------------------------------------------

void BattleScriptInterface::EnablePeasantCreation(int32_t player)
{
    // Only numbers that are too high are refused. A negative player is valid and means all
    // players.
    if (player >= kPlayers) {
        ScriptLogIgnored("EnablePeasantCreation", "player", player);
        return;
    }
    // The start and end of the loop both depend on the sign: -1 runs over 0..9, while 3 runs from
    // 3 to below 4, a single round.
    for (int32_t p = player < 0 ? 0 : player; p < (player < 0 ? kPlayers : player + 1); ++p)
        PeasantManager::EnablePeasantCreation(p);
}

void BattleScriptInterface::DisablePeasantCreation(int32_t player)
{
    if (player >= kPlayers) {
        ScriptLogIgnored("DisablePeasantCreation", "player", player);
        return;
    }
    // Same choice of players as in EnablePeasantCreation; the two must agree so that a call with
    // -1 can be undone by the other.
    for (int32_t p = player < 0 ? 0 : player; p < (player < 0 ? kPlayers : player + 1); ++p)
        PeasantManager::DisablePeasantCreation(p);
}

void BattleScriptInterface::EnableRiceGrowth(int32_t on)
{
    ObjectManager::SetGrowthEnabled(on);
}

void BattleScriptInterface::EnableBuildingType(int32_t kind, int32_t allowed)
{
    // The kind is signed here, so both ends need a test. EnableBuildingTypeTraining takes it
    // unsigned and gets by with one.
    if (kind < 0 || kind >= 84) {
        ScriptLogIgnored("EnableBuildingType", "kind", kind);
        return;
    }
    // BuildingManager keeps a mark for disabled kinds, so the sense is turned round: allowing a
    // kind clears the mark.
    if (allowed)
        BuildingManager::ClearKindDisabled(kind);
    else
        BuildingManager::SetKindDisabled(kind);
}

void BattleScriptInterface::EnableBuildingTypeTraining(uint32_t kind, int32_t allowed)
{
    if (kind >= 84) {
        ScriptLogIgnored("EnableBuildingTypeTraining", "kind", kind);
        return;
    }
    BuildingManager::SetKindCanTrain(static_cast<int32_t>(kind), allowed);
}

void BattleScriptInterface::GainTechnique(uint32_t player, uint32_t technique)
{
    Player* p = ScriptPlayerOrLog("GainTechnique", player);
    if (p == nullptr)
        return;
    // The technique number is looked up in the data table, and one without a row is logged and
    // ignored before the player is touched.
    const auto* row =
        static_cast<const DatTechniquesRow*>(gDatLoader.FindRow(DAT_Techniques, static_cast<int32_t>(technique)));
    if (row == nullptr) {
        ScriptLogIgnored("GainTechnique", "technique", technique);
        return;
    }
    // The units are told just when LearnTechnique reports success, so a technique the player did
    // not take on causes no notice.
    if (p->LearnTechnique(row))
        UnitManager::NotifyTechniqueLearned(static_cast<int32_t>(player), static_cast<int32_t>(technique));
}

void BattleScriptInterface::ActivateHero(uint32_t player, uint32_t kind)
{
    // The player is checked here, but the kind is handed to KeepManager as it comes. The same goes
    // for the next two methods.
    if (ScriptPlayerOrLog("ActivateHero", player) != nullptr)
        KeepManager::ActivateHero(static_cast<int32_t>(player), static_cast<int32_t>(kind));
}

void BattleScriptInterface::DeactivateHero(uint32_t player, uint32_t kind)
{
    if (ScriptPlayerOrLog("DeactivateHero", player) != nullptr)
        KeepManager::DeactivateHero(static_cast<int32_t>(player), static_cast<int32_t>(kind));
}

void BattleScriptInterface::SetHeroAsAlreadyActive(uint32_t player, uint32_t kind)
{
    if (ScriptPlayerOrLog("SetHeroAsAlreadyActive", player) != nullptr)
        KeepManager::SetHeroAsAlreadyActive(static_cast<int32_t>(player), static_cast<int32_t>(kind));
}

void BattleScriptInterface::SetMonkNinja(uint32_t player, int32_t value)
{
    if (ScriptPlayerOrLog("SetMonkNinja", player) != nullptr)
        KeepManager::SetMonkNinja(static_cast<int32_t>(player), value);
}

void BattleScriptInterface::SetMonkNinjaActive(uint32_t player, int32_t value)
{
    if (ScriptPlayerOrLog("SetMonkNinjaActive", player) != nullptr)
        KeepManager::SetMonkNinjaActive(static_cast<int32_t>(player), value);
}

// --- Fog of war and sky -------------------------------------------------------------------------

void BattleScriptInterface::EnableFogOfWar()
{
    FogOfWar::SetEnabled(1);
}

void BattleScriptInterface::DisableFogOfWar()
{
    FogOfWar::SetEnabled(0);
}

void BattleScriptInterface::LockFogOfWarData()
{
    FogOfWar::SetLocked(1);
}

void BattleScriptInterface::UnlockFogOfWarData()
{
    FogOfWar::SetLocked(0);
}

void BattleScriptInterface::ShareLOS(uint32_t a, uint32_t b, int32_t share)
{
    Player* pa;
    if (!TwoPlayers("ShareLOS", a, b, pa))
        return;
    // The script's switch is reduced to the two fixed settings, always or never. TwoPlayers serves
    // as the check here and the player object it returns is not needed.
    FogOfWar::SetVisionShare(static_cast<int32_t>(a), static_cast<int32_t>(b),
                             share ? FogOfWar::kShareAlways : FogOfWar::kShareNever);
}

void BattleScriptInterface::EnableSky()
{
    SkyBox::SetEnabled(1);
}

void BattleScriptInterface::DisableSky()
{
    SkyBox::SetEnabled(0);
}

void BattleScriptInterface::SetSkyTexture(const Z_String& name)
{
    SkyBox::LoadTexture(name);
}

void BattleScriptInterface::SetSkyColor(float red, float green, float blue)
{
    SkyBox::SetColor(Z_Color(red, green, blue, 1.0f));
}

// --- Weather -------------------------------------------------------------------------------------

void BattleScriptInterface::WeatherSetHumidity(uint32_t humidity)
{
    Weather::SetHumidity(static_cast<float>(humidity));
}

void BattleScriptInterface::WeatherGetHumidity(uint32_t& humidity)
{
    // Reads the actual humidity, not the desired value a script may have set, and cuts off the
    // fraction: 59.9 is reported as 59.
    humidity = static_cast<uint32_t>(Weather::GetActualHumidity());
}

void BattleScriptInterface::WeatherSetMinHumidity(uint32_t humidity)
{
    Weather::SetMinHumidity(humidity);
}

void BattleScriptInterface::WeatherSetMaxHumidity(uint32_t humidity)
{
    Weather::SetMaxHumidity(humidity);
}

// The time is cut to whole seconds before it becomes milliseconds: 2.9 gives 2000 and 0.5 gives 0.
// From 4000000 seconds on it is held at 4000000000 ms, which still fits 32 bits where a larger
// product could wrap. An infinite time counts as no wait.
void BattleScriptInterface::WeatherSetDesiredHumidity(uint32_t humidity, float seconds)
{
    // Whole seconds; a negative or not-a-number time is no wait.
    const uint32_t ms = std::isfinite(seconds) && seconds >= 1.0f
                            ? (seconds < 4000000.0f ? static_cast<uint32_t>(seconds) * 1000u : 4000000000u)
                            : 0u;
    Weather::SetDesiredHumidityOver(static_cast<float>(humidity), ms);
}

void BattleScriptInterface::WeatherFlashLightning()
{
    Weather::FlashLightning(0, nullptr);
}

// Shows a bolt, creates the storm strike ability at the same point, leaves a scorch mark if the
// local player sees it, and flashes the sky. If the ability can't be created, the rest still
// happens.
void BattleScriptInterface::WeatherLightningStrike(float x, float y)
{
    const float z = ScriptGroundHeight(x, y);
    const Z_Vector ground(x, y, z);
    // The bolt runs from 30 units above the ground straight down to the point.
    LightningManager::CreateBolt(Z_Vector(x, y, z + 30.0f), ground, 500, 278, 278, 410);
    // Created for player 9, the neutral player, so the strike belongs to none of the players 0..8.
    if (MagicAbility* strike = MagicAbilityManager::CreateAbility(ABILITY_STORM_STRIKE, 9, ground, -1)) {
        strike->SetActive(1);
        // Given back once it has been activated; the pointer is not to be used after this.
        MagicAbilityManager::ReleaseAbility(strike);
    }
    // The decal number is 3, 4 or 5. The test depends on the local player, so machines differ in
    // how often they draw. From a shared random stream that would put the machines out of step,
    // hence sScorchRand.
    if (PlayerManager::IsCreated() && FogOfWar::IsPointVisible(PlayerManager::GetLocalPlayer(), x, y))
        DecalManager::SpawnDecalOnGround(3 + static_cast<int32_t>(sScorchRand.Next() % 3u), x, y);
    Weather::FlashLightning(1, &ground);
}

// --- Effects ---------------------------------------------------------------------------------------

void BattleScriptInterface::EffectPlay(uint32_t kind, uint32_t& effect)
{
    // A kind has to fit 16 bits: 65535 is the last one tried. A manager that is not initialised
    // gives the same result as a bad kind, an effect of null and a log entry.
    Effect* e = EffectManager::IsInitialised() && kind < 0x10000u
                    ? EffectManager::SpawnEffect(static_cast<int32_t>(kind), nullptr)
                    : nullptr;
    // Written in both cases, so after a failure the script holds NO_OBJECT_ID and not an older
    // handle.
    effect = e != nullptr ? e->GetHandle() : NO_OBJECT_ID;
    if (e == nullptr)
        ScriptLogIgnored("EffectPlay", "kind", kind);
}

void BattleScriptInterface::EffectSetPositionVector(uint32_t effect, uint32_t vector)
{
    Effect* e = ScriptEffectOrLog("EffectSetPositionVector", effect);
    if (e == nullptr)
        return;
    // The index must be tested first: x, y and z below start without a value and are filled by
    // GetVector.
    if (vector >= GetVectorCount()) {
        ScriptLogIgnored("EffectSetPositionVector", "vector", vector);
        return;
    }
    float x, y, z;
    GetVector(vector, x, y, z);
    e->SetPositionXYZ(x, y, z);
}

void BattleScriptInterface::EffectSetPositionWaypoint(uint32_t effect, uint32_t waypoint)
{
    Effect* e = ScriptEffectOrLog("EffectSetPositionWaypoint", effect);
    if (e == nullptr)
        return;
    if (waypoint >= GetWaypointCount()) {
        ScriptLogIgnored("EffectSetPositionWaypoint", "waypoint", waypoint);
        return;
    }
    float x, y;
    GetWaypoint(waypoint, x, y);
    // A waypoint has just x and y, so the height comes from the ground at that point.
    // EffectSetPositionVector takes the height from the vector.
    e->SetPositionXYZ(x, y, ScriptGroundHeight(x, y));
}

void BattleScriptInterface::EffectSetRotation(uint32_t effect, float degrees)
{
    if (Effect* e = ScriptEffectOrLog("EffectSetRotation", effect)) {
        Z_Quaternion q;
        // A turn about the vertical z axis. The factor is pi / 180, so 90 degrees become about
        // 1.5708 radians.
        q.SetAxisAngle(0.0f, 0.0f, 1.0f, degrees * 0.017453292f);
        e->SetOrientation(q);
    }
}

void BattleScriptInterface::EffectFollowUnit(uint32_t effect, uint32_t unit)
{
    Effect* e = ScriptEffectOrLog("EffectFollowUnit", effect);
    // Both lookups run before either result is tested, so a call with a bad effect and a bad unit
    // logs both.
    const Unit* u = ScriptUnitOrLog("EffectFollowUnit", unit);
    if (e != nullptr && u != nullptr)
        e->AttachToUnit(u);
}

void BattleScriptInterface::EffectMove(uint32_t effect, uint32_t from, uint32_t to, float seconds)
{
    Effect* e = ScriptEffectOrLog("EffectMove", effect);
    if (e == nullptr)
        return;
    if (from >= GetVectorCount() || to >= GetVectorCount()) {
        // One message per call: from is reported if it is out of range, even when to is as well,
        // and otherwise to.
        ScriptLogIgnored("EffectMove", "vector", from >= GetVectorCount() ? from : to);
        return;
    }
    float ax, ay, az, bx, by, bz;
    GetVector(from, ax, ay, az);
    GetVector(to, bx, by, bz);
    e->StartMove(Z_Vector(ax, ay, az), Z_Vector(bx, by, bz), ScriptSecondsToMilliseconds(seconds));
}

void BattleScriptInterface::EffectKillEffect(uint32_t effect)
{
    if (Effect* e = ScriptEffectOrLog("EffectKillEffect", effect))
        e->Kill();
}

// --- Game flow -------------------------------------------------------------------------------------

void BattleScriptInterface::EndGame()
{
    // The end is set four turns past the current one and does not take effect within this call: on
    // turn 100 the end turn is 104.
    GameTurnClock().SetEndTurn(GameTurnClock().GetGameTurn() + 4);
}

void BattleScriptInterface::EnableCheckForEndGame(int32_t on)
{
    GameTurnClock().SetCheckForEndGame(on);
}

// Has the same effect as EnableCheckForEndGame with 0.
void BattleScriptInterface::DisableCheckForEndGame()
{
    GameTurnClock().SetCheckForEndGame(0);
}

void BattleScriptInterface::EnableInterface()
{
    SetInterfaceEnabled(1);
}

void BattleScriptInterface::DisableInterface()
{
    SetInterfaceEnabled(0);
}

// The fade is started at the present game time, with its length turned from seconds into
// milliseconds. The overload below does the same with a ready-made colour.
void BattleScriptInterface::FadeScreen(float red, float green, float blue, float alpha, float seconds)
{
    Weather::StartFade(red, green, blue, alpha, ScriptSecondsToMilliseconds(seconds), gGameClock.GetGameTime());
}

void BattleScriptInterface::FadeScreen(const Z_Color& colour, float seconds)
{
    Weather::StartFadeColor(colour, ScriptSecondsToMilliseconds(seconds), gGameClock.GetGameTime());
}
