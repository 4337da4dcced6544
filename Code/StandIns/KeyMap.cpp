// Stand-in for the key map of the in-game interface: its built-in default
// bindings.
#include "Interface/KeyMap.h"
#include "Shell/PlayerProfileManager.h"

namespace {
bool sDefaults = false;
}

void KeyMap::SetDefaultBindings() { sDefaults = true; }
bool KeyMap::HasDefaults() { return sDefaults; }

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

namespace {
KeyBinding sBindings[KEY_MAP_BINDINGS] = {};
bool sBindingsSet = false;
}

void KeyMap::GetBindings(KeyBinding* out)
{
    for (uint32_t i = 0; i < KEY_MAP_BINDINGS; ++i)
        out[i] = sBindingsSet ? sBindings[i] : KeyBinding{-1, 0, 0};
}

void KeyMap::SetBindings(const KeyBinding* in)
{
    for (uint32_t i = 0; i < KEY_MAP_BINDINGS; ++i)
        sBindings[i] = in[i];
    sBindingsSet = true;
}

// The profile's bindings become the key map's.
bool KeyMap::CopyFromProfile(const Z_String& profileName)
{
    PlayerProfile profile;
    if (PlayerProfileManager::FindProfile(profile, profileName) == nullptr)
        return false;
    SetBindings(profile.GetKeyBindings());
    sSource = profileName;
    return true;
}
const Z_String& KeyMap::GetSource() { return sSource; }
