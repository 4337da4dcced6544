/*
 * Keeps the state of one script (entry points, globals, parameters, waypoints, vectors and
 * registered events) and passes its other requests to the manager, the scheduler and
 * BattleScriptImpl. Init makes the lists; until then the accessors give zeros and the changes do
 * nothing. A registration pushes words into gScriptParamStream, AppendEvent makes a record of
 * them, and UpdateEvents checks the records and drops finished ones. An Event call can clear the
 * records or destroy the object in the middle of that pass, which m_EventGeneration and
 * m_pPassAlive make known. Save and Load must keep the same field order.
 */
#include "ScriptHost/BattleScriptInterface.h"

#include <cstring>
#include <new>

#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "ScriptHost/BattleScriptImpl.h"
#include "ScriptHost/BattleScriptManager.h"
#include "ScriptHost/BattleScriptScheduler.h"
#include "ScriptHost/SaveMarkers.h"
#include "ScriptHost/ScriptEventRecord.h"
#include "z_standard/Z_FatalError.h"
#include "z_standard/Z_File.h"

namespace {

// These two switches are shared by all interfaces; Clear does not reset them and Save does not
// write them.
int32_t sInterfaceEnabled = 1;
int32_t sUserSkip = 1;  // on at program start

constexpr int32_t kCinematicSpeed = 4;

bool ReadU32(Z_File& file, uint32_t& value)
{
    return Z_FileReadLE32(file, value);
}

// Reads the float's bits as a little-endian word and copies them over, since a cast would convert
// the number instead. On failure the value stays as it was.
bool ReadF32(Z_File& file, float& value)
{
    uint32_t bits;
    if (!Z_FileReadLE32(file, bits))
        return false;
    std::memcpy(&value, &bits, 4);
    return true;
}

}  // namespace

// Leaves an object that is valid but empty: without Init it holds no events and its status is -1.
BattleScriptInterface::BattleScriptInterface()
    : m_pSetup(nullptr), m_pEvent(nullptr), m_pSkip(nullptr), m_pAbort(nullptr), m_Paused(0), m_GlobalCount(0),
      m_pGlobals(nullptr), m_Status(-1), m_pParams(nullptr), m_pWaypoints(nullptr), m_pVectors(nullptr),
      m_pEvents(nullptr), m_pImpl(nullptr), m_SavedGameSpeed(kCinematicSpeed), m_CinematicGameSpeed(kCinematicSpeed),
      m_Cinematic(0), m_EventGeneration(0), m_pPassAlive(nullptr)
{}

BattleScriptInterface::~BattleScriptInterface()
{
    Clear();
    // The flag lies in the stack frame of an UpdateEvents pass that is still running. It tells
    // that pass not to touch a member again.
    if (m_pPassAlive != nullptr)
        *m_pPassAlive = false;
}

// Frees what the interface owns and sets each pointer to null, so a second call, or the destructor
// after it, finds nothing to free twice. The entry points are lost too and have to be set again
// afterwards. m_pPassAlive is left alone because a running pass and the destructor still need it.
void BattleScriptInterface::Clear()
{
    if (m_pEvents != nullptr) {
        for (ScriptEventRecord* r : *m_pEvents)
            delete r;
        delete m_pEvents;
        m_pEvents = nullptr;
        // A pass under way compares this number before it looks at the list again, which is now
        // gone.
        ++m_EventGeneration;
    }
    delete[] m_pGlobals;
    m_pGlobals = nullptr;
    delete[] m_pParams;
    m_pParams = nullptr;
    delete m_pWaypoints;
    m_pWaypoints = nullptr;
    delete m_pVectors;
    m_pVectors = nullptr;
    delete m_pImpl;
    m_pImpl = nullptr;
    m_pSetup = nullptr;
    m_pEvent = nullptr;
    m_pSkip = nullptr;
    m_pAbort = nullptr;
    m_Paused = 0;
    m_GlobalCount = 0;
    m_Status = -1;
    m_SavedGameSpeed = kCinematicSpeed;
    m_CinematicGameSpeed = kCinematicSpeed;
}

// Starts from an empty state, so entry points set earlier are dropped. The parameters start as
// zeros; the globals stay absent until CreateScriptGlobals or Load makes them.
void BattleScriptInterface::Init()
{
    Clear();
    m_pImpl = new BattleScriptImpl(this);
    m_pWaypoints = new std::vector<ScriptWaypoint>;
    m_pVectors = new std::vector<ScriptVector>;
    m_pEvents = new std::vector<ScriptEventRecord*>;
    m_pParams = new uint32_t[SCRIPT_PARAM_COUNT]();
}

// --- Calls -----------------------------------------------------------------------

void BattleScriptInterface::Update()
{
    UpdateEvents();
}

void BattleScriptInterface::UpdateEvents()
{
    // Tested once per pass: a pause made by an Event call lets the current pass run on and holds
    // from the next one.
    if (m_Paused || m_pEvents == nullptr)
        return;
    bool alive = true;
    // Passes can nest when an Event call leads to another update, so the outer pass's flag is kept
    // and put back at the end.
    bool* const outer = m_pPassAlive;
    m_pPassAlive = &alive;
    const uint32_t generation = m_EventGeneration;
    // Records that Event registers are appended and visited later in this
    // same pass.
    for (size_t i = 0; i < m_pEvents->size();) {
        // Fetched by index in each round, because a record added during the check can move the
        // vector's storage.
        ScriptEventRecord* record = (*m_pEvents)[i];
        const bool finished = CheckScriptEvent(record, this, 0);
        if (!alive) {
            // The Event call ended with this script unloaded.
            if (outer != nullptr)
                *outer = false;
            return;
        }
        // The record has been freed along with the list's contents, so it must be neither erased
        // nor deleted here. The break still reaches the line that restores the outer flag.
        if (m_EventGeneration != generation)
            break;  // ClearAllEvents ran inside the Event call
        if (finished) {
            // The record is still at i or, when the Event call removed none
            // before it, nowhere earlier.
            for (size_t j = i; j < m_pEvents->size(); ++j)
                if ((*m_pEvents)[j] == record) {
                    // After an erase i stays put, since the next record moves down into its place.
                    // With A, B and C and B finished at i = 1, C is checked next, again at 1.
                    m_pEvents->erase(m_pEvents->begin() + static_cast<std::ptrdiff_t>(j));
                    break;
                }
            delete record;
        } else {
            ++i;
        }
    }
    m_pPassAlive = outer;
}

void BattleScriptInterface::CallSetup()
{
    // A script without this entry point is left alone; the event, skip and abort calls treat a
    // missing one alike.
    if (m_pSetup != nullptr)
        BattleScriptScheduler::RunCall(m_pSetup, this);
}

void BattleScriptInterface::CallEvent(BSEvent code, uint32_t a, uint32_t b)
{
    if (m_pEvent != nullptr)
        BattleScriptScheduler::RunEventCall(m_pEvent, this, code, a, b);
}

void BattleScriptInterface::CallSkip()
{
    if (m_pSkip != nullptr)
        BattleScriptScheduler::RunCall(m_pSkip, this);
}

void BattleScriptInterface::CallAbort()
{
    // Ends the script's own threads before the abort function runs, and does so even when there is
    // no such function.
    BattleScriptScheduler::EndThreadsOf(this);
    if (m_pAbort != nullptr)
        BattleScriptScheduler::RunAbortCall(m_pAbort, this);
}

// --- Script state ---------------------------------------------------------------

void BattleScriptInterface::SetupScriptParams(const uint32_t* params)
{
    // Copies a fixed SCRIPT_PARAM_COUNT words, so the caller's array must be at least that long.
    // Null leaves the parameters as they are.
    if (params != nullptr && m_pParams != nullptr)
        std::memcpy(m_pParams, params, SCRIPT_PARAM_COUNT * sizeof(uint32_t));
}

uint32_t BattleScriptInterface::GetScriptParam(uint32_t index)
{
    return m_pParams != nullptr && index < SCRIPT_PARAM_COUNT ? m_pParams[index] : 0;
}

DatLoader* BattleScriptInterface::GetGameData()
{
    return &gDatLoader;
}

// The requested count is ignored: the array has SCRIPT_GLOBAL_COUNT zeroed words whatever the
// script asks for. A repeated call throws the earlier values away.
void BattleScriptInterface::CreateScriptGlobals(uint32_t)
{
    delete[] m_pGlobals;
    m_pGlobals = new uint32_t[SCRIPT_GLOBAL_COUNT]();
    m_GlobalCount = SCRIPT_GLOBAL_COUNT;
}

void BattleScriptInterface::SetScriptGlobal(uint32_t index, uint32_t value)
{
    // Bounded by m_GlobalCount and not by the constant, because Load may have installed a shorter
    // array.
    if (m_pGlobals != nullptr && index < m_GlobalCount)
        m_pGlobals[index] = value;
}

uint32_t BattleScriptInterface::GetScriptGlobal(uint32_t index)
{
    return m_pGlobals != nullptr && index < m_GlobalCount ? m_pGlobals[index] : 0;
}

uint32_t BattleScriptInterface::GetCampaignGlobal(uint32_t index)
{
    return BattleScriptManager::GetCampaignGlobal(index);
}

void BattleScriptInterface::SetCampaignGlobal(uint32_t index, uint32_t value)
{
    BattleScriptManager::SetCampaignGlobal(index, value);
}

void BattleScriptInterface::SetScriptStatus(int32_t status)
{
    // The change is dropped when skip mode and silence hold together; either one alone lets it
    // through.
    if (BattleScriptManager::IsSkipMode() && BattleScriptManager::IsSilent())
        return;
    m_Status = status;
}

int32_t BattleScriptInterface::GetScriptStatus()
{
    return m_Status;
}

void BattleScriptInterface::GetObjectID(const Z_String& name, uint32_t& id)
{
    BattleScriptManager::FindNamedObject(name, id);
}

void BattleScriptInterface::GetMapWaypointID(const Z_String& name, uint32_t& index)
{
    // Starts at the origin, so a lookup that leaves xy alone still yields a waypoint, at 0, 0.
    // Each call appends a new waypoint, also for a name asked for before.
    float xy[2] = {0.0f, 0.0f};
    BattleScriptManager::FindMapWaypoint(name, xy);
    WaypointCreate(xy[0], xy[1], index);
}

void BattleScriptInterface::WaypointCreate(float x, float y, uint32_t& index)
{
    // Without a list the caller's index is left unwritten.
    if (m_pWaypoints == nullptr)
        return;
    m_pWaypoints->push_back(ScriptWaypoint{x, y});
    index = static_cast<uint32_t>(m_pWaypoints->size() - 1);
}

void BattleScriptInterface::WaypointModify(uint32_t index, float x, float y)
{
    if (m_pWaypoints != nullptr && index < m_pWaypoints->size())
        (*m_pWaypoints)[index] = ScriptWaypoint{x, y};
}

// Closes the gap, so higher indices move down by one: of waypoints 0 to 3, destroying 1 turns 2
// and 3 into 1 and 2. Indices that a script has kept must allow for this.
void BattleScriptInterface::WaypointDestroy(uint32_t index)
{
    if (m_pWaypoints != nullptr && index < m_pWaypoints->size())
        m_pWaypoints->erase(m_pWaypoints->begin() + index);
}

void BattleScriptInterface::GetWaypoint(uint32_t index, float& x, float& y)
{
    // Zeroed first, so an unknown index gives the origin and not the caller's old values.
    x = y = 0.0f;
    if (m_pWaypoints != nullptr && index < m_pWaypoints->size()) {
        x = (*m_pWaypoints)[index].x;
        y = (*m_pWaypoints)[index].y;
    }
}

void BattleScriptInterface::VectorCreate(float x, float y, float z, uint32_t& index)
{
    if (m_pVectors == nullptr)
        return;
    m_pVectors->push_back(ScriptVector{x, y, z});
    index = static_cast<uint32_t>(m_pVectors->size() - 1);
}

void BattleScriptInterface::VectorModify(uint32_t index, float x, float y, float z)
{
    if (m_pVectors != nullptr && index < m_pVectors->size())
        (*m_pVectors)[index] = ScriptVector{x, y, z};
}

// Shifts the later vectors down by one, as WaypointDestroy does with waypoints.
void BattleScriptInterface::VectorDestroy(uint32_t index)
{
    if (m_pVectors != nullptr && index < m_pVectors->size())
        m_pVectors->erase(m_pVectors->begin() + index);
}

void BattleScriptInterface::GetVector(uint32_t index, float& x, float& y, float& z)
{
    x = y = z = 0.0f;
    if (m_pVectors != nullptr && index < m_pVectors->size()) {
        const ScriptVector& v = (*m_pVectors)[index];
        x = v.x;
        y = v.y;
        z = v.z;
    }
}

// Gives 0 without a list, which lets Save loop over the count without a null check; the vector and
// event counts serve it in the same way.
uint32_t BattleScriptInterface::GetWaypointCount() const
{
    return m_pWaypoints != nullptr ? static_cast<uint32_t>(m_pWaypoints->size()) : 0;
}

uint32_t BattleScriptInterface::GetVectorCount() const
{
    return m_pVectors != nullptr ? static_cast<uint32_t>(m_pVectors->size()) : 0;
}

// --- Events ----------------------------------------------------------------------

void BattleScriptInterface::ClearAllEvents()
{
    if (m_pEvents == nullptr)
        return;
    for (ScriptEventRecord* r : *m_pEvents)
        delete r;
    // Keeps the empty list, unlike Clear, so new events can be registered straight away.
    m_pEvents->clear();
    // Stops a pass that is under way, whose current record was just deleted.
    ++m_EventGeneration;
}

// Stops the checks but keeps the records. Countdown deadlines are absolute times and are not moved
// by a pause.
void BattleScriptInterface::PauseAllEvents()
{
    m_Paused = 1;
}

void BattleScriptInterface::UnpauseAllEvents()
{
    m_Paused = 0;
}

uint32_t BattleScriptInterface::GetEventCount() const
{
    return m_pEvents != nullptr ? static_cast<uint32_t>(m_pEvents->size()) : 0;
}

// The record still belongs to the interface; the pointer is good until that record finishes or the
// events are cleared.
const ScriptEventRecord* BattleScriptInterface::GetEventRecord(uint32_t index) const
{
    return m_pEvents != nullptr && index < m_pEvents->size() ? (*m_pEvents)[index] : nullptr;
}

void BattleScriptInterface::AppendEvent(uint32_t code)
{
    ScriptEventRecord* record = new ScriptEventRecord;
    // Filled before the list is tested, so Fill gets the pushed words in both cases; without a
    // list the record is then dropped.
    record->Fill(code);
    if (m_pEvents == nullptr) {
        delete record;
        return;
    }
    m_pEvents->push_back(record);
}

void BattleScriptInterface::RegisterScriptGlobal(uint32_t index, uint32_t value)
{
    // The first word names the registering interface; it is kept and saved
    // but never read (a position, not an address, so that saved games do not
    // depend on where the object lay).
    gScriptParamStream.PushI32(BattleScriptManager::GetInterfaceIndex(this));
    gScriptParamStream.PushU32(index);
    gScriptParamStream.PushU32(value);
    AppendEvent(BSE_SCRIPT_GLOBAL);
}

void BattleScriptInterface::RegisterCountdownSystemTimer(uint32_t id, float seconds)
{
    gScriptParamStream.PushU32(id);
    // The deadline is an absolute time: 2.5 seconds asked for at 10000 gives 12500. The sum is
    // unsigned and may wrap.
    gScriptParamStream.PushU32(static_cast<uint32_t>(gRealTimer.GetTime()) + ScriptSecondsToMilliseconds(seconds));
    AppendEvent(BSE_COUNTDOWN_SYSTEM_TIMER);
}

void BattleScriptInterface::RegisterCountdownGameTimer(uint32_t id, float seconds)
{
    gScriptParamStream.PushU32(id);
    // Counted on the game clock, while the system timer variant uses gRealTimer.
    gScriptParamStream.PushU32(gGameClock.GetGameTime() + ScriptSecondsToMilliseconds(seconds));
    AppendEvent(BSE_COUNTDOWN_GAME_TIMER);
}

// --- Game flow ------------------------------------------------------------------

void BattleScriptInterface::WaitSystemTime(float seconds)
{
    // Without Init there is nothing to park on, and the call returns at once.
    if (m_pImpl != nullptr)
        m_pImpl->WaitSystemTime(seconds);
}

void BattleScriptInterface::WaitGameTime(float seconds)
{
    if (m_pImpl != nullptr)
        m_pImpl->WaitGameTime(seconds);
}

// Places a request with the scheduler; the id parameter is not written here, so the caller's value
// stays.
void BattleScriptInterface::LoadScript(const Z_String& name, uint32_t&, uint32_t* params)
{
    BattleScriptScheduler::RequestLoadScript(1, name, params);
}

void BattleScriptInterface::UnloadScript(uint32_t scriptId)
{
    BattleScriptManager::UnloadScript(scriptId);
}

// --- Saving ---------------------------------------------------------------------

int32_t BattleScriptInterface::Save(Z_File& file)
{
    // Stands in when Init has not run, so that the parameter block has the same length in each
    // save.
    const uint32_t zeroParams[SCRIPT_PARAM_COUNT] = {};
    const uint32_t* params = m_pParams != nullptr ? m_pParams : zeroParams;
    // The count goes ahead of the globals because Load needs it to know how many words follow.
    // With a count of 0 the globals are skipped, as m_pGlobals may be null.
    if (!file.Write(&m_Paused, 4, 1) || !file.Write(&m_GlobalCount, 4, 1) ||
        (m_GlobalCount != 0 && !file.Write(m_pGlobals, 4, m_GlobalCount)) || !file.Write(&m_Status, 4, 1) ||
        !file.Write(params, 4, SCRIPT_PARAM_COUNT))
        return 0;
    const uint32_t waypoints = GetWaypointCount();
    if (!file.Write(&waypoints, 4, 1))
        return 0;
    for (uint32_t i = 0; i < waypoints; ++i) {
        const ScriptWaypoint& w = (*m_pWaypoints)[i];
        if (!file.Write(&w.x, 4, 1) || !file.Write(&w.y, 4, 1))
            return 0;
        // One marker follows each waypoint and another the whole list, so two waypoints give
        // three. Vectors get a single marker after their list. ReadValidate calls in Load must
        // match this one for one.
        StoreValidate(file);
    }
    StoreValidate(file);
    const uint32_t vectors = GetVectorCount();
    if (!file.Write(&vectors, 4, 1))
        return 0;
    for (uint32_t i = 0; i < vectors; ++i) {
        const ScriptVector& v = (*m_pVectors)[i];
        const float xyz[3] = {v.x, v.y, v.z};
        if (!file.Write(xyz, 4, 3))
            return 0;
    }
    StoreValidate(file);
    const uint32_t events = GetEventCount();
    if (!file.Write(&events, 4, 1))
        return 0;
    for (uint32_t i = 0; i < events; ++i)
        if (!(*m_pEvents)[i]->Save(file))
            return 0;
    return 1;
}

int32_t BattleScriptInterface::Load(Z_File& file)
{
    // Runs Init just when the lists are missing, because Init also clears entry points that are
    // already set.
    if (m_pEvents == nullptr)
        Init();
    uint32_t paused = 0, count = 0, status = 0;
    if (!ReadU32(file, paused) || !ReadU32(file, count))
        return 0;
    // The globals are 256 words (0 before they were created); a larger count
    // than the file can hold is a damaged file.
    if (count > SCRIPT_GLOBAL_COUNT || static_cast<uint64_t>(count) * 4u > Z_FileBytesLeft(file))
        return 0;
    // Read into a new array that replaces the old one after the last word has arrived, so a
    // failure up to there leaves the old globals. Later failures return 0 with the state partly
    // replaced.
    uint32_t* globals = count != 0 ? new (std::nothrow) uint32_t[count]() : nullptr;
    if (count != 0 && globals == nullptr)
        return 0;
    for (uint32_t i = 0; i < count; ++i)
        if (!ReadU32(file, globals[i])) {
            delete[] globals;
            return 0;
        }
    delete[] m_pGlobals;
    m_pGlobals = globals;
    m_GlobalCount = count;
    m_Paused = static_cast<int32_t>(paused);
    if (!ReadU32(file, status))
        return 0;
    m_Status = static_cast<int32_t>(status);
    // m_pParams exists here because Init makes it together with m_pEvents.
    for (uint32_t i = 0; i < SCRIPT_PARAM_COUNT; ++i)
        if (!ReadU32(file, m_pParams[i]))
            return 0;

    m_pWaypoints->clear();
    uint32_t n = 0;
    if (!ReadU32(file, n))
        return 0;
    // A waypoint takes 13 bytes, two floats and a five-byte marker. The product is 64-bit: in 32
    // bits a count of 330382100 would wrap to 4 bytes and pass.
    if (static_cast<uint64_t>(n) * 13u > Z_FileBytesLeft(file))
        return 0;
    for (uint32_t i = 0; i < n; ++i) {
        ScriptWaypoint w{};
        if (!ReadF32(file, w.x) || !ReadF32(file, w.y))
            return 0;
        m_pWaypoints->push_back(w);
        // A wrong marker goes to Z_FatalStop, whereas a read that comes up short returns 0.
        if (!ReadValidate(file))
            Z_FatalStop(Z_String("BattleScriptInterface::Load() Error: Waypoints"), __FILE__, __LINE__);
    }
    if (!ReadValidate(file))
        Z_FatalStop(Z_String("BattleScriptInterface::Load() Error: Waypoints"), __FILE__, __LINE__);

    m_pVectors->clear();
    if (!ReadU32(file, n))
        return 0;
    // Three floats make 12 bytes, with no marker per vector.
    if (static_cast<uint64_t>(n) * 12u > Z_FileBytesLeft(file))
        return 0;
    for (uint32_t i = 0; i < n; ++i) {
        ScriptVector v{};
        if (!ReadF32(file, v.x) || !ReadF32(file, v.y) || !ReadF32(file, v.z))
            return 0;
        m_pVectors->push_back(v);
    }
    if (!ReadValidate(file))
        Z_FatalStop(Z_String("BattleScriptInterface::Load() Error: Script Vectors"), __FILE__, __LINE__);

    // Also raises the generation, so a pass that is running stops before it meets the loaded
    // records.
    ClearAllEvents();
    if (!ReadU32(file, n))
        return 0;
    // Allows for at least 8 bytes per record, so 100 records need 800 bytes left. This bounds the
    // loop before it allocates.
    if (static_cast<uint64_t>(n) * 8u > Z_FileBytesLeft(file))
        return 0;
    for (uint32_t i = 0; i < n; ++i) {
        ScriptEventRecord* record = new ScriptEventRecord;
        if (!record->Load(file)) {
            // Not in the list yet, so it has to be freed here; records loaded before it stay in
            // the list.
            delete record;
            return 0;
        }
        m_pEvents->push_back(record);
    }
    return 1;
}

// --- Global switches -------------------------------------------------------------

void BattleScriptInterface::SetInterfaceEnabled(int32_t on)
{
    // Stores exactly 0 or 1, whatever nonzero value comes in.
    sInterfaceEnabled = on != 0 ? 1 : 0;
}

int32_t BattleScriptInterface::IsInterfaceEnabled()
{
    return sInterfaceEnabled;
}

void BattleScriptInterface::EnableUserSkip()
{
    sUserSkip = 1;
}

void BattleScriptInterface::DisableUserSkip()
{
    sUserSkip = 0;
}

int32_t BattleScriptInterface::IsUserSkipEnabled()
{
    return sUserSkip;
}
