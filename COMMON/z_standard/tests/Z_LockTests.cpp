/*
 * Checks that the thread holding a critical section can enter it again, while a second thread's
 * TryEnter fails until the owner has left as many times as it entered.
 */
#include "z_standard/Z_Lock.h"

#include <gtest/gtest.h>

namespace
{
struct Probe
{
    Z_CriticalSection* section;
    bool acquired;
};

bool TryFromAnotherThread(Z_CriticalSection& section)
{
    Probe probe{&section, false};
    PlatThread* t = PlatThread_Start(
        [](void* p) {
            auto* probe = static_cast<Probe*>(p);
            probe->acquired = probe->section->TryEnter();
            if (probe->acquired)
                probe->section->Leave();
        },
        &probe);
    // The join must come before probe is read, since the other thread writes to it through a
    // pointer.
    PlatThread_Join(t);
    return probe.acquired;
}
} // namespace

TEST(Z_CriticalSectionTest, IsRecursiveForItsOwnerAndExcludesOthers)
{
    Z_CriticalSection section;
    section.Enter();
    {
        Z_AutoLock again(section); // the owner enters a second time
        EXPECT_FALSE(TryFromAnotherThread(section));
    }
    EXPECT_FALSE(TryFromAnotherThread(section)); // one Enter is still open
    section.Leave();
    EXPECT_TRUE(TryFromAnotherThread(section));
}
