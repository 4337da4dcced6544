/*
 * Holds a unit's state from the moment its slot is given a kind until the slot is emptied for the
 * next one. InitFromType and ChangeType set kind and owner, then derive health, sight, model and
 * size from the kind's data row, with learned techniques and acting abilities scaling some of
 * those figures. SetPositionExact and MoveBy change the game position and pass it on to the object
 * grid and the proximity index while the unit is filed there; MoveDrawPosition moves the drawn
 * position separately. Riders, mounts, claimed horses and herds refer to each other by plain
 * pointers, so Release undoes those links before Reset wipes the slot. Health and stamina are
 * 16.16 fixed point throughout.
 */
#include "UnitsAndBuildings/NamedAbilities.h"
#include "UnitsAndBuildings/Unit.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/MagicAbility.h"
#include "UnitsAndBuildings/ScanPresence.h"
#include "UnitsAndBuildings/SerpentManager.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/HorseSpawner.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/UnitAbilityData.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/ObjectGridTree.h"
#include "World/ProximityIndex.h"
#include "World/Terrain.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_MathFunc.h"
#include "z_standard/Z_Random.h"

// Orders are never refused for want of nodes: the pool holds every unit's
// whole stack.
static_assert(ORDER_POOL_SIZE >= UNIT_POOL_CAPACITY * static_cast<uint32_t>(UNIT_ORDER_CAPACITY));

int32_t gUnitIdleLock = 0;
int32_t gUnitReadyLock = 0;

int32_t IsPeasantKind(int32_t kind)
{
    return (kind == 5 || kind == 24 || kind == 36 || kind == 40 || kind == 51) ? 1 : 0;
}

// Accepts 18 kinds, the same ones the table in MountIndexOfKind lists; a kind added to one must be
// added to the other. InitFromType gives these kinds a roaming base order.
int32_t IsMountedKind(int32_t kind)
{
    return (kind == 55 || kind == 56 || (kind >= 58 && kind <= 62) || kind == 65 || (kind >= 69 && kind <= 77) ||
            kind == 80)
               ? 1
               : 0;
}

// The index is 12 plus the kind's place in the table: kind 55 gives 12, kind 65 (eighth) gives 19,
// kind 80 (last) gives 29, and a kind outside the table gives -1.
int32_t MountIndexOfKind(int32_t kind)
{
    // The order of the entries decides the returned index, so inserting a kind anywhere but at the
    // end shifts the index of every kind after it.
    static const int32_t kMounted[] = {55, 56, 58, 59, 60, 61, 62, 65, 69, 70, 71, 72, 73, 74, 75, 76, 77, 80};
    // The bound is the table's length and has to change with it.
    for (int32_t i = 0; i < 18; ++i)
        if (kMounted[i] == kind)
            return 12 + i;
    return -1;
}

int32_t IsHorseKind(int32_t kind)
{
    return (kind == KIND_WARHORSE || kind == KIND_WILD_HORSE || kind == KIND_HERD_HORSE) ? 1 : 0;
}

float TypedSightedObject::GetSightScale()
{
    return m_pKindData != nullptr ? UnitKindData::GetSightScale(m_pKindData) : 1.0f;
}

Unit::Unit()
{
    // Both lists are set up before Reset, because Reset empties them.
    m_Abilities.Init(4, 4);
    m_AffectingAbilities.Init(4, 4);
    Reset();
    // The seven move-completion callbacks, in this order; every slot
    // registers the same functions under the same indices.
    OrderManager::SetCallback(ORDER_CALLBACK_BUILDING_DOOR, BuildingDoorApproach);
    OrderManager::SetCallback(ORDER_CALLBACK_PLACE_BUILDING, PlaceBuildingArrived);
    OrderManager::SetCallback(ORDER_CALLBACK_WATERING_WALK, WateringWalkArrived);
    OrderManager::SetCallback(ORDER_CALLBACK_RICE_WALK, RiceWalkArrived);
    OrderManager::SetCallback(ORDER_CALLBACK_PICK_UP, PickUpApproach);
    OrderManager::SetCallback(ORDER_CALLBACK_CLAIM_HORSE, ClaimHorseArrived);
    OrderManager::SetCallback(ORDER_CALLBACK_HORSE_WALK, HorseWalkArrived);
}

// Release returns at once for a slot without a kind, so the order stack is killed here as well.
Unit::~Unit()
{
    Release();
    m_Orders.Kill();
}

// Brings the slot to its empty state: kind and owner -1, object handles 0xFFFF, pointers null,
// factors 1. The constructor, the start of InitFromType and the end of Release all use it. It only
// overwrites pointers and never tells the unit at the other end, so links have to be undone
// beforehand, as Release does.
void Unit::Reset()
{
    m_pKindData = nullptr;
    m_Kind = -1;
    m_Owner = -1;
    // Called after both kind and owner are written, here as well as in InitFromType and
    // ChangeType; a new place that changes either one has to keep to that.
    NoteUnitSide(this);
    m_SaveVersion = UNIT_SAVE_VERSION;
    m_Interp[0].Reset();
    m_Interp[1].Reset();
    m_pClanData = nullptr;
    m_DeferredOrder = Order();
    m_HasDeferredOrder = 0;
    m_PendingOrder = Order();
    m_HasPendingOrder = 0;
    m_TextureSet = 0;
    m_BaseTexture = m_TeamTexture = 0;
    m_GroupLabel = m_GroupLabel2 = -1;
    m_LoopSoundId = -1;
    m_SpeechSound = 0;
    m_Selected = m_InOwnerSelection = m_Highlighted = 0;
    m_ShortageReported = 0;
    // A slot's last unit leaves nothing behind: its sight and its harvest
    // clock belong to it alone.
    m_SightHeld = m_SightCached = 0;
    m_SightPosition = Z_Vector(0, 0, 0);
    m_HarvestTime = 0;
    m_InBuilding = 0;
    m_TowerOnTop = m_TowerClimbing = 0;
    m_TeleportUnderWay = m_Teleporting = 0;
    m_TeleportStarted = 0;
    m_TowerHeight = 0.0f;
    m_DeathImpulse = Z_Vector(0, 0, 0);
    m_Thrown = 0;
    m_ThrowStrength = 0.0f;
    m_Alpha = 1.0f;
    m_SpawnFadeStart = 0;
    m_DrawMarkerInBuilding = 0;
    m_MarkerAngle = 0.0f;
    m_FadeStart = 0;
    m_FadeDir = 0;
    m_FadeTime = 0;
    m_FadeLevel = 1.0f;
    m_IsAmbient = 0;
    m_Health = m_Stamina = 0;
    m_AnimSpeedDirty = 0;
    m_PrevPos = Z_Vector(0, 0, 0);
    m_PrevOrient.SetIdentity();
    m_DrawOrient.SetIdentity();
    m_Riding = m_Led = 0;
    m_TargetIsWildHorse = 1;
    m_SilentDeath = 0;
    m_FleeStart = m_FleeTime = 0;
    m_HorseClan = 4;
    m_pRider = m_pMount = m_pClaimingRider = m_pClaimedHorse = m_pPartner = nullptr;
    m_Attachment = UnitAttachment();
    m_TamingHorse = 0xFFFF;
    m_HorseSearchPos = Z_Vector(0, 0, 0);
    m_BadRegions = BadRegionCache();
    m_FadeHold = m_Withering = 0;
    m_DeathTime = 0;
    m_DeathStarted = 0;
    m_BuildingSlot = -1;
    m_pSlotBuilding = m_pBuilding = nullptr;
    m_SlotBuildingHandle = 0xFFFF;
    m_TargetBuilding = m_StableHandle = 0xFFFF;
    m_pWorldObject = nullptr;
    m_DockFadeActive = m_DockFadeOut = 0;
    m_DockFadeStart = 0;
    m_Invulnerable = 0;
    m_PairedWith = m_PairedBy = nullptr;
    m_SpeedFactors[0] = m_SpeedFactors[1] = m_SpeedFactors[2] = 1.0f;
    m_OrderFlag = 0;
    m_OrderFlagTime = 0;
    m_EngageStarted = 0;
    m_MeleeEngaged = m_RangedEngaged = 0;
    m_AnchorPos = Z_Vector(0, 0, 0);
    m_WatchAfterMove = 0;
    m_EngageTargetHandle = 0xFFFF;
    m_EngageTargetClass = -1;
    ClearLeash();
    m_Attackers.Init(16, 16);
    m_EngageTime = 0;
    m_EngageTargetPos = Z_Vector(0, 0, 0);
    m_ReacquireOnKill = 0;
    m_AcquireCountdown = 0;
    m_TargetScore = 0.0f;
    m_TargetByRanged = 0;
    m_UseRanged = 0;
    m_CommandedOutOfCombat = 0;
    m_CheckCounter = 0;
    m_Avoiding = 0;
    m_AvoidBuildings = 1;
    m_Collision = 1;
    m_ReservedByCaster = 0;
    m_DotActive = m_DotDamage = m_DotTime = 0;
    m_Water = m_Rice = 0;
    m_pNextOfKind = m_pPrevOfKind = nullptr;
    m_JobCategory = 0;
    m_WarParty = -1;
    m_Region = 0xFFFF;
    m_IdleVariantCounter = 0;
    m_RideHeight = 0.0f;
    m_MoveGoal = Z_Vector(0, 0, 0);
    m_pHerdLeader = nullptr;
    m_FallPending = 0;
    m_BodyTurnAxis = Z_Vector(0, 0, 0);
    m_BodyTurnAngle = 0.0f;
    m_BodyTurnFrom.SetIdentity();
    m_BodyTurnStart = m_BodyTurnTime = 0;
    m_Tilt.Clear();
    m_pAttachedEffect = nullptr;
    m_LoopSound = 0;
    m_pBattleGear = nullptr;
    m_BattleGearActive = m_GearAwaitingTarget = 0;
    m_Abilities.RemoveAll();
    m_AffectingAbilities.RemoveAll();
    m_Reacting = 0;
    ResetMotion();
}

// --- Virtual operations ------------------------------------------------------

int32_t Unit::IsHiddenFrom(int32_t player)
{
    return FogOfWar::IsUnitVisible(player, this) ? 0 : 1;
}

// An engaged unit reports its anchor instead of where it stands. MoveBy shifts the anchor of an
// engaged unit by the world part of a move only, so steps that come from the local part don't
// change the reported position.
void Unit::GetPosition(Z_Vector& out)
{
    out = IsEngaged() ? m_AnchorPos : m_Position;
}

// A unit being forced off its mount, and one without a kind, counts as everybody's ally, whoever
// its owner is.
int32_t Unit::IsAlliedWith(int32_t player)
{
    if (GetCurrentOrderKind() == ORDER_FORCED_DISMOUNT || m_Kind < 0)
        return 1;
    return PlayerManager::AreAllies(m_Owner, player) ? 1 : 0;
}

// --- Kinds --------------------------------------------------------------------

int32_t Unit::IsMountedType() const { return IsMountedKind(m_Kind); }
int32_t Unit::IsHorseKind() const { return ::IsHorseKind(m_Kind); }

int32_t Unit::GetMountKind() const { return MountIndexOfKind(m_Kind); }

// For a ridden unit the answer comes from the rider: the loop climbs to the topmost rider and
// tests that unit's animation state alone. The climb ends only at a unit without a rider, so rider
// links must never form a ring.
int32_t Unit::IsRunning() const
{
    const Unit* u = this;
    while (u->m_pRider != nullptr)
        u = u->m_pRider;
    const int32_t state = u->GetAnimation();
    return (state == 20 || state == 48) ? 1 : 0;
}

// Decided by the animation state being played, except that a unit using an ability is unavailable
// in every state.
int32_t Unit::IsAvailable()
{
    if (GetCurrentOrderKind() == ORDER_USE_ABILITY)
        return 0;
    switch (GetAnimation()) {
    case 10: case 11: case 14: case 15: case 16: case 17: case 18: case 19: case 39: case 40: case 41:
    case 42: case 43: case 44: case 45: case 46: case 61: case 65:
        return 1;
    default:
        return 0;
    }
}

// True only for a warhorse, and only while the unit claiming it is a peasant kind; wild and herd
// horses give 0 even when claimed.
int32_t Unit::IsLedByPeasant() const
{
    return (m_Kind == KIND_WARHORSE && m_pClaimingRider != nullptr && IsPeasantKind(m_pClaimingRider->m_Kind))
               ? 1
               : 0;
}

// The battle gear's ability in use can refuse orders in two ways: for as long as it is in use, or
// only while the unit plays the animation the ability names (-1 names none). After that, dead
// units and units inside a building refuse as well.
int32_t Unit::CanBeOrdered()
{
    if (const MagicAbility* gear = GetGearAbilityInUse(); gear != nullptr && gear->GetRow() != nullptr) {
        const DatAbilitiesRow* row = gear->GetRow();
        if (UnitAbilityData::ForbidsOrders(row))
            return 0;
        const int32_t locking = UnitAbilityData::GetLockingAnimation(row);
        if (locking != -1 && GetAnimation() == locking)
            return 0;
    }
    return (!IsDead() && !m_InBuilding) ? 1 : 0;
}

// Kind 87 always sees over sight-blocking ground, kind 38 while its own
// far-sight ability runs.
int32_t Unit::IgnoresSightObstacles() const
{
    if (m_Kind == 87)
        return 1;
    if (m_Kind != 38)
        return 0;
    for (const auto* node = m_Abilities.GetHead(); node != nullptr; node = node->Next())
        if (node->Data() != nullptr && node->Data()->IsActive() && node->Data()->GetKind() == ABILITY_FAR_SIGHT)
            return 1;
    return 0;
}

// --- Statistics ---------------------------------------------------------------

int32_t Unit::GetClan() const { return m_pKindData ? UnitKindData::GetClan(m_pKindData) : -1; }

// Whole health points, not 16.16, and 0 for a unit without kind data. The kind's base is
// multiplied by the unit's techniques under key 13 and truncated: a base of 200 with a modifier of
// 1.25 gives 250.
int32_t Unit::GetMaxHealth() const
{
    if (m_pKindData == nullptr)
        return 0;
    const int32_t base = UnitKindData::GetMaxHealth(m_pKindData);
    // A unit that has learned nothing has the modifier 1, and a base a
    // float holds exactly comes back from the product unchanged.
    constexpr int32_t kExactInFloat = 1 << 24;
    // The bounds matter because a float holds every whole number only up to 2^24; a larger base
    // goes the long way, so that this shortcut can't give a different result from the product.
    if (m_Techniques.GetSetCount() == 0 && base >= -kExactInFloat && base <= kExactInFloat)
        return base;
    if (PlayerManager::GetPlayer(m_Owner) == nullptr)
        return base;
    return static_cast<int32_t>(static_cast<float>(base) * GetTechniqueModifier(13, 1));
}

float Unit::GetStartHealthFraction() const
{
    return m_pKindData ? UnitKindData::GetStartHealthPercent(m_pKindData) * 0.01f : 1.0f;
}

int32_t Unit::GetMaxStamina() const { return m_pKindData ? UnitKindData::GetMaxStamina(m_pKindData) : 0; }
int32_t Unit::GetStartStamina() const { return m_pKindData ? UnitKindData::GetStartStamina(m_pKindData) : 0; }
float Unit::GetShadowRadius() const { return m_pKindData ? UnitKindData::GetShadowRadius(m_pKindData) : 0.0f; }

// The result is at least 3 but never more than the shorter side of the map, and the map limit
// comes last, so it wins on a tiny map. Without a terrain there is no upper limit.
int32_t Unit::GetSightRange() const
{
    int32_t range = m_pKindData ? UnitKindData::GetSightRange(m_pKindData) : 0;
    // Each ability acting on the unit scales the range, whole units after
    // each.
    for (const auto* node = m_AffectingAbilities.GetHead(); node != nullptr; node = node->Next()) {
        const MagicAbility* a = node->Data();
        float v = 1.0f;
        // Truncating after each ability makes the result depend on the steps: a range of 10 with
        // modifiers 0.75 and 1.5 goes to 7 and then to 10, while the combined factor 1.125 would
        // give 11.
        if (a != nullptr && a->IsActive() && a->GetRow() != nullptr &&
            UnitAbilityData::GetModifier(a->GetRow(), UnitAbilityData::MOD_SIGHT, &v))
            range = static_cast<int32_t>(static_cast<float>(range) * v);
    }
    if (range < 3)
        range = 3;
    if (const Terrain* t = gLevel.GetTerrain()) {
        const int32_t w = static_cast<int32_t>(t->GetWorldWidth()), h = static_cast<int32_t>(t->GetWorldHeight());
        const int32_t limit = w < h ? w : h;
        if (limit > 0 && range > limit)
            range = limit;
    }
    return range;
}

int32_t Unit::HasLearnedAnyTechnique() const
{
    // A unit's techniques change only through Set, which keeps the count.
    return m_Techniques.GetSetCount() != 0 ? 1 : 0;
}

// Combines the values of the learned techniques that carry this key: a product starting from 1
// when multiply is set, otherwise a sum starting from 0. Values 1.5 and 2 give 3 as a product and
// 3.5 as a sum. Without a match the caller gets the neutral 1 or 0.
float Unit::GetTechniqueModifier(int32_t key, int32_t multiply) const
{
    float value = multiply ? 1.0f : 0.0f;
    // A unit that has learned nothing (the common case) needs no look-up.
    if (!HasLearnedAnyTechnique())
        return value;
    const Player* owner = PlayerManager::GetPlayer(m_Owner);
    int32_t first = 0, last = -1;
    // Only the range of the owner's present clan is searched, so a technique the unit has learned
    // outside that range has no effect here.
    if (owner == nullptr || !UnitKindData::GetTechniqueRange(owner->GetClan(), &first, &last))
        return value;
    for (int32_t i = first; i <= last; ++i) {
        if (!m_Techniques.IsSet(static_cast<uint32_t>(i)))
            continue;
        const DatTechniquesRow* t = gDatLoader.GetTechniques(i);
        // A technique holds four key and value pairs, and each pair with the wanted key counts,
        // even two within one technique.
        for (int32_t p = 0; p < 4; ++p) {
            if (UnitKindData::GetTechniqueKey(t, p) != key)
                continue;
            const float v = UnitKindData::GetTechniqueValue(t, p);
            value = multiply ? value * v : value + v;
        }
    }
    return value;
}

// --- Life cycle -----------------------------------------------------------------

namespace {

// The managers that follow special kinds list them when they are made: the
// crypt its ravens and storm units, the serpent manager its raiser, bound
// and raised units.
void UnitRegisterSpecialKind(Unit* u)
{
    // A kind added here needs its counterpart in UnitUnregisterLiving, or its manager would keep a
    // pointer to a slot that has been emptied.
    switch (u->m_Kind) {
    case 34: CrypManager::AddRavenUnit(u); break;
    case 114:
    case 115: CrypManager::AddStormUnit(u); break;
    case 104: SerpentManager::SetRaiser(u); break;
    case 27: SerpentManager::AddBoundUnit(u); break;
    case 83: SerpentManager::AddRaisedUnit(u); break;
    default: break;
    }
}

// A living unit that leaves the game leaves those lists too (a summoned
// unit hands its state back to the crypt, a leaving raiser takes its bound
// and raised units with it), and the horse spawner counts a horse or a
// roaming creature fewer.
void UnitUnregisterLiving(Unit* u)
{
    const int32_t kind = u->m_Kind;
    // These three kinds are reported by owner and kind instead of by unit, which is why
    // UnitRegisterSpecialKind has no entry for them.
    if (kind >= 31 && kind <= 33)
        CrypManager::OnCrypUnitDied(u->m_Owner, kind);
    switch (kind) {
    case 34: CrypManager::RemoveRavenUnit(u); break;
    case 114:
    case 115: CrypManager::RemoveStormUnit(u); break;
    case 104: SerpentManager::OnRaiserGone(u); break;
    case 83: SerpentManager::RemoveRaisedUnit(u); break;
    case 27: SerpentManager::RemoveBoundUnit(u); break;
    default: break;
    }
    // The base order tells a roaming creature from other units, so this has to run while the order
    // stack is still whole; Release calls it before it clears the orders.
    const OrderNode* base = u->m_Orders.GetBase();
    if (kind == KIND_WARHORSE || kind == KIND_WILD_HORSE)
        HorseSpawner::OnHorseRemoved();
    else if (base != nullptr && base->order.m_Kind == ORDER_ROAM)
        HorseSpawner::OnAmbientRemoved(u->GetMountKind());
}

}  // namespace

// Sets up the slot as a new unit of the kind. With placeInWorld 0 it only gets its figures
// (health, stamina, techniques, rates): no order stack, no activation, no model, no filing in the
// world and no abilities or gear. The order of the steps matters, since the kind data feeds nearly
// everything after it.
void Unit::InitFromType(int32_t kind, int32_t owner, const Z_Matrix& transform, int32_t placeInWorld)
{
    Reset();
    m_Kind = kind;
    m_Owner = owner;
    NoteUnitSide(this);
    m_pKindData = gDatLoader.GetUnits(kind);
    ComputeRates();
    m_pClanData = UnitKindData::GetClanRow(GetClan());

    // The base order by kind.
    Order base;
    // The variant of the first idle animation: 3 for the horse kinds, -1 for the rest.
    int32_t variant = -1;
    if (kind == KIND_WILD_HORSE || kind == KIND_WARHORSE) {
        base.m_Kind = ORDER_HORSE;
        variant = 3;
        const Player* p = PlayerManager::GetPlayer(owner);
        if (kind == KIND_WILD_HORSE) {
            // Wild horses draw their texture set from 0 upward and warhorses from 5 upward;
            // ChangeType relies on this distance of 5 when it turns one into the other. A warhorse
            // whose owner is of clan 2 takes set 10 without a draw, so the number of draws from
            // gUnitRand depends on kind and clan.
            m_TextureSet = gUnitRand.NextRange(0, 3);
            base.SetInt(24, 16);
        } else if (p != nullptr && p->GetClan() == 2) {
            m_TextureSet = 10;
            base.SetInt(24, 16);
        } else {
            m_TextureSet = gUnitRand.NextRange(5, 8);
            base.SetInt(24, 23);
        }
        m_FadeLevel = 1.0f;
    } else if (kind == KIND_HERD_HORSE) {
        base.m_Kind = ORDER_FOLLOWER;
        base.SetInt(24, 25);
        variant = 3;
        m_FadeLevel = 1.0f;
    } else if (IsMountedKind(kind)) {
        base.m_Kind = ORDER_ROAM;
        base.SetInt(24, 30);
        m_FadeLevel = 1.0f;
    } else {
        base.m_Kind = ORDER_IDLE;
        base.m_Priority = 1;
    }

    Z_Vector position = transform.GetTranslation();
    if (placeInWorld) {
        base.m_bDirect = 0;
        base.m_Reserved = 0;
        // The base order lies at the bottom of the stack; the two callbacks receive this unit as
        // their argument.
        m_Orders.SetBaseOrder(UNIT_ORDER_CAPACITY, base);
        m_Orders.SetStartCallback(UnitOrderStarting, this);
        m_Orders.SetResumeCallback(UnitOrderResuming, this);
        Activate();
        m_Orientation = Z_Quaternion(transform);
        // Written straight to the members instead of through SetPositionExact, as the unit isn't
        // filed in the grid or the proximity index yet.
        m_Position = position;
        m_SightPosition = position;
        m_AnchorPos = position;
    }

    m_SpeedFactors[0] = m_SpeedFactors[1] = m_SpeedFactors[2] = 1.0f;
    m_AnimSpeedDirty = 1;
    m_Techniques.Create(UNIT_TECHNIQUE_COUNT);

    // Rounded to the nearest 16.16 value: a maximum of 200 at a start fraction of 0.5 gives
    // 6553600, which is 100 x 65536. This comes before LearnTechniques, which multiplies the
    // health by each health technique it adds.
    m_Health = static_cast<int32_t>(
        std::floor(static_cast<double>(GetMaxHealth()) * GetStartHealthFraction() * 65536.0 + 0.5));
    m_Stamina = GetStartStamina() * 65536;

    if (placeInWorld) {
        LoadModel();
        UnitManager::MeasureKind(this);
        // The height given in the transform is dropped; the unit stands on the ground at its x and
        // y, raised by its ground offset.
        m_Position.z = GroundHeight(m_Position.x, m_Position.y, GetGroundOffset());
        AnimRequest idle;
        idle.State = 10;
        idle.Variant = variant;
        SetAnimation(idle);
        SetSightRadius(static_cast<float>(GetSightRange()));
    }

    m_WarParty = -1;
    m_GroupLabel = m_GroupLabel2 = -1;
    m_Selected = m_InOwnerSelection = m_Highlighted = 0;
    m_ShortageReported = 0;
    // Without a region map the region stays 0xFFFF from Reset.
    if (const PathingRegionMap* regions = gLevel.GetPathingCategoryGrid(0))
        m_Region = regions->GetRegionAt(m_Position.x, m_Position.y);
    m_IdleVariantCounter = gUnitRand.NextRange(0, 5);

    if (placeInWorld) {
        // Footprint and box are set before the unit is filed, so the grid and the proximity index
        // receive it with its own size and not that of the slot's last unit.
        m_FootprintHalfExtents = UnitKindData::GetFootprint(m_pKindData);
        UpdateBounds();
        FileInWorld();
        LoadTeamTextures();
    }
    UpdateFootprintRadius();
    InitMotion();
    // Has to follow the health set above, since the techniques scale that value in place.
    LearnTechniques(owner);
    if (placeInWorld) {
        // A negative ability or gear means the kind has none.
        const int32_t innate = GetInnateAbility();
        if (innate >= 0)
            AddAbility(innate);
        const int32_t gear = GetDefaultBattleGear();
        if (gear >= 0)
            EquipBattleGear(gear);
    }
    UnitRegisterSpecialKind(this);
    m_DrawOrient = m_Orientation;
    if (placeInWorld)
        PlaceOnGround();
}

// Turns a living unit into another kind in the same slot, and hands it to another owner unless
// owner is negative. Health and stamina keep their share of the maximum: 100 of 200 becomes 150
// when the new kind has 300. Orders aren't touched here. A dead unit is left as it is.
void Unit::ChangeType(int32_t kind, int32_t owner)
{
    if (IsDead())
        return;
    // The shares are taken now because GetMaxHealth and GetMaxStamina answer for the new kind as
    // soon as the kind data changes.
    const int32_t maxHealth = GetMaxHealth();
    const float healthFraction =
        maxHealth > 0 ? static_cast<float>(m_Health) / 65536.0f / static_cast<float>(maxHealth) : 0.0f;
    const int32_t maxStamina = GetMaxStamina();
    const float staminaFraction =
        maxStamina > 0 ? static_cast<float>(m_Stamina) / 65536.0f / static_cast<float>(maxStamina) : 0.0f;
    const int32_t oldOwner = m_Owner;

    // Model, world filing and unit lists are given up while kind and owner are still the old ones;
    // FileUnit and FileInWorld enter the unit again once the new ones are in place.
    FreeModel();
    UnfileFromWorld();
    UnitManager::UnfileUnit(this);
    if (owner >= 0) {
        UnitManager::MoveToOwnerList(this, owner);
        m_Owner = owner;
    }
    m_Kind = kind;
    NoteUnitSide(this);
    m_JobCategory = 0;
    m_pKindData = gDatLoader.GetUnits(kind);
    ComputeRates();
    UnitManager::FileUnit(this);
    m_pClanData = UnitKindData::GetClanRow(GetClan());

    LoadModel();
    UnitManager::MeasureKind(this);
    m_Position.z = GroundHeight(m_Position.x, m_Position.y, GetGroundOffset());
    AnimRequest idle;
    idle.State = 10;
    SetAnimation(idle);

    SetSightRadius(static_cast<float>(GetSightRange()));
    // Starts from full health and scales it only by a positive share, so a unit whose old kind had
    // no maximum health begins the new one at full health. Stamina has no such exception: a share
    // of 0 gives 0.
    m_Health = GetMaxHealth() * 65536;
    if (healthFraction > 0.0f)
        m_Health = Z_FixedMul(m_Health, Z_ToFixed(healthFraction));
    m_Stamina = Z_FixedMul(GetMaxStamina() * 65536, Z_ToFixed(staminaFraction));

    m_FootprintHalfExtents = UnitKindData::GetFootprint(m_pKindData);
    UpdateFootprintRadius();
    m_pPathGenerator = gPathGenerators[GetPathingCategory()];
    UpdateBounds();
    FileInWorld();
    LoadTeamTextures();
    // Moves the coat between the wild sets and the warhorse sets, 5 apart: a warhorse with set 7
    // becomes a wild horse with set 2, and turned back it has set 7 again.
    if (kind == KIND_WILD_HORSE && m_TextureSet >= 5 && m_TextureSet <= 10)
        m_TextureSet -= 5;
    else if (kind == KIND_WARHORSE && m_TextureSet >= 0 && m_TextureSet <= 4)
        m_TextureSet += 5;
    SetTextureSet(m_TextureSet);
    DropBattleGear();
    if (GetDefaultBattleGear() >= 0)
        EquipBattleGear(GetDefaultBattleGear());
    PlaceOnGround();
    // Both players are marked: the old owner may lose this unit's sight and the new one gains it.
    FogOfWar::MarkUnitSightDirty(oldOwner);
    FogOfWar::MarkUnitSightDirty(m_Owner);
}

// Takes the unit out of everything that refers to it and empties the slot. Reset leaves the kind
// at -1, so a second call does nothing. The links to other units go first, while kind data and
// owner can still be read.
void Unit::Release()
{
    if (m_Kind < 0)
        return;
    // Only a living unit is taken off the special lists here; a dead one is skipped.
    if (!IsDead())
        UnitUnregisterLiving(this);
    if (m_SightCached)
        FogOfWar::MarkUnitSightDirty(m_Owner);
    ReleaseAttachedEffect();
    StopLoopSound(0.0f);
    DropPath();
    ReleaseBuildingSlot();
    DetachFromWorldObject();
    FreeGearAndAbilities();

    // A carried rider that is alive is forced off.
    if (m_pRider != nullptr) {
        Unit* rider = m_pRider;
        if (!rider->IsDead()) {
            Order off;
            off.m_Kind = ORDER_FORCED_DISMOUNT;
            // A rider that is just mounting, or whose order stack is full, has its current order
            // turned into the forced dismount in place; otherwise a new order is pushed, which
            // needs a free slot.
            if (rider->GetCurrentOrderKind() == ORDER_MOUNT || rider->GetFreeOrderSlots() == 0) {
                if (Order* current = rider->GetCurrentOrder())
                    current->m_Kind = ORDER_FORCED_DISMOUNT;
            } else {
                off.m_Reserved = 1;  // its second flag
                rider->PushOrder(off, 0);
            }
            rider->EndMelee();
            rider->EndRanged();
        }
        // The rider's side of the link is cleared whether it is alive or dead, since it would
        // otherwise point at an emptied slot.
        rider->m_pMount = nullptr;
        rider->m_Riding = 0;
        rider->m_Attachment.Detach();
    }
    if (m_pMount != nullptr) {
        m_pMount->m_pRider = nullptr;
        m_pMount->m_Riding = 0;
    }
    // The other side is cleared only when it points back at this unit; it may have been claimed
    // by, or have claimed, another unit in the meantime.
    if (m_pClaimedHorse != nullptr && m_pClaimedHorse->m_pClaimingRider == this)
        m_pClaimedHorse->m_pClaimingRider = nullptr;
    if (m_pClaimingRider != nullptr && m_pClaimingRider->m_pClaimedHorse == this)
        m_pClaimingRider->m_pClaimedHorse = nullptr;

    // Followers hold a pointer to their leader but the leader keeps no list of them, so all units
    // are searched. Kinds without a herd size skip the search.
    if (UnitKindData::GetHerdSize(m_pKindData) > 0) {
        uint32_t cursor = 0;
        while (Unit* follower = UnitManager::NextUnit(&cursor))
            if (follower->m_pHerdLeader == this)
                follower->m_pHerdLeader = nullptr;
    }
    ReleaseTargetBuilding();
    Unpair();
    if (m_PairedBy != nullptr && m_PairedBy->m_PairedWith == this)
        m_PairedBy->m_PairedWith = nullptr;
    FreeModel();
    ClearSight();
    FreeSteering();

    UnfileFromWorld();
    GameObject::Release();
    m_Orders.ClearOrders();
    m_Orders.Kill();
    m_Orders.ClearResumeCallback();
    // The object word has to outlive the unit, so it is carried across Reset.
    const uint32_t word = m_ObjectWord;
    Reset();
    m_ObjectWord = word;
}

void Unit::Kill() { m_Orders.Kill(); }

// m_InWorld keeps the unit from being filed twice. It is set even when one of the two indexes
// doesn't exist yet, so a later call won't add the unit to an index built in between;
// UnfileFromWorld has to come first.
void Unit::FileInWorld()
{
    if (m_InWorld)
        return;
    if (gObjectGridTree.IsBuilt())
        gObjectGridTree.AddObject(this);
    if (gUnitProximity.IsInitialised()) {
        gUnitProximity.AddObject(this, GetPoolIndex());
        NoteUnitFootprintFiled(this);
    }
    m_InWorld = 1;
}

void Unit::UnfileFromWorld()
{
    if (!m_InWorld)
        return;
    if (gObjectGridTree.IsBuilt() && m_GridCell >= 0)
        gObjectGridTree.DetachObject(this);
    if (gUnitProximity.IsInitialised())
        gUnitProximity.RemoveObject(this);
    m_InWorld = 0;
}

// --- Placement ------------------------------------------------------------------------

void Unit::ClampOnMap(Z_Vector& p) const
{
    if (const Terrain* t = gLevel.GetTerrain()) {
        const float w = static_cast<float>(t->GetWorldWidth()), h = static_cast<float>(t->GetWorldHeight());
        p.x = p.x < 0.0f ? 0.0f : (p.x > w ? w : p.x);
        p.y = p.y < 0.0f ? 0.0f : (p.y > h ? h : p.y);
    }
}

// The same x and y, to the bit.
static bool SameSpot(const Z_Vector& a, const Z_Vector& b)
{
    // Compares bit patterns, so 0.0 and -0.0 count as different spots; MoveBy then merely reads
    // the ground a second time.
    uint32_t ax, ay, bx, by;
    std::memcpy(&ax, &a.x, 4);
    std::memcpy(&ay, &a.y, 4);
    std::memcpy(&bx, &b.x, 4);
    std::memcpy(&by, &b.y, 4);
    return ax == bx && ay == by;
}

static float TerrainHeight(float x, float y)
{
    const Terrain* t = gLevel.GetTerrain();
    return t != nullptr ? t->GetHeight(x, y) : 0.0f;
}

// Places the unit dz above its normal standing height at x, y. The point is clamped first, so that
// the ground is read where the unit will really stand.
void Unit::SetPosition(float x, float y, float dz)
{
    Z_Vector p(x, y, 0.0f);
    ClampOnMap(p);
    p.z = TerrainHeight(p.x, p.y) + dz + GetGroundOffset();
    SetPositionExact(p);
}

void Unit::SetPositionOnGround(const Z_Vector& position) { SetPosition(position.x, position.y, 0.0f); }

// Puts the unit at a point with the height as given. The sight, drawn and anchor positions all
// jump along, so nothing is left behind at the old place, even for an engaged unit.
void Unit::SetPositionExact(const Z_Vector& position)
{
    Z_Vector p = position;
    ClampOnMap(p);
    m_Position = p;
    m_SightPosition = p;
    m_PrevPos = p;
    m_AnchorPos = p;
    UpdateBounds();
    if (m_InWorld) {
        if (gObjectGridTree.IsBuilt() && m_GridCell >= 0)
            gObjectGridTree.MoveObject(this);
        if (IsInProximityIndex()) {
            // In this code each add or move in the proximity index is followed by
            // NoteUnitFootprintFiled; keep the two together.
            gUnitProximity.MoveObject(this);
            NoteUnitFootprintFiled(this);
        }
    }
    FogOfWar::MarkUnitSightDirty(m_Owner);
}

void Unit::UpdateBounds()
{
    m_BoxHalfExtents = UnitKindData::GetBox(m_pKindData);
}

// Returns the turn about the vertical axis with its sine and cosine, worked out again only when
// the orientation has changed. The reference points into the unit, so a call after another turn
// overwrites what an earlier caller still holds.
const Unit::HeadingCache& Unit::GetHeadingCache() const
{
    const Z_Quaternion& q = m_Orientation;
    HeadingCache& c = m_HeadingCache;
    if (!c.key.Changed(q))
        return c;
    // The yaw of the quaternion in radians. For a quarter turn about z, w and z are both about
    // 0.7071, so the arguments are 1 and 0 and the result is half of pi.
    c.heading = Z_Atan2F(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
    Z_SinCosF(c.heading, &c.sine, &c.cosine);
    return c;
}

float Unit::GetHeading() const
{
    return GetHeadingCache().heading;
}

// During these orders MoveBy and MoveDrawPosition don't carry the unit up and down with the
// ground; its height changes only by the movement passed in.
static bool OrderOwnsHeight(int32_t kind)
{
    switch (kind) {
    case ORDER_MOUNT: case ORDER_DISMOUNT: case ORDER_FORCED_DISMOUNT: case ORDER_DIE: case ORDER_CLEAR_ALL:
    case ORDER_FALL_FROM_TOWER: case ORDER_DIE_IN_TOWER: case ORDER_DIE_RIDING:
        return true;
    default:
        return false;
    }
}

// Moves the unit by a step in its own frame plus one in world axes. The local step is turned by
// the heading: facing a quarter turn round, (1, 0, 0) becomes (0, 1, 0). The result is corrected
// for map, passable cells and ground, then handed on to the rider and the two indexes.
void Unit::MoveBy(const Z_Vector& localIn, const Z_Vector& world)
{
    Z_Vector local = localIn;
    // In animation state 12 the local step moves the unit only up or down; the world step still
    // applies in full.
    if (GetAnimation() == 12)
        local.x = local.y = 0.0f;
    const HeadingCache& h = GetHeadingCache();
    const float s = h.sine, c = h.cosine;
    const Z_Vector turned(local.x * c - local.y * s, local.x * s + local.y * c, local.z);
    const Z_Vector old = m_Position;
    Z_Vector p(old.x + turned.x + world.x, old.y + turned.y + world.y, old.z + turned.z + world.z);
    // A unit in the saddle skips the map, cell and ground corrections, because its mount has
    // already been through them and passes its own movement on.
    const bool riding = m_Riding && m_pMount != nullptr;
    // A unit that moved is kept on the map and, unless it is on its way into
    // a building, on a passable cell.
    if (!riding && (p.x != old.x || p.y != old.y)) {
        KeepOnMap(p);
        if (m_AvoidBuildings)
            KeepOnPassableCell(p);
    }
    const bool followGround = !OrderOwnsHeight(GetCurrentOrderKind());
    if (followGround && !riding) {
        // A unit that stays put reads the ground once (the same height less
        // itself, as two reads would give); a walking unit's last read is
        // mostly where it stood.
        const Terrain* t = gLevel.GetTerrain();
        const float was = GetGroundHeightAt(t, old.x, old.y);
        const float now = SameSpot(p, old) ? was : GetGroundHeightAt(t, p.x, p.y);
        // Adds the difference in ground height instead of setting the height, so a unit keeps its
        // distance from the ground: at 10.5 over ground of 10, a step to ground of 12 puts it at
        // 12.5.
        p.z += now - was;
    }
    m_Position = p;
    // An engaged unit's anchor follows the world step alone, any other unit's anchor is its
    // position, and inside a building the anchor stays where it was.
    if (!m_InBuilding)
        m_AnchorPos = IsEngaged() ? Z_Vector(m_AnchorPos.x + world.x, m_AnchorPos.y + world.y,
                                             m_AnchorPos.z + world.z)
                                  : p;
    if (world.x != 0.0f || world.y != 0.0f || world.z != 0.0f)
        m_SightPosition = p;
    // Measured after all corrections, so the rider moves exactly as far as the mount did, and not
    // by the step that was asked for.
    const Z_Vector moved(p.x - old.x, p.y - old.y, p.z - old.z);
    Unit* rider = (m_pRider != nullptr && m_Riding) ? m_pRider : nullptr;
    if (rider != nullptr && !riding) {
        rider->m_Position.x += moved.x;
        rider->m_Position.y += moved.y;
        rider->m_Position.z += moved.z;
        if (!rider->m_InBuilding)
            rider->m_AnchorPos = rider->IsEngaged() ? rider->m_AnchorPos : rider->m_Position;
        rider->UpdateBounds();
        if (rider->m_InWorld) {
            if (gObjectGridTree.IsBuilt() && rider->m_GridCell >= 0)
                gObjectGridTree.MoveObject(rider);
            if (rider->IsInProximityIndex()) {
                gUnitProximity.MoveObject(rider);
                NoteUnitFootprintFiled(rider);
            }
        }
        rider->SnapshotSightPosition();
    }
    UpdateBounds();
    // A change in height alone moves nothing in the grid or the proximity index.
    if (m_InWorld && (moved.x != 0.0f || moved.y != 0.0f)) {
        if (gObjectGridTree.IsBuilt() && m_GridCell >= 0)
            gObjectGridTree.MoveObject(this);
        if (IsInProximityIndex()) {
            gUnitProximity.MoveObject(this);
            NoteUnitFootprintFiled(this);
        }
    }
    SnapshotSightPosition();
}

// The counterpart of MoveBy for the drawn position: same step, same corrections, same passing on
// to the rider, but on m_PrevPos and m_PrevOrient. Anchor, sight position and indexes stay as they
// are. The rules of the two methods have to change together, or the drawn unit drifts away from
// the real one.
void Unit::MoveDrawPosition(const Z_Vector& localIn, const Z_Vector& world)
{
    Z_Vector local = localIn;
    if (GetAnimation() == 12)
        local.x = local.y = 0.0f;
    const Z_Quaternion& q = m_PrevOrient;
    // Worked out directly, since the heading cache belongs to m_Orientation and not to the drawn
    // orientation.
    const float heading = Z_Atan2F(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
    const float c = Z_CosF(heading), s = Z_SinF(heading);
    const Z_Vector old = m_PrevPos;
    Z_Vector p(old.x + local.x * c - local.y * s + world.x, old.y + local.x * s + local.y * c + world.y,
               old.z + local.z + world.z);
    const bool riding = m_Riding && m_pMount != nullptr;
    // Stored before the corrections because those work on the member; the corrected x and y are
    // read back below, and the final point is stored again once its height is known.
    m_PrevPos = p;
    // Kept on the map and on a passable cell as the position is.
    if (!riding && (p.x != old.x || p.y != old.y)) {
        KeepPrevPosOnMap();
        if (m_AvoidBuildings)
            KeepPrevPosOnPassableCell();
        p.x = m_PrevPos.x;
        p.y = m_PrevPos.y;
    }
    if (!OrderOwnsHeight(GetCurrentOrderKind()) && !riding)
        p.z += TerrainHeight(p.x, p.y) - TerrainHeight(old.x, old.y);
    m_PrevPos = p;
    Unit* rider = (m_pRider != nullptr && m_Riding) ? m_pRider : nullptr;
    if (rider != nullptr && !riding) {
        rider->m_PrevPos.x += p.x - old.x;
        rider->m_PrevPos.y += p.y - old.y;
        rider->m_PrevPos.z += p.z - old.z;
    }
    PlaceDrawPositionOnGround();
}

// --- Small operations ---------------------------------------------------------------

void Unit::LearnTechniques(int32_t player)
{
    const Player* p = PlayerManager::GetPlayer(player);
    int32_t first = 0, last = -1;
    if (p != nullptr && UnitKindData::GetTechniqueRange(p->GetClan(), &first, &last)) {
        const int32_t clan = p->GetClan();
        for (int32_t i = first; i <= last; ++i) {
            if (m_Techniques.IsSet(static_cast<uint32_t>(i)) || !p->TestUnlockBit(static_cast<uint32_t>(i)))
                continue;
            const DatTechniquesRow* t = gDatLoader.GetTechniques(i);
            const int32_t techClan = UnitKindData::GetTechniqueClan(t);
            // A technique of the player's own clan applies to every kind; one without a clan (-1),
            // or of another clan, applies only to the kinds it lists.
            if ((techClan == -1 || techClan != clan) && !UnitKindData::TechniqueListsKind(t, m_Kind))
                continue;
            // Warhorses and wild horses take only techniques without a clan.
            if (techClan != -1 && (m_Kind == KIND_WARHORSE || m_Kind == KIND_WILD_HORSE))
                continue;
            m_Techniques.Set(static_cast<uint32_t>(i));
            int32_t found = 0;
            float v = 0.0f;
            for (int32_t k = 0; k < 4; ++k)
                if (UnitKindData::GetTechniqueKey(t, k) == 13) {
                    found = 1;
                    v = UnitKindData::GetTechniqueValue(t, k);
                }
            // Scales the current health by the technique's key 13 value, as GetMaxHealth does with
            // the maximum: with 1.5, a health of 100 becomes 150 and the unit's share of its
            // maximum stays the same.
            if (found)
                m_Health = Z_FixedMul(Z_ToFixed(v), m_Health);
        }
    }
    m_AnimSpeedDirty = 1;
}

void Unit::GetThrow(int32_t* flag, Z_Vector* direction, float* strength) const
{
    *flag = m_Thrown;
    // The direction and strength are handed out only for a thrown unit; otherwise both come back
    // as zero, whatever the members hold.
    if (m_Thrown) {
        *direction = m_DeathImpulse;
        *strength = m_ThrowStrength;
    } else {
        *direction = Z_Vector(0, 0, 0);
        *strength = 0.0f;
    }
}

// How strongly the unit's marker shows, from 0 to 1 over a slide time of 600. Leaving a watchtower
// fades it out and other orders fade it in: with 150 left, the first gives 0.25 and the second
// 0.75. Attacking, casting and staying in a building show it in full.
float Unit::GetMarkerFade() const
{
    const int32_t kind = GetCurrentOrderKind();
    if (kind == ORDER_ATTACK || kind == ORDER_CAST_SPELL || kind == ORDER_STAY_IN_BUILDING)
        return 1.0f;
    const float left = static_cast<float>(GetSlideTimeLeft()) / 600.0f;
    return kind == ORDER_LEAVE_WATCHTOWER ? left : 1.0f - left;
}
