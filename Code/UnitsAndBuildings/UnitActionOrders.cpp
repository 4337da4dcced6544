// The orders that make a unit act on one object: rolling a boulder
// (ORDER_PUSH_BOULDER), casting a spell of the spell table on a unit, a
// building, a world object, a static object or a point (ORDER_CAST_SPELL),
// draining a friendly unit at touching distance (ORDER_CONSUME_UNIT) and
// using a friendly body at close range (ORDER_SACRIFICE_UNIT; a serpent
// raiser binds the body it sacrificed, SerpentManager::Bind). The last two
// look for the next friendly unit when their target is gone.
//
// Spells row columns: C1 range (a real), C2 stamina cost, C5 needs a
// target, C7 the animation state.
#include <cmath>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/CrypManager.h"
#include "Data/DatLoader.h"
#include "Game/TurnClock.h"
#include "Game/GlobalObjects.h"
#include "Game/ProgramLog.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/FreeSpot.h"
#include "UnitsAndBuildings/NamedAbilities.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/SerpentManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitAbilityData.h"
#include "UnitsAndBuildings/UnitData.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "World/ObjectManager.h"
#include "World/ProximityIndex.h"
#include "World/StaticObject.h"
#include "World/WorldObject.h"

namespace {

constexpr int32_t kStand = 10, kSacrificeState = 21, kConsumeState = 23, kMountedCastState = 51;
// The boulder's impulse and the pushing kind that reaches farther.
constexpr float kBoulderImpulse = 12.0f;
constexpr int32_t kLongArmKind = 54;
// The push order's word holding how far from the boulder its last walk set
// out (0: none yet), and the least a walk must bring the pusher nearer.
constexpr uint32_t kPushSetOut = 32;
constexpr float kPushProgress = 0.5f;
// The consuming kind that regains its strength, the sacrificing kind, and
// the ability whose rice and water a sacrifice yields.
constexpr int32_t kRestoredConsumer = 43, kSacrificer = 19, kSacrificeAbility = ABILITY_SACRIFICE;
constexpr float kConsumeReach = 0.2f, kSacrificeReach = 3.0f;
// The gear type a consumer takes up afterwards.
constexpr int32_t kConsumedGearType = 6;

// Distance on the ground plane only: z is left out, so a height difference never puts a target out
// of reach. Offsets of 3 and 4 give 5.
float ActionDistance(const Z_Vector& a, const Z_Vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The request can be dropped: SetAnimation returns without a change when the state is not below
// the model's state count. The steps therefore compare GetAnimation() with the wanted state on
// later calls instead of assuming that the action began.
void RequestActionState(Unit* u, int32_t state)
{
    AnimRequest r;
    r.State = state;
    u->SetAnimation(r);
}

WorldObject* ActionWorldObject(uint16_t handle)
{
    if (handle == 0xFFFF || !ObjectManager::IsInitialised())
        return nullptr;
    // The index alone finds a slot, which may by now hold another object. Comparing the whole
    // handle rejects such a stale reference.
    WorldObject* o = ObjectManager::GetObject(HandleToIndex(handle));
    return (o != nullptr && o->m_Kind >= 0 && o->GetHandle() == handle) ? o : nullptr;
}

// The point of the object's drawing box nearest to the point (on the
// ground plane).
Z_Vector NearestBoxPoint(const GameObject* o, const Z_Vector& from)
{
    const Z_Vector& c = o->m_Position;
    const Z_Vector& e = o->m_BoxHalfExtents;
    // Each axis is clamped on its own. With a box centre at x 10 and a half extent of 2, a point
    // at x 15 gives 12, and a point at x 11 stays 11. A point inside the box is returned as it is
    // on the plane, so its distance is 0.
    const auto clamp = [](float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); };
    return Z_Vector(clamp(from.x, c.x - e.x, c.x + e.x), clamp(from.y, c.y - e.y, c.y + e.y), c.z);
}

// The nearest living unit of the owner around the unit (the square of its
// sight range) whose kind may be consumed; null when none.
Unit* FindNextFriendly(Unit* u)
{
    if (!gUnitProximity.IsInitialised())
        return nullptr;
    struct Search
    {
        Unit* self;
        Unit* best;
        float bestDistance;
    } s{u, nullptr, 0.0f};
    // The sight range is half the side of the square, so a unit near a corner can be found at up
    // to about 1.4 times that range.
    const float half = static_cast<float>(u->GetSightRange());
    const ProximityRect box{u->m_Position.x - half, u->m_Position.y - half, u->m_Position.x + half,
                            u->m_Position.y + half};
    gUnitProximity.QueryRect(
        [](uint32_t id, void* user) -> int32_t {
            Search* s = static_cast<Search*>(user);
            Unit* c = UnitManager::GetUnit(id);
            if (c == nullptr || c == s->self || !c->IsInUse() || c->GetOwner() != s->self->GetOwner() || c->IsDead() ||
                !c->CanBeConsumed())
                return 1;
            const float d = ActionDistance(c->m_Position, s->self->m_Position);
            // The comparison is strict, so of two units at the same distance the one visited first
            // is kept.
            if (s->best == nullptr || d < s->bestDistance) {
                s->best = c;
                s->bestDistance = d;
            }
            return 1;
        },
        &s, box);
    return s.best;
}

// Callers finish their own order first, so the new one takes its place instead of lying on top of
// it. The target is stored as a handle, not as a pointer, and is looked up again at each step.
void PushTargetOrder(Unit* u, int32_t kind, Unit* target, float reach)
{
    Order o;
    o.m_Kind = kind;
    o.m_Priority = u->GetOrderPriority();
    o.m_bDirect = 1;
    o.SetInt(20, target->GetHandle());
    o.SetFloat(24, reach);
    u->PushOrder(o, 0);
}

// Out of place: a mounted unit gets off beyond 11, a unit beyond 10 walks
// toward the target, and within 10 it walks up to it.
void ApproachToAct(Unit* u, const Order* o, Unit* target, float reach)
{
    const Z_Vector& at = target->m_Position;
    if (u->GetOffHorseNear(at, o->m_bDirect, o->m_Modifier))
        return;
    // A far target is approached as the point where it stands now. The order stays underneath the
    // walk, and its next step measures again and switches to following the object itself once it
    // is within 10.
    if (ActionDistance(u->m_Position, at) > 10.0f) {
        u->PushMoveToPoint(at.x, at.y, o->m_bDirect, o->m_Modifier, 2, u->GetFootprintRadius(), nullptr, 0);
        return;
    }
    u->PushMoveToObject(target, o->m_bDirect, o->m_Modifier, 2, reach, nullptr, 0);
    // The word is written only when a move order is really on top; otherwise it would land in the
    // data of the acting order itself.
    if (Order* move = u->GetCurrentOrder(); move != nullptr && move->m_Kind == ORDER_MOVE)
        move->SetInt(40, 1);
}

// Having a reserved horse counts as well as sitting on one. Either keeps a unit from being in
// place to start consuming or sacrificing, however close the target is.
bool HoldsAHorse(const Unit* u)
{
    return (u->m_Riding && u->m_pMount != nullptr) || u->GetReservedHorse() != nullptr;
}

}  // namespace

// Each call either walks the pusher nearer or gives a single push and ends the order. A walk is
// pushed on top of this order, whose next step checks the boulder and the distance afresh.
void StepPushBoulderOrder(Unit* u, uint32_t)
{
    if (u->IsDead())
        return;
    Order* o = u->GetCurrentOrder();
    WorldObject* boulder = ActionWorldObject(static_cast<uint16_t>(o->GetInt(20)));
    // A boulder held by the mission since the order was given is left be.
    if ((u->m_Riding && u->m_pMount != nullptr) || boulder == nullptr || boulder->m_Removed ||
        !boulder->IsKind41Group() || !boulder->IsPushable()) {
        u->FinishOrder();
        return;
    }
    if (u->m_pPathGenerator != nullptr && !u->m_pPathGenerator->IsPassable(u->m_Position)) {
        u->FinishOrder();
        return;
    }
    float reach = u->GetFootprintRadius() + boulder->m_Radius;
    const float rate = u->GetPlaybackRate();
    // The distance covered in one turn at the present playback rate. A rate of 1.5, a run speed of
    // 4 and a turn length of 200 give 1.2. Above a rate of 1.2 it widens the reach, so a fast
    // runner need not stop exactly at the edge.
    const float stride = rate * UnitManager::GetRunSpeed(u) * static_cast<float>(GameTurnClock().GetTurnLength()) * 0.001f;
    if (rate > 1.2f)
        reach += stride + (u->m_Kind == kLongArmKind ? 2.0f : 0.0f);
    else if (u->m_Kind == kLongArmKind)
        reach += stride;
    const Z_Vector& b = boulder->m_Position;
    // Being within reach of either the box or the centre is enough; a walk is needed only when
    // both are too far.
    if (ActionDistance(u->m_Position, NearestBoxPoint(boulder, u->m_Position)) > reach &&
        ActionDistance(u->m_Position, b) > reach) {
        // Each walk must bring the pusher closer: one that came back no
        // nearer than it set out (the boulder out of its reach on foot)
        // ends the push instead of walking again for ever.
        const float away = ActionDistance(u->m_Position, b);
        const float setOut = o->GetFloat(kPushSetOut);
        // With a walk that set out at 20, coming back at 19.6 ends the order, while 19.5 or less
        // allows another walk. The stored 0 of a fresh order skips the test.
        if (setOut > 0.0f && away > setOut - kPushProgress) {
            u->FinishOrder();
            return;
        }
        o->SetFloat(kPushSetOut, away);
        u->PushMoveToPoint(b.x, b.y, 1, 1, 2, reach, nullptr, 0);
        if (Order* move = u->GetCurrentOrder(); move != nullptr && move->m_Kind == ORDER_MOVE)
            move->SetInt(40, 1);
        return;
    }
    u->FacePoint(b.x, b.y, 0);
    const float dx = b.x - u->m_Position.x, dy = b.y - u->m_Position.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    // Guards the division when the unit stands exactly on the boulder's centre; the order then
    // ends without a push. Otherwise the direction is scaled to the impulse: offsets of 3 and 4
    // give 7.2 and 9.6.
    if (len > 0.0f)
        boulder->Push(Z_Vector(dx / len * kBoulderImpulse, dy / len * kBoulderImpulse, 0.0f));
    ShellLog(Z_String("Boulder pushed at %.1f %.1f by a unit of player %d", static_cast<double>(b.x),
                      static_cast<double>(b.y), u->m_Owner));
    u->FinishOrder();
}

// The step has no stored phase: the animation state tells whether the cast has begun. Until then
// it walks into range, checks the cost and requests the state; afterwards it only waits for the
// animation to end and finishes the order.
void StepCastSpellOrder(Unit* u, uint32_t)
{
    if (u->IsDead())
        return;
    Order* o = u->GetCurrentOrder();
    const auto* row = static_cast<const DatSpellsRow*>(gDatLoader.FindRow(DAT_Spells, o->GetInt(20)));
    if (row == nullptr) {
        u->FinishOrder();
        return;
    }
    const uint16_t handle = static_cast<uint16_t>(o->GetInt(24));
    GameObject* target = nullptr;
    bool gone = false;
    // Word 28 says which kind of object the handle in word 24 belongs to. Other values leave the
    // target null, which means a cast on the point in words 32 and 36.
    switch (o->GetInt(28)) {
    case 0:
        if (Unit* t = GetObjectByHandle(handle, 0)) {
            target = t;
            gone = t->IsDead() != 0;
        }
        break;
    case 1:
        if (Building* t = GetBuildingFromHandle(handle, 0)) {
            target = t;
            gone = t->IsDestroyed() != 0;
        }
        break;
    case 2:
        if (WorldObject* t = ActionWorldObject(handle)) {
            target = t;
            gone = t->m_Removed != 0;
        }
        break;
    case 3:
        target = GetStaticObjectByHandle(handle, 0);
        break;
    default:
        break;
    }
    const bool needsTarget = row->c5 != 0;
    // A target that is found but dead, destroyed or removed ends the order even for a spell that
    // needs none. A handle that finds nothing ends it only when the spell needs a target.
    if ((target == nullptr && needsTarget) || (target != nullptr && gone)) {
        u->FinishOrder();
        return;
    }
    const Z_Vector aim =
        (target != nullptr && needsTarget) ? target->m_Position : Z_Vector(o->GetFloat(32), o->GetFloat(36), 0.0f);
    const bool self = target == u;
    float spellRange;
    // The column holds the bits of a float in an integer field, so they are copied; a cast would
    // convert the integer's value instead.
    std::memcpy(&spellRange, &row->c1, sizeof spellRange);
    // A spell range of 10 and a footprint of 0.5 give 10.5; on a horse with a footprint of 1 it
    // becomes 11.5.
    float range = spellRange + u->GetFootprintRadius();
    if (u->m_InBuilding)
        range += UnitKindData::GetInBuildingRangeBonus(u->m_pClanData);
    int32_t state = static_cast<int32_t>(row->c7);
    Unit* horse = (u->m_Riding && u->m_pMount != nullptr) ? u->m_pMount : nullptr;
    if (horse != nullptr) {
        state = kMountedCastState;
        range += horse->GetFootprintRadius();
    }
    // Once the state plays, range, leash and cost are not tested again, so a target that walks off
    // does not interrupt the cast.
    if (u->GetAnimation() == state) {
        if (!u->IsAnimationDone()) {
            if (!self)
                u->FacePoint(aim.x, aim.y, 0);
            return;
        }
        u->FinishOrder();
        u->TakeRestStance();
        // The count is taken after FinishOrder, so it no longer includes the cast. The move leads
        // to the spot where the unit already stands.
        if (u->CanBeOrdered() && u->GetOrderCount() == 1)
            u->PushMoveToPoint(u->m_Position.x, u->m_Position.y, 0, 0, 1, u->GetFootprintRadius(), nullptr, 0);
        return;
    }
    if (target != nullptr && u->IsTargetOutsideLeash(target)) {
        // The kind is checked again so that FinishOrder takes off the cast order and no other.
        if (u->GetCurrentOrderKind() == ORDER_CAST_SPELL)
            u->FinishOrder();
        return;
    }
    const float dx = aim.x - u->m_Position.x, dy = aim.y - u->m_Position.y;
    if (dx * dx + dy * dy <= range * range) {
        bool affordable;
        if (u->m_Kind == 34) {
            affordable = CrypManager::FindTrackedValue(u) > 0;
        } else {
            // Cost and modifier are fixed-point numbers with 16 fraction bits, like the stamina. A
            // cost of 50 with a modifier of 0.8 comes to about 40 points. The product needs 64
            // bits: 50 * 65536 times 52429 is far beyond 32.
            const int64_t cost = static_cast<int64_t>(row->c2) * 65536;
            const int64_t factor = static_cast<int64_t>(u->GetTechniqueModifier(9, 1) * 65536.0f + 0.5f);
            affordable = (cost * factor >> 16) <= u->GetStamina();
        }
        if (affordable) {
            if (!self)
                u->FacePoint(aim.x, aim.y, 0);
            if (o->GetInt(28) == 0 && target != nullptr)
                UnitData::PlayKindSound(19, static_cast<Unit*>(target));
            RequestActionState(u, state);
        } else {
            // The order is not finished, so the unit stands and tests the cost again at the next
            // step until it can pay.
            RequestActionState(u, kStand);
        }
        if (horse != nullptr)
            RequestActionState(horse, kStand);
        return;
    }
    if (u->m_InBuilding || !u->CanBeOrdered())
        return;
    // The walk aims for less than the casting range: with 10 and a footprint of 0.5 it stops at
    // 9.5, while the test above accepts 10.5. The gap keeps a unit that has arrived from walking
    // again at once.
    const float arrive = spellRange - u->GetFootprintRadius();
    if (target != nullptr)
        u->PushMoveToObject(target, o->m_bDirect, o->m_Modifier, o->m_Priority, arrive, nullptr, 0);
    else
        u->PushMoveToPoint(aim.x, aim.y, o->m_bDirect, o->m_Modifier, o->m_Priority, arrive, nullptr, 0);
}

// Runs in two phases told apart by the animation state: reaching a living target and starting on
// it, then waiting for the animation and handing out the gain.
void StepConsumeUnitOrder(Unit* u, uint32_t)
{
    if (u->IsDead())
        return;
    if (u->m_InBuilding) {
        u->FinishOrder();
        return;
    }
    Order* o = u->GetCurrentOrder();
    Unit* target = GetObjectByHandle(static_cast<uint16_t>(o->GetInt(20)), 0);
    const bool inPlace = target != nullptr &&
                         ActionDistance(u->m_Position, NearestBoxPoint(target, u->m_Position)) <= kConsumeReach &&
                         !HoldsAHorse(u);
    if (u->GetAnimation() != kConsumeState) {
        if (inPlace && !target->IsDead()) {
            RequestActionState(u, kConsumeState);
            RequestActionState(target, kStand);
            // Health has 16 fraction bits, so a maximum of 100 gives a change of -200 points. The
            // blow falls as the animation starts, so the target's death must not end the order;
            // the dead test is reached only while the state is not yet playing.
            target->AddHealth(-2 * (target->GetMaxHealth() << 16));
            return;
        }
        if (target == nullptr || target->IsDead()) {
            // Finished before the search, so that the next order or the walk to a free spot is not
            // pushed on top of an order whose target is gone.
            u->FinishOrder();
            if (Unit* next = FindNextFriendly(u)) {
                PushTargetOrder(u, ORDER_CONSUME_UNIT, next, kConsumeReach);
                return;
            }
            Z_Vector spot;
            if (FindFreeSpot(u->m_Position, u->GetFootprintRadius(), &spot, u, 10.0f, nullptr, 0, 0))
                u->PushMoveToPoint(spot.x, spot.y, 0, 0, 1, u->GetFootprintRadius(), nullptr, 0);
            return;
        }
        ApproachToAct(u, o, target, kConsumeReach);
        return;
    }
    // The target may vanish while the animation plays; the turning is then skipped, but the
    // consumer still gets its gain.
    if (target != nullptr) {
        const Z_Vector near = NearestBoxPoint(target, u->m_Position);
        u->FacePoint(near.x, near.y, 0);
        target->FacePoint(u->m_Position.x, u->m_Position.y, 0);
    }
    if (!u->IsAnimationDone())
        return;
    u->FinishOrder();
    u->TakeRestStance();
    if (u->m_Kind == kRestoredConsumer) {
        u->AddHealth(u->GetMaxHealth() << 16);
        u->AddStamina(u->GetMaxStamina() << 16);
    } else if (const DatBattleGearRow* gear = u->FindAbilityOfType(kConsumedGearType)) {
        u->EquipBattleGear(gear->id);
    }
}

// The effect comes only when the animation has ended, in contrast to consuming, where the target
// is struck at the start.
void StepSacrificeUnitOrder(Unit* u, uint32_t)
{
    if (u->IsDead())
        return;
    if (u->m_InBuilding) {
        u->FinishOrder();
        return;
    }
    Order* o = u->GetCurrentOrder();
    const float reach = u->m_Kind == kSacrificer ? kConsumeReach : kSacrificeReach;
    Unit* target = GetObjectByHandle(static_cast<uint16_t>(o->GetInt(20)), 1);
    if (target != nullptr && !target->IsInUse())
        target = nullptr;
    const bool playing = u->GetAnimation() == kSacrificeState;
    // Once the animation plays the unit counts as in place, so neither distance nor the loss of
    // the target breaks it off.
    const bool inPlace =
        playing || (target != nullptr &&
                    ActionDistance(u->m_Position, NearestBoxPoint(target, u->m_Position)) <= reach && !HoldsAHorse(u));
    if (inPlace) {
        if (target != nullptr)
            u->FacePoint(target->m_Position.x, target->m_Position.y, 0);
        if (!playing) {
            RequestActionState(u, kSacrificeState);
            return;
        }
        if (!u->IsAnimationDone())
            return;
        u->FinishOrder();
        u->TakeRestStance();
        // Without a target at this moment the order simply ends: no yield and no binding.
        if (u->m_Kind == kSacrificer && target != nullptr) {
            const auto* ability =
                static_cast<const DatAbilitiesRow*>(gDatLoader.FindRow(DAT_Abilities, kSacrificeAbility));
            if (Player* owner = PlayerManager::GetPlayer(u->GetOwner()); owner != nullptr && ability != nullptr) {
                owner->AddRice(static_cast<uint32_t>(ability->c30), 0);
                owner->AddWater(static_cast<uint32_t>(ability->c33), 0);
            }
            // Outside the test for player and table row, so the body's death time is reset even
            // when nothing could be paid out.
            target->SetDeathTime(0);
        } else if (u->m_Kind == SERPENT_RAISER_KIND && target != nullptr) {
            SerpentManager::Bind(u, target);
        }
        return;
    }
    if (target != nullptr && target->IsDead()) {
        ApproachToAct(u, o, target, reach);
        return;
    }
    u->FinishOrder();
    if (Unit* next = FindNextFriendly(u))
        PushTargetOrder(u, ORDER_SACRIFICE_UNIT, next, reach);
}
