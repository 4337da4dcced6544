#include "Game/DetailTargets.h"

#include "z_standard/Z_FatalError.h"
#include "z_standard/Z_String.h"

namespace {

constexpr uint32_t kMaxTargets = 16;

struct Target
{
    int32_t rank;
    DetailSetter setter;
};

// Plain arrays, constant-initialised: registration may run before any
// constructor of this file.
Target sTargets[DETAIL_KIND_COUNT][kMaxTargets];
uint32_t sCounts[DETAIL_KIND_COUNT];

}  // namespace

bool RegisterDetailTarget(DetailKind kind, int32_t rank, DetailSetter setter)
{
    if (kind >= DETAIL_KIND_COUNT || setter == nullptr || sCounts[kind] >= kMaxTargets)
        Z_FatalStop(Z_String("A detail setter cannot be registered."), "DetailTargets", 0);
    Target* list = sTargets[kind];
    uint32_t i = sCounts[kind]++;
    // Kept sorted by rank (a later equal rank after the earlier one).
    while (i > 0 && list[i - 1].rank > rank) {
        list[i] = list[i - 1];
        --i;
    }
    list[i] = Target{rank, setter};
    return true;
}

void ApplyDetail(DetailKind kind, int32_t value)
{
    if (kind >= DETAIL_KIND_COUNT)
        return;
    for (uint32_t i = 0; i < sCounts[kind]; ++i)
        sTargets[kind][i].setter(value);
}
