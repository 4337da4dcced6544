/*
 * Moves the view during cinematics by blending the camera's eye and target toward goals over time.
 * The operations mostly just store a goal and a remaining time in milliseconds. Update reads the
 * current view, lets the steps change it by the time elapsed, smooths it when a unit is tracked
 * and writes it back. Lock and face steer the target, move and follow steer the eye, and restore
 * steers both, so starting one clears its rival. The velocities measured by Update feed the
 * fade-out of a released lock or follow. The renderer, clock and world are reached through
 * replaceable hooks.
 */
#include "ScriptHost/CinematicCamera.h"

#include "Game/GameClock.h"
#include "Game/GameFeedback.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/Unit.h"
#include "World/GameObject.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "Z_Rasterizer/Z_RUT.h"
#include "Z_Rasterizer/Z_RastTable.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "z_standard/Z_Color.h"
#include "z_standard/Z_Matrix.h"

// Construction stores hook pointers and clears the filters without calling any hook, so it does
// not depend on the clock, level or renderer being ready.
CinematicCamera gCinematicCamera;

namespace {

// Unit orders of kind 2 move the unit: it is tracked where it is drawn.
constexpr int32_t kMoveOrder = 2;

void ViewOfRenderer(Z_Vector& eye, Z_Vector& target, Z_Vector& up)
{
    eye = gRastView.eye;
    target = gRastView.target;
    up = gRastView.up;
}

void SetRendererView(const Z_Vector& eye, const Z_Vector& target, const Z_Vector& up)
{
    // Without a renderer (the harness, tools) only the view vectors are kept.
    if (RastSetViewLookAt == nullptr) {
        gRastView.eye = eye;
        gRastView.target = target;
        gRastView.up = up;
        return;
    }
    Z_Matrix m;
    RasterizerSetView(m, &eye, &target, &up);
}

uint32_t DrawingTime()
{
    return gGameClock.GetLastReported();
}

void ScreenOfRenderer(uint32_t& width, uint32_t& height)
{
    // The size stays 0 by 0 without a renderer, and DrawBars then draws nothing.
    width = height = 0;
    if (RastGetScreenSize != nullptr)
        RastGetScreenSize(&width, &height);
}

void ViewOfGameCamera(Z_Vector& eye, Z_Vector& target)
{
    Feedback().CameraEye(eye);
    Feedback().CameraTarget(target);
}

float TerrainHeight(float x, float y)
{
    const Terrain* t = gLevel.GetTerrain();
    return t != nullptr ? t->GetHeight(x, y) : 0.0f;
}

// The low 16 bits of the object word must be 0 for a unit; TrackedOf relies on this before casting
// to Unit.
int32_t IsUnitWord(const GameObject* o)
{
    return o != nullptr && (o->m_ObjectWord & 0xFFFFu) == 0 ? 1 : 0;
}

// A unit on a move order, or any unit when anyOrder is set, gives its m_PrevPos; other objects
// give their position. The object must not be null, which the callers check first.
void TrackedOf(GameObject* object, int32_t anyOrder, Z_Vector& out)
{
    if (IsUnitWord(object)) {
        Unit* u = static_cast<Unit*>(object);
        if (anyOrder || u->GetCurrentOrderKind() == kMoveOrder) {
            out = u->m_PrevPos;
            return;
        }
    }
    object->GetPosition(out);
}

void VelocityOf(GameObject* object, Z_Vector& out)
{
    out = object->m_Velocity;
    // The stored velocity is turned by the object's orientation before use; the steps then scale
    // it by seconds.
    object->m_Orientation.Rotate(out);
}

int32_t LiveUnit(GameObject* object)
{
    return IsUnitWord(object);
}

int32_t Freed(GameObject* object)
{
    return object != nullptr && object->IsFree() ? 1 : 0;
}

float Clamp01(float f)
{
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

}  // namespace

// A replacement set must fill each of these, because the camera calls its hooks without testing
// for null.
CinematicCamera::Hooks CinematicCamera::DefaultHooks()
{
    Hooks h;
    h.getView = ViewOfRenderer;
    h.setView = SetRendererView;
    h.now = DrawingTime;
    h.screenSize = ScreenOfRenderer;
    h.gameCameraView = ViewOfGameCamera;
    h.groundHeight = TerrainHeight;
    h.trackedPosition = TrackedOf;
    h.velocity = VelocityOf;
    h.isLiveUnit = LiveUnit;
    h.isFreed = Freed;
    return h;
}

CinematicCamera::CinematicCamera() : m_Hooks(DefaultHooks())
{
    ResetFilters();
}

uint32_t CinematicCamera::BlendMs(float seconds, bool atLeastOne)
{
    // Fractions of a millisecond are cut off: 1.5 s gives 1500, while 0.0005 s, zero and negative
    // values give 0. With atLeastOne these become 1, since a time of 0 would mean that no face is
    // active. An instant face thus stores 1 and, at a step of 16 ms, jumps straight to its point.
    const uint32_t ms = seconds > 0.0f ? static_cast<uint32_t>(seconds * 1000.0f) : 0u;
    return atLeastOne && ms == 0 ? 1u : ms;
}

void CinematicCamera::ResetFilters()
{
    // The old samples belong to an earlier goal and would drag the new average toward it.
    for (int32_t i = 0; i < 3; ++i) {
        m_TargetFilter[i].Clear();
        m_TargetFilter[i].m_Window = 5;
        m_EyeFilter[i].Clear();
        m_EyeFilter[i].m_Window = 5;
    }
}

void CinematicCamera::ClearLockState()
{
    m_LockOnObject = m_LockOnPosition = m_Unlocking = 0;
    // Lock and follow share the ground flag and offset, so clearing either one turns ground mode
    // off for both.
    m_GroundMode = 0;
    m_GroundOffset = 0.0f;
    m_LockTime = 0;
    m_LockObject = nullptr;
    m_LockPosition = Z_Vector(0.0f, 0.0f, 0.0f);
    ResetFilters();
}

void CinematicCamera::ClearFace()
{
    // A time of 0 is what marks the face as inactive; StepFace tests nothing else.
    m_FaceTime = 0;
    m_FacePoint = Z_Vector(0.0f, 0.0f, 0.0f);
    ResetFilters();
}

void CinematicCamera::ClearMove()
{
    m_MoveTime = 0;
    m_MoveDestination = Z_Vector(0.0f, 0.0f, 0.0f);
    ResetFilters();
}

void CinematicCamera::ClearFollow()
{
    m_Unfollowing = 0;
    m_FollowTime = 0;
    m_FollowObject = nullptr;
    m_FollowOffset = Z_Vector(0.0f, 0.0f, 0.0f);
    m_GroundMode = 0;
    m_GroundOffset = 0.0f;
    ResetFilters();
}

void CinematicCamera::Tracked(GameObject* object, Z_Vector& out) const
{
    // Passes 0 for anyOrder, so only a unit on a move order is tracked at its m_PrevPos.
    m_Hooks.trackedPosition(object, 0, out);
}

int32_t CinematicCamera::LetterboxPicture() const
{
    uint32_t w = 0, h = 0;
    m_Hooks.screenSize(w, h);
    // The height of a picture 16/9 as wide as it is high: a width of 1280 gives 720.
    return static_cast<int32_t>(static_cast<float>(w) / 1.7777778f);
}

// --- Operations ------------------------------------------------------------------------------

void CinematicCamera::Activate()
{
    m_Active = 1;
    // Without this the first Update would count the whole time since the camera was last used as
    // one step.
    m_LastUpdate = m_Hooks.now();
    uint32_t w = 0, h = 0;
    m_Hooks.screenSize(w, h);
    // A picture as high as the screen means no bars.
    m_LetterboxFrom = m_LetterboxTo = m_LetterboxCurrent = static_cast<int32_t>(h);
}

void CinematicCamera::Deactivate()
{
    // Locks, moves and follows keep their state; Update just stops advancing them.
    m_Active = m_ViewChanged = m_LetterboxChanging = 0;
}

void CinematicCamera::Lock(GameObject* object, float seconds)
{
    // Face and lock both steer the target, so the face ends even when this call only releases a
    // lock.
    ClearFace();
    if (object != nullptr) {
        ClearLockState();
        m_LockOnObject = 1;
        m_LockTime = BlendMs(seconds, true);
        m_LockObject = object;
        return;
    }
    // A lock on a position has no object and is therefore dropped at once, whatever the seconds.
    if (seconds == 0.0f || m_LockObject == nullptr) {
        ClearLockState();
        return;
    }
    m_LockOnObject = m_LockOnPosition = 0;
    // The object is kept during the release, so StepLock still notices if it is freed. The target
    // then glides on at its last velocity and slows down over the given time.
    m_Unlocking = 1;
    m_LockTime = BlendMs(seconds, false);
}

void CinematicCamera::LockGround(GameObject* object, float seconds, float height)
{
    // Must come first: Lock clears the ground mode that is set below.
    Lock(object, seconds);
    m_GroundMode = 1;
    m_GroundOffset = height;
}

void CinematicCamera::LockPosition(float x, float y, float z, float seconds)
{
    ClearFace();
    // This also empties m_LockObject, which is how StepLock knows to use the fixed position.
    ClearLockState();
    m_LockOnPosition = 1;
    m_LockTime = BlendMs(seconds, true);
    m_LockPosition = Z_Vector(x, y, z);
}

void CinematicCamera::Face(GameObject* object, float seconds)
{
    if (object == nullptr) {
        ClearFace();
        return;
    }
    // The position is read once; the camera does not go on tracking an object it faces.
    Z_Vector p;
    Tracked(object, p);
    FacePosition(p.x, p.y, p.z, seconds);
}

void CinematicCamera::FacePosition(float x, float y, float z, float seconds)
{
    ClearLockState();
    m_FaceTime = BlendMs(seconds, true);
    m_FacePoint = Z_Vector(x, y, z);
}

void CinematicCamera::MoveTo(float x, float y, float z, float seconds)
{
    // Follow steers the eye as well and would pull it away from the destination.
    ClearFollow();
    if (seconds != 0.0f) {
        m_MoveTime = BlendMs(seconds, false);
        m_MoveDestination = Z_Vector(x, y, z);
        return;
    }
    Z_Vector eye, target, up;
    m_Hooks.getView(eye, target, up);
    m_Hooks.setView(Z_Vector(x, y, z), target, up);
    // The next Update reads this view as its starting point and would see no difference, so the
    // flag tells it to report a change.
    m_ViewSetDirectly = 1;
}

void CinematicCamera::MoveRel(float dx, float dy, float dz, float seconds)
{
    Z_Vector eye, target, up;
    m_Hooks.getView(eye, target, up);
    MoveTo(eye.x + dx, eye.y + dy, eye.z + dz, seconds);
}

void CinematicCamera::Follow(GameObject* object, float seconds)
{
    if (object == nullptr) {
        FollowRel(nullptr, 0.0f, 0.0f, 0.0f, seconds);
        return;
    }
    Z_Vector eye, target, up, at;
    // Measures how far the eye is from the object now, so following keeps that distance.
    m_Hooks.getView(eye, target, up);
    // A unit's starting point is where it is drawn, whatever its order.
    m_Hooks.trackedPosition(object, 1, at);
    FollowRel(object, eye.x - at.x, eye.y - at.y, eye.z - at.z, seconds);
}

void CinematicCamera::FollowRel(GameObject* object, float dx, float dy, float dz, float seconds)
{
    // The move ends even when the call only releases a follow.
    ClearMove();
    if (object != nullptr) {
        ClearFollow();
        m_FollowTime = BlendMs(seconds, true);
        m_FollowObject = object;
        m_FollowOffset = Z_Vector(dx, dy, dz);
        return;
    }
    // Without an object to let go of, or with no time to do it in, the follow state is simply
    // cleared.
    if (seconds == 0.0f || m_FollowObject == nullptr) {
        ClearFollow();
        return;
    }
    // The object stays set, as StepFollow returns early without one and the eye would stop dead
    // instead of slowing down.
    m_Unfollowing = 1;
    m_FollowTime = BlendMs(seconds, false);
}

void CinematicCamera::FollowGround(GameObject* object, float seconds, float height)
{
    // Must come first, as starting a follow clears the ground mode.
    Follow(object, seconds);
    m_GroundMode = 1;
    m_GroundOffset = height;
}

void CinematicCamera::Restore(float seconds)
{
    // Goals left active would keep pulling the view while StepRestore blends it back.
    ClearLockState();
    ClearFace();
    ClearMove();
    ClearFollow();
    ExitLetterbox(seconds);
    if (seconds != 0.0f) {
        m_RestoreTime = BlendMs(seconds, false);
        return;
    }
    Z_Vector eye, look;
    m_Hooks.gameCameraView(eye, look);
    m_Hooks.setView(eye, look, Z_Vector(0.0f, 0.0f, 1.0f));
}

void CinematicCamera::EnterLetterbox(float seconds)
{
    uint32_t w = 0, h = 0;
    m_Hooks.screenSize(w, h);
    const int32_t picture = static_cast<int32_t>(static_cast<float>(w) / 1.7777778f);
    const float span = static_cast<float>(static_cast<int32_t>(h) - picture);
    // The share of the way still to go shortens the blend. On a 1280 by 1024 screen the picture is
    // 720 high; with the current height at 872, f is (872 - 720) / 304 = 0.5, so 2 seconds become
    // 1. A screen whose height equals the picture has a span of 0 and finishes at once.
    const float f = span != 0.0f ? static_cast<float>(m_LetterboxCurrent - picture) / span : 0.0f;
    const uint32_t now = m_Hooks.now();
    m_LetterboxStart = now;
    m_LetterboxFrom = m_LetterboxCurrent;
    m_LetterboxTo = picture;
    const float duration = f * seconds;
    if (duration <= 0.0f) {
        m_LetterboxCurrent = picture;
        m_LetterboxEnd = now;
    } else {
        m_LetterboxEnd = now + static_cast<uint32_t>(duration * 1000.0f);
    }
    m_LetterboxChanging = 1;
}

void CinematicCamera::ExitLetterbox(float seconds)
{
    uint32_t w = 0, h = 0;
    m_Hooks.screenSize(w, h);
    const int32_t picture = static_cast<int32_t>(static_cast<float>(w) / 1.7777778f);
    const float span = static_cast<float>(static_cast<int32_t>(h) - picture);
    // The same scaling in the other direction: from 872 back to 1024, half of the way and half of
    // the time remain.
    const float f = span != 0.0f ? static_cast<float>(static_cast<int32_t>(h) - m_LetterboxCurrent) / span : 0.0f;
    const uint32_t now = m_Hooks.now();
    m_LetterboxStart = now;
    m_LetterboxFrom = m_LetterboxCurrent;
    m_LetterboxTo = static_cast<int32_t>(h);
    const float duration = f * seconds;
    if (duration <= 0.0f) {
        m_LetterboxCurrent = static_cast<int32_t>(h);
        m_LetterboxEnd = now;
    } else {
        m_LetterboxEnd = now + static_cast<uint32_t>(duration * 1000.0f);
    }
    m_LetterboxChanging = 1;
}

void CinematicCamera::GetOrientation(Z_Vector& forward, Z_Vector& up) const
{
    // Height is left out, so forward lies flat. It stays zero when the eye is straight above or
    // below the target, and the length test avoids dividing by 0.
    forward = Z_Vector(m_Target.x - m_Eye.x, m_Target.y - m_Eye.y, 0.0f);
    const float len = forward.Length();
    if (len > 0.0f)
        forward = forward * (1.0f / len);
    up = Z_Vector(0.0f, 0.0f, 1.0f);
}

// --- Update ------------------------------------------------------------------------------------

void CinematicCamera::StepLetterbox(uint32_t now)
{
    // Past the end the height rests at its goal and no change is reported.
    if (now > m_LetterboxEnd) {
        m_LetterboxCurrent = m_LetterboxTo;
        return;
    }
    const uint32_t span = m_LetterboxEnd - m_LetterboxStart;
    // The height is worked out from the start of the blend, so rounding does not add up. From 1024
    // to 720 over 1000 ms, 500 ms in, t is 0.5 and the height is 1024 - 152 = 872. A span of 0
    // counts as finished.
    const float t = span == 0 ? 1.0f : static_cast<float>(now - m_LetterboxStart) / static_cast<float>(span);
    m_LetterboxCurrent =
        m_LetterboxFrom + static_cast<int32_t>(static_cast<float>(m_LetterboxTo - m_LetterboxFrom) * t);
    m_ViewChanged = 1;
    m_LetterboxChanging = 1;
}

void CinematicCamera::StepLock(uint32_t dt)
{
    if (!m_LockOnObject && !m_LockOnPosition && !m_Unlocking)
        return;
    // Tested before the object's position or velocity is read, and during a release too.
    if (m_LockObject != nullptr && m_Hooks.isFreed(m_LockObject)) {
        ClearLockState();
        return;
    }
    if (!m_Unlocking) {
        Z_Vector goal;
        if (m_LockObject != nullptr)
            Tracked(m_LockObject, goal);
        else
            goal = m_LockPosition;
        // Once the blend has run out the time is 0, so any later step lands here and holds the
        // target on the goal, following a moving object exactly.
        if (m_LockTime < dt) {
            m_LockTime = 0;
            m_Target = goal;
        } else {
            if (m_LockObject != nullptr) {
                Z_Vector v;
                m_Hooks.velocity(m_LockObject, v);
                // Aims at where the object will be when the blend ends: at x 10, moving 4 per
                // second with 500 ms left, the goal is 12. Aiming at the present place would lag
                // behind and end in a jump.
                goal = goal + v * (static_cast<float>(m_LockTime) * 0.001f);
            }
            // Dividing by the time left gives equal steps toward a fixed goal: with 100 ms left
            // and steps of 25 ms the fractions are 1/4, 1/3, 1/2 and 1. The 0 case arises when
            // both times are 0.
            const float f = m_LockTime != 0 ? Clamp01(static_cast<float>(dt) / static_cast<float>(m_LockTime)) : 1.0f;
            m_Target = m_Target + (goal - m_Target) * f;
            m_LockTime -= dt;
        }
        if (m_GroundMode)
            m_Target.z = m_Hooks.groundHeight(m_Target.x, m_Target.y) + m_GroundOffset;
        return;
    }
    // Also catches a time of 0, which would otherwise divide by zero below.
    if (dt >= m_LockTime) {
        ClearLockState();
        return;
    }
    // Slows the velocity left by the last Update: with 200 ms to go and a step of 50 it keeps 0.75
    // of its speed. The time must be reduced after this, not before.
    m_TargetVelocity = m_TargetVelocity * (1.0f - static_cast<float>(dt) / static_cast<float>(m_LockTime));
    m_LockTime -= dt;
    m_Target = m_Target + m_TargetVelocity * (static_cast<float>(dt) * 0.001f);
}

void CinematicCamera::StepFace(uint32_t dt)
{
    if (m_FaceTime == 0)
        return;
    // A step exactly as long as the time left goes on below with a fraction of 1, which reaches
    // the point and leaves 0.
    if (m_FaceTime < dt) {
        m_FaceTime = 0;
        m_Target = m_FacePoint;
        return;
    }
    m_Target = m_Target + (m_FacePoint - m_Target) * Clamp01(static_cast<float>(dt) / static_cast<float>(m_FaceTime));
    m_FaceTime -= dt;
}

void CinematicCamera::StepMove(uint32_t dt)
{
    if (m_MoveTime == 0)
        return;
    // A longer step than the time left lands on the destination instead of overshooting it.
    if (m_MoveTime < dt) {
        m_MoveTime = 0;
        m_Eye = m_MoveDestination;
        return;
    }
    m_Eye = m_Eye + (m_MoveDestination - m_Eye) * Clamp01(static_cast<float>(dt) / static_cast<float>(m_MoveTime));
    m_MoveTime -= dt;
}

void CinematicCamera::StepFollow(uint32_t dt)
{
    if (m_FollowObject == nullptr)
        return;
    if (m_Unfollowing) {
        if (dt >= m_FollowTime) {
            ClearFollow();
            return;
        }
        // The eye coasts to a halt just as the target does in StepLock.
        m_EyeVelocity = m_EyeVelocity * (1.0f - static_cast<float>(dt) / static_cast<float>(m_FollowTime));
        m_FollowTime -= dt;
        m_Eye = m_Eye + m_EyeVelocity * (static_cast<float>(dt) * 0.001f);
        return;
    }
    Z_Vector at;
    Tracked(m_FollowObject, at);
    // The object's height is replaced by the ground below it plus the offset; the z of the follow
    // offset is still added on top.
    if (m_GroundMode)
        at.z = m_Hooks.groundHeight(at.x, at.y) + m_GroundOffset;
    // The second test keeps a time of 0 with a step of 0 away from the division.
    if (m_FollowTime >= dt && m_FollowTime > 0) {
        Z_Vector v;
        m_Hooks.velocity(m_FollowObject, v);
        // As with a lock, the eye heads for the object's expected place at the end of the blend.
        const Z_Vector goal = at + v * (static_cast<float>(m_FollowTime) * 0.001f) + m_FollowOffset;
        m_Eye = m_Eye + (goal - m_Eye) * Clamp01(static_cast<float>(dt) / static_cast<float>(m_FollowTime));
        m_FollowTime -= dt;
        return;
    }
    m_FollowTime = 0;
    // After the blend the eye keeps a fixed offset from the object, without lag before smoothing.
    m_Eye = at + m_FollowOffset;
}

void CinematicCamera::StepRestore(uint32_t dt)
{
    if (m_RestoreTime == 0)
        return;
    // Read anew in each step, so the blend still meets a game camera that moves in the meantime.
    Z_Vector eye, look;
    m_Hooks.gameCameraView(eye, look);
    if (m_RestoreTime < dt) {
        m_RestoreTime = 0;
        m_Eye = eye;
        m_Target = look;
        return;
    }
    const float f = Clamp01(static_cast<float>(dt) / static_cast<float>(m_RestoreTime));
    m_Eye = m_Eye + (eye - m_Eye) * f;
    m_Target = m_Target + (look - m_Target) * f;
    m_RestoreTime -= dt;
}

void CinematicCamera::Update()
{
    m_ViewChanged = m_LetterboxChanging = 0;
    if (!m_Active)
        return;
    if (m_ViewSetDirectly) {
        m_ViewSetDirectly = 0;
        m_ViewChanged = 1;
    }
    // The view is taken from the renderer and not from the last Update, so changes made elsewhere
    // become the new starting point.
    m_Hooks.getView(m_Eye, m_Target, m_Up);
    const Z_Vector startEye = m_Eye, startTarget = m_Target, startUp = m_Up;
    const uint32_t now = m_Hooks.now();
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFFB to 5 gives 10.
    const uint32_t dt = now - m_LastUpdate;
    StepLetterbox(now);
    StepLock(dt);
    StepFace(dt);
    StepMove(dt);
    StepFollow(dt);
    // Restore comes last so that it blends from the result of the other steps.
    StepRestore(dt);
    if (m_Eye == startEye && m_Target == startTarget && m_Up == startUp) {
        // The time must advance although nothing moved, or the next goal would begin with one long
        // step covering the whole pause.
        m_LastUpdate = now;
        return;
    }
    // With nothing steering the target, it shifts by as much as the eye did, so the camera keeps
    // its direction while it moves or follows.
    if (!m_LockOnObject && !m_LockOnPosition && m_RestoreTime == 0 && m_FaceTime == 0)
        m_Target = m_Target + (m_Eye - startEye);
    // A lock decides first; the followed object counts only when there is no lock.
    const bool smooth = (IsLocked() && m_LockObject != nullptr && m_Hooks.isLiveUnit(m_LockObject)) ||
                        (!IsLocked() && m_FollowObject != nullptr && m_Hooks.isLiveUnit(m_FollowObject));
    if (smooth) {
        // Eye and target are averaged together, so both lag alike.
        float* t[3] = {&m_Target.x, &m_Target.y, &m_Target.z};
        float* e[3] = {&m_Eye.x, &m_Eye.y, &m_Eye.z};
        for (int32_t i = 0; i < 3; ++i) {
            m_TargetFilter[i].Add(*t[i]);
            *t[i] = m_TargetFilter[i].GetAverage();
            m_EyeFilter[i].Add(*e[i]);
            *e[i] = m_EyeFilter[i].GetAverage();
        }
    }
    if (dt != 0) {
        // Measured after smoothing, so a release starts from the motion actually shown. A move of
        // 0.5 in 20 ms gives 25 per second; a step of 0 ms has no usable speed and gives zero.
        const float s = 1.0f / (static_cast<float>(dt) * 0.001f);
        m_EyeVelocity = (m_Eye - startEye) * s;
        m_TargetVelocity = (m_Target - startTarget) * s;
    } else {
        m_EyeVelocity = m_TargetVelocity = Z_Vector(0.0f, 0.0f, 0.0f);
    }
    m_Hooks.setView(m_Eye, m_Target, m_Up);
    m_ViewChanged = 1;
    m_LastUpdate = now;
}

// --- Letterbox bars ----------------------------------------------------------------------------

void CinematicCamera::BarsFor(int32_t c, int32_t h, int32_t& topHeight, int32_t& bottomStart)
{
    // For a picture of 720 on a height of 1024, the top bar is 152 high and the bottom one starts
    // at 872. An odd remainder goes to the bottom bar: a height of 1025 gives 152 and 153.
    topHeight = (h - c) / 2;
    bottomStart = c + topHeight;
}

void CinematicCamera::DrawBars(int32_t c, int32_t h, int32_t w) const
{
    // A picture as high as the screen or higher leaves no room for bars.
    if (RastDrawTriStrip == nullptr || c >= h)
        return;
    int32_t top = 0, bottom = 0;
    BarsFor(c, h, top, bottom);
    const uint32_t black = Z_Color(0.0f, 0.0f, 0.0f, 1.0f).packed;
    const float fw = static_cast<float>(w);
    auto quad = [&](float y0, float y1) {
        // Lower edge first: the winding the renderer keeps (the other is
        // culled).
        const Z_RUTVertex44 v[4] = {{0.0f, y1, RUT_SCREEN_Z, RUT_SCREEN_RHW, black},
                                    {fw, y1, RUT_SCREEN_Z, RUT_SCREEN_RHW, black},
                                    {0.0f, y0, RUT_SCREEN_Z, RUT_SCREEN_RHW, black},
                                    {fw, y0, RUT_SCREEN_Z, RUT_SCREEN_RHW, black}};
        RastDrawTriStrip(v, 4, 0x44);
    };
    if (RastSetDefaultMaterial != nullptr)
        RastSetDefaultMaterial();
    // The returned value is handed back after drawing, so the bars do not leave lighting changed
    // for what is drawn next.
    const uint32_t lighting = RastSetLighting != nullptr ? RastSetLighting(0, 0) : 0;
    quad(0.0f, static_cast<float>(top));
    quad(static_cast<float>(bottom), static_cast<float>(h));
    if (RastSetLighting != nullptr)
        RastSetLighting(lighting, 1);
}

void CinematicCamera::DrawLetterbox()
{
    if (!m_Active)
        return;
    uint32_t w = 0, h = 0;
    m_Hooks.screenSize(w, h);
    // Uses the height that StepLetterbox is animating, so the bars grow and shrink with the blend.
    DrawBars(m_LetterboxCurrent, static_cast<int32_t>(h), static_cast<int32_t>(w));
}

void CinematicCamera::DrawFullLetterbox()
{
    uint32_t w = 0, h = 0;
    m_Hooks.screenSize(w, h);
    // Draws the bars at their final size, whether or not the camera is active and whatever the
    // blend has reached.
    DrawBars(LetterboxPicture(), static_cast<int32_t>(h), static_cast<int32_t>(w));
}
