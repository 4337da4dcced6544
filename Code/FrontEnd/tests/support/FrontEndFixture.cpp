/*
 * Makes a scratch folder pass for the game's start-up folder and keeps the interface's global
 * state from leaking between tests. SetUp saves the current folder, moves into the scratch one and
 * empties the interface; TearDown clears what the test registered and moves back before the base
 * fixture ends. The writers encode screens and levels into the subfolders in between, so they need
 * SetUp to have run. Time stands still unless a test calls Advance.
 */
#include "support/FrontEndFixture.h"

#include <filesystem>
#include <fstream>

#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/MenuScreen.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "Interface/InterfaceManager.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "World/Level.h"
#include "z_standard/Z_File.h"

void FrontEndFixture::SetUp()
{
    // The base fixture goes first because m_Dir is used below.
    ScreenFixture::SetUp();
    m_Clock = std::make_unique<PlatFakeClockScope>(100000);
    InterfaceManager::Reset();
    InterfaceManager::SetDisplayMode(INTERFACE_MODE_MENU);
    std::filesystem::create_directories(m_Dir / "Interface");
    Z_GetCurrentDirectory(m_OldCurrent);
    Z_String dir;
    Z_HostPathToText(m_Dir.string(), dir);
    Z_SetCurrentDirectory(dir);
    // Refreshed after the current folder has changed, here and again in TearDown.
    Z_RefreshStartupDirectory();
}

void FrontEndFixture::TearDown()
{
    // Screens a test registered are not the next test's.
    FrontEndScreens::ForgetAll();
    InterfaceManager::Reset();
    MenuScreen::DetachAll();
    MessageBoxScreen::Forget();
    Z_SetCurrentDirectory(m_OldCurrent);
    Z_RefreshStartupDirectory();
    m_Clock.reset();
    ScreenFixture::TearDown();
}

void FrontEndFixture::WriteScreen(const ScreenDesc& desc, const std::string& file)
{
    const std::vector<uint8_t> bytes = Encode(desc);
    // A failed ASSERT leaves only this helper; the calling test runs on unless it checks for the
    // failure.
    ASSERT_TRUE(ScreenWriteFile((m_Dir / "Interface" / file).string(), bytes));
}

ScreenDesc FrontEndFixture::ButtonScreen(std::initializer_list<uint32_t> ids)
{
    ScreenDesc d;
    // Ids 5 and 7 give B5 at y 0 and B7 at y 0.1; at 0.05 high, the buttons never overlap.
    float y = 0.0f;
    for (uint32_t id : ids) {
        d.Add("button", {{"name", "B" + std::to_string(id)},
                         {"id", std::to_string(id)},
                         {"y", std::to_string(y)},
                         {"w", "0.1"},
                         {"h", "0.05"}});
        y += 0.1f;
    }
    return d;
}

void FrontEndFixture::Advance(uint32_t ms)
{
    // The clock moves before the update, which therefore sees the new time. Advance(500) is a
    // single frame 500 ms later, not a run of short ones.
    PlatTime_FakeAdvance(ms);
    InterfaceManager::GetStack(INTERFACE_MODE_MENU).Update(PlatTime_GetTickCount());
}

uint32_t FrontEndFixture::Now() const
{
    return PlatTime_GetTickCount();
}

void FrontEndFixture::WriteLevel(const std::string& file, int32_t players, int32_t horses, const std::string& name)
{
    // An empty name leaves the whole name line out instead of writing an empty one.
    const std::string text = (name.empty() ? std::string() : "name \"" + name + "\"\n") + "size 8 8\nplayers " +
                             std::to_string(players) + "\nheader 4 " + std::to_string(horses) + "\nheight flat 1\n";
    Level level;
    std::string error;
    ASSERT_TRUE(LevelWriter::BuildLevel(text, level, &error)) << error;
    std::vector<uint8_t> bytes;
    // Written in the last version the writer lists, so the tests follow when one is appended.
    ASSERT_TRUE(LevelWriter::WriteLevel(level, LevelWriter::SupportedVersions().back(), bytes, &error)) << error;
    std::filesystem::create_directories(m_Dir / "Levels");
    ASSERT_TRUE(ScreenWriteFile((m_Dir / "Levels" / file).string(), bytes));
}

void FrontEndFixture::WriteGameScreens()
{
    WriteGameScreens({"Main_Menu", "Single_Player_Menu", "Tutorial_Menu", "Main_Menu2_Skirmish_Demo",
                      "Main_Menu2_Exit_Demo", "Message_Box"});
}

// Without a renderer the screens have no model system and refuse a screen
// that names a model: the shipped screens are written here without their
// 3-D scene (the model and effect views), which the menus' code does without
// (the process tests draw the whole scene in the real game).
void FrontEndFixture::WriteGameScreens(std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const std::string source = std::string(OT_SOURCE_DIR) + "/Data/screens/" + name + ".txt";
        std::ifstream in(source);
        ASSERT_TRUE(in) << source;
        std::string text, line;
        // Only lines that begin with these words are dropped. getline strips the line break, so it
        // is put back for the parser.
        while (std::getline(in, line))
            if (line.rfind("modelview ", 0) != 0 && line.rfind("effectview ", 0) != 0)
                text += line + "\n";
        std::string error;
        ScreenDesc desc;
        std::vector<uint8_t> bytes;
        // Encoding runs only if the parsing succeeded, and either step leaves its message in
        // error.
        ASSERT_TRUE(ScreenParseText(text, desc, error) && ScreenEncode(desc, bytes, error)) << source << ": " << error;
        ASSERT_TRUE(ScreenWriteFile((m_Dir / "Interface" / (std::string(name) + ".zsr")).string(), bytes));
    }
}
