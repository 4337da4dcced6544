#include "UnitsAndBuildings/UnitSyncImage.h"

#include <bit>
#include <cstring>

#include "Game/SyncRecords.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitModel.h"

UnitSyncImage::UnitSyncImage() { std::memset(m_Bytes, 0, sizeof m_Bytes); }

uint32_t UnitSyncImage::GetWord(uint32_t offset) const
{
    return static_cast<uint32_t>(m_Bytes[offset]) | static_cast<uint32_t>(m_Bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(m_Bytes[offset + 2]) << 16 | static_cast<uint32_t>(m_Bytes[offset + 3]) << 24;
}

namespace {

uint32_t ReverseBits(uint32_t v)
{
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
    return (v >> 16) | (v << 16);
}

}  // namespace

// Bit i of the techniques, from the first, goes in as: rotate left by one,
// then xor the bit into bit 0. Over a whole word of 32 bits the rotations
// come round and bit j ends at bit 31 - j: the word reversed. Over the last
// n bits the value turns by n and bit j ends at bit n - 1 - j.
uint32_t UnitSyncImage::FoldTechniques(const uint32_t* words, uint32_t bits)
{
    uint32_t folded = 0;
    if (words == nullptr)
        return 0;
    const uint32_t whole = bits / 32, rest = bits % 32;
    for (uint32_t i = 0; i < whole; ++i)
        folded ^= ReverseBits(words[i]);
    if (rest != 0) {
        folded = (folded << rest) | (folded >> (32 - rest));
        folded ^= ReverseBits(words[whole] & ((1u << rest) - 1u)) >> (32 - rest);
    }
    return folded;
}

// Fill writes the same bytes every time (the image starts zeroed and the
// words it never writes stay zero), so it does not clear the image first.
void UnitSyncImage::Fill(Unit& u)
{
    auto vector = [&](uint32_t offset, const Z_Vector& v) {
        PutFloat(offset, v.x);
        PutFloat(offset + 4, v.y);
        PutFloat(offset + 8, v.z);
    };
    PutInt(0, u.GetHandle());
    PutInt(4, u.GetClan());
    vector(8, u.m_Position);
    vector(20, u.m_Velocity);
    PutFloat(32, u.m_Orientation.x);
    PutFloat(36, u.m_Orientation.y);
    PutFloat(40, u.m_Orientation.z);
    PutFloat(44, u.m_Orientation.w);
    PutInt(48, u.m_EngageTargetHandle);
    // Words the table leaves open carry further simulated fields.
    PutInt(52, u.m_InBuilding);
    PutInt(56, u.m_BuildingSlot);
    PutInt(60, u.m_WarParty);
    PutInt(64, u.m_JobCategory);
    PutInt(68, static_cast<int32_t>(u.m_Region));
    const Order* current = u.GetCurrentOrder();
    PutHalf(72, current ? current->m_Kind : 0);
    PutHalf(74, current ? current->m_Priority : 0);
    PutInt(76, u.m_DeathStarted);
    PutInt(80, u.m_Kind);
    PutInt(84, u.m_Owner);
    PutInt(88, static_cast<int32_t>(u.m_DeathTime));
    PutInt(92, u.m_SightCached);
    PutFloat(96, u.m_SightRadius);
    PutInt(100, u.m_Health);
    PutInt(104, u.m_Stamina);
    PutFloat(108, u.m_Velocity.Length());
    PutInt(112, u.m_Riding);
    PutInt(116, u.m_Led);
    PutInt(120, u.m_TargetIsWildHorse);
    PutInt(124, u.m_HorseClan);
    PutInt(128, static_cast<int32_t>(u.m_Water));
    PutInt(132, u.m_FadeHold);
    PutInt(136, static_cast<int32_t>(u.m_Rice));
    PutInt(140, u.m_TextureSet);
    PutInt(144, u.m_TargetBuilding);
    PutInt(148, u.m_StableHandle);
    PutInt(152, u.m_Withering);
    PutWord(UNIT_SYNC_TECHNIQUES_OFFSET, FoldTechniques(u.m_Techniques.GetWords(), u.m_Techniques.GetBitCount()));
    PutInt(160, static_cast<int32_t>(u.m_DockFadeStart));
    PutInt(164, u.m_DotActive);
    PutInt(168, u.m_DotDamage);
    PutInt(172, u.m_IsAmbient);
    PutInt(176, u.m_DotTime);
    PutInt(180, u.m_CheckCounter);
    PutInt(184, u.m_Avoiding);
    PutInt(188, u.m_OrderFlag);
    PutInt(192, static_cast<int32_t>(u.m_OrderFlagTime));
    PutInt(196, u.m_EngageStarted);
    PutInt(200, u.m_MeleeEngaged);
    PutInt(204, u.m_RangedEngaged);
    PutInt(208, u.m_HasDeferredOrder);
    PutInt(212, u.m_LeashHandle);
    PutInt(216, u.m_LeashClass);
    PutInt(220, u.m_LeashPosValid);
    PutInt(224, u.m_ReservedByCaster);
    vector(228, u.m_AnchorPos);
    PutInt(240, u.m_Invulnerable);
    PutInt(244, u.m_WatchAfterMove);
    vector(248, u.m_LeashPos);
    PutInt(260, u.m_FadeDir);
    // Word 264 keeps its place in the layout but no longer holds the fade
    // level, which the drawn frame writes: it holds 1.0, the level of a unit
    // that is not fading.
    PutFloat(264, 1.0f);
    PutInt(268, u.m_IdleVariantCounter);
    PutInt(272, u.m_EngageTargetClass);
    PutInt(276, u.m_pMount ? u.m_pMount->GetHandle() : 0xFFFF);
    PutInt(280, u.m_pRider ? u.m_pRider->GetHandle() : 0xFFFF);
    PutInt(284, u.m_pClaimedHorse ? u.m_pClaimedHorse->GetHandle() : 0xFFFF);
    PutInt(288, u.m_pClaimingRider ? u.m_pClaimingRider->GetHandle() : 0xFFFF);
    PutInt(292, u.m_JobCategory);
    PutFloat(296, u.m_RideHeight);
    PutHalf(300, u.GetAnimation());
    PutHalf(302, u.GetAnimationEntry());
    PutFloat(304, u.GetAnimationPosition());
    PutFloat(308, u.GetModel() ? UnitModel::GetSkeletonValue(u.GetModel()) : 0.0f);
    PutInt(312, u.GetOrderCount());
    // 316..435: the motion code's per-turn diagnostic vectors (not kept).
    // 436..567: the motion block: the straight move's goal.
    vector(436, u.m_MoveGoal);
    PutFloat(448, u.m_SpeedFactors[0]);
    PutFloat(452, u.m_SpeedFactors[1]);
    PutFloat(456, u.m_SpeedFactors[2]);
    PutInt(1104, u.m_AvoidBuildings);
}

// The words Fill writes: words that stay zero add nothing to the checksum's
// sums, and the checksum of a run of words continued over the next run is the
// checksum of both at once, so the image's checksum is that of these runs.
// A word written outside them must widen them.
namespace {
struct WrittenRun {
    uint32_t offset;
    uint32_t bytes;
};
constexpr WrittenRun kWrittenRuns[] = {{0, 316}, {436, 24}, {1104, 4}};
}  // namespace

uint32_t UnitSyncImage::AddToChecksum(uint32_t checksum) const
{
    for (const WrittenRun& run : kWrittenRuns)
        checksum = ComputeSyncChecksum(m_Bytes + run.offset, run.bytes, checksum);
    return checksum;
}

void UnitSyncImage::AddTo(SyncChecksumSums& sums) const
{
    for (const WrittenRun& run : kWrittenRuns)
        sums.Add(m_Bytes + run.offset, run.bytes);
}

void UnitSyncImage::WriteToLog() const { WriteSyncRecord(GAMELOG_UNIT, m_Bytes, UNIT_SYNC_IMAGE_BYTES); }
