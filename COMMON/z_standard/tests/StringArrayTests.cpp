/*
 * Builds small binary blocks of 16-bit texts and checks that a string array loads them, refuses
 * damaged ones and finds entries in sorted tables. Block lays out the bytes, and the tests pass
 * them to LoadFromBlock before asking for entries by index or by text. The look-up test also
 * switches the case mode shared through Z_String, so it has to put the old mode back.
 */
#include "z_standard/Z_StringArray.h"

#include "z_standard/Z_String.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The layout is a count and a block size, four bytes each with the low byte first, then the texts,
// separated by 16-bit zeros. {"a", "bc"} takes 18 bytes, or 16 when terminateLast is false.
std::vector<uint8_t> Block(const std::vector<std::u16string>& texts, bool terminateLast = true)
{
    std::vector<uint8_t> b(8, 0);
    for (size_t t = 0; t < texts.size(); ++t) {
        for (char16_t c : texts[t]) {
            b.push_back(static_cast<uint8_t>(c));
            b.push_back(static_cast<uint8_t>(c >> 8));
        }
        if (terminateLast || t + 1 < texts.size()) {
            b.push_back(0);
            b.push_back(0);
        }
    }
    // The header is filled in last because the stored size covers the header and the texts
    // together.
    const uint32_t k = static_cast<uint32_t>(texts.size());
    const uint32_t size = static_cast<uint32_t>(b.size());
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<uint8_t>(k >> (8 * i));
        b[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    }
    return b;
}

}  // namespace

TEST(StringArrayTest, LoadsBlocksAndRejectsMalformedOnes)
{
    Z_StringArray a;
    std::vector<uint8_t> b = Block({u"Interface", u"Models", u"x"});
    ASSERT_TRUE(a.LoadFromBlock(b.data(), static_cast<uint32_t>(b.size())));
    ASSERT_EQ(a.GetCount(), 3u);
    EXPECT_TRUE(*a.Get(1) == u"Models");
    EXPECT_EQ(a.Get(3), nullptr);

    std::vector<uint8_t> empty = Block({});
    ASSERT_EQ(empty.size(), 8u);
    EXPECT_TRUE(a.LoadFromBlock(empty.data(), 8));
    EXPECT_EQ(a.GetCount(), 0u);

    // The stored size of 16 is right here, so the missing zero after "bc" is the only fault.
    std::vector<uint8_t> open = Block({u"a", u"bc"}, false);
    EXPECT_FALSE(a.LoadFromBlock(open.data(), static_cast<uint32_t>(open.size())));
    EXPECT_FALSE(a.LoadFromBlock(b.data(), 7));
    EXPECT_FALSE(a.LoadFromBlock(nullptr, 100));
    // A stored size beyond the block, and a count no block of this size can hold.
    std::vector<uint8_t> big = b;
    // The block is 46 bytes long; this makes the stored size 255.
    big[4] = 0xFF;
    EXPECT_FALSE(a.LoadFromBlock(big.data(), static_cast<uint32_t>(big.size())));
    std::vector<uint8_t> many = b;
    // Setting the top byte turns the count 3 into 0x40000003. Four bytes per entry would wrap to
    // 12 in 32-bit arithmetic.
    many[3] = 0x40;
    EXPECT_FALSE(a.LoadFromBlock(many.data(), static_cast<uint32_t>(many.size())));
}

TEST(StringArrayTest, FindSortedIgnoresCaseAndRestoresTheMode)
{
    // The order holds only when case is ignored: by character code "interface" would come after
    // "Textures". Each table contains "Models", which the mixed-case search below relies on.
    const std::vector<std::vector<std::u16string>> tables = {
        {u"Models"},
        {u"a", u"Models"},
        {u"Effects", u"interface", u"Levels", u"Models", u"sound", u"Textures"},
    };
    for (const auto& t : tables) {
        Z_StringArray a;
        std::vector<uint8_t> b = Block(t);
        ASSERT_TRUE(a.LoadFromBlock(b.data(), static_cast<uint32_t>(b.size())));
        for (uint32_t i = 0; i < t.size(); ++i) {
            // 99 is no valid index in these tables, so a look-up that leaves the result unset is
            // noticed.
            uint32_t at = 99;
            EXPECT_TRUE(a.FindSorted(Z_String(t[i].c_str()), &at));
            EXPECT_EQ(at, i);
        }
        const int32_t old = Z_String::SetCaseSensitive(1);
        uint32_t at = 99;
        EXPECT_TRUE(a.FindSorted(Z_String(u"models"), &at));
        // SetCaseSensitive returns the mode it replaces, so this line proves that the look-up left
        // the mode at 1 and also restores the old one.
        EXPECT_EQ(Z_String::SetCaseSensitive(old), 1);
        EXPECT_FALSE(a.FindSorted(Z_String(u"missing"), &at));
        EXPECT_FALSE(a.FindSorted(Z_String(u"zzz"), &at));
    }
    Z_StringArray none;
    uint32_t at = 0;
    EXPECT_FALSE(none.FindSorted(Z_String(u"x"), &at));
}
