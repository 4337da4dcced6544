// The harness's table of world actions: records-file commands that act on
// the simulation directly at the start of their game turn, the way a mission
// script does.
//
// Each area of the game lists its actions in a table of its own file
// (Headless<Area>Actions.cpp) and adds the table to the list in
// HeadlessActions.cpp. An action gives its name, how many numbers it takes,
// a check of those numbers when the records file is read (the line is
// refused with the action's usage text), a check against the started game
// (players, points, kinds; made for every record right after the start) and
// what it does. The older actions of HeadlessGame.cpp are matched first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class HeadlessGame;
class NetCommandBuffer;
class Unit;

// An action taking any number of arguments from its minimum up.
constexpr uint32_t HEADLESS_ANY_ARGUMENT_COUNT = 0xFFFFFFFFu;

struct HeadlessActionSpec {
    const char* name;
    uint32_t minArguments;
    uint32_t maxArguments;  // HEADLESS_ANY_ARGUMENT_COUNT: no upper bound
    // What the numbers must be, shown when the line is refused:
    // "takes a player and unit slots".
    const char* usage;
    // The numbers (all finite) are acceptable; null: any.
    bool (*checkArguments)(const std::vector<float>& values);
    // The started game has what the record names; false with the reason.
    // Null: nothing to check.
    bool (*checkWorld)(const std::vector<float>& values, std::string* why);
    // Acts on the game at the start of the record's game turn; line is the
    // record's line in the records file (for messages).
    void (*apply)(HeadlessGame& game, const std::vector<float>& values, uint32_t line);
};

struct HeadlessActionTable {
    const HeadlessActionSpec* actions;
    size_t count;
};

// The action of that name in the tables, or null.
const HeadlessActionSpec* FindHeadlessAction(const std::string& name);

// Shared helpers for actions.
// The units of a player, in its list order.
std::vector<Unit*> HeadlessPlayerUnits(int32_t player);
// The unit in a pool slot when it is in use, else null.
Unit* HeadlessUnitInSlot(float slot);
// Runs what write() puts in a command buffer as the player's records, the
// way the turn packet's parser runs them; with units given, the player's
// replicated selection becomes those units first (at most a selection's
// worth).
void HeadlessCommandAs(int32_t player, const std::vector<Unit*>& select,
                       const std::function<void(NetCommandBuffer&)>& write);
