// The main menu (screen 56), the first screen of the front end: a scene of
// model and effect controls in which the menu model rises, five item models
// fly out to the positions of named bones of the menu model, and the player
// picks new game, multiplayer, options, load game or exit. Choosing an item
// plays the aside transition and opens the item's screen; that screen's Back
// plays the return transition. Every operation skips a control the screen
// file does not have.
#pragma once

#include <cstdint>

#include "z_standard/Z_Color.h"
#include "z_standard/Z_Vector.h"

class Z_Control;

// The item models; each item's label (363, 362, 364, 359, 365) acts like it.
enum : int32_t {
    MAIN_MENU_ITEM_NONE = 0,
    MAIN_MENU_ITEM_LOAD_GAME = 423,
    MAIN_MENU_ITEM_MULTIPLAYER = 424,
    MAIN_MENU_ITEM_NEW_GAME = 425,
    MAIN_MENU_ITEM_OPTIONS = 426,
    MAIN_MENU_ITEM_EXIT = 427,
};

// Creates the main menu and its sub-screens once (later calls do nothing)
// and pushes it on an empty menu stack; the intro plays when the play-intro
// flag is set. 1 when the menu's screen loaded.
int32_t CreateMainMenu();

class MainMenu
{
public:
    // Brings the front end up: the menu created, or put back in its rest
    // pose on a menu stack holding only it.
    static void Enter();
    // The rest pose at once; clears the play-intro flag.
    static void Reset();
    // Plays the intro from its start.
    static void StartIntro();
    // Plays the intro again (after a game).
    static void StartAnimation();
    // The aside transition (leaving 1) for item 423..427, or the return
    // transition (leaving 0) from item 423..427 or from no item (0).
    static void BeginTransition(uint32_t tick, int32_t item, int32_t leaving);
    // The aside pose at once, of item 423..427 or of none (-1); items
    // disabled.
    static void PlaceAside(int32_t item);
    // Moves the options item further aside while the credits run.
    static void SendOptionsToCredits(uint32_t tick);
    // Stops the menu's effects.
    static void StopEffects();

    // Whether the intro should play when the menu is next built.
    static void SetPlayIntro(int32_t on);
    static bool IsIntroPlaying();
    static bool IsLeaving();
    static bool IsReturning();
    static int32_t GetChosenItem();
    // The position a bone gave an item (0, 0, 0 when the bone is missing).
    static Z_Vector GetBonePosition(int32_t item);
    // The menu's frame step at a tick (the menu stack calls it; tests).
    static void Frame(uint32_t now);
    // Forgets the menu (tests build it again).
    static void Destroy();
};

// The title colours of the key-configuration and profile screens; index
// 0..4, any other gives transparent black.
Z_Color GetProfileColor(int32_t index);
