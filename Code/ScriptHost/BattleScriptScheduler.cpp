/*
 * Runs script calls on pooled fibers and tells by one flag whether a call returned or is waiting.
 * The caller fills a ScriptThread record and HandOver switches to its fiber. ScriptThreadMain runs
 * the entry and clears running, while WaitForEvent yields with running still set, which makes the
 * caller move the record from idle to parked. Update later checks the wait records, resumes the
 * calls that are due and returns finished ones to the idle list. Calls made while already on a
 * fiber take the nested path instead. The queues, lists and load request live in one shared
 * SchedulerState.
 */
#include "ScriptHost/BattleScriptScheduler.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "Platform/PlatFiber.h"
#include "ScriptHost/BattleScriptManager.h"
#include "ScriptHost/ScriptEventRecord.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_String.h"

namespace {

// Script fibers run plug-in code that may call deep into the game.
constexpr size_t kScriptStackBytes = 1024 * 1024;

enum CallKind : int32_t { CALL_PLAIN = 0, CALL_EVENT = 1 };

struct ScriptThread {
    PlatFiber* fiber = nullptr;
    // Tells a record from a later one allocated at the same address; Update compares pointer and
    // serial.
    uint32_t serial = 0;
    // Set before the hand-over and cleared by ScriptThreadMain once the entry returns, so 1 after
    // the switch back means the call is waiting.
    int32_t running = 0;
    int32_t eventCall = 0;
    // 0 makes WaitForEvent return at once; RunAbortCall and RunNested lower it for the length of
    // their call.
    int32_t canWait = 1;
    BattleScriptInterface* script = nullptr;
    // Owned by the record: Update deletes it before resuming the call, EndThread when the call is
    // discarded.
    ScriptEventRecord* parkedOn = nullptr;
    // The call handed over; the fiber copies it before running it.
    int32_t kind = CALL_PLAIN;
    BattleScriptInterface::SetupFunc plainEntry = nullptr;
    BattleScriptInterface::EventFunc eventEntry = nullptr;
    BSEvent code = BSE_NONE;
    uint32_t a = 0;
    uint32_t b = 0;
};

struct QueuedEventCall {
    BattleScriptInterface::EventFunc entry;
    BattleScriptInterface* script;
    uint32_t code;
    uint32_t a;
    uint32_t b;
};

struct SchedulerState {
    // Non-null only while HandOver is switched to a fiber.
    ScriptThread* current = nullptr;
    // A record stays in this list during its first hand-over; Park takes it out only when the call
    // waits.
    std::vector<ScriptThread*> idle;
    std::vector<ScriptThread*> parked;
    std::deque<QueuedEventCall> pending;
    int32_t loadRequest = 0;
    Z_String* requestedName = nullptr;
    uint32_t requestedParams[SCRIPT_PARAM_COUNT] = {};
    bool hasRequestedParams = false;
    // Teardown leaves the counter running, so records made afterwards do not repeat recent
    // serials.
    uint32_t nextSerial = 1;
};

// Never destroyed: fibers and plug-ins may outlive the program's static
// objects, and what they hold stays reachable until the process ends.
SchedulerState& S()
{
    static SchedulerState* state = new SchedulerState;
    return *state;
}

void ScriptThreadMain(void* arg)
{
    ScriptThread* rec = static_cast<ScriptThread*>(arg);
    // One fiber serves many calls: the yield at the bottom returns to HandOver, and the next
    // switch to this fiber continues at the top with whatever call the record holds by then.
    for (;;) {
        BattleScriptInterface* script = rec->script;
        if (rec->kind == CALL_EVENT) {
            const BattleScriptInterface::EventFunc entry = rec->eventEntry;
            const BSEvent code = rec->code;
            const uint32_t a = rec->a, b = rec->b;
            entry(script, code, a, b);
        } else {
            const BattleScriptInterface::SetupFunc entry = rec->plainEntry;
            entry(script);
        }
        // Must be cleared before the yield, because the code after HandOver reads it to choose
        // between idle and parked.
        rec->running = 0;
        rec->script = nullptr;
        PlatFiber_Yield();
    }
}

// Returns a record that is still listed as idle, or null when no fiber can be made. This is sound
// because a second call cannot ask for a record while the first one runs: on a fiber RunNested
// takes it.
ScriptThread* GetThread()
{
    SchedulerState& s = S();
    if (!s.idle.empty()) {
        ScriptThread* rec = s.idle.front();
        // A reused record may last have carried an Event call; StartPlain relies on finding 0
        // here.
        rec->eventCall = 0;
        return rec;
    }
    ScriptThread* rec = new ScriptThread;
    rec->serial = s.nextSerial++;
    rec->fiber = PlatFiber_Create(ScriptThreadMain, rec, kScriptStackBytes);
    if (rec->fiber == nullptr) {
        delete rec;
        return nullptr;
    }
    s.idle.push_back(rec);
    return rec;
}

// Discards the fiber wherever it stopped, together with the wait record. The caller must take rec
// out of its list itself, as Teardown and EndThreadsOf do.
void EndThread(ScriptThread* rec)
{
    PlatFiber_Delete(rec->fiber);
    delete rec->parkedOn;
    delete rec;
}

void Erase(std::vector<ScriptThread*>& list, ScriptThread* rec)
{
    list.erase(std::remove(list.begin(), list.end(), rec), list.end());
}

// Runs the call prepared in rec on its fiber until it returns or parks; a
// call that is still running afterwards has parked.
void HandOver(ScriptThread* rec)
{
    SchedulerState& s = S();
    s.current = rec;
    PlatFiber_Switch(rec->fiber);
    s.current = nullptr;
}

// To be called after HandOver when running is still set. The record must leave idle, or GetThread
// would give the waiting fiber to another call.
void Park(ScriptThread* rec)
{
    SchedulerState& s = S();
    Erase(s.idle, rec);
    s.parked.push_back(rec);
}

// A call made from script code itself (a script that unloads another one)
// cannot be handed over: it runs at once on the calling fiber, and waits
// inside it return at once.
bool RunNested(BattleScriptInterface::SetupFunc plain, BattleScriptInterface::EventFunc event,
               BattleScriptInterface* script, BSEvent code, uint32_t a, uint32_t b)
{
    // Null here means the game's code is calling, so nothing is run and the caller goes on to use
    // a fiber.
    if (PlatFiber_Current() == nullptr)
        return false;
    ScriptThread* cur = S().current;
    // The old value is restored rather than 1, so that a call nested inside Abort does not allow
    // waits again for the rest of Abort.
    const int32_t canWait = cur != nullptr ? cur->canWait : 0;
    if (cur != nullptr)
        cur->canWait = 0;
    if (event != nullptr)
        event(script, code, a, b);
    else if (plain != nullptr)
        plain(script);
    if (cur != nullptr)
        cur->canWait = canWait;
    return true;
}

// Looks at parked calls only; a parked Setup or Skip does not hold back events.
bool HasParkedEventCall()
{
    for (const ScriptThread* rec : S().parked)
        if (rec->eventCall)
            return true;
    return false;
}

void StartPlain(ScriptThread* rec, BattleScriptInterface::SetupFunc entry, BattleScriptInterface* script)
{
    rec->running = 1;
    rec->script = script;
    rec->kind = CALL_PLAIN;
    rec->plainEntry = entry;
}

}  // namespace

int32_t BattleScriptScheduler::Init()
{
    Teardown();
    SchedulerState& s = S();
    s.loadRequest = 0;
    return 1;
}

void BattleScriptScheduler::Teardown()
{
    // Deleting the records also deletes their wait records; the lists are cleared right after, so
    // no pointer to them remains.
    SchedulerState& s = S();
    for (ScriptThread* rec : s.idle)
        EndThread(rec);
    for (ScriptThread* rec : s.parked)
        EndThread(rec);
    s.idle.clear();
    s.parked.clear();
    s.pending.clear();
    s.current = nullptr;
    delete s.requestedName;
    s.requestedName = nullptr;
    s.loadRequest = 0;
}

void BattleScriptScheduler::Reset()
{
    // Parked calls are left in place and can still be resumed by Update.
    SchedulerState& s = S();
    s.pending.clear();
    s.current = nullptr;
}

void BattleScriptScheduler::RunCall(BattleScriptInterface::SetupFunc entry, BattleScriptInterface* script)
{
    if (entry == nullptr || RunNested(entry, nullptr, script, BSE_NONE, 0, 0))
        return;
    ScriptThread* rec = GetThread();
    if (rec == nullptr) {
        entry(script);  // no fiber could be made: run to the end, waits return at once
        return;
    }
    StartPlain(rec, entry, script);
    HandOver(rec);
    // Still running after the switch back means the script waits; otherwise the record is simply
    // left in the idle list for the next call.
    if (rec->running)
        Park(rec);
}

void BattleScriptScheduler::RunEventCall(BattleScriptInterface::EventFunc entry, BattleScriptInterface* script,
                                         BSEvent code, uint32_t a, uint32_t b)
{
    // A nested event returns here, before ProcessLoadRequest, so scripts are not unloaded from
    // under the fiber that is running them.
    if (entry == nullptr || RunNested(nullptr, entry, script, code, a, b))
        return;
    SchedulerState& s = S();
    // A queued event also skips the load request at the end; Update sends it through this method
    // again later.
    if (HasParkedEventCall()) {
        s.pending.push_back(QueuedEventCall{entry, script, code, a, b});
        return;
    }
    ScriptThread* rec = GetThread();
    if (rec == nullptr) {
        entry(script, code, a, b);
    } else {
        rec->eventCall = 1;
        rec->running = 1;
        rec->script = script;
        rec->kind = CALL_EVENT;
        rec->eventEntry = entry;
        rec->code = code;
        rec->a = a;
        rec->b = b;
        HandOver(rec);
        if (rec->running)
            Park(rec);
    }
    // Reached when the event returned and also when it has just parked.
    ProcessLoadRequest();
}

void BattleScriptScheduler::RunAbortCall(BattleScriptInterface::AbortFunc entry, BattleScriptInterface* script)
{
    if (entry == nullptr || RunNested(entry, nullptr, script, BSE_NONE, 0, 0))
        return;
    ScriptThread* rec = GetThread();
    if (rec == nullptr) {
        entry(script);
        return;
    }
    // With waits refused, Abort runs to its end in one hand-over, so there is no check for
    // parking. The flag goes back to 1 because the record is reused by later calls.
    rec->canWait = 0;
    StartPlain(rec, entry, script);
    HandOver(rec);
    rec->canWait = 1;
}

void BattleScriptScheduler::WaitForEvent(ScriptEventRecord* record)
{
    ScriptThread* c = S().current;
    if (c == nullptr || PlatFiber_Current() == nullptr || !c->canWait) {
        delete record;
        return;
    }
    // The record is stored before the yield, and running stays 1, which is how the code after
    // HandOver knows to park the call. When the yield returns, Update has already deleted the
    // record.
    c->parkedOn = record;
    PlatFiber_Yield();
}

void BattleScriptScheduler::RequestLoadScript(int32_t kind, const Z_String& name, const uint32_t* params)
{
    if (kind != 1)
        return;
    SchedulerState& s = S();
    s.loadRequest = 1;
    // A later request replaces an earlier one that was not yet carried out.
    delete s.requestedName;
    s.requestedName = new Z_String(name);
    s.hasRequestedParams = params != nullptr;
    for (uint32_t i = 0; i < SCRIPT_PARAM_COUNT; ++i)
        s.requestedParams[i] = params != nullptr ? params[i] : 0;
}

void BattleScriptScheduler::EndThreadsOf(BattleScriptInterface* script)
{
    SchedulerState& s = S();
    std::vector<ScriptThread*> keep;
    for (ScriptThread* rec : s.parked) {
        // A call resumed by Update is still in the parked list while it runs. If it unloads its
        // own script, its record is kept, since deleting it would free the stack in use.
        if (rec->script == script && rec != s.current)
            EndThread(rec);
        else
            keep.push_back(rec);
    }
    s.parked.swap(keep);
    // Queued calls of this interface would reach it after it is gone.
    s.pending.erase(std::remove_if(s.pending.begin(), s.pending.end(),
                                   [script](const QueuedEventCall& c) { return c.script == script; }),
                    s.pending.end());
}

int32_t BattleScriptScheduler::HasSuspendedEventCall()
{
    return HasParkedEventCall() ? 1 : 0;
}

void BattleScriptScheduler::Update()
{
    SchedulerState& s = S();
    // Resuming is left to the game's side; a call from a script fiber does nothing.
    if (PlatFiber_Current() != nullptr)
        return;
    bool sawEventCall = false;
    // Resuming a call may end or add parked calls; walk a copy and skip
    // entries that are no longer parked.
    std::vector<std::pair<ScriptThread*, uint32_t>> walk;
    walk.reserve(s.parked.size());
    for (ScriptThread* rec : s.parked)
        walk.emplace_back(rec, rec->serial);
    for (const auto& [rec, serial] : walk) {
        const auto it = std::find(s.parked.begin(), s.parked.end(), rec);
        // The address alone is not enough: a record ended during this walk may have been replaced
        // by a new one at the same place, with another serial.
        if (it == s.parked.end() || rec->serial != serial)
            continue;
        const int32_t skip = rec->eventCall && BattleScriptManager::IsSkipMode() ? 1 : 0;
        // Noted even if the call ends below, so the next queued event waits for a later Update.
        if (rec->eventCall)
            sawEventCall = true;
        if (!CheckScriptEvent(rec->parkedOn, nullptr, skip))
            continue;
        // Removed before the resume, because the script may wait again at once and store a new
        // record here.
        delete rec->parkedOn;
        rec->parkedOn = nullptr;
        // Copied now, since ScriptThreadMain clears the field when the call returns.
        BattleScriptInterface* script = rec->script;
        const int32_t eventCall = rec->eventCall;
        HandOver(rec);
        if (rec->running)
            continue;  // parked again on a new record
        if (eventCall) {
            // Read before the skip mode is reset, so the reset cannot change the answer.
            const int32_t silent = BattleScriptManager::IsSilent();
            BattleScriptManager::SetSkipMode(0, 0);
            if (silent && script != nullptr && script->GetSkipFunc() != nullptr)
                RunCall(script->GetSkipFunc(), script);
        }
        // Done after Skip has run, so Skip gets a different fiber; the record becomes idle only
        // here.
        Erase(s.parked, rec);
        s.idle.push_back(rec);
    }
    if (!sawEventCall && !s.pending.empty()) {
        const QueuedEventCall call = s.pending.front();
        s.pending.pop_front();
        RunEventCall(call.entry, call.script, static_cast<BSEvent>(call.code), call.a, call.b);
    }
}

void BattleScriptScheduler::ProcessLoadRequest()
{
    SchedulerState& s = S();
    if (s.loadRequest != 1) {
        s.loadRequest = 0;
        return;
    }
    // The request is taken first, so that one made by the new script's own
    // Setup survives for the next hand-over.
    Z_String name = s.requestedName != nullptr ? *s.requestedName : Z_String();
    uint32_t params[SCRIPT_PARAM_COUNT];
    std::copy(std::begin(s.requestedParams), std::end(s.requestedParams), params);
    const bool hasParams = s.hasRequestedParams;
    delete s.requestedName;
    s.requestedName = nullptr;
    s.loadRequest = 0;
    BattleScriptManager::UnloadAllScripts();
    BattleScriptManager::LoadScriptDll(name, hasParams ? params : nullptr, 1);
}

// Writes 4 bytes for the count and 16 for each call, so three queued calls take 52 bytes. The
// entry pointer is not written; Load fetches it from the interface again. Parked calls are not
// included.
int32_t BattleScriptScheduler::Save(Z_File& file)
{
    SchedulerState& s = S();
    const uint32_t count = static_cast<uint32_t>(s.pending.size());
    if (!file.Write(&count, 4, 1))
        return 0;
    for (const QueuedEventCall& c : s.pending) {
        const int32_t position = BattleScriptManager::GetInterfaceIndex(c.script);
        const uint32_t words[4] = {static_cast<uint32_t>(position), c.code, c.a, c.b};
        if (!file.Write(words, 4, 4))
            return 0;
    }
    return 1;
}

int32_t BattleScriptScheduler::Load(Z_File& file)
{
    SchedulerState& s = S();
    uint32_t count = 0;
    if (!Z_FileReadLE32(file, count))
        return 0;
    // Compared in 64 bits: a count of 0x10000000 times 16 would wrap to 0 in 32 bits and pass the
    // test.
    if (static_cast<uint64_t>(count) * 16u > Z_FileBytesLeft(file))
        return 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t words[4];
        for (uint32_t& w : words)
            if (!Z_FileReadLE32(file, w))
                return 0;
        BattleScriptInterface* script = nullptr;
        BattleScriptManager::GetInterfaceByIndex(words[0], script);
        if (script == nullptr || script->GetEventFunc() == nullptr)
            continue;
        // Appended behind whatever is already queued, in the saved order.
        s.pending.push_back(QueuedEventCall{script->GetEventFunc(), script, words[1], words[2], words[3]});
    }
    return 1;
}

uint32_t BattleScriptScheduler::GetParkedCount()
{
    return static_cast<uint32_t>(S().parked.size());
}

uint32_t BattleScriptScheduler::GetPendingCount()
{
    return static_cast<uint32_t>(S().pending.size());
}

uint32_t BattleScriptScheduler::GetFiberCount()
{
    // A running call is counted too, as its record stays in one of the two lists.
    return static_cast<uint32_t>(S().idle.size() + S().parked.size());
}

int32_t BattleScriptScheduler::HasLoadRequest()
{
    return S().loadRequest;
}

BattleScriptInterface* BattleScriptScheduler::GetRunningScript()
{
    // A nested call does not change current, so this still names the script of the outer call.
    return S().current != nullptr ? S().current->script : nullptr;
}
