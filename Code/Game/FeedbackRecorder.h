// FeedbackRecorder: the door to the presentation that draws and plays
// nothing. It answers every call as a game with no window would (no voice
// plays, no building is selected, the eye is at the origin) and keeps a line
// for each call ("AttackAlert 12 40 0"), so that tests see what the rules
// told the player and in which order. The headless program installs one.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "Game/GameFeedback.h"

class FeedbackRecorder : public GameFeedback
{
public:
    // The lines kept: the newest ones, at most this many.
    static constexpr size_t LINE_LIMIT = 20000;

    const std::deque<std::string>& Lines() const { return m_Lines; }
    // How many calls of that name were made since the last Clear.
    uint32_t Count(const std::string& name) const;
    void Clear();

    void AttackAlert(const Z_Vector& at) override;
    void FireAlert(Building* building, int32_t burning) override;
    void DisturbanceAlert(const Z_Vector& at) override;
    void MinimapAlert(float x, float y) override;
    void MinimapChanged(int32_t forced) override;
    void HideBaseControls() override;
    void LookHereMarker(float u, float v) override;
    void FightHereMarker(float u, float v) override;
    void DisarmOrder() override;
    void UnitUnselectable(Unit* unit) override;
    void UnitUnhighlighted(Unit* unit) override;
    void BuildingGone(Building* building) override;
    void DeselectBuilding() override;
    Building* SelectedBuilding() override { return nullptr; }
    Unit* HoverUnit() override { return nullptr; }
    void CameraEye(Z_Vector& out) override;
    void BeginMeters() override {}
    void MeterBars(const Z_Vector&, uint32_t, const float*, int32_t) override {}
    void SelectionBracket(int32_t, int32_t, int32_t, int32_t) override {}
    void GroupLabel(int32_t, int32_t, int32_t) override {}
    void FlushMeters() override {}
    void GroundCorners(const Z_Matrix&, float, float, float) override {}
    Z_Color InterfaceColour(uint32_t) override { return Z_Color(); }
    uint32_t PlaySoundEvent(int32_t event, float volume, float fadeIn) override;
    uint32_t PlaySoundEventAt(int32_t event, const float* position, float fadeIn, int32_t fogCheck, float volume,
                              float minDistance, float maxDistance) override;
    void StopSound(uint32_t, float) override {}
    void StopVoice(uint32_t, float) override {}
    void MoveSound(uint32_t, const float*) override {}
    void SetSoundVolume(uint32_t, float) override {}
    int32_t IsSoundPlaying(uint32_t) override { return 0; }
    int32_t IsLoopingSoundEvent(int32_t) override { return 0; }
    int32_t SoundEventCategory(int32_t) override { return 0; }
    uint32_t PlaySoundRow(int32_t row, int32_t loop, float volume) override;
    void PlayInterfaceSound(int32_t player, int32_t kind, int32_t anyClan) override;
    uint32_t PlaySpeechEvent(int32_t event, const float* position, int32_t positioned) override;
    int32_t LevelStep(enum LevelStep step, int32_t arg) override;
    void LoadingProgress(float) override {}
    void GeneralMessage(const Z_String& text) override;

    // --- Network game --------------------------------------------------------------------------
    void ChatMessage(const Z_String& text) override;
    void AnnouncementMessage(const Z_String& text) override;
    int32_t IsChatFiltered(int32_t) override { return 0; }
    void ReturnToMenus() override;
    void PushInputMode(int32_t mode) override;
    void PopInputMode() override;
    void ValidateSelection() override;
    void UpdatePointer() override;
    void UpdateSounds() override;
    void UpdateInterface(uint32_t now) override;
    void UpdateCursor(uint32_t now) override;
    void ClearFrameStatistics() override;
    int32_t CameraExists() override { return 0; }
    void GameWinners(int32_t team, int32_t winner) override;
    bool FindProfileChoices(const Z_String& name, ProfileChoices& out) override;

    // --- Mission scripts ---------------------------------------------------------------------

    // --- Saved games -----------------------------------------------------------------------------

protected:
    // Keeps "name args..." and counts the name.
    void Note(const char* name, const std::string& args = std::string());

private:
    std::deque<std::string> m_Lines;
    std::map<std::string, uint32_t> m_Counts;
};
