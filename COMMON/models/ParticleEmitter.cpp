// The live emitter: start delay, age, events, emission modes, the path,
// orbit and spin transform, and spawning particles from the spawn shapes.
#include "models/ParticleEmitter.h"

#include <cmath>

#include <algorithm>

#include "models/Particle.h"
#include "models/ParticleSystem.h"
#include "models/ParticleType.h"
#include "z_standard/Z_MathFunc.h"

namespace {

constexpr float kPi = 3.14159265358979f;

float Rand(float lo, float hi)
{
    return ParticleRandom().NextFloat(lo, hi);
}

Z_Vector Turned(const Z_Quaternion& q, Z_Vector v)
{
    q.Rotate(v);
    return v;
}

Z_Quaternion AxisAngle(const float axis[3], float degrees)
{
    Z_Quaternion q;
    q.SetAxisAngleDegrees(Z_Vector(axis[0], axis[1], axis[2]), degrees);
    return q;
}

// Angles above a turn are brought back into it in one step, whatever their
// size.
float Wrap360(float angle)
{
    return angle > 360.0f ? std::fmod(angle, 360.0f) : angle;
}

// Values of 1.25 and -0.25 become 0.25 and 0.75, while exactly 1 stays 1.
float Wrap01(float t)
{
    if (t > 1.0f || t < 0.0f) {
        t = std::fmod(t, 1.0f);
        if (t < 0.0f)
            t += 1.0f;
    }
    return t;
}

}  // namespace

Z_Random& ParticleRandom()
{
    // Built on first use and shared by all particle code, so adding or removing one draw shifts
    // every random value after it.
    static Z_Random sRandom;
    return sRandom;
}

void ParticleEmitter::SetRate(float rate)
{
    rate = std::clamp(rate, ParticleFormat::kMinRate, ParticleFormat::kMaxRate);
    // Comparisons with NaN are false, so it passes through the clamp. The negated test catches it.
    if (!(rate >= ParticleFormat::kMinRate))
        rate = ParticleFormat::kMinRate;
    m_Block.rate = rate;
    // Rate and interval must change together, as Update spaces the spawns by the interval: a rate
    // of 50 gives 0.02 seconds.
    m_Block.interval = 1.0f / rate;
}

// Turns the points into segments that know their start distance along the path. Points at 0, 3 and
// 7 on a line give start distances 0, 3 and 7 and a length of 7. A looped path adds the way back
// from the last point, for a length of 14.
void ParticleEmitter::BuildPath()
{
    m_Segments.clear();
    m_PathLength = 0.0f;
    const size_t n = m_Path.size();
    for (size_t i = 0; i < n; ++i) {
        PathSegment segment;
        segment.point = m_Path[i];
        segment.index = static_cast<uint32_t>(i);
        segment.distance = m_PathLength;
        const bool closing = i + 1 == n;
        if (!closing || (m_Block.pathMode == kPathLoop && n > 1)) {
            Z_Vector to = m_Path[closing ? 0 : i + 1] - m_Path[i];
            const float length = to.Length();
            m_PathLength += length;
            // Two equal points would divide by zero, so such a segment gets no direction from
            // them.
            if (length > 0.0f)
                segment.direction = to * (1.0f / length);
        }
        m_Segments.push_back(segment);
    }
}

void ParticleEmitter::Start()
{
    if (m_Emitting)
        return;
    m_Emitting = true;
    m_DelayTimer = 0.0f;
    m_SequentialParam = 0.0f;
    m_Spin = m_Orbit = 0.0f;
    m_PathDistance = 0.0f;
    m_PathBack = false;
    // Compares only the counts. After moving a point or changing the path mode, BuildPath has to
    // be called directly, since the number of segments still matches.
    if (m_Segments.size() != m_Path.size())
        BuildPath();
    m_WorldPos = m_OriginOffset;
}

void ParticleEmitter::ReleaseParticle(size_t liveIndex)
{
    if (m_Owner)
        m_Owner->ReturnParticle(m_Live[liveIndex]);
    // The later entries move down by one, so a caller looping over m_Live must visit the same
    // index again.
    m_Live.erase(m_Live.begin() + static_cast<std::ptrdiff_t>(liveIndex));
}

void ParticleEmitter::KillParticles()
{
    if (m_Owner)
        for (uint32_t index : m_Live)
            m_Owner->ReturnParticle(index);
    m_Live.clear();
}

// A burst counts as done as soon as this is asked, a timed emitter when the coming step would
// reach its duration. The other modes never finish here.
bool ParticleEmitter::FinishIfDone(float dt)
{
    if (m_Block.emissionMode == kBurst || (m_Block.emissionMode == kTimed && m_Age + dt >= m_Block.duration)) {
        Stop();
        return true;
    }
    return false;
}

// Works out where the path leads t seconds from the stored state and writes only to out. Update
// stores the result, while Spawn can ask for other moments without moving the emitter.
void ParticleEmitter::FollowPath(Transform& out, float t) const
{
    out.pathVelocity = Z_Vector();
    if (m_Segments.empty()) {
        out.position = Z_Vector();
        return;
    }
    // A single point, or points that all coincide, leave no length to travel, and the loop mode's
    // fmod must not see a length of 0.
    if (m_Segments.size() < 2 || !(m_PathLength > 0.0f)) {
        out.position = m_Segments[0].point;
        return;
    }
    float distance = m_PathDistance + (m_PathBack ? -t : t) * m_Block.pathSpeed;
    bool back = m_PathBack;
    bool hold = false;
    switch (m_Block.pathMode) {
    case kPathLoop:
        // On a length of 10, a distance of 23 wraps to 3 and one of -2 to 8.
        if (distance >= m_PathLength || distance < 0.0f) {
            distance = std::fmod(distance, m_PathLength);
            if (distance < 0.0f)
                distance += m_PathLength;
            if (!(distance < m_PathLength))  // -tiny + length rounds to length
                distance = 0.0f;
        }
        break;
    case kPathPingPong:
        // Reflect at either end (a long step may cross both).
        for (int guard = 0; guard < 64 && (distance > m_PathLength || distance < 0.0f); ++guard) {
            // On a length of 10, a distance of 12 becomes 8 on the way back, and -3 becomes 3
            // going forward again.
            if (distance > m_PathLength) {
                distance = m_PathLength - (distance - m_PathLength);
                back = true;
            } else {
                distance = -distance;
                back = false;
            }
        }
        // Covers a step so long that 64 reflections were not enough.
        distance = std::clamp(distance, 0.0f, m_PathLength);
        break;
    case kPathRunOn:
        // The emitter rests at the last point while its distance goes on growing. The default mode
        // below pins the distance to the path's length instead.
        hold = distance >= m_PathLength;
        break;
    default:
        if (distance >= m_PathLength) {
            distance = m_PathLength;
            hold = true;
        }
        break;
    }
    out.distance = distance;
    out.back = back;
    // The path velocity was cleared at the top, so particles born at a resting emitter inherit
    // none from the path.
    if (hold) {
        out.position = m_Segments.back().point;
        return;
    }
    size_t s = 0;
    // Finds the last segment that starts at or before the distance. With starts at 0, 3 and 7, a
    // distance of 5 picks the second, 2 units in. The <= also steps over segments of no length.
    while (s + 1 < m_Segments.size() && m_Segments[s + 1].distance <= distance)
        ++s;
    const PathSegment& segment = m_Segments[s];
    out.position = segment.point + segment.direction * (distance - segment.distance);
    out.pathVelocity = segment.direction * (back ? -m_Block.pathSpeed : m_Block.pathSpeed);
}

// Places the emitter t seconds on from its stored state without changing that state. Orbit and
// path are added in the system's own axes before its rotation is applied.
ParticleEmitter::Transform ParticleEmitter::ComputeTransform(float t) const
{
    Transform out;
    out.distance = m_PathDistance;
    out.back = m_PathBack;
    Z_Vector orbit;
    out.orbit = m_Orbit;
    if (m_Block.orbitOn && m_Block.orbitRadius > 0.0f) {
        out.orbit = Wrap360(m_Orbit + t * m_Block.orbitSpeed);
        orbit = Turned(AxisAngle(m_Block.orbitAxis, out.orbit), Z_Vector(0.0f, m_Block.orbitRadius, 0.0f));
    }
    FollowPath(out, t);
    const Z_Vector local = orbit + out.position;
    const Z_Quaternion systemRotation = m_Owner ? m_Owner->m_Rotation : Z_Quaternion::FromWXYZ(1, 0, 0, 0);
    // The origin offset is added after the system's rotation, so it is in world axes. That fits
    // Particle::SpawnEmitter, which sets it as a difference of two world positions.
    out.position = Turned(systemRotation, local) + m_OriginOffset + (m_Owner ? m_Owner->m_Position : Z_Vector());
    out.spin = Wrap360(m_Spin + t * m_Block.spinSpeed);
    Z_Quaternion rotation = AxisAngle(m_Block.baseAxis, m_Block.baseAngle);
    // Quaternion products depend on their order, so base turn, spin and system rotation must stay
    // in this sequence.
    rotation = rotation * AxisAngle(m_Block.spinAxis, out.spin);
    if (m_Block.followRotation) {
        Z_Quaternion system = systemRotation;
        rotation = rotation * system;
    }
    out.rotation = rotation;
    return out;
}

void ParticleEmitter::Update(float dt)
{
    // An emitter that has stopped is still stepped while it has live particles, so they can finish
    // their lives.
    if (!m_Owner || (!m_Emitting && m_Live.empty()))
        return;
    if (m_DelayTimer < m_StartDelay) {
        m_DelayTimer += dt;
        if (m_DelayTimer < m_StartDelay)
            return;
        // Only the time past the delay counts. With a delay of 1, a timer at 0.75 and a step of
        // 0.5, the emitter starts with 0.25 seconds.
        dt = m_DelayTimer - m_StartDelay;
    }
    m_Age += dt;
    // Without a callback events are not marked as fired, so those already due go out on the first
    // update after one is set.
    if (ParticleSystem::EventCallback callback = ParticleSystem::GetEventCallback())
        for (ParticleEvent& event : m_Events)
            if (!event.fired && event.time <= m_Age) {
                // Set before the call, so the event cannot fire again if the callback leads back
                // into this emitter.
                event.fired = true;
                const std::vector<uint8_t>& data = m_Owner->m_EventData;
                callback(event.dataOffset < data.size() ? data.data() + event.dataOffset : nullptr, event.value,
                         m_Owner);
            }

    const float limit = m_Block.accumulatorLimit;
    switch (m_Block.emissionMode) {
    case kContinuous:
        if (!m_Emitting && dt + m_Accumulator >= m_Block.duration) {
            KillParticles();
            return;
        }
        [[fallthrough]];
    case kPulsed:
        // Bounds the catch-up work: the spawn loops below start from at most the limit plus this
        // step.
        if (m_Accumulator > limit) {
            KillParticles();
            m_Accumulator = limit;
        }
        break;
    case kTimed:
        // m_Age already holds this step, so the test looks one further step ahead. With a duration
        // of 2 and steps of 0.25, emission ends once the age reaches 1.75. The live particles are
        // still moved below.
        if (m_Age + dt >= m_Block.duration)
            m_Emitting = false;
        if (m_Accumulator > limit) {
            KillParticles();
            m_Accumulator = 0.0f;
            return;
        }
        break;
    default:
        break;
    }

    m_SystemVelocity = m_Owner->m_Velocity;
    // The new transform is stored before any particle is stepped, because each one gets the
    // position and rotation copied in and depends on them being current.
    const Transform now = ComputeTransform(dt);
    m_WorldPos = now.position;
    m_Rotation = now.rotation;
    m_PathVelocity = now.pathVelocity;
    m_PathDistance = now.distance;
    m_PathBack = now.back;
    m_Spin = now.spin;
    m_Orbit = now.orbit;

    // A burst emits up to its limit in a single update and then stops emitting. Spawn already
    // advances each particle by dt, so returning here keeps the loop below from moving them twice.
    if (m_Block.emissionMode == kBurst) {
        if (m_Emitting) {
            for (uint32_t i = 0; i < m_Block.limit; ++i)
                Spawn(dt);
            m_Emitting = false;
            return;
        }
        if (m_Accumulator > limit) {
            KillParticles();
            m_Accumulator = 0.0f;
            return;
        }
    }

    for (size_t i = 0; i < m_Live.size();) {
        Particle& particle = m_Owner->GetParticle(m_Live[i]);
        particle.system = m_Owner;
        particle.emitterPosition = m_WorldPos;
        particle.emitterRotation = m_Rotation;
        particle.Update(dt);
        // Releasing moves the next index into slot i, so i advances only when the particle stays.
        if (particle.remaining <= 0.0f)
            ReleaseParticle(i);
        else
            ++i;
    }

    if (!m_Emitting)
        return;
    // Spawning comes after the live particles have moved, since Spawn gives each new one its own
    // partial step.
    m_Accumulator += dt;
    const float interval = m_Block.interval > 0.0f ? m_Block.interval : 1.0f / m_Block.rate;
    switch (m_Block.emissionMode) {
    case kKeepFull:
        // The free count has to be checked here: Spawn returns without adding anything when the
        // pool is empty, and the loop would not end.
        while (m_Live.size() < m_Block.limit && m_Owner->GetFreeCount() > 0)
            Spawn(0.0f);
        break;
    case kPulsed:
        while (m_Accumulator >= interval) {
            m_Accumulator -= interval;
            if (m_Age >= m_Block.duration) {
                // A timer of exactly 0 means that the pause has not begun. The first pass sets it
                // from the time past the duration and a random share, later passes add one
                // interval each.
                if (m_PauseTimer == 0.0f)
                    m_PauseTimer = (Rand(0.0f, 1.0f) - 0.5f) * m_Block.pauseVariation + (m_Age - m_Block.duration);
                else
                    m_PauseTimer += interval;
                m_InPause = true;
                if (m_PauseTimer >= m_Block.pause) {
                    // Time beyond the pause goes to the next pulse: a timer of 2.25 with a pause
                    // of 2 restarts the age at 0.25.
                    m_Age = m_PauseTimer - m_Block.pause;
                    m_InPause = false;
                    m_PauseTimer = 0.0f;
                }
            }
            m_Age += interval;
            if (!m_InPause && m_Live.size() < m_Block.limit)
                Spawn(m_Accumulator);
        }
        break;
    default:
        // Emits one particle per full interval and passes on how long ago it was due. An interval
        // of 0.25 with 0.625 gathered gives offsets of 0.375 and 0.125. Time is used up even at
        // the limit, so no backlog bursts out when room returns.
        while (m_Accumulator >= interval) {
            m_Accumulator -= interval;
            if (m_Live.size() < m_Block.limit)
                Spawn(m_Accumulator);
        }
        break;
    }
}

// Picks a point of the spawn shape as an offset from the emitter, multiplied by the system's
// scale. Cylinder, rectangle and disc are turned by the emitter's rotation here only for world
// types, because Particle::Update turns the offset of a local type itself.
Z_Vector ParticleEmitter::SpawnOffset(bool local)
{
    const float s = m_Owner ? m_Owner->m_Scale : 1.0f;
    const Z_Vector size(m_Block.size[0], m_Block.size[1], m_Block.size[2]);
    const bool surface = m_Block.surfaceOnly != 0;
    // Tips shapes that are built in the xy plane, so that a cylinder's height runs along y instead
    // of z.
    Z_Quaternion quarter;
    quarter.SetAxisAngleDegrees(Z_Vector(1, 0, 0), 90.0f);
    Z_Vector offset;
    switch (m_Block.shape) {
    case kLine: {
        float t;
        if (m_Sequential) {
            // Steps along the line in order instead of at random: a step of 0.375 gives 0, 0.375,
            // 0.75 and then 0.125.
            m_SequentialParam = Wrap01(m_SequentialParam);
            t = m_SequentialParam;
            m_SequentialParam += m_SequentialStep;
        } else {
            t = Rand(0.0f, 1.0f);
        }
        offset = Turned(m_Rotation, size * t) * s;
        break;
    }
    case kBox: {
        float v[3] = {Rand(0.0f, 1.0f) - 0.5f, Rand(0.0f, 1.0f) - 0.5f, Rand(0.0f, 1.0f) - 0.5f};
        if (surface) {
            // Pushes one coordinate out to a face: face 4 sets v[1] to 0.5, and face 0 sets v[0]
            // to -0.5.
            const uint32_t face = ParticleRandom().NextMod(6);
            v[face % 3] = face < 3 ? -0.5f : 0.5f;
        }
        offset = Z_Vector(v[0] * size.x, v[1] * size.y, v[2] * size.z) * s;
        break;
    }
    case kCylinder: {
        // The surface is the side wall without the end caps. Inside, the radius is drawn evenly,
        // so points lie denser towards the axis.
        const float r = surface ? m_Block.radius : Rand(0.0f, 1.0f) * m_Block.radius;
        const float h = (Rand(0.0f, 1.0f) - 0.5f) * m_Block.height;
        const float theta = Rand(0.0f, 1.0f) * 2.0f * kPi;
        offset = Z_Vector(Z_CosF(theta) * r, Z_SinF(theta) * r, h) * s;
        if (!local)
            offset = Turned(m_Rotation, offset);
        offset = Turned(quarter, offset);
        break;
    }
    case kSphere: {
        Z_Vector d(Rand(-1.0f, 1.0f), Rand(-1.0f, 1.0f), Rand(-1.0f, 1.0f));
        d.Normalize();
        float r = m_Block.radius > 0.0f ? Rand(0.0f, m_Block.radius) : 0.0f;
        if (surface)
            r = m_Block.radius;
        offset = d * (r * s);
        break;
    }
    case kRectangle: {
        float a = Rand(0.0f, 1.0f) - 0.5f, b = Rand(0.0f, 1.0f) - 0.5f;
        if (surface) {
            // Edges 0 and 2 fix a at -0.5 and 0.5, edges 1 and 3 do the same for b.
            const uint32_t edge = ParticleRandom().NextMod(4);
            (edge % 2 == 0 ? a : b) = edge < 2 ? -0.5f : 0.5f;
        }
        offset = Z_Vector(a * size.x, b * size.y, 0.0f) * s;
        if (!local)
            offset = Turned(m_Rotation, offset);
        if (!m_FlatShape)
            offset = Turned(quarter, offset);
        break;
    }
    case kDisc: {
        const float x = Rand(-1.0f, 1.0f), y = Rand(-1.0f, 1.0f);
        Z_Vector d(x, y, 0.0f);
        float r = 0.0f;
        if (!surface) {
            r = m_Block.radius > 0.0f ? Rand(0.0f, m_Block.radius) : 0.0f;
        } else if (m_Sequential) {
            m_SequentialParam = Wrap01(m_SequentialParam);
            Z_Quaternion turn;
            // The parameter is a fraction of a full turn, so 0.25 places the particle 90 degrees
            // round the rim.
            turn.SetAxisAngleDegrees(Z_Vector(0, 0, 1), m_SequentialParam * 360.0f);
            d = Turned(turn, Z_Vector(0.0f, 1.0f, 0.0f));
            r = m_Block.radius;
            m_SequentialParam += m_SequentialStep;
        } else {
            r = m_Block.radius;
        }
        d.Normalize();
        offset = d * (r * s);
        if (!local)
            offset = Turned(m_Rotation, offset);
        if (!m_FlatShape)
            offset = Turned(quarter, offset);
        break;
    }
    default:
        break;
    }
    return offset;
}

// Brings one particle to life that was due offset seconds ago. It gives up quietly when the type's
// life is already over by then, the limit is reached or the pool is empty, so callers cannot count
// on a particle being added.
void ParticleEmitter::Spawn(float offset)
{
    if (!m_Owner)
        return;
    const ParticleType* type =
        m_Type >= 0 && static_cast<size_t>(m_Type) < m_Owner->m_Types.size() ? &m_Owner->m_Types[m_Type] : nullptr;
    if (type && offset >= type->m_Block.life)
        return;
    if (m_Live.size() >= m_Block.limit)
        return;
    const int32_t index = m_Owner->TakeParticle();
    if (index < 0)
        return;
    m_Live.push_back(static_cast<uint32_t>(index));
    // Callers may pass 0, but the first Update at the end needs a positive step.
    offset = std::max(offset, 0.0001f);
    const bool local = type && type->m_Block.localSpace != 0;
    const Z_Vector spawn = SpawnOffset(local);
    const float scale = m_Owner->m_Scale;
    const float speed = (Rand(0.0f, 1.0f) - 0.5f) * m_Block.speedVariation + scale * m_Block.speed;

    Z_Vector direction;
    if (m_DirectionMode == kDirectionInward || m_DirectionMode == kDirectionOutward) {
        direction = m_DirectionMode == kDirectionInward ? m_OriginOffset - spawn : spawn - m_OriginOffset;
        // The velocity of a world type is turned by the emitter's rotation further down. Turning
        // the direction back first lets the two cancel.
        if (!local) {
            Z_Quaternion inverse = m_Rotation;
            inverse.Conjugate();
            direction = Turned(inverse, direction);
        }
        direction.Normalize();
    } else {
        const float yaw = (Rand(0.0f, 1.0f) - 0.5f) * m_Block.yawVariation + m_Block.yaw;
        const float pitch = (Rand(0.0f, 1.0f) - 0.5f) * m_Block.pitchVariation + m_Block.pitch;
        Z_Quaternion yawTurn;
        yawTurn.SetAxisAngleDegrees(Z_Vector(0, 0, 1), yaw);
        direction = Turned(yawTurn, Z_Vector(0.0f, 1.0f, 0.0f));
        // The pitch axis turns along with the yaw, so it stays at right angles to the direction. A
        // yaw of 0 and a pitch of 90 bring +y onto the z axis.
        const Z_Vector side = Turned(yawTurn, Z_Vector(1.0f, 0.0f, 0.0f));
        Z_Quaternion pitchTurn;
        pitchTurn.SetAxisAngleDegrees(side, pitch);
        direction = Turned(pitchTurn, direction);
    }
    Z_Vector velocity = direction * speed;

    const Transform birth = ComputeTransform(m_Owner->m_FrameStep - offset);
    Particle& particle = m_Owner->GetParticle(static_cast<uint32_t>(index));
    particle.system = m_Owner;
    particle.emitterPosition = m_WorldPos;
    particle.emitterRotation = m_Rotation;
    particle.alphaMultiplier = m_Owner->GetAlpha();
    particle.localOffset = spawn;
    particle.position = particle.prevPosition = birth.position + spawn;
    // A local type keeps its velocity in the emitter's axes, since Particle::Update turns the
    // whole offset. A world type needs it in world axes, and only there can it inherit the motion
    // of path and system.
    if (!local && speed != 0.0f) {
        velocity = Turned(birth.rotation, velocity);
        if (type && type->m_Block.inheritVelocity)
            velocity += birth.pathVelocity + m_SystemVelocity;
    }
    // Particles come from a pool, so values from an earlier use must be replaced before Init and
    // the first step.
    particle.stuck = false;
    particle.angle = 0.0f;
    particle.scale = scale;
    particle.velocity = velocity;
    // Needs the scale set above, and must come before Update, which works with the life, sizes and
    // rates that Init derives.
    particle.Init(type);
    // Ages and moves the particle by the time since it was due, so several born in one frame are
    // spread out instead of lying on one spot.
    particle.Update(offset);
}
