// The seeds of the command-buffer fuzz target, written with the command
// buffer's own builders for the objects of the running command skirmish
// (HeadlessCommandSkirmish.h): the builders write only while a game is in
// its in-game command mode. A seed is the sender byte (bit 0: player 0 or
// 1), then the records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CommandBufferSeed
{
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<CommandBufferSeed> MakeCommandBufferSeeds();
