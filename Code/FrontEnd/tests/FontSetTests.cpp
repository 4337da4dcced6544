/*
 * Checks that loading the font set makes its one font current and the default, that releasing
 * undoes both, and that a failed load selects nothing. Each test works in its own temporary
 * folder, made the current directory, so a font is there only once AddFontFile has written it. The
 * texture settings are set before each load and compared afterwards.
 */
#include "FrontEnd/FontSet.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "gui/Z_Font.h"
#include "Models/ResourceRegistry.h"
#include "Z_Rasterizer/Z_TextureMgr.h"
#include "support/GameTestData.h"
#include "z_standard/Z_File.h"

namespace {

class FontSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Z_GetCurrentDirectory(m_OldCurrent);
        Z_SetCurrentDirectory(m_Folder.PathOf(""));
        Z_RefreshStartupDirectory();
    }
    void TearDown() override
    {
        // Leaves the temporary folder before m_Folder is destroyed with the fixture.
        Z_SetCurrentDirectory(m_OldCurrent);
        Z_RefreshStartupDirectory();
        // Also runs after a test that has already released the set or never loaded it.
        fonts.Release();
    }
    void AddFontFile()
    {
        std::filesystem::create_directories(m_Folder.Host() + "/Interface/Fonts");
        // Version 1, spacing, space width, no sizes.
        const char family[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // The explicit length keeps the zero bytes; as a C string the data would end after its
        // first byte.
        m_Folder.Write("Interface/Fonts/RovuVezired6.zfr", std::string(family, sizeof(family)));
    }

    TempFolder m_Folder;
    Z_String m_OldCurrent;
    FontSet fonts;
};

TEST_F(FontSetTest, LoadSelectRelease)
{
    AddFontFile();
    Z_TextureMgr::SetUseDDS(1);
    SetTextureResourceTag(7);
    EXPECT_EQ(fonts.GetCurrent(), -1);
    ASSERT_EQ(fonts.Load(), 1);
    EXPECT_EQ(fonts.GetCurrent(), 0);
    EXPECT_EQ(Z_TextureMgr::GetUseDDS(), 1u);
    EXPECT_EQ(GetTextureResourceTag(), 7u);

    Z_FontHandle f = fonts.Select(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Z_FontFamily::GetDefault(), f);
    std::string host;
    ASSERT_TRUE(Z_GetHostPath(Z_FontFamily::FromHandle(f)->GetPath(), host));
    EXPECT_EQ(host, m_Folder.Host() + "/Interface/Fonts/RovuVezired6.zfr");
    // There is one font only.
    EXPECT_EQ(fonts.Select(1), nullptr);
    EXPECT_EQ(fonts.Select(-1), nullptr);
    // The two refused selections leave font 0 current.
    EXPECT_EQ(fonts.GetCurrent(), 0);

    fonts.Release();
    EXPECT_EQ(fonts.GetCurrent(), -1);
    EXPECT_EQ(Z_FontFamily::GetLoadedCount(), 0u);
    EXPECT_EQ(Z_FontFamily::GetDefault(), nullptr);
    EXPECT_EQ(fonts.Select(0), nullptr);
}

TEST_F(FontSetTest, MissingFontFailsAndRestoresTheTextureSettings)
{
    Z_TextureMgr::SetUseDDS(1);
    SetTextureResourceTag(3);
    // AddFontFile was not called, so the load finds no font file.
    EXPECT_EQ(fonts.Load(), 0);
    EXPECT_EQ(fonts.GetCurrent(), -1);
    EXPECT_EQ(Z_TextureMgr::GetUseDDS(), 1u);
    EXPECT_EQ(GetTextureResourceTag(), 3u);
}

}  // namespace
