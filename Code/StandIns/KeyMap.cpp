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

// Key files: the stand-in has none, so a read falls back to the defaults; the
// source of the current bindings is kept for the tests.
namespace {
Z_String sSource;
}

bool KeyMap::ChooseFile(Z_String& path, int32_t)
{
    path.Empty();
    return false;
}

bool KeyMap::Read(const Z_String& path)
{
    SetDefaultBindings();
    sSource = path;
    return !path.IsEmpty();
}

void KeyMap::LoadDefaultFile()
{
    SetDefaultBindings();
    sSource = Z_String("default");
}

bool KeyMap::CopyFromProfile(const Z_String&) { return false; }
const Z_String& KeyMap::GetSource() { return sSource; }
void InputBindings::PushMode(int32_t mode) { sMode = mode; }
