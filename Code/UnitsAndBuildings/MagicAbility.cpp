// The magic ability's life: initialisation, activation and deactivation,
// the per-turn update and upkeep, and its targets. The fire step and the
// effects are in MagicAbilityFire.cpp.
#include "UnitsAndBuildings/MagicAbility.h"

#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/MagicAbilityManager.h"
#include "UnitsAndBuildings/MagicAbilityRules.h"
#include "UnitsAndBuildings/MagicObject.h"
#include "UnitsAndBuildings/MagicObjectManager.h"
#include "World/EffectManager.h"
#include "Game/TurnClock.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/FogOfWar.h"
#include "World/ObjectManager.h"
#include "World/ProximityIndex.h"
#include "World/StaticObject.h"
#include "World/StaticObjectIndex.h"
#include "World/StaticObjectManager.h"
#include "World/WorldObject.h"
#include "models/Model.h"
#include "z_standard/Z_Fixed.h"

using namespace MagicRules;

namespace {

constexpr int32_t kDefaultMountCastAnimation = 39;
constexpr float kMoveFireDistance = 3.0f;

// Empties a list without giving its node pool back.
void EmptyList(Z_List<uint16_t>& list)
{
    while (!list.IsEmpty())
        list.RemoveHead();
}

bool ListHas(const Z_List<uint16_t>& list, uint16_t value)
{
    for (const auto* n = list.GetHead(); n != nullptr; n = n->Next())
        if (n->Data() == value)
            return true;
    return false;
}

// The unit of a handle while its slot still holds it (dead or alive).
Unit* UnitOfHandle(uint16_t handle)
{
    // The index part of a handle can exceed the pool, so it is bounded first. The full handle is
    // compared afterwards because a slot may since have been given to another unit.
    const uint32_t index = HandleToIndex(handle);
    Unit* u = index < UNIT_POOL_CAPACITY ? UnitManager::GetUnit(index) : nullptr;
    return (u != nullptr && u->IsInUse() && u->GetHandle() == handle) ? u : nullptr;
}

// The caster while the unit pool still holds it (abilities outlive units at
// shut-down).
Unit* LiveCaster(Unit* caster)
{
    // The pool is tested before the caster is dereferenced, since the pointer is worthless once
    // the units are gone. A dead caster still passes; callers that need a living one must also ask
    // IsDead.
    return (caster != nullptr && UnitManager::IsInitialised() && caster->IsInUse()) ? caster : nullptr;
}

// Undoes the back reference AddTarget made. One entry is removed per call, matching one entry per
// target, and the walk stops there because the node is gone.
void ForgetAffecting(Unit* unit, MagicAbility* ability)
{
    for (auto* node = unit->m_AffectingAbilities.GetHead(); node != nullptr; node = node->Next()) {
        if (node->Data() == ability) {
            unit->m_AffectingAbilities.RemoveNode(node);
            return;
        }
    }
}

void SetUnitAnimation(Unit* u, int32_t animation)
{
    if (u == nullptr || animation < 0)
        return;
    AnimRequest r;
    r.State = animation;
    u->SetAnimation(r);
}

// The linked horse of a rider, or the rider of a horse.
Unit* LinkedUnit(const Unit* u)
{
    // A link to the unit itself is skipped, otherwise the caster would get its cast order and
    // animation twice.
    if (u->m_Riding && u->GetMount() != nullptr && u->GetMount() != u)
        return u->GetMount();
    if (u->GetCarried() != nullptr && u->GetCarried() != u)
        return u->GetCarried();
    return nullptr;
}

void MarkSightDirty(Unit* u)
{
    FogOfWar::MarkUnitSightDirty(u->GetOwner());
}

// Every object of a proximity query's square, collected by handle.
struct GatherQuery
{
    MagicAbility* ability;
    Z_List<uint16_t>* list;
};

// Units go to the candidate list and not straight to the targets, so that GatherTargets can
// compare the two sets and see who has left the area. The world and static collectors below add
// directly, because those lists are rebuilt each time.
int32_t GatherUnit(uint32_t id, void* user)
{
    auto* q = static_cast<GatherQuery*>(user);
    Unit* u = UnitManager::GetUnit(id);
    if (u != nullptr && u->IsInUse() && !u->m_InBuilding)
        q->list->AddTail(u->GetHandle());
    return 1;
}

int32_t GatherWorldObject(uint32_t id, void* user)
{
    auto* q = static_cast<GatherQuery*>(user);
    WorldObject* o = ObjectManager::GetObject(id);
    if (o != nullptr && !o->IsDead())
        q->ability->AddWorldObjectTarget(o->GetHandle());
    return 1;
}

int32_t GatherStaticObject(uint32_t id, void* user)
{
    auto* q = static_cast<GatherQuery*>(user);
    StaticObject* s = StaticObjectManager::GetObject(id);
    if (s != nullptr && s->GetKind() >= 0)
        q->ability->AddStaticObjectTarget(s->GetHandle());
    return 1;
}

// The candidate set of one gathering, kept for the whole run.
Z_List<uint16_t> sCandidates;

}  // namespace

MagicAbility::MagicAbility()
{
    m_Targets.Init(4, 4);
    m_WorldTargets.Init(4, 4);
    m_StaticTargets.Init(4, 4);
    m_NewTargets.Init(4, 4);
    m_MagicObjects.Init(2, 2);
    m_SpawnedUnits.Init(2, 2);
    m_Links.Init(4, 4);
}

// Prepares a pooled ability for a new use but does not start it: it ends inactive, and
// SetActive(1) must follow. The caster may be null, in which case position and orientation keep
// their old values.
void MagicAbility::Init(int32_t kind, int32_t owner, Unit* caster)
{
    Activate();
    m_pRow = static_cast<const DatAbilitiesRow*>(gDatLoader.FindRow(DAT_Abilities, kind));
    m_Kind = kind;
    m_Spare = 0;
    m_Owner = owner;
    m_pCaster = caster;
    m_pHost = nullptr;
    m_Active = 0;
    m_ActivationEffect = -1;
    // A caster already dead at this point counts as handled, so Update does not clean the links
    // for a death that came before the ability.
    m_CasterDeathHandled = (caster != nullptr && caster->IsDead()) ? 1 : 0;
    m_Charges = m_pRow != nullptr ? m_pRow->c8 : 0;
    // The technique bonus is added only to a nonzero base, so a row with c8 at 0 stays at 0
    // whatever the caster has learned.
    if (m_pRow != nullptr && m_pRow->c8 != 0 && caster != nullptr)
        m_Charges += TechniqueBonus(caster, kind, TECH_CHARGES);
    m_StartTime = 0;
    m_Cleared = 0;
    // Reopens an ability that Free closed; until this is 0, SetActive, AddTarget and Update all
    // return at once.
    m_Released = 0;
    m_Maintained = 0;
    m_ProjectileInFlight = 0;
    m_TargetPoint = Z_Vector(0, 0, 0);
    EmptyLists();
    while (!m_Links.IsEmpty())
        MagicAbilityManager::GiveLink(m_Links.RemoveHead());
    m_FireCount = 0;
    m_LastFireTarget = NO_HANDLE;
    m_SaveVersion = MAGIC_ABILITY_SAVE_VERSION;
    if (caster != nullptr) {
        m_Position = caster->m_Position;
        m_Orientation = caster->m_Orientation;
    }
}

void MagicAbility::EmptyLists()
{
    EmptyList(m_Targets);
    EmptyList(m_NewTargets);
    EmptyList(m_WorldTargets);
    EmptyList(m_StaticTargets);
    EmptyList(m_MagicObjects);
    EmptyList(m_SpawnedUnits);
}

// Repeating the present state does nothing, so callers need not check first. The flag changes
// before the activation or deactivation runs: RunActivation may thus call Release when a condition
// fails, and a nested Release during deactivation finds the ability inactive and stops.
void MagicAbility::SetActive(int32_t on)
{
    on = on != 0 ? 1 : 0;
    if (m_Released || on == m_Active)
        return;
    m_Active = on;
    if (on) {
        // Its time runs from the first update after this activation: an
        // ability held by gear lives on between its uses.
        m_StartTime = 0;
        RunActivation();
    }
    else
        RunDeactivation();
}

void MagicAbility::ShowPartGroup(int32_t on)
{
    const DatAbilitiesRow* r = m_pRow;
    Unit* caster = LiveCaster(m_pCaster);
    // These guards let the clean-up paths call this freely: hiding again, or hiding for a caster
    // that has no model or has left the pool, does no harm.
    if (r == nullptr || Named(r->c133) == -1 || caster == nullptr || caster->GetModel() == nullptr)
        return;
    Model* model = caster->GetModel();
    const uint32_t group = static_cast<uint32_t>(r->c133);
    model->SetPartGroupVisible(1, group, on ? 1u : 0u);
    if (r->c134 != -1)
        model->SetPartGroupVisible(1, group, on ? 0u : 1u);
}

void MagicRules::GiveCastOrder(Unit* u, int32_t ability, int32_t add)
{
    Order o;
    o.m_Kind = ORDER_USE_ABILITY;
    o.m_Priority = 1;
    o.m_bDirect = 1;
    o.SetInt(20, CAST_ORDER_MODE);
    o.SetInt(24, ability);
    if (add)
        u->AddOrder(o);
    else
        u->PushOrder(o, 0);
}

void MagicAbility::RunActivation()
{
    const DatAbilitiesRow* r = m_pRow;
    if (r == nullptr || r->c2 == -1)
        return;
    Unit* caster = m_pCaster;
    if (caster != nullptr && !caster->IsDead()) {
        // Stamina and health must reach their minimum at the start. On failure Release undoes the
        // activation, as the active flag is already set, and the gear and host learn of it too.
        if ((r->c22 != 0 && caster->GetStamina() < PercentOf(static_cast<float>(r->c22), caster->GetMaxStamina())) ||
            (r->c19 != 0 && caster->GetHealth() < PercentOf(static_cast<float>(r->c19), caster->GetMaxHealth()))) {
            Release();
            return;
        }
    }
    // With c2 at 2 the position already set is kept, so the ability is not pulled to its caster.
    if (caster != nullptr && r->c2 != 2)
        m_Position = caster->m_Position;
    if (caster != nullptr && Named(r->c129) != -1) {
        GiveCastOrder(caster, m_Kind, r->c3 == 2);
        SetUnitAnimation(caster, r->c129);
        if (Unit* linked = LinkedUnit(caster)) {
            GiveCastOrder(linked, m_Kind, r->c3 == 2);
            SetUnitAnimation(linked, Named(r->c130) != -1 ? r->c130 : kDefaultMountCastAnimation);
        }
    }
    ShowPartGroup(1);
    if (caster != nullptr && r->c135 != 0)
        caster->SetTextureSet(Int(r->c136));
    // Only c9 at 0 looks for targets here and fires at the end of this method. Other modes work
    // with the targets already added and leave firing to other calls.
    if (r->c9 == 0) {
        GatherTargets(1.0f);
        AddCasterAsTarget();
    }
    uint32_t count = 0;
    for (auto* n = m_Targets.GetHead(); n != nullptr; n = n->Next()) {
        Unit* t = GetObjectByHandle(n->Data(), 0);
        if (t == nullptr)
            continue;
        ++count;
        if (r->c80 != 0) {
            MarkSightDirty(t);
            // With c81 below 1 the target is also held in place by an order; RunDeactivation ends
            // that order again under the same row test.
            if (r->c81 < 1.0f && m_Kind != ABILITY_NO_HOLD) {
                Order hold;
                hold.m_Kind = ORDER_HOLD;
                hold.m_Priority = 1;
                t->PushOrder(hold, 0);
            }
        }
        // The targets play the cast themselves only if the caster has no cast animation of its
        // own.
        if (r->c137 != 0 && r->c9 != 0 && Named(r->c129) == -1)
            GiveCastOrder(t, m_Kind, r->c3 == 2);
        if (r->c140 != 0 && t->GetCurrentOrderKind() == ORDER_ATTACK)
            t->ClearOrders();
    }
    for (auto* n = m_WorldTargets.GetHead(); n != nullptr; n = n->Next()) {
        WorldObject* o = ObjectManager::GetObject(HandleToIndex(n->Data()));
        // Handles are compared because the slot may hold another object by now; only things that
        // still exist count towards the total.
        if (o != nullptr && o->GetHandle() == n->Data() && !o->IsDead())
            ++count;
    }
    for (auto* n = m_StaticTargets.GetHead(); n != nullptr; n = n->Next()) {
        StaticObject* s = StaticObjectManager::GetObject(HandleToIndex(n->Data()));
        if (s != nullptr && s->GetHandle() == n->Data())
            ++count;
    }
    // An ability that fires at once ends unused if nothing was found, unless c13 is set. All three
    // target kinds count, so a single static object is enough to go on.
    if (r->c9 == 0 && r->c13 == 0 && count == 0) {
        Release();
        return;
    }
    if (caster != nullptr) {
        if (r->c131 > 0 && caster->GetAnimation() == 0)
            SetUnitAnimation(caster, r->c131);
        if (r->c132 > 0 && caster->GetAnimation() == 2)
            SetUnitAnimation(caster, r->c132);
    }
    if (r->c9 == 0)
        Fire();
}

void MagicAbility::RunDeactivation()
{
    const DatAbilitiesRow* r = m_pRow;
    if (r != nullptr) {
        // Must come before ClearTargets, which empties the list this loop needs to release the
        // held units.
        for (auto* n = m_Targets.GetHead(); n != nullptr; n = n->Next()) {
            Unit* t = GetObjectByHandle(n->Data(), 0);
            if (t == nullptr || t->IsDead())
                continue;
            if (r->c80 != 0 && r->c81 < 1.0f) {
                MarkSightDirty(t);
                // Only a hold that is the current order is finished, so a unit that has since been
                // given other work keeps it.
                if (t->GetCurrentOrderKind() == ORDER_HOLD)
                    t->FinishOrder();
            }
        }
    }
    ClearTargets();
    if (m_ActivationEffect >= 0 && MagicAbilityManager::GetEffect(m_ActivationEffect) == nullptr) {
        MagicAbilityManager::ReleaseEffect(m_ActivationEffect);
        m_ActivationEffect = -1;
    }
    ShowPartGroup(0);
    if (LiveCaster(m_pCaster) != nullptr && r != nullptr && r->c135 != 0)
        m_pCaster->SetTextureSet(0);
    if (r != nullptr && r->c171 != 0) {
        // The head is taken off in every pass, whether or not its object is still found, so stale
        // handles cannot keep the loop running.
        while (!m_MagicObjects.IsEmpty())
            if (MagicObject* m = MagicObjectManager::FindByHandle(m_MagicObjects.RemoveHead()))
                MagicObjectManager::Destroy(m);
    }
}

// Ends the current use but keeps the ability: row, kind and caster stay, and SetActive(1) can
// start it again. Free is the final step that empties it for the pool. An inactive ability returns
// at once, which makes repeated calls harmless.
void MagicAbility::Release()
{
    if (m_Released || !m_Active)
        return;
    Unit* caster = LiveCaster(m_pCaster);
    // The gear is switched off only if this very ability belongs to it; another ability of the
    // same caster must leave the gear running.
    if (caster != nullptr && !caster->IsDead() && caster->GetBattleGear() != nullptr &&
        caster->GetBattleGear()->m_pAbility == this) {
        caster->GetBattleGear()->m_Active = 0;
        caster->SetBattleGearActive(0);
    }
    SetActive(0);
    // The host is told after deactivation, so it sees the ability with its targets gone and its
    // active flag 0.
    if (m_pHost != nullptr)
        m_pHost->OnAbilityEnded(this);
    m_Maintained = 0;
    CleanLinks();
}

// Clears in a fixed order: ending the use and unhooking targets need the row, caster and host, so
// those fields are wiped last. The released flag comes at the very end, because Release would do
// nothing if it were already set.
void MagicAbility::Free()
{
    if (m_Released)
        return;
    Release();
    // Needed although Release clears too: Release returns early for an inactive ability, which may
    // still hold targets and links.
    ClearTargets();
    CleanLinks();
    GameObject::Release();
    if (Unit* caster = LiveCaster(m_pCaster))
        caster->RemoveAbility(this);
    if (m_ActivationEffect >= 0) {
        MagicAbilityManager::ReleaseEffect(m_ActivationEffect);
        m_ActivationEffect = -1;
    }
    m_Kind = -1;
    m_Spare = -1;
    m_Active = 0;
    m_pCaster = nullptr;
    m_pHost = nullptr;
    m_Owner = -1;
    m_Charges = -1;
    EmptyLists();
    m_pRow = nullptr;
    m_Released = 1;
}

// Gives back each link with its effect, then the activation effect. The effect goes first, since
// its number is read from the link, and the ids are forgotten so a second call finds nothing to
// release.
void MagicAbility::CleanLinks()
{
    while (!m_Links.IsEmpty()) {
        const int32_t link = m_Links.RemoveHead();
        if (MagicLink* l = MagicAbilityManager::GetLink(link))
            MagicAbilityManager::ReleaseEffect(l->effect);
        MagicAbilityManager::GiveLink(link);
    }
    if (m_ActivationEffect >= 0) {
        MagicAbilityManager::ReleaseEffect(m_ActivationEffect);
        m_ActivationEffect = -1;
    }
    ShowPartGroup(0);
}

void MagicAbility::DropDeadSpawned()
{
    auto* n = m_SpawnedUnits.GetHead();
    while (n != nullptr) {
        // The next node is read before a possible removal, as the node cannot be followed
        // afterwards.
        auto* next = n->Next();
        Unit* u = UnitOfHandle(n->Data());
        if (u == nullptr || u->IsDead())
            m_SpawnedUnits.RemoveNode(n);
        n = next;
    }
}

void MagicAbility::DropDeadMagicObjects()
{
    const DatAbilitiesRow* r = m_pRow;
    // With c171 set the ability lives and dies with its first magic object: once that is gone, the
    // ability ends. Otherwise lost objects are merely struck off the list.
    if (r != nullptr && r->c171 != 0) {
        auto* head = m_MagicObjects.GetHead();
        if (head != nullptr && MagicObjectManager::FindByHandle(head->Data()) == nullptr) {
            m_MagicObjects.RemoveNode(head);
            Release();
        }
        return;
    }
    auto* n = m_MagicObjects.GetHead();
    while (n != nullptr) {
        auto* next = n->Next();
        if (MagicObjectManager::FindByHandle(n->Data()) == nullptr)
            m_MagicObjects.RemoveNode(n);
        n = next;
    }
}

void MagicAbility::Update(uint32_t now)
{
    if (m_Released || m_pRow == nullptr)
        return;
    const DatAbilitiesRow* r = m_pRow;
    if (m_Active && m_pCaster != nullptr) {
        Unit* caster = m_pCaster;
        // A dead caster stops the update here, so the duration and upkeep in Maintain no longer
        // run. The links are cleaned once and the flag keeps later turns from repeating it.
        if (caster->IsDead()) {
            if (!m_CasterDeathHandled) {
                CleanLinks();
                m_CasterDeathHandled = 1;
            }
            return;
        }
        if (r->c9 == 12) {
            // The position stays where the last shot was made and acts as an anchor. A caster 2.9
            // away does nothing; at 3.1 the anchor moves to the caster and the ability fires, so
            // shots follow distance walked and not time.
            if (caster->m_Position.Distance2D(m_Position) > kMoveFireDistance) {
                m_Position = caster->m_Position;
                Fire();
            }
        } else if (r->c2 != 2) {
            m_Position = caster->m_Position;
            m_Orientation = caster->m_Orientation;
        }
        const int32_t mode = r->c9;
        // These modes are checked every turn for the running cost alone; the argument 1 leaves out
        // the limits on spawned units and objects, which would otherwise end an ability for having
        // reached its own maximum.
        if (m_Active && (mode == 5 || (mode >= 7 && mode <= 11)) && !CanFire(1))
            Release();
        // Leaving the cast animation breaks the cast, except for a sustained ability, which may go
        // on while its caster does other things. The active flag is asked again because the step
        // above may have ended it.
        if (m_Active && Named(r->c129) != -1 && caster->GetAnimation() != r->c129 && !IsSustainedOn())
            Release();
    }
    if (m_Released)
        return;
    DropDeadSpawned();
    DropDeadMagicObjects();
    // Comes after the caster's position was copied, so a host wins over the caster.
    if (m_pHost != nullptr)
        m_Position = m_pHost->m_Position;
    // Zero means not started yet. It must be filled before Maintain, which would otherwise measure
    // the duration from time 0 and could end the ability at once.
    if (m_StartTime == 0)
        m_StartTime = now;
    FollowAttachedEffects();
    if (r->c2 == 2 && !m_Targets.IsEmpty()) {
        auto* n = m_Targets.GetHead();
        while (n != nullptr) {
            auto* next = n->Next();
            Unit* u = UnitOfHandle(n->Data());
            if (u == nullptr || u->IsDead())
                RemoveTarget(n->Data());
            n = next;
        }
    }
    if (m_Active)
        Maintain(now);
}

void MagicAbility::FollowAttachedEffects()
{
    const DatAbilitiesRow* r = m_pRow;
    if (r->c53 != 0 && m_pCaster != nullptr && !m_pCaster->IsDead())
        if (Effect* e = MagicAbilityManager::GetEffect(m_ActivationEffect))
            e->SetPosition(m_pCaster->m_Position);
    if (r->c55 == 0)
        return;
    for (auto* n = m_Links.GetHead(); n != nullptr; n = n->Next()) {
        const MagicLink* l = MagicAbilityManager::GetLink(n->Data());
        Effect* e = l != nullptr ? MagicAbilityManager::GetEffect(l->effect) : nullptr;
        // The target may be dead but must still own its slot; if it is gone, the effect stays at
        // its last place.
        Unit* target = (e != nullptr) ? UnitOfHandle(l->target) : nullptr;
        if (target != nullptr)
            e->SetPosition(target->m_Position);
    }
}

void MagicAbility::Maintain(uint32_t now)
{
    const DatAbilitiesRow* r = m_pRow;
    Unit* caster = m_pCaster;
    if (Named(r->c50) != -1) {
        // The technique product stretches the time: c50 at 5000 with a product of 1.5 gives 7500,
        // and the ability ends in the first update in which more than 7500 has passed.
        const float duration = static_cast<float>(r->c50) * TechniqueProduct(caster, m_Kind, TECH_DURATION);
        if (duration < static_cast<float>(now - m_StartTime)) {
            Release();
            return;
        }
    }
    if (caster != nullptr && !caster->IsDead()) {
        // A sustained ability that fires repeatedly ends once the stamina no longer covers a
        // single shot.
        if (IsSustainedOn() && r->c9 != 0 && r->c23 != 0 &&
            caster->GetStamina() < PercentOf(GetStaminaCostPercent(), caster->GetMaxStamina())) {
            Release();
            return;
        }
        // Stays 1 as long as no upkeep could be applied this turn; whatever is still pending at
        // the end closes the ability.
        int32_t pending = (r->c24 != 0 || r->c21 != 0) ? 1 : 0;
        const int32_t seconds = GameTurnClock().GetTurnSeconds();
        if (r->c24 != 0) {
            // Scales the share of the maximum by the length of the turn in fixed point: a share
            // worth 20 stamina in a turn of 0.25 seconds costs 5. Exactly enough stamina still
            // pays.
            const int32_t amount = Z_FixedMul(PercentOf(static_cast<float>(r->c24), caster->GetMaxStamina()), seconds);
            if (amount >= 0) {
                if (caster->GetStamina() < amount) {
                    Release();
                    return;
                }
                caster->UseStamina(amount);
                pending = 0;
            } else if (caster->GetStamina() < (caster->GetMaxStamina() << 16)) {
                // A negative amount gives stamina back, and only below the maximum, which is
                // shifted by 16 to match the fixed-point stamina. At full stamina nothing is
                // applied, so an ability that only restores stamina ends there.
                caster->UseStamina(amount);
                pending = 0;
            }
        }
        if (r->c21 != 0) {
            const int32_t factor = Z_ToFixedFloat(PlayerManager::GetSlotFactor(m_Owner));
            const int32_t amount =
                Z_FixedMul(Z_FixedMul(PercentOf(static_cast<float>(r->c21), caster->GetMaxStamina()), seconds), factor);
            if (amount >= 0) {
                // Set again because the stamina part may have cleared it: a health cost that
                // cannot be met ends the ability even when the stamina was paid.
                pending = 1;
                if (caster->GetHealth() >= amount) {
                    caster->AddHealth(-amount);
                    pending = 0;
                }
            } else if (caster->GetHealth() < (caster->GetMaxHealth() << 16)) {
                caster->AddHealth(-amount);
                pending = 0;
            }
        }
        if (pending) {
            Release();
            return;
        }
    }
    if (r->c103 != 0) {
        auto* n = m_Targets.GetHead();
        while (n != nullptr) {
            auto* next = n->Next();
            Unit* t = GetObjectByHandle(n->Data(), 0);
            if (t != nullptr && !t->IsDead())
                ApplyDamagePackage(t);
            n = next;
        }
        // The damage may have led to the end of this ability, and the steps below must not gather
        // or fire for one that is over.
        if (!m_Active)
            return;
    }
    // An ability without a duration lasts as long as its cast animation. The test waits for the
    // second pass, when m_Maintained is set, and leaves out sustained abilities and those bound to
    // a magic object.
    if (caster != nullptr && !caster->IsDead() && !IsSustainedOn() && Named(r->c50) == -1 && m_Maintained &&
        Named(r->c129) != -1 && r->c171 == 0) {
        if (caster->GetAnimation() != r->c129) {
            Release();
            return;
        }
        if (caster->IsAnimationDone()) {
            Release();
            // Set after Release, so the idle animation is the last one asked for; the linked horse
            // or rider follows, or it would remain in the cast pose.
            SetUnitAnimation(caster, IDLE_ANIMATION);
            if (Unit* linked = LinkedUnit(caster))
                SetUnitAnimation(linked, IDLE_ANIMATION);
            return;
        }
    }
    if (r->c9 == 0) {
        GatherTargets(1.0f);
        AddCasterAsTarget();
    } else if (r->c9 == 13) {
        GatherTargets(1.0f);
        if (!m_Targets.IsEmpty()) {
            // The first gathering acts as a trigger with the normal radius. Once something has
            // entered, this kind moves to its host, drops those targets and gathers again at twice
            // the radius, so the shot reaches further than the trigger.
            if (m_Kind == ABILITY_HOSTED_REGATHER && m_pHost != nullptr) {
                m_Position = m_pHost->m_Position;
                ClearTargets();
                GatherTargets(2.0f);
            }
            Fire();
        }
    }
    m_Maintained = 1;
}

uint16_t MagicAbility::GetFirstTarget() const
{
    const auto* head = m_Targets.GetHead();
    return head != nullptr ? head->Data() : NO_HANDLE;
}

void MagicAbility::AddTarget(uint16_t unitHandle)
{
    // A unit is a target once: the hit answers of the unit code add their
    // attacker at every hit, and a second entry would double every effect.
    if (m_Released || ListHas(m_Targets, unitHandle))
        return;
    m_Targets.AddTail(unitHandle);
    // Holds only what was added since the last gathering, while m_Targets holds everyone affected.
    m_NewTargets.AddTail(unitHandle);
    if (Unit* unit = GetObjectByHandle(unitHandle, 0))
        unit->m_AffectingAbilities.AddTail(this);
}

void MagicAbility::RemoveTarget(uint16_t unitHandle)
{
    // Links go first and even when the unit is not a listed target, so no effect stays attached to
    // it. The link number is given back before its node is removed, because it is read from that
    // node.
    auto* link = m_Links.GetHead();
    while (link != nullptr) {
        auto* next = link->Next();
        MagicLink* l = MagicAbilityManager::GetLink(link->Data());
        if (l != nullptr && l->target == unitHandle) {
            MagicAbilityManager::ReleaseEffect(l->effect);
            MagicAbilityManager::GiveLink(link->Data());
            m_Links.RemoveNode(link);
        }
        link = next;
    }
    for (auto* node = m_Targets.GetHead(); node != nullptr; node = node->Next()) {
        if (node->Data() != unitHandle)
            continue;
        m_Targets.RemoveNode(node);
        // The slot itself, whatever state its unit is in, as long as it
        // still holds that unit.
        if (Unit* unit = UnitOfHandle(unitHandle)) {
            ForgetAffecting(unit, this);
            if (m_pRow != nullptr && m_pRow->c80 != 0)
                MarkSightDirty(unit);
        }
        return;
    }
}

void MagicAbility::ClearTargets()
{
    // Going through RemoveTarget unhooks each unit and frees its links; emptying the list alone
    // would leave units pointing to this ability. Each call removes the head, so the loop ends.
    while (const auto* head = m_Targets.GetHead())
        RemoveTarget(head->Data());
    EmptyList(m_NewTargets);
}

void MagicAbility::AddWorldObjectTarget(uint16_t handle)
{
    m_WorldTargets.AddTail(handle);
}
void MagicAbility::AddStaticObjectTarget(uint16_t handle)
{
    m_StaticTargets.AddTail(handle);
}

// Brings the targets up to date with a square around the position: those who left are removed,
// those who stayed are kept without being new, and acceptable newcomers are added.
void MagicAbility::GatherTargets(float factor)
{
    const DatAbilitiesRow* r = m_pRow;
    if (r == nullptr || r->c10 == 0)
        return;
    // In this mode the old targets are dropped first, so every unit still in the area counts as
    // new again.
    if (r->c9 == 10)
        ClearTargets();
    EmptyList(m_NewTargets);
    // This is half the side: c11 at 10, a factor of 2 and a technique product of 1 give 20, thus a
    // square 40 wide. Corners belong to it, as no round distance is tested.
    const float half = static_cast<float>(r->c11) * factor * TechniqueProduct(m_pCaster, m_Kind, TECH_RADIUS);
    const float x0 = m_Position.x - half, y0 = m_Position.y - half, x1 = m_Position.x + half, y1 = m_Position.y + half;
    EmptyList(sCandidates);
    GatherQuery q = {this, &sCandidates};
    if (r->c43 != 0 && gUnitProximity.IsInitialised())
        gUnitProximity.QueryRect(GatherUnit, &q, ProximityRect{x0, y0, x1, y1});
    auto* n = m_Targets.GetHead();
    while (n != nullptr) {
        auto* next = n->Next();
        // With c43 at 0 no units are queried and the candidates stay empty, so every former unit
        // target is removed here.
        if (!ListHas(sCandidates, n->Data()))
            RemoveTarget(n->Data());
        n = next;
    }
    while (!sCandidates.IsEmpty()) {
        const uint16_t h = sCandidates.RemoveHead();
        if (ListHas(m_Targets, h))
            continue;
        Unit* u = GetObjectByHandle(h, 0);
        if (u != nullptr && !u->IsDead() && AcceptsTarget(u))
            AddTarget(h);
    }
    // These two lists take entries without checking for duplicates, so they must be emptied before
    // each query or they would grow every turn.
    EmptyList(m_WorldTargets);
    EmptyList(m_StaticTargets);
    if (r->c40 != 0) {
        if (gWorldObjectProximity.IsInitialised())
            gWorldObjectProximity.QueryRect(GatherWorldObject, &q, ProximityRect{x0, y0, x1, y1});
        gStaticObjectIndex.QueryRect(GatherStaticObject, &q, x0, y0, x1, y1);
    }
}

void MagicAbility::AddCasterAsTarget()
{
    const DatAbilitiesRow* r = m_pRow;
    // The counterpart of GatherTargets: that one returns at once when c10 is 0, and this one acts
    // only then. The list must be empty, so repeated calls in Maintain add the caster once and
    // never beside another target.
    if (r == nullptr || r->c10 != 0 || r->c2 == 2 || m_pCaster == nullptr || !m_Targets.IsEmpty())
        return;
    AddTarget(m_pCaster->GetHandle());
}

// Works in two halves. First come the exclusions by kind, side, stacking, clan and listed kinds,
// each of which refuses at once; then the unit is accepted as soon as one effect of the row
// applies to it. A row with no fitting effect refuses everyone but the caster case below.
int32_t MagicAbility::AcceptsTarget(Unit* unit)
{
    const DatAbilitiesRow* r = m_pRow;
    if (r == nullptr || unit == nullptr)
        return 0;
    const int32_t kind = unit->GetKindId();
    if (unit->IsMountedType() || IsAmbient(unit) || kind == KIND_WILD_HORSE ||
        (kind == KIND_WARHORSE && unit->GetOwner() == 9))
        return 0;
    // Comes before the side and effect checks, so an ability without an area accepts its own
    // caster regardless of them.
    if (unit == m_pCaster && r->c10 == 0 && r->c2 != 2)
        return 1;
    // Another player counts as allied only if the alliance holds in both directions; one-sided it
    // is treated like an enemy and needs c38.
    const bool allied = unit->GetOwner() == m_Owner || (PlayerManager::AreAllies(m_Owner, unit->GetOwner()) &&
                                                        PlayerManager::AreAllies(unit->GetOwner(), m_Owner));
    if (allied ? r->c37 == 0 : r->c38 == 0)
        return 0;
    if (m_Kind >= ABILITY_CRYP_GIFT_STAMINA && m_Kind <= ABILITY_CRYP_GIFT_SIGHT && m_pCaster != nullptr) {
        if (m_pCaster->GetStamina() < FirstTargetStaminaCost(m_pCaster, unit))
            return 0;
    }
    // Limits stacking: with c14 at 2, a unit already under two abilities of this kind is refused.
    if (r->c14 != 0 && CountAbilitiesOfKind(unit, m_Kind) >= r->c14)
        return 0;
    if (r->c39 != 0 && (m_pCaster == nullptr || unit->GetClan() != m_pCaster->GetClan()))
        return 0;
    if (Named(Int(r->c45)) != -1) {
        const int32_t kinds[5] = {Int(r->c45), r->c46, r->c47, r->c48, r->c49};
        bool listed = false;
        for (int32_t k : kinds)
            listed = listed || k == kind;
        if (!listed)
            return 0;
    }
    // This answer is final: when c149 names an ability, having it decides alone and the effect
    // columns below are not consulted.
    if (Named(Int(r->c149)) != -1)
        return unit->FindAbilityOfType(Int(r->c149)) != nullptr ? 1 : 0;
    const bool hero = IsHeroKind(kind) != 0;
    if (r->c117 != 0 && !hero)
        return 1;
    if (r->c118 != 0 && hero)
        return 1;
    if (r->c150 != 0 && unit->GetBattleGear() != nullptr)
        return 1;
    if (r->c166 != 0 && (kind == KIND_WARHORSE || kind == KIND_WILD_HORSE || unit->m_Riding ||
                         unit->GetCurrentOrderKind() == ORDER_MOUNT))
        return 1;
    if ((r->c68 != 0 || r->c70 != 0 || r->c72 != 0 || r->c76 != 0 || r->c58 != 0 || r->c60 != 0) && IsPeasantKind(kind))
        return 1;
    const int32_t any[] = {r->c56,  r->c62,  r->c64,  r->c66,  r->c74,  r->c80,  r->c82,  r->c84,  r->c89,  r->c91,
                           r->c93,  r->c95,  r->c97,  r->c99,  r->c101, r->c104, r->c106, r->c108, r->c110, r->c112,
                           r->c114, r->c137, r->c138, r->c139, r->c140, r->c144, r->c146, r->c151, r->c152, r->c156,
                           r->c157, r->c158, r->c159, r->c160, r->c161, r->c163, r->c164};
    for (int32_t v : any)
        if (v != 0)
            return 1;
    return 0;
}

int32_t MagicAbility::IsSustainedOn() const
{
    return (m_pRow != nullptr && m_pRow->c2 != 1 && m_Active && m_pRow->c6 != 0) ? 1 : 0;
}

int32_t MagicAbility::IsReady()
{
    if (m_pRow == nullptr)
        return 0;
    // Returned before the active and cost checks, so an ability with c2 at 1 is ready at all
    // times.
    if (m_pRow->c2 == 1)
        return 1;
    if (m_Active)
        return 0;
    return CanFire(0);
}

float MagicAbility::GetStaminaCostPercent() const
{
    if (m_pRow == nullptr)
        return 0.0f;
    return static_cast<float>(m_pRow->c23) * TechniqueLast(m_pCaster, m_Kind, TECH_STAMINA_COST);
}

// Despite its name, testOnly chooses how much is checked: 1 stops after stamina, health, yin and
// yang, and 0 also applies the limits on spawned units and magic objects. A missing or dead caster
// skips the body checks, while the owner must still have the yin and yang.
int32_t MagicAbility::CanFire(int32_t testOnly)
{
    const DatAbilitiesRow* r = m_pRow;
    if (r == nullptr || m_Released)
        return 0;
    Unit* caster = m_pCaster;
    if (caster != nullptr && !caster->IsDead()) {
        // Stamina is in 16.16 fixed point, so 25 << 16 stands for 25 whole points, a floor for
        // these kinds on top of the percentages below.
        if (m_Kind >= ABILITY_CRYP_GIFT_STAMINA && m_Kind <= ABILITY_CRYP_GIFT_SIGHT && caster->GetStamina() < (25 << 16))
            return 0;
        if (caster->GetStamina() < PercentOf(GetStaminaCostPercent(), caster->GetMaxStamina()) ||
            caster->GetStamina() < PercentOf(static_cast<float>(r->c22), caster->GetMaxStamina()) ||
            caster->GetHealth() < PercentOf(static_cast<float>(r->c19), caster->GetMaxHealth()))
            return 0;
    }
    if (Player* p = PlayerManager::GetPlayer(m_Owner)) {
        if (p->GetYang() < static_cast<uint32_t>(r->c28 > 0 ? r->c28 : 0) ||
            p->GetYin() < static_cast<uint32_t>(r->c26 > 0 ? r->c26 : 0))
            return 0;
    }
    if (testOnly)
        return 1;
    if (Int(r->c124) != 0 && m_SpawnedUnits.GetCount() >= static_cast<uint32_t>(Int(r->c124)))
        return 0;
    if (r->c51 > 0 && m_MagicObjects.GetCount() >= static_cast<uint32_t>(r->c51))
        return 0;
    if (Named(r->c170) != -1 && !MagicObjectManager::CanCreate(m_Owner, r->c170))
        return 0;
    if (m_Kind == ABILITY_SPAWN_LIMITED && UnitManager::CountUnitsOfKind(m_Owner, 36) >= 3)
        return 0;
    return 1;
}

void MagicAbility::LimitMagicObjects()
{
    const DatAbilitiesRow* r = m_pRow;
    if (r == nullptr || Named(r->c51) == -1)
        return;
    // Objects already gone are struck off first, or their handles would count towards the limit
    // and cost a living one its place.
    DropDeadMagicObjects();
    // Makes room for one more by destroying the oldest, which is at the head as long as new ones
    // join at the tail. With a limit of 3 and 3 present, one goes and 2 remain. Only one is
    // removed per call.
    if (m_MagicObjects.GetCount() >= static_cast<uint32_t>(r->c51 > 0 ? r->c51 : 0) && !m_MagicObjects.IsEmpty())
        if (MagicObject* m = MagicObjectManager::FindByHandle(m_MagicObjects.RemoveHead()))
            MagicObjectManager::Destroy(m);
}
