/*
 * Exercises the file layer against real folders under /tmp: path look-up without case, the logical
 * current directory, exclusive writers, listings, atomic replacement and the folder listings kept
 * between look-ups. Each fixture test works in a fresh temporary folder and makes its files with
 * plain streams or system calls, so the results do not depend on the code being tested. The cache
 * tests add a fake wall clock and back-dated folders, then compare the scan count before and after
 * a look-up to tell whether a folder was read again.
 */
#include "Platform/PlatFile.h"

#include "Platform/PlatTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives each test an empty folder of its own and puts the logical current directory back
// afterwards, since that setting outlives a single test.
class PlatFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char templ[] = "/tmp/plat_file_XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        root_ = templ;
        oldCwd_ = Plat_GetCurrentDirectory();
    }
    void TearDown() override {
        Plat_SetCurrentDirectory(oldCwd_.c_str());
        std::string cmd = "rm -rf '" + root_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // Creates the file under exactly the given name, with no look-up without case, so tests can
    // place names that differ only in case side by side.
    void Put(const std::string& rel, const std::string& text) {
        std::ofstream(root_ + "/" + rel, std::ios::binary) << text;
    }
    // Reads past the file layer as well. A file that cannot be opened gives an empty string, the
    // same as an empty file.
    std::string Get(const std::string& rel) {
        std::ifstream in(root_ + "/" + rel, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string root_;
    std::string oldCwd_;
};

TEST_F(PlatFileTest, ResolvesEachComponentWithoutCase) {
    ASSERT_EQ(mkdir((root_ + "/Data").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((root_ + "/Data/Maps").c_str(), 0777), 0);
    Put("Data/Maps/One.TXT", "one");

    std::string host;
    // The backslashes and the wrong case in all three parts must come back as the names on disk.
    ASSERT_TRUE(Plat_ResolvePath((root_ + "\\data\\MAPS\\one.txt").c_str(), host));
    EXPECT_EQ(host, root_ + "/Data/Maps/One.TXT");

    // Missing components are kept as given, so new files can be named.
    ASSERT_TRUE(Plat_ResolvePath((root_ + "/DATA/new/Sub\\x.bin").c_str(), host));
    EXPECT_EQ(host, root_ + "/Data/new/Sub/x.bin");

    // The exact name wins over a case-folded one; among folded ones the lowest.
    Put("Data/Maps/one.txt", "exact");
    // Three spellings now exist. In byte order capitals come before small letters, so ONE.txt is
    // lowest, then One.TXT, then one.txt.
    Put("Data/Maps/ONE.txt", "upper");
    ASSERT_TRUE(Plat_ResolvePath((root_ + "/Data/Maps/one.txt").c_str(), host));
    EXPECT_EQ(host, root_ + "/Data/Maps/one.txt");
    // No entry is spelled oNe.txt, so the lowest folded match is taken.
    ASSERT_TRUE(Plat_ResolvePath((root_ + "/Data/Maps/oNe.txt").c_str(), host));
    EXPECT_EQ(host, root_ + "/Data/Maps/ONE.txt");

    PlatFileHandle f = Plat_OpenRead((root_ + "\\DATA\\maps\\ONE.TXT").c_str());
    ASSERT_NE(f, PLAT_INVALID_FILE);
    // Zeroed and longer than the five bytes read, so the text stays terminated for the comparison.
    char buf[8] = {};
    size_t got = 0;
    EXPECT_TRUE(Plat_ReadFile(f, buf, 5, &got));
    EXPECT_STREQ(buf, "upper");
    EXPECT_TRUE(Plat_CloseFile(f));
}

TEST_F(PlatFileTest, RelativePathsUseTheLogicalCurrentDirectory) {
    // The real process directory is recorded here to show that only the logical one changes.
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(mkdir((root_ + "/Profiles").c_str(), 0777), 0);
    Put("Profiles/a.otp", "A");
    Put("top.txt", "T");

    ASSERT_TRUE(Plat_SetCurrentDirectory((root_ + "\\profiles").c_str()));
    // The stored directory takes the case found on disk, not the case asked for.
    EXPECT_EQ(Plat_GetCurrentDirectory(), root_ + "/Profiles");
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after);  // the process directory never moves

    std::string host;
    // Each input is resolved from Profiles. The last one passes through a folder "sub" that does
    // not exist: ".." simply removes the part before it.
    struct Case {
        const char* in;
        std::string out;
    } cases[] = {
        {"A.otp", root_ + "/Profiles/a.otp"},
        {".\\a.otp", root_ + "/Profiles/a.otp"},
        {"..\\TOP.txt", root_ + "/top.txt"},
        {"sub\\..\\a.otp", root_ + "/Profiles/a.otp"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Plat_ResolvePath(c.in, host)) << c.in;
        EXPECT_EQ(host, c.out) << c.in;
    }
    // A leading separator makes the path absolute, and ".." at the root stays at the root.
    ASSERT_TRUE(Plat_ResolvePath("\\..\\..\\etc", host));
    EXPECT_EQ(host, "/etc");
    // The drive letter is dropped, which leaves an absolute path.
    ASSERT_TRUE(Plat_ResolvePath("C:\\etc", host));
    EXPECT_EQ(host, "/etc");
    EXPECT_FALSE(Plat_ResolvePath("", host));

    // A missing folder is refused and the current one stays.
    EXPECT_FALSE(Plat_SetCurrentDirectory("nowhere"));
    // This name exists but is a file, so it is refused just like a missing one.
    EXPECT_FALSE(Plat_SetCurrentDirectory("a.otp"));
    EXPECT_EQ(Plat_GetCurrentDirectory(), root_ + "/Profiles");
}

TEST_F(PlatFileTest, AWriterHoldsItsFileExclusively) {
    std::string path = root_ + "/log.txt";
    PlatFileHandle first = Plat_OpenWrite(path.c_str(), true);
    ASSERT_NE(first, PLAT_INVALID_FILE);
    size_t written = 0;
    ASSERT_TRUE(Plat_WriteFile(first, "first", 5, &written));

    // The other spelling resolves to the same file, so the hold covers it too.
    EXPECT_EQ(Plat_OpenWrite((root_ + "/LOG.TXT").c_str(), false), PLAT_INVALID_FILE);
    EXPECT_FALSE(Plat_DeleteFile(path.c_str()));
    // The refused open and delete must leave the first handle usable and the file's text whole: a
    // refused open that had already truncated it would lose "first".
    ASSERT_TRUE(Plat_WriteFile(first, "+", 1, &written));
    EXPECT_EQ(Get("log.txt"), "first+");
    EXPECT_TRUE(Plat_CloseFile(first));

    PlatFileHandle second = Plat_OpenWrite(path.c_str(), false);
    ASSERT_NE(second, PLAT_INVALID_FILE);
    EXPECT_EQ(Get("log.txt"), "");  // replaced
    EXPECT_TRUE(Plat_CloseFile(second));
    // Closing gave up the hold, so the delete that failed earlier now works. The repeat fails
    // because nothing is left to delete.
    EXPECT_TRUE(Plat_DeleteFile(path.c_str()));
    EXPECT_FALSE(Plat_DeleteFile(path.c_str()));
}

TEST_F(PlatFileTest, WriteThroughWritesReachTheDiskBeforeReturning) {
    // Only a write-through file asks the system to finish each write on the
    // disk (the logs open theirs so); others are left to the system's cache.
    for (bool through : {true, false}) {
        std::string path = root_ + (through ? "/through.txt" : "/cached.txt");
        PlatFileHandle f = Plat_OpenWrite(path.c_str(), through);
        ASSERT_NE(f, PLAT_INVALID_FILE);
        // The handle is an ordinary file descriptor, so the system can be asked how it was opened.
        const int flags = fcntl(f, F_GETFL);
        EXPECT_EQ((flags & O_DSYNC) != 0, through) << flags;
        EXPECT_TRUE(Plat_CloseFile(f));
    }
}

TEST_F(PlatFileTest, ReadsSeeksAndRefusesWhatIsNotAFile) {
    Put("ten.bin", "0123456789");
    PlatFileHandle f = Plat_OpenRead((root_ + "/ten.bin").c_str());
    ASSERT_NE(f, PLAT_INVALID_FILE);
    uint64_t size = 0;
    ASSERT_TRUE(Plat_GetOpenFileSize(f, &size));
    EXPECT_EQ(size, 10u);
    ASSERT_TRUE(Plat_SeekFile(f, 6));
    char buf[16] = {};
    // Starts at a wrong value to show that a short read still reports its count.
    size_t got = 99;
    // Only 4 of the 10 bytes asked for remain after offset 6. The call returns false yet delivers
    // them, so a caller must look at the count as well as the result.
    EXPECT_FALSE(Plat_ReadFile(f, buf, 10, &got));
    EXPECT_EQ(got, 4u);
    EXPECT_STREQ(buf, "6789");
    int64_t at = 0;
    ASSERT_TRUE(Plat_TellFile(f, &at));
    EXPECT_EQ(at, 10);
    // A position before the start is refused.
    EXPECT_FALSE(Plat_SeekFile(f, -1));
    EXPECT_TRUE(Plat_CloseFile(f));

    bool isFolder = false;
    EXPECT_EQ(Plat_OpenRead(root_.c_str(), &isFolder), PLAT_INVALID_FILE);
    EXPECT_TRUE(isFolder);
    // The flag is still true from the call above, so this also checks that the open resets it.
    EXPECT_EQ(Plat_OpenRead((root_ + "/missing").c_str(), &isFolder), PLAT_INVALID_FILE);
    EXPECT_FALSE(isFolder);
    EXPECT_EQ(Plat_OpenWrite(root_.c_str(), false), PLAT_INVALID_FILE);
    // It exists and is no folder, but it is not a regular file either.
    EXPECT_EQ(Plat_OpenRead("/dev/null"), PLAT_INVALID_FILE);
}

TEST_F(PlatFileTest, ListsFoldersInOneOrderWithoutDotEntries) {
    Put("b.txt", "");
    Put("A.txt", "");
    Put(".hidden", "");
    ASSERT_EQ(mkdir((root_ + "/c").c_str(), 0777), 0);
    // A link back to the listed folder: anyone walking folders recursively needs isSymlink to
    // avoid going round for ever.
    ASSERT_EQ(symlink(root_.c_str(), (root_ + "/loop").c_str()), 0);

    std::vector<PlatDirEntry> entries;
    ASSERT_TRUE(Plat_ListDirectory(root_.c_str(), entries));
    std::vector<std::string> names;
    for (const PlatDirEntry& e : entries) names.push_back(e.name);
    // The order is by byte value: the dot comes before capitals and capitals before small letters.
    // Hidden names are listed; only "." and ".." are left out.
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "A.txt", "b.txt", "c", "loop"}));
    EXPECT_FALSE(entries[1].isDirectory);
    EXPECT_TRUE(entries[3].isDirectory);
    EXPECT_FALSE(entries[3].isSymlink);
    // isDirectory describes the link's target, while isSymlink describes the entry itself.
    EXPECT_TRUE(entries[4].isDirectory);
    EXPECT_TRUE(entries[4].isSymlink);
    EXPECT_FALSE(Plat_ListDirectory((root_ + "/none").c_str(), entries));
}

TEST(PlatWildcardTest, MatchesLikeWindowsPatterns) {
    // Matching ignores case, and "*.*" also accepts a name without a dot. "?" stands for one
    // character, not one byte: the accented letter in the "m?p" case is two bytes of UTF-8. An
    // empty pattern matches only an empty name.
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*", "anything.txt", true},   {"*.*", "noext", true},     {"*.otp", "Player.OTP", true},
        {"*.otp", "player.otpx", false}, {"?.txt", "a.txt", true},  {"?.txt", "ab.txt", false},
        {"a*b*c", "axxbyyc", true},    {"a*b*c", "axxbyy", false}, {"*.kpx", "x.kpx.bak", false},
        {"m?p", "m\xC3\xA9p", true},   {"", "", true},             {"", "a", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Plat_MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(PlatFileTest, WholeFileWritesReplaceAtomically) {
    std::string path = root_ + "/store.cfg";
    ASSERT_TRUE(Plat_WriteFileAtomically(path.c_str(), "old", 3));
    // The other spelling must replace the existing file; a second file beside it would make the
    // entry count below 2.
    ASSERT_TRUE(Plat_WriteFileAtomically((root_ + "/STORE.CFG").c_str(), "newer", 5));
    EXPECT_EQ(Get("store.cfg"), "newer");
    std::vector<PlatDirEntry> entries;
    ASSERT_TRUE(Plat_ListDirectory(root_.c_str(), entries));
    ASSERT_EQ(entries.size(), 1u);  // no temporary file left behind
    // The parent folders are not created on the way.
    EXPECT_FALSE(Plat_WriteFileAtomically((root_ + "/no/such/folder.cfg").c_str(), "x", 1));

    std::string temp = Plat_TempPathFor(path.c_str());
    // rfind with position 0 tests for a prefix. The temporary name lies beside its target, because
    // a rename can replace a file atomically only within one file system.
    EXPECT_EQ(temp.rfind(root_ + "/store.cfg.tmp", 0), 0u);
    // Two calls for one path give different names, so two writes do not share a temporary file.
    EXPECT_NE(temp, Plat_TempPathFor(path.c_str()));
}

TEST_F(PlatFileTest, HostFileReadsTellOpenFailuresFromBrokenReads) {
    // The explicit length keeps the zero byte, which a plain C string would end at.
    Put("exact.txt", std::string("a\0b", 3));
    std::string out;
    EXPECT_EQ(Plat_ReadHostFile((root_ + "/exact.txt").c_str(), &out), PLAT_HOST_READ_OK);
    EXPECT_EQ(out, std::string("a\0b", 3));
    // Host paths are taken as they are: no case-insensitive look-up.
    EXPECT_EQ(Plat_ReadHostFile((root_ + "/EXACT.TXT").c_str(), &out), PLAT_HOST_READ_CANNOT_OPEN);
    // A folder opens but cannot be read.
    EXPECT_EQ(Plat_ReadHostFile(root_.c_str(), &out), PLAT_HOST_READ_FAILED);
}

TEST_F(PlatFileTest, FoldersAttributesAndRenames) {
    std::string dir = root_ + "/New";
    EXPECT_TRUE(Plat_CreateDirectory(dir.c_str()));
    EXPECT_FALSE(Plat_CreateDirectory((root_ + "/new").c_str()));  // exists, by another case
    EXPECT_TRUE(Plat_IsDirectory((root_ + "\\NEW").c_str()));
    // Deleting files does not work on folders; they have a call of their own.
    EXPECT_FALSE(Plat_DeleteFile(dir.c_str()));

    Put("New/f.txt", "12345");
    PlatFileInfo info;
    ASSERT_TRUE(Plat_GetFileInfo((root_ + "/new/F.TXT").c_str(), &info));
    EXPECT_FALSE(info.isDirectory);
    EXPECT_EQ(info.size, 5u);
    EXPECT_GT(info.writeTimeSec, 1500000000);
    EXPECT_TRUE(Plat_SetReadOnly((root_ + "/new/f.txt").c_str(), true));
    // The info is fetched again after each change, since the struct is only a snapshot.
    ASSERT_TRUE(Plat_GetFileInfo((root_ + "/new/f.txt").c_str(), &info));
    EXPECT_TRUE(info.isReadOnly);
    EXPECT_TRUE(Plat_SetReadOnly((root_ + "/new/f.txt").c_str(), false));
    ASSERT_TRUE(Plat_GetFileInfo((root_ + "/new/f.txt").c_str(), &info));
    EXPECT_FALSE(info.isReadOnly);

    EXPECT_TRUE(Plat_RenameFile((root_ + "/new/f.txt").c_str(), (root_ + "/new/g.txt").c_str()));
    EXPECT_EQ(Get("New/g.txt"), "12345");
    EXPECT_FALSE(Plat_RemoveDirectory(dir.c_str()));  // not empty
    // The folder can go only once its last file has gone.
    EXPECT_TRUE(Plat_DeleteFile((root_ + "/new/g.txt").c_str()));
    EXPECT_TRUE(Plat_RemoveDirectory(dir.c_str()));
    EXPECT_FALSE(Plat_GetFileInfo(dir.c_str(), &info));
}

// A name that ends in a separator names a folder: it never reaches a file of
// that name, so a file is neither opened, replaced nor deleted through it.
TEST_F(PlatFileTest, ATrailingSeparatorNeverNamesAFile) {
    Put("keep.txt", "precious");
    ASSERT_EQ(mkdir((root_ + "/Dir").c_str(), 0777), 0);
    for (const char* tail : {"/keep.txt/", "\\KEEP.TXT\\"}) {
        std::string path = root_ + tail;
        // Starts true, so the check shows that the failed open clears it: the name underneath is a
        // file.
        bool isFolder = true;
        EXPECT_EQ(Plat_OpenRead(path.c_str(), &isFolder), PLAT_INVALID_FILE) << tail;
        EXPECT_FALSE(isFolder) << tail;
        EXPECT_EQ(Plat_OpenWrite(path.c_str(), false), PLAT_INVALID_FILE) << tail;
        EXPECT_FALSE(Plat_DeleteFile(path.c_str())) << tail;
        PlatFileInfo info;
        EXPECT_FALSE(Plat_GetFileInfo(path.c_str(), &info)) << tail;
    }
    // An open for writing replaces the content, so an intact text shows that no attempt got
    // through.
    EXPECT_EQ(Get("keep.txt"), "precious");

    // The same ending on a real folder is accepted and still finds it without case.
    bool isFolder = false;
    EXPECT_EQ(Plat_OpenRead((root_ + "/dir\\").c_str(), &isFolder), PLAT_INVALID_FILE);
    EXPECT_TRUE(isFolder);
    PlatFileInfo info;
    ASSERT_TRUE(Plat_GetFileInfo((root_ + "/dir\\").c_str(), &info));
    EXPECT_TRUE(info.isDirectory);
}

// Folder listings kept for the look-up without case: a folder that has not
// changed for a while is read once; any change of its entries is seen at once.
class PlatFolderCacheTest : public PlatFileTest {
protected:
    // The base set-up has to run first, as it creates the folder the tests use. The clock is moved
    // after that.
    void SetUp() override {
        PlatFileTest::SetUp();
        // The wall clock an hour ahead: every folder counts as settled.
        PlatTime_InstallFakeClock(0, (static_cast<int64_t>(time(nullptr)) + 3600) * 1000);
    }
    void TearDown() override {
        PlatTime_RemoveFakeClock();
        PlatFileTest::TearDown();
    }
    // Dates a folder's last change an hour back, so that the next change of
    // its entries gives it a different time.
    void Age(const std::string& rel) {
        struct timespec old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (root_ + rel).c_str(), old, 0), 0);
    }
    // True only if the look-up succeeds and gives exactly the expected spelling on disk.
    bool Resolves(const char* rel, const std::string& expected) {
        std::string host;
        return Plat_ResolvePath((root_ + rel).c_str(), host) && host == root_ + expected;
    }
    // Reports only whether the open worked; the handle is a plain value and can still be compared
    // after closing.
    bool Opens(const char* rel) {
        PlatFileHandle f = Plat_OpenRead((root_ + rel).c_str());
        Plat_CloseFile(f);
        return f != PLAT_INVALID_FILE;
    }
};

TEST_F(PlatFolderCacheTest, ASettledFolderIsReadOnceUntilItChanges) {
    ASSERT_EQ(mkdir((root_ + "/Data").c_str(), 0777), 0);
    Put("Data/Units.DAT", "u");
    Put("Data/units.dat.bak", "b");
    Age("/Data");

    // This first look-up may read the folder; the count is taken after it, so any later read shows
    // up as a difference.
    EXPECT_TRUE(Opens("/Data/units.dat"));
    uint64_t scans = Plat_GetFolderScanCount();
    EXPECT_TRUE(Opens("/Data/UNITS.dat"));
    EXPECT_FALSE(Opens("/Data/missing.dat"));
    // The missing name is in the middle of the path here, and the kept listing must answer that
    // too.
    EXPECT_FALSE(Opens("/Data/Missing.dat/below"));
    EXPECT_TRUE(Resolves("/Data/UNITS.DAT.BAK", "/Data/units.dat.bak"));
    EXPECT_EQ(Plat_GetFolderScanCount(), scans);

    // New entries, a removed one and a renamed one are seen at once.
    Put("Data/MISSING.DAT", "m");
    EXPECT_TRUE(Opens("/Data/missing.dat"));
    // Removed behind the file layer's back, so only the folder's changed time can reveal it.
    ASSERT_EQ(unlink((root_ + "/Data/Units.DAT").c_str()), 0);
    EXPECT_FALSE(Opens("/Data/units.dat"));
    ASSERT_EQ(rename((root_ + "/Data/units.dat.bak").c_str(), (root_ + "/Data/Units.Dat.Bak").c_str()), 0);
    EXPECT_TRUE(Resolves("/Data/units.dat.bak", "/Data/Units.Dat.Bak"));
    // When several names match, the lowest in byte order wins, cached or not.
    Put("Data/Missing.dat", "second");
    Age("/Data");
    // Asked twice on purpose: the folder has just changed, so the first look-up needs a new
    // listing, and the second can use the kept one. Both must choose the same name.
    EXPECT_TRUE(Resolves("/Data/missing.DAT", "/Data/MISSING.DAT"));
    EXPECT_TRUE(Resolves("/Data/missing.DAT", "/Data/MISSING.DAT"));

    // A folder replaced by another of the same name.
    std::string cmd = "rm -rf '" + root_ + "/Data'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_EQ(mkdir((root_ + "/Data").c_str(), 0777), 0);
    Put("Data/Other.dat", "o");
    // The new folder gets about the same back-dated time as the old one had, so the modification
    // time alone may not tell them apart.
    Age("/Data");
    EXPECT_FALSE(Opens("/Data/missing.dat"));
    EXPECT_TRUE(Opens("/Data/OTHER.DAT"));
}

TEST_F(PlatFolderCacheTest, MoreFoldersThanAreKeptStillResolve) {
    const int kFolders = 40;
    for (int i = 0; i < kFolders; ++i) {
        std::string rel = "/F" + std::to_string(i);
        ASSERT_EQ(mkdir((root_ + rel).c_str(), 0777), 0);
        Put(rel.substr(1) + "/Name.TXT", "x");
        Age(rel);
    }
    // The second round returns to folders whose listings may have been dropped in the meantime, so
    // they must be read again correctly. Each folder is tried with a name it has and one it lacks.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kFolders; ++i) {
            std::string rel = "/F" + std::to_string(i);
            EXPECT_TRUE(Resolves((rel + "/name.txt").c_str(), rel + "/Name.TXT")) << rel;
            EXPECT_FALSE(Opens((rel + "/other.txt").c_str())) << rel;
        }
    }
}

// File systems stamp folder times coarsely, so two changes close together can
// leave a folder with the same times: a folder changed in the last seconds is
// read afresh for every look-up, never kept.
TEST_F(PlatFolderCacheTest, AFolderChangedJustNowIsReadEveryTime) {
    // Puts the fake clock back to the present, so that a folder made now counts as just changed.
    PlatTime_FakeSetUnixMilliseconds(static_cast<int64_t>(time(nullptr)) * 1000);
    ASSERT_EQ(mkdir((root_ + "/Save").c_str(), 0777), 0);
    Put("Save/One.sav", "1");
    for (int i = 0; i < 3; ++i) {
        uint64_t scans = Plat_GetFolderScanCount();
        EXPECT_TRUE(Opens("/Save/one.sav"));
        EXPECT_FALSE(Opens("/Save/two.sav"));
        // Two look-ups, one found and one not, cost one read each. The third pass still costs two,
        // so nothing was kept.
        EXPECT_EQ(Plat_GetFolderScanCount(), scans + 2);
    }
    Put("Save/Two.sav", "2");
    EXPECT_TRUE(Opens("/Save/two.sav"));
}

TEST_F(PlatFolderCacheTest, AWholeFileWriteLooksItsPathUpOnce) {
    // A folder changed just now is read at every look-up: the count of
    // reads is the count of look-ups of the new file's name.
    PlatTime_FakeSetUnixMilliseconds(static_cast<int64_t>(time(nullptr)) * 1000);
    ASSERT_EQ(mkdir((root_ + "/Save").c_str(), 0777), 0);
    uint64_t scans = Plat_GetFolderScanCount();
    ASSERT_TRUE(Plat_WriteFileAtomically((root_ + "/Save/new.sav").c_str(), "n", 1));
    // One read means the path was resolved once and the result used for both the temporary file
    // and the final name. A second look-up would make it two.
    EXPECT_EQ(Plat_GetFolderScanCount(), scans + 1);
    EXPECT_EQ(Get("Save/new.sav"), "n");
}

}  // namespace
