/*
 * Checks the registry functions against real store files. The fixture gives each test its own
 * temporary directory through OT_REGISTRY_DIR and removes it afterwards. The open store is state
 * shared by all the calls, with no handle to pass. Values written in one session are read back
 * only after Z_RegClose and another Z_RegOpen, so the tests work in rounds of opening, writing,
 * closing and opening again.
 */
#include "z_standard/Z_Registry.h"

#include "z_standard/Z_String.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class Registry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's in place, so the template has to be a writable array.
        char dir[] = "/tmp/otregXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_Dir = dir;
        setenv("OT_REGISTRY_DIR", dir, 1);
    }
    void TearDown() override
    {
        // Both tests end with their store open, so it is closed before its directory is removed.
        Z_RegClose();
        unsetenv("OT_REGISTRY_DIR");
        std::string cmd = "rm -rf '" + m_Dir + "'";
        (void)std::system(cmd.c_str());
    }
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

TEST_F(Registry, FirstRunReadsNothingAndTheNextRunReadsWhatWasWritten)
{
    Z_RegOpen(Z_String("Orvane Tessel"), 1.0f);
    EXPECT_EQ(Z_RegGetDisposition(), 1u);
    EXPECT_EQ(Z_RegGetStorePath(), m_Dir + "/Zorvan Entertainment/Orvane Tessel/Version 1.0.reg");
    float volume = 0.75f;
    uint32_t bits = 0;
    // A float is stored as its raw 32 bits: 0.75 becomes 0x3F400000, which the second session
    // reads back both as an integer and as a float.
    std::memcpy(&bits, &volume, 4);
    EXPECT_TRUE(Z_RegWriteDWord(Z_String("Volume"), bits));
    EXPECT_TRUE(Z_RegWriteDWord(Z_String("Width"), 1024));
    EXPECT_TRUE(Z_RegWriteString(Z_String("LastName"), Z_String("Player\tOne")));

    uint32_t value = 7;
    Z_String text("unchanged");
    // Width was just written, yet the read fails and leaves value at 7: reads answer from what the
    // store held when it was opened.
    EXPECT_FALSE(Z_RegReadDWord(Z_String("Width"), &value));
    EXPECT_FALSE(Z_RegReadString(Z_String("LastName"), &text));
    EXPECT_EQ(value, 7u);
    EXPECT_TRUE(text == "unchanged");
    Z_RegClose();
    // The disposition is 0 while closed, 1 after opening a new store and 2 after opening an
    // existing one.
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
    EXPECT_TRUE(text == "Player\tOne");

    // Wrong kinds and missing values leave the out values alone.
    value = 5;
    EXPECT_FALSE(Z_RegReadDWord(Z_String("LastName"), &value));
    EXPECT_EQ(value, 5u);
    EXPECT_FALSE(Z_RegReadString(Z_String("Width"), &text));
    EXPECT_FALSE(Z_RegReadDWord(Z_String("Missing"), &value));
    EXPECT_TRUE(text == "Player\tOne");

    // An empty text writes nothing; texts of 511 bytes or more are not read back.
    EXPECT_TRUE(Z_RegWriteString(Z_String("LastName"), Z_String("")));
    EXPECT_TRUE(Z_RegWriteString(Z_String("Long"), Z_String(std::string(511, 'x').c_str())));
    EXPECT_TRUE(Z_RegWriteString(Z_String("Fits"), Z_String(std::string(510, 'y').c_str())));
    Z_RegClose();
    Z_RegOpen(Z_String("Orvane Tessel"), 1.0f);
    EXPECT_TRUE(Z_RegReadString(Z_String("LastName"), &text));
    EXPECT_TRUE(text == "Player\tOne");
    EXPECT_FALSE(Z_RegReadString(Z_String("Long"), &text));
    EXPECT_TRUE(Z_RegReadString(Z_String("Fits"), &text));
    EXPECT_EQ(text.GetLength(), 510u);
}

TEST_F(Registry, DamagedStoreKeepsItsGoodLinesAndCountsAsExisting)
{
    Z_RegOpen(Z_String("Game"), 2.5f);
    const std::string path = Z_RegGetStorePath();
    ASSERT_FALSE(path.empty());
    EXPECT_NE(path.find("Version 2.5.reg"), std::string::npos);
    Z_RegClose();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // Two lines are good: 0000002A is 42, and the doubled backslash in the Text line stands
        // for one. The others each break one rule: digits that are not hexadecimal, an unknown
        // kind q, a backslash with nothing after it to escape, and a number of fewer than eight
        // digits.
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
    EXPECT_TRUE(t == "ok\\");
    EXPECT_EQ(Z_RegParseStore("garbage", 7), 0u);
}
