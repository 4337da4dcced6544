/*
 * Decides under which name of the Levels folder a map is already held or should be received,
 * without choosing a name that another file has. ChooseMapFile compares size and CRC-32, first for
 * the map's own name and then for the numbered names that MapCopyName builds. The helpers report
 * failure as false or an empty string.
 */
#include "NetGame/MapFiles.h"

#include <vector>

#include "Game/FileNameSanitizer.h"
#include "NetGame/LobbyCommands.h"
#include "NetGame/NetCommandBuffer.h"
#include "z_standard/Z_Compress.h"
#include "z_standard/Z_File.h"

bool MapFileCrc(const Z_String& path, uint32_t& crc)
{
    uint64_t size = 0;
    if (!Z_GetFileSize64(path, size) || size > LOBBY_MAP_FILE_MAX)
        return false;
    // The spare byte keeps the buffer non-empty for a file of 0 bytes and leaves room to notice a
    // read longer than the measured size.
    std::vector<uint8_t> bytes(static_cast<size_t>(size) + 1);
    if (Z_LoadFile(path, bytes.data(), static_cast<uint32_t>(bytes.size())) != size)
        return false;
    crc = Z_Crc32(bytes.data(), static_cast<uint32_t>(size));
    return true;
}

bool IsLevelFileName(const Z_String& name)
{
    const uint32_t length = name.GetLength();
    if (length < 5)
        return false;
    const char16_t* tail = name.GetWide() + length - 4;
    // Setting bit 0x20 folds ASCII capitals: 'K' 0x4B becomes 'k' 0x6B.
    return tail[0] == u'.' && (tail[1] | 0x20) == u'k' && (tail[2] | 0x20) == u'd' && (tail[3] | 0x20) == u'k';
}

Z_String MapCopyName(const Z_String& name, uint32_t n)
{
    constexpr uint32_t kExtension = 4;  // ".kdk"
    const uint32_t length = name.GetLength();
    if (n < 2 || n > MAP_COPY_LAST || !IsLevelFileName(name) || !IsBareName(name, LOBBY_MAP_NAME_MAX))
        return Z_String();
    const Z_String suffix("~%u.kdk", n);
    // The stem gives way to the suffix, so a long name keeps its number and extension. "Ann.kdk"
    // with n = 2 becomes "Ann~2.kdk"; "~10.kdk" takes one character more than "~2.kdk".
    const uint32_t room = LOBBY_MAP_NAME_MAX - suffix.GetLength();
    uint32_t stem = length - kExtension;
    if (stem > room)
        stem = room;
    const char16_t* wide = name.GetWide();
    // A character of two UTF-16 units is kept whole or not at all.
    if (stem > 0 && wide[stem - 1] >= 0xD800 && wide[stem - 1] <= 0xDBFF)
        --stem;
    Z_String copy;
    copy.Assign(wide, stem);
    copy.Append(suffix);
    return IsBareName(copy, LOBBY_MAP_NAME_MAX) ? copy : Z_String();
}

namespace {

// True when the file of the Levels folder has the size and CRC-32.
bool HoldsMap(const Z_String& file, uint64_t size, uint32_t crc)
{
    const Z_String path = LobbyMapPath(file);
    uint64_t here = 0;
    uint32_t sum = 0;
    // The cheap size comparison comes first, so a file of another size is never read for its
    // checksum.
    return Z_GetFileSize64(path, here) && here == size && MapFileCrc(path, sum) && sum == crc;
}

}  // namespace

MapFileChoice ChooseMapFile(const Z_String& name, uint64_t size, uint32_t crc)
{
    MapFileChoice choice;
    if (!Z_FileExists(LobbyMapPath(name))) {
        choice.decision = MAP_FILE_RECEIVE;
        choice.file = name;
        return choice;
    }
    if (HoldsMap(name, size, crc)) {
        choice.decision = MAP_FILE_HELD;
        choice.file = name;
        return choice;
    }
    // Another map under the name: a copy of the host's received before, or
    // the first free copy name.
    Z_String free;
    // The search goes on past the first free name, since a later copy may match: with ~2 free and
    // ~3 equal to the map, ~3 is held and nothing needs receiving.
    for (uint32_t n = 2; n <= MAP_COPY_LAST; ++n) {
        const Z_String copy = MapCopyName(name, n);
        if (copy.IsEmpty())
            break;
        if (!Z_FileExists(LobbyMapPath(copy))) {
            if (free.IsEmpty())
                free = copy;
        } else if (HoldsMap(copy, size, crc)) {
            choice.decision = MAP_FILE_HELD;
            choice.file = copy;
            return choice;
        }
    }
    if (!free.IsEmpty()) {
        choice.decision = MAP_FILE_RECEIVE;
        choice.file = free;
    }
    // With no match and no free name, the choice goes back as it was constructed.
    return choice;
}
