// A small world of sounds for the audio tests: game data with sound, speech,
// event, clan, dialogue and music rows, the wave files and archives they
// name in a scratch folder, the engine on its manual back end and the fake
// clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Audio/AudioHooks.h"
#include "Data/DatLoader.h"
#include "Platform/PlatTime.h"

// Sound rows: 1 "beep.wav" (1 s, priority 30, level 0.8), 2 "loop.wav"
// (0.5 s, priority 40), 3 "long.wav" (3 s, priority 50).
// Events: 5 = three variants 1, 2, 3 of weight 1 (limit 4); 6 = sound 3 alone
// (limit 2); 7 = sound 2 looping. Speech rows 10 "yes.wav", 11 "no.wav"
// (0.5 s each). Speech events: 1 = row 10, chance 100; 2 = rows 10 and 11,
// exclusive; 3 = row 10, chance 0. Clan rows 0 and 1 (kind 12 plays event 5 /
// 6; kind 18 event 6). Actor 5 "Hero" with lines 12 (3.25 s) and 13, text
// for line 12 only. Music tracks 0..2 "TrackA".."TrackC" in themes "Battle",
// "Calm", "Quiet" (4 s, the Calm files 8 s), track keys 1, 2, 1.
class AudioTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Renders frames in 40 ms steps with a mixer tick after each, advancing
    // the clock.
    void Run(uint32_t milliseconds);

    std::string m_Root;
    DatLoader m_Data;
    AudioGameHooks m_Hooks;
    PlatFakeClockScope* m_Clock = nullptr;
    std::u16string m_OldCwd;

public:
    // Answers of the hooks, set by the tests.
    static int32_t sLocalPlayer;
    static int32_t sClan;
    static int32_t sFighting;
    static int32_t sVisible;
    static uint32_t sGameTime;
    static int32_t sFrontEnd;
    static std::vector<std::u16string> sSubtitles;
};
