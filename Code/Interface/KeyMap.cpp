// The key map, its built-in defaults, its key files and the display text of
// its bindings.
#include "Interface/KeyMap.h"

#include <vector>

#include "Data/DatLoader.h"
#include "Interface/KeyFileFormat.h"
#include "Game/ProgramLog.h"
#include "Game/GlobalObjects.h"
#include "Interface/PlayerProfileManager.h"
#include "z_standard/Z_ByteOrder.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_TextTable.h"

namespace {

// Indexed by key-map slot, not by command. A command reaches its entry through SlotOf or
// HotKeySlots, while key files, GetBindings and SetBindings copy the array in plain slot order.
KeyBinding sKeys[KEY_MAP_BINDINGS] = {};
bool sKeysInitialised = false;
bool sHasDefaults = false;
Z_String sKeySource;

const char16_t kUserKeyFile[] = u"\\Interface\\Keys\\User Keys.key";
const char16_t kDefaultKeyFile[] = u"\\Interface\\Keys\\Zorvan Keys.key";
const char16_t kKeyNameTable[] = u"\\Interface\\Text\\DIK_Keys";

void UnbindAll()
{
    for (KeyBinding& k : sKeys)
        k = KeyBinding{-1, 0, 0};
    sKeysInitialised = true;
}

void EnsureKeys()
{
    // Static storage starts as zeros, and scan code 0 does not mean unbound, so the first access
    // writes the -1 entries unless something has already filled the map.
    if (!sKeysInitialised)
        UnbindAll();
}

// The key-map slot of every command: the fifth field of its hot-key row.
// A table whose slots are not 156 distinct slots of the key map (a game-data
// file without hot-key rows names slot 0 for every command) cannot place the
// bindings; then, as before the game data is loaded, command c uses slot c.
void HotKeySlots(int32_t* slots)
{
    // The identity mapping goes in first, so that each early return below leaves the caller with a
    // usable slot for every command.
    for (int32_t c = 0; c < static_cast<int32_t>(KEY_MAP_BINDINGS); ++c)
        slots[c] = c;
    if (!gDatLoader.IsLoaded())
        return;
    int32_t fromTable[KEY_MAP_BINDINGS];
    bool taken[KEY_MAP_BINDINGS] = {};
    for (int32_t c = 0; c < static_cast<int32_t>(KEY_MAP_BINDINGS); ++c) {
        const int32_t slot = gDatLoader.GetHotKeys(c)->c4;
        // A repeated slot rejects the whole table. With slot 0 in every row, command 0 takes slot
        // 0, command 1 finds it taken and the identity mapping stands.
        if (slot < 0 || slot >= static_cast<int32_t>(KEY_MAP_BINDINGS) || taken[slot]) {
            static bool sSaid = false;
            // The slots are worked out again on every lookup, so without this flag a bad table
            // would fill the log with the same line.
            if (!sSaid)
                ShellLog("The hot-key table names no usable key-map slots; each key command uses its own slot");
            sSaid = true;
            return;
        }
        taken[slot] = true;
        fromTable[c] = slot;
    }
    // Copied only after all 156 rows have passed; copying row by row could mix table slots with
    // identity slots and put two commands on one entry.
    for (uint32_t c = 0; c < KEY_MAP_BINDINGS; ++c)
        slots[c] = fromTable[c];
}

// The slot of a command; -1 for a command outside the table.
int32_t SlotOf(int32_t command)
{
    if (command < 0 || command >= static_cast<int32_t>(KEY_MAP_BINDINGS))
        return -1;
    // Nothing is cached, so lookups follow the hot-key table as soon as it is loaded. Bindings
    // already stored stay in their slots and do not move with their commands.
    int32_t slots[KEY_MAP_BINDINGS];
    HotKeySlots(slots);
    return slots[command];
}

// The built-in defaults: runs of commands bound to runs of keys.
struct DefaultRun
{
    // Key i of the run goes to command firstCommand + i, and the whole run shares one mask.
    int32_t firstCommand;
    int32_t mask;
    std::vector<int32_t> keys;
};

const int32_t kDigits[] = {2, 3, 4, 5, 6, 7, 8, 9, 10};
const int32_t kNumPad[] = {79, 80, 81, 75, 76, 77, 71, 72, 73};

const std::vector<DefaultRun>& DefaultRuns()
{
    // The runs cover commands 0 to 155 without gap or overlap, so lengthening one makes it run
    // into the commands of another. The first run binds commands 0 to 8 with mask 12: command 2
    // gets scan code 4.
    static const std::vector<DefaultRun> runs = {
        {0, 12, std::vector<int32_t>(std::begin(kDigits), std::end(kDigits))},
        {9, 3, std::vector<int32_t>(std::begin(kDigits), std::end(kDigits))},
        {88, 48, std::vector<int32_t>(std::begin(kDigits), std::end(kDigits))},
        {97, 0, std::vector<int32_t>(std::begin(kDigits), std::end(kDigits))},
        {49, 0, std::vector<int32_t>(std::begin(kNumPad), std::end(kNumPad))},
        {119, 3, std::vector<int32_t>(std::begin(kNumPad), std::end(kNumPad))},
        {136, 0, {59, 60, 61, 62, 63, 64, 65, 66}},
        {18, 0, {16, 30, 44}},
        {21, 3, {33}},
        {22, 0, {21, 22, 15}},
        {25, 3, {11}},
        {26, 0, {46, 50, 18, 23, 35, 57}},
        {32, 0, {12}},
        {33, 3, {32}},
        {34, 0, {32}},
        {48, 0, {33}},
        {58, 0, {14, 34, 13, 1}},
        {62, 0, {67}},
        {63, 0, {38}},
        {76, 0, {24, 25, 210, 211}},
        {80, 3, {38}},
        {81, 3, {31}},
        {82, 0, {68}},
        {83, 0, {208, 203, 205, 200}},
        {87, 3, {30}},
        {128, 0, {49, 28, 31, 20, 48, 47, 19, 17}},
        {35, 15, {30, 19, 48, 32, 50, 33, 37, 25, 49, 31, 20, 17, 38}},
        {64, 15, {30, 48, 46, 33, 37, 25, 31, 20, 21, 19, 17, 38}},
        {106, 15, {30, 48, 37, 50, 49, 25, 34, 31, 19, 47, 20, 17, 38}},
        {144, 15, {48, 46, 50, 37, 25, 16, 35, 20, 47, 17, 38, 31}},
    };
    return runs;
}

Z_String StartupFile(const char16_t* tail)
{
    Z_String path(Z_GetStartupDirectory());
    path += tail;
    return path;
}

bool IsUserKeyFile(const Z_String& path)
{
    return path == StartupFile(kUserKeyFile);
}

}  // namespace

void KeyMap::Clear()
{
    UnbindAll();
}

void KeyMap::SetDefaultBindings()
{
    UnbindAll();
    // One slot table serves the whole fill; calling SlotOf for each command would rebuild it 156
    // times.
    int32_t slots[KEY_MAP_BINDINGS];
    HotKeySlots(slots);
    for (const DefaultRun& run : DefaultRuns())
        for (size_t i = 0; i < run.keys.size(); ++i)
            sKeys[slots[run.firstCommand + static_cast<int32_t>(i)]] = KeyBinding{run.keys[i], run.mask, 1};
    sHasDefaults = true;
}

void KeyMap::InitDefaults()
{
    SetDefaultBindings();
}
bool KeyMap::HasDefaults()
{
    return sHasDefaults;
}

int32_t KeyMap::SetBinding(int32_t command, int32_t scanCode, int32_t event, int32_t mask)
{
    // The event comes before the mask in the parameters but after it in KeyBinding, so the two
    // change places here.
    return SetEntry(command, KeyBinding{scanCode, mask, event});
}

int32_t KeyMap::SetEntry(int32_t command, const KeyBinding& entry)
{
    const int32_t slot = SlotOf(command);
    if (slot < 0)
        return 0;
    EnsureKeys();
    sKeys[slot] = entry;
    return 1;
}

const KeyBinding* KeyMap::GetEntry(int32_t command)
{
    const int32_t slot = SlotOf(command);
    if (slot < 0)
        return nullptr;
    EnsureKeys();
    // Points into the live key map: a later change of the slot shows through the pointer, so copy
    // the entry to keep it.
    return &sKeys[slot];
}

int32_t KeyMap::GetKey(int32_t command)
{
    const KeyBinding* k = GetEntry(command);
    // -1 stands both for an unbound command and for one outside the table; GetEntry tells them
    // apart.
    return k != nullptr ? k->scanCode : -1;
}

int32_t KeyMap::GetMask(int32_t command)
{
    const KeyBinding* k = GetEntry(command);
    return k != nullptr ? k->modifiers : 0;
}

int32_t KeyMap::GetEvent(int32_t command)
{
    const KeyBinding* k = GetEntry(command);
    return k != nullptr ? k->value : 0;
}

bool KeyMap::ChooseFile(Z_String& path, int32_t force)
{
    path = StartupFile(kUserKeyFile);
    // With force set, the user path is returned even when no such file exists yet.
    if (force != 0 || Z_FileExists(path))
        return true;
    path = StartupFile(kDefaultKeyFile);
    if (Z_FileExists(path))
        return true;
    path.Empty();
    return false;
}

int32_t KeyMap::ParseFile(const uint8_t* data, size_t size, KeyBinding* bindings, Z_String* reason)
{
    if (size < KEY_FILE_HEADER_BYTES) {
        if (reason)
            *reason = "it is too short to hold the entry count";
        return 0;
    }
    const uint32_t count = Z_ReadLE32(data);
    // This limit keeps the loop inside the caller's array, which must have room for 156 bindings.
    if (count > KEY_FILE_MAX_ENTRIES) {
        if (reason)
            *reason = Z_String("it says %u entries, more than the %u a key map holds", count, KEY_FILE_MAX_ENTRIES);
        return 0;
    }
    const uint8_t* p = data + KEY_FILE_HEADER_BYTES;
    size_t left = size - KEY_FILE_HEADER_BYTES;
    for (uint32_t i = 0; i < count; ++i, p += KEY_FILE_ENTRY_BYTES, left -= KEY_FILE_ENTRY_BYTES) {
        // Tested before each entry is read. A count of 3 followed by 24 bytes stores two entries,
        // then fails with "it ends after 2 of its 3 entries". Bytes after the last counted entry
        // are ignored.
        if (left < KEY_FILE_ENTRY_BYTES) {
            if (reason)
                *reason = Z_String("it ends after %u of its %u entries", i, count);
            return 0;
        }
        // The cast brings negative values back: 0xFFFFFFFF in the file becomes scan code -1,
        // unbound.
        bindings[i] = KeyBinding{static_cast<int32_t>(Z_ReadLE32(p)), static_cast<int32_t>(Z_ReadLE32(p + 4)),
                                 static_cast<int32_t>(Z_ReadLE32(p + 8))};
    }
    return 1;
}

bool KeyMap::Read(const Z_String& path)
{
    // ParseFile overwrites only the entries the file holds, so a file with a smaller count keeps
    // the defaults in the remaining slots.
    SetDefaultBindings();
    sKeySource = path;
    // A key file is never larger than the whole table; one byte more tells a
    // longer file from a full one.
    uint8_t image[KEY_FILE_MAX_BYTES + 1];
    uint32_t size = 0;
    Z_String reason;
    bool ok = false;
    Z_File file;
    if (!file.OpenRead(path)) {
        reason = "it cannot be opened";
    } else {
        uint64_t total = 0;
        if (!file.GetSize64(total))
            reason = "its size cannot be read";
        else {
            size = static_cast<uint32_t>(total < sizeof(image) ? total : sizeof(image));
            // An empty file skips the read and goes on to ParseFile, which reports it as too
            // short.
            if (size > 0 && !file.Read(image, size, 1))
                reason = "it cannot be read";
            else
                ok = ParseFile(image, size, sKeys, &reason) == 1;
        }
        // Closed before the file may be renamed aside below.
        file.Close();
    }
    if (ok)
        return true;
    ShellLog(Z_String("The key file %s was not used: %s", path, reason));
    // Only the user's own key file is moved aside; any other file that fails to read stays where
    // it is.
    if (IsUserKeyFile(path) && Z_FileExists(path)) {
        const Z_String kept = PlayerProfileManager::SetAside(path);
        if (kept.IsEmpty())
            ShellLog(Z_String("The key file %s could not be kept aside and is left as it is", path));
        else
            ShellLog(Z_String("The key file %s was kept as %s; the default keys are used", path, kept));
    }
    return false;
}

bool KeyMap::Write(const Z_String& path)
{
    EnsureKeys();
    // Exactly 4 + 156 * 12 = 1876 bytes. The loop writes KEY_MAP_BINDINGS entries, so that
    // constant must not exceed KEY_FILE_MAX_ENTRIES.
    uint8_t image[KEY_FILE_MAX_BYTES];
    Z_WriteLE32(image, KEY_MAP_BINDINGS);
    uint8_t* p = image + KEY_FILE_HEADER_BYTES;
    for (const KeyBinding& k : sKeys) {
        Z_WriteLE32(p, static_cast<uint32_t>(k.scanCode));
        Z_WriteLE32(p + 4, static_cast<uint32_t>(k.modifiers));
        Z_WriteLE32(p + 8, static_cast<uint32_t>(k.value));
        p += KEY_FILE_ENTRY_BYTES;
    }
    return Z_SaveFileSafely(path, image, sizeof(image));
}

void KeyMap::LoadDefaultFile()
{
    const Z_String path = StartupFile(kDefaultKeyFile);
    // A failed Read may have put some of the file's entries into the map, so the defaults are set
    // again.
    if (!Read(path))
        SetDefaultBindings();
    // Replaces the path that Read stored, whether or not the file was usable.
    sKeySource = Z_String("default");
}

void KeyMap::GetBindings(KeyBinding* out)
{
    EnsureKeys();
    for (uint32_t i = 0; i < KEY_MAP_BINDINGS; ++i)
        out[i] = sKeys[i];
}

void KeyMap::SetBindings(const KeyBinding* in)
{
    for (uint32_t i = 0; i < KEY_MAP_BINDINGS; ++i)
        sKeys[i] = in[i];
    // Without this, the next EnsureKeys would take the map for unfilled and unbind everything just
    // copied in. The source and the defaults flag are left to the caller.
    sKeysInitialised = true;
}

namespace {

// Runs a step that fills the key map and hands back what it made, leaving
// the key map, its source and its defaults flag as they were.
template <class F>
void BindingsOf(F fill, KeyBinding* out)
{
    // The fill step works on the shared map itself, so the bindings, source and flag are all saved
    // first. GetBindings also makes sure that an unfilled map is saved as unbound entries.
    KeyBinding kept[KEY_MAP_BINDINGS];
    KeyMap::GetBindings(kept);
    const Z_String source = sKeySource;
    const bool hadDefaults = sHasDefaults;
    fill();
    KeyMap::GetBindings(out);
    KeyMap::SetBindings(kept);
    sKeySource = source;
    sHasDefaults = hadDefaults;
}

}  // namespace

void KeyMap::GetBuiltInBindings(KeyBinding* out)
{
    BindingsOf([] { SetDefaultBindings(); }, out);
}

void KeyMap::GetDefaultFileBindings(KeyBinding* out)
{
    BindingsOf([] { LoadDefaultFile(); }, out);
}

int32_t KeyMap::GetSlot(int32_t command)
{
    return SlotOf(command);
}

bool KeyMap::CopyFromProfile(const Z_String& profileName)
{
    PlayerProfile profile;
    if (PlayerProfileManager::FindProfile(profile, profileName) == nullptr)
        return false;
    // Reached only when the profile was found, so an unknown name leaves both the bindings and the
    // source unchanged.
    SetBindings(profile.GetKeyBindings());
    sKeySource = profileName;
    return true;
}

const Z_String& KeyMap::GetSource()
{
    return sKeySource;
}

void KeyMap::FormatBinding(Z_String& out, int32_t scanCode, int32_t mask)
{
    const Z_TextTableHandle names = Z_LoadTextTable(StartupFile(kKeyNameTable));
    const Z_TextTable* table = names != nullptr ? Z_GetTextTable(names) : nullptr;
    // Each modifier owns two bits and either one is enough: mask 15 has ctrl and shift bits and
    // leads to prefix 302.
    const bool ctrl = (mask & 3) != 0, shift = (mask & 12) != 0, alt = (mask & 48) != 0;
    uint32_t prefixId = 0;
    // Combinations are tested before single modifiers; otherwise ctrl with shift would stop at the
    // ctrl prefix.
    if (ctrl && alt && shift)
        prefixId = 300;
    else if (ctrl && alt)
        prefixId = 301;
    else if (ctrl && shift)
        prefixId = 302;
    else if (alt && shift)
        prefixId = 303;
    else if (ctrl)
        prefixId = 304;
    else if (alt)
        prefixId = 305;
    else if (shift)
        prefixId = 306;
    out.Empty();
    Z_String text;
    if (prefixId != 0 && table != nullptr && Z_GetText(table, text, prefixId))
        out += text;
    out += " ";
    // Codes outside 0..255 use text 0, which also keeps a key's id clear of the prefix ids 300 to
    // 306 in the same table.
    const uint32_t keyId = scanCode >= 0 && scanCode < 256 ? static_cast<uint32_t>(scanCode) : 0;
    text.Empty();
    if (table != nullptr && Z_GetText(table, text, keyId))
        out += text;
    if (names != nullptr)
        Z_ReleaseTextTable(names);
}

void KeyMap::GetBindingText(Z_String& out, int32_t command)
{
    const KeyBinding* k = GetEntry(command);
    if (k == nullptr) {
        // Gives a command outside the table the same text as an unbound key without modifiers.
        FormatBinding(out, -1, 0);
        return;
    }
    FormatBinding(out, k->scanCode, k->modifiers);
}
