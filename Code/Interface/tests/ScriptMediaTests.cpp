// The scripts' dialogue and music operations through the interface's door
// on the audio test world (fake clock, manual sound back end): a spoken line
// holds a waiting script for the voice plus the extra time, skip mode
// returns at once, the player's Esc skips a waiting scene where the script
// allows it, and a playlist holds each track once.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "Audio/DialogueManager.h"
#include "Audio/MusicPlayer.h"
#include "Audio/tests/support/AudioTestData.h"
#include "Interface/InputBindings.h"
#include "InterfaceDoor.h"
#include "Platform/PlatInput.h"
#include "Platform/PlatMessage.h"
#include "Platform/PlatTime.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/BattleScriptManager.h"
#include "ScriptHost/BattleScriptScheduler.h"
#include "Tools/ArchivePacker/ArchivePacker.h"
#include "Tools/TextTableCompiler/TextTableCompiler.h"
#include "Tools/WaveTools/WaveRecipe.h"
#include "Tools/WaveTools/WaveWriter.h"
#include "Z_Input/Z_Input.h"

namespace {

constexpr uint32_t kHero = 5;
constexpr uint32_t kLine = 12;

struct Spoken
{
    uint32_t lineMs = 0;
    bool resumed = false;
} gSpoken;

BattleScriptInterface* gSpeaker = nullptr;

// The script side: a line with 3000 ms after the voice, waited for.
void SpeakAndWait(BattleScriptInterface* s)
{
    gSpoken.lineMs = s->DialoguePlayLine(kHero, 0xFFFF, kLine, 3000, 1, -1, 0);
    gSpoken.resumed = true;
}

class ScriptMediaTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        ArchivePacker::Packer packer;
        std::string error;
        ASSERT_TRUE(packer.AddFile("", "Hero_0012.wav", LineVoice(), false, &error)) << error;
        std::vector<uint8_t> table;
        ASSERT_TRUE(TextTableCompiler::Compile("12 Where is the river?\n", &table, &error)) << error;
        ASSERT_TRUE(packer.AddFile("", "Hero.zte", table, false, &error)) << error;
        ASSERT_TRUE(packer.Write(m_Root + "/Sound/Dialogue/Hero.KPX", &error)) << error;
        BattleScriptManager::Init();
        BattleScriptScheduler::Init();
        m_Script.Init();
        gSpeaker = &m_Script;
        gSpoken = Spoken();
        DialogueManager::EnableSpeech();
        DialogueManager::EnableSubtitles();
        m_Script.DialogueLoadActor(kHero);
        ASSERT_TRUE(DialogueManager::IsActorLoaded(kHero));
    }
    // The hero's line 12 is a 2.4 s voice here.
    virtual std::vector<uint8_t> LineVoice() { return WaveWriter_Pcm16(Synth_Sine(700, 2.4, 44100, 0.3), 1, 44100); }
    void TearDown() override
    {
        m_Script.DialogueUnloadActor(kHero);
        BattleScriptManager::SetSkipMode(0, 0);
        BattleScriptScheduler::Teardown();
        BattleScriptManager::Shutdown();
        AudioTest::TearDown();
    }
    // Real time passes in mixer steps of 40 ms, with a check of the parked
    // scripts after each, as the game turns make it.
    void Pass(uint32_t ms)
    {
        for (uint32_t t = 0; t < ms; t += 40) {
            Run(40);
            BattleScriptScheduler::Update();
        }
    }

    InterfaceDoor m_Door;
    BattleScriptInterface m_Script;
};

TEST_F(ScriptMediaTest, AVoiceOfTwoPointFourSecondsPlusThreeSecondsHoldsTheScriptFivePointFourSeconds)
{
    BattleScriptScheduler::RunCall(SpeakAndWait, &m_Script);
    EXPECT_FALSE(gSpoken.resumed);
    ASSERT_EQ(sSubtitles.size(), 1u);
    EXPECT_EQ(sSubtitles[0], u"Where is the river?");
    Pass(5360);
    EXPECT_FALSE(gSpoken.resumed) << "resumed before the line and its pause were over";
    Pass(40);
    EXPECT_TRUE(gSpoken.resumed);
    EXPECT_EQ(gSpoken.lineMs, 5400u);
}

TEST_F(ScriptMediaTest, InSkipModeALineReturnsAtOnceWithNeitherSubtitleNorVoice)
{
    BattleScriptManager::SetSkipMode(1, 1);
    BattleScriptScheduler::RunCall(SpeakAndWait, &m_Script);
    EXPECT_TRUE(gSpoken.resumed);
    EXPECT_EQ(gSpoken.lineMs, 0u);
    EXPECT_TRUE(sSubtitles.empty());
    EXPECT_EQ(DialogueManager::IsLinePlaying(), 0);
}

TEST_F(ScriptMediaTest, AnActorPastTheLastPlaysNothingAndAWaitEndsAtTheNextCheck)
{
    BattleScriptScheduler::RunCall(
        [](BattleScriptInterface* s) {
            gSpoken.lineMs = s->DialoguePlayLine(37, 0xFFFF, kLine, 3000, 1, -1, 0);
            gSpoken.resumed = true;
        },
        &m_Script);
    EXPECT_FALSE(gSpoken.resumed);
    EXPECT_TRUE(sSubtitles.empty());
    BattleScriptScheduler::Update();
    EXPECT_TRUE(gSpoken.resumed);
    EXPECT_EQ(gSpoken.lineMs, 0u);
}

// A scene of the script: its event call speaks the line and waits, with the
// player's control taken (the input's scene mode); a key is pressed.
class SceneSkipTest : public ScriptMediaTest
{
protected:
    void SetUp() override
    {
        ScriptMediaTest::SetUp();
        PlatClearMessages();
        Z_Input::ResetForTests();
        PlatInputReset();
        ASSERT_EQ(Z_Input::Init(nullptr, nullptr, 50), 1);
        InputBindings::Setup();
        InputBindings::SetMode(INPUT_MODE_CINEMATIC);
        m_Script.SetEventFunction([](BattleScriptInterface* s, BSEvent, unsigned, unsigned) { SpeakAndWait(s); });
    }
    void TearDown() override
    {
        BattleScriptInterface::EnableUserSkip();
        Z_Input::ResetForTests();
        PlatInputReset();
        PlatClearMessages();
        ScriptMediaTest::TearDown();
    }
    static void Press(SDL_Scancode key)
    {
        for (const int down : {1, 0}) {
            PlatInjectKey(key, down);
            PlatMessage m;
            while (PlatPeekMessage(&m))
                Z_Input::HandleWindowMessage(m);
            PlatTime_FakeAdvance(16);
            Z_Input::Update();
        }
    }
};

TEST_F(SceneSkipTest, EscEndsTheWaitingSceneOnlyWhereTheScriptLetsThePlayerSkipSpaceNever)
{
    struct Case
    {
        SDL_Scancode key;
        bool allowed, skipped;
    };
    for (const Case c : {Case{SDL_SCANCODE_ESCAPE, true, true}, Case{SDL_SCANCODE_SPACE, true, false},
                         Case{SDL_SCANCODE_ESCAPE, false, false}}) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << ", skipping allowed " << c.allowed);
        gSpoken = Spoken();
        if (c.allowed)
            BattleScriptInterface::EnableUserSkip();
        else
            BattleScriptInterface::DisableUserSkip();
        m_Script.CallEvent(static_cast<BSEvent>(1), 1, 0);
        ASSERT_FALSE(gSpoken.resumed);
        ASSERT_EQ(BattleScriptScheduler::HasSuspendedEventCall(), 1);
        Press(c.key);
        EXPECT_EQ(gSpoken.resumed, c.skipped);
        EXPECT_EQ(BattleScriptManager::IsSkipMode(), 0) << "skip mode outlived the scene";
        // An unskipped line runs its course: the voice and its pause.
        Pass(5400);
        EXPECT_TRUE(gSpoken.resumed);
        EXPECT_EQ(BattleScriptScheduler::HasSuspendedEventCall(), 0);
    }
}

// The line's voice made as the drills' narrator's are: a babble recipe of its
// text, two seconds of ADPCM at the mixer's rate (a voice of another rate is
// refused by the sound channels and would stay silent).
class BabbleVoiceTest : public ScriptMediaTest
{
protected:
    std::vector<uint8_t> LineVoice() override
    {
        std::vector<WaveRecipe> recipes;
        std::vector<uint8_t> image;
        std::string error;
        EXPECT_TRUE(WaveRecipe_Parse("Hero_0012.wav adpcm 44100 1 2.0 : babble 0.6 118 Where is the river?\n", &recipes,
                                     &error) &&
                    WaveRecipe_Build(recipes.at(0), &image, &error))
            << error;
        return image;
    }
};

TEST_F(BabbleVoiceTest, ASpokenLinePlaysItsVoiceAndHoldsTheScriptForItAndItsPause)
{
    BattleScriptScheduler::RunCall(SpeakAndWait, &m_Script);
    EXPECT_EQ(DialogueManager::IsLinePlaying(), 1);
    Pass(1960);
    EXPECT_EQ(DialogueManager::IsLinePlaying(), 1) << "the voice ended early";
    Pass(160);
    EXPECT_EQ(DialogueManager::IsLinePlaying(), 0) << "the voice outlasted its two seconds";
    Pass(2840);
    EXPECT_FALSE(gSpoken.resumed);
    Pass(40);
    EXPECT_TRUE(gSpoken.resumed);
    EXPECT_EQ(gSpoken.lineMs, 5000u);
}

TEST_F(ScriptMediaTest, APlaylistTakesTheFirstTrackAlwaysAndEveryOtherOnceUnlessItIsMinusOne)
{
    const uint32_t none = 0xFFFFFFFFu;
    m_Script.SetMusicPlayList(0, 2, 1, 2, none, 0, 1, none, none, none, none);
    ASSERT_EQ(MusicPlayer::GetPlaylistCount(), 3u);
    EXPECT_EQ(MusicPlayer::GetPlaylistEntry(0), 2);
    EXPECT_EQ(MusicPlayer::GetPlaylistEntry(1), 1);
    EXPECT_EQ(MusicPlayer::GetPlaylistEntry(2), 0);
    m_Script.MusicAddToPlaylist(1);
    EXPECT_EQ(MusicPlayer::GetPlaylistCount(), 3u);
    m_Script.MusicClearPlaylist();
    EXPECT_EQ(MusicPlayer::GetPlaylistCount(), 0u);
}

}  // namespace
