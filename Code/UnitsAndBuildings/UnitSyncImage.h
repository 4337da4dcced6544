// The fixed 1108-byte image of a unit's simulated state that the unit
// manager folds into the sync checksum (or writes to the desync log) after
// each game turn; two machines computing the same units give the same
// images. Words are little-endian; unlisted words stay zero.
#pragma once

#include <cstdint>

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
    // Writes the image to the game log as a unit record.
    void WriteToLog() const;
    const uint8_t* GetBytes() const { return m_Bytes; }
    uint32_t GetWord(uint32_t offset) const;
    // The learned techniques' bits folded into the one word of the image.
    static uint32_t FoldTechniques(const uint32_t* words, uint32_t bits);

private:
    void PutWord(uint32_t offset, uint32_t value);
    void PutInt(uint32_t offset, int32_t value) { PutWord(offset, static_cast<uint32_t>(value)); }
    void PutFloat(uint32_t offset, float value);
    void PutHalf(uint32_t offset, int32_t value);

    uint8_t m_Bytes[UNIT_SYNC_IMAGE_BYTES];
};
