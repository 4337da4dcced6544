// Drill 1_Demo: the peasant economy. The hero meets a farmer whose peasant
// joins the player, builds huts (kind 6) until a second peasant comes, fetches
// rice and water from the pond, builds a training hall (kind 2), waters the
// rice fields and trains a spearman there.
#include "Scripts/DrillCommon/DrillSequences.h"

namespace {

// Script globals.
enum : uint32_t {
    G_HERO = 0,
    G_FARMER = 1,  // the peasant of player 3 that joins the player
    G_GUIDE = 2,
    G_BUILDINGS = 3,  // 3..10: the map buildings, all removed at the start
    // Set by HutsBuilt. It silences the huts reminder in Event and lets a selected peasant start
    // the rice lesson.
    G_HUTS_BUILT = 12,
    G_DOJO_BUILT = 13,
    // Set by WaterCollected once 50 water is in; from then on a selected peasant leads to the
    // training hall lesson instead of the rice lesson.
    G_WATER_DONE = 14,
    // Set when the second rice field is watered. RiceCollected and WaterCollected each serve two
    // lessons and read this flag to tell the later one from the earlier.
    G_WATERED = 15,
    G_WP_HERO = 16,
    G_WP_FARMER = 17,
    G_WP_GUIDE1 = 18,  // 18..21: "WP_GUIDE1" .. "WP_GUIDE4"
    G_WP_GEISHA = 22,
    G_WP_HORSE = 23,
    // Setup passes this to DrillHideGame, so it has to stay one past the last slot (G_WP_HORSE,
    // 23) when slots are added.
    G_COUNT = 24,
};

constexpr uint32_t kHut = 6;
constexpr uint32_t kDojo = 2;
// What the training hall makes of a peasant (the spearman); the drill ends
// when the player has one.
constexpr uint32_t kSpearman = 8;

const char* const kBuildingNames[8] = {"HUT1", "HUT2", "HUT3", "HUT4", "DOJO", "TARGET", "SHRINE", "TOWER"};

// n counts from 1: Guide(s, 3) reads slot 18 + 3 - 1 = 20, which Setup filled with "WP_GUIDE3".
// The four guide slots have to stay consecutive for this to work.
uint32_t Guide(BattleScriptInterface* s, uint32_t n)
{
    return DrillGlobal(s, G_WP_GUIDE1 + n - 1);
}

// The last lessons, after the rice fields are watered: the training hall
// takes a peasant and makes a spearman of it.
void ClosingLesson(BattleScriptInterface* s, uint32_t ms)
{
    DrillStep(s, 20);
    // The callers choose the pace: 3000 when there was enough rice at once, 5000 when the player
    // had to fetch water first.
    DrillSay(s, {{950, ms}, {960, ms}, {970, ms}});
    s->RegisterUnitTypeEnteredBuildingType(0, DRILL_PEASANT, kDojo);
}

// Hands over as the later lessons do: the last step registers an event, and Event maps that event
// to the next lesson. Without the registration the drill would stop here.
void Introduction(BattleScriptInterface* s)
{
    DrillStep(s, 1);
    s->SetGoal(110);
    DrillIntroduction(s, 20.1f, 20.81f);
    DrillSay(s,
             {{200, 3000}, {210, 3000}, {220, 6000}, {230, 9000}, {240, 6000}, {245, 3000}, {250, 6000}, {260, 3000}});
    DrillGiveControl(s);
    // The goals once the player has control: closing the panel gives him the game.
    s->ShowGoals();
    s->RegisterUnitSelected(DrillGlobal(s, G_HERO));
}

void HeroSelected(BattleScriptInterface* s)
{
    DrillStep(s, 2);
    DrillTakeControl(s);
    DrillSay(s, {{270, 3000}, {280, 6000}, {290, 6000}});
    DrillWalk(s, DrillGlobal(s, G_GUIDE), Guide(s, 2));
    // Setup switched scrolling and the minimap off. The player needs them to lead the hero to the
    // farm, and HeroAtFarm takes them away again.
    s->GameCameraEnableScrolling();
    s->EnableMiniMapInput(1);
    DrillGiveControl(s);
    s->RegisterUnitNearWaypoint(DrillGlobal(s, G_HERO), DrillGlobal(s, G_WP_FARMER), 10);
}

void HeroAtFarm(BattleScriptInterface* s)
{
    DrillStep(s, 3);
    const uint32_t hero = DrillGlobal(s, G_HERO);
    DrillTakeControl(s);
    s->UnitSetIdle(hero);
    s->UnitFaceUnit(DrillGlobal(s, G_GUIDE), hero, 1);
    DrillCameraTo(s, 17.45f, 67.6f, false);
    s->GameCameraDisableScrolling();
    s->EnableMiniMapInput(0);
    s->UnitFaceUnit(DrillGlobal(s, G_FARMER), hero, 1);
    DrillSay(s, {{300, 3000}, {310, 6000}, {320, 3000}, {330, 9000}, {340, 6000}, {350, 3000}});
    // The farmer was created for player 3. From here he counts as the player's peasant, the first
    // of the two that HutsBuilt waits for. His slot is read again for the selection below, so this
    // relies on his id surviving the change of owner.
    s->ConvertPlayer(3, 0);
    DrillSay(s, {{360, 3000}, {370, 6000}});
    DrillGiveControl(s);
    s->RegisterUnitSelected(DrillGlobal(s, G_FARMER));
}

void FarmerSelected(BattleScriptInterface* s)
{
    DrillStep(s, 4);
    DrillTakeControl(s);
    DrillSay(s, {{380, 6000}, {390, 6000}, {400, 9000}, {410, 9000}, {420, 6000}});
    DrillGiveControl(s);
    s->RegisterBuildingTypeIsConstructing(0, kHut);
}

void HutsBuilt(BattleScriptInterface* s)
{
    DrillStep(s, 7);
    s->SetGoal(111);
    // The reminder timer started with the first hut may still be running; with this flag set it
    // expires without a word.
    s->SetScriptGlobal(G_HUTS_BUILT, 1);
    // HutsBuilt returns without handing control back; TwoPeasants does that after its camera tour.
    DrillTakeControl(s);
    DrillSay(s, {{430, 3000}, {440, 6000}});
    // The 2 is the number of peasants wanted, the 1 an id that comes back to Event as b. The
    // farmer is the first, so one new peasant completes the count. The wait is set up before
    // creation is enabled below, so it is in place when that peasant arrives.
    s->RegisterNumUnitsOnSide(0, 2, 1, BSE_EQUAL, static_cast<int32_t>(DRILL_PEASANT));
    s->WaitGameTime(1.0f);
    s->EnablePeasantCreation(0);
    // The 0 turns the type off, so the player cannot go on adding huts during the later lessons.
    s->EnableBuildingType(static_cast<int32_t>(kHut), 0);
}

void TwoPeasants(BattleScriptInterface* s)
{
    DrillStep(s, 8);
    DrillSay(s, {{460, 6000},
                 {470, 6000},
                 {480, 9000},
                 {490, 6000},
                 {500, 9000},
                 {510, 6000},
                 {520, 6000},
                 {530, 3000},
                 {540, 6000},
                 {550, 6000},
                 {560, 3000},
                 {570, 6000},
                 {580, 9000}});
    DrillWalk(s, DrillGlobal(s, G_GUIDE), Guide(s, 3));
    s->WaitGameTime(2.0f);
    DrillCameraTo(s, 10.17f, 94.07f, true);
    DrillSay(s, {{590, 6000}});
    DrillCameraTo(s, 17.45f, 70.1f, false);
    DrillSay(s, {{600, 3000}});
    // Control comes back before the last lines, so the player can act while they are spoken. The
    // selection that starts the next lesson is registered after them.
    DrillGiveControl(s);
    DrillSay(s, {{610, 3000}, {620, 3000}, {630, 6000}, {640, 6000}, {650, 6000}, {660, 3000}, {665, 6000}});
    s->RegisterUnitTypeSelected(DRILL_PEASANT, 0);
}

// A peasant selected: three steps wait for it; the flags tell them apart.
void PeasantKindSelected(BattleScriptInterface* s)
{
    // The flags in the order huts, water, hall read 1,0,0 for the rice lesson, 1,1,0 for the hall
    // lesson and 1,1,1 for the watering lesson. With 1,1,1 the first test fails on water and the
    // second on the hall, so the third branch runs.
    if (DrillGlobal(s, G_HUTS_BUILT) == 1 && DrillGlobal(s, G_WATER_DONE) == 0) {
        DrillStep(s, 9);
        DrillSay(s, {{670, 9000}, {680, 9000}});
        s->GameCameraEnableScrolling();
        s->EnableMiniMapInput(1);
        DrillGiveControl(s);
        // The 110 returns to RiceCollected as the amount and is matched there exactly, so the two
        // places have to change together.
        s->RegisterRiceCollected(0, 110);
    } else if (DrillGlobal(s, G_WATER_DONE) == 1 && DrillGlobal(s, G_DOJO_BUILT) == 0) {
        DrillStep(s, 12);
        DrillTakeControl(s);
        DrillSay(s, {{760, 3000}, {770, 6000}, {780, 6000}, {790, 6000}, {800, 6000}});
        DrillGiveControl(s);
        s->RegisterBuildingTypeIsConstructing(0, kDojo);
    } else if (DrillGlobal(s, G_DOJO_BUILT) == 1) {
        DrillStep(s, 16);
        DrillSay(s, {{890, 6000}, {900, 6000}});
        s->RegisterRiceWatered(0, 2);
    }
}

void RiceCollected(BattleScriptInterface* s, uint32_t amount)
{
    // Two waits end here: 110 rice before the fields are watered, 30 rice after. Any other pairing
    // of amount and flag does nothing.
    if (amount == 110 && DrillGlobal(s, G_WATERED) == 0) {
        DrillStep(s, 10);
        DrillTakeControl(s);
        DrillSay(s, {{690, 6000}});
        DrillWalk(s, DrillGlobal(s, G_GUIDE), Guide(s, 4));
        DrillCameraTo(s, 17.81f, 109.59f, false);
        DrillSay(s, {{700, 6000}});
        // Registered in the middle of the scene, before the last line and the camera's return, so
        // the wait for water already stands when the player gets control.
        s->RegisterWaterCollected(0, 50);
        DrillSay(s, {{710, 6000}});
        s->WaitGameTime(1.5f);
        DrillCameraTo(s, 17.58f, 72.9f, false);
        DrillGiveControl(s);
    } else if (amount == 30 && DrillGlobal(s, G_WATERED) == 1) {
        DrillStep(s, 18);
        // 15 rice goes straight to the closing lesson. With 14 the player is sent for 15 water,
        // and WaterCollected then leads to the same lesson.
        if (s->GetPlayerRice(0) > 14) {
            ClosingLesson(s, 3000);
        } else {
            DrillSay(s, {{950, 3000}, {960, 3000}});
            s->RegisterWaterCollected(0, 15);
        }
    }
}

void WaterCollected(BattleScriptInterface* s, uint32_t amount)
{
    // The flag has to be tested first: the second wait is for 15 water, which the test for 50
    // below would turn away.
    if (DrillGlobal(s, G_WATERED) == 1) {
        DrillStep(s, 19);
        ClosingLesson(s, 5000);
    } else if (amount >= 50) {
        DrillStep(s, 11);
        DrillTakeControl(s);
        DrillSay(s, {{720, 3000}, {730, 3000}, {740, 6000}, {750, 3000}});
        // Set before the peasant selection is registered again, because that same event now has to
        // reach the hall branch of PeasantKindSelected.
        s->SetScriptGlobal(G_WATER_DONE, 1);
        DrillGiveControl(s);
        s->RegisterUnitTypeSelected(DRILL_PEASANT, 0);
    }
}

void DojoBuilt(BattleScriptInterface* s)
{
    DrillStep(s, 15);
    s->SetGoal(112);
    // Silences the hall reminder of timer 3 and opens the last branch of PeasantKindSelected.
    s->SetScriptGlobal(G_DOJO_BUILT, 1);
    s->EnableBuildingType(static_cast<int32_t>(kDojo), 0);
    DrillTakeControl(s);
    DrillSay(s, {{830, 3000}, {840, 4000}, {850, 3000}});
    DrillWalk(s, DrillGlobal(s, G_GUIDE), Guide(s, 3));
    DrillCameraTo(s, 10.17f, 94.07f, true);
    s->UnitFaceUnit(DrillGlobal(s, G_GUIDE), DrillGlobal(s, G_HERO), 1);
    DrillSay(s, {{860, 3000}, {870, 6000}, {880, 3000}});
    DrillCameraTo(s, 17.58f, 72.9f, true);
    DrillGiveControl(s);
    s->RegisterUnitTypeSelected(DRILL_PEASANT, 0);
}

void Ending(BattleScriptInterface* s)
{
    DrillStep(s, 22);
    DrillSay(s, {{1000, 3000}, {1010, 6000}, {1020, 3000}});
    s->DialogueUnloadActor(DRILL_NARRATOR);
    BattleScriptInterface::EnableUserSkip();
    DrillGiveControl(s);
    DrillLiftLocks(s);
    DrillComplete(s);
}

}  // namespace

DRILL_EXPORT void Setup(BattleScriptInterface* s)
{
    DrillHideGame(s, G_COUNT, true);
    s->FadeScreen(0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    s->SetPlayerTechLevel(0, 1);
    s->SetMaxUnits(0, 5);
    s->EnableDemolish(0);
    // Off until HutsBuilt, so the second peasant cannot arrive before its lesson is waiting for
    // it.
    s->DisablePeasantCreation(0);
    s->DisablePeasantCreation(1);
    // Growth stays off until Event hears that two fields are watered.
    s->EnableRiceGrowth(0);
    s->ShareLOS(3, 0, 0);
    s->ShareLOS(4, 0, 0);
    s->UnitGlobalLockIdle();
    s->UnitGlobalLockReady();
    // Enough rice for the first hut, which costs no water.
    s->ResourceSetRice(0, 90);
    s->ResourceSetWater(0, 0);
    s->GameCameraDisableScrolling();
    s->EnableMiniMapInput(0);
    s->DisableUserControl();
    s->HideCursor();

    // The waypoints come first because the units below are created at ids read back from these
    // slots.
    DrillWaypoint(s, G_WP_HERO, "WP_HERO1");
    DrillWaypoint(s, G_WP_FARMER, "WP_FARMER");
    DrillWaypoint(s, G_WP_GUIDE1, "WP_GUIDE1");
    DrillWaypoint(s, G_WP_GUIDE1 + 1, "WP_GUIDE2");
    DrillWaypoint(s, G_WP_GUIDE1 + 2, "WP_GUIDE3");
    DrillWaypoint(s, G_WP_GUIDE1 + 3, "WP_GUIDE4");
    DrillWaypoint(s, G_WP_GEISHA, "WP_GEISHAPEASANT");
    DrillWaypoint(s, G_WP_HORSE, "WP_HORSEPEASANT");

    const uint32_t hero = DrillCreate(s, G_HERO, DRILL_HERO, 0, DrillGlobal(s, G_WP_HERO));
    DrillCreate(s, G_FARMER, DRILL_PEASANT, 3, DrillGlobal(s, G_WP_FARMER));
    const uint32_t guide = DrillCreate(s, G_GUIDE, DRILL_GUIDE, 2, DrillGlobal(s, G_WP_GUIDE1));
    s->UnitFaceUnit(guide, hero, 0);

    // The first pass stores the ids in slots 3 to 10; the second reads them back to remove the
    // buildings.
    for (uint32_t i = 0; i < 8; ++i)
        DrillObject(s, G_BUILDINGS + i, kBuildingNames[i]);
    for (uint32_t i = 0; i < 8; ++i)
        s->BuildingDeleteBuilding(DrillGlobal(s, G_BUILDINGS + i));

    DrillMusic(s, 12);
    // Starts the lessons from Event almost at once, instead of running the long introduction
    // inside Setup.
    s->RegisterCountdownSystemTimer(DRILL_START_TIMER, 0.01f);
}

// The meaning of a and b depends on the code: a timer brings its id in a, a building event the
// building kind in b, and a unit count the id given at registration in b.
DRILL_EXPORT void Event(BattleScriptInterface* s, BSEvent code, unsigned int a, unsigned int b)
{
    switch (code) {
    case BSE_COUNTDOWN_SYSTEM_TIMER:
        if (a == DRILL_START_TIMER) {
            Introduction(s);
        } else if (a == 2) {
            // The huts reminder, once, when they are still not built.
            if (DrillGlobal(s, G_HUTS_BUILT) == 0) {
                DrillStep(s, 6);
                DrillSay(s, {{450, 9000}});
            }
        } else if (a == 3) {
            if (DrillGlobal(s, G_DOJO_BUILT) == 0) {
                DrillStep(s, 14);
                DrillSay(s, {{810, 3000}, {820, 6000}});
            }
        }
        break;
    case BSE_UNIT_SELECTED:
        if (a == DrillGlobal(s, G_HERO))
            HeroSelected(s);
        else if (a == DrillGlobal(s, G_FARMER))
            FarmerSelected(s);
        break;
    case BSE_UNIT_NEAR_WAYPOINT:
        if (b == DrillGlobal(s, G_WP_FARMER))
            HeroAtFarm(s);
        break;
    case BSE_BUILDING_TYPE_IS_CONSTRUCTING:
        if (b == kHut) {
            DrillStep(s, 5);
            // The reminder counts from the start of construction, not from the lesson that asked
            // for it.
            s->RegisterCountdownSystemTimer(2, 180.0f);
            s->RegisterNumBuildingsBuilt(0, 1, static_cast<int32_t>(kHut));
        } else if (b == kDojo) {
            DrillStep(s, 13);
            s->RegisterCountdownSystemTimer(3, 180.0f);
            s->RegisterNumBuildingsBuilt(0, 1, static_cast<int32_t>(kDojo));
        }
        break;
    case BSE_NUM_BUILDINGS_BUILT:
        if (b == kHut)
            HutsBuilt(s);
        else if (b == kDojo)
            DojoBuilt(s);
        break;
    case BSE_NUM_UNITS_ON_SIDE:
        // These are registration ids, not counts: 1 is the wait for two peasants, 2 the wait for
        // one spearman.
        if (b == 1) {
            TwoPeasants(s);
        } else if (b == 2) {
            Ending(s);
        }
        break;
    case BSE_UNIT_TYPE_SELECTED:
        if (a == DRILL_PEASANT)
            PeasantKindSelected(s);
        break;
    case BSE_RICE_COLLECTED:
        RiceCollected(s, b);
        break;
    case BSE_WATER_COLLECTED:
        WaterCollected(s, b);
        break;
    case BSE_RICE_WATERED:
        if (b == 2) {
            DrillStep(s, 17);
            s->EnableRiceGrowth(1);
            DrillSay(s, {{910, 9000}});
            // The flag goes up before the wait for 30 rice is registered; RiceCollected ignores
            // that amount while the flag is 0.
            s->SetScriptGlobal(G_WATERED, 1);
            s->RegisterRiceCollected(0, 30);
        }
        break;
    case BSE_UNIT_TYPE_ENTERED_BUILDING_TYPE:
        if (b == kDojo) {
            DrillStep(s, 21);
            DrillSay(s, {{980, 3000}, {990, 9000}});
            s->RegisterNumUnitsOnSide(0, 1, 2, BSE_EQUAL, static_cast<int32_t>(kSpearman));
        }
        break;
    default:
        break;
    }
}

DRILL_SKIP_AND_ABORT()
