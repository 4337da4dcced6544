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

}  // namespace
