// The executors of the in-game lockstep commands: one per command id, run on
// every machine while a net turn is processed, acting on the sending
// player's replicated selection, on the objects a record names by handle and
// on the sender's player record (NetCommandBuffer::GetSender()).
//
// Every executor checks the record before it changes anything: a handle
// whose pool index lies outside its pool, a number outside its range (group,
// hero slot, crypt kind, category, building kind, technique), a position that
// is not a finite number, or a unit or building of another player where the
// command acts on the sender's own, makes the whole record a bad record. A
// bad record does nothing, is counted and logged on standard error, and does
// not drop the sender (the record's form was sound). A handle that no longer
// resolves (the object is gone) makes the record do nothing, as a late click
// would.
#pragma once

#include <cstdint>
#include <string>

// Installs the executors of every in-game command id (level start).
void InstallCommandExecutors();
// Bad records seen since the last reset, and the last one's description.
uint32_t CommandExecutors_GetBadRecordCount();
std::string CommandExecutors_GetLastBadRecord();
void CommandExecutors_ResetBadRecords();
