/*
 * Turns the words of a registration into a stored record, saves and loads that record, and tests
 * it later against the running game. Registrations push words into the shared gScriptParamStream.
 * Fill copies them into a block that the record owns and empties the write side, so the words must
 * be pushed just before the Fill that takes them. CheckScriptEvent points the read side of the
 * same stream at one record's block and takes the words back in the order they were pushed. It
 * decides a few codes itself and hands the others to TestScriptEventCondition.
 */
#include "ScriptHost/ScriptEventRecord.h"

#include <cstring>
#include <new>

#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/ScriptEventConditions.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "z_standard/Z_File.h"

ScriptParamStream gScriptParamStream;

ScriptEventRecord::~ScriptEventRecord()
{
    delete[] m_pParams;
}

void ScriptEventRecord::Fill(uint32_t code)
{
    // The old block goes first, so a record can be filled again. With no pushed words the block
    // stays null and the size 0.
    delete[] m_pParams;
    m_pParams = nullptr;
    m_Code = code;
    m_ParamSize = gScriptParamStream.GetWriteLength();
    if (m_ParamSize != 0) {
        m_pParams = new uint8_t[m_ParamSize];
        std::memcpy(m_pParams, gScriptParamStream.GetWritten(), m_ParamSize);
    }
    gScriptParamStream.ResetWrite();
}

int32_t ScriptEventRecord::Save(Z_File& file) const
{
    if (!file.Write(&m_Code, 4, 1) || !file.Write(&m_ParamSize, 4, 1))
        return 0;
    if (m_ParamSize != 0 && !file.Write(m_pParams, 1, m_ParamSize))
        return 0;
    return 1;
}

int32_t ScriptEventRecord::Load(Z_File& file)
{
    uint32_t code = 0, size = 0;
    if (!Z_FileReadLE32(file, code) || !Z_FileReadLE32(file, size))
        return 0;
    // The size comes from the file, so it is bounded before it sizes an allocation: 20 can pass as
    // five words, 22 is not whole words, and 1028 is above the buffer's 1024.
    if (size % 4 != 0 || size > SCRIPT_PARAM_STREAM_BYTES || size > Z_FileBytesLeft(file))
        return 0;
    uint8_t* block = nullptr;
    if (size != 0) {
        block = new (std::nothrow) uint8_t[size];
        if (block == nullptr || !file.Read(block, 1, size)) {
            delete[] block;
            return 0;
        }
    }
    // The record changes only after the whole block has been read, so a failed load leaves its old
    // code, size and block in place.
    delete[] m_pParams;
    m_pParams = block;
    m_ParamSize = size;
    m_Code = code;
    return 1;
}

void ScriptParamStream::PushU32(uint32_t value)
{
    // The largest registration has five words; a full buffer drops the rest.
    if (m_WriteLength + 4 > sizeof m_Buffer)
        return;
    std::memcpy(m_Buffer + m_WriteLength, &value, 4);
    m_WriteLength += 4;
}

void ScriptParamStream::PushF32(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    PushU32(bits);
}

void ScriptParamStream::BeginRead(const ScriptEventRecord& record)
{
    // The stream borrows the record's block without a copy, so the record must live, and not be
    // refilled, until the reads are done. The write side is not touched.
    m_pRead = record.m_pParams;
    m_ReadSize = record.m_pParams != nullptr ? record.m_ParamSize : 0;
    m_ReadPos = 0;
}

uint32_t ScriptParamStream::ReadU32()
{
    uint32_t value = 0;
    if (m_pRead != nullptr && m_ReadPos + 4 <= m_ReadSize)
        std::memcpy(&value, m_pRead + m_ReadPos, 4);
    // The position moves on even past the end. With 8 bytes, the third read finds 8 + 4 > 8 and
    // gives 0, and so does each read after it.
    m_ReadPos += 4;
    return value;
}

float ScriptParamStream::ReadF32()
{
    const uint32_t bits = ReadU32();
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

bool CompareScriptCount(uint32_t op, uint32_t value, uint32_t count)
{
    switch (op) {
    case BSE_EQUAL: return value == count;
    case BSE_LESS: return value < count;
    case BSE_LESS_EQUAL: return value <= count;
    case BSE_GREATER: return value > count;
    case BSE_GREATER_EQUAL: return value >= count;
    default: return false;
    }
}

bool CheckScriptEvent(ScriptEventRecord* record, BattleScriptInterface* script, int32_t skip)
{
    if (record == nullptr)
        return false;
    record->m_pInterface = script;
    const uint32_t code = record->m_Code;
    if (skip) {
        switch (code) {
        case BSE_COUNTDOWN_SYSTEM_TIMER:
        case BSE_COUNTDOWN_GAME_TIMER:
        case BSE_UNIT_IDLE:
        case BSE_CINEMATIC_TRANSITION:
        case BSE_OVERMAP_SELECTION:
            return true;
        case BSE_UNIT_ARRIVED: {
            gScriptParamStream.BeginRead(*record);
            const uint32_t unit = gScriptParamStream.ReadU32();
            const float x = gScriptParamStream.ReadF32();
            const float y = gScriptParamStream.ReadF32();
            PlaceUnitAtScriptDestination(unit, x, y);
            return true;
        }
        // Other codes get the normal test below, even in skip mode.
        default:
            break;
        }
    }
    gScriptParamStream.BeginRead(*record);
    uint32_t a = 0, b = 0;
    int32_t callEvent = 1;
    bool holds = false;
    switch (code) {
    case BSE_SCRIPT_GLOBAL: {
        gScriptParamStream.ReadU32();  // the registering interface's word
        a = gScriptParamStream.ReadU32();
        b = gScriptParamStream.ReadU32();
        // A wait record has no interface and so no globals to compare.
        holds = script != nullptr && script->GetScriptGlobal(a) == b;
        break;
    }
    case BSE_COUNTDOWN_SYSTEM_TIMER:
    case BSE_COUNTDOWN_GAME_TIMER: {
        a = gScriptParamStream.ReadU32();
        b = gScriptParamStream.ReadU32();
        // b is the end time on the clock that the code selects: with b = 5000 the test fails at
        // 4999 and holds from 5000 on.
        const uint32_t now = code == BSE_COUNTDOWN_SYSTEM_TIMER ? static_cast<uint32_t>(gRealTimer.GetTime())
                                                                 : gGameClock.GetGameTime();
        holds = now >= b;
        break;
    }
    case BSE_UNUSED_44:
    case BSE_NONE:
        return false;
    default:
        // Load does not check the code it reads, so one past the last known event is refused here
        // and the record stays unfinished.
        if (code > BSE_PLAYER_DISABLED)
            return false;
        holds = TestScriptEventCondition(code, gScriptParamStream, script, a, b, callEvent) != 0;
        break;
    }
    if (!holds)
        return false;
    if (callEvent && script != nullptr)
        script->CallEvent(static_cast<BSEvent>(code), a, b);
    return true;
}
