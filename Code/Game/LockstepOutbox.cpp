/*
 * Keeps a non-owning pointer to the outbox installed last; Lockstep stops with a fatal error while
 * none is installed.
 */
#include "Game/LockstepOutbox.h"

#include "z_standard/Z_FatalError.h"
#include "z_standard/Z_String.h"

namespace {

LockstepOutbox* sOutbox = nullptr;

}  // namespace

LockstepOutbox& Lockstep()
{
    if (sOutbox == nullptr)
        Z_FatalStop(Z_String("A command is sent before the lockstep's command buffer exists."), "LockstepOutbox", 0);
    return *sOutbox;
}

void InstallLockstepOutbox(LockstepOutbox* outbox)
{
    sOutbox = outbox;
}
