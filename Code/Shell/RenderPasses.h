// The render passes of the main loop's frames: the full world pass and the
// interface-only pass.
#pragma once

#include <cstdint>

class RenderPasses
{
public:
    // The frame of a shown game: per-frame updates, then the world's layers
    // in their fixed order, the interface over them, and the present.
    static void RenderWorld(uint32_t now);
    // The frame of the menus, loading screens and full-screen interface
    // modes.
    static void RenderInterface(uint32_t now);
    // The interface, with a camera of its own when it asks for one.
    static void RenderInterfaceLayer(uint32_t now);
    static uint32_t GetInterfacePasses();
    static uint32_t GetWorldPasses();
    // Called with the finished world frame, after the scene ends and before
    // it is presented (screenshots, tools); null: none.
    typedef void (*FrameCapture)(void* user);
    static void SetFrameCapture(FrameCapture capture, void* user);
    // Called as the world frame starts each of its layers, with the layer's
    // name, before that layer's drawing (profilers, frame tools); a layer
    // the frame leaves out (below its detail level, a flash or fade not
    // running, no click feedback live) is not named. Null: none.
    typedef void (*LayerObserver)(const char* layer, void* user);
    static void SetLayerObserver(LayerObserver observer, void* user);
};

// The next drawn game frame refreshes the world's dynamic state.
extern int32_t gRefreshAfterActivation;
