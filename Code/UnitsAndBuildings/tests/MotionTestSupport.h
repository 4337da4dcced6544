// Shared set-up of the motion and steering tests: game data with a walker,
// a peasant and a horse kind, a walker model whose walk (28), wounded walk
// (29), run (20) and load (64) states carry root motion along +y, and small
// levels loaded into the game's level with their path generators, path
// pools and proximity indices.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "z_standard/Z_Vector.h"

constexpr int32_t kWalkerKind = 3;
constexpr int32_t kPeasantKind = 5;
constexpr int32_t kHorseKind = 79;
// Root speeds of the walker model (units per second).
constexpr float kWalkRootSpeed = 2.0f;
constexpr float kRunRootSpeed = 6.0f;

// 64 x 64 cells (128 x 128 world units), flat, one terrain type whose
// factor is 0.9.
extern const char* const kFlatLevel;
// As flat, with a wall across y 60..68 that has one gap at x 100.
extern const char* const kWallLevel;
// 128 x 128 cells (256 x 256 world units), flat, with a wall across
// y 124..132 that has one gap at x 200.
extern const char* const kWideWallLevel;
// As flat, with a 30-degree ramp rising along x from 60 to 100 and a pond
// near (20, 110).
extern const char* const kRampLevel;

class MotionFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Loads the level text and starts pathing and the indices; false on
    // failure (the error is reported).
    bool StartLevel(const char* text);
    static Unit* MakeUnit(int32_t kind, float x, float y, int32_t owner = 0);
    static Unit* MakeWalker(float x, float y) { return MakeUnit(kWalkerKind, x, y); }
    // Turns the unit at once to face the ground direction.
    static void Face(Unit* u, const Z_Vector& d) { u->FacePoint(u->m_Position.x + d.x, u->m_Position.y + d.y, 0); }
    // A move to a point: priority 1, no target, stop distance 0.5.
    static Order MoveOrder(float x, float y);

    // Table text that a derived fixture adds to the game data before SetUp
    // compiles it (appended to the table's own source).
    std::map<std::string, std::string> m_ExtraData;

private:
    bool m_LevelStarted = false;
};
