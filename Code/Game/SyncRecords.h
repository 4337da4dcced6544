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

// Two 16-bit sums over the data's little-endian half-words, folded; the
// managers chain it over their records (each result seeds the next record).
uint32_t ComputeSyncChecksum(const void* bytes, uint32_t length, uint32_t seed);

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
