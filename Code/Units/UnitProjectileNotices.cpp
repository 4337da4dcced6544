// What a unit does when it hears of its own projectiles: the gear's
// ability that fires on a launch, and the abilities that wait for the
// projectile to come down and act where it hit.
#include "Buildings/MagicAbility.h"
#include "Units/Order.h"
#include "Units/Unit.h"
#include "Units/UnitAbilityData.h"
#include "World/Level.h"
#include "World/Terrain.h"

namespace {

// Ability type 9 fires when its unit launches a projectile; byte 536 of a
// row (column 129) set to 2 means the ability goes with the projectile.
constexpr int32_t kFiresOnLaunchType = 9;
constexpr int32_t kGoesWithProjectile = 2;
constexpr int32_t kNoProjectileBehaviour = -1;

int32_t NoticeAbilityType(const MagicAbility* a)
{
    return a != nullptr && a->GetRow() != nullptr ? UnitAbilityData::GetType(a->GetRow()) : -1;
}

Z_Vector OnTheGround(const Z_Vector& p)
{
    const Terrain* t = gLevel.GetTerrain();
    return Z_Vector(p.x, p.y, t != nullptr ? t->GetHeight(p.x, p.y) : p.z);
}

// An ability waiting for the projectile acts on the unit it struck, or at
// the point where it came down when the ability may aim at points.
void FireWhereTheProjectileHit(MagicAbility* a, Unit* struck, const Z_Vector& point)
{
    a->ClearTargets();
    if (struck != nullptr && !struck->IsDead()) {
        a->AddTarget(struck->GetHandle());
        a->SetTargetPoint(OnTheGround(struck->m_Position));
        a->Fire();
        a->ClearTargets();
    } else if (a->GetRow()->c5 != 0) {
        a->SetTargetPoint(OnTheGround(point));
        a->Fire();
        if (struck != nullptr)
            a->ClearTargets();
    }
}

}  // namespace

void Unit::OnProjectileFired()
{
    MagicAbility* gear = GetGearAbilityInUse();
    if (gear == nullptr || gear->GetRow() == nullptr)
        return;
    const int32_t type = NoticeAbilityType(gear);
    if (type == kFiresOnLaunchType)
        gear->Fire();
    if (gear->GetRow()->c129 == kGoesWithProjectile || type == UnitAbilityData::ABILITY_TYPE_ON_PROJECTILE_HIT) {
        gear->m_ProjectileInFlight = 1;
        if (GetCurrentOrderKind() == ORDER_USE_ABILITY) {
            FinishOrder();
            AnimRequest idle;
            idle.State = 10;
            SetAnimation(idle);
        }
    }
}

void Unit::OnProjectileImpact(const Z_Vector& point, Unit* struck)
{
    MagicAbility* gear = GetGearAbilityInUse();
    if (gear != nullptr && gear->m_ProjectileInFlight &&
        NoticeAbilityType(gear) == UnitAbilityData::ABILITY_TYPE_ON_PROJECTILE_HIT) {
        gear->m_ProjectileInFlight = 0;
        FireWhereTheProjectileHit(gear, struck, point);
        if (!UnitAbilityData::StaysOnAfterUse(gear->GetRow()))
            gear->SetActive(0);
    }
    for (auto* node = m_Abilities.GetHead(); node != nullptr;) {
        auto* next = node->Next();
        MagicAbility* a = node->Data();
        if (a != nullptr && a->IsActive() && a->GetRow() != nullptr && a->GetRow()->c129 == kNoProjectileBehaviour &&
            NoticeAbilityType(a) == UnitAbilityData::ABILITY_TYPE_ON_PROJECTILE_HIT)
            FireWhereTheProjectileHit(a, struck, point);
        node = next;
    }
}
