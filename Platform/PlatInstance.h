// The single-instance lock, the screen saver switch and the cursor's show
// count of the game's one process.
//
// The lock is an exclusive advisory lock (flock) on a file named after the
// lock's name in the user's runtime folder ($XDG_RUNTIME_DIR, or /tmp with the
// user id in the name). The system drops it when the process ends, however it
// ends.
#pragma once

#include <cstdint>
#include <string>

// Takes the lock of the name. 1 when this process holds it now; 0 when
// another process holds it (alreadyExists set) or the file cannot be made.
int PlatInstanceLockAcquire(const char* name, bool* alreadyExists);
// Releases the lock this process holds; nothing otherwise.
void PlatInstanceLockRelease();
bool PlatInstanceLockHeld();
// The lock file's path for a name.
std::string PlatInstanceLockPath(const char* name);

// The desktop's screen saver on (1) or off (0) while the program runs.
void PlatSetScreenSaver(int enabled);

// Adds 1 (show) or -1 (hide) to the cursor's show count; the cursor is shown
// while the count is not negative. Returns the new count.
int PlatShowCursor(int show);
