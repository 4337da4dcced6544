/*
 * Runs the building tests in a small game built in memory, with two players, a 64 by 64 terrain
 * and tables compiled from text. SetUp loads the tables, then fills the global level, players and
 * managers, and TearDown takes these down again. In between, a test puts down buildings and units
 * and steps time by hand, one turn at a time. Nothing advances unless Turn is called.
 */
#include "BuildingTestFixture.h"

#include <memory>
#include <vector>

#include "AI/AIManager.h"
#include "AI/AIPlayerProfileManager.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "NetGame/TurnManager.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_Random.h"

bool BuildingTest::LoadData(const std::map<std::string, std::string>& extra)
{
    std::map<std::string, std::string> sources = {
        {"Data_Buildings",
         "default C2=-1 C16=400 C17=1.0 C18=0.6 C19=1.1 C20=0.5 C21=0.8 C22=0.7 C23=0.9 C24=8 C25=50 C26=20\n"
         "    C29=-1 C30=-1 C33=-1 C34=-1 C37=-1 C38=-1 C41=-1 C42=-1 C45=-1 C46=-1 C49=-1 C50=-1\n"
         "    C53=1 C54=1 C70=-1 C74=4 C75=30 C76=-1 C81=40.0 C82=0.2 C83=0.8 C84=-1 C86=-1\n"
         "row 2 C16=600 C29=3 C30=7 C32=20.0 C88=1\n"
         "row 3 C70=7 C71=4 C73=1 C74=4 C75=30 C76=24 C88=1\n"
         "row 7 C70=7 C71=4 C73=1 C74=4 C75=30 C76=39 C88=1\n"
         "row 4 C88=1\n"
         "row 6 C2=1 C16=300 C84=13 C85=2 C88=1\n"
         "row 12 C62=2\n"
         "row 13 C24=7\n"
         "row 49 C14=2\n"
         "row 68 C29=3 C30=50 C32=1.0 C88=1\n"},
        {"Data_Units", "default C21=-1 C22=-1 C94=-1 C97=1 C2=0 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 "
                       "C15=-1 C18=0.5 C98=-1\n"
                       "row 7 C29=100 C30=40 C100=5\n"
                       "row 50 C95=3\n"},
        {"Data_BattleGear", "row 5 C1=30 C2=10 C7=15\n"},
        {"Data_Techniques", "default C4=-1 C5=-1 C6=-1 C7=-1 C8=-1 C11=-1\nrow 2 C1=0 C2=3 C3=10 C4=0 C11=4\n"},
        {"Data_Clans", "default C5=3000 C8=1000 C9=900 C12=2000 C15=600 C16=500 C10=200 C17=100 C20=10.0\n"},
        {"Data_WorldVariables", "row 0 C1=100 C2=50 C21=10 C24=5.0\n"},
    };
    // A table named in extra replaces the whole default text, not single rows, so a test that
    // overrides Data_Units must repeat each default row it still needs.
    for (const auto& [name, text] : extra)
        sources[name] = text;
    std::vector<uint8_t> image;
    std::string error;
    if (!GdcCompile(sources, image, error)) {
        ADD_FAILURE() << error;
        return false;
    }
    // Compiling comes first, so a source error returns before the tables already loaded are
    // dropped.
    gDatLoader.Free();
    return gDatLoader.LoadMemory(image.data(), image.size()) == 1;
}

void BuildingTest::SetUp()
{
    ASSERT_TRUE(LoadData(ExtraTables()));
    // A fixed seed makes the random draws repeat from run to run.
    Z_SeedRandomStreams(38);
    gGameClock.Reset();
    gGameSetup.Reset();
    gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
    gGameOptions.SetGameMode(GAME_MODE_CAMPAIGN);
    gLevel.Clear();
    // Player 0 is the human at this machine and player 1 a computer player. Both are of clan 0 but
    // on different teams.
    for (int32_t p = 0; p < 2; ++p) {
        LevelPlayerSlot slot{};
        slot.m_Player = p;
        slot.m_Clan = 0;
        slot.m_Team = p;
        slot.m_Computer = p;
        for (int32_t& r : slot.m_Relations)
            r = 1;
        gLevel.m_PlayerSlots.push_back(slot);
    }
    PlayerManager::CreatePlayers();
    PlayerManager::SetLocalPlayer(0);
    gLevel.m_pTerrain = std::make_unique<Terrain>();
    ASSERT_TRUE(gLevel.m_pTerrain->Create(64, 64));
    ASSERT_EQ(OrderManager::Init(), 1);
    ASSERT_EQ(UnitManager::Init(), 1);
    ASSERT_EQ(BuildingManager::Init(), 1) << BuildingManager::GetLastError();
}

// GoogleTest calls this even when an ASSERT ended SetUp early. Projectiles and the AI are shut
// down here although SetUp starts neither, since a test may have started them.
void BuildingTest::TearDown()
{
    ProjectileManager::Shutdown();
    BuildingManager::Reset();
    BuildingManager::Shutdown();
    UnitManager::Shutdown();
    OrderManager::Shutdown();
    PlayerManager::DestroyPlayers();
    AIManager::Shutdown();
    gLevel.Clear();
    gGameClock.Reset();
}

// Mode 0 leaves a construction site, mode 1 a finished building. A failed creation is recorded and
// returns null, which callers must expect.
Building* BuildingTest::Place(int32_t kind, int32_t player, float x, float y, int32_t mode)
{
    Building* b = BuildingManager::CreateBuilding(kind, player, -1, mode);
    EXPECT_NE(b, nullptr);
    if (b == nullptr)
        return nullptr;
    BuildingManager::PlaceBuilding(b, Z_Vector(x, y, 0.0f), 0.0f);
    if (mode == 1)
        b->SetHealthPct(100 << 16);  // a pre-built building gets its hit points from its placer
    return b;
}

Unit* BuildingTest::Spawn(int32_t kind, int32_t player, float x, float y)
{
    Unit* u = UnitManager::CreateUnit(kind, player, Z_Vector(x, y, 0.0f), 0.0f);
    EXPECT_NE(u, nullptr);
    return u;
}

// Only the clock and the buildings advance; units and orders get no update here.
void BuildingTest::Turn()
{
    m_Real += gTurnManager.GetTurnLength();
    gGameClock.Tick(m_Real, gTurnManager.GetTurnLength());
    BuildingManager::Update(gGameClock.GetGameTime());
}

uint32_t BuildingTest::Now() const
{
    return gGameClock.GetGameTime();
}

uint32_t BuildingTest::TurnsFor(float seconds)
{
    // The 16.16 share of 100 percent gained in one turn; seconds must be above zero.
    const int32_t step = Z_FixedDiv(Z_FixedMul(100 << 16, gTurnManager.GetTurnSeconds()),
                                    static_cast<int32_t>(seconds * 65536.0f + 0.5f));
    // Rounds up, because the step has lost its fraction. With turns of 0.25 s, 30 s gives a step
    // of 54613; 120 turns fall 40 short of 6553600, so the answer is 121.
    return static_cast<uint32_t>(((100 << 16) + step - 1) / step);
}

uint32_t BuildingTest::CountUnitsOfKind(int32_t player, int32_t kind)
{
    uint32_t n = 0, cursor = 0;
    // The cursor keeps the walk's place between calls. Dead units still listed are not counted.
    for (Unit* u = UnitManager::FirstPlayerUnit(player, &cursor); u != nullptr;
         u = UnitManager::NextPlayerUnit(player, &cursor))
        n += u->GetKindId() == kind && !u->IsDead() ? 1u : 0u;
    return n;
}
