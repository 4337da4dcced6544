// Stand-in for the front end and lobby as the game shell and the network call
// them: the lobby's player name, pages and what they are told (kept for the
// tests), the loading screen, the message-box screen, the level names, the
// server-list reporting, the game browser's pings and the main menu's model.
#include <vector>

#include "FrontEnd/GameBrowser.h"
#include "FrontEnd/LevelText.h"
#include "FrontEnd/LoadingScreen.h"
#include "FrontEnd/Lobby.h"
#include "FrontEnd/MainMenu.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "FrontEnd/QueryReporter.h"

namespace {
Z_String sPlayerName;
float sProgress = 0.0f;
bool sShown = false;
}

void Lobby::SetPlayerName(const Z_String& name) { sPlayerName = name; }
void Lobby::GetPlayerName(Z_String& out) { out = sPlayerName; }
void Lobby::Enter() {}

int32_t LoadingScreen::Show(const Z_String& screenFile)
{
    sShown = !screenFile.IsEmpty();
    sProgress = 0.0f;
    return sShown ? 1 : 0;
}

void LoadingScreen::SetProgress(float fraction)
{
    sProgress = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
}

float LoadingScreen::GetProgress() { return sProgress; }
void LoadingScreen::SetTexts(int32_t, int32_t) {}
void LoadingScreen::PrepareTexts() {}

void LoadingScreen::Release()
{
    sShown = false;
    sProgress = 0.0f;
}

void MainMenu::Reset() {}
void MainMenu::StartAnimation() {}
void MainMenu::BeginTransition(uint32_t, int32_t, int32_t) {}
void MainMenu::PlaceAside(int32_t) {}
void MainMenu::SendOptionsToCredits(uint32_t) {}
void MainMenu::SetPlayIntro(int32_t) {}
int32_t CreateMessageBox() { return 1; }

// --- Lobby pages -------------------------------------------------------------------
namespace {
struct LobbyRecords {
    std::vector<Z_String> chat;
    std::vector<int32_t> chatSenders;
    uint32_t cannotStart = 0;
    uint32_t slotRefreshes[10] = {};
    int32_t settings[10][3] = {};
    int32_t mapPresent = 1;
    int32_t hostRoom = 0;
    bool stagingRoom = false;
};
LobbyRecords& LR()
{
    static LobbyRecords r;
    return r;
}
const Z_String kNoLine;
}  // namespace

void Lobby::OnChatMessage(int32_t sender, const Z_String& text)
{
    LR().chat.push_back(text);
    LR().chatSenders.push_back(sender);
}

void Lobby::RefreshPlayerSlot(int32_t slot)
{
    if (slot >= 0 && slot < 10)
        ++LR().slotRefreshes[slot];
}

void Lobby::RefreshOption(uint32_t) {}
void Lobby::ShowCannotStart(int32_t) { ++LR().cannotStart; }

void Lobby::OnSettingChanged(int32_t slot, int32_t value, int32_t kind)
{
    if (slot >= 0 && slot < 10 && kind >= 0 && kind < 3)
        LR().settings[slot][kind] = value;
}

int32_t Lobby::IsHostRoom() { return LR().hostRoom; }
void Lobby::SetHostRoom(int32_t on) { LR().hostRoom = on; }
bool Lobby::HasStagingRoom() { return LR().stagingRoom; }
void Lobby::SetStagingRoom(bool open) { LR().stagingRoom = open; }
void Lobby::OnMapChanged() {}
void Lobby::SetMapPresent(int32_t present) { LR().mapPresent = present; }
void Lobby::OnFirstPlayerSynced() {}
void Lobby::OnLocalPlayerJoined(int32_t) {}
uint32_t Lobby::GetChatCount() { return static_cast<uint32_t>(LR().chat.size()); }
const Z_String& Lobby::GetChatLine(uint32_t i) { return i < LR().chat.size() ? LR().chat[i] : kNoLine; }
int32_t Lobby::GetChatSender(uint32_t i) { return i < LR().chatSenders.size() ? LR().chatSenders[i] : -1; }
uint32_t Lobby::GetCannotStartCount() { return LR().cannotStart; }

uint32_t Lobby::GetSlotRefreshCount(int32_t slot)
{
    return slot >= 0 && slot < 10 ? LR().slotRefreshes[slot] : 0;
}

int32_t Lobby::GetLastSetting(int32_t slot, int32_t kind)
{
    return slot >= 0 && slot < 10 && kind >= 0 && kind < 3 ? LR().settings[slot][kind] : 0;
}

int32_t Lobby::GetMapPresent() { return LR().mapPresent; }

void Lobby::ResetRecords()
{
    const int32_t hostRoom = LR().hostRoom;
    const bool staging = LR().stagingRoom;
    LR() = LobbyRecords();
    LR().hostRoom = hostRoom;
    LR().stagingRoom = staging;
}

// --- Message box ---------------------------------------------------------------------
namespace {
struct BoxState {
    bool up = false;
    int32_t kind = -1;
    Z_String text;
    bool enabled[8] = {true, true, true, true, true, true, true, true};
    MessageBoxCallback callback = nullptr;
    void* user = nullptr;
};
BoxState& Box()
{
    static BoxState b;
    return b;
}
}  // namespace

bool MessageBoxScreen::SetKind(int32_t kind, int32_t)
{
    Box() = BoxState();
    Box().kind = kind;
    return true;
}

void MessageBoxScreen::SetText(const Z_String& text) { Box().text = text; }

void MessageBoxScreen::SetButton(int32_t button, int32_t, bool enabled)
{
    if (button >= 0 && button < 8)
        Box().enabled[button] = enabled;
}

void MessageBoxScreen::SetCallback(MessageBoxCallback callback, void* user)
{
    Box().callback = callback;
    Box().user = user;
}

void MessageBoxScreen::Show() { Box().up = true; }

void MessageBoxScreen::Close()
{
    Box().up = false;
    Box().callback = nullptr;
}

bool MessageBoxScreen::IsUp() { return Box().up; }

void MessageBoxScreen::Press(int32_t button)
{
    if (!Box().up || button < 0 || button >= 8 || !Box().enabled[button] || Box().callback == nullptr)
        return;
    Box().callback(button, Box().user);
}

int32_t MessageBoxScreen::GetKind() { return Box().up ? Box().kind : -1; }
const Z_String& MessageBoxScreen::GetText() { return Box().text; }

bool MessageBoxScreen::IsButtonEnabled(int32_t button)
{
    return button >= 0 && button < 8 && Box().enabled[button];
}

// --- Level names, server-list reporting, browser pings --------------------------------
Z_String LevelText::GetLevelName(const Z_String& fileName)
{
    Z_String name;
    fileName.GetFileName(name, false);
    return name;
}

namespace {
bool sReporting = false;
uint32_t sReportNotices = 0;
}  // namespace

bool QueryReporter::IsActive() { return sReporting; }
void QueryReporter::Start() { sReporting = true; }
void QueryReporter::NotifyStateChanged() { ++sReportNotices; }
void QueryReporter::Stop() { sReporting = false; }
uint32_t QueryReporter::GetNotifyCount() { return sReportNotices; }

bool GameBrowser::NextPingAddress(NetAddress&) { return false; }
void GameBrowser::OnPingResult(const NetAddress&, float) {}
