// The game browser as the network calls it: the servers to ping and their
// answers.
#pragma once

#include "Z_Network/NetAddress.h"

class GameBrowser
{
public:
    // The next server address to ping; false when there is none.
    static bool NextPingAddress(NetAddress& address);
    // A server answered a ping after that many seconds.
    static void OnPingResult(const NetAddress& address, float seconds);
};
