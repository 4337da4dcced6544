/*
 * Exercises Z_File and the path, folder and enumeration functions against real files in a scratch
 * folder. Most tests prepare files with plain system calls, act through the Z_ functions with
 * backslash paths in varying case, then check the bytes on disk without Z_File. Archive access
 * runs against a fake set of hooks backed by a map, with a counter of open entries. The logical
 * current directory, the archive hooks and the time zone are shared by the whole process, so the
 * order of steps within a test matters.
 */
#include "z_standard/Z_File.h"
#include "z_standard/tests/support/ScratchFolderTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

std::string Utf8(const Z_String& s) {
    return s.GetUtf8();
}

class ZFileTest : public ScratchFolderTest {
protected:
    ZFileTest() : ScratchFolderTest("z_file") {}
    void TearDown() override {
        // Makes the file writable again before the base class tears down. In tests without this
        // file the call fails and its result is ignored.
        chmod((m_Root + "/ro.txt").c_str(), 0644);
        ScratchFolderTest::TearDown();
    }
    // Reads through the standard library, so the check doesn't depend on the code under test. A
    // missing file also gives an empty string, so an expected "" doesn't prove that the file
    // exists.
    std::string Get(const std::string& rel) {
        std::ifstream in(m_Root + "/" + rel, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The path goes to the system as it is, with forward slashes and exact case, so this also
    // checks the spelling of the folders created.
    bool IsDir(const std::string& rel) {
        struct stat st;
        return stat((m_Root + "/" + rel).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
};

TEST_F(ZFileTest, OpenWriteCreatesTheFoldersOfItsPath) {
    Z_File file;
    ASSERT_TRUE(file.OpenWrite(Z_String("a\\b\\c.txt")));
    EXPECT_TRUE(IsDir("a"));
    EXPECT_TRUE(IsDir("a/b"));
    EXPECT_TRUE(file.IsWritable());
    EXPECT_TRUE(file.Write("xyz", 1, 3));
    EXPECT_TRUE(file.Write(nullptr, 0, 5));  // a product of 0 touches nothing
    EXPECT_TRUE(file.Write("!", 1, 1, true));
    EXPECT_TRUE(file.Close());
    // Close reports whether there was something to close, so a second call gives false.
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(Get("a/b/c.txt"), "xyz!");

    // The same file again, named in another case: replaced, not duplicated.
    ASSERT_TRUE(file.OpenWrite(Z_String("A\\B\\C.TXT")));
    EXPECT_TRUE(file.Close());
    // Looked up under the first spelling: the earlier "xyz!" is gone, so opening for writing
    // emptied the existing file.
    EXPECT_EQ(Get("a/b/c.txt"), "");
    EXPECT_FALSE(file.OpenWrite(Z_String("")));
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(ZFileTest, OpenWriteReplacesAReadOnlyFile) {
    Put("ro.txt", "old");
    ASSERT_TRUE(Z_SetFileAttributes(Z_String("ro.txt"), 0x40));
    Z_File file;
    EXPECT_FALSE(file.Write("x", 1, 1));  // not open for writing
    ASSERT_TRUE(file.OpenWrite(Z_String("ro.txt")));
    EXPECT_TRUE(file.Write("new", 1, 3));
    file.Close();
    EXPECT_EQ(Get("ro.txt"), "new");
}

// A trailing backslash makes the name that of a folder. Dropping it silently would let OpenWrite
// empty the file or Z_DeleteFile remove it, so every call here must refuse and the content must
// survive.
TEST_F(ZFileTest, ANameEndingInABackslashLeavesTheFileOfThatNameAlone) {
    Put("keep.txt", "precious");
    Z_File file;
    EXPECT_FALSE(file.OpenWrite(Z_String("keep.txt\\")));
    EXPECT_FALSE(file.OpenRead(Z_String("KEEP.TXT\\")));
    EXPECT_FALSE(file.OpenReadIn(Z_String("keep.txt\\"), nullptr));
    EXPECT_FALSE(Z_DeleteFile(Z_String("keep.txt\\")));
    EXPECT_EQ(Z_GetFileTime(Z_String("keep.txt\\")), 0u);
    EXPECT_EQ(Get("keep.txt"), "precious");
}

TEST_F(ZFileTest, ASecondWriterOfAnOpenFileFailsAndTheFirstGoesOn) {
    Z_File first, second;
    ASSERT_TRUE(first.OpenWrite(Z_String("log.txt"), true));
    EXPECT_TRUE(first.Write("one", 1, 3));
    // The name differs in case but means the same file, so the open writer is recognised. Deleting
    // is refused for as long as that writer holds the file.
    EXPECT_FALSE(second.OpenWrite(Z_String("LOG.txt"), true));
    EXPECT_FALSE(Z_DeleteFile(Z_String("log.txt")));
    EXPECT_TRUE(first.Write("two", 1, 3));
    first.Close();
    EXPECT_EQ(Get("log.txt"), "onetwo");
}

TEST_F(ZFileTest, AShortReadFailsAndAMemoryFileKeepsItsPosition) {
    Put("ten.bin", "0123456789");
    Z_File file;
    ASSERT_TRUE(file.OpenMemory(Z_String("ten.bin")));
    EXPECT_EQ(file.GetMode(), Z_File::kMemory);
    char buf[16] = {};
    ASSERT_TRUE(file.Seek(6));
    // Four bytes remain after position 6 and ten are asked for. A memory file refuses the whole
    // read and stays at 6, so the next read of 4 still gets "6789".
    EXPECT_FALSE(file.Read(buf, 1, 10));
    int64_t at = -1;
    ASSERT_TRUE(file.Tell(at));
    EXPECT_EQ(at, 6);
    ASSERT_TRUE(file.Read(buf, 1, 4));
    EXPECT_STREQ(buf, "6789");
    // With a count of 0 the buffer isn't needed and null is accepted. One byte into a null buffer
    // fails.
    EXPECT_TRUE(file.Read(nullptr, 4, 0));
    EXPECT_FALSE(file.Read(nullptr, 1, 1));
    // A product beyond 32 bits is refused, not wrapped.
    ASSERT_TRUE(file.Seek(0));
    // 0x10000 * 0x10000 is 2^32, which wraps to 0 in 32 bits and would pass for an empty read that
    // succeeds.
    EXPECT_FALSE(file.Read(buf, 0x10000, 0x10000));
    ASSERT_TRUE(file.Tell(at));
    EXPECT_EQ(at, 0);

    // A disk file moves by what it could read.
    ASSERT_TRUE(file.OpenRead(Z_String("ten.bin")));
    EXPECT_EQ(file.GetMode(), Z_File::kDisk);
    ASSERT_TRUE(file.Seek(6));
    // Asks for 2 * 5 = 10 bytes with 4 left. The call fails as it does in memory, but the position
    // ends at 10 instead of staying at 6.
    EXPECT_FALSE(file.Read(buf, 2, 5));
    ASSERT_TRUE(file.Tell(at));
    EXPECT_EQ(at, 10);
}

TEST_F(ZFileTest, SeekLimitsDependOnTheKindOfFile) {
    Put("ten.bin", "0123456789");
    Z_File disk, memory, writer;
    ASSERT_TRUE(disk.OpenRead(Z_String("ten.bin")));
    ASSERT_TRUE(memory.OpenMemory(Z_String("ten.bin")));
    ASSERT_TRUE(writer.OpenWrite(Z_String("out.bin")));

    // For ten bytes, a file read from disk accepts positions 0 to 9, a memory file also 10, and a
    // file being written goes far past its end. Negative positions fail for all three.
    EXPECT_TRUE(disk.Seek(9));
    EXPECT_FALSE(disk.Seek(10));  // exactly the size
    EXPECT_TRUE(memory.Seek(10));
    EXPECT_FALSE(memory.Seek(11));
    EXPECT_TRUE(writer.Seek(1000));
    for (Z_File* f : {&disk, &memory, &writer}) EXPECT_FALSE(f->Seek(-1));

    int64_t at = 0;
    ASSERT_TRUE(disk.Seek(4));
    // 4 + 6 = 10 is the size itself, which the disk limit excludes.
    EXPECT_FALSE(disk.Skip(6));  // a failed seek keeps the position
    ASSERT_TRUE(disk.Tell(at));
    EXPECT_EQ(at, 4);
    EXPECT_TRUE(disk.Skip(-4));
    EXPECT_FALSE(disk.Skip(INT64_MAX));
    ASSERT_TRUE(disk.Tell(at));
    EXPECT_EQ(at, 0);

    uint32_t size = 0;
    uint64_t size64 = 0;
    EXPECT_TRUE(disk.GetSize(size));
    EXPECT_TRUE(memory.GetSize64(size64));
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(size64, 10u);

    Z_File closed;
    // Starts at a value other than 0, so the check below proves that Tell sets the position to 0
    // even when it fails.
    at = 7;
    EXPECT_FALSE(closed.Tell(at));
    EXPECT_EQ(at, 0);
    EXPECT_FALSE(closed.Seek(0));
    EXPECT_FALSE(closed.Read(&at, 1, 1));
    EXPECT_FALSE(closed.GetSize(size));
}

TEST_F(ZFileTest, MemoryFilesHoldExactlyTheFile) {
    Put("ten.bin", "0123456789");
    Put("empty.bin", "");
    Z_File file;
    char small[4];
    // Ten bytes don't fit into a block of four: the open fails as a whole and leaves the object
    // closed, not holding a cut-off file.
    EXPECT_FALSE(file.OpenMemory(Z_String("ten.bin"), small, sizeof small));
    EXPECT_FALSE(file.IsOpen());

    // A caller's block larger than the file: the memory file ends where the
    // file ends, not at the end of the block.
    char big[32];
    std::memset(big, '#', sizeof big);
    ASSERT_TRUE(file.OpenMemory(Z_String("ten.bin"), big, sizeof big));
    uint32_t size = 0;
    ASSERT_TRUE(file.GetSize(size));
    EXPECT_EQ(size, 10u);
    char buf[11] = {};
    // One byte more than the file holds. If the end were taken from the 32-byte block, this read
    // would succeed and return a '#'.
    EXPECT_FALSE(file.Read(buf, 1, 11));

    // An empty file is a valid memory file of size 0, unlike a missing one, whose open fails.
    ASSERT_TRUE(file.OpenMemory(Z_String("empty.bin")));
    ASSERT_TRUE(file.GetSize(size));
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(file.Read(buf, 1, 1));
    EXPECT_FALSE(file.OpenMemory(Z_String("missing.bin")));

    const unsigned char block[3] = {1, 2, 3};
    ASSERT_TRUE(file.OpenBlock(block, 3));
    unsigned char two[2];
    EXPECT_TRUE(file.Read(two, 2, 1));
    EXPECT_EQ(two[1], 2);
    // A file opened over a caller's block can be read but not written.
    EXPECT_FALSE(file.Write(two, 1, 1));
}

// A sink collects what is written, a seek back overwrites (a count patched
// after its list) and a write past the end appends; it cannot be read.
TEST_F(ZFileTest, AWriteSinkCollectsTheBytesInMemory) {
    // Filled beforehand to show that opening the sink clears the vector.
    std::vector<uint8_t> bytes = {9, 9};
    Z_File file;
    EXPECT_FALSE(file.OpenWriteSink(nullptr));
    ASSERT_TRUE(file.OpenWriteSink(&bytes));
    EXPECT_TRUE(bytes.empty());
    const uint8_t head[4] = {0, 0, 0, 0}, body[3] = {7, 8, 9}, count = 3;
    // Four bytes of head and three of body put the position at 7. The count then replaces byte 0
    // and leaves the length alone.
    ASSERT_TRUE(file.Write(head, 4, 1));
    ASSERT_TRUE(file.Write(body, 1, 3));
    int64_t at = 0;
    ASSERT_TRUE(file.Tell(at));
    EXPECT_EQ(at, 7);
    ASSERT_TRUE(file.Seek(0));
    ASSERT_TRUE(file.Write(&count, 1, 1));
    // The sink holds 7 bytes, so 8 lies past its end and is refused.
    EXPECT_FALSE(file.Seek(8));
    ASSERT_TRUE(file.Seek(5));
    // Written from position 5, the four zeros replace the 8 and the 9 and add two more bytes, so
    // the size grows from 7 to 9.
    ASSERT_TRUE(file.Write(head, 4, 1));
    uint32_t size = 0;
    ASSERT_TRUE(file.GetSize(size));
    EXPECT_EQ(size, 9u);
    uint8_t one;
    EXPECT_FALSE(file.Read(&one, 1, 1));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(bytes, (std::vector<uint8_t>{3, 0, 0, 0, 7, 0, 0, 0, 0}));
}

TEST_F(ZFileTest, ReadsFindFilesWithoutCaseAndRefuseFolders) {
    ASSERT_EQ(mkdir((m_Root + "/Levels").c_str(), 0777), 0);
    Put("Levels/Map01.LVL", "map");
    Z_File file;
    char buf[3];
    // Neither the folder nor the file is spelled as on disk, and the separator is a backslash:
    // each part of the path is matched without regard to case.
    ASSERT_TRUE(file.OpenRead(Z_String("LEVELS\\map01.lvl")));
    EXPECT_TRUE(file.Read(buf, 3, 1));
    EXPECT_EQ(std::string(buf, 3), "map");
    EXPECT_FALSE(file.OpenRead(Z_String("Levels")));
    EXPECT_FALSE(file.OpenRead(Z_String("Levels\\")));
    EXPECT_FALSE(file.OpenRead(Z_String("")));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(Z_FileExists(Z_String("levels/MAP01.lvl")));
    EXPECT_FALSE(Z_FileExists(Z_String("levels")));

    unsigned char whole[8];
    EXPECT_EQ(Z_LoadFile(Z_String("Levels\\Map01.lvl"), whole, sizeof whole), 3u);
    // A block too small for the file gives 0, the same result as the empty file below. The return
    // value alone can't tell the two apart.
    EXPECT_EQ(Z_LoadFile(Z_String("Levels\\Map01.lvl"), whole, 2), 0u);
    Put("empty", "");
    EXPECT_EQ(Z_LoadFile(Z_String("empty"), whole, sizeof whole), 0u);
    uint32_t size = 0;
    EXPECT_TRUE(Z_GetFileSize(Z_String("levels\\map01.lvl"), size));
    EXPECT_EQ(size, 3u);
    EXPECT_TRUE(Z_GetFileSizeIn(Z_String("levels\\map01.lvl"), size, nullptr));
}

// A fake archive that serves entries from a map, to check how Z_File uses
// the archive look-up.
struct FakeEntry {
    std::string data;
    uint32_t pos = 0;
};
std::map<std::string, std::string> gArchive;
// Goes up with each entry opened and down with each one closed, so 0 at the end means that Z_File
// released every handle it got.
int gOpenEntries = 0;
// Serves through its address alone, as the handle of the one fake mount.
int gMountTag = 0;

bool FakeOpenIn(Z_MountHandle mount, const Z_String& path, Z_EntryHandle* entry) {
    if (mount != &gMountTag) return false;
    // The look-up is exact, in case and in separators, so it succeeds only if Z_File hands over
    // the path in the form used as the map's key.
    auto it = gArchive.find(path.GetUtf8());
    if (it == gArchive.end()) return false;
    *entry = new FakeEntry{it->second, 0};
    ++gOpenEntries;
    return true;
}
bool FakeOpenFirst(const Z_String& path, Z_MountHandle* mount, Z_EntryHandle* entry) {
    *mount = &gMountTag;
    return FakeOpenIn(&gMountTag, path, entry);
}
bool FakeRead(Z_MountHandle, Z_EntryHandle entry, void* buffer, uint32_t size, uint32_t count) {
    FakeEntry* e = static_cast<FakeEntry*>(entry);
    // Widened before multiplying, so the product can't wrap in 32 bits. A read past the end fails
    // without moving the position.
    uint64_t n = static_cast<uint64_t>(size) * count;
    if (e->pos + n > e->data.size()) return false;
    std::memcpy(buffer, e->data.data() + e->pos, n);
    e->pos += static_cast<uint32_t>(n);
    return true;
}
bool FakeSeek(Z_MountHandle, Z_EntryHandle entry, uint32_t position) {
    FakeEntry* e = static_cast<FakeEntry*>(entry);
    // A position equal to the size is accepted, which the test below relies on when it seeks to 6
    // in "packed".
    if (position > e->data.size()) return false;
    e->pos = position;
    return true;
}
bool FakeTell(Z_MountHandle, Z_EntryHandle entry, uint32_t* position) {
    *position = static_cast<FakeEntry*>(entry)->pos;
    return true;
}
bool FakeSize(Z_MountHandle, Z_EntryHandle entry, uint64_t* size) {
    *size = static_cast<FakeEntry*>(entry)->data.size();
    return true;
}
void FakeClose(Z_MountHandle, Z_EntryHandle entry) {
    delete static_cast<FakeEntry*>(entry);
    --gOpenEntries;
}
const Z_FileArchiveHooks kFakeHooks = {FakeOpenFirst, FakeOpenIn, FakeRead, FakeSeek, FakeTell, FakeSize, FakeClose};

TEST_F(ZFileTest, TheDiskComesBeforeTheMountedArchives) {
    gArchive = {{"Interface\\both.txt", "archive"}, {"Interface\\only.txt", "packed"}};
    // The hooks hold for the whole process. They are taken out again at the end of the test, after
    // which the packed file can't be found any more.
    Z_SetFileArchiveHooks(&kFakeHooks);
    ASSERT_EQ(mkdir((m_Root + "/Interface").c_str(), 0777), 0);
    Put("Interface/both.txt", "disk");

    char buf[8] = {};
    {
        Z_File file;
        // Both places have this file and the disk wins. The next open finds nothing on disk and
        // falls through to the archive.
        ASSERT_TRUE(file.OpenRead(Z_String("Interface\\both.txt")));
        EXPECT_EQ(file.GetMode(), Z_File::kDisk);
        EXPECT_EQ(file.GetArchive(), nullptr);

        ASSERT_TRUE(file.OpenRead(Z_String("Interface\\only.txt")));
        EXPECT_EQ(file.GetMode(), Z_File::kArchive);
        EXPECT_EQ(file.GetArchive(), &gMountTag);
        EXPECT_EQ(gOpenEntries, 1);
        EXPECT_TRUE(file.Seek(6));  // an entry may be positioned at its end
        EXPECT_FALSE(file.Read(buf, 1, 1));
        EXPECT_TRUE(file.Seek(0));
        EXPECT_TRUE(file.Read(buf, 6, 1));
        EXPECT_STREQ(buf, "packed");
        // 2^32 doesn't fit the 32-bit position of the seek hook. Cut to 32 bits it would become 0
        // and wrongly succeed.
        EXPECT_FALSE(file.Seek(0x100000000ll));

        // Only the disk, or only the archive.
        EXPECT_FALSE(file.OpenReadIn(Z_String("Interface\\only.txt"), nullptr));
        // The failed open above has still closed the entry that the object held before.
        EXPECT_EQ(gOpenEntries, 0);
        ASSERT_TRUE(file.OpenReadIn(Z_String("Interface\\both.txt"), &gMountTag));
        EXPECT_EQ(file.GetMode(), Z_File::kArchive);

        ASSERT_TRUE(file.OpenMemory(Z_String("Interface\\only.txt")));
        EXPECT_EQ(file.GetMode(), Z_File::kMemory);
        EXPECT_EQ(gOpenEntries, 0);  // the entry was read and closed
    }
    EXPECT_EQ(gOpenEntries, 0);
    Z_SetFileArchiveHooks(nullptr);
    Z_File file;
    EXPECT_FALSE(file.OpenRead(Z_String("Interface\\only.txt")));
}

TEST(Z_FilePathsTest, PathMethods) {
    // The less obvious rows: "C:" without a backslash isn't absolute, a dot in a folder name
    // starts no extension, ".hidden" is all extension with an empty name, and "notes." has no
    // extension yet loses its dot in the bare name.
    struct Case {
        const char* path;
        bool absolute, hasExt;
        const char *ext, *nameExt, *name, *dir, *dirSlash;
    } cases[] = {
        {"C:", false, false, "", "C:", "C:", "", ""},
        {"C:file", false, false, "", "C:file", "C:file", "", ""},
        {"C:\\x", true, false, "", "x", "x", "C:", "C:\\"},
        {"\\x", true, false, "", "x", "x", "\\", "\\"},
        {"\\name", true, false, "", "name", "name", "\\", "\\"},
        {"name", false, false, "", "name", "name", "", ""},
        {"dir\\.hidden", false, true, "hidden", ".hidden", "", "dir", "dir\\"},
        {"a.b\\c", false, false, "", "c", "c", "a.b", "a.b\\"},
        {"Data\\Maps\\one.map.bak", false, true, "bak", "one.map.bak", "one.map", "Data\\Maps", "Data\\Maps\\"},
        {"notes.", false, false, "", "notes.", "notes", "", ""},
        {"/tmp/x.txt", true, true, "txt", "x.txt", "x", "/tmp", "/tmp/"},
    };
    for (const Case& c : cases) {
        Z_String p(c.path), out;
        EXPECT_EQ(p.IsAbsolutePath(), c.absolute) << c.path;
        EXPECT_EQ(p.HasExtension(), c.hasExt) << c.path;
        p.GetExtension(out);
        EXPECT_EQ(Utf8(out), c.ext) << c.path;
        p.GetFileName(out, true);
        EXPECT_EQ(Utf8(out), c.nameExt) << c.path;
        p.GetFileName(out, false);
        EXPECT_EQ(Utf8(out), c.name) << c.path;
        p.GetDirectory(out, false);
        EXPECT_EQ(Utf8(out), c.dir) << c.path;
        p.GetDirectory(out, true);
        EXPECT_EQ(Utf8(out), c.dirSlash) << c.path;
        // A path may take its own name.
        p.GetFileName(p, false);
        EXPECT_EQ(Utf8(p), c.name) << c.path;
    }

    // An extension is added only where there is none, and the dot in the argument is optional. A
    // final dot is used, not doubled: "notes." becomes "notes.txt". Adding a backslash to "dir\\"
    // changes nothing.
    struct Edit {
        const char* path;
        const char* addTxt;
        const char* addDotTxt;
        const char* removed;
        const char* withSlash;
        const char* withoutSlash;
    } edits[] = {
        {"notes", "notes.txt", "notes.txt", "notes", "notes\\", "notes"},
        {"notes.", "notes.txt", "notes.txt", "notes", "notes.\\", "notes."},
        {"notes.old", "notes.old", "notes.old", "notes", "notes.old\\", "notes.old"},
        {".txt", ".txt", ".txt", "", ".txt\\", ".txt"},
        {"a.b\\c", "a.b\\c.txt", "a.b\\c.txt", "a.b\\c", "a.b\\c\\", "a.b\\c"},
        {"dir\\", "dir\\.txt", "dir\\.txt", "dir\\", "dir\\", "dir"},
        {"", ".txt", ".txt", "", "\\", ""},
    };
    for (const Edit& e : edits) {
        Z_String p(e.path);
        p.AddExtension(Z_String("txt"));
        EXPECT_EQ(Utf8(p), e.addTxt) << e.path;
        // Each edit changes the string in place, so the path is set anew before the next one.
        p = e.path;
        p.AddExtension(Z_String(".txt"));
        EXPECT_EQ(Utf8(p), e.addDotTxt) << e.path;
        p = e.path;
        p.RemoveExtension();
        EXPECT_EQ(Utf8(p), e.removed) << e.path;
        p = e.path;
        p.AddBackslash();
        EXPECT_EQ(Utf8(p), e.withSlash) << e.path;
        p = e.path;
        p.RemoveBackslash();
        EXPECT_EQ(Utf8(p), e.withoutSlash) << e.path;
    }
}

TEST_F(ZFileTest, TheLogicalCurrentDirectory) {
    char processCwd[4096];
    // Kept for comparison at the end: Z_SetCurrentDirectory moves a directory of the library's
    // own, and that of the process must stay where it was.
    ASSERT_NE(getcwd(processCwd, sizeof processCwd), nullptr);

    Z_String cwd;
    Z_GetCurrentDirectory(cwd);
    std::string expected = m_Root;
    // The library gives paths with backslashes while the scratch root is in system form, so the
    // expected text is converted.
    for (char& c : expected) c = (c == '/') ? '\\' : c;
    EXPECT_EQ(Utf8(cwd), expected);
    cwd.AssignCurrentDirectory(true);
    EXPECT_EQ(Utf8(cwd), expected + "\\");

    char16_t tiny[4];
    EXPECT_FALSE(Z_GetCurrentDirectory(tiny, 4));
    // One more than the number of characters, for the terminator. This is the smallest block that
    // works here.
    std::vector<char16_t> wide(expected.size() + 1);
    EXPECT_TRUE(Z_GetCurrentDirectory(wide.data(), static_cast<uint32_t>(wide.size())));

    Z_String rel("Profiles\\p.otp");
    rel.MakeAbsolute();
    EXPECT_EQ(Utf8(rel), expected + "\\Profiles\\p.otp");
    Z_String abs("\\etc\\x");
    abs.MakeAbsolute();
    EXPECT_EQ(Utf8(abs), "\\etc\\x");

    ASSERT_TRUE(Z_CreateDirectoryTree(Z_String("Profiles\\Sub\\")));
    ASSERT_TRUE(Z_SetCurrentDirectory(Z_String("PROFILES")));
    Z_File file;
    ASSERT_TRUE(file.OpenWrite(Z_String("p.otp")));
    file.Close();
    // Starts from the new directory, goes up and comes back down in another case. This line proves
    // the file exists, which the empty text on the next one can't.
    EXPECT_TRUE(Z_FileExists(Z_String("..\\profiles\\P.OTP")));
    EXPECT_EQ(Get("Profiles/p.otp"), "");
    EXPECT_FALSE(Z_SetCurrentDirectory(Z_String("nowhere")));
    EXPECT_FALSE(Z_SetCurrentDirectory(Z_String("p.otp")));

    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(processCwd, after);
}

TEST_F(ZFileTest, FolderTreesAttributesAndTimes) {
    EXPECT_FALSE(Z_CreateDirectoryTree(Z_String("")));
    EXPECT_TRUE(Z_CreateDirectoryTree(Z_String("x\\y\\z")));
    EXPECT_TRUE(Z_IsDirectory(Z_String("X\\Y")));
    // A tree that already exists counts as success. A plain file in the middle of the path, as in
    // the case below, is a failure.
    EXPECT_TRUE(Z_CreateDirectoryTree(Z_String("x\\y\\z")));
    Put("x/file", "f");
    EXPECT_FALSE(Z_CreateDirectoryTree(Z_String("x\\file\\below")));
    EXPECT_FALSE(Z_IsDirectory(Z_String("x\\file")));
    EXPECT_FALSE(Z_DeleteFile(Z_String("x\\y")));

    uint64_t time = Z_GetFileTime(Z_String("x\\FILE"));
    // Converts Unix time to the Windows file time form: 11644473600 seconds lie between 1601 and
    // 1970, and a second has ten million units of 100 ns. The checks allow one second ahead and
    // ten minutes behind.
    uint64_t now = (static_cast<uint64_t>(::time(nullptr)) + 11644473600ull) * 10000000ull;
    EXPECT_LE(time, now + 10000000ull);
    EXPECT_GE(time, now - 600ull * 10000000ull);
    EXPECT_EQ(Z_GetFileTime(Z_String("x\\none")), 0u);
    EXPECT_EQ(Z_GetFileTime(Z_String("x\\y")), 0u);

    // 2001-12-31 23:30 UTC is already the next year an hour east of UTC.
    struct timespec times[2] = {{1009841400, 0}, {1009841400, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (m_Root + "/x/file").c_str(), times, 0), 0);
    // POSIX zone texts count westwards, so -1 means one hour east of UTC. 23:30 on 31 December
    // becomes 0:30 on 1 January, which shows that both texts use local time.
    setenv("TZ", "XXX-1", 1);
    tzset();
    Z_String text;
    EXPECT_TRUE(Z_GetFileDateText(Z_String("x\\file"), 9, text));
    EXPECT_EQ(text.GetUtf8(), "2002-01-01");
    EXPECT_TRUE(Z_GetFileTimeText(Z_String("x\\file"), 4, text));
    EXPECT_EQ(text.GetUtf8(), "0:30");
    EXPECT_FALSE(Z_GetFileDateText(Z_String("x\\none"), 9, text));
    // The zone belongs to the process, so it is put back before other tests run.
    unsetenv("TZ");
    tzset();

    EXPECT_TRUE(Z_SetFileAttributes(Z_String("x\\file"), 0x40 | 0x20));
    Z_File file;
    EXPECT_TRUE(file.OpenRead(Z_String("x\\file")));
    file.Close();
    EXPECT_TRUE(Z_SetFileAttributes(Z_String("x\\file"), 0x40 | 0x10));  // normal again
    EXPECT_TRUE(Z_SetFileAttributes(Z_String("x\\file"), 0x40));
    EXPECT_TRUE(Z_DeleteFile(Z_String("x\\file")));  // read-only goes too
    EXPECT_FALSE(Z_DeleteFile(Z_String("x\\file")));
}

TEST_F(ZFileTest, SafeWritesAndRenames) {
    ASSERT_TRUE(Z_SaveFileSafely(Z_String("store.cfg"), "v1", 2));
    // Saving under another case replaces the same file, as the read under the first name shows.
    ASSERT_TRUE(Z_SaveFileSafely(Z_String("STORE.CFG"), "v2", 2));
    EXPECT_EQ(Get("store.cfg"), "v2");

    Z_String temp;
    Z_GetTempPathFor(Z_String("save\\game.sav"), temp);
    std::string rootText = m_Root;
    for (char& c : rootText) c = (c == '/') ? '\\' : c;
    // Searching backwards from position 0 is a test for a prefix: the temporary name is absolute,
    // lies beside its target and may go on after ".tmp".
    EXPECT_EQ(Utf8(temp).rfind(rootText + "\\save\\game.sav.tmp", 0), 0u) << Utf8(temp);
    Z_File file;
    ASSERT_TRUE(file.OpenWrite(temp));
    ASSERT_TRUE(file.Write("game", 1, 4));
    // The writer is closed before the rename. While it is open the file counts as in use, as the
    // test with two writers shows for deletion.
    file.Close();
    ASSERT_TRUE(Z_RenameFile(temp, Z_String("save\\game.sav")));
    EXPECT_EQ(Get("save/game.sav"), "game");
    EXPECT_FALSE(Z_FileExists(temp));
}

struct Found {
    std::vector<std::pair<std::string, uint32_t>> items;
};
int Collect(const Z_String& path, void* user, uint32_t attributes) {
    static_cast<Found*>(user)->items.emplace_back(path.GetUtf8(), attributes);
    // The enumeration goes on after a return of 1, so the lists below are complete.
    return 1;
}

TEST_F(ZFileTest, EnumeratesFoldersLevelByLevel) {
    ASSERT_TRUE(Z_CreateDirectoryTree(Z_String("p\\sub\\deeper")));
    ASSERT_TRUE(Z_CreateDirectoryTree(Z_String("p\\.git")));
    Put("p/b.otp", "");
    Put("p/A.OTP", "");
    Put("p/.cfg", "");
    Put("p/notes.txt", "");
    Put("p/sub/c.otp", "");
    Put("p/sub/deeper/d.otp", "");
    Put("p/.git/e.otp", "");
    // A link back to the parent folder. Following it would report the same files again at ever
    // deeper paths, so the expected list has nothing below it.
    ASSERT_EQ(symlink((m_Root + "/p").c_str(), (m_Root + "/p/sub/loop").c_str()), 0);

    Found files;
    Z_EnumFolder(Z_String("p\\*.otp"), Collect, &files, Z_ENUM_FILES | Z_ENUM_RECURSE);
    // The pattern matches without regard to case, the files of a folder come before those of its
    // subfolders, and names starting with a dot are left out along with what lies below them.
    std::vector<std::pair<std::string, uint32_t>> expected = {
        {"p\\A.OTP", 0}, {"p\\b.otp", 0}, {"p\\sub\\c.otp", 0}, {"p\\sub\\deeper\\d.otp", 0}};
    EXPECT_EQ(files.items, expected);

    Found all;
    Z_EnumFolder(Z_String("p\\*"), Collect, &all, Z_ENUM_FILES | Z_ENUM_FOLDERS);
    // Without the recurse flag the subfolder is reported as an item, marked 16, but not entered.
    expected = {{"p\\A.OTP", 0}, {"p\\b.otp", 0}, {"p\\notes.txt", 0}, {"p\\sub", 16}};
    EXPECT_EQ(all.items, expected);

    Found none;
    // Three calls that must report nothing: neither files nor folders asked for, an empty pattern,
    // and no callback.
    Z_EnumFolder(Z_String("p\\*"), Collect, &none, Z_ENUM_RECURSE);
    Z_EnumFolder(Z_String(""), Collect, &none, Z_ENUM_FILES);
    Z_EnumFolder(Z_String("p\\*"), nullptr, &none, Z_ENUM_FILES);
    EXPECT_TRUE(none.items.empty());

    ASSERT_TRUE(Z_SetCurrentDirectory(Z_String("p\\sub")));
    Found bare, absolute;
    // Lists the files directly in the logical current directory, so neither the folder "deeper"
    // nor the link appears. The last argument chooses between bare names and full paths.
    Z_EnumFiles(Collect, &bare, false);
    Z_EnumFiles(Collect, &absolute, true);
    std::string rootText = m_Root;
    for (char& c : rootText) c = (c == '/') ? '\\' : c;
    EXPECT_EQ(bare.items, (std::vector<std::pair<std::string, uint32_t>>{{"c.otp", 0}}));
    EXPECT_EQ(absolute.items, (std::vector<std::pair<std::string, uint32_t>>{{rootText + "\\p\\sub\\c.otp", 0}}));
}

TEST(Z_FileStartupTest, StartupTextsAreCapturedInTheTextForm) {
    Z_String startup;
    startup.AssignStartupDirectory();
    char processCwd[4096];
    ASSERT_NE(getcwd(processCwd, sizeof processCwd), nullptr);
    std::string expected = processCwd;
    for (char& c : expected) c = (c == '/') ? '\\' : c;
    // The startup directory has no backslash at its end, so the root of the file system becomes an
    // empty text.
    if (expected == "\\") expected.clear();
    EXPECT_EQ(startup.GetUtf8(), expected);
    EXPECT_EQ(Z_String(Z_GetStartupDirectory()).GetUtf8(), expected);

    Z_String exe;
    exe.AssignExecutablePath();
    Z_String name;
    exe.GetFileName(name, true);
    // Ties the test to the name of its program: renaming the test executable means changing this
    // text.
    EXPECT_EQ(name.GetUtf8(), "test_z_standard");
    EXPECT_TRUE(exe.IsAbsolutePath());
    EXPECT_TRUE(Z_FileExists(exe));
}

}  // namespace
