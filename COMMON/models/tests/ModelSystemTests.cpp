// The model system's caches: entries by file name without folder, kept in
// name order, retried after a failed load, kept or freed by the release
// policy, and the same resource whether read whole or streamed.
#include "Tools/ModelWriter/ModelFiles.h"
#include "models/ModelSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// An auxiliary file of n positions, each moved by one of two bones.
std::vector<uint8_t> AuxBytes(uint32_t n)
{
    AuxDesc d;
    for (uint32_t i = 0; i < n; ++i) {
        d.bindings.push_back({i, 1});
        // Bones alternate by position: n = 3 gives bones 0, 1, 0, so odd indexes belong to bone 1,
        // which the streaming test relies on.
        d.influences.push_back({i % 2, 1.0f});
    }
    d.pivots = {Z_Vector(0, 0, 0), Z_Vector(0, 0, 1)};
    return WriteAux(d);
}

// Gives each test a new system over its own scratch folder, so caches start empty and use counts
// start from nothing. Init gets policy 0, which the release test needs as its starting point.
class ModelSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/ot_modelsys_XXXXXX";
        folder = mkdtemp(pattern);
        ASSERT_EQ(system.Init(&a, &b, Z_String(folder.c_str()), 0), 1);
    }
    void TearDown() override
    {
        system.Shutdown();
        // With an error code remove_all reports a failure instead of throwing, so cleanup can't
        // fail a test.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    Z_String Path(const std::string& name) const { return Z_String((folder + "/" + name).c_str()); }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(WriteBytesToFile(bytes, folder + "/" + name));
    }

    std::string folder;
    Z_Random a, b;
    ModelSystem system;
};

TEST_F(ModelSystemTest, InitNeedsBothStreams)
{
    ModelSystem s;
    EXPECT_EQ(s.Init(&a, nullptr, Z_String("Models"), 0), 0);
    EXPECT_FALSE(s.IsInitialised());
    EXPECT_EQ(s.GetDescriptors(), nullptr);
    // Starts at 5 so that the -1 below proves the refused draw wrote its result.
    int32_t out = 5;
    EXPECT_EQ(s.DrawEntry(4, out, false), 0);
    EXPECT_EQ(out, -1);

    // Copied before the draw: the copy predicts the value while b itself has not advanced. The
    // true flag selects the second stream, so the count of a stays 0.
    Z_Random expected(b);
    EXPECT_EQ(system.DrawEntry(7, out, true), 1);
    EXPECT_EQ(static_cast<uint32_t>(out), expected.NextMod(7));
    EXPECT_EQ(a.m_Count, 0);
}

TEST_F(ModelSystemTest, EntriesAreKeptInNameOrderAndFoundByFileName)
{
    ModelAuxDataManager& aux = *system.GetAuxData();
    // Out of order on purpose: c and a go in at the front, x at the end, p and e between two
    // entries.
    const char* names[] = {"m.aux", "c.aux", "x.aux", "a.aux", "p.aux", "e.aux"};
    for (const char* n : names) {
        Write(n, AuxBytes(3));
        ASSERT_NE(aux.Acquire(Path(n)), nullptr) << n;
    }
    ASSERT_EQ(aux.GetCount(), 6u);
    for (uint32_t i = 1; i < aux.GetCount(); ++i)
        EXPECT_LT(aux.GetName(i - 1).Compare(aux.GetName(i)), 0);
    for (const char* n : names) {
        ModelAuxData* found = aux.Find(Z_String("other\\folder\\") + Z_String(n));
        ASSERT_NE(found, nullptr) << n;
        EXPECT_EQ(aux.Acquire(Path(n)), found) << "acquired again: the same entry";
    }
    // One missing name sorts between a.aux and c.aux, the other after the last entry.
    EXPECT_EQ(aux.Find(Z_String("b.aux")), nullptr);
    EXPECT_EQ(aux.Find(Z_String("zz.aux")), nullptr);
    // One use from each loop's Acquire; Find adds none.
    EXPECT_EQ(aux.GetUseCount(Z_String("x.aux")), 2u);
}

TEST_F(ModelSystemTest, MissingFilesLeaveNoEntryAndAreTriedAgain)
{
    ModelAuxDataManager& aux = *system.GetAuxData();
    EXPECT_EQ(aux.Acquire(Path("late.aux")), nullptr);
    EXPECT_EQ(aux.GetCount(), 0u);
    Write("late.aux", AuxBytes(2));
    ModelAuxData* d = aux.Acquire(Path("late.aux"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->positionCount, 2u);

    Write("bad.aux", std::vector<uint8_t>{1, 0, 0});
    EXPECT_EQ(aux.Acquire(Path("bad.aux")), nullptr) << "a damaged file is not cached";
    EXPECT_EQ(aux.GetCount(), 1u);
}

TEST_F(ModelSystemTest, ReleasePolicyKeepsOrFreesUnusedEntries)
{
    ModelAuxDataManager& aux = *system.GetAuxData();
    Write("one.aux", AuxBytes(2));
    Write("two.aux", AuxBytes(2));
    ModelAuxData* one = aux.Acquire(Path("one.aux"));
    ModelAuxData* two = aux.Acquire(Path("two.aux"));
    // A second use of two.aux, so it takes two releases to free it.
    aux.Acquire(Path("two.aux"));
    aux.Release(one);
    EXPECT_EQ(aux.Find(Z_String("one.aux")), one) << "policy 0 keeps a resource nobody uses";

    // Changing the policy also sweeps entries already at zero uses: one.aux goes, while two.aux
    // stays with its two.
    aux.SetFreeOnZero(1);
    EXPECT_EQ(aux.Find(Z_String("one.aux")), nullptr) << "freed at once";
    aux.Release(two);
    EXPECT_EQ(aux.Find(Z_String("two.aux")), two);
    aux.Release(two);
    EXPECT_EQ(aux.Find(Z_String("two.aux")), nullptr) << "freed with its last user";
    EXPECT_EQ(aux.GetCount(), 0u);
}

TEST_F(ModelSystemTest, AFileLargerThanTheScratchBufferIsStreamed)
{
    const std::vector<uint8_t> big = AuxBytes(1200);
    // Guards the premise: if the scratch buffer grew past this file, the test would no longer
    // exercise streaming.
    ASSERT_GT(big.size(), ModelAuxDataManager::kScratchBytes);
    Write("big.aux", big);
    ModelAuxData* d = system.GetAuxData()->Acquire(Path("big.aux"));
    ASSERT_NE(d, nullptr);
    // The same bytes parsed from memory serve as the reference for the streamed copy.
    ModelAuxData fromMemory;
    ASSERT_EQ(fromMemory.LoadFromMemory(big.data(), static_cast<uint32_t>(big.size())), 1);
    EXPECT_EQ(d->positionCount, fromMemory.positionCount);
    EXPECT_EQ(d->influenceCount, fromMemory.influenceCount);
    // The last influence, with an odd index and so bone 1, shows that the data was read through to
    // its tail.
    EXPECT_EQ(d->influences[1199].bone, 1u);
}

}  // namespace
