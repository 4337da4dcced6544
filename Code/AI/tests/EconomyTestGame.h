// A small game for the economy planner's tests: two clan-0 players (0 the
// computer player under test at (16, 40), 1 its enemy at (64, 40)) on a
// flat 80 by 80 farm with three rice paddies at x 30 (y 30, 40, 50) and a
// pond's water point at (4, 76); the unit, building and object pools; and
// game data with a small tech tree:
//
//   kind 20 (base, 10 rice 5 water 1 point) <- 21 (20/10) <- 22 (30/15,
//   needs 20 and 21) <- 23 (40/20, needs 21 and 22) <- 24 (50/25, needs 22
//   and 23); kinds 30..35 carry rank bases and categories; 25 and 26 need each other and 27 needs itself; building 28
//   turns unit 10 into 11 and 11 into 10. 22 trains peasant 5 -> unit 8, 23 trains 5 -> 8 as well, 24 trains 8 -> 9.
//   Entries: 8 plain of kind 8, 9 plain of kind 9, 10 kind 9 with gear 5 (type 0, fitted at building 4).
//
// The owner is a FakeOwner: an idle-unit list the test fills and profile
// traits it sets.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "AI/EconomyManager.h"
#include "AI/EconomyOwner.h"

class Building;
class Unit;

class FakeOwner : public EconomyOwner
{
public:
    void RebuildUnitLists() override {}
    uint32_t GetIdleUnitCount() const override { return static_cast<uint32_t>(idle.size()); }
    Unit* GetIdleUnit(uint32_t i) const override { return i < idle.size() ? idle[i] : nullptr; }
    void RemoveIdleUnit(Unit* unit) override;
    Unit* FindNearestIdleUnitOfKind(int32_t kind, const Z_Vector& point) override;
    Unit* FindIdleUnitForEntry(int32_t entry) override;
    int32_t IsEnemyNear(int32_t region) override { return region == enemyRegion ? 1 : 0; }
    int32_t IsPathDangerous(const Z_Vector&, const Z_Vector&, int32_t, float) override { return 0; }
    int32_t HasLargeArmy() override { return largeArmy; }
    uint32_t GetLaunchCount() const override { return 0; }
    float GetAggressiveness() const override { return aggressiveness; }
    float GetBattleGearUsage() const override { return gearUsage; }
    void CountStatistic(int32_t) override {}
    // The pending entries of a gathering war party, when the test gives one.
    int32_t GetGatheringPartyEntries(int32_t* entries, int32_t capacity) override
    {
        if (!gatheringParty)
            return -1;
        int32_t n = 0;
        for (int32_t e : gathering)
            if (n < capacity)
                entries[n++] = e;
        return n;
    }

    std::vector<Unit*> idle;
    bool gatheringParty = false;
    std::vector<int32_t> gathering;
    float aggressiveness = 50.0f;
    float gearUsage = 50.0f;
    int32_t largeArmy = 0;
    int32_t enemyRegion = -2;
};

class EconomyTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Tables a test replaces or adds to the fixture's own.
    virtual std::map<std::string, std::string> ExtraTables() const { return {}; }
    // The text of the one model every kind is drawn with (it stands still).
    virtual std::string ModelText() const;
    // A complete building (mode 1) or a construction site (mode 0).
    Building* Place(int32_t kind, int32_t player, float x, float y, int32_t mode);
    Unit* Spawn(int32_t kind, int32_t player, float x, float y);
    void SetStock(int32_t player, uint32_t rice, uint32_t water);
    // Files the peasant under the task (the unit manager's task lists).
    static void SetTask(Unit* peasant, int32_t task);
    // The kind of the place-building order on the unit's stack; -1 none.
    static int32_t PlacedKind(const Unit* unit);
    // Sets every paddy's rice growth (0..1).
    static void SetPaddyGrowth(float share);

    // A few unit turns: new units take their idle states.
    void Settle();

    std::string m_ModelFolder;
    uint32_t m_Now = 1000;
    FakeOwner m_Owner;
    EconomyManager m_Economy;
};
