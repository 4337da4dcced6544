/*
 * Checks the compiler at its three levels: ParseSource for what a line means and which lines are
 * refused, Compile for the exact bytes, and CompileFile for a source that can't be read. Only the
 * last test touches the disk, in a temporary folder of its own.
 */
#include "Tools/TextTableCompiler/TextTableCompiler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using TextTableCompiler::Entry;

TEST(TextTableCompilerTest, ParsesIdsTextsCommentsAndEscapes)
{
    // The first line is a comment only once the byte order mark is gone; otherwise it would fail
    // as a bad id. The last line has no newline and must still be parsed.
    const std::string src =
        "\xEF\xBB\xBF# interface texts\r\n"
        "1 Hello world  \r\n"
        "\n"
        "   0x10\tTab\\there\\nnext \\\\ end\n"
        "7\n"
        "4000000000 caf\xC3\xA9";
    std::vector<Entry> e;
    std::string error;
    ASSERT_TRUE(TextTableCompiler::ParseSource(src, &e, &error)) << error;
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].m_Id, 1u);
    EXPECT_EQ(e[0].m_Text, u"Hello world");
    EXPECT_EQ(e[1].m_Id, 16u);
    EXPECT_EQ(e[1].m_Text, u"Tab\there\nnext \\ end");
    EXPECT_EQ(e[2].m_Id, 7u);
    EXPECT_EQ(e[2].m_Text, u"");
    EXPECT_EQ(e[3].m_Id, 4000000000u);
    EXPECT_EQ(e[3].m_Text, u"caf\u00e9");
}

TEST(TextTableCompilerTest, RejectsBadLinesWithTheirNumber)
{
    // The second case fails on its second line, where id 1 comes back.
    const char* bad[] = {"x1 text", "1 a\n1 b", "99999999999 big", "2 bad \\q escape", "3 ends \\"};
    for (const char* src : bad) {
        std::vector<Entry> e;
        std::string error;
        EXPECT_FALSE(TextTableCompiler::ParseSource(src, &e, &error)) << src;
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    }
}

TEST(TextTableCompilerTest, WritesMarkerCountAndStringRecords)
{
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(TextTableCompiler::Compile("5 ab\n", &out, &error));
    // Marker 1, count 1, id 5, then the flag 0, length 3 (two letters and the terminator) and the
    // 16-bit units.
    const std::vector<uint8_t> want = {1, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0,
                                       0, 3, 0, 0, 0, 'a', 0, 'b', 0, 0, 0};
    EXPECT_EQ(out, want);
}

TEST(TextTableCompilerTest, SourceThatCannotBeReadIsAnError)
{
    // A folder opens like a file but every read of it fails.
    std::string folder = ::testing::TempDir() + "ztcXXXXXX";
    // mkdtemp replaces the X characters in place, so folder holds the real name afterwards.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string source = folder + "/Texts.txt";
    std::filesystem::create_directory(source);
    std::string error;
    EXPECT_FALSE(TextTableCompiler::CompileFile(source, folder + "/Texts.zte", &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(folder + "/Texts.zte"));
    std::filesystem::remove_all(folder);
}
