// The visual-building section and the visual-object section of a saved game:
// the drawn companions of buildings, world objects and static objects.
#pragma once

class SaveGameReader;
class SaveGameWriter;

bool WriteVisualBuildingsSection(SaveGameWriter& out);
bool ReadVisualBuildingsSection(SaveGameReader& in);
bool ApplyVisualBuildingsSection();
void DiscardVisualBuildingsSection();

bool WriteVisualObjectsSection(SaveGameWriter& out);
bool ReadVisualObjectsSection(SaveGameReader& in);
bool ApplyVisualObjectsSection();
void DiscardVisualObjectsSection();
