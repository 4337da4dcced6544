/*
 * Runs the life of fixed map props: placing them, wearing them down by hits and fire, collapsing
 * them into remains and fading them for the camera. Fire damage feeds a stored fire value as well
 * as lowering hit points, and the turn step turns that fire into more damage, so both routes meet
 * in one destruction check. That check swaps kind row, model and boxes in place and keeps the
 * intact model for a short fade. The frame step resets the opacity, and the two tree-fade calls
 * expect to run after it.
 */
#include "World/StaticObject.h"
#include "World/WorldOccupants.h"

#include <cmath>
#include <cstring>

#include "Data/DatLoader.h"
#include "World/EffectManager.h"
#include "World/WorldModel.h"
#include "Game/TurnClock.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/ObjectGridTree.h"
#include "World/StaticObjectIndex.h"
#include "World/StaticObjectManager.h"
#include "World/Terrain.h"
#include "World/VisualObjectManager.h"
#include "World/Weather.h"
#include "z_standard/Z_FatalError.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Random.h"
#include "z_standard/Z_String.h"

namespace {

constexpr int32_t kFire80 = 80 << 16;
constexpr int32_t kFire35 = 35 << 16;
constexpr int32_t kFireMax = 100 << 16;
constexpr int32_t kFixed015 = 9830;  // 0.15
constexpr int32_t kEmberProjectile = 29;
constexpr int32_t kNeutralPlayer = 9;
constexpr int32_t kFireEffect = 85;
constexpr uint32_t kFadeMs = 1200;
constexpr uint32_t kRemainsFadeMs = 500;

// A float as 16.16: times 65536, plus 0.5, truncated.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

float ClampF(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// The effect of a ground style (0, 1, 2) from a base id; -1 for others.
int32_t ByGroundStyle(int32_t base)
{
    const Terrain* t = gLevel.GetTerrain();
    const int32_t style = t != nullptr ? t->GetGroundStyle() : 0;
    return style >= 0 && style <= 2 ? base + style : -1;
}

// The kind's hit points in 16.16; rows above 32767 count as 32767.
int32_t MaxHitPoints(const DatStaticObjectsRow* row)
{
    // 32767 is the largest whole part a signed 16.16 value can hold; 32768 shifted by 16 would
    // turn negative.
    const uint32_t hp = row->c6 > 32767u ? 32767u : row->c6;
    return static_cast<int32_t>(hp << 16);
}

const DatModelsRow* ModelRow(int32_t id)
{
    return static_cast<const DatModelsRow*>(gDatLoader.FindRow(DAT_Models, id));
}

}  // namespace

int32_t StaticDamageFactorColumn(int32_t type)
{
    // Columns 11..16 hold the factors of damage types 1, 5, 0, 3, 2, 4.
    switch (type) {
    case 1: return 11;
    case 5: return 12;
    case 0: return 13;
    case 3: return 14;
    case 2: return 15;
    case 4: return 16;
    default: return -1;
    }
}

namespace {
float DamageFactor(const DatStaticObjectsRow* row, int32_t type)
{
    switch (StaticDamageFactorColumn(type)) {
    case 11: return row->c11;
    case 12: return row->c12;
    case 13: return row->c13;
    case 14: return row->c14;
    case 15: return row->c15;
    case 16: return row->c16;
    default: return 1.0f;
    }
}
}  // namespace

StaticObject::StaticObject()
{
    m_ObstacleBox.Clear();
}

StaticObject::~StaticObject() = default;

// --- Virtual operations -------------------------------------------------------

int32_t StaticObject::IsDead()
{
    // A collapse leaves the remains with one hit point, so IsDestroyed alone would report them as
    // standing; the kind decides instead.
    return m_Kind == STATIC_KIND_REMAINS ? 1 : IsDestroyed();
}

int32_t StaticObject::IsHiddenFrom(int32_t player)
{
    return FogOfWar::IsPositionVisible(player, this) ? 0 : 1;
}

int32_t StaticObject::IsAlliedWith(int32_t)
{
    return 0;
}

// Writes the fields in the order in which Load reads them, so a change to one needs the same
// change in the other. The first failed write ends the chain and returns 0.
int32_t StaticObject::Save(Z_File& file)
{
    const uint32_t version = STATIC_OBJECT_VERSION;
    const int32_t words[6] = {m_Kind, m_HitPoints, m_Fire, m_WaterBody, m_MarkerValue, 0};
    const int32_t marker[2] = {m_MarkerCount, m_MarkerType};
    return file.Write(&version, 4, 1) && file.Write(words, 4, 5) && file.Write(m_Scale, 4, 3) &&
                   file.Write(&m_AIMarkerWeight, 1, 1) && file.Write(marker, 4, 2)
               ? 1
               : 0;
}

// Reads the whole record into locals and checks it before touching the object, so a refused record
// leaves the fields as they were. Fire is clamped to 0..100, while hit points are taken as saved.
int32_t StaticObject::Load(Z_File& file)
{
    uint32_t version = 0;
    int32_t words[5];
    float scale[3];
    uint8_t weight = 0;
    int32_t marker[2];
    if (!file.Read(&version, 4, 1) || version != STATIC_OBJECT_VERSION || !file.Read(words, 4, 5) ||
        !file.Read(scale, 4, 3) || !file.Read(&weight, 1, 1) || !file.Read(marker, 4, 2))
        return 0;
    if (words[0] < -1 || words[0] >= STATIC_KIND_COUNT ||
        (words[0] >= 0 && gDatLoader.FindRow(DAT_StaticObjects, words[0]) == nullptr))
        return 0;
    for (float s : scale)
        if (!std::isfinite(s))
            return 0;
    if (words[0] != m_Kind && words[0] >= 0)
        SetKindRow(words[0]);
    m_Kind = words[0];
    m_HitPoints = words[1];
    m_Fire = Clamp(words[2], 0, kFireMax);
    m_WaterBody = words[3];
    m_MarkerValue = words[4];
    std::memcpy(m_Scale, scale, sizeof m_Scale);
    m_AIMarkerWeight = weight;
    m_MarkerCount = marker[0];
    m_MarkerType = marker[1];
    return 1;
}

// --- Kind row and model -----------------------------------------------------------

void StaticObject::SetKindRow(int32_t kind)
{
    m_Kind = kind;
    // The row is read at once, so the kind must exist in the table; Load looks it up before
    // calling here.
    m_pKindRow = gDatLoader.GetStaticObjects(kind);
    m_HasRemains = m_pKindRow->c19 != 0;
}

int32_t StaticObject::IsMarker() const
{
    return (m_Kind == STATIC_KIND_AI_MARKER || m_Kind == STATIC_KIND_HORSE_MARKER ||
            m_Kind == STATIC_KIND_WATER_POINT)
               ? 1
               : 0;
}

int32_t StaticObject::IsDamageable() const
{
    return m_pKindRow != nullptr && m_pKindRow->c20 != 0 ? 1 : 0;
}

float StaticObject::GetDamageFactor(int32_t type) const
{
    return m_pKindRow != nullptr ? DamageFactor(m_pKindRow, type) : 1.0f;
}

int32_t StaticObject::GetMaterialClass() const
{
    return m_pKindRow != nullptr ? m_pKindRow->c17 : 0;
}

uint32_t StaticObject::GetHitTestValue(uint32_t column) const
{
    if (m_pKindRow == nullptr)
        return 0;
    switch (column) {
    case 21: return m_pKindRow->c21;
    case 22: return static_cast<uint32_t>(m_pKindRow->c22);
    case 23: return m_pKindRow->c23;
    case 24: return m_pKindRow->c24;
    default: return 0;
    }
}

int32_t StaticObject::IsObstacle() const
{
    if (m_pKindRow == nullptr)
        return 0;
    const int32_t model = static_cast<int32_t>(m_pKindRow->c2);
    if (model == -1)
        return 0;
    const DatModelsRow* row = ModelRow(model);
    return row != nullptr && row->c3 != 0 ? 1 : 0;
}

// Leaves the object without a model, borrows the manager's model of the kind (c10 set) or loads
// one of its own. Only a model that the object loaded itself may be freed by it.
void StaticObject::SetUpModel()
{
    m_pModel = nullptr;
    if (m_pKindRow->c9 == 0)
        return;
    if (m_pKindRow->c10 != 0) {
        m_pModel = StaticObjectManager::GetSharedModel(m_Kind);
        return;
    }
    // Without a model system (tools, harnesses) the object goes without, as
    // does a kind whose model row names no file.
    const int32_t id = static_cast<int32_t>(m_pKindRow->c2);
    if (!WorldModel::IsAvailable() || WorldModel::GetFileName(id).IsEmpty())
        return;
    m_pModel = WorldModel::Load(id);
    if (m_pModel == nullptr) {
        Z_String text;
        text.Format(u"Static Model Initialization Failed : (%s)", WorldModel::GetFileName(id));
        Z_FatalStop(text, "StaticObject", 392);
    }
    WorldModel::Start(m_pModel, gGameClock.GetGameTime());
}

// Needs the model and the position in place. Footprint and box fall back to half-extents of 1 when
// the model gives none, whereas the obstacle box stays cleared, so HitTest then finds nothing.
void StaticObject::ComputeBoxes()
{
    m_ObstacleBox.Clear();
    Z_OrientedBox box;
    if (m_pModel != nullptr && WorldModel::GetBox(m_pModel, 0, 0, box))
        m_FootprintHalfExtents = box.m_HalfExtents;
    else
        m_FootprintHalfExtents.Set(1.0f, 1.0f, 1.0f);
    if (m_pModel != nullptr && WorldModel::GetBox(m_pModel, 1, 0, box))
        m_BoxHalfExtents = box.m_HalfExtents;
    else
        m_BoxHalfExtents.Set(1.0f, 1.0f, 1.0f);
    if (m_pModel != nullptr && WorldModel::GetBox(m_pModel, 4, 1, box)) {
        m_ObstacleBox = box;
        m_ObstacleBox.m_Centre += m_Position;
    }
}

// --- Lifecycle ----------------------------------------------------------------

void StaticObject::Init(int32_t kind, const Z_Vector& position, const Z_Quaternion& orientation, uint32_t poolIndex)
{
    Activate();
    m_Position = position;
    m_Orientation = orientation;
    // The row comes first because hit points and model are read from it, and the model then feeds
    // the boxes. The visual object is created last, when the rest is set.
    SetKindRow(kind);
    m_HitPoints = MaxHitPoints(m_pKindRow);
    m_Fire = 0;
    m_Alpha = 1.0f;
    m_RemainsAlpha = 1.0f;
    m_pOldModel = nullptr;
    m_DestructionTime = 0;
    m_LastEmberTime = 0;
    m_EmberInterval = 4000;
    m_TreeFadeOut = m_TreeFadeIn = 0;
    m_TreeFadeStart = 0;
    SetUpModel();
    ComputeBoxes();
    if (gObjectGridTree.IsBuilt()) {
        gObjectGridTree.AddObject(this);
        m_InGrid = 1;
    }
    m_InIndex = gStaticObjectIndex.Insert(this, poolIndex);
    m_pVisual = IsMarker() ? nullptr : VisualObjectManager::CreateForStatic(this);
}

// Each effect keeps the address of the slot that points to it, so that link is cut along with the
// pointer and no effect refers into this object afterwards.
void StaticObject::KillEffects()
{
    Effect** slots[4] = {&m_pHitEffect, &m_pFireEffects[0], &m_pFireEffects[1], &m_pFireEffects[2]};
    for (Effect** slot : slots) {
        if (*slot != nullptr) {
            (*slot)->Kill();
            (*slot)->m_ppOwnerSlot = nullptr;
            *slot = nullptr;
        }
    }
    m_FirePlaced[0] = m_FirePlaced[1] = m_FirePlaced[2] = 0;
}

void StaticObject::Shutdown()
{
    if (m_Kind < 0 && IsFree())
        return;
    KillEffects();
    if (m_pVisual != nullptr) {
        m_pVisual->Detach();
        VisualObjectManager::Release(m_pVisual);
        m_pVisual = nullptr;
    }
    if (m_InGrid && gObjectGridTree.IsBuilt())
        gObjectGridTree.DetachObject(this);
    m_InGrid = 0;
    if (m_InIndex)
        gStaticObjectIndex.Remove(this);
    m_InIndex = 0;
    if (!IsFree())
        Release();
    // Ownership is read from the row, so this must run before m_pKindRow is cleared below. A
    // shared model stays with the manager, and so does an old model whose m_OldModelKind is 0 or
    // more.
    if (m_pKindRow != nullptr && m_pKindRow->c10 == 0)
        WorldModel::Free(m_pModel);
    if (m_pOldModel != nullptr && m_OldModelKind < 0)
        WorldModel::Free(m_pOldModel);
    m_Kind = -1;
    m_pKindRow = nullptr;
    m_HasRemains = false;
    m_WaterBody = -1;
    m_HitPoints = 0;
    m_Fire = 0;
    m_RemainsAlpha = 1.0f;
    m_pModel = nullptr;
    m_pOldModel = nullptr;
    m_DestructionTime = 0;
    m_SaveVersion = STATIC_OBJECT_VERSION;
    m_ObstacleBox.Clear();
}

// --- Damage and fire ----------------------------------------------------------

int32_t StaticObject::IsDestroyed() const
{
    if (IsMarker())
        return 0;
    return static_cast<float>(m_HitPoints) * (1.0f / 65536.0f) > 0.0f ? 0 : 1;
}

// Fire damage both feeds the blaze and hits directly, and wetness weakens both. With amount 10 and
// wetness 0.5 the fire share is 10 x 0.25 = 2.5, AddFire gets 3.75, and the direct part is 10 x
// 0.85 = 8.5 before the kind's factor. When dry, AddFire gets 15 and the direct part is 10; at
// wetness 1 they are 0 and 7.
void StaticObject::ApplyDamage(int32_t amount, int32_t type, int32_t halve)
{
    if (m_pKindRow == nullptr)
        return;
    int32_t a = halve ? Z_FixedMul(amount, 1 << 15) : amount;
    if (type == 3) {
        float w = Weather::GetWetness();
        if (w > 1.0f)
            w = 1.0f;
        const int32_t fireShare = w > 0.0f ? Z_FixedMul(a, Z_ToFixedFloat(0.5f - 0.5f * w)) : a;
        AddFire(Z_FixedMul(fireShare, Z_ToFixedFloat(1.5f)));
        if (w > 0.0f)
            a = Z_FixedMul(a, Z_ToFixedFloat(1.0f - 0.3f * w));
        a = Z_FixedMul(a, Z_ToFixedFloat(DamageFactor(m_pKindRow, 3)));
    } else if (type >= 0 && type <= 5) {
        a = Z_FixedMul(a, Z_ToFixedFloat(DamageFactor(m_pKindRow, type)));
    }
    ChangeHitPoints(-a);
    // Read after the hit points change: a collapse just now has already swapped in the flag of the
    // remains. A running hit effect is not doubled; UpdateFrame empties the slot once it has
    // ended.
    if (m_HasRemains && m_pHitEffect == nullptr) {
        const int32_t kind = ByGroundStyle(type == 3 ? 438 : 441);
        if (kind >= 0)
            if (Effect* e = EffectManager::SpawnEffect(kind, &m_pHitEffect))
                e->SetPosition(Z_Vector(m_Position.x, m_Position.y, m_Position.z + 1.0f));
    }
}

void StaticObject::ChangeHitPoints(int32_t delta)
{
    if (!IsDamageable())
        return;
    const int32_t maximum = MaxHitPoints(m_pKindRow);
    const int64_t v = static_cast<int64_t>(m_HitPoints) + delta;
    m_HitPoints = static_cast<int32_t>(v < 0 ? 0 : v > maximum ? maximum : v);
    CheckDestruction();
}

void StaticObject::AddFire(int32_t amount)
{
    if (m_pKindRow == nullptr)
        return;
    const int32_t rate = Z_ToFixedFloat(m_pKindRow->c7);
    const int64_t v = static_cast<int64_t>(m_Fire) + Z_FixedMul(amount, rate);
    m_Fire = static_cast<int32_t>(v < 0 ? 0 : v > kFireMax ? kFireMax : v);
}

// Turns a destroyed prop into remains in the same slot. The order matters: the fire value picks
// the effect before it is zeroed, and the terrain is unmarked while the object still has its
// intact kind and obstacle box. Kinds without the remains flag stay at 0 hit points and keep their
// model.
void StaticObject::CheckDestruction()
{
    if (!IsDestroyed() || !m_HasRemains)
        return;
    // 1. The collapse effect, by whether it burned.
    const int32_t effect = ByGroundStyle(m_Fire > 0 ? 433 : 446);
    if (effect >= 0)
        if (Effect* e = EffectManager::SpawnEffect(effect, nullptr))
            e->SetPosition(m_Position);
    // 2. Its terrain marks go; overlapping neighbours mark theirs again.
    if (Terrain* t = gLevel.GetTerrain())
        t->UnmarkStaticObject(*this);
    // 3. The intact model fades out.
    if (m_pOldModel != nullptr && m_OldModelKind < 0)
        WorldModel::Free(m_pOldModel);
    m_pOldModel = m_pModel;
    // Taken from the intact kind's row, which SetKindRow replaces below; -1 tells the fade and
    // Shutdown that the object must free the old model itself.
    m_OldModelKind = m_pKindRow->c10 != 0 ? m_Kind : -1;
    if (m_pVisual != nullptr)
        m_pVisual->m_pOldModel = m_pOldModel;
    m_RemainsAlpha = 1.0f;
    m_DestructionTime = gGameClock.GetGameTime();
    // 4. The remains.
    m_Fire = 0;
    // One hit point makes IsDestroyed false again, so the next check does not start the collapse
    // over.
    m_HitPoints = 1 << 16;
    SetKindRow(STATIC_KIND_REMAINS);
    m_pModel = StaticObjectManager::GetSharedModel(STATIC_KIND_REMAINS);
    if (m_pVisual != nullptr)
        m_pVisual->m_Kind = STATIC_KIND_REMAINS;
    KillEffects();
    ComputeBoxes();
    // 5. Sight through it changed for everyone.
    FogOfWar::MarkAllBuildingSightDirty();
    FogOfWar::MarkAllUnitSightDirty();
}

// Burns the object for one turn. With fire 50, burn rate 1 and a turn of 0.2 seconds the damage is
// 50 x 0.2 x 0.15 = 1.5 hit points, and the fire step is 10 x 0.2 = 2. Fire above 80 grows by the
// step, below 35 it shrinks, and between them it holds: 90 becomes 92, 30 becomes 28.
void StaticObject::UpdateTurn(uint32_t now)
{
    if (m_Fire == 0 || m_pKindRow == nullptr)
        return;
    const int32_t rate = Z_ToFixedFloat(m_pKindRow->c7);
    const int32_t turn = GameTurnClock().GetTurnSeconds();
    ChangeHitPoints(-Z_FixedMul(Z_FixedMul(Z_FixedMul(m_Fire, rate), turn), kFixed015));
    const int32_t step = Z_FixedMul(Z_FixedMul(10 << 16, turn), rate);
    // Read after the damage, because a collapse sets m_Fire to 0; the step then takes it below 0
    // and the clamp brings it back.
    int64_t fire = m_Fire;
    if (m_Fire > kFire80) {
        fire += step;
        SpreadFire(now, static_cast<int32_t>(fire > INT32_MAX ? INT32_MAX : fire));
    }
    if (fire < kFire35)
        fire -= step;
    m_Fire = static_cast<int32_t>(fire < 0 ? 0 : fire > kFireMax ? kFireMax : fire);
}

// Gets the fire before it is clamped to 100, which can shorten the interval: 90 gives 1 + 0.24 /
// 0.34, truncated to 1 step and 4000 ms, while 102 gives 1 + 0.36 / 0.34, truncated to 2 steps and
// 2000 ms.
void StaticObject::SpreadFire(uint32_t now, int32_t raisedFire)
{
    const float f = static_cast<float>(raisedFire) / 65536.0f * 0.01f;
    if (f < 0.66f)
        return;
    const int32_t steps = static_cast<int32_t>(1.0f + (f - 0.66f) / 0.34f);
    m_EmberInterval = 4000u / static_cast<uint32_t>(steps < 1 ? 1 : steps);
    if (now - m_LastEmberTime >= m_EmberInterval) {
        m_LastEmberTime = now;
        ThrowEmbers(1);
    }
}

// Stops at the first projectile that cannot be created. An ember starts at a bone, turned and
// moved into world space, or at m_Position when the bone is not found.
void StaticObject::ThrowEmbers(uint32_t n)
{
    if (m_pModel == nullptr)
        return;
    m_LastEmberTime = gGameClock.GetGameTime();
    for (uint32_t i = 0; i < n; ++i) {
        GameObject* p =
            Occupants().CreateProjectile(kEmberProjectile, kNeutralPlayer, GetHandle(), OBJECT_CLASS_STATIC_OBJECT);
        if (p == nullptr)
            return;
        Z_Vector start;
        if (!WorldModel::GetBonePosition(m_pModel, gProjectileRand.NextMod(2), start))
            start.Set(0.0f, 0.0f, 0.0f);
        m_Orientation.Rotate(start);
        start += m_Position;
        Z_Vector velocity;
        velocity.x = gProjectileRand.NextFloat(0.0f, 20.0f) - 10.0f;
        velocity.y = gProjectileRand.NextFloat(0.0f, 20.0f) - 10.0f;
        velocity.z = gProjectileRand.NextFloat(7.5f, 10.0f);
        Occupants().LaunchProjectileWithVelocity(p, start, velocity);
    }
}

// --- Per frame ------------------------------------------------------------------

void StaticObject::UpdateFrame(uint32_t now)
{
    if (IsMarker() || m_Kind < 0)
        return;
    // 1. A finished hit effect is forgotten.
    if (m_pHitEffect != nullptr && m_pHitEffect->IsEnded()) {
        m_pHitEffect->m_ppOwnerSlot = nullptr;
        m_pHitEffect = nullptr;
    }
    // 2. The flames at bones 0, 1 and 2.
    if (m_pModel != nullptr) {
        if (m_Fire == 0) {
            for (uint32_t i = 0; i < 3; ++i) {
                if (m_pFireEffects[i] != nullptr) {
                    m_pFireEffects[i]->Kill();
                    m_pFireEffects[i]->m_ppOwnerSlot = nullptr;
                    m_pFireEffects[i] = nullptr;
                }
                m_FirePlaced[i] = 0;
            }
        } else {
            for (uint32_t i = 0; i < 3; ++i) {
                if (m_pFireEffects[i] == nullptr) {
                    m_FirePlaced[i] = 0;
                    EffectManager::SpawnEffect(kFireEffect, &m_pFireEffects[i]);
                }
                Effect* e = m_pFireEffects[i];
                if (e == nullptr)
                    continue;
                // Placed once per flame, since the object never moves; the flag is set even
                // without a bone position, so the lookup is not repeated each frame.
                if (!m_FirePlaced[i]) {
                    Z_Vector bone;
                    if (WorldModel::GetBonePosition(m_pModel, i, bone)) {
                        m_Orientation.Rotate(bone);
                        e->SetPosition(bone + m_Position);
                    }
                    m_FirePlaced[i] = 1;
                }
                // Emission runs from just above 0.25 up to 1: fire 40 gives 0.4 x 0.75 + 0.25 =
                // 0.55.
                e->SetEmissionScale(static_cast<float>(m_Fire) / 65536.0f * 0.01f * 0.75f + 0.25f);
            }
        }
    }
    // 3. Tree fade back in.
    if (m_Alpha == 1.0f)
        m_TreeFadeOut = 0;
    // Each frame starts opaque and the fades lower it again. The test above relies on this: an
    // alpha still at 1 means that nothing faded the object in the last frame, so its fade-out is
    // over.
    m_Alpha = 1.0f;
    if (m_TreeFadeIn) {
        if (now - m_TreeFadeStart < kFadeMs) {
            m_Alpha = 0.3f + 0.69f * static_cast<float>(now - m_TreeFadeStart) / static_cast<float>(kFadeMs);
        } else {
            m_TreeFadeIn = m_TreeFadeOut = 0;
            m_TreeFadeStart = 0;
        }
    }
    // 4. Animated kinds play on their visual object's model.
    if (m_pKindRow->c25 != 0 && m_pVisual != nullptr && m_pModel != nullptr)
        WorldModel::Play(m_pModel, now, Z_Matrix(m_Position, m_Orientation));
    // 5. The intact model of remains fades out over 500 ms.
    if (m_pOldModel != nullptr) {
        const uint32_t d = now - m_DestructionTime < kRemainsFadeMs ? now - m_DestructionTime : kRemainsFadeMs;
        float a = 1.0f - static_cast<float>(d) / static_cast<float>(kRemainsFadeMs);
        if (a < 0.0f)
            a = 0.0f;
        // While the object itself is faded for the camera, the old model may not show more
        // strongly than it.
        if (a > m_Alpha)
            a = m_Alpha;
        m_RemainsAlpha = a;
        if (a <= 0.0f) {
            if (m_OldModelKind < 0)
                WorldModel::Free(m_pOldModel);
            m_pOldModel = nullptr;
            if (m_pVisual != nullptr)
                m_pVisual->m_pOldModel = nullptr;
            m_DestructionTime = 0;
            m_RemainsAlpha = 1.0f;
        }
    }
}

// Lowers the opacity from 0.99 to 0.3 over 1200 ms. An object that was not drawn in the last frame
// has no visible state to fade from, so it goes straight to 0.3; start time 0 keeps it there in
// later frames.
void StaticObject::UpdateTreeFade(uint32_t now, int32_t drawnLastFrame)
{
    if (!StaticObjectManager::IsTreeFadeOn() || m_pVisual == nullptr || m_Alpha == 0.3f)
        return;
    float target;
    if (drawnLastFrame) {
        // Mirrors the start time so that a fade-in turns round without a jump: 300 ms into it
        // alpha is 0.4725, and the new start lies 900 ms back, where the fade-out gives 0.4725 as
        // well.
        if (m_TreeFadeIn)
            m_TreeFadeStart = 2 * now - kFadeMs - m_TreeFadeStart;
        if (m_TreeFadeOut) {
            const uint32_t since = now - m_TreeFadeStart;
            target = since < kFadeMs
                         ? 0.3f + 0.69f * (1.0f - static_cast<float>(since) / static_cast<float>(kFadeMs))
                         : 0.3f;
        } else {
            m_TreeFadeOut = 1;
            target = 0.99f;
            if (!m_TreeFadeIn)
                m_TreeFadeStart = now;
        }
    } else {
        m_TreeFadeOut = 1;
        m_TreeFadeStart = 0;
        target = 0.3f;
    }
    m_Alpha = ClampF(m_Alpha, 0.3f, 0.99f);
    m_TreeFadeIn = 0;
    if (target < m_Alpha)
        m_Alpha = target;
}

// Acts only when a fade-out is on and alpha is still 1, which means that UpdateTreeFade has not
// lowered it since UpdateFrame reset it.
void StaticObject::TurnBackFade(uint32_t now)
{
    if (!m_TreeFadeOut || m_Alpha != 1.0f)
        return;
    const uint32_t since = now - m_TreeFadeStart;
    if (since < kFadeMs) {
        m_Alpha = 0.3f + 0.69f * (1.0f - static_cast<float>(since) / static_cast<float>(kFadeMs));
        // The same mirroring the other way: 300 ms into the fade-out alpha is 0.8175, and a start
        // 900 ms back gives the fade-in that value too.
        m_TreeFadeStart = 2 * now - kFadeMs - m_TreeFadeStart;
    } else {
        m_Alpha = 0.3f;
        m_TreeFadeStart = now;
    }
    m_Alpha = ClampF(m_Alpha, 0.3f, 0.99f);
    m_TreeFadeIn = 1;
}

int32_t StaticObject::HitTest(const Z_Vector& start, const Z_Vector& direction) const
{
    // A box without width in x cannot be hit; the negated test also turns away an extent that is
    // not a number.
    if (!(m_ObstacleBox.m_HalfExtents.x > 0.0f))
        return 0;
    Z_Vector hit;
    return m_ObstacleBox.IntersectRay(start, direction, hit);
}
