// Stand-in for saved games: every section reads successfully unless
// a test names one to fail, the names of the sections read are kept in
// order, and the menus open and delete the files of the saved-games folder.
#include "SaveGame/SaveGameLoad.h"

#include <cstring>

#include "NetGame/LobbyCommands.h"
#include "SaveGame/SavedGameFiles.h"
#include "Shell/GameApp.h"
#include "Shell/GameSetup.h"
#include "z_standard/Z_File.h"

namespace {
int32_t sSaveEnabled = 0;
bool sOpen = false;
uint32_t sVersion = 8;
std::string sFailing;
std::vector<std::string> sRead;

// The name is recorded before the result is decided, so a section made to fail also appears in the
// list.
int32_t Section(const char* name)
{
    sRead.emplace_back(name);
    return sFailing == name ? 0 : 1;
}
}  // namespace

void SetSaveGameEnabled(int32_t flag) { sSaveEnabled = flag; }
int32_t IsSaveGameEnabled() { return sSaveEnabled; }

// Just an empty path is refused; the file itself is not looked at.
int32_t BeginLoadGame(const Z_String& path)
{
    sOpen = !path.IsEmpty();
    return sOpen ? 1 : 0;
}

uint32_t GetLoadGameVersion() { return sOpen ? sVersion : 0; }
void FinishLoadGame() { sOpen = false; }

// The function's own name is the section name: LoadUnits records "LoadUnits", which is also what
// LoadGame_FailSection expects.
#define OT_SECTION(name) \
    int32_t name() { return Section(#name); }
OT_SECTION(LoadFOW)
OT_SECTION(LoadGameTimer)
OT_SECTION(LoadPaths)
OT_SECTION(LoadPathingGroupManager)
OT_SECTION(LoadUnits)
OT_SECTION(LoadBuildings)
OT_SECTION(LoadVisualBuildings)
OT_SECTION(LoadObjects)
OT_SECTION(LoadStaticObjects)
OT_SECTION(LoadVisualObjects)
OT_SECTION(LoadPeasantManager)
OT_SECTION(LoadPlayers)
OT_SECTION(LoadInterface2D)
OT_SECTION(LoadGameMain)
OT_SECTION(LoadBattleScript)
OT_SECTION(LoadWeather)
OT_SECTION(LoadProjectiles)
OT_SECTION(LoadTurns)
OT_SECTION(LoadAIPlayerProfileManager)
OT_SECTION(LoadAI)
OT_SECTION(LoadParticles)
OT_SECTION(LoadBattleGear)
OT_SECTION(LoadMagicAbilities)
OT_SECTION(LoadMagicObjects)
OT_SECTION(LoadSerpentManager)
OT_SECTION(LoadCrypManager)
OT_SECTION(LoadKeepManager)
OT_SECTION(LoadDockingManager)
#undef OT_SECTION

void LoadGame_SetVersion(uint32_t version) { sVersion = version; }
// Null lifts the failure, since no section has an empty name. One section can be set to fail at a
// time.
void LoadGame_FailSection(const char* name) { sFailing = name != nullptr ? name : ""; }
// A reference to the live list: later sections extend it and LoadGame_ClearSectionsRead empties
// it.
const std::vector<std::string>& LoadGame_GetSectionsRead() { return sRead; }
void LoadGame_ClearSectionsRead() { sRead.clear(); }

// --- Saved-game files as the menus open and delete them -----------------------------

namespace {
// Turns a menu name into a full path, so "First" becomes First.ot1 in the saved-games folder.
// Names that are empty or fail IsBareName are refused before path is touched, which keeps folder
// parts out of opening and deleting.
bool SavedGamePath(const Z_String& name, Z_String& path)
{
    if (name.IsEmpty() || !IsBareName(name, 50))
        return false;
    path = SavedGamesFolder();
    path += name;
    path += ".ot1";
    return true;
}
}  // namespace

Z_String SavedGamesFolder()
{
    Z_String folder(Z_GetStartupDirectory());
    folder += u"\\Saved Games\\";
    return folder;
}

int32_t OpenSavedGame(const Z_String& name)
{
    Z_String path;
    if (!SavedGamePath(name, path) || !Z_FileExists(path))
        return 0;
    // The path is stored before the state change, so it is in place for whatever the reload state
    // starts. A refused name leaves both as they were.
    gGameSetup.m_SavedGamePath = path;
    gGameApp.SetState(APP_STATE_RELOAD);
    return 1;
}

int32_t DeleteSavedGame(const Z_String& name)
{
    Z_String path;
    if (!SavedGamePath(name, path) || !Z_FileExists(path))
        return 0;
    return Z_DeleteFile(path) ? 1 : 0;
}
