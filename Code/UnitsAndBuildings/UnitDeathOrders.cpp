// The death orders: a dying unit plays its death animation (or falls, inside
// a building), lets go of its horse, rider and followers, lies on the ground
// and, 11.5 s after its animation has ended, has its order stack killed,
// which ends its existence (the unit manager frees the slot that turn).
#include <cmath>

#include "UnitsAndBuildings/PlayerSelections.h"
#include "Game/ProgramLog.h"
#include "UnitsAndBuildings/FreeSpot.h"
#include "UnitsAndBuildings/HorseSpawner.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitModel.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "z_standard/Z_MathFunc.h"

namespace {

constexpr uint32_t kBodyLiesMs = 11500;
constexpr float kDeathPi = 3.14159265f;

float DeathGroundHeight(float x, float y, Z_Vector* normal)
{
    const Terrain* t = gLevel.GetTerrain();
    if (t == nullptr) {
        if (normal != nullptr)
            *normal = Z_Vector(0, 0, 1);
        return 0.0f;
    }
    if (normal != nullptr)
        return t->GetHeightAndNormal(x, y, normal);
    return t->GetHeight(x, y);
}

// The animation's root displacement turned by the unit's orientation.
Z_Vector TurnedDisplacement(const Unit* u, const Z_Vector& local)
{
    Z_Vector v = local;
    u->m_Orientation.Rotate(v);
    return v;
}

// Where a falling body lands: the point, or when something covers it the
// nearest free spot around it; where nothing is free, the point itself.
Z_Vector LandingSpot(Unit* u, const Z_Vector& point)
{
    const float radius = u->GetFootprintRadius();
    if (IsSpotFree(point, radius, u, nullptr, 0))
        return point;
    Z_Vector spot = point;
    if (FindFreeSpot(point, radius, &spot, u, 35.0f, nullptr, 0, 0))
        return Z_Vector(spot.x, spot.y, 0.0f);
    return point;
}

// A horse of kind 79 or 81 lets its rider go: both sides forget the ride.
void LetRiderGo(Unit* horse)
{
    if (Unit* rider = horse->m_pRider) {
        if (rider->m_pMount == horse) {
            rider->m_pMount = nullptr;
            rider->m_Riding = 0;
        }
        if (rider->m_pClaimedHorse == horse)
            rider->m_pClaimedHorse = nullptr;
        horse->m_pRider = nullptr;
    }
    if (Unit* claimer = horse->m_pClaimingRider) {
        if (claimer->m_pClaimedHorse == horse)
            claimer->m_pClaimedHorse = nullptr;
        horse->m_pClaimingRider = nullptr;
    }
    horse->m_Riding = 0;
}

// Every herd horse that follows the unit leaves it.
void ReleaseDeathFollowers(Unit* leader)
{
    uint32_t cursor = 0;
    while (Unit* h = UnitManager::NextUnit(&cursor))
        if (h->m_pHerdLeader == leader)
            h->ReleaseFromLeader();
}

// The partners of a dying unit are set free; throwRider (the plain death
// order) first throws a horse's rider off.
void FreeDeathPartners(Unit* u, int32_t throwRider)
{
    const bool horse = u->m_Kind == KIND_WARHORSE || u->m_Kind == KIND_WILD_HORSE;
    // A unit still mounting the horse is thrown off as its rider would be.
    Unit* mounting = nullptr;
    if (Unit* claimer = u->m_pClaimingRider) {
        const Order* current = claimer->GetCurrentOrder();
        if (current != nullptr && current->m_Kind == ORDER_MOUNT && current->GetInt(20) == u->GetHandle())
            mounting = claimer;
    }
    if (throwRider && u->IsHorseKind() && (u->m_pRider != nullptr || mounting != nullptr)) {
        Unit* rider = u->m_pRider != nullptr ? u->m_pRider : mounting;
        Order* current = rider->GetCurrentOrder();
        if (current != nullptr && (current->m_Kind == ORDER_MOUNT || rider->GetFreeOrderSlots() == 0)) {
            current->m_Kind = ORDER_FORCED_DISMOUNT;
        } else if (!rider->IsDying()) {
            Order off;
            off.m_Kind = ORDER_FORCED_DISMOUNT;
            off.m_bDirect = 1;
            rider->AddOrder(off);
        }
        rider->ReleaseHoldingAbilities();
        rider->EndMelee();
        rider->EndRanged();
    }
    u->m_MeleeEngaged = 0;
    u->m_RangedEngaged = 0;
    if (horse && (u->m_pRider != nullptr || u->m_pClaimingRider != nullptr))
        LetRiderGo(u);
    // A claimed horse (the one a rider sits on included) is released.
    if (Unit* claimed = u->m_pClaimedHorse) {
        if (claimed->m_pClaimingRider == u)
            claimed->m_pClaimingRider = nullptr;
        u->m_pClaimedHorse = nullptr;
    }
    if (Unit* mount = u->m_pMount) {
        if (mount->m_pRider == u) {
            mount->m_pRider = nullptr;
            mount->m_Riding = 0;
        }
        if (mount->m_pClaimingRider == u)
            mount->m_pClaimingRider = nullptr;
        u->m_pMount = nullptr;
        u->m_Riding = 0;
    }
    if (u->m_pHerdLeader != nullptr)
        u->ReleaseFromLeader();
    // Nothing starts following a dying unit, so its followers go on its
    // first death turn only.
    if (!u->m_DeathStarted)
        ReleaseDeathFollowers(u);
}

// The body leaves the selection and every selection list.
void LeaveSelection(Unit* u)
{
    PlayerSelections::RemoveFromAllPlayerSelections(u);
    u->m_Selected = 0;
    u->m_InOwnerSelection = 0;
    u->m_Highlighted = 0;
    u->m_GroupLabel = u->m_GroupLabel2 = -1;
}

// Once the body lies still: stamp the time, and 11.5 s later end the unit.
// With countAnimal (the plain death order) the horse spawner counts a wild
// horse or roaming animal that has left the world.
void StampAndKill(Unit* u, uint32_t now, int32_t countAnimal)
{
    if (u->m_DeathTime == 0) {
        u->m_DeathTime = now != 0 ? now : 1;
        ShellLog(Z_String("Unit %u (kind %d of player %d) lies still at game time %u", u->GetHandle(), u->GetKindId(),
                          u->m_Owner, now));
        return;
    }
    if (now - u->m_DeathTime <= kBodyLiesMs)
        return;
    const OrderNode* base = u->m_Orders.GetBase();
    const bool roams = base != nullptr && base->order.m_Kind == ORDER_ROAM;
    ShellLog(Z_String("Unit %u (kind %d of player %d): the body is gone at game time %u", u->GetHandle(),
                      u->GetKindId(), u->m_Owner, now));
    u->Kill();
    if (!countAnimal)
        return;
    if (u->m_Kind == KIND_WARHORSE || u->m_Kind == KIND_WILD_HORSE)
        HorseSpawner::OnHorseRemoved();
    else if (roams)
        HorseSpawner::OnAmbientRemoved(u->GetMountKind());
}

}  // namespace

int32_t Unit::ChooseDeathState() const
{
    if (m_Kind == KIND_WARHORSE || m_Kind == KIND_WILD_HORSE)
        return m_Thrown ? 4 : 3;
    if (m_InBuilding)
        return -1;
    if (m_Thrown)
        return 4;
    const float h = GetHeading();
    const float dot = Z_CosF(h) * m_DeathImpulse.x + Z_SinF(h) * m_DeathImpulse.y;
    return dot >= 0.0f ? 5 : 3;
}

void Unit::StartBodyTurn(const Z_Vector& endPoint, uint32_t now, uint32_t duration)
{
    Z_Vector normal;
    const float endGround = DeathGroundHeight(endPoint.x, endPoint.y, &normal);
    const float hereGround = DeathGroundHeight(m_Position.x, m_Position.y, nullptr);
    Z_Vector up(0, 0, 1);
    m_Orientation.Rotate(up);
    Z_Vector axis(up.y * normal.z - up.z * normal.y, up.z * normal.x - up.x * normal.z,
                  up.x * normal.y - up.y * normal.x);
    float dot = up.x * normal.x + up.y * normal.y + up.z * normal.z;
    dot = dot > 1.0f ? 1.0f : (dot < -1.0f ? -1.0f : dot);
    float angle = Z_AcosF(dot);
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    if (length > 1e-6f) {
        axis = Z_Vector(axis.x / length, axis.y / length, axis.z / length);
    } else {
        // Level ground: a roll about the body's side axis.
        const float h = GetHeading();
        axis = Z_Vector(-Z_SinF(h), Z_CosF(h), 0.0f);
        angle = 0.0f;
    }
    // A body whose end point lies far below rolls one more full turn.
    if (endGround - hereGround < -2.25f)
        angle += angle < 0.0f ? -2.0f * kDeathPi : 2.0f * kDeathPi;
    m_BodyTurnAxis = axis;
    m_BodyTurnAngle = angle;
    m_BodyTurnFrom = m_Orientation;
    m_BodyTurnStart = now;
    m_BodyTurnTime = duration;
}

void Unit::StepBodyTurn(uint32_t now)
{
    if (m_BodyTurnAngle == 0.0f)
        return;
    const uint32_t elapsed = now - m_BodyTurnStart;
    const float f = (m_BodyTurnTime == 0 || elapsed >= m_BodyTurnTime)
                        ? 1.0f
                        : static_cast<float>(elapsed) / static_cast<float>(m_BodyTurnTime);
    Z_Quaternion turn;
    turn.SetAxisAngle(m_BodyTurnAxis, m_BodyTurnAngle * f);
    Z_Quaternion q = turn;
    q.Multiply(m_BodyTurnFrom);
    m_Orientation = q;
    if (f >= 1.0f)
        m_BodyTurnAngle = 0.0f;
}

int32_t Unit::FallToGround(uint32_t now)
{
    if (m_FallPending) {
        m_FallPending = 0;
        float at = 0.0f;
        const uint32_t fallTime =
            GetAnimationEventTime(2, &at) ? static_cast<uint32_t>(at * GetAnimationDuration()) : 500u;
        Z_Vector local;
        GetRootDisplacement(local);
        const Z_Vector d = TurnedDisplacement(this, local);
        Z_Vector land = LandingSpot(this, Z_Vector(m_Position.x + d.x, m_Position.y + d.y, 0.0f));
        land.z = DeathGroundHeight(land.x, land.y, nullptr);
        StartSlide(Z_Vector(land.x - m_Position.x, land.y - m_Position.y, land.z - m_Position.z), now, fallTime, 0);
    }
    if (m_Position.z <= DeathGroundHeight(m_Position.x, m_Position.y, nullptr)) {
        m_pBuilding = nullptr;
        m_InBuilding = 0;
        StopSlide();
    }
    if (GetSlideTimeLeft() > 0)
        return 1;
    m_pBuilding = nullptr;
    m_InBuilding = 0;
    return 0;
}

void StepDieOrder(Unit* u, uint32_t now)
{
    const int32_t state = u->ChooseDeathState();
    const bool falls = state < 0;
    FreeDeathPartners(u, 1);
    if (!u->m_DeathStarted) {
        u->m_DeathStarted = 1;
        if (falls) {
            u->m_FallPending = 1;
            u->FallToGround(now);
        } else {
            AnimRequest request;
            request.State = state;
            request.PassDuringSwing = 1;
            u->SetAnimation(request);
            ShellLog(Z_String("Unit %u (kind %d of player %d) falls with animation %d", u->GetHandle(), u->GetKindId(),
                              u->m_Owner, u->GetModel() != nullptr ? UnitModel::GetState(u->GetModel()) : -1));
            Z_Vector local;
            u->GetRootDisplacement(local);
            const Z_Vector d = TurnedDisplacement(u, local);
            const Z_Vector end(u->m_Position.x + d.x, u->m_Position.y + d.y, u->m_Position.z);
            const uint32_t half = static_cast<uint32_t>(u->GetAnimationDuration() * 0.5f);
            const float dz = DeathGroundHeight(end.x, end.y, nullptr) - DeathGroundHeight(u->m_Position.x,
                                                                                          u->m_Position.y, nullptr);
            if (dz != 0.0f)
                u->StartSlide(Z_Vector(0, 0, dz), now, half, 0);
            u->StartBodyTurn(end, now, half);
        }
        LeaveSelection(u);
        return;
    }
    u->StepBodyTurn(now);
    const bool lying = falls ? u->FallToGround(now) == 0 : u->IsAnimationDone() != 0;
    if (lying)
        StampAndKill(u, now, 1);
}

void StepDieRidingOrder(Unit* u, uint32_t now)
{
    FreeDeathPartners(u, 0);
    if (!u->m_DeathStarted) {
        u->m_DeathStarted = 1;
        // The fall stays the rider's animation whatever is asked of it
        // later, in or out of the saddle.
        u->m_SpecialAnimState = 36;
        AnimRequest request;
        request.State = 36;
        request.PassDuringSwing = 1;
        u->SetAnimation(request);
        // The rider falls beside its horse: its root travels until the
        // fall's event 0, where the body lands at the ground plus 0.2.
        float landing = 0.5f;
        if (!u->GetAnimationEventTime(0, &landing))
            landing = 0.5f;
        const uint32_t fallMs = static_cast<uint32_t>(u->GetAnimationDuration() * landing);
        Z_Vector start, at;
        u->GetRootPositionAt(0.0f, start);
        u->GetRootPositionAt(landing, at);
        const Z_Vector d = TurnedDisplacement(u, Z_Vector(at.x - start.x, at.y - start.y, at.z - start.z));
        Z_Vector land = LandingSpot(u, Z_Vector(u->m_Position.x + d.x, u->m_Position.y + d.y, 0.0f));
        land.z = DeathGroundHeight(land.x, land.y, nullptr) + 0.2f;
        u->StartSlide(Z_Vector(land.x - u->m_Position.x, land.y - u->m_Position.y, land.z - u->m_Position.z), now,
                      fallMs, 0);
        LeaveSelection(u);
        return;
    }
    if (u->IsAnimationDone())
        StampAndKill(u, now, 0);
}

void StepDieInTowerOrder(Unit* u, uint32_t now)
{
    // The body falls to the ground; once it lies there it goes like any
    // other body, so that this death too ends the unit.
    if (!u->m_DeathStarted) {
        u->m_DeathStarted = 1;
    }
    if (u->FallToGround(now) == 0)
        StampAndKill(u, now, 0);
}

void Unit::ReleaseFromLeader()
{
    if (m_Kind != KIND_HERD_HORSE)
        return;
    m_Led = 0;
    m_pHerdLeader = nullptr;
    ChangeType(KIND_HERD_HORSE, UNIT_NEUTRAL_OWNER);
    if (GetCurrentOrderKind() == ORDER_FOLLOWER) {
        if (Order* current = GetCurrentOrder())
            current->SetInt(24, 25);
    }
}
