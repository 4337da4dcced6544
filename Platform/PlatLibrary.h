// Plug-in libraries: loading a shared object from one folder, looking up its
// exports by name and releasing it, shaped like LoadLibrary, GetProcAddress
// and FreeLibrary.
//
// Only a file that exists directly in the given folder is loaded: the file
// name is a bare name (no folder separator, no "..", no control characters,
// at most 255 bytes) and is matched against the folder's entries, exactly or
// else without case. The library is opened by its absolute path with every
// symbol bound at load time and kept local to it.
#pragma once

#include <string>

struct PlatLibrary;  // opaque

// Loads folder/fileName. folder must be an absolute host path. On failure
// returns null and says why in error.
PlatLibrary* PlatLibrary_Load(const std::string& folder, const std::string& fileName, std::string& error);
// The address of the named export; null when the library has none of that
// name (or the handle is null).
void* PlatLibrary_GetProc(PlatLibrary* library, const char* name);
// Releases the library; nothing for null.
void PlatLibrary_Free(PlatLibrary* library);
// The absolute path the library was loaded from.
const std::string& PlatLibrary_GetPath(const PlatLibrary* library);
