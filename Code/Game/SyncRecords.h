// SyncRecords: what the lockstep's self-check and the game log take from the
// game's managers: the checksum each chains over the sync records of its
// objects, and the typed records themselves, written to the game log when a
// tool has opened one (the network game's GameLog installs itself as the
// writer; with no writer the records go nowhere).
#pragma once

#include <cstdint>

// Typed game-log records.
enum GameLogRecordType : uint32_t {
    GAMELOG_UNIT = 0,
    GAMELOG_BUILDING = 1,
    GAMELOG_WORLD_OBJECT = 2,
    GAMELOG_PROJECTILE = 3,
    GAMELOG_ORDER = 4,
    GAMELOG_TEXT = 7,
    GAMELOG_PEASANTS = 8,
    GAMELOG_AI = 9,
};

// Two 16-bit sums over the data's little-endian half-words, folded; the
// managers chain it over their records (each result seeds the next record).
uint32_t ComputeSyncChecksum(const void* bytes, uint32_t length, uint32_t seed);

// The sums of ComputeSyncChecksum kept open over many records of whole words
// (below 32768 words each): Result(seed) after Add(a), Add(b), ... is the
// checksum chained from the seed over a, b, ... The chained checksum is the
// seed plus every record's sums, the low halves' sum counted 65536 times,
// taken modulo 2^32 - 1 (the fold's end-around carry) and 0 only for a zero
// total, so the order and the grouping of the records do not matter.
class SyncChecksumSums
{
public:
    void Add(const void* bytes, uint32_t length);
    uint32_t Result(uint32_t seed) const;

private:
    uint64_t m_Lows = 0, m_Highs = 0;
};

class SyncRecordWriter
{
public:
    virtual ~SyncRecordWriter() = default;
    virtual void WriteRecord(uint32_t type, const void* bytes, uint32_t length) = 0;
};

// The writer of typed records (null: none).
void InstallSyncRecordWriter(SyncRecordWriter* writer);
// Hands a typed record to the installed writer, if any.
void WriteSyncRecord(uint32_t type, const void* bytes, uint32_t length);
