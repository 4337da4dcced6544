// The saved-game files as the menus use them: opening one by name to load it
// and deleting one. Saved games live in "\Saved Games\" as name + ".ot1".
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

// The folder of the saved games below the start-up folder, with its
// trailing backslash.
Z_String SavedGamesFolder();
// Opens the saved game of the name for loading: the game set-up names it and
// the application moves to its reload state. 0 (nothing changed) when the
// name is not a bare name or no such saved game exists.
int32_t OpenSavedGame(const Z_String& name);
// Deletes the saved game of the name; 1 when it was deleted.
int32_t DeleteSavedGame(const Z_String& name);
