// Checks shared by the commands of the harness's records file.
//
// The word checks read one argument as the parser meets it. The game checks
// look at the started game (its players, its map and its game data): the
// harness makes them for every world action right after the start, before
// the first turn, so that a record naming something the game does not have
// is refused with its line instead of doing nothing. A command that takes a
// player, a point, a unit kind or a world-object kind calls the matching
// check from its case in HeadlessCheckWorldAction.
#pragma once

#include <cstdint>
#include <string>

// Largest records file the harness reads; records files are written by
// hand or by tests and stay far below this.
constexpr uint64_t HEADLESS_RECORDS_MAX_BYTES = 4u << 20;

// A whole number 0..limit, decimal or 0x hex, without a sign.
bool HeadlessParseUnsigned(const std::string& word, uint32_t limit, uint32_t* value);
// A finite decimal number: no NaN, no infinity, nothing out of float range.
bool HeadlessParseFinite(const std::string& word, float* value);
// The value is a whole number in low..high.
bool HeadlessIsWhole(float value, float low, float high);

// Game checks: true when the game has it, else false with the reason.
// A player of this game: one of the level's players or the neutral player.
bool HeadlessCheckPlayer(float player, std::string* why);
// A point on the level's map (without a level there is no map, and any
// point is taken).
bool HeadlessCheckPoint(float x, float y, std::string* why);
// A unit kind that the game data's unit table has a row for.
bool HeadlessCheckUnitKind(float kind, std::string* why);
// A world-object kind.
bool HeadlessCheckWorldKind(float kind, std::string* why);
