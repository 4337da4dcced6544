/*
 * Writes 258 save markers to a temporary file and reads them back; StoreValidate and ReadValidate
 * go by one shared counter, so the counter is reset before each pass.
 */
#include "ScriptHost/SaveMarkers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "z_standard/Z_File.h"

TEST(SaveMarkersTest, MarkersCarryTheCounterAndAReaderMustMeetThemInOrder)
{
    const std::string path = (std::filesystem::temp_directory_path() / "ot_savegame_markers.bin").string();
    ResetMarkerCounter();
    {
        Z_File out;
        ASSERT_TRUE(out.OpenWrite(Z_String(path.c_str())));
        // A marker is five bytes, GOOD and the counter's low byte, so 258 markers run past the
        // wrap at 256: the last two carry 0 and 1 while the counter itself reaches 258.
        for (int i = 0; i < 258; ++i)
            StoreValidate(out);
    }
    EXPECT_EQ(GetMarkerCounter(), 258);
    Z_File in;
    ASSERT_TRUE(in.OpenMemory(Z_String(path.c_str())));
    uint8_t first[10];
    ASSERT_TRUE(in.Read(first, 1, 10));
    EXPECT_EQ(std::memcmp(first, "GOOD\x00GOOD\x01", 10), 0);
    ResetMarkerCounter();
    ASSERT_TRUE(in.Seek(0));
    for (int i = 0; i < 258; ++i)
        ASSERT_TRUE(ReadValidate(in)) << i;  // the 257th carries 0 again
    EXPECT_FALSE(ReadValidate(in));          // nothing left
    // A reader whose counter is off by one refuses the marker.
    ResetMarkerCounter();
    // Offset 5 is the start of the second marker, which carries 1 where the reset counter expects
    // 0.
    ASSERT_TRUE(in.Seek(5));
    EXPECT_FALSE(ReadValidate(in));
    // Wrong letters refuse without advancing the counter.
    const uint8_t bad[5] = {'G', 'O', 'O', 'F', 0};
    Z_File block;
    ASSERT_TRUE(block.OpenBlock(bad, sizeof bad));
    ResetMarkerCounter();
    EXPECT_FALSE(ReadValidate(block));
    EXPECT_EQ(GetMarkerCounter(), 0);
    std::filesystem::remove(path);
}
