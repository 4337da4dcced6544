// The cinematic camera's test fakes: a renderer view it reads and sets, a
// clock, a 640 x 480 screen, the game camera's view, flat ground at height 2
// and objects of our own, in place of the game's hooks.
#pragma once

#include <cstdint>

#include "ScriptHost/CinematicCamera.h"
#include "World/GameObject.h"
#include "z_standard/Z_Vector.h"

// The view, the clock and the game camera's view that the fake hooks read
// and set; sets counts the view's changes.
struct FakeView
{
    Z_Vector eye{0.0f, -10.0f, 10.0f}, target{0.0f, 0.0f, 0.0f}, up{0.0f, 0.0f, 1.0f};
    uint32_t now = 0;
    uint32_t sets = 0;
    Z_Vector gameEye{50.0f, 40.0f, 30.0f}, gameLook{50.0f, 50.0f, 0.0f};
};
inline FakeView gView;

// An object the camera tracks: a GameObject handle is its address.
struct FakeObject
{
    Z_Vector position, velocity;
    int32_t unit = 0;
    int32_t freed = 0;
    GameObject* Handle() { return reinterpret_cast<GameObject*>(this); }
};

inline FakeObject* Of(GameObject* o)
{
    return reinterpret_cast<FakeObject*>(o);
}

// The camera's hooks onto gView and onto fake objects.
inline CinematicCamera::Hooks FakeHooks()
{
    CinematicCamera::Hooks h;
    h.getView = [](Z_Vector& e, Z_Vector& t, Z_Vector& u) {
        e = gView.eye;
        t = gView.target;
        u = gView.up;
    };
    h.setView = [](const Z_Vector& e, const Z_Vector& t, const Z_Vector& u) {
        gView.eye = e;
        gView.target = t;
        gView.up = u;
        ++gView.sets;
    };
    h.now = [] { return gView.now; };
    h.screenSize = [](uint32_t& w, uint32_t& hgt) {
        w = 640;
        hgt = 480;
    };
    h.gameCameraView = [](Z_Vector& e, Z_Vector& t) {
        e = gView.gameEye;
        t = gView.gameLook;
    };
    h.groundHeight = [](float, float) { return 2.0f; };
    h.trackedPosition = [](GameObject* o, int32_t, Z_Vector& out) { out = Of(o)->position; };
    h.velocity = [](GameObject* o, Z_Vector& out) { out = Of(o)->velocity; };
    h.isLiveUnit = [](GameObject* o) { return Of(o)->unit && !Of(o)->freed ? 1 : 0; };
    h.isFreed = [](GameObject* o) { return Of(o)->freed; };
    return h;
}
