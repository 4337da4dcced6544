// The key map: its built-in default bindings.
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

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
    // Stand-in: where the current bindings came from (tests).
    static const Z_String& GetSource();
};
