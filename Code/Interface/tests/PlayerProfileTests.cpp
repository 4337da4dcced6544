// Player profiles: the file of the current version, the older versions and
// their conversion, cut names, refused values, files kept aside, and the list
// of the profile manager.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Data/DatLoader.h"
#include "Game/GameOptions.h"
#include "Game/GlobalObjects.h"
#include "FrontEnd/Lobby.h"
#include "Interface/KeyMap.h"
#include "Interface/PlayerProfileManager.h"
#include "gui/Z_ComboBox.h"
#include "Tools/ProfileWriter/ProfileWriter.h"
#include "support/PlayerTestData.h"
#include "z_standard/Z_File.h"

namespace fs = std::filesystem;

namespace {

// Gives each test an empty profile folder of its own. The profile manager is shared by all tests,
// so its list has to be emptied and its folder set anew around each of them.
class PlayerProfileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char templ[] = "/tmp/ot_profiles_XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_Root = templ;
        Z_String folder;
        Z_HostPathToText(m_Root, folder);
        // SaveAll writes what is pending and empties the list. It runs before the folder changes,
        // so that profiles left from earlier do not land in the new folder.
        PlayerProfileManager::SaveAll();
        PlayerProfileManager::SetFolder(folder);
    }
    void TearDown() override
    {
        // Saves while the scratch folder is still set, so that late writes go there and vanish
        // with it.
        PlayerProfileManager::SaveAll();
        PlayerProfileManager::SetFolder(Z_String());
        fs::remove_all(m_Root);
    }
    void Put(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // when Put returns.
        std::ofstream(m_Root + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<uint8_t> Get(const std::string& name)
    {
        // A missing file gives an empty vector, for which U32 returns its failure value.
        std::ifstream in(m_Root + "/" + name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& name) { return fs::exists(m_Root + "/" + name); }
    std::vector<std::string> Files()
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_Root))
            names.push_back(e.path().filename().string());
        // The directory iterator promises no order. The sort compares bytes, so capitals come
        // before small letters: "Ace.otp" before "ace.otp".
        std::sort(names.begin(), names.end());
        return names;
    }
    static uint32_t U32(const std::vector<uint8_t>& b, size_t at)
    {
        // Reads four bytes, lowest first. A file too short gives 0xDEADBEEF, so a check fails
        // instead of reading past the end. The top byte is widened to unsigned before its shift,
        // since a value of 128 or more would not fit a signed int.
        return at + 4 <= b.size() ? b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24
                                  : 0xDEADBEEFu;
    }
    // The listed profile of that name (it must exist).
    PlayerProfile Listed(const char* name)
    {
        // The caller gets a copy, so changing it does not touch the list. If the name is missing
        // the test is marked as failed but runs on with a default-constructed profile.
        PlayerProfile p;
        EXPECT_NE(PlayerProfileManager::FindProfile(p, Z_String(name)), nullptr) << name;
        return p;
    }

    std::string m_Root;
};

TEST_F(PlayerProfileTest, AFreshInstallationHasOnlyTheDefaultProfileWhichNeverReachesTheDisk)
{
    PlayerProfileManager::LoadAll();
    ASSERT_EQ(PlayerProfileManager::GetCount(), 1u);
    PlayerProfile first;
    PlayerProfileManager::First(first);
    EXPECT_TRUE(first.GetName().IsEqual(PlayerProfileManager::GetDefaultName()));
    EXPECT_EQ(first.GetId(), 1u);
    EXPECT_FALSE(PlayerProfileManager::DeleteProfile(first));
    first.SetColour(3);
    // The default profile refuses to be saved even after a change, and neither the reset nor
    // SaveAll below writes a file for it.
    EXPECT_FALSE(first.Save());
    PlayerProfileManager::ResetDefaultProfile();
    PlayerProfileManager::SaveAll();
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(PlayerProfileManager::GetCount(), 0u);
}

TEST_F(PlayerProfileTest, NewProfilesTakeTheFirstFreeDefaultNameAndId)
{
    PlayerProfileManager::LoadAll();
    const char* expected[] = {"Player", "Player1", "Player2"};
    for (uint32_t i = 0; i < 3; ++i) {
        PlayerProfile p;
        ASSERT_NE(PlayerProfileManager::CreateProfile(p), nullptr);
        EXPECT_STREQ(p.GetName().GetNarrow(), expected[i]);
        // The default profile holds id 1, so "Player" gets 2, "Player1" 3 and "Player2" 4.
        EXPECT_EQ(p.GetId(), i + 2);
    }
    // A name another profile bears (case aside) is refused; its own is kept.
    PlayerProfile p = Listed("Player1");
    EXPECT_FALSE(p.SetName(Z_String("PLAYER")));
    EXPECT_TRUE(p.SetName(Z_String("player1")));
    // Created profiles never updated are written at shut-down.
    PlayerProfileManager::SaveAll();
    // The file is still "Player1.otp" with its capital: the renamed p is a copy that was not
    // handed to UpdateProfile.
    EXPECT_EQ(Files(), (std::vector<std::string>{"Player.otp", "Player1.otp", "Player2.otp"}));
}

TEST_F(PlayerProfileTest, TheCurrentVersionIsWrittenFieldByFieldAndReadBack)
{
    PlayerProfileManager::LoadAll();
    PlayerProfile p;
    // The handle names the list entry, while p is a working copy. The setters below change the
    // copy alone, until UpdateProfile stores it in the entry and writes the file.
    PlayerProfileHandle h = PlayerProfileManager::CreateProfile(p);
    ASSERT_TRUE(p.SetName(Z_String("Kestrel")));
    ASSERT_TRUE(p.SetClan(3));
    ASSERT_TRUE(p.SetColour(5));
    ASSERT_TRUE(p.SetGameSpeed(7));
    ASSERT_TRUE(p.SetConsoleOption(1));
    ASSERT_TRUE(p.SetEditorChoice(16, 3));
    ProfileMusicSettings music{};
    // The first index is the playlist, not the clan: playlists 0 to 3 belong to clans 0, 2, 3 and
    // 5, so index 2 is read back below as clan 3.
    music.enabled[2][4] = music.enabled[2][22] = 1;
    // Track 22 is put before 4 so that the order read back must come from this list and not from
    // the ascending enabled flags.
    music.order[2][0] = 22;
    music.order[2][1] = 4;
    music.count[2] = 2;
    music.shuffle[2] = 1;
    p.SetMusicSettings(music);
    KeyBinding keys[KEY_MAP_BINDINGS];
    for (uint32_t i = 0; i < KEY_MAP_BINDINGS; ++i)
        keys[i] = KeyBinding{static_cast<int32_t>(i), 1, -static_cast<int32_t>(i)};
    p.SetKeyMap(keys);
    p.SetLastMap(Z_String("Test Crossing (4).kdk"));
    ASSERT_TRUE(PlayerProfileManager::UpdateProfile(h, p));

    const std::vector<uint8_t> file = Get("Kestrel.otp");
    // The key map ends at 877 + 12 * 156 = 2749. The last map follows with a width byte, a
    // four-byte length and 22 characters of two bytes, its 21 letters and the terminator.
    ASSERT_EQ(file.size(), 2749u + 5u + 2u * 22u);
    EXPECT_EQ(U32(file, 0), PROFILE_MAGIC);
    EXPECT_EQ(U32(file, 4), 7u);
    EXPECT_EQ(file[8], 0);  // the title in 16-bit characters, 14 with its terminator
    EXPECT_EQ(U32(file, 9), 14u);
    // The title's text starts at byte 13 and takes 14 * 2 = 28 bytes, so the preferences start at
    // 41, four bytes each.
    EXPECT_EQ(U32(file, 41 + 4 * PROFILE_PREF_CLAN), 3u);
    EXPECT_EQ(U32(file, 117), 23u);
    EXPECT_EQ(U32(file, 873), 156u);
    // Bindings start at 877 and take three four-byte values each. This is the scan code of the
    // last one, which was set to its own index.
    EXPECT_EQ(U32(file, 877 + 12 * 155), 155u);

    // Empties the list, so that what LoadAll finds next can come from the file alone.
    PlayerProfileManager::SaveAll();
    PlayerProfileManager::LoadAll();
    const PlayerProfile back = Listed("Kestrel");
    EXPECT_FALSE(back.IsDirty());
    EXPECT_EQ(back.GetClan(), 3u);
    EXPECT_EQ(back.GetColour(), 5u);
    EXPECT_EQ(back.GetGameSpeed(), 7u);
    EXPECT_EQ(back.GetPreference(PROFILE_PREF_EDITOR_16), 3u);
    EXPECT_EQ(back.GetTrackCount(3), 2u);
    EXPECT_EQ(back.GetTrackAt(3, 0), 22u);
    EXPECT_EQ(back.GetShuffle(3), 1u);
    EXPECT_EQ(back.GetKeyBindings()[155].value, -155);
    EXPECT_STREQ(back.GetLastMap().GetNarrow(), "Test Crossing (4).kdk");
    std::vector<int32_t> tracks;
    int32_t shuffle = 0;
    EXPECT_EQ(PlayerProfileManager::GetClanPlaylist(Z_String("kestrel"), 3, &tracks, &shuffle), 1);
    EXPECT_EQ(tracks, (std::vector<int32_t>{22, 4}));
    EXPECT_EQ(shuffle, 1);
}

TEST_F(PlayerProfileTest, OlderVersionsAreReadAndRewrittenAsTheCurrentOne)
{
    const uint32_t optionSpeed = gGameOptions.GetGameSpeed();
    // The files below store speed 1. Were the option 1 as well, the speed check could not tell a
    // stored value from the option's.
    ASSERT_NE(optionSpeed, 1u);
    // What each version should yield from the same settings. Versions before 6 are listed by the
    // name stored inside, version 6 by its file name. A setup choice of 3 becomes 2 when read from
    // version 1; the enabled tracks count from version 3 on, the shuffle flag from version 4 on.
    struct Case
    {
        uint32_t version;
        const char* listedAs;
        uint32_t setupChoice;
        uint32_t shuffle;
        uint32_t enabledTrack3;
    };
    const Case cases[] = {
        {1, "Old Hand", 2, 0, 0}, {2, "Old Hand", 3, 0, 0}, {3, "Old Hand", 3, 0, 1},
        {4, "Old Hand", 3, 1, 1}, {5, "Old Hand", 3, 1, 1}, {6, "legacy", 3, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ProfileFileSpec spec;
        spec.version = c.version;
        spec.name = "Old Hand";
        spec.prefs[PROFILE_PREF_SETUP_CHOICE] = 3;
        spec.prefs[PROFILE_PREF_CLAN] = 2;
        spec.prefs[PROFILE_PREF_COLOUR] = 4;
        spec.prefs[PROFILE_PREF_EDITOR_8] = 3;
        spec.prefs[PROFILE_PREF_GAME_SPEED] = 1;
        // Playlist 1 is that of clan 2, which the checks below ask for by clan number.
        spec.enabled[1][3] = 1;
        spec.shuffle[1] = 1;
        spec.keys[0] = {30, 2, 9};
        Put("legacy.otp", WriteProfileFile(spec));
        PlayerProfileManager::LoadAll();
        const PlayerProfile p = Listed(c.listedAs);
        EXPECT_EQ(p.GetSetupChoice(), c.setupChoice);
        EXPECT_EQ(p.GetClan(), 2u);
        EXPECT_EQ(p.GetColour(), 4u);
        EXPECT_EQ(p.GetPreference(PROFILE_PREF_EDITOR_8), 3u);
        EXPECT_EQ(p.GetShuffle(2), c.shuffle);
        EXPECT_EQ(p.IsTrackEnabled(2, 3), c.enabledTrack3);
        EXPECT_EQ(p.GetTrackCount(2), c.enabledTrack3);
        // Versions before 6 lack the speed (the option's), the key map of
        // their own before 5 (they take the key map's built-in defaults),
        // and the last map.
        EXPECT_EQ(p.GetGameSpeed(), c.version < 6 ? optionSpeed : 1u);
        KeyBinding defaults[KEY_MAP_BINDINGS];
        KeyMap::SetDefaultBindings();
        KeyMap::GetBindings(defaults);
        EXPECT_EQ(p.GetKeyBindings()[0].scanCode, c.version >= 5 ? 30 : defaults[0].scanCode);
        EXPECT_EQ(p.GetLastMap().IsEmpty(), c.version < 6);
        const std::string file = std::string(c.listedAs) + ".otp";
        // Conversion leaves a single file: "legacy.otp" has given way to "Old Hand.otp" for
        // versions before 6.
        EXPECT_EQ(Files(), std::vector<std::string>{file});
        // Bytes 4 to 7 hold the version. Files older than 6 are rewritten as 7 during loading,
        // while a version 6 file is left as it is.
        EXPECT_EQ(U32(Get(file), 4), c.version < 6 ? 7u : 6u);
        // SaveAll can write files, so it comes before the removal; the next version then starts
        // with an empty folder and list.
        PlayerProfileManager::SaveAll();
        fs::remove(m_Root + "/" + file);
    }
}

TEST_F(PlayerProfileTest, ALongNameIsCutTo19CharactersAndTheFileMovedToIt)
{
    ProfileFileSpec spec;
    spec.prefs[PROFILE_PREF_COLOUR] = 6;
    // The name has 25 letters, A to Y; the first 19 end at S.
    Put("ABCDEFGHIJKLMNOPQRSTUVWXY.otp", WriteProfileFile(spec));
    PlayerProfileManager::LoadAll();
    EXPECT_EQ(Listed("ABCDEFGHIJKLMNOPQRS").GetColour(), 6u);
    EXPECT_EQ(Files(), std::vector<std::string>{"ABCDEFGHIJKLMNOPQRS.otp"});

    // Never over another profile's file of the cut name.
    PlayerProfileManager::SaveAll();
    const std::vector<uint8_t> other = Get("ABCDEFGHIJKLMNOPQRS.otp");
    spec.prefs[PROFILE_PREF_COLOUR] = 1;
    // Cut to 19 characters this gives the name already taken. Its colour is 1 instead of 6, so
    // overwriting the first file would show in the bytes.
    Put("ABCDEFGHIJKLMNOPQRS_and_more.otp", WriteProfileFile(spec));
    PlayerProfileManager::LoadAll();
    PlayerProfileManager::SaveAll();
    EXPECT_EQ(Get("ABCDEFGHIJKLMNOPQRS.otp"), other);
    EXPECT_TRUE(Exists("ABCDEFGHIJKLMNOPQRS_and_more.otp"));
}

TEST_F(PlayerProfileTest, AnUnreadableProfileIsKeptAsideAndNeverOverwritten)
{
    struct Case
    {
        const char* what;
        ProfileFileSpec spec;
        size_t cut;  // bytes kept; 0: all
    };
    std::vector<Case> cases;
    // Starts from a default spec and changes one thing, so that each case is refused for the
    // reason it names.
    auto add = [&](const char* what, auto change, size_t cut = 0) {
        Case c{what, ProfileFileSpec(), cut};
        change(c.spec);
        cases.push_back(c);
    };
    add("colour 8", [](ProfileFileSpec& s) { s.prefs[PROFILE_PREF_COLOUR] = 8; });
    add("game speed 9", [](ProfileFileSpec& s) { s.prefs[PROFILE_PREF_GAME_SPEED] = 9; });
    add("another magic", [](ProfileFileSpec& s) { s.magic = 0xABCDEFFE; });
    add("version 0", [](ProfileFileSpec& s) { s.version = 0; });
    add("another title", [](ProfileFileSpec& s) { s.title = "Other Game"; });
    add("24 tracks", [](ProfileFileSpec& s) { s.trackCount = 24; });
    add("157 key bindings", [](ProfileFileSpec& s) { s.keys.push_back({1, 1, 1}); });
    // In the layout checked above the bindings start at byte 877, 12 bytes each, so 1000 bytes
    // keep ten of them and three bytes of the eleventh.
    add(
        "cut in the key map", [](ProfileFileSpec&) {}, 1000);
    // Uses version 3 because the stored name serves as the profile's name only in versions before
    // 6.
    add("a name with a control character", [](ProfileFileSpec& s) {
        s.version = 3;
        s.name = "Bad\x01Name";
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = WriteProfileFile(c.spec);
        if (c.cut)
            bytes.resize(c.cut);
        Put("Kept.otp", bytes);
        PlayerProfileManager::LoadAll();
        // Only the default profile is listed; the refused file adds none.
        EXPECT_EQ(PlayerProfileManager::GetCount(), 1u);
        EXPECT_EQ(Files(), std::vector<std::string>{"Kept.otp.unreadable"});
        EXPECT_EQ(Get("Kept.otp.unreadable"), bytes);
        // A new profile of that name writes its own file beside it.
        PlayerProfile p;
        PlayerProfileHandle h = PlayerProfileManager::CreateProfile(p);
        // The name is free, because a file set aside has no entry in the list.
        ASSERT_TRUE(p.SetName(Z_String("Kept")));
        ASSERT_TRUE(PlayerProfileManager::UpdateProfile(h, p));
        EXPECT_EQ(Get("Kept.otp.unreadable"), bytes);
        // A second unreadable file of that name gets its own place.
        Put("Kept.otp", bytes);
        PlayerProfileManager::LoadAll();
        // Put replaced the file the new profile had just written. With ".unreadable" taken,
        // loading moves this one to ".unreadable.1" and leaves the first in place.
        EXPECT_EQ(Files(), (std::vector<std::string>{"Kept.otp.unreadable", "Kept.otp.unreadable.1"}));
        PlayerProfileManager::SaveAll();
        for (const std::string& f : Files())
            fs::remove(m_Root + "/" + f);
    }
}

TEST_F(PlayerProfileTest, ReadersTakeLaterVersionsNarrowTitlesAndBareNamesOnly)
{
    ProfileFileSpec v8;
    // Newer than the version 7 that is written here, yet accepted, as is its title in narrow
    // characters.
    v8.version = 8;
    v8.narrowTitle = true;
    v8.prefs[PROFILE_PREF_COLOUR] = 2;
    Put("Eight.otp", WriteProfileFile(v8));
    // A name stored in an old file loses what a file name cannot bear.
    ProfileFileSpec old;
    old.version = 2;
    // Dots and both kinds of slash are dropped, leaving "UpThere". As a version 2 file it is also
    // converted, so it moves from "old.otp" to "UpThere.otp".
    old.name = "..\\..\\Up/There";
    Put("old.otp", WriteProfileFile(old));
    // Names that differ only in case: the second one is passed over.
    Put("ace.otp", WriteProfileFile(ProfileFileSpec()));
    Put("Ace.otp", WriteProfileFile(ProfileFileSpec()));
    // Loading leaves the current folder where it was: later relative opens
    // are not redirected into the profile folder.
    Z_String before, after;
    Z_GetCurrentDirectory(before);
    PlayerProfileManager::LoadAll();
    Z_GetCurrentDirectory(after);
    EXPECT_STREQ(after.GetNarrow(), before.GetNarrow());
    EXPECT_EQ(Listed("Eight").GetColour(), 2u);
    // Called for its built-in check that the name is listed; the copy is not needed.
    Listed("UpThere");
    // The default, "Eight", "UpThere" and one of the two aces. The ace passed over still keeps its
    // file, as the next check shows.
    EXPECT_EQ(PlayerProfileManager::GetCount(), 4u);
    EXPECT_EQ(Files(), (std::vector<std::string>{"Ace.otp", "Eight.otp", "UpThere.otp", "ace.otp"}));
}

TEST_F(PlayerProfileTest, SettersRefuseValuesOutsideTheirRange)
{
    PlayerProfile p;
    struct Case
    {
        uint32_t preference;
        int32_t value;
        bool accepted;
    };
    const Case cases[] = {
        {PROFILE_PREF_SETUP_CHOICE, 4, true}, {PROFILE_PREF_SETUP_CHOICE, 5, false},
        {PROFILE_PREF_CLAN, 4, true},         {PROFILE_PREF_CLAN, 6, false},
        {PROFILE_PREF_COLOUR, 7, true},       {PROFILE_PREF_COLOUR, 8, false},
        {PROFILE_PREF_COLOUR, -1, false},     {PROFILE_PREF_RANDOM_CLAN, -5, true},
        {PROFILE_PREF_EDITOR_12, 3, false},   {PROFILE_PREF_GAME_SPEED, 8, true},
        {PROFILE_PREF_GAME_SPEED, -1, false}, {PROFILE_PREF_CHECK_19, 1000, true},
    };
    // A fresh profile for each case, so that a refused value must leave both the preference at 0
    // and the dirty flag clear. The accepted -5 is read back as the unsigned value 4294967291.
    for (const Case& c : cases) {
        PlayerProfile fresh;
        EXPECT_EQ(fresh.SetPreference(c.preference, c.value), c.accepted) << c.preference << " " << c.value;
        EXPECT_EQ(fresh.IsDirty(), c.accepted);
        EXPECT_EQ(fresh.GetPreference(c.preference), c.accepted ? static_cast<uint32_t>(c.value) : 0u);
    }
    ASSERT_TRUE(p.SetRandomClan(1));
    ASSERT_TRUE(p.SetClan(5));
    // Choosing a clan switches the random clan off again.
    EXPECT_EQ(p.GetRandomClan(), 0u);
    // The playlists know only clans 0, 2, 3 and 5.
    EXPECT_EQ(p.IsTrackEnabled(4, 0), 0u);
    // Tracks are numbered 0 to 22, so position 23 is past the end and gives 0. That is also a
    // valid track number, so a caller must check the count first.
    EXPECT_EQ(p.GetTrackAt(2, 23), 0u);
}

TEST_F(PlayerProfileTest, TheDefaultPlaylistIsTheMusicTableTracksOfTheClan)
{
    // Rows are tracks, and any of the columns C2 to C5 may name a clan, with -1 for none. Clan 2
    // therefore gets tracks 3, 7 and 10 in row order, although they name it in three different
    // columns; track 12 goes to clan 3.
    ASSERT_TRUE(LoadPlayerTestData({{"Data_Music", "default C2=-1 C3=-1 C4=-1 C5=-1\n"
                                                   "row 3 C2=2\nrow 7 C4=2\nrow 10 C5=2\nrow 12 C2=3\n"}}));
    PlayerProfile p;
    p.SetDefaults();
    EXPECT_EQ(p.GetTrackCount(2), 3u);
    EXPECT_EQ(p.GetTrackAt(2, 0), 3u);
    EXPECT_EQ(p.GetTrackAt(2, 1), 7u);
    EXPECT_EQ(p.GetTrackAt(2, 2), 10u);
    EXPECT_EQ(p.IsTrackEnabled(2, 12), 0u);
    EXPECT_EQ(p.GetTrackCount(3), 1u);
    // The loader is global, so the table is freed here to keep it from later tests.
    gDatLoader.Free();
}

TEST_F(PlayerProfileTest, UpdatesNeedAListedEntryOfTheSameIdAndSpareTheDefault)
{
    PlayerProfileManager::LoadAll();
    PlayerProfile a, b;
    PlayerProfileHandle ha = PlayerProfileManager::CreateProfile(a);
    PlayerProfileHandle hb = PlayerProfileManager::CreateProfile(b);
    EXPECT_FALSE(PlayerProfileManager::UpdateProfile(nullptr, a));
    // The address of the caller's own copy is not a list entry, even though its id matches one.
    EXPECT_FALSE(PlayerProfileManager::UpdateProfile(&a, a));
    // A real entry, but b's: its id is 3 and that of a is 2.
    EXPECT_FALSE(PlayerProfileManager::UpdateProfile(hb, a));
    PlayerProfile def;
    PlayerProfileHandle hd = PlayerProfileManager::First(def);
    def.SetColour(4);
    // Handle and id match here, so the refusal is due to the entry being the default profile.
    EXPECT_FALSE(PlayerProfileManager::UpdateProfile(hd, def));
    EXPECT_TRUE(PlayerProfileManager::UpdateProfile(ha, a));
    EXPECT_TRUE(Exists("Player.otp"));
    // Deletes by the copy handed in, and takes away both the list entry and the file.
    EXPECT_TRUE(PlayerProfileManager::DeleteProfile(a));
    EXPECT_FALSE(Exists("Player.otp"));
    EXPECT_FALSE(PlayerProfileManager::HasProfileNamed(Z_String("Player")));
}

}  // namespace

// Shows that filling the box also changes the list: profiles without a name are deleted on the
// way.
TEST_F(PlayerProfileTest, TheComboBoxListsNamesInOrderSelectsTheLobbyPlayerAndDropsNamelessEntries)
{
    PlayerProfileManager::LoadAll();
    PlayerProfile a, b, c;
    ASSERT_NE(PlayerProfileManager::CreateProfile(a), nullptr);
    const PlayerProfileHandle hb = PlayerProfileManager::CreateProfile(b);
    ASSERT_NE(PlayerProfileManager::CreateProfile(c), nullptr);
    // "Player1" loses its name: the box deletes it instead of listing it.
    ASSERT_TRUE(b.SetName(Z_String()));
    ASSERT_TRUE(PlayerProfileManager::UpdateProfile(hb, b));

    Z_ComboBox box;
    // Filling must clear the box first, or this row would make a fourth.
    box.AddItem(Z_String("stale row"), 99);
    PlayerProfileManager::SetPlayerName(Z_String("Player2"));
    PlayerProfileManager::FillComboBox(box);
    const Z_ListBox& list = box.GetList();
    ASSERT_EQ(list.GetRowCount(), 3u);
    const std::string expected[] = {PlayerProfileManager::GetDefaultName().GetNarrow(), "Player", "Player2"};
    for (uint32_t i = 0; i < 3; ++i) {
        Z_String text;
        list.GetItemText(i, text);
        EXPECT_EQ(std::string(text.GetNarrow()), expected[i]);
    }
    // Each row carries the profile's id as its value, so a choice can be traced back without
    // comparing names.
    EXPECT_EQ(list.GetItemValue(2), c.GetId());
    EXPECT_EQ(list.GetSelection(), 2);
    // Four profiles went in, counting the default; the nameless one is gone from the manager as
    // well as from the box.
    EXPECT_EQ(PlayerProfileManager::GetCount(), 3u);

    // A lobby name no profile bears selects the first row.
    PlayerProfileManager::SetPlayerName(Z_String("Nobody"));
    PlayerProfileManager::FillComboBox(box);
    EXPECT_EQ(list.GetSelection(), 0);
    // The player name is shared state that the fixture does not reset, so it is cleared here for
    // later tests.
    PlayerProfileManager::SetPlayerName(Z_String());
}
