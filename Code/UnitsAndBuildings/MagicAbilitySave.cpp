// What a saved game's restore needs of magic abilities and magic objects:
// emptying their slots without the side effects of a release, and building
// again what an ability or object shows once its saved words are back.
#include "UnitsAndBuildings/MagicAbility.h"
#include "UnitsAndBuildings/MagicAbilityManager.h"
#include "UnitsAndBuildings/MagicAbilityRules.h"
#include "UnitsAndBuildings/MagicObject.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/Unit.h"
#include "World/EffectManager.h"
#include "World/ObjectGridTree.h"
#include "World/ProximityIndex.h"
#include "World/WorldModel.h"
#include "z_standard/Z_FatalError.h"

// Unlike a release, this drops the host and caster pointers without telling either. The slot ends
// inactive, released and without a row, and RebuildVisuals returns at once on such a slot.
void MagicAbility::ForgetForLoad()
{
    // Each link goes back to the manager through GiveLink while the list still names it.
    // EmptyLists therefore finds no link left.
    while (!m_Links.IsEmpty())
        MagicAbilityManager::GiveLink(m_Links.RemoveHead());
    EmptyLists();
    GameObject::Release();
    m_Kind = -1;
    m_Spare = -1;
    m_Active = 0;
    m_pCaster = nullptr;
    m_CasterDeathHandled = 0;
    m_pHost = nullptr;
    m_Owner = -1;
    m_Charges = -1;
    m_ActivationEffect = -1;
    m_StartTime = 0;
    m_Cleared = 0;
    m_Maintained = 0;
    m_ProjectileInFlight = 0;
    m_TargetPoint = Z_Vector();
    m_pRow = nullptr;
    m_Released = 1;
    m_FireCount = 0;
    m_LastFireTarget = NO_HANDLE;
}

// Works only from restored state: the flags, the row, the caster, the position and the target list
// must be back before the call.
void MagicAbility::RebuildVisuals()
{
    const DatAbilitiesRow* r = m_pRow;
    if (!m_Active || m_Released || r == nullptr)
        return;
    ShowPartGroup(1);
    // Only an instant ability (c9 0), or one with c9 13 that has targets, shows effects here. With
    // c9 7, or 13 and an empty list, the part group is all that comes back.
    if (!(r->c9 == 0 || (r->c9 == 13 && !m_Targets.IsEmpty())))
        return;
    // A dead caster counts as none. The test for a negative m_ActivationEffect keeps an effect
    // already held from being registered a second time.
    Unit* caster = m_pCaster != nullptr && !m_pCaster->IsDead() ? m_pCaster : nullptr;
    if (caster != nullptr && MagicRules::Named(r->c52) != -1 && m_ActivationEffect < 0)
        m_ActivationEffect = MagicAbilityManager::RegisterEffect(r->c52, m_Position);
    if (MagicRules::Named(r->c54) == -1)
        return;
    // Targets are kept as handles, so one that no longer leads to a unit is passed over.
    for (auto* n = m_Targets.GetHead(); n != nullptr; n = n->Next())
        if (Unit* target = GetObjectByHandle(n->Data(), 0))
            LinkEffect(target);
}

void MagicObject::ForgetForLoad()
{
    if (gObjectGridTree.IsBuilt() && m_GridCell >= 0)
        gObjectGridTree.DetachObject(this);
    if (IsInProximityIndex())
        gMagicObjectProximity.RemoveObject(this);
    GameObject::Release();
    if (m_pModel != nullptr)
        WorldModel::Free(m_pModel);
    m_pModel = nullptr;
    if (m_pEffect != nullptr) {
        Effect* e = m_pEffect;
        // SpawnEffect was given the address of m_pEffect. The link back is cut before Kill, so
        // that the dying effect has no way into a slot that may serve another object.
        e->m_ppOwnerSlot = nullptr;
        m_pEffect = nullptr;
        e->Kill();
    }
    m_pFirst = m_pSecond = nullptr;
    m_Alive = 0;
    m_Owner = -1;
    m_Kind = 0;
    m_Released = 1;
    m_RealCreated = m_GameCreated = 0;
    m_pRow = nullptr;
    m_Spare = 0;
    m_Sighted = 0;
    ClearSight();
}

void MagicObject::RestoreFromSave()
{
    m_pRow = static_cast<const DatMagicObjectsRow*>(gDatLoader.FindRow(DAT_MagicObjects, m_Kind));
    const DatMagicObjectsRow* r = m_pRow;
    if (r != nullptr && r->c2 >= 0 && WorldModel::IsAvailable()) {
        const Z_String name = WorldModel::GetFileName(r->c2);
        if (!name.IsEmpty()) {
            m_pModel = WorldModel::Load(r->c2);
            if (m_pModel == nullptr)
                Z_FATAL("Model Initialization Failed : (%s)", name.GetNarrow());
            // Start gets the saved creation time, the same value Init passed, not the present
            // time.
            WorldModel::Start(m_pModel, m_GameCreated);
        }
    }
    if (r != nullptr && MagicRules::Named(MagicRules::Int(r->c15)) != -1 &&
        EffectManager::SpawnEffect(MagicRules::Int(r->c15), &m_pEffect) != nullptr) {
        // Init leaves this to SetTransform. That path is not taken here, so the position and
        // orientation are set by hand.
        m_pEffect->SetPosition(m_Position);
        m_pEffect->SetOrientation(m_Orientation);
    }
    // UpdateFootprint overwrites both extents as well as m_Footprint. The saved extents are kept
    // aside and put back, so only m_Footprint takes the value worked out anew.
    const Z_Vector box = m_BoxHalfExtents, footprint = m_FootprintHalfExtents;
    UpdateFootprint();
    m_BoxHalfExtents = box;
    m_FootprintHalfExtents = footprint;
    m_PositionCopy = m_Position;
    if (gObjectGridTree.IsBuilt())
        gObjectGridTree.AddObject(this);
    if (gMagicObjectProximity.IsInitialised())
        gMagicObjectProximity.AddObject(this, GetPoolIndex());
    if (r != nullptr && MagicRules::Int(r->c3) >= 1) {
        SetSightRadius(static_cast<float>(MagicRules::Int(r->c3)));
        m_Sighted = 1;
    }
    SnapshotSightPosition();
}
