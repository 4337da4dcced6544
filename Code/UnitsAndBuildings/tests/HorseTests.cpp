// Wild horses and ambient animals, riding and catching horses, played in a
// small game: horse markers of the three types, horsemen and a peasant of
// player 0, warhorses, wild horses and a stable.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Models/ModelSystem.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "Tools/ModelWriter/ModelText.h"
#include "UnitTestGame.h"
#include "UnitsAndBuildings/HorseSpawner.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "World/RegionMatrix.h"
#include "UnitsAndBuildings/UnitHorseOrders.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/StaticObject.h"
#include "World/StaticObjectManager.h"
#include "World/Terrain.h"
#include "z_standard/Z_Random.h"

#ifndef OT_TEST_WORK_DIVISOR
// A build may define a larger divisor to shorten the random link test: 1 plays 10000 turns, 10
// plays 1000.
#define OT_TEST_WORK_DIVISOR 1
#endif

namespace {

// Two models: 1 the horseman (its seat, the bone flagged 8, at its feet), 2
// the horse (mount points flagged 8 and 9 on its flanks, the lead point
// flagged 3 before its head). States 0..71: 20 runs, 28 walks, 29 limps;
// the one-second actions 3..7, 31, 32, 47, 56 and 57; the half-second
// weapon-away states 16 and 19; every other state stands.
std::string HorseModelText(const char* name, const char* bones)
{
    // The clips move the root bone along y, which sets the speeds: Walk covers 2 in 1 s, Run 2 in
    // 0.5 s (4 a second) and Limp 1.4 in 1 s. The bones passed in follow Root because they name it
    // as their parent.
    std::string t = std::string("model ") + name + " version 302 group 1\nbone Root - 0 0 0 flags 0x1\n" + bones +
                    "clip Stand 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 0 0\n"
                    "clip Act 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 0 0\n"
                    "clip Quick 0.5\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 0 0\n"
                    "clip Walk 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 2 0\n"
                    "clip Run 0.5\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 2 0\n"
                    "clip Limp 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 1.4 0\n"
                    "mesh " +
                    name + "\nbox -0.3 -0.3 0 0.3 0.3 1.8 bone Root\n";
    for (int s = 0; s < 72; ++s) {
        const char* clip = "Stand";
        bool loop = true;
        // Movement states swap the clip but keep looping, while the action and weapon-away states
        // clear the loop so that they come to an end. State 20 is written as "state S20 loop" with
        // clip Run, state 16 as "state S16" with clip Quick.
        if (s == 20 || s == 28 || s == 29) {
            clip = s == 20 ? "Run" : (s == 28 ? "Walk" : "Limp");
        } else if ((s >= 3 && s <= 7) || s == 31 || s == 32 || s == 47 || s == 56 || s == 57) {
            clip = "Act";
            loop = false;
        } else if (s == 16 || s == 19) {
            clip = "Quick";
            loop = false;
        }
        t += "state S" + std::to_string(s) + (loop ? " loop" : "") + "\nentry clip " + clip + "\n";
    }
    return t;
}

// The flag numbers used by the tests are bit positions: 0x100 is bit 8, 0x200 bit 9 and 0x8 bit 3.
const char kRiderBones[] = "bone Seat Root 0 0 0 flags 0x100\n";
// Several tests count on these offsets. A horse at (30, 30) with facing 0 has its left mount point
// at (28.6, 30) and its lead point at (30, 31.4).
const char kHorseBones[] = "bone MountLeft Root -1.4 0 0 flags 0x100\nbone MountRight Root 1.4 0 0 flags 0x200\n"
                           "bone Lead Root 0 1.4 0 flags 0x8\n";

// Kind 5 a peasant, 14 a horseman riding warhorses, 16 frightens horses, 79/81/82 horses, 55 the
// deer of marker type 12 (ambient-life row 10, back 60 s after a loss).
// Wild horses wait 100 s between their wanders; lost ones come back after
// 30 s; a released warhorse turns wild after 20 s.
const char kHorseUnits[] =
    "default C21=-1 C22=-1 C94=-1 C97=1 C2=0 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 C15=1 C18=0.5\n"
    "    C23=-1 C24=-1 C25=-1 C26=-1 C27=-1 C28=-1 C31=1.0 C32=1.0 C33=1.0 C34=1.0 C35=1.0 C36=1.0\n"
    "    C52=2.0 C61=1.0 C62=1.0 C69=1.0 C71=1.0 C92=1.0 C93=-1 C98=-1 C42=3\n"
    "    C75=1.0 C76=1.0 C77=1.0 C78=1.0 C79=1.0 C80=1.0 C81=1.0 C82=1.0\n"
    "row 14 C94=79\n"
    "row 16 C45=1\n"
    "row 55 C15=2 C18=0.6 C10=10\n"
    "row 79 C15=2 C18=0.8 C10=10 C5=150\n"
    "row 81 C15=2 C18=0.8 C10=10 C5=150\n"
    "row 82 C15=2 C18=0.8 C10=10 C5=150\n";

// A horse line gives marker type, x, y, number of animals and radius. The fractional radii 0.5 and
// 7.9 are there for the scatter test, which bounds them by 1 and 7, and the marker at (1, 1) lies
// on the map's edge, where placing is refused.
const char kHorseLevel[] = R"(name "Horses"
size 64 64
header 4 1
ground 0 -1
height flat 0
pathing 3 1.2 pass
player 0 0 0 0
player 1 0 1 1
horse 0 40 40 3 6
horse 11 90 30 2 4
horse 12 30 90 3 5
horse 0 1 1 1 1
horse 0 100 100 1 0.5
horse 0 100 60 1 7.9
)";

constexpr int32_t kPeasant = 5, kHorseman = 14, kDeer = 55;

// Holds the small game and its clock. Nothing moves between calls of Run, so a test can set up
// units, orders and links by hand and then let time pass in known steps.
class HorseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tables chain a marker to its animal: creature row 12 names ambient-life row 10,
        // whose C1 is unit kind 55, the deer. A change to one of these numbers has to be followed
        // through the others.
        const std::map<std::string, std::string> sources = {
            {"Data_Units", kHorseUnits},
            {"Data_Models", "row 1 C1=\"horseman.mdl\"\nrow 2 C1=\"horse.mdl\"\n"},
            {"Data_AmbientLife", "row 10 C1=55 C7=60 C8=10 C5=6.0\n"},
            {"Data_Creatures", "default C1=-1\nrow 12 C1=10\n"},
            {"Data_WorldVariables", "row 0 C1=100 C2=0 C20=30 C22=20\n"},
            {"Data_Clans", "default C3=10 C4=10 C40=25 C41=25\n"},
            {"Data_Buildings", "default C16=1000 C17=1.0 C53=1 C54=1 C24=8\n"},
        };
        // The helper takes one model text, the horseman's. The horse is written separately below,
        // into a folder of the same name, since row 2 of the model table needs its file too. A
        // fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(StartUnitTestGame("horse_models", HorseModelText("horseman", kRiderBones), sources, kHorseLevel));
        ModelProject project;
        std::string error;
        const std::string folder = ::testing::TempDir() + "horse_models";
        // The files are written only if the text parsed, and the same error string reports
        // whichever of the two steps failed.
        ASSERT_TRUE(ParseModelText(HorseModelText("horse", kHorseBones), project, error) &&
                    WriteModelFiles(project, folder, error))
            << error;
        // Walkers path over the whole ground, of one terrain type.
        TerrainTextureSetEntry entry;
        entry.m_Index = 0;
        entry.m_TerrainType = 2;
        gLevel.GetTerrain()->AddTextureSetEntry(entry);
        CreatePathGenerators(gLevel);
        const Terrain* t = gLevel.GetTerrain();
        InitPathPools(static_cast<float>(t->GetWorldWidth()), static_cast<float>(t->GetWorldHeight()));
        ASSERT_EQ(BuildingManager::Init(), 1);
        // Has room for one static object per horse marker of the level, six here. The marker
        // objects exist once SetUp is done, as the scatter test looks them up without calling
        // Populate.
        StaticObjectManager::Init(static_cast<uint32_t>(gLevel.m_HorseMarkers.size()));
        PlayerManager::SetLocalPlayer(0);
        HorseSpawner::Reset();
    }
    // Clears the spawner, buildings, static objects and units before the path pools and generators
    // they work with, and stops the game itself last.
    void TearDown() override
    {
        HorseSpawner::Reset();
        BuildingManager::Reset();
        BuildingManager::Shutdown();
        StaticObjectManager::Shutdown();
        UnitManager::Reset();
        FreePathPools();
        DestroyPathGenerators();
        StopUnitTestGame();
    }

    // Uses EXPECT because a fatal assertion cannot stand in a function that returns a value. A
    // failed creation is therefore recorded, and the null pointer still goes back to the caller.
    static Unit* Make(int32_t kind, int32_t owner, float x, float y)
    {
        Unit* u = UnitManager::CreateUnit(kind, owner, Z_Vector(x, y, 0.0f), 0.0f);
        EXPECT_NE(u, nullptr);
        return u;
    }
    // A warhorse of the player that no unit holds.
    static Unit* MakeWarhorse(int32_t owner, float x, float y)
    {
        Unit* h = Make(KIND_WARHORSE, owner, x, y);
        h->ChangeType(KIND_WARHORSE, owner);
        // Slot 24 of a horse's current order holds its mode, which the tests both write and read.
        // The horse keeps the given player as its owner even though its mode says wild.
        h->GetCurrentOrder()->SetInt(24, HORSE_MODE_WILD);
        return h;
    }
    // This only queues the order, with the horse named by its handle in slot 20. Claiming, walking
    // and climbing on happen in later calls of Run.
    static void Mount(Unit* u, Unit* horse)
    {
        Order o;
        o.m_Kind = ORDER_MOUNT;
        o.m_Priority = 1;
        o.SetInt(20, horse->GetHandle());
        u->AddOrder(o);
    }
    // Time goes in whole steps of 100 ms, units first and then the spawner, so the spawner sees
    // the units as they stand after the step. A length that is no multiple of 100 is rounded up:
    // Run(250) from 1000 ends at 1300.
    void Run(uint32_t ms)
    {
        const uint32_t end = m_Now + ms;
        while (m_Now < end) {
            m_Now += 100;
            UnitManager::Update(m_Now);
            HorseSpawner::Update(m_Now);
        }
    }
    // Leaves out dead units whose bodies are still in the pool. A horse taken into a stable is not
    // found here either, although the spawner's own count still includes it.
    static int32_t CountKind(int32_t kind)
    {
        int32_t n = 0;
        uint32_t cursor = 0;
        while (Unit* u = UnitManager::NextUnit(&cursor))
            n += (u->m_Kind == kind && !u->IsDead()) ? 1 : 0;
        return n;
    }
    // Comparing floats for equality works because the level's marker coordinates are small whole
    // numbers, which a float holds exactly. Returns null when no marker stands there.
    static StaticObject* MarkerAt(float x, float y)
    {
        Z_List<StaticObject*>::Node* node = nullptr;
        for (StaticObject* o = StaticObjectManager::GetFirst(&node); o != nullptr;
             o = StaticObjectManager::GetNext(&node))
            if (o->IsKind66() && o->m_Position.x == x && o->m_Position.y == y)
                return o;
        return nullptr;
    }
    // Every rider, mount and claim link has its partner's link back, and no
    // link names a free slot; a seated pair has both riding flags.
    static std::string CheckLinks()
    {
        // Faults are gathered over the whole pool, so one failure shows the broken links together;
        // an empty string means they are consistent. Dead units are not skipped, so a body still
        // in the pool must keep the same rules.
        std::string faults;
        uint32_t cursor = 0;
        while (Unit* u = UnitManager::NextUnit(&cursor)) {
            const std::string who = "unit " + std::to_string(u->GetPoolIndex());
            for (Unit* l : {u->m_pMount, u->m_pRider, u->m_pClaimedHorse, u->m_pClaimingRider})
                if (l != nullptr && !l->IsInUse())
                    faults += who + " links a free slot\n";
            if (u->m_pMount != nullptr && (u->m_pMount->m_pRider != u || !u->m_Riding || !u->m_pMount->m_Riding))
                faults += who + " sits on a horse that does not carry it\n";
            if (u->m_pRider != nullptr && u->m_pRider->m_pMount != u)
                faults += who + " carries a rider that does not sit on it\n";
            if (u->m_pClaimedHorse != nullptr && u->m_pClaimedHorse->m_pClaimingRider != u)
                faults += who + " claims a horse claimed by another\n";
            if (u->m_pClaimingRider != nullptr && u->m_pClaimingRider->m_pClaimedHorse != u)
                faults += who + " is claimed by a unit that holds another\n";
            // A rider keeps its claim while seated, so mount and claim must name the same horse.
            // The reverse is allowed: a unit walking to a horse or leading one has a claim and no
            // mount.
            if (u->m_pMount != nullptr && u->m_pClaimedHorse != u->m_pMount)
                faults += who + " rides a horse it has not claimed\n";
            if (u->m_Riding && u->m_pMount == nullptr && u->m_pRider == nullptr)
                faults += who + " rides nothing\n";
        }
        return faults;
    }
    // The game time in milliseconds. Tests that write start times into units take them from here,
    // so that they lie on the same clock as the updates.
    uint32_t m_Now = 1000;
};

// Height is ignored, so a marker and an animal at different z still compare by their place on the
// map.
float Distance2D(const Z_Vector& a, const Z_Vector& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// --- The spawner --------------------------------------------------------------------------

TEST_F(HorseTest, EachSettingPlacesItsShareOfWildHorsesAndEveryHerdAndDeer)
{
    // Marker counts: wild horses 3 + 1 (on the map's edge: never placed) + 1
    // + 1; herd 2; deer 3.
    const struct
    {
        uint16_t setting;
        // Each marker is truncated by itself. Setting 3 gives 4 (from 3 x 1.5 = 4.5) + 1 + 1 + 1 =
        // 7, not the 9 that 6 x 1.5 would give. The edge marker's one counts toward the target but
        // finds no place, which leaves 6.
        int32_t target;  // trunc(count x factor) over the four wild-horse markers
        int32_t placed;  // without the edge marker's
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 6, 5}, {3, 7, 6}, {7, 6, 5}};
    for (const auto& c : cases) {
        // Removes the animals of the case before. The spawner is not reset, so Populate has to
        // start its own counts afresh or they would add up from case to case.
        UnitManager::Reset();
        gGameSetup.m_OptionCE = c.setting;
        HorseSpawner::Populate();
        EXPECT_EQ(HorseSpawner::GetHorseTarget(), c.target) << "setting " << c.setting;
        EXPECT_EQ(CountKind(KIND_WILD_HORSE), c.placed) << "setting " << c.setting;
        EXPECT_EQ(HorseSpawner::GetHorseCount(), c.placed) << "setting " << c.setting;
        // The herd and the deer do not depend on the setting: 2 and 3 are expected even at setting
        // 0, where no wild horse is placed.
        EXPECT_EQ(CountKind(KIND_HERD_HORSE), 2) << "setting " << c.setting;
        EXPECT_EQ(HorseSpawner::GetHerdTarget(), 2);
        EXPECT_EQ(CountKind(kDeer), 3);
        EXPECT_EQ(HorseSpawner::GetPlacedCount(10), 3);
        EXPECT_EQ(HorseSpawner::GetMarkerCount(), 6);
        EXPECT_EQ(HorseSpawner::GetHorseMarkerCount(), 4);
        EXPECT_EQ(HorseSpawner::GetHerdMarkerCount(), 1);
        EXPECT_EQ(HorseSpawner::GetMarkersOfIndex(10), 1);
    }
}

TEST_F(HorseTest, SettingThreeGivesFourHorsesForAMarkerOfThree)
{
    gGameSetup.m_OptionCE = 3;
    HorseSpawner::Populate();
    // 4 (3 x 1.5) + 0 (edge) + 1 + 1.
    EXPECT_EQ(CountKind(KIND_WILD_HORSE), 6);
    const StaticObject* marker = MarkerAt(40, 40);
    ASSERT_NE(marker, nullptr);
    int32_t near = 0;
    uint32_t cursor = 0;
    while (Unit* u = UnitManager::NextUnit(&cursor))
        near += (u->m_Kind == KIND_WILD_HORSE && Distance2D(u->m_Position, marker->m_Position) <= 6.0f) ? 1 : 0;
    // The other wild-horse markers lie 60 or more from here apart from the one at the edge, which
    // places none, so a horse within 6 belongs to this marker.
    EXPECT_EQ(near, 4);
}

TEST_F(HorseTest, PointsScatterWithinTheMarkersWholeRadiusAndNeverOnTheEdge)
{
    const struct
    {
        float x, y, radius;
    } cases[] = {{100, 100, 1.0f}, {100, 60, 7.0f}, {40, 40, 6.0f}};
    for (const auto& c : cases) {
        const StaticObject* m = MarkerAt(c.x, c.y);
        ASSERT_NE(m, nullptr);
        for (int i = 0; i < 200; ++i) {
            Z_Vector p;
            ASSERT_EQ(HorseSpawner::PlaceNear(m, p), 1);
            // The small margin allows for float rounding at the rim of the circle.
            EXPECT_LE(Distance2D(p, m->m_Position), c.radius + 1e-3f) << c.x << "," << c.y;
        }
    }
    // Every point drawn near (1, 1) lies on the outer two cell rows: refused,
    // one draw pair each, no retry.
    const StaticObject* edge = MarkerAt(1, 1);
    ASSERT_NE(edge, nullptr);
    // The counter has already run through the 600 placements above, so the difference is what
    // matters: 50 refusals at two draws each make 100.
    const int32_t before = gHorseRand.m_Count;
    Z_Vector p;
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(HorseSpawner::PlaceNear(edge, p), 0);
    EXPECT_EQ(gHorseRand.m_Count - before, 100);
}

TEST_F(HorseTest, AStabledHorseKeepsTheTargetMetAndALostOneComesBackAfterTheInterval)
{
    // Target 6: the edge marker's horse is first placed by a respawn.
    gGameSetup.m_OptionCE = 2;
    HorseSpawner::Populate();
    ASSERT_EQ(CountKind(KIND_WILD_HORSE), 5);
    // This is several respawn intervals of 30 s. The edge marker refuses its points, so the sixth
    // horse must have found its place elsewhere.
    Run(200000);
    ASSERT_EQ(CountKind(KIND_WILD_HORSE), 6);
    Building* stable = BuildingManager::CreateBuilding(10, 0);
    ASSERT_NE(stable, nullptr);
    BuildingManager::PlaceBuilding(stable, Z_Vector(60, 60, 0), 0.0f);
    stable->CompleteConstruction();
    // A captured horse goes into the stable: still counted, nothing new.
    uint32_t cursor = 0;
    Unit* captured = nullptr;
    while (Unit* u = UnitManager::NextUnit(&cursor))
        if (u->m_Kind == KIND_WILD_HORSE && captured == nullptr)
            captured = u;
    // Accepting the horse counts it for the stable, and the test then removes the unit itself.
    // That leaves 5 in the world and 1 in the stable, which still meets the target of 6.
    ASSERT_EQ(stable->AcceptHorse(captured), 1);
    captured->Kill();
    // Over three intervals pass here, enough for an unwanted replacement to show.
    Run(95000);
    EXPECT_EQ(CountKind(KIND_WILD_HORSE), 5);
    EXPECT_EQ(HorseSpawner::GetHorseCount(), 6);
    // A horse that dies leaves the world with its body: one new wild horse,
    // once.
    cursor = 0;
    while (Unit* u = UnitManager::NextUnit(&cursor))
        if (u->m_Kind == KIND_WILD_HORSE) {
            u->KillByDamage();
            break;
        }
    // After 10 s the loss shows but no interval has passed, so 4 remain. Another 50 s brings one
    // horse back, and with the stabled one the target of 6 is met again, so the last 60 s add
    // nothing.
    Run(10000);
    EXPECT_EQ(CountKind(KIND_WILD_HORSE), 4);
    Run(50000);
    EXPECT_EQ(CountKind(KIND_WILD_HORSE), 5);
    Run(60000);
    EXPECT_EQ(CountKind(KIND_WILD_HORSE), 5);
    EXPECT_EQ(HorseSpawner::GetHorseCount(), 6);
}

TEST_F(HorseTest, AReleasedWarhorseTurnsWildAfterTheDelayWithAWildCoat)
{
    // The pairs give the warhorse's coat and the one expected once it is wild: 10 becomes 3, 9
    // becomes 4 and 5 becomes 0, while 3 and 0 stay as they are.
    const struct
    {
        int32_t coat, wild;
    } cases[] = {{10, 3}, {9, 4}, {5, 0}, {3, 3}, {0, 0}};
    for (const auto& c : cases) {
        Unit* horse = Make(KIND_WARHORSE, 0, 50, 50);
        horse->ChangeType(KIND_WARHORSE, 0);
        horse->SetTextureSet(c.coat);
        horse->GetCurrentOrder()->SetInt(24, HORSE_MODE_RELEASED);
        // One step hands the released horse to the neutral player and starts the delay; its kind
        // does not change yet.
        Run(100);
        EXPECT_EQ(horse->m_Owner, UNIT_NEUTRAL_OWNER);
        EXPECT_EQ(horse->GetCurrentOrder()->GetInt(24), HORSE_MODE_TURNING_WILD);
        // Brackets the 20 s delay: 19.9 s after the release it is still a warhorse, and at 20.4 s
        // it must have turned.
        Run(19800);
        EXPECT_EQ(horse->m_Kind, KIND_WARHORSE) << c.coat;
        Run(500);
        EXPECT_EQ(horse->m_Kind, KIND_WILD_HORSE) << c.coat;
        EXPECT_EQ(horse->m_TextureSet, c.wild) << c.coat;
        EXPECT_EQ(horse->m_HorseClan, 4);
        UnitManager::DestroyUnit(horse);
    }
}

TEST_F(HorseTest, WildAnimalsFleeFromThreatsAtTheTwoSecondReaction)
{
    HorseSpawner::Populate();  // starts the reaction clock
    // Drops the animals just placed but leaves the reaction clock running, so the units made below
    // are alone on the map.
    UnitManager::Reset();
    Unit* horse = Make(KIND_WILD_HORSE, UNIT_NEUTRAL_OWNER, 60, 60);
    horse->m_FleeStart = m_Now;
    // A time far beyond the test keeps the horse from wandering off by itself, so a move order can
    // only come from the fright. The calm horse gets the same and shows that distance matters.
    horse->m_FleeTime = 1000000;
    Unit* deer = Make(kDeer, UNIT_NEUTRAL_OWNER, 80, 80);
    Unit* calm = Make(KIND_WILD_HORSE, UNIT_NEUTRAL_OWNER, 100, 30);
    calm->m_FleeStart = m_Now;
    calm->m_FleeTime = 1000000;
    // A unit that frightens horses beside the horse, a walker within the
    // deer's 6.
    Make(16, 0, 63, 60);
    // The horseman stands 4 from the deer. The calm horse is more than 45 away from both threats.
    Make(kHorseman, 0, 84, 80);
    Run(2100);
    EXPECT_EQ(horse->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_EQ(deer->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_NE(calm->GetCurrentOrderKind(), ORDER_MOVE);
    // Away from the threat.
    EXPECT_LT(horse->GetCurrentOrder()->GetFloat(20), 60.0f);
    EXPECT_LT(deer->GetCurrentOrder()->GetFloat(20), 84.0f);
}

TEST_F(HorseTest, AHerdBoundToALeaderGoesBackToTheNeutralPlayerAfterAMinute)
{
    Unit* leader = Make(kHorseman, 0, 50, 50);
    Unit* herd = Make(KIND_HERD_HORSE, UNIT_NEUTRAL_OWNER, 54, 50);
    herd->ChangeType(KIND_HERD_HORSE, 0);
    herd->m_pHerdLeader = leader;
    // Modes as they appear in this test: 27 while bound to a leader, 29 after being let go and 25
    // once back with the neutral player.
    herd->GetCurrentOrder()->SetInt(24, 27);
    ASSERT_EQ(CountHerdFollowers(leader), 1);
    // The leader link is cut at once, but the owner stays until the minute is over. The two runs
    // below check 59.9 s and 60.2 s.
    leader->ReleaseFollowers(m_Now);
    EXPECT_EQ(herd->m_pHerdLeader, nullptr);
    EXPECT_EQ(herd->m_Owner, 0);
    EXPECT_EQ(herd->GetCurrentOrder()->GetInt(24), 29);
    Run(59900);
    EXPECT_EQ(herd->m_Owner, 0);
    Run(300);
    EXPECT_EQ(herd->m_Owner, UNIT_NEUTRAL_OWNER);
    EXPECT_EQ(herd->GetCurrentOrder()->GetInt(24), 25);
}

// --- Mounting ---------------------------------------------------------------------------------

TEST_F(HorseTest, TheFirstUnitClaimsAHorseAndTheSecondTakesAnother)
{
    Unit* horse = MakeWarhorse(0, 30, 30);
    Unit* spare = MakeWarhorse(0, 30, 34);
    Unit* first = Make(kHorseman, 0, 24, 30);
    Unit* second = Make(kHorseman, 0, 22, 30);
    Mount(first, horse);
    Mount(second, horse);
    // Both were sent to the same horse. The first takes the claim, and the second must turn to the
    // spare standing 4 away instead of waiting or stealing it.
    Run(200);
    EXPECT_EQ(horse->m_pClaimingRider, first);
    Run(8000);
    EXPECT_EQ(first->m_pMount, horse);
    EXPECT_EQ(second->m_pMount, spare);
    EXPECT_EQ(horse->m_pRider, first);
    EXPECT_EQ(spare->m_pRider, second);
    for (Unit* u : {first, second, horse, spare})
        EXPECT_EQ(u->m_Riding, 1);
    EXPECT_EQ(horse->m_Owner, 0);
    EXPECT_EQ(horse->GetCurrentOrder()->GetInt(24), HORSE_MODE_RIDDEN);
    EXPECT_EQ(CheckLinks(), "");
}

TEST_F(HorseTest, AUnitSlightlyOffTheMountPointSlidesIntoPlaceAndMounts)
{
    Unit* horse = MakeWarhorse(0, 30, 30);
    // The left mount point is (28.6, 30); the unit stands 0.15 off it,
    // turned 2 degrees from the horse's facing.
    Unit* u = Make(kHorseman, 0, 28.45f, 30.0f);
    u->m_Orientation = Z_Quaternion(Z_Vector(0, 0, 1), 2.0f * 3.14159265f / 180.0f);
    Mount(u, horse);
    // A slide, not a jump: while it runs the unit is still short of the
    // point, and it arrives over the slide's 100 ms.
    bool sliding = false;
    // Steps one update at a time because the slide lasts about one step; a longer run would skip
    // past it and leave nothing to observe.
    for (int32_t turn = 0; turn < 4 && !sliding; ++turn) {
        Run(100);
        ASSERT_EQ(u->GetCurrentOrderKind(), ORDER_MOUNT);
        if (u->GetSlideTimeLeft() > 0) {
            sliding = true;
            EXPECT_LE(u->GetSlideTimeLeft(), 100u);
            EXPECT_LT(u->m_Position.x, 28.55f) << "the unit jumped to the point";
        }
    }
    ASSERT_TRUE(sliding);
    Run(300);
    EXPECT_NEAR(u->m_Position.x, 28.6f, 0.05f);
    EXPECT_NE(u->m_pMount, horse);  // still putting its weapon away or mounting
    // Covers the half second of putting the weapon away and the one-second mounting action.
    Run(2000);
    EXPECT_EQ(u->m_pMount, horse);
    EXPECT_EQ(horse->m_pRider, u);
    EXPECT_FLOAT_EQ(u->m_Position.x, horse->m_Position.x);
    EXPECT_EQ(u->GetCurrentOrderKind(), ORDER_IDLE);
    EXPECT_EQ(CheckLinks(), "");
}

// The horse's transition switch: off while its rider climbs on (it holds its
// stand), on again once the rider sits, and on when a rider lets it go.
TEST_F(HorseTest, TheHorseStandsWithoutTransitionsWhileItsRiderClimbsOnAndGetsThemBack)
{
    Unit* horse = MakeWarhorse(0, 30, 30);
    // Stands exactly on the left mount point, so no walk comes before the climb.
    Unit* u = Make(kHorseman, 0, 28.6f, 30.0f);
    ASSERT_NE(horse->GetModel(), nullptr);
    // Claimed first (the claim gives the horse its rider's looks), then
    // with its transitions on.
    u->ClaimHorse(horse);
    horse->SetModelFlag(1);
    ASSERT_EQ(horse->GetModelFlag(), 1);
    Mount(u, horse);
    bool offWhileClimbing = false;
    // Gives up after 4 s of game time, so a mount that fails ends in the assertion below and not
    // in an endless loop.
    for (int32_t turn = 0; turn < 40 && u->m_pMount == nullptr; ++turn) {
        Run(100);
        if (u->m_pMount == nullptr && u->GetCurrentOrderKind() == ORDER_MOUNT && horse->GetModelFlag() == 0)
            offWhileClimbing = true;
    }
    ASSERT_EQ(u->m_pMount, horse);
    EXPECT_TRUE(offWhileClimbing);
    EXPECT_EQ(horse->GetModelFlag(), 1);
    // Let go by its rider, the horse has its transitions whatever they were.
    horse->SetModelFlag(0);
    Order off;
    off.m_Kind = ORDER_DISMOUNT;
    off.m_Priority = 1;
    u->AddOrder(off);
    Run(100);
    ASSERT_EQ(horse->m_pRider, nullptr);
    EXPECT_EQ(horse->GetModelFlag(), 1);
    Run(3000);
    EXPECT_EQ(u->m_pMount, nullptr);
    EXPECT_EQ(CheckLinks(), "");
}

TEST_F(HorseTest, AHorseKilledDuringMountingTurnsTheMountIntoAForcedDismountInPlace)
{
    Unit* horse = MakeWarhorse(0, 30, 30);
    Unit* u = Make(kHorseman, 0, 28.6f, 30.0f);
    Mount(u, horse);
    Run(900);  // aligned, weapon away, mounting
    ASSERT_EQ(u->GetCurrentOrderKind(), ORDER_MOUNT);
    ASSERT_EQ(horse->m_pClaimingRider, u);
    // Saved to show that the mount order is changed into the forced dismount where it stands: a
    // newly queued order would raise the count.
    const int32_t orders = u->GetOrderCount();
    horse->KillByDamage();
    Run(100);
    EXPECT_EQ(u->GetCurrentOrderKind(), ORDER_FORCED_DISMOUNT);
    EXPECT_EQ(u->GetOrderCount(), orders);
    Run(3000);
    EXPECT_EQ(u->GetCurrentOrderKind(), ORDER_IDLE);
    EXPECT_EQ(u->m_pMount, nullptr);
    EXPECT_EQ(u->m_pClaimedHorse, nullptr);
    EXPECT_EQ(u->m_Riding, 0);
    EXPECT_EQ(CheckLinks(), "");
}

TEST_F(HorseTest, ARiderGetsOffAndItsHorseGoesBackToTheWild)
{
    Unit* horse = MakeWarhorse(0, 30, 30);
    Unit* u = Make(kHorseman, 0, 28.6f, 30.0f);
    // Seats the unit directly, without an order, so the link can be checked before time passes.
    u->MountAtOnce(horse->GetHandle());
    ASSERT_EQ(u->m_pMount, horse);
    Order off;
    off.m_Kind = ORDER_DISMOUNT;
    off.m_Priority = 1;
    u->AddOrder(off);
    Run(3000);
    EXPECT_EQ(u->m_pMount, nullptr);
    EXPECT_EQ(horse->m_pRider, nullptr);
    EXPECT_EQ(horse->m_Owner, UNIT_NEUTRAL_OWNER);
    EXPECT_EQ(horse->GetCurrentOrder()->GetInt(24), HORSE_MODE_TURNING_WILD);
    // A peasant leading a horse only lets it go.
    Unit* peasant = Make(kPeasant, 0, 40, 40);
    // The peasant holds the horse by a claim and has no mount. The same dismount order then has
    // just the claim to undo.
    Unit* led = MakeWarhorse(0, 42, 40);
    peasant->ClaimHorse(led);
    peasant->AddOrder(off);
    Run(200);
    EXPECT_EQ(peasant->m_pClaimedHorse, nullptr);
    EXPECT_EQ(led->m_pClaimingRider, nullptr);
    EXPECT_EQ(peasant->m_pMount, nullptr);
    EXPECT_EQ(CheckLinks(), "");
}

// Horsemen mount, get off and die at random among warhorses that die too;
// every link stays paired throughout.
TEST_F(HorseTest, LinksStayPairedThroughRandomMountsDismountsAndDeaths)
{
    // The fixed seed and the plain remainders give the same sequence on each run, so a failing
    // turn can be reached again.
    std::mt19937 pick(42);
    std::vector<Unit*> riders, horses;
    for (int i = 0; i < 8; ++i) {
        riders.push_back(Make(kHorseman, 0, 20.0f + 3.0f * static_cast<float>(i), 20.0f));
        horses.push_back(MakeWarhorse(0, 20.0f + 3.0f * static_cast<float>(i), 26.0f));
    }
    const int turns = 10000 / OT_TEST_WORK_DIVISOR;
    int mounted = 0, deaths = 0;
    for (int t = 0; t < turns; ++t) {
        // Of a hundred values, 0 to 3 order a mount, 4 and 5 a dismount and 6 a death; the rest
        // let time pass. Mount orders may hit a horse that is already claimed or dead, which is
        // part of the trial.
        const uint32_t r = pick() % 100;
        const size_t i = pick() % riders.size();
        if (r < 4) {
            Unit* u = riders[i];
            if (u->IsInUse() && !u->IsDead())
                Mount(u, horses[pick() % horses.size()]);
        } else if (r < 6) {
            Unit* u = riders[i];
            if (u->IsInUse() && !u->IsDead() && u->m_pMount != nullptr) {
                Order off;
                off.m_Kind = ORDER_DISMOUNT;
                off.m_Priority = 1;
                u->AddOrder(off);
            }
        } else if (r == 6) {
            std::vector<Unit*>& side = (pick() % 2) ? riders : horses;
            Unit* u = side[i];
            if (u->IsInUse() && !u->IsDead()) {
                u->KillByDamage();
                ++deaths;
            }
        }
        Run(100);
        for (size_t k = 0; k < riders.size(); ++k) {
            // The dead are replaced, so the game goes on.
            if (!riders[k]->IsInUse())
                riders[k] = Make(kHorseman, 0, 20.0f + 3.0f * static_cast<float>(k), 20.0f);
            // A horse that was let go long enough turns wild and no longer serves as a mount, so
            // its place in the list is filled with a new warhorse while the old one stays in the
            // world.
            if (!horses[k]->IsInUse() || horses[k]->m_Kind != KIND_WARHORSE)
                horses[k] = MakeWarhorse(0, 20.0f + 3.0f * static_cast<float>(k), 26.0f);
            // Adds up riders seated per turn, not separate mounts. With the count of deaths it
            // makes sure that the random play really reached both cases.
            mounted += riders[k]->m_pMount != nullptr ? 1 : 0;
        }
        // Checked after every step, so the assertion names the first turn on which a link broke.
        const std::string faults = CheckLinks();
        ASSERT_EQ(faults, "") << "turn " << t;
    }
    EXPECT_GT(mounted, 0);
    EXPECT_GT(deaths, 0);
}

// --- Catching ---------------------------------------------------------------------------------

TEST_F(HorseTest, WithTheLeadPointBlockedTheHandlerGoesToThePointOnThePathFromTheHorse)
{
    Unit* horse = Make(KIND_WILD_HORSE, UNIT_NEUTRAL_OWNER, 40, 40);
    horse->m_FleeStart = m_Now;
    horse->m_FleeTime = 1000000;  // stands
    Unit* peasant = Make(kPeasant, 0, 34, 40);
    Z_Vector lead;
    ASSERT_EQ(horse->GetBonePosition(3, lead), 1);
    const float reach = std::sqrt((lead.x - 40.0f) * (lead.x - 40.0f) + (lead.y - 40.0f) * (lead.y - 40.0f));
    // With the lead point 1.4 ahead of the horse, the goal can be told apart from the horse's
    // centre.
    ASSERT_GT(reach, 0.5f);
    // The peasant's ground is open but for the cell of the lead point.
    RegionMatrix* m = gLevel.GetPathingCategoryObject(peasant->GetPathingCategory());
    ASSERT_NE(m, nullptr);
    const uint32_t columns = m->GetStride(), rows = m->GetSecondDimension();
    uint32_t leadColumn = 0, leadRow = 0;
    Terrain::WorldToCell(lead.x, lead.y, &leadColumn, &leadRow);
    // Despite its name this keeps the matrix as it was, to be put back after the single order
    // step.
    RegionMatrix open = *m;
    // Starts the matrix anew; the loops then set each cell but the lead point's, which stays
    // blocked.
    m->Create(columns, rows);
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
            if (c != leadColumn || r != leadRow)
                m->SetCell(c, r);
    Order catchIt;
    catchIt.m_Kind = ORDER_CATCH_HORSE;
    catchIt.m_Priority = 1;
    catchIt.SetInt(20, horse->GetHandle());
    catchIt.SetInt(24, 0xFFFF);
    catchIt.SetInt(28, 12);
    peasant->m_TargetIsWildHorse = 1;
    peasant->AddOrder(catchIt);
    ASSERT_NE(GetUnitOrderStep(ORDER_CATCH_HORSE), nullptr);
    // Runs the order's step once by hand, so neither the horse nor the spawner moves and the
    // altered ground is in use for this call alone.
    GetUnitOrderStep(ORDER_CATCH_HORSE)(peasant, m_Now + 100);
    *m = open;
    ASSERT_EQ(peasant->GetCurrentOrderKind(), ORDER_MOVE);
    const Order* walk = peasant->GetCurrentOrder();
    const float gx = walk->GetFloat(20), gy = walk->GetFloat(24);
    // Not the horse's centre: at the lead point's distance from the horse,
    // on the side the path to the peasant leaves it, which the horse faces.
    const float dx = gx - horse->m_Position.x, dy = gy - horse->m_Position.y;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), reach, 0.01f);
    // The peasant waits to the west, so the goal should be near (38.6, 40), well below the limit
    // of 39.3.
    EXPECT_LT(gx, horse->m_Position.x - 0.5f * reach);
    Z_Vector ahead;
    horse->GetForward(ahead);
    // Divided by the distance, the product is the cosine between the horse's facing and the goal;
    // above 0.99 they differ by about 8 degrees at most.
    EXPECT_GT((ahead.x * dx + ahead.y * dy) / reach, 0.99f);
}

TEST_F(HorseTest, APeasantTamesAWildHorseOnItsSecondAttemptAndStablesIt)
{
    Building* stable = BuildingManager::CreateBuilding(10, 0);
    ASSERT_NE(stable, nullptr);
    BuildingManager::PlaceBuilding(stable, Z_Vector(30, 60, 0), 0.0f);
    stable->CompleteConstruction();
    Unit* horse = Make(KIND_WILD_HORSE, UNIT_NEUTRAL_OWNER, 40, 40);
    horse->m_FleeStart = m_Now;
    horse->m_FleeTime = 1000000;  // stands
    Unit* peasant = Make(kPeasant, 0, 34, 40);
    // The test depends on the player lacking this technique, as the horse is expected to bolt from
    // the first attempt.
    ASSERT_EQ(peasant->HasTechniqueFor(23), 0);
    Order catchIt;
    catchIt.m_Kind = ORDER_CATCH_HORSE;
    catchIt.m_Priority = 1;
    catchIt.SetInt(20, horse->GetHandle());
    catchIt.SetInt(24, 0xFFFF);
    catchIt.SetInt(28, 12);
    peasant->m_TargetIsWildHorse = 1;
    peasant->AddOrder(catchIt);
    bool bolted = false, led = false;
    uint16_t firstTry = 0xFFFF;
    // Allows 90 s and ends early once the horse has left the world, which happens when it is
    // stabled.
    for (int i = 0; i < 900 && horse->IsInUse() && !horse->IsDead(); ++i) {
        Run(100);
        // The mode is read from the base order, since a move or another order may lie on top while
        // the horse bolts.
        const OrderNode* base = horse->m_Orders.GetBase();
        if (base != nullptr && base->order.GetInt(24) == HORSE_MODE_BOLTING)
            bolted = true;
        // 0xFFFF stands for no horse. The first handle seen is kept, to show that the attempt was
        // made on the horse that was ordered.
        if (firstTry == 0xFFFF && peasant->m_TamingHorse != 0xFFFF)
            firstTry = peasant->m_TamingHorse;
        if (horse->m_Led && !led) {
            led = true;
            EXPECT_TRUE(bolted);  // tamed only after the first attempt made it bolt
        }
    }
    EXPECT_EQ(firstTry, horse->GetHandle());
    EXPECT_TRUE(led);
    // The horse ends as a number in the stable and no longer as a unit, and the peasant's claim on
    // it must be gone as well.
    EXPECT_FALSE(horse->IsInUse() && !horse->IsDead());
    EXPECT_EQ(stable->GetStableHorseCount(), 1);
    EXPECT_EQ(peasant->m_pClaimedHorse, nullptr);
    EXPECT_EQ(PlayerManager::GetScore(0, SCORE_HORSES_CAPTURED), 1);
}

}  // namespace
