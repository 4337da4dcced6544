// Stand-in for the front end and lobby as the game shell calls them: the
// lobby's player name and pages, the loading screen, the message-box screen,
// the main menu's model and the game result for the score screens.
#include "FrontEnd/GameResult.h"
#include "FrontEnd/LoadingScreen.h"
#include "FrontEnd/Lobby.h"
#include "FrontEnd/MainMenu.h"
#include "FrontEnd/MessageBoxScreen.h"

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
int32_t CreateMessageBox() { return 1; }
void RecordGameResult() {}

namespace {
int32_t sWinningTeam = 0, sWinningSlot = -1;
}

void SetGameWinners(int32_t team, int32_t winner)
{
    sWinningTeam = team;
    sWinningSlot = winner;
}

int32_t GetWinningTeam() { return sWinningTeam; }
int32_t GetWinningSlot() { return sWinningSlot; }

void ResetScoreRecords()
{
    sWinningTeam = 0;
    sWinningSlot = -1;
}
