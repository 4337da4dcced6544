// Animation requests, the height rule, slides and the thin model
// operations that order steps use.
#include <cmath>
#include <cstring>

#include "UnitsAndBuildings/Building.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/HorseSpawner.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitModel.h"
#include "models/Model.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "z_standard/Z_FatalError.h"

namespace {

// Without a terrain the ground counts as height 0.
float HeightAt(float x, float y)
{
    const Terrain* t = gLevel.GetTerrain();
    return t != nullptr ? t->GetHeight(x, y) : 0.0f;
}

// A failed lookup and a negative depth both give 0, so callers can add the result to a height
// without testing it.
float WaterAt(float x, float y)
{
    const Terrain* t = gLevel.GetTerrain();
    float depth = 0.0f;
    if (t == nullptr || !t->GetWaterDepth(x, y, &depth))
        return 0.0f;
    return depth > 0.0f ? depth : 0.0f;
}

float BitsToFloat(uint32_t v)
{
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// The hold-sight flag of an animation state (UnitAnimStates C5).
bool HoldsSight(int32_t state)
{
    const void* row = gDatLoader.FindRow(DAT_UnitAnimStates, state);
    return row != nullptr && static_cast<const DatUnitAnimStatesRow*>(row)->c5 != 0;
}

bool IsIdleState(int32_t s)
{
    return s == 10 || s == 11 || s == 39 || s == 40 || s == 61 || s == 65;
}

bool IsReadyState(int32_t s)
{
    return (s >= 14 && s <= 19) || s == 41 || s == 44;
}

// A building whose clan (Buildings C14) is 2 always shows its occupant on
// its top.
bool ShowsOccupantByClan(const Building* b)
{
    const void* row = gDatLoader.FindRow(DAT_Buildings, b->GetKind());
    return row != nullptr && static_cast<const DatBuildingsRow*>(row)->clan == 2;
}

}  // namespace

// --- Model ------------------------------------------------------------------

void Unit::LoadModel()
{
    // Freeing first lets the method be called again for a unit that already has a model.
    FreeModel();
    const Z_String name = UnitKindData::GetModelName(m_pKindData);
    if (name.IsEmpty())
        return;  // a kind without a model
    m_pModel = UnitModel::Load(name, this);
    if (m_pModel == nullptr)
        Z_FATAL("Model Initialization Failed : (%s)", name.GetNarrow());
    // The new model knows nothing of the set chosen for the unit, so it is applied again after
    // each load.
    SetTextureSet(m_TextureSet);
}

void Unit::FreeModel()
{
    if (m_pModel != nullptr)
        UnitModel::Free(m_pModel);
    m_pModel = nullptr;
}

// Without a model these getters give neutral answers. State -1 matches no real state, and done and
// ended are 1, so an order step that waits for an animation is not held up for ever by a unit that
// has none.
int32_t Unit::GetAnimationStateCount() const { return m_pModel ? UnitModel::GetStateCount(m_pModel) : 0; }
int32_t Unit::GetAnimation() const { return m_pModel ? UnitModel::GetState(m_pModel) : -1; }
int32_t Unit::GetAnimationEntry() const { return m_pModel ? UnitModel::GetEntry(m_pModel) : -1; }
int32_t Unit::IsAnimationDone() const { return m_pModel ? UnitModel::IsDone(m_pModel) : 1; }
int32_t Unit::IsAnimationEnded() const { return m_pModel ? UnitModel::HasWrapped(m_pModel) : 1; }
float Unit::GetAnimationPosition() const { return m_pModel ? UnitModel::GetPosition(m_pModel) : 0.0f; }
float Unit::GetGroundOffset() const { return m_pModel ? UnitModel::GetGroundOffset(m_pModel) : 0.0f; }

void Unit::SetAnimation(const AnimRequest& request)
{
    const int32_t n = GetAnimationStateCount();
    if (request.State >= n)
        return;
    const int32_t s = ChooseAnimation(request.State);
    // ChooseAnimation may replace the requested state, so the range is tested again. With no model
    // n is 0 and one of the two tests returns for any state, which is why m_pModel is used below
    // without a null test.
    if (s < 0 || s >= n)
        return;
    if (GetCurrentOrderKind() == ORDER_FINISH_SWING && request.PassDuringSwing == 0)
        return;
    m_SightHeld = HoldsSight(s) ? 1 : 0;
    int32_t variant = request.Variant;
    // A lock forces the first entry of the state, whatever variant was asked for.
    if ((gUnitIdleLock && IsIdleState(s)) || (gUnitReadyLock && IsReadyState(s)))
        variant = 0;
    const uint32_t now = UnitModel::GetClock();
    // Whether the unit is drawn never changes how its model is stepped.
    if (variant == -1 || variant >= UnitModel::GetEntryCount(m_pModel, s))
        UnitModel::Change(m_pModel, s, now, 1);
    else
        UnitModel::Set(m_pModel, s, variant, now, 1);

    const int32_t kind = GetCurrentOrderKind();
    const bool creature = IsMountedType() || m_IsAmbient;
    // A unit dying in the saddle or being thrown off keeps its height, as setting it on the ground
    // here would cut its fall short. Creatures are placed in any case.
    if (creature || (kind != ORDER_DIE_RIDING && kind != ORDER_FORCED_DISMOUNT))
        m_Position.z = GroundHeight(m_Position.x, m_Position.y, GetGroundOffset());
    m_AnimSpeedDirty = 1;
    // The forward speed of the chosen animation's root motion.
    Z_Vector root;
    // Must follow Change or Set, because GetAnimationEntry reads the entry that is playing now.
    GetRootVelocity(s, GetAnimationEntry(), root);
    m_AnimSpeed = std::sqrt(root.x * root.x + root.y * root.y);
    // Resets only the first of the three rate factors; the other two go on acting on the new
    // animation.
    SetPlaybackFactor(1.0f);
    if (m_InBuilding) {
        // Returning here also skips the copy into the previous position and orientation at the
        // end.
        if (m_pBuilding == nullptr || m_pBuilding->IsDead())
            return;
        if (m_pBuilding->HasArcherGarrison())
            m_Position.z = InBuildingHeight();
    }
    // Overrides the ground height set above: a rider takes the horse's place, and its height is
    // the terrain plus the ride height, without its own ground offset.
    if (m_Riding && m_pMount != nullptr) {
        m_Position.x = m_pMount->m_Position.x;
        m_Position.y = m_pMount->m_Position.y;
        m_Position.z = HeightAt(m_Position.x, m_Position.y) + m_RideHeight;
    }
    // Makes the previous place equal to the current one, so nothing is left to blend between them
    // after the jump in height.
    m_PrevPos = m_Position;
    m_PrevOrient = m_Orientation;
}

float Unit::GroundHeight(float x, float y, float offset) const
{
    const float h = HeightAt(x, y);
    if (!IsMountedType() && !m_IsAmbient)
        return h + offset;
    // Ambient creatures use row 0 and mounted types the row of their mount kind. A negative index
    // or a missing row falls back to the plain rule of terrain plus offset.
    const int32_t index = m_IsAmbient ? 0 : HorseSpawner::AmbientIndexOfType(GetMountKind());
    const void* found = index >= 0 ? gDatLoader.FindRow(DAT_AmbientLife, index) : nullptr;
    if (found == nullptr)
        return h + offset;
    const DatAmbientLifeRow* row = static_cast<const DatAmbientLifeRow*>(found);
    const float w = WaterAt(x, y);
    float z;
    // A flyer keeps to the height in C11 but at least 8 above the ground and water. With C11 at
    // 30, ground 10 and water 2 it flies at 30; over ground at 25 the floor of 35 wins.
    if (row->c11 != 0.0f) {
        const float over = h + w + 8.0f;
        z = row->c11 > over ? row->c11 : over;
    } else {
        z = h;
    }
    z += offset;
    // Replaces the result above instead of adding to it. C15 holds the bits of a float, the share
    // of the depth that stays below the surface: with 0.25, water 4, ground 10 and no offset, z is
    // 13.
    if (row->c14 != 0) {
        const float f = BitsToFloat(row->c15);
        z = h + offset + (w > 0.0f ? (1.0f - f) * w : 0.0f);
    }
    return z;
}

float Unit::InBuildingHeight() const
{
    Z_Vector top;
    // If no top position is found the base is 0, not the terrain height. The pointer is passed on
    // as it is, so callers check m_pBuilding first.
    const float base = GetTowerTopPosition(m_pBuilding, top) ? top.z : 0.0f;
    return base + GetGroundOffset();
}

void Unit::PlaceOnGround()
{
    const int32_t kind = GetCurrentOrderKind();
    // Under these orders the method touches neither the height nor the previous position, so a
    // height they set is not overwritten.
    if (kind == ORDER_FORCED_DISMOUNT || kind == ORDER_ENTER_WATCHTOWER || kind == ORDER_LEAVE_WATCHTOWER ||
        kind == ORDER_TOWER_TELEPORT || kind == ORDER_DIE_RIDING)
        return;
    const int32_t state = GetAnimation();
    if (state == 6 || state == 7 || state == 8 || state == 12)
        return;
    const float z = GroundHeight(m_Position.x, m_Position.y, GetGroundOffset());
    if (m_InBuilding) {
        // Inside a building: on its top while it shows its occupant, else
        // the height stays as it is.
        if (m_pBuilding == nullptr || m_pBuilding->IsDead())
            return;
        if (m_pBuilding->HasArcherGarrison() || ShowsOccupantByClan(m_pBuilding))
            m_Position.z = InBuildingHeight();
    } else if (m_Riding && m_pMount != nullptr) {
        m_Position.x = m_pMount->m_Position.x;
        m_Position.y = m_pMount->m_Position.y;
        m_Position.z = HeightAt(m_Position.x, m_Position.y) + m_RideHeight;
    } else {
        m_Position.z = z;
    }
    m_PrevPos = m_Position;
    m_PrevOrient = m_Orientation;
}

// The counterpart of PlaceOnGround for m_PrevPos. Apart from riders, who copy x and y from the
// horse, it changes only z and leaves m_Position alone.
void Unit::PlaceDrawPositionOnGround()
{
    const int32_t kind = GetCurrentOrderKind();
    if (kind == ORDER_FORCED_DISMOUNT || kind == ORDER_TOWER_TELEPORT || kind == ORDER_DIE_RIDING || m_InBuilding)
        return;
    const int32_t state = GetAnimation();
    if (state == 6 || state == 7 || state == 8 || state == 12)
        return;
    if (m_Riding && m_pMount != nullptr) {
        // Reads the horse's previous position, so the horse must be moved first; otherwise the
        // rider stays behind by one update.
        m_PrevPos.x = m_pMount->m_PrevPos.x;
        m_PrevPos.y = m_pMount->m_PrevPos.y;
        m_PrevPos.z = HeightAt(m_PrevPos.x, m_PrevPos.y) + m_RideHeight;
        return;
    }
    // Flying creatures keep the model's ground offset; everything else uses
    // the offset of what the model shows.
    float offset = GetDrawGroundOffset();
    if (IsMountedType() || m_IsAmbient) {
        const int32_t index = m_IsAmbient ? 0 : HorseSpawner::AmbientIndexOfType(GetMountKind());
        const void* row = index >= 0 ? gDatLoader.FindRow(DAT_AmbientLife, index) : nullptr;
        if (row != nullptr && static_cast<const DatAmbientLifeRow*>(row)->c11 != 0.0f)
            offset = GetGroundOffset();
    }
    m_PrevPos.z = GroundHeight(m_PrevPos.x, m_PrevPos.y, offset);
}

void Unit::SetPlaybackFactor(float factor)
{
    m_SpeedFactors[0] = factor;
    ApplyPlaybackRate();
}

// The rate is the product of the three factors: 1.0, 1.5 and 0.8 give 1.2. With no model or no
// state nothing is set, but the factors are kept and count at the next call.
void Unit::ApplyPlaybackRate()
{
    if (m_pModel != nullptr && GetAnimation() >= 0)
        UnitModel::SetRate(m_pModel, m_SpeedFactors[0] * m_SpeedFactors[1] * m_SpeedFactors[2]);
}

// --- Slides ---------------------------------------------------------------------

void Unit::StartSlide(const Z_Vector& offset, uint32_t clock, uint32_t duration, uint32_t delay)
{
    // A mounted unit's slide is stored on the horse, since the rider's position is copied from it.
    // Slot 0 holds slides and slot 1 nudges, so the two can run side by side.
    Unit* u = (m_Riding && m_pMount) ? m_pMount : this;
    u->m_Interp[0].Set(offset, clock, duration, delay);
}

void Unit::StopSlide()
{
    // Clears both units, because a slide begun on foot is still in the rider's own slot after it
    // mounts.
    if (m_Riding && m_pMount)
        m_pMount->m_Interp[0].Reset();
    m_Interp[0].Reset();
}

uint32_t Unit::GetSlideTimeLeft() const
{
    const Unit* u = (m_Riding && m_pMount) ? m_pMount : this;
    return u->m_Interp[0].m_TimeLeftA;
}

void Unit::GetSlideStep(Z_Vector& out, uint32_t clock)
{
    Unit* u = (m_Riding && m_pMount) ? m_pMount : this;
    // Zeroed first, so a caller can add the result even if the step writes nothing.
    out = Z_Vector(0, 0, 0);
    u->m_Interp[0].StepA(out, clock);
}

void Unit::StopNudge()
{
    if (m_Riding && m_pMount)
        m_pMount->m_Interp[1].Reset();
    m_Interp[1].Reset();
}

void Unit::GetNudgeStep(Z_Vector& out, uint32_t clock)
{
    Unit* u = (m_Riding && m_pMount) ? m_pMount : this;
    out = Z_Vector(0, 0, 0);
    u->m_Interp[1].StepA(out, clock);
}

// The model gives seconds; callers get milliseconds.
float Unit::GetAnimationDuration() const { return m_pModel ? UnitModel::GetDuration(m_pModel) * 1000.0f : 0.0f; }

void Unit::SetModelFlag(int32_t value)
{
    if (m_pModel != nullptr)
        m_pModel->SetBlending(value != 0 ? 1u : 0u);
}

int32_t Unit::GetModelFlag() const { return (m_pModel != nullptr && m_pModel->IsBlending()) ? 1 : 0; }

void Unit::SetAnimationPosition(float fraction)
{
    // Fractions outside 0 to 1 are pulled to the nearer end, so 1.3 sets the last position.
    if (m_pModel != nullptr)
        UnitModel::SetPosition(m_pModel, fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction));
}

void Unit::GetRootDisplacement(Z_Vector& out) const
{
    out = Z_Vector(0, 0, 0);
    if (m_pModel != nullptr)
        UnitModel::GetRootDisplacement(m_pModel, &out);
}

void Unit::GetRootVelocity(int32_t state, int32_t entry, Z_Vector& out) const
{
    out = Z_Vector(0, 0, 0);
    if (m_pModel == nullptr)
        return;
    UnitModel::GetRootDisplacementOf(m_pModel, state, entry, &out);
    // The small addition keeps an animation of length 0 from dividing by zero and hardly changes
    // others: a displacement of 2 in 0.5 seconds gives 3.9992 instead of 4.
    const float length = UnitModel::GetDurationOf(m_pModel, state, entry) + 0.0001f;
    out = Z_Vector(out.x / length, out.y / length, out.z / length);
}

void Unit::GetRootPositionAt(float fraction, Z_Vector& out) const
{
    out = Z_Vector(0, 0, 0);
    if (m_pModel != nullptr)
        UnitModel::GetRootPositionAt(m_pModel, fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction), &out);
}

float Unit::GetPlaybackRate() const { return m_pModel ? UnitModel::GetRate(m_pModel) : 0.0f; }

int32_t Unit::StartNudge(const Z_Vector& offset, uint32_t clock, uint32_t duration, uint32_t delay)
{
    if (!CanBeOrdered())
        return 0;
    // A pinned unit reports 1 although nothing was started, so the result does not tell whether
    // the unit will move; 0 means only that it cannot be ordered.
    if (HasPinningAbility())
        return 1;
    Unit* u = (m_Riding && m_pMount) ? m_pMount : this;
    u->m_Interp[1].Set(offset, clock, duration, delay);
    return 1;
}

uint32_t Unit::GetNudgeTimeLeft() const
{
    const Unit* u = (m_Riding && m_pMount) ? m_pMount : this;
    return u->m_Interp[1].m_TimeLeftA;
}

// Advances the same slide as GetSlideStep but through StepB, so the two callers each take their
// own steps. The time left is read from the A side alone.
void Unit::GetSlideFrameStep(Z_Vector& out, uint32_t clock)
{
    Unit* u = (m_Riding && m_pMount) ? m_pMount : this;
    out = Z_Vector(0, 0, 0);
    u->m_Interp[0].StepB(out, clock);
}

void Unit::GetNudgeFrameStep(Z_Vector& out, uint32_t clock)
{
    Unit* u = (m_Riding && m_pMount) ? m_pMount : this;
    out = Z_Vector(0, 0, 0);
    u->m_Interp[1].StepB(out, clock);
}
