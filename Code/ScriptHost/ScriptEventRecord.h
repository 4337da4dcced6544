// One-shot script event records and the per-turn test of their conditions.
//
// A Register operation of BattleScriptInterface pushes its parameter words
// into the parameter stream and fills a record with them; the record joins the
// interface's event list and is tested once per game turn until its condition
// holds, when the plug-in's Event runs with the code and two values and the
// record is removed. The wait operations build the same records and park the
// calling script on them instead (no Event for those).
//
// Parameter words are 32-bit: integers as they are, floats as their bit
// patterns. Reading past a record's words gives 0, so a record read from a
// damaged file can never read outside its block.
#pragma once

#include <cstdint>

#include "ScriptHost/BSEvent.h"

class Z_File;
class BattleScriptInterface;

// Largest parameter block a saved record may carry (the stream's buffer).
constexpr uint32_t SCRIPT_PARAM_STREAM_BYTES = 1024;

struct ScriptEventRecord {
    ScriptEventRecord() = default;
    ~ScriptEventRecord();
    ScriptEventRecord(const ScriptEventRecord&) = delete;
    ScriptEventRecord& operator=(const ScriptEventRecord&) = delete;

    // Takes the stream's written words and the code; the stream's write
    // length returns to 0.
    void Fill(uint32_t code);
    // u32 code, u32 size, the words. 0 when a write fails.
    int32_t Save(Z_File& file) const;
    // 0 on a short read or a size that is not a whole number of words, above
    // the stream's buffer or above what the file still holds.
    int32_t Load(Z_File& file);

    uint32_t m_Code = BSE_NONE;
    uint8_t* m_pParams = nullptr;
    uint32_t m_ParamSize = 0;
    BattleScriptInterface* m_pInterface = nullptr;
};

// The one parameter stream: registrations write into it, checks read from it.
class ScriptParamStream
{
public:
    void PushU32(uint32_t value);
    void PushI32(int32_t value) { PushU32(static_cast<uint32_t>(value)); }
    void PushF32(float value);
    uint32_t GetWriteLength() const { return m_WriteLength; }
    const uint8_t* GetWritten() const { return m_Buffer; }
    void ResetWrite() { m_WriteLength = 0; }

    void BeginRead(const ScriptEventRecord& record);
    uint32_t ReadU32();
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
    float ReadF32();

private:
    uint8_t m_Buffer[SCRIPT_PARAM_STREAM_BYTES] = {};
    uint32_t m_WriteLength = 0;
    const uint8_t* m_pRead = nullptr;
    uint32_t m_ReadPos = 0;
    uint32_t m_ReadSize = 0;
};

extern ScriptParamStream gScriptParamStream;

// value op count for a BSE_OPERATORS value; an unknown operator never holds.
bool CompareScriptCount(uint32_t op, uint32_t value, uint32_t count);

// Tests the record's condition. With an interface, a condition that holds
// calls the interface's CallEvent with the code's two values. True when the
// record is finished (one-shot: it is then removed). With skip set (waits of
// an event call in skip mode) the timer, idle, cinematic-transition and
// overmap waits end at once and a unit-arrived wait places the unit at its
// destination and ends.
bool CheckScriptEvent(ScriptEventRecord* record, BattleScriptInterface* script, int32_t skip);
