// Feeds arbitrary command buffers to the in-game command executors of a
// running skirmish of two players, each with soldiers, peasants and
// buildings. The first byte names the sender (bit 0: player 0 or 1); the rest
// are records run one after another as the turn packet's parser runs them,
// up to the first malformed or refused one. No record of one player may
// change the other player's units or buildings.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "NetGame/NetCommandBuffer.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/Headless/HeadlessCommandSkirmish.h"
#include "Tools/Headless/HeadlessGame.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"

namespace {

HeadlessGame* sGame = nullptr;

// What a player's units and buildings are, word by word.
std::vector<uint32_t> Snapshot(int32_t player)
{
    std::vector<uint32_t> words;
    auto put = [&words](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i)
            words.push_back(b[i]);
    };
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(player, &cursor); u != nullptr;
         u = UnitManager::NextPlayerUnit(player, &cursor)) {
        words.push_back(u->GetHandle());
        words.push_back(static_cast<uint32_t>(u->GetOrderCount()));
        for (int32_t i = 0; i < u->GetOrderCount(); ++i)
            put(static_cast<const Unit*>(u)->GetOrderAt(i)->Bytes(), ORDER_BYTES);
        put(&u->m_Position, sizeof u->m_Position);
        words.push_back(static_cast<uint32_t>(u->GetHealth()));
        words.push_back(static_cast<uint32_t>(u->m_GroupLabel));
        words.push_back(static_cast<uint32_t>(u->m_InOwnerSelection));
        words.push_back(static_cast<uint32_t>(u->m_HasDeferredOrder));
    }
    for (uint32_t i = 0; i < BUILDING_POOL_CAPACITY; ++i) {
        Building* b = BuildingManager::GetBuilding(i);
        if (b == nullptr || b->GetOwner() != player || b->m_State == BUILDING_STATE_UNUSED)
            continue;
        words.push_back(b->GetHandle());
        words.push_back(static_cast<uint32_t>(b->GetHitPoints()));
        words.push_back(static_cast<uint32_t>(b->m_State));
        words.push_back(static_cast<uint32_t>(b->m_RallySet));
        put(&b->m_RallyX, sizeof b->m_RallyX);
        put(&b->m_RallyY, sizeof b->m_RallyY);
        words.push_back(static_cast<uint32_t>(b->m_ProducesPeasants));
        words.push_back(static_cast<uint32_t>(b->m_Group));
        words.push_back(static_cast<uint32_t>(b->GetUpgradeId()));
        words.push_back(static_cast<uint32_t>(b->HasOccupant()));
    }
    const Player* p = PlayerManager::GetPlayer(player);
    if (p != nullptr) {
        words.push_back(p->GetRice());
        words.push_back(p->GetWater());
    }
    return words;
}

bool Setup()
{
    // The game runs until the process ends (it is not torn down at exit,
    // after the registries it uses are gone).
    HeadlessGame& game = *new HeadlessGame;
    std::string error;
    if (!StartHeadlessCommandSkirmish(game, OT_GAME_DIR, &error)) {
        fprintf(stderr, "the fuzz game did not start: %s\n", error.c_str());
        abort();
    }
    sGame = &game;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = Setup();
    (void)ready;
    if (size < 1)
        return 0;
    const int32_t sender = data[0] & 1;
    const int32_t other = 1 - sender;
    const std::vector<uint32_t> before = Snapshot(other);
    const int32_t previous = gNetCommandBuffer.GetSender();
    gNetCommandBuffer.SetSender(sender);
    const uint32_t length =
        static_cast<uint32_t>(size - 1 < NET_COMMAND_BUFFER_SIZE ? size - 1 : NET_COMMAND_BUFFER_SIZE);
    for (uint32_t at = 0, used = 0;
         at < length && NetCommandBuffer::ExecuteInGameRecord(data + 1 + at, length - at, &used);)
        at += used;
    gNetCommandBuffer.SetSender(previous);
    if (Snapshot(other) != before) {
        fprintf(stderr, "player %d's records changed player %d's units or buildings\n", sender, other);
        abort();
    }
    return 0;
}
