// Start-up and shut-down of every subsystem, the seven data archives, and the
// queue of start-up errors reported when the program ends.
#pragma once

#include <cstdint>

#include "Game/FrontEndText.h"
#include "Shell/GameApp.h"
#include "Shell/StartupErrors.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_TextTable.h"
#include "z_standard/Z_Vector.h"

struct PlatWindow;
class Z_Archive;
struct DatWorldVariablesRow;

// Start-up error codes; each is also the id of its text in the
// "ErrorMessages" table, whose text 16 is the report's caption.
enum StartupError : uint32_t {
    STARTUP_ERROR_MODELS_ARCHIVE = 0,
    STARTUP_ERROR_EFFECTS_ARCHIVE = 1,
    STARTUP_ERROR_SINGLE_LEVELS_ARCHIVE = 2,
    STARTUP_ERROR_MULTI_LEVELS_ARCHIVE = 3,
    STARTUP_ERROR_TEXTURES_ARCHIVE = 5,
    // 7, 8 and 9 are the video state's (VideoState.h).
    STARTUP_ERROR_GAME_DATA = 11,
    STARTUP_ERROR_INPUT = 12,
    STARTUP_ERROR_SOUND = 13,
    STARTUP_ERROR_GRAPHICS_MANAGERS = 14,
    STARTUP_ERROR_GAME_MANAGERS = 15,
};
constexpr uint32_t STARTUP_ERROR_CAPTION_TEXT = 16;

// The world-variables row, kept for the run (the "Front_End" text table,
// loaded here too, is the game's: Game/FrontEndText.h).
extern const DatWorldVariablesRow* gWorldVariables;

// Brings every subsystem up; 1 when everything started.
int32_t InitGame(AppInstance instance, PlatWindow* window);
// Takes everything down that runs; safe to call again.
void ShutdownGame();

int32_t MountArchives(PlatWindow* window);
void UnmountArchives();
// The multiplayer levels archive (null when it is not mounted).
Z_Archive* GetMultiplayerLevelsArchive();

int32_t InitGraphicsSystems(PlatWindow* window);
int32_t InitGameSystems(PlatWindow* window);

// Shows the queued codes' texts in one box; with any code queued, shuts down.
void ReportStartupErrors();
// Builds the report's text and caption from a loaded "ErrorMessages" table;
// false when there is nothing to show.
bool BuildStartupErrorReport(const Z_TextTable* table, Z_String& text, Z_String& caption);

// The four introductory sequences.
void PlaySplashSequences();
// The introductory sequences' camera: its eye, the point it looks at and its
// up direction.
void GetSplashCamera(Z_Vector& eye, Z_Vector& target, Z_Vector& up);
