/*
 * Carries a magic object through its life on the map: set down, placed, damaged and torn down.
 * Init fills the slot from its table row, files it in the grid and proximity index, starts its
 * abilities and last puts it on the ground. Placement ends in SetPositionOnGround, which keeps the
 * grid, index, sight and effect in step with the position. Lost hit points and ended abilities
 * both lead to MagicObjectManager::Destroy, which unlists the object and calls Release here.
 * m_Alive ties these paths together: once it is 0, further damage and ability endings are ignored.
 */
#include "UnitsAndBuildings/MagicObject.h"

#include "UnitsAndBuildings/MagicAbility.h"
#include "UnitsAndBuildings/MagicAbilityManager.h"
#include "UnitsAndBuildings/MagicAbilityRules.h"
#include "UnitsAndBuildings/MagicObjectManager.h"
#include "World/EffectManager.h"
#include "Game/GameClock.h"
#include "Game/GameCoverage.h"
#include "World/Level.h"
#include "World/ObjectGridTree.h"
#include "World/ProximityIndex.h"
#include "World/Terrain.h"
#include "World/WorldModel.h"
#include "z_standard/Z_FatalError.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_Random.h"

using MagicRules::Int;
using MagicRules::Real;

namespace {

// The footprint of an object without model: a small square.
constexpr float kBareHalfExtent = 0.5f;

// Without a terrain the ground counts as height 0, so placement still works.
float TerrainHeightAt(float x, float y)
{
    const Terrain* t = gLevel.GetTerrain();
    return t != nullptr ? t->GetHeight(x, y) : 0.0f;
}

// The row's factor for damage types 0..5 (columns hold types 1, 5, 0, 3, 2, 4).
float DamageFactor(const DatMagicObjectsRow* r, int32_t type)
{
    switch (type) {
    case 1:
        return Real(r->c6);
    case 5:
        return Real(r->c7);
    case 0:
        return Real(r->c8);
    case 3:
        return Real(r->c9);
    case 2:
        return Real(r->c10);
    case 4:
        return Real(r->c11);
    // ApplyDamage asks only for types 0 to 5, so it does not come here. A factor of 1 would leave
    // an amount as it is.
    default:
        return 1.0f;
    }
}

}  // namespace

MagicObject::MagicObject() = default;
MagicObject::~MagicObject()
{
    // Release and ForgetForLoad null the pointer after freeing, so only a model still held is
    // freed here.
    if (m_pModel != nullptr)
        WorldModel::Free(m_pModel);
}

int32_t MagicObject::IsDead()
{
    return m_Alive ? 0 : 1;
}

int32_t MagicObject::AllowsHits() const
{
    return (m_pRow != nullptr && Int(m_pRow->c5) != 0) ? 1 : 0;
}

namespace {

// An ability the object holds takes effect the moment the object is set
// down. One that fired on its activation was counted by its firing; one that
// only lasts (a sight or a stir around the object) never fires, and is
// counted here so that the coverage report shows it came up.
void CountHeldAbility(const MagicAbility* a)
{
    if (!a->IsReleased() && a->GetFireCount() == 0)
        GameCoverage::Count(COVERAGE_ABILITY_FIRED, a->GetKind());
}

}  // namespace

// The manager lists the slot as active and under its owner before this call. The object may be
// gone again on return, so the caller has to test m_Alive.
void MagicObject::Init(int32_t kind, int32_t owner, const Z_Matrix& placement)
{
    m_Released = 0;
    m_Kind = kind;
    m_Owner = owner;
    m_RealCreated = 0;  // the real-time clock is presentation only
    m_GameCreated = gGameClock.GetGameTime();
    m_Fade = 1.0f;
    Activate();
    // Must be set before the abilities start: OnAbilityEnded and Destroy do nothing for an object
    // that is not alive, and one whose ability ended at once would stay.
    m_Alive = 1;
    m_pRow = static_cast<const DatMagicObjectsRow*>(gDatLoader.FindRow(DAT_MagicObjects, kind));
    const DatMagicObjectsRow* r = m_pRow;
    if (r != nullptr && r->c2 >= 0 && WorldModel::IsAvailable()) {
        const Z_String name = WorldModel::GetFileName(r->c2);
        if (!name.IsEmpty()) {
            m_pModel = WorldModel::Load(r->c2);
            if (m_pModel == nullptr)
                Z_FATAL("Model Initialization Failed : (%s)", name.GetNarrow());
            WorldModel::Start(m_pModel, m_GameCreated);
        }
    }
    if (r != nullptr && MagicRules::Named(Int(r->c15)) != -1)
        EffectManager::SpawnEffect(Int(r->c15), &m_pEffect);
    // Hit points are 16.16: a row value of 100 is stored as 6553600.
    m_HitPoints = r != nullptr ? Int(r->c4) << 16 : 0;
    Z_Vector at = placement.GetTranslation();
    m_Position = at;
    UpdateFootprint();
    if (gObjectGridTree.IsBuilt())
        gObjectGridTree.AddObject(this);
    if (gMagicObjectProximity.IsInitialised())
        gMagicObjectProximity.AddObject(this, GetPoolIndex());
    // The second ability is looked at only inside this branch, so a row that names just a second
    // one gets neither.
    if (r != nullptr && MagicRules::Named(Int(r->c12)) != -1) {
        m_pFirst = MagicAbilityManager::CreateOnObject(Int(r->c12), owner, this, -1);
        if (m_pFirst != nullptr) {
            m_pFirst->SetPosition(at);
            m_pFirst->SetActive(1);
            CountHeldAbility(m_pFirst);
        }
        if (MagicRules::Named(Int(r->c13)) != -1 && m_Alive) {
            m_pSecond = MagicAbilityManager::CreateOnObject(Int(r->c13), owner, this, -1);
            if (m_pSecond != nullptr) {
                m_pSecond->SetPosition(at);
                m_pSecond->SetActive(1);
                CountHeldAbility(m_pSecond);
            }
        }
    }
    if (!m_Alive)
        return;  // an ability that ended at once took the object with it
    if (r != nullptr && Int(r->c3) >= 1) {
        SetSightRadius(static_cast<float>(Int(r->c3)));
        m_Sighted = 1;
    }
    Z_Matrix m = placement;
    // The height given in the placement is dropped for that of the terrain. On ground at 12 the
    // matrix gets z 12, SetTransform takes 12 off again, and the object stands 0 above the ground.
    m.SetTranslation(at.x, at.y, TerrainHeightAt(at.x, at.y));
    if (r != nullptr && r->c17 != 0) {
        Z_Quaternion turn;
        // A number is drawn from gMagicRand only for rows with c17 set, so that column also
        // decides how far the generator advances.
        turn.SetAxisAngle(0.0f, 0.0f, 1.0f, gMagicRand.NextFloat(-1.0f, 1.0f));
        Z_Matrix rotation;
        turn.ToMatrix(rotation);
        const Z_Vector t = m.GetTranslation();
        // The translation is taken out before the multiplication and put back after it, so the
        // turn changes the facing and not the place.
        m.SetTranslation(0.0f, 0.0f, 0.0f);
        m = m * rotation;
        m.SetTranslation(t);
    }
    SetTransform(m);
}

// Takes only the half extents of the model's box. Without a model or a box, 0.5 each way gives a
// cube of side 1.
void MagicObject::UpdateFootprint()
{
    Z_OrientedBox box;
    Z_Vector half(kBareHalfExtent, kBareHalfExtent, kBareHalfExtent);
    if (m_pModel != nullptr && WorldModel::GetBox(m_pModel, 0, 0, box))
        half = box.m_HalfExtents;
    m_Footprint[0] = half;
    m_Footprint[1] = half;
    m_FootprintHalfExtents = half;
    m_BoxHalfExtents = half;
}

// Turns the absolute z into a height above the ground, which SetPositionOnGround adds to the
// terrain again. With z 15 over ground at 12 it passes on 3.
void MagicObject::SetTransform(const Z_Matrix& placement)
{
    m_Orientation.SetFromMatrix(placement);
    const Z_Vector t = placement.GetTranslation();
    SetPositionOnGround(Z_Vector(t.x, t.y, t.z - TerrainHeightAt(t.x, t.y)));
}

void MagicObject::SetPositionOnGround(const Z_Vector& point)
{
    float x = point.x, y = point.y;
    const Terrain* t = gLevel.GetTerrain();
    if (t != nullptr) {
        // The limit lies just short of the far edge, so a clamped coordinate stays below the map's
        // size: a width of 256 gives at most 255.999.
        const float w = static_cast<float>(t->GetWorldWidth()) - 0.001f;
        const float h = static_cast<float>(t->GetWorldHeight()) - 0.001f;
        x = x < 0.0f ? 0.0f : (x > w ? w : x);
        y = y < 0.0f ? 0.0f : (y > h ? h : y);
    }
    m_Position = Z_Vector(x, y, TerrainHeightAt(x, y) + point.z);
    m_PositionCopy = m_Position;
    // From here on everything reads the new m_Position, so it has to be set first. The grid and
    // index are moved only if the object is filed there.
    UpdateFootprint();
    SnapshotSightPosition();
    if (gObjectGridTree.IsBuilt() && m_GridCell >= 0)
        gObjectGridTree.MoveObject(this);
    if (IsInProximityIndex())
        gMagicObjectProximity.MoveObject(this);
    if (m_pEffect != nullptr)
        m_pEffect->SetPosition(m_Position);
}

int32_t MagicObject::IsTranslucent() const
{
    if (m_pModel == nullptr)
        return 0;
    if (m_Fade != 1.0f)
        return 1;
    // m_pRow needs no test: a model is loaded only when the row was found, and Release drops both.
    const auto* model = static_cast<const DatModelsRow*>(gDatLoader.FindRow(DAT_Models, m_pRow->c2));
    return (model != nullptr && model->c6 != 0) ? 1 : 0;
}

void MagicObject::ApplyDamage(int32_t amount, int32_t type, int32_t halve)
{
    if (!m_Alive || m_pRow == nullptr || Int(m_pRow->c5) == 0)
        return;
    // 32768 is one half in 16.16. A hit of 10 (655360) becomes 327680, and a row factor of 1.5
    // (98304) then makes it 491520, which is 7.5 hit points.
    if (halve)
        amount = Z_FixedMul(amount, 32768);
    if (type >= 0 && type <= 5)
        amount = Z_FixedMul(amount, static_cast<int32_t>(DamageFactor(m_pRow, type) * 65536.0f + 0.5f));
    m_HitPoints -= amount;
    // Destroy runs Release on this very object, so nothing of it may be read afterwards.
    if (m_HitPoints <= 0)
        MagicObjectManager::Destroy(this);
}

void MagicObject::OnAbilityEnded(MagicAbility* ability)
{
    if (!m_Alive)
        return;
    // The first ability may end alone while the second is active. The end of the second takes the
    // object with it, even if the first still runs.
    if (ability == m_pFirst && m_pSecond != nullptr && m_pSecond->IsActive())
        return;
    MagicAbility* other = ability == m_pFirst ? m_pSecond : m_pFirst;
    // Both pointers are cleared before anything is freed, so the Release that Destroy runs finds
    // no ability to free again.
    m_pFirst = m_pSecond = nullptr;
    if (ability != nullptr && (ability->GetHost() == this)) {
        ability->SetHost(nullptr);
        MagicAbilityManager::ReleaseAbility(ability);
    }
    if (other != nullptr) {
        other->SetHost(nullptr);
        MagicAbilityManager::ReleaseAbility(other);
    }
    MagicObjectManager::Destroy(this);
}

void MagicObject::Release()
{
    // Cleared before the abilities are freed: an OnAbilityEnded that comes in meanwhile returns at
    // once and does not start a second teardown.
    m_Alive = 0;
    MagicAbility* first = m_pFirst;
    MagicAbility* second = m_pSecond;
    m_pFirst = m_pSecond = nullptr;
    for (MagicAbility* a : {first, second}) {
        if (a != nullptr) {
            // The host is cut first, so the ability no longer leads back to an object that is half
            // torn down.
            a->SetHost(nullptr);
            MagicAbilityManager::ReleaseAbility(a);
        }
    }
    if (gObjectGridTree.IsBuilt() && m_GridCell >= 0)
        gObjectGridTree.DetachObject(this);
    if (IsInProximityIndex())
        gMagicObjectProximity.RemoveObject(this);
    GameObject::Release();
    m_Owner = -1;
    m_Kind = 0;
    // The manager's Update moves an active entry with this flag to the free list.
    m_Released = 1;
    m_RealCreated = m_GameCreated = 0;
    if (m_pModel != nullptr)
        WorldModel::Free(m_pModel);
    m_pModel = nullptr;
    m_pRow = nullptr;
    m_Spare = 0;
    m_Sighted = 0;
    ClearSight();
    if (m_pEffect != nullptr) {
        Effect* e = m_pEffect;
        e->m_ppOwnerSlot = nullptr;
        m_pEffect = nullptr;
        e->Kill();
    }
}
