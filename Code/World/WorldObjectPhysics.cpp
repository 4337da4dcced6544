// Boulders (rolling, colliding, shattering) and forest alerts: the parts of
// the world objects' turn step that act on their neighbours.
#include <cmath>

#include "Data/DatLoader.h"
#include "World/EffectManager.h"
#include "World/WorldModel.h"
#include "Game/GameFeedback.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "World/Level.h"
#include "World/ObjectManager.h"
#include "World/ProximityIndex.h"
#include "World/StaticObject.h"
#include "World/StaticObjectIndex.h"
#include "World/Terrain.h"
#include "World/WorldObject.h"
#include "World/WorldOccupants.h"
#include "z_standard/Z_Constants.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_MathFunc.h"
#include "z_standard/Z_Random.h"
#include "z_standard/Z_Timer.h"

extern Z_Timer gRealTimer;

namespace {

constexpr float kGravity = 9.8f;
constexpr int32_t kTrailEffect = 68;
constexpr int32_t kSplashEffect = 67;
constexpr int32_t kImpactEffect = 66;
constexpr int32_t kSoundImpact = 51;
constexpr int32_t kSoundSplash = 52;
constexpr int32_t kSoundRoll = 54;
constexpr int32_t kSoundCrush = 55;
constexpr int32_t kNeutralPlayer = 9;
// Further hits in one query are dropped by Collect and CollectStatic, so an object can act on at
// most 64 neighbours per query.
constexpr uint32_t kMaxHits = 64;
constexpr float kTwoPi = 6.28318530717958647692f;

// The unit vector of v; zero stays zero.
Z_Vector Normalised(const Z_Vector& v)
{
    // Leaving zero alone avoids a division by zero. Dot products with the result are then 0, which
    // the tests below treat as neither ahead nor opposed.
    Z_Vector u = v;
    const float l = u.Length();
    if (l > 0.0f)
        u *= 1.0f / l;
    return u;
}

// d reflected about the normal: d - 2 (d . a) a with d normalised, then
// normalised again.
Z_Vector Reflect(const Z_Vector& d, const Z_Vector& a)
{
    // The normal has to be a unit vector for this to hold. With d = (1, 0, 0) and a = (-1, 0, 0)
    // the dot product is -1 and the result is (-1, 0, 0), straight back.
    const Z_Vector n = Normalised(d);
    return Normalised(n - a * (2.0f * n.Dot(a)));
}

// The angle is measured from the y axis in the ground plane, negative toward positive x: (1, 0)
// gives minus a quarter turn and (-1, 0) plus a quarter turn. The clamp keeps rounding from
// pushing the value outside the range of the arc cosine.
float Heading(const Z_Vector& v)
{
    Z_Vector h(v.x, v.y, 0.0f);
    h = Normalised(h);
    float c = h.y < -1.0f ? -1.0f : h.y > 1.0f ? 1.0f : h.y;
    const float a = Z_AcosF(c);
    return h.x >= 0.0f ? -a : a;
}

// The sound isn't kept in m_Sound, so it plays beside the rolling sound and StopSound doesn't end
// it.
void PlayAt(int32_t event, const Z_Vector& p)
{
    const float at[3] = {p.x, p.y, p.z};
    Feedback().PlaySoundEventAt(event, at, 0.0f, 1, -1.0f, 20.0f, 40.0f);
}

void SpawnAt(int32_t kind, const Z_Vector& p)
{
    if (Effect* e = EffectManager::SpawnEffect(kind, nullptr))
        e->SetPosition(p);
}

// Whether the sphere touches the box (centre, half-extents, rotation).
bool SphereTouchesBox(const Z_Vector& centre, float radius, const Z_OrientedBox& box)
{
    // The offset is turned into the box's own frame by the inverse rotation, so that the test
    // below can work axis by axis.
    Z_Vector d = centre - box.m_Centre;
    Z_Quaternion inverse = box.m_Rotation;
    inverse.Conjugate();
    inverse.Rotate(d);
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float e = box.m_HalfExtents[axis];
        // How far the centre lies beyond the face on this axis, 0 when it is between the faces.
        // With a half-extent of 2, an offset of 3 gives 1. A centre inside the box sums to 0 and
        // so always touches.
        const float v = d[axis] < -e ? d[axis] + e : d[axis] > e ? d[axis] - e : 0.0f;
        sum += v * v;
    }
    return sum <= radius * radius;
}

// Ids are gathered here first and acted on after the query has returned, so neighbours aren't
// moved or removed while the index is being walked.
struct Hits {
    uint32_t ids[kMaxHits];
    uint32_t count;
};

int32_t Collect(uint32_t id, void* user)
{
    Hits* h = static_cast<Hits*>(user);
    // The callback returns 1 even when the list is full; the extra ids are just not stored.
    if (h->count < kMaxHits)
        h->ids[h->count++] = id;
    return 1;
}

}  // namespace

float WorldObject::GetHeading() const
{
    return Heading(m_BodyVelocity);
}

void WorldObject::KillTrail()
{
    if (m_pTrail != nullptr) {
        m_pTrail->Kill();
        // Push gave the effect the address of m_pTrail. Clearing that link along with the pointer
        // leaves neither side referring to the other.
        m_pTrail->m_ppOwnerSlot = nullptr;
        m_pTrail = nullptr;
    }
}

// Adds to the present velocity instead of replacing it, so pushes build up. Clearing m_AtRest is
// what makes StepPhysics and Collide act on the boulder from the next turn.
void WorldObject::Push(const Z_Vector& impulse)
{
    if (!IsKind41Group() || m_Removed || !m_Pushable)
        return;
    const Terrain* t = gLevel.GetTerrain();
    // One trail at a time, and none while the boulder stands in water. It starts out facing
    // against the push.
    if (m_pTrail == nullptr && (t == nullptr || !t->IsWaterAt(m_Position.x, m_Position.y, false))) {
        if (Effect* e = EffectManager::SpawnEffect(kTrailEffect, &m_pTrail)) {
            const Z_Vector back = -impulse;
            e->SetPosition(m_Position);
            e->SetHeading(Heading(back), Normalised(back));
            if (m_Kind == WORLD_KIND_BOULDER_SMALL)
                e->SetParticleSizeFactor(0.5f);
        }
    }
    m_AtRest = 0;
    m_BodyVelocity += impulse;
    // The drawn copy starts from the m_Pred fields, so they have to follow each change of velocity
    // made outside StepPhysics.
    m_PredVelocity = m_BodyVelocity;
}

namespace {

// The slope's pull on a body on the ground over dt.
Z_Vector SlopeForce(const Z_Vector& n, float dt)
{
    // Flat ground gives zero, and the pull grows with the slope. For a normal of (0.6, 0, 0.8) and
    // dt of 0.1 the vector is (0.6, 0, -0.2) times 0.196; its z is negative, so it is multiplied
    // by 22.5 to about (2.65, 0, -0.88). With a unit normal, any slope takes that factor.
    const float nz = n.z > 0.0f ? n.z : 0.0f;
    Z_Vector s = Z_Vector(n.x, n.y, n.z - 1.0f) * ((1.0f - nz) * kGravity * dt);
    if (s.z < 0.0f)
        s *= 22.5f;
    return s;
}

// Where a body on the ground gets from position toward p (ground height g):
// along the ground, no farther than 0.75 of its speed.
Z_Vector GroundMove(const Z_Vector& position, const Z_Vector& p, float g, const Z_Vector& velocity)
{
    // The target lies 0.01 above the ground. The move is compared with the speed itself, not with
    // speed times dt, so it is mainly cut when the ground rises or falls sharply: at a speed of 4,
    // a move of 5 is cut to 3. At zero speed the body stays put.
    Z_Vector q = Z_Vector(p.x, p.y, g + 0.01f) - position;
    const float speed = velocity.Length();
    if (q.Length() > speed) {
        q = Normalised(q) * (0.75f * speed);
    }
    return position + q;
}

// The roll of a ball of the radius moved from position to p.
void Roll(const Z_Vector& position, const Z_Vector& p, float radius, Z_Vector& spinAxis, float& spinRate)
{
    // The axis is level and at right angles to the move, and the rate is the angle turned in this
    // one move, not per second. A move of 0.5 along x with a radius of 2 gives the axis (0, 1, 0)
    // and 0.25 radians. Without a move the axis and rate keep their values.
    const Z_Vector m = p - position;
    const float ml = m.Length();
    if (ml > 0.0f) {
        spinAxis.Cross(Z_Vector(0.0f, 0.0f, 1.0f), m);
        spinAxis *= 1.0f / ml;
        spinRate = radius > 0.0f ? ml / radius : 0.0f;
    }
}

}  // namespace

// Moves the boulder one turn, either through the air or along the ground. It works on local
// copies, writes velocity and spin back first, and then settles the position through
// SetGroundPosition, or shatters the boulder when it has left the map. Collide follows it in
// Update.
void WorldObject::StepPhysics(uint32_t now)
{
    // 1.
    if (m_AtRest || m_Removed)
        return;
    const Terrain* t = gLevel.GetTerrain();
    if (t == nullptr)
        return;
    // The signed difference makes a time before the last update negative, and the test below then
    // skips the step instead of making a huge one.
    const float dt = static_cast<float>(static_cast<int32_t>(now - m_LastUpdateTime)) / 1000.0f;
    if (!(dt > 0.0f))
        return;
    const Z_Vector position = m_Position;
    Z_Vector velocity = m_BodyVelocity;
    Z_Vector spinAxis = m_SpinAxis;
    float spinRate = m_SpinRate;
    // 2.
    Z_Vector p = position + velocity * dt;
    Z_Vector n(0.0f, 0.0f, 1.0f);
    const float g = t->GetHeightAndNormal(p.x, p.y, &n);
    // The ball counts as airborne when its position is at least a third of its radius above the
    // ground. With a radius of 3 and ground at 10 that starts at 10.99, so small bumps don't lift
    // it off.
    const bool inAir = g <= p.z - 0.33f * m_Radius;
    bool stop = false;

    // Works on the current p and velocity by reference. On the ground it therefore runs after p
    // has been cut by GroundMove, so that the depth is taken where the boulder really ends up.
    auto waterTest = [&]() {
        float level = 0.0f;
        if (!t->GetWaterLevel(p.x, p.y, &level))
            return;
        const float depth = level - p.z;
        if (depth < 0.5f * m_Radius) {
            m_InWater = 0;
            return;
        }
        // The flag makes the splash happen once, on entering. It is cleared when the water is
        // shallower than half the radius, so leaving and entering again splashes anew.
        if (!m_InWater) {
            SpawnAt(kSplashEffect, m_Position);
            PlayAt(kSoundSplash, p);
        }
        // Drag in water: with a dt of 0.05 the velocity drops to 0.7 of itself each turn.
        velocity *= 1.0f - 6.0f * dt;
        m_InWater = 1;
    };

    if (inAir) {
        // 3.
        waterTest();
        // Gravity is applied after the move, so it shows in the position from the next turn on.
        velocity.z -= kGravity * dt;
    } else {
        // 4. Running into a steep face: bounce back without moving.
        if (n.Dot(Normalised(velocity)) <= -0.85f) {
            // Reached when the velocity points within about 32 degrees of straight into the slope.
            // The vectors are flattened, and the x axis stands in when nothing level is left, as a
            // zero vector has no direction to reflect. Reflect returns a unit vector, so the
            // boulder leaves at a speed of 0.5 however fast it came.
            Z_Vector a(n.x, n.y, 0.0f);
            a = a.LengthSquared() > 0.0f ? Normalised(a) : Z_Vector(1.0f, 0.0f, 0.0f);
            Z_Vector d(velocity.x, velocity.y, 0.0f);
            d = d.LengthSquared() > 0.0f ? Normalised(d) : Z_Vector(1.0f, 0.0f, 0.0f);
            m_BodyVelocity = Reflect(d, a) * 0.5f;
            m_PredVelocity = m_BodyVelocity;
            return;
        }
        // Kept from before the slope force, so the turning test can see whether that force threw
        // the velocity back by more than 90 degrees. Each reversal adds 5 to m_Stuck and each
        // other ground step takes 1 off. A second reversal after four steps makes 1 + 5 = 6 and
        // stops the boulder; after five steps it makes 5 and doesn't. This ends rocking in a
        // hollow.
        const Z_Vector start = velocity;
        // 5. and 6. Slope force and the move along the ground.
        const Z_Vector s = SlopeForce(n, dt);
        // Uses the velocity from before the slope force, which acts on the next move.
        p = GroundMove(position, p, g, velocity);
        velocity += s;
        // 7. Turning.
        if (Normalised(velocity).Dot(Normalised(start)) >= 0.0f)
            m_Stuck = m_Stuck > 0 ? m_Stuck - 1 : 0;
        else
            m_Stuck += 5;
        // 8. Water.
        waterTest();
        // Friction.
        velocity *= 1.0f - 1.5f * dt * (n.z > 0.0f ? n.z : 0.0f);
        // Rolling.
        Roll(position, p, m_Radius, spinAxis, spinRate);
        // Stopping.
        if (velocity.Length() < 0.1f || m_Stuck > 5)
            stop = true;
    }

    if (stop) {
        KillTrail();
        // From here the boulder costs nothing per turn and stays until Push or CollideBoulders
        // clears the flag again.
        m_AtRest = 1;
        velocity.Set(0.0f, 0.0f, 0.0f);
        m_Stuck = 0;
    }
    // Has to come before the trail and sound code, since GetHeading and the code after it read the
    // fields and not the local copies.
    m_BodyVelocity = velocity;
    m_SpinAxis = spinAxis;
    m_SpinRate = spinRate;
    // 9.
    if (m_pTrail != nullptr) {
        if (t->IsWaterAt(p.x, p.y, false)) {
            m_pTrail->Kill();
        } else {
            m_pTrail->SetHeading(GetHeading(), Normalised(m_BodyVelocity));
            m_pTrail->SetPosition(p);
        }
    }
    const float w = static_cast<float>(t->GetWorldWidth()), h = static_cast<float>(t->GetWorldHeight());
    // Strictly inside the map. Here a boulder of any of the three kinds shatters on reaching the
    // edge, while SetGroundPosition does that just for kind 42.
    if (p.x > 0.0f && p.x < w && p.y > 0.0f && p.y < h) {
        // SetGroundPosition adds the ground height again, so it is taken off here. A p.z of 12.5
        // over ground at 12 is passed as 0.5 and comes out as 12.5.
        SetGroundPosition(Z_Vector(p.x, p.y, p.z - t->GetHeight(p.x, p.y)));
        if (m_Removed)
            return;
        if (m_SpinAxis.LengthSquared() > 0.0f) {
            // The turn's roll is put in front of the spin built up so far. The rate serves
            // directly as the angle, as Roll gives it per step.
            Z_Quaternion r(m_SpinAxis, m_SpinRate);
            r.Multiply(m_Spin);
            m_Spin = r;
        }
        // The end of this turn becomes the starting point that StartPrediction hands to drawing.
        m_PredPosition = m_Position;
        m_PredSpin = m_Spin;
        m_PredVelocity = m_BodyVelocity;
        m_PredSpinAxis = m_SpinAxis;
        m_PredSpinRate = m_SpinRate;
        if (m_AtRest)
            StopSound(0.0f);
        else
            PlaySound(kSoundRoll, 0.0f);
        // m_Velocity is the copy that goes into the sync record and the previous state; the
        // physics itself runs on m_BodyVelocity.
        m_Velocity = m_BodyVelocity;
        m_LastPhysicsTime = now;
    } else {
        Explode(m_BodyVelocity.Length());
    }
}

void WorldObject::StartPrediction(BoulderPrediction& copy) const
{
    copy.position = m_PredPosition;
    copy.velocity = m_PredVelocity;
    copy.spinAxis = m_PredSpinAxis;
    copy.spinRate = m_PredSpinRate;
    copy.spin = m_PredSpin;
    // The copy starts at the time of the last physics step, so the first PredictPhysics call
    // covers the whole gap from there to now.
    copy.time = m_LastPhysicsTime;
    copy.turn = m_LastUpdateTime;
    copy.taken = 1;
}

// The turn's step without its water, turning, bouncing and stopping rules,
// on the copy alone.
void WorldObject::PredictPhysics(uint32_t now, BoulderPrediction& copy) const
{
    if (m_AtRest || m_Removed)
        return;
    const Terrain* t = gLevel.GetTerrain();
    if (t == nullptr)
        return;
    // Measured from the copy's own time, which is moved to now at the end. Repeated calls
    // therefore each add just the time since the last frame.
    const float dt = static_cast<float>(static_cast<int32_t>(now - copy.time)) / 1000.0f;
    if (!(dt > 0.0f))
        return;
    Z_Vector p = copy.position + copy.velocity * dt;
    Z_Vector n(0.0f, 0.0f, 1.0f);
    const float g = t->GetHeightAndNormal(p.x, p.y, &n);
    if (g <= p.z - 0.33f * m_Radius) {
        copy.velocity.z -= kGravity * dt;
    } else {
        const Z_Vector s = SlopeForce(n, dt);
        // Shares SlopeForce, GroundMove and Roll with StepPhysics. A change to those keeps both in
        // step, but a change to the friction or gravity lines has to be made in both methods, or
        // the drawn boulder will drift from the real one.
        p = GroundMove(copy.position, p, g, copy.velocity);
        copy.velocity += s;
        copy.velocity *= 1.0f - 1.5f * dt * (n.z > 0.0f ? n.z : 0.0f);
        Roll(copy.position, p, m_Radius, copy.spinAxis, copy.spinRate);
    }
    copy.position = p;
    if (copy.spinAxis.LengthSquared() > 0.0f) {
        Z_Quaternion r(copy.spinAxis, copy.spinRate);
        r.Multiply(copy.spin);
        copy.spin = r;
    }
    copy.time = now;
}

void WorldObject::AfterSolidHit(float speed, int32_t otherStands)
{
    // Costs two units per unit of speed: a hit at speed 10 takes 20 units off the boulder.
    SubtractAmount(Z_ToFixedFloat(speed * 2.0f));
    if (m_Amount > 0) {
        // Against something still standing the boulder bounces back at a quarter of its speed;
        // through something that broke it rolls on at half. At speed 8 that is 2 backward or 4
        // forward.
        m_BodyVelocity *= otherStands ? -0.25f : 0.5f;
        m_PredVelocity = m_BodyVelocity;
        const Z_Vector dir = Normalised(Z_Vector(m_BodyVelocity.x, m_BodyVelocity.y, 0.0f));
        const Terrain* t = gLevel.GetTerrain();
        const float ground = t != nullptr ? t->GetHeight(m_Position.x, m_Position.y) : 0.0f;
        // Shifts the boulder one unit along its new level direction, away from an obstacle that
        // stands, so it is less likely to strike the same one again next turn. The ground under
        // the old place is subtracted to keep the height above ground.
        SetGroundPosition(Z_Vector(m_Position.x + dir.x, m_Position.y + dir.y, m_Position.z - ground));
        PlayAt(kSoundImpact, m_Position);
    } else {
        PlayAt(kSoundImpact, m_Position);
        Explode(speed);
    }
}

// Tests units, then buildings, other boulders and static objects. A hit can shatter the boulder,
// so each stage begins only while it still exists. The centre and speed are taken once at the
// start and used for all stages, even after a hit has changed the velocity.
void WorldObject::Collide()
{
    if (m_AtRest || m_Removed)
        return;
    Z_OrientedBox bounds;
    bounds.Clear();
    bounds.m_Centre = m_Position;
    bounds.m_HalfExtents = m_BoxHalfExtents;
    GetBoundingBox(bounds);
    Z_OrientedBox first;
    first.Clear();
    // Falls back to the boulder's position when the model has no collision box, since
    // GetCollisionBox then leaves the box as it is.
    first.m_Centre = m_Position;
    GetCollisionBox(first, 0);
    const Z_Vector centre = first.m_Centre;
    Z_Vector v = m_BodyVelocity;
    m_Orientation.Rotate(v);
    const float speed = m_BodyVelocity.Length();
    const ProximityRect rect{bounds.m_Centre.x - bounds.m_HalfExtents.x, bounds.m_Centre.y - bounds.m_HalfExtents.y,
                             bounds.m_Centre.x + bounds.m_HalfExtents.x, bounds.m_Centre.y + bounds.m_HalfExtents.y};
    Hits hits;

    // Units ahead are crushed or hurt.
    hits.count = 0;
    if (gUnitProximity.IsInitialised())
        gUnitProximity.QueryRect(&Collect, &hits, rect);
    const Z_Vector ahead = Normalised(v);
    for (uint32_t i = 0; i < hits.count && !m_Removed; ++i) {
        SightedObject* u = Occupants().GetUnit(hits.ids[i]);
        if (u == nullptr || u->IsFree() || u->IsDead())
            continue;
        // Units beside or behind the direction of travel are spared. Without a velocity the
        // product is 0 and nobody is hit.
        if (Normalised(u->m_Position - m_Position).Dot(ahead) <= 0.0f)
            continue;
        Z_OrientedBox ub;
        ub.Clear();
        ub.m_Centre = u->m_Position;
        ub.m_HalfExtents = u->m_BoxHalfExtents;
        if (!SphereTouchesBox(centre, m_Radius, ub))
            continue;
        const float d = (u->m_Position - m_Position).Length();
        // A unit whose position is closer than 0.8 of the radius is killed outright, whatever its
        // strength. With a radius of 5 that is anything nearer than 4.
        if (0.8f * m_Radius > d) {
            Occupants().KillUnit(u);
            PlayAt(kSoundCrush, u->m_Position);
            continue;
        }
        // How deep the unit is inside the ball, limited to 0 to 1. At speed 3, radius 5 and
        // distance 4.5 the overlap is 0.5 and the hit 150 + 25 + 5 = 180 units.
        float over = m_Radius - d;
        over = over < 0.0f ? 0.0f : over > 1.0f ? 1.0f : over;
        Occupants().HitUnit(u, Z_ToFixedFloat(speed * 50.0f + over * 50.0f + 5.0f), m_Position, ahead);
        if (u->IsDead()) {
            PlayAt(kSoundCrush, u->m_Position);
            if (m_pModel != nullptr) {
                uint32_t best = 0;
                // A negative distance means that no bone has been found yet, so the first one with
                // a position is always taken.
                float bestD = -1.0f;
                // Stops at 32 bones because m_SplatMarks has one bit for each.
                for (uint32_t b = 0; b < WorldModel::GetBoneCount(m_pModel) && b < 32; ++b) {
                    Z_Vector at;
                    if (!WorldModel::GetBonePosition(m_pModel, b, at))
                        continue;
                    // Bone positions are in the model's frame, so they are turned and moved with
                    // the boulder before they are compared with the unit's place.
                    m_Orientation.Rotate(at);
                    const float dd = (at + m_Position - u->m_Position).LengthSquared();
                    if (bestD < 0.0f || dd < bestD) {
                        bestD = dd;
                        best = b;
                    }
                }
                if (bestD >= 0.0f)
                    m_SplatMarks |= 1u << best;
            }
        }
    }
    if (m_Removed)
        return;

    // Buildings: the first box touched.
    hits.count = 0;
    if (gBuildingProximity.IsInitialised())
        gBuildingProximity.QueryRect(&Collect, &hits, rect);
    for (uint32_t i = 0; i < hits.count && !m_Removed; ++i) {
        SightedObject* b = Occupants().GetBuilding(hits.ids[i]);
        if (b == nullptr || b->IsDead())
            continue;
        Z_OrientedBox box;
        box.Clear();
        box.m_Centre = b->m_Position;
        box.m_HalfExtents = b->m_BoxHalfExtents;
        if (!SphereTouchesBox(centre, m_Radius, box))
            continue;
        // The damage is passed as a plain whole number, 100 at speed 4, unlike the 16.16 value
        // given to HitUnit.
        Occupants().DamageBuilding(b, static_cast<int32_t>(speed * 25.0f));
        // Shown on the side facing the direction of travel. It has to come before AfterSolidHit,
        // which changes both the velocity and the position.
        SpawnAt(kImpactEffect, m_Position + Normalised(m_BodyVelocity) * m_Radius);
        // Asked after the damage, so a building that has just fallen lets the boulder roll on.
        AfterSolidHit(speed, b->IsDead() ? 0 : 1);
    }
    if (m_Removed)
        return;

    // Other boulders.
    CollideBoulders(centre, v);
    if (m_Removed)
        return;

    // Static objects.
    CollideStatics(centre, v, speed);
}

void WorldObject::CollideBoulders(const Z_Vector& centre, const Z_Vector& v)
{
    Z_OrientedBox bounds;
    bounds.Clear();
    bounds.m_Centre = m_Position;
    bounds.m_HalfExtents = m_BoxHalfExtents;
    // Built again from the current position, because a building hit may have moved the boulder
    // since Collide made its own rectangle.
    const ProximityRect rect{bounds.m_Centre.x - bounds.m_HalfExtents.x, bounds.m_Centre.y - bounds.m_HalfExtents.y,
                             bounds.m_Centre.x + bounds.m_HalfExtents.x, bounds.m_Centre.y + bounds.m_HalfExtents.y};
    Hits hits;
    hits.count = 0;
    if (gWorldObjectProximity.IsInitialised())
        gWorldObjectProximity.QueryRect(&Collect, &hits, rect);
    for (uint32_t i = 0; i < hits.count && !m_Removed; ++i) {
        WorldObject* o = ObjectManager::GetObject(hits.ids[i]);
        // Boulders at rest are not skipped: a rolling one can strike them and set them moving.
        if (o == nullptr || o == this || o->m_Removed || !o->IsKind41Group())
            continue;
        Z_OrientedBox other;
        other.Clear();
        other.m_Centre = o->m_Position;
        o->GetCollisionBox(other, 0);
        const Z_Vector between = other.m_Centre - centre;
        const float dist = between.Length();
        // Coinciding centres are left out because they give no direction to push along.
        if (dist > m_Radius + o->m_Radius || !(dist > 0.0f))
            continue;
        const Z_Vector n = between * (1.0f / dist);
        Z_Vector ov = o->m_BodyVelocity;
        o->m_Orientation.Rotate(ov);
        const float a = v.Dot(n);
        const float b = ov.Dot(-n);
        // This boulder is moving away from the other along the line between them, so there is
        // nothing to exchange.
        if (a < 0.0f)
            continue;
        const float mine = m_BodyVelocity.Dot(n), theirs = o->m_BodyVelocity.Dot(n);
        // The two swap the parts of their velocities along the line between them, as equal masses
        // do. With 6 against 0, this one keeps 0 and the other leaves with 6; motion across the
        // line is unchanged.
        m_BodyVelocity += n * (theirs - mine);
        o->m_BodyVelocity += n * (mine - theirs);
        m_PredVelocity = m_BodyVelocity;
        o->m_PredVelocity = o->m_BodyVelocity;
        o->m_AtRest = 0;
        // The loss follows the closing speed and is the same for both: 3 from this side and 1 from
        // the other cost 200 units each.
        const int32_t loss = Z_ToFixedFloat((a + b) * 50.0f);
        SubtractAmount(loss);
        o->SubtractAmount(loss);
        // The other boulder goes first. If this one shatters as well, the loop ends through its
        // m_Removed test.
        if (o->m_Amount <= 0)
            o->Explode(o->m_BodyVelocity.Length());
        if (m_Amount <= 0)
            Explode(m_BodyVelocity.Length());
    }
}

namespace {
struct StaticHits {
    uint32_t ids[kMaxHits];
    uint32_t count;
};
int32_t CollectStatic(uint32_t index, void* user)
{
    StaticHits* h = static_cast<StaticHits*>(user);
    if (h->count < kMaxHits)
        h->ids[h->count++] = index;
    return 1;
}
}  // namespace

void WorldObject::CollideStatics(const Z_Vector& centre, const Z_Vector&, float speed)
{
    if (!gStaticObjectIndex.IsBuilt())
        return;
    StaticHits hits;
    hits.count = 0;
    gStaticObjectIndex.QueryRect(&CollectStatic, &hits, m_Position.x - m_BoxHalfExtents.x,
                                 m_Position.y - m_BoxHalfExtents.y, m_Position.x + m_BoxHalfExtents.x,
                                 m_Position.y + m_BoxHalfExtents.y);
    for (uint32_t i = 0; i < hits.count && !m_Removed; ++i) {
        StaticObject* s = GetPooledStaticObject(hits.ids[i]);
        if (s == nullptr || s->GetKind() < 0 || s->IsDead() || s->IsMarker())
            continue;
        const Z_OrientedBox& box = s->GetObstacleBox();
        // A box without width marks an object that doesn't block, so the boulder passes through
        // it.
        if (!(box.m_HalfExtents.x > 0.0f) || !SphereTouchesBox(centre, m_Radius, box))
            continue;
        // A negative change in 16.16: speed 5 takes 100 points.
        s->ChangeHitPoints(-Z_ToFixedFloat(speed * 20.0f));
        SpawnAt(kImpactEffect, m_Position + Normalised(m_BodyVelocity) * m_Radius);
        // Asked after the loss of points, so a tree or other object that has just been destroyed
        // slows the boulder instead of throwing it back.
        AfterSolidHit(speed, s->IsDestroyed() ? 0 : 1);
    }
}

// Throws six projectiles, kinds 8 to 13, as fragments and then removes the boulder. The test at
// the top makes a repeated call harmless, which matters because damage and collision can both lead
// here.
void WorldObject::Explode(float speed)
{
    if (m_Removed)
        return;
    KillTrail();
    Z_Vector o(m_BodyVelocity.x, m_BodyVelocity.y, 0.0f);
    // Aims the fragments around a point 4 units ahead in the direction of travel. A boulder at
    // rest scatters them around itself.
    o = Normalised(o) * 4.0f;
    const float height = m_Position.z + 2.0f * m_Radius;
    for (int32_t kind = 8; kind <= 13; ++kind) {
        GameObject* p = Occupants().CreateProjectile(kind, kNeutralPlayer, GetHandle(), OBJECT_CLASS_WORLD_OBJECT);
        if (p == nullptr)
            return;
        // Faster boulders scatter wider: at speed 6 the distance is between 0.5 and 8. Length and
        // angle are drawn in this order from the shared stream, so adding or swapping draws
        // changes every later result from it.
        const float length = gObjectRand.NextFloat(0.5f, speed + 2.0f);
        const float angle = gObjectRand.NextFloat(0.0f, kTwoPi);
        const Z_Vector spread(length * Z_CosF(angle), length * Z_SinF(angle), 0.0f);
        const Z_Vector start(m_Position.x, m_Position.y, height);
        Z_Vector target = m_Position + o + spread;
        target.z = height;
        Occupants().LaunchProjectileAt(p, start, target);
    }
    PlayAt(kSoundImpact, m_Position);
    SpawnAt(kImpactEffect, m_Position);
    // Comes last, because the fragments, sound and effect above still need the handle and the
    // position.
    Shutdown();
}

// --- Forest alerts --------------------------------------------------------------

namespace {

// The process's own stream for ambient intervals: never part of the game
// state.
Z_Random& LocalRand()
{
    // Seeded once, on first use, from real time, so its values differ from run to run and mustn't
    // decide anything in the game itself.
    static Z_Random r = [] {
        Z_Random z;
        z.Seed(static_cast<uint32_t>(gRealTimer.GetTime()));
        return z;
    }();
    return r;
}

struct NearestTree {
    const SightedObject* unit;
    StaticObject* best;
    float bestD;
};

// Keeps the nearest static object that has the remains flag, by squared distance. On a tie the
// first one found stays.
int32_t TreeCallback(uint32_t index, void* user)
{
    NearestTree* n = static_cast<NearestTree*>(user);
    StaticObject* s = GetPooledStaticObject(index);
    if (s == nullptr || s->GetKind() < 0 || !s->HasRemainsFlag())
        return 1;
    const float d = (s->m_Position - n->unit->m_Position).LengthSquared();
    if (n->best == nullptr || d < n->bestD) {
        n->best = s;
        n->bestD = d;
    }
    return 1;
}

}  // namespace

void WorldObject::ForestAlertStep(uint32_t now)
{
    // 1. Acts about every eleventh turn.
    if (m_AlertCountdown > 0) {
        // The counter is set to 10 each time the method acts, so ten calls just count down and the
        // eleventh acts again.
        --m_AlertCountdown;
        return;
    }
    m_AlertCountdown = 10;
    // 2. Quiet for two minutes after an alert.
    if (m_Alerted) {
        if (now <= m_LastAlertTime + 120000u)
            return;
        m_Alerted = 0;
        m_LastAlertTime = 0;
    }
    // 3.
    if (!(gObjectRand.NextFloat(0.0f, 1.0f) > 0.3f))
        return;
    // 4. A running unit near a tree.
    Hits hits;
    hits.count = 0;
    // Used as half the width of a square around the alert, so units in the corners are also found
    // a little beyond this distance.
    const float r = static_cast<float>(m_AlertRadius);
    if (gUnitProximity.IsInitialised())
        gUnitProximity.QueryRect(&Collect, &hits,
                                 ProximityRect{m_Position.x - r, m_Position.y - r, m_Position.x + r, m_Position.y + r});
    SightedObject* trigger = nullptr;
    StaticObject* tree = nullptr;
    // Ends at the first running unit that has a tree within its own sight range. Which one that is
    // depends on the order in which the index returns them, not on distance.
    for (uint32_t i = 0; i < hits.count && trigger == nullptr; ++i) {
        SightedObject* u = Occupants().GetUnit(hits.ids[i]);
        if (u == nullptr || u->IsFree() || u->IsDead() || !Occupants().IsRunning(u))
            continue;
        NearestTree q{u, nullptr, 0.0f};
        const float s = static_cast<float>(Occupants().GetSightRange(u));
        if (gStaticObjectIndex.IsBuilt())
            gStaticObjectIndex.QueryRect(&TreeCallback, &q, u->m_Position.x - s, u->m_Position.y - s,
                                         u->m_Position.x + s, u->m_Position.y + s);
        if (q.best != nullptr) {
            trigger = u;
            tree = q.best;
        }
    }
    // 5. Nobody: now and then the ambient sound.
    if (trigger == nullptr) {
        // Both waits have to be over: the random pause since the last ambient sound, and ten
        // seconds since an alert, so the forest falls silent after a disturbance.
        if (Z_TickDiff(m_LastAmbientTime, now) < m_AmbientInterval || Z_TickDiff(m_LastAlertTime, now) < 10000u)
            return;
        if (m_AmbientEvent >= 0) {
            // PlaySound just moves a sound whose event is already playing. Stopping a one-shot
            // first makes it start again, while a loop is left running.
            if (!Feedback().IsLoopingSoundEvent(m_AmbientEvent))
                StopSound(0.0f);
            PlaySound(m_AmbientEvent, 1.0f);
        }
        // Drawn from the local stream so that a mere sound doesn't use up values of gObjectRand.
        m_AmbientInterval = static_cast<uint32_t>(LocalRand().NextRange(3000, 7000));
        m_LastAmbientTime = now;
        return;
    }
    // 6. The creatures fly out of the tree.
    m_Alerted = 1;
    m_LastAlertTime = now;
    const Z_Vector spawn(tree->m_Position.x, tree->m_Position.y, 8.0f);
    // Without a row no creatures appear, but the alert, its sound and the message to the
    // neighbours still happen.
    const DatAmbientLifeRow* life =
        static_cast<const DatAmbientLifeRow*>(gDatLoader.FindRow(DAT_AmbientLife, m_AmbientLifeRow));
    if (life != nullptr) {
        for (int32_t i = 0; i < 5; ++i) {
            // Spreads the five creatures around the circle in steps of 72 degrees, each turned by
            // up to 0.3 radians more. The second one, for example, faces between about 1.26 and
            // 1.56.
            const float facing = gObjectRand.NextFloat(0.0f, 0.3f) + static_cast<float>(i) * kTwoPi / 5.0f;
            Occupants().SpawnAmbientCreature(static_cast<int32_t>(life->c1), spawn, facing, life->c11, now);
        }
    }
    const int32_t triggeringOwner = Occupants().GetOwner(trigger);
    if (triggeringOwner == PlayerManager::GetLocalPlayer() && m_AlertSound >= 0)
        Feedback().PlaySoundEvent(m_AlertSound, -1.0f, 0.0f);
    // 7. The neighbours hear of it.
    RaiseForestAlert(triggeringOwner, Z_Vector(spawn.x, spawn.y, 12.0f));
}

// Tells each player with a unit or building in a square of 90 by 90 around the point, except the
// one who caused the alert.
void WorldObject::RaiseForestAlert(int32_t triggeringOwner, const Z_Vector& point)
{
    // One bit per player, so that a player with many units nearby is told once. With owners 2 and
    // 4 present and 2 the cause, bits 2 and 4 are set and just player 4 is told.
    uint32_t mask = 0;
    const ProximityRect rect{point.x - 45.0f, point.y - 45.0f, point.x + 45.0f, point.y + 45.0f};
    Hits hits;
    hits.count = 0;
    if (gUnitProximity.IsInitialised())
        gUnitProximity.QueryRect(&Collect, &hits, rect);
    for (uint32_t i = 0; i < hits.count; ++i)
        if (SightedObject* u = Occupants().GetUnit(hits.ids[i])) {
            const int32_t owner = Occupants().GetOwner(u);
            if (owner >= 0 && owner < 10)
                mask |= 1u << owner;
        }
    hits.count = 0;
    if (gBuildingProximity.IsInitialised())
        gBuildingProximity.QueryRect(&Collect, &hits, rect);
    for (uint32_t i = 0; i < hits.count; ++i)
        if (SightedObject* b = Occupants().GetBuilding(hits.ids[i])) {
            const int32_t owner = Occupants().GetOwner(b);
            if (owner >= 0 && owner < 10)
                mask |= 1u << owner;
        }
    for (int32_t player = 0; player < 10; ++player) {
        if (!(mask & (1u << player)) || player == triggeringOwner)
            continue;
        // Created for each player concerned, local or not. Just the sound and the notice that
        // follow are limited to the local player.
        Occupants().CreateMagicObject(3, player, point);
        if (player != PlayerManager::GetLocalPlayer())
            continue;
        if (m_AlertSound >= 0)
            Feedback().PlaySoundEvent(m_AlertSound, -1.0f, 0.0f);
        Feedback().DisturbanceAlert(point);
    }
}
