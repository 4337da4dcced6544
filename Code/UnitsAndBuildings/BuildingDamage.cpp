// A building's hit points, damage by type, fire and its spread, and what
// destruction sets off.
#include <cmath>

#include "Game/ComputerPlayers.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingData.h"
#include "UnitsAndBuildings/BuildingGeometry.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "UnitsAndBuildings/Projectile.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "UnitsAndBuildings/DockingManager.h"
#include "Game/TurnClock.h"
#include "Game/GameFeedback.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/EffectManager.h"
#include "World/Level.h"
#include "World/ProximityIndex.h"
#include "World/Terrain.h"
#include "World/Weather.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_Random.h"

namespace {

// Turns a factor into 16.16 fixed point for Z_FixedMul. Adding 0.5 before the cast rounds a
// positive value to the nearest step: 0.85 gives 55705.6, stored as 55706.
int32_t RoundFixed(float x)
{
    return static_cast<int32_t>(x * 65536.0f + 0.5f);
}

float ClampWetness(float w)
{
    return w > 1.0f ? 1.0f : w;
}

float TurnSecondsFloat()
{
    return static_cast<float>(GameTurnClock().GetTurnSeconds()) / 65536.0f;
}

}  // namespace

// Rain takes up to half of the fire: 0.8 at wetness 0.5 becomes 0.6, and at wetness 1 or more 0.4.
// At zero wetness or below the fire passes unchanged.
float BuildingData::WetFireAmount(float fire, float wetness)
{
    return wetness > 0.0f ? fire * (1.0f - 0.5f * ClampWetness(wetness)) : fire;
}

int32_t BuildingData::ScaleHit(const DatBuildingsRow* row, int32_t amount, int32_t type, float wetness,
                               int32_t overTime)
{
    // 32768 is 0.5 in 16.16. The halving comes before the type test, so a hit of a type outside
    // 0..5 is halved too.
    if (overTime)
        amount = Z_FixedMul(amount, 32768);
    if (type < 0 || type > 5 || row == nullptr)
        return amount;
    // Full rain leaves 0.7 of a type-3 hit. With an armour factor of 0.5, a hit of 10 points
    // becomes 7 here and 3.5 after the armour.
    if (type == 3 && wetness > 0.0f)
        amount = Z_FixedMul(amount, RoundFixed(1.0f - 0.3f * ClampWetness(wetness)));
    return Z_FixedMul(amount, RoundFixed(ArmourFactor(row, type)));
}

// Takes whole points, while m_HitPoints is 16.16. The shift is done in 64 bits because 32768
// points or more would overflow an int32_t; the loss is then capped at what is left.
void Building::TakeDamage(int32_t amount)
{
    if (amount <= 0)
        return;
    // The whole points, with any fraction left, when they are all taken.
    const int64_t loss = static_cast<int64_t>(amount) << 16;
    ChangeHitPoints(loss >= m_HitPoints ? -m_HitPoints : -static_cast<int32_t>(loss));
}

// Goes through ChangeHitPoints, so a building that is invincible or whose row is not destructible
// stays standing.
void Building::Destroy()
{
    ChangeHitPoints(-m_HitPoints);
}

// The percentage is 16.16 as well, so 50 percent is passed as 50 << 16. The new value is written
// directly, without the invincible and destructible tests of ChangeHitPoints, and without a
// collapse effect.
void Building::SetHealthPct(int32_t percent)
{
    if (IsDead())
        return;
    const int32_t max = GetMaxHitPoints() << 16;
    if (percent < 0)
        percent = 0;
    // 655 is about 65536 / 100, rounded down: 50 << 16 becomes 32750, or 0.4997 of the maximum.
    // Values from 100 up take the exact maximum, which the product would just miss.
    m_HitPoints = percent >= (100 << 16) ? max : Z_FixedMul(Z_FixedMul(percent, 655), max);
    UpdateDamageState(0);
}

// A hit passes through rain and armour, then the attacking unit's yin or yang bonus, then the
// owner's slot factor. What comes out lowers the hit points and also feeds the attacker's score
// and the computer players' damage tally.
void Building::Damage(int32_t attackerPlayer, GameObject* attacker, int32_t amount, float fire, int32_t type,
                      const Z_Vector&, const Z_Vector&, int32_t overTime)
{
    if (IsDead() || (attacker != nullptr && attacker == this))
        return;
    const float w = Weather::GetWetness();
    fire = BuildingData::WetFireAmount(fire, w);
    amount = BuildingData::ScaleHit(m_pRow, amount, type, w, overTime);
    const float slot = PlayerManager::GetSlotFactor(m_Owner);
    // Fire goes first, while the building still stands, because ChangeFireLevel ignores a dead
    // one. It also remembers the attacker, who is credited if the building later burns down.
    ChangeFireLevel(slot * fire, attackerPlayer);
    Unit* unit =
        (attacker != nullptr && attacker->GetClassId() == OBJECT_CLASS_UNIT) ? static_cast<Unit*>(attacker) : nullptr;
    if (unit != nullptr) {
        const DatUnitsRow* urow = BuildingData::FindUnit(unit->GetKindId());
        const float k = urow != nullptr ? urow->c84 : 0.0f;
        if (k != 0.0f)
            if (Player* p = PlayerManager::GetPlayer(attackerPlayer)) {
                const int32_t clan = p->GetClan();
                const float n = static_cast<float>((clan == 2 || clan == 3) ? p->GetYin() : p->GetYang());
                // The bonus grows with the player's yin (clans 2 and 3) or yang (the others): k =
                // 0.01 and 20 points give a factor of 1.2.
                amount = Z_FixedMul(amount, RoundFixed(n * k + 1.0f));
            }
    }
    amount = Z_FixedMul(amount, RoundFixed(slot));
    ChangeHitPoints(-amount);
    if (unit != nullptr)
        if (Player* p = PlayerManager::GetPlayer(attackerPlayer)) {
            const float d = p->DistanceToHome(unit->m_Position);
            // Score is 0.12 per point of the scaled hit, even when fewer hit points were left. For
            // 100 points the base is 12. A peasant's share falls with distance from home, 12 at
            // home, 7.5 at 50, 3 from 100 on; other units' share rises, 12, 18 and 24.
            const float points = static_cast<float>(amount) / 65536.0f * 0.12f;
            float earned;
            if (IsPeasantKind(unit->GetKindId()))
                earned = d >= 100.0f ? points * 0.25f : (1.0f - d / 100.0f * 0.75f) * points;
            else
                earned = d >= 100.0f ? 2.0f * points : (d / 100.0f + 1.0f) * points;
            if (p->EarnsYang())
                p->AddYangToScore(earned);
            else
                p->AddYinToScore(earned);
        }
    if (unit != nullptr) {
        // The computer players hear of the attack.
        TheComputerPlayers().OnBuildingAttacked(m_Owner, unit);
        TheComputerPlayers().AddDamageDealt(attackerPlayer, unit->m_WarParty, static_cast<float>(amount) / 65536.0f);
    }
    // The building was alive on entry, so being dead here means that this hit destroyed it, and
    // the loss is counted once. Deaths by fire are counted in UpdateFire.
    if (IsDead()) {
        PlayerManager::CountBuildingLost(m_Owner);
        if (attacker != nullptr && attackerPlayer >= 0)
            PlayerManager::CountBuildingDestroyed(attackerPlayer, m_Owner);
    }
    if (attacker != nullptr)
        AlertDefenders(attacker);
}

// Adds a signed 16.16 amount, so repair and damage both come through here. Whatever follows the
// second IsDead test runs once, on the change that destroys the building, since a dead one is
// turned away at the top.
void Building::ChangeHitPoints(int32_t amount)
{
    if (IsDead())
        return;
    // Blocks gains as well as losses, unlike m_Invincible below, which still lets hit points rise.
    if (m_pRow != nullptr && m_pRow->destructible == 0)
        return;
    if (m_Invincible && amount < 0)
        return;
    const int32_t max = GetMaxHitPoints() << 16;
    // The sum is made in 64 bits so that a large amount cannot wrap around before it is clamped to
    // 0..max.
    int64_t hp = static_cast<int64_t>(m_HitPoints) + amount;
    m_HitPoints = static_cast<int32_t>(hp < 0 ? 0 : (hp > max ? max : hp));
    // During construction the progress is the hit points themselves, so damage also sets the
    // building work back.
    if (IsUnderConstruction())
        m_BuildProgress = m_HitPoints;
    // Must come before the test below: it is this call that moves a building with no hit points to
    // the destroyed state.
    UpdateDamageState(1);
    if (!IsDead())
        return;
    FogOfWar::MarkBuildingSightDirty(m_Owner);
    m_Group = m_Group2 = -1;
    Deselect();
    if (IsPeasantHut() && m_ProducesPeasants)
        BuildingManager::EnsureProducingHut(m_Owner, m_Kind);
    if (IsKeep())
        KeepManager::SetKeep(m_Owner, nullptr);
    if (Unit* g = m_pGarrison) {
        // The garrison leaves the fallen tower: by magic in a clan-2 tower,
        // else by a fall whose damage grows with its height.
        g->ClearOrders();
        Order o;
        if (GetClan() == 2) {
            o.m_Kind = ORDER_TOWER_TELEPORT;
            o.SetInt(20, 0xFFFF);
            o.SetInt(24, GetHandle());
            o.SetInt(28, 48);
        } else {
            const Terrain* t = gLevel.GetTerrain();
            const float ground = t ? t->GetHeight(g->m_Position.x, g->m_Position.y) : 0.0f;
            const float height = g->m_Position.z - ground;
            const DatWorldVariablesRow* wv = BuildingData::WorldVariables();
            const float fall = wv != nullptr ? static_cast<float>(wv->fallDamage) : 0.0f;
            o.m_Kind = ORDER_FALL_FROM_TOWER;
            // Damage is the height above the terrain times the world's fallDamage: a unit at z 12
            // over ground at 4, with fallDamage 3, takes 24. Without a world variables row it is
            // 0.
            o.SetFloat(20, height * fall);
            o.SetInt(24, 51);
        }
        g->AddOrder(o);
        m_pGarrison = nullptr;
    }
}

namespace {

// The clan's collapse effect and sound: clans 0 and 4, 2, 3 and 5 (none for
// the others).
void PlayCollapse(const Building& b)
{
    int32_t effect = -1, sound = -1;
    switch (b.GetClan()) {
    case 0:
    case 4:
        effect = 79, sound = 201;
        break;
    case 2:
        effect = 80, sound = 367;
        break;
    case 3:
        effect = 81, sound = 518;
        break;
    case 5:
        effect = 82, sound = 649;
        break;
    // Leaves before the effect and sound ids, still -1 here, can be used.
    default:
        return;
    }
    if (Effect* e = EffectManager::SpawnEffect(effect, nullptr))
        e->SetPosition(b.m_Position);
    const float at[3] = {b.m_Position.x, b.m_Position.y, b.m_Position.z};
    Feedback().PlaySoundEventAt(sound, at, 0.0f, 1, -1.0f, 20.0f, 40.0f);
}

}  // namespace

// Brings the state and damage level into line with m_HitPoints. At zero it tears the building down
// once; otherwise it reacts when a complete building moves to another damage level. withEffects 0
// leaves out the collapse effect and sound.
void Building::UpdateDamageState(int32_t withEffects)
{
    const float old = m_DamageLevel;
    const int32_t max = GetMaxHitPoints() << 16;
    const float level = 1.0f - BuildingStageOf(Z_FixedDiv(m_HitPoints, max));
    if (m_HitPoints == 0 && !IsDead()) {
        if (withEffects)
            PlayCollapse(*this);
        // A now of -1 skips the spark timer, so the burst comes at once. It still needs a fire at
        // or above the row's dieDownThreshold.
        EmitSparks(-1, 4);
        // The manager is told before the state changes, so at this call IsDead is still false.
        BuildingManager::OnBuildingRemoved(this);
        SetState(BUILDING_STATE_DESTROYED);
        if (m_UpgradeId != -1 && !HasOccupant()) {
            // Research ends without refund.
            if (Player* p = PlayerManager::GetPlayer(m_Owner))
                if (const DatTechniquesRow* t = BuildingData::FindTechnique(m_UpgradeId)) {
                    p->SubtractCommitted(t->c2);
                    p->CancelTechnique(t, nullptr);
                }
            m_UpgradeId = -1;
        }
        if (HasOccupant()) {
            // The occupant is copied and the slot emptied before the hand-back, so the building no
            // longer holds it while ReturnOccupant runs.
            const BuildingOccupant o = m_Occupant;
            m_Occupant.Reset();
            if (m_UpgradeId != -1)
                m_UpgradeId = -1;
            ReturnOccupant(o);
        }
        if (m_QueueRunning)
            FlushQueue();
        DockingManager::UndockAll(this);
        m_WorkEffects = m_DockEffects = 0;
        return;
    }
    if (level != old && IsComplete()) {
        m_DamageLevel = level;
        if (level > old) {
            // The sparks fly from the emitters of the old damage level, as SetUpFireEmitters
            // replaces the list only afterwards.
            EmitSparks(-1, level == 0.5f ? 2 : 3);
            if (withEffects)
                PlayCollapse(*this);
            SetUpFireEmitters();
        } else {
            SetUpFireEmitters();
        }
    }
}

// x may be negative to put a fire out. It is scaled by the row's fireRate: level 0.1 plus 0.2 at
// rate 1.5 gives 0.4. The local player's fire alert is switched on when a fire starts from zero
// and off when it returns to zero.
void Building::ChangeFireLevel(float x, int32_t attackerPlayer)
{
    if (x == 0.0f || IsDead())
        return;
    const bool local = m_Owner == PlayerManager::GetLocalPlayer();
    if (local && m_FireLevel == 0.0f && x > 0.0f)
        Feedback().FireAlert(this, 1);
    // The first attacker keeps the credit until the fire is out, when UpdateFire resets it to -1.
    // A hit without fire has already returned above and records nobody.
    if (attackerPlayer != -1 && m_LastAttacker == -1)
        m_LastAttacker = attackerPlayer;
    const float rate = m_pRow != nullptr ? m_pRow->fireRate : 1.0f;
    float f = m_FireLevel + x * rate;
    m_FireLevel = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    if (local && m_FireLevel == 0.0f)
        Feedback().FireAlert(this, 0);
}

// Sets the level outright, with no fireRate, alert or attacker recorded.
void Building::SetFireLevel(float level)
{
    m_FireLevel = level < 0.0f ? 0.0f : (level > 1.0f ? 1.0f : level);
}

// One turn of burning: rain weakens the fire, the fire takes hit points, then the level grows,
// holds or sinks by the row's thresholds, and the sound follows. Rates are per second and scaled
// by the turn's length.
void Building::UpdateFire(uint32_t now)
{
    if (IsDead()) {
        StopFireSound(2.0f);
        return;
    }
    if (!m_Burning && m_FireLevel == 0.0f) {
        m_LastAttacker = -1;
        return;
    }
    // m_Burning is still set from the last update, so the fire has just gone out. The code goes on
    // to UpdateFireEmitters, which kills the effects and clears m_Burning.
    if (m_FireLevel == 0.0f) {
        m_LastAttacker = -1;
        if (m_Owner == PlayerManager::GetLocalPlayer())
            Feedback().FireAlert(this, 0);
        StopFireSound(2.0f);
    }
    if (!IsUnderConstruction() && !IsComplete())
        return;
    UpdateFireEmitters();
    if (m_FireLevel == 0.0f)
        return;
    const float dt = TurnSecondsFloat();
    const float rate = m_pRow != nullptr ? m_pRow->fireRate : 1.0f;
    const DatWorldVariablesRow* wv = BuildingData::WorldVariables();
    const float extinguish = wv != nullptr ? wv->rainExtinguishRate : 0.0f;
    ReduceFireLevel(Weather::GetWetness() * extinguish * dt * 0.01f);
    const float burn = m_pRow != nullptr ? m_pRow->burnDamage : 0.0f;
    // With burnDamage 10, fireRate 1, level 0.5, a turn of 0.2 seconds and slot factor 1, the loss
    // is 1 hit point.
    const float d = burn * rate * m_FireLevel * dt * PlayerManager::GetSlotFactor(m_Owner);
    const int32_t before = m_HitPoints;
    ChangeHitPoints(static_cast<int32_t>(-d * 65536.0f + 0.5f));
    // Comparing with the value before the burn makes sure that the fire caused the death, so the
    // loss is counted here and not a second time for a hit in Damage.
    if (before != 0 && m_HitPoints == 0) {
        PlayerManager::CountBuildingLost(m_Owner);
        if (m_LastAttacker != -1)
            PlayerManager::CountBuildingDestroyed(m_LastAttacker, m_Owner);
    }
    if (IsDead())
        return;
    const float spread = m_pRow != nullptr ? m_pRow->spreadThreshold : 1.0f;
    const float dieDown = m_pRow != nullptr ? m_pRow->dieDownThreshold : 0.0f;
    // Above the spread threshold the fire feeds itself, at 0.02 a second for fireRate 1. Below
    // dieDown it fades at 0.05 a second; between the two only rain or new hits move it.
    if (m_FireLevel > spread) {
        m_FireLevel += 0.02f * rate * dt;
        EmitSparks(static_cast<int32_t>(now), 1);
    }
    if (m_FireLevel < dieDown)
        m_FireLevel -= 0.05f * rate * dt;
    m_FireLevel = m_FireLevel < 0.0f ? 0.0f : (m_FireLevel > 1.0f ? 1.0f : m_FireLevel);
    // A blaze that spreads, a steady fire, or one dying down.
    const int32_t sound = m_FireLevel > spread ? 74 : (m_FireLevel > dieDown ? 75 : 76);
    PlayFireSound(sound, 2.0f);
}

// Called on each burning turn, so a sound already playing for the same event is left alone instead
// of restarting. After a failed start the voice is 0 and the next turn tries again.
void Building::PlayFireSound(int32_t event, float fade)
{
    if (event == m_FireSoundEvent && m_FireSoundVoice != 0)
        return;
    StopFireSound(fade);
    const float at[3] = {m_Position.x, m_Position.y, m_Position.z};
    m_FireSoundVoice = Feedback().PlaySoundEventAt(event, at, fade, 1, -1.0f, 20.0f, 40.0f);
    m_FireSoundEvent = event;
}

void Building::StopFireSound(float fade)
{
    if (m_FireSoundVoice != 0)
        Feedback().StopSound(m_FireSoundVoice, fade);
    m_FireSoundVoice = 0;
    m_FireSoundEvent = -1;
}

// Throws burning projectiles from the kind-84 emitters. With a real time in now it keeps to the
// interval; -1 gives an immediate burst and leaves the timer untouched.
void Building::EmitSparks(int32_t now, int32_t count)
{
    const float dieDown = m_pRow != nullptr ? m_pRow->dieDownThreshold : 0.0f;
    if (m_FireLevel < dieDown)
        return;
    if (now != -1) {
        // 4000 ms, down to 2000 ms at full fire; below 0.66 (a spread
        // threshold under it) the slowest interval.
        const float t = (m_FireLevel - 0.66f) / 0.34f;
        const int32_t steps = static_cast<int32_t>(t + 1.0f);
        // Truncation keeps steps at 1 for most of the range: level 0.9 gives t = 0.71 and 4000 ms.
        // Below 0.66 steps is 0, and the test prevents a division by zero.
        m_SparkInterval = steps >= 1 ? 4000u / static_cast<uint32_t>(steps) : 4000u;
        // Unsigned subtraction gives the right elapsed time even when the clock wraps around.
        if (static_cast<uint32_t>(now) - m_LastSparkTime < m_SparkInterval)
            return;
        m_LastSparkTime = static_cast<uint32_t>(now);
    }
    int32_t list[BUILDING_FIRE_EMITTERS];
    uint32_t n = 0;
    for (uint32_t i = 0; i < m_FireEmitterCount; ++i)
        if (m_FireEmitters[i].kind == 84)
            list[n++] = static_cast<int32_t>(i);
    if (n == 0 || count <= 0)
        return;
    for (int32_t c = 0; c < count; ++c) {
        Projectile* p = ProjectileManager::CreateProjectile(29, 9, GetHandle(), 1, 0.0f);
        if (p == nullptr)
            continue;
        // Each draw has its own statement because C++ does not fix the order in which arguments
        // are evaluated. Reordering them would give different sparks from the same stream. n is
        // not 0 here, as tested above.
        const uint32_t i = gBuildingRand.NextMod(n);
        const float vx = gBuildingRand.NextFloat(0.0f, 20.0f) - 10.0f;
        const float vy = gBuildingRand.NextFloat(0.0f, 20.0f) - 10.0f;
        const float vz = gBuildingRand.NextFloat(5.0f, 10.0f);
        p->LaunchWithVelocity(m_FireEmitters[list[i]].position, Z_Vector(vx, vy, vz));
    }
}

// Rebuilds the emitter list from the model's fire points. The running effects are killed first,
// since clearing the entries would lose the pointers to them.
void Building::SetUpFireEmitters()
{
    KillFireEffects();
    for (BuildingFireEmitter& e : m_FireEmitters)
        e = BuildingFireEmitter();
    m_FireEmitterCount = 0;
    Z_Vector positions[16];
    uint32_t flags[16];
    int32_t bones[16];
    const uint32_t n = BuildingGeometry::GetFirePoints(this, positions, flags, bones, 16);
    // Pairs by index with kKinds. A point with flags 0x1400 yields two emitters, of kinds 84 and
    // 86, and filling stops when the array is full.
    static const uint32_t kBits[3] = {0x400, 0x1000, 0x800};
    static const int32_t kKinds[3] = {84, 86, 85};
    for (uint32_t i = 0; i < n && m_FireEmitterCount < BUILDING_FIRE_EMITTERS; ++i)
        for (uint32_t k = 0; k < 3 && m_FireEmitterCount < BUILDING_FIRE_EMITTERS; ++k)
            if (flags[i] & kBits[k]) {
                BuildingFireEmitter& e = m_FireEmitters[m_FireEmitterCount++];
                e.position = positions[i];
                e.bone = bones[i];
                e.kind = kKinds[k];
            }
    // Where each emitter starts to burn: a drawing matter, from the
    // unlogged local stream.
    static Z_Random sLocal;
    bool first84 = true, first86 = true, first85 = true;
    for (uint32_t i = 0; i < m_FireEmitterCount; ++i) {
        BuildingFireEmitter& e = m_FireEmitters[i];
        bool* first = e.kind == 84 ? &first84 : (e.kind == 86 ? &first86 : &first85);
        // The first emitter of a kind starts exactly at its base, so a third of full fire is
        // enough to light kind 86. Later ones start up to 0.1665 higher, which staggers them.
        const float base = e.kind == 84 ? 0.0f : (e.kind == 86 ? 0.333f : 0.666f);
        e.start = *first ? base : base + sLocal.NextFloat(0.0f, 0.1665f);
        *first = false;
        const float full = e.start + sLocal.NextFloat(0.1665f, 0.4995f);
        e.full = full < 1.0f ? full : 1.0f;
    }
}

void Building::KillFireEffects()
{
    for (BuildingFireEmitter& e : m_FireEmitters) {
        e.burning = 0;
        if (e.effect != nullptr) {
            e.effect->Kill();
            e.effect = nullptr;
        }
    }
}

void Building::UpdateFireEmitters()
{
    m_Burning = m_FireLevel != 0.0f ? 1 : 0;
    for (uint32_t i = 0; i < m_FireEmitterCount; ++i) {
        BuildingFireEmitter& e = m_FireEmitters[i];
        const bool allowed = !IsUnderConstruction() || e.kind == 86;
        // The test for zero is needed because the first kind-84 emitter starts at 0 and would
        // otherwise burn without a fire.
        e.burning = (allowed && m_FireLevel != 0.0f && m_FireLevel >= e.start) ? 1 : 0;
        if (!e.burning) {
            if (e.effect != nullptr) {
                e.effect->Kill();
                e.effect = nullptr;
            }
            continue;
        }
        // Its fire, stronger the further the level is past its start.
        if (e.effect == nullptr && EffectManager::SpawnEffect(e.kind, &e.effect) != nullptr) {
            e.effect->SetPosition(e.position);
            e.effect->SetOrientation(m_Orientation);
        }
        if (e.effect != nullptr) {
            // Rises from 0 at start to 1 at full, and the range test avoids dividing by zero. With
            // start 0.3, full 0.7 and level 0.5, x is 0.5 and the emission scale 0.625.
            const float x =
                m_FireLevel > e.full || e.full <= e.start ? 1.0f : (m_FireLevel - e.start) / (e.full - e.start);
            if (x > 0.0f)
                e.effect->SetEmissionScale(0.25f + 0.75f * x);
        }
    }
}

// Units are called on only when the attacker is itself a unit, within twice the clan's
// alertRadius. The local player's alert is given for other attackers too.
void Building::AlertDefenders(GameObject* attacker)
{
    if (attacker != nullptr && attacker->GetClassId() == OBJECT_CLASS_UNIT) {
        const DatClansRow* clan = BuildingData::FindClan(GetClan());
        if (clan != nullptr)
            Unit::AnswerBuildingAttack(this, m_Owner, static_cast<Unit*>(attacker), 2.0f * clan->alertRadius);
    }
    if (m_Owner == PlayerManager::GetLocalPlayer())
        Feedback().AttackAlert(m_Position);
}
