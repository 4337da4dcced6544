// Small crafted files that claim far more than their size: each reader must
// refuse them quickly and within a small memory budget, and running out of
// memory must be a refusal, never an escaping exception.
#include "z_standard/Z_Archive.h"
#include "z_standard/Z_Compress.h"
#include "z_standard/Z_TableReader.h"

#include "z_standard/tests/support/MemoryLimit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kBudget = 64ull << 20;  // what one crafted file may cost
constexpr unsigned kSeconds = 1;

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Put64(std::vector<uint8_t>& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A string block of `count` names, all empty, packed.
std::vector<uint8_t> EmptyNames(uint32_t count)
{
    std::vector<uint8_t> block;
    Put32(block, count);
    Put32(block, 8 + 2 * count);
    block.resize(8 + 2 * static_cast<size_t>(count), 0);
    std::vector<uint8_t> packed;
    EXPECT_TRUE(Z_PackBlock(block.data(), static_cast<uint32_t>(block.size()), &packed));
    return packed;
}

// A string block holding the given names, packed.
std::vector<uint8_t> Names(const std::vector<std::string>& names)
{
    std::vector<uint8_t> block;
    Put32(block, static_cast<uint32_t>(names.size()));
    Put32(block, 0);
    for (const std::string& n : names) {
        for (char c : n) {
            block.push_back(static_cast<uint8_t>(c));
            block.push_back(0);
        }
        block.push_back(0);
        block.push_back(0);
    }
    const uint32_t size = static_cast<uint32_t>(block.size());
    std::memcpy(block.data() + 4, &size, 4);
    std::vector<uint8_t> packed;
    EXPECT_TRUE(Z_PackBlock(block.data(), size, &packed));
    return packed;
}

// An archive with one entry in no folder, named by file-name index 0, whose
// data (`data`, placed after the tables) is described by the given fields.
std::vector<uint8_t> OneEntryArchive(const std::vector<uint8_t>& fileNames, uint32_t compressed, uint32_t size,
                                     uint32_t stored, const std::vector<uint8_t>& data)
{
    const std::vector<uint8_t> folders = Names({});
    std::vector<uint8_t> out = {'K', 'P', 'X', 0x1A};
    Put32(out, 6);
    Put32(out, 1);
    for (int i = 0; i < 6; ++i)
        Put32(out, 0);
    const uint64_t dataAt = out.size() + 2 * 40 + 2 * folders.size() + 2 * fileNames.size() + 8;
    for (int copy = 0; copy < 2; ++copy) {
        Put32(out, compressed);
        Put32(out, 0xFFFFFFFFu);
        Put32(out, 0);
        Put32(out, size);
        Put32(out, stored);
        Put32(out, 0);
        Put64(out, dataAt);
        Put64(out, 0);
    }
    for (const std::vector<uint8_t>* b : {&folders, &folders, &fileNames, &fileNames})
        out.insert(out.end(), b->begin(), b->end());
    Put32(out, 0);
    Put32(out, 0);
    EXPECT_EQ(out.size(), dataAt);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace

TEST(HostileFilesTest, ArchiveWhoseNameBlockUnpacksToMillionsOfNamesIsRefused)
{
    OT_SKIP_WITHOUT_ADDRESS_LIMIT();
    // 8 MB of empty names (4 million) packed into well under a megabyte.
    const std::vector<uint8_t> names = EmptyNames(4u << 20);
    const std::vector<uint8_t> bytes = OneEntryArchive(names, 0, 4, 4, {'d', 'a', 't', 'a'});
    ASSERT_LT(bytes.size(), 1u << 20);
    const int status = ot_test::RunWithMemoryLimit(kBudget, kSeconds, [&] {
        Z_Archive archive;
        return archive.OpenBlock(bytes.data(), static_cast<uint32_t>(bytes.size())) ? 1 : 0;
    });
    EXPECT_EQ(status, 0);

    // An archive naming its entries normally still mounts.
    const std::vector<uint8_t> good = OneEntryArchive(Names({"a.bin"}), 0, 4, 4, {'d', 'a', 't', 'a'});
    Z_Archive archive;
    EXPECT_TRUE(archive.OpenBlock(good.data(), static_cast<uint32_t>(good.size())));
}

TEST(HostileFilesTest, CompressedEntryClaimingAGigabyteIsRefusedWhenMemoryRunsOut)
{
    OT_SKIP_WITHOUT_ADDRESS_LIMIT();
    // 1 GiB claimed from 4 MiB: within the packed-to-unpacked ratio a real
    // stream can reach, so only the memory it takes can refuse it.
    const uint32_t stored = 4u << 20;
    std::vector<uint8_t> data(Z_BLOCK_HEADER_SIZE + stored, 0);
    Z_BlockHeader h;
    h.m_PackedSize = stored;
    h.m_UnpackedSize = 1u << 30;
    Z_WriteBlockHeader(h, data.data());
    const std::vector<uint8_t> bytes = OneEntryArchive(Names({"big.bin"}), 1, 1u << 30, stored, data);
    const int status = ot_test::RunWithMemoryLimit(kBudget, kSeconds, [&] {
        Z_Archive archive;
        if (!archive.OpenBlock(bytes.data(), static_cast<uint32_t>(bytes.size())))
            return 2;
        return archive.OpenEntry(Z_String("big.bin")) == nullptr ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

TEST(HostileFilesTest, TypedTablesSharingOneSchemaBlockAreRefused)
{
    OT_SKIP_WITHOUT_ADDRESS_LIMIT();
    // 5000 tables whose schema offsets all point at one block of 2000
    // columns: ten million columns from about 130 KB.
    const uint32_t tables = 5000;
    const uint32_t columns = 2000;
    std::vector<uint8_t> file;
    Put32(file, 2);
    Put64(file, 0);
    Put64(file, 0);  // directory offset, patched below
    const uint64_t schema = file.size();
    Put32(file, columns);
    for (uint32_t i = 0; i < columns; ++i)
        Put32(file, 4);
    for (uint32_t i = 0; i < columns; ++i) {
        file.push_back(1);  // 8-bit characters
        Put32(file, 0);
    }
    const uint64_t data = file.size();
    Put32(file, 0);  // no rows
    const uint64_t directory = file.size();
    for (int i = 0; i < 8; ++i)
        file[12 + i] = static_cast<uint8_t>(directory >> (8 * i));
    Put32(file, tables);
    for (uint32_t i = 0; i < tables; ++i)
        Put64(file, schema);
    for (uint32_t i = 0; i < tables; ++i)
        Put64(file, data);
    for (uint32_t i = 0; i < tables; ++i) {
        file.push_back(1);
        Put32(file, 0);
    }
    ASSERT_LT(file.size(), 200u << 10);
    const int status = ot_test::RunWithMemoryLimit(kBudget, kSeconds, [&] {
        DatTableReader reader;
        return reader.OpenMemory(file.data(), file.size()) ? 1 : 0;
    });
    EXPECT_EQ(status, 0);

    // Two tables may still share a schema while the file pays for both uses.
    std::vector<uint8_t> small;
    Put32(small, 2);
    Put64(small, 0);
    Put64(small, 20 + 4 + 4 + 5 + 4);
    Put32(small, 1);   // one column
    Put32(small, 4);   // of 32-bit integers
    small.push_back(1);
    Put32(small, 0);
    Put32(small, 0);   // no rows
    Put32(small, 2);   // two tables
    Put64(small, 20);
    Put64(small, 20);
    Put64(small, 33);
    Put64(small, 33);
    for (int i = 0; i < 2; ++i) {
        small.push_back(1);
        Put32(small, 0);
    }
    DatTableReader reader;
    ASSERT_TRUE(reader.OpenMemory(small.data(), small.size()));
    EXPECT_EQ(reader.GetTableCount(), 2u);
    EXPECT_EQ(reader.GetColumnCount(1), 1u);
}
