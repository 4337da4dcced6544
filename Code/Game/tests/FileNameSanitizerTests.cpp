/*
 * Checks the two rules for file names. SanitizeFileName edits the name in place and returns how
 * many characters it took out; IsBareName changes nothing and only judges a name against a length
 * limit.
 */
#include "Game/FileNameSanitizer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SanitizeCase {
    std::string in;
    std::string out;
    int32_t removed;
};

TEST(FileNameSanitizerTest, RemovesTheTenCharactersAndCutsAtFifty)
{
    // The count leaves out what the cut drops: 55 letters and three dots end as 50 letters with a
    // count of 3, not 8.
    const SanitizeCase cases[] = {
        {"My save. Really?", "My save Really", 2},
        {"a\"b*c.d/e:f<g>h?i\\j|k", "abcdefghijk", 10},
        {"..\\..\\etc/passwd", "etcpasswd", 7},
        {std::string(60, 'x'), std::string(50, 'x'), 0},
        {std::string(55, 'y') + "...", std::string(50, 'y'), 3},
        {"  spaces & other #chars!  ", "  spaces & other #chars!  ", 0},
        {"???", "", 3},
        {"", "", 0},
    };
    for (const SanitizeCase& c : cases) {
        SCOPED_TRACE(c.in);
        Z_String text(c.in.c_str());
        EXPECT_EQ(SanitizeFileName(text), c.removed);
        EXPECT_EQ(text.IsEmpty() ? std::string() : std::string(text.GetNarrow()), c.out);
    }
}

TEST(FileNameSanitizerTest, KeepsCharactersBeyondAscii)
{
    Z_String text(u"S\u00e9ance \u0416.");
    EXPECT_EQ(SanitizeFileName(text), 1);
    EXPECT_TRUE(text == Z_String(u"S\u00e9ance \u0416"));
}

TEST(FileNameSanitizerTest, ABareNameHasNoFolderDriveOrParentAndKeepsItsLength)
{
    // "a.b.c" has five characters, so a limit of 5 accepts it and 4 does not. Lone dots inside a
    // name pass, two in a row fail.
    const struct {
        const char* name;
        uint32_t max;
        bool bare;
    } cases[] = {
        {"Boulder Ridge (2).kdk", 255, true}, {"a.b.c", 5, true},          {"a.b.c", 4, false},
        {"", 255, false},                     {".", 255, false},           {"..", 255, false},
        {"a..b", 255, false},                 {"Levels\\x", 255, false}, {"Levels/x", 255, false},
        {"C:x", 255, false},                  {"tab\there", 255, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsBareName(Z_String(c.name), c.max), c.bare);
    }
    // 0x7F is a control character too, though it lies above the printable ones.
    EXPECT_FALSE(IsBareName(Z_String(u"a\u007Fb"), 255));
}

}  // namespace
