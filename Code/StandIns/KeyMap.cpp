// Stand-in for the key map and the input binding sets of the in-game
// interface: the built-in default bindings and the set-up of the binding sets.
#include "Interface/InputBindings.h"
#include "Interface/KeyMap.h"

namespace {
bool sDefaults = false;
int32_t sMode = 4;
}

void KeyMap::SetDefaultBindings() { sDefaults = true; }
bool KeyMap::HasDefaults() { return sDefaults; }
void InputBindings::Setup() { sMode = 4; }
void InputBindings::SetMode(int32_t mode) { sMode = mode; }
int32_t InputBindings::GetMode() { return sMode; }
