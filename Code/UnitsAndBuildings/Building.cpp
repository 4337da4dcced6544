// The building record: initialisation from its kind's row, states,
// placement, construction, the gather point, tower power, the per-turn step,
// the geometry units use and the sync record.
#include "UnitsAndBuildings/Building.h"

#include <cmath>
#include <cstring>

#include "Game/ComputerPlayers.h"
#include "UnitsAndBuildings/BuildingData.h"
#include "UnitsAndBuildings/BuildingGeometry.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "Game/TurnClock.h"
#include "Game/GameFeedback.h"
#include "Game/GameClock.h"
#include "Game/PlayerManager.h"
#include "Game/ProgramLog.h"
#include "UnitsAndBuildings/HorseSpawner.h"
#include "UnitsAndBuildings/Unit.h"
#include "World/FogOfWar.h"
#include "World/Weather.h"
#include "World/ProximityIndex.h"
#include "UnitsAndBuildings/VisualBuilding.h"
#include "UnitsAndBuildings/VisualBuildingManager.h"
#include "World/Level.h"
#include "World/ObjectGridTree.h"
#include "World/ProximityIndex.h"
#include "World/StaticObject.h"
#include "World/StaticObjectManager.h"
#include "World/Terrain.h"
#include "World/VisualObjectManager.h"
#include "z_standard/Z_ByteOrder.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_MathFunc.h"
#include "Game/GameCoverage.h"

// Only the version is set here. The working fields are reset by Init before it does anything else.
Building::Building()
{
    m_Version = BUILDING_SAVE_VERSION;
}

Building::~Building() = default;

// --- Game-object operations -------------------------------------------------------------

int32_t Building::IsDead()
{
    // A building still under construction counts as alive; a destroyed one counts as dead although
    // its record is kept for a while.
    return (IsFree() || m_State == BUILDING_STATE_DESTROYED || m_State == BUILDING_STATE_UNUSED) ? 1 : 0;
}

int32_t Building::IsHiddenFrom(int32_t player)
{
    return FogOfWar::IsBuildingVisible(player, this) ? 0 : 1;
}

int32_t Building::IsAlliedWith(int32_t player)
{
    return PlayerManager::AreAllies(m_Owner, player) ? 1 : 0;
}

// --- Lifetime ------------------------------------------------------------------------

void Building::ResetFields()
{
    m_Kind = -1;
    m_State = BUILDING_STATE_UNUSED;
    m_StateTime = 0;
    m_Owner = -1;
    m_BuildProgress = 0;
    m_HitPoints = 0;
    // Full power, 1.0 in 16.16. Release sets it to 0 again after calling this method.
    m_TowerPower = 65536;
    m_FireLevel = 0.0f;
    m_Burning = 0;
    m_DamageLevel = 0.0f;
    m_Animation = -1;
    m_AnimationTime = 0;
    m_CreatureCount = 0;
    m_pRow = nullptr;
    m_Group = m_Group2 = -1;
    for (Unit*& u : m_SlotOccupant)
        u = nullptr;
    for (BuildingFireEmitter& e : m_FireEmitters)
        e = BuildingFireEmitter();
    m_FireEmitterCount = 0;
    m_LastSparkTime = m_SparkInterval = 0;
    m_WorkEffects = m_DockEffects = 0;
    m_LightningTime = m_LightningInterval = 0;
    m_Occupant.Reset();
    m_UpgradeId = -1;
    m_UpgradeProgress = 0;
    for (BuildingOccupant& q : m_Queue)
        q.Reset();
    m_QueueCount = 0;
    m_QueueRunning = 0;
    m_Highlighted = m_Selected = 0;
    m_RallySet = 0;
    m_RallyX = m_RallyY = 0.0f;
    m_RallyFlagsA = m_RallyFlagsB = 0;
    m_pNextOfKind = m_pPrevOfKind = nullptr;
    m_InKindList = 0;
    m_Region = 0;
    m_Rotation = 0.0f;
    for (BuildingStableSlot& s : m_StableSlots)
        s = BuildingStableSlot();
    m_pGarrison = nullptr;
    m_TeleportReserved = 0;
    m_ProducesPeasants = 1;
    m_HutFlag = 1;
    for (int32_t& w : m_TowerAttack)
        w = 0;
    m_Invincible = 0;
    m_LastAttacker = -1;
    m_FireSoundEvent = -1;
    m_FireSoundVoice = 0;
    m_SaveVersion = BUILDING_SAVE_VERSION;
    m_Placed = 0;
}

// The mode is the starting state itself when it is 0 to 2; any other value leaves the building
// unused. An unknown kind gives a null row, and the getters then fall back to 0 or -1.
void Building::Init(int32_t kind, int32_t owner, int32_t mode)
{
    ResetFields();
    Activate();
    m_Orientation.SetIdentity();
    m_Position = Z_Vector(0.0f, 0.0f, 0.0f);
    m_Velocity = Z_Vector(0.0f, 0.0f, 0.0f);
    m_BoxHalfExtents = Z_Vector(0.0f, 0.0f, 0.0f);
    m_FootprintHalfExtents = Z_Vector(0.0f, 0.0f, 0.0f);

    m_pRow = BuildingData::FindRow(kind);
    m_Kind = kind;
    m_Owner = owner;
    const int32_t max = GetMaxHitPoints() << 16;
    // Hit points and build progress are both kept in 16.16. 6554 / 65536 is 0.1, so a kind with
    // 1000 hit points starts at about 100, and AddConstruction supplies the other 90 % as the work
    // goes on.
    m_HitPoints = Z_FixedMul(max, 6554);  // 10 %
    if (mode == 1)
        m_BuildProgress = max;
    const int32_t state = (mode >= 0 && mode <= 2) ? mode : BUILDING_STATE_UNUSED;

    // Loaded before SetState, which goes straight on to ask BuildingGeometry for the extents.
    BuildingGeometry::LoadModel(this);
    m_DamageLevel = 0.0f;
    SetState(state);
    if (IsKeep())
        KeepManager::SetKeep(owner, this);
    else if (m_Kind == 43)
        CrypManager::SetCryp(owner, this);
    m_CreatureCount = 0;
    // ResetFields does not clear m_pVisual, so a visual left on the record is destroyed here
    // before its pointer is overwritten.
    if (m_pVisual != nullptr)
        VisualBuildingManager::DestroyVisualBuilding(m_pVisual);
    m_pVisual = VisualBuildingManager::CreateVisualBuilding(this);
    FogOfWar::MarkBuildingSightDirty(owner);
}

void Building::Release()
{
    StopFireSound(0.0f);
    KillFireEffects();
    m_WorkEffects = m_DockEffects = 0;
    // Kind 68 is also a stable kind but gives no horses back. The slots have to be read before
    // ResetFields empties them.
    if (IsStableKind(m_Kind) && m_Kind != 68) {
        // Each horse kept goes back to the wild horses' count.
        for (BuildingStableSlot& s : m_StableSlots)
            if (s.taken)
                HorseSpawner::OnHorseRemoved();
    }
    Deselect();
    UnfileFromWorld();
    ReleaseVisual();
    // Owner and hut state are taken now because the reset wipes the kind, state and owner they
    // come from. RecomputeHome then runs when this record no longer answers as a complete hut.
    const int32_t owner = m_Owner;
    const int32_t wasCompleteHut = IsPeasantHut(1);
    BuildingGeometry::FreeModel(this);
    GameObject::Release();
    ResetFields();
    m_TowerPower = 0;
    if (owner >= 0) {
        FogOfWar::MarkBuildingSightDirty(owner);
        if (wasCompleteHut)
            if (Player* p = PlayerManager::GetPlayer(owner))
                p->RecomputeHome();
    }
}

void Building::ReleaseVisual()
{
    VisualBuilding* v = m_pVisual;
    // The link is cut first, so the building no longer holds the visual whichever branch follows.
    m_pVisual = nullptr;
    if (v == nullptr)
        return;
    // Seen before and out of the local player's sight now: the visual stays
    // as the remembered image of the place.
    if (v->IsSeen() && !FogOfWar::IsVisibleToLocalPlayer(v->GetOwner(), v)) {
        if (gVisualBuildingProximity.IsInitialised() && !v->IsInProximityIndex())
            gVisualBuildingProximity.AddObject(v, v->GetPoolIndex());
        v->ForgetBuilding();
    } else if (FogOfWar::IsVisibleToLocalPlayer(v->GetOwner(), v)) {
        VisualBuildingManager::DestroyVisualBuilding(v);
    } else {
        // Never seen and out of sight: the visual loses its building but is not filed as a
        // remembered image.
        v->ForgetBuilding();
    }
}

void Building::SetRevealed(int32_t flag)
{
    if (m_pVisual != nullptr)
        m_pVisual->SetRevealed(flag);
}

void Building::GetRainTint(Z_Color& out) const
{
    // The tint darkens evenly as humidity rises: 0 gives 1.0 and 40 gives 0.74 in all three
    // colours, while alpha stays 1.
    const float f = 1.0f - 0.0065f * static_cast<float>(Weather::GetHumidity());
    out = Z_Color(f, f, f, 1.0f);
}

// The proximity index is guarded against filing twice but the grid tree is not, so a building that
// may already be filed must go through UnfileFromWorld first, as SetState and SetOwner do.
void Building::FileInWorld()
{
    if (gObjectGridTree.IsBuilt())
        gObjectGridTree.AddObject(this);
    if (gBuildingProximity.IsInitialised() && !IsInProximityIndex())
        gBuildingProximity.AddObject(this, GetPoolIndex());
}

void Building::UnfileFromWorld()
{
    if (gObjectGridTree.IsBuilt() && m_GridCell >= 0)
        gObjectGridTree.DetachObject(this);
    if (gBuildingProximity.IsInitialised() && IsInProximityIndex())
        gBuildingProximity.RemoveObject(this);
}

void Building::RefreshExtents()
{
    BuildingGeometry::GetExtents(this, &m_BoxHalfExtents, &m_FootprintHalfExtents);
}

// Takes the building out of the world indexes, works out extents and sight for the new state, and
// files it again with the new values. m_State has to be set first because GetRange tests for
// completeness. Setting the same state again is not skipped: it restarts the state time and
// repeats all the steps.
void Building::SetState(int32_t state)
{
    m_State = state;
    m_StateTime = gGameClock.GetGameTime();
    UnfileFromWorld();
    // States 0 to 2 use the animation of the same number; the others have none.
    m_Animation = (state >= 0 && state <= 2) ? state : -1;
    m_AnimationTime = m_StateTime;
    m_DamageLevel = 0.0f;
    RefreshExtents();
    if (state == BUILDING_STATE_COMPLETE)
        SetSightRadius(static_cast<float>(GetRange()));
    else
        SetSightRadius(BuildingGeometry::GetSecondaryRadius(this));
    if (state == BUILDING_STATE_UNDER_CONSTRUCTION || state == BUILDING_STATE_COMPLETE)
        SetUpFireEmitters();
    FileInWorld();
    // Announced only once the building is back in the indexes with its final sight radius.
    if (state == BUILDING_STATE_COMPLETE)
        BuildingManager::OnBuildingCompleted(this, 1);
    if (state != BUILDING_STATE_UNDER_CONSTRUCTION && state != BUILDING_STATE_COMPLETE)
        Deselect();
    if (state == BUILDING_STATE_DESTROYED) {
        m_FireLevel = 0.0f;
        KillFireEffects();
    }
}

// The old owner's lists must be left while m_Owner still names that player, and the new owner's
// joined after the change. A dead building or an unchanged owner is ignored.
void Building::SetOwner(int32_t player)
{
    if (IsDead() || player == m_Owner)
        return;
    if (IsComplete())
        BuildingManager::OnBuildingRemoved(this);
    BuildingManager::RemoveFromPlayerList(m_Owner, this);
    FogOfWar::MarkBuildingSightDirty(m_Owner);
    UnfileFromWorld();
    m_Owner = player;
    Activate();
    RefreshExtents();
    SetSightRadius(IsComplete() ? static_cast<float>(GetRange()) : BuildingGeometry::GetSecondaryRadius(this));
    FileInWorld();
    BuildingManager::AddToPlayerList(player, this);
    // Passes 0 where SetState passes 1, which tells a change of hands from a building that has
    // just been finished.
    if (IsComplete())
        BuildingManager::OnBuildingCompleted(this, 0);
    FogOfWar::MarkBuildingSightDirty(player);
    m_Occupant.warParty = -1;
    // A new visual for the new owner, keeping whether the old one was seen.
    if (m_pVisual != nullptr) {
        m_pVisual->MarkOwnerChanged();
        const int32_t seen = m_pVisual->IsSeen();
        VisualBuildingManager::DestroyVisualBuilding(m_pVisual);
        m_pVisual = VisualBuildingManager::CreateVisualBuilding(this);
        // The new visual knows nothing of the old one's place, so it is positioned, turned and
        // updated at once. If none could be made, the building carries on without a visual.
        if (m_pVisual != nullptr) {
            m_pVisual->SetRevealed(seen);
            m_pVisual->SetPosition(m_Position);
            m_pVisual->SetOrientation(m_Orientation);
            m_pVisual->Update(VisualBuildingManager::GetFrameTime());
        }
    }
}

void Building::SetPosition(const Z_Vector& p)
{
    // Init leaves the position at zero, and x and y both zero are read as not placed yet. This
    // keeps a hut from being added to its owner's homes again each time it is moved.
    if (m_Position.x == 0.0f && m_Position.y == 0.0f && m_Owner >= 0 && IsPeasantHut())
        if (Player* player = PlayerManager::GetPlayer(m_Owner))
            player->AddHomeHut(p.x, p.y, p.z);
    Z_Vector q = p;
    const Terrain* t = gLevel.GetTerrain();
    const float w = t ? static_cast<float>(t->GetWorldWidth()) : 0.0f;
    const float h = t ? static_cast<float>(t->GetWorldHeight()) : 0.0f;
    // Clamped to the world: with a width of 512, x 600 becomes 512 and -3 becomes 0. Without
    // terrain both limits are 0. The height is left as given.
    q.x = q.x < 0.0f ? 0.0f : (q.x > w ? w : q.x);
    q.y = q.y < 0.0f ? 0.0f : (q.y > h ? h : q.y);
    m_Position = q;
    m_Region = BuildingGeometry::RegionAt(q.x, q.y);
    SnapshotSightPosition();
    if (gObjectGridTree.IsBuilt() && m_GridCell >= 0)
        gObjectGridTree.MoveObject(this);
    if (gBuildingProximity.IsInitialised() && IsInProximityIndex())
        gBuildingProximity.MoveObject(this);
    // The footprint and the fire emitters depend on where the building stands, so they are renewed
    // after m_Position has changed.
    RefreshFootprint();
    SetUpFireEmitters();
    if (m_pVisual != nullptr)
        m_pVisual->SetPosition(m_Position);
    m_Placed = 1;
    FogOfWar::MarkBuildingSightDirty(m_Owner);
}

void Building::RefreshFootprint()
{
    // The rectangle is built around the origin and then carried to the building's place and turn,
    // so this must run again after either of them changes.
    Z_Matrix placement(m_Position, m_Orientation);
    const float hx = m_FootprintHalfExtents.x, hy = m_FootprintHalfExtents.y;
    m_Footprint.Set(-hx, -hy, hx, hy, placement);
}

// For a turn by a about z the quaternion holds z = sin(a/2) and w = cos(a/2), so twice the
// arctangent gives a back. A quarter turn has z = w = 0.707, an arctangent of 45 degrees and so a
// result of 90. The result can exceed half a turn when w is negative.
void Building::SetRotation(const Z_Quaternion& q)
{
    m_Orientation = q;
    // The turn about z that the orientation makes (buildings only turn so).
    m_Rotation = static_cast<float>(2.0 * Z_Atan2(static_cast<double>(q.z), static_cast<double>(q.w)));
    RefreshFootprint();
    SetUpFireEmitters();
    if (gBuildingProximity.IsInitialised() && IsInProximityIndex())
        gBuildingProximity.MoveObject(this);
    if (m_pVisual != nullptr)
        m_pVisual->SetOrientation(q);
}

void Building::SetRotation(float radians)
{
    SetRotation(Z_Quaternion(0.0f, 0.0f, 1.0f, radians));
}

void Building::CompleteConstruction()
{
    if (IsDead() || IsComplete())
        return;
    // Goes through AddConstruction so that the hit points grow along with the progress; a building
    // at 30 of 100 is given the missing 70.
    AddConstruction((GetMaxHitPoints() << 16) - m_BuildProgress);
    // When the call above has already finished the building this is skipped; otherwise the
    // progress is set to the maximum directly, which makes UpdateConstructionStage complete it.
    if (!IsComplete() && m_State == BUILDING_STATE_UNDER_CONSTRUCTION) {
        // A computer owner's factor or rounding left it short.
        m_BuildProgress = GetMaxHitPoints() << 16;
        UpdateConstructionStage();
    }
}

int32_t Building::IsComputerOwned() const
{
    return m_Owner >= 0 && m_Owner != NEUTRAL_PLAYER && PlayerManager::IsPlayerInGame(m_Owner) &&
                   PlayerManager::IsComputerPlayer(m_Owner)
               ? 1
               : 0;
}

// The factor in 16.16, rounded to nearest: an intelligence of 50 gives 1.5, or 98304. Owners that
// are not computer players get exactly 1.0.
int32_t Building::ComputerFactor() const
{
    if (!IsComputerOwned())
        return 65536;
    const float f = 1.0f + TheComputerPlayers().GetIntelligence(m_Owner) / 100.0f;
    return static_cast<int32_t>(f * 65536.0f + 0.5f);
}

void Building::AddConstruction(int32_t amount)
{
    if (IsDead())
        return;
    if (IsComputerOwned()) {
        const float f = 1.0f + TheComputerPlayers().GetIntelligence(m_Owner) / 100.0f;
        amount = static_cast<int32_t>(static_cast<float>(amount) / 65536.0f * f * 65536.0f + 0.5f);
    }
    const int32_t max = GetMaxHitPoints() << 16;
    // The sum needs 64 bits. A kind with 20000 hit points has a maximum of 1310720000 in 16.16,
    // and twice that no longer fits in 32 bits.
    int64_t progress = static_cast<int64_t>(m_BuildProgress) + amount;
    progress = progress < 0 ? 0 : (progress > max ? max : progress);
    m_BuildProgress = static_cast<int32_t>(progress);
    // 58982 / 65536 is 0.9. With a maximum of 1000, an amount of 100 is a tenth of the work and
    // adds about 90 hit points, so the whole work adds 900 to the 100 given by Init. A negative
    // amount takes both progress and hit points back.
    ChangeHitPoints(Z_FixedMul(Z_FixedDiv(amount, max), Z_FixedMul(max, 58982)));
    UpdateConstructionStage();
}

void Building::UpdateConstructionStage()
{
    // This check makes completion happen once; later calls on a finished building do nothing.
    if (IsComplete() || IsDead())
        return;
    const int32_t max = GetMaxHitPoints() << 16;
    if (m_BuildProgress >= max) {
        SetState(BUILDING_STATE_COMPLETE);
        GameCoverage::Count(COVERAGE_BUILDING_COMPLETED, m_Kind);
        TellLocalOwner(GameFeedback::MESSAGES_IN_GAME, -1);
        FogOfWar::MarkBuildingSightDirty(m_Owner);
        // Set outright, so a building that was hit during the work, or lost a little to rounding,
        // still ends at full hit points.
        m_HitPoints = max;
        ShellLog(Z_String("Building complete: kind %d of player %d at %.1f %.1f", m_Kind, m_Owner, m_Position.x,
                          m_Position.y));
        return;
    }
    // This kind shows no construction stages.
    if (m_Kind == 53)
        return;
    const float stage = BuildingStageOf(Z_FixedDiv(m_BuildProgress, max));
    // m_DamageLevel holds the construction stage while the building goes up. The emitters are
    // rebuilt only when the stage changes and not for each amount of work added.
    if (stage != m_DamageLevel) {
        m_DamageLevel = stage;
        SetUpFireEmitters();
    }
}

// --- State and kind ---------------------------------------------------------------------

int32_t Building::IsDamaged() const
{
    // An unfinished building has fewer hit points by design and is therefore not reported as
    // damaged.
    return IsComplete() && m_HitPoints < (GetMaxHitPoints() << 16) ? 1 : 0;
}

int32_t Building::IsReadyForRelease() const
{
    // A kind whose row forbids release keeps its record even after being destroyed. A released
    // record has no row, so it passes on to the next test.
    if (m_pRow != nullptr && !m_pRow->releasable)
        return 0;
    if (IsFree())
        return 1;
    return m_State == BUILDING_STATE_DESTROYED && gGameClock.GetGameTime() - m_StateTime > BUILDING_RELEASE_DELAY_MS
               ? 1
               : 0;
}

float Building::GetRemainsFade() const
{
    if (m_State != BUILDING_STATE_DESTROYED || m_pRow == nullptr || !m_pRow->releasable)
        return 1.0f;
    const uint32_t t = gGameClock.GetGameTime() - m_StateTime;
    if (t <= 10000)
        return 1.0f;
    // Remains stay solid for 10 seconds and then fade evenly over 3: at 11500 ms the result is 0.5
    // and at 13000 ms it is 0.
    if (t <= BUILDING_RELEASE_DELAY_MS)
        return 1.0f - static_cast<float>(t - 10000) / 3000.0f;
    return 0.0f;
}

namespace {
bool KindIs(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d)
{
    return kind == a || kind == b || kind == c || kind == d;
}
}  // namespace

// These kind numbers are written out again in the member test IsPeasantHut below, and the same
// goes for the other building types, so a change to one list has to be made in both.
int32_t Building::IsPeasantHutKind(int32_t kind)
{
    return KindIs(kind, 6, 32, 46, 59) ? 1 : 0;
}
int32_t Building::IsKeepKind(int32_t kind)
{
    return KindIs(kind, 5, 29, 45, 58) ? 1 : 0;
}
int32_t Building::IsStableKind(int32_t kind)
{
    return KindIs(kind, 10, 35, 49, 68) ? 1 : 0;
}
int32_t Building::IsExtraHousingKind(int32_t kind)
{
    return KindIs(kind, 12, 38, 50, 64) ? 1 : 0;
}
int32_t Building::IsWatchtowerKind(int32_t kind)
{
    return KindIs(kind, 13, 39, 53, 66) ? 1 : 0;
}
int32_t Building::IsWellKind(int32_t kind)
{
    return KindIs(kind, 14, 40, 54, 67) ? 1 : 0;
}

// Tests for four listed kinds and not for a range between them. With completeOnly set, a building
// still under construction does not match.
int32_t Building::InKindRange(int32_t completeOnly, int32_t a, int32_t b, int32_t c, int32_t d) const
{
    return KindIs(m_Kind, a, b, c, d) && (!completeOnly || IsComplete()) ? 1 : 0;
}

int32_t Building::IsPeasantHut(int32_t completeOnly) const
{
    return InKindRange(completeOnly, 6, 32, 46, 59);
}
int32_t Building::IsKeep(int32_t completeOnly) const
{
    return InKindRange(completeOnly, 5, 29, 45, 58);
}
int32_t Building::IsStable(int32_t completeOnly) const
{
    return InKindRange(completeOnly, 10, 35, 49, 68);
}
int32_t Building::IsExtraHousing(int32_t completeOnly) const
{
    return InKindRange(completeOnly, 12, 38, 50, 64);
}
int32_t Building::IsWatchtower(int32_t completeOnly) const
{
    return InKindRange(completeOnly, 13, 39, 53, 66);
}
int32_t Building::IsWell(int32_t completeOnly) const
{
    return InKindRange(completeOnly, 14, 40, 54, 67);
}
int32_t Building::IsCryp(int32_t completeOnly) const
{
    // There is a single kind here, so its number fills all four places.
    return InKindRange(completeOnly, 43, 43, 43, 43);
}
int32_t Building::IsClanBuilding3(int32_t completeOnly) const
{
    return InKindRange(completeOnly, 3, 3, 3, 3);
}

int32_t Building::IsUniqueKind(int32_t kind)
{
    const DatBuildingsRow* row = BuildingData::FindRow(kind);
    if (row == nullptr)
        return 0;
    // The column is text; anything that does not begin with a number converts to 0 and so counts
    // as not unique.
    return std::atoi(row->onePerPlayer.GetNarrow()) != 0 ? 1 : 0;
}

int32_t Building::GetClan() const
{
    return m_pRow != nullptr ? m_pRow->clan : -1;
}
int32_t Building::GetMaterial() const
{
    const int32_t m = m_pRow != nullptr ? static_cast<int32_t>(m_pRow->materialClass) : 0;
    // Values outside 0 to 3 fall back to 0, so callers can rely on the range.
    return m >= 0 && m <= 3 ? m : 0;
}
int32_t Building::GetMaxHitPoints() const
{
    return m_pRow != nullptr ? m_pRow->maxHitPoints : 0;
}

int32_t Building::GetRange() const
{
    const int32_t range = m_pRow != nullptr ? m_pRow->range : 0;
    // A finished watchtower without a garrison on duty has half its range, rounded down: 25
    // becomes 12.
    if (IsWatchtower(1) && !IsGarrisonOnDuty())
        return range / 2;
    return range;
}

// --- Tower power ---------------------------------------------------------------------------

void Building::AddTowerPower(int32_t amount)
{
    if (IsDead())
        return;
    // Added in 64 bits and then held between 0 and 65536, so a large amount in either direction
    // cannot wrap around.
    int64_t v = static_cast<int64_t>(m_TowerPower) + amount;
    m_TowerPower = static_cast<int32_t>(v < 0 ? 0 : (v > 65536 ? 65536 : v));
}

void Building::SetTowerPower(int32_t value)
{
    if (IsDead())
        return;
    m_TowerPower = value < 0 ? 0 : (value > 65536 ? 65536 : value);
}

// --- Gather point -----------------------------------------------------------------------

void Building::SetRallyPoint(float x, float y, int32_t flagsA, int32_t flagsB)
{
    // Extra housing and kinds whose row permits no training have no gather point, and the call
    // leaves the old values alone.
    if (IsExtraHousing() || m_pRow == nullptr || m_pRow->trainPermission == 0)
        return;
    m_RallyX = x;
    m_RallyY = y;
    m_RallyFlagsA = flagsA;
    m_RallyFlagsB = flagsB;
    const Z_Vector& e = m_BoxHalfExtents;
    // A point on the building itself clears the gather point. At (40, 40) with half extents of 4,
    // (43, 38) clears it and (45, 38) sets it. The coordinates are stored either way, so
    // m_RallySet must be checked before they are used.
    const bool inside =
        x >= m_Position.x - e.x && x <= m_Position.x + e.x && y >= m_Position.y - e.y && y <= m_Position.y + e.y;
    if (inside) {
        m_RallySet = 0;
        return;
    }
    m_RallySet = 1;
    if (m_Owner == PlayerManager::GetLocalPlayer())
        Feedback().PlayInterfaceSound(m_Owner, 24, 0);
}

// The target building is worked out from the coordinates at each call and not kept as a pointer,
// so one that has since gone cannot linger. The gather point counts as aimed at a building only
// when it matches that building's hardpoint 15 to within 0.01 on both axes.
Building* Building::GetRallyBuilding() const
{
    if (!m_RallySet)
        return nullptr;
    Building* b = BuildingManager::FindNearestExitOfPlayer(m_Owner, Z_Vector(m_RallyX, m_RallyY, 0.0f), 5.0f);
    if (b == nullptr || b == this || b->m_Owner != m_Owner)
        return nullptr;
    float x = 0.0f, y = 0.0f;
    if (!b->GetHardpointXY(15, &x, &y))
        return nullptr;
    return (std::fabs(x - m_RallyX) < 0.01f && std::fabs(y - m_RallyY) < 0.01f) ? b : nullptr;
}

// --- Per-turn step ------------------------------------------------------------------------

void Building::Deselect()
{
    // The interface is told only if this building was the selected one, so another building's
    // selection survives.
    if (m_Selected && (Feedback().SelectedBuilding() != nullptr))
        Feedback().DeselectBuilding();
    m_Selected = 0;
    m_Highlighted = 0;
}

void Building::Update(uint32_t now)
{
    // A fire sound that ended on its own (stolen, out of earshot, sound
    // switched off) leaves a voice that no longer plays.
    if (m_FireSoundVoice != 0 && !Feedback().IsSoundPlaying(m_FireSoundVoice)) {
        m_FireSoundVoice = 0;
        m_FireSoundEvent = -1;
    }
    // Runs before the dead check, so fire is still updated on a destroyed building.
    UpdateFire(now);
    if (IsDead()) {
        Deselect();
        return;
    }
    ResolveStrike(now);
    // A complete peasant hut skips gear, training, research and its queue. For the others, fitting
    // gear takes the turn in place of training.
    if (!IsPeasantHut(1)) {
        if (IsFittingGear()) {
            FitOccupantGear(now);
        } else if (m_pRow != nullptr && m_pRow->trainPermission != 0) {
            TrainOccupant(now);
            // Asked after TrainOccupant, so research goes ahead in the same turn if training has
            // just emptied the place.
            if (!HasOccupant() && HasUpgrade())
                UpdateResearch(now);
        }
        if (m_QueueRunning)
            UpdateQueue(now);
    }
    // 655 / 65536 is about 0.01 for each second, so a finished tower recovers from empty to full
    // power in about 100 seconds.
    if (IsWatchtower(1))
        AddTowerPower(Z_FixedMul(GameTurnClock().GetTurnSeconds(), 655));
    if (IsStable(1))
        UpdateStableFades(now);
}

// --- Per frame ------------------------------------------------------------------------------

void Building::FadeOccludingTrees(uint32_t now)
{
    // Runs only for the local player's own buildings. A tree is faded when the line from the
    // camera to a corner of the footprint passes through its box.
    if (m_Owner != PlayerManager::GetLocalPlayer() || !StaticObjectManager::IsTreeFadeOn())
        return;
    const Z_List<GameObject*>* inView = gObjectGridTree.GetInViewList(OBJECT_CLASS_STATIC_OBJECT);
    if (inView == nullptr || inView->IsEmpty())
        return;
    Z_Vector eye;
    Feedback().CameraEye(eye);
    const Z_Vector& e = m_FootprintHalfExtents;
    const Z_Vector corners[4] = {{m_Position.x - e.x, m_Position.y - e.y, m_Position.z},
                                 {m_Position.x + e.x, m_Position.y - e.y, m_Position.z},
                                 {m_Position.x + e.x, m_Position.y + e.y, m_Position.z},
                                 {m_Position.x - e.x, m_Position.y + e.y, m_Position.z}};
    for (Z_List<GameObject*>::Node* n = inView->GetHead(); n != nullptr; n = n->Next()) {
        StaticObject* object = static_cast<StaticObject*>(n->Data());
        if (!object->HasRemainsFlag() || object->m_pVisual == nullptr)
            continue;
        const Z_OrientedBox& box = object->GetObstacleBox();
        if (!(box.m_HalfExtents.x > 0.0f))
            continue;
        for (const Z_Vector& c : corners) {
            Z_Vector hit;
            if (box.IntersectSegment(eye, c, hit)) {
                // One blocked corner is enough. Leaving the loop here keeps this building from
                // updating the same tree more than once per call.
                object->UpdateTreeFade(now, VisualObjectManager::WasDrawn(object->m_pVisual));
                break;
            }
        }
    }
}

// --- Sync record ----------------------------------------------------------------------------

namespace {
void PutSyncWord(uint8_t* out, uint32_t offset, uint32_t v)
{
    Z_WriteLE32(out + offset, v);
}
void PutInt(uint8_t* out, uint32_t offset, int32_t v)
{
    Z_WriteLE32(out + offset, static_cast<uint32_t>(v));
}
void PutSyncFloat(uint8_t* out, uint32_t offset, float f)
{
    uint32_t u;
    // The bits are copied unchanged, so two records agree on a float only when it is exactly the
    // same value.
    std::memcpy(&u, &f, 4);
    Z_WriteLE32(out + offset, u);
}
}  // namespace

void Building::FillSyncRecord(uint8_t out[196]) const
{
    // Bytes 16 to 27 are not written below, so clearing the record first keeps leftover memory out
    // of it.
    std::memset(out, 0, 196);
    PutSyncWord(out, 0, GetHandle());
    PutSyncFloat(out, 4, m_Position.x);
    PutSyncFloat(out, 8, m_Position.y);
    PutSyncFloat(out, 12, m_Position.z);
    PutSyncFloat(out, 28, m_Orientation.w);
    PutSyncFloat(out, 32, m_Orientation.x);
    PutSyncFloat(out, 36, m_Orientation.y);
    PutSyncFloat(out, 40, m_Orientation.z);
    PutInt(out, 44, m_Owner);
    PutInt(out, 48, m_Kind);
    PutInt(out, 52, m_State);
    PutSyncWord(out, 56, m_StateTime);
    PutSyncFloat(out, 60, m_FireLevel);
    PutInt(out, 64, m_HitPoints);
    PutInt(out, 68, m_TowerPower);
    PutInt(out, 72, GetClan());
    PutInt(out, 76, m_RallySet);
    PutSyncFloat(out, 80, m_RallyX);
    PutSyncFloat(out, 84, m_RallyY);
    // Flags B come before flags A in the record, the reverse of the argument order in
    // SetRallyPoint.
    PutInt(out, 88, m_RallyFlagsB);
    PutInt(out, 92, m_RallyFlagsA);
    PutInt(out, 96, HasOccupant());
    PutInt(out, 100, m_ProducesPeasants);
    for (int32_t i = 0; i < 6; ++i)
        PutInt(out, 104 + 4 * static_cast<uint32_t>(i), m_TowerAttack[i]);
    PutSyncWord(out, 128, m_Region);
    PutInt(out, 132, m_BuildProgress);
    const BuildingOccupant& o = m_Occupant;
    // These eleven words fill bytes 136 to 179. The first and the tenth are constants, so the
    // handle lands at 144 and group2 at 176.
    const int32_t words[11] = {0,
                               o.kind,
                               static_cast<int32_t>(o.handle),
                               o.progress,
                               o.hitPoints,
                               o.stamina,
                               o.reservation,
                               o.warParty,
                               static_cast<int32_t>(o.mountHandle),
                               -1,
                               o.group2};
    for (uint32_t i = 0; i < 11; ++i)
        PutInt(out, 136 + 4 * i, words[i]);
    PutSyncFloat(out, 180, m_DamageLevel);
    PutInt(out, 184, m_Animation);
    PutSyncWord(out, 188, m_AnimationTime);
    PutInt(out, 192, m_Group2);
}

// --- Handles ------------------------------------------------------------------------------

Building* GetBuildingFromHandle(uint16_t handle, int32_t allowStale)
{
    const uint32_t index = HandleToIndex(handle);
    // A handle may carry an index beyond the pool, so it is checked before the lookup.
    if (index >= BUILDING_POOL_CAPACITY)
        return nullptr;
    Building* b = BuildingManager::GetBuilding(index);
    // A destroyed building is still returned until its release delay has passed, so callers that
    // need a living one must also ask IsDead.
    if (b == nullptr || b->IsFree() || b->m_State == BUILDING_STATE_UNUSED || b->IsReadyForRelease())
        return nullptr;
    // The index alone may point to a record that has since been reused. Comparing the whole handle
    // catches that, unless the caller accepts whatever stands there now.
    if (!allowStale && b->GetHandle() != handle)
        return nullptr;
    return b;
}
