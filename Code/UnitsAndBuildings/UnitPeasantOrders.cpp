// The peasants' economy orders: gathering rice (kind 11) and water (12),
// returning a load (21, 22), watering rice paddies (24) and picking up
// dropped rice and water (30), with the walk callbacks 1, 2 and 4.
//
// Loads are thousandths of a unit; owners are credited whole units (what is
// left over is lost with the load). Each order keeps a mode word that works
// as a small state machine; an order with ORDER_IDLE below it loops,
// otherwise it finishes after one round so that what lies below resumes.
#include "UnitsAndBuildings/UnitPeasantWork.h"

#include <cmath>

#include "UnitsAndBuildings/Building.h"
#include "Game/TurnClock.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/FreeSpot.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "World/ObjectManager.h"
#include "World/StaticObject.h"
#include "World/WorldObject.h"
#include "z_standard/Z_FatalError.h"
#include "z_standard/Z_Fixed.h"

// --- Shared helpers of the peasant orders --------------------------------------------------

void PeasantPlay(Unit* u, int32_t state)
{
    AnimRequest r;
    r.State = state;
    u->SetAnimation(r);
}

// Compares the running animation with the one ChooseAnimation gives for the state. A negative
// animation matches nothing, so callers that start a state and test it again straight away can
// tell whether the unit has it at all.
int32_t PeasantPlays(Unit* u, int32_t state)
{
    const int32_t a = u->GetAnimation();
    return (a >= 0 && a == u->ChooseAnimation(state)) ? 1 : 0;
}

void PeasantStand(Unit* u)
{
    if (!PeasantPlays(u, 10))
        PeasantPlay(u, 10);
}

float PeasantDistance(const Unit* u, float x, float y)
{
    const float dx = u->m_Position.x - x, dy = u->m_Position.y - y;
    return std::sqrt(dx * dx + dy * dy);
}

// Neutral and absent owners are ruled out before the computer test. The answer decides what
// happens when no work is found: a computer peasant finishes its rice order, another one stands
// and keeps it.
int32_t IsComputerPeasant(const Unit* u)
{
    const int32_t owner = u->m_Owner;
    return (owner != NEUTRAL_PLAYER && PlayerManager::IsPlayerInGame(owner) && PlayerManager::IsComputerPlayer(owner))
               ? 1
               : 0;
}

// Decides whether a gathering or watering order starts another round. With nothing at all below,
// the answer is 0 and the order finishes.
int32_t IsIdleBelow(const Unit* u)
{
    const Order* below = u->GetOrderBelow();
    return (below != nullptr && below->m_Kind == ORDER_IDLE) ? 1 : 0;
}

// The walk callbacks run while the move is on top, and need to write the mode word of the work
// order beneath it; GetOrderBelow only gives a const pointer.
Order* PeasantOrderBelow(Unit* u)
{
    return const_cast<Order*>(u->GetOrderBelow());
}

// The index part of a handle finds a pool entry, which may by now hold another object. The full
// handle is therefore compared, so a stale handle gives null just as 0xFFFF does.
WorldObject* PeasantWorldObject(uint16_t handle)
{
    if (handle == 0xFFFF || !ObjectManager::IsInitialised())
        return nullptr;
    WorldObject* o = ObjectManager::GetObject(HandleToIndex(handle));
    return (o != nullptr && o->m_Kind >= 0 && o->GetHandle() == handle) ? o : nullptr;
}

// Every step function goes through this and must stop on null. A unit that is not a peasant loses
// its whole order stack here, not just the current order. The velocity is zeroed each step, so the
// work itself is done standing.
Order* PeasantPreamble(Unit* u)
{
    if (!IsPeasantType(u)) {
        u->ClearOrders();
        return nullptr;
    }
    if (u->GetOrderCount() == 0 || u->IsDying())
        return nullptr;
    u->m_Velocity = Z_Vector(0, 0, 0);
    return u->GetCurrentOrder();
}

// The fire order goes on top and the caller's order resumes under it later, so callers set their
// own mode word before calling this.
void PushExtinguishFire(Unit* u, uint16_t building, int32_t direct, int32_t modifier)
{
    Order fire;
    fire.m_Kind = ORDER_EXTINGUISH_FIRE;
    fire.m_bDirect = direct;
    fire.m_Modifier = modifier;
    fire.SetInt(20, building);
    u->PushOrder(fire, 0);
}

int32_t PeasantPushMove(Unit* u, float x, float y, int32_t direct, int32_t modifier, int32_t priority,
                        float stopDistance, OrderCallback done, int32_t argument)
{
    // The order's own walk does not lay its work down: the start of the move
    // sees the mode word at 0 (the rule is for orders that interrupt it).
    Order* o = u->GetCurrentOrder();
    // Only these three kinds keep their mode in word 28. Return and pick-up orders use word 24 and
    // are pushed over unchanged.
    const bool moded = o != nullptr && (o->m_Kind == ORDER_GATHER_RICE || o->m_Kind == ORDER_GATHER_WATER ||
                                        o->m_Kind == ORDER_WATER_RICE);
    const int32_t mode = moded ? o->GetInt(28) : 0;
    if (moded)
        o->SetInt(28, 0);
    const int32_t pushed = u->PushMoveToPoint(x, y, direct, modifier, priority, stopDistance, done, argument);
    // Puts the real mode back for when the walk ends: GoDeliverRice sets 3, the push sees 0, and
    // the order resumes with 3. The pointer is used across the push, so the node below must keep
    // its address when another order goes on top.
    if (moded)
        o->SetInt(28, mode);
    return pushed;
}

namespace {

// The mode words.
constexpr uint32_t kGatherMode = 28;
// Word 24 is the mode only in return and pick-up orders. In a gathering order the same word holds
// the hut's handle, and in a watering order the water source's, so it has to be rewritten when an
// order changes its kind.
constexpr uint32_t kReturnMode = 24;

// Gives the claimed horse only if it is a KIND_WARHORSE. The load helpers all take the horse from
// here, so this test decides whether a second load exists.
Unit* LedHorse(const Unit* u)
{
    Unit* h = u->m_pClaimedHorse;
    return (h != nullptr && h->m_Kind == KIND_WARHORSE) ? h : nullptr;
}

bool SelfFullRice(const Unit* u)
{
    return u->m_Rice >= u->GetRiceCapacity();
}
bool SelfFullWater(const Unit* u)
{
    return u->m_Water >= u->GetWaterCapacity();
}
bool HorseFullRice(const Unit* h)
{
    return h->m_Rice >= UnitKindData::GetHorseRiceCapacity(h->GetHorseClanData());
}
bool HorseFullWater(const Unit* h)
{
    return h->m_Water >= UnitKindData::GetHorseWaterCapacity(h->GetHorseClanData());
}

// With a led horse both loads must be full, so the peasant goes on working for the horse after its
// own load is complete.
bool FullOfRice(const Unit* u)
{
    const Unit* h = LedHorse(u);
    return SelfFullRice(u) && (h == nullptr || HorseFullRice(h));
}

bool FullOfWater(const Unit* u)
{
    const Unit* h = LedHorse(u);
    return SelfFullWater(u) && (h == nullptr || HorseFullWater(h));
}

// Adds to the peasant, or to its led horse when the peasant is full; the
// amount that fits is taken, and that amount is the answer.
uint32_t LoadRice(Unit* u, uint32_t amount)
{
    Unit* h = LedHorse(u);
    // A full peasant without a horse also comes this way, and the cap in AddRice makes the answer
    // 0. One call fills one carrier only: with room for 50 and 80 offered, 50 are taken and the
    // horse gets nothing until the next call.
    if (!SelfFullRice(u) || h == nullptr) {
        const uint32_t before = u->m_Rice;
        u->AddRice(amount);
        return u->m_Rice - before;
    }
    const uint32_t before = h->m_Rice;
    h->m_Rice = std::min(h->m_Rice + amount, UnitKindData::GetHorseRiceCapacity(h->GetHorseClanData()));
    return h->m_Rice - before;
}

// Chooses the carrier as LoadRice does, but gives no answer, so a caller cannot learn how much did
// not fit.
void LoadWater(Unit* u, uint32_t amount)
{
    Unit* h = LedHorse(u);
    if (!SelfFullWater(u) || h == nullptr)
        u->AddWater(amount);
    else
        h->m_Water = std::min(h->m_Water + amount, UnitKindData::GetHorseWaterCapacity(h->GetHorseClanData()));
}

// Fills one carrier per call, the peasant first. With a led horse it takes a second call before
// FullOfWater holds.
void FillWater(Unit* u)
{
    Unit* h = LedHorse(u);
    if (!SelfFullWater(u))
        u->SetWater(u->GetWaterCapacity());
    else if (h != nullptr)
        h->m_Water = UnitKindData::GetHorseWaterCapacity(h->GetHorseClanData());
}

// The owner receives the whole units of the peasant's and its led horse's
// load (rice or water); both loads become 0.
void CreditLoad(Unit* u, int32_t owner, uint32_t Unit::*load, void (Player::*add)(uint32_t, int32_t))
{
    Unit* h = LedHorse(u);
    // Each load is divided on its own: 1500 on the peasant and 1500 on the horse credit 1 + 1
    // units, not 3. If the owner has no player, nothing is credited, yet the loads are still
    // cleared below.
    if (Player* p = PlayerManager::GetPlayer(owner)) {
        (p->*add)(u->*load / 1000u, 1);
        if (h != nullptr)
            (p->*add)(h->*load / 1000u, 1);
    }
    u->*load = 0;
    if (h != nullptr)
        h->*load = 0;
}

void CreditRice(Unit* u, int32_t owner)
{
    CreditLoad(u, owner, &Unit::m_Rice, &Player::AddRice);
}
void CreditWater(Unit* u, int32_t owner)
{
    CreditLoad(u, owner, &Unit::m_Water, &Player::AddWater);
}

// An owner without a player counts as full, so the peasant waits with its load instead of handing
// it to nobody.
bool RiceStoreFull(int32_t owner)
{
    const Player* p = PlayerManager::GetPlayer(owner);
    return p == nullptr || p->IsRiceFull();
}

bool WaterStoreFull(int32_t owner)
{
    const Player* p = PlayerManager::GetPlayer(owner);
    return p == nullptr || p->IsWaterFull();
}

// Gives null for a dead building as well as for an unknown handle, so callers have a single case
// in which to look for a replacement.
Building* StandingBuilding(uint16_t handle)
{
    Building* b = GetBuildingFromHandle(handle, 0);
    return (b != nullptr && !b->IsDead()) ? b : nullptr;
}

// Does nothing unless this unit holds the claim, so another peasant's paddy is left alone and null
// is accepted. A paddy the unit is attached to is let go through the unit, so that its own link
// goes too; otherwise only the claim is cleared.
void ReleasePaddyOf(Unit* u, WorldObject* paddy)
{
    uint16_t claimant = 0xFFFF;
    if (paddy != nullptr && paddy->GetClaimant(&claimant) && claimant == u->GetHandle()) {
        if (u->m_pWorldObject == paddy)
            u->DetachFromWorldObject();
        else
            paddy->SetClaim(0, 0xFFFF);
    }
}

// Attaches the unit to the object before the pick-up starts. The order below resumes when the
// pick-up finishes, so callers set the mode they want to resume in before they call this.
void PushPickUp(Unit* u, const Order& from, WorldObject* object)
{
    u->AttachToWorldObject(object);
    Order pick;
    pick.m_Kind = ORDER_PICK_UP;
    pick.m_Priority = from.m_Priority;
    pick.m_bDirect = from.m_bDirect;
    pick.m_Modifier = from.m_Modifier;
    pick.SetInt(20, object->GetHandle());
    // 38 is the pick-up order's first mode, in which StepPickUpOrder starts the walk.
    pick.SetInt(kReturnMode, 38);
    u->PushOrder(pick, 0);
}

// The owner a load goes to: the hut's owner when that is another player
// allied with the peasant's owner, else the peasant's owner.
int32_t DropOffOwner(const Unit* u, uint16_t hutHandle)
{
    const Building* hut = GetBuildingFromHandle(hutHandle, 0);
    if (hut != nullptr && hut->GetOwner() != u->m_Owner && PlayerManager::AreAllies(hut->GetOwner(), u->m_Owner))
        return hut->GetOwner();
    return u->m_Owner;
}

// Stops and lets go of the world object the peasant holds.
void StandEmptyHanded(Unit* u)
{
    const int32_t a = u->GetAnimation();
    if (a != u->ChooseAnimation(61) && a != u->ChooseAnimation(10))
        PeasantPlay(u, 10);
    u->m_Velocity = Z_Vector(0, 0, 0);
    u->DetachFromWorldObject();
}

// --- Rice ------------------------------------------------------------------------------------

void MoveToPaddy(Unit* u, Order* o, WorldObject* paddy)
{
    const bool carrying = u->m_Rice > 0;
    // The goal is just beside the paddy's centre. The paddy's handle travels with the walk so that
    // RiceWalkArrived can test, while the peasant is still under way, whether the paddy can be
    // harvested.
    PeasantPushMove(u, paddy->m_Position.x, paddy->m_Position.y - 0.1f, carrying ? 0 : o->m_bDirect,
                    carrying ? 0 : o->m_Modifier, 2, u->GetFootprintRadius(), RiceWalkArrived, paddy->GetHandle());
}

// Needs a living hut and a free slot there. The hut and mode 3 are stored before the walk is
// pushed, so the hand-over follows when the walk ends. If either is lacking, the peasant stands
// and the mode is left as it was, so a later step tries again.
void GoDeliverRice(Unit* u, Order* o)
{
    const int32_t owner = DropOffOwner(u, static_cast<uint16_t>(o->GetInt(24)));
    Building* hut = PeasantManager::FindNearestHut(owner, u->m_Position.x, u->m_Position.y, u->GetPathingCategory());
    if (hut != nullptr && !hut->IsDead() && u->ReserveBuildingSlot(hut)) {
        Z_Vector slot = hut->m_Position;
        hut->GetSlotPosition(u->m_BuildingSlot, slot);
        o->m_Kind = ORDER_GATHER_RICE;
        o->SetInt(24, hut->GetHandle());
        o->SetInt(kGatherMode, 3);
        PeasantPushMove(u, slot.x, slot.y, o->m_bDirect, o->m_Modifier, 2, u->GetFootprintRadius(), nullptr, 0);
        return;
    }
    StandEmptyHanded(u);
}

// Looks for rice in a fixed order of preference: a bundle or paddy near the old one, then delivery
// of whatever is carried, then standing. A peasant that is not the computer's keeps its order and
// searches again on the next step.
void FindNextRice(Unit* u, Order* o)
{
    WorldObject* paddy = PeasantWorldObject(static_cast<uint16_t>(o->GetInt(20)));
    // The claim has to go before word 20 is overwritten, since that handle is the way back to the
    // old paddy.
    ReleasePaddyOf(u, paddy);
    // The search is centred on the old paddy when it still exists, which keeps the peasant working
    // in the same area.
    const float x = paddy != nullptr ? paddy->m_Position.x : u->m_Position.x;
    const float y = paddy != nullptr ? paddy->m_Position.y : u->m_Position.y;
    WorldObject* next = PeasantManager::FindNearestRice(u->m_Owner, x, y, static_cast<float>(u->GetSightRange()),
                                                        u->GetPathingCategory());
    if (next != nullptr && next->IsKind55()) {
        // Mode 0 makes the order start a fresh round after the pick-up, where a full load is
        // delivered and a partial one topped up.
        o->SetInt(kGatherMode, 0);
        PushPickUp(u, *o, next);
        return;
    }
    if (next != nullptr) {
        o->m_Kind = ORDER_GATHER_RICE;
        o->SetInt(20, next->GetHandle());
        o->SetInt(kGatherMode, 1);
        MoveToPaddy(u, o, next);
        return;
    }
    if (u->m_Rice > 0) {
        GoDeliverRice(u, o);
        return;
    }
    PeasantStand(u);
    if (IsComputerPeasant(u))
        u->FinishOrder();
}

// Searches within sight range of the nearest hut, not of the peasant, and tries ripe paddies only
// when the first search finds nothing. Without a hut there is no answer.
WorldObject* FindRiceNearHut(Unit* u)
{
    Building* hut =
        PeasantManager::FindNearestHut(u->m_Owner, u->m_Position.x, u->m_Position.y, u->GetPathingCategory());
    if (hut == nullptr)
        return nullptr;
    const float sight = static_cast<float>(u->GetSightRange());
    WorldObject* rice = PeasantManager::FindNearestRice(u->m_Owner, hut->m_Position.x, hut->m_Position.y, sight,
                                                        u->GetPathingCategory());
    if (rice == nullptr)
        rice = PeasantManager::FindNearestRipePaddyWithin(u->m_Owner, hut->m_Position.x, hut->m_Position.y, sight,
                                                          u->GetPathingCategory());
    return rice;
}

// A claimed paddy is accepted here, because the claim is tested again during the walk and at the
// harvest. A kind 55 object must be unclaimed already, as the pick-up attaches to it at once.
bool IsRiceTarget(const WorldObject* o)
{
    return o != nullptr && !o->m_Removed && (o->IsRicePaddy() || (o->IsKind55() && !o->IsClaimed()));
}

void GatherRiceStart(Unit* u, Order* o, uint32_t now)
{
    u->m_HarvestTime = now;
    if (FullOfRice(u)) {
        GoDeliverRice(u, o);
        return;
    }
    // Set before any walk is pushed, so that harvesting follows on arrival. The bundle branches
    // below put it back to 0.
    o->SetInt(kGatherMode, 1);
    WorldObject* target = PeasantWorldObject(static_cast<uint16_t>(o->GetInt(20)));
    if (!IsRiceTarget(target)) {
        target = FindRiceNearHut(u);
        // A peasant that stays is already in mode 1. Its next step finds no paddy to harvest and
        // searches again through FindNextRice.
        if (target == nullptr) {
            if (IsComputerPeasant(u))
                u->FinishOrder();
            else
                PeasantPlay(u, 10);
            return;
        }
        o->SetInt(20, target->GetHandle());
    }
    if (u->m_Rice == 0) {
        // A bundle lying on the way is picked up first.
        const float mx = (u->m_Position.x + target->m_Position.x) / 2.0f;
        const float my = (u->m_Position.y + target->m_Position.y) / 2.0f;
        const float side = static_cast<float>(u->GetSightRange()) + 3.0f;
        WorldObject* bundle = PeasantManager::FindRiceBundleInRect(u->m_Owner, mx, my, side, side, 3);
        // Only a bundle within side of the midpoint counts: with a sight range of 10, side is 13,
        // and a bundle 12 off in both directions is about 17 away and is left. The target itself
        // is excluded, as it is dealt with below.
        if (bundle != nullptr && bundle != target &&
            std::hypot(bundle->m_Position.x - mx, bundle->m_Position.y - my) <= side) {
            // The round starts again after the pick-up with the same target in word 20. By then
            // the peasant carries rice, so the bundle search is skipped and it goes on to the
            // field.
            o->SetInt(kGatherMode, 0);
            PushPickUp(u, *o, bundle);
            return;
        }
    }
    if (target->IsKind55()) {
        o->SetInt(kGatherMode, 0);
        PushPickUp(u, *o, target);
        return;
    }
    MoveToPaddy(u, o, target);
}

// Runs once per step at the paddy. With room left it works through animations 59 and 58 and gains
// rice during 58; when full it runs 58, 60, 63 and then delivers. A paddy lost in the middle sends
// a peasant that is not full to FindNextRice, while a full one needs no paddy any more.
void GatherRiceHarvest(Unit* u, Order* o, uint32_t now)
{
    WorldObject* paddy = PeasantWorldObject(static_cast<uint16_t>(o->GetInt(20)));
    const bool full = FullOfRice(u);
    const bool harvestable = paddy != nullptr && paddy->IsHarvestableBy(u->GetHandle());
    if (!harvestable && !full) {
        FindNextRice(u, o);
        return;
    }
    if (!full) {
        u->AttachToWorldObject(paddy);
        u->FacePoint(paddy->m_Position.x, paddy->m_Position.y, 0);
        if (PeasantPlays(u, 58)) {
            const uint32_t r = static_cast<uint32_t>(UnitKindData::GetHarvestRate(u->m_pClanData));
            // The paddy counts in 1/65536 units and the load in thousandths, and both must change
            // by r/100 of a unit per tick. With r = 50, tick is 32768, half a unit, and the load
            // gains 500.
            const int32_t tick = Z_FixedDiv(static_cast<int32_t>(r << 16), 100 << 16);
            // Catches up on whole ticks and keeps the rest: after 2500 two ticks are booked and
            // 500 stay on the clock. Fullness and the paddy are tested again for each tick, since
            // either may change in between.
            while (now - u->m_HarvestTime >= 1000u && !FullOfRice(u) && paddy->IsHarvestableBy(u->GetHandle())) {
                // A tick that fills the load takes from the paddy only the
                // part that fits: the rest stays in the field, not lost.
                const uint32_t taken = LoadRice(u, r * 10u);
                // The share is worked out in 64 bits, as the product can outgrow 32. With r = 50
                // and room for 200 of the 500, the paddy loses 32768 * 200 / 500 = 13107. With r =
                // 0 both sides are 0 and the division is not reached.
                paddy->SubtractAmount(taken == r * 10u ? tick
                                                       : static_cast<int32_t>(static_cast<int64_t>(tick) * taken /
                                                                              static_cast<int64_t>(r * 10u)));
                u->m_HarvestTime += 1000u;
            }
            return;
        }
        if (PeasantPlays(u, 59)) {
            if (u->IsAnimationDone()) {
                PeasantPlay(u, 58);
                // The harvest clock starts with animation 58, so the walk and the animation before
                // it earn no rice.
                u->m_HarvestTime = now;
            }
            return;
        }
        if (PeasantPlays(u, 62)) {
            if (u->IsAnimationDone())
                PeasantPlay(u, 59);
            return;
        }
        // An empty-handed peasant begins with 59; one that already carries rice goes straight to
        // 58.
        if (u->m_Rice == 0) {
            PeasantPlay(u, 59);
        } else {
            PeasantPlay(u, 58);
            u->m_HarvestTime = now;
        }
        return;
    }
    // Full: lift and finish, then deliver.
    if (PeasantPlays(u, 58)) {
        PeasantPlay(u, 60);
        return;
    }
    if (PeasantPlays(u, 60)) {
        if (u->IsAnimationDone())
            PeasantPlay(u, 63);
        return;
    }
    // Any animation other than 63 also leads to delivery, so a peasant that was left standing for
    // want of a hut or slot tries again here on each step.
    if (u->IsAnimationDone() || !PeasantPlays(u, 63)) {
        ReleasePaddyOf(u, paddy);
        GoDeliverRice(u, o);
    }
}

void GatherRiceHandOver(Unit* u, Order* o)
{
    Building* hut = StandingBuilding(static_cast<uint16_t>(o->GetInt(24)));
    // The hut fell while the peasant was on its way, so another one is looked for with the load
    // kept.
    if (hut == nullptr) {
        GoDeliverRice(u, o);
        return;
    }
    const int32_t owner = hut->GetOwner();
    // Waits in mode 3 with both load and slot until there is room.
    if (RiceStoreFull(owner)) {
        PeasantPlay(u, 10);
        return;
    }
    u->FacePoint(hut->m_Position.x, hut->m_Position.y, 0);
    // A unit without the animation hands over at once.
    if (!PeasantPlays(u, 62)) {
        PeasantPlay(u, 62);
        if (PeasantPlays(u, 62))
            return;
    }
    if (!u->IsAnimationDone())
        return;
    CreditRice(u, owner);
    u->ReleaseBuildingSlot();
    if (!IsIdleBelow(u)) {
        u->FinishOrder();
        return;
    }
    // Starts the next round. For a peasant that is not the computer's, word 20 still names the old
    // paddy, so it goes back there if it can.
    o->SetInt(kGatherMode, 0);
    if (IsComputerPeasant(u)) {
        WorldObject* next =
            PeasantManager::FindNearestRice(u->m_Owner, hut->m_Position.x, hut->m_Position.y,
                                            static_cast<float>(u->GetSightRange()), u->GetPathingCategory());
        // 0xFFFF is no valid target, so GatherRiceStart makes its own search near the hut.
        o->SetInt(20, next != nullptr ? next->GetHandle() : 0xFFFF);
    }
}

// Called on each step in mode 4 until the animations have run out: 59 and 58 lead to 60, and 60
// leads to 63 if rice is carried. Only then does the order finish. The claim and the slot are
// given up at once, so others need not wait for that.
void GatherRiceStop(Unit* u, Order* o)
{
    ReleasePaddyOf(u, PeasantWorldObject(static_cast<uint16_t>(o->GetInt(20))));
    u->ReleaseBuildingSlot();
    if (PeasantPlays(u, 59)) {
        if (u->IsAnimationDone())
            PeasantPlay(u, 60);
        return;
    }
    if (PeasantPlays(u, 58)) {
        PeasantPlay(u, 60);
        return;
    }
    if (PeasantPlays(u, 60) && u->m_Rice > 0) {
        if (u->IsAnimationDone())
            PeasantPlay(u, 63);
        return;
    }
    if ((PeasantPlays(u, 60) || PeasantPlays(u, 62) || PeasantPlays(u, 63)) && !u->IsAnimationDone())
        return;
    u->FinishOrder();
}

// --- Water -------------------------------------------------------------------------------------

void GoDeliverWater(Unit* u, Order* o)
{
    // Word 24 still names the last hut, so a peasant that served an ally's hut goes on serving
    // that ally.
    const int32_t owner = DropOffOwner(u, static_cast<uint16_t>(o->GetInt(24)));
    Building* hut = PeasantManager::FindNearestHut(owner, u->m_Position.x, u->m_Position.y, u->GetPathingCategory());
    if (hut == nullptr || hut->IsDead()) {
        StandEmptyHanded(u);
        return;
    }
    if (hut->GetFire() > 0.0f) {
        // Mode 5 is set before the fire order goes on top. Afterwards the order resumes there, and
        // a peasant that is still full comes straight back to the delivery.
        o->SetInt(kGatherMode, 5);
        PushExtinguishFire(u, hut->GetHandle(), o->m_bDirect, 0);
        return;
    }
    const float radius = u->GetFootprintRadius();
    if (u->ReserveBuildingSlot(hut)) {
        Z_Vector slot = hut->m_Position;
        hut->GetSlotPosition(u->m_BuildingSlot, slot);
        o->m_Kind = ORDER_GATHER_WATER;
        o->SetInt(24, hut->GetHandle());
        // Mode 10 is stored before the walk, so the hand-over comes as soon as the walk is done.
        o->SetInt(kGatherMode, 10);
        PeasantPushMove(u, slot.x, slot.y, o->m_bDirect, o->m_Modifier, 2, radius, nullptr, 0);
        return;
    }
    // A peasant waiting for a slot looks for a closer spot on one turn in
    // six (staggered by its pool index), as the other expensive per-unit
    // checks do.
    if ((GameTurnClock().GetGameTurn() + u->GetPoolIndex()) % 6 != 0) {
        PeasantStand(u);
        return;
    }
    Z_Vector spot;
    if (FindFreeSpot(hut->m_Position, radius, &spot, u, 35.0f, nullptr, 0, 0)) {
        const float mine = PeasantDistance(u, hut->m_Position.x, hut->m_Position.y);
        const float dx = spot.x - hut->m_Position.x, dy = spot.y - hut->m_Position.y;
        // Moves only for a gain of more than 2, which keeps waiting peasants from shuffling about:
        // from 20 away a spot at 17 is taken and one at 18.5 is not. The mode is unchanged, so the
        // slot is tried again after the walk.
        if (std::sqrt(dx * dx + dy * dy) + 2.0f < mine) {
            PeasantPushMove(u, spot.x, spot.y, o->m_bDirect, o->m_Modifier, o->m_Priority, radius, nullptr, 0);
            return;
        }
    }
    PeasantStand(u);
}

// Goes to a well (mode 8) or a natural source (mode 9), a bucket on the way
// first when the peasant carries no water.
void GoToWater(Unit* u, Order* o, GameObject* water, bool well)
{
    o->m_Kind = ORDER_GATHER_WATER;
    o->SetInt(20, water->GetHandle());
    o->SetInt(kGatherMode, well ? 8 : 9);
    Z_Vector goal = water->m_Position;
    if (well) {
        Building* b = static_cast<Building*>(water);
        // Without a free slot the peasant stands, and mode 5 makes the next step choose a water
        // source anew.
        if (!u->ReserveBuildingSlot(b)) {
            PeasantStand(u);
            u->m_Velocity = Z_Vector(0, 0, 0);
            o->SetInt(kGatherMode, 5);
            return;
        }
        b->GetSlotPosition(u->m_BuildingSlot, goal);
    }
    if (u->m_Water == 0) {
        const float mx = (u->m_Position.x + goal.x) / 2.0f, my = (u->m_Position.y + goal.y) / 2.0f;
        // Half the distance plus 3 gives a circle round the midpoint that reaches 3 beyond both
        // ends of the way: for a walk of 20 the radius is 13.
        const float side = PeasantDistance(u, goal.x, goal.y) / 2.0f + 3.0f;
        WorldObject* bucket = PeasantManager::FindWaterBucketInRect(u->m_Owner, mx, my, side, side, 3);
        if (bucket != nullptr && std::hypot(bucket->m_Position.x - mx, bucket->m_Position.y - my) <= side) {
            // The bucket may fill the load or only part of it. Mode 5 decides that afterwards,
            // with a delivery or a new search.
            o->SetInt(kGatherMode, 5);
            PushPickUp(u, *o, bucket);
            return;
        }
    }
    PeasantPushMove(u, goal.x, goal.y, o->m_bDirect, o->m_Modifier, 2, u->GetFootprintRadius(), nullptr, 0);
}

// Compares the nearest source of the peasant's owner with that of an ally, if other names one. If
// only one exists it is taken, and at equal distance the ally's wins. A negative other means no
// second owner.
GameObject* NearestWaterFor(Unit* u, int32_t other)
{
    const int32_t category = u->GetPathingCategory();
    GameObject* mine = PeasantManager::FindNearestWater(u->m_Owner, u->m_Position.x, u->m_Position.y, category);
    if (other < 0 || other == u->m_Owner || !PlayerManager::AreAllies(other, u->m_Owner))
        return mine;
    GameObject* theirs = PeasantManager::FindNearestWater(other, u->m_Position.x, u->m_Position.y, category);
    if (theirs == nullptr || mine == nullptr)
        return theirs != nullptr ? theirs : mine;
    const float dt = PeasantDistance(u, theirs->m_Position.x, theirs->m_Position.y);
    const float dm = PeasantDistance(u, mine->m_Position.x, mine->m_Position.y);
    return dm < dt ? mine : theirs;
}

void FindWater(Unit* u, Order* o)
{
    // The second owner comes from the hut last delivered to, or else from the building in word 20,
    // such as a well. A peasant working for an ally may thus draw from that ally's water as well.
    int32_t other = -1;
    if (const Building* hut = GetBuildingFromHandle(static_cast<uint16_t>(o->GetInt(24)), 0))
        other = hut->GetOwner();
    else if (const Building* b = GetBuildingFromHandle(static_cast<uint16_t>(o->GetInt(20)), 0))
        other = b->GetOwner();
    GameObject* water = NearestWaterFor(u, other);
    if (water == nullptr) {
        PeasantPlay(u, 10);
        return;
    }
    // The class of the source chooses the way on: a natural source is walked to, a building also
    // needs a free slot, and a world object is picked up like any dropped load.
    switch (water->GetClassId()) {
    case OBJECT_CLASS_STATIC_OBJECT:
        GoToWater(u, o, water, false);
        return;
    case OBJECT_CLASS_BUILDING:
        GoToWater(u, o, water, true);
        return;
    case OBJECT_CLASS_WORLD_OBJECT:
        o->SetInt(kGatherMode, 5);
        PushPickUp(u, *o, static_cast<WorldObject*>(water));
        return;
    default:
        Z_FatalStop(Z_String("Gather Water Order was not Created!"), "UnitOrders_PeasantAI_GatherWater", __LINE__);
    }
}

// Shared by wells and natural sources, with state as the drawing animation. It fills first and
// delivers on a later step, once everything is full.
void DrawWater(Unit* u, Order* o, GameObject* at, int32_t state, bool gone, bool source)
{
    // Must come first: the pointer is null when a source no longer exists, and it is read below.
    if (gone) {
        FindWater(u, o);
        return;
    }
    if (!FullOfWater(u)) {
        u->FacePoint(at->m_Position.x, at->m_Position.y, 0);
        if (!PeasantPlays(u, state)) {
            PeasantPlay(u, state);
            if (PeasantPlays(u, state))
                return;
        }
        // A unit that lacks the animation gets this far as well. The load jumps to full in one go
        // when the animation ends; there is no gradual filling.
        if (u->IsAnimationDone())
            FillWater(u);
        return;
    }
    const bool drawing = PeasantPlays(u, state);
    // Already full: a drawing animation is allowed to end first. At a natural source an animation
    // other than 67, 68 or 69 also lets the peasant leave; at a well only 65, 70 or having no
    // animation does.
    if ((drawing && u->IsAnimationDone()) || PeasantPlays(u, 65) || PeasantPlays(u, 70) ||
        (source && !drawing && !PeasantPlays(u, 67) && !PeasantPlays(u, 68) && !PeasantPlays(u, 69)) ||
        (!drawing && u->GetAnimation() < 0))
        GoDeliverWater(u, o);
}

void GatherWaterHandOver(Unit* u, Order* o)
{
    Building* hut = StandingBuilding(static_cast<uint16_t>(o->GetInt(24)));
    if (hut == nullptr) {
        GoDeliverWater(u, o);
        return;
    }
    // A burning hut takes precedence over storing. The load is kept, and mode 5 brings the peasant
    // back to deliver later.
    if (hut->GetFire() > 0.0f) {
        o->SetInt(kGatherMode, 5);
        PushExtinguishFire(u, hut->GetHandle(), o->m_bDirect, 0);
        return;
    }
    const int32_t owner = hut->GetOwner();
    // Waits in mode 10, keeping load and slot, until the store has room.
    if (WaterStoreFull(owner)) {
        PeasantPlay(u, 10);
        return;
    }
    // A peasant that has been standing in 10, for instance because the store was full, does not
    // play 67 but goes on to the hand-over test.
    if (!PeasantPlays(u, 10) && !PeasantPlays(u, 65) && !PeasantPlays(u, 67)) {
        u->FacePoint(hut->m_Position.x, hut->m_Position.y, 0);
        PeasantPlay(u, 67);
        if (PeasantPlays(u, 67))
            return;
    }
    if (!u->IsAnimationDone())
        return;
    CreditWater(u, owner);
    u->ReleaseBuildingSlot();
    if (IsIdleBelow(u))
        o->SetInt(kGatherMode, 5);
    else
        u->FinishOrder();
}

// --- Watering ------------------------------------------------------------------------------------

void FetchWaterForWatering(Unit* u, Order* o, bool samePaddy);

// With least set, the paddy is chosen anew around the one in word 20; otherwise that paddy is kept
// if it still exists. Without water the wish is passed on as samePaddy, so it survives the trip to
// the source.
void GoWaterPaddy(Unit* u, Order* o, bool least)
{
    if (u->m_Water == 0) {
        FetchWaterForWatering(u, o, !least);
        return;
    }
    WorldObject* paddy = PeasantWorldObject(static_cast<uint16_t>(o->GetInt(20)));
    if (least || paddy == nullptr) {
        const float x = paddy != nullptr ? paddy->m_Position.x : u->m_Position.x;
        const float y = paddy != nullptr ? paddy->m_Position.y : u->m_Position.y;
        paddy = PeasantManager::FindLeastRicePaddy(u->m_Owner, x, y, static_cast<float>(u->GetSightRange()),
                                                   u->GetPathingCategory());
    }
    if (paddy == nullptr) {
        PeasantPlay(u, 10);
        return;
    }
    // Mode and paddy are stored before the walk. If the paddy is taken on the way,
    // WateringWalkArrived changes the mode to 46.
    o->SetInt(kGatherMode, 45);
    o->SetInt(20, paddy->GetHandle());
    PeasantPushMove(u, paddy->m_Position.x, paddy->m_Position.y - 0.1f, o->m_bDirect, o->m_Modifier, 2,
                    u->GetFootprintRadius(), WateringWalkArrived, paddy->GetHandle());
}

// The mode records both the kind of source and what comes afterwards: 41 is a well and 42 a
// natural source with the same paddy kept, 43 and 44 are the same two with a new paddy to be
// chosen. Word 24 takes the source, as word 20 holds the paddy.
void FetchWaterForWatering(Unit* u, Order* o, bool samePaddy)
{
    GameObject* water =
        PeasantManager::FindNearestWater(u->m_Owner, u->m_Position.x, u->m_Position.y, u->GetPathingCategory());
    if (water == nullptr) {
        PeasantPlay(u, 10);
        return;
    }
    const float radius = u->GetFootprintRadius();
    switch (water->GetClassId()) {
    case OBJECT_CLASS_STATIC_OBJECT:
        o->m_Kind = ORDER_WATER_RICE;
        o->SetInt(24, water->GetHandle());
        o->SetInt(kGatherMode, samePaddy ? 42 : 44);
        PeasantPushMove(u, water->m_Position.x, water->m_Position.y, o->m_bDirect, o->m_Modifier, 2, radius, nullptr,
                        0);
        return;
    case OBJECT_CLASS_BUILDING: {
        Building* well = static_cast<Building*>(water);
        float x = well->m_Position.x, y = well->m_Position.y;
        // The coordinates start as the well's own position and are passed in for the hardpoint to
        // replace. No slot is reserved here, unlike in GoToWater.
        well->GetHardpointXY(2, &x, &y);
        o->SetInt(24, well->GetHandle());
        o->SetInt(kGatherMode, samePaddy ? 41 : 43);
        PeasantPushMove(u, x, y, o->m_bDirect, o->m_Modifier, 2, radius, nullptr, 0);
        return;
    }
    case OBJECT_CLASS_WORLD_OBJECT:
        // After the pick-up, mode 40 checks the load again and then goes to the paddy or fetches
        // more water.
        o->SetInt(kGatherMode, 40);
        PushPickUp(u, *o, static_cast<WorldObject*>(water));
        return;
    default:
        Z_FatalStop(Z_String("Gather Water Order was not Created!"), "UnitOrders_PeasantAI_WaterRice", __LINE__);
    }
}

void WaterThePaddy(Unit* u, Order* o)
{
    WorldObject* paddy = PeasantWorldObject(static_cast<uint16_t>(o->GetInt(20)));
    // The paddy has gone or is no longer open to this peasant, so the claim is dropped, if it is
    // its own, and another paddy is chosen.
    if (paddy == nullptr || !paddy->IsFreePaddyFor(u->GetHandle())) {
        ReleasePaddyOf(u, paddy);
        GoWaterPaddy(u, o, true);
        return;
    }
    const bool full = FullOfWater(u);
    // A paddy that is already at its maximum is left only if another one has room. If all are
    // full, the water is used here all the same.
    if (paddy->GetAmount() >= paddy->GetMaxAmount() && full) {
        WorldObject* least =
            PeasantManager::FindLeastRicePaddy(u->m_Owner, u->m_Position.x, u->m_Position.y,
                                               static_cast<float>(u->GetSightRange()), u->GetPathingCategory());
        if (least != nullptr && least->GetAmount() < least->GetMaxAmount()) {
            ReleasePaddyOf(u, paddy);
            GoWaterPaddy(u, o, true);
            return;
        }
    }
    if (full) {
        u->AttachToWorldObject(paddy);
        u->FacePoint(paddy->m_Position.x, paddy->m_Position.y, 0);
        if (!PeasantPlays(u, 68)) {
            PeasantPlay(u, 68);
            if (PeasantPlays(u, 68))
                return;
        }
        if (!u->IsAnimationDone())
            return;
        const DatClimatesRow* climate = static_cast<const DatClimatesRow*>(gDatLoader.FindRow(DAT_Climates, 0));
        // Without a climate row the growth per unit is 0, but the water is still used up.
        const int32_t perUnit = climate != nullptr ? static_cast<int32_t>(climate->c7) : 0;
        Unit* horse = LedHorse(u);
        for (Unit* carrier : {u, horse}) {
            if (carrier == nullptr)
                continue;
            // Only whole units count: a load of 1999 gives 1 unit of growth, and the rest goes
            // when the load is cleared. The horse's load is counted separately.
            const uint32_t units = carrier->m_Water / 1000u;
            paddy->AddGrowth(static_cast<int32_t>(units) * perUnit);
            PlayerManager::AddRiceWatered(u->m_Owner, units);
            carrier->m_Water = 0;
        }
    }
    // True after watering, as the loads are now 0, and also for a peasant that came with a partial
    // load, which then waters nothing. A computer peasant finishes in either case; the others loop
    // through mode 40 when only idling lies below.
    if (!FullOfWater(u)) {
        ReleasePaddyOf(u, paddy);
        if (IsComputerPeasant(u) || !IsIdleBelow(u))
            u->FinishOrder();
        else
            o->SetInt(kGatherMode, 40);
    }
}

// Serves both return orders. Rice uses mode 34 to start the walk and 35 to hand over, water 36 and
// 37. The load that is tested is the peasant's own, so an empty peasant finishes even if its horse
// carries something.
void ReturnLoad(Unit* u, Order* o, bool rice)
{
    const uint32_t load = rice ? u->m_Rice : u->m_Water;
    if (load == 0) {
        u->FinishOrder();
        return;
    }
    const int32_t mode = o->GetInt(kReturnMode);
    const int32_t walk = rice ? 34 : 36;
    Building* b = StandingBuilding(static_cast<uint16_t>(o->GetInt(20)));
    if (mode == walk) {
        // Advanced before the walk so that the order resumes with the hand-over. If the building
        // has gone, no walk is pushed and the next step looks for a hut.
        o->SetInt(kReturnMode, walk + 1);
        if (b != nullptr) {
            Z_Vector near;
            b->GetNearestPoint(u->m_Position, near);
            PeasantPushMove(u, near.x, near.y, o->m_bDirect, 0, 2, u->GetFootprintRadius(), nullptr, 0);
        }
        return;
    }
    if (mode != walk + 1)
        return;
    if (b == nullptr) {
        // The nearest hut of the peasant's own side replaces the lost building. The mode stays, so
        // the hand-over is tried again there after the walk.
        Building* hut =
            PeasantManager::FindNearestHut(u->m_Owner, u->m_Position.x, u->m_Position.y, u->GetPathingCategory());
        if (hut == nullptr) {
            PeasantPlay(u, 10);
            return;
        }
        o->SetInt(20, hut->GetHandle());
        Z_Vector near;
        hut->GetNearestPoint(u->m_Position, near);
        PeasantPushMove(u, near.x, near.y, o->m_bDirect, 0, 2, u->GetFootprintRadius(), nullptr, 0);
        return;
    }
    const int32_t owner = b->GetOwner();
    if (rice ? RiceStoreFull(owner) : WaterStoreFull(owner)) {
        PeasantPlay(u, 10);
        return;
    }
    const int32_t state = rice ? 62 : 67;
    if (!PeasantPlays(u, state)) {
        PeasantPlay(u, state);
        if (PeasantPlays(u, state))
            return;
    }
    if (!u->IsAnimationDone())
        return;
    if (rice)
        CreditRice(u, owner);
    else
        CreditWater(u, owner);
    // Both values are copied now, because FinishOrder pops this order and the pointer to it must
    // not be used afterwards.
    const uint16_t building = b->GetHandle();
    const int32_t direct = o->m_bDirect;
    u->FinishOrder();
    // Another order below takes over by itself. Only a peasant that would fall idle is sent on to
    // gather the same kind of load.
    if (u->GetCurrentOrderKind() != ORDER_IDLE)
        return;
    Order next;
    next.m_bDirect = direct;
    // Word 24 names the building just served, so that later deliveries go to the same owner if it
    // is an ally.
    next.SetInt(24, building);
    if (rice) {
        WorldObject* paddy =
            PeasantManager::FindNearestFullPaddy(u->m_Owner, u->m_Position.x, u->m_Position.y,
                                                 static_cast<float>(u->GetSightRange()), u->GetPathingCategory());
        // Without a full paddy in sight the peasant stays idle, as no order has been given yet.
        if (paddy == nullptr)
            return;
        next.m_Kind = ORDER_GATHER_RICE;
        next.SetInt(20, paddy->GetHandle());
        next.SetInt(kGatherMode, 0);
        u->AddOrder(next);
    } else {
        next.m_Kind = ORDER_GATHER_WATER;
        // No source is named; mode 5 makes the order search for one on its first step.
        next.SetInt(20, 0xFFFF);
        next.SetInt(kGatherMode, 5);
        u->PushOrder(next, 0);
    }
}

}  // namespace

// --- Step functions ---------------------------------------------------------------------------

void StepGatherRiceOrder(Unit* u, uint32_t now)
{
    Order* o = PeasantPreamble(u);
    if (o == nullptr)
        return;
    // A normal round runs 0, 1, 3 and back to 0. Mode 2 is set by RiceWalkArrived when the paddy
    // is lost on the way, and mode 4 winds the work down. Other values do nothing.
    switch (o->GetInt(kGatherMode)) {
    case 0:
        GatherRiceStart(u, o, now);
        return;
    case 1:
        GatherRiceHarvest(u, o, now);
        return;
    case 2:
        FindNextRice(u, o);
        return;
    case 3:
        GatherRiceHandOver(u, o);
        return;
    case 4:
        GatherRiceStop(u, o);
        return;
    default:
        return;
    }
}

void StepGatherWaterOrder(Unit* u, uint32_t)
{
    Order* o = PeasantPreamble(u);
    if (o == nullptr)
        return;
    const int32_t mode = o->GetInt(kGatherMode);
    // Modes 5 to 7 choose a source, 8 and 9 draw from a well or a natural source, 10 hands over
    // and 11 gives up the slot and finishes. Any other mode stops the program, unlike in the rice
    // order.
    switch (mode) {
    case 5:
    case 6:
    case 7: {
        // Tested before any search, so an order that resumes after a fire or a pick-up with a full
        // load goes straight to a hut.
        if (FullOfWater(u)) {
            GoDeliverWater(u, o);
            return;
        }
        if (mode == 5) {
            FindWater(u, o);
        } else if (mode == 6) {
            // Mode 6 names a well in word 20 and mode 7 a natural source. If it no longer exists,
            // the search of mode 5 is used instead.
            if (Building* well = StandingBuilding(static_cast<uint16_t>(o->GetInt(20))))
                GoToWater(u, o, well, true);
            else
                FindWater(u, o);
        } else {
            if (StaticObject* s = GetStaticObjectByHandle(static_cast<uint16_t>(o->GetInt(20)), 0))
                GoToWater(u, o, s, false);
            else
                FindWater(u, o);
        }
        return;
    }
    case 8: {
        Building* well = StandingBuilding(static_cast<uint16_t>(o->GetInt(20)));
        DrawWater(u, o, well, 71, well == nullptr, false);
        return;
    }
    case 9: {
        StaticObject* s = GetStaticObjectByHandle(static_cast<uint16_t>(o->GetInt(20)), 0);
        DrawWater(u, o, s, 66, s == nullptr || s->IsDestroyed(), true);
        return;
    }
    case 10:
        GatherWaterHandOver(u, o);
        return;
    case 11:
        u->ReleaseBuildingSlot();
        u->FinishOrder();
        return;
    default:
        Z_FatalStop(Z_String("Invalid Order Mode\n"), "UnitOrders_PeasantAI_GatherWater", __LINE__);
    }
}

void StepReturnRiceOrder(Unit* u, uint32_t)
{
    // Tested before the preamble, which would clear the whole stack; here only this order is
    // finished and what lies below stays.
    if (!IsPeasantType(u)) {
        u->FinishOrder();
        return;
    }
    if (Order* o = PeasantPreamble(u))
        ReturnLoad(u, o, true);
}

void StepReturnWaterOrder(Unit* u, uint32_t)
{
    // As for rice, only this order ends when the unit is not a peasant.
    if (!IsPeasantType(u)) {
        u->FinishOrder();
        return;
    }
    if (Order* o = PeasantPreamble(u))
        ReturnLoad(u, o, false);
}

void StepWaterRiceOrder(Unit* u, uint32_t)
{
    Order* o = PeasantPreamble(u);
    if (o == nullptr)
        return;
    const int32_t mode = o->GetInt(kGatherMode);
    // A round runs from 40 through one of 41 to 44 to the watering in 45 and, if it loops, back to
    // 40. Mode 46 picks a new paddy, and 47 lets the paddy go and finishes.
    switch (mode) {
    case 40:
        if (FullOfWater(u))
            GoWaterPaddy(u, o, false);
        else
            FetchWaterForWatering(u, o, true);
        return;
    case 41:
    case 42:
    case 43:
    case 44: {
        const bool well = mode == 41 || mode == 43;
        GameObject* at = nullptr;
        bool gone = false;
        if (well) {
            Building* b = StandingBuilding(static_cast<uint16_t>(o->GetInt(24)));
            at = b;
            gone = b == nullptr;
        } else {
            StaticObject* s = GetStaticObjectByHandle(static_cast<uint16_t>(o->GetInt(24)), 0);
            at = s;
            gone = s == nullptr || s->IsDestroyed();
        }
        if (gone) {
            // Modes 41 and 42 keep the same paddy, so that choice is handed on when the source has
            // gone and another is needed.
            FetchWaterForWatering(u, o, mode <= 42);
            return;
        }
        const int32_t state = well ? 71 : 66;
        if (!FullOfWater(u)) {
            u->FacePoint(at->m_Position.x, at->m_Position.y, 0);
            if (!PeasantPlays(u, state)) {
                PeasantPlay(u, state);
                if (PeasantPlays(u, state))
                    return;
            }
            if (u->IsAnimationDone())
                FillWater(u);
            return;
        }
        // Leaves unless the drawing animation is still running, so a peasant that lacks it goes at
        // once. From mode 43 upwards a new paddy is chosen.
        if ((PeasantPlays(u, state) && u->IsAnimationDone()) || PeasantPlays(u, 65) || !PeasantPlays(u, state))
            GoWaterPaddy(u, o, mode >= 43);
        return;
    }
    case 45:
        WaterThePaddy(u, o);
        return;
    case 46:
        GoWaterPaddy(u, o, true);
        return;
    case 47:
        ReleasePaddyOf(u, PeasantWorldObject(static_cast<uint16_t>(o->GetInt(20))));
        u->FinishOrder();
        return;
    default:
        return;
    }
}

void StepPickUpOrder(Unit* u, uint32_t)
{
    Order* o = PeasantPreamble(u);
    if (o == nullptr)
        return;
    WorldObject* object = PeasantWorldObject(static_cast<uint16_t>(o->GetInt(20)));
    const int32_t mode = o->GetInt(kReturnMode);
    if (mode == 38) {
        if (object == nullptr || object->m_Removed) {
            u->FinishOrder();
            return;
        }
        // Rice and water are not carried together: taking up kind 55, which is rice, first drops
        // all water, and kind 50, which is water, drops all rice.
        if (object->IsKind55())
            u->DropAllWater();
        else if (object->IsKind50())
            u->DropAllRice();
        // Set before the walk, so the object is taken when the order resumes. PickUpApproach ends
        // the walk early if the object vanishes.
        o->SetInt(kReturnMode, 39);
        PeasantPushMove(u, object->m_Position.x, object->m_Position.y, o->m_bDirect, o->m_Modifier, 2,
                        u->GetFootprintRadius(), PickUpApproach, object->GetHandle());
        return;
    }
    if (mode != 39)
        return;
    if (object == nullptr || object->m_Removed || (!object->IsKind55() && !object->IsKind50())) {
        u->FinishOrder();
        return;
    }
    const bool rice = object->IsKind55() != 0;
    // Turns 1/65536 units into thousandths: 98304, which is 1.5 units, becomes 1500. The 64-bit
    // product is needed because 32 bits would overflow from about 33 units.
    const uint32_t amount = static_cast<uint32_t>((static_cast<int64_t>(object->GetAmount()) * 1000) / 65536);
    Unit* horse = LedHorse(u);
    bool taken = false;
    // Room on either the peasant or the horse is enough. With both full the object stays where it
    // is.
    if (rice && (!SelfFullRice(u) || (horse != nullptr && !HorseFullRice(horse)))) {
        LoadRice(u, amount);
        taken = true;
    } else if (!rice && (!SelfFullWater(u) || (horse != nullptr && !HorseFullWater(horse)))) {
        LoadWater(u, amount);
        taken = true;
    }
    if (taken) {
        // The unit lets go before the object is destroyed, so that no link to it remains. The
        // whole object goes, even if only part of its amount fitted.
        u->DetachFromWorldObject();
        object->SetAmount(0);
        ObjectManager::DestroyObject(object);
    }
    if (rice) {
        // A gathering order further down resumes by itself, so the pick-up just ends.
        if (u->FindOrder(ORDER_GATHER_RICE, 1) >= 0) {
            u->FinishOrder();
            return;
        }
        // With no such order this one turns into it. Both words are reset because word 24 still
        // holds the pick-up mode 39, which would otherwise be read as a hut's handle.
        o->m_Kind = ORDER_GATHER_RICE;
        o->SetInt(20, 0xFFFF);
        o->SetInt(24, 0xFFFF);
        if (FullOfRice(u))
            GoDeliverRice(u, o);
        else
            FindNextRice(u, o);
        return;
    }
    // A watering order can use the water as well, so either kind below is allowed to resume.
    if (u->FindOrder(ORDER_GATHER_WATER, 1) >= 0 || u->FindOrder(ORDER_WATER_RICE, 1) >= 0) {
        u->FinishOrder();
        return;
    }
    o->m_Kind = ORDER_GATHER_WATER;
    o->SetInt(20, 0xFFFF);
    o->SetInt(24, 0xFFFF);
    o->SetInt(kGatherMode, 5);
    if (FullOfWater(u))
        GoDeliverWater(u, o);
    else
        FindWater(u, o);
}

// --- Walk callbacks --------------------------------------------------------------------------------

int32_t RiceWalkArrived(Unit* u, float distance, int32_t argument)
{
    // Beyond sight range nothing is tested and the walk goes on.
    if (distance > static_cast<float>(u->GetSightRange()))
        return 0;
    WorldObject* o = PeasantWorldObject(static_cast<uint16_t>(argument));
    // Still available: the peasant claims it once it is within sight, before arriving, so that
    // others look elsewhere. Kind 55 passes only while unclaimed.
    if (o != nullptr && ((o->IsRicePaddy() && o->IsHarvestableBy(u->GetHandle())) || o->IsUnclaimedKind55())) {
        if (!o->IsClaimed())
            u->AttachToWorldObject(o);
        return 0;
    }
    // The move is the current order, so the new mode is written to the order beneath it, which
    // then searches for other rice.
    if (Order* below = PeasantOrderBelow(u))
        below->SetInt(kGatherMode, 2);
    return 1;
}

// Works like RiceWalkArrived, but tests whether the paddy is free for this peasant and sets mode
// 46, which chooses another one.
int32_t WateringWalkArrived(Unit* u, float distance, int32_t argument)
{
    if (distance > static_cast<float>(u->GetSightRange()))
        return 0;
    WorldObject* o = PeasantWorldObject(static_cast<uint16_t>(argument));
    if (o != nullptr && o->IsFreePaddyFor(u->GetHandle())) {
        if (!o->IsClaimed())
            u->AttachToWorldObject(o);
        return 0;
    }
    if (Order* below = PeasantOrderBelow(u))
        below->SetInt(kGatherMode, 46);
    return 1;
}

// Answers 1 as soon as the object has gone, at whatever distance; the pick-up order then finds it
// missing and finishes.
int32_t PickUpApproach(Unit*, float, int32_t argument)
{
    WorldObject* o = PeasantWorldObject(static_cast<uint16_t>(argument));
    return (o == nullptr || o->m_Removed) ? 1 : 0;
}
