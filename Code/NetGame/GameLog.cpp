/*
 * Keeps per-turn checksums to detect when the lockstep game has drifted apart, and reads and
 * writes the binary log used to study or replay it. Checksums are summed into a ring by turn and
 * compared on request, and a mismatch is written as text to the global game log. Text becomes
 * typed records, which share one file with turn packets and are told apart by their first word.
 * Writers pass one common gate, while replay hands out turn packets as the game clock reaches
 * them.
 */
#include "NetGame/GameLog.h"

#include "AI/AIManager.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "NetGame/NetGameManager.h"
#include "NetGame/TurnManager.h"
#include "Game/GameClock.h"
#include "Game/GameSetup.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/ObjectManager.h"
#include "World/Weather.h"
#include "z_standard/Z_FatalError.h"
#include "z_standard/Z_Random.h"

// --- DesyncChecker ---------------------------------------------------------------

DesyncChecker::~DesyncChecker() = default;

void DesyncChecker::Reset()
{
    for (uint32_t& entry : m_Ring)
        entry = 0xFFFFFFFFu;
    m_LastTurn = 0;
    m_FirstTurn = 0xFFFFFFFFu;
}

// The entry is added to, not replaced, and is not cleared when the ring comes round. After Reset,
// adding 5 for turn 7 wraps 0xFFFFFFFF to 4, and adding 3 for turn 107 makes the same entry 7.
// Peers therefore agree only if they made the same additions since Reset.
void DesyncChecker::AddChecksum(uint32_t value, uint32_t turn)
{
    if (turn < m_FirstTurn)
        m_FirstTurn = turn;
    m_Ring[turn % DESYNC_RING_SIZE] += value;
    m_LastTurn = turn;
}

bool DesyncChecker::CheckTurn(uint32_t checksum, uint32_t turn)
{
    // m_LastTurn is still 0 when turn 0 is the only one added, so that case also counts as nothing
    // to compare.
    if (turn < m_FirstTurn || m_LastTurn == 0 || checksum == m_Ring[turn % DESYNC_RING_SIZE])
        return true;
    const char* category = turn % 3 == 0   ? "DC_UNITS_MISC_DATA"
                           : turn % 3 == 1 ? "DC_BUILDINGS_PROJECTILES_DATA"
                                           : "DC_OBJECTS_DATA";
    gGameLog.WriteText(Z_String("SYNC ERROR AT GAMETURN: %d NETTURN: %d SENTNETTURN: %d-%s\n", gTurnManager.GetGameTurn(),
                                gNetGameManager.GetNetTurn(), gNetGameManager.GetSentNetTurn(), category));
    return false;
}

// --- GameLog ------------------------------------------------------------------------

GameLog::GameLog() : m_Open(0), m_Replay(0), m_Writing(0), m_Reading(0), m_Spare(0) {}

GameLog::~GameLog()
{
    // Closes the file directly, so a failed close here does not reach the fatal error that Close
    // raises.
    if (m_Open)
        m_File.Close();
}

bool GameLog::OpenWrite(const Z_String& path)
{
    // Closing first clears the mode flags, so a failed open leaves the log closed and not in its
    // former mode.
    Close();
    if (!m_File.OpenWrite(path))
        return false;
    m_Name = path;
    m_Open = 1;
    m_Writing = 1;
    return true;
}

bool GameLog::OpenReplay(const Z_String& path)
{
    Close();
    if (!m_File.OpenRead(path))
        return false;
    m_Name = path;
    m_Open = 1;
    m_Replay = 1;
    m_Reading = 1;
    return true;
}

bool GameLog::WriteAllowed() const
{
    if (!m_Open || !m_Writing || gNetGameManager.GetInGameCommands() != 1)
        return false;
    // Outside single player, writing starts nine net turns after the start turn: with a start at
    // 20, turn 28 is still dropped and turn 29 is written.
    if (gGameSetup.GameType != GAME_TYPE_SINGLE_PLAYER &&
        gNetGameManager.GetNetTurn() < gGameSetup.m_StartNetTurn + 9)
        return false;
    return true;
}

void GameLog::WriteTurn(const uint8_t* bytes, uint32_t length, uint32_t sender)
{
    if (!WriteAllowed())
        return;
    // The header is three 32-bit words: game time, sender, length. ReadTurn relies on this order,
    // and on the time never being 0xFFFFFFFF, which marks a typed record.
    const uint32_t time = gGameClock.GetGameTime();
    m_File.Write(&time, 4, 1);
    m_File.Write(&sender, 4, 1);
    m_File.Write(&length, 4, 1);
    if (length)
        m_File.Write(bytes, length, 1);
}

bool GameLog::ReadTurn(uint8_t* buffer, uint32_t capacity, uint32_t* length, uint32_t* sender)
{
    if (!m_Open || !m_Replay || !m_Reading)
        return false;
    // Typed records are skipped: only turn records replay.
    for (;;) {
        // The start of the record is remembered so that each failing path can go back to it. A
        // record that is not due, or does not fit, is then met again by the next call.
        int64_t at = 0;
        m_File.Tell(at);
        uint32_t words[3];
        if (!m_File.Read(words, 4, 3)) {
            m_File.Seek(at);
            return false;
        }
        // In a typed record the second word is the type and the third the payload length, so the
        // skip lands on the next header.
        if (words[0] == 0xFFFFFFFFu) {
            if (!m_File.Skip(words[2])) {
                m_File.Seek(at);
                return false;
            }
            continue;
        }
        // A record stamped 500 is held back while the clock shows 480 and returned once it shows
        // 500 or more.
        if (words[0] > gGameClock.GetGameTime()) {
            m_File.Seek(at);
            return false;
        }
        if (words[2] > capacity || !m_File.Read(buffer, 1, words[2])) {
            m_File.Seek(at);
            return false;
        }
        if (length)
            *length = words[2];
        if (sender)
            *sender = words[1];
        return true;
    }
}

void GameLog::WriteRecord(uint32_t type, const void* bytes, uint32_t length)
{
    if (!WriteAllowed())
        return;
    const uint32_t marker = 0xFFFFFFFFu;
    m_File.Write(&marker, 4, 1);
    m_File.Write(&type, 4, 1);
    m_File.Write(&length, 4, 1);
    if (length)
        m_File.Write(bytes, length, 1);
}

void GameLog::WriteText(const Z_String& text, bool newline, bool enabled)
{
    if (!m_Open || !enabled || text.IsEmpty())
        return;
    // The length is in bytes, two for each 16-bit unit: "abc" gives a payload of 6. WriteRecord
    // still applies the write conditions.
    WriteRecord(GAMELOG_TEXT, text.GetWide(), 2 * text.GetLength());
    if (newline) {
        const char16_t lf = 10;
        WriteRecord(GAMELOG_TEXT, &lf, 2);
    }
}

void GameLog::DumpSyncState()
{
    if (!m_Open)
        return;
    UnitManager::LogSyncData(1);
    BuildingManager::LogSyncData(1);
    ObjectManager::LogSyncData(1);
    ProjectileManager::LogSyncData(1);
    PeasantManager::LogSyncData(1);
    AIManager::LogSyncData();
    static const struct {
        const char* format;
        const Z_Random* stream;
    } kStreams[] = {
        {"gInitRand %d", &gInitRand},         {"gAIRand %d", &gAIRand},
        {"gBuildingRand %d", &gBuildingRand}, {"gMiscRand %d", &gMiscRand},
        {"gHorseRand %d", &gHorseRand},       {"gObjectRand %d", &gObjectRand},
        {"gProjectileRand %d", &gProjectileRand}, {"gUnitRand %d", &gUnitRand},
        {"gWeatherRand %d", &gWeatherRand},   {"gMagicRand %d", &gMagicRand},
    };
    // Each stream's m_Count is logged, not its next number, so dumping draws nothing from the
    // streams.
    for (const auto& s : kStreams)
        WriteText(Z_String(s.format, s.stream->m_Count));
    WriteText(Z_String("ModelRandCount %d", gModelRand.m_Count));
    const float actual = Weather::GetActualHumidity();
    const float desired = Weather::GetDesiredHumidity();
    // The humidity is shown as whole hundredths.
    WriteText(Z_String("Actual Humidity %d", static_cast<int32_t>(actual * 100.0f)));
    // The cast cuts towards zero, so 0.456 is logged as 45.
    WriteText(Z_String("Desired Humidity %d", static_cast<int32_t>(desired * 100.0f)));
}

int32_t GameLog::Close()
{
    if (!m_Open)
        return 0;
    int32_t result = 1;
    if (m_Reading || m_Writing) {
        if (!m_File.Close())
            Z_FATAL("Error closing Log File!!");
    }
    // Clearing the flags makes a second Close return 0 and turns the readers and writers off until
    // the next open.
    m_Open = m_Replay = m_Writing = m_Reading = 0;
    return result;
}
