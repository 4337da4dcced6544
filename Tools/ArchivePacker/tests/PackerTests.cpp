/*
 * Builds archives in memory with the packer and checks the resulting bytes through a separate
 * parser kept here, so that a layout error in the writer is not hidden by sharing its code. Parse
 * walks the file front to back with one running offset, handing packed blocks to ReadBlock and
 * their contents to ParseStrings. The order of those reads is the file's layout and cannot be
 * changed. The tests then compare the parsed tables, strings and data with what was added.
 */
#include "Tools/ArchivePacker/ArchivePacker.h"

#include "z_standard/Z_Compress.h"
#include "z_standard/Z_ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include "support/TestBytes.h"

namespace {

// Independent walk over the layout the reader expects.
struct Parsed
{
    uint32_t m_Count = 0;
    std::vector<std::vector<uint8_t>> m_Tables;  // the two entry-table copies
    std::vector<std::u16string> m_Folders[2];
    std::vector<std::u16string> m_Names[2];
    std::vector<std::vector<uint8_t>> m_Data;    // unpacked entry data, table order
};

// Block layout: string count, size of the whole block including these 8 bytes, then
// zero-terminated little-endian UTF-16 strings. An empty list is therefore just 8 bytes. The
// checks are EXPECT because ASSERT needs a function returning void.
std::vector<std::u16string> ParseStrings(const std::vector<uint8_t>& block)
{
    std::vector<std::u16string> out;
    const uint32_t k = Z_ReadLE32(block.data());
    EXPECT_EQ(Z_ReadLE32(block.data() + 4), block.size());
    size_t at = 8;
    for (uint32_t i = 0; i < k; ++i) {
        std::u16string s;
        for (;; at += 2) {
            // at() throws when a terminator is missing, instead of reading past the block.
            const char16_t c = static_cast<char16_t>(block.at(at) | block.at(at + 1) << 8);
            if (c == 0)
                break;
            s += c;
        }
        at += 2;
        out.push_back(s);
    }
    // The strings must fill the block exactly, with no bytes left over.
    EXPECT_EQ(at, block.size());
    return out;
}

// Unpacks the block at *at and moves *at past its 12-byte header and packed bytes, so consecutive
// calls read consecutive blocks.
std::vector<uint8_t> ReadBlock(const std::vector<uint8_t>& file, size_t* at)
{
    const Z_BlockHeader h = Z_ReadBlockHeader(&file[*at]);
    std::vector<uint8_t> out(h.m_UnpackedSize);
    EXPECT_EQ(Z_Unpack(&file[*at + 12], h.m_PackedSize, out.data(), h.m_UnpackedSize, h), h.m_UnpackedSize);
    *at += 12 + h.m_PackedSize;
    return out;
}

Parsed Parse(const std::vector<uint8_t>& file)
{
    Parsed p;
    size_t at = 0;
    // A text prefix of any length ends with 0x1A; the 32-byte header follows it.
    while (file.at(at) != 0x1A)
        ++at;
    ++at;
    EXPECT_EQ(Z_ReadLE32(file.data() + at), 6u);
    p.m_Count = Z_ReadLE32(file.data() + at + 4);
    EXPECT_EQ(Z_ReadLE32(file.data() + at + 8), 0u);
    at += 32;
    for (int c = 0; c < 2; ++c) {
        p.m_Tables.emplace_back(file.begin() + static_cast<long>(at),
                                file.begin() + static_cast<long>(at + 40 * p.m_Count));
        at += 40 * p.m_Count;
    }
    p.m_Folders[0] = ParseStrings(ReadBlock(file, &at));
    p.m_Folders[1] = ParseStrings(ReadBlock(file, &at));
    p.m_Names[0] = ParseStrings(ReadBlock(file, &at));
    p.m_Names[1] = ParseStrings(ReadBlock(file, &at));
    const uint32_t a0 = Z_ReadLE32(file.data() + at), a1 = Z_ReadLE32(file.data() + at + 4);
    // Skips two counts and their 4-byte items: counts of 2 and 3 take 8 + 20 = 28 bytes.
    at += 8 + 4 * (a0 + a1);
    const std::vector<uint8_t>& t = p.m_Tables[0];
    for (uint32_t i = 0; i < p.m_Count; ++i) {
        const size_t e = 40 * i;
        // Offsets count from the start of the file, not from the end of the header.
        const size_t offset = Z_ReadLE32(t.data() + e + 24);
        const uint32_t size = Z_ReadLE32(t.data() + e + 12);
        if (Z_ReadLE32(t.data() + e) == 0) {
            EXPECT_EQ(Z_ReadLE32(t.data() + e + 16), size);
            p.m_Data.emplace_back(file.begin() + static_cast<long>(offset),
                                  file.begin() + static_cast<long>(offset + size));
        } else {
            // A copy, because at must stay at the end of the directory for the check below.
            size_t blockAt = offset;
            p.m_Data.push_back(ReadBlock(file, &blockAt));
            // The table's packed size leaves out the block's 12-byte header.
            EXPECT_EQ(blockAt - offset - 12, Z_ReadLE32(t.data() + e + 16));
        }
        // Entry data may not overlap the header, tables or string blocks.
        EXPECT_GE(offset, at);
    }
    return p;
}


}  // namespace

TEST(ArchivePackerTest, EmptyArchiveIsValid)
{
    ArchivePacker::Packer packer;
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(packer.Build(&file, &error)) << error;
    const Parsed p = Parse(file);
    EXPECT_EQ(p.m_Count, 0u);
    EXPECT_TRUE(p.m_Folders[0].empty());
    EXPECT_TRUE(p.m_Names[0].empty());
}

TEST(ArchivePackerTest, WritesSortedTablesAndDuplicatedCopies)
{
    ArchivePacker::Packer packer;
    std::string error;
    const std::string text(5000, 'x');
    ASSERT_TRUE(packer.AddFile("", "zeta.txt", Bytes("root file"), false, &error));
    ASSERT_TRUE(packer.AddFile("Maps/Big", "b.map", Bytes(text), true, &error));
    ASSERT_TRUE(packer.AddFile("maps", "A.map", Bytes("small"), false, &error));
    ASSERT_TRUE(packer.AddFile("Maps\\Big\\", "a.map", {}, true, &error));  // empty: stored
    // Differs from maps, A.map only in case, so it counts as a duplicate.
    EXPECT_FALSE(packer.AddFile("MAPS", "a.MAP", Bytes("dup"), false, &error));
    EXPECT_FALSE(packer.AddFile("maps\\..", "x", Bytes("x"), false, &error));
    EXPECT_FALSE(packer.AddFile("", "a/b", Bytes("x"), false, &error));

    std::vector<uint8_t> file;
    ASSERT_TRUE(packer.Build(&file, &error)) << error;
    const Parsed p = Parse(file);
    ASSERT_EQ(p.m_Count, 4u);
    EXPECT_EQ(p.m_Tables[0], p.m_Tables[1]);
    EXPECT_EQ(p.m_Folders[0], p.m_Folders[1]);
    EXPECT_EQ(p.m_Names[0], p.m_Names[1]);
    // Ordering ignores case: by raw character codes, Maps\Big would come before maps. The trailing
    // and forward slashes were normalised away.
    EXPECT_EQ(p.m_Folders[0], (std::vector<std::u16string>{u"maps", u"Maps\\Big"}));
    // Three names for four entries: A.map and a.map share one string, in the spelling added first.
    EXPECT_EQ(p.m_Names[0], (std::vector<std::u16string>{u"A.map", u"b.map", u"zeta.txt"}));

    // Sorted by (folder, name); the entry without a folder comes last.
    struct Want { uint32_t folder, name, compressed; std::string data; };
    // Folder index 0xFFFFFFFF marks an entry without a folder.
    const Want want[] = {{0, 0, 0, "small"}, {1, 0, 0, ""}, {1, 1, 1, text}, {0xFFFFFFFF, 2, 0, "root file"}};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Z_ReadLE32(p.m_Tables[0].data() + 40 * i + 4), want[i].folder) << i;
        EXPECT_EQ(Z_ReadLE32(p.m_Tables[0].data() + 40 * i + 8), want[i].name) << i;
        EXPECT_EQ(Z_ReadLE32(p.m_Tables[0].data() + 40 * i), want[i].compressed) << i;
        EXPECT_EQ(std::string(p.m_Data[i].begin(), p.m_Data[i].end()), want[i].data) << i;
    }
    EXPECT_LT(Z_ReadLE32(p.m_Tables[0].data() + 40 * 2 + 16), 200u);  // the compressed entry shrank
}
