// The interface's side of the game's door, installed while one of these
// lives (then the door before it again): the script operations then reach
// the real camera, console, text lists, input, dialogue and music, which the
// tests read back.
#pragma once

#include "Interface/InterfaceFeedback.h"

class InterfaceDoor
{
public:
    InterfaceDoor() = default;
    InterfaceDoor(const InterfaceDoor&) = delete;
    InterfaceDoor& operator=(const InterfaceDoor&) = delete;

private:
    InterfaceFeedback m_Door;
    ScopedFeedback m_UseDoor{&m_Door};
};
