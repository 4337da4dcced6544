// Locks of the base library.
//
// Z_CriticalSection is a recursive lock created and destroyed with its owner:
// the thread that holds it may enter it again, and each Enter needs a Leave.
#pragma once

#include "Platform/PlatThread.h"

class Z_CriticalSection
{
public:
    Z_CriticalSection() = default;
    ~Z_CriticalSection() = default;
    Z_CriticalSection(const Z_CriticalSection&) = delete;
    Z_CriticalSection& operator=(const Z_CriticalSection&) = delete;

    void Enter() { m_Section.Enter(); }
    bool TryEnter() { return m_Section.TryEnter(); }
    void Leave() { m_Section.Leave(); }

private:
    PlatRecursiveLock m_Section;
};

// Holds a critical section for the lifetime of a scope.
class Z_AutoLock
{
public:
    explicit Z_AutoLock(Z_CriticalSection& section) : m_Section(section) { m_Section.Enter(); }
    ~Z_AutoLock() { m_Section.Leave(); }
    Z_AutoLock(const Z_AutoLock&) = delete;
    Z_AutoLock& operator=(const Z_AutoLock&) = delete;

private:
    Z_CriticalSection& m_Section;
};
