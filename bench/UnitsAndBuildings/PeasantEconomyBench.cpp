// Game turns of eight players' economies on the eight-start level: each
// player has three huts, two wells and twelve rice paddies at its start and 50
// peasants: 12 gathering rice (one a paddy), 26 fetching water and 12
// watering the paddies (400 peasants at work). All eight play as people, so
// that their peasants loop as a person's do. Times one whole game turn of the harness
// after a minute of warm-up, so that every peasant is in its work cycle.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/Headless/HeadlessGame.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/ObjectManager.h"
#include "World/WorldObject.h"

namespace {

const float kStarts[8][2] = {{160, 24}, {256, 64}, {296, 160}, {256, 256}, {160, 296}, {64, 256}, {24, 160}, {64, 64}};

bool SetUpEconomy(HeadlessGame& game)
{
    HeadlessOptions o;
    o.seed = 7;
    o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
    o.levelPath = OT_GAME_DIR "/Levels/Center Ring (8).kdk";
    o.players = 8;
    // The economies grow side by side, without a war.
    o.keepTruce = true;
    std::string error;
    if (!game.Start(o, {}, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    HeadlessTurnReport report;
    if (!game.RunTurn(&report))
        return false;
    for (int32_t p = 0; p < 8; ++p) {
        Player* player = PlayerManager::GetPlayer(p);
        if (player != nullptr)
            player->m_Computer = 0;
        const PeasantClanKinds* kinds = player != nullptr ? GetPeasantClanKinds(player->GetClan()) : nullptr;
        if (kinds == nullptr)
            return false;
        // Towards the middle of the map from the start.
        const float sx = kStarts[p][0], sy = kStarts[p][1];
        const float dx = sx < 150 ? 1.0f : (sx > 170 ? -1.0f : 0.0f), dy = sy < 150 ? 1.0f : (sy > 170 ? -1.0f : 0.0f);
        // Three huts across the start and two wells beside them: a village
        // of fifty needs room at its doors.
        const float ax = dy != 0.0f ? 1.0f : 0.0f, ay = dy != 0.0f ? 0.0f : 1.0f;  // across the way in
        for (int32_t h = -1; h <= 1; ++h) {
            Building* hut = BuildingManager::CreateBuilding(kinds->hut, p, -1, 1);
            if (hut == nullptr)
                return false;
            BuildingManager::PlaceBuilding(hut, Z_Vector(sx + ax * 9.0f * h, sy + ay * 9.0f * h, 0.0f), 0.0f);
        }
        for (int32_t w = -1; w <= 1; w += 2) {
            Building* well = BuildingManager::CreateBuilding(kinds->well, p, -1, 1);
            if (well == nullptr)
                return false;
            BuildingManager::PlaceBuilding(
                well, Z_Vector(sx + ax * 16.0f * w + dx * 4.0f, sy + ay * 16.0f * w + dy * 4.0f, 0.0f), 0.0f);
        }
        // Twelve paddies within the peasants' sight of the hut, so that the
        // computer players' peasants find rice near it.
        for (int32_t k = 0; k < 12; ++k) {
            const float along = 6.0f + static_cast<float>(k / 4) * 2.5f,
                        across = static_cast<float>(k % 4) * 2.5f - 3.75f;
            const float px = sx + dx * along + (dx == 0.0f ? across : 0.0f);
            const float py = sy + dy * along + (dx != 0.0f ? across : 0.0f);
            ObjectManager::CreateObject(WORLD_KIND_RICE_PADDY, -1, Z_Matrix(Z_Vector(px, py, 0.0f), Z_Quaternion()),
                                        -1);
        }
        for (int32_t i = 0; i < 50; ++i) {
            const float ux = sx - dx * 5.0f + static_cast<float>(i % 10) - 4.5f;
            const float uy = sy - dy * 5.0f + static_cast<float>(i / 10) - 2.0f;
            Unit* u = UnitManager::CreateUnit(kinds->peasant, p, Z_Vector(ux, uy, 0.0f), 0.0f);
            if (u == nullptr)
                return false;
            Order order;
            order.m_Priority = 1;
            order.m_bDirect = 1;
            order.SetInt(20, 0xFFFF);
            order.SetInt(24, 0xFFFF);
            if (i < 12) {
                order.m_Kind = ORDER_GATHER_RICE;
                order.SetInt(28, 0);
            } else if (i < 38) {
                order.m_Kind = ORDER_GATHER_WATER;
                order.SetInt(28, 5);
            } else {
                order.m_Kind = ORDER_WATER_RICE;
                order.SetInt(28, 40);
            }
            u->AddOrder(order);
        }
    }
    // A minute of work: every peasant walks, harvests, draws and hands over.
    for (uint32_t t = 0; t < 600; ++t)
        if (!game.RunTurn(&report))
            return false;
    return true;
}

void BM_FourHundredPeasantsWorking(benchmark::State& state)
{
    HeadlessGame game;
    if (!SetUpEconomy(game)) {
        state.SkipWithError("the economy did not start");
        return;
    }
    HeadlessTurnReport report;
    uint32_t turns = 0;
    for (auto _ : state) {
        if (!game.RunTurn(&report)) {
            state.SkipWithError("the game stopped");
            break;
        }
        ++turns;
    }
    uint32_t working = 0;
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::NextUnit(&cursor); u != nullptr; u = UnitManager::NextUnit(&cursor)) {
        const int32_t k = u->GetCurrentOrderKind();
        working += (k == ORDER_GATHER_RICE || k == ORDER_GATHER_WATER || k == ORDER_WATER_RICE || k == ORDER_MOVE ||
                    k == ORDER_PICK_UP)
                       ? 1u
                       : 0u;
    }
    state.counters["peasants_at_work"] = static_cast<double>(working);
    state.counters["units"] = static_cast<double>(UnitManager::GetUnitCount());
    game.Stop();
}
BENCHMARK(BM_FourHundredPeasantsWorking)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
