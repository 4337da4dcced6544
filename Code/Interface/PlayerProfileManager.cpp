/*
 * Keeps the profiles in a list in memory, headed by a default profile that is never written to
 * disk. LoadAll saves and empties the old list, then fills it again from the profile folder. The
 * lookups hand out copies together with a handle, and a change to a copy counts only once
 * UpdateProfile has put it back in the list, which also saves it. The player name is held apart
 * from the list and goes to the registry in SaveAll.
 */
#include "Interface/PlayerProfileManager.h"

#include "Game/FrontEndText.h"
#include "Game/ProgramLog.h"
#include "z_standard/Z_Constants.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_List.h"
#include "z_standard/Z_Registry.h"
#include "z_standard/Z_TextTable.h"

namespace {

typedef Z_List<PlayerProfile>::Node ProfileNode;

struct ProfileState
{
    Z_List<PlayerProfile> list;
    Z_String defaultName;
    Z_String folder;
    // True only while the code here updates the default profile itself; at other times
    // UpdateProfile refuses that name.
    bool defaultPermission = false;
};

ProfileState& Profiles()
{
    static ProfileState s;
    return s;
}

// Never destroyed: read by the lobby's and the set-up's exit paths.
Z_String& PlayerNameOfMachine()
{
    static Z_String* name = new Z_String;
    return *name;
}

// A text of the front end's table; the fallback when the table lacks it.
Z_String FrontEndText(uint32_t id, const char16_t* fallback)
{
    Z_String text;
    const Z_TextTable* table = Z_GetTextTable(gFrontEndText);
    if (table == nullptr || !Z_GetText(table, text, id) || text.IsEmpty())
        text = Z_String(fallback);
    return text;
}

ProfileNode* FindNode(const Z_String& name)
{
    if (name.IsEmpty())
        return nullptr;
    for (ProfileNode* n = Profiles().list.GetHead(); n != nullptr; n = n->Next())
        if (n->Data().GetName().IsEqual(name))
            return n;
    return nullptr;
}

ProfileNode* FindNodeById(uint32_t id)
{
    for (ProfileNode* n = Profiles().list.GetHead(); n != nullptr; n = n->Next())
        if (n->Data().GetId() == id)
            return n;
    return nullptr;
}

// Compares pointers without following the handle, so one whose node was removed can still be
// tested.
bool IsListed(PlayerProfileHandle handle)
{
    for (ProfileNode* n = Profiles().list.GetHead(); n != nullptr; n = n->Next())
        if (n == handle)
            return true;
    return false;
}

// With ids 1, 2 and 4 in the list this gives 3; 0 is never given and marks a profile not yet
// listed.
uint32_t LowestFreeId()
{
    uint32_t id = 1;
    while (PlayerProfileManager::HasProfileId(id))
        ++id;
    return id;
}

int CollectFile(const Z_String& path, void* user, uint32_t attributes)
{
    if (attributes & Z_FILE_ATTRIBUTE_DIRECTORY)
        return 0;
    Z_String extension;
    path.GetExtension(extension);
    if (extension.IsEqual(PROFILE_EXTENSION))
        static_cast<std::vector<Z_String>*>(user)->push_back(path);
    return 0;
}

}  // namespace

int32_t PlayerProfileManager::Init()
{
    LoadAll();
    return 1;
}

void PlayerProfileManager::Shutdown()
{
    SaveAll();
}

Z_String PlayerProfileManager::GetFolder()
{
    if (Profiles().folder.IsEmpty()) {
        Z_String folder(Z_GetStartupDirectory());
        folder += PROFILE_FOLDER;
        return folder;
    }
    Z_String folder = Profiles().folder;
    folder.AddBackslash();
    return folder;
}

// The folder is looked up at each load and save, so profiles already listed are from now on
// written to the new one.
void PlayerProfileManager::SetFolder(const Z_String& folder)
{
    Profiles().folder = folder;
}

const Z_String& PlayerProfileManager::GetDefaultName()
{
    return Profiles().defaultName;
}

// Tries the added ending .unreadable, then .unreadable.1 up to .unreadable.999. The new ending
// also keeps CollectFile from picking the file up again. An empty result means the file stayed
// where it was.
Z_String PlayerProfileManager::SetAside(const Z_String& path)
{
    Z_String target = path + u".unreadable";
    for (uint32_t n = 1; Z_FileExists(target) && n < 1000; ++n)
        target = path + Z_String(".unreadable.%d", n);
    if (Z_FileExists(target) || !Z_RenameFile(path, target))
        target.Empty();
    return target;
}

void PlayerProfileManager::LoadAll()
{
    SaveAll();
    ProfileState& s = Profiles();
    s.list.Init(8, 8);
    // Set before any profile is made, since Save and UpdateProfile recognise the default profile
    // by this name.
    s.defaultName = FrontEndText(254, u"Default");
    {
        // The list is empty here, so this profile becomes its head with id 1. CreateProfile lists
        // it under a player name, and the update then puts the default name in its place.
        PlayerProfile profile;
        PlayerProfileHandle handle = CreateProfile(profile);
        profile.SetName(s.defaultName);
        s.defaultPermission = true;
        UpdateProfile(handle, profile);
        s.defaultPermission = false;
    }
    // The paths are taken first: loading converts old files, which writes and
    // removes files of this folder.
    std::vector<Z_String> paths;
    Z_String pattern = GetFolder();
    pattern += u"*";
    Z_EnumFolder(pattern, CollectFile, &paths, Z_ENUM_FILES);
    for (const Z_String& path : paths) {
        PlayerProfile profile;
        if (!profile.Load(path)) {
            const Z_String kept = SetAside(path);
            if (kept.IsEmpty())
                ShellLog(Z_String("The player profile %s could not be read and is left as it is", path));
            else
                ShellLog(Z_String("The player profile %s could not be read; it was kept as %s", path, kept));
            continue;
        }
        // A further profile of a listed name, the default name included, is not listed; its file
        // stays.
        if (HasProfileNamed(profile.GetName()))
            continue;
        profile.SetId(LowestFreeId());
        s.list.AddTail(profile);
    }
}

// Leaves the list empty, so handles given out before are no longer valid.
void PlayerProfileManager::SaveAll()
{
    ProfileState& s = Profiles();
    for (ProfileNode* n = s.list.GetHead(); n != nullptr; n = n->Next()) {
        PlayerProfile copy = n->Data();
        copy.Save();
    }
    s.list.RemoveAll();
    Z_String name;
    GetPlayerName(name);
    Z_RegWriteString(REG_LAST_PROFILE_NAME, name);
}

PlayerProfileHandle PlayerProfileManager::CreateProfile(PlayerProfile& profile)
{
    profile.SetDefaults();
    const Z_String base = FrontEndText(220, u"Player");
    // If the base name is taken, a number is added and raised from 1 until a name is free. The new
    // profile stays in memory until UpdateProfile or SaveAll saves it.
    if (!profile.SetName(base)) {
        for (uint32_t n = 1;; ++n) {
            Z_String candidate = base;
            candidate += n;
            if (profile.SetName(candidate))
                break;
        }
    }
    profile.SetId(LowestFreeId());
    return Profiles().list.AddTail(profile);
}

PlayerProfileHandle PlayerProfileManager::FindProfile(PlayerProfile& profile, const Z_String& name)
{
    ProfileNode* n = FindNode(name);
    if (n != nullptr)
        profile = n->Data();
    return n;
}

PlayerProfileHandle PlayerProfileManager::FindProfileById(PlayerProfile& profile, uint32_t id)
{
    ProfileNode* n = FindNodeById(id);
    if (n != nullptr)
        profile = n->Data();
    return n;
}

bool PlayerProfileManager::HasProfileNamed(const Z_String& name)
{
    return FindNode(name) != nullptr;
}

bool PlayerProfileManager::HasProfileId(uint32_t id)
{
    return FindNodeById(id) != nullptr;
}

bool PlayerProfileManager::UpdateProfile(PlayerProfileHandle handle, const PlayerProfile& profile)
{
    ProfileState& s = Profiles();
    if (handle == nullptr || !IsListed(handle))
        return false;
    // The incoming name is tested, so another profile cannot be renamed to the default name
    // either.
    const bool isDefault = profile.GetName().IsEqual(s.defaultName);
    if (isDefault && !s.defaultPermission)
        return false;
    ProfileNode* n = static_cast<ProfileNode*>(const_cast<void*>(handle));
    // Equal ids are required so that a handle cannot be used to replace its profile with a
    // different one.
    if (n->Data().GetId() != profile.GetId())
        return false;
    n->Data() = profile;
    // Saving through the node clears the dirty mark of the list's copy. After a failed save the
    // mark stays, so SaveAll tries again.
    if (!isDefault)
        n->Data().Save();
    return true;
}

// The file is deleted even if no such profile is listed, and after the name check the result
// speaks of the file alone.
bool PlayerProfileManager::DeleteProfile(const PlayerProfile& profile)
{
    if (profile.GetName().IsEqual(Profiles().defaultName))
        return false;
    if (ProfileNode* n = FindNode(profile.GetName()))
        Profiles().list.RemoveNode(n);
    return profile.DeleteFile();
}

void PlayerProfileManager::ResetDefaultProfile()
{
    ProfileState& s = Profiles();
    PlayerProfile profile;
    PlayerProfileHandle handle = FindProfile(profile, s.defaultName);
    if (handle == nullptr)
        return;
    // SetDefaults zeroes the id and empties the name. The id must be back before SetName, which
    // would otherwise take the listed default profile for another one, and UpdateProfile compares
    // it too.
    const uint32_t id = profile.GetId();
    profile.SetDefaults();
    profile.SetId(id);
    profile.SetName(s.defaultName);
    s.defaultPermission = true;
    UpdateProfile(handle, profile);
    s.defaultPermission = false;
}

PlayerProfileHandle PlayerProfileManager::First(PlayerProfile& profile)
{
    ProfileNode* n = Profiles().list.GetHead();
    if (n != nullptr)
        profile = n->Data();
    return n;
}

// A handle whose node was removed ends the walk with null. At the end of the list profile keeps
// its last value.
PlayerProfileHandle PlayerProfileManager::Next(PlayerProfileHandle handle, PlayerProfile& profile)
{
    if (handle == nullptr || !IsListed(handle))
        return nullptr;
    ProfileNode* n = static_cast<const ProfileNode*>(handle)->Next();
    if (n != nullptr)
        profile = n->Data();
    return n;
}

void PlayerProfileManager::FillComboBox(Z_ComboBox& box)
{
    box.Clear();
    ProfileState& s = Profiles();
    for (ProfileNode* n = s.list.GetHead(); n != nullptr;) {
        ProfileNode* next = n->Next();
        if (n->Data().GetName().IsEmpty()) {
            // Copied because the node is gone by the time the file is deleted; next was taken
            // earlier for the same reason.
            const PlayerProfile nameless = n->Data();
            s.list.RemoveNode(n);
            nameless.DeleteFile();
        } else {
            box.AddItem(n->Data().GetName(), n->Data().GetId());
        }
        n = next;
    }
    Z_String name;
    GetPlayerName(name);
    box.SelectByText(name);
    if (box.GetList().GetSelection() < 0)
        box.SetSelection(0);
}

uint32_t PlayerProfileManager::GetCount()
{
    return Profiles().list.GetCount();
}

int32_t PlayerProfileManager::GetClanPlaylist(const Z_String& name, int32_t clan, std::vector<int32_t>* tracks,
                                              int32_t* shuffle)
{
    PlayerProfile profile;
    if (clan < 0 || FindProfile(profile, name) == nullptr)
        return 0;
    const uint32_t c = static_cast<uint32_t>(clan);
    tracks->clear();
    const uint32_t count = profile.GetTrackCount(c);
    // The count and the track numbers are stored data, so each is limited to 23 here. A clan
    // without a playlist has count 0 and ends with an empty list and the result 0.
    for (uint32_t p = 0; p < count && p < PROFILE_TRACK_COUNT; ++p) {
        const uint32_t t = profile.GetTrackAt(c, p);
        if (t < PROFILE_TRACK_COUNT && profile.IsTrackEnabled(c, t))
            tracks->push_back(static_cast<int32_t>(t));
    }
    *shuffle = static_cast<int32_t>(profile.GetShuffle(c));
    return tracks->empty() ? 0 : 1;
}

// Changes only the name in memory; SaveAll puts it in the registry.
void PlayerProfileManager::SetPlayerName(const Z_String& name)
{
    PlayerNameOfMachine() = name;
}

void PlayerProfileManager::GetPlayerName(Z_String& out)
{
    out = PlayerNameOfMachine();
}
