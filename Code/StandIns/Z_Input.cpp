/*
 * Keeps a started flag and one optional poll handler; the device queries give fixed answers, so
 * only the handler can bring input in, once per Poll.
 */
#include "StandIns/Z_Input.h"

namespace {
bool sStarted = false;
void (*sPollHandler)() = nullptr;
}

int32_t Z_Input::Start(void*, PlatWindow* window, uint32_t bufferSize)
{
    if (window == nullptr || bufferSize == 0)
        return 0;
    sStarted = true;
    return 1;
}

void Z_Input::Stop() { sStarted = false; }
bool Z_Input::IsStarted() { return sStarted; }
void Z_Input::Acquire() {}
void Z_Input::Poll()
{
    // The handler runs whether or not input is started, and Stop leaves it set.
    if (sPollHandler != nullptr)
        sPollHandler();
}

void Z_Input::SetPollHandler(void (*handler)()) { sPollHandler = handler; }
int32_t Z_Input::FilterMessage(const PlatMessage&) { return 1; }
int32_t Z_Input::GetKeyState(uint32_t) { return 0; }
bool Z_Input::IsMousePresent() { return false; }

void Z_Input::GetMousePosition(int32_t* x, int32_t* y)
{
    if (x) *x = 0;
    if (y) *y = 0;
}
