// The exit screen: a list of parting lines, Quit and Back. Quit fades in
// the closing picture over half a second and then ends the program; Back
// returns to the main menu. Only the two buttons take input.
#pragma once

#include <cstdint>

// Creates the screen once; 1 when its file loaded.
int32_t CreateExitScreen();
void DestroyExitScreen();
