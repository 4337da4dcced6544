// Addresses: the text forms of both kinds, the broadcast rule, equality and
// the serialised form.
#include <gtest/gtest.h>

#include <cstring>

#include "Z_Network/NetAddress.h"

namespace {

// Checks addresses by moving them between text, the 16-byte socket form and the serialised bytes,
// and comparing what comes back. Kinds 2 and 3 take dotted IP text, kind 1 takes IPX text of four
// network and six node bytes in hexadecimal, and kinds 0 and 4 are refused. A false result from
// SetIP does not always mean that nothing was stored, as the broadcast case shows.
std::string Text(const NetAddress& a)
{
    Z_String s;
    a.ToText(s);
    // A null narrow text becomes an empty string, because constructing std::string from a null
    // pointer is undefined.
    return s.GetNarrow() ? std::string(s.GetNarrow()) : std::string();
}

TEST(NetAddressTest, IPTextSetsFamilyPortAndAddressBytes)
{
    NetAddress a;
    ASSERT_TRUE(a.SetIP(2, Z_String("10.0.0.5"), 7175));
    // The family is stored low byte first, the port high byte first: 7175 is 0x1C07, so 0x1C comes
    // before 0x07. The last eight bytes must be zero for the memcmp to hold.
    const uint8_t expected[16] = {2, 0, 0x1C, 0x07, 10, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t s[16];
    ASSERT_TRUE(a.GetSockaddr(s));
    EXPECT_EQ(memcmp(s, expected, 16), 0);
    EXPECT_EQ(a.GetPort(), 7175);
    EXPECT_EQ(Text(a), "10.0.0.5");
}

TEST(NetAddressTest, TextsThatAreNotAddressesAreRefused)
{
    const struct {
        uint32_t kind;
        const char* text;
        bool ok;
    } cases[] = {
        {3, "192.168.1.20", true},
        {2, "", false},
        {2, "10.0.0", false},
        {2, "10.0.0.256", false},
        {2, "10.0.0.5.", false},
        {2, "10..0.5", false},
        {2, "a.b.c.d", false},
        {2, "1234.0.0.1", false},
        {0, "10.0.0.5", false},
        {4, "10.0.0.5", false},
        {1, "00-00-00-00,01-02-03-04-05-06", true},
        {1, "00-00-00-00,0A-0B-0C-0D-0E-0F", true},  // upper case
        {1, "00-00-00-0001-02-03-04-05-06", false},  // no comma
        {1, "00-00-00-00,01-02-03-04-05-0g", false},
        {1, "00-00-00-00,01-02-03-04-05", false},     // a node byte short
    };
    for (const auto& c : cases) {
        NetAddress a;
        EXPECT_EQ(a.SetIP(c.kind, Z_String(c.text), 7175), c.ok) << c.kind << " " << c.text;
        // Only refused kind 2 texts are also required to leave the address unset; the other
        // refusals check the return value alone.
        if (!c.ok && c.kind == 2) {
            EXPECT_FALSE(a.IsSet()) << c.text;
        }
    }
}

TEST(NetAddressTest, TheBroadcastAddressIsStoredButReportedAsFalse)
{
    NetAddress a;
    EXPECT_FALSE(a.SetIP(2, Z_String("255.255.255.255"), 7177));
    EXPECT_EQ(Text(a), "255.255.255.255");
    EXPECT_EQ(a.GetPort(), 7177);
    NetAddress b;
    // SetBroadcast reports true for the same address that SetIP stored with a false result, and
    // the two compare equal.
    EXPECT_TRUE(b.SetBroadcast(2, 7177));
    EXPECT_TRUE(a.Equals(b));
    EXPECT_TRUE(b.SetBroadcast(1, 7177));
    EXPECT_EQ(Text(b), "00-00-00-00,ff-ff-ff-ff-ff-ff");
    EXPECT_FALSE(b.SetBroadcast(0, 7177));
}

TEST(NetAddressTest, IPXTextFillsNetworkNodeAndSocket)
{
    NetAddress a;
    ASSERT_TRUE(a.SetIP(1, Z_String("00-00-00-00,01-02-03-04-05-06"), 7175));
    // IPX has another layout: family 6, four network bytes, six node bytes, then the socket number
    // at offsets 12 and 13 instead of 2 and 3. That makes 14 bytes, followed by two zeros.
    const uint8_t expected[16] = {6, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 0x1C, 0x07, 0, 0};
    uint8_t s[16];
    ASSERT_TRUE(a.GetSockaddr(s));
    EXPECT_EQ(memcmp(s, expected, 16), 0);
    EXPECT_EQ(Text(a), "00-00-00-00,01-02-03-04-05-06");
}

TEST(NetAddressTest, EqualityComparesWhatEachKindNames)
{
    NetAddress a, b, c, d;
    a.SetIP(1, Z_String("00-00-00-01,01-02-03-04-05-06"), 7175);
    b.SetIP(1, Z_String("00-00-00-02,01-02-03-04-05-06"), 7175);
    EXPECT_TRUE(a.Equals(b));  // the network number is not compared
    c.SetIP(2, Z_String("10.0.0.5"), 7175);
    d.SetIP(2, Z_String("10.0.0.5"), 7176);
    EXPECT_TRUE(c.NotEquals(d));
    // SameHost ignores the port, which is all that differs between c and d here.
    EXPECT_TRUE(c.SameHost(d));
    d.SetIP(3, Z_String("10.0.0.5"), 7175);
    EXPECT_FALSE(c.Equals(d));  // another kind
    NetAddress none;
    // An address that was never set matches no host, not even itself.
    EXPECT_FALSE(none.SameHost(none));
}

TEST(NetAddressTest, SerialisedAddressesComeBackEqual)
{
    NetAddress ip, ipx;
    ip.SetIP(2, Z_String("127.0.0.1"), 7174);
    ipx.SetIP(1, Z_String("12-34-56-78,9a-bc-de-f0-12-34"), 7175);
    for (const NetAddress* a : {&ip, &ipx}) {
        uint8_t bytes[NET_ADDRESS_MAX_SERIALIZED];
        // One byte less than needed must be refused outright.
        EXPECT_FALSE(a->Serialize(bytes, a->GetSerializedSize() - 1));
        ASSERT_TRUE(a->Serialize(bytes, sizeof bytes));
        NetAddress back;
        ASSERT_TRUE(back.Deserialize(bytes, a->GetSerializedSize()));
        EXPECT_TRUE(back.Equals(*a));
        EXPECT_EQ(back.GetPort(), a->GetPort());
        // Here back still holds a good address, so the next check shows that a failed Deserialize
        // clears it instead of keeping the old value.
        EXPECT_FALSE(back.Deserialize(bytes, a->GetSerializedSize() - 1));
        EXPECT_FALSE(back.IsSet());
    }
    // One kind byte, four address bytes and two port bytes make 7; for IPX, 1 + 4 + 6 + 2 = 13.
    EXPECT_EQ(ip.GetSerializedSize(), 7u);
    EXPECT_EQ(ipx.GetSerializedSize(), 13u);
    const uint8_t six[6] = {2, 127, 0, 0, 1, 0x1C};
    NetAddress x;
    EXPECT_FALSE(x.Deserialize(six, 6));
    // Seven bytes is the right length for an IP address, so only the unknown kind 5 in front can
    // cause the refusal.
    const uint8_t unknown[7] = {5, 1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(x.Deserialize(unknown, 7));
    EXPECT_FALSE(x.Deserialize(nullptr, 0));
    EXPECT_FALSE(NetAddress().Serialize(nullptr, 64));
}

TEST(NetAddressTest, LocalAddressTextFollowsTheIndexRule)
{
    Z_String text;
    EXPECT_FALSE(GetLocalAddressText(0, text, 0));
    EXPECT_TRUE(text.IsEmpty());
    ASSERT_TRUE(GetLocalAddressText(1, text, 0));
    NetAddress a;
    EXPECT_TRUE(a.SetIP(1, text, 0));
    // For IPX, index 0 is the only entry and must exist.
    EXPECT_FALSE(GetLocalAddressText(1, text, 1));
    // A machine may have no IP address to list, so this part is conditional, but any text given
    // must parse again.
    if (GetLocalAddressText(2, text, 0)) {
        EXPECT_TRUE(a.SetIP(2, text, 0));
    }
    EXPECT_FALSE(GetLocalAddressText(2, text, 1000));
}

}  // namespace
