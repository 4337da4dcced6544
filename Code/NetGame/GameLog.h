// The lockstep's self-check: the desync checker's ring of per-turn sync
// checksums, the checksum that every manager runs over the sync records of
// its objects, and the binary game log of turn packets and typed records
// (for replay and desync analysis).
//
// The game never opens the game log on its own: it is constructed closed and
// then every writer returns without effect and the reader reports no record.
// Tools and tests open it with OpenWrite or OpenReplay.
#pragma once

#include <cstdint>

#include "Game/SyncRecords.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_String.h"

constexpr uint32_t DESYNC_RING_SIZE = 100;

class DesyncChecker
{
public:
    DesyncChecker() { Reset(); }
    virtual ~DesyncChecker();

    // Every ring entry 0xFFFFFFFF; nothing added yet.
    void Reset();
    // Adds a turn's checksum into the ring entry of turn mod 100 (wrapping).
    void AddChecksum(uint32_t value, uint32_t turn);
    // True when the turn is older than anything added, nothing was added, or
    // the checksum equals the ring entry; otherwise logs the mismatch and
    // returns false.
    bool CheckTurn(uint32_t checksum, uint32_t turn);
    // The ring entry a turn packet sends for a game turn.
    uint32_t GetEntry(uint32_t turn) const { return m_Ring[turn % DESYNC_RING_SIZE]; }
    uint32_t GetLastTurn() const { return m_LastTurn; }
    uint32_t GetFirstTurn() const { return m_FirstTurn; }

private:
    uint32_t m_Ring[DESYNC_RING_SIZE];
    uint32_t m_LastTurn;
    uint32_t m_FirstTurn;
};

class GameLog : public SyncRecordWriter
{
public:
    GameLog();
    ~GameLog();
    GameLog(const GameLog&) = delete;
    GameLog& operator=(const GameLog&) = delete;

    // Opens a fresh log for writing; false when the file cannot be created.
    bool OpenWrite(const Z_String& path);
    // Opens a log to replay its turn records; false when it cannot be read.
    bool OpenReplay(const Z_String& path);

    // A received turn packet with its sender (under the write conditions).
    void WriteTurn(const uint8_t* bytes, uint32_t length, uint32_t sender);
    // The next turn record when it is due by the game clock; false when the
    // log is not open for replay, no record is left or the next one is due
    // later. The buffer holds capacity bytes; a longer record is refused.
    bool ReadTurn(uint8_t* buffer, uint32_t capacity, uint32_t* length, uint32_t* sender);
    // A typed record (under the write conditions).
    void WriteRecord(uint32_t type, const void* bytes, uint32_t length) override;
    // A text as a type-7 record; with newline a second record of one line feed.
    void WriteText(const Z_String& text, bool newline = false, bool enabled = true);
    // The managers' sync records, then the random-stream counters and the
    // weather's humidity, as text records.
    void DumpSyncState();
    // Closes an open log; a failed close is fatal. 0 when nothing was open.
    int32_t Close();

    bool IsOpen() const { return m_Open != 0; }
    bool IsReplaying() const { return m_Open != 0 && m_Replay != 0; }

private:
    bool WriteAllowed() const;

    Z_File m_File;
    Z_String m_Name;
    int32_t m_Open;
    int32_t m_Replay;
    int32_t m_Writing;
    int32_t m_Reading;
    int32_t m_Spare;
};

extern DesyncChecker gDesyncChecker;
extern GameLog gGameLog;
