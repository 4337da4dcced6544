// Archives built in memory and read through Z_Archive.
#include "z_standard/Z_Archive.h"
#include "z_standard/Z_Compress.h"
#include "z_standard/Z_ByteOrder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// A compressed block holding a string block: count, size, then the texts in
// 16-bit characters, each with its terminator.
std::vector<uint8_t> NameBlock(const std::vector<std::string>& names)
{
    std::vector<uint8_t> block;
    Z_PutLE32(block, static_cast<uint32_t>(names.size()));
    // Placeholder for the block's size, patched at offset 4 once the texts are in.
    Z_PutLE32(block, 0);
    for (const std::string& n : names) {
        for (char c : n) {
            block.push_back(static_cast<uint8_t>(c));
            block.push_back(0);
        }
        block.push_back(0);
        block.push_back(0);
    }
    // The size counts the whole block with its 8 leading bytes: for the single name "x" it is 8 +
    // 2 + 2 = 12.
    const uint32_t size = static_cast<uint32_t>(block.size());
    std::memcpy(block.data() + 4, &size, 4);
    std::vector<uint8_t> packed;
    EXPECT_TRUE(Z_PackBlock(block.data(), size, &packed));
    return packed;
}

// An archive of stored entries in no folder.
std::vector<uint8_t> BuildArchive(const std::vector<std::pair<std::string, std::string>>& files)
{
    std::vector<std::string> names;
    for (const auto& f : files)
        names.push_back(f.first);
    const std::vector<uint8_t> folderBlock = NameBlock({"x"});
    const std::vector<uint8_t> fileBlock = NameBlock(names);

    const uint32_t n = static_cast<uint32_t>(files.size());
    const uint64_t preamble = 4;  // "KPX" and 0x1A
    // The records hold absolute offsets, so the place of the first data byte is worked out before
    // anything is written: preamble, a header of eight 32-bit values, 40 bytes per record, the
    // name blocks and 8 closing bytes. Records and blocks count double because each is written
    // twice. With two files the parts other than name blocks come to 4 + 32 + 160 + 8 = 204.
    uint64_t dataAt = preamble + 32 + 2 * 40ull * n + 2 * folderBlock.size() + 2 * fileBlock.size() + 8;

    std::vector<uint8_t> out = {'K', 'P', 'X', 0x1A};
    Z_PutLE32(out, 6);
    Z_PutLE32(out, n);
    for (int i = 0; i < 6; ++i)
        Z_PutLE32(out, 0);
    for (int copy = 0; copy < 2; ++copy) {
        // Starts over for the second copy, so that both copies of a record name the same offset.
        uint64_t at = dataAt;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t size = static_cast<uint32_t>(files[i].second.size());
            Z_PutLE32(out, 0);            // stored
            Z_PutLE32(out, 0xFFFFFFFFu);  // no folder
            Z_PutLE32(out, i);
            Z_PutLE32(out, size);
            Z_PutLE32(out, size);
            Z_PutLE32(out, 0);
            Z_PutLE64(out, at);
            Z_PutLE64(out, 0);
            at += size;
        }
    }
    for (const std::vector<uint8_t>* b : {&folderBlock, &folderBlock, &fileBlock, &fileBlock})
        out.insert(out.end(), b->begin(), b->end());
    Z_PutLE32(out, 0);
    Z_PutLE32(out, 0);
    // Ties the formula above to the bytes really written; if the two drift apart, the offsets in
    // the records are wrong.
    EXPECT_EQ(out.size(), dataAt);
    for (const auto& f : files)
        out.insert(out.end(), f.second.begin(), f.second.end());
    return out;
}

// Puts a digit at every seventh place (0, 7, 4, 1, 8 and so on, repeating after 70 characters), so
// that neighbouring blocks differ and a read from a wrong offset shows up, which it would not in a
// run of one letter.
std::string Fill(char c, size_t n)
{
    std::string s(n, c);
    for (size_t i = 0; i < n; i += 7)
        s[i] = static_cast<char>('0' + i % 10);
    return s;
}

}  // namespace

TEST(Z_ArchiveTest, ReadsStoredEntriesOfAnArchiveInMemory)
{
    const std::vector<uint8_t> bytes = BuildArchive({{"one.txt", "first"}, {"two.txt", "second entry"}});
    Z_Archive archive;
    ASSERT_TRUE(archive.OpenBlock(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(archive.GetEntryCount(), 2u);
    // The entry is named "two.txt" in the archive; finding it this way shows that lookup ignores
    // case.
    Z_EntryHandle e = archive.OpenEntry(Z_String("TWO.txt"));
    ASSERT_NE(e, nullptr);
    uint32_t size = 0;
    ASSERT_TRUE(archive.GetEntrySize(e, &size));
    std::string text(size, '\0');
    ASSERT_TRUE(archive.ReadEntry(e, text.data(), 1, size));
    EXPECT_EQ(text, "second entry");
    archive.CloseEntry(e);
    EXPECT_FALSE(archive.OwnsEntry(e));
}

TEST(Z_ArchiveTest, EntriesOfOneArchiveReadOnSeveralThreadsAtOnce)
{
    // The main thread opens and reads entries of the archive the sound mixer
    // streams from: both share the archive's file and its open entries.
    const std::string a = Fill('a', 3000);
    const std::string b = Fill('b', 5000);
    const std::vector<uint8_t> bytes = BuildArchive({{"a.wav", a}, {"b.map", b}});
    Z_Archive archive;
    ASSERT_TRUE(archive.OpenBlock(bytes.data(), static_cast<uint32_t>(bytes.size())));

    std::atomic<int> failures{0};
    auto reader = [&](const char* name, const std::string& expected) {
        // Blocks of 13 bytes make many short reads per round: 230 for the 3000-byte entry and 384
        // for the 5000-byte one. The last 10 and 8 bytes fill no block and are not read.
        std::vector<char> buf(13);
        for (int round = 0; round < 1500; ++round) {
            Z_EntryHandle e = archive.OpenEntry(Z_String(name));
            if (e == nullptr) {
                ++failures;
                continue;
            }
            for (size_t at = 0; at + buf.size() <= expected.size(); at += buf.size()) {
                if (!archive.SeekEntry(e, static_cast<uint32_t>(at)) ||
                    !archive.ReadEntry(e, buf.data(), 1, static_cast<uint32_t>(buf.size())) ||
                    std::memcmp(buf.data(), expected.data() + at, buf.size()) != 0)
                    ++failures;
            }
            archive.CloseEntry(e);
        }
    };
    std::thread mixer(reader, "a.wav", std::cref(a));
    reader("b.map", b);
    // Must come before the count is read and before the archive goes out of scope, since the mixer
    // thread uses both.
    mixer.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(Z_ArchiveTest, CutShortArchiveIsRefusedAtMount)
{
    // An archive cut anywhere in its entries' data is damaged as a whole: it
    // is refused when mounted, not found out entry by entry during a game.
    const std::vector<uint8_t> bytes = BuildArchive({{"one.txt", "first"}, {"two.txt", "second entry"}});
    Z_Archive archive;
    ASSERT_TRUE(archive.OpenBlock(bytes.data(), static_cast<uint32_t>(bytes.size())));
    // The last entry is 12 bytes long, so the cuts run from losing its final byte to losing all of
    // it, while the first entry stays whole.
    for (uint32_t cut = 1; cut <= 12; ++cut)
        EXPECT_FALSE(archive.OpenBlock(bytes.data(), static_cast<uint32_t>(bytes.size()) - cut)) << cut;
}
