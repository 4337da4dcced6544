// Saved-game section of the mission scripts: the running plug-in's name,
// the campaign globals, the queued event calls, each script interface's
// state and the level's named objects and waypoints.
//
// The script host reads and writes the section on a Z_File (through the
// saved game's record bytes); the reader checks the whole section here (a
// bare script name, counts within the host's limits, every marker) and
// keeps its bytes for the host to read when it is applied.
#include "Game/FileNameSanitizer.h"
#include "SaveGame/SaveRestChecks.h"
#include "SaveGame/SaveRestSections.h"

#include "Game/TurnClock.h"
#include "SaveGame/SaveGameRecordBytes.h"
#include "SaveGame/SaveGameSections.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/BattleScriptManager.h"
#include "ScriptHost/SaveMarkers.h"
#include "ScriptHost/ScriptEventRecord.h"
#include "z_standard/Z_ByteOrder.h"
#include "z_standard/Z_File.h"

namespace {

// Most queued calls, named objects and waypoints a file may hold.
constexpr uint32_t kMaxScriptEntries = 65536;
constexpr uint32_t kMaxScriptText = 255;

// Copies what it reads into the kept bytes as it checks it.
class ScriptSectionCopy
{
public:
    ScriptSectionCopy(SaveGameReader& in, std::vector<uint8_t>& bytes, std::vector<uint32_t>& markers)
        : m_In(in), m_Bytes(bytes), m_Markers(markers)
    {}

    uint32_t U32()
    {
        const uint32_t v = m_In.U32();
        Z_PutLE32(m_Bytes, v);
        return v;
    }
    void F32s(uint32_t n)
    {
        for (uint32_t i = 0; i < n; ++i)
            Z_PutLEFloat(m_Bytes, m_In.F32());
    }
    uint32_t Count(uint32_t max, uint32_t minBytes)
    {
        const uint32_t n = m_In.Count(max, minBytes);
        Z_PutLE32(m_Bytes, n);
        return n;
    }
    void Text(Z_String& text)
    {
        SaveChecks::Text(m_In, text, kMaxScriptText);
        const uint32_t n = text.GetLength();
        m_Bytes.push_back(0);
        Z_PutLE32(m_Bytes, n + 1);
        for (uint32_t i = 0; i < n; ++i)
            Z_PutLE16(m_Bytes, text[static_cast<int32_t>(i)]);
        Z_PutLE16(m_Bytes, 0);
    }
    void Marker()
    {
        m_Markers.push_back(static_cast<uint32_t>(m_Bytes.size()));
        const uint8_t counter = static_cast<uint8_t>(GetMarkerCounter() & 0xFF);
        m_In.Marker();
        for (uint8_t b : {uint8_t('G'), uint8_t('O'), uint8_t('O'), uint8_t('D'), counter})
            m_Bytes.push_back(b);
    }
    void Bytes(uint32_t n)
    {
        const size_t at = m_Bytes.size();
        m_Bytes.resize(at + n);
        if (!m_In.Raw(m_Bytes.data() + at, n))
            m_Bytes.resize(at);
    }
    SaveGameReader& In() { return m_In; }

private:
    SaveGameReader& m_In;
    std::vector<uint8_t>& m_Bytes;
    std::vector<uint32_t>& m_Markers;
};

// Sets the file's marker counter to a value it had before.
void MoveMarkerCounterTo(int32_t value)
{
    ResetMarkerCounter();
    for (int32_t i = 0; i < value; ++i)
        AdvanceMarkerCounter();
}

void CheckInterface(ScriptSectionCopy& c)
{
    c.U32();  // paused
    const uint32_t globals = c.Count(SCRIPT_GLOBAL_COUNT, 4);
    for (uint32_t i = 0; i < globals; ++i)
        c.U32();
    c.U32();  // status
    for (uint32_t i = 0; i < SCRIPT_PARAM_COUNT; ++i)
        c.U32();
    const uint32_t waypoints = c.Count(kMaxScriptEntries, 13);
    for (uint32_t i = 0; i < waypoints; ++i) {
        c.F32s(2);
        c.Marker();
    }
    c.Marker();
    const uint32_t vectors = c.Count(kMaxScriptEntries, 12);
    c.F32s(3 * vectors);
    c.Marker();
    const uint32_t events = c.Count(kMaxScriptEntries, 8);
    for (uint32_t i = 0; i < events && c.In().Ok(); ++i) {
        c.U32();  // code
        const uint32_t size = c.U32();
        if (size % 4 != 0 || size > SCRIPT_PARAM_STREAM_BYTES) {
            c.In().Fail("scripts: bad event parameter size");
            return;
        }
        c.Bytes(size);
    }
}

}  // namespace

void WriteScriptsSection(SaveGameWriter& out)
{
    // The host writes the section through a Z_File; its bytes are checked
    // as a reader would, then written again with the markers made by this
    // writer (so that every marker of the file is the writer's own).
    const int32_t first = GetMarkerCounter();
    SaveGameWriter scratch;
    if (!WriteRecordBytes(scratch, [](Z_File& file) { return BattleScriptManager::SaveScripts(file) != 0; }) ||
        !scratch.Flush()) {
        out.Fail();
        return;
    }
    MoveMarkerCounterTo(first);
    const std::vector<uint8_t>& raw = scratch.Bytes();
    SaveGameReader check(raw.data(), static_cast<uint32_t>(raw.size()), SAVE_FILE_VERSION);
    ScriptsSection section;
    const bool ok = ReadScriptsSection(check, section) && check.AtEnd();
    MoveMarkerCounterTo(first);
    if (!ok) {
        out.Fail();
        return;
    }
    uint32_t from = 0;
    for (uint32_t at : section.markers) {
        out.Raw(section.bytes.data() + from, at - from);
        out.Marker();
        from = at + 5;
    }
    out.Raw(section.bytes.data() + from, static_cast<uint32_t>(section.bytes.size()) - from);
}

bool ReadScriptsSection(SaveGameReader& in, ScriptsSection& out)
{
    out.bytes.clear();
    out.markers.clear();
    out.firstMarker = GetMarkerCounter();
    ScriptSectionCopy c(in, out.bytes, out.markers);
    c.Text(out.name);
    if (in.Ok() && !out.name.IsEmpty() && !IsBareName(out.name, SAVE_MAX_SCRIPT_NAME))
        return in.Fail("scripts: the script name is not a bare name");
    if (c.U32() != CAMPAIGN_GLOBAL_COUNT && in.Ok())
        return in.Fail("scripts: bad campaign global count");
    for (uint32_t i = 0; i < 2 * CAMPAIGN_GLOBAL_COUNT; ++i)
        c.U32();
    // A named script comes back with its one interface.
    const uint32_t interfaces = out.name.IsEmpty() ? 0 : 1;
    const uint32_t queued = c.Count(kMaxScriptEntries, 16);
    for (uint32_t i = 0; i < queued; ++i) {
        if (c.U32() >= interfaces && in.Ok())
            return in.Fail("scripts: queued call of a missing interface");
        c.U32();
        c.U32();
        c.U32();
    }
    for (uint32_t i = 0; i < interfaces; ++i)
        CheckInterface(c);
    Z_String name;
    c.Marker();
    const uint32_t objects = c.Count(kMaxScriptEntries, 9);
    for (uint32_t i = 0; i < objects && in.Ok(); ++i) {
        c.U32();
        c.Text(name);
    }
    c.Marker();
    const uint32_t mapWaypoints = c.Count(kMaxScriptEntries, 17);
    for (uint32_t i = 0; i < mapWaypoints && in.Ok(); ++i) {
        c.F32s(3);
        c.Text(name);
    }
    c.Marker();
    const uint32_t cameraWaypoints = c.Count(kMaxScriptEntries, 29);
    for (uint32_t i = 0; i < cameraWaypoints && in.Ok(); ++i) {
        c.F32s(6);
        c.Text(name);
    }
    c.Marker();
    if (!in.Charge(out.bytes.size()))
        return false;
    return in.Ok();
}

void WriteScriptsExtension(SaveGameWriter& out)
{
    out.U32(BattleScriptManager::GetSystemTimerEpoch(GameTurnClock().GetLastTurnTime()));
}

bool ReadScriptsExtension(SaveGameReader& in, ScriptsSection& out)
{
    out.realTime = in.U32();
    out.hasRealTime = in.Ok() ? 1 : 0;
    return in.Ok();
}

void ApplyScriptsSection(const ScriptsSection& in)
{
    // The system countdowns go on from the game's first turn with the time
    // they had left (this process's real time has nothing to do with the
    // saving one's).
    if (in.hasRealTime)
        BattleScriptManager::HoldSystemTimers(in.realTime);
    if (in.bytes.empty())
        return;
    // The host checks the markers again: the counter stands where it stood
    // when the section was read.
    const int32_t after = GetMarkerCounter();
    MoveMarkerCounterTo(in.firstMarker & 0xFF);
    ApplyRecordBytes(in.bytes, [](Z_File& file) { return BattleScriptManager::LoadScripts(file) != 0; });
    MoveMarkerCounterTo(after);
}
