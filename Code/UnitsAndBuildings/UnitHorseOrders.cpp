// The wild animals' base orders: ORDER_HORSE (horses 81 and 79), the herd
// horses' ORDER_FOLLOWER (82) and ORDER_ROAM (the mounted kinds and ambient
// creatures); a horse's release from its rider, a herd horse's from its
// leader, the harness, the wildlife reactions and getting off a horse near a
// building.
#include <cmath>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/PlayerSelections.h"
#include "World/EffectManager.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/FreeSpot.h"
#include "UnitsAndBuildings/HorseSpawner.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitCombat.h"
#include "UnitsAndBuildings/UnitHorseOrders.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitModel.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "World/Level.h"
#include "World/ProximityIndex.h"
#include "World/StaticObject.h"
#include "World/Terrain.h"
#include "models/Model.h"
#include "z_standard/Z_MathFunc.h"
#include "z_standard/Z_Random.h"

namespace {

// Drives horses, herd horses and roaming creatures through small state machines whose mode sits in
// integer slot 24 of their base order. The step functions read that mode, push moves above the
// base order, and rewrite the slot to change state. Releasing or joining edits the links between
// units and then the same slot, so the next step continues from the new mode. The reactions check
// the base order's mode before making a creature flee, attack or join a herd. Wandering is paced
// by m_FleeStart and m_FleeTime, which the step functions share, with times in milliseconds.
constexpr float kHorsePi = 3.14159265358979f;

void HorseRequest(Unit* u, int32_t state, int32_t blend = 1)
{
    AnimRequest r;
    r.m_Word0 = blend;
    r.State = state;
    u->SetAnimation(r);
}

// Height is left out, so follow distances such as 6 and 12 mean the same on a slope as on flat
// ground.
float HorseDistance2D(const Z_Vector& a, const Z_Vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// A failed spawn returns null and simply leaves the effect out; callers get no sign of it.
void HorseEffectAt(int32_t effect, const Z_Vector& at)
{
    if (Effect* e = EffectManager::SpawnEffect(effect, nullptr))
        e->SetPosition(at);
}

// The wander step of modes 16 and 25: once the wait is over, a move to a
// point near the nearest marker of the type.
void WanderNearMarker(Unit* u, int32_t type, uint32_t now)
{
    // Unsigned subtraction gives the right elapsed time even when the millisecond counter wraps
    // between the two readings.
    if (now - u->m_FleeStart < u->m_FleeTime)
        return;
    const StaticObject* marker = HorseSpawner::FindNearestMarker(type, u->m_Position.x, u->m_Position.y);
    Z_Vector to;
    // Leaving before the timer is touched means a failed search is tried again on the next step
    // instead of after a whole new wait.
    if (marker == nullptr || !HorseSpawner::PlaceNear(marker, to))
        return;
    const int32_t base = UnitKindData::GetHorseWanderBase();
    const int32_t jitter = UnitKindData::GetHorseWanderJitter();
    // The wait is a fixed part plus a random part, both configured in seconds: base 20 and jitter
    // 10 give 20000 ms plus up to about 10000 ms. Negative settings count as zero. The random part
    // keeps horses from setting off together.
    u->m_FleeStart = now;
    u->m_FleeTime = static_cast<uint32_t>(base > 0 ? base * 1000 : 0) +
                    static_cast<uint32_t>(gHorseRand.NextRange(0, jitter > 0 ? jitter * 1000 : 0));
    u->PushMoveToPoint(to.x, to.y, 0, 0, 2, u->GetFootprintRadius(), nullptr, 0);
}

// A free spot near the leader at ground height (or the leader's place).
Z_Vector SpotNearLeader(Unit* u, const Unit* leader)
{
    Z_Vector target = leader->m_Position;
    if (const Terrain* t = gLevel.GetTerrain())
        target.z = t->GetHeight(target.x, target.y);
    Z_Vector spot = target;
    // Only x and y come from the free spot; z stays the ground height under the leader. When the
    // search fails, target is untouched and the horse heads for the leader's own place.
    if (FindFreeSpot(target, u->GetFootprintRadius(), &spot, u, 35.0f, nullptr, 0, 0))
        target = Z_Vector(spot.x, spot.y, target.z);
    return target;
}

// Walks after the leader when farther than 6 (running beyond 12).
void FollowLeader(Unit* u, Unit* leader, int32_t priority)
{
    const float d = HorseDistance2D(u->m_Position, leader->m_Position);
    if (d > 6.0f) {
        const Z_Vector to = SpotNearLeader(u, leader);
        // The distance is tested anew on each call: at 8 the horse walks, at 15 it runs, and at 6
        // or less it stands.
        u->PushMoveToPoint(to.x, to.y, 1, d > 12.0f ? 1 : 0, priority, u->GetFootprintRadius(), nullptr, 0);
    } else {
        UnitHorseStand(u);
    }
}

// Mode 27: a herd horse joins its leader's attack while the target has room
// for it, keeps to the leader's path while it walks, and otherwise stays
// near it.
void FollowHerdLeader(Unit* u, Unit* leader)
{
    const float r = u->GetFootprintRadius();
    const Order* led = leader->GetCurrentOrder();
    // While the leader attacks, the function ends here whether or not the horse joins in, so it
    // never falls through to the following code and leaves the fight to walk after the leader.
    if (led != nullptr && led->m_Kind == ORDER_ATTACK) {
        GameObject* target = GetObjectByClass(led->GetInt(ATTACK_CLASS), led->GetInt(ATTACK_HANDLE));
        bool room = target != nullptr && !target->IsDead();
        // Only unit targets have a limited number of attackers; another living target has room for
        // the whole herd.
        if (room && led->GetInt(ATTACK_CLASS) == OBJECT_CLASS_UNIT) {
            Unit* victim = static_cast<Unit*>(target);
            room = victim->GetMaxAttackers() - victim->GetAttackerCount() > 0;
        }
        // The check for an attack order stops each step from stacking another attack and approach
        // on top of the first.
        if (room && !u->HasOrder(ORDER_ATTACK)) {
            u->IssueAttack(target, 1, 0, 1, 0);
            u->PushMoveToObject(target, 1, 1, 1, r, nullptr, 0);
        }
        return;
    }
    // The leader is no longer attacking, but a horse still fighting finishes that before it
    // follows again.
    if (u->HasOrder(ORDER_ATTACK) || u->IsEngaged())
        return;
    if (led != nullptr && led->m_Kind == ORDER_MOVE && leader->m_pPath != nullptr &&
        leader->m_pPath->GetCurrentNode() != nullptr) {
        const Z_Vector node = leader->m_pPath->GetCurrentNode()->m_Position;
        const float toLeader = HorseDistance2D(leader->m_Position, node);
        const float toHorse = HorseDistance2D(u->m_Position, node);
        // Being within four footprint radii of the node counts as having reached it. A horse not
        // there yet goes straight to the node when the leader is less than 12 from it.
        if (toHorse > 4.0f * r && toLeader < 12.0f) {
            u->IssueMove(node.x, node.y, 0, 1, 1, r, nullptr, 0);
        } else if (toHorse > 4.0f * r && toLeader - toHorse <= 12.0f) {
            // Aims 12 ahead of the leader on the line to the node. With the leader 30 and the
            // horse 20 from the node, the lead is 10, along is 0.4 and the target lies 12 in front
            // of the leader. The branch above took distances below 12, so toLeader cannot be zero
            // here and along is at most 1.
            const float along = 12.0f / toLeader;
            u->IssueMove(leader->m_Position.x + (node.x - leader->m_Position.x) * along,
                         leader->m_Position.y + (node.y - leader->m_Position.y) * along, 0, 1, 1, r, nullptr, 0);
        } else {
            // Reached when the horse is at the node or more than 12 closer to it than the leader,
            // for example 20 against 40. Dropping its orders makes it wait for the leader to catch
            // up.
            u->ClearOrders();
            UnitHorseStand(u);
        }
        return;
    }
    FollowLeader(u, leader, 1);
}

// Mode 21: a horse led into a stable fades out and leaves the world.
void EnterStable(Unit* u, Order* o, uint32_t now)
{
    // Slot 28 holds the time of entry, and zero means the stable has not accepted the horse yet.
    // The first pass asks the stable and starts the fade; later passes only wait for the time to
    // run out.
    const uint32_t entered = static_cast<uint32_t>(o->GetInt(28));
    if (entered != 0) {
        if (now - entered <= 1500)
            return;
        o->SetInt(28, 0);
        // The links to rider and claimer are cut before the kill, so neither keeps pointing at a
        // horse that has left the world. The selections are cleared for the same reason.
        u->ReleaseHorse();
        PlayerSelections::RemoveFromAllPlayerSelections(u);
        u->m_Selected = u->m_InOwnerSelection = 0;
        u->m_GroupLabel = u->m_GroupLabel2 = -1;
        u->Kill();
        return;
    }
    UnitHorseStand(u);
    Building* stable = GetBuildingFromHandle(static_cast<uint16_t>(o->GetInt(20)), 0);
    if (stable != nullptr && stable->AcceptHorse(u)) {
        if (u->m_Kind == KIND_WILD_HORSE)
            PlayerManager::CountHorseCaptured(stable->GetOwner());
        u->StartFadeOut(2000, now);
        // Zero is reserved for "not entered", so an entry at time 0 is stored as 1.
        o->SetInt(28, static_cast<int32_t>(now != 0 ? now : 1));
    } else {
        // The stable is gone or refused the horse. The handle is cleared and the horse falls back
        // to the wild mode, where a warhorse just stands and a wild horse wanders.
        o->SetInt(20, 0xFFFF);
        o->SetInt(24, HORSE_MODE_WILD);
    }
}

// Mode 24: after the release delay the horse turns into a wild horse with
// a wild coat.
void TurnWild(Unit* u, Order* o, uint32_t now)
{
    UnitHorseStand(u);
    const uint32_t released = static_cast<uint32_t>(o->GetInt(28));
    const int32_t delay = UnitKindData::GetHorseReleaseDelay();
    // Slot 28 was stamped by the released mode. With a delay of 30 the change comes on the first
    // step more than 30000 ms after that stamp.
    if (now - released <= static_cast<uint32_t>(delay > 0 ? delay * 1000 : 0))
        return;
    const int32_t coat = WildCoatOf(u->m_TextureSet);
    u->ChangeType(KIND_WILD_HORSE, UNIT_NEUTRAL_OWNER);
    u->SetTextureSet(coat);
    u->m_HorseClan = 4;
    PlayerSelections::RemoveFromAllPlayerSelections(u);
    u->m_Selected = u->m_InOwnerSelection = 0;
    // The order is fetched again rather than reached through o, so nothing depends on the old
    // pointer surviving the type change.
    if (Order* base = u->GetCurrentOrder()) {
        base->SetInt(24, HORSE_MODE_WILD);
        base->SetInt(28, 0);
    }
    u->ShowHarness(0);
}

// The units of the unit proximity index in the square of half-size h
// around the point, nearest first in x and y; the first found wins ties.
template <typename Accept>
Unit* NearestUnitAround(const Unit* self, float h, Accept accept)
{
    // The query takes a plain callback and one user pointer, so the lambda cannot capture
    // anything; the searcher, the filter and the best result so far travel in this struct.
    struct Query
    {
        const Unit* self;
        Accept* accept;
        Unit* best;
        float bestDistance;
    } q{self, &accept, nullptr, 0.0f};
    if (!gUnitProximity.IsInitialised())
        return nullptr;
    const Z_Vector& p = self->m_Position;
    const ProximityRect rect{p.x - h, p.y - h, p.x + h, p.y + h};
    gUnitProximity.QueryRect(
        [](uint32_t index, void* user) -> int32_t {
            Query* q = static_cast<Query*>(user);
            Unit* u = UnitManager::GetUnit(index);
            if (u == nullptr || u == q->self || !u->IsInUse() || !(*q->accept)(u))
                return 0;
            const float dx = std::fabs(u->m_Position.x - q->self->m_Position.x);
            const float dy = std::fabs(u->m_Position.y - q->self->m_Position.y);
            // Distance is the larger of the two axis offsets, which matches the square search
            // area: offsets 3 and 8 count as 8. It is therefore not the straight-line distance
            // used for following.
            const float d = dx > dy ? dx : dy;
            if (q->best == nullptr || d < q->bestDistance) {
                q->best = u;
                q->bestDistance = d;
            }
            return 0;
        },
        &q, rect);
    return q.best;
}

}  // namespace

// --- Shared small steps ------------------------------------------------------------------

void UnitHorseStand(Unit* u)
{
    const int32_t stand = u->ChooseAnimation(10);
    if (stand >= 0 && u->GetAnimation() == stand)
        return;
    HorseRequest(u, 10);
}

// Unlike UnitHorseStand, this also stops the movement at once and asks for the unit's own idle
// animation instead of state 10. A horse already standing keeps its animation but still loses its
// velocity.
void UnitHorseRest(Unit* u)
{
    u->m_Velocity = Z_Vector(0, 0, 0);
    const int32_t stand = u->ChooseAnimation(10);
    if (stand >= 0 && u->GetAnimation() == stand)
        return;
    HorseRequest(u, u->GetIdleAnimation());
}

// Leaders keep no count of their own, so each call walks through all units. Dead followers are
// left out, which frees their places in the herd at once.
int32_t CountHerdFollowers(const Unit* leader)
{
    int32_t n = 0;
    uint32_t cursor = 0;
    while (Unit* h = UnitManager::NextUnit(&cursor))
        n += (h->m_Kind == KIND_HERD_HORSE && h->m_pHerdLeader == leader && !h->IsDead()) ? 1 : 0;
    return n;
}

// Returns 1 when the creature joined and 0 when it is the leader itself, is dead, already has a
// leader, or the leader is dead or has a full herd. Nothing is changed on a refusal.
int32_t JoinHerd(Unit* creature, Unit* leader)
{
    if (creature == leader || creature->IsDead() || leader->IsDead() || creature->m_pHerdLeader != nullptr ||
        CountHerdFollowers(leader) >= UnitKindData::GetHerdSize(leader->m_pKindData))
        return 0;
    // The priority is read before the type change and written back afterwards, so joining a herd
    // does not alter how the creature's current order ranks.
    const int32_t priority = creature->GetOrderPriority();
    creature->ChangeType(KIND_HERD_HORSE, leader->m_Owner);
    creature->m_pHerdLeader = leader;
    creature->m_Led = 1;
    if (Order* o = creature->GetCurrentOrder()) {
        o->SetInt(20, 0xFFFF);
        o->SetInt(24, 27);
        o->m_Priority = priority;
    }
    return 1;
}

// Maps coats 5 to 9 onto 0 to 4 and leaves other values as they are, except that 10 first becomes
// 8: 7 gives 2, 10 gives 8 and then 3, and 3 stays 3.
int32_t WildCoatOf(int32_t coat)
{
    if (coat == 10)
        coat = 8;
    if (coat >= 5 && coat <= 10)
        coat -= 5;
    return coat;
}

// --- Base orders -------------------------------------------------------------------------

void StepHorseOrder(Unit* u, uint32_t now)
{
    if (u->m_Kind != KIND_WILD_HORSE && u->m_Kind != KIND_WARHORSE) {
        u->ClearOrders();
        return;
    }
    // Done before the mode is read, because the release may rewrite it; the switch below then
    // already acts on the new mode.
    if (u->m_pClaimingRider != nullptr && u->m_pClaimingRider->IsDead())
        u->ReleaseHorse();
    if (u->IsDead()) {
        u->ReleaseHorse();
        return;
    }
    Order* o = u->GetCurrentOrder();
    switch (o->GetInt(24)) {
    case HORSE_MODE_WILD:
        UnitHorseStand(u);
        if (u->m_Kind == KIND_WILD_HORSE)
            WanderNearMarker(u, HORSE_MARKER_WILD, now);
        break;
    case HORSE_MODE_BOLTING:
        UnitHorseStand(u);
        break;
    case HORSE_MODE_LED: {
        // The animation of state 56 is allowed to finish before the horse starts following; a move
        // pushed now would cut it short. The horse stands for one step afterwards.
        if (u->GetAnimation() == u->ChooseAnimation(56) && u->ChooseAnimation(56) >= 0) {
            if (u->IsAnimationDone())
                UnitHorseStand(u);
            return;
        }
        Unit* leader = u->m_pClaimingRider;
        if (leader == nullptr || leader->IsDead()) {
            u->ReleaseHorse();
            return;
        }
        const float d = HorseDistance2D(u->m_Position, leader->m_Position);
        if (d > 6.0f) {
            const Z_Vector to = SpotNearLeader(u, leader);
            u->PushMoveToPoint(to.x, to.y, 1, d > 12.0f ? 1 : 0, 2, u->GetFootprintRadius(), nullptr, 0);
        } else {
            UnitHorseStand(u);
        }
        break;
    }
    case HORSE_MODE_RIDDEN: {
        Unit* rider = u->m_pRider;
        if (rider != nullptr) {
            const Player* owner = PlayerManager::GetPlayer(rider->m_Owner);
            // A rider whose owner is not of clan 2 loses health on each step while on a horse with
            // coat 10. AddHealth takes 65536ths of a point: with a maximum of 100 the loss is 0.05
            // points, 3276.8 rounded to 3277.
            if (u->m_TextureSet == 10 && (owner == nullptr || owner->GetClan() != 2)) {
                const double loss = static_cast<double>(rider->GetMaxHealth()) * 0.0005 * 65536.0;
                rider->AddHealth(-static_cast<int32_t>(loss + 0.5));
                HorseEffectAt(388, rider->m_Position);
            }
            return;
        }
        // No one is in the saddle, but a claiming rider may still be on the way, so the horse is
        // released only when there is no claimer either.
        if (u->m_pClaimingRider == nullptr)
            u->ReleaseHorse();
        break;
    }
    case HORSE_MODE_STABLE:
        EnterStable(u, o, now);
        break;
    case HORSE_MODE_RELEASED:
        UnitHorseStand(u);
        u->ChangeType(u->m_Kind, UNIT_NEUTRAL_OWNER);
        u->m_HorseClan = 4;
        if (Order* base = u->GetCurrentOrder()) {
            // The release time is stamped together with the mode change, since the next mode
            // measures its delay from this slot.
            base->SetInt(28, static_cast<int32_t>(now));
            base->SetInt(24, HORSE_MODE_TURNING_WILD);
        }
        break;
    case HORSE_MODE_TURNING_WILD:
        TurnWild(u, o, now);
        break;
    default:  // 17 held, 22: nothing
        break;
    }
}

// The mode in slot 24 decides: 25 wanders without a leader, 27 follows one, and 29 waits out a
// time before the horse goes free.
void StepFollowerOrder(Unit* u, uint32_t now)
{
    if (u->m_Kind != KIND_HERD_HORSE) {
        u->ClearOrders();
        return;
    }
    Unit* leader = u->m_pHerdLeader;
    if ((leader != nullptr && leader->IsDead()) || u->IsDead()) {
        u->ReleaseFromLeader();
        if (u->IsDead())
            return;
        // The dead leader must not reach the switch: mode 27 would otherwise go on to follow it.
        leader = nullptr;
    }
    Order* o = u->GetCurrentOrder();
    switch (o->GetInt(24)) {
    case 25:
        UnitHorseStand(u);
        WanderNearMarker(u, HORSE_MARKER_HERD, now);
        break;
    case 27:
        if (leader == nullptr) {
            u->ReleaseFromLeader();
            return;
        }
        FollowHerdLeader(u, leader);
        break;
    case 29: {
        const uint32_t bound = static_cast<uint32_t>(o->GetInt(28));
        // ReleaseFollowers puts the time it was given in slot 28; the value 0xFFFF means no
        // waiting, and the horse goes free at once.
        if (bound == 0xFFFF) {
            u->ReleaseFromLeader();
            return;
        }
        if (o->GetInt(32) == 0)
            o->SetInt(32, static_cast<int32_t>(now != 0 ? now : 1));
        // Slot 32 was set on the first step in this mode, so the horse stays bound for a minute
        // from then on, not from the time in slot 28.
        if (now - static_cast<uint32_t>(o->GetInt(32)) >= 60001) {
            o->SetInt(32, 0);
            u->ReleaseFromLeader();
        }
        break;
    }
    default:  // 26 and 28: nothing
        break;
    }
}

// Creatures whose row lets them roam the map pick targets anywhere; the others wander around
// markers. Ambient creatures use row 0, the rest the row of their mount kind, and without a row a
// creature just stands.
void StepRoamOrder(Unit* u, uint32_t now)
{
    if (!u->IsMountedType() && !u->m_IsAmbient) {
        u->ClearOrders();
        return;
    }
    if (u->IsDead())
        return;
    UnitHorseStand(u);
    const DatAmbientLifeRow* row =
        UnitKindData::GetAmbientLifeRow(u->m_IsAmbient ? 0 : HorseSpawner::AmbientIndexOfType(u->GetMountKind()));
    const Terrain* t = gLevel.GetTerrain();
    if (row != nullptr && UnitKindData::CreatureRoamsTheMap(row) && t != nullptr) {
        const float w = static_cast<float>(t->GetWorldWidth()), h = static_cast<float>(t->GetWorldHeight());
        const Z_Vector& p = u->m_Position;
        Z_Vector target;
        // Within 22 of the edge the creature is sent inwards without regard to the wait. The
        // target is clamped to at least 27 from each edge, so once it arrives it is outside this
        // band and back to normal roaming.
        if (p.x <= 22.0f || p.x > w - 22.0f || p.y <= 22.0f || p.y > h - 22.0f) {
            const float rx = gHorseRand.NextFloat(27.0f, w - 27.0f);
            const float ry = gHorseRand.NextFloat(27.0f, h - 27.0f);
            const float s = gHorseRand.NextFloat(10.0f, 20.0f);
            target = Z_Vector(p.x + (rx - p.x) * s, p.y + (ry - p.y) * s, p.z);
            target.x = target.x < 27.0f ? 27.0f : (target.x > w - 27.0f ? w - 27.0f : target.x);
            target.y = target.y < 27.0f ? 27.0f : (target.y > h - 27.0f ? h - 27.0f : target.y);
        } else {
            if (UnitKindData::GetCreatureKind(row) == -1 || now - u->m_FleeStart < u->m_FleeTime)
                return;
            Z_Vector forward;
            u->GetForward(forward);
            // The new heading turns at most 30 degrees from the present one, so the creature
            // drifts along instead of reversing abruptly.
            const float turn = gHorseRand.NextFloat(-30.0f, 30.0f) * kHorsePi / 180.0f;
            const float c = Z_CosF(turn), s = Z_SinF(turn);
            const Z_Vector dir(forward.x * c - forward.y * s, forward.x * s + forward.y * c, 0.0f);
            float step = gHorseRand.NextFloat(10.0f, 20.0f);
            // Shortened so that the target stays 20 inside the edges.
            const float limits[4] = {
                dir.x < 0.0f ? (20.0f - p.x) / dir.x : 1e30f, dir.x > 0.0f ? (w - 20.0f - p.x) / dir.x : 1e30f,
                dir.y < 0.0f ? (20.0f - p.y) / dir.y : 1e30f, dir.y > 0.0f ? (h - 20.0f - p.y) / dir.y : 1e30f};
            // Each limit is how far the heading can go before one edge; 1e30 stands for an edge it
            // does not approach and avoids dividing by zero. In a world 200 wide, at x 175 and
            // facing straight along x, the limit is 5, so a step of 15 becomes 5.
            for (float l : limits)
                step = l < step ? (l > 0.0f ? l : 0.0f) : step;
            target = Z_Vector(p.x + dir.x * step, p.y + dir.y * step, p.z);
        }
        u->m_FleeStart = 0;
        // The next target is due 2000 to 8000 ms from now.
        u->m_FleeTime = static_cast<uint32_t>(5000 + static_cast<int32_t>(gHorseRand.NextFloat(-3000.0f, 3000.0f)));
        u->m_FleeStart = now;
        u->PushMoveToPoint(target.x, target.y, 1, 0, 2, u->GetFootprintRadius(), nullptr, 0);
        return;
    }
    if (u->m_IsAmbient || row == nullptr)
        return;
    const int32_t interval = UnitKindData::GetCreatureWanderSeconds(row);
    // An interval of -1 switches wandering off for the creature.
    if (interval == -1 || now - u->m_FleeStart < u->m_FleeTime)
        return;
    const StaticObject* marker = HorseSpawner::FindNearestMarker(u->GetMountKind(), u->m_Position.x, u->m_Position.y);
    Z_Vector to;
    if (marker == nullptr || !HorseSpawner::PlaceNear(marker, to))
        return;
    const int32_t jitter = UnitKindData::GetCreatureWanderJitter(row);
    // The jitter works both ways: an interval of 10 with a jitter of 4 waits 6000 to 14000 ms. A
    // jitter larger than the interval can give a negative wait, which is raised to zero before the
    // cast, as it would otherwise become a huge unsigned value.
    int32_t wait = interval * 1000;
    if (jitter != 0)
        wait += static_cast<int32_t>(
            gHorseRand.NextFloat(-static_cast<float>(jitter) * 1000.0f, static_cast<float>(jitter) * 1000.0f));
    u->m_FleeStart = now;
    u->m_FleeTime = static_cast<uint32_t>(wait > 0 ? wait : 0);
    u->PushMoveToPoint(to.x, to.y, 1, 0, 2, u->GetFootprintRadius(), nullptr, 0);
}

// --- Releases --------------------------------------------------------------------------

void Unit::ReleaseHorse()
{
    if (m_Kind != KIND_WILD_HORSE && m_Kind != KIND_WARHORSE)
        return;
    SetModelFlag(1);
    ShowHarness(0);
    m_Led = 0;
    m_pPathingGroup = nullptr;
    if (Unit* rider = m_pRider) {
        // A horse with coat 10 suffers when its clan 2 rider dies: it loses half its maximum
        // health, 100 points for a maximum of 200. The orders are examined as well because a dying
        // rider may not count as dead yet. This must come before the links are cleared.
        if (m_TextureSet == 10 && rider->GetClan() == 2 && m_Health != 0) {
            const Order* c = rider->GetCurrentOrder();
            const Order* b = rider->GetOrderBelow();
            const int32_t ck = c != nullptr ? c->m_Kind : -1, bk = b != nullptr ? b->m_Kind : -1;
            if (rider->IsDead() || (ck == ORDER_DIE && bk != 27) || bk == ORDER_DIE || ck == ORDER_DIE_RIDING ||
                bk == ORDER_DIE_RIDING) {
                AddHealth(-(GetMaxHealth() * 65536 / 2));
                HorseEffectAt(389, m_Position);
            }
        }
        rider->m_pPathingGroup = nullptr;
        // The rider's side is cleared only when it still points to this horse, so a rider who has
        // since taken another mount keeps it. The claimer below is treated alike.
        if (rider->m_pMount == this) {
            rider->m_pMount = nullptr;
            rider->m_Riding = 0;
            rider->m_Attachment.Detach();
        }
    }
    if (Unit* claimer = m_pClaimingRider) {
        claimer->m_pPathingGroup = nullptr;
        if (claimer->m_pClaimedHorse == this)
            claimer->m_pClaimedHorse = nullptr;
    }
    m_pRider = nullptr;
    m_pClaimingRider = nullptr;
    m_pPartner = nullptr;
    m_Riding = 0;
    if (GetCurrentOrderKind() == ORDER_HORSE) {
        Order* o = GetCurrentOrder();
        // Ordinary warhorses go to the released mode, which starts the delay before they turn
        // wild. Wild horses and those with coat 10 skip it.
        o->SetInt(24, (m_Kind == KIND_WILD_HORSE || m_TextureSet == 10) ? HORSE_MODE_WILD : HORSE_MODE_RELEASED);
        o->SetInt(20, 0xFFFF);
    }
}

// Has an effect only on a warhorse with a model; coat 10 keeps its harness under a different part
// number from the other coats.
void Unit::ShowHarness(int32_t visible)
{
    if (m_Kind != KIND_WARHORSE || m_pModel == nullptr)
        return;
    m_pModel->SetPartGroupVisible(0, m_TextureSet == 10 ? 1u : 5u, visible ? 1u : 0u);
}

// Followers stay with this unit's owner in mode 29 instead of going free immediately. The mode is
// written after the release, the type change and the clearing of orders, so none of those can
// overwrite it.
void Unit::ReleaseFollowers(uint32_t time)
{
    uint32_t cursor = 0;
    while (Unit* h = UnitManager::NextUnit(&cursor)) {
        if (h->m_pHerdLeader != this)
            continue;
        h->ReleaseFromLeader();
        h->ChangeType(KIND_HERD_HORSE, m_Owner);
        h->ClearOrders();
        if (OrderNode* base = h->m_Orders.GetBase()) {
            base->order.SetInt(24, 29);
            base->order.SetInt(28, static_cast<int32_t>(time));
            // Zero makes the follower step start its one-minute wait afresh.
            base->order.SetInt(32, 0);
        }
    }
}

void Unit::ClearFollowersOrders()
{
    uint32_t cursor = 0;
    while (Unit* h = UnitManager::NextUnit(&cursor))
        if (h->m_pHerdLeader == this && !h->IsDead())
            h->ClearOrders();
}

// Returns 1 when it has pushed an order that must run first, and 0 when the unit is on foot and
// close enough to go on. It handles a ridden horse as well as one that is only claimed.
int32_t Unit::GetOffHorseNear(const Z_Vector& goal, int32_t direct, int32_t modifier)
{
    Unit* mount = (m_pMount != nullptr && m_Riding) ? m_pMount : nullptr;
    Unit* h = m_pMount != nullptr ? m_pMount : m_pClaimedHorse;
    if (mount == nullptr && m_pClaimedHorse == nullptr)
        return 0;
    const float d = HorseDistance2D(goal, m_Position);
    if (d > 11.0f) {
        const float r = h->GetFootprintRadius();
        // Stops short of the goal, at 9 less the horse's radius: with d 20 and radius 1, along is
        // 0.4 and the point lies 8 from the goal. That is inside the limit of 11, so the next call
        // goes on to the dismount.
        const float along = (9.0f - r) / d;
        PushMoveToPoint(goal.x + (m_Position.x - goal.x) * along, goal.y + (m_Position.y - goal.y) * along, direct,
                        modifier, 2, r, nullptr, 0);
        return 1;
    }
    if (mount == nullptr) {
        if (Unit* claimed = m_pClaimedHorse) {
            UnitHorseRest(claimed);
            // The release also clears m_pClaimedHorse, which is why the horse is held in a local
            // variable.
            claimed->ReleaseHorse();
        }
        m_pPartner = nullptr;
        if (d > 10.0f) {
            PushMoveToPoint(goal.x, goal.y, direct, modifier, 2, m_FootprintRadius, nullptr, 0);
            return 1;
        }
        return 0;
    }
    Order off;
    off.m_Kind = ORDER_DISMOUNT;
    // Getting off takes the priority of the current order, so it ranks the same as the task it
    // serves.
    off.m_Priority = GetOrderPriority();
    PushOrder(off, 0);
    m_pPartner = nullptr;
    UnitHorseRest(mount);
    return 1;
}

// --- Wildlife reactions ---------------------------------------------------------------------

void Unit::ReactToThreat()
{
    const OrderNode* base = m_Orders.GetBase();
    if ((m_Kind != KIND_WILD_HORSE && m_Kind != KIND_WARHORSE) || base == nullptr || m_pClaimingRider != nullptr)
        return;
    const int32_t mode = base->order.GetInt(24);
    if (mode != HORSE_MODE_WILD && mode != HORSE_MODE_HELD && mode != HORSE_MODE_BOLTING)
        return;
    Unit* threat = NearestUnitAround(this, 10.0f, [](Unit* o) {
        if (o->IsDead())
            return false;
        // Any attacking unit is a threat, even another wild horse; otherwise only kinds marked as
        // frightening count, and wild horses never do.
        return o->GetCurrentOrderKind() == ORDER_ATTACK || (o->m_Kind != KIND_WILD_HORSE && o->m_pKindData != nullptr &&
                                                            UnitKindData::FrightensHorses(o->m_pKindData));
    });
    if (threat != nullptr)
        Flee(&threat->m_Position);
}

// Applies only to herd horses without a leader, in modes 25 and 26. A unit to fight within 10
// comes first; joining a herd is considered only when there is none.
void Unit::ReactAsWildHorse()
{
    const OrderNode* base = m_Orders.GetBase();
    if (m_Kind != KIND_HERD_HORSE || base == nullptr || m_pHerdLeader != nullptr)
        return;
    const int32_t mode = base->order.GetInt(24);
    if (mode != 25 && mode != 26)
        return;
    Unit* prey = NearestUnitAround(this, 10.0f, [](Unit* o) {
        return !o->IsDead() && o->m_Kind != KIND_HERD_HORSE && o->m_pKindData != nullptr &&
               UnitKindData::FightsHerdHorses(o->m_pKindData);
    });
    if (prey != nullptr) {
        PushAttack(prey, 0, 1, GetOrderPriority(), 1);
        return;
    }
    // Otherwise it joins the herd of a nearby kind-54 unit that has room.
    Unit* leader = NearestUnitAround(
        this, 10.0f, [](Unit* o) { return !o->IsDead() && o->m_Kind == 54 && CountHerdFollowers(o) < 2; });
    // The filter admits leaders with fewer than two followers, but a kind's own herd size may be
    // smaller: one with size 1 and one follower passes the filter and is refused here. No farther
    // leader is then tried.
    if (leader == nullptr || CountHerdFollowers(leader) >= UnitKindData::GetHerdSize(leader->m_pKindData))
        return;
    ChangeType(KIND_HERD_HORSE, leader->m_Owner);
    m_pHerdLeader = leader;
    m_Led = 1;
    // The old orders are dropped so that the base order, now set to following, takes over at once.
    ClearOrders();
    if (OrderNode* node = m_Orders.GetBase()) {
        node->order.SetInt(24, 27);
        node->order.SetInt(20, -1);
    }
}

// Any living unit that is neither a mounted type nor ambient scares the creature, whether or not
// it attacks. The distance comes from the creature's row, and a missing row or a radius of zero
// turns the reaction off.
void Unit::ReactAsAmbient()
{
    const OrderNode* base = m_Orders.GetBase();
    if ((!IsMountedType() && !m_IsAmbient) || base == nullptr || base->order.GetInt(24) != 30)
        return;
    const DatAmbientLifeRow* row =
        UnitKindData::GetAmbientLifeRow(m_IsAmbient ? 0 : HorseSpawner::AmbientIndexOfType(GetMountKind()));
    const float radius = row != nullptr ? row->c5 : 0.0f;
    if (!(radius > 0.0f))
        return;
    Unit* threat =
        NearestUnitAround(this, radius, [](Unit* o) { return !o->IsDead() && !o->IsMountedType() && !o->m_IsAmbient; });
    if (threat != nullptr)
        Flee(&threat->m_Position);
}
