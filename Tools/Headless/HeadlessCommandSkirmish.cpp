/*
 * Starts a two-player game with a fixed seed, runs one turn, then ends the alliance and places
 * both armies and a boulder directly through the managers. The first turn therefore passes before
 * any of these pieces exist.
 */
#include "Tools/Headless/HeadlessCommandSkirmish.h"

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/Headless/HeadlessGame.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/ObjectManager.h"
#include "World/WorldObject.h"
#include "z_standard/Z_Matrix.h"

namespace {

void MakeSkirmishSide(int32_t player, float x0)
{
    // Units stand 2 apart from x0: with x0 = 12 they take x = 12 to 22 on the row y = 20.
    const int32_t kinds[] = {10, 10, 11, 5, 5, 13};
    for (int32_t i = 0; i < 6; ++i)
        UnitManager::CreateUnit(kinds[i], player, Z_Vector(x0 + 2.0f * static_cast<float>(i), 20.0f, 0.0f), 0.0f);
    // Each pair is a kind and whether it starts complete; spacing is 8, so x0 = 12 gives x = 12,
    // 20, 28 and 36.
    const int32_t buildings[][2] = {{6, 1}, {13, 1}, {10, 1}, {6, 0}};
    for (int32_t i = 0; i < 4; ++i) {
        Building* b = BuildingManager::CreateBuilding(buildings[i][0], player, -1, buildings[i][1]);
        if (b == nullptr)
            continue;
        // Health is set after placing, and only for complete buildings; the last entry stays a
        // site.
        BuildingManager::PlaceBuilding(b, Z_Vector(x0 + 8.0f * static_cast<float>(i), 30.0f, 0.0f), 0.0f);
        if (buildings[i][1])
            b->SetHealthPct(100 << 16);
    }
}

}  // namespace

bool StartHeadlessCommandSkirmish(HeadlessGame& game, const std::string& gameFolder, std::string* error)
{
    HeadlessOptions o;
    o.levelPath = gameFolder + "/Levels/Test Crossing (4).kdk";
    o.dataPath = gameFolder + "/Orvane Tessel.Dat";
    o.players = 2;
    o.seed = 40;
    if (!game.Start(o, {}, error))
        return false;
    HeadlessTurnReport report;
    if (!game.RunTurn(&report)) {
        if (error)
            *error = "the first turn did not run";
        return false;
    }
    // Each player keeps its own ally state, so both sides must be cleared.
    PlayerManager::GetPlayer(0)->ClearAlly(1);
    PlayerManager::GetPlayer(1)->ClearAlly(0);
    MakeSkirmishSide(0, 12.0f);
    MakeSkirmishSide(1, 76.0f);
    ObjectManager::CreateObject(WORLD_KIND_BOULDER, -1, Z_Matrix(Z_Vector(40.0f, 16.0f, 0.0f), Z_Quaternion()), -1);
    return true;
}
