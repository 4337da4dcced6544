// Particle initialisation from its type, the per-step update of size,
// colour, alpha and motion, and the draw list's order and batches.
#include "models/Particle.h"

#include <algorithm>
#include <cmath>

#include "models/ParticleSystem.h"
#include "models/ParticleTemplateCache.h"
#include "models/ParticleType.h"
#include "models/UVAnimation.h"
#include "z_standard/Z_MathFunc.h"
#include "z_standard/Z_Matrix.h"

namespace {

float Rand01()
{
    return ParticleRandom().NextFloat(0.0f, 1.0f);
}

// Reads one 8-bit channel as 0 to 1. The shift picks it: 24 is alpha, 16 red, 8 green and 0 blue.
float Channel(uint32_t argb, int shift)
{
    return static_cast<float>((argb >> shift) & 0xFFu) / 255.0f;
}

uint32_t Pack(float value, int shift)
{
    // Without the clamp a value above 1 would spill into the next channel, and a negative one has
    // no defined conversion to unsigned. The added 0.5 rounds to nearest: 0.25 gives 63.75 + 0.5,
    // stored as 64.
    value = std::clamp(value, 0.0f, 1.0f);
    return static_cast<uint32_t>(value * 255.0f + 0.5f) << shift;
}

// Velocity gained per second of wind, along world x.
const Z_Vector kWind(0.02f, 0.0f, 0.0f);

}  // namespace

void Particle::SetCorners()
{
    const float w = width, h = height;
    if (triangle) {
        // A right triangle with legs of length w and h. With w = 4 its x runs from -1 to 3, so the
        // particle's position lies inside it and not at a corner.
        const float c[3][2] = {{-w / 4, -h / 4}, {3 * w / 4, -h / 4}, {-w / 4, 3 * h / 4}};
        for (int i = 0; i < 3; ++i) {
            corners[i][0] = c[i][0];
            corners[i][1] = c[i][1];
        }
        return;
    }
    // The corner order must match the order of uvs, since WriteVertices pairs both arrays by
    // index.
    const float c[4][2] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {-w / 2, h / 2}, {w / 2, h / 2}};
    for (int i = 0; i < 4; ++i) {
        corners[i][0] = c[i][0];
        corners[i][1] = c[i][1];
    }
}

namespace {

// One callback serves every particle. While it is null, Update skips collisions altogether.
ParticleCollisionCallback sCollision = nullptr;
void* sCollisionUser = nullptr;

constexpr float kParticleDegrees = 180.0f / 3.14159265358979f;
constexpr float kParticleRadians = 3.14159265358979f / 180.0f;

Z_Vector ParticleTurned(const Z_Quaternion& q, Z_Vector v)
{
    q.Rotate(v);
    return v;
}

// Takes a world vector into the axes of q. The conjugate is the inverse only for a unit
// quaternion, so q must be normalised.
Z_Vector ParticleTurnedBack(const Z_Quaternion& q, Z_Vector v)
{
    Z_Quaternion inverse = q;
    inverse.Conjugate();
    inverse.Rotate(v);
    return v;
}

Z_Vector ParticleCross(const Z_Vector& a, const Z_Vector& b)
{
    Z_Vector c;
    c.Cross(a, b);
    return c;
}

Z_Vector ParticleNormalized(Z_Vector v)
{
    v.Normalize();
    return v;
}

// Degrees between (0, 1, 0) and the flat unit direction; negative towards +x.
float ParticleHeading(const Z_Vector& d)
{
    // Rounding can leave a unit vector's y just outside -1 to 1, where acos would return NaN,
    // hence the clamp. The direction (1, 0, 0) gives acos(0), so the result is -90.
    const float angle = std::acos(std::clamp(d.y, -1.0f, 1.0f)) * kParticleDegrees;
    return d.x > 0.0f ? -angle : angle;
}

}  // namespace

void ParticleSetCollisionCallback(ParticleCollisionCallback callback, void* user)
{
    sCollision = callback;
    sCollisionUser = user;
}

uint32_t Particle::WriteVertices(ParticleVertex* out, const Z_Matrix& billboard, const Z_Vector& eye) const
{
    const int32_t facing = type ? type->m_Block.facingMode : 0;
    const bool local = type && type->m_Block.localSpace != 0;
    const bool flip = type && type->m_Block2.flip != 0;
    const uint32_t count = triangle ? 3 : 4;
    Z_Vector side, up, origin = position;

    // Builds the quad's axes around a fixed axis d: up runs along d, and side is perpendicular to
    // both d and the line to the eye, so the quad shows the eye as much of its face as the axis
    // allows.
    auto axial = [&](Z_Vector d) {
        d.Normalize();
        if (flip)
            d = d * -1.0f;
        Z_Vector x = ParticleCross(d, eye - position);
        // The cross product vanishes when the axis points straight at the eye. A fixed axis then
        // stands in, z unless d is itself nearly along z, so that side still has a direction.
        if (x.LengthSquared() < 1e-12f)
            x = ParticleCross(d, std::fabs(d.z) < 0.9f ? Z_Vector(0, 0, 1) : Z_Vector(1, 0, 0));
        side = ParticleNormalized(x);
        up = d;
    };

    // A particle that kept a surface normal lies in that surface whatever its facing mode. Modes 8
    // to 12 do so from the start, using the normal they hold.
    if (onSurface || (facing >= 8 && facing <= 12)) {
        const Z_Vector n = ParticleNormalized(normal);
        Z_Vector y = ParticleCross(n, Z_Vector(1.0f, 0.0f, 0.0f));
        // A normal along x has no cross product with x, so y is used instead.
        if (y.LengthSquared() < 1e-12f)
            y = ParticleCross(n, Z_Vector(0.0f, 1.0f, 0.0f));
        y.Normalize();
        const Z_Vector x = ParticleCross(y, n);
        // On flat ground, with normal (0, 0, 1), y is world y and x is world x. An angle of -90
        // then makes up point along +x, which agrees with the sign ParticleHeading gives for a
        // direction towards +x.
        const float c = std::cos(angle * kParticleRadians), s = std::sin(angle * kParticleRadians);
        side = x * c + y * s;
        up = y * c - x * s;
    } else if (facing == 1) {
        // A particle that has stopped keeps the direction of its last movement. The velocity of a
        // local type is held in the emitter's axes and must be turned into world axes first.
        Z_Vector d = velocity.LengthSquared() > 0.0f ? velocity : lastVelocity;
        axial(local ? ParticleTurned(emitterRotation, d) : d);
    } else if (facing == 2 && local) {
        const Z_Matrix m(emitterRotation);
        axial(Z_Vector(m.m[1], m.m[5], m.m[9]));
    } else if (facing == 5) {
        axial(position - emitterPosition);
    } else {
        side = Z_Vector(billboard.m[4], billboard.m[5], billboard.m[6]);
        up = Z_Vector(billboard.m[8], billboard.m[9], billboard.m[10]);
        if (angle != 0.0f) {
            if (triangle)
                origin += Z_Vector(-width / 4, -height / 4, 0.0f);
            const float radians = angle * kParticleRadians;
            const float c = Z_CosF(radians), s = Z_SinF(radians);
            // The turned side goes into a temporary because the next line still needs the old one.
            const Z_Vector turnedSide = side * c + up * s;
            up = up * c - side * s;
            side = turnedSide;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const Z_Vector p = origin + side * corners[i][0] + up * corners[i][1];
            out[i] = ParticleVertex{p.x, p.y, p.z, color, uvs[i][0], uvs[i][1]};
        }
        return count;
    }
    if (triangle)
        origin += Z_Vector(-width / 4, -height / 4, 0.0f);
    for (uint32_t i = 0; i < count; ++i) {
        const Z_Vector p = origin + side * corners[i][0] + up * corners[i][1];
        out[i] = ParticleVertex{p.x, p.y, p.z, color, uvs[i][0], uvs[i][1]};
    }
    return count;
}

// Sets everything that derives from the type, but leaves position, velocity, normal and the
// emitter fields alone. ChangeType relies on that to carry a moving particle over to its next
// type. The scale must already be set, since sizes and attraction are multiplied by it.
void Particle::Init(const ParticleType* particleType)
{
    type = particleType;
    const ParticleFormat::TypeBlock defaults;
    const ParticleFormat::TypeBlock2 defaults2;
    const ParticleFormat::TypeBlock& b = particleType ? particleType->m_Block : defaults;
    const ParticleFormat::TypeBlock2& b2 = particleType ? particleType->m_Block2 : defaults2;
    age = 0.0f;
    // The variation is the full width of the spread: a life of 2 with a variation of 1 gives 1.5
    // to 2.5 seconds.
    life = b.life + b.lifeVariation * (Rand01() - 0.5f);
    remaining = life;
    inverseLife = life != 0.0f ? 1.0f / life : 0.0f;
    const float startW = ((Rand01() - 0.5f) * b.startWidthVariation + b.startWidth) * scale;
    const float startH = ((Rand01() - 0.5f) * b.startHeightVariation + b.startHeight) * scale;
    float endW = startW, endH = startH;
    // Without a separate end size both rates come out as 0, and Update then leaves the corners as
    // they are.
    if (b2.separateEndSize) {
        endW = ((Rand01() - 0.5f) * b.endWidthVariation + b.endWidth) * scale;
        endH = ((Rand01() - 0.5f) * b.endHeightVariation + b.endHeight) * scale;
    }
    width = startW;
    height = startH;
    // The rate is subtracted per second, so shrinking from 4 to 1 over 2 seconds gives 1.5, and a
    // growing particle has a negative rate. A life of 0 must not reach the division.
    widthRate = life != 0.0f ? (startW - endW) / life : 0.0f;
    heightRate = life != 0.0f ? (startH - endH) / life : 0.0f;
    sourceBlend = b.sourceBlend;
    destBlend = b.destBlend;
    // Length of the fade at the end of life: an alphaHold of 0.75 with a life of 4 holds the start
    // alpha for 3 seconds and fades over the last one.
    fadeTime = (1.0f - b.alphaHold) * life;
    attractionStart = ((Rand01() - 0.5f) * b2.attractionStartVariation + b2.attractionStart) * scale;
    attractionEnd = ((Rand01() - 0.5f) * b2.attractionEndVariation + b2.attractionEnd) * scale;
    attractionHoldTime = (1.0f - b2.attractionHold) * life;

    animator.SetAnimation(particleType && particleType->m_UVAnimation ? &GetParticleUVAnimationCache() : nullptr,
                          particleType ? particleType->m_UVAnimation : nullptr);
    animator.Start(0);
    const UVAnimation* record = animator.GetRecord();
    // Must be known before SetCorners, which picks the triangle or quad layout by it.
    triangle = record && record->m_Triangles != 0;
    SetCorners();
    CopyUVs();

    onSurface = false;
    stuck = false;
    bounces = 0;
    angle = 0.0f;
    spin = 0.0f;
    // Modes 3, 7 and 9 start at a random angle and spin, 6 and 8 start at 0 and spin. Modes 4 and
    // 10 use the spin values as a fixed angle in degrees and keep a spin of 0. The spinning modes
    // here must match those that Update turns.
    switch (b.facingMode) {
    case 3:
    case 7:
    case 9:
        angle = ParticleRandom().NextFloat(0.0f, 359.9f);
        [[fallthrough]];
    case 6:
    case 8:
        spin = (Rand01() - 0.5f) * b.spinVariation + b.spin;
        if (b.randomSpinDirection && Rand01() > 0.5f)
            spin = -spin;
        break;
    case 4:
    case 10:
        angle = b.spin + b.spinVariation * (Rand01() - 0.5f);
        break;
    default:
        break;
    }
    color = b.startColor;
}

void Particle::CopyUVs()
{
    if (!animator.GetRecord())
        return;
    // Fills all 4 corners even for a triangle, of which WriteVertices reads the first 3.
    for (uint32_t i = 0; i < 4; ++i)
        animator.GetCornerUV(i, &uvs[i][0], &uvs[i][1]);
}

bool Particle::ChangeType(uint32_t key)
{
    if (!type || !system)
        return false;
    const ParticleLink* chosen = nullptr;
    // The first link with the exact key wins and ends the search, while the first link with key 0
    // is only remembered as a fallback. With links for 0 and 2, key 2 takes the second and key 5
    // the first. Links whose target is out of range are passed over.
    for (const ParticleLink& link : type->m_TransformLinks)
        if (link.target >= 0 && static_cast<size_t>(link.target) < system->m_Types.size()) {
            if (link.key == key) {
                chosen = &link;
                break;
            }
            if (link.key == 0 && !chosen)
                chosen = &link;
        }
    if (!chosen)
        return false;
    // Init stores this pointer, so the entry in m_Types must stay in place for as long as a
    // particle uses it.
    const ParticleType* next = &system->m_Types[chosen->target];
    if (type->m_StopOnChange)
        velocity = Z_Vector();
    // World types move position directly, so leaving emitter space needs the world point worked
    // out from the offset once.
    if (type->m_Block.localSpace && !next->m_Block.localSpace)
        position = ParticleTurned(emitterRotation, localOffset) + emitterPosition;
    // Init overwrites angle and spin, so they are saved here and put back afterwards unless the
    // type asks for a new rotation.
    const bool keepTurn = !type->m_NewRotationOnChange;
    const float keptAngle = angle, keptSpin = spin;
    Init(next);
    if (keepTurn) {
        angle = keptAngle;
        spin = keptSpin;
    }
    return true;
}

void Particle::SpawnEmitter(uint32_t key)
{
    if (!type || !system)
        return;
    const ParticleLink* chosen = nullptr;
    for (const ParticleLink& link : type->m_SpawnLinks)
        if (link.target >= 0 && static_cast<size_t>(link.target) < system->m_Secondary.size()) {
            if (link.key == key) {
                chosen = &link;
                break;
            }
            if (link.key == 0 && !chosen)
                chosen = &link;
        }
    if (!chosen)
        return;
    // Works on a copy, so the entry in m_Secondary stays as it is for later spawns.
    ParticleEmitter copy = system->m_Secondary[chosen->target];
    if (type->m_StopOnChange)
        velocity = Z_Vector();
    // Stored relative to the system, because the emitter's ComputeTransform adds the system's
    // position back.
    copy.m_OriginOffset = position - system->m_Position;
    system->AddPendingEmitter(copy);
}

void Particle::Update(float dt)
{
    // Taken before anything moves, as Collide tests the path from here to the new position.
    prevPosition = position;
    const bool dying = !system || system->IsDying();
    // Checked before the time is subtracted, so the particle ends in the step that would use up
    // its life. Only a successful ChangeType goes on: Init has then set a fresh life, from which
    // the whole dt is taken below.
    if (remaining - dt <= 0.0f) {
        bool goesOn = false;
        if (type && !dying) {
            if (type->m_Block.endAction == 1)
                goesOn = ChangeType(0);
            else if (type->m_Block.endAction == 3)
                SpawnEmitter(0);
        }
        if (!goesOn) {
            // Zero tells the emitter's Update to release the particle.
            remaining = 0.0f;
            return;
        }
    }
    remaining -= dt;
    age += dt;
    if (widthRate != 0.0f || heightRate != 0.0f) {
        width -= dt * widthRate;
        height -= dt * heightRate;
        SetCorners();
    }
    const ParticleFormat::TypeBlock defaults;
    // Read after the possible ChangeType, so the rest of the step follows the new type.
    const ParticleFormat::TypeBlock& b = type ? type->m_Block : defaults;
    // Runs from 1 at birth to 0 at the end of life. For a channel going from 1 to 0 with 1 second
    // left of 4, the share is 0.25 and the stored value 64.
    const float share = life != 0.0f ? remaining * inverseLife : 0.0f;
    uint32_t packed = 0;
    for (int shift : {16, 8, 0}) {
        const float end = Channel(b.endColor, shift);
        packed |= Pack(end + (Channel(b.startColor, shift) - end) * share, shift);
    }
    const float startAlpha = Channel(b.startColor, 24), endAlpha = Channel(b.endColor, 24);
    float alpha = startAlpha;
    // Alpha stays at its start value until fadeTime seconds are left, then moves linearly. With a
    // fadeTime of 1, 0.25 seconds left and a fade from 1 to 0 it is 1 - 0.75 = 0.25.
    if (remaining < fadeTime && fadeTime != 0.0f)
        alpha = startAlpha + (fadeTime - remaining) * (endAlpha - startAlpha) / fadeTime;
    color = packed | Pack(alpha * alphaMultiplier, 24);

    if (animator.GetRecord()) {
        animator.Advance(dt);
        CopyUVs();
    }

    // Motion.
    const bool local = b.localSpace != 0;
    Z_Vector pull;  // this step's gravity and wind, for the bounce
    if (b.gravity)
        pull.z = -9.8f * dt;
    if (b.wind)
        pull += kWind * dt;
    if (stuck) {
        if (local)
            position = ParticleTurned(emitterRotation, localOffset);
    } else if (local) {
        // Gravity, wind and acceleration are given in world axes, while a local type's velocity is
        // in the emitter's, hence the turn back.
        Z_Vector a = pull + Z_Vector(b.acceleration[0], b.acceleration[1], b.acceleration[2]) * dt;
        velocity += ParticleTurnedBack(emitterRotation, a);
        velocity += attraction * dt;
        localOffset += velocity * dt;
        // Still relative to the emitter here; its position is added after the attraction is worked
        // out.
        position = ParticleTurned(emitterRotation, localOffset);
    } else {
        velocity += pull;
        velocity += Z_Vector(b.acceleration[0], b.acceleration[1], b.acceleration[2]) * dt;
        velocity += attraction * dt;
        position += velocity * dt;
    }

    // Attraction for the next step.
    float strength = attractionStart;
    if (remaining < attractionHoldTime && attractionHoldTime != 0.0f)
        strength = attractionStart + (attractionEnd - attractionStart) * (attractionHoldTime - remaining) /
                                         attractionHoldTime;
    if (local) {
        attraction = ParticleNormalized(localOffset * -1.0f) * strength;
        position += emitterPosition;
    } else if (strength != 0.0f) {
        attraction = ParticleNormalized(emitterPosition - position) * strength;
    } else {
        attraction = Z_Vector();
    }

    // Runs after the move, so position is the end of the tested path, and before lastVelocity is
    // stored, so that picks up the velocity after a bounce.
    if (sCollision && !stuck && type && b.collisionMode > 0 && b.collisionMode <= 4)
        Collide(dt, pull, dying);

    if (velocity.LengthSquared() > 0.0f)
        lastVelocity = velocity;
    switch (b.facingMode) {
    case 3:
    case 6:
    case 7:
    case 8:
    case 9:
        angle += dt * spin;
        // Brings the angle into 0 up to but not including 360. fmod keeps the sign, so -30 becomes
        // 330, and a tiny negative angle that rounds up to 360 becomes 0.
        if (angle >= 360.0f || angle < 0.0f) {
            angle = std::fmod(angle, 360.0f);
            if (angle < 0.0f)
                angle += 360.0f;
            if (!(angle < 360.0f))
                angle = 0.0f;
        }
        break;
    case 11:
    case 12: {
        // Mode 12 points along the last movement and mode 11 away from the emitter. Height is
        // dropped, and a purely vertical direction leaves the angle unchanged.
        Z_Vector d = b.facingMode == 12 ? lastVelocity : position - emitterPosition;
        d.z = 0.0f;
        if (d.LengthSquared() > 0.0f) {
            d.Normalize();
            angle = ParticleHeading(d);
            if (type->m_Block2.flip)
                angle += angle > 180.0f ? -180.0f : 180.0f;
        }
        break;
    }
    default:
        break;
    }
}

// Reverses the sum that Update uses for local types. Without the new offset, the next step would
// carry the particle back to where it was before the hit.
void Particle::PlaceAt(const Z_Vector& world)
{
    position = world;
    if (type && type->m_Block.localSpace)
        localOffset = ParticleTurnedBack(emitterRotation, world - emitterPosition);
}

void Particle::Collide(float dt, const Z_Vector& pull, bool dying)
{
    const ParticleFormat::TypeBlock& b = type->m_Block;
    const int32_t mode = b.collisionMode;
    Z_Vector from = prevPosition, to = position;
    // Stretches the tested line from far above to far below, so the ground is found whatever the
    // particle's own height.
    if (mode == 4) {
        from.z = 10000.0f;
        to.z = -10000.0f;
    }
    Z_Vector hit, surface;
    uint32_t key = 0;
    if (!sCollision(from, to, hit, surface, key, *this, sCollisionUser))
        return;
    // Init clears onSurface but keeps the normal, so a particle that changes type on this hit can
    // still lie on the surface if its new facing mode is 8 to 12.
    if (type->m_Block2.keepSurfaceNormal) {
        normal = surface;
        onSurface = true;
    }
    const bool local = b.localSpace != 0;
    switch (mode) {
    case 1:
        PlaceAt(hit);
        // A contact ends the particle here unless it turns into another type, in which case the
        // fresh life must not be cleared.
        if (!dying && b.endAction == 2 && ChangeType(key))
            return;
        if (!dying && b.endAction == 4)
            SpawnEmitter(key);
        remaining = 0.0f;
        return;
    case 2: {
        // The first seven hits reflect and the eighth makes the particle stick, which stops
        // endless tiny bounces. Init resets the count.
        if (++bounces >= 8) {
            velocity = Z_Vector();
            stuck = true;
            PlaceAt(hit);
            if (b.bounce < 1.0f)
                spin = 0.0f;
            break;
        }
        // Finds the fraction of the step before the hit from the first axis that moved: going from
        // 0 to 4 with the hit at 1 gives 0.25.
        const Z_Vector move = position - prevPosition;
        float f = 0.0f;
        for (int axis = 0; axis < 3; ++axis)
            if (move[axis] != 0.0f) {
                f = (hit[axis] - prevPosition[axis]) / move[axis];
                break;
            }
        f = std::clamp(f, 0.0f, 1.0f);
        // Update added gravity and wind for the full step. The part belonging to the time after
        // the hit is taken out, so it is not reflected as if it had acted before.
        const Z_Vector after = pull * (1.0f - f);
        velocity -= local ? ParticleTurnedBack(emitterRotation, after) : after;
        Z_Vector n = local ? ParticleTurnedBack(emitterRotation, surface) : surface;
        // Mirrors the velocity at the surface, which needs a unit normal, then damps it. A fall of
        // -4 in z onto (0, 0, 1) with a bounce of 0.5 gives 4 * 0.5 = 2 upwards.
        velocity = (velocity - n * (2.0f * velocity.Dot(n))) * b.bounce;
        spin *= b.bounce;
        // The time left in the step is travelled at the new velocity, starting from the hit point.
        const Z_Vector on = velocity * ((1.0f - f) * dt);
        PlaceAt(hit + (local ? ParticleTurned(emitterRotation, on) : on));
        break;
    }
    case 3:
        velocity = Z_Vector();
        stuck = true;
        PlaceAt(hit);
        break;
    default:  // 4: along the ground
        // Keeps the particle slightly above the ground, and clearing z stops the fall from
        // building up between steps.
        PlaceAt(hit + Z_Vector(0.0f, 0.0f, 0.01f));
        velocity.z = 0.0f;
        break;
    }
    // Comes after the collision response, so a type with m_StopOnChange also cancels the velocity
    // a bounce has just given.
    if (!dying) {
        if (b.endAction == 2)
            ChangeType(key);
        else if (b.endAction == 4)
            SpawnEmitter(key);
    }
}

namespace {

bool Farther(const Particle* a, const Particle* b)
{
    // Must stay a strict comparison: equal distances count as not farther, which ends the scans in
    // QuickSort.
    return a->cameraDistance > b->cameraDistance;
}

void InsertionSort(Particle** first, Particle** last)
{
    for (Particle** i = first + 1; i < last; ++i)
        for (Particle** j = i; j > first && Farther(*j, *(j - 1)); --j)
            std::swap(*j, *(j - 1));
}

void QuickSort(Particle** first, Particle** last)
{
    while (last - first > 16) {
        // Holds the particle pointer and not its slot, so swaps cannot change the pivot during the
        // partition.
        Particle* pivot = first[(last - first) / 2];
        Particle** i = first;
        Particle** j = last - 1;
        // Both scans stop at particles as far away as the pivot, which keeps them inside the
        // range. Afterwards first to j and i to last remain to be sorted, and a particle left
        // between them is already in place.
        while (i <= j) {
            while (Farther(*i, pivot))
                ++i;
            while (Farther(pivot, *j))
                --j;
            if (i <= j) {
                std::swap(*i, *j);
                ++i;
                --j;
            }
        }
        // Recurse into the smaller side, loop on the larger.
        if (j + 1 - first < last - i) {
            QuickSort(first, j + 1);
            first = i;
        } else {
            QuickSort(i, last);
            last = j + 1;
        }
    }
    if (last - first > 1)
        InsertionSort(first, last);
}

uint32_t TextureOf(const Particle* p)
{
    // Texture 0 stands for none, so particles without an animation can share a batch.
    if (!p->type || !p->type->m_UVAnimation)
        return 0;
    const UVAnimation* animation = GetParticleUVAnimationCache().Get(p->type->m_UVAnimation);
    return animation ? animation->GetTexture() : 0;
}

}  // namespace

// Reads cameraDistance only, so the caller must have set it for each particle beforehand.
void ParticleSortForDrawing(std::vector<Particle*>& list)
{
    if (list.size() > 1)
        QuickSort(list.data(), list.data() + list.size());
}

// The counts follow the list's order and add up to its size. 1200 particles of one look give 500,
// 500 and 200. A look that returns after another one starts a new batch, because merging them
// would break the depth order.
std::vector<uint32_t> ParticlePlanBatches(const std::vector<Particle*>& list)
{
    std::vector<uint32_t> batches;
    uint32_t count = 0;
    uint32_t texture = 0, source = 0, dest = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const Particle* p = list[i];
        const uint32_t t = TextureOf(p);
        // The first particle has no predecessor, so the initial zeros must not count as a change.
        const bool change = i > 0 && (t != texture || p->sourceBlend != source || p->destBlend != dest);
        if (count > 0 && (count == PARTICLE_BATCH_MAX || change)) {
            batches.push_back(count);
            count = 0;
        }
        texture = t;
        source = p->sourceBlend;
        dest = p->destBlend;
        ++count;
    }
    if (count > 0)
        batches.push_back(count);
    return batches;
}
