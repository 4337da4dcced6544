/*
 * Builds a small running skirmish for the console and takes it down again. Start compiles the
 * screens into the given folder, compiles and loads the game tables, builds the level from its
 * text, makes the players and then starts the managers and the interface. Later stages use what
 * earlier ones set up, and the first failure ends it with a reason in error. The game lives in
 * global objects, so only one can run at a time. The Make functions, SetResources and Frame work
 * on those globals and belong between a successful Start and Stop.
 */
#include "support/ConsoleTestGame.h"

#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Data/DatLoader.h"
#include "Interface/Console.h"
#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/MouseCursor.h"
#include "Interface/SelectionManager.h"
#include "NetGame/TurnManager.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "Tools/ScreenWriter/ScreenWriter.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/ProximityIndex.h"
#include "World/StaticObjectManager.h"
#include "World/Terrain.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Random.h"

namespace {

// Each name stands for a source in Data/screens and for the compiled screen in the Interface
// folder, so a name added here needs its .txt source or Start fails.
const char* const kSkinFiles[] = {
    "Console_Dragon",      "Console_Serpent",     "Console_Lotus",           "Console_Wolf",    "Chat_Entry_Panel",
    "Game_Menu_Panel",     "Tutorial_Menu_Panel", "Tutorial_Complete_Panel", "Quit_Game_Panel", "Restart_Mission_Panel",
    "Options_Panel",       "Goals_Panel",         "Game_Saved_Panel",        "Music_Panel",     "Pause_Panel_1",
    "Pause_Panel_2",       "Pause_Panel_3",       "Pause_Panel_4",           "Load_Game_Panel", "Save_Game_Panel",
    "Overwrite_Save_Panel"};

// The flat height of 10 is the z at which MakeUnit and MakeBuilding place things. Players 0 and 2
// share the third number, 0, and are allies; player 1 has 1 there.
const char kLevel[] = R"(name "Console"
size 40 40
header 4 1
ground 0 -1
height flat 10
player 0 0 0 0
player 1 0 1 0
player 2 0 0 0
)";

// The default line supplies the columns that a row does not set itself: row 7 keeps C5=100 but has
// its own C29 and C30. An indented line carries on the entry above it.
const char kUnits[] =
    "default C21=-1 C22=-1 C94=-1 C97=1 C2=0 C5=100 C7=100 C8=100.0 C9=100 C10=8 C13=1.0 C14=0.6 C15=-1 C16=2\n"
    "    C18=0.5 C19=1.0 C23=-1 C24=-1 C25=-1 C26=-1 C27=-1 C28=-1 C31=1.0 C32=1.0 C33=1.0 C34=1.0 C35=1.0\n"
    "    C36=1.0 C52=0.0 C54=-1 C55=-1 C56=-1 C88=-1 C89=-1 C61=1.0 C62=1.0 C63=0.0 C69=1.0 C71=0.0 C72=0.0\n"
    "    C75=1.0 C76=1.0 C77=1.0 C78=1.0 C79=1.0 C80=1.0 C81=1.0 C82=1.0 C92=1.0 C93=-1 C98=-1 C37=1.5 C42=3\n"
    "    C100=-1 C101=-1 C102=-1\n"
    // The peasant of clan 5; kind 7 with its name row and prices.
    "row 51 C2=5\n"
    "row 7 C57=120 C29=30 C30=20\n"
    // Kind 8 rides warhorses; the creature pen keeps kind 55.
    "row 8 C40=79\nrow 55 C91=1\n";

// C25 and C26 are the 100 rice and 50 water of a building. The indented C79 line belongs to row 2,
// so a new row must not be put between the two.
const char kBuildings[] = "default C2=-1 C14=0 C16=400 C25=100 C26=50 C29=-1 C30=-1 C53=1 C54=1 C70=-1 C76=-1 C77=99\n"
                          "    C84=-1 C86=-1 C55=-1 C56=-1 C63=-1 C64=-1 C65=-1\n"
                          // Kind 2's name is tooltip row 0; it needs technology level 3.
                          "row 2 C55=0 C62=3\n"
                          // Kind 2 researches at the Dragon skin's first three
                          // technique buttons.
                          "    C79=775 C80=776 C87=777\n"
                          // Kind 4 turns peasants into kind 7; kind 6 trains nothing.
                          "row 4 C29=5 C30=7\nrow 6 C29=-1\n"
                          // Kind 52 docks soldiers (kind 7).
                          "row 52 C70=7\n";
const char kTechTree[] = "default C1=-1 C2=-1 C3=-1 C4=-1\nrow 3 C1=2\n";

// A file that cannot be opened gives an empty text here, with no error of its own.
std::string ReadSource(const std::string& rel)
{
    std::ifstream in(std::string(OT_SOURCE_DIR) + "/" + rel);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Hot-key rows as the interface tests have them: every command on slot
// 155 - command.
std::string HotKeys()
{
    // Since 155 is odd, no command lands on the slot of its own number: command 77 gets slot 78
    // and command 78 gets slot 77.
    std::string text;
    for (int c = 0; c < 156; ++c)
        text += "row " + std::to_string(c) + " C4=" + std::to_string(155 - c) + "\n";
    return text;
}

// Tooltip rows 0..199, each naming the text of its own number.
std::string TipRows()
{
    std::string text;
    for (int r = 0; r < 200; ++r)
        text += "row " + std::to_string(r) + " C1=" + std::to_string(r) + "\n";
    return text;
}

}  // namespace

bool ConsoleTestGame::Start(const std::string& folder, std::string* error)
{
    Z_String current;
    Z_HostPathToText(folder.c_str(), current);
    // The folder has to exist already; only its Interface subfolder is made below.
    if (!Z_SetCurrentDirectory(current)) {
        *error = "no folder " + folder;
        return false;
    }
    // Has to follow the change of directory, since the new current folder is to be the start-up
    // folder too.
    Z_RefreshStartupDirectory();
    std::system(("mkdir -p '" + folder + "/Interface'").c_str());
    for (const char* name : kSkinFiles)
        if (!ScreenCompileFile(std::string(OT_SOURCE_DIR) + "/Data/screens/" + name + ".txt",
                               folder + "/Interface/" + name + ".zsr", *error))
            return false;
    const std::map<std::string, std::string> sources = {
        {"Data_HotKeys", HotKeys()},
        {"Data_Units", kUnits},
        {"Data_Buildings", kBuildings},
        {"Data_BuildingTechTree", kTechTree},
        {"Data_Screens", ReadSource("Data/tables/Data_Screens.txt")},
        {"Data_Controls", ReadSource("Data/tables/Data_Controls.txt")},
        {"Data_WorldVariables", "row 0 C8=100 C11=25 C12=50 C16=100\n"},
        {"Data_ConsoleToolTips", TipRows()},
        // Gear 3: 40 rice, 25 water, title row 110, description row 111.
        // Gear 4 grants ability 1, which counts 3 charges; gear 5 grants
        // ability 2, which is always on and takes no target.
        {"Data_BattleGear", "default C3=-1 C6=0 C8=0\nrow 3 C1=40 C2=25 C6=110 C8=111\nrow 4 C3=1\nrow 5 C3=2\n"},
        {"Data_Abilities", "row 1 C8=3\nrow 2 C2=1 C3=-1\n"},
        // The techniques of the Dragon skin's first buttons: one Yang point
        // each, at kind 2.
        {"Data_Techniques", "default C4=-1 C5=-1 C6=-1 C7=-1 C8=-1 C12=-1 C19=-1 C21=-1 C23=-1\n"
                            "row 0 C1=1 C2=1 C11=2\nrow 4 C1=1 C2=1 C11=2\nrow 5 C1=1 C2=1 C11=2\n"},
    };
    std::vector<uint8_t> image;
    if (!GdcCompile(sources, image, *error))
        return false;
    // Stop does not free the tables, so those of an earlier game may still be loaded.
    gDatLoader.Free();
    if (gDatLoader.LoadMemory(image.data(), image.size()) != 1) {
        *error = "the game data did not load";
        return false;
    }
    gGameSetup.Reset();
    gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
    gGameOptions.SetGameMode(GAME_MODE_CAMPAIGN);  // players from the level's slots
    gTurnManager.Start();
    gGameClock.Reset();
    gGameClock.Start(0, 100);
    gFirstTurnPending = 0;
    // A fixed seed makes the random draws repeat from run to run.
    Z_SeedRandomStreams(1);
    gLevel.Clear();
    if (!LevelWriter::BuildLevel(kLevel, gLevel, error))
        return false;
    Terrain* t = gLevel.GetTerrain();
    t->AddTextureSetEntry({0, 0, 0});
    // The indices need the world's extent, which is known only once the level is built: 40 cells a
    // side give 80 units.
    InitProximityIndices(static_cast<float>(t->GetWorldWidth()), static_cast<float>(t->GetWorldHeight()));
    StaticObjectManager::Init(4);
    PlayerManager::CreatePlayers();
    PlayerManager::SetLocalPlayer(0);
    // Player 2 is the last of the level's three slots, so finding it shows that the players came
    // from the level.
    if (PlayerManager::GetPlayer(2) == nullptr) {
        *error = "the level's players were not made";
        return false;
    }
    // The campaign mode was needed only to make the players; the game itself runs as a skirmish.
    gGameOptions.SetGameMode(GAME_MODE_SKIRMISH);
    if (OrderManager::Init() != 1 || UnitManager::Init() != 1) {
        *error = "a pool did not start";
        return false;
    }
    SelectionManager::Reset();
    InterfaceManager::Reset();
    InterfaceManager::SetDisplayMode(INTERFACE_MODE_GAME);
    InterfaceMouse::Enable(1);
    Console::Reset();
    // The resources go to the local player, so this has to come after SetLocalPlayer.
    SetResources(1000, 1000);
    return true;
}

void ConsoleTestGame::Stop()
{
    // The console, interface and selection go first, while the units and buildings they may refer
    // to still exist. The objects go before the proximity indices, the players and the level they
    // were placed in.
    gFirstTurnPending = 1;
    Console::Reset();
    MouseCursor::Release();
    InterfaceManager::Reset();
    InterfaceMouse::CancelPlacement();
    InterfaceMouse::Enable(0);
    SelectionManager::Reset();
    BuildingManager::Reset();
    StaticObjectManager::Shutdown();
    UnitManager::Shutdown();
    OrderManager::Shutdown();
    FreeProximityIndices();
    PlayerManager::DestroyPlayers();
    gLevel.Clear();
    gGameOptions.SetGameMode(GAME_MODE_CAMPAIGN);
}

Unit* ConsoleTestGame::MakeUnit(int32_t kind, int32_t player, float x, float y)
{
    return UnitManager::CreateUnit(kind, player, Z_Vector(x, y, 10.0f), 0.0f);
}

Building* ConsoleTestGame::MakeBuilding(int32_t kind, int32_t player, float x, float y)
{
    // When no building could be made, the null is handed back and nothing is placed.
    Building* b = BuildingManager::CreateBuilding(kind, player, -1, 1);
    if (b != nullptr)
        BuildingManager::PlaceBuilding(b, Z_Vector(x, y, 10.0f), 0.0f);
    return b;
}

void ConsoleTestGame::SetResources(uint32_t rice, uint32_t water)
{
    Player* p = PlayerManager::GetPlayer(PlayerManager::GetLocalPlayer());
    p->m_Rice = rice;
    p->m_Water = water;
}

void ConsoleTestGame::Frame()
{
    // Reads the game clock but does not move it.
    Console::OnFrame(gGameClock.GetGameTime(), Console::GetScreen());
}
