// The driver's hooks for the sections of SaveRestSections.h: each section's
// staged copy lives here from its read to its apply (or discard).
#include "SaveGame/SaveGameSections.h"
#include "SaveGame/SaveGameStream.h"
#include "SaveGame/SaveMagic.h"
#include "SaveGame/SaveRestSections.h"

namespace {

// Adapts each section's typed free functions to the uniform, untyped hooks of SaveSectionOps, so a
// caller can handle a section knowing only its number. Every RestOps instantiation owns one staged
// record, which its static hooks share: Read fills it, ReadExtension adds to it, and Apply or
// Discard empties it. The order therefore matters: ReadExtension belongs after Read and before
// Apply. RestSectionOps maps a section number to the matching table. The two extension functions
// default to null for sections that have no extension.
template <class Staged, void (*WriteFn)(SaveGameWriter&), bool (*ReadFn)(SaveGameReader&, Staged&),
          void (*ApplyFn)(const Staged&), void (*WriteExtFn)(SaveGameWriter&) = nullptr,
          bool (*ReadExtFn)(SaveGameReader&, Staged&) = nullptr>
struct RestOps
{
    static Staged& Copy()
    {
        // A function-local static is built on first use and is separate for each instantiation, so
        // two sections never share a record.
        static Staged staged;
        return staged;
    }
    // WriteFn gets only the writer, so saving leaves the staged copy alone.
    static bool Write(SaveGameWriter& out)
    {
        // WriteFn returns nothing; a failure shows only in the writer's state, as when
        // WriteScriptsSection calls out.Fail().
        WriteFn(out);
        return out.Ok();
    }
    static bool Read(SaveGameReader& in)
    {
        // Starting from defaults keeps values of an earlier read from leaking in. It also clears
        // the extension flags: hasRealTime, for instance, stays 0 unless ReadScriptsExtension sets
        // it, and ApplyScriptsSection then leaves the system timers alone.
        Copy() = Staged();
        // Both tests must pass, so a ReadFn that returns true on a failed reader still refuses the
        // section. A refused read leaves its partial record staged until Discard or the next Read.
        return ReadFn(in, Copy()) && in.Ok();
    }
    static bool Apply()
    {
        // ApplyFn returns void, so a problem inside it cannot be reported here and the hook
        // returns true regardless. Whatever can refuse a file has to be checked while reading.
        ApplyFn(Copy());
        // Drops the staged vectors and texts once they are used. A second Apply without a new Read
        // would hand ApplyFn a default record.
        Copy() = Staged();
        return true;
    }
    static void Discard() { Copy() = Staged(); }
    static bool WriteExtension(SaveGameWriter& out)
    {
        WriteExtFn(out);
        return out.Ok();
    }
    // Unlike Read, this does not reset the copy, because the extension completes the record that
    // Read has just staged.
    static bool ReadExtension(SaveGameReader& in) { return ReadExtFn(in, Copy()) && in.Ok(); }
    // The initialisers follow the member order of SaveSectionOps. A section without an extension,
    // such as MusicOps, gets null in the last two places, so callers must test these before
    // calling; the wrappers would otherwise call through a null function pointer.
    static constexpr SaveSectionOps kOps = {&Write,
                                            &Read,
                                            &Apply,
                                            &Discard,
                                            WriteExtFn != nullptr ? &WriteExtension : nullptr,
                                            ReadExtFn != nullptr ? &ReadExtension : nullptr};
};

using MusicOps = RestOps<MusicSection, WriteMusicSection, ReadMusicSection, ApplyMusicSection>;
using FogOps =
    RestOps<FogSection, WriteFogSection, ReadFogSection, ApplyFogSection, WriteFogExtension, ReadFogExtension>;
using ClockOps = RestOps<ClockSection, WriteClockSection, ReadClockSection, ApplyClockSection>;
using PlayersOps = RestOps<PlayersSection, WritePlayersSection, ReadPlayersSection, ApplyPlayersSection,
                           WritePlayersExtension, ReadPlayersExtension>;
using InterfaceOps = RestOps<InterfaceSection, WriteInterfaceSection, ReadInterfaceSection, ApplyInterfaceSection,
                             WriteInterfaceExtension, ReadInterfaceExtension>;
using CameraOps = RestOps<CameraSection, WriteCameraSection, ReadCameraSection, ApplyCameraSection>;
using WeatherOps = RestOps<WeatherSection, WriteWeatherSection, ReadWeatherSection, ApplyWeatherSection,
                           WriteWeatherExtension, ReadWeatherExtension>;
using TurnsOps = RestOps<TurnsSection, WriteTurnsSection, ReadTurnsSection, ApplyTurnsSection>;
using PeasantsOps = RestOps<PeasantsSection, WritePeasantsSection, ReadPeasantsSection, ApplyPeasantsSection,
                            WritePeasantsExtension, ReadPeasantsExtension>;
using SerpentsOps = RestOps<SerpentsSection, WriteSerpentsSection, ReadSerpentsSection, ApplySerpentsSection,
                            WriteSerpentsExtension, ReadSerpentsExtension>;
using BuildingsOps = RestOps<BuildingsSection, WriteBuildingsSection, ReadBuildingsSection, ApplyBuildingsSection,
                             WriteBuildingsExtension, ReadBuildingsExtension>;
using CryptsOps = RestOps<CryptsSection, WriteCryptsSection, ReadCryptsSection, ApplyCryptsSection,
                          WriteCryptsExtension, ReadCryptsExtension>;
using KeepOps =
    RestOps<KeepSection, WriteKeepSection, ReadKeepSection, ApplyKeepSection, WriteKeepExtension, ReadKeepExtension>;
using AIProfilesOps = RestOps<AIProfilesSection, WriteAIProfilesSection, ReadAIProfilesSection, ApplyAIProfilesSection>;
using AIOps = RestOps<AISection, WriteAISection, ReadAISection, ApplyAISection, WriteAIExtension, ReadAIExtension>;
using ScriptsOps = RestOps<ScriptsSection, WriteScriptsSection, ReadScriptsSection, ApplyScriptsSection,
                           WriteScriptsExtension, ReadScriptsExtension>;
using ProjectilesOps = RestOps<ProjectilesSection, WriteProjectilesSection, ReadProjectilesSection,
                               ApplyProjectilesSection, WriteProjectilesExtension, ReadProjectilesExtension>;
using BattleGearOps = RestOps<BattleGearSection, WriteBattleGearSection, ReadBattleGearSection, ApplyBattleGearSection,
                              WriteBattleGearExtension, ReadBattleGearExtension>;
using MagicAbilitiesOps = RestOps<MagicAbilitiesSection, WriteMagicAbilitiesSection, ReadMagicAbilitiesSection,
                                  ApplyMagicAbilitiesSection, WriteMagicAbilitiesExtension, ReadMagicAbilitiesExtension>;
using MagicObjectsOps = RestOps<MagicObjectsSection, WriteMagicObjectsSection, ReadMagicObjectsSection,
                                ApplyMagicObjectsSection, WriteMagicObjectsExtension, ReadMagicObjectsExtension>;
using DockingOps = RestOps<DockingSection, WriteDockingSection, ReadDockingSection, ApplyDockingSection>;

}  // namespace

// The returned table has static storage: it stays valid for the whole run and the caller must not
// free it.
const SaveSectionOps* RestSectionOps(int32_t number)
{
    switch (number) {
    case SAVE_SECTION_MUSIC:
        return &MusicOps::kOps;
    case SAVE_SECTION_FOG:
        return &FogOps::kOps;
    case SAVE_SECTION_GAME_CLOCK:
        return &ClockOps::kOps;
    case SAVE_SECTION_BUILDINGS:
        return &BuildingsOps::kOps;
    case SAVE_SECTION_CRYPTS:
        return &CryptsOps::kOps;
    case SAVE_SECTION_KEEP:
        return &KeepOps::kOps;
    case SAVE_SECTION_AI_PROFILES:
        return &AIProfilesOps::kOps;
    case SAVE_SECTION_AI:
        return &AIOps::kOps;
    case SAVE_SECTION_SCRIPTS:
        return &ScriptsOps::kOps;
    case SAVE_SECTION_PROJECTILES:
        return &ProjectilesOps::kOps;
    case SAVE_SECTION_PEASANTS:
        return &PeasantsOps::kOps;
    case SAVE_SECTION_SERPENTS:
        return &SerpentsOps::kOps;
    case SAVE_SECTION_PLAYERS:
        return &PlayersOps::kOps;
    case SAVE_SECTION_INTERFACE:
        return &InterfaceOps::kOps;
    case SAVE_SECTION_CAMERA:
        return &CameraOps::kOps;
    case SAVE_SECTION_WEATHER:
        return &WeatherOps::kOps;
    case SAVE_SECTION_TURNS:
        return &TurnsOps::kOps;
    case SAVE_SECTION_DOCKING:
        return &DockingOps::kOps;
    case SAVE_SECTION_BATTLE_GEAR:
        return &BattleGearOps::kOps;
    case SAVE_SECTION_MAGIC_ABILITIES:
        return &MagicAbilitiesOps::kOps;
    case SAVE_SECTION_MAGIC_OBJECTS:
        return &MagicObjectsOps::kOps;
    default:
        // A number without a case here yields null, so the caller must check the result before
        // using it. A new section needs both its alias above and a case in this switch.
        return nullptr;
    }
}
