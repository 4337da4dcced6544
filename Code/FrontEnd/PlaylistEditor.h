// The music playlist editor (screen 54): a profile keeps, per clan, the
// music tracks that play in a game of that clan and whether they shuffle.
// The editor edits a copy of that block; only Apply and OK write it back.
// The block rules (fill, save, defaults, add, remove) are in
// Interface/PlaylistBlocks.h, shared with the in-game music panel.
#pragma once

#include <cstdint>
#include <vector>

#include "FrontEnd/MenuScreen.h"
#include "Interface/PlayerProfile.h"
#include "Interface/PlaylistBlocks.h"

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
