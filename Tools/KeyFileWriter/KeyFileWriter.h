// Writes key files: a u32 entry count and the 12-byte entries in slot order.
#pragma once

#include <cstdint>
#include <vector>

#include "Interface/KeyMap.h"

// A key file of the given entries, its count field saying `count`.
std::vector<uint8_t> KeyFileEncode(const KeyBinding* entries, uint32_t count);
// The same with a count field that differs from the entries written (files
// that say more or fewer entries than they hold).
std::vector<uint8_t> KeyFileEncodeWithCount(uint32_t declaredCount, const KeyBinding* entries, uint32_t count);
