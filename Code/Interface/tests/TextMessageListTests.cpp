/*
 * Drives the text message lists on a fake clock and checks how many lines they hold, how lines
 * fade and leave, and how wide texts are broken. The fixture gives all characters the same width
 * and lays out the global lists, so breaks and opacities can be worked out by hand. Time stands
 * still unless a test advances it, so a start read just before adding a message is exactly when
 * its line begins. The tests share the global lists, so the teardown resets them.
 */
#include <gtest/gtest.h>

#include <string>

#include "Interface/TextMessageList.h"
#include "Platform/PlatTime.h"
#include "Game/GlobalObjects.h"
#include "z_standard/Z_Timer.h"

namespace {

// Every character is 0.01 of the screen wide.
float TenPerCent(const Z_String& text, float, Z_FontHandle)
{
    return 0.01f * static_cast<float>(text.GetLength());
}

class TextMessageListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fake clock has to be in place before the timer is reset, so that the timer counts
        // from it and not from the machine's time.
        PlatTime_InstallFakeClock(50000);
        gRealTimer.Reset();
        TextMessageList::SetTextMeasure(&TenPerCent);
        TextMessageList::LayOut();
    }
    void TearDown() override
    {
        TextMessageList::SetTextMeasure(nullptr);
        for (int32_t i = 0; i < MESSAGE_LIST_COUNT; ++i)
            TextMessageList::Get(i)->Reset();
        PlatTime_RemoveFakeClock();
    }
    static uint32_t Now() { return static_cast<uint32_t>(gRealTimer.GetTime()); }
};

TEST_F(TextMessageListTest, TheSixListsHoldTheLinesTheirAreasGive)
{
    const struct
    {
        TextMessageList* list;
        uint32_t lines;
        int32_t alignment;
    } cases[] = {{&TopScriptMessages, 3, 1}, {&SubtitleMessages, 3, 1}, {&BoxedSubtitleMessages, 3, 1},
                 {&ChatMessages, 21, 0},     {&GameMessages, 13, 1},    {&OutcomeMessages, 17, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.list->GetCapacity(), c.lines);
        EXPECT_EQ(c.list->GetAlignment(), c.alignment);
    }
}

TEST_F(TextMessageListTest, NothingHappensBeforeTheListIsLaidOut)
{
    TextMessageList list;
    list.AddMessage(Z_String("lost"));
    EXPECT_EQ(list.GetLineCount(), 0);
    // Reset takes a laid-out list back to the state of the fresh one above.
    GameMessages.Reset();
    TextMessageList::AddMessage(MESSAGE_LIST_GENERAL, Z_String("lost too"));
    EXPECT_EQ(TextMessageList::GetMessageCount(MESSAGE_LIST_GENERAL), 0u);
}

TEST_F(TextMessageListTest, AFourteenthGameMessagePushesOutTheOldestAtOnce)
{
    // The list holds 13 lines, so adding "13" drops "0" and leaves "1" to "13", oldest first.
    for (int i = 0; i < 14; ++i)
        TextMessageList::AddMessage(MESSAGE_LIST_GENERAL, Z_String(std::to_string(i).c_str()));
    ASSERT_EQ(GameMessages.GetLineCount(), 13);
    EXPECT_STREQ(GameMessages.GetLine(0)->GetNarrow(), "1");
    EXPECT_STREQ(GameMessages.GetLine(12)->GetNarrow(), "13");
}

TEST_F(TextMessageListTest, ALineFadesInStaysFadesOutAndGoes)
{
    // 200 ms in, 1000 ms shown and 200 ms out make 1400 ms; at 1300 the line is halfway through
    // its fade-out.
    const uint32_t start = Now();
    GameMessages.AddTimedMessage(Z_String("timed"), 1000);
    const struct
    {
        uint32_t at;
        float opacity;
    } cases[] = {{100, 0.5f}, {200, 1.0f}, {700, 1.0f}, {1200, 1.0f}, {1300, 0.5f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(GameMessages.GetLineOpacity(0, start + c.at), c.opacity) << c.at;
    GameMessages.Expire(start + 1399);
    EXPECT_EQ(GameMessages.GetLineCount(), 1);
    PlatTime_FakeAdvance(1400);
    GameMessages.Render();
    EXPECT_EQ(GameMessages.GetLineCount(), 0);
}

TEST_F(TextMessageListTest, ReplaceModeClearsTheListAndShortensTheDuration)
{
    SubtitleMessages.AddMessage(Z_String("old"));
    SubtitleMessages.SetReplaceMode(1);
    const uint32_t start = Now();
    // Replace mode takes the 200 ms fade-out and another 100 ms off the duration; 250 - 300 falls
    // below zero and counts as 0.
    SubtitleMessages.AddTimedMessage(Z_String("new"), 250);
    ASSERT_EQ(SubtitleMessages.GetLineCount(), 1);
    EXPECT_STREQ(SubtitleMessages.GetLine(0)->GetNarrow(), "new");
    // Duration 0: fully in at 200 ms, half out at 300 ms.
    EXPECT_FLOAT_EQ(SubtitleMessages.GetLineOpacity(0, start + 200), 1.0f);
    EXPECT_FLOAT_EQ(SubtitleMessages.GetLineOpacity(0, start + 300), 0.5f);
}

TEST_F(TextMessageListTest, AWideTextIsBrokenAtBlanksIntoLinesWithTheSameTimes)
{
    // The game list is 1.0 wide: 100 characters fit.
    std::string words;
    for (int i = 0; i < 40; ++i)
        words += i == 0 ? "word" : " word";  // 199 characters, twice the width
    GameMessages.AddMessage(Z_String(words.c_str()));
    // Twenty words with their blanks make 99 characters and a twenty-first would make 104, so each
    // line gets twenty; the blank at the break is dropped, and joined puts it back.
    ASSERT_EQ(GameMessages.GetLineCount(), 2);
    std::string joined;
    for (uint32_t i = 0; i < 2; ++i) {
        const std::string line = GameMessages.GetLine(i)->GetNarrow();
        EXPECT_LT(line.size(), 100u);
        EXPECT_NE(line.front(), ' ');
        joined += (i == 0 ? "" : " ") + line;
    }
    EXPECT_EQ(joined, words);
    EXPECT_FLOAT_EQ(GameMessages.GetLineOpacity(0, Now() + 100), GameMessages.GetLineOpacity(1, Now() + 100));

    // One word wider than the list stays one line.
    GameMessages.Clear();
    GameMessages.AddMessage(Z_String(std::string(150, 'x').c_str()));
    EXPECT_EQ(GameMessages.GetLineCount(), 1);
}

}  // namespace
