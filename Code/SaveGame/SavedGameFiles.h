// The saved-game files as the game uses them: saving the running game under
// a name, opening one to load it, deleting one. Saved games live in
// "\Saved Games\" below the start-up folder as name + ".ot1".
//
// Names come from the player (panels, key commands, the front end): every
// operation takes the name without folder, drops an extension the name
// carries and refuses a name that is not a bare file name (path separators,
// "..", control characters) or longer than SAVED_GAME_NAME_CHARS.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "z_standard/Z_String.h"

constexpr uint32_t SAVED_GAME_NAME_CHARS = 49;

// The folder of the saved games below the start-up folder, with its
// trailing backslash.
Z_String SavedGamesFolder();
void GetSavedGamesFolder(Z_String& out);
// The name without its extension when it is acceptable as a saved game's
// name; false otherwise.
bool SavedGameNameFrom(const Z_String& name, Z_String& bare);
// The path of the saved game of that name; false when the name is refused.
bool SavedGamePath(const Z_String& name, Z_String& path);

// Writes the running game as the saved game of that name (an existing one
// is replaced once the new file is complete). 0 when saving is disabled, the
// name is refused or a write fails.
int32_t SaveGameFile(const Z_String& name);
// Opens the saved game of that name: reads and checks the whole file, then
// restores the game mode, the local player and the game set-up and asks for
// the reload, whose level start applies the sections. 0 (and nothing of the
// running game changed, but the mission scripts' campaign globals) when
// loading is disabled, the name is refused or the file is missing or not
// acceptable.
int32_t OpenSavedGame(const Z_String& name);
// Deletes the saved game of the name; 1 when it was deleted.
int32_t DeleteSavedGame(const Z_String& name);

// The same for a file given by path (the headless harness, tools, tests).
// Writing: 1 on success. Reading: the whole file is checked, the head is
// applied (game mode, local player, set-up with the saved-game name set to
// savedGameName) and the sections wait for the level start; no reload is
// requested. On failure error says why. level names the level the caller's
// level start will build from it (null: the one the file names, as the
// game's own reload does): part of the check is that it loads and that the
// records fit the pools it makes.
int32_t SaveGameToPath(const Z_String& path);
int32_t StageSavedGameFile(const Z_String& path, const Z_String& savedGameName, std::string* error,
                           const Z_String* level = nullptr);

// Where the parts of a saved game lie in its bytes (offsets from the start):
// each section from its driver marker before to its driver marker after
// (start == end: no bytes), the extension section, every marker.
struct SavedGameLayout
{
    uint64_t sectionStart[30] = {};
    uint64_t sectionEnd[30] = {};
    uint64_t extensionStart = 0;
    std::vector<uint64_t> markers;
};
// Writes the running game as a saved game into memory.
int32_t SaveGameToBytes(std::vector<uint8_t>& bytes, SavedGameLayout* layout);

// Reads and checks the bytes of a whole saved game without touching the
// running game (the first phase of every load), against the level given
// (null: the one the file names); the staged sections are dropped again.
// False with the reason.
bool CheckSavedGameBytes(const uint8_t* data, uint32_t size, std::string* error, const Z_String* level = nullptr);
// The version of the last file opened or written.
int32_t GetSaveVersion();
