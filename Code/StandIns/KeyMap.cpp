// Stand-in for the input binding sets of the in-game interface: the set-up of
// the binding sets and the current input mode.
#include "Interface/InputBindings.h"

namespace {
int32_t sMode = 4;
}

void InputBindings::Setup()
{
    sMode = 4;
}
void InputBindings::SetMode(int32_t mode)
{
    sMode = mode;
}
int32_t InputBindings::GetMode()
{
    return sMode;
}

namespace {
int32_t sPushedModes[8] = {};
uint32_t sPushedCount = 0;
}  // namespace
void InputBindings::PushMode(int32_t mode)
{
    if (sPushedCount < 8)
        sPushedModes[sPushedCount++] = sMode;
    sMode = mode;
}
void InputBindings::PopMode()
{
    if (sPushedCount > 0)
        sMode = sPushedModes[--sPushedCount];
}
