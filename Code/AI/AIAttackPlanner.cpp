#include "AI/AI.h"
#include "AI/AIWarData.h"

// --- The computer player's war parties ----------------------------------------------------

int32_t AI::TakeFreeWarParty()
{
    for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i) {
        if (!m_WarParties[i].IsActive()) {
            m_WarParties[i].Start(m_PlayerSlot, this, i);
            return i;
        }
    }
    return -1;
}

float AI::GetEffectiveness(int32_t entry, int32_t mission) const
{
    return AIWarData::Effectiveness(entry, mission);
}

int32_t AI::GetGatheringPartyEntries(int32_t* entries, int32_t capacity)
{
    for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i) {
        const AIWarParty& p = m_WarParties[i];
        if (!p.IsActive() || p.IsLaunched())
            continue;
        int32_t n = 0;
        for (const AIWarPartySlot& s : p.m_Slots)
            if (s.IsPending() && n < capacity)
                entries[n++] = s.m_Entry;
        return n;
    }
    return -1;
}
