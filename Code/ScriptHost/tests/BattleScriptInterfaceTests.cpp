/*
 * Drives BattleScriptInterface objects with host functions in the place of a plug-in's Setup and
 * Event, and checks what scripts can see and what a save keeps. Event calls are packed into gCalls
 * in the order they arrive, so one vector comparison covers which records fired and in what order.
 * Time moves by the fixture's Turn and records are examined by Update, so a test does both to see
 * a countdown end. gCalls and gSetupStage are globals that outlive a test, so a test that reads
 * them sets them first.
 */
#include "ScriptHostFixture.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "NetGame/TurnManager.h"
#include "Game/NamedObjects.h"
#include "ScriptHost/ScriptEventRecord.h"

namespace {

using BattleScriptInterfaceTest = ScriptHostFixture;

// Host-side entry points standing in for a plug-in's.
struct Calls {
    // Code in the upper 16 bits, first argument in the lower. A script-global event shows as its
    // bare index, since its code adds nothing to the upper half.
    std::vector<uint32_t> events;
    // 0 means no request, so global 0 can't be asked for this way.
    uint32_t registerOnEvent = 0;  // a global index to register on the first event
    bool clearOnEvent = false;
} gCalls;

// Notes the call before acting on the switches, so an event that clears the records is still seen
// in gCalls.
void RecordingEvent(BattleScriptInterface* s, BSEvent code, unsigned int a, unsigned int)
{
    gCalls.events.push_back((static_cast<uint32_t>(code) << 16) | a);
    if (gCalls.registerOnEvent != 0) {
        // Holds at once: fires later in this same pass.
        s->RegisterScriptGlobal(gCalls.registerOnEvent, 0);
        // Without this reset the event fired by the new record would register another that holds
        // at once, and the pass would never run out of records.
        gCalls.registerOnEvent = 0;
    }
    if (gCalls.clearOnEvent)
        s->ClearAllEvents();
}

std::string TempPath(const char* name)
{
    // One file a process: ctest runs this suite's cases side by side.
    return (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "_" + name)).string();
}

}  // namespace

// Out-of-range access is harmless throughout, but the result differs: globals, waypoints and
// vectors read as 0, while an unknown object name leaves the caller's id as it was.
TEST_F(BattleScriptInterfaceTest, GlobalsWaypointsAndVectorsKeepTheirLimits)
{
    BattleScriptInterface s;
    s.Init();
    EXPECT_EQ(s.GetScriptGlobal(0), 0u);  // before the globals exist
    s.SetScriptGlobal(0, 5);
    s.CreateScriptGlobals(24);  // always 256
    s.SetScriptGlobal(255, 9);
    // 256 is the first index past the end; the write must neither land nor disturb 255.
    s.SetScriptGlobal(256, 9);
    EXPECT_EQ(s.GetScriptGlobal(255), 9u);
    EXPECT_EQ(s.GetScriptGlobal(256), 0u);
    EXPECT_EQ(s.GetScriptGlobal(0), 0u);
    EXPECT_EQ(s.GetScriptStatus(), -1);
    EXPECT_EQ(s.GetScriptParam(10), 0u);

    uint32_t index = 99;
    for (float x : {1.0f, 2.0f, 3.0f})
        s.WaypointCreate(x, -x, index);
    EXPECT_EQ(index, 2u);
    // Later waypoints move down by one, so an index a script kept for waypoint 2 no longer names
    // it.
    s.WaypointDestroy(1);
    float x = -1, y = -1;
    s.GetWaypoint(1, x, y);  // the former waypoint 2
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(y, -3.0f);
    // Only indices 0 and 1 are left; the outputs are set to 0 instead of keeping 3 and -3.
    s.GetWaypoint(2, x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    s.WaypointModify(7, 1, 1);
    s.WaypointDestroy(7);
    EXPECT_EQ(s.GetWaypointCount(), 2u);

    // A map waypoint of the level by name (the first of equal names); an
    // unknown name gives a waypoint at 0, 0.
    BattleScriptManager::AddMapWaypoint(Z_String("Ford"), 4.0f, 5.0f, 0.0f);
    BattleScriptManager::AddMapWaypoint(Z_String("ford"), 8.0f, 9.0f, 0.0f);
    // The lookup ignores case and adds a waypoint to the interface's own list. Two were left, so
    // the new one gets index 2.
    s.GetMapWaypointID(Z_String("FORD"), index);
    EXPECT_EQ(index, 2u);
    s.GetWaypoint(2, x, y);
    EXPECT_EQ(x, 4.0f);
    s.GetMapWaypointID(Z_String("Nowhere"), index);
    s.GetWaypoint(index, x, y);
    EXPECT_EQ(x, 0.0f);

    s.VectorCreate(1, 2, 3, index);
    float z = 0;
    s.GetVector(index, x, y, z);
    EXPECT_EQ(z, 3.0f);
    s.GetVector(5, x, y, z);
    EXPECT_EQ(z, 0.0f);

    uint32_t id = 1234;
    NamedObjects::Add(Z_String("Gate"), 0x4001);
    s.GetObjectID(Z_String("Wall"), id);
    EXPECT_EQ(id, 1234u);
    s.GetObjectID(Z_String("Gate"), id);
    EXPECT_EQ(id, 0x4001u);
}

TEST_F(BattleScriptInterfaceTest, TheCheckingPassRunsRecordsInOrderOnceAndHonoursPauseAndClear)
{
    BattleScriptInterface s;
    s.Init();
    s.CreateScriptGlobals(0);
    s.SetEventFunction(RecordingEvent);
    gCalls = Calls{};
    // Already true when registered: fires at the first pass.
    s.RegisterScriptGlobal(3, 0);
    // One Turn brings the 0.1 s system countdown due but not the 0.2 s game countdown, which needs
    // the second Turn.
    s.RegisterCountdownGameTimer(7, 0.2f);
    s.RegisterCountdownSystemTimer(8, 0.1f);
    s.PauseAllEvents();
    Turn();
    s.Update();
    EXPECT_TRUE(gCalls.events.empty());
    // A paused pass consumes nothing. The system countdown still runs out during the pause and
    // fires in the first pass after it.
    EXPECT_EQ(s.GetEventCount(), 3u);
    s.UnpauseAllEvents();
    gCalls.registerOnEvent = 4;
    s.Update();
    // The record registered by the first Event fires in the same pass.
    EXPECT_EQ(gCalls.events, (std::vector<uint32_t>{3, (BSE_COUNTDOWN_SYSTEM_TIMER << 16) | 8, 4}));
    // Three records plus the one registered by the event make four; three fired, and the game
    // countdown is left.
    EXPECT_EQ(s.GetEventCount(), 1u);
    Turn();
    s.Update();
    EXPECT_EQ(gCalls.events.back(), (BSE_COUNTDOWN_GAME_TIMER << 16) | 7u);
    EXPECT_EQ(s.GetEventCount(), 0u);  // one-shot

    // ClearAllEvents inside Event ends the pass at once.
    gCalls.clearOnEvent = true;
    // Both globals are 0 and both records hold, so only the clearing done by the first event keeps
    // the second from firing.
    s.RegisterScriptGlobal(1, 0);
    s.RegisterScriptGlobal(2, 0);
    gCalls.events.clear();
    s.Update();
    EXPECT_EQ(gCalls.events, std::vector<uint32_t>{1});
    EXPECT_EQ(s.GetEventCount(), 0u);

    // No Event entry: the record still ends, nothing is called.
    BattleScriptInterface quiet;
    quiet.Init();
    quiet.RegisterCountdownGameTimer(1, 0.0f);
    quiet.Update();
    EXPECT_EQ(quiet.GetEventCount(), 0u);
}

TEST_F(BattleScriptInterfaceTest, CountComparisonsAndRecordsThatNeverFire)
{
    // The record's value stands on the left: BSE_LESS with 3 and 4 asks 3 < 4. The 0xFFFFFFFF row
    // needs an unsigned comparison, as a signed one would read it as -1 and hold. Operator 5 fails
    // even for equal numbers.
    const struct {
        uint32_t op, value, count;
        bool holds;
    } cases[] = {
        {BSE_EQUAL, 3, 3, true},          {BSE_EQUAL, 3, 4, false},        {BSE_LESS, 3, 4, true},
        {BSE_LESS, 4, 4, false},          {BSE_LESS_EQUAL, 4, 4, true},    {BSE_GREATER, 5, 4, true},
        {BSE_GREATER, 4, 4, false},       {BSE_GREATER_EQUAL, 4, 4, true}, {BSE_GREATER_EQUAL, 0, 0xFFFFFFFFu, false},
        {5, 1, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareScriptCount(c.op, c.value, c.count), c.holds) << c.op << " " << c.value << " " << c.count;
    for (uint32_t code : {44u, 61u, 62u, 0xFFFFFFFFu}) {
        ScriptEventRecord r;
        r.Fill(code);
        EXPECT_FALSE(CheckScriptEvent(&r, nullptr, 1)) << code;
    }
    // Reading past a record's words gives 0.
    gScriptParamStream.PushU32(7);
    // Fill takes the word pushed above as the record's parameters. A countdown normally has two
    // words, its id and its deadline, so this one lacks the deadline.
    ScriptEventRecord r;
    r.Fill(BSE_COUNTDOWN_GAME_TIMER);
    gScriptParamStream.BeginRead(r);
    EXPECT_EQ(gScriptParamStream.ReadU32(), 7u);
    EXPECT_EQ(gScriptParamStream.ReadU32(), 0u);
    // A countdown whose deadline word is missing reads 0 and fires.
    EXPECT_TRUE(CheckScriptEvent(&r, nullptr, 0));
}

TEST_F(BattleScriptInterfaceTest, SaveWritesTheLayoutAndLoadRestoresIt)
{
    BattleScriptInterface s;
    s.Init();
    s.CreateScriptGlobals(1);
    s.SetScriptGlobal(200, 17);
    s.SetScriptStatus(4);
    const uint32_t params[SCRIPT_PARAM_COUNT] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    s.SetupScriptParams(params);
    uint32_t index;
    s.WaypointCreate(1.0f, 2.0f, index);
    s.WaypointCreate(3.0f, 4.0f, index);
    s.VectorCreate(5.0f, 6.0f, 7.0f, index);
    s.RegisterCountdownGameTimer(9, 1.0f);
    s.PauseAllEvents();
    const std::string path = TempPath("ot_script_interface.bin");
    {
        Z_File out;
        ASSERT_TRUE(out.OpenWrite(Z_String(path.c_str())));
        // Markers carry a running number, so the counter must start at 0 for the save and again
        // before each load, or the numbers would not agree.
        ResetMarkerCounter();
        ASSERT_EQ(s.Save(out), 1);
    }
    Z_File in;
    ASSERT_TRUE(in.OpenMemory(Z_String(path.c_str())));
    uint32_t size = 0;
    ASSERT_TRUE(in.GetSize(size));
    // paused, count, 256 globals, status, 10 parameters, then the waypoint
    // count: x, y, marker, x, y, marker, marker.
    const uint32_t waypoints = 4 * (2 + 256 + 1 + 10);
    std::vector<uint8_t> bytes(size);
    ASSERT_TRUE(in.Read(bytes.data(), 1, size));
    // The waypoint count is at 4 * 269 = 1076, so the first waypoint starts at 1080 and its marker
    // follows x and y at 1088. With a 5-byte marker a waypoint takes 13 bytes, which puts the
    // second marker at 1101 and the closing one at 1080 + 26 = 1106.
    EXPECT_EQ(std::memcmp(&bytes[waypoints + 4 + 8], "GOOD\x00", 5), 0);
    EXPECT_EQ(std::memcmp(&bytes[waypoints + 4 + 8 + 5 + 8], "GOOD\x01", 5), 0);
    EXPECT_EQ(std::memcmp(&bytes[waypoints + 4 + 2 * 13], "GOOD\x02", 5), 0);

    BattleScriptInterface back;
    back.Init();
    // Reading the bytes above left the file at its end.
    ASSERT_TRUE(in.Seek(0));
    ResetMarkerCounter();
    ASSERT_EQ(back.Load(in), 1);
    EXPECT_EQ(back.GetScriptGlobal(200), 17u);
    EXPECT_EQ(back.GetScriptStatus(), 4);
    EXPECT_EQ(back.GetScriptParam(9), 10u);
    EXPECT_EQ(back.IsPaused(), 1);
    float x, y, z;
    back.GetWaypoint(1, x, y);
    EXPECT_EQ(y, 4.0f);
    back.GetVector(0, x, y, z);
    EXPECT_EQ(z, 7.0f);
    ASSERT_EQ(back.GetEventCount(), 1u);
    EXPECT_EQ(back.GetEventRecord(0)->m_Code, static_cast<uint32_t>(BSE_COUNTDOWN_GAME_TIMER));
    // Two 32-bit words: the id and the deadline.
    EXPECT_EQ(back.GetEventRecord(0)->m_ParamSize, 8u);

    // Every cut of the file is a short read, never a crash.
    for (uint32_t cut : {0u, 3u, 8u, 500u, waypoints + 6, size - 1}) {
        // The cuts fall at nothing, inside the first word, before the globals, among them, inside
        // the first waypoint's x, and one byte short of the end.
        Z_File part;
        ASSERT_TRUE(part.OpenBlock(bytes.data(), cut));
        ResetMarkerCounter();
        BattleScriptInterface t;
        t.Init();
        EXPECT_EQ(t.Load(part), 0) << cut;
    }
    std::filesystem::remove(path);
}

TEST_F(BattleScriptInterfaceTest, SkipModeIgnoresStatusAndCinematicModeRestoresTheSpeed)
{
    BattleScriptInterface s;
    s.Init();
    BattleScriptManager::SetSkipMode(1, 1);
    s.SetScriptStatus(3);
    EXPECT_EQ(s.GetScriptStatus(), -1);
    // Skip mode belongs to the manager, not to this interface, so it must be switched off there
    // before a status is accepted again.
    BattleScriptManager::SetSkipMode(0, 0);
    s.SetScriptStatus(3);
    EXPECT_EQ(s.GetScriptStatus(), 3);

    gTurnManager.Reset();
    gTurnManager.SetSpeed(7);
    s.CameraEnterCinematicMode(0.0f, 0);
    EXPECT_EQ(s.IsCinematic(), 1);
    // Entering asks for speed 4 and keeps the 7 to be put back on leaving.
    EXPECT_EQ(gTurnManager.GetRequestedSpeed(), 4u);
    s.CameraExitCinematicMode(0.0f, 0);
    EXPECT_EQ(gTurnManager.GetRequestedSpeed(), 7u);
    EXPECT_EQ(s.IsCinematic(), 0);
}

TEST_F(BattleScriptInterfaceTest, CampaignGlobalsSnapshotRestoreAndClear)
{
    BattleScriptInterface s;
    s.Init();
    s.SetCampaignGlobal(19, 5);
    s.SetCampaignGlobal(20, 5);
    EXPECT_EQ(s.GetCampaignGlobal(19), 5u);
    EXPECT_EQ(s.GetCampaignGlobal(20), 0u);
    // The snapshot is a separate copy: neither the later 6 nor the clearing reaches it, so the
    // restore gives 5. Indices end at 19.
    BattleScriptManager::SnapshotCampaignGlobals();
    s.SetCampaignGlobal(19, 6);
    BattleScriptManager::ClearCampaignGlobals();
    EXPECT_EQ(s.GetCampaignGlobal(19), 0u);
    EXPECT_EQ(BattleScriptManager::GetCampaignSnapshot(19), 5u);
    BattleScriptManager::RestoreCampaignGlobals();
    EXPECT_EQ(s.GetCampaignGlobal(19), 5u);
}

namespace {
uint32_t gSetupStage = 0;
// Stage 1 means Setup has started and stage 2 that its wait has ended, so a test can tell a parked
// call from a finished one.
void SetupThatWaits(BattleScriptInterface* s)
{
    gSetupStage = 1;
    s->WaitGameTime(0.2f);
    gSetupStage = 2;
}
}  // namespace

TEST_F(BattleScriptInterfaceTest, AParkedSetupHoldsBackNoEventAndResumesWhileEventsArePaused)
{
    BattleScriptInterface s;
    s.Init();
    s.CreateScriptGlobals(0);
    s.SetSetupFunction(SetupThatWaits);
    s.SetEventFunction(RecordingEvent);
    gCalls = Calls{};
    gSetupStage = 0;
    s.CallSetup();
    // CallSetup returns as soon as Setup waits, which leaves the stage at 1 with the rest of the
    // function still to run.
    ASSERT_EQ(gSetupStage, 1u);
    s.RegisterScriptGlobal(5, 0);
    s.Update();
    EXPECT_EQ(gCalls.events, std::vector<uint32_t>{5});  // ran at once, not queued
    EXPECT_EQ(BattleScriptScheduler::GetPendingCount(), 0u);
    // Pausing the interface's records does not stop its parked calls.
    s.PauseAllEvents();
    // Two turns cover the 0.2 s wait; the turns themselves resume the call, without an Update of
    // the interface.
    Turn();
    Turn();
    EXPECT_EQ(gSetupStage, 2u);
    // The object is gone before the test's own clean-up runs.
    BattleScriptScheduler::EndThreadsOf(&s);
}
