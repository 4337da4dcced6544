// The projectile's life: initialisation, aim and launch, the per-turn
// flight, expiry, remains, kill and release, and its saved record. The
// striking side (hit tests, impact, actions, emission, bounce) is in
// ProjectileImpact.cpp.
#include "UnitsAndBuildings/Projectile.h"

#include <cmath>
#include <cstring>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "Data/DatLoader.h"
#include "Models/ModelSystem.h"
#include "Game/GameFeedback.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/Unit.h"
#include "World/EffectManager.h"
#include "World/GameBeams.h"
#include "World/Level.h"
#include "World/ObjectGridTree.h"
#include "World/Terrain.h"
#include "z_standard/Z_FatalError.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_MathFunc.h"
#include "z_standard/Z_Random.h"
#include "Game/GameCoverage.h"

// Carries a projectile from creation to release. Init fills a slot from its Projectiles row,
// SetTarget or SetTargetPoint says where to aim, and a launch function puts it in flight; Update
// then runs Fly, which moves it through Step, tests for objects and ground in its path and hands
// strikes to Impact. m_State picks the branch Update takes, and m_StateTime is the moment from
// which ages are counted. Kill marks the end of the life, while Release empties the slot. The
// saved forms share ProjectileRecord, so they visit the same fields in the same order.
float ProjectileRow::AsFloat(uint32_t bits)
{
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

// Materials 0 and 1 trade places, 2 and 3 keep their number, and anything else gives -1, which
// callers must not use as an index.
int32_t ProjectileMaterialSlot(int32_t material)
{
    switch (material) {
    case 1:
        return 0;
    case 0:
        return 1;
    case 2:
        return 2;
    case 3:
        return 3;
    default:
        return -1;
    }
}

// No terrain type maps to slot 3, so the result is not a dense range; unknown types give -1.
int32_t ProjectileTerrainSlot(int32_t terrainType)
{
    switch (terrainType) {
    case 0:
        return 0;
    case 3:
        return 1;
    case 2:
        return 2;
    case 1:
        return 4;
    case 4:
        return 5;
    default:
        return -1;
    }
}

namespace {

// Negative because z points up; multiplied by a row's GravityFactor it gives the vertical
// acceleration.
constexpr float kGravity = -9.8f;

const Terrain* ProjectileTerrain()
{
    return gLevel.GetTerrain();
}

// Without a terrain the map is 0 by 0, so both inside tests below fail for any point and a launch
// ends in Kill.
void MapSize(float* width, float* height)
{
    const Terrain* t = ProjectileTerrain();
    *width = t != nullptr ? static_cast<float>(t->GetWorldWidth()) : 0.0f;
    *height = t != nullptr ? static_cast<float>(t->GetWorldHeight()) : 0.0f;
}

// The low edges count as inside and the high ones do not: on a map 256 wide, x = 0 passes and x =
// 256 fails.
bool InsideHalfOpenMap(const Z_Vector& p)
{
    float w, h;
    MapSize(&w, &h);
    return p.x >= 0.0f && p.x < w && p.y >= 0.0f && p.y < h;
}

// Stricter than the test above, since the low edges fail as well. Update uses it after each move.
bool InsideOpenMap(const Z_Vector& p)
{
    float w, h;
    MapSize(&w, &h);
    return p.x > 0.0f && p.x < w && p.y > 0.0f && p.y < h;
}

float GroundHeight(float x, float y)
{
    const Terrain* t = ProjectileTerrain();
    return t != nullptr ? t->GetHeight(x, y) : 0.0f;
}

// The trail beam's end: the projectile that still holds the beam forgets it.
// A trail's end: its projectile may start another.
void TrailBeamDone(uint32_t handle, BeamSegment*)
{
    // The beam knows its projectile by handle, not by pointer, because the projectile may be gone
    // when the beam ends; the lookup then gives null.
    Projectile* p = GetProjectileByHandle(static_cast<uint16_t>(handle));
    if (p != nullptr)
        p->m_TrailBeam = 0;
}

// A trail of the Beams row behind the projectile; 1 while it runs, 0 when none
// could start.
uint32_t StartTrail(int32_t beam, const Z_Vector& at, uint16_t handle)
{
    if (beam < 0)
        return 0;
    // The caller keeps just this 1 or 0, not the beam. TrailBeamDone sets it back to 0 when the
    // beam ends.
    return GameBeams::Spawn(static_cast<uint32_t>(beam), at, TrailBeamDone, handle, 0, -1.0f) != nullptr ? 1u : 0u;
}

}  // namespace

void PlayProjectileSound(int32_t event, const Z_Vector& at)
{
    // A negative event in a row means no sound.
    if (event < 0)
        return;
    const float p[3] = {at.x, at.y, at.z};
    Feedback().PlaySoundEventAt(event, p, 0.0f, 1, -1.0f, 20.0f, 40.0f);
}

void SpawnProjectileEffect(int32_t kind, const Z_Vector& at)
{
    if (Effect* e = EffectManager::SpawnEffect(kind, nullptr))
        e->SetPosition(at);
}

Projectile::Projectile()
{
    ResetFields();
}

Projectile::~Projectile()
{
    FreeModel();
}

// Puts the slot in its empty state. Init and RestoreSlot both begin here, so nothing of a former
// projectile, such as its hit list or trail, carries over into the next one.
void Projectile::ResetFields()
{
    FreeModel();
    m_Type = -1;
    m_State = PROJECTILE_FINISHED;
    m_StateTime = 0;
    m_Alpha = 0.0f;
    m_SpriteMaterial = 0;
    m_SpriteBound = 0;
    m_SpriteAnimator.SetAnimation(nullptr, nullptr);
    m_pTrailEffect = nullptr;
    m_TrailEffectTried = 0;
    m_TrailBeam = 0;
    m_Owner = -1;
    m_SourceHandle = NO_HANDLE;
    m_SourceClass = -1;
    m_pRow = nullptr;
    for (GameObject*& o : m_HitList)
        o = nullptr;
    m_HitCount = 0;
    m_GroundHitsInARow = m_StallCount = m_GroundHits = 0;
    m_pTarget = nullptr;
    m_pStuckIn = nullptr;
    m_TargetPoint = m_StickStart = m_StickEnd = m_Reserved = m_SpinAxis = Z_Vector();
    m_Position = m_Velocity = m_VisualPosition = m_VisualVelocity = Z_Vector();
    // All four parts are zero, which is not a rotation; Init gives m_Spin a real one before it is
    // turned.
    m_Spin = m_VisualSpin = m_VisualOrientation = Z_Quaternion::FromWXYZ(0.0f, 0.0f, 0.0f, 0.0f);
    m_LastUpdate = m_LastVisualUpdate = 0;
    m_Size = 0.0f;
    m_SpinRate = m_VisualSpinRate = 0.0f;
    m_AtRest = m_MarkPlaced = 0;
    m_BobPhase = m_BobStart = 0;
    m_Damage.Clear();
    // Set after Clear, which would otherwise overwrite it.
    m_Damage.m_HitsAllies = 1;
    m_Damage.m_FullStrength = 0;
}

// The pointer is nulled after the delete, so a second call does nothing. ResetFields, LoadModel,
// Release and the destructor rely on that.
void Projectile::FreeModel()
{
    if (m_pModel != nullptr) {
        m_pModel->Free();
        delete m_pModel;
        m_pModel = nullptr;
    }
}

// Loads a Models row's model; 1 on success.
int32_t Projectile::LoadModel(int32_t modelId)
{
    // The old model goes before the new one is tried, so a failed load leaves the projectile with
    // no model.
    FreeModel();
    if (!gModelSystem.IsInitialised() || gDatLoader.FindRow(DAT_Models, modelId) == nullptr)
        return 0;
    Model* m = new Model;
    ModelHandle h;
    h.system = &gModelSystem;
    h.name = gDatLoader.GetModels(modelId)->c1;
    h.variant = 0;
    if (!m->Load(h)) {
        delete m;
        return 0;
    }
    m->SetEventOwner(this);
    m_pModel = m;
    return 1;
}

// Makes a projectile ready but not yet moving: it stays in PROJECTILE_CREATED until a launch
// function is called. The random draws come from a shared generator, so their number and order
// affect the projectiles created later.
void Projectile::Init(int32_t type, int32_t owner, uint16_t sourceHandle, int32_t sourceClass, float targetHeight)
{
    ResetFields();
    m_Owner = owner;
    m_SourceHandle = sourceHandle;
    m_SourceClass = sourceClass;
    m_Alpha = 1.0f;
    m_Type = type;
    m_State = PROJECTILE_CREATED;
    m_pRow = gDatLoader.GetProjectiles(type);
    const ProjectileRow row = Row();
    m_BoxHalfExtents = Z_Vector(1.0f, 1.0f, 1.0f);
    m_ExtentsA = Z_Vector(2.0f, 2.0f, 2.0f);
    m_Size = row.Size();

    // The spin axis draws z, y, x in that order, then the rate.
    float axis[3];
    for (int i = 2; i >= 0; --i)
        axis[i] = gProjectileRand.NextFloat(-0.5f, 0.5f) * row.SpinSpread(i) + row.SpinBase(i);
    // The draw is centred on the base: base 10 with spread 4 gives values from 8 to 12. With base
    // and spread both zero the part is exactly 0, the case caught below.
    m_SpinAxis = Z_Vector(axis[0], axis[1], axis[2]);
    // A zero axis has no direction to turn about, so the vertical one takes its place.
    if (axis[0] == 0.0f && axis[1] == 0.0f && axis[2] == 0.0f)
        m_SpinAxis = Z_Vector(0.0f, 0.0f, 1.0f);
    m_Spin.SetAxisAngleDegrees(m_SpinAxis, 0.0f);
    m_SpinRate = gProjectileRand.NextFloat(-0.5f, 0.5f) * row.SpinRateSpread() + row.SpinRateBase();

    const uint32_t now = gGameClock.GetGameTime();
    if (row.ModelKind() == 2) {
        // Rows whose model cannot load are refused by the manager, so a
        // created projectile of model kind 2 always carries damage.
        if (row.ModelId() == -1 || !LoadModel(row.ModelId()))
            return;
        // Starts the lowest-numbered animation the model has; a model with none in 0..63 stays as
        // loaded.
        for (int32_t s = 0; s < 64; ++s) {
            if (m_pModel->HasAnimation(s)) {
                m_pModel->ChangeAnimation(s, now, 0, 0);
                break;
            }
        }
        // The boxes of the model's attachment points 0 and 1 replace the default half extents of 1
        // and 2 set above.
        if (const AttachmentPoint* a0 = m_pModel->GetAttachmentPoint(0, 0))
            m_BoxHalfExtents = a0->box.m_HalfExtents;
        if (const AttachmentPoint* a1 = m_pModel->GetAttachmentPoint(0, 1))
            m_ExtentsA = a1->box.m_HalfExtents;
    } else if (row.ModelKind() == 1 && row.ModelId() != -1) {
        m_SpriteMaterial = row.ModelId();
    }

    // A weapon of -1 leaves the damage cleared. For a unit source the damage is worked out now and
    // copied, so the projectile keeps it even if the unit changes or dies during the flight. A
    // unit handle that no longer resolves also leaves the damage cleared; the weapon row is read
    // for other source classes alone.
    if (row.Weapon() != -1) {
        if (sourceClass == OBJECT_CLASS_UNIT) {
            if (Unit* u = GetObjectByHandle(sourceHandle, 0)) {
                // A target height of exactly 0 stands for none given, and the firing unit's own
                // height is used.
                const float height = targetHeight == 0.0f ? u->m_Position.z : targetHeight;
                DamagePackage d;
                u->ComputeDamagePackage(d, 1, height);
                m_Damage.m_Health = d.m_Health;
                m_Damage.m_Stamina = d.m_Stamina;
                m_Damage.m_Weapon = d.m_Weapon;
                m_Damage.m_DamageType = d.m_DamageType;
                m_Damage.m_AreaRadius = d.m_AreaRadius;
                m_Damage.m_HitsAllies = d.m_HitsAllies;
                m_Damage.m_FullStrength = d.m_FullStrength;
                m_Damage.m_HealthDrain = d.m_HealthDrain;
                m_Damage.m_StaminaDrain = d.m_StaminaDrain;
                m_Damage.m_Fire = d.m_Fire;
            }
        } else if (const auto* w = static_cast<const DatWeaponsRow*>(gDatLoader.FindRow(DAT_Weapons, row.Weapon()))) {
            m_Damage.m_Health = w->c1;
            m_Damage.m_Stamina = w->c4;
            m_Damage.m_DamageType = w->c15;
            m_Damage.m_AreaRadius = w->c17;
            m_Damage.m_HitsAllies = w->c20;
            m_Damage.m_FullStrength = w->c21;
            m_Damage.m_HealthDrain = w->c3;
            m_Damage.m_StaminaDrain = w->c5;
            m_Damage.m_Fire = w->c2;
            m_Damage.m_Weapon = row.Weapon();
        }
    }
    // Comes after both ways of filling the damage, so the doubling applies whichever one was
    // taken.
    if (type == 66)
        m_Damage.m_Health *= 2.0f;

    Activate();
    // The position is still the origin from ResetFields; Update's MoveObject brings the grid up to
    // date once the projectile has been launched.
    if (gObjectGridTree.IsBuilt())
        gObjectGridTree.AddObject(this);
    if (sourceClass == OBJECT_CLASS_UNIT)
        if (Unit* u = GetObjectByHandle(sourceHandle, 0))
            u->OnProjectileFired();
}

// Drops the object target, so a homing row aims at the point as well.
void Projectile::SetTargetPoint(const Z_Vector& point)
{
    m_pTarget = nullptr;
    m_pStuckIn = nullptr;
    m_TargetPoint = point;
}

// Keeps both: Launch uses the object when the row homes and the point when it does not.
void Projectile::SetTarget(GameObject* object, const Z_Vector& point)
{
    m_pTarget = object;
    m_TargetPoint = point;
}

// Solves for the velocity that reaches the point in the time t = distance / speed. Returns 0 when
// t is zero, because the point is already reached or the row has no speed, and callers then strike
// in place. A flight mode not listed keeps its velocity and still returns 1.
int32_t Projectile::AimAtPoint(const Z_Vector& point)
{
    if (m_AtRest)
        return 1;
    const ProjectileRow row = Row();
    const Z_Vector d = point - m_Position;
    // Under gravity the row's speed is the horizontal one, so the distance leaves height out;
    // without gravity it is the straight-line speed.
    const float distance = row.GravityFactor() != 0.0f ? std::sqrt(d.x * d.x + d.y * d.y) : d.Length();
    const float speed = row.Speed();
    const float t = speed != 0.0f ? distance / speed : 0.0f;
    if (!(t != 0.0f))
        return 0;
    const float g = row.GravityFactor() * kGravity;
    switch (row.FlightMode()) {
    case 1:
        m_Velocity = Z_Vector(d.x / t, d.y / t, (d.z - 0.5f * g * t * t) / t);
        break;
    case 3:
        // The second term cancels the fall over the flight. For a point 20 away at equal height,
        // speed 10 and gravity factor 1, t is 2 and the upward speed 0.5 * 9.8 * 2 = 9.8, which
        // brings the projectile back to its starting height after 2 seconds.
        m_Velocity = Z_Vector(d.x / t, d.y / t, d.z / t - 0.5f * g * t);
        break;
    case 4:
        m_Velocity = Z_Vector(d.x / t, d.y / t, d.z / t);
        break;
    case 5:
        // No vertical part, since Step takes the height of this mode from the terrain.
        m_Velocity = Z_Vector(d.x / t, d.y / t, 0.0f);
        break;
    default:
        break;
    }
    return 1;
}

// Leads a moving target: the flight time to its present place tells how far ahead to aim. At
// distance 30 and speed 15, t is 2, so a target moving at 3 is aimed at 6 units ahead. AimAtPoint
// then works out its own time for that new point.
int32_t Projectile::AimAtObject(GameObject* object)
{
    const float speed = Row().Speed();
    const float distance = object->m_Position.Distance2D(m_Position);
    const float t = speed != 0.0f ? distance / speed : 0.0f;
    if (!(t != 0.0f))
        return 0;
    Z_Vector v = object->m_Velocity;
    // The object's velocity is in its own frame and has to be turned into the world frame before
    // it is added to a position.
    object->m_Orientation.Rotate(v);
    return AimAtPoint(object->m_Position + v * t);
}

void Projectile::StartLaunch(const Z_Vector& start, uint32_t now)
{
    m_State = PROJECTILE_FLYING;
    // Both times start at launch, so the first Update covers the time since launch and not since
    // creation, and the age in Fly counts from here.
    m_StateTime = m_LastUpdate = now;
    GameCoverage::Count(COVERAGE_PROJECTILE_LAUNCHED, m_Type);
    m_Position = m_VisualPosition = start;
}

// The launch effect and sound, and the trail beam.
void Projectile::FinishLaunch()
{
    const ProjectileRow row = Row();
    if (Effect* e = EffectManager::SpawnEffect(row.LaunchEffect(), nullptr)) {
        e->SetPosition(m_Position);
        Z_Vector d = m_Velocity;
        // A zero velocity has no direction to normalise, so the effect then keeps its default
        // heading.
        if (d.LengthSquared() > 0.0f) {
            d.Normalize();
            e->SetHeading(0.0f, d);
        }
    }
    PlayProjectileSound(row.LaunchSound(), m_Position);
    if (row.TrailBeam() != -1)
        m_TrailBeam = StartTrail(row.TrailBeam(), m_Position, GetHandle());
}

// Without flight time the projectile strikes where it is.
void Projectile::StrikeInPlace()
{
    // Passes no object, and 1 as the first argument like an object hit, where the ground hit in
    // Fly passes 0.
    Impact(1, m_Position, m_Position, nullptr);
}

void Projectile::Launch(const Z_Vector& start)
{
    if (!InsideHalfOpenMap(start)) {
        Kill();
        return;
    }
    // Must come before the aiming, which measures from m_Position.
    StartLaunch(start, gGameClock.GetGameTime());
    const int32_t aimed =
        (Row().Homing() != 0 && m_pTarget != nullptr) ? AimAtObject(m_pTarget) : AimAtPoint(m_TargetPoint);
    // The projectile strikes without a launch effect, launch sound or trail.
    if (!aimed) {
        StrikeInPlace();
        return;
    }
    FinishLaunch();
}

void Projectile::LaunchFromGround(float x, float y, float height)
{
    // Tested before the terrain is asked for a height at that place.
    if (!InsideHalfOpenMap(Z_Vector(x, y, 0.0f))) {
        Kill();
        return;
    }
    Launch(Z_Vector(x, y, GroundHeight(x, y) + height));
}

// Skips the aiming, so a zero velocity is accepted here and does not strike in place. A row that
// homes still turns towards its target in Step, if one is set.
void Projectile::LaunchWithVelocity(const Z_Vector& start, const Z_Vector& velocity)
{
    if (!InsideHalfOpenMap(start)) {
        Kill();
        return;
    }
    StartLaunch(start, gGameClock.GetGameTime());
    m_Velocity = velocity;
    FinishLaunch();
}

// One turn of the projectile's life. Movement or ageing comes first, then the map test, the grid,
// the water and spin, and last the visual fields, which are copied from the finished state of this
// turn.
void Projectile::Update(uint32_t gameTime)
{
    // Game time is in milliseconds; dt and the rates in the row are in seconds.
    const float dt = static_cast<float>(gameTime - m_LastUpdate) * 0.001f;
    if (m_State == PROJECTILE_FLYING)
        Fly(gameTime, dt);
    else if (m_State == PROJECTILE_STUCK || m_State == PROJECTILE_LYING)
        AgeRemains(gameTime);
    // Must stand before the map test: an unlaunched projectile still sits at the origin, which
    // InsideOpenMap rejects, and would be killed.
    if (m_State == PROJECTILE_CREATED)
        return;  // not launched: neither moved nor aged
    if (!InsideOpenMap(m_Position))
        Kill();
    // Fly, AgeRemains or the map test may just have ended the projectile, and a finished one is no
    // longer moved in the grid.
    if (m_State != PROJECTILE_FINISHED && gObjectGridTree.IsBuilt())
        gObjectGridTree.MoveObject(this);
    if (m_State == PROJECTILE_LYING) {
        float level;
        const Terrain* t = ProjectileTerrain();
        if (t != nullptr && t->GetWaterLevel(m_Position.x, m_Position.y, &level)) {
            // Remains on water bob once in 1800 ms. The phase is scaled so that 3600 is a full
            // circle: at phase 450 the angle is 900, a quarter circle, and z is the water level -
            // 0.1 + 0.25, its highest point. The lowest is 0.35 below the water level.
            const uint32_t phase = (m_BobPhase - m_BobStart + gameTime) % 1800u;
            m_Position.z = level - 0.1f + 0.25f * Z_SinTenths(static_cast<int32_t>(phase * 3600u / 1800u));
            m_VisualPosition = m_Position;
        }
        // Lying remains lose 180 degrees per second of spin each second, so a rate of 360 stops
        // after 2 seconds; the clamp keeps it from turning backwards.
        m_SpinRate -= dt * 180.0f;
        if (m_SpinRate < 0.0f)
            m_SpinRate = 0.0f;
    }
    if (m_SpinRate != 0.0f && dt != 0.0f) {
        // Adds this turn's rotation to the spin so far: a rate of 90 over 0.1 seconds turns it by
        // 9 degrees.
        Z_Quaternion turn;
        turn.SetAxisAngleDegrees(m_SpinAxis, dt * m_SpinRate);
        m_Spin.Multiply(turn);
    }
    m_VisualSpin = m_Spin;
    m_VisualSpinRate = m_SpinRate;
    const ProjectileRow row = Row();
    const float g = row.Growth();
    if (g > 0.0f) {
        m_Size = row.Size() * Z_PowF(1.0f + g, dt);
        if (m_Size > row.SizeLimit())
            m_Size = row.SizeLimit();
    } else if (g < 0.0f) {
        m_Size = row.Size() * Z_PowF(1.0f + g / 2.0f, dt);
        if (m_Size < row.SizeLimit())
            m_Size = row.SizeLimit();
    }
    m_VisualPosition = m_Position;
    m_VisualOrientation = m_Orientation;
    m_VisualVelocity = m_Velocity;
    m_LastUpdate = m_LastVisualUpdate = gameTime;
}

// The tests run in a fixed order and the first that applies ends the turn: an object in the path,
// then the lifetime, then the ground. A projectile that meets an object and the ground in one step
// therefore strikes the object.
void Projectile::Fly(uint32_t gameTime, float dt)
{
    // A lost target ends the homing but not the flight; the projectile goes on with its last
    // velocity. Targets of other classes are not tested.
    int32_t targetLost = 0;
    if (m_pTarget != nullptr) {
        if (m_pTarget->GetClassId() == OBJECT_CLASS_UNIT)
            targetLost = HasNoCurrentState(static_cast<Unit*>(m_pTarget));
        else if (m_pTarget->GetClassId() == OBJECT_CLASS_BUILDING)
            targetLost = m_pTarget->IsDead() ? 1 : 0;
    }
    const Z_Vector previous = m_Position;
    Step(dt, targetLost);
    if (m_State != PROJECTILE_FLYING)
        return;  // struck in place while homing
    const ProjectileRow row = Row();
    if (row.NoObjectHits() == 0) {
        Z_Vector hit;
        GameObject* object = nullptr;
        // The whole stretch flown this turn is tested, not just its end, so a fast projectile does
        // not pass through what lies between.
        if (TestObjectHit(previous, m_Position, hit, object)) {
            Impact(1, hit, previous, object);
            return;
        }
    }
    const float age = static_cast<float>(gameTime - m_StateTime) * 0.001f;
    // A lifetime of 0 means no limit.
    if (row.Lifetime() != 0.0f && row.Lifetime() < age) {
        Expire();
        return;
    }
    Z_Vector hit;
    if (!TestGroundHit(previous, m_Position, hit)) {
        // A turn without ground contact breaks the run of hits, while m_GroundHits keeps the
        // total.
        m_GroundHitsInARow = 0;
        m_StallCount = 0;
        // A full hit list ends the projectile, because there is no room to note another object.
        if (!InsideHalfOpenMap(m_Position) || m_HitCount >= PROJECTILE_HIT_LIST_SIZE) {
            Kill();
            return;
        }
        if (row.EmissionType() != -1 && row.EmissionRate() > 0.0f)
            EmitProjectiles(row.EmissionType(), m_Position, m_Velocity, row.EmissionAngle(), row.EmissionRate(),
                            row.EmissionSpeedMin(), row.EmissionSpeedMax(), dt, 1, 0);
        // TrailBeamDone sets the flag to 0 when a beam ends, so a new one starts on the next turn
        // of free flight. This also retries a trail that could not start at launch.
        if (row.TrailBeam() != -1 && m_TrailBeam == 0)
            m_TrailBeam = StartTrail(row.TrailBeam(), m_Position, GetHandle());
        // Fades in a straight line: with start 2 and end 4, an age of 3 gives alpha 0.5. The
        // division is reached only when the age lies past the start and not past the end, so the
        // divisor is above zero. An end of 0 means no fading.
        if (row.FadeEnd() > 0.0f) {
            if (age > row.FadeEnd())
                Kill();
            else if (age > row.FadeStart())
                m_Alpha = 1.0f - (age - row.FadeStart()) / (row.FadeEnd() - row.FadeStart());
        }
        return;
    }
    float w, h;
    MapSize(&w, &h);
    // Pulls the hit 0.01 inside the map, because the open map test in Update kills a projectile on
    // the very edge. On a map 256 wide, x = 256.3 becomes 255.99.
    hit.x = hit.x < 0.01f ? 0.01f : (hit.x > w - 0.01f ? w - 0.01f : hit.x);
    hit.y = hit.y < 0.01f ? 0.01f : (hit.y > h - 0.01f ? h - 0.01f : hit.y);
    // Read again because the clamping may have moved x or y.
    hit.z = GroundHeight(hit.x, hit.y);
    m_StickStart = previous;
    m_StickEnd = hit;
    m_pStuckIn = nullptr;
    // Counted before Impact, so the totals it sees include this hit.
    ++m_GroundHitsInARow;
    ++m_GroundHits;
    Impact(0, hit, previous, nullptr);
}

// Moves the projectile by one turn. In modes 3, 4 and 5 a homing projectile is aimed afresh before
// each move; when that fails because no flight time is left, it has arrived and strikes.
void Projectile::Step(float dt, int32_t targetLost)
{
    if (m_AtRest)
        return;
    const ProjectileRow row = Row();
    const int32_t mode = row.FlightMode();
    const bool homing = row.Homing() != 0 && m_pTarget != nullptr && !targetLost;
    if (mode == 3 || mode == 4 || mode == 5) {
        if (homing && !AimAtObject(m_pTarget)) {
            StrikeInPlace();
            return;
        }
    }
    if (mode == 3) {
        // The aim just made already allows for gravity and is made again next turn, so the step is
        // straight. Once the target is lost, the branch below takes over from this velocity and
        // lets it fall.
        if (homing) {
            m_Position += m_Velocity * dt;
        } else {
            const Z_Vector v = m_Velocity;
            const Z_Vector v2(v.x, v.y, v.z + row.GravityFactor() * kGravity * dt);
            // Moving by the mean of the old and new velocity is exact under constant gravity,
            // whatever the turn length. With an upward speed of 9.8, factor 1 and dt 0.5, the new
            // speed is 4.9 and the rise 7.35 * 0.5 = 3.675.
            m_Position += (v + v2) * (0.5f * dt);
            m_Velocity = v2;
        }
    } else if (mode == 4) {
        m_Position += m_Velocity * dt;
    } else if (mode == 5) {
        const Z_Vector old = m_Position;
        m_Position.x += m_Velocity.x * dt;
        m_Position.y += m_Velocity.y * dt;
        m_Position.z = GroundHeight(m_Position.x, m_Position.y) + row.GroundClearance() + row.GroundOffset();
        // The height came from the terrain, so the velocity is taken back from the distance really
        // covered and gains the slope's vertical part. A turn of zero length keeps the old one.
        if (dt != 0.0f)
            m_Velocity = (m_Position - old) / dt;
    }
    FollowWithTrailEffect();
}

void Projectile::FollowWithTrailEffect()
{
    const int32_t kind = Row().TrailEffect();
    if (kind == -1)
        return;
    if (m_pTrailEffect == nullptr) {
        // The effect is given the address of m_pTrailEffect as its owner slot. If none could start
        // the slot stays null, and the next step tries again.
        EffectManager::SpawnEffect(kind, &m_pTrailEffect);
        m_TrailEffectTried = 1;
    }
    if (m_pTrailEffect != nullptr)
        m_pTrailEffect->SetPosition(m_Position);
}

void Projectile::DetachTrailEffect()
{
    if (m_pTrailEffect != nullptr) {
        // Cuts the link from the effect back to this projectile before the kill, so the dying
        // effect no longer refers to a slot that may soon be reused.
        m_pTrailEffect->m_ppOwnerSlot = nullptr;
        m_pTrailEffect->Kill();
        m_pTrailEffect = nullptr;
    }
}

// End by age: the row's expiry effect and sound are used and Impact is not called, so no strike is
// made.
void Projectile::Expire()
{
    const ProjectileRow row = Row();
    SpawnProjectileEffect(row.ExpiryEffect(), m_Position);
    PlayProjectileSound(row.ExpirySound(), m_Position);
    DetachTrailEffect();
    Kill();
}

// Remains past RemainsLifetime are killed whatever their state. Before that, lying ones fade by
// the row's flight fade columns and stuck ones by the remains columns: with lifetime 10 and fade
// start 8, a stuck projectile of age 9 has alpha 0.5.
void Projectile::AgeRemains(uint32_t gameTime)
{
    const ProjectileRow row = Row();
    const float age = static_cast<float>(gameTime - m_StateTime) * 0.001f;
    if (age > row.RemainsLifetime()) {
        Kill();
        return;
    }
    if (m_State == PROJECTILE_LYING) {
        if (row.FadeEnd() > 0.0f) {
            if (age > row.FadeEnd())
                Kill();
            else if (age > row.FadeStart())
                m_Alpha = 1.0f - (age - row.FadeStart()) / (row.FadeEnd() - row.FadeStart());
        }
    } else if (age > row.RemainsFadeStart()) {
        const float span = row.RemainsLifetime() - row.RemainsFadeStart();
        m_Alpha = span > 0.0f ? 1.0f - (age - row.RemainsFadeStart()) / span : 0.0f;
    }
}

// Marks the projectile finished and tells the source unit, if it still exists, where it ended,
// with null for no object struck. Model, grid entry and slot stay until Release.
void Projectile::Kill()
{
    m_State = PROJECTILE_FINISHED;
    if (m_SourceClass == OBJECT_CLASS_UNIT)
        if (Unit* u = GetObjectByHandle(static_cast<uint16_t>(m_SourceHandle), 0))
            u->OnProjectileImpact(m_Position, nullptr);
    DetachTrailEffect();
}

void Projectile::Release()
{
    DetachTrailEffect();
    FreeModel();
    // Leaves the grid while the cell number and position are still those it was entered with; the
    // fields are cleared further down.
    if (m_GridCell >= 0 && gObjectGridTree.IsBuilt())
        gObjectGridTree.DetachObject(this);
    // A slot that is already free is not released a second time.
    if (!IsFree())
        ReleaseInPlace();
    m_Owner = -1;
    m_SourceClass = -1;
    m_SourceHandle = NO_HANDLE;
    m_Size = 0.0f;
    m_Type = 0;
    m_Alpha = 0.0f;
    m_State = PROJECTILE_FINISHED;
    m_StateTime = 0;
    m_SpriteMaterial = 0;
    m_SpriteBound = 0;
    m_SpriteAnimator.SetAnimation(nullptr, nullptr);
    m_pRow = nullptr;
    // Just the flag is cleared. A beam still running ends by itself and finds its projectile, if
    // any, by handle in TrailBeamDone.
    m_TrailBeam = 0;
    m_pTarget = nullptr;
    m_pStuckIn = nullptr;
    m_TargetPoint = m_StickStart = m_StickEnd = m_Velocity = m_Position = Z_Vector();
    m_LastUpdate = 0;
    for (GameObject*& o : m_HitList)
        o = nullptr;
    m_HitCount = 0;
}

// --- Saved record ------------------------------------------------------------------

namespace {

// The record's words after the root fields, in order: type, state, state
// time, alpha, owner, source handle, source class, ground hits in a row,
// stall count, ground hits, target point, stick start and end, last update,
// size, reserved vector, spin axis, spin, spin rate, at rest, mark placed,
// bob phase and start, then the damage package (version 101 only).
template <class Io>
int32_t ProjectileRecord(Projectile& p, Io io, int32_t version)
{
    auto v3 = [&](Z_Vector& v) { return io(&v.x) && io(&v.y) && io(&v.z); };
    int32_t ok = io(&p.m_Type) && io(&p.m_State) && io(&p.m_StateTime) && io(&p.m_Alpha) && io(&p.m_Owner) &&
                 io(&p.m_SourceHandle) && io(&p.m_SourceClass) && io(&p.m_GroundHitsInARow) && io(&p.m_StallCount) &&
                 io(&p.m_GroundHits) && v3(p.m_TargetPoint) && v3(p.m_StickStart) && v3(p.m_StickEnd) &&
                 io(&p.m_LastUpdate) && io(&p.m_Size) && v3(p.m_Reserved) && v3(p.m_SpinAxis) && io(&p.m_Spin.w) &&
                 io(&p.m_Spin.x) && io(&p.m_Spin.y) && io(&p.m_Spin.z) && io(&p.m_SpinRate) && io(&p.m_AtRest) &&
                 io(&p.m_MarkPlaced) && io(&p.m_BobPhase) && io(&p.m_BobStart);
    // Version 100 ends before the damage, so reading such a record leaves m_Damage as it was.
    if (ok && version >= 101) {
        DamagePackage& d = p.m_Damage;
        ok = io(&d.m_Health) && io(&d.m_Stamina) && io(&d.m_Weapon) && io(&d.m_DamageType) && io(&d.m_AreaRadius) &&
             io(&d.m_HitsAllies) && io(&d.m_FullStrength) && io(&d.m_OverTime) && io(&d.m_HealthDrain) &&
             io(&d.m_StaminaDrain) && io(&d.m_OverTimeSeconds) && io(&d.m_Fire);
    }
    return ok ? 1 : 0;
}

}  // namespace

// The version goes first, then the root fields, then the record; Load reads them in the same
// order.
int32_t Projectile::Save(Z_File& file)
{
    int32_t version = PROJECTILE_SAVE_VERSION;
    if (!file.Write(&version, 4, 1) || !GameObject::Save(file))
        return 0;
    return ProjectileRecord(
        *this, [&file](auto* word) { return file.Write(word, 4, 1); }, version);
}

// A return of 0 can leave some fields already overwritten, so the caller must not go on using the
// projectile as it is.
int32_t Projectile::Load(Z_File& file)
{
    int32_t version = 0;
    if (!file.Read(&version, 4, 1))
        return 0;
    if (version != 100 && version != 101)
        Z_FATAL("Projectile load failed: bad version number");
    if (!GameObject::Load(file))
        return 0;
    if (!ProjectileRecord(
            *this, [&file](auto* word) { return file.Read(word, 4, 1); }, version))
        return 0;
    // The type comes from the file and is checked before it is used to fetch a row.
    if (m_Type < 0 || m_Type >= PROJECTILE_TYPE_COUNT || gDatLoader.FindRow(DAT_Projectiles, m_Type) == nullptr)
        return 0;
    // The row is a pointer and is not saved; it is found again from the type.
    m_pRow = gDatLoader.GetProjectiles(m_Type);
    return 1;
}

// --- Saved games ---------------------------------------------------------------------------

void Projectile::GetSavedWords(std::vector<uint32_t>& out)
{
    out.clear();
    ProjectileRecord(
        *this,
        [&out](auto* word) {
            uint32_t v;
            std::memcpy(&v, word, 4);
            out.push_back(v);
            return true;
        },
        PROJECTILE_SAVE_VERSION);
}

// Runs the record over a throwaway projectile and counts the calls, so the count follows any
// change to the field list: 36 words for version 100 and 12 more, 48, for version 101.
uint32_t Projectile::GetSavedWordCount(int32_t version)
{
    uint32_t n = 0;
    Projectile counter;
    ProjectileRecord(
        counter,
        [&n](auto*) {
            ++n;
            return true;
        },
        version);
    return n;
}

int32_t Projectile::SetSavedWords(const uint32_t* words, uint32_t count, int32_t version)
{
    // Checked before any field is written: a wrong count changes nothing, and a right one keeps
    // the index inside the array.
    if (count != GetSavedWordCount(version))
        return 0;
    uint32_t i = 0;
    return ProjectileRecord(
        *this,
        [&](auto* word) {
            std::memcpy(word, &words[i++], 4);
            return true;
        },
        version);
}

// Sets up a slot for saved data without Init's random draws, damage or notice to the source unit,
// which belong to a new shot. The saved words are to be put in after this call, because it resets
// the fields.
void Projectile::RestoreSlot(int32_t type, int32_t owner, uint16_t source, int32_t sourceClass)
{
    ResetFields();
    m_Owner = owner;
    m_SourceHandle = source;
    m_SourceClass = sourceClass;
    m_Type = type;
    m_pRow = gDatLoader.GetProjectiles(type);
    Activate();
}

// Second half of the restore, to be called once the position is in place, as RestoreSlot leaves it
// at the origin and the grid files the object by place. A model that fails to load does not stop
// the restore; the projectile then has none.
void Projectile::FinishRestore()
{
    const ProjectileRow row = Row();
    if (row.ModelKind() == 2 && row.ModelId() != -1)
        LoadModel(row.ModelId());
    if (gObjectGridTree.IsBuilt())
        gObjectGridTree.AddObject(this);
}
