/*
 * Checks how the registry keeps settings between sessions and what it does with store files it
 * cannot fully use. The tests open the registry once to learn the store's path, close it, put
 * their own bytes there and open it again. A store that cannot be read as a whole is moved aside
 * and the session starts from defaults; one with some damaged lines is copied aside and its good
 * lines are used. Expected files are compared byte for byte, so the layout and order of the
 * written store are part of what is tested.
 */
#include "z_standard/Z_Registry.h"

#include "z_standard/Z_String.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp puts the name it chose over the X's.
        char dir[] = "/tmp/otregXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_Dir = dir;
        setenv("OT_REGISTRY_DIR", dir, 1);
    }
    void TearDown() override
    {
        // Some tests have closed the registry already and some leave it open, so Z_RegClose has to
        // accept being called twice.
        Z_RegClose();
        unsetenv("OT_REGISTRY_DIR");
        std::string cmd = "rm -rf '" + m_Dir + "'";
        (void)std::system(cmd.c_str());
    }
    // Binary mode keeps carriage returns and zero bytes as they are, so results can be compared
    // with the exact bytes a test wrote. A missing file gives an empty string.
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string m_Dir;
};

}  // namespace

TEST_F(RegistryTest, FirstRunReadsNothingAndTheNextRunReadsWhatWasWritten)
{
    Z_RegOpen(Z_String("Orvane Tessel"), 1.0f);
    EXPECT_EQ(Z_RegGetDisposition(), 1u);
    EXPECT_EQ(Z_RegGetStorePath(), m_Dir + "/Zorvan Entertainment/Orvane Tessel/Version 1.0.reg");
    float volume = 0.75f;
    uint32_t bits = 0;
    std::memcpy(&bits, &volume, 4);
    EXPECT_TRUE(Z_RegWriteDWord(Z_String("Volume"), bits));
    EXPECT_TRUE(Z_RegWriteDWord(Z_String("Width"), 1024));
    EXPECT_TRUE(Z_RegWriteString(Z_String("LastName"), Z_String("Player\tOne")));

    uint32_t value = 7;
    Z_String text("unchanged");
    // Reads answer from what was loaded at opening, not from this session's writes, so Width is
    // not found yet and value keeps its 7.
    EXPECT_FALSE(Z_RegReadDWord(Z_String("Width"), &value));
    EXPECT_FALSE(Z_RegReadString(Z_String("LastName"), &text));
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(text.GetUtf8(), "unchanged");
    Z_RegClose();
    EXPECT_EQ(Z_RegGetDisposition(), 0u);
    EXPECT_FALSE(Z_RegWriteDWord(Z_String("Width"), 1));

    Z_RegOpen(Z_String("Orvane Tessel"), 1.0f);
    EXPECT_EQ(Z_RegGetDisposition(), 2u);
    EXPECT_TRUE(Z_RegReadDWord(Z_String("width"), &value));  // names ignore case
    EXPECT_EQ(value, 1024u);
    EXPECT_TRUE(Z_RegReadDWord(Z_String("Volume"), &value));
    EXPECT_EQ(value, 0x3F400000u);
    float f = 0;
    EXPECT_TRUE(Z_RegReadFloat(Z_String("Volume"), &f));
    EXPECT_EQ(f, 0.75f);
    EXPECT_TRUE(Z_RegReadString(Z_String("LastName"), &text));
    EXPECT_EQ(text.GetUtf8(), "Player\tOne");

    // Wrong kinds and missing values leave the out values alone.
    value = 5;
    EXPECT_FALSE(Z_RegReadDWord(Z_String("LastName"), &value));
    EXPECT_EQ(value, 5u);
    EXPECT_FALSE(Z_RegReadString(Z_String("Width"), &text));
    EXPECT_FALSE(Z_RegReadDWord(Z_String("Missing"), &value));
    EXPECT_EQ(text.GetUtf8(), "Player\tOne");

    // An empty text writes nothing; texts of 511 bytes or more, which a read
    // would not deliver, are refused at write, as are names over 255 bytes.
    EXPECT_TRUE(Z_RegWriteString(Z_String("LastName"), Z_String("")));
    EXPECT_FALSE(Z_RegWriteString(Z_String("Long"), Z_String(std::string(511, 'x').c_str())));
    EXPECT_FALSE(Z_RegWriteDWord(Z_String(std::string(256, 'n').c_str()), 1));
    EXPECT_TRUE(Z_RegWriteDWord(Z_String(std::string(255, 'n').c_str()), 1));
    EXPECT_TRUE(Z_RegWriteString(Z_String("Fits"), Z_String(std::string(510, 'y').c_str())));
    Z_RegClose();
    Z_RegOpen(Z_String("Orvane Tessel"), 1.0f);
    EXPECT_TRUE(Z_RegReadString(Z_String("LastName"), &text));
    EXPECT_EQ(text.GetUtf8(), "Player\tOne");
    EXPECT_FALSE(Z_RegReadString(Z_String("Long"), &text));
    EXPECT_TRUE(Z_RegReadString(Z_String("Fits"), &text));
    EXPECT_EQ(text.GetLength(), 510u);
}

TEST_F(RegistryTest, DamagedStoreKeepsItsGoodLinesAndCountsAsExisting)
{
    // This first session yields the path and leaves the store's folder in place; the ofstream
    // below would not create a folder.
    Z_RegOpen(Z_String("Game"), 2.5f);
    const std::string path = Z_RegGetStorePath();
    ASSERT_FALSE(path.empty());
    EXPECT_NE(path.find("Version 2.5.reg"), std::string::npos);
    Z_RegClose();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // Good is 0x2A, or 42, and the doubled backslash in Text reads as one. The rest are
        // dropped one by one: bad hexadecimal digits, an unknown kind, an unfinished escape at the
        // end of a line and a number shorter than eight digits.
        out << "OTREG 1\nd\tGood\t0000002A\nd\tBadHex\t00zz0000\nq\tOdd\tx\ns\tBroken\\\n"
               "d\tShort\t12\ns\tText\tok\\\\\n";
    }
    Z_RegOpen(Z_String("Game"), 2.5f);
    EXPECT_EQ(Z_RegGetDisposition(), 2u);
    uint32_t v = 0;
    EXPECT_TRUE(Z_RegReadDWord(Z_String("Good"), &v));
    EXPECT_EQ(v, 42u);
    EXPECT_FALSE(Z_RegReadDWord(Z_String("BadHex"), &v));
    EXPECT_FALSE(Z_RegReadDWord(Z_String("Short"), &v));
    Z_String t;
    EXPECT_FALSE(Z_RegReadString(Z_String("Broken"), &t));
    EXPECT_TRUE(Z_RegReadString(Z_String("Text"), &t));
    EXPECT_EQ(t.GetUtf8(), "ok\\");
    EXPECT_EQ(Z_RegParseStore("garbage", 7), 0u);
}

TEST_F(RegistryTest, StoreThatCannotBeParsedIsKeptAsideAndNeverOverwritten)
{
    Z_RegOpen(Z_String("Game"), 1.0f);
    const std::string path = Z_RegGetStorePath();
    ASSERT_FALSE(path.empty());
    Z_RegClose();
    // The first line is correct, and a line of junk alone would only count as damaged, so it is
    // the length, 8 bytes over 1 MiB, that makes this store unreadable.
    const std::string tooLarge = "OTREG 1\n" + std::string((1u << 20), 'x');
    // The last sample contains zero bytes, so its length of 6 is given; without it the string
    // would end at the first zero.
    for (const std::string& bytes : {std::string("REGEDIT4\nd\tWidth\t00000400\n"), tooLarge,
                                     std::string("\xFF\xFE" "O\0T\0", 6)}) {
        // Clears what the previous round set aside. Otherwise the plain name would be taken and
        // this round's store would go to a numbered one.
        std::string aside = path + ".unreadable";
        (void)std::remove(aside.c_str());
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        Z_RegOpen(Z_String("Game"), 1.0f);
        EXPECT_EQ(Z_RegGetDisposition(), 1u);  // defaults, as on a first run
        std::string setAside;
        EXPECT_TRUE(Z_RegStoreWasUnreadable(&setAside));
        EXPECT_EQ(setAside, aside);
        EXPECT_TRUE(Z_RegWriteDWord(Z_String("Width"), 800));
        Z_RegClose();
        EXPECT_TRUE(ReadFile(aside) == bytes);
        // 800 is 0x320. Nothing of the rejected store is carried over: the first sample's Width of
        // 0x400 is found only in the file set aside.
        EXPECT_EQ(ReadFile(path), "OTREG 1\nd\tWidth\t00000320\n");
    }

    // A second bad store does not replace the first one kept aside.
    {
        // The last round of the loop left its file under the plain ".unreadable" name, so this one
        // has to get "-2".
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "junk";
    }
    Z_RegOpen(Z_String("Game"), 1.0f);
    std::string setAside;
    EXPECT_TRUE(Z_RegStoreWasUnreadable(&setAside));
    EXPECT_EQ(setAside, path + ".unreadable-2");
    Z_RegClose();

    // A store that parses is not reported.
    Z_RegOpen(Z_String("Game"), 1.0f);
    EXPECT_FALSE(Z_RegStoreWasUnreadable(&setAside));
    Z_RegClose();

    // Nor is one that cannot be opened for reading written over.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    // A pipe with no writer would make an ordinary blocking open for reading wait forever, so
    // Z_RegOpen has to get past it without hanging. It is then treated like any other unreadable
    // store and moved aside.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    Z_RegOpen(Z_String("Game"), 1.0f);
    EXPECT_TRUE(Z_RegStoreWasUnreadable(&setAside));
    struct stat st = {};
    EXPECT_EQ(stat(setAside.c_str(), &st), 0);
    // Still a pipe under the new name, so it was renamed and not copied.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(RegistryTest, UnreadableStoreThatCannotBeMovedStaysUntouched)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    Z_RegOpen(Z_String("Game"), 1.0f);
    const std::string path = Z_RegGetStorePath();
    ASSERT_TRUE(Z_RegWriteDWord(Z_String("Width"), 1024));
    Z_RegClose();
    // Taken while the file can still be read, for the comparison at the end.
    const std::string before = ReadFile(path);
    const std::string folder = path.substr(0, path.rfind('/'));
    // Mode 0 stops the store from being read, and a folder without write permission stops it from
    // being renamed. Both are needed: with a writable folder it would simply be moved aside.
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    Z_RegOpen(Z_String("Game"), 1.0f);
    // Starts as "x" so that the empty result below shows it was really set: the store is reported,
    // but there is no file aside to name.
    std::string setAside = "x";
    EXPECT_TRUE(Z_RegStoreWasUnreadable(&setAside));
    EXPECT_EQ(setAside, "");
    EXPECT_TRUE(Z_RegWriteDWord(Z_String("Width"), 800));  // kept for this run only
    uint32_t v = 0;
    EXPECT_FALSE(Z_RegReadDWord(Z_String("Width"), &v));
    Z_RegClose();
    // The permissions go back before the last check, since ReadFile needs to read the store and
    // TearDown needs to delete from the folder.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(ReadFile(path), before);
}

// A carriage return before the line feed and a UTF-8 mark at the start are skipped without
// counting as damage. The carriage return in Name is different: it is written as a backslash and
// an r, and has to survive as part of the value.
TEST_F(RegistryTest, StoreWithCarriageReturnsOrAByteOrderMarkIsRead)
{
    Z_RegOpen(Z_String("Game"), 1.0f);
    const std::string path = Z_RegGetStorePath();
    Z_RegClose();
    for (const char* bytes : {"OTREG 1\r\nd\tWidth\t00000400\r\ns\tName\tA\\r\r\n",
                              "\xEF\xBB\xBFOTREG 1\nd\tWidth\t00000400\ns\tName\tA\\r\n"}) {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        Z_RegOpen(Z_String("Game"), 1.0f);
        EXPECT_EQ(Z_RegGetDisposition(), 2u);
        EXPECT_FALSE(Z_RegStoreWasUnreadable(nullptr));
        uint32_t v = 0;
        EXPECT_TRUE(Z_RegReadDWord(Z_String("Width"), &v));
        EXPECT_EQ(v, 1024u);
        Z_String t;
        EXPECT_TRUE(Z_RegReadString(Z_String("Name"), &t));
        EXPECT_EQ(t.GetUtf8(), "A\r");
        Z_RegClose();
    }
}

// A store that reads but has damaged lines: those settings take their
// defaults, the file as it was is copied aside (the next write drops the
// lines), the caller is told, and a clean store is not.
TEST_F(RegistryTest, DamagedLinesOfAReadableStoreAreCountedAndTheStoreCopiedAside)
{
    Z_RegOpen(Z_String("Game"), 1.0f);
    const std::string path = Z_RegGetStorePath();
    Z_RegClose();
    // Two lines are damaged: Height, whose number is not hexadecimal, and the last one, which has
    // no known kind. The empty line between them is not counted.
    const std::string bytes = "OTREG 1\nd\tWidth\t00000400\nd\tHeight\tZZZZ\n\ns\tName\tA\nwhat is this\n";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    Z_RegOpen(Z_String("Game"), 1.0f);
    EXPECT_EQ(Z_RegGetDisposition(), 2u);
    EXPECT_FALSE(Z_RegStoreWasUnreadable(nullptr));
    std::string copy;
    EXPECT_EQ(Z_RegDamagedLines(&copy), 2u);
    EXPECT_EQ(copy, path + ".damaged");
    uint32_t v = 0;
    EXPECT_TRUE(Z_RegReadDWord(Z_String("Width"), &v));
    EXPECT_FALSE(Z_RegReadDWord(Z_String("Height"), &v));
    EXPECT_TRUE(Z_RegWriteDWord(Z_String("Height"), 600));
    Z_RegClose();
    EXPECT_TRUE(ReadFile(copy) == bytes);
    // Settings are written in order of name, not of kind or of writing. Height now holds 600,
    // which is 0x258, Width is carried over from the old store, and the unknown line is gone.
    EXPECT_EQ(ReadFile(path), "OTREG 1\nd\tHeight\t00000258\ns\tName\tA\nd\tWidth\t00000400\n");

    // Damaged again: a second copy, the first kept; a clean store says nothing.
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "OTREG 1\nx\n";
    }
    Z_RegOpen(Z_String("Game"), 1.0f);
    EXPECT_EQ(Z_RegDamagedLines(&copy), 1u);
    EXPECT_EQ(copy, path + ".damaged-2");
    Z_RegClose();
    EXPECT_TRUE(ReadFile(path + ".damaged") == bytes);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // The empty line at the end is there on purpose: a store with no other oddity must still
        // report 0 damaged lines.
        out << "OTREG 1\nd\tWidth\t00000400\n\n";
    }
    Z_RegOpen(Z_String("Game"), 1.0f);
    EXPECT_EQ(Z_RegDamagedLines(&copy), 0u);
    Z_RegClose();
}
