// Units and buildings: work slots and model points, the unit inside
// (training, battle gear), research, the batch of docked units, units
// leaving for the gather point, the watchtower's garrison and the stable's
// horses.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Game/ComputerPlayers.h"
#include "Game/GameFeedback.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingData.h"
#include "UnitsAndBuildings/BuildingGeometry.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/TurnClock.h"
#include "Game/GameClock.h"
#include "Game/PlayerManager.h"
#include "Game/ProgramLog.h"
#include "UnitsAndBuildings/DockingManager.h"
#include "UnitsAndBuildings/FreeSpot.h"
#include "UnitsAndBuildings/OrderHandler.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitHorseOrders.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/EffectManager.h"
#include "World/Level.h"
#include "World/LightningManager.h"
#include "World/Terrain.h"
#include "World/Weather.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_MathFunc.h"
#include "z_standard/Z_Random.h"
#include "Game/GameCoverage.h"

namespace {

// A unit that leaves a building fades in from the turn it comes out (the
// stamp is read by drawing alone).
void StartAppearance(Unit* u)
{
    const uint32_t now = gGameClock.GetGameTime();
    // The stamp written is never 0: a unit that comes out at game time 0 gets 1 instead.
    u->m_SpawnFadeStart = now != 0 ? now : 1u;
}

// Progress is kept as a percentage in 16.16 fixed point, so a finished activity stands at 6553600.
// Every timed job below compares its progress with this value.
constexpr int32_t kHundred = 100 << 16;
// What the local player reads when a unit comes out trained or fitted with
// its gear (front end's table), and when research ends (in-game messages).
constexpr int32_t kUnitReadyText = 190, kResearchDoneText = 34;
// A batch that makes a unit of kind 39 calls it out with a sound of its own.
constexpr int32_t kBatchCallKind = 39, kBatchCallSound = 416;
// The body a unit leaving a building needs at its exit, and how far from the
// gathering point a spot of its own is sought.
constexpr float kExitBodyRadius = 1.0f, kGatherSpotReach = 12.0f;

// The battle gear a unit gets at the building kind (the unit's own rule);
// -1 none.
int32_t GearFor(const Unit* unit, int32_t buildingKind)
{
    return unit != nullptr ? unit->GetGearIdOfferedBy(buildingKind) : -1;
}

// One step of a timed activity: 100 percent over `time` (16.16 seconds).
int32_t ProgressStep(int32_t time)
{
    // The time lookups answer -65535 when they find no row, and that negative time takes this
    // branch too, so the activity ends on its first turn.
    if (time <= 0)
        return kHundred;  // no time at all: done at once
    // The multiplication comes first to keep precision. With turns of 0.1 seconds and a time of 20
    // seconds, 100 * 0.1 = 10, and 10 / 20 = 0.5 percent per turn, so the job takes 200 turns.
    return Z_FixedDiv(Z_FixedMul(kHundred, GameTurnClock().GetTurnSeconds()), time);
}

// The creature follows the unit from now on: a herd creature of the unit's
// owner, led by it, its base order following (mode 27) at the priority it
// had.
void LeadCreature(Unit* creature, Unit* leader)
{
    // Read before the change of type, so that the base order can be given the creature's earlier
    // priority again further down.
    const int32_t priority = creature->GetOrderPriority();
    creature->ChangeType(UNIT_KIND_CREATURE, leader->m_Owner);
    creature->m_pHerdLeader = leader;
    // Mode 27 replaces the waiting mode 29, and 0xFFFF replaces the handle of the building waited
    // in. WaitsFor therefore stops matching this creature, which is what lets AttachCreatures move
    // on to the next one.
    if (OrderNode* base = creature->m_Orders.GetBase()) {
        base->order.m_Kind = ORDER_FOLLOWER;
        base->order.m_Priority = priority;
        base->order.SetInt(20, 0xFFFF);
        base->order.SetInt(24, 27);
        base->order.SetInt(28, 0xFFFF);
    }
}

// The creature is waiting inside the building (it went in with its leader).
bool WaitsFor(Unit* creature, const Building* b)
{
    // Waiting is read from the base order alone: a follower order in mode 29 whose value 28 is
    // this building's handle. A creature waiting in another building fails on the handle.
    const OrderNode* base = creature->m_Orders.GetBase();
    return creature->m_Kind == UNIT_KIND_CREATURE && !creature->IsDead() && base != nullptr &&
           base->order.m_Kind == ORDER_FOLLOWER && base->order.GetInt(24) == 29 &&
           base->order.GetInt(28) == static_cast<int32_t>(b->GetHandle());
}

// Turns a 16.16 percentage into a 16.16 fraction held within 0..65536. The factor 655 is 65536 /
// 100 cut to a whole number, so 50 percent gives 32750 and a full 100 percent gives 65500,
// slightly under 1.0. Progress that has run past 100 is capped.
int32_t ToFraction(int32_t progress)
{
    const int32_t f = Z_FixedMul(progress, 655);
    return f < 0 ? 0 : (f > 65536 ? 65536 : f);
}

}  // namespace

// --- Geometry -------------------------------------------------------------------------

int32_t Building::GetAttachmentTransform(int32_t point, int32_t index, Z_OrientedBox& out) const
{
    // Point 6 stands for the collision boxes, with the index choosing the box. Other points answer
    // 0 and leave the output untouched.
    if (point != 6)
        return 0;
    return BuildingGeometry::GetCollisionBox(this, index, out);
}

int32_t Building::GetCollisionBoxCount() const
{
    return BuildingGeometry::GetCollisionBoxCount(this);
}

int32_t Building::GetCollisionBox(int32_t index, Z_OrientedBox& out) const
{
    return BuildingGeometry::GetCollisionBox(this, index, out);
}

// Turns a point in the building's own frame into world coordinates: rotate by the orientation,
// then add the position. Height is left out, so the result is a ground-plane point.
void Building::LocalToWorld(float lx, float ly, float* x, float* y) const
{
    Z_Vector v(lx, ly, 0.0f);
    m_Orientation.Rotate(v);
    *x = m_Position.x + v.x;
    *y = m_Position.y + v.y;
}

// Works in the building's own frame, where the footprint is an axis-aligned rectangle: the offset
// is rotated back, clamped to the half extents and rotated out again. With half extents 3 and 2, a
// local point (5, 1) becomes (3, 1). A point already inside the footprint comes back with its own
// x and y. The height is the building's, not the caller's.
void Building::GetNearestPoint(const Z_Vector& from, Z_Vector& out) const
{
    Z_Quaternion inverse = m_Orientation;
    // The conjugate serves as the inverse rotation, which holds as long as the orientation is a
    // unit quaternion.
    inverse.Conjugate();
    Z_Vector d(from.x - m_Position.x, from.y - m_Position.y, 0.0f);
    inverse.Rotate(d);
    const float hx = m_FootprintHalfExtents.x, hy = m_FootprintHalfExtents.y;
    const float lx = d.x < -hx ? -hx : (d.x > hx ? hx : d.x);
    const float ly = d.y < -hy ? -hy : (d.y > hy ? hy : d.y);
    LocalToWorld(lx, ly, &out.x, &out.y);
    out.z = m_Position.z;
}

// Distance in the ground plane to the footprint, not to the building's middle. It is 0 for a point
// inside the footprint, and height plays no part. The nearest point is handed back only if the
// caller passes somewhere to put it.
float Building::DistanceToSurface(const Z_Vector& point, Z_Vector* nearest) const
{
    Z_Vector n;
    GetNearestPoint(point, n);
    if (nearest)
        *nearest = n;
    const float dx = point.x - n.x, dy = point.y - n.y;
    return std::sqrt(dx * dx + dy * dy);
}

int32_t Building::GetHardpointPosition(uint32_t bit, Z_Vector& out) const
{
    return BuildingGeometry::GetFlaggedPoint(this, static_cast<int32_t>(bit), out);
}

int32_t Building::GetHardpointXY(int32_t bit, float* x, float* y) const
{
    Z_Vector p;
    // On failure x and y are left as they were, so a caller has to test the result before using
    // them.
    if (!BuildingGeometry::GetFlaggedPoint(this, bit, p))
        return 0;
    *x = p.x;
    *y = p.y;
    return 1;
}

int32_t Building::GetWorkSlotCount() const
{
    return BuildingGeometry::GetWorkSlotCount(this);
}

int32_t Building::IsWorkSlotTaken(int32_t slot) const
{
    // The range test comes first, so an out-of-range slot reads as not taken instead of reading
    // past the array.
    return slot >= 0 && slot < BUILDING_SLOT_COUNT && m_SlotOccupant[slot] != nullptr ? 1 : 0;
}

// Looks through the model's slots for the closest one without an occupant. BUILDING_SLOT_COUNT in
// the slot doubles as "nothing found": on failure the slot holds that value, the distance is not
// written and the result is 0.
int32_t Building::FindNearestFreeSlot(const Z_Vector& point, int32_t* slot, float* distance) const
{
    *slot = BUILDING_SLOT_COUNT;
    float best = 0.0f;
    const int32_t n = GetWorkSlotCount();
    for (int32_t k = 0; k < n; ++k) {
        if (m_SlotOccupant[k] != nullptr)
            continue;
        const Z_Vector p = BuildingGeometry::GetWorkSlotPosition(this, k);
        const float dx = p.x - point.x, dy = p.y - point.y;
        // Squared distances are enough for comparing; the root is taken once, for the winner. The
        // comparison is strict, so of two equally near slots the lower index is kept.
        const float d = dx * dx + dy * dy;
        if (*slot == BUILDING_SLOT_COUNT || d < best) {
            *slot = k;
            best = d;
        }
    }
    if (*slot == BUILDING_SLOT_COUNT)
        return 0;
    *distance = std::sqrt(best);
    return 1;
}

int32_t Building::GetSlotPosition(int32_t slot, Z_Vector& out) const
{
    if (slot < 0 || slot >= GetWorkSlotCount())
        return 0;
    out = BuildingGeometry::GetWorkSlotPosition(this, slot);
    return 1;
}

void Building::SetSlotOccupant(int32_t slot, Unit* unit)
{
    // A slot outside the array is ignored. Passing null as the unit frees the slot.
    if (slot >= 0 && slot < BUILDING_SLOT_COUNT)
        m_SlotOccupant[slot] = unit;
}

void Building::ReleaseSlotsOf(const Unit* unit)
{
    // Goes over the whole array and not just the model's slots, so no entry keeps pointing at the
    // unit, even if it held several.
    for (Unit*& occupant : m_SlotOccupant)
        if (occupant == unit)
            occupant = nullptr;
}

int32_t Building::CountUsedSlots() const
{
    int32_t n = 0;
    for (int32_t k = 0; k < GetWorkSlotCount(); ++k)
        n += m_SlotOccupant[k] != nullptr ? 1 : 0;
    return n;
}

int32_t Building::AreWorkSlotsFull() const
{
    // A building whose model has no work slots counts as full, since 0 used equals 0 present.
    return CountUsedSlots() == GetWorkSlotCount() ? 1 : 0;
}

void Building::ExitPoint(Z_Vector& out) const
{
    // Hardpoint 15 is the door. When the model has one, its position is the exit and no search is
    // made.
    if (GetHardpointPosition(15, out))
        return;
    // Without a door: the free spot nearest the building's middle, which
    // lies outside its walls (the building's own rectangle blocks).
    Z_Vector spot(m_Position.x, m_Position.y, m_Position.z);
    // The search has to reach past the walls from the middle, hence the larger half extent plus a
    // margin. Half extents of 5 and 3 give a reach of 9. If no spot is free, the exit is the
    // middle itself, a case SpawnUnit allows for when it works out the facing.
    const float reach = std::max(m_BoxHalfExtents.x, m_BoxHalfExtents.y) + 4.0f;
    out = FindFreeSpot(m_Position, kExitBodyRadius, &spot, nullptr, reach, nullptr, 0, 0) ? spot : m_Position;
}

// --- Training queries ----------------------------------------------------------------------

int32_t Building::GetTrainingResult(int32_t kind) const
{
    if (m_pRow == nullptr)
        return -1;
    // The first pair whose input matches decides. The answer -1 means that this building does not
    // train the kind; AcceptTrainee refuses the unit on it, and ChooseUnitAction uses it to tell
    // whether a rally building can take the unit.
    for (int32_t p = 0; p < BUILDING_TRAINING_PAIRS; ++p)
        if (BuildingData::TrainingInput(m_pRow, p) == kind)
            return BuildingData::TrainingOutput(m_pRow, p);
    return -1;
}

int32_t Building::CanProduce(int32_t kind) const
{
    // A peasant hut answers no before its training pairs are looked at.
    if (IsPeasantHut(1) || m_pRow == nullptr)
        return 0;
    for (int32_t p = 0; p < BUILDING_TRAINING_PAIRS; ++p)
        if (BuildingData::TrainingOutput(m_pRow, p) == kind)
            return 1;
    return 0;
}

// Gives the training time in 16.16 seconds: the row's time for the first matching pair, scaled by
// one factor that the owner's unlocked techniques may set. Without an owner, a row or a matching
// pair the answer is -65535, which ProgressStep treats as no time at all.
int32_t Building::GetTrainingTime(int32_t inputKind) const
{
    const Player* owner = PlayerManager::GetPlayer(m_Owner);
    if (owner == nullptr || m_pRow == nullptr)
        return -65535;
    int32_t pair = -1;
    for (int32_t p = 0; p < BUILDING_TRAINING_PAIRS && pair < 0; ++p)
        if (BuildingData::TrainingInput(m_pRow, p) == inputKind)
            pair = p;
    if (pair < 0)
        return -65535;
    const int32_t output = BuildingData::TrainingOutput(m_pRow, pair);
    int32_t f = 65536;
    // With last below first the technique loop does not run, so an owner of a clan not listed here
    // trains at the plain time.
    int32_t first = 0, last = -1;
    switch (owner->GetClan()) {
    case 0:
        first = 0, last = 24;
        break;
    case 3:
        first = 25, last = 39;
        break;
    case 2:
        first = 40, last = 54;
        break;
    case 5:
        first = 55, last = 69;
        break;
    default:
        break;
    }
    for (int32_t id = first; id <= last; ++id) {
        const DatTechniquesRow* t = BuildingData::FindTechnique(id);
        // A technique counts only if its row exists, the owner has it unlocked and its c11 names
        // this building's kind.
        if (t == nullptr || !owner->TestUnlockBit(static_cast<uint32_t>(id)) || static_cast<int32_t>(t->c11) != m_Kind)
            continue;
        // It must also apply to this training, either through the owner's clan in c4 or because
        // one of c5 to c8 is the kind being produced.
        const bool byClan = t->c4 != -1 && t->c4 == owner->GetClan();
        const bool byKind = t->c5 == output || t->c6 == output || t->c7 == output || t->c8 == output;
        if (!byClan && !byKind)
            continue;
        // A row carries four code and value pairs; code 11 is the one that sets the training time
        // factor. It replaces the factor instead of multiplying it, so the last match in id order
        // wins. Factors of 0.8 and then 0.5 leave 0.5, and a 20 second training takes 10 seconds.
        const int32_t codes[4] = {t->c12, t->c19, t->c21, t->c23};
        const float values[4] = {t->c13, t->c20, t->c22, t->c24};
        for (int32_t e = 0; e < 4; ++e)
            if (codes[e] == 11)
                f = static_cast<int32_t>(values[e] * 65536.0f + 0.5f);
    }
    const float time = BuildingData::TrainingTime(m_pRow, pair);
    return Z_FixedMul(f, static_cast<int32_t>(time * 65536.0f + 0.5f));
}

int32_t Building::GetTechniqueTime(int32_t id)
{
    const DatTechniquesRow* t = BuildingData::FindTechnique(id);
    // The row holds whole seconds; the shift makes them 16.16, so 30 becomes 1966080.
    return t != nullptr ? t->researchTime << 16 : -65535;
}

int32_t Building::GetBattleGearTime(int32_t id)
{
    const DatBattleGearRow* g = BuildingData::FindBattleGear(id);
    return g != nullptr ? g->fittingTime << 16 : -65535;
}

int32_t Building::GetTrainingProgress() const
{
    // A unit inside is reported ahead of a running batch. The batch keeps its common progress in
    // its first record, so that one stands for all of them.
    if (HasOccupant())
        return ToFraction(m_Occupant.progress);
    if (m_QueueRunning && m_QueueCount > 0)
        return ToFraction(m_Queue[0].progress);
    return 0;
}

int32_t Building::GetFittingProgress() const
{
    return IsFittingGear() ? ToFraction(m_Occupant.progress) : 0;
}

int32_t Building::GetResearchProgress() const
{
    return IsResearching() ? ToFraction(m_UpgradeProgress) : 0;
}

// --- The unit inside -----------------------------------------------------------------------

int32_t Building::SetTrainee(Unit* unit, int32_t value)
{
    // One unit at a time can hold the place. If the same unit asks again it gets 1, but the
    // reservation value stored the first time stays; another unit gets 0 until ClearTrainee frees
    // the place.
    if (m_Occupant.unit != nullptr)
        return m_Occupant.unit == unit ? 1 : 0;
    m_Occupant.unit = unit;
    m_Occupant.reservation = value;
    return 1;
}

int32_t Building::AcceptsVisitor(const Unit* unit) const
{
    return (m_Occupant.unit == nullptr || m_Occupant.unit == unit) ? 1 : 0;
}

void Building::ClearTrainee()
{
    // Drops just the unit and its reservation. Kind, progress and the other recorded values are
    // left as they are, unlike with Reset.
    m_Occupant.unit = nullptr;
    m_Occupant.reservation = -1;
}

// Writes down what is needed to make the unit again later, since units come out through SpawnUnit
// as newly created ones. The reservation is not touched. 0xFFFF in the mount handle means no
// mount.
void Building::FillOccupant(BuildingOccupant& r, Unit* unit) const
{
    r.unit = unit;
    r.kind = unit->GetKindId();
    r.handle = unit->GetHandle();
    r.progress = 0;
    r.hitPoints = unit->GetHealth();
    r.stamina = unit->GetStamina();
    r.warParty = unit->m_WarParty;
    r.group = unit->m_GroupLabel;
    r.group2 = unit->m_GroupLabel2;
    r.mountHandle = unit->GetMount() != nullptr ? unit->GetMount()->GetHandle() : 0xFFFFu;
}

int32_t Building::AcceptTrainee(Unit* unit)
{
    // Every condition is tested before anything is paid, so a refusal costs the owner nothing. A
    // building with research or gear fitting under way refuses too, as m_UpgradeId serves one
    // activity at a time.
    if (unit == nullptr || HasOccupant() || IsDead() || HasUpgrade())
        return 0;
    Player* owner = PlayerManager::GetPlayer(m_Owner);
    if (owner == nullptr)
        return 0;
    const int32_t out = GetTrainingResult(unit->GetKindId());
    if (out < 0)
        return 0;
    // The price depends on the kind that comes out, not on the one that goes in. EjectOccupant
    // looks it up the same way when it pays it back.
    const int32_t rice = UnitManager::GetRiceCost(m_Owner, out, m_Kind);
    const int32_t water = UnitManager::GetWaterCost(m_Owner, out, m_Kind);
    const bool riceShort = owner->GetRice() < static_cast<uint32_t>(rice);
    const bool waterShort = owner->GetWater() < static_cast<uint32_t>(water);
    if (riceShort || waterShort) {
        ReportShortage(unit, rice, water, riceShort, waterShort);
        return 0;
    }
    // The unit can pay now, so the mark is cleared and a later shortage will be reported to the
    // player again.
    unit->m_ShortageReported = 0;
    m_WorkEffects = 1;
    m_DockEffects = 0;
    owner->SubtractRice(static_cast<uint32_t>(rice));
    owner->SubtractWater(static_cast<uint32_t>(water));
    FillOccupant(m_Occupant, unit);
    return 1;
}

// A unit at the door whose owner cannot pay: a computer owner's planner
// wants the rice and water; the local player hears of it once per unit
// (rice short: message 32 and sound 20; water short: message 31, and sound 21
// unless 20 played), unless the console is hidden.
void Building::ReportShortage(Unit* unit, int32_t rice, int32_t water, bool riceShort, bool waterShort) const
{
    // The demand is entered at each refused attempt; the once-per-unit mark below limits the
    // messages to the local player only.
    if (IsComputerOwned())
        TheComputerPlayers().AddDemand(m_Owner, rice, water);
    if (m_Owner != PlayerManager::GetLocalPlayer() || unit->m_ShortageReported != 0 ||
        Feedback().IsConsoleHidden() != 0)
        return;
    unit->m_ShortageReported = 1;
    if (riceShort) {
        Feedback().TableMessage(GameFeedback::MESSAGES_IN_GAME, 32);
        Feedback().PlayInterfaceSound(m_Owner, 20, 0);
    }
    if (waterShort) {
        Feedback().TableMessage(GameFeedback::MESSAGES_IN_GAME, 31);
        if (!riceShort)
            Feedback().PlayInterfaceSound(m_Owner, 21, 0);
    }
}

int32_t Building::AcceptGearUnit(Unit* unit)
{
    if (unit == nullptr || HasOccupant() || IsDead() || unit->IsDead() || HasUpgrade())
        return 0;
    const int32_t gear = GearFor(unit, m_Kind);
    const DatBattleGearRow* g = BuildingData::FindBattleGear(gear);
    Player* owner = PlayerManager::GetPlayer(m_Owner);
    if (g == nullptr || owner == nullptr)
        return 0;
    // A shortage here goes to a computer owner's demands but gives no message, unlike the one in
    // AcceptTrainee.
    if (owner->GetRice() < static_cast<uint32_t>(g->riceCost) ||
        owner->GetWater() < static_cast<uint32_t>(g->waterCost)) {
        if (IsComputerOwned())
            TheComputerPlayers().AddDemand(m_Owner, g->riceCost, g->waterCost);
        return 0;
    }
    m_WorkEffects = 1;
    m_DockEffects = 0;
    owner->SubtractRice(static_cast<uint32_t>(g->riceCost));
    owner->SubtractWater(static_cast<uint32_t>(g->waterCost));
    FillOccupant(m_Occupant, unit);
    // m_UpgradeId holds the gear id during a fitting and the technique id during research. The
    // presence of an occupant tells the two apart, which is why CancelResearch stops when there is
    // one.
    m_UpgradeId = gear;
    m_UpgradeProgress = 0;
    return 1;
}

// A unit that was inside comes out as it went in.
void Building::ReturnOccupant(const BuildingOccupant& r)
{
    // An empty record has a negative kind and gives nothing back.
    if (r.kind < 0)
        return;
    Unit* u = SpawnUnit(r.kind, m_Owner);
    if (u == nullptr)
        return;
    // SpawnUnit makes a new unit, so the state it had on entering has to be written over the fresh
    // one.
    u->SetHealth(r.hitPoints);
    u->SetStamina(r.stamina);
    u->m_WarParty = r.warParty;
    u->m_GroupLabel = r.group;
    u->m_GroupLabel2 = r.group2;
    // The computer player takes the unit back like one it had made.
    TheComputerPlayers().OnUnitProduced(this, u);
}

void Building::TellLocalOwner(int32_t table, int32_t entry) const
{
    // Other players' events are silent here. A negative entry gives the minimap alert without a
    // text.
    if (m_Owner != PlayerManager::GetLocalPlayer())
        return;
    Feedback().MinimapAlert(m_Position.x, m_Position.y);
    if (entry >= 0)
        Feedback().TableMessage(static_cast<GameFeedback::MessageTable>(table), entry);
}

// Moves the training on by one step per call and brings out the new unit at 100 percent. With
// nobody inside it just switches off the work effects, and not even that while research or a batch
// still needs them.
void Building::TrainOccupant(uint32_t)
{
    if (!HasOccupant()) {
        if (!HasUpgrade() && !m_QueueRunning)
            m_WorkEffects = 0;
        return;
    }
    m_WorkEffects = 1;
    int32_t step = ProgressStep(GetTrainingTime(m_Occupant.kind));
    // ComputerFactor scales the step of training; gear fitting, research and batches advance
    // without it.
    step = Z_FixedMul(step, ComputerFactor());
    m_Occupant.progress += step;
    if (m_Occupant.progress < kHundred)
        return;
    m_WorkEffects = 0;
    // The occupant record is kept until a unit really exists. If none can be made, progress stays
    // above 100 and the next call comes straight back here.
    Unit* u = SpawnUnit(GetTrainingResult(m_Occupant.kind), m_Owner);
    if (u == nullptr)
        return;  // tried again next turn
    // Group labels and war party pass to the new unit, but hit points and stamina do not: it is of
    // another kind and keeps the values it was created with.
    u->m_GroupLabel = m_Occupant.group;
    u->m_GroupLabel2 = m_Occupant.group2;
    u->m_WarParty = m_Occupant.warParty;
    PlayerManager::CountUnitTrained(m_Owner);
    TheComputerPlayers().OnUnitProduced(this, u);
    m_Occupant.Reset();
    TellLocalOwner(GameFeedback::MESSAGES_FRONT_END, kUnitReadyText);
    // A creature keeper trained at the creature stable takes creatures along.
    if (u->GetKindId() == 50 && m_Kind == 68) {
        // The number is fixed before the loop because TakeHorse lowers m_CreatureCount as it goes.
        // With 5 creatures inside and a herd size of 3, three leave. LeadCreature then replaces
        // the stable mode that TakeHorse gave them.
        const int32_t capacity = UnitKindData::GetHerdSize(u->m_pKindData);
        const int32_t n = m_CreatureCount < capacity ? m_CreatureCount : capacity;
        for (int32_t i = 0; i < n; ++i)
            if (Unit* creature = TakeHorse())
                LeadCreature(creature, u);
    }
}

void Building::FitOccupantGear(uint32_t)
{
    m_WorkEffects = 1;
    m_Occupant.progress += ProgressStep(GetBattleGearTime(m_UpgradeId));
    if (m_Occupant.progress < kHundred)
        return;
    m_WorkEffects = 0;
    // The same kind comes out as went in, so unlike after training its hit points and stamina are
    // put back. If no unit can be made, record and gear id stay for another try on the next call.
    Unit* u = SpawnUnit(m_Occupant.kind, m_Owner);
    if (u == nullptr)
        return;
    u->SetHealth(m_Occupant.hitPoints);
    u->SetStamina(m_Occupant.stamina);
    u->m_WarParty = m_Occupant.warParty;
    u->m_GroupLabel = m_Occupant.group;
    u->m_GroupLabel2 = m_Occupant.group2;
    // Has to come before m_UpgradeId is set to -1 below, since that field is the sole record of
    // which gear was being fitted.
    u->EquipBattleGear(m_UpgradeId);
    TheComputerPlayers().OnUnitProduced(this, u);
    TheComputerPlayers().OnGearFitted(u);
    PlayerManager::CountGearFitted(m_Owner);
    m_Occupant.Reset();
    m_UpgradeId = -1;
    m_UpgradeProgress = 0;
    TellLocalOwner(GameFeedback::MESSAGES_FRONT_END, kUnitReadyText);
}

void Building::UpdateResearch(uint32_t)
{
    m_UpgradeProgress += ProgressStep(GetTechniqueTime(m_UpgradeId));
    if (m_UpgradeProgress < kHundred)
        return;
    // The id is saved because the building is made idle first; by the time the player learns the
    // technique, no research is registered here any more.
    const int32_t id = m_UpgradeId;
    m_UpgradeProgress = 0;
    m_UpgradeId = -1;
    m_WorkEffects = 0;
    if (Player* p = PlayerManager::GetPlayer(m_Owner))
        if (const DatTechniquesRow* t = BuildingData::FindTechnique(id))
            p->LearnTechnique(t);
    PlayerManager::CountResearchDone(m_Owner);
    ShellLog(Z_String("Research done: technique %d at building kind %d of player %d", id, m_Kind, m_Owner));
    TellLocalOwner(GameFeedback::MESSAGES_IN_GAME, kResearchDoneText);
}

int32_t Building::StartResearch(int32_t technique)
{
    // -1 is the mark for "no research", so it cannot be started. Nothing is charged here.
    if (technique == -1 || IsDead())
        return 0;
    m_UpgradeProgress = 0;
    m_UpgradeId = technique;
    m_WorkEffects = 1;
    m_DockEffects = 0;
    ShellLog(Z_String("Research started: technique %d at building kind %d of player %d", technique, m_Kind, m_Owner));
    return 1;
}

// Makes the building idle again without giving anything back; the refund is made in CancelResearch
// before it calls this.
void Building::ClearResearch()
{
    m_UpgradeId = -1;
    m_UpgradeProgress = 0;
    m_WorkEffects = m_DockEffects = 0;
}

void Building::CancelResearch()
{
    m_WorkEffects = m_DockEffects = 0;
    // With an occupant inside, m_UpgradeId is a gear id and not a technique, so that case is left
    // to EjectOccupant.
    if (IsDead() || !HasUpgrade() || HasOccupant())
        return;
    Player* p = PlayerManager::GetPlayer(m_Owner);
    const DatTechniquesRow* t = BuildingData::FindTechnique(m_UpgradeId);
    if (p == nullptr || t == nullptr) {
        ClearResearch();
        return;
    }
    // c1 chooses the kind of points and c2 is the amount. The same amount returns to the pool and
    // leaves the committed total, which keeps the two in step.
    if (t->c1 != 0)
        p->AddToYangPoints(t->c2);
    else
        p->AddToYinPoints(t->c2);
    p->SubtractCommitted(t->c2);
    p->CancelTechnique(t, this);
    ClearResearch();
}

void Building::EjectOccupant()
{
    m_WorkEffects = m_DockEffects = 0;
    if (IsDead())
        return;
    // A running batch goes first and ends the call: FlushQueue gives back the units it took in,
    // and no rice or water is refunded for them.
    if (m_QueueRunning) {
        FlushQueue();
        return;
    }
    if (!HasOccupant())
        return;
    if (Player* owner = PlayerManager::GetPlayer(m_Owner)) {
        // The refund follows the activity: the gear row's cost for a fitting, otherwise the
        // training price for the kind that would have come out, looked up as it stands now.
        if (IsFittingGear()) {
            if (const DatBattleGearRow* g = BuildingData::FindBattleGear(m_UpgradeId)) {
                owner->AddRice(static_cast<uint32_t>(g->riceCost), 0);
                owner->AddWater(static_cast<uint32_t>(g->waterCost), 0);
            }
            m_UpgradeId = -1;
            m_UpgradeProgress = 0;
        } else {
            const int32_t out = GetTrainingResult(m_Occupant.kind);
            owner->AddRice(static_cast<uint32_t>(UnitManager::GetRiceCost(m_Owner, out, m_Kind)), 0);
            owner->AddWater(static_cast<uint32_t>(UnitManager::GetWaterCost(m_Owner, out, m_Kind)), 0);
        }
    }
    // The record is copied and the building emptied first, so the place is already free while the
    // unit is made and given its orders.
    const BuildingOccupant r = m_Occupant;
    m_Occupant.Reset();
    ReturnOccupant(r);
}

void Building::SetOccupantWarParty(int32_t warParty)
{
    if (HasOccupant())
        m_Occupant.warParty = warParty;
}

// --- Batch queue ------------------------------------------------------------------------

int32_t Building::StartQueue(uint32_t now)
{
    if (IsDead() || m_pRow == nullptr)
        return 0;
    m_DockEffects = 0;
    m_WorkEffects = 1;
    m_QueueCount = 0;
    const uint32_t n = DockingManager::CountDocked(this);
    // A batch size of 0 or less in the row counts as 1, so an empty dock cannot start a batch.
    const uint32_t needed = m_pRow->batchSize > 0 ? static_cast<uint32_t>(m_pRow->batchSize) : 1u;
    if (n < needed || n > kQueueCapacity)
        return 0;
    for (uint32_t i = 0; i < n; ++i) {
        const DockedRecord r = DockingManager::GetDockedRecord(this, i);
        BuildingOccupant& q = m_Queue[i];
        q.Reset();
        q.kind = r.kind;
        q.handle = r.handle;
        q.hitPoints = r.health;
        q.stamina = r.stamina;
        q.warParty = r.warParty;
        q.group = r.label;
        q.group2 = r.label2;
    }
    m_QueueCount = n;
    // Removal begins once all records are copied, as the copying goes by dock index. It takes
    // index 0 each time instead of counting upwards.
    for (uint32_t i = 0; i < n; ++i)
        DockingManager::RemoveDocked(this, 0);
    m_QueueRunning = 1;
    m_LightningTime = now;
    // A draw from -2 to 2 plus 3, times 1000, gives a wait of 1000 to 5000 on the game clock; a
    // draw of -0.5 gives 2500.
    m_LightningInterval = static_cast<uint32_t>((gBuildingRand.NextFloat(-2.0f, 2.0f) + 3.0f) * 1000.0f);
    return 1;
}

void Building::UpdateQueue(uint32_t now)
{
    if (m_QueueCount == 0) {
        m_QueueRunning = 0;
        return;
    }
    // The first record alone carries the progress of the whole batch; the others just hold their
    // units' data.
    m_Queue[0].progress += ProgressStep(m_pRow != nullptr ? m_pRow->batchTime << 16 : 0);
    if (m_Queue[0].progress >= kHundred) {
        m_WorkEffects = m_DockEffects = 0;
        // However many units went in, a single one comes out, with the war party of the first
        // record. If it cannot be made, the queue stays and the next call tries again.
        Unit* u = SpawnUnit(m_pRow->batchOutput, m_Owner);
        if (u == nullptr)
            return;
        if (m_pRow->batchOutput == kBatchCallKind) {
            const float at[3] = {m_Position.x, m_Position.y, m_Position.z};
            Feedback().PlaySoundEventAt(kBatchCallSound, at, 0.0f, 1, -1.0f, 20.0f, 40.0f);
        }
        PlayerManager::CountUnitTrained(m_Owner);
        u->m_WarParty = m_Queue[0].warParty;
        TheComputerPlayers().OnUnitProduced(this, u);
        for (BuildingOccupant& q : m_Queue)
            q.Reset();
        TellLocalOwner(GameFeedback::MESSAGES_FRONT_END, kUnitReadyText);
        m_QueueCount = 0;
        m_QueueRunning = 0;
        return;
    }
    if (m_Kind == 52 && now - m_LightningTime > m_LightningInterval) {
        // The storm over the batch: a bolt from the sky strikes the model's
        // dock-effect point; a building without one only times the next.
        Z_Vector p;
        if (BuildingGeometry::GetDockEffectPoint(this, p)) {
            // The bolt starts at height 30, up to 10 to either side of the point it strikes. The
            // clamp keeps that start on the map: in a world 128 wide, an x of 130 becomes 127.
            const float dx = gBuildingRand.NextFloat(-10.0f, 10.0f);
            const float dy = gBuildingRand.NextFloat(-10.0f, 10.0f);
            Z_Vector from(p.x + dx, p.y + dy, 30.0f);
            if (const Terrain* t = gLevel.GetTerrain()) {
                from.x = std::clamp(from.x, 0.0f, static_cast<float>(t->GetWorldWidth()) - 1.0f);
                from.y = std::clamp(from.y, 0.0f, static_cast<float>(t->GetWorldHeight()) - 1.0f);
            }
            const uint32_t duration = static_cast<uint32_t>(gBuildingRand.NextRange(250, 500));
            LightningManager::CreateBolt(from, p, duration, 278, 278, 410);
            Weather::FlashLightning(1, &p);
        }
        m_LightningTime = now;
        m_LightningInterval = static_cast<uint32_t>((gBuildingRand.NextFloat(-2.0f, 2.0f) + 3.0f) * 1000.0f);
    }
}

// Gives the batch's units back if one is running and wipes the records in either case, so
// leftovers of a batch that is not running bring out no units.
void Building::FlushQueue()
{
    if (m_QueueRunning)
        for (uint32_t i = 0; i < m_QueueCount; ++i) {
            const BuildingOccupant r = m_Queue[i];
            ReturnOccupant(r);
        }
    for (BuildingOccupant& q : m_Queue)
        q.Reset();
    m_QueueCount = 0;
    m_QueueRunning = 0;
}

// --- Units leaving -------------------------------------------------------------------------

Unit* Building::SpawnUnit(int32_t kind, int32_t player)
{
    if (kind < 0 || PlayerManager::GetPlayer(player) == nullptr || PlayerManager::GetPlayer(m_Owner) == nullptr)
        return nullptr;
    Z_Vector exit;
    ExitPoint(exit);
    if (const Terrain* t = gLevel.GetTerrain())
        exit.z = t->GetHeight(exit.x, exit.y);
    // Facing away from the building, through the exit.
    const float dx = exit.x - m_Position.x, dy = exit.y - m_Position.y;
    // When the exit is the building's middle there is no direction to take, so the facing is 0. An
    // exit straight along +y gives about 1.57 radians.
    const float facing = (dx == 0.0f && dy == 0.0f)
                             ? 0.0f
                             : static_cast<float>(Z_Atan2(static_cast<double>(dy), static_cast<double>(dx)));
    Unit* u = UnitManager::CreateUnit(kind, player, exit, facing);
    if (u == nullptr)
        return nullptr;
    StartAppearance(u);
    GameCoverage::Count(COVERAGE_UNIT_TRAINED, kind);
    // The row's effect on a unit it makes rides with the unit.
    if (m_pRow != nullptr && m_pRow->producedEffect != -1)
        if (Effect* e = EffectManager::SpawnEffect(m_pRow->producedEffect, nullptr)) {
            e->SetPosition(u->m_Position);
            e->AttachToUnit(u);
        }
    AttachCreatures(u);
    ChooseUnitAction(u);
    return u;
}

void Building::AttachCreatures(Unit* u)
{
    const int32_t capacity = UnitKindData::GetHerdSize(u->m_pKindData);
    if (capacity <= 0)
        return;
    // Owner's units in list order; the walk starts again after each join.
    for (bool joined = true; joined && CountHerdFollowers(u) < capacity;) {
        joined = false;
        uint32_t cursor = 0;
        for (Unit* c = UnitManager::FirstPlayerUnit(m_Owner, &cursor); c != nullptr && !joined;
             c = UnitManager::NextPlayerUnit(m_Owner, &cursor))
            if (WaitsFor(c, this)) {
                LeadCreature(c, u);
                joined = true;
            }
    }
}

// Gives a unit that has come out its first order. A rally building is tried first; if there is
// none, or it has no use for this unit, the unit walks to the rally point or to a spot in front of
// the building.
int32_t Building::ChooseUnitAction(Unit* u)
{
    if (u == nullptr)
        return 1;
    const Order* current = u->GetCurrentOrder();
    const int32_t priority = current != nullptr ? current->m_Priority : 0;
    if (Building* b = GetRallyBuilding()) {
        int32_t kind = -1, add = 0, value = 0;
        const int32_t k = u->GetKindId();
        const bool peasant = IsPeasantKind(k) != 0;
        const bool same = b->m_Owner == u->GetOwner();
        const bool allied = PlayerManager::AreAllies(b->m_Owner, u->GetOwner());
        // The first case that fits wins, so a peasant sent to an allied building still under
        // construction builds there, even if the finished building could train him. Building and
        // drawing water work for allies as well; the other cases need the same owner.
        if (peasant && b->IsUnderConstruction() && allied)
            kind = ORDER_BUILD;
        else if (b->GetTrainingResult(k) != -1 && same)
            kind = ORDER_TRAIN_AT_BUILDING;
        else if (!peasant && GearFor(u, b->m_Kind) != -1 && same)
            kind = ORDER_ACQUIRE_AT_BUILDING;
        else if (b->m_pRow != nullptr && b->m_pRow->dockUnitKind == k && same)
            kind = ORDER_DOCK;
        else if (peasant && b->IsWell(1) && allied)
            kind = ORDER_GATHER_WATER, value = 0xFFFF;
        else if (b->IsWatchtower(1) && same)
            kind = ORDER_ENTER_WATCHTOWER, add = 1;
        else if (b->IsStable(1) && same)
            kind = ORDER_FETCH_HORSE, add = 1, value = 32;
        // With kind still -1 the rally building offers this unit nothing, and the code goes on to
        // the plain walk below.
        if (kind != -1) {
            Order o;
            o.m_Kind = kind;
            o.m_Priority = priority;
            o.m_bDirect = m_RallyFlagsA;
            o.m_Modifier = m_RallyFlagsB;
            o.SetInt(20, b->GetHandle());
            // The meaning of this value depends on the order: 0xFFFF for gathering water, 32 for
            // fetching a horse and 0 for the rest.
            o.SetInt(24, value);
            if (add)
                u->AddOrder(o);
            else
                u->PushOrder(o, 0);
            return 1;
        }
    }
    float x, y;
    if (m_RallySet) {
        x = m_RallyX;
        y = m_RallyY;
    } else {
        // Without a rally point the goal lies 2 beyond the building's side along its own -y axis;
        // a half extent of 4 gives the local point (0, -6). It is then clamped so that a building
        // at the edge does not send units off the map.
        LocalToWorld(0.0f, -2.0f - m_BoxHalfExtents.y, &x, &y);
        const Terrain* t = gLevel.GetTerrain();
        const float w = t ? static_cast<float>(t->GetWorldWidth()) : 0.0f;
        const float h = t ? static_cast<float>(t->GetWorldHeight()) : 0.0f;
        x = x < 0.0f ? 0.0f : (x > w ? w : x);
        y = y < 0.0f ? 0.0f : (y > h ? h : y);
    }
    // A spot of its own near the point, which the unit walks right to: the
    // units that leave one after another stand side by side there instead
    // of stopping where the first one waits, at the door.
    const float body = u->GetFootprintRadius();
    Z_Vector target(x, y, 0.0f), spot(x, y, 0.0f);
    // If no spot is free within reach, the unit goes to the point itself.
    if (FindFreeSpot(target, body, &spot, u, kGatherSpotReach, nullptr, 0, 0))
        target = spot;
    u->PushMoveToPoint(target.x, target.y, m_RallyFlagsA, m_RallyFlagsB, priority, body, nullptr, 0);
    return 1;
}

// --- Garrison -------------------------------------------------------------------------------

int32_t Building::HasArcherGarrison() const
{
    const Unit* g = m_pGarrison;
    if (g == nullptr)
        return 0;
    // Being registered as garrison is not enough: the unit must be attacking, casting or staying
    // inside, or have m_RangedEngaged set. One that is on its way out under ORDER_LEAVE_WATCHTOWER
    // counts only through that flag.
    const int32_t kind = g->GetCurrentOrderKind();
    return (kind == ORDER_ATTACK || kind == ORDER_CAST_SPELL || kind == ORDER_STAY_IN_BUILDING || g->m_RangedEngaged)
               ? 1
               : 0;
}

void Building::EjectGarrison()
{
    if (!IsWatchtower(1) || m_pGarrison == nullptr)
        return;
    Order o;
    o.m_Kind = ORDER_LEAVE_WATCHTOWER;
    o.m_Priority = 1;
    o.SetInt(20, GetHandle());
    o.SetInt(24, 0);
    // The unit leaves by carrying out this order; m_pGarrison is not cleared here.
    m_pGarrison->AddOrder(o);
}

// --- Stables --------------------------------------------------------------------------------

int32_t Building::IsStableFull() const
{
    // A building that is no stable answers 1 both here and in IsStableEmpty, so AddHorse and
    // TakeHorse each refuse it without a test of their own.
    if (!IsStable(1))
        return 1;
    // Kind 68 keeps a plain count of creatures, at most 8, in place of horse slots. The other
    // stable methods branch on the same kind.
    if (m_Kind == 68)
        return m_CreatureCount >= 8 ? 1 : 0;
    for (const BuildingStableSlot& s : m_StableSlots)
        if (!s.taken)
            return 0;
    return 1;
}

int32_t Building::IsStableEmpty() const
{
    if (!IsStable(1))
        return 1;
    if (m_Kind == 68)
        return m_CreatureCount == 0 ? 1 : 0;
    for (const BuildingStableSlot& s : m_StableSlots)
        if (s.taken)
            return 0;
    return 1;
}

int32_t Building::GetStableHorseCount() const
{
    if (!IsStable(1))
        return -1;
    // Counts slots, which AddHorse does not fill at kind 68; GetStabledCount therefore reads the
    // creature count for that kind.
    int32_t n = 0;
    for (const BuildingStableSlot& s : m_StableSlots)
        n += s.taken ? 1 : 0;
    return n;
}

int32_t Building::GetStableCreatureCount() const
{
    return IsStable(1) ? m_CreatureCount : -1;
}

uint32_t Building::GetStabledCount() const
{
    if (m_Kind == 68)
        return static_cast<uint32_t>(m_CreatureCount);
    // The -1 of a building that is no stable becomes 0 here, as the result is unsigned.
    const int32_t n = GetStableHorseCount();
    return n > 0 ? static_cast<uint32_t>(n) : 0u;
}

int32_t Building::AddHorse(Unit* horse)
{
    if (horse == nullptr || IsFree() || IsStableFull())
        return 0;
    if (m_Kind == 68) {
        // Each horse brought in adds two creatures, capped at 8, so a count of 7 goes to 8.
        m_CreatureCount = m_CreatureCount + 2 > 8 ? 8 : m_CreatureCount + 2;
        return 1;
    }
    int32_t bones[BUILDING_STABLE_SLOTS];
    const uint32_t places = BuildingGeometry::GetHorsePlaces(this, bones, BUILDING_STABLE_SLOTS);
    // Takes the first free slot and gives it the first model place that no taken slot uses. Slot
    // and place numbers can drift apart as horses come and go, so the bones are compared, not the
    // indices.
    for (BuildingStableSlot& s : m_StableSlots) {
        if (s.taken)
            continue;
        for (uint32_t p = 0; p < places; ++p) {
            bool used = false;
            for (const BuildingStableSlot& o : m_StableSlots)
                used = used || (o.taken && o.bone == bones[p]);
            if (used)
                continue;
            s.taken = 1;
            s.bone = bones[p];
            s.variant = GetClan() == 2 ? 10 : horse->m_TextureSet;
            // Starts a fade-in that UpdateStableFades carries on: direction 1, a duration of 2000
            // and nothing shown yet.
            s.start = gGameClock.GetGameTime();
            s.direction = 1;
            s.duration = 2000;
            s.shown = 0.0f;
            return 1;
        }
        // If no place is left for this slot, none would be left for a later one, so the search
        // stops here.
        return 0;
    }
    return 0;
}

Unit* Building::TakeHorse()
{
    constexpr int32_t kStableCreatureMode = 25;
    // Past this test a stable with slots has at least one taken, so the search for the last taken
    // slot below is sure to find one.
    if (IsStableEmpty())
        return nullptr;
    Z_Vector exit;
    if (m_Kind == 68) {
        // Creatures need the door and nothing is taken without it, whereas a horse falls back to
        // the building's middle.
        if (!GetHardpointPosition(15, exit))
            return nullptr;
        --m_CreatureCount;
        Z_Vector spot;
        if (UnitManager::FindFreeSpot(exit, 2.0f, 35, &spot))
            exit = spot;
        Unit* creature = UnitManager::CreateUnit(UNIT_KIND_CREATURE, m_Owner, exit, 0.0f);
        if (creature == nullptr)
            return nullptr;
        // A creature out of its stable keeps to the stable's mode until a
        // keeper takes it.
        if (OrderNode* base = creature->m_Orders.GetBase())
            base->order.SetInt(24, kStableCreatureMode);
        StartAppearance(creature);
        return creature;
    }
    BuildingStableSlot* last = nullptr;
    for (BuildingStableSlot& s : m_StableSlots)
        if (s.taken)
            last = &s;
    if (!GetHardpointPosition(15, exit))
        exit = m_Position;
    Z_Vector spot;
    if (UnitManager::FindFreeSpot(exit, 2.0f, 35, &spot))
        exit = spot;
    const float dx = exit.x - m_Position.x, dy = exit.y - m_Position.y;
    float heading = (dx == 0.0f && dy == 0.0f)
                        ? 0.0f
                        : static_cast<float>(Z_Atan2(static_cast<double>(dy), static_cast<double>(dx)));
    // Turns the horse by up to 30 degrees either way from the line through the exit, converted to
    // radians; a draw of 15 adds about 0.26.
    heading += gBuildingRand.NextFloat(-30.0f, 30.0f) * 3.14159265f / 180.0f;
    Unit* horse = UnitManager::CreateUnit(UNIT_KIND_HORSE, m_Owner, exit, heading);
    if (horse == nullptr)
        return nullptr;  // the horse stays in the stable
    // The coat it went in with: a wild coat (0..4) comes out as the tame one.
    horse->SetTextureSet(last->variant > 4 ? last->variant : last->variant + 5);
    // The slot is free for the next horse at once, while its fade-out still runs. The bone is kept
    // during the fade; a new horse in this slot simply overwrites both.
    last->taken = 0;
    last->direction = -1;
    last->duration = 2000;
    last->shown = 1.0f;
    last->start = gGameClock.GetGameTime();
    return horse;
}

void Building::UpdateStableFades(uint32_t now)
{
    for (BuildingStableSlot& s : m_StableSlots) {
        // Direction 0 means the slot is at rest, so the value shown stays as it was.
        if (s.direction == 0)
            continue;
        // The share of the fade that has passed; a duration of 0 counts as finished. Starting at
        // 1000 with a duration of 2000, the time 1500 gives 0.25, shown as 0.25 when fading in and
        // 0.75 when fading out.
        const float t = s.duration ? static_cast<float>(now - s.start) / static_cast<float>(s.duration) : 1.0f;
        s.shown = s.direction == 1 ? t : 1.0f - t;
        if ((s.direction == -1 && s.shown <= 0.0f) || (s.direction == 1 && t >= 1.0f)) {
            // A late call can overshoot the end, so the value is set to exactly 1 or 0 before the
            // slot goes to rest.
            s.shown = s.direction == 1 ? 1.0f : 0.0f;
            s.start = 0;
            s.direction = 0;
            s.duration = 0;
        }
    }
}
