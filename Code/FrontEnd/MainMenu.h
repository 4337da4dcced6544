// The main menu's reset and its animation after a game, and what the menu
// screens call of it: the return transition, the aside pose and the credits'
// move.
#pragma once

#include <cstdint>

class MainMenu
{
public:
    static void Reset();
    static void StartAnimation();
    // Starts the aside (leaving 1) or return (leaving 0) transition for item
    // 423 to 427, or 0 for none.
    static void BeginTransition(uint32_t tick, int32_t item, int32_t leaving);
    // The aside pose of an item (423 to 427, -1 none) at once.
    static void PlaceAside(int32_t item);
    static void SendOptionsToCredits(uint32_t tick);
    // Whether the intro plays when the menu is built next.
    static void SetPlayIntro(int32_t on);
};
