/*
 * Loads a shared library from a given absolute folder by bare file name, matching the name without
 * case if need be. Loading checks the folder and name, finds the real entry, confirms that it is a
 * regular file and only then opens it; a failing step returns null with a message in error. The
 * returned object owns the loader handle and the path until it is freed.
 */
#include "Platform/PlatLibrary.h"

#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>

#include <new>

struct PlatLibrary {
    void* handle;
    std::string path;
};

namespace {

bool IsBareFileName(const std::string& name, std::string& error)
{
    if (name.empty()) {
        error = "the file name is empty";
        return false;
    }
    if (name.size() > 255) {
        error = "the file name is longer than 255 bytes";
        return false;
    }
    // The search also refuses names with the dots inside, such as "a..b.so".
    if (name == "." || name == ".." || name.find("..") != std::string::npos) {
        error = "the file name \"" + name + "\" contains \"..\"";
        return false;
    }
    for (unsigned char c : name) {
        if (c == '/' || c == '\\' || c == ':') {
            error = "the file name \"" + name + "\" contains a folder separator";
            return false;
        }
        if (c < 0x20 || c == 0x7F) {
            error = "the file name contains a control character";
            return false;
        }
    }
    return true;
}

// The entry of the folder that the name matches: the exact name when it
// exists, else the first entry (in name order) equal to it without case.
bool FindEntry(const std::string& folder, const std::string& name, std::string& found)
{
    struct stat st;
    // stat follows links, so a dangling link is not found here, though the scan below can still
    // return its name.
    if (stat((folder + "/" + name).c_str(), &st) == 0) {
        found = name;
        return true;
    }
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    bool any = false;
    while (const dirent* e = readdir(dir)) {
        // readdir gives no fixed order, so the lowest name in byte order is kept: for "foo.so",
        // "FOO.so" wins over "Foo.so" in either order.
        if (strcasecmp(e->d_name, name.c_str()) == 0 && (!any || found.compare(e->d_name) > 0)) {
            found = e->d_name;
            any = true;
        }
    }
    closedir(dir);
    return any;
}

}  // namespace

PlatLibrary* PlatLibrary_Load(const std::string& folder, const std::string& fileName, std::string& error)
{
    if (folder.empty() || folder[0] != '/') {
        error = "the folder \"" + folder + "\" is not an absolute path";
        return nullptr;
    }
    if (!IsBareFileName(fileName, error))
        return nullptr;
    std::string dirPath = folder;
    while (dirPath.size() > 1 && dirPath.back() == '/')
        dirPath.pop_back();
    struct stat st;
    if (stat(dirPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "the folder \"" + dirPath + "\" does not exist";
        return nullptr;
    }
    std::string entry;
    if (!FindEntry(dirPath, fileName, entry)) {
        error = "\"" + fileName + "\" does not exist in \"" + dirPath + "\"";
        return nullptr;
    }
    std::string path = dirPath == "/" ? "/" + entry : dirPath + "/" + entry;
    // The lookup matched a name of any kind, so folders and dangling links are turned away here.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "\"" + path + "\" is not a regular file";
        return nullptr;
    }
    dlerror();
    // RTLD_NOW makes an unresolved function fail here instead of at its first call, and RTLD_LOCAL
    // keeps the library's symbols out of the lookups of libraries loaded later. The path has a
    // slash, so dlopen does no search of its own.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = "\"" + path + "\" could not be loaded: " + (why ? why : "unknown error");
        return nullptr;
    }
    PlatLibrary* library = new (std::nothrow) PlatLibrary{handle, std::move(path)};
    if (library == nullptr) {
        // No object took ownership of the handle, so it is closed here.
        dlclose(handle);
        error = "out of memory";
        return nullptr;
    }
    error.clear();
    return library;
}

void* PlatLibrary_GetProc(PlatLibrary* library, const char* name)
{
    if (library == nullptr || name == nullptr)
        return nullptr;
    return dlsym(library->handle, name);
}

// Ends the use of the object, of the reference from PlatLibrary_GetPath and of addresses from
// PlatLibrary_GetProc, whose code may be unmapped.
void PlatLibrary_Free(PlatLibrary* library)
{
    if (library == nullptr)
        return;
    dlclose(library->handle);
    delete library;
}

const std::string& PlatLibrary_GetPath(const PlatLibrary* library)
{
    // Static, because the function returns a reference that must outlive the call.
    static const std::string kNone;
    return library != nullptr ? library->path : kNone;
}
