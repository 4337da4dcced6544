/*
 * Exercises the saved-game byte stream: little-endian fields, padded text, ordered markers,
 * bounded counts, sub-readers, an allocation budget, bit sets, handle words and output to a file.
 * The tests make bytes with a SaveGameWriter or lay them out by hand, then read them through a
 * SaveGameReader over the same memory. Bad input puts a reader into a failed state that lasts,
 * which the tests see through Ok and Error. Markers of writer and reader run on one global
 * counter, so it has to be reset before writing and again before reading.
 */
#include "SaveGame/SaveGameStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "ScriptHost/SaveMarkers.h"
#include "z_standard/Z_BitArray.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Vector.h"

namespace {

std::vector<uint8_t> Written(SaveGameWriter& w)
{
    w.Flush();
    return w.Bytes();
}

}  // namespace

TEST(SaveGameStreamTest, WritesLittleEndianFieldsAndReadsThemBack)
{
    ResetMarkerCounter();
    SaveGameWriter w;
    w.I32(-2);
    w.U16(0x1234);
    w.F32(1.5f);
    w.Marker();
    w.Vec3(Z_Vector(1, 2, 3));
    w.String(Z_String(u"Orvane"));
    const std::vector<uint8_t> b = Written(w);
    // The fields before the string take 4 + 2 + 4 + 5 + 12 = 27 bytes, which is why its record is
    // compared at offset 27. The record itself is a flag byte, a four-byte length and seven 16-bit
    // units, 46 bytes in all.
    ASSERT_EQ(b.size(), 4u + 2 + 4 + 5 + 12 + 1 + 4 + 14);
    EXPECT_EQ(std::memcmp(b.data(), "\xFE\xFF\xFF\xFF\x34\x12", 6), 0);
    EXPECT_EQ(std::memcmp(b.data() + 10, "GOOD\x00", 5), 0);
    // Z_String record: narrow flag 0, length 7 with the terminator.
    EXPECT_EQ(std::memcmp(b.data() + 27, "\x00\x07\x00\x00\x00O\x00", 7), 0);

    // Writing the marker moved the counter on; without this reset the reader would expect 1 where
    // the bytes hold 0.
    ResetMarkerCounter();
    SaveGameReader r(b.data(), static_cast<uint32_t>(b.size()));
    EXPECT_EQ(r.I32(), -2);
    EXPECT_EQ(r.U16(), 0x1234);
    EXPECT_EQ(r.F32(), 1.5f);
    EXPECT_TRUE(r.Marker());
    Z_Vector v;
    r.Vec3(v);
    EXPECT_EQ(v.z, 3.0f);
    Z_String s;
    EXPECT_TRUE(r.String(s, 50));
    EXPECT_TRUE(s == u"Orvane");
    EXPECT_TRUE(r.Ok());
    // Shows that the reads took exactly as many bytes as the writes produced.
    EXPECT_TRUE(r.AtEnd());
}

TEST(SaveGameStreamTest, TextFieldsArePaddedWithSpacesAndReadBackWithoutThem)
{
    // 255 units is the longest text that fits ahead of the terminator, so 300 units are cut to 255
    // and not refused.
    const std::u16string full(255, u'a');
    const std::u16string longer(300, u'b');
    struct Case
    {
        std::u16string text, expected;
    } cases[] = {{u"", u""}, {u"Map 1", u"Map 1"}, {full, full}, {longer, longer.substr(0, 255)}};
    for (const Case& c : cases) {
        SaveGameWriter w;
        w.TextField(Z_String(c.text.c_str()));
        const std::vector<uint8_t> b = Written(w);
        ASSERT_EQ(b.size(), SAVE_TEXT_FIELD_BYTES);
        // Unit 256 is the terminator; the units after the text are spaces.
        EXPECT_EQ(b[510] | b[511] << 8, 0);
        const size_t n = c.expected.size();
        // "Map 1" has n = 5, so bytes 10 and 11 hold the first space. At n = 255 the next unit is
        // the terminator and there is no padding to look at.
        if (n < 255) {
            EXPECT_EQ(b[2 * n] | b[2 * n + 1] << 8, 0x20);
        }
        SaveGameReader r(b.data(), static_cast<uint32_t>(b.size()));
        Z_String back;
        EXPECT_TRUE(r.TextField(back));
        EXPECT_TRUE(back == Z_String(c.expected.c_str())) << c.expected.size();
    }
    // A field whose last unit is not zero is refused.
    std::vector<uint8_t> bad(SAVE_TEXT_FIELD_BYTES, 0x41);
    // Each unit is 0x4141 here, the last one included.
    SaveGameReader r(bad.data(), SAVE_TEXT_FIELD_BYTES);
    Z_String back;
    EXPECT_FALSE(r.TextField(back));
}

TEST(SaveGameStreamTest, MarkersMustComeInTheWritersOrder)
{
    ResetMarkerCounter();
    SaveGameWriter w;
    w.Marker();
    w.Marker();
    const std::vector<uint8_t> b = Written(w);
    EXPECT_EQ(b[4], 0);
    EXPECT_EQ(b[9], 1);
    // Reading from a counter that stands elsewhere fails at the first marker.
    ResetMarkerCounter();
    // The counter now stands at 1 while the first marker carries 0.
    AdvanceMarkerCounter();
    SaveGameReader r(b.data(), static_cast<uint32_t>(b.size()));
    EXPECT_FALSE(r.Marker());
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Error(), "a section marker is out of order");
    std::vector<uint8_t> flipped = b;
    // The counter byte is still right in this copy, so the refusal comes from the changed letter.
    flipped[1] = 'X';
    ResetMarkerCounter();
    SaveGameReader f(flipped.data(), static_cast<uint32_t>(flipped.size()));
    EXPECT_FALSE(f.Marker());
}

TEST(SaveGameStreamTest, AFailedReaderKeepsItsFirstReasonAndReadsZeros)
{
    const uint8_t bytes[6] = {1, 0, 0, 0, 9, 9};
    SaveGameReader r(bytes, 6);
    EXPECT_EQ(r.I32(), 1);
    // A read that does not fit gives 0 and not the part that is there.
    EXPECT_EQ(r.I32(), 0);  // only two bytes left
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Error(), "the file ends too early");
    // Two bytes would have been enough for this read, but a failed reader gives zeros whatever is
    // left.
    EXPECT_EQ(r.U16(), 0);
    r.Fail("later");
    EXPECT_EQ(r.Error(), "the file ends too early");
    // Failure also drops the two unread bytes from the count, so a loop that runs on Remaining
    // comes to an end.
    EXPECT_EQ(r.Remaining(), 0u);
}

// A count is accepted when it is within max and count * minBytes fits in the bytes after it. A
// refused count reads as 0, so a loop over it does nothing.
TEST(SaveGameStreamTest, CountsAreBoundedByTheirLimitAndByTheBytesLeft)
{
    // With minBytes 0 the bytes left cannot refuse 11, so that case tests the limit alone. The
    // last case is within its limit and is refused for its size: 4294967295 * 8 bytes are needed
    // and 64 are there.
    struct Case
    {
        uint32_t count, max, minBytes, extra;
        bool ok;
    } cases[] = {
        {3, 10, 4, 12, true},   // exactly enough bytes
        {3, 10, 4, 11, false},  // one byte short
        {11, 10, 0, 0, false},  // above the limit
        {0xFFFFFFFFu, 0xFFFFFFFFu, 8, 64, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b(4 + c.extra, 0);
        std::memcpy(b.data(), &c.count, 4);
        SaveGameReader r(b.data(), static_cast<uint32_t>(b.size()));
        const uint32_t n = r.Count(c.max, c.minBytes);
        EXPECT_EQ(r.Ok(), c.ok) << c.count << " " << c.extra;
        EXPECT_EQ(n, c.ok ? c.count : 0u);
    }
}

TEST(SaveGameStreamTest, SubReadersAreBoundedAndFailTheirParent)
{
    const uint8_t bytes[12] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    SaveGameReader r(bytes, 12);
    // Takes the first four bytes out of the parent, whose next word is therefore 2.
    SaveGameReader sub = r.Sub(4);
    EXPECT_EQ(sub.I32(), 1);
    EXPECT_TRUE(sub.AtEnd());
    EXPECT_EQ(r.I32(), 2);
    // The parent still has four bytes at this point, but the sub-reader may not take them, and its
    // failure has to show in the parent.
    sub.I32();  // past its own end
    EXPECT_FALSE(r.Ok());
    SaveGameReader whole(bytes, 12);
    whole.Sub(13);
    EXPECT_FALSE(whole.Ok());
}

TEST(SaveGameStreamTest, TheAllocationBudgetFollowsTheFileSize)
{
    std::vector<uint8_t> b(1000, 0);
    SaveGameReader r(b.data(), 1000);
    // The budget is the constant plus the factor times the 1000 bytes of input. These two charges
    // use it up exactly, so one more is refused.
    EXPECT_TRUE(r.Charge(SaveGameReader::kBudgetConstant));
    EXPECT_TRUE(r.Charge(SaveGameReader::kBudgetFactor * 1000));
    EXPECT_FALSE(r.Charge(1));
    EXPECT_FALSE(r.Ok());
}

TEST(SaveGameStreamTest, BitSetsAndStringsAreRefusedAboveTheirBounds)
{
    Z_BitArray bits;
    bits.Create(70);
    bits.Set(3);
    bits.Set(69);
    SaveGameWriter w;
    w.BitArray(bits);
    w.String(Z_String(u"abcdef"));
    const std::vector<uint8_t> b = Written(w);
    // 70 bits need three 32-bit words, after 8 bytes that precede them; the string adds 19 bytes.
    EXPECT_EQ(b.size(), 8u + 3 * 4 + 1 + 4 + 14);
    SaveGameReader r(b.data(), static_cast<uint32_t>(b.size()));
    Z_BitArray back;
    EXPECT_TRUE(r.BitArray(back, 70));
    EXPECT_TRUE(back.IsSet(69));
    EXPECT_FALSE(back.IsSet(68));
    Z_String s;
    // Six characters against a limit of 5.
    EXPECT_FALSE(r.String(s, 5));
    SaveGameReader small(b.data(), static_cast<uint32_t>(b.size()));
    // The same record that passed with a limit of 70 fails with 69.
    EXPECT_FALSE(small.BitArray(back, 69));
}

TEST(SaveGameStreamTest, AFileWriterHandsOnWholeBlocks)
{
    // The process id keeps test runs going on at the same time from sharing a file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ot_savestream_" + std::to_string(getpid()) + ".bin")).string();
    {
        Z_File file;
        ASSERT_TRUE(file.OpenWrite(Z_String(path.c_str())));
        // Declared after the file, so the writer is destroyed first at the end of the scope.
        SaveGameWriter w(file);
        for (uint32_t i = 0; i < 40000; ++i)
            w.U32(i);
        // Taken before Flush, so the size also counts bytes not yet handed to the file.
        EXPECT_EQ(w.Size(), 160000u);
        EXPECT_TRUE(w.Flush());
    }
    EXPECT_EQ(std::filesystem::file_size(path), 160000u);
    Z_File in;
    ASSERT_TRUE(in.OpenMemory(Z_String(path.c_str())));
    uint32_t last = 0;
    // The last of the 40000 words starts at 39999 * 4 = 159996.
    ASSERT_TRUE(in.Seek(159996));
    ASSERT_TRUE(in.Read(&last, 4, 1));
    EXPECT_EQ(last, 39999u);
    in.Close();
    std::filesystem::remove(path);
}

TEST(SaveGameStreamTest, HandleWordsAreCheckedAgainstTheirPool)
{
    // The two forms differ in the word that means no handle: 0 for HandleOrZero, 0xFFFFFFFF for
    // HandleOrMinusOne, where 0 is an ordinary handle. The pool size bounds the index bits and not
    // the whole word, so 0x4000 | 1999 passes for a pool of 2000. 0x10005 must be refused before
    // it is cut to 16 bits, or it would pass as handle 5.
    struct Case
    {
        uint32_t word;
        bool zeroForm;
        uint16_t expected;
        bool ok;
    } cases[] = {
        {0, true, SAVE_NO_HANDLE, true},
        {0, false, 0, true},
        {0xFFFFFFFFu, false, SAVE_NO_HANDLE, true},
        {0x4000 | 1999, true, 0x4000 | 1999, true},  // a later generation
        {2000, true, SAVE_NO_HANDLE, false},         // index at the pool's size
        {0x10005, false, SAVE_NO_HANDLE, false},     // above 16 bits
    };
    for (const Case& c : cases) {
        uint8_t b[4];
        std::memcpy(b, &c.word, 4);
        SaveGameReader r(b, 4);
        const uint16_t h = c.zeroForm ? r.HandleOrZero(2000) : r.HandleOrMinusOne(2000);
        EXPECT_EQ(h, c.expected) << c.word;
        EXPECT_EQ(r.Ok(), c.ok) << c.word;
    }
}
