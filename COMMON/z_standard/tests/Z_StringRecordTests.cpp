/*
 * Checks the stored form of a string by saving to a real file and by loading hand-written records
 * from memory. A record is a flag byte, a four-byte length with the low byte first, and the
 * characters. Flag 0 means 16-bit characters and the nonzero flags tried here mean 8-bit ones; the
 * length counts the terminator. Load works through consecutive records in one open file and
 * returns false for a record that is cut short or too long.
 */
#include "z_standard/Z_File.h"
#include "z_standard/Z_String.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>
#include "support/WideText.h"

namespace {

using Bytes = std::vector<uint8_t>;


// Gives each test its own temporary folder, removed again afterwards, so parallel runs do not
// share a file.
class StringRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "zrecordXXXXXX";
        // mkdtemp replaces the X characters in place, so it needs a writable buffer, and the real
        // name is known only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override {
        std::string command = "rm -rf '" + m_Folder + "'";
        (void)std::system(command.c_str());
    }

    // Saves the strings one after another and returns the file's bytes.
    Bytes SaveAll(const std::vector<const Z_String*>& strings) {
        Z_String path;
        path.AssignUtf8((m_Folder + "/records.bin").c_str());
        Z_File out;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // function has one to return.
        EXPECT_TRUE(out.OpenWrite(path));
        for (const Z_String* s : strings) {
            EXPECT_TRUE(s->Save(out));
        }
        // Closed before reading, so that the size and bytes read back are those of the finished
        // file.
        out.Close();
        Z_File in;
        EXPECT_TRUE(in.OpenRead(path));
        uint32_t size = 0;
        EXPECT_TRUE(in.GetSize(size));
        Bytes bytes(size);
        EXPECT_TRUE(in.Read(bytes.data(), 1, size));
        return bytes;
    }

    std::string m_Folder;
};

TEST_F(StringRecordTest, SavesThe16BitForm) {
    Z_String ab("ab");
    Z_String never;
    Z_String emptyText(u"");
    Bytes bytes = SaveAll({&ab, &never, &emptyText});
    // A string never assigned has length 0 and the empty text has length 1, its terminator, so the
    // difference survives saving.
    const Bytes expected = {
        0x00, 0x03, 0x00, 0x00, 0x00, 0x61, 0x00, 0x62, 0x00, 0x00, 0x00,  // "ab": 11 bytes
        0x00, 0x00, 0x00, 0x00, 0x00,                                      // never assigned
        0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,                          // the empty text
    };
    EXPECT_EQ(bytes, expected);

    // And they load back, one after another.
    Z_File in;
    ASSERT_TRUE(in.OpenBlock(bytes.data(), static_cast<uint32_t>(bytes.size())));
    Z_String a, b, c;
    // Each load has to stop exactly at the end of its record, or the next would read its header
    // from the wrong place.
    ASSERT_TRUE(a.Load(in));
    ASSERT_TRUE(b.Load(in));
    ASSERT_TRUE(c.Load(in));
    EXPECT_EQ(a.GetUtf8(), ab.GetUtf8());
    EXPECT_EQ(b.GetStoredLength(), 0u);
    EXPECT_EQ(c.GetStoredLength(), 1u);
}

TEST_F(StringRecordTest, RoundTripsEveryCharacter) {
    std::u16string all;
    // The 16-bit counter wraps from 0xFFFF to 0 and ends the loop after 65535 characters, unpaired
    // surrogates included. With the terminator that makes the 65536 units of the size check.
    for (char16_t c = 1; c != 0; ++c) {
        all += c;
    }
    Z_String text(all.c_str());
    Bytes bytes = SaveAll({&text});
    ASSERT_EQ(bytes.size(), 5u + 2u * 65536u);
    Z_File in;
    ASSERT_TRUE(in.OpenBlock(bytes.data(), static_cast<uint32_t>(bytes.size())));
    Z_String back("old text");
    ASSERT_TRUE(back.Load(in));
    EXPECT_EQ(W(back), all);
}

struct LoadCase {
    const char* name;
    Bytes record;
    bool ok;
    const char16_t* text;  // expected text when ok
    // Expected length with the terminator. It can differ from the record's: "a", 0, "b", 0 is
    // stored as 2, and "xy" without a terminator becomes 3.
    uint32_t stored;
};

TEST(StringRecordLoadTest, Cases) {
    const LoadCase cases[] = {
        {"8-bit ab", {0x01, 0x03, 0, 0, 0, 'a', 'b', 0}, true, u"ab", 3},
        {"8-bit code page", {0x7F, 0x03, 0, 0, 0, 0x80, 0xE9, 0}, true, u"\u20AC\u00E9", 3},
        {"8-bit stops at zero", {0x01, 0x04, 0, 0, 0, 'a', 0, 'b', 0}, true, u"a", 2},
        {"8-bit no terminator", {0x01, 0x02, 0, 0, 0, 'x', 'y'}, true, u"xy", 3},
        {"16-bit last forced to 0", {0x00, 0x02, 0, 0, 0, 'x', 0, 'y', 0}, true, u"x", 2},
        {"length 0", {0x00, 0, 0, 0, 0}, true, u"", 0},
        {"length 0 with 8-bit flag", {0x05, 0, 0, 0, 0}, true, u"", 0},
        {"short header", {0x00, 0x03, 0}, false, nullptr, 0},
        {"no header", {}, false, nullptr, 0},
        {"16-bit longer than the file", {0x00, 0x03, 0, 0, 0, 'a', 0, 'b', 0}, false, nullptr, 0},
        {"8-bit longer than the file", {0x01, 0x04, 0, 0, 0, 'a', 'b', 0}, false, nullptr, 0},
        {"huge length", {0x00, 0xFF, 0xFF, 0xFF, 0xFF}, false, nullptr, 0},
        {"just above the limit", {0x01, 0x01, 0x00, 0x10, 0x00}, false, nullptr, 0},
    };
    for (const LoadCase& c : cases) {
        Z_File file;
        ASSERT_TRUE(file.OpenBlock(c.record.data(), static_cast<uint32_t>(c.record.size())));
        // Old text in the target shows that a good load replaces it, even when the record has
        // length 0.
        Z_String s("previous");
        EXPECT_EQ(s.Load(file), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(W(s), c.text) << c.name;
            EXPECT_EQ(s.GetStoredLength(), c.stored) << c.name;
        } else {
            // A failed load never leaves a mix of old and new text.
            EXPECT_TRUE(s.GetStoredLength() == 0 || W(s) == u"previous") << c.name;
        }
    }
}

TEST(StringRecordLoadTest, LongestAcceptedRecord) {
    // 1,048,576 characters of 8 bits: accepted.
    Bytes record(5 + 1048576, 'z');
    // An 8-bit record whose length bytes 00 00 10 00 read as 0x100000 = 1,048,576. One more is
    // refused in the table above.
    record[0] = 1;
    record[1] = 0x00;
    record[2] = 0x00;
    record[3] = 0x10;
    record[4] = 0x00;
    // The terminator is part of the length, which leaves 1,048,575 characters of text.
    record.back() = 0;
    Z_File file;
    ASSERT_TRUE(file.OpenBlock(record.data(), static_cast<uint32_t>(record.size())));
    Z_String s;
    ASSERT_TRUE(s.Load(file));
    EXPECT_EQ(s.GetLength(), 1048575u);
}

TEST(StringRecordLoadTest, RefusalKeepsTheFileUsable) {
    // A refused 16-bit record on a memory file keeps the position after the
    // header; the same bytes read as raw data still work.
    const Bytes record = {0x00, 0x09, 0, 0, 0, 'a', 0};
    Z_File file;
    ASSERT_TRUE(file.OpenBlock(record.data(), static_cast<uint32_t>(record.size())));
    Z_String s;
    // Nine 16-bit characters need 18 bytes and just 2 remain, so the length is rejected before any
    // of them is consumed.
    EXPECT_FALSE(s.Load(file));
    int64_t position = -1;
    ASSERT_TRUE(file.Tell(position));
    // One flag byte and four length bytes have been read.
    EXPECT_EQ(position, 5);
    uint8_t rest[2];
    EXPECT_TRUE(file.Read(rest, 1, 2));
}

}  // namespace
