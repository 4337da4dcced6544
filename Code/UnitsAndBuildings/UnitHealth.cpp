// Health and stamina of a unit: the damage entry point, the setters, the
// per-turn regeneration, running cost, withering and damage over time, and
// death up to the corpse fading out. Every product of a 16.16 amount and a
// float factor converts the factor to 16.16 first (rounded) and multiplies
// in 16.16, so that every machine of the lockstep computes the same values.
#include <cmath>

#include "Game/ComputerPlayers.h"
#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "UnitsAndBuildings/SerpentManager.h"
#include "Game/TurnClock.h"
#include "Game/GameFeedback.h"
#include "UnitsAndBuildings/PlayerSelections.h"
#include "World/EffectManager.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/HorseSpawner.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitData.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitSteering.h"
#include "World/Level.h"
#include "World/StaticObject.h"
#include "World/StaticObjectIndex.h"
#include "World/StaticObjectManager.h"
#include "World/Terrain.h"
#include "World/Weather.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_Random.h"

namespace {

// The shares of a hit under a guardian bond (16.16).
constexpr int32_t kThreeQuarters = 49152;
constexpr int32_t kOneQuarter = 16384;

// A 16.16 amount times a float factor.
int32_t HealthScale(int32_t amount, float factor) { return Z_FixedMul(amount, Z_ToFixed(factor)); }

int32_t MaxFixed(int32_t points)
{
    const int64_t v = static_cast<int64_t>(points) * 65536;
    return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

int32_t ClampHealth(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

Unit* AsUnit(GameObject* object)
{
    return (object != nullptr && object->GetClassId() == OBJECT_CLASS_UNIT) ? static_cast<Unit*>(object) : nullptr;
}

bool IsHorseOrMounted(int32_t kind) { return IsHorseKind(kind) || IsMountedKind(kind); }
bool IsHeroUnitKind(int32_t kind) { return kind >= 85 && kind <= 115; }

// A player of 0..8 in the game whose units a computer player commands.
bool IsComputerInGame(int32_t player)
{
    return player != NEUTRAL_PLAYER && PlayerManager::IsPlayerInGame(player) && PlayerManager::IsComputerPlayer(player);
}

// The victim's computer player hears of the attack (its general reaction,
// which for a peasant is the alarm that sends its idle units, and its
// peasants when they fight, against the attacker; the attacked unit's gear
// reaction; the war party's hit count); the attacker's war party counts the
// damage it dealt.
void TellComputerPlayers(Unit* victim, Unit* attacker, int32_t healthDamage)
{
    if (IsComputerInGame(victim->m_Owner))
        TheComputerPlayers().OnUnitAttacked(victim, attacker);
    if (IsComputerInGame(attacker->m_Owner) && attacker->m_WarParty != -1)
        TheComputerPlayers().AddDamageDealt(attacker->m_Owner, attacker->m_WarParty,
                                            static_cast<float>(healthDamage >> 16));
}

// The managers that keep lists of special units hear of a death: the keep
// (its own units and the heroes), the crypt (summoned units, ravens, storm
// units), the serpent manager (its raiser, bound and raised units), and the
// peasant manager, whose schedule follows the owner's population.
void ReportDeath(Unit* u)
{
    const int32_t kind = u->m_Kind, owner = u->m_Owner;
    if (kind == 66 || kind == 68)
        KeepManager::OnKeepUnitDied(owner);
    if (IsHeroUnitKind(kind))
        KeepManager::OnHeroDied(owner, kind);
    if (kind >= 31 && kind <= 33)
        CrypManager::OnCrypUnitDied(owner, kind);
    if (kind == 34)
        CrypManager::RemoveRavenUnit(u);
    if (kind == 114)
        CrypManager::RemoveStormUnit(u);
    if (kind == 104)
        SerpentManager::OnRaiserGone(u);
    if (kind == 83)
        SerpentManager::RemoveRaisedUnit(u);
    if (kind == 27)
        SerpentManager::RemoveBoundUnit(u);
    if (owner != NEUTRAL_PLAYER)
        PeasantManager::UpdatePlayer(owner, UnitManager::GetStepTime());
}

// The horses' hurt (row entry 1) and death (entry 0) sounds, the second one
// for the special coat.
void PlayHorseSound(const Unit* u, int32_t which)
{
    const DatHorseSoundRow* row = static_cast<const DatHorseSoundRow*>(gDatLoader.FindRow(DAT_HorseSound, which));
    if (row == nullptr)
        return;
    const int32_t event = u->m_TextureSet == 10 ? row->c2 : row->c1;
    const float at[3] = {u->m_Position.x, u->m_Position.y, u->m_Position.z};
    Feedback().PlaySoundEventAt(event, at, 0.0f, 1, -1.0f, 20.0f, 40.0f);
}

// A flight's destination for a creature that keeps near its marker: a point
// beyond the marker's radius (its value's whole part, at least 1) is
// replaced by one the horse spawner picks, or the marker itself.
void KeepNearMarker(const Unit* u, Z_Vector& dest)
{
    const StaticObject* marker = HorseSpawner::FindNearestMarker(u->GetMountKind(), u->m_Position.x, u->m_Position.y);
    if (marker == nullptr)
        return;
    int32_t radius = marker->m_MarkerValue >> 16;
    radius = radius < 1 ? 1 : radius;
    const float dx = dest.x - marker->m_Position.x, dy = dest.y - marker->m_Position.y;
    if (dx * dx + dy * dy <= static_cast<float>(radius * radius))
        return;
    Z_Vector spot;
    dest = HorseSpawner::PlaceNear(marker, spot) ? spot : marker->m_Position;
}

// The turn length in seconds for the withering loss: milliseconds / 1000 x
// 65536, rounded (100 ms gives 6554, where the turn seconds give 6600).
int32_t WitherTurnSeconds()
{
    return Z_ToFixed(static_cast<double>(GameTurnClock().GetTurnLength()) / 1000.0);
}

}  // namespace

// --- Setters ---------------------------------------------------------------------

void Unit::AddHealth(int32_t delta)
{
    if (m_Invulnerable && delta < 0)
        return;
    m_Health = ClampHealth(static_cast<int64_t>(m_Health) + delta);
    if (delta < 0 && (m_Kind == KIND_WILD_HORSE || IsMountedKind(m_Kind) || m_IsAmbient))
        Flee(nullptr);
    const int32_t cap = MaxFixed(GetMaxHealth());
    if (m_Health > cap)
        m_Health = cap;
    if (m_Health <= 0)
        Die();
}

void Unit::SetHealth(int32_t value)
{
    const int32_t cap = MaxFixed(GetMaxHealth());
    m_Health = value > cap ? cap : value;
    if (m_Health <= 0)
        Die();
}

void Unit::SetStamina(int32_t value)
{
    const int32_t cap = MaxFixed(GetMaxStamina());
    m_Stamina = value < 0 ? 0 : (value > cap ? cap : value);
}

void Unit::AddStamina(int32_t delta) { SetStamina(ClampHealth(static_cast<int64_t>(m_Stamina) + delta)); }
void Unit::UseStamina(int32_t amount) { SetStamina(ClampHealth(static_cast<int64_t>(m_Stamina) - amount)); }
int32_t Unit::IsStaminaFull() const { return m_Stamina == MaxFixed(GetMaxStamina()) ? 1 : 0; }

int32_t Unit::IsDying() const
{
    const int32_t kind = GetCurrentOrderKind();
    return (kind == ORDER_DIE || kind == ORDER_DIE_IN_TOWER || kind == ORDER_DIE_RIDING) ? 1 : 0;
}

// --- Damage ------------------------------------------------------------------------

int32_t Unit::IsHeavyBlow(int32_t health, int32_t type) const
{
    if (m_Health <= 0 || !(type == 0 || type == 2 || type == 4))
        return 0;
    const int32_t hit = health >> 16;
    const int32_t tenth = static_cast<int32_t>(static_cast<float>(GetMaxHealth()) * 0.1f);
    return (hit >= 2 * (m_Health >> 16) && hit >= tenth) ? 1 : 0;
}

void Unit::SetThrow(const Z_Vector& direction, int32_t damage)
{
    m_DeathImpulse = direction;
    m_Thrown = 1;
    const float max = static_cast<float>(GetMaxHealth());
    const float span = 0.15f * max - 0.1f * max;
    float s = span > 0.0f ? (static_cast<float>(damage >> 16) - 0.1f * max) / span : 1.0f;
    m_ThrowStrength = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
}

int32_t Unit::ApplyDamage(int32_t attackerPlayer, GameObject* attackerObject, int32_t health, int32_t stamina,
                          int32_t type, const Z_Vector& hitPos, const Z_Vector& hitDir, int32_t overTime,
                          int32_t overTimeSeconds, int32_t react)
{
    // 1. Nothing reaches a unit without orders, one docked in a building or
    // one whose gear 14 is in use.
    if (GetCurrentOrder() == nullptr || m_InBuilding || IsUsingGear14())
        return 0;
    Unit* attacker = AsUnit(attackerObject);

    // 2. A rider shares the hit with its mount.
    if (m_Riding && m_pMount != nullptr && m_pMount != this) {
        float w = 0.5f;
        if (attacker != nullptr && (attacker->HasWeapon(0) || attacker->HasWeapon(1))) {
            int32_t selector = 1;
            if (attacker->HasWeapon(0) && attacker->HasWeapon(1))
                selector = attacker->GetWeaponDamageType(0) == type ? 0 : 1;
            w = attacker->GetWeaponRiderFraction(selector);
        }
        const float v = 1.0f - w;
        const float vs = v == 0.0f ? 0.001f : v;
        const float ws = w == 0.0f ? 0.001f : w;
        m_pMount->ApplyDamage(attackerPlayer, attackerObject, HealthScale(health, v), HealthScale(stamina, vs), type,
                              hitPos, hitDir, overTime, overTimeSeconds, react);
        health = HealthScale(health, w);
        stamina = HealthScale(stamina, ws);
    }

    // 3. A hurt horse sometimes neighs.
    if (m_Kind == KIND_WILD_HORSE || m_Kind == KIND_WARHORSE) {
        if (gUnitRand.NextRange(0, 100) < 10)
            PlayHorseSound(this, 1);
    }

    // 4. The local player is alerted when a unit of kind 23 attacks one of
    // its units.
    if (attacker != nullptr && attacker->m_Kind == 23 && m_Owner == PlayerManager::GetLocalPlayer())
        Feedback().AttackAlert(m_Position);

    // 5. Damage over time: half now, the rest spread over its duration.
    if (overTime) {
        const int32_t wasRunning = m_DotActive;
        if (!wasRunning) {
            m_DotDamage = health;
            m_DotTime = overTimeSeconds != 0 ? overTimeSeconds : 3 * 65536;
        }
        health = HealthScale(health, 0.5f);
        if (!wasRunning)
            m_DotDamage -= health;
        m_DotActive = 1;
    }

    // 6. The unit's factor for the type; rain weakens fire.
    int32_t effect = -1;
    if (type >= 0 && type <= 5) {
        if ((type == 2 || type == 3 || type == 4) && m_Riding && m_pMount != nullptr)
            m_pMount->HorseReact(0, 0, 0);
        if (type == 3) {
            float r = Weather::GetWetness();
            if (r > 1.0f)
                r = 1.0f;
            if (r > 0.0f)
                health = HealthScale(health, 1.0f - 0.3f * r);
        }
        const float factor = GetDamageFactor(type);
        health = HealthScale(health, factor);
        stamina = HealthScale(stamina, factor);
        effect = m_pKindData != nullptr ? UnitKindData::GetHitEffect(m_pKindData, type) : -1;
    }

    // 7. The kind's sound of the hit type.
    if (type >= 0 && type <= 5)
        UnitData::PlayKindSound(8 + type, this);

    // 8. The attacker's Yin/Yang bonus.
    if (attacker != nullptr && attacker->m_pKindData != nullptr) {
        const float b = UnitKindData::GetPointBonus(attacker->m_pKindData);
        const Player* p = PlayerManager::GetPlayer(attacker->m_Owner);
        if (b != 0.0f && p != nullptr) {
            const uint32_t points = (p->GetClan() == 2 || p->GetClan() == 3) ? p->GetYin() : p->GetYang();
            health = HealthScale(health, static_cast<float>(points) * b + 1.0f);
        }
    }

    // 9. Was the unit already down before this hit?
    const bool wasDown = m_Health <= 0;

    // 10. The handicap of the victim's slot.
    const float slot = PlayerManager::GetSlotFactor(m_Owner);
    health = HealthScale(health, slot);
    stamina = HealthScale(stamina, slot);

    // 11. A heavy blow throws the body.
    m_Thrown = IsHeavyBlow(health, type);

    // 12. The damage that takes effect.
    int32_t effHealth = health - (health > m_Health ? health - (m_Health > 0 ? m_Health : 0) : 0);
    int32_t effStamina = stamina - (stamina > m_Stamina ? stamina - m_Stamina : 0);
    effHealth = effHealth < 0 ? 0 : effHealth;
    effStamina = effStamina < 0 ? 0 : effStamina;
    const int32_t effective = effHealth + effStamina;
    if (attackerPlayer != m_Owner) {
        if (Player* owner = PlayerManager::GetPlayer(m_Owner))
            owner->ScoreFromDamageHalf(effHealth > effStamina ? effHealth : effStamina);
    }

    // 13. The victim loses the amounts; a guardian bond passes three
    // quarters of them to the bonded unit.
    if (Unit* partner = GetDamagePartner()) {
        partner->AddHealth(-Z_FixedMul(health, kThreeQuarters));
        partner->AddStamina(-Z_FixedMul(stamina, kThreeQuarters));
        AddHealth(-Z_FixedMul(health, kOneQuarter));
        AddStamina(-Z_FixedMul(stamina, kOneQuarter));
    } else {
        AddHealth(-health);
        AddStamina(-stamina);
    }

    // 14. The attacker's owner earns points for the damage dealt.
    if (attacker != nullptr && attackerPlayer != m_Owner) {
        if (Player* p = PlayerManager::GetPlayer(attacker->m_Owner)) {
            const int32_t distance = static_cast<int32_t>(p->DistanceToHome(attacker->m_Position));
            if (attacker->m_InBuilding)
                p->ScoreFromDamageDealt(health / 2, distance);
            else if (IsPeasantKind(attacker->m_Kind))
                p->ScoreFromDamageTaken(health, distance);
            else
                p->ScoreFromDamageDealt(health, distance);
        }
    }
    if (attacker != nullptr)
        TellComputerPlayers(this, attacker, health);

    // 15. Death.
    if (m_Health <= 0) {
        if (m_Thrown)
            SetThrow(hitDir, health);
        if (!wasDown) {
            m_DeathImpulse = hitDir;
            if (!IsHorseOrMounted(m_Kind))
                PlayerManager::CountUnitLost(m_Owner);
        }
        if (attacker != nullptr) {
            if (!wasDown) {
                if (Player* p = PlayerManager::GetPlayer(attacker->m_Owner))
                    p->ScoreFromUnitKind(this);
            }
            if (!attacker->IsDead())
                UnitData::PlayKindSound(21, attacker);
        }
        if (!wasDown && attackerPlayer != -1 && !IsHorseOrMounted(m_Kind)) {
            PlayerManager::CountUnitKilled(attackerPlayer, m_Owner);
            if (IsHeroUnitKind(m_Kind))
                PlayerManager::CountHeroKill(attackerPlayer);
        }
    }

    // 16. The hit effect.
    if (effect >= 0) {
        if (Effect* e = EffectManager::SpawnEffect(effect, nullptr)) {
            e->SetPosition(hitPos);
            e->SetHeading(0.0f, hitDir);
        }
    }

    // 17. Reactions: the abilities that answer hits, then the attacker's
    // technique hits.
    ReactToHit(attacker, react);
    if (attacker != nullptr)
        ApplyTechniqueHits(attacker);
    return effective;
}

void Unit::ApplyTechniqueHits(Unit* attacker)
{
    const Player* owner = PlayerManager::GetPlayer(attacker->m_Owner);
    int32_t first = 0, last = -1;
    if (owner == nullptr || !UnitKindData::GetTechniqueRange(owner->GetClan(), &first, &last))
        return;
    for (int32_t i = first; i <= last && GetCurrentOrder() != nullptr; ++i) {
        if (!attacker->m_Techniques.IsSet(static_cast<uint32_t>(i)))
            continue;
        const DatTechniquesRow* t = gDatLoader.GetTechniques(i);
        if (UnitKindData::GetTechniqueKey(t, 0) != 16)
            continue;
        const int32_t duration = UnitKindData::GetTechniqueDuration(t);
        ApplyDamage(-1, nullptr, Z_ToFixed(UnitKindData::GetTechniqueValue(t, 0)), 0,
                    UnitKindData::GetTechniqueDamageType(t), attacker->m_Position, attacker->m_Position,
                    duration != 0 ? 1 : 0, duration, 0);
    }
}

void Unit::KillByDamage()
{
    const int32_t amount = ClampHealth(static_cast<int64_t>(MaxFixed(GetMaxHealth())) + m_Health);
    ApplyDamage(-1, nullptr, amount, 0, 2, m_Position, m_Position, 0, 0, 1);
}

// --- Per-turn changes ------------------------------------------------------------------

void Unit::ApplyDamageOverTime()
{
    if (!m_DotActive)
        return;
    if (m_DotTime <= 0 || m_DotDamage <= 0) {
        m_DotActive = 0;
        return;
    }
    const int32_t t = GameTurnClock().GetTurnSeconds();
    if (m_DotTime < t) {
        const int32_t rest = m_DotDamage;
        m_DotDamage = 0;
        m_DotTime = 0;
        AddHealth(-rest);
        return;
    }
    const int32_t share = Z_FixedMul(Z_FixedDiv(t, m_DotTime), m_DotDamage);
    m_DotDamage -= share;
    AddHealth(-share);
    m_DotTime -= t;
}

void Unit::Regenerate()
{
    const bool available = IsAvailable() != 0;
    if (!available && !(m_Kind == 3 && !IsRunning()))
        return;
    if ((m_Kind == KIND_WARHORSE || m_Kind == KIND_WILD_HORSE) && m_pRider != nullptr && m_pRider->IsEngaged())
        return;
    const int32_t turnSec = GameTurnClock().GetTurnSeconds();
    if (m_Kind < 31 || m_Kind > 33)
        AddStamina(HealthScale(turnSec, GetStaminaRegen()));
    const int32_t max = MaxFixed(GetMaxHealth());
    const int32_t cap = HealthScale(max, GetRegenCap());
    if (m_Health < cap && available && !m_Withering) {
        int32_t gain = Z_FixedMul(max, 655);
        gain = Z_FixedMul(gain, turnSec);
        gain = HealthScale(gain, GetHealthRegen());
        AddHealth(gain);
        if (m_Health < 0)
            m_Health = 0;
        else if (m_Health > cap)
            m_Health = cap;
    }
}

void Unit::PayRunningCost()
{
    if (!IsRunning() || IsMountedKind(m_Kind) || m_IsAmbient || m_pKindData == nullptr)
        return;
    const float runSpeed = UnitManager::GetKindRunSpeed(m_Kind);
    // The speed the steering body moves the unit at (the horse's body while
    // the unit rides), against the kind's full running speed.
    const Unit* mover = m_pMount != nullptr ? m_pMount : this;
    const float speed = mover->m_pSteering != nullptr ? mover->m_pSteering->m_Speed : 0.0f;
    int32_t cost = HealthScale(GameTurnClock().GetTurnSeconds(), UnitKindData::GetRunningCost(m_pKindData));
    cost = HealthScale(cost, GetTechniqueModifier(15, 1));
    cost = HealthScale(cost, runSpeed > 0.0f ? speed / runSpeed : 1.0f);
    UseStamina(cost);
}

void Unit::ApplyWithering()
{
    if (!m_Withering || IsDead())
        return;
    const int32_t perSecond = Z_FixedDiv(MaxFixed(GetMaxHealth()), 120 * 65536);
    AddHealth(-Z_FixedMul(WitherTurnSeconds(), perSecond));
}

// --- Death -------------------------------------------------------------------------------

void Unit::Die()
{
    if (GetCurrentOrderKind() == ORDER_CLEAR_ALL)
        m_DeathStarted = 1;
    else if (IsDead())
        return;

    // The death order alone on the stack.
    Order death;
    death.m_Kind = (!IsHorseKind() && m_Riding && m_pMount != nullptr) ? ORDER_DIE_RIDING : ORDER_DIE;
    death.m_Priority = 0;
    death.m_bDirect = 0;
    DropPath();
    m_Orders.ClearOrders();
    if (!m_Orders.PushOrder(death, 1)) {
        // No room for the death order: the unit's simulation ends at once.
        Kill();
        ReportDeath(this);
        return;
    }

    m_AnimSpeedDirty = 1;
    m_DeathStarted = 0;
    m_Interp[1].Reset();
    if (m_Riding && m_pMount != nullptr)
        m_pMount->m_Interp[1].Reset();
    EndMelee();
    EndRanged();

    // Out of every selection.
    PlayerSelections::RemoveFromAllPlayerSelections(this);
    m_Selected = 0;
    m_InOwnerSelection = 0;
    m_Highlighted = 0;
    m_GroupLabel = m_GroupLabel2 = -1;

    // The death cry.
    if (!m_SilentDeath && !m_Thrown)
        UnitData::PlayKindSound(14, this);
    if ((m_Kind == KIND_WILD_HORSE || m_Kind == KIND_WARHORSE) && !m_SilentDeath)
        PlayHorseSound(this, 0);

    // Abilities triggered by death.
    FireDeathAbilities();

    ReportDeath(this);
}

void Unit::SetDeathTime(int32_t fadeNow)
{
    if (!IsDead())
        Die();
    const uint32_t now = UnitManager::GetStepTime();
    m_DeathTime = now - (fadeNow ? 10000u : 11500u);
    if (m_DeathTime == 0)
        m_DeathTime = 0xFFFFFFFFu;  // 0 would read as "not stamped"
}

float Unit::GetCorpseFade(uint32_t drawTime) const
{
    if (!IsDying() || m_DeathTime == 0)
        return 1.0f;
    const uint32_t a = drawTime - m_DeathTime;
    if (a <= 9999)
        return 1.0f;
    if (a <= 11500)
        return 1.0f - static_cast<float>(a - 10000) / 1500.0f;
    return 0.0f;
}

float Unit::GetCorpseBrightness(uint32_t drawTime) const
{
    if (!IsDying() || m_DeathTime == 0)
        return 1.0f;
    const uint32_t c = drawTime - m_DeathTime;
    if (c > 3000)
        return 0.25f;
    return (1.0f - static_cast<float>(c) / 3000.0f) * 0.75f + 0.25f;
}

// --- Flight and the warhorse's reaction --------------------------------------------------

void Unit::Flee(const Z_Vector* threat)
{
    if (!(m_Kind == KIND_WARHORSE || m_Kind == KIND_WILD_HORSE || IsMountedKind(m_Kind) || m_IsAmbient) || IsDead())
        return;
    // A fragile creature dies of the fright.
    if (IsMountedKind(m_Kind) &&
        UnitKindData::CreatureIsFragile(UnitKindData::GetCreatureRow(HorseSpawner::AmbientIndexOfType(GetMountKind())))) {
        Die();
        return;
    }
    if (IsHorseKind() && m_TextureSet == 10)
        return;

    // The direction away from the threat (along a running move, turned by
    // at most one degree); without a threat a random one.
    Z_Vector dir;
    GetFleeDirection(threat, dir);

    const float d = gUnitRand.NextFloat(10.0f, 15.0f);
    Z_Vector dest(m_Position.x + dir.x * d, m_Position.y + dir.y * d, m_Position.z + dir.z * d);
    if (const Terrain* t = gLevel.GetTerrain()) {
        const float w = static_cast<float>(t->GetWorldWidth()) - 2.0f;
        const float h = static_cast<float>(t->GetWorldHeight()) - 2.0f;
        dest.x = dest.x < 2.0f ? 2.0f : (dest.x > w ? w : dest.x);
        dest.y = dest.y < 2.0f ? 2.0f : (dest.y > h ? h : dest.y);
    }
    if (IsMountedKind(m_Kind) &&
        UnitKindData::CreatureIsLeashed(UnitKindData::GetCreatureRow(HorseSpawner::AmbientIndexOfType(GetMountKind()))))
        KeepNearMarker(this, dest);

    ClearOrders();
    Order move;
    move.m_Kind = ORDER_MOVE;
    move.m_Priority = 1;
    move.SetFloat(20, dest.x);
    move.SetFloat(24, dest.y);
    move.SetFloat(28, dest.z);
    move.SetFloat(32, m_FootprintHalfExtents.Length());
    PushOrder(move, 0);
    m_FleeStart = UnitManager::GetStepTime();
    m_FleeTime = static_cast<uint32_t>(gUnitRand.NextRange(60000, 180000));
}

void Unit::HorseReact(int32_t force, int32_t keep, int32_t throwRider)
{
    if (m_Kind != KIND_WARHORSE || !m_Riding || IsDead())
        return;
    if (!force && m_TextureSet == 10)
        return;
    const DatWorldVariablesRow* world =
        static_cast<const DatWorldVariablesRow*>(gDatLoader.FindRow(DAT_WorldVariables, 0));
    const float rearing = force ? 1.0f : (world != nullptr ? world->c28 : 0.0f);
    float throwChance = throwRider ? 1.0f : (m_pKindData ? UnitKindData::GetThrowChance(m_pKindData) : 0.0f);
    if (keep || HasTechniqueFor(28) || (m_pRider != nullptr && m_pRider->HasTechniqueFor(28)))
        throwChance = -1.0f;

    const float a = gUnitRand.NextFloat(0.0f, 1.0f);
    if (a >= rearing)
        return;
    Order rear;
    rear.m_Kind = ORDER_REAR_UP;
    const Order* current = GetCurrentOrder();
    rear.m_Priority = current != nullptr ? current->m_Priority : 1;
    PushOrder(rear, 0);

    Unit* rider = m_pClaimingRider;
    if (rider == nullptr || rider->IsDead())
        return;
    const float b = gUnitRand.NextFloat(0.0f, 1.0f);
    const Order* riderOrder = rider->GetCurrentOrder();
    const int32_t riderPriority = riderOrder != nullptr ? riderOrder->m_Priority : 1;
    if (b >= throwChance) {
        Order riderRear;
        riderRear.m_Kind = ORDER_REAR_UP;
        riderRear.m_Priority = riderPriority;
        rider->PushOrder(riderRear, 0);
        return;
    }
    // Thrown off.
    EndMelee();
    EndRanged();
    rider->EndMelee();
    rider->EndRanged();
    Order off;
    off.m_Kind = ORDER_FORCED_DISMOUNT;
    off.m_Priority = riderPriority;
    rider->AddOrder(off);
    rider->ReleaseHoldingAbilities();
}
