#include "z_standard/Z_BitArray.h"

#include "z_standard/Z_File.h"
#include "z_standard/Z_String.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
class BitArrayFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/bitarrayXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + m_Dir + "'").c_str()); }

    // Saves the array to a file and returns the file's bytes.
    std::vector<uint8_t> SaveBytes(const Z_BitArray& bits)
    {
        const Z_String path((m_Dir + "/bits.bin").c_str());
        Z_File file;
        EXPECT_TRUE(file.OpenWrite(path));
        EXPECT_TRUE(bits.Save(file));
        file.Close();
        std::vector<uint8_t> bytes(4096);
        const uint32_t size = Z_LoadFile(path, bytes.data(), uint32_t(bytes.size()));
        bytes.resize(size);
        return bytes;
    }

    std::string m_Dir;
};

bool LoadBytes(Z_BitArray& bits, const std::vector<uint8_t>& bytes)
{
    Z_File file;
    EXPECT_TRUE(file.OpenBlock(bytes.data(), uint32_t(bytes.size())));
    return bits.Load(file);
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(w >> (8 * i)));
    return bytes;
}
} // namespace

TEST(Z_BitArrayTest, WordCountIsOneMoreThanTheWholeWords)
{
    struct Case
    {
        uint32_t bits, words;
    } cases[] = {{0, 1}, {1, 1}, {31, 1}, {32, 2}, {33, 2}, {64, 3}, {100, 4}};
    for (const Case& c : cases)
    {
        Z_BitArray a;
        a.Create(c.bits);
        EXPECT_EQ(a.GetWordCount(), c.words) << c.bits;
        EXPECT_EQ(a.GetBitCount(), c.bits);
        EXPECT_EQ(a.GetSetCount(), 0u);
        for (uint32_t i = 0; i < c.words; ++i)
            EXPECT_EQ(a.GetWords()[i], 0u);
    }
}

TEST(Z_BitArrayTest, SetAndClearKeepTheCount)
{
    Z_BitArray a;
    a.Create(40);
    a.Set(33);
    a.Set(33);
    a.Set(0);
    a.Set(39);
    EXPECT_EQ(a.GetSetCount(), 3u);
    EXPECT_TRUE(a.IsSet(33));
    EXPECT_FALSE(a.IsSet(32));
    EXPECT_EQ(a.GetWords()[0], 1u);
    EXPECT_EQ(a.GetWords()[1], (1u << 1) | (1u << 7));
    a.Clear(33);
    a.Clear(33);
    a.Clear(5); // never set
    EXPECT_EQ(a.GetSetCount(), 2u);
    EXPECT_FALSE(a.IsSet(33));

    // No bit exists at or past the bit count: nothing changes, nothing is
    // written outside the words.
    a.Set(40);
    a.Set(63);
    a.Set(0xFFFFFFFFu);
    a.Clear(0xFFFFFFFFu);
    EXPECT_EQ(a.GetSetCount(), 2u);
    EXPECT_FALSE(a.IsSet(40));
    EXPECT_EQ(a.GetWords()[1], 1u << 7);

    Z_BitArray empty; // never created
    empty.Set(0);
    empty.Clear(0);
    EXPECT_FALSE(empty.IsSet(0));
    EXPECT_EQ(empty.GetSetCount(), 0u);
}

TEST(Z_BitArrayTest, SetAllFillsTheSpareBitsAndClearAllEmpties)
{
    Z_BitArray a;
    a.Create(33);
    a.SetAll();
    EXPECT_EQ(a.GetSetCount(), 33u);
    EXPECT_EQ(a.GetWords()[0], 0xFFFFFFFFu);
    EXPECT_EQ(a.GetWords()[1], 0xFFFFFFFFu);
    a.Clear(32);
    EXPECT_EQ(a.GetSetCount(), 32u);
    a.ClearAll();
    EXPECT_EQ(a.GetSetCount(), 0u);
    EXPECT_EQ(a.GetWords()[1], 0u);
}

TEST(Z_BitArrayTest, AssignFromSmallerKeepsTheWordsBeyond)
{
    Z_BitArray big;
    big.Create(100);
    big.SetAll();
    Z_BitArray small;
    small.Create(40);
    small.Set(1);
    big.Assign(small);
    EXPECT_EQ(big.GetBitCount(), 40u);
    EXPECT_EQ(big.GetSetCount(), 1u);
    EXPECT_EQ(big.GetWords()[0], 2u);
    EXPECT_EQ(big.GetWords()[1], 0u);
    // The words beyond the copied two were allocated for 100 bits and stay as they were.
    const uint32_t* words = big.GetWords();
    EXPECT_EQ(words[2], 0xFFFFFFFFu);
    EXPECT_EQ(words[3], 0xFFFFFFFFu);

    Z_BitArray grown;
    grown.Create(8);
    grown.Assign(big); // fewer bits than the source: created afresh
    EXPECT_EQ(grown.GetBitCount(), 40u);
    EXPECT_EQ(grown.GetWordCount(), 2u);
    EXPECT_TRUE(grown.IsSet(1));

    Z_BitArray copy(grown);
    EXPECT_TRUE(copy.IsSet(1));
    EXPECT_NE(copy.GetWords(), grown.GetWords());
    copy.Free();
    EXPECT_EQ(copy.GetWords(), nullptr);
    EXPECT_EQ(copy.GetBitCount(), 0u);
}

TEST_F(BitArrayFilesTest, SavesTheRecordAndLoadsItBack)
{
    Z_BitArray a;
    a.Create(40);
    a.Set(0);
    a.Set(33);
    const std::vector<uint8_t> bytes = SaveBytes(a);
    EXPECT_EQ(bytes, Words({2, 40, 1, 2}));

    Z_BitArray b;
    b.Create(3);
    ASSERT_TRUE(LoadBytes(b, bytes));
    EXPECT_EQ(b.GetBitCount(), 40u);
    EXPECT_EQ(b.GetSetCount(), 2u);
    EXPECT_TRUE(b.IsSet(0));
    EXPECT_TRUE(b.IsSet(33));
    EXPECT_FALSE(b.IsSet(1));

    // The set count comes from the record, not from counting the words.
    Z_BitArray c;
    ASSERT_TRUE(LoadBytes(c, Words({1, 40, 0xF, 0})));
    EXPECT_EQ(c.GetSetCount(), 1u);

    // A freed array is saved as the record of an empty one.
    Z_BitArray freed;
    EXPECT_EQ(SaveBytes(freed), Words({0, 0, 0}));
    ASSERT_TRUE(LoadBytes(c, Words({0, 0, 0})));
    EXPECT_EQ(c.GetBitCount(), 0u);
    EXPECT_EQ(c.GetWordCount(), 1u);
}

TEST(Z_BitArrayTest, BadOrTruncatedRecordsAreRefused)
{
    const std::vector<uint8_t> bad[] = {
        {},                                 // nothing
        {1, 0, 0},                          // cut in the set count
        Words({0}),                         // no bit count
        Words({0, 40}),                     // no words
        Words({0, 40, 0}),                  // one of two words
        Words({0, 0xFFFFFFFFu, 0}),         // bit count far beyond the file
        Words({0, Z_BitArray::kMaxLoadBits + 1, 0}),
        Words({41, 40, 0, 0}),              // more bits set than exist
    };
    for (const std::vector<uint8_t>& bytes : bad)
    {
        Z_BitArray a;
        a.Create(64);
        a.Set(3);
        EXPECT_FALSE(LoadBytes(a, bytes)) << bytes.size();
        // A failed load leaves an empty array behind, never a half-read one.
        EXPECT_EQ(a.GetBitCount(), 0u);
        EXPECT_EQ(a.GetSetCount(), 0u);
        EXPECT_FALSE(a.IsSet(3));
    }
}

TEST(Z_BitArrayTest, ConsecutiveRecordsInOneFile)
{
    std::vector<uint8_t> bytes = Words({1, 5, 0x10});
    const std::vector<uint8_t> second = Words({2, 32, 0x3, 0});
    bytes.insert(bytes.end(), second.begin(), second.end());
    Z_File file;
    ASSERT_TRUE(file.OpenBlock(bytes.data(), uint32_t(bytes.size())));
    Z_BitArray a, b;
    ASSERT_TRUE(a.Load(file));
    ASSERT_TRUE(b.Load(file));
    EXPECT_TRUE(a.IsSet(4));
    EXPECT_TRUE(b.IsSet(1));
    EXPECT_EQ(b.GetWordCount(), 2u);
    Z_BitArray c;
    EXPECT_FALSE(c.Load(file)); // at the end
}
