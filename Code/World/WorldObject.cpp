/*
 * Runs the life of one pooled map object, from placement through its turns to removal, and answers
 * questions about its amount, claims and boxes. Init fills a slot and files it in the grid tree
 * and the proximity index. Update then drives each turn in a fixed order: sound, boulder physics
 * and collision, rice growth, expiry, forest alerts, and last the copy of the state that drawing
 * starts from. Many steps can end in Shutdown, which sets m_Removed, so code here tests that flag
 * again after calls that may remove the object. Amounts are 16.16 fixed point, while the maximum
 * in the kind's row is in whole units. Times are game milliseconds, except for m_CreatedReal.
 */
#include "World/WorldObject.h"

#include <cmath>
#include <cstring>

#include "Data/DatLoader.h"
#include "World/EffectManager.h"
#include "World/WorldModel.h"
#include "Game/GameFeedback.h"
#include "Game/GameClock.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/ObjectGridTree.h"
#include "World/ObjectManager.h"
#include "World/ProximityIndex.h"
#include "World/Terrain.h"
#include "World/VisualObjectManager.h"
#include "World/Weather.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_Timer.h"

namespace {

// The test in Update is strict, so at an age of exactly 20000 the object still lives.
// GetFadeFactor has the same span written out as 20000.0f, so a change here needs one there too.
constexpr uint32_t kDroppedLifeMs = 20000;
constexpr uint32_t kGrowthStepMs = 2000;

// Returns null when the table has no row 0, so callers test the result before use.
const DatClimatesRow* Climate()
{
    return static_cast<const DatClimatesRow*>(gDatLoader.FindRow(DAT_Climates, 0));
}

// Takes a 64-bit value so that callers can add or subtract two 32-bit amounts without overflow
// before the clamp. When the bounds are crossed, hi is raised to lo and the result is lo.
int32_t ClampI(int64_t v, int32_t lo, int32_t hi)
{
    if (hi < lo)
        hi = lo;
    return static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v);
}

// The default of 1.0 leaves damage as it is. ApplyDamage calls this just for types 0 to 5, which
// all have a column; type 0, for example, goes to column 14 and reads c14.
float DamageFactor(const DatObjectsRow* row, int32_t type)
{
    switch (WorldDamageFactorColumn(type)) {
    case 12: return row->c12;
    case 13: return row->c13;
    case 14: return row->c14;
    case 15: return row->c15;
    case 16: return row->c16;
    case 17: return row->c17;
    default: return 1.0f;
    }
}

// The rice paddy's fill as a fraction; 0 without a maximum.
float Fill(const WorldObject& o)
{
    const int32_t max = o.m_pKindRow != nullptr ? o.m_pKindRow->c6 : 0;
    if (max <= 0)
        return 0.0f;
    // The amount is 16.16 and the maximum whole units, so both scales are divided out. An amount
    // of 6553600 is 100 units, and with a maximum of 200 the fill is 0.5.
    return static_cast<float>(o.m_Amount) / 65536.0f / static_cast<float>(max);
}

}  // namespace

int32_t WorldDamageFactorColumn(int32_t type)
{
    // Columns 12..17 hold the factors of damage types 1, 5, 0, 3, 2, 4.
    switch (type) {
    case 1: return 12;
    case 5: return 13;
    case 0: return 14;
    case 3: return 15;
    case 2: return 16;
    case 4: return 17;
    default: return -1;
    }
}

WorldObject::WorldObject()
{
    m_Colour = Z_Color(0.99f, 0.99f, 0.99f, 1.0f);
}

WorldObject::~WorldObject() = default;

int32_t WorldObject::IsHiddenFrom(int32_t player)
{
    return FogOfWar::IsPositionVisible(player, this) ? 0 : 1;
}

int32_t WorldObject::IsKind41Group() const
{
    return m_Kind == WORLD_KIND_BOULDER || m_Kind == WORLD_KIND_BOULDER_EDGE || m_Kind == WORLD_KIND_BOULDER_SMALL
               ? 1
               : 0;
}

// The row's maximum is capped at 32767 before the shift, since a larger value would not fit a
// signed 16.16 number. Without a row or a positive maximum the result is 0, which makes SetAmount
// clamp to 0, so m_pKindRow has to be set before amounts are.
int32_t WorldObject::GetMaxAmount() const
{
    const int32_t max = m_pKindRow != nullptr ? m_pKindRow->c6 : 0;
    return max > 0 ? (max > 32767 ? 32767 << 16 : max << 16) : 0;
}

// --- Lifecycle ------------------------------------------------------------------

void WorldObject::Reset()
{
    // Pointers and the sound handle are dropped here, not released. A slot in use has to go
    // through Shutdown first, or its sound, trail and visual object would run on with nothing left
    // to stop them.
    m_RecordVersion = WORLD_OBJECT_VERSION;
    m_Kind = -1;
    m_Removed = 1;
    m_Owner = -1;
    m_CreatedReal = m_CreatedGame = 0;
    m_pModel = nullptr;
    m_Colour = Z_Color(0.99f, 0.99f, 0.99f, 1.0f);
    m_pVisual = nullptr;
    m_pKindRow = nullptr;
    m_Amount = 0;
    m_SoundEvent = -1;
    m_Sound = 0;
    m_LastPhysicsTime = 0;
    // New boulders start at rest, and StepPhysics does nothing until Push or a hit from another
    // boulder clears this.
    m_AtRest = 1;
    m_Spin.SetIdentity();
    m_BodyVelocity.Set(0.0f, 0.0f, 0.0f);
    m_SpinAxis.Set(0.0f, 0.0f, 0.0f);
    m_SpinRate = 0.0f;
    m_Radius = 0.0f;
    m_Stuck = 0;
    m_pTrail = nullptr;
    m_InWater = 0;
    m_BoulderWord = 0.0f;
    m_Pushable = 1;
    m_PredPosition.Set(0.0f, 0.0f, 0.0f);
    m_PredVelocity.Set(0.0f, 0.0f, 0.0f);
    m_PredSpinAxis.Set(0.0f, 0.0f, 0.0f);
    m_PredSpinRate = 0.0f;
    m_PredSpin.SetIdentity();
    m_SplatMarks = 0;
    m_LastUpdateTime = 0;
    m_AmbientEvent = -1;
    m_AlertRadius = 0;
    m_AlertSound = -1;
    m_AmbientLifeRow = -1;
    m_AmbientInterval = 0;
    m_LastAmbientTime = m_LastAlertTime = 0;
    m_Alerted = 0;
    m_AlertCountdown = 0;
    m_Claimed = 0;
    m_Claimant = NO_HANDLE;
    m_Water = 0;
    m_GrowthAccumulator = 0;
    m_LastGrowthTime = 0;
    m_LastWhole = 0;
    m_HalfStep = 0;
    m_InView = 0;
}

// The order matters: the kind's row comes before the amount that is clamped by it, the model
// before the radius and extents read from its boxes, and the position before the object is filed
// in the grid tree and the index.
void WorldObject::Init(int32_t kind, int32_t owner, const Z_Matrix& placement)
{
    Reset();
    m_Kind = kind;
    m_Owner = owner;
    m_Removed = 0;
    m_CreatedReal = static_cast<uint32_t>(gRealTimer.GetTime());
    m_CreatedGame = gGameClock.GetGameTime();
    m_Position = placement.GetTranslation();
    m_Orientation.SetFromMatrix(placement);
    // The placement's height is taken above the ground.
    if (const Terrain* t = gLevel.GetTerrain()) {
        const float w = static_cast<float>(t->GetWorldWidth()), h = static_cast<float>(t->GetWorldHeight());
        // Keeps the point just short of the far edge. On a map 256 wide, an x of 300 becomes
        // 255.999.
        m_Position.x = m_Position.x < 0.0f ? 0.0f : m_Position.x > w - 0.001f ? w - 0.001f : m_Position.x;
        m_Position.y = m_Position.y < 0.0f ? 0.0f : m_Position.y > h - 0.001f ? h - 0.001f : m_Position.y;
        m_Position.z += t->GetHeight(m_Position.x, m_Position.y);
    }
    Activate();
    m_pKindRow = gDatLoader.GetObjects(kind);
    if (IsRicePaddy()) {
        m_pModel = ObjectManager::GetRiceModel(0);
        // The paddy starts at the lowest water level the Climates row allows, the same lower bound
        // that GrowRice and AddGrowth clamp to.
        const DatClimatesRow* c = Climate();
        m_Water = c != nullptr ? static_cast<int32_t>(c->c1) : 0;
    } else if (kind != WORLD_KIND_FOREST_ALERT) {
        m_pModel = ObjectManager::GetKindModel(kind);
    }
    // Objects start full. For a paddy this agrees with model 0 set above, which UpdateRiceModel
    // uses for the fullest stage.
    m_Amount = GetMaxAmount();
    if (IsKind41Group()) {
        Z_OrientedBox box;
        // The radius is half the height of the model's first box in group 2. With no model or box
        // it is 0, and Roll then gives no spin.
        m_Radius = m_pModel != nullptr && WorldModel::GetBox(m_pModel, 2, 0, box) ? box.m_HalfExtents.z : 0.0f;
        m_AtRest = 1;
        m_BoulderWord = 50.0f;
    }
    ComputeHalfExtents();
    if (gObjectGridTree.IsBuilt()) {
        gObjectGridTree.AddObject(this);
        // Remembers that the object was filed, since the tree may not be built yet. Refile and
        // Shutdown touch the tree just when this is set.
        m_InGrid = 1;
    }
    if (gWorldObjectProximity.IsInitialised())
        gWorldObjectProximity.AddObject(this, GetPoolIndex());
    // Growth counts from creation, so a paddy's first growth step comes 2000 ms later and not at
    // once.
    m_LastGrowthTime = m_CreatedGame;
    m_pVisual = kind != WORLD_KIND_FOREST_ALERT ? VisualObjectManager::CreateForWorld(this) : nullptr;
    // The previous and predicted states start equal to the current one, so that drawing doesn't
    // move the object in from wherever the slot's last user stood.
    m_PrevPosition = m_Position;
    m_PrevOrientation = m_Orientation;
    m_PrevSpin = m_Spin;
    m_PrevVelocity = m_Velocity;
    m_PredPosition = m_Position;
    m_PredSpin = m_Spin;
}

// Sound and trail end first, then the visual object, the filing and the handle. The fields are
// cleared last because the steps before still read them.
void WorldObject::Shutdown()
{
    StopSound(0.0f);
    KillTrail();
    if (m_pVisual != nullptr) {
        // The visual object is released when the local player can see the spot or when it isn't
        // shown anyway. One that is still shown at a spot out of sight is detached instead. Either
        // way this object gives up its pointer.
        if (FogOfWar::IsPointVisibleToLocal(this) || !m_pVisual->IsShown())
            VisualObjectManager::Release(m_pVisual);
        else
            m_pVisual->Detach();
        m_pVisual = nullptr;
    }
    if (m_InGrid && gObjectGridTree.IsBuilt())
        gObjectGridTree.DetachObject(this);
    m_InGrid = 0;
    gWorldObjectProximity.RemoveObject(this);
    // The m_Removed test keeps a second call from releasing the slot again, which is why the flag
    // is set after this point and not before.
    if (!m_Removed && !IsFree())
        Release();
    m_Owner = -1;
    m_Claimed = 0;
    m_Claimant = NO_HANDLE;
    m_Removed = 1;
    m_AtRest = 1;
    m_BodyVelocity.Set(0.0f, 0.0f, 0.0f);
    m_Stuck = 0;
    m_InWater = 0;
    m_Alerted = 0;
    m_LastAlertTime = 0;
}

void WorldObject::ComputeHalfExtents()
{
    Z_OrientedBox box;
    box.Clear();
    // GetBoundingBox leaves the box alone when there is no model or no box. Filling in the present
    // extents first means they survive that case instead of turning to zero.
    box.m_HalfExtents = m_BoxHalfExtents;
    GetBoundingBox(box);
    m_BoxHalfExtents = box.m_HalfExtents;
    m_FootprintHalfExtents = box.m_HalfExtents;
}

// Has to follow every change of position, or the tree and the index would go on finding the object
// at its old place. The callers here recompute the extents first.
void WorldObject::Refile()
{
    if (m_InGrid && gObjectGridTree.IsBuilt())
        gObjectGridTree.MoveObject(this);
    if (IsInProximityIndex())
        gWorldObjectProximity.MoveObject(this);
}

void WorldObject::SetPlacement(const Z_Matrix& placement)
{
    m_Orientation.SetFromMatrix(placement);
    SetGroundPosition(placement.GetTranslation());
}

void WorldObject::RestorePlacement(const Z_Quaternion& orientation, const Z_Vector& position)
{
    m_Orientation = orientation;
    m_Position = position;
    ComputeHalfExtents();
    Refile();
}

void WorldObject::SetGroundPosition(const Z_Vector& p)
{
    const Terrain* t = gLevel.GetTerrain();
    Z_Vector q = p;
    if (t != nullptr) {
        const float w = static_cast<float>(t->GetWorldWidth()), h = static_cast<float>(t->GetWorldHeight());
        // A point exactly on the far edge counts as inside and is merely clamped. Just points
        // beyond it shatter a kind-42 boulder.
        const bool outside = !(q.x >= 0.0f && q.x <= w && q.y >= 0.0f && q.y <= h);
        if (outside && m_Kind == WORLD_KIND_BOULDER_EDGE) {
            // The position is left as it was, and Explode may remove the object, so callers that
            // go on using it test m_Removed afterwards.
            Explode(m_BodyVelocity.Length());
            return;
        }
        q.x = q.x < 0.0f ? 0.0f : q.x > w - 0.001f ? w - 0.001f : q.x;
        q.y = q.y < 0.0f ? 0.0f : q.y > h - 0.001f ? h - 0.001f : q.y;
        // The z passed in is a height above the ground: with ground at 12 and p.z of 0.5 the
        // object ends at 12.5. Without terrain the point is taken as given.
        q.z = t->GetHeight(q.x, q.y) + p.z;
    }
    m_Position = q;
    ComputeHalfExtents();
    Refile();
}

// --- Amount -------------------------------------------------------------------

void WorldObject::SetAmount(int32_t v)
{
    if (m_Removed)
        return;
    // All changes of amount during play end here, so the clamp and the paddy's change of model
    // can't be missed. Load sets the field directly with its own clamp.
    m_Amount = ClampI(v, 0, GetMaxAmount());
    if (IsRicePaddy())
        UpdateRiceModel();
}

void WorldObject::AddAmount(int32_t v)
{
    if (m_Removed)
        return;
    // The sum is made in 64 bits, because a full object at 32767 units lies just below the 32-bit
    // limit.
    SetAmount(ClampI(static_cast<int64_t>(m_Amount) + v, 0, GetMaxAmount()));
}

void WorldObject::SubtractAmount(int32_t v)
{
    if (m_Removed)
        return;
    SetAmount(ClampI(static_cast<int64_t>(m_Amount) - v, 0, GetMaxAmount()));
}

// Halving comes first, then the wetness cut for type 3, then the kind's own factor. For example,
// 10 units halved are 5; at a wetness of 0.5 the cut is 15 percent, leaving 4.25; a factor of 2
// makes that 8.5. Types outside 0 to 5 skip both the cut and the factor.
void WorldObject::ApplyDamage(int32_t amount, int32_t type, int32_t halve)
{
    if (m_Removed || m_pKindRow == nullptr)
        return;
    int32_t a = halve ? amount / 2 : amount;
    if (type >= 0 && type <= 5) {
        if (type == 3) {
            // Wetness above 1 counts as 1, so the cut is never more than 30 percent.
            const float h = Weather::GetWetness();
            if (h > 0.0f)
                a = Z_FixedMul(a, Z_ToFixedFloat(1.0f - 0.3f * (h < 1.0f ? h : 1.0f)));
        }
        a = Z_FixedMul(a, Z_ToFixedFloat(DamageFactor(m_pKindRow, type)));
    }
    SubtractAmount(a);
    // Boulders shatter at zero. Other kinds stay on the map with an amount of 0.
    if (IsKind41Group() && m_Amount <= 0 && !m_Removed)
        Explode(m_BodyVelocity.Length());
}

void WorldObject::AddGrowth(int32_t v)
{
    const DatClimatesRow* c = Climate();
    if (c == nullptr)
        return;
    m_Water = ClampI(static_cast<int64_t>(m_Water) + v, static_cast<int32_t>(c->c1), static_cast<int32_t>(c->c2));
}

void WorldObject::UpdateRiceModel()
{
    const int32_t max = m_pKindRow != nullptr ? m_pKindRow->c6 : 0;
    // A 16.16 amount divided by a maximum in whole units gives the fill in 16.16, where 65536 is
    // full. The limits 21627 and 43253 are therefore about 0.33 and 0.66: 50 units of 100 give
    // 32768, which is stage 1. Without a maximum the stage is 2, the emptiest.
    const int32_t g = max > 0 ? static_cast<int32_t>(static_cast<int64_t>(m_Amount) / max) : 0;
    const uint32_t stage = g < 21627 ? 2 : g <= 43253 ? 1 : 0;
    m_pModel = ObjectManager::GetRiceModel(stage);
    if (m_pVisual != nullptr)
        m_pVisual->SyncModel();
}

// --- Claims and queries ---------------------------------------------------------

void WorldObject::SetClaim(int32_t flag, uint16_t unit)
{
    // Just a flag of exactly 1 claims; any other value clears the claim. A new claim replaces an
    // earlier one without a test, and m_Claimant goes back to NO_HANDLE whenever the claim ends.
    if (flag == 1) {
        m_Claimed = 1;
        m_Claimant = unit;
    } else {
        m_Claimed = 0;
        m_Claimant = NO_HANDLE;
    }
}

int32_t WorldObject::GetClaimant(uint16_t* out) const
{
    if (out != nullptr)
        *out = m_Claimed ? m_Claimant : NO_HANDLE;
    return m_Claimed;
}

int32_t WorldObject::IsReadyToHarvest() const
{
    return IsRicePaddy() && Fill(*this) > 0.05f && !m_Removed && !m_Claimed ? 1 : 0;
}

int32_t WorldObject::HasRice() const
{
    return IsRicePaddy() && Fill(*this) > 0.05f && !m_Removed ? 1 : 0;
}

int32_t WorldObject::IsThirdGrown() const
{
    return IsRicePaddy() && Fill(*this) >= 0.33f && !m_Removed && !m_Claimed ? 1 : 0;
}

// NO_HANDLE asks whether the paddy is open to anyone. A unit's handle is also accepted when that
// unit holds the claim, so a harvester isn't shut out by its own claim.
int32_t WorldObject::IsHarvestableBy(uint16_t unit) const
{
    if (!HasRice())
        return 0;
    if (unit == NO_HANDLE)
        return !m_Claimed ? 1 : 0;
    return !m_Claimed || m_Claimant == unit ? 1 : 0;
}

// This limit overlaps the 0.05 used by HasRice: an unclaimed paddy filled to 0.08 is nearly empty
// and still has rice to harvest.
int32_t WorldObject::IsNearlyEmpty() const
{
    return IsRicePaddy() && Fill(*this) <= 0.1f && !m_Claimed ? 1 : 0;
}

int32_t WorldObject::IsFreePaddy() const
{
    return IsRicePaddy() && !m_Claimed ? 1 : 0;
}

int32_t WorldObject::IsFreePaddyFor(uint16_t unit) const
{
    if (!IsRicePaddy())
        return 0;
    if (unit == NO_HANDLE)
        return !m_Claimed ? 1 : 0;
    return !m_Claimed || m_Claimant == unit ? 1 : 0;
}

// --- Boxes ----------------------------------------------------------------------

void WorldObject::GetBoundingBox(Z_OrientedBox& box) const
{
    // Kinds without a model get a cube 10 units wide around the position.
    if (m_pKindRow != nullptr && m_pKindRow->c2 == -1) {
        box.Clear();
        box.m_HalfExtents.Set(5.0f, 5.0f, 5.0f);
        box.m_Centre = m_Position;
        return;
    }
    // The box stays untouched on this path and when the model has no box, so callers fill in a
    // usable default first, as ComputeHalfExtents and Collide do.
    if (m_pModel == nullptr)
        return;
    Z_OrientedBox b;
    if (!WorldModel::GetBox(m_pModel, 0, 0, b))
        return;
    box = b;
    // Just the position is applied here, not the orientation, so this box doesn't turn with the
    // object as the collision boxes do.
    box.m_Centre += m_Position;
    box.m_Centre.z -= WorldModel::GetGroundOffset(m_pModel);
}

uint32_t WorldObject::GetCollisionBoxCount() const
{
    return m_pModel != nullptr ? WorldModel::GetBoxCount(m_pModel, 4) : 0;
}

void WorldObject::GetCollisionBox(Z_OrientedBox& out, uint32_t index) const
{
    if (m_pModel == nullptr)
        return;
    Z_OrientedBox b;
    if (!WorldModel::GetBox(m_pModel, 4, index, b))
        return;
    // The box's centre is turned about the model's origin before the position is added, and its
    // own rotation is combined with the object's. Both work on copies because the calls change the
    // quaternion or vector they act on.
    Z_Quaternion q = m_Orientation;
    q.Rotate(b.m_Centre);
    Z_Quaternion r = m_Orientation;
    r.Multiply(b.m_Rotation);
    out = b;
    out.m_Rotation = r;
    out.m_Centre = b.m_Centre + m_Position;
    out.m_Centre.z -= WorldModel::GetGroundOffset(m_pModel);
}

int32_t WorldObject::HitTest(const Z_Vector& start, const Z_Vector& end) const
{
    if (m_pModel == nullptr)
        return 0;
    const uint32_t n = WorldModel::GetBoxCount(m_pModel, 2);
    for (uint32_t i = 0; i < n; ++i) {
        Z_OrientedBox b;
        if (!WorldModel::GetPlacedBox(m_pModel, 2, i, m_Orientation, m_Position, b))
            continue;
        Z_Vector hit;
        if (b.IntersectSegment(start, end, hit))
            return 1;
    }
    return 0;
}

// Timed kinds fade evenly over their life: with 30 seconds, an age of 7500 ms gives 0.75. Other
// kinds with a lifetime stay at 1 for 15 seconds and then fade over five, so 17500 ms gives 0.5.
// Kinds without a lifetime don't fade.
float WorldObject::GetFadeFactor(uint32_t now) const
{
    const int32_t lifetime = m_pKindRow != nullptr ? m_pKindRow->c11 : 0;
    const float age = static_cast<float>(now - m_CreatedGame);
    if (m_Kind == WORLD_KIND_TIMED_A || m_Kind == WORLD_KIND_TIMED_B) {
        const float life = static_cast<float>(lifetime) * 1000.0f;
        return life > 0.0f ? (life - age) / life : 0.0f;
    }
    if (lifetime > 0)
        return age < 15000.0f ? 1.0f : (20000.0f - age) / 5000.0f;
    return 1.0f;
}

// --- Sound ------------------------------------------------------------------------

void WorldObject::PlaySound(int32_t event, float fade)
{
    const float at[3] = {m_Position.x, m_Position.y, m_Position.z};
    // Asking again for the event that is playing just moves the sound. StepPhysics relies on this,
    // as it asks for the rolling sound every turn and would otherwise restart it each time.
    if (event == m_SoundEvent && m_Sound != 0) {
        Feedback().MoveSound(m_Sound, at);
        return;
    }
    if (m_Sound != 0)
        Feedback().StopSound(m_Sound, fade);
    m_SoundEvent = event;
    m_Sound = Feedback().PlaySoundEventAt(event, at, fade, 1, -1.0f, 20.0f, 40.0f);
}

void WorldObject::StopSound(float fade)
{
    if (m_Sound != 0)
        Feedback().StopSound(m_Sound, fade);
    m_Sound = 0;
    m_SoundEvent = -1;
}

void WorldObject::SetAmbientSound(int32_t event)
{
    m_AmbientEvent = event;
    // Looping events start at once. The others wait for ForestAlertStep, which plays them at
    // intervals.
    if (event >= 0 && Feedback().IsLoopingSoundEvent(event))
        PlaySound(event, 0.0f);
}

// --- Per turn -----------------------------------------------------------------------

void WorldObject::Update(uint32_t now)
{
    // 1. A sound that has ended is forgotten.
    if (m_Sound != 0 && !Feedback().IsSoundPlaying(m_Sound)) {
        // Without this, PlaySound would take the ended sound for a running one and move it instead
        // of starting it again.
        m_Sound = 0;
        m_SoundEvent = -1;
    }
    // 2. Boulders roll.
    if (IsKind41Group()) {
        // Uses m_LastUpdateTime from the turn before to measure its time step, so it has to run
        // before that field is set at the end of this method.
        StepPhysics(now);
        if (!m_Removed) {
            Collide();
            if (!m_Removed) {
                ComputeHalfExtents();
                Refile();
            }
        }
    }
    // 3. Rice grows.
    if (IsRicePaddy() && ObjectManager::IsGrowthEnabled() && !m_Removed)
        GrowRice(now);
    // 4. Dropped goods and timed objects expire.
    if (!m_Removed) {
        const uint32_t age = now - m_CreatedGame;
        const int32_t lifetime = m_pKindRow != nullptr ? m_pKindRow->c11 : 0;
        // For timed objects the lifetime is in seconds: with 30, removal comes on the first turn
        // after 30000 ms. The product is made in 64 bits so that a large lifetime can't overflow.
        if (((IsKind50() || IsKind55()) && age > kDroppedLifeMs) ||
            ((m_Kind == WORLD_KIND_TIMED_A || m_Kind == WORLD_KIND_TIMED_B) &&
             static_cast<int64_t>(age) > static_cast<int64_t>(lifetime) * 1000)) {
            Shutdown();
            return;
        }
    }
    // 5. Forest alerts.
    if (m_Kind == WORLD_KIND_FOREST_ALERT && !m_Removed)
        ForestAlertStep(now);
    // 6. The state drawing starts from.
    m_PrevPosition = m_Position;
    m_PrevOrientation = m_Orientation;
    m_PrevSpin = m_Spin;
    m_PrevVelocity = m_Velocity;
    m_LastUpdateTime = now;
    m_LastPhysicsTime = now;
}

void WorldObject::GrowRice(uint32_t now)
{
    // An early return leaves m_LastGrowthTime alone, so the time keeps adding up. If turns fall at
    // 1900 and 2100 ms, the second one grows for the full 2100.
    const uint32_t elapsed = now - m_LastGrowthTime;
    if (elapsed < kGrowthStepMs)
        return;
    const DatClimatesRow* c = Climate();
    if (c == nullptr)
        return;
    const int32_t minWater = static_cast<int32_t>(c->c1), maxWater = static_cast<int32_t>(c->c2);
    const int32_t evaporation = static_cast<int32_t>(c->c3);
    const int32_t rainLow = static_cast<int32_t>(c->c4), rainHigh = static_cast<int32_t>(c->c5);
    const int32_t rainFactor = static_cast<int32_t>(c->c6);
    // 1. Rain waters the paddy.
    if (Weather::IsRaining()) {
        const uint32_t ws = Weather::GetMaxRainAmount();
        const float share = ws > 0 ? Weather::GetRainAmount() / static_cast<float>(ws) : 0.0f;
        // Rain is cut to a whole number before the factor is applied. With a span of 400 and a
        // share of 0.75 it is 3, and a factor of 10 adds 30 water; with a share of 0.2 it is 0 and
        // adds nothing.
        const int64_t rain = static_cast<int64_t>(static_cast<float>(rainHigh - rainLow) * share / 100.0f);
        m_Water = ClampI(static_cast<int64_t>(m_Water) + rainFactor * rain, minWater, maxWater);
    }
    // 2. Growth by the setting.
    m_GrowthAccumulator += static_cast<int32_t>(static_cast<int64_t>(elapsed) * m_Water / 1000);
    // Water acts as thousandths of a unit per second, and the remainder is carried over. 2100 ms
    // at 750 water add 1575: one whole unit now, with 575 kept for the next step.
    if (m_GrowthAccumulator > 999) {
        const int32_t whole = m_GrowthAccumulator / 1000;
        m_GrowthAccumulator %= 1000;
        int32_t rice = whole;
        switch (gGameSetup.m_RiceWatering) {
        case 0:
            rice = 0;
            break;
        case 1:
            // Adds rice on every second step, as half the sum of that step and the one before.
            // Steps of 3 and then 5 units give 0 and then 4.
            rice = m_HalfStep ? (whole + m_LastWhole) / 2 : 0;
            m_HalfStep = !m_HalfStep;
            m_LastWhole = whole;
            break;
        case 3:
            rice = 2 * whole;
            break;
        default:
            break;
        }
        // The cap keeps the shift to 16.16 within 32 bits; AddAmount then clamps to the kind's
        // maximum.
        AddAmount(static_cast<int32_t>(rice > 32767 ? 32767 : rice) << 16);
    }
    // 3. Evaporation.
    m_Water = ClampI(static_cast<int64_t>(m_Water) - evaporation, minWater, maxWater);
    m_LastGrowthTime = now;
}

// --- Sync and saved games ---------------------------------------------------------

void WorldObject::GetSyncRecord(uint32_t out[WORLD_SYNC_WORDS]) const
{
    // Copies the float's bits without rounding, so two records agree just when the values are the
    // same bit for bit.
    auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    // The writes below fill exactly WORLD_SYNC_WORDS words in a fixed order. Another word needs a
    // larger constant, or it would run past the caller's array.
    uint32_t* w = out;
    *w++ = GetHandle();
    *w++ = bits(m_Velocity.x);
    *w++ = bits(m_Velocity.y);
    *w++ = bits(m_Velocity.z);
    *w++ = bits(m_Position.x);
    *w++ = bits(m_Position.y);
    *w++ = bits(m_Position.z);
    *w++ = bits(m_Orientation.w);
    *w++ = bits(m_Orientation.x);
    *w++ = bits(m_Orientation.y);
    *w++ = bits(m_Orientation.z);
    *w++ = static_cast<uint32_t>(m_Kind);
    *w++ = static_cast<uint32_t>(m_Removed);
    *w++ = static_cast<uint32_t>(m_Owner);
    *w++ = m_CreatedGame;
    *w++ = static_cast<uint32_t>(m_Amount);
    *w++ = static_cast<uint32_t>(m_AtRest);
    *w++ = bits(m_SpinRate);
    *w++ = bits(m_Radius);
    *w++ = static_cast<uint32_t>(m_Stuck);
    *w++ = bits(m_BoulderWord);
    *w++ = static_cast<uint32_t>(m_InWater);
    *w++ = m_SplatMarks;
    *w++ = m_LastUpdateTime;
    *w++ = m_LastAlertTime;
    *w++ = static_cast<uint32_t>(m_Alerted);
    *w++ = IsRicePaddy() ? 1u : 0u;
    *w++ = static_cast<uint32_t>(m_Claimed);
    *w++ = m_Claimant;
    *w++ = static_cast<uint32_t>(m_Water);
    *w++ = static_cast<uint32_t>(m_GrowthAccumulator);
    *w++ = 0;
    *w++ = m_LastGrowthTime;
}

int32_t WorldObject::Save(Z_File& file)
{
    if (!GameObject::Save(file))
        return 0;
    // Load reads these ten words by index, so the order, the count and the two-byte claimant after
    // them have to change in both methods together.
    const int32_t words[10] = {static_cast<int32_t>(m_RecordVersion), m_Kind, m_Removed, m_Owner,
                               static_cast<int32_t>(m_CreatedGame), m_Amount, m_Water, m_GrowthAccumulator,
                               static_cast<int32_t>(m_LastGrowthTime), m_Claimed};
    return file.Write(words, 4, 10) && file.Write(&m_Claimant, 2, 1) ? 1 : 0;
}

int32_t WorldObject::Load(Z_File& file)
{
    if (!GameObject::Load(file))
        return 0;
    int32_t words[10];
    uint16_t claimant = NO_HANDLE;
    if (!file.Read(words, 4, 10) || !file.Read(&claimant, 2, 1))
        return 0;
    // Everything is read and checked before this class's fields are changed, so a refused record
    // leaves them as they were, though the base part may already be loaded. A kind of -1 is
    // accepted and has no row.
    if (static_cast<uint32_t>(words[0]) != WORLD_OBJECT_VERSION || words[1] < -1 || words[1] >= WORLD_KIND_COUNT)
        return 0;
    const DatObjectsRow* row =
        words[1] >= 0 ? static_cast<const DatObjectsRow*>(gDatLoader.FindRow(DAT_Objects, words[1])) : nullptr;
    if (words[1] >= 0 && row == nullptr)
        return 0;
    m_Kind = words[1];
    m_pKindRow = row;
    m_Removed = words[2] != 0 ? 1 : 0;
    m_Owner = words[3];
    m_CreatedGame = static_cast<uint32_t>(words[4]);
    // Depends on m_pKindRow being set just above, since the maximum comes from it.
    m_Amount = ClampI(words[5], 0, GetMaxAmount());
    m_Water = words[6];
    m_GrowthAccumulator = words[7];
    m_LastGrowthTime = static_cast<uint32_t>(words[8]);
    m_Claimed = words[9] != 0 ? 1 : 0;
    m_Claimant = claimant;
    return 1;
}
