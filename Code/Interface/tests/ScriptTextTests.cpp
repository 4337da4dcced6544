// The cinematic text and title operations of the scripts on the interface's
// text lists, through its door (fake real-time clock): which lists each
// family reaches, auto-clear, the spoken-line subtitle and a list that is
// not laid out.
#include "ScriptHost/tests/ScriptHostFixture.h"

#include "Game/GlobalObjects.h"
#include "Interface/TextMessageList.h"
#include "InterfaceDoor.h"
#include "ScriptHost/CinematicText.h"
#include "z_standard/Z_Timer.h"

namespace {

float OneHundredthPerCharacter(const Z_String& text, float, Z_FontHandle)
{
    return 0.01f * static_cast<float>(text.GetLength());
}

class ScriptTextTest : public ScriptHostFixture
{
protected:
    void SetUp() override
    {
        ScriptHostFixture::SetUp();
        gRealTimer.Reset();
        TextMessageList::SetTextMeasure(&OneHundredthPerCharacter);
        TextMessageList::LayOut();
        m_Script.Init();
    }
    void TearDown() override
    {
        TextMessageList::SetTextMeasure(nullptr);
        for (int32_t i = 0; i < MESSAGE_LIST_COUNT; ++i)
            TextMessageList::Get(i)->Reset();
        ScriptHostFixture::TearDown();
    }
    static uint32_t Now() { return static_cast<uint32_t>(gRealTimer.GetTime()); }
    // Lines of the title, cinematic text and console subtitle lists.
    static std::vector<int32_t> LineCounts()
    {
        return {TopScriptMessages.GetLineCount(), BoxedSubtitleMessages.GetLineCount(),
                SubtitleMessages.GetLineCount()};
    }

    InterfaceDoor m_InterfaceDoor;
    BattleScriptInterface m_Script;
};

using Lines = std::vector<int32_t>;

TEST_F(ScriptTextTest, TextOperationsReachTheCinematicAndSubtitleListsAndTitleOperationsOnlyTheTitles)
{
    m_Script.CinematicTextAddLine(Z_String("The river runs cold"), 3000);
    EXPECT_EQ(LineCounts(), (Lines{0, 1, 1}));
    EXPECT_STREQ(BoxedSubtitleMessages.GetLine(0)->GetNarrow(), "The river runs cold");
    m_Script.CinematicTitleAddLine(Z_String("Chapter One"), 3000);
    m_Script.CinematicTitleAddLine(Z_String("Spring"), 3000);
    EXPECT_EQ(LineCounts(), (Lines{2, 1, 1}));
    EXPECT_EQ(GameMessages.GetLineCount(), 0);

    m_Script.CinematicTextClear();
    EXPECT_EQ(LineCounts(), (Lines{2, 0, 0}));
    m_Script.CinematicTextAddLine(Z_String("again"), 3000);
    m_Script.CinematicTitleClear();
    EXPECT_EQ(LineCounts(), (Lines{0, 1, 1}));
}

TEST_F(ScriptTextTest, AutoClearRemovesTheShownLinesAndShortensTheNewOneByItsFadeOutAndATenthOfASecond)
{
    m_Script.CinematicTextSetFade(100, 500);
    m_Script.CinematicTitleSetFade(100, 500);
    m_Script.CinematicTextAddLine(Z_String("first"), 3000);
    m_Script.CinematicTitleAddLine(Z_String("first"), 3000);
    m_Script.CinematicTextSetAutoClear(1);
    m_Script.CinematicTitleSetAutoClear(1);
    const uint32_t start = Now();
    m_Script.CinematicTextAddLine(Z_String("second"), 3000);
    m_Script.CinematicTitleAddLine(Z_String("second"), 3000);
    EXPECT_EQ(LineCounts(), (Lines{1, 1, 1}));
    for (TextMessageList* l : {&TopScriptMessages, &BoxedSubtitleMessages, &SubtitleMessages}) {
        EXPECT_STREQ(l->GetLine(0)->GetNarrow(), "second");
        // In over 100 ms, shown 2400 ms, out over 500 ms.
        EXPECT_FLOAT_EQ(l->GetLineOpacity(0, start + 50), 0.5f);
        EXPECT_FLOAT_EQ(l->GetLineOpacity(0, start + 2500), 1.0f);
        EXPECT_FLOAT_EQ(l->GetLineOpacity(0, start + 2750), 0.5f);
    }
    // A line not longer than the cut shows for 0 ms: it only fades.
    m_Script.CinematicTitleAddLine(Z_String("short"), 600);
    EXPECT_FLOAT_EQ(TopScriptMessages.GetLineOpacity(0, Now() + 350), 0.5f);

    // Off again: lines gather and keep their whole time.
    m_Script.CinematicTextSetAutoClear(0);
    m_Script.CinematicTextAddLine(Z_String("third"), 3000);
    EXPECT_EQ(BoxedSubtitleMessages.GetLineCount(), 2);
    EXPECT_FLOAT_EQ(BoxedSubtitleMessages.GetLineOpacity(1, Now() + 3100), 1.0f);
}

TEST_F(ScriptTextTest, ASpokenLinesSubtitleShowsOnBothCinematicListsUntilTheLineEnds)
{
    const uint32_t start = Now();
    ShowCinematicSubtitle(Z_String("Where is the river?"), gGameClock.GetGameTime() + 5400, 0.2f, 0.4f, 2.0f);
    EXPECT_EQ(LineCounts(), (Lines{0, 1, 1}));
    // The lists' default fades of 200 ms around the line's 5400 ms.
    EXPECT_FLOAT_EQ(SubtitleMessages.GetLineOpacity(0, start + 5600), 1.0f);
    EXPECT_FLOAT_EQ(SubtitleMessages.GetLineOpacity(0, start + 5700), 0.5f);
    // An end already past shows the line for no time at all.
    ShowCinematicSubtitle(Z_String("late"), gGameClock.GetGameTime() - 10, 1.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(BoxedSubtitleMessages.GetLineOpacity(1, start + 300), 0.5f);
}

TEST_F(ScriptTextTest, ListsThatAreNotLaidOutTakeNoLines)
{
    for (int32_t i = 0; i < MESSAGE_LIST_COUNT; ++i)
        TextMessageList::Get(i)->Reset();
    m_Script.CinematicTextSetColor(2.0f, -1.0f, 0.5f, 1.0f);
    m_Script.CinematicTextSetAutoClear(1);
    m_Script.CinematicTextAddLine(Z_String("lost"), 1000);
    m_Script.CinematicTitleAddLine(Z_String("lost"), 1000);
    m_Script.CinematicTextClear();
    EXPECT_EQ(LineCounts(), (Lines{0, 0, 0}));
}

}  // namespace
