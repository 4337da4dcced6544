// The team starts of a skirmish or network game: the members of each team of
// the game set-up are spread over neighbouring start positions of the level,
// the nearest by the walkers' path length.
#pragma once

// Only while the game set-up's team starts are on; after the players were
// made (PlayerManager::CreatePlayers). Draws gInitRand.
void AssignTeamStarts();
