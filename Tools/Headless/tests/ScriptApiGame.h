// The skirmish the script interface's tests run on: the crossing level with
// the game's data, two players, one game turn played, a fresh scheduler.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "FrontEnd/PresentationFeedback.h"
#include "ScriptHost/BattleScriptScheduler.h"
#include "Tools/Headless/HeadlessGame.h"

inline void StartScriptApiGame(HeadlessGame& game, uint32_t seed)
{
    HeadlessOptions o;
    o.levelPath = OT_GAME_DIR "/Levels/Test Crossing (4).kdk";
    o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
    o.players = 2;
    o.seed = seed;
    // The scripts' camera, console and music operations reach the interface.
    static PresentationFeedback sInterfaceDoor;
    o.feedback = &sInterfaceDoor;
    std::string error;
    ASSERT_TRUE(game.Start(o, {}, &error)) << error;
    HeadlessTurnReport report;
    ASSERT_TRUE(game.RunTurn(&report));
    BattleScriptScheduler::Init();
}
