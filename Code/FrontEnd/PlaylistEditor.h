// The music playlist editor (screen 54): a profile keeps, per clan, the
// music tracks that play in a game of that clan and whether they shuffle.
// The editor edits a copy of that block; only Apply and OK write it back.
// The block rules (fill, save, defaults, add, remove) are shared with the
// in-game music panel.
#pragma once

#include <cstdint>
#include <vector>

#include "FrontEnd/MenuScreen.h"
#include "FrontEnd/PlayerProfile.h"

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

class MusicPlaylistEditor : public MenuScreen
{
public:
    MusicPlaylistEditor() { m_LogName = "music playlist"; }
    static MusicPlaylistEditor& Get();

    // Remembers the block and takes a copy of it; 0 for a null block.
    int32_t SetTarget(ProfileMusicSettings* block);
    void SetTitleColor(const Z_Color& colour);
    void SetClan(int32_t clan) { m_Clan = clan; }
    int32_t GetClan() const { return m_Clan; }
    void SetCloseHook(void (*hook)()) { m_CloseHook = hook; }
    const ProfileMusicSettings& GetEditCopy() const { return m_Edit; }
    int32_t IsPreviewing() const { return m_Preview; }
    // The buttons' steps (tests drive them as clicks do).
    void Add();
    void Remove();
    void Play();
    void Stop();
    void Defaults();
    void ApplyEdits();
    void Cancel();

protected:
    void OnOpen() override;
    void OnClick(uint32_t id) override;
    void OnCancel() override { Cancel(); }
    void OnAction(int32_t action) override;
    void OnComboChanged(Z_Control* combo) override;
    void OnToggled(Z_Control* control) override;
    void OnClosed() override;

private:
    friend int32_t CreateMusicPlaylistEditor();
    void FillCurrent();
    void SaveCurrent();
    void RequestLeave();

    ProfileMusicSettings m_Edit{};
    ProfileMusicSettings* m_Target = nullptr;
    int32_t m_Clan = -1;
    std::vector<Z_String> m_Names;
    int32_t m_Preview = 0;
    void (*m_CloseHook)() = nullptr;
};

// Loads screen 54, fills the track list and installs the handlers; 1 when
// the screen was loaded.
int32_t CreateMusicPlaylistEditor();
