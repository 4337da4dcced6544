// Drill 4_Demo: horses, battle gear and techniques. A peasant befriends a
// wild horse, a spearman mounts it, a warrior takes battle gear 14 at
// building kind 9 and uses it, and techniques 4 and 5 are started and learned.
// Two limiter waypoints walk the lesson's units back when they stray. This
// drill never changes whether the player may skip.
#include "Scripts/DrillCommon/DrillSequences.h"

namespace {

// Script globals.
enum : uint32_t {
    // Slots 0 to 4 hold unit ids, written by DrillCreate when each unit appears. The slots from 14
    // on hold waypoint indices that Setup fills.
    G_HERO = 0,
    G_GUIDE = 1,
    G_WARRIOR = 2,
    G_SPEARMAN = 3,
    G_PEASANT = 4,
    G_WP_HERO = 14,
    G_WP_GUIDE9 = 20,  // 20..23: "WP_GUIDE9" .. "WP_GUIDE12"
    G_WP_SPEARMAN1 = 24,
    G_WP_SPEARMAN2 = 25,
    G_WP_LIMITER1 = 26,
    G_WP_LIMITER2 = 27,
    G_WP_WARRIOR1 = 28,
    G_WP_WARRIOR2 = 29,
    G_WP_HORSE = 30,
    // Setup creates this many globals, so it has to stay one above the highest slot used here.
    G_COUNT = 31,
};

constexpr uint32_t kWarrior = 2;
constexpr uint32_t kSpearman = 8;
constexpr uint32_t kArmoury = 9;
constexpr uint32_t kGear = 14;
constexpr uint32_t kLimitRadius = 15;
// Kept apart from kLockedTechniques because GearUsed enables these two during the lesson, while
// the other ten stay off until TechniqueLearned.
constexpr uint32_t kLessonTechniques[2] = {4, 5};
constexpr uint32_t kLockedTechniques[10] = {23, 7, 20, 0, 6, 21, 3, 2, 1, 24};
constexpr int32_t kLockedBuildings[4] = {11, 2, 6, 13};
constexpr uint32_t kLockedTraining[3] = {11, 2, 1};

// n is the number in the waypoint's name, not an offset: Guide(s, 11) reads slot 20 + 11 - 9 = 22,
// which holds "WP_GUIDE11". Only 9 to 12 are valid; 13 would read slot 24, a spearman waypoint.
uint32_t Guide(BattleScriptInterface* s, uint32_t n)
{
    return DrillGlobal(s, G_WP_GUIDE9 + n - 9);
}

void WatchLimiters(BattleScriptInterface* s, uint32_t unit)
{
    s->RegisterUnitNearWaypoint(unit, DrillGlobal(s, G_WP_LIMITER1), kLimitRadius);
    s->RegisterUnitNearWaypoint(unit, DrillGlobal(s, G_WP_LIMITER2), kLimitRadius);
}

// Runs from the start timer while the player still has no control, which DrillHideGame took away.
// It ends by registering the events that carry the drill on.
void Introduction(BattleScriptInterface* s)
{
    DrillStep(s, 1);
    s->SetGoal(140);
    DrillIntroduction(s, 34.87f, 98.83f);
    DrillSay(s, {{2100, 6000},
                 {2110, 6000},
                 {2120, 6000},
                 {2130, 6000},
                 {2140, 6000},
                 {2150, 3000},
                 {2155, 9000},
                 {2160, 6000}});
    s->WaitGameTime(1.0f);
    DrillCameraTo(s, 112.38f, 76.95f, true);
    const uint32_t guide = DrillGlobal(s, G_GUIDE);
    s->UnitSetWaypoint(guide, Guide(s, 10));
    // The script waits for the arrival, so the turn on the next line is made at the destination
    // and not on the way.
    DrillWalk(s, guide, Guide(s, 11), true);
    s->UnitFacePosition(guide, 113.18f, 69.21f, 1);
    const uint32_t peasant = DrillCreate(s, G_PEASANT, DRILL_PEASANT, 0, DrillGlobal(s, G_WP_HORSE));
    DrillSay(s, {{2180, 3000}, {2190, 6000}, {2200, 6000}});
    DrillCameraTo(s, 97.75f, 91.79f, true);
    DrillSay(s, {{2210, 3000}, {2220, 6000}, {2230, 6000}});
    // Passing true also ends the scrolling lock that Setup placed; this is the first time the
    // player gets control.
    DrillGiveControl(s, true);
    // The goals once the player has control: closing the panel gives him the game.
    s->ShowGoals();
    s->RegisterHorseBefriended(0);
    WatchLimiters(s, peasant);
}

// A lesson unit came too near a limiter: it walks back and the watch on that
// limiter is made again.
void WalkBack(BattleScriptInterface* s, uint32_t unit, uint32_t limiter)
{
    // Event lets only the peasant and the spearman through, so a unit that is not the peasant must
    // be the spearman.
    const bool peasant = unit == DrillGlobal(s, G_PEASANT);
    const bool first = limiter == DrillGlobal(s, G_WP_LIMITER1);
    // The step global can go down here: a peasant who strays after the horse was befriended at
    // step 3 sets it back to 2.
    DrillStep(s, peasant ? 2 : 5);
    DrillTakeControl(s, true);
    if (peasant) {
        // The walk is not waited for. The camera move and the lines run while the unit is on its
        // way.
        DrillWalk(s, unit, DrillGlobal(s, G_WP_HORSE));
        DrillCameraTo(s, 97.75f, 91.79f, false);
        DrillSay(s, {{2820, first ? 3000u : 5000u}, {2230, 5000}});
    } else {
        DrillWalk(s, unit, DrillGlobal(s, G_WP_SPEARMAN2));
        DrillCameraTo(s, 112.38f, 76.95f, false);
        DrillSay(s, {{2820, 3000}, {2260, 6000}, {2270, 6000}});
    }
    DrillGiveControl(s, true);
    // Only the limiter that fired is registered again, and this comes last, so the spoken lines
    // give the unit time to leave the radius first.
    s->RegisterUnitNearWaypoint(unit, limiter, kLimitRadius);
}

void HorseCaptured(BattleScriptInterface* s)
{
    DrillStep(s, 4);
    DrillTakeControl(s, true);
    DrillCameraTo(s, 112.38f, 76.95f, true);
    const uint32_t spearman = DrillCreate(s, G_SPEARMAN, kSpearman, 0, DrillGlobal(s, G_WP_SPEARMAN1));
    DrillWalk(s, spearman, DrillGlobal(s, G_WP_SPEARMAN2));
    DrillSay(s, {{2260, 6000}, {2270, 6000}});
    DrillGiveControl(s);
    WatchLimiters(s, spearman);
    // Kind 9 is not in kLockedTraining, so Setup leaves its training alone. It is switched off
    // here and on again in SpearmanSelected, once the warrior has arrived.
    s->EnableBuildingTypeTraining(kArmoury, 0);
    s->RegisterUnitMounted(spearman);
}

// Closes the horse part and opens the battle gear part: the spearman is removed, the guide is
// moved back and the warrior walks in.
void SpearmanSelected(BattleScriptInterface* s)
{
    DrillStep(s, 7);
    DrillTakeControl(s);
    DrillSay(s, {{2320, 3000}, {2330, 6000}, {2340, 9000}, {2350, 6000}, {2355, 6000}, {2360, 9000}});
    s->WaitGameTime(0.5f);
    DrillSay(s, {{2370, 6000}, {2380, 9000}, {2390, 9000}, {2395, 6000}});
    // The glide takes 1.5 s and is not waited for. The waits of 1 s and 0.5 s below add up to the
    // same time, so the guide is moved and the spearman deleted while the camera is still moving,
    // and the next line starts about when it stops.
    DrillCameraTo(s, 34.87f, 98.83f, false);
    s->WaitGameTime(1.0f);
    const uint32_t guide = DrillGlobal(s, G_GUIDE);
    s->UnitSetWaypoint(guide, Guide(s, 9));
    s->UnitFaceUnit(guide, DrillGlobal(s, G_HERO), 1);
    s->UnitDelete(DrillGlobal(s, G_SPEARMAN));
    s->WaitGameTime(0.5f);
    DrillSay(s, {{2400, 6000}, {2401, 3000}, {2402, 3000}});
    s->WaitGameTime(1.0f);
    DrillSay(s, {{2410, 6000}, {2420, 6000}, {2425, 6000}, {2430, 9000}});
    const uint32_t warrior = DrillCreate(s, G_WARRIOR, kWarrior, 0, DrillGlobal(s, G_WP_WARRIOR1));
    DrillWalk(s, warrior, DrillGlobal(s, G_WP_WARRIOR2), true);
    DrillSay(s, {{2440, 6000}});
    s->EnableBuildingTypeTraining(kArmoury, 1);
    DrillGiveControl(s);
    // The watch is by unit kind and building kind, not by the id of the warrior just created;
    // Event accordingly compares its first value with kWarrior.
    s->RegisterUnitTypeEnteredBuildingType(0, kWarrior, kArmoury);
}

void GearUsed(BattleScriptInterface* s)
{
    DrillStep(s, 10);
    DrillTakeControl(s);
    DrillSay(s, {{2500, 3000},
                 {2510, 6000},
                 {2520, 9000},
                 {2530, 6000},
                 {2540, 3000},
                 {2550, 9000},
                 {2555, 3000},
                 {2556, 9000},
                 {2557, 9000},
                 {2560, 9000},
                 {2570, 3000}});
    DrillCameraTo(s, 42.7f, 109.77f, true);
    const uint32_t guide = DrillGlobal(s, G_GUIDE);
    DrillWalk(s, guide, Guide(s, 12), true);
    s->UnitFaceUnit(guide, DrillGlobal(s, G_HERO), 1);
    DrillSay(s, {{2580, 6000},
                 {2590, 6000},
                 {2595, 6000},
                 {2600, 6000},
                 {2605, 6000},
                 {2610, 6000},
                 {2620, 6000},
                 {2630, 3000}});
    DrillGiveControl(s);
    for (uint32_t t : kLessonTechniques)
        s->EnableTechnique(static_cast<int32_t>(t), 1);
    // Both kinds are also in kLockedTraining, whose remaining entry, kind 1, stays off until
    // TechniqueLearned.
    s->EnableBuildingTypeTraining(2, 1);
    s->EnableBuildingTypeTraining(11, 1);
    // The two selections may come in either order, so step 12 can be reached before step 11. Only
    // selecting kind 2 registers the technique events that lead to the end.
    s->RegisterBuildingTypeSelected(2, 0);
    s->RegisterBuildingTypeSelected(11, 0);
}

// Control is not taken here because the technique-started case took it and kept it; the
// DrillGiveControl below ends that stretch. Learning one of the two lesson techniques is enough to
// get here.
void TechniqueLearned(BattleScriptInterface* s)
{
    DrillStep(s, 14);
    DrillSay(s, {{2710, 3000}, {2720, 6000}, {2730, 6000}, {2735, 6000}, {2740, 6000}, {2750, 3000}, {2760, 9000}});
    s->DialogueUnloadActor(DRILL_NARRATOR);
    DrillGiveControl(s);
    // These three loops undo the locks Setup made from the same tables. Techniques 4 and 5 are
    // missing from them because GearUsed has already enabled both.
    for (int32_t kind : kLockedBuildings)
        s->EnableBuildingType(kind, 1);
    for (uint32_t kind : kLockedTraining)
        s->EnableBuildingTypeTraining(kind, 1);
    for (uint32_t t : kLockedTechniques)
        s->EnableTechnique(static_cast<int32_t>(t), 1);
    DrillLiftLocks(s);
    s->EnableMiniMapInput(1);
    DrillComplete(s);
}

// Names both entries by index. A third entry in kLessonTechniques would be enabled and registered
// by the loops elsewhere, yet its events would be dropped here.
bool LessonTechnique(uint32_t t)
{
    return t == kLessonTechniques[0] || t == kLessonTechniques[1];
}

}  // namespace

DRILL_EXPORT void Setup(BattleScriptInterface* s)
{
    // Must come first: it creates the globals that the DrillWaypoint and DrillCreate calls below
    // write to.
    DrillHideGame(s, G_COUNT, false);
    s->DisablePeasantCreation(0);
    s->EnableDemolish(0);
    s->UnitGlobalLockIdle();
    s->UnitGlobalLockReady();
    s->SetPlayerTechLevel(0, 2);
    s->ResourceSetRice(0, 200);
    s->ResourceSetWater(0, 200);
    s->AddToYangPoints(0, 2);
    s->GameCameraDisableScrolling();
    s->EnableMiniMapInput(0);

    // The waypoints are looked up before any unit is created, since DrillCreate takes its waypoint
    // from these globals.
    DrillWaypoint(s, G_WP_HERO, "WP_HERO4");
    DrillWaypoint(s, G_WP_GUIDE9, "WP_GUIDE9");
    // The four guide waypoints need consecutive slots in the order of their numbers, because Guide
    // computes the slot.
    DrillWaypoint(s, G_WP_GUIDE9 + 1, "WP_GUIDE10");
    DrillWaypoint(s, G_WP_GUIDE9 + 2, "WP_GUIDE11");
    DrillWaypoint(s, G_WP_GUIDE9 + 3, "WP_GUIDE12");
    DrillWaypoint(s, G_WP_SPEARMAN1, "WP_SPEARMAN1");
    DrillWaypoint(s, G_WP_SPEARMAN2, "WP_SPEARMAN2");
    DrillWaypoint(s, G_WP_LIMITER1, "WP_LIMITER1");
    DrillWaypoint(s, G_WP_LIMITER2, "WP_LIMITER2");
    DrillWaypoint(s, G_WP_WARRIOR1, "WP_WARRIOR1");
    DrillWaypoint(s, G_WP_WARRIOR2, "WP_WARRIOR2");
    DrillWaypoint(s, G_WP_HORSE, "WP_HORSEPEASANT");

    const uint32_t hero = DrillCreate(s, G_HERO, DRILL_HERO, 0, DrillGlobal(s, G_WP_HERO));
    s->UnitStandGuard(hero);
    const uint32_t guide = DrillCreate(s, G_GUIDE, DRILL_GUIDE, 1, DrillGlobal(s, G_WP_GUIDE9));
    s->UnitFaceUnit(guide, hero, 0);
    s->UnitFaceUnit(hero, guide, 0);

    for (int32_t kind : kLockedBuildings)
        s->EnableBuildingType(kind, 0);
    for (uint32_t kind : kLockedTraining)
        s->EnableBuildingTypeTraining(kind, 0);
    // This list repeats kLockedTechniques and kLessonTechniques, ten and two entries. A technique
    // added to either table has to be added here too, or it is never locked at the start.
    for (uint32_t t : {23u, 7u, 20u, 0u, 6u, 21u, 3u, 2u, 1u, 24u, 4u, 5u})
        s->EnableTechnique(static_cast<int32_t>(t), 0);
    DrillMusic(s, 11);
    // The introduction is started through Event by this very short timer, so Setup can return
    // first.
    s->RegisterCountdownSystemTimer(DRILL_START_TIMER, 0.01f);
}

// Drives the drill as a chain: nearly every case plays its lines and then registers the event that
// the next case waits for, so a later step cannot fire early. What a and b hold depends on the
// event: unit and waypoint for a limiter, while for techniques the number is in b.
DRILL_EXPORT void Event(BattleScriptInterface* s, BSEvent code, unsigned int a, unsigned int b)
{
    switch (code) {
    case BSE_COUNTDOWN_SYSTEM_TIMER:
        if (a == DRILL_START_TIMER)
            Introduction(s);
        break;
    case BSE_UNIT_NEAR_WAYPOINT:
        if ((a == DrillGlobal(s, G_PEASANT) || a == DrillGlobal(s, G_SPEARMAN)) &&
            (b == DrillGlobal(s, G_WP_LIMITER1) || b == DrillGlobal(s, G_WP_LIMITER2)))
            WalkBack(s, a, b);
        break;
    case BSE_HORSE_BEFRIENDED:
        // The player keeps control during these lines, unlike in most later steps.
        DrillStep(s, 3);
        DrillSay(s, {{2240, 3000}, {2250, 6000}});
        s->RegisterNumHorsesCaptured(0, 1);
        break;
    case BSE_NUM_HORSES_CAPTURED:
        HorseCaptured(s);
        break;
    case BSE_UNIT_MOUNTED:
        if (a == DrillGlobal(s, G_SPEARMAN)) {
            DrillStep(s, 6);
            DrillTakeControl(s);
            DrillSay(s, {{2280, 3000}, {2290, 6000}, {2300, 6000}, {2310, 3000}});
            DrillGiveControl(s);
            // Registered only after the lines, for this one unit, so the lesson goes on with a
            // selection of the spearman.
            s->RegisterUnitSelected(a);
        }
        break;
    case BSE_UNIT_SELECTED:
        if (a == DrillGlobal(s, G_SPEARMAN))
            SpearmanSelected(s);
        break;
    case BSE_UNIT_TYPE_ENTERED_BUILDING_TYPE:
        if (a == kWarrior) {
            DrillStep(s, 8);
            DrillTakeControl(s);
            DrillSay(s, {{2450, 9000}});
            s->WaitGameTime(3.0f);
            DrillSay(s, {{2460, 6000}, {2470, 6000}});
            DrillGiveControl(s);
            s->RegisterUnitTypeSelected(kWarrior, 0);
        }
        break;
    case BSE_UNIT_TYPE_SELECTED:
        if (a == kWarrior) {
            DrillStep(s, 9);
            DrillTakeControl(s);
            DrillSay(s, {{2480, 6000}, {2490, 6000}});
            DrillGiveControl(s);
            s->RegisterBattleGearUsed(0, kGear);
        }
        break;
    case BSE_BATTLE_GEAR_USED:
        GearUsed(s);
        break;
    case BSE_BUILDING_TYPE_SELECTED:
        if (a == 2) {
            DrillStep(s, 11);
            DrillTakeControl(s);
            DrillSay(s, {{2640, 6000}, {2650, 6000}, {2660, 9000}, {2670, 9000}, {2680, 6000}});
            DrillGiveControl(s);
            // Both techniques are watched, and starting either one moves the drill on.
            for (uint32_t t : kLessonTechniques)
                s->RegisterTechniqueStarted(0, t);
        } else if (a == 11) {
            DrillStep(s, 12);
            DrillTakeControl(s);
            DrillSay(s, {{2635, 3000}, {2636, 3000}, {2637, 6000}});
            DrillGiveControl(s);
        }
        break;
    case BSE_TECHNIQUE_STARTED:
        if (LessonTechnique(b)) {
            // Control is taken and not given back in this case; TechniqueLearned returns it.
            DrillStep(s, 13);
            DrillTakeControl(s);
            DrillSay(s, {{2690, 3000}, {2700, 9000}});
            for (uint32_t t : kLessonTechniques)
                s->RegisterTechniqueLearned(0, t);
        }
        break;
    case BSE_TECHNIQUE_LEARNED:
        if (LessonTechnique(b))
            TechniqueLearned(s);
        break;
    default:
        break;
    }
}

// With no argument the macro's Abort runs DrillAbort and nothing more.
DRILL_SKIP_AND_ABORT()
