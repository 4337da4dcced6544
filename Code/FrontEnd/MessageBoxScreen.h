// The front end's message-box screen.
#pragma once

#include <cstdint>

// Creates the message-box screen.
int32_t CreateMessageBox();
