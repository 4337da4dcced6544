// The scheduler that runs mission-script code. Every plug-in call (Setup,
// Event, Skip, Abort) runs on a script fiber of its own on the main thread:
// the game hands the call over and continues only when the script returns or
// parks itself in a wait, so script code and game code never run at once.
// A parked call is resumed from the per-turn Update once its wait record's
// condition holds. While an event call is parked, further event calls are
// queued and released one per Update, first in first out. A script's request
// to switch to another script is carried out at the end of an event call's
// hand-over. Fibers are pooled and reused; a parked fiber is ended by
// discarding it, so the code after its wait never runs.
//
// Every operation but WaitForEvent and RequestLoadScript is for the game's
// own code (not for script code).
#pragma once

#include <cstdint>

#include "ScriptHost/BattleScriptInterface.h"

class Z_File;
class Z_String;
struct ScriptEventRecord;

class BattleScriptScheduler
{
public:
    // Teardown, then an empty scheduler without a load request.
    static int32_t Init();
    // Ends every fiber (idle and parked) and empties the queues.
    static void Teardown();
    // Level end: drops the queued event calls; the load request stays.
    static void Reset();

    // Runs Setup or Skip until it returns or parks.
    static void RunCall(BattleScriptInterface::SetupFunc entry, BattleScriptInterface* script);
    // Runs Event, or queues it while an event call is parked; then carries
    // out a pending load request.
    static void RunEventCall(BattleScriptInterface::EventFunc entry, BattleScriptInterface* script, BSEvent code,
                             uint32_t a, uint32_t b);
    // Runs Abort; waits inside it return at once.
    static void RunAbortCall(BattleScriptInterface::AbortFunc entry, BattleScriptInterface* script);

    // Script side: parks the calling script until the record's condition
    // holds; takes the record. Returns at once (dropping the record) inside
    // Abort or when not called from script code.
    static void WaitForEvent(ScriptEventRecord* record);
    // Script side: asks for the running scripts to be replaced by the named
    // one (kind 1; other kinds are ignored).
    static void RequestLoadScript(int32_t kind, const Z_String& name, const uint32_t* params);

    // Ends the parked calls of one interface.
    static void EndThreadsOf(BattleScriptInterface* script);
    // 1 when a parked call is an event call (a parked Setup or Skip is not).
    static int32_t HasSuspendedEventCall();
    // Resumes parked calls whose wait is over, then may release one queued
    // event call.
    static void Update();
    static void ProcessLoadRequest();

    // The queued event calls: u32 count, then per call the interface's
    // position among the loaded scripts, code, a, b. Load drops a call whose
    // position names no loaded interface with an Event entry; 0 on a short
    // read or a count above what the file holds.
    static int32_t Save(Z_File& file);
    static int32_t Load(Z_File& file);

    // The interface whose call runs now; null while the game's code runs.
    static BattleScriptInterface* GetRunningScript();

    // Diagnostics and tests.
    static uint32_t GetParkedCount();
    static uint32_t GetPendingCount();
    static uint32_t GetFiberCount();
    static int32_t HasLoadRequest();
};
