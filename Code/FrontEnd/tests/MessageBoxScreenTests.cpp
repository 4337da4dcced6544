// The message box: the buttons of each kind with their places and results,
// and its state rules (kinds refused while open, the state reset by a close,
// a dismiss that keeps it, a show without a kind that removes itself).
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "Interface/InterfaceManager.h"
#include "Platform/PlatTime.h"
#include "support/FrontEndFixture.h"

namespace {

std::vector<int32_t> sResults;

void Record(int32_t result, void*)
{
    sResults.push_back(result);
}

class MessageBoxScreenTest : public FrontEndFixture
{
protected:
    void SetUp() override
    {
        FrontEndFixture::SetUp();
        sResults.clear();
        // The box's screen file, where the game looks for it.
        ScreenDesc d;
        d.Add("label", {{"name", "Text"}, {"id", "181"}, {"w", "0.5"}, {"h", "0.1"}});
        for (const char* id : {"178", "176", "180", "177", "179", "184", "185", "186"})
            d.Add("button", {{"name", std::string("B") + id}, {"id", id}, {"w", "0.1"}, {"h", "0.05"}, {"group", "5"}});
        WriteScreen(d, "Message_Box.zsr");
        ASSERT_EQ(CreateMessageBox(), 1);
    }
    void TearDown() override
    {
        MessageBoxScreen::Close();
        FrontEndFixture::TearDown();
    }

    Z_Screen* Box() const { return InterfaceManager::GetStack(INTERFACE_MODE_MENU).Top(); }
};

TEST_F(MessageBoxScreenTest, EachKindShowsItsButtonsInPlaceWithTheirResults)
{
    const std::map<int32_t, std::vector<std::pair<uint32_t, float>>> kinds = {
        {0, {{178, 0.445f}}},
        {1, {{176, 0.445f}}},
        {2, {{178, 0.3825f}, {176, 0.5075f}}},
        {3, {{180, 0.32f}, {177, 0.445f}, {176, 0.57f}}},
        {4, {{180, 0.3825f}, {177, 0.5075f}}},
        {5, {{179, 0.3825f}, {176, 0.5075f}}},
        {6, {{184, 0.445f}}},
        {7, {{184, 0.3825f}, {185, 0.5075f}}},
        {8, {{184, 0.32f}, {185, 0.445f}, {186, 0.57f}}},
    };
    const std::map<uint32_t, int32_t> results = {{178, 0}, {176, 1}, {180, 2}, {177, 3},
                                                 {179, 4}, {184, 5}, {185, 6}, {186, 7}};
    for (const auto& [kind, buttons] : kinds) {
        for (const auto& [id, x] : buttons) {
            ASSERT_TRUE(MessageBoxScreen::SetKind(kind, 1)) << kind;
            MessageBoxScreen::SetCallback(Record, nullptr);
            MessageBoxScreen::Show();
            ASSERT_TRUE(MessageBoxScreen::IsUp());
            Z_Screen* s = Box();
            ASSERT_NE(s, nullptr);
            // Exactly the kind's buttons are drawn and take input.
            EXPECT_EQ(s->GetInputList().size(), buttons.size()) << kind;
            for (const auto& [other, otherX] : buttons) {
                Z_Control* c = s->FindControl(other);
                EXPECT_NE(c->GetFlags() & ZCF_ACTIVE, 0u) << kind << " " << other;
                EXPECT_FLOAT_EQ(c->GetX(), otherX) << kind << " " << other;
                EXPECT_FLOAT_EQ(c->GetY(), 0.575f);
            }
            EXPECT_FLOAT_EQ(s->FindControl(181)->GetZ(), 0.4f);
            sResults.clear();
            s->m_Callbacks.clicked(s->FindControl(id), s);
            EXPECT_EQ(sResults, std::vector<int32_t>{results.at(id)}) << kind << " " << id;
            EXPECT_FALSE(MessageBoxScreen::IsUp());
            EXPECT_EQ(InterfaceManager::GetStack(INTERFACE_MODE_MENU).GetCount(), 0u);
            // A close resets the kind: every new box needs one.
            EXPECT_EQ(MessageBoxScreen::GetKind(), -1);
        }
    }
}

TEST_F(MessageBoxScreenTest, TheStateFollowsOpenCloseAndDismiss)
{
    EXPECT_FALSE(MessageBoxScreen::SetKind(9, 0));
    EXPECT_FALSE(MessageBoxScreen::SetKind(-1, 0));
    // Without a kind the box removes itself and no callback runs.
    MessageBoxScreen::SetCallback(Record, nullptr);
    MessageBoxScreen::Show();
    EXPECT_FALSE(MessageBoxScreen::IsUp());
    EXPECT_EQ(InterfaceManager::GetStack(INTERFACE_MODE_MENU).GetCount(), 0u);
    MessageBoxScreen::Close();
    EXPECT_TRUE(sResults.empty());

    ASSERT_TRUE(MessageBoxScreen::SetKind(2, 0));
    MessageBoxScreen::SetText(Z_String("Leave?"));
    MessageBoxScreen::Show();
    ASSERT_TRUE(MessageBoxScreen::IsUp());
    // Without the layering flag every control sits in front of everything.
    EXPECT_FLOAT_EQ(Box()->FindControl(178)->GetZ(), 0.00009f);
    EXPECT_FALSE(MessageBoxScreen::SetKind(3, 0));
    EXPECT_EQ(MessageBoxScreen::GetKind(), 2);
    // A button that is not shown, or disabled, does nothing.
    MessageBoxScreen::Press(3);
    MessageBoxScreen::DisableButton(1);
    MessageBoxScreen::Press(1);
    EXPECT_TRUE(MessageBoxScreen::IsUp());

    MessageBoxScreen::Dismiss();
    EXPECT_FALSE(MessageBoxScreen::IsUp());
    EXPECT_EQ(InterfaceManager::GetStack(INTERFACE_MODE_MENU).GetCount(), 0u);
    EXPECT_TRUE(sResults.empty());
    MessageBoxScreen::Show();
    ASSERT_TRUE(MessageBoxScreen::IsUp());
    EXPECT_EQ(MessageBoxScreen::GetKind(), 2);
    EXPECT_EQ(MessageBoxScreen::GetText().GetUtf8(), "Leave?");
    MessageBoxScreen::EnableButton(1);
    MessageBoxScreen::Press(1);
    EXPECT_EQ(sResults, std::vector<int32_t>{1});
    // A close with no button pressed gives -1.
    ASSERT_TRUE(MessageBoxScreen::SetKind(0, 0));
    MessageBoxScreen::SetCallback(Record, nullptr);
    MessageBoxScreen::Show();
    MessageBoxScreen::Close();
    EXPECT_EQ(sResults, (std::vector<int32_t>{1, -1}));
}

}  // namespace
