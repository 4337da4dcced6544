// The test plug-in's scenarios and the script globals it reports through.
// The first mission parameter picks the scenario; a plug-in loaded without
// parameters (the level start) plays the demonstration mission.
#pragma once

#include <cstdint>

enum TestScenario : uint32_t {
    TEST_SCENARIO_DEMO = 0,          // timers that fire and re-register, a 2.5 s wait in Setup
    TEST_SCENARIO_SETUP_WAIT = 1,    // Setup waits 2.5 s of game time
    TEST_SCENARIO_QUEUE = 2,         // the first event waits while two more fire
    TEST_SCENARIO_SKIP = 3,          // an event waits a long real time; Skip reports
    TEST_SCENARIO_SWITCH = 4,        // an event asks for another script, then waits
    TEST_SCENARIO_SWITCHED_TO = 5,   // the script switched to
    TEST_SCENARIO_PARKED_ABORT = 6,  // Setup parks for long; Abort waits
    TEST_SCENARIO_SAVE = 7,          // timers and a waiting event around a save
};

// Script globals of the plug-in.
enum : uint32_t {
    TEST_GLOBAL_STAGE = 0,      // how far Setup got
    TEST_GLOBAL_LOG_COUNT = 1,  // entries in the log
    TEST_GLOBAL_LOG = 2,        // the log: one word per entry
    TEST_LOG_CAPACITY = 200,
};

// Log entries: an Event call (code << 16 | a), the end of an event's wait
// (TEST_LOG_RESUMED | a) and a Skip call.
constexpr uint32_t TEST_LOG_RESUMED = 0x80000000u;
constexpr uint32_t TEST_LOG_SKIP = 0x40000000u;

// Campaign globals the plug-in sets where its script globals are gone.
enum : uint32_t {
    TEST_CAMPAIGN_SETUPS = 0,        // Setup calls of the demonstration mission
    TEST_CAMPAIGN_AFTER_WAIT = 1,    // code after a wait that must never run
    TEST_CAMPAIGN_ABORT = 2,         // Abort ran to its end
    TEST_CAMPAIGN_SWITCHED = 3,      // the switched-to script's Setup ran
    TEST_CAMPAIGN_SEEN_IN_CALL = 4,  // value of the switched flag inside the requesting call, plus 1
};
