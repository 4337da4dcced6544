// Stand-in for the input module: start and stop, the per-frame poll, the
// window-message filter and the key and mouse queries the game shell makes.
// It consumes no window message and reports no key pressed.
#pragma once

#include <cstdint>

struct PlatWindow;
struct PlatMessage;

class Z_Input
{
public:
    // Starts input on the window with an event buffer of the given size; 1 on success.
    static int32_t Start(void* instance, PlatWindow* window, uint32_t bufferSize);
    static void Stop();
    static bool IsStarted();
    // Starts reading the keyboard and mouse devices.
    static void Acquire();
    // The per-frame update.
    static void Poll();
    // The window-message filter: 0 when the message is consumed.
    static int32_t FilterMessage(const PlatMessage& message);
    // Non-zero while the key (scan code) is held.
    static int32_t GetKeyState(uint32_t key);
    static bool IsMousePresent();
    static void GetMousePosition(int32_t* x, int32_t* y);
    // Tests: a function that runs inside the per-frame update, as input that
    // acts on what it reads (null: none).
    static void SetPollHandler(void (*handler)());
};
