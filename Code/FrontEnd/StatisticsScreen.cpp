/*
 * Runs the count-up of the after-game statistics from one state block, sStats.
 * ShowStatisticsScreen picks and loads a layout and hooks up the callbacks; the opened callback
 * fills in names and zeros, works out the rates and starts the clock and the sound; the frame
 * callback redraws the counters from the elapsed time until none is short of its value.
 * FinishCount then colours the leaders and shows the winner markers, whether the count ran out or
 * the player cut it short.
 */
#include "FrontEnd/StatisticsScreen.h"

#include <cstdio>

#include "Audio/MusicPlayer.h"
#include "Audio/SoundEventTable.h"
#include "Audio/SoundManager.h"
#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/Lobby.h"
#include "FrontEnd/MainMenu.h"
#include "FrontEnd/MenuControls.h"
#include "FrontEnd/MenuScreen.h"
#include "FrontEnd/MultiplayerMenu.h"
#include "Interface/InterfaceManager.h"
#include "Game/ProgramLog.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "gui/Z_Label.h"

namespace {

// Slowest speed of each counter in units per millisecond, in the order of StatisticsRow::values.
// It keeps small totals from crawling for the full five seconds: 50 units killed would give 0.01,
// raised to 0.025, so the count ends after 2000 ms.
constexpr float kMinimumRates[STATISTICS_COUNT] = {0.025f, 0.025f, 0.03f,  0.03f,  0.01f,  2.0f,   2.0f,
                                                   0.005f, 0.01f,  0.025f, 0.025f, 0.004f, 0.005f, 0.005f};
// Control id of each counter in layout row 0; further rows follow on. The bases lie at least 8
// apart, also from kNameBase, so eight rows never run into another counter: 206 + 7 = 213, and the
// next base is 214.
constexpr uint32_t kCounterBase[STATISTICS_COUNT] = {270, 310, 214, 222, 326, 286, 318,
                                                     302, 206, 262, 246, 238, 254, 230};
constexpr uint32_t kNameBase = 278;
constexpr uint32_t kMarkerBase = 16;
constexpr int32_t kCountSound = 228;
constexpr int32_t kMultiplayerItem = 424;
constexpr int32_t kCountDoneSound = 227;
const Z_Color kDefaultText(1.0f, 1.0f, 1.0f, 1.0f);
const Z_Color kLeaderText(1.0f, 1.0f, 0.0f, 1.0f);

struct StatisticsScreenState
{
    Z_ScreenHandle handle = nullptr;
    uint32_t layoutRows = 0;
    bool counting = false;
    uint32_t start = 0;
    float rates[STATISTICS_COUNT] = {};
    uint32_t sound = 0;
};

StatisticsScreenState sStats;

Z_Screen* StatsScreen()
{
    return Z_Screen::FromHandle(sStats.handle);
}

void ShowCounter(Z_Screen* screen, uint32_t row, uint32_t statistic, uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%u", value);
    SetLabelText(screen, StatisticsScreen::CounterControl(statistic, row), Z_String(text));
}

// Ends the count and marks the result. It must run while StatisticsList still holds the winner,
// since OnStatisticsClosed clears it.
void FinishCount(Z_Screen* screen)
{
    sStats.counting = false;
    SoundEventTable::StopSound(sStats.sound, 0.0f);
    sStats.sound = 0;
    SoundEventTable::PlayEvent(kCountDoneSound, 1.0f, 0.0f);
    for (uint32_t st = 0; st < STATISTICS_COUNT; ++st) {
        const int32_t leader = StatisticsList::GetLeader(st);
        if (leader >= 0)
            if (Z_Label* l = FindLabel(screen, StatisticsScreen::CounterControl(st, static_cast<uint32_t>(leader))))
                l->SetTextColor(kLeaderText);
    }
    const int32_t team = StatisticsList::GetWinnerTeam();
    const std::vector<StatisticsRow>& rows = StatisticsList::GetRows();
    Z_String line("Statistics counted; winners:");
    for (uint32_t r = 0; r < rows.size() && r < sStats.layoutRows; ++r) {
        // A team above 0 marks each of its rows, team 0 only the row of the winning player index,
        // and -1 none.
        const bool won =
            team > 0 ? rows[r].team == team : team == 0 && rows[r].playerIndex == StatisticsList::GetWinnerPlayer();
        if (won) {
            screen->ShowControl(screen->FindControl(kMarkerBase + r));
            line += Z_String(" %s (player %d)", rows[r].name, rows[r].playerIndex);
        }
    }
    ShellLog(line);
}

void ShowFinalValues(Z_Screen* screen)
{
    const std::vector<StatisticsRow>& rows = StatisticsList::GetRows();
    for (uint32_t r = 0; r < rows.size() && r < sStats.layoutRows; ++r)
        for (uint32_t st = 0; st < STATISTICS_COUNT; ++st)
            ShowCounter(screen, r, st, rows[r].values[st]);
    FinishCount(screen);
}

int OnStatisticsOpened(Z_Screen* screen)
{
    screen->ShowAll();
    screen->ActivateAll();
    screen->SetFocus(nullptr);
    const std::vector<StatisticsRow>& rows = StatisticsList::GetRows();
    for (uint32_t r = 0; r < sStats.layoutRows; ++r) {
        const bool used = r < rows.size();
        if (Z_Label* name = FindLabel(screen, kNameBase + r)) {
            name->SetTextColor(used ? rows[r].colour : kDefaultText);
            name->SetText(used ? rows[r].name : Z_String());
        }
        for (uint32_t st = 0; st < STATISTICS_COUNT; ++st) {
            if (Z_Label* l = FindLabel(screen, StatisticsScreen::CounterControl(st, r)))
                l->SetText(used ? Z_String("0") : Z_String());
        }
        // Has to follow ShowAll, which would show the markers again; FinishCount brings back those
        // of the winners.
        screen->HideControl(screen->FindControl(kMarkerBase + r));
    }
    for (uint32_t st = 0; st < STATISTICS_COUNT; ++st)
        sStats.rates[st] = StatisticsScreen::CountRate(rows, st);
    sStats.counting = true;
    sStats.start = MenuNow();
    ShellLog(Z_String("Statistics shown for %u players", static_cast<uint32_t>(rows.size())));
    sStats.sound = SoundEventTable::PlayEvent(kCountSound, 1.0f, 0.0f);
    return 1;
}

int OnStatisticsFrame(uint32_t now, Z_Screen* screen)
{
    if (!sStats.counting)
        return 1;
    const uint32_t elapsed = now - sStats.start;
    bool more = false;
    const std::vector<StatisticsRow>& rows = StatisticsList::GetRows();
    for (uint32_t r = 0; r < rows.size() && r < sStats.layoutRows; ++r) {
        for (uint32_t st = 0; st < STATISTICS_COUNT; ++st) {
            const uint32_t value = rows[r].values[st];
            const double counted = static_cast<double>(sStats.rates[st]) * static_cast<double>(elapsed);
            // Compared as doubles before the cast, because a product beyond the uint32_t range
            // could not be converted. At a rate of 0.025 after 1000 ms, a value of 50 shows 25
            // while a value of 10 already stands at 10.
            const uint32_t shown = counted >= static_cast<double>(value) ? value : static_cast<uint32_t>(counted);
            more = more || shown < value;
            ShowCounter(screen, r, st, shown);
        }
    }
    if (!more)
        FinishCount(screen);
    return 1;
}

void LeaveStatistics()
{
    ShellLog(Z_String("Statistics left"));
    Lobby::ClearChat();
    gGameSetup.Reset();
    // A mode that matches neither branch closes no screen and opens none.
    const int32_t mode = gGameOptions.GetGameMode();
    if (mode == GAME_MODE_SKIRMISH) {
        InterfaceManager::CloseScreen();
        MainMenu::SetPlayIntro(0);
        InterfaceManager::StartGameFlow();
    } else if (mode == GAME_MODE_LAN || mode == GAME_MODE_DIRECT || mode == GAME_MODE_INTERNET) {
        // Back where the game was found: the browser or the direct-address
        // screen over the main menu, placed aside at its multiplayer item.
        InterfaceManager::CloseScreen();
        InterfaceManager::StartGameFlow();
        MainMenu::PlaceAside(MAIN_MENU_ITEM_MULTIPLAYER);
        MultiplayerMenu::OpenEntryScreen(mode);
    }
    if (MusicPlayer::IsMusicOn())
        MusicPlayer::ClearPlaylist();
}

int OnStatisticsClick(Z_Control* control, Z_Screen* screen)
{
    SoundManager::PlayUISound(-1, MenuScreen::CLICK_SOUND, 1);
    if (control == nullptr || control->GetId() != STATISTICS_CONTINUE)
        return 1;
    // Finishing first stops the sound and logs the winners, so leaving in mid-count records the
    // same result as waiting.
    if (sStats.counting)
        ShowFinalValues(screen);
    LeaveStatistics();
    return 1;
}

// During the count Escape takes two presses: the first jumps to the final values, the second
// leaves. Continue does both in one click.
int OnStatisticsEscape(Z_Screen* screen)
{
    if (sStats.counting)
        ShowFinalValues(screen);
    else
        LeaveStatistics();
    return 1;
}

int OnStatisticsClosed(Z_Screen* screen)
{
    screen->StopEffects();
    gGameSetup.Reset();
    StatisticsList::ClearWinner();
    // Continue and Escape finish the count before leaving, so this catches a close that comes from
    // elsewhere.
    if (sStats.counting) {
        SoundEventTable::StopSound(sStats.sound, 0.0f);
        sStats.counting = false;
    }
    return 1;
}

}  // namespace

// Picks the smallest layout that fits: 3 players get 4 rows, 5 get 8. A count of 0 gives the
// two-row layout, and counts above 8 still give 8 rows.
int32_t StatisticsScreen::LayoutFor(uint32_t players, uint32_t* rows)
{
    if (players <= 2) {
        *rows = 2;
        return SCREEN_STATISTICS_2;
    }
    if (players <= 4) {
        *rows = 4;
        return SCREEN_STATISTICS_4;
    }
    *rows = 8;
    return SCREEN_STATISTICS_8;
}

uint32_t StatisticsScreen::CounterControl(uint32_t statistic, uint32_t row)
{
    return statistic < STATISTICS_COUNT ? kCounterBase[statistic] + row : 0;
}

// All rows share one rate, so the largest value arrives last, after about 5000 ms at most. For 50
// and 200 units killed, the first gives 0.01, raised to 0.025, and the second 0.04; at 0.04 the 50
// is reached after about 1250 ms.
float StatisticsScreen::CountRate(const std::vector<StatisticsRow>& rows, uint32_t statistic)
{
    float rate = 0.0f;
    if (statistic >= STATISTICS_COUNT)
        return rate;
    for (const StatisticsRow& row : rows) {
        float r = static_cast<float>(row.values[statistic]) / static_cast<float>(STATISTICS_COUNT_MS);
        if (r < kMinimumRates[statistic])
            r = kMinimumRates[statistic];
        if (r > rate)
            rate = r;
    }
    return rate;
}

Z_Screen* StatisticsScreen::GetScreen()
{
    return StatsScreen();
}

bool StatisticsScreen::IsCounting()
{
    return sStats.counting;
}

Z_ScreenHandle ShowStatisticsScreen()
{
    uint32_t rows = 0;
    const int32_t id = StatisticsScreen::LayoutFor(StatisticsList::GetPlayerCount(), &rows);
    Z_ScreenHandle handle = FrontEndScreens::Load(id);
    Z_Screen* screen = Z_Screen::FromHandle(handle);
    if (screen == nullptr)
        return nullptr;
    sStats = StatisticsScreenState();
    sStats.handle = handle;
    sStats.layoutRows = rows;
    // OnStatisticsOpened sets the counters' text but not their colour, so the white that
    // FinishCount replaces for the leaders is set here.
    for (uint32_t r = 0; r < rows; ++r) {
        if (Z_Label* l = FindLabel(screen, kNameBase + r))
            l->SetTextColor(kDefaultText);
        for (uint32_t st = 0; st < STATISTICS_COUNT; ++st)
            if (Z_Label* l = FindLabel(screen, StatisticsScreen::CounterControl(st, r)))
                l->SetTextColor(kDefaultText);
    }
    screen->ShowAll();
    screen->ActivateAll();
    screen->SetFocus(nullptr);
    screen->m_Callbacks = Z_ScreenCallbacks();
    screen->m_Callbacks.opened = OnStatisticsOpened;
    screen->m_Callbacks.stackStep = OnStatisticsFrame;
    screen->m_Callbacks.closed = OnStatisticsClosed;
    screen->m_Callbacks.clicked = OnStatisticsClick;
    screen->m_Callbacks.escape = OnStatisticsEscape;
    return handle;
}
