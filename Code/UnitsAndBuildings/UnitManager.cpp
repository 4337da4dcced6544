/*
 * Keeps the game's units in a fixed pool and threads them, by pool index, onto a list of units in
 * use, one list per player and a ring of free slots. Each filed unit also stands in one record of
 * its owner, by kind or, for peasants, by job, which answers the queries for counts and ready
 * units. Creation takes a slot, sets the unit up and then links it; removal unlinks it before the
 * slot goes back. Update drives every unit once a step and removes those left without an order.
 * List order feeds the sync checksum, so saving and loading preserve it exactly.
 */
#include "UnitsAndBuildings/UnitManager.h"
#include "Game/DetailTargets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Game/ComputerPlayers.h"
#include "Game/SyncRecords.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/PlayerSelections.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/DockingManager.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/ScanPresence.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitModel.h"
#include "UnitsAndBuildings/UnitSyncImage.h"
#include "UnitsAndBuildings/UnitsAndBuildingsForces.h"
#include "UnitsAndBuildings/UnitsAndBuildingsOccupants.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "UnitsAndBuildings/SavedIdRuns.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Quaternion.h"
#include "Game/GameCoverage.h"

namespace {

// Ends a list and marks an empty link, so it can never be a pool index.
constexpr uint16_t NONE = 0xFFFF;

// The world's own rules reach the units and buildings through their door
// from the start.
UnitsAndBuildingsOccupants sOccupantsDoor;
// Runs during static initialisation. The door is declared above it because objects in one source
// file are constructed in order, and its address should be handed out only once it exists.
const bool sOccupantsDoorInstalled = [] {
    InstallWorldOccupants(&sOccupantsDoor);
    return true;
}();

// The players' records reach their units and buildings through their door
// from the start.
UnitsAndBuildingsForces sForcesDoor;
const bool sForcesDoorInstalled = [] {
    InstallPlayerForces(&sForcesDoor);
    return true;
}();

// Intrusive lists over pool indices: the used list (creation order) and
// one list per player; the free list is a ring (creation takes the front,
// destruction appends).
struct Links {
    // The only entry of a list has NONE on both sides, just like an entry in no list; telling them
    // apart takes a look at the list's head.
    uint16_t prev = NONE, next = NONE;
};
struct IndexList {
    uint16_t head = NONE, tail = NONE;
    uint32_t count = 0;
};

// A list of units joined through their own m_pNextOfKind and m_pPrevOfKind. A unit has one such
// pair, so it can stand in only one record at a time. The cursor is a position in the list, not a
// unit, and removals do not adjust it.
struct Record {
    Unit* first = nullptr;
    Unit* last = nullptr;
    uint32_t count = 0;
    uint32_t cursor = 0;
};

// Null until Init has succeeded; the entry points use this as their test for a running manager.
Unit* sPool = nullptr;
Links sUsedLinks[UNIT_POOL_CAPACITY];
Links sPlayerLinks[UNIT_POOL_CAPACITY];
IndexList sUsed;
IndexList sPlayers[UNIT_PLAYER_COUNT];
// Holds sFreeCount indices starting at sFreeHead and wrapping at the end of the array.
uint16_t sFreeRing[UNIT_POOL_CAPACITY];
uint32_t sFreeHead = 0, sFreeCount = 0;
Record sKindRecords[UNIT_PLAYER_COUNT][UNIT_KIND_COUNT];
Record sJobRecords[UNIT_PLAYER_COUNT][UNIT_JOB_COUNT];
// Six measured values for each kind, filled by MeasureKind and zero until then.
float sSpeed[6][UNIT_KIND_COUNT];
uint32_t sLastAITick = 0;
uint32_t sStepTime = 0;
int32_t sObjectDetail = 0;
UnitSyncImage sSyncImage;
// Advanced by every change of a player list (the walk cache of
// GetPlayerUnit holds only while it stays the same).
uint32_t sPlayerListVersion = 0;

// Valid only for a unit that lies in the pool, since it is plain pointer arithmetic.
uint16_t IndexOf(const Unit* u) { return static_cast<uint16_t>(u - sPool); }

}  // namespace

// --- Sides ---------------------------------------------------------------------------

uint8_t gUnitSides[UNIT_POOL_CAPACITY];

// Packs owner, herd horse and out of play into one number by addition. The sum has to fit a byte:
// NoteUnitSide narrows it, while the checks below compare the stored byte with the full value.
uint32_t UnitSideOf(const Unit* u)
{
    const int32_t owner = u->m_Owner;
    uint32_t code = owner >= 0 && owner <= UNIT_NEUTRAL_OWNER ? static_cast<uint32_t>(owner) : kSideOtherOwner;
    if (u->m_Kind == KIND_HERD_HORSE)
        code += kSideHerdHorse;
    if (!u->IsInUse())
        code += kSideOutOfPlay;
    return code;
}

// gUnitSides is a copy, so this must be called after a change to the unit's owner, kind or in-use
// state, or the checks below fail.
void NoteUnitSide(const Unit* u)
{
    // Units outside the pool (a test's own) have no code.
    const uint32_t i = u->GetPoolIndex();
    if (sPool != nullptr && i < UNIT_POOL_CAPACITY && &sPool[i] == u)
        gUnitSides[i] = static_cast<uint8_t>(UnitSideOf(u));
}

bool UnitSidesHold()
{
    if (sPool == nullptr)
        return true;
    for (uint32_t i = 0; i < UNIT_POOL_CAPACITY; ++i)
        if (gUnitSides[i] != UnitSideOf(&sPool[i]))
            return false;
    return true;
}

// Checks a single unit and stops the program on a difference, while UnitSidesHold compares the
// whole pool and just reports the result.
void StopOnUnitSideMismatch(uint32_t id)
{
    if (sPool != nullptr && id < UNIT_POOL_CAPACITY && gUnitSides[id] != UnitSideOf(&sPool[id])) {
        std::fprintf(stderr, "unit %u: side code %u, state %u\n", id, gUnitSides[id], UnitSideOf(&sPool[id]));
        std::abort();
    }
}

namespace {

// The index must not already be in a list that uses the same links array, or that list would be
// cut. The used list comes through here too and also advances the version, which costs
// GetPlayerUnit no more than a fresh walk.
void ListAppend(IndexList& list, Links* links, uint16_t i)
{
    ++sPlayerListVersion;
    links[i].prev = list.tail;
    links[i].next = NONE;
    if (list.tail != NONE)
        links[list.tail].next = i;
    else
        list.head = i;
    list.tail = i;
    ++list.count;
}

// The index must be in this very list, because head, tail and count are changed without a check.
void ListRemove(IndexList& list, Links* links, uint16_t i)
{
    ++sPlayerListVersion;
    const Links l = links[i];
    if (l.prev != NONE)
        links[l.prev].next = l.next;
    else
        list.head = l.next;
    if (l.next != NONE)
        links[l.next].prev = l.prev;
    else
        list.tail = l.prev;
    // Clearing the links lets RemoveFromOwnerList see that the unit has left its list.
    links[i] = Links();
    --list.count;
}

void FreeAppend(uint16_t i)
{
    sFreeRing[(sFreeHead + sFreeCount) % UNIT_POOL_CAPACITY] = i;
    ++sFreeCount;
}

// The caller must know that the ring is not empty.
uint16_t FreeTakeFront()
{
    const uint16_t i = sFreeRing[sFreeHead];
    sFreeHead = (sFreeHead + 1) % UNIT_POOL_CAPACITY;
    --sFreeCount;
    return i;
}

// Takes one given index out of the ring and keeps the order of the rest, which decides the slots
// later units get. Returns false when the index is not free.
bool FreeTake(uint16_t index)
{
    for (uint32_t k = 0; k < sFreeCount; ++k) {
        const uint32_t at = (sFreeHead + k) % UNIT_POOL_CAPACITY;
        if (sFreeRing[at] != index)
            continue;
        // The entries in front of the hole move back one place and the head steps over the gap.
        // Taking c from a, b, c, d leaves a, b, d.
        for (uint32_t m = k; m > 0; --m)
            sFreeRing[(sFreeHead + m) % UNIT_POOL_CAPACITY] = sFreeRing[(sFreeHead + m - 1) % UNIT_POOL_CAPACITY];
        sFreeHead = (sFreeHead + 1) % UNIT_POOL_CAPACITY;
        --sFreeCount;
        return true;
    }
    return false;
}

bool ValidPlayer(int32_t p) { return p >= 0 && p < UNIT_PLAYER_COUNT; }
bool ValidKind(int32_t k) { return k >= 0 && k < UNIT_KIND_COUNT; }
bool IsQueryPeasantKind(int32_t k) { return k == 5 || k == 24 || k == 40 || k == 51; }

// The record follows from the unit's present owner, kind and job. A unit must therefore be unfiled
// before any of these change and filed again afterwards, or UnfileUnit looks in the wrong record
// and leaves it linked in the old one.
Record* RecordOf(const Unit* u)
{
    if (!ValidPlayer(u->m_Owner))
        return nullptr;
    if (IsPeasantKind(u->m_Kind)) {
        // A job outside the table counts as job 0, so peasants of a valid player always have a
        // record.
        const int32_t job = u->m_JobCategory >= 0 && u->m_JobCategory < UNIT_JOB_COUNT ? u->m_JobCategory : 0;
        return &sJobRecords[u->m_Owner][job];
    }
    return ValidKind(u->m_Kind) ? &sKindRecords[u->m_Owner][u->m_Kind] : nullptr;
}

bool InRecord(const Record& r, const Unit* u)
{
    for (const Unit* v = r.first; v != nullptr; v = v->m_pNextOfKind)
        if (v == u)
            return true;
    return false;
}

// Empties the records only. The units keep their links, which LoadListOrder has to clear itself.
void ClearRecords()
{
    for (auto& p : sKindRecords)
        for (Record& r : p)
            r = Record();
    for (auto& p : sJobRecords)
        for (Record& r : p)
            r = Record();
}

Unit* NthOf(const Record& r, uint32_t n)
{
    Unit* u = r.first;
    for (; u != nullptr && n > 0; --n)
        u = u->m_pNextOfKind;
    return u;
}

// Peasants must also be outside buildings. The test for a blocking order applies only on request:
// FindReadyUnitOfKind asks for it, NextReady does not.
bool IsReady(Unit* u, bool peasant, bool testBlocking)
{
    if (!u->IsAvailable() || u->IsDead() || u->m_JobCategory == 2)
        return false;
    if (peasant && (u->m_InBuilding || (testBlocking && u->IsCurrentOrderBlocking())))
        return false;
    return true;
}

// The rotating search of a record from the position after its cursor.
Unit* NextReady(Record& r, bool peasant)
{
    if (r.count == 0) {
        r.cursor = 0;
        return nullptr;
    }
    // The search starts after the last answer and comes to that unit last. With four units and the
    // cursor at 1 it tries 2, 3, 0 and 1. A cursor left beyond a shortened list starts again at 0.
    uint32_t start = r.cursor + 1;
    if (start >= r.count)
        start = 0;
    for (uint32_t k = 0; k < r.count; ++k) {
        const uint32_t at = (start + k) % r.count;
        Unit* u = NthOf(r, at);
        if (u != nullptr && IsReady(u, peasant, false)) {
            r.cursor = at;
            return u;
        }
    }
    // With nobody ready the rotation is forgotten, so the next search starts from position 1, or
    // from 0 in a record of one.
    r.cursor = 0;
    return nullptr;
}

// The unit leaves its record and lists before Release, while its owner, kind and job still lead to
// them. Its index goes to the back of the ring, so the other free slots are used before it is
// taken again by an ordinary creation.
void RemoveFromGame(Unit* u)
{
    const uint16_t i = IndexOf(u);
    PlayerSelections::RemoveFromAllPlayerSelections(u);
    UnitManager::UnfileUnit(u);
    if (ValidPlayer(u->m_Owner))
        ListRemove(sPlayers[u->m_Owner], sPlayerLinks, i);
    ListRemove(sUsed, sUsedLinks, i);
    u->Release();
    FreeAppend(i);
}

}  // namespace

// --- Life cycle ---------------------------------------------------------------------

int32_t UnitManager::Init()
{
    // A second Init first tears down the old pool, so nothing is leaked and no list refers to it.
    Shutdown();
    sPool = new (std::nothrow) Unit[UNIT_POOL_CAPACITY];
    if (sPool == nullptr)
        return 0;
    for (uint32_t i = 0; i < UNIT_POOL_CAPACITY; ++i) {
        sPool[i].SetHandle(i, OBJECT_CLASS_UNIT);
        NoteUnitSide(&sPool[i]);
    }
    Reset();
    return 1;
}

void UnitManager::Shutdown()
{
    if (sPool == nullptr)
        return;
    // Units in use are destroyed one by one before the memory goes, which also takes them out of
    // the players' selections.
    Reset();
    delete[] sPool;
    sPool = nullptr;
    // Reset has just refilled the ring; without this GetFreeCount would report free slots in a
    // pool that is gone.
    sFreeCount = 0;
}

int32_t UnitManager::IsInitialised() { return sPool != nullptr ? 1 : 0; }

void UnitManager::Reset()
{
    if (sPool != nullptr) {
        // Each call takes the head off the list. DestroyUnit ignores a unit with a negative kind,
        // so a unit in use must have a valid one for this loop to end.
        while (sUsed.head != NONE)
            DestroyUnit(&sPool[sUsed.head]);
        for (uint32_t i = 0; i < UNIT_POOL_CAPACITY; ++i) {
            sPool[i].Release();
            sPool[i].Reset();
            sPool[i].m_Orders.Kill();
            sPool[i].SetHandle(i, OBJECT_CLASS_UNIT);
            NoteUnitSide(&sPool[i]);
        }
    }
    sUsed = IndexList();
    for (IndexList& l : sPlayers)
        l = IndexList();
    for (uint32_t i = 0; i < UNIT_POOL_CAPACITY; ++i) {
        sUsedLinks[i] = Links();
        sPlayerLinks[i] = Links();
    }
    // The ring is refilled as 0, 1, 2 and so on, whatever order the slots were freed in, so after
    // a reset units receive the same indices again.
    sFreeHead = sFreeCount = 0;
    if (sPool != nullptr)
        for (uint32_t i = 0; i < UNIT_POOL_CAPACITY; ++i)
            FreeAppend(static_cast<uint16_t>(i));
    ClearRecords();
    for (auto& table : sSpeed)
        for (float& v : table)
            v = 0.0f;
    ClearIconCaches();
    sLastAITick = 0;
    UnitModel::SetClock(0);
}

void UnitManager::SetObjectDetail(int32_t value) { sObjectDetail = value; }
int32_t UnitManager::GetObjectDetail() { return sObjectDetail; }

// --- Units --------------------------------------------------------------------------

Unit* UnitManager::CreateUnit(int32_t kind, int32_t owner, const Z_Matrix& transform, int32_t, int32_t slot)
{
    // A free order is required as well as a free slot, since Update removes a unit that has no
    // current order.
    if (sPool == nullptr || !ValidKind(kind) || !ValidPlayer(owner) || OrderManager::GetFreeCount() == 0 ||
        sFreeCount == 0)
        return nullptr;
    if (gDatLoader.FindRow(DAT_Units, kind) == nullptr)
        return nullptr;
    uint16_t index;
    if (slot != -1) {
        // The low 14 bits select one exact slot, so 0x4005 asks for index 5. Creation fails if
        // that slot is in use; -1 takes the front of the ring instead.
        index = static_cast<uint16_t>(slot & 0x3FFF);
        if (index >= UNIT_POOL_CAPACITY || !FreeTake(index))
            return nullptr;
    } else {
        index = FreeTakeFront();
    }
    Unit* u = &sPool[index];
    // Must come before the unit is filed, because its record is found from the owner, kind and job
    // set here.
    u->InitFromType(kind, owner, transform, 1);
    GameCoverage::Count(COVERAGE_UNIT_CREATED, kind);
    ListAppend(sUsed, sUsedLinks, index);
    FileUnit(u);
    ListAppend(sPlayers[owner], sPlayerLinks, index);
    // A horse made for a player is handed on to the neutral owner, after it has been entered in
    // the lists and its record.
    if (IsHorseKind(kind) && owner != UNIT_NEUTRAL_OWNER)
        u->ChangeType(kind, UNIT_NEUTRAL_OWNER);
    return u;
}

int32_t UnitManager::RestoreUnit(uint16_t handle, Z_File& file)
{
    // The unit returns to the slot named by its saved handle, which must be free. It is appended
    // to the lists in the order of loading; LoadListOrder puts the saved order back afterwards.
    const uint16_t index = static_cast<uint16_t>(HandleToIndex(handle));
    if (sPool == nullptr || index >= UNIT_POOL_CAPACITY || !FreeTake(index))
        return 0;
    Unit* u = &sPool[index];
    // In use under the saved handle, so that saved references resolve.
    u->m_ObjectWord = (static_cast<uint32_t>(handle) << 16) | OBJECT_CLASS_UNIT;
    if (!u->Load(file)) {
        // A failed load empties the unit and returns its index, now at the back of the ring.
        u->Release();
        u->Reset();
        u->m_Orders.Kill();
        u->SetHandle(index, OBJECT_CLASS_UNIT);
        FreeAppend(index);
        return 0;
    }
    ListAppend(sUsed, sUsedLinks, index);
    FileUnit(u);
    ListAppend(sPlayers[u->m_Owner], sPlayerLinks, index);
    return 1;
}

namespace {

constexpr uint32_t kRecordsPerPlayer = UNIT_KIND_COUNT + UNIT_JOB_COUNT;

// Numbers run through the kinds first and then the jobs: UNIT_KIND_COUNT itself is job 0. These
// numbers go into the save, so a change to the number of kinds shifts the meaning of the jobs in
// existing saves.
Record& RecordByNumber(int32_t player, uint32_t number)
{
    return number < static_cast<uint32_t>(UNIT_KIND_COUNT) ? sKindRecords[player][number]
                                                           : sJobRecords[player][number - UNIT_KIND_COUNT];
}

// The count always comes first, and for an empty list it is all that is written.
bool WriteIndexWords(Z_File& file, const uint16_t* words, uint32_t count)
{
    return file.Write(&count, 4, 1) && (count == 0 || file.Write(words, 2, count));
}

// A count of at most `limit` and that many pool indices; false on a short
// read or an index outside the pool.
bool ReadIndexWords(Z_File& file, uint16_t* words, uint32_t limit, uint32_t* count)
{
    // The count is tested before the indices are read, so a damaged file cannot write past the
    // caller's buffer.
    if (!file.Read(count, 4, 1) || *count > limit || (*count != 0 && !file.Read(words, 2, *count)))
        return false;
    for (uint32_t i = 0; i < *count; ++i)
        if (words[i] >= UNIT_POOL_CAPACITY)
            return false;
    return true;
}

}  // namespace

// Writes the free handles, the player lists, the records that are not empty and two times, in the
// order LoadListOrder reads them. The order of each list matters: the ring decides the next slots,
// and the player lists decide the order of the checksum.
int32_t UnitManager::SaveListOrder(Z_File& file)
{
    static uint16_t words[UNIT_POOL_CAPACITY];
    static uint32_t free[UNIT_POOL_CAPACITY];
    // Handles are written instead of indices, from the front of the ring, so each free slot keeps
    // its generation too.
    for (uint32_t k = 0; k < sFreeCount; ++k)
        free[k] = sPool[sFreeRing[(sFreeHead + k) % UNIT_POOL_CAPACITY]].GetHandle();
    if (!WriteIdRuns(file, free, sFreeCount))
        return 0;
    // The records are counted in this first pass because the number has to stand in the file
    // before the records themselves.
    uint32_t records = 0;
    for (int32_t p = 0; p < UNIT_PLAYER_COUNT; ++p) {
        uint32_t n = 0;
        for (uint16_t i = sPlayers[p].head; i != NONE; i = sPlayerLinks[i].next)
            words[n++] = i;
        if (!WriteIndexWords(file, words, n))
            return 0;
        for (uint32_t r = 0; r < kRecordsPerPlayer; ++r)
            records += RecordByNumber(p, r).count > 0 ? 1 : 0;
    }
    if (!file.Write(&records, 4, 1))
        return 0;
    for (int32_t p = 0; p < UNIT_PLAYER_COUNT; ++p)
        for (uint32_t r = 0; r < kRecordsPerPlayer; ++r) {
            const Record& record = RecordByNumber(p, r);
            if (record.count == 0)
                continue;
            uint32_t n = 0;
            for (const Unit* u = record.first; u != nullptr && n < UNIT_POOL_CAPACITY; u = u->m_pNextOfKind)
                words[n++] = IndexOf(u);
            const uint32_t head[3] = {static_cast<uint32_t>(p), r, record.cursor};
            if (!file.Write(head, 4, 3) || !WriteIndexWords(file, words, n))
                return 0;
        }
    const uint32_t times[2] = {sLastAITick, sStepTime};
    return file.Write(times, 4, 2) ? 1 : 0;
}

// To be called once the units have been restored, as the file is checked against the units in use
// and the number of free slots. A 0 can come after some lists have already been replaced.
int32_t UnitManager::LoadListOrder(Z_File& file)
{
    static uint16_t words[UNIT_POOL_CAPACITY];
    static uint8_t seen[UNIT_POOL_CAPACITY];
    if (sPool == nullptr)
        return 0;
    static uint32_t free[UNIT_POOL_CAPACITY];
    uint32_t count = 0;
    // Free slots: exactly the free ones, each once, with the handle (and so
    // the generation) it had.
    if (!ReadIdRuns(file, free, UNIT_POOL_CAPACITY, 0x10000, &count) || count != sFreeCount)
        return 0;
    std::memset(seen, 0, sizeof(seen));
    // This pass only checks and the next one writes, so a bad free list leaves the ring as it was.
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t i = HandleToIndex(static_cast<uint16_t>(free[k]));
        if (i >= UNIT_POOL_CAPACITY || seen[i] || sPool[i].IsInUse())
            return 0;
        seen[i] = 1;
    }
    for (uint32_t k = 0; k < count; ++k) {
        const uint16_t i = static_cast<uint16_t>(HandleToIndex(static_cast<uint16_t>(free[k])));
        sFreeRing[k] = i;
        // Rebuilds the word with the handle in the upper half and the slot marked free.
        sPool[i].m_ObjectWord = (free[k] << 16) | OBJECT_WORD_FREE | OBJECT_CLASS_UNIT;
    }
    sFreeHead = 0;
    // Player lists: every unit in use once, in its owner's list.
    std::memset(seen, 0, sizeof(seen));
    uint32_t listed = 0, counts[UNIT_PLAYER_COUNT];
    for (int32_t p = 0; p < UNIT_PLAYER_COUNT; ++p) {
        // The players' lists share one buffer, each with only the room the earlier ones left. With
        // 10 units in use and 4 in the first list, the second may hold at most 6.
        if (!ReadIndexWords(file, words + listed, sUsed.count - listed, &counts[p]))
            return 0;
        for (uint32_t k = listed; k < listed + counts[p]; ++k) {
            const uint16_t i = words[k];
            if (seen[i] || !sPool[i].IsInUse() || sPool[i].m_Owner != p)
                return 0;
            seen[i] = 1;
        }
        listed += counts[p];
    }
    // No unit was listed twice, so an equal total proves that every unit in use is in a list.
    if (listed != sUsed.count)
        return 0;
    listed = 0;
    for (int32_t p = 0; p < UNIT_PLAYER_COUNT; ++p) {
        // The old lists are emptied only now that all the new ones have passed. ListRemove and
        // ListAppend also advance the version, which makes GetPlayerUnit drop its remembered
        // position.
        while (sPlayers[p].head != NONE)
            ListRemove(sPlayers[p], sPlayerLinks, sPlayers[p].head);
        for (uint32_t k = 0; k < counts[p]; ++k)
            ListAppend(sPlayers[p], sPlayerLinks, words[listed + k]);
        listed += counts[p];
    }
    // Kind and job records as they stood: each record once, each unit in at
    // most one. The records are rebuilt from the file alone.
    uint32_t records = 0;
    if (!file.Read(&records, 4, 1) || records > UNIT_PLAYER_COUNT * kRecordsPerPlayer)
        return 0;
    static uint8_t recordSeen[UNIT_PLAYER_COUNT][kRecordsPerPlayer];
    std::memset(recordSeen, 0, sizeof(recordSeen));
    std::memset(seen, 0, sizeof(seen));
    ClearRecords();
    // Links left from filing during the restore would otherwise survive at the ends of the new
    // lists, which are joined below without setting a null next link.
    for (uint16_t i = sUsed.head; i != NONE; i = sUsedLinks[i].next)
        sPool[i].m_pNextOfKind = sPool[i].m_pPrevOfKind = nullptr;
    for (uint32_t n = 0; n < records; ++n) {
        uint32_t head[3];
        if (!file.Read(head, 4, 3) || head[0] >= static_cast<uint32_t>(UNIT_PLAYER_COUNT) ||
            head[1] >= kRecordsPerPlayer || recordSeen[head[0]][head[1]] ||
            !ReadIndexWords(file, words, sUsed.count, &count))
            return 0;
        recordSeen[head[0]][head[1]] = 1;
        Record& record = RecordByNumber(static_cast<int32_t>(head[0]), head[1]);
        for (uint32_t k = 0; k < count; ++k) {
            Unit* u = &sPool[words[k]];
            // The record in the file must be the one RecordOf gives for the unit, or a later
            // UnfileUnit would not find it.
            if (seen[words[k]] || !u->IsInUse() || RecordOf(u) != &record)
                return 0;
            seen[words[k]] = 1;
            u->m_pPrevOfKind = record.last;
            if (record.last != nullptr)
                record.last->m_pNextOfKind = u;
            else
                record.first = u;
            record.last = u;
        }
        record.count = count;
        record.cursor = head[2];
    }
    uint32_t times[2];
    if (!file.Read(times, 4, 2))
        return 0;
    sLastAITick = times[0];
    sStepTime = times[1];
    UnitModel::SetClock(sStepTime);
    return 1;
}

Unit* UnitManager::CreateUnit(int32_t kind, int32_t player, const Z_Vector& position, float facing)
{
    // Facing is a turn about the vertical axis.
    Z_Matrix transform(position, Z_Quaternion(Z_Vector(0.0f, 0.0f, 1.0f), facing));
    return CreateUnit(kind, player, transform, 0, -1);
}

// Removes the unit at once, without a death. KillUnit only starts one; the unit stays in the lists
// until Update finds it without an order.
void UnitManager::DestroyUnit(Unit* u)
{
    if (u == nullptr || sPool == nullptr || u->m_Kind < 0)
        return;
    u->m_Selected = u->m_Highlighted = 0;
    u->m_InBuilding = 0;
    u->m_pBuilding = nullptr;
    RemoveFromGame(u);
}

void UnitManager::KillUnit(Unit* u)
{
    if (u == nullptr || u->m_Kind < 0 || u->IsDead())
        return;
    u->Die();
}

void UnitManager::KillPlayerUnits(int32_t player)
{
    if (!ValidPlayer(player))
        return;
    // The next link is read after the kill, so Die has to leave the unit in its list.
    for (uint16_t i = sPlayers[player].head; i != NONE; i = sPlayerLinks[i].next)
        KillUnit(&sPool[i]);
}

void UnitManager::RemovePlayerUnits(int32_t player)
{
    if (!ValidPlayer(player) || sPool == nullptr)
        return;
    // Starts from the head each time, because destroying a unit clears the links a walk would
    // follow.
    while (sPlayers[player].head != NONE)
        DestroyUnit(&sPool[sPlayers[player].head]);
}

// The index is not checked against the pool size, and a free slot is returned like any other.
Unit* UnitManager::GetUnit(uint32_t index) { return sPool != nullptr ? &sPool[index] : nullptr; }

void UnitManager::MoveToOwnerList(Unit* u, int32_t owner)
{
    if (!ValidPlayer(owner))
        return;
    // Removal goes by the unit's m_Owner, so call this while that still names the old owner. The
    // field itself is not changed here. With an invalid new owner the unit stays where it is.
    RemoveFromOwnerList(u);
    ListAppend(sPlayers[owner], sPlayerLinks, IndexOf(u));
}

void UnitManager::RemoveFromOwnerList(Unit* u)
{
    const uint16_t i = IndexOf(u);
    if (!ValidPlayer(u->m_Owner))
        return;
    IndexList& list = sPlayers[u->m_Owner];
    // The head has no previous entry, so it is tested separately. A unit that is in no list
    // matches neither test, which makes a second removal harmless.
    if (sPlayerLinks[i].prev != NONE || list.head == i)
        ListRemove(list, sPlayerLinks, i);
}

// --- Per-turn update and sync ----------------------------------------------------------

void UnitManager::Update(uint32_t now)
{
    // Stored even without a pool, so GetStepTime stays current.
    sStepTime = now;
    if (sPool == nullptr)
        return;
    ForgetScanPresence();
    bool tick = false;
    // The computer players' tick needs more than 2000 to have passed: after 4000 it comes at 6001,
    // not at 6000. The unsigned difference stays right when the clock wraps.
    if (now - sLastAITick > 2000) {
        sLastAITick = now;
        TheComputerPlayers().BeginTick();
        tick = true;
    }
    // Cleared here and set again by each living unit below, so a player left with only dead units
    // ends the step unmarked.
    PlayerManager::ClearHasUnit();
    UnitModel::SetClock(now);
    // All models are brought to the new time before any unit is updated, so a unit that looks at
    // another's model does not depend on their order in the list.
    for (uint16_t i = sUsed.head; i != NONE; i = sUsedLinks[i].next)
        sPool[i].UpdateModel(now);
    for (uint16_t i = sUsed.head; i != NONE;) {
        Unit* u = &sPool[i];
        // Read in advance because RemoveFromGame clears this unit's links.
        const uint16_t next = sUsedLinks[i].next;
        u->Update(now);
        if (!u->IsDead()) {
            PlayerManager::MarkHasUnit(u->m_Owner);
            if (tick)
                TheComputerPlayers().ObserveUnit(u);
        }
        // Having no current order is what ends a unit's stay in the pool. The fog of war is told
        // first, while the owner can still be read.
        if (u->m_Orders.GetCurrent() == nullptr) {
            if (u->m_SightCached)
                FogOfWar::MarkUnitSightDirty(u->m_Owner);
            RemoveFromGame(u);
        }
        i = next;
    }
}

uint32_t UnitManager::GetStepTime() { return sStepTime; }

// Goes through the players in the game, their units in list order, and each unit's orders from the
// last to the first. The sum is chained, so machines agree only if their lists are in the same
// order. With dump set the records go to the log and the result is 0.
uint32_t UnitManager::ComputeSyncChecksum(int32_t dump)
{
    if (sPool == nullptr)
        return 0;
    // The chained checksum of every record from seed 0, summed in one go.
    SyncChecksumSums sums;
    OrderSyncImage orderImage;
    for (int32_t p = 0; p < UNIT_PLAYER_COUNT; ++p) {
        if (!PlayerManager::IsPlayerInGame(p))
            continue;
        for (uint16_t i = sPlayers[p].head; i != NONE; i = sPlayerLinks[i].next) {
            Unit& u = sPool[i];
            sSyncImage.Fill(u);
            if (dump)
                sSyncImage.WriteToLog();
            else
                sSyncImage.AddTo(sums);
            for (int32_t k = u.GetOrderCount() - 1; k >= 0; --k) {
                orderImage.Fill(*u.GetOrderAt(k));
                if (dump)
                    orderImage.WriteToLog();
                else
                    orderImage.AddTo(sums);
            }
        }
    }
    return dump ? 0 : sums.Result(0);
}

// --- Lists, records and queries ------------------------------------------------------------

uint32_t UnitManager::GetUnitCount() { return sUsed.count; }
uint32_t UnitManager::GetFreeCount() { return sFreeCount; }

// The cursor is the index of the last unit plus one, so 0 can mean the start and index 0 gives 1.
// Removing that unit between calls clears its links and ends the walk early.
Unit* UnitManager::NextUnit(uint32_t* cursor)
{
    uint16_t i = *cursor == 0 ? sUsed.head : sUsedLinks[*cursor - 1].next;
    if (i == NONE)
        return nullptr;
    *cursor = static_cast<uint32_t>(i) + 1;
    return &sPool[i];
}

Unit* UnitManager::FirstPlayerUnit(int32_t player, uint32_t* cursor)
{
    *cursor = 0;
    return NextPlayerUnit(player, cursor);
}

Unit* UnitManager::NextPlayerUnit(int32_t player, uint32_t* cursor)
{
    if (!ValidPlayer(player) || sPool == nullptr)
        return nullptr;
    const uint16_t i = *cursor == 0 ? sPlayers[player].head : sPlayerLinks[*cursor - 1].next;
    if (i == NONE)
        return nullptr;
    *cursor = static_cast<uint32_t>(i) + 1;
    return &sPool[i];
}

uint32_t UnitManager::GetPlayerUnitCount(int32_t player) { return ValidPlayer(player) ? sPlayers[player].count : 0; }

Unit* UnitManager::GetPlayerUnit(int32_t player, uint32_t n)
{
    if (!ValidPlayer(player) || sPool == nullptr)
        return nullptr;
    // A walk over i = 0, 1, 2, ... goes on from the previous answer.
    static int32_t lastPlayer = -1;
    static uint32_t lastN = 0;
    static uint16_t lastIndex = NONE;
    static uint32_t lastVersion = 0;
    uint16_t i = sPlayers[player].head;
    uint32_t k = 0;
    // The remembered position serves only a larger n for the same player and an unchanged list.
    // Asking for 5 after 4 then takes one step; anything else walks from the head.
    if (player == lastPlayer && lastIndex != NONE && n > lastN && lastVersion == sPlayerListVersion) {
        i = lastIndex;
        k = lastN;
    }
    for (; i != NONE; i = sPlayerLinks[i].next, ++k) {
        if (k == n) {
            lastPlayer = player;
            lastN = n;
            lastIndex = i;
            lastVersion = sPlayerListVersion;
            return &sPool[i];
        }
    }
    return nullptr;
}

// Appends the unit to the end of its record. A unit already there, or one without a record, is
// left alone, so filing twice does not count it twice.
void UnitManager::FileUnit(Unit* u)
{
    Record* r = RecordOf(u);
    if (r == nullptr || InRecord(*r, u))
        return;
    u->m_pPrevOfKind = r->last;
    u->m_pNextOfKind = nullptr;
    if (r->last != nullptr)
        r->last->m_pNextOfKind = u;
    else
        r->first = u;
    r->last = u;
    ++r->count;
}

void UnitManager::UnfileUnit(Unit* u)
{
    // The record is worked out afresh from the unit's fields, so they must still be those it was
    // filed under.
    Record* r = RecordOf(u);
    if (r == nullptr || !InRecord(*r, u))
        return;
    if (u->m_pPrevOfKind != nullptr)
        u->m_pPrevOfKind->m_pNextOfKind = u->m_pNextOfKind;
    else
        r->first = u->m_pNextOfKind;
    if (u->m_pNextOfKind != nullptr)
        u->m_pNextOfKind->m_pPrevOfKind = u->m_pPrevOfKind;
    else
        r->last = u->m_pPrevOfKind;
    u->m_pNextOfKind = u->m_pPrevOfKind = nullptr;
    --r->count;
}

int32_t UnitManager::IsInKindRecord(const Unit* u)
{
    return (!IsPeasantKind(u->m_Kind) && RecordOf(u) != nullptr && InRecord(*RecordOf(u), u)) ? 1 : 0;
}

int32_t UnitManager::IsInJobRecord(const Unit* u)
{
    return (IsPeasantKind(u->m_Kind) && RecordOf(u) != nullptr && InRecord(*RecordOf(u), u)) ? 1 : 0;
}

Unit* UnitManager::GetUnitOfKind(int32_t player, int32_t kind)
{
    if (!ValidPlayer(player) || !ValidKind(kind))
        return nullptr;
    // Any of the peasant kinds asks for peasants as a whole, across the job records, and not for
    // that one kind.
    if (IsQueryPeasantKind(kind)) {
        for (const Record& r : sJobRecords[player])
            if (r.first != nullptr)
                return r.first;
        return nullptr;
    }
    return sKindRecords[player][kind].first;
}

int32_t UnitManager::HasUnitOfKind(int32_t player, int32_t kind) { return CountUnitsOfKind(player, kind) > 0 ? 1 : 0; }

uint32_t UnitManager::CountUnitsOfKind(int32_t player, int32_t kind)
{
    if (!ValidPlayer(player) || !ValidKind(kind))
        return 0;
    if (IsQueryPeasantKind(kind)) {
        uint32_t n = 0;
        for (const Record& r : sJobRecords[player])
            n += r.count;
        return n;
    }
    return sKindRecords[player][kind].count;
}

Unit* UnitManager::GetNthUnitOfKind(int32_t player, int32_t kind, uint32_t n)
{
    if (!ValidPlayer(player) || !ValidKind(kind))
        return nullptr;
    if (IsQueryPeasantKind(kind)) {
        // The job records are counted through as one list. With 3 peasants in the first and 2 in
        // the second, n = 4 leaves 1 after the first and gives the second unit of the next.
        for (const Record& r : sJobRecords[player]) {
            if (n < r.count)
                return NthOf(r, n);
            n -= r.count;
        }
        return nullptr;
    }
    const Record& r = sKindRecords[player][kind];
    return n < r.count ? NthOf(r, n) : nullptr;
}

// Returns the first ready unit in the record, so repeated calls can give the same one;
// NextReadyUnitOfKind moves on from its last answer. For peasants both look only at job 0.
Unit* UnitManager::FindReadyUnitOfKind(int32_t player, int32_t kind)
{
    if (!ValidPlayer(player) || !ValidKind(kind))
        return nullptr;
    const bool peasant = IsQueryPeasantKind(kind);
    const Record& r = peasant ? sJobRecords[player][0] : sKindRecords[player][kind];
    for (Unit* u = r.first; u != nullptr; u = u->m_pNextOfKind)
        if (IsReady(u, peasant, true))
            return u;
    return nullptr;
}

Unit* UnitManager::NextReadyUnitOfKind(int32_t player, int32_t kind)
{
    if (!ValidPlayer(player) || !ValidKind(kind))
        return nullptr;
    const bool peasant = IsQueryPeasantKind(kind);
    return NextReady(peasant ? sJobRecords[player][0] : sKindRecords[player][kind], peasant);
}

Unit* UnitManager::FindIdlePeasant(int32_t player) { return FindReadyUnitOfKind(player, 5); }
Unit* UnitManager::NextIdlePeasant(int32_t player) { return NextReadyUnitOfKind(player, 5); }

uint32_t UnitManager::GetJobCount(int32_t player, int32_t job)
{
    return ValidPlayer(player) && job >= 0 && job < UNIT_JOB_COUNT ? sJobRecords[player][job].count : 0;
}

Unit* UnitManager::GetFirstOfJob(int32_t player, int32_t job)
{
    return ValidPlayer(player) && job >= 0 && job < UNIT_JOB_COUNT ? sJobRecords[player][job].first : nullptr;
}

uint32_t UnitManager::CountDeadUnits(int32_t player)
{
    uint32_t n = 0;
    if (!ValidPlayer(player))
        return 0;
    for (uint16_t i = sPlayers[player].head; i != NONE; i = sPlayerLinks[i].next)
        n += sPool[i].IsDead() ? 1u : 0u;
    return n;
}

int32_t UnitManager::GetPopulation(int32_t player)
{
    if (!ValidPlayer(player))
        return 0;
    // Units in the list, docked units and one for each building in training are added, then
    // warhorses and herd horses taken off: 20 units, 3 docked, 2 in training and 4 warhorses make
    // 21. Dead units count until Update removes them.
    int32_t n = static_cast<int32_t>(sPlayers[player].count) + static_cast<int32_t>(DockingManager::GetDockedCount(player));
    const uint32_t buildings = BuildingManager::GetPlayerBuildingCount(player);
    for (uint32_t i = 0; i < buildings; ++i) {
        const Building* b = BuildingManager::GetPlayerBuilding(player, i);
        if (b != nullptr && b->IsTraining())
            ++n;
    }
    return n - static_cast<int32_t>(CountUnitsOfKind(player, KIND_WARHORSE)) -
           static_cast<int32_t>(CountUnitsOfKind(player, KIND_HERD_HORSE));
}

void UnitManager::NotifyTechniqueLearned(int32_t player, int32_t)
{
    if (!ValidPlayer(player) || sPool == nullptr)
        return;
    for (uint16_t i = sPlayers[player].head; i != NONE; i = sPlayerLinks[i].next)
        if (!sPool[i].IsDead())
            sPool[i].LearnTechniques(player);
}

// A missing row or an invalid mount kind falls back to the warhorse, so the result can always be
// used as a kind.
int32_t UnitManager::GetHorseKindOf(int32_t unitType)
{
    const void* row = gDatLoader.FindRow(DAT_Units, unitType);
    if (row == nullptr)
        return KIND_WARHORSE;
    const int32_t kind = static_cast<const DatUnitsRow*>(row)->mountKind;
    return ValidKind(kind) ? kind : KIND_WARHORSE;
}

int32_t UnitManager::FindFreeSpot(const Z_Vector& near, float radius, uint32_t limit, Z_Vector* out)
{
    // Candidates ring by ring around the point, one world unit apart; a spot
    // is free on the map and at least one unit away from every living unit.
    uint32_t tries = 0;
    // The radius is cut to whole rings: 2.7 searches rings 0, 1 and 2.
    const int32_t rings = static_cast<int32_t>(radius);
    const Terrain* t = gLevel.GetTerrain();
    for (int32_t r = 0; r <= rings; ++r) {
        for (int32_t dy = -r; dy <= r; ++dy) {
            for (int32_t dx = -r; dx <= r; ++dx) {
                // Skips the inside of the square, which smaller rings have already covered. Ring 1
                // leaves 8 candidates and ring 2 leaves 16.
                if (dx != -r && dx != r && dy != -r && dy != r)
                    continue;
                // Spots off the map count towards the limit too. On failure out is left unchanged.
                if (tries++ >= limit)
                    return 0;
                const float x = near.x + static_cast<float>(dx), y = near.y + static_cast<float>(dy);
                if (t != nullptr && (x < 0.0f || y < 0.0f || x > static_cast<float>(t->GetWorldWidth()) ||
                                     y > static_cast<float>(t->GetWorldHeight())))
                    continue;
                bool free = true;
                for (uint16_t i = sUsed.head; free && i != NONE; i = sUsedLinks[i].next) {
                    const Unit& u = sPool[i];
                    // Only the distance on the ground counts, compared as a square to save a root.
                    // The dead and units without an order do not block a spot.
                    const float ex = u.m_Position.x - x, ey = u.m_Position.y - y;
                    free = u.m_Orders.GetCurrent() == nullptr || const_cast<Unit&>(u).IsDead() ||
                           ex * ex + ey * ey >= 1.0f;
                }
                if (free) {
                    out->Set(x, y, near.z);
                    return 1;
                }
            }
        }
    }
    return 0;
}

// --- Speed tables ----------------------------------------------------------------------------

void UnitManager::MeasureKind(Unit* u)
{
    if (!ValidKind(u->m_Kind))
        return;
    float values[6] = {};
    // Each measurement overwrites the whole column of the unit's kind, so the latest measured unit
    // stands for all of that kind.
    UnitModel::Measure(u->GetModel(), values);
    for (int32_t i = 0; i < 6; ++i)
        sSpeed[i][u->m_Kind] = values[i];
}

float UnitManager::GetAnim0Rate(int32_t kind) { return ValidKind(kind) ? sSpeed[1][kind] : 0.0f; }
float UnitManager::GetAnim2Rate(int32_t kind) { return ValidKind(kind) ? sSpeed[2][kind] : 0.0f; }
float UnitManager::GetKindRunSpeed(int32_t kind) { return ValidKind(kind) ? sSpeed[3][kind] : 0.0f; }

float UnitManager::GetRunSpeed(const Unit* u)
{
    if (!ValidKind(u->m_Kind))
        return 0.0f;
    // Without stamina a unit runs at the value GetWalkSpeed returns.
    return u->m_Stamina > 0 ? sSpeed[3][u->m_Kind] : sSpeed[4][u->m_Kind];
}

float UnitManager::GetWalkSpeed(const Unit* u) { return ValidKind(u->m_Kind) ? sSpeed[4][u->m_Kind] : 0.0f; }

// --- Mission-script services -------------------------------------------------------------------

void UnitManager::ClearSpawnFades()
{
    for (uint16_t i = sUsed.head; i != NONE; i = sUsedLinks[i].next)
        sPool[i].m_SpawnFadeStart = 0;
}

void UnitManager::CeaseFire()
{
    for (uint16_t i = sUsed.head; i != NONE; i = sUsedLinks[i].next) {
        Unit& u = sPool[i];
        if (u.IsDead())
            continue;
        // An attack order is enough to clear all of the unit's orders; units without one keep
        // theirs.
        if (u.HasOrder(ORDER_ATTACK)) {
            u.EndEngagement();
            u.m_OrderFlag = 0;
            u.ClearOrders();
        }
    }
}

void UnitManager::ClearAllOrders()
{
    for (uint16_t i = sUsed.head; i != NONE; i = sUsedLinks[i].next)
        if (!sPool[i].IsDead())
            sPool[i].ClearOrders();
}

namespace {

// The options' object detail reaches the units.
const bool sUnitDetailTarget =
    RegisterDetailTarget(DETAIL_OBJECTS, 0, [](int32_t value) { UnitManager::SetObjectDetail(value); });

}  // namespace
