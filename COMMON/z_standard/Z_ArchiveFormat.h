// The data-archive file layout, shared by the archive reader and the packer.
//
// Little-endian throughout: a preamble ending with the byte 0x1A; a 32-byte
// header (version, entry count N, count M of 8-byte records, five unused
// words); two copies of the entry table (N records of 40 bytes); four
// compressed blocks holding string blocks (folder names copy 0 and 1, file
// names copy 0 and 1); two index arrays (both counts, then the words); M
// records of 8 bytes; the entry data.
//
// An entry record: compressed flag, folder index, name index, size, stored
// size (all 32-bit), a 32-bit CRC-32 of the stored bytes, then the 64-bit
// offset of the entry's data from the start of the file, and 8 unused bytes.
#pragma once

#include <cstdint>

constexpr uint8_t Z_ARCHIVE_PREAMBLE_END = 0x1A;
constexpr uint32_t Z_ARCHIVE_VERSION = 6;
constexpr uint32_t Z_ARCHIVE_HEADER_SIZE = 32;
constexpr uint32_t Z_ARCHIVE_ENTRY_SIZE = 40;
// The folder index of an entry at the archive's top.
constexpr uint32_t Z_ARCHIVE_NO_INDEX = 0xFFFFFFFFu;
