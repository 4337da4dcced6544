// Drill 3_Demo: combat and emergencies. Warriors meet a raid, the bathhouse
// burns and the player's peasants save it or lose it, the player trains
// soldiers (kind 0) and mans a watchtower (kind 13), and three boulders roll
// onto the enemy camp of player 6. Several goals run at once; flags in the
// globals tell the branches apart. Losing every building ends the drill early.
#include "Scripts/DrillCommon/DrillSequences.h"

namespace {

// Script globals.
enum : uint32_t {
    G_GUIDE = 1,
    G_WARRIOR1 = 2,  // 2..5
    G_CANNONEER1 = 6,
    G_CANNONEER2 = 7,
    G_RAIDER = 8,
    G_FIRE_PEASANT = 9,
    // Used twice: Setup stores the peasant of the raid here, and EnemyCamp later overwrites it
    // with the one that walks to the camp.
    G_DEAD_PEASANT = 10,
    G_BUILDINGS = 11,  // 11..19: "HUT1" .. "BATHHOUSE"
    // The same slot as G_BUILDINGS + 8, the last name in kBuildingNames; it moves if that list
    // changes.
    G_BATHHOUSE = 19,
    G_BOULDER1 = 20,  // 20..22
    // Works as a pair with G_SOLDIER_TRAINED. The tower and the first soldier can come in either
    // order, and the later one starts the tower lesson.
    G_TOWER_BUILT = 29,
    G_SOLDIER_TRAINED = 30,
    // Slot 31 + i belongs to the boulder in slot 20 + i.
    G_ROLLED1 = 31,  // 31..33
    // Splits one event into two: the first time player 1 has no units left means the raid is
    // beaten, the next time that the camp guards are dead.
    G_FIRST_WIPE = 34,
    G_BATHHOUSE_LOST = 36,
    G_WP_HERO = 37,
    G_WP_FARMER = 38,
    G_WP_GUIDE1 = 39,  // 39..42
    G_WP_GUIDE8 = 43,
    G_WP_GUIDE9 = 44,
    G_WP_CANNONEER1 = 45,
    G_WP_CANNONEER2 = 46,
    G_WP_RAIDER = 47,
    G_WP_WARRIOR1 = 48,  // 48..51
    G_WP_ENEMY1 = 52,    // 52..54
    G_WP_FIRE_PEASANT = 55,
    G_WP_GEISHA = 56,
    G_WP_DEAD_PEASANT = 58,
    G_WP_DEAD_PEASANT1 = 59,  // 59..61
    G_COUNT = 62,
};

constexpr uint32_t kWarrior = 2;
constexpr uint32_t kCannoneer = 20;
constexpr uint32_t kEnemy = 21;
constexpr uint32_t kRaider = 25;
constexpr uint32_t kSoldier = 0;
constexpr uint32_t kHall = 1;
constexpr uint32_t kDojo = 2;
constexpr uint32_t kHut = 6;
constexpr uint32_t kRange = 11;
constexpr uint32_t kTower = 13;
constexpr uint32_t kEnemyPlayer = 6;

const char* const kBuildingNames[9] = {"HUT1",   "HUT2",   "HUT3",  "HUT4",     "DOJO",
                                       "TARGET", "SHRINE", "TOWER", "BATHHOUSE"};

// Sets both directions at once, so the two players never hold different stances towards each other
// through this script.
void Alliance(BattleScriptInterface* s, uint32_t a, uint32_t b, bool on)
{
    if (on) {
        s->SetAllianceOn(a, b);
        s->SetAllianceOn(b, a);
    } else {
        s->SetAllianceOff(a, b);
        s->SetAllianceOff(b, a);
    }
}

void Introduction(BattleScriptInterface* s)
{
    DrillStep(s, 1);
    s->SetGoal(130);
    DrillIntroduction(s, 24.33f, 95.49f);
    s->SoundPlaySound(4, 1.0f, 0.0f);
    DrillSay(s, {{1320, 3000}, {1330, 6000}});
    // Setup allied the player with the raiders; the truce ends here, partway through the opening
    // lines.
    Alliance(s, 0, 1, false);
    DrillSay(s, {{1340, 6000}, {1350, 6000}});
    // The player finds the raiders himself: keys, screen edges and the
    // minimap move the view.
    DrillGiveControl(s, true);
    s->EnableMiniMapInput(1);
    // The goals once the player has control: closing the panel gives him the game.
    s->ShowGoals();
    // The last argument is an id that Event gets back as a: 1 leads to RaidSeen, 2 to VillageSeen,
    // 3 to FireSeen.
    s->RegisterLocationOnScreen(23.63f, 42.02f, 10.0f, 1);
}

void RaidSeen(BattleScriptInterface* s)
{
    DrillStep(s, 2);
    s->SetGoal(131);
    s->GameCameraDisableScrolling();
    s->EnableMiniMapInput(0);
    DrillTakeControl(s);
    DrillCameraTo(s, 23.63f, 42.02f, false, 0.5f);
    DrillSay(s, {{1380, 3000}, {1390, 3000}, {1400, 6000}});
    // The warriors do not exist before this scene. Slots 2 to 5 are paired with waypoints 48 to
    // 51, and RaidBeaten later sends each back to the same waypoint.
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t w = DrillCreate(s, G_WARRIOR1 + i, kWarrior, 0, DrillGlobal(s, G_WP_WARRIOR1 + i));
        s->UnitFaceWaypoint(w, DrillGlobal(s, G_WP_GUIDE8), 1);
    }
    // Setup made these four invincible so that nobody fell before the player was looking. It has
    // to be lifted before the raider is killed below and before the fight can be decided.
    for (uint32_t g : {G_DEAD_PEASANT, G_CANNONEER1, G_CANNONEER2, G_RAIDER})
        s->UnitSetInvincible(DrillGlobal(s, g), 0);
    DrillSay(s, {{1410, 3000}});
    s->UnitKill(DrillGlobal(s, G_RAIDER));
    DrillSay(s, {{1415, 6000}, {1416, 6000}, {1417, 6000}, {1420, 6000}});
    DrillGiveControl(s);
    s->EnableMiniMapInput(1);
    // The marker and the awaited location use the same coordinates, so the player is led to the
    // spot that starts VillageSeen.
    s->PlaceLookHere(42.2f, 108.8f);
    s->RegisterLocationOnScreen(42.2f, 108.8f, 10.0f, 2);
}

void VillageSeen(BattleScriptInterface* s)
{
    DrillStep(s, 3);
    DrillCameraTo(s, 42.2f, 108.8f, false);
    DrillTakeControl(s);
    s->CameraEnable();
    s->CameraDisable();
    DrillSay(s, {{1430, 6000}, {1440, 6000}, {1450, 6000}});
    // Index 2 of kBuildingNames, "HUT3". Both cannoneers get the same target.
    const uint32_t hut3 = DrillGlobal(s, G_BUILDINGS + 2);
    s->UnitAdvAttackBuilding(DrillGlobal(s, G_CANNONEER1), hut3, 1, 1, 0);
    s->UnitAdvAttackBuilding(DrillGlobal(s, G_CANNONEER2), hut3, 1, 1, 0);
    // With G_FIRST_WIPE still 0, this wait ends in RaidBeaten.
    s->RegisterAllUnitsDead(1);
    // Stands from here on beside the lesson waits: if the player loses every building,
    // AllBuildingsDead runs the early ending.
    s->RegisterAllBuildingsDead(0);
    s->GameCameraEnableScrolling();
    DrillGiveControl(s);
}

void RaidBeaten(BattleScriptInterface* s)
{
    DrillStep(s, 4);
    // From now on the same event for player 1 means the camp guards, so Event will call CampRaid.
    s->SetScriptGlobal(G_FIRST_WIPE, 1);
    s->UnitDeselectAll();
    DrillTakeControl(s, true);
    s->EnableMiniMapInput(0);
    DrillSay(s, {{1490, 3000}, {1500, 3000}, {1510, 6000}, {1520, 6000}, {1530, 6000}, {1535, 6000}, {1536, 3000}});
    for (uint32_t i = 0; i < 4; ++i)
        s->UnitMoveWaypoint(DrillGlobal(s, G_WARRIOR1 + i), DrillGlobal(s, G_WP_WARRIOR1 + i), 0, 0, 0, 1);
    s->WaitGameTime(5.0f);
    DrillCameraTo(s, 24.33f, 95.49f, true);
    DrillSay(s, {{1540, 5000}});
    const uint32_t bathhouse = DrillGlobal(s, G_BATHHOUSE);
    s->BuildingSetFirePct(bathhouse, 61);
    // Keeps the burning bathhouse standing until the player has found it; FireSeen lifts this once
    // its lines are over.
    s->BuildingSetInvincible(bathhouse, 1);
    DrillCreate(s, G_FIRE_PEASANT, DRILL_PEASANT, 0, DrillGlobal(s, G_WP_FIRE_PEASANT));
    DrillSay(s, {{1550, 6000}, {1560, 3000}, {1580, 3000}, {1585, 3000}, {1586, 3000}});
    // "Move the view east": the keys, the screen edges and the minimap move
    // it again (the scene held them).
    DrillGiveControl(s, true);
    s->EnableMiniMapInput(1);
    s->RegisterLocationOnScreen(84.09f, 112.23f, 10.0f, 3);
}

void FireSeen(BattleScriptInterface* s)
{
    DrillStep(s, 5);
    s->SetGoal(132);
    DrillTakeControl(s, true);
    s->EnableMiniMapInput(0);
    // The warriors' part is over, and the player goes on without them.
    for (uint32_t i = 0; i < 4; ++i)
        s->UnitDelete(DrillGlobal(s, G_WARRIOR1 + i));
    DrillSay(s, {{1587, 3000}, {1588, 3000}});
    DrillCameraTo(s, 93.34f, 109.92f, true);
    DrillSay(s, {{1590, 3000}, {1600, 9000}, {1610, 6000}, {1620, 9000}, {1630, 6000}});
    DrillGiveControl(s);
    const uint32_t bathhouse = DrillGlobal(s, G_BATHHOUSE);
    // Lifted before the two waits below, so that the building can be lost as well as saved.
    s->BuildingSetInvincible(bathhouse, 0);
    // Losing the bathhouse only raises G_BATHHOUSE_LOST in Event. The drill moves on with the fire
    // event registered next, where FireOut reads the flag.
    s->RegisterBuildingKilled(bathhouse);
    s->RegisterBuildingFireBelowValue(bathhouse, 0);
}

// The training lesson, reached three ways (m and b: the pauses after its two
// lines).
void TrainingLesson(BattleScriptInterface* s, uint32_t m, uint32_t b)
{
    DrillStep(s, 10);
    s->SetGoal(133);
    DrillSay(s, {{1690, m}, {1700, b}});
    DrillGiveControl(s);
    // Hall training goes off and the watchtower becomes buildable, the one building type this
    // script allows after Setup turned four off.
    s->EnableBuildingTypeTraining(kHall, 0);
    s->EnableBuildingType(static_cast<int32_t>(kTower), 1);
    // Reached from FireOut when the bathhouse is lost and from both forms of BathhouseSaved, so
    // the three branches join again at this wait.
    s->RegisterUnitTypeSelected(DRILL_PEASANT, 0);
}

void FireOut(BattleScriptInterface* s)
{
    DrillStep(s, 7);
    DrillTakeControl(s, true);
    s->EnablePeasantCreation(0);
    // A saved bathhouse leads on to the repair lesson; a lost one skips it and goes straight to
    // training.
    if (DrillGlobal(s, G_BATHHOUSE_LOST) == 0) {
        // Wait 3 stops peasant creation again once the player has exactly five; SoldiersCount does
        // the switching.
        s->RegisterNumUnitsOnSide(0, 5, 3, BSE_EQUAL, static_cast<int32_t>(DRILL_PEASANT));
        DrillCameraTo(s, 84.4f, 116.51f, true);
        DrillSay(s, {{1640, 3000}, {1650, 6000}, {1660, 6000}});
        s->WaitGameTime(1.0f);
        DrillSay(s, {{1661, 6000}, {1662, 6000}});
        DrillGiveControl(s);
        s->RegisterUnitSelected(DrillGlobal(s, G_FIRE_PEASANT));
    } else {
        DrillSay(s, {{1670, 3000}, {1680, 3000}, {1685, 6000}, {1660, 6000}});
        DrillCameraTo(s, 28.89f, 86.75f, true);
        TrainingLesson(s, 6000, 3000);
    }
}

void FirePeasantSelected(BattleScriptInterface* s)
{
    DrillStep(s, 9);
    DrillTakeControl(s);
    DrillSay(s, {{1663, 6000}, {1664, 6000}, {1665, 6000}});
    DrillGiveControl(s);
    // The repair lesson has two ways out: health above 495, or a peasant sent into the hall. Event
    // tests for the same 495, so the two have to change together.
    s->RegisterBuildingHealthAbove(DrillGlobal(s, G_BATHHOUSE), 495);
    s->RegisterUnitTypeEnteredBuildingType(0, DRILL_PEASANT, kHall);
}

// The bathhouse saved (by its health, or a peasant sent into the hall).
void BathhouseSaved(BattleScriptInterface* s, bool byHealth)
{
    DrillStep(s, 9);
    DrillTakeControl(s);
    if (byHealth)
        DrillSay(s, {{1666, 3000}, {1667, 6000}, {1668, 3000}});
    else
        DrillSay(s, {{1669, 9000}});
    s->WaitGameTime(0.5f);
    DrillCameraTo(s, 28.89f, 86.75f, true);
    // Deleted after the camera has moved to the other end of the village, so the player does not
    // see the peasant vanish.
    s->UnitDelete(DrillGlobal(s, G_FIRE_PEASANT));
    if (byHealth)
        TrainingLesson(s, 5000, 5000);
    else
        TrainingLesson(s, 6000, 3000);
}

void TowerStarted(BattleScriptInterface* s)
{
    DrillStep(s, 12);
    DrillTakeControl(s, true);
    DrillSay(s, {{1750, 6000}, {1760, 6000}, {1765, 6000}});
    DrillGiveControl(s, true);
    s->EnableMiniMapInput(1);
    // Running out of peasants would leave nobody to build or train. Wait 4 turns creation on
    // again, and wait 5 turns it off once one has come.
    s->RegisterNumUnitsOnSide(0, 0, 4, BSE_EQUAL, static_cast<int32_t>(DRILL_PEASANT));
    s->EnableBuildingType(static_cast<int32_t>(kTower), 1);
    // The soldier and the tower are awaited side by side. Whichever comes second finds the other's
    // flag set and starts timer 2, which leads to TowerLesson.
    s->RegisterNumUnitsOnSide(0, 1, 1, BSE_EQUAL, static_cast<int32_t>(kSoldier));
    s->RegisterNumBuildingsBuilt(0, 1, static_cast<int32_t>(kTower));
}

void TowerLesson(BattleScriptInterface* s)
{
    DrillStep(s, 16);
    DrillTakeControl(s, true);
    DrillSay(s, {{1770, 3000}, {1780, 6000}, {1790, 9000}});
    DrillGiveControl(s, true);
    s->RegisterUnitTypeEnteredWatchTower(0, kSoldier);
}

// Shows the camp to the player with a peasant who walks up to it and is attacked, then asks for
// four soldiers.
void EnemyCamp(BattleScriptInterface* s)
{
    DrillStep(s, 18);
    s->SetGoal(134);
    DrillTakeControl(s);
    DrillSay(s, {{1830, 6000}, {1840, 6000}, {1850, 6000}, {1860, 6000}});
    s->DisablePeasantCreation(0);
    DrillCameraTo(s, 114.5f, 16.65f, false, 3.0f);
    uint32_t enemies[3] = {DRILL_NONE, DRILL_NONE, DRILL_NONE};
    // The guards belong to player 1, not to player 6 who owns the camp. That is why their deaths
    // reach CampRaid through the same event as the first raid.
    for (uint32_t i = 0; i < 3; ++i) {
        s->UnitCreate(kEnemy, 1, enemies[i], -1.0f, -1.0f);
        s->UnitSetWaypoint(enemies[i], DrillGlobal(s, G_WP_ENEMY1 + i));
        s->UnitStandGuard(enemies[i]);
    }
    const uint32_t peasant = DrillCreate(s, G_DEAD_PEASANT, DRILL_PEASANT, 0, DrillGlobal(s, G_WP_DEAD_PEASANT1));
    // The peasant walks through slots 60 and 61. The second is also the point that the player's
    // own units are later awaited at.
    DrillWalk(s, peasant, DrillGlobal(s, G_WP_DEAD_PEASANT1 + 1), false, true);
    DrillWalk(s, peasant, DrillGlobal(s, G_WP_DEAD_PEASANT1 + 2), false, true);
    s->UnitAttackUnit(enemies[2], peasant, 0);
    DrillSay(s, {{1870, 6000}});
    s->WaitGameTime(1.0f);
    DrillSay(s, {{1880, 6000}, {1890, 3000}});
    DrillCameraTo(s, 114.5f, 29.1f, true);
    DrillSay(s, {{1900, 3000}, {1910, 6000}, {1920, 3000}, {1930, 9000}});
    DrillCameraTo(s, 41.75f, 108.51f, true, 3.0f);
    DrillSay(s, {{1940, 6000}});
    // Takes the peasant out of the player's count before play goes on.
    s->UnitDelete(peasant);
    DrillGiveControl(s, true);
    s->EnableMiniMapInput(1);
    // Training in the range was stopped at the first soldier; it has to be on again for the count
    // to reach four.
    s->EnableBuildingTypeTraining(kRange, 1);
    // At least four rather than exactly four, so that a fifth soldier arriving early does not
    // spoil the wait.
    s->RegisterNumUnitsOnSide(0, 4, 2, BSE_GREATER_EQUAL, static_cast<int32_t>(kSoldier));
}

void CampRaid(BattleScriptInterface* s)
{
    DrillStep(s, 21);
    DrillTakeControl(s, true);
    // The player is allied with the camp while the boulders are set up, so the soldiers do not
    // fight it on their own. BoulderRolled ends the alliance.
    Alliance(s, 0, kEnemyPlayer, true);
    DrillCameraTo(s, 114.5f, 29.08f, false);
    DrillSay(s, {{1970, 3000}, {1980, 6000}, {1990, 6000}, {2000, 6000}, {2010, 9000}});
    // Setup disabled the boulders; until this scene they are not in play.
    for (uint32_t i = 0; i < 3; ++i)
        s->ObjectEnableBoulder(DrillGlobal(s, G_BOULDER1 + i), 1);
    DrillGiveControl(s, true);
    s->EnableMiniMapInput(1);
    // The winning condition. It stands beside the boulder waits and ends in AllBuildingsDead with
    // player 6.
    s->RegisterAllBuildingsDead(kEnemyPlayer);
    for (uint32_t i = 0; i < 3; ++i)
        s->RegisterBoulderRolled(DrillGlobal(s, G_BOULDER1 + i));
}

void BoulderRolled(BattleScriptInterface* s, uint32_t boulder)
{
    // Turns the boulder's id into its flag. A boulder that matches no slot changes nothing.
    for (uint32_t i = 0; i < 3; ++i)
        if (boulder == DrillGlobal(s, G_BOULDER1 + i))
            s->SetScriptGlobal(G_ROLLED1 + i, 1);
    // The order of rolling does not matter. If the second boulder goes first, slot 32 becomes 1
    // while 31 and 33 are 0, so nothing more happens until the others follow.
    if (DrillGlobal(s, G_ROLLED1) == 1 && DrillGlobal(s, G_ROLLED1 + 1) == 1 && DrillGlobal(s, G_ROLLED1 + 2) == 1) {
        DrillStep(s, 22);
        DrillTakeControl(s, true);
        DrillCameraTo(s, 114.28f, 34.02f, false);
        DrillSay(s, {{2030, 3000}, {2040, 6000}, {2050, 3000}});
        Alliance(s, 0, kEnemyPlayer, false);
        DrillGiveControl(s, true);
    }
}

// Both endings: the closing lines, then every switch back as a player
// expects it and the end-of-tutorial menu.
void Ending(BattleScriptInterface* s, std::initializer_list<DrillLine> lines)
{
    DrillSay(s, lines);
    s->DialogueUnloadActor(DRILL_NARRATOR);
    BattleScriptInterface::EnableUserSkip();
    s->WaitGameTime(1.0f);
    DrillGiveControl(s);
    // Each of these was switched off somewhere on the way: the dojo in Setup, the hall in
    // TrainingLesson, the range in SoldiersCount. The early ending may come before some of them,
    // so it simply sets all three on.
    for (uint32_t kind : {kHall, kDojo, kRange})
        s->EnableBuildingTypeTraining(kind, 1);
    s->EnableMiniMapInput(1);
    DrillLiftLocks(s);
    DrillComplete(s);
}

// The one place where the drill divides into won and lost: player 6 without buildings is the win,
// player 0 without buildings the early end. Other players are ignored.
void AllBuildingsDead(BattleScriptInterface* s, uint32_t player)
{
    if (player == kEnemyPlayer) {
        DrillStep(s, 23);
        DrillTakeControl(s);
        DrillSay(s, {{2020, 6000}, {2060, 6000}});
        Ending(s, {{2070, 3000}, {2080, 3000}, {2090, 3000}});
    } else if (player == 0) {
        DrillStep(s, 24);
        DrillTakeControl(s);
        Ending(s, {{1460, 3000}, {1470, 3000}, {1480, 6000}});
    }
}

// id is the third argument of the RegisterNumUnitsOnSide call that fired. Ids 1 and 2 count
// soldiers, 3 to 5 count peasants.
void SoldiersCount(BattleScriptInterface* s, uint32_t id)
{
    switch (id) {
    case 1:  // the first soldier
        DrillStep(s, 14);
        // Stops further soldiers until EnemyCamp asks for four.
        s->EnableBuildingTypeTraining(kRange, 0);
        s->SetScriptGlobal(G_SOLDIER_TRAINED, 1);
        // If the tower is not finished yet, nothing is started here; the tower's own event then
        // finds G_SOLDIER_TRAINED set and starts the timer.
        if (DrillGlobal(s, G_TOWER_BUILT) == 1)
            s->RegisterCountdownSystemTimer(2, 0.01f);
        break;
    case 2:  // four soldiers
        DrillStep(s, 19);
        DrillTakeControl(s);
        s->EnableBuildingTypeTraining(kRange, 0);
        DrillSay(s, {{1950, 3000}});
        s->PlaceFightHere(114.28f, 34.02f);
        DrillSay(s, {{1960, 6000}});
        DrillGiveControl(s);
        // Makes the truce with player 6 before the soldiers march, so they fight the guards of
        // player 1 and leave the camp standing for the boulders.
        Alliance(s, 0, kEnemyPlayer, true);
        s->RegisterPlayerNearWaypoint(0, DrillGlobal(s, G_WP_DEAD_PEASANT1 + 2), 10);
        // The second use of this wait. G_FIRST_WIPE is 1 by now, so it ends in CampRaid.
        s->RegisterAllUnitsDead(1);
        break;
    case 3:  // five peasants
        DrillStep(s, 8);
        s->DisablePeasantCreation(0);
        break;
    case 4:  // no peasant left
        DrillStep(s, 13);
        s->EnablePeasantCreation(0);
        s->RegisterNumUnitsOnSide(0, 1, 5, BSE_GREATER_EQUAL, static_cast<int32_t>(DRILL_PEASANT));
        break;
    case 5:  // a peasant again
        s->DisablePeasantCreation(0);
        break;
    default:
        break;
    }
}

// Abort: line-of-sight sharing between the player and the raiders off again,
// as at set-up.
void StopSharingSight(BattleScriptInterface* s)
{
    s->ShareLOS(0, 1, 0);
    s->ShareLOS(1, 0, 0);
}

}  // namespace

DRILL_EXPORT void Setup(BattleScriptInterface* s)
{
    DrillHideGame(s, G_COUNT, true);
    for (int32_t p : {0, 1, static_cast<int32_t>(kEnemyPlayer)})
        s->DisablePeasantCreation(p);
    s->EnableDemolish(0);
    s->ShareLOS(1, 0, 0);
    s->ShareLOS(0, 1, 0);
    // Keeps the raiders and the player's side from fighting until Introduction breaks the
    // alliance.
    Alliance(s, 0, 1, true);
    s->UnitGlobalLockIdle();
    s->UnitGlobalLockReady();
    s->SetPlayerTechLevel(0, 2);
    s->ResourceSetRice(0, 500);
    s->ResourceSetWater(0, 500);
    s->GameCameraDisableScrolling();
    s->EnableMiniMapInput(0);
    s->DisableUserControl();
    s->HideCursor();

    // All waypoint slots are filled before any unit is created, because the units take their
    // starting points from them.
    DrillWaypoint(s, G_WP_HERO, "WP_HERO3");
    DrillWaypoint(s, G_WP_FARMER, "WP_FARMER");
    DrillWaypoint(s, G_WP_GUIDE1, "WP_GUIDE1");
    DrillWaypoint(s, G_WP_GUIDE1 + 1, "WP_GUIDE2");
    DrillWaypoint(s, G_WP_GUIDE1 + 2, "WP_GUIDE3");
    DrillWaypoint(s, G_WP_GUIDE1 + 3, "WP_GUIDE4");
    DrillWaypoint(s, G_WP_GUIDE8, "WP_GUIDE8");
    DrillWaypoint(s, G_WP_GUIDE9, "WP_GUIDE9");
    DrillWaypoint(s, G_WP_CANNONEER1, "WP_CANNONEER1");
    DrillWaypoint(s, G_WP_CANNONEER2, "WP_CANNONEER2");
    DrillWaypoint(s, G_WP_RAIDER, "WP_RAIDER1");
    DrillWaypoint(s, G_WP_WARRIOR1, "WP_WARRIOR1");
    DrillWaypoint(s, G_WP_WARRIOR1 + 1, "WP_WARRIOR2");
    DrillWaypoint(s, G_WP_WARRIOR1 + 2, "WP_WARRIOR3");
    DrillWaypoint(s, G_WP_WARRIOR1 + 3, "WP_WARRIOR4");
    DrillWaypoint(s, G_WP_ENEMY1, "WP_ENEMY1");
    DrillWaypoint(s, G_WP_ENEMY1 + 1, "WP_ENEMY2");
    DrillWaypoint(s, G_WP_ENEMY1 + 2, "WP_ENEMY3");
    DrillWaypoint(s, G_WP_FIRE_PEASANT, "WP_FIREPEASANT");
    DrillWaypoint(s, G_WP_GEISHA, "WP_GEISHAPEASANT");
    DrillWaypoint(s, G_WP_DEAD_PEASANT, "WP_DEADPEASANT");
    DrillWaypoint(s, G_WP_DEAD_PEASANT1, "WP_DEADPEASANT1");
    DrillWaypoint(s, G_WP_DEAD_PEASANT1 + 1, "WP_DEADPEASANT2");
    DrillWaypoint(s, G_WP_DEAD_PEASANT1 + 2, "WP_DEADPEASANT3");

    for (uint32_t i = 0; i < 3; ++i) {
        const char* const names[3] = {"BOULDER1", "BOULDER2", "BOULDER3"};
        // The boulder's id is stored and the boulder switched off in one step; CampRaid switches
        // it on.
        s->ObjectEnableBoulder(DrillObject(s, G_BOULDER1 + i, names[i]), 0);
    }
    for (uint32_t g : {G_CANNONEER1, G_CANNONEER2, G_RAIDER}) {
        const uint32_t kind = g == G_RAIDER ? kRaider : kCannoneer;
        // The cannoneers' waypoints run parallel to their slots: slot 7 gives 45 + (7 - 6) = 46,
        // "WP_CANNONEER2". The raider has its own waypoint.
        const uint32_t wp = g == G_RAIDER ? G_WP_RAIDER : G_WP_CANNONEER1 + (g - G_CANNONEER1);
        // Invincible until RaidSeen, so the raid is still whole however long the player takes to
        // find it.
        s->UnitSetInvincible(DrillCreate(s, g, kind, 1, DrillGlobal(s, wp)), 1);
    }
    for (uint32_t i = 0; i < 9; ++i)
        DrillObject(s, G_BUILDINGS + i, kBuildingNames[i]);
    s->BuildingDeleteBuilding(DrillGlobal(s, G_BUILDINGS + 6));  // the shrine
    s->BuildingDeleteBuilding(DrillGlobal(s, G_BUILDINGS + 7));  // the tower
    const uint32_t guide = DrillCreate(s, G_GUIDE, DRILL_GUIDE, 5, DrillGlobal(s, G_WP_GUIDE9));
    s->UnitFaceWaypoint(guide, DrillGlobal(s, G_WP_HERO), 0);
    s->UnitSetInvincible(DrillCreate(s, G_DEAD_PEASANT, DRILL_PEASANT, 0, DrillGlobal(s, G_WP_DEAD_PEASANT)), 1);

    // The player starts with none of these four to build; TrainingLesson later allows the tower.
    for (uint32_t kind : {kHut, kDojo, kRange, kTower})
        s->EnableBuildingType(static_cast<int32_t>(kind), 0);
    s->EnableBuildingTypeTraining(kDojo, 0);
    s->MusicDisableAutoThemeSwitching();
    s->MusicChangeTheme(0, 1);
    DrillMusic(s, 6);
    s->RegisterCountdownSystemTimer(DRILL_START_TIMER, 0.01f);
}

// Carries the whole plot. Where one event can mean several things, the id, the kind or a flag in
// the globals picks the scene.
DRILL_EXPORT void Event(BattleScriptInterface* s, BSEvent code, unsigned int a, unsigned int b)
{
    switch (code) {
    case BSE_COUNTDOWN_SYSTEM_TIMER:
        if (a == DRILL_START_TIMER)
            Introduction(s);
        else if (a == 2)
            TowerLesson(s);
        break;
    case BSE_LOCATION_ON_SCREEN:
        if (a == 1)
            RaidSeen(s);
        else if (a == 2)
            VillageSeen(s);
        else if (a == 3)
            FireSeen(s);
        break;
    case BSE_ALL_UNITS_DEAD:
        if (a == 1) {
            if (DrillGlobal(s, G_FIRST_WIPE) == 0)
                RaidBeaten(s);
            else
                CampRaid(s);
        }
        break;
    case BSE_ALL_BUILDINGS_DEAD:
        AllBuildingsDead(s, a);
        break;
    case BSE_BUILDING_KILLED:
        if (a == DrillGlobal(s, G_BATHHOUSE)) {
            // No scene starts here; the flag waits for FireOut to read it.
            DrillStep(s, 6);
            s->SetScriptGlobal(G_BATHHOUSE_LOST, 1);
        }
        break;
    case BSE_BUILDING_FIRE_BELOW_VALUE:
        if (a == DrillGlobal(s, G_BATHHOUSE))
            FireOut(s);
        break;
    case BSE_UNIT_SELECTED:
        if (a == DrillGlobal(s, G_FIRE_PEASANT))
            FirePeasantSelected(s);
        break;
    case BSE_BUILDING_HEALTH_ABOVE:
        if (b == 495)
            BathhouseSaved(s, true);
        break;
    case BSE_UNIT_TYPE_ENTERED_BUILDING_TYPE:
        if (b == kHall)
            BathhouseSaved(s, false);
        break;
    case BSE_UNIT_TYPE_SELECTED:
        if (a == DRILL_PEASANT) {
            DrillStep(s, 11);
            DrillTakeControl(s);
            DrillSay(s, {{1710, 6000}, {1720, 6000}, {1730, 6000}, {1740, 3000}});
            DrillGiveControl(s);
            // Leads to TowerStarted as soon as the player places the watchtower.
            s->RegisterBuildingTypeIsConstructing(0, kTower);
        }
        break;
    case BSE_BUILDING_TYPE_IS_CONSTRUCTING:
        if (b == kTower)
            TowerStarted(s);
        break;
    case BSE_NUM_UNITS_ON_SIDE:
        SoldiersCount(s, b);
        break;
    case BSE_NUM_BUILDINGS_BUILT:
        if (b == kTower) {
            DrillStep(s, 15);
            s->SetScriptGlobal(G_TOWER_BUILT, 1);
            // The mirror of case 1 in SoldiersCount: the timer starts here only if the soldier
            // came first.
            if (DrillGlobal(s, G_SOLDIER_TRAINED) == 1)
                s->RegisterCountdownSystemTimer(2, 0.01f);
        }
        break;
    case BSE_UNIT_TYPE_ENTERED_WATCH_TOWER:
        DrillStep(s, 17);
        DrillTakeControl(s, true);
        s->EnableMiniMapInput(0);
        DrillCameraTo(s, 28.89f, 86.75f, false);
        DrillSay(s, {{1800, 3000}, {1810, 6000}, {1820, 3000}});
        DrillGiveControl(s);
        // The player now has to select the tower himself, and that selection starts EnemyCamp.
        s->RegisterBuildingTypeSelected(kTower, 0);
        break;
    case BSE_BUILDING_TYPE_SELECTED:
        if (a == kTower)
            EnemyCamp(s);
        break;
    case BSE_PLAYER_NEAR_WAYPOINT:
        DrillStep(s, 20);
        // Player units near the last waypoint turn on shared sight with the guards' side in both
        // directions.
        s->ShareLOS(0, 1, 1);
        s->ShareLOS(1, 0, 1);
        break;
    case BSE_BOULDER_ROLLED:
        BoulderRolled(s, a);
        break;
    default:
        break;
    }
}

// Passes StopSharingSight as this drill's own abort step, since the sharing switched on in Event
// would otherwise be left on.
DRILL_SKIP_AND_ABORT(StopSharingSight)
