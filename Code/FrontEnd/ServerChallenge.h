// The answer to a matchmaking challenge: the challenge bytes run through a
// keyed byte-stream cipher (the key schedule over the game key), then encoded
// in Base64 with the standard alphabet, the last group padded with zero bytes
// and no '=' (six bytes give eight characters). The list server asks it of
// list clients and of reporting hosts; both sides compute it the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class ServerChallenge
{
public:
    // The answer to the challenge keyed with the whole key; an empty key gives
    // an empty answer.
    static std::string Answer(std::string_view challenge, std::string_view key);
    // Six characters of the challenge alphabet drawn from the system's random
    // source (the list server's challenges).
    static std::string Make();
};
