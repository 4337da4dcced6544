// The loading screen: nothing before a screen is shown, one screen at a
// time on its own stack, the bar and the two texts of the screen's own text
// table, and the texture folder left as it was whether or not a file loads.
#include <gtest/gtest.h>

#include "FrontEnd/LoadingScreen.h"
#include "Game/FrontEndText.h"
#include "Tools/TextTableCompiler/TextTableCompiler.h"
#include "Z_Rasterizer/Z_TextureMgr.h"
#include "gui/Z_Label.h"
#include "gui/Z_ProgressBar.h"
#include "support/FrontEndFixture.h"

namespace {

class LoadingScreenTest : public FrontEndFixture
{
protected:
    void TearDown() override
    {
        LoadingScreen::Release();
        FrontEndFixture::TearDown();
    }
};

TEST_F(LoadingScreenTest, ShowsOneScreenWithItsBarAndTexts)
{
    std::vector<uint8_t> table;
    std::string error;
    ASSERT_TRUE(TextTableCompiler::Compile("5 Building the land\n6 Waking the clans\n", &table, &error)) << error;
    ASSERT_TRUE(ScreenWriteFile((m_Dir / "Interface" / "Loading.zte").string(), table));
    ScreenDesc a;
    a.textTable = "Loading";
    a.Add("label", {{"name", "Caption"}, {"id", "1"}, {"w", "0.5"}, {"h", "0.1"}});
    a.Add("label", {{"name", "First"}, {"id", "873"}, {"w", "0.5"}, {"h", "0.1"}});
    a.Add("label", {{"name", "Second"}, {"id", "874"}, {"w", "0.5"}, {"h", "0.1"}});
    a.Add("progressbar", {{"name", "Bar"}, {"id", "351"}, {"w", "0.5"}, {"h", "0.1"}});
    WriteScreen(a, "Load_A.zsr");
    WriteScreen(ButtonScreen({7}), "Load_B.zsr");

    const uint32_t frames = LoadingScreen::GetFramesDrawn();
    LoadingScreen::SetProgress(0.5f);
    LoadingScreen::SetTexts(5, 6);
    EXPECT_FALSE(LoadingScreen::IsShown());
    EXPECT_EQ(LoadingScreen::GetFramesDrawn(), frames);

    const Z_String folder = Z_TextureMgr::GetTextureFolder();
    ASSERT_EQ(LoadingScreen::Show(Z_String(u"\\Interface\\Load_A.zsr")), 1);
    EXPECT_EQ(Z_TextureMgr::GetTextureFolder().GetUtf8(), folder.GetUtf8());
    Z_Screen* s = Z_Screen::FromHandle(Z_Screen::Load(Path("Interface/Load_A.zsr")));
    ASSERT_NE(s, nullptr);
    Z_Screen::Release(s);
    LoadingScreen::SetProgress(1.5f);
    EXPECT_FLOAT_EQ(static_cast<Z_ProgressBar*>(s->FindControl(351))->GetValue(), 1.0f);
    LoadingScreen::SetProgress(0.25f);
    EXPECT_FLOAT_EQ(static_cast<Z_ProgressBar*>(s->FindControl(351))->GetValue(), 0.25f);
    LoadingScreen::SetTexts(5, 6);
    EXPECT_EQ(static_cast<Z_Label*>(s->FindControl(873))->GetText().GetUtf8(), "Building the land");
    EXPECT_EQ(static_cast<Z_Label*>(s->FindControl(874))->GetText().GetUtf8(), "Waking the clans");

    // The next screen replaces it: the first one leaves the cache.
    const uint32_t cached = Z_Screen::GetCachedCount();
    ASSERT_EQ(LoadingScreen::Show(Z_String(u"\\Interface\\Load_B.zsr")), 1);
    EXPECT_EQ(Z_Screen::GetCachedCount(), cached);
    LoadingScreen::SetProgress(0.5f);  // no bar: nothing to set, no crash
    EXPECT_TRUE(LoadingScreen::IsShown());

    EXPECT_EQ(LoadingScreen::Show(Z_String(u"\\Interface\\Missing.zsr")), 0);
    EXPECT_FALSE(LoadingScreen::IsShown());
    EXPECT_EQ(Z_TextureMgr::GetTextureFolder().GetUtf8(), folder.GetUtf8());
}

// The progress text prepared at start-up from the front end's texts fills the
// first line of every screen shown after it, until the level's own texts
// come; without the front end's table the line stays empty.
TEST_F(LoadingScreenTest, ThePreparedProgressTextFillsTheFirstLineUntilTheLevelsTextsCome)
{
    std::vector<uint8_t> table;
    std::string error;
    ASSERT_TRUE(TextTableCompiler::Compile("5 Building the land\n6 Waking the clans\n", &table, &error)) << error;
    ASSERT_TRUE(ScreenWriteFile((m_Dir / "Interface" / "Loading.zte").string(), table));
    ASSERT_TRUE(TextTableCompiler::Compile("8 Cancel\n9 Loading...\n", &table, &error)) << error;
    ASSERT_TRUE(ScreenWriteFile((m_Dir / "Interface" / "Menus.zte").string(), table));
    ScreenDesc a;
    a.textTable = "Loading";
    a.Add("label", {{"name", "First"}, {"id", "873"}, {"w", "0.5"}, {"h", "0.1"}});
    a.Add("label", {{"name", "Second"}, {"id", "874"}, {"w", "0.5"}, {"h", "0.1"}});
    WriteScreen(a, "Load_A.zsr");
    auto line = [this](uint32_t id) {
        Z_Screen* s = Z_Screen::FromHandle(Z_Screen::Load(Path("Interface/Load_A.zsr")));
        EXPECT_NE(s, nullptr);
        if (s == nullptr)
            return std::string("(no screen)");
        Z_Screen::Release(s);
        return static_cast<Z_Label*>(s->FindControl(id))->GetText().GetUtf8();
    };

    const Z_TextTableHandle saved = gFrontEndText;
    gFrontEndText = Z_LoadTextTable(Path("Interface/Menus.zte"));
    ASSERT_NE(Z_GetTextTable(gFrontEndText), nullptr);
    LoadingScreen::PrepareTexts();
    Z_ReleaseTextTable(gFrontEndText);
    gFrontEndText = saved;
    EXPECT_EQ(LoadingScreen::GetProgressText().GetUtf8(), "Loading...");

    ASSERT_EQ(LoadingScreen::Show(Z_String(u"\\Interface\\Load_A.zsr")), 1);
    EXPECT_EQ(line(873), "Loading...");
    EXPECT_EQ(line(874), "");
    LoadingScreen::SetTexts(5, 6);
    EXPECT_EQ(line(873), "Building the land");
    EXPECT_EQ(line(874), "Waking the clans");
    // The next screen says it again.
    ASSERT_EQ(LoadingScreen::Show(Z_String(u"\\Interface\\Load_A.zsr")), 1);
    EXPECT_EQ(line(873), "Loading...");

    // No front-end table: nothing to say.
    const Z_TextTableHandle none = gFrontEndText;
    gFrontEndText = nullptr;
    LoadingScreen::PrepareTexts();
    gFrontEndText = none;
    EXPECT_EQ(LoadingScreen::GetProgressText().GetUtf8(), "");
    ASSERT_EQ(LoadingScreen::Show(Z_String(u"\\Interface\\Load_A.zsr")), 1);
    EXPECT_EQ(line(873), "");
}

}  // namespace
