// Which file of the Levels folder holds the host's map on this computer, and
// where a copy of the host's map is written when this player's file of that
// name is another map. A transfer never writes over a file that exists (a
// shipped level, a level of the archives, the player's own map): a map that
// differs from the player's file of its name comes as a new file beside it,
// "<name>~2.kdk", "<name>~3.kdk" and so on.
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

// The highest number a copy's name carries.
constexpr uint32_t MAP_COPY_LAST = 99;

// The CRC-32 of a file of at most LOBBY_MAP_FILE_MAX bytes (on disk or in
// an archive); false when it cannot be read whole.
bool MapFileCrc(const Z_String& path, uint32_t& crc);

// A name of at least one character before the level extension (".kdk", any
// case).
bool IsLevelFileName(const Z_String& name);

// The name of copy number n (2..MAP_COPY_LAST) of a level file name ending in
// ".kdk": the name without its extension, "~", n, ".kdk", its front cut so
// that the whole stays within LOBBY_MAP_NAME_MAX characters. Empty for a
// number out of range or a name that is no bare level file name.
Z_String MapCopyName(const Z_String& name, uint32_t n);

enum MapFileDecision : uint8_t {
    MAP_FILE_HELD,     // a file here is the host's map: no transfer
    MAP_FILE_RECEIVE,  // the host's map comes as this new file
    MAP_FILE_NO_ROOM,  // every copy name is taken by another map
};

struct MapFileChoice
{
    MapFileDecision decision = MAP_FILE_NO_ROOM;
    // The file in the Levels folder that holds the map (held) or that the
    // transfer writes (receive); empty when there is no room.
    Z_String file;
};

// The choice for the host's map of that name, size and CRC-32: the player's
// file of the name when it has the offer's size and CRC; else an earlier copy
// that has them; else the name itself when no file has it; else the first
// copy name that no file has.
MapFileChoice ChooseMapFile(const Z_String& name, uint64_t size, uint32_t crc);
