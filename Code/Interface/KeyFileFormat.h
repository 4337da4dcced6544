// The key file (".key"), little-endian: a u32 entry count, then that many
// 12-byte entries in slot order (i32 scan code, i32 modifier mask, i32 event).
// Files are written with all 156 entries; a reader takes at most that many.
#pragma once

#include <cstdint>

constexpr uint32_t KEY_FILE_HEADER_BYTES = 4;
constexpr uint32_t KEY_FILE_ENTRY_BYTES = 12;
constexpr uint32_t KEY_FILE_MAX_ENTRIES = 156;
// The largest well-formed key file.
constexpr uint32_t KEY_FILE_MAX_BYTES = KEY_FILE_HEADER_BYTES + KEY_FILE_ENTRY_BYTES * KEY_FILE_MAX_ENTRIES;
