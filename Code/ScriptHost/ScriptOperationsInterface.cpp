// Script operations on the interface: the console, its panels and goals,
// the cursor, the minimap markers, messages, the game view's layout, saving
// and the credits; and the drawing switches of the world.
#include "Buildings/VisualBuildingManager.h"
#include "Interface/Console.h"
#include "Interface/GameCamera.h"
#include "Interface/InterfaceManager.h"
#include "Interface/MiniMap.h"
#include "Interface/MouseCursor.h"
#include "Interface/SelectionManager.h"
#include "Interface/TextMessageList.h"
#include "SaveGame/SaveGameLoad.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "Shell/GameApp.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Units/Unit.h"
#include "World/StaticObjectManager.h"
#include "World/VisualObjectManager.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_String.h"

namespace {

constexpr int32_t kHiddenCursor = 26;
constexpr int32_t kTutorialCompletePanel = 7;

int32_t sCursorHidden = 0;

void PlaceMarker(float x, float y, bool fight)
{
    float u = 0.0f, v = 0.0f;
    if (!MiniMap::WorldToMap(x, y, &u, &v))
        return;
    if (fight)
        Console::PlaceFightHere(u, v, 0);
    else
        Console::PlaceLookHere(u, v, 0);
}

}  // namespace

void BattleScriptInterface::RollCredits()
{
    gGameApp.SetState(APP_STATE_ROLL_CREDITS);
}

void BattleScriptInterface::EnableSaveLoad(int32_t allowed, int32_t consoleToo)
{
    SetSaveGameEnabled(allowed);
    if (consoleToo)
        Console::SetSaveLoadFlag(allowed);
}

void BattleScriptInterface::ShowTutorialCompleteMenu()
{
    Console::OpenPanel(kTutorialCompletePanel, 1);
}

void BattleScriptInterface::HideCursor()
{
    if (MouseCursor::GetCurrentId() != kHiddenCursor)
        MouseCursor::Show(kHiddenCursor);
    sCursorHidden = 1;
    MouseCursor::SetHidden(1);
}

void BattleScriptInterface::ShowCursor()
{
    sCursorHidden = 0;
    MouseCursor::SetHidden(0);
}

void BattleScriptInterface::FadeConsoleIn(float seconds)
{
    InterfaceManager::FadeConsoleIn(seconds);
    InterfaceManager::Update(gGameClock.GetGameTime());
}

void BattleScriptInterface::FadeConsoleOut(float seconds)
{
    InterfaceManager::FadeConsoleOut(seconds);
    InterfaceManager::Update(gGameClock.GetGameTime());
}

void BattleScriptInterface::EnableGameViewPort(int32_t on)
{
    GameCamera::SetBarViewport(on);
}

void BattleScriptInterface::EnableZOutInterface(int32_t on)
{
    GameCamera::SetDrawBand(on);
}

void BattleScriptInterface::SetConsole(uint32_t panel)
{
    InterfaceManager::OpenConsolePanel(static_cast<int32_t>(panel));
}

void BattleScriptInterface::InitFirstMissionConsole()
{
    InterfaceManager::OpenConsolePanel(2);
    InterfaceManager::OpenConsolePanel(1);
}

void BattleScriptInterface::TextMessage(const Z_String& text)
{
    TextMessageList::AddMessage(MESSAGE_LIST_GENERAL, text);
}

void BattleScriptInterface::EnableMiniMapInput(int32_t on)
{
    Console::EnableMiniMapInput(on);
}

void BattleScriptInterface::PlaceLookHere(float x, float y)
{
    PlaceMarker(x, y, false);
}

void BattleScriptInterface::PlaceFightHere(float x, float y)
{
    PlaceMarker(x, y, true);
}

void BattleScriptInterface::EnableDemolish(int32_t on)
{
    Console::EnableDemolish(on);
}

void BattleScriptInterface::EnableTechnique(int32_t technique, int32_t enabled)
{
    Console::EnableTechnique(technique, enabled);
}

void BattleScriptInterface::HideFOWBuildings()
{
    VisualBuildingManager::ForgetUnseen();
}

void BattleScriptInterface::EnableSilhouettes()
{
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
    Z_String path(Z_GetStartupDirectory());
    path.AddBackslash();
    path += level;
    if (!Z_FileExists(path))
        return;
    gGameSetup.m_MapName = path;
    gGameSetup.m_ScriptName = script;
    gGameSetup.m_LoadingText1 = text1;
    gGameSetup.m_LoadingText2 = text2;
    gGameApp.SetState(APP_STATE_RELOAD);
}

void BattleScriptInterface::IncreaseModelLOD()
{
    const int32_t detail = gGameOptions.GetObjectDetail();
    if (detail == 1)
        gGameOptions.SetObjectDetail(2);
    else if (detail == 2)
        gGameOptions.SetObjectDetail(0);
}

void BattleScriptInterface::RestoreModelLOD()
{
    gGameOptions.RestoreObjectDetail();
}
