/*
 * Defines the shared table handle, null until something assigns it.
 */
#include "Game/FrontEndText.h"

Z_TextTableHandle gFrontEndText = nullptr;
