#pragma once

// The content check: every reference the game-data tables make to a file of
// the game folder (models, textures, icons, sounds, music, screens, effects,
// cursors) must name a file that is there, every text a table names by id
// (key commands, detail levels, console tooltips) must be in its text table,
// every table row that names another table's row must name one that holds
// what is needed, and every unit model
// must have the animation states the unit code plays, with the strike and
// shot events that make its blows land. Every level of the Levels folder must
// have textured ground everywhere and water in each of its water bodies.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ContentProblem
{
    std::string table;   // "Data_Units"
    int32_t row = -1;    // the row id; -1 for a problem of the whole folder
    std::string column;  // "C15"
    std::string message;
};

// "Data_Units row 12 C15: ..." (or the message alone for the whole folder).
std::string FormatContentProblem(const ContentProblem& problem);

// Checks the assembled game folder (its "Orvane Tessel.Dat" and the files
// beside it). Paths are looked up as the game looks them up, without case and
// with either separator. The list is empty when every reference holds; a
// game-data file that does not load is one problem. The logical current
// directory is the same afterwards.
std::vector<ContentProblem> CheckGameFolder(const std::string& gameFolder);

// The animation states the unit code asks every unit model for, those only
// riders and only peasants are asked for, and their names for the messages.
const std::vector<int32_t>& ContentUnitStates();
const std::vector<int32_t>& ContentRiderStates();
const std::vector<int32_t>& ContentPeasantStates();
const char* ContentStateName(int32_t state);
// The sound events the game plays by number, with what they sound for.
const std::vector<std::pair<int32_t, const char*>>& ContentSoundEvents();
// The effects ("Data_Effects" rows) the game starts by number, with what
// they show.
const std::vector<std::pair<int32_t, const char*>>& ContentEffects();
// The sounds ("Data_Sounds" rows) the game plays by number, and the tooltip
// rows ("Data_ConsoleToolTips") the console shows by number whose texts the
// game's content holds.
const std::vector<std::pair<int32_t, const char*>>& ContentSoundRows();
const std::vector<std::pair<int32_t, const char*>>& ContentTipRows();
