// The in-game music panel: the local player's playlist of one clan (the
// console skin's) edited as the front end's playlist editor does, with a
// track to try. It does not slide; it closes into the options panel, from
// whose Music button (649) it opens. Closing always gives the music player
// the stored playlist back.
#pragma once

#include <cstdint>
#include <vector>

#include "Interface/SlidingPanel.h"
#include "Interface/PlayerProfile.h"

class MusicPanel : public SlidingPanel
{
public:
    // Skin 1 clan 0, 2 clan 3, 3 clan 2, 4 clan 5.
    static int32_t ClanOfSkin(int32_t skin);
    bool Build(int32_t screenId, int32_t skin);
    int32_t GetClan() const { return m_Clan; }
    const ProfileMusicSettings& GetWorkingCopy() const { return m_Work; }
    int32_t IsTrying() const { return m_Tried; }
    // The buttons' steps.
    void AddTrack();
    void RemoveTrack();
    void TryTrack();
    void BackToPlaylist();
    void Defaults();
    void Save();
    void Leave();

    void OnListDoubleClick(Z_Control* control) override;
    void OnToggleChanged(Z_Control* control) override;

protected:
    bool Slides() const override { return false; }
    void OnOpened() override;
    void OnButton(uint32_t id) override;
    void OnEscape() override { Leave(); }
    const char* LogName() const override { return "music panel"; }

private:
    int32_t m_Clan = 0;
    ProfileMusicSettings m_Work{};
    ProfileMusicSettings m_Stored{};
    std::vector<Z_String> m_Names;
    int32_t m_Tried = 0;
};
