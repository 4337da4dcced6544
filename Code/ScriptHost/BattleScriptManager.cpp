/*
 * Keeps the mission scripts' shared state in one process-wide ManagerState, reached through M(),
 * and offers it as static methods. A load checks the name, opens the plug-in, binds its four entry
 * points to a new interface and lists both; the turn update, saving and index lookups then work on
 * that list in load order. Unloading takes an entry off the list before running its Abort, and a
 * generation counter tells a running walk that the list has changed. LoadScripts must read in
 * exactly the order SaveScripts writes, with a marker check closing each group. Countdown
 * deadlines from a loaded game stay in the saving game's time until ResumeSystemTimers shifts
 * them.
 */
#include "ScriptHost/BattleScriptManager.h"

#include "Game/NamedObjects.h"

#include <cstring>
#include <string>
#include <vector>

#include "Game/GameFeedback.h"
#include "Game/ProgramLog.h"
#include "Platform/PlatFiber.h"
#include "Platform/PlatLibrary.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/BattleScriptScheduler.h"
#include "ScriptHost/SaveMarkers.h"
#include "ScriptHost/ScriptEventRecord.h"
#include "World/Level.h"
#include "z_standard/Z_FatalError.h"
#include "z_standard/Z_File.h"

namespace {

// One loaded plug-in. The entry owns both pointers, and DestroyEntry releases them; copies of the
// struct share them, so just one copy may be destroyed.
struct LoadedScript {
    uint32_t id;
    PlatLibrary* library;
    BattleScriptInterface* script;
};


// The z value is stored and saved with the waypoint, but FindMapWaypoint hands out x and y only.
struct MapWaypoint {
    float x, y, z;
    Z_String name;
};

struct CameraWaypoint {
    float eye[3];
    float target[3];
    Z_String name;
};

// Shutdown leaves nextId, unloadGeneration and scriptValues as they are. Ids therefore keep
// counting over a restart, and an old id does not soon name a new script.
struct ManagerState {
    uint32_t globals[CAMPAIGN_GLOBAL_COUNT] = {};
    uint32_t snapshot[CAMPAIGN_GLOBAL_COUNT] = {};
    int32_t skip = 0;
    int32_t silent = 0;
    std::vector<LoadedScript> loaded;
    std::vector<MapWaypoint> mapWaypoints;
    std::vector<CameraWaypoint> cameraWaypoints;
    Z_String scriptName;
    Z_String lastError;
    uint32_t nextId = 1;
    // Advances whenever a script is unloaded: a walk over the loaded scripts
    // learns that its list changed under it.
    uint32_t unloadGeneration = 0;
    int32_t scriptValues[10] = {};
    // The system countdowns of a loaded game wait for its first turn; their
    // deadlines are those of the saving game, whose last turn's real time
    // this is.
    bool systemTimersHeld = false;
    uint32_t systemTimersSavedAt = 0;
};

// Never destroyed: fibers and plug-ins may outlive the program's static
// objects, and what they hold stays reachable until the process ends.
ManagerState& M()
{
    // Built by the first call and reused by later ones, so the order in which static objects are
    // set up does not matter.
    static ManagerState* state = new ManagerState;
    return *state;
}

void Refuse(const Z_String& name, const std::string& why)
{
    ManagerState& m = M();
    m.lastError.AssignUtf8(("mission script \"" + name.GetUtf8() + "\" refused: " + why).c_str());
    ShellLog(m.lastError);
}

// A name from outside: bare, bounded, no control characters.
bool CheckScriptName(const Z_String& name, std::string& why)
{
    // The tests run from cheapest to dearest, and the first one that fails supplies the reason in
    // why; on success why is left as it was.
    const uint32_t length = name.GetLength();
    if (length == 0) {
        why = "the name is empty";
        return false;
    }
    if (length > SCRIPT_NAME_MAX) {
        why = "the name is longer than " + std::to_string(SCRIPT_NAME_MAX) + " characters";
        return false;
    }
    const char16_t* text = name.GetWide();
    for (uint32_t i = 0; i < length; ++i) {
        const char16_t c = text[i];
        if (c == u'/' || c == u'\\' || c == u':') {
            why = "the name contains a path";
            return false;
        }
        if (c < 0x20 || c == 0x7F) {
            why = "the name contains a control character";
            return false;
        }
        // Only two dots in a row are refused, since a single one may begin the extension: "a.b"
        // passes, "a..b" does not. The test on i + 1 keeps the look-ahead inside the text.
        if (c == u'.' && i + 1 < length && text[i + 1] == u'.') {
            why = "the name contains \"..\"";
            return false;
        }
    }
    return true;
}

// The order matters: Abort is code inside the plug-in, so it has to run before the library is
// freed. The generation goes up first, so that a walk interrupted by this unload sees the change
// however Abort behaves.
void DestroyEntry(LoadedScript& entry)
{
    ++M().unloadGeneration;
    entry.script->CallAbort();
    PlatLibrary_Free(entry.library);
    delete entry.script;
}

void UnloadAt(size_t index)
{
    ManagerState& m = M();
    // Copied because the erase below destroys the list's element; the copy keeps the library and
    // interface reachable for DestroyEntry.
    LoadedScript entry = m.loaded[index];
    // Taken out of the list first, so that nothing Abort does reaches it.
    m.loaded.erase(m.loaded.begin() + static_cast<std::ptrdiff_t>(index));
    DestroyEntry(entry);
}

bool WriteU32(Z_File& file, uint32_t value)
{
    return file.Write(&value, 4, 1);
}

bool WriteF32s(Z_File& file, const float* values, uint32_t count)
{
    return file.Write(values, 4, count);
}

// Reads each float as a little-endian word and copies its bits, so the value comes back exactly.
// On a short read the values before the failure have already been overwritten.
bool ReadF32s(Z_File& file, float* values, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t bits;
        if (!Z_FileReadLE32(file, bits))
            return false;
        std::memcpy(&values[i], &bits, 4);
    }
    return true;
}

[[noreturn]] void BadSave()
{
    Z_FatalStop(Z_String("BAD SAVE!"), __FILE__, __LINE__);
}

// A list count from a saved game: each entry takes at least minBytes.
bool ReadCount(Z_File& file, uint32_t minBytes, uint32_t& count)
{
    if (!Z_FileReadLE32(file, count))
        return false;
    // Multiplied in 64 bits so that a huge count cannot wrap and pass. With minBytes 9, a count of
    // 477218589 gives 4294967301, which in 32 bits would be just 5. The check also limits how many
    // entries a damaged file can make the caller's loop build.
    return static_cast<uint64_t>(count) * minBytes <= Z_FileBytesLeft(file);
}

}  // namespace

int32_t BattleScriptManager::Init()
{
    Shutdown();
    return 1;
}

void BattleScriptManager::Shutdown()
{
    // Scripts go first, so that their Abort still finds the globals, objects and waypoints, and
    // whatever Abort changes in them is wiped by the lines below.
    UnloadAllScripts();
    ManagerState& m = M();
    std::memset(m.globals, 0, sizeof m.globals);
    std::memset(m.snapshot, 0, sizeof m.snapshot);
    m.skip = 0;
    m.silent = 0;
    NamedObjects::Clear();
    m.mapWaypoints.clear();
    m.cameraWaypoints.clear();
    m.scriptName.Empty();
    m.lastError.Empty();
}

// Unlike Shutdown, this keeps the campaign globals, their snapshot, the skip mode and the last
// error, so that they carry over into the next level.
void BattleScriptManager::Reset()
{
    ManagerState& m = M();
    // A hold belongs to the countdowns of the scripts being unloaded; left set, it would shift
    // those of the next level's script.
    m.systemTimersHeld = false;
    m.scriptName.Empty();
    UnloadAllScripts();
    NamedObjects::Clear();
    m.mapWaypoints.clear();
    m.cameraWaypoints.clear();
}

// Adds to the loaded scripts and unloads none, so a caller who wants a single script must unload
// the earlier ones first.
uint32_t BattleScriptManager::LoadScriptDll(const Z_String& name, const uint32_t* params, int32_t callSetup)
{
    ManagerState& m = M();
    // Set before the checks, so GetScriptName also reports a name whose load was refused.
    m.scriptName = name;
    std::string why;
    if (!CheckScriptName(name, why)) {
        Refuse(name, why);
        return 0;
    }
    Z_String file(name);
    file.RemoveExtension();
    file += "_Demo.DLL";
    Z_String folder(Z_GetStartupDirectory());
    folder.AddBackslash();
    folder += "Scripts";
    std::string hostFolder;
    if (!Z_GetHostPath(folder, hostFolder)) {
        Refuse(name, "the folder " + folder.GetUtf8() + " cannot be reached");
        return 0;
    }
    PlatLibrary* library = PlatLibrary_Load(hostFolder, file.GetUtf8(), why);
    if (library == nullptr) {
        Refuse(name, why);
        return 0;
    }
    // From here on the load counts as good, so the reason left by an earlier failure is dropped.
    m.lastError.Empty();
    BattleScriptInterface* script = new BattleScriptInterface;
    script->Init();
    if (params != nullptr)
        script->SetupScriptParams(params);
    script->SetSetupFunction(reinterpret_cast<BattleScriptInterface::SetupFunc>(PlatLibrary_GetProc(library, "Setup")));
    script->SetEventFunction(reinterpret_cast<BattleScriptInterface::EventFunc>(PlatLibrary_GetProc(library, "Event")));
    script->SetSkipFunction(reinterpret_cast<BattleScriptInterface::SkipFunc>(PlatLibrary_GetProc(library, "Skip")));
    script->SetAbortFunction(reinterpret_cast<BattleScriptInterface::AbortFunc>(PlatLibrary_GetProc(library, "Abort")));
    // Listed before Setup runs, so that what Setup does (and the saved-game
    // position of its queued calls) sees the script as loaded.
    const uint32_t id = m.nextId++;
    // Id 0 means failure to the caller, so the counter skips it: after 4294967295 the next id is
    // 1.
    if (m.nextId == 0)
        m.nextId = 1;
    m.loaded.push_back(LoadedScript{id, library, script});
    // A saved game passes 0 here, because its globals and script state come from the file and
    // Setup would start the mission afresh.
    if (callSetup) {
        script->CallSetup();
        SnapshotCampaignGlobals();
    }
    return id;
}

void BattleScriptManager::UnloadScript(uint32_t scriptId)
{
    ManagerState& m = M();
    for (size_t i = 0; i < m.loaded.size(); ++i) {
        if (m.loaded[i].id != scriptId)
            continue;
        // Script code may unload another script, never the one whose call is
        // running (its code would be released under it).
        if (PlatFiber_Current() != nullptr && BattleScriptScheduler::GetRunningScript() == m.loaded[i].script) {
            ShellLog(Z_String("a mission script cannot unload itself"));
            return;
        }
        UnloadAt(i);
        return;
    }
}

// Asks the list anew each round instead of counting, because Abort may itself load or unload
// scripts.
void BattleScriptManager::UnloadAllScripts()
{
    ManagerState& m = M();
    while (!m.loaded.empty())
        UnloadAt(0);
}

void BattleScriptManager::UpdateScripts()
{
    ManagerState& m = M();
    BattleScriptScheduler::Update();
    // Read after the scheduler has run, so that an unload during the scheduler's step does not cut
    // the walk short; only one made by an interface's Update does. The size is read anew each
    // round, so a script loaded during the walk gets its turn too.
    const uint32_t generation = m.unloadGeneration;
    for (size_t i = 0; i < m.loaded.size(); ++i) {
        m.loaded[i].script->Update();
        if (m.unloadGeneration != generation)
            break;
    }
}

// Turns on silent skip mode and steps the scheduler until something run by those steps turns skip
// mode off again. The result is 1 even when nothing was parked or the bound was reached, so it
// does not tell whether the call ended; SaveScripts checks that for itself.
int32_t BattleScriptManager::FinishSuspendedScripts()
{
    if (BattleScriptScheduler::HasSuspendedEventCall()) {
        SetSkipMode(1, 1);
        // Every wait ends in skip mode; the bound only guards against a wait
        // of a kind that cannot.
        for (uint32_t rounds = 0; M().skip && rounds < 100000; ++rounds)
            BattleScriptScheduler::Update();
    }
    return 1;
}

// Speech and subtitles change only when both arguments agree. The mixed calls (1, 0) and (0, 1)
// store the flags and leave the sound and text settings as they were.
void BattleScriptManager::SetSkipMode(int32_t on, int32_t silent)
{
    ManagerState& m = M();
    m.skip = on;
    m.silent = silent;
    if (on && silent) {
        Feedback().DialogueSpeech(0);
        Feedback().DialogueSubtitles(0);
    } else if (!on && !silent) {
        Feedback().DialogueSubtitles(1);
        Feedback().DialogueSpeech(1);
    }
}

int32_t BattleScriptManager::IsSkipMode()
{
    return M().skip;
}

int32_t BattleScriptManager::IsSilent()
{
    return M().silent;
}

// The snapshot stays, so a later RestoreCampaignGlobals brings the old values back.
void BattleScriptManager::ClearCampaignGlobals()
{
    std::memset(M().globals, 0, sizeof M().globals);
}

// Undoes what a mission did to the globals. If global 3 was 7 at the snapshot and a script set it
// to 9, it reads 7 again. The snapshot itself is kept, so this can be repeated.
void BattleScriptManager::RestoreCampaignGlobals()
{
    std::memcpy(M().globals, M().snapshot, sizeof M().globals);
}

void BattleScriptManager::SnapshotCampaignGlobals()
{
    std::memcpy(M().snapshot, M().globals, sizeof M().globals);
}

// The index is unsigned, so a script's -1 arrives as 4294967295 and fails the same single test as
// 20.
uint32_t BattleScriptManager::GetCampaignGlobal(uint32_t index)
{
    return index < CAMPAIGN_GLOBAL_COUNT ? M().globals[index] : 0;
}

void BattleScriptManager::SetCampaignGlobal(uint32_t index, uint32_t value)
{
    if (index < CAMPAIGN_GLOBAL_COUNT)
        M().globals[index] = value;
}

uint32_t BattleScriptManager::GetCampaignSnapshot(uint32_t index)
{
    return index < CAMPAIGN_GLOBAL_COUNT ? M().snapshot[index] : 0;
}

void BattleScriptManager::FindNamedObject(const Z_String& name, uint32_t& id)
{
    NamedObjects::Find(name, id);
}

// Appends to the list without emptying it; Reset does that at level end. A negative name index
// stands for no name and is not looked up, and the record's m_Value becomes the waypoint's z.
void BattleScriptManager::BuildMapWaypoints()
{
    for (const MapWaypointRecord& r : gLevel.m_MapWaypoints) {
        const Z_String* name = r.m_NameIndex >= 0 ? gLevel.m_StringTable.Get(static_cast<uint32_t>(r.m_NameIndex))
                                                  : nullptr;
        if (name != nullptr && !name->IsEmpty())
            AddMapWaypoint(*name, r.m_X, r.m_Y, r.m_Value);
    }
    gLevel.FreeMapWaypoints();
}

void BattleScriptManager::BuildCameraWaypoints()
{
    for (const CameraWaypointRecord& r : gLevel.m_CameraWaypoints) {
        const Z_String* name = r.m_NameIndex >= 0 ? gLevel.m_StringTable.Get(static_cast<uint32_t>(r.m_NameIndex))
                                                  : nullptr;
        if (name != nullptr && !name->IsEmpty())
            AddCameraWaypoint(*name, r.m_Eye, r.m_Target);
    }
    gLevel.FreeCameraWaypoints();
}

// Names are not checked for duplicates. Both entries are kept and saved, and the lookup returns
// the one added first.
void BattleScriptManager::AddMapWaypoint(const Z_String& name, float x, float y, float z)
{
    M().mapWaypoints.push_back(MapWaypoint{x, y, z, name});
}

void BattleScriptManager::AddCameraWaypoint(const Z_String& name, const float eye[3], const float target[3])
{
    CameraWaypoint w{{eye[0], eye[1], eye[2]}, {target[0], target[1], target[2]}, name};
    M().cameraWaypoints.push_back(w);
}

// When no waypoint has the name, out is left untouched and nothing is reported, so the caller must
// fill it with a default beforehand.
void BattleScriptManager::FindMapWaypoint(const Z_String& name, float out[2])
{
    for (const MapWaypoint& w : M().mapWaypoints)
        if (w.name == name) {
            out[0] = w.x;
            out[1] = w.y;
            return;
        }
}

// As with map waypoints, the first match wins, and an unknown name leaves eye and target
// unchanged.
void BattleScriptManager::FindCameraWaypoint(const Z_String& name, float eye[3], float target[3])
{
    for (const CameraWaypoint& w : M().cameraWaypoints)
        if (w.name == name) {
            for (int i = 0; i < 3; ++i) {
                eye[i] = w.eye[i];
                target[i] = w.target[i];
            }
            return;
        }
}

// Gives the position in load order, which is not the script's id and moves when an earlier script
// is unloaded: of three scripts, the last goes from 2 to 1 once the first is gone.
int32_t BattleScriptManager::GetInterfaceIndex(const BattleScriptInterface* script)
{
    const ManagerState& m = M();
    for (size_t i = 0; i < m.loaded.size(); ++i)
        if (m.loaded[i].script == script)
            return static_cast<int32_t>(i);
    return -1;
}

void BattleScriptManager::GetInterfaceByIndex(uint32_t index, BattleScriptInterface*& script)
{
    const ManagerState& m = M();
    script = index < m.loaded.size() ? m.loaded[index].script : nullptr;
}

uint32_t BattleScriptManager::GetLoadedCount()
{
    return static_cast<uint32_t>(M().loaded.size());
}

// Returns a reference to the live name, which changes with the next load or Reset; a caller who
// needs it longer must copy it.
const Z_String& BattleScriptManager::GetScriptName()
{
    return M().scriptName;
}

const Z_String& BattleScriptManager::GetLastError()
{
    return M().lastError;
}

// A 0 from any later step leaves a partly written section in the file, so the caller has to
// discard that save. Any change to the order or size of what is written here needs the same change
// in LoadScripts, and in the least entry sizes it gives to ReadCount.
int32_t BattleScriptManager::SaveScripts(Z_File& file)
{
    ManagerState& m = M();
    // Tested before the first write, so this refusal leaves the file untouched.
    // FinishSuspendedScripts is the way to end the parked call first.
    if (BattleScriptScheduler::HasSuspendedEventCall())
        return 0;
    if (!m.scriptName.Save(file) || !WriteU32(file, CAMPAIGN_GLOBAL_COUNT) ||
        !file.Write(m.globals, 4, CAMPAIGN_GLOBAL_COUNT) || !file.Write(m.snapshot, 4, CAMPAIGN_GLOBAL_COUNT))
        return 0;
    if (!BattleScriptScheduler::Save(file))
        return 0;
    // The interfaces are written without a count or id; on loading, their position in the list
    // alone decides which data each one reads.
    for (const LoadedScript& s : m.loaded)
        if (!s.script->Save(file))
            return 0;
    StoreValidate(file);
    if (!WriteU32(file, static_cast<uint32_t>(NamedObjects::All().size())))
        return 0;
    for (const NamedObject& o : NamedObjects::All())
        if (!WriteU32(file, o.id) || !o.name.Save(file))
            return 0;
    StoreValidate(file);
    if (!WriteU32(file, static_cast<uint32_t>(m.mapWaypoints.size())))
        return 0;
    for (const MapWaypoint& w : m.mapWaypoints) {
        const float xyz[3] = {w.x, w.y, w.z};
        if (!WriteF32s(file, xyz, 3) || !w.name.Save(file))
            return 0;
    }
    StoreValidate(file);
    if (!WriteU32(file, static_cast<uint32_t>(m.cameraWaypoints.size())))
        return 0;
    for (const CameraWaypoint& w : m.cameraWaypoints)
        if (!WriteF32s(file, w.eye, 3) || !WriteF32s(file, w.target, 3) || !w.name.Save(file))
            return 0;
    StoreValidate(file);
    return 1;
}

namespace {

// Adds delta to the deadline of every system countdown of the scripts.
void ShiftSystemTimers(uint32_t delta)
{
    for (uint32_t i = 0; i < BattleScriptManager::GetLoadedCount(); ++i) {
        BattleScriptInterface* script = nullptr;
        BattleScriptManager::GetInterfaceByIndex(i, script);
        for (uint32_t e = 0; script != nullptr && e < script->GetEventCount(); ++e) {
            const ScriptEventRecord* r = script->GetEventRecord(e);
            // The words: the timer's id, its deadline.
            if (r == nullptr || r->m_Code != BSE_COUNTDOWN_SYSTEM_TIMER || r->m_ParamSize < 8)
                continue;
            // The deadline fills bytes 4 to 7 of the parameters, which is why records shorter than
            // 8 bytes are passed over. It is copied bytewise, so the block need not be aligned for
            // a word.
            uint32_t deadline = 0;
            std::memcpy(&deadline, r->m_pParams + 4, 4);
            // Unsigned wrap-around makes a shift backwards work as well. Saved at 50000 with a
            // deadline of 65000 and resumed at 1000, delta is 4294918296 and the sum wraps to
            // 16000, which again is 15000 ahead.
            deadline += delta;
            std::memcpy(r->m_pParams + 4, &deadline, 4);
        }
    }
}

}  // namespace

// Only notes the time; the deadlines themselves stay unchanged until ResumeSystemTimers.
void BattleScriptManager::HoldSystemTimers(uint32_t savedAt)
{
    M().systemTimersHeld = true;
    M().systemTimersSavedAt = savedAt;
}

void BattleScriptManager::ResumeSystemTimers(uint32_t base)
{
    if (!M().systemTimersHeld)
        return;
    // Cleared so that the shift is applied once; a second one would move the deadlines again.
    M().systemTimersHeld = false;
    ShiftSystemTimers(base - M().systemTimersSavedAt);
}

uint32_t BattleScriptManager::GetSystemTimerEpoch(uint32_t lastTurnTime)
{
    // While held, the deadlines are still in the earlier game's time, so a save made then must
    // pass on that game's time too. Held from 50000 with a last turn at 900, the answer is 50000.
    return M().systemTimersHeld ? M().systemTimersSavedAt : lastTurnTime;
}

// Expects no script to be loaded yet: the plug-in is added to the list, and every listed interface
// then reads from the file, so a leftover one would take data that is not its own. A return of 0
// can leave the state partly replaced.
int32_t BattleScriptManager::LoadScripts(Z_File& file)
{
    ManagerState& m = M();
    Z_String name;
    if (!name.Load(file))
        return 0;
    // Needed for the empty name, with which LoadScriptDll is not called and so cannot set it.
    m.scriptName = name;
    // A game saved without a script loads none.
    if (!name.IsEmpty())
        LoadScriptDll(name, nullptr, 0);
    uint32_t count = 0;
    if (!Z_FileReadLE32(file, count))
        return 0;
    if (count != CAMPAIGN_GLOBAL_COUNT)
        BadSave();
    // Globals first, then the snapshot, as SaveScripts wrote them. The plug-in was loaded above
    // without Setup, so no snapshot is taken that these values would have to replace.
    for (uint32_t* block : {m.globals, m.snapshot})
        for (uint32_t i = 0; i < CAMPAIGN_GLOBAL_COUNT; ++i)
            if (!Z_FileReadLE32(file, block[i]))
                return 0;
    if (!BattleScriptScheduler::Load(file))
        return 0;
    for (const LoadedScript& s : m.loaded)
        if (!s.script->Load(file))
            return 0;
    if (!ReadValidate(file))
        BadSave();
    NamedObjects::Clear();
    // The least size of an entry is 4 bytes of id and 5 for the saved name. With 90 bytes left, a
    // count of 10 passes and 11 is refused.
    if (!ReadCount(file, 4 + 5, count))
        return 0;
    // Collected here and handed over in one piece, so a short read leaves the named objects empty,
    // not half filled.
    std::vector<NamedObject> named;
    for (uint32_t i = 0; i < count; ++i) {
        NamedObject o{0, Z_String()};
        if (!Z_FileReadLE32(file, o.id) || !o.name.Load(file))
            return 0;
        named.push_back(std::move(o));
    }
    NamedObjects::Replace(std::move(named));
    if (!ReadValidate(file))
        BadSave();
    m.mapWaypoints.clear();
    if (!ReadCount(file, 12 + 5, count))
        return 0;
    // Entries go straight into the list, so a short read keeps those already added.
    for (uint32_t i = 0; i < count; ++i) {
        float xyz[3];
        Z_String wname;
        if (!ReadF32s(file, xyz, 3) || !wname.Load(file))
            return 0;
        AddMapWaypoint(wname, xyz[0], xyz[1], xyz[2]);
    }
    if (!ReadValidate(file))
        BadSave();
    m.cameraWaypoints.clear();
    // Six floats make 24 bytes, and the name takes at least 5 more.
    if (!ReadCount(file, 24 + 5, count))
        return 0;
    for (uint32_t i = 0; i < count; ++i) {
        float eye[3], target[3];
        Z_String wname;
        if (!ReadF32s(file, eye, 3) || !ReadF32s(file, target, 3) || !wname.Load(file))
            return 0;
        AddCameraWaypoint(wname, eye, target);
    }
    if (!ReadValidate(file))
        BadSave();
    return 1;
}

// Players 0 to 9 have a slot. Neither Reset nor Shutdown clears the values, so they last until
// they are set again.
int32_t BattleScriptManager::GetScriptValue(int32_t player)
{
    return player >= 0 && player < 10 ? M().scriptValues[player] : 0;
}

void BattleScriptManager::SetScriptValue(int32_t player, int32_t value)
{
    if (player >= 0 && player < 10)
        M().scriptValues[player] = value;
}
