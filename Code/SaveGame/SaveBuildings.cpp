// Saved-game sections of the building manager and its buildings, the crypt
// manager and the keep manager.
#include "SaveGame/SaveRestChecks.h"
#include "SaveGame/SaveRestSections.h"

#include <bit>

#include "UnitsAndBuildings/BuildingData.h"
#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "Game/GameFeedback.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/Unit.h"
#include "World/FogOfWar.h"

namespace {

// Gives the handle word for a unit reference, or -1 when the pointer is null or the unit is dead,
// so a reference to a dead unit loads as none.
int32_t UnitWord(Unit* u)
{
    return u != nullptr && !u->IsDead() ? static_cast<int32_t>(u->GetHandle()) : -1;
}

// A unit word of form 2 (-1 none) resolved against the pool, stale
// generations allowed.
Unit* UnitOf(int32_t word)
{
    // Both spellings of none are tested before the word is narrowed: cast to 16 bits, -1 becomes
    // 0xFFFF and would be looked up as a handle.
    if (word == -1 || word == 0xFFFF)
        return nullptr;
    return GetObjectByHandle(static_cast<uint16_t>(word), 1);
}

// Building counterpart of UnitOf, with the same two words for none. It searches the live pool, so
// the buildings must already have been created and given their saved handles.
Building* BuildingOf(int32_t word)
{
    if (word == -1 || word == 0xFFFF)
        return nullptr;
    return GetBuildingFromHandle(static_cast<uint16_t>(word), 1);
}

// Writes one entry as eleven words. ReadEntry and EntryOf address them by position (0 unit, 1
// kind, 2 handle, up to 10 group2), so a change of order here has to be made in all three.
void WriteEntry(SaveGameWriter& out, const BuildingOccupant& e)
{
    // Differs from UnitWord: a dead unit still writes its handle, and only a null pointer gives
    // -1.
    const int32_t handle = e.unit != nullptr ? static_cast<int32_t>(e.unit->GetHandle()) : -1;
    for (int32_t v : {handle, e.kind, static_cast<int32_t>(e.handle), e.progress, e.hitPoints, e.stamina, e.reservation,
                      e.warParty, static_cast<int32_t>(e.mountHandle), e.group, e.group2})
        out.I32(v);
}

// Reads the eleven words that WriteEntry wrote. Nothing is resolved to a pointer here; EntryOf
// does that when the section is applied.
void ReadEntry(SaveGameReader& in, SavedTrainingEntry& e)
{
    // Words 0, 2 and 8 (the holder, the trained unit and the mount) are unit handles and are
    // checked against the unit pool. The other eight are taken as they come.
    for (int32_t i = 0; i < 11; ++i)
        e.words[i] = i == 0 || i == 2 || i == 8
                         ? SaveChecks::Handle(in, UNIT_POOL_CAPACITY, "buildings: bad unit handle")
                         : in.I32();
}

// Turns saved words back into a live entry. Only word 0 becomes a pointer, through UnitOf, so the
// units must be in their pool by then; words 2 and 8 stay plain handles.
BuildingOccupant EntryOf(const SavedTrainingEntry& e)
{
    BuildingOccupant o;
    o.kind = e.words[1];
    o.handle = static_cast<uint32_t>(e.words[2]);
    // The unit that holds the place (word 0) is not always the one the
    // entry trains (word 2): a unit on its way to a building reserves it.
    o.unit = UnitOf(e.words[0]);
    o.progress = e.words[3];
    o.hitPoints = e.words[4];
    o.stamina = e.words[5];
    o.reservation = e.words[6];
    o.warParty = e.words[7];
    o.mountHandle = static_cast<uint32_t>(e.words[8]);
    o.group = e.words[9];
    o.group2 = e.words[10];
    return o;
}

// Writes one building record in the order ReadBuilding expects. There are no field tags, so each
// added, removed or moved word needs a new version number and a matching branch in the reader.
void WriteBuilding(SaveGameWriter& out, const Building& b)
{
    out.I32(BUILDING_SAVE_VERSION);
    SaveChecks::WriteObjectBase(out, b);
    out.Marker();
    // The main block.
    out.I32(b.m_Kind);
    // Kind, just above, and owner, below, repeat words from the header that WriteBuildingsSection
    // puts before the record. The reader compares both pairs and fails if they differ.
    out.I32(b.m_State);
    out.U32(b.m_StateTime);
    out.I32(b.m_Owner);
    out.I32(b.m_BuildProgress);
    out.I32(b.m_HitPoints);
    out.I32(b.m_TowerPower);
    out.F32(b.m_FireLevel);
    // These fifteen values land in the reader's w[1] to w[5] and w[7] to w[16]. The break falls
    // after m_Group2, where records older than version 103 hold two spark words. Floats such as
    // m_DamageLevel travel as their bit pattern, so they come back exactly.
    for (int32_t v : {b.m_Burning, std::bit_cast<int32_t>(b.m_DamageLevel), b.m_CreatureCount, b.m_Group, b.m_Group2,
                      b.m_QueueRunning, b.m_Highlighted, b.m_Selected, b.m_RallySet, b.m_RallyFlagsA, b.m_RallyFlagsB,
                      b.m_WorkEffects, b.m_DockEffects, static_cast<int32_t>(b.m_LightningTime),
                      static_cast<int32_t>(b.m_LightningInterval)})
        out.I32(v);
    out.U32(b.m_Region);
    // Becomes w[17] in the reader, again as the raw bits of the float.
    out.I32(std::bit_cast<int32_t>(b.m_Rotation));
    for (const BuildingStableSlot& s : b.m_StableSlots) {
        out.I32(s.taken);
        out.I32(s.bone);
        out.I32(s.variant);
        out.U32(s.start);
        out.I32(s.direction);
        out.U32(s.duration);
        out.F32(s.shown);
    }
    // These five become w[18] to w[22] in the reader.
    for (int32_t v : {b.m_TeleportReserved, b.m_ProducesPeasants, b.m_HutFlag, b.m_LastAttacker, b.m_Placed})
        out.I32(v);
    // The rally point has no height of its own: the third component is written as 0, and
    // ApplyBuilding takes back only x and y.
    out.Vec3(Z_Vector(b.m_RallyX, b.m_RallyY, 0.0f));
    // None is written as 0xFFFF here, not as -1 like the unit words elsewhere. A dead garrison
    // counts as none.
    out.I32(b.m_pGarrison != nullptr && !b.m_pGarrison->IsDead() ? b.m_pGarrison->GetHandle() : 0xFFFF);
    out.I32(b.m_Invincible);
    out.Marker();
    // The count goes first and only the entries in use follow, so the length of the record varies
    // with the queue.
    out.U32(b.m_QueueCount);
    for (uint32_t i = 0; i < b.m_QueueCount; ++i)
        WriteEntry(out, b.m_Queue[i]);
    out.Marker();
    // The two ones are the reader's hasCurrent and hasTrainee flags. This writer stores both
    // blocks in every record, an empty occupant included: first the eleven occupant words, then
    // the upgrade id and its progress.
    out.I32(1);
    out.I32(1);
    WriteEntry(out, b.m_Occupant);
    out.I32(b.m_UpgradeId);
    out.I32(b.m_UpgradeProgress);
    out.I32(b.m_Animation);
    out.U32(b.m_AnimationTime);
}

// Parses one record into plain data and touches no live object, so a bad file can be refused
// before the world changes. The caller must have filled b.kind and b.owner from the header first,
// since the record is compared with them.
bool ReadBuilding(SaveGameReader& in, SavedBuilding& b)
{
    b.version = in.Version({101, 102, 103}, "Building load failed: bad version number");
    SaveChecks::ReadObjectBase(in, b.base);
    in.Marker();
    // The in.Ok() test keeps a value that already failed its range check from being reported as a
    // mismatch as well.
    if (SaveChecks::Range(in, 0, BUILDING_KIND_COUNT - 1, "buildings: bad kind") != b.kind && in.Ok())
        in.Fail("buildings: kind differs");
    b.state = SaveChecks::Range(in, BUILDING_STATE_UNUSED, BUILDING_STATE_DESTROYED, "buildings: bad state");
    b.stateTime = in.U32();
    if (SaveChecks::Range(in, 0, PLAYER_COUNT - 1, "buildings: bad owner") != b.owner && in.Ok())
        in.Fail("buildings: owner differs");
    b.buildProgress = in.I32();
    b.hitPoints = in.I32();
    b.towerPower = in.I32();
    b.fireLevel = in.F32();
    for (int32_t i = 1; i <= 5; ++i)
        b.w[i] = in.I32();
    // Records before version 103 hold the spark words at this point. Later ones leave them to the
    // extension, which also overwrites what is read here. Index 6 of w is skipped and stays
    // unused.
    if (b.version < 103) {
        b.sparkTime = in.U32();
        b.sparkInterval = in.U32();
    }
    for (int32_t i = 7; i <= 16; ++i)
        b.w[i] = in.I32();
    b.region = in.U32();
    b.w[17] = in.I32();
    for (BuildingStableSlot& s : b.stables) {
        s.taken = in.I32();
        s.bone = in.I32();
        s.variant = in.I32();
        s.start = in.U32();
        s.direction = in.I32();
        s.duration = in.U32();
        s.shown = in.F32();
    }
    for (int32_t i = 18; i <= 22; ++i)
        b.w[i] = in.I32();
    in.Vec3(b.rally);
    b.garrison = SaveChecks::Handle(in, UNIT_POOL_CAPACITY, "buildings: bad garrison handle");
    b.invincible = SaveChecks::Range(in, 0, 1, "buildings: bad flag");
    in.Marker();
    // An entry takes 44 bytes, eleven words of four bytes. The limit matters later too:
    // ApplyBuilding copies the queue into m_Queue without a bounds check of its own.
    const uint32_t q = in.Count(Building::kQueueCapacity, 44);
    b.queue.resize(q);
    for (SavedTrainingEntry& e : b.queue)
        ReadEntry(in, e);
    in.Marker();
    // Either block may be absent from a file. ApplyBuilding then leaves the matching fields as
    // creation set them.
    b.hasCurrent = SaveChecks::Range(in, 0, 1, "buildings: bad flag");
    b.hasTrainee = SaveChecks::Range(in, 0, 1, "buildings: bad flag");
    if (b.hasCurrent)
        ReadEntry(in, b.current);
    if (b.hasTrainee) {
        b.trainee[0] = in.I32();
        b.trainee[1] = in.I32();
    }
    // Whether animation words follow is not stored but derived from the version: 101 has none, 102
    // and 103 have two.
    b.hasAnimation = b.version >= 102 ? 1 : 0;
    if (b.hasAnimation) {
        b.animation = in.I32();
        b.animationTime = in.U32();
    }
    return in.Ok();
}

// Loads a saved record into a building that CreateBuilding has just made. Calls with side effects
// come first and the plain fields after them, so the saved values have the last word.
void ApplyBuilding(Building& b, const SavedBuilding& s)
{
    // Creation was given only the slot index, the low 14 bits. The full saved handle is put back
    // before anything else, because other parts of the save refer to the building by it.
    SaveChecks::RestoreHandle(b, s.handle);
    // Must stay ahead of the field copies: whatever SetState changes among them, such as
    // m_StateTime, is replaced by the saved value below. A negative state is not applied.
    if (b.m_State != s.state && s.state >= 0)
        b.SetState(s.state);
    b.SetRotation(s.base.orientation);
    b.SetPosition(s.base.position);
    SaveChecks::ApplyObjectBase(b, s.base);
    b.m_StateTime = s.stateTime;
    b.m_BuildProgress = s.buildProgress;
    b.m_HitPoints = s.hitPoints;
    b.m_TowerPower = s.towerPower;
    b.m_FireLevel = s.fireLevel;
    b.m_Burning = s.w[1];
    // Undoes the bit cast of WriteBuilding. A normal conversion would turn the bit pattern into a
    // huge number.
    b.m_DamageLevel = std::bit_cast<float>(s.w[2]);
    b.m_CreatureCount = s.w[3];
    b.m_Group = s.w[4];
    b.m_Group2 = s.w[5];
    // Filled from the main block for records before version 103, or from the extension when the
    // file has one.
    b.m_LastSparkTime = s.sparkTime;
    b.m_SparkInterval = s.sparkInterval;
    b.m_QueueRunning = s.w[7];
    b.m_Highlighted = s.w[8];
    b.m_Selected = s.w[9];
    b.m_RallySet = s.w[10];
    b.m_RallyFlagsA = s.w[11];
    b.m_RallyFlagsB = s.w[12];
    b.m_WorkEffects = s.w[13];
    b.m_DockEffects = s.w[14];
    b.m_LightningTime = static_cast<uint32_t>(s.w[15]);
    b.m_LightningInterval = static_cast<uint32_t>(s.w[16]);
    // 0xFFFF stands for no saved region; the building then keeps the region it already has.
    if (s.region != 0xFFFF)
        b.m_Region = s.region;
    b.m_Rotation = std::bit_cast<float>(s.w[17]);
    for (int32_t i = 0; i < BUILDING_STABLE_SLOTS; ++i)
        b.m_StableSlots[i] = s.stables[i];
    b.m_TeleportReserved = s.w[18];
    b.m_ProducesPeasants = s.w[19];
    b.m_HutFlag = s.w[20];
    b.m_LastAttacker = s.w[21];
    b.m_Placed = s.w[22];
    b.m_RallyX = s.rally.x;
    b.m_RallyY = s.rally.y;
    b.m_pGarrison = s.garrison == 0xFFFF ? nullptr : UnitOf(s.garrison);
    b.m_Invincible = s.invincible;
    // Fits m_Queue because ReadBuilding limited the count to kQueueCapacity.
    b.m_QueueCount = static_cast<uint32_t>(s.queue.size());
    for (uint32_t i = 0; i < b.m_QueueCount; ++i)
        b.m_Queue[i] = EntryOf(s.queue[i]);
    if (s.hasCurrent)
        b.m_Occupant = EntryOf(s.current);
    if (s.hasTrainee) {
        b.m_UpgradeId = s.trainee[0];
        b.m_UpgradeProgress = s.trainee[1];
    }
    if (s.hasAnimation) {
        b.m_Animation = s.animation;
        b.m_AnimationTime = s.animationTime;
    }
    // The tower words, and the slot occupants after them, are read only by ReadBuildingsExtension.
    // Without it they keep the defaults of SavedBuilding.
    for (int32_t i = 0; i < 9; ++i)
        b.m_TowerAttack[i] = s.towerAttack[i];
    for (int32_t i = 0; i < BUILDING_SLOT_COUNT; ++i)
        b.m_SlotOccupant[i] = UnitOf(s.slotOccupants[i]);
    // Left until the state and the other fields are restored, so that both IsComplete and GetRange
    // see the loaded building and not the newly created one.
    if (b.IsComplete())
        b.SetSightRadius(static_cast<float>(b.GetRange()));
    // Comes last, when position and sight radius are final.
    FogOfWar::MarkBuildingSightDirty(b.m_Owner);
}

}  // namespace

// --- Buildings -----------------------------------------------------------------------------

void WriteBuildingsSection(SaveGameWriter& out)
{
    out.I32(SAVE_BUILDING_MANAGER_VERSION);
    out.Marker();
    out.U32(BuildingManager::GetBurningCursor());
    // One flag for each pair of player and kind, all kinds of player 0 first. A missing record
    // writes 0, which keeps the table at the fixed size the reader expects.
    for (int32_t p = 0; p < PLAYER_COUNT; ++p)
        for (int32_t k = 0; k < BUILDING_KIND_COUNT; ++k) {
            const BuildingKindRecord* r = BuildingManager::GetKindRecord(p, k);
            out.U32(r != nullptr ? r->hutFlag : 0u);
        }
    out.Marker();
    const uint32_t n = BuildingManager::GetBuildingCount();
    out.U32(n);
    // The records follow the active order. WriteBuildingsExtension walks the same order and writes
    // no handles, so no building may be added or removed between the two calls.
    for (uint32_t i = 0; i < n; ++i) {
        const Building& b = *BuildingManager::GetActive(i);
        // Four header words come before each record. They hold what CreateBuilding needs: kind,
        // owner, handle and whether the building is complete.
        out.I32(b.m_Kind);
        out.I32(b.m_Owner);
        out.I32(b.GetHandle());
        out.I32(b.m_State == BUILDING_STATE_COMPLETE ? 1 : 0);
        WriteBuilding(out, b);
    }
    out.Marker();
    out.U32(SAVE_PLAYERS);
    for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
        const uint32_t count = BuildingManager::GetPlayerBuildingCount(p);
        out.U32(count);
        for (uint32_t i = 0; i < count; ++i)
            out.I32(BuildingManager::GetPlayerBuilding(p, i)->GetHandle());
    }
}

// Reads the section into plain data for ApplyBuildingsSection. It has to run before
// ReadBuildingsExtension, which relies on the list of buildings filled here.
bool ReadBuildingsSection(SaveGameReader& in, BuildingsSection& out)
{
    in.Version({SAVE_BUILDING_MANAGER_VERSION}, "BuildingManager load failed: bad version number");
    in.Marker();
    out.burningCursor = in.U32();
    for (auto& row : out.hutFlags)
        for (uint32_t& v : row)
            v = in.U32();
    in.Marker();
    // The second argument is the least a building can take: 16 bytes for the four header words, 4
    // for the version, then the object base.
    const uint32_t n = in.Count(BUILDING_POOL_CAPACITY, 16 + 4 + SaveChecks::kObjectBaseBytes);
    // The reader is asked about the memory before the resize, so a refused count allocates
    // nothing. The product is computed in 64 bits so that it cannot wrap.
    if (!in.Charge(static_cast<uint64_t>(n) * sizeof(SavedBuilding)))
        return false;
    out.buildings.resize(n);
    bool taken[BUILDING_POOL_CAPACITY] = {};
    for (SavedBuilding& b : out.buildings) {
        b.kind = SaveChecks::Range(in, 0, BUILDING_KIND_COUNT - 1, "buildings: bad kind");
        b.owner = SaveChecks::Range(in, 0, PLAYER_COUNT - 1, "buildings: bad owner");
        b.handle = SaveChecks::Range(in, 0, 0xFFFF, "buildings: bad handle");
        b.complete = SaveChecks::Range(in, 0, 1, "buildings: bad flag");
        // Stops before the header values are used, since the handle is about to index an array and
        // the kind to look up a row.
        if (!in.Ok())
            return false;
        // Uniqueness is judged by pool slot, not by the whole handle: 0x0005 and 0x4005 differ,
        // but both mask to slot 5, and two buildings cannot share a slot.
        const uint32_t index = static_cast<uint32_t>(b.handle) & 0x3FFFu;
        if (index >= BUILDING_POOL_CAPACITY || taken[index])
            return in.Fail("buildings: handle out of range or used twice");
        taken[index] = true;
        if (BuildingData::FindRow(b.kind) == nullptr)
            return in.Fail("buildings: kind without a row");
        if (!ReadBuilding(in, b))
            return false;
    }
    in.Marker();
    SaveChecks::Exact(in, SAVE_PLAYERS, "buildings: bad player count");
    for (std::vector<int32_t>& list : out.playerLists) {
        const uint32_t count = in.Count(BUILDING_POOL_CAPACITY, 4);
        list.resize(count);
        for (int32_t& h : list)
            h = SaveChecks::Handle(in, BUILDING_POOL_CAPACITY, "buildings: bad handle");
    }
    // Stays 0 unless the extension is read in full. ApplyBuildingsSection then works without the
    // saved kind lists and free list.
    out.exact = 0;
    return in.Ok();
}

// The words the records do not carry: the order of the free slots and of
// the complete buildings of each kind, the tower and slot words.
void WriteBuildingsExtension(SaveGameWriter& out)
{
    std::vector<uint32_t> free;
    BuildingManager::GetFreeList(free);
    out.U32(static_cast<uint32_t>(free.size()));
    for (uint32_t v : free)
        out.U32(v);
    for (int32_t p = 0; p < PLAYER_COUNT; ++p)
        for (int32_t k = 0; k < BUILDING_KIND_COUNT; ++k) {
            const BuildingKindRecord* r = BuildingManager::GetKindRecord(p, k);
            // The count goes out before the chain is walked, so it must equal the number of
            // buildings linked from head; otherwise the words that follow would be read out of
            // step.
            out.U32(r != nullptr ? r->count : 0u);
            for (Building* b = r != nullptr ? r->head : nullptr; b != nullptr; b = b->GetNextOfKind())
                out.I32(b->GetHandle());
        }
    const uint32_t n = BuildingManager::GetBuildingCount();
    for (uint32_t i = 0; i < n; ++i) {
        const Building& b = *BuildingManager::GetActive(i);
        for (int32_t v : b.m_TowerAttack)
            out.I32(v);
        for (Unit* u : b.m_SlotOccupant)
            out.I32(UnitWord(u));
        out.U32(b.m_LastSparkTime);
        out.U32(b.m_SparkInterval);
    }
    // The kind switches the scripts set: disabled kinds, kinds that may not
    // train, the computer players' building limits.
    out.U32(BUILDING_KIND_COUNT);
    for (int32_t k = 0; k < BUILDING_KIND_COUNT; ++k) {
        out.I32(BuildingManager::IsKindDisabled(k));
        out.I32(BuildingManager::CanKindTrain(k));
    }
    out.U32(PLAYER_COUNT);
    for (int32_t p = 0; p < PLAYER_COUNT; ++p)
        for (int32_t k = 0; k < BUILDING_KIND_COUNT; ++k)
            out.I32(BuildingManager::GetAIBuildingLimit(p, k));
}

// Needs the result of ReadBuildingsSection in the same object, because the words for each building
// are matched to it by position: the third group belongs to out.buildings[2].
bool ReadBuildingsExtension(SaveGameReader& in, BuildingsSection& out)
{
    const uint32_t free = in.Count(BUILDING_POOL_CAPACITY, 4);
    out.freeList.resize(free);
    // Free slots are stored as plain pool indices, not handles, so each only has to lie below the
    // pool capacity.
    for (uint32_t& v : out.freeList)
        if ((v = in.U32()) >= BUILDING_POOL_CAPACITY)
            return in.Fail("buildings: bad free slot");
    // One flat array stands for the table: the list for player p and kind k is at p *
    // BUILDING_KIND_COUNT + k, the index ApplyBuildingsSection uses.
    out.kindLists.assign(static_cast<size_t>(PLAYER_COUNT) * BUILDING_KIND_COUNT, {});
    for (std::vector<int32_t>& list : out.kindLists) {
        list.resize(in.Count(BUILDING_POOL_CAPACITY, 4));
        for (int32_t& h : list)
            h = SaveChecks::Handle(in, BUILDING_POOL_CAPACITY, "buildings: bad handle");
    }
    for (SavedBuilding& b : out.buildings) {
        for (int32_t& v : b.towerAttack)
            v = in.I32();
        for (int32_t& v : b.slotOccupants)
            v = SaveChecks::Handle(in, UNIT_POOL_CAPACITY, "buildings: bad unit handle");
        b.sparkTime = in.U32();
        b.sparkInterval = in.U32();
    }
    // The kind switches, in files that carry them.
    out.hasSwitches = 0;
    // An extension that ends here is still valid. hasSwitches then stays 0 and applying the
    // section leaves the manager's current switches alone.
    if (in.Ok() && !in.AtEnd()) {
        if (in.U32() != static_cast<uint32_t>(BUILDING_KIND_COUNT) && in.Ok())
            return in.Fail("buildings: bad kind count");
        for (int32_t k = 0; k < BUILDING_KIND_COUNT; ++k) {
            out.kindDisabled[k] = SaveChecks::Range(in, 0, 1, "buildings: bad kind switch");
            out.kindCanTrain[k] = SaveChecks::Range(in, 0, 1, "buildings: bad kind switch");
        }
        if (in.U32() != static_cast<uint32_t>(PLAYER_COUNT) && in.Ok())
            return in.Fail("buildings: bad player count");
        for (int32_t p = 0; p < PLAYER_COUNT; ++p)
            for (int32_t k = 0; k < BUILDING_KIND_COUNT; ++k)
                out.aiLimits[p][k] = in.I32();
        out.hasSwitches = in.Ok() ? 1 : 0;
    }
    out.exact = in.Ok() ? 1 : 0;
    return in.Ok();
}

// Order matters: all buildings are created first, because the lists restored afterwards consist of
// pointers to them. Lists and free slots come later so that they replace whatever order the
// creations left.
void ApplyBuildingsSection(const BuildingsSection& in)
{
    for (const SavedBuilding& s : in.buildings) {
        // The mask keeps the slot index, so each building returns to the slot it was saved from.
        // If creation gives null, the record is skipped.
        Building* b = BuildingManager::CreateBuilding(s.kind, s.owner, s.handle & 0x3FFF, s.complete);
        if (b != nullptr)
            ApplyBuilding(*b, s);
    }
    BuildingManager::SetBurningCursor(in.burningCursor);
    for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
        std::vector<Building*> list;
        for (int32_t h : in.playerLists[p])
            list.push_back(BuildingManager::GetBuilding(static_cast<uint32_t>(h) & 0x3FFFu));
        BuildingManager::RestorePlayerList(p, list);
    }
    for (int32_t p = 0; p < PLAYER_COUNT; ++p)
        for (int32_t k = 0; k < BUILDING_KIND_COUNT; ++k) {
            std::vector<Building*> list;
            // With the extension the saved order is used. Without it the chain built by the
            // creations is copied and handed back unchanged, since the call is still needed to set
            // the hut flag.
            if (in.exact)
                for (int32_t h : in.kindLists[static_cast<size_t>(p) * BUILDING_KIND_COUNT + k])
                    list.push_back(BuildingOf(h));
            else if (const BuildingKindRecord* r = BuildingManager::GetKindRecord(p, k))
                for (Building* b = r->head; b != nullptr; b = b->GetNextOfKind())
                    list.push_back(b);
            BuildingManager::RestoreKindList(p, k, list, in.hutFlags[p][k]);
        }
    if (in.exact)
        BuildingManager::RestoreFreeList(in.freeList);
    if (in.hasSwitches)
        for (int32_t k = 0; k < BUILDING_KIND_COUNT; ++k) {
            // Both directions are applied, so a kind disabled in the running game but enabled in
            // the file becomes enabled again.
            if (in.kindDisabled[k])
                BuildingManager::SetKindDisabled(k);
            else
                BuildingManager::ClearKindDisabled(k);
            BuildingManager::SetKindCanTrain(k, in.kindCanTrain[k]);
            for (int32_t p = 0; p < PLAYER_COUNT; ++p)
                BuildingManager::SetAIBuildingLimit(p, k, in.aiLimits[p][k]);
        }
}

// --- Crypts --------------------------------------------------------------------------------

void WriteCryptsSection(SaveGameWriter& out)
{
    // Works on a snapshot from the manager. WriteCryptsExtension takes its own, so the storms must
    // not change between the two calls.
    CrypSavedState s;
    CrypManager::CaptureSavedState(s);
    out.I32(SAVE_CRYPTS_VERSION);
    out.U32(SAVE_PLAYERS);
    for (Building* b : s.cryps)
        out.I32(b != nullptr && !b->IsDead() ? b->GetHandle() : -1);
    for (int32_t v : s.firstGiven)
        out.I32(v);
    out.U32(SAVE_PLAYERS);
    out.U32(CRYP_SUMMON_KINDS);
    for (uint32_t v : s.deathStamp)
        out.U32(v);
    for (uint32_t p = 0; p < SAVE_PLAYERS; ++p)
        for (int32_t k = 0; k < CRYP_SUMMON_KINDS; ++k) {
            out.I32(UnitWord(s.units[p][k]));
            out.I32(s.kept[p][k]);
        }
    for (int32_t v : s.requested)
        out.I32(v);
    out.U32(static_cast<uint32_t>(s.ravens.size()));
    for (const CrypSavedState::Raven& r : s.ravens) {
        out.I32(UnitWord(r.unit));
        out.I32(r.count);
        out.U32(r.lastGrowth);
    }
    out.U32(static_cast<uint32_t>(s.storms.size()));
    for (const CrypSavedState::Storm& e : s.storms) {
        out.I32(UnitWord(e.unit));
        // Only the first strike word of a storm belongs to this section; the extension holds the
        // full set.
        out.U32(e.strikes[0]);
    }
}

// Accepts versions 100 and 101, which share one layout; the version is kept in the result.
bool ReadCryptsSection(SaveGameReader& in, CryptsSection& out)
{
    out.version = in.Version({100, 101}, "crypts: bad version number");
    SaveChecks::Exact(in, SAVE_PLAYERS, "crypts: bad player count");
    for (int32_t& h : out.cryps)
        h = SaveChecks::Handle(in, BUILDING_POOL_CAPACITY, "crypts: bad building handle");
    for (int32_t& v : out.firstGiven)
        v = in.I32();
    SaveChecks::Exact(in, SAVE_PLAYERS, "crypts: bad player count");
    SaveChecks::Exact(in, CRYP_SUMMON_KINDS, "crypts: bad kind count");
    for (uint32_t& v : out.deathStamp)
        v = in.U32();
    for (uint32_t p = 0; p < SAVE_PLAYERS; ++p)
        for (int32_t k = 0; k < CRYP_SUMMON_KINDS; ++k) {
            out.units[p][k] = SaveChecks::Handle(in, UNIT_POOL_CAPACITY, "crypts: bad unit handle");
            out.kept[p][k] = in.I32();
        }
    for (int32_t& v : out.requested)
        v = in.I32();
    // Ravens and storms differ only in the number of values after the handle. A raven has two
    // (count and last growth), 4 * (1 + 2) = 12 bytes; a storm has one, 8 bytes.
    for (std::vector<CryptsSection::Tracked>* list : {&out.ravens, &out.storms}) {
        const uint32_t values = list == &out.ravens ? 2 : 1;
        list->resize(in.Count(UNIT_POOL_CAPACITY, 4 * (1 + values)));
        for (CryptsSection::Tracked& t : *list) {
            t.handle = SaveChecks::Handle(in, UNIT_POOL_CAPACITY, "crypts: bad unit handle");
            // Storms fill only the first value, so the second is cleared for them.
            t.values[1] = 0;
            for (uint32_t i = 0; i < values; ++i)
                t.values[i] = in.I32();
        }
    }
    out.exact = 0;
    return in.Ok();
}

// Writes every strike slot of each storm, the first one again included, and no storm count,
// because the reader takes the count from the base section.
void WriteCryptsExtension(SaveGameWriter& out)
{
    CrypSavedState s;
    CrypManager::CaptureSavedState(s);
    for (const CrypSavedState::Storm& e : s.storms)
        for (uint32_t v : e.strikes)
            out.U32(v);
    out.U32(static_cast<uint32_t>(s.stormCandidates.size()));
    for (Unit* u : s.stormCandidates)
        out.I32(UnitWord(u));
    out.U32(s.stepTime);
    out.U32(s.strikeCount);
}

// Must follow ReadCryptsSection: the number of storms read there decides how many strike words are
// taken here.
bool ReadCryptsExtension(SaveGameReader& in, CryptsSection& out)
{
    out.stormStrikes.assign(out.storms.size(), std::vector<uint32_t>(CRYP_STORM_SLOTS));
    for (std::vector<uint32_t>& strikes : out.stormStrikes)
        for (uint32_t& v : strikes)
            v = in.U32();
    out.stormCandidates.resize(in.Count(UNIT_POOL_CAPACITY, 4));
    for (int32_t& h : out.stormCandidates)
        h = SaveChecks::Handle(in, UNIT_POOL_CAPACITY, "crypts: bad unit handle");
    out.stepTime = in.U32();
    out.strikeCount = in.U32();
    out.exact = in.Ok() ? 1 : 0;
    return in.Ok();
}

// Starts from the manager's current state, overwrites what the file holds and hands the whole
// back, so values missing from the file stay as they are. Units and buildings must be restored
// before this, as their handles are resolved here.
void ApplyCryptsSection(const CryptsSection& in)
{
    // Version 100 wrote 0 for none: every stored word is looked up, and a
    // 0 finds no unit unless pool slot 0 holds one.
    auto unit = [](int32_t w) { return UnitOf(w); };
    CrypSavedState s;
    CrypManager::CaptureSavedState(s);
    for (uint32_t p = 0; p < SAVE_PLAYERS; ++p) {
        s.cryps[p] = BuildingOf(in.cryps[p]);
        s.firstGiven[p] = in.firstGiven[p];
        s.deathStamp[p] = in.deathStamp[p];
        for (int32_t k = 0; k < CRYP_SUMMON_KINDS; ++k) {
            s.units[p][k] = unit(in.units[p][k]);
            s.kept[p][k] = in.kept[p][k];
        }
    }
    for (int32_t k = 0; k < CRYP_SUMMON_KINDS; ++k)
        s.requested[k] = in.requested[k];
    // The snapshot holds the ravens of the running game, so they are dropped before the saved ones
    // are added; the same goes for the storms.
    s.ravens.clear();
    for (const CryptsSection::Tracked& t : in.ravens)
        s.ravens.push_back(CrypSavedState::Raven{unit(t.handle), t.values[0], static_cast<uint32_t>(t.values[1])});
    s.storms.clear();
    for (size_t i = 0; i < in.storms.size(); ++i) {
        // The strikes start at zero. Without the extension only slot 0 gets a saved value; with
        // it, all slots are overwritten, slot 0 too.
        CrypSavedState::Storm e{unit(in.storms[i].handle), {}};
        e.strikes[0] = static_cast<uint32_t>(in.storms[i].values[0]);
        if (in.exact)
            for (int32_t j = 0; j < CRYP_STORM_SLOTS; ++j)
                e.strikes[j] = in.stormStrikes[i][static_cast<size_t>(j)];
        s.storms.push_back(e);
    }
    // Without the extension, the candidates, step time and strike count keep the values captured
    // above.
    if (in.exact) {
        s.stormCandidates.clear();
        for (int32_t h : in.stormCandidates)
            s.stormCandidates.push_back(UnitOf(h));
        s.stepTime = in.stepTime;
        s.strikeCount = in.strikeCount;
    }
    CrypManager::RestoreSavedState(s);
}

// --- Keep and heroes -----------------------------------------------------------------------

void WriteKeepSection(SaveGameWriter& out)
{
    KeepSavedState s;
    KeepManager::CaptureSavedState(s);
    out.I32(SAVE_KEEP_VERSION);
    out.U32(SAVE_PLAYERS);
    for (Building* b : s.keeps)
        out.I32(b != nullptr && !b->IsDead() ? b->GetHandle() : -1);
    out.U32(SAVE_PLAYERS);
    // The table is stored by word, not by player: word 0 of all players, then word 1 and so on.
    // The file has five rows but the state only four words, so the fifth is written as zeros.
    for (int32_t w = 0; w < 5; ++w)
        for (uint32_t p = 0; p < SAVE_PLAYERS; ++p)
            out.I32(w < 4 ? s.words[p][w] : 0);
    out.U32(SAVE_PLAYERS);
    out.U32(KEEP_HERO_SLOTS);
    for (uint32_t p = 0; p < SAVE_PLAYERS; ++p)
        for (int32_t k = 0; k < KEEP_HERO_SLOTS; ++k)
            for (int32_t v : s.slots[p][k])
                out.I32(v);
}

bool ReadKeepSection(SaveGameReader& in, KeepSection& out)
{
    out.version = in.Version({100, 101}, "keep: bad version number");
    SaveChecks::Exact(in, SAVE_PLAYERS, "keep: bad player count");
    for (int32_t& h : out.keeps)
        h = SaveChecks::Handle(in, BUILDING_POOL_CAPACITY, "keep: bad building handle");
    SaveChecks::Exact(in, SAVE_PLAYERS, "keep: bad player count");
    // Reads the rows back into words[p][w]. The fifth is read to keep the position in the file
    // right, but ApplyKeepSection does not use it.
    for (int32_t w = 0; w < 5; ++w)
        for (uint32_t p = 0; p < SAVE_PLAYERS; ++p)
            out.words[p][w] = in.I32();
    SaveChecks::Exact(in, SAVE_PLAYERS, "keep: bad player count");
    SaveChecks::Exact(in, KEEP_HERO_SLOTS, "keep: bad slot count");
    for (auto& player : out.slots)
        for (auto& slot : player)
            for (int32_t& v : slot)
                v = in.I32();
    out.exact = 0;
    return in.Ok();
}

// The step time is the one value of the keep state that the base section leaves out.
void WriteKeepExtension(SaveGameWriter& out)
{
    KeepSavedState s;
    KeepManager::CaptureSavedState(s);
    out.U32(s.stepTime);
}

bool ReadKeepExtension(SaveGameReader& in, KeepSection& out)
{
    out.stepTime = in.U32();
    out.exact = in.Ok() ? 1 : 0;
    return in.Ok();
}

// Same scheme as the crypts: capture, overwrite, restore. The buildings must be in place first,
// because BuildingOf looks up the keeps by handle.
void ApplyKeepSection(const KeepSection& in)
{
    KeepSavedState s;
    KeepManager::CaptureSavedState(s);
    for (uint32_t p = 0; p < SAVE_PLAYERS; ++p) {
        s.keeps[p] = BuildingOf(in.keeps[p]);
        for (int32_t w = 0; w < 4; ++w)
            s.words[p][w] = in.words[p][w];
        for (int32_t k = 0; k < KEEP_HERO_SLOTS; ++k)
            for (int32_t i = 0; i < 5; ++i)
                s.slots[p][k][i] = in.slots[p][k][i];
    }
    // A file without the extension leaves the captured step time in force.
    if (in.exact)
        s.stepTime = in.stepTime;
    KeepManager::RestoreSavedState(s);
    // Called after the restore, so the refresh runs against the loaded keep state and not the
    // previous one.
    Feedback().RefreshTechniqueButtons();
}
