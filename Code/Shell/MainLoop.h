// The frames of the main loop: one per step when no window message waits,
// dispatched on the application state.
#pragma once

#include <cstdint>

#include "Game/GlobalObjects.h"
#include "z_standard/Z_Timer.h"

class MainLoop
{
public:
    MainLoop() : m_bCloseSent(0) {}

    // One frame of the current application state.
    void RunFrame();

    void FrontEndFrame();
    void InGameFrame();
    void LoadLevelFrame();
    void EnterFrontEndFrame();
    void ReloadFrame();
    void ReloadResetScriptFrame();
    void GameOverFrame(int32_t withScreens);
    void RollCreditsFrame();
    void CloseFrame();

    void NetworkStep(uint32_t now);
    void TurnAndRender(uint32_t now);
    void RenderWithoutTurn(uint32_t now);

    // The render passes: the full world pass and the interface-only pass.
    void RenderWorld(uint32_t now);
    void RenderInterface(uint32_t now);

    int32_t WasCloseSent() const { return m_bCloseSent; }
    void ResetCloseSent() { m_bCloseSent = 0; }

    // A window message (input, focus, exposure) was handled: the front end
    // draws its next frame when one is due. With no message, nothing on the
    // front end moves, and it redraws only once a second.
    void NoteMessage() { ++m_Messages; }

private:
    // Renders with the pass the state asks for and returns its duration (ms).
    float RenderPass(uint32_t now);
    // The enter-front-end steps.
    void EnterFrontEndSteps();

    int32_t m_bCloseSent;
    uint32_t m_Messages = 0;
    // The front end's last drawn frame: the message count and time then.
    bool m_FrontEndDrawn = false;
    uint32_t m_FrontEndDrawnMessages = 0;
    uint32_t m_FrontEndDrawnAt = 0;
};

// The longest the front end goes without drawing a frame while nothing
// happens.
constexpr uint32_t FRONT_END_REPAINT_MS = 1000;
// The longest rest of an idle front-end step.
constexpr uint32_t FRONT_END_IDLE_WAIT_MS = 100;
// The longest rest of an idle front-end step while a network session is
// active: packets do not end a rest, and every rest delays the answer to a
// player's message (the staging room's pings read 120 to 250 ms on a local
// link when each side rested up to 100 ms).
constexpr uint32_t FRONT_END_NETWORK_WAIT_MS = 2;

extern MainLoop gMainLoop;

// Frames drawn per second.
extern Z_RateCounter gFrameRate;
// Diagnostics of the frames: nothing in the game reads them.
extern Z_RateCounter gNetTurnRate;
extern Z_RateCounter gGameTurnRate;

// Clears the three frame-statistics averages (network step, game turn and
// render time) with their window sizes; the turn manager does this when a
// game starts.
void ClearFrameStatistics();

// Keeps the mouse cursor's image element at the mouse position.
void UpdateCursor(uint32_t now);

// Reads the real-time clock of the frames (milliseconds, 32 bits).
uint32_t GetRealTime();
