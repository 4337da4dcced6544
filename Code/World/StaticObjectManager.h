// The static-object manager: its object detail.
#pragma once

#include <cstdint>

class StaticObjectManager
{
public:
    // The object detail value that the game options hand it.
    static void SetObjectDetail(int32_t value);
    static int32_t GetObjectDetail();
};
