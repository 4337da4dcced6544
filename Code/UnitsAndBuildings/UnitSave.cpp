// A unit's saved-game record and the unit manager's section of the saved
// game. Links to other units, buildings and world objects are saved as
// handles and put back once every unit of the section has been read.
#include <cmath>
#include <cstring>
#include <memory>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/PathingGroupManager.h"
#include "UnitsAndBuildings/SavedIdRuns.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitModel.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "World/ObjectManager.h"
#include "World/ProximityIndex.h"
#include "World/WorldObject.h"
#include "z_standard/Z_File.h"

namespace {

// Stands first in the section. LoadUnits and CheckUnitsRecord refuse any other number, so a change
// to the section's layout needs a new one.
constexpr uint32_t kUnitSectionVersion = 100;
// Room for the words of one record, not their number: the number in use is counted by a saving
// pass and written before the words. More than 256 fields set overflow, and Save then fails.
constexpr uint32_t kUnitRecordWords = 256;

// The links of a loaded unit until the whole section is read: rider, mount,
// claiming rider, claimed horse, partner, paired with, paired by, herd
// leader (unit handles), then the docking building and the world object.
enum : uint32_t { kLinkUnits = 8, kLinkBuilding = 8, kLinkWorldObject = 9, kLinkCount = 10 };
// One row per pool slot, chosen by the index in the unit's handle. The rows are not cleared after
// a load, so RelinkLoadedUnits can resolve the same handles a second time.
uint16_t sPendingLinks[UNIT_POOL_CAPACITY][kLinkCount];

// The units in melee with a loaded unit, as handles, until the whole
// section is read (a record names at most kSavedAttackers).
constexpr uint32_t kSavedAttackers = 64;
// Only the first sPendingAttackerCount entries of a row have meaning; the rest may be left from an
// earlier load.
uint16_t sPendingAttackers[UNIT_POOL_CAPACITY][kSavedAttackers];
uint8_t sPendingAttackerCount[UNIT_POOL_CAPACITY];

// The motion links of the record being read, resolved by Load: the path and
// the pathing group by id (-1 none), the path generator by pathing category
// (-1 none) and whether the goal marker was filed.
struct LoadedMotionLinks {
    int32_t path = -1, group = -1, generator = -1, markerFiled = 0;
};
// There is one of these for all units, overwritten by each reading TransferRecord. HasValidMotion
// and the filing of the goal marker must therefore use it before the next unit is read.
LoadedMotionLinks sLoadedMotion;
// The paths that loaded units of the section hold (a path has one owner).
bool sPathClaimed[PATH_POOL_SIZE];

// A fixed sequence of 32-bit words, written and read in one order.
struct UnitRecordWords {
    int32_t w[kUnitRecordWords] = {};
    // The next word to move. After a saving pass it is also the number of words in the record.
    uint32_t n = 0;
    bool overflow = false;
    void I(int32_t& v, bool saving)
    {
        // A word past the end is not moved and n stays put, so a field being read keeps its value.
        // The flag is not cleared again, which lets callers test it once after the whole pass.
        if (n >= kUnitRecordWords) {
            overflow = true;
            return;
        }
        if (saving)
            w[n] = v;
        else
            v = w[n];
        ++n;
    }
    void U(uint32_t& v, bool saving)
    {
        // Goes through a signed word and back with the same bits: 0xFFFFFFFF is stored as -1 and
        // read as 0xFFFFFFFF again.
        int32_t t = static_cast<int32_t>(v);
        I(t, saving);
        v = static_cast<uint32_t>(t);
    }
    void F(float& v, bool saving)
    {
        int32_t t;
        // Copies the bits instead of converting the value, so 1.0f travels as 0x3F800000 and comes
        // back exactly. Bits that form no finite number pass through too, which is why Load tests
        // the floats afterwards.
        std::memcpy(&t, &v, 4);
        I(t, saving);
        std::memcpy(&v, &t, 4);
    }
    void V(Z_Vector& v, bool saving)
    {
        F(v.x, saving);
        F(v.y, saving);
        F(v.z, saving);
    }
    void Q(Z_Quaternion& q, bool saving)
    {
        F(q.w, saving);
        F(q.x, saving);
        F(q.y, saving);
        F(q.z, saving);
    }
    void H(uint16_t& v, bool saving)
    {
        // A 16-bit handle takes a whole word. 0xFFFF is stored as 65535, not -1, and is cut back
        // to 16 bits when read.
        int32_t t = v;
        I(t, saving);
        v = static_cast<uint16_t>(t);
    }
    // A word of the layout that holds nothing: 0 written, passed over read.
    void Unused(bool saving)
    {
        int32_t t = 0;
        I(t, saving);
    }
};

// No unit becomes 0xFFFF, which UnitFromSavedHandle turns back into null.
uint16_t UnitHandleOf(const Unit* u) { return u != nullptr ? u->GetHandle() : 0xFFFF; }

Unit* UnitFromSavedHandle(uint16_t handle)
{
    if (handle == 0xFFFF || HandleToIndex(handle) >= UNIT_POOL_CAPACITY)
        return nullptr;
    // The whole handle must match, not just the slot index, so a slot now held by a unit with
    // another handle gives null instead of the wrong unit.
    Unit* u = UnitManager::GetUnit(HandleToIndex(handle));
    return (u != nullptr && u->IsInUse() && u->GetHandle() == handle) ? u : nullptr;
}

// The deferred order's move callback travels as its table index, as in the
// order stack's record.
void SaveOrderRecord(const Order& order, Order& out)
{
    // Works on a copy, so the unit's own order keeps its callback while the game goes on after
    // saving. Load reverses the change: it looks up the index at 56 and then clears it.
    out = order;
    if (out.m_Kind == ORDER_MOVE) {
        out.SetInt(56, OrderManager::FindCallback(order.GetDoneCallback()));
        out.SetInt(48, 0);
    }
}

bool FiniteWords(const float* v, uint32_t n)
{
    // Refuses NaN as well as both infinities; one bad value fails the whole group.
    for (uint32_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

}  // namespace

// Every simulated field that is not a link, in one order for both ways.
void Unit::TransferRecord(void* wordsIn, int32_t saving)
{
    // The order of the calls below is the file layout, for saving and reading alike. Adding or
    // removing a field changes the word count, which Load compares, but swapping two fields would
    // pass that test and load wrong values. Any such change needs a new UNIT_SAVE_VERSION. The
    // argument must point to a UnitRecordWords, a type known in this file alone.
    UnitRecordWords& r = *static_cast<UnitRecordWords*>(wordsIn);
    const bool s = saving != 0;
    // Two words once held whether the unit was on this machine's screen:
    // they keep their places, written as 0 and passed over when read.
    r.Unused(s);
    r.Unused(s);
    r.I(m_InBuilding, s);
    r.I(m_Selected, s);
    r.I(m_InOwnerSelection, s);
    r.I(m_GroupLabel, s);
    r.I(m_GroupLabel2, s);
    r.I(m_Health, s);
    r.I(m_Stamina, s);
    r.I(m_TextureSet, s);
    r.I(m_HasDeferredOrder, s);
    r.I(m_HasPendingOrder, s);
    r.V(m_DeathImpulse, s);
    r.I(m_Thrown, s);
    r.F(m_ThrowStrength, s);
    r.F(m_Alpha, s);
    {
        // A unit's appearance is drawing alone and starts over after a load:
        // the record keeps its place with 0.
        uint32_t appearance = 0;
        r.U(appearance, s);
    }
    r.I(m_DrawMarkerInBuilding, s);
    r.F(m_MarkerAngle, s);
    r.U(m_FadeStart, s);
    r.I(m_FadeDir, s);
    r.U(m_FadeTime, s);
    r.F(m_FadeLevel, s);
    r.I(m_IsAmbient, s);
    r.I(m_AnimSpeedDirty, s);
    r.V(m_PrevPos, s);
    r.Q(m_PrevOrient, s);
    r.Q(m_DrawOrient, s);
    r.I(m_Riding, s);
    r.I(m_Led, s);
    r.I(m_TargetIsWildHorse, s);
    r.I(m_SilentDeath, s);
    r.U(m_FleeStart, s);
    r.U(m_FleeTime, s);
    r.I(m_HorseClan, s);
    r.I(m_FadeHold, s);
    r.I(m_Withering, s);
    r.U(m_DeathTime, s);
    r.I(m_DeathStarted, s);
    r.I(m_BuildingSlot, s);
    r.H(m_SlotBuildingHandle, s);
    r.H(m_TargetBuilding, s);
    r.H(m_StableHandle, s);
    r.I(m_DockFadeActive, s);
    r.I(m_DockFadeOut, s);
    r.U(m_DockFadeStart, s);
    r.I(m_Invulnerable, s);
    // Each array element takes one word, so a change of the array's length changes the layout as
    // well.
    for (float& f : m_SpeedFactors)
        r.F(f, s);
    r.I(m_OrderFlag, s);
    r.U(m_OrderFlagTime, s);
    r.I(m_EngageStarted, s);
    r.I(m_MeleeEngaged, s);
    r.I(m_RangedEngaged, s);
    r.V(m_AnchorPos, s);
    r.I(m_WatchAfterMove, s);
    r.H(m_EngageTargetHandle, s);
    r.I(m_EngageTargetClass, s);
    r.I(m_LeashHandle, s);
    r.I(m_LeashClass, s);
    r.I(m_LeashPosValid, s);
    r.V(m_LeashPos, s);
    r.I(m_CheckCounter, s);
    r.I(m_Avoiding, s);
    r.I(m_AvoidBuildings, s);
    r.I(m_ReservedByCaster, s);
    r.I(m_DotActive, s);
    r.I(m_DotDamage, s);
    r.I(m_DotTime, s);
    r.U(m_Water, s);
    r.U(m_Rice, s);
    r.I(m_JobCategory, s);
    r.I(m_WarParty, s);
    r.U(m_Region, s);
    r.I(m_IdleVariantCounter, s);
    r.F(m_RideHeight, s);
    r.V(m_MoveGoal, s);
    r.V(m_SightPosition, s);
    r.I(m_FallPending, s);
    r.V(m_BodyTurnAxis, s);
    r.F(m_BodyTurnAngle, s);
    r.Q(m_BodyTurnFrom, s);
    r.U(m_BodyTurnStart, s);
    r.U(m_BodyTurnTime, s);
    // The motion state: path, group and generator by number, the steering
    // body, the goal marker, the formation and the move step's positions.
    r.I(m_UseRanged, s);
    r.I(m_CommandedOutOfCombat, s);
    // Starts at -1 for every link. Saving fills it from the live pointers, and reading fills it
    // from the record.
    LoadedMotionLinks links;
    if (s) {
        links.path = m_pPath != nullptr ? static_cast<int32_t>(m_pPath->GetId()) : -1;
        links.group = m_pPathingGroup != nullptr ? static_cast<int32_t>(m_pPathingGroup->m_Id) : -1;
        // The generator is known by its place in gPathGenerators, so it is found by comparing
        // pointers. One that is not in the table is saved as -1, the same as none.
        for (int32_t i = 0; i < PATHING_CATEGORY_COUNT; ++i)
            if (m_pPathGenerator != nullptr && gPathGenerators[i] == m_pPathGenerator)
                links.generator = i;
        links.markerFiled = m_GoalMarker.IsInProximityIndex();
    }
    r.I(links.path, s);
    r.I(links.group, s);
    r.I(links.generator, s);
    r.I(links.markerFiled, s);
    // The numbers are only kept here; HasValidMotion checks them and turns them into pointers once
    // all words are read.
    if (!s)
        sLoadedMotion = links;
    r.V(m_GoalMarker.m_Position, s);
    // Only whether the pointer is set is saved. On reading it is aimed at this unit's own
    // m_SteeringBody, whose words follow in either case, so the layout stays the same with
    // steering off.
    int32_t steering = m_pSteering != nullptr ? 1 : 0;
    r.I(steering, s);
    if (!s)
        m_pSteering = steering ? &m_SteeringBody : nullptr;
    r.V(m_SteeringBody.m_Position, s);
    r.V(m_SteeringBody.m_Zero, s);
    r.V(m_SteeringBody.m_Velocity, s);
    r.V(m_SteeringBody.m_Unused, s);
    r.F(m_SteeringBody.m_Speed, s);
    for (float& f : m_SteeringBody.m_Params)
        r.F(f, s);
    r.U(m_SteeringBody.m_Reserved[0], s);
    r.U(m_SteeringBody.m_Reserved[1], s);
    r.F(m_AnimSpeed, s);
    r.V(m_FormationOffset, s);
    r.V(m_GroupPos, s);
    r.V(m_SteerTarget, s);
    r.V(m_LineCheckPos, s);
    r.V(m_ObstacleCheckPos, s);
    r.F(m_GroupHeading, s);
    r.I(m_GroupArrived, s);
    r.I(m_LineClear, s);
    r.I(m_FollowSteer, s);
    r.F(m_FootprintRadius, s);
    r.V(m_StepStartPos, s);
    r.V(m_StepSteerPos, s);
    r.V(m_StepEndPos, s);
    for (uint16_t& region : m_BadRegions.m_Regions)
        r.H(region, s);
    r.U(m_BadRegions.m_Count, s);
    r.U(m_BadRegions.m_Region, s);
    r.I(m_SpecialAnimState, s);
    r.I(m_SightHeld, s);
    r.I(m_SightCached, s);
    r.I(m_BattleGearActive, s);
    r.I(m_GearAwaitingTarget, s);
    // Towers, the melee in progress and the target scan, harvesting and
    // horse catching, the rider's seat and the damage factors.
    r.I(m_TowerOnTop, s);
    r.I(m_TowerClimbing, s);
    r.I(m_TeleportUnderWay, s);
    r.I(m_Teleporting, s);
    r.U(m_TeleportStarted, s);
    r.F(m_TowerHeight, s);
    r.U(m_EngageTime, s);
    r.V(m_EngageTargetPos, s);
    r.I(m_ReacquireOnKill, s);
    r.I(m_AcquireCountdown, s);
    r.F(m_TargetScore, s);
    r.I(m_TargetByRanged, s);
    r.U(m_HarvestTime, s);
    r.H(m_TamingHorse, s);
    r.V(m_HorseSearchPos, s);
    r.I(m_Attachment.m_Mode, s);
    // The seat is saved as a pool index, got by subtracting the address of unit 0: a pointer to
    // slot 12 gives 12. A slot's address does not depend on whether its unit has been read, so
    // this link needs no second pass, unlike the handles in sPendingLinks.
    int32_t seat = m_Attachment.m_pObject != nullptr ? static_cast<int32_t>(m_Attachment.m_pObject - UnitManager::GetUnit(0)) : -1;
    r.I(seat, s);
    // An index outside the pool, like -1 for no seat, gives null.
    if (!s)
        m_Attachment.m_pObject = seat >= 0 && seat < static_cast<int32_t>(UNIT_POOL_CAPACITY) ? UnitManager::GetUnit(static_cast<uint32_t>(seat)) : nullptr;
    r.I(m_Attachment.m_Bone, s);
    r.V(m_Attachment.m_Offset, s);
    for (float& f : m_InverseDamageFactors)
        r.F(f, s);
}

// Writes the record in this order: version, kind and owner, the GameObject part, two
// interpolators, the orders, the counted words, techniques, links, the deferred and pending
// orders, animation, playback and attackers. Load and SkipRecord walk the same sequence, so all
// three must change together. A return of 0 can leave part of a record in the file.
int32_t Unit::Save(Z_File& file)
{
    const uint32_t version = UNIT_SAVE_VERSION;
    const int32_t head[2] = {m_Kind, m_Owner};
    if (!file.Write(&version, 4, 1) || !file.Write(head, 4, 2) || !GameObject::Save(file))
        return 0;
    UnitRecordWords words;
    TransferRecord(&words, 1);
    // One bit per technique, 32 to a word: technique 37 is bit 5 of word 1. Three words have room
    // for 96, so a larger UNIT_TECHNIQUE_COUNT needs a longer array here, in Load and in
    // SkipRecord.
    uint32_t techniques[3] = {};
    for (uint32_t i = 0; i < static_cast<uint32_t>(UNIT_TECHNIQUE_COUNT); ++i)
        if (m_Techniques.IsSet(i))
            techniques[i / 32] |= 1u << (i % 32);
    // The first eight must stay in the order of the units array in RelinkAfterLoad, which assigns
    // them by position. The building and the world object follow at kLinkBuilding and
    // kLinkWorldObject.
    const uint16_t links[kLinkCount] = {
        UnitHandleOf(m_pRider),    UnitHandleOf(m_pMount),    UnitHandleOf(m_pClaimingRider),
        UnitHandleOf(m_pClaimedHorse), UnitHandleOf(m_pPartner), UnitHandleOf(m_PairedWith),
        UnitHandleOf(m_PairedBy),  UnitHandleOf(m_pHerdLeader), m_pBuilding != nullptr ? m_pBuilding->GetHandle() : uint16_t(0xFFFF),
        m_pWorldObject != nullptr ? static_cast<WorldObject*>(m_pWorldObject)->GetHandle() : uint16_t(0xFFFF)};
    if (words.overflow)
        return 0;
    Order deferred, pending;
    SaveOrderRecord(m_DeferredOrder, deferred);
    SaveOrderRecord(m_PendingOrder, pending);
    // The animation, its entry and the game time its playback position
    // belongs to.
    const int32_t anim[3] = {GetAnimation(), GetAnimationEntry(), static_cast<int32_t>(UnitModel::GetClock())};
    const float position = GetAnimationPosition();
    // Stays zero for a unit without a model, so the record has the same length either way.
    uint32_t playback[UnitModel::PLAYBACK_STATE_WORDS] = {};
    if (m_pModel != nullptr)
        UnitModel::GetPlaybackState(m_pModel, playback);
    // Each interpolator takes 12 words, six floats and six times, so the pair is the 96 bytes that
    // SkipRecord passes over.
    for (int32_t i = 0; i < 2; ++i) {
        const PositionInterpolator& p = m_Interp[i];
        const float v[6] = {p.m_RemainingA.x, p.m_RemainingA.y, p.m_RemainingA.z,
                            p.m_RemainingB.x, p.m_RemainingB.y, p.m_RemainingB.z};
        const uint32_t t[6] = {p.m_TimeLeftA, p.m_TimeLeftB, p.m_DelayA, p.m_DelayB, p.m_StampA, p.m_StampB};
        if (!file.Write(v, 4, 6) || !file.Write(t, 4, 6))
            return 0;
    }
    const uint32_t count = words.n;
    // The && chain runs from left to right, so it fixes the order in the file and stops at the
    // first write that fails.
    return (m_Orders.Save(file) && file.Write(&count, 4, 1) && file.Write(words.w, 4, count) &&
            file.Write(techniques, 4, 3) && file.Write(links, 2, kLinkCount) &&
            file.Write(deferred.Bytes(), ORDER_BYTES, 1) && file.Write(pending.Bytes(), ORDER_BYTES, 1) &&
            file.Write(anim, 4, 3) && file.Write(&position, 4, 1) &&
            file.Write(playback, 4, UnitModel::PLAYBACK_STATE_WORDS) && SaveAttackers(file))
               ? 1
               : 0;
}

int32_t Unit::SaveAttackers(Z_File& file)
{
    uint16_t handles[kSavedAttackers];
    uint32_t count = 0;
    // Stops at 64 handles, so units further down a longer list are left out. Writing from the head
    // lets RelinkAfterLoad rebuild the same order with AddTail.
    for (auto* n = m_Attackers.GetHead(); n != nullptr && count < kSavedAttackers; n = n->Next())
        handles[count++] = UnitHandleOf(n->Data());
    return file.Write(&count, 4, 1) && (count == 0 || file.Write(handles, 2, count)) ? 1 : 0;
}

// Resets the unit to its kind's starting state, lays the record over it, checks the result and
// puts the unit back in the world. Links to other units stay as handles for RelinkAfterLoad. The
// unit must already have its pool index, since that picks the rows for pending links and
// attackers. On failure it returns 0 with the unit half filled, and LoadUnits then empties the
// pool.
int32_t Unit::Load(Z_File& file)
{
    uint32_t version = 0;
    int32_t head[2];
    // Only the current record: older ones lack state that a loaded game
    // needs to go on exactly as the saved one would have.
    if (!file.Read(&version, 4, 1) || version != static_cast<uint32_t>(UNIT_SAVE_VERSION) || !file.Read(head, 4, 2))
        return 0;
    // Kind and owner are tested before InitFromType uses them. The neutral owner is itself
    // allowed, hence > and not >=.
    if (head[0] < 0 || head[0] >= UNIT_KIND_COUNT || gDatLoader.FindRow(DAT_Units, head[0]) == nullptr ||
        head[1] < 0 || head[1] > UNIT_NEUTRAL_OWNER)
        return 0;
    // Comes before the rest of the record is read, so that the saved values replace the starting
    // ones and not the other way round.
    InitFromType(head[0], head[1], Z_Matrix(), 0);
    m_SaveVersion = static_cast<int32_t>(version);
    if (!GameObject::Load(file))
        return 0;
    for (int32_t i = 0; i < 2; ++i) {
        float v[6];
        uint32_t t[6];
        if (!file.Read(v, 4, 6) || !file.Read(t, 4, 6) || !FiniteWords(v, 6))
            return 0;
        PositionInterpolator& p = m_Interp[i];
        p.m_RemainingA = Z_Vector(v[0], v[1], v[2]);
        p.m_RemainingB = Z_Vector(v[3], v[4], v[5]);
        p.m_TimeLeftA = t[0];
        p.m_TimeLeftB = t[1];
        p.m_DelayA = t[2];
        p.m_DelayB = t[3];
        p.m_StampA = t[4];
        p.m_StampB = t[5];
    }
    if (!m_Orders.Load(file))
        return 0;
    uint32_t count = 0;
    UnitRecordWords words;
    UnitRecordWords expected;
    // A saving pass over this unit only counts how many words the current layout has. The count in
    // the file must equal it, which also keeps the read below inside the 256-word buffer: a count
    // of 300 is refused before any word is read.
    TransferRecord(&expected, 1);
    if (!file.Read(&count, 4, 1) || count != expected.n || !file.Read(words.w, 4, count))
        return 0;
    // Writes straight into the unit's fields, so the range tests further down look at the members
    // and not at the file's words.
    TransferRecord(&words, 0);
    uint32_t techniques[3];
    uint16_t* links = sPendingLinks[GetPoolIndex()];
    Order deferred, pending;
    int32_t anim[3];
    float position = 0.0f;
    uint32_t playback[UnitModel::PLAYBACK_STATE_WORDS];
    if (!file.Read(techniques, 4, 3) || !file.Read(links, 2, kLinkCount) ||
        !file.Read(deferred.Bytes(), ORDER_BYTES, 1) || !file.Read(pending.Bytes(), ORDER_BYTES, 1) ||
        !file.Read(anim, 4, 3) || !file.Read(&position, 4, 1) ||
        !file.Read(playback, 4, UnitModel::PLAYBACK_STATE_WORDS))
        return 0;
    uint32_t attackers = 0;
    // The limit is tested before the read because the row has room for 64 handles. It also makes
    // the cast to uint8_t below lossless.
    if (!file.Read(&attackers, 4, 1) || attackers > kSavedAttackers ||
        (attackers != 0 && !file.Read(sPendingAttackers[GetPoolIndex()], 2, attackers)))
        return 0;
    sPendingAttackerCount[GetPoolIndex()] = static_cast<uint8_t>(attackers);
    // The clocks' speeds, targets and step values are numbers.
    for (uint32_t clock = 0; clock < 2; ++clock) {
        float values[4];
        // The playback state holds ten words per clock, and these four are floats. For clock 0
        // they are words 4, 5, 8 and 9, for clock 1 words 14, 15, 18 and 19.
        const uint32_t at[4] = {4, 5, 8, 9};
        for (uint32_t k = 0; k < 4; ++k)
            std::memcpy(&values[k], &playback[clock * 10 + at[k]], 4);
        if (!FiniteWords(values, 4))
            return 0;
    }
    const float checked[] = {m_Position.x, m_Position.y, m_Position.z, m_PrevPos.x, m_PrevPos.y, m_PrevPos.z,
                             m_AnchorPos.x, m_AnchorPos.y, m_AnchorPos.z, m_Alpha, m_FadeLevel, m_RideHeight,
                             m_SpeedFactors[0], m_SpeedFactors[1], m_SpeedFactors[2], position,
                             m_BodyTurnAngle, m_BodyTurnAxis.x, m_BodyTurnAxis.y, m_BodyTurnAxis.z};
    // HasValidMotion does more than test: it also links the path, group and generator. It runs
    // after the float test has passed. A slot may be -1 for none or 0 to 15, and an order kind of
    // -1 stands for no order.
    if (!FiniteWords(checked, sizeof(checked) / sizeof(checked[0])) || !HasValidMotion() || m_BuildingSlot < -1 ||
        m_BuildingSlot >= 16 || m_JobCategory < 0 || m_JobCategory >= UNIT_JOB_COUNT ||
        (deferred.m_Kind != -1 && (deferred.m_Kind < 0 || deferred.m_Kind >= ORDER_KIND_COUNT)) ||
        (pending.m_Kind != -1 && (pending.m_Kind < 0 || pending.m_Kind >= ORDER_KIND_COUNT)))
        return 0;
    for (uint32_t i = 0; i < static_cast<uint32_t>(UNIT_TECHNIQUE_COUNT); ++i)
        if (techniques[i / 32] & (1u << (i % 32)))
            m_Techniques.Set(i);
    // Turns the callback's table index at 56 back into a callback, with the value at 52 passed
    // along. The index must be read before 56 is cleared, and 48 is cleared before the callback is
    // set so that the clearing cannot undo it.
    for (Order* o : {&deferred, &pending}) {
        if (o->m_Kind == ORDER_MOVE) {
            o->SetInt(48, 0);
            o->SetDoneCallback(OrderManager::GetCallback(o->GetInt(56)), o->GetInt(52));
            o->SetInt(56, 0);
        }
    }
    m_DeferredOrder = deferred;
    m_PendingOrder = pending;

    // Back into the world as a new unit would be.
    m_Orders.SetStartCallback(UnitOrderStarting, this);
    m_Orders.SetResumeCallback(UnitOrderResuming, this);
    m_pKindData = gDatLoader.GetUnits(m_Kind);
    LoadModel();
    UnitManager::MeasureKind(this);
    // Needs the model from LoadModel above. A state number the model does not have is passed over,
    // and the unit still loads. The saved clock goes along because the position was taken at that
    // game time.
    if (m_pModel != nullptr && anim[0] >= 0 && anim[0] < GetAnimationStateCount())
        UnitModel::RestorePlayback(m_pModel, anim[0], anim[1], static_cast<uint32_t>(anim[2]), position, playback);
    ApplyPlaybackRate();
    SetSightRadius(static_cast<float>(GetSightRange()));
    UpdateBounds();
    FileInWorld();
    // sLoadedMotion still belongs to this unit here. The marker is filed under the pool index, and
    // only if it was filed when the game was saved.
    if (sLoadedMotion.markerFiled && gGoalMarkerProximity.IsInitialised())
        gGoalMarkerProximity.AddObject(&m_GoalMarker, GetPoolIndex());
    LoadTeamTextures();
    return 1;
}

// The motion words just read: finite numbers, a cache within its size, and
// a generator, path and group that exist (each path held by one unit),
// which are linked in.
int32_t Unit::HasValidMotion()
{
    const UnitSteering& b = m_SteeringBody;
    const Z_Vector* vectors[] = {&m_GoalMarker.m_Position, &b.m_Position,   &b.m_Zero,        &b.m_Velocity,
                                 &b.m_Unused,              &m_FormationOffset, &m_GroupPos,   &m_SteerTarget,
                                 &m_LineCheckPos,          &m_ObstacleCheckPos, &m_StepStartPos, &m_StepSteerPos,
                                 &m_StepEndPos};
    for (const Z_Vector* v : vectors)
        if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z))
            return 0;
    const float scalars[] = {b.m_Speed, m_AnimSpeed, m_GroupHeading, m_FootprintRadius};
    // A full cache is allowed, so m_Count may equal BAD_REGION_CACHE_SIZE but not pass it.
    if (!FiniteWords(scalars, 4) || !FiniteWords(b.m_Params, 8) || m_BadRegions.m_Count > BAD_REGION_CACHE_SIZE ||
        (m_SpecialAnimState != 0 && m_SpecialAnimState != 36 && m_SpecialAnimState != 38))
        return 0;
    const LoadedMotionLinks& links = sLoadedMotion;
    if (links.generator < -1 || links.generator >= PATHING_CATEGORY_COUNT)
        return 0;
    m_pPathGenerator = links.generator >= 0 ? gPathGenerators[links.generator] : nullptr;
    // Paths must have been loaded before the units, since the id is looked up among those in use.
    // The range test comes first: an id of -2 gives a null path, and the function returns before
    // sPathClaimed is indexed with it.
    if (links.path != -1) {
        Path* path = links.path >= 0 && links.path < static_cast<int32_t>(PATH_POOL_SIZE)
                         ? FindUsedPath(static_cast<uint32_t>(links.path))
                         : nullptr;
        if (path == nullptr || sPathClaimed[links.path])
            return 0;
        sPathClaimed[links.path] = true;
        m_pPath = path;
    }
    // Also needs its groups loaded first. Unlike a path, a group may be named by several units, so
    // nothing is claimed.
    if (links.group != -1) {
        m_pPathingGroup = links.group >= 0 ? PathingGroupManager::FindById(static_cast<uint32_t>(links.group)) : nullptr;
        if (m_pPathingGroup == nullptr)
            return 0;
    }
    return 1;
}

// May run twice for one load: from LoadUnits with the caller's final, and from RelinkLoadedUnits
// with 1. Each run sets the links afresh from the pending handles, so a link not found the first
// time can be found the second.
void Unit::RelinkAfterLoad(int32_t final)
{
    const uint16_t* links = sPendingLinks[GetPoolIndex()];
    Unit** units[kLinkUnits] = {&m_pRider,  &m_pMount,     &m_pClaimingRider, &m_pClaimedHorse,
                                &m_pPartner, &m_PairedWith, &m_PairedBy,       &m_pHerdLeader};
    for (uint32_t i = 0; i < kLinkUnits; ++i)
        *units[i] = UnitFromSavedHandle(links[i]);
    // The docking handle counts only while m_InBuilding is set; otherwise the link is null
    // whatever the record says.
    m_pBuilding = m_InBuilding ? GetBuildingFromHandle(links[kLinkBuilding], 1) : nullptr;
    // This handle is an ordinary field of the unit, read by TransferRecord, and not an entry of
    // the pending links.
    m_pSlotBuilding = m_BuildingSlot >= 0 ? GetBuildingFromHandle(m_SlotBuildingHandle, 1) : nullptr;
    if (m_pSlotBuilding == nullptr) {
        // Before the final pass a missing building may just not be there yet, so the slot and
        // handle are kept for the next try. In the final pass the unit gives up its slot.
        if (final) {
            m_BuildingSlot = -1;
            m_SlotBuildingHandle = 0xFFFF;
        }
    } else {
        // Sets the building's side of the link too, so both ends agree.
        m_pSlotBuilding->SetSlotOccupant(m_BuildingSlot, this);
    }
    // Emptied first, so a second run does not add the same attackers again. Handles that no longer
    // lead to a unit are left out.
    m_Attackers.RemoveAll();
    for (uint32_t i = 0; i < sPendingAttackerCount[GetPoolIndex()]; ++i)
        if (Unit* attacker = UnitFromSavedHandle(sPendingAttackers[GetPoolIndex()][i]))
            m_Attackers.AddTail(attacker);
    m_pWorldObject = nullptr;
    const uint16_t object = links[kLinkWorldObject];
    // Without an object manager the link stays null. As with units, the full handle must match,
    // and a dead object is not linked.
    if (object != 0xFFFF && ObjectManager::IsInitialised()) {
        WorldObject* o = ObjectManager::GetObject(HandleToIndex(object));
        if (o != nullptr && o->GetHandle() == object && !o->IsDead())
            m_pWorldObject = o;
    }
}

// --- The unit manager's section --------------------------------------------------

int32_t UnitManager::SaveUnits(Z_File& file)
{
    // LoadUnits reads exactly this many records, so the count must equal the number of units the
    // loop below writes.
    const uint32_t head[2] = {kUnitSectionVersion, GetUnitCount()};
    if (!file.Write(head, 4, 2))
        return 0;
    uint32_t cursor = 0;
    while (Unit* u = NextUnit(&cursor)) {
        // The handle stands before the record, so the loader knows which slot to restore before it
        // reads the unit. Saved links name units by handle, so they hold only if each unit gets
        // its own one back.
        const uint16_t handle = u->GetHandle();
        if (!file.Write(&handle, 2, 1) || !u->Save(file))
            return 0;
    }
    // Follows the records with the free slots, the player lists and the kind and job records, in
    // the order CheckUnitsRecord reads them.
    return SaveListOrder(file);
}

// Replaces all units with those of the section: reads each record, then resolves the links, then
// restores the list order. The pool is emptied at the start and again on a later failure, so a
// return of 0 leaves no half-loaded units. A final of 0 keeps building slots that cannot be
// resolved yet, for RelinkLoadedUnits.
int32_t UnitManager::LoadUnits(Z_File& file, int32_t final)
{
    Reset();
    // Claims belong to one load; any left from the last one would make valid paths look taken.
    std::memset(sPathClaimed, 0, sizeof(sPathClaimed));
    uint32_t head[2];
    if (!file.Read(head, 4, 2) || head[0] != kUnitSectionVersion || head[1] > UNIT_POOL_CAPACITY)
        return 0;
    for (uint32_t i = 0; i < head[1]; ++i) {
        uint16_t handle = 0xFFFF;
        // The index must be in range before it picks a row of the pending tables below.
        if (!file.Read(&handle, 2, 1) || HandleToIndex(handle) >= UNIT_POOL_CAPACITY) {
            Reset();
            return 0;
        }
        // Filling the bytes with 0xFF makes every link 0xFFFF, the handle for none.
        std::memset(sPendingLinks[HandleToIndex(handle)], 0xFF, sizeof(sPendingLinks[0]));
        sPendingAttackerCount[HandleToIndex(handle)] = 0;
        if (!RestoreUnit(handle, file)) {
            Reset();
            return 0;
        }
    }
    // A second pass, since a record can name a unit read after it: a rider in slot 3 may have its
    // mount in slot 9.
    uint32_t cursor = 0;
    while (Unit* u = NextUnit(&cursor))
        u->RelinkAfterLoad(final);
    // Waits until all units are back in their slots, because the lists name them by index.
    if (!LoadListOrder(file)) {
        Reset();
        return 0;
    }
    ClearSpawnFades();
    return 1;
}

// --- Checking a section before a saved game is loaded ----------------------------

namespace {

bool ReadCheckedOrder(Z_File& file, bool allowNone)
{
    Order order;
    if (!file.Read(order.Bytes(), ORDER_BYTES, 1))
        return false;
    // Tests the order's kind alone. A kind of -1 passes only where the caller allows an empty
    // order, as for the deferred and pending ones.
    return (allowNone && order.m_Kind == -1) || (order.m_Kind >= 0 && order.m_Kind < ORDER_KIND_COUNT);
}

// A count of at most limit and that many unit indices, each one a unit of
// the section (owner >= 0) not named before in this pass; owner -1 takes any
// owner.
bool ReadListedUnits(Z_File& file, uint32_t limit, const int8_t* owners, uint8_t* seen, int32_t owner, uint32_t* count)
{
    // One shared buffer, overwritten by each call. The callers' limits do not exceed the section's
    // unit count, itself at most the pool size, so the read fits.
    static uint16_t words[UNIT_POOL_CAPACITY];
    if (!file.Read(count, 4, 1) || *count > limit || (*count != 0 && !file.Read(words, 2, *count)))
        return false;
    for (uint32_t k = 0; k < *count; ++k) {
        const uint16_t i = words[k];
        // The range test stands first because i then indexes owners and seen. The caller clears
        // seen, so it decides how many lists count as one pass for finding repeats.
        if (i >= UNIT_POOL_CAPACITY || owners[i] < 0 || seen[i] || (owner >= 0 && owners[i] != owner))
            return false;
        seen[i] = 1;
    }
    return true;
}

}  // namespace

// Walks one record as Save writes it, without touching a live unit, and reports its owner. It
// tests versions, counts and order kinds but passes over the fields' values, so Load still makes
// its own tests of numbers, paths and groups.
bool Unit::SkipRecord(Z_File& file, int32_t* owner)
{
    uint32_t version = 0, objectVersion = 0;
    int32_t head[2];
    if (!file.Read(&version, 4, 1) || version != static_cast<uint32_t>(UNIT_SAVE_VERSION) || !file.Read(head, 4, 2))
        return false;
    if (head[0] < 0 || head[0] >= UNIT_KIND_COUNT || gDatLoader.FindRow(DAT_Units, head[0]) == nullptr || head[1] < 0 ||
        head[1] > UNIT_NEUTRAL_OWNER)
        return false;
    *owner = head[1];
    // The words TransferRecord moves: the same for every unit (counted once
    // on a unit of no kind, which saving only reads).
    static const uint32_t kWords = [] {
        const std::unique_ptr<Unit> probe = std::make_unique<Unit>();
        UnitRecordWords words;
        probe->TransferRecord(&words, 1);
        // On overflow this gives 257, a count Save does not write, since its own count stops at
        // 256.
        return words.overflow ? kUnitRecordWords + 1 : words.n;
    }();
    // The placement, then the two interpolators.
    if (!file.Read(&objectVersion, 4, 1) || objectVersion != GAME_OBJECT_VERSION || !file.Skip(16 * 4) ||
        !file.Skip(2 * 12 * 4))
        return false;
    // A version, an upper bound and the number of orders that follow. That number may not pass the
    // bound, nor the bound UNIT_ORDER_CAPACITY.
    int32_t orders[3];
    if (!file.Read(orders, 4, 3) || orders[0] != ORDER_HANDLER_VERSION || orders[1] < 0 ||
        orders[1] > UNIT_ORDER_CAPACITY || orders[2] < 0 || orders[2] > orders[1])
        return false;
    for (int32_t i = 0; i < orders[2]; ++i)
        if (!ReadCheckedOrder(file, false))
            return false;
    // The four bytes skipped first still belong to the order handler's record; the word count
    // comes after them.
    uint32_t count = 0;
    if (!file.Skip(4) || !file.Read(&count, 4, 1) || count != kWords || !file.Skip(int64_t(count) * 4))
        return false;
    // Techniques, links, the deferred and the pending order, the animation
    // and its playback.
    if (!file.Skip(3 * 4 + kLinkCount * 2) || !ReadCheckedOrder(file, true) || !ReadCheckedOrder(file, true) ||
        !file.Skip(3 * 4 + 4 + UnitModel::PLAYBACK_STATE_WORDS * 4))
        return false;
    // The last part of the record. Two bytes are skipped per handle, so 3 attackers take 6 bytes.
    uint32_t attackers = 0;
    return file.Read(&attackers, 4, 1) && attackers <= kSavedAttackers && file.Skip(int64_t(attackers) * 2);
}

// Reads the whole section and tests its shape without changing a live unit, so a bad file can be
// refused while the current game still stands. Returns 1 or 0, and through why a fixed text for
// the refusal, or null when the section passes. The section must reach to the end of the file.
int32_t UnitManager::CheckUnitsRecord(Z_File& file, const char** why)
{
    const char* reason = nullptr;
    // Returns 0 so that a test can note its reason and leave in one statement.
    auto refuse = [&](const char* text) {
        reason = text;
        return 0;
    };
    // The owner of each slot the section fills (-1: free).
    static int8_t owners[UNIT_POOL_CAPACITY];
    static uint8_t seen[UNIT_POOL_CAPACITY];
    // All bytes set to 0xFF read as -1 in an int8_t, so every slot begins as free.
    std::memset(owners, -1, sizeof(owners));
    // An inner function, so that every early return still reaches the lines below that hand the
    // reason to the caller.
    int32_t ok = [&]() -> int32_t {
        uint32_t head[2];
        if (!file.Read(head, 4, 2) || head[0] != kUnitSectionVersion)
            return refuse("the units' record has a bad version");
        if (head[1] > UNIT_POOL_CAPACITY)
            return refuse("the units' record holds more units than the pool");
        for (uint32_t i = 0; i < head[1]; ++i) {
            uint16_t handle = 0xFFFF;
            if (!file.Read(&handle, 2, 1))
                return refuse("the units' record is cut short");
            const uint32_t index = HandleToIndex(handle);
            if (index >= UNIT_POOL_CAPACITY || owners[index] >= 0)
                return refuse("a unit's record names a slot outside the pool or one taken twice");
            int32_t owner = 0;
            if (!Unit::SkipRecord(file, &owner))
                return refuse("a unit's record is not valid");
            // SkipRecord lets no negative owner through, so a filled slot cannot look free in the
            // later tests.
            owners[index] = static_cast<int8_t>(owner);
        }
        // The free slots: exactly those no unit takes, each once.
        static uint32_t free[UNIT_POOL_CAPACITY];
        uint32_t count = 0;
        if (!ReadIdRuns(file, free, UNIT_POOL_CAPACITY, 0x10000, &count) || count != UNIT_POOL_CAPACITY - head[1])
            return refuse("the units' free slots do not match the units");
        std::memset(seen, 0, sizeof(seen));
        // The count already equals the number of slots left. With none of them taken and none
        // named twice, the list must name every free slot.
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t index = HandleToIndex(static_cast<uint16_t>(free[k]));
            if (owners[index] >= 0 || seen[index])
                return refuse("the units' free slots do not match the units");
            seen[index] = 1;
        }
        // Each unit once, in its owner's list.
        std::memset(seen, 0, sizeof(seen));
        uint32_t listed = 0;
        for (int32_t p = 0; p < UNIT_PLAYER_COUNT; ++p) {
            // The limit shrinks as lists are read: with 10 units and 6 already listed, the next
            // list may name at most 4. listed can therefore not pass head[1], and the subtraction
            // does not wrap.
            if (!ReadListedUnits(file, head[1] - listed, owners, seen, p, &count))
                return refuse("the units' player lists do not name the units");
            listed += count;
        }
        // seen is kept across all players, so no unit counts twice, and equal totals mean that
        // every unit is in a list.
        if (listed != head[1])
            return refuse("the units' player lists do not name the units");
        // The kind and job records: each unit in at most one.
        const uint32_t perPlayer = static_cast<uint32_t>(UNIT_KIND_COUNT + UNIT_JOB_COUNT);
        // At most one record per player and kind or job: record[0] is the player and record[1]
        // runs over the kinds and jobs together. The third word is read but not tested.
        uint32_t records = 0;
        if (!file.Read(&records, 4, 1) || records > UNIT_PLAYER_COUNT * perPlayer)
            return refuse("the units' kind records are not valid");
        // Cleared once for all records, not per record, so a unit named in two of them is refused.
        // The owner passed below is -1, so a unit's owner is not compared with the record's
        // player.
        std::memset(seen, 0, sizeof(seen));
        for (uint32_t n = 0; n < records; ++n) {
            uint32_t record[3];
            if (!file.Read(record, 4, 3) || record[0] >= static_cast<uint32_t>(UNIT_PLAYER_COUNT) ||
                record[1] >= perPlayer || !ReadListedUnits(file, head[1], owners, seen, -1, &count))
                return refuse("the units' kind records are not valid");
        }
        if (!file.Skip(2 * 4))
            return refuse("the units' record is cut short");
        // The read position must be the file's end, so extra bytes are refused as well as missing
        // ones.
        int64_t at = 0;
        uint64_t size = 0;
        if (!file.Tell(at) || !file.GetSize64(size) || static_cast<uint64_t>(at) != size)
            return refuse("the units' record has bytes left over");
        return 1;
    }();
    // Callers that need no text may pass null.
    if (why != nullptr)
        *why = reason;
    return ok;
}

// The final pass, for when the buildings and world objects that units point to are back. It uses
// the handles still held from LoadUnits, so it must run before another load overwrites them. Slots
// whose building is still not found are given up here.
void UnitManager::RelinkLoadedUnits()
{
    uint32_t cursor = 0;
    while (Unit* u = NextUnit(&cursor))
        u->RelinkAfterLoad(1);
}
