// Text tables loaded through the archive look-up of Z_File.
#include "z_standard/Z_File.h"
#include "z_standard/Z_TextTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A table image served as the one entry of a pretend archive.
std::vector<uint8_t> gImage;
// The hooks share this state: the read position in gImage, the number of successful opens, and a
// variable whose address serves as both mount and entry handle.
uint32_t gPosition = 0;
int gOpens = 0;
int gEntry = 0;

// Two entries follow the marker and the count, each holding an id, a character-size byte, a length
// and the characters. Id 7 gets the text "h7", because '0' + 7 is '7'.
std::vector<uint8_t> TableImage()
{
    std::vector<uint8_t> out;
    auto put32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put32(1);  // marker
    put32(2);  // entries
    for (uint32_t id : {5u, 7u}) {
        put32(id);
        out.push_back(0);  // 16-bit characters
        // The length counts the closing zero: 'h', the digit and the zero make 3.
        put32(3);
        for (char16_t c : {u'h', static_cast<char16_t>(u'0' + id), u'\0'}) {
            out.push_back(static_cast<uint8_t>(c));
            out.push_back(static_cast<uint8_t>(c >> 8));
        }
    }
    return out;
}

// Only the file name is compared, so the folder in the path plays no part. Opening rewinds the
// position, which lets a second open read from the start again.
bool OpenFirst(const Z_String& path, Z_MountHandle* mount, Z_EntryHandle* entry)
{
    Z_String name;
    path.GetFileName(name, true);
    if (!name.IsEqual(Z_String("Menu.zte")))
        return false;
    ++gOpens;
    gPosition = 0;
    *mount = &gEntry;
    *entry = &gEntry;
    return true;
}

bool OpenIn(Z_MountHandle, const Z_String&, Z_EntryHandle*)
{
    return false;
}

bool Read(Z_MountHandle, Z_EntryHandle, void* buffer, uint32_t size, uint32_t count)
{
    // The product is taken in 64 bits so that a large size times count cannot wrap and pass the
    // check below. A request larger than the remaining bytes fails without moving the position.
    const uint64_t n = static_cast<uint64_t>(size) * count;
    if (n > gImage.size() - gPosition)
        return false;
    std::memcpy(buffer, gImage.data() + gPosition, static_cast<size_t>(n));
    gPosition += static_cast<uint32_t>(n);
    return true;
}

bool Seek(Z_MountHandle, Z_EntryHandle, uint32_t position)
{
    // A position equal to the image size is accepted as the end of the file; only positions past
    // it fail.
    if (position > gImage.size())
        return false;
    gPosition = position;
    return true;
}

bool Tell(Z_MountHandle, Z_EntryHandle, uint32_t* position)
{
    *position = gPosition;
    return true;
}

bool GetSize(Z_MountHandle, Z_EntryHandle, uint64_t* size)
{
    *size = gImage.size();
    return true;
}

void Close(Z_MountHandle, Z_EntryHandle) {}

// The initialisers are matched by position, so their order has to follow the members of
// Z_FileArchiveHooks.
const Z_FileArchiveHooks kHooks = {OpenFirst, OpenIn, Read, Seek, Tell, GetSize, Close};

}  // namespace

TEST(TextTableLoadTest, OpensTheTableFileOnce)
{
    // Every open of a compressed archive entry unpacks it again.
    gImage = TableImage();
    gOpens = 0;
    Z_SetFileArchiveHooks(&kHooks);
    Z_TextTableHandle h = Z_LoadTextTable(Z_String("NoSuchFolderHere\\Menu"));
    // The hooks are removed before the assertion, since a failing ASSERT_NE leaves the test at
    // once and later tests would still see them.
    Z_SetFileArchiveHooks(nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(gOpens, 1);
    Z_String text;
    EXPECT_TRUE(Z_GetText(h, text, 7));
    EXPECT_EQ(text.GetUtf8(), "h7");
    Z_ReleaseTextTable(h);
}

TEST(TextTableLoadTest, EmptyFileGivesNoTable)
{
    // The open still succeeds with a size of 0, so the null result comes from the missing content
    // and not from a missing file.
    gImage.clear();
    Z_SetFileArchiveHooks(&kHooks);
    EXPECT_EQ(Z_LoadTextTable(Z_String("NoSuchFolderHere\\Menu")), nullptr);
    Z_SetFileArchiveHooks(nullptr);
}
