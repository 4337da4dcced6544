/*
 * Exercises Z_String through its public calls: assignment, conversion to and from narrow text,
 * number parsing, searching, editing and formatting. Two lengths run through the tests: the stored
 * length counts the terminator, so it is 0 for a string that was never assigned and 1 for an empty
 * text, while GetLength leaves the terminator out. Searching, replacing, trimming and comparing
 * depend on one global case mode, which the tests change only through a scoped guard so that the
 * next expectations see the default again. Most results are checked by comparing W(s) with a
 * UTF-16 literal.
 */
#include "z_standard/Z_String.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include "support/WideText.h"

namespace {


// Keeps the global case mode as a test found it.
class CaseMode {
public:
    // SetCaseSensitive hands back the mode it replaces, and the destructor puts that value back.
    // Put the guard in an inner block when later lines of the same test expect the default mode.
    explicit CaseMode(int32_t mode) : m_Previous(Z_String::SetCaseSensitive(mode)) {}
    ~CaseMode() { Z_String::SetCaseSensitive(m_Previous); }

private:
    int32_t m_Previous;
};

TEST(Z_StringTest, NeverAssignedAndEmptyTextDiffer) {
    Z_String never;
    Z_String emptyText(u"");
    EXPECT_EQ(never.GetStoredLength(), 0u);
    // Both getters give a null pointer here, not an empty text, so code that passes the result on
    // to a C string function has to test it first.
    EXPECT_EQ(never.GetWide(), nullptr);
    EXPECT_EQ(never.GetNarrow(), nullptr);
    EXPECT_EQ(emptyText.GetStoredLength(), 1u);
    EXPECT_TRUE(never.IsEmpty());
    EXPECT_TRUE(emptyText.IsEmpty());
    // Both empty for Compare, but their stored lengths differ.
    EXPECT_EQ(never.Compare(emptyText), 0);
    EXPECT_FALSE(never.IsEqual(emptyText));
    EXPECT_FALSE(never == emptyText);

    Z_String text("x");
    // A string without a buffer sorts before any text that has characters, and the result is
    // exactly -1 or 1, not just a sign.
    EXPECT_EQ(never.Compare(text), -1);
    EXPECT_EQ(text.Compare(never), 1);
}

TEST(Z_StringTest, AssignmentForms) {
    Z_String s;
    // A zero character is stored like any other: one character plus the terminator makes 2.
    // GetLength still reports 0, so it is not simply the stored length less one.
    s.Assign(u'\0');
    EXPECT_EQ(s.GetStoredLength(), 2u);
    EXPECT_EQ(s.GetLength(), 0u);

    s = "abc";
    EXPECT_EQ(s.GetStoredLength(), 4u);
    EXPECT_EQ(W(s), u"abc");
    // A plain text is never interpreted as a format.
    Z_String percent("100%s %d");
    EXPECT_EQ(W(percent), u"100%s %d");

    s = static_cast<int32_t>(-42);
    EXPECT_EQ(W(s), u"-42");
    // This value is above INT32_MAX, so the unsigned overload must be the one that runs; read as
    // signed, the same bits would give -294967296.
    s = static_cast<uint32_t>(4000000000u);
    EXPECT_EQ(W(s), u"4000000000");
    // The smallest value has no positive counterpart in its own type, so a conversion that negates
    // first and then writes digits would overflow here.
    s.AssignInt64(INT64_MIN);
    EXPECT_EQ(W(s), u"-9223372036854775808");
    s.AssignInt(INT32_MIN);
    EXPECT_EQ(W(s), u"-2147483648");

    Z_String copy(s);
    EXPECT_EQ(W(copy), W(s));
    copy.Assign(copy);  // self-assignment keeps the text
    EXPECT_EQ(W(copy), W(s));

    Z_String fromEmpty;
    // Copying from a string that was never assigned, or from a null pointer, takes the target back
    // to stored length 0, not to the 1 of an empty text.
    copy.Assign(fromEmpty);
    EXPECT_EQ(copy.GetStoredLength(), 0u);
    copy.Assign(static_cast<const char*>(nullptr));
    EXPECT_EQ(copy.GetStoredLength(), 0u);

    // Assigning a string's own texts keeps them.
    Z_String own("own text");
    // Each source pointer below points into memory the target itself owns, so the text must be
    // taken over before that memory is overwritten or released. The last case also overlaps:
    // skipping the 4 characters of "own " moves "text" to the front of the same buffer.
    own = own.GetNarrow();
    EXPECT_EQ(W(own), u"own text");
    own = own.GetWide();
    EXPECT_EQ(W(own), u"own text");
    own = own.GetWide() + 4;
    EXPECT_EQ(W(own), u"text");

    Z_String moved(std::move(s));
    EXPECT_EQ(W(moved), u"-2147483648");
}

TEST(Z_StringTest, NarrowCopyIsWindows1252) {
    // Bytes 0x80 and 0x9F tell Windows-1252 from Latin-1: they stand for U+20AC and U+0178, where
    // Latin-1 has control characters.
    Z_String s("caf\xE9 \x80 \x9F");
    EXPECT_EQ(W(s), u"caf\u00E9 \u20AC \u0178");
    EXPECT_STREQ(s.GetNarrow(), "caf\xE9 \x80 \x9F");
    // Characters the code page cannot hold become '?', one byte each.
    Z_String wide(u"a\u4E2Db\U0001F600");
    // The replacement goes by UTF-16 unit: U+4E2D is one unit and gives one '?', U+1F600 is a
    // surrogate pair and gives two.
    EXPECT_STREQ(wide.GetNarrow(), "a?b??");
    // The literal is split after \xAD because a hex escape takes in every hex digit that follows,
    // and 'b' is one.
    EXPECT_EQ(wide.GetUtf8(), "a\xE4\xB8\xAD" "b\xF0\x9F\x98\x80");

    // The copy is rebuilt after every change.
    const char* before = s.GetNarrow();
    // Two calls with no change between them return the same pointer. It is not used again after
    // the edits below, which make the copy out of date.
    EXPECT_EQ(before, s.GetNarrow());
    s.MakeLower();
    s.Replace(u'c', u'C');
    EXPECT_STREQ(s.GetNarrow(), "Caf\xE9 \x80 \x9F");
    s.Append(Z_String(u"!"));
    EXPECT_STREQ(s.GetNarrow(), "Caf\xE9 \x80 \x9F!");

    Z_String utf;
    // 0xFF can never occur in UTF-8, so it becomes U+FFFD alone and decoding goes on with the 'x'
    // right after it.
    utf.AssignUtf8("\xC3\xA9\xFFx\xF0\x9F\x98\x80");
    EXPECT_EQ(W(utf), u"\u00E9\uFFFDx\U0001F600");
}

TEST(Z_StringTest, DecimalTextOfFloatingPointValues) {
    struct Case {
        double value;
        const char16_t* text;
    };
    const Case cases[] = {
        {2.5, u"2.50000"},        {-0.25, u"-0.25000"},   {0.001, u"0.00100"},
        {0.0, u"0.00000"},        {1234.5, u"1234.50000"}, {-0.0000001, u"-0.00000"},
        {0.000004, u"0.00000"},   {0.000006, u"0.00001"},  {123456789.0, u"123456789.00000"},
    };
    // The text has five decimals whatever the size of the value, rounded and not cut: 0.000004
    // gives 0.00000 but 0.000006 gives 0.00001. A negative value that rounds to zero keeps its
    // sign.
    for (const Case& c : cases) {
        Z_String s;
        s.AssignDouble(c.value);
        EXPECT_EQ(W(s), c.text) << c.value;
    }
    Z_String f;
    f.AssignFloat(0.1f);
    EXPECT_EQ(W(f), u"0.10000");
}

TEST(Z_StringTest, NumberParsing) {
    EXPECT_EQ(Z_String().ToLong(), 0);
    // Leading blanks are skipped and reading stops at the first character that is no digit; text
    // that does not start with a number gives 0.
    EXPECT_EQ(Z_String("  -123abc").ToLong(), -123);
    EXPECT_EQ(Z_String("+7").ToLong(), 7);
    EXPECT_EQ(Z_String("x7").ToLong(), 0);
    // Values out of range are held at the nearest limit and do not wrap.
    EXPECT_EQ(Z_String("99999999999").ToLong(), INT32_MAX);
    EXPECT_EQ(Z_String("-99999999999").ToLong(), INT32_MIN);
    EXPECT_EQ(Z_String("4294967295").ToULong(), 4294967295u);
    // The same result comes about in two ways: -1 wraps round to the largest unsigned value, while
    // the too large number on the next line is clamped to it.
    EXPECT_EQ(Z_String("-1").ToULong(), 4294967295u);
    EXPECT_EQ(Z_String("99999999999").ToULong(), 4294967295u);
    EXPECT_FLOAT_EQ(Z_String(" 1.5e2x").ToFloat(), 150.0f);
    EXPECT_FLOAT_EQ(Z_String("-.25").ToFloat(), -0.25f);
    // Unlike the integer conversions, a float that is too large becomes infinity and not the
    // largest finite value.
    EXPECT_EQ(Z_String("1e999").ToFloat(), INFINITY);
    EXPECT_EQ(Z_String("").ToFloat(), 0.0f);
    // Only decimal text is a number.
    const struct {
        const char* text;
        float value;
    } decimalOnly[] = {{"0x10", 0.0f}, {"inf", 0.0f}, {"-nan", 0.0f}, {"infinity", 0.0f}, {".", 0.0f},
                       {"-", 0.0f},    {"e5", 0.0f},  {"2e", 2.0f},    {"3e+", 3.0f},     {"4.e1", 40.0f},
                       {"1,5", 1.0f},  {"\t+8", 8.0f}};
    // Reading takes the longest decimal prefix: "0x10" stops after its 0, "1,5" stops at the
    // comma, and "2e" and "3e+" drop an exponent that has no digits.
    for (const auto& c : decimalOnly) {
        EXPECT_EQ(Z_String(c.text).ToFloat(), c.value) << c.text;
    }

    // A locale with a decimal comma changes nothing.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the string that the pointer
    // refers to.
    std::string saved = previous != nullptr ? previous : "C";
    // On a machine with neither locale installed this block is skipped, and the test then passes
    // without having checked a decimal comma.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr ||
        std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") != nullptr) {
        EXPECT_FLOAT_EQ(Z_String("2.75").ToFloat(), 2.75f);
        Z_String s;
        s.AssignDouble(2.5);
        EXPECT_EQ(W(s), u"2.50000");
        s.Format("%.2f", 1.25);
        EXPECT_EQ(W(s), u"1.25");
    }
    // The locale belongs to the whole process, so leaving it changed would reach into later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Z_StringTest, FindAndReverseFind) {
    Z_String empty;
    EXPECT_EQ(empty.Find(u'a'), -1);
    EXPECT_EQ(empty.ReverseFind(u'a'), -1);

    Z_String s("abca");
    EXPECT_EQ(s.ReverseFind(u'a'), 3);
    // The second argument is the index where the backward search begins. From 2 the 'a' at index 3
    // is out of reach, so 0 is found; 4 lies past the last index and gives -1.
    EXPECT_EQ(s.ReverseFind(u'a', 2), 0);
    EXPECT_EQ(s.ReverseFind(u'a', 4), -1);
    EXPECT_EQ(s.Find(u'a', 1), 3);
    EXPECT_EQ(s.Find(u'a', 4), -1);
    EXPECT_EQ(s.Find(u'A'), 0);  // case-insensitive by default
    EXPECT_EQ(s.Find(Z_String("CA")), 2);
    EXPECT_EQ(s.Find(Z_String("ca"), 3), -1);
    // An empty search text is never found, not even at index 0 as with std::string.
    EXPECT_EQ(s.Find(Z_String("")), -1);
    EXPECT_EQ(s.Find(Z_String("abcab")), -1);
    {
        CaseMode sensitive(1);
        EXPECT_EQ(s.Find(u'A'), -1);
        EXPECT_EQ(s.Find(Z_String("CA")), -1);
    }
    // Only ASCII letters fold.
    Z_String accented(u"\u00E9");
    // The two letters differ by 0x20, just as ASCII upper and lower case do, so folding by that
    // bit alone would wrongly match them.
    EXPECT_EQ(accented.Find(u'\u00C9'), -1);
}

TEST(Z_StringTest, ReplaceCharactersAndTexts) {
    Z_String s("AaX");
    // The default case mode applies to replacing too, so both 'A' and 'a' are changed and counted.
    EXPECT_EQ(s.Replace(u'a', u'b'), 2);
    EXPECT_EQ(W(s), u"bbX");

    struct Case {
        const char* text;
        const char* from;
        const char* to;
        int32_t count;
        const char16_t* result;
    };
    const Case cases[] = {
        {"aaaa", "aa", "b", 2, u"bb"},
        {"aXbxc", "x", "--", 2, u"a--b--c"},
        {"hello", "l", "", 2, u"heo"},
        {"abc", "abcd", "x", 0, u"abc"},
        {"abc", "", "x", 0, u"abc"},
        {"abc", "abc", "", 1, u""},
        {"a.b.c", ".", "\\", 2, u"a\\b\\c"},
    };
    // Matches do not overlap: "aaaa" holds "aa" twice, not three times. The rows cover results
    // that grow, shrink and vanish; a search text that is empty or longer than the text changes
    // nothing and returns 0.
    for (const Case& c : cases) {
        Z_String t(c.text);
        EXPECT_EQ(t.Replace(Z_String(c.from), Z_String(c.to)), c.count) << c.text;
        EXPECT_EQ(W(t), c.result) << c.text;
    }
}

TEST(Z_StringTest, CompareFoldsAsciiToLower) {
    EXPECT_EQ(Z_String("abc").Compare(Z_String("ABC")), 0);
    EXPECT_TRUE(Z_String("abc") == Z_String("ABC"));
    EXPECT_LT(Z_String("abc").Compare(Z_String("abd")), 0);
    EXPECT_LT(Z_String("ab").Compare(Z_String("abc")), 0);
    // Folding goes to lower case: '_' (0x5F) sorts before 'a' (0x61).
    EXPECT_TRUE(Z_String("_").Less(Z_String("A")));
    {
        CaseMode sensitive(1);
        // With case kept, 'A' (0x41) comes before '_' (0x5F), the reverse of the order above. A
        // collection sorted under one mode is therefore not reliably sorted under the other.
        EXPECT_TRUE(Z_String("A").Less(Z_String("_")));
        EXPECT_FALSE(Z_String("abc") == Z_String("ABC"));
    }
    EXPECT_TRUE(Z_String("b") > Z_String("A"));
    EXPECT_TRUE(Z_String("abc") == "ABC");
}

TEST(Z_StringTest, InsertRemoveAndAppend) {
    Z_String s("abc");
    // A position equal to the length is valid and appends; one beyond it, or a negative one,
    // leaves the text as it was.
    s.Insert(4, Z_String("x"));
    EXPECT_EQ(W(s), u"abc");
    s.Insert(3, Z_String("x"));
    EXPECT_EQ(W(s), u"abcx");
    s.Insert(0, Z_String("<"));
    EXPECT_EQ(W(s), u"<abcx");
    s.Insert(-1, Z_String("!"));
    EXPECT_EQ(W(s), u"<abcx");
    // Source and target are the same buffer, so growing it must not lose the characters still to
    // be copied.
    s.Append(s);  // appending itself
    EXPECT_EQ(W(s), u"<abcx<abcx");
    s.Prepend(Z_String("["));
    EXPECT_EQ(W(s), u"[<abcx<abcx");
    // One bracket, twice the five characters of "<abcx" and the terminator make 12.
    EXPECT_EQ(s.GetStoredLength(), 12u);

    Z_String r("abcdef");
    // The arguments are a start index and a count. A range that runs past the end is refused whole
    // and not shortened: 2 + 3 exceeds the length 4, while 2 + 2 further down just reaches it.
    r.Remove(1, 2);
    EXPECT_EQ(W(r), u"adef");
    r.Remove(2, 3);  // past the end: nothing
    EXPECT_EQ(W(r), u"adef");
    r.Remove(4, 1);
    r.Remove(0, 0);
    r.Remove(-1, 1);
    EXPECT_EQ(W(r), u"adef");
    r.Remove(2, 2);
    EXPECT_EQ(W(r), u"ad");

    Z_String n("n=");
    n += static_cast<int32_t>(-5);
    n += "/";
    n += static_cast<uint32_t>(7);
    EXPECT_EQ(W(n), u"n=-5/7");
    EXPECT_EQ(W("[" + n + u"]"), u"[n=-5/7]");

    // Appending into spare capacity does not reallocate.
    Z_String big;
    big.Reserve(64);
    big = "ab";
    // Equal pointers prove that no new buffer was made: four characters and the terminator need 5
    // of the 64 reserved.
    const char16_t* buffer = big.GetWide();
    big += "cd";
    EXPECT_EQ(big.GetWide(), buffer);
    EXPECT_EQ(W(big), u"abcd");

    // A string that was never assigned has no buffer; appending to it and
    // prepending to it both work.
    Z_String fresh;
    fresh += "x";
    EXPECT_EQ(W(fresh), u"x");
    Z_String front;
    front.Prepend(Z_String("y"));
    EXPECT_EQ(W(front), u"y");
}

TEST(Z_StringTest, MidLeftRightFrom) {
    struct Case {
        int32_t first;
        int32_t last;
        const char16_t* result;
    };
    const Case cases[] = {
        {2, 4, u"cde"}, {5, 2, u"f"},  // last below first is raised to first
        {0, 100, u"abcdefgh"}, {8, 9, u""}, {7, 7, u"h"}, {-1, 3, u""},
    };
    // Mid takes two inclusive indexes, not a start and a count: 2 and 4 keep three characters. A
    // last index beyond the end is cut to it, while a first index that is negative or equal to the
    // length leaves an empty text.
    for (const Case& c : cases) {
        Z_String s("abcdefgh");
        s.Mid(c.first, c.last);
        EXPECT_EQ(W(s), c.result) << c.first << ".." << c.last;
        EXPECT_EQ(s.GetStoredLength(), W(s).size() + 1);
    }
    Z_String left("abcdef");
    left.Left(2);  // keeps n + 1 characters
    EXPECT_EQ(W(left), u"abc");
    Z_String right("abcdef");
    right.RightFrom(2);
    EXPECT_EQ(W(right), u"cdef");
    Z_String none;
    // Even a string without a buffer comes out as an empty text, with stored length 1 for the
    // terminator.
    none.RightFrom(0);
    EXPECT_EQ(none.GetStoredLength(), 1u);
}

TEST(Z_StringTest, Trimming) {
    Z_String blanks("   ");
    // Trimming everything away leaves an empty text with its terminator, not the state of a string
    // that was never assigned.
    blanks.TrimRight(Z_String(" "));
    EXPECT_EQ(W(blanks), u"");
    EXPECT_EQ(blanks.GetStoredLength(), 1u);
    Z_String blanks2("   ");
    blanks2.TrimLeft(Z_String(" "));
    EXPECT_EQ(W(blanks2), u"");

    Z_String s(" \txAx\t ");
    // The argument is a set of characters and not a prefix, so blanks and tabs go in whatever
    // order they stand.
    s.TrimLeft(Z_String(" \t"));
    EXPECT_EQ(W(s), u"xAx\t ");
    s.TrimRight(Z_String(" \t"));
    EXPECT_EQ(W(s), u"xAx");
    // The set is searched in the case mode: X also trims x.
    s.TrimLeft(Z_String("X"));
    EXPECT_EQ(W(s), u"Ax");
}

TEST(Z_StringTest, FormatForms) {
    struct Case {
        // The text is built while the table is initialised, so all formats have run before the
        // first expectation is checked.
        Z_String made;
        const char16_t* expected;
    };
    // In a narrow format %s takes narrow text and %S wide text; in a wide format the two swap. %hs
    // and %ls name the width outright.
    const char* narrowName = "n\xE9";
    const char16_t* wideName = u"w\u20AC";
    Z_String zName("zs");
    // Size prefixes cut the value before it is written: %hd turns 70000 into 70000 - 65536 = 4464,
    // %hhu turns 300 into 44, and %.2hx keeps the 0x2345 of 0x12345, as a precision is only a
    // minimum number of digits. Exact ties round to the even digit, so 2.25 gives 2.2 and 2.5
    // gives 2.
    const Case cases[] = {
        {Z_String("%d|%5d|%-5d|%05d|%+d|% d", 42, 42, 42, -42, 42, 42), u"42|   42|42   |-0042|+42| 42"},
        {Z_String("%.02d|%04d|%03d|%.3d", 7, 7, -7, 7), u"07|0007|-07|007"},
        {Z_String("%.2hx|%x|%X|%#x|%o|%#o", 0x12345, 255, 255, 255, 8, 8), u"2345|ff|FF|0xff|10|010"},
        {Z_String("%u|%u|%d", -1, 4000000000u, 4000000000u), u"4294967295|4000000000|-294967296"},
        {Z_String("%lld|%I64d|%I64u", INT64_MIN, int64_t(-5), uint64_t(18446744073709551615ull)),
         u"-9223372036854775808|-5|18446744073709551615"},
        {Z_String("%hd|%hhu", 70000, 300), u"4464|44"},
        {Z_String("%.1f|%5.0f|%f|%.3e|%g|%G", 2.25, 2.5, 1.0 / 3, 12345.678, 0.0001, 1e20),
         u"2.2|    2|0.333333|1.235e+04|0.0001|1E+20"},
        {Z_String("%f|%F|%+.1f", INFINITY, -INFINITY, 0.0), u"inf|-INF|+0.0"},
        // '#' keeps the trailing zeros of %g and always writes the point.
        {Z_String("%#g|%#g|%#.3g|%#g|%#.0g|%#G", 1.0, 0.0, 9.9996, 1e-5, 5.0, 1234567.0),
         u"1.00000|0.00000|10.0|1.00000e-05|5.|1.23457E+06"},
        // The hexadecimal form, where '#' keeps the point too.
        {Z_String("%a|%#a|%#.0a|%A|%#.1a", 1.0, 1.0, 2.0, 0.5, 1.5), u"0x1p+0|0x1.p+0|0x1.p+1|0X1P-1|0x1.8p+0"},
        {Z_String("%s|%S|%ls|%hs|%s", narrowName, wideName, wideName, narrowName, zName),
         u"n\u00E9|w\u20AC|w\u20AC|n\u00E9|zs"},
        {Z_String("%.3s|%5s|%-5s|", "abcdef", "ab", "ab"), u"abc|   ab|ab   |"},
        {Z_String("%c%c%C|%3c", 'a', 0xE9, u'\u20AC', 'z'), u"a\u00E9\u20AC|  z"},
        {Z_String("%*d|%-*d|%.*f", 4, 1, 3, 2, 2, 3.14159), u"   1|2  |3.14"},
        {Z_String("100%%|%d%%", 5), u"100%|5%"},
        {Z_String("%s", static_cast<const char*>(nullptr)), u"(null)"},
        {Z_String("%d %d %s", 1), u"1 0 (null)"},  // missing arguments are harmless
        {Z_String("%s|%d", 5, "x"), u"(null)|0"},  // mismatched ones too
        {Z_String("%k|%", 1), u"%k|%"},
        {Z_String(u"%s|%S|%hs|%d", u"wide", "narrow", "h", 3), u"wide|narrow|h|3"},
        {Z_String(u"%c%C", u'\u20AC', 'b'), u"\u20ACb"},
        {Z_String("%p", reinterpret_cast<void*>(0xABCDEF)), u"0000000000ABCDEF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(W(c.made), c.expected);
    }
    int32_t written = 12345;
    Z_String n("a%nb", &written);
    EXPECT_EQ(W(n), u"ab");
    EXPECT_EQ(written, 12345);  // %n never writes
}

TEST(Z_StringTest, FormatKeepsFirst511Characters) {
    std::string longText(600, 'q');
    longText[510] = 'L';
    longText[511] = 'X';
    Z_String s("%s", longText.c_str());
    // Index 510 holds the last character kept, the 'L'; the 'X' at 511 is cut, since the
    // terminator takes the last of the 512 places.
    EXPECT_EQ(s.GetLength(), 511u);
    EXPECT_EQ(s.GetStoredLength(), 512u);
    EXPECT_EQ(s[510], u'L');

    // The padding alone fills the result: 599 blanks come before the digit, so neither it nor the
    // '|' is reached.
    Z_String padded("%600d|", 1);
    EXPECT_EQ(padded.GetLength(), 511u);
    Z_String huge("%.900f", 1e300);
    EXPECT_EQ(huge.GetLength(), 511u);
    EXPECT_EQ(huge[0], u'1');

    // Formatting may take the target's own text as an argument.
    Z_String self("abc");
    // The target is also an argument, so its text must be read before the result replaces it.
    self.Format("<%s>", self);
    EXPECT_EQ(W(self), u"<abc>");
}

// A va_list carries no types, so the format alone decides how each argument is read. A mismatch
// that gives "(null)" or 0 in the calls above is undefined behaviour on this path.
void FormatThroughVaList(Z_String& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    out.FormatV(format, args);
    va_end(args);
}

TEST(Z_StringTest, FormatFromCVariadicArguments) {
    Z_String s;
    FormatThroughVaList(s, "%s=%d %ls %lld %.2f %c", "k", -3, u"w", 1LL << 40, 0.5, 'z');
    EXPECT_EQ(W(s), u"k=-3 w 1099511627776 0.50 z");
}

TEST(Z_StringTest, ReserveAndEmptyKeepOrDropBuffers) {
    Z_String s("abc");
    const char16_t* buffer = s.GetWide();
    s.Empty();
    // Empty gives the stored length of a string that was never assigned but keeps the buffer, so a
    // pointer from GetWide that is not null does not prove that there is text.
    EXPECT_EQ(s.GetWide(), buffer);
    EXPECT_EQ(s.GetStoredLength(), 0u);
    EXPECT_TRUE(s.IsEmpty());
    s = "xy";
    EXPECT_EQ(s.GetWide(), buffer);  // fits: no new buffer
    // A request that the present buffer already covers does nothing, and the text survives.
    s.Reserve(2);
    EXPECT_EQ(W(s), u"xy");
    s.Reserve(100);  // grows: the text is dropped
    EXPECT_EQ(s.GetStoredLength(), 0u);
    EXPECT_EQ(s.GetCapacity(), 100u);
}

}  // namespace
