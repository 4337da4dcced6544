// A fixture of unit kinds that share one model whose animation states 0..72
// all exist: a melee soldier, an archer, a peasant, a herder (herd size 3),
// horses and a mounted kind without a model. The attack (0, 2), tower climb
// (13), weapon-away (16, 19), sacrifice (21), consume (23), fall (27) and
// water states (66, 69, 71) play once in 0.3 s; the others loop. Buildings start empty.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "support/TestEffects.h"

constexpr int32_t kActorSoldier = 3, kActorArcher = 4, kActorPeasant = 5, kActorHerder = 6, kActorMounted = 55;
// A support unit, which keeps out of fights.
constexpr int32_t kActorSupport = 8;

class ActorUnitFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // A fixture of its own adds rows to the table sources (appended lines).
    virtual void AddSources(std::map<std::string, std::string>& sources) { (void)sources; }

    // The folder the fixture's models are written to (one per process).
    static std::string ModelFolder();
    static Unit* Spawn(int32_t kind, float x, float y, int32_t owner = 0);
    // Requests the state and checks that the unit plays it.
    static void Play(Unit* u, int32_t state);
    static Order Make(int32_t kind, int32_t priority = 1);
    // A complete building of the kind for player 0 at the point.
    static Building* Place(int32_t kind, float x, float y);
    // Runs the current order's step at the time.
    static void Step(Unit* u, uint32_t now);

private:
    std::unique_ptr<TestEffects> m_Effects;
};
