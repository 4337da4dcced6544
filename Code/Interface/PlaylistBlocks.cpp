/*
 * Moves a profile's per-clan music playlists between three forms: the profile, a plain settings
 * block and the rows of a list box. MusicSettingsOf reads a profile into a block, FillPlaylist
 * shows one clan's part of it, and SavePlaylist writes the edited rows back. Outside the block a
 * clan goes by its own number, inside by an index that PlaylistBlockOf finds. A track's number is
 * its position in the name list, and saving finds the track by its name.
 */
#include "Interface/PlaylistBlocks.h"

#include "Data/DatLoader.h"
#include "Game/GlobalObjects.h"
#include "gui/Z_CheckBox.h"
#include "gui/Z_ListBox.h"

int32_t PlaylistBlockOf(int32_t clan)
{
    for (int32_t i = 0; i < 4; ++i)
        if (PLAYLIST_BLOCK_CLANS[i] == clan)
            return i;
    return -1;
}

ProfileMusicSettings MusicSettingsOf(const PlayerProfile& profile)
{
    ProfileMusicSettings m{};
    for (uint32_t b = 0; b < PROFILE_PLAYLIST_CLANS; ++b) {
        const uint32_t clan = static_cast<uint32_t>(PLAYLIST_BLOCK_CLANS[b]);
        for (uint32_t t = 0; t < PROFILE_TRACK_COUNT; ++t) {
            // Flags are indexed by track, the order by play position. All positions are copied,
            // also those past the count.
            m.enabled[b][t] = profile.IsTrackEnabled(clan, t);
            m.order[b][t] = profile.GetTrackAt(clan, t);
        }
        m.count[b] = profile.GetTrackCount(clan);
        m.shuffle[b] = profile.GetShuffle(clan);
    }
    return m;
}

ProfileMusicSettings DefaultMusicSettings()
{
    PlayerProfile defaults;
    for (int32_t clan : PLAYLIST_BLOCK_CLANS)
        defaults.ResetPlaylist(static_cast<uint32_t>(clan));
    // The shuffle flags are cleared after the conversion, so the result has them at 0 whatever the
    // profile held.
    ProfileMusicSettings m = MusicSettingsOf(defaults);
    for (uint32_t& shuffle : m.shuffle)
        shuffle = 0;
    return m;
}

std::vector<Z_String> MusicTrackNames()
{
    std::vector<Z_String> names;
    if (!gDatLoader.IsLoaded())
        return names;
    for (uint32_t t = 0; t < PROFILE_TRACK_COUNT; ++t) {
        const auto* row = static_cast<const DatMusicRow*>(gDatLoader.FindRow(DAT_Music, static_cast<int32_t>(t)));
        // A missing row still adds an empty name; skipping it would shift the later names off
        // their track numbers.
        names.push_back(row != nullptr ? row->c1 : Z_String());
    }
    return names;
}

void FillPlaylist(const ProfileMusicSettings& block, int32_t clan, const std::vector<Z_String>& names, Z_ListBox* list,
                  Z_CheckBox* shuffle)
{
    const int32_t b = PlaylistBlockOf(clan);
    if (list != nullptr)
        list->Clear();
    // For a clan without a block the list ends up empty and the check box keeps its state.
    if (b < 0)
        return;
    const uint32_t count = block.count[b] < PROFILE_TRACK_COUNT ? block.count[b] : PROFILE_TRACK_COUNT;
    for (uint32_t i = 0; list != nullptr && i < count; ++i) {
        // A position is shown only if its track is in range, named and enabled, so the list can
        // have fewer rows than the count.
        const uint32_t t = block.order[b][i];
        if (t < PROFILE_TRACK_COUNT && t < names.size() && block.enabled[b][t])
            list->AddItem(names[t], t);
    }
    if (shuffle != nullptr)
        shuffle->m_Checked = block.shuffle[b] ? 1 : 0;
}

void SavePlaylist(ProfileMusicSettings& block, int32_t clan, const std::vector<Z_String>& names, const Z_ListBox* list,
                  uint32_t shuffle)
{
    const int32_t b = PlaylistBlockOf(clan);
    if (b < 0)
        return;
    block.count[b] = 0;
    for (uint32_t& flag : block.enabled[b])
        flag = 0;
    for (uint32_t row = 0; list != nullptr && row < list->GetRowCount(); ++row) {
        Z_String text;
        list->GetItemText(row, text);
        for (uint32_t t = 0; t < names.size() && t < PROFILE_TRACK_COUNT; ++t) {
            // The enabled flag keeps a track from being taken twice. If tracks 4 and 9 share a
            // name, the first such row takes 4 and the second 9.
            if (!names[t].IsEmpty() && names[t] == text && !block.enabled[b][t] &&
                block.count[b] < PROFILE_TRACK_COUNT) {
                block.enabled[b][t] = 1;
                block.order[b][block.count[b]++] = t;
                break;
            }
        }
    }
    block.shuffle[b] = shuffle ? 1 : 0;
}

bool AddSelectedTrack(const Z_ListBox* all, Z_ListBox* playlist)
{
    if (all == nullptr || playlist == nullptr || all->GetSelection() < 0)
        return false;
    Z_String name;
    all->GetSelectedText(name);
    for (uint32_t row = 0; row < playlist->GetRowCount(); ++row) {
        Z_String text;
        playlist->GetItemText(row, text);
        if (text == name)
            return false;
    }
    // Restored after the append, so the selection does not depend on what AddItem does to it.
    const int32_t selection = playlist->GetSelection();
    playlist->AddItem(name, all->GetItemValue(static_cast<uint32_t>(all->GetSelection())));
    playlist->SetSelection(selection);
    return true;
}

void RemoveSelectedTrack(Z_ListBox* playlist)
{
    if (playlist == nullptr || playlist->GetSelection() < 0)
        return;
    const uint32_t row = static_cast<uint32_t>(playlist->GetSelection());
    // Must be worked out before the removal changes the row count. With 3 rows and row 2 removed,
    // row 1 gets selected; removing the only row sets -1, no selection.
    const bool last = row + 1 == playlist->GetRowCount();
    playlist->RemoveItem(row);
    if (last)
        playlist->SetSelection(static_cast<int32_t>(playlist->GetRowCount()) - 1);
}
