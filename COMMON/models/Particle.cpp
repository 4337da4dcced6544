// Particle initialisation from its type, the per-step update of size,
// colour, alpha and motion, and the draw list's order and batches.
#include "models/Particle.h"

#include <algorithm>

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

float Channel(uint32_t argb, int shift)
{
    return static_cast<float>((argb >> shift) & 0xFFu) / 255.0f;
}

uint32_t Pack(float value, int shift)
{
    value = std::clamp(value, 0.0f, 1.0f);
    return static_cast<uint32_t>(value * 255.0f + 0.5f) << shift;
}

const Z_Vector kWind(0.02f, 0.0f, 0.0f);

}  // namespace

void Particle::SetCorners()
{
    const float w = width, h = height;
    if (triangle) {
        const float c[3][2] = {{-w / 4, -h / 4}, {3 * w / 4, -h / 4}, {-w / 4, 3 * h / 4}};
        for (int i = 0; i < 3; ++i) {
            corners[i][0] = c[i][0];
            corners[i][1] = c[i][1];
        }
        return;
    }
    const float c[4][2] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {-w / 2, h / 2}, {w / 2, h / 2}};
    for (int i = 0; i < 4; ++i) {
        corners[i][0] = c[i][0];
        corners[i][1] = c[i][1];
    }
}

uint32_t Particle::WriteVertices(ParticleVertex* out, const Z_Matrix& billboard) const
{
    Z_Vector side(billboard.m[4], billboard.m[5], billboard.m[6]);
    Z_Vector up(billboard.m[8], billboard.m[9], billboard.m[10]);
    if (angle != 0.0f) {
        const float radians = angle * (3.14159265358979f / 180.0f);
        const float c = Z_CosF(radians), s = Z_SinF(radians);
        const Z_Vector turnedSide = side * c + up * s;
        up = up * c - side * s;
        side = turnedSide;
    }
    const uint32_t count = triangle ? 3 : 4;
    for (uint32_t i = 0; i < count; ++i) {
        const Z_Vector p = position + side * corners[i][0] + up * corners[i][1];
        out[i] = ParticleVertex{p.x, p.y, p.z, color, uvs[i][0], uvs[i][1]};
    }
    return count;
}

void Particle::Init(const ParticleType* particleType)
{
    type = particleType;
    const ParticleFormat::TypeBlock defaults;
    const ParticleFormat::TypeBlock2 defaults2;
    const ParticleFormat::TypeBlock& b = particleType ? particleType->m_Block : defaults;
    const ParticleFormat::TypeBlock2& b2 = particleType ? particleType->m_Block2 : defaults2;
    age = 0.0f;
    life = b.life + b.lifeVariation * (Rand01() - 0.5f);
    remaining = life;
    inverseLife = life != 0.0f ? 1.0f / life : 0.0f;
    const float startW = ((Rand01() - 0.5f) * b.startWidthVariation + b.startWidth) * scale;
    const float startH = ((Rand01() - 0.5f) * b.startHeightVariation + b.startHeight) * scale;
    float endW = startW, endH = startH;
    if (b2.separateEndSize) {
        endW = ((Rand01() - 0.5f) * b.endWidthVariation + b.endWidth) * scale;
        endH = ((Rand01() - 0.5f) * b.endHeightVariation + b.endHeight) * scale;
    }
    width = startW;
    height = startH;
    widthRate = life != 0.0f ? (startW - endW) / life : 0.0f;
    heightRate = life != 0.0f ? (startH - endH) / life : 0.0f;
    SetCorners();
    sourceBlend = b.sourceBlend;
    destBlend = b.destBlend;
    fadeTime = (1.0f - b.alphaHold) * life;
    attractionStart = ((Rand01() - 0.5f) * b2.attractionStartVariation + b2.attractionStart) * scale;
    attractionEnd = ((Rand01() - 0.5f) * b2.attractionEndVariation + b2.attractionEnd) * scale;
    attractionHoldTime = (1.0f - b2.attractionHold) * life;
    stuck = false;
    angle = 0.0f;
    spin = 0.0f;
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

void Particle::Update(float dt)
{
    prevPosition = position;
    if (remaining - dt <= 0.0f) {
        remaining = 0.0f;
        return;
    }
    remaining -= dt;
    age += dt;
    if (widthRate != 0.0f || heightRate != 0.0f) {
        width -= dt * widthRate;
        height -= dt * heightRate;
        SetCorners();
    }
    const ParticleFormat::TypeBlock defaults;
    const ParticleFormat::TypeBlock& b = type ? type->m_Block : defaults;
    const float share = life != 0.0f ? remaining * inverseLife : 0.0f;
    uint32_t packed = 0;
    for (int shift : {16, 8, 0}) {
        const float end = Channel(b.endColor, shift);
        packed |= Pack(end + (Channel(b.startColor, shift) - end) * share, shift);
    }
    const float startAlpha = Channel(b.startColor, 24), endAlpha = Channel(b.endColor, 24);
    float alpha = startAlpha;
    if (remaining < fadeTime && fadeTime != 0.0f)
        alpha = startAlpha + (fadeTime - remaining) * (endAlpha - startAlpha) / fadeTime;
    color = packed | Pack(alpha * alphaMultiplier, 24);

    if (!stuck) {
        if (b.gravity)
            velocity.z -= 9.8f * dt;
        if (b.wind)
            velocity += kWind * dt;
        velocity += Z_Vector(b.acceleration[0], b.acceleration[1], b.acceleration[2]) * dt;
        position += velocity * dt;
    }
    if (b.facingMode == 3 || (b.facingMode >= 6 && b.facingMode <= 9)) {
        angle += dt * spin;
        while (angle >= 360.0f)
            angle -= 360.0f;
        while (angle < 0.0f)
            angle += 360.0f;
    }
}

namespace {

bool Farther(const Particle* a, const Particle* b)
{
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
        Particle* pivot = first[(last - first) / 2];
        Particle** i = first;
        Particle** j = last - 1;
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
    if (!p->type || !p->type->m_UVAnimation)
        return 0;
    const UVAnimation* animation = GetParticleUVAnimationCache().Get(p->type->m_UVAnimation);
    return animation ? animation->GetTexture() : 0;
}

}  // namespace

void ParticleSortForDrawing(std::vector<Particle*>& list)
{
    if (list.size() > 1)
        QuickSort(list.data(), list.data() + list.size());
}

std::vector<uint32_t> ParticlePlanBatches(const std::vector<Particle*>& list)
{
    std::vector<uint32_t> batches;
    uint32_t count = 0;
    uint32_t texture = 0, source = 0, dest = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const Particle* p = list[i];
        const uint32_t t = TextureOf(p);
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
