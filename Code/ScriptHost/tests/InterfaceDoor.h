// The interface's side of the game's door, installed while one of these
// lives: the script operations then reach the real camera, console, text
// lists, input, dialogue and music, which the tests read back.
#pragma once

#include "Interface/InterfaceFeedback.h"

class InterfaceDoor
{
public:
    InterfaceDoor() { InstallFeedback(&m_Door); }
    ~InterfaceDoor() { InstallFeedback(nullptr); }
    InterfaceDoor(const InterfaceDoor&) = delete;
    InterfaceDoor& operator=(const InterfaceDoor&) = delete;

private:
    InterfaceFeedback m_Door;
};
