// A profile's music block: per clan, the music tracks that play in a game of
// that clan and whether they shuffle. The rules the playlist editor and the
// in-game music panel share: fill a list from the block, save it back,
// the defaults, add and remove a track.
#pragma once

#include <cstdint>
#include <vector>

#include "Interface/PlayerProfile.h"
#include "z_standard/Z_String.h"

class Z_CheckBox;
class Z_ListBox;

// The clans of the block, in block order; the clan combo box lists them as
// rows 0 clan 0, 1 clan 3, 2 clan 2, 3 clan 5.
constexpr int32_t PLAYLIST_BLOCK_CLANS[4] = {0, 2, 3, 5};
constexpr int32_t PLAYLIST_COMBO_CLANS[4] = {0, 3, 2, 5};

// The block index of a clan (0..3), -1 for any other clan.
int32_t PlaylistBlockOf(int32_t clan);
// The profile's whole block.
ProfileMusicSettings MusicSettingsOf(const PlayerProfile& profile);
// Every clan's default playlist from the music table's clan fields (each
// track at most once), every shuffle flag 0.
ProfileMusicSettings DefaultMusicSettings();
// The names of the music table's tracks, in table order.
std::vector<Z_String> MusicTrackNames();
// The playlist of the clan into the list (flagged tracks of the order, up to
// the count) and its shuffle flag into the check box.
void FillPlaylist(const ProfileMusicSettings& block, int32_t clan, const std::vector<Z_String>& names, Z_ListBox* list,
                  Z_CheckBox* shuffle);
// The list's rows back into the clan's part of the block; a row that names
// no track is dropped.
void SavePlaylist(ProfileMusicSettings& block, int32_t clan, const std::vector<Z_String>& names, const Z_ListBox* list,
                  uint32_t shuffle);
// The track selected in `all` appended to the playlist unless a row has its
// name; true when a row was added. The playlist's selection stays.
bool AddSelectedTrack(const Z_ListBox* all, Z_ListBox* playlist);
// The selected row removed; when it was the last, the new last row is
// selected.
void RemoveSelectedTrack(Z_ListBox* playlist);
