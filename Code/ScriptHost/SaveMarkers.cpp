/*
 * Stamps and checks the section markers of a save stream against one counter, which writing,
 * reading and the streams' own markers share, so it has to be reset before each file.
 */
#include "ScriptHost/SaveMarkers.h"

#include "z_standard/Z_FatalError.h"
#include "z_standard/Z_File.h"

namespace {
int32_t sMarkerCounter = 0;
}

void StoreValidate(Z_File& file)
{
    const uint8_t marker[5] = {'G', 'O', 'O', 'D', static_cast<uint8_t>(sMarkerCounter & 0xFF)};
    ++sMarkerCounter;
    if (!file.Write(marker, 1, sizeof marker))
        Z_FatalStop(Z_String("StoreValidate() Failed"), __FILE__, __LINE__);
}

bool ReadValidate(Z_File& file)
{
    uint8_t marker[5];
    if (!file.Read(marker, 1, sizeof marker))
        return false;
    if (marker[0] != 'G' || marker[1] != 'O' || marker[2] != 'O' || marker[3] != 'D')
        return false;
    // Taken before the increment, as in writing; after 255 the expected byte wraps to 0.
    const uint8_t expected = static_cast<uint8_t>(sMarkerCounter & 0xFF);
    ++sMarkerCounter;
    return marker[4] == expected;
}

void ResetMarkerCounter()
{
    sMarkerCounter = 0;
}

int32_t GetMarkerCounter()
{
    return sMarkerCounter;
}

int32_t AdvanceMarkerCounter()
{
    return sMarkerCounter++;
}
