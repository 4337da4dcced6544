// The paths section (the path pool's paths in use with their nodes) and the
// pathing-group section (the groups in use with their members) of a saved
// game, with the pools' own records (free-list order, planners) in the
// extension section.
#pragma once

class SaveGameReader;
class SaveGameWriter;

bool WritePathsSection(SaveGameWriter& out);
bool ReadPathsSection(SaveGameReader& in);
bool WritePathsRecord(SaveGameWriter& out);
bool ReadPathsRecord(SaveGameReader& in);
bool ApplyPathsSection();
void DiscardPathsSection();

bool WriteGroupsSection(SaveGameWriter& out);
bool ReadGroupsSection(SaveGameReader& in);
bool WriteGroupsRecord(SaveGameWriter& out);
bool ReadGroupsRecord(SaveGameReader& in);
bool ApplyGroupsSection();
void DiscardGroupsSection();
