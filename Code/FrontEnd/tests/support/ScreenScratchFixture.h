// The front-end screens on the fake clock in a scratch start-up folder: the
// screens a test writes with the screen writer (Interface\<name>.zsr), game
// data with hot-key rows of categories and contexts, and the menu stack
// emptied around each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Data/DatLoader.h"
#include "FrontEnd/FrontEndMenuView.h"
#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/MainMenu.h"
#include "FrontEnd/MenuScreen.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "Interface/InterfaceManager.h"
#include "Platform/PlatTime.h"
#include "Game/GlobalObjects.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/ScreenWriter/ScreenWriter.h"
#include "gui/Z_Label.h"
#include "gui/Z_ListBox.h"
#include "gui/Z_Screen.h"
#include "z_standard/tests/support/ScratchFolderTest.h"

// Hot keys of the tests: command c is in category c % 5; commands 10 and 11
// have contexts 1 and 2, command 12 context 1; every other one is global.
inline std::string FrontEndHotKeys()
{
    std::string rows;
    for (int c = 0; c < 156; ++c) {
        const int context = c == 10 ? 1 : (c == 11 ? 2 : (c == 12 ? 1 : 0));
        rows += "row " + std::to_string(c) + " C1=" + std::to_string(c % 5) + " C2=" + std::to_string(context) +
                " C3=" + std::to_string(1000 + c) + " C4=" + std::to_string(c) + "\n";
    }
    return rows;
}

class FrontEndTest : public ScratchFolderTest
{
protected:
    FrontEndTest() : ScratchFolderTest("fe_screens") {}

    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        if (HasFatalFailure())
            return;
        Z_RefreshStartupDirectory();
        PlatTime_InstallFakeClock(10000);
        MakeFolder("Interface");
        // Compiled once: every test loads the same image.
        static std::vector<uint8_t> image;
        if (image.empty()) {
            std::string error;
            ASSERT_TRUE(GdcCompile({{"Data_HotKeys", FrontEndHotKeys()}}, image, error)) << error;
        }
        gDatLoader.Free();
        ASSERT_EQ(gDatLoader.LoadMemory(image.data(), image.size()), 1);
        InterfaceManager::GetStack(INTERFACE_MODE_MENU).Clear();
        InterfaceManager::SetDisplayMode(INTERFACE_MODE_MENU);
        MessageBoxScreen::Close();
    }

    void TearDown() override
    {
        InterfaceManager::GetStack(INTERFACE_MODE_MENU).Clear();
        MessageBoxScreen::Close();
        if (m_Menus != nullptr) {
            MainMenu::Destroy();
            m_Menus.reset();
        }
        // Screens a test registered are not the next test's.
        FrontEndScreens::ForgetAll();
        PlatTime_RemoveFakeClock();
        ScratchFolderTest::TearDown();
        Z_RefreshStartupDirectory();
    }

    void MakeFolder(const std::string& rel)
    {
        ASSERT_EQ(std::system(("mkdir -p '" + m_Root + "/" + rel + "'").c_str()), 0);
    }

    // Writes Interface/<name>.zsr from a description.
    void WriteScreen(const std::string& name, const std::string& description)
    {
        ScreenDesc desc;
        std::string error;
        ASSERT_TRUE(ScreenParseText(description, desc, error)) << error;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ScreenEncode(desc, bytes, error)) << error;
        Put("Interface/" + name + ".zsr", bytes);
    }

    // Advances the fake clock and runs one menu frame.
    static void Frame(uint32_t ms)
    {
        PlatTime_FakeAdvance(ms);
        InterfaceManager::GetStack(INTERFACE_MODE_MENU).Update(PlatTime_GetTickCount());
    }

    static Z_Screen* Top() { return InterfaceManager::GetStack(INTERFACE_MODE_MENU).Top(); }

    // The menus answer the interface's start flow: a main menu of its five
    // item buttons, built by the flow when it comes. The main menu's screen
    // (null while it is not built).
    void UseMainMenu()
    {
        WriteScreen("Main_Menu", "version 2\n"
                                 "button id=423 y=0.1 w=0.2 h=0.05\n"
                                 "button id=424 y=0.2 w=0.2 h=0.05\n"
                                 "button id=425 y=0.3 w=0.2 h=0.05\n"
                                 "button id=426 y=0.4 w=0.2 h=0.05\n"
                                 "button id=427 y=0.5 w=0.2 h=0.05\n");
        MainMenu::Destroy();
        MainMenu::SetPlayIntro(0);
        m_Menus = std::make_unique<ScopedMenuView>(&m_MenuView);
    }
    static Z_Screen* MainMenuScreen()
    {
        MenuScreen* menu = FrontEndScreens::Get(SCREEN_MAIN_MENU);
        return menu != nullptr ? menu->GetScreen() : nullptr;
    }

    FrontEndMenuView m_MenuView;
    std::unique_ptr<ScopedMenuView> m_Menus;

    // A click as the screen reports it.
    static void Click(Z_Screen* screen, uint32_t id)
    {
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->m_Callbacks.clicked, nullptr);
        screen->m_Callbacks.clicked(screen->FindControl(id), screen);
    }

    static std::string LabelText(const Z_Screen* screen, uint32_t id)
    {
        Z_Control* c = screen->FindControl(id);
        if (c == nullptr || c->GetType() != ZCT_LABEL)
            return "<none>";
        return static_cast<Z_Label*>(c)->GetText().GetUtf8();
    }

    static const Z_ListBox* List(const Z_Screen* screen, uint32_t id)
    {
        Z_Control* c = screen->FindControl(id);
        return c && c->GetType() == ZCT_LISTBOX ? static_cast<Z_ListBox*>(c) : nullptr;
    }
};
