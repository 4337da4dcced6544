/*
 * Carries out the fatal stop: Z_FatalStop runs the registered clean-ups, shows one message box
 * through Z_FatalError and ends the process. The list gCleanups has no lock of its own; each
 * public call that touches it first raises gFatalCounter, and only the one that moved it from -1
 * to 0 goes on. The others skip their work but still lower the counter, so it returns to -1.
 */
#include "z_standard/Z_FatalError.h"

#include "Platform/PlatSystem.h"
#include "z_standard/Z_List.h"

#include <atomic>

namespace {

struct CleanupRecord {
    Z_FatalCleanupFn callback = nullptr;
    void* argument = nullptr;
};

// Registration order; constant-initialised, so it is usable before any
// static constructor runs.
constinit Z_List<CleanupRecord> gCleanups;

// -1 when idle; anything else while a clean-up operation or a fatal error is
// under way.
std::atomic<int32_t> gFatalCounter{-1};

// Set while the out-of-memory stop makes its message.
std::atomic<bool> gOutOfMemoryStop{false};

constexpr const char* kFatalCaption = "Zorvan Fatal";
constexpr uint32_t kFatalStyle = PLAT_MB_ICONHAND | PLAT_MB_TASKMODAL | PLAT_MB_SETFOREGROUND;

Z_List<CleanupRecord>::Node* FindCleanup(Z_FatalCleanupFn callback) {
    for (auto* node = gCleanups.GetHead(); node != nullptr; node = node->Next()) {
        if (node->Data().callback == callback) {
            return node;
        }
    }
    return nullptr;
}

}  // namespace

void Z_AddFatalCleanup(Z_FatalCleanupFn callback, void* argument) {
    // fetch_add returns the old value: -1 + 1 = 0 passes, while 0 + 1 = 1 is refused and the
    // registration is dropped without notice.
    if (gFatalCounter.fetch_add(1) + 1 <= 0) {
        if (callback != nullptr && FindCleanup(callback) == nullptr) {
            gCleanups.AddTail(CleanupRecord{callback, argument});
        }
    }
    gFatalCounter.fetch_sub(1);
}

void Z_RemoveFatalCleanup(Z_FatalCleanupFn callback) {
    if (gFatalCounter.fetch_add(1) + 1 <= 0) {
        if (auto* node = FindCleanup(callback)) {
            gCleanups.RemoveNode(node);
        }
    }
    gFatalCounter.fetch_sub(1);
}

void Z_RunFatalCleanup() {
    if (gFatalCounter.fetch_add(1) + 1 <= 0) {
        while (auto* node = gCleanups.GetTail()) {
            // The copy is needed because the node is gone before the callback runs. The counter
            // stays raised meanwhile, so a callback that adds or removes clean-ups changes
            // nothing.
            CleanupRecord record = node->Data();
            gCleanups.RemoveNode(node);
            record.callback(record.argument);
        }
    }
    gFatalCounter.fetch_sub(1);
}

void Z_FatalError(const char16_t* message, Z_String file, Z_String line) {
    (void)file;
    (void)line;
    if (gFatalCounter.fetch_add(1) + 1 < 1) {
        Z_String text(message);
        const char* narrow = text.GetNarrow();
        Plat_MessageBox(narrow != nullptr ? narrow : "", kFatalCaption, kFatalStyle);
    } else if (Z_IsDebuggerPresent()) {
        Plat_DebugBreak();
    }
    gFatalCounter.fetch_sub(1);
}

bool Z_IsDebuggerPresent() {
    return Plat_IsDebuggerPresent();
}

void Z_FatalStop(const Z_String& message, const char* file, int line) {
    // This has to finish first: while the clean-up holds the counter, Z_FatalError would show no
    // box.
    Z_RunFatalCleanup();
    Z_String fileText(file);
    Z_String lineText(static_cast<int32_t>(line));
    const char16_t* text = message.GetWide();
    Z_FatalError(text != nullptr ? text : u"", fileText, lineText);
    if (Z_IsDebuggerPresent()) {
        Plat_DebugBreak();
    }
    Plat_ExitProcess(1);
}

void Z_FatalOutOfMemory(const char* file, int line) {
    // exchange returns the earlier value, so the first entry goes on to build the message and a
    // later one, from the same or another thread, takes this short way out.
    if (gOutOfMemoryStop.exchange(true)) {
        // Making the message ran out of memory too: the plain texts only.
        if (gFatalCounter.load() == -1) {
            Plat_MessageBox("Out of memory.", kFatalCaption, kFatalStyle);
        }
        Plat_ExitProcess(1);
    }
    Z_FatalStop(Z_String("Out of memory."), file, line);
}
