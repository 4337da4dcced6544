/*
 * Checks the base object on its own: how its packed word moves between free and active, how
 * handles taken from that word find or miss a pool slot, and what Save and Load exchange with a
 * file. An object starts out free, so the tests call SetHandle and then Activate before they
 * expect a live handle or global id. The file tests get a temporary directory each. The view test
 * installs a shared box test and takes it out again at its end.
 */
#include "World/GameObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "World/SightedObject.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Frustum.h"

namespace {

TEST(GameObjectTest, ConstructionAndRelease)
{
    GameObject o;
    EXPECT_EQ(o.m_ObjectWord, 0xFFFFFFFFu);
    EXPECT_EQ(o.m_Version, 100u);
    EXPECT_EQ(o.m_GridCell, -1);
    EXPECT_EQ(o.m_pGridNext, nullptr);
    EXPECT_EQ(o.IsInProximityIndex(), 0);
    EXPECT_EQ(o.m_Orientation.w, 1.0f);
    EXPECT_EQ(o.IsHiddenFrom(0), 1);
    EXPECT_EQ(o.IsDead(), 0);
    EXPECT_EQ(o.IsAlliedWith(2), 0);

    o.SetHandle(12, OBJECT_CLASS_WORLD_OBJECT);
    // The handle fills the upper 16 bits, 0x8000 is the free flag and the low bits hold the class,
    // here 2.
    EXPECT_EQ(o.m_ObjectWord, (12u << 16) | 0x8000u | 2u);
    EXPECT_NE(o.IsFree(), 0u);
    o.Activate();
    EXPECT_EQ(o.IsFree(), 0u);
    // Activate adds 0x4000 to the handle, so index 12 becomes 0x400C. The top two bits count the
    // uses of the slot; the lower 14 are the index.
    EXPECT_EQ(o.GetHandle(), 0x400C);
    o.m_Position.Set(1, 2, 3);
    o.m_Velocity.Set(4, 5, 6);
    o.m_FootprintHalfExtents.Set(1, 1, 0);
    o.m_Orientation.Set(0, 1, 0, 0);
    // Set by hand with no grid or index behind them, to show that releasing puts both back to
    // their "not filed" values.
    o.m_GridCell = 7;
    o.m_ProximitySlot = 4;

    // Releasing in place keeps the placement; only the free flag changes in
    // the object word.
    o.ReleaseInPlace();
    EXPECT_EQ(o.m_ObjectWord, (0x400Cu << 16) | 0x8000u | 2u);
    EXPECT_EQ(o.m_Position, Z_Vector(1, 2, 3));
    EXPECT_EQ(o.m_GridCell, -1);
    EXPECT_EQ(o.m_ProximitySlot, 0xFFFFu);

    // The second use steps the handle to 0x800C. Release, unlike ReleaseInPlace, also clears the
    // placement.
    o.Activate();
    o.m_Position.Set(1, 2, 3);
    o.Release();
    EXPECT_EQ(o.m_ObjectWord, (0x800Cu << 16) | 0x8000u | 2u);
    EXPECT_EQ(o.m_Position, Z_Vector());
    EXPECT_EQ(o.m_Velocity, Z_Vector());
    EXPECT_EQ(o.m_FootprintHalfExtents, Z_Vector());
    EXPECT_EQ(o.m_Orientation.w, 1.0f);
    EXPECT_EQ(o.m_Orientation.x, 0.0f);
}

TEST(GameObjectTest, HandleGenerationsWrapAfterFourUses)
{
    GameObject o;
    o.SetHandle(5, OBJECT_CLASS_UNIT);
    std::vector<uint16_t> handles;
    for (int i = 0; i < 4; ++i) {
        o.Activate();
        handles.push_back(o.GetHandle());
        o.Release();
    }
    // The two generation bits overflow out of the 16-bit handle: 0xC005 + 0x4000 leaves 0x0005. A
    // fifth use would hand out 0x4005 again, so an old handle is told apart only within four uses.
    EXPECT_EQ(handles, (std::vector<uint16_t>{0x4005, 0x8005, 0xC005, 0x0005}));
    EXPECT_EQ(NextHandleGeneration(0xC005), 0x0005);
    EXPECT_EQ(HandleToIndex(0xC005), 5u);
}

TEST(GameObjectTest, LookUpRule)
{
    GameObject pool[4];
    for (uint32_t i = 0; i < 4; ++i)
        pool[i].SetHandle(i, OBJECT_CLASS_WORLD_OBJECT);
    auto at = [&](uint32_t i) { return &pool[i]; };
    auto freeIsUnusable = [](const GameObject* o) { return o->IsFree() != 0; };
    // The bound of 4 is the pool size; the two lambdas tell the lookup how to reach a slot and
    // when to reject it.
    auto find = [&](uint16_t h, int32_t stale) { return LookUpHandle<GameObject>(h, stale, 4, at, freeIsUnusable); };

    EXPECT_EQ(find(NO_HANDLE, 0), nullptr);
    EXPECT_EQ(find(NO_HANDLE, 1), nullptr);
    pool[2].Activate();
    const uint16_t first = pool[2].GetHandle();
    EXPECT_EQ(find(first, 0), &pool[2]);
    pool[2].Release();
    // Release leaves the handle at 0x4002, so it still matches the slot; the free test is what
    // refuses it.
    EXPECT_EQ(find(first, 1), nullptr);  // unusable while free
    pool[2].Activate();
    EXPECT_EQ(find(first, 0), nullptr);   // the slot was reused
    // A nonzero second argument skips the generation check: the slot now holds 0x8002, yet 0x4002
    // still finds it.
    EXPECT_EQ(find(first, 1), &pool[2]);  // the saved-game readers' form
    EXPECT_EQ(find(4, 1), nullptr);       // past the bound
}

TEST(GameObjectTest, GlobalIds)
{
    struct Case {
        uint32_t classId;
        uint32_t index;
        uint16_t id;
    };
    // An id is a base for the class plus the index, as in 2000 + 3 = 2003 for the building. Effect
    // 399 ends at 6899, right before projectile 0 at 6900. The last two classes have no id range
    // and give 0xFFFF even when active.
    const Case cases[] = {
        {OBJECT_CLASS_UNIT, 1999, 1999},      {OBJECT_CLASS_BUILDING, 3, 2003},
        {OBJECT_CLASS_WORLD_OBJECT, 0, 2500}, {OBJECT_CLASS_EFFECT, 399, 6899},
        {OBJECT_CLASS_PROJECTILE, 0, 6900},   {OBJECT_CLASS_DECAL, 299, 8199},
        {OBJECT_CLASS_STATIC_OBJECT, 1, 0xFFFF}, {OBJECT_CLASS_VISUAL_OBJECT, 1, 0xFFFF},
    };
    for (const Case& c : cases) {
        GameObject o;
        o.SetHandle(c.index, c.classId);
        EXPECT_EQ(o.GetGlobalId(), 0xFFFF) << "a free object has no id";
        o.Activate();
        EXPECT_EQ(o.GetGlobalId(), c.id) << c.classId << " " << c.index;
    }
}

TEST(SightedObjectTest, SightRadiusInFogCells)
{
    // The pairs fit half the radius rounded up, and at least 1: 9 gives 4.5 and so 5, 10 gives 5,
    // and 0 still gives 1. Only ClearSight brings the count to 0.
    const std::pair<float, int32_t> cases[] = {{0.5f, 1}, {9.0f, 5}, {10.0f, 5}, {0.0f, 1}, {31.0f, 16}};
    SightedObject s;
    EXPECT_EQ(s.GetSightScale(), 1.0f);
    for (const auto& [radius, cells] : cases) {
        s.SetSightRadius(radius);
        EXPECT_EQ(s.m_SightRadius, radius);
        EXPECT_EQ(s.m_SightCells, cells) << radius;
    }
    s.ClearSight();
    EXPECT_EQ(s.m_SightCells, 0);
    EXPECT_EQ(s.m_SightRadius, 0.0f);

    s.m_Position.Set(3, 4, 5);
    s.SnapshotSightPosition();
    EXPECT_EQ(s.m_SightPosition, Z_Vector(3, 4, 5));
    // While this is set, a snapshot keeps the old sight position, so the move to (7, 7, 7) must
    // not show.
    s.m_SightHeld = 1;
    s.m_Position.Set(7, 7, 7);
    s.SnapshotSightPosition();
    EXPECT_EQ(s.m_SightPosition, Z_Vector(3, 4, 5));
}

class GameObjectFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "gameobjectXXXXXX";
        // mkdtemp overwrites the six X characters in place, so it needs the string's own writable
        // buffer.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Dir = pattern;
        m_Path = m_Dir + "/object.bin";
    }
    void TearDown() override
    {
        // The file goes first, since rmdir removes only an empty directory.
        std::remove(m_Path.c_str());
        rmdir(m_Dir.c_str());
    }
    void WriteBytes(const std::vector<uint8_t>& bytes)
    {
        FILE* f = std::fopen(m_Path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::vector<uint8_t> ReadBytes()
    {
        std::vector<uint8_t> bytes;
        FILE* f = std::fopen(m_Path.c_str(), "rb");
        // An int, so that the byte 0xFF stays distinct from EOF.
        int c;
        while (f && (c = std::fgetc(f)) != EOF)
            bytes.push_back(static_cast<uint8_t>(c));
        if (f)
            std::fclose(f);
        return bytes;
    }
    // Returns -1 when the file can't be opened, so that a test expecting Load's 0 can't pass on a
    // missing file.
    int32_t LoadInto(GameObject& o)
    {
        Z_File file;
        if (!file.OpenRead(Z_String(m_Path.c_str())))
            return -1;
        return o.Load(file);
    }
    std::string m_Dir, m_Path;
};

TEST_F(GameObjectFileTest, SaveAndLoadRoundTrip)
{
    GameObject a;
    a.m_Orientation.Set(0.5f, 0.5f, 0.5f, 0.5f);
    a.m_Position.Set(10, 20, 3);
    a.m_Velocity.Set(-1, 0.25f, 0);
    a.m_BoxHalfExtents.Set(1, 2, 3);
    a.m_FootprintHalfExtents.Set(0.5f, 0.75f, 0);
    {
        Z_File file;
        ASSERT_TRUE(file.OpenWrite(Z_String(m_Path.c_str())));
        ASSERT_EQ(a.Save(file), 1);
        file.Close();
    }
    const std::vector<uint8_t> bytes = ReadBytes();
    // A 4-byte version, then 16 floats: four for the orientation and three for each of the four
    // vectors, 68 bytes in all.
    ASSERT_EQ(bytes.size(), 4u + 16u * 4u);
    uint32_t version;
    std::memcpy(&version, bytes.data(), 4);
    EXPECT_EQ(version, 100u);

    GameObject b;
    ASSERT_EQ(LoadInto(b), 1);
    EXPECT_EQ(b.m_Orientation.x, 0.5f);
    EXPECT_EQ(b.m_Position, a.m_Position);
    EXPECT_EQ(b.m_Velocity, a.m_Velocity);
    EXPECT_EQ(b.m_BoxHalfExtents, a.m_BoxHalfExtents);
    EXPECT_EQ(b.m_FootprintHalfExtents, a.m_FootprintHalfExtents);

    // A record cut short, another version, or a value that is no number is
    // refused and leaves the object as it was.
    std::vector<uint8_t> shortRecord(bytes.begin(), bytes.end() - 1);
    std::vector<uint8_t> otherVersion = bytes;
    otherVersion[0] = 101;
    std::vector<uint8_t> notANumber = bytes;
    const float nan = std::nanf("");
    // Byte 20 is the fifth float after the version word.
    std::memcpy(&notANumber[4 + 4 * 4], &nan, 4);
    for (const auto& bad : {shortRecord, otherVersion, notANumber}) {
        WriteBytes(bad);
        GameObject c;
        // A marker value that is in none of the records, so a partly applied load would show.
        c.m_Position.Set(9, 9, 9);
        EXPECT_EQ(LoadInto(c), 0);
        EXPECT_EQ(c.m_Position, Z_Vector(9, 9, 9));
    }
}

int32_t sBoxTestCalls = 0;
// Says yes only if the viewport, centre and half extents all arrive as the test set them, so a 1
// from IsInView also proves that they were passed through.
int32_t CountingBoxTest(const Z_Vector& centre, const Z_Vector& halfExtents, const Z_Frustum&, uint32_t w, uint32_t h)
{
    ++sBoxTestCalls;
    return (w == 640 && h == 480 && centre.x > 0.0f && halfExtents.z == 2.0f) ? 1 : 0;
}

TEST(GameObjectTest, ViewTestUsesTheInstalledBoxTestAndViewport)
{
    GameObject o;
    o.m_Position.Set(1, 0, 0);
    o.m_BoxHalfExtents.Set(1, 1, 2);
    SetBoxOnScreenTest(CountingBoxTest);
    UpdateViewFrustum(640, 480);
    EXPECT_EQ(o.IsInView(), 1);
    // Only the sign of x changes, so the 0 comes from the box test. The count of 2 shows one call
    // for each query.
    o.m_Position.Set(-1, 0, 0);
    EXPECT_EQ(o.IsInView(), 0);
    EXPECT_EQ(sBoxTestCalls, 2);
    SetBoxOnScreenTest(nullptr);
}

}  // namespace
