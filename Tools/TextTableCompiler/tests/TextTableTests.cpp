// Text tables written by the compiler and read by the base library.
#include "Tools/TextTableCompiler/TextTableCompiler.h"

#include "Tools/ArchivePacker/ArchivePacker.h"
#include "z_standard/Z_Archive.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_TextTable.h"
#include "z_standard/tests/support/ScratchFolderTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The language letter is state shared by the whole process, so the fixture saves it before each
// test and puts it back afterwards.
class TextTableTest : public ScratchFolderTest
{
protected:
    TextTableTest() : ScratchFolderTest("ot_zt") {}
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before going on.
        if (HasFatalFailure())
            return;
        m_OldLetter = Z_GetLanguageLetter();
    }
    void TearDown() override
    {
        Z_SetLanguageLetter(m_OldLetter);
        ScratchFolderTest::TearDown();
    }
    // Starts with a valid letter because TearDown runs, and restores it, even when SetUp stopped
    // early.
    char16_t m_OldLetter = u'e';
};

// Uses EXPECT_TRUE since the ASSERT macros can't be used in a function that returns a value. After
// a failure the result is empty and the test goes on.
std::vector<uint8_t> Compiled(const std::string& source)
{
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(TextTableCompiler::Compile(source, &out, &error)) << error;
    return out;
}

}  // namespace

TEST_F(TextTableTest, LoadsByLanguageLetterAndSharesByPath)
{
    mkdir((m_Root + "/Interface").c_str(), 0755);
    mkdir((m_Root + "/Interface/Text").c_str(), 0755);
    // The last letter of the extension is the language letter: ".zte" is read under 'e', ".ztf"
    // under 'f'.
    Put("Interface/Text/Errors.zte", Compiled("1 Could not load\n2 Second\n"));
    Put("Interface/Text/Errors.ztf", Compiled("1 Chargement impossible\n"));
    Z_SetLanguageLetter(u'e');

    Z_TextTableHandle h = Z_LoadTextTable(Z_String("Interface\\Text\\Errors.txt"));
    ASSERT_NE(h, nullptr);
    // The name with ".txt" and the one without lead to the same file, so the second load returns
    // the first handle and raises its count to 2.
    Z_TextTableHandle again = Z_LoadTextTable(Z_String("Interface\\Text\\Errors"));
    EXPECT_EQ(again, h);
    ASSERT_NE(Z_GetTextTable(h), nullptr);
    EXPECT_EQ(Z_GetTextTable(h)->m_RefCount, 2u);
    Z_String text;
    EXPECT_TRUE(Z_GetText(Z_GetTextTable(h), text, 1));
    EXPECT_EQ(text.GetUtf8(), "Could not load");

    // A missing id leaves the caller's default.
    text = "default";
    EXPECT_FALSE(Z_GetText(Z_GetTextTable(h), text, 3));
    EXPECT_EQ(text.GetUtf8(), "default");

    // The letter chooses the file for tables loaded afterwards.
    Z_SetLanguageLetter(u'f');
    Z_TextTableHandle fr = Z_LoadTextTable(Z_String("Interface\\Text\\Errors"));
    ASSERT_NE(fr, nullptr);
    // The 'e' table is still loaded, and the same name now gives a separate table instead of the
    // shared one.
    EXPECT_NE(fr, h);
    EXPECT_TRUE(Z_GetText(Z_GetTextTable(fr), text, 1));
    EXPECT_EQ(text.GetUtf8(), "Chargement impossible");
    Z_ReleaseTextTable(fr);

    // Two releases unlink the table; a third is ignored.
    Z_ReleaseTextTable(h);
    EXPECT_NE(Z_GetTextTable(h), nullptr);
    Z_ReleaseTextTable(h);
    EXPECT_EQ(Z_GetTextTable(h), nullptr);
    Z_ReleaseTextTable(h);
}

TEST_F(TextTableTest, FirstEntryWinsAndBadFilesAreRefused)
{
    Z_SetLanguageLetter(u'e');
    // Built from entries directly, because ParseSource would refuse the repeated id.
    std::vector<TextTableCompiler::Entry> dup = {{5, u"first"}, {5, u"second"}};
    Put("dup.zte", TextTableCompiler::BuildTable(dup));
    Z_TextTableHandle h = Z_LoadTextTable(Z_String("dup"));
    ASSERT_NE(h, nullptr);
    Z_String text;
    EXPECT_TRUE(Z_GetText(Z_GetTextTable(h), text, 5));
    EXPECT_EQ(text.GetUtf8(), "first");
    Z_ReleaseTextTable(h);

    // The same entries load with marker 1 above, so the marker 0 is what gets this file refused.
    Put("zero.zte", TextTableCompiler::BuildTable(dup, 0));
    EXPECT_EQ(Z_LoadTextTable(Z_String("zero")), nullptr);
    EXPECT_EQ(Z_LoadTextTable(Z_String("missing")), nullptr);
    Put("empty.zte", std::vector<uint8_t>{});
    EXPECT_EQ(Z_LoadTextTable(Z_String("empty")), nullptr);

    // A count beyond the entries present, and a file cut inside an entry:
    // the complete entries are kept.
    std::vector<uint8_t> cut = TextTableCompiler::BuildTable({{1, u"one"}, {2, u"two"}});
    // Bytes 4 to 7 hold the count, low byte first. Changing the two outer ones turns 2 into
    // 0x7F0000FF, far more than the file has.
    cut[4] = 0xFF;
    cut[7] = 0x7F;
    // Takes off the terminator of "two" and the high byte of its last letter, so entry 2 is
    // incomplete and only entry 1 remains.
    cut.resize(cut.size() - 3);
    Put("cut.zte", cut);
    h = Z_LoadTextTable(Z_String("cut"));
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(Z_GetTextTable(h)->m_Entries.size(), 1u);
    EXPECT_TRUE(Z_GetText(Z_GetTextTable(h), text, 1));
    EXPECT_EQ(text.GetUtf8(), "one");
    EXPECT_FALSE(Z_GetText(Z_GetTextTable(h), text, 2));
    Z_ReleaseTextTable(h);
}

TEST_F(TextTableTest, LetterAboveAsciiNamesTheFileByItsLowByte)
{
    // 0x1E9 keeps its low byte 0xE9, the Latin small e with acute.
    Z_SetLanguageLetter(static_cast<char16_t>(0x1E9));
    // The bytes C3 A9 are the UTF-8 form of U+00E9, the character the letter is reduced to.
    Put("Menu.zt\xC3\xA9", Compiled("3 Menu\n"));
    Z_TextTableHandle h = Z_LoadTextTable(Z_String("Menu.txt"));
    ASSERT_NE(h, nullptr);
    // The table's name carries the extension of the file that was found, not the ".txt" that was
    // asked for.
    EXPECT_TRUE(Z_GetTextTable(h)->m_Name == u"Menu.zt\u00e9");
    Z_String text;
    EXPECT_TRUE(Z_GetText(Z_GetTextTable(h), text, 3));
    EXPECT_EQ(text.GetUtf8(), "Menu");
    Z_ReleaseTextTable(h);
}

TEST_F(TextTableTest, TablesAreReadFromMountedArchives)
{
    ArchivePacker::Packer p;
    std::string error;
    ASSERT_TRUE(p.AddFile("Interface\\Text", "Labels.zte", Compiled("10 Start\n11 Quit\n"), true, &error)) << error;
    std::vector<uint8_t> archive;
    ASSERT_TRUE(p.Build(&archive, &error)) << error;
    // No loose Labels.zte is written, so the load below can succeed only through the mounted
    // archive.
    Put("Interface_Text.kpx", archive);
    Z_MountHandle m = Z_MountArchive(Z_String("Interface_Text.kpx"));
    ASSERT_NE(m, nullptr);
    Z_SetLanguageLetter(u'e');
    Z_TextTableHandle h = Z_LoadTextTable(Z_String("Interface\\Text\\Labels"));
    ASSERT_NE(h, nullptr);
    Z_String text;
    EXPECT_TRUE(Z_GetText(Z_GetTextTable(h), text, 11));
    EXPECT_EQ(text.GetUtf8(), "Quit");
    // The table is released before its archive is unmounted, and the unmount is then expected to
    // return null.
    Z_ReleaseTextTable(h);
    EXPECT_EQ(Z_UnmountArchive(m), nullptr);
}
