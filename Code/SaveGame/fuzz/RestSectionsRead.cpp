// One of the sections of the players, turns, computer players, buildings,
// projectiles, scripts, battle gear, magic and single objects from any bytes: the first byte
// picks the section, the rest is read as a file of version 10 holds it,
// followed by the section's extension entry where it has one. Every read
// takes its bytes or refuses them without touching the running game, and
// what one input can make the reader allocate stays within the reader's
// budget for its size.
#include "SaveGame/SaveGameStream.h"
#include "SaveGame/SaveMagic.h"
#include "SaveGame/SaveRestSections.h"
#include "ScriptHost/SaveMarkers.h"

#include <cstddef>
#include <cstdint>

namespace {

template <class Section>
void ReadOne(SaveGameReader& in, bool (*read)(SaveGameReader&, Section&),
             bool (*extension)(SaveGameReader&, Section&) = nullptr)
{
    Section staged;
    if (read(in, staged) && in.Ok() && extension != nullptr)
        extension(in, staged);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 24))
        return 0;
    ResetMarkerCounter();
    SaveGameReader in(data + 1, static_cast<uint32_t>(size - 1), 10);
    switch (data[0] % 21) {
    case 0:
        ReadOne(in, ReadMusicSection);
        break;
    case 1:
        ReadOne(in, ReadFogSection, ReadFogExtension);
        break;
    case 2:
        ReadOne(in, ReadClockSection);
        break;
    case 3:
        ReadOne(in, ReadBuildingsSection, ReadBuildingsExtension);
        break;
    case 4:
        ReadOne(in, ReadPeasantsSection, ReadPeasantsExtension);
        break;
    case 5:
        ReadOne(in, ReadPlayersSection);
        break;
    case 6:
        ReadOne(in, ReadInterfaceSection, ReadInterfaceExtension);
        break;
    case 7:
        ReadOne(in, ReadCameraSection);
        break;
    case 8:
        ReadOne(in, ReadScriptsSection, ReadScriptsExtension);
        break;
    case 9:
        ReadOne(in, ReadWeatherSection);
        break;
    case 10:
        ReadOne(in, ReadProjectilesSection, ReadProjectilesExtension);
        break;
    case 11:
        ReadOne(in, ReadTurnsSection);
        break;
    case 12:
        ReadOne(in, ReadAIProfilesSection);
        break;
    case 13:
        ReadOne(in, ReadAISection, ReadAIExtension);
        break;
    case 14:
        ReadOne(in, ReadSerpentsSection, ReadSerpentsExtension);
        break;
    case 15:
        ReadOne(in, ReadCryptsSection, ReadCryptsExtension);
        break;
    case 16:
        ReadOne(in, ReadKeepSection, ReadKeepExtension);
        break;
    case 18:
        ReadOne(in, ReadBattleGearSection, ReadBattleGearExtension);
        break;
    case 19:
        ReadOne(in, ReadMagicAbilitiesSection, ReadMagicAbilitiesExtension);
        break;
    case 20:
        ReadOne(in, ReadMagicObjectsSection, ReadMagicObjectsExtension);
        break;
    default:
        ReadOne(in, ReadDockingSection);
        break;
    }
    return 0;
}
