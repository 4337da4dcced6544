// ScanPresence: what the target scan (UnitTargetAcquisition.cpp) keeps of
// the unit index, to tell a scan that can meet no opponent before it walks
// the index. Every filing of a unit's footprint in the index, and every move
// of it there, is told to it.
#pragma once

class Unit;

void NoteUnitFootprintFiled(const Unit* u);
// Lets go of what it keeps, at a game turn's start: the turn's first scan
// works it out afresh from the index.
void ForgetScanPresence();
