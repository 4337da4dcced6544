// What the script operations tell the player through the game's door, read
// from its recorder: the text and title operations and their lists, the
// colours clamped, a spoken line's subtitle until the line ends, a spoken line
// holding a waiting script for the voice the door reports plus the extra
// time, and the playlist's tracks.
#include "ScriptHostFixture.h"

#include <cmath>
#include <string>
#include <vector>

#include "ScriptHost/CinematicText.h"

namespace {

using ScriptFeedbackTest = ScriptHostFixture;
using DoorCalls = std::vector<std::string>;

DoorCalls DoorCallsOf(const FeedbackRecorder& door)
{
    return DoorCalls(door.Lines().begin(), door.Lines().end());
}

TEST_F(ScriptFeedbackTest, TextOperationsReachTheCinematicListAndTitleOperationsTheTitles)
{
    BattleScriptInterface s;
    s.Init();
    m_Door.Clear();
    s.CinematicTextAddLine(Z_String("The river runs cold"), 3000);
    s.CinematicTitleAddLine(Z_String("Chapter One"), 2500);
    s.CinematicTextSetAutoClear(1);
    s.CinematicTitleSetFade(100, 500);
    s.CinematicTextClear();
    s.CinematicTitleClear();
    // Colour parts are clamped to 0..1; a NaN counts as 0.
    s.CinematicTextSetColor(2.0f, -1.0f, 0.5f, 1.0f);
    s.CinematicTitleSetColor(0.25f, std::nanf(""), 1.5f, 0.5f);
    EXPECT_EQ(DoorCallsOf(m_Door),
              (DoorCalls{"ScriptTextLine 0 3000 The river runs cold", "ScriptTextLine 1 2500 Chapter One",
                         "ScriptTextAutoClear 0 1", "ScriptTextFade 1 100 500", "ScriptTextClear 0",
                         "ScriptTextClear 1", "ScriptTextColour 0 1 0 0.5 1", "ScriptTextColour 1 0.25 0 1 0.5"}));
}

TEST_F(ScriptFeedbackTest, ASpokenLinesSubtitleLastsUntilTheLineEndsAndNoTimeWhenThatIsPast)
{
    Turn();
    Turn();
    const uint32_t now = gGameClock.GetGameTime();
    m_Door.Clear();
    ShowCinematicSubtitle(Z_String("Where is the river?"), now + 5400, 0.2f, 0.4f, 2.0f);
    ShowCinematicSubtitle(Z_String("late"), now - 10, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(DoorCallsOf(m_Door),
              (DoorCalls{"Subtitle 5400 0.2 0.4 1 1 Where is the river?", "Subtitle 0 1 1 1 1 late"}));
}

// A door whose voices of every line last 2.4 s: the line it reports ends
// that long after the start it is given.
class VoicedRecorder : public FeedbackRecorder
{
public:
    int32_t DialogueLine(int32_t actor, int32_t line, uint32_t start, uint32_t& endTime) override
    {
        FeedbackRecorder::DialogueLine(actor, line, start, endTime);
        endTime = start + 2400;
        return 1;
    }
};

struct Spoken
{
    uint32_t lineMs = 0;
    bool resumed = false;
} gSpokenLine;

class ScriptSpokenLineTest : public ScriptHostFixture
{
protected:
    void SetUp() override
    {
        ScriptHostFixture::SetUp();
        m_Script.Init();
        gSpokenLine = Spoken();
        m_Voiced.Clear();
    }
    void TearDown() override
    {
        BattleScriptManager::SetSkipMode(0, 0);
        ScriptHostFixture::TearDown();
    }
    // Real time passes in steps of 40 ms, with a check of the parked
    // scripts after each.
    static void Pass(uint32_t ms)
    {
        for (uint32_t t = 0; t < ms; t += 40) {
            PlatTime_FakeAdvance(40);
            BattleScriptScheduler::Update();
        }
    }
    // The script side: actor 5's line 12 (or the actor given) with 3000 ms
    // after the voice, waited for.
    void SpeakAndWait(uint32_t actor)
    {
        static uint32_t sActor;
        sActor = actor;
        BattleScriptScheduler::RunCall(
            [](BattleScriptInterface* s) {
                gSpokenLine.lineMs = s->DialoguePlayLine(sActor, 0xFFFF, 12, 3000, 1, -1, 0);
                gSpokenLine.resumed = true;
            },
            &m_Script);
    }

    VoicedRecorder m_Voiced;
    ScopedFeedback m_UseVoiced{&m_Voiced};
    BattleScriptInterface m_Script;
};

TEST_F(ScriptSpokenLineTest, TheVoicePlusTheExtraTimeHoldsTheScript)
{
    SpeakAndWait(5);
    EXPECT_EQ(DoorCallsOf(m_Voiced), DoorCalls{"DialogueLine 5 12"});
    EXPECT_FALSE(gSpokenLine.resumed);
    Pass(5360);
    EXPECT_FALSE(gSpokenLine.resumed) << "resumed before the line and its pause were over";
    Pass(40);
    EXPECT_TRUE(gSpokenLine.resumed);
    EXPECT_EQ(gSpokenLine.lineMs, 5400u);
}

TEST_F(ScriptSpokenLineTest, InSkipModeALineReturnsAtOnceAndNoLineIsAsked)
{
    BattleScriptManager::SetSkipMode(1, 1);
    m_Voiced.Clear();
    SpeakAndWait(5);
    EXPECT_TRUE(gSpokenLine.resumed);
    EXPECT_EQ(gSpokenLine.lineMs, 0u);
    EXPECT_EQ(m_Voiced.Count("DialogueLine"), 0u);
}

TEST_F(ScriptSpokenLineTest, AnActorPastTheLastAsksNoLineAndAWaitEndsAtTheNextCheck)
{
    SpeakAndWait(GameFeedback::DIALOGUE_ACTORS);
    EXPECT_FALSE(gSpokenLine.resumed);
    EXPECT_EQ(m_Voiced.Count("DialogueLine"), 0u);
    BattleScriptScheduler::Update();
    EXPECT_TRUE(gSpokenLine.resumed);
    EXPECT_EQ(gSpokenLine.lineMs, 0u);
}

// The playlist starts afresh with the tracks in their order, those of -1
// left out; the music keeps each track once.
TEST_F(ScriptFeedbackTest, APlaylistStartsAfreshWithItsTracksInOrderLeavingOutMinusOne)
{
    BattleScriptInterface s;
    s.Init();
    const uint32_t none = 0xFFFFFFFFu;
    m_Door.Clear();
    s.SetMusicPlayList(1, 2, 1, 2, none, 0, 1, none, none, none, none);
    EXPECT_EQ(DoorCallsOf(m_Door),
              (DoorCalls{"MusicClearPlaylist", "MusicAddTrack 2", "MusicAddTrack 1", "MusicAddTrack 2",
                         "MusicAddTrack 0", "MusicAddTrack 1", "MusicShuffle 1"}));
}

}  // namespace
