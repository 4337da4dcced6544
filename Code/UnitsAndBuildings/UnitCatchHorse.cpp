// ORDER_CATCH_HORSE: a peasant (or a horse handler) walks to a horse, tames
// it, and keeps it as its pack horse or leads it into a stable, after which
// it may look for the next wild horse.
//
// Order words: 20 the horse, 24 the stable (0xFFFF none), 28 the mode (12
// approach, 13 tame, 14 lead to a stable, 15 look for more), 32 when the
// handler's taming attempt ends and 36 when the horse's rearing ends (the
// clocks of units without a model, whose animations end at once).
#include <cmath>

#include "UnitsAndBuildings/Building.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/FreeSpot.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitHorseOrders.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "World/Level.h"
#include "World/RegionMatrix.h"
#include "World/Terrain.h"
#include "z_standard/Z_MathFunc.h"
#include "z_standard/Z_Random.h"

namespace {

// Each step, StepCatchHorseOrder reads the mode word and runs one handler, which rewrites order
// words, pushes a walk or finishes the order. ApproachHorse switches to taming before its walk,
// HorseWalkArrived pairs unit and horse or puts the mode back, and Tame goes on only with a paired
// horse. Unit and horse share more than the order words: the two claim pointers, the pairing, the
// led flag and the mode in the horse's own base order must agree. Most failures lead to a new
// search, so an order may stay open with its unit standing still.
constexpr uint32_t kCatchMode = 28, kCatchStable = 24, kCatchHorse = 20;
constexpr uint32_t kTamingEnd = 32, kRearingEnd = 36;
constexpr uint32_t kCatchModelessMs = 1000;
constexpr float kCatchSearch = 30.0f;
constexpr float kCatchPi = 3.14159265358979f;

enum : int32_t { kApproach = 12, kTame = 13, kLead = 14, kMore = 15 };

void CatchRequest(Unit* u, int32_t state)
{
    AnimRequest r;
    r.State = state;
    u->SetAnimation(r);
}

float CatchDistance(const Z_Vector& a, float x, float y)
{
    const float dx = a.x - x, dy = a.y - y;
    return std::sqrt(dx * dx + dy * dy);
}

// The state started for its animation's length (a second without a model);
// the end time it gives.
uint32_t PlayFor(Unit* u, int32_t state, uint32_t now)
{
    // The request comes first because the length is read from the unit, not looked up by state.
    // With now at 5000 and a length of 0, the end time is 6000.
    CatchRequest(u, state);
    const float ms = u->GetAnimationDuration();
    return now + (ms > 0.0f ? static_cast<uint32_t>(ms) : kCatchModelessMs);
}

// The state was started and is still playing (without a model: its end
// time, 0 for never started, lies ahead).
bool IsPlaying(const Unit* u, int32_t state, uint32_t end, uint32_t now)
{
    // With a model the animation itself decides and the end time is ignored. A negative choice
    // counts as neither playing nor played.
    if (u->GetModel() != nullptr) {
        const int32_t s = const_cast<Unit*>(u)->ChooseAnimation(state);
        return s >= 0 && u->GetAnimation() == s && !u->IsAnimationDone();
    }
    // The signed difference keeps working when the millisecond clock wraps: an end of 0x100 seen
    // from 0xFFFFFF00 is 512 ms ahead, although it is the smaller number.
    return end != 0 && static_cast<int32_t>(end - now) > 0;
}

// The state was started and has played through.
bool HasPlayed(const Unit* u, int32_t state, uint32_t end, uint32_t now)
{
    // This is not the opposite of IsPlaying: both are false when the state was never started or
    // another animation has replaced it. Tame relies on that third case to start an attempt.
    if (u->GetModel() != nullptr) {
        const int32_t s = const_cast<Unit*>(u)->ChooseAnimation(state);
        return s >= 0 && u->GetAnimation() == s && u->IsAnimationDone();
    }
    return end != 0 && static_cast<int32_t>(end - now) <= 0;
}

bool IsComputerOwned(const Unit* u)
{
    // The neutral owner is ruled out before the player lookups, so neutral units follow the same
    // branches as those of human players.
    return u->m_Owner != UNIT_NEUTRAL_OWNER && PlayerManager::IsPlayerInGame(u->m_Owner) &&
           PlayerManager::IsComputerPlayer(u->m_Owner);
}

// The result points into the horse's own order, so writes through it take effect at once. It is
// null when the horse has no base order or one of another kind.
Order* HorseBaseOrder(Unit* horse)
{
    OrderNode* base = horse->m_Orders.GetBase();
    return (base != nullptr && base->order.m_Kind == ORDER_HORSE) ? &base->order : nullptr;
}

// Word 24 is the mode in the horse's order but the stable in the catch order, so the two must not
// be mixed up. Without a horse base order this does nothing.
void SetHorseMode(Unit* horse, int32_t mode)
{
    if (Order* o = HorseBaseOrder(horse))
        o->SetInt(24, mode);
}

// Where the handler takes a horse: its bone with flag bit 3, else the point
// in front of its head where the handler stands beside it.
Z_Vector LeadPoint(const Unit* horse, float r)
{
    Z_Vector p;
    if (horse->GetBonePosition(3, p))
        return p;
    Z_Vector f;
    horse->GetForward(f);
    // Both radii are added so that the two footprints just touch: a horse of radius 2 and a
    // handler of radius 1 give a point 3 in front of the horse's centre.
    const float reach = horse->m_FootprintRadius + r;
    return Z_Vector(horse->m_Position.x + f.x * reach, horse->m_Position.y + f.y * reach, horse->m_Position.z);
}

bool CatchPassable(const Unit* u, const Z_Vector& p)
{
    const RegionMatrix* m = u->GetPassabilityMatrix();
    // A unit without a passability matrix is not restricted, so any point passes.
    if (m == nullptr)
        return true;
    // Negative coordinates are refused before the conversion, because the cell indexes are
    // unsigned.
    if (p.x < 0.0f || p.y < 0.0f)
        return false;
    uint32_t column = 0, row = 0;
    Terrain::WorldToCell(p.x, p.y, &column, &row);
    return column < m->GetStride() && row < m->GetSecondDimension() && m->Test(column, row);
}

void FaceUnit(Unit* u, const Unit* other)
{
    u->FacePoint(other->m_Position.x, other->m_Position.y, 0);
}

// A free spot near the point for the radius; when none is free the last
// spot the search tried.
Z_Vector FreeSpotNear(Unit* u, const Z_Vector& at, float radius)
{
    // The search result is not checked, so the spot starts as the requested point and holds a
    // usable position even if the search writes nothing.
    Z_Vector spot = at;
    FindFreeSpot(at, radius, &spot, u, 35.0f, nullptr, 0, 0);
    return spot;
}

// The search for another horse: mode 12 on it, or the handler stands.
void LookForAnotherHorse(Unit* u, Order* o)
{
    // When nothing is found the order words stay as they are, so a later step meets the same
    // unusable horse and searches again. A find only sets the words; the walk starts on the next
    // step.
    if (Unit* other = u->FindHorse()) {
        o->SetInt(kCatchHorse, other->GetHandle());
        o->SetInt(kCatchMode, kApproach);
        return;
    }
    CatchRequest(u, 10);
}

// A lead point the handler cannot stand on: a path is planned from the horse
// to the handler, the horse turns toward its first node and the handler
// walks to the point on that line at the lead point's distance from the
// horse (the horse itself when no path is found).
Z_Vector LeadPointTowardHandler(const Unit* u, Unit* horse, const Z_Vector& lead)
{
    // The path starts at the horse, so its generator is preferred and the handler's is the
    // fallback. With no generator or no live path pools, the goal stays the horse's own position.
    PathGenerator* generator = horse->m_pPathGenerator != nullptr ? horse->m_pPathGenerator : u->m_pPathGenerator;
    Path* path = generator != nullptr && ArePathPoolsLive() ? Path::Create(horse->m_Position, u->m_Position, generator)
                                                            : nullptr;
    Z_Vector goal = horse->m_Position;
    const PathNode* node = path != nullptr ? path->GetCurrentNode() : nullptr;
    if (node != nullptr) {
        const float dx = node->m_Position.x - horse->m_Position.x, dy = node->m_Position.y - horse->m_Position.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // A first node exactly on the horse gives no direction and would divide by zero.
        if (length > 0.0f) {
            horse->FacePoint(node->m_Position.x, node->m_Position.y, 0);
            // Only the distance of the lead point is kept, its direction is replaced. With the
            // horse at (10, 10), the node at (13, 14) and a reach of 2.5, the goal is (11.5, 12).
            const float lx = lead.x - horse->m_Position.x, ly = lead.y - horse->m_Position.y;
            const float reach = std::sqrt(lx * lx + ly * ly);
            goal = Z_Vector(horse->m_Position.x + dx / length * reach, horse->m_Position.y + dy / length * reach,
                            horse->m_Position.z);
        }
    }
    // The path served only for its first node. The goal is a copy, so it outlives the path, while
    // the node must not be used after this.
    if (path != nullptr)
        Path::Free(path);
    return goal;
}

// Mode 12: the walk to the horse's lead point.
void ApproachHorse(Unit* u, Order* o, uint32_t)
{
    Unit* horse = GetObjectByHandle(static_cast<uint16_t>(o->GetInt(kCatchHorse)), 0);
    // A horse paired with or claimed by another unit is given up; one held by this unit may be
    // approached again, as happens after a bolt.
    if (horse == nullptr || (horse->m_PairedBy != nullptr && horse->m_PairedBy != u) ||
        (horse->m_pClaimingRider != nullptr && horse->m_pClaimingRider != u)) {
        LookForAnotherHorse(u, o);
        return;
    }
    // The mode is advanced before the walk is pushed, so the catch order resumes in Tame.
    // HorseWalkArrived sets it back to 12 if the horse proves unsuitable or cannot be paired.
    o->SetInt(kCatchMode, kTame);
    const float r = u->GetFootprintRadius();
    Z_Vector goal = LeadPoint(horse, r);
    if (!CatchPassable(u, goal))
        goal = LeadPointTowardHandler(u, horse, goal);
    // The callback gets the horse's handle, not a pointer, so it can find out that the horse is
    // gone by the time it runs.
    u->PushMoveToPoint(goal.x, goal.y, o->m_bDirect, o->m_Modifier, 2, r, HorseWalkArrived, horse->GetHandle());
}

// The horse runs off 8 to 12 from where it stands, turned 40 to 80 degrees
// either way from the handler.
void Bolt(Unit* u, Unit* horse)
{
    // The base direction points from the horse to the handler and is rotated below. With the
    // handler due east, an angle of +60 degrees and a distance of 10, the horse heads for a point
    // about (5, 8.66) from where it stands.
    float dx = u->m_Position.x - horse->m_Position.x, dy = u->m_Position.y - horse->m_Position.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len > 0.0f) {
        dx /= len;
        dy /= len;
    } else {
        // Handler and horse at the same point give no direction, so the x axis stands in and the
        // division is avoided.
        dx = 1.0f;
        dy = 0.0f;
    }
    const float sign = gHorseRand.NextRange(0, 1) ? 1.0f : -1.0f;
    const float angle = sign * gHorseRand.NextFloat(40.0f, 80.0f) * kCatchPi / 180.0f;
    const float c = Z_CosF(angle), s = Z_SinF(angle);
    const float distance = 8.0f + gHorseRand.NextFloat(0.0f, 4.0f);
    Z_Vector to(horse->m_Position.x + (dx * c - dy * s) * distance, horse->m_Position.y + (dx * s + dy * c) * distance,
                horse->m_Position.z);
    // Kept on the map and two cells away from every edge.
    if (const Terrain* t = gLevel.GetTerrain()) {
        // A map 64 cells across gives column 61. Maps of 5 cells or fewer use 2, which avoids
        // unsigned underflow and keeps the upper limit from falling below the lower one.
        const uint32_t lastColumn = t->GetCellsAcross() > 5 ? t->GetCellsAcross() - 3 : 2;
        const uint32_t lastRow = t->GetCellsDown() > 5 ? t->GetCellsDown() - 3 : 2;
        float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
        Terrain::CellToWorld(2, 2, &minX, &minY);
        Terrain::CellToWorld(lastColumn, lastRow, &maxX, &maxY);
        to.x = to.x < minX ? minX : (to.x > maxX ? maxX : to.x);
        to.y = to.y < minY ? minY : (to.y > maxY ? maxY : to.y);
        // The height is read after clamping, since the point may have moved.
        to.z = t->GetHeight(to.x, to.y);
    }
    horse->ClearOrders();
    SetHorseMode(horse, HORSE_MODE_BOLTING);
    const float r = u->GetFootprintRadius();
    Z_Vector spot = to;
    // Without a free spot no walk is pushed, but the horse has already lost its orders and is in
    // the bolting mode.
    if (FindFreeSpot(to, r, &spot, horse, 35.0f, nullptr, 0, 0))
        horse->PushMoveToPoint(spot.x, spot.y, 1, 1, 2, r, nullptr, 0);
}

// Step 4: one taming attempt; the second on the same horse (or any with
// the taming technique) succeeds.
void TamingAttempt(Unit* u, Unit* horse, Order* o, uint32_t now)
{
    SetHorseMode(horse, HORSE_MODE_HELD);
    FaceUnit(u, horse);
    // Only the last horse that resisted is remembered. If horse 7 resists, then horse 9, a new
    // attempt on 7 counts as a first one again.
    if (u->HasTechniqueFor(23) || u->m_TamingHorse == horse->GetHandle()) {
        // The memory is wiped on success so that a later attempt on this handle starts afresh.
        u->m_TamingHorse = 0xFFFF;
        horse->m_Led = 1;
        SetHorseMode(horse, HORSE_MODE_LED);
        o->SetInt(kTamingEnd, static_cast<int32_t>(PlayFor(u, 56, now)));
        CatchRequest(horse, u->GetClan() == 5 ? 56 : 10);
        return;
    }
    // A failed attempt runs two clocks, one for the handler's animation and one for the horse's
    // rearing, because Tame reacts to their ends separately.
    u->m_TamingHorse = horse->GetHandle();
    o->SetInt(kTamingEnd, static_cast<int32_t>(PlayFor(u, 57, now)));
    o->SetInt(kRearingEnd, static_cast<int32_t>(PlayFor(horse, 47, now)));
}

// Step 1 of mode 13: the handler takes a horse nobody holds.
void TakeHorse(Unit* u, Unit* horse, Order* o, float d, float r, uint32_t now)
{
    FaceUnit(u, horse);
    horse->ClearOrders();
    // The base order is replaced in place, keeping only its priority, so no target from its
    // earlier life survives. ClearOrders must come before this, as it works on the horse's order
    // list too.
    if (OrderNode* base = horse->m_Orders.GetBase()) {
        Order held;
        held.m_Kind = ORDER_HORSE;
        held.m_Priority = base->order.m_Priority;
        held.SetInt(20, 0xFFFF);
        held.SetInt(24, HORSE_MODE_HELD);
        base->order = held;
    }
    CatchRequest(horse, 10);
    // The claim is stored on both sides and the two pointers belong together: later steps test the
    // horse's side, while ReleaseLedHorse starts from the unit's.
    horse->m_pClaimingRider = u;
    u->m_pClaimedHorse = horse;
    horse->SetHorseClan(u->GetClan());
    // A warhorse skips the taming attempts and counts as led at once. If the owner is not a player
    // in the game, it falls through to the distance check below like a wild horse.
    if (horse->m_Kind == KIND_WARHORSE) {
        SetHorseMode(horse, HORSE_MODE_LED);
        horse->ChangeType(KIND_WARHORSE, u->m_Owner);
        if (IsPeasantKind(u->m_Kind) && u->GetClan() != 5)
            horse->ShowHarness(1);
        if (PlayerManager::IsPlayerInGame(u->m_Owner)) {
            // These units bring the warhorse to a stable; 0xFFFF makes mode 14 pick the nearest.
            if (u->GetClan() == 5 || IsComputerOwned(u)) {
                o->SetInt(kCatchMode, kLead);
                o->SetInt(kCatchStable, 0xFFFF);
            } else {
                u->FinishOrder();  // kept as the pack horse
            }
            return;
        }
    }
    // The caller admits distances up to r + 3, so the horse can be claimed before the handler is
    // close enough to tame it; the rest is then walked. The position saved here is where mode 15
    // later looks for more horses.
    if (d <= r) {
        u->m_HorseSearchPos = u->m_Position;
        TamingAttempt(u, horse, o, now);
    } else {
        ApproachHorse(u, o, now);
    }
}

// Mode 13.
void Tame(Unit* u, Order* o, uint32_t now)
{
    Unit* horse = GetObjectByHandle(static_cast<uint16_t>(o->GetInt(kCatchHorse)), 0);
    // A horse this unit holds stays its partner: the walk after a bolt drops
    // the pairing, and no search would find the held horse again.
    if (horse != nullptr && horse->m_pClaimingRider == u && horse->m_PairedBy == nullptr)
        u->PairWith(horse);
    // Pairing is required as well as the claim, so a horse whose pairing failed or went to another
    // unit is dropped here.
    if (horse == nullptr || horse->IsDead() || (horse->m_pClaimingRider != nullptr && horse->m_pClaimingRider != u) ||
        horse->m_PairedBy != u) {
        LookForAnotherHorse(u, o);
        return;
    }
    const float r = u->GetFootprintRadius();
    const Z_Vector lead = LeadPoint(horse, r);
    const float d = CatchDistance(u->m_Position, lead.x, lead.y);
    const uint32_t tamingEnd = static_cast<uint32_t>(o->GetInt(kTamingEnd));
    const bool taming = IsPlaying(u, 57, tamingEnd, now);
    // The slack of a quarter radius spares the handler a new walk for a small gap: with r = 2 it
    // stays up to 2.5. A resisted attempt still playing is not cut short, even if the horse has
    // moved away.
    if (!(d <= 1.25f * r) && !taming) {
        ApproachHorse(u, o, now);
        return;
    }
    if (horse->m_pClaimingRider == nullptr) {
        if (d <= r + 3.0f)
            TakeHorse(u, horse, o, d, r, now);
        return;
    }
    // The led flag is set at the start of the successful attempt, so the handler first plays state
    // 56 to its end. Leading then begins with no stable chosen.
    if (horse->m_Led) {
        if (IsPlaying(u, 56, tamingEnd, now)) {
            FaceUnit(u, horse);
            return;
        }
        o->SetInt(kCatchMode, kLead);
        o->SetInt(kCatchStable, 0xFFFF);
        return;
    }
    const uint32_t rearingEnd = static_cast<uint32_t>(o->GetInt(kRearingEnd));
    // The end time is cleared before bolting so that, without a model, one rearing causes one bolt
    // rather than one on each step.
    if (HasPlayed(horse, 47, rearingEnd, now)) {
        o->SetInt(kRearingEnd, 0);
        Bolt(u, horse);
    }
    // Three cases: state 57 still playing means wait, 57 played through means follow the horse,
    // and neither means no attempt is under way, so one starts.
    if (!taming && !HasPlayed(u, 57, tamingEnd, now))
        TamingAttempt(u, horse, o, now);
    else if (!taming)
        ApproachHorse(u, o, now);
}

// Mode 14, at or on the way to the stable's entrance.
void LeadToEntrance(Unit* u, Unit* horse, Building* stable, Order* o)
{
    const float r = u->GetFootprintRadius();
    if (horse->m_Kind == KIND_WARHORSE) {
        u->m_pClaimedHorse = horse;
        horse->m_pClaimingRider = u;
    }
    // The stable's centre is the starting value, which the entrance hardpoint then replaces.
    float ex = stable->m_Position.x, ey = stable->m_Position.y;
    stable->GetHardpointXY(15, &ex, &ey);
    const Z_Vector entrance(ex, ey, 0.0f);
    // The handler goes first; the horse is sent only once the handler stands within r + 3 of the
    // entrance.
    if (CatchDistance(u->m_Position, ex, ey) > r + 3.0f) {
        Z_Vector at = entrance;
        if (const Terrain* t = gLevel.GetTerrain())
            at.z = t->GetHeight(ex, ey);
        const Z_Vector spot = FreeSpotNear(u, at, r);
        u->PushMoveToPoint(spot.x, spot.y, o->m_bDirect, o->m_Modifier, 2, r, nullptr, 0);
        return;
    }
    CatchRequest(u, 10);
    // With a horse radius of 1.5 and a handler radius of 1, the horse counts as arrived within 3.5
    // of the entrance.
    if (CatchDistance(horse->m_Position, ex, ey) <= horse->GetFootprintRadius() + r + 1.0f) {
        horse->ReleaseHorse();
        // Leftover walks are finished until the horse's own order is current, so that the stable
        // mode set below can act. The count check keeps the last order in place.
        while (horse->GetOrderCount() > 1 && horse->GetCurrentOrderKind() != ORDER_HORSE)
            horse->FinishOrder();
        if (Order* base = HorseBaseOrder(horse)) {
            base->SetInt(20, stable->GetHandle());
            base->SetInt(24, HORSE_MODE_STABLE);
            base->SetInt(28, 0);
        }
        // With further orders waiting, or a target that was not a wild horse, the catch ends here
        // instead of going on to the next horse.
        if (u->GetOrderCount() <= 2 && u->m_TargetIsWildHorse) {
            o->SetInt(kCatchMode, kMore);
            o->SetInt(kCatchHorse, 0xFFFF);
            o->SetInt(kCatchStable, 0xFFFF);
        } else {
            u->FinishOrder();
        }
        return;
    }
    // The walk is pushed only while the horse follows its own order; otherwise every step would
    // add another.
    if (horse->GetCurrentOrderKind() == ORDER_HORSE) {
        const float hr = horse->GetFootprintRadius();
        Z_Vector spot = FreeSpotNear(horse, entrance, hr);
        // A free spot too far from the entrance would leave the horse short of it, so the entrance
        // itself is used.
        if (CatchDistance(spot, ex, ey) >= r + 3.0f)
            spot = entrance;
        horse->PushMoveToPoint(spot.x, spot.y, o->m_bDirect, o->m_Modifier, 2, r, nullptr, 0);
    }
}

// Mode 14.
void LeadToStable(Unit* u, Order* o)
{
    Unit* horse = GetObjectByHandle(static_cast<uint16_t>(o->GetInt(kCatchHorse)), 0);
    // A dead horse can still be reached by its handle, so it is released before the search for
    // another.
    if (horse != nullptr && horse->IsDead())
        horse->ReleaseHorse();
    if (horse == nullptr || horse->IsDead() || (horse->m_pClaimingRider != nullptr && horse->m_pClaimingRider != u)) {
        if (Unit* other = u->FindHorse()) {
            o->SetInt(kCatchHorse, other->GetHandle());
            o->SetInt(kCatchMode, kApproach);
        } else if (IsComputerOwned(u)) {
            // A computer player's unit gives the order up, while others stand and search again on
            // later steps.
            u->FinishOrder();
        } else {
            CatchRequest(u, 10);
        }
        return;
    }
    Building* stable = GetBuildingFromHandle(static_cast<uint16_t>(o->GetInt(kCatchStable)), 0);
    // The chosen stable is checked on each step, since it may be destroyed or filled during the
    // walk; a new one is then looked up for the horse's pathing category.
    if (stable != nullptr && !stable->IsDead() && !stable->IsStableFull()) {
        LeadToEntrance(u, horse, stable, o);
        return;
    }
    stable =
        PeasantManager::FindNearestStable(u->m_Owner, u->m_Position.x, u->m_Position.y, horse->GetPathingCategory());
    if (stable == nullptr) {
        if (IsComputerOwned(u))
            u->FinishOrder();
        else
            CatchRequest(u, 10);
        return;
    }
    o->SetInt(kCatchStable, stable->GetHandle());
    // A horse not marked as led waits one step; the stable stored above is then found by the check
    // at the top.
    if (horse->m_Led)
        LeadToEntrance(u, horse, stable, o);
}

// Mode 15.
void LookForMore(Unit* u, Order* o)
{
    // A position of all zeros means that no taming place was recorded, so there is nowhere to
    // search from.
    const Z_Vector& at = u->m_HorseSearchPos;
    if (at.x == 0.0f && at.y == 0.0f && at.z == 0.0f) {
        u->FinishOrder();
        return;
    }
    // The place of the last taming is tried first and the unit's present position second, each
    // within 30.
    Unit* horse = PeasantManager::FindNearestUnit(at.x, at.y, kCatchSearch);
    if (horse == nullptr)
        horse = PeasantManager::FindNearestUnit(u->m_Position.x, u->m_Position.y, kCatchSearch);
    if (horse != nullptr) {
        u->m_TargetIsWildHorse = 1;
        o->SetInt(kCatchHorse, horse->GetHandle());
        o->SetInt(kCatchMode, kApproach);
        return;
    }
    if (IsComputerOwned(u)) {
        u->FinishOrder();
        return;
    }
    // With no horse in reach the order stays open: the unit returns to the search position if it
    // is more than r + 3 away, and later steps search again.
    CatchRequest(u, 10);
    const float r = u->GetFootprintRadius();
    if (CatchDistance(u->m_Position, at.x, at.y) > r + 3.0f) {
        const Z_Vector spot = FreeSpotNear(u, at, r);
        u->PushMoveToPoint(spot.x, spot.y, o->m_bDirect, o->m_Modifier, o->m_Priority, r, nullptr, 0);
    }
}

}  // namespace

Unit* Unit::FindHorse() const
{
    // The flag keeps a unit that was after wild horses on the same kind of search when its target
    // is lost.
    return m_TargetIsWildHorse ? PeasantManager::FindNearestUnit(m_Position.x, m_Position.y, kCatchSearch)
                               : PeasantManager::FindNearestFreeHorse(m_Position.x, m_Position.y, kCatchSearch);
}

// Lets go only of a wild horse not yet led, or of a riderless warhorse whose holder can no longer
// handle horses. In other cases the claim stays.
void Unit::ReleaseLedHorse()
{
    Unit* horse = m_pClaimedHorse;
    if (horse == nullptr)
        return;
    const bool handler = IsPeasantKind(m_Kind) || CanLeadHorses();
    if (!((horse->m_Kind == KIND_WILD_HORSE && !horse->m_Led) ||
          (horse->m_Kind == KIND_WARHORSE && horse->m_pRider == nullptr && !handler)))
        return;
    // The horse's side is cleared only if it still names this unit, so another unit's claim is
    // left intact.
    if (horse->m_pClaimingRider == this)
        horse->m_pClaimingRider = nullptr;
    m_pClaimedHorse = nullptr;
    if (Order* o = GetCurrentOrder()) {
        o->SetInt(kCatchHorse, 0xFFFF);
        o->SetInt(kCatchStable, 0xFFFF);
    }
    if (Order* base = HorseBaseOrder(horse)) {
        base->SetInt(24, HORSE_MODE_WILD);
        base->SetInt(20, 0xFFFF);
    }
}

// Returns 1 only when it has put the catch order back to mode 12. Otherwise it returns 0: too far
// away, already paired, newly paired, or no catch order to change.
int32_t HorseWalkArrived(Unit* u, float distance, int32_t argument)
{
    if (distance > static_cast<float>(u->GetSightRange()))
        return 0;
    Unit* horse = GetObjectByHandle(static_cast<uint16_t>(argument), 0);
    if (horse != nullptr && horse->m_PairedBy == u)
        return 0;
    // The walk may be the current order when this runs, so the catch order is looked up by kind.
    const int32_t at = u->FindOrder(ORDER_CATCH_HORSE, 1);
    Order* catchOrder = at >= 0 ? const_cast<Order*>(u->GetOrderAt(at)) : nullptr;
    if (horse == nullptr || (horse->m_Kind != KIND_WARHORSE && horse->m_Kind != KIND_WILD_HORSE) ||
        !u->CanLead(horse)) {
        if (catchOrder != nullptr) {
            catchOrder->SetInt(kCatchMode, kApproach);
            return 1;
        }
        return 0;
    }
    // Successful pairing leaves the mode at 13, as ApproachHorse set it, and meets the condition
    // Tame checks first.
    if (!u->PairWith(horse) && catchOrder != nullptr) {
        catchOrder->SetInt(kCatchMode, kApproach);
        return 1;
    }
    return 0;
}

// Expects the catch order to be the current one, as its words are read without a check of the
// kind. A unit that cannot handle horses loses all its orders, not just this one.
void StepCatchHorseOrder(Unit* u, uint32_t now)
{
    if (!IsPeasantKind(u->m_Kind) && !u->CanLeadHorses()) {
        u->ClearOrders();
        return;
    }
    if (u->GetOrderCount() == 0 || u->IsDying())
        return;
    Order* o = u->GetCurrentOrder();
    switch (o->GetInt(kCatchMode)) {
    case kApproach:
        ApproachHorse(u, o, now);
        break;
    case kTame:
        Tame(u, o, now);
        break;
    case kLead:
        LeadToStable(u, o);
        break;
    case kMore:
        LookForMore(u, o);
        break;
    // An unknown mode changes nothing, so the order stays until something else removes it.
    default:
        break;
    }
}
