// The decal manager: its lifecycle and detail percent.
#pragma once

#include <cstdint>

class DecalManager
{
public:
    static int32_t Init();
    static void Shutdown();
    // The detail percent (game options).
    static void SetDetail(uint32_t percent);
    static uint32_t GetDetail();
    // The decals' fade step.
    static void Update(uint32_t now);
    // Level end: back to empty.
    static void Reset();
    // A decal of the Decals row on the ground at (x, y).
    static void SpawnDecalAt(int32_t kind, float x, float y);
};
