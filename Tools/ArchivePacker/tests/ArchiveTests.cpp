// Archives written by the packer, mounted and read through Z_File.
#include "Tools/ArchivePacker/ArchivePacker.h"

#include "z_standard/Z_Archive.h"
#include "z_standard/Z_Compress.h"
#include "z_standard/Z_File.h"
#include "z_standard/tests/support/ScratchFolderTest.h"
#include "z_standard/Z_ByteOrder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>
#include "support/TestBytes.h"

namespace {


// Expects a freshly opened file, since it asks for the full size from the current position. It
// uses EXPECT because the ASSERT macros cannot be used in a function that returns a value.
std::string ReadAll(Z_File& f)
{
    uint32_t size = 0;
    EXPECT_TRUE(f.GetSize(size));
    std::string s(size, '\0');
    EXPECT_TRUE(f.Read(s.data(), 1, size));
    return s;
}

// Mounts outlive the handles that tests hold, so every mount made through Mount is recorded here
// and released in TearDown. Otherwise a later test's OpenRead could find entries of an earlier
// one.
class ArchiveTest : public ScratchFolderTest
{
protected:
    ArchiveTest() : ScratchFolderTest("ot_kpx") {}
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        // A fatal failure in the base class only returns from that function, so it has to be
        // tested for here before going on.
        if (HasFatalFailure())
            return;
        // The long run of one letter packs well, and the distinct tail shows whether unpacking
        // reached the end of the 6024 bytes.
        m_Packed = std::string(6000, 'p') + "tail of the packed entry";
        m_Stored = "stored entry bytes";
    }
    void TearDown() override
    {
        // Unmounting returns the handle while references remain and null once the archive is gone,
        // so the loop drops every reference. A handle the test has already released gives null at
        // once.
        for (Z_MountHandle m : m_Mounts)
            while (Z_UnmountArchive(m) != nullptr) {
            }
        ScratchFolderTest::TearDown();
    }

    // The standard test archive: a stored and a compressed entry in a
    // subfolder, and one entry in no folder.
    std::vector<uint8_t> Build(const std::string& storedText, const std::string& packedText)
    {
        ArchivePacker::Packer p;
        std::string error;
        // The two folder spellings differ in their separator but normalise to the same folder. In
        // table order the entries are packed.txt, stored.txt and then root.txt.
        EXPECT_TRUE(p.AddFile("Maps\\Big", "stored.txt", Bytes(storedText), false, &error)) << error;
        EXPECT_TRUE(p.AddFile("Maps/Big", "packed.txt", Bytes(packedText), true, &error)) << error;
        EXPECT_TRUE(p.AddFile("", "root.txt", Bytes("at the root"), false, &error)) << error;
        std::vector<uint8_t> file;
        EXPECT_TRUE(p.Build(&file, &error)) << error;
        return file;
    }
    Z_MountHandle Mount(const char* path, bool byName = false)
    {
        Z_MountHandle m = Z_MountArchive(Z_String(path), byName, 0);
        // A refused mount is still returned to the caller but not recorded for TearDown.
        if (m != nullptr)
            m_Mounts.push_back(m);
        return m;
    }

    std::string m_Packed;
    std::string m_Stored;
    std::vector<Z_MountHandle> m_Mounts;
};

}  // namespace

TEST_F(ArchiveTest, ReadsStoredAndCompressedEntriesThroughZFile)
{
    Put("data.kpx", Build(m_Stored, m_Packed));
    Z_MountHandle m = Mount("data.kpx");
    ASSERT_NE(m, nullptr);

    Z_File f;
    // The path differs in case from the one that was packed; lookups ignore ASCII case in both
    // folder and name.
    ASSERT_TRUE(f.OpenRead(Z_String("maps\\BIG\\Stored.txt")));
    EXPECT_EQ(f.GetMode(), Z_File::kArchive);
    EXPECT_EQ(f.GetArchive(), m);
    EXPECT_EQ(ReadAll(f), m_Stored);
    ASSERT_TRUE(f.OpenRead(Z_String("Maps\\Big\\packed.txt")));
    EXPECT_EQ(ReadAll(f), m_Packed);
    ASSERT_TRUE(f.OpenRead(Z_String("root.txt")));
    EXPECT_EQ(ReadAll(f), "at the root");
    // Folder mode: the folder must match; a path without one finds only
    // entries in no folder.
    EXPECT_FALSE(f.OpenRead(Z_String("stored.txt")));
    EXPECT_FALSE(f.OpenRead(Z_String("Maps\\stored.txt")));
    // The whole folder path has to match; sharing its last part "Big" is not enough.
    EXPECT_FALSE(f.OpenRead(Z_String("Other\\Big\\packed.txt")));

    // Reads are all-or-nothing and keep the position when they fail; an entry
    // seeks up to its size inclusive.
    for (const char* path : {"Maps\\Big\\stored.txt", "Maps\\Big\\packed.txt"}) {
        ASSERT_TRUE(f.OpenRead(Z_String(path)));
        uint32_t size = 0;
        ASSERT_TRUE(f.GetSize(size));
        // Four bytes before the end, a read of five must fail. The read of four after it succeeds
        // only if the failed one left the position alone. For the 18-byte stored entry that means
        // position 14, then seeks to 18 (allowed) and 19 (refused), with Tell still giving 18.
        ASSERT_TRUE(f.Seek(size - 4));
        char buf[8];
        EXPECT_FALSE(f.Read(buf, 1, 5));
        EXPECT_TRUE(f.Read(buf, 1, 4));
        EXPECT_TRUE(f.Seek(size));
        EXPECT_FALSE(f.Seek(size + 1));
        int64_t pos = 0;
        EXPECT_TRUE(f.Tell(pos));
        EXPECT_EQ(pos, size);
    }
}

TEST_F(ArchiveTest, ByNameModeIgnoresTheFolder)
{
    Put("byname.kpx", Build(m_Stored, m_Packed));
    ASSERT_NE(Mount("byname.kpx", true), nullptr);
    Z_File f;
    // The folder part is dropped before the lookup, so a folder that is not in the archive does no
    // harm, while an unknown file name still fails.
    ASSERT_TRUE(f.OpenRead(Z_String("any\\folder\\packed.txt")));
    EXPECT_EQ(ReadAll(f), m_Packed);
    ASSERT_TRUE(f.OpenRead(Z_String("STORED.TXT")));
    EXPECT_EQ(ReadAll(f), m_Stored);
    EXPECT_FALSE(f.OpenRead(Z_String("x\\missing.txt")));
}

TEST_F(ArchiveTest, DiskBeatsArchiveAndABadCrcFallsThroughToTheNextArchive)
{
    // First archive: its compressed entry's CRC is damaged.
    std::vector<uint8_t> bad = Build("first", "first packed " + m_Packed);
    size_t table = 0;
    while (bad[table] != 0x1A)
        ++table;
    // Steps over the 0x1A that ends the preamble and the 32-byte header, landing on the first
    // entry record.
    table += 1 + 32;
    // The entry count is the second header word: 28 bytes before the table is byte 4 of the
    // 32-byte header.
    const uint32_t n = Z_ReadLE32(bad.data() + table - 28);
    bool damaged = false;
    for (uint32_t i = 0; i < n; ++i) {
        const size_t e = table + 40 * i;
        // The first word of a 40-byte record is the compressed flag; the word at 24 is the low
        // half of the data offset.
        if (Z_ReadLE32(bad.data() + e) != 0) {
            // Only the checksum changes and the packed bytes stay intact, so the entry can be
            // refused only by comparing checksums.
            bad[Z_ReadLE32(bad.data() + e + 24) + 8] ^= 0x55;  // the block header's CRC
            damaged = true;
        }
    }
    ASSERT_TRUE(damaged);
    Put("first.kpx", bad);
    // The packed text differs from the first archive's, which starts with "first packed ", so the
    // read below shows which archive answered.
    Put("second.kpx", Build("second", m_Packed));
    ASSERT_NE(Mount("first.kpx"), nullptr);
    ASSERT_NE(Mount("second.kpx"), nullptr);

    Z_File f;
    ASSERT_TRUE(f.OpenRead(Z_String("Maps\\Big\\stored.txt")));
    EXPECT_EQ(ReadAll(f), "first");  // mount order
    ASSERT_TRUE(f.OpenRead(Z_String("Maps\\Big\\packed.txt")));
    EXPECT_EQ(ReadAll(f), m_Packed);  // the damaged entry is skipped

    // Each mkdir creates one level, so parents come first. The relative path matches the archive
    // entry, and the file on disk must now win over both mounts.
    mkdir((m_Root + "/Maps").c_str(), 0755);
    mkdir((m_Root + "/Maps/Big").c_str(), 0755);
    Put("Maps/Big/stored.txt", Bytes("on disk"));
    ASSERT_TRUE(f.OpenRead(Z_String("Maps\\Big\\stored.txt")));
    EXPECT_EQ(f.GetMode(), Z_File::kDisk);
    EXPECT_EQ(ReadAll(f), "on disk");
}

TEST_F(ArchiveTest, DamagedCompressedEntryAloneCannotBeOpened)
{
    std::vector<uint8_t> file = Build(m_Stored, m_Packed);
    Put("good.kpx", file);
    Z_MountHandle m = Mount("good.kpx");
    Z_Archive* a = Z_GetArchive(m);
    ASSERT_NE(a, nullptr);
    uint32_t index = 0;
    // The index is a position in the entry table, so it also locates the record in the raw bytes
    // below.
    ASSERT_TRUE(a->FindEntry(Z_String("Maps\\Big\\packed.txt"), &index));
    // Flip one packed byte in place: the stream or its CRC check fails.
    size_t table = 0;
    while (file[table] != 0x1A)
        ++table;
    const size_t e = table + 1 + 32 + 40 * index;
    // Goes to the entry's data, past the 12-byte block header and 20 bytes into the packed stream.
    file[Z_ReadLE32(file.data() + e + 24) + 12 + 20] ^= 0x01;
    Put("bad.kpx", file);
    Z_MountHandle b = Mount("bad.kpx");
    ASSERT_NE(b, nullptr);
    Z_File f;
    // good.kpx is still mounted and holds the same path, so the lookup is limited to the damaged
    // archive; a plain OpenRead could be answered by the good one.
    EXPECT_FALSE(f.OpenReadIn(Z_String("Maps\\Big\\packed.txt"), b));
    // The damage stays confined to one entry: the archive mounts and its other entries open.
    EXPECT_TRUE(f.OpenReadIn(Z_String("Maps\\Big\\stored.txt"), b));
}

TEST_F(ArchiveTest, MountsAreSharedByAbsolutePath)
{
    Put("shared.kpx", Build(m_Stored, m_Packed));
    // Mounted directly, not through Mount, because the test counts the references and releases
    // both itself.
    Z_MountHandle a = Z_MountArchive(Z_String("shared.kpx"), false, 0);
    ASSERT_NE(a, nullptr);
    Z_String absolute;
    // An absolute path in different case must still lead to the existing mount, giving the same
    // handle and a reference count of 2 instead of a second archive.
    Z_HostPathToText(m_Root + "/SHARED.kpx", absolute);
    Z_MountHandle b = Z_MountArchive(absolute, false, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(Z_GetArchiveReferences(a), 2u);
    // The first unmount only lowers the count and returns the handle, so the archive can still be
    // read. The second one removes it and returns null.
    EXPECT_EQ(Z_UnmountArchive(a), a);
    EXPECT_NE(Z_GetArchive(a), nullptr);
    Z_File f;
    EXPECT_TRUE(f.OpenRead(Z_String("root.txt")));
    f.Close();
    EXPECT_EQ(Z_UnmountArchive(a), nullptr);
    EXPECT_EQ(Z_GetArchive(a), nullptr);
    EXPECT_FALSE(f.OpenRead(Z_String("root.txt")));
    EXPECT_EQ(Z_UnmountArchive(a), nullptr);  // stale handle: nothing happens
}

TEST_F(ArchiveTest, OverrideFolderReplacesEntries)
{
    Put("ovr.kpx", Build(m_Stored, m_Packed));
    Z_MountHandle m = Mount("ovr.kpx");
    ASSERT_NE(m, nullptr);
    mkdir((m_Root + "/patch").c_str(), 0755);
    mkdir((m_Root + "/patch/Maps").c_str(), 0755);
    mkdir((m_Root + "/patch/Maps/Big").c_str(), 0755);
    Put("patch/Maps/Big/packed.txt", Bytes("patched"));
    Z_Archive* a = Z_GetArchive(m);
    // A folder that does not exist is refused.
    EXPECT_FALSE(a->SetOverrideDirectory(Z_String("no such folder")));
    ASSERT_TRUE(a->SetOverrideDirectory(Z_String("patch")));
    Z_File f;
    ASSERT_TRUE(f.OpenReadIn(Z_String("Maps\\Big\\packed.txt"), m));
    EXPECT_EQ(ReadAll(f), "patched");
    // The override folder has no stored.txt, so this entry still comes from the archive itself.
    ASSERT_TRUE(f.OpenReadIn(Z_String("Maps\\Big\\stored.txt"), m));
    EXPECT_EQ(ReadAll(f), m_Stored);
}

TEST_F(ArchiveTest, ByNameOverrideSearchesSubfolders)
{
    Put("ovr2.kpx", Build(m_Stored, m_Packed));
    Z_MountHandle m = Mount("ovr2.kpx", true);
    ASSERT_NE(m, nullptr);
    mkdir((m_Root + "/patch2").c_str(), 0755);
    mkdir((m_Root + "/patch2/deep").c_str(), 0755);
    mkdir((m_Root + "/patch2/deep/er").c_str(), 0755);
    // The file lies two levels down and the lookup names no folder: by-name archives search the
    // override folder's whole tree.
    Put("patch2/deep/er/stored.txt", Bytes("found below"));
    ASSERT_TRUE(Z_GetArchive(m)->SetOverrideDirectory(Z_String("patch2")));
    Z_File f;
    ASSERT_TRUE(f.OpenReadIn(Z_String("stored.txt"), m));
    EXPECT_EQ(ReadAll(f), "found below");
    ASSERT_TRUE(f.OpenReadIn(Z_String("x\\packed.txt"), m));
    EXPECT_EQ(ReadAll(f), m_Packed);
}

TEST_F(ArchiveTest, SecondCopyOfTheTablesReadsTheSame)
{
    Put("copy.kpx", Build(m_Stored, m_Packed));
    Z_Archive a;
    Z_String path("copy.kpx");
    // The last argument picks which of the two table copies is read, 0 or 1; 2 is refused.
    ASSERT_TRUE(a.Open(path, false, 1));
    EXPECT_FALSE(a.Open(path, false, 2));
    // Opened again so that the reads below do not depend on what the refused call left behind.
    ASSERT_TRUE(a.Open(path, false, 1));
    Z_EntryHandle e = a.OpenEntry(Z_String("Maps\\Big\\packed.txt"));
    ASSERT_NE(e, nullptr);
    uint32_t size = 0;
    ASSERT_TRUE(a.GetEntrySize(e, &size));
    std::string s(size, '\0');
    EXPECT_TRUE(a.ReadEntry(e, s.data(), 1, size));
    EXPECT_EQ(s, m_Packed);
    a.CloseEntry(e);
    EXPECT_FALSE(a.ReadEntry(e, s.data(), 1, 1));  // closed handle
}

// With no entries, Build still writes a full header, name tables with a count of zero and empty
// index arrays. That is a valid archive which mounts and matches no path.
TEST_F(ArchiveTest, EmptyArchiveMountsAndFindsNothing)
{
    ArchivePacker::Packer p;
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(p.Build(&file, &error));
    Put("empty.kpx", file);
    Z_MountHandle m = Mount("empty.kpx");
    ASSERT_NE(m, nullptr);
    uint32_t index = 0;
    EXPECT_FALSE(Z_GetArchive(m)->FindEntry(Z_String("a.txt"), &index));
    Z_File f;
    EXPECT_FALSE(f.OpenRead(Z_String("a.txt")));
}

TEST_F(ArchiveTest, EnumeratesNamedEntriesInTableOrder)
{
    Put("enum.kpx", Build(m_Stored, m_Packed));
    Z_MountHandle m = Mount("enum.kpx");
    ASSERT_NE(m, nullptr);
    std::vector<std::string> seen;
    // The lambda captures nothing, so it can serve as a plain function pointer; the result list
    // travels through the user pointer instead.
    auto cb = [](const Z_String& path, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(path.GetUtf8());
    };
    Z_GetArchive(m)->EnumerateEntries(cb, &seen, true);
    // Paths come back as packed, with the entry in no folder last.
    EXPECT_EQ(seen, (std::vector<std::string>{"Maps\\Big\\packed.txt", "Maps\\Big\\stored.txt", "root.txt"}));
    seen.clear();
    // With false, only entries in no folder are reported.
    Z_GetArchive(m)->EnumerateEntries(cb, &seen, false);
    EXPECT_EQ(seen, (std::vector<std::string>{"root.txt"}));
}

TEST_F(ArchiveTest, MalformedFilesAreRefused)
{
    const std::vector<uint8_t> good = Build(m_Stored, m_Packed);
    // Every cut inside the tables (the entry data is checked when opened).
    size_t tablesEnd = 0;
    {
        size_t at = 0;
        while (good[at] != 0x1A)
            ++at;
        tablesEnd = Z_ReadLE32(good.data() + at + 1 + 32 + 24);  // first entry's data
        // Takes the smallest data offset of the three entries, which is where the tables end and
        // the data begins, so the result does not depend on which entry's data comes first.
        for (uint32_t i = 0; i < 3; ++i)
            tablesEnd = std::min<size_t>(tablesEnd, Z_ReadLE32(good.data() + at + 1 + 32 + 40 * i + 24));
    }
    // Starts at 0, so an empty file is covered too, then cuts at every seventh byte before the
    // data.
    for (size_t cut = 0; cut < tablesEnd; cut += 7) {
        Put("cut.kpx", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)));
        Z_MountHandle m = Z_MountArchive(Z_String("cut.kpx"), false, 0);
        EXPECT_EQ(m, nullptr) << cut;
        // Should a cut wrongly mount, releasing it keeps the next round from getting the same
        // shared mount for the same path.
        Z_UnmountArchive(m);
    }
    // Wrong version; an entry count far beyond the file.
    std::vector<uint8_t> bad = good;
    size_t at = 0;
    while (bad[at] != 0x1A)
        ++at;
    // The lowest byte of the version word, directly after the preamble.
    bad[at + 1] = 5;
    Put("v5.kpx", bad);
    EXPECT_EQ(Z_MountArchive(Z_String("v5.kpx"), false, 0), nullptr);
    bad = good;
    // The top byte of the entry count: 3 becomes 0x7F000003, more records than the file could
    // hold.
    bad[at + 1 + 4 + 3] = 0x7F;
    Put("huge.kpx", bad);
    EXPECT_EQ(Z_MountArchive(Z_String("huge.kpx"), false, 0), nullptr);
    // A name index beyond its table.
    bad = good;
    // The name index of the first entry. The table has three names, so 0 to 2 are valid and 9 is
    // not.
    bad[at + 1 + 32 + 8] = 9;
    Put("index.kpx", bad);
    EXPECT_EQ(Z_MountArchive(Z_String("index.kpx"), false, 0), nullptr);
}

TEST_F(ArchiveTest, ByNameTakesTheFirstEntryInTableOrder)
{
    // The same file name in two folders and at the root: the table order is
    // folder "A", folder "B", then the entries in no folder.
    ArchivePacker::Packer p;
    std::string error;
    // Added in the order B, root, A, so an answer of "in A" must come from the sorted table and
    // not from the order of adding.
    ASSERT_TRUE(p.AddFile("B", "x.txt", Bytes("in B"), false, &error)) << error;
    ASSERT_TRUE(p.AddFile("", "x.txt", Bytes("at the root"), true, &error)) << error;
    ASSERT_TRUE(p.AddFile("A", "x.txt", Bytes("in A"), true, &error)) << error;
    std::vector<uint8_t> file;
    ASSERT_TRUE(p.Build(&file, &error)) << error;
    Put("dups.kpx", file);

    Z_Archive byName;
    ASSERT_TRUE(byName.Open(Z_String("dups.kpx"), true, 0));
    Z_Archive byFolder;
    ASSERT_TRUE(byFolder.Open(Z_String("dups.kpx"), false, 0));
    // One lookup path with the text expected from each of the two archives, which are opened from
    // the same file and differ only in mode.
    struct Case
    {
        const char* path;
        const char* byName;    // null: not found
        const char* byFolder;
    };
    // In folder mode "A\B\x.txt" finds nothing although folders A and B both exist, because the
    // folder is compared as one whole path. By name, every row gives the first table entry, "in
    // A".
    const Case cases[] = {
        {"any\\folder\\X.TXT", "in A", nullptr},
        {"x.txt", "in A", "at the root"},
        {"b\\x.txt", "in A", "in B"},
        {"a\\x.txt", "in A", "in A"},
        {"A\\B\\x.txt", "in A", nullptr},
    };
    for (const Case& c : cases) {
        for (Z_Archive* a : {&byName, &byFolder}) {
            const char* want = a == &byName ? c.byName : c.byFolder;
            Z_EntryHandle e = a->OpenEntry(Z_String(c.path));
            if (want == nullptr) {
                EXPECT_EQ(e, nullptr) << c.path;
                continue;
            }
            ASSERT_NE(e, nullptr) << c.path;
            uint32_t size = 0;
            ASSERT_TRUE(a->GetEntrySize(e, &size));
            std::string s(size, '\0');
            EXPECT_TRUE(a->ReadEntry(e, s.data(), 1, size));
            EXPECT_EQ(s, want) << c.path;
            a->CloseEntry(e);
        }
    }
    // A handle of one archive means nothing to another.
    Z_EntryHandle e = byName.OpenEntry(Z_String("x.txt"));
    ASSERT_NE(e, nullptr);
    uint32_t position = 7;
    char c = 0;
    EXPECT_FALSE(byFolder.ReadEntry(e, &c, 1, 1));
    EXPECT_FALSE(byFolder.TellEntry(e, &position));
    EXPECT_FALSE(byFolder.SeekEntry(e, 0));
    byFolder.CloseEntry(e);
    EXPECT_TRUE(byName.TellEntry(e, &position));
    EXPECT_EQ(position, 0u);
    // Closing the archive closes its open entries.
    byName.Close();
    EXPECT_FALSE(byName.TellEntry(e, &position));
    EXPECT_FALSE(byName.OpenEntry(Z_String("x.txt")));
}

TEST_F(ArchiveTest, ArchiveInsideAMountedArchiveMounts)
{
    // An inner archive stored in one entry and compressed in another of an
    // outer archive; each mounts through the outer one.
    const std::vector<uint8_t> inner = Build(m_Stored, m_Packed);
    // Both outer entries hold the same inner bytes, so the reads below must give equal results
    // whether the inner archive lies stored or packed.
    ArchivePacker::Packer p;
    std::string error;
    ASSERT_TRUE(p.AddFile("Levels", "stored.kpx", inner, false, &error)) << error;
    ASSERT_TRUE(p.AddFile("Levels", "packed.kpx", inner, true, &error)) << error;
    std::vector<uint8_t> outer;
    ASSERT_TRUE(p.Build(&outer, &error)) << error;
    Put("outer.kpx", outer);
    ASSERT_NE(Mount("outer.kpx"), nullptr);

    for (const char* path : {"Levels\\stored.kpx", "Levels\\packed.kpx"}) {
        Z_MountHandle m = Mount(path);
        ASSERT_NE(m, nullptr) << path;
        Z_File f;
        // Once both are mounted, the inner archives offer identical paths, so each lookup names
        // the archive it is meant for.
        ASSERT_TRUE(f.OpenReadIn(Z_String("Maps\\Big\\stored.txt"), m)) << path;
        EXPECT_EQ(ReadAll(f), m_Stored);
        ASSERT_TRUE(f.OpenReadIn(Z_String("Maps\\Big\\packed.txt"), m)) << path;
        EXPECT_EQ(ReadAll(f), m_Packed);
        Z_String name;
        // An archive inside another one still reports an absolute path as its name.
        ASSERT_TRUE(Z_GetArchive(m)->GetName(name));
        EXPECT_TRUE(name.IsAbsolutePath());
    }
}

TEST_F(ArchiveTest, EntryReadOnAnotherThreadWhileArchivesMountAndUnmount)
{
    // The sound mixer reads its entries on its own thread while the main
    // thread mounts and unmounts other archives.
    Put("sound.kpx", Build(m_Stored, m_Packed));
    for (int k = 0; k < 16; ++k)
        Put("other" + std::to_string(k) + ".kpx", Build("other", "other packed"));
    Z_MountHandle sound = Mount("sound.kpx");
    ASSERT_NE(sound, nullptr);
    // Opened before the thread starts and then used only by that thread until it is joined. It
    // goes out of scope before TearDown unmounts the archive.
    Z_File f;
    ASSERT_TRUE(f.OpenReadIn(Z_String("Maps\\Big\\stored.txt"), sound));

    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::atomic<int> reads{0};
    std::thread mixer([&] {
        char buf[6];
        while (!stop.load()) {
            // Every pass rewinds and compares the first six bytes. Errors are counted in an atomic
            // and checked on the main thread after the join.
            if (!f.Seek(0) || !f.Read(buf, 1, 6) || std::string(buf, 6) != m_Stored.substr(0, 6))
                ++failures;
            ++reads;
        }
    });
    // Fifty rounds of sixteen archives make 800 mounts and as many unmounts while the other thread
    // reads.
    for (int round = 0; round < 50; ++round) {
        std::vector<Z_MountHandle> others;
        for (int k = 0; k < 16; ++k)
            others.push_back(Z_MountArchive(Z_String(("other" + std::to_string(k) + ".kpx").c_str())));
        for (Z_MountHandle m : others) {
            EXPECT_NE(m, nullptr);
            // Null shows that this was the only reference, so the archive really goes away in each
            // round.
            EXPECT_EQ(Z_UnmountArchive(m), nullptr);
        }
    }
    // Waits for at least 100 reads, so the test cannot pass with a reader that hardly ran.
    while (reads.load() < 100) {
    }
    // Must be set before the join, as the reading thread ends only when it sees this flag.
    stop = true;
    mixer.join();
    EXPECT_EQ(failures.load(), 0);
}
