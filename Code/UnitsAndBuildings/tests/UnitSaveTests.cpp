/*
 * Round-trips the unit section of a save: units are set up, written to a temporary file, read back
 * as bytes and loaded from memory. One test fills in links, orders and state, empties the manager,
 * loads, and compares sync images and chosen fields with what was there before. The other patches
 * single fields of a good section and expects each load to fail with no units or orders left.
 * Units are found again by handle, because pointers taken before a load no longer apply after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "UnitTestSupport.h"
#include "UnitsAndBuildings/UnitSyncImage.h"
#include "z_standard/Z_File.h"

namespace {

class UnitSaveTest : public UnitFixture
{
protected:
    // The unit section as bytes.
    std::vector<uint8_t> SaveSection()
    {
        // The process id in the name keeps test processes running at the same time from
        // overwriting each other's file.
        const Z_String path(
            (::testing::TempDir() + "units_" + std::to_string(static_cast<long>(getpid())) + ".sav").c_str());
        Z_File out;
        EXPECT_TRUE(out.OpenWrite(path));
        EXPECT_EQ(UnitManager::SaveUnits(out), 1);
        EXPECT_TRUE(out.Close());
        // Z_LoadFile is offered at most 1 MiB (1048576 bytes), and its return value then becomes
        // the vector's length.
        std::vector<uint8_t> bytes(1u << 20);
        bytes.resize(Z_LoadFile(path, bytes.data(), static_cast<uint32_t>(bytes.size())));
        return bytes;
    }
    static int32_t LoadSection(const std::vector<uint8_t>& bytes)
    {
        // Reading from a memory block lets a test load bytes it has altered without writing
        // another file.
        Z_File in;
        if (!in.OpenBlock(bytes.data(), static_cast<uint32_t>(bytes.size())))
            return 0;
        return UnitManager::LoadUnits(in);
    }
    // Every unit's sync image and order count, by handle.
    static std::vector<std::vector<uint8_t>> Images()
    {
        std::vector<std::vector<uint8_t>> all;
        uint32_t cursor = 0;
        // One image is refilled for each unit, so its bytes are copied out before the next Fill.
        UnitSyncImage image;
        while (Unit* u = UnitManager::NextUnit(&cursor)) {
            image.Fill(*u);
            all.emplace_back(image.GetBytes(), image.GetBytes() + UNIT_SYNC_IMAGE_BYTES);
        }
        return all;
    }
};

TEST_F(UnitSaveTest, ASavedSectionRestoresEveryUnitUnderItsHandleWithItsLinks)
{
    Unit* horse = Make(KIND_WARHORSE, 0, 12.0f, 14.0f);
    Unit* rider = Make(3, 1, 12.0f, 14.0f);
    Unit* peasant = Make(5, 0, 30.0f, 31.0f);
    Unit* herdHorse = Make(KIND_HERD_HORSE, 0, 20.0f, 22.0f);
    // Killed before the save, so four units, not five, are expected after the load.
    Make(4, 2, 40.0f, 8.0f)->Kill();  // gone at the next turn
    UnitManager::Update(100);
    horse->m_pRider = rider;
    rider->m_pMount = horse;
    horse->m_Riding = rider->m_Riding = 1;
    rider->m_RideHeight = 1.25f;
    rider->m_Health = 37 << 16;
    // 33 is above 31, so a single 32-bit mask could not carry it through the save.
    rider->m_Techniques.Set(33);
    herdHorse->m_pHerdLeader = peasant;
    // The order of these two calls matters: after the load the peasant must be the list's head and
    // the herd horse its tail.
    rider->AddAttacker(peasant);
    rider->AddAttacker(herdHorse);
    peasant->m_SpecialAnimState = 38;
    peasant->m_SightHeld = peasant->m_SightCached = 1;  // in the sync image
    rider->m_BattleGearActive = rider->m_GearAwaitingTarget = 1;
    peasant->SetRice(4000);
    UnitManager::UnfileUnit(peasant);  // a job change moves the peasant to its job's record
    peasant->m_JobCategory = 5;
    UnitManager::FileUnit(peasant);
    Order move;
    move.m_Kind = ORDER_MOVE;
    move.m_Priority = 2;
    ASSERT_EQ(peasant->AddOrder(move), 1);
    // A command still waiting for the peasant's walking group.
    Order waiting;
    waiting.m_Kind = ORDER_REPAIR;
    waiting.SetInt(20, 17);
    peasant->m_PendingOrder = waiting;
    peasant->m_HasPendingOrder = 1;
    // Taken before Reset, while the unit pointers above are still usable.
    const std::vector<std::vector<uint8_t>> before = Images();
    const uint16_t handles[4] = {horse->GetHandle(), rider->GetHandle(), peasant->GetHandle(), herdHorse->GetHandle()};

    const std::vector<uint8_t> bytes = SaveSection();
    ASSERT_GT(bytes.size(), 8u);
    // Empties the manager, so whatever is found afterwards came from the section.
    UnitManager::Reset();
    ASSERT_EQ(LoadSection(bytes), 1);
    ASSERT_EQ(UnitManager::GetUnitCount(), 4u);
    // Compares the order of the units as well as their bytes.
    EXPECT_EQ(Images(), before);
    Unit* h = UnitManager::GetUnit(HandleToIndex(handles[0]));
    Unit* r = UnitManager::GetUnit(HandleToIndex(handles[1]));
    Unit* p = UnitManager::GetUnit(HandleToIndex(handles[2]));
    EXPECT_EQ(h->GetHandle(), handles[0]);
    EXPECT_EQ(r->GetHandle(), handles[1]);
    EXPECT_EQ(h->m_pRider, r);
    EXPECT_EQ(UnitManager::GetUnit(HandleToIndex(handles[3]))->m_pHerdLeader, p);
    EXPECT_EQ(p->m_pHerdLeader, nullptr);
    ASSERT_EQ(r->GetAttackerCount(), 2);
    EXPECT_EQ(r->m_Attackers.GetHead()->Data(), p);
    EXPECT_EQ(r->m_Attackers.GetTail()->Data(), UnitManager::GetUnit(HandleToIndex(handles[3])));
    EXPECT_EQ(p->m_SpecialAnimState, 38);
    EXPECT_EQ(r->m_BattleGearActive, 1);
    EXPECT_EQ(r->m_GearAwaitingTarget, 1);
    EXPECT_EQ(r->m_pMount, h);
    EXPECT_FLOAT_EQ(r->m_RideHeight, 1.25f);
    EXPECT_TRUE(r->m_Techniques.IsSet(33));
    EXPECT_EQ(p->GetCurrentOrderKind(), ORDER_MOVE);
    ASSERT_EQ(p->HasPendingOrder(), 1);
    EXPECT_EQ(p->GetPendingOrder().m_Kind, ORDER_REPAIR);
    EXPECT_EQ(p->GetPendingOrder().GetInt(20), 17);
    EXPECT_EQ(p->GetRice(), 4000u);
    EXPECT_EQ(UnitManager::GetJobCount(0, 5), 1u);
    EXPECT_EQ(UnitManager::GetPlayerUnitCount(1), 1u);
    // Restored units step on as before.
    UnitManager::Update(200);
    EXPECT_EQ(UnitManager::GetUnitCount(), 4u);
}

TEST_F(UnitSaveTest, ABadSectionIsRefusedAndLeavesNoUnits)
{
    Make(3, 0);
    const uint16_t second = Make(3, 1)->GetHandle();
    const std::vector<uint8_t> good = SaveSection();
    // The second unit's record: its handle, then the record version.
    size_t secondAt = 0;
    // Starts at 10, past the 8-byte section header and the first unit's 2-byte handle, so the
    // first record cannot match. The bound i + 6 keeps both copies inside the buffer, and 0 can
    // stand for "not found".
    for (size_t i = 10; secondAt == 0 && i + 6 <= good.size(); ++i) {
        uint16_t h;
        uint32_t v;
        std::memcpy(&h, good.data() + i, 2);
        std::memcpy(&v, good.data() + i + 2, 4);
        if (h == second && v == static_cast<uint32_t>(UNIT_SAVE_VERSION))
            secondAt = i;
    }
    ASSERT_NE(secondAt, 0u);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)});
    std::vector<uint8_t> version = good;
    version[0] = 99;
    cases.push_back({"section version", version});
    std::vector<uint8_t> count = good;
    // Far more units than the two records that follow the header.
    const uint32_t many = 2001;
    std::memcpy(count.data() + 4, &many, 4);
    cases.push_back({"count", count});
    std::vector<uint8_t> kind = good;
    const int32_t badKind = 500;
    // Offset 14: 8 bytes of header, 2 of handle, 4 of record version.
    std::memcpy(kind.data() + 8 + 2 + 4, &badKind, 4);  // the first unit's kind
    cases.push_back({"kind", kind});
    std::vector<uint8_t> older = good;
    const uint32_t olderVersion = 102;
    std::memcpy(older.data() + 8 + 2, &olderVersion, 4);  // the first unit's record version
    cases.push_back({"older record version", older});
    std::vector<uint8_t> twice = good;
    // Copies the first record's handle over the second's.
    std::memcpy(twice.data() + secondAt, twice.data() + 8, 2);  // both in one slot
    cases.push_back({"slot taken twice", twice});
    for (const Case& c : cases) {
        // Nothing resets the manager between cases. The two units made above are still live at the
        // first one, so a refused load must drop existing units too.
        EXPECT_EQ(LoadSection(c.bytes), 0) << c.what;
        EXPECT_EQ(UnitManager::GetUnitCount(), 0u) << c.what;
        EXPECT_EQ(OrderManager::GetUsedCount(), 0u) << c.what;
    }
    // The unaltered section still loads after all the refusals, so they left nothing behind that
    // blocks it.
    EXPECT_EQ(LoadSection(good), 1);
    EXPECT_EQ(UnitManager::GetUnitCount(), 2u);
}

}  // namespace
