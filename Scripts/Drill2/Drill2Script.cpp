// Drill 2_Demo: training. A spearman (kind 8) enters the target range (kind
// 11) and comes out a warrior (kind 2); a new peasant joins the player with
// player 4's village, and a peasant sent into building kind 1 becomes a unit
// of kind 3.
#include "Scripts/DrillCommon/DrillSequences.h"

namespace {

// Script globals.
enum : uint32_t {
    // Slots hold ids of units, buildings and waypoints. Unlike the other two drills, this one
    // keeps no progress flags, since no event here needs one to find its lesson.
    G_HERO = 0,
    G_GUIDE = 2,
    G_SPEARMAN = 3,
    G_BUILDINGS = 4,  // 4..12: the map buildings
    G_WP_HERO = 13,
    G_WP_FARMER = 14,
    // The waypoint slots follow the order of kWaypointNames, because Setup fills them in one loop.
    // "WP_SPEARMAN1" has index 9 and so lands in slot 13 + 9 = 22.
    G_WP_GUIDE1 = 15,  // 15..18: "WP_GUIDE1" .. "WP_GUIDE4"
    G_WP_GUIDE5 = 19,  // 19..21: "WP_GUIDE5" .. "WP_GUIDE7"
    G_WP_SPEARMAN1 = 22,
    G_WP_SPEARMAN2 = 23,
    G_WP_GEISHA = 24,
    G_WP_HORSE = 25,
    G_COUNT = 26,
};

constexpr uint32_t kSpearman = 8;
constexpr uint32_t kWarrior = 2;
constexpr uint32_t kRange = 11;
constexpr uint32_t kHall = 1;
constexpr uint32_t kHallOutput = 3;
// Shares the value 2 with kWarrior without a clash: this is a building kind, the other a unit
// kind, and they go to different calls.
constexpr uint32_t kDojo = 2;

const char* const kBuildingNames[9] = {"HUT1",   "HUT2",   "HUT3",  "HUT4",     "DOJO",
                                       "TARGET", "SHRINE", "TOWER", "BATHHOUSE"};
const char* const kWaypointNames[13] = {
    "WP_HERO2",  "WP_FARMER", "WP_GUIDE1",    "WP_GUIDE2",    "WP_GUIDE3",        "WP_GUIDE4",      "WP_GUIDE5",
    "WP_GUIDE6", "WP_GUIDE7", "WP_SPEARMAN1", "WP_SPEARMAN2", "WP_GEISHAPEASANT", "WP_HORSEPEASANT"};

// Shows the range, walks the spearman up to his second waypoint and then leaves the player to send
// him in.
void Introduction(BattleScriptInterface* s)
{
    DrillStep(s, 1);
    s->SetGoal(120);
    DrillIntroduction(s, 43.54f, 108.26f);
    DrillSay(s, {{1030, 3000}, {1040, 6000}, {1050, 6000}});
    DrillCameraTo(s, 49.05f, 114.08f, true);
    DrillSay(s, {{1060, 6000}, {1070, 6000}, {1080, 6000}, {1090, 6000}});
    DrillCameraTo(s, 43.54f, 108.26f, true);
    DrillWalk(s, DrillGlobal(s, G_SPEARMAN), DrillGlobal(s, G_WP_SPEARMAN2), true);
    DrillSay(s, {{1100, 6000}});
    DrillGiveControl(s);
    // The goals once the player has control: closing the panel gives him the game.
    s->ShowGoals();
    s->RegisterUnitTypeEnteredBuildingType(0, kSpearman, kRange);
}

// Runs when the player owns exactly one warrior. It moves the scene to the second village, brings
// in the new peasant and hands the village over.
void WarriorTrained(BattleScriptInterface* s)
{
    DrillStep(s, 3);
    const uint32_t guide = DrillGlobal(s, G_GUIDE);
    DrillTakeControl(s);
    DrillSay(s, {{1110, 3000},
                 {1120, 6000},
                 {1130, 9000},
                 {1140, 6000},
                 {1150, 6000},
                 {1160, 9000},
                 {1170, 9000},
                 {1180, 6000}});
    DrillCameraTo(s, 83.99f, 110.36f, true);
    // Slots 20 and 21 are "WP_GUIDE6" and "WP_GUIDE7": the guide is set at the first and walks to
    // the second.
    s->UnitSetWaypoint(guide, DrillGlobal(s, G_WP_GUIDE5 + 1));
    DrillWalk(s, guide, DrillGlobal(s, G_WP_GUIDE5 + 2), true);
    s->UnitFacePosition(guide, 83.99f, 110.36f, 1);
    s->WaitGameTime(0.5f);
    DrillSay(s, {{1190, 3000}, {1200, 6000}, {1210, 6000}});
    // This id stays local because no later step asks for this particular peasant; the next wait is
    // for the unit kind.
    uint32_t peasant = DRILL_NONE;
    s->UnitCreate(DRILL_PEASANT, 0, peasant, -1.0f, -1.0f);
    s->UnitSetWaypoint(peasant, DrillGlobal(s, G_WP_GUIDE5 + 1));
    DrillWalk(s, peasant, DrillGlobal(s, G_WP_GEISHA), true);
    s->UnitFaceUnit(guide, peasant, 1);
    DrillSay(s, {{1220, 6000}});
    // Player 4's village has to change hands before the wait below, which counts entries by units
    // of player 0.
    s->ConvertPlayer(4, 0);
    // With training off in these two buildings, the hall is left as the place for the peasant.
    // Ending switches both back on.
    s->EnableBuildingTypeTraining(kDojo, 0);
    s->EnableBuildingTypeTraining(kRange, 0);
    DrillGiveControl(s);
    s->RegisterUnitTypeEnteredBuildingType(0, DRILL_PEASANT, kHall);
}

void Ending(BattleScriptInterface* s)
{
    DrillStep(s, 5);
    DrillTakeControl(s);
    DrillSay(s, {{1260, 3000}});
    s->UnitFacePosition(DrillGlobal(s, G_GUIDE), 83.99f, 110.36f, 1);
    DrillSay(s, {{1270, 3000}, {1280, 6000}, {1290, 6000}, {1300, 6000}, {1310, 3000}});
    s->GameCameraEnableScrolling();
    BattleScriptInterface::EnableUserSkip();
    DrillGiveControl(s);
    // Undoes the two switches set in WarriorTrained, so that they do not outlast the drill.
    s->EnableBuildingTypeTraining(kDojo, 1);
    s->EnableBuildingTypeTraining(kRange, 1);
    DrillLiftLocks(s);
    s->EnableMiniMapInput(1);
    DrillComplete(s);
}

}  // namespace

DRILL_EXPORT void Setup(BattleScriptInterface* s)
{
    DrillHideGame(s, G_COUNT, true);
    // Stays off for the whole drill; the peasants of the lesson come from the script and from
    // player 4's village.
    s->DisablePeasantCreation(0);
    s->EnableDemolish(0);
    s->GameCameraDisableScrolling();
    s->EnableMiniMapInput(0);
    s->UnitGlobalLockIdle();
    s->UnitGlobalLockReady();
    s->ResourceSetRice(0, 100);
    s->ResourceSetWater(0, 100);

    // Has to run before the units are created, since their starting points are read from these
    // slots. The 13 names fill slots 13 to 25.
    for (uint32_t i = 0; i < 13; ++i)
        DrillWaypoint(s, G_WP_HERO + i, kWaypointNames[i]);
    for (uint32_t i = 0; i < 9; ++i)
        DrillObject(s, G_BUILDINGS + i, kBuildingNames[i]);
    // Indexes 6 and 7 of kBuildingNames, slots 10 and 11, so reordering the names would remove
    // other buildings.
    s->BuildingDeleteBuilding(DrillGlobal(s, G_BUILDINGS + 6));  // the shrine
    s->BuildingDeleteBuilding(DrillGlobal(s, G_BUILDINGS + 7));  // the tower

    const uint32_t hero = DrillCreate(s, G_HERO, DRILL_HERO, 0, DrillGlobal(s, G_WP_HERO));
    DrillCreate(s, G_SPEARMAN, kSpearman, 0, DrillGlobal(s, G_WP_SPEARMAN1));
    const uint32_t guide = DrillCreate(s, G_GUIDE, DRILL_GUIDE, 5, DrillGlobal(s, G_WP_GUIDE5));
    s->UnitFaceUnit(guide, hero, 0);

    DrillMusic(s, 6);
    s->RegisterCountdownSystemTimer(DRILL_START_TIMER, 0.01f);
}

DRILL_EXPORT void Event(BattleScriptInterface* s, BSEvent code, unsigned int a, unsigned int b)
{
    switch (code) {
    case BSE_COUNTDOWN_SYSTEM_TIMER:
        if (a == DRILL_START_TIMER)
            Introduction(s);
        break;
    case BSE_UNIT_TYPE_ENTERED_BUILDING_TYPE:
        // The building kind alone tells the two waits apart, as each was registered for a
        // different building.
        if (b == kRange) {
            DrillStep(s, 2);
            s->RegisterNumUnitsOnSide(0, 1, 1, BSE_EQUAL, static_cast<int32_t>(kWarrior));
        } else if (b == kHall) {
            DrillStep(s, 4);
            // Control is kept while the peasant trains; Ending gives it back.
            DrillTakeControl(s);
            DrillSay(s, {{1250, 9000}});
            s->RegisterNumUnitsOnSide(0, 1, 2, BSE_EQUAL, static_cast<int32_t>(kHallOutput));
        }
        break;
    case BSE_NUM_UNITS_ON_SIDE:
        // b is the id from the registration: 1 for the warrior, 2 for the unit the hall makes.
        if (b == 1)
            WarriorTrained(s);
        else if (b == 2)
            Ending(s);
        break;
    default:
        break;
    }
}

DRILL_SKIP_AND_ABORT()
