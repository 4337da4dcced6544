// The statistics after a game: the rows made at game start, the counters and
// their leaders at game end, the count-up on the fake clock, the winner
// markers, Continue and Escape, and a game ended by its time limit.
#include "support/ScreenScratchFixture.h"

#include <filesystem>
#include <memory>

#include "FrontEnd/EndGameScreens.h"
#include "FrontEnd/GameResult.h"
#include "FrontEnd/StatisticsScreen.h"
#include "Game/GlobalObjects.h"
#include "Interface/GameCamera.h"
#include "NetGame/NetCommandBuffer.h"
#include "NetGame/NetGameManager.h"
#include "NetGame/TurnManager.h"
#include "Shell/GameApp.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Shell/MainLoop.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "Z_Rasterizer/Z_RastTable.h"
#include "Tools/ScreenWriter/ScreenWriter.h"

namespace {

// A statistics layout with its rows' names, counters and markers, and Continue.
std::string StatisticsScreenText(uint32_t rows)
{
    std::string text = "version 2\n";
    for (uint32_t r = 0; r < rows; ++r) {
        text += "picture id=" + std::to_string(16 + r) + " w=0.01 h=0.01\n";
        text += "label id=" + std::to_string(278 + r) + " w=0.1 h=0.05\n";
        for (uint32_t st = 0; st < STATISTICS_COUNT; ++st)
            text += "label id=" + std::to_string(StatisticsScreen::CounterControl(st, r)) + " w=0.05 h=0.05\n";
    }
    text += "button id=201 x=0.4 y=0.9 w=0.2 h=0.06\n";
    return text;
}

StatisticsRow Row(int32_t player, int32_t team, std::initializer_list<uint32_t> values)
{
    StatisticsRow row;
    row.playerIndex = player;
    row.team = team;
    uint32_t i = 0;
    for (uint32_t v : values)
        row.values[i++] = v;
    return row;
}

// Two players at war, each with one unit, as a level start leaves them: the
// score table is fresh.
class TwoPlayerGame
{
public:
    TwoPlayerGame()
    {
        NetCommandBuffer::ClearExecutors();
        gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
        gGameApp.SetState(APP_STATE_IN_GAME);
        gLevel.Clear();
        for (int32_t p = 0; p < 2; ++p) {
            LevelPlayerSlot slot{};
            slot.m_Player = p;
            for (int32_t q = 0; q < PLAYER_COUNT; ++q)
                slot.m_Relations[q] = q == p ? 0 : 1;  // enemies of everyone else
            gLevel.m_PlayerSlots.push_back(slot);
        }
        gGameOptions.SetGameMode(GAME_MODE_CAMPAIGN);
        PlayerManager::CreatePlayers();
        gGameOptions.SetGameMode(GAME_MODE_SKIRMISH);
        EXPECT_EQ(OrderManager::Init(), 1);
        EXPECT_EQ(UnitManager::Init(), 1);
        for (int32_t p = 0; p < 2; ++p) {
            m_Units[p] = UnitManager::CreateUnit(0, p, Z_Vector(10.0f + 40.0f * p, 10.0f, 0.0f), 0.0f);
            EXPECT_NE(m_Units[p], nullptr);
        }
    }
    ~TwoPlayerGame()
    {
        UnitManager::Shutdown();
        OrderManager::Shutdown();
        PlayerManager::DestroyPlayers();
        gGameApp.SetState(APP_STATE_NONE);
        NetCommandBuffer::ClearExecutors();
    }
    Unit* m_Units[2] = {};
};

// Slots 0 (human) and 1 (computer) with names and teams 1 and 2, two players.
void SetUpTwoSlots()
{
    const char* names[] = {"Aiko", "Bren"};
    for (uint32_t s = 0; s < 2; ++s) {
        gGameSetup.m_Slots[s].m_SlotState = s == 0 ? SLOT_STATE_HUMAN : SLOT_STATE_COMPUTER;
        gGameSetup.m_Slots[s].m_bUsed = 1;
        gGameSetup.m_Slots[s].m_Name = Z_String(names[s]);
        gGameSetup.m_Slots[s].m_Team = static_cast<uint16_t>(s + 1);
    }
    gGameSetup.m_PlayerCount = 2;
}

class StatisticsTest : public FrontEndTest
{
protected:
    void SetUp() override
    {
        FrontEndTest::SetUp();
        if (HasFatalFailure())
            return;
        WriteScreen("Statistics_2", StatisticsScreenText(2));
        WriteScreen("Statistics_4", StatisticsScreenText(4));
        gGameOptions.SetGameMode(GAME_MODE_SKIRMISH);
        gGameSetup.Reset();
        StatisticsList::GetRows().clear();
        StatisticsList::ClearWinner();
    }
    void TearDown() override
    {
        gGameOptions.SetGameMode(GAME_MODE_CAMPAIGN);
        gGameSetup.Reset();
        FrontEndTest::TearDown();
    }

    // Sets the rows and the player count, then shows the screen as the end of
    // a game does.
    Z_Screen* ShowWith(const std::vector<StatisticsRow>& rows)
    {
        gGameSetup.m_PlayerCount = static_cast<uint32_t>(rows.size());
        gGameSetup.m_Slots[0].m_SlotState = SLOT_STATE_HUMAN;
        StatisticsList::Build();
        StatisticsList::GetRows() = rows;
        StatisticsList::ComputeLeaders();
        ShowEndGameScreens();
        return Top();
    }

    static std::string Counter(const Z_Screen* s, uint32_t statistic, uint32_t row)
    {
        return LabelText(s, StatisticsScreen::CounterControl(statistic, row));
    }
    static bool Yellow(const Z_Screen* s, uint32_t statistic, uint32_t row)
    {
        const Z_Label* l =
            static_cast<const Z_Label*>(s->FindControl(StatisticsScreen::CounterControl(statistic, row)));
        return l->GetTextColor().r == 1.0f && l->GetTextColor().g == 1.0f && l->GetTextColor().b == 0.0f;
    }
    static bool Shown(const Z_Screen* s, uint32_t id)
    {
        const Z_Control* m = s->FindControl(id);
        for (const Z_Control* c : s->GetDrawList2D())
            if (c == m)
                return true;
        return false;
    }
    static bool MarkerShown(const Z_Screen* s, uint32_t row) { return Shown(s, 16 + row); }
};

TEST(StatisticsListTest, ALeaderNeedsTheOneStrictlyGreatestNonZeroValue)
{
    const struct
    {
        std::vector<uint32_t> values;
        int32_t leader;
    } cases[] = {
        {{5, 9, 2}, 1},
        {{9, 9, 2}, -1},
        {{9, 2, 9}, -1},
        {{0, 0, 0}, -1},
        {{0, 3, 0}, 1},
        {{4}, 0},
        {{}, -1},
        // A later tie with the maximum clears a leader found earlier; a
        // greater value after that leads again.
        {{7, 7, 8}, 2},
    };
    for (const auto& c : cases) {
        std::vector<StatisticsRow>& rows = StatisticsList::GetRows();
        rows.clear();
        for (uint32_t v : c.values)
            rows.push_back(Row(0, 0, {v}));
        StatisticsList::ComputeLeaders();
        EXPECT_EQ(StatisticsList::GetLeader(0), c.leader) << ::testing::PrintToString(c.values);
    }
    StatisticsList::GetRows().clear();
}

TEST_F(StatisticsTest, RowsAreTheHumanAndComputerSlotsInSlotOrder)
{
    gGameSetup.m_PlayerCount = 3;
    const uint32_t states[] = {SLOT_STATE_COMPUTER, SLOT_STATE_OPEN, SLOT_STATE_HUMAN, SLOT_STATE_CLOSED,
                               SLOT_STATE_HUMAN};
    for (uint32_t s = 0; s < 5; ++s) {
        gGameSetup.m_Slots[s].m_SlotState = states[s];
        gGameSetup.m_Slots[s].m_Name = Z_String(("P" + std::to_string(s)).c_str());
        gGameSetup.m_Slots[s].m_Team = static_cast<uint16_t>(s % 2 + 1);
    }
    ResetScoreRecords();
    const std::vector<StatisticsRow>& rows = StatisticsList::GetRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].playerIndex, 0);
    EXPECT_EQ(rows[1].playerIndex, 2);
    EXPECT_EQ(rows[2].playerIndex, 4);
    EXPECT_EQ(rows[1].name.GetUtf8(), "P2");
    EXPECT_EQ(rows[1].team, 1);
    EXPECT_EQ(GetWinningTeam(), -1);
    EXPECT_EQ(GetWinningSlot(), -1);
    // A game start without a player count keeps the rows.
    gGameSetup.m_PlayerCount = 0;
    StatisticsList::Build();
    EXPECT_EQ(StatisticsList::GetRows().size(), 3u);
}

TEST_F(StatisticsTest, CountersAreTheScoreTableInItsOrder)
{
    TwoPlayerGame game;
    int32_t scores[SCORE_COUNTERS];
    for (uint32_t i = 0; i < SCORE_COUNTERS; ++i)
        scores[i] = static_cast<int32_t>(100 + i);
    PlayerManager::SetScoreRow(1, scores);
    uint32_t out[STATISTICS_COUNT];
    StatisticsList::ReadCounters(1, out);
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(out[i], 100 + i) << i;
    EXPECT_EQ(out[12], 113u + 114 + 115 + 116 + 117);  // heroes started, one entry per hero slot
    EXPECT_EQ(out[13], 112u);                          // heroes killed
    // Another player's entries stay apart.
    StatisticsList::ReadCounters(0, out);
    for (uint32_t i = 0; i < STATISTICS_COUNT; ++i)
        EXPECT_EQ(out[i], 0u) << i;
}

TEST_F(StatisticsTest, ColumnsAreTheScoresAFightAndGatheringLeave)
{
    // Units with health and stamina, and clans that store 1000 rice and water.
    static std::vector<uint8_t> image;
    if (image.empty()) {
        std::string error;
        ASSERT_TRUE(GdcCompile({{"Data_HotKeys", FrontEndHotKeys()},
                                {"Data_Units", "default C21=-1 C22=-1 C2=0 C5=100 C7=50 C8=100.0 C9=50 C10=8 "
                                               "C13=1.0 C15=1 C18=0.5 C31=1.0 C32=1.0 C33=1.0 C34=1.0 C35=1.0 "
                                               "C36=1.0 C93=-1 C98=-1\n"},
                                {"Data_Clans", "default C8=1000 C15=1000\n"}},
                               image, error))
            << error;
    }
    gDatLoader.Free();
    ASSERT_EQ(gDatLoader.LoadMemory(image.data(), image.size()), 1);
    {
        TwoPlayerGame game;
        ASSERT_FALSE(HasFailure());
        SetUpTwoSlots();
        ResetScoreRecords();
        // Player 0's unit strikes down player 1's; player 0's peasants bring
        // rice home, player 1's water.
        Unit* victim = game.m_Units[1];
        ASSERT_GT(victim->ApplyDamage(0, game.m_Units[0], 500 * 65536, 0, 0, victim->m_Position, Z_Vector(0, 1, 0), 0,
                                      0, 0),
                  0);
        ASSERT_TRUE(victim->IsDying());
        PlayerManager::GetPlayer(0)->AddRice(250, 1);
        PlayerManager::GetPlayer(1)->AddWater(120, 1);
        RecordGameResult();
    }
    ShowEndGameScreens();
    Z_Screen* top = Top();
    ASSERT_NE(top, nullptr);
    top->OnEscape();  // the final values at once
    const struct
    {
        uint32_t statistic, row;
        const char* shown;
    } cases[] = {
        {0, 0, "1"}, {0, 1, "0"},      // units killed
        {1, 0, "0"}, {1, 1, "1"},      // units lost
        {5, 0, "250"}, {5, 1, "0"},    // rice
        {6, 0, "0"}, {6, 1, "120"},    // water
    };
    for (const auto& c : cases)
        EXPECT_EQ(Counter(top, c.statistic, c.row), c.shown) << c.statistic << " " << c.row;
    EXPECT_TRUE(Yellow(top, 0, 0));
    EXPECT_TRUE(Yellow(top, 6, 1));
}

TEST_F(StatisticsTest, LayoutsByPlayerCount)
{
    const struct
    {
        uint32_t players;
        int32_t screen;
        uint32_t rows;
    } cases[] = {{0, 110, 2}, {2, 110, 2}, {3, 111, 4}, {4, 111, 4}, {5, 112, 8}, {8, 112, 8}};
    for (const auto& c : cases) {
        uint32_t rows = 0;
        EXPECT_EQ(StatisticsScreen::LayoutFor(c.players, &rows), c.screen) << c.players;
        EXPECT_EQ(rows, c.rows) << c.players;
    }
}

TEST_F(StatisticsTest, CountsUpThenMarksLeadersAndTheWinningTeam)
{
    // Counter 1: 3 against 1 (row 0 leads); counter 6: 10 000 each (a tie);
    // counter 14: 40 against 20.
    Z_Screen* s = ShowWith({Row(0, 1, {3, 0, 0, 0, 0, 10000, 0, 0, 0, 0, 0, 0, 0, 40}),
                            Row(1, 2, {1, 0, 0, 0, 0, 10000, 0, 0, 0, 0, 0, 0, 0, 20})});
    StatisticsList::SetWinner(2, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(StatisticsScreen::IsCounting());
    EXPECT_EQ(Counter(s, 0, 0), "0");
    EXPECT_EQ(Counter(s, 13, 0), "0");

    // After 1 s: counter 14 runs at 40 / 5000 per ms, counter 1 at its
    // minimum 0.025 per ms, counter 6 at 10 000 / 5000 = 2 per ms.
    Frame(1000);
    EXPECT_EQ(Counter(s, 13, 0), "8");
    EXPECT_EQ(Counter(s, 13, 1), "8");
    EXPECT_EQ(Counter(s, 0, 0), "3");
    EXPECT_EQ(Counter(s, 5, 1), "2000");
    EXPECT_TRUE(StatisticsScreen::IsCounting());
    EXPECT_FALSE(Yellow(s, 0, 0));
    EXPECT_FALSE(MarkerShown(s, 1));

    Frame(4000);
    EXPECT_FALSE(StatisticsScreen::IsCounting());
    EXPECT_EQ(Counter(s, 13, 0), "40");
    EXPECT_EQ(Counter(s, 13, 1), "20");
    EXPECT_EQ(Counter(s, 5, 0), "10000");
    EXPECT_TRUE(Yellow(s, 0, 0));
    EXPECT_FALSE(Yellow(s, 0, 1));
    EXPECT_FALSE(Yellow(s, 5, 0));
    EXPECT_FALSE(Yellow(s, 5, 1));
    EXPECT_TRUE(Yellow(s, 13, 0));
    EXPECT_FALSE(MarkerShown(s, 0));
    EXPECT_TRUE(MarkerShown(s, 1));
}

TEST_F(StatisticsTest, WinnerTeamZeroMarksOnlyTheWinningPlayer)
{
    Z_Screen* s = ShowWith({Row(0, 1, {1}), Row(3, 1, {1}), Row(5, 1, {1})});
    StatisticsList::SetWinner(0, 3);
    InterfaceManager::GetTopScreen()->m_Callbacks.escape(s);
    EXPECT_FALSE(MarkerShown(s, 0));
    EXPECT_TRUE(MarkerShown(s, 1));
    EXPECT_FALSE(MarkerShown(s, 2));
    // Three players use the four-row layout; its last row stays empty.
    EXPECT_EQ(LabelText(s, 278 + 3), "");
    EXPECT_EQ(Counter(s, 0, 3), "");
    EXPECT_FALSE(MarkerShown(s, 3));
}

// The game's own layouts: the column heads stay up beside the winner markers,
// and the winner's marker is the one shown.
TEST_F(StatisticsTest, TheShippedLayoutsKeepTheirHeadsAndMarkTheWinner)
{
    for (uint32_t players : {2u, 4u, 8u}) {
        const std::string name = "Statistics_" + std::to_string(players);
        std::string error;
        ASSERT_TRUE(ScreenCompileFile(std::string(OT_SOURCE_DIR) + "/Data/screens/" + name + ".txt",
                                      m_Root + "/Interface/" + name + ".zsr", error))
            << error;
        std::vector<StatisticsRow> rows;
        for (uint32_t p = 0; p < players; ++p)
            rows.push_back(Row(static_cast<int32_t>(p), 0, {p}));
        InterfaceManager::GetStack(INTERFACE_MODE_MENU).Clear();
        FrontEndScreens::ForgetAll();
        Z_Screen* s = ShowWith(rows);
        ASSERT_NE(s, nullptr) << players;
        StatisticsList::SetWinner(0, static_cast<int32_t>(players - 1));
        s->OnEscape();
        for (uint32_t r = 0; r < players; ++r) {
            EXPECT_EQ(MarkerShown(s, r), r == players - 1) << players << " " << r;
            EXPECT_EQ(s->FindControl(16 + r)->GetType(), ZCT_PICTURE) << players << " " << r;
        }
        for (uint32_t head = 101; head <= 114; ++head)
            EXPECT_TRUE(Shown(s, head)) << players << " head " << head;
    }
}

uint32_t sScreenW = 0, sScreenH = 0;
void ChosenScreenSize(uint32_t* w, uint32_t* h)
{
    *w = sScreenW;
    *h = sScreenH;
}

// A screen of the given size for the layout while it lives.
struct ScreenOfSize
{
    ScreenOfSize(uint32_t w, uint32_t h) : previous(RastGetScreenSize)
    {
        sScreenW = w;
        sScreenH = h;
        RastGetScreenSize = ChosenScreenSize;
    }
    ~ScreenOfSize() { RastGetScreenSize = previous; }
    decltype(RastGetScreenSize) previous;
};

// With the game's font and texts, each column head of the eight-player
// layout is one line within its column, from the smallest screen the
// options offer to a large one (the font's sizes round a small screen's
// text up, so it is the tightest).
TEST_F(StatisticsTest, TheColumnHeadsFitTheirColumns)
{
    for (const char* folder : {"Fonts", "Text"})
        std::filesystem::copy(std::string(OT_GAME_DIR) + "/Interface/" + folder,
                              m_Root + "/Interface/" + folder, std::filesystem::copy_options::recursive);
    std::string error;
    ASSERT_TRUE(ScreenCompileFile(std::string(OT_SOURCE_DIR) + "/Data/screens/Statistics_8.txt",
                                  m_Root + "/Interface/Statistics_8.zsr", error))
        << error;
    const struct {
        uint32_t w, h;
    } sizes[] = {{800, 600}, {1024, 768}, {1280, 1024}};
    for (const auto& size : sizes) {
        const ScreenOfSize screen(size.w, size.h);
        InterfaceManager::GetStack(INTERFACE_MODE_MENU).Clear();
        FrontEndScreens::ForgetAll();
        std::vector<StatisticsRow> rows;
        for (int32_t p = 0; p < 8; ++p)
            rows.push_back(Row(p, 0, {1}));
        Z_Screen* s = ShowWith(rows);
        ASSERT_NE(s, nullptr);
        // Neighbouring heads stay apart by at least a percent of the screen's
        // width (8 pixels at 800 x 600), so that no two read as one.
        float previousRight = 0.0f;
        for (uint32_t head = 101; head <= 114; ++head) {
            const Z_Label* l = static_cast<const Z_Label*>(s->FindControl(head));
            ASSERT_NE(l, nullptr) << head;
            EXPECT_NE(l->GetText().GetUtf8(), "") << head;
            ASSERT_EQ(l->GetLines().size(), 1u) << size.w << ": " << head << ": " << l->GetText().GetUtf8();
            const Z_TextElement& line = l->GetLines()[0];
            EXPECT_GT(line.GetWidth(), 0.0f) << head;
            EXPECT_LE(line.GetWidth(), l->GetWidth())
                << size.w << "x" << size.h << ": " << head << ": " << l->GetText().GetUtf8();
            ASSERT_GT(line.GetGlyphCount(), 0u) << head;
            const float left = line.GetGlyphRecord(0)->quad.v[2].x;
            const float right = line.GetGlyphRecord(line.GetGlyphCount() - 1)->quad.v[1].x;
            if (head > 101) {
                EXPECT_GE(left - previousRight, 0.01f * static_cast<float>(size.w))
                    << size.w << "x" << size.h << ": " << head << ": " << l->GetText().GetUtf8();
            }
            previousRight = right;
        }
    }
}

TEST_F(StatisticsTest, ContinueDuringTheCountShowsTheFinalValuesAndLeaves)
{
    UseMainMenu();
    Z_Screen* s = ShowWith({Row(0, 0, {500}), Row(1, 0, {20})});
    Frame(100);
    ASSERT_TRUE(StatisticsScreen::IsCounting());
    Click(s, STATISTICS_CONTINUE);
    EXPECT_EQ(Counter(s, 0, 0), "500");
    EXPECT_TRUE(Yellow(s, 0, 0));
    // A skirmish: the main menu alone, at rest.
    ASSERT_NE(MainMenuScreen(), nullptr);
    EXPECT_EQ(Top(), MainMenuScreen());
    EXPECT_EQ(InterfaceManager::GetStack(INTERFACE_MODE_MENU).GetCount(), 1u);
    EXPECT_FALSE(MainMenu::IsIntroPlaying());
}

TEST_F(StatisticsTest, EscapeFirstFinishesTheCountThenLeaves)
{
    UseMainMenu();
    Z_Screen* s = ShowWith({Row(0, 0, {500}), Row(1, 0, {20})});
    s->OnEscape();
    EXPECT_FALSE(StatisticsScreen::IsCounting());
    EXPECT_EQ(Counter(s, 0, 0), "500");
    EXPECT_EQ(Top(), s);
    s->OnEscape();
    EXPECT_EQ(Top(), MainMenuScreen());
}

TEST_F(StatisticsTest, AfterANetworkGameContinueShowsTheScreenTheGameWasFoundOn)
{
    for (const char* file : {"Multiplayer_Menu", "Game_Browser", "Direct_IP"}) {
        std::string error;
        ASSERT_TRUE(ScreenCompileFile(std::string(OT_SOURCE_DIR) + "/Data/screens/" + file + ".txt",
                                      m_Root + "/Interface/" + file + ".zsr", error))
            << error;
    }
    const struct
    {
        int32_t mode, screen;
    } cases[] = {{GAME_MODE_LAN, SCREEN_GAME_BROWSER},
                 {GAME_MODE_DIRECT, SCREEN_DIRECT_IP},
                 {GAME_MODE_INTERNET, SCREEN_GAME_BROWSER}};
    UseMainMenu();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        gGameOptions.SetGameMode(c.mode);
        gGameSetup.GameType = GAME_TYPE_JOIN;
        Z_Screen* s = ShowWith({Row(0, 0, {5}), Row(1, 0, {2})});
        ASSERT_EQ(s, StatisticsScreen::GetScreen());
        Click(s, STATISTICS_CONTINUE);
        // The entry screen over the main menu, which stands aside at its
        // multiplayer item; the game mode is the one played.
        MenuScreen* entry = FrontEndScreens::Get(c.screen);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(Top(), entry->GetScreen());
        ASSERT_EQ(InterfaceManager::GetStack(INTERFACE_MODE_MENU).GetCount(), 2u);
        EXPECT_EQ(MainMenu::GetChosenItem(), MAIN_MENU_ITEM_MULTIPLAYER);
        EXPECT_EQ(gGameOptions.GetGameMode(), c.mode);
        InterfaceManager::GetStack(INTERFACE_MODE_MENU).Clear();
    }
}

// A two-player skirmish played on the lockstep until its time limit runs
// out: the game-over frame shows the statistics counting up, and Continue
// returns to the main menu.
class TimeLimitEndTest : public StatisticsTest
{
protected:
    void SetUp() override
    {
        StatisticsTest::SetUp();
        if (HasFatalFailure())
            return;
        // Each side keeps one unit, so only the time limit ends the game.
        m_Game = std::make_unique<TwoPlayerGame>();
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(gNetGameManager.OpenSession(0));
    }
    void TearDown() override
    {
        gNetGameManager.CloseSession();
        m_Game.reset();
        GameCamera::Reset();
        gLevelMarker = -1;
        gTurnManager.SetCheckForEndGame(0);
        StatisticsTest::TearDown();
    }
    std::unique_ptr<TwoPlayerGame> m_Game;
};

TEST_F(TimeLimitEndTest, TheStatisticsCountUpAndContinueReturnsToTheMainMenu)
{
    SetUpTwoSlots();
    gGameSetup.m_TimeLimit = 1;  // ten minutes of game time
    ResetScoreRecords();
    // Units killed 4 and 0, heroes killed 30 and 60.
    int32_t scores[2][SCORE_COUNTERS] = {};
    scores[0][SCORE_UNITS_KILLED] = 4;
    scores[0][SCORE_HEROES_KILLED] = 30;
    scores[1][SCORE_HEROES_KILLED] = 60;
    for (int32_t p = 0; p < 2; ++p)
        PlayerManager::SetScoreRow(p, scores[p]);

    GameCamera::InitFromMap(nullptr);
    gLevelMarker = 0;  // a level is in play: the end-of-game checks run
    gTurnManager.SetCheckForEndGame(1);
    gGameSetup.m_GameSpeed = 10;
    ASSERT_TRUE(gNetGameManager.StartSession());
    uint32_t now = PlatTime_GetTickCount();
    int32_t result = 1;
    for (uint32_t frames = 0; result && frames < 20000; ++frames) {
        now += 200;
        gTurnManager.SyncNetwork(now);
        while (result && gTurnManager.IsTurnDue(now))
            result = gTurnManager.DoGameTurn(now);
    }
    ASSERT_EQ(result, 0);
    EXPECT_EQ(gTurnManager.GetEndReason(), GAME_END_TIME_LIMIT);
    ASSERT_EQ(gGameApp.GetState(), APP_STATE_GAME_OVER_MENU);

    UseMainMenu();
    gMainLoop.RunFrame();
    Z_Screen* s = Top();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s, StatisticsScreen::GetScreen());
    EXPECT_EQ(LabelText(s, 278), "Aiko");
    EXPECT_EQ(LabelText(s, 279), "Bren");
    EXPECT_TRUE(StatisticsScreen::IsCounting());

    Frame(2500);  // heroes killed: 60 / 5000 per ms
    EXPECT_EQ(Counter(s, 13, 0), "30");
    EXPECT_EQ(Counter(s, 13, 1), "30");
    Frame(2500);
    EXPECT_EQ(Counter(s, 13, 1), "60");
    EXPECT_EQ(Counter(s, 0, 0), "4");
    EXPECT_FALSE(StatisticsScreen::IsCounting());
    EXPECT_TRUE(Yellow(s, 13, 1));
    // The time limit names no winner.
    EXPECT_FALSE(MarkerShown(s, 0));
    EXPECT_FALSE(MarkerShown(s, 1));

    Click(s, STATISTICS_CONTINUE);
    ASSERT_NE(MainMenuScreen(), nullptr);
    EXPECT_EQ(Top(), MainMenuScreen());
    EXPECT_EQ(InterfaceManager::GetDisplayMode(), INTERFACE_MODE_MENU);
    EXPECT_EQ(gGameSetup.m_PlayerCount, 0u);
}

}  // namespace
