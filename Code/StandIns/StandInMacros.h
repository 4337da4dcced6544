// Shared shapes of the stand-in managers: a lifecycle that starts empty and
// succeeds, and an object detail value kept as given.
#pragma once

#include <cstdint>

// Expands at file scope to the definitions of Init and Shutdown, so the class must already declare
// both and only one source file may expand it for that class. Pasting the name into the flag gives
// each class its own, so several expansions can share a file. Init returns 1 on a repeated call
// too.
#define OT_LIFECYCLE_STANDIN(name)                      \
    namespace {                                         \
    bool s##name##Running = false;                      \
    }                                                   \
    int32_t name::Init()                                \
    {                                                   \
        s##name##Running = true;                        \
        return 1;                                       \
    }                                                   \
    void name::Shutdown()                               \
    {                                                   \
        s##name##Running = false;                       \
    }

// The value is stored without a range check and reads as 0 until first set. The pasted variable
// name differs from the lifecycle flag's, so both macros can serve one class in one file.
#define OT_OBJECT_DETAIL_STANDIN(name)                  \
    namespace {                                         \
    int32_t s##name##Detail = 0;                        \
    }                                                   \
    void name::SetObjectDetail(int32_t value)           \
    {                                                   \
        s##name##Detail = value;                        \
    }                                                   \
    int32_t name::GetObjectDetail()                     \
    {                                                   \
        return s##name##Detail;                         \
    }
