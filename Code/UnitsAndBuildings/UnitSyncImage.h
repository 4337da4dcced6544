// The fixed 1108-byte image of a unit's simulated state that the unit
// manager folds into the sync checksum (or writes to the desync log) after
// each game turn; two machines computing the same units give the same
// images. Words are little-endian; unlisted words stay zero.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

class SyncChecksumSums;
class Unit;

constexpr uint32_t UNIT_SYNC_IMAGE_BYTES = 1108;
// Offset of the folded learned techniques.
constexpr uint32_t UNIT_SYNC_TECHNIQUES_OFFSET = 156;

class UnitSyncImage
{
public:
    UnitSyncImage();
    void Fill(Unit& unit);
    uint32_t AddToChecksum(uint32_t checksum) const;
    // Adds the image to sums kept open over many records (what chaining
    // AddToChecksum over them gives in the end).
    void AddTo(SyncChecksumSums& sums) const;
    // Writes the image to the game log as a unit record.
    void WriteToLog() const;
    const uint8_t* GetBytes() const { return m_Bytes; }
    uint32_t GetWord(uint32_t offset) const;
    // The learned techniques' bits folded into the one word of the image.
    static uint32_t FoldTechniques(const uint32_t* words, uint32_t bits);

private:
    void PutWord(uint32_t offset, uint32_t v)
    {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(m_Bytes + offset, &v, 4);
        } else {
            m_Bytes[offset] = static_cast<uint8_t>(v);
            m_Bytes[offset + 1] = static_cast<uint8_t>(v >> 8);
            m_Bytes[offset + 2] = static_cast<uint8_t>(v >> 16);
            m_Bytes[offset + 3] = static_cast<uint8_t>(v >> 24);
        }
    }
    void PutInt(uint32_t offset, int32_t value) { PutWord(offset, static_cast<uint32_t>(value)); }
    void PutFloat(uint32_t offset, float value) { PutWord(offset, std::bit_cast<uint32_t>(value)); }
    void PutHalf(uint32_t offset, int32_t value)
    {
        m_Bytes[offset] = static_cast<uint8_t>(value);
        m_Bytes[offset + 1] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> 8);
    }

    uint8_t m_Bytes[UNIT_SYNC_IMAGE_BYTES];
};
