// A unit's look and sound: the frame step, opacity and fades, the corpse
// colour, drawing with the team texture, the attached effects, the looping
// sounds, a horse's lean on slopes, the rider on its horse and the pick tests.
// Only the effect step (and the loop sounds it mirrors) runs in the game
// turn; everything else runs in the frame and never feeds the simulation.
#include <cmath>

#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Models/TeamColors.h"
#include "World/EffectManager.h"
#include "Game/GameFeedback.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/HorseSpawner.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/ObjectGridTree.h"
#include "World/StaticObject.h"
#include "World/StaticObjectManager.h"
#include "World/Terrain.h"
#include "World/VisualObjectManager.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "models/AttachmentPoint.h"
#include "models/Model.h"
#include "z_standard/Z_MathFunc.h"

namespace {

// Degrees per radian. Draw divides the tilt's degrees by it to get the radians the quaternion
// takes.
constexpr float kPresentationDegrees = 57.29578f;
// One switch for every unit: while it is 0, GetSilhouetteOccluder returns null and Draw skips the
// silhouette.
int32_t sUnitSeeBehind = 1;
// The model's attachment group of hit (pick) boxes.
constexpr uint32_t kUnitHitBoxGroup = 2;

float PresentationGround(float x, float y)
{
    // A missing terrain counts as height 0, so callers need no null test of their own.
    const Terrain* t = gLevel.GetTerrain();
    return t != nullptr ? t->GetHeight(x, y) : 0.0f;
}

// The water depth at the point (0 on dry land or without a level).
float PresentationWater(float x, float y)
{
    const Terrain* t = gLevel.GetTerrain();
    float depth = 0.0f;
    if (t == nullptr || !t->GetWaterDepth(x, y, &depth))
        return 0.0f;
    // A negative depth counts as dry, so callers can simply test for depth above 0.
    return depth > 0.0f ? depth : 0.0f;
}

// The highest corner of the box lies below the ground under its centre.
bool IsBoxUnderground(const Z_OrientedBox& box)
{
    Z_Vector corners[8];
    Z_BoxCorners(box.m_HalfExtents, box.GetMatrix(), corners);
    float top = corners[0].z;
    for (const Z_Vector& c : corners)
        top = c.z > top ? c.z : top;
    // The ground is sampled once, under the centre. HitByRay and InScreenRect skip such boxes, so
    // a sunken part can't be picked.
    return top < PresentationGround(box.m_Centre.x, box.m_Centre.y);
}

// The ray s + t x d (t >= 0) against the axis-aligned box lo..hi: the
// smallest such t inside it (0 when s lies inside).
bool PickRayHitsSlabs(const float s[3], const float d[3], const float lo[3], const float hi[3], float& t)
{
    // Starting tmin at 0 drops hits behind the start. On one axis, s = -5 and d = 2 against -1..1
    // enter at t = 2 and leave at t = 3, so t is 2. It counts lengths of d, not world units.
    float tmin = 0.0f, tmax = 1e30f;
    for (int axis = 0; axis < 3; ++axis) {
        // A ray nearly parallel to this pair of planes can't be divided by d. It can only hit if
        // it already starts between them, and then this axis sets no limit on t.
        if (std::fabs(d[axis]) < 1e-9f) {
            if (s[axis] < lo[axis] || s[axis] > hi[axis])
                return false;
            continue;
        }
        float t0 = (lo[axis] - s[axis]) / d[axis], t1 = (hi[axis] - s[axis]) / d[axis];
        // With a negative direction the far plane comes out first; the swap makes t0 the entry and
        // t1 the exit.
        if (t0 > t1) {
            const float swap = t0;
            t0 = t1;
            t1 = swap;
        }
        tmin = t0 > tmin ? t0 : tmin;
        tmax = t1 < tmax ? t1 : tmax;
        // The last entry so far lies beyond the first exit, so no single t is inside on every
        // axis. Equal values still count as a hit.
        if (tmin > tmax)
            return false;
    }
    t = tmin;
    return true;
}

// The same against an oriented box, in the box's own frame.
bool PickRayHitsBox(const Z_OrientedBox& box, const Z_Vector& start, const Z_Vector& direction, float& t)
{
    // For a unit quaternion the conjugate is the inverse. Rotation keeps lengths, so the t found
    // in the box's frame also holds in the world, in multiples of the direction passed in.
    Z_Quaternion inverse(box.m_Rotation);
    inverse.Conjugate();
    Z_Vector o = start - box.m_Centre, d = direction;
    inverse.Rotate(o);
    inverse.Rotate(d);
    const float s[3] = {o.x, o.y, o.z}, v[3] = {d.x, d.y, d.z};
    const float hi[3] = {box.m_HalfExtents.x, box.m_HalfExtents.y, box.m_HalfExtents.z};
    const float lo[3] = {-hi[0], -hi[1], -hi[2]};
    return PickRayHitsSlabs(s, v, lo, hi, t);
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The animation states for which LoopSoundStepAt plays the slower of its two loops when the unit
// isn't running.
bool IsHorseWalkState(int32_t s)
{
    return s == 28 || s == 29 || s == 53 || s == 54 || s == 64 || s == 70;
}

// The first bone with the flag, else the first of the names; -1 none.
int32_t FindRiderBone(const Model* m, uint32_t flag, const char* name1, const char* name2)
{
    // Flags win over names, so the names matter only for a model whose bones lack the flag. The
    // second name may be null.
    const uint32_t n = m->GetBoneCount();
    for (uint32_t i = 0; i < n; ++i)
        if (m->GetBoneFlags(i) & flag)
            return static_cast<int32_t>(i);
    int32_t b = m->FindBone(Z_String(name1));
    if (b < 0 && name2 != nullptr)
        b = m->FindBone(Z_String(name2));
    return b;
}

}  // namespace

// --- Opacity -------------------------------------------------------------------------------

float Unit::GetDockFade(uint32_t drawTime) const
{
    if (!m_DockFadeActive)
        return 1.0f;
    // Milliseconds since the start over one second: 250 ms gives 0.25 fading in and 0.75 fading
    // out. The result isn't clamped: above 1 it can't raise the minimum in ComputeAlpha, and below
    // 0 it makes Draw skip the unit.
    const float t = static_cast<float>(static_cast<int32_t>(drawTime - m_DockFadeStart)) / 1000.0f;
    return m_DockFadeOut ? 1.0f - t : t;
}

float Unit::GetSpawnFade(uint32_t drawTime)
{
    // A start of 0 means that no spawn fade is set.
    if (m_SpawnFadeStart == 0)
        return 1.0f;
    const int32_t t = static_cast<int32_t>(drawTime - m_SpawnFadeStart);
    // A start later than the draw time cancels the fade for good, which is why this method can't
    // be const.
    if (t < 0) {
        m_SpawnFadeStart = 0;
        return 1.0f;
    }
    return t < 1000 ? static_cast<float>(t) / 1000.0f : 1.0f;
}

int32_t Unit::IsFading(uint32_t drawTime) const
{
    if (m_FadeHold)
        return 1;
    // The difference is unsigned, so a start later than the draw time wraps to a huge value and
    // counts as not fading, as does a duration of 0. m_FadeHold above overrides the clock.
    return ((m_FadeDir == 1 || m_FadeDir == -1) && drawTime - m_FadeStart < m_FadeTime) ? 1 : 0;
}

int32_t Unit::IsTranslucent() const
{
    return (m_Alpha != 1.0f || UnitKindData::IsModelTranslucent(m_pKindData)) ? 1 : 0;
}

void Unit::ComputeAlpha(uint32_t drawTime)
{
    if (m_IsAmbient) {
        const uint32_t t = drawTime - m_FadeTime;
        // Opaque up to 2000 ms, then a straight ramp to 0 at 3000 ms: at 2500 ms alpha is 0.5. The
        // fog, camouflage and horse fades below don't apply to an ambient unit.
        m_Alpha = t <= 2000 ? 1.0f : (t >= 3000 ? 0.0f : 1.0f - static_cast<float>(t - 2000) / 1000.0f);
        return;
    }
    const int32_t local = PlayerManager::GetLocalPlayer();
    float fog = 1.0f;
    // The local player's own units skip the fog and keep 1. For others the graded value is read
    // only while the fog is enabled or locked; otherwise a visible unit also keeps 1.
    if (m_Owner != local) {
        if (!FogOfWar::IsUnitVisible(local, this))
            fog = 0.0f;
        else if (FogOfWar::IsEnabled() || FogOfWar::IsLocked())
            fog = FogOfWar::GetVisibility(m_Position.x, m_Position.y);
    }
    // Anything seen at less than 0.3 is hidden outright, which also keeps the ramp below from
    // going negative.
    if (fog < 0.3f) {
        m_Alpha = 0.0f;
        return;
    }
    float alpha = GetCorpseFade(drawTime);
    // The fog ramp runs from 0 at visibility 0.3 to 1 at 0.8, so 0.55 gives 0.5. Higher values
    // exceed 1 and have no effect on the minimum.
    const float dock = GetDockFade(drawTime), seen = (fog - 0.3f) * 2.0f, spawn = GetSpawnFade(drawTime);
    // The fades combine by minimum, not by product: the strongest one decides, and two fades at
    // once don't darken each other further.
    alpha = dock < alpha ? dock : alpha;
    alpha = seen < alpha ? seen : alpha;
    alpha = spawn < alpha ? spawn : alpha;
    // Camouflage is a ceiling, not a factor: a unit already fainter than the cap stays as faint as
    // it is.
    if (IsCamouflaged()) {
        const float cap = PlayerManager::AreAllies(m_Owner, local) ? 0.6f : 0.1f;
        alpha = cap < alpha ? cap : alpha;
    }
    if (IsHorseKind() || IsMountedType()) {
        // The level follows from the clock, so skipped frames don't slow the fade: 125 ms into 500
        // ms gives 0.25 fading in, 0.75 fading out. Without a direction or a duration the last
        // level stays, and the test also prevents a division by zero.
        if ((m_FadeDir == 1 || m_FadeDir == -1) && m_FadeTime > 0) {
            const float f = Clamp01(static_cast<float>(static_cast<int32_t>(drawTime - m_FadeStart)) /
                                    static_cast<float>(m_FadeTime));
            m_FadeLevel = m_FadeDir > 0 ? f : 1.0f - f;
        }
        alpha = m_FadeLevel < alpha ? m_FadeLevel : alpha;
    }
    m_Alpha = alpha;
}

Z_Color Unit::GetCorpseColour(uint32_t drawTime)
{
    const float grey = GetCorpseBrightness(drawTime);
    // Carries m_Alpha, so ComputeAlpha has to run first in the frame; UpdateFrame sees to that
    // before Draw.
    return Z_Color(grey, grey, grey, m_Alpha);
}

void Unit::StartFadeIn(uint32_t duration, uint32_t now)
{
    // Other units ignore the request, since ComputeAlpha reads m_FadeLevel only for horses and
    // mounted types.
    if (!IsHorseKind() && !IsMountedType() && !m_IsAmbient)
        return;
    m_FadeTime = duration;
    m_FadeStart = now;
    m_FadeDir = 1;
    // Level and alpha drop to 0 at once, so a draw that comes before the next ComputeAlpha doesn't
    // flash the unit at full strength.
    m_FadeLevel = 0.0f;
    m_Alpha = 0.0f;
}

void Unit::StartFadeOut(uint32_t duration, uint32_t now)
{
    if (!IsHorseKind() && !IsMountedType() && !m_IsAmbient)
        return;
    m_FadeTime = duration;
    m_FadeStart = now;
    // Unlike StartFadeIn, this leaves the level and alpha alone, so the unit doesn't vanish before
    // ComputeAlpha runs again.
    m_FadeDir = -1;
}

// --- Frame step and drawing --------------------------------------------------------------------

void Unit::UpdateFrame(uint32_t frameTime)
{
    // An unseen unit gets no pose, slide or turn this frame; alpha 0 is what makes Draw skip it.
    if (!FogOfWar::IsUnitVisible(PlayerManager::GetLocalPlayer(), this)) {
        m_Alpha = 0.0f;
        return;
    }
    ComputeAlpha(frameTime);
    if (m_Owner == PlayerManager::GetLocalPlayer())
        FadeHidingObjects(frameTime);
    // Has to come before the Slerp below, because the slope step inside it may change
    // m_PrevOrient, the orientation the Slerp starts from.
    AdvanceModelFrame(frameTime);
    const uint32_t length = gGameClock.GetTurnLength();
    // The share of the current turn that has passed: 50 ms into a 200 ms turn gives 0.25. A frame
    // later than the turn's end holds at 1, and a turn length of 0 shows the simulation's
    // orientation directly.
    float c = 1.0f;
    if (length > 0)
        c = Clamp01(static_cast<float>(static_cast<int32_t>(frameTime - gGameClock.GetGameTime())) /
                    static_cast<float>(length));
    m_DrawOrient.Slerp(m_PrevOrient, m_Orientation, c);
}

void Unit::AdvanceModelFrame(uint32_t frameTime)
{
    // A mounted rider is placed by its mount's AttachRider call; a step of its own would pull it
    // off the seat.
    if (m_Riding && m_pMount != nullptr)
        return;
    Z_Vector world(0, 0, 0), piece;
    GetSlideFrameStep(piece, frameTime);
    world += piece;
    // A dead unit still slides but is no longer nudged.
    if (!IsDead()) {
        GetNudgeFrameStep(piece, frameTime);
        world += piece;
    }
    // Only the drawing position moves here; m_Position belongs to the simulation and stays
    // untouched.
    m_PrevPos += world;
    if (m_pModel != nullptr) {
        m_pModel->Pose(frameTime, Z_Matrix(m_PrevPos, m_PrevOrient));
        if (frameTime != gGameClock.GetGameTime()) {
            // The root motion shown since the last pose moves the drawing
            // position, turned by the heading.
            Z_Vector offset;
            Z_Quaternion turn;
            m_pModel->GetDisplayMotion(offset, turn);
            m_PrevOrient.Rotate(offset);
            m_PrevPos += offset;
        }
    }
    // The slope step comes after all movement, because it sets the height from the ground under
    // the final x and y.
    if (IsHorseKind() && gLevel.GetTerrain() != nullptr)
        AlignToSlope(m_PrevPos, m_PrevOrient);
    // Last, so that the rider is seated on the horse's final position and lean for this frame.
    if (m_pRider != nullptr && m_Riding)
        AttachRider(this, m_pRider, 1);
}

void Unit::Draw(uint32_t frameTime)
{
    if (m_Alpha <= 0.0f || m_pModel == nullptr)
        return;
    // The tilt goes into a copy, so m_DrawOrient stays untilted for GetPartBox and GetDrawHeading.
    Z_Quaternion orient = m_DrawOrient;
    Z_Vector axis;
    float degrees = 0.0f;
    m_Tilt.Get(axis, degrees, frameTime);
    if (degrees != 0.0f && axis.LengthSquared() > 0.0f)
        orient.Multiply(Z_Quaternion(axis, degrees / kPresentationDegrees));
    const Z_Matrix transform(m_PrevPos, orient);
    // Comes before the unit's own draw for two reasons: the unit's fresh depth would otherwise
    // count as something nearer covering its far side, and the highlight and alpha set for the
    // silhouette are replaced below.
    if (GetSilhouetteOccluder() != nullptr)
        DrawSilhouette(transform, frameTime);

    // Materials are shared by the units of a model: each draw sets its own
    // textures (a horse's coat is its model's texture set).
    const uint32_t base = m_BaseTexture != 0 ? m_BaseTexture : m_pModel->GetSkinTexture();
    if (Z_Material* material = m_pModel->GetMaterial(); material != nullptr && base != 0) {
        // The second texture is used only by units in team colour and by the two horse kinds, and
        // only when it is loaded; the rest draw with the base texture alone.
        const bool baseOnly = !WearsTeamColour() && m_Kind != KIND_WARHORSE && m_Kind != KIND_WILD_HORSE;
        if (baseOnly || m_TeamTexture == 0) {
            material->SetStageTextureHandle(0, 1);
            material->SetTexture(base);
        } else {
            material->SetTwoTextures(base, m_TeamTexture);
        }
    }
    m_pModel->SetHighlight(0, GetCorpseColour(frameTime));
    m_pModel->SetAlpha(0, m_Alpha);
    const bool blend = IsTranslucent() && RastSetAlphaBlend != nullptr;
    const uint32_t oldBlend = blend ? RastSetAlphaBlend(1, 5, 6) : 0;
    // Posed again because AdvanceModelFrame used m_PrevOrient, while this transform has the
    // interpolated heading and the tilt.
    m_pModel->Pose(frameTime, transform);
    m_pModel->Render(transform);
    if (blend)
        RastSetAlphaBlend(oldBlend, 5, 6);
}

void Unit::SetSeeBehind(int32_t on) { sUnitSeeBehind = on != 0 ? 1 : 0; }
int32_t Unit::IsSeeBehindOn() { return sUnitSeeBehind; }

Building* Unit::GetSilhouetteOccluder() const
{
    if (!sUnitSeeBehind)
        return nullptr;
    // A camouflaged unit shows no silhouette to players it is not allied with.
    if (IsCamouflaged() && !PlayerManager::AreAllies(m_Owner, PlayerManager::GetLocalPlayer()))
        return nullptr;
    Z_Vector eye;
    Feedback().CameraEye(eye);
    // Aims at half the box height above the drawing position, so a low obstacle in front of the
    // feet alone doesn't count as covering the unit.
    const Z_Vector middle(m_PrevPos.x, m_PrevPos.y, m_PrevPos.z + m_BoxHalfExtents.z);
    return BuildingManager::FindOccluder(eye, middle, 1);
}

void Unit::DrawSilhouette(const Z_Matrix& transform, uint32_t frameTime)
{
    // Only where something nearer covers the unit: the depth test passes
    // behind what is drawn, and nothing is written to the depth buffer.
    if (RastSetZFunc == nullptr || RastSetZWrite == nullptr || RastSetAlphaBlend == nullptr)
        return;
    const Player* owner = PlayerManager::GetPlayer(m_Owner);
    // An owner without a player entry asks for colour -1 instead of reading through null.
    const Z_Color& team = gTeamColors.GetColor(owner != nullptr ? owner->GetColour() : -1);
    // The silhouette fades with the unit: at alpha 0.5 it is drawn at 0.15.
    const float alpha = 0.3f * m_Alpha;
    const uint32_t oldFunc = RastSetZFunc(5);  // greater
    const uint32_t oldWrite = RastSetZWrite(0);
    const uint32_t oldBlend = RastSetAlphaBlend(1, 5, 6);
    m_pModel->SetHighlight(0, Z_Color(team.r, team.g, team.b, alpha));
    m_pModel->SetAlpha(0, alpha);
    m_pModel->Pose(frameTime, transform);
    m_pModel->Render(transform);
    // The render states are shared by everything drawn later, so each gets its old value back.
    RastSetAlphaBlend(oldBlend, 5, 6);
    RastSetZWrite(oldWrite);
    RastSetZFunc(oldFunc);
}

void Unit::FadeHidingObjects(uint32_t frameTime)
{
    // Tree fade is a script switch; while it is off no object would fade.
    if (!StaticObjectManager::IsTreeFadeOn())
        return;
    const Z_List<GameObject*>* inView = gObjectGridTree.GetInViewList(OBJECT_CLASS_STATIC_OBJECT);
    if (inView == nullptr || inView->IsEmpty())
        return;
    Z_Vector eye;
    Feedback().CameraEye(eye);
    const Z_Vector seen(m_SightPosition.x, m_SightPosition.y, m_SightPosition.z - GetGroundOffset());
    // Left unnormalised on purpose of the test below: t = 0 is the eye and t = 1 the unit, so an
    // object with t above 1 stands behind the unit and hides nothing.
    const Z_Vector along = seen - eye;
    const float length2 = along.LengthSquared();
    // Written as a negation so that a NaN length is rejected along with zero.
    if (!(length2 > 0.0f))
        return;
    for (Z_List<GameObject*>::Node* n = inView->GetHead(); n != nullptr; n = n->Next()) {
        StaticObject* object = static_cast<StaticObject*>(n->Data());
        if (!object->HasRemainsFlag() || object->m_pVisual == nullptr)
            continue;
        // Only an obstacle box that the segment from the eye to the unit
        // crosses hides it.
        const Z_OrientedBox& box = object->GetObstacleBox();
        float t = 0.0f;
        // A box with no width is treated as absent. An eye inside the box gives t = 0 and counts
        // as hidden.
        if (!(box.m_HalfExtents.x > 0.0f) || !PickRayHitsBox(box, eye, along, t) || t > 1.0f)
            continue;
        object->UpdateTreeFade(frameTime, VisualObjectManager::WasDrawn(object->m_pVisual));
    }
}

// --- Textures --------------------------------------------------------------------------------------

void Unit::SetTextureSet(int32_t set)
{
    // Stored even without a model, so the choice isn't lost. With one, the model switches first
    // and the team textures are loaded after it.
    m_TextureSet = set;
    if (m_pModel == nullptr)
        return;
    m_pModel->SetTextureSet(set);
    LoadTeamTextures();
}

// --- Effects -------------------------------------------------------------------------------------------

void Unit::SetAttachedEffect(int32_t effect, const Z_Vector& point, int32_t)
{
    // The effect steps ask for the same effect again and again; moving the running one keeps it
    // from restarting each time.
    if (m_pAttachedEffect != nullptr && m_pAttachedEffect->m_Kind == effect) {
        m_pAttachedEffect->SetPosition(point);
        return;
    }
    ReleaseAttachedEffect();
    // The effect is given the address of this unit's slot, the link that ReleaseAttachedEffect
    // cuts again. If none is spawned, nothing is positioned.
    if (Effect* e = EffectManager::SpawnEffect(effect, &m_pAttachedEffect))
        e->SetPosition(point);
}

void Unit::ReleaseAttachedEffect()
{
    if (m_pAttachedEffect == nullptr)
        return;
    Effect* e = m_pAttachedEffect;
    // Both links are cut before Kill, so ending the effect can't reach back into this unit's slot.
    // The effect's link is cleared only if it still names this slot.
    m_pAttachedEffect = nullptr;
    if (e->m_ppOwnerSlot == &m_pAttachedEffect)
        e->m_ppOwnerSlot = nullptr;
    e->Kill();
}

Z_Vector Unit::GetHarnessPoint() const
{
    const int32_t bone = m_pModel != nullptr ? m_pModel->FindBone(Z_String("Bone Head")) : -1;
    if (bone < 0)
        return m_Position;
    Z_Vector at;
    m_pModel->GetBonePosition(static_cast<uint32_t>(bone), at);
    // The bone position is in the model's frame. It is placed with the simulation's position and
    // orientation, not the drawing ones, because the effect step runs in the game turn. Without
    // the bone, the unit's own position serves.
    at.Transform(Z_Matrix(m_Position, m_Orientation));
    return at;
}

void Unit::EffectStep(uint32_t now)
{
    EffectStepAt(now, PresentationWater(m_Position.x, m_Position.y));
}

void Unit::PresentationSteps(uint32_t now)
{
    // Neither step moves the unit: the water under it is the same for both.
    const float depth = PresentationWater(m_Position.x, m_Position.y);
    EffectStepAt(now, depth);
    LoopSoundStepAt(depth);
}

void Unit::EffectStepAt(uint32_t, float depth)
{
    bool wake = !UnitKindData::HasNoWake(m_pKindData);
    // A mounted unit needs two permissions: its own kind must make a wake, and so must the
    // creature it rides.
    if (IsMountedType())
        wake = wake && UnitKindData::CreatureMakesWake(
                           UnitKindData::GetCreatureRow(HorseSpawner::AmbientIndexOfType(GetMountKind())));
    else if (m_IsAmbient)
        wake = false;
    // A unit shows one effect at a time, and the first match returns: water, then the led horse or
    // the running horse, then m_DotActive.
    if (depth > 0.0f && wake) {
        // Ground plus depth is the water surface: ground at 10 and depth 1.5 put the wake at 11.5.
        const Z_Vector at(m_Position.x, m_Position.y, PresentationGround(m_Position.x, m_Position.y) + depth);
        SetAttachedEffect(IsRunning() ? 516 : 513, at, 0);
        return;
    }
    // A led horse whose clan has no effect goes on to the m_DotActive test; being in the other
    // branch, it gets no running effect.
    if (m_Kind == KIND_WILD_HORSE && m_Led && m_pClaimingRider != nullptr) {
        const int32_t effect = (m_HorseClan == 0 || m_HorseClan == 3) ? 197
                               : m_HorseClan == 2                     ? 198
                               : m_HorseClan == 5                     ? 199
                                                                      : -1;
        if (effect >= 0) {
            SetAttachedEffect(effect, GetHarnessPoint(), 1);
            return;
        }
    } else if ((m_Kind == KIND_WARHORSE || m_Kind == KIND_WILD_HORSE) && IsRunning()) {
        const Terrain* t = gLevel.GetTerrain();
        const int32_t type = t != nullptr ? t->GetTerrainTypeAt(m_Position.x, m_Position.y) : 0;
        const int32_t effect = (type == 0 || type == 3 || type == 4 || type == 6) ? 149
                               : type == 1                                        ? 150
                               : type == 2                                        ? 151
                               : type == 5                                        ? 152
                                                                                  : -1;
        if (effect >= 0) {
            SetAttachedEffect(effect, m_Position, 1);
            return;
        }
    }
    if (m_DotActive) {
        SetAttachedEffect(475, m_Position, 1);
        return;
    }
    const BattleGearItem* gear = GetBattleGear();
    m_BattleGearActive = (gear != nullptr && gear->m_Active) ? 1 : 0;
    ApplyWithering();
    // Reached only when no case above chose an effect, so the one left from an earlier step ends
    // here.
    ReleaseAttachedEffect();
}

// --- Loop sounds ------------------------------------------------------------------------------------------

void Unit::PlayLoopSound(int32_t sound, float fade)
{
    const float at[3] = {m_Position.x, m_Position.y, m_Position.z};
    // A sound already running is only moved. If the last start gave handle 0, the test fails and
    // the sound is tried again on the next step.
    if (sound == m_LoopSoundId && m_LoopSound != 0) {
        Feedback().MoveSound(m_LoopSound, at);
        return;
    }
    // Must precede the two assignments below, since it resets both the handle and the id.
    StopLoopSound(fade);
    m_LoopSound = Feedback().PlaySoundEventAt(sound, at, fade, 1, -1.0f, 20.0f, 40.0f);
    m_LoopSoundId = sound;
}

void Unit::StopLoopSound(float fade)
{
    if (m_LoopSound != 0)
        Feedback().StopSound(m_LoopSound, fade);
    // Id -1 with handle 0 means no sound; the two are reset together so that PlayLoopSound doesn't
    // take a stopped sound for a running one.
    m_LoopSoundId = -1;
    m_LoopSound = 0;
}

void Unit::LoopSoundStep()
{
    LoopSoundStepAt(PresentationWater(m_Position.x, m_Position.y));
}

void Unit::LoopSoundStepAt(float depth)
{
    // A sound that ended on its own (stolen, dropped out of earshot or sound
    // switched off) leaves a handle that no longer names a voice.
    if (m_LoopSound != 0 && !Feedback().IsSoundPlaying(m_LoopSound)) {
        m_LoopSoundId = -1;
        m_LoopSound = 0;
    }
    // A seated rider is silent: the mount's own step makes the sound, and any loop from walking on
    // foot fades out.
    if (m_Riding && m_pMount != nullptr) {
        StopLoopSound(1.0f);
        return;
    }
    const bool water = depth > 0.0f;
    const int32_t state = GetAnimation();
    if (m_Kind == KIND_WARHORSE || m_Kind == KIND_WILD_HORSE) {
        // A horse that isn't running itself still gets the slower loop while its seated rider
        // counts as running.
        const bool riderRuns = m_pRider != nullptr && m_Riding && m_pRider->IsRunning();
        if (IsRunning())
            PlayLoopSound(water ? 315 : 314, 1.0f);
        else if (riderRuns || IsHorseWalkState(state))
            PlayLoopSound(water ? 317 : 316, 1.0f);
        else
            StopLoopSound(1.0f);
        return;
    }
    // Other units sound only in water: on dry land wake is false, so the last branch stops the
    // loop.
    bool wake = water && !UnitKindData::HasNoWake(m_pKindData) && !m_IsAmbient;
    if (IsMountedType())
        wake = wake && UnitKindData::CreatureMakesWake(
                           UnitKindData::GetCreatureRow(HorseSpawner::AmbientIndexOfType(GetMountKind())));
    if (wake && IsRunning())
        PlayLoopSound(620, 1.0f);
    else if (wake && IsHorseWalkState(state))
        PlayLoopSound(621, 1.0f);
    else
        StopLoopSound(1.0f);
}

// --- Slopes, riders and speed -------------------------------------------------------------------------------

void Unit::AlignToSlope(Z_Vector& position, Z_Quaternion& orientation) const
{
    Z_Vector forward(0, 1, 0), up(0, 0, 1);
    orientation.Rotate(forward);
    orientation.Rotate(up);
    // Only the heading counts. A horse pointing straight up or down has none, and is left as it
    // is, height included.
    forward.z = 0.0f;
    if (forward.LengthSquared() <= 0.0f)
        return;
    forward.Normalize();
    // Rounds down to the even grid corner: x = 7.6 becomes 7, then 6.
    const float x0 = static_cast<float>(static_cast<int32_t>(position.x) & ~1);
    const float y0 = static_cast<float>(static_cast<int32_t>(position.y) & ~1);
    // Picks the cell corner behind the horse on each axis: with x0 = 6, heading towards +x starts
    // at 6 and heading towards -x at 8. The slope is then measured one unit ahead from there.
    const float cx = forward.x > 0.0f ? x0 : x0 + 2.0f, cy = forward.y > 0.0f ? y0 : y0 + 2.0f;
    const Z_Vector a(cx, cy, PresentationGround(cx, cy));
    const Z_Vector b(cx + forward.x, cy + forward.y, PresentationGround(cx + forward.x, cy + forward.y));
    Z_Vector slope(b.x - a.x, b.y - a.y, b.z - a.z);
    slope.Normalize();
    Z_Vector side;
    side.Cross(slope, up);
    // Flattening the side axis keeps the horse level from left to right, so it pitches with the
    // slope but doesn't roll.
    side.z = 0.0f;
    if (side.LengthSquared() <= 0.0f)
        return;
    side.Normalize();
    Z_Vector newUp;
    newUp.Cross(side, slope);
    newUp.Normalize();
    float dot = newUp.Dot(up);
    // Rounding can push the dot product just past 1, where the arc cosine is undefined.
    dot = dot < -1.0f ? -1.0f : (dot > 1.0f ? 1.0f : dot);
    const float angle = Z_AcosF(dot);
    // Limits the lean to about 0.2 radians a call: for an angle of 0.8 the up axis moves a quarter
    // of the way. The result goes back into the caller's orientation, so the next calls continue
    // from there and sharp edges don't make the horse snap.
    if (angle > 0.2f) {
        newUp = Z_Vector(up.x + (newUp.x - up.x) * 0.2f / angle, up.y + (newUp.y - up.y) * 0.2f / angle,
                         up.z + (newUp.z - up.z) * 0.2f / angle);
        newUp.Normalize();
    }
    Z_Vector newForward;
    // Rebuilt from the limited up axis, so that the three axes stay at right angles for the
    // matrix.
    newForward.Cross(newUp, side);
    newForward.Normalize();
    Z_Matrix m;
    m.SetAxes(side, newForward, newUp);
    m.GetQuaternion(orientation);
    position.z = PresentationGround(position.x, position.y) + GetGroundOffset();
}

void Unit::AttachRider(Unit* carrier, Unit* rider, int32_t draw)
{
    // The draw flag selects one set of state throughout: drawing state in and out, or simulation
    // state in and out. Mixing them would let the frame feed the simulation.
    const Z_Matrix carried = draw ? Z_Matrix(carrier->m_PrevPos, carrier->m_PrevOrient)
                                  : Z_Matrix(carrier->m_Position, carrier->m_Orientation);
    Z_Matrix seat;  // the rider's pelvis relative to its attachment bone
    if (const Model* m = rider->m_pModel) {
        const int32_t attach = FindRiderBone(m, 8, "Bone_Attached_Horse", nullptr);
        const int32_t pelvis = FindRiderBone(m, 16, "Bone Pelvis", "Bip01 Pelvis");
        if (attach >= 0 && pelvis >= 0) {
            Z_Matrix attachment;
            m->GetBoneMatrix(static_cast<uint32_t>(attach), attachment);
            m->GetBoneMatrix(static_cast<uint32_t>(pelvis), seat);
            // Pelvis times inverse attachment gives the offset between the bones: unrotated, a
            // pelvis at height 1.0 and an attachment at 0.4 seat the rider 0.6 above the carrier's
            // origin. If the matrix can't be inverted, the rider sits at that origin.
            if (attachment.Invert())
                seat.Multiply(attachment);
            else
                seat.SetIdentity();
        }
    }
    seat.Multiply(carried);
    const Z_Vector at = seat.GetTranslation();
    // The rider takes the carrier's orientation; the bones affect only the position.
    const Z_Quaternion orientation = draw ? carrier->m_PrevOrient : carrier->m_Orientation;
    if (draw) {
        rider->m_PrevPos = at;
        rider->m_PrevOrient = orientation;
        rider->m_DrawOrient = carrier->m_DrawOrient;
    } else {
        rider->m_Position = at;
        rider->m_Orientation = orientation;
    }
}

void Unit::UpdateAnimSpeed()
{
    Z_Vector v;
    GetRootVelocity(GetAnimation(), GetAnimationEntry(), v);
    // m_Velocity is a snapshot of the current animation's root velocity and keeps that value until
    // the next call.
    m_Velocity = v;
}

// --- Heading and pick tests -----------------------------------------------------------------------------------

float Unit::GetDrawHeading() const
{
    Z_Vector f(0, 1, 0);
    m_DrawOrient.Rotate(f);
    f.z = 0.0f;
    if (f.LengthSquared() <= 0.0f)
        return 0.0f;
    f.Normalize();
    const float a = Z_AcosF(f.y < -1.0f ? -1.0f : (f.y > 1.0f ? 1.0f : f.y));
    // The arc cosine gives only 0 to pi from the +y axis, so the sign of x picks the side: facing
    // +x gives about -1.57, facing -x about +1.57.
    return f.x >= 0.0f ? -a : a;
}

int32_t Unit::GetPartBox(uint32_t part, Z_OrientedBox& out) const
{
    if (m_pModel == nullptr || m_pModel->GetAttachmentPoint(kUnitHitBoxGroup, part) == nullptr)
        return 0;
    AttachmentPoint placed;
    m_pModel->PlaceAtAttachmentPoint(kUnitHitBoxGroup, part, placed);
    out = placed.box;
    // Uses the drawing position and orientation, so picks match what is on the screen and not the
    // simulation's state.
    out.Transform(Z_Matrix(m_PrevPos, m_DrawOrient));
    out.m_Centre.z -= GetGroundOffset();
    return 1;
}

uint32_t Unit::GetPartCount() const
{
    return m_pModel != nullptr ? m_pModel->GetAttachmentPointCount(kUnitHitBoxGroup) : 0;
}

int32_t Unit::HitByRay(const Z_Vector& start, const Z_Vector& direction, float* distance) const
{
    const uint32_t parts = GetPartCount();
    // A model without hit boxes, or no model at all, falls back to the plain drawing box.
    if (parts == 0)
        return HitDrawingBoxByRay(start, direction, distance);
    int32_t found = 0;
    float nearest = 0.0f;
    for (uint32_t i = 0; i < parts; ++i) {
        Z_OrientedBox box;
        float t = 0.0f;
        if (!GetPartBox(i, box) || IsBoxUnderground(box) || !PickRayHitsBox(box, start, direction, t))
            continue;
        // All parts are tested, because their order says nothing about which is nearest to the
        // start.
        if (!found || t < nearest)
            nearest = t;
        found = 1;
    }
    // The caller's value is written only on a hit and the pointer may be null. The distance is in
    // lengths of the direction, so it is a world distance only for a unit vector.
    if (found && distance != nullptr)
        *distance = nearest;
    return found;
}

int32_t Unit::HitDrawingBoxByRay(const Z_Vector& start, const Z_Vector& direction, float* distance) const
{
    // The drawing box from the ground up: skipped when its top lies below
    // the ground under its centre.
    const Z_Vector& c = m_PrevPos;
    const float top = c.z + 2.0f * m_BoxHalfExtents.z;
    if (top < PresentationGround(c.x, c.y))
        return 0;
    // This box ignores the unit's heading, and its base is at the drawing position rather than its
    // centre.
    const float lo[3] = {c.x - m_BoxHalfExtents.x, c.y - m_BoxHalfExtents.y, c.z};
    const float hi[3] = {c.x + m_BoxHalfExtents.x, c.y + m_BoxHalfExtents.y, top};
    const float s[3] = {start.x, start.y, start.z}, d[3] = {direction.x, direction.y, direction.z};
    float t = 0.0f;
    if (!PickRayHitsSlabs(s, d, lo, hi, t))
        return 0;
    if (distance != nullptr)
        *distance = t;
    return 1;
}

int32_t Unit::InScreenRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const
{
    // The corners may come in any order, as from a rectangle dragged up or to the left.
    const int32_t lx = x0 < x1 ? x0 : x1, hx = x0 < x1 ? x1 : x0;
    const int32_t ly = y0 < y1 ? y0 : y1, hy = y0 < y1 ? y1 : y0;
    const uint32_t parts = GetPartCount();
    // Without hit boxes only the projected drawing position is tested, not an outline.
    if (parts == 0) {
        int32_t x = 0, y = 0;
        RasterizerProjectToScreen(m_PrevPos, &x, &y);
        return (x >= lx && x <= hx && y >= ly && y <= hy) ? 1 : 0;
    }
    for (uint32_t i = 0; i < parts; ++i) {
        Z_OrientedBox box;
        if (!GetPartBox(i, box) || IsBoxUnderground(box))
            continue;
        uint32_t inside = 0;
        // The sphere around the box has the half extents' length as radius: (3, 4, 0) gives 5.
        // Boxes outside the view are dropped before their corners are projected.
        if (!FrustumTestSphere(box.m_Centre, box.m_HalfExtents.Length(), &inside))
            continue;
        // The box's outline on the screen against the rectangle.
        Z_Vector corners[8];
        Z_BoxCorners(box.m_HalfExtents, box.GetMatrix(), corners);
        int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
        for (int c = 0; c < 8; ++c) {
            int32_t x = 0, y = 0;
            RasterizerProjectToScreen(corners[c], &x, &y);
            // The first corner seeds all four limits, so their initial zeros never count.
            minX = (c == 0 || x < minX) ? x : minX;
            maxX = (c == 0 || x > maxX) ? x : maxX;
            minY = (c == 0 || y < minY) ? y : minY;
            maxY = (c == 0 || y > maxY) ? y : maxY;
        }
        // Overlap is enough and touching edges count: an outline from x 10 to 30 meets a rectangle
        // from 25 to 60, as 30 >= 25 and 10 <= 60. One such part selects the unit.
        if (maxX >= lx && minX <= hx && maxY >= ly && minY <= hy)
            return 1;
    }
    return 0;
}
