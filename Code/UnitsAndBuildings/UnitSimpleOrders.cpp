// The unit's two order-transition callbacks and the steps of the simple
// order kinds: none, idle, guard, hold, putting out a fire and fetching a
// horse from a stable.
#include <cmath>

#include "Game/ComputerPlayers.h"
#include "UnitsAndBuildings/Building.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/FreeSpot.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitHorseOrders.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "UnitsAndBuildings/UnitSteering.h"

namespace {

// The mode word of the rice, water, watering and horse-catching orders.
constexpr uint32_t kOrderModeWord = 28;

// Height is ignored: the order steps compare distances on the ground plane.
float OrderGroundDistance(const Z_Vector& a, float x, float y)
{
    const float dx = a.x - x, dy = a.y - y;
    return std::sqrt(dx * dx + dy * dy);
}

// The state goes into the request as given, without the mapping of ChooseAnimation; callers that
// want to know whether it is already playing must map it themselves.
void RequestOrderState(Unit* u, int32_t state, int32_t variant = -1)
{
    AnimRequest r;
    r.State = state;
    r.Variant = variant;
    u->SetAnimation(r);
}

// The state and its horse's: the mapped state when not already in it.
void StandWithHorse(Unit* u, int32_t state)
{
    // The comparison uses the mapped state while the request passes the plain one. A negative
    // mapping asks for nothing, and a state already playing is not requested again, so this can
    // run on every step.
    const int32_t mapped = u->ChooseAnimation(state);
    if (mapped >= 0 && u->GetAnimation() != mapped)
        RequestOrderState(u, state);
    // The horse maps the state by itself, so rider and horse can end up in different animations
    // for the same request.
    if (u->m_Riding && u->m_pMount != nullptr) {
        Unit* horse = u->m_pMount;
        const int32_t h = horse->ChooseAnimation(state);
        if (h >= 0 && horse->GetAnimation() != h)
            RequestOrderState(horse, state);
    }
}

void StopUnitAndHorse(Unit* u)
{
    u->m_Velocity = Z_Vector(0, 0, 0);
    if (u->m_Riding && u->m_pMount != nullptr)
        u->m_pMount->m_Velocity = Z_Vector(0, 0, 0);
}

// The steering body's velocity and speed, and those of the horse whose body
// carries the unit's moves while it rides: a unit that has come to rest no
// longer runs at the speed of its last move.
void ClearSteeringOutputs(Unit* u)
{
    if (u->m_pSteering != nullptr)
        u->m_pSteering->Stop();
    // Unlike StopUnitAndHorse this does not ask for m_Riding: the steering of an assigned mount is
    // stopped even while the unit is on foot.
    if (u->m_pMount != nullptr && u->m_pMount->m_pSteering != nullptr)
        u->m_pMount->m_pSteering->Stop();
}

void FaceTowardPoint(Unit* u, float x, float y) { u->FacePoint(x, y, 0); }

// The job category an order kind gives a peasant; -1 leaves it as it is.
int32_t JobOfKind(int32_t kind)
{
    switch (kind) {
    case ORDER_ATTACK: return 8;
    case ORDER_EXTINGUISH_FIRE: return 9;
    case ORDER_GATHER_RICE: case 16: case ORDER_RETURN_RICE: return 5;
    case ORDER_GATHER_WATER: case 15: case ORDER_RETURN_WATER: return 4;
    case ORDER_CATCH_HORSE: case 14: return 3;
    case ORDER_REPAIR: return 7;
    case ORDER_PLACE_BUILDING: case ORDER_BUILD: return 1;
    case ORDER_WATER_RICE: return 6;
    case ORDER_TRAIN_AT_BUILDING: return 2;
    case ORDER_MOVE: case ORDER_DIE_RIDING: return -1;
    // Kinds from ORDER_ENTER_WATCHTOWER through ORDER_REAR_UP keep the present job, and any other
    // unlisted kind resets it to 0.
    default: return (kind >= ORDER_ENTER_WATCHTOWER && kind <= ORDER_REAR_UP) ? -1 : 0;
    }
}

void SetPeasantJob(Unit* u, int32_t job)
{
    // A negative job is the "leave it" answer of JobOfKind, and an unchanged job needs no
    // refiling.
    if (job < 0 || job == u->m_JobCategory)
        return;
    if (IsPeasantKind(u->m_Kind) && UnitManager::IsInJobRecord(u)) {
        // The unit leaves its record while m_JobCategory still holds the old job and is filed
        // again once it holds the new one. Changing the field first would make UnfileUnit work
        // with a category the unit was not filed under.
        UnitManager::UnfileUnit(u);
        u->m_JobCategory = job;
        UnitManager::FileUnit(u);
    } else {
        u->m_JobCategory = job;
    }
}

bool IsOneOfKinds(int32_t kind, std::initializer_list<int32_t> kinds)
{
    for (int32_t k : kinds)
        if (k == kind)
            return true;
    return false;
}

// A finishing ORDER_REAR_UP leaves its horse standing.
void EndRearing(Unit* u, int32_t currentKind)
{
    // States 10 and 39 both count as standing here, so a unit already in either is left alone.
    if (currentKind == ORDER_REAR_UP && u->GetAnimation() != 10 && u->GetAnimation() != 39)
        RequestOrderState(u, 10);
}

// A peasant busy at a rice paddy or watering in a mode other than 0 lays its
// work down first: the follow-up of the same kind in the given mode.
void FillLayDown(const Order& current, Order* followUp, int32_t kind, int32_t mode)
{
    *followUp = Order();
    // Priority and words 20 and 24 carry over from the interrupted order; the rest stays as a
    // fresh Order has it. The interrupted order itself is not touched, so the caller resets its
    // mode.
    followUp->m_Kind = kind;
    followUp->m_Priority = current.m_Priority;
    followUp->SetInt(20, current.GetInt(20));
    followUp->SetInt(24, current.GetInt(24));
    followUp->SetInt(kOrderModeWord, mode);
}

// The free spot by a stable's door that a horse fetcher walks to: sought
// once and kept in the order (words 28 and 32, word 36 set once found).
Z_Vector StableDoorSpot(Order* o, const Building* stable, Unit* fetcher)
{
    if (o->GetInt(36))
        return Z_Vector(o->GetFloat(28), o->GetFloat(32), 0.0f);
    float x = stable->m_Position.x, y = stable->m_Position.y;
    stable->GetHardpointXY(15, &x, &y);
    Z_Vector spot(x, y, 0.0f);
    Z_Vector found(spot.x, spot.y, 0.0f);
    // When no free spot turns up within the search, the door point itself is used.
    if (FindFreeSpot(spot, fetcher->GetFootprintRadius(), &found, fetcher, 35.0f, nullptr, 0, 0))
        spot = Z_Vector(found.x, found.y, 0.0f);
    o->SetFloat(28, spot.x);
    o->SetFloat(32, spot.y);
    // The flag is set after a failed search too, so the search runs once per order and later steps
    // reuse the same point.
    o->SetInt(36, 1);
    return spot;
}

// The unit gives up its claim on a wild horse (a led pack horse stays).
void ReleaseClaimedWildHorse(Unit* u)
{
    Unit* horse = u->m_pClaimedHorse;
    if (horse == nullptr || horse->m_Kind != KIND_WILD_HORSE)
        return;
    // The horse's back pointer is cleared only if it still names this unit; another rider's claim
    // must survive.
    if (horse->m_pClaimingRider == u)
        horse->m_pClaimingRider = nullptr;
    u->m_pClaimedHorse = nullptr;
}

// Lets go of what ties the unit to a place: its world object, its wild horse and its building
// slot. Besides plain moves it serves a peasant whose work is cut short by an attack order.
void ReleaseForMoveStart(Unit* u)
{
    u->DetachFromWorldObject();
    ReleaseClaimedWildHorse(u);
    u->ReleaseBuildingSlot();
}

}  // namespace

// --- Transition callbacks ------------------------------------------------------

int32_t UnitOrderStarting(OrderNode* current, int32_t kind, Order* followUp, void* user, const Order* incoming)
{
    Unit* u = static_cast<Unit*>(user);
    Order& now = current->order;
    u->OnOrderChangeLoads(incoming);
    EndRearing(u, now.m_Kind);
    // These kinds keep the target building and the pathing group. UnitOrderResuming has the same
    // list without 46 and leaves the pathing group alone.
    if (!IsOneOfKinds(kind, {2, 23, 27, 28, 34, 45, 46})) {
        u->ReleaseTargetBuilding();
        u->m_pPathingGroup = nullptr;
    }
    if (kind != ORDER_CATCH_HORSE)
        u->Unpair();
    // A dead unit keeps its job category, so it is not refiled under the job of its dying order.
    const bool dead = u->IsDead() != 0;
    if (!dead)
        SetPeasantJob(u, JobOfKind(kind));

    // Read for every kind but used only by the rice, water and watering cases. Other kinds store
    // other things in word 28: a guard order its guarded class, a horse fetcher the x of its door
    // spot.
    const int32_t mode = now.GetInt(kOrderModeWord);
    switch (now.m_Kind) {
    case ORDER_MOVE:
        ReleaseForMoveStart(u);
        return 0;
    case ORDER_REPAIR: case ORDER_BUILD: case 35: case 36: case 37: case 38: case 39:
        u->ReleaseBuildingSlot();
        return 0;
    case ORDER_ATTACK: case ORDER_FINISH_SWING:
        // The listed kinds cut the swing off, and so does running melee engagement. Otherwise
        // MakeFinishSwing decides, and it declines unless animation 2 is playing on a living unit.
        if (IsOneOfKinds(kind, {3, 10, 29, 32, 35, 37, 38, 47}) || u->m_MeleeEngaged)
            return 0;
        return u->MakeFinishSwing(followUp);
    case ORDER_GATHER_RICE:
        if (mode == 0)
            return 0;
        // An attack order drops the work at once, with no laying down in between.
        if (kind == ORDER_ATTACK) {
            ReleaseForMoveStart(u);
            now.SetInt(kOrderModeWord, 0);
            return 0;
        }
        // A dead or dying peasant gets no follow-up and its mode stays as it was.
        if (dead || kind == ORDER_DIE)
            return 0;
        FillLayDown(now, followUp, ORDER_GATHER_RICE, 4);
        // With the mode back at 0 the interrupted order starts over when it resumes, and another
        // interruption before that stops at the mode test above instead of laying down twice.
        now.SetInt(kOrderModeWord, 0);
        return 1;
    case ORDER_GATHER_WATER:
        // Water gathering has no laying-down order: both branches below just put the mode back to
        // 5, and the result is 0 in every case.
        if (mode == 0)
            return 0;
        if (kind == ORDER_ATTACK) {
            ReleaseForMoveStart(u);
            now.SetInt(kOrderModeWord, 5);
        } else if (!dead && kind != ORDER_DIE) {
            now.SetInt(kOrderModeWord, 5);
        }
        return 0;
    case ORDER_WATER_RICE:
        if (mode == 0)
            return 0;
        if (kind == ORDER_ATTACK) {
            ReleaseForMoveStart(u);
            now.SetInt(kOrderModeWord, 40);
            return 0;
        }
        // Mode 40 is the value written below on interruption, so an order already put back has
        // nothing more to lay down.
        if (mode == 40 || dead || kind == ORDER_DIE)
            return 0;
        FillLayDown(now, followUp, ORDER_WATER_RICE, 47);
        now.SetInt(kOrderModeWord, 40);
        return 1;
    case ORDER_CATCH_HORSE:
        // The catching order's own walk to its horse keeps the horse.
        if (incoming == nullptr || incoming->m_Kind != ORDER_MOVE || incoming->GetDoneCallback() != HorseWalkArrived)
            u->ReleaseLedHorse();
        return 0;
    default:
        return 0;
    }
}

// The counterpart for an order that ends: finishing is the one going away, and kind and resuming
// describe what comes next; resuming may be null.
int32_t UnitOrderResuming(OrderNode* finishing, int32_t kind, Order* followUp, void* user, OrderNode* resuming)
{
    Unit* u = static_cast<Unit*>(user);
    if (!u->m_InBuilding && finishing->order.m_Kind == ORDER_ATTACK &&
        !IsOneOfKinds(kind, {10, 29, 32, 35, 37, 38, 47})) {
        // Returning here skips all the clearing below, so the melee, ranged and engagement state
        // stays in force.
        if (u->m_MeleeEngaged)
            return 0;
        // The swing runs before the next order. When it finishes in turn, its kind is no longer
        // ORDER_ATTACK, so this block is passed over and the clearing below takes place then.
        if (kind != ORDER_FINISH_SWING && u->MakeFinishSwing(followUp))
            return 1;
    }
    u->OnOrderChangeLoads(resuming != nullptr ? &resuming->order : nullptr);
    EndRearing(u, finishing->order.m_Kind);
    if (!IsOneOfKinds(kind, {2, 23, 27, 28, 34, 45}))
        u->ReleaseTargetBuilding();
    if (kind != ORDER_CATCH_HORSE)
        u->Unpair();
    u->EndMelee();
    u->EndRanged();
    u->EndEngagement();
    if (!u->IsDead())
        SetPeasantJob(u, JobOfKind(kind));
    return 0;
}

// --- Small operations --------------------------------------------------------------

int32_t Unit::ComparePriority(const Unit* a, const Unit* b)
{
    // The higher target rank wins and health breaks a tie; a unit without kind data ranks 0. With
    // equal ranks and health 40 against 25 the result is 1, with the units swapped -1, and 0 only
    // if both values match.
    const int32_t ra = a->m_pKindData != nullptr ? UnitKindData::GetTargetRank(a->m_pKindData) : 0;
    const int32_t rb = b->m_pKindData != nullptr ? UnitKindData::GetTargetRank(b->m_pKindData) : 0;
    if (ra != rb)
        return ra > rb ? 1 : -1;
    if (a->m_Health != b->m_Health)
        return a->m_Health > b->m_Health ? 1 : -1;
    return 0;
}

int32_t Unit::GetOrderPriority() const
{
    const Order* o = GetCurrentOrder();
    return o != nullptr ? o->m_Priority : 0;
}

int32_t Unit::MakeFinishSwing(Order* followUp)
{
    // Only a living unit in animation 2 has a swing to finish. On 0 followUp is left untouched.
    if (GetAnimation() != 2 || IsDead())
        return 0;
    *followUp = Order();
    followUp->m_Kind = ORDER_FINISH_SWING;
    // Taken from the order still current at this moment, so the swing is as hard to interrupt as
    // the attack it closes.
    followUp->m_Priority = GetOrderPriority();
    EndRanged();
    return 1;
}

void Unit::TakeRestStance()
{
    const int32_t idle = GetIdleAnimation();
    const int32_t rest = ChooseAnimation(idle);
    // Compared in mapped form, as in StandWithHorse, so a resting unit does not restart its
    // animation on every step.
    if (rest != GetAnimation())
        RequestOrderState(this, idle);
    m_Velocity = Z_Vector(0, 0, 0);
    // A horse already in 39 is skipped altogether, so its animation is not restarted.
    if (m_Riding && m_pMount != nullptr && m_pMount->GetAnimation() != 39) {
        Unit* horse = m_pMount;
        // Under a rider in a plain standing state the horse picks its own idle animation; under a
        // rider in one of the other stances it is held in 39, variant 0.
        if (rest == 10 || rest == 11 || rest == 39 || rest == 40)
            RequestOrderState(horse, horse->GetIdleAnimation());
        else
            RequestOrderState(horse, 39, 0);
        horse->m_Velocity = Z_Vector(0, 0, 0);
    }
}

int32_t Unit::GetIdleAnimation()
{
    if (m_Kind == KIND_WARHORSE || m_Kind == KIND_WILD_HORSE)
        return 39;
    // A peasant carrying water or rice stays in 10 and never enters the ready stances below.
    if (IsPeasantKind(m_Kind) && (m_Water > 0 || m_Rice > 0))
        return 10;
    const int32_t a = GetAnimation();
    const bool riding = m_Riding && m_pMount != nullptr;
    const bool melee = CanMelee() != 0;
    // The four stances of a group, in the order melee on foot, melee
    // riding, ranged on foot, ranged riding.
    auto pick = [&](int32_t footMelee, int32_t rideMelee, int32_t footRanged, int32_t rideRanged) {
        return melee ? (riding ? rideMelee : footMelee) : (riding ? rideRanged : footRanged);
    };
    const bool playing = !IsAnimationDone();
    if (m_InOwnerSelection) {
        // A selected melee unit on foot goes from 10 to 15, keeps 15 while it plays, then gets 14
        // and stays with it. Ranged and riding units run the same course with their own numbers
        // from pick.
        const bool ready = IsOneOfKinds(a, {14, 15, 17, 18, 41, 42, 44, 45});
        if (ready && playing)
            return a;
        if (ready || IsOneOfKinds(a, {20, 28, 29, 48, 53, 54}))
            return pick(14, 41, 17, 44);
        return pick(15, 42, 18, 45);
    }
    // The way back after deselection: a unit in 14 gets 16, keeps it while it plays, and then
    // falls through to 10, or 39 when riding. State 15 is not listed, so a unit deselected during
    // it goes straight to the last line.
    if (IsOneOfKinds(a, {14, 17, 20, 28, 29, 41, 44, 48, 53, 54}))
        return pick(16, 43, 19, 46);
    if (IsOneOfKinds(a, {16, 19, 43, 46}) && playing)
        return a;
    return riding ? 39 : 10;
}

// --- Steps ---------------------------------------------------------------------------

void StepNoneOrder(Unit* u, uint32_t)
{
    u->m_Velocity = Z_Vector(0, 0, 0);
}

void StepIdleOrder(Unit* u, uint32_t)
{
    u->m_Velocity = Z_Vector(0, 0, 0);
    ClearSteeringOutputs(u);
    u->EndMelee();
    // Nor does an idle unit shoot: a ranged engagement its attack left
    // behind (orders cleared under it) ends here.
    u->EndRanged();
    const int32_t a = u->GetAnimation();
    // Attack animations left over from a cleared order are led out first: 0 goes to 16 and 2 to
    // 19. Resting waits for a later step.
    if (a == 0 || a == 2) {
        RequestOrderState(u, a == 0 ? 16 : 19);
        return;
    }
    // An animation leading out of a fight plays to its end before the unit rests. The test for 10
    // matters for units whose mapping of 16 or 19 is 10 itself: there is nothing to wait for.
    const bool away = a == u->ChooseAnimation(16) || a == u->ChooseAnimation(19);
    if (!away || a == 10 || u->IsAnimationDone())
        u->TakeRestStance();
}

void StepHoldOrder(Unit* u, uint32_t) { StandWithHorse(u, 10); }

void StepGuardOrder(Unit* u, uint32_t)
{
    Order* o = u->GetCurrentOrder();
    const int32_t guardedClass = o->GetInt(28);
    const int32_t handle = o->GetInt(32);
    // The leash is copied from the order on every step, so it follows the order's words; when the
    // guarded thing is gone it is cleared before the order finishes.
    u->m_LeashHandle = handle;
    u->m_LeashClass = guardedClass;
    const float sight = static_cast<float>(u->GetSightRange());
    const float radius = u->GetFootprintRadius();
    const int32_t priority = 3;
    Z_Vector spot;

    if (guardedClass == 0) {
        Unit* guarded = GetObjectByHandle(static_cast<uint16_t>(handle), 0);
        if (guarded == nullptr || guarded->IsDead()) {
            u->ClearLeash();
            u->FinishOrder();
            return;
        }
        const float d = OrderGroundDistance(u->m_Position, guarded->m_Position.x, guarded->m_Position.y);
        // A guarded unit under attack draws its guard close, unless the
        // guard is a support unit that keeps out of fights.
        const bool defend = guarded->GetAttackerCount() > 0 && UnitKindData::GetSupportKind(u->m_pKindData) != 1;
        // With a sight of 20 the guard moves once it is more than 10 away, or at any distance when
        // it has to defend.
        if (d > sight * 0.5f || defend) {
            // The search range leaves room for the guarded unit's own body: sight 20 and radius 1
            // give 9, inside the limit of 10 that triggers the move.
            const float within = sight * 0.5f - guarded->GetFootprintRadius();
            if (FindFreeSpot(guarded->m_Position, radius, &spot, u, within, guarded, 0, 0))
                u->PushMoveToPoint(spot.x, spot.y, 1, 1, priority, radius, nullptr, 0);
            else if (d > 20.0f)
                u->PushMoveToObject(guarded, 1, 1, priority, radius, nullptr, 0);
            return;
        }
    } else if (guardedClass == 1) {
        Building* b = GetBuildingFromHandle(static_cast<uint16_t>(handle), 0);
        if (b == nullptr || b->IsDestroyed()) {
            u->ClearLeash();
            u->FinishOrder();
            return;
        }
        // A building may be guarded from farther off: with a sight of 20 the limit is 28, and the
        // spot is sought within 28 less the guard's radius.
        const float reach = sight * 1.4f;
        if (OrderGroundDistance(u->m_Position, b->m_Position.x, b->m_Position.y) > reach) {
            if (FindFreeSpot(b->m_Position, radius, &spot, u, reach - radius, nullptr, 0, 0))
                u->PushMoveToPoint(spot.x, spot.y, 1, 1, priority, radius, nullptr, 0);
            return;
        }
    } else {
        // Any other class guards a fixed point held in words 20 and 24, which counts only while
        // the leash position is valid. The limit here is the plain sight range.
        if (!u->m_LeashPosValid) {
            u->ClearLeash();
            u->FinishOrder();
            return;
        }
        const Z_Vector point(o->GetFloat(20), o->GetFloat(24), 0.0f);
        if (OrderGroundDistance(u->m_Position, point.x, point.y) > sight) {
            if (FindFreeSpot(point, radius, &spot, u, sight - radius, nullptr, 0, 0))
                u->PushMoveToPoint(spot.x, spot.y, 1, 1, priority, radius, nullptr, 0);
            return;
        }
    }
    // Reached only when the guard is within its limit and no move was wanted.
    StandWithHorse(u, 10);
    StopUnitAndHorse(u);
}

// Progress is kept in m_Water and the playing animation, not in the order: an empty unit fetches
// water, a full one walks to the fire and pours. Moves are pushed as orders of their own, and this
// step picks up again from those two values afterwards.
void StepExtinguishFireOrder(Unit* u, uint32_t)
{
    Order* o = u->GetCurrentOrder();
    if (u->m_Rice > 0) {
        // The pile is made from the load before the count is cleared; the other way round the rice
        // would be lost.
        u->DropRicePileAt(u->m_Rice, u->m_Position.x, u->m_Position.y);
        u->m_Rice = 0;
    }
    StopUnitAndHorse(u);
    const int32_t well = u->ChooseAnimation(71), source = u->ChooseAnimation(66), pour = u->ChooseAnimation(69);
    const int32_t a = u->GetAnimation();
    // A mapping can be negative, so the test a >= 0 keeps a negative animation from matching it.
    const bool busy = a >= 0 && (a == well || a == source || a == pour);
    const bool playing = busy && !u->IsAnimationDone();

    Building* b = GetBuildingFromHandle(static_cast<uint16_t>(o->GetInt(20)), 0);
    if (b == nullptr) {
        // A building that no longer exists ends the order, but a fill or pour under way is played
        // out first.
        if (!playing)
            u->FinishOrder();
        return;
    }
    const float radius = u->GetFootprintRadius();
    if (b->GetFire() > 0.0f) {
        if (u->m_Water > 0) {
            if (a >= 0 && a == pour) {
                // The fire is reduced and the water used up together at the end of the animation,
                // so one load counts once; a pour broken off earlier keeps its water.
                if (u->IsAnimationDone()) {
                    b->ReduceFire(0.35f);
                    u->m_Water = 0;
                }
                return;
            }
            Z_Vector near;
            b->GetNearestPoint(u->m_Position, near);
            // The limit of 2.25 is a little more than the 2 units the walk below aims for, so a
            // unit that stops slightly off its goal can still pour.
            if (OrderGroundDistance(u->m_Position, near.x, near.y) <= 2.25f) {
                FaceTowardPoint(u, near.x, near.y);
                RequestOrderState(u, 69);
                return;
            }
            // Two units beyond the nearest point, away from the centre.
            float dx = near.x - b->m_Position.x, dy = near.y - b->m_Position.y;
            const float len = std::sqrt(dx * dx + dy * dy);
            // If the nearest point is the centre itself there is no direction to step out in; the
            // offset stays zero and a division by zero is avoided.
            if (len > 0.0f) {
                dx /= len;
                dy /= len;
            }
            u->PushMoveToPoint(near.x + dx * 2.0f, near.y + dy * 2.0f, 1, 0, 2, radius, nullptr, 0);
            return;
        }
        // Filling is all or nothing: the full capacity arrives when the animation is done, or at
        // once in state 65.
        if ((a >= 0 && (a == well || a == source)) || a == 65) {
            if (a == 65 || u->IsAnimationDone())
                u->SetWater(u->GetWaterCapacity());
            return;
        }
        GameObject* water = PeasantManager::FindNearestWellOrSource(u->m_Owner, u->m_Position.x, u->m_Position.y, 0);
        // Without any water the unit stands and keeps the order, so the search is repeated on
        // later steps.
        if (water == nullptr) {
            RequestOrderState(u, 10);
            return;
        }
        // The class id tells a well, which is a building with a hardpoint to stand at, from a
        // natural source approached by distance alone.
        Building* wellBuilding = water->GetClassId() == OBJECT_CLASS_BUILDING ? static_cast<Building*>(water)
                                                                                  : nullptr;
        if (wellBuilding != nullptr) {
            float x = wellBuilding->m_Position.x, y = wellBuilding->m_Position.y;
            wellBuilding->GetHardpointXY(2, &x, &y);
            const float dx = u->m_Position.x - x, dy = u->m_Position.y - y;
            // Both sides are squared, which spares the root: the unit must be within its own
            // radius of the hardpoint.
            if (dx * dx + dy * dy <= radius * radius) {
                FaceTowardPoint(u, x, y);
                RequestOrderState(u, 71);
            } else {
                u->PushMoveToPoint(x, y, 1, 1, 2, radius, nullptr, 0);
            }
            return;
        }
        Z_Vector at;
        water->GetPosition(at);
        if (OrderGroundDistance(u->m_Position, at.x, at.y) <= radius + 2.0f) {
            FaceTowardPoint(u, at.x, at.y);
            if (a != source)
                RequestOrderState(u, 66);
        } else {
            u->PushMoveToObject(water, 1, 1, 2, radius, nullptr, 0);
        }
        return;
    }
    if (playing)
        return;
    // The fire is out, so the same order is pointed at another burning building whose centre is
    // within 20 units; beyond that the order ends.
    Building* next = PeasantManager::FindNearestBurningBuilding(u->m_Owner, u->m_Position.x, u->m_Position.y, 0);
    if (next != nullptr && OrderGroundDistance(u->m_Position, next->m_Position.x, next->m_Position.y) <= 20.0f) {
        o->SetInt(20, next->GetHandle());
        return;
    }
    u->FinishOrder();
}

void StepFetchHorseOrder(Unit* u, uint32_t)
{
    const int32_t herd = UnitKindData::GetHerdSize(u->m_pKindData);
    const bool peasant = IsPeasantKind(u->m_Kind) != 0;
    // Peasants, kinds with a herd and kinds mounted on KIND_WARHORSE may fetch horses; any other
    // unit loses all its orders, not just this one.
    if (!peasant && herd <= 0 && UnitKindData::GetMountKind(u->m_pKindData) != KIND_WARHORSE) {
        u->ClearOrders();
        return;
    }
    if (u->IsDead())
        return;
    Order* o = u->GetCurrentOrder();
    const int32_t priority = o->m_Priority;
    const float radius = u->GetFootprintRadius();
    Building* stable = GetBuildingFromHandle(static_cast<uint16_t>(o->GetInt(20)), 0);
    const int32_t mode = o->GetInt(24);

    if (mode == 32) {
        // The mode advances before the walk is pushed, so the step after the walk goes on with 33
        // instead of walking again. A stable that is gone is dealt with there.
        o->SetInt(24, 33);
        if (stable == nullptr)
            return;
        const Z_Vector spot = StableDoorSpot(o, stable, u);
        u->PushMoveToPoint(spot.x, spot.y, o->m_bDirect, o->m_Modifier, priority, radius, nullptr, 0);
        return;
    }
    if (mode != 33)
        return;
    RequestOrderState(u, 10);
    if (stable == nullptr || stable->IsDestroyed()) {
        u->FinishOrder();
        return;
    }
    // Asked again on every step, so a unit refused earlier keeps trying. Until the stable is
    // complete and has accepted it, the unit waits facing the building.
    if (stable->SetTrainee(u, 0))
        u->m_TargetBuilding = stable->GetHandle();
    if (!stable->IsComplete() || !stable->IsTrainee(u)) {
        StopUnitAndHorse(u);
        FaceTowardPoint(u, stable->m_Position.x, stable->m_Position.y);
        return;
    }
    const Z_Vector door = StableDoorSpot(o, stable, u);
    // The reach is at least 0.5: a radius of 0.2 gives 0.4 and is raised to 0.5, while a radius of
    // 0.5 gives 0.7.
    const float reach = radius + 0.2f > 0.5f ? radius + 0.2f : 0.5f;
    if (OrderGroundDistance(u->m_Position, door.x, door.y) > reach) {
        u->PushMoveToPoint(door.x, door.y, o->m_bDirect, o->m_Modifier, 1, radius, BuildingDoorApproach, 0);
        return;
    }
    stable->ClearWorker();
    // Copied out, like priority above, because o must not be read once FinishOrder has ended the
    // order.
    const int32_t direct = o->m_bDirect;

    if (herd > 0 && !peasant) {
        const int32_t led = CountHerdFollowers(u);
        // Only the gap in the herd is filled, as far as the stable's stock goes: a herd size of 5
        // with 2 led leaves 3, and with 2 stabled the loop takes 2.
        if (led < herd) {
            int32_t take = herd - led;
            // A creature stable keeps a count instead of horse slots.
            const int32_t stabled = static_cast<int32_t>(stable->GetStabledCount());
            take = take < stabled ? take : stabled;
            for (int32_t i = 0; i < take; ++i) {
                Unit* horse = stable->ReleaseStableHorse();
                if (horse == nullptr)
                    break;
                horse->ChangeType(KIND_HERD_HORSE, u->m_Owner);
                horse->m_pHerdLeader = u;
                // The horse's base order is rewritten in place, so following its leader is what it
                // falls back to when nothing else is queued.
                if (OrderNode* base = horse->m_Orders.GetBase()) {
                    base->order.m_Kind = ORDER_FOLLOWER;
                    base->order.m_Priority = u->GetOrderPriority();
                    base->order.SetInt(24, 27);
                }
            }
        }
        u->FinishOrder();
        stable->ChooseUnitAction(u);
        return;
    }
    Unit* horse = stable->ReleaseStableHorse();
    // An empty stable ends the order without a horse.
    if (horse == nullptr) {
        u->FinishOrder();
        return;
    }
    // Peasants of clan 5 skip this branch and mount the horse directly, as the non-peasants do.
    if (peasant && u->GetClan() != 5) {
        // A computer player counts the horses its peasants fetch.
        const int32_t owner = u->m_Owner;
        if (owner != NEUTRAL_PLAYER && PlayerManager::IsPlayerInGame(owner) && PlayerManager::IsComputerPlayer(owner)) {
            TheComputerPlayers().CountOrderNotice(owner);
        }
        Order catchIt;
        catchIt.m_Kind = ORDER_CATCH_HORSE;
        catchIt.m_Priority = priority;
        catchIt.SetInt(20, horse->GetHandle());
        catchIt.SetInt(24, 0xFFFF);
        catchIt.SetInt(kOrderModeWord, 12);
        catchIt.m_bDirect = direct;
        // The fetch order is finished before the new one is pushed, because FinishOrder acts on
        // the current order and would otherwise hit the catching order.
        u->FinishOrder();
        u->PushOrder(catchIt, 0);
        horse->m_Led = 1;
        stable->ChooseUnitAction(u);
        return;
    }
    // As above, finishing comes first; the horse's handle, not a pointer, goes into the mounting
    // order.
    u->FinishOrder();
    stable->ChooseUnitAction(u);
    Order mount;
    mount.m_Kind = ORDER_MOUNT;
    mount.m_Priority = priority;
    mount.SetInt(20, horse->GetHandle());
    u->PushOrder(mount, 0);
}
