// The drawing side of projectiles: between two game turns each projectile in
// view is carried on from its last simulated state on drawing copies of its
// position, orientation, velocity and spin (flying, stuck in what it struck,
// bobbing on water), turned by its row's orientation mode, faded and drawn.
// Nothing here writes what the game turn reads.
#include <cmath>

#include "UnitsAndBuildings/Projectile.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "Data/DatLoader.h"
#include "Models/MaterialManager.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GlobalObjects.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/LightManager.h"
#include "World/ObjectGridTree.h"
#include "World/Terrain.h"
#include "Z_Rasterizer/Z_RastTable.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "models/Model.h"
#include "z_standard/Z_Color.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Matrix.h"

namespace {

constexpr float kDrawGravity = -9.8f;

Z_Vector DrawUnit(const Z_Vector& v)
{
    const float len = v.Length();
    return len > 0.0f ? v * (1.0f / len) : v;
}

Z_Vector DrawCross(const Z_Vector& a, const Z_Vector& b)
{
    return Z_Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The sprites' cell animations by projectile type (drawing only).
UVAnimationCache sSpriteCache;
UVAnimationHandle sSpriteAnimations[PROJECTILE_TYPE_COUNT] = {};
uint8_t sSpriteTried[PROJECTILE_TYPE_COUNT] = {};
uint32_t sDrawnSprites = 0;

// A direction across the view when the flight gives none (a projectile at
// rest): the world's up.
Z_Vector DrawFlightOrUp(const Z_Vector& v)
{
    return v.LengthSquared() > 1e-12f ? v : Z_Vector(0.0f, 0.0f, 1.0f);
}

// The eye the projectiles turn to (the cinematic camera's while it provides
// the view: both end up in the renderer's view).
Z_Vector sDrawEye;
uint32_t sDrawnProjectiles = 0;

Z_Quaternion DrawTurnBy(const Z_Quaternion& q, const Z_Vector& axis, float degrees)
{
    if (degrees == 0.0f || axis.LengthSquared() == 0.0f)
        return q;
    Z_Quaternion turn;
    turn.SetAxisAngleDegrees(axis, degrees);
    Z_Quaternion out = q;
    out.Multiply(turn);
    return out;
}

}  // namespace

void Projectile::SetDrawEye(const Z_Vector& eye)
{
    sDrawEye = eye;
}

int32_t Projectile::OrientByMode(Z_Matrix& out)
{
    if (AsFacesFlag() == 0) {
        m_VisualOrientation = m_VisualSpin;
        out = Z_Matrix(m_VisualPosition, m_VisualOrientation);
        return 1;
    }
    const int32_t mode = m_pRow->c9;
    Z_Vector x, y, z;
    const Z_Vector toEye = DrawUnit(sDrawEye - m_VisualPosition);
    // A projectile at rest turns as if it flew upwards (a zero flight would
    // leave the axes undefined).
    const Z_Vector flight = DrawFlightOrUp(m_VisualVelocity);
    if (mode == 0) {
        z = toEye;
        Z_Vector across = DrawCross(flight, z);
        if (across.LengthSquared() < 1e-12f)
            across = DrawCross(Z_Vector(0.0f, 1.0f, 0.0f), z);
        x = DrawUnit(across);
        y = DrawUnit(DrawCross(z, x));
    } else if (mode == 1) {
        y = DrawUnit(flight);
        x = DrawUnit(DrawCross(y, toEye));
        z = DrawUnit(DrawCross(x, y));
    } else if (mode == 2) {
        y = DrawUnit(flight);
        x = DrawUnit(DrawCross(y, Z_Vector(0.0f, 0.0f, 1.0f)));
        z = DrawUnit(DrawCross(x, y));
    } else {
        return 0;
    }
    Z_Matrix m;
    m.SetIdentity();
    const Z_Vector rows[3] = {x, y, z};
    for (int r = 0; r < 3; ++r) {
        m.m[4 * r] = rows[r].x;
        m.m[4 * r + 1] = rows[r].y;
        m.m[4 * r + 2] = rows[r].z;
    }
    Z_Quaternion q;
    q.SetFromMatrix(m);
    q.Multiply(m_VisualSpin);
    m_VisualOrientation = q;
    out = Z_Matrix(m_VisualPosition, m_VisualOrientation);
    return 1;
}

int32_t Projectile::AsFacesFlag() const
{
    // The row's faces value: column 25.
    return static_cast<int32_t>(m_pRow->c25);
}

void Projectile::VisualStep(float dt)
{
    const ProjectileRow row = Row();
    const int32_t mode = row.FlightMode();
    if (mode == 3) {
        const Z_Vector v = m_VisualVelocity;
        const Z_Vector v2(v.x, v.y, v.z + row.GravityFactor() * kDrawGravity * dt);
        m_VisualPosition += (v + v2) * (0.5f * dt);
        m_VisualVelocity = v2;
    } else if (mode == 4) {
        m_VisualPosition += m_VisualVelocity * dt;
    } else if (mode == 5) {
        const Terrain* t = gLevel.GetTerrain();
        const Z_Vector old = m_VisualPosition;
        m_VisualPosition.x += m_VisualVelocity.x * dt;
        m_VisualPosition.y += m_VisualVelocity.y * dt;
        const float ground = t != nullptr ? t->GetHeight(m_VisualPosition.x, m_VisualPosition.y) : 0.0f;
        m_VisualPosition.z = ground + row.GroundClearance() + row.GroundOffset();
        if (dt != 0.0f)
            m_VisualVelocity = (m_VisualPosition - old) * (1.0f / dt);
    }
}

void Projectile::UpdateVisual(uint32_t t)
{
    if (m_pRow == nullptr)
        return;
    const float dt = static_cast<float>(t - m_LastVisualUpdate) * 0.001f;
    // The drawn opacity starts from the turn's; the turn's own stays as the
    // turn left it (saved games keep it).
    m_DrawAlpha = m_Alpha;
    if (m_State != PROJECTILE_FLYING && m_State != PROJECTILE_STUCK && m_State != PROJECTILE_LYING)
        return;
    const ProjectileRow row = Row();
    if (m_State == PROJECTILE_STUCK) {
        // The segment lies in the frame of the object it struck (whether or
        // not that was its target): it moves with the object. After a ground
        // hit it lies in world coordinates.
        Z_Vector start = m_StickStart, end = m_StickEnd;
        GameObject* in = m_pStuckIn != nullptr && !m_pStuckIn->IsFree() ? m_pStuckIn : nullptr;
        if (in != nullptr) {
            in->m_Orientation.Rotate(start);
            in->m_Orientation.Rotate(end);
            start += in->m_Position;
            end += in->m_Position;
        }
        m_VisualVelocity = end - start;
        m_VisualPosition = start;
        if (in != nullptr && in->GetClassId() == OBJECT_CLASS_UNIT)
            m_VisualPosition -= m_VisualVelocity * 0.5f;
        m_VisualSpin = DrawTurnBy(m_VisualSpin, m_SpinAxis, dt * m_VisualSpinRate);
    } else if (m_State == PROJECTILE_LYING) {
        float level;
        const Terrain* terrain = gLevel.GetTerrain();
        if (terrain != nullptr && terrain->GetWaterLevel(m_VisualPosition.x, m_VisualPosition.y, &level)) {
            const uint32_t phase = (m_BobPhase - m_BobStart + t) % 1800u;
            m_VisualPosition.z = level - 0.1f + 0.25f * std::sin(static_cast<float>(phase) / 1800.0f * 6.28318531f);
        }
        m_VisualSpinRate -= dt * 180.0f;
        if (m_VisualSpinRate < 0.0f)
            m_VisualSpinRate = 0.0f;
        m_VisualSpin = DrawTurnBy(m_VisualSpin, m_SpinAxis, dt * m_VisualSpinRate);
    }
    const Z_Matrix placed(m_VisualPosition, m_VisualOrientation);
    if (m_pModel != nullptr && row.ModelKind() == 2)
        m_pModel->Pose(t, placed);
    Z_Matrix oriented;
    if (!OrientByMode(oriented))
        return;
    const float age = static_cast<float>(t - m_StateTime) * 0.001f;
    if (m_State == PROJECTILE_FLYING) {
        VisualStep(dt);
        const Terrain* terrain = gLevel.GetTerrain();
        if (terrain != nullptr && m_VisualPosition.x >= 0.0f && m_VisualPosition.y >= 0.0f &&
            m_VisualPosition.x <= static_cast<float>(terrain->GetWorldWidth()) &&
            m_VisualPosition.y <= static_cast<float>(terrain->GetWorldHeight()) &&
            terrain->GetHeight(m_VisualPosition.x, m_VisualPosition.y) <= m_VisualPosition.z) {
            const float fs = row.FadeStart(), fe = row.FadeEnd();
            if (fe > 0.0f && age >= fs && age <= fe && fe > fs)
                m_DrawAlpha = 1.0f - (age - fs) / (fe - fs);
        }
    } else if (m_State == PROJECTILE_LYING) {
        const float fs = row.FadeStart(), fe = row.FadeEnd();
        if (fe > 0.0f && age >= fs && age <= fe && fe > fs)
            m_DrawAlpha = 1.0f - (age - fs) / (fe - fs);
    } else {
        const float fs = row.RemainsFadeStart(), fe = row.RemainsLifetime();
        if (age >= fs && age <= fe && fe > fs)
            m_DrawAlpha = 1.0f - (age - fs) / (fe - fs);
    }
    m_LastVisualUpdate = t;
}

float Projectile::GetDrawAlpha() const
{
    return FogAlpha(FogOfWar::GetVisibility(m_VisualPosition.x, m_VisualPosition.y), m_DrawAlpha);
}

int32_t Projectile::Render()
{
    if (m_pRow == nullptr)
        return 0;
    const ProjectileRow row = Row();
    if (!gGameOptions.GetMaturity() && m_pRow->c85 != 0)
        return 0;
    if (FogOfWar::GetVisibility(m_VisualPosition.x, m_VisualPosition.y) < 0.5f)
        return 0;
    const Z_Color colour(1.0f, 1.0f, 1.0f, GetDrawAlpha());
    Z_Matrix m(m_VisualPosition, m_VisualOrientation);
    const float s = m_Size > 0.0f ? m_Size : 1.0f;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[4 * r + c] *= s;
    const bool asModel = ((m_State == PROJECTILE_FLYING || m_State == PROJECTILE_LYING) && row.ModelKind() == 2) ||
                         (m_State == PROJECTILE_STUCK && row.RemainsKind() == 2);
    if (asModel && m_pModel != nullptr) {
        m_pModel->SetHighlight(1, colour);
        m_pModel->SetAlpha(0, colour.a);
        m_pModel->Render(m);
        return 1;
    }
    const bool asSprite = ((m_State == PROJECTILE_FLYING || m_State == PROJECTILE_LYING) && row.ModelKind() == 1) ||
                          (m_State == PROJECTILE_STUCK && row.RemainsKind() == 1);
    if (asSprite && row.ModelId() != -1)
        return RenderSprite(colour);
    return 0;
}

int32_t Projectile::RenderSprite(const Z_Color& colour)
{
    if (!RasterizerIsReady() || RastDrawIndexedTriList == nullptr)
        return 0;
    Z_Material* material = gMaterialManager.GetMaterialData(static_cast<uint32_t>(m_SpriteMaterial), 0);
    if (material == nullptr)
        return 0;
    const uint32_t t = m_LastVisualUpdate;
    if (!m_SpriteBound) {
        // Bound on the first draw and started at the game time of the
        // state it is in, so a frame shows the cell of its game time.
        m_SpriteBound = 1;
        m_SpriteAnimator.SetAnimation(&sSpriteCache, ProjectileManager::GetSpriteAnimation(m_Type));
        m_SpriteAnimator.Start(m_StateTime);
    }
    m_SpriteAnimator.Update(t);
    // The sprite's own rotation without the model's scale: its quad is the
    // size on each edge. Its foot is at the projectile's point.
    const float s = m_Size > 0.0f ? m_Size : 1.0f;
    Z_Matrix m(m_VisualPosition, m_VisualOrientation);
    m.m[14] += 0.5f * s;
    RasterizerSetWorldMatrix(m);
    m_SpriteQuad.SetSize(s, s);
    m_SpriteQuad.SetColor(colour);
    m_SpriteQuad.m_Material = material;
    float u[4], v[4];
    for (uint32_t i = 0; i < 4; ++i)
        m_SpriteAnimator.GetCornerUV(i, &u[i], &v[i]);
    m_SpriteQuad.SetTexCoords(Z_Vector2(u[2], v[2]), Z_Vector2(u[3], v[3]), Z_Vector2(u[0], v[0]),
                              Z_Vector2(u[1], v[1]));
    uint32_t oldSource = 0, oldDest = 0;
    const uint32_t oldBlend = RastSetBlendMode(1, &oldSource, &oldDest, 5, 6);
    const uint32_t oldZWrite = RastSetZWrite(0);
    const uint32_t oldLighting = RastSetLighting(0, 0);
    const uint32_t oldColourVertex = RastSetColorVertex(1);
    // Both faces: the quad may be seen from behind (mode 2 lies flat).
    const uint32_t oldCull = RastSetCullMode(1);
    m_SpriteQuad.Draw();
    RastSetCullMode(oldCull);
    RastSetColorVertex(oldColourVertex);
    RastSetLighting(oldLighting, 0);
    RastSetZWrite(oldZWrite);
    RastSetBlendMode(oldBlend, nullptr, nullptr, oldSource, oldDest);
    ++sDrawnSprites;
    return 1;
}

UVAnimationCache& ProjectileManager::GetSpriteCache()
{
    return sSpriteCache;
}

UVAnimationHandle ProjectileManager::GetSpriteAnimation(int32_t type)
{
    if (type < 0 || type >= PROJECTILE_TYPE_COUNT)
        return nullptr;
    if (!sSpriteTried[type]) {
        sSpriteTried[type] = 1;
        const auto* row = static_cast<const DatProjectilesRow*>(gDatLoader.FindRow(DAT_Projectiles, type));
        if (row != nullptr && !row->c4.IsEmpty()) {
            // The console's folder below the start-up folder.
            Z_String path(Z_GetStartupDirectory());
            path += u"\\Interface\\Uvas\\Console\\";
            path += row->c4;
            sSpriteAnimations[type] = UVAnimation::Load(sSpriteCache, path);
        }
    }
    return sSpriteAnimations[type];
}

void ProjectileManager::ReleaseSpriteAnimations()
{
    for (int32_t i = 0; i < PROJECTILE_TYPE_COUNT; ++i) {
        if (sSpriteAnimations[i] != nullptr)
            sSpriteCache.Release(sSpriteAnimations[i]);
        sSpriteAnimations[i] = nullptr;
        sSpriteTried[i] = 0;
    }
}

uint32_t ProjectileManager::GetDrawnSpriteCount()
{
    return sDrawnSprites;
}

void Projectile::SetDetailLevel(int32_t level)
{
    if (m_pRow != nullptr && Row().ModelKind() == 2 && m_pModel != nullptr)
        m_pModel->SetVariant(level, gGameClock.GetGameTime(), 1);
}

void ProjectileManager::UpdateFrame(uint32_t now)
{
    Projectile::SetDrawEye(gRastView.eye);
    const Z_List<GameObject*>* seen = gObjectGridTree.GetInViewList(OBJECT_CLASS_PROJECTILE);
    if (seen == nullptr)
        return;
    for (Z_List<GameObject*>::Node* n = seen->GetHead(); n != nullptr; n = n->Next()) {
        Projectile* p = static_cast<Projectile*>(n->Data());
        if (!p->IsFree())
            p->UpdateVisual(now);
    }
}

void ProjectileManager::Draw()
{
    sDrawnProjectiles = 0;
    sDrawnSprites = 0;
    LightManager::SelectSets({1, 3});
    const Z_List<GameObject*>* seen = gObjectGridTree.GetInViewList(OBJECT_CLASS_PROJECTILE);
    if (seen == nullptr)
        return;
    for (Z_List<GameObject*>::Node* n = seen->GetHead(); n != nullptr; n = n->Next()) {
        Projectile* p = static_cast<Projectile*>(n->Data());
        if (!p->IsFree())
            sDrawnProjectiles += static_cast<uint32_t>(p->Render());
    }
}

uint32_t ProjectileManager::GetDrawnCount()
{
    return sDrawnProjectiles;
}
