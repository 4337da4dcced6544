// Script operations on the interface: the console, its panels and goals,
// the cursor, the minimap markers, messages, the game view's layout, saving
// and the credits; and the drawing switches of the world.
#include "UnitsAndBuildings/VisualBuildingManager.h"
#include "Game/AppState.h"
#include "Game/GameClock.h"
#include "Game/GameFeedback.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/SaveSwitch.h"
#include "UnitsAndBuildings/Unit.h"
#include "World/StaticObjectManager.h"
#include "World/VisualObjectManager.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_String.h"

namespace {

int32_t sCursorHidden = 0;

}  // namespace

void BattleScriptInterface::RollCredits()
{
    SetAppState(APP_STATE_ROLL_CREDITS);
}

void BattleScriptInterface::EnableSaveLoad(int32_t allowed, int32_t consoleToo)
{
    // The game's own switch is always set, but the console hears of it only on request: with
    // allowed 0 and consoleToo 0, saving is switched off and the console is not told.
    SetSaveGameEnabled(allowed);
    if (consoleToo)
        Feedback().ConsoleSaveLoad(allowed);
}

void BattleScriptInterface::ShowTutorialCompleteMenu()
{
    Feedback().ShowTutorialCompleteMenu();
}

void BattleScriptInterface::HideCursor()
{
    sCursorHidden = 1;
    // The argument means hidden, so hiding passes 1 and showing passes 0.
    Feedback().ScriptCursor(1);
}

void BattleScriptInterface::ShowCursor()
{
    sCursorHidden = 0;
    Feedback().ScriptCursor(0);
}

void BattleScriptInterface::FadeConsoleIn(float seconds)
{
    // The first argument is the direction, 1 for in and 0 for out. The current game time goes
    // along with the length of the fade.
    Feedback().FadeConsole(1, seconds, gGameClock.GetGameTime());
}

void BattleScriptInterface::FadeConsoleOut(float seconds)
{
    Feedback().FadeConsole(0, seconds, gGameClock.GetGameTime());
}

void BattleScriptInterface::EnableGameViewPort(int32_t on)
{
    Feedback().BarViewport(on);
}

void BattleScriptInterface::EnableZOutInterface(int32_t on)
{
    Feedback().FarBand(on);
}

void BattleScriptInterface::SetConsole(uint32_t panel)
{
    Feedback().SetConsole(static_cast<int32_t>(panel));
}

void BattleScriptInterface::InitFirstMissionConsole()
{
    // The order counts: panel 2 is set first and panel 1 last, so 1 is the panel requested at the
    // end.
    Feedback().SetConsole(2);
    Feedback().SetConsole(1);
}

void BattleScriptInterface::TextMessage(const Z_String& text)
{
    Feedback().GeneralMessage(text);
}

void BattleScriptInterface::EnableMiniMapInput(int32_t on)
{
    Feedback().MinimapInput(on);
}

void BattleScriptInterface::PlaceLookHere(float x, float y)
{
    // The last argument selects the marker: 0 for look here, 1 for fight here.
    Feedback().MapMarker(x, y, 0);
}

void BattleScriptInterface::PlaceFightHere(float x, float y)
{
    Feedback().MapMarker(x, y, 1);
}

void BattleScriptInterface::EnableDemolish(int32_t on)
{
    Feedback().DemolishAllowed(on);
}

void BattleScriptInterface::EnableTechnique(int32_t technique, int32_t enabled)
{
    Feedback().TechniqueAllowed(technique, enabled);
}

void BattleScriptInterface::HideFOWBuildings()
{
    VisualBuildingManager::ForgetUnseen();
}

void BattleScriptInterface::EnableSilhouettes()
{
    // Called on the class and not on one unit, so the switch is shared by all units.
    Unit::SetSeeBehind(1);
}

void BattleScriptInterface::DisableSilhouettes()
{
    Unit::SetSeeBehind(0);
}

void BattleScriptInterface::HideBoulders()
{
    VisualObjectManager::HideBoulders();
}

void BattleScriptInterface::SetTreeFade(int32_t on)
{
    StaticObjectManager::SetTreeFade(on);
}

void BattleScriptInterface::LoadMap(const Z_String& level, const Z_String& script, int32_t text1, int32_t text2)
{
    // level is relative to the startup directory: D:\Game and maps\one give D:\Game\maps\one.
    Z_String path(Z_GetStartupDirectory());
    path.AddBackslash();
    path += level;
    // A missing map ends the operation before the setup is touched, so the running game goes on
    // with its old values. The script name is stored without such a test.
    if (!Z_FileExists(path))
        return;
    // All four values are set before the state changes, so that the reload finds the new map,
    // script and texts together.
    gGameSetup.m_MapName = path;
    gGameSetup.m_ScriptName = script;
    gGameSetup.m_LoadingText1 = text1;
    gGameSetup.m_LoadingText2 = text2;
    SetAppState(APP_STATE_RELOAD);
}

void BattleScriptInterface::IncreaseModelLOD()
{
    // The steps run from 1 to 2 and from 2 to 0. Any other value, 0 included, stays as it is, so
    // repeated calls end at 0.
    const int32_t detail = gGameOptions.GetObjectDetail();
    if (detail == 1)
        gGameOptions.SetObjectDetail(2);
    else if (detail == 2)
        gGameOptions.SetObjectDetail(0);
}

void BattleScriptInterface::RestoreModelLOD()
{
    // IncreaseModelLOD keeps no old value itself; the way back is left to the options object.
    gGameOptions.RestoreObjectDetail();
}
