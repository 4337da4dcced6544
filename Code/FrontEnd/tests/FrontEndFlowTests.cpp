// The road through the front end on the fake clock, with the game's own
// screen descriptions: the main menu's intro and rest pose, the items that
// open the single-player menu and the skirmish set-up after their delays,
// the set-up's slots, values and start, and the exit screen's Quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AI/AIPlayerProfileManager.h"
#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/MainMenu.h"
#include "FrontEnd/MapList.h"
#include "FrontEnd/MenuScreen.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "FrontEnd/SettingsTexts.h"
#include "FrontEnd/SkirmishSetup.h"
#include "Interface/InterfaceManager.h"
#include "Shell/GameApp.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "World/Level.h"
#include "World/LevelFormat.h"
#include "Z_Rasterizer/Z_RastTable.h"
#include "gui/Z_CheckBox.h"
#include "gui/Z_ComboBox.h"
#include "gui/Z_ListBox.h"
#include "gui/Z_StateButton.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "support/FrontEndFixture.h"
#include "z_standard/Z_TextTable.h"

namespace {

bool Visible(const Z_Control* c)
{
    return c != nullptr && (c->GetFlags() & ZCF_VISIBLE) != 0;
}

bool Live(const Z_Control* c)
{
    return c != nullptr && (c->GetFlags() & ZCF_ACTIVE) != 0 && !c->IsDisabled();
}

class FrontEndFlowTest : public FrontEndFixture
{
protected:
    void SetUp() override
    {
        // Whatever main menu a test before left (a game's end returns to it).
        MainMenu::Destroy();
        FrontEndFixture::SetUp();
        for (uint32_t id = 0; id < 400; ++id)
            m_Texts.m_Entries.push_back({id, Z_String("t%u", id)});
        SettingsTexts::SetTextTable(&m_Texts);
        WriteGameScreens();
        WriteLevel("Duel (2).kdk", 2, 0);
        WriteLevel("Crowd (6).kdk", 6, 1, "Crowd");
        MapList::Scan();
        ASSERT_EQ(MapList::GetCount(), 2u);
        ASSERT_EQ(CreateMessageBox(), 1);
        gGameSetup.Reset();
        gGameApp.SetState(APP_STATE_FRONT_END);
    }
    void TearDown() override
    {
        MessageBoxScreen::Close();
        MainMenu::Destroy();
        MapList::Clear();
        InterfaceManager::ClearMapThumbnail();
        SettingsTexts::SetTextTable(nullptr);
        FrontEndFixture::TearDown();
    }

    Z_Screen* Top() const { return InterfaceManager::GetStack(INTERFACE_MODE_MENU).Top(); }
    uint32_t Count() const { return InterfaceManager::GetStack(INTERFACE_MODE_MENU).GetCount(); }
    Z_Screen* ScreenOf(int32_t id) const { return FrontEndScreens::Get(id)->GetScreen(); }
    // A click on a control of the top screen, as the screen reports it.
    void Click(uint32_t id)
    {
        Z_Screen* s = Top();
        ASSERT_NE(s, nullptr);
        Z_Control* c = s->FindControl(id);
        ASSERT_NE(c, nullptr) << id;
        s->m_Callbacks.clicked(c, s);
    }
    void StartAtRest()
    {
        MainMenu::SetPlayIntro(false);
        ASSERT_EQ(CreateMainMenu(), 1);
        ASSERT_FALSE(MainMenu::IsIntroPlaying());
    }
    // Main menu -> single-player menu -> skirmish set-up, inputs live.
    void OpenSkirmish()
    {
        StartAtRest();
        Click(363);
        Advance(500);
        Advance(400);
        Click(439);
        Advance(100);
        ASSERT_EQ(Top(), ScreenOf(SCREEN_SKIRMISH_SETUP));
        Advance(400);
    }
    static Z_ComboBox* Combo(uint32_t id) { return static_cast<Z_ComboBox*>(SkirmishSetup::Find(id)); }

    Z_TextTable m_Texts;
};

TEST_F(FrontEndFlowTest, TheIntroRunsAndEscapeGivesTheRestPoseForGood)
{
    MainMenu::SetPlayIntro(true);
    ASSERT_EQ(CreateMainMenu(), 1);
    Z_Screen* menu = Top();
    ASSERT_EQ(menu, ScreenOf(SCREEN_MAIN_MENU));
    EXPECT_TRUE(MainMenu::IsIntroPlaying());
    EXPECT_FALSE(Visible(menu->FindControl(363)));
    Advance(600);
    EXPECT_TRUE(MainMenu::IsIntroPlaying());
    EXPECT_FALSE(Live(menu->FindControl(363)));
    menu->OnEscape();
    EXPECT_FALSE(MainMenu::IsIntroPlaying());
    for (uint32_t id : {363u, 362u, 364u, 359u, 365u}) {
        EXPECT_TRUE(Visible(menu->FindControl(id))) << id;
        EXPECT_TRUE(Live(menu->FindControl(id))) << id;
    }
    // The intro's remaining events never fire: its last one would put the
    // labels back to the start of their fade.
    Advance(5000);
    EXPECT_TRUE(Live(menu->FindControl(363)));
    EXPECT_FALSE(MainMenu::IsIntroPlaying());
    // Escape at rest does nothing.
    menu->OnEscape();
    EXPECT_EQ(Count(), 1u);
}

TEST_F(FrontEndFlowTest, AFrameThatJumpsPastTheIntroReachesTheRestPose)
{
    MainMenu::SetPlayIntro(true);
    ASSERT_EQ(CreateMainMenu(), 1);
    Advance(4149);
    EXPECT_TRUE(MainMenu::IsIntroPlaying());
    Advance(1);
    EXPECT_FALSE(MainMenu::IsIntroPlaying());
    EXPECT_TRUE(Live(Top()->FindControl(365)));
}

TEST_F(FrontEndFlowTest, NewGameOpensTheSinglePlayerMenuAfterTheTransitionAndBackReturns)
{
    StartAtRest();
    Click(363);
    EXPECT_TRUE(MainMenu::IsLeaving());
    EXPECT_EQ(MainMenu::GetChosenItem(), MAIN_MENU_ITEM_NEW_GAME);
    // Clicks during the transition are ignored: the items are disabled.
    EXPECT_FALSE(Live(Top()->FindControl(365)));
    Advance(499);
    EXPECT_EQ(Count(), 1u);
    Advance(1);
    ASSERT_EQ(Count(), 2u);
    Z_Screen* single = ScreenOf(SCREEN_SINGLE_PLAYER);
    EXPECT_EQ(Top(), single);
    EXPECT_TRUE(single->GetInputList().empty());
    Advance(399);
    EXPECT_TRUE(single->GetInputList().empty());
    Advance(1);
    EXPECT_TRUE(Live(single->FindControl(439)));

    // Campaign only says it is not there.
    Click(441);
    EXPECT_TRUE(MessageBoxScreen::IsUp());
    EXPECT_EQ(MessageBoxScreen::GetText().GetUtf8(), "t326");
    MessageBoxScreen::Press(0);
    EXPECT_EQ(Top(), single);

    Click(368);
    Advance(100);
    EXPECT_EQ(Count(), 1u);
    EXPECT_TRUE(MainMenu::IsReturning());
    Advance(500);
    EXPECT_FALSE(MainMenu::IsReturning());
    EXPECT_TRUE(Live(Top()->FindControl(363)));
}

// The tutorial drills ship in the Levels folder beside the skirmish maps: the
// map list leaves them out, and the tutorial menu still starts them.
TEST_F(FrontEndFlowTest, TheDrillsStayOffTheMapListAndTheTutorialMenuStartsThem)
{
    for (int32_t n = 1; n <= 4; ++n) {
        const std::string name = "Drill " + std::to_string(n);
        std::ifstream in(std::string(OT_SOURCE_DIR) + "/Data/levels/" + name + ".txt");
        std::stringstream text;
        text << in.rdbuf();
        Level level;
        std::string error;
        ASSERT_TRUE(LevelWriter::BuildLevel(text.str(), level, &error)) << name << ": " << error;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(LevelWriter::WriteLevel(level, LevelWriter::SupportedVersions().back(), bytes, &error)) << error;
        ASSERT_TRUE(ScreenWriteFile((m_Dir / "Levels" / (name + ".kdk")).string(), bytes));
    }
    MapList::Scan();
    ASSERT_EQ(MapList::GetCount(), 2u);
    EXPECT_EQ(MapList::GetRow(0).GetUtf8(), "2 - Duel (2)");
    EXPECT_EQ(MapList::GetRow(1).GetUtf8(), "6 - Crowd");

    StartAtRest();
    Click(363);
    Advance(500);
    Advance(400);
    Click(438);
    Advance(100);
    Advance(400);
    ASSERT_EQ(Top(), ScreenOf(SCREEN_TUTORIALS));
    const int32_t mode = gGameOptions.GetGameMode();
    Click(9);  // the third drill
    EXPECT_EQ(gGameOptions.GetGameMode(), GAME_MODE_TUTORIAL);
    gGameOptions.SetGameMode(mode);
    EXPECT_EQ(gGameApp.GetState(), APP_STATE_LOAD_LEVEL);
    EXPECT_EQ(gGameSetup.m_MapName.GetUtf8(), "Drill 3.kdk");
    EXPECT_EQ(gGameSetup.m_ScriptName.GetUtf8(), "Drill 3");
    Level level;
    EXPECT_EQ(level.Load(gGameSetup.m_MapName), 1) << level.GetLastError().GetUtf8();
    EXPECT_EQ(level.m_Name.GetUtf8(), "Drill 3");
}

void ScreenSize1280x1024(uint32_t* w, uint32_t* h)
{
    *w = 1280;
    *h = 1024;
}

// A 1280 x 1024 screen for the layout while it lives.
struct LargeScreen
{
    LargeScreen() : previous(RastGetScreenSize) { RastGetScreenSize = ScreenSize1280x1024; }
    ~LargeScreen() { RastGetScreenSize = previous; }
    decltype(RastGetScreenSize) previous;
};

// With the game's font and texts on a 1280 x 1024 screen, every row of a
// slot's level, clan, colour and team box is drawn (the colour swatch's
// blocks too) and, but for the swatch, fits the box beside its arrow.
// The game's font under the scratch Interface folder and its Front_End texts.
void UseTheGamesFontAndTexts(const std::filesystem::path& dir, Z_TextTable& texts)
{
    std::filesystem::copy(std::string(OT_GAME_DIR) + "/Interface/Fonts", dir / "Interface" / "Fonts",
                          std::filesystem::copy_options::recursive);
    std::ifstream in(std::string(OT_SOURCE_DIR) + "/Data/text/Front_End.txt");
    texts.m_Entries.clear();
    for (std::string line; std::getline(in, line);) {
        const size_t space = line.find(' ');
        if (line.empty() || line[0] == '#' || space == std::string::npos)
            continue;
        texts.m_Entries.push_back(
            {static_cast<uint32_t>(std::stoul(line.substr(0, space))), Z_String(line.substr(space + 1).c_str())});
    }
}

// Every row of the box is drawn whole (every character has its glyph) and,
// unless it is a colour swatch (a strip of blocks that fills its box), fits
// between the box's margin and its arrow.
void ExpectRowsFit(Z_ComboBox* box, bool swatch)
{
    ASSERT_NE(box, nullptr);
    const Z_TextElement& text = box->GetShownText();
    const float room = box->GetArrowRect()[0] - (text.GetX() - box->GetX()) - text.GetX();
    for (uint32_t row = 0; row < box->GetList().GetRowCount(); ++row) {
        box->SetSelection(static_cast<int32_t>(row));
        ASSERT_GT(text.GetGlyphCount(), 0u) << box->GetId() << " row " << row;
        for (uint32_t i = 0; i < text.GetGlyphCount(); ++i)
            EXPECT_NE(text.GetGlyphRecord(i)->glyph, nullptr) << box->GetId() << " row " << row << " char " << i;
        if (!swatch) {
            EXPECT_LE(text.GetWidth(), room) << box->GetId() << " row " << row << ": " << text.GetText().GetUtf8();
        }
    }
}

// With the game's font and texts on a 1280 x 1024 screen, every row of a
// slot's level, clan, colour and team box is drawn and fits.
TEST_F(FrontEndFlowTest, TheSlotBoxesShowTheirWholeTexts)
{
    UseTheGamesFontAndTexts(m_Dir, m_Texts);
    const LargeScreen screen;
    OpenSkirmish();
    for (uint32_t base : {SKIRMISH_LEVEL_COMBO, SKIRMISH_CLAN_COMBO, SKIRMISH_COLOUR_COMBO, SKIRMISH_TEAM_COMBO})
        for (uint32_t slot = 0; slot < SKIRMISH_SLOTS; ++slot)
            ExpectRowsFit(Combo(base + slot), base == SKIRMISH_COLOUR_COMBO);
}

// The staging rooms' slot boxes, filled as the rooms fill them, and the
// labels that show another player's level, clan and team.
TEST_F(FrontEndFlowTest, TheStagingRoomsSlotBoxesShowTheirWholeTexts)
{
    UseTheGamesFontAndTexts(m_Dir, m_Texts);
    const LargeScreen screen;
    WriteGameScreens({"Staging_Room_Host", "Staging_Room_Client"});
    for (const char* room : {"Staging_Room_Host", "Staging_Room_Client"}) {
        Z_String path;
        Z_HostPathToText((m_Dir / "Interface" / (std::string(room) + ".zsr")).string(), path);
        Z_Screen* s = Z_Screen::FromHandle(Z_Screen::Load(path));
        ASSERT_NE(s, nullptr) << room;
        for (uint32_t slot = 0; slot < 8; ++slot) {
            auto combo = [&](uint32_t id) { return static_cast<Z_ComboBox*>(s->FindControl(id + slot)); };
            SettingsTexts::FillCombo(SETTING_SLOT_LEVEL, combo(557));
            SettingsTexts::FillCombo(SETTING_CLAN, combo(525), true);
            SettingsTexts::FillColorCombo(combo(533));
            if (Z_ComboBox* team = combo(565)) {
                team->Clear();
                team->AddItem(SettingsTexts::Text(27), 0);
                for (uint32_t t = 1; t < 5; ++t)
                    team->AddItem(Z_String("%u", t), t);
            }
            for (uint32_t id : {557u, 525u, 533u, 565u})
                ExpectRowsFit(combo(id), id == 533u);
            // The labels over the boxes show the same words for the other
            // players.
            const struct
            {
                uint32_t label;
                std::vector<uint32_t> texts;
            } labels[] = {{621, {230, 231, 232, 233, 234}}, {575, {68, 69, 70, 71, 277}}, {632, {27}}};
            for (const auto& l : labels) {
                Z_Label* label = static_cast<Z_Label*>(s->FindControl(l.label + slot));
                ASSERT_NE(label, nullptr) << room << " " << l.label + slot;
                for (uint32_t text : l.texts) {
                    label->SetText(SettingsTexts::Text(text));
                    ASSERT_EQ(label->GetLines().size(), 1u) << room << " " << l.label + slot << " text " << text;
                    EXPECT_LE(label->GetLines()[0].GetWidth(), label->GetWidth())
                        << room << " " << l.label + slot << ": " << label->GetText().GetUtf8();
                }
            }
        }
    }
}

TEST_F(FrontEndFlowTest, ItemsWithoutTheirScreenOnlyShowTheMessage)
{
    StartAtRest();
    // Multiplayer is not offered; options and load game have no screen in
    // this menu's set.
    for (uint32_t item : {362u, 364u, 359u}) {
        Click(item);
        EXPECT_FALSE(MainMenu::IsLeaving()) << item;
        EXPECT_TRUE(MessageBoxScreen::IsUp()) << item;
        EXPECT_EQ(MessageBoxScreen::GetKind(), 0);
        EXPECT_EQ(MessageBoxScreen::GetText().GetUtf8(), "t326");
        MessageBoxScreen::Press(0);
        EXPECT_TRUE(Live(Top()->FindControl(item))) << item;
    }
}

TEST_F(FrontEndFlowTest, ATwoPlayerLevelClosesAndDisablesTheOtherSlots)
{
    OpenSkirmish();
    // Rows: players and the level's name, else its file name.
    Z_ListBox* maps = static_cast<Z_ListBox*>(SkirmishSetup::Find(SKIRMISH_MAP_LIST));
    Z_String row;
    maps->GetItemText(0, row);
    ASSERT_EQ(row.GetUtf8(), "2 - Duel (2)");
    maps->GetItemText(1, row);
    ASSERT_EQ(row.GetUtf8(), "6 - Crowd");
    // The set-up opened on the first map with a random computer in slot 1.
    EXPECT_EQ(gGameSetup.m_MapName.GetUtf8(), "Duel (2).kdk");
    for (uint32_t s = 2; s < SKIRMISH_SLOTS; ++s) {
        EXPECT_FALSE(gGameSetup.m_Slots[s].m_bUsed) << s;
        EXPECT_TRUE(SkirmishSetup::Find(SKIRMISH_PLAYER_COMBO + s)->IsDisabled()) << s;
        EXPECT_FALSE(Visible(SkirmishSetup::Find(SKIRMISH_CLAN_COMBO + s))) << s;
    }
    EXPECT_FALSE(SkirmishSetup::Find(SKIRMISH_PLAYER_COMBO + 1)->IsDisabled());
    EXPECT_TRUE(SkirmishSetup::Find(SKIRMISH_HORSES)->IsDisabled());

    SkirmishSetup::ChooseRow(SKIRMISH_MAP_LIST, 1);
    EXPECT_EQ(gGameSetup.m_MapName.GetUtf8(), "Crowd (6).kdk");
    for (uint32_t s = 1; s < SKIRMISH_SLOTS; ++s)
        EXPECT_EQ(SkirmishSetup::Find(SKIRMISH_PLAYER_COMBO + s)->IsDisabled(), s >= 6) << s;
    EXPECT_FALSE(SkirmishSetup::Find(SKIRMISH_HORSES)->IsDisabled());
    SkirmishSetup::ChooseRow(SKIRMISH_PLAYER_COMBO + 3, 1);
    EXPECT_TRUE(gGameSetup.m_Slots[3].m_bUsed);

    // Back to two players: slot 3 is closed again.
    SkirmishSetup::ChooseRow(SKIRMISH_MAP_LIST, 0);
    EXPECT_FALSE(gGameSetup.m_Slots[3].m_bUsed);
    EXPECT_TRUE(SkirmishSetup::Find(SKIRMISH_PLAYER_COMBO + 3)->IsDisabled());
    EXPECT_EQ(gGameSetup.m_OptionCE, 0);
}

// The map preview shows the chosen map's thumbnail from its header, again
// after a display-mode change; a map whose header cannot be read shows none.
TEST_F(FrontEndFlowTest, TheChosenMapsThumbnailComesFromItsHeader)
{
    OpenSkirmish();
    for (const char* file : {"Duel (2).kdk", "Crowd (6).kdk"}) {
        if (std::string(file) != "Duel (2).kdk")
            SkirmishSetup::ChooseRow(SKIRMISH_MAP_LIST, 1);
        Level header;
        ASSERT_TRUE(header.ReadHeader(Z_String(file)));
        ASSERT_EQ(header.m_Thumbnail.size(), LEVEL_THUMBNAIL_PIXELS);
        EXPECT_EQ(InterfaceManager::GetThumbnailMap().GetUtf8(), file);
        const std::vector<uint32_t>& pixels = InterfaceManager::GetThumbnailPixels();
        ASSERT_EQ(pixels.size(), LEVEL_THUMBNAIL_PIXELS);
        for (uint32_t i : {0u, LEVEL_THUMBNAIL_PIXELS / 2 + 17, LEVEL_THUMBNAIL_PIXELS - 1})
            EXPECT_EQ(pixels[i], InterfaceManager::ThumbnailPixel(header.m_Thumbnail[i])) << file << " " << i;
    }
    // A display-mode change drops the thumbnail and loads the shown map's again.
    InterfaceManager::RefreshAfterVideoChange();
    EXPECT_EQ(InterfaceManager::GetThumbnailMap().GetUtf8(), "Crowd (6).kdk");
    EXPECT_EQ(InterfaceManager::GetThumbnailPixels().size(), LEVEL_THUMBNAIL_PIXELS);

    EXPECT_EQ(InterfaceManager::SetMapThumbnail(Z_String("Missing (2).kdk")), 0);
    EXPECT_TRUE(InterfaceManager::GetThumbnailMap().IsEmpty());
    EXPECT_TRUE(InterfaceManager::GetThumbnailPixels().empty());
}

TEST(MapThumbnailTest, FiveSixFivePixelsWidenToEightBitsAChannel)
{
    const struct
    {
        uint16_t in;
        uint32_t out;
    } cases[] = {{0x0000, 0x000000FFu}, {0xFFFF, 0xFFFFFFFFu}, {0xF800, 0xFF0000FFu},
                 {0x07E0, 0x00FF00FFu}, {0x001F, 0x0000FFFFu}, {0x8410, 0x848284FFu}};
    for (const auto& c : cases)
        EXPECT_EQ(InterfaceManager::ThumbnailPixel(c.in), c.out) << std::hex << c.in;
}

TEST_F(FrontEndFlowTest, ARandomComputerInSlotOneAndStartGiveTheGameAsChosen)
{
    OpenSkirmish();
    const GameSetupSlot& computer = gGameSetup.m_Slots[1];
    ASSERT_TRUE(computer.m_bUsed);
    EXPECT_EQ(computer.m_SlotState, SLOT_STATE_COMPUTER);
    EXPECT_EQ(computer.m_AiProfileValue, 1u);  // a random profile
    EXPECT_EQ(computer.m_RequestedLevel, 2u);
    EXPECT_EQ(computer.m_bClanWasRandom, 1u);
    EXPECT_TRUE(computer.m_Clan == 0 || computer.m_Clan == 2 || computer.m_Clan == 3 || computer.m_Clan == 5);
    // The clan combo still shows the random text.
    EXPECT_EQ(Combo(SKIRMISH_CLAN_COMBO + 1)->GetShownText().GetText().GetUtf8(), "t277");
    EXPECT_NE(computer.m_Colour, gGameSetup.m_Slots[0].m_Colour);
    EXPECT_EQ(gGameSetup.m_Slots[0].m_SlotState, SLOT_STATE_HUMAN);

    // Both on team 2: no start; the local player on no team: a start.
    SkirmishSetup::ChooseRow(SKIRMISH_TEAM_COMBO + 0, 2);
    SkirmishSetup::ChooseRow(SKIRMISH_TEAM_COMBO + 1, 2);
    EXPECT_FALSE(SkirmishSetup::CanStart());
    EXPECT_TRUE(SkirmishSetup::Find(SKIRMISH_START)->IsDisabled());
    SkirmishSetup::ChooseRow(SKIRMISH_TEAM_COMBO + 0, 0);
    EXPECT_TRUE(SkirmishSetup::CanStart());

    // Two slots asking for one colour: the later one takes the lowest free.
    SkirmishSetup::ChooseRow(SKIRMISH_COLOUR_COMBO + 0, 3);
    SkirmishSetup::ChooseRow(SKIRMISH_COLOUR_COMBO + 1, 3);
    EXPECT_EQ(gGameSetup.m_Slots[0].m_Colour, 3);
    EXPECT_EQ(gGameSetup.m_Slots[1].m_Colour, 0);

    SkirmishSetup::ChooseRow(SKIRMISH_LEVEL_COMBO + 1, 4);
    SkirmishSetup::ChooseRow(SKIRMISH_CLAN_COMBO + 0, 1);  // rows 0, 2, 3, 5
    SkirmishSetup::ChooseRow(SKIRMISH_ARMY_SIZE, 3);
    SkirmishSetup::ChooseRow(SKIRMISH_YIN_YANG, 2);
    SkirmishSetup::ChooseRow(SKIRMISH_GAME_SPEED, 3);
    SkirmishSetup::ChooseRow(SKIRMISH_FIXED_STARTS, 1);
    Click(SKIRMISH_START);
    EXPECT_EQ(gGameApp.GetState(), APP_STATE_LOAD_LEVEL);
    EXPECT_EQ(gGameSetup.CountPlayers(), 2u);
    EXPECT_EQ(gGameSetup.m_MapName.GetUtf8(), "Duel (2).kdk");
    EXPECT_EQ(gGameSetup.m_Slots[1].m_RequestedLevel, 4u);
    EXPECT_EQ(gGameSetup.m_Slots[0].m_Clan, 2u);
    EXPECT_EQ(gGameSetup.m_ArmyLevel, 3);
    EXPECT_EQ(gGameSetup.m_OptionD4, 2);
    EXPECT_EQ(gGameSetup.m_GameSpeed, 5u);
    EXPECT_EQ(gGameSetup.m_TeamStarts, 1u);
    EXPECT_EQ(gGameSetup.m_SlotLevels, 1u);
    EXPECT_EQ(gGameSetup.m_PlaceLevelObjects, 0u);
    EXPECT_EQ(gGameSetup.GameType, GAME_TYPE_SINGLE_PLAYER);
}

// The computer boxes offer the default profile and every profile file, read
// as the screen opens; the default profile plays at the chosen difficulty and
// a named profile reaches the slot the game starts from.
TEST_F(FrontEndFlowTest, TheComputerBoxesOfferEveryProfileReadAsTheScreenOpens)
{
    const auto rows = [](Z_ComboBox* box) {
        std::vector<std::string> texts;
        for (uint32_t r = 0; r < box->GetList().GetRowCount(); ++r) {
            Z_String text;
            box->GetList().GetItemText(r, text);
            texts.push_back(text.GetUtf8());
        }
        return texts;
    };
    const auto writeProfile = [this](const char* file, const char* name, const char* intelligence) {
        std::filesystem::create_directories(m_Dir / "AIProfiles");
        std::ofstream(m_Dir / "AIProfiles" / file)
            << "[AIPlayerSettings]\nName=" << name << "\nIntelligence=" << intelligence << "\n";
    };
    gGameOptions.SetDifficulty(0);
    writeProfile("Keen.ini", "Keen", "80");
    OpenSkirmish();
    ASSERT_EQ(AIPlayerProfileManager::GetCount(), 2u);
    const std::string standard = "t221 - " + AIPlayerProfileManager::GetProfile(0)->Name.GetUtf8();
    EXPECT_EQ(rows(Combo(SKIRMISH_PLAYER_COMBO + 1)),
              (std::vector<std::string>{"t66", "t221 - t277", standard, "t221 - Keen"}));
    SkirmishSetup::ChooseRow(SKIRMISH_PLAYER_COMBO + 1, 3);
    EXPECT_EQ(gGameSetup.m_Slots[1].m_AiProfileValue, 0u);
    ASSERT_EQ(gGameSetup.m_Slots[1].m_AiProfileIndex, 1u);
    EXPECT_EQ(AIPlayerProfileManager::GetIntelligence(1), 80.0f);
    SkirmishSetup::ChooseRow(SKIRMISH_PLAYER_COMBO + 2, 2);
    ASSERT_EQ(gGameSetup.m_Slots[2].m_AiProfileIndex, 0u);
    EXPECT_EQ(AIPlayerProfileManager::GetIntelligence(0), 15.0f) << "Easy";

    // Back through the menus; a profile file added meanwhile shows when the
    // set-up opens again, and the difficulty holds through the reload.
    Click(SKIRMISH_BACK);
    for (int32_t i = 0; i < 30 && !(Top() == ScreenOf(SCREEN_MAIN_MENU) && Live(Top()->FindControl(363))); ++i)
        Advance(100);
    ASSERT_EQ(Top(), ScreenOf(SCREEN_MAIN_MENU));
    writeProfile("Calm.ini", "Calm", "20");
    Click(363);
    Advance(500);
    Advance(400);
    Click(439);
    Advance(100);
    ASSERT_EQ(Top(), ScreenOf(SCREEN_SKIRMISH_SETUP));
    Advance(400);
    const std::vector<std::string> reopened = rows(Combo(SKIRMISH_PLAYER_COMBO + 1));
    ASSERT_EQ(reopened.size(), 5u);
    EXPECT_NE(std::find(reopened.begin(), reopened.end(), "t221 - Calm"), reopened.end());
    EXPECT_EQ(AIPlayerProfileManager::GetIntelligence(0), 15.0f) << "the reload keeps the difficulty";
    const auto keen = std::find(reopened.begin(), reopened.end(), "t221 - Keen");
    ASSERT_NE(keen, reopened.end());
    SkirmishSetup::ChooseRow(SKIRMISH_PLAYER_COMBO + 1, static_cast<int32_t>(keen - reopened.begin()));
    Click(SKIRMISH_START);
    EXPECT_EQ(gGameApp.GetState(), APP_STATE_LOAD_LEVEL);
    const AIPlayerProfile* chosen = AIPlayerProfileManager::GetProfile(gGameSetup.m_Slots[1].m_AiProfileIndex);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->Name.GetUtf8(), "Keen");
    EXPECT_EQ(chosen->GetTrait(AI_TRAIT_INTELLIGENCE), 80.0f);
    gGameOptions.SetDifficulty(1);
    std::filesystem::remove_all(m_Dir / "AIProfiles");
}

TEST_F(FrontEndFlowTest, MatchTypeThreeDropsScarceResourcesAndTheOthersBringThemBack)
{
    OpenSkirmish();
    Z_ComboBox* resources = Combo(SKIRMISH_RESOURCES);
    SkirmishSetup::ChooseRow(SKIRMISH_RESOURCES, 0);
    ASSERT_EQ(gGameSetup.m_StartResources, 0);
    SkirmishSetup::ChooseRow(SKIRMISH_MATCH_TYPE, 3);
    EXPECT_EQ(resources->GetList().GetRowCount(), 3u);
    EXPECT_EQ(resources->GetShownText().GetText().GetUtf8(), "t28");
    EXPECT_EQ(gGameSetup.m_StartResources, 1);
    EXPECT_EQ(gGameSetup.m_RiceWatering, 0);
    EXPECT_TRUE(SkirmishSetup::Find(SKIRMISH_RICE_REGROW)->IsDisabled());
    SkirmishSetup::ChooseRow(SKIRMISH_MATCH_TYPE, 0);
    EXPECT_EQ(resources->GetList().GetRowCount(), 4u);
    Z_String first;
    resources->GetList().GetItemText(0, first);
    EXPECT_EQ(first.GetUtf8(), "t292");
    EXPECT_EQ(gGameSetup.m_StartResources, 1);
    EXPECT_FALSE(SkirmishSetup::Find(SKIRMISH_RICE_REGROW)->IsDisabled());
}

TEST_F(FrontEndFlowTest, QuitEndsTheProgramHalfASecondLaterAndNotDuringTheFadeIn)
{
    StartAtRest();
    Click(365);
    Advance(500);
    Z_Screen* exitScreen = ScreenOf(SCREEN_EXIT);
    ASSERT_EQ(Top(), exitScreen);
    Click(427);
    Click(368);
    Advance(399);
    EXPECT_EQ(Top(), exitScreen);
    EXPECT_EQ(gGameApp.GetState(), APP_STATE_FRONT_END);
    Advance(1);
    // Only the two buttons take input.
    EXPECT_EQ(exitScreen->GetInputList().size(), 2u);
    Z_ListBox* lines = static_cast<Z_ListBox*>(exitScreen->FindControl(1));
    EXPECT_EQ(lines->GetRowCount(), 18u);
    Click(427);
    EXPECT_TRUE(exitScreen->GetInputList().empty());
    EXPECT_TRUE(Visible(exitScreen->FindControl(2)));
    Click(368);
    Advance(499);
    EXPECT_EQ(gGameApp.GetState(), APP_STATE_FRONT_END);
    EXPECT_EQ(Top(), exitScreen);
    Advance(1);
    EXPECT_EQ(gGameApp.GetState(), APP_STATE_CLOSE);
}

// The options menu's playlist button opens the editor; leaving the editor
// comes back to the options menu.
TEST_F(FrontEndFlowTest, ThePlaylistButtonOpensTheEditorAndItsCancelReturnsToTheOptions)
{
    WriteGameScreens({"Options_Menu", "Music_Playlist"});
    StartAtRest();
    Click(364);
    Advance(500);
    Advance(400);
    ASSERT_EQ(Top(), ScreenOf(SCREEN_OPTIONS));
    Click(188);
    Advance(500);
    Advance(400);
    ASSERT_EQ(Top(), ScreenOf(SCREEN_MUSIC_PLAYLIST));
    Click(685);
    Advance(500);
    Advance(400);
    EXPECT_EQ(Top(), ScreenOf(SCREEN_OPTIONS));
}

}  // namespace
