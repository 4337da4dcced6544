// A small game for the console's tests and benchmark: the four skins' and the
// pop-up panels' screens compiled from Data/screens into a start-up folder, game data with
// the shipped screen and control tables (peasants are kind 5, soldiers kind
// 7; clan-0 buildings cost 100 rice and 50 water, kind 3 needs a kind 2),
// a flat 80 x 80 level with players 0 (local) and 2 allied against player 1,
// and a running game clock in a skirmish.
#pragma once

#include <cstdint>
#include <string>

class Building;
class Unit;

class ConsoleTestGame
{
public:
    // The folder becomes the current and the start-up folder. False with
    // the reason in error.
    bool Start(const std::string& folder, std::string* error);
    void Stop();

    static Unit* MakeUnit(int32_t kind, int32_t player, float x = 20.0f, float y = 20.0f);
    // A complete building at full strength.
    static Building* MakeBuilding(int32_t kind, int32_t player, float x, float y);
    static void SetResources(uint32_t rice, uint32_t water);
    // One console frame at the game time.
    static void Frame();
};
