/*
 * Edits one clan's playlist in a list box and lets a single track be tried without changing what
 * is stored. Build fills the list of all tracks once; OnOpened reads the stored settings from the
 * local player's profile, or takes them from the music player when there is no profile. Adding and
 * removing touch only the list box until Save gathers it into m_Work, writes the profile and makes
 * m_Stored the same. The music player gets its tracks back from m_Stored, so unsaved track edits
 * do not reach it.
 */
#include "Interface/MusicPanel.h"

#include "Audio/MusicPlayer.h"
#include "Audio/SoundManager.h"
#include "Interface/PlaylistBlocks.h"
#include "Interface/GameMenu.h"
#include "Interface/InterfaceManager.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "Interface/PlayerProfileManager.h"
#include "gui/Z_CheckBox.h"
#include "gui/Z_ListBox.h"

namespace {

constexpr uint32_t kAll = 691;
constexpr uint32_t kList = 692;
constexpr uint32_t kShuffleBox = 690;
constexpr uint32_t kAddButton = 684;
constexpr uint32_t kRemoveButton = 689;
constexpr uint32_t kPlayButton = 686;
constexpr uint32_t kBackButton = 688;
constexpr uint32_t kDefaultsButton = 195;
constexpr uint32_t kSaveButton = 196;
constexpr uint32_t kSaveCloseButton = 687;
constexpr uint32_t kCloseButton = 685;
// Fade given to StopAll whenever the playlist is swapped.
constexpr float kTryFade = 1.0f;

// The profile the local player plays under (its lobby name).
Z_String LocalName()
{
    // An index outside the setup slots, such as -1, gives an empty name instead of a read past the
    // array.
    const int32_t local = PlayerManager::GetLocalPlayer();
    return local >= 0 && local < static_cast<int32_t>(GAME_SETUP_SLOTS) ? gGameSetup.m_Slots[local].m_Name : Z_String();
}

}  // namespace

// The mapping is not in step with the skin number: 2 gives 3 but 3 gives 2. Skin 1 and unknown
// skins give clan 0.
int32_t MusicPanel::ClanOfSkin(int32_t skin)
{
    switch (skin) {
    case 2:
        return 3;
    case 3:
        return 2;
    case 4:
        return 5;
    default:
        return 0;
    }
}

bool MusicPanel::Build(int32_t screenId, int32_t skin)
{
    m_Clan = ClanOfSkin(skin);
    if (!SlidingPanel::Build(screenId))
        return false;
    m_Names = MusicTrackNames();
    if (Z_Control* c = Find(kAll); c != nullptr && c->GetType() == ZCT_LISTBOX) {
        Z_ListBox* all = static_cast<Z_ListBox*>(c);
        all->Clear();
        // The item's value is the track number, which TryTrack reads back to know what to play.
        for (uint32_t t = 0; t < m_Names.size(); ++t)
            all->AddItem(m_Names[t], t);
    }
    if (Z_Screen* s = GetScreen())
        s->HideAll();
    return true;
}

void MusicPanel::OnOpened()
{
    Z_Screen* s = GetScreen();
    if (s == nullptr)
        return;
    m_Work = ProfileMusicSettings{};
    m_Tried = 0;
    PlayerProfile profile;
    if (PlayerProfileManager::FindProfile(profile, LocalName()) != nullptr) {
        m_Stored = MusicSettingsOf(profile);
        m_Work = m_Stored;
    } else {
        // Without a profile the tracks now in the music player become the list, in track order: 2,
        // 5 and 9 give order 2, 5, 9 and count 3. A negative block skips the loop and leaves the
        // list empty.
        const int32_t b = PlaylistBlockOf(m_Clan);
        for (uint32_t t = 0; b >= 0 && t < PROFILE_TRACK_COUNT; ++t)
            if (MusicPlayer::IsTrackInPlaylist(static_cast<int32_t>(t)) && !m_Work.enabled[b][t]) {
                m_Work.enabled[b][t] = 1;
                m_Work.order[b][m_Work.count[b]++] = t;
            }
        // The music player has one shuffle flag, so every block gets the same value.
        for (uint32_t& shuffle : m_Work.shuffle)
            shuffle = MusicPlayer::IsShuffle() ? 1 : 0;
        m_Stored = m_Work;
    }
    Z_Control* list = Find(kList);
    Z_Control* box = Find(kShuffleBox);
    // A missing control, or one of another type, is passed as null rather than cast wrongly.
    FillPlaylist(m_Work, m_Clan, m_Names,
                 list != nullptr && list->GetType() == ZCT_LISTBOX ? static_cast<Z_ListBox*>(list) : nullptr,
                 box != nullptr && box->GetType() == ZCT_CHECKBOX ? static_cast<Z_CheckBox*>(box) : nullptr);
    if (Z_Control* all = Find(kAll); all != nullptr && all->GetType() == ZCT_LISTBOX)
        static_cast<Z_ListBox*>(all)->SetSelection(0);
    s->ShowAll();
    s->ActivateAll();
    s->SetFocus(nullptr);
    // Has to follow ShowAll, which would bring the menu copy back.
    if (InterfaceManager::IsHudHidden())
        ShowAndActivate(m_MenuCopy, false);
    Sort();
    LogLiveAfterAFrame();
}

void MusicPanel::AddTrack()
{
    Z_Control* all = Find(kAll);
    Z_Control* list = Find(kList);
    if (all != nullptr && list != nullptr && all->GetType() == ZCT_LISTBOX && list->GetType() == ZCT_LISTBOX)
        AddSelectedTrack(static_cast<Z_ListBox*>(all), static_cast<Z_ListBox*>(list));
}

void MusicPanel::RemoveTrack()
{
    Z_Control* list = Find(kList);
    if (list != nullptr && list->GetType() == ZCT_LISTBOX)
        RemoveSelectedTrack(static_cast<Z_ListBox*>(list));
}

void MusicPanel::TryTrack()
{
    Z_Control* c = Find(kAll);
    if (c == nullptr || c->GetType() != ZCT_LISTBOX)
        return;
    const Z_ListBox* all = static_cast<Z_ListBox*>(c);
    // Checked before the playlist is cleared, so pressing the button with nothing selected leaves
    // the music alone.
    if (all->GetSelection() < 0)
        return;
    // The playlist holds just the chosen track by the time the playing one is faded out.
    MusicPlayer::ClearPlaylist();
    MusicPlayer::AddTrack(static_cast<int32_t>(all->GetItemValue(static_cast<uint32_t>(all->GetSelection()))));
    MusicPlayer::StopAll(kTryFade);
    m_Tried = 1;
}

void MusicPanel::BackToPlaylist()
{
    if (!m_Tried)
        return;
    MusicPlayer::ClearPlaylist();
    const int32_t b = PlaylistBlockOf(m_Clan);
    // Both the count and each track number are checked against PROFILE_TRACK_COUNT before they
    // index an array. Tracks not enabled are passed over: order 4, 7, 2 with 7 disabled adds 4 and
    // 2.
    for (uint32_t i = 0; b >= 0 && i < m_Stored.count[b] && i < PROFILE_TRACK_COUNT; ++i) {
        const uint32_t t = m_Stored.order[b][i];
        if (t < PROFILE_TRACK_COUNT && m_Stored.enabled[b][t])
            MusicPlayer::AddTrack(static_cast<int32_t>(t));
    }
    // Shuffle follows the box as it stands, saved or not, unlike the tracks.
    const Z_Control* box = Find(kShuffleBox);
    MusicPlayer::SetShuffle(
        box != nullptr && box->GetType() == ZCT_CHECKBOX ? static_cast<const Z_CheckBox*>(box)->m_Checked : 0);
    MusicPlayer::StopAll(kTryFade);
    m_Tried = 0;
}

// Replaces the whole working copy, not just this clan's block, but the profile keeps its old
// settings until Save.
void MusicPanel::Defaults()
{
    m_Work = DefaultMusicSettings();
    Z_Control* list = Find(kList);
    Z_Control* box = Find(kShuffleBox);
    FillPlaylist(m_Work, m_Clan, m_Names,
                 list != nullptr && list->GetType() == ZCT_LISTBOX ? static_cast<Z_ListBox*>(list) : nullptr,
                 box != nullptr && box->GetType() == ZCT_CHECKBOX ? static_cast<Z_CheckBox*>(box) : nullptr);
}

void MusicPanel::Save()
{
    const Z_Control* list = Find(kList);
    const Z_Control* box = Find(kShuffleBox);
    SavePlaylist(m_Work, m_Clan, m_Names,
                 list != nullptr && list->GetType() == ZCT_LISTBOX ? static_cast<const Z_ListBox*>(list) : nullptr,
                 box != nullptr && box->GetType() == ZCT_CHECKBOX ? static_cast<const Z_CheckBox*>(box)->m_Checked : 0);
    // The profile is fetched afresh and only its music settings are replaced, so its other values
    // go back as they were found. With no profile the method ends early and m_Stored stays
    // unchanged.
    PlayerProfile profile;
    PlayerProfileHandle handle = PlayerProfileManager::FindProfile(profile, LocalName());
    if (handle == nullptr)
        return;
    profile.SetMusicSettings(m_Work);
    PlayerProfileManager::UpdateProfile(handle, profile);
    m_Stored = m_Work;
}

void MusicPanel::Leave()
{
    Z_Screen* s = GetScreen();
    if (s == nullptr)
        return;
    // Gets BackToPlaylist past its early return, so the stored list is also played when no track
    // was tried, for instance after a Save that changed it.
    m_Tried = 1;
    BackToPlaylist();
    s->SetFocus(nullptr);
    s->DeactivateAll();
    s->HideAll();
    // HideAll hid the frame too; it alone is shown again.
    if (m_Frame != nullptr)
        s->ShowControl(m_Frame);
    Console::CloseMusic();
    Console::ShowOptions();
    if (ConsolePanels* panels = GetConsolePanels())
        panels->options.RestAtOnce();
}

void MusicPanel::OnListDoubleClick(Z_Control* control)
{
    if (control == nullptr)
        return;
    if (control->GetId() == kAll)
        AddTrack();
    else if (control->GetId() == kList)
        RemoveTrack();
}

// Only plays the on or off sound. The shuffle value is read from the box later, by BackToPlaylist
// and Save.
void MusicPanel::OnToggleChanged(Z_Control* control)
{
    if (control != nullptr && control->GetId() == kShuffleBox && control->GetType() == ZCT_CHECKBOX)
        SoundManager::PlayUISound(PlayerManager::GetLocalPlayer(), static_cast<Z_CheckBox*>(control)->m_Checked ? 8 : 9,
                                  0);
}

void MusicPanel::OnButton(uint32_t id)
{
    switch (id) {
    case kAddButton:
        AddTrack();
        break;
    case kRemoveButton:
        RemoveTrack();
        break;
    case kDefaultsButton:
        Defaults();
        break;
    case kSaveButton:
        Save();
        break;
    // Save comes first because Leave restarts the music from m_Stored, which Save brings up to
    // date.
    case kSaveCloseButton:
        Save();
        Leave();
        break;
    case kPlayButton:
        TryTrack();
        break;
    case kBackButton:
        BackToPlaylist();
        break;
    // Both leave without saving, so edits made since the last Save are dropped.
    case MENU_COPY:
    case kCloseButton:
        Leave();
        break;
    default:
        break;
    }
}
