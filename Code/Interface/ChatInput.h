// The chat line the player typed into the chat entry panel, routed by its
// prefix ("/TEAM ", "/T ", "/MSG name ") or by the console's recipients
// choice to the chat senders of the command layer.
#pragma once

#include "z_standard/Z_String.h"

// Sends the line; an empty line does nothing. Every message is cut to the
// longest chat text a packet carries.
void ParseChatInput(const Z_String& line);
