// The game's own mouse cursor: an image element that shows one of 53 cursor
// images (cursor ids 0..52, rows of the game data's cursor table). There are
// four cursor sets, one per console skin (1 Dragon, 2 Serpent, 3 Lotus,
// 4 Wolf); each row names the file of every set in "\Interface\Cursors\".
#pragma once

#include <cstdint>

#include "z_standard/Z_Color.h"

constexpr int32_t CURSOR_COUNT = 53;
constexpr int32_t CURSOR_ARROW = 26;
constexpr int32_t CURSOR_FRONT_END = 23;
constexpr int32_t CURSOR_SET_COUNT = 4;

class MouseCursor
{
public:
    // Start-up: hides the system cursor, loads set 1 and shows the arrow;
    // 1 always (a set whose files are missing shows nothing).
    static int32_t Init();
    // Forgets the cursor shown; the loaded set stays.
    static void Shutdown();
    // Program end: the system cursor comes back and the images are released.
    static void Release();
    // Loads the images of set 1..4 unless that set is the loaded one.
    static void SetCursorSet(int32_t set);
    static int32_t GetCursorSet();
    // Binds the image of the cursor id (callers check the id shown first).
    static void Show(int32_t id);
    static int32_t GetCurrentId();
    // After a video-mode change: Init, then the same set loaded again and the
    // same cursor shown.
    static void Reload();
    // Between Init and Shutdown (the game's own cursor replaces the system's).
    static int32_t IsInitialised();
    static void SetHidden(int32_t hidden);
    static int32_t IsHidden();
    // The cursor's image element: moved to a client position, then updated.
    static void MoveImage(int32_t x, int32_t y);
    static void UpdateImage(uint32_t now);
    static void GetImagePosition(int32_t* x, int32_t* y);
    // Draws the cursor unless it is hidden.
    static void Draw();
    // The colour the cursor image is drawn with (white: as it is).
    static void SetTint(const Z_Color& color);
    static Z_Color GetTint();
    // Sets loaded since start (tests).
    static uint32_t GetSetLoadCount();
    // The image bound to a cursor id: its file path, empty when none loaded.
    static const char* GetImagePath(int32_t id);
};
