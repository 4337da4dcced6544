/*
 * Holds process-wide desktop state: the descriptor that carries the instance lock, and a cursor
 * show count. Acquiring builds a per-user path, opens the file and locks it without waiting; the
 * open descriptor is the lock, so it stays open until release. The SDL calls are skipped while
 * video is not initialised.
 */
#include "Platform/PlatInstance.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

int sLockFd = -1;
int sCursorCount = 0;

bool IsFolder(const char* path)
{
    struct stat st;
    return path != nullptr && path[0] == '/' && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Keeps the name to one path component.
std::string SafeName(const char* name)
{
    // Slashes and control bytes become '_', so "a/b" gives "a_b".
    std::string out;
    for (const char* p = name; p != nullptr && *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        out += (c == '/' || c < 0x20) ? '_' : static_cast<char>(c);
    }
    if (out.empty() || out == "." || out == "..")
        out = "instance";
    return out;
}

}  // namespace

std::string PlatInstanceLockPath(const char* name)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsFolder(runtime))
        return std::string(runtime) + "/" + SafeName(name) + ".lock";
    // The shared /tmp: one lock per user.
    return "/tmp/" + SafeName(name) + "-" + std::to_string(static_cast<unsigned long>(getuid())) + ".lock";
}

int PlatInstanceLockAcquire(const char* name, bool* alreadyExists)
{
    if (alreadyExists)
        *alreadyExists = false;
    // One lock per process: while it is held, a further call succeeds whatever name it passes.
    if (sLockFd >= 0)
        return 1;
    const std::string path = PlatInstanceLockPath(name);
    // O_CLOEXEC keeps a program started from here from inheriting the descriptor, which would hold
    // the lock after this process ends.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return 0;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (alreadyExists)
            *alreadyExists = true;
        close(fd);
        return 0;
    }
    sLockFd = fd;
    return 1;
}

void PlatInstanceLockRelease()
{
    if (sLockFd < 0)
        return;
    flock(sLockFd, LOCK_UN);
    close(sLockFd);
    sLockFd = -1;
}

bool PlatInstanceLockHeld()
{
    return sLockFd >= 0;
}

void PlatSetScreenSaver(int enabled)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    if (enabled)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

int PlatShowCursor(int show)
{
    // Calls nest: after two hides the count is -2, and one show leaves the cursor hidden at -1.
    sCursorCount += show ? 1 : -1;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowCursor(sCursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return sCursorCount;
}
