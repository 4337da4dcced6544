/*
 * Sends clipboard text to SDL while its video subsystem is up and otherwise to a string with a
 * flag, so an empty text that was set still counts as text. The two stores do not share contents.
 */
#include "Platform/PlatClipboard.h"

#include <SDL.h>

namespace {

std::string sLocalText;
bool sLocalHasText = false;

}  // namespace

bool PlatSetClipboardText(const std::string& utf8)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        sLocalText = utf8;
        sLocalHasText = true;
        return true;
    }
    return SDL_SetClipboardText(utf8.c_str()) == 0;
}

bool PlatGetClipboardText(std::string& utf8)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (!sLocalHasText)
            return false;
        utf8 = sLocalText;
        return true;
    }
    if (!SDL_HasClipboardText())
        return false;
    char* text = SDL_GetClipboardText();
    if (text == nullptr)
        return false;
    utf8 = text;
    SDL_free(text);
    return true;
}
