// Stand-in for the in-game interface as the game shell calls it: the
// interface manager's start flow and pause toggle, the interface mouse
// and the selection manager. There is no
// menu to build, so the start flow leaves the front-end state as it is.
#include "Interface/InterfaceColors.h"
#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/SelectionManager.h"
#include "StandIns/TurnStepStamp.h"

namespace {
int32_t sDirectLaunch = 0;
int32_t sMouseEnabled = 0;
uint32_t sStartFlows = 0;
uint32_t sEndGameScreens = 0;
}

int32_t InterfaceManager::SetModelFolder(const Z_String& folder) { return folder.IsEmpty() ? 0 : 1; }
void InterfaceManager::StartGameFlow() { ++sStartFlows; }
int32_t InterfaceManager::TogglePause() { return 0; }
namespace {
int32_t sDisplayMode = 0, sConsolePanel = 0, sConsoleFaded = 0, sMouseSetUp = 0;
}
int32_t InterfaceManager::GetDisplayMode() { return sDisplayMode; }
void InterfaceManager::SetDisplayMode(int32_t mode) { sDisplayMode = mode; }
void InterfaceManager::CloseAllScreens() {}
void InterfaceManager::CloseTopScreen() {}
void InterfaceManager::OpenConsolePanel(int32_t panel) { sConsolePanel = panel; }
int32_t InterfaceManager::GetConsolePanel() { return sConsolePanel; }
void InterfaceManager::FadeConsoleOut() { sConsoleFaded = 1; }
int32_t InterfaceManager::IsConsoleFaded() { return sConsoleFaded; }
void InterfaceManager::Reset()
{
    sConsolePanel = 0;
    sConsoleFaded = 0;
}
void InterfaceMouse::Init() { sMouseSetUp = 1; }
void InterfaceMouse::Reset() { sMouseSetUp = 0; }
void InterfaceMouse::ArmOrder(int32_t) {}
void InterfaceManager::ShowEndGameScreens() { ++sEndGameScreens; }
void InterfaceManager::ShowCredits() {}
void InterfaceManager::SetDirectLaunch(int32_t on) { sDirectLaunch = on; }
int32_t InterfaceManager::GetDirectLaunch() { return sDirectLaunch; }
uint32_t InterfaceManager::GetStartFlowCount() { return sStartFlows; }
uint32_t InterfaceManager::GetEndGameScreenCount() { return sEndGameScreens; }

void InterfaceMouse::Enable(int32_t on) { sMouseEnabled = on != 0 ? 1 : 0; }
int32_t InterfaceMouse::IsEnabled() { return sMouseEnabled; }

namespace {
uint32_t sMouseUpdates = 0, sInterfaceUpdates = 0;
}

void InterfaceMouse::Update() { ++sMouseUpdates; }
uint32_t InterfaceMouse::GetUpdateCount() { return sMouseUpdates; }
void InterfaceManager::Update(uint32_t) { ++sInterfaceUpdates; }
uint32_t InterfaceManager::GetUpdateCount() { return sInterfaceUpdates; }

int32_t SelectionManager::Init() { return 1; }
void SelectionManager::Shutdown() {}

namespace {
uint32_t sSelectionStepStamp = 0;
}

void SelectionManager::Validate()
{
    sSelectionStepStamp = NextTurnStepStamp();
}

uint32_t SelectionManager::GetStepStamp() { return sSelectionStepStamp; }

#include <vector>

#include "Interface/TextMessageList.h"

namespace {
int32_t sBaseControlsHidden = 0;
std::vector<Z_String> sMessages[MESSAGE_LIST_COUNT];
}  // namespace

void InterfaceManager::HideBaseControls() { sBaseControlsHidden = 1; }

void TextMessageList::AddMessage(int32_t list, const Z_String& text)
{
    if (list >= 0 && list < MESSAGE_LIST_COUNT)
        sMessages[list].push_back(text);
}

uint32_t TextMessageList::GetMessageCount(int32_t list)
{
    return list >= 0 && list < MESSAGE_LIST_COUNT ? static_cast<uint32_t>(sMessages[list].size()) : 0;
}

const Z_String* TextMessageList::GetMessage(int32_t list, uint32_t i)
{
    if (list < 0 || list >= MESSAGE_LIST_COUNT || i >= sMessages[list].size())
        return nullptr;
    return &sMessages[list][i];
}

void TextMessageList::LayOut() {}

void TextMessageList::Clear()
{
    for (std::vector<Z_String>& list : sMessages)
        std::vector<Z_String>().swap(list);
    sBaseControlsHidden = 0;
}

// The selection holds no building yet; the hover unit is what the interface
// last reported.
namespace {
Unit* sHoverUnit = nullptr;
}  // namespace

Unit* SelectionManager::GetHoverUnit() { return sHoverUnit; }
void SelectionManager::SetHoverUnit(Unit* unit) { sHoverUnit = unit; }
int32_t SelectionManager::HasSelectedBuilding() { return 0; }
void SelectionManager::DeselectBuilding() {}

// The colour table: a ripe rice green.
Z_Color InterfaceColors::Get(uint32_t id)
{
    if (id == INTERFACE_COLOR_RICE)
        return Z_Color(0.72f, 0.86f, 0.38f, 1.0f);
    return Z_Color(1.0f, 1.0f, 1.0f, 1.0f);
}
