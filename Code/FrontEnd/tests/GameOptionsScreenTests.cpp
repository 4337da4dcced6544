// The game options screen: the controls' values for the options, changes
// made on the screen stored and read back on a later run, and Cancel going
// back to the options the screen opened with.
#include "support/ScreenScratchFixture.h"

#include <cmath>
#include <cstdlib>

#include "FrontEnd/GameOptionsScreen.h"
#include "Interface/PlayerProfileManager.h"
#include "Game/GameOptions.h"
#include "gui/Z_CheckBox.h"
#include "gui/Z_ComboBox.h"
#include "gui/Z_StateButton.h"
#include "z_standard/Z_Registry.h"

namespace {

std::string OptionsScreenText()
{
    std::string text = "version 2\n"
                       "label id=1 w=0.5 h=0.05\n"
                       "statebutton id=200 y=0.1 w=0.3 h=0.03 states=9\n"
                       "checkbox id=197 y=0.15 w=0.2 h=0.03\n"
                       "combobox id=198 y=0.2 w=0.2 h=0.04\n"
                       "statebutton id=660 y=0.3 w=0.3 h=0.03 states=101\n"
                       "combobox id=659 y=0.6 w=0.2 h=0.04\n"
                       "combobox id=657 y=0.65 w=0.2 h=0.04\n"
                       "combobox id=658 y=0.7 w=0.2 h=0.04\n"
                       "button id=426 y=0.9 w=0.1 h=0.05\n"
                       "button id=652 x=0.2 y=0.9 w=0.1 h=0.05\n"
                       "button id=650 x=0.4 y=0.9 w=0.1 h=0.05\n";
    for (uint32_t layer = 0; layer < SOUND_LAYER_COUNT; ++layer) {
        const std::string y = std::to_string(0.35 + 0.05 * layer);
        text += "statebutton id=" + std::to_string(SOUND_LAYER_SLIDERS[layer]) + " y=" + y + " w=0.3 h=0.03\n";
        text += "checkbox id=" + std::to_string(SOUND_LAYER_MUTES[layer]) + " x=0.5 y=" + y + " w=0.1 h=0.03\n";
    }
    return text;
}

class GameOptionsScreenTest : public FrontEndTest
{
protected:
    void SetUp() override
    {
        FrontEndTest::SetUp();
        if (HasFatalFailure())
            return;
        Z_RegClose();
        setenv("OT_REGISTRY_DIR", m_Root.c_str(), 1);
        Z_RegOpen(Z_String(u"Orvane Tessel"), 1.0f);
        gGameOptions.ResetDefaults();
        WriteScreen("Game_Options", OptionsScreenText());
        ASSERT_EQ(CreateGameOptions(), 1);
    }
    void TearDown() override
    {
        Z_RegClose();
        unsetenv("OT_REGISTRY_DIR");
        gGameOptions.ResetDefaults();
        FrontEndTest::TearDown();
    }

    static GameOptionsScreen& Options() { return GameOptionsScreen::Get(); }

    void OpenLive()
    {
        ASSERT_TRUE(Options().Open());
        Frame(MenuScreen::OPEN_DELAY_MS);
        ASSERT_FALSE(Options().IsOpening());
    }

    // A slider dragged to a state, a box toggled, a row chosen, as the
    // screen reports them.
    static void Drag(uint32_t id, uint32_t state)
    {
        Z_Screen* s = Options().GetScreen();
        auto* slider = static_cast<Z_StateButton*>(s->FindControl(id));
        slider->SetState(state);
        s->m_Callbacks.stateDragged(slider, s);
    }
    static void Toggle(uint32_t id)
    {
        Z_Screen* s = Options().GetScreen();
        auto* box = static_cast<Z_CheckBox*>(s->FindControl(id));
        box->m_Checked = box->m_Checked ? 0 : 1;
        s->m_Callbacks.checkChanged(box, s);
    }
    static void Choose(uint32_t id, int32_t row)
    {
        Z_Screen* s = Options().GetScreen();
        auto* combo = static_cast<Z_ComboBox*>(s->FindControl(id));
        combo->SetSelection(row);
        s->m_Callbacks.comboSelection(combo, s);
    }
    static uint32_t State(uint32_t id)
    {
        return static_cast<Z_StateButton*>(Options().GetScreen()->FindControl(id))->GetState();
    }
};

TEST(GameOptionsValuesTest, SlidersAndSpeedStatesStandForTheOptions)
{
    const struct
    {
        float brightness;
        uint32_t position;
    } bright[] = {{2.0f, 100}, {0.5f, 0}, {1.25f, 50}, {0.1f, 0}, {3.0f, 100}};
    for (const auto& c : bright)
        EXPECT_EQ(GameOptionsValues::BrightnessToPosition(c.brightness), c.position) << c.brightness;
    EXPECT_FLOAT_EQ(GameOptionsValues::PositionToBrightness(100), 2.0f);
    EXPECT_FLOAT_EQ(GameOptionsValues::PositionToBrightness(0), 0.5f);

    // Speed index to state and the state back to the index it stands for:
    // the right end is index 0, the fastest game.
    const struct
    {
        uint32_t speed, states, state, back;
    } speeds[] = {{0, 9, 8, 0}, {8, 9, 0, 8}, {4, 9, 4, 4}, {6, 9, 2, 6}, {8, 5, 0, 8},
                  {5, 5, 1, 6}, {0, 2, 1, 0}, {6, 2, 0, 8}, {12, 9, 0, 8}};
    for (const auto& c : speeds) {
        EXPECT_EQ(GameOptionsValues::SpeedToState(c.speed, c.states), c.state) << c.speed << "/" << c.states;
        EXPECT_EQ(GameOptionsValues::StateToSpeed(c.state, c.states), c.back) << c.speed << "/" << c.states;
    }
    // A state past the last counts as the last.
    EXPECT_EQ(GameOptionsValues::StateToSpeed(40, 9), 0u);
}

TEST_F(GameOptionsScreenTest, TheScreenOpensOnTheOptions)
{
    gGameOptions.SetGameSpeed(6);
    gGameOptions.SetBrightness(2.0f);
    gGameOptions.SetDifficulty(2);
    gGameOptions.SetScrollSpeed(1.5f);
    OpenLive();
    EXPECT_EQ(State(GAME_OPTIONS_SPEED), 2u);  // index 6: two states from the slow end
    EXPECT_EQ(State(GAME_OPTIONS_BRIGHTNESS), 100u);
    Z_Screen* s = Options().GetScreen();
    EXPECT_EQ(static_cast<Z_CheckBox*>(s->FindControl(GAME_OPTIONS_SCROLL))->m_Checked, 1u);
    EXPECT_EQ(static_cast<Z_ComboBox*>(s->FindControl(GAME_OPTIONS_DIFFICULTY))->GetList().GetSelection(), 2);
}

TEST_F(GameOptionsScreenTest, OptionsChangedAndSavedAreReadBackOnTheNextRun)
{
    OpenLive();
    Drag(GAME_OPTIONS_SPEED, 7);
    Toggle(GAME_OPTIONS_SCROLL);
    Choose(GAME_OPTIONS_DIFFICULTY, 0);
    Drag(GAME_OPTIONS_BRIGHTNESS, 100);
    Click(Options().GetScreen(), GAME_OPTIONS_OK);
    Frame(MenuScreen::CLOSE_DELAY_MS);
    EXPECT_FALSE(Options().IsOpen());

    // The next run reads the stored options.
    Z_RegClose();
    Z_RegOpen(Z_String(u"Orvane Tessel"), 1.0f);
    GameOptions later;
    later.Load();
    EXPECT_EQ(later.GetGameSpeed(), 1u);  // state 7 of 9
    EXPECT_FLOAT_EQ(later.GetScrollSpeed(), 1.5f);
    EXPECT_EQ(later.GetDifficulty(), 0);
    EXPECT_FLOAT_EQ(later.GetBrightness(), 2.0f);
}

TEST_F(GameOptionsScreenTest, CancelGoesBackToTheOptionsOfTheOpenOrOfTheLastApply)
{
    gGameOptions.SetGameSpeed(4);
    gGameOptions.SetDifficulty(1);
    OpenLive();
    Drag(GAME_OPTIONS_SPEED, 2);
    Click(Options().GetScreen(), GAME_OPTIONS_APPLY);
    EXPECT_TRUE(Options().IsOpen());
    Drag(GAME_OPTIONS_SPEED, 8);
    Choose(GAME_OPTIONS_DIFFICULTY, 2);
    Drag(GAME_OPTIONS_BRIGHTNESS, 0);
    EXPECT_EQ(gGameOptions.GetGameSpeed(), 0u);
    EXPECT_EQ(gGameOptions.GetDifficulty(), 2);
    Options().GetScreen()->OnEscape();
    EXPECT_EQ(gGameOptions.GetGameSpeed(), 6u);  // state 2 of the Apply
    EXPECT_EQ(gGameOptions.GetDifficulty(), 1);
    EXPECT_FLOAT_EQ(gGameOptions.GetBrightness(), GAME_OPTION_DEFAULT_BRIGHTNESS);
    EXPECT_TRUE(Options().IsClosing());
}

// The next skirmish's set-up starts from the default profile: its game speed
// follows the option as it is moved and as Cancel puts it back.
TEST_F(GameOptionsScreenTest, TheDefaultProfilesSpeedFollowsTheOption)
{
    PlayerProfileManager::LoadAll();
    gGameOptions.SetGameSpeed(4);
    auto defaultSpeed = [] {
        PlayerProfile p;
        EXPECT_NE(PlayerProfileManager::FindProfile(p, PlayerProfileManager::GetDefaultName()), nullptr);
        return p.GetGameSpeed();
    };
    OpenLive();
    Drag(GAME_OPTIONS_SPEED, 8);
    EXPECT_EQ(defaultSpeed(), 0u);
    Options().GetScreen()->OnEscape();
    EXPECT_EQ(gGameOptions.GetGameSpeed(), 4u);
    EXPECT_EQ(defaultSpeed(), 4u);
    PlayerProfileManager::Shutdown();
}

// A layer muted when the screen opened comes back muted, with the volume it
// would have unmuted, whatever was done to it on the screen.
TEST_F(GameOptionsScreenTest, EscapePutsBackAMutedMusicLayerAndItsVolume)
{
    const uint32_t music = 2;
    GameOptionsValues::SetLayerMute(music, 0);
    GameOptionsValues::SetLayerVolume(music, 0.6f);
    GameOptionsValues::SetLayerMute(music, 1);
    OpenLive();
    Toggle(SOUND_LAYER_MUTES[music]);
    EXPECT_EQ(GameOptionsValues::IsLayerMuted(music), 0);
    Drag(SOUND_LAYER_SLIDERS[music], 2);
    const float dragged = GameOptionsValues::GetLayerVolume(music);
    EXPECT_GT(std::fabs(dragged - 0.6f), 0.05f);
    Options().GetScreen()->OnEscape();
    EXPECT_EQ(GameOptionsValues::IsLayerMuted(music), 1);
    EXPECT_NEAR(GameOptionsValues::GetLayerVolume(music), 0.6f, 0.02f);
    GameOptionsValues::SetLayerMute(music, 0);
}

}  // namespace
