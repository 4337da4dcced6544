// The cinematic camera: the one camera that mission scripts drive for cut
// scenes. While active it replaces the game camera as the source of the
// rendered view: each frame it starts from the renderer's present view,
// moves its eye and target by the pending blends (lock, face, move, follow,
// restore), smooths them when it tracks a unit and sets the view again. It
// also draws the letterbox bars of cinematic mode.
//
// Blend times are milliseconds of the game clock's drawing time, so blends
// stand still while the game is paused. Everything it reads of the world
// goes through its hooks, which tests replace with a fake view.
#pragma once

#include <cstdint>

#include "z_standard/Z_RunningAverage.h"
#include "z_standard/Z_Vector.h"

class GameObject;

class CinematicCamera
{
public:
    // What the camera reads and sets. The defaults read the renderer's view,
    // the game clock, the screen, the game camera and the terrain.
    struct Hooks
    {
        void (*getView)(Z_Vector& eye, Z_Vector& target, Z_Vector& up) = nullptr;
        void (*setView)(const Z_Vector& eye, const Z_Vector& target, const Z_Vector& up) = nullptr;
        uint32_t (*now)() = nullptr;
        void (*screenSize)(uint32_t& width, uint32_t& height) = nullptr;
        // The game camera's eye and look-at point.
        void (*gameCameraView)(Z_Vector& eye, Z_Vector& target) = nullptr;
        float (*groundHeight)(float x, float y) = nullptr;
        // Where an object is tracked (a moving unit's drawn position; with
        // anyOrder a unit's drawn position whatever its order) and its world
        // velocity.
        void (*trackedPosition)(GameObject* object, int32_t anyOrder, Z_Vector& out) = nullptr;
        void (*velocity)(GameObject* object, Z_Vector& out) = nullptr;
        // A unit that has not been freed (class unit, free flag clear).
        int32_t (*isLiveUnit)(GameObject* object) = nullptr;
        // 1 when the object's slot has been freed.
        int32_t (*isFreed)(GameObject* object) = nullptr;
    };

    CinematicCamera();
    static Hooks DefaultHooks();
    void SetHooks(const Hooks& hooks) { m_Hooks = hooks; }

    void Activate();
    void Deactivate();
    int32_t IsActive() const { return m_Active; }

    void Lock(GameObject* object, float seconds);
    void LockGround(GameObject* object, float seconds, float height);
    void LockPosition(float x, float y, float z, float seconds);
    void Face(GameObject* object, float seconds);
    void FacePosition(float x, float y, float z, float seconds);
    void MoveTo(float x, float y, float z, float seconds);
    void MoveRel(float dx, float dy, float dz, float seconds);
    void Follow(GameObject* object, float seconds);
    void FollowRel(GameObject* object, float dx, float dy, float dz, float seconds);
    void FollowGround(GameObject* object, float seconds, float height);
    void Restore(float seconds);
    void EnterLetterbox(float seconds);
    void ExitLetterbox(float seconds);

    // Once per rendered frame, after the game camera's update.
    void Update();
    // The bars of the transition (after the weather, before the text lists).
    void DrawLetterbox();
    // The bars at their full height, whatever the transition (menu state).
    void DrawFullLetterbox();

    int32_t IsLocked() const { return m_LockOnObject || m_LockOnPosition; }
    void GetEyeAndTarget(Z_Vector& eye, Z_Vector& target) const
    {
        eye = m_Eye;
        target = m_Target;
    }
    void GetEye(Z_Vector& eye) const { eye = m_Eye; }
    void GetOrientation(Z_Vector& forward, Z_Vector& up) const;
    float GetViewDistance() const { return 30.0f; }
    int32_t HasViewChanged() const { return m_ViewChanged; }
    int32_t IsLetterboxChanging() const { return m_LetterboxChanging; }
    int32_t GetLetterboxValue() const { return m_LetterboxCurrent; }
    uint32_t GetLetterboxEndTime() const { return m_LetterboxEnd; }
    // The two bars of a picture height c on a screen of height h: the top
    // bar's height and the bottom bar's first row.
    static void BarsFor(int32_t c, int32_t h, int32_t& topHeight, int32_t& bottomStart);

private:
    static uint32_t BlendMs(float seconds, bool atLeastOne);
    void ClearLockState();
    void ClearFace();
    void ClearMove();
    void ClearFollow();
    void ResetFilters();
    void Tracked(GameObject* object, Z_Vector& out) const;
    void StepLetterbox(uint32_t now);
    void StepLock(uint32_t dt);
    void StepFace(uint32_t dt);
    void StepMove(uint32_t dt);
    void StepFollow(uint32_t dt);
    void StepRestore(uint32_t dt);
    void DrawBars(int32_t c, int32_t h, int32_t w) const;
    int32_t LetterboxPicture() const;

    Hooks m_Hooks;
    int32_t m_Active = 0;
    int32_t m_ViewSetDirectly = 0;
    int32_t m_ViewChanged = 0;
    int32_t m_LetterboxChanging = 0;
    uint32_t m_LastUpdate = 0;
    Z_Vector m_Eye, m_Target, m_Up;
    Z_Vector m_TargetVelocity, m_EyeVelocity;
    int32_t m_LockOnObject = 0, m_LockOnPosition = 0, m_Unlocking = 0;
    int32_t m_GroundMode = 0;
    float m_GroundOffset = 0.0f;
    uint32_t m_LockTime = 0;
    GameObject* m_LockObject = nullptr;
    Z_Vector m_LockPosition;
    uint32_t m_FaceTime = 0;
    Z_Vector m_FacePoint;
    uint32_t m_MoveTime = 0;
    Z_Vector m_MoveDestination;
    int32_t m_Unfollowing = 0;
    uint32_t m_FollowTime = 0;
    GameObject* m_FollowObject = nullptr;
    Z_Vector m_FollowOffset;
    Z_RunningAverage m_TargetFilter[3];
    Z_RunningAverage m_EyeFilter[3];
    uint32_t m_RestoreTime = 0;
    uint32_t m_LetterboxStart = 0, m_LetterboxEnd = 0;
    int32_t m_LetterboxFrom = 0, m_LetterboxTo = 0, m_LetterboxCurrent = 0;
};

extern CinematicCamera gCinematicCamera;
