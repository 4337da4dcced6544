// The saved-game driver: the file's head, the order of its sections, the
// trailing extension section and the two phases of a load.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Game/AppState.h"
#include "Game/FileNameSanitizer.h"
#include "Game/GameFeedback.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/PlayerManager.h"
#include "Game/ProgramLog.h"
#include "Game/TurnClock.h"
#include "SaveGame/SaveGameLoad.h"
#include "SaveGame/SaveGameSections.h"
#include "SaveGame/SaveGameSettings.h"
#include "SaveGame/SaveGameStream.h"
#include "SaveGame/SavedGameFiles.h"
#include "SaveGame/WorldObjectRecords.h"
#include "ScriptHost/BattleScriptManager.h"
#include "ScriptHost/SaveMarkers.h"
#include "UnitsAndBuildings/HorseSpawner.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/StaticObjectManager.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Random.h"

namespace {

// Set again at the start of each write; reading a file does not change it. The version of a file
// being loaded is kept in sLoad.
int32_t sSaveVersion = SAVE_FILE_VERSION;
// Set by ReadExtension before the entries are read and put back to 0 after they return, so that an
// entry's reader can ask which layout it is given.
int32_t sExtensionVersionRead = 0;
const char16_t kExtension[] = u".ot1";

// The file being loaded: its bytes, the head and set-up read from it and
// whether every section was read and checked (phase one done).
struct StagedFile
{
    // Filled by StageFile after a successful read; a check of bytes in memory leaves it empty.
    std::vector<uint8_t> bytes;
    // The gate for everything after phase one: ApplySection, GetLoadGameVersion and FinishLoadGame
    // use the other fields only while it is set. DiscardStaged leaves the set-up and the name as
    // they were, so they mean nothing once this is false.
    bool staged = false;
    uint32_t version = 0;
    int32_t gameMode = 0;
    int32_t localPlayer = 0;
    GameSetup setup;
    Z_String name;
    // The random streams of the extension section, when it was there.
    bool hasStreams = false;
    std::vector<Z_Random> streams;
    // The horse spawner's words (extension version 2).
    bool hasSpawner = false;
    std::vector<uint32_t> spawner;
};
StagedFile sLoad;

// What went wrong, on standard error (the game goes on).
void Report(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::fputs("saved game: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

// Looks in the core table first and then in the rest. The result may be null, and so may each
// operation in it, so callers test both.
const SaveSectionOps* OpsOf(int32_t number)
{
    if (const SaveSectionOps* ops = CoreSectionOps(number))
        return ops;
    return RestSectionOps(number);
}

// Empties the staged data of the sections as well as the driver's own. It runs before each read,
// after a failed one and at the end of a load, so nothing staged from one file can mix with
// another.
void DiscardStaged()
{
    for (int32_t n = 1; n <= SAVE_SECTION_COUNT; ++n)
        if (const SaveSectionOps* ops = OpsOf(n); ops != nullptr && ops->discard != nullptr)
            ops->discard();
    sLoad.bytes.clear();
    sLoad.bytes.shrink_to_fit();
    sLoad.staged = false;
    sLoad.version = 0;
    sLoad.hasStreams = false;
    sLoad.streams.clear();
    sLoad.hasSpawner = false;
    sLoad.spawner.clear();
}

// --- The random streams (the driver's entry of the extension section) -----------------

constexpr uint32_t kStreamWords = 624;

// The read position is a pointer into the stream's own state, which means nothing in another run,
// so it is written as an index: a pointer to m_State + 10 becomes 10.
void WriteStreams(SaveGameWriter& out)
{
    const Z_RandomStream* streams = Z_RandomStreams();
    out.U32(Z_RANDOM_STREAM_COUNT);
    for (int32_t i = 0; i < Z_RANDOM_STREAM_COUNT; ++i) {
        const Z_Random& r = *streams[i].stream;
        for (uint32_t k = 0; k < kStreamWords; ++k)
            out.U32(r.m_State[k]);
        out.I32(static_cast<int32_t>(r.m_Next - r.m_State));
        out.I32(r.m_Left);
        out.I32(r.m_Count);
    }
}

bool ReadStreams(SaveGameReader& in)
{
    // The streams have no names in the file and are matched by position, so a different count is
    // refused.
    if (in.U32() != static_cast<uint32_t>(Z_RANDOM_STREAM_COUNT))
        return in.Fail("the random streams do not match");
    // The vector gets its full size before any m_Next is set. Those pointers lead into the
    // elements themselves, so the vector must not grow or be copied before FinishLoadGame has used
    // them.
    sLoad.streams.assign(Z_RANDOM_STREAM_COUNT, Z_Random());
    for (Z_Random& r : sLoad.streams) {
        for (uint32_t k = 0; k < kStreamWords; ++k)
            r.m_State[k] = in.U32();
        const int32_t next = in.I32();
        r.m_Left = in.I32();
        r.m_Count = in.I32();
        // The index becomes a pointer, so it is checked first. 624 is allowed: it is one past the
        // last word, the position of a stream whose words are used up.
        if (next < 0 || next > static_cast<int32_t>(kStreamWords) || r.m_Left < -1 ||
            r.m_Left > static_cast<int32_t>(kStreamWords))
            return in.Fail("a random stream's state is out of range");
        r.m_Next = r.m_State + next;
    }
    sLoad.hasStreams = in.Ok();
    return in.Ok();
}

// The driver's clocks beside the streams: the horse spawner's counts,
// targets and timers.
void WriteClocks(SaveGameWriter& out)
{
    const std::vector<uint32_t> words = HorseSpawner::GetStateWords();
    out.U32(static_cast<uint32_t>(words.size()));
    for (uint32_t w : words)
        out.U32(w);
}

bool ReadClocks(SaveGameReader& in)
{
    // The expected count comes from the running spawner, not from the file, so the file cannot
    // choose how much memory is taken. A record of another length is refused whole.
    const size_t expected = HorseSpawner::GetStateWords().size();
    if (in.U32() != expected)
        return in.Fail("the horse spawner's record does not match");
    sLoad.spawner.resize(expected);
    for (uint32_t& w : sLoad.spawner)
        w = in.U32();
    sLoad.hasSpawner = in.Ok();
    return in.Ok();
}

// --- Writing ----------------------------------------------------------------------

bool WriteSections(SaveGameWriter& out, SavedGameLayout* layout)
{
    // Sections go out in number order, the order ReadWholeFile expects. One without a write
    // operation still gets its markers, since the reader checks them from the same table. The
    // recorded start and end include the markers around a section.
    for (int32_t n = 1; n <= SAVE_SECTION_COUNT && out.Ok(); ++n) {
        const SaveSectionInfo& info = GetSaveSectionInfo(n);
        const SaveSectionOps* ops = OpsOf(n);
        if (layout != nullptr)
            layout->sectionStart[n] = out.Size();
        if (info.markerBefore)
            out.Marker();
        // Failing the writer here ends the loop at its next test and makes the whole save fail.
        if (ops != nullptr && ops->write != nullptr && !ops->write(out)) {
            Report("Save failed in section %d (%s)", n, info.writeName);
            out.Fail();
        }
        if (info.markerAfter)
            out.Marker();
        if (layout != nullptr)
            layout->sectionEnd[n] = out.Size();
    }
    return out.Ok();
}

// One entry of the extension section: the owner, then the entry's bytes
// with their count in front.
template <class WriteEntry>
bool WriteExtensionEntry(SaveGameWriter& out, int32_t owner, WriteEntry write)
{
    // The byte count stands in front of the entry but is known only once the entry is written, so
    // it is first built in a writer of its own. The size test also keeps the count within its
    // 32-bit word. An entry of 100 bytes takes 108 in the file.
    SaveGameWriter entry;
    if (!write(entry) || !entry.Flush() || entry.Size() > SAVE_MAX_FILE_BYTES)
        return false;
    out.I32(owner);
    out.U32(static_cast<uint32_t>(entry.Size()));
    out.Raw(entry.Bytes().data(), static_cast<uint32_t>(entry.Size()));
    return out.Ok();
}

bool WriteExtension(SaveGameWriter& out)
{
    // Starts at 1 for the driver's own entry with owner 0. The condition of this count must stay
    // the same as that of the writing loop below, or the reader would look for too many or too few
    // entries.
    int32_t entries = 1;
    for (int32_t n = 1; n <= SAVE_SECTION_COUNT; ++n)
        if (const SaveSectionOps* ops = OpsOf(n); ops != nullptr && ops->writeExtension != nullptr)
            ++entries;
    out.Marker();
    out.I32(SAVE_EXTENSION_VERSION);
    out.I32(entries);
    // Streams first, then clocks: files of extension version 1 hold the streams alone, so newer
    // words can only follow them.
    bool ok = WriteExtensionEntry(out, 0, [](SaveGameWriter& e) {
        WriteStreams(e);
        WriteClocks(e);
        return e.Ok();
    });
    for (int32_t n = 1; ok && n <= SAVE_SECTION_COUNT; ++n)
        if (const SaveSectionOps* ops = OpsOf(n); ops != nullptr && ops->writeExtension != nullptr)
            ok = WriteExtensionEntry(out, n, ops->writeExtension);
    return ok && out.Ok();
}

// Writes the head, the set-up block, the numbered sections and the extension section. The marker
// counter is reset here as in ReadWholeFile, so that both sides count the same markers from the
// same start. Marker logging is switched on before the first marker is written.
bool WriteWholeFile(SaveGameWriter& out, SavedGameLayout* layout = nullptr)
{
    if (layout != nullptr)
        out.LogMarkers(&layout->markers);
    ResetMarkerCounter();
    sSaveVersion = SAVE_FILE_VERSION;
    out.I32(sSaveVersion);
    out.I32(gGameOptions.GetGameMode());
    out.I32(PlayerManager::GetLocalPlayer());
    out.Marker();
    BuildSettingsBlock(gGameSetup, out);
    out.Marker();
    if (!WriteSections(out, layout))
        return false;
    if (layout != nullptr)
        layout->extensionStart = out.Size();
    return WriteExtension(out) && out.Flush();
}

// --- Reading (phase one) ------------------------------------------------------------

bool ReadExtensionEntries(SaveGameReader& in);

// The version must be published before the entries are read, because their readers ask for it
// through SaveExtensionVersionRead.
bool ReadExtension(SaveGameReader& in)
{
    if (!in.Marker())
        return false;
    sExtensionVersionRead = in.Version({1, SAVE_EXTENSION_VERSION}, "the extension section has an unknown version");
    const bool ok = sExtensionVersionRead != 0 && ReadExtensionEntries(in);
    sExtensionVersionRead = 0;
    return ok;
}

bool ReadExtensionEntries(SaveGameReader& in)
{
    // There can be at most one entry for each section and one for the driver. Each takes at least
    // eight bytes, its owner and its size, so a count too large for the remaining bytes is
    // refused.
    const uint32_t entries = in.Count(SAVE_SECTION_COUNT + 1, 8);
    bool seen[SAVE_SECTION_COUNT + 1] = {};
    for (uint32_t i = 0; i < entries && in.Ok(); ++i) {
        const int32_t owner = in.I32();
        const uint32_t size = in.U32();
        // The entry gets a reader limited to its own bytes, and the outer reader goes on behind
        // them. An entry can thus be skipped unread, and its reader cannot run into the next one.
        SaveGameReader entry = in.Sub(size);
        if (!in.Ok())
            return false;
        // The range test comes first because the owner is the index into seen.
        if (owner < 0 || owner > SAVE_SECTION_COUNT || seen[owner])
            return in.Fail("the extension section names a section twice or one that does not exist");
        seen[owner] = true;
        if (owner == 0) {
            // Version 1 entries end after the streams; the spawner's words follow from version 2
            // on.
            if (ReadStreams(entry) && sExtensionVersionRead >= 2)
                ReadClocks(entry);
        } else {
            const SaveSectionOps* ops = OpsOf(owner);
            // Without the section itself its extra data would have nothing to belong to.
            if (!SaveFileHoldsSection(owner, in.Version()))
                return in.Fail("the extension section names a section the file does not hold");
            if (ops == nullptr || ops->readExtension == nullptr)
                continue;  // an entry this program does not use
            if (!ops->readExtension(entry) && in.Ok())
                return in.Fail("an entry of the extension section is not valid");
        }
        // Bytes left over mean that the writer and the reader disagree about the entry's layout,
        // so the file is refused instead of being loaded shifted.
        if (in.Ok() && !entry.AtEnd())
            return in.Fail("an entry of the extension section has bytes left over");
    }
    return in.Ok();
}

// What the sections name against the level the reload will build (the
// file's own unless the caller builds another): the level must load, and the static objects' slots must lie
// in the pool it makes. Read into a level of its own; the running game's
// stays as it is.
void CheckAgainstLevel(SaveGameReader& in, const Z_String& levelName, uint32_t version)
{
    auto level = std::make_unique<Level>();
    // Loading a level can change this global, which belongs to the running game, so it is kept and
    // put back whether or not the load succeeds.
    const float levelVersion = gLevelVersion;
    const bool loaded = level->Load(levelName) != 0;
    gLevelVersion = levelVersion;
    if (!loaded) {
        const std::string why = "its level cannot be loaded: " + level->GetLastError().GetUtf8();
        in.Fail(why.c_str());
        return;
    }
    const char* why = nullptr;
    // The pool never holds more than STATIC_OBJECT_CAPACITY, so the level's count is cut to that
    // before the saved slots are compared. Files without the static objects section have no slots
    // to compare.
    if (SaveFileHoldsSection(SAVE_SECTION_STATIC_OBJECTS, version) &&
        !StaticObjectsFitPool(std::min(level->GetStaticObjectCount(), STATIC_OBJECT_CAPACITY), &why))
        in.Fail(why);
}

// Phase one: reads and checks the whole file into the staging area, without changing the running
// game's mode or set-up. Most steps run only while the reader is still good, and one test at the
// end handles the failure: the error is copied out and everything staged is dropped. A null level
// means the map named in the file's own set-up.
bool ReadWholeFile(const uint8_t* data, uint32_t size, std::string* error, const Z_String* level)
{
    DiscardStaged();
    ResetMarkerCounter();
    SaveGameReader in(data, size);
    // Read unsigned, so a negative number is refused as well: -1 becomes 4294967295, which is
    // above SAVE_FILE_VERSION.
    const uint32_t version = in.U32();
    sLoad.gameMode = in.I32();
    sLoad.localPlayer = in.I32();
    if (in.Ok() && version > static_cast<uint32_t>(SAVE_FILE_VERSION))
        in.Fail("the file was written by a newer version of the game");
    if (in.Ok() && (sLoad.gameMode < 0 || sLoad.gameMode > 5 || sLoad.localPlayer < 0 || sLoad.localPlayer > 9))
        in.Fail("the file's head is out of range");
    // Section readers and the extension section ask the reader for the version, so it is set
    // before either runs.
    in.SetVersion(version);
    in.Marker();
    // The block is read over a copy of the running set-up, so whatever it does not set keeps the
    // current value, and gGameSetup itself stays unchanged until ApplyStagedHead.
    sLoad.setup = gGameSetup;
    if (in.Ok())
        ApplySettingsBlock(sLoad.setup, in);
    in.Marker();
    for (int32_t n = 1; n <= SAVE_SECTION_COUNT && in.Ok(); ++n) {
        // Older files lack the later sections together with their markers, so both are skipped;
        // reading a marker here would put the rest out of step.
        if (!SaveFileHoldsSection(n, version))
            continue;
        const SaveSectionInfo& info = GetSaveSectionInfo(n);
        const SaveSectionOps* ops = OpsOf(n);
        if (info.markerBefore)
            in.Marker();
        // The section's general message is used when its reader returned false without recording
        // an error itself.
        if (in.Ok() && ops != nullptr && ops->read != nullptr && !ops->read(in) && in.Ok())
            in.Fail(info.failure);
        if (info.markerAfter)
            in.Marker();
    }
    // A file may end after its last section. It then loads without the random streams and the
    // other extra data.
    if (in.Ok() && !in.AtEnd())
        ReadExtension(in);
    if (in.Ok() && !in.AtEnd())
        in.Fail("the file has bytes after its last section");
    // Comes last because it needs the map name and the staged static objects, and loading a level
    // is wasted on a file already refused.
    if (in.Ok())
        CheckAgainstLevel(in, level != nullptr ? *level : sLoad.setup.m_MapName, version);
    if (!in.Ok()) {
        if (error != nullptr)
            *error = in.Error();
        DiscardStaged();
        return false;
    }
    sLoad.version = version;
    sLoad.staged = true;
    return true;
}

bool ReadFileBytes(const Z_String& path, std::vector<uint8_t>& bytes, std::string* error)
{
    uint64_t size = 0;
    if (!Z_GetFileSize64(path, size)) {
        if (error != nullptr)
            *error = "no such saved game";
        return false;
    }
    // Both limits are tested before memory is taken. The upper one also keeps the size within the
    // 32-bit count passed to Read.
    if (size > SAVE_MAX_FILE_BYTES || size < SAVE_HEAD_BYTES) {
        if (error != nullptr)
            *error = size < SAVE_HEAD_BYTES ? "the file is too short to be a saved game" : "the file is too large";
        return false;
    }
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        if (error != nullptr)
            *error = "no memory to read the file";
        return false;
    }
    Z_File file;
    if (!file.OpenRead(path) || !file.Read(bytes.data(), 1, static_cast<uint32_t>(size))) {
        if (error != nullptr)
            *error = "the file cannot be read";
        return false;
    }
    return true;
}

// Phase one for a file on disk: on success the file's bytes and sections
// are staged.
bool StageFile(const Z_String& path, std::string* error, const Z_String* level)
{
    // The bytes stay in a local vector during the read, because ReadWholeFile begins by clearing
    // sLoad.bytes and would otherwise empty its own input. They are moved into the staging area
    // after success.
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes, error))
        return false;
    bool ok = false;
    try {
        ok = ReadWholeFile(bytes.data(), static_cast<uint32_t>(bytes.size()), error, level);
    } catch (const std::bad_alloc&) {
        // The exception leaves ReadWholeFile before its own clean-up, so the sections staged so
        // far are dropped here.
        DiscardStaged();
        if (error != nullptr)
            *error = "no memory to read the file";
        return false;
    }
    if (ok)
        sLoad.bytes = std::move(bytes);
    return ok;
}

// The staged head replaces the running game's mode, local player and set-up.
void ApplyStagedHead(const Z_String& savedGameName)
{
    gGameOptions.SetGameMode(sLoad.gameMode);
    PlayerManager::SetLocalPlayer(sLoad.localPlayer);
    gGameSetup = sLoad.setup;
    // Must follow the assignment above, which overwrites the whole set-up. The name is also kept
    // in sLoad, where BeginLoadGame uses it to recognise a file that is already staged.
    gGameSetup.m_SavedGamePath = savedGameName;
    // The mission script comes back with its saved state.
    gGameSetup.m_FreshStart = 0;
    sLoad.name = savedGameName;
}

// Phase two for one section. Returns 0 when nothing is staged or the apply fails, and 1 when it
// succeeds. A section the file is too old to hold, or one with nothing to apply, also counts as
// success, so old files pass through the same level start.
int32_t ApplySection(int32_t number)
{
    if (!sLoad.staged)
        return 0;
    if (!SaveFileHoldsSection(number, sLoad.version))
        return 1;
    const SaveSectionOps* ops = OpsOf(number);
    if (ops == nullptr || ops->apply == nullptr)
        return 1;
    const int32_t ok = ops->apply() ? 1 : 0;
    if (!ok)
        Report("Saved game: section %d (%s) could not be applied", number, GetSaveSectionInfo(number).loadName);
    return ok;
}

// Cuts at the last dot, whatever follows it: "camp.ot1" gives "camp", "camp.2.ot1" gives "camp.2",
// and ".ot1" gives an empty name. A name without a dot is returned whole.
Z_String WithoutExtension(const Z_String& name)
{
    const char16_t* wide = name.GetWide();
    uint32_t length = name.GetLength();
    for (uint32_t i = length; i > 0; --i)
        if (wide[i - 1] == u'.') {
            length = i - 1;
            break;
        }
    Z_String bare;
    bare.Assign(wide, length);
    return bare;
}

}  // namespace

// --- The version written ---------------------------------------------------------------

int32_t GetSaveVersion()
{
    return sSaveVersion;
}

int32_t SaveExtensionVersionRead()
{
    return sExtensionVersionRead;
}

// --- Names and paths ------------------------------------------------------------------

Z_String SavedGamesFolder()
{
    Z_String folder(Z_GetStartupDirectory());
    folder += u"\\Saved Games\\";
    return folder;
}

void GetSavedGamesFolder(Z_String& out)
{
    out = SavedGamesFolder();
}

bool SavedGameNameFrom(const Z_String& name, Z_String& bare)
{
    // The eight extra characters leave room for an extension; the bare name is then held to the
    // real limit. A name that is nothing but an extension is refused.
    if (name.IsEmpty() || name.GetLength() > SAVED_GAME_NAME_CHARS + 8)
        return false;
    bare = WithoutExtension(name);
    return !bare.IsEmpty() && IsBareName(bare, SAVED_GAME_NAME_CHARS);
}

// Saving, opening and deleting by name all come through here, so "camp" and "camp.ot1" mean the
// same file. On false the path is left unchanged.
bool SavedGamePath(const Z_String& name, Z_String& path)
{
    Z_String bare;
    if (!SavedGameNameFrom(name, bare))
        return false;
    path = SavedGamesFolder();
    path += bare;
    path += kExtension;
    return true;
}

// --- Saving -----------------------------------------------------------------------------

int32_t SaveGameToPath(const Z_String& path)
{
    if (!IsSaveGameEnabled())
        return 0;
    // No script is in the middle of an event while its state is written.
    BattleScriptManager::FinishSuspendedScripts();
    // The file is written beside its place and renamed over it once whole.
    Z_String temp;
    Z_GetTempPathFor(path, temp);
    if (temp.IsEmpty())
        return 0;
    bool ok = false;
    {
        // The inner scope ends the writer and the file before the rename, which Windows refuses
        // for a file that is still open.
        Z_File file;
        if (!file.OpenWrite(temp))
            return 0;
        SaveGameWriter out(file);
        // On the disk before it takes the old file's place, so that a crash
        // of the machine leaves the old file or the new one whole.
        ok = WriteWholeFile(out) && file.Flush();
        // Close stands first so that it runs even after a failed write; with the operands swapped,
        // a failure would skip it.
        ok = file.Close() && ok;
    }
    // If the write or the rename failed, the temporary file is removed and the earlier saved game
    // keeps its place.
    if (!ok || !Z_RenameFile(temp, path)) {
        Z_DeleteFile(temp);
        Report("The game could not be saved");
        return 0;
    }
    return 1;
}

// The same file as SaveGameToPath writes, but in memory. The caller's bytes are replaced only on
// success; a layout may already be partly filled when the save fails.
int32_t SaveGameToBytes(std::vector<uint8_t>& bytes, SavedGameLayout* layout)
{
    if (!IsSaveGameEnabled())
        return 0;
    BattleScriptManager::FinishSuspendedScripts();
    SaveGameWriter out;
    if (!WriteWholeFile(out, layout))
        return 0;
    bytes = out.TakeBytes();
    return 1;
}

int32_t SaveGameFile(const Z_String& name)
{
    Z_String path;
    if (!IsSaveGameEnabled() || !SavedGamePath(name, path))
        return 0;
    // The folder may not exist before the first save, so it is made before the temporary file is
    // opened.
    if (!Z_CreateDirectoryTree(SavedGamesFolder()) || !SaveGameToPath(path))
        return 0;
    ShellLog(Z_String("Saved game \"%s\" written at game turn %u", name.GetUtf8().c_str(), GameTurnClock().GetGameTurn()));
    return 1;
}

// --- Loading ------------------------------------------------------------------------------

bool CheckSavedGameBytes(const uint8_t* data, uint32_t size, std::string* error, const Z_String* level)
{
    // Runs phase one and then drops the result, so nothing is applied. It uses the same staging
    // area as a real load, so a game staged before this call has to be staged again.
    bool ok = false;
    try {
        ok = ReadWholeFile(data, size, error, level);
    } catch (const std::bad_alloc&) {
        if (error != nullptr)
            *error = "no memory to read the file";
    }
    DiscardStaged();
    return ok;
}

int32_t StageSavedGameFile(const Z_String& path, const Z_String& savedGameName, std::string* error,
                           const Z_String* level)
{
    if (!IsSaveGameEnabled()) {
        if (error != nullptr)
            *error = "loading is disabled";
        return 0;
    }
    // Unlike OpenSavedGame, this replaces the head but leaves the application state alone;
    // starting the reload is up to the caller.
    if (!StageFile(path, error, level))
        return 0;
    ApplyStagedHead(savedGameName);
    return 1;
}

int32_t OpenSavedGame(const Z_String& name)
{
    BattleScriptManager::ClearCampaignGlobals();
    if (!IsSaveGameEnabled())
        return 0;
    Z_String path;
    if (!SavedGamePath(name, path) || !Z_FileExists(path))
        return 0;
    std::string error;
    // The null level checks the file against the map it names itself, the one the reload will
    // build once the staged set-up has replaced the running one.
    if (!StageFile(path, &error, nullptr)) {
        Report("The saved game cannot be loaded: %s", error.c_str());
        ShellLog(Z_String("Saved game \"%s\" refused: %s", name.GetUtf8().c_str(), error.c_str()));
        return 0;
    }
    // From here on the file is known to be readable. The steps above return before the sounds, the
    // mode, the set-up or the application state are touched.
    Feedback().StopAllSounds(1.0f);
    ApplyStagedHead(name);
    SetAppState(APP_STATE_RELOAD);
    // Needs the set-up from the file, so it comes after ApplyStagedHead.
    Feedback().LobbyPlayerName(gGameSetup.m_Slots[0].m_Name);
    FogOfWar::MarkAllBuildingSightDirty();
    FogOfWar::MarkAllUnitSightDirty();
    Feedback().FullScreenViewport();
    return 1;
}

int32_t DeleteSavedGame(const Z_String& name)
{
    Z_String path;
    if (!SavedGamePath(name, path) || !Z_FileExists(path))
        return 0;
    return Z_DeleteFile(path) ? 1 : 0;
}

// --- The level start's side of a load -----------------------------------------------------

int32_t BeginLoadGame(const Z_String& name)
{
    // The usual case: OpenSavedGame or StageSavedGameFile has staged this file under the same
    // name. The names are compared as given, so "camp" opened and "camp.ot1" asked for here reads
    // the file again.
    if (sLoad.staged && sLoad.name == name)
        return 1;
    // A name that was not opened through OpenSavedGame: read it now, still
    // before any section is applied.
    Z_String path;
    // A name that is not a plain saved-game name is taken as a path.
    if (!SavedGamePath(name, path))
        path = name;
    std::string error;
    // The head is not applied on this way in, so the level being started is the one in the running
    // set-up, and the file is checked against that map instead of its own.
    if (!StageFile(path, &error, &gGameSetup.m_MapName)) {
        Report("The saved game cannot be loaded: %s", error.c_str());
        return 0;
    }
    sLoad.name = name;
    return 1;
}

uint32_t GetLoadGameVersion()
{
    return sLoad.staged ? sLoad.version : 0;
}

// Ends a load: puts back the random streams and the spawner's words, then drops everything staged,
// after which ApplySection returns 0. Random numbers drawn earlier in the level start do not
// matter, as the streams are overwritten here. Older files without these entries leave both as the
// level start made them.
void FinishLoadGame()
{
    if (sLoad.staged && sLoad.hasStreams) {
        const Z_RandomStream* streams = Z_RandomStreams();
        for (int32_t i = 0; i < Z_RANDOM_STREAM_COUNT; ++i) {
            Z_Random& r = *streams[i].stream;
            const Z_Random& saved = sLoad.streams[static_cast<size_t>(i)];
            std::memcpy(r.m_State, saved.m_State, sizeof r.m_State);
            // The position is carried over as an offset, so a saved index of 10 becomes r.m_State
            // + 10. Copying the pointer itself would leave the stream reading from sLoad.streams,
            // which is cleared a few lines below.
            r.m_Next = r.m_State + (saved.m_Next - saved.m_State);
            r.m_Left = saved.m_Left;
            r.m_Count = saved.m_Count;
        }
    }
    if (sLoad.staged && sLoad.hasSpawner)
        HorseSpawner::SetStateWords(sLoad.spawner);
    if (sLoad.staged)
        ShellLog(Z_String("Saved game \"%s\" loaded at game turn %u", sLoad.name.GetUtf8().c_str(),
                          GameTurnClock().GetGameTurn()));
    DiscardStaged();
}

// This and the functions below each apply one staged section, with the result described at
// ApplySection. They need a staged file and must run before FinishLoadGame drops it.
int32_t LoadMusic()
{
    return ApplySection(SAVE_SECTION_MUSIC);
}
int32_t LoadFOW()
{
    return ApplySection(SAVE_SECTION_FOG);
}
int32_t LoadGameTimer()
{
    return ApplySection(SAVE_SECTION_GAME_CLOCK);
}
int32_t LoadPaths()
{
    return ApplySection(SAVE_SECTION_PATHS);
}
int32_t LoadPathingGroupManager()
{
    return ApplySection(SAVE_SECTION_PATHING_GROUPS);
}
int32_t LoadUnits()
{
    return ApplySection(SAVE_SECTION_UNITS);
}
int32_t LoadBuildings()
{
    return ApplySection(SAVE_SECTION_BUILDINGS);
}
int32_t LoadVisualBuildings()
{
    return ApplySection(SAVE_SECTION_VISUAL_BUILDINGS);
}
int32_t LoadObjects()
{
    return ApplySection(SAVE_SECTION_WORLD_OBJECTS);
}
// The slots were already compared with the level's pool in CheckAgainstLevel, so the level built
// must be the one that was checked.
int32_t LoadStaticObjects()
{
    return ApplySection(SAVE_SECTION_STATIC_OBJECTS);
}
int32_t LoadVisualObjects()
{
    return ApplySection(SAVE_SECTION_VISUAL_OBJECTS);
}
int32_t LoadPeasantManager()
{
    return ApplySection(SAVE_SECTION_PEASANTS);
}
int32_t LoadPlayers()
{
    return ApplySection(SAVE_SECTION_PLAYERS);
}
// Saved selections are handles, so this has to come after LoadUnits and LoadBuildings.
int32_t LoadInterface2D()
{
    return ApplySection(SAVE_SECTION_INTERFACE);
}
// The section behind this name is the camera's.
int32_t LoadGameMain()
{
    return ApplySection(SAVE_SECTION_CAMERA);
}
int32_t LoadBattleScript()
{
    return ApplySection(SAVE_SECTION_SCRIPTS);
}
int32_t LoadWeather()
{
    return ApplySection(SAVE_SECTION_WEATHER);
}
int32_t LoadProjectiles()
{
    return ApplySection(SAVE_SECTION_PROJECTILES);
}
int32_t LoadTurns()
{
    return ApplySection(SAVE_SECTION_TURNS);
}
int32_t LoadAIPlayerProfileManager()
{
    return ApplySection(SAVE_SECTION_AI_PROFILES);
}
int32_t LoadAI()
{
    return ApplySection(SAVE_SECTION_AI);
}
int32_t LoadParticles()
{
    return ApplySection(SAVE_SECTION_PARTICLES);
}
int32_t LoadBattleGear()
{
    return ApplySection(SAVE_SECTION_BATTLE_GEAR);
}
int32_t LoadMagicAbilities()
{
    return ApplySection(SAVE_SECTION_MAGIC_ABILITIES);
}
int32_t LoadMagicObjects()
{
    return ApplySection(SAVE_SECTION_MAGIC_OBJECTS);
}
int32_t LoadSerpentManager()
{
    return ApplySection(SAVE_SECTION_SERPENTS);
}
int32_t LoadCrypManager()
{
    return ApplySection(SAVE_SECTION_CRYPTS);
}
int32_t LoadKeepManager()
{
    return ApplySection(SAVE_SECTION_KEEP);
}
int32_t LoadDockingManager()
{
    return ApplySection(SAVE_SECTION_DOCKING);
}
