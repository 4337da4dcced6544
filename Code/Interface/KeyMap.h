// The key map: its built-in default bindings.
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

// One binding of the key map: a keyboard scan code (-1 unbound), the modifier
// mask and the action value.
struct KeyBinding
{
    int32_t scanCode;
    int32_t modifiers;
    int32_t value;
};
constexpr uint32_t KEY_MAP_BINDINGS = 156;

class KeyMap
{
public:
    // Gives the key map its built-in default bindings.
    static void SetDefaultBindings();
    static bool HasDefaults();
    // The user's key file when the flag is set or it exists, else the default
    // file when it exists (true in both cases); otherwise the path is emptied
    // and false returned.
    static bool ChooseFile(Z_String& path, int32_t force);
    // Sets the defaults, then reads the bindings of the file; false when the
    // file falls short.
    static bool Read(const Z_String& path);
    // Reads the default key file, or sets the defaults when it cannot be read.
    static void LoadDefaultFile();
    // Copies the bindings of a stored player profile; false when none has that name.
    static bool CopyFromProfile(const Z_String& profileName);
    // The current KEY_MAP_BINDINGS bindings, and all of them replaced.
    static void GetBindings(KeyBinding* out);
    static void SetBindings(const KeyBinding* in);
    // Stand-in: where the current bindings came from (tests).
    static const Z_String& GetSource();
};
