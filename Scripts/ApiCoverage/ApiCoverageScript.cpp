// ApiCoverage_Demo: creates two soldiers, walks one and waits for its
// arrival, attacks the other and waits for the fight to end, converts a
// player, makes everyone neutral and restores the alliances, switches the
// fog of war, the weather and effects, sets a unit's health to 50 %, plays
// with buildings, objects, the overmap, dialogue, music and sound, shows
// cinematic texts, titles and a goal, drives both cameras, sets the script
// switches, gives a herder its wolves and walks it off with them, passes
// identifiers that name nothing, and ends the game. Its own checks are bits
// of a script global; the game is ended only when all of them held.
#include "Scripts/ApiCoverage/ApiCoverageScript.h"

#include "ScriptHost/BattleScriptInterface.h"
#include "z_standard/Z_Color.h"
#include "z_standard/Z_String.h"

#define COVERAGE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr uint32_t kNone = 0xFFFF;
constexpr uint32_t kSoldier = 10;
constexpr uint32_t kHut = 6;
constexpr uint32_t kHerder = 54;
constexpr uint32_t kWolf = 82;
constexpr uint32_t kWildPlayer = 9;
constexpr uint32_t kHerdEventId = 7;

void Stage(BattleScriptInterface* s, uint32_t stage)
{
    s->SetScriptGlobal(COVERAGE_GLOBAL_STAGE, stage);
}

void Check(BattleScriptInterface* s, bool holds, uint32_t bit)
{
    if (!holds)
        s->SetScriptGlobal(COVERAGE_GLOBAL_FAILURES, s->GetScriptGlobal(COVERAGE_GLOBAL_FAILURES) | (1u << bit));
}

}  // namespace

COVERAGE_EXPORT void Setup(BattleScriptInterface* s)
{
    s->CreateScriptGlobals(8);
    // The mission decides when the game ends (everyone neutral would
    // otherwise count as a victory).
    s->DisableCheckForEndGame();

    // Creation.
    uint32_t mine = kNone, theirs = kNone;
    s->UnitCreate(kSoldier, 0, mine, 20.0f, 20.0f);
    s->UnitCreate(kSoldier, 1, theirs, 34.0f, 20.0f);
    Check(s, mine != kNone && theirs != kNone, 0);
    uint32_t kind = 0;
    s->UnitGetType(mine, kind);
    Check(s, kind == kSoldier, 1);
    s->RegisterUnitKilled(theirs);
    Stage(s, COVERAGE_STAGE_CREATED);

    // A move, waited for.
    uint32_t goal = 0;
    s->WaypointCreate(30.0f, 20.0f, goal);
    s->UnitMoveWaypoint(mine, goal, 0, 1, 0, 1);
    Stage(s, COVERAGE_STAGE_MOVED);

    // An attack on a weakened enemy, waited for.
    s->SetAllianceOff(0, 1);
    s->SetAllianceOff(1, 0);
    s->UnitSetHealth(theirs, 5);
    s->UnitAttackUnit(mine, theirs, 1);
    s->UnitSetHealth(mine, 50);
    Stage(s, COVERAGE_STAGE_ATTACKED);

    // Players: a building changes hands, everyone is neutral for a while.
    const uint32_t hut = s->BuildingCreateBuilding(kHut, 1, 40.0f, 30.0f, 0.0f);
    Check(s, hut != kNone, 2);
    s->ConvertPlayer(1, 0);
    s->MakeEveryoneNeutral();
    Check(s, s->IsNeutralInForce() == 1, 3);
    s->WaitGameTime(0.5f);
    s->RestoreAlliances();
    Check(s, s->IsNeutralInForce() == 0, 4);
    s->ResourceSetRice(0, 100);
    s->ResourceAddWater(0, 10);
    uint32_t rice = 0;
    s->ResourceGetRice(0, rice);
    Check(s, rice == s->GetPlayerRice(0), 5);
    s->EnableYinYang(1);
    s->AddToYinPoints(0, 2);
    s->IsAIFightingEnabled(1);
    s->LimitAIBuildings(1, kHut, 3);
    s->EnablePeasantCreation(-1);
    s->EnableBuildingType(static_cast<int32_t>(kHut), 1);
    Stage(s, COVERAGE_STAGE_PLAYERS);

    // The world: fog of war, weather, effects, buildings and objects.
    s->DisableFogOfWar();
    s->EnableFogOfWar();
    s->ShareLOS(0, 1, 1);
    s->WeatherSetMinHumidity(10);
    s->WeatherSetMaxHumidity(90);
    s->WeatherSetHumidity(70);
    uint32_t humidity = 0;
    s->WeatherGetHumidity(humidity);
    Check(s, humidity == 70, 6);
    s->WeatherSetDesiredHumidity(40, 2.9f);
    s->WeatherFlashLightning();
    s->WeatherLightningStrike(50.0f, 50.0f);
    uint32_t vector = 0, effect = kNone;
    s->VectorCreate(25.0f, 25.0f, 1.0f, vector);
    s->VectorCreate(35.0f, 25.0f, 1.0f, vector);
    s->EffectPlay(0, effect);
    s->EffectSetPositionVector(effect, 0);
    s->EffectMove(effect, 0, 1, 1.5f);
    s->EffectKillEffect(effect);
    s->BuildingSetFirePct(hut, 30);
    s->BuildingSetTowerPowerPct(hut, 100);
    s->BuildingSetHealthPct(hut, 80);
    s->RegisterBuildingFireBelowValue(hut, 50);
    s->FadeScreen(0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    s->FadeScreen(Z_Color(0.0f, 0.0f, 0.0f, 0.0f), 1.0f);
    Stage(s, COVERAGE_STAGE_WORLD);

    // Overmap, dialogue, music and sound.
    s->OvermapSetProvinceOwner(3, 2);
    Check(s, s->OvermapGetProvinceOwner(3) == 2, 7);
    s->OvermapStartSelection(0);
    s->DialogueLoadActor(0);
    s->DialoguePlayLine(0, mine, 1, 300, 0, -1, 0);
    s->DialogueUnloadActor(0);
    s->SetMusicPlayList(0, 2, 2, 5, 0xFFFFFFFFu, 5, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    s->MusicSetThemeVolume(0, 1.5f);
    s->SoundStopSound(s->SoundPlaySound(1, 1.0f, 0.0f), 0.5f);
    Stage(s, COVERAGE_STAGE_MEDIA);

    // Texts, goals, cameras and the script switches.
    s->CinematicTextSetFade(100, 300);
    s->CinematicTextSetColor(1.0f, 0.9f, 0.6f, 1.0f);
    s->CinematicTextAddLine(Z_String("The crossing is ours."), 2000);
    s->CinematicTitleSetAutoClear(1);
    s->CinematicTitleAddLine(Z_String("Coverage"), 1500);
    s->CinematicTitleClear();
    s->SetGoal(100);
    s->ClearGoal();
    s->GameCameraDisableScrolling();
    s->GameCameraMoveToUnit(mine);
    s->GameCameraScrollToLocation(40.0f, 40.0f, 1.0f);
    s->CameraEnable();
    s->CameraLockUnit(mine, 0.5f);
    s->CameraFollowUnitRel(mine, 0.0f, -8.0f, 8.0f, 0.5f);
    s->CameraMoveToCamWaypoint(Z_String("No Such Waypoint"), 0.0f, 1, 1);
    s->CameraUnlock(0.0f);
    s->CameraUnfollow(0.0f);
    s->CameraDisable();
    s->GameCameraEnableScrolling();
    s->UnitGlobalLockIdle();
    s->UnitGlobalUnlockIdle();
    s->SetPlayerTechLevel(0, 2);
    s->SetMaxUnits(0, 40);
    s->SetTreeFade(1);
    s->MusicDisableAutoThemeSwitching();
    Stage(s, COVERAGE_STAGE_PRESENTATION);

    // A herder takes two wild wolves (a third is over its limit, and one
    // that follows it already cannot be given to another master), walks
    // through the crowd with its collision off, and the wolves follow.
    uint32_t herder = kNone, wolves[3] = {kNone, kNone, kNone};
    s->UnitCreate(kHerder, 0, herder, 24.0f, 36.0f);
    for (uint32_t i = 0; i < 3; ++i)
        s->UnitCreate(kWolf, kWildPlayer, wolves[i], 26.0f, 34.0f + 2.0f * static_cast<float>(i));
    Check(s, herder != kNone && wolves[2] != kNone, 11);
    for (uint32_t w : wolves)
        s->UnitGiveWolfToUnit(herder, w);
    s->UnitGiveWolfToUnit(mine, wolves[0]);
    s->RegisterNumUnitsOnSide(0, 2, kHerdEventId, BSE_EQUAL, static_cast<int32_t>(kWolf));
    s->UnitSetCollision(herder, 0);
    uint32_t pasture = 0;
    s->WaypointCreate(34.0f, 44.0f, pasture);
    s->RegisterUnitNearWaypoint(wolves[0], pasture, 5);
    s->UnitMoveWaypoint(herder, pasture, 0, 1, 0, 1);
    s->UnitSetCollision(herder, 1);
    s->WaitGameTime(6.0f);
    Check(s, s->GetScriptGlobal(COVERAGE_GLOBAL_HERD) == (COVERAGE_HERD_TWO_WOLVES | COVERAGE_HERD_FOLLOWED), 12);
    Stage(s, COVERAGE_STAGE_HERD);

    // Identifiers that name nothing: refused and logged, never a crash.
    uint32_t none = 7;
    s->UnitCreate(kSoldier, 12, none, 10.0f, 10.0f);
    Check(s, none == kNone, 8);
    s->UnitSetHealth(mine ^ 0x4000u, 50);  // a stale generation of a live slot
    s->UnitKill(0x3FFFu);
    s->LimitAIBuildings(0, kHut, 0xFFFFFFFFu);  // -1
    s->ResourceSetRice(11, 5);
    uint32_t untouched = 12345;
    s->UnitGetType(mine ^ 0x4000u, untouched);
    Check(s, untouched == 12345, 9);
    Check(s, s->BuildingGetTowerPowerPct(hut ^ 0x4000u) == 0, 10);
    Stage(s, COVERAGE_STAGE_REFUSALS);

    if (s->GetScriptGlobal(COVERAGE_GLOBAL_FAILURES) == 0 && s->GetScriptGlobal(COVERAGE_GLOBAL_KILLED) == 1) {
        Stage(s, COVERAGE_STAGE_ENDING);
        s->EndGame();
    }
}

COVERAGE_EXPORT void Event(BattleScriptInterface* s, BSEvent code, unsigned int, unsigned int b)
{
    s->SetScriptGlobal(COVERAGE_GLOBAL_EVENTS, s->GetScriptGlobal(COVERAGE_GLOBAL_EVENTS) + 1);
    if (code == BSE_UNIT_KILLED)
        s->SetScriptGlobal(COVERAGE_GLOBAL_KILLED, 1);
    const uint32_t herd = s->GetScriptGlobal(COVERAGE_GLOBAL_HERD);
    if (code == BSE_NUM_UNITS_ON_SIDE && b == kHerdEventId)
        s->SetScriptGlobal(COVERAGE_GLOBAL_HERD, herd | COVERAGE_HERD_TWO_WOLVES);
    if (code == BSE_UNIT_NEAR_WAYPOINT)
        s->SetScriptGlobal(COVERAGE_GLOBAL_HERD, herd | COVERAGE_HERD_FOLLOWED);
}

COVERAGE_EXPORT void Skip(BattleScriptInterface*)
{}

COVERAGE_EXPORT void Abort(BattleScriptInterface*)
{}
