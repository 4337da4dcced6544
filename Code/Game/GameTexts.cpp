/*
 * Holds the one definition of the handle that GameTexts.h declares.
 */
#include "Game/GameTexts.h"

Z_TextTableHandle gFrontEndText = nullptr;
